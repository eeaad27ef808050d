/*
 * Shows the suppliers as summary cards above a filtered, paged table and carries out the row
 * actions. refresh() reloads the group box and takes one full list from the service into
 * m_companies; the cards are summed from that list, and show_rows() filters and pages it in
 * memory. A changed filter resets the pager before the rows are redrawn, while a successful add,
 * edit or toggle runs refresh() again. Those actions make their service calls inside run_guarded
 * and go on only when it returns true.
 */
#include "ui/suppliers/companies_page.h"

#include "app/application/services/company_service.h"
#include "app/core/formatting.h"
#include "ui/purchases/company_group_manager_dialog.h"
#include "ui/widgets/contents_sizing_pause.h"
#include "ui/widgets/dialog_parts.h"
#include "ui/widgets/form_widgets.h"
#include "ui/widgets/list_tools.h"
#include "ui/widgets/sortable_table_widget_item.h"
#include "ui/suppliers/company_details_dialog.h"
#include "ui/suppliers/company_dialog.h"
#include "ui/widgets/ui_seams.h"

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
const QString COMPANIES_RIAL = QStringLiteral(" ریال");
const QString COMPANIES_DASH = QStringLiteral("—");
const QStringList HEADERS{
    QStringLiteral("نام شرکت"), QStringLiteral("گروه"),       QStringLiteral("مسئول حساب"),  QStringLiteral("تلفن"),
    QStringLiteral("مهلت"),     QStringLiteral("فاکتور"),     QStringLiteral("جمع خرید"),    QStringLiteral("بدهی فعلی"),
    QStringLiteral("چک در جریان"), QStringLiteral("آخرین خرید"), QStringLiteral("وضعیت"), QStringLiteral("عملیات")};
// Positions in HEADERS. Moving or inserting a column means changing these together with the
// literal indexes in show_rows().
constexpr int kPhoneColumn = 3;
constexpr int kChecksColumn = 8;
constexpr int kActionsColumn = 11;

// Adds a titled card to the row, with the same stretch as its neighbours, and returns just the
// value label, which refresh() rewrites later. The card itself belongs to the parent widget.
QLabel* summary_card(QHBoxLayout* row, const QString& title, const QString& initial, QWidget* parent)
{
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("companySummaryCard"));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(4);
    layout->addWidget(make_label(title, "accountSummaryTitle", card));
    QLabel* value = make_label(initial, "accountSummaryValue", card);
    layout->addWidget(value);
    row->addWidget(card, 1);
    return value;
}

// Stores the company id in the cell, since sorting moves rows and a row number then no longer
// matches the page vector. Without a sort value the text itself is the key; amounts pass the raw
// number, so the key is 1000 and not its formatted text.
QTableWidgetItem* company_cell(const QString& text, qint64 company_id, std::optional<SortableTableWidgetItem::SortValue> sort = {})
{
    auto* item = new SortableTableWidgetItem(text, sort ? *sort : SortableTableWidgetItem::SortValue(text));
    item->setTextAlignment(Qt::AlignCenter);
    item->setData(Qt::UserRole, company_id);
    item->setToolTip(text);  // stretched columns may elide it
    return item;
}

// The sheet pads every item; the buttons' company_cell takes the whole company_cell so 27-pixel buttons fit a 38-pixel row.
class WholeCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Widgets placed with setCellWidget() get their geometry through this same delegate call, so
    // the override reaches the buttons although the table has no edit triggers.
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        editor->setGeometry(option.rect);
    }
};

}  // namespace

