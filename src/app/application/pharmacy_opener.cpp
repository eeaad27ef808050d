/*
 * Opens the stores the shell needs: the catalog, the user accounts kept in the catalog's file, and
 * one pharmacy's database wrapped in an AppContainer. finish_interrupted_restore() has to run
 * before the others, because it may replace files they would hold open. open_pharmacy() resolves
 * the path through the catalog service, opens the database, and rethrows failures under the
 * pharmacy's name.
 */
#include "app/application/pharmacy_opener.h"

#include "app/application/app_container.h"
#include "app/application/services/auth_service.h"
#include "app/application/services/backup_service.h"
#include "app/application/services/pharmacy_service.h"
#include "app/core/paths.h"
#include "app/domain/records/catalog_records.h"
#include "app/infrastructure/accounts/kept_balances.h"
#include "app/infrastructure/backup/backup_replacement.h"
#include "app/infrastructure/repositories/pharmacy_repository.h"
#include "app/infrastructure/repositories/user_repository.h"
#include "app/infrastructure/sqlite_database.h"

void finish_interrupted_restore()
{
    sweep_backup_work_folders();
    // A restore undone or finished here re-sums the kept balances of the files it touched.
    if (recover_interrupted_restore(DATA_ROOT())) store::recount_balances_at_next_openings();
}

std::shared_ptr<PharmacyService> open_catalog()
{
    return std::make_shared<PharmacyService>(std::make_shared<PharmacyRepository>());
}

std::shared_ptr<AppContainer> open_pharmacy(const PharmacyService& pharmacies, qint64 pharmacy_id,
                                            std::shared_ptr<const UserSession> session, const QString& actor,
                                            bool set_up_empty_file)
{
    // Stands outside the try block, so a failure to resolve the path reaches the caller unchanged.
    const QString path = pharmacies.database_path(pharmacy_id);
    // The catalog is asked for the name only once opening has failed; if it has no such pharmacy,
    // the message goes out without a prefix.
    const auto named = [&](const QString& message) {
        const std::optional<Pharmacy> pharmacy = pharmacies.get(pharmacy_id);
        return pharmacy ? QStringLiteral("داروخانه «%1»: %2").arg(pharmacy->name, message) : message;
    };
    std::shared_ptr<Database> database;
    // Handlers are tried from the top, so the empty-file case must stay ahead of the broader ones.
    // It becomes a type of its own that the caller can answer by calling again with
    // set_up_empty_file, while a StorageError keeps both of its codes. EmptyPharmacyFileError is
    // itself a UserError, so a caller that handles both must catch it first.
    try {
        database = std::make_shared<Database>(path, set_up_empty_file ? EmptyFile::SetUpNew : EmptyFile::Refuse);
    } catch (const EmptyStoreFileError& e) {
        throw EmptyPharmacyFileError(named(e.message()));
    } catch (const StorageError& e) {
        throw StorageError(named(e.message()), e.code(), e.extended_code());
    } catch (const UserError& e) {
        throw UserError(named(e.message()));
    }
    // Set before the container exists, so nothing can write through the container without an
    // actor.
    database->set_current_actor(actor);
    return std::make_shared<AppContainer>(std::move(database), std::move(session));
}

std::shared_ptr<AuthService> open_user_accounts(const PharmacyService& pharmacies)
{
    return std::make_shared<AuthService>(std::make_shared<UserRepository>(pharmacies.repository().catalog_path()));
}
