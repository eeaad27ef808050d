#pragma once
// Page 2: cash boxes, bank accounts and card terminals with their balances,
// and the way into accounts, transfers, movements and reconciliation.

#include "ui/widgets/shell_page.h"

#include <QtGlobal>

#include <memory>

class AccountService;
class PaginationBar;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

class AccountsPage : public ShellPage {
    Q_OBJECT
public:
    explicit AccountsPage(std::shared_ptr<AccountService> service, QWidget* parent = nullptr);

    void refresh() override { reload(); }
    void reload();
    void add_account();
    void edit_account(qint64 account_id);
    void delete_account(qint64 account_id);
    void add_transfer();
    void show_transfers();
    void show_movements();
    void show_reconciliation();

    QLineEdit* search() const { return m_search; }
    QComboBox* kind_filter() const { return m_kind; }
    QTableWidget* table() const { return m_table; }
    QLabel* empty_label() const { return m_empty; }
    QLabel* total_value() const { return m_total; }
    QLabel* cash_value() const { return m_cash; }
    QPushButton* new_account_button() const { return m_new_account; }
    QPushButton* transfer_button() const { return m_transfer; }

private:
    // Saves through the service; a duplicate name gets its own warning.
    bool save_account(const QString& title, const std::function<void()>& action);

    std::shared_ptr<AccountService> m_service;
    QLineEdit* m_search;
    QComboBox* m_kind;
    QTableWidget* m_table;
    PaginationBar* m_pager;
    QLabel* m_empty;
    QLabel* m_total;
    QLabel* m_cash;
    QLabel* m_bank;
    QPushButton* m_new_account;
    QPushButton* m_transfer;
    QPushButton* m_reconcile;
};
