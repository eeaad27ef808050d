/*
 * Follows an update from release data to a started installer, with a local HTTPS server, a temp
 * downloads folder and a small shell script as the installer. The script writes a marker file when
 * it runs, which separates an installer that really ran from one only reported as started. A
 * dialog test typically routes an answer, builds a release for it, starts the download and waits
 * for a recorded box or the launch flag. After a failure the downloads folder must be empty and
 * nothing launched. The seams for boxes and folder are shared by the process, so they are put back
 * after each test.
 */
#include "ui/cloud/update_dialog.h"

#include "app/core/device_identity.h"
#include "support/test_environment.h"
#include "support/tls_test_server.h"
#include "ui/widgets/ui_seams.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

namespace {
// Both box seams feed one list, so tests can count boxes of either sort together; kind keeps which
// one was called.
struct UpdateBox {
    QString kind;
    QString title;
    QString text;
};

class UpdateDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_certificates = make_test_certificates();
        m_server = std::make_unique<TestHttpsServer>(m_certificates);
        m_trust = std::make_unique<TrustedTestCa>(m_certificates);
        m_downloads = make_temp_folder(QStringLiteral("downloads"));
        // Saved because the folder seam is restored by hand in TearDown. The replacement captures
        // this fixture and must not outlive it.
        m_previous_downloads = downloads_folder_seam();
        downloads_folder_seam() = [this] { return m_downloads; };
        ui_seams().warning = [this](QWidget*, const QString& t, const QString& m) { m_boxes.push_back({"warning", t, m}); };
        ui_seams().information = [this](QWidget*, const QString& t, const QString& m) {
            m_boxes.push_back({"information", t, m});
        };
        // The marker has a folder of its own, so a started script can't disturb the checks on the
        // contents of the downloads folder.
        m_marker = make_temp_folder(QStringLiteral("marker")) + QStringLiteral("/started");
        // Sizes and digests are worked out from these bytes, so the script can be changed without
        // touching expected values. The quotes keep a path with blanks in one piece.
        m_installer = "#!/bin/sh\necho started > '" + m_marker.toUtf8() + "'\n";
    }

    void TearDown() override
    {
        reset_ui_seams();
        downloads_folder_seam() = m_previous_downloads;
    }

    QString digest() const { return QString::fromLatin1(QCryptographicHash::hash(m_installer, QCryptographicHash::Sha256).toHex()); }

    // Goes through from_json, so the tests cover the parsing of a release too. A null sha256 or
    // filename leaves its key out, while an empty string that is not null would be written as an
    // empty value.
    ReleaseInfo release(const QString& url, qint64 size, const QString& sha256, const QString& filename = QString()) const
    {
        QJsonObject json{{QStringLiteral("version"), QStringLiteral("1.2.0")},
                         {QStringLiteral("mandatory"), false},
                         {QStringLiteral("title"), QStringLiteral("نسخه ۱.۲")},
                         {QStringLiteral("release_notes"), QStringLiteral("<b>not bold</b>")},
                         {QStringLiteral("file_size"), double(size)},
                         {QStringLiteral("download_url"), url}};
        if (!sha256.isNull()) json.insert(QStringLiteral("sha256"), sha256);
        if (!filename.isNull()) json.insert(QStringLiteral("filename"), filename);
        return ReleaseInfo::from_json(json);
    }

    CloudContext cloud() const { return {m_server->base_url(), QStringLiteral("tok-7")}; }

    // Lists regular files whatever their suffix, so a forgotten .part file is noticed as well.
    QStringList downloaded_files() const { return QDir(m_downloads).entryList(QDir::Files); }

    TestCertificates m_certificates;
    std::unique_ptr<TestHttpsServer> m_server;
    std::unique_ptr<TrustedTestCa> m_trust;
    QString m_downloads;
    std::function<QString()> m_previous_downloads;
    QString m_marker;
    QByteArray m_installer;
    std::vector<UpdateBox> m_boxes;
};
}  // namespace

