// The daily-sales register. On one business date there is either one
// whole-day record and nothing else, or shifts of pairwise different names;
// the same-date check and the writes it guards run in one transaction.

#include "app/infrastructure/sales/sales_store.h"

#include "app/core/clock.h"
#include "app/core/local_dates.h"
#include "app/domain/daily_sale_rules.h"
#include "app/domain/daily_sales_listing.h"
#include "app/domain/records/sales_records.h"
#include "app/domain/stored_words_ledger.h"
#include "app/infrastructure/accounts/account_movements.h"
#include "app/infrastructure/sales/daily_sale_posting.h"
#include "app/infrastructure/sales/sales_rows.h"
#include "app/infrastructure/store/file_stamp.h"

#include <QSet>

#include <optional>

namespace {

// Creating and updating a sale follow one path: the values are prepared before the transaction
// opens, the records already on the date are loaded and checked, the row is written, and
// sync_daily_sale_ledger then brings the ledger in line with it. Refusals are thrown as UserError
// ahead of the insert or update they guard. Deleting checks for insurance receipts first and takes
// the sale's movements away with the row. Listing and paging share one search query, and paging
// also keeps its last result in m_listed, shared between callers under m_listed_guard.
const QString DAY_HAS_WHOLE_DAY = QStringLiteral("برای این تاریخ فروش بدون شیفت ثبت شده است؛ ابتدا همان رکورد را ویرایش کنید.");
const QString SHIFT_EXISTS = QStringLiteral("برای این تاریخ و شیفت قبلاً فروش ثبت شده است؛ همان رکورد را ویرایش کنید.");
const QString DAY_EXISTS = QStringLiteral("برای این تاریخ فروش ثبت شده است؛ همان روز را ویرایش کنید.");
const QString BATCH_EMPTY = QStringLiteral("حداقل یک شیفت را وارد کنید.");
const QString BATCH_NOT_SHIFT = QStringLiteral("ثبت گروهی فقط برای فروش شیفتی است.");
const QString BATCH_DATES_DIFFER = QStringLiteral("تاریخ همه شیفتها باید یکسان باشد.");
const QString BATCH_DAY_HAS_WHOLE_DAY = QStringLiteral("برای این تاریخ فروش بدون شیفت ثبت شده است.");
const QString BATCH_SHIFT_EXISTS = QStringLiteral("یکی از شیفتهای این روز قبلاً ثبت شده است.");
const QString SALE_NOT_FOUND = QStringLiteral("ثبت فروش پیدا نشد.");
const QString MOVE_TO_WHOLE_DAY_DATE = QStringLiteral("در تاریخ مقصد، فروش بدون شیفت وجود دارد.");
const QString MOVE_TO_SAME_SHIFT = QStringLiteral("برای این تاریخ و شیفت قبلاً فروش ثبت شده است.");
const QString MOVE_TO_TAKEN_DATE = QStringLiteral("در تاریخ مقصد، فروش روزانه یا شیفتی وجود دارد.");
const QString DELETE_RECEIVED = QStringLiteral("این فروش دارای وصول بیمه است و قابل حذف نیست.");

// The part of a stored sale that the same-date checks need. folded_name must come from
// folded_shift_name, because it is compared with names folded the same way.
struct DatedRecord {
    qint64 id = 0;
    bool is_shift = false;
    QString folded_name;
};

// The stored records whose date key equals that of `date` (already canonical).
// Every date the store writes, and every readable date the one-time upgrade
// met, is canonical (Persian digits, year first); a text that begins with a
// Persian digit and is not canonical is unreadable, and the key of an
// unreadable text is no real day. So besides the equal text only the texts
// beginning with anything else are compared by key; the index finds all three.
std::vector<DatedRecord> records_of_date(Connection& c, const QString& date, std::optional<qint64> except_id = std::nullopt)
{
    const LocalDateKey key = daily_sale_date_key(date);
    // ۺ (U+06FA) comes right after ۹ (U+06F9), so the two ranges leave out just the texts that
    // begin with a Persian digit; those are found by equality alone. A date stored with Latin
    // digits sorts below ۰ and is fetched for the key test. Without except_id, 0 is bound, and
    // SQLite's own row numbering starts at 1, so no record is left out.
    Connection::Kept st = c.kept_query(
        QStringLiteral("SELECT id, sale_date, is_shift, shift_name FROM daily_sales "
                       "WHERE (sale_date = ?1 OR sale_date < '۰' OR sale_date >= 'ۺ') AND id <> ?2"),
        date, except_id.value_or(0));
    std::vector<DatedRecord> out;
    while (st->executeStep()) {
        // The query only narrows the candidates; the key decides. An oddly written date still
        // counts as the same day when its key is equal.
        if (daily_sale_date_key(sql::text(*st, 1)) != key) continue;
        out.push_back({.id = sql::int64(*st, 0), .is_shift = sql::int64(*st, 2) != 0,
                       .folded_name = folded_shift_name(sql::text(*st, 3))});
    }
    return out;
}

// False for an empty list, so a free date passes.
bool any_whole_day(const std::vector<DatedRecord>& records)
{
    for (const DatedRecord& r : records)
        if (!r.is_shift) return true;
    return false;
}

// Whole-day records are skipped even if they carry a shift name, so this answers only for shifts.
// Callers test any_whole_day first.
bool any_shift_named(const std::vector<DatedRecord>& records, const QSet<QString>& folded_names)
{
    for (const DatedRecord& r : records)
        if (r.is_shift && folded_names.contains(r.folded_name)) return true;
    return false;
}

// A shift is refused on a date kept as one whole day or holding its name; a
// whole day on a date holding anything.
void check_same_date(const std::vector<DatedRecord>& others, const DailySaleValues& v, const QString& taken,
                     const QString& whole_day, const QString& same_shift)
{
    // The caller supplies the three messages, so creating and moving a record share the rule but
    // word the refusal differently. With one shift stored on the date, a whole day is refused with
    // `taken`, a shift of the same folded name with `same_shift`, and a shift of another name
    // passes.
    if (!v.is_shift) {
        if (!others.empty()) throw UserError(taken);
        return;
    }
    if (any_whole_day(others)) throw UserError(whole_day);
    if (any_shift_named(others, {folded_shift_name(v.shift_name)})) throw UserError(same_shift);
}

// Normalizing comes before checking, so the checks see the values that will be stored. The date
// must leave here canonical, because records_of_date finds canonical dates by equal text and would
// miss a conflict under another spelling. A UserError from here reaches the caller before a
// transaction is opened.
DailySaleValues prepared(const DailySaleValues& values)
{
    DailySaleValues v = normalize_daily_sale_values(values);
    check_daily_sale_values(v);
    v.sale_date = canonical_local_date(v.sale_date);
    return v;
}

// A due date that cannot be read does not refuse the sale: it is kept as typed, trimmed. A blank
// one becomes an empty text and a readable one its canonical form. Exceptions other than UserError
// still pass through.
QString stored_due_date(const QString& due)
{
    if (due.trimmed().isEmpty()) return QString();
    try {
        return canonical_local_date(due);
    } catch (const UserError&) {
        return due.trimmed();
    }
}

// Must be called inside a write transaction, with a canonical sale_date and after the same-date
// check, since nothing is checked here. created_at and updated_at start out equal, and a missing
// attachment path is stored as an empty text.
qint64 insert_daily_sale(Connection& c, const DailySaleValues& v, const QString& now)
{
    c.execute(QStringLiteral(
                  "INSERT INTO daily_sales (sale_date, is_shift, shift_name, operator_name, start_time, end_time, "
                  "opening_cash, cash_sales, pos_sales, insurance_sales, discounts, returns_amount, closing_cash, "
                  "cash_account_id, pos_account_id, return_account_id, insurance_name, insurance_due_date, notes, "
                  "attachment_path, status, created_at, updated_at) "
                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'closed', ?, ?)"),
              v.sale_date, v.is_shift ? 1 : 0, v.shift_name.trimmed(), v.operator_name.trimmed(), v.start_time,
              v.end_time, v.opening_cash, v.cash_sales, v.pos_sales, v.insurance_sales, v.discounts, v.returns_amount,
              v.closing_cash, v.cash_account_id, v.pos_account_id, v.return_account_id, v.insurance_name.trimmed(),
              stored_due_date(v.insurance_due_date), v.notes.trimmed(), v.attachment_path.value_or(QString()), now, now);
    // Read the id before the ledger sync: an insert made there would change what last_insert_id
    // returns.
    const qint64 id = c.last_insert_id();
    sales::sync_daily_sale_ledger(c, id, v, now);
    return id;
}

// Columns are read by name, so the query must deliver every one named here; SELECT * does. The
// three account ids stay optional, which keeps an unset account distinct from an id.
DailySale read_sale(const SQLite::Statement& st)
{
    return DailySale{
        .id = sql::int64(st, "id"),
        .sale_date = sql::text(st, "sale_date"),
        .is_shift = sql::int64(st, "is_shift") != 0,
        .shift_name = sql::text(st, "shift_name"),
        .operator_name = sql::text(st, "operator_name"),
        .start_time = sql::text(st, "start_time"),
        .end_time = sql::text(st, "end_time"),
        .opening_cash = sql::int64(st, "opening_cash"),
        .cash_sales = sql::int64(st, "cash_sales"),
        .pos_sales = sql::int64(st, "pos_sales"),
        .insurance_sales = sql::int64(st, "insurance_sales"),
        .discounts = sql::int64(st, "discounts"),
        .returns_amount = sql::int64(st, "returns_amount"),
        .closing_cash = sql::int64(st, "closing_cash"),
        .cash_account_id = sql::opt_int64(st, "cash_account_id"),
        .pos_account_id = sql::opt_int64(st, "pos_account_id"),
        .return_account_id = sql::opt_int64(st, "return_account_id"),
        .insurance_name = sql::text(st, "insurance_name"),
        .insurance_due_date = sql::text(st, "insurance_due_date"),
        .notes = sql::text(st, "notes"),
        .attachment_path = sql::text(st, "attachment_path"),
        .status = sql::text(st, "status"),
        .created_at = sql::text(st, "created_at"),
        .updated_at = sql::text(st, "updated_at"),
    };
}

// Expects a trimmed needle. ?1 is the plain text and only tests for an empty search, which keeps
// every row; ?2 is the LIKE pattern built from it. Dates are sorted as text, and the later id
// comes first within one date.
std::vector<DailySale> searched_sales(Connection& c, const QString& needle)
{
    Connection::Kept st = c.kept_query(
        QStringLiteral("SELECT * FROM daily_sales WHERE ?1 = '' OR sale_date LIKE ?2 ESCAPE '\\' "
                       "OR shift_name LIKE ?2 ESCAPE '\\' OR operator_name LIKE ?2 ESCAPE '\\' "
                       "OR insurance_name LIKE ?2 ESCAPE '\\' OR notes LIKE ?2 ESCAPE '\\' "
                       "ORDER BY sale_date DESC, id DESC"),
        needle, sql::like_contains(needle));
    std::vector<DailySale> rows;
    while (st->executeStep()) rows.push_back(read_sale(*st));
    return rows;
}

}  // namespace

