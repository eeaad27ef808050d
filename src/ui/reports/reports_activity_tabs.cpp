// The cheque and sales tabs of the reports page.

#include "ui/reports/reports_page.h"

#include "app/application/app_container.h"
#include "app/application/services/check_service.h"
#include "app/core/formatting.h"
#include "app/domain/report_columns.h"
#include "app/domain/report_rules.h"
#include "ui/checks/check_screens.h"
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

// Separates two cases that comparison_suffix treats alike: no entry means the comparison is
// switched off, while an entry without a percentage means the earlier period has no data to
// compare with.
QString comparison_hint(const ReportComparison& report, const QString& key)
{
    const ComparisonEntry* entry = report.entry(key);
    if (!entry) return QStringLiteral("مقایسه دوره غیرفعال است");
    if (!entry->percent) return QStringLiteral("دوره قبل فاقد داده است");
    return change_text(*entry->percent) + QStringLiteral(" نسبت به دوره قبل");
}

void add_heading(QVBoxLayout* layout, QWidget* page, const QString& title, const QString& hint)
{
    auto* heading = new QHBoxLayout;
    heading->addWidget(make_label(title, "reportSectionTitle", page));
    heading->addWidget(make_label(hint, "reportsSubtitle", page));
    // The stretch takes the spare width, so the title and its hint stay side by side instead of
    // spreading over the page.
    heading->addStretch(1);
    layout->addLayout(heading);
}

// A panel holding one table; the panel goes where the caller puts it.
QFrame* table_panel(const QString& title, ReportTable*& table, const QStringList& headers, int height, QWidget* page,
                    const QString& hint = QString())
{
    QVBoxLayout* layout = nullptr;
    QFrame* panel = report_panel(title, layout, page);
    // The panel's layout already holds the title, so the hint falls between the title and the
    // table.
    if (!hint.isEmpty()) layout->addWidget(make_label(hint, "reportsSubtitle", panel, true));
    // Written through the reference, so the caller's pointer is replaced on each call and must be
    // stored elsewhere before it is reused.
    table = new ReportTable(headers, height, panel);
    layout->addWidget(table);
    return panel;
}

}  // namespace

