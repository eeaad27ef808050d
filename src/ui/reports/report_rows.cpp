/*
 * Turns a ReportSet into the content of the report tables. The supplier and loan tables are built
 * whole as ReportRow lists, while the large ones get a ColumnSource, which makes a cell from the
 * set's own records only when it is asked for one. Both give a cell its shown text together with a
 * separate sort value, so that amounts, dates and statuses sort by meaning and not by their
 * formatted text. prepare_tables ties it together: it pairs each record list with its column list,
 * shares one date memo between the views and leaves each table in its first order. Columns are
 * known only by their position, so the sort columns named there depend on the order of the cells
 * built here.
 */
#include "ui/reports/report_rows.h"

#include "app/core/formatting.h"
#include "app/domain/report_rules.h"
#include "app/domain/stored_words.h"
#include "ui/reports/report_widgets.h"

#include <QStringList>

#include <cstdlib>

QString text_or_dash(const QString& text) { return text.isEmpty() ? QStringLiteral("—") : text; }

ReportSortValue stored_date_value(const QString& text)
{
    try {
        // local_date_key throws on a text that is no date. The empty value returned then makes a
        // sort fall back to the cell's text, so one bad record cannot stop a whole table from
        // being built.
        return local_date_key(text);
    } catch (...) {
        return std::monostate{};
    }
}

