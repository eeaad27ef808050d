#include "support/test_environment.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    prepare_test_environment();
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("SorenVald"));
    QCoreApplication::setApplicationName(QStringLiteral("PharmacyAccounting"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
