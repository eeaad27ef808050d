#pragma once
// The writable data folder and the read-only packaged resources.

#include <QHash>
#include <QString>
#include <QStringList>

extern const QString APP_DATA_FOLDER;  // "KalvenTora"

enum class HostSystem { Windows, MacOS, Other };

HostSystem current_host_system();

// The platform's default data folder, from the system, its environment and
// the home folder only (no file-system access).
QString platform_data_dir(HostSystem system, const QHash<QString, QString>& environment, const QString& home);

// KALVENTORA_DATA_ROOT as given: trimmed, a leading "~" expanded, made
// absolute; empty when it is unset or blank.
QString configured_data_dir(const QString& value, const QString& home);

// Copies an older "data" folder found beside the program (or one level up)
// into an empty data folder, once. Copies into a temporary sibling renamed
// into place, follows no symbolic links; throws std::runtime_error on failure
// and leaves the data folder empty then.
void copy_older_data_folder(const QString& data_dir, const QString& executable_dir);

// The data folder rule; DATA_ROOT() keeps its first result for the process.
QString application_data_dir();
const QString& DATA_ROOT();

// "pharmacy.db" in the data folder: the first pharmacy's file.
QString DEFAULT_DB_PATH();

// True for the installed program, false for a run from the source tree.
bool is_frozen();
QString executable_dir();
// The folder beside the executable that holds "assets" and "ui/assets".
QString resource_root();
QString resource_path(const QStringList& parts);
