// Hostile names, descriptions and search texts through the purchasing side and
// the ledger: suppliers, groups, invoices, payments, cheques and journal entries.
#include "app/domain/records/check_records.h"
#include "app/infrastructure/purchases/supplier_store.h"
#include "app/infrastructure/purchases/purchase_store.h"
#include "app/infrastructure/checks/check_store.h"
#include "app/infrastructure/accounts/account_store.h"
#include "app/domain/records/purchase_records.h"
#include "app/domain/records/supplier_records.h"
#include "app/infrastructure/repositories/accounting_repository.h"
#include "app/infrastructure/sqlite_database.h"
#include "support/account_builders.h"
#include "support/book_checks.h"
#include "support/hostile_text.h"
#include "support/ledger_rows.h"

#include <gtest/gtest.h>

namespace {
// Every test sends each hostile text through the real store calls, reads it back unchanged and, in
// most tests, also searches for it literally. The fixture first creates a bank account and a
// supplier with plain names and records the schema; after each test it checks that these
// bystanders, the schema and the books are as they should be. A text that ran as SQL would
// therefore be noticed even if it damaged something the test itself never looks at. The tests
// share the one supplier and bank account, and build the invoices they need on them.
class HostilePurchaseText : public testing::Test {
protected:
    void SetUp() override
    {
        m_store = fresh_ledger(QStringLiteral("hostile-purchases"));
        m_bank = db().accounts().create_account(bank_account(QStringLiteral("بانک ساده"), 1000000000));
        m_company = db().suppliers().create_company(CompanyValues{.name = QStringLiteral("پخش ساده")});
        // The snapshot comes last in the set-up, so that the comparison in TearDown covers only
        // what the test body did.
        m_schema = schema_objects(db());
    }
    // This runs after every test body. A dropped or added table shows in the schema list, an
    // update that hit too many rows shows in the plain supplier's name, and unbalanced or partial
    // records show in the last three checks.
    void TearDown() override
    {
        EXPECT_EQ(schema_objects(db()), m_schema);
        EXPECT_EQ(db().suppliers().get_company(m_company)->name, QStringLiteral("پخش ساده"));
        EXPECT_EQ(engine_problems(db()), QStringList());
        EXPECT_EQ(half_written_records(db()), QStringList());
        EXPECT_TRUE(m_store.repository->integrity_report().ok);
    }
    const Database& db() const { return *m_store.database; }
    // The supplier and date are fixed, so tests vary only number, total and notes. The total must
    // cover whatever a test later pays or plans against the invoice.
    qint64 invoice(const QString& number, qint64 total, const QString& notes = QString()) const
    {
        return db().purchases().create_purchase_invoice(PurchaseInvoiceValues{.company_id = m_company,
                                                                  .invoice_number = number,
                                                                  .invoice_date = QStringLiteral("۱۴۰۳/۰۱/۱۰"),
                                                                  .total_amount = total,
                                                                  .notes = notes});
    }

    FreshLedger m_store;
    qint64 m_bank = 0;
    qint64 m_company = 0;
    QStringList m_schema;
};
}  // namespace

TEST_F(HostilePurchaseText, SuppliersAndGroupsKeepTheirNames)
{
    // Each new id is paired with the text it was stored under, so the search check can work out
    // for itself which ids a needle should find.
    std::map<qint64, QString> texts;
    for (const QString& text : HOSTILE_TEXTS()) {
        const qint64 id = db().suppliers().create_company(CompanyValues{
            .name = text, .contact_name = text, .address = text, .description = text});
        const std::optional<Company> stored = db().suppliers().get_company(id);
        EXPECT_EQ(stored->name, text);
        EXPECT_EQ(stored->contact_name, text);
        EXPECT_EQ(stored->address, text);
        EXPECT_EQ(stored->description, text);
        texts[id] = text;
        // The group starts with a prefixed name and is then renamed to the bare text, so both the
        // insert and the update carry hostile input. Only the bare name is looked for below.
        const qint64 group = db().suppliers().create_company_group(QStringLiteral("گروه ") + text);
        db().suppliers().update_company_group(group, text);
    }
    // The search runs after the loop, when all the texts are stored side by side; a needle whose
    // characters acted as wildcards would then bring up other suppliers as well.
    expect_literal_search(texts, [&](const QString& needle) { return ids_of(db().suppliers().list_companies(needle)); });
    QStringList groups;
    for (const CompanyGroup& g : db().suppliers().list_company_groups()) groups << g.name;
    for (const QString& text : HOSTILE_TEXTS()) EXPECT_TRUE(groups.contains(text)) << text.left(30).toStdString();
}

