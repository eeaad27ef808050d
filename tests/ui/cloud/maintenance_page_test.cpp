/*
 * Exercises the maintenance page and the start-up update gate against a local HTTPS server that
 * plays the update service. A test routes an answer for the check path, lets the page or the gate
 * ask, then reads the outcome from the widgets, the alert count or the returned UpdateGate. The
 * page works asynchronously, so its tests wait for a visible change, while run_update_gate hands
 * back its result directly. Both the gate and the fixture touch the stored mandatory release,
 * which is cleared around each test so that one cannot influence the next.
 */
#include "ui/cloud/maintenance_page.h"

#include "support/tls_test_server.h"
#include "ui/cloud/update_gate.h"
#include "ui/widgets/ui_seams.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {
const QString kPath = QStringLiteral("/api/v1/updates/check/");

ReleaseInfo offered(bool mandatory = false)
{
    return ReleaseInfo::from_json(QJsonObject{{QStringLiteral("version"), QStringLiteral("1.3.0")},
                                              {QStringLiteral("mandatory"), mandatory},
                                              {QStringLiteral("title"), QStringLiteral("نسخه تازه")},
                                              {QStringLiteral("release_notes"), QStringLiteral("رفع اشکال")}});
}

// Picks the second label with this object name, so it depends on the order in which the page
// creates its tiles. With fewer than two labels, value(1) yields null and the call to text() would
// crash instead of failing an expectation.
QString status_tile(const MaintenancePage& page)
{
    return page.findChildren<QLabel*>(QStringLiteral("updateMetricValue")).value(1)->text();
}

class MaintenancePageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The server and the trusted CA must be built from the same certificates, or the client
        // would reject the TLS handshake.
        m_certificates = make_test_certificates();
        m_server = std::make_unique<TestHttpsServer>(m_certificates);
        m_trust = std::make_unique<TrustedTestCa>(m_certificates);
        // QSettings outlives a test, so a release cached by an earlier run is removed before the
        // test as well as after it.
        QSettings().remove(MANDATORY_RELEASE_KEY);
    }
    void TearDown() override
    {
        QSettings().remove(MANDATORY_RELEASE_KEY);
        reset_ui_seams();
    }

    CloudContext cloud() const { return {m_server->base_url(), QStringLiteral("tok")}; }

    // Declared first so that it is destroyed last, after the server and the CA trust made from it.
    TestCertificates m_certificates;
    std::unique_ptr<TestHttpsServer> m_server;
    std::unique_ptr<TrustedTestCa> m_trust;
};
}  // namespace

TEST_F(MaintenancePageTest, AReleaseHandedInCountsBeforeAnyCheck)
{
    // The release comes in through the constructor and no check is started; the empty server log
    // at the end proves that the alert did not come from an answer.
    MaintenancePage page(cloud(), offered());
    EXPECT_EQ(page.alert_count(), 1);
    EXPECT_TRUE(page.update_alert());
    EXPECT_FALSE(page.install_button()->isHidden());
    EXPECT_EQ(status_tile(page), QStringLiteral("نسخه ۱.۳.۰ آماده است"));
    EXPECT_EQ(page.findChild<QLabel*>(QStringLiteral("updateCenterNotes"))->text(), QStringLiteral("رفع اشکال"));
    EXPECT_TRUE(m_server->log().isEmpty());
}

TEST_F(MaintenancePageTest, WithoutTheServiceNothingIsChecked)
{
    // A token alone is not enough: with an empty base URL the button is disabled, and refresh()
    // starts no thread.
    MaintenancePage page(CloudContext{QString(), QStringLiteral("tok")}, std::nullopt);
    EXPECT_FALSE(page.check_button()->isEnabled());
    page.refresh();
    EXPECT_EQ(page.update_thread(), nullptr);
    EXPECT_EQ(status_tile(page), QStringLiteral("آخرین نسخه نصب است"));
    EXPECT_TRUE(page.install_button()->isHidden());
    EXPECT_EQ(page.alert_count(), 0);
    EXPECT_TRUE(page.prepare_for_shutdown());
}

