#pragma once
// The catalog's pharmacies: which pharmacies exist, which file belongs to each,
// which one is current, and what was done to them. Every pharmacy file lies
// inside the data folder; a stored file name is resolved and checked before use.

#include "app/domain/records/catalog_records.h"

#include <QString>
#include <QtGlobal>

#include <optional>
#include <vector>

class Connection;

class PharmacyRepository {
public:
    explicit PharmacyRepository(const QString& catalog_path = QString());  // empty: DEFAULT_PORTFOLIO_PATH()

    const QString& catalog_path() const { return m_catalog_path; }
    const QString& data_root() const { return m_data_root; }

    Connection connect() const;
    void initialize() const;

    std::vector<Pharmacy> list(bool include_inactive = false) const;
    std::optional<Pharmacy> get(qint64 pharmacy_id) const;
    Pharmacy current() const;
    Pharmacy select(qint64 pharmacy_id, const QString& actor = QStringLiteral("system")) const;
    qint64 create(const PharmacyValues& values, const QString& actor = QStringLiteral("system")) const;
    void update(qint64 pharmacy_id, const PharmacyValues& values, const QString& actor = QStringLiteral("system")) const;
    void set_active(qint64 pharmacy_id, bool active, const QString& actor = QStringLiteral("system")) const;

    // Absolute path of a stored file name; refuses one that leads outside the
    // data folder and creates the file's folder when missing.
    QString database_path_from_filename(const QString& filename) const;
    QString database_path(qint64 pharmacy_id) const;

    PharmacySummary summary(qint64 pharmacy_id) const;
    std::vector<PharmacySummary> portfolio_summary() const;

private:
    // The guarded absolute path, without creating anything.
    QString resolve_database_path(const QString& filename) const;
    Pharmacy require_pharmacy(qint64 pharmacy_id) const;

    QString m_catalog_path;
    QString m_data_root;
};
