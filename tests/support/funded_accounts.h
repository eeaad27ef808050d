#pragma once
// Store fixtures for the money areas: a fresh pharmacy file and accounts with
// an opening balance, written straight into the tables.

#include "app/infrastructure/sqlite_database.h"
#include "support/account_builders.h"

#include <QString>
#include <QtGlobal>

#include <memory>
#include <vector>

// An account of the given kind ("cash", "bank", "pos") with an "opening" movement of `opening` rials.
qint64 insert_account(const Database& db, const QString& name, const QString& type = QStringLiteral("cash"),
                      qint64 opening = 0);
void set_account_active(const Database& db, qint64 account_id, bool active);

struct MovementRow {
    qint64 account_id = 0;
    qint64 amount = 0;
    QString entry_kind;
    QString description;
    QString transaction_date;
};

// The movements one record owns, by id.
std::vector<MovementRow> movements_for(const Database& db, const QString& reference_type, qint64 reference_id);
