/*
 * Asks for the current password and the new one twice, and hands them to the auth service with the
 * session given at construction. When the change is required, the ways of leaving without it are
 * shut: the constructor adds no cancel button, and reject() and closeEvent() refuse. The dialog is
 * then accepted only through a successful save().
 */
#include "ui/shell/change_password_dialog.h"

#include "app/application/services/auth_service.h"
#include "ui/widgets/dialog_parts.h"
#include "ui/widgets/ui_seams.h"

#include <QLabel>
#include <QCloseEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

ChangePasswordDialog::ChangePasswordDialog(std::shared_ptr<AuthService> service, UserSession session, bool required,
                                           QWidget* parent)
    : QDialog(parent), m_service(std::move(service)), m_session(std::move(session)), m_required(required)
{
    setWindowTitle(QStringLiteral("تغییر رمز عبور"));
    setFixedWidth(460);
    setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(26, 24, 26, 24);
    layout->setSpacing(12);
    layout->addWidget(make_label(required ? QStringLiteral("تغییر اجباری رمز عبور") : QStringLiteral("تغییر رمز عبور"),
                                 "dialogTitle", this));
    if (required)
        layout->addWidget(make_label(QStringLiteral("برای امنیت حساب، رمز موقت را با یک رمز شخصی جایگزین کنید."),
                                     "dialogHint", this, true));
    m_current = make_password_field(QStringLiteral("رمز عبور فعلی"), this);
    m_new = make_password_field(QStringLiteral("رمز عبور جدید"), this);
    m_repeat = make_password_field(QStringLiteral("تکرار رمز جدید"), this);
    layout->addWidget(m_current);
    layout->addWidget(m_new);
    layout->addWidget(m_repeat);
    auto* save_button = make_button(QStringLiteral("ذخیره رمز جدید"), "primaryButton", this);
    save_button->setDefault(true);
    layout->addWidget(save_button);
    connect(save_button, &QPushButton::clicked, this, &ChangePasswordDialog::save);
    if (!required) {
        auto* cancel = make_button(QStringLiteral("انصراف"), "secondaryButton", this);
        layout->addWidget(cancel);
        connect(cancel, &QPushButton::clicked, this, &ChangePasswordDialog::reject);
    }
}

// The two new entries are compared before the service is called. On a mismatch or a failed change
// the dialog stays open with its fields still filled, so the user can correct them.
void ChangePasswordDialog::save()
{
    if (m_new->text() != m_repeat->text()) {
        ui_seams().warning(this, QStringLiteral("رمز عبور"), QStringLiteral("تکرار رمز جدید یکسان نیست."));
        return;
    }
    if (run_guarded(this, QStringLiteral("تغییر رمز انجام نشد"),
                    [this] { m_service->change_password(m_session, m_current->text(), m_new->text()); }))
        QDialog::accept();
}

// The Escape key arrives here as well as the cancel button, so ignoring the call keeps a required
// dialog open.
void ChangePasswordDialog::reject()
{
    if (!m_required) QDialog::reject();
}

// QDialog's own handler would go on to reject(); a required dialog ignores the event before that.
void ChangePasswordDialog::closeEvent(QCloseEvent* event)
{
    if (m_required) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
