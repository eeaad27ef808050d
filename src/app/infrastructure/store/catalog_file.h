#pragma once
// The catalog file "portfolio.db": pharmacies, users and their audit trails.
// Its connections run on the same terms as a pharmacy store's (foreign keys,
// busy time-out, one transaction per operation) but register no
// current_actor(): catalog audit rows name the actor the caller passes.
// A restore replaces this file too: every write holds the maintenance lock
// shared as a pharmacy store's does (store/write_hold.h).

#include "app/infrastructure/store/sqlite_connection.h"
#include "app/infrastructure/store/write_hold.h"

#include <QFileInfo>
#include <QString>

#include <optional>
#include <utility>

// "portfolio.db" in the data folder.
QString DEFAULT_PORTFOLIO_PATH();

namespace catalog {

// A connection of its own, outside the hold: for the tests' looks at the file.
inline Connection connect(const QString& path) { return Connection(path, nullptr); }

// body(Connection&) on a connection of its own, opened and closed under the
// write hold: for setting up tables and the log, which is more than one transaction.
template <class F>
auto set_up(const QString& path, F&& body, const QString& busy_message = RESTORE_RUNNING_MESSAGE)
{
    std::optional<MaintenanceHold> hold;  // outlives the connection, which may write the log on closing
    hold_for_write(hold, data_folder_of(QFileInfo(path).absolutePath()), busy_message);
    Connection c = connect(path);
    return std::forward<F>(body)(c);
}

template <class F>
auto write(const QString& path, F&& body)
{
    return set_up(path, [&](Connection& c) { return c.run(TxMode::Write, std::forward<F>(body)); });
}

// Under the hold too: a connection closed after a restore replaced the file
// would write the old log into it, or delete the new file's log by its name.
template <class F>
auto read(const QString& path, F&& body)
{
    return set_up(
        path, [&](Connection& c) { return c.run(TxMode::Read, std::forward<F>(body)); }, RESTORE_RUNNING_READ_MESSAGE);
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
