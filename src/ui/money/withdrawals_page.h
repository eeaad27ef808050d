/*
 * Declares the withdrawal form and the page that opens it. The form knows nothing of the
 * withdrawal service: it turns its fields into WithdrawalValues and hands them to a Save callback
 * supplied by the page. The page holds the services and filter widgets, and refresh() is the
 * common end of its filter changes and successful edits. The widget getters return raw pointers
 * that stay owned by Qt's parent chain.
 */
#pragma once
// Page 7: money owners and partners take out, with its period filter, totals
// per owner and the withdrawal form.

#include "app/domain/records/account_records.h"
#include "app/domain/records/withdrawal_records.h"
#include "app/domain/withdrawal_figures.h"
#include "ui/widgets/shell_page.h"

#include <QDialog>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AccountService;
class PaginationBar;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class WithdrawalService;

class WithdrawalDialog : public QDialog {
    Q_OBJECT
public:
    using Save = std::function<bool(const WithdrawalValues&)>;
    // Passing nullopt as the withdrawal opens an empty form for a new one; passing a record opens
    // it for editing.
    WithdrawalDialog(const std::vector<Account>& accounts, std::optional<OwnerWithdrawal> withdrawal,
                     const QStringList& owner_names, Save save, QWidget* parent = nullptr);

    // Throws UserError when the owner, the account or the amount is missing.
    WithdrawalValues values() const;
    void accept() override;
    // Read this after the dialog was accepted. The values are stored before the date check and the
    // save, so after a cancel they may hold a refused attempt, or defaults if none was made.
    const WithdrawalValues& accepted_values() const { return m_values; }

    QLineEdit* owner_edit() const { return m_owner; }
    QComboBox* account_box() const { return m_account; }
    QLineEdit* amount_edit() const { return m_amount; }
    QDateEdit* date_edit() const { return m_date; }

private:
    // Returns true to let the form close and false to keep it open; it may be empty.
    Save m_save;
    WithdrawalValues m_values;
    QLineEdit* m_owner;
    QComboBox* m_account;
    QLineEdit* m_amount;
    QDateEdit* m_date;
    QLineEdit* m_notes;
};

class WithdrawalsPage : public ShellPage {
    Q_OBJECT
public:
    WithdrawalsPage(std::shared_ptr<WithdrawalService> service, std::shared_ptr<AccountService> accounts,
                    QWidget* parent = nullptr);

    void refresh() override;
    void update_date_filter();
    std::optional<LocalDateRange> date_range() const;
    QStringList owner_names() const;
    void add();
    void edit(const OwnerWithdrawal& row);
    void void_row(const OwnerWithdrawal& row);

    QLineEdit* search() const { return m_search; }
    QComboBox* status_box() const { return m_status; }
    QComboBox* period_box() const { return m_period; }
    QDateEdit* from_edit() const { return m_from; }
    QDateEdit* to_edit() const { return m_to; }
    QTableWidget* table() const { return m_table; }
    QLabel* totals_label() const { return m_totals; }
    QPushButton* add_button() const { return m_add; }

private:
    std::shared_ptr<WithdrawalService> m_service;
    std::shared_ptr<AccountService> m_accounts;
    QLineEdit* m_search;
    QComboBox* m_status;
    QComboBox* m_period;
    QLabel* m_from_label;
    QDateEdit* m_from;
    QLabel* m_to_label;
    QDateEdit* m_to;
    QTableWidget* m_table;
    PaginationBar* m_pager;
    QLabel* m_totals;
    QPushButton* m_add;
};
