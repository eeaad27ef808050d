#include "support/store_workers.h"
#include "support/test_environment.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // A worker keeps the data folder and settings store of the test that started it.
    const bool worker = is_store_worker_call(argc, argv);
    if (!worker) prepare_test_environment();
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("SorenVald"));
    QCoreApplication::setApplicationName(QStringLiteral("PharmacyAccounting"));
    if (worker) run_store_worker(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    give_each_test_fresh_folders();
    end_test_process(RUN_ALL_TESTS());
}
