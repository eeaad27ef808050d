#include "ui/reports/report_exports.h"
#include "ui/reports/reports_page.h"

#include "app/application/app_container.h"
#include "app/application/services/report_service.h"
#include "app/core/local_dates.h"
#include "app/core/memory_tuning.h"
#include "app/domain/report_presets.h"
#include "ui/widgets/date_inputs.h"
#include "ui/widgets/date_validity.h"
#include "ui/reports/report_rows.h"
#include "ui/reports/report_table.h"
#include "ui/reports/report_widgets.h"
#include "ui/widgets/dialog_parts.h"
#include "ui/widgets/ui_seams.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QCoreApplication>
#include <QMoveEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

#include <utility>

const QString kReportTitle = QStringLiteral("گزارش");

namespace {
// Hidden tabs are prepared from a while after the page shows (its first
// paint goes first) and after a visit (its layout and paint go first), one
// per turn of the event loop.
constexpr int kShowPauseMs = 150;
constexpr int kPreparePauseMs = 20;

// The move and resize events a never-shown widget waits for, delivered
// parents first as a grab of the page would (that lays out the hidden tab).
void deliver_pending_geometry(QWidget* body)
{
    QList<QWidget*> widgets = body->findChildren<QWidget*>();
    widgets.prepend(body);
    for (QWidget* widget : widgets) {
        if (widget->testAttribute(Qt::WA_PendingMoveEvent)) {
            widget->setAttribute(Qt::WA_PendingMoveEvent, false);
            QMoveEvent moved(widget->pos(), QPoint());
            QCoreApplication::sendEvent(widget, &moved);
        }
        if (widget->testAttribute(Qt::WA_PendingResizeEvent)) {
            widget->setAttribute(Qt::WA_PendingResizeEvent, false);
            QResizeEvent resized(widget->size(), QSize());
            QCoreApplication::sendEvent(widget, &resized);
        }
    }
}

// Lets go of rows (and the reports they read from) on the worker. The posted
// call clears them itself: Qt destroys the call on whichever thread drops it
// last, and when the worker runs it before invokeMethod returns that is this
// one, which would then free a decade of rows in the window's turn.
template <class... Held>
void free_on_worker(QObject* worker, Held... held)
{
    QMetaObject::invokeMethod(
        worker, [... held = std::move(held)]() mutable { (held.reset(), ...); }, Qt::QueuedConnection);
}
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
    const QString titles[] = {QStringLiteral("وضعیت مالی"),       QStringLiteral("خرید و شرکتها"),
                              QStringLiteral("گزارش چکها"),       QStringLiteral("گزارش فروش"),
                              QStringLiteral("گزارش بیمهها"),     QStringLiteral("گزارش هزینهها"),
                              QStringLiteral("وام و تسهیلات"),    QStringLiteral("مالک و شرکا"),
                              QStringLiteral("سود و زیان مدیریتی")};
    for (const QString& title : titles) m_tabs->addTab(tab_page(), title);
    m_built.assign(std::size(titles), false);
    m_polished.assign(std::size(titles), false);
    m_filled_for.assign(std::size(titles), -1);
    m_prepare.setSingleShot(true);
    connect(&m_prepare, &QTimer::timeout, this, &ReportsPage::prepare_next_tab);
    layout->addWidget(m_tabs);
    scroll->setWidget(content);
    // The page scrolls, not the tabs: only the shown tab sets its height.
    connect(m_tabs, &QTabWidget::currentChanged, this, &ReportsPage::fit_tabs_to_current);
    // A visit is laid out and painted before the next tab is prepared.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this] {
        if (m_prepare.isActive()) m_prepare.start(kPreparePauseMs);
    });
    ensure_tab(0);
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
    titles->addWidget(make_label(QStringLiteral("گزارشهای مدیریتی"), "reportsHeading", content));
    titles->addWidget(make_label(QStringLiteral("تحلیل یکپارچه فروش، هزینه، خرید، مطالبات و جریان نقدی"),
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
    row->addWidget(make_label(QStringLiteral("بازه گزارش"), "fieldLabel", m_filter_card));
    m_preset = new QComboBox(m_filter_card);
    m_preset->setMinimumWidth(145);
    for (const ReportPreset& preset : REPORT_PRESETS()) m_preset->addItem(preset.label, preset.key);
    row->addWidget(m_preset);
    row->addWidget(make_label(QStringLiteral("از تاریخ"), "fieldLabel", m_filter_card));
    m_from_date = date_edit(m_filter_card);
    row->addWidget(m_from_date);
    row->addWidget(make_label(QStringLiteral("تا تاریخ"), "fieldLabel", m_filter_card));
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
QWidget* ReportsPage::tab_page()
{
    auto* page = new QWidget;
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* body = new QWidget(page);
    body->setObjectName(QStringLiteral("reportTabBody"));
    outer->addWidget(body);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 14, 0, 0);
    layout->setSpacing(12);
    return page;
}

QWidget* ReportsPage::tab_body(int index) const
{
    return m_tabs->widget(index)->findChild<QWidget*>(QStringLiteral("reportTabBody"), Qt::FindDirectChildrenOnly);
}

void ReportsPage::ensure_tab(int index)
{
    const std::size_t i = std::size_t(index);
    if (!m_built[i]) create_tab(index);
    if (!m_polished[i]) {
        m_polished[i] = true;
        QWidget* body = tab_body(index);
        // The body was polished before its children existed.
        for (QWidget* child : body->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) child->ensurePolished();
        for (ReportTable* table : body->findChildren<ReportTable*>()) table->prepare_header();
    }
    if (m_current_report && m_filled_for[i] != m_generation) {
        m_filled_for[i] = m_generation;  // before filling: the fill functions ask for their tab too
        fill_tab(index, *m_current_report);
    }
}

void ReportsPage::create_tab(int index)
{
    m_built[std::size_t(index)] = true;
    QWidget* body = tab_body(index);
    build_tab(index, static_cast<QVBoxLayout*>(body->layout()), body);
}

int ReportsPage::stale_tab() const
{
    if (!m_current_report) return -1;
    for (int index = 0; index < m_tabs->count(); ++index)
        if (m_built[std::size_t(index)] && m_filled_for[std::size_t(index)] != m_generation) return index;
    return -1;
}

void ReportsPage::prepare_next_tab()
{
    // A built tab takes the new reports even while the page is hidden, so that
    // no table keeps an earlier refresh's reports alive. Building waits for a
    // show and takes two pauses: the widgets in one, their polish, reports and
    // layout in the next.
    int next = -1;
    for (int index = 0; index < m_tabs->count() && next < 0; ++index)
        if (m_built[std::size_t(index)] && !m_polished[std::size_t(index)]) next = index;
    if (next < 0) next = stale_tab();
    if (next >= 0) {
        const bool finishing = !m_polished[std::size_t(next)];
        ensure_tab(next);
        if (finishing && next != m_tabs->currentIndex()) deliver_pending_geometry(tab_body(next));
    } else {
        for (int index = 0; index < m_tabs->count() && next < 0 && isVisible(); ++index)
            if (!m_built[std::size_t(index)]) next = index;
        if (next >= 0) create_tab(next);
    }
    if (m_filling && stale_tab() < 0) finish_refresh(true);
    if (next >= 0) m_prepare.start(0);
}

void ReportsPage::release_rows(std::vector<ReportRow> rows)
{
    if (rows.empty()) return;
    free_on_worker(m_worker, std::make_shared<std::vector<ReportRow>>(std::move(rows)));
}

void ReportsPage::release_rows(ReportRowView view)
{
    if (!view.source) return;
    free_on_worker(m_worker, std::make_shared<ReportRowView>(std::move(view)));
}

void ReportsPage::showEvent(QShowEvent* event)
{
    ShellPage::showEvent(event);
    m_prepare.start(kShowPauseMs);
}

void ReportsPage::build_tab(int index, QVBoxLayout* layout, QWidget* page)
{
    switch (index) {
    case 0: build_financial_tab(layout, page); break;
    case 1: build_suppliers_tab(layout, page); break;
    case 2: build_checks_tab(layout, page); break;
    case 3: build_sales_tab(layout, page); break;
    case 4: build_insurance_tab(layout, page); break;
    case 5: build_expense_tab(layout, page); break;
    case 6: build_loan_tab(layout, page); break;
    case 7: build_owner_tab(layout, page); break;
    case 8: build_profit_loss_tab(layout, page); break;
    default: layout->addStretch(1); break;
    }
}

void ReportsPage::fill_tab(int index, const ReportSet& set)
{
    switch (index) {
    case 0: fill_financial(set.financial_position); break;
    case 1:
        fill_suppliers();
        fill_purchase_summary(set.overview);
        break;
    case 2: fill_check_report(set.check_report); break;
    case 3: fill_sales_report(set.sales_report); break;
    case 4: fill_insurance_report(set.insurance_report); break;
    case 5: fill_expense_report(set.expense_report); break;
    case 6: fill_loan_report(set.loan_report, std::move(m_prepared->loans), true); break;
    case 7: fill_owner_report(set.owner_report); break;
    case 8: fill_profit_loss(set.profit_loss_report); break;
    default: break;
    }
}

void ReportsPage::fit_tabs_to_current(int index)
{
    ensure_tab(index);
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
        require_valid_dates({m_from_date, m_to_date});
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
        std::shared_ptr<PreparedTables> tables;
        std::exception_ptr failure;
        try {
            set = std::make_shared<const ReportSet>(service->report_set(date_from, date_to, compare));
            // The workers' freed rows lie in heaps the tables cannot reuse. Giving
            // them back costs a large book's set about a quarter of its time, so
            // it is done here, for the page's peak, and not for every set.
            give_back_free_memory();
            tables = std::make_shared<PreparedTables>(prepare_tables(set));
            give_back_free_memory();  // the sorts' working rows
        } catch (...) {
            failure = std::current_exception();
        }
        QMetaObject::invokeMethod(
            this, [this, set, tables, failure] { refresh_done(set, tables, failure); }, Qt::QueuedConnection);
    }, Qt::QueuedConnection);
}

