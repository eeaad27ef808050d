/*
 * Checks that writing a source row posts its accrual to the journal, and that changing or deleting
 * the row corrects the ledger by reversal. The tests write plain SQL or insert helpers' rows
 * inside a database write, then read entries, lines and audit rows back on the same connection.
 * Four kinds of source run through the same three tests, driven by a table that holds their
 * columns, account codes and expected memos. The remaining tests cover what the table cannot:
 * amounts going to or from zero, an invoice that takes its payments along, and a loan payment with
 * a matching account movement.
 */
#include "app/infrastructure/repositories/accounting_repository.h"

#include "app/infrastructure/sqlite_database.h"
#include "support/ledger_rows.h"
#include "support/store_rows.h"

#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Ids of the parent rows that the insert functions refer to. They are 0 until SetUp has filled
// them.
struct Rows {
    qint64 account = 0;
    qint64 company = 0;
    qint64 invoice = 0;
    qint64 loan = 0;
};

// One accrual source: how to write a row with an amount, and what its accrual must be.
struct AccrualCase {
    // Becomes the last part of the test's name, so it must be unique and made of letters, digits
    // and underscores.
    const char* name;
    const char* table;
    // The column that feeds the accrual; changing it must reverse the old entry and post a new
    // one.
    const char* amount_column;
    const char* date_column;
    const char* source_type;
    // Opens the journal number, as in PI-7-0a1b2c3d for row 7; a reversal puts RV- in front of it.
    const char* prefix;
    const char* debit_code;
    const char* credit_code;
    std::function<qint64(Connection&, const Rows&, qint64)> insert;
    // Takes the id because a memo can depend on the stored row, as with the invoice number. It
    // therefore has to be called while the row still exists.
    std::function<QString(Connection&, qint64)> description;
};

const AccrualCase CASES[] = {
    {"purchase_invoice", "purchase_invoices", "total_amount", "invoice_date", "purchase_invoice", "PI", "5700", "2100",
     [](Connection& c, const Rows& r, qint64 amount) {
         // The number is built from the amount, so 12,000,000 gives F-12000000, distinct from the
         // F-0 that SetUp stores.
         return insert_purchase_invoice_row(c, r.company, QStringLiteral("F-%1").arg(amount), amount);
     },
     // "-> QString": a deduced string builder would keep references to the temporaries.
     [](Connection& c, qint64 id) -> QString {
         return QStringLiteral("ثبت خرید فاکتور ") +
                *c.scalar_text(QStringLiteral("SELECT invoice_number FROM purchase_invoices WHERE id = ?"), id);
     }},
    {"daily_sale", "daily_sales", "insurance_sales", "sale_date", "daily_sale_insurance", "IS", "1200", "4100",
     [](Connection& c, const Rows&, qint64 amount) { return insert_daily_sale_row(c, amount); },
     [](Connection&, qint64) -> QString { return QStringLiteral("ثبت فروش بیمهای روز ") + day("1403/02/01"); }},
    {"invoice_payment", "invoice_payments", "discount_amount", "payment_date", "invoice_payment_discount", "PD", "2100",
     "4300",
     [](Connection& c, const Rows& r, qint64 amount) {
         return insert_invoice_payment_row(c, r.invoice, r.account, 1'000, amount);
     },
     [](Connection&, qint64) { return QStringLiteral("تخفیف نقدی تسویه فاکتور شماره 1"); }},
    {"loan_payment", "loan_payments", "interest_amount", "payment_date", "loan_interest_reclass", "LI", "5400", "2200",
     [](Connection& c, const Rows& r, qint64 amount) {
         // The 100 is principal and the amount is interest; just the interest is reclassified.
         return insert_loan_payment_row(c, r.loan, r.account, 100, amount);
     },
     [](Connection&, qint64) { return QStringLiteral("شناسایی سود و کارمزد پرداخت وام شماره 1"); }},
};

class LedgerAccrual : public ::testing::TestWithParam<AccrualCase> {
protected:
    void SetUp() override
    {
        // Row ids and journal entries start over for each test, which the fixed numbers in the
        // memos rely on.
        s = fresh_ledger(QStringLiteral("accrual"));
        s.database->write([&](Connection& c) {
            rows.account = insert_account_row(c, QStringLiteral("حساب جاری"));
            rows.company = insert_company_row(c);
            // This invoice posts an accrual of its own, of the same source type as the first case.
            // Lookups therefore go by type and id; those by reversal type alone work because no
            // test reverses this one. Its amount leaves ample room for discounts of up to
            // 15,000,000.
            rows.invoice = insert_purchase_invoice_row(c, rows.company, QStringLiteral("F-0"), 99'000'000);
            rows.loan = insert_loan_row(c, rows.account);
        });
    }
    QString type() const { return QString::fromLatin1(GetParam().source_type); }
    // The value goes into the statement as raw SQL, so a text value must bring its own quotes,
    // while a number goes in bare. Names are quoted as identifiers and the id is bound.
    void update(Connection& c, const char* column, const QString& value_sql, qint64 id)
    {
        c.execute(QStringLiteral("UPDATE %1 SET %2 = %3 WHERE id = ?")
                      .arg(sql::quote_identifier(QString::fromLatin1(GetParam().table)),
                           sql::quote_identifier(QString::fromLatin1(column)), value_sql),
                  id);
    }

    FreshLedger s;
    Rows rows;
};

// A match anywhere in the text is enough, so callers anchor their patterns with ^ and $ to test
// the whole of it.
bool matches_pattern(const QString& text, const QString& pattern) { return QRegularExpression(pattern).match(text).hasMatch(); }

}  // namespace

