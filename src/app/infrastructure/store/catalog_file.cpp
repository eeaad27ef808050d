/*
 * Puts the catalog next to the default store file, in the same folder.
 */
#include "app/infrastructure/store/catalog_file.h"

#include "app/core/paths.h"

#include <QFileInfo>
#include <QDir>

QString DEFAULT_PORTFOLIO_PATH()
{
    return QDir(QFileInfo(DEFAULT_DB_PATH()).absolutePath()).filePath(QStringLiteral("portfolio.db"));
}
