// The financial position and purchases tabs of the reports page.

#include "ui/reports/reports_page.h"

#include "app/core/formatting.h"
#include "app/domain/stored_words.h"
#include "app/domain/report_columns.h"
#include "app/domain/report_rules.h"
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

#include <cmath>

namespace {

// Builds and fills two tabs of the reports page: the financial position, and the purchases with
// their supplier ranking. The build methods create the widgets and keep pointers to them in the
// page's maps and members; the fill methods look them up by the same keys and indexes, so a tab
// must be built before it is filled. Small tables are turned into text here, while the upcoming
// payments and the supplier ranking take rows made beforehand in m_prepared. Activating a supplier
// row leads to open_supplier_details, which reads that company's invoices for the period of the
// kept report.
QString account_type_label(const QString& type)
{
    if (type == account_kind::CASH) return QStringLiteral("صندوق نقدی");
    if (type == account_kind::BANK) return QStringLiteral("حساب بانکی");
    if (type == account_kind::POS) return QStringLiteral("کارتخوان");
    // A type outside these three is shown as it is stored, so an account of another kind still has
    // a readable cell instead of an empty one.
    return type;
}

}  // namespace

// Makes the tab's widgets with no figures in them; fill_financial writes those later. It must run
// once per page: the tables are appended to m_financial_tables, and a second run would add four
// more while the fill went on writing to the first four.
void ReportsPage::build_financial_tab(QVBoxLayout* layout, QWidget* page)
{
    auto* heading = new QHBoxLayout;
    heading->addWidget(make_label(QStringLiteral("تصویر وضعیت مالی"), "reportSectionTitle", page));
    heading->addStretch(1);
    m_financial_as_of = make_label(QString(), "financialAsOf", page);
    heading->addWidget(m_financial_as_of);
    layout->addLayout(heading);

    // The keys tie this list to the hints in fill_financial, so a key renamed here must be renamed
    // there too. The open checks card shows a part of the invoice debt, not a further debt, so the
    // cards can't simply be added up to reach the total.
    const CardEntry cards[] = {
        {"liquid_assets", QStringLiteral("موجودی حسابها و صندوقها"), "blue"},
        {"insurance_receivables_total", QStringLiteral("مطالبات بیمه"), "cyan"},
        {"total_financial_assets", QStringLiteral("جمع دارایی مالی شناختهشده"), "green"},
        {"invoice_payables_total", QStringLiteral("بدهی فاکتورهای خرید"), "orange"},
        {"loan_liabilities_total", QStringLiteral("مانده وام و سود"), "purple"},
        {"total_liabilities", QStringLiteral("کل بدهی شناختهشده"), "red"},
        {"net_financial_position", QStringLiteral("خالص وضعیت مالی"), "green"},
        {"open_check_amount", QStringLiteral("چکهای باز (جزء بدهی فاکتورها)"), "orange"},
    };
    auto* grid = new QGridLayout;
    grid->setSpacing(10);
    int i = 0;
    for (const CardEntry& entry : cards) {
        auto* card = new FinancialStatusCard(entry.title, QString::fromLatin1(entry.key), QString::fromLatin1(entry.tone), page);
        m_financial_cards[card->key()] = card;
        // Four cards to a row, placed by integer division and remainder: the sixth card has i = 5
        // and goes to row 1, column 1. The eight entries fill two rows exactly.
        grid->addWidget(card, i / 4, i % 4);
        ++i;
    }
    layout->addLayout(grid);
    layout->addWidget(make_label(QStringLiteral("قاعده محاسبه: چک صادرشده برای فاکتور، تعهد زمانبندیشده همان بدهی است و "
                                                  "دوباره به کل بدهی اضافه نمیشود."),
                                   "financialRuleNote", page, true));
    m_financial_limitations = make_label(QString(), "reportWarningNote", page, true);
    layout->addWidget(m_financial_limitations);

    auto* horizons = new QFrame(page);
    horizons->setObjectName(QStringLiteral("reportPanel"));
    auto* horizon_row = new QHBoxLayout(horizons);
    horizon_row->setContentsMargins(16, 12, 16, 12);
    horizon_row->setSpacing(12);
    horizon_row->addWidget(make_label(QStringLiteral("تعهدات نقدی سررسیدشونده"), "reportSectionTitle", horizons));
    horizon_row->addStretch(1);
    // The day counts become the keys of m_horizon_labels, and fill_financial looks up the report's
    // horizon_totals by the same numbers. A horizon added here shows zero until the report
    // supplies a total for it.
    for (const auto& [days, caption] : {std::pair{7, QStringLiteral("تا ۷ روز")}, std::pair{30, QStringLiteral("تا ۳۰ روز")},
                                         std::pair{90, QStringLiteral("تا ۹۰ روز")}}) {
        auto* box = new QFrame(horizons);
        box->setObjectName(QStringLiteral("financialHorizonCard"));
        auto* box_layout = new QVBoxLayout(box);
        box_layout->setContentsMargins(13, 8, 13, 8);
        box_layout->setSpacing(2);
        box_layout->addWidget(make_label(caption, "financialHorizonTitle", box));
        m_horizon_labels[days] = make_label(QStringLiteral("۰ ریال"), "financialHorizonValue", box);
        box_layout->addWidget(m_horizon_labels[days]);
        horizon_row->addWidget(box);
    }
    layout->addWidget(horizons);

    // Makes a titled panel holding one table, and hands the panel back through the reference so
    // that it can be placed later. The table itself is reached afterwards by its position in
    // m_financial_tables, which is the order of these calls.
    const auto panel_with = [&](const QString& title, const QStringList& headers, int height, QWidget*& panel) {
        QVBoxLayout* panel_layout = nullptr;
        panel = report_panel(title, panel_layout, page);
        auto* table = new ReportTable(headers, height, panel);
        panel_layout->addWidget(table);
        m_financial_tables.push_back(table);
    };
    QWidget* accounts = nullptr;
    QWidget* insurance = nullptr;
    QWidget* liabilities = nullptr;
    QWidget* upcoming = nullptr;
    // The order of the four calls is fixed by fill_financial: index 0 is accounts, 1 insurance, 2
    // liabilities and 3 upcoming. Moving a panel on the page is done in the layout code below, not
    // by reordering these calls.
    panel_with(QStringLiteral("موجودی حسابها و صندوقها"),
               {QStringLiteral("حساب / صندوق"), QStringLiteral("نوع"), QStringLiteral("مانده"), QStringLiteral("سهم")}, 245,
               accounts);
    panel_with(QStringLiteral("مطالبات بیمه"), {QStringLiteral("بیمه"), QStringLiteral("مانده قابل دریافت")}, 245, insurance);
    panel_with(QStringLiteral("جزئیات بدهیهای شناختهشده"),
               {QStringLiteral("نوع بدهی"), QStringLiteral("طرف حساب"), QStringLiteral("جزئیات"), QStringLiteral("مانده")},
               280, liabilities);
    panel_with(QStringLiteral("برنامه پرداختهای آینده و عقبافتاده"),
               report_column_titles(report_columns::UPCOMING(), ReportOutput::page),
               300, upcoming);
    auto* pair = new QHBoxLayout;
    pair->setSpacing(10);
    // The stretch factors 3 and 2 share out the width in that ratio, giving the four-column
    // accounts table more room than the two-column insurance table.
    pair->addWidget(accounts, 3);
    pair->addWidget(insurance, 2);
    layout->addLayout(pair);
    layout->addWidget(liabilities);
    layout->addWidget(upcoming);
}

