/*
 * Guards money amounts by raising a UserError when a single figure or a sum goes out of range.
 */
#include "app/core/money_limits.h"

#include "app/core/errors.h"

const QString AMOUNT_TOO_LARGE_MESSAGE = QStringLiteral("مبلغ وارد شده بیش از حد مجاز است.");
const QString TOTAL_TOO_LARGE_MESSAGE = QStringLiteral("جمع مبالغ از حد قابل محاسبه بیشتر است.");

void require_amounts_fit(std::initializer_list<qint64> amounts, const QString& message)
{
    for (const qint64 amount : amounts)
        if (!amount_fits(amount)) throw UserError(message);
}

qint64 checked_sum(qint64 a, qint64 b)
{
    qint64 sum = 0;
    // The builtin reports overflow through its return value, so a wrapped sum never reaches the
    // caller.
    if (__builtin_add_overflow(a, b, &sum)) throw UserError(TOTAL_TOO_LARGE_MESSAGE);
    return sum;
}