TEST_P(LedgerAccrual, InsertPostsTheAccrualWithItsNumberAccountsAndMemo)
{
    const AccrualCase& k = GetParam();
    s.database->write([&](Connection& c) {
        const qint64 id = k.insert(c, rows, 12'000'000);
        const qint64 entry = *posted_entry_id(c, type(), id);
        // The last eight hex digits are not predictable here, so the number is checked by shape.
        EXPECT_TRUE(matches_pattern(*c.scalar_text(QStringLiteral("SELECT journal_number FROM journal_entries WHERE id = ?"), entry),
                            QStringLiteral("^%1-%2-[0-9a-f]{8}$").arg(QLatin1String(k.prefix)).arg(id)));
        const QString memo = k.description(c, id);
        EXPECT_EQ(*c.scalar_text(QStringLiteral("SELECT description FROM journal_entries WHERE id = ?"), entry), memo);
        // A line reads code:debit:credit:memo, debit line first. A purchase gives 5700:12000000:0
        // and then 2100:0:12000000, both with the memo of the entry.
        EXPECT_EQ(entry_lines(c, entry), (QStringList{QStringLiteral("%1:12000000:0:%2").arg(QLatin1String(k.debit_code), memo),
                                                      QStringLiteral("%1:0:12000000:%2").arg(QLatin1String(k.credit_code), memo)}));
        EXPECT_TRUE(ledger_audit_rows(c).contains(QStringLiteral("%1:%2:posted").arg(type()).arg(id)));
    });
}