std::vector<DailySale> SalesStore::list_daily_sales(const QString& search) const
{
    const QString needle = search.trimmed();
    return read([&](Connection& c) { return searched_sales(c, needle); });
}

// One finished result of read_daily_sale_page. file and needle say which search the rows belong
// to; kind, period and today say which filter the listing was made for. It is filled before it is
// published and is const from then on, so threads can read it without the lock.
struct SalesStore::ListedSales {
    FileStamp file;
    QString needle;
    // Shared rather than copied, so a result for another filter can point to the same rows.
    std::shared_ptr<const std::vector<DailySale>> rows;
    // The last filter's entries over the rows.
    SaleKindFilter kind = SaleKindFilter::all;
    SalePeriodFilter period = SalePeriodFilter::all;
    // Part of the key, so when the caller's day changes the listing is rebuilt even though the
    // file and the filter stayed the same.
    LocalDateKey today;
    DailySaleListing listing;
};

// Reuses work at two levels: the whole listing when search, filter, day and file are unchanged, or
// only the rows when just the filter or the day differs. Offset and limit belong to neither key,
// so turning a page cuts another piece from the same listing.
DailySalePage SalesStore::read_daily_sale_page(const DailySaleListFilter& filter, qint64 offset, qint64 limit) const
{
    const QString needle = filter.search.trimmed();
    return read([&](Connection& c) {
        // Taken before the rows are queried, so a kept result never carries a stamp read later
        // than its rows.
        const FileStamp file = file_stamp(c, database().path());
        std::shared_ptr<const ListedSales> kept;
        {
            // The lock covers only the copying of the pointer, not the query or the listing. The
            // copy keeps the old result alive while another thread replaces m_listed.
            const std::lock_guard lock(m_listed_guard);
            kept = m_listed;
        }
        if (kept && kept->file == file && kept->needle == needle && kept->kind == filter.kind
            && kept->period == filter.period && kept->today == filter.today)
            return daily_sale_page(kept->listing, offset, limit);
        auto fresh = std::make_shared<ListedSales>();
        fresh->file = file;
        fresh->needle = needle;
        // Switching the kind under the same search keeps the rows and runs no query; a new needle
        // or a changed file stamp searches again. `kept` is tested first because it is null before
        // the first page is read.
        fresh->rows = kept && kept->file == file && kept->needle == needle
                          ? kept->rows
                          : std::make_shared<const std::vector<DailySale>>(searched_sales(c, needle));
        fresh->kind = filter.kind;
        fresh->period = filter.period;
        fresh->today = filter.today;
        // Built from fresh->rows, so the rows must be set first.
        fresh->listing = daily_sale_listing(*fresh->rows, filter.kind, filter.period, filter.today);
        {
            // When two threads build at once, the later one stays in m_listed. Each still answers
            // from its own `fresh`, so neither receives a page of the other's filter.
            const std::lock_guard lock(m_listed_guard);
            m_listed = fresh;
        }
        return daily_sale_page(fresh->listing, offset, limit);
    });
}

