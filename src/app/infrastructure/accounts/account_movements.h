#pragma once
// Writing and removing account movements inside the caller's transaction.
// Every money document owns its movements through (reference_type, reference_id).

#include "app/infrastructure/store/sqlite_connection.h"

#include <QString>
#include <QtGlobal>

#include <optional>

namespace store {

struct MovementValues {
    qint64 account_id = 0;
    qint64 amount = 0;  // positive = money in
    QString entry_kind;
    QString description;
    std::optional<QString> reference_type;
    std::optional<qint64> reference_id;
    QString transaction_date;
    QString created_at;
};

// Inserts one movement; gives its id.
qint64 insert_movement(Connection& c, const MovementValues& movement);

// Deletes every movement the document owns; gives how many went.
int delete_document_movements(Connection& c, const QString& reference_type, qint64 reference_id);

// A count of the writes that change what an earlier movement search found:
// an edit of a movement's searched columns, amount or account, a removal, a
// movement placed below the newest one, and an account renamed or removed.
// Appending a movement leaves it as it is, so a search kept from before reads
// only the movements added since. It starts at a random value, so that two
// files seldom share one. Made at every opening when missing.
void keep_movement_search_edits(Connection& c);
qint64 movement_search_edits(Connection& c);

}  // namespace store