void ReportsPage::build_checks_tab(QVBoxLayout* layout, QWidget* page)
{
    // fill_check_report looks the cards up by these keys with at(), which throws for a missing
    // one, so both lists must change together. At three to a row the order here is the order on
    // the page: overdue_amount, at index 5, lands in the second row, third column.
    const CardEntry cards[] = {
        {"period_amount", QStringLiteral("چکهای سررسید در بازه"), "blue"},
        {"waiting_amount", QStringLiteral("در انتظار تحویل"), "orange"},
        {"delivered_amount", QStringLiteral("تحویلشده و در انتظار وصول"), "purple"},
        {"cleared_amount", QStringLiteral("وصولشده در بازه"), "green"},
        {"returned_amount", QStringLiteral("برگشتی در بازه"), "red"},
        {"overdue_amount", QStringLiteral("معوق تا پایان بازه"), "red"},
    };
    add_card_grid(layout, page, cards, m_check_cards);
    // Empty until fill_check_report writes the obligations of the 30 days after the range.
    m_check_upcoming_note = make_label(QString(), "checkReportUpcomingNote", page, true);
    layout->addWidget(m_check_upcoming_note);
    add_heading(layout, page, QStringLiteral("چکهای سررسید در بازه انتخابی"),
                QStringLiteral("برای مشاهده تخصیص فاکتورها و تاریخچه وضعیت، روی سطر دوبار کلیک کنید"));
    m_check_table = new ReportTable(report_column_titles(report_columns::CHECKS(), ReportOutput::page),
                                    390, page);
    // fill_check_report hands over its view as already in the default order, so no sort is run
    // then. The prepared order must therefore agree with this column and direction.
    m_check_table->set_default_sort(4, Qt::AscendingOrder);
    // The signal carries the row's key, not its place on screen, so open_check_row can use it as
    // an index into period_rows after the user has sorted the table.
    connect(m_check_table, &ReportTable::rowActivated, this, &ReportsPage::open_check_row);
    layout->addWidget(m_check_table);

    // Sized before the panels are built, because table_panel writes each new table through a
    // reference to an element. The positions are fixed: 0 companies, 1 accounts, 2 months, and
    // fill_check_report relies on them.
    m_check_breakdowns.resize(3);
    auto* pair = new QHBoxLayout;
    pair->setSpacing(10);
    // The stretch factors 3 and 2 give the company table, which has six columns, about three
    // fifths of the width and the four-column account table the rest, as far as their minimum
    // sizes allow.
    pair->addWidget(table_panel(QStringLiteral("چکها به تفکیک شرکت"), m_check_breakdowns[0],
                                {QStringLiteral("شرکت"), QStringLiteral("تعداد"), QStringLiteral("جمع مبلغ"),
                                 QStringLiteral("باز"), QStringLiteral("وصولشده"), QStringLiteral("برگشتی")},
                                260, page),
                    3);
    pair->addWidget(table_panel(QStringLiteral("چکها به تفکیک حساب"), m_check_breakdowns[1],
                                {QStringLiteral("حساب"), QStringLiteral("تعداد"), QStringLiteral("جمع مبلغ"),
                                 QStringLiteral("تعهد باز")},
                                260, page),
                    2);
    layout->addLayout(pair);
    layout->addWidget(table_panel(QStringLiteral("روند ماهانه سررسید چکها"), m_check_breakdowns[2],
                                  {QStringLiteral("ماه"), QStringLiteral("تعداد"), QStringLiteral("جمع مبلغ"),
                                   QStringLiteral("تعهد باز"), QStringLiteral("وصولشده")},
                                  220, page));
}

void ReportsPage::fill_check_report(const CheckReport& r)
{
    // Each entry holds the card's key, its amount and its count; the keys are those
    // build_checks_tab registered.
    const std::tuple<const char*, qint64, qint64> cards[] = {
        {"period_amount", r.period_amount, r.period_count},       {"waiting_amount", r.waiting_amount, r.waiting_count},
        {"delivered_amount", r.delivered_amount, r.delivered_count}, {"cleared_amount", r.cleared_amount, r.cleared_count},
        {"returned_amount", r.returned_amount, r.returned_count}, {"overdue_amount", r.overdue_amount, r.overdue_count},
    };
    for (const auto& [key, amount, count] : cards)
        m_check_cards.at(QString::fromLatin1(key))->set_value(amount, fa(count) + QStringLiteral(" فقره"));
    m_check_upcoming_note->setText(QStringLiteral("تعهد ۳۰ روز بعد از پایان بازه: ") + fa(r.upcoming_30_count) +
                                   QStringLiteral(" فقره به مبلغ ") + rials(r.upcoming_30_amount));

    // The prepared view is moved out, so it can be shown once per preparation; filling again needs
    // a freshly prepared one. The view the table held comes back and goes to release_rows, since
    // freeing a long one takes a while.
    release_rows(m_check_table->set_view(std::move(m_prepared->checks), true));

    // The three breakdowns are made of finished texts. The fields of each row must follow the
    // headers given in build_checks_tab, as nothing but their position ties a text to its column.
    std::vector<QStringList> companies;
    for (const CheckCompanyRow& c : r.company_rows)
        companies.push_back({c.name, fa(c.count), money(c.amount), money(c.open_amount), money(c.cleared_amount),
                             money(c.returned_amount)});
    m_check_breakdowns[0]->set_plain_rows(companies);
    std::vector<QStringList> accounts;
    for (const CheckAccountRow& a : r.account_rows)
        accounts.push_back({a.name, fa(a.count), money(a.amount), money(a.open_amount)});
    m_check_breakdowns[1]->set_plain_rows(accounts);
    std::vector<QStringList> months;
    for (const CheckMonthRow& m : r.month_rows)
        months.push_back({m.month, fa(m.count), money(m.amount), money(m.open_amount), money(m.cleared_amount)});
    m_check_breakdowns[2]->set_plain_rows(months);
}

