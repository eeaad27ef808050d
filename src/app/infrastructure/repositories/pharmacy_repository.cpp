/*
 * Keeps the catalog of pharmacies in one SQLite file: a row for each pharmacy with the name of its
 * own database file, the id of the current pharmacy, and an audit log. The constructor fixes the
 * catalog path and the data root, which is the catalog's folder, and then prepares the tables and
 * the first pharmacy. Changes run in catalog::write or write_unique callbacks that also add the
 * audit row. A stored file name becomes a path only through resolve_database_path, which keeps it
 * below the data root.
 */
#include "app/infrastructure/repositories/pharmacy_repository.h"

#include "app/core/clock.h"
#include "app/core/errors.h"
#include "app/domain/stored_words_ledger.h"
#include "app/infrastructure/store/catalog_file.h"
#include "app/infrastructure/sqlite_database.h"

#include <QDir>
#include <QFileInfo>
#include <QUuid>

#include <filesystem>
#include <stdexcept>

namespace {

const QString PHARMACY_NOT_FOUND = QStringLiteral("داروخانه پیدا نشد.");
const QString SELECT_INACTIVE = QStringLiteral("داروخانه انتخابشده فعال نیست.");
const QString STORED_NO_ACTIVE = QStringLiteral("حداقل یک داروخانه فعال باید وجود داشته باشد.");
const QString NAME_REQUIRED = QStringLiteral("نام داروخانه الزامی است.");
const QString CODE_REQUIRED = QStringLiteral("کد داروخانه الزامی است.");
const QString CODE_INVALID =
    QStringLiteral("کد داروخانه فقط میتواند شامل حروف انگلیسی، عدد، خط تیره و زیرخط باشد.");
// Handed to write_unique by create and update, the two operations that can collide with another
// pharmacy's name or code.
const QString DUPLICATE = QStringLiteral("نام یا کد این داروخانه قبلاً ثبت شده است.");
const QString CURRENT_CANNOT_DEACTIVATE =
    QStringLiteral("داروخانه فعال فعلی را نمیتوان غیرفعال کرد؛ ابتدا شعبه دیگری را انتخاب کنید.");
const QString INVALID_PATH = QStringLiteral("مسیر دیتابیس داروخانه معتبر نیست.");

const QString CURRENT_KEY = QStringLiteral("current_pharmacy_id");
const QString FIRST_NAME = QStringLiteral("داروخانه اصلی");
const QString FIRST_CODE = QStringLiteral("PH-001");
const QString FIRST_FILE = QStringLiteral("pharmacy.db");
const QString FIRST_DETAILS = QStringLiteral("اطلاعات قبلی به داروخانه اصلی متصل شد");

// IF NOT EXISTS lets the script run at each start, but it leaves an existing table as it is, so a
// new column here does not reach older catalogs. NOCASE makes "ph-001" and "PH-001" the same code;
// it folds ASCII letters only.
const char* const PHARMACY_SCHEMA = R"sql(
CREATE TABLE IF NOT EXISTS pharmacies (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL COLLATE NOCASE UNIQUE,
    code TEXT NOT NULL COLLATE NOCASE UNIQUE,
    manager_name TEXT NOT NULL DEFAULT '',
    phone TEXT NOT NULL DEFAULT '',
    address TEXT NOT NULL DEFAULT '',
    national_id TEXT NOT NULL DEFAULT '',
    economic_code TEXT NOT NULL DEFAULT '',
    logo_path TEXT NOT NULL DEFAULT '',
    color TEXT NOT NULL DEFAULT '#3474E5',
    database_filename TEXT NOT NULL UNIQUE,
    is_active INTEGER NOT NULL DEFAULT 1 CHECK (is_active IN (0, 1)),
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS portfolio_settings (
    setting_key TEXT PRIMARY KEY,
    setting_value TEXT NOT NULL,
    updated_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS pharmacy_audit_log (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    pharmacy_id INTEGER NOT NULL REFERENCES pharmacies(id) ON DELETE RESTRICT,
    action TEXT NOT NULL,
    details TEXT NOT NULL DEFAULT '',
    actor TEXT NOT NULL DEFAULT 'system',
    created_at TEXT NOT NULL
);
)sql";

// A new field has to be added to the schema, to this list and to pharmacy_from_row, which looks
// columns up by name, so their order does not matter.
const QString COLUMNS = QStringLiteral(
    "id, name, code, manager_name, phone, address, national_id, economic_code, logo_path, color, "
    "database_filename, is_active, created_at, updated_at");

Pharmacy pharmacy_from_row(const SQLite::Statement& st)
{
    return Pharmacy{
        .id = sql::int64(st, "id"),
        .name = sql::text(st, "name"),
        .code = sql::text(st, "code"),
        .manager_name = sql::text(st, "manager_name"),
        .phone = sql::text(st, "phone"),
        .address = sql::text(st, "address"),
        .national_id = sql::text(st, "national_id"),
        .economic_code = sql::text(st, "economic_code"),
        .logo_path = sql::text(st, "logo_path"),
        .color = sql::text(st, "color"),
        .database_filename = sql::text(st, "database_filename"),
        .is_active = sql::boolean(st, "is_active"),
        .created_at = sql::text(st, "created_at"),
        .updated_at = sql::text(st, "updated_at"),
    };
}

std::optional<Pharmacy> fetch(Connection& c, qint64 id)
{
    SQLite::Statement st = c.query(QStringLiteral("SELECT ") + COLUMNS + QStringLiteral(" FROM pharmacies WHERE id = ?"), id);
    if (!st.executeStep()) return std::nullopt;
    return pharmacy_from_row(st);
}

// Takes the caller's connection so that the entry is written along with the change it describes.
// The pharmacy row must exist first, because pharmacy_id refers to it.
void audit(Connection& c, qint64 pharmacy_id, const QString& action, const QString& details, const QString& actor)
{
    c.execute(QStringLiteral("INSERT INTO pharmacy_audit_log (pharmacy_id, action, details, actor, created_at) "
                             "VALUES (?, ?, ?, ?, ?)"),
              pharmacy_id, action, details, actor, local_now_text());
}

// The setting key is the primary key, so a second choice overwrites the first and there is never
// more than one current pharmacy.
void store_current(Connection& c, qint64 id)
{
    c.execute(QStringLiteral("INSERT INTO portfolio_settings (setting_key, setting_value, updated_at) VALUES (?, ?, ?) "
                             "ON CONFLICT(setting_key) DO UPDATE SET setting_value = excluded.setting_value, "
                             "updated_at = excluded.updated_at"),
              CURRENT_KEY, QString::number(id), local_now_text());
}

// The stored choice when it names an active pharmacy, else the lowest active id (stored, not audited).
Pharmacy repair_current(Connection& c)
{
    const std::optional<QString> stored =
        c.scalar_text(QStringLiteral("SELECT setting_value FROM portfolio_settings WHERE setting_key = ?"), CURRENT_KEY);
    bool ok = false;
    // A missing row, text that is not a number and a number too large all leave ok false and lead
    // to the fallback below.
    const qint64 stored_id = stored ? stored->trimmed().toLongLong(&ok) : 0;
    if (ok) {
        const std::optional<Pharmacy> p = fetch(c, stored_id);
        if (p && p->is_active) return *p;
    }
    // If the stored id is 5 but 5 is inactive, and 2 and 7 are active, 2 is stored and returned.
    const std::optional<qint64> first =
        c.scalar_int(QStringLiteral("SELECT id FROM pharmacies WHERE is_active = 1 ORDER BY id LIMIT 1"));
    // Without an active pharmacy there is nothing to fall back on. This is a runtime_error, not a
    // UserError, so handlers for user mistakes do not catch it.
    if (!first) throw std::runtime_error(STORED_NO_ACTIVE.toStdString());
    store_current(c, *first);
    return *fetch(c, *first);
}

// Returns a trimmed copy and leaves the input alone. The name is checked before the code, so when
// both are empty the name is reported. The color is carried over untrimmed.
PharmacyValues validated(const PharmacyValues& values)
{
    PharmacyValues v = values;
    v.name = values.name.trimmed();
    if (v.name.isEmpty()) throw UserError(NAME_REQUIRED);
    const QString code = values.code.trimmed();
    if (code.isEmpty()) throw UserError(CODE_REQUIRED);
    v.code.clear();
    for (QChar ch : code) {
        const char16_t u = ch.unicode();
        // Lower-case ASCII is raised by its distance from 'a', so " ph-01 " becomes "PH-01". A
        // letter outside ASCII is refused, not converted.
        if (u >= u'a' && u <= u'z') ch = QChar(char16_t(u - u'a' + u'A'));
        else if (!((u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'-' || u == u'_'))
            throw UserError(CODE_INVALID);
        v.code += ch;
    }
    v.manager_name = values.manager_name.trimmed();
    v.phone = values.phone.trimmed();
    v.address = values.address.trimmed();
    v.national_id = values.national_id.trimmed();
    v.economic_code = values.economic_code.trimmed();
    v.logo_path = values.logo_path.trimmed();
    return v;
}

// Goes through UTF-16 in both directions, so that names outside ASCII do not depend on the
// system's narrow encoding.
std::filesystem::path to_fs(const QString& p) { return std::filesystem::path(p.toStdU16String()); }
QString from_fs(const std::filesystem::path& p) { return QString::fromStdU16String(p.u16string()); }

// True when `path` has every component of `root` and at least one more.
bool lies_inside(const std::filesystem::path& root, const std::filesystem::path& path)
{
    // Compares whole components, not text: with root /data/app, /data/app/pharmacies/x.db is
    // inside, while /data/app2/x.db fails at "app2" although the text begins alike.
    auto r = root.begin();
    auto p = path.begin();
    for (; r != root.end(); ++r, ++p) {
        if (r->empty() && std::next(r) == root.end()) break;  // a trailing separator of the root
        if (p == path.end() || *p != *r) return false;
    }
    // The root itself has no component left and is refused, as is a path ending in a separator,
    // whose file name is empty.
    return p != path.end() && !path.filename().empty();
}

// After resolution every live link is gone; a link still on the way is dangling.
bool has_link_below(const std::filesystem::path& root, const std::filesystem::path& path)
{
    std::filesystem::path prefix = root;
    auto p = path.begin();
    // Skips as many components as the root has, which is only right once lies_inside has confirmed
    // that the path starts with the root.
    for (auto r = root.begin(); r != root.end() && p != path.end(); ++r) ++p;
    for (; p != path.end(); ++p) {
        prefix /= *p;
        std::error_code ec;
        // symlink_status looks at the link itself and does not follow it, so a link whose target
        // is missing is still seen. A component that does not exist yet is no link and passes.
        if (std::filesystem::is_symlink(std::filesystem::symlink_status(prefix, ec))) return true;
    }
    return false;
}

// The log, shared-memory and journal files beside a database belong to the
// engine: books opened there are wiped when the owner's log is next written.
bool is_engine_side_file(const std::filesystem::path& path)
{
    // Lower-casing first means that "Pharmacy.DB-WAL" is recognized too.
    const QString name = from_fs(path.filename()).toLower();
    return name.endsWith(QStringLiteral("-wal")) || name.endsWith(QStringLiteral("-shm")) ||
           name.endsWith(QStringLiteral("-journal"));
}

bool is_catalog(const std::filesystem::path& path, const std::filesystem::path& catalog)
{
    if (path == catalog) return true;
    std::error_code ec;
    // Yields false when the comparison fails, for instance because the candidate file does not
    // exist yet; such a file cannot be another name for the catalog.
    return std::filesystem::equivalent(path, catalog, ec);  // a hard link, or another case on some file systems
}

}  // namespace

PharmacyRepository::PharmacyRepository(const QString& catalog_path)
    : m_catalog_path(QFileInfo(catalog_path.isEmpty() ? DEFAULT_PORTFOLIO_PATH() : catalog_path).absoluteFilePath())
{
    const QString folder = QFileInfo(m_catalog_path).absolutePath();
    // The folder must exist before the next step, because canonicalFilePath returns an empty
    // string for a missing path.
    if (!QDir().mkpath(folder)) throw DatabaseError(QStringLiteral("cannot create folder %1").arg(folder), 14, 14);
    m_data_root = QFileInfo(folder).canonicalFilePath();
    // Rebuilt on the resolved folder, so that the path comparisons in resolve_database_path set
    // resolved paths against each other.
    m_catalog_path = QDir(m_data_root).filePath(QFileInfo(m_catalog_path).fileName());
    initialize();
}

Connection PharmacyRepository::connect() const { return catalog::connect(m_catalog_path); }

// Can run again on a filled catalog: the tables are made only if missing, and the first pharmacy
// is added only when there are no rows.
void PharmacyRepository::initialize() const
{
    catalog::set_up(m_catalog_path, [](Connection& c) {
        c.enable_write_ahead_log();
        c.exec_script(PHARMACY_SCHEMA);
    });
    catalog::write(m_catalog_path, [](Connection& c) {
        if (c.scalar_int(QStringLiteral("SELECT COUNT(*) FROM pharmacies")).value_or(0) == 0) {
            const QString now = local_now_text();
            c.execute(QStringLiteral("INSERT INTO pharmacies (name, code, database_filename, is_active, created_at, "
                                     "updated_at) VALUES (?, ?, ?, 1, ?, ?)"),
                      FIRST_NAME, FIRST_CODE, FIRST_FILE, now, now);
            // Read before store_current and audit, whose own inserts would change the last insert
            // id.
            const qint64 id = c.last_insert_id();
            store_current(c, id);
            audit(c, id, pharmacy_audit_action::REGISTERED_EXISTING_DATABASE, FIRST_DETAILS, QStringLiteral("system"));
        }
        // Called for its effect: the stored choice names an active pharmacy afterwards, or
        // construction fails with an exception.
        repair_current(c);
    });
}

// A true include_inactive satisfies the OR for each row. Active pharmacies come first, each group
// by id: with 1 inactive and 2 and 3 active, the order is 2, 3, 1.
std::vector<Pharmacy> PharmacyRepository::list(bool include_inactive) const
{
    return catalog::read(m_catalog_path, [&](Connection& c) {
        SQLite::Statement st = c.query(QStringLiteral("SELECT ") + COLUMNS +
                                       QStringLiteral(" FROM pharmacies WHERE is_active = 1 OR ? "
                                                      "ORDER BY is_active DESC, id"),
                                       include_inactive);
        std::vector<Pharmacy> rows;
        while (st.executeStep()) rows.push_back(pharmacy_from_row(st));
        return rows;
    });
}

std::optional<Pharmacy> PharmacyRepository::get(qint64 pharmacy_id) const
{
    return catalog::read(m_catalog_path, [&](Connection& c) { return fetch(c, pharmacy_id); });
}

Pharmacy PharmacyRepository::current() const
{
    // Uses write although it looks like a read, because repair_current may have to store a new
    // choice.
    return catalog::write(m_catalog_path, [](Connection& c) { return repair_current(c); });
}

Pharmacy PharmacyRepository::select(qint64 pharmacy_id, const QString& actor) const
{
    return catalog::write(m_catalog_path, [&](Connection& c) {
        const std::optional<Pharmacy> p = fetch(c, pharmacy_id);
        // An unknown id and an inactive pharmacy give the same message.
        if (!p || !p->is_active) throw UserError(SELECT_INACTIVE);
        store_current(c, pharmacy_id);
        audit(c, pharmacy_id, pharmacy_audit_action::SELECTED, QString(), actor);
        return *p;
    });
}

qint64 PharmacyRepository::create(const PharmacyValues& values, const QString& actor) const
{
    const PharmacyValues v = validated(values);
    // The name holds 32 hexadecimal digits from a random UUID and nothing from the pharmacy's name
    // or code, so renaming never has to move the file. It is relative, so the data root can move.
    const QString filename =
        QStringLiteral("pharmacies/") + QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".db");
    const qint64 id = catalog::write_unique(m_catalog_path, DUPLICATE, [&](Connection& c) {
        const QString now = local_now_text();
        c.execute(QStringLiteral("INSERT INTO pharmacies (name, code, manager_name, phone, address, national_id, "
                                 "economic_code, logo_path, color, database_filename, is_active, created_at, updated_at) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, ?, ?)"),
                  v.name, v.code, v.manager_name, v.phone, v.address, v.national_id, v.economic_code, v.logo_path,
                  v.color, filename, now, now);
        const qint64 new_id = c.last_insert_id();
        audit(c, new_id, pharmacy_audit_action::CREATED, QStringLiteral("داروخانه جدید"), actor);
        return new_id;
    });
    // Comes after the catalog write, so a duplicate name or code throws before a folder or
    // database is touched. The object is needed only for its construction and is closed on return.
    Database created(database_path_from_filename(filename));
    return id;
}

// Leaves the file name, the active flag and the creation time alone; the flag changes through
// set_active.
void PharmacyRepository::update(qint64 pharmacy_id, const PharmacyValues& values, const QString& actor) const
{
    const PharmacyValues v = validated(values);
    catalog::write_unique(m_catalog_path, DUPLICATE, [&](Connection& c) {
        // An UPDATE with an unknown id would change no row and raise no error, so the missing
        // pharmacy has to be caught here.
        if (!fetch(c, pharmacy_id)) throw UserError(PHARMACY_NOT_FOUND);
        c.execute(QStringLiteral("UPDATE pharmacies SET name = ?, code = ?, manager_name = ?, phone = ?, address = ?, "
                                 "national_id = ?, economic_code = ?, logo_path = ?, color = ?, updated_at = ? "
                                 "WHERE id = ?"),
                  v.name, v.code, v.manager_name, v.phone, v.address, v.national_id, v.economic_code, v.logo_path,
                  v.color, local_now_text(), pharmacy_id);
        audit(c, pharmacy_id, pharmacy_audit_action::UPDATED, QStringLiteral("ویرایش مشخصات"), actor);
    });
}

void PharmacyRepository::set_active(qint64 pharmacy_id, bool active, const QString& actor) const
{
    catalog::write(m_catalog_path, [&](Connection& c) {
        if (!fetch(c, pharmacy_id)) throw UserError(PHARMACY_NOT_FOUND);
        // Repairing first means that the check below compares with a valid choice. As the current
        // pharmacy cannot be switched off, one active pharmacy always remains: with 1 current and
        // 2 active, 2 can be switched off, but 1 only after select(2).
        const Pharmacy current = repair_current(c);
        if (!active && current.id == pharmacy_id) throw UserError(CURRENT_CANNOT_DEACTIVATE);
        c.execute(QStringLiteral("UPDATE pharmacies SET is_active = ?, updated_at = ? WHERE id = ?"), active,
                  local_now_text(), pharmacy_id);
        audit(c, pharmacy_id, active ? pharmacy_audit_action::ACTIVATED : pharmacy_audit_action::DEACTIVATED, QString(), actor);
    });
}

// Checks a file name and returns its absolute path without creating anything; the file may be
// missing.
QString PharmacyRepository::resolve_database_path(const QString& filename) const
{
    // The engine reads a path up to its first NUL: "portfolio.db\0x" would open the catalog.
    if (filename.trimmed().isEmpty() || filename.contains(QChar(u'\0'))) throw UserError(INVALID_PATH);
    const std::filesystem::path root = to_fs(m_data_root);
    std::error_code ec;
    // An absolute file name replaces the root in this join, and ".." can climb out of it, so the
    // place is judged only after resolving. "pharmacies/../../x.db" ends above the root and is
    // refused.
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(root / to_fs(filename), ec);
    // The order matters: a failed resolution gives no usable path, and has_link_below relies on
    // lies_inside having passed.
    if (ec || !lies_inside(root, resolved) || has_link_below(root, resolved) || is_engine_side_file(resolved) ||
        is_catalog(resolved, to_fs(m_catalog_path)))
        throw UserError(INVALID_PATH);
    const std::filesystem::file_status status = std::filesystem::status(resolved, ec);
    // A missing file is allowed because a new pharmacy's database is created after this check.
    // Folders, devices and files whose status cannot be read are refused.
    if (status.type() != std::filesystem::file_type::regular && status.type() != std::filesystem::file_type::not_found)
        throw UserError(INVALID_PATH);
    return from_fs(resolved);
}

// Creates the parent folder as well, but only after the name has passed the checks, so a refused
// name leaves nothing on disk.
QString PharmacyRepository::database_path_from_filename(const QString& filename) const
{
    const QString path = resolve_database_path(filename);
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) throw DatabaseError(QStringLiteral("cannot create folder %1").arg(folder), 14, 14);
    return path;
}

// Turns a missing row into a UserError; an inactive pharmacy is still returned.
Pharmacy PharmacyRepository::require_pharmacy(qint64 pharmacy_id) const
{
    const std::optional<Pharmacy> p = get(pharmacy_id);
    if (!p) throw UserError(PHARMACY_NOT_FOUND);
    return *p;
}

// The stored name is checked again on each call, since files and links on disk may have changed
// since it was saved.
QString PharmacyRepository::database_path(qint64 pharmacy_id) const
{
    return database_path_from_filename(require_pharmacy(pharmacy_id).database_filename);
}
