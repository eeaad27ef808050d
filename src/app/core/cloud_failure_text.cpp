/*
 * Chooses the Persian text for a failed cloud call, going from the most specific cause to the most
 * general. The reply guard's own ending comes first, then the HTTP status, then a cancelled or
 * timed-out transfer, and last the network layer's text. The order matters, since one reply can
 * match several of these.
 */
#include "app/core/cloud_failure_text.h"

#include "app/core/formatting.h"
#include "app/core/reply_guard.h"

#include <QNetworkReply>
#include <QNetworkRequest>

const QString CLOUD_TIMED_OUT = QStringLiteral("سرویس ابری در زمان مقرر پاسخ نداد؛ دوباره تلاش کنید.");
const QString CLOUD_REPLY_TOO_LARGE = QStringLiteral("پاسخ سرویس ابری بیش از اندازه مجاز بزرگ است.");

QString http_status_text(int status)
{
    switch (status) {
    case 401: return QStringLiteral("اعتبار اتصال به سرویس ابری پذیرفته نشد؛ اتصال نرمافزار را بررسی کنید.");
    case 403: return QStringLiteral("سرویس ابری اجازه این کار را نداد.");
    case 404: return QStringLiteral("مورد درخواستشده در سرویس ابری پیدا نشد.");
    case 413: return QStringLiteral("حجم اطلاعات ارسالی بیش از اندازه مجاز سرویس ابری است.");
    case 429: return QStringLiteral("درخواستها بیش از حد مجاز بوده است؛ چند دقیقه دیگر دوباره تلاش کنید.");
    default: break;
    }
    // Runs after the exact codes: 503 gets the "temporarily unavailable" text, while 422 falls
    // through to the general text that shows the code.
    if (status >= 500 && status <= 599) return QStringLiteral("سرویس ابری موقتاً در دسترس نیست؛ کمی بعد دوباره تلاش کنید.");
    return QStringLiteral("سرویس ابری درخواست را نپذیرفت (کد ") + fa(status) + QStringLiteral(").");
}

QString reply_failure_text(const QNetworkReply* reply)
{
    // Asked first because a transfer the guard cut short could otherwise be reported by its status
    // or as a plain cancellation.
    if (const ReplyGuard* guard = ReplyGuard::of(reply)) {
        if (guard->ending() == ReplyGuard::Ending::TooLarge) return CLOUD_REPLY_TOO_LARGE;
        if (guard->ending() == ReplyGuard::Ending::Deadline) return CLOUD_TIMED_OUT;
    }
    // The attribute is invalid when no HTTP response arrived. A reply with status 200 that broke
    // off midway also passes this test by and is judged by its network error.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && status.toInt() >= 400) return http_status_text(status.toInt());
    // The inactivity time-out ends a transfer as cancelled; an owner's abort
    // silences its replies, so a cancelled reply seen here timed out.
    if (reply->error() == QNetworkReply::OperationCanceledError || reply->error() == QNetworkReply::TimeoutError)
        return CLOUD_TIMED_OUT;
    return reply->errorString();
}
