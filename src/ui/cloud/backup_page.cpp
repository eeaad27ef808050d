/*
 * Draws the cloud backup page and drives its jobs: making an encrypted backup and uploading it,
 * downloading one, restoring one, and starting backups on a timer. Work on the databases runs in a
 * BackupWorker, one at a time, while transfers go through CloudBackupService; both report back by
 * signals to this page. A create job leads from the worker to an upload, and a restore leads from
 * a download to the worker. The server's last reply, held in m_settings_data and m_backups, fills
 * the controls and the table and decides whether a scheduled run is due. Without a cloud
 * configuration m_cloud stays null.
 */
#include "ui/cloud/backup_page.h"

#include "app/application/backup_opener.h"
#include "app/application/services/backup_service.h"
#include "app/application/services/cloud_backup_service.h"
#include "app/application/services/recovery_password_service.h"
#include "app/core/clock.h"
#include "app/core/formatting.h"
#include "app/core/local_dates.h"
#include "ui/cloud/backup_worker.h"
#include "ui/widgets/dialog_parts.h"
#include "ui/widgets/ui_seams.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {
const QString BACKUP_PAGE_TITLE = QStringLiteral("پشتیبانگیری ابری");
const QString JOB_TITLE = QStringLiteral("پشتیبانگیری");
const QString PASSWORD_TITLE = QStringLiteral("رمز بازیابی نسخه پشتیبان");
const QString WRONG_PASSWORD = QStringLiteral("رمز بازیابی واردشده صحیح نیست.");
const QString MISMATCH = QStringLiteral("تکرار رمز یکسان نیست.");
const QString RECEIVING = QStringLiteral("در حال دریافت نسخه پشتیبان…");
const QString NOT_CONFIGURED =
    QStringLiteral("برای پشتیبانگیری ابری، آدرس سرویس ابری و توکن دسترسی باید در تنظیمات نصب تعریف شوند.");
const QString BUSY_DOWNLOAD = QStringLiteral("نسخه دریافت شد، اما عملیات دیگری در حال اجراست؛ فایل در این مسیر نگه داشته شد:");
const QString AUTOMATIC_COPIES_KEY = QStringLiteral("cloud_backup/automatic_copies");
constexpr int kKeptAutomaticCopies = 5;

// Each pair is the shown text and the value sent to and read from the server. "manual" stands
// first because apply_status falls back to index 0 for a value it can't find, so an unknown
// interval is shown as manual.
const std::vector<std::pair<QString, QString>>& intervals()
{
    static const std::vector<std::pair<QString, QString>> list = {
        {QStringLiteral("فقط دستی"), QStringLiteral("manual")},
        {QStringLiteral("روزانه"), QStringLiteral("daily")},
        {QStringLiteral("هفتگی"), QStringLiteral("weekly")},
    };
    return list;
}

// The constructor's default for m_prompt. An empty optional means the user gave no answer, which
// ask_password treats like an empty password.
std::optional<QString> hidden_input(QWidget* parent, const QString& title, const QString& label)
{
    return ui_seams().text_input(parent, {.title = title, .label = label, .hidden = true});
}

// Going through QVariant accepts an id sent as a JSON number or as a string: 42 and "42" both give
// 42. A missing id gives 0.
qint64 entry_id(const QJsonObject& entry) { return entry.value(QStringLiteral("id")).toVariant().toLongLong(); }

QTableWidgetItem* backup_cell(const QString& text)
{
    QTableWidgetItem* item = centred_item(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}
}  // namespace

// Divides by 1024 until the value is below 1024 or the units run out: 1536 becomes 1.5 in the
// second unit, and 5 × 1024⁴ bytes stays in the last unit as 5120.0.
QString human_size(double value)
{
    static const QStringList units = {QStringLiteral("بایت"), QStringLiteral("کیلوبایت"), QStringLiteral("مگابایت"),
                                      QStringLiteral("گیگابایت")};
    int unit = 0;
    while (value >= 1024 && unit < units.size() - 1) {
        value /= 1024;
        ++unit;
    }
    return to_persian_digits(QString::number(value, 'f', 1)) + u' ' + units[unit];
}

