// The period overview: purchases by supplier beside the period's main figures.
// Its purchase figures are those of the time of the call, whatever the dates
// of the payments and cheques behind them.
#include "app/infrastructure/reports/report_store.h"

#include "app/domain/expense_types.h"
#include "app/domain/records/report_records.h"
#include "app/domain/report_rules.h"
#include "app/infrastructure/reports/report_reads.h"

#include <QHash>

#include <algorithm>
#include <map>
#include <unordered_map>

namespace {

using reports::DateMemo;

struct Invoice {
    LocalDateKey day;
    qint64 company_id = 0;
    QString company_name;
    qint64 due_days = 0;
    OverviewInvoiceRow row;
    std::optional<LocalDateKey> last_event;
};

struct Supplier {
    SupplierSummary summary;
    std::vector<qint64> settlement_days;
    std::vector<OverviewInvoiceRow> invoices;
};

// A period holding more than this share of all invoices reads them, and what
// settles them, in a plain pass over each table instead of through the date index.
constexpr qint64 WIDE_PERIOD_DIVISOR = 2;

void read_invoices(Connection& c, DateMemo& memo, const reports::PeriodKeys& period, const reports::PeriodTexts& texts,
                   std::vector<Invoice>& invoices)
{
    const qint64 in_range = c.scalar_int(QStringLiteral("SELECT COUNT(*) FROM purchase_invoices"
                                                        " WHERE invoice_date BETWEEN ?1 AND ?2"),
                                         texts.from, texts.to)
                                .value_or(0);
    const qint64 all = c.scalar_int(QStringLiteral("SELECT COUNT(*) FROM purchase_invoices")).value_or(0);
    const bool wide = in_range * WIDE_PERIOD_DIVISOR > all;
    invoices.reserve(size_t(in_range));
    Connection::Kept st = c.kept_query(
        wide ? QStringLiteral("SELECT id, company_id, invoice_number, invoice_date, total_amount, due_days, status"
                              " FROM purchase_invoices WHERE +invoice_date BETWEEN ?1 AND ?2")
             : QStringLiteral("SELECT id, company_id, invoice_number, invoice_date, total_amount, due_days, status"
                              " FROM purchase_invoices WHERE invoice_date BETWEEN ?1 AND ?2"
                              " ORDER BY invoice_date DESC, id DESC"),
        texts.from, texts.to);
    const QHash<qint64, QString> companies = reports::company_names(c);
    reports::TextMemo shared;  // dates and states, a few values shared by many rows
    while (st->executeStep()) {
        const LocalDateKey* day = memo.key(reports::raw_text(*st, 3));
        if (!reports::in_period(day, period)) continue;
        invoices.push_back({.day = *day,
                            .company_id = sql::int64(*st, 1),
                            .company_name = companies.value(sql::int64(*st, 1)),
                            .due_days = sql::int64(*st, 5),
                            .row = {.id = sql::int64(*st, 0),
                                    .invoice_number = sql::text(*st, 2),
                                    .invoice_date = shared.text(*st, 3),
                                    .total_amount = sql::int64(*st, 4),
                                    .status = shared.text(*st, 6)}});
    }
    // Newest first by date text and id, as the date index gives them.
    if (wide)
        std::sort(invoices.begin(), invoices.end(), [](const Invoice& a, const Invoice& b) {
            if (a.row.invoice_date != b.row.invoice_date) return a.row.invoice_date > b.row.invoice_date;
            return a.row.id > b.row.id;
        });
    std::unordered_map<qint64, size_t> index;
    index.reserve(invoices.size());
    for (size_t i = 0; i < invoices.size(); ++i) index.emplace(invoices[i].row.id, i);
    // What settles them: payments with their discounts, cleared cheques of both sources.
    const QString settlements[] = {
        wide ? QStringLiteral("SELECT invoice_id, amount + discount_amount, discount_amount, payment_date"
                              " FROM invoice_payments")
             : QStringLiteral("SELECT p.invoice_id, p.amount + p.discount_amount, p.discount_amount, p.payment_date"
                              " FROM invoice_payments p JOIN purchase_invoices pi ON pi.id = p.invoice_id"
                              " WHERE pi.invoice_date BETWEEN ?1 AND ?2"),
        wide ? QStringLiteral("SELECT invoice_id, amount, 0, clearance_date FROM invoice_checks WHERE status = 'cleared'")
             : QStringLiteral("SELECT ic.invoice_id, ic.amount, 0, ic.clearance_date FROM invoice_checks ic"
                              " JOIN purchase_invoices pi ON pi.id = ic.invoice_id"
                              " WHERE ic.status = 'cleared' AND pi.invoice_date BETWEEN ?1 AND ?2"),
        wide ? QStringLiteral("SELECT al.invoice_id, al.amount, 0, pc.clearance_date FROM planned_check_allocations al"
                              " JOIN planned_checks pc ON pc.id = al.check_id WHERE pc.status = 'cleared'")
             : QStringLiteral("SELECT al.invoice_id, al.amount, 0, pc.clearance_date FROM planned_check_allocations al"
                              " JOIN purchase_invoices pi ON pi.id = al.invoice_id JOIN planned_checks pc ON pc.id = al.check_id"
                              " WHERE pc.status = 'cleared' AND pi.invoice_date BETWEEN ?1 AND ?2")};
    for (const QString& query : settlements) {
        Connection::Kept s = wide ? c.kept_query(query) : c.kept_query(query, texts.from, texts.to);
        while (s->executeStep()) {
            auto it = index.find(sql::int64(*s, 0));
            if (it == index.end()) continue;
            Invoice& inv = invoices[it->second];
            inv.row.paid_amount += sql::int64(*s, 1);
            inv.row.discount_amount += sql::int64(*s, 2);
            if (const LocalDateKey* event = memo.key(reports::raw_text(*s, 3)))
                if (!inv.last_event || *event > *inv.last_event) inv.last_event = *event;
        }
    }
}

}  // namespace

