/*
 * Lists, reads and writes purchase invoices and the payments made against them, together with the
 * account movement behind a payment. Totals, payment splits and dates are worked out before a
 * write opens; rules that depend on stored data are tested inside the same callback as the write
 * they guard. A payment change touches the payment row, its movement in account_transactions and
 * then the invoice's status, which _refresh_invoice_status derives again from the stored figures.
 * That refresh has to come after the other changes, or it would derive from old figures. The
 * invoice list is read unsorted and is ordered and searched in memory.
 */
#include "app/infrastructure/purchases/purchase_store.h"

#include "app/core/money_limits.h"
#include "app/core/clock.h"
#include "app/core/formatting.h"
#include "app/core/local_dates.h"
#include "app/domain/invoice_search.h"
#include "app/domain/purchase_rules.h"
#include "app/domain/stored_words.h"
#include "app/infrastructure/purchases/invoice_due_fields.h"
#include "app/infrastructure/purchases/invoice_figures.h"
#include "app/infrastructure/store/long_list.h"
#include "app/infrastructure/purchases/invoice_rows.h"
#include "app/domain/records/purchase_records.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <numeric>

using purchase_rows::InvoiceColumns;
using purchase_rows::invoice_select;
using purchase_rows::read_invoice;

namespace {

const QString PURCHASE_INVOICE_NOT_FOUND = QStringLiteral("فاکتور پیدا نشد.");
const QString INVOICE_HAS_SETTLEMENTS = QStringLiteral("این فاکتور پرداخت یا چک ثبتشده دارد و قابل حذف نیست.");
const QString SETTLED_NOT_CONSIGNMENT = QStringLiteral("فاکتور تسویهشده را نمیتوان امانی کرد.");
const QString PURCHASE_PAYMENT_NOT_FOUND = QStringLiteral("پرداخت پیدا نشد.");
// Also thrown when the cash part of a payment comes out as zero or less, not just when the balance
// is exceeded.
const QString PAYMENT_ABOVE_BALANCE = QStringLiteral("مبلغ پرداخت و تخفیف از مانده فاکتور بیشتر است.");
// Covers an account id with no row as well as an account that is switched off.
const QString ACCOUNT_NOT_ACTIVE = QStringLiteral("حساب انتخابشده فعال نیست.");
const QString PAYMENT_ACCOUNT_KIND = QStringLiteral("پرداخت فاکتور فقط از حساب بانکی یا صندوق قابل ثبت است.");
const QString PAYMENT_FUNDS_SHORT = QStringLiteral("موجودی حساب انتخابشده برای این پرداخت کافی نیست.");
// Not an error text: it is stored as the movement's description when the payment has no notes.
const QString PAYMENT_DESCRIPTION = QStringLiteral("پرداخت فاکتور خرید");

}  // namespace

namespace {

// Text in the engine's order (its bytes, UTF-8): UTF-16 units in code point order.
bool text_before(const QString& a, const QString& b)
{
    // Surrogates (D800 to DFFF) stand for code points above FFFF but are numerically below E000 to
    // FFFF, so the two ranges are swapped. For example FFFD becomes F7FD and the surrogate D83D
    // becomes F83D, which puts the supplementary character last, as its UTF-8 bytes do.
    const auto point = [](char16_t u) -> char32_t {
        if (u >= 0xE000) return char32_t(u) - 0x800;
        if (u >= 0xD800) return char32_t(u) + 0x2000;
        return u;
    };
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = a.at(i).unicode(), y = b.at(i).unicode();
        // The first differing unit settles the order. Two characters sharing a high surrogate
        // differ in the low one, and both low ones are shifted alike.
        if (x != y) return point(x) < point(y);
    }
    // With equal beginnings the shorter text comes first, as in a byte comparison; equal texts
    // give false, which std::sort needs.
    return a.size() < b.size();
}

