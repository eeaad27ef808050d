#pragma once
// Printing one issued cheque on its bank's leaf: the texts to print, the bank
// account's template calibrated against a scanned leaf, the print preview and
// the printer. Printing changes nothing in the books.

#include "app/domain/check_print_template.h"
#include "app/domain/records/check_records.h"
#include "ui/check_printing/check_preview.h"

#include <QDialog>

#include <array>
#include <memory>

class CheckPrintService;
class ModernComboBox;
class QCheckBox;
class QDoubleSpinBox;
class QFontComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPrinter;
class QPushButton;
class QWidget;

extern const QString CHECK_PRINT_NOT_STARTED_MESSAGE;
extern const QString CHECK_PAGE_SIZE_REFUSED_MESSAGE;

class CheckPrintDialog : public QDialog {
    Q_OBJECT
public:
    CheckPrintDialog(std::shared_ptr<CheckPrintService> service, const ManagedCheck& check, QWidget* parent = nullptr);
    ~CheckPrintDialog() override;

    const CheckPrintTemplate& current_template() const { return m_template; }
    CheckPrintTexts print_values() const;
    void update_preview();
    void choose_image();
    void select_image(const QString& name);
    void remove_active_image();
    void save_template();
    void reset_template();
    // A printer on a custom page of the leaf's size with no margins; none (after a warning) when the size is refused.
    std::unique_ptr<QPrinter> make_printer();
    // Puts the printer on the leaf's page with no margins; false (after a warning) when refused.
    bool put_on_leaf(QPrinter& printer);
    void open_print_preview();
    void print_check();
    // False (after a warning) when painting on the printer cannot begin.
    bool render_to_printer(QPrinter* printer);

    CheckPreview* preview() const { return m_preview; }
    QLineEdit* date_field() const { return m_date; }
    QLineEdit* date_words_field() const { return m_date_words; }
    QLineEdit* payee_field() const { return m_payee; }
    QLabel* image_name_label() const { return m_image_name; }
    QWidget* gallery() const { return m_gallery; }
    QCheckBox* background_box() const { return m_background; }
    QDoubleSpinBox* field_box(int field, int column) const { return m_field_boxes[std::size_t(field)][std::size_t(column)]; }
    QDoubleSpinBox* width_box() const { return m_width; }

private:
    QWidget* build_data_section();
    QWidget* build_template_section();
    void fill_boxes();
    void boxes_changed();
    void copy_boxes_into_template();
    void date_changed();
    void fill_amounts();
    void show_image_name();
    void rebuild_gallery();
    bool persist_template();
    void field_moved(const QString& key, double x, double y);
    QString active_image_file() const;

    std::shared_ptr<CheckPrintService> m_service;
    ManagedCheck m_check;
    CheckPrintTemplate m_template;
    CheckPreview* m_preview = nullptr;
    ModernComboBox* m_unit = nullptr;
    QLineEdit* m_date = nullptr;
    QLineEdit* m_date_words = nullptr;
    QLineEdit* m_payee = nullptr;
    QLineEdit* m_amount_numeric = nullptr;
    QLineEdit* m_amount_words = nullptr;
    QLineEdit* m_reason = nullptr;
    QLineEdit* m_national_id = nullptr;
    QLabel* m_image_name = nullptr;
    QWidget* m_gallery = nullptr;
    QHBoxLayout* m_gallery_layout = nullptr;
    QDoubleSpinBox* m_width = nullptr;
    QDoubleSpinBox* m_height = nullptr;
    QDoubleSpinBox* m_offset_x = nullptr;
    QDoubleSpinBox* m_offset_y = nullptr;
    QFontComboBox* m_font = nullptr;
    std::array<std::array<QDoubleSpinBox*, 4>, kCheckPrintFieldCount> m_field_boxes{};
    QCheckBox* m_background = nullptr;
    std::vector<QPushButton*> m_manage_buttons;
};
