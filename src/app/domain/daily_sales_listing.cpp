/*
 * Turns daily-sale records into what the register shows: filtered entries, their totals and one
 * page of them. daily_sale_listing does the filtering, totalling and grouping together, and
 * daily_sale_page then cuts a page from its result; filter_daily_sales, daily_sale_totals and
 * daily_sale_entries do the same work as separate steps, so a change of rule belongs in both. A
 * whole-day record is an entry of its own, while the shifts of one date share a single entry with
 * summed amounts. The last functions add up shifts, lines and insurance receivables and word a
 * receivable's state.
 */
#include "app/domain/daily_sales_listing.h"

#include "app/domain/daily_sale_rules.h"
#include "app/domain/stored_words.h"

#include <algorithm>
#include <map>

const QString RECEIVABLE_RECEIVED_TEXT = QStringLiteral("وصولشده");
const QString RECEIVABLE_OVERDUE_TEXT = QStringLiteral("سررسید گذشته");
const QString RECEIVABLE_WAITING_TEXT = QStringLiteral("در انتظار وصول");

// Discounts are not subtracted: cash 500, terminals 300, insurance 200 and returns 50 give 950
// whatever the discounts are.
qint64 daily_sale_net(const DailySale& sale)
{
    return sale.cash_sales + sale.pos_sales + sale.insurance_sales - sale.returns_amount;
}

// Must keep the same formula as the overload for stored records, or a shift's net would change
// once it is saved.
qint64 daily_sale_net(const DailySaleValues& values)
{
    return values.cash_sales + values.pos_sales + values.insurance_sales - values.returns_amount;
}

std::vector<DailySale> filter_daily_sales(const std::vector<DailySale>& rows, SaleKindFilter kind,
                                          SalePeriodFilter period, const LocalDateKey& today)
{
    std::vector<DailySale> kept;
    kept.reserve(rows.size());
    for (const DailySale& row : rows) {
        if (kind == SaleKindFilter::whole_day && row.is_shift) continue;
        if (kind == SaleKindFilter::shift && !row.is_shift) continue;
        // The date is parsed only when a period is asked for, so a record with an unreadable date
        // still shows under "all".
        if (period != SalePeriodFilter::all) {
            const LocalDateKey key = daily_sale_date_key(row.sale_date);
            if (period == SalePeriodFilter::today && key != today) continue;
            // The year is compared too; otherwise the same month of earlier years would pass.
            if (period == SalePeriodFilter::month && (key.year != today.year || key.month != today.month)) continue;
        }
        kept.push_back(row);
    }
    return kept;
}

DailySaleFigures daily_sale_totals(const std::vector<DailySale>& rows)
{
    DailySaleFigures f;
    for (const DailySale& row : rows) {
        f.cash += row.cash_sales;
        f.pos += row.pos_sales;
        f.insurance += row.insurance_sales;
        f.discounts += row.discounts;
        f.returns += row.returns_amount;
    }
    // Taken from the finished sums, which equals adding daily_sale_net row by row.
    f.net = f.cash + f.pos + f.insurance - f.returns;
    return f;
}

DailySale shift_day_summary(const std::vector<DailySale>& children)
{
    // The list must not be empty, since front() needs an element. Whatever is not overwritten
    // below comes from the first shift and does not describe the whole day.
    DailySale summary = children.front();
    const DailySaleFigures f = daily_sale_totals(children);
    summary.cash_sales = f.cash;
    summary.pos_sales = f.pos;
    summary.insurance_sales = f.insurance;
    summary.discounts = f.discounts;
    summary.returns_amount = f.returns;
    return summary;
}

std::vector<DailySaleEntry> daily_sale_entries(const std::vector<DailySale>& kept)
{
    // Keyed by the parsed date, so shifts whose dates are written differently still meet in one
    // group. Unreadable dates all parse to (0, 0, 0) and therefore form one group together.
    std::map<LocalDateKey, std::vector<DailySale>> shifts_by_day;
    for (const DailySale& row : kept)
        if (row.is_shift) shifts_by_day[daily_sale_date_key(row.sale_date)].push_back(row);

    std::vector<DailySaleEntry> entries;
    for (const DailySale& row : kept) {
        if (!row.is_shift) {
            entries.push_back({.shift_day = false, .record = row, .children = {}});
            continue;
        }
        auto day = shifts_by_day.find(daily_sale_date_key(row.sale_date));
        if (day == shifts_by_day.end()) continue;  // the day's group already stands at its first shift
        // Members are initialised in the order written, so the summary is computed before the
        // shifts are moved out. Swapping the two would hand shift_day_summary an empty list.
        DailySaleEntry entry{.shift_day = true, .record = shift_day_summary(day->second), .children = std::move(day->second)};
        // Removing the group marks the day as placed. For shift A, a whole-day record W and shift
        // B of A's date, the entries are A with B, then W; at B the lookup finds nothing.
        shifts_by_day.erase(day);
        entries.push_back(std::move(entry));
    }
    return entries;
}

namespace {

// The same test as in filter_daily_sales, for one row. Any period other than "all" and "today" is
// handled as the current month.
bool kept_by_filter(const DailySale& row, SaleKindFilter kind, SalePeriodFilter period, const LocalDateKey& today)
{
    if (kind == SaleKindFilter::whole_day && row.is_shift) return false;
    if (kind == SaleKindFilter::shift && !row.is_shift) return false;
    if (period == SalePeriodFilter::all) return true;
    const LocalDateKey key = daily_sale_date_key(row.sale_date);
    if (period == SalePeriodFilter::today) return key == today;
    return key.year == today.year && key.month == today.month;
}

}  // namespace

