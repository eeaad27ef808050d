// The purchase table's rows: the store reads one page and the totals over
// everything filtered; widgets only for the current page.
#include "ui/purchases/purchase_page.h"

#include "app/application/app_container.h"
#include "app/application/services/invoice_service.h"
#include "app/core/formatting.h"
#include "app/core/paths.h"
#include "app/domain/records/purchase_invoice_page.h"
#include "app/domain/purchase_labels.h"
#include "app/domain/stored_words.h"
#include "ui/widgets/contents_sizing_pause.h"
#include "ui/widgets/dialog_parts.h"
#include "ui/widgets/form_widgets.h"
#include "ui/widgets/list_tools.h"
#include "ui/widgets/sortable_table_widget_item.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>

namespace {
// Text colours for the due date: the first for deadlines of today or earlier, the second for those
// one to 15 days away.
const QColor kOverdueColor(QStringLiteral("#CB001C"));
const QColor kSoonColor(QStringLiteral("#E98A25"));

// Both icons are created on the first call and shared by later ones, so filling a page does not
// load the files for each row.
QIcon star_icon(bool active)
{
    static const QIcon filled(resource_path({QStringLiteral("ui"), QStringLiteral("assets"), QStringLiteral("star-filled.svg")}));
    static const QIcon outline(resource_path({QStringLiteral("ui"), QStringLiteral("assets"), QStringLiteral("star-outline.svg")}));
    return active ? filled : outline;
}

// Gives the status column a working order instead of an alphabetical one: unpaid 0, partial and
// consignment 1, cheque 2. Settled, like a status not named here, gets 3 and comes last in
// ascending order.
qint64 status_rank(const QString& status)
{
    if (status == purchase_status::UNPAID) return 0;
    if (status == purchase_status::PARTIAL || status == purchase_status::CONSIGNMENT) return 1;
    if (status == purchase_status::CHECK) return 2;
    return 3;
}

// The order of the tests matters: a settled invoice returns before the day count is looked at, so
// an old deadline is not reported as overdue. The sign is turned for past dates, so -3 reads as 3
// days past, while 0 has a text of its own.
QString due_tooltip(const PurchaseInvoice& invoice)
{
    if (!invoice.days_until_due) return QStringLiteral("برای این فاکتور مهلتی ثبت نشده است.");
    if (invoice.status == purchase_status::SETTLED) return QStringLiteral("این فاکتور تسویه شده است.");
    const qint64 days = *invoice.days_until_due;
    if (days < 0) return QStringLiteral("%1 روز از سررسید این فاکتور گذشته است.").arg(fa(-days));
    if (days == 0) return QStringLiteral("امروز تاریخ سررسید این فاکتور است.");
    return QStringLiteral("%1 روز تا سررسید این فاکتور مانده است.").arg(fa(days));
}

// A widget centred in its cell, with the cell's margins.
QWidget* centred_cell(QWidget* content, QWidget* parent)
{
    auto* cell = new QWidget(parent);
    auto* layout = new QHBoxLayout(cell);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(content, 0, Qt::AlignCenter);
    return cell;
}

// Names of the dynamic properties that tie a reused button to its invoice. fill_row() writes them
// and the click handlers read them, so both sides must use these constants.
constexpr const char* kInvoiceId = "invoiceId";
constexpr const char* kCompanyId = "companyId";
constexpr const char* kCompanyName = "companyName";

// The cell's own widget of that name, when the row already has one.
template <class W>
W* cell_content(QTableWidget* table, int row, int column, const char* name)
{
    // The named widget sits inside the wrapper made by centred_cell(), so the search looks at the
    // wrapper's direct children. It yields null if the cell is empty or the child is of another
    // class, and the caller then builds a new one.
    QWidget* cell = table->cellWidget(row, column);
    return cell ? cell->findChild<W*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly) : nullptr;
}

