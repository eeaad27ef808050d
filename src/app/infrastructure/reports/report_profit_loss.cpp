// Managerial profit and loss: net sales against the expenses that count in profit and loss.
#include "app/infrastructure/reports/report_store.h"
#include "app/domain/stored_words.h"

#include "app/domain/expense_types.h"
#include "app/domain/records/report_records.h"
#include "app/domain/report_rules.h"
#include "app/infrastructure/reports/report_reads.h"

#include <QHash>

#include <map>
#include <optional>
#include <vector>

namespace {

using reports::DateMemo;

const QString LIMITATION = QStringLiteral(
    "بهای کالای فروشرفته و تغییر موجودی ثبت نمیشود؛ بنابراین این نتیجه، سود خالص حسابداری نیست و فقط نتیجه مدیریتی قبل "
    "از بهای کالا است.");
const QString RECOGNITION_NOTE = QStringLiteral(
    "فروش بیمه در تاریخ فروش شناسایی شده است، حتی اگر وجه آن بعداً دریافت شود. هزینهها در تاریخ ثبت یا پرداخت گزارش "
    "میشوند.");
const QString DISCOUNT_NOTE = QStringLiteral(
    "تخفیف نقدی خرید برای اطلاع نمایش داده میشود و تا زمان محاسبه بهای کالا، جداگانه به درآمد دوره اضافه نمیشود.");

using Month = std::pair<int, int>;

// Finds the row of a key or appends one. The index holds positions rather than pointers, because
// push_back may move the vector's storage; for the same reason the returned reference must not be
// used after another row is added to the same vector.
KeyedAmountRow& keyed(std::vector<KeyedAmountRow>& rows, QHash<QString, size_t>& index, const QString& key)
{
    auto it = index.find(key);
    if (it == index.end()) {
        // The size is taken before the push, so it is the position the new row is about to fill:
        // the third distinct key gets 2.
        it = index.insert(key, rows.size());
        rows.push_back({.key = key, .name = expense_type_label(key)});
    }
    return rows[*it];
}

}  // namespace

