// The daily sales of a period: totals, cash control and their breakdowns.
#include "app/infrastructure/reports/report_store.h"

#include "app/domain/records/report_records.h"
#include "app/domain/report_rules.h"
#include "app/infrastructure/reports/report_reads.h"
#include "app/infrastructure/store/int_rows.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace {

using reports::DateMemo;

const QString WHOLE_DAY_SHIFT = QStringLiteral("فروش روزانه بدون شیفت");
const QString UNKNOWN_TERMINAL = QStringLiteral("کارتخوان نامشخص");
const QString UNKNOWN_DESTINATION = QStringLiteral("حساب مقصد نامشخص");
const QString LEGACY_DESTINATION = QStringLiteral("ثبت قدیمی");
const QString NAME_SEPARATOR = QStringLiteral("، ");

const char* const PERIOD_SALES =
    "SELECT id, sale_date, is_shift, shift_name, operator_name, start_time, end_time, opening_cash, cash_sales,"
    " pos_sales, insurance_sales, discounts, returns_amount, closing_cash, pos_account_id"
    " FROM daily_sales WHERE sale_date BETWEEN ?1 AND ?2 ORDER BY sale_date, id";

// The same rows in stored order, for a period that holds every sale: a pass
// over the table without a search per row. Ids mostly follow the date texts;
// where they do not, the read starts again by the index.
const char* const EVERY_SALE =
    "SELECT id, sale_date, is_shift, shift_name, operator_name, start_time, end_time, opening_cash, cash_sales,"
    " pos_sales, insurance_sales, discounts, returns_amount, closing_cash, pos_account_id FROM daily_sales";

// A period's card-terminal lines and insurance claims, by the date index and
// the index of their sale, in no order: the report's rows do not depend on
// it. The account names come from the few accounts read once.
const char* const PERIOD_POS_LINES =
    "SELECT l.id, l.daily_sale_id, l.account_id, l.destination_account_id, l.amount"
    " FROM daily_sale_pos_lines l JOIN daily_sales s ON s.id = l.daily_sale_id"
    " WHERE s.sale_date BETWEEN ?1 AND ?2";

const char* const SALES_PERIOD_CLAIMS =
    "SELECT r.daily_sale_id, r.insurer_name, r.amount, r.received_amount"
    " FROM insurance_receivables r JOIN daily_sales s ON s.id = r.daily_sale_id"
    " WHERE s.sale_date BETWEEN ?1 AND ?2";

// The same rows of every sale in stored order, for a period that holds every
// sale: there is no search of the sale for each row.
const char* const EVERY_POS_LINE =
    "SELECT id, daily_sale_id, account_id, destination_account_id, amount FROM daily_sale_pos_lines";

const char* const EVERY_CLAIM =
    "SELECT daily_sale_id, insurer_name, amount, received_amount FROM insurance_receivables";

// Whether the period holds every sale, by the texts of their dates, and then
// how many there are; a period that does not asks no more.
const char* const HOLDS_EVERY_SALE =
    "SELECT every, CASE WHEN every THEN (SELECT COUNT(*) FROM daily_sales) ELSE 0 END FROM"
    " (SELECT (SELECT MIN(sale_date) FROM daily_sales) >= ?1 AND (SELECT MAX(sale_date) FROM daily_sales) <= ?2"
    " AS every)";

// The name of an account without a row, as the join read it.
const QString NAMELESS_ACCOUNT = QString::fromUtf8("", 0);

constexpr size_t NOWHERE = std::numeric_limits<size_t>::max();

// The rows of a period's read: by an index on the kept statement when the
// period's texts are given, else a long pass over every row in stored order.
class SaleRows : public reports::PeriodRows {
public:
    SaleRows(Connection& c, const char* query, const reports::PeriodTexts* texts)
        : PeriodRows(c, QString::fromUtf8(query), texts == nullptr, texts)
    {
    }

