// The period overview: purchases by supplier beside the period's main figures.
// Its purchase figures are those of the time of the call, whatever the dates
// of the payments and cheques behind them.
#include "app/infrastructure/reports/report_store.h"

#include "app/domain/expense_types.h"
#include "app/domain/records/report_records.h"
#include "app/domain/report_rules.h"
#include "app/domain/stored_words.h"
#include "app/infrastructure/purchases/invoice_overview_figures.h"
#include "app/infrastructure/reports/report_reads.h"
#include "app/infrastructure/store/int_rows.h"

#include <QHash>

#include <algorithm>
#include <deque>
#include <map>

namespace {

using reports::DateMemo;
using reports::PeriodDays;

// The day rows by date; rows mostly come day by day, so the last one is kept at hand.
class DayRows {
public:
    OverviewDayRow& at(const LocalDateKey& day)
    {
        if (!m_last || day != m_last_day) {
            m_last = &m_days[day];
            m_last_day = day;
        }
        return *m_last;
    }
    std::map<LocalDateKey, OverviewDayRow>& all() { return m_days; }

private:
    std::map<LocalDateKey, OverviewDayRow> m_days;
    OverviewDayRow* m_last = nullptr;
    LocalDateKey m_last_day;
};

// How a table's rows dated (by text) in the period compare with the rest.
struct DatedShare {
    bool wide = false;   // more than half of them lie in the period
    qint64 in_period = 0;  // how many do: all of them in a narrow period, at least this many in a wide one
};

// A period that holds more than half of a table's rows reads them, and what
// settles them, in a plain pass over each table instead of through the date
// index. The rows in the period and those outside are counted only up to a cap
// that grows fourfold until one count falls short of it: a short period never
// counts the whole history, nor a long one every row of its own.
DatedShare dated_share(Connection& c, const char* table, const char* column, const reports::PeriodTexts& texts)
{
    const QString from_table = QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM %1 WHERE %2 ")
                                   .arg(QString::fromLatin1(table), QString::fromLatin1(column));
    const QString inside = from_table + QStringLiteral("BETWEEN ?1 AND ?2 LIMIT ?3)");
    const QString before = from_table + QStringLiteral("< ?1 LIMIT ?2)");
    const QString after = from_table + QStringLiteral("> ?1 LIMIT ?2)");
    // A period from the first date text to the last holds every row (a date
    // stored as anything but text lies below or above every text): no count of them is needed.
    const QString holds_every = QStringLiteral("SELECT (SELECT MIN(%2) FROM %1) >= ?1 AND (SELECT MAX(%2) FROM %1) <= ?2")
                                    .arg(QString::fromLatin1(table), QString::fromLatin1(column));
    // Both ends are found only when the table has a dated row; the rows are not
    // counted, which would read a whole index (a wide period's reader reserves by its ids).
    if (c.scalar_int(holds_every, texts.from, texts.to).value_or(0) != 0) return {true, 0};
    for (qint64 cap = 4096;; cap *= 4) {
        const qint64 in = c.scalar_int(inside, texts.from, texts.to, cap).value_or(0);
        if (in == 0) return {};
        const qint64 bound = std::min(in, cap);  // the rows outside matter only up to it
        const qint64 early = c.scalar_int(before, texts.from, bound).value_or(0);
        const qint64 late = early >= bound ? 0 : c.scalar_int(after, texts.to, bound - early).value_or(0);
        if (in < cap) return {early + late < in, in};
        if (early + late < cap) return {true, in};  // at least cap inside, fewer outside
    }
}

// The sales by day, dated (by text) in the period, and the claims of those sales.
const char* const SALE_DAYS =
    "SELECT sale_date, COUNT(*), SUM(cash_sales + pos_sales), SUM(insurance_sales), SUM(returns_amount)"
    " FROM daily_sales WHERE sale_date BETWEEN ?1 AND ?2 GROUP BY sale_date";
const char* const SALE_CLAIMS =
    "SELECT r.amount, r.received_amount, s.sale_date FROM insurance_receivables r"
    " JOIN daily_sales s ON s.id = r.daily_sale_id WHERE s.sale_date BETWEEN ?1 AND ?2";
// The same in stored order, for a period holding most sales: no search of the
// sale for each claim nor of the table for each entry of the date index.
const char* const WIDE_SALE_ROWS =
    "SELECT id, sale_date, cash_sales + pos_sales, insurance_sales, returns_amount FROM daily_sales"
    " WHERE +sale_date BETWEEN ?1 AND ?2";
const char* const EVERY_SALE_CLAIM = "SELECT daily_sale_id, amount, received_amount FROM insurance_receivables";

void add_sales(Connection& c, const PeriodDays& kept, const reports::PeriodTexts& texts, PeriodOverview& r,
               DayRows& days)
{
    auto add_sale = [&](const LocalDateKey& day, qint64 count, qint64 cash_pos, qint64 insurance, qint64 returns) {
        r.counts.sales += count;
        r.cash_and_pos_sales += cash_pos;
        r.insurance_sales += insurance;
        r.returns += returns;
        days.at(day).sales += cash_pos + insurance - returns;
    };
    auto add_claim = [&](qint64 amount, qint64 received) {
        r.counts.receivables += 1;
        r.insurance_outstanding += std::max<qint64>(0, amount - received);
    };
    if (!dated_share(c, "daily_sales", "sale_date", texts).wide) {
        Connection::Kept sales = c.kept_query(QString::fromUtf8(SALE_DAYS), texts.from, texts.to);
        while (sales->executeStep())
            if (const LocalDateKey* day = kept(reports::raw_text(*sales, 0)))
                add_sale(*day, sql::int64(*sales, 1), sql::int64(*sales, 2), sql::int64(*sales, 3), sql::int64(*sales, 4));
        Connection::Kept claims = c.kept_query(QString::fromUtf8(SALE_CLAIMS), texts.from, texts.to);
        while (claims->executeStep())
            if (kept(reports::raw_text(*claims, 2))) add_claim(sql::int64(*claims, 0), sql::int64(*claims, 1));
    } else {
        std::vector<qint64> kept_sales;  // ids, in stored order
        IntRows sales(c, QString::fromUtf8(WIDE_SALE_ROWS));
        sales.bind(1, texts.from);
        sales.bind(2, texts.to);
        while (sales.next())
            if (const LocalDateKey* day = kept(sales.text(1))) {
                add_sale(*day, 1, sales[2], sales[3], sales[4]);
                kept_sales.push_back(sales[0]);
            }
        for (IntRows claims(c, QString::fromUtf8(EVERY_SALE_CLAIM)); claims.next();)
            if (std::binary_search(kept_sales.begin(), kept_sales.end(), claims[0])) add_claim(claims[1], claims[2]);
    }
    r.gross_sales = r.cash_and_pos_sales + r.insurance_sales;
    r.net_sales = r.gross_sales - r.returns;
    Connection::Kept receipts = c.kept_query(QStringLiteral("SELECT receipt_date, SUM(amount) FROM insurance_receipts"
                                                            " WHERE receipt_date BETWEEN ?1 AND ?2 GROUP BY receipt_date"),
                                             texts.from, texts.to);
    while (receipts->executeStep())
        if (kept(reports::raw_text(*receipts, 0))) r.insurance_receipts += sql::int64(*receipts, 1);
}

// Expense rows (date, category, type, amount) by date and id, then the fees.
const char* const DATED_EXPENSES =
    "SELECT expense_date, category_id, accounting_type, amount FROM expenses"
    " WHERE status = 'active' AND expense_date BETWEEN ?1 AND ?2 ORDER BY expense_date, id";
// The same in stored order with their ids, for a period holding most expenses.
const char* const WIDE_EXPENSE_ROWS =
    "SELECT id, expense_date, category_id, accounting_type, amount FROM expenses"
    " WHERE status = 'active' AND +expense_date BETWEEN ?1 AND ?2";

// The expenses of one category and type text read in stored order, and the
// first of them in the order of date text and id.
struct ExpenseKind {
    qint64 category = 0;
    const QString* type = nullptr;
    std::string first_date;
    qint64 first_id = 0;
    qint64 count = 0, amount = 0;
};

// The expenses of a period holding most of them by category and type text, in
// order of their first expense by date text and id, as the date index gives them.
std::vector<ExpenseKind> wide_expense_kinds(Connection& c, const PeriodDays& kept, const reports::PeriodTexts& texts,
                                            reports::TextMemo& types, DayRows& days)
{
    std::vector<ExpenseKind> kinds;
    std::map<std::pair<qint64, const QString*>, size_t> places;
    size_t last = 0;
    IntRows st(c, QString::fromUtf8(WIDE_EXPENSE_ROWS));
    st.bind(1, texts.from);
    st.bind(2, texts.to);
    while (st.next()) {
        const std::string_view date = st.text(1);
        const LocalDateKey* day = kept(date);
        if (!day) continue;
        const qint64 id = st[0], category = st[2], amount = st[4];
        const QString* type = &types.text(st.text(3));
        if (kinds.empty() || kinds[last].category != category || kinds[last].type != type) {
            const auto [it, added] = places.try_emplace({category, type}, kinds.size());
            if (added) kinds.push_back({.category = category, .type = type, .first_date = std::string(date), .first_id = id});
            last = it->second;
        }
        ExpenseKind& kind = kinds[last];
        if (const int order = date.compare(kind.first_date); order < 0 || (order == 0 && id < kind.first_id)) {
            kind.first_date.assign(date);
            kind.first_id = id;
        }
        kind.count += 1;
        kind.amount += amount;
        days.at(*day).expenses += amount;
    }
    std::sort(kinds.begin(), kinds.end(), [](const ExpenseKind& a, const ExpenseKind& b) {
        return a.first_date != b.first_date ? a.first_date < b.first_date : a.first_id < b.first_id;
    });
    return kinds;
}

// The period's expenses and the transfers' fees by category, type and day;
// returns the part that counts against profit. Categories and types are few:
// each distinct text is placed and classed once, in the order of the first
// expense that has it.
qint64 add_expenses(Connection& c, const PeriodDays& kept, const reports::PeriodTexts& texts, PeriodOverview& r,
                    DayRows& days)
{
    struct ExpenseClass {
        size_t category;
        bool pnl;
        bool unclassified;
    };
    QHash<QString, size_t> category_index;
    auto expense_class = [&](const QString& category, const QString& stored_type) {
        auto it = category_index.find(category);
        if (it == category_index.end()) {
            it = category_index.insert(category, r.expense_categories.size());
            r.expense_categories.push_back({.name = category});
        }
        const QString type = reports::expense_type_key(stored_type);
        return ExpenseClass{*it, reports::affects_profit(type), type == UNCLASSIFIED_EXPENSE_TYPE};
    };
    qint64 pnl_part = 0;
    auto add = [&](const ExpenseClass& kind, qint64 count, qint64 amount) {
        r.counts.expenses += count;
        r.expense_total += amount;
        if (kind.pnl) pnl_part += amount;
        if (kind.unclassified) r.unclassified_expenses += amount;
        r.expense_categories[kind.category].count += count;
        r.expense_categories[kind.category].amount += amount;
    };
    // The few categories' names are read once, not joined to every row.
    const QHash<qint64, QString> category_names = reports::expense_category_names(c);
    reports::TextMemo types;
    if (dated_share(c, "expenses", "expense_date", texts).wide) {
        for (const ExpenseKind& kind : wide_expense_kinds(c, kept, texts, types, days))
            add(expense_class(category_names.value(kind.category), *kind.type), kind.count, kind.amount);
    } else {
        Connection::Kept expenses = c.kept_query(QString::fromUtf8(DATED_EXPENSES), texts.from, texts.to);
        std::map<std::pair<qint64, const QString*>, ExpenseClass> classes;
        while (expenses->executeStep())
            if (const LocalDateKey* day = kept(reports::raw_text(*expenses, 0))) {
                const qint64 category = sql::int64(*expenses, 1);
                const QString& type = types.text(*expenses, 2);
                auto it = classes.find({category, &type});
                if (it == classes.end())
                    it = classes.emplace(std::pair{category, &type}, expense_class(category_names.value(category), type)).first;
                const qint64 amount = sql::int64(*expenses, 3);
                add(it->second, 1, amount);
                days.at(*day).expenses += amount;
            }
    }
    for (const ExpenseReportRow& fee : reports::transfer_fee_expenses(c, texts))
        if (const LocalDateKey* day = kept(fee.expense.expense_date.toUtf8().toStdString())) {
            add(expense_class(fee.expense.category_name, fee.expense.accounting_type), 1, fee.expense.amount);
            days.at(*day).expenses += fee.expense.amount;
        }
    std::stable_sort(r.expense_categories.begin(), r.expense_categories.end(),
                     [](const CountAmountRow& a, const CountAmountRow& b) { return a.amount > b.amount; });
    return pnl_part;
}

// The movements by day from their kept sums by date text; transfers between
// accounts count as movements but neither in nor out.
void add_movements(Connection& c, DateMemo& memo, const reports::PeriodKeys& period, const reports::PeriodTexts& texts,
                   PeriodOverview& r, DayRows& days)
{
    Connection::Kept rows = c.kept_query(QStringLiteral("SELECT transaction_date, moves, counted, inflow, outflow"
                                                        " FROM movement_day_figures WHERE transaction_date BETWEEN ?1 AND ?2"),
                                         texts.from, texts.to);
    while (rows->executeStep()) {
        const LocalDateKey* day = memo.key(reports::raw_text(*rows, 0));
        if (!reports::in_period(day, period)) continue;
        r.counts.transactions += sql::int64(*rows, 1);
        if (sql::int64(*rows, 2) == 0) continue;  // transfers only
        const qint64 in = sql::int64(*rows, 3), out = sql::int64(*rows, 4);
        OverviewDayRow& row = days.at(*day);
        row.cash_inflow += in;
        row.cash_outflow += out;
        r.cash_inflow += in;
        r.cash_outflow += out;
    }
}

// A period's invoice as its purchases count it.
struct Purchase {
    qint64 id = 0, company_id = 0, due_days = 0;
    qint64 total_amount = 0, paid_amount = 0, discount_amount = 0;
    LocalDateKey day;
    std::optional<LocalDateKey> last_event;  // the latest date of what settled it
};

// A supplier's figures as its invoices are summed, and its newest invoice by
// date text and id, which places it before the suppliers are ranked.
struct Supplier {
    SupplierSummary summary;
    qint64 settlement_days = 0, settlements = 0;  // of the settled invoices with an event
    std::string newest_date;
    qint64 newest_id = 0;
};

// The purchases by supplier, month and day, summed invoice by invoice in any
// order; each invoice counts as overdue when it still owes and its due date
// lies before the period's end.
class PurchaseSums {
public:
    PurchaseSums(PeriodOverview& r, const LocalDateKey& period_end, DayRows& days)
        : m_r(r), m_period_end(period_end), m_days(days)
    {
    }

