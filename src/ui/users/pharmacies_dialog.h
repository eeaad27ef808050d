#pragma once

#include <QDialog>

#include <memory>

class PharmacyService;
class QTableWidget;

// The branches with their state and a financial summary read from each file.
class PharmaciesDialog : public QDialog {
    Q_OBJECT
public:
    explicit PharmaciesDialog(std::shared_ptr<PharmacyService> service, QWidget* parent = nullptr);

    QTableWidget* table() const { return m_table; }

public Q_SLOTS:
    void refresh();
    void add_pharmacy();
    void edit_pharmacy(qint64 id);
    void toggle(qint64 id, bool active);

private:
    std::shared_ptr<PharmacyService> m_service;
    QTableWidget* m_table = nullptr;
};
