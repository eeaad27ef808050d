/*
 * Shows expenses as a filtered, paged table and runs the dialogs that add, edit, void, restore and
 * inspect them. A filter change calls refresh(), which turns the filter widgets into an
 * ExpenseFilter, asks the service for one page, and rebuilds the rows and the totals line. Row
 * buttons act on the record they were built for, and successful writes refresh the list. Service
 * calls that may fail during these actions go through run_guarded, whose false result stops the
 * action. Questions, warnings and dialogs go through ui_seams(), so they can be answered without a
 * user.
 */
#include "ui/expenses/expenses_page.h"

#include "app/application/services/account_service.h"
#include "app/domain/stored_words.h"
#include "app/application/services/expense_service.h"
#include "app/core/formatting.h"
#include "app/core/local_dates.h"
#include "app/domain/expense_types.h"
#include "ui/widgets/dialog_parts.h"
#include "ui/expenses/attachment_preview_dialog.h"
#include "ui/expenses/category_manager_dialog.h"
#include "ui/expenses/expense_dialog.h"
#include "ui/expenses/expense_form_parts.h"
#include "ui/expenses/expense_history_dialog.h"
#include "ui/expenses/expense_report_dialog.h"
#include "ui/expenses/recurring_expenses_dialog.h"
#include "ui/widgets/form_widgets.h"
#include "ui/widgets/list_tools.h"
#include "ui/widgets/sortable_table_widget_item.h"
#include "ui/widgets/ui_seams.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
const QString EXPENSES_PAGE_TITLE = QStringLiteral("هزینهها و سایر پرداختها");
const QString RECURRING_TEXT = QStringLiteral("↻  هزینههای تکرارشونده");
const QString ATTACHMENT_TITLE = QStringLiteral("پیوست");
const QString ATTACHMENT_MISSING = QStringLiteral("فایل پیوست پیدا نشد.");
const QString ATTACHMENT_NOT_OPENED = QStringLiteral("این فایل پیوست با برنامه پیشفرض سیستم باز نشد.");
// Keep these in lower case: open_attachment() lowers the file's suffix before it looks here, so
// "SCAN.PNG" matches "png".
const QStringList PREVIEW_EXTENSIONS = {QStringLiteral("bmp"), QStringLiteral("jpg"), QStringLiteral("png"),
                                        QStringLiteral("jpeg"), QStringLiteral("webp")};
// Column numbers of the table, in the same order as the header labels set in build(). A new column
// needs a change here, in the labels and in the column count of 8.
enum ExpenseColumn { kActions, kStatus, kType, kDate, kCategory, kDescription, kAccount, kAmount };

// Maps the period filter's key to the wording in the report's heading; a key other than the three
// named ones reads as a chosen range.
QString period_title(const QString& period)
{
    if (period == QStringLiteral("all")) return QStringLiteral("همه تاریخها");
    if (period == QStringLiteral("month")) return QStringLiteral("این ماه");
    if (period == QStringLiteral("year")) return QStringLiteral("این سال");
    return QStringLiteral("بازه انتخابی");
}

// The "all" entries carry an invalid QVariant, so they give nullopt and the filter leaves that
// field unset. Converting without this test would turn them into id 0.
std::optional<qint64> chosen_id(const QComboBox* combo)
{
    const QVariant data = combo->currentData();
    if (!data.isValid() || data.isNull()) return std::nullopt;
    return data.toLongLong();
}
}  // namespace

// build() must finish before refresh(), which reads the filter widgets and writes to the table,
// the pagination bar and the totals label.
ExpensesPage::ExpensesPage(std::shared_ptr<ExpenseService> service, std::shared_ptr<AccountService> accounts,
                           QWidget* parent)
    : ShellPage(parent), m_service(std::move(service)), m_accounts(std::move(accounts))
{
    setObjectName(QStringLiteral("expensesPage"));
    setLayoutDirection(Qt::RightToLeft);
    build();
    refresh();
}

