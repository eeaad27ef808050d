#pragma once
// Announcements of the cloud service as the shell and the dialog read them.

#include <QJsonObject>
#include <QString>
#include <QtGlobal>

#include <vector>

struct Announcement {
    qint64 id = 0;
    QString title;
    QString body;
    QString level = QStringLiteral("info");
    QString level_label = QStringLiteral("اطلاعرسانی");
    QString starts_at;
    bool is_read = false;
    bool requires_acknowledgement = false;
    bool is_acknowledged = false;
    QString link_url;
    QString link_label = QStringLiteral("مشاهده جزئیات");

    // Not read, or needing a confirmation not yet given.
    bool pending() const { return !is_read || (requires_acknowledgement && !is_acknowledged); }
};

Announcement announcement_from_json(const QJsonObject& object);
// The feed's "announcements", in their order; entries that are not objects are skipped.
std::vector<Announcement> announcements_of_feed(const QJsonObject& feed);
int pending_count(const std::vector<Announcement>& announcements);
// Only an address strict parsing accepts, with an http or https scheme in any case.
bool is_openable_link(const QString& address);
// The Jalali date of the first ten characters of `starts_at` in Persian digits; "—" when none.
QString announcement_date_text(const QString& starts_at);
