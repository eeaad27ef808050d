/*
 * Starts the widget tests: it prepares the environment, picks the screen, builds the application
 * with a right-to-left layout and its two application-wide helpers, then passes the test result to
 * end_test_process. The screen has to be chosen before the application object exists, because Qt
 * reads QT_QPA_PLATFORM while constructing it.
 */
#include "support/test_environment.h"
#include "ui/widgets/screen_fit.h"
#include "ui/widgets/wheel_focus.h"

#include "ui/shell/guarded_application.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {
// Widget tests run on the smallest screen the program is made for.
void use_small_offscreen_screen()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    // A platform set from outside, such as xcb, is kept; an unset, empty or plain "offscreen"
    // value gets the small screen.
    if (!platform.isEmpty() && platform != "offscreen") return;
    const QString config = test_root() + QStringLiteral("/offscreen-screen.json");
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)) return;
    file.write(R"({"screens": [{"name": "small", "x": 0, "y": 0, "width": 1366, "height": 768,
                   "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    // Closing flushes the file, which Qt opens by its path later on.
    file.close();
    const QByteArray choice = QByteArray("offscreen:configfile=") + config.toLocal8Bit();
    setenv("QT_QPA_PLATFORM", choice.constData(), 1);
}
}  // namespace

int main(int argc, char** argv)
{
    prepare_test_environment();
    use_small_offscreen_screen();
    GuardedApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("SorenVald"));
    QApplication::setApplicationName(QStringLiteral("PharmacyAccounting"));
    QApplication::setLayoutDirection(Qt::RightToLeft);
    install_screen_fit(&app);
    install_wheel_focus(&app);
    ::testing::InitGoogleTest(&argc, argv);
    end_test_process(RUN_ALL_TESTS());
}
