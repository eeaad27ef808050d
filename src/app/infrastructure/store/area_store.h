#pragma once
// The base of the stores of one business area: every operation runs through
// its Database, as one transaction on the calling thread's connection.

#include "app/infrastructure/sqlite_database.h"

#include <utility>

class AreaStore {
public:
    explicit AreaStore(const Database& database) : m_db(database) {}
    AreaStore(const AreaStore&) = delete;
    AreaStore& operator=(const AreaStore&) = delete;

    const Database& database() const { return m_db; }

protected:
    template <class F>
    auto write(F&& body) const
    {
        return m_db.write(std::forward<F>(body));
    }
    template <class F>
    auto read(F&& body) const
    {
        return m_db.read(std::forward<F>(body));
    }

private:
    const Database& m_db;
};