TEST(InstallerFileName, OnlyTheLastComponentLandsInDownloads)
{
    // Undefined leaves the key out, while QString() puts in an empty string. Both have to end in
    // the name built from the version.
    const auto name_of = [](const QJsonValue& filename) {
        QJsonObject json{{QStringLiteral("version"), QStringLiteral("1.2.0")}};
        if (!filename.isUndefined()) json.insert(QStringLiteral("filename"), filename);
        return installer_file_name(ReleaseInfo::from_json(json));
    };
    EXPECT_EQ(name_of(QJsonValue::Undefined), QStringLiteral("KalvenTora-1.2.0-Setup.exe"));
    EXPECT_EQ(name_of(QString()), QStringLiteral("KalvenTora-1.2.0-Setup.exe"));
    EXPECT_EQ(name_of(QStringLiteral("../../etc/evil.exe")), QStringLiteral("evil.exe"));
    // Backslashes separate folders too, on whatever platform the test runs.
    EXPECT_EQ(name_of(QStringLiteral("..\\..\\Windows\\evil.exe")), QStringLiteral("evil.exe"));
    // The last component here is "..", in the next case it is empty and then it is "."; none of
    // them names a file, so the name built from the version is used.
    EXPECT_EQ(name_of(QStringLiteral("folder/..")), QStringLiteral("KalvenTora-1.2.0-Setup.exe"));
    EXPECT_EQ(name_of(QStringLiteral("a/")), QStringLiteral("KalvenTora-1.2.0-Setup.exe"));
    EXPECT_EQ(name_of(QStringLiteral(".")), QStringLiteral("KalvenTora-1.2.0-Setup.exe"));
    EXPECT_EQ(name_of(QStringLiteral("Setup.exe")), QStringLiteral("Setup.exe"));
    // 52428800 / (1024 * 1024) = 50, shown with one decimal in Persian digits.
    EXPECT_EQ(installer_size_text(52428800), QStringLiteral("حجم فایل: ۵۰.۰ مگابایت"));
    EXPECT_EQ(installer_size_text(0), QStringLiteral("حجم فایل: ۰.۰ مگابایت"));
}

TEST_F(UpdateDialogTest, AMatchingFileIsRenamedIntoPlaceAndStartedDetached)
{
    m_server->route("GET", QStringLiteral("/files/setup.sh"),
                    FakeResponse{.body = m_installer, .content_type = "application/octet-stream",
                                 .mode = FakeResponse::Mode::NoLength});
    // The digest is given in upper case and must still match the computed one, and the leading
    // "../" of the file name must be dropped.
    UpdateDialog dialog(release(m_server->base_url() + QStringLiteral("/files/setup.sh"), m_installer.size(),
                                digest().toUpper(), QStringLiteral("../KalvenTora-Setup.sh")),
                        cloud());
    dialog.start_download();
    // Checked before the event loop runs again, so start_download() itself has to set the buttons
    // and the text.
    EXPECT_FALSE(dialog.download_button()->isEnabled());
    EXPECT_FALSE(dialog.cancel_button()->isEnabled());
    EXPECT_EQ(dialog.status_label()->text(), QStringLiteral("در حال دریافت فایل نصب..."));
    // Also ends on a box, so a failed download is reported at once with its text instead of as a
    // bare timeout.
    ASSERT_TRUE(wait_until([&] { return dialog.installer_launched() || !m_boxes.empty(); }));
    ASSERT_TRUE(dialog.installer_launched()) << (m_boxes.empty() ? "" : m_boxes.front().text.toStdString());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.output_path(), QDir(m_downloads).absoluteFilePath(QStringLiteral("KalvenTora-Setup.sh")));
    // One file in all: the .part file was renamed, not copied.
    EXPECT_EQ(downloaded_files(), QStringList{QStringLiteral("KalvenTora-Setup.sh")});
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].title, QStringLiteral("بهروزرسانی"));
    EXPECT_EQ(m_boxes[0].text, QStringLiteral("فایل نصب اجرا شد. برای ادامه نصب، نرمافزار بسته میشود."));
    EXPECT_EQ(dialog.status_label()->text(), QStringLiteral("دانلود کامل شد؛ نصبکننده در حال اجرا است."));
    EXPECT_EQ(dialog.progress_bar()->maximum(), 100);
    EXPECT_EQ(dialog.progress_bar()->value(), 100);
    // The script runs in its own process and may write the marker after the dialog has finished,
    // hence a wait and not a direct check.
    EXPECT_TRUE(wait_until([&] { return QFileInfo::exists(m_marker); }));
    // On the service's own origin the download carries the bearer and the device id.
    const LoggedRequest sent = m_server->log_of(QStringLiteral("/files/setup.sh")).value(0);
    EXPECT_EQ(sent.header("Authorization"), "Bearer tok-7");
    EXPECT_EQ(sent.header("X-Device-ID"), device_fingerprint().toLatin1());
}

