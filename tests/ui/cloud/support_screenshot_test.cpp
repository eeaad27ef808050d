// Renders the support page with a conversation, and the new-ticket dialog, in
// the application's real look. The pictures go to KALVENTORA_SUPPORT_SHOTS
// when set (for a person to look at), else to a temp folder.

#include "ui/support/screen_shots.h"
#include "support/test_environment.h"
#include "support/tls_test_server.h"
#include "ui/shell/app_startup.h"
#include "ui/cloud/new_ticket_dialog.h"
#include "ui/cloud/support_page.h"

#include <QApplication>
#include <QDir>
#include <QFrame>
#include <QPixmap>
#include <QSettings>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace {
// Fixes the environment variable for this file, so callers give only a widget and a picture name.
void save_support_shot(QWidget& widget, const QString& name) { save_screen(widget, "KALVENTORA_SUPPORT_SHOTS", name); }
}  // namespace

TEST(SupportScreens, RenderRightToLeftInThePackagedFont)
{
    // Applied before the first widget is made, so the page and the dialog are laid out and drawn
    // with this font from the start.
    const QString family = apply_application_look(*qApp);
    // Only the start of the family name is checked, so a suffix after it is accepted; on failure
    // the font actually used is printed.
    EXPECT_TRUE(family.startsWith(QStringLiteral("Vazirmatn"))) << family.toStdString();
    const TestCertificates certificates = make_test_certificates();
    TestHttpsServer server(certificates);
    TrustedTestCa trust(certificates);
    server.route("POST", QStringLiteral("/api/v1/support/session/"),
                 FakeResponse::json("{\"ok\":true,\"token\":\"s\",\"customer\":{\"name\":\"داروخانه دکتر رضایی\"},"
                                    "\"categories\":[{\"id\":1,\"name\":\"نرمافزار\"}],\"pharmacies\":[{\"id\":4,\"name\":\"داروخانه اصلی\"}]}"));
    // Ticket 2 has no latest_staff_reply_id key at all, unlike a null one, and must still be
    // listed: the wait below expects two rows.
    server.route("GET", QStringLiteral("/api/v1/support/tickets/"),
                 FakeResponse::json("{\"ok\":true,\"tickets\":[{\"id\":1,\"number\":\"T-1402\",\"subject\":\"چاپ چک کج است\","
                                    "\"status\":\"awaiting_customer\",\"status_label\":\"منتظر پاسخ شما\","
                                    "\"updated_at\":\"2024-03-21T09:10:00\",\"latest_staff_reply_id\":42},"
                                    "{\"id\":2,\"number\":\"T-1398\",\"subject\":\"پشتیبانگیری ابری\",\"status\":\"resolved\","
                                    "\"status_label\":\"حلشده\",\"updated_at\":\"2024-02-11T14:45:00\"}]}"));
    // One reply from staff and one from the customer, so that both kinds of message frame exist
    // for the picture and the position check.
    server.route("GET", QStringLiteral("/api/v1/support/tickets/1/"),
                 FakeResponse::json("{\"ok\":true,\"ticket\":{\"id\":1,\"number\":\"T-1402\",\"subject\":\"چاپ چک کج است\","
                                    "\"status\":\"awaiting_customer\",\"status_label\":\"منتظر پاسخ شما\",\"category\":\"نرمافزار\","
                                    "\"priority_label\":\"زیاد\",\"description\":\"چاپ چک بانک ملت حدود یک سانتیمتر پایینتر از جای خود می‌افتد.\","
                                    "\"created_at\":\"2024-03-20T08:05:00\",\"attachments\":[{\"name\":\"scan.png\",\"url\":\"https://x.example/a\"}],"
                                    "\"replies\":[{\"id\":42,\"author_type\":\"staff\",\"body\":\"سلام، لطفاً حاشیه بالای الگو را ۱۰ میلیمتر کم کنید و دوباره امتحان کنید.\","
                                    "\"created_at\":\"2024-03-21T09:10:00\",\"attachments\":[]},"
                                    "{\"id\":43,\"author_type\":\"customer\",\"body\":\"درست شد، ممنون.\",\"created_at\":\"2024-03-21T10:02:00\",\"attachments\":[]}]}}"));
    // Each size gets a page of its own that connects afresh. The width goes into the picture's
    // name, as in support-page-1141, so the two don't overwrite each other.
    for (const QSize& size : {QSize(1141, 702), QSize(1695, 1014)}) {
        SupportPage page(QStringLiteral("داروخانه اصلی"), CloudContext{server.base_url(), QStringLiteral("a")});
        page.resize(size);
        page.show();
        ASSERT_TRUE(wait_until([&] { return page.tickets_table()->rowCount() == 2; }));
        // Makes choosing row 0 a real change of selection even if the page had already selected
        // it.
        page.tickets_table()->clearSelection();
        page.tickets_table()->setCurrentCell(0, 0);
        ASSERT_TRUE(wait_until([&] { return page.findChild<QFrame*>(QStringLiteral("supportMessageStaff")) != nullptr; }));
        // Lets pending layout and paint events run, so the picture and the positions below show
        // the final arrangement.
        wait_until([] { return false; }, 50);
        save_support_shot(page, QStringLiteral("support-page-%1").arg(size.width()));
        // Staff replies stand at the left edge, the customer's at the right.
        const QFrame* staff = page.findChild<QFrame*>(QStringLiteral("supportMessageStaff"));
        const QFrame* customer = page.findChild<QFrame*>(QStringLiteral("supportMessageCustomer"));
        // Both corners are mapped to the page because each frame's own x is relative to its
        // parent. The comparison is strict, so frames sharing one edge would fail.
        EXPECT_LT(staff->mapTo(&page, QPoint()).x(), customer->mapTo(&page, QPoint()).x());
    }
    // The dialog is only drawn, never executed, so nothing has to close it.
    NewTicketDialog dialog({{1, QStringLiteral("نرمافزار")}}, {{4, QStringLiteral("داروخانه اصلی")}}, QStringLiteral("داروخانه اصلی"));
    save_support_shot(dialog, QStringLiteral("new-ticket-dialog"));
    // The pages stored settings while connected; they are removed so that other tests start
    // without them.
    QSettings().remove(QStringLiteral("support"));
}
