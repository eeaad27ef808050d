#include "ui/widgets/pdf_output.h"

#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QTemporaryFile>
#include <QTextDocument>

#include <filesystem>
#include <system_error>

QString print_html_to_pdf(const QString& html, const QString& path)
{
    const QFileInfo info(path);
    QTemporaryFile temporary(info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral("-XXXXXX"));
    if (!temporary.open()) return temporary.errorString();
    const QString partial = temporary.fileName();
    temporary.close();
    // The temporary file is its owner's only; made afresh under the same name,
    // the document gets the permissions the user's umask gives any new file.
    QFile::remove(partial);
    {
        QFile fresh(partial);
        if (!fresh.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return fresh.errorString();
    }

    QTextDocument document;
    document.setHtml(html);
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(partial);
        document.print(&printer);
    }
    // The printer tells nothing of a failed write; the file itself does.
    QFile written(partial);
    if (!written.open(QIODevice::ReadOnly) || written.size() == 0 || written.read(4) != "%PDF")
        return QStringLiteral("فایل ساخته نشد.");
    written.close();
    // One rename replaces an older file whole; a failure leaves it as it was.
    std::error_code failed;
    std::filesystem::rename(QFile::encodeName(partial).toStdString(), QFile::encodeName(path).toStdString(), failed);
    if (failed) return QString::fromStdString(failed.message());
    temporary.setAutoRemove(false);
    return {};
}
