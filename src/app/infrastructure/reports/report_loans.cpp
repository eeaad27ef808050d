// Loans and their instalments as they stood at the end of a period, and the period's repayments.
#include "app/infrastructure/reports/report_store.h"

#include "app/core/errors.h"
#include "app/domain/records/report_records.h"
#include "app/domain/report_rules.h"
#include "app/domain/stored_words.h"
#include "app/infrastructure/reports/report_reads.h"
#include "app/infrastructure/store/int_rows.h"

#include <QHash>

#include <algorithm>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>

namespace {

using reports::ById;
using reports::DateMemo;

const QString ACCOUNTING_NOTE =
    QStringLiteral("بازپرداخت اصل وام هزینه نیست؛ فقط سود و کارمزد پرداختشده در هزینه و سود و زیان دوره اثر دارد.");

const char* const KNOWN_LOANS =
    "SELECT l.id, l.lender, l.contract_number, l.received_date, l.principal_amount, l.interest_amount,"
    " l.installment_count, l.first_due_date, l.destination_account_id, l.collateral, l.notes, l.created_at,"
    " l.updated_at, COALESCE(a.name, '') FROM loans l LEFT JOIN accounts a ON a.id = l.destination_account_id"
    " WHERE l.received_date <= ?1 ORDER BY l.received_date, l.id";

// Every instalment; those of loans not known at the end are passed over, and
// the rest are put in the order of their due date text and id here.
const char* const INSTALLMENTS =
    "SELECT id, loan_id, installment_number, due_date, principal_due, interest_due, paid_principal, paid_interest,"
    " status, paid_at, notes FROM loan_installments";

// Payments read whole, placed by the text of their date. The paying account's
// name comes from the few accounts read once, the instalment's number from the
// instalments the report reads anyway: neither is joined to every row.
const char* const PAYMENT_COLUMNS =
    "SELECT id, loan_id, installment_id, payment_date, principal_amount, interest_amount, account_id, notes,"
    " created_at FROM loan_payments";

// When the period holds every payment, they are read in stored order: their
// order does not count, the rows are sorted.
const char* const HOLDS_EVERY_PAYMENT =
    "SELECT (SELECT MIN(payment_date) FROM loan_payments) >= ?1 AND (SELECT MAX(payment_date) FROM loan_payments) <= ?2";

// The payments dated (by text) before the period: only their sums count. Read
// in stored order: the date index lacks the instalment, and a search of the
// table for each of its rows costs more than reading the table once, as the
// report reads every instalment anyway.
const char* const PAID_BEFORE = "SELECT loan_id, installment_id, principal_amount, interest_amount FROM loan_payments"
                                " NOT INDEXED WHERE payment_date < ?1";

struct Paid {
    qint64 principal = 0;
    qint64 interest = 0;
};

// What the payments dated by the end paid of each known loan (by its place
// among them) and of each instalment.
struct PaidByEnd {
    std::vector<Paid> loans;
    ById<Paid> installments;

    void add(size_t loan_place, const std::optional<qint64>& installment_id, qint64 principal, qint64 interest)
    {
        Paid& loan = loans[loan_place];
        loan.principal += principal;
        loan.interest += interest;
        if (!installment_id) return;
        Paid& installment = installments[*installment_id];
        installment.principal += principal;
        installment.interest += interest;
    }
};

// The known loans' places by id, once they are read; NO_LOAN for another id.
constexpr size_t NO_LOAN = ~size_t(0);

class LoanPlaces {
public:
    void place(const std::vector<LoanReportRow>& loans)
    {
        if (loans.empty()) return;
        const auto [low, high] = std::minmax_element(
            loans.begin(), loans.end(), [](const LoanReportRow& a, const LoanReportRow& b) { return a.loan.id < b.loan.id; });
        m_places.span(low->loan.id, high->loan.id, 4 * quint64(loans.size()) + 64);
        for (size_t i = 0; i < loans.size(); ++i) m_places[loans[i].loan.id] = i;
    }

