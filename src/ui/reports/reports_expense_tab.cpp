// The expense tab of the reports page.

#include "ui/reports/reports_page.h"

#include "app/application/app_container.h"
#include "app/application/services/expense_service.h"
#include "app/core/formatting.h"
#include "app/domain/report_columns.h"
#include "ui/reports/report_dialogs.h"
#include "ui/reports/report_rows.h"
#include "ui/reports/report_table.h"
#include "ui/reports/report_widgets.h"
#include "ui/widgets/dialog_parts.h"
#include "ui/widgets/ui_seams.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

QString yes_no(bool value) { return value ? QStringLiteral("بله") : QStringLiteral("خیر"); }

}  // namespace

void ReportsPage::build_expense_tab(QVBoxLayout* layout, QWidget* page)
{
    // Each key is used again in fill_expense_report, for the card and for its comparison, and at()
    // throws there if the two lists part.
    const CardEntry cards[] = {
        {"total", QStringLiteral("جمع خروج پول ثبتشده"), "blue"},
        {"pnl_total", QStringLiteral("هزینه مؤثر بر سود"), "red"},
        {"non_pnl_total", QStringLiteral("خروج غیرهزینهای"), "purple"},
        {"operating_total", QStringLiteral("هزینه عملیاتی"), "green"},
        {"unclassified_total", QStringLiteral("نیازمند تعیین نوع"), "orange"},
        {"recurring_due_total", QStringLiteral("تکرارشونده تا ۳۰ روز"), "cyan"},
    };
    add_card_grid(layout, page, cards, m_expense_cards);
    m_expense_insight_note = make_label(QString(), "expenseInsightNote", page);
    layout->addWidget(m_expense_insight_note);
    // Shown only while there are unclassified expenses; fill_expense_report decides that at each
    // filling.
    m_expense_warning_note = make_label(QString(), "expenseWarningNote", page);
    layout->addWidget(m_expense_warning_note);

    // Makes a table and registers it under the name fill_expense_report looks it up by, so
    // creating and registering cannot come apart. The table starts as a child of the page;
    // table_panel_of then moves it into its panel.
    const auto table = [&](const QString& name, QStringList headers, int height) {
        auto* t = new ReportTable(headers, height, page);
        m_expense_tables[name] = t;
        return t;
    };
    auto* pair = new QHBoxLayout;
    pair->setSpacing(10);
    // The table is an argument here, so it exists and is registered before the panel around it is
    // built. The equal stretch factors of the two panels share the row evenly.
    pair->addWidget(table_panel_of(QStringLiteral("هزینه به تفکیک دستهبندی"),
                             table(QStringLiteral("categories"),
                                   {QStringLiteral("دستهبندی"), QStringLiteral("تعداد"), QStringLiteral("جمع مبلغ"),
                                    QStringLiteral("مؤثر بر سود"), QStringLiteral("سهم")},
                                   280),
                             page),
                    1);
    pair->addWidget(table_panel_of(QStringLiteral("تفکیک نوع گردش حسابداری"),
                             table(QStringLiteral("types"),
                                   {QStringLiteral("نوع گردش"), QStringLiteral("تعداد"), QStringLiteral("مبلغ"),
                                    QStringLiteral("اثر بر سود")},
                                   280),
                             page),
                    1);
    layout->addLayout(pair);
    layout->addWidget(table_panel_of(QStringLiteral("هزینه به تفکیک حساب پرداختکننده"),
                               table(QStringLiteral("accounts"),
                                     {QStringLiteral("حساب"), QStringLiteral("تعداد پرداخت"), QStringLiteral("جمع مبلغ"),
                                      QStringLiteral("سهم")},
                                     230),
                               page));
    auto* heading = new QHBoxLayout;
    heading->addWidget(make_label(QStringLiteral("ریز هزینههای فعال دوره"), "reportSectionTitle", page));
    heading->addWidget(make_label(QStringLiteral("برای مشاهده جزئیات و پیوست روی سطر دوبار کلیک کنید"), "reportsSubtitle", page));
    heading->addStretch(1);
    layout->addLayout(heading);
    // The one table of this tab without a panel: it stays a child of the page and goes straight
    // into the layout below its heading. The pointer is kept because the sort and the signal are
    // still to be set.
    ReportTable* detail = table(QStringLiteral("detail"),
                                report_column_titles(report_columns::EXPENSES(), ReportOutput::page),
                                360);
    // fill_expense_report passes the prepared expenses as already in this order, so a change here
    // needs the same change where they are prepared.
    detail->set_default_sort(0, Qt::DescendingOrder);
    // Sends the key of the clicked row, which open_expense_detail takes as an index into
    // detail_rows, whatever order is on screen.
    connect(detail, &ReportTable::rowActivated, this, &ReportsPage::open_expense_detail);
    layout->addWidget(detail);
    layout->addWidget(table_panel_of(QStringLiteral("تعهدات تکرارشونده سررسیده یا ۳۰ روز آینده"),
                               table(QStringLiteral("recurring"),
                                     {QStringLiteral("سررسید بعدی"), QStringLiteral("دستهبندی"), QStringLiteral("شرح"),
                                      QStringLiteral("نوع گردش"), QStringLiteral("حساب"), QStringLiteral("مبلغ"),
                                      QStringLiteral("وضعیت")},
                                     240),
                               page));
    layout->addWidget(table_panel_of(QStringLiteral("روند ماهانه هزینهها"),
                               table(QStringLiteral("months"),
                                     {QStringLiteral("ماه"), QStringLiteral("تعداد"), QStringLiteral("جمع خروج پول"),
                                      QStringLiteral("مؤثر بر سود"), QStringLiteral("غیرمؤثر بر سود")},
                                     220),
                               page));
}

