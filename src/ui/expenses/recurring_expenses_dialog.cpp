/*
 * Shows the recurring templates in a table and runs the commands on them. refresh() reads the
 * templates from the service into m_rows and rebuilds the table from that list, so a table row
 * number is also an index into m_rows. The row buttons pass this number to the edit, toggle and
 * generate methods, which look up the template and call the service by its id. Calls that read or
 * change templates go through run_guarded(), whose false result means the work failed. Adding and
 * editing open the template form with a save action, and the table is rebuilt once the form is
 * accepted.
 */
#include "ui/expenses/recurring_expenses_dialog.h"

#include "app/application/services/expense_service.h"
#include "app/domain/stored_words.h"
#include "app/core/formatting.h"
#include "app/core/local_dates.h"
#include "ui/widgets/dialog_parts.h"
#include "ui/expenses/expense_form_parts.h"
#include "ui/expenses/recurring_expense_dialog.h"
#include "ui/widgets/ui_seams.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
const QString RECURRING_EXPENSES_TITLE = QStringLiteral("هزینههای تکرارشونده");
const QString ADD_TITLE = QStringLiteral("هزینه تکرارشونده");
const QString EDIT_TITLE = QStringLiteral("ویرایش هزینه تکرارشونده");
const QString CONFIRM_TITLE = QStringLiteral("ثبت هزینه");

// A count of 2 with WEEKLY reads "every 2 weeks" in Persian. Any frequency other than WEEKLY reads
// as months.
QString repetition_of(const RecurringExpense& t)
{
    return QStringLiteral("هر ") + fa(t.interval_count) + QLatin1Char(' ') +
           (t.frequency == recurrence::WEEKLY ? QStringLiteral("هفته") : QStringLiteral("ماه"));
}
}  // namespace

RecurringExpensesDialog::RecurringExpensesDialog(std::shared_ptr<ExpenseService> service, std::vector<Account> accounts,
                                                 QWidget* parent)
    : QDialog(parent), m_service(std::move(service)), m_accounts(std::move(accounts))
{
    setLayoutDirection(Qt::RightToLeft);
    setModal(true);
    setWindowTitle(RECURRING_EXPENSES_TITLE);
    setMinimumSize(960, 560);
    resize(1200, 600);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 18);
    layout->setSpacing(12);
    layout->addWidget(make_label(QStringLiteral("هزینههای تکرارشونده و سررسیدها"), "dialogTitle", this));
    m_table = make_report_table({QStringLiteral("عملیات"), QStringLiteral("وضعیت"), QStringLiteral("سررسید بعدی"),
                                 QStringLiteral("تکرار"), QStringLiteral("مبلغ"), QStringLiteral("نوع گردش"),
                                 QStringLiteral("حساب"), QStringLiteral("دستهبندی"), QStringLiteral("شرح")},
                                this);
    // Rows are neither selectable nor focusable because the commands sit on buttons inside each
    // row and do not depend on a current row.
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(m_table, 1);
    auto* buttons = new QHBoxLayout;
    m_add = make_button(QStringLiteral("＋ هزینه تکرارشونده"), "primaryButton", this);
    // Asked once, when the dialog is built; refresh() asks again for the row buttons.
    m_add->setVisible(m_service->can_manage());
    QPushButton* close = make_button(QStringLiteral("بستن"), "secondaryButton", this);
    buttons->addWidget(m_add);
    buttons->addStretch(1);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(m_add, &QPushButton::clicked, this, &RecurringExpensesDialog::add_recurring);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // Comes last because refresh() writes into m_table.
    refresh();
}

