/*
 * Checks how numbers are written for Persian readers and read back from typed text. fa() changes
 * digits and separators without regrouping, money() groups whole amounts in threes, and
 * parse_number() turns such text back into a qint64 or throws std::invalid_argument. The last test
 * joins the two directions, so a change to the separators or the sign in money() must be matched
 * in parse_number().
 */
#include "app/core/formatting.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

TEST(Formatting, FaWritesPersianDigitsAndSeparators)
{
    EXPECT_EQ(fa(qint64(1403)), QStringLiteral("۱۴۰۳"));
    EXPECT_EQ(fa(-25), QStringLiteral("-۲۵"));
    EXPECT_EQ(fa(QStringLiteral("مبلغ 1,200 ریال")), QStringLiteral("مبلغ ۱٬۲۰۰ ریال"));
    EXPECT_EQ(fa(QStringLiteral("1403/01/05")), QStringLiteral("۱۴۰۳/۰۱/۰۵"));
    // The decimal point stays a plain dot, while the comma between thousands becomes the Persian
    // separator.
    EXPECT_EQ(fa(2.5), QStringLiteral("۲.۵"));
}

TEST(Formatting, MoneyGroupsWholeRials)
{
    struct Case {
        qint64 value;
        QString text;
    };
    // The smallest qint64 has no positive counterpart, so taking the absolute value first would
    // overflow on the last case.
    const Case cases[] = {
        {1234567, QStringLiteral("۱٬۲۳۴٬۵۶۷")},
        {999, QStringLiteral("۹۹۹")},
        {0, QStringLiteral("۰")},
        {1000, QStringLiteral("۱٬۰۰۰")},
        {-5000, QStringLiteral("-۵٬۰۰۰")},
        {-100000, QStringLiteral("-۱۰۰٬۰۰۰")},
        {std::numeric_limits<qint64>::max(), QStringLiteral("۹٬۲۲۳٬۳۷۲٬۰۳۶٬۸۵۴٬۷۷۵٬۸۰۷")},
        {std::numeric_limits<qint64>::min(), QStringLiteral("-۹٬۲۲۳٬۳۷۲٬۰۳۶٬۸۵۴٬۷۷۵٬۸۰۸")},
    };
    for (const Case& c : cases) EXPECT_EQ(money(c.value), c.text) << c.value;
}

TEST(Formatting, MoneyCutsFractionsTowardZero)
{
    EXPECT_EQ(money(1234.9), QStringLiteral("۱٬۲۳۴"));
    // Rounding down would give -1,235 here.
    EXPECT_EQ(money(-1234.9), QStringLiteral("-۱٬۲۳۴"));
    EXPECT_EQ(money(0.7), QStringLiteral("۰"));
}

TEST(Formatting, ParseNumberReadsTypedWholeNumbers)
{
    struct Case {
        QString text;
        qint64 value;
    };
    // Empty text, blanks and the bare unit read as 0. Digits may be Persian, Arabic or Latin, and
    // both ends of the qint64 range must still fit.
    const Case cases[] = {
        {QStringLiteral("۱٬۲۳۴٬۵۶۷ ریال"), 1234567},
        {QStringLiteral("٣٠ روز"), 30},
        {QString(), 0},
        {QStringLiteral("   "), 0},
        {QStringLiteral("ریال"), 0},
        {QStringLiteral("15"), 15},
        {QStringLiteral("-15"), -15},
        {QStringLiteral("+7"), 7},
        {QStringLiteral("1,000,000"), 1000000},
        {QStringLiteral("\t42\n"), 42},
        {QStringLiteral("9223372036854775807"), std::numeric_limits<qint64>::max()},
        {QStringLiteral("-9223372036854775808"), std::numeric_limits<qint64>::min()},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_number(c.text), c.value) << c.text.toStdString();
    EXPECT_EQ(parse_number(qint64(15)), 15);
}

TEST(Formatting, ParseNumberRefusesAnythingElse)
{
    // A lone sign is refused although empty text gives 0. 9223372036854775808 and
    // -9223372036854775809 lie one step outside qint64 and must throw, not wrap.
    const QString bad[] = {
        QStringLiteral("12.5"), QStringLiteral("12a"), QStringLiteral("abc"), QStringLiteral("1-2"),
        QStringLiteral("-"), QStringLiteral("۱۲ تومان"), QStringLiteral("9223372036854775808"),
        QStringLiteral("-9223372036854775809"), QStringLiteral("99999999999999999999"),
    };
    for (const QString& text : bad) EXPECT_THROW(parse_number(text), std::invalid_argument) << text.toStdString();
}

TEST(Formatting, ParseNumberReadsMoneyBack)
{
    for (qint64 value : {qint64(0), qint64(7), qint64(-999), qint64(1234567), qint64(-1000000000000),
                         std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min()})
        EXPECT_EQ(parse_number(money(value)), value) << value;
}