    void add(const Purchase& p, std::string_view date)
    {
        Supplier& s = supplier(p.company_id);
        if (s.summary.invoice_count == 0 || date > s.newest_date || (date == s.newest_date && p.id > s.newest_id)) {
            s.newest_date.assign(date);
            s.newest_id = p.id;
        }
        const qint64 remaining = std::max<qint64>(0, p.total_amount - p.paid_amount);
        const bool overdue = remaining > 0 && p.due_days > 0 && add_days_key(p.day, p.due_days) < m_period_end;
        SupplierSummary& sum = s.summary;
        sum.invoice_count += 1;
        sum.purchase_total += p.total_amount;
        sum.paid_total += p.paid_amount;
        sum.remaining_total += remaining;
        sum.discount_total += p.discount_amount;
        if (remaining == 0) {
            sum.settled_count += 1;
            if (p.last_event) {
                s.settlement_days += std::max<qint64>(0, days_between_keys(p.day, *p.last_event));
                s.settlements += 1;
            }
        } else {
            sum.open_count += 1;
        }
        if (overdue) {
            sum.overdue_count += 1;
            sum.overdue_amount += remaining;
        }
        m_r.purchases += p.total_amount;
        m_r.invoice_paid += p.paid_amount;
        m_r.invoice_remaining += remaining;
        m_r.counts.invoices += 1;
        if (!m_month || m_month_key != std::pair{p.day.year, p.day.month}) {
            m_month_key = {p.day.year, p.day.month};
            m_month = &m_months[m_month_key];
        }
        m_month->purchase_total += p.total_amount;
        m_month->invoice_count += 1;
        m_days.at(p.day).purchases += p.total_amount;
    }

