/*
 * Sends message boxes, file pickers, text questions, links and dialog runs through one replaceable
 * table of functions, and turns exceptions into text a person can read. The table is built on the
 * first call of ui_seams() and shared by the whole program, so a replaced entry stays in force
 * until reset_ui_seams. run_guarded and failure_message word a refused constraint through the same
 * helper; the first shows the text through the table, the second returns it.
 */
#include "ui/widgets/ui_seams.h"

#include "app/application/services/error_reporting.h"

#include "app/core/errors.h"
#include "app/core/money_limits.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QSet>

const QString UNEXPECTED_FAILURE_MESSAGE = QStringLiteral("عملیات با خطای پیشبینینشده متوقف شد.");
namespace {

const QString ENGINE_REFUSAL_MESSAGE = QStringLiteral("اطلاعات وارد شده معتبر نیست و ذخیره نشد.");

// What the person reads of an engine refusal. A trigger's refusal is the
// books' own Persian text; the engine's CHECK, UNIQUE and foreign-key texts
// are not for the person.
QString constraint_message(const ConstraintError& e)
{
    if (e.is_trigger()) return e.message();
    // A sum the engine could not keep whole turns into a real and fails the integer check.
    if (e.is_check() && e.message().contains(QLatin1String("typeof("))) return TOTAL_TOO_LARGE_MESSAGE;
    return ENGINE_REFUSAL_MESSAGE;
}

// Texts in boxes come from servers and from the books; none is ever read as markup.
int run_box(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
            QMessageBox::StandardButtons buttons, QMessageBox::StandardButton default_button)
{
    QMessageBox box(icon, title, text, buttons, parent);
    // The box's default format guesses, and would render a text that looks like HTML.
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(default_button);
    return box.exec();
}

UiSeams default_seams()
{
    UiSeams s;
    s.warning = [](QWidget* p, const QString& t, const QString& m) {
        run_box(p, QMessageBox::Warning, t, m, QMessageBox::Ok, QMessageBox::Ok);
    };
    s.information = [](QWidget* p, const QString& t, const QString& m) {
        run_box(p, QMessageBox::Information, t, m, QMessageBox::Ok, QMessageBox::Ok);
    };
    s.critical = [](QWidget* p, const QString& t, const QString& m) {
        run_box(p, QMessageBox::Critical, t, m, QMessageBox::Ok, QMessageBox::Ok);
    };
    s.question = [](QWidget* p, const QString& t, const QString& m) {
        // Only Yes counts as consent, and No is the default button, so a stray Enter does not
        // confirm.
        return run_box(p, QMessageBox::Question, t, m, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
               QMessageBox::Yes;
    };
    s.open_file = [](QWidget* p, const QString& c, const QString& d, const QString& f) {
        // A cancelled picker gives an empty string, here and in save_file.
        return QFileDialog::getOpenFileName(p, c, d, f);
    };
    s.save_file = [](QWidget* p, const QString& c, const QString& d, const QString& f) {
        return QFileDialog::getSaveFileName(p, c, d, f);
    };
    s.open_url = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    s.text_input = [](QWidget* p, const TextQuestion& q) -> std::optional<QString> {
        bool ok = false;
        const QLineEdit::EchoMode echo = q.hidden ? QLineEdit::Password : QLineEdit::Normal;
        // Hidden echo works only for a single line; a multi-line question shows its text even when
        // q.hidden is set.
        const QString text = q.multi_line ? QInputDialog::getMultiLineText(p, q.title, q.label, q.initial, &ok)
                                          : QInputDialog::getText(p, q.title, q.label, echo, q.initial, &ok);
        // Cancelling gives nullopt, which keeps it apart from an empty text that was accepted.
        if (!ok) return std::nullopt;
        return text;
    };
    s.run_dialog = [](QDialog* dialog) { return dialog->exec(); };
    return s;
}
}  // namespace

UiSeams& ui_seams()
{
    static UiSeams seams = default_seams();
    return seams;
}

DialogRunner seam_dialog_runner()
{
    // The table is read when the runner is called, so a runner handed out earlier still follows a
    // later replacement.
    return [](QDialog& dialog) { return ui_seams().run_dialog(&dialog); };
}

// Assigns into the existing table, so references taken from ui_seams() stay valid.
void reset_ui_seams() { ui_seams() = default_seams(); }


bool run_guarded(QWidget* parent, const QString& title, const std::function<void()>& action)
{
    try {
        action();
        return true;
    } catch (const UserError& e) {
        ui_seams().warning(parent, title, e.message());
    } catch (const PermissionError& e) {
        ui_seams().warning(parent, title, e.message());
    } catch (const ConstraintError& e) {
        ui_seams().warning(parent, title, constraint_message(e));
    } catch (...) {
        // current_exception is taken inside the handler, where the exception is still being
        // handled. The reporter gets the exception itself, while the person reads only the fixed
        // text.
        report_unexpected_failure(std::current_exception(), qUtf8Printable(title));
        ui_seams().warning(parent, title, UNEXPECTED_FAILURE_MESSAGE);
    }
    return false;
}

QString failure_message(const std::exception& e)
{
    if (const auto* user = dynamic_cast<const UserError*>(&e)) return user->message();
    if (const auto* denied = dynamic_cast<const PermissionError*>(&e)) return denied->message();
    // Tested before the general DatabaseError, so that a refused constraint gets its own wording
    // and not the raw engine text appended below.
    if (const auto* refused = dynamic_cast<const ConstraintError*>(&e)) return constraint_message(*refused);
    if (const auto* engine = dynamic_cast<const DatabaseError*>(&e))
        return UNEXPECTED_FAILURE_MESSAGE + QLatin1Char('\n') + engine->message();
    return UNEXPECTED_FAILURE_MESSAGE + QLatin1Char('\n') + QString::fromUtf8(e.what());
}

bool open_local_document(const QString& path, const QString& folder)
{
    static const QSet<QString> allowed = {
        QStringLiteral("pdf"), QStringLiteral("png"), QStringLiteral("jpg"),
        QStringLiteral("jpeg"), QStringLiteral("webp"),
    };
    const QFileInfo info(path);
    // isSymLink looks at the last part of the path only; links among the parent folders are
    // resolved by the canonical path below.
    if (!info.exists() || !info.isFile() || info.isSymLink()) return false;
    // Only the part after the last dot counts, in any case: "scan.PDF" passes, "scan.pdf.exe" does
    // not.
    if (!allowed.contains(info.suffix().toLower())) return false;
    // A stored path comes from the file; it may name only what lies inside the folder.
    const QString root = QFileInfo(folder).canonicalFilePath();
    const QString target = info.canonicalFilePath();
    // The added slash keeps out sibling folders: with root /data/docs, /data/docs-old/a.pdf is
    // refused. A missing folder gives an empty root, which without its own test would let every
    // absolute path match "/".
    if (root.isEmpty() || target.isEmpty() || !target.startsWith(root + QLatin1Char('/'))) return false;
    // Opens the resolved path that was checked, not the one passed in.
    return ui_seams().open_url(QUrl::fromLocalFile(target));
}
