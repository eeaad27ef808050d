// The loan and owner tabs of the reports page.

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

#include <utility>

namespace {

// Puts a title and its hint side by side above a table. The trailing stretch takes the spare
// width, which keeps the two labels together at the leading edge, the right one in this
// right-to-left page.
void add_heading(const QString& title, const QString& hint, QVBoxLayout* layout, QWidget* page)
{
    auto* heading = new QHBoxLayout;
    heading->addWidget(make_label(title, "reportSectionTitle", page));
    heading->addWidget(make_label(hint, "reportsSubtitle", page));
    heading->addStretch(1);
    layout->addLayout(heading);
}

}  // namespace

// Builds the widgets of tab 6 without any figures. Cards and tables are registered under string
// keys, and fill_loan_report later writes to them through those keys, so both methods must use the
// same spelling.
void ReportsPage::build_loan_tab(QVBoxLayout* layout, QWidget* page)
{
    const CardEntry cards[] = {
        {"total_remaining", QStringLiteral("مانده کل وام و سود"), "purple"},
        {"principal_remaining", QStringLiteral("مانده اصل وام"), "blue"},
        {"interest_remaining", QStringLiteral("مانده سود و کارمزد"), "orange"},
        {"payment_total", QStringLiteral("پرداخت اقساط در دوره"), "green"},
        {"overdue_amount", QStringLiteral("اقساط معوق"), "red"},
        {"upcoming_amount", QStringLiteral("سررسید ۳۰ روز آینده"), "cyan"},
    };
    // The six keys are also the ones the fill uses to ask the report for a comparison, so they
    // have to match the report's entry names as well as the card map.
    add_card_grid(layout, page, cards, m_loan_cards);
    m_loan_insight_note = make_label(QString(), "loanInsightNote", page, true);
    layout->addWidget(m_loan_insight_note);
    m_loan_accounting_note = make_label(QString(), "loanAccountingNote", page, true);
    layout->addWidget(m_loan_accounting_note);

    // Creates a table and registers it in one step, so no table of this tab can be placed in the
    // layout yet missed by the fill. The caller still has to add the returned table to a layout or
    // panel.
    const auto table = [&](const char* name, QStringList headers, int height) {
        auto* t = new ReportTable(headers, height, page);
        m_loan_tables[QString::fromLatin1(name)] = t;
        return t;
    };
    add_heading(QStringLiteral("وضعیت وامها تا پایان بازه گزارش"),
                QStringLiteral("برای مشاهده برنامه کامل اقساط روی سطر دوبار کلیک کنید"), layout, page);
    ReportTable* loans = table("loans",
                               report_column_titles(report_columns::LOANS(), ReportOutput::page),
                               360);
    // The index counts from zero over the titles from report_columns::LOANS(), so inserting a
    // column before the seventh one there moves this sort to a different column.
    loans->set_default_sort(6, Qt::DescendingOrder);
    // A double-clicked row arrives in open_loan_detail as a position in loan_rows, not as a loan
    // identifier.
    connect(loans, &ReportTable::rowActivated, this, &ReportsPage::open_loan_detail);
    layout->addWidget(loans);

    // Both panels have stretch 1, so the overdue and upcoming instalments share the width equally.
    auto* pair = new QHBoxLayout;
    pair->setSpacing(10);
    pair->addWidget(table_panel_of(QStringLiteral("اقساط معوق تا پایان بازه"),
                             table("overdue",
                                   {QStringLiteral("سررسید"), QStringLiteral("وامدهنده"), QStringLiteral("قسط"),
                                    QStringLiteral("مانده"), QStringLiteral("روز تأخیر")},
                                   250),
                             page),
                    1);
    pair->addWidget(table_panel_of(QStringLiteral("اقساط ۳۰ روز آینده"),
                             table("upcoming",
                                   {QStringLiteral("سررسید"), QStringLiteral("وامدهنده"), QStringLiteral("قسط"),
                                    QStringLiteral("مانده"), QStringLiteral("روز مانده")},
                                   250),
                             page),
                    1);
    layout->addLayout(pair);
    ReportTable* payments = table("payments",
                                  report_column_titles(report_columns::LOAN_PAYMENTS(), ReportOutput::page),
                                  300);
    payments->set_default_sort(0, Qt::DescendingOrder);
    layout->addWidget(table_panel_of(QStringLiteral("ریز پرداخت اقساط در بازه"), payments, page));
    // The account and month tables differ only in their first column. Each puts its own title
    // before these four, which makes five columns, and the rows from loan_tables must have the
    // same shape.
    const QStringList split = {QStringLiteral("تعداد"), QStringLiteral("اصل"), QStringLiteral("سود"), QStringLiteral("جمع")};
    auto* splits = new QHBoxLayout;
    splits->setSpacing(10);
    splits->addWidget(table_panel_of(QStringLiteral("پرداختها به تفکیک حساب"),
                               table("accounts", QStringList{QStringLiteral("حساب")} + split, 230), page),
                      1);
    splits->addWidget(table_panel_of(QStringLiteral("روند ماهانه پرداخت اقساط"),
                               table("months", QStringList{QStringLiteral("ماه")} + split, 230), page),
                      1);
    layout->addLayout(splits);
}