CompaniesPage::CompaniesPage(std::shared_ptr<CompanyService> service, QWidget* parent)
    : ShellPage(parent), m_service(std::move(service))
{
    setObjectName(QStringLiteral("companiesPage"));
    setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 24, 28, 24);
    layout->setSpacing(14);

    // Laid out right to left: the first widget added sits at the right.
    auto* header = new QHBoxLayout;
    QPushButton* add = make_button(QStringLiteral("＋ تعریف شرکت"), "primaryButton", this);
    header->addWidget(add);
    m_groups_button = make_button(QStringLiteral("مدیریت گروهها"), "secondaryButton", this);
    // Needs a non-null service already during construction. The permission is read here once;
    // refresh() does not ask for it again.
    m_groups_button->setVisible(m_service->can_manage());
    header->addWidget(m_groups_button);
    header->addStretch(1);
    auto* titles = new QVBoxLayout;
    titles->addWidget(make_label(QStringLiteral("مدیریت شرکتهای پخش"), "pageHeading", this));
    titles->addWidget(make_label(QStringLiteral("پرونده تأمینکنندگان، بدهی، فاکتورها و چکهای مرتبط"), "pageSubtitle", this));
    header->addLayout(titles);
    layout->addLayout(header);

    auto* cards = new QHBoxLayout;
    cards->setSpacing(12);
    m_active_summary = summary_card(cards, QStringLiteral("شرکت فعال"), fa(0), this);
    m_debt_summary = summary_card(cards, QStringLiteral("بدهی کل"), rials(0), this);
    m_invoice_summary = summary_card(cards, QStringLiteral("فاکتور باز"), fa(0), this);
    m_check_summary = summary_card(cards, QStringLiteral("چک در جریان"), rials(0), this);
    layout->addLayout(cards);

    auto* filters = new QHBoxLayout;
    m_group_filter = new ModernComboBox(this);
    m_group_filter->setMinimumWidth(190);
    m_status_filter = new ModernComboBox(this);
    m_status_filter->setMinimumWidth(170);
    // show_rows() hands the item data, not the shown text, to CompanyService::filter, so these
    // keys must stay the ones it understands.
    m_status_filter->addItem(QStringLiteral("شرکتهای فعال"), QStringLiteral("active"));
    m_status_filter->addItem(QStringLiteral("شرکتهای غیرفعال"), QStringLiteral("inactive"));
    m_status_filter->addItem(QStringLiteral("همه وضعیتها"), QStringLiteral("all"));
    m_search = new QLineEdit(this);
    m_search->setPlaceholderText(QStringLiteral("جستوجوی نام شرکت، نماینده، تلفن، شناسه ملی یا گروه..."));
    m_search->setClearButtonEnabled(true);
    filters->addWidget(m_group_filter);
    filters->addWidget(m_status_filter);
    filters->addWidget(m_search, 1);
    layout->addLayout(filters);

    m_table = new QTableWidget(0, int(HEADERS.size()), this);
    m_table->setObjectName(QStringLiteral("companiesTable"));
    m_table->setHorizontalHeaderLabels(HEADERS);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(38);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // The call without a column sets the mode of every section, so the exceptions for single
    // columns have to follow it.
    m_table->horizontalHeader()->setSectionResizeMode(kActionsColumn, QHeaderView::ResizeToContents);
    for (int column : {kPhoneColumn, kChecksColumn})
        m_table->horizontalHeader()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    // A view does not take ownership of its delegate, so the table is also passed as the parent
    // that deletes it.
    m_table->setItemDelegateForColumn(kActionsColumn, new WholeCellDelegate(m_table));
    // The sort column and order are set first because setSortingEnabled(true) sorts at once by
    // whatever the header indicates.
    m_table->sortByColumn(0, Qt::DescendingOrder);
    m_table->setSortingEnabled(true);
    layout->addWidget(m_table, 1);

    // Created without a parent; adding it to the layout makes it a child of this page.
    m_pagination = new PaginationBar(20);
    layout->addWidget(m_pagination);

    // Signals are connected last because adding the first item to a combo box changes its current
    // index. Connected earlier, that would run filters_changed() before the pager and the table
    // exist.
    connect(add, &QPushButton::clicked, this, &CompaniesPage::add_company);
    connect(m_groups_button, &QPushButton::clicked, this, &CompaniesPage::manage_groups);
    connect(m_group_filter, &QComboBox::currentIndexChanged, this, &CompaniesPage::filters_changed);
    connect(m_status_filter, &QComboBox::currentIndexChanged, this, &CompaniesPage::filters_changed);
    connect(m_search, &QLineEdit::textChanged, this, &CompaniesPage::filters_changed);
    connect(m_pagination, &PaginationBar::pageChanged, this, &CompaniesPage::show_rows);
    connect(m_table, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { open_details_at(row); });
}

// Rebuilds the group box and restores the former choice by id, not by position. With group 7
// chosen, findData(7) gives its new index; if the group is gone, or the read failed, the result is
// -1 and becomes 0, the all-groups item.
void CompaniesPage::fill_groups()
{
    const QVariant chosen = m_group_filter->currentData();
    // clear() and addItem() change the current index. Unblocked, that would reset the pager and
    // redraw rows from the old list in the middle of the rebuild.
    const QSignalBlocker block(m_group_filter);
    m_group_filter->clear();
    // The invalid QVariant stands for no restriction; show_rows() turns it into nullopt.
    m_group_filter->addItem(QStringLiteral("همه گروهها"), QVariant());
    run_guarded(this, QStringLiteral("شرکتهای پخش"), [this] {
        for (const CompanyGroup& group : m_service->groups()) m_group_filter->addItem(group.name, group.id);
    });
    const int index = chosen.isValid() ? m_group_filter->findData(chosen) : 0;
    m_group_filter->setCurrentIndex(index < 0 ? 0 : index);
}

