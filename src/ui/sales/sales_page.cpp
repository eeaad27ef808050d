/*
 * Shows recorded sales as a filtered, paged table and runs the dialogs that add, change and delete
 * them. Reads go through show_filtered, which builds a filter from the search box and combos,
 * fetches one page from the sales service and hands it to show_page to rebuild the table. A change
 * runs a dialog or question, then a guarded service call, then a refresh. The members indexed by
 * row are rebuilt with the table and describe that rendering alone. m_expand_date_after_refresh
 * carries a date into the next rebuild, so a shift day just changed comes back open.
 */
#include "ui/sales/sales_page.h"

#include "app/application/services/account_service.h"
#include "app/application/services/sales_service.h"
#include "app/core/formatting.h"
#include "app/core/paths.h"
#include "app/domain/daily_sales_listing.h"
#include "ui/widgets/dialog_parts.h"
#include "ui/widgets/form_widgets.h"
#include "ui/widgets/list_tools.h"
#include "ui/sales/insurance_dialogs.h"
#include "ui/sales/sales_dialog.h"
#include "ui/sales/sales_form_parts.h"
#include "ui/widgets/sortable_table_widget_item.h"
#include "ui/widgets/ui_seams.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
const QString SALES_PAGE_TITLE = QStringLiteral("فروش روزانه");
const QString COLLAPSE_TIP = QStringLiteral("جمعکردن شیفتهای زیرمجموعه");
// Columns 0 to 7 hold text items and column 8 holds button widgets. Loops that style items stop
// before this index, because column 8 is given no item and item() would return null there.
constexpr int kActionColumn = 8;

QString expand_tip(qsizetype n) { return QStringLiteral("نمایش ") + fa(qint64(n)) + QStringLiteral(" شیفت زیرمجموعه"); }

// Pads the parts with zeros so that comparing text gives date order: year 1403, month 5, day 7
// becomes "1403/05/07", which sorts before "1403/10/01". Unpadded, month 5 would sort after month
// 10.
QString date_sort_key(const QString& date)
{
    const LocalDateKey k = date_key(date);
    return QStringLiteral("%1/%2/%3").arg(k.year, 4, 10, QLatin1Char('0')).arg(k.month, 2, 10, QLatin1Char('0')).arg(k.day, 2, 10, QLatin1Char('0'));
}

QIcon asset_icon(const QString& name) { return QIcon(resource_path({QStringLiteral("ui"), QStringLiteral("assets"), name})); }

}  // namespace