// The list's order, newest date first and then the higher id, as places of
// the rows. Dates repeat over many invoices (and the rows share their text):
// each distinct date is ranked once and the rows are sorted by small keys.
std::vector<std::size_t> newest_first(const std::vector<PurchaseInvoice>& rows)
{
    // Maps a date's text to its number in dates, given in order of first appearance.
    QHash<QString, qint32> seen;
    // Points into the rows' own strings, so the rows must not be moved or changed before the ranks
    // are made.
    std::vector<const QString*> dates;
    std::vector<qint32> date_of(rows.size());
    for (std::size_t at = 0; at < rows.size(); ++at) {
        const QString& date = rows[at].invoice_date;
        // Neighbouring rows often share a date, and this takes the number of the row before
        // without hashing the text again.
        if (at > 0 && date == rows[at - 1].invoice_date) {
            date_of[at] = date_of[at - 1];
            continue;
        }
        auto it = seen.constFind(date);
        if (it == seen.cend()) {
            // The size is taken before the push below, so it is the index the new date is about to
            // get.
            it = seen.insert(date, qint32(dates.size()));
            dates.push_back(&date);
        }
        date_of[at] = *it;
    }
    // Sorts the date numbers by their text, leaving the texts in place.
    std::vector<qint32> by_text(dates.size());
    std::iota(by_text.begin(), by_text.end(), 0);
    std::sort(by_text.begin(), by_text.end(), [&](qint32 a, qint32 b) { return text_before(*dates[a], *dates[b]); });
    // The inverse of by_text: from a date's number to its place among the sorted dates. If dates
    // C, A, B are met in that order as 0, 1, 2, by_text is {1, 2, 0} and rank is {2, 0, 1}, so C
    // ranks highest.
    std::vector<qint32> rank(dates.size());
    for (std::size_t place = 0; place < by_text.size(); ++place) rank[std::size_t(by_text[place])] = qint32(place);
    // Holds all that the sort compares plus the row's present index, so sorting moves small
    // records and not whole invoices. The index has 32 bits, which bounds the number of rows this
    // can order.
    struct Key {
        qint64 id;
        qint32 date;
        quint32 at;
    };
    std::vector<Key> keys(rows.size());
    for (std::size_t at = 0; at < rows.size(); ++at)
        keys[at] = {.id = rows[at].id, .date = rank[std::size_t(date_of[at])], .at = quint32(at)};
    // Both comparisons are reversed to give descending order. The id breaks ties between invoices
    // of one date, so the result does not depend on the order the rows were read in.
    std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
        if (a.date != b.date) return a.date > b.date;
        return a.id > b.id;
    });
    // order[place] is the present index of the row that belongs at that place, not the place a row
    // goes to.
    std::vector<std::size_t> order(rows.size());
    for (std::size_t place = 0; place < keys.size(); ++place) order[place] = keys[place].at;
    return order;
}

// Whether the rows run oldest first, by date and then id.
bool oldest_first(const std::vector<PurchaseInvoice>& rows)
{
    // Starts at the second row, so an empty list or a single row counts as ordered.
    for (std::size_t at = 1; at < rows.size(); ++at) {
        const PurchaseInvoice& before = rows[at - 1];
        const PurchaseInvoice& row = rows[at];
        // Rows that share one text buffer are recognised by its address; the text comparison is
        // the fallback for equal dates held in separate buffers.
        const bool same_date = before.invoice_date.constData() == row.invoice_date.constData() ||
                               before.invoice_date == row.invoice_date;
        // The order must rise strictly. A repeated date with an equal or lower id fails the test
        // and sends the rows to the full sort.
        if (same_date ? before.id >= row.id : !text_before(before.invoice_date, row.invoice_date)) return false;
    }
    return true;
}

// Books are mostly entered day by day, so the rows read in stored order
// usually run oldest first and the list is their reverse.
void put_newest_first(std::vector<PurchaseInvoice>& rows)
{
    // Reversing gives the same result as sorting because oldest_first accepts no ties. One row out
    // of place is enough to take the sorting path.
    if (oldest_first(rows)) std::reverse(rows.begin(), rows.end());
    else reorder_in_place(rows, newest_first(rows));
}

}  // namespace

