#pragma once

#include "app/domain/records/supplier_records.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CompanyService;
class QTableWidget;

// Every supplier group, active or not, with its number of suppliers: add,
// rename, switch on and off. Groups are never deleted.
class CompanyGroupManagerDialog : public QDialog {
    Q_OBJECT
public:
    // Asks for a group name; none when cancelled.
    using NameAsker = std::function<std::optional<QString>(QWidget*, const QString& title, const QString& prompt,
                                                           const QString& initial)>;

    explicit CompanyGroupManagerDialog(std::shared_ptr<CompanyService> companies, QWidget* parent = nullptr);

    void set_name_asker(NameAsker asker) { m_ask = std::move(asker); }
    QTableWidget* table() const { return m_table; }
    const std::vector<CompanyGroup>& groups() const { return m_groups; }

public Q_SLOTS:
    void refresh();
    void add_group();
    void edit_group(int row);
    void toggle(int row);

private:
    std::shared_ptr<CompanyService> m_companies;
    NameAsker m_ask;
    std::vector<CompanyGroup> m_groups;
    QTableWidget* m_table = nullptr;
};
