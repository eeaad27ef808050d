/*
 * Writes a ReportSet in two forms: a CSV file made of section tables, and the HTML page behind the
 * PDF summary. For the CSV, write_report_csv() sends a byte order mark and then passes one CsvRows
 * through the section functions in file order; these wrap values in Cells, whose kind decides the
 * escaping, and CsvRows encodes and writes them in blocks. Write errors are remembered in CsvRows
 * and come out of finish(), so that call must be the last. build_report_html() works in memory,
 * appending its sections and the supplier table to the one string held by HtmlPage.
 */
#include "app/application/report_export.h"

#include "app/core/formatting.h"
#include "app/core/html_text.h"
#include "app/domain/report_columns.h"

#include <QBuffer>
#include <QFileInfo>
#include <QIODevice>

#include <charconv>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <system_error>
#include <vector>

// Gives the fewest digits that read back as the same double, and adds ".0" when there is no point:
// 0.1 stays "0.1" and 100000 becomes "100000.0". to_chars ignores the locale, so the separator is
// a point on every system.
QString shortest_real_text(double value)
{
    // Infinity and NaN have to leave here, or the last step would turn "inf" into "inf.0".
    if (!std::isfinite(value)) return QString::number(value);
    // Fixed notation: a sheet reads "1e+05" as text. The widest double, the
    // smallest subnormal, takes 327 characters.
    char buffer[400];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (ec != std::errc()) return QString::number(value, 'f', 1);
    // to_chars writes no terminating zero, so the length comes from the end pointer.
    QString text = QString::fromLatin1(buffer, int(end - buffer));
    if (!text.contains(QLatin1Char('.'))) text += QStringLiteral(".0");
    return text;
}

// Rounds to exactly one decimal: 66.666 gives "66.7" and 7 gives "7.0". The largest double has 309
// digits before the point, so with sign, point and decimal it still fits the buffer.
QString one_decimal_text(double value)
{
    if (!std::isfinite(value)) return QString::number(value);
    char buffer[400];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1);
    if (ec != std::errc()) return QString::number(value, 'f', 1);
    return QString::fromLatin1(buffer, int(end - buffer));
}

// The suffix is given without its dot. Dates written with slashes would read as folders in a path,
// so 1403/01/01 to 1403/01/31 ends in "1403-01-01-1403-01-31.csv" for the suffix "csv".
QString report_export_file_name(const ReportSet& reports, const QString& suffix)
{
    QString name = QStringLiteral("گزارش-") + reports.overview.date_from + QLatin1Char('-') +
                   reports.overview.date_to + QLatin1Char('.') + suffix;
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    return name;
}

// Replaces what follows the last dot of the file name, so a second call with the same suffix
// changes nothing: "out/sales.pdf" becomes "out/sales.csv" and stays so.
QString with_export_suffix(const QString& path, const QString& suffix)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot at position 0 begins a hidden name and not a suffix, so ".sales" becomes ".sales.csv".
    // A dot in a folder is not seen at all, because only the file name is searched: "a.b/sales"
    // becomes "a.b/sales.csv".
    const QString stem = dot > 0 ? name.left(dot) : name;
    // Cut from the path as given instead of taken from QFileInfo, so a relative path stays
    // relative and the folder keeps its spelling.
    const QString folder = path.left(path.size() - name.size());
    return folder + stem + QLatin1Char('.') + suffix;
}

// ---- CSV ----

