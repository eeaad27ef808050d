/*
 * Builds the framed summary cards and titled panels of the reports page and turns figures into the
 * texts they show. A card's constructor lays out title, value and hint labels, and its setter
 * formats the figure where needed and passes both texts through SummaryCard::show_text.
 * FinancialStatusCard is the one that looks its figure up by key and also colours it by sign,
 * through set_style_state, which makes a changed property take effect on a widget already styled.
 */
#include "ui/reports/report_widgets.h"

#include "app/core/formatting.h"
#include "app/domain/records/report_records.h"
#include "ui/reports/report_table.h"
#include "ui/widgets/dialog_parts.h"

#include <QLabel>
#include <QCoreApplication>
#include <QEvent>
#include <QStyle>
#include <QVBoxLayout>

#include <cmath>

SummaryCard::SummaryCard(const char* prefix, const QString& title, const QString& tone, int vertical_margin,
                         int minimum_height, QWidget* parent)
    : QFrame(parent)
{
    // The prefix is the stem of four names: "financialStatus" gives financialStatusCard,
    // financialStatusTitle, financialStatusValue and financialStatusHint. Changing a prefix
    // changes the names that style rules can select on.
    const QString base = QString::fromLatin1(prefix);
    setObjectName(base + QStringLiteral("Card"));
    setProperty("tone", tone);
    setMinimumHeight(minimum_height);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, vertical_margin, 16, vertical_margin);
    layout->setSpacing(5);
    // The byte array behind constData() lives only until the end of this statement, so the pointer
    // serves for the call and must not be kept.
    layout->addWidget(make_label(title, (base + QStringLiteral("Title")).toLatin1().constData(), this));
    value = make_label(QStringLiteral("۰ ریال"), (base + QStringLiteral("Value")).toLatin1().constData(), this);
    value->setProperty("tone", tone);
    layout->addWidget(value);
    hint = make_label(QString(), (base + QStringLiteral("Hint")).toLatin1().constData(), this, true);
    layout->addWidget(hint);
}

void SummaryCard::show_text(const QString& value_text, const QString& hint_text)
{
    value->setText(value_text);
    hint->setText(hint_text);
}

FinancialStatusCard::FinancialStatusCard(const QString& title, QString key, const QString& tone, QWidget* parent)
    : SummaryCard("financialStatus", title, tone, 13, 88, parent), m_key(std::move(key))
{
}

void FinancialStatusCard::update_value(const FinancialPosition& snapshot, const QString& hint_text)
{
    const qint64 figure = financial_figure(snapshot, m_key);
    show_text(rials(figure), hint_text);
    // Only the net position carries a state, as its sign has a meaning of its own; zero counts as
    // positive.
    if (m_key == QLatin1String("net_financial_position"))
        set_style_state(value, "state", figure >= 0 ? QStringLiteral("positive") : QStringLiteral("negative"));
}

PurchaseSummaryCard::PurchaseSummaryCard(const QString& title, const QString& tone, QWidget* parent)
    : SummaryCard("purchaseSummary", title, tone, 12, 82, parent)
{
}

void PurchaseSummaryCard::set_value(qint64 amount, const QString& hint_text) { show_text(rials(amount), hint_text); }

InsuranceSummaryCard::InsuranceSummaryCard(const QString& title, const QString& tone, QWidget* parent)
    : SummaryCard("insuranceSummary", title, tone, 12, 82, parent)
{
}

void InsuranceSummaryCard::set_value(const QString& text, const QString& hint_text) { show_text(text, hint_text); }

qint64 financial_figure(const FinancialPosition& s, const QString& key)
{
    // Pairs each key with a pointer to the member it names. A key missing from this table reads as
    // 0 on its card, so a new figure needs a row here too.
    static const std::pair<const char*, qint64 FinancialPosition::*> figures[] = {
        {"liquid_assets", &FinancialPosition::liquid_assets},
        {"insurance_receivables_total", &FinancialPosition::insurance_receivables_total},
        {"total_financial_assets", &FinancialPosition::total_financial_assets},
        {"invoice_payables_total", &FinancialPosition::invoice_payables_total},
        {"loan_principal_remaining", &FinancialPosition::loan_principal_remaining},
        {"loan_interest_remaining", &FinancialPosition::loan_interest_remaining},
        {"loan_liabilities_total", &FinancialPosition::loan_liabilities_total},
        {"total_liabilities", &FinancialPosition::total_liabilities},
        {"net_financial_position", &FinancialPosition::net_financial_position},
        {"open_check_amount", &FinancialPosition::open_check_amount},
    };
    for (const auto& [name, member] : figures)
        if (key == QLatin1String(name)) return s.*member;
    return 0;
}

QString percent_text(double percent) { return fa(QString::number(percent, 'f', 1)) + QStringLiteral("٪"); }

QString change_text(double percent)
{
    // The arrow carries the sign, so the number is shown without it: -12.5 becomes "▼ ۱۲.۵٪".
    const QString arrow = percent > 0 ? QStringLiteral("▲") : percent < 0 ? QStringLiteral("▼") : QStringLiteral("●");
    return arrow + QLatin1Char(' ') + percent_text(std::fabs(percent));
}


QFrame* report_panel(const QString& title, QVBoxLayout*& layout, QWidget* parent)
{
    auto* panel = new QFrame(parent);
    panel->setObjectName(QStringLiteral("reportPanel"));
    // Whatever the caller's pointer held is overwritten. The panel owns the layout, and what the
    // caller adds lands below the title.
    layout = new QVBoxLayout(panel);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(8);
    layout->addWidget(make_label(title, "reportSectionTitle", panel));
    return panel;
}

void set_style_state(QWidget* widget, const char* property, const QString& value)
{
    widget->setProperty(property, value);
    widget->style()->unpolish(widget);
    // A widget not polished yet gets its Polish event when it is first shown, so the style is
    // applied directly here and that event is left to come.
    if (!widget->testAttribute(Qt::WA_WState_Polished)) {
        widget->style()->polish(widget);
        return;
    }
    // Through the event, as a frame measures its border after each polish
    // event: a state that brings a border takes its room too.
    QEvent polish(QEvent::Polish);
    QCoreApplication::sendEvent(widget, &polish);
}

QFrame* table_panel_of(const QString& title, ReportTable* table, QWidget* page)
{
    QVBoxLayout* layout = nullptr;
    QFrame* panel = report_panel(title, layout, page);
    // The table may arrive as a child of another widget; from here on the panel owns it.
    table->setParent(panel);
    layout->addWidget(table);
    return panel;
}

QString comparison_suffix(const ReportComparison& report, const QString& key)
{
    const ComparisonEntry* entry = report.entry(key);
    // No entry and an entry without a percentage both give an empty text, so the result can be
    // appended to a count as it is.
    if (!entry || !entry->percent) return QString();
    return QStringLiteral(" • ") + change_text(*entry->percent);
}
