/*
 * Checks where the program keeps its data and how an older data folder near the program is taken
 * over. The path rules are tested as plain functions of a system, an environment and a home
 * folder, while the tests of application_data_dir() change real variables and restore them through
 * ScopedEnv. The copying tests build small folder trees in temporary places and then look at what
 * has arrived in the data folder.
 */
#include "app/core/paths.h"

#include "support/test_environment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {
// Makes the parent folders too. The ASSERT leaves just this function, so the calling test goes on
// after a failed open.
void write_file(const QString& path, const QByteArray& content = "x")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

QByteArray read_file(const QString& path)
{
    QFile f(path);
    // A missing file reads as empty, which fails a comparison with real content instead of
    // stopping the test.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Restores an environment variable when the test ends.
class ScopedEnv {
public:
    // The name is kept as a pointer, so it must outlive the object; string literals do.
    ScopedEnv(const char* name, const QString& value) : m_name(name), m_had(qEnvironmentVariableIsSet(name))
    {
        // The old value must be taken before it is overwritten.
        m_old = qgetenv(name);
        qputenv(name, value.toLocal8Bit());
    }
    ~ScopedEnv()
    {
        // m_had tells an unset variable from one set to nothing, as qgetenv() returns an empty
        // array for both.
        if (m_had) qputenv(m_name, m_old);
        else qunsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};
}  // namespace

TEST(Paths, PlatformDefaults)
{
    struct Case {
        HostSystem system;
        QHash<QString, QString> env;
        QString expected;
    };
    const QString home = QStringLiteral("/home/sara");
    // A variable that is empty counts as unset and falls back to the folder under home. Each
    // system looks at its own variable: XDG_DATA_HOME is ignored for MacOS and LOCALAPPDATA for
    // Other. The last folder name is lower case for Other alone.
    const Case cases[] = {
        {HostSystem::Windows, {{QStringLiteral("LOCALAPPDATA"), QStringLiteral("D:/Local")}},
         QStringLiteral("D:/Local/KalvenTora")},
        {HostSystem::Windows, {{QStringLiteral("LOCALAPPDATA"), QString()}},
         QStringLiteral("/home/sara/AppData/Local/KalvenTora")},
        {HostSystem::Windows, {}, QStringLiteral("/home/sara/AppData/Local/KalvenTora")},
        {HostSystem::MacOS, {{QStringLiteral("XDG_DATA_HOME"), QStringLiteral("/x")}},
         QStringLiteral("/home/sara/Library/Application Support/KalvenTora")},
        {HostSystem::Other, {{QStringLiteral("XDG_DATA_HOME"), QStringLiteral("/srv/share")}},
         QStringLiteral("/srv/share/kalventora")},
        {HostSystem::Other, {{QStringLiteral("XDG_DATA_HOME"), QString()}},
         QStringLiteral("/home/sara/.local/share/kalventora")},
        {HostSystem::Other, {{QStringLiteral("LOCALAPPDATA"), QStringLiteral("/y")}},
         QStringLiteral("/home/sara/.local/share/kalventora")},
    };
    for (const Case& c : cases) EXPECT_EQ(platform_data_dir(c.system, c.env, home), c.expected);
}

TEST(Paths, ConfiguredFolderIsTrimmedExpandedAndAbsolute)
{
    const QString home = QStringLiteral("/home/sara");
    // Empty and blank text mean that no folder is configured.
    EXPECT_EQ(configured_data_dir(QString(), home), QString());
    EXPECT_EQ(configured_data_dir(QStringLiteral(" \t\n "), home), QString());
    EXPECT_EQ(configured_data_dir(QStringLiteral("  ~/books  "), home), QStringLiteral("/home/sara/books"));
    EXPECT_EQ(configured_data_dir(QStringLiteral("~"), home), QStringLiteral("/home/sara"));
    // The .. is resolved in the text itself, since these folders need not exist.
    EXPECT_EQ(configured_data_dir(QStringLiteral("/srv/a/../b"), home), QStringLiteral("/srv/b"));
    // A relative path starts at the working directory, not at home.
    EXPECT_EQ(configured_data_dir(QStringLiteral("rel/dir"), home), QDir::current().filePath(QStringLiteral("rel/dir")));
}

TEST(Paths, DataFolderFromTheEnvironmentIsCreatedAndResolved)
{
    const QString home = make_temp_folder(QStringLiteral("home"));
    // The ~ below is expanded with HOME, so HOME is moved to a temporary folder first.
    const ScopedEnv home_env("HOME", home);
    {
        const ScopedEnv root_env("KALVENTORA_DATA_ROOT", QStringLiteral("  ~/nested/data  "));
        const QString dir = application_data_dir();
        // canonicalFilePath() is empty for a path that does not exist, so the expected value can
        // be formed only after the call has made the folder.
        EXPECT_EQ(dir, QFileInfo(home + QStringLiteral("/nested/data")).canonicalFilePath());
        EXPECT_TRUE(QFileInfo(dir).isDir());
    }
    const QString target = make_temp_folder(QStringLiteral("target"));
    ASSERT_TRUE(QFile::link(target, home + QStringLiteral("/link")));
    // The first value went with the block above. This one points at a link, and the result must be
    // the folder behind it.
    const ScopedEnv root_env("KALVENTORA_DATA_ROOT", home + QStringLiteral("/link"));
    EXPECT_EQ(application_data_dir(), QFileInfo(target).canonicalFilePath());
}

TEST(Paths, DataRootIsTheTestFolder)
{
    EXPECT_EQ(DATA_ROOT(), QFileInfo(test_root() + QStringLiteral("/data")).canonicalFilePath());
    EXPECT_EQ(DEFAULT_DB_PATH(), DATA_ROOT() + QStringLiteral("/pharmacy.db"));
}

TEST(Paths, OlderFolderBesideTheProgramIsCopiedOnce)
{
    const QString program = make_temp_folder(QStringLiteral("program"));
    const QString data = make_temp_folder(QStringLiteral("data"));
    write_file(program + QStringLiteral("/data/pharmacy.db"), "books");
    write_file(program + QStringLiteral("/data/attachments/scan.jpg"), "scan");
    // An old time, so that a copy stamped with the present would be noticed.
    const QDateTime old_time(QDate(2020, 5, 1), QTime(8, 30));
    {
        QFile f(program + QStringLiteral("/data/pharmacy.db"));
        // setFileTime() needs an open file; the block closes it before the copying starts.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(old_time, QFileDevice::FileModificationTime));
    }
    copy_older_data_folder(data, program);
    EXPECT_EQ(read_file(data + QStringLiteral("/pharmacy.db")), QByteArray("books"));
    EXPECT_EQ(read_file(data + QStringLiteral("/attachments/scan.jpg")), QByteArray("scan"));
    EXPECT_EQ(QFileInfo(data + QStringLiteral("/pharmacy.db")).lastModified(), old_time);
    // The older folder is copied, not moved.
    EXPECT_TRUE(QFileInfo::exists(program + QStringLiteral("/data/pharmacy.db")));
    // No temporary sibling is left beside the data folder.
    const QStringList siblings = QDir(QFileInfo(data).absolutePath()).entryList({QFileInfo(data).fileName() + QStringLiteral(".copy-*")}, QDir::AllEntries);
    EXPECT_TRUE(siblings.isEmpty());

    // The data folder is no longer empty, so the second call does nothing, even for a database
    // that has turned up since.
    write_file(program + QStringLiteral("/data/portfolio.db"), "later");
    copy_older_data_folder(data, program);
    EXPECT_FALSE(QFileInfo::exists(data + QStringLiteral("/portfolio.db")));
}

TEST(Paths, OlderFolderOneLevelUpIsTheSecondCandidate)
{
    const QString parent = make_temp_folder(QStringLiteral("parent"));
    const QString program = parent + QStringLiteral("/bin");
    QDir().mkpath(program);
    write_file(program + QStringLiteral("/data/notes.txt"));  // no database: skipped
    write_file(parent + QStringLiteral("/data/portfolio.db"), "catalog");
    const QString data = make_temp_folder(QStringLiteral("data"));
    copy_older_data_folder(data, program);
    // The folder beside the program comes first but holds no database, so the one a level up is
    // taken, and nothing is merged from the first.
    EXPECT_EQ(read_file(data + QStringLiteral("/portfolio.db")), QByteArray("catalog"));
    EXPECT_FALSE(QFileInfo::exists(data + QStringLiteral("/notes.txt")));
}

TEST(Paths, NothingIsCopiedIntoAFolderThatIsNotEmptyOrFromAFolderWithoutDatabases)
{
    const QString program = make_temp_folder(QStringLiteral("program"));
    write_file(program + QStringLiteral("/data/pharmacy.db"), "books");
    const QString busy = make_temp_folder(QStringLiteral("busy"));
    // A hidden file alone makes the folder count as not empty.
    write_file(busy + QStringLiteral("/.hidden"));
    copy_older_data_folder(busy, program);
    EXPECT_FALSE(QFileInfo::exists(busy + QStringLiteral("/pharmacy.db")));

    const QString other_program = make_temp_folder(QStringLiteral("other"));
    write_file(other_program + QStringLiteral("/data/readme.txt"));
    const QString data = make_temp_folder(QStringLiteral("data"));
    copy_older_data_folder(data, other_program);
    // Hidden has to be named, or a stray dot file would go unseen.
    EXPECT_TRUE(QDir(data).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

TEST(Paths, CopyFollowsNoSymbolicLinks)
{
    const QString secret = make_temp_folder(QStringLiteral("secret"));
    write_file(secret + QStringLiteral("/key.pem"), "secret");
    const QString program = make_temp_folder(QStringLiteral("program"));
    write_file(program + QStringLiteral("/data/pharmacy.db"), "books");
    // The links lead outside the program's folder, one to a folder and one to a file. Both are
    // left out while the real file beside them is still copied.
    ASSERT_TRUE(QFile::link(secret, program + QStringLiteral("/data/linked")));
    ASSERT_TRUE(QFile::link(secret + QStringLiteral("/key.pem"), program + QStringLiteral("/data/key.pem")));
    const QString data = make_temp_folder(QStringLiteral("data"));
    copy_older_data_folder(data, program);
    EXPECT_TRUE(QFileInfo::exists(data + QStringLiteral("/pharmacy.db")));
    EXPECT_FALSE(QFileInfo::exists(data + QStringLiteral("/linked")));
    EXPECT_FALSE(QFileInfo::exists(data + QStringLiteral("/key.pem")));

    // A "data" folder that is itself a link is no candidate.
    const QString linked_program = make_temp_folder(QStringLiteral("linked"));
    ASSERT_TRUE(QFile::link(program + QStringLiteral("/data"), linked_program + QStringLiteral("/data")));
    const QString data2 = make_temp_folder(QStringLiteral("data2"));
    copy_older_data_folder(data2, linked_program);
    EXPECT_FALSE(QFileInfo::exists(data2 + QStringLiteral("/pharmacy.db")));
}

TEST(Paths, TheDataFolderItselfIsNoCandidate)
{
    const QString program = make_temp_folder(QStringLiteral("program"));
    QDir().mkpath(program + QStringLiteral("/data"));
    // Source and target are the same folder here, which must not be copied into itself.
    copy_older_data_folder(program + QStringLiteral("/data"), program);
    EXPECT_TRUE(QDir(program + QStringLiteral("/data")).isEmpty());
}

TEST(Paths, ResourcesLieBesideTheProgram)
{
    // The parts are joined with slashes under the folder of the executable, not under the working
    // directory.
    EXPECT_EQ(resource_path({QStringLiteral("assets"), QStringLiteral("branding"), QStringLiteral("kalventora.ico")}),
              executable_dir() + QStringLiteral("/assets/branding/kalventora.ico"));
    // Each weight is its own file, so the failure message names the weight that is missing.
    for (const char* weight : {"Light", "Regular", "Medium", "SemiBold", "Bold"}) {
        const QString font = QStringLiteral("Vazirmatn-FD-%1.ttf").arg(QLatin1String(weight));
        EXPECT_TRUE(QFileInfo(resource_path({QStringLiteral("assets"), QStringLiteral("fonts"), font})).isFile())
            << weight;
    }
    EXPECT_TRUE(QFileInfo(resource_path({QStringLiteral("assets"), QStringLiteral("fonts"), QStringLiteral("OFL.txt")})).isFile());
    EXPECT_TRUE(QFileInfo(resource_path({QStringLiteral("ui"), QStringLiteral("assets"), QStringLiteral("notification-bell.svg")})).isFile());
    EXPECT_FALSE(is_frozen());
}
