/*
 * Declares the supplier calls, in which companies and groups can be created, changed and switched
 * active or inactive but not removed.
 */
#pragma once
// Persistence boundary of suppliers: forwards to the pharmacy store.

#include "app/domain/records/supplier_records.h"

#include <memory>
#include <optional>
#include <vector>

class Database;

class CompanyRepository {
public:
    explicit CompanyRepository(std::shared_ptr<Database> database);

    const std::shared_ptr<Database>& database() const { return m_database; }

    std::vector<Company> list(const QString& search = QString()) const;
    std::vector<Company> names() const;
    std::optional<Company> get(qint64 company_id) const;
    // Inactive groups are left out unless the caller asks for them with true.
    std::vector<CompanyGroup> groups(bool include_inactive = false) const;
    qint64 create_group(const QString& name) const;
    void update_group(qint64 group_id, const QString& name) const;
    void set_group_active(qint64 group_id, bool active) const;
    qint64 create(const CompanyValues& values) const;
    void update(qint64 company_id, const CompanyValues& values) const;
    void set_active(qint64 company_id, bool active) const;
    std::vector<PurchaseInvoice> invoices(qint64 company_id) const;
    std::vector<CompanyCheck> checks(qint64 company_id) const;

private:
    // Shared with whoever else holds the database, so destroying this repository does not close it
    // under them.
    std::shared_ptr<Database> m_database;
};
