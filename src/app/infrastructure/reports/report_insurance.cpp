// Insurance claims over a period, every figure worked out from the receipts dated by its end.
#include "app/infrastructure/reports/report_store.h"

#include "app/domain/records/report_records.h"
#include "app/domain/report_rules.h"
#include "app/infrastructure/reports/report_reads.h"

#include <QHash>

#include <algorithm>
#include <map>

namespace {

using reports::DateMemo;

const QString SETTLED = QStringLiteral("تسویهشده");
const QString OVERDUE = QStringLiteral("معوق");
const QString AWAITING = QStringLiteral("در انتظار وصول");

const char* const KNOWN_CLAIMS =
    "SELECT r.id, r.daily_sale_id, r.insurer_name, r.amount, r.due_date, r.status, r.received_amount, r.notes,"
    " r.created_at, r.updated_at, s.sale_date FROM insurance_receivables r JOIN daily_sales s ON s.id = r.daily_sale_id"
    " WHERE s.sale_date <= ?1 ORDER BY s.sale_date, r.id";

const char* const KNOWN_RECEIPTS =
    "SELECT p.id, p.receivable_id, p.amount, p.receipt_date, p.account_id, p.notes, p.created_at, r.insurer_name,"
    " r.daily_sale_id, COALESCE(a.name, '') FROM insurance_receipts p"
    " JOIN insurance_receivables r ON r.id = p.receivable_id LEFT JOIN accounts a ON a.id = p.account_id"
    " WHERE p.receipt_date <= ?1 ORDER BY p.receipt_date, p.id";

struct DatedReceipt {
    LocalDateKey date;
    InsuranceReceiptRow row;
};

struct DatedClaim {
    LocalDateKey sale_day;
    ClaimState state;
};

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

        std::vector<DatedReceipt> receipts;
        QHash<qint64, std::vector<size_t>> receipts_of;
        Connection::Kept rs = c.kept_query(QString::fromUtf8(KNOWN_RECEIPTS), texts.to);
        while (rs->executeStep()) {
            const LocalDateKey* date = memo.key(sql::text(*rs, 3));
            if (!reports::on_or_before(date, period.end)) continue;
            InsuranceReceiptRow row{.receipt = {.id = sql::int64(*rs, 0),
                                                .receivable_id = sql::int64(*rs, 1),
                                                .amount = sql::int64(*rs, 2),
                                                .receipt_date = sql::text(*rs, 3),
                                                .account_id = sql::int64(*rs, 4),
                                                .notes = sql::text(*rs, 5),
                                                .created_at = sql::text(*rs, 6)},
                                    .insurer_name = sql::text(*rs, 7),
                                    .daily_sale_id = sql::int64(*rs, 8),
                                    .account_name = sql::text(*rs, 9)};
            receipts_of[row.receipt.receivable_id].push_back(receipts.size());
            receipts.push_back({*date, std::move(row)});
        }

        std::vector<DatedClaim> claims;
        std::vector<qint64> settled_days;
        Connection::Kept cs = c.kept_query(QString::fromUtf8(KNOWN_CLAIMS), texts.to);
        while (cs->executeStep()) {
            const LocalDateKey* sale_day = memo.key(sql::text(*cs, 10));
            if (!reports::on_or_before(sale_day, period.end)) continue;
            ClaimState s{.claim = {.id = sql::int64(*cs, 0),
                                   .daily_sale_id = sql::int64(*cs, 1),
                                   .insurer_name = sql::text(*cs, 2),
                                   .amount = sql::int64(*cs, 3),
                                   .due_date = sql::text(*cs, 4),
                                   .status = sql::text(*cs, 5),
                                   .received_amount = sql::int64(*cs, 6),
                                   .notes = sql::text(*cs, 7),
                                   .created_at = sql::text(*cs, 8),
                                   .updated_at = sql::text(*cs, 9)},
                         .sale_date = sql::text(*cs, 10)};
            std::optional<LocalDateKey> latest;
            for (size_t i : receipts_of.value(s.claim.id)) {
                s.received_as_of += receipts[i].row.receipt.amount;
                s.receipt_rows.push_back(receipts[i].row);
                if (!latest || receipts[i].date > *latest) latest = receipts[i].date;
            }
            s.remaining_as_of = std::max<qint64>(0, s.claim.amount - s.received_as_of);
            const LocalDateKey* due = memo.key(s.claim.due_date);
            if (s.remaining_as_of > 0 && due) {
                s.overdue = *due < period.end;
                s.due_soon = !s.overdue && *due <= soon_end;
                if (s.overdue) s.delay_days = days_between_keys(*due, period.end);
            }
            if (s.remaining_as_of == 0 && latest) {
                s.settled_days = std::max<qint64>(0, days_between_keys(*sale_day, *latest));
                settled_days.push_back(*s.settled_days);
            }
            s.status_label = s.remaining_as_of == 0 ? SETTLED : (s.overdue ? OVERDUE : AWAITING);
            claims.push_back({*sale_day, std::move(s)});
        }
        r.average_collection_days = reports::average_days(settled_days);

        struct InsurerGroup {
            InsuranceInsurerRow row;
            std::vector<qint64> days;
        };
        std::vector<InsurerGroup> insurers;
        QHash<QString, size_t> insurer_index;
        std::map<std::pair<int, int>, InsuranceMonthRow> months;
        std::vector<const DatedClaim*> period_claims;
        for (const DatedClaim& d : claims) {
            const ClaimState& s = d.state;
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
            if (!reports::in_period(&d.sale_day, period)) continue;
            period_claims.push_back(&d);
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
            InsuranceMonthRow& month = months[{d.sale_day.year, d.sale_day.month}];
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
            if (!reports::in_period(&it->date, period)) continue;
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

        std::stable_sort(period_claims.begin(), period_claims.end(), [](const DatedClaim* a, const DatedClaim* b) {
            if (a->sale_day != b->sale_day) return a->sale_day > b->sale_day;
            return a->state.claim.id > b->state.claim.id;
        });
        for (const DatedClaim* d : period_claims) r.detail_rows.push_back(d->state);
        return r;
    });
}
