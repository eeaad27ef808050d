#pragma once

#include "app/domain/records/account_records.h"
#include "app/domain/records/expense_records.h"

#include <QDialog>

#include <functional>
#include <optional>
#include <vector>

class ModernComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

// The form of one expense: it fills from an Expense and gives ExpenseValues,
// with the picked document as attachment_source and a removal as remove_attachment.
class ExpenseDialog : public QDialog {
    Q_OBJECT
public:
    ExpenseDialog(const std::vector<Account>& accounts, const std::vector<ExpenseCategory>& categories,
                  const std::optional<Expense>& expense = std::nullopt, QWidget* parent = nullptr);

    void load_expense(const Expense& expense);
    void choose_attachment();
    void remove_attachment();
    void update_accounting_details();
    // The form's record, or a UserError naming the first field that fails (focused).
    ExpenseValues values();
    // The values the dialog was accepted with.
    const ExpenseValues& values_or_raise() const;
    // Runs on accept with the form's values; false keeps the dialog open.
    void set_save_action(std::function<bool(const ExpenseValues&)> save) { m_save = std::move(save); }

    ModernComboBox* category_box() const { return m_category; }
    ModernComboBox* account_box() const { return m_account; }
    QLineEdit* amount_field() const { return m_amount; }
    QDateEdit* date_field() const { return m_date; }
    ModernComboBox* type_box() const { return m_type; }
    QLineEdit* details_field() const { return m_details; }
    QLineEdit* description_field() const { return m_description; }
    QLineEdit* notes_field() const { return m_notes; }
    QLabel* attachment_label() const { return m_attachment_label; }
    QPushButton* remove_attachment_button() const { return m_remove; }

public Q_SLOTS:
    void accept() override;

private:
    void build(const std::vector<Account>& accounts, const std::vector<ExpenseCategory>& categories);

    std::optional<Expense> m_expense;
    ModernComboBox* m_category = nullptr;
    ModernComboBox* m_account = nullptr;
    QLineEdit* m_amount = nullptr;
    QDateEdit* m_date = nullptr;
    ModernComboBox* m_type = nullptr;
    QLineEdit* m_details = nullptr;
    QLineEdit* m_description = nullptr;
    QLineEdit* m_notes = nullptr;
    QLabel* m_attachment_label = nullptr;
    QPushButton* m_remove = nullptr;
    QString m_attachment_source;
    bool m_remove_requested = false;
    std::optional<ExpenseValues> m_values;
    std::function<bool(const ExpenseValues&)> m_save;
};