TEST_F(UpdateDialogTest, AWrongSizeOrDigestStartsNothingAndLeavesNoFile)
{
    m_server->route("GET", QStringLiteral("/files/setup.sh"), FakeResponse{.body = m_installer});
    struct Case {
        qint64 size;
        QString sha256;
        QString message;
    };
    const QString size_text = QStringLiteral("حجم فایل دانلودشده صحیح نیست.");
    const QString digest_text = QStringLiteral("امضای فایل دانلودشده معتبر نیست.");
    // The server always sends the same body. One byte too many in the release, or a size of 0,
    // fails on size even with the right digest, so 0 does not mean "unknown". With the right size,
    // a wrong digest fails, and so does a missing one: the digest check is not skipped.
    const Case cases[] = {
        {m_installer.size() + 1, digest(), size_text},
        {0, digest(), size_text},
        {m_installer.size(), QString(64, QLatin1Char('0')), digest_text},
        {m_installer.size(), QString(), digest_text},
    };
    for (const Case& c : cases) {
        m_boxes.clear();
        UpdateDialog dialog(release(m_server->base_url() + QStringLiteral("/files/setup.sh"), c.size, c.sha256), cloud());
        dialog.start_download();
        ASSERT_TRUE(wait_until([&] { return !m_boxes.empty(); }));
        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_EQ(m_boxes[0].title, QStringLiteral("خطای دانلود"));
        EXPECT_EQ(m_boxes[0].text, c.message);
        EXPECT_EQ(dialog.status_label()->text(), c.message);
        // Both buttons come back, so the user can try again or leave.
        EXPECT_TRUE(dialog.download_button()->isEnabled());
        EXPECT_TRUE(dialog.cancel_button()->isEnabled());
        EXPECT_FALSE(dialog.installer_launched());
        EXPECT_TRUE(downloaded_files().isEmpty()) << downloaded_files().join(',').toStdString();
    }
    // Checked once for all four cases, since they share the marker path.
    EXPECT_FALSE(QFileInfo::exists(m_marker));
}

TEST_F(UpdateDialogTest, ATransferFailureShowsTheNetworkTextAndAPlainAddressIsRefused)
{
    m_server->route("GET", QStringLiteral("/files/setup.sh"), FakeResponse::json("{}", 500));
    UpdateDialog dialog(release(m_server->base_url() + QStringLiteral("/files/setup.sh"), m_installer.size(), digest()),
                        cloud());
    dialog.start_download();
    ASSERT_TRUE(wait_until([&] { return !m_boxes.empty(); }));
    EXPECT_EQ(m_boxes[0].title, QStringLiteral("خطای دانلود"));
    EXPECT_FALSE(m_boxes[0].text.isEmpty());
    EXPECT_TRUE(downloaded_files().isEmpty());

    m_boxes.clear();
    // The first download left an entry in the log; without clearing it, the last check could not
    // show that the plain address sent no request.
    m_server->clear_log();
    // Same server and path, but http. Only the scheme gives a reason to refuse.
    UpdateDialog plain(release(QStringLiteral("http://127.0.0.1:%1/files/setup.sh").arg(m_server->port()),
                               m_installer.size(), digest()),
                       cloud());
    // No wait follows, so the refusal has to happen inside the call.
    plain.start_download();
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, QStringLiteral("آدرس دریافت فایل نصب معتبر نیست."));
    EXPECT_TRUE(plain.download_button()->isEnabled());
    EXPECT_TRUE(m_server->log().isEmpty());
}

TEST_F(UpdateDialogTest, CredentialsStayOnTheServiceOrigin)
{
    // The same server reached as localhost, which counts as another origin than base_url()
    // although the port is equal.
    const QString other = QStringLiteral("https://localhost:%1").arg(m_server->port());
    m_server->route("GET", QStringLiteral("/files/setup.sh"), FakeResponse{.body = m_installer});
    m_server->route("GET", QStringLiteral("/files/moved"),
                    FakeResponse{.status = 302, .headers = {{"Location", (other + QStringLiteral("/files/setup.sh")).toUtf8()}}});
    // Two ways to leave the origin: the release names the other host directly, or it names the
    // service, which then redirects there.
    const QStringList urls = {other + QStringLiteral("/files/setup.sh"), m_server->base_url() + QStringLiteral("/files/moved")};
    for (const QString& url : urls) {
        m_server->clear_log();
        m_boxes.clear();
        // No file name is given, so both rounds use the one built from version 1.2.0. The second
        // therefore has to replace the file the first left behind.
        UpdateDialog dialog(release(url, m_installer.size(), digest()), cloud());
        dialog.start_download();
        ASSERT_TRUE(wait_until([&] { return dialog.installer_launched() || !m_boxes.empty(); }));
        // Leaving out the credentials must not stop the download itself.
        EXPECT_TRUE(dialog.installer_launched()) << url.toStdString();
        const QList<LoggedRequest> fetched = m_server->log_of(QStringLiteral("/files/setup.sh"));
        // Only requests for the final file are counted. The redirecting request goes to the
        // service's own origin and is not judged here.
        ASSERT_EQ(fetched.size(), 1);
        EXPECT_FALSE(fetched[0].has_header("Authorization")) << url.toStdString();
        EXPECT_FALSE(fetched[0].has_header("X-Device-ID")) << url.toStdString();
    }
}

