// The cloud backup page against the loopback backup service: the status on
// the cards and the table, create then upload, download then digest check then
// restore, delete, refusals, the schedule under a pinned clock and shut-down.

#include "ui/cloud/backup_page.h"

#include "app/application/backup_opener.h"
#include "app/application/services/backup_service.h"
#include "app/application/services/cloud_backup_service.h"
#include "app/core/clock.h"
#include "app/infrastructure/cloud/backup_api_client.h"
#include "app/infrastructure/backup/backup_crypto.h"
#include "app/infrastructure/sqlite_database.h"
#include "support/backup_installation.h"
#include "support/catalog_builders.h"
#include "support/test_environment.h"
#include "support/tls_test_server.h"
#include "ui/cloud/backup_worker.h"
#include "ui/widgets/ui_seams.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QProgressBar>
#include <QRandomGenerator>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>

namespace {
// Drives a real backup page, backup service and worker against a local HTTPS server, with the
// dialogs replaced by recorders. The fixture installs those recorders and a default status reply;
// a test then adds its routes, opens the page, queues passwords in typed and triggers an action.
// Requests and jobs run asynchronously, so tests wait on the server's log, the status line or the
// recorded boxes before they check anything. A job that was started has to finish before the test
// ends.
const QString PASSWORD = QStringLiteral("رمز بازیابی ۱۲۳۴");
const QString STATUS_PATH = QStringLiteral("/api/v1/backups/");

struct BackupBox {
    QString kind, title, text;
};

// Both arguments are pasted in unescaped, so settings must be the text of a JSON object and
// backups that of an array. The default is a reply without backups, which empties the table.
QByteArray status_json(const QString& settings, const QString& backups = QStringLiteral("[]"))
{
    return (QStringLiteral("{\"ok\":true,\"settings\":") + settings + QStringLiteral(",\"backups\":") + backups +
            QStringLiteral("}"))
        .toUtf8();
}

// A null last_upload_at stands for an account that has not uploaded yet.
const QString DAILY_NEVER = QStringLiteral(
    "{\"enabled\":true,\"interval\":\"daily\",\"retention_count\":5,\"used_bytes\":10,\"quota_bytes\":100,\"last_upload_at\":null}");

// Holds the server, the installation and the page for one test, together with what the replaced
// dialogs were shown and what they answer.
class BackupPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Settings outlive a test, so this group is removed both before and after each one;
        // otherwise a stored value could change how many passwords the next test is asked for.
        QSettings().remove(QStringLiteral("cloud_backup"));
        certificates = make_test_certificates();
        server = std::make_unique<TestHttpsServer>(certificates);
        trust = std::make_unique<TrustedTestCa>(certificates);
        install = make_backup_installation(make_temp_folder(QStringLiteral("backup-page")));
        // Ownership moves out of install here, so tests use pharmacies and not install.pharmacies
        // from now on.
        pharmacies = std::shared_ptr<PharmacyService>(std::move(install.pharmacies));
        service = open_backup_service(pharmacies, std::make_shared<const UserSession>(session_of(QStringLiteral("owner"))),
                                      stores);
        // A real message box would wait for a user and block the test, so title and text are just
        // recorded.
        ui_seams().warning = [this](QWidget*, const QString& t, const QString& x) { boxes.push_back({"warning", t, x}); };
        ui_seams().information = [this](QWidget*, const QString& t, const QString& x) { boxes.push_back({"info", t, x}); };
        // The label texts are read while the dialog still exists and joined with '|', which the
        // restore test splits again. Accepted is returned at once, as if the user had confirmed.
        ui_seams().run_dialog = [this](QDialog* dialog) {
            QStringList texts;
            for (const QLabel* label : dialog->findChildren<QLabel*>()) texts << label->text();
            boxes.push_back({"dialog", dialog->windowTitle(), texts.join(u'|')});
            if (const auto* path = dialog->findChild<QLabel*>(QStringLiteral("restoreEmergencyPath")))
                shown_path_direction = path->layoutDirection();
            return int(QDialog::Accepted);
        };
        ui_seams().question = [this](QWidget*, const QString& t, const QString& x) {
            boxes.push_back({"question", t, x});
            return answer_yes;
        };
        // Keeps the path the page suggests and answers with chosen, so a test must set chosen
        // before it starts a download.
        ui_seams().save_file = [this](QWidget*, const QString&, const QString& dir, const QString&) {
            proposed = dir;
            return chosen;
        };
        server->route("GET", STATUS_PATH, FakeResponse::json(status_json(DAILY_NEVER)));
    }
    // The page is destroyed while the recorders are still in place, so a message it raises on
    // closing is recorded too.
    void TearDown() override
    {
        page.reset();
        reset_ui_seams();
        set_clock_override({});
        QSettings().remove(QStringLiteral("cloud_backup"));
    }
    // A null url means the test server; an empty but non-null one is passed on as it is. Calling
    // this again replaces the page, and with it the status it had received, while the service and
    // stores are shared with the next page.
    BackupPage& open_page(const QString& url = QString())
    {
        page = std::make_unique<BackupPage>(service, CloudContext{url.isNull() ? server->base_url() : url, QStringLiteral("tok")},
                                            stores);
        page->set_password_prompt([this](QWidget*, const QString&, const QString& label) -> std::optional<QString> {
            // The label is recorded even when no password is queued, so an empty labels list
            // proves that nothing was asked.
            labels.push_back(label);
            // An empty queue acts like a cancelled prompt, so a test that queues too few passwords
            // does not hang.
            if (typed.empty()) return std::nullopt;
            const QString next = typed.front();
            typed.pop_front();
            return next;
        });
        return *page;
    }
    // Replaces the status route, refreshes and returns once the page has handled the reply. A
    // failed ASSERT leaves this helper but not the calling test, which goes on with its own
    // checks.
    void receive_status(const QString& settings, const QString& backups = QStringLiteral("[]"))
    {
        server->route("GET", STATUS_PATH, FakeResponse::json(status_json(settings, backups)));
        // The count is taken before the refresh, so replies to earlier refreshes cannot satisfy
        // the wait.
        const auto before = server->log_of(STATUS_PATH).size();
        page->refresh();
        ASSERT_TRUE(wait_until([&] { return server->log_of(STATUS_PATH).size() > before; }));
        // A logged request shows that the server was reached, not that the page has read the
        // answer. The page has done so when the status line no longer begins with its "in
        // progress" words.
        ASSERT_TRUE(wait_until([&] { return !page->status_line()->text().startsWith(QStringLiteral("در حال")); }));
    }
    QString entry_json(qint64 id, const QString& sha) const
    {
        return QStringLiteral("[{\"id\":%1,\"created_at\":\"2025-01-15T10:30:00Z\",\"pharmacy_count\":2,"
                              "\"encrypted_size\":2048,\"app_version\":\"1.2.0\",\"sha256\":\"%2\"}]")
            .arg(id)
            .arg(sha);
    }
    // The id is fixed at 17, which is why the download and delete routes contain 17. The digest is
    // read at the time of the call, so entry_sha has to be set first.
    QJsonObject first_entry() const
    {
        return QJsonDocument::fromJson(entry_json(17, entry_sha).toUtf8()).array().first().toObject();
    }
    // Searches every box recorded so far for an exact match. Boxes pile up within a test, so clear
    // them before expecting the same message again.
    bool has_box(const char* kind, const QString& title, const QString& text) const
    {
        for (const BackupBox& b : boxes)
            if (b.kind == QLatin1String(kind) && b.title == title && b.text == text) return true;
        return false;
    }

    TestCertificates certificates;
    std::unique_ptr<TestHttpsServer> server;
    std::unique_ptr<TrustedTestCa> trust;
    BackupInstallation install;
    std::shared_ptr<PharmacyService> pharmacies;
    std::shared_ptr<OpenStoreSlot> stores = std::make_shared<OpenStoreSlot>();
    std::shared_ptr<BackupService> service;
    std::unique_ptr<BackupPage> page;
    std::vector<BackupBox> boxes;
    // Passwords are used from the front: two for a new recovery password and its repetition, one
    // when a password is already configured.
    std::deque<QString> typed;
    QStringList labels;
    bool answer_yes = true;
    // Starts at the opposite of the expected direction, so the restore test passes only if the
    // path label was really found.
    Qt::LayoutDirection shown_path_direction = Qt::RightToLeft;
    QString proposed, chosen;
    QString entry_sha;
};

