/*
 * Carries finished figures from the code that builds a report to the code that shows or exports
 * it. Apart from one lookup there is no logic here, so a total does not follow when a row is
 * changed; both have to be set by whoever fills the record. Seven of the reports inherit
 * ReportComparison and can hold figures of an earlier period, while FinancialPosition and
 * CheckReport cannot. Rows are held by value, so copying a report copies its lists too. Integers
 * and doubles start at zero, and std::optional is used where "no value" has to stay distinct from
 * zero.
 */
#pragma once
// The reports of one pharmacy file: the financial position at a date and the
// period reports, each a plain record built by the report store.

#include "app/core/local_dates.h"
#include "app/domain/records/check_records.h"
#include "app/domain/records/expense_records.h"
#include "app/domain/records/loan_records.h"
#include "app/domain/records/sales_records.h"
#include "app/domain/records/withdrawal_records.h"

#include <QString>
#include <QtGlobal>

#include <map>
#include <optional>
#include <vector>

// Both ends are text and nothing here checks their order, so the code that fills the record
// decides that date_from is the earlier one.
struct ReportPeriod {
    QString date_from;
    QString date_to;
};

struct ComparisonEntry {
    QString key;
    qint64 current = 0;
    qint64 previous = 0;
    // None is not the same as 0.0: a change measured from a previous value of 0 has no defined
    // percentage, while 0.0 says the figure did not move.
    std::optional<double> percent;
};

// What every compared report carries; empty and none without the comparison.
struct ReportComparison {
    std::vector<ComparisonEntry> comparison;
    std::optional<ReportPeriod> previous_period;

    // Returns a pointer into the comparison vector, so it stays valid only while this report lives
    // and the vector is not changed. The result is nullptr for an unknown key, and for every key
    // when no comparison was made, so test it before use.
    const ComparisonEntry* entry(const QString& key) const
    {
        // A linear scan in stored order: if a key occurs twice, the first entry wins. QString
        // equality is case-sensitive, so "Net" does not find "net".
        for (const ComparisonEntry& e : comparison)
            if (e.key == key) return &e;
        return nullptr;
    }
};

// Has the same shape as ReportPeriod but is a type of its own, so a variable of one cannot be
// passed where the other is expected.
struct DateBounds {
    QString first;
    QString last;
};

// ---- financial position ----

struct PositionAccountRow {
    qint64 id = 0;
    QString name;
    QString account_type;
    qint64 balance = 0;
};

// Shared by the insurance rows of the financial position and the revenue rows of the profit and
// loss report, so a new member shows up in both.
struct NamedAmount {
    QString name;
    qint64 amount = 0;
};

// Identified by name alone; with no company id in the row, two suppliers of the same name cannot
// be told apart from it.
struct SupplierLiabilityRow {
    QString name;
    qint64 invoice_count = 0;
    qint64 amount = 0;
};

// The amount is stored beside principal and interest and not calculated from them, so code that
// alters one part has to set the amount as well.
struct PositionLoanRow {
    qint64 id = 0;
    QString name;
    QString contract_number;
    qint64 principal = 0;
    qint64 interest = 0;
    qint64 amount = 0;
};

// One shape for several sorts of due item; there is no id, so a row cannot by itself lead back to
// the record it came from.
struct UpcomingRow {
    QString kind;
    QString counterparty;
    QString reference;
    QString due_date;
    qint64 amount = 0;
};

