// Loans and their instalments as they stood at the end of a period, and the period's repayments.
#include "app/infrastructure/reports/report_store.h"

#include "app/core/errors.h"
#include "app/domain/records/report_records.h"
#include "app/domain/report_rules.h"
#include "app/infrastructure/reports/report_reads.h"

#include <QHash>

#include <algorithm>
#include <map>

namespace {

using reports::DateMemo;

const QString ACCOUNTING_NOTE =
    QStringLiteral("بازپرداخت اصل وام هزینه نیست؛ فقط سود و کارمزد پرداختشده در هزینه و سود و زیان دوره اثر دارد.");

const char* const KNOWN_LOANS =
    "SELECT l.id, l.lender, l.contract_number, l.received_date, l.principal_amount, l.interest_amount,"
    " l.installment_count, l.first_due_date, l.destination_account_id, l.collateral, l.notes, l.created_at,"
    " l.updated_at, COALESCE(a.name, '') FROM loans l LEFT JOIN accounts a ON a.id = l.destination_account_id"
    " WHERE l.received_date <= ?1 ORDER BY l.received_date, l.id";

const char* const KNOWN_INSTALLMENTS =
    "SELECT i.id, i.loan_id, i.installment_number, i.due_date, i.principal_due, i.interest_due, i.paid_principal,"
    " i.paid_interest, i.status, i.paid_at, i.notes FROM loan_installments i JOIN loans l ON l.id = i.loan_id"
    " WHERE l.received_date <= ?1 ORDER BY i.due_date, i.id";

const char* const KNOWN_PAYMENTS =
    "SELECT p.id, p.loan_id, p.installment_id, p.payment_date, p.principal_amount, p.interest_amount, p.account_id,"
    " p.notes, p.created_at, COALESCE(a.name, ''), COALESCE(i.installment_number, 0) FROM loan_payments p"
    " JOIN loans l ON l.id = p.loan_id LEFT JOIN accounts a ON a.id = p.account_id"
    " LEFT JOIN loan_installments i ON i.id = p.installment_id"
    " WHERE l.received_date <= ?1 AND p.payment_date <= ?1 ORDER BY p.payment_date, p.id";

struct Paid {
    qint64 principal = 0;
    qint64 interest = 0;
};

struct DatedInstallment {
    LocalDateKey due;
    InstallmentReportRow row;
};

void add_split(std::vector<LoanSplitRow>& rows, QHash<QString, size_t>& index, const QString& name,
               const LoanPayment& p)
{
    auto it = index.find(name);
    if (it == index.end()) {
        it = index.insert(name, rows.size());
        rows.push_back({.name = name});
    }
    LoanSplitRow& row = rows[*it];
    row.count += 1;
    row.principal += p.principal_amount;
    row.interest += p.interest_amount;
    row.amount += p.principal_amount + p.interest_amount;
}

}  // namespace

