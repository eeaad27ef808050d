#pragma once
// Records of the purchasing side written straight into a store, so a test
// shows only what it is about. Accounts get their balance as one opening movement.

#include "app/infrastructure/sqlite_database.h"
#include "support/account_builders.h"  // count_rows

#include <QString>
#include <QStringList>
#include <QtGlobal>

qint64 add_account(const Database& db, const QString& name, const QString& type, qint64 balance, bool active = true);
qint64 account_balance(const Database& db, qint64 account_id);
qint64 add_company(const Database& db, const QString& name);
qint64 add_invoice(const Database& db, qint64 company_id, const QString& number, qint64 total,
                   const QString& date = QStringLiteral("۱۴۰۳/۰۱/۱۰"), qint64 due_days = 0);
// A single-invoice cheque as older data holds it.
qint64 add_legacy_check(const Database& db, qint64 invoice_id, qint64 account_id, const QString& number, qint64 amount,
                        const QString& status = QStringLiteral("waiting"),
                        const QString& due_date = QStringLiteral("۱۴۰۳/۰۳/۰۱"));
QString invoice_status(const Database& db, qint64 invoice_id);
// "id:paid:reserved:remaining:available:open" of every invoice through a figures table.
QStringList figures_through(const Database& db, const QString& table);