void RecurringExpensesDialog::refresh()
{
    run_guarded(this, RECURRING_EXPENSES_TITLE, [this] {
        // The read comes before the table is touched, so if it throws, the old m_rows and the old
        // table stay together.
        m_rows = m_service->recurring();
        // One date serves the whole rebuild, so all rows are judged against the same day even if
        // midnight passes meanwhile.
        const LocalDateKey today = today_local_key();
        const bool manage = m_service->can_manage();
        // Dropping to zero rows first removes the old items and button cells, so nothing from the
        // previous list remains under a new row.
        m_table->setRowCount(0);
        m_table->setRowCount(int(m_rows.size()));
        for (int row = 0; row < int(m_rows.size()); ++row) {
            const RecurringExpense& t = m_rows[std::size_t(row)];
            const bool due = ExpenseService::is_due(t, today);
            // Without the right to manage, column 0 gets no buttons and the rest of the row is
            // still filled.
            if (manage) {
                auto* cell = new QWidget(m_table);
                auto* cell_layout = new QHBoxLayout(cell);
                cell_layout->setContentsMargins(2, 2, 2, 2);
                cell_layout->setSpacing(5);
                QPushButton* edit = make_row_button(QStringLiteral("✎"), "accountEditButton", QStringLiteral("ویرایش"), cell, 27);
                // The caption names what a click does, not the present state: an active template
                // offers stop, a stopped one offers activate.
                QPushButton* flip = make_button(t.is_active ? QStringLiteral("توقف") : QStringLiteral("فعال"),
                                                "secondaryButton", cell);
                cell_layout->addWidget(edit);
                cell_layout->addWidget(flip);
                // The lambdas hold the row number, not the template. It stays right because
                // refresh() replaces m_rows and the buttons together; sorting the table on its own
                // would break the match.
                connect(edit, &QPushButton::clicked, this, [this, row] { edit_recurring(row); });
                connect(flip, &QPushButton::clicked, this, [this, row] { toggle(row); });
                // A stopped template gets no posting button. An active one has it before its due
                // date too, and being due just gives it the primary style.
                if (t.is_active) {
                    QPushButton* post = make_button(CONFIRM_TITLE, due ? "primaryButton" : "secondaryButton", cell);
                    cell_layout->addWidget(post);
                    connect(post, &QPushButton::clicked, this, [this, row] { generate(row); });
                }
                m_table->setCellWidget(row, 0, cell);
            }
            // Due is tested first, so an active template that is due shows as due and not as
            // active.
            const QString status = due ? QStringLiteral("سررسیده")
                                   : t.is_active ? QStringLiteral("فعال")
                                                 : QStringLiteral("متوقف");
            m_table->setItem(row, 1, centred_item(status));
            m_table->setItem(row, 2, centred_item(t.next_due_date));
            m_table->setItem(row, 3, centred_item(repetition_of(t)));
            m_table->setItem(row, 4, centred_item(money(t.amount) + QStringLiteral(" ریال")));
            m_table->setItem(row, 5, centred_item(accounting_type_text(t.accounting_type)));
            m_table->setItem(row, 6, centred_item(t.account_name));
            m_table->setItem(row, 7, centred_item(t.category_name));
            m_table->setItem(row, 8, centred_item(t.description));
        }
        // Short figures fit their text; account, category and description share the rest.
        for (int column = 1; column <= 5; ++column)
            m_table->horizontalHeader()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
        if (manage) fit_button_column(m_table, 0);
    });
}

// The result goes back to the form through its save action: false keeps the form open with the
// typed values.
bool RecurringExpensesDialog::save_new(const RecurringExpenseValues& values)
{
    return run_guarded(this, ADD_TITLE, [&] { m_service->create_recurring(values); });
}

bool RecurringExpensesDialog::save_edit(qint64 recurring_id, const RecurringExpenseValues& values)
{
    return run_guarded(this, EDIT_TITLE, [&] { m_service->update_recurring(recurring_id, values); });
}

void RecurringExpensesDialog::add_recurring()
{
    std::vector<ExpenseCategory> categories;
    // If the categories cannot be read, no form is opened.
    if (!run_guarded(this, ADD_TITLE, [&] { categories = m_service->categories(false); })) return;
    RecurringExpenseDialog dialog(m_accounts, categories, std::nullopt, this);
    dialog.set_save_action([this](const RecurringExpenseValues& values) { return save_new(values); });
    if (ui_seams().run_dialog(&dialog) == QDialog::Accepted) refresh();
}

void RecurringExpensesDialog::edit_recurring(int row)
{
    // The method is public and takes any number, so rows outside the current list are ignored.
    if (row < 0 || row >= int(m_rows.size())) return;
    // A copy, because a refresh() while the form is open would replace m_rows and leave a
    // reference dangling.
    const RecurringExpense t = m_rows[std::size_t(row)];
    std::vector<ExpenseCategory> categories;
    if (!run_guarded(this, EDIT_TITLE, [&] { categories = m_service->categories(true); })) return;
    RecurringExpenseDialog dialog(m_accounts, categories, t, this);
    // The id is captured by value, so the save reaches this template whatever the row numbers are
    // by then.
    dialog.set_save_action([this, id = t.id](const RecurringExpenseValues& values) { return save_edit(id, values); });
    if (ui_seams().run_dialog(&dialog) == QDialog::Accepted) refresh();
}

void RecurringExpensesDialog::toggle(int row)
{
    if (row < 0 || row >= int(m_rows.size())) return;
    const RecurringExpense t = m_rows[std::size_t(row)];
    // The new state is the opposite of the one last read into m_rows, which is the one the
    // button's caption was based on.
    run_guarded(this, RECURRING_EXPENSES_TITLE, [&] { m_service->set_recurring_active(t.id, !t.is_active); });
    // Runs after a failure too, so the table shows the state the service reports and not the one
    // that was asked for.
    refresh();
}

void RecurringExpensesDialog::generate(int row)
{
    if (row < 0 || row >= int(m_rows.size())) return;
    const RecurringExpense t = m_rows[std::size_t(row)];
    // The question shows the amount and due date as last listed, while the service receives just
    // the id. Declining leaves everything as it was, and the table is rebuilt only after a
    // successful posting.
    const QString question = QStringLiteral("هزینه ") + money(t.amount) + QStringLiteral(" ریال با تاریخ ") +
                             t.next_due_date + QStringLiteral(" ثبت و از حساب کسر شود؟");
    if (!ui_seams().question(this, CONFIRM_TITLE, question)) return;
    if (run_guarded(this, CONFIRM_TITLE, [&] { m_service->generate_recurring(t.id); })) refresh();
}
