/*
 * Deletes parent rows and checks which dependent rows go with them, which stay and which block the
 * deletion. Helpers build the purchase side inside a caller's write: first an invoice with a
 * payment and a cheque, then a plan whose cheque is allocated to that invoice. Each deletion runs
 * in a later write of its own, and table counts in a fresh store show the outcome. A last test
 * checks that a Database cannot be constructed where its folder cannot be created.
 */
#include "app/infrastructure/sqlite_database.h"

#include "support/store_rows.h"

#include <gtest/gtest.h>

namespace {

// The table name is placed into the text because SQL cannot bind identifiers as parameters, so
// pass only fixed names. COUNT always yields a row, which makes the dereference valid.
qint64 count(Connection& c, const char* table)
{
    return *c.scalar_int(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QString::fromLatin1(table)));
}

// Ids that later steps need in order to attach rows to the purchase or to delete it.
struct Purchase {
    qint64 account = 0;
    qint64 company = 0;
    qint64 invoice = 0;
};

// Must run inside a write. The payment of 100 and the cheque of 200 both hang directly on the
// invoice of 900, and these are the rows its deletion should take along.
Purchase purchase_with_payment_and_cheque(Connection& c)
{
    Purchase p;
    p.account = insert_account_row(c, QStringLiteral("ملت"));
    c.execute(QStringLiteral("INSERT INTO companies(name, created_at, updated_at) VALUES ('پخش', 'x', 'x')"));
    // Read straight after the insert, as the next insert on this connection replaces the value.
    p.company = c.last_insert_id();
    c.execute(QStringLiteral("INSERT INTO purchase_invoices(company_id, invoice_number, invoice_date, total_amount, "
                             "created_at, updated_at) VALUES (?, '1', '۱۴۰۳/۰۱/۰۱', 900, 'x', 'x')"),
              p.company);
    p.invoice = c.last_insert_id();
    c.execute(QStringLiteral("INSERT INTO invoice_payments(invoice_id, account_id, payment_method, amount, payment_date, "
                             "created_at, updated_at) VALUES (?, ?, 'cash', 100, '۱۴۰۳/۰۱/۰۲', 'x', 'x')"),
              p.invoice, p.account);
    c.execute(QStringLiteral("INSERT INTO invoice_checks(invoice_id, account_id, check_number, bank_name, amount, "
                             "due_date, created_at, updated_at) VALUES (?, ?, '77', 'ملت', 200, '۱۴۰۳/۰۲/۰۱', 'x', 'x')"),
              p.invoice, p.account);
    return p;
}

// Needs the ids of an existing purchase. It builds a chain of plan, cheque and allocation, with
// the allocation pointing back at the invoice; that link is what blocks the invoice's deletion.
qint64 plan_with_allocated_cheque(Connection& c, const Purchase& p)
{
    c.execute(QStringLiteral("INSERT INTO check_plans(company_id, account_id, bank_name, created_at, updated_at) "
                             "VALUES (?, ?, 'ملت', 'x', 'x')"),
              p.company, p.account);
    const qint64 plan = c.last_insert_id();
    c.execute(QStringLiteral("INSERT INTO planned_checks(plan_id, check_number, amount, due_date, created_at, updated_at) "
                             "VALUES (?, '88', 300, '۱۴۰۳/۰۳/۰۱', 'x', 'x')"),
              plan);
    const qint64 check = c.last_insert_id();
    // Allocates the cheque's full 300 to the one invoice.
    c.execute(QStringLiteral("INSERT INTO planned_check_allocations(check_id, invoice_id, amount) VALUES (?, ?, 300)"),
              check, p.invoice);
    // The history names its cheque by a source word and an id, and its row is expected to outlive
    // that cheque.
    c.execute(QStringLiteral("INSERT INTO check_status_history(check_source, check_id, new_status, created_at) "
                             "VALUES ('planned', ?, 'waiting', 'x')"),
              check);
    return plan;
}

}  // namespace