    std::optional<qint64> optional(int column) const
    {
        if (is_null(column)) return std::nullopt;
        return (*this)[column];
    }
};

struct BytesHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
template <class Value>
using ByBytes = std::unordered_map<std::string, Value, BytesHash, std::equal_to<>>;

// Some of the distinct names of one kind (shifts or operators) by their
// numbers: the first 64 as bits, any more in a list their names keep (by its
// place from 1), so that a set is plain data.
struct NameSet {
    quint64 bits = 0;
    quint32 more = 0;
};

// The trimmed names of one kind the sales give, each numbered once. A set of
// them is listed in name order, and the lists many rows repeat are made once.
class SaleNames {
public:
    // none (-1) for an empty name
    int number(const QString& trimmed)
    {
        if (trimmed.isEmpty()) return -1;
        auto it = m_numbers.constFind(trimmed);
        if (it != m_numbers.constEnd()) return *it;
        m_numbers.insert(trimmed, int(m_names.size()));
        m_names.push_back(trimmed);
        return int(m_names.size()) - 1;
    }

    void add(NameSet& set, int name)
    {
        if (name < 0) return;
        if (name < 64) {
            set.bits |= quint64(1) << name;
            return;
        }
        if (!set.more) {
            m_more.emplace_back();
            set.more = quint32(m_more.size());
        }
        std::vector<int>& more = m_more[set.more - 1];
        auto at = std::lower_bound(more.begin(), more.end(), name);
        if (at == more.end() || *at != name) more.insert(at, name);
    }

    // The names joined, "—" for none.
    QString joined(const NameSet& set)
    {
        static const QString NO_NAMES = QStringLiteral("—");
        if (!set.more) {
            if (set.bits == 0) return NO_NAMES;
            if (auto it = m_lists.find(set.bits); it != m_lists.end()) return it->second;
        }
        if (m_rank.size() != m_names.size()) rank_names();
        std::vector<int> members;
        for (int n = 0; n < 64; ++n)
            if (set.bits >> n & 1) members.push_back(n);
        if (set.more) members.insert(members.end(), m_more[set.more - 1].begin(), m_more[set.more - 1].end());
        std::sort(members.begin(), members.end(), [&](int a, int b) { return m_rank[size_t(a)] < m_rank[size_t(b)]; });
        QStringList names;
        for (int n : members) names << m_names[size_t(n)];
        const QString list = names.join(NAME_SEPARATOR);
        if (!set.more) m_lists.emplace(set.bits, list);
        return list;
    }

private:
    void rank_names()
    {
        std::vector<size_t> order(m_names.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return m_names[a] < m_names[b]; });
        m_rank.assign(order.size(), 0);
        for (size_t i = 0; i < order.size(); ++i) m_rank[order[i]] = i;
    }

    std::vector<QString> m_names;
    QHash<QString, int> m_numbers;
    std::vector<std::vector<int>> m_more;
    std::vector<size_t> m_rank;
    std::unordered_map<quint64, QString> m_lists;
};

// A shift or operator text of the sales, read once: the text, its trimmed
// form, that form's number, and the shift row of the shift sales with it.
struct SaleText {
    QString text;
    QString trimmed;
    int name = -1;
    int shift = -1;
};

class SaleTexts {
public:
    explicit SaleTexts(SaleNames& names) : m_names(names) {}

    SaleText& text(std::string_view utf8)
    {
        auto it = m_texts.find(utf8);
        if (it == m_texts.end()) {
            SaleText t{.text = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()))};
            t.trimmed = t.text.trimmed();
            t.name = m_names.number(t.trimmed);
            it = m_texts.emplace(std::string(utf8), std::move(t)).first;
        }
        return it->second;
    }

private:
    SaleNames& m_names;
    ByBytes<SaleText> m_texts;
};

// Where a day of the period stands among its days, and the first of its
// terminal days (each names the next).
struct DayPlace {
    LocalDateKey key;
    size_t terminals = NOWHERE;
};