std::vector<DailySalePosLine> SalesStore::list_daily_sale_pos_lines(qint64 sale_id) const
{
    return read([&](Connection& c) {
        // The LEFT JOIN keeps lines that have no destination account or whose account row is gone;
        // their destination_account_name stays unset.
        Connection::Kept st = c.kept_query(
            QStringLiteral("SELECT l.id, l.daily_sale_id, l.account_id, l.destination_account_id, l.amount, l.notes, "
                           "d.name AS destination_account_name FROM daily_sale_pos_lines l "
                           "LEFT JOIN accounts d ON d.id = l.destination_account_id WHERE l.daily_sale_id = ? ORDER BY l.id"),
            sale_id);
        std::vector<DailySalePosLine> rows;
        while (st->executeStep())
            rows.push_back({.id = sql::int64(*st, "id"),
                            .daily_sale_id = sql::int64(*st, "daily_sale_id"),
                            .account_id = sql::int64(*st, "account_id"),
                            .destination_account_id = sql::opt_int64(*st, "destination_account_id"),
                            .amount = sql::int64(*st, "amount"),
                            .notes = sql::text(*st, "notes"),
                            .destination_account_name = sql::opt_text(*st, "destination_account_name")});
        return rows;
    });
}

std::vector<InsuranceReceivable> SalesStore::list_daily_sale_insurance_lines(qint64 sale_id) const
{
    return read([&](Connection& c) {
        // read_receivable fills only the table's own columns, so sale_date and remaining_amount
        // are not set here as they are in list_insurance_receivables.
        Connection::Kept st = c.kept_query(
            QStringLiteral("SELECT * FROM insurance_receivables WHERE daily_sale_id = ? ORDER BY id"), sale_id);
        std::vector<InsuranceReceivable> rows;
        while (st->executeStep()) rows.push_back(sales::read_receivable(*st));
        return rows;
    });
}

