/*
 * Creates labels, buttons and line edits under the given parent, which then owns them, and sets
 * the few properties the dialogs share.
 */
#include "ui/dialog_parts.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

QLabel* make_label(const QString& text, const char* object_name, QWidget* parent, bool wrap)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(object_name));
    // Text containing angle brackets is shown as written instead of being taken for markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wrap);
    return label;
}

QPushButton* make_button(const QString& text, const char* object_name, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(object_name));
    // Buttons in a QDialog are auto-default otherwise, and Enter could press one by accident.
    button->setAutoDefault(false);
    return button;
}

QLineEdit* make_password_field(const QString& placeholder, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setEchoMode(QLineEdit::Password);
    field->setPlaceholderText(placeholder);
    return field;
}

QLineEdit* make_ltr_field(QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setLayoutDirection(Qt::LeftToRight);
    return field;
}
