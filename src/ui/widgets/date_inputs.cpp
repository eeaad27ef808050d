#include "ui/widgets/date_inputs.h"

#include "app/core/errors.h"
#include "app/core/iran_holidays.h"
#include "app/core/local_dates.h"
#include "ui/widgets/date_validity.h"

#include <QCalendarWidget>
#include <QDate>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QList>
#include <QSet>
#include <QStyle>
#include <QVariant>

const QString FRIDAY_CELL_TITLE = QStringLiteral("تعطیل هفتگی جمعه");
const char* const HOLIDAY_YEARS_PROPERTY = "_kalventora_holiday_years";
const char* const HOLIDAY_CONNECTED_PROPERTY = "_kalventora_holiday_connected";

namespace {

const char* const GUARDED_PROPERTY = "_kalventora_date_guarded";

// The window's own focus chain, reached from outside the widget classes.
struct FocusChain : QWidget {
    static void move(QWidget* window, bool forward)
    {
        (window->*(&FocusChain::focusNextPrevChild))(forward);
    }
};

// Typing into a date field is checked key by key: a digit the field refuses,
// or a part left unfinished, marks the field invalid until that part is typed
// afresh or a day is picked from the calendar. Qt would otherwise quietly put
// another date in its place. Tab leaves the field; "/" and the arrows move
// between its parts.
class DateInputGuard : public QObject {
public:
    explicit DateInputGuard(QDateEdit* editor) : QObject(editor), m_editor(editor)
    {
        editor->installEventFilter(this);
        for (auto picked : {&QCalendarWidget::clicked, &QCalendarWidget::activated})
            QObject::connect(editor->calendarWidget(), picked, this, [this] {
                m_bad.clear();
                set_invalid(false);
            });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A field being destroyed loses the focus after its date-edit part
        // is gone; it is no date field any more.
        if (watched != m_editor || !qobject_cast<QDateEdit*>(watched)) return false;
        if (event->type() == QEvent::FocusOut) {
            const QLineEdit* line = m_editor->findChild<QLineEdit*>();
            if (!m_editor->hasAcceptableInput() || (line && !shows_a_date(line->text())))
                mark_bad(m_editor->currentSection());
            return false;
        }
        if (event->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        if (plain && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)) {
            const bool forward = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
            if (!m_editor->hasAcceptableInput()) mark_bad(m_editor->currentSection());
            FocusChain::move(m_editor->window(), forward);
            m_advanced = false;
            return true;
        }
        const int stepped = key->key();
        if (stepped == Qt::Key_Up || stepped == Qt::Key_Down || stepped == Qt::Key_PageUp || stepped == Qt::Key_PageDown) {
            // A part stepped to its value is a part the user chose.
            m_bad.remove(m_editor->currentSection());
            set_invalid(!m_bad.isEmpty());
            m_advanced = false;
            return false;
        }
        const QString text = key->text();
        if (!plain || text.size() != 1) {
            m_advanced = false;
            return false;
        }
        const QChar typed = text.front();
        if (typed == QLatin1Char('/') && m_advanced) {
            // The part before was full and already handed on to the next one.
            m_advanced = false;
            return true;
        }
        m_advanced = false;
        if (!typed.isDigit()) return false;
        QLineEdit* line = m_editor->findChild<QLineEdit*>();
        const QDateTimeEdit::Section section = m_editor->currentSection();
        const bool fresh = (line && line->hasSelectedText()) || m_editor->sectionText(section).isEmpty();
        const QString before = line ? line->text() : QString();
        static_cast<QObject*>(m_editor)->event(event);
        // Taken means the part now ends in the digit typed: Qt may instead
        // keep the text or put the part's largest value in its place.
        const QString part = m_editor->sectionText(section);
        const bool taken = !part.isEmpty() && part.back().digitValue() == typed.digitValue();
        if (line && (line->text() == before || !taken || !shows_a_date(line->text()))) {
            mark_bad(section);
        } else {
            if (fresh) m_bad.remove(section);
            m_advanced = m_editor->currentSection() != section;
            set_invalid(!m_bad.isEmpty());
        }
        return true;
    }

private:
    // Qt takes a day the month lacks (1403/07/31) and keeps the month's last
    // day behind the text; a text that is unfinished is judged when it is left.
    bool shows_a_date(const QString& text) const
    {
        if (!m_editor->hasAcceptableInput()) return true;
        try {
            local_date_key(text);
            return true;
        } catch (const UserError&) {
            return false;
        }
    }

