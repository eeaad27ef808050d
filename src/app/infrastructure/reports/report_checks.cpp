// Issued cheques over a period: due, cleared and returned in it, overdue and due soon at its end.
#include "app/infrastructure/reports/report_store.h"

#include "app/domain/records/report_records.h"
#include "app/domain/report_rules.h"
#include "app/infrastructure/reports/report_reads.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <map>
#include <unordered_map>

namespace {

using reports::DateMemo;

const QString CLOSED = QStringLiteral("بستهشده");
const QString DUE_TODAY = QStringLiteral("سررسید امروز");
const QString DAYS_OVERDUE = QStringLiteral(" روز عقبافتاده");

QString status_label(const QString& status)
{
    if (status == QLatin1String("waiting")) return QStringLiteral("در انتظار تحویل");
    if (status == QLatin1String("delivered")) return QStringLiteral("تحویلشده");
    if (status == QLatin1String("cleared")) return QStringLiteral("وصولشده");
    if (status == QLatin1String("returned")) return QStringLiteral("برگشتی");
    return status;
}

bool is_open(const QString& status)
{
    return status == QLatin1String("waiting") || status == QLatin1String("delivered");
}

// Every cheque of both sources, with the few columns the counts need.
const char* const ALL_CHECKS =
    "SELECT pc.amount, pc.due_date, pc.status, pc.clearance_date, pc.return_date FROM planned_checks pc"
    " WHERE EXISTS (SELECT 1 FROM planned_check_allocations al WHERE al.check_id = pc.id)"
    " UNION ALL SELECT amount, due_date, status, clearance_date, return_date FROM invoice_checks";

// The cheques due in the period as the cheque list gives them.
const char* const PERIOD_CHECKS =
    "SELECT pc.id, 'planned', pc.check_number, pc.amount, pc.due_date, pc.status, pc.delivery_date,"
    " pc.recipient_name, pc.delivery_notes, pc.return_date, pc.return_notes, pc.clearance_date, pc.clearance_notes,"
    " cp.bank_name, cp.account_id, cp.company_id, cp.notes, '', '', 0, ''"
    " FROM planned_checks pc JOIN check_plans cp ON cp.id = pc.plan_id"
    " WHERE pc.due_date BETWEEN ?1 AND ?2"
    " UNION ALL"
    " SELECT ic.id, 'legacy', ic.check_number, ic.amount, ic.due_date, ic.status, ic.delivery_date,"
    " ic.recipient_name, ic.delivery_notes, ic.return_date, ic.return_notes, ic.clearance_date, ic.clearance_notes,"
    " ic.bank_name, ic.account_id, pi.company_id, '', '', '', 1,"
    " pi.invoice_number FROM invoice_checks ic JOIN purchase_invoices pi ON pi.id = ic.invoice_id"
    " WHERE ic.due_date BETWEEN ?1 AND ?2";

// The invoices a planned cheque settles: of every cheque in one read, or of one.
const char* const ALL_ALLOCATIONS =
    "SELECT al.check_id, pi.invoice_number FROM planned_check_allocations al"
    " JOIN purchase_invoices pi ON pi.id = al.invoice_id ORDER BY al.check_id, al.invoice_id";
const char* const CHECK_ALLOCATIONS =
    "SELECT al.check_id, pi.invoice_number FROM planned_check_allocations al"
    " JOIN purchase_invoices pi ON pi.id = al.invoice_id WHERE al.check_id = ? ORDER BY al.invoice_id";
// Above this many planned cheques in the period one read of all allocations is cheaper.
constexpr qsizetype ONE_READ_FROM = 2000;

// A cheque row of the period; the texts most rows repeat are shared.
ManagedCheck read_check(const SQLite::Statement& st, reports::TextMemo& texts)
{
    return ManagedCheck{.id = sql::int64(st, 0),
                        .source = texts.text(st, 1),
                        .check_number = sql::text(st, 2),
                        .amount = sql::int64(st, 3),
                        .due_date = texts.text(st, 4),
                        .status = texts.text(st, 5),
                        .delivery_date = texts.text(st, 6),
                        .recipient_name = texts.text(st, 7),
                        .delivery_notes = sql::text(st, 8),
                        .return_date = texts.text(st, 9),
                        .return_notes = sql::text(st, 10),
                        .clearance_date = texts.text(st, 11),
                        .clearance_notes = sql::text(st, 12),
                        .bank_name = texts.text(st, 13),
                        .account_id = sql::int64(st, 14),
                        .company_id = sql::int64(st, 15),
                        .plan_notes = texts.text(st, 16),
                        .company_name = sql::text(st, 17),
                        .account_name = sql::text(st, 18),
                        .invoice_count = sql::int64(st, 19),
                        .invoice_numbers = sql::text(st, 20)};
}

template <class Row>
Row& group_row(std::vector<Row>& rows, QHash<QString, size_t>& index, const QString& name)
{
    auto it = index.find(name);
    if (it == index.end()) {
        it = index.insert(name, rows.size());
        rows.push_back(Row{.name = name});
    }
    return rows[*it];
}

}  // namespace

