/*
 * Draws the program's icons as line figures instead of loading image files. app_icon prepares a
 * transparent image and a pen for each size, then draw_icon_figure looks the name up in a table of
 * drawing functions and runs the match through a Grid, which scales its coordinates to the image.
 * Figures set no colour or width themselves; they use the pen already on the painter.
 */
#include "ui/widgets/icon_factory.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QLineF>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPixmap>
#include <QPolygonF>
#include <QRectF>

#include <algorithm>
#include <functional>

const QList<int> ICON_SIZES = {16, 20, 24, 32, 48, 64};

namespace {

// Figures are drawn on a 24 by 24 grid scaled to the image.
class Grid {
public:
    // At size 48 the scale is 2, so grid point 12 lands on pixel 24, the middle. The painter is
    // held by reference and must outlive the grid.
    Grid(QPainter& painter, int size) : m_painter(painter), m_scale(size / 24.0) {}

    void line(double x1, double y1, double x2, double y2)
    {
        m_painter.drawLine(QLineF(x1 * m_scale, y1 * m_scale, x2 * m_scale, y2 * m_scale));
    }
    void rounded(double x, double y, double w, double h, double radius)
    {
        m_painter.drawRoundedRect(rect(x, y, w, h), radius * m_scale, radius * m_scale);
    }
    void ellipse(double x, double y, double w, double h) { m_painter.drawEllipse(rect(x, y, w, h)); }
    // Angles are in sixteenths of a degree, counted anticlockwise from three o'clock, and are not
    // scaled: 2880 is 180 degrees, a half turn.
    void arc(double x, double y, double w, double h, int start16, int span16)
    {
        m_painter.drawArc(rect(x, y, w, h), start16, span16);
    }
    void polygon(const QList<QPointF>& points)
    {
        QPolygonF scaled;
        for (const QPointF& p : points) scaled << p * m_scale;
        // The outline is closed from the last point to the first, so three points are enough for a
        // triangle.
        m_painter.drawPolygon(scaled);
    }

private:
    QRectF rect(double x, double y, double w, double h) const
    {
        return QRectF(x * m_scale, y * m_scale, w * m_scale, h * m_scale);
    }

