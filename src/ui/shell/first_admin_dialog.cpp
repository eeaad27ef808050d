/*
 * Builds the form for the first owner account and hands its entries to the authentication service.
 * The constructor lays out four fields and wires the default button to submit(). That slot
 * compares the two passwords, then runs the service call inside run_guarded(), and the dialog is
 * accepted when that reports success.
 */
#include "ui/shell/first_admin_dialog.h"

#include "app/application/services/auth_service.h"
#include "ui/widgets/dialog_parts.h"
#include "ui/widgets/ui_seams.h"

#include <QLabel>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

FirstAdminDialog::FirstAdminDialog(std::shared_ptr<AuthService> service, QWidget* parent)
    : QDialog(parent), m_service(std::move(service))
{
    setWindowTitle(QStringLiteral("راهاندازی مدیر اصلی"));
    setMinimumWidth(520);
    setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 24, 28, 24);
    layout->setSpacing(14);
    layout->addWidget(make_label(QStringLiteral("ساخت حساب مدیر اصلی"), "dialogTitle", this));
    layout->addWidget(make_label(QStringLiteral("این حساب به همه داروخانهها، کاربران و تنظیمات دسترسی کامل دارد."),
                                 "dialogHint", this, true));
    auto* form = new QFormLayout;
    form->setVerticalSpacing(10);
    m_full_name = new QLineEdit(this);
    m_full_name->setPlaceholderText(QStringLiteral("نام مدیر"));
    m_username = make_ltr_field(this);
    m_username->setText(QStringLiteral("admin"));
    m_password = make_password_field(QStringLiteral("رمز عبور"), this);
    m_repeat = make_password_field(QString(), this);
    form->addRow(QStringLiteral("نام و نام خانوادگی"), m_full_name);
    form->addRow(QStringLiteral("نام کاربری"), m_username);
    form->addRow(QStringLiteral("رمز عبور"), m_password);
    form->addRow(QStringLiteral("تکرار رمز عبور"), m_repeat);
    layout->addLayout(form);
    auto* create = make_button(QStringLiteral("ساخت مدیر و ادامه"), "primaryButton", this);
    // As the default button it also answers Enter pressed in one of the fields.
    create->setDefault(true);
    layout->addWidget(create);
    connect(create, &QPushButton::clicked, this, &FirstAdminDialog::submit);
}

void FirstAdminDialog::submit()
{
    // Compared before the service is called: the repeat stays in this dialog, so the service could
    // not notice a typing slip.
    if (m_password->text() != m_repeat->text()) {
        ui_seams().warning(this, QStringLiteral("رمز عبور"), QStringLiteral("تکرار رمز عبور یکسان نیست."));
        return;
    }
    // When the guard returns false the dialog stays open with all entries intact, so the user can
    // correct them and submit again.
    if (run_guarded(this, QStringLiteral("راهاندازی انجام نشد"), [this] {
            m_service->bootstrap_owner(m_full_name->text(), m_username->text(), m_password->text());
        }))
        accept();
}
