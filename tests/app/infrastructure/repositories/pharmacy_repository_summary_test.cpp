/*
 * Checks the five money figures that PharmacyRepository computes for a pharmacy, through summary()
 * for one id and portfolio_summary() for the active pharmacies. The tests seed real database files
 * with PharmacyBooks, at the path the repository itself gives for an id, then compare the result
 * field by field with hand-computed sums. The failure test damages the files or the catalog row
 * behind the repository's back. It shows the two calls differ there: portfolio_summary() puts the
 * error into the row and goes on, while summary() throws.
 */
#include "app/infrastructure/repositories/pharmacy_repository.h"

#include "app/core/errors.h"
#include "app/infrastructure/store/catalog_file.h"
#include "support/catalog_builders.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// Expected values in the order the tests list them in braces, so a new field or a changed order
// shifts the meaning of the initialisers below.
struct Figures {
    qint64 total_balance, sales, expenses, invoice_debt, open_checks;
};

// The error check comes first and prints the error text, because a failed summary also has zeros
// in its figures and the bare mismatches would not explain why.
void expect_figures(const PharmacySummary& s, const Figures& f)
{
    EXPECT_FALSE(s.summary_error.has_value()) << s.summary_error.value_or(QString()).toStdString();
    EXPECT_EQ(s.total_balance, f.total_balance);
    EXPECT_EQ(s.sales, f.sales);
    EXPECT_EQ(s.expenses, f.expenses);
    EXPECT_EQ(s.invoice_debt, f.invoice_debt);
    EXPECT_EQ(s.open_checks, f.open_checks);
}

