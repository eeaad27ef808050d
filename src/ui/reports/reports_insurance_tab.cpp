// The insurance tab of the reports page.

#include "ui/reports/reports_page.h"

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

// " • ▲ ۱۲.۵٪" for a compared figure; nothing without a comparison or a percent.
QString days_text(double days) { return fa(QString::number(days, 'f', 1)) + QStringLiteral(" روز"); }

}  // namespace

// Runs once per page, from create_tab through build_tab and before the first fill. It only creates
// widgets and records them under string keys; fill_insurance_report brings the figures later and
// finds the widgets by the same keys.
void ReportsPage::build_insurance_tab(QVBoxLayout* layout, QWidget* page)
{
    const CardEntry cards[] = {
        {"registered_amount", QStringLiteral("فروش بیمه ثبتشده در بازه"), "blue"},
        {"receipts_amount", QStringLiteral("وصول بیمه در بازه"), "green"},
        {"outstanding_amount", QStringLiteral("کل مطالبات تا پایان بازه"), "purple"},
        {"overdue_amount", QStringLiteral("مطالبات سررسید گذشته"), "red"},
        {"due_soon_amount", QStringLiteral("سررسید ۳۰ روز آینده"), "orange"},
        {"collection_rate", QStringLiteral("نرخ وصول دوره"), "cyan"},
    };
    // Stores each card in m_insurance_cards under its key. The fill reads the map with at(), which
    // throws on an unknown key, so a key changed here has to change there too.
    add_card_grid(layout, page, cards, m_insurance_cards);
    m_insurance_insight_note = make_label(QString(), "insuranceInsightNote", page);
    layout->addWidget(m_insurance_insight_note);

    // These titles come from the shared column list in its page form, so their number and order
    // must agree with the eight cells that the fill writes for each insurer.
    auto* insurers = new ReportTable(report_column_titles(report_columns::INSURERS(), ReportOutput::page),
                                     320, page);
    layout->addWidget(table_panel_of(QStringLiteral("عملکرد بیمهها برای فروشهای ثبتشده در بازه"), insurers, page));
    auto* heading = new QHBoxLayout;
    heading->addWidget(make_label(QStringLiteral("مطالبات بیمه ثبتشده در بازه"), "reportSectionTitle", page));
    heading->addWidget(make_label(QStringLiteral("برای مشاهده تاریخچه دریافت روی سطر دوبار کلیک کنید"), "reportsSubtitle", page));
    heading->addStretch(1);
    layout->addLayout(heading);
    auto* claims = new ReportTable({QStringLiteral("تاریخ فروش"), QStringLiteral("بیمه"), QStringLiteral("سررسید"),
                                    QStringLiteral("مبلغ"), QStringLiteral("وصولشده"), QStringLiteral("مانده"),
                                    QStringLiteral("وضعیت"), QStringLiteral("تأخیر")},
                                   360, page);
    // Column 0 is the sale date, so the newest claims start at the top. If the columns are
    // reordered, this index has to follow.
    claims->set_default_sort(0, Qt::DescendingOrder);
    // The value sent must be a position in the report's detail_rows, whatever order the table
    // shows, because open_insurance_claim indexes that vector with it.
    connect(claims, &ReportTable::rowActivated, this, &ReportsPage::open_insurance_claim);
    layout->addWidget(claims);
    auto* receipts = new ReportTable({QStringLiteral("تاریخ دریافت"), QStringLiteral("بیمه"), QStringLiteral("حساب مقصد"),
                                      QStringLiteral("مبلغ"), QStringLiteral("توضیحات")},
                                     260, page);
    layout->addWidget(table_panel_of(QStringLiteral("دریافتهای بیمه در بازه"), receipts, page));
    auto* months = new ReportTable({QStringLiteral("ماه"), QStringLiteral("تعداد مطالبه"), QStringLiteral("فروش بیمه"),
                                    QStringLiteral("وصول"), QStringLiteral("تغییر خالص مطالبات")},
                                   220, page);
    layout->addWidget(table_panel_of(QStringLiteral("روند ماهانه بیمه"), months, page));
    m_insurance_tables = {{QStringLiteral("insurers"), insurers}, {QStringLiteral("claims"), claims},
                          {QStringLiteral("receipts"), receipts}, {QStringLiteral("months"), months}};
}

