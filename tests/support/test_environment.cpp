#include "support/test_environment.h"

#include <QDir>
#include <QUuid>

#include <cstdlib>
#include <string>

namespace {
QString& root_holder()
{
    static QString root;
    return root;
}

void remove_root() { QDir(root_holder()).removeRecursively(); }
}  // namespace

void prepare_test_environment()
{
    const QString root = QDir::temp().filePath(QStringLiteral("kalventora-test-") +
                                               QUuid::createUuid().toString(QUuid::WithoutBraces));
    QDir().mkpath(root + QStringLiteral("/data"));
    QDir().mkpath(root + QStringLiteral("/config"));
    QDir().mkpath(root + QStringLiteral("/runtime"));
    QFile::setPermissions(root + QStringLiteral("/runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    root_holder() = root;
    setenv("KALVENTORA_DATA_ROOT", (root + QStringLiteral("/data")).toLocal8Bit().constData(), 1);
    setenv("XDG_CONFIG_HOME", (root + QStringLiteral("/config")).toLocal8Bit().constData(), 1);
    setenv("XDG_RUNTIME_DIR", (root + QStringLiteral("/runtime")).toLocal8Bit().constData(), 1);
    std::atexit(remove_root);
}

QString test_root() { return root_holder(); }

QString make_temp_folder(const QString& name)
{
    const QString path = root_holder() + QStringLiteral("/tmp-") + name + QLatin1Char('-') +
                         QUuid::createUuid().toString(QUuid::Id128).left(8);
    QDir().mkpath(path);
    return path;
}
