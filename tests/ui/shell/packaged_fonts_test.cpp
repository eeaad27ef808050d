// The packaged fonts draw every character of the interface's texts: the
// labels, titles, buttons and fields of the shell's windows, and the symbols
// the pages' labels use.

#include "app/application/pharmacy_opener.h"
#include "app/application/services/auth_service.h"
#include "app/application/services/pharmacy_service.h"
#include "app/core/paths.h"
#include "support/catalog_builders.h"
#include "app/infrastructure/repositories/pharmacy_repository.h"
#include "ui/shell/app_startup.h"
#include "ui/shell/change_password_dialog.h"
#include "ui/shell/first_admin_dialog.h"
#include "ui/shell/login_dialog.h"
#include "ui/shell/main_window.h"
#include "ui/users/pharmacies_dialog.h"
#include "ui/users/pharmacy_form_dialog.h"
#include "ui/users/user_form_dialog.h"
#include "ui/users/users_dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRawFont>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <vector>

namespace {
// Takes each .ttf file of assets/fonts twice. Registering it with QFontDatabase makes it available
// to the widgets, and the QRawFont answers for that file alone. An ordinary QFont could fall back
// to a font of the system and so hide a character the packaged files lack.
std::vector<QRawFont> packaged_fonts()
{
    std::vector<QRawFont> fonts;
    const QDir folder(resource_path({QStringLiteral("assets"), QStringLiteral("fonts")}));
    for (const QString& file : folder.entryList({QStringLiteral("*.ttf")}, QDir::Files)) {
        EXPECT_GE(QFontDatabase::addApplicationFont(folder.filePath(file)), 0) << file.toStdString();
        // The pixel size of 12 has no bearing on which characters a font supports.
        fonts.emplace_back(folder.filePath(file), 12);
    }
    return fonts;
}

// Appends the texts the window holds at this moment. findChildren searches the whole tree below
// it, so hidden pages and nested panels count as well. Of a field only the placeholder is taken,
// and of a table only the column headers.
void collect(QWidget& window, QStringList& texts)
{
    texts << window.windowTitle();
    for (QLabel* label : window.findChildren<QLabel*>()) texts << label->text();
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>()) texts << button->text() << button->toolTip();
    for (QLineEdit* field : window.findChildren<QLineEdit*>()) texts << field->placeholderText();
    for (QComboBox* box : window.findChildren<QComboBox*>())
        for (int i = 0; i < box->count(); ++i) texts << box->itemText(i);
    for (QListWidget* list : window.findChildren<QListWidget*>())
        for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
    // horizontalHeaderItem returns null for a column without a header item, so the tables read
    // here need one set for each column.
    for (QTableWidget* table : window.findChildren<QTableWidget*>())
        for (int c = 0; c < table->columnCount(); ++c) texts << table->horizontalHeaderItem(c)->text();
}
}  // namespace

TEST(PackagedFonts, CoverEveryCharacterOfTheInterfaceTexts)
{
    const std::vector<QRawFont> fonts = packaged_fonts();
    // Ends the test when the fonts folder was not found; with no fonts at all, each character
    // would be reported as missing.
    ASSERT_GE(fonts.size(), 6u);

    auto pharmacies = std::make_shared<PharmacyService>(std::make_shared<PharmacyRepository>(fresh_catalog_path()));
    auto auth = open_user_accounts(*pharmacies);
    QStringList texts;
    {
        // Read in a scope of its own while the catalog has no owner yet, which is the state this
        // dialog is for.
        FirstAdminDialog first(auth);
        collect(first, texts);
    }
    auth->bootstrap_owner(QStringLiteral("مریم احمدی"), QStringLiteral("maryam"), QStringLiteral("secret"));
    auto session = std::make_shared<const UserSession>(auth->authenticate(QStringLiteral("maryam"), QStringLiteral("secret")));
    pharmacies->sign_in(session);
    LoginDialog login(auth);
    ChangePasswordDialog change(auth, *session, true);
    UserFormDialog form(pharmacies->list(true), std::nullopt);
    UsersDialog users(auth, pharmacies->list(true), *session);
    PharmacyFormDialog pharmacy_form(std::nullopt);
    PharmaciesDialog pharmacies_dialog(pharmacies);
    MainWindow window(pharmacies, CloudContext{}, session, auth);
    // The list's type is written out because the pointers have different types, from which it
    // could not be deduced. The windows are read as built, without being shown.
    for (QWidget* w : std::initializer_list<QWidget*>{&login, &change, &form, &users, &pharmacy_form, &pharmacies_dialog, &window})
        collect(*w, texts);
    // Symbols the pages' labels use beside the shell's own.
    texts << QStringLiteral("← ↳ ↶ ↻ ⇄ ⇆ ⋯ ⌫ ▣ ▤ ▧ ▲ ▼ ○ ● ◫ ◷ ☷ ⚙ ⚠ ✎ ✓ ❯ ۹۹+ ٬ « » — •");

    QStringList missing;
    const QString all = texts.join(QLatin1Char(' '));
    // Neither of these two characters is in the symbols appended above, so finding them shows that
    // collect reached the windows' texts. Without this, an empty collection would pass.
    EXPECT_TRUE(all.contains(QChar(0xFF0B)));  // "＋ کاربر جدید", "＋ افزودن داروخانه"
    EXPECT_TRUE(all.contains(QChar(0x2630)));  // the menu button
    for (const QChar ch : all) {
        // Format characters such as the zero-width non-joiner (U+200C) draw nothing. A QChar is a
        // single UTF-16 unit, so half of a surrogate pair cannot be looked up by itself.
        if (ch.isSpace() || ch.category() == QChar::Other_Format || ch.isSurrogate()) continue;
        bool drawn = false;
        // One font that has the character is enough.
        for (const QRawFont& font : fonts) drawn = drawn || font.supportsCharacter(ch);
        if (!drawn && !missing.contains(ch)) missing << QString(ch);
    }
    EXPECT_TRUE(missing.isEmpty()) << missing.join(QLatin1Char(' ')).toStdString();
}

TEST(PackagedFonts, TheApplicationFontFallsBackToThePackagedSymbols)
{
    apply_application_look(*qApp);
    // The family list of the application font holds mere names, so the second check makes sure
    // that the symbol font is really registered under that name.
    EXPECT_TRUE(QApplication::font().families().contains(SYMBOL_FONT_FAMILY));
    EXPECT_TRUE(QFontDatabase::families().contains(SYMBOL_FONT_FAMILY));
    // The window system would append the display name to every window's title.
#if !defined(Q_OS_MACOS)
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
#endif
}