    // The suppliers ranked, in order of their newest invoice where they tie,
    // and the months in order.
    void finish(const QHash<qint64, QString>& companies)
    {
        std::vector<Supplier*> ranked;
        ranked.reserve(m_suppliers.size());
        for (Supplier& s : m_suppliers) {
            s.summary.company_name = companies.value(s.summary.company_id);
            ranked.push_back(&s);
        }
        std::sort(ranked.begin(), ranked.end(), [](const Supplier* a, const Supplier* b) {
            return a->newest_date != b->newest_date ? a->newest_date > b->newest_date : a->newest_id > b->newest_id;
        });
        std::stable_sort(ranked.begin(), ranked.end(), [](const Supplier* a, const Supplier* b) {
            const SupplierSummary& x = a->summary;
            const SupplierSummary& y = b->summary;
            if (x.purchase_total != y.purchase_total) return x.purchase_total > y.purchase_total;
            return x.company_name < y.company_name;
        });
        m_r.supplier_rows.reserve(ranked.size());
        for (Supplier* s : ranked) {
            SupplierSummary& sum = s->summary;
            sum.average_settlement_days = reports::average_days(s->settlement_days, s->settlements);
            sum.discount_rate = sum.purchase_total == 0 ? 0.0 : double(sum.discount_total) * 100.0 / double(sum.purchase_total);
            m_r.purchase_discount_total += sum.discount_total;
            m_r.purchase_overdue_total += sum.overdue_amount;
            m_r.purchase_overdue_count += sum.overdue_count;
            sum.rank = qint64(m_r.supplier_rows.size()) + 1;
            m_r.supplier_rows.push_back(std::move(sum));
        }
        for (auto& [ym, month] : m_months) {
            month.month = reports::month_label(ym.first, ym.second);
            m_r.purchase_month_rows.push_back(month);
        }
    }

private:
    Supplier& supplier(qint64 company_id)
    {
        if (m_last && m_last->summary.company_id == company_id) return *m_last;
        auto it = m_index.find(company_id);
        if (it == m_index.end()) {
            it = m_index.insert(company_id, m_suppliers.size());
            m_suppliers.push_back({.summary = {.company_id = company_id}});
        }
        return *(m_last = &m_suppliers[*it]);
    }

