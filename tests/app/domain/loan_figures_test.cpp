/*
 * Checks instalment due states, the totals over a set of loans and the remainders of a single
 * instalment. Today is passed in as a fixed date, so the day limits can be tested exactly.
 */
#include "app/domain/loan_figures.h"

#include <gtest/gtest.h>

namespace {

// Each instalment owes 100 principal and 10 interest, so 110 pays it off. The whole payment goes
// into paid_principal, even the part that exceeds the principal due.
LoanInstallment due_on(const QString& date, qint64 paid = 0)
{
    return LoanInstallment{.due_date = date, .principal_due = 100, .interest_due = 10, .paid_principal = paid};
}

// 1403/06/15 in the Jalali calendar is 2024-09-05.
const QDate TODAY(2024, 9, 5);

TEST(LoanFigures, AnInstalmentIsOverdueBeforeTodayAndDueSoonUpToAWeekAhead)
{
    struct Case {
        QString due;
        qint64 paid;
        DueState state;
    };
    // The states change at two points: the day before today is overdue, and the seventh day ahead
    // is the last that is due soon. A date that is unreadable or lacks its day gives None.
    const Case cases[] = {
        {QStringLiteral("۱۴۰۳/۰۶/۱۵"), 0, DueState::DueSoon},   // today
        {QStringLiteral("۱۴۰۳/۰۶/۱۴"), 0, DueState::Overdue},   // yesterday
        {QStringLiteral("۱۴۰۳/۰۶/۲۲"), 0, DueState::DueSoon},   // in seven days
        {QStringLiteral("۱۴۰۳/۰۶/۲۳"), 0, DueState::None},      // in eight days
        {QStringLiteral("۱۴۰۳/۰۶/۱۴"), 110, DueState::None},    // paid off
        {QStringLiteral("14-06-1403"), 0, DueState::Overdue},   // day first, with dashes
        {QStringLiteral("2024-09-04"), 0, DueState::Overdue},   // Gregorian, read in its own calendar
        {QStringLiteral("2024-09-05"), 0, DueState::DueSoon},
        {QStringLiteral("نامعلوم"), 0, DueState::None},
        {QStringLiteral("۱۴۰۳/۰۶"), 0, DueState::None},
    };
    for (const Case& c : cases) EXPECT_EQ(installment_due_state(due_on(c.due, c.paid), TODAY), c.state) << c.due.toStdString();
}

TEST(LoanFigures, ALoanPaidInFullIsSettledAndLeftOutOfTheActiveCount)
{
    const Loan paid{.id = 1, .principal_amount = 900, .interest_amount = 90, .paid_principal = 900, .paid_interest = 95};
    const Loan open{.id = 2, .principal_amount = 500, .interest_amount = 50, .paid_principal = 100, .paid_interest = 0};
    EXPECT_TRUE(loan_figures(paid).settled);
    // Interest was overpaid, 95 against 90, and the remainder stops at 0 instead of becoming -5.
    EXPECT_EQ(loan_figures(paid).remaining_interest, 0);
    const LoanBookSummary s = summarize_loans(
        {{.loan = paid, .installments = {}, .schedule_error = {}},
         {.loan = open,
          .installments = {due_on(QStringLiteral("۱۴۰۳/۰۶/۱۰")), due_on(QStringLiteral("۱۴۰۳/۰۶/۲۰"))},
          .schedule_error = {}}},
        TODAY);
    EXPECT_EQ(s.principal_total, 1400);
    // The open loan still owes 400 principal and 50 interest; the settled one adds nothing here,
    // though its 900 stays in principal_total.
    EXPECT_EQ(s.remaining_total, 450);
    EXPECT_EQ(s.remaining_interest_total, 50);
    EXPECT_EQ(s.active_count, 1);
    EXPECT_EQ(s.due.overdue, 1);
    EXPECT_EQ(s.due.due_soon, 1);
}

TEST(LoanFigures, AnEditedPaymentCountsAsNotYetMade)
{
    const LoanInstallment i{.principal_due = 100, .interest_due = 10, .paid_principal = 60, .paid_interest = 4};
    const InstallmentRemainders now = installment_remainders(i);
    EXPECT_EQ(now.principal, 40);
    EXPECT_EQ(now.interest, 6);
    // Passing the payment being edited adds its amounts back: 40 + 60 = 100 and 6 + 4 = 10.
    const InstallmentRemainders edit = installment_remainders(i, LoanPayment{.principal_amount = 60, .interest_amount = 4});
    EXPECT_EQ(edit.principal, 100);
    EXPECT_EQ(edit.interest, 10);
}

}  // namespace