// Expects ISO text such as "2024-03-05T14:30:00": the first 10 characters are the date, and the 5
// from position 11 are the time, "14:30", shown as they stand in the text. When the date can't be
// converted, the raw text is shown up to the minute with a space for the "T", so one odd entry
// doesn't stop the table from being drawn.
QString backup_created_text(const QString& created_at)
{
    try {
        return to_persian_digits(canonical_local_date(created_at.left(10))) + QStringLiteral("  ") +
               to_persian_digits(created_at.mid(11, 5));
    } catch (const std::exception&) {
        QString shown = created_at;
        shown.replace(QLatin1Char('T'), QLatin1Char(' '));
        return to_persian_digits(shown.left(16));
    }
}

// Builds the widgets first and wires the services afterwards, because the wiring already changes
// m_create, m_save and m_status. A null stores argument is replaced by a fresh slot, so
// set_current_store can use m_stores without a check.
BackupPage::BackupPage(std::shared_ptr<BackupService> service, CloudContext cloud_context,
                       std::shared_ptr<OpenStoreSlot> stores, QWidget* parent)
    : ShellPage(parent),
      m_service(std::move(service)),
      m_cloud_context(std::move(cloud_context)),
      m_stores(stores ? std::move(stores) : std::make_shared<OpenStoreSlot>()),
      m_vault(std::make_unique<RecoveryPasswordService>()),
      m_prompt(hidden_input),
      m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("backupPage"));
    setLayoutDirection(Qt::RightToLeft);
    // Must exist before the build functions run: each adds its part to layout(), and the order of
    // the calls is the order on the page.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 24, 28, 24);
    layout->setSpacing(14);
    build_header();
    build_settings_card();
    build_quota_card();
    build_table();

    // CloudBackupService is made only here, so m_cloud being null is how the other methods know
    // that the cloud is not configured.
    if (m_cloud_context.enabled()) {
        m_cloud = new CloudBackupService(m_cloud_context, this);
        connect(m_cloud, &CloudBackupService::completed, this, &BackupPage::api_completed);
        connect(m_cloud, &CloudBackupService::failed, this, &BackupPage::api_failed);
        connect(m_cloud, &CloudBackupService::progress, this, &BackupPage::progress_changed);
    } else {
        m_create->setEnabled(false);
        m_save->setEnabled(false);
        m_status->setText(NOT_CONFIGURED);
    }
    if (!m_service) m_create->setEnabled(false);
    m_timer->setInterval(kScheduleMs);
    connect(m_timer, &QTimer::timeout, this, &BackupPage::check_schedule);
    // The timer runs even without the cloud. check_schedule then finds no settings and returns at
    // once.
    m_timer->start();
}

// The zero timeout only asks the worker to stop; the wait after it has no limit. Both are needed
// because the worker is a child of this page, and destroying a QThread that still runs aborts the
// program.
BackupPage::~BackupPage()
{
    prepare_for_shutdown(0);
    if (m_worker) m_worker->wait();
}

void BackupPage::build_header()
{
    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->addWidget(make_label(BACKUP_PAGE_TITLE, "pageHeading", this));
    titles->addWidget(
        make_label(QStringLiteral("نسخه رمزگذاریشده از همه داروخانهها، اطلاعات مالی و فایلهای پیوست"), "pageSubtitle", this));
    header->addLayout(titles);
    header->addStretch(1);
    m_refresh = make_button(QStringLiteral("بهروزرسانی"), "secondaryButton", this);
    m_create = make_button(QStringLiteral("＋ پشتیبانگیری جدید"), "primaryButton", this);
    header->addWidget(m_refresh);
    header->addWidget(m_create);
    static_cast<QVBoxLayout*>(layout())->addLayout(header);
    connect(m_refresh, &QPushButton::clicked, this, &BackupPage::refresh);
    connect(m_create, &QPushButton::clicked, this, [this] { create_backup(false); });
}

