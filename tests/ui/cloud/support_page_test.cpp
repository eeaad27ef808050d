/*
 * Drives the support page through its own widgets against a local HTTPS server with canned JSON,
 * then checks what the page shows and which requests reached the server. The fixture registers the
 * session, list and detail routes before a page is built, because a page with a server address
 * connects by itself; single tests replace or add routes. Warnings and opened links go to seams
 * that record them, so nothing waits for a person. The server address and the read marks live in
 * QSettings, which outlives a page, so the support group is emptied around each fixture test.
 * Answers arrive through the event loop, so tests wait for a visible change before they assert.
 */
#include "ui/cloud/support_page.h"

#include "app/infrastructure/cloud/support_api_client.h"
#include "support/test_environment.h"
#include "support/tls_test_server.h"
#include "ui/cloud/new_ticket_dialog.h"
#include "ui/widgets/ui_seams.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTextEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {
// The trailing slash belongs to the path: detail, reply and attachment routes are made by
// appending "1/", "1/reply/" and so on directly.
const QString kTickets = QStringLiteral("/api/v1/support/tickets/");

struct SupportBox {
    QString title;
    QString text;
};

// The staff reply carries markup in its body and a file: address in its attachment; the
// closed-ticket test depends on both. staff_reply should equal the latest_staff_reply_id the list
// gives for the same ticket, or the read mark and the unread count would work on different
// numbers.
QByteArray ticket_detail_json(qint64 id, const char* status, qint64 staff_reply)
{
    // Each arg() call fills every occurrence of the lowest marker left, so the order id, status,
    // reply is fixed. With id 3, %1 gives both "id":3 and "T-3".
    return QStringLiteral("{\"ok\":true,\"ticket\":{\"id\":%1,\"number\":\"T-%1\",\"subject\":\"چاپ چک\",\"status\":\"%2\","
                          "\"status_label\":\"باز\",\"category\":\"نرمافزار\",\"priority_label\":\"عادی\","
                          "\"description\":\"چاپ کج است\",\"created_at\":\"2024-03-20T08:05:00\",\"attachments\":[],"
                          "\"replies\":[{\"id\":%3,\"author_type\":\"staff\",\"body\":\"<b>بررسی شد</b>\","
                          "\"created_at\":\"2024-03-21T09:10:00\",\"attachments\":[{\"name\":\"راهنما.pdf\","
                          "\"url\":\"file:///etc/passwd\"}]}]}}")
        .arg(id)
        .arg(QString::fromLatin1(status))
        .arg(staff_reply)
        .toUtf8();
}

