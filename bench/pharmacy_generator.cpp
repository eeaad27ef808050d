/*
 * Plays a synthetic pharmacy day by day into a database file, and describes or hashes such a file
 * afterwards. A plan says how many documents of each kind there are; the Generator spreads them
 * over the days, moves the overridden clock to the day being played and writes through the store.
 * One seeded random stream feeds all the draws, so adding, dropping or reordering a draw changes
 * the books that follow it. Invoices, cheques and instalments wait in queues until a later day
 * settles them.
 */
#include "pharmacy_generator.h"

#include "app/application/services/accounting_service.h"
#include "app/infrastructure/purchases/supplier_store.h"
#include "app/infrastructure/purchases/purchase_store.h"
#include "app/infrastructure/loans/loan_store.h"
#include "app/infrastructure/expenses/expense_store.h"
#include "app/infrastructure/checks/check_store.h"
#include "app/infrastructure/accounts/account_store.h"
#include "app/infrastructure/sales/sales_store.h"
#include "app/core/clock.h"
#include "app/core/local_dates.h"
#include "app/domain/records/account_records.h"
#include "app/domain/records/check_records.h"
#include "app/domain/records/expense_records.h"
#include "app/domain/records/loan_records.h"
#include "app/domain/records/purchase_records.h"
#include "app/domain/records/sales_records.h"
#include "app/domain/records/supplier_records.h"
#include "app/infrastructure/repositories/accounting_repository.h"
#include "app/infrastructure/sqlite_database.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QTime>

#include <algorithm>
#include <chrono>
#include <deque>
#include <list>
#include <map>
#include <memory>

GeneratorPlan full_plan() { return GeneratorPlan{}; }

// Suppliers and the transfer interval stay as they are, so k = 2 gives 240 months and 80000
// invoices over the same 200 suppliers, with twice the opening balances.
GeneratorPlan scaled_plan(int k)
{
    GeneratorPlan plan;
    plan.months *= k;
    plan.invoices *= k;
    plan.payments *= k;
    plan.cheques *= k;
    plan.expenses *= k;
    plan.loans *= k;
    plan.scale = k;
    return plan;
}

GeneratorPlan years_plan(int years)
{
    GeneratorPlan plan;
    const int whole = plan.months / 12;
    plan.months = 12 * years;
    // Multiplies before dividing, because years / whole alone would be 0 in integers. Two years
    // give 40000 * 2 / 10 = 8000 invoices and 50 * 2 / 10 = 10 loans.
    plan.invoices = plan.invoices * years / whole;
    plan.payments = plan.payments * years / whole;
    plan.cheques = plan.cheques * years / whole;
    plan.expenses = plan.expenses * years / whole;
    plan.loans = std::max(1, plan.loans * years / whole);
    return plan;
}

GeneratorPlan smoke_plan()
{
    return GeneratorPlan{.months = 2, .suppliers = 5, .invoices = 40, .payments = 60, .cheques = 20,
                         .expenses = 20, .loans = 1, .transfer_every_days = 7};
}

