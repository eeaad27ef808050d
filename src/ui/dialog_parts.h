/*
 * Declares functions that each return a new widget owned by the parent passed in, so callers must
 * not delete it themselves.
 */
#pragma once
// Small builders the shell's dialogs share.

#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

QLabel* make_label(const QString& text, const char* object_name, QWidget* parent, bool wrap = false);
QPushButton* make_button(const QString& text, const char* object_name, QWidget* parent);
QLineEdit* make_password_field(const QString& placeholder, QWidget* parent);
QLineEdit* make_ltr_field(QWidget* parent);