// The style sheet reads these properties: a change is styled again.
void set_styled_property(QWidget* widget, const char* name, const QVariant& value)
{
    // Most refills keep the same value, and returning here spares them the costly restyling.
    if (widget->property(name) == value) return;
    widget->setProperty(name, value);
    // Qt does not re-evaluate property selectors when a property changes; without this pair the
    // widget would keep the look of the previous invoice.
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

// Makes a label that is seen but takes no mouse input, so clicks reach the table below it. Plain
// text format keeps stored text from being read as markup. The property is set at creation, before
// the label is first styled.
QLabel* pass_through_label(const QString& text, const char* name, const char* property, const QString& value)
{
    auto* label = new QLabel(text);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setProperty(property, value);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}
}  // namespace

// Brings the due button's text, the status combo box and the show-all button in line with
// m_due_filter. The button names the active limit, either a date or a number of invoices. The
// combo box is disabled, not reset, so its choice is still there once the due filter is cleared.
void PurchasePage::update_due_controls()
{
    if (!m_due_filter)
        m_due_button->setText(QStringLiteral("◷  سررسیدهای نزدیک"));
    else if (m_due_filter->mode == QLatin1String("date"))
        m_due_button->setText(QStringLiteral("◷  سررسید تا %1").arg(m_due_filter->date));
    else
        m_due_button->setText(QStringLiteral("◷  %1 فاکتور نزدیکتر").arg(fa(m_due_filter->count)));
    m_status->setEnabled(!m_due_filter);
    m_show_all->setVisible(m_due_filter.has_value());
}

// Order matters here: read the page, remember and switch off sorting, fill the rows, then restore
// the sort. The handlers and actions of the page end up here, so the method takes no arguments and
// collects the whole filter from members and widgets.
void PurchasePage::reload_invoices()
{
    const PurchaseInvoiceFilter filter{.company_id = m_company_id,
                                       .search = m_search->text(),
                                       .status = m_status->currentData().toString(),
                                       .due_filter = m_due_filter};
    const qint64 size = m_pager->page_size();
    const PurchaseInvoicePage page =
        m_container.invoice_service->invoice_page(filter, qint64(m_pager->current_page() - 1) * size, size);
    // The count covers everything the filter matches, not just the rows of this page.
    m_pager->page_start(qsizetype(page.count));

    QHeaderView* header = m_table->horizontalHeader();
    // The user's sort choice is saved before sorting goes off. With sorting on, setItem() could
    // move a row as soon as its sort cell is filled, and the remaining cells would land in another
    // invoice's row.
    const int sort_column = m_table->isSortingEnabled() ? header->sortIndicatorSection() : -1;
    const Qt::SortOrder sort_order = header->sortIndicatorOrder();
    m_table->setSortingEnabled(false);

    update_due_controls();

    m_visible = page.rows;
    // The guard lives until the method returns, so filling, column fitting and the final sort all
    // happen while it is in force.
    const ContentsSizingPause pause(m_table);
    // Rows that remain keep their cell widgets for fill_row() to reuse. Surplus rows go together
    // with their widgets, and added rows start without any.
    m_table->setRowCount(int(m_visible.size()));
    for (int row = 0; row < int(m_visible.size()); ++row) fill_row(row, m_visible[std::size_t(row)]);
    // The two badge columns fit their widgets, which the header cannot measure itself.
    fit_button_column(m_table, Operations);
    fit_button_column(m_table, Status);

    m_sum_total->setText(money(page.totals.total) + QStringLiteral(" ریال"));
    m_sum_paid->setText(money(page.totals.paid) + QStringLiteral(" ریال"));
    m_sum_remaining->setText(money(page.totals.remaining) + QStringLiteral(" ریال"));

    m_table->setSortingEnabled(true);
    // Sorting rearranges the rows of the current page; it does not change which invoices the
    // service puts on that page. With no saved column, the indicator goes back to none and the
    // service's order stays.
    if (sort_column >= 0 && sort_column < ColumnCount) m_table->sortItems(sort_column, sort_order);
    else header->setSortIndicator(-1, Qt::AscendingOrder);
    m_empty->setVisible(page.count == 0);
}

