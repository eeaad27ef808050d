/*
 * Drives the suppliers page, its form, profile and group manager against a store and checks the
 * Persian texts they show. Suppliers are made through the service, while invoices and cheques go
 * straight into the store, so a page shows them only after refresh(). Message boxes are answered
 * by lambdas in the global ui_seams(), and real modal dialogs by a timer that has to be armed
 * before the call that opens them.
 */
#include "ui/suppliers/companies_page.h"
#include "ui/suppliers/company_details_dialog.h"
#include "ui/suppliers/company_dialog.h"
#include "ui/purchases/company_group_manager_dialog.h"

#include "app/application/services/company_service.h"
#include "app/infrastructure/repositories/company_repository.h"
#include "app/infrastructure/purchases/supplier_store.h"
#include "app/infrastructure/sqlite_database.h"
#include "ui/widgets/form_widgets.h"
#include "ui/widgets/ui_seams.h"

#include "support/catalog_builders.h"
#include "support/purchase_builders.h"
#include "support/qstring_printing.h"
#include "support/store_rows.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>

#include <QTest>

#include <gtest/gtest.h>

namespace {

// Runs `action` on the next modal dialog that opens.
void on_next_supplier_modal(std::function<void(QWidget*)> action)
{
    // A modal dialog blocks its caller in a nested event loop, so the action has to come from a
    // timer that this loop still serves. Call this before the line that opens the dialog.
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) return;
        // Stopped before the action runs, so events processed inside the action can't start it a
        // second time.
        timer->stop();
        timer->deleteLater();
        action(modal);
    });
    timer->start();
}

// Members initialise in the order written: service and bank both use db, so db stays first.
struct Suppliers : ::testing::Test {
    std::shared_ptr<Database> db = shared_store(QStringLiteral("suppliers-page"));
    std::shared_ptr<CompanyService> service =
        std::make_shared<CompanyService>(std::make_shared<CompanyRepository>(db), owner_guard());
    qint64 bank = add_account(*db, QStringLiteral("ملت"), QStringLiteral("bank"), 0);
    // Holds the last warning as "title|text" and stays empty while none was raised.
    QString warned;

    void SetUp() override
    {
        // Records the warning instead of opening a box that would wait for a click. The lambda
        // captures this fixture, so TearDown has to drop it before the fixture is gone.
        ui_seams().warning = [this](QWidget*, const QString& title, const QString& text) { warned = title + "|" + text; };
    }
    void TearDown() override { reset_ui_seams(); }

    QStringList column(const QTableWidget* table, int c) const
    {
        // Reads the rows in their displayed order, so the result also shows the current sorting.
        // Every cell of the column needs an item, as item() gives null for an unset cell.
        QStringList texts;
        for (int r = 0; r < table->rowCount(); ++r) texts.append(table->item(r, c)->text());
        return texts;
    }
};

TEST_F(Suppliers, CardsIgnoreFiltersAndDropADeactivatedSupplier)
{
    const qint64 alborz = service->create({.name = "البرز", .mobile = "09120000000"});
    const qint64 dana = service->create({.name = "دانا", .phone = "021-1"});
    add_invoice(*db, alborz, "A-1", 1000);
    add_legacy_check(*db, add_invoice(*db, dana, "D-1", 400), bank, "77", 150, QStringLiteral("delivered"));

    CompaniesPage page(service);
    page.refresh();
    // Reads the labels anew on each call, so the same lambda serves before and after every change.
    const auto cards = [&] {
        return QStringList{page.active_summary()->text(), page.debt_summary()->text(), page.invoice_summary()->text(),
                           page.check_summary()->text()};
    };
    // Two active suppliers, 1000 + 400 = 1400 owed, two invoices and one cheque of 150. The
    // delivered cheque counts on its own card and isn't taken off the debt.
    const QStringList all{"۲", "۱٬۴۰۰ ریال", "۲", "۱۵۰ ریال"};
    EXPECT_EQ(cards(), all);
    page.search()->setText(QStringLiteral("دانا"));
    EXPECT_EQ(page.table()->rowCount(), 1);
    EXPECT_EQ(cards(), all);
    // The search text is still set, so both filters apply here: the one supplier that matches the
    // name is active and drops out.
    page.status_filter()->setCurrentIndex(page.status_filter()->findData("inactive"));
    EXPECT_EQ(page.table()->rowCount(), 0);
    EXPECT_EQ(cards(), all);

    page.search()->clear();
    page.status_filter()->setCurrentIndex(page.status_filter()->findData("active"));
    // A "no" to the question must leave the supplier active and the cards as they were.
    ui_seams().question = [](QWidget*, const QString&, const QString&) { return false; };
    page.toggle_company(dana, true);
    EXPECT_EQ(cards(), all);
    QString asked;
    ui_seams().question = [&](QWidget*, const QString& title, const QString& text) {
        asked = title + "|" + text;
        return true;
    };
    page.toggle_company(dana, true);
    EXPECT_EQ(asked, "غیرفعالکردن شرکت|آیا شرکت انتخابشده غیرفعال شود؟ سوابق مالی آن حذف نمیشود.");
    // Dana's 400, its invoice and its cheque of 150 leave the totals along with it, so only the
    // 1000 of the other supplier remains.
    EXPECT_EQ(cards(), (QStringList{"۱", "۱٬۰۰۰ ریال", "۱", "۰ ریال"}));
    EXPECT_EQ(column(page.table(), 0), QStringList{"البرز"});
}

