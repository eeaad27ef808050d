#pragma once
// A supplier's profile: its figures, contact details, invoices and cheques.

#include "app/domain/records/supplier_records.h"

#include <QDialog>

class QTabWidget;
class QTableWidget;

// Labels of this page's own wording; a status missing from them reads "نامشخص".
QString company_check_status_label(const QString& status);
QString company_invoice_status_label(const QString& status);

class CompanyDetailsDialog : public QDialog {
    Q_OBJECT
public:
    explicit CompanyDetailsDialog(const CompanyProfile& profile, QWidget* parent = nullptr);

    const Company& company() const { return m_company; }
    void open_purchases();

    QTabWidget* tabs() const { return m_tabs; }
    QTableWidget* checks_table() const { return m_checks; }

Q_SIGNALS:
    void openPurchasesRequested(qint64 company_id, const QString& company_name);

private:
    Company m_company;
    QTabWidget* m_tabs = nullptr;
    QTableWidget* m_invoices = nullptr;
    QTableWidget* m_checks = nullptr;
};