void PurchasePage::fill_row(int row, const PurchaseInvoice& inv)
{
    // Creates a new item for the cell; the table takes ownership and deletes the item it replaces.
    // The sort value is kept apart from the shown text, so amounts compare as numbers and not as
    // formatted strings. The invoice id goes into each item, where invoice_at() finds it.
    const auto put = [&](int column, const QString& text, SortableTableWidgetItem::SortValue sort) {
        auto* item = new SortableTableWidgetItem(text, std::move(sort));
        item->setTextAlignment(Qt::AlignCenter);
        item->setData(Qt::UserRole, inv.id);
        m_table->setItem(row, column, item);
        return item;
    };
    put(Operations, QString(), inv.id);
    // The text is empty because the badge draws the status; the item is still needed to carry the
    // rank for sorting.
    put(Status, QString(), status_rank(inv.status));
    const QString due_text = inv.due_date.isEmpty() ? QStringLiteral("—") : inv.due_date;
    // An invoice without a deadline gets a very large day count, so it sorts behind the dated ones
    // in ascending order. An invoice due in 5 days sorts by 5, one that is 2 days late by -2.
    QTableWidgetItem* due = put(Due, due_text, inv.days_until_due.value_or(999999));
    put(Remaining, money(inv.remaining_amount), inv.remaining_amount);
    put(Paid, money(inv.paid_amount), inv.paid_amount);
    put(Total, money(inv.total_amount), inv.total_amount);
    put(Date, inv.invoice_date, natural_sort_key(inv.invoice_date));
    put(Supplier, inv.company_name, inv.company_name.toCaseFolded());
    // The same key in each row, so sorting by the star column compares the rows as equal.
    put(Star, QString(), qint64(0));
    put(Number, inv.invoice_number, natural_sort_key(inv.invoice_number));

    // A page turn or a keystroke shows other invoices in the same rows: the
    // cells' widgets stay and take the new invoice, which costs a fraction of
    // building and styling them again. Their clicks read the invoice they show.
    auto* menu_button = cell_content<QPushButton>(m_table, row, Operations, "rowMenuButton");
    if (!menu_button) {
        menu_button = new QPushButton(QStringLiteral("•••"));
        menu_button->setObjectName(QStringLiteral("rowMenuButton"));
        menu_button->setToolTip(QStringLiteral("عملیات فاکتور"));
        menu_button->setAutoDefault(false);
        connect(menu_button, &QPushButton::clicked, this,
                [this, menu_button] { open_invoice_row_menu(menu_button->property(kInvoiceId).toLongLong(), menu_button); });
        m_table->setCellWidget(row, Operations, centred_cell(menu_button, m_table));
    }
    // Set on reused buttons as well as new ones; without it, a button would open the menu for the
    // invoice that was shown in this row before.
    menu_button->setProperty(kInvoiceId, inv.id);

    const QString label = label_of(STATUS_LABELS(), inv.status);
    const bool check = inv.status == purchase_status::CHECK;
    QWidget* badge = cell_content<QWidget>(m_table, row, Status, "invoiceStatusBadge");
    // A cheque badge is a button and other badges are labels, so a reused badge must also be of
    // the right kind. If the row last showed a cheque invoice and now shows an unpaid one, the
    // test is true != false, and the button is replaced by a label.
    if (!badge || (qobject_cast<QPushButton*>(badge) != nullptr) != check) {
        if (check) {
            auto* button = new QPushButton;
            button->setObjectName(QStringLiteral("invoiceStatusBadge"));
            button->setCursor(Qt::PointingHandCursor);
            button->setToolTip(QStringLiteral("مشاهده و مدیریت چکهای مرتبط با این فاکتور"));
            connect(button, &QPushButton::clicked, this,
                    [this, button] { Q_EMIT openChecksRequested(button->property(kInvoiceId).toLongLong()); });
            badge = button;
            m_table->setCellWidget(row, Status, centred_cell(button, m_table));
        } else {
            badge = pass_through_label(QString(), "invoiceStatusBadge", "status", QString());
            QWidget* cell = centred_cell(badge, m_table);
            // The wrapper has to let the mouse through as well, so a click or double click beside
            // the label also reaches the table's cell signals.
            cell->setAttribute(Qt::WA_TransparentForMouseEvents);
            m_table->setCellWidget(row, Status, cell);
        }
    }
    badge->setProperty(kInvoiceId, inv.id);
    set_styled_property(badge, "status", inv.status);
    if (auto* button = qobject_cast<QPushButton*>(badge)) {
        button->setText(label);
    } else {
        // A badge that is not a button was made by pass_through_label(), so the cast to QLabel
        // holds.
        auto* text = static_cast<QLabel*>(badge);
        text->setText(label);
        text->setToolTip(label_of(STATUS_TOOLTIPS(), inv.status));
    }

    const QString urgency = due_urgency(inv);
    const QString tip = due_tooltip(inv);
    // The badge above this cell passes the mouse through, so hovering reaches the item, which
    // therefore needs the tooltip itself.
    due->setToolTip(tip);
    // Highlights open invoices with a deadline: -2 and 0 days give the overdue colour, 7 the soon
    // colour, both in bold, and 16 stays plain. The item is new on each fill, so no colour from an
    // earlier invoice has to be cleared.
    if (inv.status != purchase_status::SETTLED && inv.days_until_due) {
        const qint64 days = *inv.days_until_due;
        if (days <= 0) due->setForeground(kOverdueColor);
        else if (days <= 15) due->setForeground(kSoonColor);
        if (days <= 15) {
            QFont bold = due->font();
            bold.setBold(true);
            due->setFont(bold);
        }
    }
    auto* due_badge = cell_content<QLabel>(m_table, row, Due, "checkDueBadge");
    if (!due_badge) {
        // A new badge starts with the right urgency, so the set_styled_property() call below finds
        // no change and styles nothing twice.
        due_badge = pass_through_label(QString(), "checkDueBadge", "urgency", urgency);
        QWidget* due_cell = centred_cell(due_badge, m_table);
        due_cell->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_table->setCellWidget(row, Due, due_cell);
    }
    due_badge->setText(due_text);
    due_badge->setToolTip(tip);
    set_styled_property(due_badge, "urgency", urgency);

    // Compares invoices, not companies: when a list is narrowed to one supplier, just the row
    // whose star was clicked is filled in.
    const bool active = m_starred_invoice_id == inv.id;
    auto* star = cell_content<QPushButton>(m_table, row, Star, "invoiceCompanyStar");
    if (!star) {
        star = new QPushButton;
        star->setObjectName(QStringLiteral("invoiceCompanyStar"));
        star->setIconSize(QSize(15, 15));
        star->setCursor(Qt::PointingHandCursor);
        star->setAutoDefault(false);
        connect(star, &QPushButton::clicked, this, [this, star] {
            toggle_company_star(star->property(kInvoiceId).toLongLong(), star->property(kCompanyId).toLongLong(),
                                star->property(kCompanyName).toString());
        });
        m_table->setCellWidget(row, Star, centred_cell(star, m_table));
    }
    // The company's id and name travel with the button, so the click can narrow the list without
    // looking the invoice up again.
    star->setProperty(kInvoiceId, inv.id);
    star->setProperty(kCompanyId, inv.company_id);
    star->setProperty(kCompanyName, inv.company_name);
    set_styled_property(star, "active", active);
    star->setIcon(star_icon(active));
    star->setToolTip(active ? QStringLiteral("بازگشت به همه فاکتورها")
                            : QStringLiteral("نمایش همه فاکتورهای شرکت %1").arg(inv.company_name));
}
