/*
 * Declares a modal form around a shared service and an optional company. values() builds a fresh
 * result on each call, while accepted_values() hands out the stored m_values.
 */
#pragma once
// The supplier form: fills from a supplier, gives back the cleaned values.

#include "app/domain/records/supplier_records.h"

#include <QDialog>

#include <memory>
#include <optional>

class CompanyService;
class ModernComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

class CompanyDialog : public QDialog {
    Q_OBJECT
public:
    CompanyDialog(std::shared_ptr<CompanyService> service, std::optional<Company> company = std::nullopt,
                  QWidget* parent = nullptr);

    void load(const Company& company);
    CompanyValues values() const;
    // The values the service cleaned when the form was accepted.
    const CompanyValues& accepted_values() const { return m_values; }
    // Overrides the virtual slot of QDialog, so a signal connected to QDialog::accept also arrives
    // here.
    void accept() override;

    QLineEdit* name_field() const { return m_name; }
    ModernComboBox* group_box() const { return m_group; }
    QSpinBox* days_box() const { return m_days; }
    QPushButton* save_button() const { return m_save; }

private:
    std::shared_ptr<CompanyService> m_service;
    // Empty when the form was opened without a company, which is the constructor's default.
    std::optional<Company> m_company;
    // accepted_values() returns a reference to this member, so a caller that outlives the dialog
    // must copy it.
    CompanyValues m_values;
    QLineEdit* m_name = nullptr;
    ModernComboBox* m_group = nullptr;
    QLineEdit* m_contact = nullptr;
    QSpinBox* m_days = nullptr;
    QLineEdit* m_phone = nullptr;
    QLineEdit* m_mobile = nullptr;
    QLineEdit* m_national_id = nullptr;
    QPlainTextEdit* m_address = nullptr;
    QPlainTextEdit* m_description = nullptr;
    QPushButton* m_save = nullptr;
};
