#include "ui/reports/reports_page.h"

#include "app/application/app_container.h"
#include "app/application/services/report_service.h"
#include "app/core/local_dates.h"
#include "app/domain/report_presets.h"
#include "ui/date_inputs.h"
#include "ui/reports/report_table.h"
#include "ui/reports/report_widgets.h"
#include "ui/ui_seams.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
const QString kReportTitle = QStringLiteral("گزارش");
}  // namespace

ReportsPage::ReportsPage(AppContainer& container, QWidget* parent)
    : ShellPage(parent), m_container(container), m_service(container.report_service)
{
    setObjectName(QStringLiteral("reportsPage"));
    setLayoutDirection(Qt::RightToLeft);
    m_worker = new QObject;
    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start();

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("reportsScroll"));
    scroll->setWidgetResizable(true);
    outer->addWidget(scroll);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("reportsContent"));
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(24, 20, 24, 28);
    layout->setSpacing(14);
    build_header(layout, content);
    build_filter(layout, content);

    m_tabs = new QTabWidget(content);
    m_tabs->setObjectName(QStringLiteral("reportsTabs"));
    m_tabs->addTab(build_financial_tab(), QStringLiteral("وضعیت مالی"));
    m_tabs->addTab(build_suppliers_tab(), QStringLiteral("خرید و شرکتها"));
    m_tabs->addTab(build_checks_tab(), QStringLiteral("گزارش چکها"));
    m_tabs->addTab(build_sales_tab(), QStringLiteral("گزارش فروش"));
    const QString later_tabs[] = {QStringLiteral("گزارش بیمهها"), QStringLiteral("گزارش هزینهها"),
                                  QStringLiteral("وام و تسهیلات"), QStringLiteral("مالک و شرکا"),
                                  QStringLiteral("سود و زیان مدیریتی")};
    for (const QString& title : later_tabs) {
        QVBoxLayout* tab_layout = nullptr;
        QWidget* page = tab_page(tab_layout);
        tab_layout->addStretch(1);
        m_tabs->addTab(page, title);
    }
    layout->addWidget(m_tabs);
    scroll->setWidget(content);
    // The page scrolls, not the tabs: only the shown tab sets its height.
    connect(m_tabs, &QTabWidget::currentChanged, this, &ReportsPage::fit_tabs_to_current);
    fit_tabs_to_current(m_tabs->currentIndex());

    apply_preset(QStringLiteral("current_month"));
    refresh();
}

ReportsPage::~ReportsPage()
{
    m_thread.quit();
    m_thread.wait();
}

void ReportsPage::build_header(QVBoxLayout* layout, QWidget* content)
{
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    auto* titles = new QVBoxLayout;
    titles->addWidget(report_label(QStringLiteral("گزارشهای مدیریتی"), "reportsHeading", content));
    titles->addWidget(report_label(QStringLiteral("تحلیل یکپارچه فروش، هزینه، خرید، مطالبات و جریان نقدی"),
                                   "reportsSubtitle", content));
    header->addLayout(titles);
    header->addStretch(1);
    auto* csv = new QPushButton(QStringLiteral("خروجی Excel / CSV"), content);
    csv->setObjectName(QStringLiteral("reportSecondaryButton"));
    auto* pdf = new QPushButton(QStringLiteral("خروجی PDF"), content);
    pdf->setObjectName(QStringLiteral("reportPrimaryButton"));
    header->addWidget(csv);
    header->addWidget(pdf);
    connect(csv, &QPushButton::clicked, this, &ReportsPage::export_csv);
    connect(pdf, &QPushButton::clicked, this, &ReportsPage::export_pdf);
    layout->addLayout(header);
}

void ReportsPage::build_filter(QVBoxLayout* layout, QWidget* content)
{
    m_filter_card = new QFrame(content);
    m_filter_card->setObjectName(QStringLiteral("reportFilterCard"));
    auto* row = new QHBoxLayout(m_filter_card);
    row->setContentsMargins(14, 11, 14, 11);
    row->setSpacing(10);
    row->addWidget(report_label(QStringLiteral("بازه گزارش"), "fieldLabel", m_filter_card));
    m_preset = new QComboBox(m_filter_card);
    m_preset->setMinimumWidth(145);
    for (const ReportPreset& preset : REPORT_PRESETS()) m_preset->addItem(preset.label, preset.key);
    row->addWidget(m_preset);
    row->addWidget(report_label(QStringLiteral("از تاریخ"), "fieldLabel", m_filter_card));
    m_from_date = date_edit(m_filter_card);
    row->addWidget(m_from_date);
    row->addWidget(report_label(QStringLiteral("تا تاریخ"), "fieldLabel", m_filter_card));
    m_to_date = date_edit(m_filter_card);
    row->addWidget(m_to_date);
    m_compare = new QCheckBox(QStringLiteral("مقایسه با دوره قبل"), m_filter_card);
    m_compare->setChecked(true);
    row->addWidget(m_compare);
    row->addStretch(1);
    m_apply = new QPushButton(QStringLiteral("اعمال گزارش"), m_filter_card);
    m_apply->setObjectName(QStringLiteral("reportPrimaryButton"));
    row->addWidget(m_apply);
    connect(m_preset, &QComboBox::currentIndexChanged, this, &ReportsPage::preset_changed);
    connect(m_apply, &QPushButton::clicked, this, &ReportsPage::refresh);
    layout->addWidget(m_filter_card);
}