namespace {

// The status column shows a label but sorts by this rank, which runs from waiting to cleared. A
// status that is none of the four gets 9 and so comes after them in ascending order.
qint64 report_status_rank(const QString& status)
{
    if (status == check_status::WAITING) return 1;
    if (status == check_status::DELIVERED) return 2;
    if (status == check_status::RETURNED) return 3;
    if (status == check_status::CLEARED) return 4;
    return 9;
}

// The counterpart of stored_date_value for the column sources: the memo answers with a null key
// for a text that is no date, and the empty value then lets the cell sort by its text.
ReportSortValue date_value(reports::DateMemo& memo, const QString& text)
{
    const LocalDateKey* key = memo.key(text);
    if (!key) return std::monostate{};
    return *key;
}

// The order of the tests matters: with the comparison off, a missing percentage says nothing about
// the supplier, so it must not be reported as a period without purchases.
QString supplier_change_text(const SupplierSummary& s, bool comparison_enabled)
{
    if (!comparison_enabled) return QStringLiteral("مقایسه غیرفعال");
    if (!s.purchase_change_percent) return QStringLiteral("دوره قبل: بدون خرید");
    return change_text(*s.purchase_change_percent);
}

// A column's cell, and where its text is formatted, its sort value alone:
// a sort reads a value from every row, and need not format their texts.
template <class Row>
struct ReportColumn {
    using Cell = ReportCell (*)(const Row&, reports::DateMemo&);
    using Value = ReportSortValue (*)(const Row&);
    // A template, so that a bare lambda in a column list converts to a column in one step. With a
    // plain function pointer parameter it would take two user-defined conversions, which the
    // language does not chain. The lambda must capture nothing, or it will not convert to the
    // pointer.
    template <class C>
    ReportColumn(C cell_of) : cell(cell_of)
    {
    }
    // The second function must give the same value as the cell's own sort value, since a sort
    // reads it in the cell's place. It gets no memo, so a column that looks its dates up there has
    // to do with the cell function alone.
    template <class C, class V>
    ReportColumn(C cell_of, V value_of) : cell(cell_of), value(value_of)
    {
    }
    Cell cell;
    // Null means that a sort makes the whole cell and takes the value from it.
    Value value = nullptr;
};

// The cells of one row kind, column by column, read from the set it keeps.
template <class Row>
class ColumnSource : public ReportRowSource {
public:
    using Column = ReportColumn<Row>;
    // rows must be a list inside *set: only a reference is kept, and holding the set is what keeps
    // it valid. A list built on the side would be gone by the first paint.
    ColumnSource(std::shared_ptr<const ReportSet> set, const std::vector<Row>& rows, std::vector<Column> columns,
                 bool keyed_by_index, std::shared_ptr<reports::DateMemo> memo)
        : m_set(std::move(set)), m_rows(rows), m_columns(std::move(columns)), m_memo(std::move(memo)),
          m_keyed(keyed_by_index)
    {
    }
    std::size_t size() const override { return m_rows.size(); }
    ReportCell cell(std::size_t row, int column) const override
    {
        // A column outside the list gives an empty cell. The row is not tested, so callers must
        // keep it below size(). The negative test comes first because the cast would turn -1 into
        // a huge number.
        if (column < 0 || std::size_t(column) >= m_columns.size()) return {};
        return m_columns[std::size_t(column)].cell(m_rows[row], *m_memo);
    }
    // The key is the place in the set's list, not the place on screen, so it still finds its
    // record after any sort. A table without keys answers -1, which the table takes as nothing to
    // open on a double click.
    qint64 key(std::size_t row) const override { return m_keyed ? qint64(row) : -1; }
    ReportSortValue sort_value(std::size_t row, int column) const override
    {
        // The short way for formatted columns. For the others the base class makes the cell and
        // takes its sort value, or its text when that value is empty.
        if (column >= 0 && std::size_t(column) < m_columns.size() && m_columns[std::size_t(column)].value)
            return m_columns[std::size_t(column)].value(m_rows[row]);
        return ReportRowSource::sort_value(row, column);
    }

private:
    std::shared_ptr<const ReportSet> m_set;
    const std::vector<Row>& m_rows;  // inside m_set
    std::vector<Column> m_columns;
    std::shared_ptr<reports::DateMemo> m_memo;  // shared by the tables of one set, read by one thread at a time
    // Whether a row's index serves as its key; false for tables whose rows open nothing.
    bool m_keyed;
};

// Row is deduced from the rows alone, as the column list's nested type cannot take part in
// deduction. A sort column of -1 leaves the rows as the report lists them.
template <class Row>
ReportRowView column_view(const std::shared_ptr<const ReportSet>& set, const std::vector<Row>& rows,
                          std::vector<typename ColumnSource<Row>::Column> columns, bool keyed_by_index, int sort_column,
                          Qt::SortOrder order, const std::shared_ptr<reports::DateMemo>& memo)
{
    return report_view(std::make_shared<ColumnSource<Row>>(set, rows, std::move(columns), keyed_by_index, memo),
                       sort_column, order);
}

using reports::DateMemo;

// A cell's place in this list is its column number. The due date is column 4, which prepare_tables
// sorts by, so a cell added before it means changing that number too. Urgency is shown as words
// but sorts by days_from_end.
std::vector<ColumnSource<CheckReportRow>::Column> check_columns()
{
    return {
        [](const CheckReportRow& r, DateMemo&) -> ReportCell { return {r.check.check_number, r.check.check_number}; },
        [](const CheckReportRow& r, DateMemo&) -> ReportCell { return {r.check.company_name, r.check.company_name}; },
        [](const CheckReportRow& r, DateMemo&) -> ReportCell { return {r.check.account_name, r.check.account_name}; },
        [](const CheckReportRow& r, DateMemo&) -> ReportCell { return {r.check.bank_name, r.check.bank_name}; },
        [](const CheckReportRow& r, DateMemo& memo) -> ReportCell {
            return {r.check.due_date, date_value(memo, r.check.due_date)};
        },
        {[](const CheckReportRow& r, DateMemo&) -> ReportCell { return {money(r.check.amount), r.check.amount}; },
         [](const CheckReportRow& r) -> ReportSortValue { return r.check.amount; }},
        [](const CheckReportRow& r, DateMemo&) -> ReportCell {
            // Label for the eye, rank of the stored status for the sort.
            return {r.status_label, report_status_rank(r.check.status)};
        },
        [](const CheckReportRow& r, DateMemo&) -> ReportCell { return {r.urgency, r.days_from_end}; },
        [](const CheckReportRow& r, DateMemo&) -> ReportCell {
            return {r.check.invoice_numbers, r.check.invoice_numbers};
        },
    };
}

// The count and the amounts carry a value function, so sorting by one of them formats no money
// text. The date has none: its text is copied as it stands and its key comes from the memo.
std::vector<ColumnSource<SalesDayRow>::Column> sales_day_columns()
{
    return {
        [](const SalesDayRow& d, DateMemo& memo) -> ReportCell { return {d.date, date_value(memo, d.date)}; },
        {[](const SalesDayRow& d, DateMemo&) -> ReportCell { return {fa(d.shift_count), d.shift_count}; },
         [](const SalesDayRow& d) -> ReportSortValue { return d.shift_count; }},
        {[](const SalesDayRow& d, DateMemo&) -> ReportCell { return {money(d.cash), d.cash}; },
         [](const SalesDayRow& d) -> ReportSortValue { return d.cash; }},
        {[](const SalesDayRow& d, DateMemo&) -> ReportCell { return {money(d.pos), d.pos}; },
         [](const SalesDayRow& d) -> ReportSortValue { return d.pos; }},
        {[](const SalesDayRow& d, DateMemo&) -> ReportCell { return {money(d.insurance), d.insurance}; },
         [](const SalesDayRow& d) -> ReportSortValue { return d.insurance; }},
        {[](const SalesDayRow& d, DateMemo&) -> ReportCell { return {money(d.discounts), d.discounts}; },
         [](const SalesDayRow& d) -> ReportSortValue { return d.discounts; }},
        {[](const SalesDayRow& d, DateMemo&) -> ReportCell { return {money(d.returns), d.returns}; },
         [](const SalesDayRow& d) -> ReportSortValue { return d.returns; }},
        {[](const SalesDayRow& d, DateMemo&) -> ReportCell { return {money(d.net), d.net}; },
         [](const SalesDayRow& d) -> ReportSortValue { return d.net; }},
        {[](const SalesDayRow& d, DateMemo&) -> ReportCell { return {money(d.cash_difference), d.cash_difference}; },
         [](const SalesDayRow& d) -> ReportSortValue { return d.cash_difference; }},
    };
}

std::vector<ColumnSource<TerminalDayRow>::Column> terminal_day_columns()
{
    // The row already carries its date key, so this table needs no lookup in the memo even for its
    // date.
    return {
        [](const TerminalDayRow& t, DateMemo&) -> ReportCell { return {t.date, t.date_key}; },
        [](const TerminalDayRow& t, DateMemo&) -> ReportCell { return {t.terminal_name, t.terminal_name}; },
        [](const TerminalDayRow& t, DateMemo&) -> ReportCell {
            return {t.destination_account_name, t.destination_account_name};
        },
        [](const TerminalDayRow& t, DateMemo&) -> ReportCell { return {t.shift_names, t.shift_names}; },
        [](const TerminalDayRow& t, DateMemo&) -> ReportCell { return {t.operator_names, t.operator_names}; },
        {[](const TerminalDayRow& t, DateMemo&) -> ReportCell { return {fa(t.count), t.count}; },
         [](const TerminalDayRow& t) -> ReportSortValue { return t.count; }},
        {[](const TerminalDayRow& t, DateMemo&) -> ReportCell { return {money(t.amount), t.amount}; },
         [](const TerminalDayRow& t) -> ReportSortValue { return t.amount; }},
    };
}

// The sort values are left empty because this table is shown in the report's own order. A sort by
// one of these columns would compare the shown texts, amounts included.
std::vector<ColumnSource<UpcomingRow>::Column> upcoming_columns()
{
    return {
        [](const UpcomingRow& u, DateMemo&) -> ReportCell { return {u.kind, {}}; },
        [](const UpcomingRow& u, DateMemo&) -> ReportCell { return {u.counterparty, {}}; },
        [](const UpcomingRow& u, DateMemo&) -> ReportCell { return {u.reference, {}}; },
        [](const UpcomingRow& u, DateMemo&) -> ReportCell { return {u.due_date, {}}; },
        [](const UpcomingRow& u, DateMemo&) -> ReportCell { return {money(u.amount), {}}; },
    };
}

std::vector<ColumnSource<ClaimState>::Column> claim_columns()
{
    return {
        [](const ClaimState& s, DateMemo& memo) -> ReportCell { return {s.sale_date, date_value(memo, s.sale_date)}; },
        [](const ClaimState& s, DateMemo&) -> ReportCell { return {s.claim.insurer_name, s.claim.insurer_name}; },
        [](const ClaimState& s, DateMemo& memo) -> ReportCell {
            // A claim without a due date, or with one that is no date, sorts as the latest.
            static const LocalDateKey no_due{9999, 12, 31};
            const QString& due = s.claim.due_date;
            // An empty due date is no date in any case, so the memo is not asked about it.
            const LocalDateKey* due_key = due.isEmpty() ? nullptr : memo.key(due);
            // The text and the sort value are chosen apart: a due date that does not read as a day
            // is still shown as stored, yet sorts as 9999-12-31 beside the claims that have none.
            return {due.isEmpty() ? QStringLiteral("—") : due, due_key ? *due_key : no_due};
        },
        {[](const ClaimState& s, DateMemo&) -> ReportCell { return {money(s.claim.amount), s.claim.amount}; },
         [](const ClaimState& s) -> ReportSortValue { return s.claim.amount; }},
        {[](const ClaimState& s, DateMemo&) -> ReportCell { return {money(s.received_as_of), s.received_as_of}; },
         [](const ClaimState& s) -> ReportSortValue { return s.received_as_of; }},
        {[](const ClaimState& s, DateMemo&) -> ReportCell { return {money(s.remaining_as_of), s.remaining_as_of}; },
         [](const ClaimState& s) -> ReportSortValue { return s.remaining_as_of; }},
        [](const ClaimState& s, DateMemo&) -> ReportCell { return {s.status_label, s.status_label}; },
        {[](const ClaimState& s, DateMemo&) -> ReportCell {
             // An overdue claim with delay_days 12 shows the 12 in days and sorts as 12; one that
             // is not overdue shows a dash and sorts as 0, whatever delay_days holds. The value
             // function below repeats the same choice and has to change with it.
             return {s.overdue ? fa(s.delay_days) + QStringLiteral(" روز") : QStringLiteral("—"),
                     s.overdue ? s.delay_days : qint64(0)};
         },
         [](const ClaimState& s) -> ReportSortValue { return s.overdue ? s.delay_days : qint64(0); }},
    };
}

std::vector<ColumnSource<ExpenseReportRow>::Column> expense_columns()
{
    return {
        [](const ExpenseReportRow& r, DateMemo& memo) -> ReportCell {
            return {r.expense.expense_date, date_value(memo, r.expense.expense_date)};
        },
        [](const ExpenseReportRow& r, DateMemo&) -> ReportCell { return {r.expense.category_name, r.expense.category_name}; },
        [](const ExpenseReportRow& r, DateMemo&) -> ReportCell {
            const QString& d = r.expense.description;
            // The sort value is the stored text and not the dash. An empty text still counts as a
            // value, so expenses without a description gather at the start of an ascending sort.
            return {d.isEmpty() ? QStringLiteral("—") : d, d};
        },
        [](const ExpenseReportRow& r, DateMemo&) -> ReportCell { return {r.accounting_type_label, r.accounting_type_label}; },
        [](const ExpenseReportRow& r, DateMemo&) -> ReportCell { return {r.expense.account_name, r.expense.account_name}; },
        {[](const ExpenseReportRow& r, DateMemo&) -> ReportCell { return {money(r.expense.amount), r.expense.amount}; },
         [](const ExpenseReportRow& r) -> ReportSortValue { return r.expense.amount; }},
        [](const ExpenseReportRow& r, DateMemo&) -> ReportCell {
            // Sorts as 0 or 1, so in ascending order the expenses that leave the profit alone come
            // first.
            return {r.affects_profit ? QStringLiteral("بله") : QStringLiteral("خیر"), qint64(r.affects_profit)};
        },
        [](const ExpenseReportRow& r, DateMemo&) -> ReportCell {
            // Only whether there is a path counts here; the file itself is not looked for.
            const bool attached = !r.expense.attachment_path.isEmpty();
            return {attached ? QStringLiteral("دارد") : QStringLiteral("—"), qint64(attached)};
        },
    };
}

// For the late list the sign is dropped, as the table itself says that the days are past: a
// days_from_end of -5 is shown as 5 days. The upcoming list keeps the number as it is.
std::vector<ReportRow> installment_rows(const std::vector<InstallmentReportRow>& list, bool late)
{
    std::vector<QStringList> rows;
    for (const InstallmentReportRow& i : list)
        rows.push_back({i.installment.due_date, i.lender, fa(i.installment.installment_number), money(i.remaining),
                        fa(late ? qint64(std::llabs(i.days_from_end)) : i.days_from_end) + QStringLiteral(" روز")});
    return plain_report_rows(rows);
}

// Serves both the split by account and the split by month, which differ only in what name holds.
// The rows are plain texts, in the order of the list.
std::vector<ReportRow> split_rows(const std::vector<LoanSplitRow>& list)
{
    std::vector<QStringList> rows;
    for (const LoanSplitRow& s : list) rows.push_back({s.name, fa(s.count), money(s.principal), money(s.interest), money(s.amount)});
    return plain_report_rows(rows);
}

// Keeps the report's order, as each key is the loan's index in that list. The caller may sort
// afterwards, since the key travels with its row.
std::vector<ReportRow> loan_rows(const std::vector<LoanReportRow>& list)
{
    const LocalDateKey no_due{9999, 12, 31};
    std::vector<ReportRow> loans;
    loans.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        const LoanReportRow& row = list[i];
        const Loan& l = row.loan;
        // The report may give a missing date as an empty text or as a dash already; both count as
        // no date and sort as the latest.
        const bool dated = !row.next_due_date.isEmpty() && row.next_due_date != QStringLiteral("—");
        // The remaining debt is cell 6, the column prepare_tables sorts by. An empty contract
        // number shows a dash but sorts as empty text. The overdue cell joins count and amount and
        // sorts by the amount alone, so one large late instalment outranks three small ones.
        loans.push_back({{{l.lender, l.lender},
                          {text_or_dash(l.contract_number), l.contract_number},
                          {l.destination_account, l.destination_account},
                          {money(l.principal_amount), l.principal_amount},
                          {money(l.interest_amount), l.interest_amount},
                          {money(row.paid_total_as_of), row.paid_total_as_of},
                          {money(row.remaining), row.remaining},
                          {percent_text(row.progress), row.progress},
                          {dated ? row.next_due_date : QStringLiteral("—"), dated ? stored_date_value(row.next_due_date) : no_due},
                          {row.overdue_count == 0 ? QStringLiteral("—")
                                                  : fa(row.overdue_count) + QStringLiteral(" قسط / ") + money(row.overdue_amount),
                           row.overdue_amount},
                          {row.status_label, row.status_label}},
                         qint64(i)});
    }
    return loans;
}