LoanReport ReportStore::loan_report(const QString& date_from, const QString& date_to) const
{
    const reports::PeriodKeys period = reports::period_keys(date_from, date_to);
    const reports::PeriodTexts texts = reports::period_texts(period);
    const LocalDateKey upcoming_end = add_days_key(period.end, 30);
    return read([&](Connection& c) {
        DateMemo memo;
        LoanReport r;
        r.date_from = date_from;
        r.date_to = date_to;
        r.accounting_note = ACCOUNTING_NOTE;

        std::vector<LoanReportRow> loans;
        QHash<qint64, size_t> loan_index;
        Connection::Kept ls = c.kept_query(QString::fromUtf8(KNOWN_LOANS), texts.to);
        while (ls->executeStep()) {
            Loan loan{.id = sql::int64(*ls, 0),
                      .lender = sql::text(*ls, 1),
                      .contract_number = sql::text(*ls, 2),
                      .received_date = sql::text(*ls, 3),
                      .principal_amount = sql::int64(*ls, 4),
                      .interest_amount = sql::int64(*ls, 5),
                      .installment_count = sql::int64(*ls, 6),
                      .first_due_date = sql::text(*ls, 7),
                      .destination_account_id = sql::int64(*ls, 8),
                      .collateral = sql::text(*ls, 9),
                      .notes = sql::text(*ls, 10),
                      .created_at = sql::text(*ls, 11),
                      .updated_at = sql::text(*ls, 12),
                      .destination_account = sql::text(*ls, 13)};
            if (!reports::on_or_before(memo.key(loan.received_date), period.end)) continue;
            loan_index.insert(loan.id, loans.size());
            loans.push_back({.loan = std::move(loan)});
        }

        QHash<qint64, Paid> paid_loan, paid_installment;
        QHash<QString, size_t> account_index;
        std::map<std::pair<int, int>, LoanSplitRow> months;
        struct DatedPayment {
            LocalDateKey day;
            LoanPaymentReportRow row;
        };
        std::vector<DatedPayment> period_payments;
        Connection::Kept ps = c.kept_query(QString::fromUtf8(KNOWN_PAYMENTS), texts.to);
        while (ps->executeStep()) {
            const qint64 loan_id = sql::int64(*ps, 1);
            auto li = loan_index.find(loan_id);
            const LocalDateKey* day = memo.key(sql::text(*ps, 3));
            if (li == loan_index.end() || !reports::on_or_before(day, period.end)) continue;
            LoanPayment p{.id = sql::int64(*ps, 0),
                          .loan_id = loan_id,
                          .payment_date = sql::text(*ps, 3),
                          .principal_amount = sql::int64(*ps, 4),
                          .interest_amount = sql::int64(*ps, 5),
                          .account_id = sql::int64(*ps, 6),
                          .notes = sql::text(*ps, 7),
                          .created_at = sql::text(*ps, 8),
                          .account_name = sql::text(*ps, 9)};
            if (!ps->getColumn(2).isNull()) p.installment_id = sql::int64(*ps, 2);
            paid_loan[loan_id].principal += p.principal_amount;
            paid_loan[loan_id].interest += p.interest_amount;
            if (p.installment_id) {
                paid_installment[*p.installment_id].principal += p.principal_amount;
                paid_installment[*p.installment_id].interest += p.interest_amount;
            }
            if (!reports::in_period(day, period)) continue;
            const Loan& loan = loans[*li].loan;
            r.payment_count += 1;
            r.payment_principal += p.principal_amount;
            r.payment_interest += p.interest_amount;
            add_split(r.account_rows, account_index, p.account_name, p);
            LoanSplitRow& month = months[{day->year, day->month}];
            month.count += 1;
            month.principal += p.principal_amount;
            month.interest += p.interest_amount;
            month.amount += p.principal_amount + p.interest_amount;
            const qint64 number = sql::int64(*ps, 10);
            period_payments.push_back(
                {*day, {.payment = std::move(p), .lender = loan.lender, .contract_number = loan.contract_number,
                        .installment_number = number}});
        }
        r.payment_total = r.payment_principal + r.payment_interest;

        std::vector<DatedInstallment> installments;
        Connection::Kept is = c.kept_query(QString::fromUtf8(KNOWN_INSTALLMENTS), texts.to);
        while (is->executeStep()) {
            const qint64 loan_id = sql::int64(*is, 1);
            auto li = loan_index.find(loan_id);
            if (li == loan_index.end()) continue;
            const LocalDateKey* due = memo.key(sql::text(*is, 3));
            if (!due) throw UserError(INVALID_DATE_MESSAGE);
            const Loan& loan = loans[*li].loan;
            InstallmentReportRow row{.installment = {.id = sql::int64(*is, 0),
                                                     .loan_id = loan_id,
                                                     .installment_number = sql::int64(*is, 2),
                                                     .due_date = sql::text(*is, 3),
                                                     .principal_due = sql::int64(*is, 4),
                                                     .interest_due = sql::int64(*is, 5),
                                                     .paid_principal = sql::int64(*is, 6),
                                                     .paid_interest = sql::int64(*is, 7),
                                                     .status = sql::text(*is, 8),
                                                     .paid_at = sql::text(*is, 9),
                                                     .notes = sql::text(*is, 10)},
                                     .lender = loan.lender,
                                     .contract_number = loan.contract_number};
            const Paid paid = paid_installment.value(row.installment.id);
            row.paid_principal_as_of = paid.principal;
            row.paid_interest_as_of = paid.interest;
            row.principal_remaining = std::max<qint64>(0, row.installment.principal_due - paid.principal);
            row.interest_remaining = std::max<qint64>(0, row.installment.interest_due - paid.interest);
            row.remaining = row.principal_remaining + row.interest_remaining;
            if (row.remaining == 0) {
                row.status_as_of = QStringLiteral("paid");
                row.status_label = QStringLiteral("پرداختشده");
            } else if (paid.principal + paid.interest > 0) {
                row.status_as_of = QStringLiteral("partial");
                row.status_label = QStringLiteral("پرداخت جزئی");
            } else {
                row.status_as_of = QStringLiteral("pending");
                row.status_label = QStringLiteral("در انتظار");
            }
            row.overdue = row.remaining > 0 && *due < period.end;
            row.days_from_end = days_between_keys(period.end, *due);
            installments.push_back({*due, std::move(row)});
        }

        for (const DatedInstallment& d : installments) {
            const InstallmentReportRow& row = d.row;
            LoanReportRow& loan = loans[loan_index.value(row.installment.loan_id)];
            loan.installment_rows.push_back(row);
            if (row.overdue) {
                loan.overdue_count += 1;
                loan.overdue_amount += row.remaining;
                r.overdue_rows.push_back(row);
                r.overdue_count += 1;
                r.overdue_amount += row.remaining;
            }
            if (row.remaining > 0 && loan.next_due_date.isEmpty()) loan.next_due_date = row.installment.due_date;
            if (row.remaining > 0 && d.due > period.end && d.due <= upcoming_end) {
                r.upcoming_rows.push_back(row);
                r.upcoming_count += 1;
                r.upcoming_amount += row.remaining;
            }
            if (reports::in_period(&d.due, period)) r.installment_rows.push_back(row);
        }

        for (LoanReportRow& row : loans) {
            const Paid paid = paid_loan.value(row.loan.id);
            row.paid_principal_as_of = paid.principal;
            row.paid_interest_as_of = paid.interest;
            row.paid_total_as_of = paid.principal + paid.interest;
            row.principal_remaining = std::max<qint64>(0, row.loan.principal_amount - paid.principal);
            row.interest_remaining = std::max<qint64>(0, row.loan.interest_amount - paid.interest);
            row.remaining = row.principal_remaining + row.interest_remaining;
            row.progress = reports::share(row.paid_total_as_of, row.loan.principal_amount + row.loan.interest_amount);
            row.status_label = row.remaining == 0 ? QStringLiteral("تسویهشده") : QStringLiteral("فعال");
            if (row.next_due_date.isEmpty()) row.next_due_date = QStringLiteral("—");
            (row.remaining > 0 ? r.active_count : r.settled_count) += 1;
            r.principal_remaining += row.principal_remaining;
            r.interest_remaining += row.interest_remaining;
        }
        r.total_remaining = r.principal_remaining + r.interest_remaining;
        std::stable_sort(loans.begin(), loans.end(), [](const LoanReportRow& a, const LoanReportRow& b) {
            if (a.remaining != b.remaining) return a.remaining > b.remaining;
            return a.loan.lender < b.loan.lender;
        });
        r.loan_rows = std::move(loans);

        reports::rank_by_amount(r.account_rows);
        for (auto& [ym, month] : months) {
            month.name = reports::month_label(ym.first, ym.second);
            r.month_rows.push_back(month);
        }
        std::stable_sort(period_payments.begin(), period_payments.end(), [](const DatedPayment& a, const DatedPayment& b) {
            if (a.day != b.day) return a.day > b.day;
            return a.row.payment.id > b.row.payment.id;
        });
        for (DatedPayment& d : period_payments) r.payment_rows.push_back(std::move(d.row));
        return r;
    });
}
