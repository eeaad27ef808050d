/*
 * Reads cheques of two kinds, planned ones that share invoices through allocations and legacy ones
 * tied to one invoice, and returns them as plain records. The full list is built in memory:
 * all_managed_checks reads both kinds and adds a small sort key per row, then list_managed_checks
 * filters and sorts those keys before it moves the rows. The narrower reads start from one cheque,
 * invoice or company. The capacity and history helpers take an open connection, so they work
 * inside the caller's transaction.
 */
#include "app/infrastructure/checks/check_store.h"
#include "app/domain/stored_words.h"
#include "app/infrastructure/purchases/purchase_store.h"

#include "app/core/clock.h"
#include "app/core/local_dates.h"
#include "app/infrastructure/checks/check_rows.h"
#include "app/infrastructure/store/int_rows.h"
#include "app/infrastructure/purchases/invoice_figures.h"
#include "app/infrastructure/store/long_list.h"
#include "app/domain/records/check_records.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <stdexcept>

namespace {

using checks::read_status_fields;

const QString CHECK_INVOICE_NOT_FOUND = QStringLiteral("فاکتور پیدا نشد.");

// Both selects give the same columns in the same order, read by position:
// the list covers every cheque of the file. A planned cheque's invoice count
// and numbers come from its shares, merged by id in the same order: joining
// the grouped shares in SQL made the engine build an index over them on every
// read, and joining each share to its invoice costs a look-up in the wide
// invoice rows, which outgrow the page cache in a large book. The names come
// from the two small name tables, read once.
const char* const PLANNED_SELECT =
    "SELECT pc.id, 'planned' AS source, pc.check_number, pc.amount, pc.due_date, pc.status, pc.delivery_date,"
    " pc.recipient_name, pc.delivery_notes, pc.return_date, pc.return_notes, pc.clearance_date, pc.clearance_notes,"
    " cp.bank_name, cp.account_id, cp.company_id, cp.notes AS plan_notes, '' AS company_name,"
    " '' AS account_name, 0 AS invoice_count, '' AS invoice_numbers"
    " FROM planned_checks pc JOIN check_plans cp ON cp.id = pc.plan_id ORDER BY pc.id";

// Every invoice's number as UTF-8, from the narrow (supplier, number) index, found by id.
class InvoiceNumbers {
public:
    // Copies every number into one buffer and keeps an offset and a length per invoice instead of
    // a string each. Rows may come in any order of id, so the smallest and largest id are gathered
    // on the way and the spans are put in id order at the end.
    explicit InvoiceNumbers(Connection& c)
    {
        m_spans.reserve(std::size_t(c.scalar_int(QStringLiteral("SELECT COUNT(*) FROM purchase_invoices")).value_or(0)));
        qint64 last = 0;
        for (IntRows st(c, QStringLiteral("SELECT id, invoice_number FROM purchase_invoices")); st.next();) {
            const QByteArray number = st.bytes(1);
            const qint64 id = st[0];
            if (m_spans.empty() || id < m_first) m_first = id;
            last = std::max(last, id);
            m_spans.push_back({id, quint32(m_text.size()), quint32(number.size())});
            m_text.append(number);
        }
        // Ids are nearly dense: each is then found at its own place, not searched for.
        m_dense = !m_spans.empty() && last - m_first < qint64(2 * m_spans.size() + 64);
        // Ids 5, 9 and 70 span 65, under 2 * 3 + 64 = 70, so they get 66 direct slots. With 100 in
        // place of 70 the span is 95, and the spans are sorted for a binary search instead. An
        // empty table also ends here.
        if (!m_dense) {
            std::sort(m_spans.begin(), m_spans.end(), [](const Span& a, const Span& b) { return a.id < b.id; });
            return;
        }
        // Slots start with id -1, so a gap between real ids is not taken for an invoice with an
        // empty number.
        std::vector<Span> by_id(std::size_t(last - m_first + 1), Span{.id = -1});
        for (const Span& span : m_spans) by_id[std::size_t(span.id - m_first)] = span;
        m_spans = std::move(by_id);
    }
    // Appends the number of invoice `id` to `into`; false when there is no such invoice.
    bool append(qint64 id, QByteArray& into) const
    {
        const Span* span = nullptr;
        if (m_dense) {
            if (id >= m_first && id - m_first < qint64(m_spans.size())) span = &m_spans[std::size_t(id - m_first)];
        } else {
            const auto it = std::lower_bound(m_spans.cbegin(), m_spans.cend(), id,
                                             [](const Span& s, qint64 wanted) { return s.id < wanted; });
            if (it != m_spans.cend()) span = &*it;
        }
        // A dense slot may be a gap, and lower_bound may stop at a higher id, so the id is
        // compared before the text is used. On false `into` is unchanged, which the caller's
        // handling of separators relies on.
        if (span == nullptr || span->id != id) return false;
        into.append(m_text.constData() + span->at, qsizetype(span->size));
        return true;
    }

private:
    // Holds an offset rather than a pointer, since m_text may move while it grows.
    struct Span {
        qint64 id = 0;
        quint32 at = 0, size = 0;
    };
    std::vector<Span> m_spans;  // by id; when dense, at id - m_first
    QByteArray m_text;
    qint64 m_first = 0;
    bool m_dense = false;
};

// A legacy cheque belongs to one invoice, so its count is the constant 1 and the join supplies the
// number and company. The inner join leaves out a cheque whose invoice does not exist.
const char* const LEGACY_SELECT =
    "SELECT ic.id, 'legacy' AS source, ic.check_number, ic.amount, ic.due_date, ic.status, ic.delivery_date,"
    " ic.recipient_name, ic.delivery_notes, ic.return_date, ic.return_notes, ic.clearance_date, ic.clearance_notes,"
    " ic.bank_name, ic.account_id, pi.company_id, '' AS plan_notes, '' AS company_name,"
    " '' AS account_name, 1 AS invoice_count, pi.invoice_number AS invoice_numbers"
    " FROM invoice_checks ic JOIN purchase_invoices pi ON pi.id = ic.invoice_id ORDER BY ic.id";

// Supplier and account names by id (empty for none): a name look-up per cheque
// in the engine costs more than reading both small tables once.
QHash<qint64, QString> names_by_id(Connection& c, const QString& query)
{
    QHash<qint64, QString> names;
    for (IntRows st(c, query); st.next();) names.insert(st[0], QString::fromUtf8(st.bytes(1)));
    return names;
}

void name_row(ManagedCheck& row, const QHash<qint64, QString>& companies, const QHash<qint64, QString>& accounts)
{
    // An id that is not in the hash gives an empty name.
    row.company_name = companies.value(row.company_id);
    row.account_name = accounts.value(row.account_id);
}

// Puts waiting cheques first, then delivered, returned and cleared ones. An unknown status gets 9
// and sorts last.
int status_rank(const QString& status)
{
    if (status == check_status::WAITING) return 0;
    if (status == check_status::DELIVERED) return 1;
    if (status == check_status::RETURNED) return 2;
    if (status == check_status::CLEARED) return 3;
    return 9;
}

// Stored due dates are always readable; an unreadable one sorts first rather than failing the list.
LocalDateKey sortable_due_key(const QString& due_date)
{
    try {
        return local_date_key(due_date);
    } catch (const UserError&) {
        return {};
    }
}

// A row's place in the list's order, worked out while the row is at hand.
struct ListKey {
    int rank;
    LocalDateKey due;
    qint64 id;
    std::size_t at;  // planned rows come first, so this keeps them ahead of equal legacy rows
    // Compares the members in the order they are declared, so moving one changes the list's order.
    // A waiting cheque due next year still comes before a delivered one due today, as rank 0 is
    // below 1.
    auto operator<=>(const ListKey&) const = default;
};

// The list's sort keys; a file holds a few thousand distinct due dates, each parsed once.
class ListKeys {
public:
    // `at` must be the row's index in the row vector, because list_managed_checks later reaches
    // the row by that index alone.
    void add(const ManagedCheck& row, std::size_t at)
    {
        auto due = m_dues.constFind(row.due_date);
        if (due == m_dues.cend()) due = m_dues.insert(row.due_date, sortable_due_key(row.due_date));
        m_keys.push_back({status_rank(row.status), *due, row.id, at});
    }
    void reserve(std::size_t count) { m_keys.reserve(count); }
    std::vector<ListKey>& keys() { return m_keys; }

private:
    QHash<QString, LocalDateKey> m_dues;
    std::vector<ListKey> m_keys;
};

// Walks the planned cheques and their shares side by side, both ordered by cheque id, so each
// share is read once. The legacy cheques follow. Every row gets one key, so `keys` must come in
// empty.
std::vector<ManagedCheck> all_managed_checks(Connection& c, ListKeys& keys)
{
    std::vector<ManagedCheck> rows;
    reserve_rows(rows, std::size_t(c.scalar_int(QStringLiteral("SELECT (SELECT COUNT(*) FROM planned_checks)"
                                                               " + (SELECT COUNT(*) FROM invoice_checks)"))
                                       .value_or(0)));
    keys.reserve(rows.capacity());
    ManagedCheckListReader reader;
    const QHash<qint64, QString> companies = names_by_id(c, QStringLiteral("SELECT id, name FROM companies"));
    const QHash<qint64, QString> accounts = names_by_id(c, QStringLiteral("SELECT id, name FROM accounts"));
    {
        // A cheque's shares by invoice id, as its own row joins them.
        IntRows shares(c, QStringLiteral("SELECT check_id, invoice_id FROM planned_check_allocations"
                                         " ORDER BY check_id, invoice_id"));
        bool more = shares.next();
        std::optional<InvoiceNumbers> numbers;
        // Building the numbers costs a pass over all invoices, so it is done only when there is a
        // share to look up. The loop below uses them only while `more` holds, which means they
        // were built.
        if (more) numbers.emplace(c);
        const QByteArray separator = QStringLiteral("، ").toUtf8();
        QByteArray joined;
        SQLite::Statement planned = c.prepare(QString::fromUtf8(PLANNED_SELECT));
        while (planned.executeStep()) {
            ManagedCheck row = reader.read(planned);
            while (more && shares[0] < row.id) more = shares.next();
            // Shares with a lower cheque id have been skipped by now, so the next one is this
            // cheque's or a later one's. A cheque without shares keeps a count of 0.
            joined.clear();
            for (; more && shares[0] == row.id; more = shares.next()) {
                // The separator goes in before it is known whether the invoice exists; if it does
                // not, the chop below takes it out again. Shares of two invoices numbered A1 and
                // B2 give both numbers and a count of 2; with the second invoice missing, the
                // result is A1 and 1.
                if (row.invoice_count > 0) joined.append(separator);
                if (numbers->append(shares[1], joined)) ++row.invoice_count;
                else if (row.invoice_count > 0) joined.chop(separator.size());
            }
            if (row.invoice_count > 0) row.invoice_numbers = QString::fromUtf8(joined);
            name_row(row, companies, accounts);
            // Comes before the push, while rows.size() is still the index the row will take and
            // the row has not been moved from.
            keys.add(row, rows.size());
            rows.push_back(std::move(row));
        }
    }
    SQLite::Statement legacy = c.prepare(QString::fromUtf8(LEGACY_SELECT));
    while (legacy.executeStep()) {
        rows.push_back(reader.read(legacy));
        name_row(rows.back(), companies, accounts);
        // Here the row is already in the vector, so its index is one less than the size.
        keys.add(rows.back(), rows.size() - 1);
    }
    return rows;
}

// Reads by column name, so the query must keep its aliases. In a UNION the names come from the
// first SELECT, and the second half is matched to them by position.
InvoiceCheckEntry read_invoice_check_entry(const SQLite::Statement& st)
{
    InvoiceCheckEntry row{.id = sql::int64(st, "id"),
                          .invoice_id = sql::int64(st, "invoice_id"),
                          .account_id = sql::int64(st, "account_id"),
                          .check_number = sql::text(st, "check_number"),
                          .bank_name = sql::text(st, "bank_name"),
                          .amount = sql::int64(st, "amount"),
                          .due_date = sql::text(st, "due_date"),
                          .status = sql::text(st, "status"),
                          .created_at = sql::text(st, "created_at"),
                          .updated_at = sql::text(st, "updated_at"),
                          .account_name = sql::text(st, "account_name"),
                          .source = sql::text(st, "source"),
                          .total_check_amount = sql::int64(st, "total_check_amount"),
                          .invoice_count = sql::int64(st, "invoice_count")};
    read_status_fields(row, st);
    return row;
}

}  // namespace

