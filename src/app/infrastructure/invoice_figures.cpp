#include "app/infrastructure/invoice_figures.h"

namespace store {

namespace {

// Without the closing ") f)".
const QString& figures_body()
{
    static const QString body = QStringLiteral(
        "(SELECT f.*,"
        " MAX(f.total_amount - f.paid_amount, 0) AS remaining_amount,"
        " MAX(f.total_amount - f.paid_amount - f.reserved_check_amount, 0) AS available_payment_amount"
        " FROM (SELECT pi.*,"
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
    return body;
}

}  // namespace

const QString& invoice_figures_table()
{
    static const QString table = figures_body() + QStringLiteral(") f)");
    return table;
}

// OFFSET keeps the engine from folding the inner query into the outer one,
// which would work out every figure again for each column derived from it.
const QString& invoice_figures_scan_table()
{
    static const QString table = figures_body() + QStringLiteral(" LIMIT -1 OFFSET 0) f)");
    return table;
}

std::optional<InvoiceFigures> invoice_figures(Connection& c, qint64 invoice_id)
{
    SQLite::Statement st = c.query(QStringLiteral("SELECT inv.* FROM ") + invoice_figures_table() +
                                       QStringLiteral(" inv WHERE inv.id = ?"),
                                   invoice_id);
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
