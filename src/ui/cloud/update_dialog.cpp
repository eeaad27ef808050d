/*
 * Downloads the installer of a release, checks it and starts it. start_download opens a .part file
 * and send issues the request; while data arrives, write_available fills the file and stops a body
 * that grows too long. download_finished follows redirects through send again, then compares size
 * and SHA-256 before the file gets its final name and runs. Each failure after the request has
 * gone out ends in fail, which removes the partial file and enables the buttons for another try. A
 * non-null m_reply marks a running download.
 */
#include "ui/cloud/update_dialog.h"

#include "app/core/cloud_failure_text.h"
#include "app/core/device_identity.h"
#include "app/core/formatting.h"
#include "app/core/network.h"
#include "app/core/reply_guard.h"
#include "ui/widgets/dialog_parts.h"
#include "ui/widgets/ui_seams.h"

#include <QCloseEvent>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSslConfiguration>
#include <QStandardPaths>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {
const QString UPDATE_TITLE = QStringLiteral("بهروزرسانی نرمافزار");
const QString NO_FILE = QStringLiteral("امکان ساخت فایل در پوشه دانلود وجود ندارد.");
const QString BAD_SIZE = QStringLiteral("حجم فایل دانلودشده صحیح نیست.");
const QString BAD_DIGEST = QStringLiteral("امضای فایل دانلودشده معتبر نیست.");
const QString NOT_STARTED = QStringLiteral("اجرای فایل نصب ممکن نشد؛ فایل در پوشه Downloads ذخیره شده است.");
const QString BAD_ADDRESS = QStringLiteral("آدرس دریافت فایل نصب معتبر نیست.");
const QString DOWNLOADING = QStringLiteral("در حال دریافت فایل نصب...");
const QString LAUNCHING = QStringLiteral("دانلود کامل شد؛ نصبکننده در حال اجرا است.");
const QString LAUNCHED = QStringLiteral("فایل نصب اجرا شد. برای ادامه نصب، نرمافزار بسته میشود.");
// Five redirects are followed in one download; the sixth ends it.
constexpr int kMaxRedirects = 5;
constexpr qint64 kDigestPiece = 1048576;

QString default_downloads_folder() { return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation); }

// Cuts at the last slash of either kind on every platform, so a name from the release cannot point
// to another folder: a/b\c.exe gives c.exe. A trailing slash gives an empty name, which usable
// refuses.
QString last_component(const QString& name)
{
    const qsizetype cut = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    return cut < 0 ? name : name.mid(cut + 1);
}

// The two dot names stand for directories and cannot be files.
bool usable(const QString& name) { return !name.isEmpty() && name != QStringLiteral(".") && name != QStringLiteral(".."); }

// Decides whether the access token goes along with a request. A missing port counts as 443, so an
// https address with and without :443 is the same origin.
bool same_origin(const QUrl& a, const QUrl& b)
{
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && a.port(443) == b.port(443);
}

bool is_redirect(int status) { return status == 301 || status == 302 || status == 303 || status == 307 || status == 308; }

// Only a successful answer's body is the installer.
bool carries_installer(const QNetworkReply* reply)
{
    // Without an HTTP status the value converts to 0 and the answer is refused.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return status >= 200 && status < 300;
}

// The digest of the file in 1 MiB pieces; throws the system's text when unreadable.
QString sha256_of(const QString& path, qint64& size)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error(file.errorString().toStdString());
    QCryptographicHash hash(QCryptographicHash::Sha256);
    size = 0;
    while (!file.atEnd()) {
        const QByteArray piece = file.read(kDigestPiece);
        // An empty piece is an error only when the file reports one.
        if (piece.isEmpty() && file.error() != QFile::NoError) throw std::runtime_error(file.errorString().toStdString());
        size += piece.size();
        hash.addData(piece);
    }
    // The hex digits are lower case, which is why the caller lowers the expected digest before
    // comparing.
    return QString::fromLatin1(hash.result().toHex());
}
}  // namespace

// Returns the stored function by reference, so a caller can replace it and choose another folder.
// It is called afresh for each download.
std::function<QString()>& downloads_folder_seam()
{
    static std::function<QString()> seam = default_downloads_folder;
    return seam;
}