// For a caller that has only the report: the table rows are built here, on the calling thread, and
// passed on as not yet in default order. The refresh path uses the other overload with rows the
// worker has prepared.
void ReportsPage::fill_loan_report(const LoanReport& report) { fill_loan_report(report, loan_tables(report), false); }

// Takes the rows by value because it empties them into the tables. fill_tab moves
// m_prepared->loans in, so those rows serve one fill per refresh; ensure_tab's generation mark
// keeps to that.
void ReportsPage::fill_loan_report(const LoanReport& r, LoanTables tables, bool in_default_order)
{
    // Makes sure the cards and tables exist when the call does not come through ensure_tab. When
    // it does, the tab is already marked as filled for this generation, so this nested call
    // returns without filling again and there is no endless recursion.
    ensure_tab(6);
    // Gives an empty text both when the report has no entry for the key and when the entry has no
    // percentage, so the card's hint then stands alone without a dangling bullet.
    const auto suffix = [&](const char* key) -> QString {
        const ComparisonEntry* entry = r.entry(QString::fromLatin1(key));
        if (!entry || !entry->percent) return QString();
        return QStringLiteral(" • ") + change_text(*entry->percent);
    };
    const QString to_end = QStringLiteral("تا پایان بازه انتخابی");
    // Each entry holds a card key, an amount in rials and the hint below it. The payment hint
    // splits the total into principal and interest, while the two remaining-balance hints only say
    // that they run to the end of the range.
    const std::tuple<const char*, qint64, QString> cards[] = {
        {"total_remaining", r.total_remaining, fa(r.active_count) + QStringLiteral(" وام فعال")},
        {"principal_remaining", r.principal_remaining, to_end},
        {"interest_remaining", r.interest_remaining, to_end},
        {"payment_total", r.payment_total,
         fa(r.payment_count) + QStringLiteral(" پرداخت؛ اصل ") + money(r.payment_principal) + QStringLiteral(" + سود ") +
             money(r.payment_interest)},
        {"overdue_amount", r.overdue_amount, fa(r.overdue_count) + QStringLiteral(" قسط")},
        {"upcoming_amount", r.upcoming_amount, fa(r.upcoming_count) + QStringLiteral(" قسط")},
    };
    for (const auto& [key, amount, hint] : cards) m_loan_cards.at(QString::fromLatin1(key))->set_value(rials(amount), hint + suffix(key));
    m_loan_insight_note->setText(fa(r.active_count) + QStringLiteral(" وام فعال و ") + fa(r.settled_count) +
                                 QStringLiteral(" وام تسویهشده تا پایان بازه؛ ") + fa(r.overdue_count) +
                                 QStringLiteral(" قسط معوق و ") + fa(r.upcoming_count) +
                                 QStringLiteral(" قسط در ۳۰ روز آینده."));
    m_loan_accounting_note->setText(QStringLiteral("قاعده حسابداری: ") + r.accounting_note);

    // Pointers are used so that the loop can move each vector out of the tables parameter; holding
    // the vectors by value here would copy every row.
    const std::pair<const char*, std::vector<ReportRow>*> rows[] = {
        {"loans", &tables.loans},     {"overdue", &tables.overdue},   {"upcoming", &tables.upcoming},
        {"accounts", &tables.accounts}, {"months", &tables.months}, {"payments", &tables.payments},
    };
    // set_rows hands back the rows it replaces, and release_rows sends them to the worker to be
    // freed, which keeps a long history from stalling the window. An empty result is dropped at
    // once.
    for (const auto& [name, table_rows] : rows)
        release_rows(m_loan_tables.at(QString::fromLatin1(name))->set_rows(std::move(*table_rows), in_default_order));
}

