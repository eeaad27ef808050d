#pragma once
// The cheque leaf as the user calibrates it: the scanned leaf under the
// printable fields, which are dragged with the mouse or nudged with the arrow
// keys. Its one drawing routine serves the preview, the print preview and the
// printer alike, so what is calibrated is what prints.

#include "app/domain/check_print_template.h"

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QWidget>

#include <array>

class QPainter;

using CheckPrintTexts = std::array<QString, kCheckPrintFieldCount>;  // in FIELD_LABELS order

// Loads a leaf image with the reader's allocation limit in force; null when it does not load.
QImage load_leaf_image(const QString& path);

class CheckPreview : public QWidget {
    Q_OBJECT
public:
    explicit CheckPreview(QWidget* parent = nullptr);

    // Keeps its own copy of the template and texts; `image_file` is the active leaf's path or empty.
    void update_content(const CheckPrintTemplate& layout, const CheckPrintTexts& texts, const QString& image_file);
    void draw_fields(QPainter& painter, const QRectF& leaf, double scale, bool preview, bool selectable = false);

    const CheckPrintTemplate& layout() const { return m_template; }
    int selected_field() const { return m_selected; }
    QRectF hit_area(int field) const { return m_hit[std::size_t(field)]; }
    // Moves a field within the leaf, as dragging and the arrow keys do.
    void move_field(int field, double x, double y);

Q_SIGNALS:
    void fieldMoved(const QString& key, double x, double y);
    void fieldSelected(const QString& key);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int field_at(const QPointF& position) const;
    QPointF to_leaf_mm(const QPointF& position) const;

    CheckPrintTemplate m_template;
    CheckPrintTexts m_texts;
    QString m_image_file;
    QImage m_image;
    QRectF m_leaf;
    double m_scale = 1.0;
    std::array<QRectF, kCheckPrintFieldCount> m_hit;
    std::array<double, kCheckPrintFieldCount> m_effective_width{};
    int m_selected = -1;
    bool m_dragging = false;
    QPointF m_grab;  // mouse less the field's place, in millimetres
};
