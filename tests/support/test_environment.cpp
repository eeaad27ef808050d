/*
 * Gives a test process a private root under the system's temporary folder, points the data,
 * configuration and runtime paths at it through environment variables, and removes it at the end.
 * prepare_test_environment stores the root's path in root_holder, which the folder functions read,
 * so it has to run before them. Removal is registered with atexit, and end_test_process calls it
 * directly because it skips the exit handlers.
 */
#include "support/test_environment.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QUuid>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

// Defined only when the program runs under LeakSanitizer.
extern "C" void __lsan_do_leak_check() __attribute__((weak));

namespace {
QString& root_holder()
{
    static QString root;
    return root;
}

void remove_root() { QDir(root_holder()).removeRecursively(); }

// Tests may share a process (a shard of the sanitizer pass, or a program run
// by hand): each still starts from an empty data folder and settings store.
// The program reads its data folder once, so the folder stays and is emptied.
class FreshFoldersPerTest : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override
    {
        QDir data(root_holder() + QStringLiteral("/data"));
        for (const QFileInfo& entry : data.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
            // A link to a folder is removed as a file, because removing it recursively would
            // delete the contents of the folder it points to.
            if (entry.isDir() && !entry.isSymLink()) QDir(entry.filePath()).removeRecursively();
            else QFile::remove(entry.filePath());
        }
        // The settings live outside the data folder, so they are cleared separately; sync writes
        // that out before the test starts.
        QSettings settings;
        settings.clear();
        settings.sync();
    }
};
}  // namespace

// The listener list takes ownership of the new object.
void give_each_test_fresh_folders()
{
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshFoldersPerTest);
}

void prepare_test_environment()
{
    const QString root = QDir::temp().filePath(QStringLiteral("kalventora-test-") +
                                               QUuid::createUuid().toString(QUuid::WithoutBraces));
    QDir().mkpath(root + QStringLiteral("/data"));
    QDir().mkpath(root + QStringLiteral("/config"));
    QDir().mkpath(root + QStringLiteral("/runtime"));
    // The XDG rules want a runtime folder that only its owner can use, mode 0700.
    QFile::setPermissions(root + QStringLiteral("/runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    root_holder() = root;
    setenv("KALVENTORA_DATA_ROOT", (root + QStringLiteral("/data")).toLocal8Bit().constData(), 1);
    setenv("XDG_CONFIG_HOME", (root + QStringLiteral("/config")).toLocal8Bit().constData(), 1);
    setenv("XDG_RUNTIME_DIR", (root + QStringLiteral("/runtime")).toLocal8Bit().constData(), 1);
    std::atexit(remove_root);
}

void end_test_process(int status)
{
    // _Exit flushes nothing, so buffered test output would be lost without these calls.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    remove_root();
    if (&__lsan_do_leak_check != nullptr) __lsan_do_leak_check();
    std::_Exit(status);
}

QString test_root() { return root_holder(); }

QString make_temp_folder(const QString& name)
{
    const QString path = root_holder() + QStringLiteral("/tmp-") + name + QLatin1Char('-') +
                         QUuid::createUuid().toString(QUuid::Id128).left(8);
    QDir().mkpath(path);
    return path;
}

qint64 resident_bytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    // The kernel gives this size in kB: "VmRSS: 2048 kB" returns 2097152.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    return -1;
}
