// The managerial profit-and-loss tab of the reports page.

#include "ui/reports/reports_page.h"

#include "app/core/formatting.h"
#include "app/domain/report_columns.h"
#include "ui/reports/report_table.h"
#include "ui/reports/report_widgets.h"
#include "ui/widgets/dialog_parts.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>

namespace {

// Works in double, so small shares keep their fraction: 250 of 1000 gives 25.0 before formatting.
// The divisor is floored at 1, so a zero whole does not divide by zero. A negative whole would
// also become 1 and inflate the share, which is why a caller with a signed total passes its
// absolute value.
QString share_of(qint64 amount, qint64 whole) { return percent_text(double(amount) * 100.0 / double(std::max<qint64>(1, whole))); }

}  // namespace

// Builds the tab with empty widgets and files the cards and tables under text keys in
// m_profit_cards and m_profit_tables. fill_profit_loss() later finds them by the same keys through
// at(), so a key renamed here has to be renamed there too.
void ReportsPage::build_profit_loss_tab(QVBoxLayout* layout, QWidget* page)
{
    // The keys tie each card to its row in the cards array of fill_profit_loss(). The two lists
    // hold the same six keys, and the order here sets the order in the grid.
    const CardEntry cards[] = {
        {"net_sales", QStringLiteral("فروش خالص دوره"), "green"},
        {"total_pnl_expenses", QStringLiteral("هزینههای مؤثر بر نتیجه"), "red"},
        {"managerial_result_before_cogs", QStringLiteral("نتیجه قبل از بهای کالا"), "blue"},
        {"operating_expenses", QStringLiteral("هزینه عملیاتی"), "orange"},
        {"loan_interest_expense", QStringLiteral("سود و کارمزد وام"), "purple"},
        {"purchase_discount", QStringLiteral("تخفیف نقدی خرید"), "cyan"},
    };
    add_card_grid(layout, page, cards, m_profit_cards);
    m_profit_equation = make_label(QString(), "profitLossEquation", page, true);
    layout->addWidget(m_profit_equation);
    m_profit_limitation = make_label(QString(), "profitLossLimitation", page, true);
    layout->addWidget(m_profit_limitation);
    m_profit_warning = make_label(QString(), "profitLossWarning", page, true);
    // Starts hidden because no report has been loaded yet. fill_profit_loss() decides on each load
    // whether it is shown.
    m_profit_warning->setVisible(false);
    layout->addWidget(m_profit_warning);

    // Creates a table and registers it in the same step, so a table cannot be placed on the tab
    // without being reachable from fill_profit_loss(). It returns the table for the caller to put
    // into a panel.
    const auto table = [&](const char* name, QStringList headers, int height) {
        auto* t = new ReportTable(headers, height, page);
        m_profit_tables[QString::fromLatin1(name)] = t;
        return t;
    };
    auto* pair = new QHBoxLayout;
    pair->setSpacing(10);
    pair->addWidget(table_panel_of(QStringLiteral("ترکیب درآمد فروش"),
                             table("revenue", {QStringLiteral("عنوان"), QStringLiteral("مبلغ"), QStringLiteral("سهم از فروش خالص")},
                                   270),
                             page),
                    1);
    // The column titles come from the shared definition in report_columns, while the cells are
    // pushed in a fixed order in fill_profit_loss(). A change to the page columns of EXPENSE_TYPES
    // needs the matching change there.
    pair->addWidget(table_panel_of(QStringLiteral("هزینههای مؤثر بر نتیجه"),
                             table("expenses",
                                   report_column_titles(report_columns::EXPENSE_TYPES(), ReportOutput::page),
                                   270),
                             page),
                    1);
    layout->addLayout(pair);
    layout->addWidget(table_panel_of(QStringLiteral("هزینه مؤثر بر نتیجه به تفکیک دستهبندی"),
                               table("categories",
                                     {QStringLiteral("دستهبندی"), QStringLiteral("تعداد"), QStringLiteral("مبلغ"),
                                      QStringLiteral("سهم")},
                                     240),
                               page));
    // This panel is put together by hand instead of with table_panel_of(), because an explanatory
    // label sits between its title and its table. report_panel() hands back the inner layout
    // through excluded_layout.
    QVBoxLayout* excluded_layout = nullptr;
    QFrame* excluded = report_panel(QStringLiteral("خروج وجههای خارج از سود و زیان"), excluded_layout, page);
    excluded_layout->addWidget(make_label(
        QStringLiteral("این مبالغ از حساب کم شدهاند اما هزینه دوره نیستند و از نتیجه مدیریتی کسر نمیشوند."),
        "reportsSubtitle", excluded));
    ReportTable* excluded_table = table("excluded",
                                        {QStringLiteral("نوع گردش"), QStringLiteral("تعداد"), QStringLiteral("مبلغ"),
                                         QStringLiteral("نحوه برخورد")},
                                        230);
    // The table lambda creates its tables under page, so this one is moved to the panel that shows
    // it.
    excluded_table->setParent(excluded);
    excluded_layout->addWidget(excluded_table);
    layout->addWidget(excluded);
    layout->addWidget(table_panel_of(QStringLiteral("روند ماهانه نتیجه مدیریتی"),
                               table("months",
                                     report_column_titles(report_columns::PROFIT_MONTHS(), ReportOutput::page),
                                     280),
                               page));
}

