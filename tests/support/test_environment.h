#pragma once
// Every test process gets a fresh data folder (KALVENTORA_DATA_ROOT) and a
// fresh settings store (XDG_CONFIG_HOME), removed when the process ends.

#include <QString>

// Call first thing in main(), before any Qt object or path is created.
void prepare_test_environment();
QString test_root();
// A fresh folder inside the test root, for tests that need several.
QString make_temp_folder(const QString& name);
