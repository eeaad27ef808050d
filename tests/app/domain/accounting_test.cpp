/*
 * Checks the rules for double-entry journals at two levels. A JournalLine refuses bad values as it
 * is constructed, so validate_journal receives well-formed lines and judges the set: how many
 * there are and whether the sides agree. Reversal then works on lines that already passed the
 * first level. Failures are compared by their exact message, which also shows which check fired
 * first.
 */
#include "app/domain/accounting.h"

#include "app/core/errors.h"
#include "support/refusal.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace {
const QString kBadAccount = QStringLiteral("حساب معین سند معتبر نیست.");
const QString kNegative = QStringLiteral("مبلغ بدهکار و بستانکار نمیتواند منفی باشد.");
const QString kOneSide = QStringLiteral("هر آرتیکل باید فقط بدهکار یا فقط بستانکار باشد.");
const QString kTwoLines = QStringLiteral("سند حسابداری باید حداقل دو آرتیکل داشته باشد.");
const QString kUnbalanced = QStringLiteral("جمع بدهکار و بستانکار سند برابر نیست.");

}  // namespace

TEST(Accounting, JournalLineChecksInOrder)
{
    struct Case {
        qint64 account, debit, credit;
        QString message;
    };
    // Several rows break more than one rule, which fixes the order of the checks. The row -3, -5,
    // 7 has a bad account, a negative debit and two filled sides, yet reports the account; 1, 5,
    // -1 reports the negative amount before the two-sided one.
    const Case cases[] = {
        {0, 0, 0, kBadAccount},   {-3, -5, 7, kBadAccount}, {1, -5, 0, kNegative}, {1, 5, -1, kNegative},
        {1, 0, 0, kOneSide},      {1, 5, 5, kOneSide},
    };
    for (const Case& c : cases)
        EXPECT_EQ(refusal_of([&] { JournalLine(c.account, c.debit, c.credit); }), c.message)
            << c.account << " " << c.debit << " " << c.credit;
    // Credit and memo may be left out, which gives a plain debit line.
    const JournalLine debit(4, 100);
    EXPECT_EQ(debit.debit(), 100);
    EXPECT_EQ(debit.credit(), 0);
    EXPECT_EQ(debit.memo(), QString());
    EXPECT_EQ(JournalLine(4, 0, 100, QStringLiteral("x")).credit(), 100);
}

TEST(Accounting, JournalNeedsTwoBalancedLines)
{
    // A single line of 100 is unbalanced too, but the line count is checked first.
    EXPECT_EQ(refusal_of([] { validate_journal({JournalLine(1, 100)}); }), kTwoLines);
    // An empty journal balances at 0 = 0, so the count is what refuses it.
    EXPECT_EQ(refusal_of([] { validate_journal({}); }), kTwoLines);
    EXPECT_EQ(refusal_of([] { validate_journal({JournalLine(1, 100), JournalLine(2, 0, 90)}); }), kUnbalanced);
    EXPECT_EQ(refusal_of([] { validate_journal({JournalLine(1, 100), JournalLine(2, 100)}); }), kUnbalanced);
    // One debit may be met by several credits: 100 = 60 + 40. The total is the sum of one side,
    // not 200 for both.
    const ValidatedJournal ok =
        validate_journal({JournalLine(1, 100), JournalLine(2, 0, 60), JournalLine(3, 0, 40)});
    EXPECT_EQ(ok.total, 100);
    EXPECT_EQ(ok.lines.size(), 3u);
}

TEST(Accounting, HugeLinesDoNotWrapIntoABalance)
{
    const qint64 big = std::numeric_limits<qint64>::max();
    // Two debits of max wrap to -2 in 64 bits; they must not balance two credits of -1.
    EXPECT_EQ(refusal_of([&] {
                  validate_journal({JournalLine(1, big), JournalLine(1, big), JournalLine(2, 0, big),
                                    JournalLine(2, 0, big)});
              }),
              kUnbalanced);
}

TEST(Accounting, ReversedLinesSwapSides)
{
    const std::vector<JournalLine> lines = {JournalLine(7, 100, 0, QStringLiteral("A")),
                                            JournalLine(9, 0, 100, QStringLiteral("B"))};
    // Without a memo argument each line keeps its own text; account and position stay as they
    // were, and only the amounts change sides.
    const std::vector<JournalLine> same_memo = reversed_lines(lines);
    ASSERT_EQ(same_memo.size(), 2u);
    EXPECT_EQ(same_memo[0], JournalLine(7, 0, 100, QStringLiteral("A")));
    EXPECT_EQ(same_memo[1], JournalLine(9, 100, 0, QStringLiteral("B")));
    const std::vector<JournalLine> new_memo = reversed_lines(lines, QStringLiteral("C"));
    EXPECT_EQ(new_memo[0].memo(), QStringLiteral("C"));
    EXPECT_EQ(new_memo[1].memo(), QStringLiteral("C"));
}

TEST(Accounting, FiveLedgerAccountTypes)
{
    // Set equality ignores order but fails on an added type as well as on a missing one.
    EXPECT_EQ(ACCOUNT_TYPES, (QSet<QString>{QStringLiteral("asset"), QStringLiteral("liability"),
                                            QStringLiteral("equity"), QStringLiteral("revenue"),
                                            QStringLiteral("expense")}));
}
