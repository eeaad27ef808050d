/*
 * Serves supplier data by forwarding each call to one of two stores of the same database.
 * Companies, their groups and their cheques come from the supplier store, while a company's
 * invoices come from the purchase store. Nothing is combined or cached here, so each call reads or
 * writes through the store afresh.
 */
#include "app/infrastructure/repositories/company_repository.h"
#include "app/infrastructure/purchases/supplier_store.h"
#include "app/infrastructure/purchases/purchase_store.h"

CompanyRepository::CompanyRepository(std::shared_ptr<Database> database)
    : m_database(require_store(std::move(database)))
{
}

std::vector<Company> CompanyRepository::list(const QString& search) const { return m_database->suppliers().list_companies(search); }

// Takes no search text and uses a store call of its own rather than filtering the result of list.
std::vector<Company> CompanyRepository::names() const { return m_database->suppliers().list_company_names(); }

std::optional<Company> CompanyRepository::get(qint64 company_id) const { return m_database->suppliers().get_company(company_id); }

std::vector<CompanyGroup> CompanyRepository::groups(bool include_inactive) const
{
    return m_database->suppliers().list_company_groups(include_inactive);
}

qint64 CompanyRepository::create_group(const QString& name) const
{
    return m_database->suppliers().create_company_group(name);
}

void CompanyRepository::update_group(qint64 group_id, const QString& name) const
{
    m_database->suppliers().update_company_group(group_id, name);
}

// A group is switched on or off by a flag; this class offers no way to delete one.
void CompanyRepository::set_group_active(qint64 group_id, bool active) const
{
    m_database->suppliers().set_company_group_active(group_id, active);
}

qint64 CompanyRepository::create(const CompanyValues& values) const { return m_database->suppliers().create_company(values); }

void CompanyRepository::update(qint64 company_id, const CompanyValues& values) const
{
    m_database->suppliers().update_company(company_id, values);
}

// One method serves both directions: true activates the company and false deactivates it.
void CompanyRepository::set_active(qint64 company_id, bool active) const
{
    m_database->suppliers().set_company_active(company_id, active);
}

// The only call here that leaves the supplier store, which is why the purchase store's header is
// included above.
std::vector<PurchaseInvoice> CompanyRepository::invoices(qint64 company_id) const
{
    return m_database->purchases().list_purchase_invoices(company_id);
}

std::vector<CompanyCheck> CompanyRepository::checks(qint64 company_id) const
{
    return m_database->suppliers().list_company_checks(company_id);
}
