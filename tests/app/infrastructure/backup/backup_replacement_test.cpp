// The start after a crashed restore: a journal that had not committed brings
// every old file (and its log) back; one that had committed keeps the new
// files and removes what was set aside.
#include "app/infrastructure/backup/backup_replacement.h"

#include "support/backup_installation.h"
#include "support/test_environment.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {
// Each working name is the target's name, a marker and 32 characters. The four tokens use
// different letters, so confusing one name with another would show up as wrong content.
const QString STAGED = QStringLiteral("pharmacy.db.restore-") + QString(32, u'a');
const QString ASIDE = QStringLiteral("pharmacy.db.before-") + QString(32, u'b');
const QString ATT_STAGED = QStringLiteral("attachments.restore-") + QString(32, u'c');
const QString ATT_ASIDE = QStringLiteral("attachments.before-") + QString(32, u'd');

// Writes the journal that a crashed restore would have left. Names are relative to the root, and
// "existed" says that an old file or folder was there to bring back. Only the state differs
// between the cases.
void write_journal(const QString& root, const char* state)
{
    const QJsonObject journal{
        {QStringLiteral("state"), QString::fromLatin1(state)},
        {QStringLiteral("databases"),
         QJsonArray{QJsonObject{{QStringLiteral("target"), QStringLiteral("pharmacy.db")},
                                {QStringLiteral("staged"), STAGED},
                                {QStringLiteral("aside"), ASIDE},
                                {QStringLiteral("existed"), true}}}},
        {QStringLiteral("attachments"), QJsonObject{{QStringLiteral("staged"), ATT_STAGED},
                                                    {QStringLiteral("aside"), ATT_ASIDE},
                                                    {QStringLiteral("existed"), true}}}};
    write_bytes(root + u'/' + RESTORE_JOURNAL_NAME, QJsonDocument(journal).toJson());
}

// Maps each relative path to its content so that a whole folder can be compared at once.
// Maintenance files are left out because recovery may create them, and folder entries too, except
// "attachments/", which is expected with an empty value.
QMap<QString, QString> contents(const QString& root)
{
    QMap<QString, QString> out;
    const QMap<QString, QString> prints = folder_fingerprint(root);
    for (auto it = prints.cbegin(); it != prints.cend(); ++it)
        if (!it.key().startsWith(QStringLiteral("maintenance.")) && (!it.key().endsWith(u'/') || it.key() == QStringLiteral("attachments/")))
            out[it.key()] = QString::fromLatin1(read_bytes(root + u'/' + it.key()));
    return out;
}
}  // namespace