// Prefers the release's own file name, then one built from the version, then a fixed one. The
// built name is cut too, because a version may contain a slash.
QString installer_file_name(const ReleaseInfo& release)
{
    const QString given = last_component(release.filename());
    if (usable(given)) return given;
    const QString fallback = last_component(QStringLiteral("KalvenTora-") + release.version() + QStringLiteral("-Setup.exe"));
    return usable(fallback) ? fallback : QStringLiteral("KalvenTora-Setup.exe");
}

// In units of 1048576 bytes with one decimal: 1572864 bytes show as 1.5. Zero or a negative size
// shows as 0.0.
QString installer_size_text(qint64 bytes)
{
    const double megabytes = bytes > 0 ? double(bytes) / 1048576.0 : 0.0;
    return QStringLiteral("حجم فایل: ") + to_persian_digits(QString::number(megabytes, 'f', 1)) + QStringLiteral(" مگابایت");
}

UpdateDialog::UpdateDialog(ReleaseInfo release, CloudContext cloud, QWidget* parent)
    : QDialog(parent), m_release(std::move(release)), m_cloud(std::move(cloud)), m_manager(new QNetworkAccessManager(this))
{
    setWindowTitle(UPDATE_TITLE);
    setObjectName(QStringLiteral("updateDialog"));
    setMinimumSize(620, 470);
    setLayoutDirection(Qt::RightToLeft);
    // Redirects are handled in download_finished, so that each new address is checked and send
    // decides again whether it may receive the token.
    m_manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 24, 28, 24);
    layout->setSpacing(14);
    layout->addWidget(make_label(QStringLiteral("نسخه ") + fa(m_release.version()) + QStringLiteral(" آماده نصب است"),
                                 "pageHeading", this));
    // Changes only the wording here; the second button rejects the dialog in both cases.
    const bool mandatory = m_release.mandatory();
    layout->addWidget(make_label(mandatory ? QStringLiteral("این بهروزرسانی برای ادامه استفاده از نرمافزار الزامی است.")
                                           : QStringLiteral("میتوانید اکنون نصب کنید یا بعداً انجام دهید."),
                                 "pageSubtitle", this, true));

    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("invoiceCard"));
    auto* card_layout = new QVBoxLayout(card);
    card_layout->setContentsMargins(18, 16, 18, 16);
    card_layout->setSpacing(10);
    card_layout->addWidget(make_label(m_release.title(), "dashboardPanelTitle", card, true));
    auto* notes = new QTextBrowser(card);
    notes->setObjectName(QStringLiteral("updateNotes"));
    notes->setOpenLinks(false);
    notes->setMinimumHeight(190);
    notes->setPlainText(m_release.release_notes());
    card_layout->addWidget(notes, 1);
    card_layout->addWidget(make_label(installer_size_text(m_release.file_size()), "dialogHint", card));
    layout->addWidget(card, 1);

    m_progress = new QProgressBar(this);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setTextVisible(true);
    m_progress->setFormat(fa(0) + QStringLiteral("٪"));
    m_progress->hide();
    layout->addWidget(m_progress);
    m_status = make_label(QString(), "dialogHint", this, true);
    m_status->hide();
    layout->addWidget(m_status);

    // In the right-to-left row the stretch comes first, so the pair sits at the left end.
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = make_button(mandatory ? QStringLiteral("خروج از برنامه") : QStringLiteral("بعداً"), "secondaryButton", this);
    buttons->addWidget(m_cancel);
    m_download = make_button(QStringLiteral("دانلود و نصب"), "primaryButton", this);
    buttons->addWidget(m_download);
    layout->addLayout(buttons);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_download, &QPushButton::clicked, this, &UpdateDialog::start_download);
}

UpdateDialog::~UpdateDialog() { shutdown(); }

void UpdateDialog::closeEvent(QCloseEvent* event)
{
    shutdown();
    QDialog::closeEvent(event);
}

// The network stops first, then the file goes. With m_reply null, write_available and
// download_finished return at once if they are still called. Running twice, on close and again in
// the destructor, does no harm.
void UpdateDialog::shutdown()
{
    abort_network_activity(m_manager);
    m_reply = nullptr;
    discard_part_file();
}

