// Issued cheques over a period: due, cleared and returned in it, overdue and due soon at its end.
#include "app/infrastructure/reports/report_store.h"

#include "app/domain/records/report_records.h"
#include "app/domain/report_rules.h"
#include "app/domain/stored_words.h"
#include "app/infrastructure/store/int_rows.h"
#include "app/infrastructure/store/long_list.h"
#include "app/infrastructure/reports/report_reads.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <map>
#include <numeric>
#include <optional>
#include <unordered_map>

namespace {

using reports::DateMemo;

const QString CLOSED = QStringLiteral("بستهشده");
const QString DUE_TODAY = QStringLiteral("سررسید امروز");
const QString DAYS_OVERDUE = QStringLiteral(" روز عقبافتاده");

QString status_label(const QString& status)
{
    if (status == check_status::WAITING) return QStringLiteral("در انتظار تحویل");
    if (status == check_status::DELIVERED) return QStringLiteral("تحویلشده");
    if (status == check_status::CLEARED) return QStringLiteral("وصولشده");
    if (status == check_status::RETURNED) return QStringLiteral("برگشتی");
    return status;
}

bool is_open(const QString& status)
{
    return status == check_status::WAITING || status == check_status::DELIVERED;
}

// A cheque's state as stored, one of a few words: their texts are shared
// without a count to keep (any other text through the memo).
const QString& stored_word(reports::TextMemo& memo, std::string_view raw)
{
    static constexpr QLatin1String words[] = {check_status::WAITING, check_status::DELIVERED, check_status::CLEARED,
                                              check_status::RETURNED};
    static const QString texts[] = {words[0], words[1], words[2], words[3]};
    for (std::size_t i = 0; i < std::size(words); ++i)
        if (raw == std::string_view(words[i].data(), std::size_t(words[i].size()))) return texts[i];
    return memo.text(raw);
}

// Whether a planned cheque that settles an invoice has a given due-date text.
const char* const COUNTED_DUE_TEXT =
    "SELECT EXISTS (SELECT 1 FROM planned_checks pc WHERE pc.due_date = ?"
    " AND EXISTS (SELECT 1 FROM planned_check_allocations al WHERE al.check_id = pc.id))";

// The cheques the counts take, a planned one only while it settles an invoice:
// the open ones whatever their due date (by the status indexes), and those
// cleared and returned dated (by text) in the period (by the date indexes).
const char* const OPEN_CHECKS =
    "SELECT pc.amount, pc.due_date FROM planned_checks pc WHERE pc.status IN ('waiting', 'delivered')"
    " AND EXISTS (SELECT 1 FROM planned_check_allocations al WHERE al.check_id = pc.id)"
    " UNION ALL SELECT amount, due_date FROM invoice_checks WHERE status IN ('waiting', 'delivered')";
const char* const CLEARED_CHECKS =
    "SELECT pc.amount, pc.clearance_date FROM planned_checks pc WHERE pc.clearance_date BETWEEN ?1 AND ?2"
    " AND EXISTS (SELECT 1 FROM planned_check_allocations al WHERE al.check_id = pc.id)"
    " UNION ALL SELECT amount, clearance_date FROM invoice_checks WHERE clearance_date BETWEEN ?1 AND ?2";
// A period that holds most cheques reads them in stored order: cheaper than a
// search of the table for each entry of a date index. Its planned cheques
// come with their ids and whether each was cleared or returned (by text) in
// the period, to be met with the cheques that have shares (ALLOCATED_CHECKS)
// in one pass rather than a search for each.
const char* const PLANNED_CLOSED_WIDE =
    "SELECT pc.id, pc.amount, pc.clearance_date BETWEEN ?1 AND ?2, pc.clearance_date,"
    " pc.return_date BETWEEN ?1 AND ?2, pc.return_date FROM planned_checks pc"
    " WHERE +pc.clearance_date BETWEEN ?1 AND ?2 OR +pc.return_date BETWEEN ?1 AND ?2";
const char* const LEGACY_CLEARED_WIDE =
    "SELECT amount, clearance_date FROM invoice_checks WHERE +clearance_date BETWEEN ?1 AND ?2";
const char* const LEGACY_RETURNED =
    "SELECT amount, return_date FROM invoice_checks WHERE return_date BETWEEN ?1 AND ?2";
const char* const ALLOCATED_CHECKS = "SELECT DISTINCT check_id FROM planned_check_allocations ORDER BY check_id";
const char* const RETURNED_CHECKS =
    "SELECT pc.amount, pc.return_date FROM planned_checks pc WHERE pc.return_date BETWEEN ?1 AND ?2"
    " AND EXISTS (SELECT 1 FROM planned_check_allocations al WHERE al.check_id = pc.id)"
    " UNION ALL SELECT amount, return_date FROM invoice_checks WHERE return_date BETWEEN ?1 AND ?2";

const char* const PERIOD_CHECK_COUNT =
    "SELECT (SELECT COUNT(*) FROM planned_checks WHERE due_date BETWEEN ?1 AND ?2)"
    " + (SELECT COUNT(*) FROM invoice_checks WHERE due_date BETWEEN ?1 AND ?2)";
// The cheques due before the period (?1) or after it, counted only up to ?2.
const char* const CHECKS_DUE_BEFORE =
    "SELECT (SELECT COUNT(*) FROM (SELECT 1 FROM planned_checks WHERE due_date < ?1 LIMIT ?2))"
    " + (SELECT COUNT(*) FROM (SELECT 1 FROM invoice_checks WHERE due_date < ?1 LIMIT ?2))";
const char* const CHECKS_DUE_AFTER =
    "SELECT (SELECT COUNT(*) FROM (SELECT 1 FROM planned_checks WHERE due_date > ?1 LIMIT ?2))"
    " + (SELECT COUNT(*) FROM (SELECT 1 FROM invoice_checks WHERE due_date > ?1 LIMIT ?2))";

// The cheques due in the period with what the report shows of them, in any
// order: the sort of the listed rows decides it.
const char* const PERIOD_CHECKS =
    "SELECT pc.id, 'planned', pc.check_number, pc.amount, pc.due_date, pc.status, cp.bank_name, cp.account_id,"
    " cp.company_id, 0, '' FROM planned_checks pc JOIN check_plans cp ON cp.id = pc.plan_id"
    " WHERE pc.due_date BETWEEN ?1 AND ?2"
    " UNION ALL"
    " SELECT ic.id, 'legacy', ic.check_number, ic.amount, ic.due_date, ic.status, ic.bank_name, ic.account_id,"
    " pi.company_id, 1, pi.invoice_number FROM invoice_checks ic JOIN purchase_invoices pi ON pi.id = ic.invoice_id"
    " WHERE ic.due_date BETWEEN ?1 AND ?2";
// A period that holds most cheques reads them in stored order, not by a search
// of the table for each entry of the due-date index.
const char* const PERIOD_CHECKS_WIDE =
    "SELECT pc.id, 'planned', pc.check_number, pc.amount, pc.due_date, pc.status, cp.bank_name, cp.account_id,"
    " cp.company_id, 0, '' FROM planned_checks pc JOIN check_plans cp ON cp.id = pc.plan_id"
    " WHERE +pc.due_date BETWEEN ?1 AND ?2"
    " UNION ALL"
    " SELECT ic.id, 'legacy', ic.check_number, ic.amount, ic.due_date, ic.status, ic.bank_name, ic.account_id,"
    " pi.company_id, 1, pi.invoice_number FROM invoice_checks ic JOIN purchase_invoices pi ON pi.id = ic.invoice_id"
    " WHERE +ic.due_date BETWEEN ?1 AND ?2";

// The invoices a planned cheque settles: of every cheque in one read, or of one.
// The one read takes the numbers from the narrow index of (company, number)
// rather than a search of the wide invoices' table for each.
const char* const ALL_ALLOCATIONS =
    "SELECT check_id, invoice_id FROM planned_check_allocations ORDER BY check_id, invoice_id";
const char* const INVOICE_NUMBERS = "SELECT id, invoice_number FROM purchase_invoices";
const char* const CHECK_ALLOCATIONS =
    "SELECT al.check_id, pi.invoice_number FROM planned_check_allocations al"
    " JOIN purchase_invoices pi ON pi.id = al.invoice_id WHERE al.check_id = ? ORDER BY al.invoice_id";
// Above this many planned cheques in the period one read of all allocations is cheaper.
constexpr qsizetype ONE_READ_FROM = 2000;

// The place of the group of a name, added at the end when new.
template <class Row>
size_t group_place(std::vector<Row>& rows, QHash<QString, size_t>& index, const QString& name)
{
    auto it = index.find(name);
    if (it == index.end()) {
        it = index.insert(name, rows.size());
        rows.push_back(Row{.name = name});
    }
    return *it;
}

// Fails with the date message when a counted cheque's due date cannot be read:
// each distinct odd text is read once, and only an unreadable one looks at its cheques.
void refuse_unreadable_due_dates(Connection& c, DateMemo& memo)
{
    static const QString planned_texts = reports::odd_dates_query("planned_checks", "due_date");
    static const QString legacy_texts = reports::odd_dates_query("invoice_checks", "due_date");
    std::vector<QString> unreadable;
    Connection::Kept planned = c.kept_query(planned_texts);
    while (planned->executeStep())
        if (!memo.key(reports::raw_text(*planned, 0))) unreadable.push_back(sql::text(*planned, 0));
    for (const QString& text : unreadable)
        if (c.scalar_int(QString::fromUtf8(COUNTED_DUE_TEXT), text).value_or(0) != 0)
            throw UserError(INVALID_DATE_MESSAGE);
    Connection::Kept legacy = c.kept_query(legacy_texts);
    while (legacy->executeStep())
        if (!memo.key(reports::raw_text(*legacy, 0))) throw UserError(INVALID_DATE_MESSAGE);
}

// Whether more than half of all cheques fall due in the period; those outside
// are counted only as far as needed, so that a short period never counts the whole history.
bool most_checks_due_in(Connection& c, const reports::PeriodTexts& texts, qint64 in_range)
{
    if (in_range == 0) return false;
    const qint64 before = c.scalar_int(QString::fromUtf8(CHECKS_DUE_BEFORE), texts.from, in_range).value_or(0);
    if (before >= in_range) return false;
    const qint64 after = c.scalar_int(QString::fromUtf8(CHECKS_DUE_AFTER), texts.to, in_range - before).value_or(0);
    return before + after < in_range;
}

// The planned cheques cleared and returned in a wide period that settle an
// invoice: those dated (by text) in it, in id order, met with the cheques that have shares.
void add_planned_closed_wide(Connection& c, DateMemo& memo, const reports::PeriodKeys& period,
                             const reports::PeriodTexts& texts, CheckReport& r)
{
    std::vector<std::pair<qint64, qint64>> cleared, returned;  // id, amount
    Connection::Kept st = c.kept_query(QString::fromUtf8(PLANNED_CLOSED_WIDE), texts.from, texts.to);
    while (st->executeStep()) {
        const std::pair<qint64, qint64> cheque{sql::int64(*st, 0), sql::int64(*st, 1)};
        if (sql::int64(*st, 2) != 0 && reports::in_period(memo.key(reports::raw_text(*st, 3)), period))
            cleared.push_back(cheque);
        if (sql::int64(*st, 4) != 0 && reports::in_period(memo.key(reports::raw_text(*st, 5)), period))
            returned.push_back(cheque);
    }
    for (auto* set : {&cleared, &returned})
        if (!std::is_sorted(set->begin(), set->end())) std::sort(set->begin(), set->end());  // read in id order
    auto next_cleared = cleared.begin(), next_returned = returned.begin();
    auto meet = [](auto& next, const auto& end, qint64 id, qint64& count, qint64& amount) {
        for (; next != end && next->first <= id; ++next)
            if (next->first == id) {
                count += 1;
                amount += next->second;
            }
    };
    Connection::Kept shared = c.kept_query(QString::fromUtf8(ALLOCATED_CHECKS));
    while ((next_cleared != cleared.end() || next_returned != returned.end()) && shared->executeStep()) {
        const qint64 id = sql::int64(*shared, 0);
        meet(next_cleared, cleared.end(), id, r.cleared_count, r.cleared_amount);
        meet(next_returned, returned.end(), id, r.returned_count, r.returned_amount);
    }
}

// Overdue and due soon at the end, cleared and returned in the period.
void add_counts(Connection& c, DateMemo& memo, const reports::PeriodKeys& period, const reports::PeriodTexts& texts,
                bool wide, CheckReport& r)
{
    const LocalDateKey soon_end = add_days_key(period.end, 30);
    Connection::Kept open = c.kept_query(QString::fromUtf8(OPEN_CHECKS));
    while (open->executeStep()) {
        const qint64 amount = sql::int64(*open, 0);
        const LocalDateKey* due = memo.key(reports::raw_text(*open, 1));
        if (!due) throw UserError(INVALID_DATE_MESSAGE);
        if (*due < period.end) {
            r.overdue_count += 1;
            r.overdue_amount += amount;
        } else if (*due <= soon_end) {
            r.upcoming_30_count += 1;
            r.upcoming_30_amount += amount;
        }
    }
    auto dated_in_period = [&](const char* query, qint64& count, qint64& amount) {
        Connection::Kept st = c.kept_query(QString::fromUtf8(query), texts.from, texts.to);
        while (st->executeStep())
            if (reports::in_period(memo.key(reports::raw_text(*st, 1)), period)) {
                count += 1;
                amount += sql::int64(*st, 0);
            }
    };
    if (wide) {
        add_planned_closed_wide(c, memo, period, texts, r);
        dated_in_period(LEGACY_CLEARED_WIDE, r.cleared_count, r.cleared_amount);
        dated_in_period(LEGACY_RETURNED, r.returned_count, r.returned_amount);
        return;
    }
    dated_in_period(CLEARED_CHECKS, r.cleared_count, r.cleared_amount);
    dated_in_period(RETURNED_CHECKS, r.returned_count, r.returned_amount);
}

// Kept bytes as the store's reader makes a text of them: none when empty.
QString text_of(std::string_view utf8)
{
    return utf8.empty() ? QString() : QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

bool is_ascii(std::string_view bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char b) { return (static_cast<unsigned char>(b) & 0x80) == 0; });
}

