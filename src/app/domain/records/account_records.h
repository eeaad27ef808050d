#pragma once
// Rows of the money-side tables: accounts, their movements and transfers,
// with what the lists add to them, and the values the forms give.

#include "app/domain/stored_words.h"

#include <QString>
#include <QtGlobal>

#include <map>
#include <optional>
#include <vector>

// A cash box, bank account or card terminal.
struct Account {
    qint64 id = 0;
    QString name;
    QString account_type;  // "cash", "bank", "pos"
    QString bank_name;
    QString account_number;
    QString card_number;
    QString terminal_number;
    std::optional<qint64> linked_bank_account_id;  // a terminal's bank account
    qint64 opening_balance = 0;
    QString description;
    bool is_active = true;
    QString created_at;
    QString updated_at;
    // Filled by list_accounts only.
    QString linked_bank_account_name;  // empty without a link
    qint64 balance = 0;                // the sum of the movements
};

struct AccountValues {
    QString name;
    QString account_type;
    QString bank_name;
    QString account_number;
    QString card_number;
    QString terminal_number;
    std::optional<qint64> linked_bank_account_id;  // stored as given, whatever the kind
    qint64 opening_balance = 0;
    QString description;
    bool is_active = true;
};

// Over the active accounts only; terminals never add to the total.
struct AccountSummary {
    qint64 total_balance = 0;
    int cash_count = 0;
    int bank_count = 0;
    int pos_count = 0;
};

// One signed money movement: positive is money in, negative money out.
struct AccountTransaction {
    qint64 id = 0;
    qint64 account_id = 0;
    qint64 amount = 0;
    QString entry_kind;
    QString description;
    std::optional<QString> reference_type;  // none for an opening balance
    std::optional<qint64> reference_id;
    QString transaction_date;
    QString created_at;
    bool is_reconciled = false;
    QString reconciled_at;
    QString reconciliation_note;
    QString account_name;
};

struct AccountTransfer {
    qint64 id = 0;
    qint64 source_account_id = 0;
    qint64 destination_account_id = 0;
    qint64 amount = 0;
    qint64 fee_amount = 0;
    QString transfer_date;
    QString tracking_number;
    QString notes;
    QString attachment_path;
    QString status = record_status::ACTIVE;
    QString void_reason;
    QString voided_at;
    QString created_at;
    QString updated_at;
    QString source_account_name;
    QString destination_account_name;
};

struct AccountTransferValues {
    qint64 source_account_id = 0;
    qint64 destination_account_id = 0;
    qint64 amount = 0;
    qint64 fee_amount = 0;
    QString transfer_date;
    QString tracking_number;
    QString notes;
    // None keeps the stored receipt on an update; empty text removes it.
    std::optional<QString> attachment_path;
};

// One page of the transfer history, newest first, and how many transfers the search finds.
struct AccountTransferPage {
    std::vector<AccountTransfer> rows;
    qint64 total = 0;
};

// One row of the movements list with its account's running balance over the
// rows the list holds, oldest first.
struct FinancialMovementRow {
    AccountTransaction movement;
    qint64 running_balance = 0;
};

// Per account, the sum of the listed movements, and how many rows the list has.
struct FinancialMovementTotals {
    std::map<qint64, qint64> per_account;
    qint64 count = 0;
};

// One page of the movements list, newest first, with the totals of the whole list.
struct FinancialMovementPage {
    std::vector<FinancialMovementRow> rows;
    qint64 total = 0;
    FinancialMovementTotals totals;
};
