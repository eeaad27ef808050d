/*
 * Turns the stored history entries of an expense into a three-column table of description, event
 * and time. The constructor does all the work: two helpers translate an entry's action and details
 * into display text, and the rows keep the order in which the caller passed them.
 */
#include "ui/expenses/expense_history_dialog.h"

#include "app/core/formatting.h"
#include "app/domain/stored_words.h"
#include "ui/widgets/dialog_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// A voided entry shows the "reason" value of its JSON details: {"reason":"x"} gives x. Blank
// details are read as {}, and broken JSON or a missing key gives an empty string, which the table
// shows as a dash. Updated and restored entries share the last text.
QString description_of(const ExpenseHistoryEntry& entry)
{
    if (entry.action == expense_history_action::VOIDED) {
        const QByteArray details = entry.details.trimmed().isEmpty() ? QByteArray("{}") : entry.details.toUtf8();
        return QJsonDocument::fromJson(details).object().value(QStringLiteral("reason")).toString();
    }
    if (entry.action == expense_history_action::CREATED) return QStringLiteral("مشخصات اولیه ثبت شد.");
    return QStringLiteral("اثر مالی و اطلاعات هزینه بهروز شد.");
}

QString event_of(const QString& action)
{
    if (action == expense_history_action::CREATED) return QStringLiteral("ثبت هزینه");
    if (action == expense_history_action::UPDATED) return QStringLiteral("ویرایش");
    if (action == expense_history_action::VOIDED) return QStringLiteral("ابطال");
    if (action == expense_history_action::RESTORED) return QStringLiteral("بازگردانی");
    // An action without a label here appears as its stored key.
    return action;
}
}  // namespace

ExpenseHistoryDialog::ExpenseHistoryDialog(const std::vector<ExpenseHistoryEntry>& rows, QWidget* parent)
    : QDialog(parent)
{
    setLayoutDirection(Qt::RightToLeft);
    setModal(true);
    setWindowTitle(QStringLiteral("تاریخچه هزینه"));
    setMinimumSize(720, 430);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 18);
    layout->setSpacing(12);
    layout->addWidget(make_label(QStringLiteral("تاریخچه تغییرات هزینه"), "dialogTitle", this));
    m_table = make_report_table({QStringLiteral("توضیحات"), QStringLiteral("رویداد"), QStringLiteral("زمان")}, this);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setFocusPolicy(Qt::NoFocus);
    // The rows must exist before setItem can place anything in them.
    m_table->setRowCount(int(rows.size()));
    for (int row = 0; row < int(rows.size()); ++row) {
        const ExpenseHistoryEntry& entry = rows[std::size_t(row)];
        const QString description = description_of(entry).trimmed();
        m_table->setItem(row, 0, centred_item(description.isEmpty() ? QStringLiteral("—") : description));
        m_table->setItem(row, 1, centred_item(event_of(entry.action)));
        // The copy is needed because replace() edits in place and the entry is const; a "T" before
        // 08:15 becomes two spaces.
        m_table->setItem(row, 2, centred_item(fa(QString(entry.created_at).replace(QLatin1Char('T'), QStringLiteral("  ")))));
    }
    layout->addWidget(m_table, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton* close = make_button(QStringLiteral("بستن"), "secondaryButton", this);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}
