#pragma once
// The form of a new support ticket over the session's categories and
// pharmacies; it only collects and checks, the page sends it.

#include "app/domain/records/support_records.h"

#include <QDialog>
#include <QString>

#include <vector>

class QComboBox;
class QLineEdit;
class QTextEdit;

struct SupportChoice {
    qint64 id = 0;
    QString name;
};

class NewTicketDialog : public QDialog {
    Q_OBJECT
public:
    NewTicketDialog(const std::vector<SupportChoice>& categories, const std::vector<SupportChoice>& pharmacies,
                    const QString& current_pharmacy_name, QWidget* parent = nullptr);

    NewTicketPayload payload() const;
    QString attachment_path() const;

    QComboBox* category() const { return m_category; }
    QComboBox* pharmacy() const { return m_pharmacy; }
    QComboBox* priority() const { return m_priority; }
    QLineEdit* subject() const { return m_subject; }
    QTextEdit* description() const { return m_description; }
    QLineEdit* attachment() const { return m_attachment; }

public Q_SLOTS:
    void accept() override;

private:
    void choose_file();

    QComboBox* m_category = nullptr;
    QComboBox* m_pharmacy = nullptr;
    QComboBox* m_priority = nullptr;
    QLineEdit* m_subject = nullptr;
    QTextEdit* m_description = nullptr;
    QLineEdit* m_attachment = nullptr;
};

// A file for an attachment: the file dialog, refusing files above the limit
// with a warning. Empty when nothing usable was chosen.
QString choose_support_attachment(QWidget* parent);
