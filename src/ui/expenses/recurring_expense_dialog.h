/*
 * Declares the dialog that edits a single recurring template and the hooks its caller needs. The
 * caller supplies the accounts and categories to offer, may install a save action, and runs the
 * dialog; the action then gets the checked record while the form is still open. Without an action
 * the caller reads accepted_values() after acceptance.
 */
#pragma once

#include "app/domain/records/account_records.h"
#include "app/domain/records/expense_records.h"

#include <QDialog>

#include <functional>
#include <optional>
#include <vector>

class ModernComboBox;
class QDateEdit;
class QLineEdit;
class QSpinBox;

// The form of one recurring template: fills from a RecurringExpense and gives
// RecurringExpenseValues.
class RecurringExpenseDialog : public QDialog {
    Q_OBJECT
public:
    // Without an expense the form defines a new template. The expense is copied, and the two lists
    // are read just while the combos are built.
    RecurringExpenseDialog(const std::vector<Account>& accounts, const std::vector<ExpenseCategory>& categories,
                           const std::optional<RecurringExpense>& expense = std::nullopt, QWidget* parent = nullptr);

    void load_expense(const RecurringExpense& expense);
    void update_accounting_details();
    // The form's record, or a UserError naming what is missing (focused).
    RecurringExpenseValues values();
    // Filled as soon as the input passes the checks in accept(), even if the save action then
    // refuses, so look at the dialog's result first.
    const std::optional<RecurringExpenseValues>& accepted_values() const { return m_values; }
    // Runs on accept with the form's values; false keeps the dialog open.
    void set_save_action(std::function<bool(const RecurringExpenseValues&)> save) { m_save = std::move(save); }

    ModernComboBox* category_box() const { return m_category; }
    ModernComboBox* account_box() const { return m_account; }
    QLineEdit* amount_field() const { return m_amount; }
    QDateEdit* due_field() const { return m_due; }
    ModernComboBox* type_box() const { return m_type; }
    QLineEdit* details_field() const { return m_details; }
    ModernComboBox* frequency_box() const { return m_frequency; }
    QSpinBox* interval_box() const { return m_interval; }
    QLineEdit* description_field() const { return m_description; }
    QLineEdit* notes_field() const { return m_notes; }

public Q_SLOTS:
    void accept() override;

private:
    void build(const std::vector<Account>& accounts, const std::vector<ExpenseCategory>& categories);

    // Set once by the constructor; build() uses it for the titles and to keep the template's own
    // category and account on offer.
    std::optional<RecurringExpense> m_expense;
    ModernComboBox* m_category = nullptr;
    ModernComboBox* m_account = nullptr;
    QLineEdit* m_amount = nullptr;
    QDateEdit* m_due = nullptr;
    ModernComboBox* m_type = nullptr;
    QLineEdit* m_details = nullptr;
    ModernComboBox* m_frequency = nullptr;
    QSpinBox* m_interval = nullptr;
    QLineEdit* m_description = nullptr;
    QLineEdit* m_notes = nullptr;
    std::optional<RecurringExpenseValues> m_values;
    std::function<bool(const RecurringExpenseValues&)> m_save;
};
