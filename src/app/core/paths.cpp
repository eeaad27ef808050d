/*
 * Works out where the program keeps its writable data and where it reads its packaged resources.
 * application_data_dir() takes a folder configured through the environment first, then the
 * platform default for a packaged build or the source tree's "data" folder otherwise, creates it
 * and resolves it to a canonical path. A packaged build then offers that folder to
 * copy_older_data_folder(), which fills it only while it is empty. DATA_ROOT() runs this once and
 * shares the result, and DEFAULT_DB_PATH() builds on it. Resource paths are independent of all
 * this and start at the executable's folder.
 */
#include "app/core/paths.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <stdexcept>

const QString APP_DATA_FOLDER = QStringLiteral("KalvenTora");

namespace {
// Only "~" alone and a leading "~/" are expanded; "~name/x" comes back unchanged. mid(1) keeps the
// slash, so "~/x" with home "/home/a" becomes "/home/a/x".
QString expand_home(const QString& path, const QString& home)
{
    if (path == QStringLiteral("~")) return home;
    if (path.startsWith(QStringLiteral("~/"))) return home + path.mid(1);
    return path;
}

[[noreturn]] void fail(const QString& what) { throw std::runtime_error(what.toStdString()); }

// Copies a folder tree, keeping file times; symbolic links are skipped, not followed.
void copy_tree(const QString& from, const QString& to)
{
    if (!QDir().mkpath(to)) fail(QStringLiteral("cannot create folder ") + to);
    // Hidden and System entries are asked for explicitly, since QDir leaves them out by default
    // and the copy would silently lack them.
    const QFileInfoList entries =
        QDir(from).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        // Must come before isDir() and isFile(), because both look through a link at its target.
        if (entry.isSymLink()) continue;
        const QString target = QDir(to).filePath(entry.fileName());
        if (entry.isDir()) {
            copy_tree(entry.filePath(), target);
        } else if (entry.isFile()) {
            if (!QFile::copy(entry.filePath(), target)) fail(QStringLiteral("cannot copy ") + entry.filePath());
            QFile copied(target);
            // ReadWrite opens the copy without truncating it, which WriteOnly alone would do. A
            // copy that cannot be opened, such as a read-only file, keeps its new times and is not
            // treated as a failure.
            if (copied.open(QIODevice::ReadWrite)) {
                copied.setFileTime(entry.lastModified(), QFileDevice::FileModificationTime);
                copied.setFileTime(entry.lastRead(), QFileDevice::FileAccessTime);
            }
        }
    }
}

// Either file name is enough. This keeps copy_older_data_folder() from taking an unrelated folder
// that merely happens to be called "data".
bool holds_a_database(const QString& folder)
{
    const QDir dir(folder);
    return QFileInfo(dir.filePath(QStringLiteral("portfolio.db"))).isFile() ||
           QFileInfo(dir.filePath(QStringLiteral("pharmacy.db"))).isFile();
}

// An unset variable is stored as an empty string, which platform_data_dir() treats like a missing
// one.
QHash<QString, QString> process_environment()
{
    QHash<QString, QString> env;
    for (const char* name : {"LOCALAPPDATA", "XDG_DATA_HOME"}) env.insert(QString::fromLatin1(name), qEnvironmentVariable(name));
    return env;
}
}  // namespace

HostSystem current_host_system()
{
#if defined(Q_OS_WIN)
    return HostSystem::Windows;
#elif defined(Q_OS_MACOS)
    return HostSystem::MacOS;
#else
    return HostSystem::Other;
#endif
}

// An empty variable counts as unset. For Other with home "/home/a" and no XDG_DATA_HOME the result
// is "/home/a/.local/share/kalventora"; only this branch puts the folder name in lower case.
QString platform_data_dir(HostSystem system, const QHash<QString, QString>& environment, const QString& home)
{
    const QDir home_dir(home);
    switch (system) {
    case HostSystem::Windows: {
        const QString local = environment.value(QStringLiteral("LOCALAPPDATA"));
        const QString base = local.isEmpty() ? home_dir.filePath(QStringLiteral("AppData/Local")) : local;
        return QDir(base).filePath(APP_DATA_FOLDER);
    }
    case HostSystem::MacOS:
        return home_dir.filePath(QStringLiteral("Library/Application Support/") + APP_DATA_FOLDER);
    case HostSystem::Other:
        break;
    }
    const QString xdg = environment.value(QStringLiteral("XDG_DATA_HOME"));
    const QString base = xdg.isEmpty() ? home_dir.filePath(QStringLiteral(".local/share")) : xdg;
    return QDir(base).filePath(APP_DATA_FOLDER.toLower());
}

