#pragma once
// Texts read from many rows of a list or report.

#include "app/infrastructure/store/sqlite_connection.h"

#include <QString>

#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

// One string per distinct text, shared by every row that holds it: for the
// columns with few distinct values (dates, states, banks), so that thousands
// of rows neither convert nor allocate the same text again.
class TextMemo {
public:
    TextMemo() = default;
    // Moving keeps the map's entries in place; a copy would point into the original.
    TextMemo(TextMemo&& other) noexcept : m_texts(std::move(other.m_texts)), m_last(std::exchange(other.m_last, nullptr)) {}
    TextMemo& operator=(TextMemo&& other) noexcept
    {
        m_texts = std::move(other.m_texts);
        m_last = std::exchange(other.m_last, nullptr);
        return *this;
    }
    TextMemo(const TextMemo&) = delete;
    TextMemo& operator=(const TextMemo&) = delete;

    const QString& text(const SQLite::Statement& st, int column);
    const QString& text(std::string_view utf8);

private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, QString, Hash, std::equal_to<>> m_texts;
    // The text found last: rows repeat it in runs (a day's rows, a state), and
    // the map's entries stay where they are as it grows.
    const std::pair<const std::string, QString>* m_last = nullptr;
};

// The text of the row before, kept while rows repeat it: for a column read in
// its own order (a date by its index), whose runs of equal texts are adjacent
// but whose distinct texts are too many to keep.
class RunText {
public:
    const QString& text(std::string_view utf8)
    {
        if (!m_held || utf8 != m_bytes) {
            m_bytes.assign(utf8);
            m_text = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
            m_held = true;
        }
        return m_text;
    }

private:
    std::string m_bytes;
    QString m_text;
    bool m_held = false;
};