void BackupPage::build_settings_card()
{
    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("backupCard"));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(18, 15, 18, 15);
    row->setSpacing(12);
    m_enabled = new QCheckBox(QStringLiteral("فعالسازی پشتیبانگیری ابری"), card);
    row->addWidget(m_enabled);
    row->addWidget(make_label(QStringLiteral("زمانبندی:"), "", card));
    m_interval = new QComboBox(card);
    // The server's value travels as item data: save_settings reads it with currentData and
    // apply_status looks it up with findData, so the shown text can change freely.
    for (const auto& [text, value] : intervals()) m_interval->addItem(text, value);
    row->addWidget(m_interval);
    row->addWidget(make_label(QStringLiteral("نگهداری:"), "", card));
    m_retention = new QSpinBox(card);
    // setValue clamps to this range, so a count of 30 in the server's settings would be shown as
    // 20.
    m_retention->setRange(1, 20);
    m_retention->setSuffix(QStringLiteral(" نسخه"));
    m_retention->setValue(5);
    m_retention->setMinimumWidth(96);
    row->addWidget(m_retention);
    m_save = make_button(QStringLiteral("ذخیره تنظیمات"), "secondaryButton", card);
    m_unlock = make_button(QStringLiteral("بازکردن رمز این نشست"), "secondaryButton", card);
    row->addWidget(m_save);
    row->addWidget(m_unlock);
    row->addStretch(1);
    layout()->addWidget(card);
    connect(m_save, &QPushButton::clicked, this, &BackupPage::save_settings);
    connect(m_unlock, &QPushButton::clicked, this, &BackupPage::unlock_session);
}

void BackupPage::build_quota_card()
{
    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("backupCard"));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(18, 12, 18, 12);
    m_status = make_label(QStringLiteral("در حال دریافت وضعیت فضای ابری…"), "dialogHint", card);
    // The label also shows messages passed in from failed operations; as plain text, any markup in
    // them is displayed literally.
    m_status->setTextFormat(Qt::PlainText);
    row->addWidget(m_status);
    row->addStretch(1);
    // Not in the settings' order: only while a transfer runs.
    m_cancel = make_button(QStringLiteral("لغو انتقال"), "secondaryButton", card);
    // set_transferring shows it when a transfer starts and hides it again.
    m_cancel->hide();
    row->addWidget(m_cancel);
    m_quota_bar = new QProgressBar(card);
    m_quota_bar->setRange(0, 100);
    m_quota_bar->setValue(0);
    m_quota_bar->setTextVisible(false);
    m_quota_bar->setMaximumWidth(350);
    m_quota_bar->setMinimumWidth(200);
    row->addWidget(m_quota_bar);
    m_quota_label = make_label(QStringLiteral("—"), "", card);
    row->addWidget(m_quota_label);
    layout()->addWidget(card);
    connect(m_cancel, &QPushButton::clicked, this, &BackupPage::cancel_transfer);
}

void BackupPage::build_table()
{
    m_table = new QTableWidget(0, 6, this);
    m_table->setObjectName(QStringLiteral("backupTable"));
    m_table->setHorizontalHeaderLabels({QStringLiteral("تاریخ ایجاد"), QStringLiteral("تعداد داروخانه"),
                                        QStringLiteral("حجم"), QStringLiteral("نسخه نرمافزار"), QStringLiteral("وضعیت"),
                                        QStringLiteral("عملیات")});
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(48);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_table->horizontalHeader()->setSectionResizeMode(5, QHeaderView::ResizeToContents);
    layout()->addWidget(m_table);
    // QLayout::addWidget takes no stretch, so it is set afterwards through the real layout type.
    // The table then takes the spare height and the cards keep theirs.
    static_cast<QVBoxLayout*>(layout())->setStretchFactor(m_table, 1);
}

void BackupPage::set_current_store(const std::shared_ptr<Database>& database) { m_stores->set(database); }

BackupWorker* BackupPage::worker() const { return m_worker; }

bool BackupPage::worker_running() const { return m_worker && m_worker->isRunning(); }

// False until the first status reply arrives, since a missing key reads as false.
bool BackupPage::settings_enabled() const { return m_settings_data.value(QStringLiteral("enabled")).toBool(); }

// Used when a job ends or is cancelled, to bring the button back to what the last known settings
// allow. Creating needs the local service, the cloud and the enabled setting together.
void BackupPage::enable_create_by_settings() { m_create->setEnabled(m_service && m_cloud && settings_enabled()); }

// Only sends the request. The reply comes back through api_completed, and apply_status then
// replaces the text set here.
void BackupPage::refresh()
{
    if (!m_cloud) return;
    m_status->setText(QStringLiteral("در حال دریافت وضعیت…"));
    m_cloud->fetch();
}

void BackupPage::save_settings()
{
    if (!m_cloud) return;
    m_cloud->save_settings(m_enabled->isChecked(), m_interval->currentData().toString(), m_retention->value());
}

