/*
 * Offers two kinds of window: forms that check input and give it to a Save callback, and lists
 * that call LoanService and reread their rows after a change. The lists open the payment form, and
 * the instalment list also opens the payment history. The accounts come in already loaded from the
 * caller; these windows do not fetch them.
 */
#pragma once
// The loan form, a loan's instalments, the payment form and a payment's history.

#include "app/domain/records/account_records.h"
#include "app/domain/records/loan_records.h"

#include <QDialog>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class LoanService;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTableWidget;

// The accounts a loan is received into or paid from: the active cash boxes and bank accounts.
void fill_loan_accounts(QComboBox* box, const std::vector<Account>& accounts, const QString& placeholder);

class LoanDialog : public QDialog {
    Q_OBJECT
public:
    using Save = std::function<bool(const LoanValues&)>;
    // lender_names only feeds the autocomplete; a name outside the list is accepted too.
    LoanDialog(const std::vector<Account>& accounts, const QStringList& lender_names, Save save,
               QWidget* parent = nullptr);

    // Throws UserError with the first check's message.
    LoanValues values() const;
    void accept() override;

    QLineEdit* lender_edit() const { return m_lender; }
    QComboBox* account_box() const { return m_account; }
    QLineEdit* principal_edit() const { return m_principal; }
    QLineEdit* interest_edit() const { return m_interest; }
    QLineEdit* count_edit() const { return m_count; }
    QDateEdit* received_edit() const { return m_received; }
    QDateEdit* first_due_edit() const { return m_first_due; }

private:
    // Returns true when the values were stored; false keeps the form open. It may be empty, and
    // then accept just closes after the checks.
    Save m_save;
    QLineEdit* m_lender;
    QLineEdit* m_contract;
    QDateEdit* m_received;
    QComboBox* m_account;
    QLineEdit* m_principal;
    QLineEdit* m_interest;
    QLineEdit* m_count;
    QDateEdit* m_first_due;
    QLineEdit* m_collateral;
    QPlainTextEdit* m_notes;
};

class InstallmentPaymentDialog : public QDialog {
    Q_OBJECT
public:
    using Save = std::function<bool(const LoanPaymentValues&)>;
    // The instalment and the payment are read while building and not kept, so the form shows the
    // figures of that moment.
    InstallmentPaymentDialog(const LoanInstallment& installment, const std::vector<Account>& accounts,
                             std::optional<LoanPayment> payment, Save save, QWidget* parent = nullptr);
    void accept() override;

    QLabel* info() const { return m_info; }
    QComboBox* account_box() const { return m_account; }
    QLineEdit* principal_edit() const { return m_principal; }
    QLineEdit* interest_edit() const { return m_interest; }

private:
    Save m_save;
    QLabel* m_info;
    QDateEdit* m_date;
    QComboBox* m_account;
    QLineEdit* m_principal;
    QLineEdit* m_interest;
    QPlainTextEdit* m_notes;
};

class InstallmentsDialog : public QDialog {
    Q_OBJECT
public:
    InstallmentsDialog(const Loan& loan, std::shared_ptr<LoanService> service, std::vector<Account> accounts,
                       QWidget* parent = nullptr);
    // Must run again after a change to a payment, since the rows hold copies.
    void refresh();
    void pay(const LoanInstallment& installment);
    void history(const LoanInstallment& installment);

    QLabel* alert() const { return m_alert; }
    QTableWidget* table() const { return m_table; }

private:
    Loan m_loan;
    std::shared_ptr<LoanService> m_service;
    // Handed on to the payment form and the history window, and not reloaded while this window is
    // open.
    std::vector<Account> m_accounts;
    QLabel* m_alert;
    QTableWidget* m_table;
};

class LoanPaymentHistoryDialog : public QDialog {
    Q_OBJECT
public:
    LoanPaymentHistoryDialog(const LoanInstallment& installment, std::shared_ptr<LoanService> service,
                             std::vector<Account> accounts, QWidget* parent = nullptr);
    void refresh();
    void edit_payment(const LoanPayment& payment);
    void delete_payment(const LoanPayment& payment);

    QTableWidget* table() const { return m_table; }

private:
    // Its amounts can fall behind after an edit or delete, so edit_payment looks it up again by
    // id.
    LoanInstallment m_installment;
    std::shared_ptr<LoanService> m_service;
    std::vector<Account> m_accounts;
    QTableWidget* m_table;
};