TEST_F(Suppliers, RowsShowTheirFiguresAndSortByAmount)
{
    // These three cover the contact and term columns: both numbers with a term of 0, a phone alone
    // with 45 days, and neither number nor term.
    const qint64 a = service->create({.name = "الف", .phone = "021-2", .mobile = "0912", .default_due_days = 0});
    const qint64 b = service->create({.name = "ب", .phone = "021-3", .default_due_days = 45});
    const qint64 c = service->create({.name = "پ"});
    add_invoice(*db, a, "1", 9);
    add_invoice(*db, b, "2", 100);
    add_invoice(*db, c, "3", 20);

    CompaniesPage page(service);
    page.refresh();
    QTableWidget* table = page.table();
    ASSERT_EQ(table->rowCount(), 3);
    EXPECT_EQ(column(table, 0), (QStringList{"پ", "ب", "الف"}));  // the name column, descending at first
    table->sortByColumn(0, Qt::AscendingOrder);
    // The mobile number wins over the phone, the phone fills in when there is no mobile, and a
    // dash stands for neither.
    EXPECT_EQ(column(table, 3), (QStringList{"0912", "021-3", "—"}));
    // A term of 0 days reads as a dash, just like a term that was never set.
    EXPECT_EQ(column(table, 4), (QStringList{"—", "۴۵ روز", "—"}));
    EXPECT_EQ(column(table, 1), (QStringList{"بدون گروه", "بدون گروه", "بدون گروه"}));
    EXPECT_EQ(table->item(0, 8)->text(), "۰ چک · ۰ ریال");

    table->sortByColumn(7, Qt::AscendingOrder);
    // Sorting goes by the amount and not by its text: as text, 100 would come before 20 and 20
    // before 9.
    EXPECT_EQ(column(table, 7), (QStringList{"۹ ریال", "۲۰ ریال", "۱۰۰ ریال"}));
    // Ids have to follow the sorted rows: 9 belongs to the first supplier and 100 to the second.
    // Row 3 is past the end of three rows and gives no id.
    EXPECT_EQ(page.company_id_at(0), a);
    EXPECT_EQ(page.company_id_at(2), b);
    EXPECT_EQ(page.company_id_at(3), std::nullopt);

    // A group made elsewhere joins the filter at the next visit, the choice kept.
    page.group_filter()->setCurrentIndex(1);
    // The choice is compared by its text, since a new group may shift the positions in the list.
    const QString chosen = page.group_filter()->currentText();
    db->suppliers().create_company_group(QStringLiteral("گروه تازه"));
    page.refresh();
    EXPECT_GE(page.group_filter()->findText(QStringLiteral("گروه تازه")), 0);
    EXPECT_EQ(page.group_filter()->currentText(), chosen);
}

TEST_F(Suppliers, FormRefusesABlankNameAndShowsNoTermAndNoDeactivatedGroup)
{
    CompanyDialog blank(service);
    EXPECT_EQ(blank.days_box()->text(), "بدون مهلت پیشفرض");
    blank.show();
    // A name made of spaces alone counts as blank, so the form warns, stays open and isn't
    // accepted.
    blank.name_field()->setText(QStringLiteral("   "));
    blank.save_button()->click();
    EXPECT_EQ(warned, "اطلاعات شرکت|نام شرکت پخش را وارد کنید.");
    EXPECT_TRUE(blank.isVisible());
    EXPECT_NE(blank.result(), QDialog::Accepted);

    const qint64 group = service->groups().front().id;
    const qint64 id = service->create({.name = "گروهدار", .group_id = group});
    // Deactivated after the supplier joined it, so the stored supplier still points to a group the
    // form no longer offers.
    db->suppliers().set_company_group_active(group, false);
    CompaniesPage page(service);
    page.refresh();
    on_next_supplier_modal([](QWidget* modal) {
        auto* form = qobject_cast<CompanyDialog*>(modal);
        ASSERT_TRUE(form);
        EXPECT_EQ(form->group_box()->currentText(), "بدون گروه");
        EXPECT_EQ(form->save_button()->text(), "ذخیره تغییرات");
        // Saving without touching anything writes the form's "no group" back, which is why the
        // supplier's group_id is empty afterwards.
        form->save_button()->click();
    });
    page.edit_company(id);
    EXPECT_EQ(service->get(id)->group_id, std::nullopt);
    EXPECT_EQ(page.table()->item(0, 1)->text(), "بدون گروه");
}