// Returns an empty string for a dismissed, empty, wrong or mismatched entry, so callers test only
// isEmpty(). With a configured vault the password must match it. With none, creating asks twice
// and stores the password in the vault, while otherwise the entry is accepted as typed. Success
// also sets m_session_password, which scheduled backups and the restore after a download rely on.
QString BackupPage::ask_password(bool creating)
{
    const std::optional<QString> typed = m_prompt(this, PASSWORD_TITLE, QStringLiteral("رمز بازیابی (حداقل ۸ نویسه):"));
    if (!typed || typed->isEmpty()) return {};
    const QString password = *typed;
    if (m_vault->is_configured()) {
        if (!m_vault->validate(password)) {
            ui_seams().warning(this, PASSWORD_TITLE, WRONG_PASSWORD);
            return {};
        }
    } else if (creating) {
        // A typing mistake here would encrypt backups with a password nobody knows, so the repeat
        // must match before the vault is configured.
        const std::optional<QString> again =
            m_prompt(this, PASSWORD_TITLE,
                     QStringLiteral("رمز را دوباره وارد کنید:\nاین رمز در سرور ذخیره نمیشود؛ آن را گم نکنید."));
        if (!again || *again != password) {
            ui_seams().warning(this, PASSWORD_TITLE, MISMATCH);
            return {};
        }
        try {
            m_vault->configure(password);
        } catch (const UserError& e) {
            ui_seams().warning(this, PASSWORD_TITLE, e.message());
            return {};
        }
    }
    // Reached only after every check has passed, so a failed attempt leaves an already unlocked
    // session as it was.
    m_session_password = password;
    m_unlock->setText(QStringLiteral("رمز این نشست فعال است ✓"));
    return password;
}

// With no password configured yet, this becomes the place to choose one, with the repeated entry.
void BackupPage::unlock_session() { ask_password(!m_vault->is_configured()); }

// Callers check worker_running() first: the previous worker is scheduled for deletion here, and a
// running thread must not be deleted. An empty path is passed for "create"; for "restore" it is
// the downloaded file.
void BackupPage::start_worker(const QString& operation, const QString& path, const QString& password)
{
    if (m_worker) m_worker->deleteLater();
    m_worker = new BackupWorker(m_service, operation, path, password, this);
    connect(m_worker, &BackupWorker::created, this, &BackupPage::backup_created);
    connect(m_worker, &BackupWorker::restored, this, &BackupPage::restore_finished);
    connect(m_worker, &BackupWorker::failed, this, &BackupPage::worker_failed);
    m_worker->start();
}

// An automatic run must not open a password prompt while nobody may be at the screen. Without a
// session password it only leaves a hint in the status line, whereas a manual run asks. The result
// arrives in backup_created or worker_failed.
void BackupPage::create_backup(bool automatic)
{
    if (worker_running() || !m_service) return;
    QString password = m_session_password;
    if (password.isEmpty() && !automatic) password = ask_password(true);
    if (password.isEmpty()) {
        if (automatic) m_status->setText(QStringLiteral("برای اجرای خودکار، یک بار رمز بازیابی این نشست را باز کنید."));
        return;
    }
    m_create->setEnabled(false);
    // Read by backup_created when the worker is done, because the result itself isn't used to tell
    // a scheduled copy from a manual one.
    m_automatic_job = automatic;
    m_status->setText(QStringLiteral("در حال ساخت نسخه امن از دیتابیسها…"));
    start_worker(QStringLiteral("create"), QString(), password);
}

void BackupPage::backup_created(const BackupResult& result)
{
    // Only scheduled copies enter the remembered list and count towards the limit of 5. A backup
    // the user made by hand is not added to it, so it doesn't push out an automatic one.
    if (m_automatic_job) {
        QSettings settings(QStringLiteral("SorenVald"), QStringLiteral("PharmacyAccounting"));
        settings.setValue(AUTOMATIC_COPIES_KEY,
                          keep_newest_copies(settings.value(AUTOMATIC_COPIES_KEY).toStringList(), result.path,
                                             m_service->local_backup_root(), kKeptAutomaticCopies));
    }
    if (!m_cloud) {
        enable_create_by_settings();
        return;
    }
    m_status->setText(QStringLiteral("در حال ارسال رمزگذاریشده به فضای ابری…"));
    // Set before the upload starts, so that a failure of some other operation keeps the cancel
    // button visible while this one runs.
    m_upload_running = true;
    set_transferring(true);
    m_cloud->upload(result);
}

