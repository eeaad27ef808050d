/*
 * Checks, filters and sums up suppliers around their store. list() leaves the text search to the
 * store and narrows by group and state in memory, while filter() does both in memory on rows
 * already read; they share keeps(), so group and state mean the same in both. Creating and
 * updating run the permission check first, then validate(), then the store. Reads ask for no
 * permission.
 */
#include "app/application/services/company_service.h"

#include "app/core/errors.h"
#include "app/infrastructure/repositories/company_repository.h"

namespace {
const QString COMPANY_PERMISSION = QStringLiteral("companies.manage");

// The store's search folds ASCII letters only, as the engine's LIKE does.
QString ascii_folded(const QString& text)
{
    // 'A' is 65 and becomes 97, 'a'. Other letters stay as they are, so É does not match é.
    // QString::toLower() would fold those too, and filter() would then find rows that the store's
    // search does not.
    QString folded = text;
    for (QChar& ch : folded)
        if (ch >= QLatin1Char('A') && ch <= QLatin1Char('Z')) ch = QChar(ch.unicode() + 32);
    return folded;
}

// No group id lets all groups through. For the state, "inactive" makes the left side of the
// comparison false, so the row stays when is_active is false too; "all" skips that comparison.
bool keeps(const Company& company, std::optional<qint64> group_id, const QString& status)
{
    if (group_id && company.group_id != group_id) return false;
    return status == QLatin1String("all") || (status == QLatin1String("active")) == company.is_active;
}
}  // namespace

CompanyService::CompanyService(std::shared_ptr<CompanyRepository> repository, AccessGuard guard)
    : m_repository(require_dependency(std::move(repository))),
      m_guard(std::move(guard))
{
}

std::vector<Company> CompanyService::list(const QString& search, std::optional<qint64> group_id,
                                          const QString& status) const
{
    std::vector<Company> kept;
    for (Company& company : m_repository->list(search))
        if (keeps(company, group_id, status)) kept.push_back(std::move(company));
    return kept;
}

std::vector<Company> CompanyService::names(const QString& status) const
{
    // Differs from list() in how it reads the status: here any word but "active" keeps all rows,
    // where list() would take an unknown word as the inactive ones.
    std::vector<Company> kept;
    for (Company& company : m_repository->names())
        if (status != QLatin1String("active") || company.is_active) kept.push_back(std::move(company));
    return kept;
}

std::optional<Company> CompanyService::get(qint64 company_id) const { return m_repository->get(company_id); }

std::vector<CompanyGroup> CompanyService::groups(bool include_inactive) const
{
    return m_repository->groups(include_inactive);
}

qint64 CompanyService::create_group(const QString& name) const
{
    m_guard.require(COMPANY_PERMISSION);
    return m_repository->create_group(name);
}

void CompanyService::rename_group(qint64 group_id, const QString& name) const
{
    m_guard.require(COMPANY_PERMISSION);
    m_repository->update_group(group_id, name);
}

void CompanyService::set_group_active(qint64 group_id, bool active) const
{
    m_guard.require(COMPANY_PERMISSION);
    m_repository->set_group_active(group_id, active);
}

bool CompanyService::can_manage() const { return m_guard.allows(COMPANY_PERMISSION); }

// Works on a copy and trims the name in it, so callers must store the returned values and not
// their argument. A name of spaces alone becomes empty and is refused. Both limits are allowed: 0
// and 3650 days pass, -1 and 3651 do not.
CompanyValues CompanyService::validate(const CompanyValues& values)
{
    CompanyValues clean = values;
    clean.name = values.name.trimmed();
    if (clean.name.isEmpty()) throw UserError(QStringLiteral("نام شرکت پخش را وارد کنید."));
    if (clean.default_due_days < 0 || clean.default_due_days > 3650)
        throw UserError(QStringLiteral("مهلت پرداخت باید بین صفر تا ۳۶۵۰ روز باشد."));
    return clean;
}

qint64 CompanyService::create(const CompanyValues& values) const
{
    m_guard.require(COMPANY_PERMISSION);
    const CompanyValues clean = validate(values);
    try {
        return m_repository->create(clean);
    } catch (const ConstraintError& e) {
        // A breach of uniqueness becomes a message the user can act on. Any other constraint error
        // goes on unchanged, since the text about a taken name would be wrong for it.
        if (e.is_unique()) throw UserError(QStringLiteral("شرکتی با این نام قبلاً ثبت شده است."));
        throw;
    }
}

void CompanyService::update(qint64 company_id, const CompanyValues& values) const
{
    m_guard.require(COMPANY_PERMISSION);
    m_repository->update(company_id, validate(values));
}

void CompanyService::set_active(qint64 company_id, bool active) const
{
    m_guard.require(COMPANY_PERMISSION);
    m_repository->set_active(company_id, active);
}

CompanyProfile CompanyService::profile(qint64 company_id) const
{
    std::optional<Company> company = m_repository->get(company_id);
    // Tested before the invoices and cheques are read, so an unknown id costs one read and the
    // optional is not opened while empty.
    if (!company) throw UserError(QStringLiteral("شرکت پیدا نشد."));
    return {.company = std::move(*company),
            .invoices = m_repository->invoices(company_id),
            .checks = m_repository->checks(company_id)};
}

// The defaults of list() apply: no search, any group, active suppliers.
CompanySummary CompanyService::summary() const { return summarize(list()); }

CompanySummary CompanyService::summarize(const std::vector<Company>& companies)
{
    CompanySummary totals;
    for (const Company& company : companies) {
        // summary() passes active rows already, but this method is public and may be given a mixed
        // list. An active supplier owing 100 beside an inactive one owing 50 adds 100 to the debt
        // and 1 to the count.
        if (!company.is_active) continue;
        ++totals.active_count;
        totals.debt_amount += company.debt_amount;
        totals.open_invoice_count += company.open_invoice_count;
        totals.pending_check_amount += company.pending_check_amount;
    }
    return totals;
}

std::vector<Company> CompanyService::filter(const std::vector<Company>& companies, const QString& search,
                                            std::optional<qint64> group_id, const QString& status)
{
    // Folded once, outside the row test. " Abc " becomes "abc" and is found in "XABCY", which
    // folds to "xabcy"; blank input keeps all rows that pass keeps().
    const QString needle = ascii_folded(search.trimmed());
    const auto found = [&](const Company& c) {
        if (needle.isEmpty()) return true;
        for (const QString* field : {&c.name, &c.phone, &c.mobile, &c.contact_name, &c.national_id})
            if (ascii_folded(*field).contains(needle)) return true;
        // A supplier without a group name is searched as empty text, which cannot contain the
        // needle, as that is not empty at this point.
        return ascii_folded(c.group_name.value_or(QString())).contains(needle);
    };
    // Rows are copied, not moved as in list(), because the caller keeps its full list for the next
    // filtering. Their order stays.
    std::vector<Company> kept;
    for (const Company& company : companies)
        if (found(company) && keeps(company, group_id, status)) kept.push_back(company);
    return kept;
}
