/*
 * Runs purchase payments and planned cheques on a database where the accounting ledger has been
 * set up. One test takes an invoice to settled by a payment and a cheque and asks the ledger for
 * its integrity report; the other closes a year and checks that a payment on an invoice of that
 * year is turned away without a trace.
 */
#include "app/domain/records/check_records.h"
#include "app/infrastructure/purchases/purchase_store.h"
#include "app/infrastructure/checks/check_store.h"
#include "app/domain/records/purchase_records.h"
#include "app/infrastructure/repositories/accounting_repository.h"
#include "app/infrastructure/sqlite_database.h"

#include "support/check_builders.h"
#include "support/purchase_builders.h"
#include "support/store_rows.h"

#include <gtest/gtest.h>

namespace {

// Payments and cheques under the ledger's triggers: posted as they happen,
// and refused as a whole when their invoice lies in a closed period.
class PurchasesUnderLedger : public ::testing::Test {
protected:
    std::shared_ptr<Database> db = shared_store(QStringLiteral("purchases"));
    qint64 bank = add_account(*db, "bank", "bank", 5'000'000);
    qint64 supplier = add_company(*db, "S");
    // The two invoices lie on either side of the year that is closed later: this one in 1402, the
    // next in 1403.
    qint64 old_invoice = add_invoice(*db, supplier, "OLD", 1'000'000, QStringLiteral("۱۴۰۲/۰۶/۱۰"));
    qint64 new_invoice = add_invoice(*db, supplier, "NEW", 1'000'000, QStringLiteral("۱۴۰۳/۰۲/۱۰"));
    AccountingRepository ledger{db};

    // Runs after the members are initialised, so the accounts and invoices exist before the ledger
    // does.
    void SetUp() override { ledger.initialize(); }
    // Settles 400,000 of the invoice: 40,000 as discount and 360,000 in cash.
    InvoicePaymentValues payment(qint64 invoice) const
    {
        return {.invoice_id = invoice, .account_id = bank, .payment_method = "cash", .amount = 400'000,
                .discount_percent = 10, .payment_date = "1403/02/20", .amount_is_settlement_total = true};
    }
};

TEST_F(PurchasesUnderLedger, PaymentsAndClearancesPostAndBalance)
{
    db->purchases().create_invoice_payment(payment(new_invoice));
    // The cheque covers what the payment leaves open, 1,000,000 - 400,000 = 600,000, so clearing
    // it settles the invoice.
    db->checks().create_check_plan(plan_values(supplier, bank, {new_invoice}, {{"1", 600'000}}));
    const qint64 check = db->checks().list_managed_checks().at(0).id;
    db->checks().update_planned_check_status(check, "delivered");
    db->checks().update_planned_check_status(check, "cleared");
    EXPECT_EQ(account_balance(*db, bank), 5'000'000 - 360'000 - 600'000);
    EXPECT_EQ(db->purchases().get_purchase_invoice(new_invoice)->status, "settled");
    EXPECT_TRUE(ledger.integrity_report().ok);
}

TEST_F(PurchasesUnderLedger, AClosedInvoiceRefusesPaymentsDatedInAnOpenPeriod)
{
    ledger.close_period("1402", "1402/01/01", "1402/12/29", "annual close");
    // The payment is dated in 1403, which is open; the invoice's own date in 1402 is what blocks
    // it. The failure is a ConstraintError, not a worded refusal.
    EXPECT_THROW(db->purchases().create_invoice_payment(payment(old_invoice)), ConstraintError);
    EXPECT_EQ(count_rows(*db, "invoice_payments"), 0);
    EXPECT_EQ(account_balance(*db, bank), 5'000'000);
    // The same payment date passes for the invoice of 1403.
    EXPECT_NO_THROW(db->purchases().create_invoice_payment(payment(new_invoice)));
}

}  // namespace
