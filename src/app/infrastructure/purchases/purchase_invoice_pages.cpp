// The purchase list one page at a time. Without a search or a due filter the
// engine counts, sums and pages; otherwise the whole list of the supplier and
// status filter, with each invoice's search text, is searched here (and kept
// while the file is unchanged), and only the page's rows are read in full.
#include "app/infrastructure/purchases/purchase_store.h"

#include "app/domain/invoice_search.h"
#include "app/domain/records/purchase_invoice_page.h"
#include "app/domain/stored_words.h"
#include "app/infrastructure/purchases/invoice_due_fields.h"
#include "app/infrastructure/purchases/invoice_rows.h"
#include "app/infrastructure/store/file_stamp.h"

#include <QHash>
#include <QPair>

#include <QByteArray>

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <numeric>

using purchase_rows::InvoiceColumns;
using purchase_rows::invoice_select;
using purchase_rows::read_invoice;

namespace {

const QString LIST_ORDER = QStringLiteral(" ORDER BY inv.invoice_date DESC, inv.id DESC");

// Parameters: ?1 the supplier (when filtered), ?2 the status ('' for all).
QString list_condition(bool by_company)
{
    return QStringLiteral(" WHERE ") + (by_company ? QStringLiteral("inv.company_id = ?1") : QStringLiteral("?1 IS NULL")) +
           QStringLiteral(" AND (?2 = '' OR inv.status = ?2 OR (?2 = 'partial' AND inv.status = 'consignment'))");
}

qint64 clamped_offset(qint64 offset, qint64 limit, qint64 count)
{
    if (limit <= 0 || count <= 0) return 0;
    return std::clamp<qint64>(offset, 0, (count - 1) / limit * limit);
}

// The figures come from the caller, kept while the file and filter are unchanged.
PurchaseInvoicePage plain_page(Connection& c, const std::optional<qint64>& company_id, const QString& status,
                               qint64 count, const InvoiceTotals& totals, qint64 offset, qint64 limit)
{
    PurchaseInvoicePage page;
    page.count = count;
    page.totals = totals;
    page.offset = clamped_offset(offset, limit, page.count);
    if (limit <= 0 || page.count == 0) return page;
    SQLite::Statement st = c.query(invoice_select() + list_condition(company_id.has_value()) + LIST_ORDER +
                                       QStringLiteral(" LIMIT ?3 OFFSET ?4"),
                                   company_id, status, limit, page.offset);
    const InvoiceColumns at(st);
    while (st.executeStep()) page.rows.push_back(read_invoice(st, at));
    attach_invoice_due_fields(page.rows);
    return page;
}

}  // namespace