void ReportsPage::open_check_row(qint64 index)
{
    // The key means something only against the report now held; without one there is no row to
    // open.
    if (!m_current_report) return;
    const std::vector<CheckReportRow>& rows = m_current_report->check_report.period_rows;
    // A row without a key of its own carries -1, so the sign is tested before the cast to an
    // unsigned index. The upper bound keeps a key beyond the rows from being read.
    if (index < 0 || std::size_t(index) >= rows.size()) return;
    // The report keeps only what its table shows; the dialog shows the whole cheque.
    const ReportCheck& row = rows[std::size_t(index)].check;
    std::optional<ManagedCheck> check;
    // A false result ends here with no dialog. A call that succeeds but leaves the cheque empty is
    // a different case, handled next.
    if (!run_guarded(this, QStringLiteral("جزئیات چک"),
                     [&] { check = m_container.check_service->details(row.id, row.source); }))
        return;
    // With no stored details found, the dialog still opens on what the report row knows. Members
    // not named here keep their defaults, so the dialog gets nothing more than the table had.
    if (!check)
        check = ManagedCheck{.id = row.id,
                             .source = row.source,
                             .check_number = row.check_number,
                             .amount = row.amount,
                             .due_date = row.due_date,
                             .status = row.status,
                             .bank_name = row.bank_name,
                             .company_name = row.company_name,
                             .account_name = row.account_name,
                             .invoice_count = row.invoice_count,
                             .invoice_numbers = row.invoice_numbers};
    open_check_details(this, m_container, *check);
}