// Writes one snapshot into the cards, notes and tables of the tab. Most of it comes from the
// snapshot, but the upcoming table comes from m_prepared, which must be set and must belong to the
// same refresh.
void ReportsPage::fill_financial(const FinancialPosition& s)
{
    m_financial_as_of->setText(QStringLiteral("وضعیت تا پایان ") + s.as_of);
    const std::pair<const char*, QString> hints[] = {
        {"liquid_assets", fa(qint64(s.account_rows.size())) + QStringLiteral(" حساب فعال")},
        {"insurance_receivables_total", fa(qint64(s.insurance_rows.size())) + QStringLiteral(" بیمه دارای مانده")},
        {"total_financial_assets", QStringLiteral("موجودی نقد + مطالبات بیمه")},
        {"invoice_payables_total", QStringLiteral("بدهی به ") + fa(qint64(s.supplier_liabilities.size())) + QStringLiteral(" شرکت")},
        {"loan_liabilities_total", QStringLiteral("اصل ") + money(s.loan_principal_remaining) + QStringLiteral(" + سود ") +
                                       money(s.loan_interest_remaining)},
        {"total_liabilities", QStringLiteral("فاکتورها + مانده وام و سود")},
        {"net_financial_position", QStringLiteral("دارایی مالی − بدهی شناختهشده")},
        {"open_check_amount", QStringLiteral("در کل بدهی دوباره جمع نشده است")},
    };
    // The lookup uses at(), which throws std::out_of_range when a hint names a card that was not
    // built. A card without a hint here would not be updated at all and would keep its earlier
    // figure.
    for (const auto& [key, hint] : hints) m_financial_cards.at(QString::fromLatin1(key))->update_value(s, hint);
    m_financial_limitations->setText(QStringLiteral("محدودیت گزارش: ") + s.limitations);
    // The loop runs over the labels, not over the report's totals, so a horizon the report leaves
    // out is reset to zero instead of keeping the amount of an earlier refresh.
    for (auto& [days, label] : m_horizon_labels) {
        const auto it = s.horizon_totals.find(days);
        label->setText(rials(it == s.horizon_totals.end() ? 0 : it->second));
    }

    std::vector<QStringList> accounts;
    for (const PositionAccountRow& a : s.account_rows)
        accounts.push_back({a.name, account_type_label(a.account_type), money(a.balance),
                            percent_text(reports::share(a.balance, s.liquid_assets))});
    m_financial_tables[0]->set_plain_rows(accounts);
    std::vector<QStringList> insurance;
    for (const NamedAmount& n : s.insurance_rows) insurance.push_back({n.name, money(n.amount)});
    m_financial_tables[1]->set_plain_rows(insurance);
    // Two kinds of debt share one four-column table: supplier invoices come first, then loans.
    // Both loops must give their cells in the order of the headers: kind, party, details, balance.
    std::vector<QStringList> liabilities;
    for (const SupplierLiabilityRow& l : s.supplier_liabilities)
        liabilities.push_back({QStringLiteral("فاکتور خرید"), l.name, fa(l.invoice_count) + QStringLiteral(" فاکتور باز"),
                               money(l.amount)});
    for (const PositionLoanRow& l : s.loan_rows) {
        QString detail = QStringLiteral("اصل ") + money(l.principal) + QStringLiteral(" • سود ") + money(l.interest);
        // The contract number is optional; without this test a loan that has none would end in a
        // separator and a label with nothing after them.
        if (!l.contract_number.isEmpty()) detail += QStringLiteral(" • قرارداد ") + l.contract_number;
        liabilities.push_back({QStringLiteral("وام و تسهیلات"), l.name, detail, money(l.amount)});
    }
    m_financial_tables[2]->set_plain_rows(liabilities);
    // The prepared view is moved out, so it can be handed over once per refresh. The view the
    // table held before is returned and passed to release_rows, which frees it on the worker
    // instead of holding up the window.
    release_rows(m_financial_tables[3]->set_view(std::move(m_prepared->upcoming), true));
}

