/*
 * Shows the installed version and the release on offer, looks for a newer one on a worker thread
 * and opens the install dialog. check_updates() starts an UpdateCheckThread, whose outcome comes
 * back to the interface thread as checked or failed, followed by finished. The offer is kept in
 * m_available_release, and render_update() derives the texts, the install button and the alert
 * count from it, so a changed offer must be followed by a render. Without an enabled cloud context
 * there is no UpdateManager and no check can start.
 */
#include "ui/cloud/maintenance_page.h"

#include "app/core/formatting.h"
#include "app/core/version.h"
#include "ui/widgets/dialog_parts.h"
#include "ui/cloud/update_dialog.h"
#include "ui/widgets/ui_seams.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString CHECK_TEXT = QStringLiteral("بررسی نسخه جدید");
const QString CHECKING_TEXT = QStringLiteral("در حال بررسی…");
}  // namespace

UpdateCheckThread::UpdateCheckThread(std::shared_ptr<UpdateManager> manager, QObject* parent)
    : QThread(parent), m_manager(std::move(manager))
{
    // The checked signal carries a ReleaseInfo between threads, and a queued connection can copy
    // only a registered type.
    qRegisterMetaType<ReleaseInfo>();
}

void UpdateCheckThread::run()
{
    try {
        const std::optional<ReleaseInfo> release = m_manager->check();
        // With no release the signal still needs an argument, so a default ReleaseInfo goes along
        // and `found` tells the two cases apart.
        Q_EMIT checked(release.has_value(), release.value_or(ReleaseInfo{}));
    } catch (const UpdateCheckError& e) {
        Q_EMIT failed(e.message());
    } catch (const std::exception& e) {
        Q_EMIT failed(QString::fromStdString(e.what()));
    }
}

MaintenancePage::MaintenancePage(CloudContext cloud_context, std::optional<ReleaseInfo> available_release, QWidget* parent)
    : ShellPage(parent), m_cloud_context(std::move(cloud_context)), m_available_release(std::move(available_release))
{
    setObjectName(QStringLiteral("maintenancePage"));
    setLayoutDirection(Qt::RightToLeft);
    // Reads the member, since the parameter has already been moved from.
    if (m_cloud_context.enabled())
        m_update_manager = std::make_shared<UpdateManager>(m_cloud_context.server_url, m_cloud_context.token);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 24, 28, 24);
    layout->setSpacing(16);
    layout->addWidget(make_label(QStringLiteral("بهروزرسانی"), "pageHeading", this));
    layout->addWidget(make_label(QStringLiteral("نصب نسخههای جدید"), "pageSubtitle", this));

    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("updateCenterCard"));
    auto* card_layout = new QVBoxLayout(card);
    card_layout->setContentsMargins(22, 19, 22, 19);
    card_layout->setSpacing(12);

    auto* top = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->addWidget(make_label(QStringLiteral("بهروزرسانی نرمافزار"), "dashboardPanelTitle", card));
    m_summary = make_label(QString(), "dialogHint", card, true);
    titles->addWidget(m_summary);
    top->addLayout(titles, 1);
    top->addStretch(1);
    m_check_button = make_button(CHECK_TEXT, "secondaryButton", card);
    m_check_button->setEnabled(m_update_manager != nullptr);
    top->addWidget(m_check_button);
    m_install_button = make_button(QStringLiteral("مشاهده و نصب"), "primaryButton", card);
    top->addWidget(m_install_button);
    card_layout->addLayout(top);

    auto* metrics = new QHBoxLayout;
    metrics->setSpacing(10);
    m_installed_value = metric(QStringLiteral("نسخه نصبشده"), card, metrics);
    m_status_value = metric(QStringLiteral("آخرین وضعیت"), card, metrics);
    card_layout->addLayout(metrics);

    m_notes = make_label(QString(), "updateCenterNotes", card, true);
    card_layout->addWidget(m_notes);
    layout->addWidget(card);
    layout->addStretch(1);

    connect(m_check_button, &QPushButton::clicked, this, &MaintenancePage::check_updates);
    connect(m_install_button, &QPushButton::clicked, this, &MaintenancePage::install_update);
    // Comes last because it writes to the widgets made above. Nothing can be connected to
    // alertCountChanged yet, so the first count has to be read from alert_count().
    render_update();
}

MaintenancePage::~MaintenancePage()
{
    // A QThread may not be destroyed while it runs; the check ends by its own time-out.
    if (m_update_thread) m_update_thread->wait();
}

