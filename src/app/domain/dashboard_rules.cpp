/*
 * Turns stored sales, cheques, invoices and agenda events into the totals, rows and labels of a
 * dashboard, with today handed in by the caller instead of read from a clock. Date texts go
 * through a DateMemo made afresh in each call, and a record whose date gives no key is left out so
 * the rest still shows. Rows from build_due_rows can go on to filtered_due_rows or
 * build_calendar_rows. Order matters along that path: the first cuts its list at ten on the
 * strength of the day order, and the calendar lookups search by halves in the order
 * build_calendar_rows leaves.
 */
#include "app/domain/dashboard_rules.h"

#include "app/core/errors.h"
#include "app/core/formatting.h"
#include "app/domain/stored_words.h"

#include <QHash>
#include <QRegularExpression>
#include <QtDebug>

#include <algorithm>
#include <cmath>
#include <optional>

const QString LOCAL_USER = QStringLiteral("local-user");

namespace {

// Blank text returns early, which spares the cost of a throw and catch. Only UserError becomes an
// empty result; another exception would still reach the caller.
std::optional<LocalDateKey> parse_key(const QString& text)
{
    if (text.trimmed().isEmpty()) return std::nullopt;
    try {
        return local_date_key(text);
    } catch (const UserError&) {
        return std::nullopt;
    }
}

// A dashboard reads thousands of rows over a few thousand distinct days; each
// stored text is read once per call, and each day's distance from today once.
class DateMemo {
public:
    // The default today suits callers that only use key(); days_to() needs the real one, since its
    // distances are counted from it.
    explicit DateMemo(const LocalDateKey& today = {}) : m_today(today) {}
    std::optional<LocalDateKey> key(const QString& text)
    {
        auto found = m_keys.constFind(text);
        // An unreadable text is stored as well, as an empty optional, so a bad date repeated over
        // many rows throws only once.
        if (found == m_keys.constEnd()) found = m_keys.insert(text, parse_key(text));
        return *found;
    }
    qint64 days_to(const LocalDateKey& key)
    {
        // Month and day take two decimal places each, so 1403/2/5 packs to 14030205 and two
        // different dates cannot share an entry.
        const int packed = key.year * 10000 + key.month * 100 + key.day;
        auto found = m_days.constFind(packed);
        if (found == m_days.constEnd()) found = m_days.insert(packed, days_between_keys(m_today, key));
        return *found;
    }

private:
    LocalDateKey m_today;
    QHash<QString, std::optional<LocalDateKey>> m_keys;
    QHash<int, qint64> m_days;
};

// The double rounded correctly to one decimal, "." as the point; only an
// exact half (one the double holds exactly) goes to the even digit.
QString one_decimal(double quotient)
{
    const double tenths = quotient * 10.0;
    // fma rounds only once, so zero here proves that the multiplication lost nothing. 1.25 gives
    // exactly 12.5 and goes to the even 12, shown as 1.2. 1.35 is held slightly high and its
    // product merely rounds to 13.5, so it is no true half and takes the plain conversion below.
    const bool exact = std::fma(quotient, 10.0, -tenths) == 0.0;
    if (exact && tenths - std::floor(tenths) == 0.5)
        return fa(QString::number(std::nearbyint(tenths) / 10.0, 'f', 1));
    return fa(QString::number(quotient, 'f', 1));
}

}  // namespace

const QStringList& MONTHS()
{
    // Callers index this with month - 1, so the order and the twelve entries must stay.
    static const QStringList months = {
        QStringLiteral("فروردین"), QStringLiteral("اردیبهشت"), QStringLiteral("خرداد"), QStringLiteral("تیر"),
        QStringLiteral("مرداد"),   QStringLiteral("شهریور"),   QStringLiteral("مهر"),   QStringLiteral("آبان"),
        QStringLiteral("آذر"),     QStringLiteral("دی"),       QStringLiteral("بهمن"),  QStringLiteral("اسفند")};
    return months;
}