namespace {

// One field and how it may be written.
struct Cell {
    // Text alone gets the formula guard in field_text(). The other kinds keep their first
    // character, so that a Number such as -500 remains a number in the sheet.
    enum Kind { Fixed, Text, Number, Date };
    Kind kind = Fixed;
    QString value;
};

// These helpers pick the kind at the place where the value's origin is known. Use text() for
// whatever a person may have typed, and fixed() for labels.
Cell fixed(const QString& s) { return {Cell::Fixed, s}; }
Cell text(const QString& s) { return {Cell::Text, s}; }
Cell date(const QString& s) { return {Cell::Date, s}; }
// Plain digits without grouping, since a thousands separator would make the sheet read the amount
// as text or split the field.
Cell num(qint64 v) { return {Cell::Number, QString::number(v)}; }
Cell real(double v) { return {Cell::Number, shortest_real_text(v)}; }
// A missing value becomes an empty field and not 0, so an average that does not exist cannot be
// mistaken for an average of zero.
Cell real(const std::optional<double>& v) { return v ? real(*v) : Cell{}; }
Cell decimal1(double v) { return {Cell::Number, one_decimal_text(v)}; }
Cell empty() { return {}; }

// Two steps whose order matters: the formula guard changes the content first, and CSV quoting then
// wraps the result. Text holding =A1,2 becomes '=A1,2 and is written as "'=A1,2", with the
// apostrophe inside the quotes.
QString field_text(const Cell& cell)
{
    QString value = cell.value;
    // A spreadsheet runs a cell that begins with one of these as a formula.
    if (cell.kind == Cell::Text && !value.isEmpty()) {
        const QChar first = value.front();
        if (first == QLatin1Char('=') || first == QLatin1Char('+') || first == QLatin1Char('-') ||
            first == QLatin1Char('@') || first == QLatin1Char('\t') || first == QLatin1Char('\r'))
            value.prepend(QLatin1Char('\''));
    }
    // Only fields that hold a comma, a quote or a line break are quoted. Inner quotes are doubled
    // before the outer pair is added, since the other order would double the outer pair as well:
    // 5" box becomes "5"" box".
    if (value.contains(QLatin1Char(',')) || value.contains(QLatin1Char('"')) || value.contains(QLatin1Char('\r')) ||
        value.contains(QLatin1Char('\n'))) {
        value.replace(QStringLiteral("\""), QStringLiteral("\"\""));
        value = QLatin1Char('"') + value + QLatin1Char('"');
    }
    return value;
}

// Rows go to the device as they are made, a block at a time: a decade of
// rows held as one text took hundreds of megabytes. Blocks end at row ends,
// so the bytes are those of the whole text encoded at once.
class CsvRows {
public:
    // flush() runs once a finished row brings the text to BLOCK or beyond, so the extra 4096
    // characters leave room for that last row to overshoot. A longer row still works and merely
    // makes the string grow. The device is held by reference and must outlive this object.
    explicit CsvRows(QIODevice& device) : m_device(device) { m_out.reserve(BLOCK + 4096); }
    void row(std::initializer_list<Cell> cells)
    {
        bool first = true;
        for (const Cell& c : cells) {
            if (!first) m_out += QLatin1Char(',');
            first = false;
            append_field(c);
        }
        end_row();
    }
    // An empty row is a bare line end; the sections use it to set their tables apart.
    void blank() { end_row(); }
    // A header of fixed labels.
    void header(std::initializer_list<const char*> labels)
    {
        // A braced list of literals matches this overload directly, while titles looked up at run
        // time arrive as a QStringList in the one below.
        bool first = true;
        for (const char* l : labels) {
            if (!first) m_out += QLatin1Char(',');
            first = false;
            append_field(fixed(QString::fromUtf8(l)));
        }
        end_row();
    }
    void header(const QStringList& labels)
    {
        bool first = true;
        for (const QString& l : labels) {
            if (!first) m_out += QLatin1Char(',');
            first = false;
            append_field(fixed(l));
        }
        end_row();
    }
    // Writes what is left; false when the device took less than all of it.
    bool finish()
    {
        // There is no destructor that flushes, so rows after the last full block are lost unless
        // this is called.
        flush();
        return m_written;
    }

private:
    // Counted in UTF-16 units and not in bytes. Persian letters take two bytes each in UTF-8, so a
    // block of 65536 of them is written as about 128 KB.
    static constexpr qsizetype BLOCK = 64 * 1024;
    void append_field(const Cell& cell) { m_out += field_text(cell); }
    void end_row()
    {
        m_out += QLatin1String("\r\n");
        // Checked at row ends only, so a block never splits a row or a surrogate pair, and each
        // block can be encoded on its own.
        if (m_out.size() >= BLOCK) flush();
    }
    void flush()
    {
        // After the first short write nothing more goes to the device. Later rows are still built
        // and thrown away, which spares the section functions any error handling of their own.
        if (m_written && !m_out.isEmpty()) {
            const QByteArray bytes = m_out.toUtf8();
            m_written = m_device.write(bytes) == bytes.size();
        }
        // Emptied even after a failure, so memory stays bounded. resize(0) keeps the reserved room
        // for the next block, which clear() would give back.
        m_out.resize(0);
    }
    QIODevice& m_device;
    QString m_out;
    bool m_written = true;
};

QString S(const char* utf8) { return QString::fromUtf8(utf8); }

// Puts the title and the period on one row of four cells: title, first date, the word "تا", last
// date. It adds no blank row, so a section's figures follow directly beneath.
void title_row(CsvRows& csv, const char* title, const QString& from, const QString& to)
{
    csv.row({fixed(S(title)), date(from), fixed(S("تا")), date(to)});
}

void financial_section(CsvRows& csv, const FinancialPosition& p)
{
    // This section opens with a blank row because it comes right after the file's title row. Those
    // that follow rely on the blank row their predecessor leaves at its end.
    csv.blank();
    csv.row({fixed(S("وضعیت مالی تا پایان")), date(p.as_of)});
    csv.row({fixed(S("موجودی حسابها و صندوقها")), num(p.liquid_assets)});
    csv.row({fixed(S("مطالبات بیمه")), num(p.insurance_receivables_total)});
    csv.row({fixed(S("جمع دارایی مالی")), num(p.total_financial_assets)});
    csv.row({fixed(S("بدهی فاکتورهای خرید")), num(p.invoice_payables_total)});
    csv.row({fixed(S("مانده وام و سود")), num(p.loan_liabilities_total)});
    csv.row({fixed(S("کل بدهی شناختهشده")), num(p.total_liabilities)});
    csv.row({fixed(S("خالص وضعیت مالی")), num(p.net_financial_position)});
    // Listed after the net position as a figure of its own; the HTML summary notes that checks
    // tied to invoices are not added to total debt a second time.
    csv.row({fixed(S("چکهای باز")), num(p.open_check_amount)});
    csv.blank();
    // Titles come from report_columns while the cells are listed here by hand, in this table and
    // in the others below. Nothing compares the two, so a column added, moved or removed there
    // needs the same change in the matching row, or values end up under the wrong title.
    csv.header(report_column_titles(report_columns::UPCOMING(), ReportOutput::csv));
    for (const UpcomingRow& r : p.upcoming_rows)
        csv.row({text(r.kind), text(r.counterparty), text(r.reference), date(r.due_date), num(r.amount)});
    csv.blank();
}

void check_section(CsvRows& csv, const CheckReport& r)
{
    title_row(csv, "گزارش چکها", r.date_from, r.date_to);
    // The small summary tables have no entry in report_columns, so their three labels are written
    // out here and each row below supplies a label, a count and an amount.
    csv.header({"شاخص", "تعداد", "مبلغ"});
    csv.row({fixed(S("سررسید در بازه")), num(r.period_count), num(r.period_amount)});
    csv.row({fixed(S("در انتظار تحویل")), num(r.waiting_count), num(r.waiting_amount)});
    csv.row({fixed(S("تحویلشده")), num(r.delivered_count), num(r.delivered_amount)});
    csv.row({fixed(S("وصولشده در بازه")), num(r.cleared_count), num(r.cleared_amount)});
    csv.row({fixed(S("برگشتی در بازه")), num(r.returned_count), num(r.returned_amount)});
    csv.row({fixed(S("معوق")), num(r.overdue_count), num(r.overdue_amount)});
    csv.row({fixed(S("۳۰ روز آینده")), num(r.upcoming_30_count), num(r.upcoming_30_amount)});
    csv.blank();
    csv.header(report_column_titles(report_columns::CHECKS(), ReportOutput::csv));
    // The table lists period_rows, while the summary above also has waiting, overdue and
    // next-30-day figures. Its rows therefore need not add up to those totals.
    for (const CheckReportRow& row : r.period_rows) {
        const ReportCheck& c = row.check;
        // The check number is passed as text and not as a number, so it keeps its characters as
        // entered and is covered by the formula guard; an entry such as -12 comes out with a
        // leading apostrophe.
        csv.row({text(c.check_number), text(c.company_name), text(c.account_name), text(c.bank_name),
                 date(c.due_date), num(c.amount), fixed(row.status_label), text(c.invoice_numbers)});
    }
    csv.blank();
}

void sales_section(CsvRows& csv, const SalesReport& r)
{
    title_row(csv, "گزارش فروش روزانه", r.date_from, r.date_to);
    // These rows have an amount without a count, so the amount sits in the second column, unlike
    // in the check summary.
    csv.row({fixed(S("فروش خالص")), num(r.net_sales)});
    csv.row({fixed(S("فروش نقدی")), num(r.cash_sales)});
    csv.row({fixed(S("فروش کارتخوان")), num(r.pos_sales)});
    csv.row({fixed(S("فروش بیمه")), num(r.insurance_sales)});
    csv.row({fixed(S("تخفیف")), num(r.discounts)});
    csv.row({fixed(S("مرجوعی")), num(r.returns)});
    csv.row({fixed(S("میانگین روزانه")), num(r.daily_average)});
    csv.row({fixed(S("خالص اختلاف صندوق")), num(r.cash_difference)});
    csv.blank();
    csv.header(report_column_titles(report_columns::SALES_DAYS(), ReportOutput::csv));
    // The cash difference may be negative. As a Number it is written as -500 with no apostrophe,
    // so the sheet can still add it up.
    for (const SalesDayRow& d : r.daily_rows)
        csv.row({date(d.date), num(d.shift_count), num(d.cash), num(d.pos), num(d.insurance), num(d.discounts),
                 num(d.returns), num(d.net), num(d.cash_difference)});
    csv.blank();
    csv.header(report_column_titles(report_columns::SALES_TERMINALS(), ReportOutput::csv));
    // One row per terminal for the whole period; the table after it breaks the takings down by day
    // and terminal.
    for (const CountAmountRow& p : r.pos_rows) csv.row({text(p.name), num(p.count), num(p.amount)});
    csv.blank();
    csv.header(report_column_titles(report_columns::TERMINAL_DAYS(), ReportOutput::csv));
    for (const TerminalDayRow& t : r.pos_daily_rows)
        csv.row({date(t.date), text(t.terminal_name), text(t.destination_account_name), text(t.shift_names),
                 text(t.operator_names), num(t.count), num(t.amount)});
    csv.blank();
}

void insurance_section(CsvRows& csv, const InsuranceReport& r)
{
    title_row(csv, "گزارش بیمهها", r.date_from, r.date_to);
    // Each figure is a pair of count and amount, but the rows carry no heading of their own, so
    // the order within num() pairs must stay count first.
    csv.row({fixed(S("فروش بیمه ثبتشده")), num(r.registered_count), num(r.registered_amount)});
    csv.row({fixed(S("وصول در بازه")), num(r.receipt_count), num(r.receipts_amount)});
    csv.row({fixed(S("کل مطالبات")), num(r.outstanding_count), num(r.outstanding_amount)});
    csv.row({fixed(S("مطالبات معوق")), num(r.overdue_count), num(r.overdue_amount)});
    csv.row({fixed(S("سررسید ۳۰ روز آینده")), num(r.due_soon_count), num(r.due_soon_amount)});
    csv.blank();
    csv.header(report_column_titles(report_columns::INSURERS(), ReportOutput::csv));
    // The rate and the average days use real(), which keeps full precision: 87.25 stays 87.25
    // here, while percent() in the HTML summary shows one decimal.
    for (const InsuranceInsurerRow& i : r.insurer_rows)
        csv.row({text(i.name), num(i.claim_count), num(i.amount), num(i.received), num(i.remaining),
                 num(i.overdue_amount), real(i.collection_rate), real(i.average_collection_days)});
    csv.blank();
}

void expense_section(CsvRows& csv, const ExpenseReport& r)
{
    title_row(csv, "گزارش هزینهها", r.date_from, r.date_to);
    csv.row({fixed(S("جمع خروج پول")), num(r.count), num(r.total)});
    // empty() holds the place of the missing count, so the amount stays in the third column
    // beneath the other amounts: label,,1200 and not label,1200.
    csv.row({fixed(S("مؤثر بر سود")), empty(), num(r.pnl_total)});
    csv.row({fixed(S("غیرمؤثر بر سود")), empty(), num(r.non_pnl_total)});
    csv.row({fixed(S("نیازمند تعیین نوع")), num(r.unclassified_count), num(r.unclassified_total)});
    csv.row({fixed(S("تعهد تکرارشونده تا ۳۰ روز")), num(r.recurring_due_count), num(r.recurring_due_total)});
    csv.blank();
    csv.header(report_column_titles(report_columns::EXPENSES(), ReportOutput::csv));
    // A row joins the stored expense with labels worked out for the report. What the expense
    // itself carries, such as the description or attachment path, goes through text(), and the
    // labels go out as fixed.
    for (const ExpenseReportRow& row : r.detail_rows) {
        const ReportExpense& e = row.expense;
        csv.row({date(e.expense_date), text(e.category_name), text(e.description), fixed(row.accounting_type_label),
                 text(e.account_name), num(e.amount), fixed(row.affects_profit ? S("بله") : S("خیر")),
                 text(e.attachment_path)});
    }
    csv.blank();
}

void loan_section(CsvRows& csv, const LoanReport& r)
{
    title_row(csv, "گزارش وام و تسهیلات", r.date_from, r.date_to);
    // Active and settled loans have only a count, so these rows end after the second column; the
    // balances that follow leave that column empty instead.
    csv.row({fixed(S("وامهای فعال")), num(r.active_count)});
    csv.row({fixed(S("وامهای تسویهشده")), num(r.settled_count)});
    csv.row({fixed(S("مانده اصل وام")), empty(), num(r.principal_remaining)});
    csv.row({fixed(S("مانده سود و کارمزد")), empty(), num(r.interest_remaining)});
    csv.row({fixed(S("مانده کل")), empty(), num(r.total_remaining)});
    csv.row({fixed(S("پرداخت دوره")), num(r.payment_count), num(r.payment_total)});
    csv.row({fixed(S("اصل پرداختشده دوره")), empty(), num(r.payment_principal)});
    csv.row({fixed(S("سود پرداختشده دوره")), empty(), num(r.payment_interest)});
    csv.row({fixed(S("اقساط معوق")), num(r.overdue_count), num(r.overdue_amount)});
    csv.row({fixed(S("اقساط ۳۰ روز آینده")), num(r.upcoming_count), num(r.upcoming_amount)});
    csv.blank();
    csv.header(report_column_titles(report_columns::LOANS(), ReportOutput::csv));
    for (const LoanReportRow& l : r.loan_rows) {
        // A loan without a next due date shows a dash, so the column is never blank. The choice is
        // made before the row because the two cases also differ in kind.
        const Cell next = l.next_due_date.isEmpty() ? fixed(S("—")) : date(l.next_due_date);
        // Principal and interest come from the loan as agreed, while the paid and remaining values
        // come from the report row. Progress is cut to one decimal, so 66.666 is written as 66.7.
        csv.row({text(l.loan.lender), text(l.loan.contract_number), text(l.loan.destination_account),
                 num(l.loan.principal_amount), num(l.loan.interest_amount), num(l.paid_total_as_of),
                 num(l.principal_remaining), num(l.interest_remaining), num(l.remaining), decimal1(l.progress), next,
                 num(l.overdue_count), num(l.overdue_amount), fixed(l.status_label)});
    }
    csv.blank();
    csv.header(report_column_titles(report_columns::LOAN_PAYMENTS(), ReportOutput::csv));
    // The stored payment has no total of its own in this row, so it is summed here: 900 of
    // principal and 100 of interest give 1000 in the column after them.
    for (const LoanPaymentReportRow& p : r.payment_rows)
        csv.row({date(p.payment.payment_date), text(p.lender), text(p.contract_number), num(p.installment_number),
                 text(p.payment.account_name), num(p.payment.principal_amount), num(p.payment.interest_amount),
                 num(p.payment.principal_amount + p.payment.interest_amount), text(p.payment.notes)});
    csv.blank();
}

void owner_section(CsvRows& csv, const OwnerReport& r)
{
    title_row(csv, "گزارش مالک و شرکا", r.date_from, r.date_to);
    csv.row({fixed(S("جمع برداشت")), num(r.count), num(r.total)});
    // The average and the largest withdrawal belong to no count, so the second column is left
    // empty to keep the amounts aligned.
    csv.row({fixed(S("میانگین برداشت")), empty(), num(r.average)});
    csv.row({fixed(S("بیشترین برداشت")), empty(), num(r.largest_amount)});
    // Voided withdrawals have a row of their own, with count and amount, apart from the total
    // above.
    csv.row({fixed(S("برداشت ابطالشده")), num(r.voided_count), num(r.voided_total)});
    csv.blank();
    csv.header(report_column_titles(report_columns::OWNERS(), ReportOutput::csv));
    // The share is rounded for each owner separately, so printed shares need not add up exactly:
    // three owners at 33.333 are written as 33.3 each, 99.9 together.
    for (const OwnerRow& o : r.owner_rows)
        csv.row({text(o.name), num(o.count), num(o.amount), num(o.average), decimal1(o.share)});
    csv.blank();
    csv.header(report_column_titles(report_columns::WITHDRAWALS(), ReportOutput::csv));
    for (const OwnerWithdrawal& w : r.detail_rows)
        csv.row({date(w.withdrawal_date), text(w.owner_name), text(w.account_name), num(w.amount), text(w.notes)});
    csv.blank();
}

void profit_loss_section(CsvRows& csv, const ProfitLossReport& r)
{
    title_row(csv, "گزارش سود و زیان مدیریتی", r.date_from, r.date_to);
    // The order runs from gross sales through returns to net sales, then expenses and the result.
    // All of these are taken from the report as computed; nothing is subtracted here.
    csv.row({fixed(S("فروش ناخالص")), num(r.gross_sales)});
    csv.row({fixed(S("مرجوعی فروش")), num(r.sales_returns)});
    csv.row({fixed(S("فروش خالص")), num(r.net_sales)});
    csv.row({fixed(S("هزینههای مؤثر بر نتیجه")), num(r.total_pnl_expenses)});
    csv.row({fixed(S("هزینه عملیاتی")), num(r.operating_expenses)});
    csv.row({fixed(S("سود و کارمزد وام")), num(r.loan_interest_expense)});
    csv.row({fixed(S("نتیجه مدیریتی قبل از بهای کالا")), num(r.managerial_result_before_cogs)});
    // The label marks the purchase discount as informational, and it stands after the result for
    // that reason.
    csv.row({fixed(S("تخفیف نقدی خرید - اطلاعاتی")), num(r.purchase_discount)});
    csv.row({fixed(S("خروج وجه بدون نوع حسابداری")), num(r.unclassified_count), num(r.unclassified_amount)});
    csv.blank();
    csv.header(report_column_titles(report_columns::EXPENSE_TYPES(), ReportOutput::csv));
    for (const KeyedAmountRow& t : r.expense_type_rows) csv.row({text(t.name), num(t.count), num(t.amount)});
    csv.blank();
    csv.header(report_column_titles(report_columns::PROFIT_MONTHS(), ReportOutput::csv));
    // The month goes out as a Date cell, and the result, which can be negative, as a Number, so
    // neither gets an apostrophe.
    for (const ProfitLossMonthRow& m : r.month_rows)
        csv.row({date(m.month), num(m.gross_sales), num(m.returns), num(m.net_sales), num(m.pnl_expenses),
                 num(m.loan_interest), num(m.result)});
    csv.blank();
    // The report's own statement of its limits travels with the figures, so a reader of the sheet
    // alone still sees it. A comma inside the sentence is handled by the quoting in field_text().
    csv.row({fixed(S("محدودیت")), fixed(r.limitation)});
    csv.blank();
}

// The last section. It has no title row because the file's first row already gives the same
// overview dates, and no closing blank row because nothing follows.
void overview_section(CsvRows& csv, const PeriodOverview& o)
{
    csv.header({"شاخص", "مبلغ (ریال)"});
    csv.row({fixed(S("فروش خالص")), num(o.net_sales)});
    csv.row({fixed(S("هزینه مؤثر بر نتیجه")), num(o.pnl_expenses)});
    csv.row({fixed(S("نتیجه مدیریتی قبل از بهای کالا")), num(o.managerial_result)});
    csv.row({fixed(S("خرید")), num(o.purchases)});
    csv.row({fixed(S("مانده فاکتورها")), num(o.invoice_remaining)});
    csv.row({fixed(S("ورود وجه")), num(o.cash_inflow)});
    csv.row({fixed(S("خروج وجه")), num(o.cash_outflow)});
    csv.blank();
    csv.header(report_column_titles(report_columns::SUPPLIERS(), ReportOutput::csv));
    // This table has eleven columns, against four for the same suppliers in the HTML summary. Both
    // ask report_columns::SUPPLIERS() for titles and differ by the ReportOutput they pass, so a
    // change for one output must not disturb the other.
    for (const SupplierSummary& s : o.supplier_rows)
        csv.row({num(s.rank), text(s.company_name), num(s.invoice_count), num(s.purchase_total), num(s.paid_total),
                 num(s.remaining_total), num(s.discount_total), real(s.average_settlement_days),
                 num(s.overdue_count), num(s.overdue_amount), real(s.purchase_change_percent)});
}

}  // namespace

