#pragma once
// The standalone sales invoices: cards over every listed invoice, search and
// two filters, a table paged twenty rows at a time, and per row a view button
// and a menu of edit, cancel and delete.

#include "ui/widgets/shell_page.h"

#include "app/domain/records/sales_records.h"

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class PaginationBar;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QTableWidget;
class SalesInvoiceService;

class SalesInvoicesPage : public ShellPage {
    Q_OBJECT
public:
    explicit SalesInvoicesPage(std::shared_ptr<SalesInvoiceService> service, QWidget* parent = nullptr);

    void refresh() override;

    static std::pair<QFrame*, QLabel*> summary_card(const QString& caption, const QString& value, const QString& colour);
    QWidget* actions(const SalesInvoice& record);
    std::optional<qint64> selected_id() const;

    void open_selected();
    void create();
    void open(qint64 invoice_id);
    void edit(qint64 invoice_id);
    void cancel(qint64 invoice_id);
    void delete_invoice(qint64 invoice_id);

    QLineEdit* search_field() const { return m_search; }
    QComboBox* payment_filter() const { return m_payment; }
    QComboBox* document_filter() const { return m_document; }
    QTableWidget* table() const { return m_table; }
    PaginationBar* pager() const { return m_pager; }
    QLabel* card(int index) const { return m_cards[std::size_t(index)]; }
    const std::vector<SalesInvoice>& rows() const { return m_rows; }

private:
    std::shared_ptr<SalesInvoiceService> m_service;
    std::vector<SalesInvoice> m_rows;
    QLineEdit* m_search = nullptr;
    QComboBox* m_payment = nullptr;
    QComboBox* m_document = nullptr;
    QTableWidget* m_table = nullptr;
    PaginationBar* m_pager = nullptr;
    std::vector<QLabel*> m_cards;
};
