// Renders the cheque screens in the application's real look. The pictures go
// to KALVENTORA_CHEQUE_SHOTS when set (for a person to look at), else to a temp
// folder; the test pins the right-to-left order of the wizard's steps.

#include "ui/support/screen_shots.h"
#include "ui/checks/check_calendar_day_dialog.h"
#include "ui/checks/check_calendar_dialog.h"
#include "ui/checks/check_details_dialog.h"
#include "ui/checks/check_edit_dialog.h"
#include "ui/checks/check_plan_dialog.h"
#include "ui/checks/check_status_dialog.h"
#include "ui/checks/check_year_calendar_dialog.h"
#include "ui/checks/checks_page.h"

#include "app/core/local_dates.h"
#include "support/test_environment.h"
#include "ui/shell/app_startup.h"
#include "ui/checks/cheque_screen_fixture.h"
#include "ui/widgets/form_alignment.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>

namespace {
// Fills a test database with two payment plans, moves some of their cheques to other statuses,
// then builds each cheque dialog and the page from that data and saves a picture of it. The order
// matters: the plans are created before the status updates, and the cheque list is read again
// afterwards so the dialogs get the new statuses. Nearly everything here is for the eye; the
// expectations cover the font family and the positions of the wizard's step labels.
void save_cheque_shot(QWidget& widget, const QString& name) { save_screen(widget, "KALVENTORA_CHEQUE_SHOTS", name); }

// Dates are counted from today, so the pictures show the same mix of past, present and future
// cheques on whatever day the test runs. A negative count gives a past date.
QString cheque_due_in(qint64 days) { return local_key_text(add_days_key(today_local_key(), days)); }

class ChequeScreens : public ChequeScreenTest {};

TEST_F(ChequeScreens, RenderRightToLeftInThePackagedFont)
{
    // The look is applied before the first widget exists. A wrong font family fails the test but
    // does not stop it, so the pictures are still written for inspection.
    const QString family = apply_application_look(*qApp);
    install_form_alignment(qApp);
    EXPECT_TRUE(family.startsWith(QStringLiteral("Vazirmatn"))) << family.toStdString();

    const qint64 bank = add_account(*db, QStringLiteral("بانک ملت شعبه مرکزی"), QStringLiteral("bank"), 90'000'000);
    const qint64 alborz = add_company(*db, QStringLiteral("پخش البرز"));
    const qint64 darou = add_company(*db, QStringLiteral("داروگستر رازی"));
    std::vector<qint64> invoices;
    // Gives F-101 for 4,250,000, F-102 for 8,500,000 and F-103 for 12,750,000.
    for (int i = 1; i <= 3; ++i)
        invoices.push_back(add_invoice(*db, alborz, QStringLiteral("F-%1").arg(100 + i), 4'250'000 * i));
    const qint64 other = add_invoice(*db, darou, QStringLiteral("R-7"), 12'000'000);
    CheckPlanValues plan = plan_values(alborz, bank, {invoices[0], invoices[1]}, {});
    // Three cheques of 3,000,000 and a last one of 3,750,000 add up to 12,750,000, the sum of the
    // first two invoices. They fall due 3 days ago and in 1, 5 and 9 days. Keep the total equal
    // when changing the amounts.
    for (int i = 0; i < 4; ++i)
        plan.checks.push_back({QStringLiteral("۸۸۲%1").arg(i), cheque_due_in(-3 + i * 4), i == 3 ? 3'750'000 : 3'000'000});
    container->check_service->create_plan(plan);
    CheckPlanValues second = plan_values(darou, bank, {other}, {});
    second.checks = {{QStringLiteral("55101"), cheque_due_in(0), 5'000'000}, {QStringLiteral("55102"), cheque_due_in(12), 7'000'000}};
    container->check_service->create_plan(second);
    std::vector<ManagedCheck> all = container->check_service->list();
    // One cheque goes through delivered to cleared and a second to returned, which gives the
    // details dialogs below one cheque of each kind.
    container->check_service->update_status(all[0].id, "delivered",
                                            CheckStatusDetails{.delivery_date = cheque_due_in(-5), .recipient_name = "کریمی"});
    container->check_service->update_status(all[0].id, "cleared", CheckStatusDetails{});
    container->check_service->update_status(all[1].id, "returned", CheckStatusDetails{.return_notes = "کسری موجودی"});
    all = container->check_service->list();

    CheckPlanDialog wizard(*container, invoices[2]);
    wizard.resize(1180, 720);
    save_cheque_shot(wizard, QStringLiteral("wizard-1-invoices"));
    QWidget* first_step = wizard.findChildren<QLabel*>(QStringLiteral("checkStep")).first();
    QWidget* last_step = wizard.findChildren<QLabel*>(QStringLiteral("checkStep")).last();
    // Both positions are mapped into the wizard's coordinates, where a larger x lies further
    // right, so the first step must stand to the right of the last.
    EXPECT_GT(first_step->mapTo(&wizard, QPoint()).x(), last_step->mapTo(&wizard, QPoint()).x());
    wizard.set_invoice_selected(invoices[1], true);
    wizard.go_next();
    // The count comes first because the loop below fills number fields 0 to 3.
    wizard.count_box()->setValue(4);
    wizard.bank_field()->setText(QStringLiteral("ملت"));
    for (int r = 0; r < 4; ++r) wizard.number_field(r)->setText(QStringLiteral("۷۷۰%1").arg(r + 1));
    wizard.enter_amount(0, 6'000'000);
    save_cheque_shot(wizard, QStringLiteral("wizard-2-split"));
    wizard.go_next();
    save_cheque_shot(wizard, QStringLiteral("wizard-3-review"));

    // The dereference needs a match, which the returned update and the reloaded list provide.
    const ManagedCheck returned = *std::find_if(all.begin(), all.end(), [](const ManagedCheck& c) {
        return c.status == "returned";
    });
    for (const char* status : {"delivered", "cleared", "returned", "waiting"}) {
        CheckStatusDialog dialog(all.back(), QString::fromLatin1(status));
        save_cheque_shot(dialog, QStringLiteral("status-%1").arg(QString::fromLatin1(status)));
    }
    CheckEditDialog edit(all.front());
    save_cheque_shot(edit, QStringLiteral("edit"));
    for (const ManagedCheck& c : all)
        if (c.status == "cleared") {
            CheckDetailsDialog details(container->check_service, c);
            save_cheque_shot(details, QStringLiteral("details-cleared"));
        }
    CheckDetailsDialog details(container->check_service, returned);
    save_cheque_shot(details, QStringLiteral("details-returned"));

    CheckCalendarDialog calendar(container->check_service);
    save_cheque_shot(calendar, QStringLiteral("calendar-month"));
    // The calendar is the parent of this dialog and the next. All are locals, so the children are
    // destroyed before their parent and Qt does not delete them a second time.
    CheckYearCalendarDialog year(calendar.shown_year(), &calendar);
    save_cheque_shot(year, QStringLiteral("calendar-year"));
    CheckCalendarDayDialog day(container->check_service, cheque_due_in(0), {all.back()}, &calendar);
    save_cheque_shot(day, QStringLiteral("calendar-day"));

    // The sizes work out to 1126 × 708 and 1680 × 1020. File names carry just the width, so two
    // sizes with equal widths would share a name.
    for (const QSize size : {QSize(1366 - 240, 768 - 60), QSize(1920 - 240, 1080 - 60)}) {
        ChecksPage page(*container);
        page.resize(size);
        save_cheque_shot(page, QStringLiteral("page-%1").arg(size.width()));
    }
}

}  // namespace
