#include "app/infrastructure/invoice_figures.h"

#include <string>
#include <utility>

namespace store {

namespace {

// The three figures of the invoice "pi", summed from the rows that make them.
const char* const FIGURE_SUMS =
    "  COALESCE((SELECT SUM(p.amount + p.discount_amount) FROM invoice_payments p WHERE p.invoice_id = pi.id), 0)"
    "  + COALESCE((SELECT SUM(ic.amount) FROM invoice_checks ic"
    "     WHERE ic.invoice_id = pi.id AND ic.status = 'cleared'), 0)"
    "  + COALESCE((SELECT SUM(a.amount) FROM planned_check_allocations a JOIN planned_checks pc ON pc.id = a.check_id"
    "     WHERE a.invoice_id = pi.id AND pc.status = 'cleared'), 0) AS paid_amount,"
    "  COALESCE((SELECT SUM(ic.amount) FROM invoice_checks ic"
    "     WHERE ic.invoice_id = pi.id AND ic.status IN ('waiting', 'delivered')), 0)"
    "  + COALESCE((SELECT SUM(a.amount) FROM planned_check_allocations a JOIN planned_checks pc ON pc.id = a.check_id"
    "     WHERE a.invoice_id = pi.id AND pc.status IN ('waiting', 'delivered')), 0) AS reserved_check_amount,"
    "  (SELECT COUNT(*) FROM invoice_checks ic WHERE ic.invoice_id = pi.id AND ic.status IN ('waiting', 'delivered'))"
    "  + (SELECT COUNT(*) FROM planned_check_allocations a JOIN planned_checks pc ON pc.id = a.check_id"
    "     WHERE a.invoice_id = pi.id AND pc.status IN ('waiting', 'delivered')) AS open_check_count";

// Every column of one invoice and its three summed figures.
const QString& invoice_sums_select()
{
    static const QString select =
        QStringLiteral("SELECT pi.*,") + QString::fromLatin1(FIGURE_SUMS) + QStringLiteral(" FROM purchase_invoices pi");
    return select;
}

// The derived table over a select of every invoice column and its three sums.
QString with_remaining_figures(const QString& sums)
{
    return QStringLiteral("(SELECT f.*,"
                          " MAX(f.total_amount - f.paid_amount, 0) AS remaining_amount,"
                          " MAX(f.total_amount - f.paid_amount - f.reserved_check_amount, 0) AS available_payment_amount"
                          " FROM (") +
           sums + QStringLiteral(") f)");
}

const char* const KEPT_COLUMNS =
    "invoice_settlement_figures(invoice_id, company_id, status, total_amount, paid_amount, reserved_check_amount,"
    " open_check_count)";
const char* const KEPT_CONFLICT =
    " ON CONFLICT(invoice_id) DO UPDATE SET company_id = excluded.company_id, status = excluded.status,"
    " total_amount = excluded.total_amount, paid_amount = excluded.paid_amount,"
    " reserved_check_amount = excluded.reserved_check_amount, open_check_count = excluded.open_check_count"
    " WHERE company_id IS NOT excluded.company_id OR status IS NOT excluded.status"
    "  OR total_amount IS NOT excluded.total_amount OR paid_amount IS NOT excluded.paid_amount"
    "  OR reserved_check_amount IS NOT excluded.reserved_check_amount"
    "  OR open_check_count IS NOT excluded.open_check_count;";

// Writes the summed figures of the invoices the condition picks ("pi" is the invoice).
std::string upsert_kept_figures(const std::string& condition)
{
    return std::string("INSERT INTO ") + KEPT_COLUMNS + " SELECT pi.id, pi.company_id, pi.status, pi.total_amount," + FIGURE_SUMS +
           " FROM purchase_invoices pi WHERE " + condition + KEPT_CONFLICT;
}

// Every invoice at opening: each source summed once per invoice in one pass
// and joined, which costs a fraction of the lookups invoice by invoice.
std::string refresh_kept_figures()
{
    return std::string("INSERT INTO ") + KEPT_COLUMNS +
           " SELECT pi.id, pi.company_id, pi.status, pi.total_amount,"
           "  COALESCE(pay.paid, 0) + COALESCE(lc.cleared, 0) + COALESCE(pa.cleared, 0),"
           "  COALESCE(lc.reserved, 0) + COALESCE(pa.reserved, 0),"
           "  COALESCE(lc.open_count, 0) + COALESCE(pa.open_count, 0)"
           " FROM purchase_invoices pi"
           " LEFT JOIN (SELECT p.invoice_id, SUM(p.amount + p.discount_amount) AS paid"
           "   FROM invoice_payments p GROUP BY p.invoice_id) pay ON pay.invoice_id = pi.id"
           " LEFT JOIN (SELECT ic.invoice_id,"
           "   SUM(CASE WHEN ic.status = 'cleared' THEN ic.amount END) AS cleared,"
           "   SUM(CASE WHEN ic.status IN ('waiting', 'delivered') THEN ic.amount END) AS reserved,"
           "   SUM(ic.status IN ('waiting', 'delivered')) AS open_count"
           "   FROM invoice_checks ic GROUP BY ic.invoice_id) lc ON lc.invoice_id = pi.id"
           " LEFT JOIN (SELECT a.invoice_id,"
           "   SUM(CASE WHEN pc.status = 'cleared' THEN a.amount END) AS cleared,"
           "   SUM(CASE WHEN pc.status IN ('waiting', 'delivered') THEN a.amount END) AS reserved,"
           "   SUM(pc.status IN ('waiting', 'delivered')) AS open_count"
           "   FROM planned_check_allocations a JOIN planned_checks pc ON pc.id = a.check_id"
           "   GROUP BY a.invoice_id) pa ON pa.invoice_id = pi.id"
           " WHERE true" + KEPT_CONFLICT +
           "DELETE FROM invoice_settlement_figures WHERE invoice_id NOT IN (SELECT id FROM purchase_invoices);";
}

std::string trigger(const std::string& name, const std::string& event, const std::string& body)
{
    return "CREATE TRIGGER IF NOT EXISTS " + name + " AFTER " + event + " BEGIN " + body + " END;";
}

// Each trigger works its invoices' figures out again from the rows, so no
// sequence of writes can make the kept figures drift.
std::string kept_figures_script()
{
    const std::string old_invoice = upsert_kept_figures("pi.id = OLD.invoice_id");
    const std::string new_invoice = upsert_kept_figures("pi.id = NEW.invoice_id");
    const std::string moved_invoice =
        upsert_kept_figures("pi.id = NEW.invoice_id AND NEW.invoice_id IS NOT OLD.invoice_id");
    const auto allocated_to = [](const char* row) {
        return upsert_kept_figures(std::string("pi.id IN (SELECT a.invoice_id FROM planned_check_allocations a"
                                               " WHERE a.check_id = ") + row + ".id)");
    };
    std::string script =
        "CREATE TABLE IF NOT EXISTS invoice_settlement_figures ("
        " invoice_id INTEGER PRIMARY KEY,"
        " company_id INTEGER NOT NULL,"
        " status TEXT NOT NULL,"
        " total_amount INTEGER NOT NULL,"
        " paid_amount INTEGER NOT NULL DEFAULT 0,"
        " reserved_check_amount INTEGER NOT NULL DEFAULT 0,"
        " open_check_count INTEGER NOT NULL DEFAULT 0);";
    script += trigger("kept_figures_invoice_insert", "INSERT ON purchase_invoices", upsert_kept_figures("pi.id = NEW.id"));
    script += trigger("kept_figures_invoice_update", "UPDATE OF company_id, status, total_amount ON purchase_invoices",
                      upsert_kept_figures("pi.id = NEW.id"));
    script += trigger("kept_figures_invoice_delete", "DELETE ON purchase_invoices",
                      "DELETE FROM invoice_settlement_figures WHERE invoice_id = OLD.id;");
    for (const auto& [table, columns] : {std::pair{"invoice_payments", "invoice_id, amount, discount_amount"},
                                         std::pair{"invoice_checks", "invoice_id, amount, status"},
                                         std::pair{"planned_check_allocations", "invoice_id, check_id, amount"}}) {
        const std::string base = std::string("kept_figures_") + table;
        script += trigger(base + "_insert", std::string("INSERT ON ") + table, new_invoice);
        script += trigger(base + "_update", std::string("UPDATE OF ") + columns + " ON " + table,
                          old_invoice + moved_invoice);
        script += trigger(base + "_delete", std::string("DELETE ON ") + table, old_invoice);
    }
    script += trigger("kept_figures_planned_checks_insert", "INSERT ON planned_checks", allocated_to("NEW"));
    script += trigger("kept_figures_planned_checks_update", "UPDATE OF status ON planned_checks", allocated_to("NEW"));
    script += trigger("kept_figures_planned_checks_delete", "DELETE ON planned_checks", allocated_to("OLD"));
    return script;
}

}  // namespace

// The triggers live in the file, so every writer keeps the figures once they
// exist; they are worked out again from the rows only when the table or one
// of its triggers was missing (a new or older file, a rebuilt source table)
// or an invoice lacks its row. A full pass at every opening would cost more
// than the rest of the opening together.
void keep_invoice_figures(Connection& c)
{
    static const std::string script = kept_figures_script();
    static const std::string refresh = refresh_kept_figures();
    const auto schema_objects = [&c] {
        return c.scalar_int(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'invoice_settlement_figures'"
                                           " OR (type = 'trigger' AND name LIKE 'kept\\_figures\\_%' ESCAPE '\\')"))
            .value_or(0);
    };
    const qint64 present = schema_objects();
    c.raw().exec(script);
    const qint64 expected = schema_objects();
    const bool rows_match = c.scalar_int(QStringLiteral("SELECT (SELECT COUNT(*) FROM purchase_invoices)"
                                                        " = (SELECT COUNT(*) FROM invoice_settlement_figures)"))
                                .value_or(0) != 0;
    if (present != expected || !rows_match) c.raw().exec(refresh);
}

