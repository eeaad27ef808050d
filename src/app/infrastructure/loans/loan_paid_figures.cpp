#include "app/infrastructure/loans/loan_paid_figures.h"
#include "app/infrastructure/store/kept_figures.h"

#include <string>

namespace store {

namespace {

// A loan's sums worked out again from its payments, so that neither the order
// of a cascade nor a payment moved between loans can put them out of step; a
// loan no longer there gets no row.
std::string recount_paid(const std::string& loan)
{
    return "INSERT INTO loan_paid_figures(loan_id, principal_paid, interest_paid)"
           " SELECT l.id, COALESCE((SELECT SUM(p.principal_amount) FROM loan_payments p WHERE p.loan_id = l.id), 0),"
           " COALESCE((SELECT SUM(p.interest_amount) FROM loan_payments p WHERE p.loan_id = l.id), 0)"
           " FROM loans l WHERE l.id = " + loan +
           " ON CONFLICT(loan_id) DO UPDATE SET principal_paid = excluded.principal_paid,"
           " interest_paid = excluded.interest_paid;";
}

std::string paid_trigger(const std::string& name, const std::string& event, const std::string& body)
{
    return kept_trigger(name, "AFTER " + event, body);
}

std::string kept_paid_script()
{
    std::string script =
        "CREATE TABLE IF NOT EXISTS loan_paid_figures ("
        " loan_id INTEGER PRIMARY KEY,"
        " principal_paid INTEGER NOT NULL,"
        " interest_paid INTEGER NOT NULL);"
        // The few instalments still owed, for a position that must not pass over all the paid ones.
        "CREATE INDEX IF NOT EXISTS idx_loan_installments_open ON loan_installments(due_date)"
        " WHERE principal_due + interest_due - paid_principal - paid_interest > 0;";
    script += paid_trigger("kept_loan_paid_payment_insert", "INSERT ON loan_payments", recount_paid("NEW.loan_id"));
    script += paid_trigger("kept_loan_paid_payment_update", "UPDATE OF loan_id, principal_amount, interest_amount ON loan_payments",
                           recount_paid("OLD.loan_id") + recount_paid("NEW.loan_id"));
    script += paid_trigger("kept_loan_paid_payment_delete", "DELETE ON loan_payments", recount_paid("OLD.loan_id"));
    script += paid_trigger("kept_loan_paid_loan_delete", "DELETE ON loans",
                           "DELETE FROM loan_paid_figures WHERE loan_id = OLD.id;");
    return script;
}

// Every loan that has payments, from its payments.
const char* const PAID_REFRESH =
    "DELETE FROM loan_paid_figures;"
    "INSERT INTO loan_paid_figures(loan_id, principal_paid, interest_paid)"
    " SELECT p.loan_id, SUM(p.principal_amount), SUM(p.interest_amount) FROM loan_payments p"
    " WHERE EXISTS (SELECT 1 FROM loans l WHERE l.id = p.loan_id) GROUP BY p.loan_id;";

}  // namespace

void keep_loan_paid_figures(Connection& c)
{
    static const KeptFigures kept{
        .objects = QStringLiteral("name = 'loan_paid_figures'"
                                  " OR (type = 'trigger' AND name LIKE 'kept\\_loan\\_paid\\_%' ESCAPE '\\')"),
        .script = kept_paid_script(),
        .in_step = QStringLiteral("SELECT NOT EXISTS (SELECT 1 FROM loan_payments p"
                                  " WHERE p.id = (SELECT MAX(id) FROM loan_payments)"
                                  " AND NOT EXISTS (SELECT 1 FROM loan_paid_figures k WHERE k.loan_id = p.loan_id))"),
        .refresh = PAID_REFRESH,
    };
    keep_figures(c, kept);
}

}  // namespace store