// Dates are read once into sums, then each bar scans all of them. Rows on the same date therefore
// add up, and a bar without sales stays in place with 0. Labels and values are pushed in pairs,
// which keeps both lists the same length.
ChartSeries sales_chart_series(const std::vector<DashboardSaleDay>& days, const QString& mode, const LocalDateKey& today)
{
    DateMemo dates;
    std::vector<std::pair<LocalDateKey, qint64>> sums;
    sums.reserve(days.size());
    for (const DashboardSaleDay& day : days) {
        const std::optional<LocalDateKey> key = dates.key(day.sale_date);
        // A negative net is raised to 0 before anything is added: rows of 200 and -50 in one month
        // give 200, not 150.
        if (key) sums.emplace_back(*key, std::max<qint64>(0, day.net_sale));
    }
    ChartSeries series;
    if (mode == QLatin1String("monthly")) {
        for (int m = 1; m <= 12; ++m) {
            qint64 total = 0;
            for (const auto& [key, value] : sums)
                if (key.year == today.year && key.month == m) total += value;
            series.labels << MONTHS()[m - 1];
            series.values.push_back(total);
        }
    } else if (mode == QLatin1String("yearly")) {
        // With today in 1403 the bars run from 1399 to 1403, oldest first. chart_date_span uses
        // the same four years back, so the two must change together.
        for (int y = today.year - 4; y <= today.year; ++y) {
            qint64 total = 0;
            for (const auto& [key, value] : sums)
                if (key.year == y) total += value;
            series.labels << fa(y);
            series.values.push_back(total);
        }
    } else {
        // Any mode other than the two above lands here. Counting back from 13 to 0 gives fourteen
        // bars ending today, and the dates come from add_days_key so that the run can cross a
        // month or year boundary.
        for (int back = 13; back >= 0; --back) {
            const LocalDateKey day = add_days_key(today, -back);
            qint64 total = 0;
            for (const auto& [key, value] : sums)
                if (key == day) total += value;
            series.labels << fa(day.day) + QLatin1Char(' ') + MONTHS()[std::clamp(day.month, 1, 12) - 1];
            series.values.push_back(total);
        }
    }
    return series;
}

ChartSeries sales_chart_series(const std::vector<DashboardSaleDay>& days, const std::vector<DashboardSaleDay>& months,
                               const QString& mode, const LocalDateKey& today)
{
    // An unknown mode counts as daily here just as in the function called below. If the two tests
    // drifted apart, daily bars could be filled from month sums.
    const bool by_month = mode == QLatin1String("monthly") || mode == QLatin1String("yearly");
    return sales_chart_series(by_month ? months : days, mode, today);
}

qint64 series_total(const ChartSeries& series)
{
    qint64 total = 0;
    for (qint64 v : series.values) total += v;
    return total;
}

std::pair<QString, QString> chart_date_span(const LocalDateKey& today)
{
    // Texts only bound the read; 12/30 stands above every day of the year.
    return {local_key_text({today.year - 4, 1, 1}), local_key_text({today.year, 12, 30})};
}

// Thirteen days back with both ends included makes fourteen days, the same count as the daily loop
// in sales_chart_series.
std::pair<QString, QString> chart_day_span(const LocalDateKey& today)
{
    return {local_key_text(add_days_key(today, -13)), local_key_text(today)};
}

