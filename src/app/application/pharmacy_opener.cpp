#include "app/application/pharmacy_opener.h"

#include "app/application/app_container.h"
#include "app/application/services/auth_service.h"
#include "app/application/services/pharmacy_service.h"
#include "app/infrastructure/repositories/user_repository.h"
#include "app/infrastructure/sqlite_database.h"

std::shared_ptr<AppContainer> open_pharmacy(const PharmacyService& pharmacies, qint64 pharmacy_id,
                                            std::shared_ptr<const UserSession> session, const QString& actor)
{
    auto database = std::make_shared<Database>(pharmacies.database_path(pharmacy_id));
    database->set_current_actor(actor);
    return std::make_shared<AppContainer>(std::move(database), std::move(session));
}

std::shared_ptr<AuthService> open_user_accounts(const PharmacyService& pharmacies)
{
    return std::make_shared<AuthService>(std::make_shared<UserRepository>(pharmacies.repository().catalog_path()));
}
