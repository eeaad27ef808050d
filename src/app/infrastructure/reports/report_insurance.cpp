// Insurance claims over a period, every figure worked out from the receipts
// dated by its end. The claims of the period are read whole; the figures of
// every claim known by the end start from the kept figures of what each owes
// now and read only what lies after the end.
#include "app/infrastructure/reports/report_store.h"

#include "app/domain/records/report_records.h"
#include "app/domain/report_rules.h"
#include "app/infrastructure/reports/report_reads.h"

#include <QHash>

#include <algorithm>
#include <deque>
#include <map>
#include <numeric>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

namespace {

using reports::DateMemo;

const QString SETTLED = QStringLiteral("تسویهشده");
const QString OVERDUE = QStringLiteral("معوق");
const QString AWAITING = QStringLiteral("در انتظار وصول");

// The claims of the period with their whole rows and their receipts dated (by
// text) by the end (?1), a claim's rows together: by their sales' dates, and
// by each odd text before the period's texts that reads as one of its days.
const char* const PERIOD_CLAIMS =
    "SELECT r.id, r.daily_sale_id, r.insurer_name, r.amount, r.due_date, r.status, r.received_amount, r.notes,"
    " r.created_at, r.updated_at, s.sale_date, p.id, p.receivable_id, p.amount, p.receipt_date, p.account_id, p.notes,"
    " p.created_at, r.insurer_name, r.daily_sale_id, COALESCE(a.name, '')"
    " FROM daily_sales s CROSS JOIN insurance_receivables r"
    " LEFT JOIN insurance_receipts p ON p.receivable_id = r.id AND p.receipt_date <= ?1"
    " LEFT JOIN accounts a ON a.id = p.account_id WHERE r.daily_sale_id = s.id AND s.sale_date";
const char* const PERIOD_CLAIMS_ORDER = " ORDER BY s.sale_date, s.id, r.id";
constexpr int RECEIPT_COLUMNS = 11;
// The receipts of the period, whatever their claims.
const char* const PERIOD_RECEIPTS =
    "SELECT p.id, p.receivable_id, p.amount, p.receipt_date, p.account_id, p.notes, p.created_at, r.insurer_name,"
    " r.daily_sale_id, COALESCE(a.name, '') FROM insurance_receipts p"
    " JOIN insurance_receivables r ON r.id = p.receivable_id LEFT JOIN accounts a ON a.id = p.account_id"
    " WHERE p.receipt_date";

// What a claim of the period's figures need.
struct KnownClaim {
    LocalDateKey sale_day;
    qint64 amount = 0;
    std::optional<LocalDateKey> due;
    qint64 received = 0;
    std::optional<LocalDateKey> latest_receipt;
};

struct PeriodReceipt {
    LocalDateKey date;
    InsuranceReceiptRow row;
};

// A receipt's ten columns from the first.
InsuranceReceiptRow read_receipt(const SQLite::Statement& st, int first = 0)
{
    return {.receipt = {.id = sql::int64(st, first),
                        .receivable_id = sql::int64(st, first + 1),
                        .amount = sql::int64(st, first + 2),
                        .receipt_date = sql::text(st, first + 3),
                        .account_id = sql::int64(st, first + 4),
                        .notes = sql::text(st, first + 5),
                        .created_at = sql::text(st, first + 6)},
            .insurer_name = sql::text(st, first + 7),
            .daily_sale_id = sql::int64(st, first + 8),
            .account_name = sql::text(st, first + 9)};
}

// Insurers' names and states are few, shared by the claims' rows.
ClaimState read_claim(const SQLite::Statement& st, reports::TextMemo& shared)
{
    return {.claim = {.id = sql::int64(st, 0),
                      .daily_sale_id = sql::int64(st, 1),
                      .insurer_name = shared.text(st, 2),
                      .amount = sql::int64(st, 3),
                      .due_date = sql::text(st, 4),
                      .status = shared.text(st, 5),
                      .received_amount = sql::int64(st, 6),
                      .notes = sql::text(st, 7),
                      .created_at = sql::text(st, 8),
                      .updated_at = sql::text(st, 9)},
            .sale_date = sql::text(st, 10)};
}

// The day of a date text, the store's own form read without the memo.
std::optional<LocalDateKey> day_of(DateMemo& memo, std::string_view text)
{
    if (std::optional<LocalDateKey> day = reports::plain_date_key(text)) return day;
    const LocalDateKey* day = memo.key(text);
    return day ? std::optional<LocalDateKey>(*day) : std::nullopt;
}

// The claims of the period read whole, with their receipts dated by the end
// in date order.
std::vector<KnownClaim> read_period_claims(Connection& c, DateMemo& memo, const reports::PeriodKeys& period,
                                           const reports::PeriodTexts& texts, std::deque<ClaimState>& details)
{
    std::vector<KnownClaim> claims;
    reports::TextMemo shared;
    struct Receipt {
        std::string date;
        qint64 id;
        InsuranceReceiptRow row;
    };
    std::vector<Receipt> receipts;  // of the last claim
    auto close_claim = [&] {
        if (receipts.size() > 1)
            std::sort(receipts.begin(), receipts.end(),
                      [](const Receipt& a, const Receipt& b) { return std::tie(a.date, a.id) < std::tie(b.date, b.id); });
        for (Receipt& p : receipts) details.back().receipt_rows.push_back(std::move(p.row));
        receipts.clear();
    };
    auto take = [&](Connection::Kept& st) {
        std::optional<qint64> last;  // the claim of the last row
        bool listed = false;
        while (st->executeStep()) {
            const qint64 id = sql::int64(*st, 0);
            if (id != last) {
                if (listed) close_claim();
                last = id;
                const std::optional<LocalDateKey> sale_day = day_of(memo, reports::raw_text(*st, 10));
                listed = sale_day && reports::in_period(&*sale_day, period);
                if (!listed) continue;
                claims.push_back({.sale_day = *sale_day, .amount = sql::int64(*st, 3), .due = day_of(memo, reports::raw_text(*st, 4))});
                details.push_back(read_claim(*st, shared));
            }
            if (!listed || st->getColumn(RECEIPT_COLUMNS).isNull()) continue;
            const std::string_view text = reports::raw_text(*st, RECEIPT_COLUMNS + 3);
            const LocalDateKey* date = memo.key(text);
            if (!reports::on_or_before(date, period.end)) continue;
            KnownClaim& claim = claims.back();
            claim.received += sql::int64(*st, RECEIPT_COLUMNS + 2);
            if (!claim.latest_receipt || *date > *claim.latest_receipt) claim.latest_receipt = *date;
            receipts.push_back({std::string(text), sql::int64(*st, RECEIPT_COLUMNS), read_receipt(*st, RECEIPT_COLUMNS)});
        }
        if (listed) close_claim();
    };
    const QString query = QString::fromUtf8(PERIOD_CLAIMS);
    const QString order = QString::fromLatin1(PERIOD_CLAIMS_ORDER);
    Connection::Kept rows = c.kept_query(query + QStringLiteral(" BETWEEN ?2 AND ?3") + order, texts.to, texts.from, texts.to);
    take(rows);
    for (const QString& text : reports::odd_texts_before(c, "daily_sales", "sale_date", texts.from)) {
        if (!reports::in_period(memo.key(text), period)) continue;
        Connection::Kept st = c.kept_query(query + QStringLiteral(" = ?2") + order, texts.to, text);
        take(st);
    }
    return claims;
}

// The receipts dated in the period, in date order.
std::vector<PeriodReceipt> read_period_receipts(Connection& c, DateMemo& memo, const reports::PeriodKeys& period,
                                                const reports::PeriodTexts& texts)
{
    std::vector<PeriodReceipt> in_period;
    auto take = [&](Connection::Kept& st) {
        while (st->executeStep()) {
            const LocalDateKey* date = memo.key(reports::raw_text(*st, 3));
            if (reports::in_period(date, period)) in_period.push_back({*date, read_receipt(*st)});
        }
    };
    const QString query = QString::fromUtf8(PERIOD_RECEIPTS);
    for (const QString& text : reports::odd_texts_before(c, "insurance_receipts", "receipt_date", texts.from)) {
        if (!reports::in_period(memo.key(text), period)) continue;
        Connection::Kept st = c.kept_query(query + QStringLiteral(" = ?1 ORDER BY p.id"), text);
        take(st);
    }
    Connection::Kept rows =
        c.kept_query(query + QStringLiteral(" BETWEEN ?1 AND ?2 ORDER BY p.receipt_date, p.id"), texts.from, texts.to);
    take(rows);
    return in_period;
}

// A claim's state at the end of the period; a detail gets the whole of it.
void settle_state(const KnownClaim& k, const LocalDateKey& end, const LocalDateKey& soon_end, ClaimState& s)
{
    s.overdue = s.due_soon = false;
    s.delay_days = 0;
    s.settled_days.reset();
    s.received_as_of = k.received;
    s.remaining_as_of = std::max<qint64>(0, k.amount - k.received);
    if (s.remaining_as_of > 0 && k.due) {
        s.overdue = *k.due < end;
        s.due_soon = !s.overdue && *k.due <= soon_end;
        if (s.overdue) s.delay_days = days_between_keys(*k.due, end);
    }
    if (s.remaining_as_of == 0 && k.latest_receipt)
        s.settled_days = std::max<qint64>(0, days_between_keys(k.sale_day, *k.latest_receipt));
    s.status_label = s.remaining_as_of == 0 ? SETTLED : (s.overdue ? OVERDUE : AWAITING);
}

// What the claims known by the end owe at it, kept now for every claim: the
// claims of sales not dated by the end are out, and a claim received after
// the end owes what it owed then.
struct ClaimsAtEnd {
    std::unordered_set<qint64> later;                  // of sales not dated by the end
    std::unordered_map<qint64, qint64> received_after;  // by each claim known by the end, after it
    std::vector<qint64> received_in_full_then;          // of those, the ones that owed nothing at the end
    qint64 count = 0;
    qint64 amount = 0;

