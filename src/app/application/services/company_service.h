#pragma once
// Use cases of suppliers: the form's checks, the list filters and the profile.

#include "app/application/services/access_guard.h"
#include "app/domain/records/supplier_records.h"

#include <memory>
#include <optional>
#include <vector>

class CompanyRepository;

class CompanyService {
public:
    explicit CompanyService(std::shared_ptr<CompanyRepository> repository, AccessGuard guard);

    const std::shared_ptr<CompanyRepository>& repository() const { return m_repository; }

    // status: "all", "active", or anything else for the inactive ones.
    // For choosers: id, name and state only, "active" or "all", in the list's order.
    std::vector<Company> names(const QString& status = QStringLiteral("all")) const;
    std::vector<Company> list(const QString& search = QString(), std::optional<qint64> group_id = std::nullopt,
                              const QString& status = QStringLiteral("active")) const;
    std::optional<Company> get(qint64 company_id) const;
    std::vector<CompanyGroup> groups(bool include_inactive = false) const;
    qint64 create_group(const QString& name) const;
    void rename_group(qint64 group_id, const QString& name) const;
    void set_group_active(qint64 group_id, bool active) const;
    bool can_manage() const;
    static CompanyValues validate(const CompanyValues& values);
    qint64 create(const CompanyValues& values) const;
    void update(qint64 company_id, const CompanyValues& values) const;
    void set_active(qint64 company_id, bool active) const;
    CompanyProfile profile(qint64 company_id) const;
    // Over the active suppliers, whatever a list shows.
    CompanySummary summary() const;
    static CompanySummary summarize(const std::vector<Company>& companies);
    // What list() keeps, applied to suppliers read once without search, so a
    // page can filter as the user types without reading the store again.
    static std::vector<Company> filter(const std::vector<Company>& companies, const QString& search,
                                       std::optional<qint64> group_id, const QString& status);

private:
    std::shared_ptr<CompanyRepository> m_repository;
    AccessGuard m_guard;
};
