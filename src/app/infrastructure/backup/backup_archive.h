#pragma once
// The pieces of a backup archive: SQLite snapshots and checks, the manifest,
// the ZIP file and its safe extraction. Every member name of an archive is
// untrusted until safe_member_path() has made it a plain relative path.

#include "app/domain/records/backup_records.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <string_view>

extern const QString UNSAFE_MEMBER_MESSAGE;     // "فایل پشتیبان حاوی مسیر ناامن است."
extern const QString INVALID_CONTENT_MESSAGE;   // "محتوای نسخه پشتیبان معتبر نیست."
extern const QString BAD_DATABASE_PATH_MESSAGE; // "مسیر دیتابیس بکاپ معتبر نیست."

// A member name as a relative path with "/" separators and no ".", ".." or
// empty parts; "\" counts as a separator. Refuses (UserError, the unsafe
// member text) an empty name, NUL, a leading separator (UNC included), a
// drive letter and a ".." that climbs above the top.
QString safe_member_path(std::string_view raw);

// A database member may only be "portfolio.db" (kind "portfolio"),
// "pharmacy.db" or "pharmacies/<32 hex>.db" (kind "database").
bool is_database_member(const QString& path);
bool is_portfolio_member(const QString& path);

// A consistent copy of a live SQLite file through the online backup API. The
// source is opened read-only and must exist; the copy keeps the source's
// journal mode and is one self-contained file once its connection closed.
void sqlite_snapshot(const QString& source, const QString& target);
// Read-only PRAGMA integrity_check; UserError "دیتابیس <name> سالم نیست.".
void verify_database(const QString& path);

QByteArray manifest_json(const BackupManifest& manifest);
// Reads "manifest.json"; a missing format_version reads as 0. Invalid JSON or
// a format_version that is not a whole number fails with std::runtime_error.
BackupManifest parse_manifest(const QByteArray& json);

using ArchiveProgress = std::function<void(double fraction)>;

// Writes `members` (relative paths below `payload`) into a new ZIP file,
// DEFLATE level 6, with the files' modification times.
void write_zip(const QString& zip_path, const QString& payload, const QStringList& members,
               const ArchiveProgress& progress = {});
// Checks every member name first (unsafe names, symbolic links, duplicates,
// case-fold collisions, database names), then extracts the files into
// `target`. Content that is no ZIP archive or fails its CRC is refused.
void extract_zip(const QString& zip_path, const QString& target);