// Sizes are divided by 1024 and keep one decimal, so 1536 bytes become 1.5 kilobytes. Gigabytes
// are the largest unit: 2048 of them are still written as 2048.0 gigabytes.
TEST(BackupPageFormat, ByteCountsAndCreationTimes)
{
    const std::vector<std::pair<double, QString>> sizes = {
        {500, QStringLiteral("۵۰۰.۰ بایت")},
        {1536, QStringLiteral("۱.۵ کیلوبایت")},
        {1024.0 * 1024 * 3, QStringLiteral("۳.۰ مگابایت")},
        {1024.0 * 1024 * 1024 * 2048, QStringLiteral("۲۰۴۸.۰ گیگابایت")},
    };
    for (const auto& [value, text] : sizes) EXPECT_EQ(human_size(value), text) << value;
    EXPECT_EQ(backup_created_text(QStringLiteral("2025-01-15T10:30:00Z")), QStringLiteral("۱۴۰۳/۱۰/۲۶  ۱۰:۳۰"));
    // Month 13 cannot be converted to the Persian calendar, so the original text is kept, with the
    // T replaced by a space, the seconds cut off and the digits in Persian.
    EXPECT_EQ(backup_created_text(QStringLiteral("2025-13-45T10:30:00")), QStringLiteral("۲۰۲۵-۱۳-۴۵ ۱۰:۳۰"));
}

