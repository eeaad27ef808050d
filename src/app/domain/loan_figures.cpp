/*
 * Turns the amounts and due dates of loans and instalments into remaining sums, due states and
 * totals over a set of loans. summarize_loans takes each loan's amounts through loan_figures and
 * its instalments through count_due, which asks installment_due_state for one state per
 * instalment. Due dates pass through loan_date_key, so text that cannot be read counts as never
 * due instead of stopping the whole summary. Nothing is kept between calls, and the caller
 * supplies today.
 */
#include "app/domain/loan_figures.h"

#include "app/core/formatting.h"
#include "app/core/money_limits.h"

#include <QStringList>

#include <algorithm>

namespace {

const LocalDateKey NEVER_DUE{9999, 12, 31};

// The digit check comes first because toInt alone would also take a sign, as in "+5". toInt then
// still refuses a run of digits too large for an int.
bool whole_number(const QString& part, int& value)
{
    if (part.isEmpty()) return false;
    for (const QChar ch : part)
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9')) return false;
    bool ok = false;
    value = part.toInt(&ok);
    return ok;
}

// Keys from different calendars cannot be compared, so today is converted to the calendar that the
// due date's year belongs to.
LocalDateKey today_in_calendar_of(int year, const QDate& today)
{
    const QCalendar::YearMonthDay ymd = calendar_for_year(year).partsFromDate(today);
    return {ymd.year, ymd.month, ymd.day};
}

}  // namespace

LocalDateKey loan_date_key(const QString& text)
{
    QString normal = to_english_digits(text.trimmed());
    normal.replace(QLatin1Char('-'), QLatin1Char('/'));
    const QStringList parts = normal.split(QLatin1Char('/'));
    if (parts.size() != 3) return NEVER_DUE;
    int a = 0, b = 0, c = 0;
    if (!whole_number(parts[0], a) || !whole_number(parts[1], b) || !whole_number(parts[2], c)) return NEVER_DUE;
    // The length of the text decides, not its value: "1403/2/5" and "5/2/1403" both give {1403, 2,
    // 5}.
    if (parts[0].size() == 4) return {a, b, c};
    return {c, b, a};
}

qint64 installment_remaining(const LoanInstallment& i)
{
    return i.principal_due + i.interest_due - i.paid_principal - i.paid_interest;
}

qint64 installment_total(const LoanInstallment& i) { return checked_sum(i.principal_due, i.interest_due); }

qint64 installment_paid(const LoanInstallment& i) { return checked_sum(i.paid_principal, i.paid_interest); }

qint64 payment_total(const LoanPayment& p) { return checked_sum(p.principal_amount, p.interest_amount); }

InstallmentRemainders installment_remainders(const LoanInstallment& i, const std::optional<LoanPayment>& edited)
{
    InstallmentRemainders r{i.principal_due - i.paid_principal, i.interest_due - i.paid_interest};
    if (edited) {
        // The paid sums already contain the edited payment, so it is added back: 1000 due, 400
        // paid and an edited payment of 300 leave 900 open to the new entry.
        r.principal += edited->principal_amount;
        r.interest += edited->interest_amount;
    }
    return r;
}

DueState installment_due_state(const LoanInstallment& installment, const QDate& today)
{
    if (installment_remaining(installment) == 0) return DueState::None;
    const LocalDateKey due = loan_date_key(installment.due_date);
    // Must come before the calendar lookup, which would otherwise take 9999 for a real year.
    if (due == NEVER_DUE) return DueState::None;
    const LocalDateKey now = today_in_calendar_of(due.year, today);
    if (due < now) return DueState::Overdue;
    try {
        // Overdue dates have already returned, so this range starts at today: on the 10th, the
        // 10th to the 17th are due soon and the 18th is not.
        if (due <= add_days_key(now, 7)) return DueState::DueSoon;
    } catch (const std::exception&) {
        return DueState::None;
    }
    return DueState::None;
}

LoanFigures loan_figures(const Loan& loan)
{
    LoanFigures f;
    // Each part is held at zero separately, so overpaid interest never hides open principal:
    // principal 100 with 80 paid and interest 10 with 15 paid leave 20, not 15.
    f.remaining_principal = std::max<qint64>(0, loan.principal_amount - loan.paid_principal);
    f.remaining_interest = std::max<qint64>(0, loan.interest_amount - loan.paid_interest);
    f.remaining = checked_sum(f.remaining_principal, f.remaining_interest);
    f.settled = f.remaining == 0;
    return f;
}

DueCounts count_due(const std::vector<LoanInstallment>& installments, const QDate& today)
{
    DueCounts counts;
    for (const LoanInstallment& i : installments) {
        const DueState state = installment_due_state(i, today);
        if (state == DueState::Overdue) ++counts.overdue;
        if (state == DueState::DueSoon) ++counts.due_soon;
    }
    return counts;
}

LoanBookSummary summarize_loans(const std::vector<LoanOverview>& loans, const QDate& today)
{
    LoanBookSummary s;
    for (const LoanOverview& row : loans) {
        const LoanFigures f = loan_figures(row.loan);
        // Settled loans still add their principal here; only active_count leaves them out.
        s.principal_total = checked_sum(s.principal_total, row.loan.principal_amount);
        s.remaining_total = checked_sum(s.remaining_total, f.remaining);
        s.remaining_interest_total = checked_sum(s.remaining_interest_total, f.remaining_interest);
        if (f.remaining > 0) ++s.active_count;
        const DueCounts due = count_due(row.installments, today);
        s.due.overdue += due.overdue;
        s.due.due_soon += due.due_soon;
    }
    return s;
}
