#pragma once
// The catalog file "portfolio.db": pharmacies, users and their audit trails.
// Its connections run on the same terms as a pharmacy store's (foreign keys,
// busy time-out, one transaction per operation) but register no
// current_actor(): catalog audit rows name the actor the caller passes.

#include "app/infrastructure/store/sqlite_connection.h"

#include <QString>

#include <utility>

// "portfolio.db" in the data folder.
QString DEFAULT_PORTFOLIO_PATH();

namespace catalog {

inline Connection connect(const QString& path) { return Connection(path, nullptr); }

template <class F>
auto write(const QString& path, F&& body)
{
    Connection c = connect(path);
    return c.run(TxMode::Write, std::forward<F>(body));
}

template <class F>
auto read(const QString& path, F&& body)
{
    Connection c = connect(path);
    return c.run(TxMode::Read, std::forward<F>(body));
}

// A write whose uniqueness violation (UNIQUE or PRIMARY KEY) is the user's message.
template <class F>
auto write_unique(const QString& path, const QString& duplicate_message, F&& body)
{
    try {
        return write(path, std::forward<F>(body));
    } catch (const ConstraintError& e) {
        if (e.is_unique()) throw UserError(duplicate_message);
        throw;
    }
}

}  // namespace catalog