qint64 SalesStore::create_daily_sale(const DailySaleValues& values) const
{
    const DailySaleValues v = prepared(values);
    return write([&](Connection& c) {
        const QString now = local_now_text();
        // No id is excepted, since the new record does not exist yet: every record on the date
        // counts.
        check_same_date(records_of_date(c, v.sale_date), v, DAY_EXISTS, DAY_HAS_WHOLE_DAY, SHIFT_EXISTS);
        return insert_daily_sale(c, v, now);
    });
}

std::vector<qint64> SalesStore::create_daily_sales(const std::vector<DailySaleValues>& items) const
{
    if (items.empty()) throw UserError(BATCH_EMPTY);
    // The items are checked one by one in list order, so the first faulty item decides the
    // message. Nothing is written until the whole batch has passed.
    std::vector<DailySaleValues> ready;
    QSet<QString> names;
    std::optional<LocalDateKey> key;
    // A differing date is only noted here and thrown after the loop, so a fault in a later item's
    // own values is reported ahead of it.
    bool same_date = true;
    for (const DailySaleValues& item : items) {
        DailySaleValues v = normalize_daily_sale_values(item);
        check_daily_sale_amounts(v);
        if (!v.is_shift) throw UserError(BATCH_NOT_SHIFT);
        check_shift_name(v);
        const QString name = folded_shift_name(v.shift_name);
        // Names are compared folded, but the message shows the name as it was entered.
        if (names.contains(name))
            throw UserError(QStringLiteral("شیفت «%1» دو بار وارد شده است.").arg(v.shift_name.trimmed()));
        names.insert(name);
        check_insurance_name(v);
        const LocalDateKey item_key = daily_sale_date_key(v.sale_date);
        // Each key is compared with the one before it. Once a pair differs the flag stays false,
        // so for days A, B, B the batch is still refused.
        if (key && *key != item_key) same_date = false;
        key = item_key;
        ready.push_back(std::move(v));
    }
    if (!same_date) throw UserError(BATCH_DATES_DIFFER);
    for (DailySaleValues& v : ready) v.sale_date = canonical_local_date(v.sale_date);
    return write([&](Connection& c) {
        const QString now = local_now_text();
        // The first item's date stands for all, their keys being equal. Loading the stored records
        // once, before the first insert, is enough: the names within the batch were already found
        // to differ from each other.
        const std::vector<DatedRecord> others = records_of_date(c, ready.front().sale_date);
        if (any_whole_day(others)) throw UserError(BATCH_DAY_HAS_WHOLE_DAY);
        if (any_shift_named(others, names)) throw UserError(BATCH_SHIFT_EXISTS);
        std::vector<qint64> ids;
        for (const DailySaleValues& v : ready) ids.push_back(insert_daily_sale(c, v, now));
        return ids;
    });
}

