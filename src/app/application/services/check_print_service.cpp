/*
 * Keeps cheque templates as JSON settings in the pharmacy's database and their scanned images as
 * files in a shared folder. The two are joined only by file names: store_image gives a name, a
 * template carries it, and image_file turns it back into a path. Loading a template goes through
 * drop_missing_images, so a name whose file has gone does not reach the caller. The name prefix,
 * built from the account id and the database's stem, decides which files an account may delete.
 */
#include "app/application/services/check_print_service.h"

#include "app/core/errors.h"
#include "app/core/paths.h"
#include "app/infrastructure/sqlite_database.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>

const QString CHECK_IMAGE_SAVE_FAILED_MESSAGE = QStringLiteral("ذخیره تصویر انجام نشد: ");
const QString CHECK_IMAGE_DELETE_FAILED_MESSAGE = QStringLiteral("حذف فایل انجام نشد: ");

namespace {
const QString CHECK_PRINT_MANAGE = QStringLiteral("checks.manage");
const QStringList IMAGE_EXTENSIONS{QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                   QStringLiteral("webp"), QStringLiteral("bmp")};

QString image_extension(const QFileInfo& source)
{
    // Only the name is affected, the bytes are copied as they are: "leaf.JPG" gives ".jpg", and an
    // unlisted "leaf.tiff" gives ".png".
    const QString suffix = source.suffix().toLower();
    return QStringLiteral(".") + (IMAGE_EXTENSIONS.contains(suffix) ? suffix : QStringLiteral("png"));
}

// File stems are UUIDs or plain names; anything else is folded so the name stays one safe component.
QString safe_stem(const QString& database_path)
{
    QString stem = QFileInfo(database_path).completeBaseName();
    // Hyphens are folded too, so a UUID stem comes out with underscores and the hyphens in an
    // image name only separate its parts.
    stem.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_]")), QStringLiteral("_"));
    return stem.isEmpty() ? QStringLiteral("pharmacy") : stem.left(64);
}

[[noreturn]] void save_failed(const QString& reason) { throw UserError(CHECK_IMAGE_SAVE_FAILED_MESSAGE + reason); }

QByteArray digest_of(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) save_failed(file.errorString());
    QCryptographicHash hash(QCryptographicHash::Sha1);
    if (!hash.addData(&file)) save_failed(file.errorString());
    // Twelve hex digits, or 48 bits, go into the name. Changing the hash or the length would store
    // known scans again under new names.
    return hash.result().toHex().left(12);
}
}  // namespace

// m_stem is computed from m_database, so the database member must stay declared before it; members
// are initialised in the order of declaration.
CheckPrintService::CheckPrintService(std::shared_ptr<Database> database, AccessGuard guard, QString image_folder)
    : m_database(require_dependency(std::move(database))),
      m_guard(std::move(guard)),
      m_folder(image_folder.isEmpty() ? QDir(DATA_ROOT()).filePath(QStringLiteral("check_templates"))
                                      : std::move(image_folder)),
      m_stem(safe_stem(m_database->path()))
{
}

bool CheckPrintService::can_manage() const { return m_guard.allows(CHECK_PRINT_MANAGE); }

void CheckPrintService::require_printing() const { m_guard.require(CHECK_PRINT_MANAGE); }

CheckPrintTemplate CheckPrintService::load_template(qint64 account_id) const
{
    const QString stored = m_database->get_setting(check_print_template_key(account_id));
    CheckPrintTemplate value = stored.isEmpty() ? DEFAULT_TEMPLATE() : check_print_template_from_json(stored);
    // Cleans only the value being returned; the stored setting keeps the missing names until the
    // template is saved again.
    drop_missing_images(value);
    return value;
}

void CheckPrintService::save_template(qint64 account_id, const CheckPrintTemplate& value) const
{
    m_guard.require(CHECK_PRINT_MANAGE);
    m_database->set_setting(check_print_template_key(account_id), check_print_template_to_json(value));
}

