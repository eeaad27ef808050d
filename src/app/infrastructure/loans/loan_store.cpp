// Loans: the principal comes in as one movement, the schedule splits principal
// and interest over monthly instalments, and every payment leaves its account
// as one movement. An instalment's paid totals, status, paid_at and notes are
// always derived again when one of its payments is written, edited or deleted.

#include "app/infrastructure/loans/loan_store.h"

#include "app/core/money_limits.h"
#include "app/core/clock.h"
#include "app/core/local_dates.h"
#include "app/infrastructure/accounts/payment_account.h"
#include "app/domain/records/loan_records.h"
#include "app/domain/stored_words.h"
#include "app/infrastructure/store/int_rows.h"
#include "app/infrastructure/store/shared_texts.h"
#include "app/infrastructure/store/store_rules.h"

#include <QHash>

#include <algorithm>
#include <string_view>

namespace {

const QString LENDER_REQUIRED = QStringLiteral("نام وامدهنده الزامی است.");
const QString PRINCIPAL_NOT_POSITIVE = QStringLiteral("مبلغ اصل وام باید بیشتر از صفر باشد.");
const QString INTEREST_NEGATIVE = QStringLiteral("سود و کارمزد نمیتواند منفی باشد.");
const QString COUNT_TOO_SMALL = QStringLiteral("تعداد اقساط باید حداقل یک باشد.");
const QString COUNT_TOO_LARGE = QStringLiteral("تعداد اقساط نمیتواند بیشتر از ۶۰۰ باشد.");
// COUNT_TOO_LARGE spells this limit out in Persian digits, so the two must change together. Only
// create_loan compares against it; the schedule functions take the stored count as it is.
constexpr qint64 MAX_INSTALLMENTS = 600;
const QString FIRST_DUE_REQUIRED = QStringLiteral("تاریخ اولین قسط الزامی است.");
const QString RECEIVED_DATE_REQUIRED = QStringLiteral("تاریخ دریافت وام الزامی است.");
const QString FIRST_DUE_BEFORE_RECEIVED = QStringLiteral("تاریخ اولین قسط نمیتواند قبل از دریافت وام باشد.");
const QString DESTINATION_NOT_ACTIVE = QStringLiteral("حساب مقصد فعال نیست.");
const QString DESTINATION_WRONG_TYPE = QStringLiteral("وام فقط میتواند به حساب بانکی یا صندوق واریز شود.");
const QString FIRST_DUE_INVALID = QStringLiteral("تاریخ اولین قسط معتبر نیست.");
const QString PAYMENT_AMOUNT_INVALID = QStringLiteral("مبلغ پرداخت قسط معتبر نیست.");
const QString INSTALLMENT_NOT_FOUND = QStringLiteral("قسط پیدا نشد.");
const QString PAYMENT_ABOVE_REMAINDER = QStringLiteral("مبلغ پرداخت از مانده این قسط بیشتر است.");
const QString PAYER_REQUIRED = QStringLiteral("حساب پرداختکننده را انتخاب کنید.");
const QString PAYER_NOT_ACTIVE = QStringLiteral("حساب پرداختکننده فعال نیست.");
const QString PAYER_WRONG_TYPE = QStringLiteral("قسط فقط از حساب بانکی یا صندوق قابل پرداخت است.");
const QString PAYER_BALANCE_LOW = QStringLiteral("موجودی حساب برای پرداخت این قسط کافی نیست.");
const QString LOAN_PAYMENT_NOT_FOUND = QStringLiteral("پرداخت قسط پیدا نشد.");
const QString PAYMENT_INSTALLMENT_NOT_FOUND = QStringLiteral("قسط مربوط پیدا نشد.");
const QString EDIT_ABOVE_REMAINDER = QStringLiteral("مبلغ ویرایششده از مانده قسط بیشتر است.");
const QString EDIT_PAYER_INVALID = QStringLiteral("حساب پرداختکننده معتبر و فعال نیست.");
const QString EDIT_BALANCE_LOW = QStringLiteral("موجودی حساب برای پرداخت ویرایششده کافی نیست.");
const QString LOAN_HAS_PAYMENTS =
    QStringLiteral("این وام دارای سابقه پرداخت است و برای حفظ سابقه حسابداری قابل حذف نیست.");

// The prefix l. must match the alias of loans in the query. These columns alone do not satisfy
// read_loan, which also reads destination_account, paid_principal and paid_interest; read_loans
// adds those three from its joins.
const QString LOAN_COLUMNS = QStringLiteral(
    "l.id, l.lender, l.contract_number, l.received_date, l.principal_amount, l.interest_amount, "
    "l.installment_count, l.first_due_date, l.destination_account_id, l.collateral, l.notes, "
    "l.created_at, l.updated_at");

// Fields are fetched by column name, so the order of the SELECT does not matter, but each name
// used here must be among its columns.
Loan read_loan(const SQLite::Statement& st)
{
    return Loan{
        .id = sql::int64(st, "id"),
        .lender = sql::text(st, "lender"),
        .contract_number = sql::text(st, "contract_number"),
        .received_date = sql::text(st, "received_date"),
        .principal_amount = sql::int64(st, "principal_amount"),
        .interest_amount = sql::int64(st, "interest_amount"),
        .installment_count = sql::int64(st, "installment_count"),
        .first_due_date = sql::text(st, "first_due_date"),
        .destination_account_id = sql::int64(st, "destination_account_id"),
        .collateral = sql::text(st, "collateral"),
        .notes = sql::text(st, "notes"),
        .created_at = sql::text(st, "created_at"),
        .updated_at = sql::text(st, "updated_at"),
        .destination_account = sql::text(st, "destination_account"),
        .paid_principal = sql::int64(st, "paid_principal"),
        .paid_interest = sql::int64(st, "paid_interest"),
    };
}

// Reading by name is what lets the callers use SELECT *. read_overview_installments does not come
// through here: it reads the same fields by position.
LoanInstallment read_installment(const SQLite::Statement& st)
{
    return LoanInstallment{
        .id = sql::int64(st, "id"),
        .loan_id = sql::int64(st, "loan_id"),
        .installment_number = sql::int64(st, "installment_number"),
        .due_date = sql::text(st, "due_date"),
        .principal_due = sql::int64(st, "principal_due"),
        .interest_due = sql::int64(st, "interest_due"),
        .paid_principal = sql::int64(st, "paid_principal"),
        .paid_interest = sql::int64(st, "paid_interest"),
        .status = sql::text(st, "status"),
        .paid_at = sql::text(st, "paid_at"),
        .notes = sql::text(st, "notes"),
    };
}

// A missing row comes back as nullopt instead of an error, because the callers word it
// differently: paying reports INSTALLMENT_NOT_FOUND, while editing or deleting a payment reports
// PAYMENT_INSTALLMENT_NOT_FOUND.
std::optional<LoanInstallment> find_installment(Connection& c, qint64 installment_id)
{
    SQLite::Statement st = c.query(QStringLiteral("SELECT * FROM loan_installments WHERE id = ?"), installment_id);
    if (!st.executeStep()) return std::nullopt;
    return read_installment(st);
}

// The due date of instalment k+1, always counted from the first due date.
QString installment_due_date(const QString& first_due_date, int months)
{
    try {
        return add_months_local(first_due_date, months);
    } catch (const UserError&) {
        // Whatever UserError the month arithmetic raises, the user is told about the first due
        // date, since that is the text they can correct.
        throw UserError(FIRST_DUE_INVALID);
    }
}

// Every due date of a schedule, or the first due date's error before anything is written.
std::vector<QString> schedule_due_dates(qint64 count, const QString& first_due_date)
{
    std::vector<QString> dates;
    // Instalment k lies k - 1 months after the first due date, so a count of 3 uses offsets 0, 1
    // and 2 and the first instalment falls on the first due date itself.
    for (qint64 k = 1; k <= count; ++k) dates.push_back(installment_due_date(first_due_date.trimmed(), int(k - 1)));
    return dates;
}

// Splits principal and interest separately into whole amounts whose sums are exactly the loan's
// figures. The remainder of each division is handed out one unit at a time to the earliest
// instalments. A count of zero or less, or a blank first due date, writes nothing and raises no
// error.
void create_loan_schedule(Connection& c, qint64 loan_id, qint64 count, const QString& first_due_date,
                          qint64 principal, qint64 interest)
{
    if (count <= 0 || first_due_date.trimmed().isEmpty()) return;
    // All dates are worked out before the first INSERT. build_missing_schedules catches the error
    // of an unreadable date and carries on within the same write, so a failure halfway through the
    // loop would leave that loan with part of a schedule, and LOANS_WITHOUT_SCHEDULE would then
    // pass it over.
    const std::vector<QString> due_dates = schedule_due_dates(count, first_due_date);
    const qint64 principal_part = principal / count;
    const qint64 principal_rest = principal % count;
    const qint64 interest_part = interest / count;
    const qint64 interest_rest = interest % count;
    for (qint64 k = 1; k <= count; ++k) {
        // For example, 1000 over 3 gives a part of 333 and a rest of 1, so the instalments are
        // 334, 333 and 333. With 1001 the rest is 2 and they are 334, 334 and 333.
        const qint64 principal_due = principal_part + (k <= principal_rest ? 1 : 0);
        const qint64 interest_due = interest_part + (k <= interest_rest ? 1 : 0);
        // An instalment already stored under the same loan and number is left untouched, so
        // running this again cannot reset its paid amounts or status.
        c.execute(QStringLiteral("INSERT INTO loan_installments(loan_id, installment_number, due_date, "
                                 "principal_due, interest_due, paid_principal, paid_interest, status, paid_at, notes) "
                                 "VALUES (?, ?, ?, ?, ?, 0, 0, 'pending', '', '') "
                                 "ON CONFLICT (loan_id, installment_number) DO NOTHING"),
                  loan_id, k, due_dates[std::size_t(k - 1)], principal_due, interest_due);
    }
}

// A loan qualifies only when it has no instalment at all; one existing row is enough to leave it
// out, even if its count says there should be more.
const QString LOANS_WITHOUT_SCHEDULE = QStringLiteral(
    "SELECT id, installment_count, first_due_date, principal_amount, interest_amount FROM loans l "
    "WHERE installment_count > 0 AND NOT EXISTS (SELECT 1 FROM loan_installments i WHERE i.loan_id = l.id)");

// The first due date as a valid, canonical text after checks 5 and 6.
QString checked_loan_dates(const LoanValues& values, QString& received_date)
{
    // Blank texts are refused before they are parsed, so an empty field gets its own "required"
    // message. The canonical received date goes back through the reference parameter, and both
    // canonical texts are what create_loan stores.
    const QString first_due = values.first_due_date.trimmed();
    if (first_due.isEmpty()) throw UserError(FIRST_DUE_REQUIRED);
    const QString canonical_first_due = canonical_local_date(first_due);
    if (values.received_date.trimmed().isEmpty()) throw UserError(RECEIVED_DATE_REQUIRED);
    received_date = canonical_local_date(values.received_date);
    // The comparison uses date keys and is strict, so a first instalment due on the very day the
    // loan is received is accepted.
    if (local_date_key(canonical_first_due) < local_date_key(received_date))
        throw UserError(FIRST_DUE_BEFORE_RECEIVED);
    return canonical_first_due;
}

void check_payment_parts(qint64 principal, qint64 interest)
{
    // Either part may be zero, for a payment of interest only or principal only, but not both. The
    // conditions run from left to right, so the two parts are added only after each has passed the
    // sign and size checks.
    if (principal < 0 || interest < 0 || !amount_fits(principal) || !amount_fits(interest) || principal + interest <= 0)
        throw UserError(PAYMENT_AMOUNT_INVALID);
}

// Takes the amount as a positive number and stores it negated, because money leaves the account:
// 300 of principal and 50 of interest become one movement of -350. The reference_id is the
// payment's id, not the instalment's, so several payments of one instalment keep separate
// movements.
void insert_payment_movement(Connection& c, qint64 account_id, qint64 amount, qint64 installment_number,
                             qint64 payment_id, const QString& payment_date, const QString& now)
{
    c.execute(QStringLiteral("INSERT INTO account_transactions(account_id, amount, entry_kind, description, "
                             "reference_type, reference_id, transaction_date, created_at) "
                             "VALUES (?, ?, 'loan_installment', ?, 'loan_installment', ?, ?, ?)"),
              account_id, -amount, QStringLiteral("پرداخت قسط شماره ") + QString::number(installment_number),
              payment_id, payment_date, now);
}

// Finds the movement by the same reference type and payment id that insert_payment_movement
// writes; the two must stay in step, or an edited payment would be counted twice in the account.
void delete_payment_movement(Connection& c, qint64 payment_id)
{
    c.execute(QStringLiteral("DELETE FROM account_transactions WHERE reference_type = 'loan_installment' "
                             "AND reference_id = ?"),
              payment_id);
}

// Writes final totals, not increments: the caller has already added or taken off the payment. Only
// the due amounts and the id are used from the instalment passed in, so its own paid fields may be
// out of date by now.
void set_installment_payment_totals(Connection& c, const LoanInstallment& inst, qint64 paid_principal,
                                    qint64 paid_interest, const QString& payment_date, const QString& notes)
{
    // Both parts must be covered. With 334 of principal and 34 of interest due, totals of 334 and
    // 0 are partial, 334 and 34 are paid, and 0 and 0 are pending.
    const bool paid = paid_principal >= inst.principal_due && paid_interest >= inst.interest_due;
    const QString status = paid ? loan_installment_status::PAID
                                : (paid_principal + paid_interest > 0 ? loan_installment_status::PARTIAL
                                                                       : loan_installment_status::PENDING);
    // The paid_at column is filled only for a fully paid instalment, so an edit or deletion that
    // reopens it also clears the date. The notes are replaced whatever the status.
    c.execute(QStringLiteral("UPDATE loan_installments SET paid_principal = ?, paid_interest = ?, status = ?, "
                             "paid_at = ?, notes = ? WHERE id = ?"),
              paid_principal, paid_interest, status, paid ? payment_date : QString(), notes, inst.id);
}

// A payment's amounts as they stand before a change, together with its instalment, whose paid
// totals still include them. Editing and deleting both subtract the one from the other.
struct StoredPayment {
    qint64 principal = 0;
    qint64 interest = 0;
    LoanInstallment installment;
};

// Must run before the payment or its instalment is changed, since callers take the old amounts off
// the totals read here.
StoredPayment stored_payment(Connection& c, qint64 payment_id)
{
    SQLite::Statement st = c.query(
        QStringLiteral("SELECT installment_id, principal_amount, interest_amount FROM loan_payments WHERE id = ?"),
        payment_id);
    // A payment without an instalment is reported like one that does not exist, because there
    // would be no paid totals to correct.
    if (!st.executeStep() || sql::is_null(st, "installment_id")) throw UserError(LOAN_PAYMENT_NOT_FOUND);
    StoredPayment p{.principal = sql::int64(st, "principal_amount"), .interest = sql::int64(st, "interest_amount")};
    const std::optional<LoanInstallment> inst = find_installment(c, sql::int64(st, "installment_id"));
    if (!inst) throw UserError(PAYMENT_INSTALLMENT_NOT_FOUND);
    p.installment = *inst;
    return p;
}

}  // namespace

