/*
 * Shows one cheque in full: a four-step timeline, a grid of its fields, one note and two folding
 * tables for its invoice shares and status history. The constructor does all the loading, and the
 * service is used there and not kept, so the dialog does not refresh itself. build_section
 * registers each table with its toggle and title at the same index of three lists.
 * set_section_open works on that index, and opening one section closes the other.
 */
#include "ui/checks/check_details_dialog.h"

#include "app/application/services/check_service.h"
#include "app/core/formatting.h"
#include "app/core/local_dates.h"
#include "app/domain/check_rules.h"
#include "ui/checks/check_widgets.h"
#include "ui/widgets/dialog_parts.h"
#include "ui/widgets/screen_fit.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <array>

namespace {
// The height stays between 165 and 220 pixels, so a long list scrolls inside its own table instead
// of stretching the dialog. Without a focus policy the tables are skipped by the Tab key.
QTableWidget* detail_table(const QStringList& headers, QWidget* parent)
{
    auto* table = new QTableWidget(parent);
    table->setObjectName(QStringLiteral("checkDetailTable"));
    setup_check_table(table, headers);
    table->setFocusPolicy(Qt::NoFocus);
    table->setWordWrap(true);
    table->verticalHeader()->setDefaultSectionSize(38);
    table->setMinimumHeight(165);
    table->setMaximumHeight(220);
    return table;
}
}  // namespace

CheckDetailsDialog::CheckDetailsDialog(std::shared_ptr<CheckService> service, const ManagedCheck& row, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("جزئیات چک"));
    setLayoutDirection(Qt::RightToLeft);
    setModal(true);
    setFixedSize(900, 800);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(22, 18, 22, 18);
    // On the smallest screens the dialog is shorter than its content, which then scrolls.
    auto* content = new QWidget(this);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    outer->addWidget(scrolling_form(content, this), 1);
    layout->addWidget(make_label(QStringLiteral("جزئیات چک %1").arg(row.check_number), "dialogTitle", this));
    layout->addWidget(build_timeline(row));

    auto* grid = new QGridLayout;
    const QString status = check_status_text(row.status);
    const std::vector<std::pair<QString, QString>> cells{
        {QStringLiteral("وضعیت"), status},
        {QStringLiteral("شرکت"), row.company_name},
        {QStringLiteral("مبلغ"), QStringLiteral("%1 ریال").arg(money(row.amount))},
        {QStringLiteral("سررسید"), row.due_date},
        {QStringLiteral("حساب"), row.account_name},
        {QStringLiteral("بانک"), row.bank_name},
        {QStringLiteral("تاریخ تحویل"), or_dash(row.delivery_date)},
        {QStringLiteral("تحویلگیرنده"), or_dash(row.recipient_name)},
        {QStringLiteral("تاریخ وصول"), or_dash(row.clearance_date)},
        {QStringLiteral("تاریخ برگشت"), or_dash(row.return_date)}};
    // The cells fill two columns row by row: index 5, the bank, lands in row 2, column 1.
    for (int i = 0; i < int(cells.size()); ++i) {
        const auto& [caption, value] = cells[std::size_t(i)];
        // Both texts go in through one arg call, so a %1 or %2 inside a value is not taken for a
        // place to fill.
        grid->addWidget(make_label(QStringLiteral("%1:  %2").arg(caption, value), "checkDetailValue", this), i / 2,
                        i % 2);
    }
    layout->addLayout(grid);

    QString notes;
    // The first note that is not blank wins, in the order clearance, return, delivery, plan. A
    // cheque with both a return note and a plan note shows the return note.
    for (const QString& n : {row.clearance_notes, row.return_notes, row.delivery_notes, row.plan_notes})
        if (notes.isEmpty() && !n.trimmed().isEmpty()) notes = n;
    m_notes = make_label(QStringLiteral("توضیحات: %1").arg(notes), "checkReviewNote", this, true);
    m_notes->setVisible(!notes.isEmpty());
    layout->addWidget(m_notes);

    m_allocations = detail_table({QStringLiteral("شماره فاکتور"), QStringLiteral("تاریخ"), QStringLiteral("سهم از چک")}, this);
    const std::vector<CheckAllocation> allocations = service->allocations(row.id, row.source);
    m_allocations->setRowCount(int(allocations.size()));
    for (int r = 0; r < int(allocations.size()); ++r) {
        const CheckAllocation& a = allocations[std::size_t(r)];
        m_allocations->setItem(r, 0, check_cell(a.invoice_number));
        m_allocations->setItem(r, 1, check_cell(a.invoice_date));
        m_allocations->setItem(r, 2, check_cell(QStringLiteral("%1 ریال").arg(money(a.amount))));
    }
    m_history = detail_table({QStringLiteral("تاریخ"), QStringLiteral("از وضعیت"), QStringLiteral("به وضعیت"),
                              QStringLiteral("توضیحات")},
                             this);
    const std::vector<CheckStatusChange> history = service->history(row.id, row.source);
    m_history->setRowCount(int(history.size()));
    for (int r = 0; r < int(history.size()); ++r) {
        const CheckStatusChange& h = history[std::size_t(r)];
        m_history->setItem(r, 0, check_cell(h.event_date));
        // An empty old status marks the entry that has no state before it, so it is shown as the
        // first registration.
        m_history->setItem(r, 1, check_cell(h.old_status.isEmpty() ? QStringLiteral("ثبت اولیه")
                                                                   : check_status_text(h.old_status)));
        m_history->setItem(r, 2, check_cell(check_status_text(h.new_status)));
        m_history->setItem(r, 3, check_cell(or_dash(h.notes)));
    }
    // The order of these two calls sets the indexes: the invoice shares get 0 and start open, the
    // history gets 1 and starts closed.
    layout->addWidget(build_section(QStringLiteral("تخصیص به فاکتورها"), m_allocations, true));
    layout->addWidget(build_section(QStringLiteral("تاریخچه وضعیت"), m_history, false));
    layout->addStretch(1);

    auto* footer = new QHBoxLayout;
    QPushButton* close = make_button(QStringLiteral("بستن"), "secondaryButton", this);
    footer->addStretch(1);
    footer->addWidget(close);
    // The footer goes into the outer layout, not the scrolling content, so the close button stays
    // in view.
    outer->addLayout(footer);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

