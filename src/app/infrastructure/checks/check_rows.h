#pragma once
// Reads shared by the cheque operations of the store, on the caller's connection.

#include "app/domain/records/check_records.h"
#include "app/infrastructure/store/shared_texts.h"
#include "app/infrastructure/store/sqlite_connection.h"

#include <optional>
#include <vector>

namespace checks {

std::optional<InvoiceCheck> find_legacy(Connection& c, qint64 check_id);

// The seven delivery, return and clearance fields every cheque row carries.
template <class Row>
void read_status_fields(Row& row, const SQLite::Statement& st)
{
    row.delivery_date = sql::text(st, "delivery_date");
    row.recipient_name = sql::text(st, "recipient_name");
    row.delivery_notes = sql::text(st, "delivery_notes");
    row.return_date = sql::text(st, "return_date");
    row.return_notes = sql::text(st, "return_notes");
    row.clearance_date = sql::text(st, "clearance_date");
    row.clearance_notes = sql::text(st, "clearance_notes");
}

// One cheque of either store with what its status changes need: a planned
// cheque's account is its plan's, its invoices those it has allocations on.
struct CheckState {
    QString source;  // "planned" or "legacy"
    qint64 id = 0;
    qint64 plan_id = 0;  // planned only
    qint64 account_id = 0;
    QString check_number;
    qint64 amount = 0;
    QString status;
    QString delivery_date;
    QString recipient_name;
    QString delivery_notes;
    // (invoice id, amount the cheque pays on it)
    std::vector<std::pair<qint64, qint64>> invoices;
};

std::optional<CheckState> find_check(Connection& c, const QString& source, qint64 check_id);

// Whether another cheque on the account, of either store, carries this number.
// One cheque with every column of the managed-cheque row.
std::optional<ManagedCheck> managed_check(Connection& c, const QString& source, qint64 check_id);

bool number_taken_on_account(Connection& c, qint64 account_id, const QString& number,
                             const QString& except_source = QString(), qint64 except_id = 0);

}  // namespace checks

// One row of the managed-cheque column layout (id, source, number, amount, due
// date, status, the status fields, bank, account, supplier, plan notes, names,
// invoice count and numbers), as both the cheque list and the cheque report read it.
ManagedCheck read_managed_check(const SQLite::Statement& st);

// Reads many rows as read_managed_check does; texts that repeat over the
// cheques of a book (the source, states, dates, names, banks) share one
// string each instead of one allocation per row.
class ManagedCheckListReader {
public:
    ManagedCheck read(const SQLite::Statement& st);

private:
    TextMemo m_texts;
};
