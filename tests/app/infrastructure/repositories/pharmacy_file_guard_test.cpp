// A pharmacy's file is a regular database file of its own inside the data
// folder, and a summary reads it without ever writing to it.

#include "app/infrastructure/repositories/pharmacy_repository.h"

#include "app/domain/records/account_records.h"
#include "app/domain/records/purchase_records.h"
#include "app/infrastructure/accounts/account_store.h"
#include "app/infrastructure/store/catalog_file.h"
#include "app/infrastructure/purchases/purchase_store.h"
#include "app/infrastructure/sqlite_database.h"
#include "support/catalog_builders.h"
#include "support/legacy_files.h"
#include "support/refusal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include <unistd.h>

namespace {

// The refusal is compared as whole text, so a refusal for some other reason does not pass for this
// one.
const QString INVALID_PATH = QStringLiteral("مسیر دیتابیس داروخانه معتبر نیست.");

// A file that cannot be opened gives a marker instead of empty content, so a file that appears or
// vanishes between two readings shows as a difference.
QByteArray bytes_of(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Replaces the whole content; the data is flushed when the QFile goes out of scope. The ASSERT
// leaves only this helper, so the calling test goes on after a failure.
void write_bytes(const QString& path, const QByteArray& content)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}

TEST(PharmacyFileGuard, CatalogLogFoldersAndNulNamesAreNeverAPharmacyFile)
{
    const QString catalog = fresh_catalog_path();
    const QString folder = QFileInfo(catalog).absolutePath();
    PharmacyRepository repo(catalog);
    // This is the second pharmacy, next to the one every new catalog has, which is why its summary
    // is found at rows[1].
    const qint64 id = repo.create(PharmacyValues{.name = QStringLiteral("شعبه"), .code = QStringLiteral("B1")});
    Database(repo.database_path(1)).close();  // the first pharmacy's file and its side files exist
    // A hard link is the same file under another name, so comparing paths cannot reveal that
    // alias.db is the catalog; the identity of the file has to be checked.
    ASSERT_EQ(::link(catalog.toLocal8Bit().constData(), (folder + QStringLiteral("/alias.db")).toLocal8Bit().constData()), 0);
    write_bytes(folder + QStringLiteral("/pharmacy.db-journal"), "j");

    // A conversion to a C string would stop at the NUL and open portfolio.db, although the full
    // name looks different.
    const QString nul_name = QStringLiteral("portfolio.db") + QChar(u'\0') + QStringLiteral("more");
    // Besides the catalog itself, the names cover its log files, the log files of another
    // pharmacy, folders, a path that leads back out of its folder, and a log suffix in upper case.
    const QStringList hostile{QStringLiteral("portfolio.db"),     nul_name,
                              QStringLiteral("portfolio.db-wal"), QStringLiteral("portfolio.db-shm"),
                              QStringLiteral("pharmacies"),       QStringLiteral("pharmacies/../portfolio.db"),
                              QStringLiteral("pharmacy.db-wal"),  QStringLiteral("pharmacy.db-journal"),
                              QStringLiteral("PHARMACY.DB-WAL"),  QStringLiteral("alias.db"),
                              QStringLiteral(".")};
    for (const QString& name : hostile) {
        // The NUL is written out as a visible \0 in a copy of the name, so a failure message shows
        // the whole name.
        SCOPED_TRACE(QString(name).replace(QChar(u'\0'), QStringLiteral("\\0")).toStdString());
        // The name is put into the row by direct SQL, so the code that reads it has to refuse it
        // without help from any check made on saving.
        catalog::write(catalog, [&](Connection& c) {
            c.execute(QStringLiteral("UPDATE pharmacies SET database_filename = ? WHERE id = ?"), name, id);
        });
        // Both snapshots are taken after the UPDATE above, so any difference later comes from the
        // refused calls.
        const QStringList rows_before = catalog_rows(catalog);
        const QByteArray wal_before = bytes_of(catalog + QStringLiteral("-wal"));

        EXPECT_EQ(refusal_of([&] { repo.database_path(id); }), INVALID_PATH);
        EXPECT_EQ(refusal_of([&] { repo.database_path_from_filename(name); }), INVALID_PATH);
        EXPECT_EQ(refusal_of([&] { repo.summary(id); }), INVALID_PATH);
        // The calls for a single pharmacy throw, but the list must not: it carries the refusal in
        // the row concerned, and the other pharmacy stays listed.
        const std::vector<PharmacySummary> rows = repo.portfolio_summary();
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[1].summary_error.value_or(QString()), INVALID_PATH);

        EXPECT_EQ(catalog_rows(catalog), rows_before);
        EXPECT_EQ(bytes_of(catalog + QStringLiteral("-wal")), wal_before);
    }
    // Sound names still lead to their files.
    EXPECT_EQ(repo.database_path(1), folder + QStringLiteral("/pharmacy.db"));
    EXPECT_EQ(repo.database_path_from_filename(QStringLiteral("pharmacies/new.db")),
              folder + QStringLiteral("/pharmacies/new.db"));
    // The name starts with wal but has no log suffix, so a check that looked for those letters
    // anywhere would wrongly refuse it.
    EXPECT_EQ(repo.database_path_from_filename(QStringLiteral("walnut.db")), folder + QStringLiteral("/walnut.db"));
}