namespace {

// splitmix64: small, fast and the same on every platform.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : m_state(seed) {}
    std::uint64_t next()
    {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Both ends are included. high must not be below low: with high = low - 1 the divisor is zero,
    // so callers that index a list need at least one element in it.
    qint64 between(qint64 low, qint64 high) { return low + qint64(next() % std::uint64_t(high - low + 1)); }
    // A whole number of thousands of rials, as prices are.
    qint64 money(qint64 low, qint64 high) { return between(low / 1000, high / 1000) * 1000; }
    // Takes one number from the stream whatever the answer, so skipping the call through a short
    // circuit shifts the later draws.
    bool chance(int one_in) { return next() % std::uint64_t(one_in) == 0; }

private:
    std::uint64_t m_state;
};

// Spreads `total` events evenly over `days` days: how many fall on day `day`.
int due_on(int total, int days, int day)
{
    // The difference of two running totals makes the days add up to exactly `total`. With 40
    // events over 62 days, day 0 gives 40 / 62 - 0 = 0 and day 1 gives 80 / 62 - 0 = 1. The
    // products need 64 bits: 240000 payments times 14610 days is beyond an int.
    const qint64 before = qint64(total) * day / days;
    const qint64 through = qint64(total) * (day + 1) / days;
    return int(through - before);
}

// An invoice with its unpaid remainder. It waits either among the open invoices for payments in
// parts or in the map of invoices meant for cheques.
struct OpenInvoice {
    qint64 id = 0;
    qint64 remaining = 0;
    // Parts paid so far; once two are in, the next one takes the whole remainder.
    int payments = 0;
};

// A cheque waiting for its next status change on `date`.
struct PendingCheque {
    qint64 id = 0;
    // Compared with m_today as text, which works because these date texts sort in date order.
    QString date;
    QString next_status;
    // Kept apart from `date`, which holds the delivery day first and takes this value once the
    // cheque is delivered.
    QString due_date;
};

// The amounts are those of the store's own schedule, so one payment settles the instalment.
struct PendingInstallment {
    qint64 id = 0;
    QString due_date;
    qint64 principal = 0;
    qint64 interest = 0;
};

// create_suppliers takes indexes modulo 10, so this list has to keep ten words.
const char* const SUPPLIER_WORDS[] = {"پخش", "دارو", "طب", "سلامت", "آفتاب", "البرز", "زاگرس", "کیمیا", "مهر", "نوین"};
const char* const INSURERS[] = {"تامین اجتماعی", "سلامت", "نیروهای مسلح", "تکمیلی"};
// The order matters: the first bank is the measured account, and the first two receive the
// terminals' money. loan() draws an index from 0 to 3, so it needs four names here.
const char* const BANKS[] = {"ملت", "ملی", "صادرات", "تجارت"};

class Generator {
public:
    Generator(const QString& path, const GeneratorPlan& plan, std::uint64_t seed)
        : m_plan(plan), m_rng(seed)
    {
        // The plan is counted back from a fixed year: 120 months start at 1404 - 10 = 1394, and a
        // plan under twelve months starts in 1404 itself.
        const int first_year = LAST_YEAR_END - plan.months / 12;
        m_first_day = JALALI().dateFromParts(first_year, 1, 1);
        // The end date is the first day after the plan and is not played. Two months run from
        // 1404/1/1 up to 1404/3/1, which is 62 days.
        m_days = int(m_first_day.daysTo(JALALI().dateFromParts(first_year + plan.months / 12, plan.months % 12 + 1, 1)));
        // The clock is moved before the database is opened, so whatever reads it during the setup
        // sees the first day of the books and not the real date.
        set_day(0);
        m_db = std::make_shared<Database>(path);
        // The composition root sets the ledger up first, so every later write is posted by its triggers.
        AccountingService ledger(std::make_shared<AccountingRepository>(m_db), owner_guard());
    }

    // Accounts, suppliers and categories come first because the daily documents draw their ids
    // from these lists. The time taken covers the setup and the days, but not the final count of
    // movements.
    GeneratorResult run()
    {
        const auto started = std::chrono::steady_clock::now();
        create_accounts();
        create_suppliers();
        m_db->expenses().seed_expense_categories();
        ++m_result.operations;
        for (const ExpenseCategory& c : m_db->expenses().list_expense_categories()) m_categories.push_back(c.id);
        for (int day = 0; day < m_days; ++day) run_day(day);
        m_result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        // Drops the stamp of the last day, which would otherwise stay in force for the code that
        // runs after the generator.
        set_clock_override({});
        m_result.movements = m_db->read([](Connection& c) {
            return c.scalar_int(QStringLiteral("SELECT COUNT(*) FROM account_transactions")).value_or(0);
        });
        return m_result;
    }

private:
    // The one place that changes the day: the date, its text and the clock move together. The
    // lambda holds its own copy of the stamp, so it does not depend on the Generator staying
    // alive.
    void set_day(int day)
    {
        m_today_date = m_first_day.addDays(day);
        m_today = local_date_text(m_today_date);
        const QDateTime stamp(m_today_date, QTime(12, 0));
        set_clock_override([stamp] { return stamp; });
    }

    // New documents come before the settling steps. An invoice can be paid on the day it is
    // written, while a new loan's first instalment and a new cheque's delivery lie on later days
    // and are left waiting.
    void run_day(int day)
    {
        set_day(day);
        daily_sale();
        for (int i = due_on(m_plan.invoices, m_days, day); i > 0; --i) purchase_invoice();
        for (int i = due_on(m_plan.payments, m_days, day); i > 0; --i) invoice_payment();
        for (int i = due_on(m_plan.expenses, m_days, day); i > 0; --i) expense();
        for (int i = due_on(m_plan.loans, m_days, day); i > 0; --i) loan();
        pay_due_installments();
        change_due_cheques();
        // With an interval of 7 this holds on days 6, 13, 20 and so on. The test for a positive
        // interval comes first, since it guards the remainder against division by zero.
        if (m_plan.transfer_every_days > 0 && day % m_plan.transfer_every_days == m_plan.transfer_every_days - 1)
            transfer();
    }

