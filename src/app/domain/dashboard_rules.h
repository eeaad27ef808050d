#pragma once
// The dashboard's figures as pure functions over what the store read: the
// chart's series and axis texts, the near cheques, the due and calendar rows,
// the agenda's order and the calendar's hours and drop payloads.

#include "app/core/local_dates.h"
#include "app/domain/records/dashboard_records.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <utility>
#include <vector>

extern const QString LOCAL_USER;  // "local-user"

// The longest period of the due table, in days from today.
constexpr int DUE_HORIZON_DAYS = 15;

// The twelve Solar Hijri month names in calendar order.
const QStringList& MONTHS();

struct ChartSeries {
    QStringList labels;
    std::vector<qint64> values;
};

// mode: "daily" (14 days up to today), "monthly" (12 months of today's year)
// or "yearly" (five years up to today's); dates that cannot be read are skipped.
ChartSeries sales_chart_series(const std::vector<DashboardSaleDay>& days, const QString& mode, const LocalDateKey& today);
// The same series from the daily chart's days and per-month rows, each month's
// sum under one of its dates: the monthly and yearly modes read the months.
ChartSeries sales_chart_series(const std::vector<DashboardSaleDay>& days, const std::vector<DashboardSaleDay>& months,
                               const QString& mode, const LocalDateKey& today);
qint64 series_total(const ChartSeries& series);
// The span of stored dates any chart mode of today reads, as two date texts
// (both included): the first day four years back to the last of today's year.
std::pair<QString, QString> chart_date_span(const LocalDateKey& today);
// The days of the daily chart, thirteen days back to today, as two date texts.
std::pair<QString, QString> chart_day_span(const LocalDateKey& today);
// The axis label of a whole number: "۲.۵ میلیارد", "۱.۲ میلیون" or grouped digits.
QString compact_axis_value(qint64 value);

// Waiting or delivered cheques due from today to seven days on.
int near_check_count(const std::vector<DashboardCheck>& checks, const LocalDateKey& today);
// Open cheques, then unsettled invoices with a term, by days and date.
std::vector<DashboardDueRow> build_due_rows(const std::vector<DashboardInvoice>& invoices,
                                            const std::vector<DashboardCheck>& checks, const LocalDateKey& today);
// Rows due from today to period_days on, at most ten.
std::vector<DashboardDueRow> filtered_due_rows(const std::vector<DashboardDueRow>& rows, int period_days);
// The due rows and the loan, insurance and expense events, by days then key.
std::vector<DashboardDueRow> build_calendar_rows(const std::vector<DashboardDueRow>& due_rows,
                                                 const std::vector<AgendaEvent>& events, const LocalDateKey& today);
// The calendar rows of the day `days` from the rows' today, at most the first
// six; rows are in calendar order, so the day is found without reading dates.
std::vector<DashboardDueRow> calendar_rows_of_day(const std::vector<DashboardDueRow>& rows, qint64 days);
bool has_calendar_rows_on(const std::vector<DashboardDueRow>& rows, qint64 days);
// The Saturday on or before the date: the first day of its week strip.
QDate calendar_week_start(const QDate& date);

// Sorts by date, priority and title; an event whose date cannot be read is
// dropped (and logged) so that one bad row never hides the others.
void sort_agenda_events(std::vector<AgendaEvent>& events);

// The hour a card stands at without a stored one.
int default_event_hour(const QString& kind);
// Whether text is an event key: a known kind, ":" and a record id.
bool is_event_key(const QString& text);
// "09:00": the hour row's label.
QString hour_text(int hour);
