#pragma once
// Twelve month cards of one year of the due calendar; a card leads back into the month grid.

#include <QDialog>

#include <map>

class CheckCalendarDialog;
class QLabel;
class QPushButton;
class QGridLayout;

class CheckYearCalendarDialog : public QDialog {
    Q_OBJECT
public:
    CheckYearCalendarDialog(int year, CheckCalendarDialog* calendar);

    int shown_year() const { return m_year; }

public Q_SLOTS:
    void show_year(int year);
    void choose_month(int month);

private:
    void draw();

    CheckCalendarDialog* m_calendar;
    int m_year;
    QLabel* m_title = nullptr;
    QGridLayout* m_grid_layout = nullptr;
    std::map<int, QPushButton*> m_cards;
};
