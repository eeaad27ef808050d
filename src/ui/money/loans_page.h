#pragma once
// Page 6: loans received, their remaining debt, the due alert and the way
// into each loan's instalments.

#include "app/domain/records/loan_records.h"
#include "ui/widgets/shell_page.h"

#include <QStringList>

#include <memory>
#include <vector>

class AccountService;
class LoanService;
class PaginationBar;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

class LoansPage : public ShellPage {
    Q_OBJECT
public:
    LoansPage(std::shared_ptr<LoanService> service, std::shared_ptr<AccountService> accounts, QWidget* parent = nullptr);

    void refresh() override;
    void new_loan();
    void open_installments(const Loan& loan);
    void delete_loan(const Loan& loan);

    QLineEdit* search() const { return m_search; }
    QTableWidget* table() const { return m_table; }
    QLabel* principal_value() const { return m_principal; }
    QLabel* remaining_value() const { return m_remaining; }
    QLabel* active_value() const { return m_active; }
    QFrame* alert() const { return m_alert; }
    QLabel* alert_text() const { return m_alert_text; }
    QFrame* empty_state() const { return m_empty; }

private:
    QStringList lender_names() const;
    // The instalments and delete buttons of a table row; they act on the loan shown there.
    QWidget* row_actions(int row);

    std::shared_ptr<LoanService> m_service;
    std::shared_ptr<AccountService> m_accounts;
    QLabel* m_principal;
    QLabel* m_remaining;
    QLabel* m_interest;
    QLabel* m_active;
    QFrame* m_alert;
    QLabel* m_alert_text;
    QLineEdit* m_search;
    QTableWidget* m_table;
    PaginationBar* m_pager;
    QFrame* m_empty;
    QPushButton* m_new_loan;
    QPushButton* m_empty_new_loan;
    std::vector<Loan> m_shown;  // the loans of the table's rows, in order
};
