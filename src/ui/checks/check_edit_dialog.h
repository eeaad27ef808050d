/*
 * Holds the input fields for one cheque; save() only checks them and accepts the dialog, so the
 * caller reads values() afterwards and does the storing.
 */
#pragma once
// A cheque's number, due date, bank and plan notes; amount and allocations stay.

#include "app/domain/records/check_records.h"

#include <QDialog>

class QDateEdit;
class QLineEdit;

class CheckEditDialog : public QDialog {
    Q_OBJECT
public:
    explicit CheckEditDialog(const ManagedCheck& row, QWidget* parent = nullptr);

    CheckEditValues values() const;
    QLineEdit* number_field() const { return m_number; }
    QDateEdit* due_field() const { return m_due; }
    QLineEdit* bank_field() const { return m_bank; }
    QLineEdit* notes_field() const { return m_notes; }

public Q_SLOTS:
    void save();

private:
    QLineEdit* m_number = nullptr;
    QDateEdit* m_due = nullptr;
    QLineEdit* m_bank = nullptr;
    QLineEdit* m_notes = nullptr;
};
