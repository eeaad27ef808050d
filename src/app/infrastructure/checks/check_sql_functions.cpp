#include "app/infrastructure/checks/check_sql_functions.h"

#include "app/domain/check_rules.h"
#include "app/domain/purchase_labels.h"

#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace checks {

namespace {

// A file holds a few thousand distinct due dates; each is read once per connection.
struct DueDates {
    struct Parsed {
        qint64 key = 0;
        bool readable = false;
        qint64 day = 0;
    };
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, Parsed, Hash, std::equal_to<>> seen;

    const Parsed& parse(const char* text, int size)
    {
        const std::string_view view(text == nullptr ? "" : text, std::size_t(size));
        const auto it = seen.find(view);
        if (it != seen.end()) return it->second;
        if (seen.size() > 100'000) seen.clear();
        std::string raw(view);
        Parsed p;
        if (const std::optional<LocalDateKey> key = due_key(QString::fromUtf8(raw.data(), qsizetype(raw.size())))) {
            p.key = qint64(key->year) * 10000 + key->month * 100 + key->day;
            p.readable = true;
            p.day = key_to_date(*key).toJulianDay();
        }
        return seen.emplace(std::move(raw), p).first->second;
    }
};

const DueDates::Parsed* parsed_due(sqlite3_context* ctx, sqlite3_value* value)
{
    auto* dates = static_cast<DueDates*>(sqlite3_user_data(ctx));
    if (sqlite3_value_type(value) == SQLITE_NULL) return nullptr;
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
    return &dates->parse(text, sqlite3_value_bytes(value));
}

void due_key_fn(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const DueDates::Parsed* p = parsed_due(ctx, argv[0]);
    sqlite3_result_int64(ctx, p == nullptr ? 0 : p->key);
}

void due_day_fn(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const DueDates::Parsed* p = parsed_due(ctx, argv[0]);
    if (p == nullptr || !p->readable) sqlite3_result_null(ctx);
    else sqlite3_result_int64(ctx, p->day);
}

QString text_of(sqlite3_value* value)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
    return text == nullptr ? QString() : QString::fromUtf8(text, sqlite3_value_bytes(value));
}

void lower_fn(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const int size = sqlite3_value_bytes(argv[0]);
    if (bytes != nullptr && std::all_of(bytes, bytes + size, [](char b) { return (unsigned char)b < 0x80; })) {
        std::string ascii(bytes, std::size_t(size));
        for (char& b : ascii)
            if (b >= 'A' && b <= 'Z') b = char(b - 'A' + 'a');
        sqlite3_result_text(ctx, ascii.data(), size, SQLITE_TRANSIENT);
        return;
    }
    const QByteArray utf8 = text_of(argv[0]).toLower().toUtf8();
    sqlite3_result_text(ctx, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

void blob_result(sqlite3_context* ctx, const QByteArray& blob)
{
    sqlite3_result_blob(ctx, blob.constData(), int(blob.size()), SQLITE_TRANSIENT);
}

void folded_key_fn(sqlite3_context* ctx, int, sqlite3_value** argv) { blob_result(ctx, folded_key(text_of(argv[0]))); }

// Cheque and invoice numbers are mostly ASCII and Persian digits: their key is
// built from the bytes, as the general path would build it; anything else
// takes the general path.
bool ascii_natural_key(const unsigned char* p, int size, QByteArray& out)
{
    std::string folded;
    folded.reserve(std::size_t(size));
    for (int i = 0; i < size; ++i) {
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

void natural_key_fn(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    QByteArray key;
    const auto* bytes = sqlite3_value_text(argv[0]);
    if (bytes != nullptr && ascii_natural_key(bytes, sqlite3_value_bytes(argv[0]), key)) return blob_result(ctx, key);
    blob_result(ctx, natural_key(text_of(argv[0])));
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

void destroy_dates(void* p) { delete static_cast<DueDates*>(p); }

void create(sqlite3* db, const char* name, void (*fn)(sqlite3_context*, int, sqlite3_value**), void* data = nullptr,
            void (*destroy)(void*) = nullptr)
{
    const int rc = sqlite3_create_function_v2(db, name, 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, data, fn, nullptr,
                                              nullptr, destroy);
    if (rc != SQLITE_OK) throw SQLite::Exception(db, rc);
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

void ensure_list_functions(Connection& c)
{
    Connection::Kept probe = c.kept_query(
        QStringLiteral("SELECT EXISTS(SELECT 1 FROM pragma_function_list WHERE name = 'cheque_due_key')"));
    const bool present = probe->executeStep() && probe->getColumn(0).getInt() != 0;
    probe->reset();
    if (present) return;
    sqlite3* db = c.raw().getHandle();
    create(db, "cheque_due_key", &due_key_fn, new DueDates, &destroy_dates);
    create(db, "cheque_due_day", &due_day_fn, new DueDates, &destroy_dates);
    create(db, "cheque_lower", &lower_fn);
    create(db, "cheque_folded_key", &folded_key_fn);
    create(db, "cheque_natural_key", &natural_key_fn);
}

}  // namespace checks