// The pager is reset before redrawing, since a narrower filter can leave the current page beyond
// the end of the rows.
void CompaniesPage::filters_changed()
{
    m_pagination->reset();
    show_rows();
}

void CompaniesPage::refresh()
{
    // Groups are managed elsewhere too; the box follows them, keeping its choice when it still exists.
    fill_groups();
    // One read serves the cards and every filter until the next visit or change.
    run_guarded(this, QStringLiteral("شرکتهای پخش"), [this] {
        // Asks for suppliers of every status so that the status filter can be served from memory.
        // If the read fails, the assignment does not happen, and the cards and rows are redrawn
        // from the previous list.
        m_companies = m_service->list(QString(), std::nullopt, QStringLiteral("all"));
    });
    // Summed from the whole list, so the cards do not change with the search text or the filters.
    const CompanySummary summary = CompanyService::summarize(m_companies);
    m_active_summary->setText(fa(summary.active_count));
    m_debt_summary->setText(rials(summary.debt_amount));
    m_invoice_summary->setText(fa(summary.open_invoice_count));
    m_check_summary->setText(rials(summary.pending_check_amount));
    show_rows();
}

// Filters the cached list, lets the pager cut one page out of the result and rebuilds the table
// from that page. The table holds just those rows, so a click on a header sorts within the page
// and not across the whole filtered list.
void CompaniesPage::show_rows()
{
    const QVariant group = m_group_filter->currentData();
    const std::vector<Company> rows = CompanyService::filter(
        m_companies, m_search->text(), group.isValid() ? std::optional<qint64>(group.toLongLong()) : std::nullopt,
        m_status_filter->currentData().toString());
    const std::vector<Company> page = m_pagination->paginate(rows);
    // Sorting must be off while the cells are filled. With it on, setting an item in the sorted
    // column could move the row at once, and the remaining cells of that company would land in
    // another row.
    m_table->setSortingEnabled(false);
    const ContentsSizingPause pause(m_table);
    m_table->clearContents();
    m_table->setRowCount(int(page.size()));
    for (int r = 0; r < int(page.size()); ++r) {
        const Company& c = page[std::size_t(r)];
        // The mobile number goes first; a blank one, spaces included, gives way to the landline,
        // and then to a dash.
        const QString phone = !c.mobile.trimmed().isEmpty() ? c.mobile : or_dash(c.phone);
        // Zero days means no payment term: 30 shows as the number with the word for days, 0 as a
        // dash. The raw number stays the sort key in both cases.
        const QString term = c.default_due_days > 0 ? fa(c.default_due_days) + QStringLiteral(" روز") : COMPANIES_DASH;
        const QString checks = fa(c.pending_check_count) + QStringLiteral(" چک · ") + money(c.pending_check_amount) + COMPANIES_RIAL;
        m_table->setItem(r, 0, company_cell(c.name, c.id));
        m_table->setItem(r, 1, company_cell(c.group_name.value_or(QStringLiteral("بدون گروه")), c.id));
        m_table->setItem(r, 2, company_cell(or_dash(c.contact_name), c.id));
        m_table->setItem(r, 3, company_cell(phone, c.id));
        m_table->setItem(r, 4, company_cell(term, c.id, c.default_due_days));
        m_table->setItem(r, 5, company_cell(fa(c.invoice_count), c.id, c.invoice_count));
        m_table->setItem(r, 6, company_cell(rials(c.total_purchase), c.id, c.total_purchase));
        m_table->setItem(r, 7, company_cell(rials(c.debt_amount), c.id, c.debt_amount));
        // The text shows count and amount, but the key is the amount alone: one cheque of 500
        // counts as more than three that total 300.
        m_table->setItem(r, 8, company_cell(checks, c.id, c.pending_check_amount));
        m_table->setItem(r, 9, company_cell(or_dash(c.last_purchase_date), c.id));
        m_table->setItem(r, 10, company_cell(c.is_active ? QStringLiteral("فعال") : QStringLiteral("غیرفعال"), c.id));
        // The item under the buttons has no text but still carries the id; its constant key gives
        // sorting by this column nothing to tell the rows apart.
        m_table->setItem(r, kActionsColumn, company_cell(QString(), c.id, qint64(0)));
        // The table ties a cell widget to a persistent index, so the buttons travel with their row
        // when sorting is switched back on. The table also takes ownership of the widget here.
        m_table->setCellWidget(r, kActionsColumn, actions_cell(c.id, c.is_active));
    }
    // Sorts the new rows straight away by the column and order the header currently shows.
    m_table->setSortingEnabled(true);
}

