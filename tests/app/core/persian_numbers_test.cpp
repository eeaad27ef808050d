/*
 * Pins the Persian wording of whole numbers, money and Jalali dates by comparing complete strings.
 * Inputs that have no wording must fail, and their message is captured through refusal_of and
 * compared as well. Dates are accepted in several spellings but end in one spoken form.
 */
#include "app/core/persian_numbers.h"

#include "app/core/errors.h"
#include "support/refusal.h"

#include <gtest/gtest.h>

#include <limits>

namespace {
const QString kTooLarge = QStringLiteral("مبلغ برای تبدیل به حروف بیش از حد بزرگ است.");
}

TEST(PersianNumbers, WholeNumbersInWords)
{
    struct Case {
        qint64 value;
        QString words;
    };
    // Groups are joined with "و", and a lone thousand keeps its "یک". Above a billion the scale
    // names stack, so 10^12 reads as a thousand billion.
    const Case cases[] = {
        {0, QStringLiteral("صفر")},
        {15, QStringLiteral("پانزده")},
        {30, QStringLiteral("سی")},
        {120, QStringLiteral("صد و بیست")},
        {999, QStringLiteral("نهصد و نود و نه")},
        {1000, QStringLiteral("یک هزار")},
        {1001, QStringLiteral("یک هزار و یک")},
        {1403, QStringLiteral("یک هزار و چهارصد و سه")},
        {1000000, QStringLiteral("یک میلیون")},
        {2500000, QStringLiteral("دو میلیون و پانصد هزار")},
        {1000000000000LL, QStringLiteral("یک هزار میلیارد")},
        {1000000000000000LL, QStringLiteral("یک میلیون میلیارد")},
        {-7, QStringLiteral("منفی هفت")},
        {1000005, QStringLiteral("یک میلیون و پنج")},
    };
    for (const Case& c : cases) EXPECT_EQ(number_to_persian_words(c.value), c.words) << c.value;
    // Eighteen nines is the largest magnitude accepted; the next integer is refused in the test
    // below.
    EXPECT_NO_THROW(number_to_persian_words(999999999999999999LL));
}

TEST(PersianNumbers, NumbersBeyondTheLastScaleFail)
{
    // The minimum qint64 has no positive counterpart, so it must be refused without being negated
    // in 64 bits.
    const qint64 values[] = {1000000000000000000LL, -1000000000000000000LL, std::numeric_limits<qint64>::max(),
                             std::numeric_limits<qint64>::min()};
    for (qint64 value : values) {
        EXPECT_EQ(refusal_of([&] { number_to_persian_words(value); }), kTooLarge) << "accepted " << value;
    }
}

TEST(PersianNumbers, MoneyInWords)
{
    EXPECT_EQ(money_to_persian_words(25000), QStringLiteral("بیست و پنج هزار ریال"));
    EXPECT_EQ(money_to_persian_words(3, QStringLiteral("تومان")), QStringLiteral("سه تومان"));
}

TEST(PersianNumbers, DatesInWords)
{
    // A year drops the leading "یک" that number_to_persian_words(1403) gives.
    EXPECT_EQ(jalali_date_to_persian_words(QStringLiteral("1403/01/05")),
              QStringLiteral("پنجم فروردین هزار و چهارصد و سه"));
    // The ordinal of 30 needs the zero-width non-joiner before its suffix.
    EXPECT_EQ(jalali_date_to_persian_words(QStringLiteral("۱۴۰۳/۰۷/۳۰")),
              QStringLiteral("سی\u200cام مهر هزار و چهارصد و سه"));
    EXPECT_EQ(jalali_date_to_persian_words(QStringLiteral("1402/06/31")),
              QStringLiteral("سی و یکم شهریور هزار و چهارصد و دو"));
    // A dashed Gregorian date is converted first: 2024-03-20 is 1 Farvardin 1403.
    EXPECT_EQ(jalali_date_to_persian_words(QStringLiteral("2024-03-20")),
              QStringLiteral("یکم فروردین هزار و چهارصد و سه"));
    EXPECT_EQ(refusal_of([&] { jalali_date_to_persian_words(QStringLiteral("1403/13/01")); }), QStringLiteral("تاریخ معتبر نیست."));
}