    qint64 account(const QString& name, const char* type, qint64 opening, std::optional<qint64> linked = std::nullopt,
                   const QString& bank = QString())
    {
        ++m_result.operations;
        return m_db->accounts().create_account({.name = name, .account_type = QString::fromLatin1(type), .bank_name = bank,
                                     .linked_bank_account_id = linked, .opening_balance = opening});
    }

    void create_accounts()
    {
        m_result.cash_account_id = account(QStringLiteral("صندوق داروخانه"), "cash", 5'000'000'000 * m_plan.scale);
        // Banks are created before the terminals, which link to them by id. The ids are kept in
        // the order of BANKS, and daily_sale relies on terminal i belonging to bank i.
        for (const char* bank : BANKS) {
            const QString name = QStringLiteral("بانک ") + QString::fromUtf8(bank);
            m_result.bank_account_ids.push_back(account(name, "bank", 1'000'000'000'000 * m_plan.scale, std::nullopt, name));
        }
        m_result.measured_account_name = QStringLiteral("بانک ") + QString::fromUtf8(BANKS[0]);
        for (int i = 0; i < 2; ++i)
            m_terminals.push_back(account(QStringLiteral("کارتخوان %1").arg(i + 1), "pos", 0,
                                          m_result.bank_account_ids[std::size_t(i)]));
    }

    void create_suppliers()
    {
        // The word pair repeats after 100 suppliers, and the number keeps the names distinct. For
        // i = 23 the words are number 3 and number 2, the suffix is 24 and the term is 30 * (1 +
        // 2) = 90 days.
        for (int i = 0; i < m_plan.suppliers; ++i) {
            const QString name = QStringLiteral("%1 %2 %3")
                                     .arg(QString::fromUtf8(SUPPLIER_WORDS[i % 10]),
                                          QString::fromUtf8(SUPPLIER_WORDS[(i / 10) % 10]))
                                     .arg(i + 1);
            m_suppliers.push_back(m_db->suppliers().create_company({.name = name, .default_due_days = 30 * (1 + i % 3)}));
            ++m_result.operations;
        }
        m_result.supplier_id = m_suppliers.front();
    }

    qint64 bank() { return m_result.bank_account_ids[std::size_t(m_rng.between(0, qint64(BANKS_COUNT) - 1))]; }

    // One whole day: cash, a line on each terminal into its own bank, one insurer.
    void daily_sale()
    {
        // The four amounts and the insurer are drawn in separate statements, which fixes their
        // order in the random stream.
        const qint64 cash = m_rng.money(20'000'000, 150'000'000);
        const qint64 pos_a = m_rng.money(30'000'000, 200'000'000);
        const qint64 pos_b = m_rng.money(10'000'000, 100'000'000);
        const qint64 insurance = m_rng.money(5'000'000, 80'000'000);
        const QString insurer = QString::fromUtf8(INSURERS[m_rng.between(0, 3)]);
        const QString due = local_date_text(m_today_date.addDays(45));
        DailySaleValues values{.sale_date = m_today, .cash_sales = cash, .cash_account_id = m_result.cash_account_id};
        // The destinations repeat the links made in create_accounts: the first terminal pays into
        // the first bank, the second into the second.
        values.pos_lines = {{.account_id = m_terminals[0], .destination_account_id = m_result.bank_account_ids[0], .amount = pos_a},
                            {.account_id = m_terminals[1], .destination_account_id = m_result.bank_account_ids[1], .amount = pos_b}};
        values.insurance_lines = {{.insurer_name = insurer, .amount = insurance, .due_date = due}};
        m_db->sales().create_daily_sale(values);
        ++m_result.operations;
    }

    void purchase_invoice()
    {
        const qint64 total = m_rng.money(5'000'000, 120'000'000);
        const qint64 supplier = m_suppliers[std::size_t(m_rng.between(0, qint64(m_suppliers.size()) - 1))];
        const qint64 id = m_db->purchases().create_purchase_invoice({.company_id = supplier,
                                                         .invoice_number = QStringLiteral("F-%1").arg(++m_invoice_number),
                                                         .invoice_date = m_today,
                                                         .total_amount = total,
                                                         .due_days = 30});
        ++m_result.operations;
        // Zero-based number of this invoice; the counter was already raised above.
        const qint64 k = m_invoice_number - 1;
        // Picks the invoices settled by cheque, spread evenly by the same running totals as
        // due_on. With 20000 cheques for 40000 invoices, k = 0 compares 0 > 0 and k = 1 compares 1
        // > 0, so every second invoice is taken. A plan has as many cheques as invoices, hence the
        // cheque count serves as the invoice count.
        const bool by_cheque = qint64(m_plan.cheques) * (k + 1) / m_plan.invoices > qint64(m_plan.cheques) * k / m_plan.invoices;
        if (!by_cheque) {
            m_open_invoices.push_back({.id = id, .remaining = total});
            return;
        }
        // At most one invoice per supplier waits here. The second one completes the pair; one
        // still alone when the last day ends stays unpaid.
        const auto waiting = m_cheque_invoice.find(supplier);
        if (waiting == m_cheque_invoice.end()) {
            m_cheque_invoice.emplace(supplier, OpenInvoice{.id = id, .remaining = total});
            return;
        }
        // The plan is made before the erase because it reads the waiting invoice through a
        // reference into the map.
        cheque_plan(supplier, waiting->second, {.id = id, .remaining = total});
        m_cheque_invoice.erase(waiting);
    }

    // Two cheques over two invoices of one supplier, their whole remainder.
    void cheque_plan(qint64 supplier, const OpenInvoice& first, const OpenInvoice& second)
    {
        const qint64 total = first.remaining + second.remaining;
        // Half the total, cut to whole thousands; the second cheque takes the rest so that the two
        // cover the total exactly. A total of 7,001,000 splits into 3,500,000 and 3,501,000.
        const qint64 part = total / 2 / 1000 * 1000;
        const qint64 account = bank();
        CheckPlanValues values{.company_id = supplier, .account_id = account, .invoice_ids = {first.id, second.id}};
        for (int i = 0; i < 2; ++i)
            values.checks.push_back({.check_number = QStringLiteral("%1").arg(++m_cheque_number, 8, 10, QLatin1Char('0')),
                                     .due_date = local_date_text(m_today_date.addDays(30 * (i + 1))),
                                     .amount = i == 0 ? part : total - part});
        const qint64 plan = m_db->checks().create_check_plan(values);
        ++m_result.operations;
        // The store returns the id of the plan, so the cheques' own ids are read back. Ordering by
        // id keeps the queue, and with it the later draws, the same from run to run.
        m_db->read([&](Connection& c) {
            SQLite::Statement st =
                c.query(QStringLiteral("SELECT id, due_date FROM planned_checks WHERE plan_id = ? ORDER BY id"), plan);
            while (st.executeStep())
                m_cheques.push_back({.id = sql::int64(st, "id"), .date = local_date_text(m_today_date.addDays(1)),
                                     .next_status = QStringLiteral("delivered"),
                                     .due_date = sql::text(st, "due_date")});
        });
    }

    // Delivered the day after the plan, then cleared (one in forty returned) on the due date.
    void change_due_cheques()
    {
        // A cheque changes at most once in a pass: after delivery it moves on with its due date,
        // and after clearing or return it leaves the list.
        for (auto it = m_cheques.begin(); it != m_cheques.end();) {
            if (it->date > m_today) {
                ++it;
                continue;
            }
            CheckStatusDetails details;
            if (it->next_status == QLatin1String("delivered")) {
                details.delivery_date = m_today;
                details.recipient_name = QStringLiteral("نماینده شرکت");
            } else if (it->next_status == QLatin1String("cleared")) {
                details.clearance_date = m_today;
            } else {
                details.return_date = m_today;
            }
            m_db->checks().update_planned_check_status(it->id, it->next_status, details);
            ++m_result.operations;
            if (it->next_status != QLatin1String("delivered")) {
                it = m_cheques.erase(it);
                continue;
            }
            // The outcome is drawn at delivery, long before the due date on which it is applied.
            it->next_status = m_rng.chance(40) ? QStringLiteral("returned") : QStringLiteral("cleared");
            it->date = it->due_date;
            ++it;
        }
    }

    // Pays the oldest open invoice in two or three parts; a last part sometimes takes a discount.
    void invoice_payment()
    {
        // The payment is dropped when nothing is open, so the plan's number of payments is an
        // upper limit.
        if (m_open_invoices.empty()) return;
        // Picks among the first eight entries at most. New invoices join at the back, so these are
        // the oldest still open.
        const std::size_t pick = std::size_t(m_rng.between(0, qint64(std::min<std::size_t>(m_open_invoices.size(), 8)) - 1));
        OpenInvoice& inv = m_open_invoices[pick];
        // The last part comes after two earlier ones, by a one in eight chance, or when less than
        // 2,000,000 is left.
        const bool last = inv.payments >= 2 || m_rng.chance(8) || inv.remaining < 2'000'000;
        const bool discounted = last && m_rng.chance(10);
        // Other parts take 45 percent cut to thousands. From 10,000,000 the parts are 4,500,000,
        // then 2,475,000, and the third takes the remaining 3,025,000.
        const qint64 amount = last ? inv.remaining : (inv.remaining * 45 / 100) / 1000 * 1000;
        const bool by_cash = amount < 20'000'000 && m_rng.chance(3);
        // A discount is given on a last part, where the amount is the whole remainder and is
        // marked as the settlement total. It is therefore subtracted in full below and closes the
        // invoice.
        m_db->purchases().create_invoice_payment({.invoice_id = inv.id,
                                      .account_id = by_cash ? m_result.cash_account_id : bank(),
                                      .payment_method = by_cash ? QStringLiteral("cash") : QStringLiteral("bank_transfer"),
                                      .amount = amount,
                                      .discount_percent = discounted ? 2.0 : 0.0,
                                      .payment_date = m_today,
                                      .amount_is_settlement_total = discounted});
        ++m_result.operations;
        inv.remaining -= amount;
        ++inv.payments;
        // Has to stay last, because the erase ends the life of the entry that `inv` refers to.
        if (inv.remaining <= 0) m_open_invoices.erase(m_open_invoices.begin() + std::ptrdiff_t(pick));
    }

    void expense()
    {
        const bool by_cash = m_rng.chance(3);
        m_db->expenses().create_expense({.category_id = m_categories[std::size_t(m_rng.between(0, qint64(m_categories.size()) - 1))],
                              .account_id = by_cash ? m_result.cash_account_id : bank(),
                              .amount = m_rng.money(500'000, 40'000'000),
                              .expense_date = m_today,
                              .description = QStringLiteral("هزینه شماره %1").arg(++m_expense_number)});
        ++m_result.operations;
    }

    void loan()
    {
        // One to three years of monthly instalments. The lender and the receiving bank are drawn
        // separately and may differ.
        const qint64 count = m_rng.between(12, 36);
        const qint64 principal = m_rng.money(500'000'000, 5'000'000'000);
        const qint64 id = m_db->loans().create_loan({.lender = QStringLiteral("بانک ") + QString::fromUtf8(BANKS[m_rng.between(0, 3)]),
                                             .contract_number = QStringLiteral("L-%1").arg(++m_loan_number),
                                             .received_date = m_today,
                                             .principal_amount = principal,
                                             .interest_amount = principal * 23 / 100,
                                             .installment_count = count,
                                             .first_due_date = add_months_local(m_today, 1),
                                             .destination_account_id = bank()});
        ++m_result.operations;
        // The instalments are read back because the store splits the loan; paying its own figures
        // leaves no rounding remainder.
        for (const LoanInstallment& i : m_db->loans().list_loan_installments(id))
            m_installments.push_back({.id = i.id, .due_date = i.due_date, .principal = i.principal_due,
                                      .interest = i.interest_due});
    }

    void pay_due_installments()
    {
        // An instalment is paid in full on the first day that reaches its due date. Those due
        // after the last day stay unpaid in the file.
        for (auto it = m_installments.begin(); it != m_installments.end();) {
            if (it->due_date > m_today) {
                ++it;
                continue;
            }
            m_db->loans().pay_loan_installment(it->id, {.payment_date = m_today, .principal_amount = it->principal,
                                                .interest_amount = it->interest, .account_id = bank()});
            ++m_result.operations;
            it = m_installments.erase(it);
        }
    }

    // Carries cash takings to a bank; about half of the transfers bear a fee.
    void transfer()
    {
        m_db->accounts().create_account_transfer({.source_account_id = m_result.cash_account_id,
                                       .destination_account_id = bank(),
                                       .amount = m_rng.money(50'000'000, 200'000'000),
                                       .fee_amount = m_rng.chance(2) ? 12'000 : 0,
                                       .transfer_date = m_today});
        ++m_result.operations;
    }

    // A ten-year plan runs from the first day of 1394; larger ones start earlier.
    static constexpr int LAST_YEAR_END = 1404;
    static constexpr std::size_t BANKS_COUNT = std::size(BANKS);

    GeneratorPlan m_plan;
    Rng m_rng;
    std::shared_ptr<Database> m_db;
    QDate m_first_day;
    int m_days = 0;
    QDate m_today_date;
    QString m_today;
    GeneratorResult m_result;
    std::vector<qint64> m_terminals;
    std::vector<qint64> m_suppliers;
    std::vector<qint64> m_categories;
    // Oldest at the front, the end from which invoice_payment picks.
    std::deque<OpenInvoice> m_open_invoices;
    std::vector<PendingInstallment> m_installments;
    std::map<qint64, OpenInvoice> m_cheque_invoice;  // by supplier, waiting for a second one
    std::list<PendingCheque> m_cheques;
    int m_cheque_number = 0;
    // Also decides which invoices go to cheques, so it must rise by one for each invoice.
    int m_invoice_number = 0;
    int m_expense_number = 0;
    int m_loan_number = 0;
};

}  // namespace

GeneratorResult generate_pharmacy(const QString& path, const GeneratorPlan& plan, std::uint64_t seed)
{
    // The journal files go too, since SQLite could otherwise take a leftover one as belonging to
    // the new database.
    for (const char* suffix : {"", "-wal", "-shm"}) QFile::remove(path + QString::fromLatin1(suffix));
    return Generator(path, plan, seed).run();
}

GeneratorResult describe_pharmacy(const QString& path)
{
    const Database db(path);
    GeneratorResult result;
    for (const Account& a : db.accounts().list_accounts()) {
        // The first cash account wins, as the generator creates a single one.
        if (a.account_type == QLatin1String("cash") && result.cash_account_id == 0) result.cash_account_id = a.id;
        if (a.account_type == QLatin1String("bank")) result.bank_account_ids.push_back(a.id);
    }
    // Rising ids restore the order of creation, which puts the measured bank first as in a fresh
    // result.
    std::sort(result.bank_account_ids.begin(), result.bank_account_ids.end());
    result.measured_account_name = QStringLiteral("بانک ") + QString::fromUtf8(BANKS[0]);
    db.read([&](Connection& c) {
        result.supplier_id = c.scalar_int(QStringLiteral("SELECT MIN(id) FROM companies")).value_or(0);
        result.movements = c.scalar_int(QStringLiteral("SELECT COUNT(*) FROM account_transactions")).value_or(0);
    });
    return result;
}

QByteArray content_digest(const QString& path)
{
    // The order of the tables is part of the digest, so moving or adding a name changes the result
    // for the same books.
    static const char* const TABLES[] = {
        "accounts",         "account_transactions", "account_transfers", "companies",          "purchase_invoices",
        "invoice_payments", "check_plans",          "planned_checks",    "planned_check_allocations",
        "check_status_history", "expenses",         "expense_history",   "loans",              "loan_installments",
        "loan_payments",    "daily_sales",          "daily_sale_pos_lines", "insurance_receivables"};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    Connection c(path, nullptr);
    for (const char* table : TABLES) {
        SQLite::Statement st = c.prepare(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(sql::quote_identifier(QString::fromLatin1(table))));
        while (st.executeStep()) {
            for (int i = 0; i < st.getColumnCount(); ++i) {
                const SQLite::Column column = st.getColumn(i);
                hash.addData(QByteArrayView(static_cast<const char*>(column.getBlob()), column.getBytes()));
                // The separator keeps neighbouring values apart: without it \"1\", \"23\" and
                // \"12\", \"3\" would hash alike. A NULL adds no bytes of its own and so counts
                // like an empty text.
                hash.addData(QByteArrayView("\x1f", 1));
            }
        }
    }
    return hash.result().toHex();
}

// Builds a session without any login, with the owner role and user id 1.
AccessGuard owner_guard()
{
    return AccessGuard(std::make_shared<const UserSession>(
        UserSession{.user_id = 1, .username = QStringLiteral("generator"), .role = QStringLiteral("owner")}));
}