    PeriodOverview& m_r;
    const LocalDateKey m_period_end;
    DayRows& m_days;
    std::deque<Supplier> m_suppliers;  // stays in place as it grows
    QHash<qint64, size_t> m_index;
    Supplier* m_last = nullptr;
    std::map<std::pair<int, int>, PurchaseMonthRow> m_months;
    PurchaseMonthRow* m_month = nullptr;
    std::pair<int, int> m_month_key;
};

const QString NO_DUE_DATE = QStringLiteral("—");

// An invoice whose dates of settlement are not all in the store's own form,
// or that lacks its kept row: its discounts and latest date are read from its
// own rows once the pass is over.
struct LateInvoice {
    Purchase purchase;
    std::string date;
};

void add_late_invoices(Connection& c, DateMemo& memo, std::vector<LateInvoice>& late, PurchaseSums& sums)
{
    for (LateInvoice& inv : late) {
        Purchase& p = inv.purchase;
        p.last_event.reset();
        Connection::Kept events = c.kept_query(store::invoice_event_dates_query(), p.id);
        while (events->executeStep())
            if (const LocalDateKey* event = memo.key(reports::raw_text(*events, 0)))
                if (!p.last_event || *event > *p.last_event) p.last_event = *event;
        p.discount_amount =
            c.scalar_int(QStringLiteral("SELECT COALESCE(SUM(discount_amount), 0) FROM invoice_payments WHERE invoice_id = ?1"),
                         p.id)
                .value_or(0);
        sums.add(p, inv.date);
    }
}

// The period's purchases from the kept figures of its invoices. A period that
// holds most invoices reads the two kept tables side by side in stored order;
// a short one leads from its invoices through the date index.
void add_purchases(Connection& c, DateMemo& memo, const reports::PeriodKeys& period, const reports::PeriodTexts& texts,
                   PeriodOverview& r, DayRows& days)
{
    PurchaseSums sums(r, period.end, days);
    std::vector<LateInvoice> late;
    // The kept latest dates of the three sources are in the store's own form or none.
    auto take = [&](Purchase& p, std::string_view date, std::initializer_list<std::string_view> last_dates,
                    qint64 odd_dates) {
        if (odd_dates != 0) {
            late.push_back({p, std::string(date)});
            return;
        }
        for (const std::string_view last : last_dates)
            if (!last.empty())
                if (const LocalDateKey* event = memo.key(last); event && (!p.last_event || *event > *p.last_event))
                    p.last_event = *event;
        sums.add(p, date);
    };
    if (dated_share(c, "purchase_invoices", "invoice_date", texts).wide) {
        IntRows kept(c, QStringLiteral("SELECT invoice_id, invoice_date, due_days, discount_amount, payment_last, check_last,"
                                       " plan_last, payment_odd + check_odd + plan_odd FROM invoice_overview_figures"
                                       " WHERE +invoice_date BETWEEN ?1 AND ?2 ORDER BY invoice_id"));
        kept.bind(1, texts.from);
        kept.bind(2, texts.to);
        IntRows settled(c, QStringLiteral("SELECT invoice_id, company_id, total_amount, direct_paid + plan_paid"
                                          " FROM invoice_settlement_figures ORDER BY invoice_id"));
        bool more = settled.next();
        while (kept.next()) {
            const std::string_view date = kept.text(1);
            const LocalDateKey* day = memo.key(date);
            if (!reports::in_period(day, period)) continue;
            const qint64 id = kept[0];
            while (more && settled[0] < id) more = settled.next();
            Purchase p{.id = id, .due_days = kept[2], .discount_amount = kept[3], .day = *day};
            if (more && settled[0] == id) {
                p.company_id = settled[1];
                p.total_amount = settled[2];
                p.paid_amount = settled[3];
            } else if (auto invoice = c.kept_query(QStringLiteral("SELECT company_id, total_amount FROM purchase_invoices"
                                                                   " WHERE id = ?1"),
                                                    id);
                       invoice->executeStep()) {
                // No kept settlement: it reads as unsettled, as everywhere else.
                p.company_id = sql::int64(*invoice, 0);
                p.total_amount = sql::int64(*invoice, 1);
            } else {
                continue;
            }
            take(p, date, {kept.text(4), kept.text(5), kept.text(6)}, kept[7]);
        }
    } else {
        Connection::Kept st = c.kept_query(
            QStringLiteral("SELECT pi.id, pi.company_id, pi.invoice_date, pi.total_amount, pi.due_days,"
                           " COALESCE(k.direct_paid + k.plan_paid, 0), COALESCE(o.discount_amount, 0),"
                           " o.payment_last, o.check_last, o.plan_last, COALESCE(o.payment_odd + o.check_odd + o.plan_odd, 1)"
                           " FROM purchase_invoices pi LEFT JOIN invoice_settlement_figures k ON k.invoice_id = pi.id"
                           " LEFT JOIN invoice_overview_figures o ON o.invoice_id = pi.id"
                           " WHERE pi.invoice_date BETWEEN ?1 AND ?2"),
            texts.from, texts.to);
        while (st->executeStep()) {
            const std::string_view date = reports::raw_text(*st, 2);
            const LocalDateKey* day = memo.key(date);
            if (!reports::in_period(day, period)) continue;
            Purchase p{.id = sql::int64(*st, 0),
                       .company_id = sql::int64(*st, 1),
                       .due_days = sql::int64(*st, 4),
                       .total_amount = sql::int64(*st, 3),
                       .paid_amount = sql::int64(*st, 5),
                       .discount_amount = sql::int64(*st, 6),
                       .day = *day};
            take(p, date, {reports::raw_text(*st, 7), reports::raw_text(*st, 8), reports::raw_text(*st, 9)},
                 sql::int64(*st, 10));
        }
    }
    add_late_invoices(c, memo, late, sums);
    sums.finish(reports::company_names(c));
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
        DayRows days;
        const PeriodDays kept{memo, period};
        add_sales(c, kept, texts, r, days);
        const qint64 pnl_part = add_expenses(c, kept, texts, r, days);

        add_movements(c, memo, period, texts, r, days);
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

        add_purchases(c, memo, period, texts, r, days);
        r.daily_rows.reserve(days.all().size());
        for (auto& [key, row] : days.all()) {
            row.date = local_key_text(key);
            row.cash_net = row.cash_inflow - row.cash_outflow;
            r.daily_rows.push_back(std::move(row));
        }
        return r;
    });
}

