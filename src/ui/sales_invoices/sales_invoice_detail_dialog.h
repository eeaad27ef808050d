#pragma once
// One sales invoice as the store derives it, with its lines, its receipts and
// the commands of one invoice: edit, receive, delete a receipt, print, PDF.

#include "app/domain/records/sales_records.h"

#include <QDialog>

#include <memory>
#include <optional>

class QPushButton;
class QTabWidget;
class QTableWidget;
class QTextDocument;
class SalesInvoiceService;

class SalesInvoiceDetailDialog : public QDialog {
    Q_OBJECT
public:
    SalesInvoiceDetailDialog(std::shared_ptr<SalesInvoiceService> service, qint64 invoice_id,
                             QWidget* parent = nullptr);

    void build();
    void clear_layout();
    void edit_invoice();
    void add_receipt();
    void remove_receipt(qint64 receipt_id);
    // The printed page of the invoice as last read; the caller owns it.
    QTextDocument* document() const;
    void print_preview();
    void export_pdf();

    const std::optional<SalesInvoice>& invoice() const { return m_invoice; }
    bool gone() const { return m_gone; }
    QPushButton* receive_button() const { return m_receive; }
    QPushButton* edit_button() const { return m_edit; }
    QTabWidget* tabs() const { return m_tabs; }

private:
    std::shared_ptr<SalesInvoiceService> m_service;
    qint64 m_id;
    std::optional<SalesInvoice> m_invoice;
    bool m_gone = false;
    QPushButton* m_receive = nullptr;
    QPushButton* m_edit = nullptr;
    QTabWidget* m_tabs = nullptr;
};
