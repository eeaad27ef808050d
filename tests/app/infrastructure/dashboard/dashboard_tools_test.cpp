/*
 * Tests the per-user notes, tasks and event hours that DashboardToolsRepository keeps in three
 * SQLite tables. Constructing a repository creates or upgrades those tables, so a test that needs
 * an older layout must write it first. Repositories with different user names share one Database,
 * which is how ownership is checked. Refusals are compared by their message text, and some checks
 * count stored rows directly to tell an overwrite from an extra row.
 */
#include "app/infrastructure/repositories/dashboard_tools_repository.h"
#include "app/infrastructure/sqlite_database.h"

#include "support/refusal.h"
#include "support/store_rows.h"

#include <gtest/gtest.h>

namespace {

// Indexes that SQLite makes for itself are named sqlite_autoindex_..., so the two prefixes leave
// them out. The sort puts the dashboard tables ahead of the idx_ entries, as the expected list has
// them.
QStringList schema_names(Database& db)
{
    Connection c = db.connect();
    QStringList names;
    SQLite::Statement st = c.query(QStringLiteral(
        "SELECT name FROM sqlite_master WHERE name LIKE 'dashboard%' OR name LIKE 'idx_dashboard%' ORDER BY name"));
    while (st.executeStep()) names << sql::text(st, 0);
    return names;
}

// Counts the slots of all users and dates. A query without a value gives -1, which cannot be
// mistaken for an empty table.
qint64 slot_rows(Database& db)
{
    return db.connect().scalar_int(QStringLiteral("SELECT COUNT(*) FROM dashboard_event_slots")).value_or(-1);
}

class DashboardTools : public ::testing::Test {
protected:
    // Declared first because members are initialised in order and the repository below is built
    // from it.
    std::shared_ptr<Database> db = shared_store(QStringLiteral("dashboard-tools"));
    DashboardToolsRepository tools{db, QStringLiteral("Ali")};
};

}  // namespace

TEST_F(DashboardTools, BuildingTheRepositoryCreatesTheThreeTablesAndIndexes)
{
    EXPECT_EQ(schema_names(*db), (QStringList{"dashboard_event_slots", "dashboard_notes", "dashboard_tasks",
                                              "idx_dashboard_event_slots_user_date", "idx_dashboard_notes_user",
                                              "idx_dashboard_tasks_user_date"}));
}

// Uses plain TEST, since the fixture would build the repository, and with it the current notes
// table, before the old layout could be written. The final six names are again three tables and
// three indexes.
TEST(DashboardToolsUpgrade, AnOlderNotesTableGainsItsTitleColumnEmptyForOldNotes)
{
    auto db = shared_store(QStringLiteral("dashboard-old-notes"));
    db->connect().exec_script(
        "CREATE TABLE dashboard_notes (id INTEGER PRIMARY KEY AUTOINCREMENT, username TEXT NOT NULL COLLATE NOCASE,"
        " content TEXT NOT NULL, created_at TEXT NOT NULL, updated_at TEXT NOT NULL);"
        "INSERT INTO dashboard_notes(username, content, created_at, updated_at)"
        " VALUES ('ali', 'قدیمی', '2026-01-01T08:00:00', '2026-01-01T08:00:00');");
    DashboardToolsRepository tools(db, QStringLiteral("ali"));
    const auto notes = tools.list_notes();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].title, QString());
    EXPECT_EQ(notes[0].content, QStringLiteral("قدیمی"));
    EXPECT_EQ(schema_names(*db).size(), 6);
}

// Trimming comes before the emptiness check, so blanks and a tab count as nothing. With a blank
// title the trimmed content becomes the title and the content is left empty. Updating another
// user's note is refused as not found, whereas deleting it, or an id that does not exist, passes
// silently and removes nothing.
TEST_F(DashboardTools, NotesAreTrimmedAndAnEmptyOneIsRefused)
{
    EXPECT_EQ(refusal_of([&] { tools.add_note(QStringLiteral("  "), QStringLiteral(" \t")); }),
              QStringLiteral("عنوان یا متن یادداشت را بنویسید."));
    const qint64 id = tools.add_note(QStringLiteral("   "), QStringLiteral("  خرید قفسه "));
    auto notes = tools.list_notes();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].title, QStringLiteral("خرید قفسه"));
    EXPECT_EQ(notes[0].content, QString());

    EXPECT_EQ(refusal_of([&] { tools.update_note(id, QString(), QString()); }),
              QStringLiteral("عنوان یا متن یادداشت را بنویسید."));
    DashboardToolsRepository other(db, QStringLiteral("sara"));
    EXPECT_EQ(refusal_of([&] { other.update_note(id, QStringLiteral("دزدی")); }), QStringLiteral("یادداشت پیدا نشد."));
    EXPECT_EQ(tools.list_notes()[0].title, QStringLiteral("خرید قفسه"));
    other.delete_note(id);  // another user's note stays
    tools.delete_note(9999);
    EXPECT_EQ(tools.list_notes().size(), 1u);
}