// Books whose every figure has a part that counts and a part that must not.
void write_main_books(const QString& path)
{
    PharmacyBooks books(path);
    // The later expenses and payments name this account, yet the expected total stays 1,000,000 -
    // 200,000 = 800,000, so the summary must not subtract them from the balance.
    const qint64 cash = books.add_account(QStringLiteral("cash"), 1'000'000);
    const qint64 bank = books.add_account(QStringLiteral("bank"), -200'000);
    books.add_account(QStringLiteral("bank"), 5'000'000, false);  // inactive: not counted
    books.add_account(QStringLiteral("pos"), 70'000);             // a terminal never counts
    // The first three amounts add and the last two subtract: 100,000 + 50,000 + 30,000 - 5,000 -
    // 10,000. With the 20,000 below, sales come to 185,000.
    books.add_sale(100'000, 50'000, 30'000, 5'000, 10'000);       // 165,000
    books.add_sale(20'000, 0, 0, 0, 0);
    books.add_expense(cash, 40'000);
    books.add_expense(cash, 99'000, QStringLiteral("voided"));
    const qint64 a = books.add_invoice(1'000'000);
    // Both amounts reduce the debt: 1,000,000 - 300,000 - 50,000.
    books.add_payment(a, cash, 300'000, 50'000);                   // 650,000 left
    books.add_invoice_check(a, bank, 100'000, QStringLiteral("cleared"));   // 550,000 left
    books.add_invoice_check(a, bank, 200'000, QStringLiteral("waiting"));   // open
    books.add_invoice_check(a, bank, 80'000, QStringLiteral("returned"));   // counts nowhere
    const qint64 b = books.add_invoice(400'000);
    books.add_payment(b, cash, 500'000, 0);                        // over-paid: 0, never negative
    const qint64 c = books.add_invoice(300'000);
    // One planned check is split over two invoices, so its parts must be charged to their own
    // invoices and not the whole 170,000 to either.
    books.add_planned_check(bank, QStringLiteral("cleared"), {{c, 120'000}, {a, 50'000}});  // c 180,000; a 500,000
    books.add_planned_check(bank, QStringLiteral("delivered"), {{c, 60'000}});              // open
}

TEST(PharmacySummary, PortfolioSummaryGivesTheFiveFiguresOfEachPharmacy)
{
    PharmacyRepository repo(fresh_catalog_path());
    const qint64 second = repo.create(PharmacyValues{.name = QStringLiteral("شعبه دو"), .code = QStringLiteral("PH-002")});
    write_main_books(repo.database_path(1));
    {
        // The inner scope destroys the books object before the summary reads the same file.
        PharmacyBooks books(repo.database_path(second));
        books.add_account(QStringLiteral("cash"), 7'000);
        books.add_sale(3'000, 0, 0, 500, 0);
        const qint64 inv = books.add_invoice(9'000);
        // The new bank account opens at 0 and leaves the balance at 7,000. A delivered check is
        // open but has not paid anything yet, so the debt stays at the full 9,000.
        books.add_invoice_check(inv, books.add_account(QStringLiteral("bank"), 0), 4'000, QStringLiteral("delivered"));
    }

    const std::vector<PharmacySummary> rows = repo.portfolio_summary();
    // ASSERT, not EXPECT, since indexing rows after a wrong size would be undefined behaviour.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].pharmacy.id, 1);
    // Debt is summed per invoice after each is floored at 0. Netting the over-payment of b
    // (400,000 - 500,000) against the others would give 580,000 instead of 680,000.
    expect_figures(rows[0], {800'000, 185'000, 40'000, 500'000 + 0 + 180'000, 200'000 + 60'000});
    EXPECT_EQ(rows[1].pharmacy.id, second);
    expect_figures(rows[1], {7'000, 2'500, 0, 9'000, 4'000});
    expect_figures(repo.summary(second), {7'000, 2'500, 0, 9'000, 4'000});
}

TEST(PharmacySummary, AFileWithoutBooksGivesZeros)
{
    PharmacyRepository repo(fresh_catalog_path());
    // Nothing is added through this object, so the sums run over no rows and must come out as 0
    // rather than as an error.
    PharmacyBooks books(repo.database_path(1));
    expect_figures(repo.summary(1), {0, 0, 0, 0, 0});
}

TEST(PharmacySummary, UnreadablePharmaciesCarryTheirErrorAndTheOthersAreUnaffected)
{
    const QString catalog = fresh_catalog_path();
    PharmacyRepository repo(catalog);
    const qint64 missing = repo.create(PharmacyValues{.name = QStringLiteral("بی فایل"), .code = QStringLiteral("M")});
    const qint64 escaping = repo.create(PharmacyValues{.name = QStringLiteral("بیرون"), .code = QStringLiteral("E")});
    const qint64 broken = repo.create(PharmacyValues{.name = QStringLiteral("خراب"), .code = QStringLiteral("B")});
    const qint64 inactive = repo.create(PharmacyValues{.name = QStringLiteral("خاموش"), .code = QStringLiteral("I")});
    repo.set_active(inactive, false);
    // A small sale in the healthy pharmacy proves that its row is really computed while its
    // neighbours fail.
    PharmacyBooks(repo.database_path(1)).add_sale(10, 0, 0, 0, 0);

    const QString missing_path = repo.database_path(missing);
    ASSERT_TRUE(QFile::remove(missing_path));
    // The file name is changed by SQL in the catalog, because the repository chooses file names
    // itself and takes none from its caller.
    catalog::connect(catalog).execute(QStringLiteral("UPDATE pharmacies SET database_filename = '../out.db' WHERE id = ?"), escaping);
    {
        // The scope closes the file, which flushes the junk to disk before the summary opens it.
        // 4096 bytes of 'x' have no SQLite header, so the file exists but cannot be read as a
        // database.
        QFile junk(repo.database_path(broken));
        ASSERT_TRUE(junk.open(QIODevice::WriteOnly | QIODevice::Truncate));
        junk.write(QByteArray(4096, 'x'));
    }

    const std::vector<PharmacySummary> rows = repo.portfolio_summary();
    // Five pharmacies exist, but the deactivated one is left out of the portfolio.
    ASSERT_EQ(rows.size(), 4u);
    expect_figures(rows[0], {0, 10, 0, 0, 0});
    for (size_t i = 1; i < rows.size(); ++i) {
        EXPECT_TRUE(rows[i].summary_error.has_value()) << i;
        EXPECT_EQ(rows[i].total_balance + rows[i].sales + rows[i].expenses + rows[i].invoice_debt + rows[i].open_checks, 0);
    }
    EXPECT_EQ(rows[1].pharmacy.id, missing);
    EXPECT_EQ(*rows[1].summary_error, QStringLiteral("فایل دیتابیس داروخانه پیدا نشد."));
    EXPECT_EQ(*rows[2].summary_error, QStringLiteral("مسیر دیتابیس داروخانه معتبر نیست."));
    EXPECT_EQ(rows[3].pharmacy.id, broken);
    // The text for a corrupt file is not pinned, only that there is one.
    EXPECT_FALSE(rows[3].summary_error->isEmpty());

    // A summary never creates the missing file.
    EXPECT_FALSE(QFileInfo::exists(missing_path));
    // Asked for one pharmacy, the repository throws where the portfolio call filled summary_error.
    // The file is checked again afterwards because this is a separate path that could create it.
    EXPECT_THROW(repo.summary(missing), UserError);
    EXPECT_FALSE(QFileInfo::exists(missing_path));
    EXPECT_THROW(repo.summary(404), UserError);
}

}  // namespace