// Returns true when the device accepted all the bytes. A buffering device such as QFile may still
// hold some of them, so the caller has to check its own flush, close or commit too.
bool write_report_csv(const ReportSet& reports, QIODevice& device)
{
    // Spreadsheet programs such as Excel use the byte order mark to recognise UTF-8; without it
    // Persian text can open garbled. It must be the first thing on the device, so it is written
    // directly, ahead of the CsvRows buffer.
    static const QByteArray bom("\xEF\xBB\xBF");
    if (device.write(bom) != bom.size()) return false;
    CsvRows csv(device);
    title_row(csv, "گزارش مدیریتی", reports.overview.date_from, reports.overview.date_to);
    financial_section(csv, reports.financial_position);
    check_section(csv, reports.check_report);
    sales_section(csv, reports.sales_report);
    insurance_section(csv, reports.insurance_report);
    expense_section(csv, reports.expense_report);
    loan_section(csv, reports.loan_report);
    owner_section(csv, reports.owner_report);
    profit_loss_section(csv, reports.profit_loss_report);
    overview_section(csv, reports.overview);
    // The section functions return nothing, so a failure in any of them is learned here.
    return csv.finish();
}

// The same bytes as the streamed file, held in memory as a whole; for long periods
// write_report_csv() onto a file needs far less.
QByteArray report_csv(const ReportSet& reports)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // write() is refused by a device that is not open, so this has to come before the call below.
    buffer.open(QIODevice::WriteOnly);
    write_report_csv(reports, buffer);
    return bytes;
}