// An empty status or a blank search lets every row pass; when both are given, a row must meet
// both. The filter and the sort run on the keys after the read has finished.
std::vector<ManagedCheck> CheckStore::list_managed_checks(const QString& search, const QString& status) const
{
    ListKeys keys;
    std::vector<ManagedCheck> rows = read([&](Connection& c) { return all_managed_checks(c, keys); });
    const QString needle = search.trimmed().toLower();
    // Small keys are sorted and the rows then moved once each.
    std::vector<ListKey>& kept = keys.keys();
    if (!status.isEmpty() || !needle.isEmpty()) {
        std::erase_if(kept, [&](const ListKey& key) {
            const ManagedCheck& row = rows[key.at];
            if (!status.isEmpty() && row.status != status) return true;
            if (needle.isEmpty()) return false;
            // The fields are joined with spaces into one text, so a search may run from the end of
            // one field into the next.
            const QString text =
                QStringList{row.check_number, row.company_name, row.invoice_numbers, row.account_name}.join(' ');
            return !text.toLower().contains(needle);
        });
    }
    std::sort(kept.begin(), kept.end());
    // The kept rows in order, then the others, which are dropped.
    std::vector<std::size_t> order;
    // `order` has to name every row once. With four rows of which 2 and 0 are kept, in that order,
    // it becomes 2, 0, 1, 3; after the reorder the first two are the answer and the resize drops
    // the rest.
    order.reserve(rows.size());
    for (const ListKey& k : kept) order.push_back(k.at);
    if (kept.size() < rows.size()) {
        std::vector<bool> listed(rows.size(), false);
        for (const ListKey& k : kept) listed[k.at] = true;
        for (std::size_t at = 0; at < rows.size(); ++at)
            if (!listed[at]) order.push_back(at);
    }
    reorder_in_place(rows, order);
    rows.resize(kept.size());
    return rows;
}

