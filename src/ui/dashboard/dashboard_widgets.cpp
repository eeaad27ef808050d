/*
 * Paints the sales chart and the week strip's day buttons by hand, and carries day calendar events
 * from card to hour by drag and drop. Each paint of the chart records its bar rectangles and axis
 * texts, so the tooltip lookup works from the geometry last drawn. A dragged card puts its event
 * key into a drag of one MIME format; an hour slot accepts that format, checks the key on the drop
 * and emits a signal with its own hour. The slot changes no event itself: that is left to whoever
 * is connected to its signals.
 */
#include "ui/dashboard/dashboard_widgets.h"

#include "app/core/formatting.h"
#include "app/domain/dashboard_rules.h"

#include <QApplication>
#include <QDrag>
#include <QEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <cmath>

const QString CALENDAR_EVENT_MIME = QStringLiteral("application/x-kalventora-calendar-event");

namespace {
constexpr int LEFT = 58, RIGHT = 12, TOP = 18, BOTTOM = 42;
}

SalesBarChart::SalesBarChart(QWidget* parent) : QWidget(parent)
{
    // Qt swaps AlignLeft and AlignRight in a right-to-left widget; a fixed direction keeps the
    // axis texts beside the plot's left edge.
    setLayoutDirection(Qt::LeftToRight);
    // Without tracking, move events arrive only while a button is held and hovering would show no
    // tooltip.
    setMouseTracking(true);
    setMinimumHeight(205);
}

void SalesBarChart::set_series(const QStringList& labels, const std::vector<qint64>& values)
{
    if (labels == m_labels && values == m_values) return;
    m_labels = labels;
    m_values = values;
    // tooltip_at uses a bar's index to read m_values, so bars of a longer old series must not
    // survive until the next paint: they would index past the end.
    m_bars.clear();
    update();
}

void SalesBarChart::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font = this->font();
    font.setPointSize(9);
    p.setFont(font);
    const QColor text(0x65, 0x72, 0x86);
    const qint64 largest = m_values.empty() ? 0 : *std::max_element(m_values.begin(), m_values.end());
    // At least 1, since the bar heights divide by it and a series of zeros would otherwise divide
    // by zero.
    const double axis_max = double(std::max<qint64>(1, largest));
    m_axis.clear();
    int widest = 0;
    for (int step = 0; step <= 5; ++step) {
        // With nothing sold the unit scale would read "۱" three times over "۰";
        // only the baseline is labelled then.
        const bool labelled = largest > 0 || step == 5;
        // Step 0 is the top line: with a largest value of 500 the texts run 500, 400, 300, 200,
        // 100, 0.
        m_axis << (labelled ? compact_axis_value(qint64(std::llround(axis_max * (5 - step) / 5))) : QString());
        widest = std::max(widest, p.fontMetrics().horizontalAdvance(m_axis.last()));
    }
    // The axis texts of millions and milliards are wider than the usual margin;
    // the plot moves right rather than cutting them off.
    const int left = std::max(LEFT, widest + 7);
    const double plot_w = std::max(10, width() - left - RIGHT);
    // The 60 is TOP plus BOTTOM. The floor of 10 keeps the sizes positive in a very small widget.
    const double plot_h = std::max(10, height() - 60);

    for (int step = 0; step <= 5; ++step) {
        const int y = int(TOP + plot_h * step / 5);
        p.setPen(QPen(QColor(0xEE, 0xF1, 0xF5), 1));
        p.drawLine(left, y, width() - RIGHT, y);
        p.setPen(text);
        p.drawText(QRect(0, y - 7, left - 7, 14), Qt::AlignRight | Qt::AlignVCenter, m_axis[step]);
    }

    const double n = double(std::max<std::size_t>(1, m_values.size()));
    const double slot = plot_w / n;
    // About half the slot, held between 8 and 34 pixels: a slot of 100 gives 52, cut to 34, and a
    // slot of 10 gives 5.2, raised to 8.
    const double bar_w = std::min(34.0, std::max(8.0, slot * 0.52));
    m_bars.clear();
    for (std::size_t i = 0; i < m_values.size(); ++i) {
        // The 2 pixel floor keeps a zero value visible, and the 0.96 cap holds the tallest bar
        // just under the top line. In a plot 200 high with a largest value of 500, 500 is drawn
        // 192 high and 250 is drawn 100.
        const double h = std::max(2.0, plot_h * std::min(0.96, double(m_values[i]) / axis_max));
        const QRectF bar(left + i * slot + (slot - bar_w) / 2, TOP + plot_h - h, bar_w, h);
        QPainterPath path;
        path.addRoundedRect(bar, 2.5, 2.5);
        p.fillPath(path, QColor(0x17, 0x69, 0xE8));
        // One rectangle per value, in the same order, which is what tooltip_at relies on.
        m_bars.push_back(bar);
        if (i < std::size_t(m_labels.size())) {
            p.setPen(text);
            p.drawText(QRect(int(left + i * slot), height() - BOTTOM + 8, int(slot), 28),
                       Qt::AlignHCenter | Qt::AlignTop, m_labels[int(i)]);
        }
    }
}