// Supplier and status are filtered in SQL, while the search runs over the finished rows in memory.
// Ordering, due fields and search all happen after the read callback has returned its rows.
std::vector<PurchaseInvoice> PurchaseStore::list_purchase_invoices(std::optional<qint64> company_id, const QString& search,
                                                              const QString& status) const
{
    std::vector<PurchaseInvoice> rows = read([&](Connection& c) {
        // "partial" also lists consignment invoices. The rows are read in their
        // stored order and put in order here: the date index's order costs a lookup per row.
        const QString condition = QStringLiteral(" WHERE (?1 IS NULL OR inv.company_id = ?1)"
                                                 " AND (?2 = '' OR inv.status = ?2"
                                                 "  OR (?2 = 'partial' AND inv.status = 'consignment'))");
        std::vector<PurchaseInvoice> found;
        // The narrow kept figures count the rows, so the list is laid out once.
        reserve_rows(found, std::size_t(
            c.scalar_int(QStringLiteral("SELECT COUNT(*) FROM ") + store::kept_invoice_sums_table() +
                             QStringLiteral(" inv") + condition,
                         company_id, status)
                .value_or(0)));
        // The count above and this query share one condition, so both tables must go by the alias
        // inv and both calls must bind supplier first and status second. The count is just a size
        // hint: if it were off, the vector would still grow to hold every row read.
        SQLite::Statement st = c.query(invoice_select() + condition, company_id, status);
        // Made once for the statement and reused for all its rows.
        purchase_rows::InvoiceListReader reader(st);
        while (st.executeStep()) found.push_back(reader.read(st));
        return found;
    });
    // Done before the search, which keeps the order of the rows it lets through.
    put_newest_first(rows);
    attach_invoice_due_fields(rows);
    // A search of nothing but spaces counts as no search.
    if (search.trimmed().isEmpty()) return rows;
    // The needle is normalised once and then matched as a plain substring of each row's search
    // text, so % and _ have no special meaning here.
    const QString needle = normalise_invoice_search(search);
    std::vector<PurchaseInvoice> kept;
    // Matching rows are moved out, so rows must not be used after this loop.
    for (PurchaseInvoice& row : rows)
        if (invoice_search_text(row).contains(needle)) kept.push_back(std::move(row));
    return kept;
}

std::optional<PurchaseInvoice> PurchaseStore::get_purchase_invoice(qint64 invoice_id) const
{
    return read([&](Connection& c) -> std::optional<PurchaseInvoice> {
        SQLite::Statement st = c.query(invoice_select() + QStringLiteral(" WHERE inv.id = ?"), invoice_id);
        if (!st.executeStep()) return std::nullopt;
        // Unlike the list, this row is returned without passing through attach_invoice_due_fields.
        return read_invoice(st, InvoiceColumns(st));
    });
}

namespace {
// The engine's CHECK would refuse it too, in its own words.
void check_invoice_total(qint64 total)
{
    if (total <= 0) throw UserError(QStringLiteral("مبلغ فاکتور باید بیشتر از صفر باشد."));
    // The lower bound is tested above; this call covers the amount limits.
    require_amounts_fit({total});
}
}  // namespace

qint64 PurchaseStore::create_purchase_invoice(const PurchaseInvoiceValues& v) const
{
    // Runs before the transaction opens, so a refused total leaves the database untouched.
    check_invoice_total(v.total_amount);
    // Dates are compared as text, here in text_before and in the payments' ORDER BY, so the
    // canonical form is what gets stored.
    const QString date = canonical_local_date(v.invoice_date);
    // Taken once so that created_at and updated_at are identical on a new row.
    const QString now = local_now_text();
    return write([&](Connection& c) {
        // A new invoice has a total above zero and no payments or checks yet, so 'unpaid' is
        // written directly without a refresh. The consignment flag starts at 0 and is changed
        // through set_invoice_consignment.
        c.execute(QStringLiteral("INSERT INTO purchase_invoices(company_id, invoice_number, invoice_date, total_amount,"
                                 " due_days, notes, is_consignment, status, created_at, updated_at)"
                                 " VALUES (?, ?, ?, ?, ?, ?, 0, 'unpaid', ?, ?)"),
                  v.company_id, v.invoice_number.trimmed(), date, v.total_amount, v.due_days, v.notes.trimmed(),
                  now, now);
        return c.last_insert_id();
    });
}