TEST_F(MaintenancePageTest, TwoQuickPressesMakeOneRequestAndNoReleaseClearsTheAlert)
{
    // The 300 ms delay keeps the first request in flight while the second press is made; with an
    // instant answer the two could run one after the other and the test would prove nothing.
    m_server->route("POST", kPath, FakeResponse{.body = "{\"ok\":true,\"update\":null}", .delay_ms = 300});
    MaintenancePage page(cloud(), offered());
    // The page has to be visible, because a check that ends while it is hidden leaves the button
    // busy, as a later test shows.
    page.show();
    QSignalSpy counts(&page, &MaintenancePage::alertCountChanged);
    page.check_updates();
    EXPECT_EQ(page.check_button()->text(), QStringLiteral("در حال بررسی…"));
    EXPECT_FALSE(page.check_button()->isEnabled());
    page.check_updates();
    ASSERT_TRUE(wait_until([&] { return page.check_button()->isEnabled(); }));
    EXPECT_EQ(m_server->log_of(kPath).size(), 1);
    EXPECT_EQ(page.check_button()->text(), QStringLiteral("بررسی نسخه جدید"));
    // One signal for the whole sequence: the offered release made the count 1, and the null update
    // in the answer takes it to 0.
    ASSERT_EQ(counts.size(), 1);
    EXPECT_EQ(counts[0][0].toInt(), 0);
    EXPECT_TRUE(page.install_button()->isHidden());
    EXPECT_EQ(status_tile(page), QStringLiteral("آخرین نسخه نصب است"));
}

TEST_F(MaintenancePageTest, AFailedCheckKeepsTheReleaseAndTellsWhy)
{
    // An error status with a readable JSON body: the message inside it has to reach the user,
    // behind the page's own prefix.
    m_server->route("POST", kPath, FakeResponse::json("{\"ok\":false,\"error\":{\"message\":\"سرویس در دسترس نیست\"}}", 503));
    MaintenancePage page(cloud(), offered());
    page.show();
    page.refresh();
    ASSERT_TRUE(wait_until([&] { return page.check_button()->isEnabled(); }));
    EXPECT_EQ(page.alert_count(), 1);
    EXPECT_FALSE(page.install_button()->isHidden());
    // The summary is the first label named dialogHint, so this too relies on creation order.
    const QLabel* summary = page.findChildren<QLabel*>(QStringLiteral("dialogHint")).value(0);
    EXPECT_EQ(summary->text(), QStringLiteral("بررسی نسخه ناموفق بود: سرویس در دسترس نیست"));
}

TEST_F(MaintenancePageTest, ACheckEndingWhileHiddenKeepsTheButtonBusyAndShutdownWaits)
{
    m_server->route("POST", kPath, FakeResponse::json(
                                       "{\"ok\":true,\"update\":{\"version\":\"1.4\",\"mandatory\":false,\"title\":\"t\"}}"));
    // The page is never shown here. The alert count and the status tile still follow the answer,
    // but the button keeps its busy text.
    MaintenancePage page(cloud(), std::nullopt);
    page.refresh();
    ASSERT_TRUE(wait_until([&] { return page.alert_count() == 1; }));
    EXPECT_TRUE(page.prepare_for_shutdown());
    // Delivers whatever the finished check left in the event queue, so the button is judged after
    // late events and not before them.
    QApplication::processEvents();
    EXPECT_FALSE(page.check_button()->isEnabled());
    EXPECT_EQ(page.check_button()->text(), QStringLiteral("در حال بررسی…"));
    EXPECT_EQ(status_tile(page), QStringLiteral("نسخه ۱.۴ آماده است"));
}

