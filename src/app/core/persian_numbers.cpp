/*
 * Spells whole numbers, money amounts and Solar Hijri dates in Persian. number_to_persian_words()
 * cuts a number into groups of three digits, has below_thousand() spell each group, adds the scale
 * word and joins the groups from the largest down. The money and date functions build on it, the
 * date one adding an ordinal day and a month name. The words come from tables indexed directly by
 * digit, group or day, so the range checks made before a lookup are what keep the indexes valid.
 */
#include "app/core/persian_numbers.h"

#include "app/core/errors.h"
#include "app/core/local_dates.h"

#include <QStringList>

const QString NUMBER_TOO_LARGE_MESSAGE = QStringLiteral("مبلغ برای تبدیل به حروف بیش از حد بزرگ است.");

namespace {
// The spaced "and" stands both between the parts of one group and between groups.
const QString JOINER = QStringLiteral(" و ");

// Indexed by the value itself, 0 to 19. Entry 0 is used only for the number zero, never for a zero
// digit inside a larger number.
const QStringList& ONES()
{
    static const QStringList words = {
        QStringLiteral("صفر"),   QStringLiteral("یک"),     QStringLiteral("دو"),     QStringLiteral("سه"),
        QStringLiteral("چهار"),  QStringLiteral("پنج"),    QStringLiteral("شش"),     QStringLiteral("هفت"),
        QStringLiteral("هشت"),   QStringLiteral("نه"),     QStringLiteral("ده"),     QStringLiteral("یازده"),
        QStringLiteral("دوازده"), QStringLiteral("سیزده"), QStringLiteral("چهارده"), QStringLiteral("پانزده"),
        QStringLiteral("شانزده"), QStringLiteral("هفده"),  QStringLiteral("هجده"),   QStringLiteral("نوزده"),
    };
    return words;
}

// Indexed by the tens digit. The first two entries are blank because values below 20 come whole
// from ONES().
const QStringList& TENS()
{
    static const QStringList words = {
        QString(), QString(), QStringLiteral("بیست"), QStringLiteral("سی"), QStringLiteral("چهل"),
        QStringLiteral("پنجاه"), QStringLiteral("شصت"), QStringLiteral("هفتاد"), QStringLiteral("هشتاد"),
        QStringLiteral("نود"),
    };
    return words;
}

const QStringList& HUNDREDS()
{
    static const QStringList words = {
        QString(), QStringLiteral("صد"), QStringLiteral("دویست"), QStringLiteral("سیصد"), QStringLiteral("چهارصد"),
        QStringLiteral("پانصد"), QStringLiteral("ششصد"), QStringLiteral("هفتصد"), QStringLiteral("هشتصد"),
        QStringLiteral("نهصد"),
    };
    return words;
}

// Indexed by the position of the three-digit group, starting with the units, which have no scale
// word. The last entry, index 5, stands for 10^15 and reaches 999 of them, which is why the limit
// is 10^18.
const QStringList& SCALES()
{
    static const QStringList words = {
        QString(), QStringLiteral("هزار"), QStringLiteral("میلیون"), QStringLiteral("میلیارد"),
        QStringLiteral("هزار میلیارد"), QStringLiteral("میلیون میلیارد"),
    };
    return words;
}

const QStringList& PERSIAN_MONTHS()
{
    static const QStringList words = {
        QStringLiteral("فروردین"), QStringLiteral("اردیبهشت"), QStringLiteral("خرداد"), QStringLiteral("تیر"),
        QStringLiteral("مرداد"),   QStringLiteral("شهریور"),   QStringLiteral("مهر"),   QStringLiteral("آبان"),
        QStringLiteral("آذر"),     QStringLiteral("دی"),       QStringLiteral("بهمن"),  QStringLiteral("اسفند"),
    };
    return words;
}

// The blank first entry lets the day of the month serve as the index without subtracting one.
const QStringList& ORDINAL_DAYS()
{
    // The 30th keeps its zero-width non-joiner (U+200C).
    static const QStringList words = {
        QString(),
        QStringLiteral("یکم"), QStringLiteral("دوم"), QStringLiteral("سوم"), QStringLiteral("چهارم"),
        QStringLiteral("پنجم"), QStringLiteral("ششم"), QStringLiteral("هفتم"), QStringLiteral("هشتم"),
        QStringLiteral("نهم"), QStringLiteral("دهم"), QStringLiteral("یازدهم"), QStringLiteral("دوازدهم"),
        QStringLiteral("سیزدهم"), QStringLiteral("چهاردهم"), QStringLiteral("پانزدهم"), QStringLiteral("شانزدهم"),
        QStringLiteral("هفدهم"), QStringLiteral("هجدهم"), QStringLiteral("نوزدهم"), QStringLiteral("بیستم"),
        QStringLiteral("بیست و یکم"), QStringLiteral("بیست و دوم"), QStringLiteral("بیست و سوم"),
        QStringLiteral("بیست و چهارم"), QStringLiteral("بیست و پنجم"), QStringLiteral("بیست و ششم"),
        QStringLiteral("بیست و هفتم"), QStringLiteral("بیست و هشتم"), QStringLiteral("بیست و نهم"),
        QStringLiteral("سی\u200cام"), QStringLiteral("سی و یکم"),
    };
    return words;
}

// Expects 0 to 999 and gives an empty string for 0, so the caller skips empty groups. For 342 it
// collects the words for 300, 40 and 2; for 315 it takes 300 and then the single word for 15.
QString below_thousand(int value)
{
    QStringList parts;
    const int hundreds = value / 100;
    const int rest = value % 100;
    if (hundreds > 0) parts << HUNDREDS()[hundreds];
    if (rest >= 1 && rest <= 19) {
        parts << ONES()[rest];
    } else if (rest >= 20) {
        parts << TENS()[rest / 10];
        if (rest % 10 != 0) parts << ONES()[rest % 10];
    }
    return parts.join(JOINER);
}
}  // namespace

