// Renders the update centre and the installer dialog in the application's real
// look. The pictures go to KALVENTORA_UPDATE_SHOTS when set (for a person to
// look at), else to a temp folder.

#include "ui/support/screen_shots.h"
#include "support/test_environment.h"
#include "ui/shell/app_startup.h"
#include "ui/cloud/maintenance_page.h"
#include "ui/cloud/update_dialog.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {
void save_update_shot(QWidget& widget, const QString& name) { save_screen(widget, "KALVENTORA_UPDATE_SHOTS", name); }

// Goes through from_json, so the screens get a release the way it is parsed rather than one filled
// in by hand. The notes mix bullet lines with a <b> tag, which lets the picture show what happens
// to markup in them.
ReleaseInfo release()
{
    return ReleaseInfo::from_json(QJsonObject{
        {QStringLiteral("version"), QStringLiteral("1.2.0")},
        {QStringLiteral("mandatory"), true},
        {QStringLiteral("title"), QStringLiteral("بهبود گزارشها و رفع اشکال چاپ چک")},
        {QStringLiteral("release_notes"), QStringLiteral("• گزارش سود و زیان ماهانه سریعتر باز میشود.\n• چاپ چک روی برگه بانک ملت درست شد.\n<b>متن ساده</b>")},
        {QStringLiteral("file_size"), 52428800},
    });
}
}  // namespace

TEST(UpdateScreens, RenderRightToLeftInThePackagedFont)
{
    // The returned family is compared by its start only, so a longer name of the same font passes;
    // a fallback font fails here before the pictures mislead anyone.
    const QString family = apply_application_look(*qApp);
    EXPECT_TRUE(family.startsWith(QStringLiteral("Vazirmatn"))) << family.toStdString();
    // A loopback address keeps any request on this machine.
    const CloudContext cloud{QStringLiteral("https://127.0.0.1:1"), QStringLiteral("t")};
    // Only the width goes into the file names, so two sizes of equal width would overwrite each
    // other's picture.
    for (const QSize& size : {QSize(1141, 702), QSize(1695, 1014)}) {
        MaintenancePage offered(cloud, release());
        offered.resize(size);
        save_update_shot(offered, QStringLiteral("update-centre-offered-%1").arg(size.width()));
        // Right to left: the card's title stands right of the check button.
        const QLabel* title = offered.findChild<QLabel*>(QStringLiteral("dashboardPanelTitle"));
        const QPushButton* check = offered.check_button();
        EXPECT_GT(title->mapTo(&offered, QPoint()).x(), check->mapTo(&offered, QPoint()).x());
        // No release at all gives the other state of the page, the one without an offer.
        MaintenancePage current(CloudContext{}, std::nullopt);
        current.resize(size);
        save_update_shot(current, QStringLiteral("update-centre-current-%1").arg(size.width()));
    }
    UpdateDialog dialog(release(), cloud);
    save_update_shot(dialog, QStringLiteral("update-dialog"));
    // mapTo puts both buttons in the dialog's own coordinates, whatever their parents are. With
    // the next check it gives download < cancel < half the width, so the pair starts in the left
    // half.
    EXPECT_GT(dialog.cancel_button()->mapTo(&dialog, QPoint()).x(), dialog.download_button()->mapTo(&dialog, QPoint()).x());
    EXPECT_LT(dialog.cancel_button()->mapTo(&dialog, QPoint()).x(), dialog.width() / 2);
}
