#pragma once
// The accounts page's list dialogs: transfer history, the movements of all
// accounts with their running balances, and bank reconciliation.

#include "app/domain/records/account_records.h"

#include <QDialog>
#include <QString>

#include <memory>
#include <optional>

class AccountService;
class PaginationBar;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

// The label of a movement kind; "سایر گردشهای مالی" for a kind it does not know.
QString movement_type_label(const QString& kind);

class TransferHistoryDialog : public QDialog {
    Q_OBJECT
public:
    explicit TransferHistoryDialog(std::shared_ptr<AccountService> service, QWidget* parent = nullptr);
    void reload();
    void edit_transfer(qint64 transfer_id);
    void void_transfer(qint64 transfer_id);
    void open_receipt(int row, int column);

    QLineEdit* search() const { return m_search; }
    QTableWidget* table() const { return m_table; }
    PaginationBar* pager() const { return m_pager; }

private:
    std::shared_ptr<AccountService> m_service;
    QLineEdit* m_search;
    QTableWidget* m_table;
    PaginationBar* m_pager;
};

class FinancialMovementsDialog : public QDialog {
    Q_OBJECT
public:
    explicit FinancialMovementsDialog(std::shared_ptr<AccountService> service, QWidget* parent = nullptr);
    void reload();

    QLineEdit* search() const { return m_search; }
    QTableWidget* table() const { return m_table; }
    PaginationBar* pager() const { return m_pager; }

private:
    std::shared_ptr<AccountService> m_service;
    QLineEdit* m_search;
    QTableWidget* m_table;
    PaginationBar* m_pager;
    // The whole list's totals for the current search; a page turn keeps them.
    std::optional<FinancialMovementTotals> m_totals;
};

class ReconciliationDialog : public QDialog {
    Q_OBJECT
public:
    explicit ReconciliationDialog(std::shared_ptr<AccountService> service, QWidget* parent = nullptr);
    void reload();
    void toggle_current();

    QComboBox* account_box() const { return m_account; }
    QTableWidget* table() const { return m_table; }
    QPushButton* toggle_button() const { return m_toggle; }
    PaginationBar* pager() const { return m_pager; }

private:
    std::shared_ptr<AccountService> m_service;
    QComboBox* m_account;
    QCheckBox* m_only_open;
    QTableWidget* m_table;
    QPushButton* m_toggle;
    PaginationBar* m_pager;
};
