#pragma once

#include <QString>

// The program's version, written into manifests, reports and update checks.
inline const QString APP_VERSION = QStringLiteral("1.1.2");