// Address and token are both filled in here, yet the page makes no cloud service from this plain
// http address. The buttons must then be disabled and the status line must explain why.
TEST_F(BackupPageTest, WithoutAddressOrTokenNothingCanBeSent)
{
    BackupPage bare(service, CloudContext{QStringLiteral("http://127.0.0.1:1"), QStringLiteral("tok")}, stores);
    EXPECT_EQ(bare.cloud_service(), nullptr);
    EXPECT_FALSE(bare.create_button()->isEnabled());
    EXPECT_FALSE(bare.save_button()->isEnabled());
    EXPECT_TRUE(bare.status_line()->text().contains(QStringLiteral("توکن دسترسی")));
    bare.refresh();
    EXPECT_EQ(server->requests(), 0);
}

TEST_F(BackupPageTest, AStatusFillsTheCardsAndTheTable)
{
    open_page();
    EXPECT_TRUE(page->create_button()->isEnabled());  // before any status
    // Holds values outside the form's range: a retention of 40 is cut to 20, and 1536 bytes used
    // against a quota of 0 stop the bar at 100. The first backup lacks pharmacy_count, which is
    // shown as 1, and the second lacks app_version, which is shown as a dash.
    receive_status(QStringLiteral("{\"enabled\":true,\"interval\":\"hourly\",\"retention_count\":40,\"used_bytes\":1536,"
                                  "\"quota_bytes\":0}"),
                   QStringLiteral("[{\"id\":3,\"created_at\":\"2025-01-15T10:30:00Z\",\"encrypted_size\":1536,"
                                  "\"app_version\":\"<b>2.1</b>\"},{\"id\":4,\"created_at\":\"bad\",\"pharmacy_count\":3}]"));
    EXPECT_TRUE(page->enabled_box()->isChecked());
    EXPECT_EQ(page->interval_box()->currentText(), QStringLiteral("فقط دستی"));  // unknown value
    EXPECT_EQ(page->retention_box()->value(), 20);
    EXPECT_EQ(page->quota_bar()->value(), 100);  // a quota of 0 counts as 1 byte
    EXPECT_EQ(page->quota_label()->text(), QStringLiteral("۱.۵ کیلوبایت از ۱.۰ بایت"));
    EXPECT_EQ(page->status_line()->text(), QStringLiteral("فضای ابری فعال است"));
    QTableWidget* table = page->table();
    ASSERT_EQ(table->rowCount(), 2);
    EXPECT_EQ(table->item(0, 0)->text(), QStringLiteral("۱۴۰۳/۱۰/۲۶  ۱۰:۳۰"));
    EXPECT_EQ(table->item(0, 1)->text(), QStringLiteral("۱"));
    EXPECT_EQ(table->item(0, 2)->text(), QStringLiteral("۱.۵ کیلوبایت"));
    // The tags appear as plain characters, so markup in a server reply is not rendered. The digits
    // still become Persian.
    EXPECT_EQ(table->item(0, 3)->text(), QStringLiteral("<b>۲.۱</b>"));
    EXPECT_EQ(table->item(1, 3)->text(), QStringLiteral("—"));
    EXPECT_EQ(table->item(1, 4)->text(), QStringLiteral("سالم و رمزگذاریشده"));
    EXPECT_EQ(table->cellWidget(1, 5)->findChildren<QPushButton*>().size(), 3);

    // The second reply leaves out retention_count, so the box must go back to 5 and not keep 20
    // from the first. Disabling the backup also disables the create button, although the page has
    // a service.
    receive_status(QStringLiteral("{\"enabled\":false,\"interval\":\"weekly\"}"));
    EXPECT_EQ(page->interval_box()->currentText(), QStringLiteral("هفتگی"));
    EXPECT_EQ(page->retention_box()->value(), 5);
    EXPECT_EQ(page->status_line()->text(), QStringLiteral("پشتیبانگیری ابری غیرفعال است"));
    EXPECT_FALSE(page->create_button()->isEnabled());
    EXPECT_EQ(page->table()->rowCount(), 0);
}