QDateEdit* ReportsPage::date_edit(QWidget* parent)
{
    auto* editor = configure_date_input(new QDateEdit(parent));
    editor->setCalendarPopup(true);
    editor->setMinimumWidth(128);
    return editor;
}

// A tab's content sits in one body, so that a hidden tab's body adds nothing
// to the height of the tab widget.
QWidget* ReportsPage::tab_page(QVBoxLayout*& layout)
{
    auto* page = new QWidget;
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* body = new QWidget(page);
    body->setObjectName(QStringLiteral("reportTabBody"));
    outer->addWidget(body);
    layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 14, 0, 0);
    layout->setSpacing(12);
    return page;
}

void ReportsPage::fit_tabs_to_current(int index)
{
    for (int i = 0; i < m_tabs->count(); ++i) {
        auto* body = m_tabs->widget(i)->findChild<QWidget*>(QStringLiteral("reportTabBody"), Qt::FindDirectChildrenOnly);
        if (body) body->setVisible(i == index);
    }
    m_tabs->updateGeometry();
}

void ReportsPage::preset_changed() { apply_preset(m_preset->currentData().toString()); }

void ReportsPage::apply_preset(const QString& key)
{
    const DateBounds bounds = key == QLatin1String("all") ? m_service->date_bounds() : DateBounds{};
    const std::optional<PresetRange> range = preset_range(key, today_local_key(), bounds);
    if (!range) {
        m_from_date->setEnabled(true);
        m_to_date->setEnabled(true);
        return;
    }
    m_from_date->setDate(key_to_date(range->from));
    m_to_date->setDate(key_to_date(range->to));
    m_from_date->setEnabled(false);
    m_to_date->setEnabled(false);
}

void ReportsPage::refresh()
{
    if (m_busy) {
        m_pending = true;
        return;
    }
    start_refresh();
}

void ReportsPage::start_refresh()
{
    QString date_from, date_to;
    const bool read = run_guarded(this, kReportTitle, [&] {
        date_from = local_date_text(m_from_date->date());
        date_to = local_date_text(m_to_date->date());
    });
    if (!read) {
        Q_EMIT refreshFinished(false);
        return;
    }
    const bool compare = m_compare->isChecked();
    set_working(true);
    QMetaObject::invokeMethod(m_worker, [this, service = m_service, date_from, date_to, compare] {
        std::shared_ptr<const ReportSet> set;
        std::exception_ptr failure;
        try {
            set = std::make_shared<const ReportSet>(service->report_set(date_from, date_to, compare));
        } catch (...) {
            failure = std::current_exception();
        }
        QMetaObject::invokeMethod(this, [this, set, failure] { refresh_done(set, failure); }, Qt::QueuedConnection);
    }, Qt::QueuedConnection);
}

void ReportsPage::refresh_done(std::shared_ptr<const ReportSet> set, std::exception_ptr failure)
{
    set_working(false);
    if (failure) {
        run_guarded(this, kReportTitle, [&] { std::rethrow_exception(failure); });
    } else {
        m_current_report = std::move(set);
        fill_tabs(*m_current_report);
    }
    Q_EMIT refreshFinished(!failure);
    if (m_pending) {
        m_pending = false;
        start_refresh();
    }
}

void ReportsPage::set_working(bool working)
{
    m_busy = working;
    m_filter_card->setEnabled(!working);
    if (working) setCursor(Qt::BusyCursor);
    else unsetCursor();
}

void ReportsPage::fill_tabs(const ReportSet& set)
{
    m_purchase_comparison_enabled = !set.overview.comparison.empty();
    fill_suppliers(set.overview.supplier_rows);
    fill_purchase_summary(set.overview);
    fill_check_report(set.check_report);
    fill_sales_report(set.sales_report);
    fill_financial(set.financial_position);
}

// Filled when the report exports are merged in.
void ReportsPage::export_csv() {}
void ReportsPage::export_pdf() {}
