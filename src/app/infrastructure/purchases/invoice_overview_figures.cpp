/*
 * Builds the SQL that keeps one narrow row per purchase invoice in step with the rows that settle
 * it, and hands that SQL over to be applied on a connection. One small array describes the three
 * sources of settlement; the full working-out and the recount inside the triggers are both
 * generated from it, so they take dates under the same conditions. A trigger recounts an invoice
 * from its rows instead of adding to or subtracting from the old figures, because a latest date
 * cannot be undone by arithmetic when its row goes.
 */
#include "app/infrastructure/purchases/invoice_overview_figures.h"

#include "app/infrastructure/sqlite_database_schema.h"
#include "app/infrastructure/store/kept_figures.h"

#include <string>
#include <tuple>

namespace store {

namespace {

// The dates of what settled the invoices by source, "invoice_id, d" a row;
// `narrow` follows each source's own condition ("" or " AND ...").
std::string payment_dates(const std::string& narrow)
{
    // Payments have no state to test; WHERE true is there so that a narrowing that starts with AND
    // can follow.
    return "SELECT p.invoice_id, p.payment_date AS d FROM invoice_payments p WHERE true" + narrow;
}
std::string check_dates(const std::string& narrow)
{
    return "SELECT ic.invoice_id, ic.clearance_date AS d FROM invoice_checks ic WHERE ic.status = 'cleared'" + narrow;
}
std::string plan_dates(const std::string& narrow)
{
    // A cheque allocated to three invoices gives three rows with the same date. State and date
    // belong to the cheque, not the allocation, so changes in planned_checks need triggers of
    // their own.
    return "SELECT a.invoice_id, pc.clearance_date AS d FROM planned_check_allocations a"
           " JOIN planned_checks pc ON pc.id = a.check_id WHERE pc.status = 'cleared'" + narrow;
}

std::string odd(const std::string& column) { return schema::odd_date_condition(QString::fromStdString(column)).toStdString(); }

// The latest date in the store's own form and how many dates are in another
// (an empty text is no date at all), over rows with a date column "d".
std::string last_plain() { return "MAX(CASE WHEN NOT " + odd("d") + " THEN d END)"; }
// The condition is worth 1 or 0, so its sum is a count; over no rows SUM gives NULL, which
// COALESCE turns into 0.
std::string odd_count() { return "COALESCE(SUM(" + odd("d") + " AND d <> ''), 0)"; }

// One kind of settlement, as names pasted into SQL: last and odd must be columns of
// invoice_overview_figures.
struct Source {
    const char* last;  // the columns it keeps
    const char* odd;
    std::string (*dates)(const std::string&);
    // Qualified with the alias used inside the dates query, since recount appends a condition on
    // it there.
    const char* invoice;  // its invoice column in those rows
    bool discounts;       // the payments also keep their discounts
};

// The order matters twice: from_rows selects its columns in this order, which the refresh insert
// list must match, and kept_script unpacks the entries by position.
const Source SOURCES[] = {{"payment_last", "payment_odd", payment_dates, "p.invoice_id", true},
                          {"check_last", "check_odd", check_dates, "ic.invoice_id", false},
                          {"plan_last", "plan_odd", plan_dates, "a.invoice_id", false}};

// Each source is grouped by invoice before it is joined. Joined directly, an invoice with 2
// payments and 3 cheques would give 6 rows and count each discount three times. The left joins
// keep invoices that nothing has settled, with a NULL latest date and zeros elsewhere.
std::string from_rows()
{
    std::string select = "SELECT pi.id AS invoice_id, pi.invoice_date, pi.due_days, COALESCE(pay.discount, 0) AS discount_amount";
    std::string joins =
        " LEFT JOIN (SELECT invoice_id, SUM(discount_amount) AS discount FROM invoice_payments GROUP BY invoice_id) pay"
        " ON pay.invoice_id = pi.id";
    for (const Source& source : SOURCES) {
        const std::string name = std::string(source.last) + "_rows";
        select += ", " + name + ".last AS " + source.last + ", COALESCE(" + name + ".odd, 0) AS " + source.odd;
        joins += " LEFT JOIN (SELECT invoice_id, " + last_plain() + " AS last, " + odd_count() + " AS odd FROM (" +
                 source.dates("") + ") GROUP BY invoice_id) " + name + " ON " + name + ".invoice_id = pi.id";
    }
    return select + " FROM purchase_invoices pi" + joins;
}

// One source's figures of the invoices picked, worked out again from its own
// rows; a trigger reads only the tables of the source it follows, so a table
// rebuilt elsewhere never breaks a trigger of another, and the order in which
// a cascade runs cannot matter.
std::string recount(const Source& source, const std::string& invoices)
{
    const std::string own = " AND " + std::string(source.invoice) + " = invoice_overview_figures.invoice_id";
    // An aggregate without GROUP BY returns a row even when nothing matches, so removing an
    // invoice's last payment sets its latest date back to NULL and its count to 0.
    std::string set = std::string(source.last) + " = (SELECT " + last_plain() + " FROM (" + source.dates(own) + ")), " +
                      source.odd + " = (SELECT " + odd_count() + " FROM (" + source.dates(own) + "))";
    if (source.discounts)
        set += ", discount_amount = COALESCE((SELECT SUM(p.discount_amount) FROM invoice_payments p"
               " WHERE p.invoice_id = invoice_overview_figures.invoice_id), 0)";
    // The invoices text goes inside IN, so it may be a list of values or a subquery; an invoice
    // without a kept row is left alone.
    return "UPDATE invoice_overview_figures SET " + set + " WHERE invoice_id IN (" + invoices + ");";
}

std::string overview_trigger(const std::string& name, const std::string& event, const std::string& body)
{
    // The prefix must stay the one that the LIKE pattern in keep_invoice_overview_figures looks
    // for, or these triggers would not be recognised as part of the kept set.
    return kept_trigger("kept_overview_" + name, "AFTER " + event, body);
}

std::string kept_script()
{
    std::string script =
        "CREATE TABLE IF NOT EXISTS invoice_overview_figures ("
        " invoice_id INTEGER PRIMARY KEY,"
        " invoice_date,"  // as the invoice holds it, whatever its type
        " due_days INTEGER NOT NULL DEFAULT 0,"
        " discount_amount INTEGER NOT NULL DEFAULT 0,"
        " payment_last TEXT,"
        " payment_odd INTEGER NOT NULL DEFAULT 0,"
        " check_last TEXT,"
        " check_odd INTEGER NOT NULL DEFAULT 0,"
        " plan_last TEXT,"
        " plan_odd INTEGER NOT NULL DEFAULT 0);";
    // An invoice is written before what settles it.
    script += overview_trigger("invoice_insert", "INSERT ON purchase_invoices",
                               "INSERT INTO invoice_overview_figures(invoice_id, invoice_date, due_days)"
                               " VALUES (NEW.id, NEW.invoice_date, NEW.due_days) ON CONFLICT(invoice_id) DO UPDATE SET"
                               " invoice_date = excluded.invoice_date, due_days = excluded.due_days;");
    script += overview_trigger("invoice_update", "UPDATE OF invoice_date, due_days ON purchase_invoices",
                               "UPDATE invoice_overview_figures SET invoice_date = NEW.invoice_date,"
                               " due_days = NEW.due_days WHERE invoice_id = NEW.id;");
    script += overview_trigger("invoice_delete", "DELETE ON purchase_invoices",
                               "DELETE FROM invoice_overview_figures WHERE invoice_id = OLD.id;");
    const auto& [payments, checks, plans] = SOURCES;
    // The column lists hold what recount reads from each table, so an update that sets none of
    // them fires no recount. A new column in a dates query has to be added here too.
    for (const auto& [name, table, columns, source] :
         {std::tuple{"payments", "invoice_payments", "invoice_id, discount_amount, payment_date", &payments},
          std::tuple{"checks", "invoice_checks", "invoice_id, status, clearance_date", &checks},
          std::tuple{"allocations", "planned_check_allocations", "invoice_id, check_id", &plans}}) {
        const std::string base = name;
        script += overview_trigger(base + "_insert", std::string("INSERT ON ") + table, recount(*source, "NEW.invoice_id"));
        // A row may move between invoices: a payment moved from invoice 4 to 9 must leave the
        // figures of 4 and enter those of 9.
        script += overview_trigger(base + "_update", std::string("UPDATE OF ") + columns + " ON " + table,
                                   recount(*source, "OLD.invoice_id, NEW.invoice_id"));
        script += overview_trigger(base + "_delete", std::string("DELETE ON ") + table, recount(*source, "OLD.invoice_id"));
    }
    // A planned cheque names no invoice itself, so its invoices are found through the allocations.
    // A cheque inserted before its allocations finds none here, and the allocation's own insert
    // trigger does the work.
    const std::string allocated = "SELECT a.invoice_id FROM planned_check_allocations a WHERE a.check_id IN ";
    script += overview_trigger("planned_checks_insert", "INSERT ON planned_checks", recount(plans, allocated + "(NEW.id)"));
    script += overview_trigger("planned_checks_update", "UPDATE OF id, status, clearance_date ON planned_checks",
                               recount(plans, allocated + "(OLD.id, NEW.id)"));
    // Allocations still present are recounted without the cheque, as the join no longer finds it;
    // those already deleted were handled by their own trigger.
    script += overview_trigger("planned_checks_delete", "DELETE ON planned_checks", recount(plans, allocated + "(OLD.id)"));
    return script;
}

}  // namespace

const QString& invoice_overview_figures_from_rows()
{
    static const QString query = QString::fromStdString(from_rows());
    return query;
}

const QString& invoice_event_dates_query()
{
    // ?1 stands in all three parts but is bound once. UNION ALL keeps equal dates, and dates in
    // any form come back as stored.
    static const QString query = QString::fromStdString(
        "SELECT d FROM (" + payment_dates(" AND p.invoice_id = ?1") + " UNION ALL " + check_dates(" AND ic.invoice_id = ?1") +
        " UNION ALL " + plan_dates(" AND a.invoice_id = ?1") + ")");
    return query;
}

void keep_invoice_overview_figures(Connection& c)
{
    // The underscores in the pattern are escaped because LIKE would otherwise let each match any
    // character. In in_step, IS makes two empty tables equal, where = would give NULL; with newest
    // invoice 12 and newest kept row 11 it gives 0. The refresh empties the table first, so rows
    // of vanished invoices do not survive it.
    static const KeptFigures kept{
        .objects = QStringLiteral("name = 'invoice_overview_figures'"
                                  " OR (type = 'trigger' AND name LIKE 'kept\\_overview\\_%' ESCAPE '\\')"),
        .script = kept_script(),
        .in_step = QStringLiteral("SELECT (SELECT MAX(id) FROM purchase_invoices)"
                                  " IS (SELECT MAX(invoice_id) FROM invoice_overview_figures)"),
        .refresh = "DELETE FROM invoice_overview_figures;"
                   "INSERT INTO invoice_overview_figures(invoice_id, invoice_date, due_days, discount_amount,"
                   " payment_last, payment_odd, check_last, check_odd, plan_last, plan_odd) " + from_rows() + ";",
    };
    keep_figures(c, kept);
}

}  // namespace store
