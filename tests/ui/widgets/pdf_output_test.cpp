#include "ui/widgets/pdf_output.h"

#include "support/test_environment.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

QString tool(const QString& name, const QStringList& arguments)
{
    QProcess process;
    process.start(name, arguments);
    if (!process.waitForFinished(30000)) return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

}  // namespace

// A shaded box that runs on to the next page stops at the page's margin; the
// page number below it is printed on white paper.
TEST(PdfOutput, APageNumberBelowABoxContinuedOnTheNextPageStaysOutsideTheBox)
{
    for (const char* name : {"pdftoppm", "pdftotext"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(name)).isEmpty()) GTEST_SKIP() << "poppler-utils missing";
    QString rows;
    for (int i = 0; i < 120; ++i) rows += QStringLiteral("ردیف شماره %1 از جدول ادامهدار<br>").arg(i);
    // One block of lines on a shaded ground, as the report's figure boxes are.
    const QString html = QStringLiteral("<html dir=\"rtl\"><body><div style=\"background: #808080; padding: 14px;\">") +
                         rows + QStringLiteral("</div></body></html>");
    const QString folder = make_temp_folder(QStringLiteral("pdf-pages"));
    const QString pdf = QDir(folder).filePath(QStringLiteral("long.pdf"));
    ASSERT_EQ(print_html_to_pdf(html, pdf), QString());

    const QString boxes = tool(QStringLiteral("pdftotext"), {"-bbox", "-f", "1", "-l", "1", pdf, "-"});
    const QRegularExpressionMatch page = QRegularExpression(QStringLiteral("<page width=\"([\\d.]+)\" height=\"([\\d.]+)\"")).match(boxes);
    ASSERT_TRUE(page.hasMatch()) << boxes.toStdString();
    // The page number is the last word of the page, alone at its foot.
    const QRegularExpression word(QStringLiteral("xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    QRegularExpressionMatch last;
    for (auto it = word.globalMatch(boxes); it.hasNext();) last = it.next();
    ASSERT_TRUE(last.hasMatch());
    ASSERT_EQ(last.captured(5), QStringLiteral("1")) << boxes.toStdString();

    const int dpi = 72;  // one pixel a point
    tool(QStringLiteral("pdftoppm"), {"-png", "-r", QString::number(dpi), "-f", "1", "-l", "1", "-singlefile", pdf, QDir(folder).filePath("page")});
    const QImage image(QDir(folder).filePath(QStringLiteral("page.png")));
    ASSERT_FALSE(image.isNull());
    const double x_min = last.captured(1).toDouble(), y_min = last.captured(2).toDouble();
    const double x_max = last.captured(3).toDouble(), y_max = last.captured(4).toDouble();
    // Around the number's glyph: left of it, right of it and just above it.
    const QPoint around[] = {{int(x_min) - 4, int((y_min + y_max) / 2)},
                             {int(x_max) + 4, int((y_min + y_max) / 2)},
                             {int((x_min + x_max) / 2), int(y_min) - 3}};
    for (const QPoint& at : around) {
        SCOPED_TRACE(QStringLiteral("%1,%2").arg(at.x()).arg(at.y()).toStdString());
        ASSERT_TRUE(image.rect().contains(at));
        EXPECT_EQ(image.pixelColor(at), QColor(Qt::white));
    }
    // The box itself is printed on the page down to above the number; its short right-to-left lines leave its left part bare.
    EXPECT_EQ(image.pixelColor(int(page.captured(1).toDouble() / 4), int(y_min) - 40), QColor(0x80, 0x80, 0x80));
}