void ExpensesPage::build()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 24, 28, 20);
    layout->setSpacing(14);

    auto* header = new QHBoxLayout;
    m_new_button = make_button(QStringLiteral("＋  ثبت هزینه"), "primaryButton", this);
    m_recurring_button = make_button(RECURRING_TEXT, "secondaryButton", this);
    m_report_button = make_button(QStringLiteral("▤  گزارش هزینهها"), "secondaryButton", this);
    header->addWidget(m_new_button);
    header->addWidget(m_recurring_button);
    header->addWidget(m_report_button);
    header->addStretch(1);
    auto* titles = new QVBoxLayout;
    titles->addWidget(make_label(EXPENSES_PAGE_TITLE, "pageHeading", this));
    titles->addWidget(make_label(QStringLiteral("هزینه عملیاتی، خرید دارایی، مالیات و جریمه؛ برداشت و وام از بخش "
                                                "تخصصی خود ثبت میشوند"),
                                 "pageSubtitle", this));
    header->addLayout(titles);
    layout->addLayout(header);
    // This call also creates m_categories_button, which is shown or hidden and connected further
    // down, so it has to come first.
    layout->addWidget(build_filters());

    m_table = new QTableWidget(0, 8, this);
    m_table->setObjectName(QStringLiteral("expensesTable"));
    m_table->setHorizontalHeaderLabels({QStringLiteral("عملیات"), QStringLiteral("وضعیت"), QStringLiteral("نوع گردش"),
                                        QStringLiteral("تاریخ"), QStringLiteral("دستهبندی"), QStringLiteral("شرح"),
                                        QStringLiteral("حساب پرداخت"), QStringLiteral("مبلغ")});
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(40);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setFocusPolicy(Qt::NoFocus);
    m_table->setAlternatingRowColors(true);
    // Stretch is set for all columns and then overridden for the actions column, whose buttons
    // need their natural width; the reverse order would undo the override.
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_table->horizontalHeader()->setSectionResizeMode(kActions, QHeaderView::ResizeToContents);
    // Until a header is clicked the rows keep the store's order.
    m_table->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    layout->addWidget(m_table, 1);

    m_pagination = new PaginationBar(20);
    layout->addWidget(m_pagination);
    m_total = make_label(QString(), "checkSummaryBar", this);
    layout->addWidget(m_total);

    // Without the manage right the page stays readable: the buttons for new expenses and
    // categories are hidden, and actions_cell() leaves out the editing buttons.
    const bool manage = m_service->can_manage();
    m_new_button->setVisible(manage);
    m_categories_button->setVisible(manage);
    connect(m_new_button, &QPushButton::clicked, this, &ExpensesPage::new_expense);
    connect(m_recurring_button, &QPushButton::clicked, this, &ExpensesPage::open_recurring);
    connect(m_report_button, &QPushButton::clicked, this, &ExpensesPage::open_report);
    connect(m_categories_button, &QPushButton::clicked, this, &ExpensesPage::manage_categories);
    connect(m_pagination, &PaginationBar::pageChanged, this, &ExpensesPage::turn_page);
}

