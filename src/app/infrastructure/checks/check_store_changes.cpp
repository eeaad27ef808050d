// Writes of issued cheques: plans with their allocation, status changes with
// the clearance movement, detail edits and deletes. A cheque holds a
// "check_clearance" movement exactly while it is cleared: every status change
// removes it first and only clearing writes it again.
#include "app/infrastructure/checks/check_store.h"
#include "app/domain/stored_words.h"
#include "app/domain/stored_words_ledger.h"
#include "app/infrastructure/purchases/purchase_store.h"
#include "app/infrastructure/store/store_rules.h"

#include "app/core/money_limits.h"
#include "app/core/clock.h"
#include "app/core/local_dates.h"
#include "app/domain/purchase_rules.h"
#include "app/infrastructure/checks/check_rows.h"
#include "app/domain/records/check_records.h"

#include <QSet>

#include <algorithm>
#include <stdexcept>

namespace {

const QString PLAN_NEEDS_BOTH = QStringLiteral("حداقل یک فاکتور و یک چک انتخاب کنید.");
const QString ONE_COMPANY = QStringLiteral("همه فاکتورها باید متعلق به یک شرکت باشند.");
const QString ACTIVE_BANK = QStringLiteral("یک حساب بانکی فعال انتخاب کنید.");
const QString EXACT_TOTAL = QStringLiteral("جمع مبلغ چکها باید دقیقاً با مانده قابل تخصیص فاکتورها برابر باشد.");
const QString CHECK_FIELDS_REQUIRED = QStringLiteral("شماره، مبلغ و تاریخ سررسید همه چکها الزامی است.");
const QString NUMBER_TWICE = QStringLiteral("شماره چک تکراری است.");
const QString NUMBER_ON_ACCOUNT = QStringLiteral("شماره چک %1 قبلاً برای این حساب ثبت شده است.");
const QString STATUS_INVALID = QStringLiteral("وضعیت چک معتبر نیست.");
const QString CHECK_NOT_FOUND = QStringLiteral("چک پیدا نشد.");
const QString REACTIVATE_OVER_CAPACITY = QStringLiteral("مانده فاکتور برای فعال کردن دوباره این چک کافی نیست.");
const QString CLEARANCE_FUNDS_SHORT = QStringLiteral("موجودی حساب برای وصول این چک کافی نیست.");
const QString EDIT_FIELDS_REQUIRED = QStringLiteral("شماره چک، بانک و تاریخ سررسید الزامی است.");
const QString CLEARED_NOT_EDITABLE = QStringLiteral("مشخصات چک وصولشده قابل ویرایش نیست.");
const QString NUMBER_ON_SELECTED_ACCOUNT = QStringLiteral("این شماره چک قبلاً برای حساب انتخابشده ثبت شده است.");
const QString CLEARED_NOT_DELETABLE = QStringLiteral("ابتدا وضعیت چک وصولشده را تغییر دهید، سپس آن را حذف کنید.");

// One invoice of a plan. create_check_plan fills in the capacity, and allocate_cheque counts it
// down as shares are written.
struct PlanInvoice {
    qint64 id = 0;
    QString invoice_date;
    qint64 capacity = 0;
};

// Drops repeats and keeps each id's first place: 3, 5, 3 gives 3, 5. A repeated id would count the
// same invoice's capacity twice in the plan's total.
std::vector<qint64> unique_ids(const std::vector<qint64>& ids)
{
    std::vector<qint64> out;
    QSet<qint64> seen;
    for (qint64 id : ids)
        if (!seen.contains(id)) {
            seen.insert(id);
            out.push_back(id);
        }
    return out;
}

// Loads the invoices and sorts them by date, the order in which allocate_cheque fills them; the id
// settles equal dates, so the split does not depend on the order they were picked in. An unknown
// id gets the same refusal as an invoice of another company.
std::vector<PlanInvoice> plan_invoices(Connection& c, const std::vector<qint64>& ids, qint64 company_id)
{
    std::vector<PlanInvoice> rows;
    for (qint64 id : ids) {
        const Connection::Kept st =
            c.kept_query(QStringLiteral("SELECT company_id, invoice_date FROM purchase_invoices WHERE id = ?"), id);
        if (!st->executeStep() || sql::int64(*st, 0) != company_id) throw UserError(ONE_COMPANY);
        rows.push_back({.id = id, .invoice_date = sql::text(*st, 1)});
    }
    std::sort(rows.begin(), rows.end(), [](const PlanInvoice& a, const PlanInvoice& b) {
        return a.invoice_date != b.invoice_date ? a.invoice_date < b.invoice_date : a.id < b.id;
    });
    return rows;
}

// The cheques, checked in the order given; their due dates made canonical.
std::vector<PlannedCheckValues> checked_plan_cheques(Connection& c, qint64 account_id,
                                                     const std::vector<PlannedCheckValues>& cheques)
{
    std::vector<PlannedCheckValues> out;
    QSet<QString> numbers;
    for (const PlannedCheckValues& check : cheques) {
        const QString number = check.check_number.trimmed();
        if (number.isEmpty() || check.amount <= 0 || check.due_date.trimmed().isEmpty())
            throw UserError(CHECK_FIELDS_REQUIRED);
        require_amounts_fit({check.amount});
        // Repeats within the plan are caught here, because none of its cheques is stored yet and
        // number_taken_on_account cannot find them. Numbers are compared after trimming.
        if (numbers.contains(number)) throw UserError(NUMBER_TWICE);
        if (checks::number_taken_on_account(c, account_id, number)) throw UserError(NUMBER_ON_ACCOUNT.arg(number));
        numbers.insert(number);
        out.push_back({.check_number = number, .due_date = canonical_local_date(check.due_date.trimmed()),
                       .amount = check.amount});
    }
    return out;
}

// Pours each cheque into the invoices oldest first; never writes a zero share.
void allocate_cheque(Connection& c, qint64 check_id, qint64 amount, std::vector<PlanInvoice>& invoices, size_t& cursor)
{
    // The cursor is shared by the whole plan, so each cheque goes on where the last one stopped.
    // With invoices of 300 and 200, a cheque of 400 takes 300 from the first and 100 from the
    // second; the next, of 100, takes the rest of the second.
    qint64 unallocated = amount;
    while (unallocated > 0) {
        while (cursor + 1 < invoices.size() && invoices[cursor].capacity == 0) ++cursor;
        // The cursor stops at the last invoice, so the index holds for any non-empty list;
        // create_check_plan refuses an empty one.
        PlanInvoice& target = invoices[cursor];
        // Not reached while the cheques add up to the capacity, as create_check_plan demands.
        // Without it a full last invoice would give shares of 0 and the loop would not end.
        if (target.capacity == 0) throw std::runtime_error("cheque plan exceeds the invoices' capacity");
        const qint64 share = std::min(unallocated, target.capacity);
        c.execute(QStringLiteral("INSERT INTO planned_check_allocations(check_id, invoice_id, amount) VALUES (?, ?, ?)"),
                  check_id, target.id, share);
        unallocated -= share;
        target.capacity -= share;
        if (target.capacity == 0 && cursor + 1 < invoices.size()) ++cursor;
    }
}

}  // namespace

