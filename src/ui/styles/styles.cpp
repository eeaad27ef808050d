/*
 * Builds the application's style sheet from three embedded resources. The first APP_STYLE() call
 * registers the resources, joins the files and fills in the arrow path, then keeps the text for
 * later calls; app_style_sheet() works on a copy of it and puts the font family in.
 */
#include "ui/styles/styles.h"

#include <QFile>
#include <QStringList>

#include <stdexcept>

const QString APP_FONT_PLACEHOLDER = QStringLiteral("__APP_FONT__");
const QString DROPDOWN_ARROW_PLACEHOLDER = QStringLiteral("__DROPDOWN_ARROW__");
const QString DROPDOWN_ARROW_RESOURCE = QStringLiteral(":/ui/assets/chevron-down.svg");

// Stands outside the namespace below because Q_INIT_RESOURCE declares an external function and
// would not link from inside one.
static void init_style_resources()
{
    // The sheet lives in a static library, so its resources are registered by hand.
    Q_INIT_RESOURCE(styles);
}

namespace {

// Order matters: between rules of equal specificity, the later sheet wins.
const QStringList SHEET_FILES = {
    QStringLiteral(":/ui/styles/common.qss"),
    QStringLiteral(":/ui/styles/screens_shell_accounts_purchasing.qss"),
    QStringLiteral(":/ui/styles/screens_sales_reports_cloud.qss"),
};

QString read_sheet(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("missing style sheet resource " + path.toStdString());
    return QString::fromUtf8(file.readAll());
}

QString load_app_style()
{
    init_style_resources();
    QStringList parts;
    for (const QString& path : SHEET_FILES) parts << read_sheet(path);
    QString sheet = parts.join(QLatin1Char('\n'));
    sheet.replace(DROPDOWN_ARROW_PLACEHOLDER, DROPDOWN_ARROW_RESOURCE);
    return sheet;
}

}  // namespace

const QString& APP_STYLE()
{
    // If loading throws, the static stays uninitialised and the next call tries again.
    static const QString sheet = load_app_style();
    return sheet;
}

QString app_style_sheet(const QString& font_family)
{
    // A family name never legitimately holds a quote; dropping them keeps the sheet well-formed.
    QString family = font_family;
    family.remove(QLatin1Char('"'));
    family.remove(QLatin1Char('\\'));
    return QString(APP_STYLE()).replace(APP_FONT_PLACEHOLDER, family);
}