TEST_F(BackupPageTest, SavingSendsTheFormAndAppliesTheReply)
{
    server->route("POST", QStringLiteral("/api/v1/backups/settings/"),
                  FakeResponse::json(status_json(QStringLiteral("{\"enabled\":true,\"interval\":\"weekly\",\"retention_count\":9}"))));
    open_page();
    page->enabled_box()->setChecked(true);
    // Index 2 is the weekly entry, as the request body below confirms.
    page->interval_box()->setCurrentIndex(2);
    page->retention_box()->setValue(9);
    page->save_button()->click();
    // No status was requested in this test, so this text can only come from the reply to the save.
    ASSERT_TRUE(wait_until([&] { return page->status_line()->text() == QStringLiteral("فضای ابری فعال است"); }));
    // Compares the body byte for byte, so the key order counts as well; Qt writes the keys of a
    // JSON object in sorted order.
    EXPECT_EQ(server->log_of(QStringLiteral("/api/v1/backups/settings/")).front().body,
              QByteArray(R"({"enabled":true,"interval":"weekly","retention_count":9})"));
}

TEST_F(BackupPageTest, ARefusedCallShowsTheServiceMessage)
{
    server->route("GET", STATUS_PATH,
                  FakeResponse::json(R"({"ok":false,"error":{"message":"توکن نامعتبر است"}})", 403));
    open_page();
    page->refresh();
    ASSERT_TRUE(wait_until([&] { return !boxes.empty(); }));
    EXPECT_TRUE(has_box("warning", QStringLiteral("پشتیبانگیری ابری"), QStringLiteral("توکن نامعتبر است")));
    EXPECT_EQ(page->status_line()->text(), QStringLiteral("توکن نامعتبر است"));
    // Plain text matters because the message comes from the server and could contain markup.
    EXPECT_EQ(page->status_line()->textFormat(), Qt::PlainText);
}

TEST_F(BackupPageTest, CreatingUnlocksOnceThenUploadsTheEncryptedFile)
{
    server->route("POST", QStringLiteral("/api/v1/backups/upload/"), FakeResponse::json(status_json(DAILY_NEVER)));
    open_page();
    // The repetition differs from the password, so the attempt has to end before a worker is
    // created and must leave the session locked.
    typed = {PASSWORD, QStringLiteral("something else")};
    page->create_button()->click();
    EXPECT_TRUE(has_box("warning", QStringLiteral("رمز بازیابی نسخه پشتیبان"), QStringLiteral("تکرار رمز یکسان نیست.")));
    EXPECT_FALSE(page->unlocked());
    EXPECT_EQ(page->worker(), nullptr);

    typed = {PASSWORD, PASSWORD};
    page->create_button()->click();
    EXPECT_TRUE(page->unlocked());
    EXPECT_EQ(page->unlock_button()->text(), QStringLiteral("رمز این نشست فعال است ✓"));
    // The job runs on a worker, so these checks see the page in the middle of it: button disabled
    // and progress text shown.
    EXPECT_FALSE(page->create_button()->isEnabled());
    EXPECT_EQ(page->status_line()->text(), QStringLiteral("در حال ساخت نسخه امن از دیتابیسها…"));
    page->create_backup(false);  // a second call while the job runs does nothing
    ASSERT_TRUE(wait_until([&] { return server->log_of(QStringLiteral("/api/v1/backups/upload/")).size() == 1; }, 30000));
    // The upload is logged before the page has processed the reply, so the success message needs a
    // wait of its own.
    ASSERT_TRUE(wait_until([&] { return has_box("info", QStringLiteral("پشتیبانگیری"),
                                                QStringLiteral("نسخه رمزگذاریشده با موفقیت در فضای ابری ذخیره شد.")); }));
    const LoggedRequest upload = server->log_of(QStringLiteral("/api/v1/backups/upload/")).front();
    QStringList names;
    for (const MultipartField& f : upload.parts) names << QString::fromUtf8(f.name);
    // The checks below pick parts by position (0 the digest, 2 the pharmacy count, 5 the upload
    // id, 6 the file), so this order has to be confirmed first.
    EXPECT_EQ(names.join(u','), QStringLiteral("sha256,encrypted_size,pharmacy_count,format_version,app_version,upload_id,file"));
    EXPECT_EQ(upload.parts[2].content, QByteArray("2"));
    EXPECT_EQ(upload.parts[5].content.size(), 36);
    // The uploaded bytes are the local file's, which stays in "backups".
    const QStringList local = QDir(service->local_backup_root()).entryList({QStringLiteral("backup-*.svb")});
    // Exactly one file also shows that neither the rejected password attempt nor the second call
    // made a backup.
    ASSERT_EQ(local.size(), 1);
    EXPECT_EQ(upload.parts[0].content, file_sha256(service->local_backup_root() + u'/' + local.front()).toUtf8());
    EXPECT_EQ(upload.parts[6].content, read_bytes(service->local_backup_root() + u'/' + local.front()));
    // The accepted password must be stored as well, so that a later session can be checked against
    // it.
    EXPECT_TRUE(BackupPasswordVault().validate(PASSWORD));
}

