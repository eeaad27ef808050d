#include "app/infrastructure/store/shared_texts.h"

const QString& TextMemo::text(const SQLite::Statement& st, int column)
{
    const SQLite::Column col = st.getColumn(column);
    const std::string_view raw(col.getText(), size_t(col.getBytes()));
    auto it = m_texts.find(raw);
    if (it == m_texts.end())
        it = m_texts.emplace(std::string(raw), QString::fromUtf8(raw.data(), qsizetype(raw.size()))).first;
    return it->second;
}