// The days of the period, made as runs: the sales come in the order of their
// date texts, which is that of their days save for odd texts. A sale out of
// that order finds its day by a search, and the days are sorted at the end.
class SaleDays {
public:
    size_t day(const LocalDateKey& key, const QString& date)
    {
        if (!m_places.empty() && m_places[m_last].key == key) return m_last;
        if (m_search.empty() && (m_places.empty() || m_places.back().key < key)) return m_last = add(key, date);
        if (m_search.empty())
            for (size_t i = 0; i < m_places.size(); ++i) m_search.emplace(m_places[i].key, i);
        auto [it, created] = m_search.try_emplace(key, m_places.size());
        if (created) add(key, date);
        return m_last = it->second;
    }
    void reserve(size_t days)
    {
        m_rows.reserve(days);
        m_places.reserve(days);
    }
    SalesDayRow& row(size_t day) { return m_rows[day]; }
    DayPlace& place(size_t day) { return m_places[day]; }

    // Once every sale is placed: the days in their order.
    void sort()
    {
        if (m_search.empty()) return;
        std::vector<SalesDayRow> rows;
        std::vector<DayPlace> places;
        rows.reserve(m_rows.size());
        places.reserve(m_places.size());
        for (const auto& [key, day] : m_search) {
            rows.push_back(std::move(m_rows[day]));
            places.push_back(m_places[day]);
        }
        m_rows = std::move(rows);
        m_places = std::move(places);
        m_search.clear();
    }
    std::vector<SalesDayRow>& rows() { return m_rows; }
    const std::vector<DayPlace>& places() const { return m_places; }

private:
    size_t add(const LocalDateKey& key, const QString& date)
    {
        m_rows.push_back({.date = date});
        m_places.push_back({.key = key});
        return m_places.size() - 1;
    }

    std::vector<SalesDayRow> m_rows;
    std::vector<DayPlace> m_places;
    std::map<LocalDateKey, size_t> m_search;  // only once a sale came out of order
    size_t m_last = 0;
};

// The period's sales by id: a table over the span of their ids when those are
// dense, as ids that count the sales are; a search otherwise.
class SalePlaces {
public:
    void place(const std::vector<qint64>& ids)
    {
        if (ids.empty()) return;
        const auto [low, high] = std::minmax_element(ids.begin(), ids.end());
        const quint64 span = quint64(*high) - quint64(*low);
        m_first = *low;
        m_dense = span < 4 * quint64(ids.size()) + 1024;
        if (m_dense) m_table.assign(size_t(span) + 1, NOWHERE);
        for (size_t i = 0; i < ids.size(); ++i) {
            if (m_dense) m_table[size_t(quint64(ids[i]) - quint64(m_first))] = i;
            else m_search.emplace(ids[i], i);
        }
    }

    // NOWHERE for a sale outside the period
    size_t find(qint64 id) const
    {
        if (m_dense) {
            const quint64 at = quint64(id) - quint64(m_first);
            return at < m_table.size() ? m_table[size_t(at)] : NOWHERE;
        }
        auto it = m_search.find(id);
        return it == m_search.end() ? NOWHERE : it->second;
    }

private:
    qint64 m_first = 0;
    bool m_dense = true;
    std::vector<size_t> m_table;
    std::unordered_map<qint64, size_t> m_search;
};

// What the report keeps of a sale of the period for its terminal lines. Its
// date text is its day's, save for the few whose odd text reads as a day
// that an earlier text of another form gave.
struct PeriodSale {
    size_t day = 0;
    int shift_name = -1;
    int operator_name = -1;
    qint64 pos_sales = 0;
    std::optional<qint64> pos_account_id;
    bool has_lines = false;
    bool own_date = false;
};

