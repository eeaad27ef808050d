#pragma once
// The building blocks every tab of the reports page uses: the summary cards,
// the panels and notes, and the display forms of shares and changes.

#include "app/core/formatting.h"
#include <QFrame>
#include <QGridLayout>
#include <QString>
#include <QVBoxLayout>

#include <cstddef>
#include <map>
#include <optional>

struct FinancialPosition;
struct ReportComparison;
class QLabel;
class QWidget;
class ReportTable;

// One summary card of a tab: its key in the report, its title and colour word.
struct CardEntry {
    const char* key;
    QString title;
    const char* tone;
};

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
// Sets a dynamic property and re-polishes the widget so the sheet follows it.
void set_style_state(QWidget* widget, const char* property, const QString& value);

// A titled panel holding one table.
QFrame* table_panel_of(const QString& title, ReportTable* table, QWidget* page);

// Summary cards three to a row, each kept under its key.
template <class Card, std::size_t N>
void add_card_grid(QVBoxLayout* layout, QWidget* page, const CardEntry (&cards)[N], std::map<QString, Card*>& into)
{
    auto* grid = new QGridLayout;
    grid->setSpacing(10);
    for (std::size_t i = 0; i < N; ++i) {
        auto* card = new Card(cards[i].title, QString::fromLatin1(cards[i].tone), page);
        into[QString::fromLatin1(cards[i].key)] = card;
        grid->addWidget(card, int(i / 3), int(i % 3));
    }
    layout->addLayout(grid);
}
// " • " and the change against the compared period, empty without one.
QString comparison_suffix(const ReportComparison& report, const QString& key);
