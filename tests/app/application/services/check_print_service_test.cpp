/*
 * Checks how cheque print layouts are read from stored JSON, saved for an account and linked to
 * scanned images kept in a leaf folder. The template test calls the parser and writer directly,
 * while the service tests combine a store, an access guard and temp folders. A layout goes through
 * a setting whose key ends in the account id; an image becomes a file whose name carries that id.
 * Deleting an image touches both places, so the file and the saved layout have to stay in step.
 */
#include "app/application/services/check_print_service.h"

#include "app/core/errors.h"
#include "app/infrastructure/sqlite_database.h"

#include "support/catalog_builders.h"
#include "support/refusal.h"
#include "support/store_rows.h"
#include "support/test_environment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// Returns the full path. The file is closed when the local QFile goes out of scope, so the bytes
// are on disk before the caller uses them.
QString write_file(const QString& folder, const QString& name, const QByteArray& bytes)
{
    const QString path = QDir(folder).filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

// scans stands for the place a user picks images from, folder for the service's own storage. The
// member initialisers make both anew for each object.
struct Leaves {
    QString scans = make_temp_folder(QStringLiteral("scans"));
    QString folder = make_temp_folder(QStringLiteral("leaves"));
};

TEST(CheckPrintTemplate, StoredTextFallsBackToDefaultsKeyByKey)
{
    EXPECT_EQ(check_print_template_from_json(QStringLiteral("{not json")), DEFAULT_TEMPLATE());
    // Valid JSON that is not an object is treated like broken text: the whole default comes back.
    EXPECT_EQ(check_print_template_from_json(QStringLiteral("[1, 2]")), DEFAULT_TEMPLATE());

    // One text mixes good and bad parts. The numeric width is taken, the height given as a word
    // falls back to 85, and the unknown field "other" does no harm to the rest.
    const CheckPrintTemplate t = check_print_template_from_json(QStringLiteral(
        R"({"width_mm": 175, "height_mm": "wide", "fields": {"payee": {"x": 30}, "other": {"x": 1},)"
        R"( "date": {"x": 9999, "font": 1}}, "images": ["/elsewhere/a.png", "../b.png", ".."]})"));
    EXPECT_EQ(t.width_mm, 175.0);
    EXPECT_EQ(t.height_mm, 85.0);
    const int payee = check_print_field_index(QStringLiteral("payee"));
    EXPECT_EQ(t.fields[payee].x, 30.0);
    EXPECT_EQ(t.fields[payee].y, 29.0);  // the missing key keeps its default
    EXPECT_TRUE(t.fields[payee].auto_width);
    const int date = check_print_field_index(QStringLiteral("date"));
    EXPECT_EQ(t.fields[date].x, 250.0);  // brought into its box's range
    // Font size 1 is raised to 6, the low end, just as x = 9999 above is lowered to 250.
    EXPECT_EQ(t.fields[date].font, 6.0);
    // Only file names survive: a stored path never leads out of the leaf folder.
    EXPECT_EQ(t.images, (QStringList{"a.png", "b.png"}));

    CheckPrintTemplate changed = DEFAULT_TEMPLATE();
    changed.font_family = QStringLiteral("وزیر");
    changed.fields[payee] = {.x = -12.5, .y = 31, .width = 120, .font = 12, .auto_width = true};
    // Writing and reading back must lose nothing, including a negative x, a non-Latin font name
    // and a changed width.
    EXPECT_EQ(check_print_template_from_json(check_print_template_to_json(changed)), changed);
}

TEST(CheckPrintService, SavesUnderTheAccountKeyAndLoadsItBack)
{
    auto db = shared_store(QStringLiteral("check-print"));
    const Leaves leaves;
    CheckPrintService service(db, owner_guard(), leaves.folder);
    EXPECT_EQ(service.load_template(7), DEFAULT_TEMPLATE());

    CheckPrintTemplate t = DEFAULT_TEMPLATE();
    t.offset_x = 2.5;
    service.save_template(7, t);
    // The setting is read past the service to fix the key's form and the compact JSON, with no
    // space after the colon. Layouts already stored depend on both.
    EXPECT_TRUE(db->get_setting(QStringLiteral("check_print_template_account_7")).contains("\"offset_x\":2.5"));
    EXPECT_EQ(service.load_template(7), t);
    EXPECT_EQ(service.load_template(8), DEFAULT_TEMPLATE());

    db->set_setting(QStringLiteral("check_print_template_account_8"), QStringLiteral("{broken"));
    EXPECT_EQ(service.load_template(8), DEFAULT_TEMPLATE());
}

TEST(CheckPrintService, TheSameScanTwiceGivesOneFile)
{
    const Leaves leaves;
    CheckPrintService service(shared_store(QStringLiteral("check-print")), owner_guard(), leaves.folder);
    const QString scan = write_file(leaves.scans, QStringLiteral("Mellat Leaf.JPG"), "leaf bytes");
    const QString first = service.store_image(3, scan);
    // Storing the same bytes for the same account gives the same name again, so the second call
    // adds no file.
    EXPECT_EQ(service.store_image(3, scan), first);
    EXPECT_TRUE(first.startsWith(QStringLiteral("account-3-pharmacy-")));
    // The source ends in .JPG; the stored name has the extension in lower case.
    EXPECT_TRUE(first.endsWith(QStringLiteral(".jpg")));
    EXPECT_EQ(QDir(leaves.folder).entryList(QDir::Files | QDir::Hidden).size(), 1);
    // "leaf bytes" is 10 bytes long, so the size shows that the content arrived whole.
    EXPECT_EQ(QFileInfo(service.image_file(first)).size(), 10);

    // webp is kept, while gif, exe and a missing extension all become .png in the stored name.
    const struct { const char* name; const char* extension; } cases[] = {
        {"scan.webp", ".webp"}, {"scan.gif", ".png"}, {"scan", ".png"}, {"scan.exe", ".png"}};
    for (const auto& c : cases) {
        // Each file's content is its own name, so no two cases share the same bytes.
        const QString copy = service.store_image(3, write_file(leaves.scans, c.name, c.name));
        EXPECT_TRUE(copy.endsWith(QLatin1String(c.extension))) << c.name;
    }
    // Comparing 20 characters checks the fixed opening of the message and leaves the rest of it
    // free.
    EXPECT_EQ(refusal_of([&] { service.store_image(3, leaves.scans + "/missing.png"); }).left(20),
              QStringLiteral("ذخیره تصویر انجام نشد: ").left(20));
}

TEST(CheckPrintService, DeletesOnlyItsOwnCopiesInsideTheFolder)
{
    const Leaves leaves;
    auto db = shared_store(QStringLiteral("check-print"));
    CheckPrintService service(db, owner_guard(), leaves.folder);
    // A second service with a different database works in the same leaf folder. The same scan for
    // the same account must still get another name, or one store could delete the other's copy.
    CheckPrintService other(std::make_shared<Database>(make_temp_folder(QStringLiteral("other")) + "/0f3a.db"), owner_guard(),
                            leaves.folder);
    const QString scan = write_file(leaves.scans, QStringLiteral("leaf.png"), "same scan");
    const QString mine = service.store_image(3, scan);
    const QString theirs = other.store_image(3, scan);
    ASSERT_NE(mine, theirs);

    const QString outside = write_file(leaves.scans, QStringLiteral("account-3-pharmacy-x.png"), "keep");
    // Three deletions that must quietly do nothing: a copy made by the other store, a path leading
    // out of the folder to a file with a fitting prefix, and an own copy asked for under account 4
    // instead of 3.
    service.delete_image(3, theirs);
    service.delete_image(3, QStringLiteral("../scans/account-3-pharmacy-x.png"));
    service.delete_image(4, mine);
    EXPECT_FALSE(service.image_file(theirs).isEmpty());
    EXPECT_TRUE(QFileInfo::exists(outside));
    EXPECT_FALSE(service.image_file(mine).isEmpty());
    EXPECT_TRUE(service.image_file(QStringLiteral("../scans/leaf.png")).isEmpty());

    CheckPrintTemplate t = DEFAULT_TEMPLATE();
    t.images = {mine, theirs};
    t.image_path = mine;
    service.save_template(3, t);
    // Deleting an image also updates the saved layout: its name leaves the image list and the
    // chosen image_path is cleared, while the other entry stays.
    service.delete_image(3, mine);
    EXPECT_TRUE(service.image_file(mine).isEmpty());
    const CheckPrintTemplate loaded = service.load_template(3);
    EXPECT_EQ(loaded.images, QStringList{theirs});
    EXPECT_TRUE(loaded.image_path.isEmpty());
}

TEST(CheckPrintService, ChangesNeedTheChequesRight)
{
    const Leaves leaves;
    CheckPrintService service(shared_store(QStringLiteral("check-print")), guard_of(QStringLiteral("viewer")), leaves.folder);
    EXPECT_FALSE(service.can_manage());
    // The scan really exists, so the refusal below cannot be blamed on a missing file.
    const QString scan = write_file(leaves.scans, QStringLiteral("leaf.png"), "x");
    EXPECT_THROW(service.save_template(1, DEFAULT_TEMPLATE()), PermissionError);
    EXPECT_THROW(service.store_image(1, scan), PermissionError);
    EXPECT_THROW(service.delete_image(1, QStringLiteral("a.png")), PermissionError);
    // A try block is used instead of EXPECT_THROW because the message is compared as well as the
    // type.
    try {
        service.require_printing();
        ADD_FAILURE() << "a view-only user may print";
    } catch (const PermissionError& e) {
        EXPECT_EQ(e.message(), PERMISSION_DENIED_MESSAGE);
    }
    // The refused store_image must not have copied anything before it threw.
    EXPECT_TRUE(QDir(leaves.folder).isEmpty());
    const CheckPrintService owner(shared_store(QStringLiteral("check-print")), owner_guard(), leaves.folder);
    EXPECT_TRUE(owner.can_manage());
    EXPECT_NO_THROW(owner.require_printing());
}

}  // namespace