std::vector<OverviewInvoiceRow> ReportStore::overview_invoice_rows(qint64 company_id, const QString& date_from,
                                                                  const QString& date_to) const
{
    const reports::PeriodKeys period = reports::period_keys(date_from, date_to);
    const reports::PeriodTexts texts = reports::period_texts(period);
    return read([&](Connection& c) {
        DateMemo memo;
        reports::TextMemo states;
        std::vector<OverviewInvoiceRow> rows;
        // Newest first by date text and id, as the overview places its suppliers.
        Connection::Kept st = c.kept_query(
            QStringLiteral("SELECT pi.id, pi.invoice_number, pi.invoice_date, pi.total_amount, pi.due_days, pi.status,"
                           " COALESCE(k.direct_paid + k.plan_paid, 0),"
                           " COALESCE(o.discount_amount, (SELECT SUM(p.discount_amount) FROM invoice_payments p"
                           "  WHERE p.invoice_id = pi.id), 0)"
                           " FROM purchase_invoices pi LEFT JOIN invoice_settlement_figures k ON k.invoice_id = pi.id"
                           " LEFT JOIN invoice_overview_figures o ON o.invoice_id = pi.id"
                           " WHERE pi.company_id = ?3 AND pi.invoice_date BETWEEN ?1 AND ?2"
                           " ORDER BY pi.invoice_date DESC, pi.id DESC"),
            texts.from, texts.to, company_id);
        while (st->executeStep()) {
            const LocalDateKey* day = memo.key(reports::raw_text(*st, 2));
            if (!reports::in_period(day, period)) continue;
            const qint64 total = sql::int64(*st, 3), due_days = sql::int64(*st, 4), paid = sql::int64(*st, 6);
            const qint64 remaining = std::max<qint64>(0, total - paid);
            OverviewInvoiceRow& row = rows.emplace_back(OverviewInvoiceRow{.id = sql::int64(*st, 0),
                                                                           .invoice_number = sql::text(*st, 1),
                                                                           .invoice_date = sql::text(*st, 2),
                                                                           .due_date = NO_DUE_DATE,
                                                                           .total_amount = total,
                                                                           .paid_amount = paid,
                                                                           .remaining_amount = remaining,
                                                                           .discount_amount = sql::int64(*st, 7),
                                                                           .status = states.text(*st, 5)});
            if (due_days > 0) {
                const LocalDateKey due = add_days_key(*day, due_days);
                row.due_date = local_key_text(due);
                row.overdue = remaining > 0 && due < period.end;
            }
        }
        return rows;
    });
}