    size_t of(qint64 id) const { return m_places.value(id); }

private:
    ById<size_t> m_places{NO_LOAN};
};

// The name of an account without a row, as the join read it.
const QString NO_NAME = QString::fromUtf8("", 0);

struct DatedPayment {
    LocalDateKey day;
    LoanPaymentReportRow row;
};

// The report passes over every instalment and every payment dated by its
// end, on the engine's own calls (IntRows): a column of the wrapper costs
// several times as much.
std::optional<qint64> optional_id(const IntRows& st, int column)
{
    if (st.is_null(column)) return std::nullopt;
    return st[column];
}

std::string_view bytes_at(const IntRows& st, int column)
{
    const QByteArray bytes = st.bytes(column);
    return std::string_view(bytes.constData(), size_t(bytes.size()));
}

QString text_at(const IntRows& st, int column) { return QString::fromUtf8(st.bytes(column)); }

// The payments of the known loans dated by the end: summed, and those of the
// period kept whole. What is dated (by text) before the period only sums, save
// its odd texts, which are read whole and placed by the day they read as.
class PaymentReader {
public:
    PaymentReader(DateMemo& memo, const reports::PeriodKeys& period, const std::vector<LoanReportRow>& loans,
                  const LoanPlaces& loan_index)
        : m_memo(memo), m_period(period), m_loans(loans), m_loan_index(loan_index)
    {
        paid.loans.resize(loans.size());
    }

    void read(Connection& c, const reports::PeriodTexts& texts)
    {
        Connection::Kept ids = c.kept_query(
            QStringLiteral("SELECT (SELECT MIN(id) FROM loan_installments), (SELECT MAX(id) FROM loan_installments)"));
        if (ids->executeStep() && !ids->getColumn(0).isNull())
            paid.installments.span(sql::int64(*ids, 0), sql::int64(*ids, 1), quint64(1) << 18);
        IntRows before(c, QString::fromUtf8(PAID_BEFORE));
        before.bind(1, texts.from);
        while (before.next()) {
            if (const size_t li = m_loan_index.of(before[0]); li != NO_LOAN)
                paid.add(li, optional_id(before, 1), before[2], before[3]);
        }
        const QString rows = QString::fromUtf8(PAYMENT_COLUMNS);
        const bool every = c.scalar_int(QString::fromUtf8(HOLDS_EVERY_PAYMENT), texts.from, texts.to).value_or(0) != 0;
        IntRows within(c, rows + (every ? QStringLiteral(" NOT INDEXED") : QString()) +
                              QStringLiteral(" WHERE payment_date BETWEEN ?1 AND ?2"));
        within.bind(1, texts.from);
        within.bind(2, texts.to);
        read_whole(c, within, false);
        for (const QString& text : reports::odd_texts_before(c, "loan_payments", "payment_date", texts.from)) {
            IntRows st(c, rows + QStringLiteral(" WHERE payment_date = ?1"));
            st.bind(1, text);
            read_whole(c, st, true);
        }
    }

    // The instalment numbers of the period's rows, from the (id, number) pairs
    // of the instalments read; others are looked up, 0 for an id without a row.
    static void number_rows(Connection& c, std::vector<LoanPaymentReportRow>& rows,
                            std::vector<std::pair<qint64, qint64>>& numbers)
    {
        if (!std::is_sorted(numbers.begin(), numbers.end())) std::sort(numbers.begin(), numbers.end());
        for (LoanPaymentReportRow& row : rows) {
            if (!row.payment.installment_id) continue;
            const qint64 id = *row.payment.installment_id;
            auto it = std::lower_bound(numbers.begin(), numbers.end(), std::pair{id, std::numeric_limits<qint64>::min()});
            row.installment_number =
                it != numbers.end() && it->first == id
                    ? it->second
                    : c.scalar_int(QStringLiteral("SELECT installment_number FROM loan_installments WHERE id = ?1"), id)
                          .value_or(0);
        }
    }

    PaidByEnd paid;
    std::vector<DatedPayment> period_rows;

private:
    // summed: the rows are in the sums already, and are taken out to be placed by their day.
    void read_whole(Connection& c, IntRows& st, bool summed)
    {
        while (st.next()) {
            const qint64 loan_id = st[1];
            const size_t li = m_loan_index.of(loan_id);
            if (li == NO_LOAN) continue;
            const std::optional<qint64> installment_id = optional_id(st, 2);
            const qint64 principal = st[4];
            const qint64 interest = st[5];
            if (summed) paid.add(li, installment_id, -principal, -interest);
            const LocalDateKey* day = m_memo.key(bytes_at(st, 3));
            if (!reports::on_or_before(day, m_period.end)) continue;
            paid.add(li, installment_id, principal, interest);
            if (!reports::in_period(day, m_period)) continue;
            const Loan& loan = m_loans[li].loan;
            if (!m_named) {
                m_accounts = reports::account_names(c);
                m_named = true;
            }
            auto account = m_accounts.constFind(st[6]);
            period_rows.push_back({*day,
                                   {.payment = {.id = st[0],
                                                .loan_id = loan_id,
                                                .installment_id = installment_id,
                                                .payment_date = text_at(st, 3),
                                                .principal_amount = principal,
                                                .interest_amount = interest,
                                                .account_id = st[6],
                                                .notes = text_at(st, 7),
                                                .created_at = text_at(st, 8),
                                                .account_name = account != m_accounts.constEnd() ? *account : NO_NAME},
                                    .lender = loan.lender,
                                    .contract_number = loan.contract_number}});
        }
    }

