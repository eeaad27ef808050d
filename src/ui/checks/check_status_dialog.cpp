/*
 * Collects what one status change of a cheque needs and hands it back as a CheckStatusDetails. The
 * target status, fixed at construction, decides which fields are shown, which of them save()
 * insists on and which members values() fills. The caller runs the dialog, goes on when it was
 * accepted and then reads values(). Nothing is stored here; writing the change is left to the
 * caller.
 */
#include "ui/checks/check_status_dialog.h"

#include "app/core/clock.h"
#include "app/core/local_dates.h"
#include "app/domain/check_rules.h"
#include "app/domain/stored_words.h"
#include "ui/checks/check_widgets.h"
#include "ui/widgets/date_inputs.h"
#include "ui/widgets/date_validity.h"
#include "ui/widgets/dialog_parts.h"
#include "ui/widgets/form_widgets.h"
#include "ui/widgets/list_tools.h"
#include "ui/widgets/ui_seams.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

// Converts a stored text by way of its date key. A year of 1900 or later is taken as not Jalali:
// 1403 passes on to key_to_date, while 2024 gives an invalid QDate, which the constructor reads as
// "keep today".
QDate stored_date(const QString& text)
{
    const std::optional<LocalDateKey> key = due_key(text);
    if (!key || key->year >= 1900) return {};
    return key_to_date(*key);
}

CheckStatusDialog::CheckStatusDialog(const ManagedCheck& row, const QString& status, const QStringList& recipients,
                                     QWidget* parent)
    : QDialog(parent), m_status(status)
{
    const QString label = check_status_text(status);
    setWindowTitle(QStringLiteral("ثبت وضعیت %1").arg(label));
    setLayoutDirection(Qt::RightToLeft);
    setModal(true);
    setMinimumWidth(520);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 18, 22, 18);
    layout->setSpacing(10);
    layout->addWidget(make_label(QStringLiteral("چک %1 — %2").arg(row.check_number, label), "dialogTitle", this));

    m_date = configure_date_input(new QDateEdit(this));
    // Today is the fallback; a readable stored date for the same status replaces it further down.
    m_date->setDate(local_today());
    m_recipient = new QLineEdit(this);
    m_recipient->setPlaceholderText(QStringLiteral("نام تحویلگیرنده"));
    m_notes = new QPlainTextEdit(this);
    m_notes->setMaximumHeight(90);

    // Both stay empty for a status outside the three branches that set them, and the empty caption
    // is what hides the date field below.
    QString date_caption;
    QString prefilled;
    if (status == check_status::DELIVERED) {
        date_caption = QStringLiteral("تاریخ تحویل");
        prefilled = row.delivery_date;
        m_recipient->setText(row.recipient_name);
        enable_name_autocomplete(m_recipient, recipients);
        m_notes->setPlaceholderText(QStringLiteral("توضیحات یا شماره رسید تحویل"));
    } else if (status == check_status::CLEARED) {
        date_caption = QStringLiteral("تاریخ واقعی وصول");
        prefilled = row.clearance_date;
        m_notes->setPlaceholderText(QStringLiteral("توضیحات یا شماره سند بانکی"));
    } else if (status == check_status::RETURNED) {
        date_caption = QStringLiteral("تاریخ برگشت");
        prefilled = row.return_date;
        m_notes->setPlaceholderText(QStringLiteral("علت و توضیحات برگشت چک"));
    } else {
        // Reached for a move back to waiting, which asks for a reason and no date.
        m_notes->setPlaceholderText(QStringLiteral("دلیل بازگرداندن وضعیت چک"));
    }
    // A cheque that already went through this status shows its earlier date again, so saving
    // unchanged keeps that date.
    if (const QDate d = stored_date(prefilled); d.isValid()) m_date->setDate(d);
    if (!date_caption.isEmpty()) layout->addLayout(labeled(date_caption, m_date));
    else m_date->hide();
    if (status == check_status::DELIVERED) layout->addLayout(labeled(QStringLiteral("نام تحویلگیرنده"), m_recipient));
    else m_recipient->hide();
    layout->addLayout(labeled(QStringLiteral("توضیحات"), m_notes));

    auto* buttons = new QHBoxLayout;
    QPushButton* cancel = make_button(QStringLiteral("انصراف"), "secondaryButton", this);
    QPushButton* save_button = make_button(QStringLiteral("ثبت وضعیت"), "primaryButton", this);
    save_button->setDefault(true);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(save_button);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save_button, &QPushButton::clicked, this, &CheckStatusDialog::save);
}

// Checks in the order recipient, reason, date and stops at the first failure with the dialog still
// open. The two text checks also put the focus on the field to fill.
void CheckStatusDialog::save()
{
    if (m_status == check_status::DELIVERED && m_recipient->text().trimmed().isEmpty()) {
        ui_seams().warning(this, QStringLiteral("اطلاعات تحویل"), QStringLiteral("نام تحویلگیرنده را وارد کنید."));
        m_recipient->setFocus();
        return;
    }
    // Going back to waiting or marking a return needs a reason. For a delivery or a clearance the
    // notes may stay empty.
    if ((m_status == check_status::WAITING || m_status == check_status::RETURNED) &&
        m_notes->toPlainText().trimmed().isEmpty()) {
        ui_seams().warning(this, QStringLiteral("توضیحات"), QStringLiteral("دلیل این تغییر وضعیت را وارد کنید."));
        m_notes->setFocus();
        return;
    }
    if (!warn_unless_valid_dates(this, {m_date})) return;
    accept();
}

// Fills the members that belong to the target status and leaves the others at their defaults. It
// does no checking of its own, so read it after save() has accepted.
CheckStatusDetails CheckStatusDialog::values() const
{
    const QString date = local_date_text(m_date->date());
    const QString notes = m_notes->toPlainText().trimmed();
    CheckStatusDetails d;
    if (m_status == check_status::DELIVERED) {
        d.delivery_date = date;
        d.recipient_name = m_recipient->text().trimmed();
        d.delivery_notes = notes;
    } else if (m_status == check_status::CLEARED) {
        d.clearance_date = date;
        d.clearance_notes = notes;
    } else if (m_status == check_status::RETURNED) {
        d.return_date = date;
        d.return_notes = notes;
    } else if (m_status == check_status::WAITING) {
        // A move back to waiting carries its reason and no date.
        d.correction_notes = notes;
    }
    return d;
}
