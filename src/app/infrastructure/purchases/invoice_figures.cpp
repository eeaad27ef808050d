#include "app/infrastructure/purchases/invoice_figures.h"
#include "app/infrastructure/store/kept_figures.h"

#include <string>
#include <tuple>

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

// Every invoice at opening: each source summed once per invoice in one pass
// and joined, which costs a fraction of the lookups invoice by invoice. Only
// rows that differ are written.
std::string refresh_kept_figures()
{
    return "INSERT INTO invoice_settlement_figures(invoice_id, company_id, status, total_amount, direct_paid,"
           " direct_reserved, direct_open, plan_paid, plan_reserved, plan_open)"
           " SELECT pi.id, pi.company_id, pi.status, pi.total_amount,"
           "  COALESCE(pay.paid, 0) + COALESCE(lc.cleared, 0), COALESCE(lc.reserved, 0), COALESCE(lc.open_count, 0),"
           "  COALESCE(pa.cleared, 0), COALESCE(pa.reserved, 0), COALESCE(pa.open_count, 0)"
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
           " WHERE true"
           " ON CONFLICT(invoice_id) DO UPDATE SET company_id = excluded.company_id, status = excluded.status,"
           " total_amount = excluded.total_amount, direct_paid = excluded.direct_paid,"
           " direct_reserved = excluded.direct_reserved, direct_open = excluded.direct_open,"
           " plan_paid = excluded.plan_paid, plan_reserved = excluded.plan_reserved, plan_open = excluded.plan_open"
           " WHERE (company_id, status, total_amount, direct_paid, direct_reserved, direct_open, plan_paid,"
           "  plan_reserved, plan_open) IS NOT (excluded.company_id, excluded.status, excluded.total_amount,"
           "  excluded.direct_paid, excluded.direct_reserved, excluded.direct_open, excluded.plan_paid,"
           "  excluded.plan_reserved, excluded.plan_open);"
           "DELETE FROM invoice_settlement_figures WHERE invoice_id NOT IN (SELECT id FROM purchase_invoices);";
}

std::string trigger(const std::string& name, const std::string& event, const std::string& body)
{
    return kept_trigger(name, "AFTER " + event, body);
}

// Adds (sign "+") or takes away ("-") a payment's or a single-invoice cheque's
// part; row is NEW or OLD.
std::string direct_change(const std::string& row, const std::string& sign, bool cheque)
{
    const std::string paid = cheque ? "CASE WHEN " + row + ".status = 'cleared' THEN " + row + ".amount ELSE 0 END"
                                    : row + ".amount + " + row + ".discount_amount";
    const std::string open = row + ".status IN ('waiting', 'delivered')";
    const std::string reserved = cheque ? "CASE WHEN " + open + " THEN " + row + ".amount ELSE 0 END" : "0";
    const std::string count = cheque ? "(" + open + ")" : "0";
    return "UPDATE invoice_settlement_figures SET direct_paid = direct_paid " + sign + " (" + paid +
           "), direct_reserved = direct_reserved " + sign + " (" + reserved + "), direct_open = direct_open " + sign +
           " " + count + " WHERE invoice_id = " + row + ".invoice_id;";
}

// The cheque plans' part of the invoices picked, summed again from the plans' rows.
std::string plan_recount(const std::string& invoices)
{
    const std::string of_invoice = " FROM planned_check_allocations a JOIN planned_checks pc ON pc.id = a.check_id"
                                   " WHERE a.invoice_id = invoice_settlement_figures.invoice_id";
    return "UPDATE invoice_settlement_figures SET"
           " plan_paid = COALESCE((SELECT SUM(a.amount)" + of_invoice + " AND pc.status = 'cleared'), 0),"
           " plan_reserved = COALESCE((SELECT SUM(a.amount)" + of_invoice +
           " AND pc.status IN ('waiting', 'delivered')), 0),"
           " plan_open = (SELECT COUNT(*)" + of_invoice + " AND pc.status IN ('waiting', 'delivered'))"
           " WHERE invoice_id IN (" + invoices + ");";
}