namespace purchase_list_read {

// What a search and the due filter look at of one invoice.
struct ListedInvoice {
    qint64 id = 0;
    QByteArray date;  // as stored, so it orders as the engine orders it
    qint64 total = 0;
    qint64 paid = 0;
    qint64 remaining = 0;
    QString status;
    InvoiceDueFields due;
    QString search_text;  // until the kept texts take it
};

// The normalised parts shared by many invoices, each worked out once per read.
class SearchParts {
public:
    const QString& company(qint64 id, const SQLite::Statement& st, int column)
    {
        auto it = m_companies.constFind(id);
        if (it == m_companies.constEnd()) it = m_companies.insert(id, normalise_invoice_search(sql::text(st, column)));
        return *it;
    }
    const QString& due(const QString& date, qint64 due_days, const InvoiceDueFields& fields)
    {
        const QPair<QString, qint64> key(date, due_days);
        auto it = m_dues.constFind(key);
        if (it == m_dues.constEnd())
            it = m_dues.insert(key, invoice_due_search_part(date, fields.due_date, fields.days_until_due));
        return *it;
    }
    const QString& status(const QString& status)
    {
        auto it = m_statuses.constFind(status);
        if (it == m_statuses.constEnd()) it = m_statuses.insert(status, invoice_status_search_part(status));
        return *it;
    }

private:
    QHash<qint64, QString> m_companies;
    QHash<QPair<QString, qint64>, QString> m_dues;
    QHash<QString, QString> m_statuses;
};

// Every invoice of the supplier and status filter with its search text, in
// the list's order. The invoices are read in their stored order, which is far
// cheaper than the date index's, and then sorted.
std::vector<ListedInvoice> every_listed(Connection& c, const std::optional<qint64>& company_id, const QString& status,
                                        const LocalDateKey& today)
{
    SQLite::Statement st = c.query(
        QStringLiteral("SELECT inv.id, inv.company_id, co.name, inv.invoice_number, inv.invoice_date, inv.due_days,"
                       " inv.notes, inv.total_amount, inv.paid_amount, inv.remaining_amount, inv.status FROM ") +
            store::invoice_figures_table() + QStringLiteral(" inv JOIN companies co ON co.id = inv.company_id") +
            list_condition(company_id.has_value()),
        company_id, status);
    QHash<QPair<QString, qint64>, InvoiceDueFields> dues;
    SearchParts parts;
    std::vector<ListedInvoice> rows;
    QString date;
    QByteArray date_bytes;
    while (st.executeStep()) {
        const SQLite::Column stored_date = st.getColumn(4);
        const char* raw = static_cast<const char*>(stored_date.getBlob());
        const int raw_size = stored_date.getBytes();
        if (date_bytes.size() != raw_size || std::memcmp(date_bytes.constData(), raw, std::size_t(raw_size)) != 0) {
            date_bytes = QByteArray(raw, raw_size);
            date = QString::fromUtf8(date_bytes);
        }
        ListedInvoice row{.id = sql::int64(st, 0),
                          .date = date_bytes,
                          .total = sql::int64(st, 7),
                          .paid = sql::int64(st, 8),
                          .remaining = sql::int64(st, 9),
                          .status = sql::text(st, 10)};
        const qint64 due_days = sql::int64(st, 5);
        const QPair<QString, qint64> key(date, due_days);
        auto due = dues.constFind(key);
        if (due == dues.constEnd()) due = dues.insert(key, remembered_due_fields(date, due_days, today));
        row.due = *due;
        row.search_text = normalise_invoice_search(sql::text(st, 3)) + parts.company(sql::int64(st, 1), st, 2) +
                          parts.due(date, due_days, row.due) + normalise_invoice_search(sql::text(st, 6)) +
                          QString::number(row.total) + QString::number(row.paid) + QString::number(row.remaining) +
                          parts.status(row.status);
        rows.push_back(std::move(row));
    }
    std::sort(rows.begin(), rows.end(), [](const ListedInvoice& a, const ListedInvoice& b) {
        const int order = std::memcmp(a.date.constData(), b.date.constData(),
                                      std::size_t(std::min(a.date.size(), b.date.size())));
        if (order != 0) return order > 0;
        if (a.date.size() != b.date.size()) return a.date.size() > b.date.size();
        return a.id > b.id;
    });
    return rows;
}

void add_to_totals(InvoiceTotals& totals, const ListedInvoice& row)
{
    totals.total += row.total;
    totals.paid += row.paid;
    totals.remaining += row.remaining;
}

// What a search found: its rows, by place in the list, and their sums.
struct FoundRows {
    std::vector<quint32> rows;
    InvoiceTotals totals;
};

// Every row's search text end to end, in the list's order, each ending where
// the next begins: a keystroke searches one buffer instead of a string per
// invoice scattered over the heap. The last few searches are kept, since
// typing goes back over the same prefixes, and a needle that holds a kept one
// looks only at the rows that one found.
class SearchTexts {
public:
    // Takes the rows' texts.
    explicit SearchTexts(std::vector<ListedInvoice>& rows) : m_rows(rows)
    {
        qsizetype size = 0;
        for (const ListedInvoice& row : rows) size += row.search_text.size();
        m_text.reserve(size);
        m_ends.reserve(rows.size());
        for (ListedInvoice& row : rows) {
            m_text += row.search_text;
            m_ends.push_back(m_text.size());
            row.search_text = QString();
        }
    }

    std::shared_ptr<const FoundRows> found(const QString& needle) const
    {
        std::shared_ptr<const FoundRows> narrowest;
        {
            const std::lock_guard lock(m_guard);
            for (const auto& [kept, rows] : m_kept) {
                if (kept == needle) return rows;
                if (needle.contains(kept) && (!narrowest || rows->rows.size() < narrowest->rows.size())) narrowest = rows;
            }
        }
        auto rows = std::make_shared<FoundRows>();
        rows->rows = narrowest ? holding_among(needle, narrowest->rows) : holding(needle);
        for (const quint32 i : rows->rows) add_to_totals(rows->totals, m_rows[i]);
        const std::lock_guard lock(m_guard);
        m_kept.emplace_front(needle, rows);
        if (m_kept.size() > KEPT_SEARCHES) m_kept.pop_back();
        return rows;
    }

private:
    static constexpr size_t KEPT_SEARCHES = 8;

