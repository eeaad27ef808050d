#pragma once
// The operations the crash and concurrency tests run against one file:
// transfers, invoice payments and cleared cheques, each reported after it commits.

#include "support/child_process.h"

#include <QString>
#include <QtGlobal>

#include <string>
#include <vector>

class Database;

struct WorkloadBooks {
    QString path;
    qint64 cash_id = 0;
    qint64 bank_id = 0;
    qint64 company_id = 0;
    qint64 invoice_id = 0;  // large enough for every payment
    qint64 cash_opening = 0;
};

// A file with its ledger set up, a funded cash account, a bank account, a supplier and one large invoice.
WorkloadBooks prepare_workload_books(const QString& name);

// The books as a worker's first six arguments, and back.
std::vector<std::string> workload_arguments(const WorkloadBooks& books);
WorkloadBooks workload_from_arguments(const std::vector<std::string>& args);

// A committed operation as reported: kind 'T' (transfer), 'P' (invoice payment) or 'C' (cheque cleared).
struct ReportedOp {
    char kind = 0;
    qint64 id = 0;
    qint64 amount = 0;
    qint64 fee = 0;
};

// Operation `serial` of a worker: serial % 3 picks a transfer from cash to
// bank, a payment of the invoice from cash, or a new one-cheque plan on the
// bank delivered and cleared. `tag` keeps invoice and cheque numbers apart
// between workers. Reports "T id amount fee", "P id amount" or "C id amount".
void run_operation(const Database& db, const WorkloadBooks& books, int serial, const std::string& tag,
                   const Reporter& reporter);

// Reported lines back as operations; any other line (an error) is returned in `others`.
std::vector<ReportedOp> parse_reports(const std::vector<std::string>& lines, std::vector<std::string>* others);
