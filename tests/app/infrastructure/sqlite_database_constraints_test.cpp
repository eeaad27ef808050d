/*
 * Provokes SQLite's constraints through the store and checks what the caller receives. The first
 * test runs a table of forbidden statements, each against its own fresh store, and compares the
 * code, text and classification carried by ConstraintError. It then counts the accounts to see
 * that the refused write left nothing behind. The second test fixes the scope of purchase invoice
 * numbers by adding near-duplicates until one is refused.
 */
#include "app/infrastructure/sqlite_database.h"

#include "support/store_rows.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// One forbidden action and the error it must produce. The statement may do permitted set-up work
// first; all of it runs in one write and is undone with the refusal.
struct Refusal {
    const char* rule;
    std::function<void(Connection&, qint64 bank, qint64 cash)> statement;
    // SQLite's extended result code: the low byte is 19 for any constraint and the rest tells
    // which. 2067 is 19 + 8 * 256, a unique constraint.
    int extended_code;
    const char* engine_text;
    // Set only for foreign-key cases, so CHECK and UNIQUE entries can leave it out.
    bool foreign_key = false;
};

void insert_transfer(Connection& c, qint64 source, qint64 destination, qint64 amount)
{
    c.execute(QStringLiteral("INSERT INTO account_transfers(source_account_id, destination_account_id, amount, "
                             "transfer_date, created_at, updated_at) VALUES (?, ?, ?, '۱۴۰۳/۰۱/۰۱', 'x', 'x')"),
              source, destination, amount);
}

}  // namespace

TEST(StoreConstraints, EngineRefusalsReachTheCallerWithTextAndCode)
{
    const Refusal refusals[] = {
        {"transfer to its own source", [](Connection& c, qint64 bank, qint64) { insert_transfer(c, bank, bank, 10); },
         275, "CHECK constraint failed: source_account_id <> destination_account_id"},
        {"transfer of nothing", [](Connection& c, qint64 bank, qint64 cash) { insert_transfer(c, bank, cash, 0); },
         275, "CHECK constraint failed: amount > 0"},
        {"account name differing only in case",
         [](Connection& c, qint64, qint64) { insert_account_row(c, QStringLiteral("MELLAT")); }, 2067,
         "UNIQUE constraint failed: accounts.name"},
        {"sales invoice number differing only in case",
         [](Connection& c, qint64, qint64) {
             // This insert is accepted; the refusal comes from the second, whose number differs
             // only in case.
             insert_sales_invoice_row(c, QStringLiteral("ab-1"));
             insert_sales_invoice_row(c, QStringLiteral("AB-1"));
         },
         2067, "UNIQUE constraint failed: sales_invoices.invoice_number"},
        // RESTRICT is carried out as a built-in trigger: trigger code, foreign-key text.
        {"deleting an account a loan names",
         [](Connection& c, qint64 bank, qint64) {
             insert_loan_row(c, bank);
             c.execute(QStringLiteral("DELETE FROM accounts WHERE id = ?"), bank);
         },
         1811, "FOREIGN KEY constraint failed", true},
        {"deleting the bank account of a terminal",
         [](Connection& c, qint64 bank, qint64) {
             // The terminal account only creates the reference to the bank account; deleting the
             // bank account is what must fail.
             c.execute(QStringLiteral("INSERT INTO accounts(name, account_type, linked_bank_account_id, created_at, "
                                      "updated_at) VALUES ('pos', 'pos', ?, 'x', 'x')"),
                       bank);
             c.execute(QStringLiteral("DELETE FROM accounts WHERE id = ?"), bank);
         },
         1811, "FOREIGN KEY constraint failed", true},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.rule);
        // A new store for each entry, so leftovers from one case cannot cause or hide the refusal
        // in the next.
        Database db = fresh_store(QStringLiteral("refusal"));
        qint64 bank = 0, cash = 0;
        // Committed in a write of its own, so these two accounts outlive the rollback of the
        // refused statement. The name "mellat" is what "MELLAT" collides with.
        db.write([&](Connection& c) {
            bank = insert_account_row(c, QStringLiteral("mellat"));
            cash = insert_account_row(c, QStringLiteral("صندوق"), QStringLiteral("cash"));
        });
        // Caught by hand because the error's contents matter, not just its type. Any other
        // exception type escapes and fails the test.
        try {
            db.write([&](Connection& c) { r.statement(c, bank, cash); });
            ADD_FAILURE() << "the engine accepted it";
        } catch (const ConstraintError& e) {
            EXPECT_EQ(e.extended_code(), r.extended_code);
            EXPECT_EQ(e.message(), QString::fromUtf8(r.engine_text));
            // For a RESTRICT refusal the code alone says trigger, so the error must be classified
            // by its text too: foreign key yes, trigger no.
            EXPECT_EQ(e.is_foreign_key(), r.foreign_key);
            EXPECT_FALSE(e.is_trigger());
        }
        // Two means the failed delete removed nothing and the terminal account inserted just
        // before it was rolled back; had that insert stayed, the count would be 3.
        EXPECT_EQ(db.read([](Connection& c) { return *c.scalar_int(QStringLiteral("SELECT COUNT(*) FROM accounts")); }), 2);
    }
}

TEST(StoreConstraints, PurchaseInvoiceNumbersAreUniquePerSupplierOnly)
{
    Database db = fresh_store(QStringLiteral("invoice-numbers"));
    // Each invoice gets its own write, so a refusal undoes that invoice alone.
    auto add_invoice = [&](qint64 company, const char* number) {
        db.write([&](Connection& c) {
            c.execute(QStringLiteral("INSERT INTO purchase_invoices(company_id, invoice_number, invoice_date, "
                                     "total_amount, created_at, updated_at) VALUES (?, ?, '۱۴۰۳/۰۱/۰۱', 5, 'x', 'x')"),
                      company, number);
        });
    };
    qint64 a = 0, b = 0;
    db.write([&](Connection& c) {
        c.execute(QStringLiteral("INSERT INTO companies(name, created_at, updated_at) VALUES ('A', 'x', 'x'), ('B', 'x', 'x')"));
        a = *c.scalar_int(QStringLiteral("SELECT id FROM companies WHERE name = 'A'"));
        b = *c.scalar_int(QStringLiteral("SELECT id FROM companies WHERE name = 'B'"));
    });
    // Uniqueness covers the pair of company and number: (A, X1), (B, X1) and (A, x1) coexist, and
    // only the second (A, X1) is refused.
    add_invoice(a, "X1");
    add_invoice(b, "X1");
    add_invoice(a, "x1");  // compared exactly, case included
    EXPECT_THROW(add_invoice(a, "X1"), ConstraintError);
}
