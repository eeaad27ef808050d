#pragma once
// The cheques page clicks, types and turns pages over one book: every
// cheque's filter and sort keys are kept, in the list's own order, while the
// file is unchanged, and each click filters, sorts and pages them here; the
// cards are summed and the calendar's span picked from the same rows.
//
// The kept list is valid only on the connection that read it, while neither
// that connection nor any other has written (the engine's change count and
// data version). Texts and sort keys that only a search or a sort reads are
// worked out the first time one asks for them.

#include "app/domain/check_rules.h"
#include "app/infrastructure/store/sqlite_connection.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <array>
#include <optional>
#include <utility>
#include <vector>

struct sqlite3;

namespace checks {

class CheckListMemo {
public:
    // Reads every cheque of the file on `c`.
    explicit CheckListMemo(Connection& c);

    bool serves(Connection& c) const;
    // The (source, id) of the request's page and the count of every cheque that passes.
    std::pair<std::vector<CheckRef>, qint64> page(Connection& c, const CheckListRequest& request);
    // Status figures of every cheque; due figures of the open ones with a readable due date.
    CheckSummary summary(const LocalDateKey& today) const;
    // The cheques whose due key (y*10000 + m*100 + d, 0 when unreadable) lies from `first` to `last`, in the list's order.
    std::vector<CheckRef> due_between(qint64 first, qint64 last) const;

private:
    // Small plain values only: the kept rows are scanned whole on every click.
    struct Row {
        qint64 id = 0;
        qint64 amount = 0;
        qint32 company = 0;  // in m_company_ids
        qint32 account = 0;  // in m_account_ids
        qint32 due = 0;      // in m_dues
        qint16 status = 0;   // in m_statuses
        qint8 rank = 0;
        bool legacy = false;
    };
    struct Due {
        qint64 key = 0;  // 0 when the date cannot be read
        qint64 day = 0;  // the Julian day, when readable
        bool readable = false;
    };
    struct Stamp {
        sqlite3* connection = nullptr;
        qint64 data_version = 0;
        qint64 changes = 0;
        bool operator==(const Stamp&) const = default;
    };
    static Stamp stamp_of(Connection& c);
    // (id, place) of one store's rows, by id.
    std::vector<std::pair<qint64, std::size_t>> rows_by_id(bool legacy) const;
    void read_numbers(Connection& c);
    void read_texts(Connection& c);
    // Each row's place by the column, rows equal by it sharing their place.
    const std::vector<qint64>& keys_of(Connection& c, CheckColumn column);
    const QString& company_of(const Row& row) const;
    const QString& account_of(const Row& row) const;
    QByteArray number_of(std::size_t at) const;

    Stamp m_stamp;
    std::vector<Row> m_rows;
    QStringList m_statuses;
    std::vector<Due> m_dues;
    std::vector<qint64> m_company_ids, m_account_ids;
    QHash<qint64, QString> m_companies, m_accounts;
    // By row, once a sort or a search needs them: (start, size) of the UTF-8 number in m_numbers.
    std::vector<std::pair<qsizetype, qsizetype>> m_number_spans;
    QByteArray m_numbers;
    // By row, once the texts are read: the invoice numbers and the lower-case search text.
    std::vector<QString> m_invoices, m_search;
    std::array<std::vector<qint64>, 8> m_keys;
};

}  // namespace checks
