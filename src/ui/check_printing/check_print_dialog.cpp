/*
 * Lets the user fill in and calibrate one cheque before it is printed. m_template is the working
 * layout: it is loaded for the cheque's account, shown in the number boxes and copied to the
 * preview by update_preview. An edited box is copied into the template and then sent to the
 * preview, while a field dragged there comes back through field_moved into the template and its
 * boxes. The printed texts live in the line edits and are gathered by print_values. Filling boxes
 * from code must stay silent, or half-filled boxes would overwrite the template.
 */
#include "ui/check_printing/check_print_dialog.h"

#include "app/application/services/check_print_service.h"
#include "app/core/errors.h"
#include "app/core/formatting.h"
#include "app/core/persian_numbers.h"
#include "ui/widgets/decimal_spin_box.h"
#include "ui/widgets/dialog_parts.h"
#include "ui/widgets/form_widgets.h"
#include "ui/widgets/ui_seams.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

const QString CHECK_PRINT_NOT_STARTED_MESSAGE = QStringLiteral("چاپ آغاز نشد؛ چاپگر انتخابشده را بررسی کنید.");
const QString CHECK_PAGE_SIZE_REFUSED_MESSAGE = QStringLiteral("اندازه برگه چک را چاپگر نپذیرفت؛ چاپ انجام نشد.");

namespace {
const QString PRINT_TITLE = QStringLiteral("چاپ روی چک");
// Positions in a row of m_field_boxes; the calibration headings follow the same order, one column
// further on because the field's name comes first.
enum PlacementColumn { kX, kY, kWidth, kFont };

QDoubleSpinBox* number_box(double low, double high, const QString& suffix, QWidget* parent)
{
    auto* box = new DecimalSpinBox(parent);
    box->setRange(low, high);
    box->setDecimals(1);
    box->setSingleStep(0.5);
    box->setSuffix(suffix);
    return box;
}

// The upper bound picks the unit: 130 gives millimetres, 22 gives points. A point size allowed
// above 30 would be labelled as millimetres.
QDoubleSpinBox* size_box(double low, double high, QWidget* parent)
{
    return number_box(low, high, high > 30 ? QStringLiteral(" mm") : QStringLiteral(" pt"), parent);
}

// setValue would otherwise emit valueChanged and run boxes_changed, which copies all boxes at
// once. While fill_boxes is still at the width, that would replace the template's other values
// with what the unfilled boxes hold.
void set_quietly(QDoubleSpinBox* box, double value)
{
    const QSignalBlocker block(box);
    box->setValue(value);
}

// The dialog runs right to left, so dates, amounts and numbers need their own direction, and
// AlignAbsolute fixes the side they stand on.
QLineEdit* text_field(bool left_to_right, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setLayoutDirection(left_to_right ? Qt::LeftToRight : Qt::RightToLeft);
    field->setAlignment((left_to_right ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignAbsolute | Qt::AlignVCenter);
    return field;
}

// Returns the framed section and, through `body`, the layout to which the caller adds its rows
// below the title.
QFrame* section(const QString& title, QWidget* parent, QVBoxLayout*& body)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("checkPrintSection"));
    body = new QVBoxLayout(frame);
    body->setContentsMargins(16, 14, 16, 14);
    body->setSpacing(10);
    body->addWidget(make_label(title, "actionsTitle", frame));
    return frame;
}
}  // namespace

