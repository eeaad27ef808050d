/*
 * Exercises PharmacyRepository against real catalog files: first-run setup, validation,
 * uniqueness, create and update, choosing the current pharmacy, activation, and the guard on
 * database paths. The tests act through the repository and then read the catalog over a separate
 * connection, so they check what was stored and not only what was returned. Direct SQL writes
 * produce states that the repository itself refuses to make, such as an unusable stored choice.
 * Refusals are compared by their exact user-facing text, so a changed message breaks the tests.
 */
#include "app/infrastructure/repositories/pharmacy_repository.h"

#include "app/core/errors.h"
#include "app/core/paths.h"
#include "app/infrastructure/store/catalog_file.h"
#include "support/catalog_builders.h"
#include "support/refusal.h"
#include "support/test_environment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// Opens its own connection on each call, so it sees only committed data. The -1 keeps a query that
// yields no value from passing as a count of 0.
qint64 count(const QString& catalog, const QString& query)
{
    return catalog::connect(catalog).scalar_int(query).value_or(-1);
}

QString text(const QString& catalog, const QString& query)
{
    return catalog::connect(catalog).scalar_text(query).value_or(QStringLiteral("<none>"));
}

// Fills only the two required fields; the others keep the defaults of PharmacyValues.
PharmacyValues values(const QString& name, const QString& code)
{
    return PharmacyValues{.name = name, .code = code};
}

TEST(PharmacyRepository, FreshDataFolderGetsTheFirstPharmacyOnce)
{
    // The default constructor is under test here, so the catalog is expected in the shared data
    // folder and not at a path from fresh_catalog_path().
    const QString catalog = QDir(DATA_ROOT()).filePath(QStringLiteral("portfolio.db"));
    { PharmacyRepository repo; EXPECT_EQ(repo.catalog_path(), catalog); EXPECT_EQ(repo.data_root(), DATA_ROOT()); }
    // The first repository is already destroyed, so this one opens an existing catalog. The counts
    // of 1 below show that it registers neither a second pharmacy nor a second audit row.
    PharmacyRepository again;

    EXPECT_TRUE(QFileInfo::exists(catalog));
    // WAL mode is recorded in the database file itself, so a new connection can observe what the
    // repository set.
    EXPECT_EQ(text(catalog, QStringLiteral("PRAGMA journal_mode")), QStringLiteral("wal"));
    const Pharmacy first = again.current();
    EXPECT_EQ(first.id, 1);
    EXPECT_EQ(first.name, QStringLiteral("داروخانه اصلی"));
    EXPECT_EQ(first.code, QStringLiteral("PH-001"));
    EXPECT_EQ(first.database_filename, QStringLiteral("pharmacy.db"));
    EXPECT_EQ(first.color, QStringLiteral("#3474E5"));
    EXPECT_TRUE(first.is_active);
    EXPECT_EQ(first.manager_name, QString());
    EXPECT_EQ(count(catalog, QStringLiteral("SELECT COUNT(*) FROM pharmacies")), 1);
    EXPECT_EQ(text(catalog, QStringLiteral("SELECT setting_value FROM portfolio_settings WHERE setting_key = 'current_pharmacy_id'")),
              QStringLiteral("1"));
    EXPECT_EQ(count(catalog, QStringLiteral("SELECT COUNT(*) FROM pharmacy_audit_log")), 1);
    EXPECT_EQ(text(catalog, QStringLiteral("SELECT action || '|' || details || '|' || actor || '|' || pharmacy_id "
                                           "FROM pharmacy_audit_log")),
              QStringLiteral("registered_existing_database|اطلاعات قبلی به داروخانه اصلی متصل شد|system|1"));
    // The first pharmacy is attached to the default database path, so data already in that file
    // stays reachable.
    EXPECT_EQ(again.database_path(1), DEFAULT_DB_PATH());
}

