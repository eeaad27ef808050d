#pragma once
// Figures kept by triggers beside the rows they sum are made at opening when
// missing and worked out anew only when something had to be made or a cheap
// probe finds them out of step: a full pass at every opening would cost more
// than the rest of the opening together.

#include "app/infrastructure/store/sqlite_connection.h"

#include <QString>

#include <string>

namespace store {

struct KeptFigures {
    QString objects;      // condition on sqlite_master naming the kept tables and triggers
    std::string script;   // creates what is missing (IF NOT EXISTS)
    QString in_step;      // a query answering non-zero while the kept rows agree with theirs
    std::string refresh;  // works the kept rows out from the rows anew
};

// The text that creates one of the kept figures' triggers; `when` is its
// timing and event ("AFTER INSERT ON ...").
inline std::string kept_trigger(const std::string& name, const std::string& when, const std::string& body)
{
    return "CREATE TRIGGER IF NOT EXISTS " + name + " " + when + " BEGIN " + body + " END;";
}

// Runs the script that creates what is missing of the objects named by the
// condition on sqlite_master; answers whether every one of them stood already.
inline bool make_missing(Connection& c, const QString& objects, const std::string& script)
{
    const QString count = QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE ") + objects;
    const qint64 present = c.scalar_int(count).value_or(0);
    c.raw().exec(script);
    return present == c.scalar_int(count).value_or(0);
}

inline void keep_figures(Connection& c, const KeptFigures& kept)
{
    if (!make_missing(c, kept.objects, kept.script) || c.scalar_int(kept.in_step).value_or(0) == 0)
        c.raw().exec(kept.refresh);
}

}  // namespace store