QString number_to_persian_words(qint64 value)
{
    constexpr qint64 kLimit = 1000000000000000000LL;  // 10^18: no scale word beyond
    // Zero needs its own answer, since the loop below would not run and would return an empty
    // string.
    if (value == 0) return ONES()[0];
    // Must come before the negation: the smallest qint64 has no positive counterpart, and this
    // test has already refused it by then.
    if (value <= -kLimit || value >= kLimit) throw UserError(NUMBER_TOO_LARGE_MESSAGE);
    if (value < 0) return QStringLiteral("منفی ") + number_to_persian_words(-value);
    QStringList groups;  // least significant first
    // Traced for 1002000: the units group is 0 and is skipped, the next gives "دو هزار", the last
    // "یک میلیون", and the result is "یک میلیون و دو هزار". The scale still advances for a skipped
    // group, because continue runs the loop's step.
    for (int scale = 0; value > 0; ++scale, value /= 1000) {
        const int group = int(value % 1000);
        if (group == 0) continue;
        QString words = below_thousand(group);
        if (scale > 0) words += QLatin1Char(' ') + SCALES()[scale];
        groups.prepend(words);
    }
    return groups.join(JOINER);
}

QString money_to_persian_words(qint64 value, const QString& unit)
{
    return number_to_persian_words(value) + QLatin1Char(' ') + unit;
}

QString jalali_date_to_persian_words(const QString& value)
{
    const LocalDateKey key = local_date_key(canonical_local_date(value));
    // Keeps both table lookups below in range. It does not look at the length of the particular
    // month, so day 31 passes here for any of them.
    if (key.month < 1 || key.month > 12 || key.day < 1 || key.day > 31) throw UserError(INVALID_DATE_MESSAGE);
    QString year = number_to_persian_words(key.year);
    const QString one_thousand = QStringLiteral("یک هزار");
    // Three characters are the two letters and the space. The year 1403 is first spelled "یک هزار
    // و چهارصد و سه" and becomes "هزار و چهارصد و سه".
    if (year.startsWith(one_thousand)) year = year.mid(3);  // drop the leading "یک "
    return ORDINAL_DAYS()[key.day] + QLatin1Char(' ') + PERSIAN_MONTHS()[key.month - 1] + QLatin1Char(' ') + year;
}
