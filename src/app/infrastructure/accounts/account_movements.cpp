#include "app/infrastructure/accounts/account_movements.h"

namespace store {

qint64 insert_movement(Connection& c, const MovementValues& m)
{
    c.execute(QStringLiteral("INSERT INTO account_transactions (account_id, amount, entry_kind, description, "
                             "reference_type, reference_id, transaction_date, created_at) "
                             "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
              m.account_id, m.amount, m.entry_kind, m.description, m.reference_type, m.reference_id,
              m.transaction_date, m.created_at);
    return c.last_insert_id();
}

int delete_document_movements(Connection& c, const QString& reference_type, qint64 reference_id)
{
    return c.execute(QStringLiteral("DELETE FROM account_transactions WHERE reference_type = ? AND reference_id = ?"),
                     reference_type, reference_id);
}

}  // namespace store
