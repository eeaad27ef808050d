// The cheques page's reads in the store: a page of the filtered, sorted list,
// the cards' figures, the calendar's span and the names, each held against
// the rule the page once applied to the whole list in memory.

#include "app/core/local_dates.h"
#include "app/domain/check_rules.h"
#include "app/domain/purchase_labels.h"
#include "app/domain/records/check_records.h"
#include "app/infrastructure/checks/check_sort_keys.h"
#include "app/infrastructure/checks/check_store.h"
#include "app/infrastructure/sqlite_database.h"

#include "support/check_builders.h"
#include "support/check_list_reference.h"
#include "support/purchase_builders.h"
#include "support/qstring_printing.h"
#include "support/store_rows.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <algorithm>
#include <functional>

namespace {

// A fixed day keeps the due windows and the cards the same on whatever date the tests run. Month 5
// has 31 days, so due_in(25) falls on 1403/06/04 and due_in(-40) on 1403/04/01.
const LocalDateKey kListToday{1403, 5, 10};

QString due_in(qint64 days) { return local_key_text(add_days_key(kListToday, days)); }

// What the page shows of a row, to compare whole rows.
QString row_text(const ManagedCheck& c)
{
    // The source stands beside the id because a planned and a legacy cheque may carry the same id.
    // A null text and an empty one join alike, so this comparison does not tell them apart.
    return QStringList{c.source, QString::number(c.id), c.check_number, QString::number(c.amount), c.due_date, c.status,
                       c.bank_name, QString::number(c.account_id), QString::number(c.company_id), c.plan_notes,
                       c.company_name, c.account_name, QString::number(c.invoice_count), c.invoice_numbers,
                       c.recipient_name, c.delivery_date}
        .join(QLatin1Char('|'));
}

QStringList texts(const std::vector<ManagedCheck>& rows)
{
    QStringList out;
    for (const ManagedCheck& c : rows) out << row_text(c);
    return out;
}

// Gives the tests a store with two accounts and two suppliers, to which they add cheques. plan()
// goes through the store for the invoices' shares, then through set() for states that the store's
// own steps would not reach at once; page() and numbers() read back with the day held at
// kListToday.
class ChequeListReads : public ::testing::Test {
protected:
    // Members are initialised in the order they are declared, so db must stay above the ids, which
    // are made by writing to it.
    std::shared_ptr<Database> db = shared_store(QStringLiteral("cheque-lists"));
    qint64 zeta = add_account(*db, QStringLiteral("Zeta"), "bank", 0);
    qint64 alpha = add_account(*db, QStringLiteral("alpha بانک"), "bank", 0);
    qint64 acme = add_company(*db, "Acme");
    qint64 beta = add_company(*db, "beta آفتاب");