// The same entries and figures as filtering, totalling and grouping copies of
// the rows, with each kept record copied once, into its entry.
DailySaleListing daily_sale_listing(const std::vector<DailySale>& rows, SaleKindFilter kind, SalePeriodFilter period,
                                    const LocalDateKey& today)
{
    // Pointers spare a copy of each record; they stay valid because rows is not changed during the
    // call.
    std::vector<const DailySale*> kept;
    kept.reserve(rows.size());
    for (const DailySale& row : rows)
        if (kept_by_filter(row, kind, period, today)) kept.push_back(&row);
    DailySaleListing listing;
    DailySaleFigures& f = listing.figures;
    std::map<LocalDateKey, std::vector<DailySale>> shifts_by_day;
    // Keeping the parsed day lets the second loop look up groups without reading the date text
    // again. Whole-day rows carry an empty key that is not used.
    std::vector<std::pair<const DailySale*, LocalDateKey>> order;  // each kept row with its day, shifts only
    order.reserve(kept.size());
    for (const DailySale* row : kept) {
        f.cash += row->cash_sales;
        f.pos += row->pos_sales;
        f.insurance += row->insurance_sales;
        f.discounts += row->discounts;
        f.returns += row->returns_amount;
        const LocalDateKey day = row->is_shift ? daily_sale_date_key(row->sale_date) : LocalDateKey{};
        if (row->is_shift) shifts_by_day[day].push_back(*row);
        order.emplace_back(row, day);
    }
    f.net = f.cash + f.pos + f.insurance - f.returns;
    // An upper bound: shifts that share a date collapse into one entry.
    listing.entries.reserve(order.size());
    for (const auto& [row, day] : order) {
        if (!row->is_shift) {
            listing.entries.push_back({.shift_day = false, .record = *row, .children = {}});
            continue;
        }
        auto found = shifts_by_day.find(day);
        if (found == shifts_by_day.end()) continue;  // the day's group already stands at its first shift
        // As in daily_sale_entries, the summary has to be built before the shifts are moved away.
        DailySaleEntry entry{.shift_day = true, .record = shift_day_summary(found->second), .children = std::move(found->second)};
        shifts_by_day.erase(found);
        listing.entries.push_back(std::move(entry));
    }
    return listing;
}

DailySalePage daily_sale_page(const DailySaleListing& listing, qint64 offset, qint64 limit)
{
    // The count and figures describe the whole listing, not the page, and are set before the early
    // return so that an empty page still carries them.
    DailySalePage page{.entry_count = qint64(listing.entries.size()), .offset = 0, .figures = listing.figures, .entries = {}};
    // Also keeps the division by limit below from meeting zero.
    if (limit <= 0 || page.entry_count == 0) return page;
    // An offset past the end falls back to the start of the last page: with 45 entries and a limit
    // of 20, 44 / 20 * 20 = 40, so 60 becomes 40. An offset within range is not rounded to a page
    // start.
    page.offset = std::clamp<qint64>(offset, 0, (page.entry_count - 1) / limit * limit);
    const auto first = listing.entries.begin() + page.offset;
    // The last page may be short: from offset 40 of 45 entries it takes 5.
    page.entries.assign(first, first + std::min(limit, page.entry_count - page.offset));
    return page;
}

ShiftListFigures shift_list_totals(const std::vector<DailySaleValues>& shifts)
{
    ShiftListFigures f;
    f.count = qsizetype(shifts.size());
    for (const DailySaleValues& s : shifts) {
        f.cash += s.cash_sales;
        f.pos += s.pos_sales;
        f.insurance += s.insurance_sales;
        // Only the net reflects returns, so it can be less than the three sums above it together.
        f.net += daily_sale_net(s);
    }
    return f;
}

qint64 pos_lines_total(const std::vector<PosLineValues>& lines)
{
    qint64 sum = 0;
    for (const PosLineValues& line : lines) sum += line.amount;
    return sum;
}

qint64 insurance_lines_total(const std::vector<InsuranceLineValues>& lines)
{
    qint64 sum = 0;
    for (const InsuranceLineValues& line : lines) sum += line.amount;
    return sum;
}

QString receivable_state_text(const InsuranceReceivable& receivable, const LocalDateKey& today)
{
    // Tested first, so a received amount is never shown as overdue, however old its due date.
    if (receivable.status == insurance_status::RECEIVED) return RECEIVABLE_RECEIVED_TEXT;
    // A receivable due today is still waiting. An unreadable due date parses to (0, 0, 0), which
    // sorts before today and so reads as overdue.
    if (daily_sale_date_key(receivable.due_date) < today) return RECEIVABLE_OVERDUE_TEXT;
    return RECEIVABLE_WAITING_TEXT;
}

qint64 receivables_remaining(const std::vector<InsuranceReceivable>& rows)
{
    qint64 sum = 0;
    // Rows are added whatever their status, so a caller wanting only the open ones must filter
    // them first.
    for (const InsuranceReceivable& row : rows) sum += row.remaining_amount;
    return sum;
}
