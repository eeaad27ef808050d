/*
 * Saves a live widget as a PNG, reading the environment variable anew on each call, so one program
 * can send different screens to different folders.
 */
#include "ui/support/screen_shots.h"

#include "support/test_environment.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QWidget>

#include <gtest/gtest.h>

void save_screen(QWidget& widget, const char* folder_variable, const QString& name)
{
    const QString chosen = qEnvironmentVariable(folder_variable);
    const QString folder = chosen.isEmpty() ? make_temp_folder(QStringLiteral("shots")) : chosen;
    QDir().mkpath(folder);
    widget.show();
    // Pending layout and paint events run before the grab.
    QApplication::processEvents();
    const QPixmap picture = widget.grab();
    ASSERT_FALSE(picture.isNull());
    EXPECT_TRUE(picture.save(folder + QLatin1Char('/') + name + QStringLiteral(".png")));
}