    // One plan over new invoices that its cheques pay in full; the cheques then
    // get the given status and due date text. Gives the invoices' ids.
    struct Cheque {
        QString number;
        qint64 amount;
        QString status;
        QString due;
        QString recipient = QString();
    };
    // Sums the cheques, makes invoices for just that sum, creates the plan and then overwrites
    // status, due date and recipient cheque by cheque. Cheque numbers must not repeat within a
    // test, since set() and planned_id() find rows by number alone. The ids come back in the order
    // of invoice_numbers.
    std::vector<qint64> plan(qint64 company, qint64 account, const QStringList& invoice_numbers,
                             const std::vector<Cheque>& cheques, const QString& bank = QStringLiteral("ملت")) const
    {
        qint64 total = 0;
        for (const Cheque& c : cheques) total += c.amount;
        std::vector<qint64> invoices;
        for (qsizetype i = 0; i < invoice_numbers.size(); ++i) {
            // The last invoice takes what the division leaves, so the shares add up to the total
            // exactly: 7 over two invoices gives 3 and 4. create_check_plan() refuses a plan whose
            // sums differ.
            const qint64 share = total / invoice_numbers.size() + (i + 1 == invoice_numbers.size() ? total % invoice_numbers.size() : 0);
            // Days run 10, 11 and on, so the first invoice named is the oldest and is filled
            // first. Starting at 10 keeps two digits without padding.
            invoices.push_back(add_invoice(*db, company, invoice_numbers[i], share, QStringLiteral("۱۴۰۲/۰۱/%1").arg(10 + i)));
        }
        CheckPlanValues v = plan_values(company, account, invoices, {});
        v.bank_name = bank;
        // Created with a readable date; a text such as "bad" is put in afterwards by set().
        for (const Cheque& c : cheques) v.checks.push_back({.check_number = c.number, .due_date = due_in(1), .amount = c.amount});
        db->checks().create_check_plan(v);
        // set() writes past the store's status rules: it can take a new cheque from waiting to
        // cleared in one step, which update_planned_check_status() refuses.
        for (const Cheque& c : cheques) set(c.number, c.status, c.due, c.recipient);
        return invoices;
    }
    void set(const QString& number, const QString& status, const QString& due, const QString& recipient) const
    {
        // The bound values are all QStrings, so a swap would still compile: their order follows
        // the question marks in the SQL, with number last, not the order of the parameters.
        db->write([&](Connection& c) {
            c.execute(QStringLiteral("UPDATE planned_checks SET status = ?, due_date = ?, recipient_name = ?"
                                     " WHERE check_number = ?"),
                      status, due, recipient, number);
        });
    }
    qint64 planned_id(const QString& number) const
    {
        return db->read([&](Connection& c) {
            // The number must belong to a planned cheque, as the result is dereferenced without a
            // test.
            return *c.scalar_int(QStringLiteral("SELECT id FROM planned_checks WHERE check_number = ?"), number);
        });
    }
    CheckListPage page(CheckListFilter filter, std::optional<CheckColumn> column = std::nullopt, bool descending = false,
                       qint64 offset = 0, qint64 limit = 1000) const
    {
        return db->checks().list_managed_check_page({.filter = std::move(filter), .sort_column = column,
                                                     .descending = descending, .today = kListToday, .offset = offset,
                                                     .limit = limit});
    }
    std::vector<QString> numbers(const CheckListFilter& filter) const
    {
        std::vector<QString> out;
        for (const ManagedCheck& c : page(filter).rows) out.push_back(c.check_number);
        return out;
    }
    // Every kind of row the list meets: both stores, the same id in each,
    // shares over invoices whose ids run against their numbers, all statuses,
    // unreadable and Gregorian due dates, names differing only in case.
    // Gives the id of invoice F-1.
    qint64 mixed_books() const
    {
        // The two shares are 47,501,250 each. CH-10 fills F-2 and puts its other 47,498,750 on
        // F-1, where the five small cheques take up the last 2,500. So all six cheques lie on F-1,
        // and CH-10 alone is split.
        const std::vector<qint64> acme_invoices = plan(acme, zeta, {"F-2", "F-1"},
             {{"CH-10", 95'000'000, "waiting", due_in(0), "کریمی"}, {"ch-9", 500, "waiting", due_in(-3)},
              {"۱۲", 700, "delivered", due_in(7), "Karimi"}, {"0012", 700, "delivered", due_in(8), "کریمی"},
              {"A-1", 300, "cleared", due_in(-40), "  "}, {"a-1", 300, "returned", due_in(30)}});
        const qint64 inv10 = plan(beta, alpha, {"INV-10"},
             {{"X", 40, "waiting", QStringLiteral("bad")}, {"Y", 40, "waiting", QStringLiteral("2024/08/05")},
              {"Z", 40, "waiting", due_in(25)}, {"W", 10, "cleared", due_in(-1)}},
             QStringLiteral("صادرات")).front();
        const qint64 inv9 = add_invoice(*db, beta, "inv-9", 90'000'000);
        // L-1 must stay the first legacy cheque added, because the paging test names it by id 1.
        add_legacy_check(*db, inv9, zeta, "L-1", 500, "waiting", due_in(-3));
        add_legacy_check(*db, inv9, alpha, "L-2", 900, "delivered", due_in(2));
        add_legacy_check(*db, inv10, alpha, "L-3", 40, "cleared", QStringLiteral("۱۴۰۳/۱۳/۰۱"));
        return acme_invoices.back();
    }
};

TEST_F(ChequeListReads, PagesGiveTheWholeListsOrderForEveryFilterAndSort)
{
    const qint64 f1 = mixed_books();
    const std::vector<ManagedCheck> all = db->checks().list_managed_checks();
    // Six cheques of Acme, four planned ones of beta and three legacy ones. It is an ASSERT
    // because the page loop below is sized for this count.
    ASSERT_EQ(all.size(), 13u);
    const std::vector<ListedCheck> listed = with_days_until_due(all, kListToday);
    // The set holds source and id together. Going by id alone would also bring in L-2 and L-3,
    // whose ids planned cheques of F-1 share.
    QSet<CheckRef> of_f1;
    for (const InvoiceCheckEntry& e : db->checks().list_invoice_checks(f1)) of_f1.insert({e.source, e.id});
    of_f1.insert({"legacy", 1});  // same id as a planned cheque of the invoice

    std::vector<CheckListFilter> filters{
        {}, {.status = "waiting"}, {.status = "cleared"}, {.company_id = acme}, {.account_id = alpha},
        {.due_window = "overdue"}, {.due_window = "today"}, {.due_window = "7"}, {.due_window = "30"},
        {.invoice_checks = of_f1}, {.search = " ch-"}, {.search = "INV-9"}, {.search = "f-1"}, {.search = "acme"},
        {.search = "۱۲"}, {.search = "12"}, {.search = "zeta"}, {.search = "آفتاب"}, {.search = "10 acme"},
        {.search = "f-2، f-1"}, {.search = "nothing"}, {.status = "waiting", .company_id = beta, .due_window = "30"}};
    std::vector<std::optional<CheckColumn>> columns{std::nullopt};
    // Casts 0 to 7 to the enum, so a column added to CheckColumn is tested only when this bound
    // grows with it.
    for (int c = 0; c < 8; ++c) columns.push_back(CheckColumn(c));
    for (const CheckListFilter& filter : filters) {
        for (const std::optional<CheckColumn>& column : columns) {
            for (const bool descending : {false, true}) {
                // Filtered afresh for each direction, because the sort works in place and a second
                // one would start from the first one's order, changing how ties fall.
                reference::ListedRows expected = reference::filter_listed_checks(listed, filter);
                if (column) reference::sort_listed_checks(expected, *column, descending);
                QStringList want;
                for (const ListedCheck* r : expected) want << row_text(r->check);
                // Pages of three, read one after another, make up the whole list.
                QStringList got;
                qint64 total = -1;
                // Offsets 0 to 12 make five pages of three, room for 15 rows. The full list fills
                // four of them and puts its 13th row on the fifth; more rows in mixed_books() may
                // need a higher bound.
                for (qint64 offset = 0; offset < 15; offset += 3) {
                    const CheckListPage p = page(filter, column, descending, offset, 3);
                    // Each page overwrites the total, so the last one is what gets compared. For a
                    // short result that page is empty, and it must still carry the full count.
                    total = p.total;
                    got << texts(p.rows);
                }
                const QString what = QStringLiteral("search '%1' status '%2' window '%3' column %4 %5")
                                         .arg(filter.search, filter.status, filter.due_window)
                                         .arg(column ? int(*column) : -1)
                                         .arg(descending ? "desc" : "asc");
                EXPECT_EQ(got, want) << what.toStdString();
                EXPECT_EQ(total, qint64(want.size())) << what.toStdString();
                // Without a column there is no direction to turn, so one pass is enough.
                if (!column) break;
            }
        }
    }
    // A page past the end is empty, with the count all the same.
    const CheckListPage beyond = page({}, std::nullopt, false, 40, 20);
    EXPECT_TRUE(beyond.rows.empty());
    EXPECT_EQ(beyond.total, 13);
}

TEST_F(ChequeListReads, CardsCalendarAndNamesMatchTheWholeList)
{
    mixed_books();
    const std::vector<ManagedCheck> all = db->checks().list_managed_checks();
    // The other two days move the windows: from 1403/06/01 the cheque Z, due on 06/04, falls
    // within the week, and from 1403/04/28 the next seven days run over the month's end to 05/04.
    for (const LocalDateKey& today : {kListToday, LocalDateKey{1403, 6, 1}, LocalDateKey{1403, 4, 28}}) {
        const CheckSummary want = reference::summarise_checks(all, today);
        const CheckSummary got = db->checks().summarise_managed_checks(today);
        // Sizes first: the loop walks the expected statuses and would not notice an extra one.
        ASSERT_EQ(got.by_status.size(), want.by_status.size());
        for (const auto& [status, f] : want.by_status) {
            EXPECT_EQ(got.by_status.at(status).count, f.count) << status.toStdString();
            EXPECT_EQ(got.by_status.at(status).amount, f.amount) << status.toStdString();
        }
        for (auto [g, w] : {std::pair{got.open, want.open}, {got.week, want.week}, {got.month, want.month},
                            {got.overdue, want.overdue}}) {
            EXPECT_EQ(g.count, w.count);
            EXPECT_EQ(g.amount, w.amount);
        }
    }

    // month() hands out pointers to rows, so keep the vector behind an index alive while they are
    // in use.
    const CheckCalendarIndex whole(all);
    const auto ids = [](const std::vector<const ManagedCheck*>& rows) {
        QStringList out;
        for (const ManagedCheck* c : rows) out << row_text(*c);
        return out;
    };
    // Day 99 lies past the end of any month, so the range takes in the last day without knowing
    // how long the month is.
    const std::vector<ManagedCheck> year = db->checks().list_managed_checks_due({1403, 1, 1}, {1403, 12, 99});
    const CheckCalendarIndex of_year(year);
    for (int month = 1; month <= 12; ++month) {
        const std::vector<ManagedCheck> rows = db->checks().list_managed_checks_due({1403, month, 1}, {1403, month, 99});
        const CheckCalendarIndex of_month(rows);  // as the calendar places them by day
        EXPECT_EQ(ids(of_month.month(1403, month)), ids(whole.month(1403, month))) << month;
        // of_month.month() picks out the month by itself and would hide rows from outside it; the
        // plain count shows that the read gave none.
        EXPECT_EQ(rows.size(), whole.month(1403, month).size()) << month;
        EXPECT_EQ(ids(of_year.month(1403, month)), ids(whole.month(1403, month))) << month;
    }
    // The cheque Y is found under the Gregorian year and month of its own text.
    const std::vector<ManagedCheck> gregorian = db->checks().list_managed_checks_due({2024, 8, 1}, {2024, 8, 99});
    EXPECT_EQ(texts(gregorian), ids(whole.month(2024, 8)));
    EXPECT_EQ(gregorian.size(), 1u);

    for (const CheckNameField field : {CheckNameField::recipient, CheckNameField::bank}) {
        QStringList want;
        for (const ManagedCheck& c : all) {
            const QString name = field == CheckNameField::bank ? c.bank_name : c.recipient_name;
            // Blank names such as the two spaces of A-1 are left out; the others stay as written,
            // in the order they are first met. contains() minds case, so names differing only in
            // case would both stay.
            if (!name.trimmed().isEmpty() && !want.contains(name)) want.append(name);
        }
        EXPECT_EQ(db->checks().list_check_names(field), want);
    }
    // CH-10, a waiting cheque due today, puts کریمی ahead of Karimi, which comes from a delivered
    // one. The second کریمی, on 0012, adds nothing.
    EXPECT_EQ(db->checks().list_check_names(CheckNameField::recipient), (QStringList{"کریمی", "Karimi"}));
}

TEST_F(ChequeListReads, StatusCardsCountEveryChequeDueCardsOnlyOpenOnes)
{
    // The amounts double from 10 to 640, so a sum tells which cheques went into it: 150 can only
    // be 10 + 20 + 40 + 80.
    plan(acme, zeta, {"F-1"},
         {{"1", 10, "waiting", due_in(0)}, {"2", 20, "delivered", due_in(7)}, {"3", 40, "waiting", due_in(8)},
          {"4", 80, "waiting", due_in(-3)}, {"5", 160, "cleared", due_in(-1)}, {"6", 320, "returned", due_in(2)},
          {"7", 640, "waiting", due_in(40)}});
    const CheckSummary s = db->checks().summarise_managed_checks(kListToday);
    EXPECT_EQ(s.by_status.at("waiting").count, 4);
    EXPECT_EQ(s.by_status.at("cleared").amount, 160);
    EXPECT_EQ(s.by_status.at("returned").count, 1);
    // Open means waiting or delivered: cheques 1, 2, 3, 4 and 7, which makes 10 + 20 + 40 + 80 +
    // 640 = 790.
    EXPECT_EQ(s.open.count, 5);
    EXPECT_EQ(s.open.amount, 790);
    EXPECT_EQ(s.week.amount, 30);    // today and in exactly 7 days
    EXPECT_EQ(s.month.amount, 150);  // Mordad 1403, past days included, open only
    // Cheque 5 was due yesterday as well, but it is cleared and so stays off this card.
    EXPECT_EQ(s.overdue.amount, 80);
}

TEST_F(ChequeListReads, FiltersLookAtTheDueDateWhateverTheStatus)
{
    plan(acme, zeta, {"F-1"},
         {{"1", 100, "cleared", due_in(-2)}, {"2", 100, "waiting", due_in(0)}, {"3", 100, "waiting", due_in(7)},
          {"4", 100, "waiting", due_in(8)}});
    using Numbers = std::vector<QString>;
    // Cheque 1 is cleared and still found: this filter goes by the date alone, while the overdue
    // card counts open cheques.
    EXPECT_EQ(numbers({.due_window = "overdue"}), (Numbers{"1"}));
    EXPECT_EQ(numbers({.due_window = "today"}), (Numbers{"2"}));
    // The window runs from today through the seventh day; cheque 1 is past and cheque 4, due on
    // day 8, is beyond it.
    EXPECT_EQ(numbers({.due_window = "7"}), (Numbers{"2", "3"}));
    // The legacy entry borrows the id of cheque 3, which is a planned one, and so must match
    // nothing.
    EXPECT_EQ(numbers({.invoice_checks = QSet<CheckRef>{{"planned", planned_id("4")}, {"legacy", planned_id("3")}}}),
              (Numbers{"4"}));
    EXPECT_EQ(numbers({.search = " CH-", .status = "waiting"}), (Numbers{}));
    EXPECT_EQ(numbers({.status = "cleared"}), (Numbers{"1"}));
}

TEST_F(ChequeListReads, SortRunsOverTheWholeListBeforePaging)
{
    std::vector<Cheque> cheques;
    for (qint64 i = 1; i <= 45; ++i) cheques.push_back({QString::number(1000 + i), i * 10, "waiting", due_in(1)});
    plan(acme, zeta, {"F-1"}, cheques);
    // Amounts run from 10 to 450. The first page holds 450 down to 260, so the second opens with
    // 250, and the third has five rows and ends with 10.
    const CheckListPage first = page({}, CheckColumn::amount, true, 0, 20);
    EXPECT_EQ(first.total, 45);
    EXPECT_EQ(first.rows.front().amount, 450);
    EXPECT_EQ(page({}, CheckColumn::amount, true, 20, 20).rows.front().amount, 250);  // first row of page 2
    EXPECT_EQ(page({}, CheckColumn::amount, true, 40, 20).rows.back().amount, 10);

    plan(beta, alpha, {"F-2"}, {{"CH-10", 1, "waiting", due_in(1)}, {"ch-9", 1, "waiting", due_in(1)}});
    // Digits compare as numbers and case is ignored, so 9 comes before 10; plain text order would
    // put "CH-10" first.
    EXPECT_EQ(page({.company_id = beta}, CheckColumn::number).rows.front().check_number, "ch-9");
}

// Two plans whose cheques meet the search in each of its texts and the number
// sort in its natural order, with a tie ("2" and "۲") kept in the list's order.
TEST_F(ChequeListReads, SearchAndNumberSortGiveTheExpectedRows)
{
    // The status is the same throughout, so the due dates alone set the list's order: ch-9, ۲, 2,
    // 1, 10, CH-10.
    plan(acme, zeta, {"F-7"},
         {{"10", 100, "waiting", due_in(5)}, {"2", 100, "waiting", due_in(3)}, {"۲", 100, "waiting", due_in(2)}});
    plan(beta, alpha, {"G-1"},
         {{"1", 100, "waiting", due_in(4)}, {"ch-9", 100, "waiting", due_in(1)}, {"CH-10", 100, "waiting", due_in(6)}});
    using Numbers = std::vector<QString>;
    const auto numbers_of = [&](const CheckListFilter& filter, std::optional<CheckColumn> column, bool descending) {
        Numbers out;
        for (const ManagedCheck& c : page(filter, column, descending).rows) out.push_back(c.check_number);
        return out;
    };
    struct Case {
        const char* search;
        std::optional<CheckColumn> column;
        bool descending;
        Numbers want;
    };
    // Descending is not the ascending list reversed: ۲ stays ahead of 2 in both, because tied rows
    // keep the list's order.
    const std::vector<Case> cases{
        {"", std::nullopt, false, {"ch-9", "۲", "2", "1", "10", "CH-10"}},
        {"", CheckColumn::number, false, {"1", "۲", "2", "10", "ch-9", "CH-10"}},
        {"", CheckColumn::number, true, {"CH-10", "ch-9", "10", "۲", "2", "1"}},
        {"CH", std::nullopt, false, {"ch-9", "CH-10"}},                // the number, in any case
        {" Acme ", std::nullopt, false, {"۲", "2", "10"}},             // the supplier
        {"بانک", std::nullopt, false, {"ch-9", "1", "CH-10"}},         // the account
        {"f-7", std::nullopt, false, {"۲", "2", "10"}},                // an invoice number
        {"1", std::nullopt, false, {"ch-9", "1", "10", "CH-10"}},      // number or invoice G-1
        {"1", CheckColumn::number, false, {"1", "10", "ch-9", "CH-10"}},
        {"1", CheckColumn::number, true, {"CH-10", "ch-9", "10", "1"}},
        {"g-1 x", std::nullopt, false, {}},
    };
    for (const Case& c : cases) {
        const CheckListFilter filter{.search = QString::fromUtf8(c.search)};
        EXPECT_EQ(numbers_of(filter, c.column, c.descending), c.want)
            << c.search << " column " << (c.column ? int(*c.column) : -1) << (c.descending ? " desc" : "");
        EXPECT_EQ(page(filter, c.column, c.descending).total, qint64(c.want.size())) << c.search;
    }
}

// The store keeps the list between clicks; every kind of write, on its own
// connection or another, shows in the next page, cards and calendar month.
TEST_F(ChequeListReads, KeptListFollowsEveryWriteToTheFile)
{
    const qint64 f1 = mixed_books();
    const auto planned = [&](const char* number) { return planned_id(QString::fromUtf8(number)); };
    // The writes run in this order on one store and their effects add up, which the closing totals
    // rely on.
    const std::vector<std::pair<const char*, std::function<void()>>> writes{
        {"status", [&] { db->checks().update_planned_check_status(planned("CH-10"), "delivered"); }},
        {"new plan", [&] { plan(acme, alpha, {"N-1"}, {{"NEW-5", 70, "waiting", due_in(3)}}); }},
        {"removed", [&] { db->checks().delete_planned_check(planned("a-1")); }},
        {"supplier renamed",
         [&] {
             // From here on "zulu" finds this supplier's cheques and "acme" finds none, though no
             // cheque row was touched.
             db->write([&](Connection& c) { c.execute(QStringLiteral("UPDATE companies SET name = 'Zulu' WHERE id = ?"), acme); });
         }},
        {"invoice renumbered",
         [&] {
             db->write([&](Connection& c) {
                 c.execute(QStringLiteral("UPDATE purchase_invoices SET invoice_number = 'Q-77' WHERE id = ?"), f1);
             });
         }},
        {"another connection",
         [&] {
             // This write does not pass through db->write(), so the store cannot count on its own
             // write path to notice it.
             Connection other = db->connect();
             other.execute(QStringLiteral("UPDATE planned_checks SET check_number = '3', amount = 123 WHERE check_number = 'X'"));
         }},
    };
    const std::vector<CheckListFilter> filters{{}, {.search = "zulu"}, {.search = "q-77"}, {.search = "acme"},
                                               {.status = "delivered"}, {.due_window = "7"}};
    // Works out the expected rows anew from the unpaged list and holds the pages, cards and
    // calendar month against them. The text in after names the last write in a failure.
    const auto check_against_whole_list = [&](const char* after) {
        const std::vector<ManagedCheck> all = db->checks().list_managed_checks();
        const std::vector<ListedCheck> listed = with_days_until_due(all, kListToday);
        for (const CheckListFilter& filter : filters)
            for (const CheckColumn column : {CheckColumn::number, CheckColumn::company, CheckColumn::invoices}) {
                reference::ListedRows expected = reference::filter_listed_checks(listed, filter);
                reference::sort_listed_checks(expected, column, false);
                QStringList want;
                for (const ListedCheck* r : expected) want << row_text(r->check);
                const CheckListPage got = page(filter, column);
                EXPECT_EQ(texts(got.rows), want) << after << " / search '" << filter.search.toStdString() << "'";
                EXPECT_EQ(got.total, qint64(want.size())) << after;
            }
        const CheckSummary want = reference::summarise_checks(all, kListToday);
        const CheckSummary got = db->checks().summarise_managed_checks(kListToday);
        for (const auto& [status, f] : want.by_status) {
            EXPECT_EQ(got.by_status.at(status).count, f.count) << after << " " << status.toStdString();
            EXPECT_EQ(got.by_status.at(status).amount, f.amount) << after << " " << status.toStdString();
        }
        EXPECT_EQ(got.open.amount, want.open.amount) << after;
        EXPECT_EQ(got.week.amount, want.week.amount) << after;
        // The calendar's month: the whole list's rows due in it, in the list's order.
        QStringList month;
        for (const ManagedCheck& c : all) {
            // A due date that cannot be read has no key and belongs to no month.
            const std::optional<LocalDateKey> key = due_key(c.due_date);
            if (key && key->year == kListToday.year && key->month == kListToday.month) month << row_text(c);
        }
        EXPECT_EQ(texts(db->checks().list_managed_checks_due({kListToday.year, kListToday.month, 1},
                                                             {kListToday.year, kListToday.month, 99})),
                  month)
            << after;
    };
    // Reading before the first write gives the store a list to keep, so that write already meets
    // one that could go stale.
    check_against_whole_list("at first");
    for (const auto& [what, write] : writes) {
        write();
        check_against_whole_list(what);
    }
    EXPECT_EQ(page({.search = "new-5"}).total, 1);
    EXPECT_EQ(page({.search = "q-77"}).total, 5);  // the plan of the renumbered invoice, less the removed cheque
}

// The sort keys order texts as the rules they stand for, the fast path for
// plain numbers giving the same bytes as the general one.
TEST(ChequeSortKeys, BlobsOrderAsTheNaturalAndFoldedKeys)
{
    const QStringList values{"", "0", "007", "7", "10", "۱۲", "٣", "CH-10", "ch-9", "ch-09a", "A", "a", "b", "B-2",
                             "a1b2", "a1b10", "آفتاب", "Élan", "élan", "x y", "😀", "\uE000", "-", "1 2"};
    std::vector<QByteArray> fast_keys;
    for (const QString& v : values) {
        const QByteArray utf8 = v.toUtf8();
        fast_keys.push_back(checks::natural_key_utf8(utf8.constData(), utf8.size()));
    }
    for (qsizetype i = 0; i < values.size(); ++i)
        EXPECT_EQ(fast_keys[std::size_t(i)], checks::natural_key(values[i])) << values[i].toStdString();
    // Runs both (a, b) and (b, a), so two texts that tie under the rule, such as "A" and "a" when
    // folded, must tie as keys too: neither may be less than the other.
    for (const QString& a : values)
        for (const QString& b : values) {
            EXPECT_EQ(checks::natural_key(a) < checks::natural_key(b), natural_sort_key(a) < natural_sort_key(b))
                << a.toStdString() << " / " << b.toStdString();
            EXPECT_EQ(checks::folded_key(a) < checks::folded_key(b), a.toCaseFolded() < b.toCaseFolded())
                << a.toStdString() << " / " << b.toStdString();
        }
}

}  // namespace
