/*
 * Drives the settings page over a real settings service and store, first by its values and texts,
 * then by its look. The first two tests cover the state of a new pharmacy, the preview that
 * follows the controls, and a save that a second page reads back. The last two show the page in
 * the application's style and measure or sample the days box. The message seam and the style sheet
 * are shared by the whole program, so the test that changes one puts it back at its end.
 */
#include "ui/shell/settings_page.h"

#include "app/application/services/settings_service.h"

#include "app/infrastructure/sqlite_database.h"
#include "app/core/formatting.h"
#include "ui/shell/app_startup.h"
#include "ui/widgets/ui_seams.h"
#include "support/store_rows.h"

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

#include "support/catalog_builders.h"

#include <gtest/gtest.h>

TEST(SettingsPage, NewPharmacyShowsSevenDaysOnAndTheGreenPreview)
{
    SettingsPage page(std::make_shared<SettingsService>(shared_store(QStringLiteral("settings")), owner_guard()));
    EXPECT_TRUE(page.enabled_box()->isChecked());
    EXPECT_EQ(page.days_box()->value(), 7);
    EXPECT_EQ(page.preview_label()->text(), QStringLiteral("هشدار فاکتورها از ۷ روز قبل از سررسید نمایش داده میشود."));
    // No colour is read here; the level property is checked in its place.
    EXPECT_EQ(page.preview_label()->property("level").toString(), QStringLiteral("ok"));

    // Nothing is saved in this test, so the preview and the days box must follow the tick itself.
    page.enabled_box()->setChecked(false);
    EXPECT_FALSE(page.days_box()->isEnabled());
    EXPECT_EQ(page.preview_label()->text(), QStringLiteral("هشدار سررسید فاکتورها غیرفعال است."));
    EXPECT_EQ(page.preview_label()->property("level").toString(), QStringLiteral("warning"));
}

TEST(SettingsPage, SaveWritesBothValuesAndConfirms)
{
    auto store = shared_store(QStringLiteral("settings"));
    SettingsPage page(std::make_shared<SettingsService>(store, owner_guard()));
    QString shown;
    // Stands in for the message box, which would otherwise wait for a click, and records it as
    // "title|text".
    ui_seams().information = [&](QWidget*, const QString& title, const QString& text) { shown = title + "|" + text; };
    page.days_box()->setValue(30);
    // Switching the alert off disables the days box but must not lose its value: 30 is still
    // written, and the second page below shows it.
    page.enabled_box()->setChecked(false);
    page.save();
    // The lambda refers to the local `shown`, so it has to be removed before the test returns.
    reset_ui_seams();
    EXPECT_EQ(shown, QStringLiteral("تنظیمات|تنظیمات هشدار سررسید ذخیره شد."));
    EXPECT_EQ(store->get_setting(QStringLiteral("invoice_due_alert_enabled")), QStringLiteral("0"));
    EXPECT_EQ(store->get_setting(QStringLiteral("invoice_due_alert_days")), QStringLiteral("30"));

    // A new page and a new service over the same store, so the values can come only from what was
    // saved.
    SettingsPage again(std::make_shared<SettingsService>(store, owner_guard()));
    EXPECT_FALSE(again.enabled_box()->isChecked());
    EXPECT_EQ(again.days_box()->value(), 30);
}

TEST(SettingsPage, TheDaysBoxShowsItsWholeTextInTheApplicationsLook)
{
    apply_application_look(*qApp);
    SettingsPage page(std::make_shared<SettingsService>(shared_store(QStringLiteral("settings-look")), owner_guard()));
    // The page is laid out 1059 and then 1495 pixels wide.
    for (const int width : {1284 - 225, 1720 - 225}) {
        SCOPED_TRACE(width);
        page.resize(width, 640);
        page.show();
        // The layout is settled while the events run; the widths measured below would be stale
        // without it.
        QApplication::processEvents();
        // A spin box draws its text in an inner line edit. That field's width is the room the text
        // really has, less than the box's own.
        auto* field = page.days_box()->findChild<QLineEdit*>();
        ASSERT_TRUE(field);
        for (const int days : {7, 90}) {
            page.days_box()->setValue(days);
            const QString shown = page.days_box()->text();
            // text() includes the suffix, so for 7 the whole text is "۷ روز".
            EXPECT_EQ(shown, fa(days) + QStringLiteral(" روز"));
            // The inner field keeps a few pixels of its own margins around the text.
            EXPECT_GE(field->width() - 6, field->fontMetrics().horizontalAdvance(shown)) << days;
        }
    }
    // Left on, the sheet would also style the widgets of tests that run later in the same process.
    qApp->setStyleSheet(QString());
}

// The days box draws its frame, enabled or not, like the other framed fields.
TEST(SettingsPage, TheDaysBoxDrawsItsFrameEnabledOrNot)
{
    apply_application_look(*qApp);
    SettingsPage page(std::make_shared<SettingsService>(shared_store(QStringLiteral("settings-frame")), owner_guard()));
    page.resize(1100, 640);
    page.show();
    QApplication::processEvents();
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on);
        page.enabled_box()->setChecked(on);
        QApplication::processEvents();
        QSpinBox* box = page.days_box();
        // The page under the box, so that a box that draws nothing shows the card's white.
        const QImage image = page.grab(QRect(box->mapTo(&page, QPoint(0, 0)), box->size())).toImage();
        // The middle of the top edge, away from the rounded corners and the step buttons.
        const QColor edge = image.pixelColor(image.width() / 2, 0);
        // Lightness runs from 0 to 255. White card showing through a missing frame reads 255 and
        // fails, while a border of #d8d8d8 reads 216 and passes.
        EXPECT_EQ(edge.alpha(), 255);
        EXPECT_LT(edge.lightness(), 230) << edge.name().toStdString();
    }
    qApp->setStyleSheet(QString());
}
