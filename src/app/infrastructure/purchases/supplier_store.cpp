/*
 * Keeps suppliers and their groups, and adds up what was bought from each supplier, what is still
 * owed and which checks are pending. One query builds the full supplier rows, and get_company
 * picks its row from that same list, so both give the same figures. Suppliers and groups are
 * switched on and off by a flag; nothing here deletes them. Texts are trimmed before they are
 * stored, and where a write is wrapped in unique_as_user_error, a duplicate name comes back as a
 * message for the user.
 */
#include "app/infrastructure/purchases/supplier_store.h"

#include "app/core/clock.h"
#include "app/infrastructure/purchases/invoice_figures.h"
#include "app/domain/records/supplier_records.h"

#include <algorithm>

namespace {

const QString GROUP_NAME_REQUIRED = QStringLiteral("نام گروه الزامی است.");
// Thrown when adding a group; renaming one into an existing name uses the next message for the
// same uniqueness error.
const QString GROUP_EXISTS = QStringLiteral("این گروه قبلاً ثبت شده است.");
const QString GROUP_NAME_EXISTS = QStringLiteral("این نام گروه قبلاً ثبت شده است.");
// Used when a supplier is put into a group on its own; saving the whole supplier reports
// GROUP_NOT_VALID.
const QString GROUP_NOT_ACTIVE = QStringLiteral("گروه انتخابی فعال نیست.");
const QString COMPANY_NAME_REQUIRED = QStringLiteral("نام شرکت الزامی است.");
const QString GROUP_NOT_VALID = QStringLiteral("گروه انتخابی معتبر و فعال نیست.");
const QString COMPANY_EXISTS = QStringLiteral("شرکتی با این نام قبلاً ثبت شده است.");

// Each supplier's sums come from the kept figures alone and its last purchase
// from the supplier and date index, both read in supplier order with no sort.
QString company_list_query()
{
    // Every subquery is grouped to one row per supplier before it is joined. Joined raw, 3
    // invoices and 2 checks would make 6 rows and inflate the sums. The LEFT JOINs with COALESCE
    // keep suppliers without purchases, with zeros. A comparison yields 1 or 0, so remaining
    // amounts of 500, 0 and 200 give an open_invoice_count of 2. Pending checks come from two
    // tables through UNION ALL, because a plain UNION would merge two checks of one supplier with
    // equal amounts.
    return QStringLiteral(
               "SELECT c.*, g.name AS group_name, g.is_active AS group_is_active,"
               " COALESCE(s.invoice_count, 0) AS invoice_count, COALESCE(s.total_purchase, 0) AS total_purchase,"
               " COALESCE(s.debt_amount, 0) AS debt_amount, COALESCE(s.open_invoice_count, 0) AS open_invoice_count,"
               " COALESCE(d.last_purchase_date, '') AS last_purchase_date,"
               " COALESCE(k.pending_check_amount, 0) AS pending_check_amount,"
               " COALESCE(k.pending_check_count, 0) AS pending_check_count"
               " FROM companies c"
               " LEFT JOIN company_groups g ON g.id = c.group_id"
               " LEFT JOIN (SELECT inv.company_id, COUNT(*) AS invoice_count, SUM(inv.total_amount) AS total_purchase,"
               "   SUM(inv.remaining_amount) AS debt_amount, SUM(inv.remaining_amount > 0) AS open_invoice_count FROM ") +
           store::kept_invoice_sums_table() +
           QStringLiteral(
               " inv GROUP BY inv.company_id) s ON s.company_id = c.id"
               " LEFT JOIN (SELECT pi.company_id, MAX(pi.invoice_date) AS last_purchase_date"
               "   FROM purchase_invoices pi GROUP BY pi.company_id) d ON d.company_id = c.id"
               " LEFT JOIN (SELECT company_id, SUM(amount) AS pending_check_amount, COUNT(*) AS pending_check_count"
               "   FROM (SELECT pi.company_id, ic.amount FROM invoice_checks ic"
               "     JOIN purchase_invoices pi ON pi.id = ic.invoice_id WHERE ic.status IN ('waiting', 'delivered')"
               "    UNION ALL SELECT cp.company_id, pc.amount FROM planned_checks pc"
               "     JOIN check_plans cp ON cp.id = pc.plan_id WHERE pc.status IN ('waiting', 'delivered'))"
               "   GROUP BY company_id) k ON k.company_id = c.id"
               " WHERE ?1 = '' OR c.name LIKE ?2 ESCAPE '\\' OR c.phone LIKE ?2 ESCAPE '\\'"
               "  OR c.mobile LIKE ?2 ESCAPE '\\' OR c.contact_name LIKE ?2 ESCAPE '\\'"
               "  OR c.national_id LIKE ?2 ESCAPE '\\' OR COALESCE(g.name, '') LIKE ?2 ESCAPE '\\'"
               " ORDER BY c.is_active DESC, c.name COLLATE NOCASE, c.id");
}

Company read_company(const SQLite::Statement& st)
{
    // Stays empty when the supplier has no group, which keeps that case apart from a group that is
    // switched off.
    std::optional<bool> group_active;
    if (!sql::is_null(st, "group_is_active")) group_active = sql::boolean(st, "group_is_active");
    // Reads by column name, so it needs every alias that company_list_query sets. The group's
    // columns are renamed there, which leaves id, name and is_active to mean the supplier's own.
    return Company{.id = sql::int64(st, "id"),
                   .name = sql::text(st, "name"),
                   .phone = sql::text(st, "phone"),
                   .description = sql::text(st, "description"),
                   .is_active = sql::boolean(st, "is_active"),
                   .created_at = sql::text(st, "created_at"),
                   .updated_at = sql::text(st, "updated_at"),
                   .group_id = sql::opt_int64(st, "group_id"),
                   .contact_name = sql::text(st, "contact_name"),
                   .mobile = sql::text(st, "mobile"),
                   .national_id = sql::text(st, "national_id"),
                   .address = sql::text(st, "address"),
                   .default_due_days = sql::int64(st, "default_due_days"),
                   .group_name = sql::opt_text(st, "group_name"),
                   .group_is_active = group_active,
                   .invoice_count = sql::int64(st, "invoice_count"),
                   .total_purchase = sql::int64(st, "total_purchase"),
                   .debt_amount = sql::int64(st, "debt_amount"),
                   .open_invoice_count = sql::int64(st, "open_invoice_count"),
                   .pending_check_amount = sql::int64(st, "pending_check_amount"),
                   .pending_check_count = sql::int64(st, "pending_check_count"),
                   .last_purchase_date = sql::text(st, "last_purchase_date")};
}

// Runs a write and turns the engine's uniqueness error into the caller's message.
template <class F>
auto unique_as_user_error(const QString& message, F&& body)
{
    try {
        // Returning the call works for bodies with and without a result, so creating and updating
        // share this wrapper.
        return body();
    } catch (const ConstraintError& e) {
        // Just the uniqueness error gets the caller's message; other constraint errors go on
        // unchanged, since that message would be false for them.
        if (e.is_unique()) throw UserError(message);
        throw;
    }
}

}  // namespace