// Tests get a running server and empty support settings. Routes can still be changed after SetUp,
// as long as that happens before the page sends the request concerned.
class SupportPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_certificates = make_test_certificates();
        m_server = std::make_unique<TestHttpsServer>(m_certificates);
        m_trust = std::make_unique<TrustedTestCa>(m_certificates);
        // Removing the group also removes the keys below it, the server address and the read marks
        // of single tickets. A mark left by an earlier test would change the unread count here.
        QSettings().remove(QStringLiteral("support"));
        // Later tests lean on these values: "sess-42" must come back as the bearer of the list
        // request, the empty categories lead to a null category_id, and pharmacy 4 has the very
        // name the page is built with, so the new-ticket dialog can preselect it.
        m_server->route("POST", QStringLiteral("/api/v1/support/session/"),
                        FakeResponse::json("{\"ok\":true,\"token\":\"sess-42\",\"customer\":{\"name\":\"دکتر رضایی\"},"
                                           "\"categories\":[],\"pharmacies\":[{\"id\":4,\"name\":\"داروخانه اصلی\"}]}"));
        // A function instead of a fixed answer, because the filter travels in the query. Only the
        // exact query "status=closed" gets the short list with ticket 3; a request with another
        // query or none gets all three tickets. Ticket 2 has a null staff reply id and so never
        // counts as unread.
        m_server->route("GET", kTickets, [](const LoggedRequest& r) {
            const bool closed = r.query == QStringLiteral("status=closed");
            return FakeResponse::json(
                closed ? QByteArray("{\"ok\":true,\"tickets\":[{\"id\":3,\"number\":\"T-3\",\"status\":\"closed\","
                                    "\"latest_staff_reply_id\":7}]}")
                       : QByteArray("{\"ok\":true,\"tickets\":[{\"id\":1,\"number\":\"T-1\",\"subject\":\"چاپ چک\","
                                    "\"status\":\"open\",\"status_label\":\"باز\",\"updated_at\":\"2024-03-20T08:05:00\","
                                    "\"latest_staff_reply_id\":42},{\"id\":2,\"number\":\"T-2\",\"status\":\"resolved\","
                                    "\"latest_staff_reply_id\":null},{\"id\":3,\"number\":\"T-3\",\"status\":\"closed\","
                                    "\"latest_staff_reply_id\":7}]}"));
        });
        // Reply ids 42 and 7 repeat what the list reports for tickets 1 and 3, so opening a ticket
        // can bring its mark level with the list.
        m_server->route("GET", kTickets + QStringLiteral("1/"), FakeResponse::json(ticket_detail_json(1, "open", 42)));
        m_server->route("GET", kTickets + QStringLiteral("3/"), FakeResponse::json(ticket_detail_json(3, "closed", 7)));
        // Records the warning and returns at once, where a real modal box would block the test.
        ui_seams().warning = [this](QWidget*, const QString& t, const QString& m) { m_boxes.push_back({t, m}); };
        ui_seams().open_url = [this](const QUrl& url) {
            m_opened.push_back(url);
            return true;
        };
    }
    // The seams hold lambdas that capture this fixture, so they have to be reset before it is
    // destroyed.
    void TearDown() override
    {
        reset_ui_seams();
        QSettings().remove(QStringLiteral("support"));
    }

    // Returns once the list has rows, which needs both the session and the list answer to have
    // arrived. With shown set to false the page connects just the same but is never visible, which
    // matters for read marks. EXPECT is used because a gtest ASSERT cannot return from a function
    // that yields a value.
    std::unique_ptr<SupportPage> connected_page(bool shown = true)
    {
        auto page = std::make_unique<SupportPage>(QStringLiteral("داروخانه اصلی"),
                                                  CloudContext{m_server->base_url(), QStringLiteral("activation-1")});
        if (shown) page->show();
        EXPECT_TRUE(wait_until([&] { return page->tickets_table()->rowCount() > 0; }));
        return page;
    }

    // Looks the row up by the ticket id kept as user data in column 0, so tests don't depend on
    // row order. An id that is not listed selects nothing and reports nothing.
    void select_ticket(SupportPage& page, qint64 id)
    {
        for (int row = 0; row < page.tickets_table()->rowCount(); ++row)
            if (page.tickets_table()->item(row, 0)->data(Qt::UserRole).toLongLong() == id) {
                // Clearing first makes the next call a change of selection even if this row was
                // selected already; otherwise Qt would signal nothing and the page would not
                // react.
                page.tickets_table()->clearSelection();
                page.tickets_table()->setCurrentCell(row, 0);
            }
    }

    TestCertificates m_certificates;
    std::unique_ptr<TestHttpsServer> m_server;
    std::unique_ptr<TrustedTestCa> m_trust;
    std::vector<SupportBox> m_boxes;
    // Addresses the page asked to open. A link that is refused leaves this empty.
    std::vector<QUrl> m_opened;
};
}  // namespace

TEST(SupportDates, JalaliDateThenTheServiceTimeInPersianDigits)
{
    // 20 March 2024 is the first day of the Jalali year 1403, hence 1403/01/01. The time is taken
    // as written: the trailing Z shifts nothing, and 08:05 stays 08:05.
    EXPECT_EQ(format_support_date(QStringLiteral("2024-03-20T08:05:00Z")), QStringLiteral("۱۴۰۳/۰۱/۰۱  ۰۸:۰۵"));
    EXPECT_EQ(format_support_date(QString()), QString());
    // A date that can't be read is not dropped. The expected text equals the first 16 characters
    // with T turned into a space and the digits into Persian ones: 9 for "yesterday", 1 for T and
    // 6 for "10:30:".
    EXPECT_EQ(format_support_date(QStringLiteral("yesterdayT10:30:00")), QStringLiteral("yesterday ۱۰:۳۰:"));
    EXPECT_EQ(support_status_color(QStringLiteral("awaiting_customer")), QStringLiteral("#7657D6"));
    // A status without a colour of its own still gets a usable one, not an empty string.
    EXPECT_EQ(support_status_color(QStringLiteral("unknown")), QStringLiteral("#3474E5"));
}

