/*
 * Builds one form that serves both for adding and for editing a pharmacy, depending on whether a
 * record was passed in. The constructor creates the fields and copies the record into them,
 * submit() keeps the form open until name and code are filled, and values() reads the widgets back
 * after acceptance. Nothing is stored from here: the caller takes the values and saves them. The
 * colour list feeds the combo box, with the label on show and the colour code as the item's data.
 */
#include "ui/users/pharmacy_form_dialog.h"

#include "ui/widgets/dialog_parts.h"
#include "ui/widgets/ui_seams.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Built on the first call and kept until the program ends, so the returned reference stays valid.
// The order matters: the first entry is preselected for a new pharmacy and is the fallback for an
// unlisted colour.
const std::vector<std::pair<QString, QString>>& PHARMACY_COLORS()
{
    static const std::vector<std::pair<QString, QString>> colors = {
        {QStringLiteral("آبی"), QStringLiteral("#3474E5")},   {QStringLiteral("سبز"), QStringLiteral("#2E9F69")},
        {QStringLiteral("بنفش"), QStringLiteral("#7657D6")},  {QStringLiteral("نارنجی"), QStringLiteral("#E98722")},
        {QStringLiteral("فیروزهای"), QStringLiteral("#249CA8")}, {QStringLiteral("قرمز"), QStringLiteral("#DF4E5C")},
    };
    return colors;
}

namespace {
// Puts a caption above an editor and returns the box holding both, ready for one grid cell.
QWidget* captioned(const QString& caption, QWidget* editor, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);
    column->addWidget(make_label(caption, "fieldLabel", box));
    // The editors are made without a parent, so this is where they get an owner. The box belongs
    // to the dialog, which keeps the member pointers valid as long as the dialog lives.
    editor->setParent(box);
    column->addWidget(editor);
    return box;
}

// The result has no parent yet and must go through captioned(), or nothing would delete it.
QLineEdit* field(const QString& placeholder)
{
    auto* edit = new QLineEdit;
    edit->setPlaceholderText(placeholder);
    return edit;
}
}  // namespace

PharmacyFormDialog::PharmacyFormDialog(std::optional<Pharmacy> pharmacy, QWidget* parent)
    : QDialog(parent), m_pharmacy(std::move(pharmacy))
{
    // Asks the member and not the parameter, which has been moved from by now.
    const bool editing = m_pharmacy.has_value();
    setWindowTitle(editing ? QStringLiteral("ویرایش داروخانه") : QStringLiteral("افزودن داروخانه"));
    setMinimumWidth(720);
    setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 20, 22, 20);
    layout->setSpacing(14);
    layout->addWidget(make_label(editing ? QStringLiteral("ویرایش مشخصات داروخانه") : QStringLiteral("تعریف داروخانه جدید"),
                                 "dialogTitle", this));
    layout->addWidget(make_label(QStringLiteral("اطلاعات مالی این داروخانه در فضای کاملاً مستقل نگهداری میشود."),
                                 "dialogHint", this, true));

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(11);
    m_code = field(QStringLiteral("مثلاً PH-002"));
    m_name = field(QStringLiteral("مثلاً داروخانه مرکزی"));
    m_phone = field(QStringLiteral("شماره تماس"));
    m_manager = field(QStringLiteral("نام مدیر یا مسئول"));
    m_economic_code = field(QStringLiteral("کد اقتصادی"));
    m_national_id = field(QStringLiteral("شناسه ملی"));
    m_color = new QComboBox;
    // The colour code travels as item data, which findData() and currentData() work on, so a label
    // can be reworded without touching stored values.
    for (const auto& [label, color] : PHARMACY_COLORS()) m_color->addItem(label, color);
    m_address = new QPlainTextEdit;
    m_address->setFixedHeight(72);
    m_address->setPlaceholderText(QStringLiteral("آدرس کامل"));
    grid->addWidget(captioned(QStringLiteral("کد شعبه"), m_code, this), 0, 0);
    grid->addWidget(captioned(QStringLiteral("نام داروخانه"), m_name, this), 0, 1);
    grid->addWidget(captioned(QStringLiteral("تلفن"), m_phone, this), 1, 0);
    grid->addWidget(captioned(QStringLiteral("مدیر یا مسئول"), m_manager, this), 1, 1);
    grid->addWidget(captioned(QStringLiteral("کد اقتصادی"), m_economic_code, this), 2, 0);
    grid->addWidget(captioned(QStringLiteral("شناسه ملی"), m_national_id, this), 2, 1);
    grid->addWidget(captioned(QStringLiteral("رنگ تشخیص شعبه"), m_color, this), 3, 1);
    // Spans both columns of row 4. The colour box sits alone in the second column of row 3.
    grid->addWidget(captioned(QStringLiteral("آدرس"), m_address, this), 4, 0, 1, 2);
    layout->addLayout(grid);

    auto* buttons = new QHBoxLayout;
    auto* cancel = make_button(QStringLiteral("انصراف"), "secondaryButton", this);
    auto* save = make_button(QStringLiteral("ذخیره داروخانه"), "primaryButton", this);
    // Lets Enter press this button, which leads through the same check as a click.
    save->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    buttons->addWidget(save);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &PharmacyFormDialog::reject);
    // Connected to submit() and not to accept(), otherwise an incomplete form would close.
    connect(save, &QPushButton::clicked, this, &PharmacyFormDialog::submit);

    if (editing) {
        m_code->setText(m_pharmacy->code);
        m_name->setText(m_pharmacy->name);
        m_phone->setText(m_pharmacy->phone);
        m_manager->setText(m_pharmacy->manager_name);
        m_economic_code->setText(m_pharmacy->economic_code);
        m_national_id->setText(m_pharmacy->national_id);
        m_address->setPlainText(m_pharmacy->address);
        // findData() gives -1 for a colour outside the list. The first entry is then selected, and
        // values() returns that one: a stored "#000000" would come back as "#3474E5".
        const int index = m_color->findData(m_pharmacy->color);
        m_color->setCurrentIndex(index < 0 ? 0 : index);
    }
}

void PharmacyFormDialog::submit()
{
    // Trims just as values() does, so a name of three spaces counts as missing. The other fields
    // may stay empty.
    if (m_name->text().trimmed().isEmpty() || m_code->text().trimmed().isEmpty()) {
        ui_seams().warning(this, QStringLiteral("اطلاعات ناقص"), QStringLiteral("نام داروخانه و کد شعبه الزامی است."));
        return;
    }
    accept();
}

// Text fields come back trimmed at both ends. Callers should read this after acceptance, since it
// makes no check of its own.
PharmacyValues PharmacyFormDialog::values() const
{
    PharmacyValues v;
    v.name = m_name->text().trimmed();
    v.code = m_code->text().trimmed();
    v.manager_name = m_manager->text().trimmed();
    v.phone = m_phone->text().trimmed();
    v.national_id = m_national_id->text().trimmed();
    v.economic_code = m_economic_code->text().trimmed();
    v.address = m_address->toPlainText().trimmed();
    v.color = m_color->currentData().toString();
    // The form has no field for the logo, so the path of the edited record is carried over.
    // Without this line an edit would hand back an empty path. A new pharmacy starts with an empty
    // one.
    v.logo_path = m_pharmacy ? m_pharmacy->logo_path : QString();
    return v;
}