// Payments and single-invoice cheques change the figures by their own amounts,
// reading no other table, so a table rebuilt elsewhere never breaks a trigger
// of another; the plans' part is summed again from the two plan tables, so
// the order in which a cascade runs cannot matter.
std::string kept_figures_script()
{
    std::string script =
        "CREATE TABLE IF NOT EXISTS invoice_settlement_figures ("
        " invoice_id INTEGER PRIMARY KEY,"
        " company_id INTEGER NOT NULL,"
        " status TEXT NOT NULL,"
        " total_amount INTEGER NOT NULL,"
        " direct_paid INTEGER NOT NULL DEFAULT 0,"
        " direct_reserved INTEGER NOT NULL DEFAULT 0,"
        " direct_open INTEGER NOT NULL DEFAULT 0,"
        " plan_paid INTEGER NOT NULL DEFAULT 0,"
        " plan_reserved INTEGER NOT NULL DEFAULT 0,"
        " plan_open INTEGER NOT NULL DEFAULT 0);"
        // Each supplier's sums read this index alone, in its order, with no sort.
        "CREATE INDEX IF NOT EXISTS idx_invoice_settlement_figures_company"
        " ON invoice_settlement_figures(company_id, total_amount, direct_paid, plan_paid);"
        // The few invoices that still owe, for a position that must not pass over all the settled ones.
        "CREATE INDEX IF NOT EXISTS idx_invoice_settlement_figures_owing"
        " ON invoice_settlement_figures(company_id, total_amount, direct_paid, plan_paid)"
        " WHERE total_amount - direct_paid - plan_paid > 0;";
    script += trigger("kept_figures_invoice_insert", "INSERT ON purchase_invoices",
                      "INSERT INTO invoice_settlement_figures(invoice_id, company_id, status, total_amount)"
                      " VALUES (NEW.id, NEW.company_id, NEW.status, NEW.total_amount)"
                      " ON CONFLICT(invoice_id) DO UPDATE SET company_id = excluded.company_id,"
                      " status = excluded.status, total_amount = excluded.total_amount;");
    script += trigger("kept_figures_invoice_update", "UPDATE OF company_id, status, total_amount ON purchase_invoices",
                      "UPDATE invoice_settlement_figures SET company_id = NEW.company_id, status = NEW.status,"
                      " total_amount = NEW.total_amount WHERE invoice_id = NEW.id;");
    script += trigger("kept_figures_invoice_delete", "DELETE ON purchase_invoices",
                      "DELETE FROM invoice_settlement_figures WHERE invoice_id = OLD.id;");
    for (const auto& [table, columns, cheque] :
         {std::tuple{"invoice_payments", "invoice_id, amount, discount_amount", false},
          std::tuple{"invoice_checks", "invoice_id, amount, status", true}}) {
        const std::string base = std::string("kept_figures_") + table;
        script += trigger(base + "_insert", std::string("INSERT ON ") + table, direct_change("NEW", "+", cheque));
        script += trigger(base + "_update", std::string("UPDATE OF ") + columns + " ON " + table,
                          direct_change("OLD", "-", cheque) + direct_change("NEW", "+", cheque));
        script += trigger(base + "_delete", std::string("DELETE ON ") + table, direct_change("OLD", "-", cheque));
    }
    script += trigger("kept_figures_planned_check_allocations_insert", "INSERT ON planned_check_allocations",
                      plan_recount("NEW.invoice_id"));
    script += trigger("kept_figures_planned_check_allocations_update",
                      "UPDATE OF invoice_id, check_id, amount ON planned_check_allocations",
                      plan_recount("OLD.invoice_id, NEW.invoice_id"));
    script += trigger("kept_figures_planned_check_allocations_delete", "DELETE ON planned_check_allocations",
                      plan_recount("OLD.invoice_id"));
    const std::string allocated = "SELECT a.invoice_id FROM planned_check_allocations a WHERE a.check_id IN ";
    script += trigger("kept_figures_planned_checks_insert", "INSERT ON planned_checks", plan_recount(allocated + "(NEW.id)"));
    script += trigger("kept_figures_planned_checks_update", "UPDATE OF id, status ON planned_checks",
                      plan_recount(allocated + "(OLD.id, NEW.id)"));
    script += trigger("kept_figures_planned_checks_delete", "DELETE ON planned_checks", plan_recount(allocated + "(OLD.id)"));
    return script;
}

}  // namespace

// The triggers live in the file, so every writer keeps the figures once they
// exist; they are worked out again from the rows only when the table or one
// of its triggers was missing (a new or older file, a rebuilt source table)
// or the newest invoice lacks its row.
void keep_invoice_figures(Connection& c)
{
    // Two lookups, not a count of both tables: an opening reads no more than it must.
    static const KeptFigures kept{
        .objects = QStringLiteral("name = 'invoice_settlement_figures'"
                                  " OR (type = 'trigger' AND name LIKE 'kept\\_figures\\_%' ESCAPE '\\')"),
        .script = kept_figures_script(),
        .in_step = QStringLiteral("SELECT (SELECT MAX(id) FROM purchase_invoices)"
                                  " IS (SELECT MAX(invoice_id) FROM invoice_settlement_figures)"),
        .refresh = refresh_kept_figures(),
    };
    keep_figures(c, kept);
}

const QString& invoice_figures_table()
{
    // The kept figures stand in for the sums; an invoice without its row reads as unsettled.
    static const QString table = with_remaining_figures(QStringLiteral(
        "SELECT pi.*, COALESCE(k.direct_paid + k.plan_paid, 0) AS paid_amount,"
        " COALESCE(k.direct_reserved + k.plan_reserved, 0) AS reserved_check_amount,"
        " COALESCE(k.direct_open + k.plan_open, 0) AS open_check_count"
        " FROM purchase_invoices pi LEFT JOIN invoice_settlement_figures k ON k.invoice_id = pi.id"));
    return table;
}

const QString& kept_invoice_sums_table()
{
    static const QString table = QStringLiteral(
        "(SELECT k.invoice_id, k.company_id, k.status, k.total_amount, k.direct_paid + k.plan_paid AS paid_amount,"
        " MAX(k.total_amount - (k.direct_paid + k.plan_paid), 0) AS remaining_amount"
        " FROM invoice_settlement_figures k)");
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