// Describes one date, not a period, and has no ReportComparison base, so entry() is not available
// on it.
struct FinancialPosition {
    QString as_of;
    qint64 liquid_assets = 0;
    qint64 insurance_receivables_total = 0;
    qint64 total_financial_assets = 0;
    qint64 invoice_payables_total = 0;
    qint64 loan_principal_remaining = 0;
    qint64 loan_interest_remaining = 0;
    qint64 loan_liabilities_total = 0;
    qint64 total_liabilities = 0;
    qint64 net_financial_position = 0;
    qint64 open_check_amount = 0;
    // Iterates in ascending key order, so 7 comes before 30 and 90. Read it with find() or at():
    // operator[] adds a zero entry for a missing key and does not compile on a const position.
    std::map<int, qint64> horizon_totals;  // 7, 30, 90
    std::vector<PositionAccountRow> account_rows;
    std::vector<NamedAmount> insurance_rows;
    std::vector<SupplierLiabilityRow> supplier_liabilities;
    std::vector<PositionLoanRow> loan_rows;
    std::vector<UpcomingRow> upcoming_rows;
    QString limitations;
};

// ---- cheques ----

// What the cheque table, its export and its order read of a cheque; the
// details dialog reads the whole cheque when it opens.
struct ReportCheck {
    // Use it together with source when identifying a cheque, since nothing in this record makes
    // the number unique across the two sources.
    qint64 id = 0;
    QString source;  // "planned" or "legacy"
    QString check_number;
    qint64 amount = 0;
    QString due_date;
    QString status;
    QString bank_name;
    QString company_name;
    QString account_name;
    qint64 invoice_count = 0;
    // One text even when the cheque covers several invoices; invoice_count gives their number
    // without splitting it.
    QString invoice_numbers;
};

struct CheckReportRow {
    ReportCheck check;
    qint64 days_from_end = 0;
    QString status_label;
    QString urgency;
};

struct CheckCompanyRow {
    QString name;
    qint64 count = 0;
    qint64 amount = 0;
    qint64 open_amount = 0;
    qint64 cleared_amount = 0;
    qint64 returned_amount = 0;
};

struct CheckAccountRow {
    QString name;
    qint64 count = 0;
    qint64 amount = 0;
    qint64 open_amount = 0;
};

// Unlike CheckCompanyRow it has no returned amount, so the open and cleared amounts need not add
// up to the whole amount.
struct CheckMonthRow {
    QString month;
    qint64 count = 0;
    qint64 amount = 0;
    qint64 open_amount = 0;
    qint64 cleared_amount = 0;
};

// Only period_rows holds single cheques. The overdue and upcoming figures come as a count and an
// amount without a list of their own.
struct CheckReport {
    QString date_from;
    QString date_to;
    qint64 period_count = 0, period_amount = 0;
    qint64 waiting_count = 0, waiting_amount = 0;
    qint64 delivered_count = 0, delivered_amount = 0;
    qint64 cleared_count = 0, cleared_amount = 0;
    qint64 returned_count = 0, returned_amount = 0;
    qint64 overdue_count = 0, overdue_amount = 0;
    qint64 upcoming_30_count = 0, upcoming_30_amount = 0;
    std::vector<CheckReportRow> period_rows;
    std::vector<CheckCompanyRow> company_rows;
    std::vector<CheckAccountRow> account_rows;
    std::vector<CheckMonthRow> month_rows;
};

// ---- sales ----

// What the day dialog reads of a sale.
struct ReportSale {
    bool is_shift = false;
    QString shift_name;
    QString operator_name;
    QString start_time;
    QString end_time;
    qint64 cash_sales = 0;
    qint64 pos_sales = 0;
    qint64 insurance_sales = 0;
    qint64 closing_cash = 0;
};

// ReportSale leaves out opening cash, discounts and returns, so the net sales and expected cash
// are carried here ready-made instead of being worked out again by the reader.
struct SaleRecord {
    ReportSale sale;
    qint64 net_sales = 0;
    qint64 expected_cash = 0;
    qint64 cash_difference = 0;
};

struct SalesDayRow {
    QString date;
    qint64 cash = 0, pos = 0, insurance = 0, discounts = 0, returns = 0, net = 0, cash_difference = 0;
    qint64 shift_count = 0;
    std::vector<SaleRecord> records;
};

