/*
 * Declares the pharmacy form and the colour list it offers. A caller runs the dialog and, once it
 * is accepted, takes the result from values() and saves it.
 */
#pragma once

#include "app/domain/records/catalog_records.h"

#include <QDialog>

#include <optional>
#include <utility>
#include <vector>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;

// The six branch colours offered, label and colour.
const std::vector<std::pair<QString, QString>>& PHARMACY_COLORS();

// The form behind adding and editing a pharmacy.
class PharmacyFormDialog : public QDialog {
    Q_OBJECT
public:
    explicit PharmacyFormDialog(std::optional<Pharmacy> pharmacy, QWidget* parent = nullptr);

    PharmacyValues values() const;
    QLineEdit* name_field() const { return m_name; }
    QLineEdit* code_field() const { return m_code; }
    QComboBox* color_box() const { return m_color; }

public Q_SLOTS:
    // Accepts the dialog only when name and code hold more than spaces; otherwise it warns and
    // leaves the form open.
    void submit();

private:
    // Empty means a new pharmacy. When set, it also supplies the logo path for values().
    std::optional<Pharmacy> m_pharmacy;
    QLineEdit* m_code = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_phone = nullptr;
    QLineEdit* m_manager = nullptr;
    QLineEdit* m_economic_code = nullptr;
    QLineEdit* m_national_id = nullptr;
    QComboBox* m_color = nullptr;
    QPlainTextEdit* m_address = nullptr;
};
