/*
 * Runs the status, edit and details dialogs on one planned cheque and reads their widgets
 * directly, without showing a window. Each dialog is built from a ManagedCheck row, so a test can
 * change its copy of the row to reach a state without writing to the store. The two input dialogs
 * are driven by save(), whose outcome is read from last_shown(), result() and values().
 */
#include "ui/checks/check_details_dialog.h"
#include "ui/checks/check_edit_dialog.h"
#include "ui/checks/check_status_dialog.h"

#include "app/core/clock.h"
#include "app/core/local_dates.h"
#include "ui/checks/cheque_screen_fixture.h"

#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

namespace {

class ChequeDialogs : public ChequeScreenTest {
protected:
    qint64 bank = add_account(*db, QStringLiteral("ملت"), QStringLiteral("bank"), 10'000);
    qint64 supplier = add_company(*db, QStringLiteral("پخش البرز"));
    qint64 invoice = add_invoice(*db, supplier, QStringLiteral("F-1"), 500);

    // Stores a plan with one cheque of 500 and reads it back. front() is sure to be that cheque
    // only while the list holds no other, so call this before adding more.
    ManagedCheck planned()
    {
        container->check_service->create_plan(plan_values(supplier, bank, {invoice}, {{QStringLiteral("77"), 500}}));
        return container->check_service->list().front();
    }
};

TEST_F(ChequeDialogs, StatusDialogAsksForTheRecipientAndForAReason)
{
    const ManagedCheck row = planned();
    // Each status gets a fresh dialog that is saved with nothing filled in. Rejected is also the
    // result a QDialog starts with, so the check shows that save() did not accept.
    struct Case { const char* status; const char* warning; };
    for (const Case& c : {Case{"delivered", "اطلاعات تحویل|نام تحویلگیرنده را وارد کنید."},
                          Case{"returned", "توضیحات|دلیل این تغییر وضعیت را وارد کنید."},
                          Case{"waiting", "توضیحات|دلیل این تغییر وضعیت را وارد کنید."}}) {
        CheckStatusDialog dialog(row, QString::fromLatin1(c.status));
        dialog.save();
        EXPECT_EQ(last_shown(), QString::fromUtf8(c.warning)) << c.status;
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
    // Clearing needs no further input: its date starts at today, and the delivery date stays unset
    // instead of taking the same day.
    CheckStatusDialog cleared(row, QStringLiteral("cleared"));
    EXPECT_EQ(cleared.windowTitle(), "ثبت وضعیت وصولشده");
    cleared.save();
    EXPECT_EQ(cleared.result(), QDialog::Accepted);
    const CheckStatusDetails d = cleared.values();
    EXPECT_EQ(d.clearance_date, local_date_text(local_today()));
    EXPECT_FALSE(d.delivery_date.has_value());
}

TEST_F(ChequeDialogs, StatusDialogStartsFromWhatTheChequeHolds)
{
    ManagedCheck row = planned();
    row.delivery_date = QStringLiteral("1403/02/05");
    row.recipient_name = QStringLiteral("رضایی");
    CheckStatusDialog delivered(row, QStringLiteral("delivered"));
    EXPECT_EQ(delivered.recipient_field()->text(), "رضایی");
    EXPECT_EQ(local_date_text(delivered.date_field()->date()), "۱۴۰۳/۰۲/۰۵");
    // There is no month 13, so the stored text gives no date and the field falls back to today.
    row.delivery_date = QStringLiteral("1403/13/05");
    CheckStatusDialog unreadable(row, QStringLiteral("delivered"));
    EXPECT_EQ(unreadable.date_field()->date(), local_today());
}

TEST_F(ChequeDialogs, EditDialogNeedsNumberAndBank)
{
    ManagedCheck row = planned();
    CheckEditDialog dialog(row);
    EXPECT_EQ(local_date_text(dialog.due_field()->date()), "۱۴۰۳/۰۵/۰۱");
    // Spaces alone count as empty. The refused save leaves the dialog usable, and the next one
    // returns the name trimmed.
    dialog.bank_field()->setText(QStringLiteral("  "));
    dialog.save();
    EXPECT_EQ(last_shown(), "اطلاعات ناقص|شماره و بانک چک را وارد کنید.");
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    dialog.bank_field()->setText(QStringLiteral(" تجارت "));
    dialog.save();
    EXPECT_EQ(dialog.values().bank_name, "تجارت");
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(ChequeDialogs, DetailsShowTimelineAllocationsAndHistory)
{
    ManagedCheck row = planned();
    // Only this copy gets yesterday's due date. The third step then reads done while the second,
    // delivery, is still waiting, so the steps need not finish in order.
    row.due_date = local_key_text(add_days_key(today_local_key(), -1));
    CheckDetailsDialog details(container->check_service, row);
    QStringList states;
    for (QLabel* step : details.timeline_steps()) states.append(step->property("state").toString());
    EXPECT_EQ(states, (QStringList{"done", "active", "done", "pending"}));
    EXPECT_EQ(details.timeline_steps()[1]->text(), "تحویل\nدر انتظار");
    EXPECT_EQ(details.allocation_table()->item(0, 2)->text(), "۵۰۰ ریال");
    EXPECT_EQ(details.history_table()->item(0, 1)->text(), "ثبت اولیه");
    EXPECT_EQ(details.notes_label()->text(), "توضیحات: برنامه تیر");

    const auto& toggles = details.section_toggles();
    EXPECT_EQ(toggles[0]->text(), "−   تخصیص به فاکتورها");
    EXPECT_TRUE(details.history_table()->isHidden());
    // Opening the history section closes the allocations, as the changed sign in their title
    // shows. Closing history does not reopen them, so both end up hidden.
    toggles[1]->click();
    EXPECT_EQ(toggles[0]->text(), "＋   تخصیص به فاکتورها");
    EXPECT_FALSE(details.history_table()->isHidden());
    toggles[1]->click();
    EXPECT_TRUE(details.history_table()->isHidden());
    EXPECT_TRUE(details.allocation_table()->isHidden());

    // A legacy cheque is fetched by its id together with the kind "legacy", and must still give
    // one allocation row.
    const qint64 legacy = add_legacy_check(*db, invoice, bank, QStringLiteral("L-1"), 300);
    const auto legacy_row = container->check_service->details(legacy, QStringLiteral("legacy"));
    ASSERT_TRUE(legacy_row);
    CheckDetailsDialog legacy_details(container->check_service, *legacy_row);
    ASSERT_EQ(legacy_details.allocation_table()->rowCount(), 1);
    EXPECT_EQ(legacy_details.allocation_table()->item(0, 2)->text(), "۳۰۰ ریال");
}

}  // namespace
