#include "ui/widgets/ui_seams.h"

#include "app/infrastructure/cloud/diagnostics.h"

#include "app/core/errors.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QSet>

const QString UNEXPECTED_FAILURE_MESSAGE = QStringLiteral("عملیات با خطای پیشبینینشده متوقف شد.");

namespace {
UiSeams default_seams()
{
    UiSeams s;
    s.warning = [](QWidget* p, const QString& t, const QString& m) { QMessageBox::warning(p, t, m); };
    s.information = [](QWidget* p, const QString& t, const QString& m) { QMessageBox::information(p, t, m); };
    s.critical = [](QWidget* p, const QString& t, const QString& m) { QMessageBox::critical(p, t, m); };
    s.question = [](QWidget* p, const QString& t, const QString& m) {
        return QMessageBox::question(p, t, m, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
               QMessageBox::Yes;
    };
    s.open_file = [](QWidget* p, const QString& c, const QString& d, const QString& f) {
        return QFileDialog::getOpenFileName(p, c, d, f);
    };
    s.save_file = [](QWidget* p, const QString& c, const QString& d, const QString& f) {
        return QFileDialog::getSaveFileName(p, c, d, f);
    };
    s.open_url = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    s.text_input = [](QWidget* p, const TextQuestion& q) -> std::optional<QString> {
        bool ok = false;
        const QLineEdit::EchoMode echo = q.hidden ? QLineEdit::Password : QLineEdit::Normal;
        const QString text = q.multi_line ? QInputDialog::getMultiLineText(p, q.title, q.label, q.initial, &ok)
                                          : QInputDialog::getText(p, q.title, q.label, echo, q.initial, &ok);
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
    return [](QDialog& dialog) { return ui_seams().run_dialog(&dialog); };
}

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
        ui_seams().warning(parent, title, e.message());
    } catch (...) {
        report_unhandled_exception(std::current_exception(), qUtf8Printable(title));
        ui_seams().warning(parent, title, UNEXPECTED_FAILURE_MESSAGE);
    }
    return false;
}

QString failure_message(const std::exception& e)
{
    if (const auto* user = dynamic_cast<const UserError*>(&e)) return user->message();
    if (const auto* denied = dynamic_cast<const PermissionError*>(&e)) return denied->message();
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
    if (!info.exists() || !info.isFile() || info.isSymLink()) return false;
    if (!allowed.contains(info.suffix().toLower())) return false;
    // A stored path comes from the file; it may name only what lies inside the folder.
    const QString root = QFileInfo(folder).canonicalFilePath();
    const QString target = info.canonicalFilePath();
    if (root.isEmpty() || target.isEmpty() || !target.startsWith(root + QLatin1Char('/'))) return false;
    return ui_seams().open_url(QUrl::fromLocalFile(target));
}