std::vector<Company> SupplierStore::list_companies(const QString& search) const
{
    // Trimmed first, so a search of spaces becomes empty and lists every supplier.
    const QString needle = search.trimmed();
    return read([&](Connection& c) {
        std::vector<Company> rows;
        // The bare needle is ?1 and serves to test for an empty search; the pattern is ?2 and is
        // compared with the name, phone, mobile, contact, national id and group name. A hit in any
        // one of them is enough.
        SQLite::Statement st = c.query(company_list_query(), needle, sql::like_contains(needle));
        while (st.executeStep()) rows.push_back(read_company(st));
        return rows;
    });
}

// A light list without the joins and sums of list_companies. Id, name and active flag are filled
// in; the other fields keep their defaults, so they must not be read as real figures.
std::vector<Company> SupplierStore::list_company_names() const
{
    return read([](Connection& c) {
        std::vector<Company> rows;
        SQLite::Statement st = c.query(
            QStringLiteral("SELECT id, name, is_active FROM companies ORDER BY is_active DESC, name COLLATE NOCASE, id"));
        while (st.executeStep()) {
            Company company;
            // Read by position, so these numbers must follow the column order of the SELECT above.
            company.id = st.getColumn(0).getInt64();
            company.name = QString::fromUtf8(st.getColumn(1).getText());
            company.is_active = st.getColumn(2).getInt() != 0;
            rows.push_back(std::move(company));
        }
        return rows;
    });
}

