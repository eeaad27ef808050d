/*
 * Checks that an exception leaving a slot or a page action ends as a report in a diagnostics store
 * while the program goes on. The one test installs the reporting on a temporary folder, throws
 * from a timer slot, then fails a guarded action, and reads both reports from the same store. The
 * expected counts of 1 and then 2 depend on that order.
 */
#include "ui/shell/guarded_application.h"

#include "app/core/errors.h"
#include "app/infrastructure/cloud/diagnostics.h"
#include "support/test_environment.h"
#include "support/tls_test_server.h"
#include "ui/widgets/ui_seams.h"

#include <QFile>
#include <QTimer>

#include <gtest/gtest.h>

TEST(GuardedApplication, AnExceptionEscapingASlotIsQueuedAndTheLoopGoesOn)
{
    // Throwing from a slot needs this class as the running application; a plain QApplication would
    // not catch what is thrown below.
    ASSERT_NE(dynamic_cast<GuardedApplication*>(qApp), nullptr);
    const std::shared_ptr<DiagnosticStore> store = install_exception_reporting(make_temp_folder(QStringLiteral("escape")));
    QObject receiver;
    bool later_ran = false;
    QTimer::singleShot(0, &receiver, [] { throw std::runtime_error("slot failed with token=abc"); });
    // Due 20 ms after the throwing slot, so it runs only if the event loop survived the exception.
    QTimer::singleShot(20, &receiver, [&] { later_ran = true; });
    ASSERT_TRUE(wait_until([&] { return later_ran; }, 3000));
    ASSERT_EQ(store->count(), 1);
    const ErrorReport report = store->list().front();
    EXPECT_EQ(report["exception_type"], "std::runtime_error");
    EXPECT_EQ(report["message"], "slot failed with token=[REDACTED]");
    EXPECT_EQ(report["context"].dump(), R"({"source":"unhandled"})");
    QFile file(store->queue_path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("\"id\": "));

    // A page action's unexpected failure is queued too, and the person sees the generic text.
    QString shown;
    ui_seams().warning = [&](QWidget*, const QString&, const QString& text) { shown = text; };
    EXPECT_FALSE(run_guarded(nullptr, QStringLiteral("ثبت"), [] { throw DatabaseError(QStringLiteral("disk I/O"), 10, 10); }));
    reset_ui_seams();
    EXPECT_EQ(shown, UNEXPECTED_FAILURE_MESSAGE);
    ASSERT_EQ(store->count(), 2);
    // The second failure is read from the front: the list gives the newest report first.
    EXPECT_EQ(store->list().front()["exception_type"], "DatabaseError");
    EXPECT_TRUE(QString::fromStdString(store->list().front()["traceback"].get<std::string>())
                    .contains(QStringLiteral("guarded_application_test.cpp\", line ")));
}
