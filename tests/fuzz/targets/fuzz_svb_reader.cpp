// The ".svb" reader: any file is decrypted or refused with one of the five
// messages of the format, and a refused file leaves no target behind. Built
// with a single key-derivation round so that inputs get past the header.
#include "fuzz_support.h"

#include "app/infrastructure/backup/backup_crypto.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // One scratch folder per process, removed when the fuzzer ends.
    struct Scratch {
        QString path = QDir::tempPath() + QStringLiteral("/fuzz-svb-") + QString::number(::getpid());
        Scratch() { QDir().mkpath(path); }
        ~Scratch() { QDir(path).removeRecursively(); }
    };
    static const Scratch scratch;
    const QString& folder = scratch.path;
    const QString source = folder + QStringLiteral("/in.svb"), target = folder + QStringLiteral("/out");
    {
        QFile f(source);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
        f.write(reinterpret_cast<const char*>(data), qsizetype(size));
    }
    static const QStringList messages = {
        QStringLiteral("فایل پشتیبان معتبر نیست."), QStringLiteral("قالب فایل پشتیبان معتبر نیست."),
        QStringLiteral("فایل پشتیبان ناقص است."), QStringLiteral("رمز بازیابی نادرست است یا فایل تغییر کرده است.")};
    const QString input = QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(data), qsizetype(std::min<size_t>(size, 64))).toHex());
    try {
        decrypt_file(source, target, QStringLiteral("fuzz-password"));
        require(QFileInfo(target).size() == qint64(size) - 68, "plaintext is 68 bytes shorter", input);
    } catch (const BackupPasswordError& e) {
        require(messages.contains(e.message()), "only the format's refusals", input);
        require(!QFileInfo::exists(target) && !QFileInfo::exists(target + QStringLiteral(".part")), "no target left", input);
    }
    QFile::remove(target);
    return 0;
}