// First half of a restore: confirm, ask for the password, then fetch the file. Entry 42 is fetched
// to "cloud-42.svb" in the local backup folder, and download_completed starts the actual restore
// from there.
void BackupPage::restore_backup(const QJsonObject& entry)
{
    if (worker_running() || !m_service) return;
    if (!ui_seams().question(this, QStringLiteral("بازیابی نسخه پشتیبان"),
                             QStringLiteral("اطلاعات فعلی با نسخه انتخابی جایگزین میشود. پیش از آن یک نسخه اضطراری ساخته "
                                            "خواهد شد. ادامه میدهید؟")))
        return;
    // Asked before the download, so a wrong password costs no transfer. The returned text is only
    // tested; download_completed later takes the password from m_session_password.
    if (ask_password().isEmpty() || !m_cloud) return;
    const QString target =
        m_service->local_backup_root() + QStringLiteral("/cloud-") + QString::number(entry_id(entry)) + QStringLiteral(".svb");
    start_download(entry, target, false);
}

// Saves the encrypted file without restoring it, so neither a password nor the local service is
// needed. Without the service the proposed folder is the home directory.
void BackupPage::download_backup(const QJsonObject& entry)
{
    if (!m_cloud) return;
    const QString folder = m_service ? m_service->local_backup_root() : QDir::homePath();
    const QString proposed = folder + QStringLiteral("/backup-cloud-") + QString::number(entry_id(entry)) + QStringLiteral(".svb");
    const QString target = ui_seams().save_file(this, QStringLiteral("ذخیره نسخه رمزگذاریشده"), proposed,
                                                QStringLiteral("Soren Backup (*.svb)"));
    if (target.isEmpty()) return;
    start_download(entry, target, true);
}

// Written beside the target under ".part"; it takes the target's name only
// once complete and its digest checked out.
void BackupPage::start_download(const QJsonObject& entry, const QString& target, bool download_only)
{
    const QString part = target + QStringLiteral(".part");
    // One file is written by one download at a time.
    if (m_downloads.count(part)) return;
    m_pending_restore = entry;
    m_download_only = download_only;
    // Keyed by the part path because that is what the client reports on completion. The record
    // keeps the final name, the expected digest inside the entry, and whether to stop after saving
    // or go on to a restore.
    m_downloads[part] = {entry, target, download_only};
    m_status->setText(RECEIVING);
    set_transferring(true);
    m_cloud->download(entry_id(entry), part);
}

void BackupPage::delete_backup(const QJsonObject& entry)
{
    if (!ui_seams().question(this, QStringLiteral("حذف نسخه"), QStringLiteral("این نسخه از فضای ابری حذف شود؟")) || !m_cloud)
        return;
    m_cloud->delete_backup(entry_id(entry));
}

// A download's reply carries a path and is handled apart. Replies to the other operations are read
// as a full status, so saving, deleting or uploading also redraws the settings and the table
// without a second fetch.
void BackupPage::api_completed(const QString& operation, const QJsonObject& reply)
{
    if (operation == QStringLiteral("download")) {
        download_completed(reply.value(QStringLiteral("path")).toString());
        return;
    }
    apply_status(reply);
    if (operation == QStringLiteral("upload")) {
        m_upload_running = false;
        set_transferring(false);
        ui_seams().information(this, JOB_TITLE, QStringLiteral("نسخه رمزگذاریشده با موفقیت در فضای ابری ذخیره شد."));
    }
}