TEST_F(SupportPageTest, WithoutTheServiceThePageStaysUnconnected)
{
    // An address remembered from earlier is shown in the field, but it must not be enough to
    // connect: the context below has a token and no base address.
    QSettings().setValue(QStringLiteral("support/server_url"), QStringLiteral("https://support.example"));
    SupportPage page(QStringLiteral("داروخانه اصلی"), CloudContext{QString(), QStringLiteral("t")});
    QSignalSpy badge(&page, &SupportPage::unreadCountChanged);
    QApplication::processEvents();
    page.refresh();
    // The condition is never true, so this just runs the event loop for 50 ms and gives a stray
    // request or signal time to appear before the checks.
    wait_until([] { return false; }, 50);
    EXPECT_TRUE(m_server->log().isEmpty());
    EXPECT_TRUE(badge.isEmpty());
    EXPECT_EQ(page.connect_button()->text(), QStringLiteral("اتصال"));
    EXPECT_FALSE(page.connect_button()->isEnabled());
    EXPECT_FALSE(page.new_ticket_button()->isEnabled());
    EXPECT_EQ(page.findChild<QLineEdit*>()->text(), QStringLiteral("https://support.example"));
}

TEST_F(SupportPageTest, TheSessionOpensListsAtOnceAndStartsTheMinuteTimer)
{
    auto page = connected_page();
    EXPECT_EQ(page->connection_state()->text(), QStringLiteral("متصل به حساب دکتر رضایی"));
    EXPECT_TRUE(page->connection_state()->property("connected").toBool());
    EXPECT_EQ(page->connect_button()->text(), QStringLiteral("متصل"));
    EXPECT_FALSE(page->connect_button()->isEnabled());
    EXPECT_TRUE(page->refresh_button()->isEnabled());
    EXPECT_TRUE(page->new_ticket_button()->isEnabled());
    // The timer runs once the session is open; 60000 ms is the minute in the test's name.
    EXPECT_TRUE(page->refresh_timer()->isActive());
    EXPECT_EQ(page->refresh_timer()->interval(), 60000);
    // The address that worked is stored, so a later page can show it.
    EXPECT_EQ(QSettings().value(QStringLiteral("support/server_url")).toString(), m_server->base_url());
    const QList<LoggedRequest> lists = m_server->log_of(kTickets);
    // One list request already, well before the first timer tick, so the list was fetched by the
    // session's success.
    ASSERT_EQ(lists.size(), 1);
    // The list is asked for with the token from the session answer, not with the "activation-1"
    // token the page was given.
    EXPECT_EQ(lists[0].header("Authorization"), "Bearer sess-42");
    EXPECT_EQ(page->tickets_table()->item(0, 3)->text(), QStringLiteral("۱۴۰۳/۰۱/۰۱  ۰۸:۰۵"));
    EXPECT_EQ(page->tickets_table()->item(0, 0)->foreground().color(), QColor(QStringLiteral("#C94452")));
}

// Ticket 1 has staff reply 42 against a stored mark of 40; ticket 3 was read.
TEST_F(SupportPageTest, UnreadStaffRepliesAreCountedAmongTheShownTicketsAndMarkedOnlyWhileVisible)
{
    // Marks are kept per ticket id and hold the last staff reply seen. Reply 42 is newer than 40,
    // so ticket 1 counts; ticket 3 has 7 against 7 and ticket 2 has no staff reply, so the total
    // is 1.
    QSettings().setValue(QStringLiteral("support/read_staff_reply/1"), 40);
    QSettings().setValue(QStringLiteral("support/read_staff_reply/3"), 7);
    auto hidden = connected_page(false);
    EXPECT_EQ(hidden->unread_count(), 1);
    select_ticket(*hidden, 1);
    // The send button is enabled only after the detail of an open ticket has arrived, so from here
    // on an unchanged mark means the page decided not to write it, not that the answer is late.
    ASSERT_TRUE(wait_until([&] { return hidden->send_button()->isEnabled(); }));
    EXPECT_EQ(QSettings().value(QStringLiteral("support/read_staff_reply/1")).toInt(), 40);
    EXPECT_EQ(hidden->unread_count(), 1);

    auto page = connected_page();
    // The spy starts after the first list has loaded, so it sees only the change caused by opening
    // the ticket.
    QSignalSpy badge(page.get(), &SupportPage::unreadCountChanged);
    select_ticket(*page, 1);
    ASSERT_TRUE(wait_until([&] { return !badge.isEmpty(); }));
    EXPECT_EQ(badge.last()[0].toInt(), 0);
    EXPECT_EQ(QSettings().value(QStringLiteral("support/read_staff_reply/1")).toInt(), 42);

    // Among the closed tickets only ticket 3 is listed, and it has been read.
    QSettings().setValue(QStringLiteral("support/read_staff_reply/3"), 6);
    // Entry 5 asks for status=closed. With its mark put back to 6, the reply 7 of ticket 3 is
    // newer again, so the count goes from 0 to 1: it is worked out anew from the listed tickets
    // and the stored marks.
    page->status_filter()->setCurrentIndex(5);
    ASSERT_TRUE(wait_until([&] { return page->tickets_table()->rowCount() == 1; }));
    EXPECT_EQ(m_server->log_of(kTickets).last().query, QStringLiteral("status=closed"));
    EXPECT_EQ(page->unread_count(), 1);
}

