#pragma once

#include "app/domain/purchase_due_filter.h"

#include <QDialog>

#include <optional>

class QDateEdit;
class QRadioButton;
class QSpinBox;

// Asks for the purchase page's near-due filter: the first N invoices by due
// date, or every invoice due until a date.
class InvoiceDueFilterDialog : public QDialog {
    Q_OBJECT
public:
    explicit InvoiceDueFilterDialog(const std::optional<InvoiceDueFilterValues>& current = std::nullopt,
                                    QWidget* parent = nullptr);

    QRadioButton* count_choice() const { return m_by_count; }
    QRadioButton* date_choice() const { return m_by_date; }
    QSpinBox* count_field() const { return m_count; }
    QDateEdit* date_field() const { return m_date; }

    InvoiceDueFilterValues values() const;
    void update_fields();
    void accept() override;

private:
    QRadioButton* m_by_count = nullptr;
    QRadioButton* m_by_date = nullptr;
    QSpinBox* m_count = nullptr;
    QDateEdit* m_date = nullptr;
};
