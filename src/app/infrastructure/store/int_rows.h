#pragma once
// A forward-only read of integer and text columns for long scans, on the engine's own
// calls: a row costs no more than the engine's step. Errors surface as the
// engine's exceptions, which the operation's transaction turns into the
// program's own.

#include "app/infrastructure/store/sqlite_connection.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <sqlite3.h>

#include <string_view>

class IntRows {
public:
    IntRows(Connection& c, const QString& query) : m_db(c.raw().getHandle())
    {
        const std::string text = query.toStdString();
        const int rc = sqlite3_prepare_v2(m_db, text.c_str(), int(text.size()), &m_statement, nullptr);
        if (rc != SQLITE_OK) throw SQLite::Exception(m_db, rc);
    }
    IntRows(const IntRows&) = delete;
    IntRows& operator=(const IntRows&) = delete;
    ~IntRows() { sqlite3_finalize(m_statement); }

    // Binds a text to a parameter (from 1) before the first step.
    void bind(int parameter, const QString& value)
    {
        const QByteArray utf8 = value.toUtf8();
        const int rc = sqlite3_bind_text(m_statement, parameter, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        if (rc != SQLITE_OK) throw SQLite::Exception(m_db, rc);
    }

    // false after the last row
    bool next()
    {
        const int rc = sqlite3_step(m_statement);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        throw SQLite::Exception(m_db, rc);
    }
    qint64 operator[](int column) const { return sqlite3_column_int64(m_statement, column); }
    bool is_null(int column) const { return sqlite3_column_type(m_statement, column) == SQLITE_NULL; }
    // The column's UTF-8 bytes, valid until the next step.
    QByteArray bytes(int column) const
    {
        const std::string_view bytes = text(column);
        return QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size()));
    }
    std::string_view text(int column) const
    {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
        return text ? std::string_view(text, size_t(sqlite3_column_bytes(m_statement, column))) : std::string_view();
    }

private:
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_statement = nullptr;
};
