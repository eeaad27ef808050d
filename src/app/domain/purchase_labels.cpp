/*
 * Holds the display texts for invoice and cheque statuses and builds keys that sort mixed text and
 * numbers the way people read them. label_of searches whichever table it is handed, so one lookup
 * serves labels and tooltips alike. natural_sort_key cuts a text into runs, and NaturalSortPart's
 * comparison orders two keys run by run, which puts "A2" before "A10".
 */
#include "app/domain/purchase_labels.h"

#include "app/core/formatting.h"
#include "app/domain/stored_words.h"

const std::vector<StatusLabel>& STATUS_LABELS()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for callers.
    static const std::vector<StatusLabel> table = {
        {purchase_status::UNPAID, QStringLiteral("تسویهنشده")},
        {purchase_status::PARTIAL, QStringLiteral("پرداخت جزئی")},
        {purchase_status::CONSIGNMENT, QStringLiteral("امانی")},
        {purchase_status::CHECK, QStringLiteral("چک ثبتشده")},
        {purchase_status::SETTLED, QStringLiteral("تسویهشده")},
    };
    return table;
}

const std::vector<StatusLabel>& STATUS_TOOLTIPS()
{
    static const std::vector<StatusLabel> table = {
        {purchase_status::UNPAID, QStringLiteral("هنوز مبلغی از این فاکتور پرداخت نشده است.")},
        {purchase_status::PARTIAL, QStringLiteral("بخشی از فاکتور پرداخت شده و هنوز مانده دارد.")},
        {purchase_status::CONSIGNMENT, QStringLiteral("فاکتور بهصورت امانی است و بعداً تسویه میشود.")},
        {purchase_status::CHECK, QStringLiteral("برای این فاکتور چک در انتظار تحویل یا وصول ثبت شده است.")},
        {purchase_status::SETTLED, QStringLiteral("مبلغ این فاکتور بهطور کامل تسویه شده است.")},
    };
    return table;
}

const std::vector<StatusLabel>& CHECK_STATUS_LABELS()
{
    static const std::vector<StatusLabel> table = {
        {check_status::WAITING, QStringLiteral("در انتظار تحویل")},
        {check_status::DELIVERED, QStringLiteral("تحویلشده / در انتظار وصول")},
        {check_status::CLEARED, QStringLiteral("وصولشده")},
        {check_status::RETURNED, QStringLiteral("برگشتی")},
    };
    return table;
}

QString label_of(const std::vector<StatusLabel>& table, const QString& status)
{
    for (const auto& [key, text] : table)
        if (key == status) return text;
    return status;
}

std::strong_ordering NaturalSortPart::operator<=>(const NaturalSortPart& other) const
{
    if (is_text != other.is_text) return is_text ? std::strong_ordering::greater : std::strong_ordering::less;
    if (!is_text && value.size() != other.value.size())
        return value.size() <=> other.value.size();  // no leading zeros: longer is larger
    // Digit runs that get here have equal length, so comparing them as text gives their numeric
    // order. No conversion to an integer takes place, so a very long number cannot overflow.
    const int c = value.compare(other.value);
    return c < 0 ? std::strong_ordering::less : c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal;
}

NaturalSortKey natural_sort_key(const QString& value)
{
    // Digits are converted first, so numbers typed in Persian digits form the same runs as English
    // ones.
    const QString text = to_english_digits(value);
    NaturalSortKey key;
    qsizetype i = 0;
    while (i < text.size()) {
        const bool digit = text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9');
        // text[i] always matches its own kind, so j moves at least one place and the outer loop is
        // sure to end.
        qsizetype j = i;
        while (j < text.size() && (text[j] >= QLatin1Char('0') && text[j] <= QLatin1Char('9')) == digit) ++j;
        QString run = text.mid(i, j - i);
        if (digit) {
            // Stops before the last digit, so "000" becomes "0" rather than an empty value. "A07"
            // and "A7" therefore get equal keys, and a caller needing a fixed order between them
            // must add its own tie-break.
            qsizetype zeros = 0;
            while (zeros < run.size() - 1 && run[zeros] == QLatin1Char('0')) ++zeros;
            key.push_back({.is_text = false, .value = run.mid(zeros)});
        } else {
            key.push_back({.is_text = true, .value = run.toCaseFolded()});
        }
        i = j;
    }
    return key;
}
