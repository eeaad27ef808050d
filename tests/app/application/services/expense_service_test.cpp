/*
 * Follows expenses, their attachments and recurring templates through the real service, repository
 * and storage. A picked file is copied into the attachment folder, the copy's path is saved with
 * the expense, and replacing or dropping it deletes the old copy. Most tests therefore compare two
 * things after each call: the path in the database and the files on disk. Refused calls matter as
 * much as successful ones, since neither a row nor a stray copy may remain.
 */
#include "app/application/services/expense_service.h"
#include "app/core/local_dates.h"
#include "app/infrastructure/expenses/attachment_storage.h"
#include "app/infrastructure/expenses/expense_store.h"
#include "app/infrastructure/repositories/expense_repository.h"

#include "support/expense_builders.h"
#include "support/funded_accounts.h"
#include "support/refusal.h"
#include "support/store_rows.h"
#include "support/test_environment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "support/catalog_builders.h"

#include <gtest/gtest.h>

namespace {

// Gives each test a service with the owner's guard, one category, one cash account and separate
// folders for stored copies and picked files.
class ExpenseServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = shared_store(QStringLiteral("expense-service"));
        folder = make_temp_folder(QStringLiteral("attachments-under-test"));
        picks = make_temp_folder(QStringLiteral("picked-files"));
        service = std::make_unique<ExpenseService>(std::make_shared<ExpenseRepository>(db),
                                                   std::make_shared<AttachmentStorage>(folder), owner_guard());
        rent = service->categories()[1].id;
        // The balance of 100000 is the limit the refusal tests lean on: an amount of 100001 is
        // over it by exactly one.
        cash = insert_account(*db, QStringLiteral("صندوق"), QStringLiteral("cash"), 100000);
    }
    QString picked(const QString& name)
    {
        const QString path = picks + QLatin1Char('/') + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("scan");
        return path;
    }
    // Reads the folder from disk on each call, so comparing it with a one-name list also proves
    // that no other copy was left behind.
    QStringList stored_files() const { return QDir(folder).entryList(QDir::Files); }
    // Sets the source to be copied, not the stored path. The two fields behave differently: a
    // source is copied into the folder, while a path given directly is kept as it is.
    ExpenseValues with_file(qint64 amount, const QString& source)
    {
        ExpenseValues values = expense_values(rent, cash, amount);
        values.attachment_source = source;
        return values;
    }

    std::shared_ptr<Database> db;
    QString folder;
    QString picks;
    std::unique_ptr<ExpenseService> service;
    qint64 rent = 0;
    qint64 cash = 0;
};

}  // namespace

TEST_F(ExpenseServiceTest, DatesAreCheckedBeforeAnyFileIsCopied)
{
    const qint64 id = service->create(expense_values(rent, cash, 100));
    const QString scan = picked(QStringLiteral("a.pdf"));
    // Two spaces count as no date and give the "required" message, while month 13 is filled in but
    // invalid and gives the other one. Both must come out the same from creating and updating, for
    // expenses and templates alike.
    const struct {
        const char* date;
        const char* message;
    } cases[] = {{"  ", "تاریخ هزینه الزامی است."}, {"۱۴۰۳/۱۳/۰۱", "تاریخ هزینه معتبر نیست."}};
    for (const auto& test : cases) {
        ExpenseValues values = with_file(100, scan);
        values.expense_date = QString::fromUtf8(test.date);
        EXPECT_EQ(refusal_of([&] { service->create(values); }), QString::fromUtf8(test.message));
        EXPECT_EQ(refusal_of([&] { service->update(id, values); }), QString::fromUtf8(test.message));
        RecurringExpenseValues recurring =
            recurring_values(rent, cash, QStringLiteral("monthly"), 1, QString::fromUtf8(test.date));
        EXPECT_EQ(refusal_of([&] { service->create_recurring(recurring); }), QString::fromUtf8(test.message));
        // No template exists here, since each create above was refused. Getting the date message
        // for id 1 shows that the date refusal does not depend on finding the template.
        EXPECT_EQ(refusal_of([&] { service->update_recurring(1, recurring); }), QString::fromUtf8(test.message));
    }
    // The picked file was a valid one, so only the date could cause the refusals, and none of the
    // attempts may leave a copy.
    EXPECT_TRUE(stored_files().isEmpty());
    EXPECT_EQ(refusal_of([&] { service->update(999, expense_values(rent, cash, 100)); }), QStringLiteral("هزینه پیدا نشد."));
}

TEST_F(ExpenseServiceTest, APickedFileIsCopiedUnderARandomNameWithItsExtensionInLowerCase)
{
    const qint64 id = service->create(with_file(100, picked(QStringLiteral("Scan.JPG"))));
    const QString path = db->expenses().get_expense(id)->attachment_path;
    // "Scan.JPG" has to become 32 lower-case hex digits followed by ".jpg". Nothing of the picked
    // name survives except its extension, so two picked files with the same name do not compete
    // for one stored name.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32}\\.jpg$")).match(QFileInfo(path).fileName()).hasMatch())
        << path.toStdString();
    EXPECT_EQ(stored_files(), QStringList{QFileInfo(path).fileName()});
}

TEST_F(ExpenseServiceTest, ARefusedCreateLeavesNoCopyBehind)
{
    // The file is created and then removed, which leaves a path with an allowed extension but
    // nothing to copy.
    const QString gone = picked(QStringLiteral("gone.png"));
    QFile::remove(gone);
    EXPECT_EQ(refusal_of([&] { service->create(with_file(100, gone)); }), QStringLiteral("فایل پیوست پیدا نشد."));
    // Here the file is fine and the amount is one more than the balance, so the refusal comes from
    // the money check. The copy must be gone afterwards even if it had already been made.
    EXPECT_EQ(refusal_of([&] { service->create(with_file(100001, picked(QStringLiteral("big.png")))); }),
              QStringLiteral("موجودی حساب برای ثبت این هزینه کافی نیست."));
    EXPECT_TRUE(stored_files().isEmpty());
    EXPECT_EQ(count_rows(*db, QStringLiteral("expenses")), 0);
}