// What a terminal and destination give a line's rows: its sum row, and the
// names of its terminal day.
struct Terminal {
    size_t pos_row = 0;
    QString terminal_name;
    QString destination_name;
};

// A terminal and destination on a day. Its texts are those of the first line
// in the order of the sales and, within a sale, of the lines' ids.
struct TerminalDay {
    qint64 terminal = 0;
    qint64 destination = 0;
    size_t next = NOWHERE;
    size_t first_sale = NOWHERE;
    qint64 first_line = 0;
    const Terminal* names = nullptr;
    bool own_date = false;  // the first line's sale has a date text of its own
    qint64 count = 0;
    qint64 amount = 0;
    NameSet shifts;
    NameSet operators;
};

struct ShiftGroup {
    SalesShiftRow row;
    NameSet operators;
};

template <class Row>
size_t named_place(std::vector<Row>& rows, QHash<QString, size_t>& index, const QString& name)
{
    auto it = index.find(name);
    if (it == index.end()) {
        it = index.insert(name, rows.size());
        rows.push_back(Row{});
        rows.back().name = name;
    }
    return *it;
}

// The report, made as the sales, their lines and their claims are read.
class SalesBuilder {
public:
    SalesBuilder(SalesReport& r, const reports::PeriodKeys& period) : m_r(r), m_period(period) {}

    // Reads the period's sales. In stored order, false as soon as the rows
    // turn out not to come in the order of their date texts.
    bool read_sales(SaleRows& st, bool stored_order);
    bool any() const { return !m_sales.empty(); }
    // Room for as many sales (and days) as are known to come.
    void expect(size_t sales)
    {
        m_sales.reserve(sales);
        m_ids.reserve(sales);
        m_days.reserve(sales);
    }
    void read_lines(SaleRows& st, const QHash<qint64, QString>& accounts);
    // The sales from before terminal lines: their terminal is their pos account.
    void add_old_terminals(const QHash<qint64, QString>& accounts);
    void read_claims(SaleRows& st);
    void finish();

private:
    void add_sale(const SaleRows& st, std::string_view date_text, const LocalDateKey& key);
    void count_in_totals(const SaleRecord& rec, qint64 discounts, qint64 returns);
    ShiftGroup& shift_group(SaleText& shift, bool is_shift);
    const Terminal& line_terminal(qint64 account, const std::optional<qint64>& destination,
                                  const QHash<qint64, QString>& accounts);
    void add_terminal_day(size_t sale, qint64 line, qint64 terminal, qint64 destination, const Terminal& names,
                          qint64 amount);
    const QString& date_of(const TerminalDay& td, const SalesDayRow& day) const;
    void finish_days();
    void add_to_month(const LocalDateKey& key, const SalesDayRow& day);
    void add_terminal_rows(const DayPlace& day, const SalesDayRow& row);
    void finish_shifts();

    SalesReport& m_r;
    const reports::PeriodKeys& m_period;
    DateMemo m_memo;
    RunText m_date;
    reports::TextMemo m_times;
    SaleNames m_shift_names, m_operator_names;
    SaleTexts m_shift_texts{m_shift_names}, m_operator_texts{m_operator_names};
    SaleDays m_days;
    std::vector<PeriodSale> m_sales;
    size_t m_old_records = 0;  // sales with a pos account and pos sales but, so far, no lines
    std::vector<std::pair<size_t, QString>> m_own_dates;  // by sale, in their order
    std::vector<qint64> m_ids;
    SalePlaces m_places;
    std::vector<ShiftGroup> m_shifts;
    QHash<QString, size_t> m_shift_index;
    int m_whole_day = -1;
    QHash<QString, size_t> m_pos_index, m_insurer_index;
    std::map<std::tuple<qint64, bool, qint64>, Terminal> m_line_terminals;
    std::map<qint64, Terminal> m_old_terminals;
    std::vector<TerminalDay> m_terminal_days;
    std::vector<const TerminalDay*> m_of_day;
    LocalDateKey m_month;
    ByBytes<size_t> m_insurers;
};

