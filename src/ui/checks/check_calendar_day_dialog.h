/*
 * Declares a modal list that holds its own cheques, so it does not depend on the caller's rows
 * while open. The widgets handed out belong to the dialog.
 */
#pragma once
// The cheques due on one day of the due calendar.

#include "app/domain/records/check_records.h"

#include <QDialog>

#include <memory>
#include <vector>

class CheckService;
class QLabel;
class QTableWidget;

class CheckCalendarDayDialog : public QDialog {
    Q_OBJECT
public:
    CheckCalendarDayDialog(std::shared_ptr<CheckService> service, const QString& date_text,
                           std::vector<ManagedCheck> rows, QWidget* parent = nullptr);

    QTableWidget* table() const { return m_table; }
    QLabel* summary() const { return m_summary; }

private:
    void open_row(int row);

    std::shared_ptr<CheckService> m_service;
    // Kept in table order: open_row uses the table's row number as the index.
    std::vector<ManagedCheck> m_rows;
    QTableWidget* m_table = nullptr;
    QLabel* m_summary = nullptr;
};
