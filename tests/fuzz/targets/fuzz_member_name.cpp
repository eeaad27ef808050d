// The archive member check: any name is refused with the unsafe-path message
// or becomes a plain relative path that the check leaves as it is.
#include "fuzz_support.h"

#include "app/infrastructure/backup/backup_archive.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view raw(reinterpret_cast<const char*>(data), size);
    const QString input = QString::fromUtf8(raw.data(), qsizetype(raw.size()));
    QString path;
    if (!succeeds_or_refuses([&] { path = safe_member_path(raw); }, QStringLiteral("فایل پشتیبان حاوی مسیر ناامن است."), input))
        return 0;
    require(!path.isEmpty() && !path.startsWith(u'/') && !path.contains(u'\\'), "relative, with / only", input);
    for (const QString& part : path.split(u'/'))
        require(!part.isEmpty() && part != QStringLiteral(".") && part != QStringLiteral(".."), "plain parts", input);
    require(!(path.size() >= 2 && path[1] == u':' && path[0].isLetter() && path[0].unicode() < 128), "no drive", input);
    const QByteArray utf8 = path.toUtf8();
    if (QString::fromUtf8(raw.data(), qsizetype(raw.size())).toUtf8() == QByteArray(raw.data(), qsizetype(raw.size())))
        require(safe_member_path(std::string_view(utf8.constData(), size_t(utf8.size()))) == path, "idempotent", input);
    return 0;
}