QString compact_axis_value(qint64 value)
{
    // 2,500,000,000 becomes 2.5 with the billion word, and 1,250,000 becomes 1.2 with the million
    // word, its exact half going to the even digit. Smaller amounts, and negative ones of any
    // size, are written in full by money().
    if (value >= 1'000'000'000) return one_decimal(double(value) / 1e9) + QStringLiteral(" میلیارد");
    if (value >= 1'000'000) return one_decimal(double(value) / 1e6) + QStringLiteral(" میلیون");
    return money(value);
}

int near_check_count(const std::vector<DashboardCheck>& checks, const LocalDateKey& today)
{
    DateMemo dates(today);
    int count = 0;
    for (const DashboardCheck& check : checks) {
        if (check.status != check_status::WAITING && check.status != check_status::DELIVERED) continue;
        const std::optional<LocalDateKey> due = dates.key(check.due_date);
        if (!due) continue;
        const qint64 d = dates.days_to(*due);
        // Both ends count, so the window covers eight dates; an overdue cheque has a negative
        // distance and is left out.
        if (d >= 0 && d <= 7) ++count;
    }
    return count;
}

std::vector<DashboardDueRow> build_due_rows(const std::vector<DashboardInvoice>& invoices,
                                            const std::vector<DashboardCheck>& checks, const LocalDateKey& today)
{
    // The row keeps its date only as text, so the parsed key travels beside it until the sort is
    // done.
    struct Keyed {
        LocalDateKey key;
        DashboardDueRow row;
    };
    DateMemo dates(today);
    std::vector<Keyed> keyed;
    for (const DashboardCheck& check : checks) {
        if (check.status != check_status::WAITING && check.status != check_status::DELIVERED) continue;
        const std::optional<LocalDateKey> due = dates.key(check.due_date);
        if (!due) continue;
        keyed.push_back({*due,
                         {.event_key = QStringLiteral("check:%1").arg(check.id),
                          .event_kind = QStringLiteral("check"),
                          .title = QStringLiteral("چک صیادی شماره ") + check.check_number,
                          .subtitle = check.company_name,
                          .date = check.due_date,
                          .amount = check.amount,
                          .days = dates.days_to(*due)}});
    }
    for (const DashboardInvoice& invoice : invoices) {
        // An invoice without days_until_due is skipped even if its due date is readable. Its
        // distance is taken from the record as it stands, while a cheque's is worked out from
        // today.
        if (invoice.status == purchase_status::SETTLED || !invoice.days_until_due) continue;
        const std::optional<LocalDateKey> due = dates.key(invoice.due_date);
        if (!due) continue;
        keyed.push_back({*due,
                         {.event_key = QStringLiteral("invoice:%1").arg(invoice.id),
                          .event_kind = QStringLiteral("invoice"),
                          .title = QStringLiteral("فاکتور خرید از ") + invoice.company_name,
                          .subtitle = QStringLiteral("شماره ") + invoice.invoice_number,
                          .date = invoice.due_date,
                          .amount = invoice.remaining_amount,
                          .days = *invoice.days_until_due}});
    }
    // Cheques were pushed first and the sort is stable, so on equal days and date they stay ahead
    // of invoices. Overdue rows have negative days and come first.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.row.days != b.row.days) return a.row.days < b.row.days;
        return a.key < b.key;
    });
    std::vector<DashboardDueRow> rows;
    rows.reserve(keyed.size());
    for (Keyed& k : keyed) rows.push_back(std::move(k.row));
    return rows;
}

// Takes the first ten matches in the order given, so these are the nearest ones only if rows are
// sorted by days. A period of 7 keeps days 0 to 7; overdue rows are dropped.
std::vector<DashboardDueRow> filtered_due_rows(const std::vector<DashboardDueRow>& rows, int period_days)
{
    std::vector<DashboardDueRow> shown;
    for (const DashboardDueRow& row : rows) {
        if (row.days < 0 || row.days > period_days) continue;
        shown.push_back(row);
        if (shown.size() == 10) break;
    }
    return shown;
}

