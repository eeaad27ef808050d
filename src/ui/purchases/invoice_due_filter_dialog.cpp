/*
 * Lets the user choose between a maximum number of invoices and an end date, and returns the
 * choice as filter values. The constructor sets defaults, lays the current filter over them and
 * enables the field of the chosen mode. The two radio buttons are the only record of the mode:
 * update_fields(), accept() and values() each read them afresh.
 */
#include "ui/purchases/invoice_due_filter_dialog.h"

#include "app/core/errors.h"
#include "app/core/local_dates.h"
#include "ui/widgets/date_inputs.h"
#include "ui/widgets/date_validity.h"
#include "ui/widgets/dialog_parts.h"

#include <QButtonGroup>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

InvoiceDueFilterDialog::InvoiceDueFilterDialog(const std::optional<InvoiceDueFilterValues>& current, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("نمایش فاکتورهای نزدیک سررسید"));
    setMinimumWidth(540);
    setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 22, 24, 20);
    layout->setSpacing(12);
    layout->addWidget(make_label(QStringLiteral("فیلتر سررسید فاکتورها"), "dialogTitle", this));
    layout->addWidget(make_label(QStringLiteral("فاکتورهای عقبافتاده در هر دو حالت نمایش داده میشوند."), "dialogHint",
                                 this, true));

    m_by_count = new QRadioButton(QStringLiteral("نمایش بر اساس حداکثر تعداد"), this);
    m_by_date = new QRadioButton(QStringLiteral("نمایش فاکتورها تا تاریخ"), this);
    auto* choices = new QButtonGroup(this);
    choices->addButton(m_by_count);
    choices->addButton(m_by_date);
    m_count = new QSpinBox(this);
    m_count->setObjectName(QStringLiteral("formSpinBox"));
    // The spin box clamps to this range, so a current count of 500 would show as 200.
    m_count->setRange(1, 200);
    m_count->setSuffix(QStringLiteral(" فاکتور"));
    m_count->setMinimumWidth(150);
    m_date = configure_date_input(new QDateEdit(this));
    m_date->setMinimumWidth(150);
    // The default end date, kept when there is no current date filter or its date is not taken
    // over below.
    m_date->setDate(key_to_date(local_date_key(add_days_local(today_local_key_text(), 30))));

    auto* grid = new QGridLayout;
    grid->setColumnStretch(1, 1);
    grid->addWidget(m_by_count, 0, 0);
    grid->addWidget(m_count, 0, 2);
    grid->addWidget(m_by_date, 1, 0);
    grid->addWidget(m_date, 1, 2);
    layout->addLayout(grid);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton* cancel = make_button(QStringLiteral("انصراف"), "secondaryButton", this);
    QPushButton* show = make_button(QStringLiteral("نمایش فاکتورها"), "primaryButton", this);
    buttons->addWidget(cancel);
    buttons->addWidget(show);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // accept() is virtual, so this pointer to the base method still reaches the override with its
    // date check.
    connect(show, &QPushButton::clicked, this, &QDialog::accept);

    // Any mode other than "date" is treated as a count; with no current filter the count starts at
    // 20.
    const bool by_date = current && current->mode == QLatin1String("date");
    m_count->setValue(current && !by_date ? current->count : 20);
    if (by_date) {
        try {
            const LocalDateKey key = local_date_key(current->date);
            if (key.year < 1900) m_date->setDate(key_to_date(key));
        } catch (const UserError&) {
            // An unreadable date keeps today plus 30 days.
        }
    }
    (by_date ? m_by_date : m_by_count)->setChecked(true);
    // Needed once by hand, because the button was checked before the signal is connected.
    update_fields();
    // One connection is enough: the buttons share an exclusive group, so choosing the date also
    // toggles the count button.
    connect(m_by_count, &QRadioButton::toggled, this, &InvoiceDueFilterDialog::update_fields);
}

InvoiceDueFilterValues InvoiceDueFilterDialog::values() const
{
    // Only the chosen mode's field is filled in; the other keeps the default of
    // InvoiceDueFilterValues.
    if (m_by_count->isChecked()) return {.mode = QStringLiteral("count"), .count = m_count->value()};
    return {.mode = QStringLiteral("date"), .date = local_date_text(m_date->date())};
}

void InvoiceDueFilterDialog::accept()
{
    // In count mode the date is disabled and values() ignores it, so it must not block closing.
    if (m_by_date->isChecked() && !warn_unless_valid_dates(this, {m_date})) return;
    QDialog::accept();
}

void InvoiceDueFilterDialog::update_fields()
{
    m_count->setEnabled(m_by_count->isChecked());
    m_date->setEnabled(m_by_date->isChecked());
}