// Names by id, each given a place when first met: the places of a period's
// companies sort by name once, not a name for each comparison.
class NamePlaces {
public:
    explicit NamePlaces(QHash<qint64, QString> names) : m_names(std::move(names)) {}

    qint32 place(qint64 id)
    {
        if (m_last_place >= 0 && id == m_last_id) return m_last_place;  // a plan's cheques come together
        auto it = m_places.find(id);
        if (it == m_places.end()) {
            const auto name = m_names.constFind(id);
            it = m_places.insert(id, qint32(m_texts.size()));
            m_texts.push_back(name == m_names.constEnd() ? &NONE : &*name);
        }
        m_last_id = id;
        return m_last_place = *it;
    }
    const QString& name(qint32 place) const { return *m_texts[size_t(place)]; }
    // Each place's rank in name order, alike names alike.
    std::vector<qint32> ranks() const
    {
        std::vector<qint32> by_name(m_texts.size());
        std::iota(by_name.begin(), by_name.end(), 0);
        std::sort(by_name.begin(), by_name.end(), [&](qint32 a, qint32 b) { return name(a) < name(b); });
        std::vector<qint32> rank(m_texts.size());
        for (size_t k = 0; k < by_name.size(); ++k)
            rank[size_t(by_name[k])] =
                k > 0 && name(by_name[k]) == name(by_name[k - 1]) ? rank[size_t(by_name[k - 1])] : qint32(k);
        return rank;
    }
    size_t count() const { return m_texts.size(); }

private:
    static inline const QString NONE;  // an id without a name
    const QHash<qint64, QString> m_names;
    QHash<qint64, qint32> m_places;
    std::vector<const QString*> m_texts;
    qint64 m_last_id = 0;
    qint32 m_last_place = -1;
};

