// Expenses with transfer fees, and owner withdrawals, over a period.
#include "app/infrastructure/reports/report_store.h"
#include "app/domain/stored_words.h"

#include "app/domain/expense_types.h"
#include "app/domain/records/report_records.h"
#include "app/domain/report_rules.h"
#include "app/infrastructure/store/int_rows.h"
#include "app/infrastructure/store/long_list.h"
#include "app/infrastructure/reports/report_reads.h"

#include <QHash>

#include <algorithm>
#include <map>
#include <optional>

namespace {

using reports::DateMemo;

// Copied into the limitation field of the owner report, so a reader knows that the sums cover
// withdrawals and not a partner's running balance.
const QString OWNER_LIMITATION = QStringLiteral(
    "در نسخه فعلی فقط برداشت ثبت میشود؛ برای محاسبه مانده جاری هر شریک باید ثبت آورده و واریز شریک نیز اضافه شود.");

// Newest first, the order the detail rows keep; the index on the date gives it
// without a sort. The few category and account names are read once, not
// joined to every row.
const char* const PERIOD_EXPENSES =
    "SELECT id, amount, expense_date, status, description, notes, attachment_path, accounting_type,"
    " accounting_details, category_id, account_id FROM expenses"
    " WHERE expense_date BETWEEN ?1 AND ?2 ORDER BY expense_date DESC, id DESC";

// The same rows in stored order, newest id first: when the period holds every
// expense, a pass over the table without the index and a search per row. Ids
// mostly follow the dates; where they do not, the read starts again by the index.
const char* const STORED_EXPENSES =
    "SELECT id, amount, expense_date, status, description, notes, attachment_path, accounting_type,"
    " accounting_details, category_id, account_id FROM expenses NOT INDEXED"
    " WHERE expense_date BETWEEN ?1 AND ?2 ORDER BY id DESC";

// Whether the period holds every expense (an empty table too), and how many it
// holds; a period that starts after the first expense asks no more.
const char* const PERIOD_EXPENSE_COUNT =
    "SELECT every, CASE WHEN every THEN (SELECT COUNT(*) FROM expenses)"
    " ELSE (SELECT COUNT(*) FROM expenses WHERE expense_date BETWEEN ?1 AND ?2) END FROM"
    " (SELECT CASE WHEN (SELECT MIN(expense_date) FROM expenses) < ?1 THEN 0"
    " WHEN (SELECT MAX(expense_date) FROM expenses) > ?2 THEN 0 ELSE 1 END AS every)";

// Columns are read by position in expense_report, so a change to this list must be matched there.
// There is no lower date bound, so entries long past due are returned too. The left joins keep an
// entry whose category or account row is gone, with an empty name.
const char* const DUE_RECURRING =
    "SELECT r.id, r.category_id, r.account_id, r.amount, r.description, r.notes, r.accounting_type,"
    " r.accounting_details, r.frequency, r.interval_count, r.next_due_date, r.last_generated_date, r.is_active,"
    " r.created_at, r.updated_at, COALESCE(c.name, ''), COALESCE(a.name, '') FROM recurring_expenses r"
    " LEFT JOIN expense_categories c ON c.id = r.category_id LEFT JOIN accounts a ON a.id = r.account_id"
    " WHERE r.is_active = 1 AND r.next_due_date <= ?1 ORDER BY r.next_due_date, r.id";

// Columns are read by position in owner_report. Oldest first is the order in which the owner and
// account groups are created; the detail rows are turned round to newest first afterwards.
const char* const PERIOD_WITHDRAWALS =
    "SELECT w.id, w.owner_name, w.account_id, w.amount, w.withdrawal_date, w.notes, w.status, w.void_reason,"
    " w.created_at, w.updated_at, COALESCE(a.name, '') FROM owner_withdrawals w"
    " LEFT JOIN accounts a ON a.id = w.account_id"
    " WHERE w.withdrawal_date BETWEEN ?1 AND ?2 ORDER BY w.withdrawal_date, w.id";

// The period's expenses: by the date index on the kept statement, or in stored
// order for the long pass over every row.
class ExpenseRows : public reports::PeriodRows {
public:
    // Both statements select the same columns in the same order, so the reading code needs no
    // knowledge of which one runs.
    ExpenseRows(Connection& c, const reports::PeriodTexts& texts, bool stored_order)
        : PeriodRows(c, QString::fromUtf8(stored_order ? STORED_EXPENSES : PERIOD_EXPENSES), stored_order, &texts)
    {
    }

