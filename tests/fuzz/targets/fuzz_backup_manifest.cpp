// The manifest reader: any bytes give a manifest or std::runtime_error; a
// manifest written again reads back the same.
#include "fuzz_support.h"

#include "app/infrastructure/backup/backup_archive.h"

#include <stdexcept>

// Only the first parse may refuse the input. The second stands outside the try block, so a
// manifest that was accepted but cannot be read back ends in an uncaught exception, which the
// fuzzer reports as a crash.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    BackupManifest manifest;
    try {
        manifest = parse_manifest(bytes);
    } catch (const std::runtime_error&) {
        return 0;
    }
    // Used only for the failure report; invalid UTF-8 is replaced here, so it may differ from the
    // bytes parsed.
    const QString input = QString::fromUtf8(bytes);
    const BackupManifest again = parse_manifest(manifest_json(manifest));
    require(again.format_version == manifest.format_version, "format_version reads back", input);
    require(again.app_version == manifest.app_version && again.created_at == manifest.created_at, "texts read back", input);
    require(again.pharmacy_count == manifest.pharmacy_count, "pharmacy_count reads back", input);
    // Must come before the loop, which indexes both lists with the same i.
    require(again.files.size() == manifest.files.size(), "entries read back", input);
    for (size_t i = 0; i < again.files.size(); ++i)
        require(again.files[i].path == manifest.files[i].path && again.files[i].sha256 == manifest.files[i].sha256 &&
                    again.files[i].kind == manifest.files[i].kind,
                "entry reads back", input);
    return 0;
}
