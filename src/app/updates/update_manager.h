#pragma once
// The update check: one blocking HTTPS request to the cloud service, and the
// last mandatory release kept in the installation settings so that it is
// still enforced while the service cannot be reached.

#include <QJsonObject>
#include <QMetaType>
#include <QString>

#include <optional>
#include <stdexcept>

class QSettings;

// A release exactly as the service sends it; the named fields are read from
// `json`, which keeps every other key for the cache.
struct ReleaseInfo {
    QJsonObject json;

    static ReleaseInfo from_json(const QJsonObject& object) { return {object}; }
    QString version() const;
    bool mandatory() const;
    QString title() const;
    QString release_notes() const;
    // The size in bytes; 0 when absent or not a positive whole number.
    qint64 file_size() const;
    QString sha256() const;
    QString download_url() const;
    QString filename() const;
};
Q_DECLARE_METATYPE(ReleaseInfo)

// Both failures carry the Persian text to show.
class UpdateCheckError : public std::runtime_error {
public:
    explicit UpdateCheckError(const QString& message);
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// No answer could be had; start-up then falls back to the cached release.
class UpdateConnectionError : public UpdateCheckError {
public:
    using UpdateCheckError::UpdateCheckError;
};

// The service answered but refused or answered nonsense.
class UpdateRefusedError : public UpdateCheckError {
public:
    using UpdateCheckError::UpdateCheckError;
};

inline const QString MANDATORY_RELEASE_KEY = QStringLiteral("updates/mandatory_release");

// A version as four whole numbers; none when a piece is not a whole number.
struct VersionNumber {
    qint64 parts[4] = {0, 0, 0, 0};
    auto operator<=>(const VersionNumber&) const = default;
};
std::optional<VersionNumber> parse_version(const QString& text);
bool version_newer(const QString& candidate, const QString& than);

class UpdateManager {
public:
    // However slowly the service answers, a check ends after this long, so
    // that start-up, which waits for it, goes on.
    static constexpr double kCheckDeadlineSeconds = 8.0;

    // `settings` null: the installation settings store, opened on each use by
    // the calling thread.
    UpdateManager(QString server_url, QString token, double timeout = 6.0, QSettings* settings = nullptr);

    static QString platform_code();
    static QString platform_code_for(const QString& operating_system);

    // The offered release or none; throws UpdateConnectionError or UpdateRefusedError.
    std::optional<ReleaseInfo> check(const QString& channel = QStringLiteral("stable"));
    // The cached mandatory release while it is newer than the running program.
    std::optional<ReleaseInfo> cached_mandatory();

    const QString& server_url() const { return m_server_url; }
    const QString& token() const { return m_token; }
    double timeout() const { return m_timeout; }
    double deadline() const { return m_deadline; }
    void set_deadline(double seconds) { m_deadline = seconds; }

private:
    template <typename F>
    auto with_settings(F&& work);

    QString m_server_url;
    QString m_token;
    double m_timeout;
    double m_deadline = kCheckDeadlineSeconds;
    QSettings* m_settings;
};
