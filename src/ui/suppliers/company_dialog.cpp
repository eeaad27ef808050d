/*
 * Collects a supplier's details in one form that serves both for defining and for editing. The
 * constructor builds the fields, loads name suggestions and groups from the service, and fills the
 * form if a company was given. On saving, accept() has CompanyService check what values() gathers
 * and keeps the cleaned result in m_values; if the check fails, the dialog stays open. Nothing is
 * stored here: CompaniesPage writes the values once the dialog has been accepted.
 */
#include "ui/suppliers/company_dialog.h"

#include "app/application/services/company_service.h"
#include "app/core/errors.h"
#include "ui/widgets/dialog_parts.h"
#include "ui/widgets/form_widgets.h"
#include "ui/widgets/list_tools.h"
#include "ui/widgets/ui_seams.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTextDocument>
#include <QTextOption>
#include <QVBoxLayout>

namespace {
QPlainTextEdit* text_box(const QString& placeholder, QWidget* parent)
{
    auto* box = new QPlainTextEdit(parent);
    box->setPlaceholderText(placeholder);
    box->setFixedHeight(66);
    // Paragraphs start at the right edge whatever their first letter.
    QTextOption option = box->document()->defaultTextOption();
    // AlignAbsolute makes right mean the physical right edge. Without it, Qt mirrors AlignRight to
    // the left in a right-to-left layout.
    option.setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
    option.setTextDirection(Qt::RightToLeft);
    // defaultTextOption() returned a copy, so the changes take effect only once it is set back.
    box->document()->setDefaultTextOption(option);
    return box;
}
}  // namespace

// A company without a value means a new supplier; with one, the titles and the save button change
// and its data fills the form.
CompanyDialog::CompanyDialog(std::shared_ptr<CompanyService> service, std::optional<Company> company, QWidget* parent)
    : QDialog(parent), m_service(std::move(service)), m_company(std::move(company))
{
    const bool editing = m_company.has_value();
    setObjectName(QStringLiteral("companyDialog"));
    setWindowTitle(editing ? QStringLiteral("ویرایش شرکت پخش") : QStringLiteral("تعریف شرکت پخش"));
    setLayoutDirection(Qt::RightToLeft);
    setModal(true);
    setMinimumWidth(720);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(12);
    layout->addWidget(make_label(editing ? QStringLiteral("ویرایش پرونده شرکت") : QStringLiteral("تعریف شرکت پخش جدید"),
                                 "dialogTitle", this));
    layout->addWidget(make_label(
        QStringLiteral("اطلاعات پایه شرکت یکبار ثبت میشود و بدهی آن از فاکتورها و تسویهها محاسبه خواهد شد."),
        "dialogHint", this, true));

    m_name = make_text_field(QStringLiteral("نام کامل شرکت پخش"), this);
    m_group = new ModernComboBox(this);
    m_group->addItem(QStringLiteral("بدون گروه"), QVariant());
    m_contact = make_text_field(QStringLiteral("نام نماینده یا مسئول حساب"), this);
    m_days = new QSpinBox(this);
    m_days->setRange(0, 3650);
    m_days->setSuffix(QStringLiteral(" روز"));
    // A spin box shows this text in place of its minimum, so the value 0 reads as no default term.
    m_days->setSpecialValueText(QStringLiteral("بدون مهلت پیشفرض"));
    m_phone = make_text_field(QStringLiteral("تلفن ثابت"), this);
    m_mobile = make_text_field(QStringLiteral("شماره همراه نماینده"), this);
    m_national_id = make_text_field(QStringLiteral("شناسه ملی؛ اختیاری"), this);
    m_address = text_box(QStringLiteral("نشانی شرکت یا شعبه مرتبط"), this);
    m_description = text_box(QStringLiteral("توضیحات، شرایط همکاری یا نکتههای پیگیری"), this);

    // Both reads share one guard. If the supplier list fails, the groups are not loaded either;
    // the form still opens, with just the no-group item in the box. The suggestions include
    // inactive suppliers.
    run_guarded(this, windowTitle(), [this] {
        QStringList names;
        for (const Company& c : m_service->list(QString(), std::nullopt, QStringLiteral("all"))) names.append(c.name);
        enable_name_autocomplete(m_name, names);
        for (const CompanyGroup& group : m_service->groups()) m_group->addItem(group.name, group.id);
    });

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(10);
    grid->addLayout(labeled(QStringLiteral("نام شرکت *"), m_name), 0, 0);
    grid->addLayout(labeled(QStringLiteral("گروه فعالیت"), m_group), 0, 1);
    grid->addLayout(labeled(QStringLiteral("نماینده / مسئول حساب"), m_contact), 1, 0);
    grid->addLayout(labeled(QStringLiteral("مهلت پرداخت پیشفرض"), m_days), 1, 1);
    grid->addLayout(labeled(QStringLiteral("تلفن ثابت"), m_phone), 2, 0);
    grid->addLayout(labeled(QStringLiteral("تلفن همراه"), m_mobile), 2, 1);
    grid->addLayout(labeled(QStringLiteral("شناسه ملی"), m_national_id), 3, 0, 1, 2);
    grid->addLayout(labeled(QStringLiteral("نشانی"), m_address), 4, 0, 1, 2);
    grid->addLayout(labeled(QStringLiteral("توضیحات"), m_description), 5, 0, 1, 2);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton* cancel = make_button(QStringLiteral("انصراف"), "secondaryButton", this);
    m_save = make_button(editing ? QStringLiteral("ذخیره تغییرات") : QStringLiteral("ثبت شرکت"), "primaryButton", this);
    m_save->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(m_save);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Reaches the override below, so the button validates before the dialog can close.
    connect(m_save, &QPushButton::clicked, this, &CompanyDialog::accept);

    // Has to come after the groups are loaded, because load() looks the company's group up among
    // the box's items.
    if (m_company) load(*m_company);
}

