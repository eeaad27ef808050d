/*
 * Keeps the cheques of both stores in memory, already in list order, and answers pages, due spans
 * and card totals by scanning them. The constructor stamps the connection, reads the cheques once
 * and turns statuses, dates, companies and accounts into small places in side tables, so that a
 * filter compares integers. Numbers, search texts and column keys are filled on first use and are
 * indexed by position in m_rows, so the rows must not be reordered after construction. The
 * answering methods do not check the stamp themselves; serves() tells whether the kept rows still
 * match the file.
 */
#include "app/infrastructure/checks/check_list_memo.h"

#include "app/core/local_dates.h"
#include "app/domain/stored_words.h"
#include "app/infrastructure/checks/check_sort_keys.h"
#include "app/infrastructure/store/int_rows.h"

#include <sqlite3.h>

#include <algorithm>
#include <limits>
#include <numeric>

namespace checks {

namespace {

// Both stores' cheques with what the filters and the cards read, from the
// narrow status index where the file has it. The numbers and names are read
// apart, when a sort or a search first needs them: the whole cheque rows are
// several times wider, and a name look-up per cheque costs more than the
// whole of both name tables.
const QString EVERY_CHEQUE = QStringLiteral(
    "SELECT 0, pc.id, pc.status, pc.due_date, pc.amount, cp.company_id, cp.account_id"
    " FROM planned_checks pc JOIN check_plans cp ON cp.id = pc.plan_id"
    " UNION ALL SELECT 1, ic.id, ic.status, ic.due_date, ic.amount, pi.company_id, ic.account_id"
    " FROM invoice_checks ic JOIN purchase_invoices pi ON pi.id = ic.invoice_id");

// Maps the first column, an id, to the second, a text. A row with a null text is left out, so a
// later look-up misses it just as it misses an unknown id.
QHash<qint64, QString> texts_by_id(Connection& c, const QString& query)
{
    QHash<qint64, QString> names;
    for (IntRows st(c, query); st.next();)
        if (!st.is_null(1)) names.insert(st[0], QString::fromUtf8(st.bytes(1)));
    return names;
}

// The miss is answered with a static empty string because the result is a reference: a local one
// would be gone before the caller read it.
const QString& name_in(const QHash<qint64, QString>& names, qint64 id)
{
    static const QString none;
    const auto it = names.constFind(id);
    return it == names.cend() ? none : *it;
}

// Bounds in days counted from today, both included; negative days are past.
struct DueWindow {
    qint64 from = 0, to = 0;
};

// No value means that due dates are not filtered at all, which differs from a window of 0 to 0.
// "overdue" reaches from the lowest integer to -1, so today is not overdue. Other words are read
// as a number of days: "7" gives 0 to 7, while a text that is no number converts to 0 and so
// selects today.
std::optional<DueWindow> due_window(const QString& window)
{
    if (window.isEmpty()) return std::nullopt;
    if (window == QLatin1String("overdue")) return DueWindow{std::numeric_limits<qint64>::min(), -1};
    if (window == QLatin1String("today")) return DueWindow{0, 0};
    return DueWindow{0, window.toLongLong()};
}

// Dense places of the keys: equal keys share a place.
std::vector<qint64> places_of(const std::vector<QByteArray>& keys)
{
    // Positions are sorted instead of the keys, so each place can be written back to where its key
    // stood. For keys b, a, b the order starts with position 1 and the result is 1, 0, 1. The sort
    // need not be stable, since equal keys get the same place whichever comes first.
    std::vector<std::size_t> order(keys.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    std::vector<qint64> places(keys.size());
    qint64 place = 0;
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (i > 0 && keys[order[i]] != keys[order[i - 1]]) ++place;
        places[order[i]] = place;
    }
    return places;
}

QString source_of(bool legacy) { return legacy ? check_source::LEGACY : check_source::PLANNED; }

}  // namespace

// The two counters complement each other: data_version moves when another connection commits but
// not for this connection's own writes, and the total change count covers the rows this connection
// changes.
CheckListMemo::Stamp CheckListMemo::stamp_of(Connection& c)
{
    sqlite3* handle = c.raw().getHandle();
    return {.connection = handle,
            .data_version = c.scalar_int(QStringLiteral("PRAGMA data_version")).value_or(0),
            .changes = sqlite3_total_changes64(handle)};
}

// m_stamp is declared first and so is taken before any table is read. If another connection
// commits while the reading goes on, the later stamp differs and the memo stops serving, instead
// of passing mixed rows off as current.
CheckListMemo::CheckListMemo(Connection& c)
    : m_stamp(stamp_of(c)),
      m_companies(texts_by_id(c, QStringLiteral("SELECT id, name FROM companies"))),
      m_accounts(texts_by_id(c, QStringLiteral("SELECT id, name FROM accounts")))
{
    QHash<QByteArray, qint32> dues;  // a file holds a few thousand distinct due dates
    QHash<QByteArray, qint16> statuses;
    std::vector<qint8> ranks;
    QHash<qint64, qint32> companies, accounts;
    // Gives an id the next free place when it is first met and the same place afterwards, with
    // ids[place] leading back to the id. Company ids 40, 7, 40 get places 0, 1, 0.
    const auto place_of = [](QHash<qint64, qint32>& seen, std::vector<qint64>& ids, qint64 id) {
        auto it = seen.constFind(id);
        if (it == seen.cend()) {
            it = seen.insert(id, qint32(ids.size()));
            ids.push_back(id);
        }
        return *it;
    };
    // Must stay the first entry: Row::due starts at 0, so a cheque with a null date points here
    // and reads as key 0, not readable.
    m_dues.push_back({});  // of a missing date
    // The joins in EVERY_CHEQUE drop a cheque whose plan or invoice is gone, so this count is an
    // upper bound, used for the reservation and nothing else.
    m_rows.reserve(std::size_t(c.scalar_int(QStringLiteral("SELECT (SELECT COUNT(*) FROM planned_checks)"
                                                         " + (SELECT COUNT(*) FROM invoice_checks)"))
                                 .value_or(0)));
    for (IntRows st(c, EVERY_CHEQUE); st.next();) {
        Row row{.id = st[1],
                .amount = st[4],
                .company = place_of(companies, m_company_ids, st[5]),
                .account = place_of(accounts, m_account_ids, st[6]),
                .legacy = st[0] != 0};
        const QByteArray status = st.bytes(2);
        auto known = statuses.constFind(status);
        if (known == statuses.cend()) {
            // Building the key from pointer and length makes a deep copy, so the stored key owns
            // its bytes after the statement has moved to the next row.
            known = statuses.insert(QByteArray(status.constData(), status.size()), qint16(m_statuses.size()));
            m_statuses.append(QString::fromUtf8(status));
            // ranks grows in step with m_statuses, so one place serves both and the rank is worked
            // out once per distinct status.
            ranks.push_back(qint8(check_status_rank(m_statuses.back())));
        }
        row.status = *known;
        row.rank = ranks[std::size_t(row.status)];
        if (!st.is_null(3)) {
            const QByteArray raw = st.bytes(3);
            // Dates are looked up by their raw bytes, so a repeated date is parsed once. A text
            // that cannot be parsed gets an entry too, with key 0 and readable false, and is not
            // tried again.
            auto due = dues.constFind(raw);
            if (due == dues.cend()) {
                Due parsed;
                if (const std::optional<LocalDateKey> key = due_key(QString::fromUtf8(raw))) {
                    // Packing the parts keeps calendar order in one integer: year 1403, month 5,
                    // day 9 becomes 14030509. The Julian day is kept beside it because differences
                    // between packed keys are not day counts.
                    parsed.key = qint64(key->year) * 10000 + key->month * 100 + key->day;
                    parsed.day = key_to_date(*key).toJulianDay();
                    parsed.readable = true;
                }
                due = dues.insert(QByteArray(raw.constData(), raw.size()), qint32(m_dues.size()));
                m_dues.push_back(parsed);
            }
            row.due = *due;
        }
        m_rows.push_back(row);
    }
    // The list's own order: status rank, due date, id, planned ahead of legacy.
    std::sort(m_rows.begin(), m_rows.end(), [this](const Row& a, const Row& b) {
        if (a.rank != b.rank) return a.rank < b.rank;
        const qint64 a_due = m_dues[std::size_t(a.due)].key, b_due = m_dues[std::size_t(b.due)].key;
        // Missing and unreadable dates have key 0 and so lead their status rank.
        if (a_due != b_due) return a_due < b_due;
        // The two stores number their cheques separately, so the same id can occur in both. The
        // last test on the store settles that case and makes the order total, so that pages do not
        // shift between reads.
        if (a.id != b.id) return a.id < b.id;
        return a.legacy < b.legacy;
    });
}

bool CheckListMemo::serves(Connection& c) const { return stamp_of(c) == m_stamp; }

const QString& CheckListMemo::company_of(const Row& row) const
{
    return name_in(m_companies, m_company_ids[std::size_t(row.company)]);
}

const QString& CheckListMemo::account_of(const Row& row) const
{
    return name_in(m_accounts, m_account_ids[std::size_t(row.account)]);
}

// Returns a view into m_numbers without copying, so it holds only while that buffer stays
// unchanged. read_numbers must have run first, or there is no span to look up.
QByteArray CheckListMemo::number_of(std::size_t at) const
{
    const auto [start, size] = m_number_spans[at];
    return QByteArray::fromRawData(m_numbers.constData() + start, size);
}

// Pairs each id of one store with its position in m_rows, sorted by id so that callers can walk it
// side by side with another list in id order.
std::vector<std::pair<qint64, std::size_t>> CheckListMemo::rows_by_id(bool legacy) const
{
    std::vector<std::pair<qint64, std::size_t>> rows;
    for (std::size_t at = 0; at < m_rows.size(); ++at)
        if (m_rows[at].legacy == legacy) rows.emplace_back(m_rows[at].id, at);
    std::sort(rows.begin(), rows.end());
    return rows;
}

void CheckListMemo::read_numbers(Connection& c)
{
    // Filled spans mean the work is done. The test for rows keeps an empty book from being queried
    // again on each call, as its spans would stay empty.
    if (!m_number_spans.empty() || m_rows.empty()) return;
    // Spans start as (0, 0), so a row that finds no number below reads as empty text.
    m_number_spans.resize(m_rows.size());
    // Read in the number index's order, which is the narrowest, then placed by id.
    for (const bool legacy : {false, true}) {
        // Holds an offset into m_numbers and not a pointer, because the buffer may move as later
        // numbers are appended.
        struct Number {
            qint64 id;
            qsizetype at, size;
            bool operator<(const Number& other) const { return id < other.id; }
        };
        std::vector<Number> numbers;
        for (IntRows st(c, legacy ? QStringLiteral("SELECT id, check_number FROM invoice_checks")
                                  : QStringLiteral("SELECT id, check_number FROM planned_checks"));
             st.next();) {
            const QByteArray number = st.bytes(1);
            numbers.push_back({st[0], m_numbers.size(), number.size()});
            m_numbers.append(number);
        }
        std::sort(numbers.begin(), numbers.end());
        auto number = numbers.cbegin();
        // Both lists ascend by id, so one forward pass matches them. With numbers for ids 1, 3, 4
        // and rows 3, 4, id 1 is skipped and the other two are placed. The spans go to each row's
        // position in list order.
        for (const auto& [id, at] : rows_by_id(legacy)) {
            while (number != numbers.cend() && number->id < id) ++number;
            if (number == numbers.cend()) break;
            if (number->id != id) continue;
            m_number_spans[at] = {number->at, number->size};
        }
    }
}

void CheckListMemo::read_texts(Connection& c)
{
    // m_search is the mark that the texts are read, since it is sized after the invoice texts are
    // complete.
    if (!m_search.empty() || m_rows.empty()) return;
    read_numbers(c);
    m_invoices.resize(m_rows.size());
    // A planned cheque's invoice numbers in the order its own row joins them:
    // by invoice id. Joining each share to its invoice in SQL costs a look-up
    // in the wide invoice table per share; the numbers come from one scan.
    std::vector<std::pair<qint64, qint64>> shares;  // cheque id, invoice id
    for (IntRows st(c, QStringLiteral("SELECT check_id, invoice_id FROM planned_check_allocations"
                                      " ORDER BY check_id, invoice_id"));
         st.next();)
        shares.emplace_back(st[0], st[1]);
    QHash<qint64, QString> numbers;
    // The invoice table is scanned only if some planned cheque has a share.
    if (!shares.empty()) numbers = texts_by_id(c, QStringLiteral("SELECT id, invoice_number FROM purchase_invoices"));
    auto share = shares.cbegin();
    // Relies on the shares being ordered by cheque id, as the query asks; share only moves
    // forward, passing over shares of cheques that are not among the rows.
    for (const auto& [id, at] : rows_by_id(false)) {
        while (share != shares.cend() && share->first < id) ++share;
        QString& text = m_invoices[at];
        // first is cleared only once a number has been written, so an invoice without a known
        // number leaves no stray separator. Shares on invoices with numbers A, none and C give A
        // and C with one separator between them.
        for (bool first = true; share != shares.cend() && share->first == id; ++share) {
            const auto number = numbers.constFind(share->second);
            if (number == numbers.cend()) continue;
            if (!first) text += QStringLiteral("، ");
            text += *number;
            first = false;
        }
    }
    const QHash<qint64, QString> legacy = texts_by_id(
        c, QStringLiteral("SELECT ic.id, COALESCE(pi.invoice_number, '') FROM invoice_checks ic"
                          " JOIN purchase_invoices pi ON pi.id = ic.invoice_id"));
    // value() gives an empty string for an id the query did not return.
    for (const auto& [id, at] : rows_by_id(true)) m_invoices[at] = legacy.value(id);
    // Lower case part by part is the lower case of the joined text; the names
    // are lowered once each.
    QHash<QString, QString> lowered;
    const auto lower = [&](const QString& name) -> const QString& {
        auto it = lowered.constFind(name);
        if (it == lowered.cend()) it = lowered.insert(name, name.toLower());
        return *it;
    };
    m_search.resize(m_rows.size());
    for (std::size_t at = 0; at < m_rows.size(); ++at) {
        const Row& row = m_rows[at];
        const QString number = QString::fromUtf8(number_of(at)).toLower();
        const QString invoices = m_invoices[at].toLower();
        const QString& company = lower(company_of(row));
        const QString& account = lower(account_of(row));
        QString& search = m_search[at];
        // The 3 is for the spaces between number, company, invoices and account. As they form one
        // text, a search can match across the end of one part and the start of the next.
        search.reserve(number.size() + company.size() + invoices.size() + account.size() + 3);
        search.append(number).append(QLatin1Char(' ')).append(company).append(QLatin1Char(' '));
        search.append(invoices).append(QLatin1Char(' ')).append(account);
    }
}

const std::vector<qint64>& CheckListMemo::keys_of(Connection& c, CheckColumn column)
{
    // One list per column, kept for the life of the memo. The enumerator's value is the index, so
    // a new column also needs a larger m_keys.
    std::vector<qint64>& keys = m_keys[std::size_t(column)];
    if (!keys.empty() || m_rows.empty()) return keys;
    const auto each = [&](auto key_of) {
        keys.reserve(m_rows.size());
        for (const Row& row : m_rows) keys.push_back(key_of(row));
    };
    // Names repeat over thousands of cheques: each distinct one is keyed once.
    const auto by_name = [&](const QString& (CheckListMemo::*name_of)(const Row&) const) {
        QHash<QString, qsizetype> distinct;
        std::vector<QByteArray> name_keys;
        std::vector<qsizetype> at;
        at.reserve(m_rows.size());
        for (const Row& row : m_rows) {
            const QString& name = (this->*name_of)(row);
            auto it = distinct.constFind(name);
            if (it == distinct.cend()) {
                it = distinct.insert(name, qsizetype(name_keys.size()));
                name_keys.push_back(folded_key(name));
            }
            at.push_back(*it);
        }
        const std::vector<qint64> places = places_of(name_keys);
        for (const qsizetype i : at) keys.push_back(places[std::size_t(i)]);
    };
    // Ranks the rows by keys that compare digit runs as numbers, so 9 comes before 10. Numbers
    // seldom repeat, so each row is keyed directly.
    const auto natural = [&](auto utf8_of) {
        std::vector<QByteArray> text_keys;
        text_keys.reserve(m_rows.size());
        for (const Row& row : m_rows) {
            const QByteArray utf8 = utf8_of(row);
            text_keys.push_back(natural_key_utf8(utf8.constData(), utf8.size()));
        }
        keys = places_of(text_keys);
    };
    switch (column) {
    case CheckColumn::operations: each([](const Row& r) { return r.id; }); break;
    case CheckColumn::status: each([](const Row& r) { return qint64(r.rank); }); break;
    case CheckColumn::due_date: each([&](const Row& r) { return m_dues[std::size_t(r.due)].key; }); break;
    case CheckColumn::amount: each([](const Row& r) { return r.amount; }); break;
    case CheckColumn::company: by_name(&CheckListMemo::company_of); break;
    case CheckColumn::number:
        read_numbers(c);
        // The row's position is recovered from its address, which works because natural passes
        // references to the elements of m_rows and not copies.
        natural([&](const Row& r) { return number_of(std::size_t(&r - m_rows.data())); });
        break;
    case CheckColumn::invoices:
        read_texts(c);
        natural([&](const Row& r) { return m_invoices[std::size_t(&r - m_rows.data())].toUtf8(); });
        break;
    case CheckColumn::account: by_name(&CheckListMemo::account_of); break;
    }
    return keys;
}

// Filters in list order, counts, then sorts no further than the page needs. The total is the
// number of cheques that pass, whatever the offset and limit.
std::pair<std::vector<CheckRef>, qint64> CheckListMemo::page(Connection& c, const CheckListRequest& request)
{
    const CheckListFilter& filter = request.filter;
    // Lowered like the stored search texts, so the match ignores case; a needle of blanks alone
    // becomes empty and spares reading the texts.
    const QString needle = filter.search.trimmed().toLower();
    if (!needle.isEmpty()) read_texts(c);
    const qint64 today = key_to_date(request.today).toJulianDay();
    const std::optional<DueWindow> window = due_window(filter.due_window);
    // A status that no cheque has gives -1, which equals no row's place, so the page is empty. An
    // empty filter also gives -1 but is let through by its own test.
    const qsizetype status = filter.status.isEmpty() ? -1 : m_statuses.indexOf(filter.status);
    const auto passes = [&](const Row& row) {
        if (!filter.status.isEmpty() && row.status != status) return false;
        if (filter.company_id && m_company_ids[std::size_t(row.company)] != *filter.company_id) return false;
        if (filter.account_id && m_account_ids[std::size_t(row.account)] != *filter.account_id) return false;
        // The store goes into the look-up along with the id, because an id alone could mean a
        // cheque of either store.
        if (filter.invoice_checks && !filter.invoice_checks->contains({source_of(row.legacy), row.id})) return false;
        if (window) {
            const Due& due = m_dues[std::size_t(row.due)];
            // Without a readable date there is no day count, so such a cheque fits no window, not
            // even "overdue".
            if (!due.readable) return false;
            const qint64 days = due.day - today;
            if (days < window->from || days > window->to) return false;
        }
        return true;
    };
    std::vector<quint32> kept;
    kept.reserve(m_rows.size());
    for (std::size_t at = 0; at < m_rows.size(); ++at)
        if (passes(m_rows[at]) && (needle.isEmpty() || m_search[at].contains(needle))) kept.push_back(quint32(at));
    const qint64 total = qint64(kept.size());
    const qint64 offset = std::max<qint64>(0, request.offset);
    // The count is still returned when the page itself is empty, whether through the limit or an
    // offset past the end.
    if (request.limit <= 0 || offset >= total) return {{}, total};
    // Compares the limit with what is left instead of adding first, so a huge limit cannot
    // overflow. With 45 kept, offset 40 and limit 20, 5 are left and the end is 45.
    const qint64 end = request.limit >= total - offset ? total : offset + request.limit;
    // Without a column nothing needs sorting, as kept was filled by ascending position, which is
    // the list's order.
    if (request.sort_column) {
        // Rows equal by the column keep the list's order, in either direction.
        const std::vector<qint64>& keys = keys_of(c, *request.sort_column);
        const bool descending = request.descending;
        // Only the first end places are put in order, the rest stay unsorted. partial_sort is not
        // stable, so the comparison of positions is what keeps equal rows in list order.
        std::partial_sort(kept.begin(), kept.begin() + end, kept.end(), [&](quint32 a, quint32 b) {
            if (keys[a] != keys[b]) return descending ? keys[a] > keys[b] : keys[a] < keys[b];
            return a < b;
        });
    }
    std::vector<CheckRef> refs;
    refs.reserve(std::size_t(end - offset));
    for (qint64 i = offset; i < end; ++i) {
        const Row& row = m_rows[kept[std::size_t(i)]];
        refs.emplace_back(source_of(row.legacy), row.id);
    }
    return {std::move(refs), total};
}

// Both bounds count. Undated and unreadable cheques have key 0, so a first above 0 leaves them
// out; the status is not looked at.
std::vector<CheckRef> CheckListMemo::due_between(qint64 first, qint64 last) const
{
    std::vector<CheckRef> refs;
    for (const Row& row : m_rows) {
        const qint64 key = m_dues[std::size_t(row.due)].key;
        if (key >= first && key <= last) refs.emplace_back(source_of(row.legacy), row.id);
    }
    return refs;
}

CheckSummary CheckListMemo::summary(const LocalDateKey& today) const
{
    std::vector<CheckFigure> by_status(std::size_t(m_statuses.size()));
    CheckSummary s;
    const auto add = [](CheckFigure& into, qint64 amount) {
        ++into.count;
        into.amount += amount;
    };
    const qint64 day = key_to_date(today).toJulianDay();
    // The month's key with day 0: for month 5 of 1403 it is 14030500, and up to 14030599 takes in
    // each of its days.
    const qint64 month = qint64(today.year) * 10000 + today.month * 100;
    for (const Row& row : m_rows) {
        add(by_status[std::size_t(row.status)], row.amount);
        const Due& due = m_dues[std::size_t(row.due)];
        // The status figure is added before this test, so closed and undated cheques still count
        // there but in none of the due figures.
        if (!is_open_check(m_statuses[row.status]) || !due.readable) continue;
        const qint64 days = due.day - day;
        add(s.open, row.amount);
        // Today and the seven days after it. The figures overlap: an open cheque due on the 2nd,
        // with today the 9th of the same month, counts in open, month and overdue.
        if (days >= 0 && days <= 7) add(s.week, row.amount);
        if (due.key >= month && due.key <= month + 99) add(s.month, row.amount);
        if (days < 0) add(s.overdue, row.amount);
    }
    // Indexing creates a zero entry, so these four statuses appear even when no cheque has them.
    // The loop below then fills in the real figures and adds other statuses found in the file.
    for (QLatin1String status : {check_status::WAITING, check_status::DELIVERED, check_status::CLEARED, check_status::RETURNED})
        s.by_status[QString(status)];
    for (qsizetype i = 0; i < m_statuses.size(); ++i) s.by_status[m_statuses[i]] = by_status[std::size_t(i)];
    return s;
}

}  // namespace checks