TEST(StoreDeleteRules, InvoiceTakesPaymentsAndChequesButNotWhilePlannedChequesPayIt)
{
    Database db = fresh_store(QStringLiteral("invoice-delete"));
    // Both helpers run in one write, and the ids come out as its result for the separate deletions
    // below.
    const auto [p, plan] = db.write([](Connection& c) {
        const Purchase p = purchase_with_payment_and_cheque(c);
        return std::pair{p, plan_with_allocated_cheque(c, p)};
    });
    // The allocation alone causes this refusal. Once the plan is gone, the very same statement
    // succeeds, although the payment and the cheque are still attached.
    EXPECT_THROW(db.write([&](Connection& c) { c.execute(QStringLiteral("DELETE FROM purchase_invoices WHERE id = ?"), p.invoice); }),
                 ConstraintError);

    // A plan goes with its cheques and their allocations; the status history stays.
    db.write([&](Connection& c) { c.execute(QStringLiteral("DELETE FROM check_plans WHERE id = ?"), plan); });
    db.write([&](Connection& c) { c.execute(QStringLiteral("DELETE FROM purchase_invoices WHERE id = ?"), p.invoice); });
    db.read([](Connection& c) {
        EXPECT_EQ(count(c, "planned_checks"), 0);
        EXPECT_EQ(count(c, "planned_check_allocations"), 0);
        // The one row that remains, even though the cheque it refers to has been deleted.
        EXPECT_EQ(count(c, "check_status_history"), 1);
        EXPECT_EQ(count(c, "invoice_payments"), 0);
        EXPECT_EQ(count(c, "invoice_checks"), 0);
    });
}

TEST(StoreDeleteRules, DailySaleTakesTerminalLinesReceivablesAndTheirReceipts)
{
    Database db = fresh_store(QStringLiteral("sale-delete"));
    const qint64 sale = db.write([](Connection& c) {
        const qint64 bank = insert_account_row(c, QStringLiteral("ملت"));
        const qint64 pos = insert_account_row(c, QStringLiteral("کارتخوان"), QStringLiteral("pos"));
        c.execute(QStringLiteral("INSERT INTO daily_sales(sale_date, created_at, updated_at) VALUES ('۱۴۰۳/۰۱/۰۱', 'x', 'x')"));
        const qint64 sale = c.last_insert_id();
        c.execute(QStringLiteral("INSERT INTO daily_sale_pos_lines(daily_sale_id, account_id, destination_account_id, amount) "
                                 "VALUES (?, ?, ?, 50)"),
                  sale, pos, bank);
        c.execute(QStringLiteral("INSERT INTO insurance_receivables(daily_sale_id, insurer_name, amount, created_at, "
                                 "updated_at) VALUES (?, 'تامین اجتماعی', 70, 'x', 'x')"),
                  sale);
        const qint64 receivable = c.last_insert_id();
        // A receipt belongs to the receivable, not to the sale, so deleting the sale has to reach
        // it through two levels.
        c.execute(QStringLiteral("INSERT INTO insurance_receipts(receivable_id, amount, receipt_date, account_id, created_at) "
                                 "VALUES (?, 20, '۱۴۰۳/۰۲/۰۱', ?, 'x')"),
                  receivable, bank);
        return sale;
    });
    db.write([&](Connection& c) { c.execute(QStringLiteral("DELETE FROM daily_sales WHERE id = ?"), sale); });
    db.read([](Connection& c) {
        EXPECT_EQ(count(c, "daily_sale_pos_lines"), 0);
        EXPECT_EQ(count(c, "insurance_receivables"), 0);
        EXPECT_EQ(count(c, "insurance_receipts"), 0);
        // Four rows disappear: the sale, its terminal line, the receivable and the receipt. Only
        // two deletions are logged, so not every table here is audited; auditing another of them
        // changes this number.
        EXPECT_EQ(*c.scalar_int(QStringLiteral("SELECT COUNT(*) FROM operation_audit_log WHERE action = 'deleted'")), 2);
    });
}

TEST(StoreDeleteRules, AccountTakesOnlyItsMovements)
{
    Database db = fresh_store(QStringLiteral("account-delete"));
    const qint64 account = db.write([](Connection& c) {
        const qint64 account = insert_account_row(c, QStringLiteral("صندوق"), QStringLiteral("cash"));
        // An opening movement is the only row that refers to the account. Rows such as loans would
        // refuse the deletion instead of going with it.
        c.execute(QStringLiteral("INSERT INTO account_transactions(account_id, amount, entry_kind, transaction_date, "
                                 "created_at) VALUES (?, 10, 'opening', '۱۴۰۳/۰۱/۰۱', 'x')"),
                  account);
        return account;
    });
    // Succeeds without removing the movement first, which shows that movements do not block the
    // deletion of their account.
    db.write([&](Connection& c) { c.execute(QStringLiteral("DELETE FROM accounts WHERE id = ?"), account); });
    db.read([](Connection& c) { EXPECT_EQ(count(c, "account_transactions"), 0); });
}

TEST(StoreConstruction, AFolderThatCannotBeMadeFailsTheConstructor)
{
    // fresh_store leaves a regular file at db.path(), so no folder can be created beneath it. The
    // error must come from the constructor itself, not from the first read or write.
    Database db = fresh_store(QStringLiteral("blocked"));
    // The store's own file stands where a folder is needed.
    EXPECT_THROW(Database(db.path() + QStringLiteral("/inside/pharmacy.db")), DatabaseError);
}