namespace {

// Both joins are outer joins, so a loan whose account is gone or that has no payments is still
// listed, with an empty account name and zero paid. A blank search lists every loan.
std::vector<Loan> read_loans(Connection& c, const QString& search)
{
    const QString needle = search.trimmed();
    QString q = QStringLiteral("SELECT ") + LOAN_COLUMNS +
                // What each loan was paid is kept by triggers on its payments.
                QStringLiteral(", COALESCE(a.name, '') AS destination_account, "
                               "COALESCE(p.principal_paid, 0) AS paid_principal, "
                               "COALESCE(p.interest_paid, 0) AS paid_interest "
                               "FROM loans l LEFT JOIN accounts a ON a.id = l.destination_account_id "
                               "LEFT JOIN loan_paid_figures p ON p.loan_id = l.id");
    if (!needle.isEmpty())
        q += QStringLiteral(" WHERE l.lender LIKE ?1 ESCAPE '\\' OR l.contract_number LIKE ?1 ESCAPE '\\'");
    // Newest received first; the id settles the order of loans received on the same day, so the
    // list stays stable.
    q += QStringLiteral(" ORDER BY l.received_date DESC, l.id DESC");
    SQLite::Statement st = c.prepare(q);
    // The numbered parameter ?1 appears twice in the condition but is bound once. This test must
    // match the one that adds the WHERE clause, as the statement has no parameter to bind without
    // it.
    if (!needle.isEmpty()) sql::bind_value(st, 1, sql::like_contains(needle));
    std::vector<Loan> loans;
    while (st.executeStep()) loans.push_back(read_loan(st));
    return loans;
}

// Every instalment of the listed loans, each loan's by number. The table is
// read in stored order on the engine's own calls and each loan's rows sorted
// after: the (loan, number) index would seek the table once per row.
void read_overview_installments(Connection& c, const QHash<qint64, std::size_t>& index,
                                std::vector<LoanOverview>& out)
{
    TextMemo states;
    // The values below are taken by position, 0 for id through 10 for notes, so a column added or
    // moved here means renumbering the reads.
    IntRows st(c, QStringLiteral("SELECT id, loan_id, installment_number, due_date, principal_due, interest_due,"
                                 " paid_principal, paid_interest, status, paid_at, notes FROM loan_installments"));
    while (st.next()) {
        // The query covers the whole table, so instalments of loans left out by the search are
        // dropped here, before any of their texts are decoded.
        const auto found = index.constFind(st[1]);
        if (found == index.constEnd()) continue;
        const QByteArray due = st.bytes(3);
        const QByteArray paid_at = st.bytes(9);
        LoanInstallment row{.id = st[0],
                            .loan_id = st[1],
                            .installment_number = st[2],
                            .due_date = QString::fromUtf8(due),
                            .principal_due = st[4],
                            .interest_due = st[5],
                            .paid_principal = st[6],
                            .paid_interest = st[7],
                            .status = states.text(st.text(8)),
                            .paid_at = {},
                            .notes = QString::fromUtf8(st.bytes(10))};
        // A paid instalment is mostly paid on its due date: one string serves both.
        row.paid_at = paid_at == due ? row.due_date : QString::fromUtf8(paid_at);
        out[*found].installments.push_back(std::move(row));
    }
    for (LoanOverview& row : out)
        std::sort(row.installments.begin(), row.installments.end(),
                  [](const LoanInstallment& a, const LoanInstallment& b) {
                      return a.installment_number < b.installment_number;
                  });
}

}  // namespace