// Adds one tile to the row and returns its value label, which render_update() fills later. The
// same stretch for each tile shares the width evenly.
QLabel* MaintenancePage::metric(const QString& caption, QWidget* parent, QHBoxLayout* row)
{
    auto* tile = new QFrame(parent);
    tile->setObjectName(QStringLiteral("updateMetric"));
    auto* column = new QVBoxLayout(tile);
    column->setContentsMargins(14, 10, 14, 10);
    column->setSpacing(4);
    column->addWidget(make_label(caption, "updateMetricLabel", tile));
    QLabel* value = make_label(QStringLiteral("—"), "updateMetricValue", tile);
    // A version alone reads left to right; keep it on the tile's right edge all the same.
    value->setAlignment(Qt::AlignAbsolute | Qt::AlignRight | Qt::AlignVCenter);
    column->addWidget(value);
    row->addWidget(tile, 1);
    return value;
}

void MaintenancePage::render_update()
{
    m_installed_value->setText(fa(APP_VERSION));
    if (m_available_release) {
        const ReleaseInfo& release = *m_available_release;
        m_status_value->setText(QStringLiteral("نسخه ") + fa(release.version()) + QStringLiteral(" آماده است"));
        m_summary->setText(QStringLiteral("نسخه جدید برای دانلود و نصب در دسترس است."));
        m_notes->setText(!release.release_notes().isEmpty() ? release.release_notes() : release.title());
        m_install_button->show();
    } else {
        m_status_value->setText(QStringLiteral("آخرین نسخه نصب است"));
        m_summary->setText(QStringLiteral("برای اطمینان میتوانید وضعیت نسخه را از سرور بررسی کنید."));
        m_notes->setText(QStringLiteral("نسخههای جدید پس از بررسی امضا و صحت فایل نصب میشوند."));
        m_install_button->hide();
    }
    m_update_alert = m_available_release.has_value();
    // The count is 1 with an offer and 0 without. The signal goes out on every render, even when
    // the count has not changed.
    m_alert_count = m_update_alert ? 1 : 0;
    Q_EMIT alertCountChanged(m_alert_count);
}

void MaintenancePage::refresh() { check_updates(); }

void MaintenancePage::check_updates()
{
    // A request made while a check runs is dropped; a finished thread does not block the next
    // check.
    if (!m_update_manager || (m_update_thread && !m_update_thread->isFinished())) return;
    m_check_button->setEnabled(false);
    m_check_button->setText(CHECKING_TEXT);
    // The previous thread has finished by now. Without this, each check would leave another thread
    // object behind as a child of the page.
    if (m_update_thread) m_update_thread->deleteLater();
    m_update_thread = new UpdateCheckThread(m_update_manager, this);
    // run() emits on the worker thread and the page lives on the interface thread, so these slots
    // are queued: the outcome arrives first, then check_finished().
    connect(m_update_thread, &UpdateCheckThread::checked, this, &MaintenancePage::check_succeeded);
    connect(m_update_thread, &UpdateCheckThread::failed, this, &MaintenancePage::check_failed);
    connect(m_update_thread, &QThread::finished, this, &MaintenancePage::check_finished);
    m_update_thread->start();
}

void MaintenancePage::check_succeeded(bool found, const ReleaseInfo& release)
{
    // An answer without a release also withdraws an earlier offer: the render hides the install
    // button and sets the alert count back to 0.
    m_available_release = found ? std::optional<ReleaseInfo>(release) : std::nullopt;
    render_update();
}

void MaintenancePage::check_failed(const QString& message)
{
    // Only the summary changes. An offer found earlier stays installable, and the next
    // render_update() replaces this message.
    m_summary->setText(QStringLiteral("بررسی نسخه ناموفق بود: ") + message);
}

void MaintenancePage::check_finished()
{
    if (!isVisible()) return;
    m_check_button->setEnabled(m_update_manager != nullptr);
    m_check_button->setText(CHECK_TEXT);
}

// True when no check is running or it ends within the time given. After false the thread still
// runs, and the destructor waits for it without a limit.
bool MaintenancePage::prepare_for_shutdown(int timeout_ms)
{
    m_check_button->setEnabled(false);
    if (!m_update_thread || m_update_thread->isFinished()) return true;
    m_update_thread->requestInterruption();
    return m_update_thread->wait(QDeadlineTimer(timeout_ms));
}

void MaintenancePage::install_update()
{
    if (!m_available_release) return;
    UpdateDialog dialog(*m_available_release, m_cloud_context, this);
    ui_seams().run_dialog(&dialog);
    // Called however the dialog was closed, and before installerLaunched tells the listeners that
    // an installer has started.
    dialog.shutdown();
    if (dialog.installer_launched()) Q_EMIT installerLaunched();
}