    // Every row whose own text holds the needle, in order.
    std::vector<quint32> holding(const QString& needle) const
    {
        std::vector<quint32> found;
        if (needle.isEmpty()) {
            found.resize(m_ends.size());
            std::iota(found.begin(), found.end(), quint32(0));
            return found;
        }
        const QStringView text(m_text);
        size_t row = 0;
        qsizetype from = 0;
        while (row < m_ends.size()) {
            const qsizetype at = text.indexOf(needle, from);
            if (at < 0) break;
            while (m_ends[row] <= at) ++row;
            // A match across the end of a row: any later one in it would cross too.
            if (at + needle.size() <= m_ends[row]) found.push_back(quint32(row));
            from = m_ends[row];
            ++row;
        }
        return found;
    }

    std::vector<quint32> holding_among(const QString& needle, const std::vector<quint32>& among) const
    {
        std::vector<quint32> found;
        const QStringView text(m_text);
        for (const quint32 row : among) {
            const qsizetype from = row == 0 ? 0 : m_ends[row - 1];
            if (text.sliced(from, m_ends[row] - from).contains(needle)) found.push_back(row);
        }
        return found;
    }

    const std::vector<ListedInvoice>& m_rows;
    QString m_text;
    std::vector<qsizetype> m_ends;
    mutable std::mutex m_guard;
    mutable std::deque<std::pair<QString, std::shared_ptr<const FoundRows>>> m_kept;
};

}  // namespace purchase_list_read

// A search types one key at a time over the same book: the whole list with its
// search texts is kept while the file is unchanged. It is valid only on the
// connection that read it, while neither that connection nor any other has
// written (the engine's change count and data version), on the same calendar
// day and for the same supplier and status filter.
struct PurchaseStore::ListMemo {
    FileStamp file;
    LocalDateKey today;
    std::optional<qint64> company_id;
    QString status;
    std::vector<purchase_list_read::ListedInvoice> rows;
    std::unique_ptr<const purchase_list_read::SearchTexts> texts;

    bool serves(const ListMemo& other) const
    {
        return file == other.file && today == other.today && company_id == other.company_id && status == other.status;
    }
};

std::shared_ptr<const PurchaseStore::ListMemo> PurchaseStore::listed(Connection& c, const std::optional<qint64>& company_id,
                                                                     const QString& status) const
{
    auto stamp = std::make_shared<ListMemo>();
    stamp->file = file_stamp(c, database().path());
    stamp->today = today_local_key();
    stamp->company_id = company_id;
    stamp->status = status;
    {
        const std::lock_guard lock(m_memo_guard);
        if (m_memo && m_memo->serves(*stamp)) return m_memo;
    }
    stamp->rows = purchase_list_read::every_listed(c, company_id, status, stamp->today);
    stamp->texts = std::make_unique<const purchase_list_read::SearchTexts>(stamp->rows);
    const std::lock_guard lock(m_memo_guard);
    m_memo = stamp;
    return stamp;
}

// A page turn of the plain list reads its own rows; the count and the sums of
// every invoice the filter keeps are read once while the file is unchanged.
struct PurchaseStore::PlainFigures {
    FileStamp file;
    std::optional<qint64> company_id;
    QString status;
    qint64 count = 0;
    InvoiceTotals totals;
};

std::shared_ptr<const PurchaseStore::PlainFigures> PurchaseStore::plain_figures(Connection& c,
                                                                                const std::optional<qint64>& company_id,
                                                                                const QString& status) const
{
    auto figures = std::make_shared<PlainFigures>();
    figures->file = file_stamp(c, database().path());
    figures->company_id = company_id;
    figures->status = status;
    {
        const std::lock_guard lock(m_memo_guard);
        if (m_plain && m_plain->file == figures->file && m_plain->company_id == company_id && m_plain->status == status)
            return m_plain;
    }
    // The kept figures hold each invoice's supplier, status and total: the
    // sums read that one narrow table.
    SQLite::Statement st = c.query(
        QStringLiteral("SELECT COUNT(*), COALESCE(SUM(inv.total_amount), 0), COALESCE(SUM(inv.paid_amount), 0),"
                       " COALESCE(SUM(inv.remaining_amount), 0) FROM ") +
            store::kept_invoice_sums_table() + QStringLiteral(" inv") + list_condition(company_id.has_value()),
        company_id, status);
    if (st.executeStep()) {
        figures->count = sql::int64(st, 0);
        figures->totals = {.total = sql::int64(st, 1), .paid = sql::int64(st, 2), .remaining = sql::int64(st, 3)};
    }
    const std::lock_guard lock(m_memo_guard);
    m_plain = figures;
    return figures;
}