    qint64 int64(int column) const { return (*this)[column]; }
    // Converts the column's bytes into a QString with its own text, which can therefore go into a
    // report row and outlive the current database row.
    QString string(int column) const
    {
        const std::string_view bytes = text(column);
        return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    }
};

// A name by id; empty for an id without a row, as the join read it.
const QString& name_of(const QHash<qint64, QString>& names, qint64 id)
{
    // Static, because the function returns a reference and a local string would be gone by the
    // time the caller reads it.
    static const QString none = QString::fromUtf8("", 0);
    auto it = names.constFind(id);
    return it == names.constEnd() ? none : *it;
}

// The texts with few distinct values (types, names) are shared; a date with
// the rows beside it. The names are read with the first row.
class ExpenseTexts {
public:
    explicit ExpenseTexts(Connection& c) : m_connection(c) {}

    // Column numbers follow the select list shared by both expense statements. The date comes in
    // as an argument because the caller has already fetched it for its period check. The status in
    // column 3 is not copied, as the caller passes on active rows alone.
    ReportExpense read(const ExpenseRows& st, std::string_view date)
    {
        // A flag rather than a test for empty maps: with no categories or accounts stored, an
        // emptiness test would query again for every row. A period without active expenses does
        // not load the names at all.
        if (!m_named) {
            m_categories = reports::expense_category_names(m_connection);
            m_accounts = reports::account_names(m_connection);
            m_named = true;
        }
        return {.id = st.int64(0),
                .amount = st.int64(1),
                .expense_date = m_dates.text(date),
                .description = st.string(4),
                .notes = st.string(5),
                .attachment_path = st.string(6),
                .accounting_type = m_types.text(st.text(7)),
                .accounting_details = st.string(8),
                .category_name = name_of(m_categories, st.int64(9)),
                .account_name = name_of(m_accounts, st.int64(10))};
    }

private:
    Connection& m_connection;
    bool m_named = false;
    QHash<qint64, QString> m_categories;
    QHash<qint64, QString> m_accounts;
    reports::TextMemo m_types;
    RunText m_dates;
};

// Finds the group row with this name, or appends a zeroed one. The index holds positions rather
// than pointers because push_back may move the vector's storage. For the same reason the returned
// reference holds only until the next new name is added to the same vector, and the index is stale
// once the rows are sorted.
template <class Row>
Row& named(std::vector<Row>& rows, QHash<QString, size_t>& index, const QString& name)
{
    auto it = index.find(name);
    if (it == index.end()) {
        it = index.insert(name, rows.size());
        rows.push_back(Row{});
        rows.back().name = name;
    }
    return rows[*it];
}

// Newer first by day, then by id; each row has its own pair.
struct DayId {
    LocalDateKey day;
    qint64 id = 0;
    // A strict order: on the same day id 7 comes before id 5, and equal pairs compare false both
    // ways, as std::sort requires.
    bool operator>(const DayId& other) const { return day != other.day ? day > other.day : id > other.id; }
};

// Rows put in the order of their first places, for ranks that keep ties in that order.
template <class Row>
void in_first_row_order(std::vector<Row>& rows, const std::vector<qint64>& first)
{
    // Sorts positions instead of rows, then moves the rows once. With first = {-3, 2, -9} the
    // order becomes {2, 0, 1}: the third row leads, then the first, then the second.
    std::vector<size_t> order(rows.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return first[a] < first[b]; });
    reorder_in_place(rows, order);
}

// Keeps the sort key apart from the row, so the key can still be read while the row is being moved
// out into the report.
struct DatedFee {
    DayId place;
    ExpenseReportRow row;
};

