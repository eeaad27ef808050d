/*
 * Checks who is named in the pharmacy audit log and who may switch pharmacy. Each test drives the
 * service over a catalog file of its own and then reads the log straight from that file, usually
 * from a mark taken just before the step of interest. Signing in replaces the session, which
 * decides both the access rights and the name written in later rows.
 */
#include "app/application/services/pharmacy_service.h"

#include "app/core/errors.h"
#include "app/infrastructure/repositories/pharmacy_repository.h"
#include "app/infrastructure/store/catalog_file.h"
#include "support/catalog_builders.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

class PharmacyServiceTest : public ::testing::Test {
protected:
    // Joins the rows after the given id as "action:actor" pairs, for example
    // "created:sara,updated:sara". The inner query sorts by id so that the pairs come out in the
    // order of the calls. With no newer rows group_concat gives NULL, which becomes an empty
    // string.
    QString actors_since(qint64 audit_id) const
    {
        return catalog::connect(m_catalog)
            .scalar_text(QStringLiteral("SELECT group_concat(action || ':' || actor, ',') FROM "
                                        "(SELECT action, actor FROM pharmacy_audit_log WHERE id > ? ORDER BY id)"),
                         audit_id)
            .value_or(QString());
    }
    // MAX over an empty table is NULL, hence the fallback to 0. Taken before a step, the result
    // marks where that step's rows begin.
    qint64 last_audit_id() const
    {
        return catalog::connect(m_catalog).scalar_int(QStringLiteral("SELECT MAX(id) FROM pharmacy_audit_log")).value_or(0);
    }

    // Has to stay above m_repo: members are initialised in declaration order, and the repository
    // is built from this path.
    QString m_catalog = fresh_catalog_path();
    std::shared_ptr<PharmacyRepository> m_repo = std::make_shared<PharmacyRepository>(m_catalog);
};

TEST_F(PharmacyServiceTest, AuditRowsNameTheSignedInUser)
{
    PharmacyService service(m_repo);
    EXPECT_EQ(service.actor(), QStringLiteral("system"));
    // A new catalog already holds one row, written by "system" before anyone signs in. The next
    // check starts after id 1 to skip it.
    EXPECT_EQ(actors_since(0), QStringLiteral("registered_existing_database:system"));

    service.sign_in(std::make_shared<UserSession>(session_of(QStringLiteral("owner"), QStringLiteral("sara"))));
    const qint64 id = service.create(PharmacyValues{.name = QStringLiteral("شعبه"), .code = QStringLiteral("B1")});
    service.update(id, PharmacyValues{.name = QStringLiteral("شعبه نو"), .code = QStringLiteral("B1")});
    service.select(id);
    // Going back to pharmacy 1 makes it the current one before the new branch is switched off, and
    // it must still be current at the end.
    service.select(1);
    service.set_active(id, false);
    EXPECT_EQ(actors_since(1), QStringLiteral("created:sara,updated:sara,selected:sara,selected:sara,deactivated:sara"));

    const qint64 mark = last_audit_id();
    service.sign_in(std::make_shared<UserSession>(session_of(QStringLiteral("owner"), QStringLiteral("reza"))));
    service.set_active(id, true);
    EXPECT_EQ(actors_since(mark), QStringLiteral("activated:reza"));
    // Reactivating a pharmacy does not select it, so the current one is unchanged.
    EXPECT_EQ(service.current().id, 1);
    EXPECT_EQ(service.list().size(), 2u);
    EXPECT_EQ(service.database_path(id), m_repo->database_path(id));
    EXPECT_EQ(service.summaries().size(), 2u);
}

TEST_F(PharmacyServiceTest, SwitchingNeedsAccessToThePharmacy)
{
    PharmacyService service(m_repo, QStringLiteral("system"), owner_guard());
    const qint64 id = service.create(PharmacyValues{.name = QStringLiteral("شعبه"), .code = QStringLiteral("B1")});
    UserSession cashier = session_of(QStringLiteral("cashier"), QStringLiteral("kasra"));
    // With the flag cleared, access is limited to the ids listed next, which leaves out the
    // pharmacy just created.
    cashier.all_pharmacies = false;
    cashier.pharmacy_ids = {1};
    service.sign_in(std::make_shared<UserSession>(cashier));
    const qint64 mark = last_audit_id();

    EXPECT_THROW(service.select(id), PermissionError);
    // A refused switch must not leave an audit row. Listing is not limited in the same way: both
    // pharmacies still appear.
    EXPECT_EQ(actors_since(mark), QString());
    EXPECT_EQ(service.list(true).size(), 2u);
    EXPECT_EQ(service.select(1).id, 1);
    EXPECT_EQ(actors_since(mark), QStringLiteral("selected:kasra"));
}

}  // namespace

namespace {
TEST_F(PharmacyServiceTest, NoActivePharmacyReachesThePersonAsARefusalInItsOwnWords)
{
    const PharmacyService service(m_repo, QStringLiteral("system"), owner_guard());
    // The id is read first because current() itself refuses once no pharmacy is active. The direct
    // SQL update then creates that state without going through the service.
    const qint64 first = service.current().id;
    catalog::connect(m_catalog).execute(QStringLiteral("UPDATE pharmacies SET is_active = 0"));
    for (const auto& call : std::vector<std::function<void()>>{[&] { service.current(); },
                                                                [&] { service.set_active(first, false); }}) {
        try {
            call();
            // Reached only when the call returns normally. An exception that is not a UserError is
            // not caught here and fails the test too.
            ADD_FAILURE() << "no refusal";
        } catch (const UserError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("حداقل یک داروخانه فعال باید وجود داشته باشد."));
        }
    }
}
}  // namespace
