#pragma once
// The books the reports page tests read: one bank account, two suppliers
// (one with purchases in the previous period), three days of sales with a cash
// shortage and two insurance claims, one overdue and partly received, and four
// cheques of every status. Today is 1403/03/20.

#include "app/infrastructure/store/sqlite_connection.h"

#include <QtGlobal>

struct ReportsPageBooks {
    qint64 bank = 0;
    qint64 alef = 0;  // "پخش البرز"
    qint64 be = 0;    // "پخش بهار"
};

ReportsPageBooks write_reports_page_books(Connection& c);
