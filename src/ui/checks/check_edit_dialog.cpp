/*
 * Lets the user correct a cheque's number, due date, bank and notes, and does not write to
 * storage. The constructor copies the row into input fields, save() checks them and accepts the
 * dialog, and values() reads them back for the caller. The row is not kept, so after construction
 * the fields are the only source of the values.
 */
#include "ui/checks/check_edit_dialog.h"

#include "app/core/clock.h"
#include "app/core/local_dates.h"
#include "ui/checks/check_status_dialog.h"
#include "ui/widgets/date_inputs.h"
#include "ui/widgets/date_validity.h"
#include "ui/widgets/dialog_parts.h"
#include "ui/widgets/form_widgets.h"
#include "ui/widgets/ui_seams.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CheckEditDialog::CheckEditDialog(const ManagedCheck& row, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("ویرایش مشخصات چک"));
    setLayoutDirection(Qt::RightToLeft);
    setModal(true);
    setMinimumWidth(540);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 18, 22, 18);
    layout->setSpacing(10);
    layout->addWidget(make_label(QStringLiteral("ویرایش چک %1").arg(row.check_number), "dialogTitle", this));
    layout->addWidget(make_label(QStringLiteral("مبلغ و تخصیص فاکتورها برای حفظ محاسبات مالی در این پنجره قابل تغییر نیست."),
                                 "dialogHint", this, true));
    m_number = new QLineEdit(row.check_number, this);
    m_due = configure_date_input(new QDateEdit(this));
    const QDate due = stored_date(row.due_date);
    // QDateEdit ignores an invalid date, so a stored date that can't be read is replaced by today.
    // values() then returns today unless the user picks another date.
    m_due->setDate(due.isValid() ? due : local_today());
    m_bank = new QLineEdit(row.bank_name, this);
    m_notes = new QLineEdit(row.plan_notes, this);
    m_notes->setPlaceholderText(QStringLiteral("توضیحات برنامه چکی"));
    layout->addLayout(labeled(QStringLiteral("شماره چک"), m_number));
    layout->addLayout(labeled(QStringLiteral("تاریخ سررسید"), m_due));
    layout->addLayout(labeled(QStringLiteral("بانک چک"), m_bank));
    layout->addLayout(labeled(QStringLiteral("توضیحات"), m_notes));

    auto* buttons = new QHBoxLayout;
    QPushButton* cancel = make_button(QStringLiteral("انصراف"), "secondaryButton", this);
    QPushButton* save_button = make_button(QStringLiteral("ذخیره تغییرات"), "primaryButton", this);
    save_button->setDefault(true);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(save_button);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save_button, &QPushButton::clicked, this, &CheckEditDialog::save);
}

void CheckEditDialog::save()
{
    // Both texts are trimmed first, so a field holding only spaces counts as empty. When both are
    // empty the focus goes to the number, which is tested first.
    if (m_number->text().trimmed().isEmpty() || m_bank->text().trimmed().isEmpty()) {
        ui_seams().warning(this, QStringLiteral("اطلاعات ناقص"), QStringLiteral("شماره و بانک چک را وارد کنید."));
        (m_number->text().trimmed().isEmpty() ? m_number : m_bank)->setFocus();
        return;
    }
    // Returning without accept() keeps the dialog open with what was typed.
    if (!warn_unless_valid_dates(this, {m_due})) return;
    accept();
}

// Trims the same way save() does, so a number or bank that passed the check can't come out empty.
// Notes may be empty.
CheckEditValues CheckEditDialog::values() const
{
    return {.check_number = m_number->text().trimmed(),
            .due_date = local_date_text(m_due->date()),
            .bank_name = m_bank->text().trimmed(),
            .notes = m_notes->text().trimmed()};
}