const QString& invoice_figures_table()
{
    // The kept figures stand in for the sums; an invoice without its row reads as unsettled.
    static const QString table = with_remaining_figures(QStringLiteral(
        "SELECT pi.*, COALESCE(k.paid_amount, 0) AS paid_amount,"
        " COALESCE(k.reserved_check_amount, 0) AS reserved_check_amount,"
        " COALESCE(k.open_check_count, 0) AS open_check_count"
        " FROM purchase_invoices pi LEFT JOIN invoice_settlement_figures k ON k.invoice_id = pi.id"));
    return table;
}

const QString& invoice_figures_scan_table() { return invoice_figures_table(); }

const QString& invoice_figures_from_rows_table()
{
    static const QString table = with_remaining_figures(invoice_sums_select());
    return table;
}

std::optional<InvoiceFigures> invoice_figures(Connection& c, qint64 invoice_id)
{
    // Read straight from the sums: the remaining figures are worked out from
    // these three, and this form costs less than half as much to compile.
    static const QString query = invoice_sums_select() + QStringLiteral(" WHERE pi.id = ?");
    Connection::Kept kept = c.kept_query(query, invoice_id);
    SQLite::Statement& st = *kept;
    if (!st.executeStep()) return std::nullopt;
    return InvoiceFigures{.invoice_id = invoice_id,
                          .total_amount = sql::int64(st, "total_amount"),
                          .is_consignment = sql::boolean(st, "is_consignment"),
                          .status = sql::text(st, "status"),
                          .paid_amount = sql::int64(st, "paid_amount"),
                          .reserved_check_amount = sql::int64(st, "reserved_check_amount"),
                          .open_check_count = sql::int64(st, "open_check_count")};
}

}  // namespace store
