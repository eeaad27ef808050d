/*
 * Builds the SQL for three kept tables, one of figures per claim, one of sums per insurer and one
 * of overall totals, and hands it to keep_figures together with a test and a refresh. The triggers
 * work in two stages: changes to receivables and receipts rewrite a claim's row, and changes to
 * that row move the insurer's sum and the totals. Writers of receivables and receipts therefore
 * need not touch these tables. A claim paid beyond its amount counts as owing nothing, in the
 * triggers and in the refresh alike.
 */
#include "app/infrastructure/sales/insurance_claim_figures.h"
#include "app/infrastructure/store/kept_figures.h"

#include <string>

namespace store {

namespace {

// A claim's receipts summed again from their own rows, so neither the order
// of a cascade nor a receipt moved between claims can put it out of step.
std::string recount_received(const std::string& claims)
{
    // The argument is SQL text placed inside IN (...), so it may name one id or several separated
    // by commas. COALESCE gives 0 once the last receipt is gone, where SUM alone would give NULL
    // and break the column's NOT NULL. A claim without a kept row is not touched.
    return "UPDATE insurance_claim_figures SET received = COALESCE((SELECT SUM(p.amount) FROM insurance_receipts p"
           " WHERE p.receivable_id = insurance_claim_figures.receivable_id), 0) WHERE receivable_id IN (" +
           claims + ");";
}

// Every trigger here runs AFTER its event, so the recounts already see the changed receipt rows.
std::string claim_trigger(const std::string& name, const std::string& event, const std::string& body)
{
    return kept_trigger(name, "AFTER " + event, body);
}

// Adds (sign "+") or takes away ("-") what the kept claim row ("NEW", "OLD") owes to its insurer's sum.
std::string insurer_change(const std::string& row, const std::string& sign)
{
    // An insurer without a row gets one; otherwise the amount is added to or taken from its sum.
    // With amount 1000 and received 400, "+" adds 600 and "-" takes 600 away; with 1200 received,
    // MAX makes it 0. An insurer whose claims are all settled keeps its row, with a sum of 0.
    return "INSERT INTO insurance_insurer_figures(insurer_name, owing) VALUES (" + row + ".insurer_name, " + sign +
           "MAX(0, " + row + ".amount - " + row + ".received)) ON CONFLICT(insurer_name) DO UPDATE SET owing = owing " +
           sign + " MAX(0, " + row + ".amount - " + row + ".received);";
}

// Adds or takes away the kept claim row's part of the count and sum of all that is owed.
std::string totals_change(const std::string& row, const std::string& sign)
{
    // A comparison in SQLite yields 1 or 0, so it can serve as the step of the count. A claim of
    // 1000 with 400 received changes the count by 1 and the sum by 600; one received in full
    // changes both by 0.
    const std::string owes = row + ".amount > " + row + ".received";
    return "INSERT INTO insurance_claim_totals(id, owing_count, owing) VALUES (1, " + sign + "(" + owes + "), " + sign +
           "MAX(0, " + row + ".amount - " + row + ".received)) ON CONFLICT(id) DO UPDATE SET owing_count = owing_count " +
           sign + " (" + owes + "), owing = owing " + sign + " MAX(0, " + row + ".amount - " + row + ".received);";
}

std::string kept_claims_script()
{
    // Inserts the claim with received at its default of 0, then counts its receipts. The recount
    // is a separate UPDATE, so it fires the second-stage triggers once more and they correct the
    // sums.
    const std::string add_new =
        "INSERT INTO insurance_claim_figures(receivable_id, insurer_name, amount) VALUES (NEW.id, NEW.insurer_name, NEW.amount)"
        " ON CONFLICT(receivable_id) DO UPDATE SET insurer_name = excluded.insurer_name, amount = excluded.amount;" +
        recount_received("NEW.id");
    std::string script =
        "CREATE TABLE IF NOT EXISTS insurance_claim_figures ("
        " receivable_id INTEGER PRIMARY KEY,"
        " insurer_name TEXT NOT NULL,"
        " amount INTEGER NOT NULL,"
        " received INTEGER NOT NULL DEFAULT 0);"
        "CREATE TABLE IF NOT EXISTS insurance_insurer_figures ("
        " insurer_name TEXT NOT NULL PRIMARY KEY,"
        " owing INTEGER NOT NULL);"
        "CREATE TABLE IF NOT EXISTS insurance_claim_totals ("
        " id INTEGER PRIMARY KEY CHECK (id = 1),"
        " owing_count INTEGER NOT NULL,"
        " owing INTEGER NOT NULL);"
        // The claims received in full: the insurance report reads their collection days.
        "CREATE INDEX IF NOT EXISTS idx_insurance_claim_figures_settled ON insurance_claim_figures(receivable_id)"
        " WHERE amount <= received;";
    script += claim_trigger("kept_claims_receivable_insert", "INSERT ON insurance_receivables", add_new);
    // Takes the old row out before adding the new one, so a changed id leaves no row behind under
    // the old one. An update of other columns, such as notes or due_date, does not fire this.
    script += claim_trigger("kept_claims_receivable_update", "UPDATE OF id, insurer_name, amount ON insurance_receivables",
                            "DELETE FROM insurance_claim_figures WHERE receivable_id = OLD.id;" + add_new);
    script += claim_trigger("kept_claims_receivable_delete", "DELETE ON insurance_receivables",
                            "DELETE FROM insurance_claim_figures WHERE receivable_id = OLD.id;");
    script += claim_trigger("kept_claims_receipt_insert", "INSERT ON insurance_receipts", recount_received("NEW.receivable_id"));
    // A receipt moved from claim 3 to claim 5 changes both, so both are recounted. When the claim
    // stays the same, the list just names one id twice, which does no harm.
    script += claim_trigger("kept_claims_receipt_update", "UPDATE OF receivable_id, amount ON insurance_receipts",
                            recount_received("OLD.receivable_id, NEW.receivable_id"));
    script += claim_trigger("kept_claims_receipt_delete", "DELETE ON insurance_receipts", recount_received("OLD.receivable_id"));
    script += claim_trigger("kept_claims_figures_insert", "INSERT ON insurance_claim_figures", insurer_change("NEW", "+"));
    // Takes away what the old row owed, then adds what the new one owes. When received goes from 0
    // to 400 on a claim of 1000, the insurer's sum changes by -1000 and +600. Because each half
    // uses its own row's insurer_name, a changed name moves the debt too.
    script += claim_trigger("kept_claims_figures_update", "UPDATE ON insurance_claim_figures",
                            insurer_change("OLD", "-") + insurer_change("NEW", "+"));
    script += claim_trigger("kept_claims_figures_delete", "DELETE ON insurance_claim_figures", insurer_change("OLD", "-"));
    script += claim_trigger("kept_claims_totals_insert", "INSERT ON insurance_claim_figures", totals_change("NEW", "+"));
    script += claim_trigger("kept_claims_totals_update", "UPDATE ON insurance_claim_figures",
                            totals_change("OLD", "-") + totals_change("NEW", "+"));
    script += claim_trigger("kept_claims_totals_delete", "DELETE ON insurance_claim_figures", totals_change("OLD", "-"));
    return script;
}

// Every claim at once, only rows that differ written; then each insurer's sum and the totals anew.
const char* const CLAIMS_REFRESH =
    "INSERT INTO insurance_claim_figures(receivable_id, insurer_name, amount, received)"
    " SELECT r.id, r.insurer_name, r.amount, COALESCE(p.received, 0) FROM insurance_receivables r"
    " LEFT JOIN (SELECT receivable_id, SUM(amount) AS received FROM insurance_receipts GROUP BY receivable_id) p"
    "   ON p.receivable_id = r.id"
    " WHERE true"
    " ON CONFLICT(receivable_id) DO UPDATE SET insurer_name = excluded.insurer_name, amount = excluded.amount,"
    " received = excluded.received"
    " WHERE (insurer_name, amount, received) IS NOT (excluded.insurer_name, excluded.amount, excluded.received);"
    "DELETE FROM insurance_claim_figures WHERE receivable_id NOT IN (SELECT id FROM insurance_receivables);"
    "DELETE FROM insurance_insurer_figures;"
    "INSERT INTO insurance_insurer_figures(insurer_name, owing)"
    " SELECT insurer_name, SUM(MAX(0, amount - received)) FROM insurance_claim_figures GROUP BY insurer_name;"
    "DELETE FROM insurance_claim_totals;"
    "INSERT INTO insurance_claim_totals(id, owing_count, owing)"
    " SELECT 1, COUNT(*), COALESCE(SUM(amount - received), 0) FROM insurance_claim_figures WHERE amount > received;";

}  // namespace

// Must be given a connection on which the receivables and receipts tables exist, as the triggers
// are attached to them. The refresh ends by emptying and refilling the insurer sums and the totals
// from the claim rows, so anything the triggers added to them while it rewrote those rows is not
// counted twice.
void keep_insurance_claim_figures(Connection& c)
{
    // Built once per process and shared by later calls. In the LIKE pattern the underscores are
    // escaped, since a bare one would match any character. The in_step test uses IS because MAX of
    // an empty table is NULL: with no claims on either side, NULL IS NULL is true, where "=" would
    // give NULL. It compares just the highest ids, so it is a quick test and not a comparison of
    // the amounts. A new table, index or trigger must be covered by objects as well as created in
    // the script.
    static const KeptFigures kept{
        .objects = QStringLiteral("name IN ('insurance_claim_figures', 'insurance_insurer_figures',"
                                  " 'insurance_claim_totals', 'idx_insurance_claim_figures_settled')"
                                  " OR (type = 'trigger' AND name LIKE 'kept\\_claims\\_%' ESCAPE '\\')"),
        .script = kept_claims_script(),
        .in_step = QStringLiteral("SELECT (SELECT MAX(id) FROM insurance_receivables)"
                                  " IS (SELECT MAX(receivable_id) FROM insurance_claim_figures)"),
        .refresh = CLAIMS_REFRESH,
    };
    keep_figures(c, kept);
}

}  // namespace store
