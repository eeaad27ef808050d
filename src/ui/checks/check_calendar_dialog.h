#pragma once
// Every issued cheque on a Solar Hijri month grid by due date, Saturday first,
// each day showing how many cheques fall due and for how much. Each month
// shown reads only its own cheques.

#include "app/domain/check_rules.h"
#include "app/domain/records/check_records.h"

#include <QDialog>
#include <QStringList>

#include <map>
#include <memory>
#include <vector>

class CheckService;
class QGridLayout;
class QLabel;
class QPushButton;
class QWidget;

extern const QStringList PERSIAN_MONTHS;
extern const QStringList PERSIAN_WEEKDAYS;  // Saturday first

class CheckCalendarDialog : public QDialog {
    Q_OBJECT
public:
    explicit CheckCalendarDialog(std::shared_ptr<CheckService> service, QWidget* parent = nullptr);

    int shown_year() const { return m_year; }
    int shown_month() const { return m_month; }
    QLabel* month_title() const { return m_title; }
    QWidget* grid() const { return m_grid; }
    // The day's button of the shown month; none past its last day.
    QPushButton* day_button(int day) const;
    // The shown month's cheques by day.
    const CheckCalendarIndex& index() const { return m_index; }
    const std::shared_ptr<CheckService>& service() const { return m_service; }

public Q_SLOTS:
    void show_month(int year, int month);
    void next_month();
    void previous_month();
    void current_month();
    void open_year_view();

private:
    void draw();
    void open_day(int day);

    std::shared_ptr<CheckService> m_service;
    std::vector<ManagedCheck> m_rows;
    CheckCalendarIndex m_index;
    int m_year = 0;
    int m_month = 0;
    QLabel* m_title = nullptr;
    QWidget* m_grid = nullptr;
    QGridLayout* m_grid_layout = nullptr;
    std::map<int, QPushButton*> m_days;
};
