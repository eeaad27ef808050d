#pragma once

#include "app/domain/records/expense_records.h"

#include <QDialog>

#include <memory>
#include <vector>

class ExpenseService;
class QTableWidget;

// Adds, renames, deactivates and reactivates expense categories. Its close
// button closes it as accepted, which tells the page to rebuild its filter.
class CategoryManagerDialog : public QDialog {
    Q_OBJECT
public:
    explicit CategoryManagerDialog(std::shared_ptr<ExpenseService> service, QWidget* parent = nullptr);

    void refresh();
    void add_category();
    void edit_category(int row);
    void toggle_category(int row);

    QTableWidget* table() const { return m_table; }

private:
    std::shared_ptr<ExpenseService> m_service;
    QTableWidget* m_table = nullptr;
    std::vector<ExpenseCategory> m_rows;
};
