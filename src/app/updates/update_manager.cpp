/*
 * Asks the update server whether a newer release exists and remembers a mandatory one in the
 * settings. check sends the request and sorts failures into two kinds: no usable connection, or a
 * refusal that carries the server's own message where there is one. Each accepted answer replaces
 * or clears the remembered release, which cached_mandatory later reads back without the network
 * and tests against the running version.
 */
#include "app/updates/update_manager.h"

#include "app/core/device_identity.h"
#include "app/core/network.h"
#include "app/core/version.h"
#include "app/infrastructure/cloud/cloud_api_client.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QSettings>
#include <QStringList>
#include <QSysInfo>

#include <nlohmann/json.hpp>

#include <cmath>

namespace {
const QString CHECK_FAILED = QStringLiteral("بررسی نسخه جدید ناموفق بود.");
const QString NO_CONNECTION = QStringLiteral("ارتباط با سرویس بهروزرسانی برقرار نشد.");
const QString BAD_REPLY = QStringLiteral("پاسخ سرویس بهروزرسانی معتبر نیست.");

// Expects {"error": {"message": "..."}}. Any other shape, a null document from unreadable JSON
// included, gives an empty string, and the callers then use their own text.
QString error_message_of(const QJsonDocument& document)
{
    if (!document.isObject()) return {};
    const QJsonValue error = document.object().value(QStringLiteral("error"));
    if (!error.isObject()) return {};
    const QJsonValue message = error.toObject().value(QStringLiteral("message"));
    return message.isString() ? message.toString() : QString();
}

QByteArray check_body(const QString& channel)
{
    const nlohmann::ordered_json body = {
        {"hardware_id", device_fingerprint().toStdString()},
        {"current_version", APP_VERSION.toStdString()},
        {"platform", UpdateManager::platform_code().toStdString()},
        {"channel", channel.toStdString()},
    };
    return QByteArray::fromStdString(body.dump());
}
}  // namespace

// These read the stored JSON at each call; a missing value or one of the wrong type gives an empty
// string, or false for mandatory.
QString ReleaseInfo::version() const { return json.value(QStringLiteral("version")).toString(); }
bool ReleaseInfo::mandatory() const { return json.value(QStringLiteral("mandatory")).toBool(false); }
QString ReleaseInfo::title() const { return json.value(QStringLiteral("title")).toString(); }
QString ReleaseInfo::release_notes() const { return json.value(QStringLiteral("release_notes")).toString(); }
QString ReleaseInfo::sha256() const { return json.value(QStringLiteral("sha256")).toString(); }
QString ReleaseInfo::download_url() const { return json.value(QStringLiteral("download_url")).toString(); }
QString ReleaseInfo::filename() const { return json.value(QStringLiteral("filename")).toString(); }

qint64 ReleaseInfo::file_size() const
{
    const QJsonValue value = json.value(QStringLiteral("file_size"));
    if (!value.isDouble()) return 0;
    const double size = value.toDouble();
    // JSON numbers arrive as doubles. The bound lies just under 2^53, up to which whole numbers
    // are exact, so the cast loses nothing. Zero, negative and fractional sizes such as 10.5 all
    // give 0, as does a missing one.
    if (!(size > 0) || size > 9.0e15 || std::floor(size) != size) return 0;
    return qint64(size);
}

UpdateCheckError::UpdateCheckError(const QString& message)
    : std::runtime_error(message.toStdString()), m_message(message)
{
}

// Accepts only digits between dots, so an empty text, "1..2" and "1.2b" are refused. Parts after
// the fourth must still be digits but are dropped: "1.2.3.4.5" reads as 1.2.3.4.
std::optional<VersionNumber> parse_version(const QString& text)
{
    const QStringList pieces = text.split(QLatin1Char('.'));
    VersionNumber version;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const QString& piece = pieces[i];
        if (piece.isEmpty()) return std::nullopt;
        // toLongLong alone would also accept a sign or surrounding spaces.
        for (QChar c : piece)
            if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
        if (i >= 4) continue;
        bool ok = false;
        const qint64 number = piece.toLongLong(&ok);
        // Digits alone can still be too large for 64 bits.
        if (!ok) return std::nullopt;
        version.parts[i] = number;
    }
    return version;
}

// A version that cannot be read, on either side, makes the answer false, so it never counts as
// newer.
bool version_newer(const QString& candidate, const QString& than)
{
    const auto a = parse_version(candidate);
    const auto b = parse_version(than);
    return a && b && *a > *b;
}

UpdateManager::UpdateManager(QString server_url, QString token, double timeout, QSettings* settings)
    : m_server_url(strip_trailing_slashes(server_url)), m_token(std::move(token)), m_timeout(timeout),
      m_settings(settings)
{
}