struct SalesShiftRow {
    QString name;
    qint64 record_count = 0;
    qint64 cash = 0, pos = 0, insurance = 0, net = 0, cash_difference = 0;
    QString operator_names;
    // A whole number: an average of 100 over 3 records cannot be kept as 33.33, and integer
    // division would leave 33.
    qint64 average = 0;
};

// Used for card-terminal totals, profit and loss categories and the overview's expense categories,
// so a change here touches three reports.
struct CountAmountRow {
    QString name;
    qint64 count = 0;
    qint64 amount = 0;
};

struct TerminalDayRow {
    QString date;
    QString terminal_name;
    QString destination_account_name;
    qint64 count = 0;
    qint64 amount = 0;
    // Holds the day a second time, beside the text in date. Neither is derived from the other
    // here, so set both together.
    LocalDateKey date_key;
    QString shift_names;
    QString operator_names;
};

struct SalesInsurerRow {
    QString name;
    qint64 count = 0;
    qint64 amount = 0;
    qint64 received = 0;
    qint64 remaining = 0;
};

struct SalesMonthRow {
    QString month;
    qint64 day_count = 0;
    qint64 cash = 0, pos = 0, insurance = 0, net = 0;
    qint64 daily_average = 0;
};

// Because of the base class, the first element of a braced initializer belongs to ReportComparison
// and not to date_from; filling the members by name avoids the shift.
struct SalesReport : ReportComparison {
    QString date_from;
    QString date_to;
    qint64 cash_sales = 0, pos_sales = 0, insurance_sales = 0, discounts = 0, returns = 0, net_sales = 0;
    qint64 day_count = 0, record_count = 0, shift_record_count = 0;
    qint64 daily_average = 0;
    // Shortage and excess are kept apart because they cancel in a plain sum: 50 missing in one
    // record and 50 too many in another add up to a difference of 0.
    qint64 cash_difference = 0, cash_shortage = 0, cash_excess = 0;
    // A full copy of the day with its records, not a reference into daily_rows, so later edits to
    // that list do not reach it. None leaves room for a period without any day.
    std::optional<SalesDayRow> best_day;
    std::optional<SalesDayRow> worst_day;
    std::vector<SalesDayRow> daily_rows;
    std::vector<SalesShiftRow> shift_rows;
    std::vector<CountAmountRow> pos_rows;
    std::vector<TerminalDayRow> pos_daily_rows;
    std::vector<SalesInsurerRow> insurer_rows;
    std::vector<SalesMonthRow> month_rows;
};

// ---- insurance ----

struct InsuranceReceiptRow {
    InsuranceReceipt receipt;
    QString insurer_name;
    qint64 daily_sale_id = 0;
    QString account_name;
};

// The claim brings its own received and remaining amounts, which can differ from the figures as of
// the report's date. If 400 of 1000 had come in by then and 600 came later, the claim could read
// as settled while 600 was still open at that date.
struct ClaimState {
    InsuranceReceivable claim;
    QString sale_date;
    qint64 received_as_of = 0;
    qint64 remaining_as_of = 0;
    bool overdue = false;
    bool due_soon = false;
    qint64 delay_days = 0;
    // None differs from 0, which is a valid count for a claim settled on the same day.
    std::optional<qint64> settled_days;
    std::vector<InsuranceReceiptRow> receipt_rows;
    QString status_label;
};

struct InsuranceInsurerRow {
    QString name;
    qint64 claim_count = 0;
    qint64 amount = 0, received = 0, remaining = 0, overdue_amount = 0;
    double collection_rate = 0.0;
    // None when there is nothing to average; the plain collection_rate above has no such state and
    // reads 0.0 both when unset and when nothing was collected.
    std::optional<double> average_collection_days;
};

struct InsurancePeriodReceipt {
    qint64 id = 0;
    QString date;
    QString insurer_name;
    QString account_name;
    qint64 amount = 0;
    QString notes;
};

struct InsuranceMonthRow {
    QString month;
    qint64 claims = 0;
    qint64 claim_count = 0;
    qint64 receipts = 0;
    // Signed, so a month that receives more than it registers can go below zero.
    qint64 net_receivable_change = 0;
};