QString CheckPrintService::name_prefix(qint64 account_id) const
{
    // The closing hyphens matter for the startsWith test in delete_image: "account-1-" does not
    // match a name that begins with "account-12-".
    return QStringLiteral("account-%1-%2-").arg(account_id).arg(m_stem);
}

QString CheckPrintService::store_image(qint64 account_id, const QString& source) const
{
    m_guard.require(CHECK_PRINT_MANAGE);
    const QFileInfo info(source);
    if (!info.isFile()) save_failed(QStringLiteral("فایل پیدا نشد."));
    const QString name = name_prefix(account_id) + QString::fromLatin1(digest_of(info.absoluteFilePath())) +
                         image_extension(info);
    if (!QDir().mkpath(m_folder)) save_failed(QStringLiteral("پوشه قالبها ساخته نشد."));
    const QDir folder(m_folder);
    const QString target = folder.filePath(name);
    // The name is the content's digest: a copy already there is this very scan.
    if (QFileInfo(target).isFile()) return name;

    // The copy is made under a hidden temporary name in the same folder and then renamed, so an
    // interrupted copy does not leave a partial file under the final name, where the check above
    // would take it for the finished scan.
    const QString partial = folder.filePath(QStringLiteral(".") + QUuid::createUuid().toString(QUuid::Id128));
    QFile input(info.absoluteFilePath());
    if (!input.copy(partial)) {
        QFile::remove(partial);
        save_failed(input.errorString());
    }
    {
        // The inner scope closes this handle before the rename. Keeping the source's times is a
        // courtesy: if the file does not open, the copy is still used.
        QFile copy(partial);
        if (copy.open(QIODevice::ReadWrite)) {
            copy.setFileTime(info.lastModified(), QFileDevice::FileModificationTime);
            copy.setFileTime(info.lastRead(), QFileDevice::FileAccessTime);
        }
    }
    QFile placed(partial);
    // QFile::rename does not overwrite, so a target that appeared since the check above makes this
    // fail, and the temporary copy is removed.
    if (!placed.rename(target)) {
        const QString reason = placed.errorString();
        QFile::remove(partial);
        save_failed(reason);
    }
    return name;
}

QString CheckPrintService::image_file(const QString& name) const
{
    // Accepts a bare file name only; a separator or a dot name could lead out of the folder.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name == QLatin1String(".") || name == QLatin1String(".."))
        return {};
    const QString folder = QFileInfo(m_folder).canonicalFilePath();
    const QFileInfo file(QDir(m_folder).filePath(name));
    const QString resolved = file.canonicalFilePath();
    if (folder.isEmpty() || resolved.isEmpty() || !QFileInfo(resolved).isFile()) return {};
    // Both sides are canonical, so a link in the folder that points elsewhere resolves to another
    // parent and is refused, as is a file in a subfolder.
    if (QFileInfo(resolved).absolutePath() != folder) return {};
    return resolved;
}

void CheckPrintService::delete_image(qint64 account_id, const QString& name) const
{
    m_guard.require(CHECK_PRINT_MANAGE);
    // A name of another account or pharmacy is ignored without an error, and so is a file that is
    // already gone.
    if (!name.startsWith(name_prefix(account_id))) return;
    const QString path = image_file(name);
    if (path.isEmpty()) return;
    QFile file(path);
    if (!file.remove()) throw UserError(CHECK_IMAGE_DELETE_FAILED_MESSAGE + file.errorString());
}

void CheckPrintService::drop_missing_images(CheckPrintTemplate& value) const
{
    QStringList kept;
    // Keeps the first of repeated names and the original order. Example: with images a, b, a, a
    // missing b and an existing active image c, the list becomes a, c.
    for (const QString& name : value.images)
        if (!image_file(name).isEmpty() && !kept.contains(name)) kept.append(name);
    if (!value.image_path.isEmpty()) {
        if (image_file(value.image_path).isEmpty())
            value.image_path.clear();
        else if (!kept.contains(value.image_path))
            kept.append(value.image_path);
    }
    value.images = kept;
}
