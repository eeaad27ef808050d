#pragma once
// The writable data folder and the read-only packaged resources.

#include <QString>
#include <QStringList>

extern const QString APP_DATA_FOLDER;  // "KalvenTora"

// The data folder rule; DATA_ROOT() keeps its first result for the process.
QString application_data_dir();
const QString& DATA_ROOT();

// "pharmacy.db" in the data folder: the first pharmacy's file.
QString DEFAULT_DB_PATH();

bool is_frozen();
QString resource_root();
QString resource_path(const QStringList& parts);
