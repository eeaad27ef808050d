/*
 * Keeps one converted string per distinct text, looking first at the text found last.
 */
#include "app/infrastructure/store/shared_texts.h"

const QString& TextMemo::text(const SQLite::Statement& st, int column)
{
    // A NULL column reads as empty text.
    const SQLite::Column col = st.getColumn(column);
    return text(std::string_view(col.getText(), size_t(col.getBytes())));
}

const QString& TextMemo::text(std::string_view utf8)
{
    // A repeated text skips hashing.
    if (m_last && m_last->first == utf8) return m_last->second;
    auto it = m_texts.find(utf8);
    if (it == m_texts.end())
        it = m_texts.emplace(std::string(utf8), QString::fromUtf8(utf8.data(), qsizetype(utf8.size()))).first;
    m_last = &*it;
    return it->second;
}
