#pragma once
// Suppliers and supplier groups of one pharmacy file.
// Each operation is one transaction on the calling thread's connection.

#include "app/infrastructure/store/area_store.h"

#include <QString>
#include <QtGlobal>

#include <optional>
#include <vector>

struct Company;
struct CompanyGroup;
struct CompanyCheck;
struct CompanyValues;

class SupplierStore : public AreaStore {
public:
    using AreaStore::AreaStore;

    std::vector<Company> list_companies(const QString& search = QString()) const;
    // Only id, name and whether active, in the list's order; no invoice figures.
    std::vector<Company> list_company_names() const;
    std::optional<Company> get_company(qint64 company_id) const;
    std::vector<CompanyGroup> list_company_groups(bool include_inactive = false) const;
    qint64 create_company_group(const QString& name) const;
    void update_company_group(qint64 group_id, const QString& name) const;
    void set_company_group_active(qint64 group_id, bool active) const;
    void assign_company_group(qint64 company_id, std::optional<qint64> group_id) const;
    // A taken name is the engine's uniqueness error (ConstraintError), unchanged.
    qint64 create_company(const CompanyValues& values) const;
    void update_company(qint64 company_id, const CompanyValues& values) const;
    void set_company_active(qint64 company_id, bool active) const;
    std::vector<CompanyCheck> list_company_checks(qint64 company_id) const;
};
