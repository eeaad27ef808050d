#pragma once
// Replacing the installation's files with a restored set, all or nothing.
//
// The new files are first staged beside their targets. Then, under the
// exclusive maintenance hold and with every store released, a journal
// ("restore-journal.json" in the data folder) records the plan; each old file
// (and its "-wal", "-shm", "-journal" and damaged mark) is moved aside and the staged file moved
// in. The journal's state "committed" is the commit point: before it any
// failure, in this process or at the next start after a crash, moves the old
// files back; after it the set-aside files are deleted. No log of an old file
// ever stays beside a new one.

#include <QString>
#include <QStringList>

#include <functional>

struct ReplacementPlan {
    QString data_root;
    QString payload;             // the extracted archive
    QStringList databases;       // member paths, relative to both folders, in order
    bool archive_has_attachments = false;
};

// Stages, replaces and commits; on failure everything is as before and the
// failure goes on. `release_open_stores` runs under the exclusive hold, before
// the first file is moved.
void replace_installation(const ReplacementPlan& plan, const std::function<void()>& release_open_stores);

// At start-up, before any store opens: finishes a committed restore that a
// crash interrupted, undoes one that had not committed, and removes staged
// copies left by a restore that never reached its journal. True when there
// was a journal.
bool recover_interrupted_restore(const QString& data_root);

inline const QString RESTORE_JOURNAL_NAME = QStringLiteral("restore-journal.json");
