/*
 * Feeds line edits by key press, by replacing the selection and by setText(), and checks how the
 * money formatter rewrites them. After a change the field holds Persian digits in groups of three
 * followed by the unit, and parse_number() turns that text back into the amount. Typed or pasted
 * amounts above a limit leave the earlier text in place, while setText() may exceed it, so the two
 * routes are tested apart.
 */
#include "ui/widgets/money_inputs.h"

#include "app/core/formatting.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <limits>


namespace {

// The cursor sits just before " ریال".
int before_unit(const QLineEdit& field)
{
    // The unit takes five characters, a space and four letters. In "۱۲ ریال", seven characters
    // long, the cursor belongs at 2.
    return field.text().size() - 5;
}

void paste(QLineEdit& field, const QString& text)
{
    // With all text selected, insert() replaces it in one edit, which acts like a paste without
    // using the clipboard.
    field.selectAll();
    field.insert(text);
}

}  // namespace

TEST(MoneyInput, ANewFieldShowsZeroRials)
{
    QLineEdit field;
    enable_money_input(&field);
    EXPECT_EQ(field.text(), QStringLiteral("۰ ریال"));
    EXPECT_TRUE(field.property("moneyFormattingEnabled").toBool());
    field.setText(QString());
    // An emptied field returns to zero instead of staying blank, so it can still be read as a
    // number.
    EXPECT_EQ(field.text(), QStringLiteral("۰ ریال"));
    EXPECT_EQ(parse_number(field.text()), 0);
}

TEST(MoneyInput, TypingGroupsTheDigitsWithTheCursorBeforeTheUnit)
{
    QLineEdit field;
    enable_money_input(&field);
    const QString expected[] = {QStringLiteral("۱ ریال"), QStringLiteral("۱۲ ریال"), QStringLiteral("۱۲۳ ریال"),
                                QStringLiteral("۱٬۲۳۴ ریال")};
    const char keys[] = {'1', '2', '3', '4'};
    for (int i = 0; i < 4; ++i) {
        // The first key replaces the leading zero. The cursor must be back before the unit after
        // each rewrite, or the next digit would land elsewhere and make a different amount.
        QTest::keyClick(&field, keys[i]);
        EXPECT_EQ(field.text(), expected[i]);
        EXPECT_EQ(field.cursorPosition(), before_unit(field));
    }
    EXPECT_EQ(parse_number(field.text()), 1234);
}

TEST(MoneyInput, PastedTextKeepsOnlyItsDigits)
{
    // Everything but digits is dropped without being interpreted: a minus sign is lost, "12.5"
    // becomes 125, and a word for thousand multiplies nothing. Persian and Arabic digits count as
    // digits, and leading zeros disappear.
    const struct {
        QString pasted;
        QString shown;
    } cases[] = {
        {QStringLiteral("12,500,000"), QStringLiteral("۱۲٬۵۰۰٬۰۰۰ ریال")},
        {QStringLiteral("-500"), QStringLiteral("۵۰۰ ریال")},
        {QStringLiteral("12.5"), QStringLiteral("۱۲۵ ریال")},
        {QStringLiteral("۷۵۰ هزار"), QStringLiteral("۷۵۰ ریال")},
        {QStringLiteral("٣٠٠٠"), QStringLiteral("۳٬۰۰۰ ریال")},
        {QStringLiteral("0007"), QStringLiteral("۷ ریال")},
    };
    for (const auto& c : cases) {
        // A new field for each case, so the text left by one paste cannot hide a failure of the
        // next.
        QLineEdit field;
        enable_money_input(&field);
        paste(field, c.pasted);
        EXPECT_EQ(field.text(), c.shown) << c.pasted.toStdString();
        EXPECT_EQ(field.cursorPosition(), before_unit(field)) << c.pasted.toStdString();
    }
}

TEST(MoneyInput, ALetterChangesNothingButTheCursor)
{
    QLineEdit field;
    enable_money_input(&field);
    field.setText(QStringLiteral("1200"));
    field.setCursorPosition(1);
    QTest::keyClick(&field, 'a');
    EXPECT_EQ(field.text(), QStringLiteral("۱٬۲۰۰ ریال"));
    // The digits are still 1200, so the text is restored, but the cursor moves from 1 to 5, the
    // end of the number.
    EXPECT_EQ(field.cursorPosition(), before_unit(field));
}

TEST(MoneyInput, DigitsBeyondOneDocumentsLimitAreRefused)
{
    QLineEdit field;
    enable_money_input(&field);
    // Ten to the power of 15 is the largest amount that can be typed, and it is itself accepted.
    field.setText(QStringLiteral("1000000000000000"));
    const QString largest = field.text();
    EXPECT_EQ(largest, QStringLiteral("۱٬۰۰۰٬۰۰۰٬۰۰۰٬۰۰۰٬۰۰۰ ریال"));

    field.setCursorPosition(before_unit(field));
    // One more zero would make ten to the power of 16, so the key is refused and the cursor stays
    // before the unit.
    QTest::keyClick(&field, '0');
    EXPECT_EQ(field.text(), largest);
    EXPECT_EQ(field.cursorPosition(), before_unit(field));

    // The values run from one above the limit, through the largest qint64, to a 20-digit number
    // that no qint64 can hold. Each is refused whole and leaves the earlier amount.
    for (const char* pasted : {"1000000000000001", "9999999999999999", "9223372036854775807", "12345678901234567890"}) {
        paste(field, QString::fromLatin1(pasted));
        EXPECT_EQ(field.text(), largest) << pasted;
    }

    QLineEdit fresh;
    enable_money_input(&fresh);
    paste(fresh, QStringLiteral("99999999999999999999"));
    // A refused paste is not cut down to the limit: the field goes back to what it showed, here
    // zero.
    EXPECT_EQ(fresh.text(), QStringLiteral("۰ ریال"));
    paste(fresh, QStringLiteral("999999999999999"));
    EXPECT_EQ(parse_number(fresh.text()), 999'999'999'999'999);

    // An amount stored before the limit is shown as it is when a form fills it in.
    QLineEdit stored;
    enable_money_input(&stored);
    stored.setText(QStringLiteral("9223372036854775807"));
    // setText() lets the largest qint64 through, although pasting the same digits was refused
    // above.
    EXPECT_EQ(parse_number(stored.text()), std::numeric_limits<qint64>::max());
    stored.setText(QStringLiteral("92233720368547758070"));
    // Ten times the maximum does not fit in a qint64, yet the field still reads as the maximum and
    // not as a wrapped or negative number.
    EXPECT_EQ(parse_number(stored.text()), std::numeric_limits<qint64>::max());
}

TEST(MoneyInput, EnablingTwiceFormatsEachChangeOnce)
{
    QLineEdit field;
    QLineEdit other;
    enable_money_input({&field, &other});
    enable_money_input(&field);
    // Attached after both enabling calls, so the texts they set themselves are not counted.
    QSignalSpy changes(&field, &QLineEdit::textChanged);
    field.setText(QStringLiteral("5000"));
    // One change by the page and one rewrite by the single formatter.
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(field.text(), QStringLiteral("۵٬۰۰۰ ریال"));
    EXPECT_EQ(other.text(), QStringLiteral("۰ ریال"));
    // The rewrite emits textChanged from within the handling of the first change. The flag must be
    // down again once setText() returns.
    EXPECT_FALSE(field.property("moneyFormattingInProgress").toBool());
}