SalesPage::SalesPage(std::shared_ptr<SalesService> service, std::shared_ptr<AccountService> account_service,
                     QWidget* parent)
    : ShellPage(parent), m_service(std::move(service)), m_account_service(std::move(account_service))
{
    // Read once here, so the buttons follow the permission held when the page was built. The
    // service is used straight away and must not be null.
    m_can_manage = m_service->can_manage();
    setObjectName(QStringLiteral("salesPage"));
    setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 24, 28, 24);
    layout->setSpacing(14);

    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->addWidget(make_label(SALES_PAGE_TITLE, "pageHeading", this));
    titles->addWidget(make_label(QStringLiteral("ثبت دریافتی نقدی، کارتخوان، فروش بیمهای و کنترل شیفت"), "pageSubtitle", this));
    header->addLayout(titles);
    header->addStretch(1);
    m_receivables = make_button(QStringLiteral("مطالبات بیمه"), "secondaryButton", this);
    m_new = make_button(QStringLiteral("＋ ثبت فروش روزانه"), "primaryButton", this);
    m_new->setVisible(m_can_manage);
    header->addWidget(m_receivables);
    header->addWidget(m_new);
    layout->addLayout(header);

    auto* filters = new QHBoxLayout;
    m_search = new QLineEdit(this);
    m_search->setPlaceholderText(QStringLiteral("جستوجوی تاریخ، شیفت، مسئول یا بیمه..."));
    // show_filtered compares the data strings of both combos, and a string it does not know falls
    // back to "all". The "all" items must stay at index 0, because reset_filters_and_refresh
    // selects that index.
    m_period = new ModernComboBox(this);
    m_period->addItem(QStringLiteral("همه تاریخها"), QStringLiteral("all"));
    m_period->addItem(QStringLiteral("امروز"), QStringLiteral("today"));
    m_period->addItem(QStringLiteral("این ماه"), QStringLiteral("month"));
    m_kind = new ModernComboBox(this);
    m_kind->addItem(QStringLiteral("همه روزها"), QStringLiteral("all"));
    m_kind->addItem(QStringLiteral("ثبت بدون شیفت"), QStringLiteral("daily"));
    m_kind->addItem(QStringLiteral("روزهای شیفتی"), QStringLiteral("shift"));
    filters->addWidget(m_search, 1);
    filters->addWidget(m_period);
    filters->addWidget(m_kind);
    layout->addLayout(filters);

    m_table = new QTableWidget(0, 9, this);
    m_table->setObjectName(QStringLiteral("salesTable"));
    m_table->setHorizontalHeaderLabels({QStringLiteral("تاریخ"), QStringLiteral("نوع"), QStringLiteral("نقدی"),
                                        QStringLiteral("کارتخوان"), QStringLiteral("بیمه"), QStringLiteral("تخفیف"),
                                        QStringLiteral("برگشت"), QStringLiteral("فروش خالص"), QStringLiteral("عملیات")});
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(48);
    m_table->setAlternatingRowColors(true);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_table->horizontalHeader()->setSectionResizeMode(kActionColumn, QHeaderView::ResizeToContents);
    layout->addWidget(m_table, 1);

    m_pager = new PaginationBar(20);
    layout->addWidget(m_pager);
    m_totals = make_label(QString(), "checkSummaryBar", this);
    layout->addWidget(m_totals);

    // Signals are connected after the combos are filled, since adding the first item changes the
    // current index and would start a read before the table and pager exist. The closing refresh
    // needs those widgets too.
    connect(m_new, &QPushButton::clicked, this, &SalesPage::new_sale);
    connect(m_receivables, &QPushButton::clicked, this, &SalesPage::open_receivables);
    connect(m_search, &QLineEdit::textChanged, this, &SalesPage::refresh);
    connect(m_period, &QComboBox::currentIndexChanged, this, &SalesPage::show_filtered);
    connect(m_kind, &QComboBox::currentIndexChanged, this, &SalesPage::show_filtered);
    connect(m_pager, &PaginationBar::pageChanged, this, &SalesPage::show_filtered);
    refresh();
}

void SalesPage::refresh() { show_filtered(); }

// The store keeps what a search found while the file is unchanged, so a
// filter or a page turn reads only the page's entries.
void SalesPage::show_filtered()
{
    const QString kind_key = m_kind->currentData().toString();
    const QString period_key = m_period->currentData().toString();
    const DailySaleListFilter filter{
        .search = m_search->text(),
        .kind = kind_key == QStringLiteral("daily")   ? SaleKindFilter::whole_day
                : kind_key == QStringLiteral("shift") ? SaleKindFilter::shift
                                                      : SaleKindFilter::all,
        .period = period_key == QStringLiteral("today")   ? SalePeriodFilter::today
                  : period_key == QStringLiteral("month") ? SalePeriodFilter::month
                                                          : SalePeriodFilter::all,
        .today = today_jalali_key()};
    const qint64 size = m_pager->page_size();
    DailySalePage page;
    if (!run_guarded(this, SALES_PAGE_TITLE, [&] {
            // Pages count from 1 and offsets from 0, so page 3 with a size of 20 starts at entry
            // 40.
            page = m_service->page(filter, qint64(m_pager->current_page() - 1) * size, size);
            const qint64 first = qint64(m_pager->page_start(qsizetype(page.entry_count)));
            // The number of entries is known only after the first read. If the pager places the
            // page elsewhere for that count, the entries are read again from there, so the rows
            // shown agree with the pager.
            if (first != page.offset) page = m_service->page(filter, first, size);
        }))
        return;
    show_page(page);
}

