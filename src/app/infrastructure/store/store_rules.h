#pragma once
// Rules every money area of the store applies on the caller's own connection,
// so the test and the write that follows it are one transaction.

#include "app/infrastructure/store/sqlite_connection.h"

#include <QString>

namespace store {

extern const QString ACCOUNT_NOT_ACTIVE_MESSAGE;  // "حساب انتخابشده فعال نیست."

// The account's balance (sum of its movements, as this transaction sees them).
// Refuses a missing account, and an inactive one unless allow_inactive.
qint64 current_account_balance(Connection& c, qint64 account_id, bool allow_inactive = false);

// The sum of the account's movements as this transaction sees them, read from
// the balances the movement triggers keep; 0 for an account without movements.
qint64 account_balance(Connection& c, qint64 account_id);

// The account's kind ("cash", "bank", "pos"), or empty when there is none.
QString account_type(Connection& c, qint64 account_id);

}  // namespace store