// A cheque due in the period as read, before it is listed: its texts are
// shared or kept as bytes, so that the report's rows are made once, in their
// order, and never moved.
struct DueCheque {
    qint64 id = 0;
    qint64 amount = 0;
    const LocalDateKey* due = nullptr;  // none when unreadable
    const QString* odd_due = nullptr;   // the due date's text when not its day's stored form
    const QString* status = nullptr;
    const QString* bank = nullptr;
    quint32 number_at = 0;  // the cheque number's bytes
    quint32 number_size = 0;
    quint32 invoices_at = 0;  // its invoices' numbers, each a size and bytes
    qint32 invoice_count = 0;
    qint32 company = 0;  // places among the names met
    qint32 account = 0;
    bool planned = false;
};

struct DueList {
    std::vector<DueCheque> cheques;
    std::string bytes;        // the cheque and invoice numbers
    reports::TextMemo texts;  // odd due dates, banks and odd states
    NamePlaces companies;
    NamePlaces accounts;
    const QString* last_bank = nullptr;  // the bank of the cheque read before
    std::string last_bank_bytes;

    std::string_view number(const DueCheque& q) const { return {bytes.data() + q.number_at, q.number_size}; }
    void add_invoice_number(std::string_view number)
    {
        const auto size = quint32(number.size());
        bytes.append(reinterpret_cast<const char*>(&size), sizeof size);
        bytes.append(number);
    }
    // The invoice number kept at a place, and the place after it.
    std::pair<std::string_view, quint32> invoice_number_at(quint32 at) const
    {
        quint32 size = 0;
        std::memcpy(&size, bytes.data() + at, sizeof size);
        return {{bytes.data() + at + sizeof size, size}, quint32(at + sizeof size + size)};
    }
};