// Looks the row up in m_current_report, not in whichever report was last passed to the fill. The
// two agree for a visible tab because refresh_done and a tab change both call ensure_tab, which
// fills it from the current report.
void ReportsPage::open_loan_detail(qint64 index)
{
    if (!m_current_report) return;
    const std::vector<LoanReportRow>& rows = m_current_report->loan_report.loan_rows;
    // Guards the vector access below: the sign test has to precede the unsigned cast, and an index
    // equal to the size is already out of range.
    if (index < 0 || std::size_t(index) >= rows.size()) return;
    LoanReportDetailDialog dialog(rows[std::size_t(index)], this);
    ui_seams().run_dialog(&dialog);
}

// Builds tab 7 in the same way as the loan tab: widgets first, registered by key, and figures
// later from fill_owner_report.
void ReportsPage::build_owner_tab(QVBoxLayout* layout, QWidget* page)
{
    const CardEntry cards[] = {
        {"total", QStringLiteral("جمع برداشت مالک و شرکا"), "blue"},
        {"count", QStringLiteral("تعداد برداشتها"), "purple"},
        {"average", QStringLiteral("میانگین هر برداشت"), "cyan"},
        {"largest_amount", QStringLiteral("بیشترین برداشت"), "orange"},
        {"owner_count", QStringLiteral("تعداد مالکان / شرکا"), "green"},
        {"voided_total", QStringLiteral("برداشتهای ابطالشده"), "red"},
    };
    add_card_grid(layout, page, cards, m_owner_cards);
    m_owner_insight_note = make_label(QString(), "ownerInsightNote", page, true);
    layout->addWidget(m_owner_insight_note);
    m_owner_limitation_note = make_label(QString(), "ownerLimitationNote", page, true);
    layout->addWidget(m_owner_limitation_note);

    // Every table created through this helper is entered in m_owner_tables, where the fill looks
    // it up with at(); a name without a table there would throw.
    const auto table = [&](const char* name, QStringList headers, int height) {
        auto* t = new ReportTable(headers, height, page);
        m_owner_tables[QString::fromLatin1(name)] = t;
        return t;
    };
    auto* pair = new QHBoxLayout;
    pair->setSpacing(10);
    // The stretch factors 3 and 2 give the owners' table about three fifths of the width, as it
    // has five columns against four for the accounts.
    pair->addWidget(table_panel_of(QStringLiteral("برداشت به تفکیک مالک یا شریک"),
                             table("persons",
                                   report_column_titles(report_columns::OWNERS(), ReportOutput::page),
                                   280),
                             page),
                    3);
    pair->addWidget(table_panel_of(QStringLiteral("برداشت به تفکیک حساب یا صندوق"),
                             table("accounts",
                                   {QStringLiteral("حساب / صندوق"), QStringLiteral("تعداد"), QStringLiteral("جمع برداشت"),
                                    QStringLiteral("سهم")},
                                   280),
                             page),
                    2);
    layout->addLayout(pair);
    add_heading(QStringLiteral("ریز برداشتهای فعال دوره"), QStringLiteral("برای مشاهده جزئیات روی سطر دوبار کلیک کنید"),
                layout, page);
    ReportTable* detail = table("detail",
                                report_column_titles(report_columns::WITHDRAWALS(), ReportOutput::page),
                                340);
    // Column 0 holds the withdrawal date, so the latest withdrawals come first.
    detail->set_default_sort(0, Qt::DescendingOrder);
    connect(detail, &ReportTable::rowActivated, this, &ReportsPage::open_owner_detail);
    layout->addWidget(detail);
    layout->addWidget(table_panel_of(QStringLiteral("روند ماهانه برداشت مالک و شرکا"),
                               table("months",
                                     {QStringLiteral("ماه"), QStringLiteral("تعداد برداشت"), QStringLiteral("جمع برداشت"),
                                      QStringLiteral("میانگین")},
                                     220),
                               page));
}

