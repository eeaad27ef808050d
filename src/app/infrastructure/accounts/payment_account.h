#pragma once
// Which accounts money may be paid from (or a loan paid into): an existing,
// active cash box or bank account.

#include "app/infrastructure/store/sqlite_connection.h"

namespace store {

bool is_active_cash_or_bank(Connection& c, qint64 account_id);
bool account_exists(Connection& c, qint64 account_id);

}  // namespace store
