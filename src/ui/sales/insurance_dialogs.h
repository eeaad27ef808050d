/*
 * Declares three dialogs that work as a chain: the receivables list opens the other two and
 * reloads itself when they close. The list and the history share one SalesService through shared
 * pointers, while the receipt form uses the account service during construction and returns its
 * input through values(). The read accessors expose the inner widgets and loaded rows to callers,
 * and the widgets stay owned by their dialog.
 */
#pragma once
// The insurance receivables of the daily sales: the list with each claim's
// figures and state, the form of one receipt, and a claim's receipt history.

#include "app/domain/records/sales_records.h"

#include <QDialog>

#include <memory>
#include <vector>

class AccountService;
class SalesService;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTableWidget;

class InsuranceReceivablesDialog : public QDialog {
    Q_OBJECT
public:
    InsuranceReceivablesDialog(std::shared_ptr<SalesService> service, std::shared_ptr<AccountService> accounts,
                               QWidget* parent = nullptr);
    void refresh();
    // Opens the receipt form for the claim and stores what it returns; ends with a reload.
    void receive(const InsuranceReceivable& receivable);
    void history(const InsuranceReceivable& receivable);

    QLineEdit* search() const { return m_search; }
    QComboBox* state_filter() const { return m_state; }
    QTableWidget* table() const { return m_table; }
    QLabel* summary() const { return m_summary; }
    // The result of the last successful load, in the same order as the table rows. The reference
    // follows the member, so its contents change with each refresh().
    const std::vector<InsuranceReceivable>& rows() const { return m_rows; }

private:
    QWidget* action_cell(const InsuranceReceivable& receivable);

    std::shared_ptr<SalesService> m_service;
    std::shared_ptr<AccountService> m_accounts;
    QLineEdit* m_search = nullptr;
    QComboBox* m_state = nullptr;
    QTableWidget* m_table = nullptr;
    QLabel* m_summary = nullptr;
    std::vector<InsuranceReceivable> m_rows;
};

class InsuranceReceiptDialog : public QDialog {
    Q_OBJECT
public:
    InsuranceReceiptDialog(const InsuranceReceivable& receivable, std::shared_ptr<AccountService> accounts,
                           QWidget* parent = nullptr);
    // Replaces the plain accept so that the dialog closes only with checked input.
    void accept() override;
    const InsuranceReceiptValues& values() const { return m_values; }

    QLineEdit* amount() const { return m_amount; }
    QDateEdit* receipt_date() const { return m_date; }
    QComboBox* account() const { return m_account; }
    QPlainTextEdit* notes() const { return m_notes; }

private:
    QLineEdit* m_amount = nullptr;
    QDateEdit* m_date = nullptr;
    QComboBox* m_account = nullptr;
    QPlainTextEdit* m_notes = nullptr;
    // Holds default values until accept() has passed all its checks.
    InsuranceReceiptValues m_values;
};

class InsuranceReceiptHistoryDialog : public QDialog {
    Q_OBJECT
public:
    InsuranceReceiptHistoryDialog(const InsuranceReceivable& receivable, std::shared_ptr<SalesService> service,
                                  QWidget* parent = nullptr);
    void refresh();
    void delete_receipt(const InsuranceReceipt& receipt);

    QTableWidget* table() const { return m_table; }
    const std::vector<InsuranceReceipt>& rows() const { return m_rows; }

private:
    // A copy taken at opening. Its amounts are not updated when a receipt is deleted here.
    InsuranceReceivable m_receivable;
    std::shared_ptr<SalesService> m_service;
    QTableWidget* m_table = nullptr;
    std::vector<InsuranceReceipt> m_rows;
};
