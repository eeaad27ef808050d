/*
 * Lays out the dashboard once in the constructor; after that only the contents of its widgets
 * change. refresh() guards run_refresh(), which takes one snapshot from the service and spreads it
 * over the metric labels, the chart, both tables and the calendar, keeping the sales and due rows
 * as members. Switching the chart mode or the due period works on those kept rows without another
 * read. The two table loaders remember what they last showed and skip a refill when nothing
 * changed. The widgets have to exist before data arrives, so the first refresh closes the
 * constructor.
 */
#include "ui/dashboard/dashboard_page.h"

#include "app/application/services/dashboard_service.h"
#include "app/core/clock.h"
#include "app/core/formatting.h"
#include "app/core/local_dates.h"
#include "app/domain/dashboard_rules.h"
#include "ui/dashboard/dashboard_widgets.h"
#include "ui/widgets/ui_seams.h"

#include <QButtonGroup>
#include <QCalendarWidget>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QColor>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QtDebug>

#include <exception>


namespace {

// Initial value of m_prompt, going through the ui_seams() hook; set_text_prompt can replace it
// with any callable of the same signature.
std::optional<QString> ask_text(QWidget* parent, const QString& title, const QString& label)
{
    return ui_seams().text_input(parent, {.title = title, .label = label});
}

}  // namespace

DashboardPage::DashboardPage(std::shared_ptr<DashboardService> service, QWidget* parent)
    : ShellPage(parent), m_service(std::move(service)), m_prompt(&ask_text)
{
    setObjectName(QStringLiteral("dashboardPage"));
    // Both date texts are set before a panel is built, because the task panel's day combo stores
    // them as its item data.
    m_today_text = local_date_text(local_today());
    m_tomorrow_text = add_days_local(m_today_text, 1);
    m_selected_day = local_today();

    // Under the application style sheet every widget that moves to another
    // parent is styled again with all it holds, so each container is placed
    // before it is filled.
    setLayoutDirection(Qt::LeftToRight);
    auto* root = new QHBoxLayout(this);
    root->setContentsMargins(18, 16, 18, 16);
    root->setSpacing(14);
    // The page runs left to right, so the rail added first takes the left edge, then come the
    // drawer and the scroll area. Beyond the rail's fixed width, drawer and content share the room
    // 2 to 7, until the drawer meets its limits of 330 and 390 pixels.
    build_tool_rail(root);
    build_tool_drawer(root);

    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("dashboardScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setWidgetResizable(true);
    root->addWidget(scroll, 7);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("dashboardContent"));
    // The page itself is forced left to right, so the content has to set its own direction; this
    // puts metric column 0 at the right end.
    content->setLayoutDirection(Qt::RightToLeft);
    // With setWidgetResizable the content follows the viewport, but this minimum keeps it from
    // being squeezed: in a viewport 900 pixels high it stays at 1140 and the area scrolls.
    content->setMinimumHeight(1140);
    scroll->setWidget(content);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    build_content(column);

    refresh();
}

