#pragma once
// What tells that a file read before is unchanged: no write on this
// connection or another, and no other file renamed over the path. Lists that
// keep what they read (ids, counts, sums) between clicks key it on this.

#include <QString>
#include <QtGlobal>

class Connection;

struct FileStamp {
    const void* connection = nullptr;
    qint64 data_version = -1;
    qint64 changes = -1;
    qint64 file_id = -1;
    bool operator==(const FileStamp&) const = default;
};

// The stamp of the file at `path` as the connection sees it now.
FileStamp file_stamp(Connection& c, const QString& path);