    bool known(qint64 id) const { return !later.contains(id); }
    qint64 owes_at_end(qint64 id, qint64 owes_now) const
    {
        const auto found = received_after.find(id);
        return found == received_after.end() ? owes_now : owes_now + found->second;
    }
};

ClaimsAtEnd claims_at_end(Connection& c, DateMemo& memo, const LocalDateKey& end, const QString& end_text)
{
    ClaimsAtEnd e;
    Connection::Kept kept = c.kept_query(QStringLiteral("SELECT owing_count, owing FROM insurance_claim_totals"));
    if (kept->executeStep()) {
        e.count = sql::int64(*kept, 0);
        e.amount = sql::int64(*kept, 1);
    }
    const reports::DatedRows later_claims = {
        "SELECT k.receivable_id, k.amount - k.received FROM daily_sales s"
        " CROSS JOIN insurance_receivables r CROSS JOIN insurance_claim_figures k"
        " WHERE r.daily_sale_id = s.id AND k.receivable_id = r.id AND s.sale_date",
        "daily_sales", "sale_date"};
    reports::outside_end(c, memo, end, end_text, later_claims, [&](qint64 id, qint64 owes_now) {
        e.later.insert(id);
        if (owes_now > 0) {
            e.count -= 1;
            e.amount -= owes_now;
        }
    });
    std::unordered_map<qint64, qint64> after;
    const reports::DatedRows later_receipts = {"SELECT receivable_id, amount FROM insurance_receipts WHERE receipt_date",
                                               "insurance_receipts", "receipt_date"};
    reports::outside_end(c, memo, end, end_text, later_receipts, [&](qint64 id, qint64 amount) { after[id] += amount; });
    for (const auto& [id, amount] : after) {
        if (!e.known(id)) continue;
        const std::optional<qint64> owes_now = c.scalar_int(
            QStringLiteral("SELECT amount - received FROM insurance_claim_figures WHERE receivable_id = ?"), id);
        if (!owes_now) continue;
        const qint64 owes_then = *owes_now + amount;
        e.count += qint64(owes_then > 0) - qint64(*owes_now > 0);
        e.amount += std::max<qint64>(0, owes_then) - std::max<qint64>(0, *owes_now);
        e.received_after.emplace(id, amount);
        if (owes_then <= 0) e.received_in_full_then.push_back(id);
    }
    return e;
}

struct DueFigures {
    qint64 not_overdue_count = 0, not_overdue_amount = 0;
    qint64 due_soon_count = 0, due_soon_amount = 0;
};

// The claims known by the end and owing at it that are not overdue: due on or
// after the end, or with no day read from their due date. Every other due text
// reads as a day before the end's, so only those dated (by text) on or after
// it and the odd texts before it are read; the status (only ever these two)
// lets the due date index find them.
DueFigures not_overdue(Connection& c, DateMemo& memo, const LocalDateKey& end, const QString& end_text,
                       const LocalDateKey& soon_end, const ClaimsAtEnd& e)
{
    DueFigures d;
    const QString query = QStringLiteral(
        "SELECT r.id, r.due_date, k.amount - k.received FROM insurance_receivables r"
        " JOIN insurance_claim_figures k ON k.receivable_id = r.id"
        " WHERE r.status IN ('open', 'received') AND r.due_date");
    auto take = [&](Connection::Kept& st) {
        while (st->executeStep()) {
            const qint64 id = sql::int64(*st, 0);
            if (!e.known(id)) continue;
            const qint64 owes = e.owes_at_end(id, sql::int64(*st, 2));
            const LocalDateKey* due = memo.key(reports::raw_text(*st, 1));
            if (owes <= 0 || (due && *due < end)) continue;
            d.not_overdue_count += 1;
            d.not_overdue_amount += owes;
            if (due && *due <= soon_end) {
                d.due_soon_count += 1;
                d.due_soon_amount += owes;
            }
        }
    };
    Connection::Kept later = c.kept_query(query + QStringLiteral(" >= ?1"), end_text);
    take(later);
    for (const QString& text : reports::odd_texts_before(c, "insurance_receivables", "due_date", end_text)) {
        const LocalDateKey* due = memo.key(text);
        if (due && *due < end) continue;
        Connection::Kept st = c.kept_query(query + QStringLiteral(" = ?1"), text);
        take(st);
    }
    return d;
}

// The collection days of the claims known by the end and received in full by
// it. One received after the end is read on its own; any other one is received
// in full at the end exactly when it is now, every receipt of it dated by then,
// so the kept index of those received in full finds them.
std::vector<qint64> settled_days_at_end(Connection& c, DateMemo& memo, const LocalDateKey& end, const ClaimsAtEnd& e)
{
    struct Settled {
        const LocalDateKey* sale_day = nullptr;
        std::optional<LocalDateKey> latest;
    };
    std::unordered_map<qint64, Settled> settled;
    auto take = [&](Connection::Kept& st) {
        while (st->executeStep()) {
            const LocalDateKey* date = memo.key(reports::raw_text(*st, 2));
            if (!reports::on_or_before(date, end)) continue;
            Settled& s = settled[sql::int64(*st, 0)];
            s.sale_day = memo.key(reports::raw_text(*st, 1));
            if (!s.latest || *date > *s.latest) s.latest = *date;
        }
    };
    const QString receipts = QStringLiteral(
        "SELECT r.id, s.sale_date, p.receipt_date FROM insurance_receivables r JOIN daily_sales s ON s.id = r.daily_sale_id"
        " JOIN insurance_receipts p ON p.receivable_id = r.id WHERE r.id");
    Connection::Kept now = c.kept_query(
        receipts + QStringLiteral(" IN (SELECT receivable_id FROM insurance_claim_figures WHERE amount <= received)"));
    take(now);
    for (const auto& [id, amount] : e.received_after) settled.erase(id);
    for (qint64 id : e.received_in_full_then) {
        Connection::Kept one = c.kept_query(receipts + QStringLiteral(" = ?"), id);
        take(one);
    }
    std::vector<qint64> days;
    for (const auto& [id, s] : settled)
        if (e.known(id) && s.sale_day) days.push_back(std::max<qint64>(0, days_between_keys(*s.sale_day, *s.latest)));
    return days;
}

// The figures of every claim known by the end.
struct EndTotals {
    qint64 outstanding_count = 0, outstanding_amount = 0;
    qint64 overdue_count = 0, overdue_amount = 0;
    qint64 due_soon_count = 0, due_soon_amount = 0;
    std::vector<qint64> settled_days;