TEST_F(SupportPageTest, AClosedTicketCannotBeAnsweredAndLinksOpenOnlyOnTheWeb)
{
    auto page = connected_page();
    select_ticket(*page, 3);
    // The staff message frame exists only once the detail has been rendered. The send button can't
    // serve as the signal here, since it stays disabled for a closed ticket.
    ASSERT_TRUE(wait_until([&] { return page->findChild<QFrame*>(QStringLiteral("supportMessageStaff")) != nullptr; }));
    EXPECT_FALSE(page->reply_box()->isEnabled());
    EXPECT_FALSE(page->send_button()->isEnabled());
    const QLabel* body = page->findChild<QFrame*>(QStringLiteral("supportMessageStaff"))
                             ->findChild<QLabel*>(QStringLiteral("supportMessageBody"));
    // A QLabel left to detect the format itself would take these tags for rich text. Plain text
    // shows them as the staff member's literal characters.
    EXPECT_EQ(body->textFormat(), Qt::PlainText);
    EXPECT_EQ(body->text(), QStringLiteral("<b>بررسی شد</b>"));
    auto* link = page->findChild<QPushButton*>(QStringLiteral("supportAttachmentButton"));
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->text(), QStringLiteral("▧  راهنما.pdf"));
    // The attachment has a file: address. It is still listed by name, but the click must not reach
    // the open_url seam.
    link->click();
    EXPECT_TRUE(m_opened.empty());

    select_ticket(*page, 1);
    ASSERT_TRUE(wait_until([&] { return page->send_button()->isEnabled(); }));
    // The reply box is empty, so this ends in a warning. No wait follows, so the warning has to be
    // raised before send_reply() returns.
    page->send_reply();
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].title, QStringLiteral("ارسال پاسخ"));
    EXPECT_EQ(m_boxes[0].text, QStringLiteral("متن پاسخ را وارد کنید."));
}

TEST_F(SupportPageTest, ALateAnswerForATicketLeftBehindDoesNotReplaceTheOneChosenSince)
{
    // Registering the same method and path again replaces the fixture's immediate answer, which
    // puts the reply for ticket 3 behind the one for ticket 1.
    m_server->route("GET", kTickets + QStringLiteral("3/"),
                    FakeResponse{.body = ticket_detail_json(3, "closed", 7), .delay_ms = 400});
    auto page = connected_page();
    // No event loop runs between the two selections, so ticket 3 is left before its answer can be
    // handled.
    select_ticket(*page, 3);
    select_ticket(*page, 1);
    ASSERT_TRUE(wait_until([&] { return page->send_button()->isEnabled(); }));
    // Past the delayed answers of ticket 3, which were asked first.
    QTest::qWait(700);
    // Ticket 3 is closed. Had its late answer been applied, both the button and the box would now
    // be disabled.
    EXPECT_TRUE(page->send_button()->isEnabled());
    EXPECT_TRUE(page->reply_box()->isEnabled());
}