std::optional<Company> SupplierStore::get_company(qint64 company_id) const
{
    // Builds the whole list to find one supplier, so the cost grows with the number of suppliers;
    // avoid calling it in a loop. The list has no filter on the active flag, so inactive suppliers
    // are found too.
    const std::vector<Company> all = list_companies();
    const auto it = std::find_if(all.begin(), all.end(), [&](const Company& co) { return co.id == company_id; });
    if (it == all.end()) return std::nullopt;
    return *it;
}

std::vector<CompanyGroup> SupplierStore::list_company_groups(bool include_inactive) const
{
    return read([&](Connection& c) {
        std::vector<CompanyGroup> rows;
        // The flag is bound into the condition itself: when true it lets every group through,
        // otherwise is_active decides. The count is a subquery per group, so a group without
        // suppliers still appears with 0, and inactive suppliers are counted as well.
        SQLite::Statement st = c.query(
            QStringLiteral("SELECT g.*, (SELECT COUNT(*) FROM companies c WHERE c.group_id = g.id) AS company_count"
                           " FROM company_groups g WHERE ?1 OR g.is_active = 1"
                           " ORDER BY g.is_active DESC, g.name COLLATE NOCASE, g.id"),
            include_inactive);
        while (st.executeStep())
            rows.push_back({.id = sql::int64(st, "id"),
                            .name = sql::text(st, "name"),
                            .is_active = sql::boolean(st, "is_active"),
                            .created_at = sql::text(st, "created_at"),
                            .updated_at = sql::text(st, "updated_at"),
                            .company_count = sql::int64(st, "company_count")});
        return rows;
    });
}

qint64 SupplierStore::create_company_group(const QString& name) const
{
    // Trimmed before the test and the insert, so spaces alone are refused and a name with stray
    // spaces around it meets the same uniqueness rule as the clean one.
    const QString clean = name.trimmed();
    if (clean.isEmpty()) throw UserError(GROUP_NAME_REQUIRED);
    const QString now = local_now_text();
    // Wraps the entire write, so the error has already left the transaction when it is turned into
    // a message.
    return unique_as_user_error(GROUP_EXISTS, [&] {
        return write([&](Connection& c) {
            c.execute(QStringLiteral("INSERT INTO company_groups(name, is_active, created_at, updated_at)"
                                     " VALUES (?, 1, ?, ?)"),
                      clean, now, now);
            // Passed out through both write and the wrapper as the new group's id.
            return c.last_insert_id();
        });
    });
}

void SupplierStore::update_company_group(qint64 group_id, const QString& name) const
{
    const QString clean = name.trimmed();
    if (clean.isEmpty()) throw UserError(GROUP_NAME_REQUIRED);
    unique_as_user_error(GROUP_NAME_EXISTS, [&] {
        write([&](Connection& c) {
            // An id that matches no group changes nothing and raises no error.
            c.execute(QStringLiteral("UPDATE company_groups SET name = ?, updated_at = ? WHERE id = ?"), clean,
                      local_now_text(), group_id);
        });
    });
}

void SupplierStore::set_company_group_active(qint64 group_id, bool active) const
{
    write([&](Connection& c) {
        // Suppliers keep their group_id when a group is switched off; the supplier list then shows
        // the group with group_is_active false.
        c.execute(QStringLiteral("UPDATE company_groups SET is_active = ?, updated_at = ? WHERE id = ?"), active,
                  local_now_text(), group_id);
    });
}

void SupplierStore::assign_company_group(qint64 company_id, std::optional<qint64> group_id) const
{
    write([&](Connection& c) {
        // Without a group id the test is skipped and the supplier is taken out of its group. A
        // group that does not exist reads as 0 and is refused just like an inactive one.
        if (group_id && c.scalar_int(QStringLiteral("SELECT is_active FROM company_groups WHERE id = ?"), *group_id)
                                .value_or(0) != 1)
            throw UserError(GROUP_NOT_ACTIVE);
        c.execute(QStringLiteral("UPDATE companies SET group_id = ?, updated_at = ? WHERE id = ?"), group_id,
                  local_now_text(), company_id);
    });
}

