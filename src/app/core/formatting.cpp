/*
 * Converts between the ASCII digits that Qt's number functions use and the Persian digits shown to
 * the user. On the way out, a number is written in ASCII, grouped with commas, and only then
 * passed through fa(), which swaps digits and separators together. On the way in, parse_number()
 * folds both digit families to ASCII, drops separators and unit words, and reads what is left
 * strictly.
 */
#include "app/core/formatting.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

const QString TO_PERSIAN_DIGITS = QStringLiteral("۰۱۲۳۴۵۶۷۸۹");

namespace {
constexpr char16_t kPersianZero = 0x06F0;
constexpr char16_t kArabicIndicZero = 0x0660;
}  // namespace

QString to_persian_digits(const QString& text)
{
    QString out = text;
    for (QChar& ch : out) {
        const char16_t u = ch.unicode();
        if (u >= u'0' && u <= u'9') ch = QChar(char16_t(kPersianZero + (u - u'0')));
    }
    return out;
}

QString to_english_digits(const QString& text)
{
    QString out = text;
    for (QChar& ch : out) {
        const char16_t u = ch.unicode();
        if (u >= kPersianZero && u <= kPersianZero + 9) ch = QChar(char16_t(u'0' + (u - kPersianZero)));
        else if (u >= kArabicIndicZero && u <= kArabicIndicZero + 9)
            ch = QChar(char16_t(u'0' + (u - kArabicIndicZero)));
    }
    return out;
}

QString fa(const QString& text)
{
    QString out = to_persian_digits(text);
    out.replace(QLatin1Char(','), QChar(0x066C));
    return out;
}

QString fa(qint64 value) { return fa(QString::number(value)); }
QString fa(int value) { return fa(QString::number(value)); }
// Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 prints as 0.3.
QString fa(double value) { return fa(QString::number(value, 'g', 15)); }

QString money(qint64 value)
{
    // Work on the unsigned magnitude so INT64_MIN has a text too.
    const bool negative = value < 0;
    // Unsigned subtraction wraps by definition, so -2^63 yields 9223372036854775808, a magnitude
    // that negating the signed value could not hold.
    const quint64 magnitude = negative ? quint64(0) - quint64(value) : quint64(value);
    const QString digits = QString::number(magnitude);
    QString grouped;
    grouped.reserve(digits.size() + digits.size() / 3 + 1);
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        // A comma goes in where the digits still to come are a multiple of three: 1234567 gets one
        // at i = 1 (6 left) and i = 4 (3 left).
        if (i > 0 && (n - i) % 3 == 0) grouped += QLatin1Char(',');
        grouped += digits[i];
    }
    return fa((negative ? QStringLiteral("-") : QString()) + grouped);
}

QString money(double value)
{
    if (!std::isfinite(value)) return money(qint64(0));
    const double cut = std::trunc(value);
    // The literal is 2^63, the first double above the qint64 range. Casting it would be undefined,
    // so values this large saturate instead.
    if (cut >= 9.2233720368547758e18) return money(std::numeric_limits<qint64>::max());
    if (cut <= -9.2233720368547758e18) return money(std::numeric_limits<qint64>::min());
    return money(static_cast<qint64>(cut));
}

qint64 parse_number(const QString& text)
{
    QString s = to_english_digits(text);
    s.remove(QLatin1Char(','));
    s.remove(QChar(0x066C));
    s.remove(QLatin1Char(' '));
    s.remove(QStringLiteral("ریال"));
    s.remove(QStringLiteral("روز"));
    s = s.trimmed();
    if (s.isEmpty()) return 0;
    const std::string ascii = s.toStdString();
    std::size_t i = 0;
    bool negative = false;
    if (ascii[i] == '+' || ascii[i] == '-') {
        negative = ascii[i] == '-';
        ++i;
    }
    if (i >= ascii.size()) throw std::invalid_argument("not a whole number: " + ascii);
    // Accumulate as a negative value so INT64_MIN is reachable and nothing wraps.
    qint64 acc = 0;
    constexpr qint64 kMin = std::numeric_limits<qint64>::min();
    for (; i < ascii.size(); ++i) {
        const char c = ascii[i];
        if (c < '0' || c > '9') throw std::invalid_argument("not a whole number: " + ascii);
        const int d = c - '0';
        // Tests whether acc * 10 - d would pass the minimum before computing it. With acc at
        // -922337203685477580, a last digit of 8 is accepted and 9 is refused.
        if (acc < (kMin + d) / 10) throw std::invalid_argument("number out of range: " + ascii);
        acc = acc * 10 - d;
    }
    if (!negative) {
        // The minimum has no positive counterpart, so 9223372036854775808 is valid only with a
        // minus sign.
        if (acc == kMin) throw std::invalid_argument("number out of range: " + ascii);
        return -acc;
    }
    return acc;
}

qint64 parse_number(qint64 value) { return value; }

QString rials(qint64 value) { return money(value) + QStringLiteral(" ریال"); }