// Checks the invoices, account, totals and cheque numbers before the first insert, then writes the
// plan with its cheques, their history and their shares. The total is compared before the cheque
// fields are checked, so a plan that fails on both reports the total.
qint64 CheckStore::create_check_plan(const CheckPlanValues& values) const
{
    const std::vector<qint64> ids = unique_ids(values.invoice_ids);
    if (ids.empty() || values.checks.empty()) throw UserError(PLAN_NEEDS_BOTH);
    const QString now = local_now_text();
    return write([&](Connection& c) {
        std::vector<PlanInvoice> invoices = plan_invoices(c, ids, values.company_id);
        {
            const Connection::Kept account =
                c.kept_query(QStringLiteral("SELECT is_active, account_type FROM accounts WHERE id = ?"), values.account_id);
            // An unknown account, an inactive one and one that is not a bank account all get the
            // same message.
            if (!account->executeStep() || !sql::boolean(*account, "is_active") ||
                sql::text(*account, "account_type") != account_kind::BANK)
                throw UserError(ACTIVE_BANK);
        }
        qint64 capacity = 0, cheque_total = 0;
        // Stores each invoice's capacity and adds it to the total in one step. It must run before
        // the inserts, since the new shares would themselves take up capacity.
        for (PlanInvoice& inv : invoices) capacity = checked_sum(capacity, inv.capacity = _invoice_check_capacity(c, inv.id));
        for (const PlannedCheckValues& check : values.checks) {
            require_amounts_fit({check.amount});
            cheque_total = checked_sum(cheque_total, check.amount);
        }
        // The cheques must cover the invoices exactly: invoices with 300 and 200 left need cheques
        // of 500 in all. This is what lets allocate_cheque bring every capacity down to 0.
        if (capacity <= 0 || cheque_total != capacity) throw UserError(EXACT_TOTAL);
        const std::vector<PlannedCheckValues> cheques = checked_plan_cheques(c, values.account_id, values.checks);

        c.execute(QStringLiteral("INSERT INTO check_plans(company_id, account_id, bank_name, notes, created_at,"
                                 " updated_at) VALUES (?, ?, ?, ?, ?, ?)"),
                  values.company_id, values.account_id, values.bank_name.trimmed(), values.notes.trimmed(), now, now);
        // Read at once, as the inserts below change the last insert id.
        const qint64 plan_id = c.last_insert_id();
        const QString today = today_local_key_text();
        size_t cursor = 0;
        for (const PlannedCheckValues& check : cheques) {
            c.execute(QStringLiteral("INSERT INTO planned_checks(plan_id, check_number, amount, due_date, status,"
                                     " created_at, updated_at) VALUES (?, ?, ?, ?, 'waiting', ?, ?)"),
                      plan_id, check.check_number, check.amount, check.due_date, now, now);
            // Taken before the history line and the shares are inserted, which would replace it.
            const qint64 check_id = c.last_insert_id();
            _write_check_history(c, check_source::PLANNED, check_id, QString(), check_status::WAITING, today,
                                 QStringLiteral("ثبت برنامه چکی"), now);
            allocate_cheque(c, check_id, check.amount, invoices, cursor);
        }
        // Runs after all shares are written, so each invoice is refreshed once with the whole plan
        // in place.
        for (const PlanInvoice& inv : invoices) PurchaseStore::_refresh_invoice_status(c, inv.id);
        return plan_id;
    });
}