void PurchaseStore::update_purchase_invoice(qint64 invoice_id, const PurchaseInvoiceValues& v) const
{
    check_invoice_total(v.total_amount);
    const QString date = canonical_local_date(v.invoice_date);
    write([&](Connection& c) {
        // The consignment flag is not among the columns written here and keeps its value. An id
        // that matches no row changes nothing and raises no error.
        c.execute(QStringLiteral("UPDATE purchase_invoices SET company_id = ?, invoice_number = ?, invoice_date = ?,"
                                 " total_amount = ?, due_days = ?, notes = ?, updated_at = ? WHERE id = ?"),
                  v.company_id, v.invoice_number.trimmed(), date, v.total_amount, v.due_days, v.notes.trimmed(),
                  local_now_text(), invoice_id);
        // The status depends on the total, so a new total can change it even though no payment or
        // check did.
        _refresh_invoice_status(c, invoice_id);
    });
}

void PurchaseStore::delete_purchase_invoice(qint64 invoice_id) const
{
    write([&](Connection& c) {
        // Adds three counts into one number: two payments, no checks and one planned allocation
        // give 3, and anything above 0 blocks the deletion. The test shares the transaction with
        // the DELETE, so its answer still holds when the row goes.
        const qint64 uses =
            c.scalar_int(QStringLiteral("SELECT (SELECT COUNT(*) FROM invoice_payments WHERE invoice_id = ?1)"
                                        " + (SELECT COUNT(*) FROM invoice_checks WHERE invoice_id = ?1)"
                                        " + (SELECT COUNT(*) FROM planned_check_allocations WHERE invoice_id = ?1)"),
                         invoice_id)
                .value_or(0);
        if (uses > 0) throw UserError(INVOICE_HAS_SETTLEMENTS);
        c.execute(QStringLiteral("DELETE FROM purchase_invoices WHERE id = ?"), invoice_id);
    });
}

void PurchaseStore::set_invoice_consignment(qint64 invoice_id, bool enabled) const
{
    write([&](Connection& c) {
        const std::optional<QString> status =
            c.scalar_text(QStringLiteral("SELECT status FROM purchase_invoices WHERE id = ?"), invoice_id);
        // An unknown invoice is passed over silently, while a missing one makes
        // create_invoice_payment throw.
        if (!status) return;
        // The stored status is tested, and just for switching the flag on; clearing it is allowed
        // on a settled invoice too.
        if (enabled && *status == purchase_status::SETTLED) throw UserError(SETTLED_NOT_CONSIGNMENT);
        c.execute(QStringLiteral("UPDATE purchase_invoices SET is_consignment = ? WHERE id = ?"), enabled, invoice_id);
        // The flag is one of the inputs of derive_invoice_status, so the status has to follow it
        // within the same transaction.
        _refresh_invoice_status(c, invoice_id);
    });
}

// Works on the connection it is given, so the status is committed or rolled back with the change
// that caused it. Call it after the last change to the invoice, its payments or its checks.
void PurchaseStore::_refresh_invoice_status(Connection& c, qint64 invoice_id)
{
    const std::optional<store::InvoiceFigures> f = store::invoice_figures(c, invoice_id);
    // No figures means there is no invoice to update.
    if (!f) return;
    // Always written, also when unchanged: the row's guards and audit see every refresh.
    c.execute(QStringLiteral("UPDATE purchase_invoices SET status = ? WHERE id = ?"),
              derive_invoice_status(f->total_amount, f->paid_amount, f->open_check_count, f->is_consignment),
              invoice_id);
}

// ---- payments ----