// Second half of both download paths: the file gets its final name, then it is either reported as
// saved or handed to a restore worker.
void BackupPage::download_completed(const QString& part_path)
{
    const auto it = m_downloads.find(part_path);
    // A path no longer in the map belongs to a transfer that was cancelled, since stop_transfers
    // clears the map; its late completion must not start a restore.
    if (it == m_downloads.end()) return;
    // Copied, because erasing the map entry destroys the original while the target and digest are
    // still needed below.
    const PendingDownload done = it->second;
    m_downloads.erase(it);
    set_transferring(false);
    // A returned value is the reason for refusal. It takes the same route as a network failure,
    // and nothing is restored from that file.
    if (const auto refusal =
            m_cloud->place_download(part_path, done.target, done.entry.value(QStringLiteral("sha256")).toString())) {
        api_failed(QStringLiteral("download"), *refusal);
        return;
    }
    if (done.download_only) {
        m_download_only = false;
        m_status->setText(QStringLiteral("نسخه رمزگذاریشده دریافت شد."));
        ui_seams().information(this, QStringLiteral("دریافت نسخه"),
                               QStringLiteral("نسخه پشتیبان در این مسیر ذخیره شد:\n") + done.target);
        return;
    }
    // A scheduled backup may have started while the download ran, and only one worker may run at a
    // time. The file already has its final name and is kept, with its path given in the warning.
    if (worker_running()) {
        m_status->setText(BUSY_DOWNLOAD);
        ui_seams().warning(this, BACKUP_PAGE_TITLE, BUSY_DOWNLOAD + u'\n' + done.target);
        return;
    }
    m_status->setText(QStringLiteral("در حال بررسی و بازیابی اطلاعات…"));
    m_create->setEnabled(false);
    m_automatic_job = false;
    start_worker(QStringLiteral("restore"), done.target, m_session_password);
}

namespace {
// A path is shown as it is on disk: left to right, in a face whose digits are
// Latin, where the application's face would draw them as Persian.
void show_restore_result(QWidget* parent, const QString& emergency_backup)
{
    QDialog box(parent);
    box.setObjectName(QStringLiteral("restoreResultDialog"));
    box.setWindowTitle(QStringLiteral("بازیابی کامل شد"));
    box.setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QVBoxLayout(&box);
    layout->setContentsMargins(22, 20, 22, 18);
    layout->setSpacing(10);
    layout->addWidget(make_label(
        QStringLiteral("اطلاعات بازیابی شد. برای بارگذاری صحیح، نرمافزار را ببندید و دوباره اجرا کنید."), "dialogHint", &box,
        true));
    layout->addWidget(make_label(QStringLiteral("نسخه اضطراری:"), "fieldLabel", &box));
    QLabel* path = make_label(emergency_backup, "restoreEmergencyPath", &box);
    path->setLayoutDirection(Qt::LeftToRight);
    path->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    // Lets the user copy the path, which may be needed to find the emergency copy later.
    path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(path);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    QPushButton* ok = make_button(QStringLiteral("تأیید"), "primaryButton", &box);
    ok->setDefault(true);
    row->addWidget(ok);
    layout->addLayout(row);
    QObject::connect(ok, &QPushButton::clicked, &box, &QDialog::accept);
    ui_seams().run_dialog(&box);
}
}  // namespace

void BackupPage::restore_finished(const RestoreResult& result)
{
    // The signal can arrive before the thread has fully ended; waiting makes sure it has before
    // the user is told to restart and restoreCompleted goes out.
    if (m_worker) m_worker->wait();
    m_status->setText(QStringLiteral("بازیابی کامل شد؛ نرمافزار را دوباره اجرا کنید."));
    show_restore_result(this, result.emergency_backup);
    Q_EMIT restoreCompleted();
}

// Serves failed create and restore jobs alike. Both disabled m_create when they started, so it is
// set again from the settings.
void BackupPage::worker_failed(const QString& message)
{
    enable_create_by_settings();
    m_status->setText(QStringLiteral("عملیات ناموفق بود"));
    ui_seams().warning(this, JOB_TITLE, message);
}

// Handles one failed operation without hiding the others: the cancel button stays while an upload
// or any pending download remains. The bookkeeping is done before the warning box opens.
void BackupPage::api_failed(const QString& operation, const QString& message)
{
    if (operation == QStringLiteral("upload")) m_upload_running = false;
    if (operation == QStringLiteral("download")) forget_failed_downloads();
    set_transferring(m_upload_running || !m_downloads.empty());
    enable_create_by_settings();
    m_status->setText(message);
    ui_seams().warning(this, BACKUP_PAGE_TITLE, message);
}

// The client deletes the file of a download it failed; the ones still being
// written are still pending.
void BackupPage::forget_failed_downloads()
{
    // The failure comes without a path, so the missing part file identifies the entry. erase
    // returns the next iterator, hence the step forward only for entries that are kept.
    for (auto it = m_downloads.begin(); it != m_downloads.end();) {
        if (QFileInfo::exists(it->first))
            ++it;
        else
            it = m_downloads.erase(it);
    }
}