TEST(PharmacyFileGuard, SummaryOfAnUnreadableFileLeavesItsBytesUnchanged)
{
    const QString catalog = fresh_catalog_path();
    PharmacyRepository repo(catalog);
    const qint64 id = repo.create(PharmacyValues{.name = QStringLiteral("شعبه"), .code = QStringLiteral("B1")});
    const QString path = repo.database_path(id);

    QByteArray pharmacy_file;
    {
        Database db(path);
        // Closed before the bytes are read, so that the content is in the main file and not still
        // in its log.
        db.close();
        pharmacy_file = bytes_of(path);
    }
    QByteArray foreign;
    {
        const QString other = QFileInfo(catalog).absolutePath() + QStringLiteral("/foreign.db");
        // The connection is a temporary that ends with this statement, so the file is complete
        // when it is read on the next line.
        catalog::connect(other).exec_script("CREATE TABLE notes (body TEXT); INSERT INTO notes VALUES ('x');");
        foreign = bytes_of(other);
    }
    const LegacyFile legacy(QStringLiteral("summary-legacy.db"));
    legacy.add_account(QStringLiteral("صندوق"), QStringLiteral("cash"));
    // The switch refuses these two; the summary must say the same.
    const QString scratch = QFileInfo(catalog).absolutePath() + QStringLiteral("/scratch.db");
    QByteArray newer, movements_damaged;
    {
        write_bytes(scratch, pharmacy_file);
        Connection c(scratch, nullptr);
        // One above the version this program knows. The inner block closes the connection before
        // the changed file is read back.
        c.raw().exec("PRAGMA user_version = " + std::to_string(Database::SCHEMA_VERSION + 1));
    }
    newer = bytes_of(scratch);
    {
        write_bytes(scratch, pharmacy_file);
        Connection c(scratch, nullptr);
        // SQLite numbers pages from 1, so page n starts at (n - 1) * 4096: root page 5 would cover
        // bytes 16384 to 20479. Only that page is overwritten, in a copy held in memory. The
        // header and the schema stay readable, and the damage appears only when the movements
        // themselves are read.
        const int root = int(*c.scalar_int(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'account_transactions'")));
        movements_damaged = pharmacy_file;
        std::fill(movements_damaged.begin() + (root - 1) * 4096, movements_damaged.begin() + root * 4096, '\x5a');
    }

    const QString damaged = QStringLiteral("فایل اطلاعات آسیب دیده است یا فایل اطلاعات برنامه نیست.");
    struct Case {
        const char* what;
        QByteArray content;
        QString error;
    };
    const Case cases[] = {
        {"empty file", QByteArray(), damaged},
        {"text, not a database", QByteArray("این یک فایل متنی است\n").repeated(50), damaged},
        {"a database of another program", foreign, damaged},
        {"a pharmacy file cut short", pharmacy_file.left(pharmacy_file.size() / 2), damaged},
        {"a file of an earlier release, not yet upgraded", bytes_of(legacy.path()),
         QStringLiteral("اطلاعات این داروخانه هنوز بهروز نشده است؛ یک بار آن را باز کنید.")},
        {"a file of a newer version", newer,
         QStringLiteral("این فایل اطلاعات با نسخه جدیدتری از برنامه ساخته شده است. برای باز کردن آن برنامه را به "
                        "نسخه جدید ارتقا دهید.")},
        {"a pharmacy file whose movements table cannot be read", movements_damaged, damaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case replaces the file at the pharmacy's own path completely, so the cases do not
        // build on one another.
        write_bytes(path, c.content);
        const std::vector<PharmacySummary> rows = repo.portfolio_summary();
        ASSERT_EQ(rows.size(), 2u);
        const PharmacySummary& s = rows[1];
        // The placeholder makes a missing error fail visibly instead of comparing as an empty
        // text.
        EXPECT_EQ(s.summary_error.value_or(QStringLiteral("(none)")), c.error);
        // Figures stay at zero whenever there is an error, so no partial sum is shown for a file
        // that could be read only in part.
        EXPECT_EQ(s.total_balance, 0);
        EXPECT_EQ(s.sales, 0);
        EXPECT_EQ(s.expenses, 0);
        EXPECT_EQ(s.invoice_debt, 0);
        EXPECT_EQ(s.open_checks, 0);
        EXPECT_EQ(bytes_of(path), c.content);
        // The size is 0 for a missing file as well, so the check allows an absent or empty log but
        // not one with content.
        EXPECT_FALSE(QFileInfo(path + QStringLiteral("-wal")).size() > 0);
    }
}

TEST(PharmacyFileGuard, SummaryFiguresMatchTheStoreWithoutWritingTheFile)
{
    PharmacyRepository repo(fresh_catalog_path());
    const QString path = repo.database_path(1);
    {
        // The block closes the books before the store opens the same file.
        PharmacyBooks books(path);
        const qint64 cash = books.add_account(QStringLiteral("cash"), 900'000);
        books.add_account(QStringLiteral("bank"), 120'000);
        books.add_account(QStringLiteral("pos"), 55'000);
        const qint64 invoice = books.add_invoice(700'000);
        books.add_payment(invoice, cash, 200'000, 10'000);
    }
    Database store(path);
    // Moves logged pages into the main file first; otherwise a later checkpoint could change the
    // bytes and look like a write by the summary.
    store.checkpoint_log();
    const QByteArray before = bytes_of(path);

    const PharmacySummary s = repo.summary(1);
    EXPECT_FALSE(s.summary_error.has_value());
    qint64 debt = 0;
    for (const PurchaseInvoice& inv : store.purchases().list_purchase_invoices()) debt += inv.remaining_amount;
    EXPECT_EQ(s.total_balance, store.accounts().account_summary().total_balance);
    EXPECT_EQ(s.invoice_debt, debt);
    // 700,000 less the 200,000 paid and the further 10,000 leaves 490,000. The fixed figure
    // catches a mistake that the summary and the store might share.
    EXPECT_EQ(s.invoice_debt, 490'000);
    EXPECT_EQ(bytes_of(path), before);
}

}  // namespace