// Writes one report into the widgets made by build_profit_loss_tab(). The figures are taken from
// the report as they are; only shares, hints and the sentence texts are put together here.
void ReportsPage::fill_profit_loss(const ProfitLossReport& r)
{
    // Has to come before the first lookup: everything below reaches widgets that
    // build_profit_loss_tab() creates, and at() has no entry to return until they are registered.
    ensure_tab(8);
    // Each row holds the card key, the amount and the card's own hint. An empty hint means the
    // card has nothing of its own to say and shows just the comparison with the previous period,
    // if there is one.
    const std::tuple<const char*, qint64, QString> cards[] = {
        {"net_sales", r.net_sales, QString()},
        {"total_pnl_expenses", r.total_pnl_expenses, percent_text(r.expense_ratio) + QStringLiteral(" از فروش خالص")},
        {"managerial_result_before_cogs", r.managerial_result_before_cogs,
         QStringLiteral("حاشیه ") + percent_text(r.result_margin) + QStringLiteral(" از فروش خالص")},
        {"operating_expenses", r.operating_expenses, QString()},
        {"loan_interest_expense", r.loan_interest_expense, QString()},
        {"purchase_discount", r.purchase_discount, QStringLiteral("اطلاعاتی؛ به درآمد اضافه نشده")},
    };
    for (const auto& [key, amount, own_hint] : cards) {
        const QString name = QString::fromLatin1(key);
        QString hint = own_hint;
        // A card without a comparison entry keeps its own hint. An entry without a percentage
        // still adds text, saying that the previous period has no data. When both texts exist they
        // are joined with a bullet, the card's own hint first.
        if (const ComparisonEntry* entry = r.entry(name)) {
            const QString compared = entry->percent ? change_text(*entry->percent) : QStringLiteral("بدون داده در دوره قبل");
            hint = hint.isEmpty() ? compared : QString(hint + QStringLiteral(" • ") + compared);
        }
        m_profit_cards.at(name)->set_value(rials(amount), hint);
    }
    const qint64 result = r.managerial_result_before_cogs;
    // A result of exactly zero counts as positive, and the surplus wording further down uses the
    // same test, so colour state and text agree.
    const QString state = result >= 0 ? QStringLiteral("positive") : QStringLiteral("negative");
    set_style_state(m_profit_cards.at(QStringLiteral("managerial_result_before_cogs"))->value, "state", state);
    // The sign of the result is told by the word for surplus or deficit, so the amount is printed
    // without it: a result of -100 reads as a deficit of 100. The equation shows the report's own
    // result and does not recompute it from the two figures before it.
    m_profit_equation->setText(QStringLiteral("فروش خالص ") + money(r.net_sales) + QStringLiteral(" − هزینههای مؤثر ") +
                               money(r.total_pnl_expenses) + QStringLiteral(" = ") +
                               (result >= 0 ? QStringLiteral("مازاد") : QStringLiteral("کسری")) +
                               QStringLiteral(" مدیریتی ") + money(qint64(std::llabs(result))) +
                               QStringLiteral(" ریال، قبل از محاسبه بهای کالای فروشرفته. مرجوعی ") +
                               money(r.sales_returns) + QStringLiteral(" ریال و تخفیف ثبتشده فروش ") +
                               money(r.sales_discounts) + QStringLiteral(" ریال است."));
    set_style_state(m_profit_equation, "state", state);
    m_profit_limitation->setText(QStringLiteral("محدودیت محاسبه: ") + r.limitation + QLatin1Char(' ') + r.recognition_note +
                                 QLatin1Char(' ') + r.discount_note);
    m_profit_warning->setText(QStringLiteral("هشدار: ") + fa(r.unclassified_count) + QStringLiteral(" خروج وجه به مبلغ ") +
                              money(r.unclassified_amount) +
                              QStringLiteral(" ریال نوع حسابداری ندارد؛ تا تعیین نوع، در هزینه مؤثر بر نتیجه منظور نشده است."));
    // The amount decides, not the count, so unclassified payments that add up to zero leave the
    // warning hidden even though its text has been set.
    m_profit_warning->setVisible(r.unclassified_amount > 0);

    // Net sales turn negative when returns exceed sales. With net sales of -200, a row of 100 gets
    // a 50 percent share through the absolute value; passing -200 itself would make share_of()
    // divide by 1 and show 10000 percent.
    const qint64 net_whole = qint64(std::llabs(r.net_sales));
    std::vector<QStringList> revenue;
    for (const NamedAmount& a : r.revenue_rows) revenue.push_back({a.name, money(a.amount), share_of(a.amount, net_whole)});
    // The closing row is the whole that the others are measured against, so its share is fixed
    // text and stays at 100 percent even when net sales are zero.
    revenue.push_back({QStringLiteral("فروش خالص"), money(r.net_sales), QStringLiteral("۱۰۰٪")});
    m_profit_tables.at(QStringLiteral("revenue"))->set_plain_rows(revenue);
    std::vector<QStringList> expenses;
    // Both expense tables measure their rows against the same total, total_pnl_expenses, so a
    // share in one can be compared with a share in the other.
    for (const KeyedAmountRow& e : r.expense_type_rows)
        expenses.push_back({e.name, fa(e.count), money(e.amount), share_of(e.amount, r.total_pnl_expenses)});
    m_profit_tables.at(QStringLiteral("expenses"))->set_plain_rows(expenses);
    std::vector<QStringList> categories;
    for (const CountAmountRow& c : r.category_rows)
        categories.push_back({c.name, fa(c.count), money(c.amount), share_of(c.amount, r.total_pnl_expenses)});
    m_profit_tables.at(QStringLiteral("categories"))->set_plain_rows(categories);
    std::vector<QStringList> excluded;
    // These payments are not part of total_pnl_expenses, so the last cell states how they are
    // treated instead of giving a share.
    for (const KeyedAmountRow& e : r.excluded_rows)
        excluded.push_back({e.name, fa(e.count), money(e.amount), QStringLiteral("خارج از سود و زیان")});
    m_profit_tables.at(QStringLiteral("excluded"))->set_plain_rows(excluded);
    std::vector<QStringList> months;
    // The seven cells follow the column order that PROFIT_MONTHS gives the header. Nothing here
    // checks that the two match.
    for (const ProfitLossMonthRow& m : r.month_rows)
        months.push_back({m.month, money(m.gross_sales), money(m.returns), money(m.net_sales), money(m.pnl_expenses),
                          money(m.loan_interest), money(m.result)});
    m_profit_tables.at(QStringLiteral("months"))->set_plain_rows(months);
}