QString SalesBarChart::tooltip_at(const QPointF& point) const
{
    for (std::size_t i = 0; i < m_bars.size(); ++i) {
        // The hit area reaches 3 pixels beyond the bar on each side, so even a 2 pixel bar offers
        // a target 8 pixels high. Where areas overlap the first bar wins.
        if (!m_bars[i].adjusted(-3, -3, 3, 3).contains(point)) continue;
        const QString label = i < std::size_t(m_labels.size()) ? m_labels[int(i)] : QString();
        return label + QLatin1Char('\n') + money(m_values[i]) + QStringLiteral(" ریال");
    }
    return QString();
}

void SalesBarChart::mouseMoveEvent(QMouseEvent* event)
{
    const QString tip = tooltip_at(event->position());
    if (tip.isEmpty()) QToolTip::hideText();
    else QToolTip::showText(event->globalPosition().toPoint(), tip, this);
}

void SalesBarChart::leaveEvent(QEvent*) { QToolTip::hideText(); }

CalendarWeekDayButton::CalendarWeekDayButton(QWidget* parent) : QPushButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(56);
}

void CalendarWeekDayButton::set_day(const QString& day_name, const QString& day_number, bool has_event,
                                    const QString& holiday_title)
{
    if (day_name == m_day_name && day_number == m_day_number && has_event == m_has_event && holiday_title == m_holiday)
        return;
    m_day_name = day_name;
    m_day_number = day_number;
    m_has_event = has_event;
    m_holiday = holiday_title;
    setToolTip(holiday_title);
    update();
}

// The base class is not called, so the checked, hovered and holiday looks all have to be drawn
// here.
void CalendarWeekDayButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    const bool holiday = !m_holiday.isEmpty();
    QColor ink;
    // Checked comes before hover and holiday: a selected holiday has white ink on dark blue and
    // loses its red until another day is chosen.
    if (isChecked()) {
        QPainterPath path;
        path.addRoundedRect(box, 9, 9);
        p.fillPath(path, QColor(0x17, 0x3D, 0x86));
        ink = QColor(0xFF, 0xFF, 0xFF);
    } else if (underMouse()) {
        QPainterPath path;
        path.addRoundedRect(box, 9, 9);
        p.fillPath(path, holiday ? QColor(0xFF, 0xF1, 0xF2) : QColor(0xF0, 0xF5, 0xFD));
        ink = holiday ? QColor(0xC5, 0x30, 0x3B) : QColor(0x34, 0x45, 0x5D);
    } else {
        ink = holiday ? QColor(0xD1, 0x3C, 0x47) : QColor(0x4E, 0x5A, 0x6B);
    }
    p.setPen(ink);
    QFont name_font(font().family());
    // The loop below takes half a point off at a time and stops at 5.5, so at most five steps are
    // made however long the name is.
    name_font.setPointSize(8);
    name_font.setWeight(QFont::DemiBold);
    // A long name ("چهارشنبه") in a narrow strip is drawn smaller rather than
    // over its neighbours.
    while (name_font.pointSizeF() > 5.5 && QFontMetrics(name_font).horizontalAdvance(m_day_name) > width() - 4)
        name_font.setPointSizeF(name_font.pointSizeF() - 0.5);
    p.setFont(name_font);
    p.drawText(QRect(2, 5, width() - 4, 18), Qt::AlignCenter, m_day_name);
    QFont number_font(font().family());
    number_font.setPointSize(13);
    number_font.setWeight(QFont::Bold);
    p.setFont(number_font);
    p.drawText(QRect(2, 22, width() - 4, 25), Qt::AlignCenter, m_day_number);
    if (m_has_event) {
        QPen pen(QColor(0xE6, 0x48, 0x55), 2.5);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        // Between 10 and 22 pixels, centred: a button 36 wide gets a line of 16, one 50 wide gets
        // 22.
        const double length = std::min(22, std::max(10, width() - 20));
        const double y = height() - 5;
        p.drawLine(QPointF((width() - length) / 2, y), QPointF((width() + length) / 2, y));
    }
}

CalendarEventCard::CalendarEventCard(const QString& event_key, const QString& kind, QWidget* parent)
    : QFrame(parent), m_event_key(event_key)
{
    setObjectName(QStringLiteral("dashboardDayEvent"));
    // A dynamic property, which a style sheet can select on to give each kind its own look.
    setProperty("eventKind", kind);
    setCursor(Qt::OpenHandCursor);
}

void CalendarEventCard::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        // Kept for two uses: measuring how far the pointer has moved, and as the hot spot that
        // holds the picture under the pointer where it was grabbed.
        m_press = event->position().toPoint();
        setCursor(Qt::ClosedHandCursor);
    }
    QFrame::mousePressEvent(event);
}

