/*
 * Reads account state with single-value queries on the caller's connection;
 * current_account_balance tests the account's row before it takes the figure from account_balance,
 * which alone gives 0 for a missing account.
 */
#include "app/infrastructure/store/store_rules.h"

namespace store {

const QString ACCOUNT_NOT_ACTIVE_MESSAGE = QStringLiteral("حساب انتخابشده فعال نیست.");

qint64 current_account_balance(Connection& c, qint64 account_id, bool allow_inactive)
{
    SQLite::Statement st = c.query(QStringLiteral("SELECT is_active FROM accounts WHERE id = ?"), account_id);
    if (!st.executeStep()) throw UserError(ACCOUNT_NOT_ACTIVE_MESSAGE);
    // allow_inactive waives only this test; a missing row has already been refused.
    if (st.getColumn(0).getInt64() == 0 && !allow_inactive) throw UserError(ACCOUNT_NOT_ACTIVE_MESSAGE);
    return account_balance(c, account_id);
}

qint64 account_balance(Connection& c, qint64 account_id)
{
    return c.scalar_int(QStringLiteral("SELECT balance FROM account_balances WHERE account_id = ?"), account_id).value_or(0);
}

QString account_type(Connection& c, qint64 account_id)
{
    return c.scalar_text(QStringLiteral("SELECT account_type FROM accounts WHERE id = ?"), account_id).value_or(QString());
}

}  // namespace store
