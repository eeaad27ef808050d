// The financial position at the end of one day.
#include "app/infrastructure/reports/report_store.h"

#include "app/domain/records/report_records.h"
#include "app/domain/report_rules.h"
#include "app/infrastructure/reports/report_reads.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <optional>

namespace {

const QString LIMITATIONS = QStringLiteral(
    "هزینههای ثبتنشده یا پرداختنشده و سایر بدهیهای خارج از فاکتور و وام، تا زمان اضافهشدن ماژول حسابهای پرداختنی در "
    "بدهی کل منظور نمیشوند.");
const QString KIND_CHECK = QStringLiteral("چک");
const QString KIND_INSTALLMENT = QStringLiteral("قسط وام");
const int HORIZONS[] = {7, 30, 90};

using reports::DateMemo;

struct Upcoming {
    LocalDateKey due;
    UpcomingRow row;
};

// The movements up to the end: the kept balance of each account less its
// movements dated (by text) after the end and less those whose date text, read
// once per distinct text, is not on or before the end (unreadable ones too).
QHash<qint64, qint64> balances_by_end(Connection& c, DateMemo& memo, const LocalDateKey& end, const QString& end_text)
{
    QHash<qint64, qint64> balances;
    Connection::Kept kept = c.kept_query(QStringLiteral("SELECT account_id, balance FROM account_balances"));
    while (kept->executeStep()) balances[sql::int64(*kept, 0)] += sql::int64(*kept, 1);
    auto less = [&](Connection::Kept& st) {
        while (st->executeStep()) balances[sql::int64(*st, 0)] -= sql::int64(*st, 1);
    };
    // "+account_id" keeps the date index: the movements after the end are usually few.
    Connection::Kept after = c.kept_query(QStringLiteral("SELECT account_id, SUM(amount) FROM account_transactions"
                                                         " WHERE transaction_date > ? GROUP BY +account_id"),
                                          end_text);
    less(after);
    const std::vector<QString> misplaced =
        reports::misplaced_dates(c, memo, end, end_text, "account_transactions", "transaction_date");
    for (const QString& text : misplaced) {
        Connection::Kept st = c.kept_query(QStringLiteral("SELECT account_id, SUM(amount) FROM account_transactions"
                                                          " WHERE transaction_date = ? GROUP BY +account_id"),
                                           text);
        less(st);
    }
    return balances;
}

void add_liquid_assets(Connection& c, DateMemo& memo, const LocalDateKey& end, const QString& end_text,
                       FinancialPosition& r)
{
    const QHash<qint64, qint64> balances = balances_by_end(c, memo, end, end_text);
    Connection::Kept st = c.kept_query(QStringLiteral(
        "SELECT id, name, account_type FROM accounts WHERE is_active = 1 AND account_type IN ('cash', 'bank')"));
    while (st->executeStep()) {
        const qint64 id = sql::int64(*st, 0);
        r.account_rows.push_back({id, sql::text(*st, 1), sql::text(*st, 2), balances.value(id)});
        r.liquid_assets += balances.value(id);
    }
    std::stable_sort(r.account_rows.begin(), r.account_rows.end(), [](const auto& a, const auto& b) {
        if (a.balance != b.balance) return a.balance > b.balance;
        return a.name < b.name;
    });
}

using reports::DatedRows;
using reports::outside_end;

// The invoices themselves, and what settles them: payments with their
// discounts, cleared single-invoice cheques and the cleared plan cheques'
// shares. "+status" leaves the cheques to their clearance date index; one
// clearance text takes both columns of it (the empty text of every returned
// cheque is one).
const DatedRows INVOICES = {"SELECT id, 0 FROM purchase_invoices WHERE invoice_date", "purchase_invoices",
                            "invoice_date"};
const DatedRows SETTLEMENTS[] = {
    {"SELECT invoice_id, amount + discount_amount FROM invoice_payments WHERE payment_date", "invoice_payments",
     "payment_date"},
    {"SELECT invoice_id, amount FROM invoice_checks WHERE +status = 'cleared' AND clearance_date", "invoice_checks",
     "clearance_date", "SELECT invoice_id, amount FROM invoice_checks WHERE status = 'cleared' AND clearance_date"},
    {"SELECT al.invoice_id, al.amount FROM planned_checks pc JOIN planned_check_allocations al ON al.check_id = pc.id"
     " WHERE +pc.status = 'cleared' AND pc.clearance_date",
     "planned_checks", "clearance_date",
     "SELECT al.invoice_id, al.amount FROM planned_checks pc JOIN planned_check_allocations al ON al.check_id = pc.id"
     " WHERE pc.status = 'cleared' AND pc.clearance_date"}};
// The insurance receipts, by their claims.
const DatedRows RECEIPTS = {"SELECT receivable_id, amount FROM insurance_receipts WHERE receipt_date",
                            "insurance_receipts", "receipt_date"};

// What each insurer's claims of sales dated by the end still owe at the end,
// each never below nothing. The kept sums count every claim and receipt to
// this day: the claims of sales not dated by the end are taken out, and a
// claim received after the end owes what it owed then.
void add_insurance(Connection& c, DateMemo& memo, const LocalDateKey& end, const QString& end_text,
                   FinancialPosition& r)
{
    QHash<QString, qint64> owed;
    Connection::Kept kept = c.kept_query(QStringLiteral("SELECT insurer_name, owing FROM insurance_insurer_figures"));
    while (kept->executeStep()) owed[sql::text(*kept, 0)] += sql::int64(*kept, 1);
    // CROSS JOIN keeps the sales first, found by their date index: the planner
    // would otherwise pass over every claim.
    const QString claims = QStringLiteral(
        "SELECT k.receivable_id, k.insurer_name, MAX(0, k.amount - k.received) FROM daily_sales s"
        " CROSS JOIN insurance_receivables ir ON ir.daily_sale_id = s.id"
        " JOIN insurance_claim_figures k ON k.receivable_id = ir.id WHERE s.sale_date");
    QSet<qint64> later;
    auto take_out = [&](Connection::Kept& st) {
        while (st->executeStep()) {
            later.insert(sql::int64(*st, 0));
            owed[sql::text(*st, 1)] -= sql::int64(*st, 2);
        }
    };
    Connection::Kept after = c.kept_query(claims + QStringLiteral(" > ?"), end_text);
    take_out(after);
    for (const QString& text : reports::misplaced_dates(c, memo, end, end_text, "daily_sales", "sale_date")) {
        Connection::Kept st = c.kept_query(claims + QStringLiteral(" = ?"), text);
        take_out(st);
    }
    QHash<qint64, qint64> received_after;
    outside_end(c, memo, end, end_text, RECEIPTS, [&](qint64 id, qint64 amount) { received_after[id] += amount; });
    for (auto it = received_after.cbegin(); it != received_after.cend(); ++it) {
        if (later.contains(it.key())) continue;
        Connection::Kept one = c.kept_query(
            QStringLiteral("SELECT insurer_name, amount - received FROM insurance_claim_figures WHERE receivable_id = ?"),
            it.key());
        if (!one->executeStep()) continue;
        const qint64 owes_now = sql::int64(*one, 1);
        owed[sql::text(*one, 0)] += std::max<qint64>(0, owes_now + it.value()) - std::max<qint64>(0, owes_now);
    }
    for (auto it = owed.cbegin(); it != owed.cend(); ++it)
        if (it.value() > 0) r.insurance_rows.push_back({it.key(), it.value()});
    reports::rank_by_amount(r.insurance_rows);
    for (const NamedAmount& row : r.insurance_rows) r.insurance_receivables_total += row.amount;
}

struct SupplierOwed {
    qint64 count = 0;
    qint64 amount = 0;
};

// What each invoice dated by the end still owes at the end: its total less
// what settled it by then, never below nothing. The kept figures count every
// payment and cleared cheque to this day; what falls after the end is given back.
void add_payables(Connection& c, DateMemo& memo, const LocalDateKey& end, const QString& end_text,
                  FinancialPosition& r)
{
    QSet<qint64> later;
    outside_end(c, memo, end, end_text, INVOICES, [&](qint64 id, qint64) { later.insert(id); });
    QHash<qint64, qint64> settled_after;
    for (const DatedRows& source : SETTLEMENTS)
        outside_end(c, memo, end, end_text, source, [&](qint64 id, qint64 amount) { settled_after[id] += amount; });

    // What owes by each supplier's kept sums; then each invoice dated after the
    // end taken out, and each settled after the end owing what it owed then.
    QHash<qint64, SupplierOwed> owed;
    Connection::Kept kept =
        c.kept_query(QStringLiteral("SELECT company_id, owing_count, owing FROM invoice_company_figures WHERE owing_count <> 0"));
    while (kept->executeStep()) owed[sql::int64(*kept, 0)] = {sql::int64(*kept, 1), sql::int64(*kept, 2)};
    auto owes_now = [&](qint64 id, qint64& company) {
        Connection::Kept one = c.kept_query(QStringLiteral("SELECT company_id, total_amount - direct_paid - plan_paid"
                                                           " FROM invoice_settlement_figures WHERE invoice_id = ?"),
                                            id);
        if (!one->executeStep()) return std::optional<qint64>();
        company = sql::int64(*one, 0);
        return std::optional<qint64>(sql::int64(*one, 1));
    };
    auto change = [&](qint64 company, qint64 from, qint64 to) {
        SupplierOwed& supplier = owed[company];
        supplier.count += qint64(to > 0) - qint64(from > 0);
        supplier.amount += std::max<qint64>(0, to) - std::max<qint64>(0, from);
    };
    for (const qint64 id : later) {
        qint64 company = 0;
        if (const std::optional<qint64> owes = owes_now(id, company)) change(company, *owes, 0);
    }
    for (auto it = settled_after.cbegin(); it != settled_after.cend(); ++it) {
        qint64 company = 0;
        if (later.contains(it.key())) continue;
        if (const std::optional<qint64> owes = owes_now(it.key(), company)) change(company, *owes, *owes + it.value());
    }

    const QHash<qint64, QString> companies = reports::company_names(c);
    QHash<QString, SupplierLiabilityRow> suppliers;
    for (auto it = owed.cbegin(); it != owed.cend(); ++it) {
        if (it->count == 0) continue;
        const QString name = companies.value(it.key());
        SupplierLiabilityRow& row = suppliers[name];
        row.name = name;
        row.invoice_count += it->count;
        row.amount += it->amount;
    }
    for (const SupplierLiabilityRow& row : suppliers) r.supplier_liabilities.push_back(row);
    reports::rank_by_amount(r.supplier_liabilities);
    for (const SupplierLiabilityRow& row : r.supplier_liabilities) r.invoice_payables_total += row.amount;
}

// The payments of the loans, by their principal and by their interest.
const DatedRows LOAN_PRINCIPAL = {"SELECT loan_id, principal_amount FROM loan_payments WHERE payment_date",
                                  "loan_payments", "payment_date"};
const DatedRows LOAN_INTEREST = {"SELECT loan_id, interest_amount FROM loan_payments WHERE payment_date",
                                 "loan_payments", "payment_date"};

// What each loan received by the end still owes of its principal and of its
// interest, each never below nothing: its kept sums paid to this day less the
// payments not dated by the end.
void add_loans(Connection& c, DateMemo& memo, const LocalDateKey& end, const QString& end_text,
               FinancialPosition& r)
{
    QHash<qint64, qint64> principal_after, interest_after;
    outside_end(c, memo, end, end_text, LOAN_PRINCIPAL, [&](qint64 id, qint64 amount) { principal_after[id] += amount; });
    outside_end(c, memo, end, end_text, LOAN_INTEREST, [&](qint64 id, qint64 amount) { interest_after[id] += amount; });
    Connection::Kept st = c.kept_query(
        QStringLiteral("SELECT l.id, l.lender, l.contract_number, l.received_date, l.principal_amount, l.interest_amount,"
                       " COALESCE(k.principal_paid, 0), COALESCE(k.interest_paid, 0)"
                       " FROM loans l LEFT JOIN loan_paid_figures k ON k.loan_id = l.id WHERE l.received_date <= ?"),
        end_text);
    while (st->executeStep()) {
        if (!reports::on_or_before(memo.key(reports::raw_text(*st, 3)), end)) continue;
        const qint64 id = sql::int64(*st, 0);
        const qint64 principal_paid = sql::int64(*st, 6) - principal_after.value(id);
        const qint64 interest_paid = sql::int64(*st, 7) - interest_after.value(id);
        PositionLoanRow row{.id = id,
                            .name = sql::text(*st, 1),
                            .contract_number = sql::text(*st, 2),
                            .principal = std::max<qint64>(0, sql::int64(*st, 4) - principal_paid),
                            .interest = std::max<qint64>(0, sql::int64(*st, 5) - interest_paid)};
        row.amount = row.principal + row.interest;
        if (row.amount > 0) r.loan_rows.push_back(row);
    }
    reports::rank_by_amount(r.loan_rows);
    for (const PositionLoanRow& row : r.loan_rows) {
        r.loan_principal_remaining += row.principal;
        r.loan_interest_remaining += row.interest;
    }
}

std::vector<Upcoming> upcoming(Connection& c, DateMemo& memo, FinancialPosition& r)
{
    std::vector<Upcoming> rows;
    Connection::Kept checks = c.kept_query(QStringLiteral(
        "SELECT pc.amount, pc.due_date, COALESCE(co.name, ''), pc.check_number FROM planned_checks pc"
        " JOIN check_plans cp ON cp.id = pc.plan_id LEFT JOIN companies co ON co.id = cp.company_id"
        " WHERE pc.status IN ('waiting', 'delivered')"
        "   AND EXISTS (SELECT 1 FROM planned_check_allocations al WHERE al.check_id = pc.id)"
        " UNION ALL"
        " SELECT ic.amount, ic.due_date, COALESCE(co.name, ''), ic.check_number FROM invoice_checks ic"
        " JOIN purchase_invoices pi ON pi.id = ic.invoice_id LEFT JOIN companies co ON co.id = pi.company_id"
        " WHERE ic.status IN ('waiting', 'delivered')"));
    while (checks->executeStep()) {
        const qint64 amount = sql::int64(*checks, 0);
        r.open_check_amount += amount;
        if (const LocalDateKey* due = memo.key(reports::raw_text(*checks, 1)))
            rows.push_back({*due, {KIND_CHECK, sql::text(*checks, 2), sql::text(*checks, 3), sql::text(*checks, 1), amount}});
    }
    Connection::Kept st = c.kept_query(QStringLiteral(
        "SELECT li.installment_number, li.due_date,"
        " li.principal_due + li.interest_due - li.paid_principal - li.paid_interest, l.lender"
        " FROM loan_installments li JOIN loans l ON l.id = li.loan_id"
        " WHERE li.principal_due + li.interest_due - li.paid_principal - li.paid_interest > 0"));
    while (st->executeStep())
        if (const LocalDateKey* due = memo.key(reports::raw_text(*st, 1)))
            rows.push_back({*due,
                            {KIND_INSTALLMENT, sql::text(*st, 3), QStringLiteral("قسط ") + QString::number(sql::int64(*st, 0)),
                             sql::text(*st, 1), sql::int64(*st, 2)}});
    std::stable_sort(rows.begin(), rows.end(), [](const Upcoming& a, const Upcoming& b) {
        if (a.due != b.due) return a.due < b.due;
        if (a.row.kind != b.row.kind) return a.row.kind < b.row.kind;
        return a.row.counterparty < b.row.counterparty;
    });
    return rows;
}

}  // namespace