void ReportsPage::refresh_done(std::shared_ptr<const ReportSet> set, std::shared_ptr<PreparedTables> tables,
                               std::exception_ptr failure)
{
    if (failure) {
        set_working(false);
        run_guarded(this, kReportTitle, [&] { std::rethrow_exception(failure); });
        finish_refresh(false);
        return;
    }
    std::shared_ptr<const ReportSet> previous = std::exchange(m_current_report, std::move(set));
    std::shared_ptr<PreparedTables> unused = std::exchange(m_prepared, std::move(tables));
    ++m_generation;
    m_purchase_comparison_enabled = !m_current_report->overview.comparison.empty();
    // The shown tab changes at once; the other built ones one per pause (or on
    // a visit), so that no turn of the window fills them all. The refresh ends
    // when every built tab shows the new reports.
    ensure_tab(m_tabs->currentIndex());
    m_filling = true;
    if (!m_prepare.isActive()) m_prepare.start(kPreparePauseMs);
    // A decade of rows takes a while to free: the worker does it.
    free_on_worker(m_worker, std::move(previous), std::move(unused));
    if (stale_tab() < 0) finish_refresh(true);
}

void ReportsPage::finish_refresh(bool succeeded)
{
    m_filling = false;
    set_working(false);
    Q_EMIT refreshFinished(succeeded);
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

void ReportsPage::export_csv() { export_reports_csv(this, m_current_report); }
void ReportsPage::export_pdf() { export_reports_pdf(this, m_current_report); }
