#pragma once
// The composition root's entry for the shell: opens a pharmacy's file and
// builds its container for a signed-in session, and opens the user accounts of
// the catalog, so the interface never builds a store itself.

#include "app/core/errors.h"
#include "app/domain/auth.h"

#include <QString>
#include <QtGlobal>

#include <memory>

class AppContainer;
class AuthService;
class PharmacyService;

// Finishes or undoes a restore that a crash interrupted; runs before any store opens.
void finish_interrupted_restore();

// The catalog of pharmacies in the data folder, before anyone has signed in.
std::shared_ptr<PharmacyService> open_catalog();

// The container of a pharmacy's file; `actor` is written into its audit log.
// A refusal names the pharmacy; a file found empty raises EmptyPharmacyFileError
// and is set up as new books only with `set_up_empty_file`.
std::shared_ptr<AppContainer> open_pharmacy(const PharmacyService& pharmacies, qint64 pharmacy_id,
                                            std::shared_ptr<const UserSession> session, const QString& actor,
                                            bool set_up_empty_file = false);

// The pharmacy's file exists and holds nothing: the person decides whether it
// becomes new books.
class EmptyPharmacyFileError : public UserError {
public:
    using UserError::UserError;
};

// The authentication service over the users of the pharmacies' catalog.
std::shared_ptr<AuthService> open_user_accounts(const PharmacyService& pharmacies);