// Fills the cards, the two notes and the four tables from one report. Unlike the loan tab it takes
// nothing from m_prepared: all its rows are built here from the report, so it can run again with
// the same one.
void ReportsPage::fill_owner_report(const OwnerReport& r)
{
    // Builds the tab if it is not there yet. Called from within ensure_tab, it finds the tab
    // already marked for this generation and does nothing more.
    ensure_tab(7);
    // Tells three cases apart: no entry gives an empty hint, an entry without a percentage says
    // that the previous period has no data, and otherwise the change is shown. The loan tab's
    // suffix treats the first two alike.
    const auto compared = [&](const char* key) -> QString {
        const ComparisonEntry* entry = r.entry(QString::fromLatin1(key));
        if (!entry) return QString();
        if (!entry->percent) return QStringLiteral("بدون داده در دوره قبل");
        return change_text(*entry->percent) + QStringLiteral(" نسبت به دوره قبل");
    };
    // Values are formatted here, not in the loop, because the cards mix units: amounts in rials, a
    // number of withdrawals and a number of people. The voided card's hint says that its sum is
    // left out of the total.
    const std::tuple<const char*, QString, QString> cards[] = {
        {"total", rials(r.total), compared("total")},
        {"count", fa(r.count) + QStringLiteral(" برداشت"), QString()},
        {"average", rials(r.average), compared("average")},
        {"largest_amount", rials(r.largest_amount), compared("largest_amount")},
        {"owner_count", fa(r.owner_count) + QStringLiteral(" نفر"), QString()},
        {"voided_total", rials(r.voided_total), fa(r.voided_count) + QStringLiteral(" رکورد؛ در جمع منظور نشده")},
    };
    for (const auto& [key, value, hint] : cards) m_owner_cards.at(QString::fromLatin1(key))->set_value(value, hint);
    // top_owner is unset when the range has no active withdrawal, so it must be tested before its
    // name, amount and share are read.
    const QString top = r.top_owner ? QStringLiteral("بیشترین برداشت دوره متعلق به ") + r.top_owner->name +
                                          QStringLiteral(" با ") + rials(r.top_owner->amount) + QStringLiteral(" و سهم ") +
                                          percent_text(r.top_owner->share) + QStringLiteral(" است.")
                                    : QStringLiteral("در بازه انتخابی برداشت فعالی ثبت نشده است.");
    m_owner_insight_note->setText(top + QStringLiteral(" برداشت مالک و شریک از سود و زیان عملیاتی جدا نگهداری میشود."));
    m_owner_limitation_note->setText(QStringLiteral("محدودیت فعلی: ") + r.limitation);

    std::vector<QStringList> persons;
    // The cell order has to follow the page titles of report_columns::OWNERS(): name, count,
    // amount, average, share.
    for (const OwnerRow& o : r.owner_rows)
        persons.push_back({o.name, fa(o.count), money(o.amount), money(o.average), percent_text(o.share)});
    m_owner_tables.at(QStringLiteral("persons"))->set_plain_rows(persons);
    std::vector<QStringList> accounts;
    for (const ShareRow& a : r.account_rows) accounts.push_back({a.name, fa(a.count), money(a.amount), percent_text(a.share)});
    m_owner_tables.at(QStringLiteral("accounts"))->set_plain_rows(accounts);
    std::vector<ReportRow> detail;
    detail.reserve(r.detail_rows.size());
    for (std::size_t i = 0; i < r.detail_rows.size(); ++i) {
        const OwnerWithdrawal& w = r.detail_rows[i];
        // Each cell pairs the text shown with the value behind it, so dates and amounts keep a
        // form that can be compared: as text, 10,000 would come before 9,000. Notes may show a
        // dash while their value stays the stored text.
        detail.push_back({{{w.withdrawal_date, stored_date_value(w.withdrawal_date)},
                           {w.owner_name, w.owner_name},
                           {w.account_name, w.account_name},
                           {money(w.amount), w.amount},
                           {text_or_dash(w.notes), w.notes}},
                          qint64(i)});
    }
    m_owner_tables.at(QStringLiteral("detail"))->set_rows(std::move(detail));
    std::vector<QStringList> months;
    for (const OwnerMonthRow& m : r.month_rows) months.push_back({m.month, fa(m.count), money(m.amount), money(m.average)});
    m_owner_tables.at(QStringLiteral("months"))->set_plain_rows(months);
}

// Handles a double-click in the detail table; the index is the position that fill_owner_report
// stored with the row.
void ReportsPage::open_owner_detail(qint64 index)
{
    if (!m_current_report) return;
    const std::vector<OwnerWithdrawal>& rows = m_current_report->owner_report.detail_rows;
    // An index past the end or below zero is ignored without a message. With one withdrawal only
    // index 0 opens the dialog.
    if (index < 0 || std::size_t(index) >= rows.size()) return;
    OwnerWithdrawalDetailDialog dialog(rows[std::size_t(index)], this);
    ui_seams().run_dialog(&dialog);
}
