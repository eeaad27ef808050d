/*
 * Runs the last step of a cloud download, moving a finished .part file to its target, through a
 * table of cases. Each case sets up the files on disk, chooses the expected digest and compares
 * the returned refusal with what is left afterwards. No server is involved, as the bytes are
 * written locally.
 */
#include "app/application/services/cloud_backup_service.h"

#include "support/backup_installation.h"
#include "support/test_environment.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <optional>

namespace {

// Says how the expected digest relates to the downloaded bytes; None stands for having no digest
// at all.
enum class Digest { Matching, Other, None };
enum class Target { Absent, OldFile, FolderInTheWay };

struct PlacementCase {
    const char* name;
    Digest digest;
    Target target;
    // An empty value means the download was accepted.
    std::optional<QString> refusal;
    std::optional<QByteArray> target_after;  // of a plain file; none: no file there
};

QString sha256_hex(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

}  // namespace

// A download takes its target's place only whole and checked; a refused one
// leaves nothing of itself and the old target as it was.
TEST(CloudBackupDownloads, ADownloadReplacesItsTargetOnlyOnceItsDigestChecksOut)
{
    const QByteArray downloaded("encrypted backup bytes");
    const QByteArray older("older copy");
    // Left empty on purpose, so that accepted rows in the table read as "placed".
    const std::optional<QString> placed;
    const QString changed = QStringLiteral("فایل دریافتشده ناقص یا تغییریافته است.");
    const QString unwritable = QStringLiteral("محل ذخیره فایل قابل نوشتن نیست.");
    const PlacementCase cases[] = {
        {"matching digest, no target yet", Digest::Matching, Target::Absent, placed, downloaded},
        {"matching digest over an older copy", Digest::Matching, Target::OldFile, placed, downloaded},
        {"no digest to check", Digest::None, Target::OldFile, placed, downloaded},
        {"changed on the way", Digest::Other, Target::OldFile, changed, older},
        {"changed on the way, no target", Digest::Other, Target::Absent, changed, std::nullopt},
        {"target cannot be replaced", Digest::Matching, Target::FolderInTheWay, unwritable, std::nullopt},
    };
    const CloudBackupService service(CloudContext{QStringLiteral("https://127.0.0.1:1"), QStringLiteral("tok")});
    int index = 0;
    for (const PlacementCase& c : cases) {
        // The running index gives each case its own folder, so files from one case cannot affect
        // the next.
        const QString target = make_temp_folder(QStringLiteral("placed-%1").arg(index++)) + QStringLiteral("/cloud-17.svb");
        const QString part = target + QStringLiteral(".part");
        write_bytes(part, downloaded);
        if (c.target == Target::OldFile) write_bytes(target, older);
        // The folder has something inside it, so a file cannot simply be moved over it.
        if (c.target == Target::FolderInTheWay) ASSERT_TRUE(QDir().mkpath(target + QStringLiteral("/inside")));
        // The None case passes a null string, and the table expects such a download to be accepted
        // unchecked.
        const QString digest = c.digest == Digest::Matching ? sha256_hex(downloaded)
                               : c.digest == Digest::Other  ? sha256_hex("other bytes")
                                                            : QString();

        EXPECT_EQ(service.place_download(part, target, digest), c.refusal) << c.name;
        EXPECT_FALSE(QFileInfo::exists(part)) << c.name;
        // A folder is not a plain file, so the blocked case compares as "no file there", just like
        // a missing target.
        EXPECT_EQ(QFileInfo(target).isFile() ? std::optional(read_bytes(target)) : std::nullopt, c.target_after) << c.name;
    }
}
