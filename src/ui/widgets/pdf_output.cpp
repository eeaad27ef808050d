#include "ui/widgets/pdf_output.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QScreen>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryFile>
#include <QTextDocument>
#include <QTextFrame>

#include <filesystem>
#include <system_error>

namespace {

// The resolution a text layout takes its units from.
qreal source_dpi(Qt::Orientation orientation)
{
    if (QCoreApplication::testAttribute(Qt::AA_Use96Dpi)) return 96;
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return 100;
    return qRound(orientation == Qt::Horizontal ? screen->logicalDotsPerInchX() : screen->logicalDotsPerInchY());
}

// Pages as QTextDocument::print lays them out (2 cm margins), each page's
// painting kept inside its margins: a box continued across a page break is
// drawn only to the margin, and the page number below it stays on white paper.
void print_pages(const QString& html, QPrinter& printer)
{
    if (printer.pageLayout().margins(QPageLayout::Millimeter).isNull()) printer.setPageMargins(QMarginsF(2, 2, 2, 2), QPageLayout::Millimeter);
    QPainter painter(&printer);
    if (!painter.isActive()) return;
    QTextDocument document;
    document.documentLayout()->setPaintDevice(&printer);
    document.setHtml(html);
    // Margins are given in screen units; the layout scales them to the printer as this does.
    const qreal scale_x = printer.logicalDpiX() / source_dpi(Qt::Horizontal);
    const qreal scale_y = printer.logicalDpiY() / source_dpi(Qt::Vertical);
    const int horizontal = int(2 / 2.54 * source_dpi(Qt::Horizontal));
    const int vertical = int(2 / 2.54 * source_dpi(Qt::Vertical));
    QTextFrameFormat frame = document.rootFrame()->frameFormat();
    frame.setLeftMargin(horizontal);
    frame.setRightMargin(horizontal);
    frame.setTopMargin(vertical);
    frame.setBottomMargin(vertical);
    document.rootFrame()->setFrameFormat(frame);
    const QSizeF page(printer.width(), printer.height());
    document.setPageSize(page);

    const qreal margin_x = horizontal * scale_x;
    const qreal margin_y = vertical * scale_y;
    const QFont number_font(document.defaultFont());
    const qreal number_y = page.height() - margin_y + QFontMetricsF(number_font, &printer).ascent() + 5 * printer.logicalDpiY() / 72.0;
    for (int index = 0; index < document.pageCount(); ++index) {
        if (index > 0) printer.newPage();
        const qreal top = index * page.height();
        painter.save();
        painter.translate(0, -top);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = QRectF(0, top + margin_y, page.width(), page.height() - 2 * margin_y);
        context.palette.setColor(QPalette::Text, Qt::black);
        painter.setClipRect(context.clip);
        document.documentLayout()->draw(&painter, context);
        painter.restore();
        painter.setFont(number_font);
        const QString number = QString::number(index + 1);
        painter.drawText(QPointF(page.width() - margin_x - painter.fontMetrics().horizontalAdvance(number), number_y), number);
    }
}

}  // namespace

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

    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(partial);
        print_pages(html, printer);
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
