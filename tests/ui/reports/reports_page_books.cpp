/*
 * Writes one fixed set of books through the given connection and returns the ids that tests need
 * later. Accounts and companies go in first, because the invoices, claim receipt and cheques take
 * their ids. Tests expect the exact amounts and dates.
 */
#include "reports_page_books.h"

#include "support/report_builders.h"
#include "support/store_rows.h"

ReportsPageBooks write_reports_page_books(Connection& c)
{
    ReportsPageBooks b;
    b.bank = insert_account_row(c, QStringLiteral("بانک ملت"));
    insert_movement(c, b.bank, 1'000'000, jdate(1403, 3, 1), QStringLiteral("opening_balance"));
    b.alef = insert_company(c, QStringLiteral("پخش البرز"));
    b.be = insert_company(c, QStringLiteral("پخش بهار"));
    insert_invoice(c, b.alef, QStringLiteral("A-1"), jdate(1403, 3, 5), 5'000'000);
    insert_invoice(c, b.alef, QStringLiteral("A-0"), jdate(1403, 2, 20), 6'250'000);  // previous period
    insert_invoice(c, b.be, QStringLiteral("B-1"), jdate(1403, 3, 6), 3'000'000);
    insert_sale(c, {.date = jdate(1403, 3, 10), .is_shift = true, .shift_name = QStringLiteral("صبح"),
                    .operator_name = QStringLiteral("رضا"), .cash = 1'000'000, .closing_cash = 900'000});
    insert_sale(c, {.date = jdate(1403, 3, 10), .is_shift = true, .shift_name = QStringLiteral("عصر"),
                    .cash = 500'000, .closing_cash = 500'000});
    insert_sale(c, {.date = jdate(1403, 3, 12), .cash = 300'000, .closing_cash = 300'000});
    // The two claims below split this 300,000: 200,000 with a due date and 100,000 without one.
    const qint64 insured = insert_sale(c, {.date = jdate(1403, 3, 14), .insurance = 300'000});
    const qint64 claim = insert_claim(c, insured, QStringLiteral("تأمین اجتماعی"), 200'000, jdate(1403, 3, 15));
    insert_claim_receipt(c, claim, 50'000, jdate(1403, 3, 18), b.bank);
    insert_claim(c, insured, QStringLiteral("سلامت"), 100'000);
    // 1403/01/02 lies before the previous period too, so B-2 carries the cheques without adding to
    // the purchases compared for this supplier.
    const qint64 invoice = insert_invoice(c, b.be, QStringLiteral("B-2"), jdate(1403, 1, 2), 10'000);
    const char* statuses[] = {"cleared", "waiting", "returned", "delivered"};
    // Braced initializers run left to right, so the number is read before day++: cheque 1 falls
    // due on 03/01 and cheque 4 on 03/04.
    int day = 1;
    for (const char* status : statuses)
        insert_legacy_check(c, invoice, b.bank,
                            {.number = QString::number(day), .amount = 1'000, .due_date = jdate(1403, 3, day++),
                             .status = QString::fromLatin1(status)});
    return b;
}
