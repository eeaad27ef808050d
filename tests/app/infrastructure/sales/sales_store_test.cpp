#include "app/core/local_dates.h"
#include "app/domain/daily_sales_listing.h"
#include "app/domain/records/sales_records.h"
#include "app/infrastructure/accounts/account_store.h"
#include "app/infrastructure/sales/sales_store.h"
#include "app/infrastructure/sqlite_database.h"

#include "support/refusal.h"
#include "support/account_builders.h"
#include "support/funded_accounts.h"
#include "support/ledger_rows.h"
#include "support/sales_builders.h"
#include "support/store_rows.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

const QString SALE_DATE = QStringLiteral("1403/05/10");
const QString SALES_INSURER = QStringLiteral("تامین اجتماعی");

class SalesRegister : public ::testing::Test {
protected:
    void SetUp() override { b = make_sales_books(QStringLiteral("sales-register")); }

    SalesStore& sales() const { return b.db->sales(); }

    // Cash, two terminal lines (the first by its linked bank), an insurer,
    // discounts and returns paid from the cash box that took the day's cash.
    DailySaleValues worked_sale() const
    {
        DailySaleValues v = whole_day(SALE_DATE, 1'000'000, b.cash);
        v.pos_lines = {pos_line(b.terminal_a, 2'000'000), pos_line(b.terminal_b, 500'000, b.bank_b)};
        v.insurance_lines = {insurance_line(SALES_INSURER, 700'000, QStringLiteral("1403/07/10"))};
        v.discounts = 50'000;
        v.returns_amount = 300'000;
        v.return_account_id = b.cash;
        v.notes = QStringLiteral("  روز شلوغ ");
        return v;
    }

    QStringList sale_audit_rows() const
    {
        QStringList rows = b.db->read([](Connection& c) { return audit_rows(c); });
        return rows.filter(QStringLiteral("daily_sales:"));
    }

    SalesBooks b;
};

TEST_F(SalesRegister, TheWorkedSaleWritesItsRowMovementsLinesReceivableAndAccrual)
{
    const qint64 id = sales().create_daily_sale(worked_sale());

    const std::vector<DailySale> rows = sales().list_daily_sales();
    ASSERT_EQ(rows.size(), 1u);
    const DailySale& s = rows[0];
    EXPECT_EQ(s.sale_date, QStringLiteral("۱۴۰۳/۰۵/۱۰"));
    EXPECT_EQ(s.cash_sales, 1'000'000);
    EXPECT_EQ(s.pos_sales, 2'500'000);
    EXPECT_EQ(s.insurance_sales, 700'000);
    EXPECT_EQ(s.discounts, 50'000);
    EXPECT_EQ(s.returns_amount, 300'000);
    EXPECT_EQ(s.insurance_name, SALES_INSURER);
    EXPECT_EQ(s.insurance_due_date, QStringLiteral("۱۴۰۳/۰۷/۱۰"));
    EXPECT_EQ(s.notes, QStringLiteral("روز شلوغ"));
    EXPECT_EQ(s.status, QStringLiteral("closed"));
    EXPECT_EQ(s.created_at, s.updated_at);

    const std::vector<MovementRow> moves = movements_for(*b.db, QStringLiteral("daily_sale"), id);
    ASSERT_EQ(moves.size(), 4u);
    const struct {
        qint64 account, amount;
        const char* kind;
        QString description;
    } expected[] = {
        {b.cash, 1'000'000, "sale", QStringLiteral("فروش نقدی روزانه")},
        {b.bank_a, 2'000'000, "sale", QStringLiteral("فروش کارتخوان روزانه")},
        {b.bank_b, 500'000, "sale", QStringLiteral("فروش کارتخوان روزانه")},
        {b.cash, -300'000, "sale_return", QStringLiteral("برگشت از فروش روزانه")},
    };
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(moves[i].account_id, expected[i].account) << i;
        EXPECT_EQ(moves[i].amount, expected[i].amount) << i;
        EXPECT_EQ(moves[i].entry_kind, QString::fromLatin1(expected[i].kind)) << i;
        EXPECT_EQ(moves[i].description, expected[i].description) << i;
        EXPECT_EQ(moves[i].transaction_date, QStringLiteral("۱۴۰۳/۰۵/۱۰")) << i;
    }
    EXPECT_EQ(balance_of(*b.db, b.cash), 700'000);
    EXPECT_EQ(balance_of(*b.db, b.bank_a), 2'000'000);
    EXPECT_EQ(balance_of(*b.db, b.bank_b), 500'000);
    EXPECT_EQ(balance_of(*b.db, b.terminal_a), 0);

    const std::vector<DailySalePosLine> lines = sales().list_daily_sale_pos_lines(id);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].account_id, b.terminal_a);
    EXPECT_EQ(lines[0].destination_account_id, b.bank_a);
    EXPECT_EQ(lines[0].destination_account_name, QStringLiteral("بانک ملت"));
    EXPECT_EQ(lines[1].destination_account_id, b.bank_b);
    EXPECT_EQ(lines[1].amount, 500'000);

    const std::vector<InsuranceReceivable> owed = sales().list_daily_sale_insurance_lines(id);
    ASSERT_EQ(owed.size(), 1u);
    EXPECT_EQ(owed[0].insurer_name, SALES_INSURER);
    EXPECT_EQ(owed[0].amount, 700'000);
    EXPECT_EQ(owed[0].status, QStringLiteral("open"));
    EXPECT_EQ(owed[0].received_amount, 0);

    b.db->read([&](Connection& c) {
        EXPECT_EQ(ledger_balance(c, QStringLiteral("4100")), -(1'000'000 + 2'500'000 + 700'000));
        EXPECT_EQ(ledger_balance(c, QStringLiteral("5500")), 300'000);
        EXPECT_EQ(ledger_balance(c, QStringLiteral("1200")), 700'000);
        const QStringList accrual = source_entries(c, QStringLiteral("daily_sale_insurance"), id);
        ASSERT_EQ(accrual.size(), 1);
        EXPECT_TRUE(accrual[0].startsWith(QStringLiteral("IS-%1-").arg(id))) << accrual[0].toStdString();
        EXPECT_TRUE(accrual[0].endsWith(QStringLiteral("|posted")));
    });
    EXPECT_EQ(sale_audit_rows(), QStringList{QStringLiteral("daily_sales:%1:created:system").arg(id)});
    EXPECT_TRUE(ledger_ok(*b.db));
}

TEST_F(SalesRegister, EditingOnlyTheNotesRewritesTheMovementsAndKeepsTheAccrual)
{
    const qint64 id = sales().create_daily_sale(worked_sale());
    const std::vector<MovementRow> before = movements_for(*b.db, QStringLiteral("daily_sale"), id);
    const QStringList accrual = b.db->read([&](Connection& c) { return source_entries(c, QStringLiteral("daily_sale_insurance"), id); });
    const qint64 first_movement = b.db->read([&](Connection& c) {
        return *c.scalar_int(QStringLiteral("SELECT MIN(id) FROM account_transactions WHERE reference_type = 'daily_sale'"));
    });

    DailySaleValues edited = worked_sale();
    edited.notes = QStringLiteral("یادداشت تازه");
    sales().update_daily_sale(id, edited);

    const std::vector<MovementRow> after = movements_for(*b.db, QStringLiteral("daily_sale"), id);
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i].amount, before[i].amount);
    b.db->read([&](Connection& c) {
        EXPECT_GT(*c.scalar_int(QStringLiteral("SELECT MIN(id) FROM account_transactions WHERE reference_type = 'daily_sale'")),
                  first_movement);
        EXPECT_EQ(source_entries(c, QStringLiteral("daily_sale_insurance"), id), accrual);
        EXPECT_EQ(ledger_balance(c, QStringLiteral("4100")), -(1'000'000 + 2'500'000 + 700'000));
    });
    EXPECT_EQ(sales().list_daily_sales()[0].notes, QStringLiteral("یادداشت تازه"));
    EXPECT_EQ(balance_of(*b.db, b.cash), 700'000);
    EXPECT_TRUE(ledger_ok(*b.db));
}

TEST_F(SalesRegister, DeletingTheWorkedSaleLeavesNothingBehind)
{
    const qint64 id = sales().create_daily_sale(worked_sale());
    sales().delete_daily_sale(id);
    sales().delete_daily_sale(id);  // a missing record deletes nothing and raises nothing
    for (const char* table : {"daily_sales", "daily_sale_pos_lines", "insurance_receivables"})
        EXPECT_EQ(count_rows(*b.db, QString::fromLatin1(table)), 0) << table;
    EXPECT_TRUE(movements_for(*b.db, QStringLiteral("daily_sale"), id).empty());
    for (qint64 account : {b.cash, b.bank_a, b.bank_b}) EXPECT_EQ(balance_of(*b.db, account), 0);
    b.db->read([&](Connection& c) {
        for (const char* code : {"4100", "5500", "1200"}) EXPECT_EQ(ledger_balance(c, QString::fromLatin1(code)), 0) << code;
    });
    EXPECT_EQ(sale_audit_rows().size(), 2);
    EXPECT_TRUE(ledger_ok(*b.db));
}

// Each refusal has its exact message, comes first among later faults, and
// leaves the file as it was.
TEST_F(SalesRegister, EveryRefusalHasItsMessageAndLeavesTheFileUntouched)
{
    const qint64 closed_bank = b.db->accounts().create_account(bank_account(QStringLiteral("بانک بسته")));
    set_account_active(*b.db, closed_bank, false);
    const qint64 lone_terminal = insert_account(*b.db, QStringLiteral("کارتخوان بی بانک"), QStringLiteral("pos"));
    const qint64 existing = sales().create_daily_sale(whole_day(QStringLiteral("1403/05/01")));
    sales().create_daily_sale(shift_of(QStringLiteral("1403/05/02"), QStringLiteral("صبح")));

    const auto with = [&](auto change) {
        DailySaleValues v = whole_day(QStringLiteral("1403/05/20"));
        change(v);
        return v;
    };
    const struct {
        const char* what;
        DailySaleValues values;
        QString message;
    } cases[] = {
        {"negative total", with([](DailySaleValues& v) { v.discounts = -1; }), QStringLiteral("مبالغ فروش نمیتوانند منفی باشند.")},
        {"negative line", with([&](DailySaleValues& v) { v.pos_lines = {pos_line(b.terminal_a, 5), pos_line(b.terminal_b, -1)}; }),
         QStringLiteral("مبالغ فروش نمیتوانند منفی باشند.")},
        {"negative insurance line",
         with([&](DailySaleValues& v) { v.insurance_lines = {insurance_line(SALES_INSURER, -10, SALE_DATE), insurance_line(SALES_INSURER, 20, SALE_DATE)}; }),
         QStringLiteral("مبالغ فروش نمیتوانند منفی باشند.")},
        {"blank shift", with([](DailySaleValues& v) { v.is_shift = true; v.shift_name = QStringLiteral("  "); }),
         QStringLiteral("نام شیفت را وارد کنید.")},
        {"insurance total without a name", with([](DailySaleValues& v) { v.insurance_sales = 10; }),
         QStringLiteral("نام بیمه برای فروش بیمهای الزامی است.")},
        {"shift on a whole day", shift_of(QStringLiteral("۱۴۰۳/۰۵/۰۱"), QStringLiteral("عصر")),
         QStringLiteral("برای این تاریخ فروش بدون شیفت ثبت شده است؛ ابتدا همان رکورد را ویرایش کنید.")},
        {"same shift", shift_of(QStringLiteral("1403-05-02"), QStringLiteral(" صبح ")),
         QStringLiteral("برای این تاریخ و شیفت قبلاً فروش ثبت شده است؛ همان رکورد را ویرایش کنید.")},
        {"whole day, day first", whole_day(QStringLiteral("01/05/1403")),
         QStringLiteral("برای این تاریخ فروش ثبت شده است؛ همان روز را ویرایش کنید.")},
        {"whole day on a shift date", whole_day(QStringLiteral("1403/05/02")),
         QStringLiteral("برای این تاریخ فروش ثبت شده است؛ همان روز را ویرایش کنید.")},
        {"terminal line without a terminal, before the cash box",
         with([](DailySaleValues& v) { v.cash_sales = 5; v.pos_lines = {pos_line(std::nullopt, 10)}; }),
         QStringLiteral("برای هر مبلغ کارتخوان، دستگاه مربوط را انتخاب کنید.")},
        {"inactive or missing terminal", with([](DailySaleValues& v) { v.pos_lines = {pos_line(9999, 10)}; }),
         QStringLiteral("کارتخوان انتخابشده فعال نیست.")},
        {"a bank as terminal", with([&](DailySaleValues& v) { v.pos_lines = {pos_line(b.bank_a, 10)}; }),
         QStringLiteral("حساب انتخابشده از نوع کارتخوان نیست.")},
        {"terminal without a bank", with([&](DailySaleValues& v) { v.pos_lines = {pos_line(lone_terminal, 10)}; }),
         QStringLiteral("برای کارتخوان انتخابشده حساب بانکی مقصد تعریف نشده است.")},
        {"cash box as destination", with([&](DailySaleValues& v) { v.pos_lines = {pos_line(b.terminal_a, 10, b.cash)}; }),
         QStringLiteral("مقصد فروش کارتخوان باید یک حساب بانکی فعال باشد.")},
        {"inactive bank as destination", with([&](DailySaleValues& v) { v.pos_lines = {pos_line(b.terminal_a, 10, closed_bank)}; }),
         QStringLiteral("مقصد فروش کارتخوان باید یک حساب بانکی فعال باشد.")},
        {"older total without lines or terminal", with([](DailySaleValues& v) { v.pos_sales = 10; }),
         QStringLiteral("برای هر مبلغ کارتخوان، دستگاه مربوط را انتخاب کنید.")},
        {"cash without a box, before returns",
         with([](DailySaleValues& v) { v.cash_sales = 10; v.returns_amount = 5; }),
         QStringLiteral("برای فروش نقدی و کارتخوان باید حساب مقصد انتخاب شود.")},
        {"cash into an inactive box", with([&](DailySaleValues& v) { v.cash_sales = 10; v.cash_account_id = closed_bank; }),
         QStringLiteral("حساب انتخابشده فعال نیست.")},
        {"cash into a bank", with([&](DailySaleValues& v) { v.cash_sales = 10; v.cash_account_id = b.bank_a; }),
         QStringLiteral("نوع حساب انتخابشده با روش دریافت فروش هماهنگ نیست.")},
        {"returns without an account", with([](DailySaleValues& v) { v.returns_amount = 10; }),
         QStringLiteral("حساب پرداختکننده برگشت از فروش را انتخاب کنید.")},
        {"returns from an inactive account", with([&](DailySaleValues& v) { v.returns_amount = 10; v.return_account_id = closed_bank; }),
         QStringLiteral("حساب انتخابشده فعال نیست.")},
        {"returns above the balance, before insurance",
         with([&](DailySaleValues& v) {
             v.cash_sales = 100; v.cash_account_id = b.cash; v.returns_amount = 101; v.return_account_id = b.cash;
             v.insurance_lines = {insurance_line(SALES_INSURER, 5, QString())};
         }),
         QStringLiteral("موجودی حساب برای ثبت برگشت از فروش کافی نیست.")},
        {"returns from a terminal", with([&](DailySaleValues& v) { v.returns_amount = 1; v.return_account_id = b.terminal_a; }),
         QStringLiteral("موجودی حساب برای ثبت برگشت از فروش کافی نیست.")},
        {"insurance amount without an insurer",
         with([](DailySaleValues& v) { v.insurance_lines = {insurance_line(SALES_INSURER, 0, QString()), insurance_line(QString(), 5, SALE_DATE)}; }),
         QStringLiteral("نام بیمه برای هر مبلغ بیمهای الزامی است.")},
        {"insurance without a due date", with([](DailySaleValues& v) { v.insurance_lines = {insurance_line(SALES_INSURER, 5, QStringLiteral(" "))}; }),
         QStringLiteral("تاریخ سررسید هر بیمه را وارد کنید.")},
        {"older insurance total without a due date",
         with([](DailySaleValues& v) { v.insurance_sales = 5; v.insurance_name = SALES_INSURER; }),
         QStringLiteral("تاریخ سررسید هر بیمه را وارد کنید.")},
    };
    const QByteArray before = file_bytes(*b.db);
    for (const auto& c : cases)
        EXPECT_EQ(refusal_of([&] { sales().create_daily_sale(c.values); }), c.message) << c.what;

    DailySaleValues move = shift_of(QStringLiteral("1403/05/02"), QStringLiteral("صبح"));
    EXPECT_EQ(refusal_of([&] { sales().update_daily_sale(existing, move); }),
              QStringLiteral("برای این تاریخ و شیفت قبلاً فروش ثبت شده است."));
    EXPECT_EQ(refusal_of([&] { sales().update_daily_sale(existing, whole_day(QStringLiteral("1403/05/02"))); }),
              QStringLiteral("در تاریخ مقصد، فروش روزانه یا شیفتی وجود دارد."));
    EXPECT_EQ(refusal_of([&] { sales().update_daily_sale(9999, whole_day(QStringLiteral("1403/05/09"))); }),
              QStringLiteral("ثبت فروش پیدا نشد."));
    EXPECT_EQ(file_bytes(*b.db), before);
    EXPECT_TRUE(ledger_ok(*b.db));
}

TEST_F(SalesRegister, MovingAShiftOntoAWholeDayDateIsRefused)
{
    sales().create_daily_sale(whole_day(QStringLiteral("1403/05/01")));
    const qint64 shift = sales().create_daily_sale(shift_of(QStringLiteral("1403/05/02"), QStringLiteral("صبح")));
    EXPECT_EQ(refusal_of([&] { sales().update_daily_sale(shift, shift_of(QStringLiteral("1403/05/01"), QStringLiteral("صبح"))); }),
              QStringLiteral("در تاریخ مقصد، فروش بدون شیفت وجود دارد."));
}

TEST_F(SalesRegister, IdentityChecksRunOnlyWhenDateKindOrExactNameChange)
{
    const qint64 morning = sales().create_daily_sale(shift_of(QStringLiteral("1403/05/03"), QStringLiteral("Morning")));
    sales().create_daily_sale(shift_of(QStringLiteral("1403/05/03"), QStringLiteral("Evening")));
    // A letter case differing from another shift only: refused; from its own name only: allowed.
    EXPECT_EQ(refusal_of([&] { sales().update_daily_sale(morning, shift_of(QStringLiteral("1403/05/03"), QStringLiteral("EVENING"))); }),
              QStringLiteral("برای این تاریخ و شیفت قبلاً فروش ثبت شده است."));
    sales().update_daily_sale(morning, shift_of(QStringLiteral("۱۴۰۳/۰۵/۰۳"), QStringLiteral("MORNING")));
    EXPECT_EQ(refusal_of([&] { sales().create_daily_sale(shift_of(QStringLiteral("1403/05/03"), QStringLiteral(" morning "))); }),
              QStringLiteral("برای این تاریخ و شیفت قبلاً فروش ثبت شده است؛ همان رکورد را ویرایش کنید."));
    // An older conflicting record on the date does not stop an edit that keeps the identity.
    b.db->write([](Connection& c) {
        c.execute(QStringLiteral("INSERT INTO daily_sales (sale_date, created_at, updated_at) VALUES ('3/5/1403', 'x', 'x')"));
    });
    sales().update_daily_sale(morning, shift_of(QStringLiteral("1403/05/03"), QStringLiteral("MORNING")));
    EXPECT_EQ(refusal_of([&] { sales().create_daily_sale(shift_of(QStringLiteral("1403/05/03"), QStringLiteral("Night"))); }),
              QStringLiteral("برای این تاریخ فروش بدون شیفت ثبت شده است؛ ابتدا همان رکورد را ویرایش کنید."));
}

TEST_F(SalesRegister, BatchOfShiftsIsAllOrNothing)
{
    std::vector<DailySaleValues> batch = {shift_of(SALE_DATE, QStringLiteral("صبح")),
                                          shift_of(SALE_DATE, QStringLiteral("عصر")),
                                          shift_of(SALE_DATE, QStringLiteral("شب"))};
    batch[1].pos_lines = {pos_line(9999, 100)};
    const QByteArray before = file_bytes(*b.db);
    EXPECT_EQ(refusal_of([&] { sales().create_daily_sales(batch); }), QStringLiteral("کارتخوان انتخابشده فعال نیست."));
    EXPECT_EQ(file_bytes(*b.db), before);

    const struct {
        const char* what;
        std::vector<DailySaleValues> items;
        QString message;
    } cases[] = {
        {"empty", {}, QStringLiteral("حداقل یک شیفت را وارد کنید.")},
        {"whole day", {shift_of(SALE_DATE, QStringLiteral("صبح")), whole_day(SALE_DATE)},
         QStringLiteral("ثبت گروهی فقط برای فروش شیفتی است.")},
        {"twice", {shift_of(SALE_DATE, QStringLiteral("Day")), shift_of(SALE_DATE, QStringLiteral(" DAY "))},
         QStringLiteral("شیفت «DAY» دو بار وارد شده است.")},
        {"dates", {shift_of(SALE_DATE, QStringLiteral("صبح")), shift_of(QStringLiteral("1403/05/11"), QStringLiteral("عصر"))},
         QStringLiteral("تاریخ همه شیفتها باید یکسان باشد.")},
    };
    for (const auto& c : cases) EXPECT_EQ(refusal_of([&] { sales().create_daily_sales(c.items); }), c.message) << c.what;

    batch[1].pos_lines = {pos_line(b.terminal_a, 100)};
    const std::vector<qint64> ids = sales().create_daily_sales(batch);
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_LT(ids[0], ids[1]);
    EXPECT_EQ(balance_of(*b.db, b.bank_a), 100);
    EXPECT_EQ(refusal_of([&] { sales().create_daily_sales({shift_of(SALE_DATE, QStringLiteral("نیمه شب")), shift_of(SALE_DATE, QStringLiteral("شب"))}); }),
              QStringLiteral("یکی از شیفتهای این روز قبلاً ثبت شده است."));
    sales().create_daily_sale(whole_day(QStringLiteral("1403/05/11")));
    EXPECT_EQ(refusal_of([&] { sales().create_daily_sales({shift_of(QStringLiteral("1403/05/11"), QStringLiteral("صبح"))}); }),
              QStringLiteral("برای این تاریخ فروش بدون شیفت ثبت شده است."));
    EXPECT_TRUE(ledger_ok(*b.db));
}

TEST_F(SalesRegister, ZeroLinesAreKeptInNamesButWriteNothing)
{
    DailySaleValues v = whole_day(SALE_DATE);
    v.pos_lines = {pos_line(b.terminal_a, 0), pos_line(b.terminal_b, 300)};
    v.insurance_lines = {insurance_line(QStringLiteral("الف"), 0, QString()),
                         insurance_line(QStringLiteral("ب"), 500'000, QStringLiteral("1403/06/01"))};
    const qint64 id = sales().create_daily_sale(v);
    const DailySale s = sales().list_daily_sales()[0];
    EXPECT_EQ(s.pos_sales, 300);
    EXPECT_EQ(s.insurance_sales, 500'000);
    EXPECT_EQ(s.insurance_name, QStringLiteral("الف، ب"));
    EXPECT_EQ(sales().list_daily_sale_pos_lines(id).size(), 1u);
    ASSERT_EQ(sales().list_daily_sale_insurance_lines(id).size(), 1u);
    EXPECT_EQ(sales().list_daily_sale_insurance_lines(id)[0].insurer_name, QStringLiteral("ب"));
}

TEST_F(SalesRegister, AnOlderTerminalTotalWithoutLinesBecomesALineOnItsLinkedBank)
{
    DailySaleValues v = whole_day(SALE_DATE);
    v.pos_sales = 4'000;
    v.pos_account_id = b.terminal_b;
    const qint64 id = sales().create_daily_sale(v);
    const std::vector<DailySalePosLine> lines = sales().list_daily_sale_pos_lines(id);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].destination_account_id, b.bank_b);
    EXPECT_EQ(lines[0].notes, QStringLiteral("ثبت قدیمی؛ حساب را مشخص کنید"));
    EXPECT_EQ(balance_of(*b.db, b.bank_b), 4'000);
}

TEST_F(SalesRegister, ReturnsMayUseTheDaysOwnCashAndAnEditCountsTheOldReturnAsGone)
{
    DailySaleValues v = whole_day(SALE_DATE, 1'000'000, b.cash);
    v.returns_amount = 300'000;
    v.return_account_id = b.cash;
    const qint64 id = sales().create_daily_sale(v);
    EXPECT_EQ(balance_of(*b.db, b.cash), 700'000);
    v.cash_sales = 300'000;
    sales().update_daily_sale(id, v);
    EXPECT_EQ(balance_of(*b.db, b.cash), 0);
}

TEST_F(SalesRegister, SearchIsBoundAndFindsDatesNamesAndNotes)
{
    DailySaleValues v = shift_of(SALE_DATE, QStringLiteral("صبح"));
    v.notes = QStringLiteral("100% نقد");
    sales().create_daily_sale(v);
    sales().create_daily_sale(whole_day(QStringLiteral("1403/05/11")));
    EXPECT_EQ(sales().list_daily_sales(QStringLiteral("۱۴۰۳/۰۵/۱۱")).size(), 1u);
    EXPECT_EQ(sales().list_daily_sales(QStringLiteral(" صبح ")).size(), 1u);
    EXPECT_EQ(sales().list_daily_sales(QStringLiteral("0%")).size(), 1u);
    EXPECT_EQ(sales().list_daily_sales(QStringLiteral("%")).size(), 1u);
    EXPECT_EQ(sales().list_daily_sales(QStringLiteral("' OR 1=1 --")).size(), 0u);
    const std::vector<DailySale> all = sales().list_daily_sales();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].sale_date, QStringLiteral("۱۴۰۳/۰۵/۱۱"));
}

// The page as the sales page once worked it out from the whole list.
QStringList sales_whole_list_page(const SalesStore& store, const DailySaleListFilter& f, qint64 offset, qint64 limit)
{
    const std::vector<DailySale> kept = filter_daily_sales(store.list_daily_sales(f.search), f.kind, f.period, f.today);
    const std::vector<DailySaleEntry> entries = daily_sale_entries(kept);
    const DailySaleFigures t = daily_sale_totals(kept);
    const qint64 count = qint64(entries.size());
    const qint64 first = count == 0 ? 0 : std::clamp<qint64>(offset, 0, (count - 1) / limit * limit);
    QStringList out{QStringLiteral("%1 @%2: %3 %4 %5 %6 %7 %8")
                        .arg(count).arg(first).arg(t.cash).arg(t.pos).arg(t.insurance).arg(t.discounts).arg(t.returns).arg(t.net)};
    for (qint64 i = first; i < std::min(count, first + limit); ++i) {
        const DailySaleEntry& e = entries[std::size_t(i)];
        QStringList ids;
        for (const DailySale& child : e.children) ids << QString::number(child.id);
        out << QStringLiteral("%1 %2 %3 %4 [%5]").arg(e.shift_day).arg(e.record.id).arg(e.record.sale_date)
                   .arg(daily_sale_net(e.record)).arg(ids.join(' '));
    }
    return out;
}

QStringList described_sales_page(const DailySalePage& page)
{
    const DailySaleFigures& t = page.figures;
    QStringList out{QStringLiteral("%1 @%2: %3 %4 %5 %6 %7 %8")
                        .arg(page.entry_count).arg(page.offset).arg(t.cash).arg(t.pos).arg(t.insurance).arg(t.discounts)
                        .arg(t.returns).arg(t.net)};
    for (const DailySaleEntry& e : page.entries) {
        QStringList ids;
        for (const DailySale& child : e.children) ids << QString::number(child.id);
        out << QStringLiteral("%1 %2 %3 %4 [%5]").arg(e.shift_day).arg(e.record.id).arg(e.record.sale_date)
                   .arg(daily_sale_net(e.record)).arg(ids.join(' '));
    }
    return out;
}

// A filter or page turn keeps what the search found while the file is
// unchanged; each write, from this connection or another, is seen by the next page.
TEST_F(SalesRegister, APageIsTheWholeListsSliceAndSeesEveryWrite)
{
    for (int day = 1; day <= 9; ++day) {
        const QString date = QStringLiteral("1403/05/%1").arg(day, 2, 10, QLatin1Char('0'));
        if (day % 3 == 0) {
            sales().create_daily_sales({shift_of(date, QStringLiteral("صبح")), shift_of(date, QStringLiteral("عصر"))});
        } else {
            sales().create_daily_sale(whole_day(date, 10'000 * day, b.cash));
        }
    }
    const LocalDateKey today{1403, 5, 10};
    std::vector<DailySaleListFilter> filters;
    for (const SaleKindFilter kind : {SaleKindFilter::all, SaleKindFilter::whole_day, SaleKindFilter::shift})
        for (const SalePeriodFilter period : {SalePeriodFilter::all, SalePeriodFilter::today, SalePeriodFilter::month})
            for (const QString& search : {QString(), QStringLiteral("عصر"), QStringLiteral("۱۴۰۳/۰۵/۰")})
                filters.push_back({.search = search, .kind = kind, .period = period, .today = today});
    const auto same_as_whole_list = [&](const char* when) {
        for (const DailySaleListFilter& f : filters)
            for (const qint64 offset : {0, 4, 40, 0})
                EXPECT_EQ(described_sales_page(sales().read_daily_sale_page(f, offset, 4)), sales_whole_list_page(sales(), f, offset, 4))
                    << when << " offset " << offset;
        // The next check begins with the filter read last.
        sales().read_daily_sale_page(filters.front(), 0, 4);
    };
    same_as_whole_list("first");
    const qint64 added = sales().create_daily_sale(whole_day(QStringLiteral("1403/05/20"), 5'000, b.cash));
    same_as_whole_list("after a new day");
    DailySaleValues changed = whole_day(QStringLiteral("1403/05/10"), 77'000, b.cash);
    sales().update_daily_sale(added, changed);
    same_as_whole_list("after it moved to today");
    {
        Database other(b.db->path());
        other.sales().delete_daily_sale(added);
    }
    same_as_whole_list("after it was deleted on another connection");
}

TEST_F(SalesRegister, AClosedPeriodRefusesWithTheTriggersTextAndChangesNothing)
{
    const qint64 id = sales().create_daily_sale(whole_day(QStringLiteral("1403/04/10"), 1'000, b.cash));
    close_period(*b.db, QStringLiteral("۱۴۰۳/۰۴/۰۱"), QStringLiteral("۱۴۰۳/۰۴/۳۱"));
    const QByteArray before = file_bytes(*b.db);
    const struct {
        const char* what;
        std::function<void()> call;
        QString text;
    } cases[] = {
        {"insert", [&] { sales().create_daily_sale(whole_day(QStringLiteral("1403/04/11"))); },
         QStringLiteral("دوره مالی تاریخ فروش بسته است.")},
        {"update", [&] { sales().update_daily_sale(id, whole_day(QStringLiteral("1403/04/10"), 2'000, b.cash)); },
         QStringLiteral("فروش مربوط به دوره بسته قابل ویرایش نیست.")},
        {"delete", [&] { sales().delete_daily_sale(id); }, QStringLiteral("گردش مربوط به دوره مالی بسته قابل حذف نیست.")},
    };
    for (const auto& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << c.what << ": expected the closed period to refuse";
        } catch (const ConstraintError& e) {
            EXPECT_TRUE(e.is_trigger()) << c.what;
            EXPECT_TRUE(e.message().contains(c.text)) << c.what << ": " << e.message().toStdString();
        }
    }
    EXPECT_EQ(file_bytes(*b.db), before);
}

}  // namespace