std::optional<ManagedCheck> CheckStore::get_managed_check(qint64 check_id, const QString& source) const
{
    return read([&](Connection& c) { return checks::managed_check(c, source, check_id); });
}

// Any source other than planned is read as legacy, where the one invoice carries the cheque's
// whole amount. A planned cheque gives one row per share. An unknown id gives an empty list.
std::vector<CheckAllocation> CheckStore::list_check_allocations(qint64 check_id, const QString& source) const
{
    const QString query =
        source == check_source::PLANNED
            ? QStringLiteral("SELECT pi.invoice_number, pi.invoice_date, al.amount FROM planned_check_allocations al"
                             " JOIN purchase_invoices pi ON pi.id = al.invoice_id WHERE al.check_id = ?"
                             " ORDER BY pi.invoice_date, pi.id")
            : QStringLiteral("SELECT pi.invoice_number, pi.invoice_date, ic.amount FROM invoice_checks ic"
                             " JOIN purchase_invoices pi ON pi.id = ic.invoice_id WHERE ic.id = ?");
    return read([&](Connection& c) {
        std::vector<CheckAllocation> rows;
        SQLite::Statement st = c.query(query, check_id);
        while (st.executeStep())
            rows.push_back({.invoice_number = sql::text(st, "invoice_number"),
                            .invoice_date = sql::text(st, "invoice_date"),
                            .amount = sql::int64(st, "amount")});
        return rows;
    });
}

