// Renders every tab of the reports page and its two detail dialogs in the
// application's look, at the two screen widths the program is made for. The
// pictures go to KALVENTORA_REPORTS_SHOTS when set, else to a temp folder.

#include "ui/reports/reports_page.h"

#include "app/application/app_container.h"
#include "app/core/clock.h"
#include "app/core/local_dates.h"
#include "app/infrastructure/sqlite_database.h"
#include "reports_page_books.h"
#include "support/catalog_builders.h"
#include "support/report_builders.h"
#include "support/store_rows.h"
#include "support/test_environment.h"
#include "ui/shell/app_startup.h"
#include "ui/reports/report_dialogs.h"
#include "ui/reports/report_table.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// An unset variable and an empty one both lead to the temp folder. mkpath creates missing parents
// and accepts a folder that is already there.
QString report_shot_folder()
{
    const QString chosen = qEnvironmentVariable("KALVENTORA_REPORTS_SHOTS");
    const QString folder = chosen.isEmpty() ? make_temp_folder(QStringLiteral("report-shots")) : chosen;
    QDir().mkpath(folder);
    return folder;
}

// Pending events are handled first so that layout and polish are done before the grab. The ASSERT
// returns from this function alone; the caller goes on to its next picture.
void save_report_shot(QWidget* widget, const QString& name)
{
    QApplication::processEvents();
    const QPixmap picture = widget->grab();
    ASSERT_FALSE(picture.isNull());
    EXPECT_TRUE(picture.save(report_shot_folder() + QLatin1Char('/') + name + QStringLiteral(".png")));
}

TEST(ReportsScreens, EveryTabAndDialogRightToLeft)
{
    // Comes before the page is made, so that its widgets are built and measured with the
    // application's style.
    apply_application_look(*qApp);
    const QDate today = JALALI().dateFromParts(1403, 3, 20);
    set_clock_override([today] { return QDateTime(today, QTime(10, 0)); });
    auto db = shared_store(QStringLiteral("reports-shots"));
    {
        Connection c = db->connect();
        const ReportsPageBooks books = write_reports_page_books(c);
        insert_expense(c, books.bank, {.category = QStringLiteral("اجاره"), .amount = 400'000, .date = jdate(1403, 3, 8)});
        insert_expense(c, books.bank, {.category = QStringLiteral("متفرقه"), .amount = 70'000, .date = jdate(1403, 3, 9),
                                       .type = QStringLiteral("unclassified")});
    }
    AppContainer container(db, std::make_shared<const UserSession>(session_of("owner")));
    ReportsPage page(container);
    QSignalSpy spy(&page, &ReportsPage::refreshFinished);
    // Waits up to 40 times 500 ms, about 20 seconds. The busy check comes first, so a refresh that
    // finished before the spy existed is not waited for.
    for (int i = 0; i < 40 && page.busy(); ++i) spy.wait(500);
    ASSERT_FALSE(page.busy());

    for (const int width : {1366, 1920}) {
        page.resize(width, width == 1366 ? 768 : 1080);
        page.show();
        QWidget* content = page.findChild<QWidget*>(QStringLiteral("reportsContent"));
        ASSERT_TRUE(content);
        // Takes the first six tabs, indexes 0 to 5, saved as tab1 to tab6.
        for (int tab = 0; tab < 6; ++tab) {
            page.tabs()->setCurrentIndex(tab);
            QApplication::processEvents();
            // Stretches the content to its full preferred height so the picture holds the whole
            // tab, not just the part that fits the window. The window itself is saved after the
            // loop.
            content->resize(content->width(), content->sizeHint().height());
            save_report_shot(content, QStringLiteral("reports-%1-tab%2").arg(width).arg(tab + 1));
        }
        save_report_shot(&page, QStringLiteral("reports-%1-window").arg(width));
    }
    // Right to left: the heading stands right of the export buttons.
    const auto* heading = page.findChild<QLabel*>(QStringLiteral("reportsHeading"));
    const auto* pdf = page.findChild<QPushButton*>(QStringLiteral("reportPrimaryButton"));
    // Both positions are mapped into the page's coordinates, since their own are relative to
    // different parents; a larger x is further right.
    EXPECT_GT(heading->mapTo(&page, QPoint()).x(), pdf->mapTo(&page, QPoint()).x());

    // Must be called before the double click, which does not return until the dialog closes. The
    // name is captured by value because the timer runs after this call has ended.
    const auto shoot_modal = [](const QString& name) {
        QTimer::singleShot(0, [name] {
            QWidget* dialog = QApplication::activeModalWidget();
            ASSERT_TRUE(dialog);
            save_report_shot(dialog, name);
            // The cast is unchecked, so the active modal widget has to be a QDialog.
            static_cast<QDialog*>(dialog)->reject();
        });
    };
    shoot_modal(QStringLiteral("reports-supplier-dialog"));
    Q_EMIT page.suppliers_table()->doubleClicked(page.suppliers_table()->model()->index(0, 0));
    shoot_modal(QStringLiteral("reports-sales-day-dialog"));
    // Oldest day first brings up 1403/03/10, the day with two shifts and the cash shortage.
    page.sales_daily_table()->sortByColumn(0, Qt::AscendingOrder);
    Q_EMIT page.sales_daily_table()->doubleClicked(page.sales_daily_table()->model()->index(0, 0));
    shoot_modal(QStringLiteral("reports-claim-dialog"));
    ReportTable* claims = page.insurance_table(QStringLiteral("claims"));
    // Sorting by insurer puts the claim with a due date and a receipt in row 0, so the dialog has
    // a receipt to show.
    claims->sortByColumn(1, Qt::AscendingOrder);
    Q_EMIT claims->doubleClicked(claims->model()->index(0, 0));
    shoot_modal(QStringLiteral("reports-expense-dialog"));
    ReportTable* expenses = page.expense_table(QStringLiteral("detail"));
    Q_EMIT expenses->doubleClicked(expenses->model()->index(0, 0));
    // The override would otherwise stay in force for tests that run later in the same process.
    set_clock_override({});
}

}  // namespace