CheckPrintDialog::CheckPrintDialog(std::shared_ptr<CheckPrintService> service, const ManagedCheck& check, QWidget* parent)
    : QDialog(parent), m_service(std::move(service)), m_check(check)
{
    setObjectName(QStringLiteral("checkPrintDialog"));
    setWindowTitle(QStringLiteral("چاپ چک ") + m_check.check_number);
    setLayoutDirection(Qt::RightToLeft);
    setModal(true);
    setMinimumSize(1120, 700);
    resize(1320, 790);
    // The defaults come first: if load_template throws, the assignment never happens and the
    // dialog still has a usable layout.
    m_template = DEFAULT_TEMPLATE();
    run_guarded(this, PRINT_TITLE, [this] { m_template = m_service->load_template(m_check.account_id); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 18, 22, 18);
    layout->setSpacing(12);
    auto* head = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->addWidget(make_label(QStringLiteral("چاپ روی چک شماره ") + m_check.check_number, "dialogTitle", this));
    titles->addWidget(make_label(m_check.bank_name + QStringLiteral(" • ") + m_check.account_name +
                                     QStringLiteral(" • مبلغ ثبتشده ") + money(m_check.amount) + QStringLiteral(" ریال"),
                                 "dialogHint", this));
    head->addLayout(titles);
    head->addStretch(1);
    QPushButton* close = make_button(QStringLiteral("بستن"), "secondaryButton", this);
    head->addWidget(close);
    layout->addLayout(head);

    auto* body = new QHBoxLayout;
    body->setSpacing(14);
    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("checkPrintPanel"));
    auto* panel_layout = new QVBoxLayout(panel);
    panel_layout->setContentsMargins(14, 12, 14, 12);
    panel_layout->addWidget(make_label(QStringLiteral("پیشنمایش جانمایی روی چک"), "actionsTitle", panel));
    // Created before the sections, because build_data_section already ends in a call to
    // update_preview.
    m_preview = new CheckPreview(panel);
    panel_layout->addWidget(m_preview, 1);
    panel_layout->addWidget(make_label(
        QStringLiteral("نوشته را با موس بکشید؛ برای تنظیم دقیق از کلیدهای جهتدار و برای حرکت سریع از Shift + جهت "
                       "استفاده کنید. هنگام چاپ واقعی، پسزمینه را خاموش نگه دارید."),
        "checkPrintHint", panel, true));
    body->addWidget(panel, 3);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("checkPrintSettingsScroll"));
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* settings = new QWidget(scroll);
    settings->setObjectName(QStringLiteral("checkPrintSettings"));
    auto* settings_layout = new QVBoxLayout(settings);
    settings_layout->setContentsMargins(0, 0, 6, 0);
    settings_layout->addWidget(build_data_section());
    settings_layout->addWidget(build_template_section());
    settings_layout->addStretch(1);
    scroll->setWidget(settings);
    body->addWidget(scroll, 2);
    layout->addLayout(body, 1);

    auto* footer = new QHBoxLayout;
    QPushButton* save = make_button(QStringLiteral("ذخیره قالب این حساب"), "secondaryButton", this);
    QPushButton* reset = make_button(QStringLiteral("بازگشت به تنظیمات اولیه"), "secondaryButton", this);
    QPushButton* preview = make_button(QStringLiteral("پیشنمایش چاپ"), "secondaryButton", this);
    QPushButton* print = make_button(QStringLiteral("چاپ روی چک"), "primaryButton", this);
    footer->addWidget(save);
    footer->addWidget(reset);
    footer->addStretch(1);
    footer->addWidget(preview);
    footer->addWidget(print);
    layout->addLayout(footer);
    m_manage_buttons.push_back(save);

    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(save, &QPushButton::clicked, this, &CheckPrintDialog::save_template);
    connect(reset, &QPushButton::clicked, this, &CheckPrintDialog::reset_template);
    connect(preview, &QPushButton::clicked, this, &CheckPrintDialog::open_print_preview);
    connect(print, &QPushButton::clicked, this, &CheckPrintDialog::print_check);
    connect(m_preview, &CheckPreview::fieldMoved, this, &CheckPrintDialog::field_moved);
    connect(m_preview, &CheckPreview::fieldSelected, this, [this](const QString& key) {
        const int index = check_print_field_index(key);
        if (index >= 0) m_preview->setToolTip(QStringLiteral("فیلد انتخابشده: ") + FIELD_LABELS()[std::size_t(index)].label);
    });
    // Saving needs the cheques right; the service refuses it all the same.
    const bool may_save = m_service->can_manage();
    // By now the list holds the remove, add and save buttons. Reset, print preview and print are
    // not in it, so this right does not disable them.
    for (QPushButton* button : m_manage_buttons) button->setEnabled(may_save);

    // The boxes go first, since they may correct the template; the closing update_preview then
    // draws the corrected layout with the finished amounts.
    fill_boxes();
    show_image_name();
    rebuild_gallery();
    fill_amounts();
    update_preview();
}

CheckPrintDialog::~CheckPrintDialog() = default;

