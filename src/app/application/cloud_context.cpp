/*
 * Reads both cloud settings trimmed; an unset key yields an empty string, which leaves cloud
 * features off.
 */
#include "app/application/cloud_context.h"

#include <QSettings>

CloudContext load_cloud_context()
{
    QSettings settings(QStringLiteral("SorenVald"), QStringLiteral("PharmacyAccounting"));
    return {settings.value(QStringLiteral("cloud/server_url")).toString().trimmed(),
            settings.value(QStringLiteral("cloud/token")).toString().trimmed()};
}