// Ordered by id, not by event_date, so a change entered later stands on top even when its date is
// earlier.
std::vector<CheckStatusChange> CheckStore::list_check_status_history(qint64 check_id, const QString& source) const
{
    return read([&](Connection& c) {
        std::vector<CheckStatusChange> rows;
        SQLite::Statement st = c.query(QStringLiteral("SELECT * FROM check_status_history"
                                                      " WHERE check_source = ? AND check_id = ? ORDER BY id DESC"),
                                       source, check_id);
        while (st.executeStep())
            rows.push_back({.id = sql::int64(st, "id"),
                            .check_source = sql::text(st, "check_source"),
                            .check_id = sql::int64(st, "check_id"),
                            .old_status = sql::text(st, "old_status"),
                            .new_status = sql::text(st, "new_status"),
                            .event_date = sql::text(st, "event_date"),
                            .notes = sql::text(st, "notes"),
                            .created_at = sql::text(st, "created_at")});
        return rows;
    });
}

// `amount` is this invoice's part and total_check_amount the whole cheque: a cheque of 500 shared
// as 300 and 200 shows 300 of 500 on the first invoice, with an invoice_count of 2. For a legacy
// cheque the two amounts are equal.
std::vector<InvoiceCheckEntry> CheckStore::list_invoice_checks(qint64 invoice_id) const
{
    std::vector<InvoiceCheckEntry> rows = read([&](Connection& c) {
        std::vector<InvoiceCheckEntry> found;
        // Both halves refer to ?1, so the invoice id is bound once.
        SQLite::Statement st = c.query(
            QStringLiteral(
                // Both halves name their columns in one order: an older file may
                // hold more columns, or hold them in another order.
                "SELECT ic.id AS id, ic.invoice_id AS invoice_id, ic.account_id AS account_id,"
                " ic.check_number AS check_number, ic.bank_name AS bank_name, ic.amount AS amount,"
                " ic.due_date AS due_date, ic.status AS status, ic.delivery_date AS delivery_date,"
                " ic.recipient_name AS recipient_name, ic.delivery_notes AS delivery_notes,"
                " ic.return_date AS return_date, ic.return_notes AS return_notes, ic.created_at AS created_at,"
                " ic.updated_at AS updated_at, ic.clearance_date AS clearance_date,"
                " ic.clearance_notes AS clearance_notes, COALESCE(a.name, '') AS account_name, 'legacy' AS source,"
                " ic.amount AS total_check_amount, 1 AS invoice_count"
                " FROM invoice_checks ic LEFT JOIN accounts a ON a.id = ic.account_id WHERE ic.invoice_id = ?1"
                " UNION ALL SELECT pc.id AS id, al.invoice_id AS invoice_id, cp.account_id AS account_id,"
                " pc.check_number, cp.bank_name, al.amount, pc.due_date, pc.status, pc.delivery_date,"
                " pc.recipient_name, pc.delivery_notes, pc.return_date, pc.return_notes, pc.created_at,"
                " pc.updated_at, pc.clearance_date, pc.clearance_notes, COALESCE(a.name, ''), 'planned', pc.amount,"
                " (SELECT COUNT(*) FROM planned_check_allocations x WHERE x.check_id = pc.id)"
                " FROM planned_check_allocations al JOIN planned_checks pc ON pc.id = al.check_id"
                " JOIN check_plans cp ON cp.id = pc.plan_id LEFT JOIN accounts a ON a.id = cp.account_id"
                " WHERE al.invoice_id = ?1"),
            invoice_id);
        while (st.executeStep()) found.push_back(read_invoice_check_entry(st));
        return found;
    });
    // Sorts by parsed date, earliest first, and puts the higher id first within a day. Legacy and
    // planned ids come from separate tables and can be equal; the stable sort then keeps the
    // query's order.
    std::stable_sort(rows.begin(), rows.end(), [](const InvoiceCheckEntry& a, const InvoiceCheckEntry& b) {
        const LocalDateKey ka = sortable_due_key(a.due_date), kb = sortable_due_key(b.due_date);
        if (ka != kb) return ka < kb;
        return a.id > b.id;
    });
    return rows;
}

