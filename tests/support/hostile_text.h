#pragma once
// Texts that break stores which splice input into SQL or LIKE patterns, and a
// check that a search matches them literally.

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <map>
#include <vector>

class Database;

// Quotes, "%", "_", "--", ";", a backslash and a long Persian text; none holds another.
const QStringList& HOSTILE_TEXTS();
// Pieces searched for on their own.
const QStringList& HOSTILE_NEEDLES();

// For every hostile text and needle: `search` returns exactly the ids whose text
// (in `texts`) holds the needle, ignoring case.
void expect_literal_search(const std::map<qint64, QString>& texts,
                           const std::function<std::vector<qint64>(const QString&)>& search);

// The schema's tables, indexes and triggers, to show that none was dropped or added.
QStringList schema_objects(const Database& db);

template <class Row>
std::vector<qint64> ids_of(const std::vector<Row>& rows)
{
    std::vector<qint64> ids;
    for (const Row& row : rows) ids.push_back(row.id);
    return ids;
}