TEST_F(HostilePurchaseText, InvoicesAndPaymentsKeepTheirTexts)
{
    std::map<qint64, QString> texts;
    for (const QString& text : HOSTILE_TEXTS()) {
        const qint64 id = invoice(text, 90000, text);
        EXPECT_EQ(db().purchases().get_purchase_invoice(id)->invoice_number, text);
        EXPECT_EQ(db().purchases().get_purchase_invoice(id)->notes, text);
        texts[id] = text;
        // Only 1000 of the 90000 is paid, which leaves 89000 open. The invoice can thus still be
        // found among those eligible for cheques further down.
        db().purchases().create_invoice_payment(InvoicePaymentValues{.invoice_id = id,
                                                         .account_id = m_bank,
                                                         .payment_method = QStringLiteral("bank_transfer"),
                                                         .amount = 1000,
                                                         .payment_date = QStringLiteral("۱۴۰۳/۰۱/۱۵"),
                                                         .notes = text});
        const std::vector<InvoicePayment> payments = db().purchases().list_invoice_payments(id);
        // The size has to be right before the first element is used, so a wrong count ends the
        // test here.
        ASSERT_EQ(payments.size(), 1u);
        EXPECT_EQ(payments[0].notes, text);
    }
    expect_literal_search(texts, [&](const QString& needle) {
        return ids_of(db().purchases().list_purchase_invoices(std::nullopt, needle));
    });
    // The same map is checked against a second query, the one that offers a supplier's invoices
    // for cheques, because it has a text search of its own.
    expect_literal_search(texts, [&](const QString& needle) {
        return ids_of(db().checks().list_check_eligible_invoices(m_company, needle));
    });
}

TEST_F(HostilePurchaseText, ChequesKeepTheirTextsThroughPlanStatusAndEdit)
{
    std::map<qint64, QString> texts;
    int serial = 0;
    for (const QString& text : HOSTILE_TEXTS()) {
        // The invoice number is plain and counted up, so the hostile text enters through the
        // cheque fields alone. The total of 1000 equals the single cheque planned for it.
        const qint64 inv = invoice(QStringLiteral("F-%1").arg(++serial), 1000);
        const qint64 plan = db().checks().create_check_plan(CheckPlanValues{
            .company_id = m_company, .account_id = m_bank, .bank_name = text, .notes = text,
            .invoice_ids = {inv},
            .checks = {PlannedCheckValues{.check_number = text, .due_date = QStringLiteral("۱۴۰۳/۰۳/۰۱"), .amount = 1000}}});
        // Creating a plan returns the plan's id, not the cheque's. Each plan here has one cheque,
        // so the lookup gives one row; if there were none, the id would be 0.
        const qint64 id = db().read([&](Connection& c) {
            return c.scalar_int(QStringLiteral("SELECT id FROM planned_checks WHERE plan_id = ?"), plan).value_or(0);
        });
        // The order matters: delivery stores the recipient and its notes, the edit follows while
        // the cheque is delivered, and clearing comes last. The comparison at the end thus also
        // shows that later steps keep what earlier ones stored.
        db().checks().update_planned_check_status(id, QStringLiteral("delivered"),
                                         CheckStatusDetails{.recipient_name = text, .delivery_notes = text});
        db().checks().update_managed_check_details(id, QStringLiteral("planned"),
                                          CheckEditValues{.check_number = text,
                                                          .due_date = QStringLiteral("۱۴۰۳/۰۳/۰۲"),
                                                          .bank_name = text,
                                                          .notes = text});
        db().checks().update_planned_check_status(id, QStringLiteral("cleared"), CheckStatusDetails{.clearance_notes = text});
        const ManagedCheck stored = *db().checks().get_managed_check(id, QStringLiteral("planned"));
        // The notes given to the plan and to the edit are read back as plan_notes, while delivery
        // and clearance notes have fields of their own.
        for (const QString& field : {stored.check_number, stored.bank_name, stored.plan_notes, stored.recipient_name,
                                     stored.delivery_notes, stored.clearance_notes})
            EXPECT_EQ(field, text);
        // Newest first: the clearance.
        EXPECT_EQ(db().checks().list_check_status_history(id, QStringLiteral("planned")).front().notes, text);
        texts[id] = text;
    }
    expect_literal_search(texts, [&](const QString& needle) { return ids_of(db().checks().list_managed_checks(needle)); });
    // Each cleared cheque takes 1000 from the account exactly once, whatever its text: ten texts
    // would leave 999,990,000 of the opening 1,000,000,000.
    EXPECT_EQ(balance_of(db(), m_bank), 1000000000 - 1000 * qint64(texts.size()));
}