    void add(const ClaimState& s)
    {
        if (s.settled_days) settled_days.push_back(*s.settled_days);
        if (s.remaining_as_of == 0) return;
        outstanding_count += 1;
        outstanding_amount += s.remaining_as_of;
        if (s.overdue) {
            overdue_count += 1;
            overdue_amount += s.remaining_as_of;
        }
        if (s.due_soon) {
            due_soon_count += 1;
            due_soon_amount += s.remaining_as_of;
        }
    }
};

EndTotals totals_from_kept(Connection& c, DateMemo& memo, const LocalDateKey& end, const QString& end_text,
                           const LocalDateKey& soon_end)
{
    const ClaimsAtEnd at_end = claims_at_end(c, memo, end, end_text);
    const DueFigures due = not_overdue(c, memo, end, end_text, soon_end, at_end);
    return {.outstanding_count = at_end.count,
            .outstanding_amount = at_end.amount,
            .overdue_count = at_end.count - due.not_overdue_count,
            .overdue_amount = at_end.amount - due.not_overdue_amount,
            .due_soon_count = due.due_soon_count,
            .due_soon_amount = due.due_soon_amount,
            .settled_days = settled_days_at_end(c, memo, end, at_end)};
}

// The same for the claims known by the end that were sold before the period's
// start, each with its receipts dated by the end: those dated (by text) before
// the start, and those of odd texts from it to the end that read as a day before it.
EndTotals totals_before_start(Connection& c, DateMemo& memo, const reports::PeriodKeys& period,
                              const reports::PeriodTexts& texts, const LocalDateKey& soon_end)
{
    constexpr size_t LEFT_OUT = size_t(-1);
    std::vector<KnownClaim> claims;
    std::unordered_map<qint64, size_t> index;
    auto take = [&](Connection::Kept& st) {
        while (st->executeStep()) {
            const auto [it, added] = index.try_emplace(sql::int64(*st, 0), LEFT_OUT);
            if (added) {
                const std::optional<LocalDateKey> sale_day = day_of(memo, reports::raw_text(*st, 3));
                if (sale_day && *sale_day < period.start) {
                    it->second = claims.size();
                    claims.push_back(
                        {.sale_day = *sale_day, .amount = sql::int64(*st, 1), .due = day_of(memo, reports::raw_text(*st, 2))});
                }
            }
            if (it->second == LEFT_OUT || st->getColumn(4).isNull()) continue;
            const LocalDateKey* date = memo.key(reports::raw_text(*st, 5));
            if (!reports::on_or_before(date, period.end)) continue;
            KnownClaim& claim = claims[it->second];
            claim.received += sql::int64(*st, 4);
            if (!claim.latest_receipt || *date > *claim.latest_receipt) claim.latest_receipt = *date;
        }
    };
    const QString query = QStringLiteral(
        "SELECT r.id, r.amount, r.due_date, s.sale_date, p.amount, p.receipt_date FROM daily_sales s"
        " CROSS JOIN insurance_receivables r"
        " LEFT JOIN insurance_receipts p ON p.receivable_id = r.id AND p.receipt_date <= ?1"
        " WHERE r.daily_sale_id = s.id AND s.sale_date");
    Connection::Kept before = c.kept_query(query + QStringLiteral(" < ?2"), texts.to, texts.from);
    take(before);
    std::vector<QString> odd_sales;
    Connection::Kept odd = c.kept_query(
        reports::odd_dates_query("daily_sales", "sale_date") + QStringLiteral(" AND sale_date BETWEEN ?1 AND ?2"),
        texts.from, texts.to);
    while (odd->executeStep())
        if (const LocalDateKey* day = memo.key(reports::raw_text(*odd, 0)); day && *day < period.start)
            odd_sales.push_back(sql::text(*odd, 0));
    for (const QString& text : odd_sales) {
        Connection::Kept st = c.kept_query(query + QStringLiteral(" = ?2"), texts.to, text);
        take(st);
    }
    EndTotals t;
    ClaimState s;
    for (const KnownClaim& k : claims) {
        settle_state(k, period.end, soon_end, s);
        t.add(s);
    }
    return t;
}

// The figures of every claim known by the end: the period's own claims with
// those sold before it, or the kept figures with what lies after the end and
// the claims received in full, whichever reads fewer rows: the sales dated (by
// text) before the period against those after it and the claims received in
// full, stepped through in turn, so the choice costs the fewer of them.
EndTotals totals_at_end(Connection& c, DateMemo& memo, const reports::PeriodKeys& period,
                        const reports::PeriodTexts& texts, const LocalDateKey& soon_end,
                        const std::deque<ClaimState>& details)
{
    Connection::Kept before = c.kept_query(QStringLiteral("SELECT 1 FROM daily_sales WHERE sale_date < ?1"), texts.from);
    Connection::Kept after = c.kept_query(QStringLiteral("SELECT 1 FROM daily_sales WHERE sale_date > ?1"), texts.to);
    Connection::Kept settled =
        c.kept_query(QStringLiteral("SELECT 1 FROM insurance_claim_figures WHERE amount <= received"));
    bool fewer_before = true, after_left = true;
    while (fewer_before && before->executeStep()) {
        after_left = after_left && after->executeStep();
        fewer_before = after_left || settled->executeStep();
    }
    if (!fewer_before) return totals_from_kept(c, memo, period.end, texts.to, soon_end);
    EndTotals t = totals_before_start(c, memo, period, texts, soon_end);
    for (const ClaimState& s : details) t.add(s);
    return t;
}

}  // namespace