std::vector<Loan> LoanStore::list_loans(const QString& search) const
{
    return read([&](Connection& c) { return read_loans(c, search); });
}

// Reads the loans first, then makes a single pass over the instalments and hands each row to its
// loan, instead of running a query per loan. Nothing is written, so a loan still without a
// schedule simply shows no instalments.
std::vector<LoanOverview> LoanStore::list_loan_overview(const QString& search) const
{
    return read([&](Connection& c) {
        std::vector<LoanOverview> out;
        // Maps a loan's id to its position in out. Positions stay valid while the vector grows,
        // where pointers to its elements would not.
        QHash<qint64, std::size_t> index;
        for (Loan& loan : read_loans(c, search)) {
            // The current size is the position the loan is about to take, and the id has to be
            // read before the loan is moved from, so this line comes before the push_back.
            index.insert(loan.id, out.size());
            out.push_back({.loan = std::move(loan), .installments = {}, .schedule_error = {}});
        }
        // With no loan listed there is no reason to read through the instalments table.
        if (out.empty()) return out;
        read_overview_installments(c, index, out);
        for (LoanOverview& row : out) {
            // Only a loan that should have instalments but has none is examined. Its dates are
            // computed as a trial and thrown away; what counts is the error, which is kept to be
            // shown with the loan.
            if (!row.installments.empty() || row.loan.installment_count <= 0) continue;
            try {
                schedule_due_dates(row.loan.installment_count, row.loan.first_due_date);
            } catch (const UserError& e) {
                row.schedule_error = e.message();
            }
        }
        return out;
    });
}