void SalesStore::update_daily_sale(qint64 sale_id, const DailySaleValues& values) const
{
    const DailySaleValues v = prepared(values);
    write([&](Connection& c) {
        const QString now = local_now_text();
        QString stored_date, stored_name, stored_attachment;
        bool stored_shift = false;
        {
            // The block drops the kept statement once its values are copied, before the same table
            // is updated.
            Connection::Kept st = c.kept_query(
                QStringLiteral("SELECT sale_date, is_shift, shift_name, attachment_path FROM daily_sales WHERE id = ?"),
                sale_id);
            // Without this test, an UPDATE for an unknown id would change no row and still go on
            // to the ledger sync.
            if (!st->executeStep()) throw UserError(SALE_NOT_FOUND);
            stored_date = sql::text(*st, 0);
            stored_shift = sql::int64(*st, 1) != 0;
            stored_name = sql::text(*st, 2);
            stored_attachment = sql::text(*st, 3);
        }
        const QString name = v.shift_name.trimmed();
        // Only a changed day, kind or name can cause a new conflict, so an edit of amounts alone
        // skips the check. Dates are compared by key, so a mere respelling of the same day does
        // not count; names are compared exactly, so a respelled name does.
        const bool identity_changed = daily_sale_date_key(stored_date) != daily_sale_date_key(v.sale_date)
            || stored_shift != v.is_shift || stored_name != name;
        // The record's own id is excepted; otherwise it would collide with itself, for instance
        // when only the spelling of its shift name changes.
        if (identity_changed)
            check_same_date(records_of_date(c, v.sale_date, sale_id), v, MOVE_TO_TAKEN_DATE, MOVE_TO_WHOLE_DAY_DATE,
                            MOVE_TO_SAME_SHIFT);
        // An unset attachment_path keeps the stored one, while a set but empty one clears it.
        // created_at is left as it was.
        c.execute(QStringLiteral(
                      "UPDATE daily_sales SET sale_date = ?, is_shift = ?, shift_name = ?, operator_name = ?, "
                      "start_time = ?, end_time = ?, opening_cash = ?, cash_sales = ?, pos_sales = ?, insurance_sales = ?, "
                      "discounts = ?, returns_amount = ?, closing_cash = ?, cash_account_id = ?, pos_account_id = ?, "
                      "return_account_id = ?, insurance_name = ?, insurance_due_date = ?, notes = ?, attachment_path = ?, "
                      "status = 'closed', updated_at = ? WHERE id = ?"),
                  v.sale_date, v.is_shift ? 1 : 0, name, v.operator_name.trimmed(), v.start_time, v.end_time,
                  v.opening_cash, v.cash_sales, v.pos_sales, v.insurance_sales, v.discounts, v.returns_amount,
                  v.closing_cash, v.cash_account_id, v.pos_account_id, v.return_account_id, v.insurance_name.trimmed(),
                  stored_due_date(v.insurance_due_date), v.notes.trimmed(), v.attachment_path.value_or(stored_attachment),
                  now, sale_id);
        // Runs after the row holds the new values and in the same transaction, so a failure here
        // undoes the update as well.
        sales::sync_daily_sale_ledger(c, sale_id, v, now);
    });
}

void SalesStore::delete_daily_sale(qint64 sale_id) const
{
    write([&](Connection& c) {
        // Tested inside the transaction, so that the answer still holds when the rows are deleted.
        // Unlike the update, there is no message for an unknown id.
        if (sales::has_insurance_receipts(c, sale_id)) throw UserError(DELETE_RECEIVED);
        // The movements are found by reference type and sale id, not through the row, so they have
        // to be removed explicitly along with it.
        store::delete_document_movements(c, reference_type::DAILY_SALE, sale_id);
        c.execute(QStringLiteral("DELETE FROM daily_sales WHERE id = ?"), sale_id);
    });
}
