#pragma once
// What the daily-sales screens show of the stored records: the filters, the
// shift-day groups the pager counts as one entry, and every figure those
// screens write (net sale, totals, a receivable's shown state), so the screens
// themselves add nothing up.

#include "app/core/local_dates.h"
#include "app/domain/records/sales_records.h"

#include <QString>
#include <QtGlobal>

#include <vector>

enum class SaleKindFilter { all, whole_day, shift };
enum class SalePeriodFilter { all, today, month };

struct DailySaleFigures {
    qint64 cash = 0;
    qint64 pos = 0;
    qint64 insurance = 0;
    qint64 discounts = 0;
    qint64 returns = 0;
    qint64 net = 0;  // cash + card terminal + insurance - returns; discounts are not subtracted
};

// One paged entry: a whole-day record, or a shift day with its kept shifts.
struct DailySaleEntry {
    bool shift_day = false;
    DailySale record;  // the whole-day record, or the day's summary
    std::vector<DailySale> children;
};

qint64 daily_sale_net(const DailySale& sale);
qint64 daily_sale_net(const DailySaleValues& values);

// Keeps the records of the kind and period, by the date key against today's Jalali key.
std::vector<DailySale> filter_daily_sales(const std::vector<DailySale>& rows, SaleKindFilter kind,
                                          SalePeriodFilter period, const LocalDateKey& today);
DailySaleFigures daily_sale_totals(const std::vector<DailySale>& rows);
// A copy of the first child with the five amounts summed over all children.
DailySale shift_day_summary(const std::vector<DailySale>& children);
// Entries in the records' order; a day's shifts stand where its first shift stands.
std::vector<DailySaleEntry> daily_sale_entries(const std::vector<DailySale>& kept);

// What the daily-sales list keeps of the records a search found.
struct DailySaleListFilter {
    QString search;
    SaleKindFilter kind = SaleKindFilter::all;
    SalePeriodFilter period = SalePeriodFilter::all;
    LocalDateKey today;
};

// One page of entries of the filtered list, with the figures of every record it keeps.
struct DailySalePage {
    qint64 entry_count = 0;
    qint64 offset = 0;  // the first entry's place, pulled back to the last page when fewer remain
    DailySaleFigures figures;
    std::vector<DailySaleEntry> entries;
};

// The entries of one filter over the records a search found, and their figures.
struct DailySaleListing {
    DailySaleFigures figures;
    std::vector<DailySaleEntry> entries;
};
DailySaleListing daily_sale_listing(const std::vector<DailySale>& rows, SaleKindFilter kind, SalePeriodFilter period,
                                    const LocalDateKey& today);
// The entries [offset, offset + limit) of a listing, the offset pulled back as a pager does.
DailySalePage daily_sale_page(const DailySaleListing& listing, qint64 offset, qint64 limit);

struct ShiftListFigures {
    qsizetype count = 0;
    qint64 cash = 0;
    qint64 pos = 0;
    qint64 insurance = 0;
    qint64 net = 0;
};
ShiftListFigures shift_list_totals(const std::vector<DailySaleValues>& shifts);

qint64 pos_lines_total(const std::vector<PosLineValues>& lines);
qint64 insurance_lines_total(const std::vector<InsuranceLineValues>& lines);

extern const QString RECEIVABLE_RECEIVED_TEXT;  // "وصولشده"
extern const QString RECEIVABLE_OVERDUE_TEXT;   // "سررسید گذشته"
extern const QString RECEIVABLE_WAITING_TEXT;   // "در انتظار وصول"
QString receivable_state_text(const InsuranceReceivable& receivable, const LocalDateKey& today);
qint64 receivables_remaining(const std::vector<InsuranceReceivable>& rows);