void SalesPage::show_page(const DailySalePage& listed)
{
    // The date is taken and cleared before rendering, so it opens a day once and a later filter or
    // page change does not open it again. If the day is not on this page, the request is dropped.
    const QString expand = m_expand_date_after_refresh;
    m_expand_date_after_refresh.clear();
    run_guarded(this, SALES_PAGE_TITLE, [&] {
        // With sorting on, setting an item in the sorted column could move its row at once, and
        // the following cells would land on the wrong row.
        m_table->setSortingEnabled(false);
        const DailySaleFigures& f = listed.figures;
        const std::vector<DailySaleEntry>& page = listed.entries;

        int rows = 0;
        bool any_shift_day = false;
        for (const DailySaleEntry& e : page) {
            // An entry takes one row plus one for each child: a whole day and a shift day with
            // three shifts need 1 + 4 = 5 rows. The loop below gives a whole day a single row, so
            // the count relies on its children being empty.
            rows += 1 + int(e.children.size());
            any_shift_day = any_shift_day || e.shift_day;
        }
        // Going through zero rows discards the previous items and button widgets instead of
        // leaving them in reused rows. The row maps are cleared with them, since their numbers
        // belong to the old rows.
        m_table->setRowCount(0);
        m_table->setRowCount(rows);
        m_group_children.clear();
        m_group_toggle_buttons.clear();
        // fill_cells writes into this vector by row number, so it must have its full size before
        // the first row is rendered.
        m_row_records.assign(std::size_t(rows), DailySale{});
        int row = 0;
        for (const DailySaleEntry& e : page) {
            m_table->setRowHeight(row, 48);
            m_table->setRowHidden(row, false);
            if (!e.shift_day) {
                render_sale_row(row++, e.record, QStringLiteral("روزانه"));
                continue;
            }
            // Kept because row moves on through the children, while both group maps use the
            // summary's row number as their key.
            const int summary_row = row;
            render_shift_summary_row(row++, e.record, e.children);
            for (const DailySale& child : e.children) {
                render_sale_row(row, child, QStringLiteral("↳  شیفت زیرمجموعه: ") + child.shift_name);
                // The colours come after render_sale_row, which creates the items that are changed
                // here.
                for (int c = 0; c < kActionColumn; ++c) {
                    m_table->item(row, c)->setBackground(QColor(QStringLiteral("#EFF6FF")));
                    m_table->item(row, c)->setForeground(QColor(QStringLiteral("#315A88")));
                }
                m_table->setRowHeight(row, 42);
                // Child rows start hidden; the toggle button or the expand step below shows them.
                m_table->setRowHidden(row, true);
                m_group_children[summary_row].push_back(row++);
            }
            // The dates are compared as parsed keys, not as text. The toggle exists at this point
            // because render_shift_summary_row has already stored it, and its state is set by hand
            // since no click took place.
            if (!expand.isEmpty() && date_key(e.record.sale_date) == date_key(expand)) {
                for (int child_row : m_group_children[summary_row]) m_table->setRowHidden(child_row, false);
                QPushButton* toggle = m_group_toggle_buttons.value(summary_row);
                toggle->setChecked(true);
                toggle->setToolTip(COLLAPSE_TIP);
            }
        }
        fit_button_column(m_table, kActionColumn);
        // Sorting would separate shifts from their summary row and upset the row numbers held in
        // the group maps and toggle handlers. It is therefore offered only when the page has no
        // shift day.
        m_table->setSortingEnabled(!any_shift_day);
        const QString sep = QStringLiteral("   •   ");
        // The sums come ready with the listing; adding up the visible rows would cover one page
        // and count a shift day twice, in its summary and in its children.
        m_totals->setText(QStringLiteral("نقدی: ") + money(f.cash) + sep + QStringLiteral("کارتخوان: ") + money(f.pos) +
                          sep + QStringLiteral("بیمه: ") + money(f.insurance) + sep + QStringLiteral("تخفیف: ") +
                          money(f.discounts) + sep + QStringLiteral("برگشت: ") + money(f.returns) + sep +
                          QStringLiteral("فروش خالص: ") + money(f.net) + QStringLiteral(" ریال"));
    });
}

const DailySale* SalesPage::record_at(int row) const
{
    // A row outside the last rendering, including -1 for no current row, gives null. A returned
    // pointer lasts until the next rendering replaces the vector.
    if (row < 0 || row >= int(m_row_records.size())) return nullptr;
    return &m_row_records[std::size_t(row)];
}

void SalesPage::render_sale_row(int row, const DailySale& record, const QString& kind)
{
    fill_cells(row, record, kind);
    m_table->setCellWidget(row, kActionColumn, row_buttons(record));
}