bool SalesBuilder::read_sales(SaleRows& st, bool stored_order)
{
    std::string previous;  // in stored order, the date text of the row before
    while (st.next()) {
        const std::string_view date = st.text(1);
        if (stored_order && date != previous) {
            if (date < std::string_view(previous)) return false;
            previous.assign(date);
        }
        const LocalDateKey* day = m_memo.key(date);
        if (reports::in_period(day, m_period)) add_sale(st, date, *day);
    }
    m_places.place(m_ids);
    m_terminal_days.reserve(2 * m_sales.size());
    return true;
}

void SalesBuilder::add_sale(const SaleRows& st, std::string_view date_text, const LocalDateKey& key)
{
    SaleText& shift = m_shift_texts.text(st.text(3));
    const SaleText& operator_text = m_operator_texts.text(st.text(4));
    const bool is_shift = st[2] != 0;
    const qint64 opening_cash = st[7], discounts = st[11], returns = st[12];
    SaleRecord rec{.sale = {.is_shift = is_shift,
                            .shift_name = shift.text,
                            .operator_name = operator_text.text,
                            .start_time = m_times.text(st.text(5)),
                            .end_time = m_times.text(st.text(6)),
                            .cash_sales = st[8],
                            .pos_sales = st[9],
                            .insurance_sales = st[10],
                            .closing_cash = st[13]}};
    const ReportSale& s = rec.sale;
    rec.net_sales = s.cash_sales + s.pos_sales + s.insurance_sales - returns;
    rec.expected_cash = opening_cash + s.cash_sales - returns;
    rec.cash_difference = s.closing_cash - rec.expected_cash;

    count_in_totals(rec, discounts, returns);
    ShiftGroup& group = shift_group(shift, is_shift);
    group.row.record_count += 1;
    group.row.cash += s.cash_sales;
    group.row.pos += s.pos_sales;
    group.row.insurance += s.insurance_sales;
    group.row.net += rec.net_sales;
    group.row.cash_difference += rec.cash_difference;
    m_operator_names.add(group.operators, operator_text.name);

    const QString& date = m_date.text(date_text);
    const size_t at = m_days.day(key, date);
    SalesDayRow& day = m_days.row(at);
    const bool own_date = day.date != date;
    if (own_date) m_own_dates.emplace_back(m_sales.size(), date);
    m_sales.push_back({.day = at,
                       .shift_name = shift.name,
                       .operator_name = operator_text.name,
                       .pos_sales = s.pos_sales,
                       .pos_account_id = st.optional(14),
                       .own_date = own_date});
    m_ids.push_back(st[0]);
    if (s.pos_sales != 0 && m_sales.back().pos_account_id) m_old_records += 1;
    day.cash += s.cash_sales;
    day.pos += s.pos_sales;
    day.insurance += s.insurance_sales;
    day.discounts += discounts;
    day.returns += returns;
    day.net += rec.net_sales;
    day.cash_difference += rec.cash_difference;
    day.shift_count += 1;
    day.records.push_back(std::move(rec));
}

void SalesBuilder::count_in_totals(const SaleRecord& rec, qint64 discounts, qint64 returns)
{
    m_r.cash_sales += rec.sale.cash_sales;
    m_r.pos_sales += rec.sale.pos_sales;
    m_r.insurance_sales += rec.sale.insurance_sales;
    m_r.discounts += discounts;
    m_r.returns += returns;
    m_r.record_count += 1;
    if (rec.sale.is_shift) m_r.shift_record_count += 1;
    m_r.cash_difference += rec.cash_difference;
    if (rec.cash_difference < 0) m_r.cash_shortage += -rec.cash_difference;
    else m_r.cash_excess += rec.cash_difference;
}