void UpdateDialog::discard_part_file()
{
    if (m_output) {
        // Closed before the removal, since Windows does not delete a file that is still open.
        m_output->close();
        delete m_output;
        m_output = nullptr;
    }
    if (!m_part_path.isEmpty()) QFile::remove(m_part_path);
}

void UpdateDialog::start_download()
{
    if (m_reply) return;
    const QUrl url(m_release.download_url());
    if (url.scheme() != QStringLiteral("https") || url.host().isEmpty()) {
        ui_seams().warning(this, QStringLiteral("خطای دانلود"), BAD_ADDRESS);
        return;
    }
    const QString folder = downloads_folder_seam()();
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        ui_seams().warning(this, QStringLiteral("دانلود"), NO_FILE);
        return;
    }
    m_output_path = QDir(folder).absoluteFilePath(installer_file_name(m_release));
    // The final name appears only after all checks, so an interrupted download never looks like a
    // finished installer.
    m_part_path = m_output_path + QStringLiteral(".part");
    auto output = std::make_unique<QFile>(m_part_path);
    if (!output->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        ui_seams().warning(this, QStringLiteral("دانلود"), NO_FILE);
        // Forgotten because this dialog did not open it; discard_part_file would otherwise delete
        // a file at that path.
        m_part_path.clear();
        return;
    }
    // From here the raw pointer owns the file; discard_part_file or download_finished deletes it.
    m_output = output.release();
    m_redirects = 0;
    m_oversize = false;
    m_download->setEnabled(false);
    m_cancel->setEnabled(false);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setFormat(fa(0) + QStringLiteral("٪"));
    m_progress->show();
    m_status->setText(DOWNLOADING);
    m_status->show();
    send(url);
}

void UpdateDialog::send(const QUrl& url)
{
    QNetworkRequest request(url);
    request.setSslConfiguration(shared_tls_configuration());
    // This limits the time without any data, not the whole transfer, so a slow but steady download
    // goes on.
    request.setTransferTimeout(m_inactivity_ms);
    // The token and the device id go only to the cloud server itself. A redirect to another host
    // is fetched without them.
    if (same_origin(url, QUrl(m_cloud.server_url))) {
        request.setRawHeader("Authorization", "Bearer " + m_cloud.token.toLatin1());
        request.setRawHeader("X-Device-ID", device_fingerprint().toLatin1());
    }
    // Counted per answer, so the body of a redirect does not add to the installer's size.
    m_received = 0;
    m_reply = m_manager->get(request);
    // refuse_oversize looks this guard up again by its reply, so each reply needs one.
    new ReplyGuard(m_reply, 0, 0);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &UpdateDialog::check_announced_size);
    connect(m_reply, &QNetworkReply::readyRead, this, &UpdateDialog::write_available);
    connect(m_reply, &QNetworkReply::downloadProgress, this, &UpdateDialog::download_progress);
    connect(m_reply, &QNetworkReply::finished, this, &UpdateDialog::download_finished);
}

void UpdateDialog::write_available()
{
    if (!m_reply) return;
    // The data is read even when it is thrown away, so the body of a redirect or an error page
    // never reaches the file.
    const QByteArray data = m_reply->readAll();
    if (m_oversize || !carries_installer(m_reply)) return;
    m_received += data.size();
    // Tested before writing: with a size of 1000, 900 bytes received and a piece of 150, the total
    // is 1050 and the piece is not written.
    if (m_received > m_release.file_size()) {
        refuse_oversize();
        return;
    }
    if (m_output) m_output->write(data);
}

// A body longer than the release's size can never check out: it is stopped
// before it fills the disk.
void UpdateDialog::check_announced_size()
{
    if (!m_reply || !carries_installer(m_reply)) return;
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    // The length may be missing from the answer; the running count in write_available then catches
    // a body that is too long.
    if (length.isValid() && length.toLongLong() > m_release.file_size()) refuse_oversize();
}