TEST(PharmacyRepository, ValidationOfNameAndCode)
{
    struct Case {
        QString name;
        QString code;
        QString expected;  // stored code, or the refusal
    };
    // Covers both outcomes. " ph-002 " is trimmed and upper-cased to PH-002, while a space inside
    // the code, Persian letters and a Persian digit are refused, so a check that accepts any
    // Unicode letter or digit would fail. Blank input counts as missing, not as badly formed.
    const std::vector<Case> cases = {
        {QStringLiteral("شعبه دو"), QStringLiteral(" ph-002 "), QStringLiteral("PH-002")},
        {QStringLiteral("شعبه سه"), QStringLiteral("Br_3"), QStringLiteral("BR_3")},
        {QStringLiteral("شعبه چهار"), QStringLiteral("PH 2"),
         QStringLiteral("کد داروخانه فقط میتواند شامل حروف انگلیسی، عدد، خط تیره و زیرخط باشد.")},
        {QStringLiteral("شعبه پنج"), QStringLiteral("شعبه"),
         QStringLiteral("کد داروخانه فقط میتواند شامل حروف انگلیسی، عدد، خط تیره و زیرخط باشد.")},
        {QStringLiteral("شعبه شش"), QStringLiteral("PH-۶"),
         QStringLiteral("کد داروخانه فقط میتواند شامل حروف انگلیسی، عدد، خط تیره و زیرخط باشد.")},
        {QStringLiteral("شعبه هفت"), QStringLiteral("   "), QStringLiteral("کد داروخانه الزامی است.")},
        {QStringLiteral("  "), QStringLiteral("PH-8"), QStringLiteral("نام داروخانه الزامی است.")},
    };
    PharmacyRepository repo(fresh_catalog_path());
    for (const Case& c : cases) {
        QString code;
        // refusal_of gives an empty string when the call succeeds. The stored code is read back
        // through get(), so the comparison covers what was saved; on a refusal the assignment is
        // never reached.
        const QString refusal = refusal_of([&] { code = repo.get(repo.create(values(c.name, c.code)))->code; });
        EXPECT_EQ(refusal.isEmpty() ? code : refusal, c.expected) << c.code.toStdString();
    }
    // The first pharmacy plus the two accepted cases; the refused ones must leave no row.
    EXPECT_EQ(repo.list(true).size(), 3u);
}

TEST(PharmacyRepository, NamesAndCodesCollideWithoutRegardToLatinCase)
{
    // One message serves for a clash of name and of code, so the caller is not told which of them
    // it was.
    const QString duplicate = QStringLiteral("نام یا کد این داروخانه قبلاً ثبت شده است.");
    PharmacyRepository repo(fresh_catalog_path());
    const qint64 id = repo.create(values(QStringLiteral("Sina Pharmacy"), QStringLiteral("PH-002")));
    EXPECT_EQ(refusal_of([&] { repo.create(values(QStringLiteral("sina PHARMACY"), QStringLiteral("PH-003"))); }), duplicate);
    EXPECT_EQ(refusal_of([&] { repo.create(values(QStringLiteral("Other"), QStringLiteral("ph-001"))); }), duplicate);
    // The name of the automatically registered first pharmacy is taken as well.
    EXPECT_EQ(refusal_of([&] { repo.create(values(QStringLiteral("داروخانه اصلی"), QStringLiteral("PH-009"))); }), duplicate);
    // An update is checked against other rows too: here the name is free but the code belongs to
    // pharmacy 1.
    EXPECT_EQ(refusal_of([&] { repo.update(id, values(QStringLiteral("Other"), QStringLiteral("PH-001"))); }), duplicate);
    // Persian names that differ are distinct, even by an Arabic yeh alone.
    EXPECT_NO_THROW(repo.create(values(QStringLiteral("داروخانه اصل\u064A"), QStringLiteral("PH-004"))));
    // The first pharmacy, Sina Pharmacy and the one spelled with the Arabic yeh; the four refused
    // calls changed nothing.
    EXPECT_EQ(repo.list(true).size(), 3u);
}

