/*
 * Lays out a finished expense breakdown as a summary line above three tables. The constructor
 * first converts the type, category and account groups to one row shape, then a shared builder
 * makes a table from them and another helper puts a heading over it. The figures come straight
 * from the report: nothing is summed or sorted here, so the totals and the order of the groups are
 * the caller's.
 */
#include "ui/expenses/expense_report_dialog.h"

#include "app/core/formatting.h"
#include "ui/widgets/dialog_parts.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// The common shape that lets type groups and plain groups go through the same table builder.
struct GroupRow {
    QString name;
    qint64 count;
    qint64 total;
};

// Amount, count and name go to columns 0, 1 and 2, matching the header labels; the order must
// change in both places together.
QTableWidget* group_table(const std::vector<GroupRow>& rows, QWidget* parent)
{
    QTableWidget* table = make_report_table({QStringLiteral("مبلغ"), QStringLiteral("تعداد"), QStringLiteral("عنوان")}, parent);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setFocusPolicy(Qt::NoFocus);
    table->setRowCount(int(rows.size()));
    for (int row = 0; row < int(rows.size()); ++row) {
        const GroupRow& g = rows[std::size_t(row)];
        table->setItem(row, 0, centred_item(money(g.total) + QStringLiteral(" ریال")));
        table->setItem(row, 1, centred_item(fa(g.count)));
        table->setItem(row, 2, centred_item(g.name));
    }
    // The figures take what they need; the names, which run longest, take the rest.
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    return table;
}

// The returned layout has no parent yet, so the caller must add it to another layout, which then
// owns it. The stretch of 1 gives the table the spare height below its heading.
QVBoxLayout* titled(const QString& title, QTableWidget* table, QWidget* parent)
{
    auto* column = new QVBoxLayout;
    column->setSpacing(8);
    column->addWidget(make_label(title, "panelTitle", parent));
    column->addWidget(table, 1);
    return column;
}

std::vector<GroupRow> plain_groups(const std::vector<ExpenseGroup>& groups)
{
    std::vector<GroupRow> rows;
    for (const ExpenseGroup& g : groups) rows.push_back({g.name, g.count, g.total});
    return rows;
}
}  // namespace

ExpenseReportDialog::ExpenseReportDialog(const ExpenseBreakdown& report, const QString& period_title, QWidget* parent)
    : QDialog(parent)
{
    setLayoutDirection(Qt::RightToLeft);
    setModal(true);
    setWindowTitle(QStringLiteral("گزارش هزینهها"));
    setMinimumSize(1040, 580);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 18);
    layout->setSpacing(12);
    layout->addWidget(make_label(QStringLiteral("گزارش هزینهها — ") + period_title, "dialogTitle", this));
    m_summary = make_label(QStringLiteral("تعداد: ") + fa(report.count) + QStringLiteral("   •   کل خروج پول: ") +
                               money(report.total) + QStringLiteral(" ریال   •   مؤثر بر سود و زیان: ") +
                               money(report.pnl_total) + QStringLiteral(" ریال   •   غیرهزینه: ") +
                               money(report.non_pnl_total) + QStringLiteral(" ریال"),
                           "checkSummaryBar", this, true);
    layout->addWidget(m_summary);

    std::vector<GroupRow> types;
    // Type names get a suffix telling whether the group affects profit, because the table has no
    // column for that flag.
    for (const ExpenseTypeGroup& g : report.by_type)
        types.push_back({g.name + (g.affects_profit ? QStringLiteral(" • مؤثر بر سود") : QStringLiteral(" • غیرهزینه")),
                         g.count, g.total});
    m_by_type = group_table(types, this);
    m_by_category = group_table(plain_groups(report.by_category), this);
    m_by_account = group_table(plain_groups(report.by_account), this);
    auto* tables = new QHBoxLayout;
    tables->setSpacing(14);
    // Equal stretch factors share the width evenly among the three columns.
    tables->addLayout(titled(QStringLiteral("بر اساس نوع گردش"), m_by_type, this), 1);
    tables->addLayout(titled(QStringLiteral("بر اساس دستهبندی"), m_by_category, this), 1);
    tables->addLayout(titled(QStringLiteral("بر اساس حساب"), m_by_account, this), 1);
    layout->addLayout(tables, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton* close = make_button(QStringLiteral("بستن"), "secondaryButton", this);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}