    QPainter& m_painter;
    double m_scale;
};

// Shared by "withdraw" and "exit"; the shaft and both head strokes meet at (22, 12).
void door_arrow(Grid& g)
{
    g.line(10, 12, 22, 12);
    g.line(18, 8, 22, 12);
    g.line(18, 16, 22, 12);
}

void sheet(Grid& g)
{
    g.rounded(5, 3, 14, 18, 1.5);
    g.line(8, 8, 16, 8);
    g.line(8, 12, 16, 12);
    g.line(8, 16, 13, 16);
}

void bar_chart(Grid& g)
{
    g.line(4, 20, 21, 20);
    // Height and top change together so that the bars share a foot: 12 + 6, 7 + 11 and 4 + 14 all
    // give 18, two units above the base line.
    g.rounded(5, 12, 3, 6, 0.6);
    g.rounded(11, 7, 3, 11, 0.6);
    g.rounded(17, 4, 3, 14, 0.6);
}

using Figure = std::function<void(Grid&)>;

const QHash<QString, Figure>& figures()
{
    // Built on the first call and reused for later icons; a new figure needs only an entry here.
    static const QHash<QString, Figure> table = {
        {QStringLiteral("dashboard"), [](Grid& g) {
             // Four tiles of 7 span 4 to 11 and 13 to 20, leaving a gap of 2 between them and a
             // margin of 4 around.
             for (double x : {4.0, 13.0})
                 for (double y : {4.0, 13.0}) g.rounded(x, y, 7, 7, 1.3);
         }},
        {QStringLiteral("accounts"), [](Grid& g) {
             g.rounded(3, 6, 18, 13, 2);
             g.line(3, 10, 21, 10);
             g.ellipse(16, 13, 2, 2);
         }},
        {QStringLiteral("invoice"), sheet},
        {QStringLiteral("purchase"), sheet},
        {QStringLiteral("checks"), [](Grid& g) {
             g.rounded(3, 6, 18, 12, 1.8);
             g.line(6, 12, 9, 15);
             g.line(9, 15, 14, 9);
             g.line(16, 14, 19, 14);
         }},
        {QStringLiteral("expenses"), [](Grid& g) {
             g.rounded(3, 7, 18, 13, 2);
             g.rounded(14, 11, 7, 5, 1.2);
             g.line(6, 7, 16, 4);
         }},
        {QStringLiteral("sales"), bar_chart},
        {QStringLiteral("reports"), bar_chart},
        {QStringLiteral("bank"), [](Grid& g) {
             g.polygon({{3, 8}, {12, 3}, {21, 8}});
             g.line(4, 20, 20, 20);
             g.line(5, 17, 19, 17);
             for (double x : {7.0, 12.0, 17.0}) g.line(x, 9, x, 16);
         }},
        {QStringLiteral("withdraw"), [](Grid& g) {
             g.rounded(4, 4, 13, 16, 2);
             door_arrow(g);
         }},
        {QStringLiteral("ledger"), [](Grid& g) {
             g.rounded(4, 3, 16, 18, 1.5);
             for (double y : {8.0, 12.0, 16.0}) {
                 // Shifting up by 0.6, half the dot's height, centres the dot on its line.
                 g.ellipse(7, y - 0.6, 1.2, 1.2);
                 g.line(10, y, 17, y);
             }
         }},
        {QStringLiteral("company"), [](Grid& g) {
             g.rounded(4, 7, 10, 14, 1);
             g.rounded(14, 11, 6, 10, 1);
             const QList<QPointF> windows = {{7, 10}, {11, 10}, {7, 14}, {11, 14}, {17, 14}, {17, 17}};
             for (const QPointF& w : windows) g.ellipse(w.x(), w.y(), 0.8, 0.8);
         }},
        {QStringLiteral("support"), [](Grid& g) {
             // Starts at 25 degrees and spans 130, ending at 155, so the arc is symmetrical about
             // the top.
             g.arc(4, 4, 16, 16, 400, 2080);
             g.rounded(3, 11, 4, 7, 1.5);
             g.rounded(17, 11, 4, 7, 1.5);
             g.line(17, 19, 13, 21);
             g.line(13, 21, 11, 21);
         }},
        {QStringLiteral("settings"), [](Grid& g) {
             const QList<QPointF> knobs = {{9, 6}, {15, 12}, {7, 18}};
             for (const QPointF& k : knobs) {
                 g.line(4, k.y(), 20, k.y());
                 // Knob points are centres, so half the diameter of 3 is taken off to get the
                 // corner that ellipse() expects.
                 g.ellipse(k.x() - 1.5, k.y() - 1.5, 3, 3);
             }
         }},
        {QStringLiteral("update"), [](Grid& g) {
             // Runs from 35 degrees through 275 to 310, leaving an opening of 85 degrees on the
             // right.
             g.arc(4, 4, 16, 16, 560, 4400);
             g.line(17, 4, 21, 5);
             g.line(21, 5, 20, 9);
         }},
        {QStringLiteral("backup"), [](Grid& g) {
             // The upper half of an ellipse whose middle lies at 8 + 5.5 = 13.5, which is where
             // the two side lines take over.
             g.arc(3, 8, 18, 11, 0, 2880);
             g.line(3, 13.5, 3, 18);
             g.line(3, 18, 21, 18);
             g.line(21, 18, 21, 13.5);
             g.line(12, 20, 12, 11);
             g.line(9, 14, 12, 11);
             g.line(15, 14, 12, 11);
         }},
        {QStringLiteral("help"), [](Grid& g) {
             g.ellipse(3, 3, 18, 18);
             g.arc(8, 6, 8, 7, 160, 2480);
             g.line(12, 13, 12, 15);
             g.ellipse(11.5, 18, 1, 1);
         }},
        {QStringLiteral("exit"), [](Grid& g) {
             g.rounded(4, 4, 11, 16, 1.5);
             door_arrow(g);
         }},
    };
    return table;
}

void fallback_circle(Grid& g)
{
    g.ellipse(5, 5, 14, 14);
}

}  // namespace

double icon_stroke_width(int size)
{
    // The floor keeps small icons visible: 16 / 13 is about 1.23 and is raised to 1.35, while 20 /
    // 13, about 1.54, already passes it.
    return std::max(1.35, size / 13.0);
}

void draw_icon_figure(QPainter& painter, const QString& name, int size)
{
    Grid grid(painter, size);
    const auto& table = figures();
    const auto it = table.constFind(name);
    // An unknown name still yields a visible icon, a plain circle, and raises no error.
    if (it == table.cend())
        fallback_circle(grid);
    else
        (*it)(grid);
}

QIcon app_icon(const QString& name, const QString& color)
{
    QIcon icon;
    const QColor pen_color(color);
    for (int size : ICON_SIZES) {
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds uninitialised pixels, so it must be cleared before drawing.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(pen_color, icon_stroke_width(size), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        draw_icon_figure(painter, name, size);
        // Painting is finished before the image is copied into a pixmap.
        painter.end();
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}
