#pragma once

#include "app/domain/records/purchase_records.h"
#include "app/domain/records/supplier_records.h"

#include <QDialog>
#include <QHash>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class CompanyService;
class ModernComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;

// The form of one purchase invoice, new or edited. A supplier name that matches
// no stored supplier becomes a new supplier when the values are taken.
class InvoiceDialog : public QDialog {
    Q_OBJECT
public:
    InvoiceDialog(std::shared_ptr<CompanyService> companies, std::optional<qint64> company_id = std::nullopt,
                  const QString& company_name = QString(), const std::optional<PurchaseInvoice>& invoice = std::nullopt,
                  QWidget* parent = nullptr, std::optional<qint64> group_id = std::nullopt);

    ModernComboBox* company_box() const { return m_company; }
    QLineEdit* number_field() const { return m_number; }
    QDateEdit* date_field() const { return m_date; }
    QLineEdit* total_field() const { return m_total; }
    QLineEdit* due_days_field() const { return m_due_days; }
    QLineEdit* notes_field() const { return m_notes; }
    QPushButton* save_button() const { return m_save; }

    void fill(const PurchaseInvoice& invoice);
    void apply_company_default_due_days();
    void clear_auto_due_days();
    // Once per form: later calls give the same supplier, creating none.
    qint64 resolve_company_id();
    // Throws what the supplier service throws when a typed supplier is refused.
    PurchaseInvoiceValues values();

public Q_SLOTS:
    void accept() override;

private:
    void build();
    void load_companies(std::optional<qint64> keep_id);
    std::optional<qint64> match_company(const QString& name) const;

    std::shared_ptr<CompanyService> m_companies;
    bool m_editing = false;
    std::optional<qint64> m_group_id;
    std::vector<Company> m_known;  // every stored supplier, inactive ones included
    QHash<qint64, qint64> m_default_due_days;
    QString m_auto_due_text;
    std::optional<qint64> m_resolved_company_id;
    ModernComboBox* m_company = nullptr;
    QLineEdit* m_number = nullptr;
    QDateEdit* m_date = nullptr;
    QLineEdit* m_total = nullptr;
    QLineEdit* m_due_days = nullptr;
    QLineEdit* m_notes = nullptr;
    QPushButton* m_save = nullptr;
};
