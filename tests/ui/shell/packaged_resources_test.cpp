/*
 * Opens the packaged icon, bell drawing and text fonts by their resource paths and checks that Qt
 * can read them. The image checks go on to sizes and pixels, the font check to the family name Qt
 * reports. The tests do not depend on each other's order.
 */
#include "app/core/paths.h"

#include <QFontDatabase>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QSvgRenderer>

#include <gtest/gtest.h>

TEST(PackagedResources, WindowIconHoldsSeveralSizes)
{
    const QString path = resource_path({QStringLiteral("assets"), QStringLiteral("branding"), QStringLiteral("kalventora.ico")});
    QImageReader reader(path);
    ASSERT_TRUE(reader.canRead()) << reader.errorString().toStdString();
    EXPECT_GE(reader.imageCount(), 4);
    const QIcon icon(path);
    EXPECT_FALSE(icon.isNull());
    // QIcon may return a smaller pixmap than asked for but does not enlarge one, so a width of 32
    // shows that the icon has an image at least that large.
    const QImage image = icon.pixmap(32, 32).toImage();
    EXPECT_EQ(image.width(), 32);
    EXPECT_GT(qAlpha(image.pixel(16, 16)), 200);  // the middle is painted
    EXPECT_LT(qAlpha(image.pixel(0, 0)), 60);     // the rounded corner is clear
}

TEST(PackagedResources, NotificationBellIsAValidDrawing)
{
    QSvgRenderer bell(resource_path({QStringLiteral("ui"), QStringLiteral("assets"), QStringLiteral("notification-bell.svg")}));
    EXPECT_TRUE(bell.isValid());
    EXPECT_EQ(bell.defaultSize(), QSize(24, 24));
}

TEST(PackagedResources, FontsLoadAsVazirmatn)
{
    for (const char* weight : {"Light", "Regular", "Medium", "SemiBold", "Bold"}) {
        const QString file = QStringLiteral("Vazirmatn-FD-%1.ttf").arg(QLatin1String(weight));
        const int id = QFontDatabase::addApplicationFont(resource_path({QStringLiteral("assets"), QStringLiteral("fonts"), file}));
        // addApplicationFont returns -1 for a file it cannot load.
        ASSERT_GE(id, 0) << weight;
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        ASSERT_FALSE(families.isEmpty());
        // The beginning is compared, so a family name that carries its weight, such as "Vazirmatn
        // FD Light", passes too.
        EXPECT_TRUE(families.first().startsWith(QStringLiteral("Vazirmatn"))) << families.first().toStdString();
    }
}
