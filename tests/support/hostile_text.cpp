/*
 * Supplies awkward texts and checks searches against a plain in-memory match. A test stores the
 * texts, passes their ids with its own search to expect_literal_search(), and can compare
 * schema_objects() before and after to see that the tables still stand.
 */
#include "support/hostile_text.h"

#include "app/infrastructure/sqlite_database.h"

#include <gtest/gtest.h>

#include <algorithm>

const QStringList& HOSTILE_TEXTS()
{
    static const QStringList texts = [] {
        QString persian;
        // 300 repeats of 19 characters make about 5,700, which tests long values.
        for (int i = 0; i < 300; ++i) persian += QStringLiteral("داروخانه مرکزی شهر ");
        return QStringList{
            QStringLiteral("O'Brien \"Pharma\""),
            QStringLiteral("50% off_now"),
            QStringLiteral("x -- y; DROP TABLE accounts; --"),
            QStringLiteral("'); DELETE FROM accounts WHERE ('1'='1"),
            QStringLiteral("back\\slash [%_] mix"),
            persian + QStringLiteral("پایان"),
        };
    }();
    return texts;
}

const QStringList& HOSTILE_NEEDLES()
{
    static const QStringList needles = {
        QStringLiteral("%"), QStringLiteral("_"), QStringLiteral("'"), QStringLiteral("\""),
        QStringLiteral("--"), QStringLiteral(";"), QStringLiteral("\\"), QStringLiteral("[%_]"),
        QStringLiteral("مرکزی شهر"),
    };
    return needles;
}

// For "%" the expected ids are those of "50% off_now" and the "[%_]" text; a search that treats it
// as a wildcard would return every row and fail.
void expect_literal_search(const std::map<qint64, QString>& texts,
                           const std::function<std::vector<qint64>(const QString&)>& search)
{
    QStringList needles = HOSTILE_NEEDLES();
    needles += HOSTILE_TEXTS();
    for (const QString& needle : needles) {
        std::vector<qint64> expected;
        for (const auto& [id, text] : texts)
            if (text.contains(needle, Qt::CaseInsensitive)) expected.push_back(id);
        std::vector<qint64> found = search(needle);
        // The expected ids come out ascending from the map, so only the found ones need sorting. A
        // duplicate id still fails the comparison.
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, expected) << "search for: " << needle.left(40).toStdString();
    }
}

QStringList schema_objects(const Database& db)
{
    return db.read([](Connection& c) {
        QStringList objects;
        // Sorting by the composed text, such as "table accounts", makes two lists comparable
        // whatever the creation order.
        SQLite::Statement st = c.query(QStringLiteral("SELECT type || ' ' || name FROM sqlite_master ORDER BY 1"));
        while (st.executeStep()) objects << QString::fromUtf8(st.getColumn(0).getText());
        return objects;
    });
}
