/*
 * Pins down what the database triggers write to the journal when account movements are inserted,
 * updated or deleted. The fixture leaves a cash account, a bank account and one opening movement
 * that already has its entry. Tests change account_transactions with plain SQL and read the
 * resulting entries, often inside the same write. An edit shows up as a reversed entry, a separate
 * reversal and a fresh posting; a deletion as the reversal alone. The choice of counter account is
 * also compared with ledger::counter_account_code, so that triggers and C++ code stay in
 * agreement.
 */
#include "app/infrastructure/repositories/accounting_repository.h"

#include "app/infrastructure/ledger/ledger_chart.h"
#include "app/infrastructure/sqlite_database.h"
#include "support/ledger_rows.h"
#include "support/store_rows.h"

#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

// Source type of the entries that mirror a movement. Reversals are stored as
// account_transaction_reversal, so a lookup with this value does not return them.
const QString MIRROR = QStringLiteral("account_transaction");

class LedgerMirror : public ::testing::Test {
protected:
    void SetUp() override
    {
        s = fresh_ledger(QStringLiteral("mirror"));
        s.database->write([&](Connection& c) {
            // Order matters: the cash account gets id 1 and the bank account id 2, and the tests
            // spell out their chart codes as 11000001 and 11000002.
            cash = insert_account_row(c, QStringLiteral("صندوق اصلی"), QStringLiteral("cash"));
            bank = insert_account_row(c, QStringLiteral("حساب جاری"), QStringLiteral("bank"));
            // The first movement gets id 1, which is why the expected numbers begin with AT-1- and
            // RV-1-.
            opening = insert_movement_row(c, cash, 2'000'000, QStringLiteral("opening"), day("1403/01/15"),
                                          QStringLiteral("موجودی اولیه"));
        });
    }
    // Each call is a database write of its own, so an exception thrown by the callable undoes just
    // that call's changes.
    template <class F>
    auto write(F&& f) { return s.database->write(std::forward<F>(f)); }

    FreshLedger s;
    qint64 cash = 0;
    qint64 bank = 0;
    qint64 opening = 0;
};

// Finds the pattern anywhere in the text, so callers anchor it with ^ and $ when the whole value
// has to fit.
bool matches(const QString& text, const char* pattern)
{
    return QRegularExpression(QString::fromLatin1(pattern)).match(text).hasMatch();
}

}  // namespace

TEST_F(LedgerMirror, OpeningMovementIsMirroredAgainstCapital)
{
    write([&](Connection& c) {
        const qint64 entry = *posted_entry_id(c, MIRROR, opening);
        // The suffix of eight hex digits differs from entry to entry, so only its shape can be
        // checked. Entries made by the backfill end in a fixed M instead.
        EXPECT_TRUE(matches(*c.scalar_text(QStringLiteral("SELECT journal_number FROM journal_entries WHERE id = ?"), entry),
                            "^AT-1-[0-9a-f]{8}$"));
        EXPECT_EQ(*c.scalar_text(QStringLiteral("SELECT entry_date || '|' || description || '|' || created_by "
                                                "FROM journal_entries WHERE id = ?"),
                                 entry),
                  day("1403/01/15") + QStringLiteral("|موجودی اولیه|system"));
        // Here the movement's description is also the memo of both lines, unlike backfilled
        // entries, whose memos stay empty.
        EXPECT_EQ(entry_lines(c, entry),
                  (QStringList{"11000001:2000000:0:موجودی اولیه", "3100:0:2000000:موجودی اولیه"}));
        EXPECT_EQ(ledger_audit_rows(c), QStringList{"account_transaction:1:posted"});
    });
}

