#pragma once
// The painted and dragged pieces of the dashboard: the sales bar chart, the
// week strip's day buttons, the day calendar's event cards and hour slots.

#include <QFrame>
#include <QPushButton>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <vector>

class QTimer;

// The one drag format of the day calendar; its data is an event key in UTF-8.
extern const QString CALENDAR_EVENT_MIME;  // "application/x-kalventora-calendar-event"

class SalesBarChart : public QWidget {
    Q_OBJECT
public:
    explicit SalesBarChart(QWidget* parent = nullptr);
    void set_series(const QStringList& labels, const std::vector<qint64>& values);
    const QStringList& labels() const { return m_labels; }
    const std::vector<qint64>& values() const { return m_values; }
    const std::vector<QRectF>& bar_rects() const { return m_bars; }
    // The six axis texts of the last paint, top to bottom.
    const QStringList& axis_labels() const { return m_axis; }
    // The tooltip text over a point, empty over no bar.
    QString tooltip_at(const QPointF& point) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QStringList m_labels;
    std::vector<qint64> m_values;
    std::vector<QRectF> m_bars;
    QStringList m_axis;
};

class CalendarWeekDayButton : public QPushButton {
    Q_OBJECT
public:
    explicit CalendarWeekDayButton(QWidget* parent = nullptr);
    void set_day(const QString& day_name, const QString& day_number, bool has_event, const QString& holiday_title);
    const QString& day_name() const { return m_day_name; }
    const QString& day_number() const { return m_day_number; }
    bool has_event() const { return m_has_event; }
    const QString& holiday_title() const { return m_holiday; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_day_name;
    QString m_day_number;
    bool m_has_event = false;
    QString m_holiday;
};

class CalendarEventCard : public QFrame {
    Q_OBJECT
public:
    CalendarEventCard(const QString& event_key, const QString& kind, QWidget* parent = nullptr);
    const QString& event_key() const { return m_event_key; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString m_event_key;
    QPoint m_press;
};

class CalendarHourSlot : public QFrame {
    Q_OBJECT
public:
    explicit CalendarHourSlot(int hour, QWidget* parent = nullptr);
    int hour() const { return m_hour; }
    void set_has_events(bool has_events);
    bool has_events() const { return m_has_events; }
    // Made the first time the pointer enters the empty hour; none before.
    QPushButton* add_button() const { return m_add; }

Q_SIGNALS:
    void eventDropped(const QString& event_key, int hour);
    void createRequested(int hour);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void hide_add_unless_pointed();
    void place_add();

    int m_hour;
    bool m_has_events = false;
    QPushButton* m_add = nullptr;
    QTimer* m_hide_timer;
};
