/*
 * Declares a shell page that holds a check box, a day spinner and a preview label over a shared
 * settings service; the accessors return raw pointers, which are null until the widgets have been
 * created.
 */
#pragma once

#include "ui/widgets/shell_page.h"

#include <memory>

class SettingsService;
class QCheckBox;
class QLabel;
class QSpinBox;

// The invoice due-alert settings of the open pharmacy.
class SettingsPage : public ShellPage {
    Q_OBJECT
public:
    explicit SettingsPage(std::shared_ptr<SettingsService> service, QWidget* parent = nullptr);

    QCheckBox* enabled_box() const { return m_enabled; }
    QSpinBox* days_box() const { return m_days; }
    QLabel* preview_label() const { return m_preview; }

public Q_SLOTS:
    void refresh() override;
    void update_preview();
    void save();

private:
    std::shared_ptr<SettingsService> m_service;
    QCheckBox* m_enabled = nullptr;
    QSpinBox* m_days = nullptr;
    QLabel* m_preview = nullptr;
};