TEST_F(ExpenseServiceTest, ReplacingRemovingAndKeepingTheAttachment)
{
    const qint64 id = service->create(with_file(100, picked(QStringLiteral("first.pdf"))));
    const QString first = db->expenses().get_expense(id)->attachment_path;

    // Even with the old 100 given back, the account holds only 100000, so 100001 is refused. The
    // expense must keep its first attachment, and the copy of the second file must not stay in the
    // folder.
    EXPECT_EQ(refusal_of([&] { service->update(id, with_file(100001, picked(QStringLiteral("second.pdf")))); }),
              QStringLiteral("موجودی حساب برای ویرایش این هزینه کافی نیست."));
    EXPECT_EQ(db->expenses().get_expense(id)->attachment_path, first);
    EXPECT_EQ(stored_files(), QStringList{QFileInfo(first).fileName()});

    // An update that names no source keeps the stored attachment. Leaving the field empty
    // therefore does not mean removal, which needs its own flag.
    service->update(id, expense_values(rent, cash, 200));
    EXPECT_EQ(db->expenses().get_expense(id)->attachment_path, first);
    EXPECT_TRUE(QFileInfo::exists(first));

    // A new source replaces the old one: the expense points to the new copy and the earlier copy
    // is deleted, so one file remains.
    service->update(id, with_file(100, picked(QStringLiteral("third.pdf"))));
    const QString third = db->expenses().get_expense(id)->attachment_path;
    EXPECT_NE(third, first);
    EXPECT_FALSE(QFileInfo::exists(first));
    EXPECT_EQ(stored_files(), QStringList{QFileInfo(third).fileName()});

    ExpenseValues drop = with_file(100, picked(QStringLiteral("ignored.pdf")));
    // The removal flag wins over a source given in the same call. The old copy is deleted and the
    // newly picked file is not stored either.
    drop.remove_attachment = true;
    service->update(id, drop);
    EXPECT_EQ(db->expenses().get_expense(id)->attachment_path, QString());
    EXPECT_TRUE(stored_files().isEmpty());
}

TEST_F(ExpenseServiceTest, AStoredPathOutsideTheAttachmentFolderIsNeverDeleted)
{
    const QString outside = picked(QStringLiteral("outside.pdf"));
    ExpenseValues values = expense_values(rent, cash, 100);
    // Setting the path directly skips copying, so the expense refers to a file outside the
    // attachment folder. Replacing the attachment must drop that reference yet leave the file
    // alone, because it is not one of the service's own copies.
    values.attachment_path = outside;
    const qint64 id = service->create(values);
    service->update(id, with_file(100, picked(QStringLiteral("new.pdf"))));
    EXPECT_TRUE(QFileInfo::exists(outside));
    EXPECT_NE(db->expenses().get_expense(id)->attachment_path, outside);
}

TEST_F(ExpenseServiceTest, ConfirmingPostsTheDueOccurrenceOnlyForARunningTemplate)
{
    // The occurrence lies a day ahead to show that it can be confirmed early. The expense takes
    // the due date, not today's, and the weekly template then moves seven days on from that date.
    const QString tomorrow = add_days_local(Database::today_local_key_text(), 1);
    const qint64 id =
        service->create_recurring(recurring_values(rent, cash, QStringLiteral("weekly"), 1, tomorrow, 30000));
    const qint64 expense = service->generate_recurring(id);
    EXPECT_EQ(db->expenses().get_expense(expense)->expense_date, tomorrow);
    EXPECT_EQ(service->recurring()[0].next_due_date, add_days_local(tomorrow, 7));
    EXPECT_EQ(service->recurring()[0].last_generated_date, tomorrow);

    service->set_recurring_active(id, false);
    EXPECT_EQ(refusal_of([&] { service->generate_recurring(id); }), QStringLiteral("هزینه تکرارشونده فعال نیست."));
    // An unknown id gets the same message as a stopped template, so callers cannot tell the two
    // apart by the text.
    EXPECT_EQ(refusal_of([&] { service->generate_recurring(999); }), QStringLiteral("هزینه تکرارشونده فعال نیست."));
    EXPECT_EQ(count_rows(*db, QStringLiteral("expenses")), 1);
}

// The right is checked before the attachment is copied, so a refusal leaves no file behind.
TEST_F(ExpenseServiceTest, ListingCategoriesSeedsThemAndARefusedExpenseKeepsNoAttachment)
{
    EXPECT_EQ(service->categories(true).size(), 8u);
    // The viewer shares the store and the attachment folder with the owner's service, so a copy
    // left by its refused create would show up in stored_files().
    const ExpenseService viewer(std::make_shared<ExpenseRepository>(db), std::make_shared<AttachmentStorage>(folder),
                                guard_of(QStringLiteral("viewer")));
    EXPECT_EQ(viewer.categories().size(), 8u);
    const QString scan = picked(QStringLiteral("v.png"));
    EXPECT_THROW(viewer.create(with_file(100, scan)), PermissionError);
    EXPECT_TRUE(stored_files().isEmpty());
    const qint64 id = service->create(expense_values(rent, cash, 100));
    service->remove(id, QStringLiteral("تکراری"));
    // The history outlives the removed expense. Its two entries match the one create and the one
    // removal, and a role that may not change expenses can still read them.
    EXPECT_EQ(viewer.history(id).size(), 2u);
}
