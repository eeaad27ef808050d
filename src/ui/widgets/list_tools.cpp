/*
 * Fills a line edit's suggestion popup from a cleaned list of names, and runs the pager that cuts
 * long lists into pages. The pager keeps only a page number and the last row count, never the
 * rows. A table hands in its rows or their count, begin_page clamps the page, refreshes the
 * buttons and label, and returns the index where the slice starts. A button click only moves the
 * page number and emits pageChanged, so the label catches up when the listener asks for its page
 * again.
 */
#include "ui/widgets/list_tools.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QStringListModel>

#include <algorithm>

void enable_name_autocomplete(QLineEdit* editor, const QStringList& values)
{
    QStringList names;
    QSet<QString> seen;
    for (const QString& value : values) {
        const QString name = value.trimmed();
        // Duplicates are matched exactly after trimming, so "Ali" and "ali" both stay, and the
        // stable sort keeps them in their given order.
        if (name.isEmpty() || seen.contains(name)) continue;
        seen.insert(name);
        names << name;
    }
    std::stable_sort(names.begin(), names.end(),
                     [](const QString& a, const QString& b) { return a.toCaseFolded() < b.toCaseFolded(); });

    auto* completer = new QCompleter(names, editor);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setFilterMode(Qt::MatchContains);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    completer->popup()->setLayoutDirection(Qt::RightToLeft);
    // Qt deletes an earlier completer that the editor owns.
    editor->setCompleter(completer);
}

void enable_name_autocomplete(QLineEdit* editor, const QVariantList& values)
{
    QStringList texts;
    texts.reserve(values.size());
    for (const QVariant& value : values) texts << value.toString();
    enable_name_autocomplete(editor, texts);
}

// A page size of zero or less becomes 1, because page_count divides by it.
PaginationBar::PaginationBar(int page_size)
    : m_page_size(std::max(1, page_size)),
      m_previous(new QPushButton(QStringLiteral("‹  قبلی"), this)),
      m_label(new QLabel(this)),
      m_next(new QPushButton(QStringLiteral("بعدی  ›"), this))
{
    setObjectName(QStringLiteral("paginationBar"));
    m_previous->setObjectName(QStringLiteral("secondaryButton"));
    m_next->setObjectName(QStringLiteral("secondaryButton"));
    m_label->setObjectName(QStringLiteral("paginationLabel"));
    m_label->setAlignment(Qt::AlignCenter);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->setSpacing(8);
    layout->addStretch();
    layout->addWidget(m_previous);
    layout->addWidget(m_label);
    layout->addWidget(m_next);
    layout->addStretch();

    connect(m_previous, &QPushButton::clicked, this, &PaginationBar::go_previous);
    connect(m_next, &QPushButton::clicked, this, &PaginationBar::go_next);
    synchronise();
}

int PaginationBar::page_count() const
{
    // Rounds up: 41 rows at 20 a page give 60 / 20 = 3. An empty list gives 0, raised to 1 so that
    // begin_page has a valid range to clamp to.
    const qsizetype pages = (m_total_items + m_page_size - 1) / m_page_size;
    return static_cast<int>(std::max<qsizetype>(1, pages));
}

void PaginationBar::reset()
{
    // Emits nothing and leaves the label as it is; the next begin_page shows the change.
    m_current_page = 1;
}

qsizetype PaginationBar::begin_page(qsizetype total)
{
    m_total_items = total;
    // The total must be stored first, since page_count reads it. If filtering leaves 41 rows while
    // page 5 is open, the page becomes 3 and the returned index is 40.
    m_current_page = std::clamp(m_current_page, 1, page_count());
    synchronise();
    return static_cast<qsizetype>(m_current_page - 1) * m_page_size;
}

void PaginationBar::go_previous()
{
    if (m_current_page <= 1) return;
    --m_current_page;
    Q_EMIT pageChanged();
}

void PaginationBar::go_next()
{
    if (m_current_page >= page_count()) return;
    ++m_current_page;
    Q_EMIT pageChanged();
}

void PaginationBar::synchronise()
{
    m_previous->setEnabled(m_current_page > 1);
    m_next->setEnabled(m_current_page < page_count());
    // The pager's numbers stay in ASCII digits.
    m_label->setText(QStringLiteral("صفحه %1 از %2  •  %3 ردیف")
                         .arg(m_current_page)
                         .arg(page_count())
                         .arg(m_total_items));
    // A list that fits one page hides the bar: 20 rows at 20 a page hide it, 21 show it.
    const bool visible = m_total_items > m_page_size;
    if (visible && !parentWidget()) {
        // Not placed in a layout yet: showing it now would open a window of its own;
        // it shows with the widget it is placed in.
        setAttribute(Qt::WA_WState_ExplicitShowHide, false);
        return;
    }
    setVisible(visible);
}
