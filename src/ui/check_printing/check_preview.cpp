/*
 * Paints the cheque leaf with its fields and lets the user move them. Each paint fits the leaf to
 * the widget and leaves behind the scale, leaf rectangle, hit areas and shown widths, which the
 * mouse code and move_field read until the next paint. Dragging and the arrow keys both end in
 * move_field, which limits the place in millimetres, emits fieldMoved and asks for a repaint.
 * draw_fields turns millimetres into painter units; with `preview` false it leaves that stored
 * state alone.
 */
#include "ui/check_printing/check_preview.h"

#include <QFontMetricsF>
#include <QImageReader>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace {
const QColor INK(QStringLiteral("#172033"));
const QColor SELECTION(QStringLiteral("#3474E5"));
// LRE or RLE opens a run of fixed direction and PDF closes it, whatever characters the text itself
// begins with.
const QChar LRE(0x202A);
const QChar RLE(0x202B);
const QChar PDF(0x202C);
// AlignAbsolute keeps right meaning right; without it right-to-left text would turn AlignRight
// into the left edge.
constexpr Qt::Alignment TEXT_ALIGNMENT = Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter;

// 12.34 becomes 12.3, the one decimal the dialog's boxes hold.
double tenth(double value) { return std::round(value * 10.0) / 10.0; }
}  // namespace

QImage load_leaf_image(const QString& path)
{
    if (path.isEmpty()) return {};
    QImageReader reader(path);
    return reader.read();
}

CheckPreview::CheckPreview(QWidget* parent)
    : QWidget(parent), m_template(DEFAULT_TEMPLATE())
{
    setObjectName(QStringLiteral("checkPrintPreview"));
    setMinimumSize(720, 390);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
}

void CheckPreview::update_content(const CheckPrintTemplate& layout, const CheckPrintTexts& texts, const QString& image_file)
{
    m_template = layout;
    m_texts = texts;
    // The dialog calls this on each text edit, so the image is decoded again only for a new path.
    if (image_file != m_image_file) {
        m_image_file = image_file;
        m_image = load_leaf_image(image_file);
    }
    update();
}

// `scale` is painter units per millimetre. A field without text is skipped, so after a paint it
// has no hit area and a shown width of 0.
void CheckPreview::draw_fields(QPainter& painter, const QRectF& leaf, double scale, bool preview, bool selectable)
{
    const auto& labels = FIELD_LABELS();
    for (int i = 0; i < kCheckPrintFieldCount; ++i) {
        const QString& text = m_texts[std::size_t(i)];
        if (text.isEmpty()) continue;
        const CheckPrintField& field = m_template.fields[std::size_t(i)];
        double x = leaf.left() + (field.x + m_template.offset_x) * scale;
        const double y = leaf.top() + (field.y + m_template.offset_y) * scale;

        QFont font(m_template.font_family.isEmpty() ? this->font().family() : m_template.font_family);
        // With `preview` false the point size is used as it is; in the preview it grows with the
        // leaf, so 12 pt at scale 7.6 is drawn at 24 pt. Neither goes below 5.5.
        font.setPointSizeF(std::max(5.5, field.font * (preview ? scale / 3.8 : 1.0)));
        font.setBold(labels[std::size_t(i)].bold);
        const QFontMetricsF metrics(font, painter.device());
        const double advance = metrics.horizontalAdvance(text);

        const double max_width = field.width * scale;
        double width = max_width;
        // The box shrinks to its text but keeps its right edge. With 80 mm at scale 4 the limit is
        // 320 units; text 148 wide needs 160, so x moves right by 160 and the shown width is
        // recorded as 40 mm.
        if (field.auto_width) {
            width = std::min(max_width, std::max(18.0 * scale, advance + 12.0));
            x += max_width - width;
        }
        if (preview) m_effective_width[std::size_t(i)] = width / std::max(0.001, scale);

        double height = std::max(7.0 * scale, metrics.height() + 6.0);
        // Text too long for the full width wraps, and the box grows to hold its lines; a field of
        // fixed width keeps its one-line height.
        if (field.auto_width && advance + 12.0 > max_width) {
            const QRectF wrapped = metrics.boundingRect(QRectF(0, 0, width, m_template.height_mm * scale),
                                                        Qt::AlignRight | Qt::AlignTop | Qt::TextWordWrap, text);
            height = std::max(height, wrapped.height() + 6.0);
        }
        // The field's y is its middle line, so a taller box grows equally up and down.
        const QRectF box(x, y - height / 2.0, width, height);

        if (preview && selectable) {
            const QRectF hit = box.adjusted(-4, -3, 4, 3);
            m_hit[std::size_t(i)] = hit;
            if (i == m_selected) {
                QColor fill = SELECTION;
                fill.setAlpha(24);
                QPen border(SELECTION, 1.4, Qt::DashLine);
                painter.setPen(border);
                painter.setBrush(fill);
                painter.drawRoundedRect(hit, 3, 3);
                painter.setBrush(Qt::NoBrush);
                painter.setPen(QColor(QStringLiteral("#2E6BD2")));
                QFont caption = this->font();
                painter.setFont(caption);
                painter.drawText(QRectF(hit.left(), hit.top() - 1 - 18, 100, 18),
                                 Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter, labels[std::size_t(i)].label);
            }
        }

        const bool ltr = labels[std::size_t(i)].left_to_right;
        QTextOption option(TEXT_ALIGNMENT);
        option.setWrapMode(QTextOption::WordWrap);
        option.setTextDirection(ltr ? Qt::LeftToRight : Qt::RightToLeft);
        // Set after the selection frame, which leaves its own font and pen on the painter.
        painter.setFont(font);
        painter.setPen(INK);
        painter.drawText(box, (ltr ? LRE : RLE) + text + PDF, option);
    }
}