void DashboardPage::build_content(QVBoxLayout* column)
{
    auto* grid = new QGridLayout;
    grid->setSpacing(10);
    column->addLayout(grid);
    m_sale_value = metric_card(grid, 0, QStringLiteral("فروش امروز"), QStringLiteral("ریال"),
                               QStringLiteral("فروش ثبتشده امروز"), QStringLiteral("sale"));
    m_check_value = metric_card(grid, 1, QStringLiteral("چکهای نزدیک سررسید"), QStringLiteral("فقره"),
                                QStringLiteral("چکهای ۷ روز آینده"), QStringLiteral("check"));
    m_invoice_value = metric_card(grid, 2, QStringLiteral("مانده فاکتورهای خرید"), QStringLiteral("ریال"),
                                  QStringLiteral("جمع بدهی پرداختنشده"), QStringLiteral("invoice"));
    m_balance_value = metric_card(grid, 3, QStringLiteral("موجودی کل حسابها"), QStringLiteral("ریال"),
                                  QStringLiteral("موجودی ثبتشده حسابها"), QStringLiteral("balance"));
    for (int c = 0; c < 4; ++c) grid->setColumnStretch(c, 1);

    auto [chart_card, chart_layout] = card(column, QStringLiteral("نمودار فروش"));
    chart_card->setMinimumHeight(430);
    auto* toolbar = new QHBoxLayout;
    chart_layout->addLayout(toolbar);
    auto* modes = new QButtonGroup(this);
    modes->setExclusive(true);
    const std::vector<std::pair<QString, QString>> mode_texts = {{QStringLiteral("فروش روزانه"), QStringLiteral("daily")},
                                                                 {QStringLiteral("فروش ماهانه"), QStringLiteral("monthly")},
                                                                 {QStringLiteral("فروش سالانه"), QStringLiteral("yearly")}};
    for (const auto& [text, mode] : mode_texts) {
        auto* button = new QPushButton(text);
        button->setObjectName(QStringLiteral("dashboardChartMode"));
        button->setProperty("chartMode", mode);
        button->setCheckable(true);
        // Must agree with the initial m_chart_mode, since the first refresh draws that mode
        // without touching the buttons.
        button->setChecked(mode == QLatin1String("daily"));
        modes->addButton(button);
        toolbar->addWidget(button);
        // The init capture gives each handler its own copy of the mode, because mode_texts is gone
        // once this method returns.
        connect(button, &QPushButton::clicked, this, [this, mode = mode] { change_chart_mode(mode); });
    }
    toolbar->addStretch();
    m_chart_hint = new QLabel;
    m_chart_hint->setObjectName(QStringLiteral("dashboardChartHint"));
    toolbar->addWidget(m_chart_hint);
    m_chart = new SalesBarChart;
    chart_layout->addWidget(m_chart, 1);

    auto* activity = new QHBoxLayout;
    activity->setSpacing(12);
    column->addLayout(activity);
    auto [moves_card, moves_layout] = card(activity, QStringLiteral("آخرین تراکنشها"), 1);
    moves_card->setMinimumHeight(430);
    m_transactions = table(moves_layout, {QStringLiteral("شرح"), QStringLiteral("تاریخ"), QStringLiteral("مبلغ (ریال)"),
                                          QStringLiteral("وضعیت")});

    auto [due_card, due_layout] = card(activity, QStringLiteral("سررسیدهای نزدیک"), 1);
    due_card->setMinimumHeight(430);
    auto* period_row = new QHBoxLayout;
    due_layout->addLayout(period_row);
    m_period_combo = new QComboBox;
    m_period_combo->setFixedWidth(125);
    period_row->addWidget(m_period_combo);
    period_row->addStretch();
    // Connected before the items go in, so adding the first one moves the index from -1 to 0 and
    // calls due_period_changed while m_due_table is still null. The null check in reload_due_table
    // exists for this moment.
    connect(m_period_combo, &QComboBox::currentIndexChanged, this, &DashboardPage::due_period_changed);
    m_period_combo->addItem(QStringLiteral("۷ روز آینده"), 7);
    m_period_combo->addItem(QStringLiteral("۱۵ روز آینده"), 15);
    m_due_table = table(due_layout, {QStringLiteral("شرح"), QStringLiteral("تاریخ سررسید"), QStringLiteral("مبلغ (ریال)"),
                                     QStringLiteral("وضعیت")});
    column->addStretch();
}

// Returns the frame together with its inner layout, so callers can set a height on the one and add
// children to the other. The stretch is the card's share among its siblings; the two activity
// cards pass 1 each and get equal shares of the row.
std::pair<QFrame*, QVBoxLayout*> DashboardPage::card(QBoxLayout* into, const QString& title, int stretch)
{
    auto* frame = new QFrame;
    frame->setObjectName(QStringLiteral("dashboardCard"));
    into->addWidget(frame, stretch);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(8);
    auto* caption = new QLabel(title);
    caption->setObjectName(QStringLiteral("dashboardCardTitle"));
    layout->addWidget(caption);
    return {frame, layout};
}