namespace {

using purchase_list_read::ListedInvoice;

// The near-due selection of the kept invoices, through the page's own rule.
std::vector<const ListedInvoice*> near_due(const std::vector<const ListedInvoice*>& rows,
                                           const InvoiceDueFilterValues& filter)
{
    std::vector<PurchaseInvoice> candidates;
    QHash<qint64, const ListedInvoice*> by_id;
    for (const ListedInvoice* row : rows) {
        // The rule keeps no other invoice; it is not worth a record.
        if (!row->due.days_until_due || row->remaining <= 0 || row->status == purchase_status::SETTLED) continue;
        PurchaseInvoice invoice;
        invoice.id = row->id;
        invoice.status = row->status;
        invoice.remaining_amount = row->remaining;
        invoice.due_date = row->due.due_date;
        invoice.days_until_due = row->due.days_until_due;
        candidates.push_back(std::move(invoice));
        by_id.insert(row->id, row);
    }
    std::vector<const ListedInvoice*> selected;
    for (const PurchaseInvoice& invoice : apply_due_filter(candidates, filter)) selected.push_back(by_id.value(invoice.id));
    return selected;
}

// The invoice at a place of the list, read in full with its due fields.
void add_row(Connection::Kept& kept, const ListedInvoice& shown, PurchaseInvoicePage& page)
{
    SQLite::Statement& st = *kept;
    st.reset();
    sql::bind_all(st, shown.id);
    if (!st.executeStep()) return;
    PurchaseInvoice invoice = read_invoice(st, InvoiceColumns(st));
    invoice.due_date = shown.due.due_date;
    invoice.days_until_due = shown.due.days_until_due;
    page.rows.push_back(std::move(invoice));
}

PurchaseInvoicePage selected_page(Connection& c, const std::vector<ListedInvoice>& listed,
                                  const purchase_list_read::SearchTexts& texts, const PurchaseInvoiceFilter& filter,
                                  qint64 offset, qint64 limit)
{
    const std::shared_ptr<const purchase_list_read::FoundRows> found =
        texts.found(normalise_invoice_search(filter.search));
    PurchaseInvoicePage page;
    std::vector<const ListedInvoice*> rows;
    if (filter.due_filter) {
        rows.reserve(found->rows.size());
        for (const quint32 i : found->rows) rows.push_back(&listed[i]);
        rows = near_due(rows, *filter.due_filter);
        page.count = qint64(rows.size());
        for (const ListedInvoice* row : rows) add_to_totals(page.totals, *row);
    } else {
        page.count = qint64(found->rows.size());
        page.totals = found->totals;
    }
    page.offset = clamped_offset(offset, limit, page.count);
    if (limit <= 0) return page;
    Connection::Kept kept = c.kept_query(invoice_select() + QStringLiteral(" WHERE inv.id = ?"));
    const auto last = std::min<qint64>(page.count, page.offset + limit);
    for (qint64 i = page.offset; i < last; ++i)
        add_row(kept, filter.due_filter ? *rows[std::size_t(i)] : listed[found->rows[std::size_t(i)]], page);
    return page;
}

}  // namespace

PurchaseInvoicePage PurchaseStore::read_purchase_invoice_page(const PurchaseInvoiceFilter& filter, qint64 offset,
                                                             qint64 limit) const
{
    // With a due filter the status filter does not apply.
    const QString status = filter.due_filter ? QString() : filter.status;
    return read([&](Connection& c) {
        if (filter.search.trimmed().isEmpty() && !filter.due_filter) {
            const std::shared_ptr<const PlainFigures> figures = plain_figures(c, filter.company_id, status);
            return plain_page(c, filter.company_id, status, figures->count, figures->totals, offset, limit);
        }
        const std::shared_ptr<const ListMemo> memo = listed(c, filter.company_id, status);
        return selected_page(c, memo->rows, *memo->texts, filter, offset, limit);
    });
}
