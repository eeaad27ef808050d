/*
 * Shows report rows in a Qt table and sorts them. The model holds either a list of finished rows
 * or a view, which is a source plus an order of row numbers; a view with a source takes
 * precedence, and sorting it rearranges only the numbers. Both kinds are compared through
 * report_value_less, with a cell's text standing in for an empty sort value. ReportTable remembers
 * a default sort and applies it to new content before the model gets it, unless the caller says
 * that it is already in that order.
 */
#include "ui/reports/report_table.h"

#include <QEvent>
#include <QHeaderView>

#include <algorithm>
#include <numeric>

namespace {

// The common ground for two values of different kinds. An empty value becomes an empty text.
QString text_form(const ReportSortValue& v)
{
    if (const auto* n = std::get_if<qint64>(&v)) return QString::number(*n);
    if (const auto* d = std::get_if<double>(&v)) return QString::number(*d);
    if (const auto* t = std::get_if<QString>(&v)) return *t;
    if (const auto* k = std::get_if<LocalDateKey>(&v)) return local_key_text(*k);
    return QString();
}

// The result refers either to the cell or to scratch, so both must outlive its use. Only a cell
// without a sort value costs a copy of its text.
const ReportSortValue& value_of(const ReportCell& cell, ReportSortValue& scratch)
{
    if (!std::holds_alternative<std::monostate>(cell.sort_value)) return cell.sort_value;
    scratch = cell.text;
    return scratch;
}

}  // namespace

ReportSortValue ReportRowSource::sort_value(std::size_t row, int column) const
{
    ReportCell made = cell(row, column);
    // The same fallback as value_of, so a view and a list of rows with the same cells sort alike.
    if (std::holds_alternative<std::monostate>(made.sort_value)) return std::move(made.text);
    return std::move(made.sort_value);
}

bool report_value_less(const ReportSortValue& a, const ReportSortValue& b)
{
    const bool a_number = std::holds_alternative<qint64>(a) || std::holds_alternative<double>(a);
    const bool b_number = std::holds_alternative<qint64>(b) || std::holds_alternative<double>(b);
    if (a_number && b_number) {
        // Whole numbers are compared as such: above 2^53 a double can no longer tell neighbouring
        // ones apart. Only a mixed pair goes through double. Neither is compared as text, where 10
        // would come before 9.
        if (std::holds_alternative<qint64>(a) && std::holds_alternative<qint64>(b))
            return std::get<qint64>(a) < std::get<qint64>(b);
        const auto as_double = [](const ReportSortValue& v) {
            return std::holds_alternative<qint64>(v) ? double(std::get<qint64>(v)) : std::get<double>(v);
        };
        return as_double(a) < as_double(b);
    }
    // Pairs of numbers are dealt with above, so equal kinds here are two texts or two dates. Two
    // empty values go on to the text form and come out equal.
    if (a.index() == b.index() && !std::holds_alternative<std::monostate>(a)) {
        if (const auto* t = std::get_if<QString>(&a)) return *t < std::get<QString>(b);
        return std::get<LocalDateKey>(a) < std::get<LocalDateKey>(b);
    }
    return text_form(a) < text_form(b);
}

ReportTableModel::ReportTableModel(QStringList headers, QObject* parent)
    : QAbstractTableModel(parent), m_headers(std::move(headers))
{
}

std::vector<ReportRow> ReportTableModel::set_rows(std::vector<ReportRow> rows)
{
    beginResetModel();
    // The old rows are handed back instead of being destroyed during the reset, which leaves it to
    // the caller when to free them.
    std::swap(m_rows, rows);
    m_view = {};
    endResetModel();
    return rows;
}

ReportRowView ReportTableModel::set_view(ReportRowView view)
{
    beginResetModel();
    std::swap(m_view, view);
    // A view without a source empties the table: rowCount then counts m_rows, which is cleared
    // next.
    if (!m_view.source) m_view.order.clear();
    m_rows.clear();
    endResetModel();
    return view;
}