QWidget* CheckPrintDialog::build_data_section()
{
    QVBoxLayout* body = nullptr;
    QFrame* frame = section(QStringLiteral("اطلاعات قابل چاپ"), this, body);
    m_unit = new ModernComboBox(frame);
    // The first item becomes current as it is added. The signal is connected further down, so
    // fill_amounts does not run before the amount fields exist.
    m_unit->addItem(QStringLiteral("ریال"));
    m_date = text_field(true, frame);
    m_date->setText(m_check.due_date);
    m_date_words = text_field(false, frame);
    m_payee = text_field(false, frame);
    m_payee->setText(m_check.company_name);
    m_amount_numeric = text_field(true, frame);
    m_amount_numeric->setReadOnly(true);
    m_amount_words = text_field(false, frame);
    m_reason = text_field(false, frame);
    m_reason->setText(m_check.invoice_numbers.trimmed().isEmpty()
                          ? QStringLiteral("بابت خرید کالا")
                          : QStringLiteral("بابت فاکتورهای ") + m_check.invoice_numbers.trimmed());
    m_national_id = text_field(true, frame);
    m_national_id->setPlaceholderText(QStringLiteral("شناسه ملی گیرنده"));

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);
    const std::pair<QString, QWidget*> cells[] = {
        {QStringLiteral("واحد مبلغ"), m_unit},         {QStringLiteral("تاریخ چک"), m_date},
        {QStringLiteral("تاریخ به حروف"), m_date_words}, {QStringLiteral("در وجه"), m_payee},
        {QStringLiteral("مبلغ عددی"), m_amount_numeric}, {QStringLiteral("مبلغ به حروف"), m_amount_words},
        {QStringLiteral("بابت"), m_reason},             {QStringLiteral("شناسه ملی"), m_national_id},
    };
    // Two cells to a row: cell 5 lands in row 2, column 1. The bound must match the length of
    // `cells`.
    for (int i = 0; i < 8; ++i) grid->addLayout(labeled(cells[i].first, cells[i].second), i / 2, i % 2);
    body->addLayout(grid);

    // The numeric amount is not among the fields connected below, so a change of unit has to
    // refresh the preview itself.
    connect(m_unit, &QComboBox::currentIndexChanged, this, [this] {
        fill_amounts();
        update_preview();
    });
    connect(m_date, &QLineEdit::textChanged, this, &CheckPrintDialog::date_changed);
    for (QLineEdit* field : {m_date_words, m_payee, m_amount_words, m_reason, m_national_id})
        connect(field, &QLineEdit::textChanged, this, &CheckPrintDialog::update_preview);
    // Fills the words for the date set above, before the signal was connected. It must come after
    // all the fields are made, because print_values reads each of them.
    date_changed();
    return frame;
}