InsuranceReport ReportStore::insurance_report(const QString& date_from, const QString& date_to) const
{
    const reports::PeriodKeys period = reports::period_keys(date_from, date_to);
    const reports::PeriodTexts texts = reports::period_texts(period);
    const LocalDateKey soon_end = add_days_key(period.end, 30);
    return read([&](Connection& c) {
        DateMemo memo;
        InsuranceReport r;
        r.date_from = date_from;
        r.date_to = date_to;

        std::deque<ClaimState> details;  // grows without moving the rows read
        const std::vector<KnownClaim> claims = read_period_claims(c, memo, period, texts, details);
        const std::vector<PeriodReceipt> receipts = read_period_receipts(c, memo, period, texts);
        for (size_t i = 0; i < claims.size(); ++i) settle_state(claims[i], period.end, soon_end, details[i]);

        const EndTotals totals = totals_at_end(c, memo, period, texts, soon_end, details);
        r.outstanding_count = totals.outstanding_count;
        r.outstanding_amount = totals.outstanding_amount;
        r.overdue_count = totals.overdue_count;
        r.overdue_amount = totals.overdue_amount;
        r.due_soon_count = totals.due_soon_count;
        r.due_soon_amount = totals.due_soon_amount;
        r.average_collection_days = reports::average_days(totals.settled_days);

        struct InsurerGroup {
            InsuranceInsurerRow row;
            std::vector<qint64> days;
        };
        std::vector<InsurerGroup> insurers;
        QHash<QString, size_t> insurer_index;
        std::map<std::pair<int, int>, InsuranceMonthRow> months;
        for (size_t i = 0; i < claims.size(); ++i) {
            const KnownClaim& k = claims[i];
            const ClaimState& s = details[i];
            r.registered_count += 1;
            r.registered_amount += s.claim.amount;
            auto it = insurer_index.find(s.claim.insurer_name);
            if (it == insurer_index.end()) {
                it = insurer_index.insert(s.claim.insurer_name, insurers.size());
                insurers.push_back({InsuranceInsurerRow{.name = s.claim.insurer_name}, {}});
            }
            InsurerGroup& g = insurers[*it];
            g.row.claim_count += 1;
            g.row.amount += s.claim.amount;
            g.row.received += s.received_as_of;
            g.row.remaining += s.remaining_as_of;
            if (s.overdue) g.row.overdue_amount += s.remaining_as_of;
            if (s.settled_days) g.days.push_back(*s.settled_days);
            InsuranceMonthRow& month = months[{k.sale_day.year, k.sale_day.month}];
            month.claims += s.claim.amount;
            month.claim_count += 1;
        }
        for (InsurerGroup& g : insurers) {
            g.row.collection_rate = reports::share(g.row.received, g.row.amount);
            g.row.average_collection_days = reports::average_days(g.days);
            r.insurer_rows.push_back(g.row);
        }
        reports::rank_by_amount(r.insurer_rows);

        for (auto it = receipts.rbegin(); it != receipts.rend(); ++it) {
            const InsuranceReceiptRow& p = it->row;
            r.receipt_count += 1;
            r.receipts_amount += p.receipt.amount;
            r.receipt_rows.push_back({.id = p.receipt.id,
                                      .date = p.receipt.receipt_date,
                                      .insurer_name = p.insurer_name,
                                      .account_name = p.account_name,
                                      .amount = p.receipt.amount,
                                      .notes = p.receipt.notes.isEmpty() ? QStringLiteral("—") : p.receipt.notes});
            months[{it->date.year, it->date.month}].receipts += p.receipt.amount;
        }
        for (auto& [ym, month] : months) {
            month.month = reports::month_label(ym.first, ym.second);
            month.net_receivable_change = month.claims - month.receipts;
            r.month_rows.push_back(month);
        }
        r.collection_rate = reports::share(r.receipts_amount, r.registered_amount);

        // Newest sale first; read oldest first, the claims are mostly in order already.
        std::vector<size_t> newest_first(claims.size());
        std::iota(newest_first.rbegin(), newest_first.rend(), size_t(0));
        auto newer = [&](size_t a, size_t b) {
            if (claims[a].sale_day != claims[b].sale_day) return claims[a].sale_day > claims[b].sale_day;
            return details[a].claim.id > details[b].claim.id;
        };
        if (!std::is_sorted(newest_first.begin(), newest_first.end(), newer))
            std::sort(newest_first.begin(), newest_first.end(), newer);
        r.detail_rows.reserve(newest_first.size());
        for (size_t i : newest_first) r.detail_rows.push_back(std::move(details[i]));
        return r;
    });
}