// A statement's columns by position: of a statement kept compiled, for the
// reads of a few rows, or on the engine's own calls, for those of many.
struct KeptColumns {
    const SQLite::Statement& st;
    qint64 number(int column) const { return sql::int64(st, column); }
    std::string_view text(int column) const { return reports::raw_text(st, column); }
};
struct OwnColumns {
    const IntRows& st;
    qint64 number(int column) const { return st[column]; }
    std::string_view text(int column) const { return st.text(column); }
};

// A cheque due in the period into the list. The due date's text is kept only
// when it is not its day's stored form, which the rows make again; the banks
// of a plan's cheques, read together, are looked up once.
template <class Columns>
void add_due_cheque(const Columns& st, DateMemo& memo, DueList& list)
{
    DueCheque& q = list.cheques.emplace_back();
    q.id = st.number(0);
    q.planned = st.text(1) == check_source::PLANNED.data();
    q.amount = st.number(3);
    const std::string_view due = st.text(4);
    q.due = memo.key(due);
    if (!q.due || reports::plain_date_key(due) != *q.due) q.odd_due = &list.texts.text(due);
    q.status = &stored_word(list.texts, st.text(5));
    if (const std::string_view bank = st.text(6); !list.last_bank || bank != list.last_bank_bytes) {
        list.last_bank = &list.texts.text(bank);
        list.last_bank_bytes.assign(bank);
    }
    q.bank = list.last_bank;
    q.account = list.accounts.place(st.number(7));
    q.company = list.companies.place(st.number(8));
    q.invoice_count = qint32(st.number(9));
    const std::string_view number = st.text(2);
    q.number_at = quint32(list.bytes.size());
    q.number_size = quint32(number.size());
    list.bytes.append(number);
    q.invoices_at = quint32(list.bytes.size());
    if (q.invoice_count > 0) list.add_invoice_number(st.text(10));  // a legacy cheque's one invoice
}