std::vector<DashboardDueRow> build_calendar_rows(const std::vector<DashboardDueRow>& due_rows,
                                                 const std::vector<AgendaEvent>& events, const LocalDateKey& today)
{
    DateMemo dates(today);
    std::vector<DashboardDueRow> rows = due_rows;
    for (const AgendaEvent& event : events) {
        const QString kind = event.event_kind.isEmpty() ? event.kind : event.event_kind;
        // Cheque and invoice events are passed over because due_rows already brings those kinds,
        // and taking them here too would list them twice. Tasks are left out as well.
        if (kind != QLatin1String("loan") && kind != QLatin1String("expense") && kind != QLatin1String("insurance"))
            continue;
        const std::optional<LocalDateKey> date = dates.key(event.date);
        if (!date) continue;
        rows.push_back({.event_key = event.event_key,
                        .event_kind = kind,
                        .title = event.title,
                        .subtitle = event.subtitle,
                        .date = event.date,
                        .amount = event.amount,
                        .days = dates.days_to(*date)});
    }
    // Keys compare as text, so on one day "check:10" stands before "check:9". The order by days is
    // what first_of_day depends on.
    std::stable_sort(rows.begin(), rows.end(), [](const DashboardDueRow& a, const DashboardDueRow& b) {
        if (a.days != b.days) return a.days < b.days;
        return a.event_key < b.event_key;
    });
    return rows;
}

namespace {
std::vector<DashboardDueRow>::const_iterator first_of_day(const std::vector<DashboardDueRow>& rows, qint64 days)
{
    // Gives the first row at or after the wanted day, or the end. Callers must still compare days,
    // because the row found may belong to a later date.
    return std::lower_bound(rows.begin(), rows.end(), days,
                            [](const DashboardDueRow& row, qint64 d) { return row.days < d; });
}
}  // namespace

std::vector<DashboardDueRow> calendar_rows_of_day(const std::vector<DashboardDueRow>& rows, qint64 days)
{
    std::vector<DashboardDueRow> shown;
    for (auto it = first_of_day(rows, days); it != rows.end() && it->days == days && shown.size() < 6; ++it)
        shown.push_back(*it);
    return shown;
}

bool has_calendar_rows_on(const std::vector<DashboardDueRow>& rows, qint64 days)
{
    const auto it = first_of_day(rows, days);
    return it != rows.end() && it->days == days;
}

// Qt numbers Monday 1 to Sunday 7, so Saturday gives (6 + 1) % 7 = 0 days back, Sunday 1 and
// Friday 6.
QDate calendar_week_start(const QDate& date) { return date.addDays(-((date.dayOfWeek() + 1) % 7)); }

void sort_agenda_events(std::vector<AgendaEvent>& events)
{
    struct Keyed {
        LocalDateKey key;
        AgendaEvent event;
    };
    DateMemo dates;
    std::vector<Keyed> keyed;
    keyed.reserve(events.size());
    for (AgendaEvent& event : events) {
        const std::optional<LocalDateKey> key = dates.key(event.date);
        if (!key) {
            qCritical().noquote() << "dashboard agenda: unreadable date on a" << event.kind << "event; skipped";
            continue;
        }
        // The event is moved only once its key is known, so the log line above can still read its
        // kind. The emptied originals are cleared after the sort and refilled in order.
        keyed.push_back({*key, std::move(event)});
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.key != b.key) return a.key < b.key;
        // Within a date the lower priority number comes first, then the title; full ties keep
        // their incoming order.
        if (a.event.priority != b.event.priority) return a.event.priority < b.event.priority;
        return a.event.title < b.event.title;
    });
    events.clear();
    for (Keyed& k : keyed) events.push_back(std::move(k.event));
}

int default_event_hour(const QString& kind)
{
    static const QHash<QString, int> hours = {{QStringLiteral("check"), 9},     {QStringLiteral("invoice"), 10},
                                              {QStringLiteral("loan"), 11},      {QStringLiteral("insurance"), 12},
                                              {QStringLiteral("expense"), 13},   {QStringLiteral("task"), 14}};
    // An unknown kind gets 14, the same hour as a task.
    return hours.value(kind, 14);
}

bool is_event_key(const QString& text)
{
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("(check|invoice|loan|insurance|expense|task):[0-9]+")));
    return pattern.match(text).hasMatch();
}

QString hour_text(int hour)
{
    // Pads to two ASCII digits, 9 giving "09:00"; the hour's range is not checked.
    return QStringLiteral("%1:00").arg(hour, 2, 10, QLatin1Char('0'));
}
