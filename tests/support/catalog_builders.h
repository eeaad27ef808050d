#pragma once
// Builders for catalog tests: a fresh catalog file, sessions, and rows written
// straight into a pharmacy file so summaries have books to read.

#include "app/application/services/access_guard.h"
#include "app/domain/auth.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <memory>
#include <vector>

// "portfolio.db" inside a fresh folder of its own.
QString fresh_catalog_path();

// Every row of every table of a catalog (or any file), one text line per row, by table.
QStringList catalog_rows(const QString& catalog);

// The one session builder of the tests.
UserSession session_of(const QString& role, const QString& username = QStringLiteral("admin"),
                       std::optional<QSet<QString>> custom_permissions = std::nullopt);
// A service's guard for a user of that role; tests of the rules run as the owner.
AccessGuard guard_of(const QString& role);
AccessGuard owner_guard();

class AuthService;
class PharmacyService;

// The owner "maryam" signed in to the pharmacies' catalog, made first when
// the catalog has no users yet.
struct SignedInOwner {
    std::shared_ptr<AuthService> auth;
    std::shared_ptr<const UserSession> session;
};
SignedInOwner sign_in_owner(PharmacyService& pharmacies);

// Writes rows into one pharmacy file through its store's connection.
class PharmacyBooks {
public:
    explicit PharmacyBooks(const QString& path);

    qint64 add_account(const QString& type, qint64 balance, bool active = true);
    void add_sale(qint64 cash, qint64 pos, qint64 insurance, qint64 discounts, qint64 returns);
    void add_expense(qint64 account_id, qint64 amount, const QString& status = QStringLiteral("active"));
    qint64 add_invoice(qint64 total);
    void add_payment(qint64 invoice_id, qint64 account_id, qint64 amount, qint64 discount);
    void add_invoice_check(qint64 invoice_id, qint64 account_id, qint64 amount, const QString& status);
    // One planned cheque paying `allocated` of each listed invoice.
    void add_planned_check(qint64 account_id, const QString& status, const std::vector<std::pair<qint64, qint64>>& allocated);

private:
    QString m_path;
    qint64 m_serial = 0;
};