void CompanyDialog::load(const Company& company)
{
    m_name->setText(company.name);
    // A group no longer listed (deactivated) shows as no group; saving leaves it.
    const int index = company.group_id ? m_group->findData(QVariant(*company.group_id)) : 0;
    // A company without a group gives 0 directly; an unlisted one gives -1 from findData() and is
    // turned into 0. In both cases values() then reports no group.
    m_group->setCurrentIndex(index < 0 ? 0 : index);
    m_contact->setText(company.contact_name);
    // setValue() clamps to the spinner's range of 0 to 3650.
    m_days->setValue(int(company.default_due_days));
    m_phone->setText(company.phone);
    m_mobile->setText(company.mobile);
    m_national_id->setText(company.national_id);
    m_address->setPlainText(company.address);
    m_description->setPlainText(company.description);
}

// Reads the form as it stands, trimmed but not yet checked. The no-group item holds an invalid
// QVariant, which becomes nullopt here.
CompanyValues CompanyDialog::values() const
{
    const QVariant group = m_group->currentData();
    // Designated initialisers must follow the declaration order of CompanyValues, so reordering
    // its fields means reordering these.
    return {.name = m_name->text().trimmed(),
            .group_id = group.isValid() ? std::optional<qint64>(group.toLongLong()) : std::nullopt,
            .contact_name = m_contact->text().trimmed(),
            .phone = m_phone->text().trimmed(),
            .mobile = m_mobile->text().trimmed(),
            .national_id = m_national_id->text().trimmed(),
            .default_due_days = m_days->value(),
            .address = m_address->toPlainText().trimmed(),
            .description = m_description->toPlainText().trimmed()};
}

// Replaces the plain accept, so the dialog does not close with Accepted until validation has
// passed. On failure m_values stays untouched and the focus goes to the name field, whichever
// field was rejected.
void CompanyDialog::accept()
{
    CompanyValues clean;
    if (!run_guarded(this, QStringLiteral("اطلاعات شرکت"), [&] { clean = CompanyService::validate(values()); })) {
        m_name->setFocus();
        return;
    }
    // Stored before the base class ends the dialog, so the values are in place when the caller
    // sees Accepted.
    m_values = clean;
    QDialog::accept();
}
