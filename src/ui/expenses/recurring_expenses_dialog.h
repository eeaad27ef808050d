/*
 * Declares the dialog that lists recurring templates; it keeps the last list read so that row
 * numbers can be turned back into templates.
 */
#pragma once

#include "app/domain/records/account_records.h"
#include "app/domain/records/expense_records.h"

#include <QDialog>

#include <memory>
#include <vector>

class ExpenseService;
class QPushButton;
class QTableWidget;

// The recurring templates with their due state: stop or resume one, edit it,
// or confirm its due occurrence.
class RecurringExpensesDialog : public QDialog {
    Q_OBJECT
public:
    RecurringExpensesDialog(std::shared_ptr<ExpenseService> service, std::vector<Account> accounts,
                            QWidget* parent = nullptr);

    void refresh();
    void add_recurring();
    // Rows count from 0 in the list of the last refresh(); edit_recurring(), toggle() and
    // generate() ignore a number outside it.
    void edit_recurring(int row);
    void toggle(int row);
    void generate(int row);

    QTableWidget* table() const { return m_table; }
    QPushButton* add_button() const { return m_add; }

private:
    bool save_new(const RecurringExpenseValues& values);
    bool save_edit(qint64 recurring_id, const RecurringExpenseValues& values);

    std::shared_ptr<ExpenseService> m_service;
    // Taken at construction and offered by both forms; refresh() does not reload it.
    std::vector<Account> m_accounts;
    QTableWidget* m_table = nullptr;
    QPushButton* m_add = nullptr;
    // Table row n shows m_rows[n]; refresh() replaces both, and they must stay in step.
    std::vector<RecurringExpense> m_rows;
};