ShiftGroup& SalesBuilder::shift_group(SaleText& shift, bool is_shift)
{
    int& place = is_shift ? shift.shift : m_whole_day;
    if (place < 0) {
        const QString& name = is_shift ? shift.trimmed : WHOLE_DAY_SHIFT;
        auto it = m_shift_index.find(name);
        if (it == m_shift_index.end()) {
            it = m_shift_index.insert(name, m_shifts.size());
            m_shifts.push_back({SalesShiftRow{.name = name}, {}});
        }
        place = int(*it);
    }
    return m_shifts[size_t(place)];
}

void SalesBuilder::read_lines(SaleRows& st, const QHash<qint64, QString>& accounts)
{
    while (st.next()) {
        const size_t sale = m_places.find(st[1]);
        if (sale == NOWHERE) continue;
        PeriodSale& s = m_sales[sale];
        if (!s.has_lines && s.pos_sales != 0 && s.pos_account_id) m_old_records -= 1;
        s.has_lines = true;
        const std::optional<qint64> destination = st.optional(3);
        const Terminal& terminal = line_terminal(st[2], destination, accounts);
        const qint64 amount = st[4];
        CountAmountRow& pos = m_r.pos_rows[terminal.pos_row];
        pos.count += 1;
        pos.amount += amount;
        add_terminal_day(sale, st[0], st[2], destination.value_or(0), terminal, amount);
    }
}

const Terminal& SalesBuilder::line_terminal(qint64 account, const std::optional<qint64>& destination,
                                            const QHash<qint64, QString>& accounts)
{
    auto [it, created] = m_line_terminals.try_emplace({account, destination.has_value(), destination.value_or(0)});
    if (!created) return it->second;
    // Names as the join read them: empty for a terminal without a row, none for such a destination.
    auto name_of = [&](qint64 id, const QString& none) -> const QString& {
        auto found = accounts.constFind(id);
        if (found == accounts.constEnd()) return none;
        return found->isNull() ? NAMELESS_ACCOUNT : *found;
    };
    Terminal& t = it->second;
    t.terminal_name = name_of(account, NAMELESS_ACCOUNT);
    if (destination) {
        t.destination_name = name_of(*destination, QString());
        t.pos_row =
            named_place(m_r.pos_rows, m_pos_index, t.terminal_name + QStringLiteral(" ← ") + t.destination_name);
    } else {
        t.destination_name = UNKNOWN_DESTINATION;
        t.pos_row = named_place(m_r.pos_rows, m_pos_index, t.terminal_name);
    }
    return t;
}

void SalesBuilder::add_old_terminals(const QHash<qint64, QString>& accounts)
{
    if (m_old_records == 0) return;
    for (size_t i = 0; i < m_sales.size(); ++i) {
        const PeriodSale& s = m_sales[i];
        if (s.has_lines || s.pos_sales == 0 || !s.pos_account_id) continue;
        auto [it, created] = m_old_terminals.try_emplace(*s.pos_account_id);
        Terminal& terminal = it->second;
        if (created) {
            terminal.terminal_name = accounts.value(*s.pos_account_id, UNKNOWN_TERMINAL);
            terminal.destination_name = LEGACY_DESTINATION;
            terminal.pos_row = named_place(m_r.pos_rows, m_pos_index, terminal.terminal_name);
        }
        CountAmountRow& pos = m_r.pos_rows[terminal.pos_row];
        pos.count += 1;
        pos.amount += s.pos_sales;
        add_terminal_day(i, 0, *s.pos_account_id, 0, terminal, s.pos_sales);
    }
}

