#pragma once
// The Persian text of a failed cloud exchange when the service itself gave
// none: a text per class of HTTP status, the time-out and the refused size.
// The network layer's own texts are English and carry the whole address, so
// they are used only for what these do not cover.

#include <QString>

class QNetworkReply;

extern const QString CLOUD_TIMED_OUT;       // "سرویس ابری در زمان مقرر پاسخ نداد؛ دوباره تلاش کنید."
extern const QString CLOUD_REPLY_TOO_LARGE; // "پاسخ سرویس ابری بیش از اندازه مجاز بزرگ است."

// The text of an HTTP error status (400 and above).
QString http_status_text(int status);

// The text of a failed reply: the guard's ending, else the status class,
// else a cancelled or timed-out transfer, else the network layer's text.
QString reply_failure_text(const QNetworkReply* reply);
