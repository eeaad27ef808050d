/*
 * Looks accounts up by id to tell whether one exists, or is also active and a cash box or bank; a
 * missing row reads as false.
 */
#include "app/infrastructure/accounts/payment_account.h"

namespace store {

bool is_active_cash_or_bank(Connection& c, qint64 account_id)
{
    return c.scalar_int(QStringLiteral("SELECT 1 FROM accounts WHERE id = ? AND is_active = 1 "
                                       "AND account_type IN ('bank', 'cash')"),
                        account_id)
        .has_value();
}

bool account_exists(Connection& c, qint64 account_id)
{
    return c.scalar_int(QStringLiteral("SELECT 1 FROM accounts WHERE id = ?"), account_id).has_value();
}

}  // namespace store