// The period's expenses (in_range of them) and transfer fees: their sums and
// groups, and the detail rows newest first. In stored order, false as soon as
// the rows turn out not to come in the order of their date texts.
bool read_period_expenses(Connection& c, DateMemo& memo, const reports::PeriodKeys& period,
                          const reports::PeriodTexts& texts, bool stored_order, qint64 in_range, ExpenseReport& r)
{
    // The fees are few: read first, newest first, and merged into the
    // expenses as those come newest first, so each detail row is built
    // once in its place.
    std::vector<DatedFee> fees;
    // The query compares date texts, so the parsed day is checked against the period again, and it
    // is dereferenced only after that check. The braces evaluate left to right, so the id is read
    // before the fee is moved.
    for (ExpenseReportRow& fee : reports::transfer_fee_expenses(c, texts))
        if (const LocalDateKey* day = memo.key(fee.expense.expense_date); reports::in_period(day, period))
            fees.push_back({{*day, fee.expense.id}, std::move(fee)});
    // A type's rows keep the place of its first row in date order (the
    // expenses, then the fees), whatever order the rows are read in.
    std::vector<qint64> type_first;
    // Positions in category_rows, account_rows and type_rows of the report; they hold as long as
    // those vectors are only appended to.
    QHash<QString, size_t> category_index, account_index, type_index;
    // Ordered by year, then month, so walking it at the end yields the months oldest first. Months
    // without an active row have no entry.
    std::map<std::pair<int, int>, ExpenseMonthRow> months;
    // Fills in the row's label and profit flag, then adds its amount to the totals and to its
    // category, account, type and month. It must run before the row is moved into the details. The
    // place argument is negative for expenses and positive for fees, which puts expenses ahead of
    // fees when types are ordered.
    auto count_active = [&](ExpenseReportRow& row, const LocalDateKey& day, qint64 place) {
        const ReportExpense& e = row.expense;
        const QString type = reports::expense_type_key(e.accounting_type);
        row.accounting_type_label = expense_type_label(type);
        row.affects_profit = reports::affects_profit(type);
        r.count += 1;
        r.total += e.amount;
        if (row.affects_profit) r.pnl_total += e.amount;
        if (type == expense_type::OPERATING) r.operating_total += e.amount;
        if (type == UNCLASSIFIED_EXPENSE_TYPE) {
            r.unclassified_count += 1;
            r.unclassified_total += e.amount;
        }
        if (!e.attachment_path.isEmpty()) r.attachment_count += 1;

        // Groups go by name, not id: two categories with the same name share a row, and expenses
        // whose category is missing gather under the empty name.
        ExpenseCategoryRow& category = named(r.category_rows, category_index, e.category_name);
        category.count += 1;
        category.amount += e.amount;
        if (row.affects_profit) category.pnl_amount += e.amount;
        ShareRow& account = named(r.account_rows, account_index, e.account_name);
        account.count += 1;
        account.amount += e.amount;
        auto t = type_index.find(type);
        if (t == type_index.end()) {
            t = type_index.insert(type, r.type_rows.size());
            r.type_rows.push_back({.key = type, .name = row.accounting_type_label, .affects_profit = row.affects_profit});
            type_first.push_back(place);
        }
        r.type_rows[*t].count += 1;
        r.type_rows[*t].amount += e.amount;
        // Expenses are read newest first as -1, -2, -3, so the minimum settles on a type's oldest
        // row. A type seen at -1 and -3 ends at -3, one seen at -2 stays there, and one found only
        // in the first fee has 1: the final order is -3, -2, 1.
        type_first[*t] = std::min(type_first[*t], place);
        ExpenseMonthRow& month = months[{day.year, day.month}];
        month.count += 1;
        month.amount += e.amount;
        (row.affects_profit ? month.pnl_amount : month.non_pnl_amount) += e.amount;
    };
    // Must come before the sort below, because the places 1, 2, 3 stand for the order in which the
    // fees were returned.
    for (size_t j = 0; j < fees.size(); ++j)
        count_active(fees[j].row, fees[j].place.day, qint64(j) + 1);
    std::sort(fees.begin(), fees.end(), [](const DatedFee& a, const DatedFee& b) { return a.place > b.place; });

    // in_range counts voided rows as well, so this can reserve more than is used but spares the
    // vector from regrowing as rows are added.
    r.detail_rows.reserve(size_t(in_range) + fees.size());
    bool newest_first = true;  // texts that sort apart from their dates need a sort at the end
    std::optional<DayId> last;
    size_t next_fee = 0;
    auto place = [&](ExpenseReportRow&& row, const DayId& at) {
        // Each row must be strictly older than the one before it, by day and then id. One breach
        // is enough to request the final sort.
        if (last && !(*last > at)) newest_first = false;
        last = at;
        r.detail_rows.push_back(std::move(row));
    };
    ExpenseTexts shared(c);
    qint64 read_back = 0;  // the rows read so far, counted back from the oldest
    std::string previous;  // in stored order, the date text of the row before
    ExpenseRows st(c, texts, stored_order);
    while (st.next()) {
        // Counts every row fetched, including those skipped below, so a place reflects the
        // position in the read and no two expenses share one.
        read_back -= 1;
        const std::string_view date = st.text(2);
        // By descending id, the date texts may repeat or fall but not rise: days 5, 5, 3 pass, and
        // a following 4 stops the read. Equal dates are fine because both statements then order by
        // id. The first row is exempt, since previous is still empty and any text would sort above
        // it.
        if (stored_order && date != previous) {
            if (read_back < -1 && date > std::string_view(previous)) return false;
            previous.assign(date);
        }
        // The statement chose rows by comparing text; this check compares the parsed day, and rows
        // that fail it enter no sum, not even the voided one.
        const LocalDateKey* day = memo.key(date);
        if (!reports::in_period(day, period)) continue;
        const std::string_view status = st.text(3);
        if (status == record_status::VOIDED.data()) {
            // Voided expenses are reported apart: they are left out of the count, the total, the
            // groups and the detail rows.
            r.voided_count += 1;
            r.voided_total += st.int64(1);
            continue;
        }
        // A status that is neither voided nor active leaves no trace in the report.
        if (status != "active") continue;
        const DayId at{*day, st.int64(0)};
        // The merge step: fees newer than this expense go in first. With fees on days 9 and 4 and
        // an expense on day 6, the fee of day 9 is placed here, then the expense, and the fee of
        // day 4 waits for an older expense or the loop after the read.
        while (next_fee < fees.size() && fees[next_fee].place > at) {
            place(std::move(fees[next_fee].row), fees[next_fee].place);
            ++next_fee;
        }
        ExpenseReportRow row{.expense = shared.read(st, date)};
        count_active(row, *day, read_back);
        place(std::move(row), at);
    }
    // Fees older than the last active expense, or all of them when there was none.
    for (; next_fee < fees.size(); ++next_fee) place(std::move(fees[next_fee].row), fees[next_fee].place);
    if (!newest_first)
        std::sort(r.detail_rows.begin(), r.detail_rows.end(), [&](const ExpenseReportRow& a, const ExpenseReportRow& b) {
            // Dates are looked up through the memo again, and a key is expected because a row
            // reaches the details only after its date passed the period check.
            return DayId{*memo.key(a.expense.expense_date), a.expense.id} >
                   DayId{*memo.key(b.expense.expense_date), b.expense.id};
        });
    // type_first runs parallel to type_rows, so this has to happen before the caller ranks the
    // types by amount; afterwards the two would no longer match.
    in_first_row_order(r.type_rows, type_first);
    for (auto& [ym, month] : months) {
        month.month = reports::month_label(ym.first, ym.second);
        r.month_rows.push_back(month);
    }
    return true;
}

}  // namespace