std::vector<ReportRow> loan_payment_rows(const std::vector<LoanPaymentReportRow>& list)
{
    std::vector<ReportRow> payments;
    payments.reserve(list.size());
    for (const LoanPaymentReportRow& row : list) {
        const LoanPayment& p = row.payment;
        // The payment holds its two parts apart; the total is made here once for both the text and
        // the sort value.
        const qint64 total = p.principal_amount + p.interest_amount;
        // The date has to stay cell 0, which prepare_tables sorts by. No key is given for these
        // rows.
        payments.push_back({{{p.payment_date, stored_date_value(p.payment_date)},
                             {row.lender, row.lender},
                             {text_or_dash(row.contract_number), row.contract_number},
                             {fa(row.installment_number), row.installment_number},
                             {p.account_name, p.account_name},
                             {money(p.principal_amount), p.principal_amount},
                             {money(p.interest_amount), p.interest_amount},
                             {money(total), total},
                             {text_or_dash(p.notes), p.notes}}});
    }
    return payments;
}

}  // namespace

LoanTables loan_tables(const LoanReport& r)
{
    // The values fill LoanTables in the order of its members: loans, overdue, upcoming, payments,
    // accounts, months. All six have the same type, so two of them swapped would still compile and
    // show under the wrong heading.
    return {loan_rows(r.loan_rows),          installment_rows(r.overdue_rows, true),
            installment_rows(r.upcoming_rows, false), loan_payment_rows(r.payment_rows),
            split_rows(r.account_rows),      split_rows(r.month_rows)};
}