struct InsuranceReport : ReportComparison {
    QString date_from;
    QString date_to;
    qint64 registered_count = 0, registered_amount = 0;
    qint64 receipt_count = 0, receipts_amount = 0;
    qint64 outstanding_count = 0, outstanding_amount = 0;
    qint64 overdue_count = 0, overdue_amount = 0;
    qint64 due_soon_count = 0, due_soon_amount = 0;
    double collection_rate = 0.0;
    std::optional<double> average_collection_days;
    std::vector<InsuranceInsurerRow> insurer_rows;
    // Receipts also hang under each claim here, while receipt_rows is a flat list; adding up both
    // can count the same receipt twice.
    std::vector<ClaimState> detail_rows;
    std::vector<InsurancePeriodReceipt> receipt_rows;
    std::vector<InsuranceMonthRow> month_rows;
};

// ---- expenses and owners ----

// What the expense table, its export and the detail dialog read of an
// expense joined with its category and account, or of a transfer's fee.
struct ReportExpense {
    qint64 id = 0;
    qint64 amount = 0;
    QString expense_date;
    QString description;
    QString notes;
    QString attachment_path;
    QString accounting_type;
    QString accounting_details;
    QString category_name;
    QString account_name;
};

struct ExpenseReportRow {
    ReportExpense expense;
    QString accounting_type_label;
    // Check this before using expense.id to look up an expense, because the row may stand for a
    // transfer's fee instead.
    bool is_transfer_fee = false;
    bool affects_profit = false;
};

struct RecurringReportRow {
    // A copy of the template, not an expense that was booked, so its amount is a planned one.
    RecurringExpense recurring;
    QString accounting_type_label;
    bool is_overdue = false;
};

struct ExpenseCategoryRow {
    QString name;
    qint64 count = 0;
    qint64 amount = 0;
    qint64 pnl_amount = 0;
    double share = 0.0;
};

// Serves the account split of both the expense report and the owner report.
struct ShareRow {
    QString name;
    qint64 count = 0;
    qint64 amount = 0;
    double share = 0.0;
};

// The key is there for code to match on, which leaves the name free to change as display text.
struct ExpenseTypeRow {
    QString key;
    QString name;
    qint64 count = 0;
    qint64 amount = 0;
    bool affects_profit = false;
};

// The month is text, so sorting by it gives text order; keep the order of the vector when showing
// the rows.
struct ExpenseMonthRow {
    QString month;
    qint64 count = 0;
    qint64 amount = 0;
    qint64 pnl_amount = 0;
    qint64 non_pnl_amount = 0;
};

struct ExpenseReport : ReportComparison {
    QString date_from;
    QString date_to;
    qint64 count = 0, total = 0, pnl_total = 0, non_pnl_total = 0, operating_total = 0;
    qint64 unclassified_count = 0, unclassified_total = 0;
    qint64 voided_count = 0, voided_total = 0;
    qint64 attachment_count = 0;
    qint64 recurring_due_count = 0, recurring_due_total = 0;
    std::vector<ExpenseCategoryRow> category_rows;
    std::vector<ShareRow> account_rows;
    std::vector<ExpenseTypeRow> type_rows;
    std::vector<ExpenseMonthRow> month_rows;
    std::vector<ExpenseReportRow> detail_rows;
    std::vector<RecurringReportRow> recurring_rows;
    // A copy of one category row, none when there is no category to pick; it does not follow later
    // changes to category_rows.
    std::optional<ExpenseCategoryRow> top_category;
};

struct OwnerRow {
    QString name;
    qint64 count = 0;
    qint64 amount = 0;
    double share = 0.0;
    qint64 average = 0;
};

struct OwnerMonthRow {
    QString month;
    qint64 count = 0;
    qint64 amount = 0;
    qint64 average = 0;
};

