// The period overview: purchases by supplier beside the period's main figures.
// Its purchase figures are those of the time of the call, whatever the dates
// of the payments and cheques behind them.
#include "app/infrastructure/reports/report_store.h"

#include "app/domain/expense_types.h"
#include "app/domain/records/report_records.h"
#include "app/domain/report_rules.h"
#include "app/domain/stored_words.h"
#include "app/infrastructure/reports/report_reads.h"
#include "app/infrastructure/store/int_rows.h"

#include <QHash>

#include <algorithm>
#include <map>
#include <numeric>
#include <unordered_map>

namespace {

using reports::DateMemo;
using reports::PeriodDays;

// A period's invoice as read; its row of the report is made once its supplier's
// place is known. Kept small, as a long period holds a great many.
struct Invoice {
    LocalDateKey day;
    qint64 id = 0;
    qint64 company_id = 0;
    qint64 due_days = 0;
    qint64 total_amount = 0, paid_amount = 0, discount_amount = 0;
    std::optional<LocalDateKey> last_event;
    const QString* date = nullptr;    // shared by the invoices of the day
    const QString* status = nullptr;  // shared by the invoices of the state
    quint32 number_at = 0, number_size = 0;  // in the numbers' buffer

    void settle(qint64 paid, qint64 discount, const LocalDateKey* event)
    {
        paid_amount += paid;
        discount_amount += discount;
        if (event && (!last_event || *event > *last_event)) last_event = *event;
    }
};

// The invoices' texts: dates and states shared, numbers in one buffer.
struct InvoiceTexts {
    reports::TextMemo dates, states;
    std::string numbers;

    QString number(quint32 at, quint32 size) const { return QString::fromUtf8(numbers.data() + at, qsizetype(size)); }
};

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

// At most how many rows a wide read of the invoices gives, from the span of
// their ids (two seeks, not a count over an index), up to a bound past which
// the buffer grows as it is filled.
qint64 invoice_rows_bound(Connection& c, const DatedShare& share)
{
    constexpr qint64 LARGEST_RESERVE = qint64(1) << 18;
    const qint64 span = c.scalar_int(QStringLiteral("SELECT (SELECT MAX(id) FROM purchase_invoices)"
                                                    " - (SELECT MIN(id) FROM purchase_invoices) + 1"))
                            .value_or(0);
    return std::max(share.in_period, std::clamp<qint64>(span, 0, LARGEST_RESERVE));
}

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

// Newest first by date text and id, as the date index gives them. Rows share
// their date texts, so each distinct one is ranked once and rows compare as numbers.
std::vector<size_t> newest_first(const std::vector<Invoice>& invoices)
{
    std::unordered_map<const QString*, quint32> slot_of;
    std::vector<const QString*> distinct;
    std::vector<quint32> slot(invoices.size());
    for (size_t i = 0; i < invoices.size(); ++i) {
        const QString* date = invoices[i].date;
        const auto [it, added] = slot_of.try_emplace(date, quint32(distinct.size()));
        if (added) distinct.push_back(date);
        slot[i] = it->second;
    }
    std::vector<quint32> by_text(distinct.size());
    std::iota(by_text.begin(), by_text.end(), quint32(0));
    std::sort(by_text.begin(), by_text.end(), [&](quint32 a, quint32 b) { return *distinct[a] < *distinct[b]; });
    std::vector<quint32> rank(distinct.size());
    for (size_t k = 0; k < by_text.size(); ++k)
        rank[by_text[k]] = k > 0 && *distinct[by_text[k]] == *distinct[by_text[k - 1]] ? rank[by_text[k - 1]] : quint32(k);
    struct Place {
        quint32 rank;
        qint64 id;
        size_t row;
    };
    std::vector<Place> places(invoices.size());
    for (size_t i = 0; i < invoices.size(); ++i) places[i] = {rank[slot[i]], invoices[i].id, i};
    std::sort(places.begin(), places.end(),
              [](const Place& a, const Place& b) { return a.rank != b.rank ? a.rank > b.rank : a.id > b.id; });
    std::vector<size_t> order(places.size());
    for (size_t i = 0; i < places.size(); ++i) order[i] = places[i].row;
    return order;
}

// The period's invoices by id: a plain table where the ids lie close together,
// as a period's mostly do, else a hash.
class InvoiceIndex {
public:
    explicit InvoiceIndex(std::vector<Invoice>& invoices) : m_invoices(invoices)
    {
        if (invoices.empty()) return;
        const auto [first, last] = std::minmax_element(invoices.begin(), invoices.end(),
                                                       [](const Invoice& a, const Invoice& b) { return a.id < b.id; });
        m_places.span(first->id, last->id, 4 * quint64(invoices.size()) + 64);
        for (size_t i = 0; i < invoices.size(); ++i) m_places[invoices[i].id] = i;
    }