std::optional<InvoiceCheck> CheckStore::get_invoice_check(qint64 check_id) const
{
    return read([&](Connection& c) { return checks::find_legacy(c, check_id); });
}

// Starts from the invoice's unreserved figure and adds back the legacy cheque being left out, so
// that it does not compete with itself. With 200 unreserved and an excluded waiting cheque of 300
// the answer is 500. A returned cheque adds nothing back. An excluded_id of 0 leaves out no
// cheque.
qint64 CheckStore::_invoice_check_capacity(Connection& c, qint64 invoice_id, qint64 excluded_id)
{
    const std::optional<store::InvoiceFigures> f = store::invoice_figures(c, invoice_id);
    if (!f) throw UserError(CHECK_INVOICE_NOT_FOUND);
    qint64 capacity = f->unreserved();
    if (excluded_id > 0)
        capacity += c.scalar_int(QStringLiteral("SELECT amount FROM invoice_checks WHERE id = ? AND invoice_id = ?"
                                                " AND status <> 'returned'"),
                                 excluded_id, invoice_id)
                        .value_or(0);
    // An invoice that is already overcommitted reports 0, not a negative amount.
    return std::max<qint64>(0, capacity);
}

// Runs on the caller's connection, so the history line belongs to the same transaction as the
// change it records. created_at is passed in so that it can match the time written on the cheque.
void CheckStore::_write_check_history(Connection& c, const QString& source, qint64 check_id, const QString& old_status,
                                    const QString& new_status, const QString& event_date, const QString& notes,
                                    const QString& created_at)
{
    c.execute(QStringLiteral("INSERT INTO check_status_history(check_source, check_id, old_status, new_status,"
                             " event_date, notes, created_at) VALUES (?, ?, ?, ?, ?, ?, ?)"),
              source, check_id, old_status, new_status, event_date, notes.trimmed(), created_at);
}

