/*
 * Shows the sign-in box and turns the typed name and password into a session. submit() calls the
 * service under run_guarded(), stores the session and accepts, or clears the password for another
 * try. A busy flag and the disabled button keep one attempt from overlapping the next. The same
 * dialog object can be shown again, so each path has to leave it ready for use.
 */
#include "ui/shell/login_dialog.h"

#include "app/application/services/auth_service.h"
#include "ui/widgets/dialog_parts.h"
#include "ui/widgets/ui_seams.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

LoginDialog::LoginDialog(std::shared_ptr<AuthService> service, QWidget* parent)
    : QDialog(parent), m_service(std::move(service))
{
    setWindowTitle(QStringLiteral("ورود به کالونتورا"));
    setFixedWidth(460);
    setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 28, 32, 28);
    layout->setSpacing(13);
    QLabel* logo = make_label(QStringLiteral("▦"), "loginLogo", this);
    logo->setAlignment(Qt::AlignCenter);
    layout->addWidget(logo, 0, Qt::AlignHCenter);
    QLabel* title = make_label(QStringLiteral("ورود به کالونتورا"), "dialogTitle", this);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    QLabel* hint = make_label(QStringLiteral("برای دسترسی به اطلاعات مالی، وارد حساب کاربری خود شوید."), "dialogHint", this, true);
    hint->setAlignment(Qt::AlignCenter);
    layout->addWidget(hint);
    m_username = make_ltr_field(this);
    m_username->setPlaceholderText(QStringLiteral("نام کاربری"));
    layout->addWidget(m_username);
    m_password = make_password_field(QStringLiteral("رمز عبور"), this);
    layout->addWidget(m_password);
    m_login = make_button(QStringLiteral("ورود"), "primaryButton", this);
    m_login->setDefault(true);
    layout->addWidget(m_login);
    auto* quit = make_button(QStringLiteral("خروج از برنامه"), "secondaryButton", this);
    layout->addWidget(quit);
    connect(m_login, &QPushButton::clicked, this, &LoginDialog::submit);
    connect(quit, &QPushButton::clicked, this, &LoginDialog::reject);
    m_username->setFocus();
}

void LoginDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Shown again after a logout, when no window of the program holds the
    // focus any more, the box asks for it so that typing reaches the name.
    activateWindow();
    raise();
    // A field that already has the focus keeps it, so showing the box does not pull the cursor out
    // of the password.
    if (!m_username->hasFocus() && !m_password->hasFocus()) m_username->setFocus(Qt::ActiveWindowFocusReason);
}

void LoginDialog::submit()
{
    // The disabled button does not cover direct calls of this public slot; the flag turns those
    // away too.
    if (m_busy) return;
    m_busy = true;
    m_login->setEnabled(false);
    std::optional<UserSession> session;
    const bool ok = run_guarded(this, QStringLiteral("ورود ناموفق"),
                                [&] { session = m_service->authenticate(m_username->text(), m_password->text()); });
    // Both are needed: the guard must report success and the call must have filled in the session.
    if (ok && session) {
        m_session = std::move(session);
        // Reset before accept(), since the dialog may be shown again and must then take a new
        // attempt.
        m_busy = false;
        m_login->setEnabled(true);
        accept();
        return;
    }
    m_password->clear();
    m_password->setFocus();
    // Released on a later turn of the event loop: clicks or Enter presses queued while the service
    // was working arrive while the box is still busy and do not start a second attempt.
    QTimer::singleShot(0, this, [this] {
        m_busy = false;
        m_login->setEnabled(true);
    });
}