TEST_F(Suppliers, EnterInAFieldSavesTheForm)
{
    CompanyDialog form(service);
    form.show();
    EXPECT_TRUE(form.save_button()->isDefault());
    form.name_field()->setText(QStringLiteral("پخش هجرت"));
    // Return in a line edit reaches the dialog, which clicks its default button; hence the
    // isDefault() check before it.
    QTest::keyClick(form.name_field(), Qt::Key_Return);
    EXPECT_TRUE(warned.isEmpty()) << warned.toStdString();
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

TEST_F(Suppliers, ProfileShowsDetailsAndSendsTheJumpToPurchases)
{
    const qint64 id = service->create({.name = "پخش رازی", .phone = "021-5", .mobile = "0935"});
    // No status is given for this cheque, and the profile shows it as waiting for delivery.
    add_legacy_check(*db, add_invoice(*db, id, "R-1", 300), bank, "55", 300);
    CompanyDetailsDialog details(service->profile(id));
    QStringList values;
    // Gathers the text of every label, so the checks below don't depend on where the profile
    // places them.
    for (const QLabel* label : details.findChildren<QLabel*>()) values.append(label->text());
    EXPECT_TRUE(values.contains("021-5"));
    EXPECT_TRUE(values.contains("0935"));
    EXPECT_TRUE(values.contains("بدون مهلت"));
    EXPECT_EQ(details.windowTitle(), "پرونده پخش رازی");
    EXPECT_EQ(details.tabs()->tabText(0), "فاکتورها (۱)");
    EXPECT_EQ(details.tabs()->tabText(1), "چکها (۱)");
    EXPECT_EQ(details.checks_table()->item(0, 4)->text(), "در انتظار تحویل");

    CompaniesPage page(service);
    page.refresh();
    QSignalSpy jumps(&page, &ShellPage::openPurchasesRequested);
    bool closed = false;
    on_next_supplier_modal([&](QWidget* modal) {
        auto* dialog = qobject_cast<CompanyDetailsDialog*>(modal);
        ASSERT_TRUE(dialog);
        dialog->open_purchases();
        // Noted while the dialog is still at hand, because open_details_at() returns only after it
        // has closed.
        closed = !dialog->isVisible();
    });
    page.open_details_at(0);
    EXPECT_TRUE(closed);
    ASSERT_EQ(jumps.count(), 1);
    // The signal carries the supplier's id first and the name second.
    EXPECT_EQ(jumps.at(0).at(0).toLongLong(), id);
    EXPECT_EQ(jumps.at(0).at(1).toString(), "پخش رازی");
}

TEST_F(Suppliers, GroupManagerOpensForTheGroupRightAndThePageFollowsItsChanges)
{
    CompaniesPage page(service);
    page.refresh();
    QPushButton* button = page.groups_button();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("مدیریت گروهها"));
    EXPECT_EQ(button->objectName(), QStringLiteral("secondaryButton"));
    // The page is never shown, so isVisible() would be false in any case; isHidden() tells whether
    // the button itself was hidden.
    EXPECT_FALSE(button->isHidden());
    bool manager = false;
    // Takes the place of running the dialog, so nothing blocks. It adds a group as if the user had
    // done so and returns Rejected: the filter has to be reloaded whatever the result.
    page.set_dialog_runner([&](QDialog& dialog) {
        manager = qobject_cast<CompanyGroupManagerDialog*>(&dialog) != nullptr;
        service->create_group(QStringLiteral("شمال"));
        return int(QDialog::Rejected);
    });
    EXPECT_LT(page.group_filter()->findText(QStringLiteral("شمال")), 0);
    button->click();
    EXPECT_TRUE(manager);
    EXPECT_GE(page.group_filter()->findText(QStringLiteral("شمال")), 0);

    // Same repository under a viewer's guard, so only the rights differ between the two pages.
    CompaniesPage viewer(std::make_shared<CompanyService>(service->repository(), guard_of(QStringLiteral("viewer"))));
    EXPECT_TRUE(viewer.groups_button()->isHidden());
}

TEST(SupplierLabels, StatusesReadInThisPagesWords)
{
    // "partial" and "consignment" share one label, and a status outside the known ones, such as
    // "lost" or an empty text, reads as unknown.
    const std::pair<const char*, const char*> invoices[] = {
        {"unpaid", "تسویهنشده"}, {"partial", "پرداخت مرحلهای"}, {"consignment", "پرداخت مرحلهای"},
        {"check", "چک ثبتشده"}, {"settled", "تسویهشده"}, {"lost", "نامشخص"}};
    for (const auto& [status, label] : invoices) EXPECT_EQ(company_invoice_status_label(status), label) << status;
    const std::pair<const char*, const char*> checks[] = {
        {"waiting", "در انتظار تحویل"}, {"delivered", "تحویلشده"}, {"cleared", "وصولشده"}, {"returned", "برگشتی"},
        {"", "نامشخص"}};
    for (const auto& [status, label] : checks) EXPECT_EQ(company_check_status_label(status), label) << status;
}

}  // namespace
