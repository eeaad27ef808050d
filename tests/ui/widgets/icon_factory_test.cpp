/*
 * Draws icons through app_icon() and examines their pixels at several sizes. Figures are described
 * on a 24-unit grid, so a test multiplies a grid point by size / 24 to find the pixel to probe.
 * Whole images are compared through image_of() to tell which names share a figure, which differ,
 * and which fall back to the circle.
 */
#include "ui/widgets/icon_factory.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <gtest/gtest.h>

namespace {

const QStringList SIDEBAR_NAMES = {
    QStringLiteral("dashboard"), QStringLiteral("accounts"), QStringLiteral("purchase"), QStringLiteral("checks"),
    QStringLiteral("expenses"),  QStringLiteral("sales"),    QStringLiteral("invoice"),  QStringLiteral("bank"),
    QStringLiteral("withdraw"),  QStringLiteral("reports"),  QStringLiteral("ledger"),   QStringLiteral("company"),
    QStringLiteral("support"),   QStringLiteral("settings"), QStringLiteral("update"),   QStringLiteral("backup"),
    QStringLiteral("help"),      QStringLiteral("exit"),
};

QImage image_of(const QIcon& icon, int size)
{
    // QImage treats images of different formats as unequal, so both sides of a comparison are
    // brought to one format first.
    return icon.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
}

}  // namespace

TEST(AppIcon, HoldsSixSquareSizes)
{
    const QList<QSize> expected = {QSize(16, 16), QSize(20, 20), QSize(24, 24),
                                   QSize(32, 32), QSize(48, 48), QSize(64, 64)};
    // The empty and the unknown name are added to the list, since the fallback must offer the same
    // sizes as the named figures.
    for (const QString& name : SIDEBAR_NAMES + QStringList{QString(), QStringLiteral("nothing")})
        EXPECT_EQ(app_icon(name).availableSizes(), expected) << name.toStdString();
}

TEST(AppIcon, AnUnknownNameDrawsTheFallbackCircle)
{
    for (int size : {16, 24, 64}) {
        const QImage unknown = image_of(app_icon(QStringLiteral("nothing")), size);
        EXPECT_EQ(unknown, image_of(app_icon(QString()), size));
        // The circle 5, 5, 14, 14: its top touches the middle column, its centre stays empty.
        const double scale = size / 24.0;
        // At size 16 the scale is 2/3, so grid point (12, 5) becomes pixel (8, 3) and the centre
        // becomes (8, 8).
        EXPECT_GT(qAlpha(unknown.pixel(int(12 * scale), int(5 * scale))), 0) << size;
        EXPECT_EQ(qAlpha(unknown.pixel(int(12 * scale), int(12 * scale))), 0) << size;
        EXPECT_EQ(qAlpha(unknown.pixel(0, 0)), 0) << size;
    }
}

TEST(AppIcon, EveryNamedFigureDiffersFromTheFallback)
{
    const QImage fallback = image_of(app_icon(QStringLiteral("nothing")), 24);
    for (const QString& name : SIDEBAR_NAMES)
        EXPECT_NE(image_of(app_icon(name), 24), fallback) << name.toStdString();
    // Two pairs of names share one figure: invoice with purchase, and sales with reports. Giving
    // one of them a figure of its own breaks these lines.
    EXPECT_EQ(image_of(app_icon(QStringLiteral("invoice")), 32), image_of(app_icon(QStringLiteral("purchase")), 32));
    EXPECT_EQ(image_of(app_icon(QStringLiteral("sales")), 32), image_of(app_icon(QStringLiteral("reports")), 32));
    EXPECT_NE(image_of(app_icon(QStringLiteral("withdraw")), 32), image_of(app_icon(QStringLiteral("exit")), 32));
}

TEST(AppIcon, ThePenGrowsWithTheImage)
{
    // 16 / 13 is about 1.23, so a lower bound of 1.35 applies here; 20 / 13 is about 1.54 and is
    // used as it is.
    EXPECT_DOUBLE_EQ(icon_stroke_width(16), 1.35);
    EXPECT_DOUBLE_EQ(icon_stroke_width(20), 20 / 13.0);
    EXPECT_DOUBLE_EQ(icon_stroke_width(64), 64 / 13.0);
}

TEST(AppIcon, DrawsInTheRequestedColourOnTransparency)
{
    const QImage image = image_of(app_icon(QStringLiteral("dashboard"), QStringLiteral("#CB001C")), 48);
    // The top edge of the first square, (4..11, 4) on the grid.
    const QColor edge = image.pixelColor(int(7.5 * 2), 4 * 2);
    EXPECT_EQ(edge.red(), 0xCB);
    EXPECT_EQ(edge.green(), 0x00);
    // Pixel (15, 15) lies inside the square and must stay transparent, as the figure is an outline
    // without a fill.
    EXPECT_EQ(qAlpha(image.pixel(int(7.5 * 2), int(7.5 * 2))), 0);
}

TEST(AppIcon, EachCallDrawsAFreshIcon)
{
    const QIcon first = app_icon(QStringLiteral("ledger"));
    const QIcon second = app_icon(QStringLiteral("ledger"));
    // Different cache keys show that no icon is shared between calls, while the next line shows
    // that the drawing itself is repeatable.
    EXPECT_NE(first.cacheKey(), second.cacheKey());
    EXPECT_EQ(image_of(first, 24), image_of(second, 24));
}
