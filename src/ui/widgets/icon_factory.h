#pragma once
// Line icons of the navigation, drawn in code so they look the same everywhere.

#include <QIcon>
#include <QList>
#include <QString>

class QPainter;

extern const QList<int> ICON_SIZES;  // 16, 20, 24, 32, 48, 64

// The pen width for an image of the given size: the larger of 1.35 and size / 13.
double icon_stroke_width(int size);

// A new icon of six images; a name not known gives a plain circle.
QIcon app_icon(const QString& name, const QString& color = QStringLiteral("#536177"));

// Draws one figure with the painter's pen for an image of `size` pixels.
void draw_icon_figure(QPainter& painter, const QString& name, int size);