// The cheques due (by text) in the period, read into the list.
void read_due_cheques(Connection& c, DateMemo& memo, const reports::PeriodTexts& texts, qint64 count, bool wide,
                      DueList& list)
{
    list.cheques.reserve(size_t(count));
    if (!wide) {
        Connection::Kept st = c.kept_query(QString::fromUtf8(PERIOD_CHECKS), texts.from, texts.to);
        while (st->executeStep()) add_due_cheque(KeptColumns{*st}, memo, list);
        return;
    }
    IntRows st(c, QString::fromUtf8(PERIOD_CHECKS_WIDE));
    st.bind(1, texts.from);
    st.bind(2, texts.to);
    while (st.next()) add_due_cheque(OwnColumns{st}, memo, list);
}

// The places of the invoices named, by id: in the dense case a named id's place
// is its rank among them, found from a bit for each id and a count for each
// word, small enough to stay at hand while the invoices are read in any order.
class InvoicePlaces {
public:
    explicit InvoicePlaces(const std::vector<qint64>& ids)
    {
        if (ids.empty()) return;
        const auto [first, last] = std::minmax_element(ids.begin(), ids.end());
        m_dense = *first >= 0 && *last <= qint64(ids.size()) * 64 + 65536;
        if (!m_dense) {
            for (const qint64 id : ids) m_sparse.try_emplace(id, qint32(m_sparse.size()));
            m_count = qint32(m_sparse.size());
            return;
        }
        m_bits.assign(size_t(*last / 64) + 1, 0);
        for (const qint64 id : ids) m_bits[size_t(id / 64)] |= quint64(1) << (id % 64);
        m_before.resize(m_bits.size());
        for (size_t w = 0; w < m_bits.size(); ++w) {
            m_before[w] = m_count;
            m_count += qint32(std::popcount(m_bits[w]));
        }
    }
    qint32 place(qint64 id) const
    {
        if (!m_dense) {
            const auto it = m_sparse.find(id);
            return it == m_sparse.end() ? -1 : it->second;
        }
        if (id < 0 || id / 64 >= qint64(m_bits.size())) return -1;
        const quint64 word = m_bits[size_t(id / 64)];
        const quint64 bit = quint64(1) << (id % 64);
        return word & bit ? m_before[size_t(id / 64)] + qint32(std::popcount(word & (bit - 1))) : -1;
    }
    qint32 count() const { return m_count; }

private:
    bool m_dense = false;
    std::vector<quint64> m_bits;
    std::vector<qint32> m_before;
    std::unordered_map<qint64, qint32> m_sparse;
    qint32 m_count = 0;
};

// The numbers of the invoices named, from one pass over the invoices' numbers:
// each place's bytes, none when no such invoice is stored. A short number,
// as most are, is kept in its place's slot: the invoices are read in the
// order of their index, the shares in cheque order, and each share then finds
// its number where it looks for it.
class NamedInvoiceNumbers {
public:
    NamedInvoiceNumbers(Connection& c, const InvoicePlaces& places) : m_slots(size_t(places.count()))
    {
        for (IntRows st(c, QString::fromUtf8(INVOICE_NUMBERS)); st.next();)
            if (const qint32 place = places.place(st[0]); place >= 0) {
                const std::string_view number = st.text(1);
                Slot& slot = m_slots[size_t(place)];
                slot.size = quint32(number.size());
                if (number.size() <= sizeof slot.bytes) {
                    std::memcpy(slot.bytes, number.data(), number.size());
                    continue;
                }
                const auto at = quint32(m_bytes.size());
                std::memcpy(slot.bytes, &at, sizeof at);
                m_bytes.append(number);
            }
    }
    std::optional<std::string_view> number(qint32 place) const
    {
        const Slot& slot = m_slots[size_t(place)];
        if (slot.size == NONE) return std::nullopt;
        if (slot.size <= sizeof slot.bytes) return std::string_view(slot.bytes, slot.size);
        quint32 at = 0;
        std::memcpy(&at, slot.bytes, sizeof at);
        return std::string_view(m_bytes.data() + at, slot.size);
    }

private:
    static constexpr quint32 NONE = ~quint32(0);
    struct Slot {
        quint32 size = NONE;
        char bytes[12] = {};  // the number, or where it starts in m_bytes when longer
    };
    std::vector<Slot> m_slots;
    std::string m_bytes;
};

