#pragma once
// How the purchase screens open their modal forms: exec() in the program, a
// test's own hand in widget tests.

#include <QDialog>

#include <functional>

using DialogRunner = std::function<int(QDialog&)>;

inline DialogRunner exec_dialog_runner()
{
    return [](QDialog& dialog) { return dialog.exec(); };
}
