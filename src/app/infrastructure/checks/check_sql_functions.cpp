/*
 * Gives SQLite two one-argument functions that turn a due date's text into a sortable number or a
 * Julian day. ensure_list_functions registers them once per connection; each call then goes
 * through parsed_due to a DueDates cache, which SQLite hands back as user data. A text still in
 * the cache is not parsed again. The cache belongs to its registration, and SQLite frees it
 * through destroy_dates.
 */
#include "app/infrastructure/checks/check_sql_functions.h"

#include "app/domain/check_rules.h"

#include <sqlite3.h>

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
    // Transparent, so a look-up takes the view as it is and builds no std::string on a hit.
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
        // Bounds the memory. References handed out earlier die here, so a result must be used
        // before the next parse.
        if (seen.size() > 100'000) seen.clear();
        std::string raw(view);
        Parsed p;
        if (const std::optional<LocalDateKey> key = due_key(QString::fromUtf8(raw.data(), qsizetype(raw.size())))) {
            // Year 1403, month 5, day 7 gives 14030507, so numeric order is date order.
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
    // The text is asked for before the byte count, because reading it may convert the value and
    // change its size.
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

void destroy_dates(void* p) { delete static_cast<DueDates*>(p); }

void create(sqlite3* db, const char* name, void (*fn)(sqlite3_context*, int, sqlite3_value**), void* data = nullptr,
            void (*destroy)(void*) = nullptr)
{
    const int rc = sqlite3_create_function_v2(db, name, 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, data, fn, nullptr,
                                              nullptr, destroy);
    if (rc != SQLITE_OK) throw SQLite::Exception(db, rc);
}

}  // namespace

void ensure_list_functions(Connection& c)
{
    Connection::Kept probe = c.kept_query(
        QStringLiteral("SELECT EXISTS(SELECT 1 FROM pragma_function_list WHERE name = 'cheque_due_key')"));
    const bool present = probe->executeStep() && probe->getColumn(0).getInt() != 0;
    probe->reset();
    if (present) return;
    sqlite3* db = c.raw().getHandle();
    // Each function needs its own cache: SQLite runs destroy_dates once per registration, so a
    // shared one would be deleted twice.
    create(db, "cheque_due_key", &due_key_fn, new DueDates, &destroy_dates);
    create(db, "cheque_due_day", &due_day_fn, new DueDates, &destroy_dates);
}

}  // namespace checks