QWidget* ExpensesPage::build_filters()
{
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    m_search = new QLineEdit(row);
    m_search->setPlaceholderText(QStringLiteral("جستوجوی شرح، حساب، دستهبندی یا مبلغ..."));
    // The whole hint shows; the filters beside it give way first.
    m_search->ensurePolished();
    // The width is measured after polishing, when the style sheet's font applies. A hint 300
    // pixels wide gives a minimum of 336, the extra 36 leaving room around the text.
    m_search->setMinimumWidth(m_search->fontMetrics().horizontalAdvance(m_search->placeholderText()) + 36);
    m_category_filter = new ModernComboBox(row);
    m_account_filter = new ModernComboBox(row);
    m_period_filter = new ModernComboBox(row);
    m_period_filter->addItem(QStringLiteral("همه تاریخها"), QStringLiteral("all"));
    m_period_filter->addItem(QStringLiteral("این ماه"), QStringLiteral("month"));
    m_period_filter->addItem(QStringLiteral("این سال"), QStringLiteral("year"));
    m_status_filter = new ModernComboBox(row);
    m_status_filter->addItem(QStringLiteral("هزینههای فعال"), QString(record_status::ACTIVE));
    m_status_filter->addItem(QStringLiteral("ابطالشدهها"), QString(record_status::VOIDED));
    m_status_filter->addItem(QStringLiteral("همه وضعیتها"), QStringLiteral("all"));
    m_type_filter = new ModernComboBox(row);
    m_type_filter->addItem(QStringLiteral("همه نوعهای گردش"), QString());
    m_type_filter->addItem(expense_type_label(UNCLASSIFIED_EXPENSE_TYPE), UNCLASSIFIED_EXPENSE_TYPE);
    for (const ExpenseTypeLabel& type : EXPENSE_ACCOUNTING_TYPES()) m_type_filter->addItem(type.second, type.first);
    m_categories_button = make_button(QStringLiteral("⚙ دستهبندیها"), "secondaryButton", row);
    fill_category_filter();
    fill_account_filter();

    layout->addWidget(m_search, 1);
    for (ModernComboBox* combo : {m_category_filter, m_account_filter, m_period_filter, m_status_filter, m_type_filter}) {
        layout->addWidget(combo);
        // Connected after the combos are filled, because adding the first item changes the current
        // index. A refresh at that moment would reach the table and the pagination bar before
        // build() has made them.
        connect(combo, &QComboBox::currentIndexChanged, this, &ExpensesPage::refresh);
    }
    layout->addWidget(m_categories_button);
    connect(m_search, &QLineEdit::textChanged, this, &ExpensesPage::refresh);
    return row;
}

// Rebuilds the list and keeps the current choice where it can. Signals are blocked throughout, so
// clearing and refilling do not start a refresh per step; a caller that wants the list to follow
// must call refresh() itself.
void ExpensesPage::fill_category_filter()
{
    const std::optional<qint64> chosen = chosen_id(m_category_filter);
    const QSignalBlocker block(m_category_filter);
    m_category_filter->clear();
    m_category_filter->addItem(QStringLiteral("همه دستهبندیها"), QVariant());
    run_guarded(this, EXPENSES_PAGE_TITLE, [this] {
        for (const ExpenseCategory& c : m_service->categories(false)) m_category_filter->addItem(c.name, c.id);
    });
    // If category 7 was chosen and is still listed, it is chosen again; if it is gone, or the load
    // failed, findData gives -1 and index 0, "all", is used.
    const int again = chosen ? m_category_filter->findData(*chosen) : -1;
    m_category_filter->setCurrentIndex(again >= 0 ? again : 0);
}

void ExpensesPage::fill_account_filter()
{
    const QSignalBlocker block(m_account_filter);
    m_account_filter->clear();
    m_account_filter->addItem(QStringLiteral("همه حسابها"), QVariant());
    for (const Account& a : accounts())
        if (pays_expenses(a)) m_account_filter->addItem(a.name, a.id);
}

std::pair<QString, QString> ExpensesPage::period_range() const
{
    return ExpenseService::period_range(m_period_filter->currentData().toString(), today_local_key());
}

// A failed load returns an empty vector, which callers cannot tell from having no accounts; the
// filter then offers just its "all" entry.
std::vector<Account> ExpensesPage::accounts()
{
    std::vector<Account> rows;
    run_guarded(this, EXPENSES_PAGE_TITLE, [&] { rows = m_accounts->list(); });
    return rows;
}

// Built afresh from the widgets at each read, so no separate copy of the filter can fall out of
// step with what the user sees.
ExpenseFilter ExpensesPage::current_filter() const
{
    const auto [from, to] = period_range();
    return ExpenseFilter{.search = m_search->text(),
                         .category_id = chosen_id(m_category_filter),
                         .account_id = chosen_id(m_account_filter),
                         .date_from = from,
                         .date_to = to,
                         .status = m_status_filter->currentData().toString(),
                         .accounting_type = m_type_filter->currentData().toString()};
}