struct OwnerReport : ReportComparison {
    QString date_from;
    QString date_to;
    qint64 count = 0, total = 0, average = 0, largest_amount = 0;
    // None separates a period without withdrawals from a real row; largest_amount alone would just
    // read 0.
    std::optional<OwnerWithdrawal> largest_row;
    qint64 owner_count = 0, account_count = 0;
    qint64 voided_count = 0, voided_total = 0;
    std::vector<OwnerRow> owner_rows;
    std::vector<ShareRow> account_rows;
    std::vector<OwnerMonthRow> month_rows;
    std::vector<OwnerWithdrawal> detail_rows;
    std::optional<OwnerRow> top_owner;
    QString limitation;
};

// ---- loans ----

struct InstallmentReportRow {
    // The instalment has paid amounts and a status of its own. The figures ending in _as_of are
    // separate from them, so do not mix the two sets in one calculation.
    LoanInstallment installment;
    QString lender;
    QString contract_number;
    qint64 paid_principal_as_of = 0, paid_interest_as_of = 0;
    qint64 principal_remaining = 0, interest_remaining = 0, remaining = 0;
    QString status_as_of;
    QString status_label;
    bool overdue = false;
    qint64 days_from_end = 0;
};

struct LoanReportRow {
    Loan loan;
    qint64 paid_principal_as_of = 0, paid_interest_as_of = 0, paid_total_as_of = 0;
    qint64 principal_remaining = 0, interest_remaining = 0, remaining = 0;
    double progress = 0.0;
    QString status_label;
    qint64 overdue_count = 0, overdue_amount = 0;
    // Plain text and not an optional, so a loan with no further due date can only be shown by an
    // empty string.
    QString next_due_date;
    std::vector<InstallmentReportRow> installment_rows;
};

struct LoanPaymentReportRow {
    LoanPayment payment;
    QString lender;
    QString contract_number;
    // A payment's installment_id may be none; there is then no instalment to take a number from,
    // and 0 is the default.
    qint64 installment_number = 0;
};

struct LoanSplitRow {
    QString name;  // the paying account, or the month label
    qint64 count = 0;
    qint64 principal = 0;
    qint64 interest = 0;
    qint64 amount = 0;
};

struct LoanReport : ReportComparison {
    QString date_from;
    QString date_to;
    qint64 active_count = 0, settled_count = 0;
    qint64 principal_remaining = 0, interest_remaining = 0, total_remaining = 0;
    qint64 payment_count = 0, payment_principal = 0, payment_interest = 0, payment_total = 0;
    qint64 overdue_count = 0, overdue_amount = 0;
    qint64 upcoming_count = 0, upcoming_amount = 0;
    std::vector<LoanReportRow> loan_rows;
    // The same instalment can appear here, in the overdue or upcoming list and under its loan,
    // each time as a separate copy, so a change to one does not reach the others.
    std::vector<InstallmentReportRow> installment_rows;
    std::vector<InstallmentReportRow> overdue_rows;
    std::vector<InstallmentReportRow> upcoming_rows;
    std::vector<LoanPaymentReportRow> payment_rows;
    // Has the same row type as month_rows, so the compiler does not notice when one list is passed
    // for the other.
    std::vector<LoanSplitRow> account_rows;
    std::vector<LoanSplitRow> month_rows;  // name: the month label
    QString accounting_note;
};

// ---- managerial profit and loss ----

struct KeyedAmountRow {
    QString key;
    QString name;
    qint64 count = 0;
    qint64 amount = 0;
};

struct ProfitLossMonthRow {
    QString month;
    qint64 gross_sales = 0, returns = 0, net_sales = 0, pnl_expenses = 0, loan_interest = 0, result = 0;
};