TEST_F(SupportPageTest, AReplyWithAnAttachmentUploadsItToTheReply)
{
    m_server->route("POST", kTickets + QStringLiteral("1/reply/"), FakeResponse::json("{\"ok\":true,\"reply_id\":90}"));
    // The 200 ms delay keeps the upload pending long enough to look at the button while it runs.
    m_server->route("POST", kTickets + QStringLiteral("1/attachment/"), FakeResponse{.body = "{\"ok\":true}", .delay_ms = 200});
    const QString path = make_temp_folder(QStringLiteral("reply")) + QStringLiteral("/scan.png");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("png");
    file.close();
    auto page = connected_page();
    select_ticket(*page, 1);
    ASSERT_TRUE(wait_until([&] { return page->send_button()->isEnabled(); }));
    page->reply_box()->setPlainText(QStringLiteral("  ممنون  "));
    page->reply_attachment()->setText(path);
    page->send_reply();
    // Disabled within the call itself, before an answer can arrive. That is what stops the second
    // press below.
    EXPECT_FALSE(page->send_button()->isEnabled());
    page->send_reply();  // pressed again while pending: nothing more is sent
    // The server logs the request before its delayed answer is out, so the check after this falls
    // inside the upload. The reply alone must not free the button.
    ASSERT_TRUE(wait_until([&] { return !m_server->log_of(kTickets + QStringLiteral("1/attachment/")).isEmpty(); }));
    EXPECT_FALSE(page->send_button()->isEnabled());
    ASSERT_TRUE(wait_until([&] { return page->send_button()->isEnabled(); }));
    const QList<LoggedRequest> replies = m_server->log_of(kTickets + QStringLiteral("1/reply/"));
    ASSERT_EQ(replies.size(), 1);
    // The blanks around the typed text are trimmed before sending.
    EXPECT_EQ(QJsonDocument::fromJson(replies[0].body).object().value(QStringLiteral("body")).toString(), QStringLiteral("ممنون"));
    const LoggedRequest upload = m_server->log_of(kTickets + QStringLiteral("1/attachment/")).value(0);
    ASSERT_EQ(upload.parts.size(), 2);
    // The second part carries reply_id 90 from the reply's answer, which ties the file to that
    // reply and forces the upload to come after it.
    EXPECT_EQ(upload.parts[1].content, "90");
    EXPECT_TRUE(page->reply_attachment()->text().isEmpty());
    EXPECT_TRUE(page->reply_box()->toPlainText().isEmpty());
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(SupportPageTest, ANewTicketWithAnAttachmentUploadsBeforeTheButtonReturns)
{
    // Same path as the list; the method tells the routes apart. Id 1 is returned because its
    // detail route exists, so the page can open the new ticket.
    m_server->route("POST", kTickets, FakeResponse::json("{\"ok\":true,\"ticket\":{\"id\":1}}"));
    m_server->route("POST", kTickets + QStringLiteral("1/attachment/"), FakeResponse{.body = "{\"ok\":true}", .delay_ms = 200});
    const QString path = make_temp_folder(QStringLiteral("new")) + QStringLiteral("/note.txt");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("note");
    file.close();
    auto page = connected_page();
    // new_ticket() does not return while its modal dialog is open, so the form has to be filled
    // from a timer that fires inside the dialog's own event loop.
    QTimer fill;
    QObject::connect(&fill, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<NewTicketDialog*>(QApplication::activeModalWidget());
        // Ticks that come before the dialog is open find no modal widget and try again 20 ms
        // later.
        if (!dialog) return;
        EXPECT_EQ(dialog->pharmacy()->currentText(), QStringLiteral("داروخانه اصلی"));
        dialog->subject()->setText(QStringLiteral("چاپ"));
        dialog->description()->setPlainText(QStringLiteral("کج است"));
        dialog->attachment()->setText(path);
        dialog->accept();
    });
    fill.start(20);
    page->new_ticket();
    fill.stop();
    // The dialog is closed but the creation is still under way; the button must stay disabled
    // through it and through the upload after it.
    EXPECT_FALSE(page->new_ticket_button()->isEnabled());
    ASSERT_TRUE(wait_until([&] { return !m_server->log_of(kTickets + QStringLiteral("1/attachment/")).isEmpty(); }));
    EXPECT_FALSE(page->new_ticket_button()->isEnabled());
    ASSERT_TRUE(wait_until([&] { return page->new_ticket_button()->isEnabled(); }));
    const QList<LoggedRequest> posts = [&] {
        QList<LoggedRequest> out;
        // The session is also opened with a POST, so filtering by method alone would count it. The
        // log keeps arrival order, which the checks on posts[0] and posts[1] rely on.
        for (const LoggedRequest& r : m_server->log())
            if (r.method == "POST" && r.path.startsWith(kTickets)) out << r;
        return out;
    }();
    ASSERT_EQ(posts.size(), 2);
    EXPECT_EQ(posts[0].path, kTickets);
    // A key that is absent reads as undefined, for which isNull() is false, so this demands that
    // category_id is present and null.
    EXPECT_TRUE(QJsonDocument::fromJson(posts[0].body).object().value(QStringLiteral("category_id")).isNull());
    EXPECT_EQ(QJsonDocument::fromJson(posts[0].body).object().value(QStringLiteral("pharmacy_id")).toInt(), 4);
    EXPECT_EQ(posts[1].path, kTickets + QStringLiteral("1/attachment/"));
    EXPECT_EQ(page->current_ticket_id(), 1);
}