// The list and the due count share one guard, so if reading the page throws, the recurring button
// keeps its old text.
void ExpensesPage::refresh()
{
    run_guarded(this, EXPENSES_PAGE_TITLE, [this] {
        read_page();
        update_recurring_button();
    });
}

// Turning a page leaves the filters as they are, so the due count is not asked for again.
void ExpensesPage::turn_page()
{
    run_guarded(this, EXPENSES_PAGE_TITLE, [this] { read_page(); });
}

void ExpensesPage::read_page()
{
    const qint64 size = m_pagination->page_size();
    // Pages count from 1 and the service takes a row offset: with 20 rows to a page, page 3 starts
    // at (3 - 1) * 20 = 40. The widening to qint64 comes before the multiplication, so the product
    // is not computed in int.
    const ExpenseListPage page = m_service->page(current_filter(), qint64(m_pagination->current_page() - 1) * size, size);
    m_pagination->page_start(page.totals.count);
    m_rows = page.rows;
    fill_table();
    m_total->setText(QStringLiteral("تعداد: ") + fa(page.totals.count) + QStringLiteral("   •   جمع خروج پول: ") +
                     money(page.totals.total) + QStringLiteral(" ریال   •   مؤثر بر سود و زیان: ") +
                     money(page.totals.pnl_total) + QStringLiteral(" ریال"));
}

void ExpensesPage::fill_table()
{
    // With sorting on, setItem could move a row as soon as its sort column is filled, and the
    // remaining cells would land in the wrong rows.
    m_table->setSortingEnabled(false);
    m_table->clearContents();
    m_table->setRowCount(int(m_rows.size()));
    for (int row = 0; row < int(m_rows.size()); ++row) {
        const Expense& e = m_rows[std::size_t(row)];
        m_table->setCellWidget(row, kActions, actions_cell(e));
        m_table->setItem(row, kStatus,
                         centred_item(e.status == record_status::VOIDED ? QStringLiteral("ابطالشده") : QStringLiteral("فعال")));
        m_table->setItem(row, kType, centred_item(accounting_type_text(e.accounting_type)));
        m_table->setItem(row, kDate, centred_item(e.expense_date));
        m_table->setItem(row, kCategory, centred_item(e.category_name));
        m_table->setItem(row, kDescription, centred_item(e.description.isEmpty() ? QStringLiteral("—") : e.description));
        m_table->setItem(row, kAccount, centred_item(e.account_name));
        // The raw amount goes in next to the formatted text to serve as the sort value; compared
        // as text, 900 would come after 1000.
        auto* amount = new SortableTableWidgetItem(money(e.amount) + QStringLiteral(" ریال"), e.amount);
        amount->setTextAlignment(Qt::AlignCenter);
        m_table->setItem(row, kAmount, amount);
    }
    // Turning sorting back on applies the header's current sort, so a clicked column stays in
    // effect after a refresh. It orders the rows of the loaded page, not the whole result.
    m_table->setSortingEnabled(true);
}

