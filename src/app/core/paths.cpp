#include "app/core/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

const QString APP_DATA_FOLDER = QStringLiteral("KalvenTora");

QString application_data_dir()
{
    QString root = qEnvironmentVariable("KALVENTORA_DATA_ROOT").trimmed();
    if (root.startsWith(QLatin1Char('~'))) root = QDir::homePath() + root.mid(1);
    if (root.isEmpty()) {
        const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
        root = (xdg.isEmpty() ? QDir::homePath() + QStringLiteral("/.local/share") : xdg) + QStringLiteral("/kalventora");
    }
    QDir().mkpath(root);
    const QString canonical = QFileInfo(root).canonicalFilePath();
    return canonical.isEmpty() ? QFileInfo(root).absoluteFilePath() : canonical;
}

const QString& DATA_ROOT()
{
    static const QString root = application_data_dir();
    return root;
}

QString DEFAULT_DB_PATH() { return QDir(DATA_ROOT()).filePath(QStringLiteral("pharmacy.db")); }

bool is_frozen() { return false; }

QString resource_root()
{
    const QString dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    return dir;
}

QString resource_path(const QStringList& parts)
{
    QString path = resource_root();
    for (const QString& p : parts) path += QLatin1Char('/') + p;
    return QDir::cleanPath(path);
}