// Stores the record behind the row and creates its text items. It must run before anything styles
// the row, because callers use the items without a null check.
void SalesPage::fill_cells(int row, const DailySale& record, const QString& kind)
{
    m_row_records[std::size_t(row)] = record;
    const qint64 amounts[] = {record.cash_sales, record.pos_sales,     record.insurance_sales,
                              record.discounts,  record.returns_amount, daily_sale_net(record)};
    auto* date = new SortableTableWidgetItem(record.sale_date, date_sort_key(record.sale_date));
    m_table->setItem(row, 0, date);
    m_table->setItem(row, 1, new QTableWidgetItem(kind));
    // The order of amounts must match the headers: index 0 is cash in column 2 and index 5 is the
    // net in column 7. The raw number is passed beside the formatted text as the sort key, so 9
    // can sort before 10.
    for (int i = 0; i < 6; ++i) m_table->setItem(row, 2 + i, new SortableTableWidgetItem(money_cell(amounts[i]), amounts[i]));
    for (int c = 0; c < kActionColumn; ++c) m_table->item(row, c)->setTextAlignment(Qt::AlignCenter);
}

QWidget* SalesPage::row_buttons(const DailySale& record)
{
    auto* cell = new QWidget(m_table);
    auto* layout = new QHBoxLayout(cell);
    layout->setContentsMargins(2, 2, 2, 2);
    // Without the permission the cell is still returned, only empty, so the caller can place it
    // like any other.
    if (!m_can_manage) return cell;
    QPushButton* edit = make_row_button(QStringLiteral("✎"), "accountEditButton", QStringLiteral("ویرایش شیفت"), cell, 30);
    QPushButton* drop = make_row_button(QStringLiteral("⌫"), "accountDeleteButton", QStringLiteral("حذف شیفت"), cell, 30);
    layout->addWidget(edit);
    layout->addWidget(drop);
    // The handlers hold their own copy of the record. A reference would point into the listing
    // being rendered, which is gone by the time of a click.
    connect(edit, &QPushButton::clicked, this, [this, record] { edit_sale(record); });
    connect(drop, &QPushButton::clicked, this, [this, record] { delete_sale(record); });
    return cell;
}

void SalesPage::render_shift_summary_row(int row, const DailySale& summary, const std::vector<DailySale>& children)
{
    fill_cells(row, summary, QStringLiteral("▦  روز شیفتی  •  ") + fa(qint64(children.size())) + QStringLiteral(" شیفت"));
    QFont bold = m_table->font();
    bold.setBold(true);
    for (int c = 0; c < kActionColumn; ++c) {
        QTableWidgetItem* item = m_table->item(row, c);
        item->setFont(bold);
        item->setBackground(QColor(QStringLiteral("#DCEBFF")));
        item->setForeground(QColor(QStringLiteral("#234F7D")));
    }
    auto* cell = new QWidget(m_table);
    auto* layout = new QHBoxLayout(cell);
    layout->setContentsMargins(2, 2, 2, 2);
    QPushButton* toggle = make_row_button(QString(), "accountEditButton", expand_tip(qsizetype(children.size())), cell, 30);
    toggle->setCheckable(true);
    toggle->setIcon(asset_icon(QStringLiteral("shift-list.svg")));
    toggle->setIconSize(QSize(18, 18));
    layout->addWidget(toggle);
    // The captured row number stays correct because sorting is off while a shift day is shown, and
    // a new rendering creates new buttons.
    connect(toggle, &QPushButton::clicked, this, [this, row, toggle] { toggle_shift_group(row, toggle); });
    m_group_toggle_buttons.insert(row, toggle);
    if (m_can_manage) {
        QPushButton* add = make_row_button(QString(), "accountEditButton", QStringLiteral("افزودن یک شیفت جدید به همین روز"), cell, 30);
        add->setIcon(asset_icon(QStringLiteral("shift-add.svg")));
        add->setIconSize(QSize(18, 18));
        layout->addWidget(add);
        // Copied for the handler, which outlives the summary passed in.
        const QString date = summary.sale_date;
        connect(add, &QPushButton::clicked, this, [this, date] { add_shift_to_day(date); });
    }
    m_table->setCellWidget(row, kActionColumn, cell);
}

