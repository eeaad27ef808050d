/*
 * Looks for damage in a pharmacy file at two levels, and reports it as text lines, with an empty
 * list meaning nothing was found. engine_problems asks SQLite about its own structures and foreign
 * keys. half_written_records runs the queries of HALF_WRITTEN, which compare each document with
 * the account movements, allocations and history that should go with it. Both do their work inside
 * a single read() call on the database and change nothing.
 */
#include "support/book_checks.h"

#include "app/infrastructure/sqlite_database.h"

namespace {
// Each query lists the ids of the records it finds wrong.
const std::pair<const char*, const char*> HALF_WRITTEN[] = {
    {"transfer",
     "SELECT t.id FROM account_transfers t WHERE"
     " (SELECT COUNT(*) FROM account_transactions m WHERE m.reference_type = 'account_transfer'"
     "  AND m.reference_id = t.id) != CASE WHEN t.status != 'active' THEN 0 WHEN t.fee_amount > 0 THEN 3 ELSE 2 END"
     " OR (t.status = 'active' AND (SELECT COALESCE(SUM(m.amount), 0) FROM account_transactions m"
     "  WHERE m.reference_type = 'account_transfer' AND m.reference_id = t.id) != -t.fee_amount)"},
    {"payment",
     "SELECT p.id FROM invoice_payments p WHERE"
     " (SELECT COUNT(*) FROM account_transactions m WHERE m.reference_type = 'invoice_payment'"
     "  AND m.reference_id = p.id) != 1"
     " OR (SELECT SUM(m.amount) FROM account_transactions m WHERE m.reference_type = 'invoice_payment'"
     "  AND m.reference_id = p.id) != -p.amount"},
    {"cheque",
     "SELECT c.id FROM planned_checks c WHERE"
     " (SELECT COUNT(*) FROM account_transactions m WHERE m.reference_type = 'planned_check'"
     "  AND m.reference_id = c.id) != (c.status = 'cleared')"
     " OR (c.status = 'cleared' AND (SELECT SUM(m.amount) FROM account_transactions m"
     "  WHERE m.reference_type = 'planned_check' AND m.reference_id = c.id) != -c.amount)"
     " OR (SELECT COALESCE(SUM(a.amount), 0) FROM planned_check_allocations a WHERE a.check_id = c.id) != c.amount"
     " OR (SELECT h.new_status FROM check_status_history h WHERE h.check_source = 'planned' AND h.check_id = c.id"
     "  ORDER BY h.id DESC LIMIT 1) IS NOT c.status"},
    {"plan without cheques",
     "SELECT p.id FROM check_plans p WHERE NOT EXISTS (SELECT 1 FROM planned_checks c WHERE c.plan_id = p.id)"},
    {"movement of a missing document",
     "SELECT m.id FROM account_transactions m WHERE"
     " (m.reference_type = 'account_transfer' AND m.reference_id NOT IN (SELECT id FROM account_transfers))"
     " OR (m.reference_type = 'invoice_payment' AND m.reference_id NOT IN (SELECT id FROM invoice_payments))"
     " OR (m.reference_type = 'planned_check' AND m.reference_id NOT IN (SELECT id FROM planned_checks))"},
};
}  // namespace

QStringList engine_problems(const Database& db)
{
    return db.read([](Connection& c) {
        QStringList problems;
        // A sound file gives one row, "ok"; otherwise each row describes a problem, so that one
        // word has to be filtered out.
        SQLite::Statement integrity = c.query(QStringLiteral("PRAGMA integrity_check"));
        while (integrity.executeStep()) {
            const QString row = QString::fromUtf8(integrity.getColumn(0).getText());
            if (row != QLatin1String("ok")) problems << QStringLiteral("integrity: ") + row;
        }
        SQLite::Statement keys = c.query(QStringLiteral("PRAGMA foreign_key_check"));
        while (keys.executeStep())
            problems << QStringLiteral("foreign key: %1 row %2")
                            .arg(QString::fromUtf8(keys.getColumn(0).getText()))
                            .arg(keys.getColumn(1).getInt64());
        return problems;
    });
}

// An active transfer of 1000 with a fee of 10 needs three movements that sum to -10; without a fee
// it needs two that sum to 0, and a transfer in another status needs none. A cheque needs one
// movement when cleared and none otherwise, since the comparison with 'cleared' yields 1 or 0. Its
// latest history status is compared with IS NOT, so a cheque with no history at all is reported as
// well.
QStringList half_written_records(const Database& db)
{
    return db.read([](Connection& c) {
        QStringList found;
        for (const auto& [what, query] : HALF_WRITTEN) {
            // Every query must return the record's id in column 0, as that is all that is read
            // here.
            SQLite::Statement st = c.query(QString::fromLatin1(query));
            while (st.executeStep())
                found << QStringLiteral("%1 %2").arg(QString::fromLatin1(what)).arg(st.getColumn(0).getInt64());
        }
        return found;
    });
}