TEST_F(BackupPageTest, ADownloadIsCheckedThenRestoredAndTheSessionEnds)
{
    // With a password configured beforehand, the restore asks once and compares, instead of asking
    // for a new one twice.
    BackupPasswordVault().configure(PASSWORD);
    const BackupResult made = service->create_backup(PASSWORD);
    entry_sha = made.sha256;
    // Changes the database after the backup was made, so that a restore which did nothing would be
    // noticed. The Database is a temporary and is gone at the end of the statement, before the
    // restore replaces files.
    Database(pharmacies->database_path(pharmacies->current().id))
        .set_setting(QStringLiteral("backup_test_marker"), QStringLiteral("changed after the backup"));
    FakeResponse file{.body = read_bytes(made.path), .content_type = "application/octet-stream"};
    server->route("GET", QStringLiteral("/api/v1/backups/17/download/"), file);
    open_page();
    receive_status(DAILY_NEVER, entry_json(17, entry_sha));
    QSignalSpy ended(page.get(), &BackupPage::restoreCompleted);

    // A wrong password has to stop the restore before the download; the empty log proves that no
    // request was sent.
    typed = {QStringLiteral("a wrong password")};
    page->restore_backup(first_entry());
    EXPECT_TRUE(has_box("warning", QStringLiteral("رمز بازیابی نسخه پشتیبان"), QStringLiteral("رمز بازیابی واردشده صحیح نیست.")));
    EXPECT_TRUE(server->log_of(QStringLiteral("/api/v1/backups/17/download/")).isEmpty());

    typed = {PASSWORD};
    page->restore_backup(first_entry());
    // Covers the whole chain of download, digest check and restore, hence the long limit. On a
    // timeout the status line is printed to show how far it got.
    ASSERT_TRUE(wait_until([&] { return ended.size() == 1; }, 60000)) << page->status_line()->text().toStdString();
    EXPECT_EQ(page->status_line()->text(), QStringLiteral("بازیابی کامل شد؛ نرمافزار را دوباره اجرا کنید."));
    // The emergency copy's path is shown as it is on disk, left to right.
    const auto shown = std::find_if(boxes.begin(), boxes.end(), [](const BackupBox& b) { return b.kind == QLatin1String("dialog"); });
    ASSERT_NE(shown, boxes.end());
    EXPECT_EQ(shown->title, QStringLiteral("بازیابی کامل شد"));
    const QStringList parts = shown->text.split(u'|');
    // One part each for the message, the caption and the path. A further label in the dialog would
    // change this count.
    ASSERT_EQ(parts.size(), 3);
    EXPECT_EQ(parts[0], QStringLiteral("اطلاعات بازیابی شد. برای بارگذاری صحیح، نرمافزار را ببندید و دوباره اجرا کنید."));
    EXPECT_EQ(parts[1], QStringLiteral("نسخه اضطراری:"));
    EXPECT_TRUE(QFileInfo(parts[2]).isFile()) << parts[2].toStdString();
    EXPECT_EQ(shown_path_direction, Qt::LeftToRight);
    EXPECT_TRUE(QFileInfo::exists(service->local_backup_root() + QStringLiteral("/cloud-17.svb")));
    // The download is written under a .part name and has its final name once complete, so no .part
    // file may remain.
    EXPECT_FALSE(QFileInfo::exists(service->local_backup_root() + QStringLiteral("/cloud-17.svb.part")));
    // The marker was overwritten after the backup, so finding the pharmacy's name there means that
    // the value came from the backup.
    EXPECT_EQ(Database(pharmacies->database_path(pharmacies->current().id)).get_setting(QStringLiteral("backup_test_marker")),
              pharmacies->current().name);
}