QTableWidget* DashboardPage::table(QBoxLayout* into, const QStringList& headers)
{
    auto* t = new QTableWidget(0, int(headers.size()));
    t->setObjectName(QStringLiteral("dashboardTable"));
    into->addWidget(t);
    t->setHorizontalHeaderLabels(headers);
    t->verticalHeader()->hide();
    t->verticalHeader()->setDefaultSectionSize(32);
    t->setShowGrid(false);
    t->setAlternatingRowColors(false);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionMode(QAbstractItemView::NoSelection);
    // Date, amount and state keep their whole text; the description takes
    // what is left and shows all of itself in its tooltip.
    t->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // The call without an index sets the mode of all sections, so the exception for column 0 has
    // to come after it.
    t->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    t->horizontalHeader()->setStretchLastSection(false);
    t->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    t->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return t;
}

// Returns just the number label, the one part that changes later; title, unit and footer are fixed
// text. The number reads zero until a refresh succeeds.
QLabel* DashboardPage::metric_card(QGridLayout* grid, int column, const QString& title, const QString& unit,
                                   const QString& footer, const QString& kind)
{
    auto* frame = new QFrame;
    frame->setObjectName(QStringLiteral("dashboardMetricCard"));
    frame->setProperty("metricKind", kind);
    frame->setFixedHeight(92);
    grid->addWidget(frame, 0, column);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(14, 11, 14, 11);
    layout->setSpacing(5);
    auto* header = new QHBoxLayout;
    auto* caption = new QLabel(title);
    caption->setObjectName(QStringLiteral("dashboardMetricTitle"));
    header->addWidget(caption);
    header->addStretch();
    auto* dots = new QLabel(QStringLiteral("•••"));
    dots->setObjectName(QStringLiteral("dashboardDots"));
    header->addWidget(dots);
    layout->addLayout(header);
    auto* number = new QHBoxLayout;
    auto* value = new QLabel(QStringLiteral("۰"));
    value->setObjectName(QStringLiteral("dashboardMetricValue"));
    value->setProperty("metricKind", kind);
    number->addWidget(value);
    auto* unit_label = new QLabel(unit);
    unit_label->setObjectName(QStringLiteral("dashboardMetricUnit"));
    number->addWidget(unit_label);
    number->addStretch();
    layout->addLayout(number);
    layout->addStretch();
    auto* foot = new QLabel(footer);
    foot->setObjectName(QStringLiteral("dashboardMetricFooter"));
    layout->addWidget(foot);
    return value;
}

void DashboardPage::refresh()
{
    // The shell refreshes the page it has just built; nothing can change before
    // control is back in the event loop, so the constructor's reading stands.
    if (m_fresh) return;
    // run_refresh reads the snapshot before it touches a widget, so an exception from that read
    // leaves labels, chart and tables as they were.
    try {
        run_refresh();
    } catch (const std::exception& e) {
        qCritical().noquote() << "dashboard refresh failed:" << e.what();
    }
    // Set after a failure too, so a failed read is not repeated within the same pass of the event
    // loop.
    m_fresh = true;
    // A zero timer fires once control is back in the event loop. With the page as its context
    // object, it is dropped if the page is destroyed first.
    QTimer::singleShot(0, this, [this] { m_fresh = false; });
}

void DashboardPage::run_refresh()
{
    const DashboardSnapshot shot = m_service->snapshot();
    // Taken once, so that the check count and the due rows are measured from the same day.
    const LocalDateKey today = today_local_key();
    m_sale_days = shot.sale_days;
    m_sale_months = shot.sale_months;
    m_sale_value->setText(money(shot.today_sale));
    m_check_value->setText(fa(near_check_count(shot.window.checks, today)));
    m_invoice_value->setText(money(shot.purchase_debt));
    m_balance_value->setText(money(shot.total_balance));
    // Redraws in the mode last picked. The sale days and months must already be stored, as the
    // series is computed from those members.
    change_chart_mode(m_chart_mode);
    load_transactions(shot.movements);
    // Order matters from here: m_due_rows feeds both the calendar rows and the due table, and
    // use_window has to run before calendar_rows_of_day picks the rows at day offset 0, today.
    m_due_rows = build_due_rows(shot.window.invoices, shot.window.checks, today);
    use_window(shot.window, m_due_rows);
    reload_due_table();
    // Each successful refresh brings the calendar back to today, whatever day was being shown.
    set_selected_day(local_today());
    load_calendar(calendar_rows_of_day(m_calendar_rows, 0), local_today());
    refresh_notes();
    refresh_tasks();
}