TEST(PharmacyRepository, CreateWritesTrimmedRowAuditAndAnEmptyFile)
{
    const QString catalog = fresh_catalog_path();
    PharmacyRepository repo(catalog);
    // The padded values and the lower-case code show that normalising happens before storing. The
    // last argument is the actor, which ends up in the audit row.
    const qint64 id = repo.create(PharmacyValues{.name = QStringLiteral(" شعبه شرق "), .code = QStringLiteral("east"),
                                                 .manager_name = QStringLiteral(" دکتر رضایی "),
                                                 .phone = QStringLiteral(" 021 "), .color = QStringLiteral("#112233")},
                                  QStringLiteral("sara"));
    const Pharmacy p = *repo.get(id);
    EXPECT_EQ(p.name, QStringLiteral("شعبه شرق"));
    EXPECT_EQ(p.code, QStringLiteral("EAST"));
    EXPECT_EQ(p.manager_name, QStringLiteral("دکتر رضایی"));
    EXPECT_EQ(p.phone, QStringLiteral("021"));
    EXPECT_EQ(p.color, QStringLiteral("#112233"));
    EXPECT_TRUE(p.is_active);
    // The name is 32 hexadecimal digits and not derived from the pharmacy's name or code, so those
    // can change later without touching the file. It is stored relative to the data folder, with a
    // forward slash.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^pharmacies/[0-9a-f]{32}\\.db$")).match(p.database_filename).hasMatch())
        << p.database_filename.toStdString();
    // create() must also make the file on disk, because summaries treat a missing file as an error
    // and do not create it.
    EXPECT_TRUE(QFileInfo(repo.database_path(id)).isFile());
    EXPECT_EQ(repo.database_path(id), QDir(repo.data_root()).filePath(p.database_filename));
    EXPECT_EQ(text(catalog, QStringLiteral("SELECT action || '|' || details || '|' || actor FROM pharmacy_audit_log "
                                           "WHERE pharmacy_id = %1").arg(id)),
              QStringLiteral("created|داروخانه جدید|sara"));
    // A second pharmacy must not share the first one's database file.
    const qint64 other = repo.create(values(QStringLiteral("شعبه غرب"), QStringLiteral("WEST")));
    EXPECT_NE(repo.get(other)->database_filename, p.database_filename);
}

TEST(PharmacyRepository, UpdateRewritesValuesButNeverFileOrState)
{
    const QString catalog = fresh_catalog_path();
    PharmacyRepository repo(catalog);
    const qint64 id = repo.create(values(QStringLiteral("شعبه"), QStringLiteral("B1")));
    const Pharmacy before = *repo.get(id);
    // Colour is not passed, so it takes its default. An update replaces the full set of values;
    // fields left out are not kept from the old row.
    repo.update(id, PharmacyValues{.name = QStringLiteral("شعبه نو"), .code = QStringLiteral("b2"),
                                   .address = QStringLiteral(" تهران "), .logo_path = QStringLiteral("logo.png")},
                QStringLiteral("ali"));
    const Pharmacy after = *repo.get(id);
    EXPECT_EQ(after.name, QStringLiteral("شعبه نو"));
    EXPECT_EQ(after.code, QStringLiteral("B2"));
    EXPECT_EQ(after.address, QStringLiteral("تهران"));
    EXPECT_EQ(after.logo_path, QStringLiteral("logo.png"));
    EXPECT_EQ(after.color, QStringLiteral("#3474E5"));
    // The link to the pharmacy's data must survive any edit, otherwise its books would be lost
    // from view.
    EXPECT_EQ(after.database_filename, before.database_filename);
    // The highest id is the newest audit row.
    EXPECT_EQ(text(catalog, QStringLiteral("SELECT action || '|' || details || '|' || actor FROM pharmacy_audit_log "
                                           "ORDER BY id DESC LIMIT 1")),
              QStringLiteral("updated|ویرایش مشخصات|ali"));
    EXPECT_EQ(refusal_of([&] { repo.update(99, values(QStringLiteral("x"), QStringLiteral("X"))); }),
              QStringLiteral("داروخانه پیدا نشد."));
}

TEST(PharmacyRepository, SelectAcceptsOnlyAnActivePharmacy)
{
    const QString catalog = fresh_catalog_path();
    PharmacyRepository repo(catalog);
    const qint64 id = repo.create(values(QStringLiteral("شعبه"), QStringLiteral("B1")));
    EXPECT_EQ(repo.select(id, QStringLiteral("sara")).id, id);
    EXPECT_EQ(repo.current().id, id);
    // The details part between the bars is an empty string and not NULL; a NULL would have turned
    // the whole expression into NULL.
    EXPECT_EQ(text(catalog, QStringLiteral("SELECT action || '|' || details || '|' || actor FROM pharmacy_audit_log "
                                           "ORDER BY id DESC LIMIT 1")),
              QStringLiteral("selected||sara"));
    // Pharmacy 1 has to be current again first, because the repository refuses to deactivate the
    // current one.
    repo.select(1);
    repo.set_active(id, false);
    // Taken after the valid calls, so that only the refused selections below could raise it.
    const qint64 audits = count(catalog, QStringLiteral("SELECT COUNT(*) FROM pharmacy_audit_log"));
    // An inactive id and an unknown id get the same refusal.
    for (qint64 bad : {id, qint64(77)})
        EXPECT_EQ(refusal_of([&] { repo.select(bad); }), QStringLiteral("داروخانه انتخابشده فعال نیست."));
    EXPECT_EQ(repo.current().id, 1);
    EXPECT_EQ(count(catalog, QStringLiteral("SELECT COUNT(*) FROM pharmacy_audit_log")), audits);
}