void CheckPreview::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.fillRect(rect(), QColor(QStringLiteral("#EEF2F6")));
    const QRectF available = QRectF(rect()).adjusted(24, 24, -24, -24);
    // The smaller ratio keeps the whole leaf visible and in proportion: a 720 by 390 widget leaves
    // 672 by 342, so a 168 by 76 mm leaf gets min(4, 4.5) = 4 units per millimetre.
    m_scale = std::min(available.width() / m_template.width_mm, available.height() / m_template.height_mm);
    const QSizeF size(m_template.width_mm * m_scale, m_template.height_mm * m_scale);
    m_leaf = QRectF(available.center() - QPointF(size.width() / 2.0, size.height() / 2.0), size);
    // Cleared first, or a field whose text was just emptied could still be clicked at its old
    // place.
    m_hit.fill(QRectF());
    m_effective_width.fill(0.0);

    painter.fillRect(m_leaf, Qt::white);
    if (!m_image.isNull()) {
        painter.drawImage(m_leaf, m_image);
    } else {
        painter.setPen(QPen(QColor(QStringLiteral("#B8C3D0")), 1, Qt::DashLine));
        painter.drawRect(m_leaf);
        painter.setPen(QColor(QStringLiteral("#A0ACBA")));
        painter.drawText(m_leaf, Qt::AlignCenter, QStringLiteral("تصویر نمونه چک انتخاب نشده است"));
    }
    draw_fields(painter, m_leaf, m_scale, true, true);
}

int CheckPreview::field_at(const QPointF& position) const
{
    // Later fields are painted over earlier ones, so the search runs from the topmost down.
    for (int i = kCheckPrintFieldCount - 1; i >= 0; --i)
        if (m_hit[std::size_t(i)].contains(position)) return i;
    return -1;
}

QPointF CheckPreview::to_leaf_mm(const QPointF& position) const
{
    return (position - m_leaf.topLeft()) / std::max(0.001, m_scale);
}

void CheckPreview::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_selected = field_at(event->position());
    m_dragging = m_selected >= 0;
    setFocus(Qt::MouseFocusReason);
    if (m_selected >= 0) {
        const CheckPrintField& field = m_template.fields[std::size_t(m_selected)];
        // Keeps the field from jumping to the pointer. Pressed at 50 mm with x 40 and offset 2,
        // the grab is 8; at 55 mm the field goes to 55 - 2 - 8 = 45.
        m_grab = to_leaf_mm(event->position()) -
                 QPointF(field.x + m_template.offset_x, field.y + m_template.offset_y);
        setCursor(Qt::ClosedHandCursor);
        Q_EMIT fieldSelected(QLatin1String(FIELD_LABELS()[std::size_t(m_selected)].key));
    }
    update();
}

void CheckPreview::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragging && m_selected >= 0) {
        const QPointF at = to_leaf_mm(event->position());
        move_field(m_selected, at.x() - m_template.offset_x - m_grab.x(), at.y() - m_template.offset_y - m_grab.y());
        return;
    }
    setCursor(field_at(event->position()) >= 0 ? Qt::OpenHandCursor : Qt::ArrowCursor);
}

void CheckPreview::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_dragging) {
        m_dragging = false;
        setCursor(Qt::OpenHandCursor);
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void CheckPreview::keyPressEvent(QKeyEvent* event)
{
    const double step = event->modifiers().testFlag(Qt::ShiftModifier) ? 2.0 : 0.5;
    double dx = 0;
    double dy = 0;
    switch (event->key()) {
    case Qt::Key_Left: dx = -step; break;
    case Qt::Key_Right: dx = step; break;
    case Qt::Key_Up: dy = -step; break;
    case Qt::Key_Down: dy = step; break;
    default: QWidget::keyPressEvent(event); return;
    }
    if (m_selected < 0) return;
    const CheckPrintField& field = m_template.fields[std::size_t(m_selected)];
    move_field(m_selected, field.x + dx, field.y + dy);
}

void CheckPreview::move_field(int index, double x, double y)
{
    if (index < 0 || index >= kCheckPrintFieldCount) return;
    CheckPrintField& field = m_template.fields[std::size_t(index)];
    // The unused left part of an auto-width field may leave the leaf, so that its text can reach
    // the left edge. With width 80 and 50 shown, 30 is hidden, and on a 170 mm leaf x runs from
    // -30 to 90.
    const double hidden = field.auto_width ? std::max(0.0, field.width - m_effective_width[std::size_t(index)]) : 0.0;
    // The inner max keeps the upper bound from falling below the lower one when a field is wider
    // than the leaf; std::clamp is undefined for reversed bounds.
    field.x = tenth(std::clamp(x, -hidden, std::max(-hidden, m_template.width_mm - field.width)));
    field.y = tenth(std::clamp(y, 0.0, m_template.height_mm));
    Q_EMIT fieldMoved(QLatin1String(FIELD_LABELS()[std::size_t(index)].key), field.x, field.y);
    update();
}
