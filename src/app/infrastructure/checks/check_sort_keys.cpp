#include "app/infrastructure/checks/check_sort_keys.h"

#include "app/domain/purchase_labels.h"

#include <string>

namespace checks {

namespace {

// Cheque and invoice numbers are mostly ASCII and Persian digits: their key is
// built from the bytes, as the general path would build it; anything else
// takes the general path.
bool ascii_natural_key(const unsigned char* p, qsizetype size, QByteArray& out)
{
    std::string folded;
    folded.reserve(std::size_t(size));
    for (qsizetype i = 0; i < size; ++i) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            folded.push_back(b >= 'A' && b <= 'Z' ? char(b - 'A' + 'a') : char(b));
        } else if (i + 1 < size && b == 0xDB && p[i + 1] >= 0xB0 && p[i + 1] <= 0xB9) {  // U+06F0..U+06F9
            folded.push_back(char('0' + (p[++i] - 0xB0)));
        } else if (i + 1 < size && b == 0xD9 && p[i + 1] >= 0xA0 && p[i + 1] <= 0xA9) {  // U+0660..U+0669
            folded.push_back(char('0' + (p[++i] - 0xA0)));
        } else {
            return false;
        }
    }
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    std::size_t i = 0;
    while (i < folded.size()) {
        const bool number = digit(folded[i]);
        std::size_t j = i;
        while (j < folded.size() && digit(folded[j]) == number) ++j;
        if (number) {
            std::size_t first = i;
            while (first + 1 < j && folded[first] == '0') ++first;
            out.append(char(1));
            const quint32 length = quint32(j - first);
            for (int shift = 24; shift >= 0; shift -= 8) out.append(char((length >> shift) & 0xff));
            out.append(folded.data() + first, qsizetype(j - first));
        } else {
            out.append(char(2));
            for (std::size_t k = i; k < j; ++k) {
                out.append(char(1));
                out.append(char(0));
                out.append(folded[k]);
            }
            out.append(char(0));
        }
        i = j;
    }
    return true;
}

// UTF-16 code units big-endian: bytes compare as QString compares its units.
void append_units(QByteArray& out, const QString& text, bool escaped)
{
    for (const QChar ch : text) {
        if (escaped) out.append(char(1));  // above the terminator, so a shorter run sorts first
        out.append(char(ch.unicode() >> 8));
        out.append(char(ch.unicode() & 0xff));
    }
}

}  // namespace

QByteArray folded_key(const QString& text)
{
    QByteArray out;
    append_units(out, text.toCaseFolded(), false);
    return out;
}

QByteArray natural_key(const QString& text)
{
    // Parts in order; a number (tag 1) before text (tag 2) at the same place,
    // numbers by length and then digits, text by its units up to a 0 terminator.
    QByteArray out;
    for (const NaturalSortPart& part : natural_sort_key(text)) {
        if (part.is_text) {
            out.append(char(2));
            append_units(out, part.value, true);
            out.append(char(0));
        } else {
            out.append(char(1));
            const quint32 length = quint32(part.value.size());
            for (int shift = 24; shift >= 0; shift -= 8) out.append(char((length >> shift) & 0xff));
            out.append(part.value.toLatin1());
        }
    }
    return out;
}

QByteArray natural_key_utf8(const char* bytes, qsizetype size)
{
    QByteArray key;
    if (bytes != nullptr && ascii_natural_key(reinterpret_cast<const unsigned char*>(bytes), size, key)) return key;
    return natural_key(QString::fromUtf8(bytes, size));
}

}  // namespace checks
