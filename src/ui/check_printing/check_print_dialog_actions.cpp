// The cheque printing dialog's commands: leaf images, storing and resetting
// the template, and printing.

#include "ui/check_printing/check_print_dialog.h"

#include "app/application/services/check_print_service.h"
#include "ui/widgets/ui_seams.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLayoutItem>
#include <QLineEdit>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPixmap>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QStyle>
#include <QToolButton>

#include <cmath>

namespace {
// Titles for the message boxes and guarded calls below: the first for picking an image, the second
// for removing one, the third for storing and printing.
const QString IMAGE_TITLE = QStringLiteral("تصویر چک");
const QString REMOVE_TITLE = QStringLiteral("حذف تصویر");
const QString ACTIONS_PRINT_TITLE = QStringLiteral("چاپ روی چک");

// Style sheet rules that select on a property are matched when the widget is polished, so a
// property changed later shows after the style is taken off and put on again.
void repolish(QWidget* widget)
{
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}
}  // namespace

void CheckPrintDialog::show_image_name()
{
    m_image_name->setText(m_template.image_path.isEmpty() ? QStringLiteral("بدون تصویر") : m_template.image_path);
}

// Redraws the strip of thumbnails from m_template.images. The image commands set image_path before
// calling it, because the mark on the active thumbnail comes from comparing each name with that
// path.
void CheckPrintDialog::rebuild_gallery()
{
    while (QLayoutItem* item = m_gallery_layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_service->drop_missing_images(m_template);
    if (m_template.images.isEmpty()) {
        auto* empty = new QLabel(QStringLiteral("هنوز تصویری ذخیره نشده است"), m_gallery);
        empty->setObjectName(QStringLiteral("checkPrintHint"));
        m_gallery_layout->addWidget(empty);
        m_gallery_layout->addStretch(1);
        return;
    }
    for (const QString& name : m_template.images) {
        auto* thumb = new QToolButton(m_gallery);
        thumb->setObjectName(QStringLiteral("checkTemplateThumb"));
        thumb->setFixedSize(118, 72);
        thumb->setCheckable(true);
        thumb->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        thumb->setIconSize(QSize(92, 42));
        const QImage image = load_leaf_image(m_service->image_file(name));
        // The picture is fitted inside 92 by 42 without distortion: a 200 by 100 image becomes 84
        // by 42. One that cannot be loaded leaves a thumbnail with its name alone.
        if (!image.isNull()) thumb->setIcon(QIcon(QPixmap::fromImage(image.scaled(92, 42, Qt::KeepAspectRatio, Qt::SmoothTransformation))));
        // The label keeps the last twelve characters of the name without its final suffix; the
        // tooltip carries the whole name.
        thumb->setText(QFileInfo(name).completeBaseName().right(12));
        thumb->setToolTip(name);
        const bool active = name == m_template.image_path;
        thumb->setChecked(active);
        // This must be set before repolish, which is what makes the style look at it.
        thumb->setProperty("selected", active);
        repolish(thumb);
        connect(thumb, &QToolButton::clicked, this, [this, name] { select_image(name); });
        m_gallery_layout->addWidget(thumb);
    }
    m_gallery_layout->addStretch(1);
}

// Stores m_template as it stands, so values still in the boxes have to be copied in first, as
// save_template does. The result tells whether the guarded save went through.
bool CheckPrintDialog::persist_template()
{
    return run_guarded(this, ACTIONS_PRINT_TITLE, [this] { m_service->save_template(m_check.account_id, m_template); });
}

void CheckPrintDialog::choose_image()
{
    const QString source = ui_seams().open_file(this, QStringLiteral("انتخاب تصویر نمونه چک"), QString(),
                                                QStringLiteral("Images (*.png *.jpg *.jpeg *.webp *.bmp)"));
    if (source.isEmpty()) return;
    QString name;
    // The image is stored before the template mentions it; when that fails, the template, gallery
    // and preview stay as they were.
    if (!run_guarded(this, IMAGE_TITLE, [&] { name = m_service->store_image(m_check.account_id, source); })) return;
    // A name already listed is not added again, which would give the same image two thumbnails.
    if (!m_template.images.contains(name)) m_template.images.append(name);
    m_template.image_path = name;
    show_image_name();
    rebuild_gallery();
    update_preview();
    persist_template();
}

void CheckPrintDialog::select_image(const QString& name)
{
    // The file may have gone since the gallery was drawn. The active image is then left alone and
    // the gallery is drawn anew.
    if (m_service->image_file(name).isEmpty()) {
        ui_seams().warning(this, IMAGE_TITLE, QStringLiteral("فایل تصویر انتخابشده پیدا نشد."));
        rebuild_gallery();
        return;
    }
    m_template.image_path = name;
    show_image_name();
    rebuild_gallery();
    update_preview();
    persist_template();
}

void CheckPrintDialog::remove_active_image()
{
    if (m_template.image_path.isEmpty()) {
        ui_seams().information(this, IMAGE_TITLE, QStringLiteral("تصویر فعالی انتخاب نشده است."));
        return;
    }
    if (!ui_seams().question(this, REMOVE_TITLE, QStringLiteral("تصویر فعال از قالبهای ذخیرهشده حذف شود؟"))) return;
    // A copy is needed because image_path is changed before the file is deleted by this name.
    const QString removed = m_template.image_path;
    m_template.images.removeAll(removed);
    // The first image left takes over: with A, B and C stored and B active, A becomes active.
    // Removing the last one leaves the path empty.
    m_template.image_path = m_template.images.isEmpty() ? QString() : m_template.images.first();
    // A failed delete is told and the template still lets the image go.
    run_guarded(this, REMOVE_TITLE, [&] { m_service->delete_image(m_check.account_id, removed); });
    show_image_name();
    rebuild_gallery();
    update_preview();
    persist_template();
}

void CheckPrintDialog::save_template()
{
    copy_boxes_into_template();
    if (persist_template())
        ui_seams().information(this, QStringLiteral("قالب چاپ چک"),
                               QStringLiteral("قالب و موقعیت فیلدها برای این حساب بانکی ذخیره شد."));
}

// Puts the default sizes and positions back but keeps the stored images and the active one.
// Nothing is saved here; the defaults stay in memory until a later save.
void CheckPrintDialog::reset_template()
{
    CheckPrintTemplate fresh = DEFAULT_TEMPLATE();
    fresh.images = m_template.images;
    fresh.image_path = m_template.image_path;
    m_template = fresh;
    fill_boxes();
    show_image_name();
    rebuild_gallery();
    fill_amounts();
    update_preview();
}

bool CheckPrintDialog::put_on_leaf(QPrinter& printer)
{
    const QPageSize leaf(QSizeF(m_template.width_mm, m_template.height_mm), QPageSize::Millimeter,
                         QStringLiteral("Check"), QPageSize::ExactMatch);
    // Full page puts the painter's origin at the paper's corner instead of the printable area's,
    // which render_to_printer counts on.
    printer.setFullPage(true);
    const QPageLayout layout(leaf, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    // The size is read back because a printer may keep another page than the one asked for. A
    // refusal yields an invalid size of -1 by -1, which fails the comparison below for a real
    // leaf.
    const QSizeF kept = printer.setPageLayout(layout) ? printer.pageLayout().fullRect(QPageLayout::Millimeter).size() : QSizeF();
    // Half a millimetre allows for rounding: for a leaf 170 mm wide, 169.7 passes and 169.4 is
    // refused.
    if (std::abs(kept.width() - m_template.width_mm) > 0.5 || std::abs(kept.height() - m_template.height_mm) > 0.5) {
        ui_seams().warning(this, ACTIONS_PRINT_TITLE, CHECK_PAGE_SIZE_REFUSED_MESSAGE);
        return false;
    }
    return true;
}

std::unique_ptr<QPrinter> CheckPrintDialog::make_printer()
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (!put_on_leaf(*printer)) return nullptr;
    return printer;
}

void CheckPrintDialog::open_print_preview()
{
    if (!run_guarded(this, PRINT_TITLE, [this] { m_service->require_printing(); })) return;
    // The boxes go into the template before the printer is made, since put_on_leaf takes the page
    // size from it.
    copy_boxes_into_template();
    std::unique_ptr<QPrinter> printer = make_printer();
    if (!printer) return;
    QPrintPreviewDialog dialog(printer.get(), this);
    dialog.setWindowTitle(QStringLiteral("پیشنمایش چاپ چک"));
    dialog.resize(1050, 700);
    // The preview asks for painting whenever it needs its pages anew, so render_to_printer can run
    // several times for one dialog. The printer is declared before the dialog and so outlives it.
    connect(&dialog, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* p) { render_to_printer(p); });
    ui_seams().run_dialog(&dialog);
}

