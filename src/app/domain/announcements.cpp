/*
 * Turns the service's announcement JSON into Announcement values and answers small questions about
 * them. Parsing is lenient: a missing or mistyped field falls back to a default instead of failing
 * the feed.
 */
#include "app/domain/announcements.h"

#include "app/core/formatting.h"
#include "app/core/local_dates.h"

#include <QJsonArray>
#include <QUrl>

namespace {
// An empty string counts as missing too, so a label is not left blank by the feed.
QString text_or(const QJsonObject& object, const char* key, const QString& fallback)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isString() && !value.toString().isEmpty() ? value.toString() : fallback;
}
}  // namespace

Announcement announcement_from_json(const QJsonObject& object)
{
    Announcement a;
    // Read through a double, so whole numbers are exact up to 2^53; a missing id becomes 0.
    a.id = qint64(object.value(QStringLiteral("id")).toDouble());
    a.title = object.value(QStringLiteral("title")).toString();
    a.body = object.value(QStringLiteral("body")).toString();
    // The struct's own default is passed in as the fallback, so defaults are kept in one place,
    // the struct.
    a.level = text_or(object, "level", a.level);
    a.level_label = text_or(object, "level_label", a.level_label);
    a.starts_at = object.value(QStringLiteral("starts_at")).toString();
    a.is_read = object.value(QStringLiteral("is_read")).toBool();
    a.requires_acknowledgement = object.value(QStringLiteral("requires_acknowledgement")).toBool();
    a.is_acknowledged = object.value(QStringLiteral("is_acknowledged")).toBool();
    a.link_url = object.value(QStringLiteral("link_url")).toString();
    a.link_label = text_or(object, "link_label", a.link_label);
    return a;
}

std::vector<Announcement> announcements_of_feed(const QJsonObject& feed)
{
    std::vector<Announcement> out;
    // A missing or non-array "announcements" reads as an empty array and gives an empty list.
    for (const QJsonValue& item : feed.value(QStringLiteral("announcements")).toArray())
        if (item.isObject()) out.push_back(announcement_from_json(item.toObject()));
    return out;
}

int pending_count(const std::vector<Announcement>& announcements)
{
    int count = 0;
    for (const Announcement& a : announcements) count += a.pending() ? 1 : 0;
    return count;
}

bool is_openable_link(const QString& address)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

QString announcement_date_text(const QString& starts_at)
{
    try {
        // The cut removes a time part that follows the date. A text that cannot be read as a date
        // throws, and the dash is shown instead.
        return fa(canonical_local_date(starts_at.left(10)));
    } catch (const std::exception&) {
        return QStringLiteral("—");
    }
}
