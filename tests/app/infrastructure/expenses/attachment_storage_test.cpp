/*
 * Checks how attachment files are copied into a storage folder and removed from it again, using
 * real files under a temporary base. Sources are written beside the storage root, saved through
 * the storage object, and the returned path is then inspected for name, content and time. The
 * refusal tests also compare the folder's listing, since a failed save must leave nothing behind.
 * The deletion tests aim paths at files outside the root and confirm that they survive.
 */
#include "app/infrastructure/expenses/attachment_storage.h"

#include "app/core/errors.h"
#include "app/core/paths.h"
#include "support/test_environment.h"
#include "support/refusal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {
// Creates missing parent folders first, since opening a file for writing does not make them. The
// QFile closes when the function returns, so the content is on disk before the caller uses the
// path.
QString write_file(const QString& path, const QByteArray& content = "scan")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(content);
    return path;
}

class AttachmentStorageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The root lies two levels below the base and neither level exists yet. That leaves room
        // for neighbours such as "/store/keep.txt", which the deletion tests need just outside the
        // root.
        m_base = make_temp_folder(QStringLiteral("attach"));
        m_storage = std::make_unique<AttachmentStorage>(m_base + QStringLiteral("/store/attachments"));
    }

    QString m_base;
    std::unique_ptr<AttachmentStorage> m_storage;
};

// A refusal has to be the Persian message itself; a save that succeeds gives a different result
// and the failure names the source.
void expect_not_found(const AttachmentStorage& storage, const QString& source)
{
    EXPECT_EQ(refusal_of([&] { storage.save(source); }), QStringLiteral("فایل پیوست پیدا نشد.")) << "saved " << source.toStdString();
}
}  // namespace

TEST_F(AttachmentStorageTest, DefaultRootIsInTheDataFolder)
{
    const AttachmentStorage storage;
    EXPECT_EQ(storage.root(), DATA_ROOT() + QStringLiteral("/attachments"));
    EXPECT_TRUE(QFileInfo(storage.root()).isDir());
    EXPECT_TRUE(QFileInfo(m_storage->root()).isDir());  // missing parents are made
}

TEST_F(AttachmentStorageTest, SavedCopiesHaveRandomNamesWithTheLowerCaseExtension)
{
    // Each pattern is 32 lower-case hex digits plus the last extension alone: "archive.tar.GZ"
    // keeps ".gz" and loses ".tar". The leading dot of ".profile" marks a hidden file, not an
    // extension, so that copy has none.
    struct Case {
        QString file;
        QString pattern;
    };
    const Case cases[] = {
        {QStringLiteral("Scan.JPG"), QStringLiteral("^[0-9a-f]{32}\\.jpg$")},
        {QStringLiteral("invoice"), QStringLiteral("^[0-9a-f]{32}$")},
        {QStringLiteral("archive.tar.GZ"), QStringLiteral("^[0-9a-f]{32}\\.gz$")},
        {QStringLiteral(".profile"), QStringLiteral("^[0-9a-f]{32}$")},
        {QStringLiteral("رسید خرید.Pdf"), QStringLiteral("^[0-9a-f]{32}\\.pdf$")},
    };
    for (const Case& c : cases) {
        const QString source = write_file(m_base + QStringLiteral("/src/") + c.file, "content");
        const QString copy = m_storage->save(source);
        const QFileInfo info(copy);
        EXPECT_EQ(info.absolutePath(), m_storage->root());
        EXPECT_TRUE(QRegularExpression(c.pattern).match(info.fileName()).hasMatch()) << info.fileName().toStdString();
        QFile f(copy);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("content"));
    }
    // Only finished copies are left in the folder.
    EXPECT_EQ(QDir(m_storage->root()).entryList(QDir::Files | QDir::Hidden).size(), 5);
}

TEST_F(AttachmentStorageTest, SavingTwiceGivesTwoCopiesWithTheSourceTimes)
{
    const QString source = write_file(m_base + QStringLiteral("/src/scan.png"));
    const QDateTime old_time(QDate(2021, 1, 2), QTime(3, 4, 5));
    {
        // The time can be set only on an open file. ReadWrite is used because it does not truncate
        // the content.
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(old_time, QFileDevice::FileModificationTime));
    }
    const QString first = m_storage->save(source);
    // Same source, different random name: a second save must not overwrite the first copy, which
    // another record may refer to.
    const QString second = m_storage->save(source);
    EXPECT_NE(first, second);
    EXPECT_EQ(QFileInfo(first).lastModified(), old_time);
    // Saving copies and does not move, so the user's own file stays where it was.
    EXPECT_TRUE(QFileInfo::exists(source));
}

TEST_F(AttachmentStorageTest, TildeIsTheHomeFolder)
{
    const QString home = QDir::homePath();
    const QString name = QStringLiteral(".kalventora-attachment-test.txt");
    // The file has to lie in the real home folder, because that is what "~/" stands for. It is
    // removed before the expectation, so a failed check does not leave it there.
    write_file(home + QLatin1Char('/') + name);
    const QString copy = m_storage->save(QStringLiteral("~/") + name);
    QFile::remove(home + QLatin1Char('/') + name);
    EXPECT_TRUE(copy.endsWith(QStringLiteral(".txt")));
}

