/*
 * Decides how a payment divides into cash and discount, which status an invoice's figures give,
 * and which status changes a cheque may make. The functions keep no state and store nothing: they
 * return a value, or throw UserError with a message when a discount rate or a status change is
 * refused.
 */
#include "app/domain/purchase_rules.h"

#include "app/core/money_limits.h"
#include "app/core/errors.h"
#include "app/domain/stored_words.h"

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
        // With halves going to the even rial, 25 at 10 percent is 2.5 and gives 2, while 35 at 10
        // percent is 3.5 and gives 4.
        return qint64(std::nearbyint(double(base) * discount_percent / 100.0));
    };
    if (settlement_total) {
        const qint64 discount = discount_of(amount);
        // For 1000 at 10 percent this gives cash 900, discount 100 and settled 1000. Cash is found
        // by subtraction, so the two parts add up to the entered amount whatever the rounding did.
        return {.cash = amount - discount, .discount = discount, .settled = amount};
    }
    const qint64 discount = discount_of(amount);
    // Here the same 1000 at 10 percent is all cash, and with the discount of 100 it settles 1100.
    return {.cash = amount, .discount = discount, .settled = amount + discount};
}

QString derive_invoice_status(qint64 total_amount, qint64 paid_amount, qint64 open_check_count, bool is_consignment)
{
    // Comes first, so a fully paid invoice is settled even with a cheque still open, and so is one
    // with a total of zero. Further down, a partly paid consignment stays a consignment.
    if (paid_amount >= total_amount) return purchase_status::SETTLED;
    if (open_check_count > 0) return purchase_status::CHECK;
    if (is_consignment) return purchase_status::CONSIGNMENT;
    if (paid_amount > 0) return purchase_status::PARTIAL;
    return purchase_status::UNPAID;
}

bool is_check_status(const QString& status)
{
    return status == check_status::WAITING || status == check_status::DELIVERED ||
           status == check_status::CLEARED || status == check_status::RETURNED;
}

bool is_open_check_status(const QString& status)
{
    return status == check_status::WAITING || status == check_status::DELIVERED;
}

void validate_check_transition(const QString& old_status, const QString& new_status)
{
    // The table below has no pair of equal statuses; this check only gives that case its own
    // message.
    if (old_status == new_status) throw UserError(QStringLiteral("وضعیت چک تغییری نکرده است."));
    // A waiting cheque must be delivered before it can be cleared, and a cleared one can only be
    // returned. Unknown words match no pair and are refused as well.
    static const QList<QPair<QString, QString>> allowed = {
        {check_status::WAITING, check_status::DELIVERED},
        {check_status::WAITING, check_status::RETURNED},
        {check_status::DELIVERED, check_status::CLEARED},
        {check_status::DELIVERED, check_status::WAITING},
        {check_status::DELIVERED, check_status::RETURNED},
        {check_status::RETURNED, check_status::WAITING},
        {check_status::RETURNED, check_status::DELIVERED},
        {check_status::CLEARED, check_status::RETURNED},
    };
    if (!allowed.contains({old_status, new_status})) throw UserError(QStringLiteral("این تغییر وضعیت مجاز نیست."));
}