TEST_P(LedgerAccrual, ChangedAmountReversesAtTheOldDateAndPostsAgainWhileOtherColumnsPostNothing)
{
    const AccrualCase& k = GetParam();
    s.database->write([&](Connection& c) {
        const qint64 id = k.insert(c, rows, 12'000'000);
        const qint64 first = *posted_entry_id(c, type(), id);
        // Each update reverses the entry in force and posts another. After both, the source has
        // three entries: the first and second reversed, the third posted with the new amount and
        // date.
        update(c, k.amount_column, QStringLiteral("15000000"), id);
        update(c, k.date_column, QStringLiteral("'%1'").arg(day("1403/02/05")), id);

        SQLite::Statement rv = c.query(QStringLiteral("SELECT * FROM journal_entries WHERE source_type = ? ORDER BY id"),
                                       type() + QStringLiteral("_reversal"));
        // There are two reversals by now; this steps to the older one, which undoes the first
        // entry and so keeps its date, 1403/02/01.
        ASSERT_TRUE(rv.executeStep());
        EXPECT_TRUE(matches_pattern(sql::text(rv, "journal_number"), QStringLiteral("^RV-%1-%2-[0-9a-f]{8}$").arg(QLatin1String(k.prefix)).arg(id)));
        EXPECT_EQ(sql::text(rv, "entry_date"), day("1403/02/01"));
        EXPECT_EQ(sql::int64(rv, "reversal_of"), first);
        EXPECT_EQ(sql::text(rv, "reversal_reason"), QStringLiteral("ویرایش رکورد مبدأ"));
        EXPECT_EQ(sql::text(rv, "description"), QStringLiteral("اصلاح خودکار: ") + k.description(c, id));
        // The lines keep their order and swap sides: the debit account is now credited with
        // 12,000,000 and the other way round.
        EXPECT_EQ(entry_lines(c, sql::int64(rv, "id")),
                  (QStringList{QStringLiteral("%1:0:12000000:سند معکوس خودکار").arg(QLatin1String(k.debit_code)),
                               QStringLiteral("%1:12000000:0:سند معکوس خودکار").arg(QLatin1String(k.credit_code))}));

        const QStringList entries = source_entries(c, type(), id);
        ASSERT_EQ(entries.size(), 3);
        // An entry posted by an update carries a U in its number, between the id and the hex
        // digits.
        EXPECT_TRUE(matches_pattern(entries[1], QStringLiteral("^%1-%2-U-[0-9a-f]{8}\\|reversed$").arg(QLatin1String(k.prefix)).arg(id)));
        const qint64 latest = *posted_entry_id(c, type(), id);
        EXPECT_EQ(*c.scalar_text(QStringLiteral("SELECT entry_date FROM journal_entries WHERE id = ?"), latest), day("1403/02/05"));
        // Sections 0 to 2 are code, debit and credit; the memo is cut off.
        EXPECT_EQ(entry_lines(c, latest).first().section(QLatin1Char(':'), 0, 2),
                  QStringLiteral("%1:15000000:0").arg(QLatin1String(k.debit_code)));

        // Neither the amount nor the date: nothing is posted.
        const qint64 count = *c.scalar_int(QStringLiteral("SELECT COUNT(*) FROM journal_entries"));
        update(c, "created_at", QStringLiteral("'changed'"), id);
        EXPECT_EQ(*c.scalar_int(QStringLiteral("SELECT COUNT(*) FROM journal_entries")), count);
    });
}

TEST_P(LedgerAccrual, DeleteReversesTheAccrual)
{
    const AccrualCase& k = GetParam();
    s.database->write([&](Connection& c) {
        const qint64 id = k.insert(c, rows, 800);
        // Read before the delete, since the invoice memo is looked up in the row that is about to
        // go.
        const QString description = k.description(c, id);
        c.execute(QStringLiteral("DELETE FROM %1 WHERE id = ?").arg(sql::quote_identifier(QString::fromLatin1(k.table))), id);
        // The original entry is kept but no longer counts as posted.
        EXPECT_FALSE(posted_entry_id(c, type(), id));
        EXPECT_EQ(*c.scalar_text(QStringLiteral("SELECT description || '|' || reversal_reason FROM journal_entries "
                                                "WHERE source_type = ?"),
                                 type() + QStringLiteral("_reversal")),
                  QStringLiteral("ابطال خودکار: ") + description + QStringLiteral("|حذف رکورد مبدأ"));
        EXPECT_EQ(ledger_audit_rows(c).last(), QStringLiteral("%1:%2:deleted_and_reversed").arg(type()).arg(id));
    });
}

