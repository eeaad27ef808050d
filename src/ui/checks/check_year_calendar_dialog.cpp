/*
 * Shows one year of cheques as twelve month cards on top of the month calendar that opened it. The
 * calendar is both the parent and the source of data: draw() reads the year through its service,
 * sums it up per month and builds the cards anew. The header buttons change m_year and redraw. A
 * click on a card sends the calendar to that month and closes this dialog.
 */
#include "ui/checks/check_year_calendar_dialog.h"

#include "app/application/services/check_service.h"

#include "app/core/formatting.h"
#include "app/core/local_dates.h"
#include "app/domain/check_rules.h"
#include "ui/checks/check_calendar_dialog.h"
#include "ui/widgets/dialog_parts.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayoutItem>
#include <QPushButton>
#include <QVBoxLayout>

// The calendar must not be null, since draw() already asks it for its service during construction.
CheckYearCalendarDialog::CheckYearCalendarDialog(int year, CheckCalendarDialog* calendar)
    : QDialog(calendar), m_calendar(calendar), m_year(year)
{
    setWindowTitle(QStringLiteral("نمای سالانه چکها"));
    setLayoutDirection(Qt::RightToLeft);
    setModal(true);
    setMinimumSize(940, 650);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 18, 22, 18);
    auto* header = new QHBoxLayout;
    header->addWidget(make_label(QStringLiteral("نمای سالانه چکها"), "dialogTitle", this));
    header->addStretch(1);
    QPushButton* next = make_button(QStringLiteral("سال بعد"), "secondaryButton", this);
    m_title = make_label(QString(), "checkCalendarMonth", this);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setMinimumWidth(120);
    QPushButton* previous = make_button(QStringLiteral("سال قبل"), "secondaryButton", this);
    QPushButton* current = make_button(QStringLiteral("سال جاری"), "secondaryButton", this);
    header->addWidget(next);
    header->addWidget(m_title);
    header->addWidget(previous);
    header->addWidget(current);
    layout->addLayout(header);
    layout->addWidget(make_label(QStringLiteral("هر کارت، تعداد و جمع مبلغ چکهای ماه را نشان میدهد. برای ورود به ماه روی "
                                                "کارت کلیک کنید."),
                                 "dialogHint", this, true));
    auto* grid = new QWidget(this);
    grid->setObjectName(QStringLiteral("checkYearGrid"));
    m_grid_layout = new QGridLayout(grid);
    m_grid_layout->setSpacing(8);
    layout->addWidget(grid, 1);
    auto* footer = new QHBoxLayout;
    QPushButton* close = make_button(QStringLiteral("بستن"), "secondaryButton", this);
    footer->addStretch(1);
    footer->addWidget(close);
    layout->addLayout(footer);
    connect(next, &QPushButton::clicked, this, [this] { show_year(m_year + 1); });
    connect(previous, &QPushButton::clicked, this, [this] { show_year(m_year - 1); });
    // The current year is looked up at the click, so a dialog left open past the new year still
    // goes to the right one.
    connect(current, &QPushButton::clicked, this, [this] { show_year(today_local_key().year); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // Comes last because draw() writes to the title and the grid layout made above.
    draw();
}

void CheckYearCalendarDialog::show_year(int year)
{
    m_year = year;
    draw();
}

// The calendar underneath is moved first and then uncovered by accept(), so it already shows the
// chosen month.
void CheckYearCalendarDialog::choose_month(int month)
{
    m_calendar->show_month(m_year, month);
    accept();
}

// Cards are deleted on the spot and not reused. That works because redraws come from the header
// buttons; a card whose own click led here would be deleted while still sending its signal.
void CheckYearCalendarDialog::draw()
{
    // takeAt gives up the layout item but not its widget, so both are deleted. The loop ends when
    // the layout is empty and takeAt returns null.
    while (QLayoutItem* item = m_grid_layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The map still points at the cards just deleted and must be emptied before it is filled
    // again.
    m_cards.clear();
    m_title->setText(QStringLiteral("سال %1").arg(fa(m_year)));
    const LocalDateKey today = today_local_key();
    // Only this year's cheques are read.
    const std::vector<ManagedCheck> rows = m_calendar->service()->due_between({m_year, 1, 1}, {m_year, 12, 99});
    const CheckCalendarIndex index(rows);
    for (int m = 1; m <= 12; ++m) {
        const CalendarMonthFigure f = calendar_month_figure(index.month(m_year, m), today);
        const QString text = QStringLiteral("%1\n\n%2 چک  •  %3 ریال\nباز: %4  •  برگشتی: %5")
                                 .arg(PERSIAN_MONTHS[m - 1], fa(f.all.count), money(f.all.amount), fa(f.open),
                                      fa(f.returned));
        auto* card = new QPushButton(text, this);
        card->setObjectName(QStringLiteral("checkYearMonthButton"));
        // Keeps the Enter key from pressing a card that happens to have the focus.
        card->setAutoDefault(false);
        card->setMinimumHeight(120);
        // Set before the card is first shown, so the style sheet finds the tone without a second
        // polish.
        card->setProperty("tone", f.tone);
        connect(card, &QPushButton::clicked, this, [this, m] { choose_month(m); });
        // Four cards to a row: month 6 gives 5 / 4 = 1 and 5 % 4 = 1, the second card of the
        // second row.
        m_grid_layout->addWidget(card, (m - 1) / 4, (m - 1) % 4);
        m_cards[m] = card;
    }
}
