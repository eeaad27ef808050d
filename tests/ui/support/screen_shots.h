#pragma once
// Screens rendered in the application's look for a person to look at: the
// pictures go to the folder the environment variable names, else to a temp folder.

#include <QString>

class QWidget;

// Shows the widget, lets it paint and saves it as NAME.png; fails the test
// when nothing was drawn.
void save_screen(QWidget& widget, const char* folder_variable, const QString& name);
