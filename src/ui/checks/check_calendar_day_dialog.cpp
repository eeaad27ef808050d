/*
 * Lists the cheques it is given in a table, with their number and total above it, and opens the
 * details of a row on a double click. The constructor fills the table from m_rows in order, so a
 * table row number is also an index into m_rows, and open_row depends on that. The service is not
 * queried here; it is kept to be handed to the details dialog.
 */
#include "ui/checks/check_calendar_day_dialog.h"

#include "app/core/formatting.h"
#include "app/domain/check_rules.h"
#include "ui/checks/check_details_dialog.h"
#include "ui/checks/check_widgets.h"
#include "ui/widgets/dialog_parts.h"
#include "ui/widgets/ui_seams.h"

#include <QAbstractItemView>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

CheckCalendarDayDialog::CheckCalendarDayDialog(std::shared_ptr<CheckService> service, const QString& date_text,
                                               std::vector<ManagedCheck> rows, QWidget* parent)
    : QDialog(parent), m_service(std::move(service)), m_rows(std::move(rows))
{
    setWindowTitle(QStringLiteral("چکهای %1").arg(date_text));
    setLayoutDirection(Qt::RightToLeft);
    setModal(true);
    setMinimumSize(760, 420);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 18, 22, 18);
    layout->addWidget(make_label(QStringLiteral("چکهای سررسید %1").arg(date_text), "dialogTitle", this));
    std::vector<qint64> amounts;
    // The total is worked out from the same rows the table shows, so the summary and the table
    // agree.
    for (const ManagedCheck& c : m_rows) amounts.push_back(c.amount);
    m_summary = make_label(QStringLiteral("%1 فقره  •  جمع مبلغ %2 ریال")
                               .arg(fa(qint64(m_rows.size())), money(sum_of_amounts(amounts))),
                           "checkSummaryBar", this);
    layout->addWidget(m_summary);
    m_table = new QTableWidget(this);
    m_table->setObjectName(QStringLiteral("checkDetailTable"));
    setup_check_table(m_table, {QStringLiteral("وضعیت"), QStringLiteral("مبلغ"), QStringLiteral("شرکت"),
                                QStringLiteral("شماره چک"), QStringLiteral("فاکتورهای مرتبط")});
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setRowCount(int(m_rows.size()));
    for (int r = 0; r < int(m_rows.size()); ++r) {
        const ManagedCheck& c = m_rows[std::size_t(r)];
        // The order of these texts must match the headers given to setup_check_table above:
        // status, amount, company, cheque number, invoices.
        const QStringList texts{check_status_text(c.status), QStringLiteral("%1 ریال").arg(money(c.amount)),
                                c.company_name, c.check_number, c.invoice_numbers};
        for (int col = 0; col < texts.size(); ++col) {
            QTableWidgetItem* item = check_cell(texts[col]);
            // Leaving out the editable flag keeps a double click from starting a cell editor, as
            // that click is what opens the details.
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            m_table->setItem(r, col, item);
        }
    }
    connect(m_table, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { open_row(row); });
    layout->addWidget(m_table, 1);
    layout->addWidget(make_label(QStringLiteral("برای مشاهده جزئیات کامل، روی ردیف دوبار کلیک کنید."), "dialogHint", this));
    auto* footer = new QHBoxLayout;
    QPushButton* close = make_button(QStringLiteral("بستن"), "secondaryButton", this);
    footer->addStretch(1);
    footer->addWidget(close);
    layout->addLayout(footer);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

// With three rows, 0 to 2 open a dialog, while -1 and 3 are ignored. The details dialog is given
// this one as parent and runs before the method returns.
void CheckCalendarDayDialog::open_row(int row)
{
    if (row < 0 || row >= int(m_rows.size())) return;
    CheckDetailsDialog dialog(m_service, m_rows[std::size_t(row)], this);
    ui_seams().run_dialog(&dialog);
}