struct ProfitLossReport : ReportComparison {
    QString date_from;
    QString date_to;
    qint64 cash_sales = 0, pos_sales = 0, insurance_sales = 0, gross_sales = 0;
    qint64 sales_discounts = 0, sales_returns = 0, net_sales = 0;
    qint64 operating_expenses = 0, tax_expenses = 0, penalty_expenses = 0, loan_interest_expense = 0;
    qint64 total_pnl_expenses = 0, managerial_result_before_cogs = 0;
    // Plain doubles: a period without sales, where a ratio to sales has nothing to divide by,
    // looks the same as a true 0.0.
    double expense_ratio = 0.0, result_margin = 0.0;
    qint64 purchase_discount = 0, purchase_total = 0;
    qint64 unclassified_count = 0, unclassified_amount = 0;
    qint64 excluded_total = 0;
    std::vector<NamedAmount> revenue_rows;
    std::vector<KeyedAmountRow> expense_type_rows;
    std::vector<CountAmountRow> category_rows;
    std::vector<KeyedAmountRow> excluded_rows;
    std::vector<ProfitLossMonthRow> month_rows;
    // Starts as false, so a report that nobody has marked reads as incomplete and not as a full
    // profit.
    bool is_complete_profit = false;
    QString limitation;
    QString recognition_note;
    QString discount_note;
};

// ---- period overview and suppliers ----

struct OverviewInvoiceRow {
    qint64 id = 0;
    QString invoice_number;
    QString invoice_date;
    QString due_date;
    qint64 total_amount = 0, paid_amount = 0, remaining_amount = 0, discount_amount = 0;
    QString status;
    bool overdue = false;
};

// Keeps the company id beside the name, so suppliers with equal names stay apart, unlike in
// SupplierLiabilityRow.
struct SupplierSummary {
    qint64 company_id = 0;
    QString company_name;
    qint64 invoice_count = 0;
    qint64 purchase_total = 0, paid_total = 0, remaining_total = 0, discount_total = 0;
    qint64 settled_count = 0, open_count = 0;
    qint64 overdue_count = 0, overdue_amount = 0;
    std::optional<double> average_settlement_days;
    double discount_rate = 0.0;
    qint64 rank = 0;
    // With the comparison only.
    std::optional<qint64> previous_purchase_total;
    // Optional apart from the previous total, because a previous total of 0 is a known figure and
    // yet gives no base for a percentage.
    std::optional<double> purchase_change_percent;
};

struct PurchaseMonthRow {
    QString month;
    qint64 purchase_total = 0;
    qint64 invoice_count = 0;
};

struct OverviewDayRow {
    QString date;
    qint64 sales = 0, expenses = 0, purchases = 0, cash_inflow = 0, cash_outflow = 0, cash_net = 0;
};

// Shares the member names sales and expenses with OverviewDayRow, and both use qint64, so taking a
// count for an amount would still compile.
struct OverviewCounts {
    qint64 sales = 0, expenses = 0, invoices = 0, transactions = 0, receivables = 0;
};

struct PeriodOverview : ReportComparison {
    QString date_from;
    QString date_to;
    qint64 gross_sales = 0, returns = 0, net_sales = 0, cash_and_pos_sales = 0, insurance_sales = 0;
    qint64 insurance_receipts = 0, insurance_outstanding = 0;
    qint64 expense_total = 0, pnl_expenses = 0, non_pnl_expenses = 0, unclassified_expenses = 0;
    qint64 managerial_result = 0;
    qint64 purchases = 0, invoice_paid = 0, invoice_remaining = 0;
    qint64 cash_inflow = 0, cash_outflow = 0, cash_net = 0;
    qint64 open_check_count = 0, open_check_amount = 0;
    qint64 owner_withdrawals = 0, loan_principal_paid = 0, loan_interest_paid = 0;
    std::vector<SupplierSummary> supplier_rows;
    std::vector<PurchaseMonthRow> purchase_month_rows;
    qint64 purchase_discount_total = 0, purchase_overdue_total = 0, purchase_overdue_count = 0;
    std::vector<CountAmountRow> expense_categories;
    std::vector<OverviewDayRow> daily_rows;
    OverviewCounts counts;
};
