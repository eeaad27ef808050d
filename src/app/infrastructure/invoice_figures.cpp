#include "app/infrastructure/invoice_figures.h"

namespace store {

namespace {

// Every column of one invoice and its three summed figures.
const QString& invoice_sums_select()
{
    static const QString select = QStringLiteral(
        "SELECT pi.*,"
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
        "     WHERE a.invoice_id = pi.id AND pc.status IN ('waiting', 'delivered')) AS open_check_count"
        " FROM purchase_invoices pi");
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

}  // namespace

const QString& invoice_figures_table()
{
    static const QString table = with_remaining_figures(invoice_sums_select());
    return table;
}

// The same figures for every invoice at once: each source is summed once per
// invoice in one pass over its index and joined, instead of seven lookups per
// invoice; the outer query can then read the invoices in its own order.
const QString& invoice_figures_scan_table()
{
    static const QString table = with_remaining_figures(QStringLiteral(
        "SELECT pi.*,"
        "  COALESCE(pay.paid, 0) + COALESCE(lc.cleared, 0) + COALESCE(pa.cleared, 0) AS paid_amount,"
        "  COALESCE(lc.reserved, 0) + COALESCE(pa.reserved, 0) AS reserved_check_amount,"
        "  COALESCE(lc.open_count, 0) + COALESCE(pa.open_count, 0) AS open_check_count"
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
        "   GROUP BY a.invoice_id) pa ON pa.invoice_id = pi.id"));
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