// ---- HTML of the PDF summary ----

namespace {


// Rounds first and passes the finished text to fa(), so the number of decimals is settled before
// the digits are converted.
QString percent(double v) { return fa(one_decimal_text(v)) + QStringLiteral("٪"); }
// Joins the parts without adding separators, so `unit` must bring its own spaces and dash, as in "
// فقره — ".
QString count_amount(qint64 count, const char* unit, qint64 amount)
{
    return fa(count) + QString::fromUtf8(unit) + rials(amount);
}

// Collects the page in one string. section() and table_row() append to it, and raw() hands out the
// same string for markup that fits neither, so the order of calls is the order on the page.
class HtmlPage {
public:
    // Heading, labels, values and note are inserted as markup. A caller that passes a name from
    // the books has to escape it first, as the owner section does with html_escaped().
    void section(const QString& heading, const std::vector<std::pair<QString, QString>>& lines,
                 const QString& note = QString())
    {
        m_out += QStringLiteral("<h2>") + heading + QStringLiteral("</h2><div class=\"metrics\">");
        for (std::size_t i = 0; i < lines.size(); ++i) {
            // The break goes before each line except the first, so the box has no empty line at
            // either end.
            if (i) m_out += QStringLiteral("<br>");
            m_out += lines[i].first + QStringLiteral(": <b>") + lines[i].second + QStringLiteral("</b>");
        }
        m_out += QStringLiteral("</div>");
        if (!note.isEmpty()) m_out += QStringLiteral("<div class=\"note\">") + note + QStringLiteral("</div>");
    }
    // Cells are given first column first; Qt's rich text lays table cells out
    // left to right whatever the direction, so they are emitted last column first.
    void table_row(const char* tag, const QStringList& cells)
    {
        // For the suppliers the cells arrive as company, invoices, purchases, remaining and are
        // written in reverse, so the company ends up at the right edge where a Persian reader
        // starts. Header and body rows both pass through here, which keeps titles above their
        // values.
        m_out += QStringLiteral("<tr>");
        // Both values go into a single arg() call, which fills the placeholders in one pass. With
        // chained calls, a company name containing "%1" would itself be treated as a placeholder.
        for (auto it = cells.rbegin(); it != cells.rend(); ++it)
            m_out += QStringLiteral("<%1>%2</%1>").arg(QString::fromLatin1(tag), *it);
        m_out += QStringLiteral("</tr>");
    }
    QString& raw() { return m_out; }

private:
    QString m_out;
};

}  // namespace

