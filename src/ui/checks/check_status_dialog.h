#pragma once
// What a cheque's move to another status needs: dates, recipient and notes.

#include "app/domain/records/check_records.h"

#include <QDialog>
#include <QStringList>

class QDateEdit;
class QLineEdit;
class QPlainTextEdit;

class CheckStatusDialog : public QDialog {
    Q_OBJECT
public:
    // recipients: names offered while typing the recipient.
    CheckStatusDialog(const ManagedCheck& row, const QString& status, const QStringList& recipients = {},
                      QWidget* parent = nullptr);

    CheckStatusDetails values() const;
    QDateEdit* date_field() const { return m_date; }
    QLineEdit* recipient_field() const { return m_recipient; }
    QPlainTextEdit* notes_field() const { return m_notes; }

public Q_SLOTS:
    void save();

private:
    QString m_status;
    QDateEdit* m_date = nullptr;
    QLineEdit* m_recipient = nullptr;
    QPlainTextEdit* m_notes = nullptr;
};

// A stored date as the date input takes it; invalid when it does not read as a Jalali date.
QDate stored_date(const QString& text);
