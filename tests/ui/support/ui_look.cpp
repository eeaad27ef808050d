/*
 * Helpers for tests that judge how widgets look: loading the fonts, catching Qt's messages,
 * reading a pixel and telling whether a widget can be seen.
 */
#include "ui/support/ui_look.h"

#include "app/core/paths.h"
#include "ui/shell/app_startup.h"

#include <QAbstractScrollArea>
#include <QDir>
#include <QFontDatabase>
#include <QImage>
#include <QPixmap>
#include <QWidget>

namespace {
// Qt's message handler is a plain function without state, so the messages live here, shared by all
// collectors. Keep one collector alive at a time.
QStringList g_messages;
QtMessageHandler g_previous = nullptr;

void collect(QtMsgType, const QMessageLogContext&, const QString& message)
{
    g_messages << message;
}
}  // namespace

QString load_packaged_font()
{
    static const QString family = [] {
        QString first;
        const QDir folder(resource_path({QStringLiteral("assets"), QStringLiteral("fonts")}));
        for (const QString& file : folder.entryList({QStringLiteral("Vazirmatn-FD-*.ttf")}, QDir::Files)) {
            const int id = QFontDatabase::addApplicationFont(folder.filePath(file));
            const QStringList families = QFontDatabase::applicationFontFamilies(id);
            // A font that fails to load yields no families and is passed over; the result is empty
            // if none loads.
            if (first.isEmpty() && !families.isEmpty()) first = families.first();
        }
        // The sheet falls back to it for the symbols the typeface lacks, "＋" among them.
        QFontDatabase::addApplicationFont(folder.filePath(SYMBOL_FONT_FILE));
        return first;
    }();
    return family;
}

QtMessageCollector::QtMessageCollector()
{
    g_messages.clear();
    g_previous = qInstallMessageHandler(collect);
}

QtMessageCollector::~QtMessageCollector()
{
    // Puts back the handler that was active before.
    qInstallMessageHandler(g_previous);
}

QStringList QtMessageCollector::messages() const
{
    return g_messages;
}

QStringList QtMessageCollector::messages_containing(const QString& part) const
{
    return g_messages.filter(part);
}

QColor pixel_of(QWidget* widget, int x, int y)
{
    // Renders anew on each call; x and y count pixels of the image.
    return widget->grab().toImage().pixelColor(x, y);
}

bool in_sight(const QWidget* widget)
{
    if (!widget->isVisible()) return false;
    const QWidget* window = widget->window();
    const QRect area(widget->mapTo(window, QPoint(0, 0)), widget->size());
    // Partly cut off counts as out of sight: in a viewport 600 high, a widget at 580 with height
    // 40 ends at 620 and fails.
    if (!window->rect().contains(area)) return false;
    for (const QWidget* parent = widget->parentWidget(); parent && parent != window; parent = parent->parentWidget()) {
        const auto* scroller = qobject_cast<const QAbstractScrollArea*>(parent);
        if (!scroller) continue;
        // Every scroll area on the way up is checked, since an inner one may show the widget while
        // an outer one has scrolled it away.
        const QRect seen(scroller->viewport()->mapTo(window, QPoint(0, 0)), scroller->viewport()->size());
        if (!seen.contains(area)) return false;
    }
    return true;
}