FinancialPosition ReportStore::financial_position(const QString& as_of) const
{
    const LocalDateKey end = local_date_key(as_of);
    const QString end_text = local_key_text(end);
    std::vector<LocalDateKey> horizon_ends;
    for (int days : HORIZONS) horizon_ends.push_back(add_days_key(end, days));
    return read([&](Connection& c) {
        DateMemo memo;
        reports::require_readable_check_dates(c, memo);
        FinancialPosition r{.as_of = as_of, .limitations = LIMITATIONS};
        add_liquid_assets(c, memo, end, end_text, r);
        add_insurance(c, memo, end, end_text, r);
        add_payables(c, memo, end, end_text, r);
        add_loans(c, memo, end, end_text, r);
        for (int days : HORIZONS) r.horizon_totals[days] = 0;
        for (const Upcoming& u : upcoming(c, memo, r)) {
            for (size_t i = 0; i < horizon_ends.size(); ++i)
                if (u.due <= horizon_ends[i]) r.horizon_totals[HORIZONS[i]] += u.row.amount;
            r.upcoming_rows.push_back(u.row);
        }
        r.total_financial_assets = r.liquid_assets + r.insurance_receivables_total;
        r.loan_liabilities_total = r.loan_principal_remaining + r.loan_interest_remaining;
        r.total_liabilities = r.invoice_payables_total + r.loan_liabilities_total;
        r.net_financial_position = r.total_financial_assets - r.total_liabilities;
        return r;
    });
}