// History is offered on each row. With the manage right, an active expense also gets edit and
// void, and a voided one gets restore instead. The attachment button depends on a stored path
// alone, whatever the status or right.
QWidget* ExpensesPage::actions_cell(const Expense& expense)
{
    auto* cell = new QWidget(m_table);
    auto* layout = new QHBoxLayout(cell);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(4);
    layout->setAlignment(Qt::AlignCenter);
    const bool manage = m_service->can_manage();
    QPushButton* history = make_row_button(QStringLiteral("☷"), "attachmentViewButton", QStringLiteral("تاریخچه"), cell, 27);
    layout->addWidget(history);
    // The handlers capture the record by value: read_page() replaces m_rows, so a reference into
    // it would dangle after the next load.
    connect(history, &QPushButton::clicked, this, [this, expense] { show_history(expense); });
    if (manage && expense.status != record_status::VOIDED) {
        QPushButton* edit = make_row_button(QStringLiteral("✎"), "accountEditButton", QStringLiteral("ویرایش هزینه"), cell, 27);
        QPushButton* remove = make_row_button(QStringLiteral("⌫"), "accountDeleteButton", QStringLiteral("ابطال هزینه"), cell, 27);
        layout->addWidget(edit);
        layout->addWidget(remove);
        connect(edit, &QPushButton::clicked, this, [this, expense] { edit_expense(expense); });
        connect(remove, &QPushButton::clicked, this, [this, expense] { delete_expense(expense); });
    } else if (manage) {
        QPushButton* restore =
            make_row_button(QStringLiteral("↶"), "accountEditButton", QStringLiteral("بازگردانی هزینه"), cell, 27);
        layout->addWidget(restore);
        connect(restore, &QPushButton::clicked, this, [this, expense] { restore_expense(expense); });
    }
    if (!expense.attachment_path.isEmpty()) {
        QPushButton* view = make_row_button(QStringLiteral("▣"), "attachmentViewButton", QStringLiteral("مشاهده پیوست"), cell, 27);
        layout->addWidget(view);
        connect(view, &QPushButton::clicked, this, [this, path = expense.attachment_path] { open_attachment(path); });
    }
    return cell;
}

// With nothing due the plain label returns; with 3 due, the number 3 and the word for due are
// added in brackets. The text is rebuilt from RECURRING_TEXT, so suffixes never pile up.
void ExpensesPage::update_recurring_button()
{
    const int due = m_service->due_recurring_count();
    m_recurring_button->setText(due > 0 ? RECURRING_TEXT + QStringLiteral("  (") + fa(due) + QStringLiteral(" سررسیده)")
                                        : RECURRING_TEXT);
}

// The categories are loaded first, and a failure ends here without opening a form. Saving happens
// inside the dialog through the save action, which is why the result of run_dialog is not looked
// at.
void ExpensesPage::new_expense()
{
    std::vector<ExpenseCategory> categories;
    if (!run_guarded(this, QStringLiteral("ثبت هزینه"), [&] { categories = m_service->categories(false); })) return;
    ExpenseDialog dialog(accounts(), categories, std::nullopt, this);
    dialog.set_save_action([this](const ExpenseValues& values) { return save_new_expense(values); });
    ui_seams().run_dialog(&dialog);
}

// Two flags separate two outcomes. An error makes run_guarded return false, which keeps the form
// open with its input. Declining the duplicate question leaves the guarded block normally, so the
// method returns true with nothing written and no refresh.
bool ExpensesPage::save_new_expense(const ExpenseValues& values)
{
    bool created = false;
    const bool finished = run_guarded(this, QStringLiteral("ثبت هزینه"), [&] {
        if (m_service->duplicate(values) &&
            !ui_seams().question(this, QStringLiteral("هزینه تکراری"),
                                 QStringLiteral("هزینهای با همین تاریخ، مبلغ، حساب و شرح قبلاً ثبت شده است. دوباره ثبت شود؟")))
            return;
        m_service->create(values);
        created = true;
    });
    if (created) refresh();
    return finished;
}

void ExpensesPage::edit_expense(const Expense& expense)
{
    std::vector<ExpenseCategory> categories;
    if (!run_guarded(this, QStringLiteral("ویرایش هزینه"), [&] { categories = m_service->categories(true); })) return;
    ExpenseDialog dialog(accounts(), categories, expense, this);
    // The id is copied into the action, so saving does not depend on the record reference passed
    // to this method.
    dialog.set_save_action([this, id = expense.id](const ExpenseValues& values) { return save_edited_expense(id, values); });
    ui_seams().run_dialog(&dialog);
}

// Follows save_new_expense(), but hands the edited record's id to the duplicate check as well, and
// refreshes after an update that went through.
bool ExpensesPage::save_edited_expense(qint64 expense_id, const ExpenseValues& values)
{
    bool updated = false;
    const bool finished = run_guarded(this, QStringLiteral("ویرایش هزینه"), [&] {
        if (m_service->duplicate(values, expense_id) &&
            !ui_seams().question(this, QStringLiteral("هزینه تکراری"),
                                 QStringLiteral("هزینهای با همین مشخصات وجود دارد. ویرایش ادامه پیدا کند؟")))
            return;
        m_service->update(expense_id, values);
        updated = true;
    });
    if (updated) refresh();
    return finished;
}