TEST(RestoreRecovery, AnUncommittedRestoreIsUndoneAtEveryStepAndACommittedOneFinished)
{
    using Layout = QMap<QString, QByteArray>;
    // The write-ahead log belongs to the old state: without it the transactions it holds would be
    // missing from the restored database.
    const Layout old_files = {{QStringLiteral("pharmacy.db"), "old"}, {QStringLiteral("pharmacy.db-wal"), "old log"},
                              {QStringLiteral("attachments/a.txt"), "A"}};
    // The "staged" cases follow the restore step by step: nothing moved, log set aside, database
    // set aside, new files in place. In the fourth a new log exists as well. It must give way to
    // the old one, since a log fits only the database it was written for. In the committed case
    // the set-aside files go and no log remains.
    const struct {
        const char* what;
        const char* state;
        Layout files;
        Layout expected;
    } cases[] = {
        {"staged only", "staged",
         {{QStringLiteral("pharmacy.db"), "old"}, {QStringLiteral("pharmacy.db-wal"), "old log"}, {STAGED, "new"},
          {QStringLiteral("attachments/a.txt"), "A"}, {ATT_STAGED + QStringLiteral("/b.txt"), "B"}},
         old_files},
        {"the log set aside", "staged",
         {{QStringLiteral("pharmacy.db"), "old"}, {ASIDE + QStringLiteral("-wal"), "old log"}, {STAGED, "new"},
          {QStringLiteral("attachments/a.txt"), "A"}, {ATT_STAGED + QStringLiteral("/b.txt"), "B"}},
         old_files},
        {"the file set aside", "staged",
         {{ASIDE, "old"}, {ASIDE + QStringLiteral("-wal"), "old log"}, {STAGED, "new"},
          {QStringLiteral("attachments/a.txt"), "A"}, {ATT_STAGED + QStringLiteral("/b.txt"), "B"}},
         old_files},
        {"the new file moved in and opened", "staged",
         {{QStringLiteral("pharmacy.db"), "new"}, {QStringLiteral("pharmacy.db-wal"), "new log"}, {ASIDE, "old"},
          {ASIDE + QStringLiteral("-wal"), "old log"}, {ATT_ASIDE + QStringLiteral("/a.txt"), "A"},
          {QStringLiteral("attachments/b.txt"), "B"}},
         old_files},
        {"committed", "committed",
         {{QStringLiteral("pharmacy.db"), "new"}, {ASIDE, "old"}, {ASIDE + QStringLiteral("-wal"), "old log"},
          {ATT_ASIDE + QStringLiteral("/a.txt"), "A"}, {QStringLiteral("attachments/b.txt"), "B"}},
         {{QStringLiteral("pharmacy.db"), "new"}, {QStringLiteral("attachments/b.txt"), "B"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString root = make_temp_folder(QStringLiteral("recovery"));
        for (auto it = c.files.cbegin(); it != c.files.cend(); ++it) write_bytes(root + u'/' + it.key(), it.value());
        write_journal(root, c.state);
        // The result is true whenever a journal was found and dealt with, whether the restore was
        // undone or finished.
        EXPECT_TRUE(recover_interrupted_restore(root));
        QMap<QString, QString> expected;
        expected[QStringLiteral("attachments/")] = QString();
        for (auto it = c.expected.cbegin(); it != c.expected.cend(); ++it) expected[it.key()] = QString::fromLatin1(it.value());
        // The comparison covers the whole map, so a staged or set-aside file that stays behind
        // fails just like wrong content.
        EXPECT_EQ(contents(root), expected);
    }
}

// Without a journal no file had been replaced yet, so staged copies are mere leftovers and can be
// deleted without restoring anything.
TEST(RestoreRecovery, WithoutAJournalStagedCopiesAndAHalfWrittenJournalsAreRemoved)
{
    const QString root = make_temp_folder(QStringLiteral("leftovers"));
    write_bytes(root + QStringLiteral("/pharmacy.db"), "db");
    write_bytes(root + u'/' + STAGED, "staged");
    // Staged copies also lie beside databases in the subfolder, so the cleanup has to look there
    // too.
    write_bytes(root + QStringLiteral("/pharmacies/") + QString(32, u'e') + QStringLiteral(".db.restore-") + QString(32, u'f'), "s");
    write_bytes(root + u'/' + ATT_STAGED + QStringLiteral("/x"), "x");
    // The name contains ".restore-" but not the 32-character token, so it must be taken for a
    // user's file and kept.
    write_bytes(root + QStringLiteral("/notes.restore-me"), "kept");
    // A journal cut off while being written still has its ".tmp" name. It does not count as a
    // journal, which is why the call returns false, and it is removed.
    write_bytes(root + u'/' + RESTORE_JOURNAL_NAME + QStringLiteral(".tmp"), "{\"sta");
    EXPECT_FALSE(recover_interrupted_restore(root));
    // The test never wrote the two maintenance files; they appear during the recovery call. The
    // pharmacies folder stays although its only file was a leftover.
    EXPECT_EQ(QDir(root).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot),
              QStringList({QStringLiteral("maintenance.gate"), QStringLiteral("maintenance.lock"), QStringLiteral("notes.restore-me"),
                           QStringLiteral("pharmacies"), QStringLiteral("pharmacy.db")}));
    EXPECT_TRUE(QDir(root + QStringLiteral("/pharmacies")).isEmpty());
}