QWidget* CheckPrintDialog::build_template_section()
{
    QVBoxLayout* body = nullptr;
    QFrame* frame = section(QStringLiteral("قالب و کالیبراسیون چاپ"), this, body);
    auto* image_row = new QHBoxLayout;
    QPushButton* remove = make_button(QStringLiteral("حذف تصویر فعال"), "secondaryButton", frame);
    QPushButton* add = make_button(QStringLiteral("افزودن تصویر چک"), "secondaryButton", frame);
    image_row->addStretch(1);
    image_row->addWidget(remove);
    image_row->addWidget(add);
    body->addLayout(image_row);
    m_manage_buttons.push_back(remove);
    m_manage_buttons.push_back(add);
    m_image_name = make_label(QString(), "checkPrintHint", frame);
    body->addWidget(m_image_name);

    auto* gallery_scroll = new QScrollArea(frame);
    gallery_scroll->setObjectName(QStringLiteral("checkTemplateGalleryScroll"));
    gallery_scroll->setFixedHeight(92);
    gallery_scroll->setWidgetResizable(true);
    gallery_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_gallery = new QWidget(gallery_scroll);
    m_gallery->setObjectName(QStringLiteral("checkTemplateGallery"));
    m_gallery_layout = new QHBoxLayout(m_gallery);
    m_gallery_layout->setContentsMargins(4, 4, 4, 4);
    m_gallery_layout->setSpacing(6);
    gallery_scroll->setWidget(m_gallery);
    body->addWidget(gallery_scroll);

    // These ranges bind the template too, since fill_boxes reads the values back: a stored width
    // of 300 mm becomes 250.
    m_width = size_box(100, 250, frame);
    m_height = size_box(50, 130, frame);
    m_offset_x = number_box(-20, 20, QStringLiteral(" mm"), frame);
    m_offset_y = number_box(-20, 20, QStringLiteral(" mm"), frame);
    m_font = new QFontComboBox(frame);
    m_font->setWritingSystem(QFontDatabase::Any);
    auto* sizes = new QGridLayout;
    sizes->setHorizontalSpacing(12);
    sizes->addLayout(labeled(QStringLiteral("عرض چک (میلیمتر)"), m_width), 0, 0);
    sizes->addLayout(labeled(QStringLiteral("ارتفاع چک (میلیمتر)"), m_height), 0, 1);
    sizes->addLayout(labeled(QStringLiteral("جابجایی کلی افقی"), m_offset_x), 1, 0);
    sizes->addLayout(labeled(QStringLiteral("جابجایی کلی عمودی"), m_offset_y), 1, 1);
    sizes->addLayout(labeled(QStringLiteral("نوع فونت نوشتهها"), m_font), 2, 0, 1, 2);
    body->addLayout(sizes);

    auto* calibration = new QGridLayout;
    calibration->setHorizontalSpacing(6);
    calibration->setVerticalSpacing(6);
    const QStringList heads{QStringLiteral("فیلد"), QStringLiteral("X از چپ"), QStringLiteral("Y از بالا"),
                            QStringLiteral("حداکثر عرض"), QStringLiteral("سایز فونت")};
    for (int c = 0; c < heads.size(); ++c) calibration->addWidget(make_label(heads[c], "checkCalibrationHead", frame), 0, c);
    for (int i = 0; i < kCheckPrintFieldCount; ++i) {
        const bool auto_width = DEFAULT_TEMPLATE().fields[std::size_t(i)].auto_width;
        auto& boxes = m_field_boxes[std::size_t(i)];
        // An auto-width field may have a negative x, because the preview lets its unused left part
        // leave the leaf. That part is at most the field's width, whose limit is 220, hence -220;
        // other fields start at 0.
        boxes[kX] = size_box(auto_width ? -220 : 0, 250, frame);
        boxes[kY] = size_box(0, 130, frame);
        boxes[kWidth] = size_box(10, 220, frame);
        boxes[kFont] = size_box(6, 22, frame);
        calibration->addWidget(make_label(FIELD_LABELS()[std::size_t(i)].label, "fieldLabel", frame), i + 1, 0);
        for (int c = 0; c < 4; ++c) calibration->addWidget(boxes[std::size_t(c)], i + 1, c + 1);
    }
    body->addLayout(calibration);
    m_background = new QCheckBox(QStringLiteral("چاپ تصویر پسزمینه (فقط برای تست روی کاغذ سفید)"), frame);
    body->addWidget(m_background);

    connect(add, &QPushButton::clicked, this, &CheckPrintDialog::choose_image);
    connect(remove, &QPushButton::clicked, this, &CheckPrintDialog::remove_active_image);
    // Connected only once every box exists and has its range. setRange can itself emit
    // valueChanged, as when 0 is raised to a minimum of 100, and boxes_changed would then read
    // boxes not yet made and overwrite the loaded template.
    for (QDoubleSpinBox* box : {m_width, m_height, m_offset_x, m_offset_y})
        connect(box, &QDoubleSpinBox::valueChanged, this, &CheckPrintDialog::boxes_changed);
    for (auto& boxes : m_field_boxes)
        for (QDoubleSpinBox* box : boxes) connect(box, &QDoubleSpinBox::valueChanged, this, &CheckPrintDialog::boxes_changed);
    // The family is stored here because copy_boxes_into_template carries only the numbers.
    connect(m_font, &QFontComboBox::currentFontChanged, this, [this](const QFont& font) {
        m_template.font_family = font.family();
        update_preview();
    });
    return frame;
}