void UpdateDialog::refuse_oversize()
{
    // Set before the reply ends, so that download_finished reports the wrong size and not the
    // aborted transfer.
    m_oversize = true;
    if (m_output) m_output->resize(0);
    // Ends the reply; its finished signal runs the failure.
    ReplyGuard::of(m_reply)->end_too_large();
}

void UpdateDialog::download_progress(qint64 received, qint64 total)
{
    if (total > 0) {
        m_progress->setRange(0, 100);
        // 30 of 120 bytes give 25, and the value stops at 100.
        const int percent = int(std::min<qint64>(100, received * 100 / total));
        m_progress->setValue(percent);
        m_progress->setFormat(fa(percent) + QStringLiteral("٪"));
    } else {
        // With an unknown total, a range of 0 to 0 turns the bar into a busy indicator.
        m_progress->setRange(0, 0);
    }
}

void UpdateDialog::download_finished()
{
    QNetworkReply* reply = m_reply;
    if (!reply) return;
    // Fetches the last bytes while m_reply is still set, because write_available returns at once
    // without it.
    write_available();
    m_reply = nullptr;
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() == QNetworkReply::NoError && is_redirect(status)) {
        // The target may be relative, so it is resolved against the address that answered.
        const QUrl target = reply->url().resolved(reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl());
        if (++m_redirects > kMaxRedirects || target.scheme() != QStringLiteral("https") || target.host().isEmpty()) {
            fail(BAD_ADDRESS);
            return;
        }
        m_output->resize(0);
        // Shrinking a file does not move its write position; without the seek the next body would
        // start behind a gap.
        m_output->seek(0);
        send(target);
        return;
    }
    // Closing flushes the data, which sha256_of then reads through a handle of its own.
    m_output->close();
    delete m_output;
    m_output = nullptr;
    if (m_oversize) {
        fail(BAD_SIZE);
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        fail(reply_failure_text(reply));
        return;
    }
    // Size and digest are taken from the file on disk, so bytes lost while writing show up here
    // too.
    qint64 size = 0;
    QString digest;
    try {
        digest = sha256_of(m_part_path, size);
    } catch (const std::exception& e) {
        fail(QString::fromStdString(e.what()));
        return;
    }
    const qint64 expected = m_release.file_size();
    // A release without a positive size or, below, without a digest is refused rather than run
    // unchecked.
    if (expected <= 0 || expected != size) {
        fail(BAD_SIZE);
        return;
    }
    const QString expected_digest = m_release.sha256().toLower();
    if (expected_digest.isEmpty() || expected_digest != digest) {
        fail(BAD_DIGEST);
        return;
    }
    // QFile::rename does not overwrite, so an installer from an earlier download has to go first.
    QFile::remove(m_output_path);
    QFile part(m_part_path);
    if (!part.rename(m_output_path)) {
        fail(part.errorString());
        return;
    }
    // The file now has its final name; an empty path keeps later cleanup from looking for a
    // partial file.
    m_part_path.clear();
#ifndef Q_OS_WIN
    // A downloaded file is not executable on these systems until its owner gets that permission.
    QFile::setPermissions(m_output_path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
#endif
    m_progress->setRange(0, 100);
    m_progress->setValue(100);
    m_progress->setFormat(fa(100) + QStringLiteral("٪"));
    m_status->setText(LAUNCHING);
    if (!QProcess::startDetached(m_output_path, {})) {
        // The path of the partial file is already empty, so fail leaves the finished installer in
        // the folder, as the message says.
        fail(NOT_STARTED);
        return;
    }
    m_installer_launched = true;
    ui_seams().information(this, QStringLiteral("بهروزرسانی"), LAUNCHED);
    accept();
}

// Puts the dialog back into a state from which start_download can run again. The message stays in
// the status line after the box is closed.
void UpdateDialog::fail(const QString& message)
{
    discard_part_file();
    m_part_path.clear();
    m_download->setEnabled(true);
    m_cancel->setEnabled(true);
    // A bar left in busy mode would go on moving after the failure.
    if (m_progress->maximum() == 0) m_progress->setRange(0, 100);
    m_status->setText(message);
    m_status->show();
    ui_seams().warning(this, QStringLiteral("خطای دانلود"), message);
}