CheckReport ReportStore::check_report(const QString& date_from, const QString& date_to) const
{
    const reports::PeriodKeys period = reports::period_keys(date_from, date_to);
    const reports::PeriodTexts texts = reports::period_texts(period);
    const LocalDateKey soon_end = add_days_key(period.end, 30);
    return read([&](Connection& c) {
        DateMemo memo;
        CheckReport r{.date_from = date_from, .date_to = date_to};
        Connection::Kept all = c.kept_query(QString::fromUtf8(ALL_CHECKS));
        while (all->executeStep()) {
            const qint64 amount = sql::int64(*all, 0);
            const LocalDateKey* due = memo.key(reports::raw_text(*all, 1));
            if (!due) throw UserError(INVALID_DATE_MESSAGE);
            const std::string_view status = reports::raw_text(*all, 2);
            if (status == std::string_view("waiting") || status == std::string_view("delivered")) {
                if (*due < period.end) {
                    r.overdue_count += 1;
                    r.overdue_amount += amount;
                } else if (*due <= soon_end) {
                    r.upcoming_30_count += 1;
                    r.upcoming_30_amount += amount;
                }
            }
            if (reports::in_period(memo.key(reports::raw_text(*all, 3)), period)) {
                r.cleared_count += 1;
                r.cleared_amount += amount;
            }
            if (reports::in_period(memo.key(reports::raw_text(*all, 4)), period)) {
                r.returned_count += 1;
                r.returned_amount += amount;
            }
        }

        std::vector<ManagedCheck> due_checks;
        std::vector<const LocalDateKey*> due_keys;
        qsizetype planned = 0;
        const QHash<qint64, QString> companies = reports::company_names(c);
        const QHash<qint64, QString> accounts = reports::account_names(c);
        reports::TextMemo shared;
        Connection::Kept st = c.kept_query(QString::fromUtf8(PERIOD_CHECKS), texts.from, texts.to);
        while (st->executeStep()) {
            due_checks.push_back(read_check(*st, shared));
            due_keys.push_back(memo.key(reports::raw_text(*st, 4)));
            due_checks.back().company_name = companies.value(due_checks.back().company_id);
            due_checks.back().account_name = accounts.value(due_checks.back().account_id);
            planned += due_checks.back().source == QLatin1String("planned");
        }
        // Each planned cheque's invoice numbers, joined as they are read.
        QHash<qint64, std::pair<qint64, QString>> invoices_of;
        auto read_allocations = [&](Connection::Kept& al) {
            while (al->executeStep()) {
                auto& [count, numbers] = invoices_of[sql::int64(*al, 0)];
                if (count++ > 0) numbers += QStringLiteral("، ");
                numbers += sql::text(*al, 1);
            }
        };
        if (planned > ONE_READ_FROM) {
            Connection::Kept al = c.kept_query(QString::fromUtf8(ALL_ALLOCATIONS));
            read_allocations(al);
        } else {
            for (const ManagedCheck& check : due_checks)
                if (check.source == QLatin1String("planned")) {
                    Connection::Kept al = c.kept_query(QString::fromUtf8(CHECK_ALLOCATIONS), check.id);
                    read_allocations(al);
                }
        }
        // The listed cheques by position; the rows are large and move only once, into the report.
        std::vector<size_t> listed;
        std::vector<qint64> days_of(due_checks.size());
        std::unordered_map<qint64, QString> overdue_texts;  // by days overdue, shared by the rows
        for (size_t i = 0; i < due_checks.size(); ++i) {
            ManagedCheck& check = due_checks[i];
            if (check.source == QLatin1String("planned")) {
                auto found = invoices_of.find(check.id);
                if (found == invoices_of.end()) continue;  // a plan's cheque settling no invoice is not listed
                check.invoice_count = found->first;
                check.invoice_numbers = std::move(found->second);
            }
            if (!reports::in_period(due_keys[i], period)) continue;
            days_of[i] = days_between_keys(period.end, *due_keys[i]);
            listed.push_back(i);
        }
        std::stable_sort(listed.begin(), listed.end(), [&](size_t x, size_t y) {
            if (*due_keys[x] != *due_keys[y]) return *due_keys[x] < *due_keys[y];
            const ManagedCheck& a = due_checks[x];
            const ManagedCheck& b = due_checks[y];
            if (a.company_name != b.company_name) return a.company_name < b.company_name;
            return a.check_number < b.check_number;
        });

        QHash<QString, size_t> company_index, account_index;
        std::map<std::pair<int, int>, CheckMonthRow> months;
        r.period_rows.reserve(listed.size());
        for (size_t i : listed) {
            const qint64 days = days_of[i];
            QString urgency;
            const QString& status = due_checks[i].status;
            if (status == QLatin1String("cleared") || status == QLatin1String("returned")) {
                urgency = CLOSED;
            } else if (days < 0) {
                QString& text = overdue_texts[days];
                if (text.isEmpty()) text = QString::number(-days) + DAYS_OVERDUE;
                urgency = text;
            } else {
                urgency = DUE_TODAY;
            }
            const QString label = status_label(status);
            r.period_rows.push_back({std::move(due_checks[i]), days, label, urgency});
            const ManagedCheck& check = r.period_rows.back().check;
            const LocalDateKey& due = *due_keys[i];
            const bool open = is_open(check.status);
            const bool cleared = check.status == QLatin1String("cleared");
            r.period_count += 1;
            r.period_amount += check.amount;
            if (check.status == QLatin1String("waiting")) {
                r.waiting_count += 1;
                r.waiting_amount += check.amount;
            } else if (check.status == QLatin1String("delivered")) {
                r.delivered_count += 1;
                r.delivered_amount += check.amount;
            }
            CheckCompanyRow& company = group_row(r.company_rows, company_index, check.company_name);
            company.count += 1;
            company.amount += check.amount;
            if (open) company.open_amount += check.amount;
            if (cleared) company.cleared_amount += check.amount;
            if (check.status == QLatin1String("returned")) company.returned_amount += check.amount;
            CheckAccountRow& account = group_row(r.account_rows, account_index, check.account_name);
            account.count += 1;
            account.amount += check.amount;
            if (open) account.open_amount += check.amount;
            CheckMonthRow& month = months[{due.year, due.month}];
            month.count += 1;
            month.amount += check.amount;
            if (open) month.open_amount += check.amount;
            if (cleared) month.cleared_amount += check.amount;
        }
        reports::rank_by_amount(r.company_rows);
        reports::rank_by_amount(r.account_rows);
        for (auto& [ym, row] : months) {
            row.month = reports::month_label(ym.first, ym.second);
            r.month_rows.push_back(row);
        }
        return r;
    });
}