TEST_F(BackupPageTest, ADownloadWhoseDigestDiffersIsDeleted)
{
    entry_sha = QString(64, u'0');
    server->route("GET", QStringLiteral("/api/v1/backups/17/download/"),
                  FakeResponse{.body = QByteArray(5000, 'x'), .content_type = "application/octet-stream"});
    open_page();
    chosen = make_temp_folder(QStringLiteral("chosen")) + QStringLiteral("/copy.svb");
    page->download_backup(first_entry());
    // The suggested name differs from the cloud-17.svb that a restore uses, so a saved copy and a
    // restore download do not share a file.
    EXPECT_EQ(proposed, service->local_backup_root() + QStringLiteral("/backup-cloud-17.svb"));
    ASSERT_TRUE(wait_until([&] { return !boxes.empty(); }));
    EXPECT_TRUE(has_box("warning", QStringLiteral("پشتیبانگیری ابری"), QStringLiteral("فایل دریافتشده ناقص یا تغییریافته است.")));
    EXPECT_EQ(page->status_line()->text(), QStringLiteral("فایل دریافتشده ناقص یا تغییریافته است."));
    // The chosen folder is new and holds nothing else, so this catches a leftover partial file as
    // well as the rejected copy.
    EXPECT_TRUE(QDir(QFileInfo(chosen).absolutePath()).isEmpty());

    // An entry without a digest is not checked.
    QJsonObject unchecked = first_entry();
    unchecked.remove(QStringLiteral("sha256"));
    // Without this the warning from the first download would end the next wait at once.
    boxes.clear();
    page->download_backup(unchecked);
    ASSERT_TRUE(wait_until([&] { return !boxes.empty(); }));
    EXPECT_TRUE(has_box("info", QStringLiteral("دریافت نسخه"), QStringLiteral("نسخه پشتیبان در این مسیر ذخیره شد:\n") + chosen));
    EXPECT_EQ(read_bytes(chosen), QByteArray(5000, 'x'));
}

TEST_F(BackupPageTest, ARestoreDownloadThatEndsDuringAJobIsKeptWithAWarning)
{
    // Incompressible attachments make the backup job outlast the download.
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    QByteArray big;
    // Forty chunks of 1 MiB, each filled with new random bytes as 262,144 32-bit numbers, give 40
    // MiB that hardly compress.
    for (int i = 0; i < 40; ++i) {
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(chunk.data()), chunk.size() / 4);
        big += chunk;
    }
    write_bytes(install.data_root + QStringLiteral("/attachments/scan.pdf"), big);
    const QString sample = make_temp_folder(QStringLiteral("sample")) + QStringLiteral("/f.svb");
    write_bytes(sample, QByteArray(3000, 'y'));
    // The digest is taken from a file with the same 3000 bytes, so the download passes its check
    // and the running job is the one thing in the restore's way.
    entry_sha = file_sha256(sample);
    FakeResponse file{.body = QByteArray(3000, 'y'), .content_type = "application/octet-stream", .delay_ms = 700};
    server->route("GET", QStringLiteral("/api/v1/backups/17/download/"), file);
    BackupPasswordVault().configure(PASSWORD);
    open_page();
    typed = {PASSWORD};
    page->restore_backup(first_entry());
    // The queue is empty by now, so this starts only because the restore's password has already
    // unlocked the session. The job begins while the delayed download is still under way.
    page->create_backup(false);
    ASSERT_TRUE(page->worker_running());
    const QString kept = service->local_backup_root() + QStringLiteral("/cloud-17.svb");
    ASSERT_TRUE(wait_until([&] { return !boxes.empty() && boxes.back().kind == QLatin1String("warning"); }, 30000));
    EXPECT_EQ(boxes.back().title, QStringLiteral("پشتیبانگیری ابری"));
    EXPECT_TRUE(boxes.back().text.endsWith(kept));
    // The worker must still be the one creating the backup; the finished download may not replace
    // it with a restore.
    EXPECT_EQ(page->worker()->operation(), QStringLiteral("create"));
    EXPECT_EQ(read_bytes(kept), QByteArray(3000, 'y'));
    // Lets the job end before TearDown destroys the page.
    ASSERT_TRUE(wait_until([&] { return page->worker()->isFinished(); }, 60000));
}