TEST_F(LedgerMirror, EachKindPostsAgainstItsCounterAccountInBothDirections)
{
    struct Case {
        const char* kind;
        qint64 amount;
        const char* counter;
    };
    // The sign of the amount gives the direction of the money, and the third value is the account
    // on the other side. A kind that is not known, such as the last one, goes to 9999 like the two
    // internal transfer legs.
    const Case cases[] = {
        {"opening", 100, "3100"},          {"sale", 500'000, "4100"},           {"sale_return", -500'000, "5500"},
        {"insurance_receipt", 70, "1200"}, {"loan_received", 90, "2200"},       {"invoice_payment", -80, "2100"},
        {"check_clearance", -60, "2100"},  {"owner_withdrawal", -50, "3200"},   {"loan_installment", -40, "2200"},
        {"transfer_fee", -30, "5200"},     {"internal_transfer_out", -20, "9999"}, {"internal_transfer_in", 20, "9999"},
        {"anything_else", 10, "9999"},
    };
    write([&](Connection& c) {
        for (const Case& k : cases) {
            const qint64 id = insert_movement_row(c, bank, k.amount, QString::fromLatin1(k.kind));
            // Lines hold positive amounts only, so the sign has to turn into a choice of side. A
            // sale_return of -500,000 credits 11000002 with 500,000 and debits 5500 with 500,000.
            const qint64 a = k.amount > 0 ? k.amount : -k.amount;
            const QString own = QStringLiteral("11000002");
            const QString counter = QString::fromLatin1(k.counter);
            // The account's own line comes first in both directions. The backfill differs for
            // money out, where it writes the counter account's debit first.
            const QStringList expected =
                k.amount > 0 ? QStringList{QStringLiteral("%1:%2:0:").arg(own).arg(a), QStringLiteral("%1:0:%2:").arg(counter).arg(a)}
                             : QStringList{QStringLiteral("%1:0:%2:").arg(own).arg(a), QStringLiteral("%1:%2:0:").arg(counter).arg(a)};
            EXPECT_EQ(entry_lines(c, *posted_entry_id(c, MIRROR, id)), expected) << k.kind;
            // Trigger and C++ function are held to the same expected code, so changing the mapping
            // in only one of them fails here.
            EXPECT_EQ(ledger::counter_account_code(QString::fromLatin1(k.kind), std::nullopt), counter) << k.kind;
        }
    });
}

TEST_F(LedgerMirror, ExpenseMovementPostsAgainstTheAccountOfItsExpenseType)
{
    // Maps an expense type to the account it is charged to. An unknown type, such as
    // something_new, ends up on 5100.
    const std::pair<const char*, const char*> cases[] = {
        {"asset_purchase", "1300"}, {"owner_withdrawal", "3200"}, {"tax_expense", "5600"},  {"tax_settlement", "2300"},
        {"loan_principal", "2200"}, {"loan_interest", "5400"},    {"penalty_damage", "5300"}, {"operating", "5100"},
        {"unclassified", "5100"},   {"something_new", "5100"},
    };
    write([&](Connection& c) {
        for (const auto& [type, code] : cases) {
            const qint64 expense = insert_expense_row(c, cash, QString::fromLatin1(type));
            // The trigger reaches the expense type through the movement's reference, so the
            // expense row has to exist before the movement is inserted.
            const qint64 id = insert_movement_row(c, cash, -1000, QStringLiteral("expense"), day("1403/02/01"), QString(),
                                                  QStringLiteral("expense"), expense);
            // The counter account's line is the last of the two, because the account's own line is
            // written first.
            EXPECT_EQ(entry_lines(c, *posted_entry_id(c, MIRROR, id)).last(), QStringLiteral("%1:1000:0:").arg(QLatin1String(code))) << type;
            EXPECT_EQ(ledger::counter_account_code(QStringLiteral("expense"), QString::fromLatin1(type)),
                      QString::fromLatin1(code));
        }
        // A reference that names no expense posts against operating expenses.
        const qint64 orphan = insert_movement_row(c, cash, -1000, QStringLiteral("expense"), day("1403/02/01"), QString(),
                                                  QStringLiteral("expense"), 999);
        EXPECT_EQ(entry_lines(c, *posted_entry_id(c, MIRROR, orphan)).last(), QStringLiteral("5100:1000:0:"));
    });
    // A missing expense type in the C++ function gives the same 5100 as a reference that leads
    // nowhere.
    EXPECT_EQ(ledger::counter_account_code(QStringLiteral("expense"), std::nullopt), QStringLiteral("5100"));
}