// Builds the buttons for one row. The handlers capture the company id and not the row, so they
// still reach the right supplier after a sort. The active flag is the state at drawing time; it
// picks the toggle's look and is what toggle_company() inverts.
QWidget* CompaniesPage::actions_cell(qint64 company_id, bool active)
{
    auto* box = new QWidget;
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(5);
    QPushButton* profile = make_row_button(QStringLiteral("▣"), "attachmentViewButton", QStringLiteral("مشاهده پرونده"), box, 27);
    QPushButton* edit = make_row_button(QStringLiteral("✎"), "accountEditButton", QStringLiteral("ویرایش اطلاعات"), box, 27);
    QPushButton* toggle = active ? make_row_button(QStringLiteral("✓"), "accountDeleteButton", QStringLiteral("غیرفعالکردن"), box, 27)
                                 : make_row_button(QStringLiteral("↶"), "accountEditButton", QStringLiteral("فعالکردن"), box, 27);
    layout->addWidget(profile);
    layout->addWidget(edit);
    layout->addWidget(toggle);
    connect(profile, &QPushButton::clicked, this, [this, company_id] { open_details(company_id); });
    connect(edit, &QPushButton::clicked, this, [this, company_id] { edit_company(company_id); });
    connect(toggle, &QPushButton::clicked, this, [this, company_id, active] { toggle_company(company_id, active); });
    return box;
}

// Takes the id from the displayed row, so it stays right after sorting. A row without an item,
// such as -1 or one past the end, gives nullopt, and open_details_at() then does nothing.
std::optional<qint64> CompaniesPage::company_id_at(int row) const
{
    const QTableWidgetItem* item = m_table->item(row, 0);
    if (!item) return std::nullopt;
    return item->data(Qt::UserRole).toLongLong();
}

void CompaniesPage::open_details_at(int row)
{
    if (const std::optional<qint64> id = company_id_at(row)) open_details(*id);
}

void CompaniesPage::add_company()
{
    CompanyDialog dialog(m_service, std::nullopt, this);
    if (ui_seams().run_dialog(&dialog) != QDialog::Accepted) return;
    // The values are read while the dialog is still alive on the stack. A cancelled dialog or a
    // failed save skips refresh(), which leaves the table as it was.
    if (run_guarded(this, QStringLiteral("ثبت شرکت"), [&] { m_service->create(dialog.accepted_values()); })) refresh();
}

void CompaniesPage::edit_company(qint64 company_id)
{
    std::optional<Company> company;
    // Reads the record afresh, because the cached list may be older than the stored data. Nothing
    // opens if the read fails or yields no company.
    if (!run_guarded(this, QStringLiteral("ویرایش شرکت"), [&] { company = m_service->get(company_id); }) || !company)
        return;
    CompanyDialog dialog(m_service, company, this);
    if (ui_seams().run_dialog(&dialog) != QDialog::Accepted) return;
    if (run_guarded(this, QStringLiteral("ویرایش شرکت"), [&] { m_service->update(company_id, dialog.accepted_values()); }))
        refresh();
}

// The word names the state to come, not the current one, and is reused in the title, the question
// and the guard's caption. An active supplier is asked about with the word for inactive, and
// set_active() then receives false.
void CompaniesPage::toggle_company(qint64 company_id, bool currently_active)
{
    const QString word = currently_active ? QStringLiteral("غیرفعال") : QStringLiteral("فعال");
    if (!ui_seams().question(this, word + QStringLiteral("کردن شرکت"),
                             QStringLiteral("آیا شرکت انتخابشده ") + word + QStringLiteral(" شود؟ سوابق مالی آن حذف نمیشود.")))
        return;
    if (run_guarded(this, word + QStringLiteral("کردن شرکت"), [&] { m_service->set_active(company_id, !currently_active); }))
        refresh();
}

void CompaniesPage::manage_groups()
{
    CompanyGroupManagerDialog dialog(m_service, this);
    // Runs through m_run, which set_dialog_runner() can replace; the other dialogs on this page go
    // straight to ui_seams().
    m_run(dialog);
    // Groups may have been added, renamed or switched off: the box and the rows follow.
    refresh();
}

void CompaniesPage::open_details(qint64 company_id)
{
    CompanyProfile profile;
    // The whole profile is loaded before the dialog is built, so a failed read shows no dialog. No
    // refresh follows, because the dialog only displays data.
    if (!run_guarded(this, QStringLiteral("پرونده شرکت"), [&] { profile = m_service->profile(company_id); })) return;
    CompanyDetailsDialog dialog(profile, this);
    // Passes the dialog's signal on as this page's own. It must be connected before the dialog
    // runs, since the signal is emitted while the dialog is open and the dialog is destroyed when
    // this method returns.
    connect(&dialog, &CompanyDetailsDialog::openPurchasesRequested, this, &ShellPage::openPurchasesRequested);
    ui_seams().run_dialog(&dialog);
}