void BackupPage::progress_changed(int percent)
{
    m_status->setText(QStringLiteral("در حال انتقال… ") + fa(percent) + QStringLiteral("٪"));
}

// Cancelling goes through the cloud client, so without one the button stays hidden.
void BackupPage::set_transferring(bool on) { m_cancel->setVisible(on && m_cloud); }

// A half-written download is no backup: nothing of it stays.
void BackupPage::stop_transfers()
{
    // Aborting comes first, so that nothing is still writing when the part files are removed;
    // Windows also refuses to delete an open file. m_cloud must not be null here, which both
    // callers check.
    m_cloud->abort_transfers();
    for (const auto& [part, download] : m_downloads) QFile::remove(part);
    m_downloads.clear();
    m_upload_running = false;
    set_transferring(false);
}

void BackupPage::cancel_transfer()
{
    if (!m_cloud) return;
    stop_transfers();
    enable_create_by_settings();
    m_status->setText(QStringLiteral("انتقال لغو شد."));
}

// Takes the server's reply as the new truth: it overwrites edits in the controls that were not
// saved, and missing fields get defaults, such as manual for the interval and 5 for the retention
// count.
void BackupPage::apply_status(const QJsonObject& status)
{
    m_settings_data = status.value(QStringLiteral("settings")).toObject();
    m_backups = status.value(QStringLiteral("backups")).toArray();
    const bool enabled = settings_enabled();
    m_enabled->setChecked(enabled);
    const int index = m_interval->findData(m_settings_data.value(QStringLiteral("interval")).toString(QStringLiteral("manual")));
    m_interval->setCurrentIndex(index < 0 ? 0 : index);
    m_retention->setValue(m_settings_data.value(QStringLiteral("retention_count")).toVariant().isNull()
                              ? 5
                              : m_settings_data.value(QStringLiteral("retention_count")).toVariant().toInt());
    const qint64 used = m_settings_data.value(QStringLiteral("used_bytes")).toVariant().toLongLong();
    // At least 1, so the division below can't be by zero even when the quota is missing or sent as
    // 0.
    const qint64 quota = std::max<qint64>(1, m_settings_data.value(QStringLiteral("quota_bytes")).toVariant().isNull()
                                                 ? 1
                                                 : m_settings_data.value(QStringLiteral("quota_bytes")).toVariant().toLongLong());
    // Whole percent, held between 0 and 100: 300 of 1000 bytes gives 30, 1500 of 1000 gives 100,
    // and a negative use counts as 0.
    m_quota_bar->setValue(int(std::min<qint64>(100, std::max<qint64>(0, used) * 100 / quota)));
    m_quota_label->setText(human_size(double(used)) + QStringLiteral(" از ") + human_size(double(quota)));
    m_status->setText(enabled ? QStringLiteral("فضای ابری فعال است") : QStringLiteral("پشتیبانگیری ابری غیرفعال است"));
    // A status can arrive while a worker is running, for instance after a manual refresh, and must
    // not enable the button in the middle of the job.
    m_create->setEnabled(enabled && m_service && !worker_running());
    render_table();
}

