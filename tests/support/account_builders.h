#pragma once
// Builders for accounts, transfers and withdrawals, so a test shows only what matters.

#include "app/domain/records/account_records.h"
#include "app/domain/records/withdrawal_records.h"
#include "app/infrastructure/sqlite_database.h"

#include <QString>
#include <QtGlobal>

#include <memory>
#include <optional>
#include <vector>

AccountValues cash_account(const QString& name, qint64 opening_balance = 0);
AccountValues bank_account(const QString& name, qint64 opening_balance = 0);
AccountValues pos_account(const QString& name, qint64 linked_bank_account_id);

// Dated today unless a date is given.
AccountTransferValues transfer_values(qint64 source, qint64 destination, qint64 amount, qint64 fee = 0,
                                      const QString& tracking_number = QString(), const QString& date = QString());
WithdrawalValues withdrawal_values(const QString& owner, qint64 account_id, qint64 amount,
                                   const QString& date = QString());

qint64 balance_of(const Database& db, qint64 account_id);
// The account's movements in id order (oldest first).
std::vector<AccountTransaction> movements_of(const Database& db, qint64 account_id);
qint64 count_rows(const Database& db, const QString& table);
// A daily sale with one card-terminal line on the terminal (and its destination).
void add_terminal_sale_line(const Database& db, qint64 terminal_id, std::optional<qint64> destination_id);