TEST(PharmacyRepository, DeactivationKeepsTheCurrentPharmacyActive)
{
    const QString catalog = fresh_catalog_path();
    PharmacyRepository repo(catalog);
    const qint64 id = repo.create(values(QStringLiteral("شعبه"), QStringLiteral("B1")));
    // In a new catalog pharmacy 1 is the current one, so this is the guarded case even though
    // another active pharmacy exists.
    EXPECT_EQ(refusal_of([&] { repo.set_active(1, false); }),
              QStringLiteral("داروخانه فعال فعلی را نمیتوان غیرفعال کرد؛ ابتدا شعبه دیگری را انتخاب کنید."));
    EXPECT_TRUE(repo.get(1)->is_active);
    // An unknown id is reported rather than silently updating no row.
    EXPECT_EQ(refusal_of([&] { repo.set_active(50, true); }), QStringLiteral("داروخانه پیدا نشد."));

    repo.set_active(id, false, QStringLiteral("sara"));
    EXPECT_FALSE(repo.get(id)->is_active);
    // Without an argument list() gives active pharmacies only; true adds the inactive ones.
    EXPECT_EQ(repo.list().size(), 1u);
    ASSERT_EQ(repo.list(true).size(), 2u);
    EXPECT_EQ(repo.list(true).back().id, id);  // inactive ones come last
    repo.set_active(id, true, QStringLiteral("sara"));
    // The pattern '%activated' matches both "activated" and "deactivated" but not "created".
    EXPECT_EQ(text(catalog, QStringLiteral("SELECT group_concat(action || ':' || actor, ',') FROM pharmacy_audit_log "
                                           "WHERE pharmacy_id = %1 AND action LIKE '%activated'").arg(id)),
              QStringLiteral("deactivated:sara,activated:sara"));
}

TEST(PharmacyRepository, UnusableStoredChoiceIsRepairedWithoutAudit)
{
    const QString catalog = fresh_catalog_path();
    PharmacyRepository repo(catalog);
    const qint64 second = repo.create(values(QStringLiteral("دو"), QStringLiteral("B2")));
    const qint64 third = repo.create(values(QStringLiteral("سه"), QStringLiteral("B3")));
    // Makes the highest id current beforehand, so that a repair which falls back to the last
    // choice would be told apart from one that takes the first active pharmacy.
    repo.select(third);
    // One value is a number without a pharmacy, the other is not a number at all.
    for (const QString& stored : {QStringLiteral("999"), QStringLiteral("abc")}) {
        // Done by SQL, so no audit row is written. With pharmacy 1 out of the running, the
        // fallback must be the second, not a fixed id 1.
        catalog::connect(catalog).execute(QStringLiteral("UPDATE pharmacies SET is_active = 0 WHERE id = 1"));
        catalog::connect(catalog).execute(
            QStringLiteral("UPDATE portfolio_settings SET setting_value = ? WHERE setting_key = 'current_pharmacy_id'"),
            stored);
        const qint64 audits = count(catalog, QStringLiteral("SELECT COUNT(*) FROM pharmacy_audit_log"));
        // Reading the current pharmacy also writes: the repaired choice is stored, as the next
        // check shows, but the audit log does not grow since no user made that choice.
        EXPECT_EQ(repo.current().id, second);
        EXPECT_EQ(text(catalog, QStringLiteral("SELECT setting_value FROM portfolio_settings")), QString::number(second));
        EXPECT_EQ(count(catalog, QStringLiteral("SELECT COUNT(*) FROM pharmacy_audit_log")), audits);
    }
    catalog::connect(catalog).execute(QStringLiteral("UPDATE pharmacies SET is_active = 0"));
    // With no active pharmacy there is nothing to fall back to, and this is expected as a plain
    // runtime_error, not a refusal meant for the user. The UserError handler stands first so that
    // such an error is reported as a failure and cannot reach the general handler.
    try {
        repo.current();
        ADD_FAILURE() << "no error";
    } catch (const UserError&) {
        ADD_FAILURE() << "a user error";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("حداقل یک داروخانه فعال باید وجود داشته باشد."));
    }
}

