#pragma once
// Every test gets a fresh data folder (KALVENTORA_DATA_ROOT) and an empty
// settings store (XDG_CONFIG_HOME), all removed when the process ends.

#include <QString>

// Call first thing in main(), before any Qt object or path is created.
void prepare_test_environment();
// Called after InitGoogleTest by the store and rule tests' main: each test
// then starts with an emptied data folder and settings store, also when tests
// share a process.
void give_each_test_fresh_folders();
// Ends the test program with `status` once its tests have run: removes the
// test root, runs the leak check of a sanitized build, then exits without the
// exit handlers. Qt may leave a network thread ending after its manager is
// gone, and under load it can still run while Qt's own state is torn down.
[[noreturn]] void end_test_process(int status);
QString test_root();
// A fresh folder inside the test root, for tests that need several.
QString make_temp_folder(const QString& name);
// The resident size of the test process in bytes (VmRSS), -1 when unknown.
qint64 resident_bytes();
// Whether the resident size tells what the code holds: not under the address
// sanitizer, whose allocator keeps freed blocks in quarantine.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool RESIDENT_SIZE_TELLS = false;
#else
inline constexpr bool RESIDENT_SIZE_TELLS = true;
#endif