TEST_F(HostilePurchaseText, JournalEntriesKeepTheirDescriptionsAndAreFoundLiterally)
{
    qint64 fees = 0, capital = 0;
    // Entries refer to ledger accounts by id, so the two account codes are resolved once before
    // the loop.
    db().read([&](Connection& c) {
        fees = ledger_account_id(c, QStringLiteral("5200"));
        capital = ledger_account_id(c, QStringLiteral("3100"));
    });
    for (const QString& text : HOSTILE_TEXTS()) {
        // Both lines carry 700, one on each side, so the entry balances and only the text is
        // unusual. It goes into the entry's description and into the first line.
        const qint64 id = m_store.repository->post_entry(day("1403/05/01"), text,
                                                         {JournalLine(fees, 700, 0, text), JournalLine(capital, 0, 700)});
        EXPECT_EQ(m_store.repository->get_entry(id)->description, text);
    }
    // The map is built from the full list and not from the ids posted above, so any entry already
    // in the books is held to the same search rule.
    std::map<qint64, QString> texts;
    // The joined text mirrors what the search looks through: the journal number, the id padded to
    // eight digits (42 becomes 00000042) and the description. If the searched fields change, this
    // has to change with them.
    for (const JournalEntry& e : m_store.repository->list_entries())
        texts[e.id] = QStringList{e.journal_number, QStringLiteral("%1").arg(e.id, 8, 10, QLatin1Char('0')), e.description}
                          .join(QLatin1Char(' '));
    expect_literal_search(texts, [&](const QString& needle) {
        return ids_of(m_store.repository->list_entries(QString(), QString(), needle));
    });
}

TEST_F(HostilePurchaseText, EditsStoreTheNewTextsAsGiven)
{
    int serial = 0;
    for (const QString& text : HOSTILE_TEXTS()) {
        // Creation uses a harmless name, so the hostile text reaches the row only through the
        // update.
        const qint64 company = db().suppliers().create_company(CompanyValues{.name = QStringLiteral("پخش %1").arg(++serial)});
        db().suppliers().update_company(company, CompanyValues{.name = text, .contact_name = text, .description = text});
        EXPECT_EQ(db().suppliers().get_company(company)->name, text);
        EXPECT_EQ(db().suppliers().get_company(company)->description, text);

        const qint64 inv = invoice(QStringLiteral("E-%1").arg(serial), 50000);
        // The total stays at 50000, while number, date and notes change; the invoice has no
        // payments yet at this point.
        db().purchases().update_purchase_invoice(inv, PurchaseInvoiceValues{.company_id = m_company,
                                                                .invoice_number = text,
                                                                .invoice_date = QStringLiteral("۱۴۰۳/۰۱/۱۱"),
                                                                .total_amount = 50000,
                                                                .notes = text});
        EXPECT_EQ(db().purchases().get_purchase_invoice(inv)->invoice_number, text);
        EXPECT_EQ(db().purchases().get_purchase_invoice(inv)->notes, text);

        // The same values serve for creating and for updating. The payment is first stored without
        // notes, and the update then differs in the notes alone.
        InvoicePaymentValues p{.invoice_id = inv, .account_id = m_bank, .payment_method = QStringLiteral("cash"),
                               .amount = 1000, .payment_date = QStringLiteral("۱۴۰۳/۰۱/۱۵")};
        const qint64 payment = db().purchases().create_invoice_payment(p);
        p.notes = text;
        db().purchases().update_invoice_payment(payment, p);
        EXPECT_EQ(db().purchases().get_invoice_payment(payment)->notes, text);
    }
}