void ReportsPage::fill_expense_report(const ExpenseReport& r)
{
    // Key, amount, count and unit of each card. The first four share r.count, while the
    // unclassified and recurring cards have counts of their own, and recurring ones are counted as
    // obligations, not records.
    const std::tuple<const char*, qint64, qint64, const char*> cards[] = {
        {"total", r.total, r.count, " رکورد"},
        {"pnl_total", r.pnl_total, r.count, " رکورد"},
        {"non_pnl_total", r.non_pnl_total, r.count, " رکورد"},
        {"operating_total", r.operating_total, r.count, " رکورد"},
        {"unclassified_total", r.unclassified_total, r.unclassified_count, " رکورد"},
        {"recurring_due_total", r.recurring_due_total, r.recurring_due_count, " تعهد"},
    };
    for (const auto& [key, amount, count, unit] : cards) {
        const QString name = QString::fromLatin1(key);
        // The unit holds Persian text, so it is read as UTF-8, unlike the plain ASCII key. With 12
        // records and a rise of 8 percent the hint reads "۱۲ رکورد • ▲ ۸.۰٪"; without a comparison
        // it ends after the unit.
        m_expense_cards.at(name)->set_value(amount, fa(count) + QString::fromUtf8(unit) + comparison_suffix(r, name));
    }
    // A report with no expenses to rank has no top category, and the note then shows a dash.
    const QString top = r.top_category ? r.top_category->name + QStringLiteral(" با ") + rials(r.top_category->amount)
                                       : QStringLiteral("—");
    m_expense_insight_note->setText(QStringLiteral("بیشترین دسته هزینه: ") + top + QStringLiteral("   •   ") +
                                    fa(r.attachment_count) + QStringLiteral(" رکورد دارای پیوست   •   ") +
                                    fa(r.voided_count) + QStringLiteral(" رکورد ابطالشده به مبلغ ") +
                                    rials(r.voided_total) + QStringLiteral(" (در جمع منظور نشده)"));
    m_expense_warning_note->setText(QStringLiteral("هشدار حسابداری: ") + fa(r.unclassified_count) +
                                    QStringLiteral(" هزینه به مبلغ ") + rials(r.unclassified_total) +
                                    QStringLiteral(" هنوز نوع گردش مشخص ندارد و در هزینه مؤثر بر سود منظور نشده است."));
    // A hidden widget takes no room in its layout, so the tables below move up when nothing is
    // left unclassified.
    m_expense_warning_note->setVisible(r.unclassified_total > 0);

    // The share column is formatted by percent_text, so it shows one decimal in Persian digits
    // like the changes on the cards.
    std::vector<QStringList> categories;
    for (const ExpenseCategoryRow& c : r.category_rows)
        categories.push_back({c.name, fa(c.count), money(c.amount), money(c.pnl_amount), percent_text(c.share)});
    m_expense_tables.at(QStringLiteral("categories"))->set_plain_rows(categories);
    std::vector<QStringList> types;
    // The last column tells in words whether the type counts against profit.
    for (const ExpenseTypeRow& t : r.type_rows) types.push_back({t.name, fa(t.count), money(t.amount), yes_no(t.affects_profit)});
    m_expense_tables.at(QStringLiteral("types"))->set_plain_rows(types);
    std::vector<QStringList> accounts;
    for (const ShareRow& a : r.account_rows) accounts.push_back({a.name, fa(a.count), money(a.amount), percent_text(a.share)});
    m_expense_tables.at(QStringLiteral("accounts"))->set_plain_rows(accounts);
    // Moves the prepared view into the table, so it is good for one filling; the view shown before
    // is handed to release_rows.
    release_rows(m_expense_tables.at(QStringLiteral("detail"))->set_view(std::move(m_prepared->expenses), true));
    std::vector<QStringList> recurring;
    // Each row joins the recurring expense itself with what the report worked out about it: the
    // label of its type and whether it is overdue. An empty description becomes a dash, so the
    // cell does not look like a missing one.
    for (const RecurringReportRow& rr : r.recurring_rows) {
        const RecurringExpense& e = rr.recurring;
        recurring.push_back({e.next_due_date, e.category_name, e.description.isEmpty() ? QStringLiteral("—") : e.description,
                             rr.accounting_type_label, e.account_name, money(e.amount),
                             rr.is_overdue ? QStringLiteral("سررسید گذشته") : QStringLiteral("نزدیک سررسید")});
    }
    m_expense_tables.at(QStringLiteral("recurring"))->set_plain_rows(recurring);
    // Amounts that affect profit and those that do not stand in separate columns after the month's
    // total.
    std::vector<QStringList> months;
    for (const ExpenseMonthRow& m : r.month_rows)
        months.push_back({m.month, fa(m.count), money(m.amount), money(m.pnl_amount), money(m.non_pnl_amount)});
    m_expense_tables.at(QStringLiteral("months"))->set_plain_rows(months);
}

void ReportsPage::open_expense_detail(qint64 index)
{
    if (!m_current_report) return;
    const std::vector<ExpenseReportRow>& rows = m_current_report->expense_report.detail_rows;
    // The sign is tested before the cast, so the -1 of a row without a key never becomes an index.
    if (index < 0 || std::size_t(index) >= rows.size()) return;
    // The row is read from the current report, and the attachments root is passed along for the
    // dialog to find the row's attachment.
    reports::ExpenseReportDialog dialog(rows[std::size_t(index)], m_container.expense_service->attachments_root(), this);
    ui_seams().run_dialog(&dialog);
}