// Reads expenses and fees first, by stored order when the period covers the whole table and by the
// date index otherwise. Shares and ranks are worked out from the finished sums, and the recurring
// expenses coming due are added last, with totals of their own.
ExpenseReport ReportStore::expense_report(const QString& date_from, const QString& date_to) const
{
    const reports::PeriodKeys period = reports::period_keys(date_from, date_to);
    const reports::PeriodTexts texts = reports::period_texts(period);
    // Recurring expenses are listed up to 30 days past the end of the period, so the report also
    // shows what is about to fall due.
    const LocalDateKey recurring_end = add_days_key(period.end, 30);
    return read([&](Connection& c) {
        DateMemo memo;
        // Builds a report holding just the requested dates. It is needed twice, because an
        // abandoned stored-order read leaves partial sums and rows behind.
        auto empty = [&] {
            ExpenseReport r;
            r.date_from = date_from;
            r.date_to = date_to;
            return r;
        };
        ExpenseReport r = empty();
        const auto [every, in_range] = reports::period_hold(c, PERIOD_EXPENSE_COUNT, texts);
        // Starting over from an empty report keeps the rows already read from being counted twice.
        // The second call passes false for stored order, which rules out the early exit, so its
        // result needs no check. The memo can be kept, as it holds dates and no sums.
        if (!read_period_expenses(c, memo, period, texts, every, in_range, r)) {
            r = empty();
            read_period_expenses(c, memo, period, texts, false, in_range, r);
        }
        // Derived rather than summed: a total of 500 with 320 affecting profit leaves 180.
        r.non_pnl_total = r.total - r.pnl_total;
        // Shares need the final total, which includes the transfer fees, so they cannot be set
        // while rows are still being read.
        for (ExpenseCategoryRow& row : r.category_rows) row.share = reports::share(row.amount, r.total);
        for (ShareRow& row : r.account_rows) row.share = reports::share(row.amount, r.total);
        reports::rank_by_amount(r.category_rows);
        reports::rank_by_amount(r.account_rows);
        reports::rank_by_amount(r.type_rows);
        // Taken after ranking, when the front row is the top one; it is a copy and does not follow
        // later changes to category_rows.
        if (!r.category_rows.empty()) r.top_category = r.category_rows.front();

        Connection::Kept rec = c.kept_query(QString::fromUtf8(DUE_RECURRING), local_key_text(recurring_end));
        while (rec->executeStep()) {
            const LocalDateKey* due = memo.key(sql::text(*rec, 10));
            if (!reports::on_or_before(due, recurring_end)) continue;
            // Overdue is measured against the end of the period, not today: for a period ending on
            // day 20, an entry due on day 19 is overdue, while those due on day 20 or 25 are not.
            RecurringReportRow row{.recurring = {.id = sql::int64(*rec, 0),
                                                 .category_id = sql::int64(*rec, 1),
                                                 .account_id = sql::int64(*rec, 2),
                                                 .amount = sql::int64(*rec, 3),
                                                 .description = sql::text(*rec, 4),
                                                 .notes = sql::text(*rec, 5),
                                                 .accounting_type = sql::text(*rec, 6),
                                                 .accounting_details = sql::text(*rec, 7),
                                                 .frequency = sql::text(*rec, 8),
                                                 .interval_count = sql::int64(*rec, 9),
                                                 .next_due_date = sql::text(*rec, 10),
                                                 .last_generated_date = sql::text(*rec, 11),
                                                 .is_active = sql::int64(*rec, 12) != 0,
                                                 .created_at = sql::text(*rec, 13),
                                                 .updated_at = sql::text(*rec, 14),
                                                 .category_name = sql::text(*rec, 15),
                                                 .account_name = sql::text(*rec, 16)},
                                   .is_overdue = *due < period.end};
            row.accounting_type_label = expense_type_label(reports::expense_type_key(row.recurring.accounting_type));
            // Each entry counts once with a single amount, even if its frequency would make it
            // fall due several times before the limit. These sums stay out of the expense total.
            r.recurring_due_count += 1;
            r.recurring_due_total += row.recurring.amount;
            r.recurring_rows.push_back(std::move(row));
        }
        return r;
    });
}