TEST_F(UpdateDialogTest, ClosingMidDownloadLeavesNoInstallerFile)
{
    m_server->route("GET", QStringLiteral("/files/setup.sh"), FakeResponse{.mode = FakeResponse::Mode::Hang});
    UpdateDialog dialog(release(m_server->base_url() + QStringLiteral("/files/setup.sh"), m_installer.size(), digest()),
                        cloud());
    dialog.show();
    dialog.start_download();
    // Waits until the server has the request, so the dialog is closed during a transfer and not
    // before one.
    ASSERT_TRUE(m_server->wait_for_requests(1));
    const QString final_path = dialog.output_path();
    // The partial file exists before a byte of the body has come, so closing has something to
    // remove.
    EXPECT_TRUE(QFileInfo::exists(final_path + QStringLiteral(".part")));
    dialog.close();
    // Gives late signals of the aborted transfer time to arrive; none may open an error box for a
    // download the user ended.
    wait_until([] { return false; }, 100);
    EXPECT_FALSE(QFileInfo::exists(final_path));
    EXPECT_TRUE(downloaded_files().isEmpty());
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_FALSE(dialog.installer_launched());
    dialog.shutdown();  // twice is harmless
}

// A body longer than the release's size, announced or not, is stopped as soon
// as it passes that size: the disk never gets the rest and nothing starts.
TEST_F(UpdateDialogTest, AnInstallerLongerThanItsReleaseIsStoppedAtOnce)
{
    for (const bool announced : {true, false}) {
        m_boxes.clear();
        FakeResponse flood{.body = m_installer, .content_type = "application/octet-stream"};
        flood.mode = FakeResponse::Mode::Stream;
        // 200 MiB against a script of a few dozen bytes, so a download that ran to its end would
        // be far over the limit checked below.
        flood.stream_bytes = 200LL * 1024 * 1024;
        flood.announce_length = announced;
        m_server->route("GET", QStringLiteral("/files/setup.sh"), flood);
        // The server's counter runs on across rounds, so each round measures the difference.
        const qint64 streamed_before = m_server->streamed_bytes();
        UpdateDialog dialog(release(m_server->base_url() + QStringLiteral("/files/setup.sh"), m_installer.size(), digest()),
                            cloud());
        dialog.start_download();
        ASSERT_TRUE(wait_until([&] { return !m_boxes.empty(); }, 20000)) << announced;
        EXPECT_EQ(m_boxes[0].title, QStringLiteral("خطای دانلود"));
        EXPECT_EQ(m_boxes[0].text, QStringLiteral("حجم فایل دانلودشده صحیح نیست."));
        // Not the installer's size but 32 MiB, because the server can have pushed data into
        // network buffers before it notices that the client stopped. It is still under a sixth of
        // the stream.
        EXPECT_LT(m_server->streamed_bytes() - streamed_before, 32LL * 1024 * 1024) << announced;
        EXPECT_TRUE(downloaded_files().isEmpty()) << downloaded_files().join(',').toStdString();
        EXPECT_FALSE(dialog.installer_launched());
    }
    EXPECT_FALSE(QFileInfo::exists(m_marker));
}

// A refused status or a stalled server is told in Persian, without the address.
TEST_F(UpdateDialogTest, AStatusOrAStalledServerIsToldInPersian)
{
    // Each answer is paired with the exact text expected in both the box and the status line: a
    // missing file, a service that is down, and a server that never answers.
    const std::pair<FakeResponse, QString> cases[] = {
        // An error page longer than the installer is still told by its status.
        {FakeResponse{.status = 404, .body = QByteArray(4096, 'x'), .content_type = "text/html"},
         QStringLiteral("مورد درخواستشده در سرویس ابری پیدا نشد.")},
        {FakeResponse{.status = 502, .body = "<html></html>", .content_type = "text/html"},
         QStringLiteral("سرویس ابری موقتاً در دسترس نیست؛ کمی بعد دوباره تلاش کنید.")},
        {FakeResponse{.mode = FakeResponse::Mode::Hang}, QStringLiteral("سرویس ابری در زمان مقرر پاسخ نداد؛ دوباره تلاش کنید.")},
    };
    for (const auto& [response, text] : cases) {
        m_boxes.clear();
        m_server->route("GET", QStringLiteral("/files/setup.sh"), response);
        UpdateDialog dialog(release(m_server->base_url() + QStringLiteral("/files/setup.sh"), m_installer.size(), digest()),
                            cloud());
        // Cuts the wait for the hanging server to 300 ms. The value is set before the start, and
        // for the other answers as well, which arrive without needing it.
        dialog.set_inactivity_timeout(300);
        dialog.start_download();
        ASSERT_TRUE(wait_until([&] { return !m_boxes.empty(); })) << text.toStdString();
        EXPECT_EQ(m_boxes[0].text, text);
        EXPECT_EQ(dialog.status_label()->text(), text);
        EXPECT_TRUE(downloaded_files().isEmpty());
    }
}
