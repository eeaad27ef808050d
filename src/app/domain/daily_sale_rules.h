#pragma once
// The daily-sale register's pure rules: which records share a business date,
// how shift names compare, and the value record as the store writes it.

#include "app/core/local_dates.h"
#include "app/domain/records/sales_records.h"

#include <QString>

// (year, month, day) of a date text without any calendar check; (0, 0, 0)
// for a text that is not three whole numbers.
LocalDateKey daily_sale_date_key(const QString& date_text);

// A shift name trimmed and case-folded, for the same-date rules.
QString folded_shift_name(const QString& name);

// Keeps the lines that carry an amount or a terminal / insurer, derives the
// totals, insurer names and first due date from them, and gives a record that
// holds a card-terminal or insurance total without lines the one line its
// entry dialog would build, so the posting accounts for all of its money.
DailySaleValues normalize_daily_sale_values(const DailySaleValues& values);

// The checks every write runs first, in their order: the amounts (totals and
// lines), a shift's name, the insurers' name.
void check_daily_sale_values(const DailySaleValues& normalized);
void check_daily_sale_amounts(const DailySaleValues& normalized);
void check_shift_name(const DailySaleValues& normalized);
void check_insurance_name(const DailySaleValues& normalized);

extern const QString NEGATIVE_AMOUNT_MESSAGE;