void ExpensesPage::delete_expense(const Expense& expense)
{
    const QString title = QStringLiteral("ابطال هزینه");
    const std::optional<QString> reason = expense_text_prompt()(this, title, QStringLiteral("دلیل ابطال:"), QString());
    // Cancelling gives no value and a blank answer is treated the same way: the void is dropped
    // silently, before the confirmation is asked. The service therefore never gets a blank reason
    // from here.
    if (!reason || reason->trimmed().isEmpty()) return;
    if (!ui_seams().question(this, title, QStringLiteral("هزینه ابطال و مبلغ آن به حساب برگردانده شود؟"))) return;
    if (run_guarded(this, title, [&] { m_service->remove(expense.id, *reason); })) refresh();
}

// Needs a confirmation but no reason, unlike voiding, and refreshes after the service call
// succeeds, which also swaps the row's restore button for edit and void.
void ExpensesPage::restore_expense(const Expense& expense)
{
    const QString title = QStringLiteral("بازگردانی هزینه");
    if (!ui_seams().question(this, title, QStringLiteral("هزینه دوباره فعال و مبلغ آن از حساب کسر شود؟"))) return;
    if (run_guarded(this, title, [&] { m_service->restore(expense.id); })) refresh();
}

// The entries are read when the button is clicked rather than kept with the row, and a failed read
// opens no dialog.
void ExpensesPage::show_history(const Expense& expense)
{
    std::vector<ExpenseHistoryEntry> rows;
    if (!run_guarded(this, QStringLiteral("تاریخچه هزینه"), [&] { rows = m_service->history(expense.id); })) return;
    ExpenseHistoryDialog dialog(rows, this);
    ui_seams().run_dialog(&dialog);
}

void ExpensesPage::open_attachment(const QString& path)
{
    // A stored path is trusted only for a file inside the attachments folder.
    if (!QFileInfo(path).isFile() || !m_service->holds_attachment(path)) {
        ui_seams().warning(this, ATTACHMENT_TITLE, ATTACHMENT_MISSING);
        return;
    }
    // Listed image types open in the built-in preview, and the return keeps them from being opened
    // a second time below. Other types go to the system's default program, with a separate warning
    // if that fails.
    if (PREVIEW_EXTENSIONS.contains(QFileInfo(path).suffix().toLower())) {
        AttachmentPreviewDialog dialog(path, this);
        ui_seams().run_dialog(&dialog);
        return;
    }
    if (!open_local_document(path, m_service->attachments_folder()))
        ui_seams().warning(this, ATTACHMENT_TITLE, ATTACHMENT_NOT_OPENED);
}

// The filter is refilled before the refresh, because the chosen category may no longer be listed
// and the query must use the choice that is left. A dialog that ends without being accepted
// changes nothing on the page.
void ExpensesPage::manage_categories()
{
    CategoryManagerDialog dialog(m_service, this);
    if (ui_seams().run_dialog(&dialog) != QDialog::Accepted) return;
    fill_category_filter();
    refresh();
}

void ExpensesPage::open_recurring()
{
    RecurringExpensesDialog dialog(m_service, accounts(), this);
    ui_seams().run_dialog(&dialog);
    // Runs whatever the dialog returned, so the list and the due count on the button are both read
    // again.
    refresh();
}

// The report follows the period filter alone; search text, category, account, status and type do
// not narrow it. Its heading comes from the same period key as the date range, so the two agree.
void ExpensesPage::open_report()
{
    ExpenseBreakdown report;
    const auto [from, to] = period_range();
    if (!run_guarded(this, QStringLiteral("گزارش هزینهها"), [&] { report = m_service->report(from, to); })) return;
    ExpenseReportDialog dialog(report, period_title(m_period_filter->currentData().toString()), this);
    ui_seams().run_dialog(&dialog);
}