void ReportsPage::build_suppliers_tab(QVBoxLayout* layout, QWidget* page)
{
    const CardEntry cards[] = {
        {"purchases", QStringLiteral("جمع خرید دوره"), "purple"},
        {"invoice_paid", QStringLiteral("پرداخت و تسویه تا امروز"), "green"},
        {"invoice_remaining", QStringLiteral("بدهی باقیمانده"), "orange"},
        {"purchase_discount_total", QStringLiteral("تخفیف نقدی دریافتی"), "blue"},
    };
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    for (const CardEntry& entry : cards) {
        auto* card = new PurchaseSummaryCard(entry.title, QString::fromLatin1(entry.tone), page);
        m_purchase_cards[QString::fromLatin1(entry.key)] = card;
        row->addWidget(card);
    }
    layout->addLayout(row);
    m_purchase_overdue_note = make_label(QString(), "purchaseOverdueNote", page, true);
    layout->addWidget(m_purchase_overdue_note);

    auto* heading = new QHBoxLayout;
    heading->addWidget(make_label(QStringLiteral("رتبهبندی شرکتهای پخش"), "reportSectionTitle", page));
    heading->addWidget(make_label(QStringLiteral("برای مشاهده فاکتورها روی سطر شرکت دوبار کلیک کنید"), "reportsSubtitle", page));
    heading->addStretch(1);
    layout->addLayout(heading);
    m_suppliers_table = new ReportTable(report_column_titles(report_columns::SUPPLIERS(), ReportOutput::page),
                                        390, page);
    m_suppliers_table->set_default_sort(0, Qt::AscendingOrder);
    // The activated row's number is received as a company id, not as a position in the table, so
    // the supplier rows must carry that id. This keeps the right company opening after the table
    // is sorted another way.
    connect(m_suppliers_table, &ReportTable::rowActivated, this, &ReportsPage::open_supplier_details);
    layout->addWidget(m_suppliers_table);

    QVBoxLayout* panel_layout = nullptr;
    QFrame* panel = report_panel(QStringLiteral("روند ماهانه خرید در بازه انتخابی"), panel_layout, page);
    m_purchase_month_table = new ReportTable({QStringLiteral("ماه"), QStringLiteral("تعداد فاکتور"),
                                              QStringLiteral("جمع خرید"), QStringLiteral("سهم از دوره")},
                                             230, panel);
    panel_layout->addWidget(m_purchase_month_table);
    layout->addWidget(panel);
}