QString build_report_html(const ReportSet& reports)
{
    // Every report of a set is present; each section below names its own.
    const PeriodOverview& o = reports.overview;
    HtmlPage page;
    // Refers to the string inside `page`, so direct appends and the page's own methods can be
    // mixed freely in the order the output needs.
    QString& h = page.raw();
    h += QStringLiteral(
        "<html dir=\"rtl\"><head><meta charset=\"utf-8\"><style>"
        "body { font-family: 'Arial'; color: #26354B; font-size: 10pt; }"
        "h1 { color: #285FAF; }"
        ".metrics { background: #F3F6F9; padding: 14px; line-height: 2; }"
        "table { width: 100%; border-collapse: collapse; margin-top: 16px; }"
        "th, td { border: 1px solid #DCE3EB; padding: 7px; text-align: center; }"
        "th { background: #EDF3FA; }"
        ".note { color: #7A5A16; background: #FFF8E7; padding: 9px; margin-top: 12px; }"
        "</style></head><body>");
    h += QStringLiteral("<h1>گزارش مدیریتی داروخانه</h1><p>از ") + o.date_from + QStringLiteral(" تا ") + o.date_to +
         QStringLiteral("</p>");

    // The pointer is never null, as it is the address of a member. The `if` serves to give the
    // report a short name that ends with its section.
    if (const auto* p = &reports.financial_position)
        page.section(QStringLiteral("وضعیت مالی تا پایان ") + p->as_of,
                     {{QStringLiteral("موجودی حسابها و صندوقها"), rials(p->liquid_assets)},
                      {QStringLiteral("مطالبات بیمه"), rials(p->insurance_receivables_total)},
                      {QStringLiteral("جمع دارایی مالی شناختهشده"), rials(p->total_financial_assets)},
                      {QStringLiteral("بدهی فاکتورهای خرید"), rials(p->invoice_payables_total)},
                      {QStringLiteral("مانده وام و سود"), rials(p->loan_liabilities_total)},
                      {QStringLiteral("کل بدهی شناختهشده"), rials(p->total_liabilities)},
                      {QStringLiteral("خالص وضعیت مالی"), rials(p->net_financial_position)}},
                     QStringLiteral("چکهای مرتبط با فاکتورها دوباره به بدهی کل اضافه نشدهاند."));
    // Fewer rows than in the CSV: checks waiting for delivery and checks delivered are left out of
    // the summary, and no single checks are listed.
    if (const auto* c = &reports.check_report)
        page.section(QStringLiteral("گزارش چکها"),
                     {{QStringLiteral("چکهای سررسید بازه"), count_amount(c->period_count, " فقره — ", c->period_amount)},
                      {QStringLiteral("وصولشده در بازه"), count_amount(c->cleared_count, " فقره — ", c->cleared_amount)},
                      {QStringLiteral("برگشتی در بازه"), count_amount(c->returned_count, " فقره — ", c->returned_amount)},
                      {QStringLiteral("معوق تا پایان بازه"), count_amount(c->overdue_count, " فقره — ", c->overdue_amount)},
                      {QStringLiteral("تعهد ۳۰ روز آینده"),
                       count_amount(c->upcoming_30_count, " فقره — ", c->upcoming_30_amount)}});
    // Discounts and returns share one line to save room; the first goes through money() and the
    // second through rials().
    if (const auto* s = &reports.sales_report)
        page.section(QStringLiteral("گزارش فروش روزانه"),
                     {{QStringLiteral("فروش خالص"), rials(s->net_sales)},
                      {QStringLiteral("فروش نقدی"), rials(s->cash_sales)},
                      {QStringLiteral("فروش کارتخوان"), rials(s->pos_sales)},
                      {QStringLiteral("فروش بیمه"), rials(s->insurance_sales)},
                      {QStringLiteral("تخفیف و مرجوعی"), money(s->discounts) + QStringLiteral(" / ") + rials(s->returns)},
                      {QStringLiteral("میانگین روزانه"), rials(s->daily_average)},
                      {QStringLiteral("خالص اختلاف صندوق"), rials(s->cash_difference)}});
    // Shows amounts without their counts, which the CSV has, and adds the collection rate for the
    // whole period, which the CSV summary rows do not.
    if (const auto* i = &reports.insurance_report)
        page.section(QStringLiteral("گزارش بیمهها"),
                     {{QStringLiteral("فروش بیمه ثبتشده"), rials(i->registered_amount)},
                      {QStringLiteral("وصول بیمه در بازه"), rials(i->receipts_amount)},
                      {QStringLiteral("کل مطالبات تا پایان بازه"), rials(i->outstanding_amount)},
                      {QStringLiteral("مطالبات معوق"), rials(i->overdue_amount)},
                      {QStringLiteral("سررسید ۳۰ روز آینده"), rials(i->due_soon_amount)},
                      {QStringLiteral("نرخ وصول دوره"), percent(i->collection_rate)}});
    // Includes the operating total, which the expense section of the CSV does not list.
    if (const auto* e = &reports.expense_report)
        page.section(QStringLiteral("گزارش هزینهها"),
                     {{QStringLiteral("جمع خروج پول ثبتشده"), rials(e->total)},
                      {QStringLiteral("هزینه مؤثر بر سود"), rials(e->pnl_total)},
                      {QStringLiteral("خروج غیرهزینهای"), rials(e->non_pnl_total)},
                      {QStringLiteral("هزینه عملیاتی"), rials(e->operating_total)},
                      {QStringLiteral("نیازمند تعیین نوع"), rials(e->unclassified_total)},
                      {QStringLiteral("تعهد تکرارشونده تا ۳۰ روز"), rials(e->recurring_due_total)}});
    // The report's accounting note becomes the note under the box; if it is empty, section()
    // leaves the note out.
    if (const auto* l = &reports.loan_report)
        page.section(QStringLiteral("گزارش وام و تسهیلات"),
                     {{QStringLiteral("مانده اصل وام"), rials(l->principal_remaining)},
                      {QStringLiteral("مانده سود و کارمزد"), rials(l->interest_remaining)},
                      {QStringLiteral("مانده کل وامها"), rials(l->total_remaining)},
                      {QStringLiteral("پرداخت اقساط در دوره"), rials(l->payment_total)},
                      {QStringLiteral("اصل پرداختشده"), rials(l->payment_principal)},
                      {QStringLiteral("سود و کارمزد پرداختشده"), rials(l->payment_interest)},
                      {QStringLiteral("اقساط معوق"), count_amount(l->overdue_count, " قسط — ", l->overdue_amount)},
                      {QStringLiteral("اقساط ۳۰ روز آینده"), count_amount(l->upcoming_count, " قسط — ", l->upcoming_amount)}},
                     l->accounting_note);
    // The top owner may be absent, for instance when there is nobody to rank, and a fixed phrase
    // then takes the place of name and amount.
    if (const auto* w = &reports.owner_report) {
        const QString top = w->top_owner ? html_escaped(w->top_owner->name) + QStringLiteral(" — ") + rials(w->top_owner->amount)
                                         : QStringLiteral("ثبت نشده");
        page.section(QStringLiteral("گزارش مالک و شرکا"),
                     {{QStringLiteral("جمع برداشت فعال"), rials(w->total)},
                      {QStringLiteral("تعداد برداشت"), fa(w->count)},
                      {QStringLiteral("میانگین برداشت"), rials(w->average)},
                      {QStringLiteral("بیشترین برداشت"), rials(w->largest_amount)},
                      {QStringLiteral("بیشترین برداشت به تفکیک شخص"), top},
                      {QStringLiteral("برداشت ابطالشده"), count_amount(w->voided_count, " رکورد — ", w->voided_total)}},
                     QStringLiteral("برداشت مالک و شریک هزینه عملیاتی نیست و در سود و زیان منظور نشده است. ") +
                         w->limitation);
    }
    if (const auto* r = &reports.profit_loss_report) {
        // The label carries the sign in words, so the minus is taken off the number: -2500 is
        // headed "کسری" and printed as a positive amount. Zero counts as "مازاد".
        const qint64 result = r->managerial_result_before_cogs;
        const QString word = result >= 0 ? QStringLiteral("مازاد") : QStringLiteral("کسری");
        page.section(QStringLiteral("گزارش سود و زیان مدیریتی"),
                     {{QStringLiteral("فروش ناخالص"), rials(r->gross_sales)},
                      {QStringLiteral("مرجوعی فروش"), rials(r->sales_returns)},
                      {QStringLiteral("فروش خالص"), rials(r->net_sales)},
                      {QStringLiteral("هزینههای مؤثر بر نتیجه"), rials(r->total_pnl_expenses)},
                      {QStringLiteral("هزینه عملیاتی"), rials(r->operating_expenses)},
                      {QStringLiteral("سود و کارمزد وام"), rials(r->loan_interest_expense)},
                      {word + QStringLiteral(" مدیریتی قبل از بهای کالا"), money(result).remove(QLatin1Char('-')) + QStringLiteral(" ریال")},
                      {QStringLiteral("تخفیف نقدی خرید (اطلاعاتی)"), rials(r->purchase_discount)}},
                     r->limitation + QLatin1Char(' ') + r->discount_note);
    }
    // Taken from the overview and not from the single reports. It comes after them because the
    // supplier table below draws on the same overview.
    page.section(QStringLiteral("عملکرد دوره"),
                 {{QStringLiteral("فروش خالص"), rials(o.net_sales)},
                  {QStringLiteral("هزینه مؤثر بر نتیجه"), rials(o.pnl_expenses)},
                  {QStringLiteral("نتیجه مدیریتی قبل از بهای کالا"), rials(o.managerial_result)},
                  {QStringLiteral("خرید ثبتشده"), rials(o.purchases)},
                  {QStringLiteral("بدهی باقیمانده فاکتورهای دوره"), rials(o.invoice_remaining)}},
                 QStringLiteral("بهای کالای فروشرفته محاسبه نشده است؛ این عدد سود خالص حسابداری نیست."));

    // Qt's rich text takes a table's width from its attribute, not from the sheet.
    h += QStringLiteral("<h2>خرید بر اساس شرکت</h2><table width=\"100%\">");
    // Asks for the pdf set of titles, which has to match the four cells of each row below.
    page.table_row("th", report_column_titles(report_columns::SUPPLIERS(), ReportOutput::pdf));
    // Without suppliers the table still gets a row saying so. Its colspan of 4 equals the number
    // of columns and must change along with them.
    if (o.supplier_rows.empty())
        h += QStringLiteral("<tr><td colspan=\"4\">دادهای موجود نیست</td></tr>");
    // Company names are data from the books and are escaped here, because table_row() inserts
    // cells as markup.
    for (const SupplierSummary& s : o.supplier_rows)
        page.table_row("td", {html_escaped(s.company_name), fa(s.invoice_count), money(s.purchase_total),
                              money(s.remaining_total)});
    h += QStringLiteral("</table></body></html>");
    return h;
}
