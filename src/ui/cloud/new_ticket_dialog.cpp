/*
 * Collects the fields of a support ticket and hands them out as a NewTicketPayload, with the
 * attachment's path kept apart. The lists show names to the user, while the ids and priority codes
 * travel as the entries' data. accept() closes the dialog only when subject and description hold
 * text; payload() and attachment_path() then read the widgets directly, so the dialog must still
 * exist when they are called.
 */
#include "ui/cloud/new_ticket_dialog.h"

#include "ui/widgets/dialog_parts.h"
#include "ui/widgets/ui_seams.h"

#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

QString choose_support_attachment(QWidget* parent)
{
    const QString path = ui_seams().open_file(parent, QStringLiteral("انتخاب فایل"), QString(),
                                              QStringLiteral("فایل مجاز (*.jpg *.jpeg *.png *.webp *.pdf *.txt *.zip)"));
    if (path.isEmpty()) return {};
    // A file of exactly the limit passes.
    if (QFileInfo(path).size() > kMaxSupportAttachmentBytes) {
        ui_seams().warning(parent, QStringLiteral("انتخاب فایل"), QStringLiteral("حجم فایل پیوست بیشتر از ۱۰ مگابایت است."));
        return {};
    }
    return path;
}

NewTicketDialog::NewTicketDialog(const std::vector<SupportChoice>& categories, const std::vector<SupportChoice>& pharmacies,
                                 const QString& current_pharmacy_name, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("ثبت تیکت جدید"));
    setMinimumWidth(560);
    setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);

    m_category = new QComboBox(this);
    for (const SupportChoice& c : categories) m_category->addItem(c.name, c.id);
    form->addRow(QStringLiteral("دستهبندی"), m_category);

    m_pharmacy = new QComboBox(this);
    // This entry carries no data, which is how payload() recognises that no pharmacy was chosen.
    m_pharmacy->addItem(QStringLiteral("بدون انتخاب داروخانه"));
    int preselected = 0;
    for (const SupportChoice& p : pharmacies) {
        m_pharmacy->addItem(p.name, p.id);
        // Outer spaces do not count. With pharmacies A and B and the current name B, the list
        // holds three entries once B is added, so index 2 is preselected. Of several equal names
        // the last one wins; without a match index 0 stays.
        if (p.name.trimmed() == current_pharmacy_name.trimmed()) preselected = m_pharmacy->count() - 1;
    }
    m_pharmacy->setCurrentIndex(preselected);
    form->addRow(QStringLiteral("داروخانه"), m_pharmacy);

    m_priority = new QComboBox(this);
    // A combo box selects the first entry it is given, so a ticket starts with normal priority.
    m_priority->addItem(QStringLiteral("عادی"), QStringLiteral("normal"));
    m_priority->addItem(QStringLiteral("زیاد"), QStringLiteral("high"));
    m_priority->addItem(QStringLiteral("فوری"), QStringLiteral("urgent"));
    m_priority->addItem(QStringLiteral("کم"), QStringLiteral("low"));
    form->addRow(QStringLiteral("اولویت"), m_priority);

    m_subject = new QLineEdit(this);
    m_subject->setPlaceholderText(QStringLiteral("موضوع درخواست"));
    form->addRow(QStringLiteral("موضوع"), m_subject);

    m_description = new QTextEdit(this);
    // Pasted text loses its formatting, in line with payload(), which takes plain text only.
    m_description->setAcceptRichText(false);
    m_description->setPlaceholderText(QStringLiteral("شرح کامل مشکل یا درخواست را بنویسید..."));
    m_description->setMinimumHeight(150);
    form->addRow(QStringLiteral("توضیحات"), m_description);

    auto* attachment_row = new QHBoxLayout;
    m_attachment = new QLineEdit(this);
    // The user can set a path only through choose_file(), and so only after the size check.
    m_attachment->setReadOnly(true);
    m_attachment->setPlaceholderText(QStringLiteral("اختیاری"));
    attachment_row->addWidget(m_attachment, 1);
    QPushButton* choose = make_button(QStringLiteral("انتخاب فایل"), "secondaryButton", this);
    attachment_row->addWidget(choose);
    form->addRow(QStringLiteral("پیوست"), attachment_row);
    layout->addLayout(form);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton* cancel = make_button(QStringLiteral("انصراف"), "secondaryButton", this);
    QPushButton* submit = make_button(QStringLiteral("ثبت تیکت"), "primaryButton", this);
    buttons->addWidget(cancel);
    buttons->addWidget(submit);
    layout->addLayout(buttons);

    connect(choose, &QPushButton::clicked, this, &NewTicketDialog::choose_file);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(submit, &QPushButton::clicked, this, &NewTicketDialog::accept);
}

void NewTicketDialog::choose_file()
{
    const QString path = choose_support_attachment(this);
    // An empty path means a cancelled or refused choice; the file chosen before stays.
    if (!path.isEmpty()) m_attachment->setText(path);
}

void NewTicketDialog::accept()
{
    // Blanks alone count as empty. When both fields are empty the subject gets the focus, and
    // returning before QDialog::accept() keeps the dialog open with what was typed.
    if (m_subject->text().trimmed().isEmpty() || m_description->toPlainText().trimmed().isEmpty()) {
        ui_seams().warning(this, QStringLiteral("ثبت تیکت"), QStringLiteral("موضوع و توضیحات تیکت الزامی است."));
        (m_subject->text().trimmed().isEmpty() ? static_cast<QWidget*>(m_subject) : m_description)->setFocus();
        return;
    }
    QDialog::accept();
}

NewTicketPayload NewTicketDialog::payload() const
{
    NewTicketPayload out;
    // Without categories the list is empty and category_id keeps its default.
    if (m_category->count() > 0) out.category_id = m_category->currentData().toLongLong();
    const QVariant pharmacy = m_pharmacy->currentData();
    // An invalid value comes from the entry without a pharmacy. Converting it would give id 0, so
    // pharmacy_id is left untouched instead.
    if (pharmacy.isValid()) out.pharmacy_id = pharmacy.toLongLong();
    out.priority = m_priority->currentData().toString();
    out.subject = m_subject->text().trimmed();
    out.description = m_description->toPlainText().trimmed();
    return out;
}

QString NewTicketDialog::attachment_path() const { return m_attachment->text().trimmed(); }