// One pass over the withdrawals collects sums by owner, account and month and sets the active rows
// aside. Averages, shares and ranks follow once the totals are complete, and the details are then
// sorted and moved into the report.
OwnerReport ReportStore::owner_report(const QString& date_from, const QString& date_to) const
{
    const reports::PeriodKeys period = reports::period_keys(date_from, date_to);
    const reports::PeriodTexts texts = reports::period_texts(period);
    return read([&](Connection& c) {
        DateMemo memo;
        OwnerReport r;
        r.date_from = date_from;
        r.date_to = date_to;
        r.limitation = OWNER_LIMITATION;
        // Holds the parsed day beside the withdrawal, so sorting does not have to look up date
        // texts again.
        struct Dated {
            LocalDateKey day;
            OwnerWithdrawal row;
        };
        std::vector<Dated> active;
        QHash<QString, size_t> owner_index, account_index;
        std::map<std::pair<int, int>, OwnerMonthRow> months;
        Connection::Kept st = c.kept_query(QString::fromUtf8(PERIOD_WITHDRAWALS), texts.from, texts.to);
        while (st->executeStep()) {
            OwnerWithdrawal w{.id = sql::int64(*st, 0),
                              .owner_name = sql::text(*st, 1),
                              .account_id = sql::int64(*st, 2),
                              .amount = sql::int64(*st, 3),
                              .withdrawal_date = sql::text(*st, 4),
                              .notes = sql::text(*st, 5),
                              .status = sql::text(*st, 6),
                              .void_reason = sql::text(*st, 7),
                              .created_at = sql::text(*st, 8),
                              .updated_at = sql::text(*st, 9),
                              .account_name = sql::text(*st, 10)};
            const LocalDateKey* day = memo.key(w.withdrawal_date);
            if (!reports::in_period(day, period)) continue;
            // Voided withdrawals appear in these two fields and nowhere else, so they affect no
            // average, share or owner count.
            if (w.status == record_status::VOIDED) {
                r.voided_count += 1;
                r.voided_total += w.amount;
                continue;
            }
            if (w.status != QLatin1String("active")) continue;
            r.count += 1;
            r.total += w.amount;
            // Owners are told apart by the exact name text, so two spellings of one name give two
            // rows.
            OwnerRow& owner = named(r.owner_rows, owner_index, w.owner_name);
            owner.count += 1;
            owner.amount += w.amount;
            ShareRow& account = named(r.account_rows, account_index, w.account_name);
            account.count += 1;
            account.amount += w.amount;
            OwnerMonthRow& month = months[{day->year, day->month}];
            month.count += 1;
            month.amount += w.amount;
            // Last in the loop, because the move empties the withdrawal whose names and amount the
            // groups above still read.
            active.push_back({*day, std::move(w)});
        }
        r.average = reports::average_amount(r.total, r.count);
        for (OwnerRow& row : r.owner_rows) {
            row.share = reports::share(row.amount, r.total);
            row.average = reports::average_amount(row.amount, row.count);
        }
        for (ShareRow& row : r.account_rows) row.share = reports::share(row.amount, r.total);
        reports::rank_by_amount(r.owner_rows);
        reports::rank_by_amount(r.account_rows);
        for (auto& [ym, month] : months) {
            month.month = reports::month_label(ym.first, ym.second);
            month.average = reports::average_amount(month.amount, month.count);
            r.month_rows.push_back(month);
        }
        // The query returned the rows oldest first; this gives the details newest first, with the
        // higher id first within a day.
        std::stable_sort(active.begin(), active.end(), [](const Dated& a, const Dated& b) {
            if (a.day != b.day) return a.day > b.day;
            return a.row.id > b.row.id;
        });
        for (Dated& d : active) {
            // The strict comparison keeps the first of equal amounts, which is the newest: for 50,
            // 80, 80 in this order the second row is chosen. The copy is made before the row is
            // moved away on the next line.
            if (!r.largest_row || d.row.amount > r.largest_row->amount) r.largest_row = d.row;
            r.detail_rows.push_back(std::move(d.row));
        }
        // With no active withdrawal there is no largest row, and the amount is reported as 0.
        r.largest_amount = r.largest_row ? r.largest_row->amount : 0;
        // Counts the distinct names that have at least one active withdrawal in the period, not
        // every owner or account on record.
        r.owner_count = qint64(r.owner_rows.size());
        r.account_count = qint64(r.account_rows.size());
        if (!r.owner_rows.empty()) r.top_owner = r.owner_rows.front();
        return r;
    });
}
