// Insurance claims over a period, every figure worked out from the receipts dated by its end.
#include "app/infrastructure/reports/report_store.h"

#include "app/domain/records/report_records.h"
#include "app/domain/report_rules.h"
#include "app/infrastructure/reports/report_reads.h"

#include <QHash>

#include <algorithm>
#include <map>
#include <optional>
#include <unordered_map>

namespace {

using reports::DateMemo;

const QString SETTLED = QStringLiteral("تسویهشده");
const QString OVERDUE = QStringLiteral("معوق");
const QString AWAITING = QStringLiteral("در انتظار وصول");

// The claims whose sale is dated (by text) by the end, with what their
// figures need, and the whole rows of those of the period: by their sales'
// dates, or one by one for the odd text outside the period's texts.
const char* const KNOWN_CLAIMS =
    "SELECT r.id, r.amount, r.due_date, s.sale_date FROM insurance_receivables r"
    " JOIN daily_sales s ON s.id = r.daily_sale_id WHERE s.sale_date <= ?1";
const char* const REPORT_INSURANCE_PERIOD_CLAIMS =
    "SELECT r.id, r.daily_sale_id, r.insurer_name, r.amount, r.due_date, r.status, r.received_amount, r.notes,"
    " r.created_at, r.updated_at, s.sale_date FROM insurance_receivables r JOIN daily_sales s ON s.id = r.daily_sale_id"
    " WHERE s.sale_date BETWEEN ?1 AND ?2";
const char* const ONE_CLAIM =
    "SELECT r.id, r.daily_sale_id, r.insurer_name, r.amount, r.due_date, r.status, r.received_amount, r.notes,"
    " r.created_at, r.updated_at, s.sale_date FROM insurance_receivables r JOIN daily_sales s ON s.id = r.daily_sale_id"
    " WHERE r.id = ?";

const char* const KNOWN_RECEIPTS =
    "SELECT p.id, p.receivable_id, p.amount, p.receipt_date, p.account_id, p.notes, p.created_at, r.insurer_name,"
    " r.daily_sale_id, COALESCE(a.name, '') FROM insurance_receipts p"
    " JOIN insurance_receivables r ON r.id = p.receivable_id LEFT JOIN accounts a ON a.id = p.account_id"
    " WHERE p.receipt_date <= ?1 ORDER BY p.receipt_date, p.id";

constexpr size_t NO_DETAIL = size_t(-1);
constexpr size_t PENDING = size_t(-2);  // of the period, its row not read yet

// Every claim whose sale is dated by the end, with what its figures need; a
// claim of the period also has its whole row among the details.
struct KnownClaim {
    LocalDateKey sale_day;
    qint64 amount = 0;
    const LocalDateKey* due = nullptr;
    qint64 received = 0;
    std::optional<LocalDateKey> latest_receipt;
    size_t detail = NO_DETAIL;
};

struct PeriodReceipt {
    LocalDateKey date;
    InsuranceReceiptRow row;
};

InsuranceReceiptRow read_receipt(const SQLite::Statement& st)
{
    return {.receipt = {.id = sql::int64(st, 0),
                        .receivable_id = sql::int64(st, 1),
                        .amount = sql::int64(st, 2),
                        .receipt_date = sql::text(st, 3),
                        .account_id = sql::int64(st, 4),
                        .notes = sql::text(st, 5),
                        .created_at = sql::text(st, 6)},
            .insurer_name = sql::text(st, 7),
            .daily_sale_id = sql::int64(st, 8),
            .account_name = sql::text(st, 9)};
}

ClaimState read_claim(const SQLite::Statement& st)
{
    return {.claim = {.id = sql::int64(st, 0),
                      .daily_sale_id = sql::int64(st, 1),
                      .insurer_name = sql::text(st, 2),
                      .amount = sql::int64(st, 3),
                      .due_date = sql::text(st, 4),
                      .status = sql::text(st, 5),
                      .received_amount = sql::int64(st, 6),
                      .notes = sql::text(st, 7),
                      .created_at = sql::text(st, 8),
                      .updated_at = sql::text(st, 9)},
            .sale_date = sql::text(st, 10)};
}

// The claims known by the end; only those of the period are read whole.
std::vector<KnownClaim> read_claims(Connection& c, DateMemo& memo, const reports::PeriodKeys& period,
                                    const reports::PeriodTexts& texts, std::vector<ClaimState>& details,
                                    std::unordered_map<qint64, size_t>& index)
{
    std::vector<KnownClaim> claims;
    size_t pending = 0;
    Connection::Kept cs = c.kept_query(QString::fromUtf8(KNOWN_CLAIMS), texts.to);
    while (cs->executeStep()) {
        const LocalDateKey* sale_day = memo.key(reports::raw_text(*cs, 3));
        if (!reports::on_or_before(sale_day, period.end)) continue;
        const bool of_period = reports::in_period(sale_day, period);
        claims.push_back({.sale_day = *sale_day,
                          .amount = sql::int64(*cs, 1),
                          .due = memo.key(reports::raw_text(*cs, 2)),
                          .detail = of_period ? PENDING : NO_DETAIL});
        index.emplace(sql::int64(*cs, 0), claims.size() - 1);
        pending += of_period;
    }
    auto take = [&](Connection::Kept& st) {
        while (st->executeStep()) {
            const auto found = index.find(sql::int64(*st, 0));
            if (found == index.end() || claims[found->second].detail != PENDING) continue;
            claims[found->second].detail = details.size();
            details.push_back(read_claim(*st));
            pending -= 1;
        }
    };
    details.reserve(pending);
    Connection::Kept rows = c.kept_query(QString::fromUtf8(REPORT_INSURANCE_PERIOD_CLAIMS), texts.from, texts.to);
    take(rows);
    for (auto it = index.cbegin(); pending > 0 && it != index.cend(); ++it)
        if (claims[it->second].detail == PENDING) {
            Connection::Kept one = c.kept_query(QString::fromUtf8(ONE_CLAIM), it->first);
            take(one);
        }
    return claims;
}

// The receipts dated by the end, summed into their claims; a receipt is read
// whole only for a claim of the period or when it lies in the period itself.
std::vector<PeriodReceipt> add_receipts(Connection& c, DateMemo& memo, const reports::PeriodKeys& period,
                                        const reports::PeriodTexts& texts, std::vector<KnownClaim>& claims,
                                        const std::unordered_map<qint64, size_t>& index, std::vector<ClaimState>& details)
{
    std::vector<PeriodReceipt> in_period;
    Connection::Kept rs = c.kept_query(QString::fromUtf8(KNOWN_RECEIPTS), texts.to);
    while (rs->executeStep()) {
        const LocalDateKey* date = memo.key(reports::raw_text(*rs, 3));
        if (!reports::on_or_before(date, period.end)) continue;
        const auto found = index.find(sql::int64(*rs, 1));
        KnownClaim* claim = found == index.end() ? nullptr : &claims[found->second];
        const bool listed = reports::in_period(date, period);
        if (claim) {
            claim->received += sql::int64(*rs, 2);
            if (!claim->latest_receipt || *date > *claim->latest_receipt) claim->latest_receipt = *date;
        }
        const bool of_detail = claim && claim->detail != NO_DETAIL;
        if (!listed && !of_detail) continue;
        InsuranceReceiptRow row = read_receipt(*rs);
        if (of_detail) details[claim->detail].receipt_rows.push_back(row);
        if (listed) in_period.push_back({*date, std::move(row)});
    }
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

        std::vector<ClaimState> details;
        std::unordered_map<qint64, size_t> index;
        std::vector<KnownClaim> claims = read_claims(c, memo, period, texts, details, index);
        const std::vector<PeriodReceipt> receipts = add_receipts(c, memo, period, texts, claims, index, details);
        std::vector<qint64> settled_days;
        ClaimState figures;  // of a claim outside the period, overwritten claim by claim
        for (const KnownClaim& k : claims) {
            ClaimState& s = k.detail == NO_DETAIL ? figures : details[k.detail];
            settle_state(k, period.end, soon_end, s);
            if (s.settled_days) settled_days.push_back(*s.settled_days);
            if (s.remaining_as_of > 0) {
                r.outstanding_count += 1;
                r.outstanding_amount += s.remaining_as_of;
                if (s.overdue) {
                    r.overdue_count += 1;
                    r.overdue_amount += s.remaining_as_of;
                }
                if (s.due_soon) {
                    r.due_soon_count += 1;
                    r.due_soon_amount += s.remaining_as_of;
                }
            }
        }
        r.average_collection_days = reports::average_days(settled_days);

        struct InsurerGroup {
            InsuranceInsurerRow row;
            std::vector<qint64> days;
        };
        std::vector<InsurerGroup> insurers;
        QHash<QString, size_t> insurer_index;
        std::map<std::pair<int, int>, InsuranceMonthRow> months;
        std::vector<size_t> period_claims;  // the details' claims, in sale order
        for (const KnownClaim& k : claims) {
            if (k.detail == NO_DETAIL) continue;
            const ClaimState& s = details[k.detail];
            period_claims.push_back(k.detail);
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

        std::vector<LocalDateKey> sale_days(details.size());
        for (const KnownClaim& k : claims)
            if (k.detail != NO_DETAIL) sale_days[k.detail] = k.sale_day;
        std::stable_sort(period_claims.begin(), period_claims.end(), [&](size_t a, size_t b) {
            if (sale_days[a] != sale_days[b]) return sale_days[a] > sale_days[b];
            return details[a].claim.id > details[b].claim.id;
        });
        r.detail_rows.reserve(period_claims.size());
        for (size_t i : period_claims) r.detail_rows.push_back(std::move(details[i]));
        return r;
    });
}
