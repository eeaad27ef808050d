/*
 * Declares the modal history table, filled once from the constructor's rows; later changes to the
 * expense do not reach an open dialog.
 */
#pragma once

#include "app/domain/records/expense_records.h"

#include <QDialog>

#include <vector>

class QTableWidget;

// The changes of one expense, newest first.
class ExpenseHistoryDialog : public QDialog {
    Q_OBJECT
public:
    explicit ExpenseHistoryDialog(const std::vector<ExpenseHistoryEntry>& rows, QWidget* parent = nullptr);

    QTableWidget* table() const { return m_table; }

private:
    QTableWidget* m_table = nullptr;
};
