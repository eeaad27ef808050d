#pragma once

#include "app/domain/records/purchase_records.h"
#include "app/domain/stored_words.h"

#include <QDialog>
#include <QString>

#include <memory>
#include <optional>

class AccountService;
class ModernComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;

// The form of one cash or instalment payment on a purchase invoice. The amount
// entered is the share of the invoice it settles, discount included.
class PaymentDialog : public QDialog {
    Q_OBJECT
public:
    PaymentDialog(std::shared_ptr<AccountService> accounts, const PurchaseInvoice& invoice,
                  const std::optional<InvoicePayment>& payment = std::nullopt,
                  const QString& mode = settlement_mode::CASH, QWidget* parent = nullptr);

    QString mode() const { return m_mode; }
    ModernComboBox* account_box() const { return m_account; }
    ModernComboBox* method_box() const { return m_method; }
    QLineEdit* amount_field() const { return m_amount; }
    QLineEdit* percent_field() const { return m_percent; }
    QDateEdit* date_field() const { return m_date; }
    QLineEdit* notes_field() const { return m_notes; }
    QPushButton* save_button() const { return m_save; }

    void fill(const InvoicePayment& payment);
    // The form's values; call after accept() passed its checks.
    InvoicePaymentValues values() const;

public Q_SLOTS:
    void accept() override;

private:
    PurchaseInvoice m_invoice;
    QString m_mode;
    ModernComboBox* m_account = nullptr;
    ModernComboBox* m_method = nullptr;
    QLineEdit* m_amount = nullptr;
    QLineEdit* m_percent = nullptr;
    QDateEdit* m_date = nullptr;
    QLineEdit* m_notes = nullptr;
    QPushButton* m_save = nullptr;
};

// A discount percent as typed: any digits, "٫" or "." as the decimal point,
// empty text 0; none when it is no number.
std::optional<double> parse_discount_percent(const QString& text);