namespace {

InvoicePayment read_payment(const SQLite::Statement& st)
{
    // Columns are found by name, so the same reader serves SELECT * and the joined list.
    // account_name is not set here; list_invoice_payments adds it.
    return InvoicePayment{.id = sql::int64(st, "id"),
                          .invoice_id = sql::int64(st, "invoice_id"),
                          .account_id = sql::opt_int64(st, "account_id"),
                          .payment_method = sql::text(st, "payment_method"),
                          .amount = sql::int64(st, "amount"),
                          .discount_percent = sql::real(st, "discount_percent"),
                          .discount_amount = sql::int64(st, "discount_amount"),
                          .payment_date = sql::text(st, "payment_date"),
                          .notes = sql::text(st, "notes"),
                          .created_at = sql::text(st, "created_at"),
                          .updated_at = sql::text(st, "updated_at")};
}

std::optional<InvoicePayment> find_payment(Connection& c, qint64 payment_id)
{
    SQLite::Statement st = c.query(QStringLiteral("SELECT * FROM invoice_payments WHERE id = ?"), payment_id);
    if (!st.executeStep()) return std::nullopt;
    return read_payment(st);
}

// The money-out test of a payment, in its own order and words. own_movements:
// this payment's movements already on the account, which count as available.
void check_payment_account(Connection& c, qint64 account_id, qint64 cash, qint64 own_movements)
{
    // An account with no row in account_balances counts as having a balance of 0.
    const Connection::Kept kept = c.kept_query(
        QStringLiteral("SELECT a.is_active, a.account_type,"
                       " COALESCE((SELECT b.balance FROM account_balances b WHERE b.account_id = a.id), 0)"
                       " AS balance FROM accounts a WHERE a.id = ?"),
        account_id);
    const SQLite::Statement& st = *kept;
    // The step comes first in the condition, so the columns are not read unless a row was found.
    if (!kept->executeStep() || !sql::boolean(st, "is_active")) throw UserError(ACCOUNT_NOT_ACTIVE);
    const QString kind = sql::text(st, "account_type");
    if (kind != account_kind::BANK && kind != account_kind::CASH) throw UserError(PAYMENT_ACCOUNT_KIND);
    // Movements of payments are stored as negative amounts, so subtracting them gives the money
    // back. With a balance of 300 and own movements of -200, 500 is available: 450 passes and 550
    // is refused. Spending exactly what is available is allowed.
    if (sql::int64(st, "balance") - own_movements < cash) throw UserError(PAYMENT_FUNDS_SHORT);
}

QString movement_description(const QString& notes)
{
    const QString trimmed = notes.trimmed();
    return trimmed.isEmpty() ? PAYMENT_DESCRIPTION : trimmed;
}

void insert_payment_movement(Connection& c, qint64 payment_id, qint64 account_id, qint64 cash, const QString& date,
                             const QString& notes)
{
    // The amount is negative because money leaves the account, and it is the cash part alone,
    // since a discount moves no money. The reference type and id are the link by which update and
    // delete find this movement again.
    c.execute(QStringLiteral("INSERT INTO account_transactions(account_id, amount, entry_kind, description,"
                             " reference_type, reference_id, transaction_date, created_at)"
                             " VALUES (?, ?, 'invoice_payment', ?, 'invoice_payment', ?, ?, ?)"),
              account_id, -cash, movement_description(notes), payment_id, date, local_now_text());
}

}  // namespace

std::vector<InvoicePayment> PurchaseStore::list_invoice_payments(qint64 invoice_id) const
{
    return read([&](Connection& c) {
        std::vector<InvoicePayment> rows;
        // The LEFT JOIN keeps payments that have no account or whose account row is missing; their
        // account_name is then null. Payments of one date are listed with the higher id first.
        SQLite::Statement st = c.query(
            QStringLiteral("SELECT p.*, a.name AS account_name FROM invoice_payments p"
                           " LEFT JOIN accounts a ON a.id = p.account_id WHERE p.invoice_id = ?"
                           " ORDER BY p.payment_date DESC, p.id DESC"),
            invoice_id);
        while (st.executeStep()) {
            InvoicePayment p = read_payment(st);
            p.account_name = sql::opt_text(st, "account_name");
            rows.push_back(std::move(p));
        }
        return rows;
    });
}

std::optional<InvoicePayment> PurchaseStore::get_invoice_payment(qint64 payment_id) const
{
    return read([&](Connection& c) { return find_payment(c, payment_id); });
}

