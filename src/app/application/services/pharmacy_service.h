#pragma once
// The catalog of pharmacies as the rest of the program sees it. Built once at
// start-up; after every sign-in the shell hands it the signed-in user, whose
// username becomes the actor of the catalog's audit rows.

#include "app/application/services/access_guard.h"
#include "app/domain/records/catalog_records.h"

#include <QString>
#include <QtGlobal>

#include <memory>
#include <optional>
#include <vector>

class PharmacyRepository;

class PharmacyService {
public:
    explicit PharmacyService(std::shared_ptr<PharmacyRepository> repository,
                             const QString& actor = QStringLiteral("system"),
                             AccessGuard guard = AccessGuard(nullptr));  // before sign-in: reads only

    PharmacyRepository& repository() const { return *m_repository; }
    const QString& actor() const { return m_actor; }
    // The signed-in user: actor and rights in one step.
    void sign_in(const std::shared_ptr<const UserSession>& session);

    std::vector<Pharmacy> list(bool include_inactive = false) const;
    std::optional<Pharmacy> get(qint64 pharmacy_id) const;
    Pharmacy current() const;
    Pharmacy select(qint64 pharmacy_id) const;
    qint64 create(const PharmacyValues& values) const;
    void update(qint64 pharmacy_id, const PharmacyValues& values) const;
    void set_active(qint64 pharmacy_id, bool active) const;
    QString database_path(qint64 pharmacy_id) const;
    std::vector<PharmacySummary> summaries() const;

private:
    std::shared_ptr<PharmacyRepository> m_repository;
    QString m_actor;
    AccessGuard m_guard;
};
