// The daily sales of a period: totals, cash control and their breakdowns.
#include "app/infrastructure/reports/report_store.h"

#include "app/domain/records/report_records.h"
#include "app/domain/report_rules.h"
#include "app/infrastructure/reports/report_reads.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

namespace {

using reports::DateMemo;

const QString WHOLE_DAY_SHIFT = QStringLiteral("فروش روزانه بدون شیفت");
const QString UNKNOWN_TERMINAL = QStringLiteral("کارتخوان نامشخص");
const QString UNKNOWN_DESTINATION = QStringLiteral("حساب مقصد نامشخص");
const QString LEGACY_DESTINATION = QStringLiteral("ثبت قدیمی");
const QString NAME_SEPARATOR = QStringLiteral("، ");

const char* const PERIOD_SALES =
    "SELECT id, sale_date, is_shift, shift_name, operator_name, start_time, end_time, opening_cash, cash_sales,"
    " pos_sales, insurance_sales, discounts, returns_amount, closing_cash, pos_account_id"
    " FROM daily_sales WHERE sale_date BETWEEN ?1 AND ?2 ORDER BY sale_date, id";

// A period's card-terminal lines and insurance claims, by the date index and
// the index of their sale; the account names come from the few accounts read once.
const char* const PERIOD_POS_LINES =
    "SELECT l.daily_sale_id, l.account_id, l.destination_account_id, l.amount"
    " FROM daily_sale_pos_lines l JOIN daily_sales s ON s.id = l.daily_sale_id"
    " WHERE s.sale_date BETWEEN ?1 AND ?2 ORDER BY l.id";

const char* const SALES_PERIOD_CLAIMS =
    "SELECT r.daily_sale_id, r.insurer_name, r.amount, r.received_amount"
    " FROM insurance_receivables r JOIN daily_sales s ON s.id = r.daily_sale_id"
    " WHERE s.sale_date BETWEEN ?1 AND ?2 ORDER BY r.id";

// The same rows of every sale in stored order, for a period that holds most
// sales: those of the sales outside it are passed over, with no search of the
// sale for each row.
const char* const EVERY_POS_LINE =
    "SELECT daily_sale_id, account_id, destination_account_id, amount FROM daily_sale_pos_lines ORDER BY id";

const char* const EVERY_CLAIM =
    "SELECT daily_sale_id, insurer_name, amount, received_amount FROM insurance_receivables ORDER BY id";

// Ids count the sales from the first: a period with at least half as many
// sales as the last id holds most of them.
const char* const LAST_SALE_ID = "SELECT MAX(id) FROM daily_sales";

// The name of an account without a row, as the join read it.
const QString NAMELESS_ACCOUNT = QString::fromUtf8("", 0);

std::optional<qint64> opt_id(const SQLite::Statement& st, int column)
{
    if (st.getColumn(column).isNull()) return std::nullopt;
    return sql::int64(st, column);
}

// A sale of the period with what the report reads of it; the texts many
// sales repeat (shifts, operators, times) are shared rather than made again for each.
DailySale read_sale(const SQLite::Statement& st, reports::TextMemo& texts)
{
    return {.id = sql::int64(st, 0),
            .sale_date = sql::text(st, 1),
            .is_shift = sql::int64(st, 2) != 0,
            .shift_name = texts.text(st, 3),
            .operator_name = texts.text(st, 4),
            .start_time = texts.text(st, 5),
            .end_time = texts.text(st, 6),
            .opening_cash = sql::int64(st, 7),
            .cash_sales = sql::int64(st, 8),
            .pos_sales = sql::int64(st, 9),
            .insurance_sales = sql::int64(st, 10),
            .discounts = sql::int64(st, 11),
            .returns_amount = sql::int64(st, 12),
            .closing_cash = sql::int64(st, 13),
            .pos_account_id = opt_id(st, 14)};
}

QString joined(const std::set<QString>& names)
{
    if (names.empty()) return QStringLiteral("—");
    return QStringList(names.begin(), names.end()).join(NAME_SEPARATOR);
}

// A card-terminal line of a sale, read to sum the sales by terminal.
struct PosLine {
    qint64 account_id = 0;
    std::optional<qint64> destination_account_id;
    qint64 amount = 0;
    QString account_name;
    std::optional<QString> destination_account_name;
};

struct Claim {
    QString insurer_name;
    qint64 amount = 0;
    qint64 received = 0;
};

// A sale with the lines its sums need; only the record stays in the report.
struct DatedSale {
    LocalDateKey day;
    DailySale sale;
    std::vector<PosLine> pos_lines;
    std::vector<Claim> claims;
};

struct TerminalDay {
    TerminalDayRow row;
    std::set<QString> shifts;
    std::set<QString> operators;
};

struct ShiftGroup {
    SalesShiftRow row;
    std::set<QString> operators;
};

template <class Row>
Row& named_row(std::vector<Row>& rows, QHash<QString, size_t>& index, const QString& name)
{
    auto it = index.find(name);
    if (it == index.end()) {
        it = index.insert(name, rows.size());
        rows.push_back(Row{});
        rows.back().name = name;
    }
    return rows[*it];
}

}  // namespace