// Each planned cheque's invoice numbers, in invoice order.
void add_invoice_numbers(Connection& c, DueList& list)
{
    std::vector<std::pair<qint64, quint32>> planned;  // cheque id, place in the list
    for (size_t i = 0; i < list.cheques.size(); ++i)
        if (list.cheques[i].planned) planned.push_back({list.cheques[i].id, quint32(i)});
    if (qsizetype(planned.size()) <= ONE_READ_FROM) {
        for (const auto& [id, i] : planned) {
            DueCheque& q = list.cheques[i];
            q.invoices_at = quint32(list.bytes.size());
            Connection::Kept al = c.kept_query(QString::fromUtf8(CHECK_ALLOCATIONS), id);
            for (; al->executeStep(); ++q.invoice_count) list.add_invoice_number(reports::raw_text(*al, 1));
        }
        return;
    }
    // Both in cheque order: one pass over every allocation.
    if (!std::is_sorted(planned.begin(), planned.end())) std::sort(planned.begin(), planned.end());  // read in id order
    std::vector<quint32> settling;  // each share's cheque, in the order they join
    std::vector<qint64> invoices;   // and its invoice
    auto next = planned.begin();
    IntRows al(c, QString::fromUtf8(ALL_ALLOCATIONS));
    while (next != planned.end() && al.next()) {
        const qint64 id = al[0];
        while (next != planned.end() && next->first < id) ++next;
        if (next != planned.end() && next->first == id) {
            settling.push_back(next->second);
            invoices.push_back(al[1]);
        }
    }
    std::vector<std::pair<qint64, quint32>>().swap(planned);
    const InvoicePlaces places(invoices);
    const NamedInvoiceNumbers numbers(c, places);
    for (size_t k = 0; k < settling.size(); ++k) {
        DueCheque& q = list.cheques[settling[k]];
        if (k == 0 || settling[k] != settling[k - 1]) q.invoices_at = quint32(list.bytes.size());
        if (const std::optional<std::string_view> number = numbers.number(places.place(invoices[k]))) {
            list.add_invoice_number(*number);
            ++q.invoice_count;
        }
    }
}

// A cheque's invoice numbers as the report shows them: most pay one invoice,
// and numbers in plain ASCII join without a text of their own.
QString joined_numbers(const DueList& list, const DueCheque& q)
{
    static const QString SEPARATOR = QStringLiteral("، ");
    if (q.invoice_count == 0) return {};
    if (q.invoice_count == 1) return text_of(list.invoice_number_at(q.invoices_at).first);
    qsizetype size = SEPARATOR.size() * (q.invoice_count - 1);
    quint32 at = q.invoices_at;
    for (qint32 k = 0; k < q.invoice_count; ++k) {
        const auto [number, after] = list.invoice_number_at(at);
        size += qsizetype(number.size());
        at = after;
    }
    QString joined;
    joined.reserve(size);
    at = q.invoices_at;
    for (qint32 k = 0; k < q.invoice_count; ++k) {
        const auto [number, after] = list.invoice_number_at(at);
        if (k > 0) joined += SEPARATOR;
        if (is_ascii(number)) joined += QLatin1String(number.data(), qsizetype(number.size()));
        else joined += text_of(number);
        at = after;
    }
    return joined;
}

// The order of two cheque numbers as texts, compared as bytes when both are plain ASCII.
int number_order(std::string_view a, std::string_view b)
{
    if (a == b) return 0;
    if (is_ascii(a) && is_ascii(b)) return a < b ? -1 : 1;
    return QString::compare(text_of(a), text_of(b));
}

// The order of two cheques due the same day with the same company: by number,
// then planned first, due-date text (in the engine's byte order), state and id.
bool alike_in_order(const DueList& list, const DueCheque& a, const DueCheque& b)
{
    if (const int order = number_order(list.number(a), list.number(b)); order != 0) return order < 0;
    if (a.planned != b.planned) return a.planned;
    if (a.odd_due || b.odd_due) {  // texts of the stored form of one day are alike
        const QString a_due = a.odd_due ? *a.odd_due : local_key_text(*a.due);
        const QString b_due = b.odd_due ? *b.odd_due : local_key_text(*b.due);
        if (a_due != b_due) return a_due.toUtf8() < b_due.toUtf8();
    }
    if (*a.status != *b.status) return *a.status < *b.status;
    return a.id < b.id;
}