    Invoice* find(qint64 id)
    {
        const size_t at = m_places.value(id);
        return at == NONE ? nullptr : &m_invoices[at];
    }

private:
    static constexpr size_t NONE = ~size_t(0);
    std::vector<Invoice>& m_invoices;
    reports::ById<size_t> m_places{NONE};
};

// The allocations of cleared planned cheques, each finding its cheque among
// those read from the narrow clearance index instead of by a search of the table.
void add_cleared_allocations(Connection& c, DateMemo& memo, InvoiceIndex& index)
{
    std::vector<std::pair<qint64, const LocalDateKey*>> cleared;  // id, clearance date
    qint64 low = 0, high = -1;
    for (IntRows checks(c, QStringLiteral("SELECT id, status, clearance_date FROM planned_checks")); checks.next();)
        if (checks.text(1) == check_status::CLEARED.data()) {
            const qint64 id = checks[0];
            low = cleared.empty() ? id : std::min(low, id);
            high = cleared.empty() ? id : std::max(high, id);
            cleared.emplace_back(id, memo.key(checks.text(2)));
        }
    reports::ById<qint32> place(-1);  // each cleared cheque's place in the list, by id
    if (!cleared.empty()) place.span(low, high, 4 * quint64(cleared.size()) + 64);
    for (size_t i = 0; i < cleared.size(); ++i) place[cleared[i].first] = qint32(i);
    auto find = [&](qint64 id) -> const std::pair<qint64, const LocalDateKey*>* {
        const qint32 at = place.value(id);
        return at < 0 ? nullptr : &cleared[size_t(at)];
    };
    // By invoice, as the invoices lie: the lookups in the long list go forward, those in the short one jump.
    for (IntRows al(c, QStringLiteral("SELECT check_id, invoice_id, amount FROM planned_check_allocations ORDER BY invoice_id"));
         al.next();)
        if (const auto* check = find(al[0]))
            if (Invoice* inv = index.find(al[1])) inv->settle(al[2], 0, check->second);
}

// What settles the invoices: payments with their discounts, cleared cheques of
// both sources. A narrow period leads from its invoices through the date index;
// the planner would otherwise start from every cleared cheque of the file.
void add_settlements(Connection& c, DateMemo& memo, bool wide, const reports::PeriodTexts& texts, InvoiceIndex& index)
{
    const QString settlements[] = {
        wide ? QStringLiteral("SELECT invoice_id, amount + discount_amount, discount_amount, payment_date"
                              " FROM invoice_payments")
             : QStringLiteral("SELECT p.invoice_id, p.amount + p.discount_amount, p.discount_amount, p.payment_date"
                              " FROM invoice_payments p JOIN purchase_invoices pi ON pi.id = p.invoice_id"
                              " WHERE pi.invoice_date BETWEEN ?1 AND ?2"),
        wide ? QStringLiteral("SELECT invoice_id, amount, 0, clearance_date FROM invoice_checks WHERE status = 'cleared'")
             : QStringLiteral("SELECT ic.invoice_id, ic.amount, 0, ic.clearance_date FROM purchase_invoices pi"
                              " CROSS JOIN invoice_checks ic ON ic.invoice_id = pi.id"
                              " WHERE ic.status = 'cleared' AND pi.invoice_date BETWEEN ?1 AND ?2"),
        // A wide period takes the allocations after the loop.
        wide ? QString()
             : QStringLiteral("SELECT al.invoice_id, al.amount, 0, pc.clearance_date FROM purchase_invoices pi"
                              " CROSS JOIN planned_check_allocations al ON al.invoice_id = pi.id"
                              " CROSS JOIN planned_checks pc ON pc.id = al.check_id"
                              " WHERE pc.status = 'cleared' AND pi.invoice_date BETWEEN ?1 AND ?2")};
    for (const QString& query : settlements) {
        if (query.isEmpty()) continue;
        reports::PeriodRows s(c, query, wide, wide ? nullptr : &texts);
        while (s.next())
            if (Invoice* inv = index.find(s[0])) inv->settle(s[1], s[2], memo.key(s.text(3)));
    }
    if (wide) add_cleared_allocations(c, memo, index);
}

// The period's invoices with what settles them; order lists them newest first.
void read_invoices(Connection& c, DateMemo& memo, const reports::PeriodKeys& period, const reports::PeriodTexts& texts,
                   InvoiceTexts& invoice_texts, std::vector<Invoice>& invoices, std::vector<size_t>& order)
{
    const DatedShare share = dated_share(c, "purchase_invoices", "invoice_date", texts);
    const bool wide = share.wide;
    invoices.reserve(size_t(wide ? invoice_rows_bound(c, share) : share.in_period));
    reports::PeriodRows st(c,
                           wide ? QStringLiteral("SELECT id, company_id, invoice_number, invoice_date, total_amount,"
                                                 " due_days, status FROM purchase_invoices"
                                                 " WHERE +invoice_date BETWEEN ?1 AND ?2")
                                : QStringLiteral("SELECT id, company_id, invoice_number, invoice_date, total_amount,"
                                                 " due_days, status FROM purchase_invoices"
                                                 " WHERE invoice_date BETWEEN ?1 AND ?2 ORDER BY invoice_date DESC, id DESC"),
                           wide, &texts);
    while (st.next()) {
        const std::string_view date = st.text(3);
        const LocalDateKey* day = memo.key(date);
        if (!reports::in_period(day, period)) continue;
        const std::string_view number = st.text(2);
        invoices.push_back({.day = *day,
                            .id = st[0],
                            .company_id = st[1],
                            .due_days = st[5],
                            .total_amount = st[4],
                            .date = &invoice_texts.dates.text(date),
                            .status = &invoice_texts.states.text(st.text(6)),
                            .number_at = quint32(invoice_texts.numbers.size()),
                            .number_size = quint32(number.size())});
        invoice_texts.numbers.append(number);
    }
    // The rows stay where they were read; only their order is sorted.
    if (wide) {
        order = newest_first(invoices);
    } else {
        order.resize(invoices.size());
        std::iota(order.begin(), order.end(), size_t(0));
    }
    InvoiceIndex index(invoices);
    add_settlements(c, memo, wide, texts, index);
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

// Due dates by term, for one invoice day at a time as the invoices come day by day.
class DueDates {
public:
    struct Due {
        qint64 days;
        LocalDateKey key;
        const QString* text;  // one text per due date, whatever the invoice day
    };

    const Due& of(const LocalDateKey& day, qint64 due_days)
    {
        if (m_day != day) {
            m_day = day;
            m_terms.clear();
        }
        for (const Due& d : m_terms)
            if (d.days == due_days) return d;
        const LocalDateKey key = add_days_key(day, due_days);
        QString& text = m_texts[key];
        if (text.isNull()) text = local_key_text(key);
        return m_terms.emplace_back(Due{due_days, key, &text});
    }

private:
    std::optional<LocalDateKey> m_day;
    std::vector<Due> m_terms;
    std::map<LocalDateKey, QString> m_texts;
};

const QString NO_DUE_DATE = QStringLiteral("—");

// What an invoice's row shows, gathered by supplier as the invoices are summed:
// the rows are then made from one supplier's seeds after another, read in order,
// not from the invoices, which lie in the order they were read.
struct RowSeed {
    qint64 id = 0;
    qint64 total_amount = 0, paid_amount = 0, discount_amount = 0;
    const QString* date = nullptr;
    const QString* due = nullptr;
    const QString* status = nullptr;
    quint32 number_at = 0, number_size = 0;
    bool overdue = false;
};

// A supplier's figures as its invoices are summed, and its rows' seeds newest first.
struct Supplier {
    SupplierSummary summary;
    qint64 settlement_days = 0, settlements = 0;  // of the settled invoices with an event
    std::vector<RowSeed> seeds;
};

// The purchases by supplier, month and day, newest invoice first: each
// invoice's due date and whether it is overdue are kept for its row. The
// suppliers come in order of their newest invoice.
void sum_purchases(PeriodOverview& r, const std::vector<Invoice>& invoices, const std::vector<size_t>& order,
                   const QHash<qint64, QString>& companies, const LocalDateKey& period_end, DueDates& due_dates,
                   std::vector<Supplier>& suppliers, DayRows& days)
{
    QHash<qint64, size_t> supplier_index;
    std::map<std::pair<int, int>, PurchaseMonthRow> months;
    PurchaseMonthRow* month_row = nullptr;
    std::pair<int, int> month_key;
    for (const size_t i : order) {
        const Invoice& inv = invoices[i];
        auto it = supplier_index.find(inv.company_id);
        if (it == supplier_index.end()) {
            it = supplier_index.insert(inv.company_id, suppliers.size());
            suppliers.push_back({.summary = {.company_id = inv.company_id, .company_name = companies.value(inv.company_id)}});
        }
        Supplier& s = suppliers[*it];
        const qint64 remaining = std::max<qint64>(0, inv.total_amount - inv.paid_amount);
        RowSeed& seed = s.seeds.emplace_back(RowSeed{.id = inv.id,
                                                     .total_amount = inv.total_amount,
                                                     .paid_amount = inv.paid_amount,
                                                     .discount_amount = inv.discount_amount,
                                                     .date = inv.date,
                                                     .due = &NO_DUE_DATE,
                                                     .status = inv.status,
                                                     .number_at = inv.number_at,
                                                     .number_size = inv.number_size});
        if (inv.due_days > 0) {
            const DueDates::Due& term = due_dates.of(inv.day, inv.due_days);
            seed.due = term.text;
            seed.overdue = remaining > 0 && term.key < period_end;
        }
        s.summary.invoice_count += 1;
        s.summary.purchase_total += inv.total_amount;
        s.summary.paid_total += inv.paid_amount;
        s.summary.remaining_total += remaining;
        s.summary.discount_total += inv.discount_amount;
        if (remaining == 0) {
            s.summary.settled_count += 1;
            if (inv.last_event) {
                s.settlement_days += std::max<qint64>(0, days_between_keys(inv.day, *inv.last_event));
                s.settlements += 1;
            }
        } else {
            s.summary.open_count += 1;
        }
        if (seed.overdue) {
            s.summary.overdue_count += 1;
            s.summary.overdue_amount += remaining;
        }
        r.purchases += inv.total_amount;
        r.invoice_paid += inv.paid_amount;
        r.invoice_remaining += remaining;
        r.counts.invoices += 1;
        if (!month_row || month_key != std::pair{inv.day.year, inv.day.month}) {
            month_key = {inv.day.year, inv.day.month};
            month_row = &months[month_key];
        }
        month_row->purchase_total += inv.total_amount;
        month_row->invoice_count += 1;
        days.at(inv.day).purchases += inv.total_amount;
    }
    for (auto& [ym, month] : months) {
        month.month = reports::month_label(ym.first, ym.second);
        r.purchase_month_rows.push_back(month);
    }
}

// The suppliers' rows, ranked, each supplier's invoice rows made once in their
// place, one supplier after another: the rows of a list and their numbers lie
// together, and are freed together.
void add_supplier_rows(PeriodOverview& r, const InvoiceTexts& texts, std::vector<Supplier>& suppliers)
{
    std::vector<size_t> ranked(suppliers.size());
    std::iota(ranked.begin(), ranked.end(), size_t(0));
    std::stable_sort(ranked.begin(), ranked.end(), [&](size_t a, size_t b) {
        const SupplierSummary& x = suppliers[a].summary;
        const SupplierSummary& y = suppliers[b].summary;
        if (x.purchase_total != y.purchase_total) return x.purchase_total > y.purchase_total;
        return x.company_name < y.company_name;
    });
    r.supplier_rows.reserve(suppliers.size());
    for (const size_t place : ranked) {
        Supplier& s = suppliers[place];
        s.summary.average_settlement_days = reports::average_days(s.settlement_days, s.settlements);
        s.summary.discount_rate =
            s.summary.purchase_total == 0 ? 0.0 : double(s.summary.discount_total) * 100.0 / double(s.summary.purchase_total);
        // The invoices were read newest first, by date and id.
        s.summary.invoice_rows.reserve(s.seeds.size());
        for (const RowSeed& seed : s.seeds)
            s.summary.invoice_rows.push_back(
                OverviewInvoiceRow{.id = seed.id,
                                   .invoice_number = texts.number(seed.number_at, seed.number_size),
                                   .invoice_date = *seed.date,
                                   .due_date = *seed.due,
                                   .total_amount = seed.total_amount,
                                   .paid_amount = seed.paid_amount,
                                   .remaining_amount = std::max<qint64>(0, seed.total_amount - seed.paid_amount),
                                   .discount_amount = seed.discount_amount,
                                   .status = *seed.status,
                                   .overdue = seed.overdue});
        std::vector<RowSeed>().swap(s.seeds);
        r.purchase_discount_total += s.summary.discount_total;
        r.purchase_overdue_total += s.summary.overdue_amount;
        r.purchase_overdue_count += s.summary.overdue_count;
        s.summary.rank = qint64(r.supplier_rows.size()) + 1;
        r.supplier_rows.push_back(std::move(s.summary));
    }
}

// The suppliers' rows from the period's invoices, ranked, and the purchases by month and day.
void add_purchases(PeriodOverview& r, std::vector<Invoice>& invoices, const InvoiceTexts& texts,
                   const std::vector<size_t>& order, const QHash<qint64, QString>& companies,
                   const LocalDateKey& period_end, DayRows& days)
{
    DueDates due_dates;  // holds the due dates' texts until the rows are made
    std::vector<Supplier> suppliers;
    sum_purchases(r, invoices, order, companies, period_end, due_dates, suppliers, days);
    std::vector<Invoice>().swap(invoices);  // the rows' memory
    add_supplier_rows(r, texts, suppliers);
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

        InvoiceTexts invoice_texts;
        std::vector<Invoice> invoices;
        std::vector<size_t> order;  // newest first
        read_invoices(c, memo, period, texts, invoice_texts, invoices, order);
        add_purchases(r, invoices, invoice_texts, order, reports::company_names(c), period.end, days);
        r.daily_rows.reserve(days.all().size());
        for (auto& [key, row] : days.all()) {
            row.date = local_key_text(key);
            row.cash_net = row.cash_inflow - row.cash_outflow;
            r.daily_rows.push_back(std::move(row));
        }
        return r;
    });
}
