/*
 * Watches Polish and Show events across the application and passes each widget concerned to
 * align_form_widget, which picks the treatment by widget type. The work is repeated at each such
 * event, so an alignment set earlier by a page can be replaced here, and every step must bear
 * being run again.
 */
#include "ui/widgets/form_alignment.h"

#include "ui/widgets/date_inputs.h"

#include <QApplication>
#include <QDateEdit>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

template <typename Ancestor>
bool has_ancestor(const QWidget* widget)
{
    // The walk starts at the parent, so the widget itself does not count as its own ancestor.
    for (const QWidget* parent = widget->parentWidget(); parent; parent = parent->parentWidget())
        if (qobject_cast<const Ancestor*>(parent)) return true;
    return false;
}

bool is_field_label(const QLabel* label)
{
    const QString name = label->objectName();
    return name == QLatin1String("fieldLabel") || name == QLatin1String("actionsFieldLabel");
}

}  // namespace

bool FormAlignmentFilter::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((type == QEvent::Polish || type == QEvent::Show) && watched->isWidgetType())
        align_form_widget(static_cast<QWidget*>(watched));
    // The event is never consumed; the widget still handles it afterwards.
    return false;
}

FormAlignmentFilter* install_form_alignment(QApplication* app)
{
    auto* filter = new FormAlignmentFilter(app);
    app->installEventFilter(filter);
    return filter;
}

void align_form_widget(QWidget* widget)
{
    if (auto* date_edit = qobject_cast<QDateEdit*>(widget)) {
        configure_date_input(date_edit);
        return;
    }
    if (auto* line_edit = qobject_cast<QLineEdit*>(widget)) {
        // The line edit inside a date field gets events of its own, and is skipped here to keep
        // the left alignment that configure_date_input gives it.
        if (!has_ancestor<QDateEdit>(line_edit)) line_edit->setAlignment(RIGHT_EDGE);
        return;
    }
    if (auto* text_edit = qobject_cast<QTextEdit*>(widget)) {
        // An editor laid out left to right, by its own setting or by inheritance, keeps its
        // direction and alignment.
        if (text_edit->layoutDirection() != Qt::LeftToRight) {
            text_edit->setLayoutDirection(Qt::RightToLeft);
            text_edit->setAlignment(RIGHT_EDGE);
        }
        return;
    }
    if (auto* plain_edit = qobject_cast<QPlainTextEdit*>(widget)) {
        if (plain_edit->layoutDirection() != Qt::LeftToRight) plain_edit->setLayoutDirection(Qt::RightToLeft);
        return;
    }
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        // Outside dialogs only the named field labels are touched.
        if (!has_ancestor<QDialog>(label) && !is_field_label(label)) return;
        if (!(label->alignment() & Qt::AlignHCenter)) label->setAlignment(RIGHT_EDGE);
    }
}
