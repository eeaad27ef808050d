/*
 * Exercises the clean-up of daily sale values before they are used elsewhere. Dates become
 * comparable keys, shift names become a folded form for comparison, and normalisation reconciles
 * the totals with their detail lines. Where lines exist they determine the totals; where only a
 * total is given, a line is made from it.
 */
#include "app/core/errors.h"
#include "app/domain/daily_sale_rules.h"

#include <gtest/gtest.h>

TEST(DailySaleRules, DateKeyReadsAnyDigitsEitherOrderWithoutACalendarCheck)
{
    const struct {
        const char* text;
        LocalDateKey key;
    } cases[] = {
        {"1403/05/10", {1403, 5, 10}}, {"۱۴۰۳/۰۵/۱۰", {1403, 5, 10}}, {"١٤٠٣-٠٥-١٠", {1403, 5, 10}},
        {"10/05/1403", {1403, 5, 10}}, {"1403/13/40", {1403, 13, 40}}, {"1403/05", {0, 0, 0}},
        {"1403/05/10/1", {0, 0, 0}},   {"1403/x/10", {0, 0, 0}},      {"", {0, 0, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(daily_sale_date_key(QString::fromUtf8(c.text)), c.key) << c.text;
}

TEST(DailySaleRules, ShiftNamesCompareTrimmedAndFullyCaseFolded)
{
    EXPECT_EQ(folded_shift_name(QStringLiteral("  Morning ")), folded_shift_name(QStringLiteral("MORNING")));
    // Full case folding turns ß into ss; plain lower-casing would keep these two names apart.
    EXPECT_EQ(folded_shift_name(QStringLiteral("Straße")), folded_shift_name(QStringLiteral("STRASSE")));
    EXPECT_NE(folded_shift_name(QStringLiteral("صبح")), folded_shift_name(QStringLiteral("عصر")));
}

TEST(DailySaleRules, NormalisationDerivesTotalsNamesAndTheFirstDueDate)
{
    // The totals 999 and 7 deliberately disagree with the lines, to show that they are
    // overwritten.
    DailySaleValues v{.sale_date = QStringLiteral("1403/05/10"), .pos_sales = 999, .insurance_sales = 7};
    v.pos_lines = {{.account_id = 5, .amount = 0}, {.amount = 0}, {.account_id = 6, .amount = 300}};
    v.insurance_lines = {{.insurer_name = QStringLiteral(" الف "), .amount = 0, .due_date = QStringLiteral("  ")},
                         {.insurer_name = QStringLiteral("  "), .amount = 0},
                         {.insurer_name = QStringLiteral("ب"), .amount = 500'000, .due_date = QStringLiteral(" 1403/06/01 ")}};
    const DailySaleValues n = normalize_daily_sale_values(v);
    // A line is dropped when it has neither an account nor an amount; account 5 with amount 0
    // stays.
    EXPECT_EQ(n.pos_lines.size(), 2u);
    EXPECT_EQ(n.pos_sales, 300);
    EXPECT_EQ(n.insurance_lines.size(), 2u);
    EXPECT_EQ(n.insurance_sales, 500'000);
    // Names are trimmed and joined in line order, without the blank one.
    EXPECT_EQ(n.insurance_name, QStringLiteral("الف، ب"));
    // The first line's due date is only spaces, so the next usable one is taken and trimmed.
    EXPECT_EQ(n.insurance_due_date, QStringLiteral("1403/06/01"));
}

TEST(DailySaleRules, TotalsWithoutLinesGetTheLineTheEntryDialogBuilds)
{
    DailySaleValues v{.sale_date = QStringLiteral("1403/05/10"), .pos_sales = 400, .pos_account_id = 3,
                      .insurance_sales = 200, .insurance_name = QStringLiteral("سلامت"),
                      .insurance_due_date = QStringLiteral("1403/08/01")};
    const DailySaleValues n = normalize_daily_sale_values(v);
    ASSERT_EQ(n.pos_lines.size(), 1u);
    EXPECT_EQ(n.pos_lines[0].account_id, 3);
    // The single total carries no destination, so the generated line leaves it unset.
    EXPECT_FALSE(n.pos_lines[0].destination_account_id);
    EXPECT_EQ(n.pos_lines[0].amount, 400);
    ASSERT_EQ(n.insurance_lines.size(), 1u);
    EXPECT_EQ(n.insurance_lines[0].insurer_name, QStringLiteral("سلامت"));
    EXPECT_EQ(n.insurance_lines[0].due_date, QStringLiteral("1403/08/01"));
    EXPECT_EQ(n.insurance_sales, 200);
    // A zero total produces no line.
    EXPECT_TRUE(normalize_daily_sale_values(DailySaleValues{}).pos_lines.empty());
}