void ReportsPage::build_sales_tab(QVBoxLayout* layout, QWidget* page)
{
    // These keys serve twice in fill_sales_report: to find the card and to find its entry in the
    // comparison, so a renamed key must be changed there as well.
    const CardEntry cards[] = {
        {"net_sales", QStringLiteral("فروش خالص"), "green"},      {"cash_sales", QStringLiteral("فروش نقدی"), "blue"},
        {"pos_sales", QStringLiteral("فروش کارتخوان"), "purple"}, {"insurance_sales", QStringLiteral("فروش بیمه"), "cyan"},
        {"discounts", QStringLiteral("تخفیف فروش"), "orange"},    {"returns", QStringLiteral("مرجوعی فروش"), "red"},
    };
    add_card_grid(layout, page, cards, m_sales_cards);
    // Both notes start empty and get their texts in fill_sales_report, which also sets the state
    // of the cash note.
    m_sales_insight_note = make_label(QString(), "salesReportInsight", page, true);
    layout->addWidget(m_sales_insight_note);
    m_sales_cash_note = make_label(QString(), "salesCashNote", page, true);
    layout->addWidget(m_sales_cash_note);
    add_heading(layout, page, QStringLiteral("فروش به تفکیک روز"),
                QStringLiteral("برای مشاهده شیفتها و جزئیات صندوق روی سطر دوبار کلیک کنید"));
    m_sales_daily_table = new ReportTable(report_column_titles(report_columns::SALES_DAYS(), ReportOutput::page),
                                          390, page);
    // Must match the order of the prepared daily view, which fill_sales_report passes as already
    // sorted.
    m_sales_daily_table->set_default_sort(0, Qt::DescendingOrder);
    // As with the cheques, the row's key travels with the signal, and open_sales_day reads it as
    // an index into daily_rows.
    connect(m_sales_daily_table, &ReportTable::rowActivated, this, &ReportsPage::open_sales_day);
    layout->addWidget(m_sales_daily_table);

    // One pointer serves the five panels below. Each table_panel call overwrites it, so the table
    // has to be given its default sort and be stored in m_sales_tables before the next call.
    ReportTable* table = nullptr;
    layout->addWidget(table_panel(QStringLiteral("عملکرد شیفتها"), table,
                                  {QStringLiteral("شیفت"), QStringLiteral("مسئولان"), QStringLiteral("تعداد ثبت"),
                                   QStringLiteral("فروش خالص"), QStringLiteral("میانگین"), QStringLiteral("نقدی"),
                                   QStringLiteral("کارتخوان"), QStringLiteral("بیمه"), QStringLiteral("اختلاف صندوق")},
                                  270, page));
    m_sales_tables[QStringLiteral("shift")] = table;
    auto* pair = new QHBoxLayout;
    pair->setSpacing(10);
    pair->addWidget(table_panel(QStringLiteral("فروش به تفکیک کارتخوان"), table,
                                report_column_titles(report_columns::SALES_TERMINALS(), ReportOutput::page),
                                240, page),
                    1);
    // Column 2 is the amount, so the terminal that sold most comes first. Unlike the two prepared
    // views of this tab, these rows arrive unsorted, and set_rows puts them in this order.
    table->set_default_sort(2, Qt::DescendingOrder);
    m_sales_tables[QStringLiteral("pos")] = table;
    pair->addWidget(table_panel(QStringLiteral("فروش به تفکیک بیمه"), table,
                                {QStringLiteral("بیمه"), QStringLiteral("تعداد"), QStringLiteral("فروش"),
                                 QStringLiteral("وصولشده"), QStringLiteral("مطالبات")},
                                240, page),
                    1);
    m_sales_tables[QStringLiteral("insurance")] = table;
    layout->addLayout(pair);
    layout->addWidget(table_panel(QStringLiteral("ریز روزانه فروش کارتخوانها"), table,
                                  report_column_titles(report_columns::TERMINAL_DAYS(), ReportOutput::page),
                                  310, page,
                                  QStringLiteral("هر سطر، جمع فروش یک کارتخوان در یک روز است؛ بازه زمانی از فیلتر بالای "
                                                 "گزارش انتخاب میشود.")));
    // The prepared terminal_days view is passed as already in this order, so the two must be kept
    // in step.
    table->set_default_sort(0, Qt::DescendingOrder);
    m_sales_tables[QStringLiteral("pos_daily")] = table;
    layout->addWidget(table_panel(QStringLiteral("مقایسه ماهانه فروش"), table,
                                  {QStringLiteral("ماه"), QStringLiteral("روز ثبتشده"), QStringLiteral("نقدی"),
                                   QStringLiteral("کارتخوان"), QStringLiteral("بیمه"), QStringLiteral("فروش خالص"),
                                   QStringLiteral("میانگین روزانه")},
                                  230, page));
    m_sales_tables[QStringLiteral("month")] = table;
}

void ReportsPage::fill_sales_report(const SalesReport& r)
{
    // The keys must be among those of build_sales_tab, as at() throws for an unknown one.
    const std::pair<const char*, qint64> cards[] = {
        {"net_sales", r.net_sales},         {"cash_sales", r.cash_sales}, {"pos_sales", r.pos_sales},
        {"insurance_sales", r.insurance_sales}, {"discounts", r.discounts}, {"returns", r.returns},
    };
    for (const auto& [key, value] : cards)
        m_sales_cards.at(QString::fromLatin1(key))->set_value(value, comparison_hint(r, QString::fromLatin1(key)));

    // The best and worst day are optional; a report without one shows a dash in its place.
    const auto day_text = [](const std::optional<SalesDayRow>& day) {
        return day ? day->date + QStringLiteral(" با ") + rials(day->net) : QStringLiteral("—");
    };
    const QString sep = QStringLiteral("   •   ");
    m_sales_insight_note->setText(QStringLiteral("میانگین فروش روزانه: ") + rials(r.daily_average) + sep +
                                  QStringLiteral("بهترین روز: ") + day_text(r.best_day) + sep +
                                  QStringLiteral("ضعیفترین روز: ") + day_text(r.worst_day) + sep +
                                  fa(r.shift_record_count) + QStringLiteral(" ثبت شیفتی از ") + fa(r.record_count) +
                                  QStringLiteral(" رکورد"));
    m_sales_cash_note->setText(QStringLiteral("کنترل صندوق: کسری تجمیعی ") + rials(r.cash_shortage) +
                               QStringLiteral(" • اضافه تجمیعی ") + rials(r.cash_excess) +
                               QStringLiteral(" • خالص اختلاف ") + rials(r.cash_difference));
    // Any difference other than zero, over or short, gives the warning state. It goes through
    // set_style_state because setting the property alone would not restyle a label that is already
    // polished.
    set_style_state(m_sales_cash_note, "state", r.cash_difference == 0 ? QStringLiteral("ok") : QStringLiteral("warning"));

    // Moves the view out of m_prepared, as fill_sales_tables does with terminal_days; after this
    // both are spent until the next preparation.
    release_rows(m_sales_daily_table->set_view(std::move(m_prepared->sales_days), true));
    fill_sales_tables(r);
}