struct ListedKey {
    LocalDateKey due;
    qint32 company;  // rank of the name
    quint32 cheque;
};

// Puts the keys in day order by a bucket for each day of their span, when the
// span is not much wider than the keys are many, and returns whether it did:
// the sort of the rest then takes only the few cheques of a day at a time.
bool sort_by_day(std::vector<ListedKey>& keys)
{
    auto slot = [](const LocalDateKey& k) { return (qint64(k.year) * 12 + (k.month - 1)) * 31 + (k.day - 1); };
    qint64 low = std::numeric_limits<qint64>::max(), high = std::numeric_limits<qint64>::min();
    for (const ListedKey& k : keys) {
        if (k.due.month < 1 || k.due.month > 12 || k.due.day < 1 || k.due.day > 31) return false;
        low = std::min(low, slot(k.due));
        high = std::max(high, slot(k.due));
    }
    if (keys.empty() || high - low >= qint64(keys.size()) * 4 + 4096) return false;
    std::vector<quint32> start(size_t(high - low) + 2, 0);
    for (const ListedKey& k : keys) ++start[size_t(slot(k.due) - low) + 1];
    std::partial_sum(start.begin(), start.end(), start.begin());
    std::vector<ListedKey> sorted(keys.size());
    for (const ListedKey& k : keys) sorted[start[size_t(slot(k.due) - low)]++] = k;
    keys = std::move(sorted);
    return true;
}

// The cheques listed (not a planned cheque settling no invoice, nor one due
// outside the period) in due date, company and number order, rows alike in
// those in alike_in_order's. The sort compares small keys and looks at the
// cheques only for those due the same day to the same company.
std::vector<ListedKey> listed_in_order(const reports::PeriodKeys& period, const DueList& list)
{
    const std::vector<qint32> rank = list.companies.ranks();
    std::vector<ListedKey> keys;
    keys.reserve(list.cheques.size());
    for (size_t i = 0; i < list.cheques.size(); ++i) {
        const DueCheque& q = list.cheques[i];
        if (q.planned && q.invoice_count == 0) continue;
        if (!reports::in_period(q.due, period)) continue;
        keys.push_back({*q.due, rank[size_t(q.company)], quint32(i)});
    }
    auto within_day = [&](const ListedKey& x, const ListedKey& y) {
        if (x.company != y.company) return x.company < y.company;
        return alike_in_order(list, list.cheques[x.cheque], list.cheques[y.cheque]);
    };
    if (!sort_by_day(keys)) {
        std::sort(keys.begin(), keys.end(), [&](const ListedKey& x, const ListedKey& y) {
            return x.due != y.due ? x.due < y.due : within_day(x, y);
        });
        return keys;
    }
    for (auto day = keys.begin(); day != keys.end();) {
        const auto next = std::find_if(day, keys.end(), [&](const ListedKey& k) { return k.due != day->due; });
        std::sort(day, next, within_day);
        day = next;
    }
    return keys;
}

// A cleared or returned cheque is closed; any other is overdue by its days
// before the end, else due today. The overdue texts are shared by days.
QString urgency_at_end(const QString& status, qint64 days, std::unordered_map<qint64, QString>& overdue_texts)
{
    if (status == check_status::CLEARED || status == check_status::RETURNED) return CLOSED;
    if (days >= 0) return DUE_TODAY;
    QString& text = overdue_texts[days];
    if (text.isEmpty()) text = QString::number(-days) + DAYS_OVERDUE;
    return text;
}

void add_to_period_totals(const ReportCheck& check, CheckReport& r)
{
    r.period_count += 1;
    r.period_amount += check.amount;
    if (check.status == check_status::WAITING) {
        r.waiting_count += 1;
        r.waiting_amount += check.amount;
    } else if (check.status == check_status::DELIVERED) {
        r.delivered_count += 1;
        r.delivered_amount += check.amount;
    }
}

// Each listed row's urgency at the end, and the figures and groups of the
// period's rows, taken row by row in the listed order.
class PeriodFigures {
public:
    PeriodFigures(const reports::PeriodKeys& period, const DueList& list, CheckReport& r)
        : m_period(period), m_report(r), m_company_group(list.companies.count(), NONE),
          m_account_group(list.accounts.count(), NONE)
    {
    }