// Takes the rows out of m_prepared, so a second call in the same refresh has nothing left to show.
// The table's former rows go to the worker to be freed.
void ReportsPage::fill_suppliers()
{
    release_rows(m_suppliers_table->set_rows(std::move(m_prepared->suppliers), true));
}

void ReportsPage::fill_purchase_summary(const PeriodOverview& r)
{
    QString purchases_hint = fa(r.counts.invoices) + QStringLiteral(" فاکتور در بازه");
    // The comparison is added when the report has an entry for purchases and that entry has a
    // percentage; otherwise the hint stays at the invoice count.
    if (const ComparisonEntry* e = r.entry(QStringLiteral("purchases")); e && e->percent) {
        const double p = *e->percent;
        const QString word = p > 0 ? QStringLiteral("افزایش") : p < 0 ? QStringLiteral("کاهش") : QStringLiteral("بدون تغییر");
        // The word already tells the direction, so the sign is dropped: for p = -12 the hint has
        // the word for a decrease followed by the percentage of 12, not of -12.
        purchases_hint += QStringLiteral(" • ") + word + QLatin1Char(' ') + percent_text(std::abs(p));
    }
    m_purchase_cards.at(QStringLiteral("purchases"))->set_value(r.purchases, purchases_hint);
    m_purchase_cards.at(QStringLiteral("invoice_paid"))->set_value(r.invoice_paid, QStringLiteral("پرداخت، تخفیف و چک وصولشده"));
    m_purchase_cards.at(QStringLiteral("invoice_remaining"))
        ->set_value(r.invoice_remaining, QStringLiteral("از فاکتورهای ثبتشده در بازه"));
    m_purchase_cards.at(QStringLiteral("purchase_discount_total"))
        ->set_value(r.purchase_discount_total, QStringLiteral("تخفیف ثبتشده برای همین فاکتورها"));

    if (r.purchase_overdue_count != 0) {
        m_purchase_overdue_note->setText(QStringLiteral("هشدار سررسید: ") + fa(r.purchase_overdue_count) +
                                         QStringLiteral(" فاکتور به مبلغ ") + rials(r.purchase_overdue_total) +
                                         QStringLiteral(" تا پایان بازه عقبافتاده است."));
        set_style_state(m_purchase_overdue_note, "state", QStringLiteral("warning"));
    } else {
        m_purchase_overdue_note->setText(QStringLiteral("در این بازه فاکتور عقبافتادهای وجود ندارد."));
        // Both branches set the state, because the label is reused between refreshes and would
        // otherwise keep the warning look after the overdue invoices are gone.
        set_style_state(m_purchase_overdue_note, "state", QStringLiteral("ok"));
    }
    std::vector<QStringList> months;
    for (const PurchaseMonthRow& m : r.purchase_month_rows)
        months.push_back({m.month, fa(m.invoice_count), money(m.purchase_total),
                          percent_text(reports::share(m.purchase_total, r.purchases))});
    m_purchase_month_table->set_plain_rows(months);
}

// Does nothing before the first successful refresh, or when the id is not among the report's
// suppliers.
void ReportsPage::open_supplier_details(qint64 company_id)
{
    if (!m_current_report) return;
    const PeriodOverview& overview = m_current_report->overview;
    for (const SupplierSummary& supplier : overview.supplier_rows) {
        if (supplier.company_id != company_id) continue;
        std::vector<OverviewInvoiceRow> invoices;
        if (!run_guarded(this, kReportTitle, [&] {
                // The dates come from the kept report and not from the filter bar, whose dates may
                // have been changed without being applied. The invoices listed thus cover the same
                // period as the supplier's totals.
                invoices = m_service->overview_invoice_rows(company_id, overview.date_from, overview.date_to);
            }))
            return;
        PurchaseCompanyDialog dialog(supplier, invoices, this);
        // The dialog is a local object destroyed on return, so run_dialog has to be finished with
        // it by the time it comes back.
        ui_seams().run_dialog(&dialog);
        return;
    }
}
