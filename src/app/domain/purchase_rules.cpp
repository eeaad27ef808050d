#include "app/domain/purchase_rules.h"

#include "app/core/money_limits.h"
#include "app/core/errors.h"

#include <QList>
#include <QPair>

#include <cmath>

const QString DISCOUNT_PERCENT_INVALID = QStringLiteral("درصد تخفیف باید عددی بین ۰ تا ۱۰۰ باشد.");

PaymentSplit split_invoice_payment(qint64 amount, double discount_percent, bool settlement_total)
{
    // Checked first: a huge amount or a rate outside 0..100 would make the
    // discount a number no 64-bit rial can hold.
    if (!std::isfinite(discount_percent) || discount_percent < 0 || discount_percent > 100)
        throw UserError(DISCOUNT_PERCENT_INVALID);
    require_amounts_fit({amount});
    // std::nearbyint under the default rounding mode: an exact half goes to the even rial.
    const auto discount_of = [discount_percent](qint64 base) {
        return qint64(std::nearbyint(double(base) * discount_percent / 100.0));
    };
    if (settlement_total) {
        const qint64 discount = discount_of(amount);
        return {.cash = amount - discount, .discount = discount, .settled = amount};
    }
    const qint64 discount = discount_of(amount);
    return {.cash = amount, .discount = discount, .settled = amount + discount};
}

QString derive_invoice_status(qint64 total_amount, qint64 paid_amount, qint64 open_check_count, bool is_consignment)
{
    if (paid_amount >= total_amount) return QStringLiteral("settled");
    if (open_check_count > 0) return QStringLiteral("check");
    if (is_consignment) return QStringLiteral("consignment");
    if (paid_amount > 0) return QStringLiteral("partial");
    return QStringLiteral("unpaid");
}

bool is_check_status(const QString& status)
{
    return status == QLatin1String("waiting") || status == QLatin1String("delivered") ||
           status == QLatin1String("cleared") || status == QLatin1String("returned");
}

bool is_open_check_status(const QString& status)
{
    return status == QLatin1String("waiting") || status == QLatin1String("delivered");
}

void validate_check_transition(const QString& old_status, const QString& new_status)
{
    if (old_status == new_status) throw UserError(QStringLiteral("وضعیت چک تغییری نکرده است."));
    static const QList<QPair<QString, QString>> allowed = {
        {QStringLiteral("waiting"), QStringLiteral("delivered")},
        {QStringLiteral("waiting"), QStringLiteral("returned")},
        {QStringLiteral("delivered"), QStringLiteral("cleared")},
        {QStringLiteral("delivered"), QStringLiteral("waiting")},
        {QStringLiteral("delivered"), QStringLiteral("returned")},
        {QStringLiteral("returned"), QStringLiteral("waiting")},
        {QStringLiteral("returned"), QStringLiteral("delivered")},
        {QStringLiteral("cleared"), QStringLiteral("returned")},
    };
    if (!allowed.contains({old_status, new_status})) throw UserError(QStringLiteral("این تغییر وضعیت مجاز نیست."));
}
