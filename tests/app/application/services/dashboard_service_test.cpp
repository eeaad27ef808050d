/*
 * Checks that the personal agenda can be read without the dashboard right but written only with
 * it. Two services share one store and one tools repository and differ only in their guard, so the
 * refusals and the later successful task come from the guard and not from the data.
 */
#include "app/application/services/dashboard_service.h"
#include "app/core/errors.h"
#include "app/infrastructure/repositories/dashboard_agenda_repository.h"
#include "app/infrastructure/repositories/dashboard_tools_repository.h"
#include "app/infrastructure/sqlite_database.h"

#include "support/catalog_builders.h"
#include "support/store_rows.h"

#include <gtest/gtest.h>

#include <functional>

TEST(DashboardService, PersonalWritesNeedTheDashboardRightAndReadingDoesNot)
{
    auto db = shared_store(QStringLiteral("dashboard-service"));
    auto tools = std::make_shared<DashboardToolsRepository>(db, QStringLiteral("ali"));
    const DashboardService nobody(std::make_shared<DashboardAgendaRepository>(db), tools, AccessGuard(nullptr));
    EXPECT_FALSE(nobody.can_manage());
    const QString day = QStringLiteral("۱۴۰۵/۰۱/۰۱");
    const std::vector<std::function<void()>> writes = {
        [&] { nobody.add_note(QStringLiteral("یادداشت")); },
        [&] { nobody.add_task(QStringLiteral("کار"), day); },
        [&] { nobody.set_event_hour(QStringLiteral("check:1"), day, 9); },
        [&] { nobody.delete_task(1); }};
    for (const auto& write : writes) EXPECT_THROW(write(), PermissionError);
    // These reads go through the same service that was just refused. They must not throw, and
    // being empty they also show that the refused note and event hour were not stored before the
    // exception.
    EXPECT_TRUE(nobody.list_notes().empty());
    EXPECT_TRUE(nobody.list_event_slots(day).isEmpty());
    EXPECT_EQ(nobody.snapshot().movements.size(), 0u);

    const DashboardService owner(std::make_shared<DashboardAgendaRepository>(db), tools, owner_guard());
    EXPECT_TRUE(owner.can_manage());
    owner.add_task(QStringLiteral("کار"), day);
    EXPECT_TRUE(owner.has_tasks_on(day));
}