void CheckPrintDialog::print_check()
{
    if (!run_guarded(this, PRINT_TITLE, [this] { m_service->require_printing(); })) return;
    const CheckPrintTexts texts = print_values();
    // An empty text at index 0, 2 or 3 stops the run before a printer is made; the other texts may
    // be blank.
    if (texts[2].isEmpty() || texts[3].isEmpty() || texts[0].isEmpty()) {
        ui_seams().warning(this, QStringLiteral("اطلاعات چاپ"), QStringLiteral("تاریخ، گیرنده و مبلغ به حروف را کامل کنید."));
        return;
    }
    copy_boxes_into_template();
    std::unique_ptr<QPrinter> printer = make_printer();
    if (!printer) return;
    QPrintDialog dialog(printer.get(), this);
    dialog.setWindowTitle(QStringLiteral("انتخاب چاپگر چک"));
    if (ui_seams().run_dialog(&dialog) != QDialog::Accepted) return;
    // The dialog hands the printer its own default paper; the leaf goes back on.
    if (put_on_leaf(*printer)) render_to_printer(printer.get());
}

bool CheckPrintDialog::render_to_printer(QPrinter* printer)
{
    // The fields are drawn by the preview widget, so it is brought up to date before it paints on
    // paper.
    update_preview();
    QPainter painter;
    if (!printer || !painter.begin(printer)) {
        ui_seams().warning(this, ACTIONS_PRINT_TITLE, CHECK_PRINT_NOT_STARTED_MESSAGE);
        return false;
    }
    // One millimetre per millimetre from the page's corner, whatever paper the printer holds.
    const double scale = printer->resolution() / 25.4;
    // At 600 dots per inch the scale is about 23.62 dots per millimetre, so a leaf 170 mm wide
    // spans about 4016 dots.
    const QRectF leaf(QPointF(0, 0), QSizeF(m_template.width_mm, m_template.height_mm) * scale);
    // The scanned leaf goes on paper just when the box is ticked, and is painted first so that the
    // texts lie over it.
    if (m_background->isChecked()) {
        const QImage image = load_leaf_image(active_image_file());
        if (!image.isNull()) painter.drawImage(leaf, image);
    }
    m_preview->draw_fields(painter, leaf, scale, false, false);
    painter.end();
    return true;
}