void BackupPage::render_table()
{
    // Dropping to zero rows first makes the table delete the old items and button widgets, so
    // nothing of the previous list stays in a reused row.
    m_table->setRowCount(0);
    m_table->setRowCount(int(m_backups.size()));
    for (int row = 0; row < m_backups.size(); ++row) {
        const QJsonObject entry = m_backups.at(row).toObject();
        const QVariant count = entry.value(QStringLiteral("pharmacy_count")).toVariant();
        m_table->setItem(row, 0, backup_cell(backup_created_text(entry.value(QStringLiteral("created_at")).toString())));
        // An entry without a count is shown as one pharmacy.
        m_table->setItem(row, 1, backup_cell(fa(count.isNull() ? qint64(1) : count.toLongLong())));
        m_table->setItem(row, 2, backup_cell(human_size(entry.value(QStringLiteral("encrypted_size")).toDouble(0))));
        m_table->setItem(row, 3, backup_cell(to_persian_digits(entry.value(QStringLiteral("app_version")).toString(QStringLiteral("—")))));
        m_table->setItem(row, 4, backup_cell(QStringLiteral("سالم و رمزگذاریشده")));
        auto* actions = new QWidget(m_table);
        auto* buttons = new QHBoxLayout(actions);
        buttons->setContentsMargins(4, 2, 4, 2);
        buttons->setSpacing(5);
        QPushButton* restore = make_button(QStringLiteral("بازیابی"), "secondaryButton", actions);
        QPushButton* download = make_button(QStringLiteral("دریافت"), "secondaryButton", actions);
        QPushButton* remove = make_button(QStringLiteral("حذف"), "dangerButton", actions);
        buttons->addWidget(restore);
        buttons->addWidget(download);
        buttons->addWidget(remove);
        // Each button captures its own copy of the entry, so it keeps acting on the backup shown
        // in its row whatever happens to m_backups or the row order.
        connect(restore, &QPushButton::clicked, this, [this, entry] { restore_backup(entry); });
        connect(download, &QPushButton::clicked, this, [this, entry] { download_backup(entry); });
        connect(remove, &QPushButton::clicked, this, [this, entry] { delete_backup(entry); });
        m_table->setCellWidget(row, 5, actions);
        // Applies the style sheet now; otherwise the size hints read below could leave out the
        // buttons' styled padding and font.
        actions->ensurePolished();
    }
    // The sheet pads every backup_cell: the buttons get their whole width plus that padding.
    QHeaderView* header = m_table->horizontalHeader();
    // Starts from the header's own width, so the title fits even with an empty list. Buttons
    // needing 210 pixels make the column 234 wide.
    int width = header->sectionSizeHint(5);
    for (int row = 0; row < m_table->rowCount(); ++row)
        width = std::max(width, m_table->cellWidget(row, 5)->sizeHint().width() + 24);
    // In ResizeToContents mode the header would choose the width itself, so the mode changes
    // before the computed width is set.
    header->setSectionResizeMode(5, QHeaderView::Fixed);
    header->resizeSection(5, width);
}

// Runs on each timer tick and starts a backup only when both the last attempt in this session and
// the last upload known to the server are old enough. Whole days are counted by integer division:
// for a daily schedule 86399 seconds is 0 days and waits, while 86400 is 1 day and is due. Weekly
// needs 7.
void BackupPage::check_schedule()
{
    const QString interval = m_settings_data.value(QStringLiteral("interval")).toString();
    if (!settings_enabled() || interval == QStringLiteral("manual")) return;
    const QDateTime now = local_now().toUTC();
    // A failed attempt waits for the next interval, as a finished upload does.
    const auto days_since = [&now](const QDateTime& then) { return then.secsTo(now) / 86400; };
    const qint64 due_days = interval == QStringLiteral("daily") ? 1 : 7;
    if (m_last_automatic_attempt.isValid() && days_since(m_last_automatic_attempt) < due_days) return;
    const QString last = m_settings_data.value(QStringLiteral("last_upload_at")).toString();
    if (!last.isEmpty()) {
        const QDateTime then = QDateTime::fromString(last, Qt::ISODate);
        // Without a valid time and a stated zone or offset the age can't be worked out, so no
        // backup starts. "2024-03-05T14:30:00Z" is accepted; the same text without the "Z" parses
        // as local time and is refused.
        if (!then.isValid() || then.timeSpec() == Qt::LocalTime) return;
        if (days_since(then.toUTC()) < due_days) return;
    }
    if (worker_running()) return;
    // Noted only when a password is at hand. Without one create_backup just shows its hint, and
    // recording that as an attempt would delay the backup by a whole interval after the user
    // unlocks the session.
    if (!m_session_password.isEmpty()) m_last_automatic_attempt = now;
    create_backup(true);
}

// Returns true when no worker is left running, false if it outlasts the timeout. The timer stops
// first so that no scheduled backup starts during shutdown, and unfinished transfers are dropped
// along with their part files.
bool BackupPage::prepare_for_shutdown(int timeout_ms)
{
    m_timer->stop();
    if (m_cloud) stop_transfers();
    if (!worker_running()) return true;
    // Only a request: the thread ends when its own code notices it, which is why the wait follows
    // and may time out.
    m_worker->requestInterruption();
    return m_worker->wait(QDeadlineTimer(timeout_ms));
}