void SalesBuilder::add_terminal_day(size_t sale, qint64 line, qint64 terminal, qint64 destination,
                                    const Terminal& names, qint64 amount)
{
    const PeriodSale& s = m_sales[sale];
    DayPlace& day = m_days.place(s.day);
    size_t at = day.terminals;
    while (at != NOWHERE &&
           (m_terminal_days[at].terminal != terminal || m_terminal_days[at].destination != destination))
        at = m_terminal_days[at].next;
    if (at == NOWHERE) {
        at = m_terminal_days.size();
        m_terminal_days.push_back({.terminal = terminal, .destination = destination, .next = day.terminals});
        day.terminals = at;
    }
    TerminalDay& td = m_terminal_days[at];
    if (std::pair(sale, line) < std::pair(td.first_sale, td.first_line)) {
        td.first_sale = sale;
        td.first_line = line;
        td.names = &names;
        td.own_date = s.own_date;
    }
    td.count += 1;
    td.amount += amount;
    m_shift_names.add(td.shifts, s.shift_name);
    m_operator_names.add(td.operators, s.operator_name);
}

void SalesBuilder::read_claims(SaleRows& st)
{
    while (st.next()) {
        if (m_places.find(st[0]) == NOWHERE) continue;
        const std::string_view name = st.text(1);
        auto it = m_insurers.find(name);
        if (it == m_insurers.end()) {
            const QString text = QString::fromUtf8(name.data(), qsizetype(name.size()));
            it = m_insurers.emplace(std::string(name), named_place(m_r.insurer_rows, m_insurer_index, text)).first;
        }
        SalesInsurerRow& insurer = m_r.insurer_rows[it->second];
        insurer.count += 1;
        insurer.amount += st[2];
        insurer.received += st[3];
    }
}

void SalesBuilder::finish()
{
    m_r.net_sales = m_r.cash_sales + m_r.pos_sales + m_r.insurance_sales - m_r.returns;
    m_days.sort();
    m_r.day_count = qint64(m_days.places().size());
    m_r.daily_average = reports::average_amount(m_r.net_sales, m_r.day_count);
    finish_days();
    finish_shifts();
    reports::rank_by_amount(m_r.pos_rows);
    for (SalesInsurerRow& insurer : m_r.insurer_rows)
        insurer.remaining = std::max<qint64>(0, insurer.amount - insurer.received);
    reports::rank_by_amount(m_r.insurer_rows);
}

const QString& SalesBuilder::date_of(const TerminalDay& td, const SalesDayRow& day) const
{
    if (!td.own_date) return day.date;
    auto it = std::lower_bound(m_own_dates.begin(), m_own_dates.end(), td.first_sale,
                               [](const auto& own, size_t s) { return own.first < s; });
    return it->second;
}

// One pass over the days, newest first, while each day is at hand: its
// terminal days and its month's sums, as the rows are turned in place to
// newest first; the months are put back in date order at the end.
void SalesBuilder::finish_days()
{
    std::vector<SalesDayRow>& rows = m_days.rows();
    const std::vector<DayPlace>& places = m_days.places();
    m_r.pos_daily_rows.reserve(m_terminal_days.size());
    const size_t n = places.size();
    for (size_t i = n; i-- > 0;) {
        // A day in the newer half is still in its place; one in the older half was turned already.
        const SalesDayRow& row = rows[i >= n / 2 ? i : n - 1 - i];
        add_to_month(places[i].key, row);
        add_terminal_rows(places[i], row);
        if (i >= n - n / 2) std::swap(rows[i], rows[n - 1 - i]);
    }
    std::reverse(m_r.month_rows.begin(), m_r.month_rows.end());
    m_r.daily_rows = std::move(rows);
    size_t best = NOWHERE, worst = NOWHERE;
    for (size_t i = 0; i < m_r.daily_rows.size(); ++i) {
        const qint64 net = m_r.daily_rows[i].net;
        if (best == NOWHERE || net > m_r.daily_rows[best].net) best = i;
        if (worst == NOWHERE || net < m_r.daily_rows[worst].net) worst = i;
    }
    if (best == NOWHERE) return;
    m_r.best_day = m_r.daily_rows[best];
    m_r.worst_day = m_r.daily_rows[worst];
}