TEST_F(BackupPageTest, DeletingAsksFirstThenAppliesTheReply)
{
    server->route("POST", QStringLiteral("/api/v1/backups/17/delete/"), FakeResponse::json(status_json(DAILY_NEVER)));
    open_page();
    receive_status(DAILY_NEVER, entry_json(17, QStringLiteral("ab")));
    answer_yes = false;
    // Declined, so no request may be sent. The log count of 1 at the end belongs to the button
    // click alone.
    page->delete_backup(first_entry());
    answer_yes = true;
    // Delete is the last of the row's three buttons. Clicking it also checks that the button is
    // tied to its own entry, id 17.
    page->table()->cellWidget(0, 5)->findChildren<QPushButton*>().last()->click();
    ASSERT_TRUE(wait_until([&] { return page->table()->rowCount() == 0; }));
    EXPECT_EQ(server->log_of(QStringLiteral("/api/v1/backups/17/delete/")).size(), 1);
    EXPECT_TRUE(has_box("question", QStringLiteral("حذف نسخه"), QStringLiteral("این نسخه از فضای ابری حذف شود؟")));
}

TEST_F(BackupPageTest, TheDailyScheduleFiresOnceTwentyFourHoursAfterTheLastUpload)
{
    server->route("POST", QStringLiteral("/api/v1/backups/upload/"),
                  FakeResponse::json(R"({"ok":false,"error":{"message":"فضا پر است"}})", 507));
    const QDateTime last = QDateTime(QDate(2026, 12, 1), QTime(8, 0), Qt::UTC);
    // One minute short of a day after the last upload: 07:59 UTC on 2 December.
    QDateTime now = last.addSecs(23 * 3600 + 59 * 60);
    // The clock reads now by reference, so each later assignment to it moves the page's time.
    set_clock_override([&now] { return now.toLocalTime(); });
    open_page();
    // 900,000 ms are 15 minutes. The test calls check_schedule itself and does not wait for the
    // timer.
    EXPECT_EQ(page->schedule_timer()->interval(), 900000);
    EXPECT_TRUE(page->schedule_timer()->isActive());
    page->check_schedule();  // no status yet
    receive_status(QStringLiteral("{\"enabled\":true,\"interval\":\"daily\",\"last_upload_at\":\"2026-12-01T08:00:00Z\"}"));

    page->check_schedule();
    EXPECT_EQ(page->worker(), nullptr);
    // Exactly 24 hours: the limit itself already counts as due.
    now = last.addSecs(24 * 3600);
    page->check_schedule();  // locked: only the status line
    EXPECT_EQ(page->worker(), nullptr);
    EXPECT_EQ(page->status_line()->text(), QStringLiteral("برای اجرای خودکار، یک بار رمز بازیابی این نشست را باز کنید."));
    EXPECT_TRUE(labels.isEmpty());  // never asks

    typed = {PASSWORD, PASSWORD};
    page->unlock_session();
    page->check_schedule();
    ASSERT_NE(page->worker(), nullptr);
    // Each job gets its own worker, so comparing this pointer later tells whether a new job was
    // started.
    BackupWorker* first = page->worker();
    page->check_schedule();  // due while running: nothing
    EXPECT_EQ(page->worker(), first);
    ASSERT_TRUE(wait_until([&] { return has_box("warning", QStringLiteral("پشتیبانگیری ابری"), QStringLiteral("فضا پر است")); },
                           30000));
    // The failed upload waits for the next day instead of retrying every check.
    now = now.addSecs(15 * 60);
    page->check_schedule();
    EXPECT_EQ(page->worker(), first);
    // At 48 hours 15 minutes a full day has passed since the failed attempt as well, and a new
    // worker has to appear.
    now = now.addSecs(24 * 3600);
    page->check_schedule();
    EXPECT_NE(page->worker(), first);
    ASSERT_TRUE(wait_until([&] { return page->worker()->isFinished(); }, 30000));
}