void ReportsPage::fill_sales_tables(const SalesReport& r)
{
    // Nine texts a row, in the order of the nine headers of the shift panel.
    std::vector<QStringList> shifts;
    for (const SalesShiftRow& s : r.shift_rows)
        shifts.push_back({s.name, s.operator_names, fa(s.record_count), money(s.net), money(s.average), money(s.cash),
                          money(s.pos), money(s.insurance), money(s.cash_difference)});
    m_sales_tables.at(QStringLiteral("shift"))->set_plain_rows(shifts);

    // These cells carry real sort values beside their texts, because the table sorts by amount.
    // Compared as numbers, 900 comes before 1200; compared as texts, 1200 would come first, as its
    // first digit is smaller. The rows keep the key -1, since no double click is connected to this
    // table.
    std::vector<ReportRow> terminals;
    for (const CountAmountRow& p : r.pos_rows)
        terminals.push_back({{{p.name, p.name}, {fa(p.count), p.count}, {money(p.amount), p.amount}}});
    // Given without the default-order flag, so the rows are sorted here by the column chosen in
    // build_sales_tab. The rows it returns are dropped on the spot instead of going to
    // release_rows.
    m_sales_tables.at(QStringLiteral("pos"))->set_rows(std::move(terminals));

    // Already sorted when prepared, so the flag spares a second sort of what can be a long list:
    // one row for each terminal and day.
    release_rows(m_sales_tables.at(QStringLiteral("pos_daily"))->set_view(std::move(m_prepared->terminal_days), true));

    std::vector<QStringList> insurers;
    for (const SalesInsurerRow& i : r.insurer_rows)
        insurers.push_back({i.name, fa(i.count), money(i.amount), money(i.received), money(i.remaining)});
    m_sales_tables.at(QStringLiteral("insurance"))->set_plain_rows(insurers);

    // The day count comes second and the daily average last, as in the headers of the month panel.
    std::vector<QStringList> months;
    for (const SalesMonthRow& m : r.month_rows)
        months.push_back({m.month, fa(m.day_count), money(m.cash), money(m.pos), money(m.insurance), money(m.net),
                          money(m.daily_average)});
    m_sales_tables.at(QStringLiteral("month"))->set_plain_rows(months);
}

void ReportsPage::open_sales_day(qint64 index)
{
    if (!m_current_report) return;
    const std::vector<SalesDayRow>& days = m_current_report->sales_report.daily_rows;
    // Rejects the -1 of a row without a key as well as an index past the end of the days.
    if (index < 0 || std::size_t(index) >= days.size()) return;
    // The dialog is a local object, destroyed on return, so run_dialog must be finished with it
    // when it comes back.
    SalesDayReportDialog dialog(days[std::size_t(index)], this);
    ui_seams().run_dialog(&dialog);
}
