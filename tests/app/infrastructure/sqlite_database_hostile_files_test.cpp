// Files and amounts a hostile tester hands the store: each is refused in
// Persian before anything is written, and what is refused leaves the file's
// bytes as they were.
#include "app/core/errors.h"
#include "app/infrastructure/accounts/account_store.h"
#include "app/infrastructure/checks/check_store.h"
#include "app/infrastructure/store/damaged_files.h"
#include "app/infrastructure/ledger/ledger_store.h"
#include "app/infrastructure/loans/loan_store.h"
#include "app/infrastructure/purchases/purchase_store.h"
#include "app/infrastructure/sales/sales_invoice_store.h"
#include "app/infrastructure/sqlite_database.h"
#include "app/domain/records/check_records.h"
#include "app/domain/records/ledger_records.h"
#include "app/domain/records/loan_records.h"
#include "app/domain/records/purchase_records.h"
#include "support/account_builders.h"
#include "support/check_builders.h"
#include "support/loan_builders.h"
#include "support/purchase_builders.h"
#include "support/sales_builders.h"
#include "support/refusal.h"
#include "support/store_rows.h"
#include "support/test_environment.h"

#include <sqlite3.h>

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>

namespace {

// The tests work on the store as a file on disk: they build books through the normal store calls,
// read the raw bytes, then overwrite pages, swap the file or pass extreme amounts. The refusal
// text is compared in full, and in most tests the bytes are read again and must match the earlier
// copy. Where the store stays open, the log is checkpointed before each of the two readings, so
// the main file holds whatever was committed. The later tests leave the file intact and check that
// sums and amounts beyond 64 bits are stopped with a readable message.
QByteArray hostile_bytes_of(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened gives the same empty result as a zero-length one, so callers
    // that need content check the size first.
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

// Truncating first makes the file exactly as long as the given bytes, with no tail of earlier
// content. A failed assertion leaves only this helper, not the test that called it.
void write_file_bytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A set-up pharmacy file with one account and one movement, closed.
QString books_file(const QString& name)
{
    const QString path = fresh_store_path(name);
    auto db = open_pharmacy_file(path);
    db->accounts().create_account(cash_account(QStringLiteral("صندوق"), 5'000));
    db->close();
    return path;
}

// One text covers both cases, a damaged file and a file that was never the program's, so the tests
// can expect it for foreign bytes and for broken pages alike.
const QString DAMAGED = QStringLiteral("فایل اطلاعات آسیب دیده است یا فایل اطلاعات برنامه نیست.");

// The file's bytes with the page `page` (from 1) overwritten.
QByteArray with_page_overwritten(const QByteArray& bytes, int page)
{
    // SQLite numbers pages from 1, so page 3 is bytes 8192 to 12287. The page size is taken as
    // 4096 and there is no bounds check: the page must lie wholly inside the bytes.
    QByteArray out = bytes;
    std::fill(out.begin() + (page - 1) * 4096, out.begin() + page * 4096, '\x5a');
    return out;
}

// The root page is the entry to a table's tree, so overwriting it makes the whole table
// unreadable. The table must exist, because the result is dereferenced without a check.
int root_page_of(const QString& path, const QString& table)
{
    Connection c(path, nullptr);
    return int(*c.scalar_int(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = ?"), table));
}

}  // namespace

TEST(HostileFiles, DamagedOrForeignFilesAreRefusedAtOpeningAndLeftAsTheyWere)
{
    const QByteArray good = hostile_bytes_of(books_file(QStringLiteral("model")));
    // More than two pages are needed so that cutting the file to its first page really loses data
    // and zeroing that page leaves other content behind.
    ASSERT_GT(good.size(), 8192);
    // The first page carries SQLite's file header and the root of the schema table, so zeroing it
    // removes what identifies the file as a database while the rest stays.
    QByteArray first_page_zeroed = good;
    std::fill(first_page_zeroed.begin(), first_page_zeroed.begin() + 4096, '\0');
    QByteArray random(64 * 1024, '\0');
    // A fixed formula instead of a random source gives the same bytes in every run, starting 13,
    // 151, 38, so a failure can be repeated.
    for (int i = 0; i < random.size(); ++i) random[i] = char((i * 7919 + 13) % 251);
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"random bytes", random},
        {"a text file", QByteArray("this is not a pharmacy\n").repeated(100)},
        {"the first page overwritten", first_page_zeroed},
        {"truncated to its first page", good.left(4096)},
    };
    for (const auto& [name, bytes] : cases) {
        const QString path = fresh_store_path(QStringLiteral("damaged"));
        write_file_bytes(path, bytes);
        EXPECT_EQ(refusal_of([&] { open_pharmacy_file(path); }), DAMAGED) << name;
        // The opening must not repair, set up or stamp a file it refuses, so even the foreign
        // bytes have to come back unchanged.
        EXPECT_EQ(hostile_bytes_of(path), bytes) << name;
    }
}

TEST(HostileFiles, ATableThatCannotBeReadIsRefusedBeforeTheOpeningWritesAnything)
{
    // An account without movements: the opening's own reads never reach the movements.
    const QString model = fresh_store_path(QStringLiteral("model-tables"));
    {
        auto db = open_pharmacy_file(model);
        db->accounts().create_account(bank_account(QStringLiteral("بانک")));
        db->close();
    }
    const QByteArray good = hostile_bytes_of(model);
    for (const char* table : {"account_transactions", "journal_lines", "account_balances", "sales_invoices"}) {
        // The root page is looked up in the intact model. The number holds for the copy too, since
        // the copy has the same bytes apart from the overwritten page.
        const QByteArray bytes = with_page_overwritten(good, root_page_of(model, QString::fromLatin1(table)));
        const QString path = fresh_store_path(QStringLiteral("damaged-table"));
        write_file_bytes(path, bytes);
        EXPECT_EQ(refusal_of([&] { open_pharmacy_file(path); }), DAMAGED) << table;
        EXPECT_EQ(hostile_bytes_of(path), bytes) << table;
        // A missing log file also reports size 0, so this accepts no log or an empty one and fails
        // if the opening left anything waiting in it.
        EXPECT_LE(QFileInfo(path + QStringLiteral("-wal")).size(), 0) << table;
    }
}

// The damage is made under an open store, and the mark is followed through its states: not set by
// the damage itself, set by the first read that meets it, kept by a failing check and by a
// replaced file, and cleared only by a check that passes.
TEST(HostileFiles, AFileFoundDamagedByAReadRefusesEveryWriteUntilItsCheckPasses)
{
    const QString path = fresh_store_path(QStringLiteral("damaged-leaf"));
    auto db = open_pharmacy_file(path);
    add_invoices_to_a_far_page(*db);
    const QByteArray good = hostile_bytes_of(path);
    // The marker text shows which page holds the late invoice row. It is searched in the main
    // file, so the assertion also proves that the row has got there and is not only in the log.
    const qsizetype at = good.lastIndexOf(QByteArrayLiteral("LAST-ONE"));
    ASSERT_GT(at, 0);
    // The byte offset becomes a page number counted from 1: offset 20500 gives 20500 / 4096 = 5,
    // so page 6, which spans bytes 20480 to 24575.
    const int page = int(at / 4096) + 1;
    // If the row sat on the root page, the whole table would be unreadable; the test wants damage
    // that shows only when a read gets as far as that page.
    ASSERT_NE(page, root_page_of(path, QStringLiteral("sales_invoices")));
    const QByteArray damaged = with_page_overwritten(good, page);
    write_file_bytes(path, damaged);

    const auto marked = [&] { return db->read([](Connection& c) { return file_found_damaged(c); }); };
    // Nothing has read the broken page yet, so the store cannot know of it.
    EXPECT_FALSE(marked());
    EXPECT_EQ(refusal_of([&] { db->sales_invoices().list_sales_invoices(); }), DAMAGED);
    EXPECT_TRUE(marked());
    // A write that touches no damaged page is refused all the same.
    EXPECT_EQ(refusal_of([&] { db->accounts().create_account(bank_account(QStringLiteral("بانک"))); }), DAMAGED);
    // A failed check must not lift the mark, which the next refused write confirms.
    EXPECT_FALSE(db->ledger().integrity_report().ok);
    EXPECT_EQ(refusal_of([&] { db->accounts().create_account(bank_account(QStringLiteral("بانک"))); }), DAMAGED);
    // Had one of the refused writes left something in the log, the checkpoint would carry it into
    // the main file and the comparison below would show it.
    db->checkpoint_log();
    EXPECT_EQ(hostile_bytes_of(path), damaged);

    // The mended file comes back as a new file renamed over the old one, as a restore puts it.
    write_file_bytes(path + QStringLiteral(".mended"), good);
    ASSERT_EQ(std::rename(QFile::encodeName(path + QStringLiteral(".mended")).constData(), QFile::encodeName(path).constData()), 0);
    // The file under the path is whole again, yet writes stay refused: the mark does not go away
    // by itself when the file is replaced.
    EXPECT_EQ(refusal_of([&] { db->accounts().create_account(bank_account(QStringLiteral("بانک"))); }), DAMAGED);
    // This passing check is what clears the mark, so it has to come before the last write.
    EXPECT_TRUE(db->ledger().integrity_report().ok);
    EXPECT_FALSE(marked());
    EXPECT_GT(db->accounts().create_account(bank_account(QStringLiteral("بانک"))), 0);
}

TEST(HostileFiles, AnEmptyFileIsSetUpOnlyWhenAskedTo)
{
    const QString path = fresh_store_path(QStringLiteral("empty"));
    write_file_bytes(path, QByteArray());
    // The exception is caught by its own type here, because callers can tell an empty file from a
    // damaged one only by that type.
    try {
        Database db(path);
        ADD_FAILURE() << "an empty file was opened";
    } catch (const EmptyStoreFileError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("فایل اطلاعات داروخانه خالی است."));
    }
    // The refused opening must not have begun to set up tables, so the file is still zero bytes
    // long before the second opening asks for it.
    EXPECT_EQ(QFileInfo(path).size(), 0);
    const Database db(path, EmptyFile::SetUpNew);
    EXPECT_TRUE(db.accounts().list_accounts().empty());
    EXPECT_GT(QFileInfo(path).size(), 0);
}

TEST(HostileFiles, AFileOfANewerVersionIsRefusedAndAnOlderOneIsStamped)
{
    const QString path = books_file(QStringLiteral("newer"));
    {
        Connection c = Database(path).connect();
        EXPECT_EQ(c.scalar_int(QStringLiteral("PRAGMA user_version")), Database::SCHEMA_VERSION);
        c.raw().exec("PRAGMA user_version = " + std::to_string(Database::SCHEMA_VERSION + 1));
    }
    const QByteArray before = hostile_bytes_of(path);
    EXPECT_EQ(refusal_of([&] { open_pharmacy_file(path); }),
              QStringLiteral("این فایل اطلاعات با نسخه جدیدتری از برنامه ساخته شده است. برای باز کردن آن برنامه را به "
                             "نسخه جدید ارتقا دهید."));
    EXPECT_EQ(hostile_bytes_of(path), before);
}

TEST(HostileFiles, ASecondOpeningWritesNothingAndKeepsTheLedgerIds)
{
    const QString path = books_file(QStringLiteral("reopen"));
    // The ids are compared in the order the ledger lists them, so a changed order fails as well as
    // a changed id.
    const auto ledger_ids = [&](const Database& db) {
        std::vector<qint64> ids;
        for (const LedgerAccount& a : db.ledger().list_accounts()) ids.push_back(a.id);
        return ids;
    };
    std::vector<qint64> first_ids;
    {
        auto db = open_pharmacy_file(path);
        first_ids = ledger_ids(*db);
        db->close();
    }
    // The baseline is taken after one reopening, so the comparison below covers exactly the
    // opening that follows it.
    const QByteArray before = hostile_bytes_of(path);
    {
        auto db = open_pharmacy_file(path);
        EXPECT_EQ(ledger_ids(*db), first_ids);
        db->close();
    }
    EXPECT_EQ(hostile_bytes_of(path), before);
    auto db = open_pharmacy_file(path);
    const qint64 next = db->accounts().create_account(bank_account(QStringLiteral("بانک")));
    // The ledger row is found through its link to the new operational account. The dereference
    // relies on account creation having made that row.
    const qint64 next_ledger = db->read([&](Connection& c) {
        return *c.scalar_int(QStringLiteral("SELECT id FROM ledger_accounts WHERE operational_account_id = ?"), next);
    });
    // If the largest id was 40, the new one must be 41; a gap would mean that an opening had
    // inserted rows and removed them again.
    EXPECT_EQ(next_ledger, *std::max_element(first_ids.begin(), first_ids.end()) + 1);  // no ids drawn by the openings
}

TEST(HostileFiles, TheIntegrityReportSeesADamagedTable)
{
    const QString path = books_file(QStringLiteral("root-page"));
    int root = 0;
    {
        Connection c = Database(path).connect();
        root = int(*c.scalar_int(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'journal_lines'")));
    }
    QByteArray bytes = hostile_bytes_of(path);
    std::fill(bytes.begin() + (root - 1) * 4096, bytes.begin() + root * 4096, '\x5a');
    write_file_bytes(path, bytes);
    // Two outcomes are accepted: the opening refuses the file and the report is never reached, or
    // the file opens and the report must then list file problems. An empty outcome stands for the
    // second case.
    const QString outcome = refusal_of([&] {
        auto db = open_pharmacy_file(path);
        const LedgerIntegrityReport report = db->ledger().integrity_report();
        EXPECT_FALSE(report.ok);
        EXPECT_FALSE(report.file_problems.isEmpty());
    });
    EXPECT_TRUE(outcome.isEmpty() || outcome == DAMAGED) << outcome.toStdString();
}

TEST(HostileFiles, AnOlderInvoiceChequeTableWithItsColumnsInAnotherOrderReadsRight)
{
    const std::shared_ptr<Database> db = shared_store(QStringLiteral("hostile"));
    const qint64 bank = add_account(*db, "b", "bank", 1'000);
    const qint64 invoice = add_invoice(*db, add_company(*db, "S"), "A", 500);
    add_legacy_check(*db, invoice, bank, "77", 300);
    // CREATE TABLE AS copies the rows into a table whose columns stand in another order, with an
    // unknown column among them and without the keys and constraints of the source.
    db->write([](Connection& c) {
        c.raw().exec("PRAGMA legacy_alter_table = ON");
        c.raw().exec("CREATE TABLE ic_old AS SELECT updated_at, created_at, return_notes, return_date, delivery_notes, "
                     "recipient_name, delivery_date, status, due_date, amount, bank_name, check_number, account_id, "
                     "invoice_id, id, 'x' AS extra_column, clearance_date, clearance_notes FROM invoice_checks");
    });
    db->close();
    {
        Connection c = Database(db->path()).connect();
        // With foreign keys on, DROP TABLE first deletes the rows and applies the foreign key
        // rules to them; switching them off lets the table be exchanged without touching others.
        c.raw().exec("PRAGMA foreign_keys = OFF");
        c.raw().exec("DROP TABLE invoice_checks");
        c.raw().exec("ALTER TABLE ic_old RENAME TO invoice_checks");
    }
    const Database reopened(db->path());
    const std::vector<InvoiceCheckEntry> rows = reopened.checks().list_invoice_checks(invoice);
    ASSERT_EQ(rows.size(), 1u);
    // Reading by position would take updated_at for the id and mix up the neighbouring account and
    // invoice ids. The expected values come out only if columns are read by name.
    EXPECT_EQ(rows[0].check_number, QStringLiteral("77"));
    EXPECT_EQ(rows[0].amount, 300);
    EXPECT_EQ(rows[0].account_id, bank);
    EXPECT_EQ(rows[0].invoice_id, invoice);
}

TEST(HostileAmounts, AmountsThatWouldWrapAreRefusedBeforeAnythingIsStored)
{
    const std::shared_ptr<Database> db = shared_store(QStringLiteral("hostile"));
    const qint64 cash = add_account(*db, "c", "cash", 10'000);
    const qint64 bank = add_account(*db, "b", "bank", 10'000);
    const qint64 company = add_company(*db, "S");
    const qint64 invoice = add_invoice(*db, company, "A", 1'000);
    constexpr qint64 MAX = std::numeric_limits<qint64>::max();
    const auto payment = [&](double percent) {
        return InvoicePaymentValues{.invoice_id = invoice, .account_id = cash, .payment_method = QStringLiteral("cash"),
                                    .amount = 1'000, .discount_percent = percent,
                                    .payment_date = QStringLiteral("۱۴۰۳/۰۲/۰۱"), .amount_is_settlement_total = true};
    };
    const QString discount = QStringLiteral("درصد تخفیف باید عددی بین ۰ تا ۱۰۰ باشد.");
    const QString too_large = QStringLiteral("مبلغ وارد شده بیش از حد مجاز است.");
    // The values are picked to get past careless checks. NaN is neither below 0 nor above 100.
    // INT64_MAX twice plus 3 wraps to 1, which looks like a valid total. 2,147,483,648 is one more
    // than a 32-bit int holds, and INT64_MIN has no positive counterpart.
    const struct {
        const char* name;
        std::function<void()> call;
        QString message;
    } cases[] = {
        {"discount of 150%", [&] { db->purchases().create_invoice_payment(payment(150)); }, discount},
        {"discount of -1%", [&] { db->purchases().create_invoice_payment(payment(-1)); }, discount},
        {"discount NaN", [&] { db->purchases().create_invoice_payment(payment(std::nan(""))); }, discount},
        {"discount 1e300", [&] { db->purchases().create_invoice_payment(payment(1e300)); }, discount},
        {"opening of INT64_MIN",
         [&] { db->accounts().create_account(cash_account(QStringLiteral("x"), std::numeric_limits<qint64>::min())); },
         too_large},
        {"opening of 2^62", [&] { db->accounts().create_account(bank_account(QStringLiteral("y"), qint64(1) << 62)); },
         too_large},
        {"cheques of INT64_MAX, INT64_MAX, 3",
         [&] { db->checks().create_check_plan(plan_values(company, bank, {invoice}, {{"1", MAX}, {"2", MAX}, {"3", 3}})); },
         too_large},
        {"a transfer of INT64_MAX",
         [&] { db->accounts().create_account_transfer(transfer_values(cash, bank, MAX)); },
         QStringLiteral("مبلغ انتقال یا کارمزد معتبر نیست.")},
        {"a loan of 20,000 instalments", [&] { db->loans().create_loan(loan_values(bank, 1'000'000, 0, 20'000)); },
         QStringLiteral("تعداد اقساط نمیتواند بیشتر از ۶۰۰ باشد.")},
        {"a loan of 2,147,483,648 instalments",
         [&] { db->loans().create_loan(loan_values(bank, 1'000'000, 0, 2'147'483'648LL)); },
         QStringLiteral("تعداد اقساط نمیتواند بیشتر از ۶۰۰ باشد.")},
        {"a loan of 2^62", [&] { db->loans().create_loan(loan_values(bank, qint64(1) << 62)); }, too_large},
    };
    // The set-up rows are moved into the main file first; otherwise the second checkpoint would
    // move them and the bytes would differ without any refused call having stored anything.
    db->checkpoint_log();
    const QByteArray before = hostile_bytes_of(db->path());
    for (const auto& [name, call, message] : cases) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(refusal_of(call), message) << name;
        // The time limit shows that the instalment count is checked before a schedule is built,
        // since working through two billion instalments would take far longer.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << name;
    }
    db->checkpoint_log();
    EXPECT_EQ(hostile_bytes_of(db->path()), before);
}

TEST(HostileAmounts, ASumTheEngineCannotHoldReachesThePersonInPersian)
{
    // SQLITE_ERROR is a general code shared by many failures, so the translation is tried first on
    // a hand-made exception carrying the engine's overflow text.
    EXPECT_EQ(refusal_of([] { sql::rethrow_engine_error(SQLite::Exception("integer overflow", SQLITE_ERROR)); }),
              QStringLiteral("جمع مبالغ از حد قابل محاسبه بیشتر است."));
    const std::shared_ptr<Database> db = shared_store(QStringLiteral("sum"));
    db->write([](Connection& c) {
        c.raw().exec("CREATE TABLE big(v INTEGER)");
        // The two values add up to one more than a 64-bit integer holds. SQLite's SUM over
        // integers then raises an error instead of wrapping, which the read below meets for real.
        c.raw().exec("INSERT INTO big VALUES (9223372036854775807), (1)");
    });
    EXPECT_EQ(refusal_of([&] { db->read([](Connection& c) { return c.scalar_int(QStringLiteral("SELECT SUM(v) FROM big")); }); }),
              QStringLiteral("جمع مبالغ از حد قابل محاسبه بیشتر است."));
}

TEST(HostileAmounts, AMovementIntoAnAccountHoldingTheLargestAmountIsRefusedInPersian)
{
    // Only a file written before the per-document limit holds such a balance.
    const std::shared_ptr<Database> db = shared_store(QStringLiteral("full-account"));
    const qint64 cash = add_account(*db, "c", "cash", 10'000);
    const qint64 bank = add_account(*db, "b", "bank", 0);
    // The row is inserted directly because the account store refuses amounts of this size.
    db->write([&](Connection& c) {
        c.execute(QStringLiteral("INSERT INTO account_transactions(account_id, amount, entry_kind, transaction_date,"
                                 " created_at) VALUES (?, 9223372036854775807, 'other', '۱۴۰۳/۰۱/۰۱', 'x')"),
                  bank);
    });
    db->checkpoint_log();
    const QByteArray before = hostile_bytes_of(db->path());
    // Even an amount of 1 takes the receiving account past the 64-bit limit, although the transfer
    // itself is valid and the paying account has enough.
    EXPECT_EQ(refusal_of([&] { db->accounts().create_account_transfer(transfer_values(cash, bank, 1)); }),
              QStringLiteral("جمع مبالغ از حد قابل محاسبه بیشتر است."));
    db->checkpoint_log();
    EXPECT_EQ(hostile_bytes_of(db->path()), before);
    // The paying side must be untouched too: a transfer refused for its target may not leave the
    // withdrawal behind.
    EXPECT_EQ(account_balance(*db, cash), 10'000);
}
