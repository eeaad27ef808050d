#pragma once
// The read-only detail dialogs of the reports page: a supplier's invoices of
// the period and one day's sales records.

#include "app/domain/records/report_records.h"

#include <QDialog>

class QLabel;
class QPushButton;
class ReportTable;
class QTableWidget;

class PurchaseCompanyDialog : public QDialog {
    Q_OBJECT
public:
    // The supplier's invoices of the period come apart from its row, newest first.
    PurchaseCompanyDialog(const SupplierSummary& supplier, const std::vector<OverviewInvoiceRow>& invoices,
                          QWidget* parent = nullptr);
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

// One loan's whole instalment schedule as of the end of the period.
class LoanReportDetailDialog : public QDialog {
    Q_OBJECT
public:
    LoanReportDetailDialog(const LoanReportRow& loan, QWidget* parent = nullptr);
    QLabel* subtitle() const { return m_subtitle; }
    QLabel* summary() const { return m_summary; }
    QTableWidget* table() const { return m_table; }

private:
    QLabel* m_subtitle = nullptr;
    QLabel* m_summary = nullptr;
    QTableWidget* m_table = nullptr;
};

class OwnerWithdrawalDetailDialog : public QDialog {
    Q_OBJECT
public:
    OwnerWithdrawalDetailDialog(const OwnerWithdrawal& withdrawal, QWidget* parent = nullptr);
    QLabel* subtitle() const { return m_subtitle; }

private:
    QLabel* m_subtitle = nullptr;
};

// The expenses page has a period report of the same name; this one is the
// reports page's own.
namespace reports {

// One expense or transfer fee; its attached file opens only from inside the
// attachments folder.
class ExpenseReportDialog : public QDialog {
    Q_OBJECT
public:
    ExpenseReportDialog(const ExpenseReportRow& expense, QString attachment_folder, QWidget* parent = nullptr);
    const ExpenseReportRow& expense() const { return m_expense; }
    QLabel* subtitle() const { return m_subtitle; }
    QPushButton* attachment_button() const { return m_attachment_button; }
    void open_attachment();

private:
    ExpenseReportRow m_expense;
    QString m_attachment_folder;
    QLabel* m_subtitle = nullptr;
    QPushButton* m_attachment_button = nullptr;
};

}  // namespace reports