TEST(PharmacyRepository, PathGuardRefusesEverythingOutsideTheDataFolder)
{
    const QString folder = make_temp_folder(QStringLiteral("guard"));
    const QString outside = make_temp_folder(QStringLiteral("outside"));
    // The data folder follows from the catalog's location, so the guard is measured against this
    // temporary folder.
    PharmacyRepository repo(folder + QStringLiteral("/portfolio.db"));
    QDir(folder).mkpath(QStringLiteral("real"));
    // These links need to be symbolic links, which QFile::link makes on Unix; on Windows it makes
    // shortcut files. "escape" leads to a folder outside and "inner" to one inside.
    ASSERT_TRUE(QFile::link(outside, folder + QStringLiteral("/escape")));
    ASSERT_TRUE(QFile::link(folder + QStringLiteral("/real"), folder + QStringLiteral("/inner")));
    // The target lies inside the data folder but does not exist. It is refused all the same, since
    // a link that cannot be resolved cannot be shown to stay inside.
    ASSERT_TRUE(QFile::link(folder + QStringLiteral("/nowhere"), folder + QStringLiteral("/dangling.db")));
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/x.db"), folder + QStringLiteral("/out.db")));

    const QString refused = QStringLiteral("مسیر دیتابیس داروخانه معتبر نیست.");
    // Covers climbing with "..", also after a valid first folder, an absolute path, and links as a
    // folder or as the file itself. An empty name and "." would name the data folder, which is not
    // a database file.
    for (const QString& name : QStringList{QStringLiteral("../x.db"), QStringLiteral("pharmacies/../../x.db"),
                                outside + QStringLiteral("/x.db"), QStringLiteral("escape/x.db"),
                                QStringLiteral("out.db"), QStringLiteral("dangling.db"), QString(), QStringLiteral(".")})
        EXPECT_EQ(refusal_of([&] { repo.database_path_from_filename(name); }), refused) << name.toStdString();
    // The guard must refuse before anything is created through the link.
    EXPECT_FALSE(QFileInfo::exists(outside + QStringLiteral("/x.db")));

    // A link that stays inside is allowed, and the returned path is the resolved one: inner/a.db
    // becomes real/a.db. The file itself need not exist.
    EXPECT_EQ(repo.database_path_from_filename(QStringLiteral("inner/a.db")), folder + QStringLiteral("/real/a.db"));
    // Dots are resolved without needing the folder b: pharmacies/./b/../c.db shortens to
    // pharmacies/c.db.
    EXPECT_EQ(repo.database_path_from_filename(QStringLiteral("pharmacies/./b/../c.db")),
              folder + QStringLiteral("/pharmacies/c.db"));
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/pharmacies")).isDir());
}

TEST(PharmacyRepository, StoredFileNameClimbingOutIsRefusedWhereItsPathIsNeeded)
{
    const QString catalog = fresh_catalog_path();
    PharmacyRepository repo(catalog);
    const qint64 id = repo.create(values(QStringLiteral("دو"), QStringLiteral("B2")));
    // The row is valid when created and altered afterwards, so the check has to run on reading the
    // stored name and not only on writing it.
    catalog::connect(catalog).execute(QStringLiteral("UPDATE pharmacies SET database_filename = '../../evil.db' WHERE id = ?"), id);
    EXPECT_EQ(refusal_of([&] { repo.database_path(id); }), QStringLiteral("مسیر دیتابیس داروخانه معتبر نیست."));
    // An unknown id is told apart from a bad path.
    EXPECT_EQ(refusal_of([&] { repo.database_path(42); }), QStringLiteral("داروخانه پیدا نشد."));
}

}  // namespace