// Offline with a cached mandatory release: the installer dialog opens and
// declining it ends the program with 1.
TEST_F(MaintenancePageTest, StartUpGateFallsBackToTheCacheOnlyWithoutAConnection)
{
    // Written straight into the settings, as if an earlier start had stored a mandatory release.
    QSettings().setValue(MANDATORY_RELEASE_KEY, QStringLiteral("{\"version\":\"1.5\",\"mandatory\":true,\"title\":\"t\"}"));
    quint16 closed_port = 0;
    {
        // Listening without a port number makes the system choose a free one. The probe closes at
        // the end of this block, so a connection to that port is then refused, which stands for
        // being offline.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        closed_port = probe.serverPort();
    }
    QString cancel_text;
    QTimer poll;
    // The gate blocks in a modal dialog, so the test can only act from a timer that fires inside
    // the dialog's event loop. It notes the cancel button's text first and then rejects the
    // dialog, which lets the gate return.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            if (auto* cancel = dialog->findChild<QPushButton*>(QStringLiteral("secondaryButton"))) cancel_text = cancel->text();
            dialog->reject();
        }
    });
    poll.start(20);
    const UpdateGate offline = run_update_gate({QStringLiteral("https://127.0.0.1:%1").arg(closed_port), QStringLiteral("t")}, 2.0);
    ASSERT_TRUE(offline.exit_code);
    EXPECT_EQ(*offline.exit_code, 1);
    EXPECT_EQ(cancel_text, QStringLiteral("خروج از برنامه"));

    // A refusal is not a missing connection: no release, start-up goes on.
    cancel_text.clear();
    // The service was reached but answered with an HTML error page. The still empty cancel_text
    // shows that the poll timer met no installer dialog this time.
    m_server->route("POST", kPath, FakeResponse{.status = 502, .body = "<html></html>", .content_type = "text/html"});
    const UpdateGate refused = run_update_gate(cloud(), 2.0);
    EXPECT_FALSE(refused.exit_code);
    EXPECT_FALSE(refused.release);
    EXPECT_TRUE(cancel_text.isEmpty());

    // A release that is not mandatory goes to the window.
    m_server->route("POST", kPath, FakeResponse::json(
                                       "{\"ok\":true,\"update\":{\"version\":\"1.4\",\"mandatory\":false,\"title\":\"t\"}}"));
    // The optional release is returned to the caller instead of being asked about, and after this
    // answer the settings no longer hold a mandatory one.
    const UpdateGate optional = run_update_gate(cloud(), 2.0);
    EXPECT_FALSE(optional.exit_code);
    ASSERT_TRUE(optional.release);
    EXPECT_EQ(optional.release->version(), QStringLiteral("1.4"));
    EXPECT_FALSE(QSettings().contains(MANDATORY_RELEASE_KEY));
}

// Start-up waits for the gate before its sign-in: a service that keeps
// dripping bytes still lets it go on, as any failed check does.
TEST_F(MaintenancePageTest, StartUpGoesOnWithinTheDeadlineOfATricklingService)
{
    // The 200 trailing spaces are legal JSON whitespace, so the body would be a valid answer if
    // read to its end; they only make it long enough to outlast the deadline.
    FakeResponse trickle = FakeResponse::json(QByteArray("{\"ok\":true,\"update\":null}") + QByteArray(200, ' '));
    trickle.mode = FakeResponse::Mode::Trickle;
    m_server->route("POST", kPath, trickle);
    QElapsedTimer clock;
    clock.start();
    // The last argument is the overall deadline under test, 0.8 seconds here. Running out of it
    // gives neither an exit code nor a release, so start-up continues.
    const UpdateGate gate = run_update_gate(cloud(), 2.0, 0.8);
    EXPECT_LT(clock.elapsed(), 10000);  // the whole answer would take 20 s
    EXPECT_FALSE(gate.exit_code);
    EXPECT_FALSE(gate.release);
    EXPECT_EQ(m_server->log_of(kPath).size(), 1);
}