namespace {

// Any source but planned means the legacy table. change_status joins the result into its SQL text,
// since a table name cannot be bound, so it must stay one of these constants and never a caller's
// string.
const char* table_of(const QString& source) { return source == check_source::PLANNED ? "planned_checks" : "invoice_checks"; }
QLatin1String reference_of(const QString& source)
{
    return source == check_source::PLANNED ? reference_type::PLANNED_CHECK : reference_type::INVOICE_CHECK;
}

// For clearances and returns, where an absent or blank date becomes today. optional_date below
// leaves a blank date blank, as a delivery may go without one.
QString date_or_today(const std::optional<QString>& date)
{
    const QString text = date.value_or(QString()).trimmed();
    return text.isEmpty() ? today_local_key_text() : canonical_local_date(text);
}

QString optional_date(const QString& date)
{
    const QString text = date.trimmed();
    return text.isEmpty() ? QString() : canonical_local_date(text);
}

// The seven delivery, return and clearance fields a cheque carries in its new status.
struct StatusFields {
    QString delivery_date, recipient_name, delivery_notes, return_date, return_notes, clearance_date, clearance_notes;
    QString event_date, event_notes;
};

// Decides what survives a status change: change_status writes all seven fields, so one left unset
// here is erased. Waiting wipes them all. The other statuses keep the delivery fields, so a
// cleared cheque still shows who received it, while return and clearance fields last only as long
// as their own status.
StatusFields fields_for(const checks::CheckState& check, const QString& status, const CheckStatusDetails& d)
{
    StatusFields f;
    if (status == check_status::WAITING) {
        f.event_date = today_local_key_text();
        f.event_notes = d.correction_notes.value_or(QString());
        return f;
    }
    f.delivery_date = check.delivery_date;
    f.recipient_name = check.recipient_name;
    f.delivery_notes = check.delivery_notes;
    if (status == check_status::DELIVERED) {
        // A detail that is given replaces the stored one even when it is blank; an absent one
        // leaves it as it was.
        if (d.delivery_date) f.delivery_date = optional_date(*d.delivery_date);
        if (d.recipient_name) f.recipient_name = *d.recipient_name;
        if (d.delivery_notes) f.delivery_notes = *d.delivery_notes;
        f.event_date = f.delivery_date;
        f.event_notes = f.delivery_notes;
    } else if (status == check_status::CLEARED) {
        f.clearance_date = date_or_today(d.clearance_date);
        f.clearance_notes = d.clearance_notes.value_or(QString()).trimmed();
        f.event_date = f.clearance_date;
        f.event_notes = f.clearance_notes;
    } else {
        f.return_date = date_or_today(d.return_date);
        f.return_notes = d.return_notes.value_or(QString()).trimmed();
        f.event_date = f.return_date;
        f.event_notes = f.return_notes;
    }
    return f;
}

// A returned cheque counts nowhere; bringing it back must not pay an invoice twice.
void check_reactivation(Connection& c, const checks::CheckState& check)
{
    // The cheque is still stored as returned here, so its shares are not part of the reserved
    // amounts and each must fit in full: a share of 300 passes with 300 free and fails with 299.
    // One invoice that falls short refuses the whole cheque.
    const qint64 excluded = check.source == check_source::LEGACY ? check.id : 0;
    for (const auto& [invoice_id, amount] : check.invoices)
        if (CheckStore::_invoice_check_capacity(c, invoice_id, excluded) < amount)
            throw UserError(REACTIVATE_OVER_CAPACITY);
}

// The one path for status changes of both kinds. The order matters: the transition and the
// reactivation are judged on the stored state, the old movement goes before the balance is read,
// and the invoices are refreshed after the row is updated. A throw part-way relies on the
// enclosing write to undo the steps before it.
void change_status(Connection& c, const QString& source, qint64 check_id, const QString& status,
                   const CheckStatusDetails& details)
{
    if (!is_check_status(status)) throw UserError(STATUS_INVALID);
    const std::optional<checks::CheckState> check = checks::find_check(c, source, check_id);
    if (!check) throw UserError(CHECK_NOT_FOUND);
    CheckStore::_validate_check_transition(check->status, status);
    if (check->status == check_status::RETURNED) check_reactivation(c, *check);
    const QString reference = reference_of(check->source);
    // Most changes find no clearance movement; asking first spares compiling
    // the delete and every trigger it would fire.
    if (c.scalar_int(QStringLiteral("SELECT EXISTS(SELECT 1 FROM account_transactions"
                                    " WHERE reference_type = ? AND reference_id = ?)"),
                     reference, check_id)
            .value_or(0) != 0)
        c.execute(QStringLiteral("DELETE FROM account_transactions WHERE reference_type = ? AND reference_id = ?"),
                  reference, check_id);
    const StatusFields f = fields_for(*check, status, details);
    const QString now = local_now_text();
    if (status == check_status::CLEARED) {
        // Any earlier movement of this cheque is gone by now, so the balance does not already
        // carry its clearance. A balance equal to the amount is enough.
        const qint64 balance = store::account_balance(c, check->account_id);
        if (balance < check->amount) throw UserError(CLEARANCE_FUNDS_SHORT);
        // Money leaving the account is stored as a negative amount: a cheque of 500 writes -500.
        c.execute(QStringLiteral("INSERT INTO account_transactions(account_id, amount, entry_kind, description,"
                                 " reference_type, reference_id, transaction_date, created_at)"
                                 " VALUES (?, ?, 'check_clearance', ?, ?, ?, ?, ?)"),
                  check->account_id, -check->amount, QStringLiteral("وصول چک ") + check->check_number, reference,
                  check_id, f.clearance_date, now);
    }
    c.execute(QStringLiteral("UPDATE ") + sql::quote_identifier(QString::fromLatin1(table_of(check->source))) +
                  QStringLiteral(" SET status = ?, delivery_date = ?, recipient_name = ?, delivery_notes = ?,"
                                 " return_date = ?, return_notes = ?, clearance_date = ?, clearance_notes = ?,"
                                 " updated_at = ? WHERE id = ?"),
              status, f.delivery_date, f.recipient_name, f.delivery_notes, f.return_date, f.return_notes,
              f.clearance_date, f.clearance_notes, now, check_id);
    CheckStore::_write_check_history(c, check->source, check_id, check->status, status, f.event_date, f.event_notes,
                                   now);
    for (const auto& [invoice_id, amount] : check->invoices) PurchaseStore::_refresh_invoice_status(c, invoice_id);
}

}  // namespace

