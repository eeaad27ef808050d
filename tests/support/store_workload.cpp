/*
 * Runs a repeating mix of money operations against one prepared store and reports each as a line
 * of text that a parent process can check later. prepare_workload_books creates the accounts, the
 * supplier and the invoice; their path and ids travel to a worker as arguments; the worker calls
 * run_operation with rising serials, and parse_reports reads its lines back. A line is written
 * after the store calls behind it have returned, so a missing line does not prove that nothing was
 * stored: a killed worker can stop between the two.
 */
#include "support/store_workload.h"

#include "app/core/local_dates.h"
#include "app/infrastructure/purchases/supplier_store.h"
#include "app/infrastructure/purchases/purchase_store.h"
#include "app/infrastructure/checks/check_store.h"
#include "app/infrastructure/accounts/account_store.h"
#include "app/domain/records/check_records.h"
#include "app/domain/records/purchase_records.h"
#include "app/domain/records/supplier_records.h"
#include "app/infrastructure/sqlite_database.h"
#include "support/account_builders.h"
#include "support/ledger_rows.h"

#include <sstream>
#include <stdexcept>

WorkloadBooks prepare_workload_books(const QString& name)
{
    // This handle ends with the function. Only the path and the ids leave it, and each worker
    // opens the file for itself.
    const FreshLedger store = fresh_ledger(name);
    const Database& db = *store.database;
    WorkloadBooks books{.path = db.path(), .cash_opening = 1000000000000LL};
    books.cash_id = db.accounts().create_account(cash_account(QStringLiteral("صندوق"), books.cash_opening));
    books.bank_id = db.accounts().create_account(bank_account(QStringLiteral("بانک ملت"), 0));
    books.company_id = db.suppliers().create_company(CompanyValues{.name = QStringLiteral("پخش البرز")});
    // One payment takes at most 504 of the 1000000000000 on this invoice, so nearly two billion
    // payments fit before it is used up.
    books.invoice_id = db.purchases().create_purchase_invoice(PurchaseInvoiceValues{.company_id = books.company_id,
                                                                        .invoice_number = QStringLiteral("F-1"),
                                                                        .invoice_date = QStringLiteral("۱۴۰۳/۰۱/۱۰"),
                                                                        .total_amount = 1000000000000LL});
    return books;
}

std::vector<std::string> workload_arguments(const WorkloadBooks& books)
{
    // workload_from_arguments reads these by position, so both must keep the same order. The
    // workers find their own arguments (tag, count) from index 6 on, and a new field here would
    // shift them.
    return {books.path.toStdString(),         std::to_string(books.cash_id),    std::to_string(books.bank_id),
            std::to_string(books.company_id), std::to_string(books.invoice_id), std::to_string(books.cash_opening)};
}

WorkloadBooks workload_from_arguments(const std::vector<std::string>& args)
{
    // More than six is fine, as the tag and count follow. An id that is not a number makes stoll
    // throw as well.
    if (args.size() < 6) throw std::invalid_argument("a worker needs the books' path and ids");
    return {.path = QString::fromStdString(args[0]),
            .cash_id = std::stoll(args[1]),
            .bank_id = std::stoll(args[2]),
            .company_id = std::stoll(args[3]),
            .invoice_id = std::stoll(args[4]),
            .cash_opening = std::stoll(args[5])};
}

namespace {
// Takes one cheque from nothing to cleared, with an invoice of its own for the same amount. The
// steps are separate store calls, so a worker killed between them can leave an invoice or an
// uncleared cheque that no line reports.
void clear_new_cheque(const Database& db, const WorkloadBooks& books, const QString& number, qint64 amount,
                      const Reporter& reporter)
{
    const qint64 invoice = db.purchases().create_purchase_invoice(PurchaseInvoiceValues{.company_id = books.company_id,
                                                                            .invoice_number = number,
                                                                            .invoice_date = QStringLiteral("۱۴۰۳/۰۱/۱۰"),
                                                                            .total_amount = amount});
    const qint64 plan = db.checks().create_check_plan(CheckPlanValues{
        .company_id = books.company_id,
        .account_id = books.bank_id,
        .bank_name = QStringLiteral("ملت"),
        .invoice_ids = {invoice},
        .checks = {PlannedCheckValues{.check_number = number, .due_date = QStringLiteral("۱۴۰۳/۰۳/۰۱"), .amount = amount}}});
    // The plan's id is known but not the cheque's, so it is looked up; the plan has one cheque,
    // which makes the single value unambiguous.
    const qint64 check = db.read([&](Connection& c) {
        return c.scalar_int(QStringLiteral("SELECT id FROM planned_checks WHERE plan_id = ?"), plan).value_or(0);
    });
    db.checks().update_planned_check_status(check, QStringLiteral("delivered"));
    db.checks().update_planned_check_status(check, QStringLiteral("cleared"));
    reporter.line("C " + std::to_string(check) + ' ' + std::to_string(amount));
}
}  // namespace

void run_operation(const Database& db, const WorkloadBooks& books, int serial, const std::string& tag,
                   const Reporter& reporter)
{
    switch (serial % 3) {
    case 0: {
        // Amount and fee follow from the serial: 0 gives 1000 with fee 10, 3 gives 1003 with no
        // fee, 6 gives 1006 with fee 10.
        const qint64 amount = 1000 + serial % 7;
        const qint64 fee = serial % 2 == 0 ? 10 : 0;
        const qint64 id = db.accounts().create_account_transfer(transfer_values(books.cash_id, books.bank_id, amount, fee));
        reporter.line("T " + std::to_string(id) + ' ' + std::to_string(amount) + ' ' + std::to_string(fee));
        break;
    }
    case 1: {
        // Serial 1 pays 501 and serial 4 pays 504.
        const qint64 amount = 500 + serial % 5;
        const qint64 id = db.purchases().create_invoice_payment(InvoicePaymentValues{.invoice_id = books.invoice_id,
                                                                         .account_id = books.cash_id,
                                                                         .payment_method = QStringLiteral("cash"),
                                                                         .amount = amount,
                                                                         .payment_date = today_local_key_text()});
        reporter.line("P " + std::to_string(id) + ' ' + std::to_string(amount));
        break;
    }
    default:
        // Serial 5 of tag w1 gives the number CH-w1-5 and the amount 702, since 5 % 3 is 2.
        clear_new_cheque(db, books, QStringLiteral("CH-%1-%2").arg(QString::fromStdString(tag)).arg(serial),
                         700 + serial % 3, reporter);
    }
}

std::vector<ReportedOp> parse_reports(const std::vector<std::string>& lines, std::vector<std::string>* others)
{
    std::vector<ReportedOp> ops;
    for (const std::string& line : lines) {
        std::istringstream in(line);
        ReportedOp op;
        in >> op.kind >> op.id >> op.amount;
        // Only a transfer carries a fee; asking a P or C line for a fourth field would fail the
        // stream and lose a good line. "T 12 1003 0" becomes an operation, while "ready" yields
        // the kind 'r', fails on the id and goes to `others`.
        if (op.kind == 'T') in >> op.fee;
        if (!in.fail() && (op.kind == 'T' || op.kind == 'P' || op.kind == 'C')) ops.push_back(op);
        else if (others) others->push_back(line);
    }
    return ops;
}
