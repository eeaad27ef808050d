/*
 * Shows one cheque in a dialog filled from the row passed to the constructor; the service arrives
 * there too, and no member keeps either of them.
 */
#pragma once
// One cheque read-only: its timeline, figures, allocations and status history.

#include "app/domain/records/check_records.h"

#include <QDialog>

#include <memory>
#include <vector>

class CheckService;
class QFrame;
class QLabel;
class QPushButton;
class QTableWidget;

class CheckDetailsDialog : public QDialog {
    Q_OBJECT
public:
    CheckDetailsDialog(std::shared_ptr<CheckService> service, const ManagedCheck& row, QWidget* parent = nullptr);

    // The reference points into the dialog itself, so it must not outlive it; the same holds for
    // section_toggles().
    const std::vector<QLabel*>& timeline_steps() const { return m_steps; }
    QTableWidget* allocation_table() const { return m_allocations; }
    QTableWidget* history_table() const { return m_history; }
    QLabel* notes_label() const { return m_notes; }
    // The sections' header buttons: allocations, history.
    const std::vector<QPushButton*>& section_toggles() const { return m_toggles; }

private:
    QFrame* build_timeline(const ManagedCheck& row);
    QWidget* build_section(const QString& title, QTableWidget* table, bool open);
    // Sections are addressed by position, so the index has to follow the order given above for
    // section_toggles(): allocations, then history.
    void set_section_open(std::size_t index, bool open);

    std::vector<QLabel*> m_steps;
    std::vector<QPushButton*> m_toggles;
    std::vector<QString> m_titles;
    std::vector<QTableWidget*> m_tables;
    QTableWidget* m_allocations = nullptr;
    QTableWidget* m_history = nullptr;
    QLabel* m_notes = nullptr;
};