// Builds the row of steps from registration to result and keeps their labels in m_steps. The
// states and the steps are both arrays of four and are paired by position, so their order must
// agree.
QFrame* CheckDetailsDialog::build_timeline(const ManagedCheck& row)
{
    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("checkTimeline"));
    auto* layout = new QHBoxLayout(frame);
    const std::array<QString, 4> states = check_timeline_states(row, today_local_key());
    // The result step shows the clearance date, or the return date when that is blank, or the
    // status text when both are. With no clearance date and a return on 1403/05/10, it reads
    // 1403/05/10.
    QString result = row.clearance_date;
    if (result.trimmed().isEmpty()) result = row.return_date;
    if (result.trimmed().isEmpty()) result = check_status_text(row.status);
    const std::array<std::pair<QString, QString>, 4> steps{
        std::pair{QStringLiteral("ثبت چک"), QStringLiteral("انجامشده")},
        std::pair{QStringLiteral("تحویل"),
                  row.delivery_date.trimmed().isEmpty() ? QStringLiteral("در انتظار") : row.delivery_date},
        std::pair{QStringLiteral("سررسید"), row.due_date},
        std::pair{QStringLiteral("نتیجه"), result}};
    for (std::size_t i = 0; i < steps.size(); ++i) {
        // An arrow precedes each step but the first, giving three arrows for four steps. It points
        // left because the layout runs from right to left.
        if (i > 0) {
            QLabel* arrow = make_label(QStringLiteral("←"), "checkTimelineArrow", frame);
            arrow->setAlignment(Qt::AlignCenter);
            layout->addWidget(arrow);
        }
        QLabel* step = make_label(steps[i].first + QLatin1Char('\n') + steps[i].second, "checkTimelineStep", frame);
        step->setAlignment(Qt::AlignCenter);
        set_style_property(step, "state", states[i]);
        m_steps.push_back(step);
        // Equal stretch shares the width among the steps, while the arrows keep their own.
        layout->addWidget(step, 1);
    }
    return frame;
}

// Wraps a table under a toggle button and adds it to the accordion. The three lists must grow
// together, as one index serves them all.
QWidget* CheckDetailsDialog::build_section(const QString& title, QTableWidget* table, bool open)
{
    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("checkDetailAccordion"));
    auto* layout = new QVBoxLayout(frame);
    QPushButton* toggle = make_button(QString(), "checkDetailAccordionToggle", frame);
    toggle->setCheckable(true);
    layout->addWidget(toggle);
    layout->addWidget(table);
    // Taken before the lists grow, so it is the position the new entries are about to get.
    const std::size_t index = m_toggles.size();
    m_toggles.push_back(toggle);
    m_titles.push_back(title);
    m_tables.push_back(table);
    // Sets the caption as well as the visibility, since the button was made without text.
    set_section_open(index, open);
    // The button has already changed when this runs, so the first call updates just its text and
    // table. Closing a section leaves the other as it is, so both may be closed at once.
    connect(toggle, &QPushButton::toggled, this, [this, index](bool on) {
        set_section_open(index, on);
        if (on)
            for (std::size_t other = 0; other < m_toggles.size(); ++other)
                if (other != index) set_section_open(other, false);
    });
    return frame;
}

// Brings the button, its caption and the table to the same state, whether the change came from a
// click or from code.
void CheckDetailsDialog::set_section_open(std::size_t index, bool open)
{
    QPushButton* toggle = m_toggles[index];
    if (toggle->isChecked() != open) {
        // Signals are held so that a change made from code does not run the toggled handler from
        // build_section again.
        const QSignalBlocker hold(toggle);
        toggle->setChecked(open);
    }
    toggle->setText((open ? QStringLiteral("−   ") : QStringLiteral("＋   ")) + m_titles[index]);
    m_tables[index]->setVisible(open);
}