// Every source is read on one connection and each amount is put where it belongs: profit and loss
// rows, excluded rows, the unclassified totals or the figures shown for information. Ranking,
// totals, ratios and month results follow only when the last amount has been added, since they are
// derived from those rows.
ProfitLossReport ReportStore::managerial_profit_loss(const QString& date_from, const QString& date_to) const
{
    const reports::PeriodKeys period = reports::period_keys(date_from, date_to);
    const reports::PeriodTexts texts = reports::period_texts(period);
    return read([&](Connection& c) {
        DateMemo memo;
        ProfitLossReport r;
        r.date_from = date_from;
        r.date_to = date_to;
        r.limitation = LIMITATION;
        r.recognition_note = RECOGNITION_NOTE;
        r.discount_note = DISCOUNT_NOTE;
        // Ordered by year, then month, so the loop at the end writes the months in calendar order.
        // A month gets its row on first use, so one with expenses but no sales appears too.
        std::map<Month, ProfitLossMonthRow> months;
        // BETWEEN compares texts, so a stored text can sort inside the range without being a day
        // of the period. This second check gives null for it, and each loop below passes over such
        // a row. It holds references to memo and period, which must outlive it.
        const reports::PeriodDays in_period{memo, period};

        // Sums are made in SQL by date rather than for the whole period, because each date still
        // has to pass in_period and be assigned to its month.
        Connection::Kept sales = c.kept_query(
            QStringLiteral("SELECT sale_date, SUM(cash_sales), SUM(pos_sales), SUM(insurance_sales), SUM(discounts),"
                           " SUM(returns_amount) FROM daily_sales WHERE sale_date BETWEEN ?1 AND ?2 GROUP BY sale_date"),
            texts.from, texts.to);
        while (sales->executeStep()) {
            const LocalDateKey* day = in_period(reports::raw_text(*sales, 0));
            if (!day) continue;
            const qint64 cash = sql::int64(*sales, 1), pos = sql::int64(*sales, 2), insurance = sql::int64(*sales, 3);
            const qint64 returns = sql::int64(*sales, 5);
            r.cash_sales += cash;
            r.pos_sales += pos;
            r.insurance_sales += insurance;
            r.sales_discounts += sql::int64(*sales, 4);
            r.sales_returns += returns;
            ProfitLossMonthRow& month = months[{day->year, day->month}];
            month.gross_sales += cash + pos + insurance;
            month.returns += returns;
        }
        // Sales discounts are reported but not subtracted here; only returns lower net sales. With
        // cash 100, pos 50, insurance 30, discounts 10 and returns 20, gross is 180 and net is
        // 160.
        r.gross_sales = r.cash_sales + r.pos_sales + r.insurance_sales;
        r.net_sales = r.gross_sales - r.sales_returns;

        QHash<QString, size_t> type_index, excluded_index, category_index;
        // Where an expense of a type and category counts: few of them, each worked out once.
        struct ExpenseClass {
            std::vector<KeyedAmountRow>* rows;  // null for the unclassified
            // Positions, as in keyed: the vectors can still grow after a class has been worked
            // out, which would leave pointers to rows dangling.
            size_t row = 0;
            std::optional<size_t> category;  // those that count in profit and loss
        };
        // Besides giving the class, this creates the rows it points to, so a type is listed even
        // when its amounts come to zero. Categories are matched by name, so two categories of the
        // same name share one row.
        auto expense_class = [&](const QString& stored_type, const QString& category) {
            const QString type = reports::expense_type_key(stored_type);
            if (reports::affects_profit(type)) {
                keyed(r.expense_type_rows, type_index, type);
                auto it = category_index.find(category);
                if (it == category_index.end()) {
                    it = category_index.insert(category, r.category_rows.size());
                    r.category_rows.push_back({.name = category});
                }
                // The call to keyed above has put the type in the index, so value() cannot fall
                // back to its default of 0, which would point at the first row.
                return ExpenseClass{&r.expense_type_rows, type_index.value(type), *it};
            }
            // Unclassified expenses get no row in either list, so they enter neither
            // total_pnl_expenses nor excluded_total and show up only in their own count and
            // amount.
            if (type == UNCLASSIFIED_EXPENSE_TYPE) return ExpenseClass{nullptr};
            keyed(r.excluded_rows, excluded_index, type);
            return ExpenseClass{&r.excluded_rows, excluded_index.value(type)};
        };
        auto add_expense = [&](const ExpenseClass& kind, qint64 count, qint64 amount, const LocalDateKey& day) {
            if (!kind.rows) {
                r.unclassified_count += count;
                r.unclassified_amount += amount;
                return;
            }
            KeyedAmountRow& row = (*kind.rows)[kind.row];
            row.count += count;
            row.amount += amount;
            // Excluded kinds end here. An excluded expense of 500 changes only its type row, while
            // one that counts in profit and loss adds 500 to its type row, its category row and
            // its month.
            if (!kind.category) return;
            r.category_rows[*kind.category].count += count;
            r.category_rows[*kind.category].amount += amount;
            months[{day.year, day.month}].pnl_expenses += amount;
        };
        // The left join keeps expenses without a category, whose name becomes the empty text. The
        // constant 1 is the count that add_expense receives for each row.
        Connection::Kept expenses = c.kept_query(
            QStringLiteral("SELECT e.expense_date, e.accounting_type, COALESCE(c.name, ''), 1, e.amount"
                           " FROM expenses e LEFT JOIN expense_categories c ON c.id = e.category_id"
                           " WHERE e.status = 'active' AND e.expense_date BETWEEN ?1 AND ?2"),
            texts.from, texts.to);
        reports::TextMemo types, categories;
        // Keyed by the addresses of the memos' texts, not their contents, which spares comparing
        // strings for each row. It depends on those texts staying in place while the map is used:
        // an address reused for another text would bring back the wrong class.
        std::map<std::pair<const QString*, const QString*>, ExpenseClass> classes;
        while (expenses->executeStep())
            if (const LocalDateKey* day = in_period(reports::raw_text(*expenses, 0))) {
                const QString& type = types.text(*expenses, 1);
                const QString& category = categories.text(*expenses, 2);
                auto it = classes.find({&type, &category});
                if (it == classes.end()) it = classes.emplace(std::pair{&type, &category}, expense_class(type, category)).first;
                add_expense(it->second, sql::int64(*expenses, 3), sql::int64(*expenses, 4), *day);
            }
        // Fees live in the transfers table, so the query above does not see them. They are
        // classified directly, not through classes, because their texts belong to a temporary list
        // and not to the memos.
        for (const ExpenseReportRow& fee : reports::transfer_fee_expenses(c, texts))
            if (const LocalDateKey* day = in_period(fee.expense.expense_date.toUtf8().toStdString()))
                add_expense(expense_class(fee.expense.accounting_type, fee.expense.category_name), 1, fee.expense.amount, *day);

        qint64 interest = 0, interest_count = 0, principal = 0, principal_count = 0;
        Connection::Kept loans = c.kept_query(
            QStringLiteral("SELECT payment_date, principal_amount, interest_amount FROM loan_payments"
                           " WHERE payment_date BETWEEN ?1 AND ?2"),
            texts.from, texts.to);
        while (loans->executeStep()) {
            const LocalDateKey* day = in_period(reports::raw_text(*loans, 0));
            if (!day) continue;
            const qint64 p = sql::int64(*loans, 1), i = sql::int64(*loans, 2);
            principal += p;
            interest += i;
            // Each part is counted only when it is positive: a payment of 900 principal and 0
            // interest raises principal_count but not interest_count.
            principal_count += p > 0;
            interest_count += i > 0;
            ProfitLossMonthRow& month = months[{day->year, day->month}];
            month.loan_interest += i;
            // The month's loan_interest is a part of its pnl_expenses, not an addition to it. Of a
            // payment of 900 principal and 100 interest, only the 100 lowers the month's result.
            month.pnl_expenses += i;
        }
        // Stored expenses may already have made this row, so the interest is added to it. No
        // category receives it, so the category amounts can come to less than total_pnl_expenses.
        if (interest > 0) {
            KeyedAmountRow& row = keyed(r.expense_type_rows, type_index, expense_type::LOAN_INTEREST);
            row.count += interest_count;
            row.amount += interest;
        }
        // Repaid principal is listed among the excluded amounts, so it reaches excluded_total but
        // no month and no result.
        if (principal > 0) {
            KeyedAmountRow& row = keyed(r.excluded_rows, excluded_index, expense_type::LOAN_PRINCIPAL);
            row.count += principal_count;
            row.amount += principal;
        }

        qint64 withdrawn = 0, withdrawals = 0;
        Connection::Kept owners = c.kept_query(
            QStringLiteral("SELECT withdrawal_date, COUNT(*), SUM(amount) FROM owner_withdrawals"
                           " WHERE status = 'active' AND withdrawal_date BETWEEN ?1 AND ?2 GROUP BY withdrawal_date"),
            texts.from, texts.to);
        // The day matters only as a check here: withdrawals are excluded from profit and loss, so
        // they are not spread over months.
        while (owners->executeStep())
            if (in_period(reports::raw_text(*owners, 0))) {
                withdrawals += sql::int64(*owners, 1);
                withdrawn += sql::int64(*owners, 2);
            }
        if (withdrawn > 0) {
            KeyedAmountRow& row = keyed(r.excluded_rows, excluded_index, expense_type::OWNER_WITHDRAWAL);
            row.count += withdrawals;
            row.amount += withdrawn;
        }

        // The purchase discount and the purchase total are for information: nothing below uses
        // them in the result.
        Connection::Kept discounts = c.kept_query(
            QStringLiteral("SELECT payment_date, SUM(discount_amount) FROM invoice_payments"
                           " WHERE payment_date BETWEEN ?1 AND ?2 GROUP BY payment_date"),
            texts.from, texts.to);
        while (discounts->executeStep())
            if (in_period(reports::raw_text(*discounts, 0))) r.purchase_discount += sql::int64(*discounts, 1);
        Connection::Kept invoices = c.kept_query(
            QStringLiteral("SELECT invoice_date, SUM(total_amount) FROM purchase_invoices"
                           " WHERE invoice_date BETWEEN ?1 AND ?2 GROUP BY invoice_date"),
            texts.from, texts.to);
        while (invoices->executeStep())
            if (in_period(reports::raw_text(*invoices, 0))) r.purchase_total += sql::int64(*invoices, 1);

        // Ranking may reorder the rows, which makes the positions in the three indexes and in
        // classes useless. Nothing may be added through them from here on, and type_amount
        // searches by key instead.
        reports::rank_by_amount(r.expense_type_rows);
        reports::rank_by_amount(r.category_rows);
        reports::rank_by_amount(r.excluded_rows);
        auto type_amount = [&](QLatin1String key) {
            for (const KeyedAmountRow& row : r.expense_type_rows)
                if (row.key == key) return row.amount;
            return qint64(0);
        };
        r.operating_expenses = type_amount(expense_type::OPERATING);
        r.tax_expenses = type_amount(expense_type::TAX_EXPENSE);
        r.penalty_expenses = type_amount(expense_type::PENALTY_DAMAGE);
        r.loan_interest_expense = type_amount(expense_type::LOAN_INTEREST);
        // The sum runs over all rows, not the four amounts above, so any other type that affects
        // profit is included as well.
        for (const KeyedAmountRow& row : r.expense_type_rows) r.total_pnl_expenses += row.amount;
        for (const KeyedAmountRow& row : r.excluded_rows) r.excluded_total += row.amount;
        r.managerial_result_before_cogs = r.net_sales - r.total_pnl_expenses;
        r.expense_ratio = reports::share(r.total_pnl_expenses, r.net_sales);
        r.result_margin = reports::share(r.managerial_result_before_cogs, r.net_sales);
        // Returns are negated so that the four rows add up to net sales: 100 + 50 + 30 - 20 = 160.
        r.revenue_rows = {{QStringLiteral("فروش نقدی"), r.cash_sales},
                          {QStringLiteral("فروش کارتخوان"), r.pos_sales},
                          {QStringLiteral("فروش بیمه"), r.insurance_sales},
                          {QStringLiteral("کسر: مرجوعی فروش"), -r.sales_returns}};
        // Each amount in a profit and loss type row was also added to a month, so the month
        // results add up to the period's result as long as the interest total is not negative.
        for (auto& [ym, month] : months) {
            month.month = reports::month_label(ym.first, ym.second);
            month.net_sales = month.gross_sales - month.returns;
            month.result = month.net_sales - month.pnl_expenses;
            r.month_rows.push_back(month);
        }
        return r;
    });
}
