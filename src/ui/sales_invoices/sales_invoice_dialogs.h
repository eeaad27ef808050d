/*
 * Declares the two dialogs and the state each keeps between opening and closing. The editor
 * chooses between creating and updating by whether it was given an invoice, and reports the result
 * through a public id; the receipt dialog only exposes its values. Both override accept() so that
 * closing with success depends on their own checks.
 */
#pragma once
// Issuing or editing a sales invoice line by line with live totals, and
// taking one receipt of money from the buyer.

#include "app/domain/records/sales_records.h"

#include <QDialog>

#include <memory>
#include <optional>
#include <vector>

class InvoiceItemRow;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTableWidget;
class SalesInvoiceService;

// Holds one invoice while it is being edited. The number of rows varies, so they live in a vector
// that parallels the table, while the header fields are fixed widgets owned by the dialog through
// Qt's parent relation.
class SalesInvoiceEditorDialog : public QDialog {
    Q_OBJECT
public:
    // invoice: the invoice with its items for an edit, none for a new one.
    SalesInvoiceEditorDialog(std::shared_ptr<SalesInvoiceService> service, std::optional<SalesInvoice> invoice,
                             QWidget* parent = nullptr);

    void add_row(const std::optional<SalesInvoiceLine>& line = std::nullopt);
    // The pointer is compared with the listed rows before use; an unknown one has no effect.
    void remove_row(InvoiceItemRow* row);
    void load(const SalesInvoice& invoice);
    std::vector<SalesInvoiceLineValues> item_values() const;
    void recalculate();
    SalesInvoiceValues values() const;
    void accept() override;

    // Empty until a save succeeds. Afterwards it holds the id of the updated invoice or the one
    // returned for a new invoice.
    std::optional<qint64> saved_id;

    // For tests and the page: the widgets a person fills.
    QLineEdit* number_field() const { return m_number; }
    QLineEdit* buyer_field() const { return m_buyer; }
    QLineEdit* discount_field() const { return m_discount; }
    QDateEdit* date_field() const { return m_date; }
    QComboBox* status_box() const { return m_status; }
    QLabel* subtotal_label() const { return m_subtotal; }
    QLabel* total_label() const { return m_total; }
    const std::vector<InvoiceItemRow*>& rows() const { return m_rows; }

private:
    std::shared_ptr<SalesInvoiceService> m_service;
    // Decides the kind of save and supplies the id for an update. The user's edits stay in the
    // widgets and are not written back here.
    std::optional<SalesInvoice> m_invoice;
    // In the same order as the table rows. The row objects are children of the dialog, so the
    // vector does not own them.
    std::vector<InvoiceItemRow*> m_rows;
    QLineEdit* m_number = nullptr;
    QDateEdit* m_date = nullptr;
    QLineEdit* m_buyer = nullptr;
    QLineEdit* m_phone = nullptr;
    QLineEdit* m_national_id = nullptr;
    QComboBox* m_status = nullptr;
    QLineEdit* m_address = nullptr;
    QCheckBox* m_has_due = nullptr;
    QDateEdit* m_due = nullptr;
    QTableWidget* m_table = nullptr;
    QPlainTextEdit* m_notes = nullptr;
    QLineEdit* m_discount = nullptr;
    QLabel* m_subtotal = nullptr;
    QLabel* m_total = nullptr;
};

// Takes one payment of at most the remainder given at construction. It has no access to the
// service, so the caller must record the values after acceptance.
class ReceiptDialog : public QDialog {
    Q_OBJECT
public:
    explicit ReceiptDialog(qint64 remaining, QWidget* parent = nullptr);

    SalesInvoiceReceiptValues values() const;
    void accept() override;

    QLineEdit* amount_field() const { return m_amount; }
    QComboBox* method_box() const { return m_method; }

private:
    // Fixed for the life of the dialog; it is not read again if the invoice's balance changes
    // meanwhile.
    qint64 m_remaining;
    QLineEdit* m_amount = nullptr;
    QDateEdit* m_date = nullptr;
    QComboBox* m_method = nullptr;
    QLineEdit* m_reference = nullptr;
    QLineEdit* m_description = nullptr;
};