// set must not be null. Each view made here holds a share in it, so the result can outlive the
// caller's own pointer.
PreparedTables prepare_tables(const std::shared_ptr<const ReportSet>& set)
{
    PreparedTables t;
    // An empty comparison in the overview means that it was switched off, and the change column
    // then says so for every supplier.
    t.suppliers = supplier_rows(set->overview.supplier_rows, !set->overview.comparison.empty());
    // Column 0 is the rank.
    sort_report_rows(t.suppliers, 0, Qt::AscendingOrder);
    // The tables show the same days: one memo of their dates serves them all.
    const auto memo = std::make_shared<DateMemo>();
    t.checks = column_view(set, set->check_report.period_rows, check_columns(), true, 4, Qt::AscendingOrder, memo);
    t.sales_days =
        column_view(set, set->sales_report.daily_rows, sales_day_columns(), true, 0, Qt::DescendingOrder, memo);
    // Sorted by its date key, latest first, and without keys.
    t.terminal_days =
        column_view(set, set->sales_report.pos_daily_rows, terminal_day_columns(), false, 0, Qt::DescendingOrder, memo);
    // With -1 no sort is run, so the report's own order reaches the screen.
    t.upcoming =
        column_view(set, set->financial_position.upcoming_rows, upcoming_columns(), false, -1, Qt::AscendingOrder, memo);
    t.claims = column_view(set, set->insurance_report.detail_rows, claim_columns(), true, 0, Qt::DescendingOrder, memo);
    t.expenses =
        column_view(set, set->expense_report.detail_rows, expense_columns(), true, 0, Qt::DescendingOrder, memo);
    // As the loan tab's tables sort by default: the largest debt, the latest payment first.
    t.loans = loan_tables(set->loan_report);
    // Column 6 of loan_rows is the remaining debt and column 0 of loan_payment_rows the payment
    // date. Loans or payments that compare equal keep the report's order.
    sort_report_rows(t.loans.loans, 6, Qt::DescendingOrder);
    sort_report_rows(t.loans.payments, 0, Qt::DescendingOrder);
    return t;
}