void SalesPage::toggle_shift_group(int summary_row, QPushButton* button)
{
    const QList<int> children = m_group_children.value(summary_row);
    if (children.isEmpty()) return;
    // The first child's visibility decides the direction, not the button, whose checked state a
    // click has already flipped. If that child is hidden the whole group opens, and the button is
    // then set to match, which also covers a direct call.
    const bool open = m_table->isRowHidden(children.front());
    for (int child : children) m_table->setRowHidden(child, !open);
    button->setChecked(open);
    button->setToolTip(open ? COLLAPSE_TIP : expand_tip(children.size()));
}

void SalesPage::reset_filters_and_refresh()
{
    {
        // Each of these changes would otherwise start a read of its own. The blockers end with
        // this scope, and the single refresh after it reads the list with the cleared filters.
        const QSignalBlocker block_search(m_search);
        const QSignalBlocker block_period(m_period);
        const QSignalBlocker block_kind(m_kind);
        m_search->clear();
        m_period->setCurrentIndex(0);
        m_kind->setCurrentIndex(0);
    }
    refresh();
}

void SalesPage::new_sale()
{
    SalesDialog dialog(m_service, m_account_service, std::nullopt, this);
    // A refused save opens the same form again, with everything typed still in it.
    while (ui_seams().run_dialog(&dialog) == QDialog::Accepted) {
        const bool saved = run_guarded(this, SALES_SAVE_TITLE, [&] {
            // Shift values, when present, are stored together in one call. Otherwise the accepted
            // dialog must hold a single result, which is dereferenced without a check.
            if (!dialog.shift_values().empty())
                m_service->create_many(dialog.shift_values());
            else
                m_service->create(*dialog.result_values());
        });
        if (!saved) continue;
        // Only shifts need this, since a whole day has no child rows to open. The filters are then
        // reset so that they cannot hide the new entry.
        if (!dialog.shift_values().empty()) m_expand_date_after_refresh = dialog.shift_values().front().sale_date;
        reset_filters_and_refresh();
        return;
    }
}

void SalesPage::add_shift_to_day(const QString& date)
{
    SalesDialog dialog(m_service, m_account_service, std::nullopt, this);
    set_jalali_date(dialog.date(), date);
    // The second date editor copies the first instead of parsing the text again, so both agree
    // even when the text named no valid date and the first was left unchanged.
    dialog.quick_date()->setDate(dialog.date()->date());
    dialog.select_entry_mode(true);
    dialog.setWindowTitle(QStringLiteral("افزودن شیفت به فروش ") + date);
    while (ui_seams().run_dialog(&dialog) == QDialog::Accepted) {
        const bool saved = run_guarded(this, QStringLiteral("افزودن شیفت"), [&] {
            if (!dialog.shift_values().empty())
                m_service->create_many(dialog.shift_values());
            else
                m_service->create_many({*dialog.result_values()});
        });
        if (!saved) continue;
        m_expand_date_after_refresh = date;
        reset_filters_and_refresh();
        return;
    }
}

void SalesPage::edit_sale(const DailySale& record)
{
    SalesDialog dialog(m_service, m_account_service, record, this);
    while (ui_seams().run_dialog(&dialog) == QDialog::Accepted) {
        const DailySaleValues values = *dialog.result_values();
        if (!run_guarded(this, QStringLiteral("ویرایش فروش"), [&] { m_service->update(record.id, values); })) continue;
        // The new date is used, so a shift moved to another day opens the day it now belongs to.
        // The filters are kept, unlike after adding a sale.
        if (record.is_shift) m_expand_date_after_refresh = values.sale_date;
        refresh();
        return;
    }
}

void SalesPage::delete_sale(const DailySale& record)
{
    const QString title = QStringLiteral("حذف فروش");
    if (!ui_seams().question(this, title, QStringLiteral("این ثبت فروش و تمام گردشهای مرتبط حذف شود؟"))) return;
    if (!run_guarded(this, title, [&] { m_service->delete_sale(record.id); })) return;
    // Opens the day again so its remaining shifts stay in view; if the day has no entry left,
    // nothing matches and nothing opens. The record is read before the refresh, which replaces the
    // row and its buttons.
    if (record.is_shift) m_expand_date_after_refresh = record.sale_date;
    refresh();
}

void SalesPage::open_receivables()
{
    InsuranceReceivablesDialog dialog(m_service, m_account_service, this);
    ui_seams().run_dialog(&dialog);
    // The dialog's result is not looked at: it was given the sales service, so the list is read
    // again however it was closed.
    refresh();
}