    DateMemo& m_memo;
    bool m_named = false;
    QHash<qint64, QString> m_accounts;
    const reports::PeriodKeys& m_period;
    const std::vector<LoanReportRow>& m_loans;
    const LoanPlaces& m_loan_index;
};

// A due date text read once: its string, its day and the days from the end to it.
struct DueDay {
    QString text;
    LocalDateKey day;
    qint64 days_from_end = 0;
    std::string_view bytes;  // the memo's own copy
    size_t rank = 0;         // its place among the texts read, by bytes
};

class DueDays {
public:
    DueDays(DateMemo& memo, const LocalDateKey& end, size_t rows) : m_memo(memo), m_end(end) { m_days.reserve(rows); }

    // Fails with the date message when the text does not read as a day.
    const DueDay& at(std::string_view raw)
    {
        auto it = m_days.find(raw);
        if (it == m_days.end()) {
            const LocalDateKey* day = m_memo.key(raw);
            if (!day) throw UserError(INVALID_DATE_MESSAGE);
            it = m_days.emplace(std::string(raw),
                                DueDay{QString::fromUtf8(raw.data(), qsizetype(raw.size())), *day,
                                       days_between_keys(m_end, *day)})
                     .first;
            it->second.bytes = it->first;
        }
        return it->second;
    }

    // Ranks the texts read so far in the order the engine sorts them.
    void rank()
    {
        std::vector<DueDay*> days;
        days.reserve(m_days.size());
        for (auto& [bytes, day] : m_days) days.push_back(&day);
        std::sort(days.begin(), days.end(), [](const DueDay* a, const DueDay* b) { return a->bytes < b->bytes; });
        for (size_t i = 0; i < days.size(); ++i) days[i]->rank = i;
    }

private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    DateMemo& m_memo;
    const LocalDateKey& m_end;
    std::unordered_map<std::string, DueDay, Hash, std::equal_to<>> m_days;
};

struct DueInstallment {
    const DueDay* due;
    size_t loan;
    InstallmentReportRow row;
};

// A row's place in the report: its loan, then its due date text's rank and its id.
struct DuePlace {
    quint32 loan;
    quint32 rank;
    qint64 id;
    size_t row;