// Offline: the unattended refresh writes the state line; a refresh the user
// asked for opens one box, and failures arriving behind it open no more.
TEST_F(SupportPageTest, FailuresNeverStackBoxes)
{
    auto page = connected_page();
    // With a ticket open there is a detail to reload besides the list, so one refresh can fail
    // more than once.
    select_ticket(*page, 1);
    ASSERT_TRUE(wait_until([&] { return page->send_button()->isEnabled(); }));
    m_server->route("GET", kTickets, FakeResponse::json("{\"ok\":false,\"error\":{\"message\":\"سرویس در دسترس نیست\"}}", 503));
    m_server->route("GET", kTickets + QStringLiteral("1/"),
                    FakeResponse::json("{\"ok\":false,\"error\":{\"message\":\"سرویس در دسترس نیست\"}}", 503));
    // Hiding the page is what makes the next refresh an unattended one.
    page->hide();
    page->refresh();
    ASSERT_TRUE(wait_until([&] { return page->connection_state()->text() == QStringLiteral("سرویس در دسترس نیست"); }));
    wait_until([] { return false; }, 100);
    EXPECT_TRUE(m_boxes.empty());

    page->show();
    int seen_during_box = 0;
    ui_seams().warning = [&](QWidget*, const QString& t, const QString& m) {
        // Recorded before waiting, so a second box opened from the nested event loop would raise
        // the count read at the end.
        m_boxes.push_back({t, m});
        // As a modal box does, keep the event loop running while it is open.
        const qsizetype requests = m_server->log().size();
        // Leaves up to 600 ms for two further requests, then the next line gives their failures
        // 200 ms to arrive while the box is still open.
        wait_until([&] { return m_server->log().size() > requests + 1; }, 600);
        wait_until([] { return false; }, 200);
        seen_during_box = int(m_boxes.size());
    };
    page->refresh();
    ASSERT_TRUE(wait_until([&] { return !m_boxes.empty(); }));
    // Catches a box that was merely postponed until the first one closed.
    wait_until([] { return false; }, 300);
    EXPECT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(seen_during_box, 1);
    EXPECT_EQ(m_boxes[0].title, QStringLiteral("پشتیبانی"));
    // After the failure the user can connect again, while creating a ticket stays possible.
    EXPECT_EQ(page->connect_button()->text(), QStringLiteral("اتصال"));
    EXPECT_TRUE(page->connect_button()->isEnabled());
    EXPECT_TRUE(page->new_ticket_button()->isEnabled());
}

TEST(NewTicketDialogForm, SubjectAndDescriptionAreRequiredAndAnEmptyCategoryListSendsNull)
{
    std::vector<SupportBox> boxes;
    ui_seams().warning = [&](QWidget*, const QString& t, const QString& m) { boxes.push_back({t, m}); };
    NewTicketDialog dialog({}, {{4, QStringLiteral("داروخانه شهر")}, {5, QStringLiteral(" داروخانه اصلی ")}},
                           QStringLiteral("داروخانه اصلی"));
    // One entry stands before the pharmacies, so id 4 is at index 1 and id 5 at index 2. The
    // stored name has blanks around it and still matches.
    EXPECT_EQ(dialog.pharmacy()->currentIndex(), 2);
    dialog.description()->setPlainText(QStringLiteral("شرح"));
    // Blanks alone count as an empty subject, so the dialog warns and stays unaccepted despite the
    // filled description.
    dialog.subject()->setText(QStringLiteral("   "));
    dialog.accept();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, QStringLiteral("ثبت تیکت"));
    EXPECT_EQ(boxes[0].text, QStringLiteral("موضوع و توضیحات تیکت الزامی است."));
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    dialog.subject()->setText(QStringLiteral(" موضوع "));
    dialog.priority()->setCurrentIndex(2);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const NewTicketPayload payload = dialog.payload();
    // With no category to choose, the optional stays empty and reads as null in the request body
    // below.
    EXPECT_FALSE(payload.category_id);
    EXPECT_EQ(payload.pharmacy_id, 5);
    EXPECT_EQ(payload.priority, QStringLiteral("urgent"));
    EXPECT_EQ(payload.subject, QStringLiteral("موضوع"));
    EXPECT_TRUE(new_ticket_body(payload)["category_id"].is_null());
    // The seam refers to the local boxes and there is no fixture to clean up, so it must be reset
    // before the test returns.
    reset_ui_seams();
}
