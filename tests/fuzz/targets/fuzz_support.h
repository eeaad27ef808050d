#pragma once
// Shared pieces of the fuzz targets: the input as text, and a failed property
// as a crash libFuzzer keeps.

#include "app/core/errors.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// The bytes read as UTF-8, or, when the first byte is odd, the rest as UTF-16
// code units, so unpaired surrogates and any code unit reach the readers too.
inline QString fuzz_text(const uint8_t* data, size_t size)
{
    if (size == 0) return {};
    if ((data[0] & 1) == 0) return QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    QString out;
    for (size_t i = 1; i + 1 < size; i += 2) out += QChar(char16_t(data[i] | (data[i + 1] << 8)));
    return out;
}

inline void require(bool holds, const char* property, const QString& input)
{
    if (holds) return;
    std::fprintf(stderr, "property failed: %s\ninput: %s\n", property, input.toUtf8().constData());
    std::abort();
}

// Runs `call`; a UserError must carry exactly `message`. Returns whether it succeeded.
template <class F>
bool succeeds_or_refuses(F&& call, const QString& message, const QString& input)
{
    try {
        call();
        return true;
    } catch (const UserError& e) {
        require(e.message() == message, "only the documented user error", input);
        return false;
    }
}
