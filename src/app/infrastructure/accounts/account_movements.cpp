/*
 * Writes and deletes account_transactions rows on the caller's connection, and keeps a counter in
 * the database that tells whether sums from an earlier movement search still hold. Triggers raise
 * the counter, so it also follows statements that do not go through the functions here.
 * keep_movement_search_edits has to create the table and triggers before movement_search_edits can
 * read a count.
 */
#include "app/infrastructure/accounts/account_movements.h"

#include "app/infrastructure/store/kept_figures.h"

namespace store {

qint64 insert_movement(Connection& c, const MovementValues& m)
{
    c.execute(QStringLiteral("INSERT INTO account_transactions (account_id, amount, entry_kind, description, "
                             "reference_type, reference_id, transaction_date, created_at) "
                             "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
              m.account_id, m.amount, m.entry_kind, m.description, m.reference_type, m.reference_id,
              m.transaction_date, m.created_at);
    // Read straight after the insert, before another insert on this connection replaces the id.
    return c.last_insert_id();
}

int delete_document_movements(Connection& c, const QString& reference_type, qint64 reference_id)
{
    return c.execute(QStringLiteral("DELETE FROM account_transactions WHERE reference_type = ? AND reference_id = ?"),
                     reference_type, reference_id);
}

void keep_movement_search_edits(Connection& c)
{
    static const char* const bump = " BEGIN UPDATE movement_search_edits SET edits = edits + 1; END;";
    // IS NOT also compares nulls correctly, where <> would give null. The insert trigger runs
    // after the row is in, so MAX(id) includes it: with 10 as the newest, adding 11 tests 11 < 11
    // and leaves the counter alone, while adding 7 tests 7 < 11 or 7 < 10 and raises it.
    static const std::string script =
        std::string("CREATE TABLE IF NOT EXISTS movement_search_edits ("
                    " id INTEGER PRIMARY KEY CHECK (id = 1), edits INTEGER NOT NULL);"
                    "CREATE TRIGGER IF NOT EXISTS kept_movement_search_update AFTER UPDATE OF id, account_id, amount,"
                    " description, transaction_date, entry_kind ON account_transactions"
                    " WHEN OLD.id IS NOT NEW.id OR OLD.account_id IS NOT NEW.account_id OR OLD.amount IS NOT NEW.amount"
                    " OR OLD.description IS NOT NEW.description OR OLD.transaction_date IS NOT NEW.transaction_date"
                    " OR OLD.entry_kind IS NOT NEW.entry_kind")
        + bump + "CREATE TRIGGER IF NOT EXISTS kept_movement_search_delete AFTER DELETE ON account_transactions" + bump
        + "CREATE TRIGGER IF NOT EXISTS kept_movement_search_insert AFTER INSERT ON account_transactions"
          " WHEN NEW.id < (SELECT MAX(id) FROM account_transactions)"
        + bump
        + "CREATE TRIGGER IF NOT EXISTS kept_movement_search_account AFTER UPDATE OF id, name ON accounts"
          " WHEN OLD.id IS NOT NEW.id OR OLD.name IS NOT NEW.name"
        + bump + "CREATE TRIGGER IF NOT EXISTS kept_movement_search_account_delete AFTER DELETE ON accounts" + bump;
    // The underscores are escaped because LIKE takes a bare one as any character. Taking the
    // remainder before abs keeps abs away from the smallest 64-bit integer, on which SQLite raises
    // an overflow, and the start is never negative.
    static const KeptFigures kept{
        .objects = QStringLiteral("name = 'movement_search_edits'"
                                  " OR (type = 'trigger' AND name LIKE 'kept\\_movement\\_search\\_%' ESCAPE '\\')"),
        .script = script,
        .in_step = QStringLiteral("SELECT EXISTS (SELECT 1 FROM movement_search_edits WHERE id = 1)"),
        .refresh = "DELETE FROM movement_search_edits;"
                   "INSERT INTO movement_search_edits(id, edits) VALUES (1, abs(random() % 1000000000000));",
    };
    keep_figures(c, kept);
}

qint64 movement_search_edits(Connection& c)
{
    // A missing row gives -1, which movement_totals_kept takes as a sign that no kept sums may be
    // reused.
    return c.scalar_int(QStringLiteral("SELECT edits FROM movement_search_edits WHERE id = 1")).value_or(-1);
}

}  // namespace store
