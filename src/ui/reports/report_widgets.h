#pragma once
// The building blocks every tab of the reports page uses: the summary cards,
// the panels and notes, and the display forms of shares and changes.

#include "app/core/formatting.h"
#include <QFrame>
#include <QString>

#include <optional>

struct FinancialPosition;
class QLabel;
class QVBoxLayout;
class QWidget;

// A title, a value and a hint in a frame; tone on the frame and the value.
class SummaryCard : public QFrame {
    Q_OBJECT
public:
    QLabel* value = nullptr;
    QLabel* hint = nullptr;

protected:
    SummaryCard(const char* prefix, const QString& title, const QString& tone, int vertical_margin,
                int minimum_height, QWidget* parent);
    void show_text(const QString& value_text, const QString& hint_text);
};

class FinancialStatusCard : public SummaryCard {
    Q_OBJECT
public:
    FinancialStatusCard(const QString& title, QString key, const QString& tone, QWidget* parent = nullptr);
    const QString& key() const { return m_key; }
    void update_value(const FinancialPosition& snapshot, const QString& hint_text = QString());

private:
    QString m_key;
};

class PurchaseSummaryCard : public SummaryCard {
    Q_OBJECT
public:
    PurchaseSummaryCard(const QString& title, const QString& tone, QWidget* parent = nullptr);
    void set_value(qint64 amount, const QString& hint_text = QString());
};

class InsuranceSummaryCard : public SummaryCard {
    Q_OBJECT
public:
    InsuranceSummaryCard(const QString& title, const QString& tone, QWidget* parent = nullptr);
    void set_value(const QString& text, const QString& hint_text = QString());
};

// A figure of the financial position by its key; 0 for an unknown key.
qint64 financial_figure(const FinancialPosition& snapshot, const QString& key);

// "۱۲.۵٪": one decimal, Persian digits.
QString percent_text(double percent);
// "▲ ۱۲.۵٪", "▼ ۳.۰٪" or "● ۰.۰٪".
QString change_text(double percent);

// A frame "reportPanel" whose layout already holds the title.
QFrame* report_panel(const QString& title, QVBoxLayout*& layout, QWidget* parent);
QLabel* report_label(const QString& text, const char* object_name, QWidget* parent, bool wrap = false);
// Sets a dynamic property and re-polishes the widget so the sheet follows it.
void set_style_state(QWidget* widget, const char* property, const QString& value);