// Returns the number of loans handled without a date error. Each loan is tried on its own, so one
// unreadable date does not keep the others from getting their schedules.
int LoanStore::build_missing_schedules() const
{
    return write([&](Connection& c) {
        struct Missing {
            qint64 id, count;
            QString first_due;
            qint64 principal, interest;
        };
        // The loans are collected before any schedule is written, because the inserts change
        // loan_installments, the very table the query's NOT EXISTS condition is reading.
        std::vector<Missing> missing;
        SQLite::Statement st = c.query(LOANS_WITHOUT_SCHEDULE);
        while (st.executeStep())
            missing.push_back({sql::int64(st, "id"), sql::int64(st, "installment_count"),
                               sql::text(st, "first_due_date"), sql::int64(st, "principal_amount"),
                               sql::int64(st, "interest_amount")});
        int built = 0;
        for (const Missing& m : missing) {
            try {
                create_loan_schedule(c, m.id, m.count, m.first_due, m.principal, m.interest);
                ++built;
            } catch (const UserError&) {
                // Its row on the loans page names the unreadable date.
            }
        }
        return built;
    });
}

// Checks that need only the entered values run first, outside the write; those that depend on the
// account run inside it. The loan, its incoming movement and its schedule are then written in one
// go, and the new loan's id is returned.
qint64 LoanStore::create_loan(const LoanValues& values) const
{
    const QString lender = values.lender.trimmed();
    if (lender.isEmpty()) throw UserError(LENDER_REQUIRED);
    if (values.principal_amount <= 0) throw UserError(PRINCIPAL_NOT_POSITIVE);
    if (values.interest_amount < 0) throw UserError(INTEREST_NEGATIVE);
    if (values.installment_count < 1) throw UserError(COUNT_TOO_SMALL);
    if (values.installment_count > MAX_INSTALLMENTS) throw UserError(COUNT_TOO_LARGE);
    require_amounts_fit({values.principal_amount, values.interest_amount});
    QString received_date;
    const QString first_due = checked_loan_dates(values, received_date);
    return write([&](Connection& c) {
        const qint64 account = values.destination_account_id;
        const std::optional<qint64> active =
            c.scalar_int(QStringLiteral("SELECT is_active FROM accounts WHERE id = ?"), account);
        // An unknown account and an inactive one get the same message. Once the account is known
        // to be active, a refusal by the next check can be put down to its type.
        if (!active || *active == 0) throw UserError(DESTINATION_NOT_ACTIVE);
        if (!store::is_active_cash_or_bank(c, account)) throw UserError(DESTINATION_WRONG_TYPE);
        const QString now = local_now_text();
        c.execute(QStringLiteral("INSERT INTO loans(lender, contract_number, received_date, principal_amount, "
                                 "interest_amount, installment_count, first_due_date, destination_account_id, "
                                 "collateral, notes, created_at, updated_at) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                  lender, values.contract_number, received_date, values.principal_amount, values.interest_amount,
                  values.installment_count, first_due, account, values.collateral, values.notes, now, now);
        // Has to be read before the movement is inserted, since that insert replaces the last id.
        const qint64 loan_id = c.last_insert_id();
        // Only the principal arrives in the account; interest is owed through the instalments but
        // never received. The type 'loan' with the loan's id is how delete_loan finds this
        // movement again.
        c.execute(QStringLiteral("INSERT INTO account_transactions(account_id, amount, entry_kind, description, "
                                 "reference_type, reference_id, transaction_date, created_at) "
                                 "VALUES (?, ?, 'loan_received', ?, 'loan', ?, ?, ?)"),
                  account, values.principal_amount, QStringLiteral("دریافت وام"), loan_id, received_date, now);
        create_loan_schedule(c, loan_id, values.installment_count, first_due, values.principal_amount,
                             values.interest_amount);
        return loan_id;
    });
}

void LoanStore::delete_loan(qint64 loan_id) const
{
    write([&](Connection& c) {
        // The result is tested for presence, not value: a single payment is enough to refuse. The
        // check stands before both deletes, so a refused loan keeps its movement.
        if (c.scalar_int(QStringLiteral("SELECT 1 FROM loan_payments WHERE loan_id = ? LIMIT 1"), loan_id))
            throw UserError(LOAN_HAS_PAYMENTS);
        c.execute(QStringLiteral("DELETE FROM account_transactions WHERE reference_type = 'loan' AND reference_id = ?"),
                  loan_id);
        c.execute(QStringLiteral("DELETE FROM loans WHERE id = ?"), loan_id);
    });
}

// Runs as a write although it mostly reads, because a loan found without instalments gets its
// schedule built on the spot. An unreadable first due date therefore surfaces here as an error.
std::vector<LoanInstallment> LoanStore::list_loan_installments(qint64 loan_id) const
{
    return write([&](Connection& c) {
        const auto read_all = [&] {
            SQLite::Statement st = c.query(
                QStringLiteral("SELECT * FROM loan_installments WHERE loan_id = ? ORDER BY installment_number"),
                loan_id);
            std::vector<LoanInstallment> rows;
            while (st.executeStep()) rows.push_back(read_installment(st));
            return rows;
        };
        std::vector<LoanInstallment> rows = read_all();
        if (!rows.empty()) return rows;
        SQLite::Statement loan = c.query(QStringLiteral("SELECT installment_count, first_due_date, principal_amount, "
                                                        "interest_amount FROM loans WHERE id = ?"),
                                         loan_id);
        // An unknown loan yields an empty list, not an error.
        if (!loan.executeStep()) return rows;
        create_loan_schedule(c, loan_id, sql::int64(loan, "installment_count"), sql::text(loan, "first_due_date"),
                             sql::int64(loan, "principal_amount"), sql::int64(loan, "interest_amount"));
        // The rows are read back so that the result carries the ids the new instalments were
        // given.
        return read_all();
    });
}

// Checks the amounts against the instalment, then the account, then the balance, and only then
// writes the payment, the instalment's new totals and the outgoing movement. Returns the payment's
// id.
qint64 LoanStore::pay_loan_installment(qint64 installment_id, const LoanPaymentValues& values) const
{
    const qint64 p = values.principal_amount;
    const qint64 i = values.interest_amount;
    check_payment_parts(p, i);
    return write([&](Connection& c) {
        const std::optional<LoanInstallment> inst = find_installment(c, installment_id);
        if (!inst) throw UserError(INSTALLMENT_NOT_FOUND);
        // Each part is held to its own remainder; spare room in one cannot be used for the other.
        // With 334 and 34 due and 300 of principal paid, a payment of 40 and 0 is refused although
        // 68 is still owed in all.
        if (p > inst->principal_due - inst->paid_principal || i > inst->interest_due - inst->paid_interest)
            throw UserError(PAYMENT_ABOVE_REMAINDER);
        if (!values.account_id) throw UserError(PAYER_REQUIRED);
        const qint64 account = *values.account_id;
        const std::optional<qint64> active =
            c.scalar_int(QStringLiteral("SELECT is_active FROM accounts WHERE id = ?"), account);
        if (!active || *active == 0) throw UserError(PAYER_NOT_ACTIVE);
        if (!store::is_active_cash_or_bank(c, account)) throw UserError(PAYER_WRONG_TYPE);
        // The payment's movement does not exist yet, so this is the balance before paying. A
        // balance equal to the amount is enough.
        if (store::current_account_balance(c, account) < p + i) throw UserError(PAYER_BALANCE_LOW);
        const QString date = canonical_local_date(values.payment_date);
        const QString notes = values.notes.trimmed();
        const QString now = local_now_text();
        // The insert also fires the trigger that recounts loan_paid_figures, so the loan's overall
        // sums need no update here.
        c.execute(QStringLiteral("INSERT INTO loan_payments(loan_id, installment_id, payment_date, principal_amount, "
                                 "interest_amount, account_id, notes, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                  inst->loan_id, inst->id, date, p, i, account, notes, now);
        // The movement must refer to this id, which is why the payment is written first and the id
        // taken before the movement's own insert.
        const qint64 payment_id = c.last_insert_id();
        set_installment_payment_totals(c, *inst, inst->paid_principal + p, inst->paid_interest + i, date, notes);
        insert_payment_movement(c, account, p + i, inst->installment_number, payment_id, date, now);
        return payment_id;
    });
}

// Latest payment date first, and for equal dates the one entered last. The outer join keeps a
// payment in the list even when its account no longer exists.
std::vector<LoanPayment> LoanStore::list_loan_payments(qint64 installment_id) const
{
    return read([&](Connection& c) {
        SQLite::Statement st =
            c.query(QStringLiteral("SELECT p.*, COALESCE(a.name, '') AS account_name FROM loan_payments p "
                                   "LEFT JOIN accounts a ON a.id = p.account_id WHERE p.installment_id = ? "
                                   "ORDER BY p.payment_date DESC, p.id DESC"),
                    installment_id);
        std::vector<LoanPayment> rows;
        while (st.executeStep())
            rows.push_back(LoanPayment{
                .id = sql::int64(st, "id"),
                .loan_id = sql::int64(st, "loan_id"),
                .installment_id = sql::opt_int64(st, "installment_id"),
                .payment_date = sql::text(st, "payment_date"),
                .principal_amount = sql::int64(st, "principal_amount"),
                .interest_amount = sql::int64(st, "interest_amount"),
                .account_id = sql::int64(st, "account_id"),
                .notes = sql::text(st, "notes"),
                .created_at = sql::text(st, "created_at"),
                .account_name = sql::text(st, "account_name"),
            });
        return rows;
    });
}

void LoanStore::update_loan_payment(qint64 payment_id, const LoanPaymentValues& values) const
{
    const qint64 p = values.principal_amount;
    const qint64 i = values.interest_amount;
    check_payment_parts(p, i);
    if (!values.account_id) throw UserError(PAYER_REQUIRED);
    const qint64 account = *values.account_id;
    write([&](Connection& c) {
        const StoredPayment old = stored_payment(c, payment_id);
        const LoanInstallment& inst = old.installment;
        // The old amounts come off before the new ones go on. With 300 paid, of which this payment
        // was 200, changing it to 250 gives 350, which is refused if only 334 is due.
        const qint64 new_principal = inst.paid_principal - old.principal + p;
        const qint64 new_interest = inst.paid_interest - old.interest + i;
        if (new_principal > inst.principal_due || new_interest > inst.interest_due)
            throw UserError(EDIT_ABOVE_REMAINDER);
        if (!store::is_active_cash_or_bank(c, account)) throw UserError(EDIT_PAYER_INVALID);
        // The old movement goes before the balance is read, so the account has that money back for
        // the comparison. With 50 left after a payment of 300, an edit to 320 is measured against
        // 350 and passes. The balance check can still throw after this delete, so a refusal counts
        // on the write being undone.
        delete_payment_movement(c, payment_id);
        if (store::current_account_balance(c, account) < p + i) throw UserError(EDIT_BALANCE_LOW);
        const QString date = canonical_local_date(values.payment_date);
        const QString notes = values.notes.trimmed();
        // The loan and the instalment of a payment stay as they were; an edit can change only its
        // date, amounts, account and notes.
        c.execute(QStringLiteral("UPDATE loan_payments SET payment_date = ?, principal_amount = ?, "
                                 "interest_amount = ?, account_id = ?, notes = ? WHERE id = ?"),
                  date, p, i, account, notes, payment_id);
        set_installment_payment_totals(c, inst, new_principal, new_interest, date, notes);
        // A new movement replaces the deleted one, possibly on another account, under the same
        // payment id, so a later edit or deletion finds it again.
        insert_payment_movement(c, account, p + i, inst.installment_number, payment_id, date, local_now_text());
    });
}

void LoanStore::delete_loan_payment(qint64 payment_id) const
{
    write([&](Connection& c) {
        // Read first, because the old amounts and the link to the instalment are gone once the
        // payment is deleted.
        const StoredPayment old = stored_payment(c, payment_id);
        const LoanInstallment& inst = old.installment;
        delete_payment_movement(c, payment_id);
        c.execute(QStringLiteral("DELETE FROM loan_payments WHERE id = ?"), payment_id);
        // Runs after the delete, or it could find the payment being removed. The latest is the one
        // with the highest id, the last entered, not the one with the latest date.
        SQLite::Statement latest = c.query(QStringLiteral("SELECT payment_date, notes FROM loan_payments "
                                                          "WHERE installment_id = ? ORDER BY id DESC LIMIT 1"),
                                           inst.id);
        const bool any = latest.executeStep();
        // Totals are kept from falling below zero. If payments of 200 and 134 covered 334 and the
        // second is deleted, 200 remains, the status becomes partial, paid_at is cleared and the
        // notes come from the first. With no payment left, the notes are emptied too.
        set_installment_payment_totals(c, inst, std::max<qint64>(0, inst.paid_principal - old.principal),
                                       std::max<qint64>(0, inst.paid_interest - old.interest),
                                       any ? sql::text(latest, "payment_date") : QString(),
                                       any ? sql::text(latest, "notes") : QString());
    });
}
