// Member names of a backup archive, its safe extraction, and snapshots that
// never create what they copy.
#include "app/infrastructure/backup/backup_archive.h"

#include "app/core/errors.h"
#include "support/backup_installation.h"
#include "support/test_environment.h"
#include "support/refusal.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <string>

namespace {
// Both name checking and extraction are expected to give exactly this text, so a refusal for some
// other reason fails the comparison instead of passing as a path refusal.
const QString UNSAFE = QStringLiteral("فایل پشتیبان حاوی مسیر ناامن است.");

// With link set, the entry is stored as a symbolic link and bytes holds the link's target instead
// of file content.
struct Entry {
    std::string name;
    QByteArray bytes;
    bool link = false;
};

// Builds a zip in a fresh temporary folder and returns its path. The sources borrow the entries'
// buffers and libzip reads them only in zip_close, so the entries must stay alive until then.
// Names go in through c_str(), so one with an embedded NUL would be cut short here.
QString zip_of(const std::vector<Entry>& entries)
{
    const QString path = make_temp_folder(QStringLiteral("zip")) + QStringLiteral("/b.zip");
    int error = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    for (const Entry& e : entries) {
        zip_source_t* s = zip_source_buffer(z, e.bytes.constData(), zip_uint64_t(e.bytes.size()), 0);
        const zip_int64_t i = zip_file_add(z, e.name.c_str(), s, ZIP_FL_ENC_RAW);
        EXPECT_GE(i, 0) << e.name;
        // The upper 16 bits of a Unix entry's external attributes hold the file mode, so the link
        // type has to be shifted into them.
        if (e.link) zip_file_set_external_attributes(z, zip_uint64_t(i), 0, ZIP_OPSYS_UNIX, (S_IFLNK | 0777) << 16);
    }
    EXPECT_EQ(zip_close(z), 0);
    return path;
}
}  // namespace

TEST(BackupMemberNames, PlainRelativePathsPassAndEscapesAreRefused)
{
    // Two dots climb only as a whole segment: "sub/.." cancels out inside attachments, while "..a"
    // and "a..b" are ordinary names. Backslashes count as separators.
    const std::vector<std::pair<std::string, QString>> accepted = {
        {"portfolio.db", QStringLiteral("portfolio.db")},
        {"attachments/sub/../b.txt", QStringLiteral("attachments/b.txt")},
        {"attachments/./x//y", QStringLiteral("attachments/x/y")},
        {"attachments\\win\\file.pdf", QStringLiteral("attachments/win/file.pdf")},
        {"..a", QStringLiteral("..a")},
        {"a..b/c", QStringLiteral("a..b/c")},
        {"attachments/فاکتور.jpg", QStringLiteral("attachments/فاکتور.jpg")},
    };
    for (const auto& [raw, normal] : accepted) EXPECT_EQ(safe_member_path(raw), normal) << raw;
    // "a/.." is refused although it never leaves the root, because nothing is left of it as a
    // member name. The NUL case needs the explicit length 3, or the string would end after "a".
    const std::vector<std::string> refused = {"", "../x", "a/../../x", "/etc/passwd", "\\\\server\\share\\x",
                                              "//server/share", "C:/Windows/x", "c:x", "D:\\x", "..",
                                              "a/..", std::string("a\0b", 3), "..\\x"};
    for (const std::string& raw : refused)
        EXPECT_EQ(refusal_of([&] { safe_member_path(raw); }), UNSAFE) << raw;
}

TEST(BackupMemberNames, DatabaseMembersHaveFixedNames)
{
    EXPECT_TRUE(is_portfolio_member(QStringLiteral("portfolio.db")));
    EXPECT_TRUE(is_database_member(QStringLiteral("pharmacy.db")));
    EXPECT_TRUE(is_database_member(QStringLiteral("pharmacies/0123456789abcdef0123456789abcdef.db")));
    // Each name misses the accepted forms by one thing: a short id, an extra folder, a wrong
    // folder, a log suffix. The portfolio has its own predicate and does not count as a database
    // member.
    for (const char* name : {"portfolio.db", "pharmacies/0123.db", "pharmacies/x/0123456789abcdef0123456789abcdef.db",
                             "attachments/pharmacy.db", "pharmacy.db-wal", "other.db"})
        EXPECT_FALSE(is_database_member(QString::fromUtf8(name))) << name;
}

TEST(BackupExtraction, AnUnsafeArchiveIsRefusedBeforeAnythingIsExtracted)
{
    // The first entry would extract without trouble on its own. If files were written while names
    // were still being checked, it would already lie in the target when the second entry is
    // refused, and the emptiness check below would fail.
    const struct {
        const char* what;
        std::vector<Entry> entries;
    } cases[] = {
        {"climbs out", {{"attachments/a.txt", "a"}, {"attachments/../../evil", "e"}}},
        {"absolute", {{"attachments/a.txt", "a"}, {"/tmp/evil", "e"}}},
        {"symbolic link", {{"attachments/a.txt", "a"}, {"attachments/link", "/etc/passwd", true}}},
        {"duplicate after normalising", {{"attachments/a.txt", "a"}, {"attachments/./a.txt", "b"}}},
        {"case-fold collision", {{"attachments/Report.pdf", "a"}, {"attachments/report.PDF", "b"}}},
        {"file and folder of one name", {{"attachments/x", "a"}, {"attachments/x/y", "b"}}},
        {"stray database", {{"attachments/a.txt", "a"}, {"evil.db", "e"}}},
        {"drive letter", {{"attachments/a.txt", "a"}, {"C:\\evil", "e"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString target = make_temp_folder(QStringLiteral("extract"));
        EXPECT_EQ(refusal_of([&] { extract_zip(zip_of(c.entries), target); }), UNSAFE);
        EXPECT_TRUE(QDir(target).isEmpty());
    }
    // The counterpart to the refusals: a ".." that stays inside is accepted and the file lands
    // under its normalised name.
    const QString target = make_temp_folder(QStringLiteral("extract"));
    extract_zip(zip_of({{"attachments/sub/../b.txt", "b"}, {"manifest.json", "{}"}}), target);
    EXPECT_EQ(read_bytes(target + QStringLiteral("/attachments/b.txt")), QByteArray("b"));
}

TEST(BackupSnapshot, AMissingSourceIsNeverCreated)
{
    const QString folder = make_temp_folder(QStringLiteral("snap"));
    // SQLite's usual open mode creates a missing file, which would turn a wrong path into a valid
    // but empty backup. The snapshot must throw and leave the source path absent.
    EXPECT_THROW(sqlite_snapshot(folder + QStringLiteral("/missing.db"), folder + QStringLiteral("/copy.db")), DatabaseError);
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/missing.db")));
}
