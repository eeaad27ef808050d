/*
 * Reads numbers typed with Persian or ASCII digits and several decimal signs. Reading, validating
 * and repairing all pass the text through plain() first, so they agree on what was typed, and then
 * parse it in the C locale.
 */
#include "ui/widgets/decimal_spin_box.h"

#include "app/core/formatting.h"

#include <QLocale>

DecimalSpinBox::DecimalSpinBox(QWidget* parent)
    : QDoubleSpinBox(parent)
{
}

QString DecimalSpinBox::plain(const QString& text) const
{
    QString number = text;
    if (!prefix().isEmpty() && number.startsWith(prefix())) number.remove(0, prefix().size());
    if (!suffix().isEmpty() && number.endsWith(suffix())) number.chop(suffix().size());
    number = to_english_digits(number.trimmed());
    // Each comma counts as a decimal point, not as grouping: "2,5" becomes "2.5", while "1,250.5"
    // ends up with two points and is refused by validate().
    for (const QChar point : {QChar(0x066B), QChar(u','), QChar(0x060C)}) number.replace(point, QLatin1Char('.'));
    number.replace(QChar(0x2212), QLatin1Char('-'));
    return number;
}

double DecimalSpinBox::valueFromText(const QString& text) const
{
    bool ok = false;
    const double value = QLocale::c().toDouble(plain(text), &ok);
    // Unreadable text keeps the current value instead of falling to zero.
    return ok ? value : this->value();
}

QValidator::State DecimalSpinBox::validate(QString& text, int& pos) const
{
    Q_UNUSED(pos);
    const QString number = plain(text);
    if (number.isEmpty() || number == QLatin1String(".") || number == QLatin1String("-") || number == QLatin1String("-."))
        return QValidator::Intermediate;
    if (number.count(QLatin1Char('.')) > 1) return QValidator::Invalid;
    if (number.endsWith(QLatin1Char('.'))) return QValidator::Intermediate;
    bool ok = false;
    const double value = QLocale::c().toDouble(number, &ok);
    if (!ok) return QValidator::Invalid;
    const qsizetype point = number.indexOf(QLatin1Char('.'));
    if (point >= 0 && number.size() - point - 1 > decimals()) return QValidator::Invalid;
    // Out of range is not refused outright: with a minimum of 10, "1" must be allowed on the way
    // to "15".
    if (value < minimum() || value > maximum()) return QValidator::Intermediate;
    return QValidator::Acceptable;
}

void DecimalSpinBox::fixup(QString& text) const
{
    bool ok = false;
    const double value = QLocale::c().toDouble(plain(text), &ok);
    if (ok) text = prefix() + textFromValue(qBound(minimum(), value, maximum())) + suffix();
}