// Every system other than Windows is reported as macos.
QString UpdateManager::platform_code_for(const QString& operating_system)
{
    return operating_system.compare(QStringLiteral("windows"), Qt::CaseInsensitive) == 0 ? QStringLiteral("windows")
                                                                                         : QStringLiteral("macos");
}

QString UpdateManager::platform_code() { return platform_code_for(QSysInfo::productType()); }

// Runs work on the settings given to the constructor, or on the installation's own, opened just
// for this call.
template <typename F>
auto UpdateManager::with_settings(F&& work)
{
    if (m_settings) return work(*m_settings);
    QSettings installation(QStringLiteral("SorenVald"), QStringLiteral("PharmacyAccounting"));
    return work(installation);
}

std::optional<ReleaseInfo> UpdateManager::check(const QString& channel)
{
    // Without a server or token nothing is sent and the remembered release stays as it was. The
    // caller gets the same empty result as when there is no update.
    if (m_server_url.isEmpty() || m_token.isEmpty()) return std::nullopt;

    SecureRequest request;
    request.url = QUrl(m_server_url + QStringLiteral("/api/v1/updates/check/"));
    request.method = "POST";
    request.headers = {{"Authorization", "Bearer " + m_token.toLatin1()},
                       {"Content-Type", "application/json"},
                       {"Accept", "application/json"}};
    request.body = check_body(channel);
    request.deadline_seconds = m_deadline;

    SecureResponse response;
    try {
        response = secure_urlopen(request, m_timeout);
    } catch (const NetworkError& e) {
        // Only an HTTP error status brings a reply from the server whose message can be shown; the
        // other kinds count as no connection.
        if (e.kind() != NetworkError::Kind::HttpStatus) throw UpdateConnectionError(NO_CONNECTION);
        const QString message = error_message_of(QJsonDocument::fromJson(e.body()));
        throw UpdateRefusedError(message.isEmpty() ? CHECK_FAILED : message);
    } catch (const std::exception&) {
        throw UpdateConnectionError(NO_CONNECTION);
    }

    QJsonParseError parse_error;
    const QJsonDocument document = QJsonDocument::fromJson(response.body, &parse_error);
    // A successful reply that is not JSON, such as a network's login page, counts as no connection
    // rather than as a refusal.
    if (parse_error.error != QJsonParseError::NoError) throw UpdateConnectionError(NO_CONNECTION);
    // The value must be the JSON literal true; a missing one, 1 or "true" is refused.
    if (!document.isObject() || document.object().value(QStringLiteral("ok")) != QJsonValue(true)) {
        const QString message = error_message_of(document);
        throw UpdateRefusedError(message.isEmpty() ? BAD_REPLY : message);
    }

    const QJsonValue update = document.object().value(QStringLiteral("update"));
    // A missing or null update means there is no release; any other non-object is an invalid
    // reply.
    if (!update.isUndefined() && !update.isNull() && !update.isObject()) throw UpdateRefusedError(BAD_REPLY);
    std::optional<ReleaseInfo> release;
    if (update.isObject()) release = ReleaseInfo::from_json(update.toObject());
    // Reached only after a valid answer, so a failed check leaves an earlier mandatory release in
    // force. An answer without a mandatory release lifts it.
    with_settings([&](QSettings& settings) {
        if (release && release->mandatory())
            settings.setValue(MANDATORY_RELEASE_KEY,
                              QString::fromUtf8(QJsonDocument(release->json).toJson(QJsonDocument::Compact)));
        else
            settings.remove(MANDATORY_RELEASE_KEY);
        settings.sync();
        return 0;
    });
    return release;
}

std::optional<ReleaseInfo> UpdateManager::cached_mandatory()
{
    return with_settings([](QSettings& settings) -> std::optional<ReleaseInfo> {
        const QString text = settings.value(MANDATORY_RELEASE_KEY).toString();
        if (text.isEmpty()) return std::nullopt;
        const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
        if (document.isObject()) {
            const ReleaseInfo release = ReleaseInfo::from_json(document.object());
            const QJsonValue version = release.json.value(QStringLiteral("version"));
            // The release holds only while it is newer than the running program. Once 2.1.0 is
            // installed, a remembered 2.1.0 no longer passes and is removed below, as is a damaged
            // entry.
            if (release.json.value(QStringLiteral("mandatory")) == QJsonValue(true) && version.isString() &&
                version_newer(version.toString(), APP_VERSION))
                return release;
        }
        settings.remove(MANDATORY_RELEASE_KEY);
        settings.sync();
        return std::nullopt;
    });
}
