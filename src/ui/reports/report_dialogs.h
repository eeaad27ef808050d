#pragma once
// The read-only detail dialogs of the reports page: a supplier's invoices of
// the period and one day's sales records.

#include "app/domain/records/report_records.h"

#include <QDialog>

class QLabel;
class ReportTable;
class QTableWidget;

class PurchaseCompanyDialog : public QDialog {
    Q_OBJECT
public:
    PurchaseCompanyDialog(const SupplierSummary& supplier, QWidget* parent = nullptr);
    QLabel* subtitle() const { return m_subtitle; }
    ReportTable* table() const { return m_table; }

private:
    QLabel* m_subtitle = nullptr;
    ReportTable* m_table = nullptr;
};

class SalesDayReportDialog : public QDialog {
    Q_OBJECT
public:
    SalesDayReportDialog(const SalesDayRow& day, QWidget* parent = nullptr);
    QLabel* subtitle() const { return m_subtitle; }
    QTableWidget* table() const { return m_table; }

private:
    QLabel* m_subtitle = nullptr;
    QTableWidget* m_table = nullptr;
};

class InsuranceClaimDialog : public QDialog {
    Q_OBJECT
public:
    InsuranceClaimDialog(const ClaimState& claim, QWidget* parent = nullptr);
    QLabel* subtitle() const { return m_subtitle; }
    QLabel* info() const { return m_info; }
    ReportTable* table() const { return m_table; }

private:
    QLabel* m_subtitle = nullptr;
    QLabel* m_info = nullptr;
    ReportTable* m_table = nullptr;
};
