/*
 * Stands between the program and the pharmacy catalog, adding the rights check and the name of the
 * acting user to each change. sign_in sets both of these for all later calls, so it has to run
 * before a user's changes. Listing, paths and summaries are plain reads without a check.
 */
#include "app/application/services/pharmacy_service.h"

#include "app/core/errors.h"
#include "app/infrastructure/repositories/pharmacy_repository.h"

#include <stdexcept>

namespace {
const QString PHARMACY_MANAGE = QStringLiteral("pharmacies.manage");
// Compared with the text of the caught exception, so it must match the catalog's wording letter
// for letter; otherwise the error passes through untranslated.
const QString PHARMACY_NO_ACTIVE = QStringLiteral("حداقل یک داروخانه فعال باید وجود داشته باشد.");

// The catalog raises "no active pharmacy" as a broken invariant of its own;
// to the person it is a refusal like the others, worded the same way.
template <typename Action>
auto refusal_in_own_words(Action&& action)
{
    try {
        // Returning the call's result also works for an action that returns void, so current and
        // set_active can share this wrapper.
        return action();
    } catch (const UserError&) {
        // Handlers are tried in order, so these three kinds leave unchanged before the general one
        // below can look at them.
        throw;
    } catch (const PermissionError&) {
        throw;
    } catch (const DatabaseError&) {
        throw;
    } catch (const std::runtime_error& e) {
        if (QString::fromUtf8(e.what()) == PHARMACY_NO_ACTIVE) throw UserError(PHARMACY_NO_ACTIVE);
        throw;
    }
}
}  // namespace

PharmacyService::PharmacyService(std::shared_ptr<PharmacyRepository> repository, const QString& actor,
                                 AccessGuard guard)
    : m_repository(require_dependency(std::move(repository))),
      m_actor(actor),
      m_guard(std::move(guard))
{
}

// Without a session the actor falls back to "system" and the guard holds no user. Both change
// together, so one user's name is never paired with another's rights.
void PharmacyService::sign_in(const std::shared_ptr<const UserSession>& session)
{
    m_actor = session ? session->username : QStringLiteral("system");
    m_guard = AccessGuard(session);
}

std::vector<Pharmacy> PharmacyService::list(bool include_inactive) const { return m_repository->list(include_inactive); }

std::optional<Pharmacy> PharmacyService::get(qint64 pharmacy_id) const { return m_repository->get(pharmacy_id); }

Pharmacy PharmacyService::current() const
{
    return refusal_in_own_words([this] { return m_repository->current(); });
}

// Switching needs access to that one pharmacy, not the right to manage pharmacies.
Pharmacy PharmacyService::select(qint64 pharmacy_id) const
{
    // A signed-in user may switch only to a pharmacy they may open.
    const UserSession* session = m_guard.session();
    if (session && !session->can_access_pharmacy(pharmacy_id)) throw PermissionError(PERMISSION_DENIED_MESSAGE);
    return m_repository->select(pharmacy_id, m_actor);
}

qint64 PharmacyService::create(const PharmacyValues& values) const
{
    m_guard.require(PHARMACY_MANAGE);
    return m_repository->create(values, m_actor);
}

void PharmacyService::update(qint64 pharmacy_id, const PharmacyValues& values) const
{
    m_guard.require(PHARMACY_MANAGE);
    m_repository->update(pharmacy_id, values, m_actor);
}

// Wrapped like current, because the catalog can answer a change of state with its "no active
// pharmacy" error.
void PharmacyService::set_active(qint64 pharmacy_id, bool active) const
{
    m_guard.require(PHARMACY_MANAGE);
    refusal_in_own_words([&] { m_repository->set_active(pharmacy_id, active, m_actor); });
}

QString PharmacyService::database_path(qint64 pharmacy_id) const { return m_repository->database_path(pharmacy_id); }

std::vector<PharmacySummary> PharmacyService::summaries() const { return m_repository->portfolio_summary(); }
