#pragma once

#include "app/domain/records/expense_records.h"

#include <QDialog>
#include <QString>

class QLabel;
class QTableWidget;

// The expense report of the page's period: totals, then the groups by type,
// category and paying account side by side.
class ExpenseReportDialog : public QDialog {
    Q_OBJECT
public:
    ExpenseReportDialog(const ExpenseBreakdown& report, const QString& period_title, QWidget* parent = nullptr);

    QLabel* summary() const { return m_summary; }
    QTableWidget* type_table() const { return m_by_type; }
    QTableWidget* category_table() const { return m_by_category; }
    QTableWidget* account_table() const { return m_by_account; }

private:
    QLabel* m_summary = nullptr;
    QTableWidget* m_by_type = nullptr;
    QTableWidget* m_by_category = nullptr;
    QTableWidget* m_by_account = nullptr;
};