// The fixture's user is Ali and the second repository's is ali. Setting the hour under the other
// spelling changes 15 to 16 in the same row, so the row count stays 1.
TEST_F(DashboardTools, UserNamesDifferingInCaseShareRowsAndAnEmptyNameIsLocalUser)
{
    tools.add_note(QStringLiteral("یک"));
    tools.add_task(QStringLiteral("کار"), QStringLiteral("۱۴۰۵/۰۱/۰۱"));
    tools.set_event_hour(QStringLiteral("check:5"), QStringLiteral("۱۴۰۵/۰۱/۰۱"), 15);
    DashboardToolsRepository lower(db, QStringLiteral("ali"));
    EXPECT_EQ(lower.list_notes().size(), 1u);
    EXPECT_EQ(lower.list_tasks(QStringLiteral("۱۴۰۵/۰۱/۰۱")).size(), 1u);
    lower.set_event_hour(QStringLiteral("check:5"), QStringLiteral("۱۴۰۵/۰۱/۰۱"), 16);
    EXPECT_EQ(slot_rows(*db), 1);
    EXPECT_EQ(tools.list_event_slots(QStringLiteral("۱۴۰۵/۰۱/۰۱")).value(QStringLiteral("check:5")), 16);

    DashboardToolsRepository nobody(db, QString());
    EXPECT_EQ(nobody.username(), QStringLiteral("local-user"));
    EXPECT_TRUE(nobody.list_notes().empty());
}

// Completion outranks age: the third task is the newest but sorts last once done. Completing the
// missing id 4242 raises no error.
TEST_F(DashboardTools, TasksListOpenFirstNewestFirstAndAnEmptyTitleIsRefused)
{
    const QString day = QStringLiteral("۱۴۰۵/۰۲/۱۰");
    EXPECT_EQ(refusal_of([&] { tools.add_task(QStringLiteral("  "), day); }), QStringLiteral("عنوان کار را بنویسید."));
    const qint64 first = tools.add_task(QStringLiteral("اول"), day);
    const qint64 second = tools.add_task(QStringLiteral("دوم"), day);
    const qint64 third = tools.add_task(QStringLiteral(" سوم "), day);
    tools.add_task(QStringLiteral("فردا"), QStringLiteral("۱۴۰۵/۰۲/۱۱"));
    tools.set_task_completed(third, true);
    tools.set_task_completed(4242, true);
    std::vector<qint64> order;
    for (const DashboardTask& t : tools.list_tasks(day)) order.push_back(t.id);
    EXPECT_EQ(order, (std::vector<qint64>{second, first, third}));
    EXPECT_EQ(tools.list_tasks(day).back().title, QStringLiteral("سوم"));
    EXPECT_TRUE(tools.list_tasks(day).back().is_completed);
}

// Accepted hours run from 0 to 23 inclusive. An empty expected refusal means the call went
// through.
TEST_F(DashboardTools, EventHoursOutsideTheDayOrWithoutAKeyAreRefused)
{
    const QString day = QStringLiteral("۱۴۰۵/۰۳/۰۱");
    struct Case {
        QString key;
        qint64 hour;
        QString refusal;
    };
    for (const Case& c : {Case{QStringLiteral("check:1"), -1, QStringLiteral("ساعت رویداد معتبر نیست.")},
                          Case{QStringLiteral("check:1"), 24, QStringLiteral("ساعت رویداد معتبر نیست.")},
                          Case{QStringLiteral("   "), 9, QStringLiteral("شناسه رویداد معتبر نیست.")},
                          Case{QStringLiteral("check:1"), 0, QString()},
                          Case{QStringLiteral(" loan:2 "), 23, QString()}})
        EXPECT_EQ(refusal_of([&] { tools.set_event_hour(c.key, day, c.hour); }), c.refusal) << c.hour;
    const auto hours = tools.list_event_slots(day);
    EXPECT_EQ(hours.value(QStringLiteral("check:1")), 0);
    EXPECT_EQ(hours.value(QStringLiteral("loan:2")), 23);  // stored without the blanks
    tools.set_event_hour(QStringLiteral("check:1"), day, 11);
    tools.set_event_hour(QStringLiteral("check:1"), QStringLiteral("۱۴۰۵/۰۳/۰۲"), 11);
    // The first day holds check:1 and loan:2 and the next day holds check:1 again, making 3;
    // changing check:1 from 0 to 11 overwrote its row.
    EXPECT_EQ(slot_rows(*db), 3);
    EXPECT_EQ(tools.list_event_slots(day).value(QStringLiteral("check:1")), 11);
}

TEST_F(DashboardTools, DeletingATaskRemovesItsHoursByTheExactKeyOnEveryDate)
{
    const qint64 seven = tools.add_task(QStringLiteral("هفت"), QStringLiteral("۱۴۰۵/۰۱/۰۱"));
    ASSERT_EQ(seven, 1);  // ids are chosen below so that one key prefixes the other
    // The first task took id 1, so these six take 2 to 7 and the last of them is task 7. No task
    // 70 exists; an hour can be stored for a key without one.
    for (int i = 0; i < 6; ++i) tools.add_task(QStringLiteral("پر"), QStringLiteral("۱۴۰۵/۰۱/۰۱"));
    const QString task7 = QStringLiteral("task:7");
    const QString task70 = QStringLiteral("task:70");
    for (const QString& day : {QStringLiteral("۱۴۰۵/۰۱/۰۱"), QStringLiteral("۱۴۰۵/۰۱/۰۲")}) {
        tools.set_event_hour(task7, day, 10);
        tools.set_event_hour(task70, day, 12);
    }
    // Two keys on two days make four rows. Both task:7 rows go, even on the date that is not the
    // task's own; a prefix match would have taken task:70 too.
    tools.delete_task(7);
    EXPECT_EQ(slot_rows(*db), 2);
    EXPECT_FALSE(tools.list_event_slots(QStringLiteral("۱۴۰۵/۰۱/۰۲")).contains(task7));
    EXPECT_TRUE(tools.list_event_slots(QStringLiteral("۱۴۰۵/۰۱/۰۲")).contains(task70));
    tools.delete_task(7);  // a missing task is no error
}