SalesReport ReportStore::sales_report(const QString& date_from, const QString& date_to) const
{
    const reports::PeriodKeys period = reports::period_keys(date_from, date_to);
    const reports::PeriodTexts texts = reports::period_texts(period);
    return read([&](Connection& c) {
        DateMemo memo;
        SalesReport r;
        r.date_from = date_from;
        r.date_to = date_to;

        std::vector<DatedSale> sales;
        QHash<qint64, size_t> sale_index;
        reports::TextMemo shared;
        Connection::Kept st = c.kept_query(QString::fromUtf8(PERIOD_SALES), texts.from, texts.to);
        while (st->executeStep()) {
            DailySale sale = read_sale(*st, shared);
            const LocalDateKey* day = memo.key(reports::raw_text(*st, 1));
            if (!reports::in_period(day, period)) continue;
            sale_index.insert(sale.id, sales.size());
            sales.push_back({.day = *day, .sale = std::move(sale)});
        }
        const QHash<qint64, QString> accounts = sales.empty() ? QHash<qint64, QString>() : reports::account_names(c);
        const bool most = !sales.empty() && c.scalar_int(QString::fromUtf8(LAST_SALE_ID)).value_or(0) <= 2 * qint64(sales.size());
        auto period_rows = [&](const char* every, const char* indexed) {
            return most ? c.kept_query(QString::fromUtf8(every))
                        : c.kept_query(QString::fromUtf8(indexed), texts.from, texts.to);
        };
        auto account_name = [&](qint64 id) -> const QString& {
            auto it = accounts.constFind(id);
            return it == accounts.constEnd() || it->isNull() ? NAMELESS_ACCOUNT : *it;
        };
        Connection::Kept lines = period_rows(EVERY_POS_LINE, PERIOD_POS_LINES);
        while (!sales.empty() && lines->executeStep()) {
            auto it = sale_index.find(sql::int64(*lines, 0));
            if (it == sale_index.end()) continue;
            PosLine line{.account_id = sql::int64(*lines, 1),
                         .destination_account_id = opt_id(*lines, 2),
                         .amount = sql::int64(*lines, 3)};
            line.account_name = account_name(line.account_id);
            if (line.destination_account_id && accounts.contains(*line.destination_account_id))
                line.destination_account_name = account_name(*line.destination_account_id);
            sales[*it].pos_lines.push_back(std::move(line));
        }
        Connection::Kept claims = period_rows(EVERY_CLAIM, SALES_PERIOD_CLAIMS);
        while (!sales.empty() && claims->executeStep()) {
            auto it = sale_index.find(sql::int64(*claims, 0));
            if (it == sale_index.end()) continue;
            sales[*it].claims.push_back(
                {.insurer_name = shared.text(*claims, 1), .amount = sql::int64(*claims, 2), .received = sql::int64(*claims, 3)});
        }

        std::map<LocalDateKey, SalesDayRow> days;
        std::vector<ShiftGroup> shifts;
        QHash<QString, size_t> shift_index;
        QHash<QString, size_t> pos_index, insurer_index;
        std::map<std::tuple<LocalDateKey, qint64, qint64>, TerminalDay> terminal_days;

        for (DatedSale& d : sales) {
            const DailySale& s = d.sale;
            SaleRecord rec{.sale = {.is_shift = s.is_shift,
                                    .shift_name = s.shift_name,
                                    .operator_name = s.operator_name,
                                    .start_time = s.start_time,
                                    .end_time = s.end_time,
                                    .cash_sales = s.cash_sales,
                                    .pos_sales = s.pos_sales,
                                    .insurance_sales = s.insurance_sales,
                                    .closing_cash = s.closing_cash}};
            rec.net_sales = s.cash_sales + s.pos_sales + s.insurance_sales - s.returns_amount;
            rec.expected_cash = s.opening_cash + s.cash_sales - s.returns_amount;
            rec.cash_difference = s.closing_cash - rec.expected_cash;

            r.cash_sales += s.cash_sales;
            r.pos_sales += s.pos_sales;
            r.insurance_sales += s.insurance_sales;
            r.discounts += s.discounts;
            r.returns += s.returns_amount;
            r.record_count += 1;
            if (s.is_shift) r.shift_record_count += 1;
            r.cash_difference += rec.cash_difference;
            if (rec.cash_difference < 0) r.cash_shortage += -rec.cash_difference;
            else r.cash_excess += rec.cash_difference;

            const QString shift_name = s.is_shift ? s.shift_name.trimmed() : WHOLE_DAY_SHIFT;
            const QString operator_name = s.operator_name.trimmed();
            auto sit = shift_index.find(shift_name);
            if (sit == shift_index.end()) {
                sit = shift_index.insert(shift_name, shifts.size());
                shifts.push_back({SalesShiftRow{.name = shift_name}, {}});
            }
            ShiftGroup& shift = shifts[*sit];
            shift.row.record_count += 1;
            shift.row.cash += s.cash_sales;
            shift.row.pos += s.pos_sales;
            shift.row.insurance += s.insurance_sales;
            shift.row.net += rec.net_sales;
            shift.row.cash_difference += rec.cash_difference;
            if (!operator_name.isEmpty()) shift.operators.insert(operator_name);

            auto add_terminal_day = [&](qint64 terminal, qint64 destination, const QString& terminal_name,
                                        const QString& destination_name, qint64 amount) {
                auto [it, created] = terminal_days.try_emplace({d.day, terminal, destination});
                TerminalDay& td = it->second;
                if (created)
                    td.row = {.date = s.sale_date,
                              .terminal_name = terminal_name,
                              .destination_account_name = destination_name,
                              .date_key = d.day};
                td.row.count += 1;
                td.row.amount += amount;
                if (!s.shift_name.trimmed().isEmpty()) td.shifts.insert(s.shift_name.trimmed());
                if (!operator_name.isEmpty()) td.operators.insert(operator_name);
            };
            if (!d.pos_lines.empty()) {
                for (const PosLine& line : d.pos_lines) {
                    const QString name = line.destination_account_id
                                             ? line.account_name + QStringLiteral(" ← ") +
                                                   line.destination_account_name.value_or(QString())
                                             : line.account_name;
                    CountAmountRow& pos = named_row(r.pos_rows, pos_index, name);
                    pos.count += 1;
                    pos.amount += line.amount;
                    add_terminal_day(line.account_id, line.destination_account_id.value_or(0), line.account_name,
                                     line.destination_account_id ? line.destination_account_name.value_or(QString())
                                                                 : UNKNOWN_DESTINATION,
                                     line.amount);
                }
            } else if (s.pos_sales != 0 && s.pos_account_id) {
                const QString name = accounts.value(*s.pos_account_id, UNKNOWN_TERMINAL);
                CountAmountRow& pos = named_row(r.pos_rows, pos_index, name);
                pos.count += 1;
                pos.amount += s.pos_sales;
                add_terminal_day(*s.pos_account_id, 0, name, LEGACY_DESTINATION, s.pos_sales);
            }
            for (const Claim& claim : d.claims) {
                SalesInsurerRow& insurer = named_row(r.insurer_rows, insurer_index, claim.insurer_name);
                insurer.count += 1;
                insurer.amount += claim.amount;
                insurer.received += claim.received;
            }
            d.pos_lines = {};
            d.claims = {};

            SalesDayRow& day = days[d.day];
            if (day.records.empty()) day.date = s.sale_date;
            day.cash += s.cash_sales;
            day.pos += s.pos_sales;
            day.insurance += s.insurance_sales;
            day.discounts += s.discounts;
            day.returns += s.returns_amount;
            day.net += rec.net_sales;
            day.cash_difference += rec.cash_difference;
            day.shift_count += 1;
            day.records.push_back(std::move(rec));
        }
        sales = {};

        r.net_sales = r.cash_sales + r.pos_sales + r.insurance_sales - r.returns;
        r.day_count = qint64(days.size());
        r.daily_average = reports::average_amount(r.net_sales, r.day_count);

        std::map<std::pair<int, int>, SalesMonthRow> months;
        for (auto& [key, day] : days) {
            SalesMonthRow& month = months[{key.year, key.month}];
            month.day_count += 1;
            month.cash += day.cash;
            month.pos += day.pos;
            month.insurance += day.insurance;
            month.net += day.net;
        }
        for (auto& [ym, month] : months) {
            month.month = reports::month_label(ym.first, ym.second);
            month.daily_average = reports::average_amount(month.net, month.day_count);
            r.month_rows.push_back(month);
        }
        for (auto it = days.rbegin(); it != days.rend(); ++it) r.daily_rows.push_back(std::move(it->second));
        for (const SalesDayRow& day : r.daily_rows) {
            if (!r.best_day || day.net > r.best_day->net) r.best_day = day;
            if (!r.worst_day || day.net < r.worst_day->net) r.worst_day = day;
        }

        for (ShiftGroup& shift : shifts) {
            shift.row.operator_names = joined(shift.operators);
            shift.row.average = reports::average_amount(shift.row.net, shift.row.record_count);
            r.shift_rows.push_back(shift.row);
        }
        std::stable_sort(r.shift_rows.begin(), r.shift_rows.end(), [](const auto& a, const auto& b) {
            if (a.net != b.net) return a.net > b.net;
            return a.name < b.name;
        });
        reports::rank_by_amount(r.pos_rows);
        for (SalesInsurerRow& insurer : r.insurer_rows) insurer.remaining = std::max<qint64>(0, insurer.amount - insurer.received);
        reports::rank_by_amount(r.insurer_rows);
        // Most terminal days repeat a few lists of names: each list is kept once.
        QSet<QString> name_lists;
        auto kept_list = [&](const std::set<QString>& names) { return *name_lists.insert(joined(names)); };
        r.pos_daily_rows.reserve(terminal_days.size());
        for (auto& [key, td] : terminal_days) {
            td.row.shift_names = kept_list(td.shifts);
            td.row.operator_names = kept_list(td.operators);
            r.pos_daily_rows.push_back(std::move(td.row));
        }
        std::stable_sort(r.pos_daily_rows.begin(), r.pos_daily_rows.end(), [](const auto& a, const auto& b) {
            if (a.date_key != b.date_key) return a.date_key > b.date_key;
            if (a.terminal_name != b.terminal_name) return a.terminal_name > b.terminal_name;
            return a.destination_account_name > b.destination_account_name;
        });
        return r;
    });
}