void SalesBuilder::add_to_month(const LocalDateKey& key, const SalesDayRow& day)
{
    if (m_r.month_rows.empty() || key.year != m_month.year || key.month != m_month.month) {
        m_month = key;
        m_r.month_rows.push_back({.month = reports::month_label(key.year, key.month)});
    }
    SalesMonthRow& month = m_r.month_rows.back();
    month.day_count += 1;
    month.cash += day.cash;
    month.pos += day.pos;
    month.insurance += day.insurance;
    month.net += day.net;
    month.daily_average = reports::average_amount(month.net, month.day_count);
}

// Within a day by terminal and destination name, last first, and where those
// tie by the terminal's and destination's ids.
void SalesBuilder::add_terminal_rows(const DayPlace& day, const SalesDayRow& row)
{
    m_of_day.clear();
    for (size_t at = day.terminals; at != NOWHERE; at = m_terminal_days[at].next)
        m_of_day.push_back(&m_terminal_days[at]);
    std::sort(m_of_day.begin(), m_of_day.end(), [](const TerminalDay* a, const TerminalDay* b) {
        if (a->names->terminal_name != b->names->terminal_name)
            return a->names->terminal_name > b->names->terminal_name;
        if (a->names->destination_name != b->names->destination_name)
            return a->names->destination_name > b->names->destination_name;
        return std::pair(a->terminal, a->destination) < std::pair(b->terminal, b->destination);
    });
    for (const TerminalDay* td : m_of_day)
        m_r.pos_daily_rows.push_back({.date = date_of(*td, row),
                                      .terminal_name = td->names->terminal_name,
                                      .destination_account_name = td->names->destination_name,
                                      .count = td->count,
                                      .amount = td->amount,
                                      .date_key = day.key,
                                      .shift_names = m_shift_names.joined(td->shifts),
                                      .operator_names = m_operator_names.joined(td->operators)});
}

void SalesBuilder::finish_shifts()
{
    for (ShiftGroup& shift : m_shifts) {
        shift.row.operator_names = m_operator_names.joined(shift.operators);
        shift.row.average = reports::average_amount(shift.row.net, shift.row.record_count);
        m_r.shift_rows.push_back(std::move(shift.row));
    }
    std::stable_sort(m_r.shift_rows.begin(), m_r.shift_rows.end(), [](const auto& a, const auto& b) {
        if (a.net != b.net) return a.net > b.net;
        return a.name < b.name;
    });
}

}  // namespace

SalesReport ReportStore::sales_report(const QString& date_from, const QString& date_to) const
{
    const reports::PeriodKeys period = reports::period_keys(date_from, date_to);
    const reports::PeriodTexts texts = reports::period_texts(period);
    return read([&](Connection& c) {
        const auto [every, count] = reports::period_hold(c, HOLDS_EVERY_SALE, texts);
        SalesReport r;
        std::optional<SalesBuilder> report;
        report.emplace(r, period);
        bool read = false;
        if (every) {
            SaleRows stored(c, EVERY_SALE, nullptr);
            report->expect(size_t(count));
            read = report->read_sales(stored, true);
            if (!read) {
                r = SalesReport();
                report.emplace(r, period);
            }
        }
        if (!read) {
            SaleRows indexed(c, PERIOD_SALES, &texts);
            report->read_sales(indexed, false);
        }
        if (report->any()) {
            const QHash<qint64, QString> accounts = reports::account_names(c);
            SaleRows lines(c, every ? EVERY_POS_LINE : PERIOD_POS_LINES, every ? nullptr : &texts);
            report->read_lines(lines, accounts);
            report->add_old_terminals(accounts);
            SaleRows claims(c, every ? EVERY_CLAIM : SALES_PERIOD_CLAIMS, every ? nullptr : &texts);
            report->read_claims(claims);
        }
        report->finish();
        r.date_from = date_from;
        r.date_to = date_to;
        return r;
    });
}
