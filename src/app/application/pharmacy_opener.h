#pragma once
// The composition root's entry for the shell: opens a pharmacy's file and
// builds its container for a signed-in session, and opens the user accounts of
// the catalog, so the interface never builds a store itself.

#include "app/domain/auth.h"

#include <QString>
#include <QtGlobal>

#include <memory>

class AppContainer;
class AuthService;
class PharmacyService;

// The container of a pharmacy's file; `actor` is written into its audit log.
std::shared_ptr<AppContainer> open_pharmacy(const PharmacyService& pharmacies, qint64 pharmacy_id,
                                            std::shared_ptr<const UserSession> session, const QString& actor);

// The authentication service over the users of the pharmacies' catalog.
std::shared_ptr<AuthService> open_user_accounts(const PharmacyService& pharmacies);