PeriodOverview ReportStore::overview(const QString& date_from, const QString& date_to) const
{
    const reports::PeriodKeys period = reports::period_keys(date_from, date_to);
    const reports::PeriodTexts texts = reports::period_texts(period);
    return read([&](Connection& c) {
        DateMemo memo;
        reports::require_readable_check_dates(c, memo);
        PeriodOverview r;
        r.date_from = date_from;
        r.date_to = date_to;
        std::map<LocalDateKey, OverviewDayRow> days;
        auto kept = [&](std::string_view text) -> const LocalDateKey* {
            const LocalDateKey* key = memo.key(text);
            return reports::in_period(key, period) ? key : nullptr;
        };

        Connection::Kept sales = c.kept_query(
            QStringLiteral("SELECT sale_date, COUNT(*), SUM(cash_sales + pos_sales), SUM(insurance_sales),"
                           " SUM(returns_amount) FROM daily_sales WHERE sale_date BETWEEN ?1 AND ?2 GROUP BY sale_date"),
            texts.from, texts.to);
        while (sales->executeStep()) {
            const LocalDateKey* day = kept(reports::raw_text(*sales, 0));
            if (!day) continue;
            const qint64 cash_pos = sql::int64(*sales, 2), insurance = sql::int64(*sales, 3);
            const qint64 returns = sql::int64(*sales, 4);
            r.counts.sales += sql::int64(*sales, 1);
            r.cash_and_pos_sales += cash_pos;
            r.insurance_sales += insurance;
            r.returns += returns;
            days[*day].sales += cash_pos + insurance - returns;
        }
        r.gross_sales = r.cash_and_pos_sales + r.insurance_sales;
        r.net_sales = r.gross_sales - r.returns;

        Connection::Kept claims = c.kept_query(
            QStringLiteral("SELECT s.sale_date, r.amount, r.received_amount FROM insurance_receivables r"
                           " JOIN daily_sales s ON s.id = r.daily_sale_id WHERE s.sale_date BETWEEN ?1 AND ?2"),
            texts.from, texts.to);
        while (claims->executeStep())
            if (kept(reports::raw_text(*claims, 0))) {
                r.counts.receivables += 1;
                r.insurance_outstanding += std::max<qint64>(0, sql::int64(*claims, 1) - sql::int64(*claims, 2));
            }
        Connection::Kept receipts = c.kept_query(
            QStringLiteral("SELECT receipt_date, SUM(amount) FROM insurance_receipts"
                           " WHERE receipt_date BETWEEN ?1 AND ?2 GROUP BY receipt_date"),
            texts.from, texts.to);
        while (receipts->executeStep())
            if (kept(reports::raw_text(*receipts, 0))) r.insurance_receipts += sql::int64(*receipts, 1);

        // Expense rows: (date, category, type, amount), expenses by date and id, then the fees.
        QHash<QString, size_t> category_index;
        qint64 pnl_part = 0;
        auto add_expense = [&](const LocalDateKey& day, const QString& category, const QString& stored_type,
                               qint64 amount) {
            const QString type = reports::expense_type_key(stored_type);
            r.counts.expenses += 1;
            r.expense_total += amount;
            if (reports::affects_profit(type)) pnl_part += amount;
            if (type == UNCLASSIFIED_EXPENSE_TYPE) r.unclassified_expenses += amount;
            auto it = category_index.find(category);
            if (it == category_index.end()) {
                it = category_index.insert(category, r.expense_categories.size());
                r.expense_categories.push_back({.name = category});
            }
            r.expense_categories[*it].count += 1;
            r.expense_categories[*it].amount += amount;
            days[day].expenses += amount;
        };
        Connection::Kept expenses = c.kept_query(
            QStringLiteral("SELECT e.expense_date, COALESCE(c.name, ''), e.accounting_type, e.amount FROM expenses e"
                           " LEFT JOIN expense_categories c ON c.id = e.category_id"
                           " WHERE e.status = 'active' AND e.expense_date BETWEEN ?1 AND ?2"
                           " ORDER BY e.expense_date, e.id"),
            texts.from, texts.to);
        while (expenses->executeStep())
            if (const LocalDateKey* day = kept(reports::raw_text(*expenses, 0)))
                add_expense(*day, sql::text(*expenses, 1), sql::text(*expenses, 2), sql::int64(*expenses, 3));
        for (const ExpenseReportRow& fee : reports::transfer_fee_expenses(c, texts))
            if (const LocalDateKey* day = kept(fee.expense.expense_date.toUtf8().toStdString()))
                add_expense(*day, fee.expense.category_name, fee.expense.accounting_type, fee.expense.amount);
        std::stable_sort(r.expense_categories.begin(), r.expense_categories.end(),
                         [](const CountAmountRow& a, const CountAmountRow& b) { return a.amount > b.amount; });

        // By day, in the order of the covering date index, so no sort runs; transfers between
        // accounts count as movements but neither in nor out.
        Connection::Kept movements = c.kept_query(
            QStringLiteral("SELECT transaction_date, COUNT(*),"
                           " SUM(CASE WHEN entry_kind IN ('internal_transfer_in', 'internal_transfer_out') THEN 0"
                           "     WHEN amount > 0 THEN amount ELSE 0 END),"
                           " SUM(CASE WHEN entry_kind IN ('internal_transfer_in', 'internal_transfer_out') THEN 0"
                           "     WHEN amount < 0 THEN -amount ELSE 0 END),"
                           " SUM(entry_kind NOT IN ('internal_transfer_in', 'internal_transfer_out'))"
                           " FROM account_transactions WHERE transaction_date BETWEEN ?1 AND ?2 GROUP BY transaction_date"),
            texts.from, texts.to);
        while (movements->executeStep()) {
            const LocalDateKey* day = memo.key(reports::raw_text(*movements, 0));
            if (!reports::in_period(day, period)) continue;
            r.counts.transactions += sql::int64(*movements, 1);
            const qint64 in = sql::int64(*movements, 2), out = sql::int64(*movements, 3);
            if (sql::int64(*movements, 4) == 0) continue;  // transfers only
            OverviewDayRow& row = days[*day];
            row.cash_inflow += in;
            row.cash_outflow += out;
            r.cash_inflow += in;
            r.cash_outflow += out;
        }
        r.cash_net = r.cash_inflow - r.cash_outflow;

        Connection::Kept owners = c.kept_query(
            QStringLiteral("SELECT withdrawal_date, SUM(amount) FROM owner_withdrawals"
                           " WHERE status = 'active' AND withdrawal_date BETWEEN ?1 AND ?2 GROUP BY withdrawal_date"),
            texts.from, texts.to);
        while (owners->executeStep())
            if (kept(reports::raw_text(*owners, 0))) r.owner_withdrawals += sql::int64(*owners, 1);
        Connection::Kept loans = c.kept_query(
            QStringLiteral("SELECT payment_date, SUM(principal_amount), SUM(interest_amount) FROM loan_payments"
                           " WHERE payment_date BETWEEN ?1 AND ?2 GROUP BY payment_date"),
            texts.from, texts.to);
        while (loans->executeStep())
            if (kept(reports::raw_text(*loans, 0))) {
                r.loan_principal_paid += sql::int64(*loans, 1);
                r.loan_interest_paid += sql::int64(*loans, 2);
            }
        r.non_pnl_expenses = r.expense_total - pnl_part;
        r.pnl_expenses = pnl_part + r.loan_interest_paid;
        r.managerial_result = r.net_sales - r.pnl_expenses;

        Connection::Kept checks = c.kept_query(
            QStringLiteral("SELECT pc.due_date, pc.amount FROM planned_checks pc"
                           " WHERE pc.status IN ('waiting', 'delivered') AND pc.due_date BETWEEN ?1 AND ?2"
                           "   AND EXISTS (SELECT 1 FROM planned_check_allocations al WHERE al.check_id = pc.id)"
                           " UNION ALL SELECT due_date, amount FROM invoice_checks"
                           " WHERE status IN ('waiting', 'delivered') AND due_date BETWEEN ?1 AND ?2"),
            texts.from, texts.to);
        while (checks->executeStep())
            if (kept(reports::raw_text(*checks, 0))) {
                r.open_check_count += 1;
                r.open_check_amount += sql::int64(*checks, 1);
            }

        std::vector<Invoice> invoices;
        read_invoices(c, memo, period, texts, invoices);
        std::vector<Supplier> suppliers;
        QHash<qint64, size_t> supplier_index;
        std::map<std::pair<int, int>, PurchaseMonthRow> months;
        QHash<QPair<QString, qint64>, std::pair<LocalDateKey, QString>> due_dates;  // by invoice date and term
        for (Invoice& inv : invoices) {
            OverviewInvoiceRow& row = inv.row;
            row.remaining_amount = std::max<qint64>(0, row.total_amount - row.paid_amount);
            std::optional<LocalDateKey> due;
            row.due_date = QStringLiteral("—");
            if (inv.due_days > 0) {
                auto it = due_dates.find({row.invoice_date, inv.due_days});
                if (it == due_dates.end()) {
                    const LocalDateKey key = add_days_key(inv.day, inv.due_days);
                    it = due_dates.insert({row.invoice_date, inv.due_days}, {key, local_key_text(key)});
                }
                due = it->first;
                row.due_date = it->second;
            }
            row.overdue = row.remaining_amount > 0 && due && *due < period.end;
            auto it = supplier_index.find(inv.company_id);
            if (it == supplier_index.end()) {
                it = supplier_index.insert(inv.company_id, suppliers.size());
                suppliers.push_back({.summary = {.company_id = inv.company_id, .company_name = inv.company_name}});
            }
            Supplier& s = suppliers[*it];
            s.summary.invoice_count += 1;
            s.summary.purchase_total += row.total_amount;
            s.summary.paid_total += row.paid_amount;
            s.summary.remaining_total += row.remaining_amount;
            s.summary.discount_total += row.discount_amount;
            if (row.remaining_amount == 0) {
                s.summary.settled_count += 1;
                if (inv.last_event) s.settlement_days.push_back(std::max<qint64>(0, days_between_keys(inv.day, *inv.last_event)));
            } else {
                s.summary.open_count += 1;
            }
            if (row.overdue) {
                s.summary.overdue_count += 1;
                s.summary.overdue_amount += row.remaining_amount;
            }
            r.purchases += row.total_amount;
            r.invoice_paid += row.paid_amount;
            r.invoice_remaining += row.remaining_amount;
            r.counts.invoices += 1;
            PurchaseMonthRow& month = months[{inv.day.year, inv.day.month}];
            month.purchase_total += row.total_amount;
            month.invoice_count += 1;
            days[inv.day].purchases += row.total_amount;
            s.invoices.push_back(std::move(row));
        }
        for (Supplier& s : suppliers) {
            s.summary.average_settlement_days = reports::average_days(s.settlement_days);
            s.summary.discount_rate =
                s.summary.purchase_total == 0 ? 0.0 : double(s.summary.discount_total) * 100.0 / double(s.summary.purchase_total);
            // The invoices were read newest first, by date and id.
            s.summary.invoice_rows = std::move(s.invoices);
            r.purchase_discount_total += s.summary.discount_total;
            r.purchase_overdue_total += s.summary.overdue_amount;
            r.purchase_overdue_count += s.summary.overdue_count;
            r.supplier_rows.push_back(std::move(s.summary));
        }
        std::stable_sort(r.supplier_rows.begin(), r.supplier_rows.end(), [](const auto& a, const auto& b) {
            if (a.purchase_total != b.purchase_total) return a.purchase_total > b.purchase_total;
            return a.company_name < b.company_name;
        });
        for (size_t i = 0; i < r.supplier_rows.size(); ++i) r.supplier_rows[i].rank = qint64(i) + 1;
        for (auto& [ym, month] : months) {
            month.month = reports::month_label(ym.first, ym.second);
            r.purchase_month_rows.push_back(month);
        }
        for (auto& [key, row] : days) {
            row.date = local_key_text(key);
            row.cash_net = row.cash_inflow - row.cash_outflow;
            r.daily_rows.push_back(row);
        }
        return r;
    });
}