// The hint sums the same series that the bars show, so the total and the chart cannot drift apart.
void DashboardPage::change_chart_mode(const QString& mode)
{
    // run_refresh passes m_chart_mode itself as the argument; QString copes with being assigned to
    // itself, so mode stays usable below.
    m_chart_mode = mode;
    const ChartSeries series = sales_chart_series(m_sale_days, m_sale_months, mode, today_local_key());
    m_chart->set_series(series.labels, series.values);
    m_chart_hint->setText(QStringLiteral("جمع دوره: ") + money(series_total(series)) + QStringLiteral(" ریال"));
}

void DashboardPage::due_period_changed()
{
    const QVariant data = m_period_combo->currentData();
    // Without a current item there is no data, and the period falls back to 7, the member's
    // initial value.
    m_due_period = data.isValid() ? data.toInt() : 7;
    reload_due_table();
}

void DashboardPage::reload_due_table()
{
    if (!m_due_table) return;
    // Filters into a new list and leaves m_due_rows whole, so a change from 7 to 15 days can bring
    // back rows that the shorter period left out.
    load_due_table(filtered_due_rows(m_due_rows, m_due_period));
}

// setItem takes ownership of the item and deletes the one it replaces, so refilling a cell does
// not leak.
void DashboardPage::set_cell(QTableWidget* t, int row, int column, const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    if (column == 0) item->setToolTip(text);
    t->setItem(row, column, item);
}

void DashboardPage::load_transactions(const std::vector<DashboardMovement>& rows)
{
    // A refresh mostly finds the rows shown; refilling would only repaint them.
    if (rows == m_shown_movements) return;
    m_shown_movements = rows;
    // Shrinking the count deletes the surplus rows with their items; the rows that stay get new
    // items below.
    m_transactions->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        const DashboardMovement& m = rows[std::size_t(r)];
        set_cell(m_transactions, r, 0, m.description.isEmpty() ? QStringLiteral("گردش حساب") : m.description);
        set_cell(m_transactions, r, 1, m.transaction_date);
        // The sign moves from the amount into the state column: -250000 is shown as 250000 with
        // the paid text in red, 250000 as itself with the deposited text in green. Zero counts as
        // a deposit.
        set_cell(m_transactions, r, 2, money(m.amount < 0 ? -m.amount : m.amount));
        const bool in = m.amount >= 0;
        set_cell(m_transactions, r, 3, in ? QStringLiteral("واریز شده") : QStringLiteral("پرداخت شده"));
        // The item exists because set_cell has just put it there, so colouring has to follow that
        // call.
        m_transactions->item(r, 3)->setForeground(in ? QColor(0x15, 0x9B, 0x65) : QColor(0xFF, 0x52, 0x57));
        m_transactions->setRowHeight(r, 32);
    }
}

void DashboardPage::load_due_table(const std::vector<DashboardDueRow>& rows)
{
    // Compares the filtered rows, so going from 7 to 15 days refills nothing when both give the
    // same list. A first load without rows also returns here, which is fine because the table
    // starts empty.
    if (rows == m_shown_due_rows) return;
    m_shown_due_rows = rows;
    m_due_table->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        const DashboardDueRow& d = rows[std::size_t(r)];
        set_cell(m_due_table, r, 0, d.title);
        set_cell(m_due_table, r, 1, d.date);
        set_cell(m_due_table, r, 2, money(d.amount));
        set_cell(m_due_table, r, 3, QStringLiteral("نزدیک"));
        m_due_table->item(r, 3)->setBackground(QColor(0xFF, 0xF5, 0xCE));
        m_due_table->item(r, 3)->setForeground(QColor(0x80, 0x62, 0x00));
        m_due_table->setRowHeight(r, 32);
    }
}
