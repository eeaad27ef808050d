#pragma once
// The posting of one daily sale, inside the caller's transaction: it refuses a
// sale whose insurance money was collected, removes everything it wrote for
// the sale before, and writes the movements, card-terminal lines and
// receivables of the sale's current values. The ledger's triggers journal them.

#include "app/infrastructure/store/sqlite_connection.h"

#include <QString>
#include <QtGlobal>

struct DailySaleValues;

namespace sales {

// True while any receipt stands on one of the sale's receivables.
bool has_insurance_receipts(Connection& c, qint64 sale_id);

void sync_daily_sale_ledger(Connection& c, qint64 sale_id, const DailySaleValues& normalized, const QString& now);

}  // namespace sales