void CalendarEventCard::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton)) return;
    // Short of the platform's drag distance a press is still a click, so a slightly shaky hand
    // starts no drag.
    if ((event->position().toPoint() - m_press).manhattanLength() < QApplication::startDragDistance()) return;
    auto* data = new QMimeData;
    data->setData(CALENDAR_EVENT_MIME, m_event_key.toUtf8());
    auto* drag = new QDrag(this);
    // The drag owns the data from here on, and Qt disposes of the drag object itself; neither is
    // deleted by hand.
    drag->setMimeData(data);
    drag->setPixmap(grab());
    drag->setHotSpot(m_press);
    drag->exec(Qt::MoveAction);
    // exec returns once the drag has ended. The release that ends it goes to the drag, so
    // mouseReleaseEvent cannot be relied on to restore the cursor.
    setCursor(Qt::OpenHandCursor);
}

void CalendarEventCard::mouseReleaseEvent(QMouseEvent* event)
{
    setCursor(Qt::OpenHandCursor);
    QFrame::mouseReleaseEvent(event);
}

CalendarHourSlot::CalendarHourSlot(int hour, QWidget* parent)
    : QFrame(parent), m_hour(hour), m_hide_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("dashboardHourSlot"));
    setAcceptDrops(true);
    setToolTip(QStringLiteral("رویداد را به این ساعت بکشید؛ برای ثبت کار جدید دوبار کلیک کنید."));
    m_hide_timer->setSingleShot(true);
    // Leaving the slot starts this delay; a pointer that comes back within 80 ms stops it in
    // enterEvent and the button does not flicker.
    m_hide_timer->setInterval(80);
    connect(m_hide_timer, &QTimer::timeout, this, &CalendarHourSlot::hide_add_unless_pointed);
}

void CalendarHourSlot::set_has_events(bool has_events)
{
    m_has_events = has_events;
    // Clearing the flag does not bring the button back; the next enterEvent does.
    if (has_events && m_add) m_add->hide();
}

void CalendarHourSlot::place_add()
{
    // 25 is the button's size and 4 its distance from the right edge: in a slot of 300 by 45 it
    // lands at 271, 10. Does nothing until the button exists.
    if (m_add) m_add->move(std::max(2, width() - 25 - 4), std::max(2, (height() - 25) / 2));
}

void CalendarHourSlot::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    place_add();
}

void CalendarHourSlot::enterEvent(QEnterEvent* event)
{
    QFrame::enterEvent(event);
    m_hide_timer->stop();
    if (m_has_events) return;
    if (!m_add) {
        // Twenty-four hidden buttons would be styled with every day shown; one
        // is made when the pointer first asks for it.
        m_add = new QPushButton(QStringLiteral("＋"), this);
        m_add->setObjectName(QStringLiteral("dashboardHourAdd"));
        m_add->setFixedSize(25, 25);
        m_add->setToolTip(QStringLiteral("ثبت کار جدید در ساعت ") + fa(hour_text(m_hour)));
        connect(m_add, &QPushButton::clicked, this, [this] { Q_EMIT createRequested(m_hour); });
        place_add();
    }
    // A child made after its parent is on screen stays hidden until shown, so this serves the
    // first visit as well as later ones.
    m_add->show();
    m_add->raise();
}

void CalendarHourSlot::leaveEvent(QEvent* event)
{
    QFrame::leaveEvent(event);
    m_hide_timer->start();
}

void CalendarHourSlot::hide_add_unless_pointed()
{
    // The pointer may rest on the button rather than the slot, so both are asked before hiding.
    if (!m_add || underMouse() || m_add->underMouse()) return;
    m_add->hide();
}

void CalendarHourSlot::dragEnterEvent(QDragEnterEvent* event)
{
    // Only the format is tested while dragging; the key itself is read and checked on the drop.
    if (event->mimeData()->hasFormat(CALENDAR_EVENT_MIME)) event->acceptProposedAction();
    else event->ignore();
}

void CalendarHourSlot::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData()->hasFormat(CALENDAR_EVENT_MIME)) event->acceptProposedAction();
    else event->ignore();
}

void CalendarHourSlot::dropEvent(QDropEvent* event)
{
    if (!event->mimeData()->hasFormat(CALENDAR_EVENT_MIME)) {
        event->ignore();
        return;
    }
    // Only our own keys are stored; anything else dropped here is ignored.
    const QString key = QString::fromUtf8(event->mimeData()->data(CALENDAR_EVENT_MIME));
    if (!is_event_key(key)) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // The hour is the slot's own; where inside the slot the card was dropped makes no difference.
    Q_EMIT eventDropped(key, m_hour);
}

void CalendarHourSlot::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        // Works in hours that already have events too, where the add button is not offered.
        Q_EMIT createRequested(m_hour);
        return;
    }
    QFrame::mouseDoubleClickEvent(event);
}
