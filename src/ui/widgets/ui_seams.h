#pragma once
// Message boxes, file dialogs and the desktop behind one replaceable seam, so
// widget tests run headless without blocking; and the one helper through which
// every page or dialog action reaches a service.

#include <QString>
#include <QUrl>

#include <exception>
#include <functional>
#include <optional>
#include <utility>

class QDialog;
class QWidget;

// What a text prompt asks: its title and label, the text it starts from, and
// whether the answer is several lines or hidden as it is typed.
struct TextQuestion {
    QString title;
    QString label;
    QString initial;
    bool multi_line = false;
    bool hidden = false;
};

struct UiSeams {
    std::function<void(QWidget*, const QString& title, const QString& text)> warning;
    std::function<void(QWidget*, const QString& title, const QString& text)> information;
    std::function<void(QWidget*, const QString& title, const QString& text)> critical;
    std::function<bool(QWidget*, const QString& title, const QString& text)> question;  // yes / no
    std::function<QString(QWidget*, const QString& caption, const QString& dir, const QString& filter)> open_file;
    std::function<QString(QWidget*, const QString& caption, const QString& dir, const QString& filter)> save_file;
    std::function<bool(const QUrl&)> open_url;
    // What the user types in answer to a question; none when cancelled.
    std::function<std::optional<QString>(QWidget*, const TextQuestion&)> text_input;
    // Runs a modal dialog and gives its result (QDialog::Accepted or Rejected).
    std::function<int(QDialog*)> run_dialog;
};

UiSeams& ui_seams();
void reset_ui_seams();

// How a screen runs its modal forms. A screen may take a test's own runner;
// by default every form runs through the seam's run_dialog.
using DialogRunner = std::function<int(QDialog&)>;
DialogRunner seam_dialog_runner();

extern const QString UNEXPECTED_FAILURE_MESSAGE;

// Runs an action; a UserError, PermissionError or constraint error is shown in
// a warning titled `title`; anything else is logged as an error and shown as a
// generic failure. Returns true when the action finished.
bool run_guarded(QWidget* parent, const QString& title, const std::function<void()>& action);

// The text that names a failure: a rule's own message, else the generic text
// followed by the technical detail.
QString failure_message(const std::exception& e);

// Opens a local file with the desktop only when it is a regular file inside
// `folder` (after resolving links) with a .png .jpg .jpeg .webp or .pdf name.
bool open_local_document(const QString& path, const QString& folder);
