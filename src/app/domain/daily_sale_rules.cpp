/*
 * Brings a daily-sale record into one consistent form and refuses it with a UserError when a rule
 * is broken. normalize_daily_sale_values drops blank lines and rebuilds the totals and insurer
 * names from those left; the check functions then read these derived values, so they must run
 * after it. The date key and the folded shift name give differently written texts one comparable
 * form.
 */
#include "app/domain/daily_sale_rules.h"

#include "app/core/errors.h"
#include "app/core/money_limits.h"

#include <QStringList>

#include <algorithm>

// The extern declaration in the header gives this constant external linkage; a namespace-scope
// const would otherwise be private to its source file.
const QString NEGATIVE_AMOUNT_MESSAGE = QStringLiteral("مبالغ فروش نمیتوانند منفی باشند.");

namespace {

const QString SHIFT_NAME_REQUIRED = QStringLiteral("نام شیفت را وارد کنید.");
const QString DAILY_SALE_INSURER_REQUIRED = QStringLiteral("نام بیمه برای فروش بیمهای الزامی است.");
const QString OLD_POS_NOTE = QStringLiteral("ثبت قدیمی؛ حساب را مشخص کنید");
const QString OLD_INSURANCE_NOTE = QStringLiteral("ثبت قدیمی؛ سررسید را بررسی کنید");
const QString INSURER_SEPARATOR = QStringLiteral("، ");

// A line beyond one document's limit is refused before the lines are summed.
template <typename Line>
qint64 checked_line_sum(const std::vector<Line>& lines)
{
    qint64 sum = 0;
    for (const Line& line : lines) {
        // Catches only negatives beyond the limit, so that they get the message about the sign and
        // not one about size. Smaller negatives are left to check_daily_sale_amounts.
        if (line.amount < -MAX_DOCUMENT_AMOUNT) throw UserError(NEGATIVE_AMOUNT_MESSAGE);
        require_amounts_fit({line.amount});
        sum = checked_sum(sum, line.amount);
    }
    return sum;
}

// Maps Persian (U+06F0 to U+06F9) and Arabic-Indic (U+0660 to U+0669) digits to 0-9 and leaves
// other characters alone, so "۱۴۰۳" becomes "1403".
QString ascii_digits(QString text)
{
    for (QChar& ch : text) {
        const char16_t u = ch.unicode();
        if (u >= 0x06F0 && u <= 0x06F9) ch = QChar(u'0' + (u - 0x06F0));
        else if (u >= 0x0660 && u <= 0x0669) ch = QChar(u'0' + (u - 0x0660));
    }
    return text;
}

}  // namespace

LocalDateKey daily_sale_date_key(const QString& date_text)
{
    const QStringList parts = ascii_digits(date_text).replace(QLatin1Char('-'), QLatin1Char('/')).split(QLatin1Char('/'));
    if (parts.size() != 3) return {};
    int numbers[3] = {};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        numbers[i] = parts[i].trimmed().toInt(&ok);
        if (!ok) return {};
    }
    // A first part of four characters is taken as the year; otherwise the year is last.
    // "1403/05/09" and "09-05-1403" both give (1403, 5, 9).
    if (parts[0].size() == 4) return {numbers[0], numbers[1], numbers[2]};
    return {numbers[2], numbers[1], numbers[0]};
}

QString folded_shift_name(const QString& name)
{
    // Upper-casing first applies the full mappings (ß -> SS) that folding alone leaves out.
    return name.trimmed().toUpper().toCaseFolded();
}

DailySaleValues normalize_daily_sale_values(const DailySaleValues& values)
{
    DailySaleValues out = values;
    out.pos_lines.clear();
    for (const PosLineValues& line : values.pos_lines)
        if (line.amount != 0 || line.account_id) out.pos_lines.push_back(line);
    if (!out.pos_lines.empty()) {
        // Lines outrank the total that came in: lines of 300 and 200 under a total of 900 give
        // 500.
        out.pos_sales = checked_line_sum(out.pos_lines);
    } else if (out.pos_sales > 0) {
        // Only a positive total gets a line made for it; a negative one stays as it is and is
        // refused by check_daily_sale_amounts.
        out.pos_lines.push_back({.account_id = out.pos_account_id, .amount = out.pos_sales, .notes = OLD_POS_NOTE});
    }

    out.insurance_lines.clear();
    // A line with only an insurer's name is kept although its amount is 0; blanks alone do not
    // count as a name.
    for (const InsuranceLineValues& line : values.insurance_lines)
        if (line.amount != 0 || !line.insurer_name.trimmed().isEmpty()) out.insurance_lines.push_back(line);
    if (!out.insurance_lines.empty()) {
        out.insurance_sales = checked_line_sum(out.insurance_lines);
        QStringList names;
        QString due;
        for (const InsuranceLineValues& line : out.insurance_lines) {
            if (!line.insurer_name.trimmed().isEmpty()) names << line.insurer_name.trimmed();
            // Takes the first due date filled in by line order, which need not be the earliest.
            if (due.isEmpty()) due = line.due_date.trimmed();
        }
        // Unnamed lines add nothing here, and an insurer on two lines is listed twice.
        out.insurance_name = names.join(INSURER_SEPARATOR);
        out.insurance_due_date = due;
    } else if (out.insurance_sales > 0) {
        out.insurance_lines.push_back({.insurer_name = out.insurance_name,
                                       .amount = out.insurance_sales,
                                       .due_date = out.insurance_due_date,
                                       .notes = OLD_INSURANCE_NOTE});
    }
    return out;
}

void check_daily_sale_amounts(const DailySaleValues& v)
{
    const qint64 totals[] = {v.opening_cash, v.cash_sales,     v.pos_sales,   v.insurance_sales,
                             v.discounts,    v.returns_amount, v.closing_cash};
    // All signs are tested before any size, so a record with both a negative and an oversized
    // amount reports the negative one.
    bool negative = *std::min_element(std::begin(totals), std::end(totals)) < 0;
    for (const PosLineValues& line : v.pos_lines) negative = negative || line.amount < 0;
    for (const InsuranceLineValues& line : v.insurance_lines) negative = negative || line.amount < 0;
    if (negative) throw UserError(NEGATIVE_AMOUNT_MESSAGE);
    for (const qint64 total : totals) require_amounts_fit({total});
    for (const PosLineValues& line : v.pos_lines) require_amounts_fit({line.amount});
    for (const InsuranceLineValues& line : v.insurance_lines) require_amounts_fit({line.amount});
}

void check_shift_name(const DailySaleValues& v)
{
    if (v.is_shift && v.shift_name.trimmed().isEmpty()) throw UserError(SHIFT_NAME_REQUIRED);
}

void check_insurance_name(const DailySaleValues& v)
{
    // One named line is enough to pass, since the name is joined from the lines. Without insurance
    // sales the name may stay empty.
    if (v.insurance_sales != 0 && v.insurance_name.trimmed().isEmpty()) throw UserError(DAILY_SALE_INSURER_REQUIRED);
}

void check_daily_sale_values(const DailySaleValues& v)
{
    check_daily_sale_amounts(v);
    check_shift_name(v);
    check_insurance_name(v);
}
