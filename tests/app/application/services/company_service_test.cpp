/*
 * Tests supplier companies and their invoices through the services that sit on top of the
 * repositories, with rows kept in a real store. Input rules are checked by the refusal text they
 * give; lists, profiles and summaries are checked against small sets of rows with known sums. Two
 * tests compare separate ways of reading the same companies, the in-memory filter and the
 * chooser's names, with the store's own list, so a change to one path has to be matched in the
 * other.
 */
#include "app/application/services/company_service.h"
#include "app/application/services/invoice_service.h"
#include "app/infrastructure/repositories/company_repository.h"
#include "app/infrastructure/repositories/invoice_repository.h"
#include "app/infrastructure/repositories/payment_repository.h"

#include "support/purchase_builders.h"

#include "support/catalog_builders.h"
#include "support/refusal.h"
#include "support/store_rows.h"

#include <gtest/gtest.h>

namespace {

TEST(CompanyService, ValidatesNameAndTermBeforeTheStore)
{
    CompanyService service(std::make_shared<CompanyRepository>(shared_store(QStringLiteral("purchases"))), owner_guard());
    // A name made of spaces counts as empty.
    EXPECT_EQ(refusal_of([&] { service.create({.name = "  "}); }), "نام شرکت پخش را وارد کنید.");
    // 3651 and -1 lie just outside the range, and 3650 is accepted below, so the upper bound
    // itself is allowed.
    EXPECT_EQ(refusal_of([&] { service.create({.name = "A", .default_due_days = 3651}); }), "مهلت پرداخت باید بین صفر تا ۳۶۵۰ روز باشد.");
    EXPECT_EQ(refusal_of([&] { service.create({.name = "A", .default_due_days = -1}); }), "مهلت پرداخت باید بین صفر تا ۳۶۵۰ روز باشد.");
    const qint64 id = service.create({.name = "Pakhsh", .default_due_days = 3650});
    // Names are compared without regard to case, so PAKHSH collides with Pakhsh.
    EXPECT_EQ(refusal_of([&] { service.create({.name = "PAKHSH"}); }), "شرکتی با این نام قبلاً ثبت شده است.");
    EXPECT_EQ(service.get(id)->default_due_days, 3650);
    // An unknown id is refused with a message instead of giving an empty profile.
    EXPECT_EQ(refusal_of([&] { service.profile(9999); }), "شرکت پیدا نشد.");
}

TEST(CompanyService, ListFiltersByGroupAndStatus)
{
    auto db = shared_store(QStringLiteral("purchases"));
    CompanyService service(std::make_shared<CompanyRepository>(db), owner_guard());
    // front() needs at least one group, and none is created here: the store must already bring
    // one.
    const qint64 group = service.groups().front().id;
    service.create({.name = "grouped", .group_id = group});
    service.create({.name = "loose"});
    const qint64 off = service.create({.name = "off", .group_id = group});
    service.set_active(off, false);
    // Called without a status, the list leaves out inactive companies: three were created and one
    // switched off, which leaves two.
    EXPECT_EQ(service.list().size(), 2u);
    EXPECT_EQ(service.list("", std::nullopt, "all").size(), 3u);
    ASSERT_EQ(service.list("", std::nullopt, "inactive").size(), 1u);
    EXPECT_EQ(service.list("", std::nullopt, "inactive")[0].name, "off");
    // The group holds "grouped" and "off". Asking for all gives both, while the default status on
    // the next line leaves just the active one.
    EXPECT_EQ(service.list("", group, "all").size(), 2u);
    EXPECT_EQ(service.list("", group).size(), 1u);
}

TEST(CompanyService, ProfileHoldsInvoicesNewestFirstAndCheques)
{
    auto db = shared_store(QStringLiteral("purchases"));
    const qint64 bank = add_account(*db, "b", "bank", 0);
    CompanyService service(std::make_shared<CompanyRepository>(db), owner_guard());
    const qint64 s = service.create({.name = "S"});
    // The older invoice is added first, so plain insertion order would put it at the front and
    // fail the check below.
    add_invoice(*db, s, "old", 10, QStringLiteral("۱۴۰۲/۰۱/۰۱"));
    const qint64 recent = add_invoice(*db, s, "new", 10, QStringLiteral("۱۴۰۳/۰۱/۰۱"));
    add_legacy_check(*db, recent, bank, "1", 5);
    const CompanyProfile p = service.profile(s);
    EXPECT_EQ(p.company.name, "S");
    ASSERT_EQ(p.invoices.size(), 2u);
    EXPECT_EQ(p.invoices[0].invoice_number, "new");
    ASSERT_EQ(p.checks.size(), 1u);
    EXPECT_EQ(p.checks[0].source, "legacy");
}

TEST(CompanyService, SummaryCountsActiveSuppliersWhateverTheFilters)
{
    auto db = shared_store(QStringLiteral("purchases"));
    const qint64 bank = add_account(*db, "b", "bank", 0);
    CompanyService service(std::make_shared<CompanyRepository>(db), owner_guard());
    const qint64 a = service.create({.name = "A"});
    const qint64 b = service.create({.name = "B"});
    const qint64 off = service.create({.name = "Off"});
    // Expected debt is 100 + 50 = 150. The 1000 owed to the inactive company is left out, and B's
    // delivered cheque of 20 shows as pending without lowering the debt.
    add_invoice(*db, a, "a1", 100);
    add_legacy_check(*db, add_invoice(*db, b, "b1", 50), bank, "1", 20, QStringLiteral("delivered"));
    add_invoice(*db, off, "o1", 1000);
    service.set_active(off, false);
    const CompanySummary s = service.summary();
    EXPECT_EQ(s.active_count, 2);
    EXPECT_EQ(s.debt_amount, 150);
    EXPECT_EQ(s.open_invoice_count, 2);
    EXPECT_EQ(s.pending_check_amount, 20);
}

// The filter works on rows already loaded and the list asks the store. Both must give the same
// rows in the same order for each mix of search, group and status.
TEST(CompanyService, FilteringInMemoryKeepsWhatTheStoresSearchKeeps)
{
    auto db = shared_store(QStringLiteral("purchases"));
    CompanyService service(std::make_shared<CompanyRepository>(db), owner_guard());
    const qint64 group = service.groups().front().id;
    // The rows spread the searchable text over name, mobile, contact, national id and phone. Two
    // names contain % and _, which are wildcards in an SQL LIKE pattern.
    service.create({.name = "Pakhsh Razi", .mobile = "09121112233"});
    service.create({.name = "پخش البرز", .group_id = group, .contact_name = "Reza"});
    service.create({.name = "100% Daru", .national_id = "1032"});
    const qint64 off = service.create({.name = "under_score", .phone = "021-44"});
    service.set_active(off, false);

    // Loaded with inactive companies included, since the filter can only keep what it is given.
    const std::vector<Company> all = service.list("", std::nullopt, "all");
    const auto names = [](const std::vector<Company>& rows) {
        QStringList n;
        for (const Company& c : rows) n.append(c.name);
        return n;
    };
    const QString group_name = service.groups().front().name;
    // The searches also try other letter case, spaces around the word and a group's name. Twelve
    // searches with three statuses, each with and without a group, make 72 comparisons.
    for (const QString& search : {QString(), QStringLiteral("pak"), QStringLiteral("PAKHSH"), QStringLiteral(" البرز "),
                                  QStringLiteral("0912"), QStringLiteral("%"), QStringLiteral("_"), QStringLiteral("reZA"),
                                  QStringLiteral("1032"), QStringLiteral("021"), group_name, QStringLiteral("پخش")}) {
        for (const QString status : {"all", "active", "inactive"}) {
            EXPECT_EQ(names(CompanyService::filter(all, search, std::nullopt, status)),
                      names(service.list(search, std::nullopt, status)))
                << search.toStdString() << " " << status.toStdString();
            EXPECT_EQ(names(CompanyService::filter(all, search, group, status)), names(service.list(search, group, status)))
                << search.toStdString();
        }
    }
    // Equality alone would still hold if both sides took % as a wildcard. This line fixes the
    // meaning: the sign matches itself, so one row of four remains.
    EXPECT_EQ(names(CompanyService::filter(all, QStringLiteral("%"), std::nullopt, "all")), QStringList{"100% Daru"});
}

TEST(InvoiceService, RegisterChecksTotalThenNumber)
{
    auto db = shared_store(QStringLiteral("purchases"));
    const qint64 s = add_company(*db, "S");
    const qint64 bank = add_account(*db, "b", "bank", 100);
    InvoiceService service(std::make_shared<InvoiceRepository>(db), std::make_shared<PaymentRepository>(db), owner_guard());
    EXPECT_EQ(service.payments()->database(), db);
    // Both the total and the number are bad here, and the refusal names the total, which shows
    // that it is checked first.
    EXPECT_EQ(refusal_of([&] { service.register_invoice({.company_id = s, .invoice_number = "", .total_amount = 0}); }), "مبلغ فاکتور باید بیشتر از صفر باشد.");
    EXPECT_EQ(refusal_of([&] { service.register_invoice({.company_id = s, .invoice_number = " ", .total_amount = 5}); }), "شماره فاکتور الزامی است.");
    const qint64 id = service.register_invoice(
        {.company_id = s, .invoice_number = "A", .invoice_date = "1403/01/01", .total_amount = 50});
    // The payment equals the invoice's total of 50 and is marked as the settlement total, so the
    // invoice counts as settled afterwards.
    const qint64 pay = service.register_payment({.invoice_id = id, .account_id = bank, .payment_method = "other",
                                                 .amount = 50, .payment_date = "1403/01/02",
                                                 .amount_is_settlement_total = true});
    EXPECT_EQ(service.get_invoice(id)->status, "settled");
    EXPECT_EQ(service.list_payments(id).size(), 1u);
    EXPECT_EQ(service.get_payment(pay)->payment_method, "other");
    service.delete_payment(pay);
    service.delete_invoice(id);
    EXPECT_TRUE(service.list_invoices().empty());
}

}  // namespace

TEST(CompanyNames, TheChooserReadKeepsTheListsOrderAndState)
{
    const auto db = shared_store(QStringLiteral("company-names"));
    const CompanyService service(std::make_shared<CompanyRepository>(db), owner_guard());
    // The companies are created against alphabetical order, so a read that merely followed
    // insertion would show a different order from a sorted one.
    const qint64 b = service.create({.name = QStringLiteral("ب پخش")});
    service.create({.name = QStringLiteral("الف پخش")});
    service.set_active(b, false);
    QStringList all, active;
    for (const Company& c : service.names()) all << c.name;
    for (const Company& c : service.names(QStringLiteral("active"))) active << c.name;
    QStringList listed;
    for (const Company& c : service.list(QString(), std::nullopt, QStringLiteral("all"))) listed << c.name;
    // Names read without a status must include the inactive company and follow the full list's
    // order. Comparing with list() avoids fixing a particular sort order here.
    EXPECT_EQ(all, listed);
    EXPECT_EQ(active, QStringList{QStringLiteral("الف پخش")});
}
