/*
 * Stores an attachment in two steps, first as a copy under a hidden partial name and then by a
 * rename, so the final name stands only for a whole copy. Paths that come back later go through
 * one containment test, holds(), which delete_file() asks before it removes anything. A missing
 * source or an overlong extension is reported as UserError, a failed copy or rename as
 * runtime_error.
 */
#include "app/infrastructure/expenses/attachment_storage.h"

#include "app/core/errors.h"
#include "app/core/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <stdexcept>

const QString ATTACHMENT_NOT_FOUND_MESSAGE = QStringLiteral("فایل پیوست پیدا نشد.");
const QString ATTACHMENT_EXTENSION_INVALID_MESSAGE = QStringLiteral("پسوند فایل پیوست معتبر نیست.");

namespace {
QString expand_home(const QString& path)
{
    if (path == QStringLiteral("~")) return QDir::homePath();
    if (path.startsWith(QStringLiteral("~/"))) return QDir::homePath() + path.mid(1);
    return path;
}

// The last extension, dot included: none for "README", ".profile" or "name.".
QString lower_extension(const QString& file_name)
{
    const qsizetype dot = file_name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || dot == file_name.size() - 1) return {};
    return file_name.mid(dot).toLower();
}

// File systems hold names of at most 255 bytes; the copy's partial name is the longest one written.
constexpr qsizetype kMaxNameBytes = 255;
QString partial_name(const QString& name) { return QStringLiteral(".") + name + QStringLiteral(".part"); }

// Compares whole path segments, not a text prefix, so "/data/attachments2/x" is not inside
// "/data/attachments". The root itself does not count as inside.
bool lies_inside(const QString& path, const QString& root)
{
    const QStringList inner = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const QStringList outer = root.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (inner.size() <= outer.size()) return false;
    for (qsizetype i = 0; i < outer.size(); ++i)
        if (inner[i] != outer[i]) return false;
    return true;
}
}  // namespace

AttachmentStorage::AttachmentStorage(const QString& root)
    : m_root(root.isEmpty() ? QDir(DATA_ROOT()).filePath(QStringLiteral("attachments")) : root)
{
    QDir().mkpath(m_root);
}

QString AttachmentStorage::save(const QString& source) const
{
    const QFileInfo info(expand_home(source));
    if (source.isEmpty() || !info.exists() || !info.isFile()) throw UserError(ATTACHMENT_NOT_FOUND_MESSAGE);
    const QString name = QUuid::createUuid().toString(QUuid::Id128) + lower_extension(info.fileName());
    // The dot, 32 hex digits and ".part" take 38 bytes, which leaves 217 for the extension,
    // counted in UTF-8.
    if (partial_name(name).toUtf8().size() > kMaxNameBytes) throw UserError(ATTACHMENT_EXTENSION_INVALID_MESSAGE);
    const QDir dir(m_root);
    const QString target = dir.filePath(name);
    const QString partial = dir.filePath(partial_name(name));
    if (!QFile::copy(info.absoluteFilePath(), partial)) {
        QFile::remove(partial);
        throw std::runtime_error("cannot copy the attachment into " + m_root.toStdString());
    }
    {
        // Carrying over the times is best effort: a copy that cannot be opened is still kept. The
        // inner block closes the file before the rename.
        QFile copy(partial);
        if (copy.open(QIODevice::ReadWrite)) {
            copy.setFileTime(info.lastModified(), QFileDevice::FileModificationTime);
            copy.setFileTime(info.lastRead(), QFileDevice::FileAccessTime);
        }
    }
    if (!QFile::rename(partial, target)) {
        QFile::remove(partial);
        throw std::runtime_error("cannot store the attachment in " + m_root.toStdString());
    }
    return target;
}

bool AttachmentStorage::holds(const QString& stored_path) const
{
    if (stored_path.trimmed().isEmpty()) return false;
    // canonicalFilePath() is empty for a missing file or a dangling link. The root is resolved
    // too, so a root reached through a link still matches.
    const QString resolved = QFileInfo(expand_home(stored_path)).canonicalFilePath();
    const QString root = QFileInfo(m_root).canonicalFilePath();
    return !resolved.isEmpty() && !root.isEmpty() && lies_inside(resolved, root) && QFileInfo(resolved).isFile();
}

void AttachmentStorage::delete_file(const QString& stored_path) const
{
    if (holds(stored_path)) QFile::remove(QFileInfo(expand_home(stored_path)).canonicalFilePath());
}