qint64 PurchaseStore::create_invoice_payment(const InvoicePaymentValues& v) const
{
    // Splits the entered amount into cash, which leaves the account, and discount; the settled
    // part is what is held against the invoice's balance.
    const PaymentSplit split = split_invoice_payment(v.amount, v.discount_percent, v.amount_is_settlement_total);
    const QString date = canonical_local_date(v.payment_date);
    return write([&](Connection& c) {
        const std::optional<store::InvoiceFigures> f = store::invoice_figures(c, v.invoice_id);
        if (!f) throw UserError(PURCHASE_INVOICE_NOT_FOUND);
        // The settled part, not the cash alone, has to fit into what is still unreserved on the
        // invoice. This comes before the account test, so a payment failing both reports the
        // balance.
        if (split.cash <= 0 || split.settled > f->unreserved()) throw UserError(PAYMENT_ABOVE_BALANCE);
        // No movement exists yet for this payment, hence 0 of its own to give back.
        check_payment_account(c, v.account_id, split.cash, 0);
        const QString now = local_now_text();
        c.execute(QStringLiteral("INSERT INTO invoice_payments(invoice_id, account_id, payment_method, amount,"
                                 " discount_percent, discount_amount, payment_date, notes, created_at, updated_at)"
                                 " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                  v.invoice_id, v.account_id, v.payment_method, split.cash, v.discount_percent, split.discount, date,
                  v.notes.trimmed(), now, now);
        // Must be read before the movement is inserted, because that insert changes the
        // connection's last id.
        const qint64 payment_id = c.last_insert_id();
        insert_payment_movement(c, payment_id, v.account_id, split.cash, date, v.notes);
        _refresh_invoice_status(c, v.invoice_id);
        return payment_id;
    });
}

// Rewrites a payment and its movement together. The payment stays with the invoice it was stored
// for; the invoice id in the given values is not used.
void PurchaseStore::update_invoice_payment(qint64 payment_id, const InvoicePaymentValues& v) const
{
    const PaymentSplit split = split_invoice_payment(v.amount, v.discount_percent, v.amount_is_settlement_total);
    const QString date = canonical_local_date(v.payment_date);
    write([&](Connection& c) {
        const std::optional<InvoicePayment> stored = find_payment(c, payment_id);
        if (!stored) throw UserError(PURCHASE_PAYMENT_NOT_FOUND);
        const std::optional<store::InvoiceFigures> f = store::invoice_figures(c, stored->invoice_id);
        if (!f) throw UserError(PURCHASE_INVOICE_NOT_FOUND);
        // The stored payment is itself part of what reduces the balance, so its cash and discount
        // are added back before the new split is tested. With 200 unreserved and a stored payment
        // of 500 plus a 100 discount, up to 800 may be settled.
        const qint64 free_without_this = f->unreserved() + stored->amount + stored->discount_amount;
        if (split.cash <= 0 || split.settled > free_without_this) throw UserError(PAYMENT_ABOVE_BALANCE);
        // Only money this payment really took from the account counts as available again.
        const qint64 own = c.scalar_int(QStringLiteral("SELECT COALESCE(SUM(amount), 0) FROM account_transactions"
                                                       " WHERE reference_type = 'invoice_payment'"
                                                       " AND reference_id = ? AND account_id = ?"),
                                        payment_id, v.account_id)
                               .value_or(0);
        check_payment_account(c, v.account_id, split.cash, own);
        c.execute(QStringLiteral("UPDATE invoice_payments SET account_id = ?, payment_method = ?, amount = ?,"
                                 " discount_percent = ?, discount_amount = ?, payment_date = ?, notes = ?,"
                                 " updated_at = ? WHERE id = ?"),
                  v.account_id, v.payment_method, split.cash, v.discount_percent, split.discount, date,
                  v.notes.trimmed(), local_now_text(), payment_id);
        // Matches by reference alone and not by account, so a changed account carries the movement
        // along with it.
        const int rewritten = c.execute(
            QStringLiteral("UPDATE account_transactions SET account_id = ?, amount = ?, description = ?,"
                           " transaction_date = ? WHERE reference_type = 'invoice_payment' AND reference_id = ?"),
            v.account_id, -split.cash, movement_description(v.notes), date, payment_id);
        // A payment that had no movement gets one now, so its cash is on the account after the
        // update either way.
        if (rewritten == 0) insert_payment_movement(c, payment_id, v.account_id, split.cash, date, v.notes);
        _refresh_invoice_status(c, stored->invoice_id);
    });
}

void PurchaseStore::delete_invoice_payment(qint64 payment_id) const
{
    write([&](Connection& c) {
        // Read before deleting, since the invoice id is needed for the refresh once the payment
        // row is gone.
        const std::optional<InvoicePayment> stored = find_payment(c, payment_id);
        if (!stored) return;
        // The movement goes in the same transaction as its payment, so none is left pointing at a
        // deleted payment.
        c.execute(QStringLiteral("DELETE FROM account_transactions WHERE reference_type = 'invoice_payment'"
                                 " AND reference_id = ?"),
                  payment_id);
        c.execute(QStringLiteral("DELETE FROM invoice_payments WHERE id = ?"), payment_id);
        _refresh_invoice_status(c, stored->invoice_id);
    });
}
