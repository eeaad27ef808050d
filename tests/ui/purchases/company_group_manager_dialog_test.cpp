/*
 * Drives the supplier group dialog through its table, its buttons and its public actions over a
 * real supplier service. Names come either from an asker set on the dialog or, where none is set,
 * from the text_input seam. After each change the tests look the row up again by name and read its
 * cells, so they check what the dialog shows and not just what was stored.
 */
#include "ui/purchases/company_group_manager_dialog.h"

#include "support/qstring_printing.h"
#include "ui/purchases/purchase_books.h"
#include "ui/styles/styles.h"
#include "ui/support/ui_look.h"
#include "ui/widgets/ui_seams.h"

#include <QApplication>
#include <QPushButton>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace {
// Reads the name from column 3 and gives -1 when no row has it. Callers look up again after a
// change, because the table may have been rebuilt and a kept row number could point to another
// group.
int row_named(const CompanyGroupManagerDialog& dialog, const QString& name)
{
    for (int row = 0; row < dialog.table()->rowCount(); ++row)
        if (dialog.table()->item(row, 3)->text() == name) return row;
    return -1;
}

// Makes an asker that ignores the prompt and returns the same name each time; nullopt stands for a
// cancelled prompt.
CompanyGroupManagerDialog::NameAsker answer(std::optional<QString> name)
{
    return [name](QWidget*, const QString&, const QString&, const QString&) { return name; };
}
}  // namespace

TEST(CompanyGroupManagerDialog, AddsRenamesAndSwitchesGroupsThroughTheSupplierService)
{
    PurchaseBooks books;
    CompanyGroupManagerDialog dialog(books.container->company_service);
    // The store may already hold groups, so the test counts from here instead of from zero.
    const int before = dialog.table()->rowCount();

    // A name of blanks and a cancelled prompt must both leave the table as it was.
    dialog.set_name_asker(answer(QStringLiteral("   ")));
    dialog.add_group();
    dialog.set_name_asker(answer(std::nullopt));
    dialog.add_group();
    EXPECT_EQ(dialog.table()->rowCount(), before);

    dialog.set_name_asker(answer(QStringLiteral("شمال")));
    dialog.add_group();
    dialog.set_name_asker(answer(QStringLiteral("جنوب")));
    dialog.add_group();
    ASSERT_EQ(dialog.table()->rowCount(), before + 2);
    // This group and its supplier are made through the service, behind the dialog's back, so the
    // table needs the refresh below to show them.
    const qint64 north = books.container->company_service->create_group(QStringLiteral("موقت"));
    books.container->company_service->create({.name = QStringLiteral("پخش"), .group_id = north});
    dialog.refresh();

    // A group holding a supplier goes off and on; its count stays; inactive groups stay listed.
    int row = row_named(dialog, QStringLiteral("موقت"));
    ASSERT_GE(row, 0);
    EXPECT_EQ(dialog.table()->item(row, 2)->text(), QStringLiteral("۱"));
    // The button sits inside a holder widget in the cell, so it is searched for by object name
    // under that widget.
    QPushButton* state = dialog.table()->cellWidget(row, 0)->findChild<QPushButton*>(QStringLiteral("categoryActiveButton"));
    ASSERT_NE(state, nullptr);
    // The tooltip names the action to come, not the state: an active group offers to be switched
    // off.
    EXPECT_EQ(state->toolTip(), QStringLiteral("غیرفعال کردن"));
    state->click();
    row = row_named(dialog, QStringLiteral("موقت"));
    EXPECT_EQ(dialog.table()->item(row, 1)->text(), QStringLiteral("غیرفعال"));
    EXPECT_EQ(dialog.table()->item(row, 2)->text(), QStringLiteral("۱"));
    // Switches back by calling toggle directly, so both the click and the method are covered.
    dialog.toggle(row);
    EXPECT_EQ(dialog.table()->item(row_named(dialog, QStringLiteral("موقت")), 1)->text(), QStringLiteral("فعال"));

    // Renaming to a taken name shows the store's message and keeps the old name.
    WarningLog log;
    // This name was added above and is taken, so the rename has to fail.
    dialog.set_name_asker(answer(QStringLiteral("جنوب")));
    dialog.edit_group(row_named(dialog, QStringLiteral("شمال")));
    ASSERT_EQ(log.shown.size(), 1);
    EXPECT_TRUE(log.shown[0].startsWith(QStringLiteral("گروه شرکتها|")));
    EXPECT_GE(row_named(dialog, QStringLiteral("شمال")), 0);
    dialog.set_name_asker(answer(QStringLiteral("شمال غرب")));
    dialog.edit_group(row_named(dialog, QStringLiteral("شمال")));
    EXPECT_GE(row_named(dialog, QStringLiteral("شمال غرب")), 0);
}