// Brings the controls in line with m_template after it has been set as a whole. It does not
// redraw; the caller follows it with update_preview.
void CheckPrintDialog::fill_boxes()
{
    set_quietly(m_width, m_template.width_mm);
    set_quietly(m_height, m_template.height_mm);
    set_quietly(m_offset_x, m_template.offset_x);
    set_quietly(m_offset_y, m_template.offset_y);
    for (int i = 0; i < kCheckPrintFieldCount; ++i) {
        const CheckPrintField& f = m_template.fields[std::size_t(i)];
        auto& boxes = m_field_boxes[std::size_t(i)];
        set_quietly(boxes[kX], f.x);
        set_quietly(boxes[kY], f.y);
        set_quietly(boxes[kWidth], f.width);
        set_quietly(boxes[kFont], f.font);
    }
    // With the signal blocked, an empty family stays empty in the template and draw_fields goes on
    // using the preview's own font. Otherwise showing a font here could store its name as if the
    // user had chosen it.
    const QSignalBlocker block(m_font);
    m_font->setCurrentFont(QFont(m_template.font_family.isEmpty() ? font().family() : m_template.font_family));
    // The boxes bring stored values into their ranges; the template follows them.
    copy_boxes_into_template();
}

// Besides the ranges, the boxes impose one decimal: 12.34 comes back as 12.3. The font family,
// image path and auto-width flags are left as they were.
void CheckPrintDialog::copy_boxes_into_template()
{
    m_template.width_mm = m_width->value();
    m_template.height_mm = m_height->value();
    m_template.offset_x = m_offset_x->value();
    m_template.offset_y = m_offset_y->value();
    for (int i = 0; i < kCheckPrintFieldCount; ++i) {
        CheckPrintField& f = m_template.fields[std::size_t(i)];
        const auto& boxes = m_field_boxes[std::size_t(i)];
        f.x = boxes[kX]->value();
        f.y = boxes[kY]->value();
        f.width = boxes[kWidth]->value();
        f.font = boxes[kFont]->value();
    }
}

void CheckPrintDialog::boxes_changed()
{
    copy_boxes_into_template();
    update_preview();
}

// The preview has already moved its own copy and asked for a repaint, so update_preview is not
// called. The template and both boxes must change together: were the boxes left behind, the next
// edit of any box would copy the old place back and undo the drag.
void CheckPrintDialog::field_moved(const QString& key, double x, double y)
{
    const int index = check_print_field_index(key);
    // An unknown key must stop here; cast to size_t, a negative index would point far outside the
    // arrays.
    if (index < 0) return;
    m_template.fields[std::size_t(index)].x = x;
    m_template.fields[std::size_t(index)].y = y;
    set_quietly(m_field_boxes[std::size_t(index)][kX], x);
    set_quietly(m_field_boxes[std::size_t(index)][kY], y);
}

void CheckPrintDialog::date_changed()
{
    QString words;
    try {
        words = jalali_date_to_persian_words(m_date->text().trimmed());
    } catch (const std::exception&) {
        // A text that is not a date has no words.
    }
    // Replaces whatever stood there, so words typed by hand last only until the date is next
    // edited.
    m_date_words->setText(words);
    // Called directly because setText sends no textChanged when the words stay the same, for
    // example empty before and after, although the date itself has changed.
    update_preview();
}

// Runs at opening and on a change of unit, and overwrites words the user typed. The number and the
// words take the same unit, so the two cannot disagree about it.
void CheckPrintDialog::fill_amounts()
{
    const QString unit = m_unit->currentText();
    m_amount_numeric->setText(money(m_check.amount) + QLatin1Char(' ') + unit);
    QString words;
    try {
        // Only a UserError is turned into empty words; any other exception passes to the caller.
        words = money_to_persian_words(m_check.amount, unit);
    } catch (const UserError&) {
        // Too large for words: the user writes them.
    }
    m_amount_words->setText(words);
}

// The order is that of FIELD_LABELS, not of the form: the amount in words comes before the amount
// in figures. All entries are strings, so a swap would compile and put texts in each other's
// places. A blank field gives an empty text, which draw_fields skips.
CheckPrintTexts CheckPrintDialog::print_values() const
{
    return {fa(m_date->text().trimmed()),     m_date_words->text().trimmed(),   m_payee->text().trimmed(),
            m_amount_words->text().trimmed(), m_amount_numeric->text().trimmed(), m_reason->text().trimmed(),
            fa(m_national_id->text().trimmed())};
}

// Asked of the service at each refresh, so a new image path in the template takes effect with the
// next update_preview.
QString CheckPrintDialog::active_image_file() const { return m_service->image_file(m_template.image_path); }

void CheckPrintDialog::update_preview()
{
    if (!m_preview) return;
    // Hands over complete copies, so a change to m_template or a text shows only after this call.
    // The preview keeps its selected field across it.
    m_preview->update_content(m_template, print_values(), active_image_file());
}