// An unknown id is silently ignored. Without a refusal text a cleared cheque is deleted as well,
// together with its account movement.
void CheckStore::delete_invoice_check(qint64 check_id, const QString& refuse_cleared_with) const
{
    write([&](Connection& c) {
        // Read before the deletes, because invoice_id is still needed once the row is gone.
        const std::optional<InvoiceCheck> check = checks::find_legacy(c, check_id);
        if (!check) return;
        if (!refuse_cleared_with.isEmpty() && check->status == check_status::CLEARED) throw UserError(refuse_cleared_with);
        c.execute(QStringLiteral("DELETE FROM account_transactions WHERE reference_type = 'invoice_check'"
                                 " AND reference_id = ?"),
                  check_id);
        c.execute(QStringLiteral("DELETE FROM invoice_checks WHERE id = ?"), check_id);
        // Comes last, so the invoice's status is worked out without the deleted cheque.
        PurchaseStore::_refresh_invoice_status(c, check->invoice_id);
    });
}

// The query keeps the company's invoices that can still take a payment, oldest first, and the
// search then narrows them in memory without changing that order.
std::vector<CheckEligibleInvoice> CheckStore::list_check_eligible_invoices(qint64 company_id, const QString& search) const
{
    std::vector<CheckEligibleInvoice> rows = read([&](Connection& c) {
        std::vector<CheckEligibleInvoice> found;
        SQLite::Statement st = c.query(QStringLiteral("SELECT inv.* FROM ") + store::invoice_figures_table() +
                                           QStringLiteral(" inv WHERE inv.company_id = ? AND inv.available_payment_amount > 0"
                                                          " ORDER BY inv.invoice_date, inv.id"),
                                       company_id);
        while (st.executeStep())
            found.push_back({.id = sql::int64(st, "id"),
                             .invoice_number = sql::text(st, "invoice_number"),
                             .invoice_date = sql::text(st, "invoice_date"),
                             .total_amount = sql::int64(st, "total_amount"),
                             .status = sql::text(st, "status"),
                             .paid_amount = sql::int64(st, "paid_amount"),
                             .reserved_amount = sql::int64(st, "reserved_check_amount"),
                             .allocatable_amount = sql::int64(st, "available_payment_amount")});
        return found;
    });
    const QString needle = search.trimmed().toLower();
    if (needle.isEmpty()) return rows;
    std::vector<CheckEligibleInvoice> kept;
    for (CheckEligibleInvoice& row : rows) {
        // The total is searched as plain digits without grouping, so 1500000 finds it and
        // 1,500,000 does not.
        const QString text = QStringList{row.invoice_number, row.invoice_date, QString::number(row.total_amount),
                                         row.status}
                                 .join(QLatin1Char(' '))
                                 .toLower();
        if (text.contains(needle)) kept.push_back(std::move(row));
    }
    return kept;
}