qint64 ReportTableModel::key_at(int row) const
{
    if (row < 0 || row >= rowCount()) return -1;
    // The shown row goes through the order first: with an order of {2, 0, 1}, shown row 0 has the
    // key of source row 2.
    if (m_view.source) return m_view.source->key(std::size_t(m_view.order[std::size_t(row)]));
    return m_rows[std::size_t(row)].key;
}

ReportRow ReportTableModel::row_at(int row) const
{
    // The row is not tested here, so it must be below rowCount().
    if (!m_view.source) return m_rows[std::size_t(row)];
    const std::size_t at = std::size_t(m_view.order[std::size_t(row)]);
    ReportRow made{{}, m_view.source->key(at)};
    for (int column = 0; column < columnCount(); ++column) made.cells.push_back(m_view.source->cell(at, column));
    return made;
}

int ReportTableModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and cells of a flat table have no children.
    if (parent.isValid()) return 0;
    return int(m_view.source ? m_view.order.size() : m_rows.size());
}

int ReportTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_headers.size());
}

QVariant ReportTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount()) return {};
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
    if (role != Qt::DisplayRole) return {};
    if (m_view.source) {
        if (index.column() >= columnCount()) return {};
        // The cell is made anew at each request, so only the cells that are asked for get
        // formatted.
        return m_view.source->cell(std::size_t(m_view.order[std::size_t(index.row())]), index.column()).text;
    }
    const std::vector<ReportCell>& cells = m_rows[std::size_t(index.row())].cells;
    // A row may have fewer cells than there are headers; the rest stay blank.
    if (index.column() >= int(cells.size())) return {};
    return cells[std::size_t(index.column())].text;
}

QVariant ReportTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section >= m_headers.size()) return {};
    return m_headers[section];
}

void sort_report_rows(std::vector<ReportRow>& rows, int column, Qt::SortOrder order)
{
    const auto cell = [column](const ReportRow& r) -> const ReportCell& {
        // Static because the lambda returns a reference. Rows too short for the column all sort as
        // this empty cell.
        static const ReportCell empty;
        return std::size_t(column) < r.cells.size() ? r.cells[std::size_t(column)] : empty;
    };
    std::stable_sort(rows.begin(), rows.end(), [&](const ReportRow& a, const ReportRow& b) {
        ReportSortValue sa, sb;
        const ReportSortValue& va = value_of(cell(a), sa);
        const ReportSortValue& vb = value_of(cell(b), sb);
        // Descending order swaps the arguments. Negating the result would call equal rows less
        // than each other, which std::stable_sort does not allow.
        return order == Qt::AscendingOrder ? report_value_less(va, vb) : report_value_less(vb, va);
    });
}

void sort_report_view(ReportRowView& view, int column, Qt::SortOrder order)
{
    if (!view.source) return;
    // Each row's value once, in the shown order; the order is sorted through them.
    std::vector<ReportSortValue> values;
    values.reserve(view.order.size());
    for (const int row : view.order) values.push_back(view.source->sort_value(std::size_t(row), column));
    std::vector<int> places(values.size());
    std::iota(places.begin(), places.end(), 0);
    std::stable_sort(places.begin(), places.end(), [&](int a, int b) {
        const ReportSortValue& va = values[std::size_t(a)];
        const ReportSortValue& vb = values[std::size_t(b)];
        return order == Qt::AscendingOrder ? report_value_less(va, vb) : report_value_less(vb, va);
    });
    std::vector<int> sorted;
    sorted.reserve(places.size());
    // With an order of {2, 0, 1} and values 30, 10, 20, ascending places are {1, 2, 0}, which
    // gives the order {0, 1, 2}. Places start in the shown order, so rows with equal values stay
    // as they were on screen.
    for (const int place : places) sorted.push_back(view.order[std::size_t(place)]);
    view.order = std::move(sorted);
}

ReportRowView report_view(std::shared_ptr<const ReportRowSource> source, int column, Qt::SortOrder order)
{
    ReportRowView view{std::move(source), {}};
    // A null source gives an empty order, and a negative column leaves the rows as the source has
    // them.
    view.order.resize(view.source ? view.source->size() : 0);
    std::iota(view.order.begin(), view.order.end(), 0);
    if (column >= 0) sort_report_view(view, column, order);
    return view;
}

void ReportTableModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= columnCount()) return;
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    if (m_view.source) sort_report_view(m_view, column, order);
    else sort_report_rows(m_rows, column, order);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// A header put in place of the view's own starts out not clickable, and a click on it could not
// sort.
ReportHeader::ReportHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    // As the table view's own header.
    setSectionsClickable(true);
    setHighlightSections(true);
}

QSize ReportHeader::sizeHint() const
{
    // Measured once and kept until it is made invalid, as the base class goes through sections to
    // find it.
    if (!m_size_hint.isValid()) m_size_hint = QHeaderView::sizeHint();
    return m_size_hint;
}

void ReportHeader::changeEvent(QEvent* event)
{
    // The kept size is dropped before the base class handles the event, so a hint asked for
    // meanwhile is measured with the new font or style.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) m_size_hint = QSize();
    QHeaderView::changeEvent(event);
}

ReportTable::ReportTable(const QStringList& headers, int minimum_height, QWidget* parent)
    : QTableView(parent), m_model(new ReportTableModel(headers, this))
{
    setObjectName(QStringLiteral("reportsTable"));
    // Comes before the other header settings, which would otherwise go to the header it replaces.
    setHorizontalHeader(new ReportHeader(this));
    setModel(m_model);
    verticalHeader()->setVisible(false);
    verticalHeader()->setDefaultSectionSize(39);
    // Rows keep one height, so a table of thousands is laid out without measuring each.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setAlternatingRowColors(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    setMinimumHeight(minimum_height);
    connect(this, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        const qint64 key = m_model->key_at(index.row());
        // A negative key marks a row with nothing to open.
        if (key >= 0) Q_EMIT rowActivated(key);
    });
}

std::vector<ReportRow> plain_report_rows(const std::vector<QStringList>& rows)
{
    std::vector<ReportRow> out;
    out.reserve(rows.size());
    for (const QStringList& texts : rows) {
        ReportRow row;
        // Without a sort value, such a cell sorts by its text.
        for (const QString& t : texts) row.cells.push_back({t, {}});
        out.push_back(std::move(row));
    }
    return out;
}

void ReportTable::set_plain_rows(const std::vector<QStringList>& rows)
{
    set_rows(plain_report_rows(rows));
}

std::vector<ReportRow> ReportTable::set_rows(std::vector<ReportRow> rows, bool in_default_order)
{
    // Sorted before the model gets them, so the view sees one reset and no second change of
    // layout.
    if (m_sort_column >= 0 && !in_default_order) sort_report_rows(rows, m_sort_column, m_sort_order);
    std::vector<ReportRow> previous = m_model->set_rows(std::move(rows));
    show_sort_indicator();
    return previous;
}

ReportRowView ReportTable::set_view(ReportRowView view, bool in_default_order)
{
    if (m_sort_column >= 0 && !in_default_order) sort_report_view(view, m_sort_column, m_sort_order);
    ReportRowView previous = m_model->set_view(std::move(view));
    show_sort_indicator();
    return previous;
}

// The indicator follows the order without sorting again.
void ReportTable::show_sort_indicator()
{
    if (m_sort_column < 0) return;
    QHeaderView* header = horizontalHeader();
    // setSortIndicator would otherwise signal the change and set off another sort. The earlier
    // state is put back afterwards, in case the signals were already blocked.
    const bool blocked = header->blockSignals(true);
    header->setSortIndicator(m_sort_column, m_sort_order);
    header->blockSignals(blocked);
}

// Takes effect on the content set after this call; rows already shown are not put in this order
// here.
void ReportTable::set_default_sort(int column, Qt::SortOrder order)
{
    m_sort_column = column;
    m_sort_order = order;
    setSortingEnabled(true);
}

QString ReportTable::text_at(int row, int column) const
{
    // A place outside the table gives an empty text, as its index is invalid.
    return m_model->data(m_model->index(row, column), Qt::DisplayRole).toString();
}
