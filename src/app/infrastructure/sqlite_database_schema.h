#pragma once
// The file format of a pharmacy store, as constants that initialize() applies.

#include "app/infrastructure/store/sqlite_connection.h"

#include <QString>

#include <array>
#include <vector>

namespace schema {

// Every table, each only when missing.
extern const char* const SCHEMA_SCRIPT;
// Each account's sum of movements, kept in step by triggers on every movement
// written, so a money-out check reads one row instead of summing the account's
// whole history. Worked out anew from the movements at every start-up.
extern const char* const ACCOUNT_BALANCES_SCRIPT;
extern const char* const ACCOUNT_BALANCES_REFRESH;

// The indexes, made when missing once the column upgrades have run.
struct IndexDefinition {
    const char* name;
    const char* table;
    std::array<const char*, 5> columns;  // unused places are null
    bool odd_dates_only = false;         // only rows whose first column is an odd date text
};
extern const std::array<IndexDefinition, 54> INDEXES;

// True for a date text that is not "yyyy/MM/dd" in Persian digits of a day
// that every Solar Hijri year from 1000 to 1899 has (Esfand 30 is odd). Every
// other text reads as the day it spells and sorts as that day, so a read by a
// date needs to look at no more than these, which an index of them holds.
QString odd_date_condition(const QString& column);

// An index on the first columns of a wider one: every read it served takes the
// wider one, and every row written paid for both. Dropped once the wider one is there.
struct RetiredIndex {
    const char* name;
    const char* replaced_by;
};
extern const std::array<RetiredIndex, 5> RETIRED_INDEXES;

// The tables whose rows the audit log follows, in the order their triggers are made.
extern const std::array<const char*, 12> AUDITED_TABLES;

// "CREATE TRIGGER IF NOT EXISTS audit_<table>_{created,updated,deleted}" for every audited table.
std::vector<QString> audit_trigger_statements();

// The supplier groups of a new (or emptied) group table, in their order.
extern const std::array<const char*, 6> SUPPLIER_GROUP_SEEDS;

}  // namespace schema