qint64 SupplierStore::create_company(const CompanyValues& v) const
{
    // One reading of the clock serves both created_at and updated_at.
    const QString now = local_now_text();
    return write([&](Connection& c) {
        // New suppliers start active. The two times are bound ahead of the group id, following the
        // column list and not the order of the fields in the values. Negative due days are stored
        // as 0: -5 becomes 0, while 30 stays 30.
        c.execute(QStringLiteral("INSERT INTO companies(name, phone, description, is_active, created_at, updated_at,"
                                 " group_id, contact_name, mobile, national_id, address, default_due_days)"
                                 " VALUES (?, ?, ?, 1, ?, ?, ?, ?, ?, ?, ?, ?)"),
                  v.name.trimmed(), v.phone.trimmed(), v.description.trimmed(), now, now, v.group_id,
                  v.contact_name.trimmed(), v.mobile.trimmed(), v.national_id.trimmed(), v.address.trimmed(),
                  std::max<qint64>(0, v.default_due_days));
        return c.last_insert_id();
    });
}

void SupplierStore::update_company(qint64 company_id, const CompanyValues& v) const
{
    // The trimmed name is both what is tested for emptiness and what is stored.
    const QString name = v.name.trimmed();
    if (name.isEmpty()) throw UserError(COMPANY_NAME_REQUIRED);
    unique_as_user_error(COMPANY_EXISTS, [&] {
        write([&](Connection& c) {
            // Tested on every save, also when the group is unchanged. A supplier whose group has
            // since been switched off can be saved with another active group or with none, but not
            // with the old one.
            if (v.group_id &&
                c.scalar_int(QStringLiteral("SELECT is_active FROM company_groups WHERE id = ?"), *v.group_id)
                        .value_or(0) != 1)
                throw UserError(GROUP_NOT_VALID);
            // Replaces all the editable fields at once, so the caller has to fill in the unchanged
            // ones too, or they are overwritten. The active flag and created_at are left alone.
            c.execute(QStringLiteral("UPDATE companies SET name = ?, group_id = ?, contact_name = ?, phone = ?,"
                                     " mobile = ?, national_id = ?, address = ?, default_due_days = ?,"
                                     " description = ?, updated_at = ? WHERE id = ?"),
                      name, v.group_id, v.contact_name.trimmed(), v.phone.trimmed(), v.mobile.trimmed(),
                      v.national_id.trimmed(), v.address.trimmed(), std::max<qint64>(0, v.default_due_days),
                      v.description.trimmed(), local_now_text(), company_id);
        });
    });
}

void SupplierStore::set_company_active(qint64 company_id, bool active) const
{
    write([&](Connection& c) {
        // Changes the flag and the time alone: the supplier's invoices and checks stay, and the
        // supplier moves behind the active ones in both supplier lists.
        c.execute(QStringLiteral("UPDATE companies SET is_active = ?, updated_at = ? WHERE id = ?"), active,
                  local_now_text(), company_id);
    });
}

std::vector<CompanyCheck> SupplierStore::list_company_checks(qint64 company_id) const
{
    return read([&](Connection& c) {
        std::vector<CompanyCheck> rows;
        // Joins two kinds of check into one list. A UNION takes its column names from the first
        // SELECT, so the aliases are set there and the second must keep the same order; the ORDER
        // BY sorts the combined rows. Unlike the pending sums in the supplier list, checks of
        // every status are included.
        SQLite::Statement st = c.query(
            QStringLiteral("SELECT 'legacy' AS source, ic.id AS id, ic.check_number AS check_number,"
                           " ic.bank_name AS bank_name, ic.amount AS amount, ic.due_date AS due_date,"
                           " ic.status AS status FROM invoice_checks ic JOIN purchase_invoices pi ON pi.id = ic.invoice_id"
                           " WHERE pi.company_id = ?1"
                           " UNION ALL SELECT 'planned', pc.id, pc.check_number, cp.bank_name, pc.amount, pc.due_date,"
                           " pc.status FROM planned_checks pc JOIN check_plans cp ON cp.id = pc.plan_id"
                           " WHERE cp.company_id = ?1"
                           " ORDER BY due_date DESC, id DESC"),
            company_id);
        while (st.executeStep())
            rows.push_back({.source = sql::text(st, "source"),
                            .id = sql::int64(st, "id"),
                            .check_number = sql::text(st, "check_number"),
                            .bank_name = sql::text(st, "bank_name"),
                            .amount = sql::int64(st, "amount"),
                            .due_date = sql::text(st, "due_date"),
                            .status = sql::text(st, "status")});
        return rows;
    });
}