TEST_F(BackupPageTest, ScheduleReadsItsIntervalAndTime)
{
    struct Case {
        const char* interval;
        const char* last;
        qint64 hours_later;
        bool due;
    };
    // The clock stands hours_later after 08:00 UTC on 1 December. Weekly is not due at 167 hours
    // but is at 168. 11:30 at +03:30 is the same moment as 08:00 UTC, so the daily case is due
    // after 24 hours. An empty time means no upload yet and is due at once.
    const Case cases[] = {
        {"weekly", "2026-12-01T08:00:00Z", 24 * 6 + 23, false},
        {"weekly", "2026-12-01T08:00:00Z", 24 * 7, true},
        {"monthly", "2026-12-01T08:00:00Z", 24 * 7, true},  // unknown: weekly
        {"manual", "2026-12-01T08:00:00Z", 24 * 30, false},
        {"daily", "2026-12-01T11:30:00+03:30", 24, true},
        {"daily", "2026-12-01T08:00:00", 24 * 30, false},  // no time zone: left alone
        {"daily", "", 0, true},
    };
    for (const Case& c : cases) {
        const QDateTime now = QDateTime(QDate(2026, 12, 1), QTime(8, 0), Qt::UTC).addSecs(c.hours_later * 3600);
        // The time is captured by value because the override outlives this loop's local variable.
        set_clock_override([now] { return now.toLocalTime(); });
        // A new page for each case, so the unlock text of an earlier case cannot be mistaken for
        // this one's.
        open_page();
        receive_status(QStringLiteral("{\"enabled\":true,\"interval\":\"%1\",\"last_upload_at\":\"%2\"}")
                           .arg(QLatin1String(c.interval), QLatin1String(c.last)));
        page->check_schedule();
        // Locked, a due backup only asks for the unlock on the status line.
        const bool asked = page->status_line()->text() == QStringLiteral("برای اجرای خودکار، یک بار رمز بازیابی این نشست را باز کنید.");
        EXPECT_EQ(asked, c.due) << c.interval << " " << c.last << " +" << c.hours_later;
    }
}

TEST_F(BackupPageTest, ShutDownEndsTransfersAndWaitsOnlyForALongJob)
{
    server->route("GET", QStringLiteral("/api/v1/backups/17/download/"),
                  FakeResponse{.body = QByteArray(400000, 'x'), .content_type = "application/octet-stream",
                               .mode = FakeResponse::Mode::Hang});
    open_page();
    chosen = make_temp_folder(QStringLiteral("pending")) + QStringLiteral("/copy.svb");
    page->download_backup(first_entry());
    // Makes sure the transfer is really under way; shutting down earlier would test nothing.
    ASSERT_TRUE(server->wait_for_requests(1));
    EXPECT_TRUE(page->cancel_button()->isVisibleTo(page.get()));
    EXPECT_TRUE(page->prepare_for_shutdown());
    EXPECT_FALSE(page->schedule_timer()->isActive());
    EXPECT_EQ(page->cloud_service()->pending_downloads(), 0u);
    // The condition never holds, so this just keeps events running for 100 ms. A late file write
    // or error message would show up in the checks that follow.
    wait_until([] { return false; }, 100);
    EXPECT_TRUE(QDir(QFileInfo(chosen).absolutePath()).isEmpty());  // no half-written file
    EXPECT_TRUE(boxes.empty());  // an aborted request says nothing

    typed = {PASSWORD, PASSWORD};
    page->create_backup(false);
    ASSERT_TRUE(page->worker_running());
    // With a wait of 0 the running job cannot finish in time, so the answer is false and the
    // caller must not close yet. Once the worker has finished, the same call gives true.
    EXPECT_FALSE(page->prepare_for_shutdown(0));
    ASSERT_TRUE(wait_until([&] { return page->worker()->isFinished(); }, 30000));
    EXPECT_TRUE(page->prepare_for_shutdown());
}

TEST_F(BackupPageTest, CancellingATransferLeavesNothingBehind)
{
    server->route("GET", QStringLiteral("/api/v1/backups/17/download/"),
                  FakeResponse{.body = QByteArray(1000, 'x'), .mode = FakeResponse::Mode::Hang});
    open_page();
    chosen = make_temp_folder(QStringLiteral("cancel")) + QStringLiteral("/copy.svb");
    page->download_backup(first_entry());
    page->download_backup(first_entry());  // the same file: not a second writer
    ASSERT_TRUE(server->wait_for_requests(1));
    // Gives a second request time to reach the server before the log is counted.
    wait_until([] { return false; }, 100);
    EXPECT_EQ(server->log_of(QStringLiteral("/api/v1/backups/17/download/")).size(), 1);
    page->cancel_button()->click();
    EXPECT_EQ(page->status_line()->text(), QStringLiteral("انتقال لغو شد."));
    EXPECT_FALSE(page->cancel_button()->isVisibleTo(page.get()));
    EXPECT_TRUE(QDir(QFileInfo(chosen).absolutePath()).isEmpty());
    // Cancelling ends the transfer but leaves the schedule running, unlike shutting down.
    EXPECT_TRUE(page->schedule_timer()->isActive());
}
}  // namespace