INSTANTIATE_TEST_SUITE_P(Sources, LedgerAccrual, ::testing::ValuesIn(CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LedgerAccruals, SaleWithoutInsuranceHasNoAccrualUntilItGetsAnInsurancePart)
{
    FreshLedger s = fresh_ledger(QStringLiteral("sale"));
    s.database->write([](Connection& c) {
        const qint64 sale = insert_daily_sale_row(c, 0);
        EXPECT_TRUE(source_entries(c, QStringLiteral("daily_sale_insurance"), sale).isEmpty());
        // Going from 0 to 300,000 leaves nothing to reverse, so a single entry appears. It comes
        // from an update, hence the U in its number and the audit action "updated" instead of
        // "posted".
        c.execute(QStringLiteral("UPDATE daily_sales SET insurance_sales = 300000 WHERE id = ?"), sale);
        const QStringList entries = source_entries(c, QStringLiteral("daily_sale_insurance"), sale);
        ASSERT_EQ(entries.size(), 1);
        EXPECT_TRUE(entries[0].contains(QStringLiteral("-U-")));
        EXPECT_EQ(ledger_audit_rows(c).last(), QStringLiteral("daily_sale_insurance:%1:updated").arg(sale));
    });
}

TEST(LedgerAccruals, DiscountSetToZeroIsReversedWithoutANewAccrualOrAuditRow)
{
    FreshLedger s = fresh_ledger(QStringLiteral("discount"));
    s.database->write([](Connection& c) {
        const qint64 account = insert_account_row(c, QStringLiteral("حساب جاری"));
        const qint64 invoice = insert_purchase_invoice_row(c, insert_company_row(c), QStringLiteral("F-1"), 1'000'000);
        const qint64 payment = insert_invoice_payment_row(c, invoice, account, 900'000, 100'000);
        // Taken after the insert has logged its own rows, so the comparison below sees just what
        // the update adds.
        const qsizetype audits = ledger_audit_rows(c).size();
        c.execute(QStringLiteral("UPDATE invoice_payments SET discount_amount = 0 WHERE id = ?"), payment);
        // With a discount of 0 the old accrual is reversed and no entry takes its place, so
        // nothing is posted for this payment.
        EXPECT_FALSE(posted_entry_id(c, QStringLiteral("invoice_payment_discount"), payment));
        EXPECT_EQ(source_entries(c, QStringLiteral("invoice_payment_discount_reversal"), payment).size(), 1);
        EXPECT_EQ(ledger_audit_rows(c).size(), audits);
    });
}

TEST(LedgerAccruals, DeletingAnInvoiceReversesItsAccrualAndThoseOfItsPayments)
{
    FreshLedger s = fresh_ledger(QStringLiteral("cascade"));
    s.database->write([](Connection& c) {
        const qint64 account = insert_account_row(c, QStringLiteral("حساب جاری"));
        const qint64 invoice = insert_purchase_invoice_row(c, insert_company_row(c), QStringLiteral("F-1"), 1'000'000);
        const qint64 payment = insert_invoice_payment_row(c, invoice, account, 900'000, 100'000);
        // Only the invoice is deleted by hand; the discount accrual of its payment must be
        // reversed along with it.
        c.execute(QStringLiteral("DELETE FROM purchase_invoices WHERE id = ?"), invoice);
        EXPECT_FALSE(posted_entry_id(c, QStringLiteral("purchase_invoice"), invoice));
        EXPECT_FALSE(posted_entry_id(c, QStringLiteral("invoice_payment_discount"), payment));
        EXPECT_TRUE(ledger_audit_rows(c).contains(QStringLiteral("purchase_invoice:%1:deleted_and_reversed").arg(invoice)));
    });
}

TEST(LedgerAccruals, LoanPaymentDeletionReversesItsInterestAndTheMirrorOfItsMovement)
{
    FreshLedger s = fresh_ledger(QStringLiteral("loan"));
    s.database->write([](Connection& c) {
        const qint64 account = insert_account_row(c, QStringLiteral("حساب جاری"));
        const qint64 payment = insert_loan_payment_row(c, insert_loan_row(c, account), account, 100, 40);
        // The movement is -140, principal 100 plus interest 40, and is tied to the payment by
        // source type and id.
        const qint64 movement = insert_movement_row(c, account, -140, QStringLiteral("loan_installment"), day("1403/02/01"),
                                                    QString(), QStringLiteral("loan_installment"), payment);
        // The instalment leaves in full against loan principal; the interest moves to its expense.
        EXPECT_EQ(ledger_balance(c, QStringLiteral("2200")), 100);
        EXPECT_EQ(ledger_balance(c, QStringLiteral("5400")), 40);
        // Movement and payment are each the source of an entry of their own, so both are deleted
        // and both entries are checked.
        c.execute(QStringLiteral("DELETE FROM account_transactions WHERE id = ?"), movement);
        c.execute(QStringLiteral("DELETE FROM loan_payments WHERE id = ?"), payment);
        EXPECT_FALSE(posted_entry_id(c, QStringLiteral("loan_interest_reclass"), payment));
        EXPECT_FALSE(posted_entry_id(c, QStringLiteral("account_transaction"), movement));
        EXPECT_TRUE(ledger_audit_rows(c).contains(QStringLiteral("loan_interest_reclass:%1:deleted_and_reversed").arg(payment)));
    });
}
