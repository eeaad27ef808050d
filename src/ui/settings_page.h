/*
 * Declares a widget that edits an on/off box and a number of days against a shared Database, with
 * a preview label; refresh, preview and save are slots, so signals can drive them directly.
 */
#pragma once

#include <QWidget>

#include <memory>

class Database;
class QCheckBox;
class QLabel;
class QSpinBox;

// The invoice due-alert settings of the open pharmacy.
class SettingsPage : public QWidget {
    Q_OBJECT
public:
    explicit SettingsPage(std::shared_ptr<Database> database, QWidget* parent = nullptr);

    QCheckBox* enabled_box() const { return m_enabled; }
    QSpinBox* days_box() const { return m_days; }
    QLabel* preview_label() const { return m_preview; }

public Q_SLOTS:
    void refresh();
    void update_preview();
    void save();

private:
    std::shared_ptr<Database> m_database;
    QCheckBox* m_enabled = nullptr;
    QSpinBox* m_days = nullptr;
    QLabel* m_preview = nullptr;
};