TEST_F(LedgerMirror, TransferWithFeeBalancesAndLeavesTheSuspenseAccountAtZero)
{
    // The transfer is three separate movements under one reference: the amount leaving cash, the
    // same amount arriving at the bank, and the fee taken from cash.
    write([&](Connection& c) {
        insert_movement_row(c, cash, -1'000'000, QStringLiteral("internal_transfer_out"), day("1403/02/01"),
                            QStringLiteral("انتقال وجه به حساب جاری؛ پیگیری 12345"), QStringLiteral("account_transfer"), 1);
        insert_movement_row(c, bank, 1'000'000, QStringLiteral("internal_transfer_in"), day("1403/02/01"),
                            QStringLiteral("دریافت انتقال از صندوق اصلی؛ پیگیری 12345"), QStringLiteral("account_transfer"), 1);
        insert_movement_row(c, cash, -5'000, QStringLiteral("transfer_fee"), day("1403/02/01"),
                            QStringLiteral("کارمزد انتقال وجه به حساب جاری"), QStringLiteral("account_transfer"), 1);
    });
    qint64 debit = 0;
    qint64 credit = 0;
    for (const TrialBalanceRow& row : s.repository->trial_balance()) {
        debit += row.debit;
        credit += row.credit;
        if (row.code == QLatin1String("9999")) {
            // The outgoing leg debits 9999 and the incoming leg credits it with the same
            // 1,000,000, so the account shows turnover on both sides and a balance of 0.
            EXPECT_EQ(row.debit, 1'000'000);
            EXPECT_EQ(row.credit, 1'000'000);
        }
        if (row.code == QLatin1String("5200")) EXPECT_EQ(row.debit, 5'000);
        // The opening 2,000,000 less the transfer of 1,000,000 and the fee of 5,000 leaves
        // 995,000.
        if (row.code == QLatin1String("11000001")) EXPECT_EQ(row.balance, 995'000);
    }
    // Four entries add up to this total: 2,000,000 for the opening, 1,000,000 for each transfer
    // leg and 5,000 for the fee.
    EXPECT_EQ(debit, 4'005'000);
    EXPECT_EQ(credit, 4'005'000);
    const LedgerIntegrityReport report = s.repository->integrity_report();
    EXPECT_TRUE(report.ok) << report.unbalanced_entries.size() << " unbalanced, " << report.unmigrated_transactions
                           << " unmigrated";
    EXPECT_EQ(report.suspense_balance, 0);
}

TEST_F(LedgerMirror, UpdateReversesTheMirrorAtTheOldDateAndPostsANewOne)
{
    write([&](Connection& c) {
        const qint64 old_mirror = *posted_entry_id(c, MIRROR, opening);
        // Amount and date change together, so the old values can be told apart from the new ones
        // in the reversal and in the fresh entry.
        c.execute(QStringLiteral("UPDATE account_transactions SET amount = 2500000, transaction_date = ? WHERE id = ?"),
                  day("1403/01/20"), opening);
        const QStringList entries = source_entries(c, MIRROR, opening);
        // A fatal assertion leaves only this lambda, but that is enough to keep the indexing below
        // from running past the list.
        ASSERT_EQ(entries.size(), 2);
        EXPECT_TRUE(matches(entries[0], "^AT-1-[0-9a-f]{8}\\|reversed$"));
        EXPECT_TRUE(matches(entries[1], "^AT-1-U-[0-9a-f]{8}\\|posted$"));

        SQLite::Statement rv = c.query(QStringLiteral("SELECT * FROM journal_entries WHERE source_type = ?"),
                                       QStringLiteral("account_transaction_reversal"));
        ASSERT_TRUE(rv.executeStep());
        EXPECT_TRUE(matches(sql::text(rv, "journal_number"), "^RV-1-[0-9a-f]{8}$"));
        // The reversal carries the old date, 01/15, and cancels the entry on the day it was
        // posted, while the replacement takes the new date, 01/20.
        EXPECT_EQ(sql::text(rv, "entry_date"), day("1403/01/15"));
        EXPECT_EQ(sql::text(rv, "description"), QStringLiteral("اصلاح خودکار: موجودی اولیه"));
        EXPECT_EQ(sql::text(rv, "reversal_reason"), QStringLiteral("ویرایش گردش مبدأ"));
        EXPECT_EQ(sql::int64(rv, "reversal_of"), old_mirror);
        EXPECT_EQ(sql::int64(rv, "source_id"), opening);
        EXPECT_EQ(entry_lines(c, sql::int64(rv, "id")),
                  (QStringList{"11000001:0:2000000:سند معکوس خودکار", "3100:2000000:0:سند معکوس خودکار"}));

        // The same lookup now yields another id, because the old entry is marked reversed and the
        // replacement is the one posted.
        const qint64 fresh = *posted_entry_id(c, MIRROR, opening);
        EXPECT_EQ(*c.scalar_text(QStringLiteral("SELECT entry_date FROM journal_entries WHERE id = ?"), fresh),
                  day("1403/01/20"));
        EXPECT_EQ(entry_lines(c, fresh), (QStringList{"11000001:2500000:0:موجودی اولیه", "3100:0:2500000:موجودی اولیه"}));
        // The edit writes two journal entries but a single audit row.
        EXPECT_EQ(ledger_audit_rows(c), (QStringList{"account_transaction:1:posted", "account_transaction:1:updated"}));
    });
}

TEST_F(LedgerMirror, ReconciliationFlagAloneRepostsWithTheSameDateAndAmounts)
{
    write([&](Connection& c) {
        // Neither amount nor date changes, yet the old entry is reversed and an equal one is
        // posted. Code that sets this flag therefore adds to the journal each time the flag
        // changes.
        c.execute(QStringLiteral("UPDATE account_transactions SET is_reconciled = 1 WHERE id = ?"), opening);
        EXPECT_EQ(source_entries(c, MIRROR, opening).size(), 2);
        EXPECT_EQ(entry_lines(c, *posted_entry_id(c, MIRROR, opening)),
                  (QStringList{"11000001:2000000:0:موجودی اولیه", "3100:0:2000000:موجودی اولیه"}));
    });
}

TEST_F(LedgerMirror, EmptyDescriptionsFallBackToTheirFixedTexts)
{
    write([&](Connection& c) {
        const qint64 id = insert_movement_row(c, cash, 10, QStringLiteral("sale"));
        // Takes the newest entry of the given type, since after an edit several entries exist for
        // the same movement.
        auto description = [&](const QString& type) {
            return *c.scalar_text(QStringLiteral("SELECT description FROM journal_entries WHERE source_type = ? AND "
                                                 "source_id = ? ORDER BY id DESC LIMIT 1"),
                                  type, id);
        };
        EXPECT_EQ(description(MIRROR), QStringLiteral("گردش حساب"));
        c.execute(QStringLiteral("UPDATE account_transactions SET amount = 11 WHERE id = ?"), id);
        // The fallback text depends on the event: an entry posted by an edit gets a different
        // wording from one posted by an insert.
        EXPECT_EQ(description(MIRROR), QStringLiteral("گردش اصلاحشده"));
        EXPECT_EQ(description(QStringLiteral("account_transaction_reversal")), QStringLiteral("اصلاح خودکار: گردش حساب"));
        c.execute(QStringLiteral("DELETE FROM account_transactions WHERE id = ?"), id);
        // The entry being cancelled was described with the edit wording, yet the reversal names
        // the insert wording. Its text is thus built from the movement's own empty description and
        // not copied from that entry.
        EXPECT_EQ(description(QStringLiteral("account_transaction_reversal")), QStringLiteral("ابطال خودکار: گردش حساب"));
    });
}

TEST_F(LedgerMirror, DeleteReversesTheMirrorAndAMovementWithoutMirrorPostsNothing)
{
    write([&](Connection& c) {
        c.execute(QStringLiteral("DELETE FROM account_transactions WHERE id = ?"), opening);
        // The old entry is still stored but marked reversed, so the lookup for a posted one comes
        // back empty.
        EXPECT_FALSE(posted_entry_id(c, MIRROR, opening));
        EXPECT_EQ(*c.scalar_text(QStringLiteral("SELECT reversal_reason FROM journal_entries WHERE source_type = ?"),
                                 QStringLiteral("account_transaction_reversal")),
                  QStringLiteral("حذف گردش مبدأ"));
        EXPECT_EQ(ledger_audit_rows(c).last(), QStringLiteral("account_transaction:1:deleted_and_reversed"));

        // A row without a mirror (older data): its deletion writes nothing to the journal.
        c.raw().exec("DROP TRIGGER ledger_after_transaction_insert");
        const qint64 bare = insert_movement_row(c, cash, 10, QStringLiteral("sale"));
        // Both counts are taken after the insert and before the delete, so they isolate what the
        // deletion itself writes.
        const qint64 entries = *c.scalar_int(QStringLiteral("SELECT COUNT(*) FROM journal_entries"));
        const qint64 audits = ledger_audit_rows(c).size();
        c.execute(QStringLiteral("DELETE FROM account_transactions WHERE id = ?"), bare);
        EXPECT_EQ(*c.scalar_int(QStringLiteral("SELECT COUNT(*) FROM journal_entries")), entries);
        EXPECT_EQ(ledger_audit_rows(c).size(), audits);
    });
}

TEST_F(LedgerMirror, ASecondPostedEntryForOneSourceIsRefusedButASecondReversalIsNot)
{
    // Writes a bare entry for the opening movement without naming a status, so the column's
    // default has to count as posted for the clash to occur. Each call is its own write, so the
    // refused one does not affect those that follow.
    auto insert = [&](const QString& number, const QString& type) {
        write([&](Connection& c) {
            c.execute(QStringLiteral("INSERT INTO journal_entries(journal_number, entry_date, description, source_type, "
                                     "source_id, created_at) VALUES (?, ?, 'x', ?, ?, 'x')"),
                      number, day("1403/02/01"), type, opening);
        });
    };
    try {
        insert(QStringLiteral("DUP-1"), MIRROR);
        FAIL() << "a second posted mirror was accepted";
    } catch (const ConstraintError& e) {
        EXPECT_TRUE(e.is_unique());
    }
    // Each edit of a movement adds a reversal under the same source id, so uniqueness must not
    // extend to this type; otherwise the second edit of a movement would fail.
    insert(QStringLiteral("R-1"), QStringLiteral("account_transaction_reversal"));
    EXPECT_NO_THROW(insert(QStringLiteral("R-2"), QStringLiteral("account_transaction_reversal")));
}

TEST_F(LedgerMirror, AFailedStatementTakesItsJournalRowsWithIt)
{
    const auto count = [&] {
        return s.database->read([](Connection& c) { return *c.scalar_int(QStringLiteral("SELECT COUNT(*) FROM journal_entries")); });
    };
    const qint64 before = count();
    EXPECT_THROW(write([&](Connection& c) {
        // The insert succeeds and its trigger posts an entry; the exception afterwards has to undo
        // the movement and the entry together.
        insert_movement_row(c, cash, 10, QStringLiteral("sale"));
        throw UserError(QStringLiteral("نه"));
    }),
                 UserError);
    // A movement of 0 cannot be mirrored: the engine refuses it.
    EXPECT_THROW(write([&](Connection& c) { insert_movement_row(c, cash, 0, QStringLiteral("sale")); }), ConstraintError);
    // One comparison covers both attempts: neither the aborted write nor the refused movement of 0
    // may leave an entry behind.
    EXPECT_EQ(count(), before);
}