// Reached through fill_tab, once ensure_tab has built the tab and marked it as filled for this
// generation. That mark matters: the claims are moved out of m_prepared below, so a second run for
// the same refresh would have none left to show.
void ReportsPage::fill_insurance_report(const InsuranceReport& r)
{
    const std::tuple<const char*, qint64, qint64> amounts[] = {
        {"registered_amount", r.registered_amount, r.registered_count},
        {"receipts_amount", r.receipts_amount, r.receipt_count},
        {"outstanding_amount", r.outstanding_amount, r.outstanding_count},
        {"overdue_amount", r.overdue_amount, r.overdue_count},
        {"due_soon_amount", r.due_soon_amount, r.due_soon_count},
    };
    for (const auto& [key, amount, count] : amounts) {
        const QString name = QString::fromLatin1(key);
        // The key does two jobs: it picks the card and names the figure whose comparison is
        // appended after the count.
        m_insurance_cards.at(name)->set_value(rials(amount), fa(count) + QStringLiteral(" مورد") + comparison_suffix(r, name));
    }
    // Set apart from the loop because it is a percentage with a fixed explanation, not an amount
    // with a count.
    m_insurance_cards.at(QStringLiteral("collection_rate"))
        ->set_value(percent_text(r.collection_rate), QStringLiteral("وصولهای دوره نسبت به فروش بیمه دوره"));
    // Without an average the note says that no claim is settled yet, rather than showing zero
    // days. With one, 12.34 is rounded to 12.3 before its digits are converted.
    const QString average = r.average_collection_days
                                ? QStringLiteral("میانگین زمان وصول کامل: ") + days_text(*r.average_collection_days)
                                : QStringLiteral("هنوز مطالبه تسویهشدهای وجود ندارد");
    m_insurance_insight_note->setText(average + QStringLiteral("   •   مطالبات باز: ") + fa(r.outstanding_count) +
                                      QStringLiteral(" مورد   •   مطالبات معوق: ") + fa(r.overdue_count) +
                                      QStringLiteral(" مورد"));

    std::vector<QStringList> insurers;
    for (const InsuranceInsurerRow& i : r.insurer_rows)
        insurers.push_back({i.name, fa(i.claim_count), money(i.amount), money(i.received), money(i.remaining),
                            money(i.overdue_amount), percent_text(i.collection_rate),
                            i.average_collection_days ? days_text(*i.average_collection_days) : QStringLiteral("—")});
    m_insurance_tables.at(QStringLiteral("insurers"))->set_plain_rows(insurers);
    // The view was prepared on the worker along with the report, so it is moved in, not rebuilt.
    // The view it replaces goes to release_rows, which frees it on the worker; otherwise a large
    // earlier report could be freed in the window's turn.
    release_rows(m_insurance_tables.at(QStringLiteral("claims"))->set_view(std::move(m_prepared->claims), true));
    std::vector<QStringList> receipts;
    for (const InsurancePeriodReceipt& p : r.receipt_rows)
        receipts.push_back({p.date, p.insurer_name, p.account_name, money(p.amount), p.notes});
    m_insurance_tables.at(QStringLiteral("receipts"))->set_plain_rows(receipts);
    std::vector<QStringList> months;
    for (const InsuranceMonthRow& m : r.month_rows)
        months.push_back({m.month, fa(m.claim_count), money(m.claims), money(m.receipts), money(m.net_receivable_change)});
    m_insurance_tables.at(QStringLiteral("months"))->set_plain_rows(months);
}

void ReportsPage::open_insurance_claim(qint64 index)
{
    // There is no report until the first refresh succeeds.
    if (!m_current_report) return;
    const std::vector<ClaimState>& claims = m_current_report->insurance_report.detail_rows;
    // The sign is tested first, since a negative index cast to size_t would become huge. With
    // three claims, 0 to 2 open a dialog and 3 is ignored.
    if (index < 0 || std::size_t(index) >= claims.size()) return;
    InsuranceClaimDialog dialog(claims[std::size_t(index)], this);
    ui_seams().run_dialog(&dialog);
}
