/*
 * Loads the invoice due-date warning settings into a check box and a day counter, and writes them
 * back only when the save button is pressed. Every edit passes through update_preview, which
 * restates the current choice in a sentence and enables or disables the counter. Reads and writes
 * both go through run_guarded, and the success message depends on its result.
 */
#include "ui/shell/settings_page.h"

#include "app/core/formatting.h"
#include "app/domain/records/settings_records.h"
#include "app/application/services/settings_service.h"
#include "ui/widgets/dialog_parts.h"
#include "ui/widgets/ui_seams.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>

namespace {
const QString kSettingsTitle = QStringLiteral("تنظیمات");

}  // namespace

// The service must not be null, since the constructor already reads the settings through it.
SettingsPage::SettingsPage(std::shared_ptr<SettingsService> service, QWidget* parent)
    : ShellPage(parent), m_service(std::move(service))
{
    setObjectName(QStringLiteral("settingsPage"));
    setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 24, 28, 24);
    layout->setSpacing(16);

    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->addWidget(make_label(kSettingsTitle, "pageHeading", this));
    titles->addWidget(make_label(QStringLiteral("تنظیم هشدارها و رفتار عمومی نرمافزار"), "pageSubtitle", this));
    header->addLayout(titles);
    header->addStretch(1);
    auto* save_button = new QPushButton(QStringLiteral("ذخیره تنظیمات"), this);
    save_button->setObjectName(QStringLiteral("primaryButton"));
    header->addWidget(save_button);
    layout->addLayout(header);

    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("invoiceCard"));
    auto* card_layout = new QVBoxLayout(card);
    card_layout->setContentsMargins(22, 20, 22, 20);
    card_layout->setSpacing(14);
    card_layout->addWidget(make_label(QStringLiteral("هشدار سررسید فاکتورهای خرید"), "dashboardPanelTitle", card));
    QLabel* hint = make_label(
        QStringLiteral("فاکتورهای تسویهنشده از این تعداد روز قبل در داشبورد و لیست فاکتورها مشخص میشوند. "
                       "فاکتورهای عقبافتاده نیز تا زمان تسویه نمایش داده میشوند."),
        "dialogHint", card);
    hint->setWordWrap(true);
    card_layout->addWidget(hint);
    m_enabled = new QCheckBox(QStringLiteral("هشدار سررسید فاکتورها فعال باشد"), card);
    card_layout->addWidget(m_enabled);
    auto* days_row = new QHBoxLayout;
    days_row->addWidget(make_label(QStringLiteral("چند روز قبل از سررسید هشدار بدهد؟"), "fieldLabel", card));
    days_row->addStretch(1);
    m_days = new QSpinBox(card);
    m_days->setObjectName(QStringLiteral("formSpinBox"));
    // The minimum width below is measured with the same upper bound of 90, so the two must change
    // together.
    m_days->setRange(1, 90);
    m_days->setSuffix(QStringLiteral(" روز"));
    // Wide enough for the longest value and its unit next to the step buttons.
    m_days->setMinimumWidth(m_days->fontMetrics().horizontalAdvance(fa(90) + m_days->suffix()) + 70);
    days_row->addWidget(m_days);
    card_layout->addLayout(days_row);
    m_preview = make_label(QString(), "loanAlert", card);
    m_preview->setWordWrap(true);
    card_layout->addWidget(m_preview);
    layout->addWidget(card);
    layout->addStretch(1);

    connect(save_button, &QPushButton::clicked, this, &SettingsPage::save);
    connect(m_enabled, &QCheckBox::toggled, this, &SettingsPage::update_preview);
    connect(m_days, &QSpinBox::valueChanged, this, &SettingsPage::update_preview);
    // Comes last because it fills the check box and the counter and writes the preview label, so
    // all three must exist by now.
    refresh();
}

void SettingsPage::refresh()
{
    run_guarded(this, kSettingsTitle, [this] {
        const InvoiceDueSettings settings = m_service->invoice_due_settings();
        {
            // Without the blockers, setting the check box would run update_preview while the
            // counter still held its old value. They end with this block, and the explicit call
            // below then refreshes the preview once, even when neither value changed.
            const QSignalBlocker block_enabled(m_enabled);
            const QSignalBlocker block_days(m_days);
            m_enabled->setChecked(settings.enabled);
            // The counter limits the value to its range: a stored 0 shows as 1 and a stored 120 as
            // 90, and a later save writes the number shown.
            m_days->setValue(int(settings.days));
        }
        update_preview();
    });
}

// Switching the warning off greys out the counter but keeps its number, so switching it on again
// restores the same sentence.
void SettingsPage::update_preview()
{
    const bool on = m_enabled->isChecked();
    m_days->setEnabled(on);
    if (on) {
        m_preview->setText(QStringLiteral("هشدار فاکتورها از ") + fa(m_days->value()) +
                           QStringLiteral(" روز قبل از سررسید نمایش داده میشود."));
        m_preview->setProperty("level", QStringLiteral("ok"));
    } else {
        m_preview->setText(QStringLiteral("هشدار سررسید فاکتورها غیرفعال است."));
        m_preview->setProperty("level", QStringLiteral("warning"));
    }
    // Style sheet rules that select on a property are not applied again when it changes;
    // unpolishing and polishing makes the label take the look of its new level.
    m_preview->style()->unpolish(m_preview);
    m_preview->style()->polish(m_preview);
}

// The day count is saved even while the warning is off, so it is still there when the warning is
// enabled later.
void SettingsPage::save()
{
    if (run_guarded(this, kSettingsTitle, [this] { m_service->save_invoice_due_settings(m_enabled->isChecked(), m_days->value()); }))
        ui_seams().information(this, kSettingsTitle, QStringLiteral("تنظیمات هشدار سررسید ذخیره شد."));
}