    void mark_bad(QDateTimeEdit::Section section)
    {
        m_bad.insert(section);
        set_invalid(true);
    }

    void set_invalid(bool invalid)
    {
        if (m_editor->property(INVALID_DATE_PROPERTY).toBool() == invalid) return;
        m_editor->setProperty(INVALID_DATE_PROPERTY, invalid);
        m_editor->setToolTip(invalid ? INVALID_DATE_MESSAGE : QString());
        m_editor->style()->unpolish(m_editor);
        m_editor->style()->polish(m_editor);
    }

    QDateEdit* m_editor;
    QSet<int> m_bad;
    bool m_advanced = false;
};

}  // namespace

const QLocale& PERSIAN_LOCALE()
{
    static const QLocale locale(QLocale::Persian, QLocale::Iran);
    return locale;
}

QTextCharFormat normal_weekday_format()
{
    QTextCharFormat format;
    format.setForeground(QColor(QStringLiteral("#34455D")));
    return format;
}

QTextCharFormat holiday_format(const QString& title)
{
    QTextCharFormat format;
    format.setForeground(QColor(QStringLiteral("#D13C47")));
    format.setBackground(QColor(QStringLiteral("#FFF1F2")));
    format.setFontWeight(QFont::DemiBold);
    if (!title.isEmpty()) format.setToolTip(title);
    return format;
}

void apply_holiday_year(QCalendarWidget* calendar, int year, int /*month*/)
{
    QList<int> years = calendar->property(HOLIDAY_YEARS_PROPERTY).value<QList<int>>();
    if (years.contains(year)) return;
    const QMap<QDate, QString> holidays = holidays_for_year(year);
    for (auto it = holidays.cbegin(); it != holidays.cend(); ++it)
        calendar->setDateTextFormat(it.key(), holiday_format(it.value()));
    years.append(year);
    calendar->setProperty(HOLIDAY_YEARS_PROPERTY, QVariant::fromValue(years));
}

QCalendarWidget* configure_iranian_calendar_widget(QCalendarWidget* calendar)
{
    const QDate selected = calendar->selectedDate();
    calendar->setCalendar(JALALI());
    calendar->setLocale(PERSIAN_LOCALE());
    calendar->setLayoutDirection(Qt::RightToLeft);
    calendar->setFirstDayOfWeek(Qt::Saturday);
    // Changing the calendar leaves the grid's highlight on the old calendar's day number.
    if (selected.isValid()) calendar->setSelectedDate(selected);
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar->setGridVisible(false);

    // Qt colours Saturday and Sunday as a weekend by default; here only Friday stands out.
    for (int day = Qt::Monday; day <= Qt::Sunday; ++day)
        calendar->setWeekdayTextFormat(Qt::DayOfWeek(day), normal_weekday_format());
    calendar->setWeekdayTextFormat(Qt::Friday, holiday_format(FRIDAY_CELL_TITLE));

    if (!calendar->property(HOLIDAY_CONNECTED_PROPERTY).toBool()) {
        QObject::connect(calendar, &QCalendarWidget::currentPageChanged, calendar,
                         [calendar](int year, int month) { apply_holiday_year(calendar, year, month); });
        calendar->setProperty(HOLIDAY_CONNECTED_PROPERTY, true);
    }

    const int year = selected.isValid() ? selected.year(JALALI()) : today_local_key().year;
    for (int y : {year, year - 1, year + 1}) apply_holiday_year(calendar, y);
    return calendar;
}

QDateEdit* configure_date_input(QDateEdit* editor)
{
    editor->setCalendar(JALALI());
    editor->setLocale(PERSIAN_LOCALE());
    editor->setCalendarPopup(true);
    // Right to left, Qt reverses the sections of the format into day/month/year,
    // so the direction is fixed before the format is set.
    editor->setLayoutDirection(Qt::LeftToRight);
    editor->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    editor->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QCalendarWidget* calendar = editor->calendarWidget();
    calendar->setObjectName(QStringLiteral("iranianDateCalendar"));
    configure_iranian_calendar_widget(calendar);
    if (!editor->property(GUARDED_PROPERTY).toBool()) {
        editor->setProperty(GUARDED_PROPERTY, true);
        new DateInputGuard(editor);
    }
    return editor;
}
