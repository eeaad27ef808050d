/*
 * Keeps, for each supplier, how many invoices owe and how much, in a table that SQLite triggers
 * update as invoice_settlement_figures changes. The triggers take away the old row's part and add
 * the new row's, while a rebuild sums the same rows afresh. The invoice figures must therefore be
 * set up before these.
 */
#include "app/infrastructure/purchases/invoice_company_figures.h"
#include "app/infrastructure/store/kept_figures.h"

#include <string>

namespace store {

namespace {

// What the kept invoice row ("NEW", "OLD") owes, never below nothing.
std::string owes(const std::string& row)
{
    return "MAX(0, " + row + ".total_amount - " + row + ".direct_paid - " + row + ".plan_paid)";
}

// Adds (sign "+") or takes away ("-") the kept invoice row's part of its supplier's sums.
std::string company_change(const std::string& row, const std::string& sign)
{
    const std::string count = "(" + owes(row) + " > 0)";
    // The signed amounts stand in both branches, so a supplier without a row starts from them.
    // With total_amount 1000, direct_paid 300 and plan_paid 200, NEW adds 1 and 500; with
    // plan_paid 700 it adds 0 and 0.
    return "INSERT INTO invoice_company_figures(company_id, owing_count, owing) VALUES (" + row + ".company_id, " +
           sign + count + ", " + sign + owes(row) +
           ") ON CONFLICT(company_id) DO UPDATE SET owing_count = owing_count " + sign + " " + count + ", owing = owing " +
           sign + " " + owes(row) + ";";
}

std::string company_trigger(const std::string& name, const std::string& event, const std::string& body)
{
    return kept_trigger(name, "AFTER " + event + " ON invoice_settlement_figures", body);
}

std::string kept_company_script()
{
    // An update runs OLD before NEW, so an invoice moved to another supplier leaves one sum and
    // enters the other.
    return "CREATE TABLE IF NOT EXISTS invoice_company_figures ("
           " company_id INTEGER PRIMARY KEY,"
           " owing_count INTEGER NOT NULL,"
           " owing INTEGER NOT NULL);" +
           company_trigger("kept_company_figures_insert", "INSERT", company_change("NEW", "+")) +
           company_trigger("kept_company_figures_update", "UPDATE OF company_id, total_amount, direct_paid, plan_paid",
                           company_change("OLD", "-") + company_change("NEW", "+")) +
           company_trigger("kept_company_figures_delete", "DELETE", company_change("OLD", "-"));
}

const char* const OWING =
    "SELECT company_id, COUNT(*), SUM(total_amount - direct_paid - plan_paid) FROM invoice_settlement_figures"
    " WHERE total_amount - direct_paid - plan_paid > 0 GROUP BY company_id";

}  // namespace

void keep_invoice_company_figures(Connection& c)
{
    // A settled supplier keeps a row of zeros that a rebuild would not create; in_step compares
    // totals, so such rows make no difference, and COALESCE lets two empty tables agree.
    static const KeptFigures kept{
        .objects = QStringLiteral("name = 'invoice_company_figures'"
                                  " OR (type = 'trigger' AND name LIKE 'kept\\_company\\_figures\\_%' ESCAPE '\\')"),
        .script = kept_company_script(),
        .in_step = QStringLiteral("SELECT (SELECT COUNT(*), COALESCE(SUM(total_amount - direct_paid - plan_paid), 0)"
                                  " FROM invoice_settlement_figures WHERE total_amount - direct_paid - plan_paid > 0)"
                                  " IS (SELECT COALESCE(SUM(owing_count), 0), COALESCE(SUM(owing), 0)"
                                  " FROM invoice_company_figures)"),
        .refresh = std::string("DELETE FROM invoice_company_figures;"
                               "INSERT INTO invoice_company_figures(company_id, owing_count, owing) ") +
                   OWING + ";",
    };
    keep_figures(c, kept);
}

}  // namespace store