TEST(CompanyGroupManagerDialog, TheRenamePromptOfTheSeamStartsFromTheGroupsName)
{
    PurchaseBooks books;
    books.container->company_service->create_group(QStringLiteral("شرق"));
    CompanyGroupManagerDialog dialog(books.container->company_service);
    std::vector<TextQuestion> asked;
    // Puts the seams back even when an ASSERT leaves the test early. It is declared after asked
    // and so destroyed first, which means the lambda below never outlives the vector it refers to.
    struct Restore {
        ~Restore() { reset_ui_seams(); }
    } restore;
    ui_seams().text_input = [&asked](QWidget*, const TextQuestion& q) -> std::optional<QString> {
        asked.push_back(q);
        return QStringLiteral("شرق دور");
    };
    dialog.edit_group(row_named(dialog, QStringLiteral("شرق")));
    ASSERT_EQ(asked.size(), 1u);
    // The prompt opens with the current name, so the user edits it instead of typing it anew.
    EXPECT_EQ(asked[0].initial, QStringLiteral("شرق"));
    EXPECT_FALSE(asked[0].hidden);
    EXPECT_FALSE(asked[0].multi_line);
    EXPECT_GE(row_named(dialog, QStringLiteral("شرق دور")), 0);
}

TEST(CompanyGroupManagerDialog, WithoutTheSupplierRightOnlyTheListShows)
{
    PurchaseBooks books(QStringLiteral("viewer"));
    CompanyGroupManagerDialog dialog(books.container->company_service);
    // Without a row the missing cell widget below would prove nothing.
    ASSERT_GT(dialog.table()->rowCount(), 0);
    // This cell holds the state button for a user who may change groups; a viewer gets no widget
    // there.
    EXPECT_EQ(dialog.table()->cellWidget(0, 0), nullptr);
    for (QPushButton* button : dialog.findChildren<QPushButton*>())
        if (button->objectName() == QStringLiteral("primaryButton")) EXPECT_TRUE(button->isHidden());
}

TEST(CompanyGroupManagerDialog, TheStateButtonIsAWholePillInsideItsCell)
{
    qApp->setStyleSheet(app_style_sheet(load_packaged_font()));
    PurchaseBooks books;
    // One group is switched off so that the inactive look is measured too.
    books.container->company_service->set_group_active(books.container->company_service->create_group(QStringLiteral("موقت")),
                                                        false);
    CompanyGroupManagerDialog dialog(books.container->company_service);
    dialog.show();
    // Geometry is final only after the shown dialog has handled its layout events.
    QApplication::processEvents();
    int seen = 0;
    for (const char* name : {"categoryActiveButton", "categoryInactiveButton"}) {
        for (QPushButton* state : dialog.findChildren<QPushButton*>(QString::fromLatin1(name))) {
            ++seen;
            // The round ends of the sheet's pill need a button at least as wide as it is high.
            EXPECT_GE(state->width(), state->height()) << name;
            EXPECT_TRUE(state->parentWidget()->rect().contains(state->geometry())) << name;
        }
    }
    // One pill for each row. This also catches the case where the loops found no button and so
    // checked nothing.
    EXPECT_EQ(seen, dialog.table()->rowCount());
    qApp->setStyleSheet(QString());
}