    bool operator<(const DuePlace& o) const
    {
        if (loan != o.loan) return loan < o.loan;
        return rank != o.rank ? rank < o.rank : id < o.id;
    }
};

// The instalments of the known loans with what was paid of them by the end, as
// stored; order puts them loan by loan (mostly as stored), each loan's in the
// order of their due date text and id, so each row is moved once, to its loan.
// A due date that does not read as a day fails the report.
std::vector<DueInstallment> read_installments(Connection& c, DueDays& days, const std::vector<LoanReportRow>& loans,
                                              const LoanPlaces& loan_index, const PaidByEnd& paid,
                                              size_t stored, std::vector<DuePlace>& order)
{
    std::vector<DueInstallment> rows;
    rows.reserve(stored);
    TextMemo states;
    for (IntRows st(c, QString::fromUtf8(INSTALLMENTS)); st.next();) {
        const qint64 loan_id = st[1];
        const size_t li = loan_index.of(loan_id);
        if (li == NO_LOAN) continue;
        const DueDay& due = days.at(bytes_at(st, 3));
        const Loan& loan = loans[li].loan;
        // An instalment is mostly paid on its due date: that string serves both.
        const std::string_view paid_at = bytes_at(st, 9);
        InstallmentReportRow row{.installment = {.id = st[0],
                                                 .loan_id = loan_id,
                                                 .installment_number = st[2],
                                                 .due_date = due.text,
                                                 .principal_due = st[4],
                                                 .interest_due = st[5],
                                                 .paid_principal = st[6],
                                                 .paid_interest = st[7],
                                                 .status = states.text(bytes_at(st, 8)),
                                                 .paid_at = paid_at == due.bytes ? due.text : text_at(st, 9),
                                                 .notes = text_at(st, 10)},
                                 .lender = loan.lender,
                                 .contract_number = loan.contract_number};
        const Paid p = paid.installments.value(row.installment.id);
        row.paid_principal_as_of = p.principal;
        row.paid_interest_as_of = p.interest;
        row.principal_remaining = std::max<qint64>(0, row.installment.principal_due - p.principal);
        row.interest_remaining = std::max<qint64>(0, row.installment.interest_due - p.interest);
        row.remaining = row.principal_remaining + row.interest_remaining;
        if (row.remaining == 0) {
            row.status_as_of = loan_installment_status::PAID;
            row.status_label = QStringLiteral("پرداختشده");
        } else if (p.principal + p.interest > 0) {
            row.status_as_of = loan_installment_status::PARTIAL;
            row.status_label = QStringLiteral("پرداخت جزئی");
        } else {
            row.status_as_of = loan_installment_status::PENDING;
            row.status_label = QStringLiteral("در انتظار");
        }
        row.days_from_end = due.days_from_end;
        rows.push_back({&due, li, std::move(row)});
    }
    days.rank();
    order.reserve(rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        order.push_back({quint32(rows[i].loan), quint32(rows[i].due->rank), rows[i].row.installment.id, i});
    // Stored order is mostly the report's already: loan after loan, each by due date.
    if (!std::is_sorted(order.begin(), order.end())) std::sort(order.begin(), order.end());
    return rows;
}

// The rows of a list of the report as they were picked, then in the order of
// their due date text and id.
class PickedRows {
public:
    void add(const DuePlace& place, const InstallmentReportRow& row)
    {
        m_places.push_back({place.rank, place.id, m_rows.size()});
        m_rows.push_back(row);
    }

    std::vector<InstallmentReportRow> in_due_order()
    {
        std::sort(m_places.begin(), m_places.end());
        std::vector<InstallmentReportRow> rows;
        rows.reserve(m_rows.size());
        for (const auto& [rank, id, at] : m_places) rows.push_back(std::move(m_rows[at]));
        return rows;
    }

private:
    std::vector<std::tuple<quint32, qint64, size_t>> m_places;
    std::vector<InstallmentReportRow> m_rows;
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

void add_payment_totals(LoanReport& r, const std::vector<DatedPayment>& payments)
{
    for (const DatedPayment& d : payments) {
        r.payment_count += 1;
        r.payment_principal += d.row.payment.principal_amount;
        r.payment_interest += d.row.payment.interest_amount;
    }
    r.payment_total = r.payment_principal + r.payment_interest;
}

// The period's payments: their totals, by paying account and by month, latest first.
void add_payments(LoanReport& r, std::vector<DatedPayment>& payments)
{
    add_payment_totals(r, payments);
    QHash<QString, size_t> account_index;
    std::map<std::pair<int, int>, LoanSplitRow> months;
    for (const DatedPayment& d : payments) {
        const LoanPayment& p = d.row.payment;
        add_split(r.account_rows, account_index, p.account_name, p);
        LoanSplitRow& month = months[{d.day.year, d.day.month}];
        month.count += 1;
        month.principal += p.principal_amount;
        month.interest += p.interest_amount;
        month.amount += p.principal_amount + p.interest_amount;
    }
    reports::rank_by_amount(r.account_rows);
    for (auto& [ym, month] : months) {
        month.name = reports::month_label(ym.first, ym.second);
        r.month_rows.push_back(month);
    }
    std::sort(payments.begin(), payments.end(), [](const DatedPayment& a, const DatedPayment& b) {
        if (a.day != b.day) return a.day > b.day;
        return a.row.payment.id > b.row.payment.id;
    });
    r.payment_rows.reserve(payments.size());
    for (DatedPayment& d : payments) r.payment_rows.push_back(std::move(d.row));
}

// The loans received by the end, in the order of their received date text and id.
struct KnownLoans {
    std::vector<LoanReportRow> rows;
    LoanPlaces index;
};

KnownLoans read_loans(Connection& c, DateMemo& memo, const reports::PeriodKeys& period,
                      const reports::PeriodTexts& texts)
{
    KnownLoans loans;
    Connection::Kept ls = c.kept_query(QString::fromUtf8(KNOWN_LOANS), texts.to);
    while (ls->executeStep()) {
        if (!reports::on_or_before(memo.key(reports::raw_text(*ls, 3)), period.end)) continue;
        loans.rows.push_back({.loan = {.id = sql::int64(*ls, 0),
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
                                       .destination_account = sql::text(*ls, 13)}});
    }
    loans.index.place(loans.rows);
    return loans;
}

// The loans received by the end for the figures alone: their ids, in no order.
KnownLoans read_loan_ids(Connection& c, DateMemo& memo, const reports::PeriodKeys& period,
                         const reports::PeriodTexts& texts)
{
    KnownLoans loans;
    Connection::Kept ls = c.kept_query(QStringLiteral("SELECT id, received_date FROM loans WHERE received_date <= ?1"),
                                       texts.to);
    while (ls->executeStep()) {
        if (!reports::on_or_before(memo.key(reports::raw_text(*ls, 1)), period.end)) continue;
        loans.rows.push_back({.loan = {.id = sql::int64(*ls, 0)}});
    }
    loans.index.place(loans.rows);
    return loans;
}

// What each instalment due before the end still owed at it, without the rows.
const char* const OWED_INSTALLMENTS = "SELECT id, loan_id, due_date, principal_due, interest_due FROM loan_installments";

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

        KnownLoans known = read_loans(c, memo, period, texts);
        std::vector<LoanReportRow>& loans = known.rows;
        const LoanPlaces& loan_index = known.index;

        PaymentReader payments(memo, period, loans, loan_index);
        payments.read(c, texts);
        add_payments(r, payments.period_rows);

        // The rows' room at once: a count of the table's rows costs less than moving them as it grows.
        const size_t stored =
            size_t(c.scalar_int(QStringLiteral("SELECT COUNT(*) FROM loan_installments")).value_or(0));
        DueDays days(memo, period.end, stored);
        std::vector<DuePlace> order;
        std::vector<DueInstallment> installments =
            read_installments(c, days, loans, loan_index, payments.paid, stored, order);
        std::vector<size_t> counts(loans.size());
        for (const DueInstallment& d : installments) counts[d.loan] += 1;
        for (size_t i = 0; i < loans.size(); ++i) loans[i].installment_rows.reserve(counts[i]);
        std::vector<std::pair<qint64, qint64>> numbers;  // (id, number), for the period's payments
        if (!r.payment_rows.empty()) numbers.reserve(installments.size());
        PickedRows overdue, upcoming, due_in_period;
        // Each row goes to its loan last, moved; the report's lists get copies.
        for (const DuePlace& place : order) {
            DueInstallment& d = installments[place.row];
            InstallmentReportRow& row = d.row;
            if (!r.payment_rows.empty()) numbers.emplace_back(row.installment.id, row.installment.installment_number);
            LoanReportRow& loan = loans[d.loan];
            row.overdue = row.remaining > 0 && d.due->day < period.end;
            if (row.overdue) {
                loan.overdue_count += 1;
                loan.overdue_amount += row.remaining;
                overdue.add(place, row);
                r.overdue_count += 1;
                r.overdue_amount += row.remaining;
            }
            if (row.remaining > 0 && loan.next_due_date.isEmpty()) loan.next_due_date = row.installment.due_date;
            if (row.remaining > 0 && d.due->day > period.end && d.due->day <= upcoming_end) {
                upcoming.add(place, row);
                r.upcoming_count += 1;
                r.upcoming_amount += row.remaining;
            }
            if (reports::in_period(&d.due->day, period)) due_in_period.add(place, row);
            loan.installment_rows.push_back(std::move(row));
        }
        r.overdue_rows = overdue.in_due_order();
        r.upcoming_rows = upcoming.in_due_order();
        r.installment_rows = due_in_period.in_due_order();

        PaymentReader::number_rows(c, r.payment_rows, numbers);

        for (size_t i = 0; i < loans.size(); ++i) {
            LoanReportRow& row = loans[i];
            const Paid paid = payments.paid.loans[i];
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
        return r;
    });
}

LoanReport ReportStore::loan_figures(const QString& date_from, const QString& date_to) const
{
    const reports::PeriodKeys period = reports::period_keys(date_from, date_to);
    const reports::PeriodTexts texts = reports::period_texts(period);
    return read([&](Connection& c) {
        DateMemo memo;
        LoanReport r;
        r.date_from = date_from;
        r.date_to = date_to;
        const KnownLoans known = read_loan_ids(c, memo, period, texts);
        PaymentReader payments(memo, period, known.rows, known.index);
        payments.read(c, texts);
        add_payment_totals(r, payments.period_rows);
        for (IntRows st(c, QString::fromUtf8(OWED_INSTALLMENTS)); st.next();) {
            if (known.index.of(st[1]) == NO_LOAN) continue;
            const LocalDateKey* due = memo.key(bytes_at(st, 2));
            if (!due) throw UserError(INVALID_DATE_MESSAGE);
            const Paid paid = payments.paid.installments.value(st[0]);
            const qint64 remaining =
                std::max<qint64>(0, st[3] - paid.principal) + std::max<qint64>(0, st[4] - paid.interest);
            if (remaining == 0 || !(*due < period.end)) continue;
            r.overdue_count += 1;
            r.overdue_amount += remaining;
        }
        return r;
    });
}
