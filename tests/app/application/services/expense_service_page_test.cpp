/*
 * Covers the period ranges, the count of due recurring templates, the attachment rules and the
 * role check that surround expense entry. The fixture wires a real service to a database and keeps
 * two temporary folders apart, one for the copies the service stores and one for the files a user
 * picks. Tests act through the service and then look at the database or the folder to see what was
 * really kept. The range and role tests need no fixture.
 */
#include "app/application/services/expense_service.h"
#include "app/core/local_dates.h"
#include "app/infrastructure/expenses/attachment_storage.h"
#include "app/infrastructure/expenses/expense_store.h"
#include "app/infrastructure/repositories/expense_repository.h"

#include "support/catalog_builders.h"
#include "support/expense_builders.h"
#include "support/funded_accounts.h"
#include "support/refusal.h"
#include "support/store_rows.h"
#include "support/test_environment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

class ExpenseServicePageReads : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = shared_store(QStringLiteral("expense-service-page"));
        folder = make_temp_folder(QStringLiteral("stored-attachments"));
        picks = make_temp_folder(QStringLiteral("picked-attachments"));
        service = std::make_unique<ExpenseService>(std::make_shared<ExpenseRepository>(db),
                                                   std::make_shared<AttachmentStorage>(folder), owner_guard());
        // Takes the second category listed, so the store has to offer at least two by this point;
        // every expense built in these tests refers to it.
        rent = service->categories()[1].id;
        cash = insert_account(*db, QStringLiteral("صندوق"), QStringLiteral("cash"), 100000);
    }
    // Writes a small file with the given name and returns its path. The content is the plain word
    // "scan" whatever the extension, so acceptance in these tests rests on the file name. EXPECT
    // is used because ASSERT cannot appear in a function that returns a value.
    QString picked(const QString& dir, const QString& name)
    {
        const QString path = dir + QLatin1Char('/') + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("scan");
        return path;
    }
    std::shared_ptr<Database> db;
    QString folder;
    QString picks;
    std::unique_ptr<ExpenseService> service;
    qint64 rent = 0;
    qint64 cash = 0;
};

}  // namespace

TEST(ExpensePeriodRange, MonthAndYearEndOnTheLastJalaliDay)
{
    // The range runs to the last day of the period, not to today: 10 Esfand 1403 still gives an
    // end of 12/30. Esfand has 30 days in a leap year such as 1403 and 29 in 1402 and 1404, so
    // both month and year ends depend on the year. For "all" both ends are empty.
    const struct {
        const char* period;
        LocalDateKey today;
        const char* from;
        const char* to;
    } cases[] = {
        {"month", {1403, 12, 10}, "۱۴۰۳/۱۲/۰۱", "۱۴۰۳/۱۲/۳۰"},  // a leap year's Esfand
        {"month", {1402, 12, 10}, "۱۴۰۲/۱۲/۰۱", "۱۴۰۲/۱۲/۲۹"},
        {"month", {1403, 7, 30}, "۱۴۰۳/۰۷/۰۱", "۱۴۰۳/۰۷/۳۰"},
        {"year", {1403, 5, 2}, "۱۴۰۳/۰۱/۰۱", "۱۴۰۳/۱۲/۳۰"},
        {"year", {1404, 1, 1}, "۱۴۰۴/۰۱/۰۱", "۱۴۰۴/۱۲/۲۹"},
        {"all", {1403, 5, 2}, "", ""},
    };
    for (const auto& c : cases) {
        const auto [from, to] = ExpenseService::period_range(QString::fromUtf8(c.period), c.today);
        EXPECT_EQ(from, QString::fromUtf8(c.from)) << c.period;
        EXPECT_EQ(to, QString::fromUtf8(c.to)) << c.period;
    }
}

TEST_F(ExpenseServicePageReads, DueTemplatesAreRunningOnesDueTodayOrEarlier)
{
    const QString today = today_local_key_text();
    const auto add = [&](qint64 days_from_today) {
        return service->create_recurring(
            recurring_values(rent, cash, QStringLiteral("monthly"), 1, add_days_local(today, days_from_today)));
    };
    add(0);
    add(-40);
    add(1);
    service->set_recurring_active(add(-1), false);
    // Of the four templates, the one due today and the one forty days late count. The one due
    // tomorrow is too early, and yesterday's was switched off, so being overdue is not enough.
    EXPECT_EQ(service->due_recurring_count(), 2);

    // The front entry has to be the template forty days late. One monthly step leaves it about ten
    // days overdue, so the count stays at 2; the second moves it about twenty days ahead, leaving
    // only today's template. Had today's template come first, the count would have dropped after
    // the first posting.
    const qint64 first_due = service->recurring().front().id;
    service->generate_recurring(first_due);
    EXPECT_EQ(service->due_recurring_count(), 2);  // forty days overdue: one period still due
    service->generate_recurring(first_due);
    EXPECT_EQ(service->due_recurring_count(), 1);
}

TEST_F(ExpenseServicePageReads, OnlyImagesAndPdfAreAttachedAndOpenedFromTheFolder)
{
    const QString text = picked(picks, QStringLiteral("notes.txt"));
    ExpenseValues values = expense_values(rent, cash, 100);
    values.attachment_source = text;
    EXPECT_EQ(refusal_of([&] { service->create(values); }),
              QStringLiteral("پیوست باید تصویر (png، jpg، jpeg یا webp) یا فایل pdf باشد."));
    EXPECT_EQ(count_rows(*db, QStringLiteral("expenses")), 0);

    // The upper-case extension must be accepted, so the comparison with the allowed types ignores
    // case.
    values.attachment_source = picked(picks, QStringLiteral("receipt.WEBP"));
    const qint64 id = service->create(values);
    const QString stored = db->expenses().get_expense(id)->attachment_path;
    EXPECT_TRUE(service->holds_attachment(stored));

    values.attachment_source = picked(picks, QStringLiteral("run.sh"));
    EXPECT_EQ(refusal_of([&] { service->update(id, values); }),
              QStringLiteral("پیوست باید تصویر (png، jpg، jpeg یا webp) یا فایل pdf باشد."));
    // A refused update has to leave the old attachment in place: same stored path, and still
    // exactly one file in the folder.
    EXPECT_EQ(db->expenses().get_expense(id)->attachment_path, stored);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 1);

    EXPECT_FALSE(service->holds_attachment(values.attachment_source));
    // This path begins with the folder's own text but climbs out through "..". A plain prefix
    // comparison would accept it, so the check has to resolve the path first.
    EXPECT_FALSE(service->holds_attachment(folder + QStringLiteral("/../picked-attachments/receipt.WEBP")));
    EXPECT_EQ(service->attachments_folder(), folder);
}

TEST(ExpenseServiceRights, OnlyAManagerMayChangeExpenses)
{
    auto db = shared_store(QStringLiteral("expense-rights"));
    const auto service_as = [&](const QString& role) {
        return ExpenseService(std::make_shared<ExpenseRepository>(db),
                              std::make_shared<AttachmentStorage>(make_temp_folder(QStringLiteral("rights"))),
                              guard_of(role));
    };
    EXPECT_TRUE(service_as(QStringLiteral("owner")).can_manage());
    EXPECT_FALSE(service_as(QStringLiteral("viewer")).can_manage());
}