    void add(const DueCheque& q, CheckReportRow& row)
    {
        const ReportCheck& check = row.check;
        const LocalDateKey& due = *q.due;
        // The rows come in day order: each day's distance and month are found once.
        if (!m_last_due || *m_last_due != due) {
            if (!m_last_due || m_last_due->year != due.year || m_last_due->month != due.month)
                m_month = &m_months[{due.year, due.month}];
            m_days = days_between_keys(m_period.end, due);
            m_last_due = &due;
        }
        row.days_from_end = m_days;
        row.status_label = status_label(check.status);
        row.urgency = urgency_at_end(check.status, m_days, m_overdue_texts);
        const bool open = is_open(check.status);
        const bool cleared = check.status == check_status::CLEARED;
        add_to_period_totals(check, m_report);
        CheckCompanyRow& company = group(m_report.company_rows, m_company_index, m_company_group, q.company, check.company_name);
        company.count += 1;
        company.amount += check.amount;
        if (open) company.open_amount += check.amount;
        if (cleared) company.cleared_amount += check.amount;
        if (check.status == check_status::RETURNED) company.returned_amount += check.amount;
        CheckAccountRow& account = group(m_report.account_rows, m_account_index, m_account_group, q.account, check.account_name);
        account.count += 1;
        account.amount += check.amount;
        if (open) account.open_amount += check.amount;
        m_month->count += 1;
        m_month->amount += check.amount;
        if (open) m_month->open_amount += check.amount;
        if (cleared) m_month->cleared_amount += check.amount;
    }

    void finish()
    {
        reports::rank_by_amount(m_report.company_rows);
        reports::rank_by_amount(m_report.account_rows);
        for (auto& [ym, row] : m_months) {
            row.month = reports::month_label(ym.first, ym.second);
            m_report.month_rows.push_back(row);
        }
    }

private:
    static constexpr size_t NONE = ~size_t(0);

    // The group of a name's place, each place's looked up by name once.
    template <class Row>
    static Row& group(std::vector<Row>& rows, QHash<QString, size_t>& index, std::vector<size_t>& of_place,
                      qint32 place, const QString& name)
    {
        size_t& at = of_place[size_t(place)];
        if (at == NONE) at = group_place(rows, index, name);
        return rows[at];
    }

    const reports::PeriodKeys& m_period;
    CheckReport& m_report;
    QHash<QString, size_t> m_company_index, m_account_index;
    std::vector<size_t> m_company_group, m_account_group;  // by place
    std::map<std::pair<int, int>, CheckMonthRow> m_months;
    std::unordered_map<qint64, QString> m_overdue_texts;  // by days overdue, shared by the rows
    const LocalDateKey* m_last_due = nullptr;
    qint64 m_days = 0;
    CheckMonthRow* m_month = nullptr;
};

// The report's rows, each made once in its place in the listed order, and the
// period's figures with them. The rows of a day follow one another, so the
// stored form of its text is made once.
void add_period_rows(const reports::PeriodKeys& period, const DueList& list, const std::vector<ListedKey>& keys,
                     CheckReport& r)
{
    static const QString PLANNED = check_source::PLANNED, LEGACY = check_source::LEGACY;
    reserve_rows(r.period_rows, keys.size());
    PeriodFigures figures(period, list, r);
    QString day_text;
    const LocalDateKey* day = nullptr;
    for (const ListedKey& key : keys) {
        const DueCheque& q = list.cheques[key.cheque];
        if (!q.odd_due && (!day || *day != *q.due)) {
            day_text = local_key_text(*q.due);
            day = q.due;
        }
        CheckReportRow& row = r.period_rows.emplace_back(
            CheckReportRow{.check = {.id = q.id,
                                     .source = q.planned ? PLANNED : LEGACY,
                                     .check_number = text_of(list.number(q)),
                                     .amount = q.amount,
                                     .due_date = q.odd_due ? *q.odd_due : day_text,
                                     .status = *q.status,
                                     .bank_name = *q.bank,
                                     .company_name = list.companies.name(q.company),
                                     .account_name = list.accounts.name(q.account),
                                     .invoice_count = q.invoice_count,
                                     .invoice_numbers = joined_numbers(list, q)}});
        figures.add(q, row);
    }
    figures.finish();
}

}  // namespace

CheckReport ReportStore::check_report(const QString& date_from, const QString& date_to) const
{
    const reports::PeriodKeys period = reports::period_keys(date_from, date_to);
    const reports::PeriodTexts texts = reports::period_texts(period);
    return read([&](Connection& c) {
        DateMemo memo;
        CheckReport r{.date_from = date_from, .date_to = date_to};
        refuse_unreadable_due_dates(c, memo);
        const qint64 due_in_period =
            c.scalar_int(QString::fromUtf8(PERIOD_CHECK_COUNT), texts.from, texts.to).value_or(0);
        const bool wide = most_checks_due_in(c, texts, due_in_period);
        add_counts(c, memo, period, texts, wide, r);
        DueList list{.companies = NamePlaces(reports::company_names(c)), .accounts = NamePlaces(reports::account_names(c))};
        read_due_cheques(c, memo, texts, due_in_period, wide, list);
        add_invoice_numbers(c, list);
        add_period_rows(period, list, listed_in_order(period, list), r);
        return r;
    });
}
