#include "support/test_environment.h"

#include "ui/guarded_application.h"

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    prepare_test_environment();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    GuardedApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("SorenVald"));
    QApplication::setApplicationName(QStringLiteral("PharmacyAccounting"));
    QApplication::setLayoutDirection(Qt::RightToLeft);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
