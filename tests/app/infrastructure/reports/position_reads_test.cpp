// The cash and bank balances, and what each invoice still owes, by a date come
// from the kept figures less what is not on or before that date; edits,
// deletes and odd date texts included.
#include "app/domain/records/report_records.h"
#include "app/infrastructure/reports/report_store.h"
#include "app/infrastructure/sqlite_database.h"

#include "support/report_builders.h"
#include "support/store_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <tuple>
#include <vector>

namespace {

// A missing row is reported with ADD_FAILURE, since the returned 0 alone would pass for an account
// whose balance is 0, as the first case of the test below expects. The failure is not fatal, so
// the remaining dates are still checked.
qint64 balance_of(const FinancialPosition& p, const QString& name)
{
    for (const PositionAccountRow& row : p.account_rows)
        if (row.name == name) return row.balance;
    ADD_FAILURE() << "no row";
    return 0;
}

// Each amount has its own size, so a wrong balance shows which movement was wrongly counted: a
// stray 7 or 8 points to an odd date, 4,000 to the deleted row, and 50,000 in place of 60,000 to
// the unedited amount.
TEST(PositionReads, BalancesByTheDateFollowEditsDeletesAndSkipDatesNotOnOrBeforeIt)
{
    Database db = fresh_store(QStringLiteral("position-reads"));
    {
        // The writing connection lives in this block alone, so it is gone before the positions are
        // read.
        Connection c = db.connect();
        const qint64 cash = insert_account_row(c, QStringLiteral("صندوق"), QStringLiteral("cash"));
        insert_movement(c, cash, 1'000'000, jdate(1403, 6, 1));
        const qint64 edited = insert_movement(c, cash, 50'000, jdate(1403, 6, 2));
        const qint64 moved = insert_movement(c, cash, 300'000, jdate(1403, 6, 3));
        const qint64 deleted = insert_movement(c, cash, 4'000, jdate(1403, 6, 4));
        insert_movement(c, cash, 20'000, jdate(1403, 6, 16));
        insert_movement(c, cash, 7, QStringLiteral("2024-03-20"));  // Gregorian: after every Solar Hijri day
        insert_movement(c, cash, 8, QStringLiteral("۱۴۰۳/۰۱"));     // cannot be read
        // The rows are changed by plain SQL after they were recorded, so the balances must follow
        // the table itself and not just the first insert.
        c.execute(QStringLiteral("UPDATE account_transactions SET amount = 60000 WHERE id = ?"), edited);
        c.execute(QStringLiteral("UPDATE account_transactions SET transaction_date = ? WHERE id = ?"), jdate(1403, 7, 1),
                  moved);
        c.execute(QStringLiteral("DELETE FROM account_transactions WHERE id = ?"), deleted);
    }
    // By 06/15 there is 1,000,000 plus the edited 60,000. The movement of 06/16 adds 20,000 by
    // 06/30, and the one moved from 06/03 adds its 300,000 on 07/01 itself, as the as-of day is
    // included.
    const std::pair<QString, qint64> cases[] = {
        {jdate(1403, 5, 31), 0},
        {jdate(1403, 6, 15), 1'060'000},
        {jdate(1403, 6, 30), 1'080'000},
        {jdate(1403, 7, 1), 1'380'000},
    };
    for (const auto& [as_of, balance] : cases)
        EXPECT_EQ(balance_of(db.reports().financial_position(as_of), QStringLiteral("صندوق")), balance) << qPrintable(as_of);
}

// A day of the books, or none for a text that never reads as a day on or before any as-of date.
using Day = std::optional<std::tuple<int, int, int>>;

// The odd text is used only when there is no day. With neither, the result is an empty string,
// which the payables test takes to mean a cheque that has not cleared.
QString text_of(const Day& day, const QString& odd)
{
    return day ? jdate(std::get<0>(*day), std::get<1>(*day), std::get<2>(*day)) : odd;
}

// Tuples compare by year, then month, then day, and an equal day counts as by the date. No day
// gives false for any date, which is how the expected figures leave out unreadable and Gregorian
// texts.
bool by(const Day& day, const std::tuple<int, int, int>& as_of) { return day && *day <= as_of; }

struct Invoice {
    // An index into the test's list of names, not a database id.
    int company;
    Day date;
    QString odd_date;
    qint64 total;
};

// What settles an invoice at its date: a payment (with its discount), or a
// cheque once cleared; plan cheques of one number share one cheque.
struct Settlement {
    // Payment goes in as an invoice payment, Cheque as a legacy check of its own, and Planned as a
    // share of a planned check that may cover several invoices.
    enum Kind { Payment, Cheque, Planned } kind;
    int invoice;
    qint64 amount;
    Day date;  // of the payment or the clearance; none when not cleared
    QString odd_date = QString();
    qint64 discount = 0;
    // Planned rows with the same number are merged into one cheque; 0 means that the number is
    // taken from a running counter.
    int cheque = 0;
    Day first_date = std::nullopt;  // a payment first dated so, then moved to its date
};

// The tables below are used twice: written to the store, and summed invoice by invoice in plain
// code. The two results must agree on every date, so a new case needs just a new row in a table,
// not a new expected figure.
TEST(PositionReads, PayablesByTheDateMatchEveryInvoiceSettledByThatDate)
{
    const QString names[] = {QStringLiteral("پخش البرز"), QStringLiteral("داروپخش"), QStringLiteral("پخش هجرت")};
    const Invoice invoices[] = {
        {0, {{1403, 2, 10}}, {}, 10'000'000},
        {0, {{1403, 3, 5}}, {}, 4'000'000},
        {1, {{1403, 3, 20}}, {}, 6'000'000},
        {1, {{1403, 5, 1}}, {}, 2'500'000},
        {2, {}, QStringLiteral("۱۴۰۳/۰۲/۳۲"), 900'000},  // no such day
        {2, {{1403, 1, 15}}, {}, 1'200'000},
        {0, {}, QStringLiteral("2024-03-20"), 700'000},  // Gregorian: after every Solar Hijri day
    };
    // Traced for invoice 0 by 1403/03/25: 10,000,000 less 3,200,000 for the payment with its
    // discount, less 1,500,000 for its share of cheque 300 cleared that very day, leaves
    // 5,300,000. By 04/15 the cheque of 04/02 and the payment of 04/10 bring it down to 2,300,000.
    const Settlement settlements[] = {
        {Settlement::Payment, 0, 3'000'000, {{1403, 2, 20}}, {}, 200'000},
        {Settlement::Payment, 0, 1'000'000, {{1403, 4, 10}}},
        {Settlement::Cheque, 0, 2'000'000, {{1403, 4, 2}}},  // still owed until it clears
        {Settlement::Cheque, 1, 1'000'000, {}},
        {Settlement::Cheque, 1, 500'000, {}, QStringLiteral("۱۴۰۳/۱۳/۰۱")},
        {Settlement::Planned, 0, 1'500'000, {{1403, 3, 25}}, {}, 0, 300},
        {Settlement::Planned, 1, 1'500'000, {{1403, 3, 25}}, {}, 0, 300},
        {Settlement::Planned, 2, 2'000'000, {{1403, 6, 1}}, {}, 0, 301},
        {Settlement::Planned, 2, 1'000'000, {}, {}, 0, 302},
        {Settlement::Planned, 3, 600'000, {}, QStringLiteral("۱۴۰۳/۰۲/۳۲"), 0, 303},  // cleared on no day
        {Settlement::Payment, 2, 1'000'000, {}, QStringLiteral("2024-03-20")},
        {Settlement::Payment, 2, 400'000, {{1403, 7, 1}}, {}, 0, 0, {{1403, 3, 22}}},
        {Settlement::Payment, 5, 1'200'000, {{1403, 1, 20}}},
        {Settlement::Payment, 3, 500'000, {{1403, 5, 10}}},
        {Settlement::Payment, 1, 3'000'000, {{1403, 4, 20}}},  // pays more than is left
        {Settlement::Payment, 6, 100'000, {{1403, 2, 1}}},
    };

    Database db = fresh_store(QStringLiteral("position-payables"));
    {
        Connection c = db.connect();
        const qint64 bank = insert_account_row(c, QStringLiteral("بانک ملت"), QStringLiteral("bank"));
        std::vector<qint64> companies, ids;
        for (const QString& name : names) companies.push_back(insert_company(c, name));
        // Invoices are inserted in table order, so ids[i] is the row of invoices[i], and the
        // settlements can refer to them by index.
        for (const Invoice& inv : invoices)
            ids.push_back(insert_invoice(c, companies[size_t(inv.company)], QString::number(ids.size()),
                                         text_of(inv.date, inv.odd_date), inv.total));
        // Keyed by cheque number: the cheque row, and its allocations as pairs of invoice id and
        // amount. The cheques are collected here first, because the amount of a shared one is
        // known only after all settlements have been read.
        std::map<int, std::pair<CheckRow, std::vector<std::pair<qint64, qint64>>>> plans;
        // Starts above the planned numbers 300 to 303, so a cheque numbered by the counter cannot
        // meet one of them.
        int number = 400;
        for (const Settlement& s : settlements) {
            const QString date = text_of(s.date, s.odd_date);
            const qint64 invoice = ids[size_t(s.invoice)];
            // An empty date makes the cheque waiting. An odd text still makes it cleared, so those
            // rows test a cleared cheque whose clearance falls on no readable day and which
            // therefore settles nothing.
            CheckRow cheque{.number = QString::number(s.cheque ? s.cheque : ++number), .amount = s.amount,
                            .due_date = jdate(1403, 3, 1),
                            .status = date.isEmpty() ? QStringLiteral("waiting") : QStringLiteral("cleared"),
                            .clearance_date = date};
            if (s.kind == Settlement::Cheque) insert_legacy_check(c, invoice, bank, cheque);
            if (s.kind == Settlement::Planned) {
                // try_emplace keeps the row already stored under the number, so the first
                // settlement sets the amount and later ones add to it: cheque 300 ends at
                // 3,000,000 with 1,500,000 for each of invoices 0 and 1. Empty allocations mark
                // the first visit, where the amount is already in the row.
                auto& [row, allocations] = plans.try_emplace(s.cheque, cheque, std::vector<std::pair<qint64, qint64>>{})
                                               .first->second;
                if (!allocations.empty()) row.amount += s.amount;
                allocations.emplace_back(invoice, s.amount);
            }
            if (s.kind != Settlement::Payment) continue;
            // A payment with a first date is recorded on that day and then moved. The one of
            // 400,000 goes from 03/22 to 07/01, so by 03/25 invoice 2 must still owe it.
            insert_invoice_payment(c, invoice, s.amount, s.discount, s.first_date ? text_of(s.first_date, {}) : date);
            if (s.first_date)
                c.execute(QStringLiteral("UPDATE invoice_payments SET payment_date = ? WHERE id = ?"), date,
                          c.last_insert_id());
        }
        // Every cheque is written under the first company, even where its allocations pay invoices
        // of the second. The expected debt follows the invoice's company, not the cheque's.
        for (const auto& [cheque, plan] : plans) insert_planned_check(c, companies[0], bank, plan.first, plan.second);
        // Rows that no longer settle anything: a deleted payment and a cleared cheque sent back.
        insert_invoice_payment(c, ids[2], 250'000, 0, jdate(1403, 3, 21));
        c.execute(QStringLiteral("DELETE FROM invoice_payments WHERE id = ?"), c.last_insert_id());
        // Inserted as cleared and only then returned, so the 700,000 it had settled must be owed
        // again. By 1403/03/25 invoice 2 owes its full 6,000,000.
        const qint64 returned = insert_planned_check(
            c, companies[1], bank,
            {.number = QStringLiteral("900"), .amount = 700'000, .due_date = jdate(1403, 3, 1),
             .status = QStringLiteral("cleared"), .clearance_date = jdate(1403, 3, 2)},
            {{ids[2], 700'000}});
        c.execute(QStringLiteral("UPDATE planned_checks SET status = 'returned' WHERE id = ?"), returned);
    }

    // The first date is before any invoice, so no supplier may appear; 03/25 is itself a clearance
    // day; and the last date takes in every settlement that has a readable day.
    const std::tuple<int, int, int> dates[] = {{1403, 1, 1},  {1403, 1, 31}, {1403, 2, 15}, {1403, 3, 25},
                                               {1403, 3, 31}, {1403, 4, 15}, {1403, 5, 31}, {1403, 12, 29}};
    for (const auto& as_of : dates) {
        // Invoice by invoice: its total less what settled it by the date, never below nothing.
        std::map<QString, std::pair<qint64, qint64>> expected;  // name: (invoices, amount)
        for (size_t i = 0; i < std::size(invoices); ++i) {
            if (!by(invoices[i].date, as_of)) continue;
            qint64 owes = invoices[i].total;
            for (const Settlement& s : settlements)
                if (size_t(s.invoice) == i && by(s.date, as_of)) owes -= s.amount + s.discount;
            // An overpaid invoice is dropped rather than set against others. By 05/31 invoice 1
            // has 4,500,000 against its 4,000,000, and its supplier must still show the 2,300,000
            // of invoice 0, not 1,800,000, with a count of one.
            if (owes <= 0) continue;
            auto& [count, amount] = expected[names[invoices[i].company]];
            count += 1;
            amount += owes;
        }
        const auto [y, m, d] = as_of;
        const FinancialPosition p = db.reports().financial_position(jdate(y, m, d));
        std::map<QString, std::pair<qint64, qint64>> actual;
        qint64 total = 0;
        for (const SupplierLiabilityRow& row : p.supplier_liabilities) {
            actual[row.name] = {row.invoice_count, row.amount};
            total += row.amount;
        }
        // Whole maps are compared, so a supplier who owes nothing must have no row at all, while
        // the order of the rows is left free.
        EXPECT_EQ(actual, expected) << qPrintable(jdate(y, m, d));
        EXPECT_EQ(p.invoice_payables_total, total) << qPrintable(jdate(y, m, d));
    }
}

// A claim of a sale on a day (or an odd text), and what receives it on a day.
struct Claim {
    int insurer;
    // The claim is dated by its sale: without a readable sale day it is not owed on any date.
    Day sale;
    QString odd_sale;
    qint64 amount;
};

struct Receipt {
    // An index into the claims of the test, used both for the inserted ids and for the expected
    // sums.
    int claim;
    qint64 amount;
    Day date;
    QString odd_date = QString();
};

// Works as the payables test does, with claims for invoices and receipts for settlements. By
// 1403/03/31 the first insurer owes 2,000,000, the second 500,000 and the third 200,000.
TEST(PositionReads, InsuranceOwedByTheDateMatchesEveryClaimReceivedByThatDate)
{
    const QString insurers[] = {QStringLiteral("تأمین اجتماعی"), QStringLiteral("سلامت"), QStringLiteral("ارتش")};
    const Claim claims[] = {
        {0, {{1403, 2, 10}}, {}, 3'000'000},
        {0, {{1403, 3, 5}}, {}, 1'000'000},
        {1, {{1403, 3, 20}}, {}, 2'000'000},
        {1, {}, QStringLiteral("۱۴۰۳/۰۲/۳۲"), 900'000},  // no such day
        {2, {{1403, 1, 15}}, {}, 1'200'000},
        {2, {}, QStringLiteral("2024-03-20"), 700'000},  // Gregorian: after every Solar Hijri day
        {0, {{1403, 5, 1}}, {}, 500'000},
    };
    const Receipt receipts[] = {
        {0, 1'000'000, {{1403, 2, 20}}},
        {0, 1'500'000, {{1403, 4, 10}}},
        {0, 800'000, {{1403, 6, 1}}},  // receives more than is left
        {1, 1'000'000, {{1403, 3, 25}}},
        {2, 500'000, {}, QStringLiteral("۱۴۰۳/۱۳/۰۱")},
        {2, 1'500'000, {{1403, 3, 31}}},
        {3, 900'000, {{1403, 2, 1}}},
        {4, 200'000, {}, QStringLiteral("2024-03-20")},
        {4, 1'000'000, {{1403, 1, 20}}},
        {5, 100'000, {{1403, 2, 1}}},
    };

    Database db = fresh_store(QStringLiteral("position-insurance"));
    {
        Connection c = db.connect();
        const qint64 bank = insert_account_row(c, QStringLiteral("بانک ملت"), QStringLiteral("bank"));
        std::vector<qint64> ids;
        for (const Claim& k : claims) {
            const qint64 sale = insert_sale(c, {.date = text_of(k.sale, k.odd_sale), .insurance = k.amount});
            // Recorded 1 too high and then corrected, so each claim also goes through a change of
            // amount. A figure that missed the update would be off by 1 per claim.
            ids.push_back(insert_claim(c, sale, insurers[k.insurer], k.amount + 1));
            c.execute(QStringLiteral("UPDATE insurance_receivables SET amount = ? WHERE id = ?"), k.amount, ids.back());
        }
        for (const Receipt& r : receipts) {
            // Each first recorded on another claim and moved to its own.
            insert_claim_receipt(c, ids[(size_t(r.claim) + 1) % ids.size()], r.amount, text_of(r.date, r.odd_date), bank);
            // The move has to raise what the first claim is owed and lower what the second is owed
            // by the same amount. Missing either half leaves both claims wrong.
            c.execute(QStringLiteral("UPDATE insurance_receipts SET receivable_id = ? WHERE id = ?"), ids[size_t(r.claim)],
                      c.last_insert_id());
        }
        // Rows that no longer receive anything: a deleted receipt, and a claim deleted with its receipts.
        insert_claim_receipt(c, ids[1], 250'000, jdate(1403, 3, 21), bank);
        c.execute(QStringLiteral("DELETE FROM insurance_receipts WHERE id = ?"), c.last_insert_id());
        const qint64 gone_sale = insert_sale(c, {.date = jdate(1403, 2, 2), .insurance = 400'000});
        const qint64 gone = insert_claim(c, gone_sale, insurers[1], 400'000);
        insert_claim_receipt(c, gone, 100'000, jdate(1403, 2, 3), bank);
        // Without this delete the second insurer would show 300,000 from 1403/02/15 on, the
        // 400,000 claimed less the 100,000 received.
        c.execute(QStringLiteral("DELETE FROM insurance_receivables WHERE id = ?"), gone);
    }

    const std::tuple<int, int, int> dates[] = {{1403, 1, 1},  {1403, 1, 31}, {1403, 2, 15}, {1403, 3, 25},
                                               {1403, 3, 31}, {1403, 4, 15}, {1403, 5, 31}, {1403, 12, 29}};
    for (const auto& as_of : dates) {
        // Claim by claim: its amount less what received it by the date, never below nothing.
        std::map<QString, qint64> expected;
        for (size_t i = 0; i < std::size(claims); ++i) {
            if (!by(claims[i].sale, as_of)) continue;
            qint64 owes = claims[i].amount;
            for (const Receipt& r : receipts)
                if (size_t(r.claim) == i && by(r.date, as_of)) owes -= r.amount;
            // What is received beyond a claim does not lower the insurer's other claims. By 12/29
            // claim 0 has 3,300,000 against 3,000,000, and the insurer still owes the 500,000 of
            // claim 6.
            if (owes > 0) expected[insurers[claims[i].insurer]] += owes;
        }
        const auto [y, m, d] = as_of;
        const FinancialPosition p = db.reports().financial_position(jdate(y, m, d));
        std::map<QString, qint64> actual;
        qint64 total = 0;
        for (const NamedAmount& row : p.insurance_rows) {
            actual[row.name] = row.amount;
            total += row.amount;
        }
        EXPECT_EQ(actual, expected) << qPrintable(jdate(y, m, d));
        EXPECT_EQ(p.insurance_receivables_total, total) << qPrintable(jdate(y, m, d));
    }
}

}  // namespace

namespace {

// Principal and interest are kept apart because each is paid down, and stops at zero, on its own.
struct LoanPayment {
    int loan;
    qint64 principal;
    qint64 interest;
    Day date;
    QString odd_date = QString();
    Day first_date = std::nullopt;  // first dated so, then moved to its date
};

// Both loans start on 1403/01/01, before every as-of date, so the payments alone make the figures
// differ between dates.
TEST(PositionReads, LoansByTheDateOweWhatPaymentsOnOrBeforeItLeave)
{
    const std::pair<qint64, qint64> loans[] = {{10'000'000, 1'000'000}, {4'000'000, 400'000}};  // principal, interest
    const LoanPayment payments[] = {
        {0, 2'000'000, 200'000, {{1403, 2, 1}}},
        {0, 1'000'000, 100'000, {{1403, 3, 1}}},
        {0, 500'000, 0, {}, QStringLiteral("2024-03-20")},  // Gregorian: after every Solar Hijri day
        {0, 300'000, 30'000, {}, QStringLiteral("۱۴۰۳/۱۳/۰۱")},  // no such month
        {1, 4'500'000, 0, {{1403, 2, 15}}},                      // pays more than the principal
        {1, 0, 100'000, {{1403, 4, 1}}, {}, {{1403, 1, 20}}},
    };
    Database db = fresh_store(QStringLiteral("position-loans"));
    {
        Connection c = db.connect();
        const qint64 bank = insert_account_row(c, QStringLiteral("بانک ملت"), QStringLiteral("bank"));
        std::vector<qint64> ids;
        for (const auto& [principal, interest] : loans)
            ids.push_back(insert_loan(c, QStringLiteral("وام %1").arg(ids.size()), jdate(1403, 1, 1), principal, interest, bank));
        for (const LoanPayment& p : payments) {
            const QString date = text_of(p.date, p.odd_date);
            insert_loan_payment(c, ids[size_t(p.loan)], std::nullopt, p.first_date ? text_of(p.first_date, {}) : date,
                                p.principal, p.interest, bank);
            if (p.first_date)
                c.execute(QStringLiteral("UPDATE loan_payments SET payment_date = ? WHERE id = ?"), date, c.last_insert_id());
        }
        // Dated before the first as-of date, so if the deleted payment still counted, the
        // principal would be 900,000 short from the first check on.
        insert_loan_payment(c, ids[0], std::nullopt, jdate(1403, 1, 10), 900'000, 0, bank);
        c.execute(QStringLiteral("DELETE FROM loan_payments WHERE id = ?"), c.last_insert_id());
    }
    // 01/25 lies between the first and the final date of the moved payment, so its 100,000 of
    // interest must still be owed there, and 02/01 is itself a payment day.
    const std::tuple<int, int, int> dates[] = {{1403, 1, 15}, {1403, 1, 25}, {1403, 2, 1},
                                               {1403, 2, 20}, {1403, 3, 31}, {1403, 12, 29}};
    for (const auto& as_of : dates) {
        qint64 principal = 0, interest = 0;
        for (size_t i = 0; i < std::size(loans); ++i) {
            qint64 p = loans[i].first, n = loans[i].second;
            for (const LoanPayment& pay : payments)
                if (size_t(pay.loan) == i && by(pay.date, as_of)) {
                    p -= pay.principal;
                    n -= pay.interest;
                }
            // The floor is applied per loan, before adding. By 02/20 the second loan is overpaid
            // by 500,000, and the total must be the first loan's 8,000,000, not 7,500,000. Its
            // interest of 400,000 is untouched by the extra principal.
            principal += std::max<qint64>(0, p);
            interest += std::max<qint64>(0, n);
        }
        const auto [y, m, d] = as_of;
        const FinancialPosition r = db.reports().financial_position(jdate(y, m, d));
        EXPECT_EQ(r.loan_principal_remaining, principal) << qPrintable(jdate(y, m, d));
        EXPECT_EQ(r.loan_interest_remaining, interest) << qPrintable(jdate(y, m, d));
    }
}

}  // namespace