void CheckStore::_validate_check_transition(const QString& old_status, const QString& new_status)
{
    validate_check_transition(old_status, new_status);
}

// Without details a clearance or return takes today's date, and a delivery keeps the delivery
// fields already stored.
void CheckStore::update_planned_check_status(qint64 check_id, const QString& status) const
{
    update_planned_check_status(check_id, status, CheckStatusDetails{});
}

void CheckStore::update_planned_check_status(qint64 check_id, const QString& status,
                                           const CheckStatusDetails& details) const
{
    write([&](Connection& c) { change_status(c, check_source::PLANNED, check_id, status, details); });
}

void CheckStore::update_legacy_check_status(qint64 check_id, const QString& status) const
{
    update_legacy_check_status(check_id, status, CheckStatusDetails{});
}

void CheckStore::update_legacy_check_status(qint64 check_id, const QString& status,
                                          const CheckStatusDetails& details) const
{
    write([&](Connection& c) { change_status(c, check_source::LEGACY, check_id, status, details); });
}

// Changes the number, bank and due date, and the notes of a planned cheque's plan. Amount and
// status stay as they are, so shares, movements and invoices are left alone.
void CheckStore::update_managed_check_details(qint64 check_id, const QString& source, const CheckEditValues& values) const
{
    const QString number = values.check_number.trimmed();
    const QString bank = values.bank_name.trimmed();
    const QString due_text = values.due_date.trimmed();
    if (number.isEmpty() || due_text.isEmpty() || bank.isEmpty()) throw UserError(EDIT_FIELDS_REQUIRED);
    const QString due = canonical_local_date(due_text);
    // Any word but planned becomes legacy, so the look-ups and the history line below use one of
    // two known sources.
    const QString kind = source == check_source::PLANNED ? check_source::PLANNED : check_source::LEGACY;
    write([&](Connection& c) {
        const std::optional<checks::CheckState> check = checks::find_check(c, kind, check_id);
        if (!check) throw UserError(CHECK_NOT_FOUND);
        if (check->status == check_status::CLEARED) throw UserError(CLEARED_NOT_EDITABLE);
        // The cheque's own kind and id are passed along, so that keeping its present number does
        // not count as a clash.
        if (checks::number_taken_on_account(c, check->account_id, number, kind, check_id))
            throw UserError(NUMBER_ON_SELECTED_ACCOUNT);
        const QString now = local_now_text();
        if (kind == check_source::PLANNED) {
            c.execute(QStringLiteral("UPDATE planned_checks SET check_number = ?, due_date = ?, updated_at = ?"
                                     " WHERE id = ?"),
                      number, due, now, check_id);
            // Bank name and notes are held by the plan, so this edit shows on every cheque of the
            // same plan.
            c.execute(QStringLiteral("UPDATE check_plans SET bank_name = ?, notes = ?, updated_at = ? WHERE id = ?"),
                      bank, values.notes.trimmed(), now, check->plan_id);
        } else {
            c.execute(QStringLiteral("UPDATE invoice_checks SET check_number = ?, bank_name = ?, due_date = ?,"
                                     " updated_at = ? WHERE id = ?"),
                      number, bank, due, now, check_id);
        }
        // The old and new status are the same, which tells an edit from a change of status in the
        // history.
        _write_check_history(c, kind, check_id, check->status, check->status, today_local_key_text(),
                             QStringLiteral("ویرایش مشخصات چک"), now);
    });
}

// An unknown id is silently ignored. A cleared cheque is refused, so its clearance movement must
// first be removed through a status change.
void CheckStore::delete_planned_check(qint64 check_id) const
{
    write([&](Connection& c) {
        // Read before the delete, because the plan id and the invoices are still needed once the
        // row is gone.
        const std::optional<checks::CheckState> check = checks::find_check(c, check_source::PLANNED, check_id);
        if (!check) return;
        if (check->status == check_status::CLEARED) throw UserError(CLEARED_NOT_DELETABLE);
        c.execute(QStringLiteral("DELETE FROM planned_checks WHERE id = ?"), check_id);
        // Removes the plan only with its last cheque, so it has to follow the delete above. ?1
        // names the same parameter as the first ?, so the plan id is bound once.
        c.execute(QStringLiteral("DELETE FROM check_plans WHERE id = ?"
                                 " AND NOT EXISTS(SELECT 1 FROM planned_checks WHERE plan_id = ?1)"),
                  check->plan_id);
        for (const auto& [invoice_id, amount] : check->invoices) PurchaseStore::_refresh_invoice_status(c, invoice_id);
    });
}