std::vector<ReportRow> supplier_rows(const std::vector<SupplierSummary>& rows, bool comparison_enabled)
{
    std::vector<ReportRow> table;
    table.reserve(rows.size());
    for (const SupplierSummary& s : rows) {
        const std::optional<double> days = s.average_settlement_days;
        // An average of 12.5 is shown with its one decimal and sorts as 12.5. Without an average
        // the cell shows a dash and sorts as -1.0, below a supplier who settles in 0 days.
        const QString settlement =
            days ? fa(QString::number(*days, 'f', 1)) + QStringLiteral(" روز") : QStringLiteral("—");
        // The count decides between dash and text, but the column sorts by the overdue amount.
        const QString overdue = s.overdue_count == 0
                                    ? QStringLiteral("—")
                                    : fa(s.overdue_count) + QStringLiteral(" فاکتور • ") + money(s.overdue_amount);
        // The key is the company id and not an index, so it names the supplier whatever the order.
        // A change without a percentage sorts as 0.0, level with a supplier whose purchases did
        // not change.
        table.push_back({{{fa(s.rank), s.rank},
                          {s.company_name, s.company_name},
                          {fa(s.invoice_count), s.invoice_count},
                          {money(s.purchase_total), s.purchase_total},
                          {money(s.paid_total), s.paid_total},
                          {money(s.remaining_total), s.remaining_total},
                          {money(s.discount_total), s.discount_total},
                          {settlement, days ? *days : -1.0},
                          {overdue, s.overdue_amount},
                          {supplier_change_text(s, comparison_enabled), s.purchase_change_percent.value_or(0.0)}},
                         s.company_id});
    }
    return table;
}
