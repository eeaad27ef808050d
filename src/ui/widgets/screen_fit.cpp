#include "ui/widgets/screen_fit.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QScrollArea>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace {
// Before a window is mapped its frame is not known; a title bar of a common
// window manager and a thin border are reserved.
const QMargins kExpectedFrame(4, 34, 4, 4);
// A title bar's icon, its close, maximise and minimise buttons and its padding.
constexpr int kTitleBarControls = 150;

QMargins larger_sides(const QMargins& a, const QMargins& b)
{
    return {std::max(a.left(), b.left()), std::max(a.top(), b.top()), std::max(a.right(), b.right()),
            std::max(a.bottom(), b.bottom())};
}
}  // namespace

QMargins window_frame(const QWidget* window)
{
    const QWindow* handle = window->windowHandle();
    return handle ? larger_sides(handle->frameMargins(), kExpectedFrame) : kExpectedFrame;
}

QSize usable_size(const QRect& available, const QMargins& frame)
{
    return {available.width() - frame.left() - frame.right(), available.height() - frame.top() - frame.bottom()};
}

void fit_to_screen(QWidget* window)
{
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect available = screen->availableGeometry();
    const QMargins frame = window_frame(window);
    const QSize room = usable_size(available, frame);
    if (window->minimumWidth() > room.width() || window->minimumHeight() > room.height())
        window->setMinimumSize(window->minimumSize().boundedTo(room));
    if (window->width() > room.width() || window->height() > room.height())
        window->resize(window->size().boundedTo(room));
    // A window's position is that of its frame.
    const QSize framed = window->size().grownBy(frame);
    const int x = std::clamp(window->x(), available.left(), std::max(available.left(), available.right() + 1 - framed.width()));
    const int y = std::clamp(window->y(), available.top(), std::max(available.top(), available.bottom() + 1 - framed.height()));
    if (x != window->x() || y != window->y()) window->move(x, y);
}

int message_box_title_room(const QMessageBox* box)
{
    QFont bold = box->font();
    bold.setBold(true);
    return QFontMetrics(bold).horizontalAdvance(box->windowTitle()) + kTitleBarControls;
}

namespace {
// A message box is as wide as its text, and a short text would leave the
// window system too narrow a title bar for the title: the text's label is
// widened before the box sizes itself on show. A text that is wider already
// keeps its own width; a smaller minimum would stand in for it and cut it.
void widen_for_title(QMessageBox* box)
{
    auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    if (!label) return;
    const int others = box->sizeHint().width() - label->sizeHint().width();
    const int wanted = message_box_title_room(box) - std::max(0, others);
    const int text_width = label->fontMetrics().size(0, label->text()).width();
    if (text_width < wanted && label->minimumWidth() < wanted) label->setMinimumWidth(wanted);
}
}  // namespace

bool ScreenFitFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (auto* box = qobject_cast<QMessageBox*>(widget)) widen_for_title(box);
        const Qt::WindowType type = widget->windowType();
        if (widget->isWindow() && (type == Qt::Window || type == Qt::Dialog)) fit_to_screen(widget);
    }
    return QObject::eventFilter(watched, event);
}

ScreenFitFilter* install_screen_fit(QApplication* app)
{
    auto* filter = new ScreenFitFilter(app);
    app->installEventFilter(filter);
    return filter;
}

QScrollArea* scrolling_form(QWidget* content, QWidget* parent)
{
    auto* area = new QScrollArea(parent);
    area->setObjectName(QStringLiteral("formScroll"));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidget(content);
    return area;
}
