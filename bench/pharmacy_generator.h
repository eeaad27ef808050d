#pragma once
// A synthetic pharmacy of several years, written through the store's own
// operations so that every trigger of the store and the ledger runs. The same
// plan and seed give the same books.

#include "app/application/services/access_guard.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cstdint>
#include <vector>

struct GeneratorPlan {
    int months = 120;  // from the first day of 1394
    int suppliers = 200;
    int invoices = 40000;
    int payments = 60000;
    int cheques = 20000;  // in plans of two cheques over two invoices
    int expenses = 20000;
    int loans = 50;
    int transfer_every_days = 7;
    int scale = 1;  // the opening money grows with the books, so a larger plan never runs short
};

GeneratorPlan full_plan();
GeneratorPlan smoke_plan();
// The ten-year plan with k times its years and documents (the same suppliers);
// it ends where the ten-year plan ends.
GeneratorPlan scaled_plan(int k);
// The last `years` years of the ten-year plan at its rates, for timing the
// generator on a file of a year or two.
GeneratorPlan years_plan(int years);

struct GeneratorResult {
    qint64 operations = 0;  // store operations, each one transaction
    qint64 movements = 0;   // account movements in the file afterwards
    double seconds = 0;
    double operations_per_second() const { return seconds > 0 ? double(operations) / seconds : 0; }

    // What the measurements work on.
    qint64 cash_account_id = 0;
    std::vector<qint64> bank_account_ids;
    QString measured_account_name;  // the account whose movements are listed
    qint64 supplier_id = 0;
};

// What the measurements need of a file generated before; no rate.
GeneratorResult describe_pharmacy(const QString& path);

// A digest of the books' own tables, row by row in storage order; the ledger's
// tables are left out, since their entry numbers and time stamps are the engine's.
QByteArray content_digest(const QString& path);

// Writes the pharmacy into a new file at `path` (an existing file is replaced).
GeneratorResult generate_pharmacy(const QString& path, const GeneratorPlan& plan, std::uint64_t seed);

// The guard of an owner, the user the generator writes as.
AccessGuard owner_guard();