TEST_F(AttachmentStorageTest, OnlyRegularFilesCanBeSaved)
{
    // A folder, a missing path and an empty string get the same answer, and the root stays empty
    // after all three.
    QDir().mkpath(m_base + QStringLiteral("/folder"));
    expect_not_found(*m_storage, m_base + QStringLiteral("/folder"));
    expect_not_found(*m_storage, m_base + QStringLiteral("/missing.pdf"));
    expect_not_found(*m_storage, QString());
    EXPECT_TRUE(QDir(m_storage->root()).isEmpty());
}

TEST_F(AttachmentStorageTest, DeleteRemovesAStoredCopy)
{
    const QString copy = m_storage->save(write_file(m_base + QStringLiteral("/src/a.jpg")));
    m_storage->delete_file(copy);
    EXPECT_FALSE(QFileInfo::exists(copy));
    // Deleting is repeatable: a missing file, an empty path and a blank one are quietly ignored,
    // so a caller need not check first.
    m_storage->delete_file(copy);  // already gone
    m_storage->delete_file(QString());
    m_storage->delete_file(QStringLiteral("   "));
}

TEST_F(AttachmentStorageTest, DeleteLeavesEverythingOutsideTheFolderAlone)
{
    const QString root = m_storage->root();
    const QString outside = write_file(m_base + QStringLiteral("/store/keep.txt"));
    const QString sibling = write_file(m_base + QStringLiteral("/store/attachments-old/keep.txt"));
    const QString target = write_file(m_base + QStringLiteral("/elsewhere/secret.txt"));
    // The links are asserted because without them the two link attempts would name missing files
    // and prove nothing.
    ASSERT_TRUE(QFile::link(target, root + QStringLiteral("/link.txt")));
    ASSERT_TRUE(QFile::link(m_base + QStringLiteral("/elsewhere"), root + QStringLiteral("/dir-link")));
    // These paths look as if they belong to the root but lead elsewhere: ".." climbs out,
    // "attachments-old" merely begins with the same text, and the links resolve to "/elsewhere".
    // The last one is the root itself, which must also remain.
    const QString attempts[] = {
        outside,
        root + QStringLiteral("/../keep.txt"),
        sibling,  // a string-prefix match of the root, not inside it
        root + QStringLiteral("/link.txt"),
        root + QStringLiteral("/dir-link/secret.txt"),
        root,
    };
    for (const QString& path : attempts) m_storage->delete_file(path);
    EXPECT_TRUE(QFileInfo::exists(outside));
    EXPECT_TRUE(QFileInfo::exists(sibling));
    EXPECT_TRUE(QFileInfo::exists(target));
    EXPECT_TRUE(QFileInfo(root).isDir());

    // A folder inside the root is left alone as well; being in the right place is not enough, the
    // path must also name a file.
    QDir().mkpath(root + QStringLiteral("/sub"));
    m_storage->delete_file(root + QStringLiteral("/sub"));
    EXPECT_TRUE(QFileInfo(root + QStringLiteral("/sub")).isDir());
}

// The copy's name is 32 digits plus the extension and must fit a file name of
// 255 bytes (with the partial copy's "." and ".part"): a longer extension is
// refused in Persian before anything is copied.
TEST_F(AttachmentStorageTest, AnExtensionTooLongForTheCopysNameIsRefusedBeforeCopying)
{
    struct Case {
        const char* what;
        QString extension;  // without the dot
        bool kept;
    };
    // The partial name takes 1 + 32 + 1 + n + 5 bytes, so n may be at most 255 - 39 = 216. The
    // Persian case has just 110 letters but 220 bytes, so counting characters would wrongly accept
    // it. The source names still fit, the longest being 2 + 250 = 252 bytes.
    const Case cases[] = {
        {"250 Latin letters", QString(250, QLatin1Char('x')), false},
        {"the longest that fits, 216 letters", QString(216, QLatin1Char('y')), true},
        {"one more", QString(217, QLatin1Char('y')), false},
        {"110 Persian letters, two bytes each", QString(110, QChar(u'پ')), false},
        {"a usual one", QStringLiteral("PDF"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString source = write_file(m_base + QStringLiteral("/src/a.") + c.extension);
        ASSERT_TRUE(QFileInfo::exists(source));
        // Hidden entries are listed too, since a partial copy starts with a dot and would
        // otherwise go unnoticed.
        const QStringList before = QDir(m_storage->root()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        try {
            const QString stored = m_storage->save(source);
            EXPECT_TRUE(c.kept);
            EXPECT_TRUE(stored.endsWith(QLatin1Char('.') + c.extension.toLower()));
            EXPECT_TRUE(QFileInfo(stored).isFile());
            // An accepted copy is removed again, so one comparison with the earlier listing serves
            // accepted and refused cases alike.
            m_storage->delete_file(stored);
        } catch (const UserError& e) {
            EXPECT_FALSE(c.kept);
            EXPECT_EQ(e.message(), QStringLiteral("پسوند فایل پیوست معتبر نیست."));
        }
        EXPECT_EQ(QDir(m_storage->root()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
        QFile::remove(source);
    }
}