QString configured_data_dir(const QString& value, const QString& home)
{
    const QString trimmed = value.trimmed();
    if (trimmed.isEmpty()) return {};
    // A relative value is resolved against the current working directory, so the result depends on
    // where the program was started.
    return QDir::cleanPath(QFileInfo(expand_home(trimmed, home)).absoluteFilePath());
}

void copy_older_data_folder(const QString& data_dir, const QString& executable_dir)
{
    const QDir data(data_dir);
    // This test is also what makes the copy happen once: after a successful copy the folder is no
    // longer empty. The folder must already exist, because canonicalFilePath() below returns an
    // empty string for a missing path.
    if (!data.isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) return;
    const QString resolved_data = QFileInfo(data_dir).canonicalFilePath();
    const QString exe = QFileInfo(executable_dir).canonicalFilePath();
    if (exe.isEmpty()) return;
    // For an executable in "/opt/app/bin" these are "/opt/app/bin/data" and then "/opt/app/data".
    // The first one that passes the checks below is copied and the other is not looked at.
    const QStringList candidates = {QDir(exe).filePath(QStringLiteral("data")),
                                    QDir::cleanPath(exe + QStringLiteral("/../data"))};
    for (const QString& candidate : candidates) {
        const QFileInfo info(candidate);
        if (info.isSymLink() || !info.isDir()) continue;
        // The data folder may itself be one of the candidates; it must not be copied onto itself.
        if (info.canonicalFilePath() == resolved_data) continue;
        if (!holds_a_database(candidate)) continue;
        // A sibling shares the parent folder of the target, so the swap below can be a plain
        // rename. The random suffix keeps it apart from what an interrupted run left behind.
        const QString temporary = resolved_data + QStringLiteral(".copy-") +
                                  QUuid::createUuid().toString(QUuid::Id128).left(12);
        try {
            copy_tree(info.canonicalFilePath(), temporary);
        } catch (...) {
            QDir(temporary).removeRecursively();
            throw;
        }
        // The data folder is empty: swap it for the finished copy.
        if (!QDir().rmdir(resolved_data) || !QDir().rename(temporary, resolved_data)) {
            // If rmdir() worked and rename() did not, the data folder is gone at this point; it is
            // created again so that callers still find an empty one.
            QDir().mkpath(resolved_data);
            QDir(temporary).removeRecursively();
            fail(QStringLiteral("cannot move the copied data folder into ") + resolved_data);
        }
        return;
    }
}

QString executable_dir()
{
    // applicationDirPath() needs the application object. Before that exists the Linux process link
    // is used, and where there is none, the current folder.
    if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return self.isEmpty() ? QDir::currentPath() : QFileInfo(self).absolutePath();
}

bool is_frozen()
{
#ifdef KALVENTORA_PACKAGED
    return true;
#else
    return false;
#endif
}

QString application_data_dir()
{
    const QString home = QDir::homePath();
    QString root = configured_data_dir(qEnvironmentVariable("KALVENTORA_DATA_ROOT"), home);
    if (root.isEmpty()) {
        if (is_frozen())
            root = platform_data_dir(current_host_system(), process_environment(), home);
        else
            root = QDir(QStringLiteral(KALVENTORA_SOURCE_DIR)).filePath(QStringLiteral("data"));
    }
    // The folder has to exist before it can be resolved, as canonicalFilePath() gives an empty
    // string for a missing path.
    if (!QDir().mkpath(root)) fail(QStringLiteral("cannot create the data folder ") + root);
    const QString resolved = QFileInfo(root).canonicalFilePath();
    if (resolved.isEmpty()) fail(QStringLiteral("cannot resolve the data folder ") + root);
    // This applies to a configured folder as well as to the platform default.
    if (is_frozen()) copy_older_data_folder(resolved, executable_dir());
    return resolved;
}

const QString& DATA_ROOT()
{
    // Initialised on the first call, and by one thread only. If application_data_dir() throws,
    // nothing is kept and the next call tries again.
    static const QString root = application_data_dir();
    return root;
}

QString DEFAULT_DB_PATH() { return QDir(DATA_ROOT()).filePath(QStringLiteral("pharmacy.db")); }

QString resource_root() { return executable_dir(); }

QString resource_path(const QStringList& parts)
{
    QString path = resource_root();
    for (const QString& p : parts) path += QLatin1Char('/') + p;
    return QDir::cleanPath(path);
}
