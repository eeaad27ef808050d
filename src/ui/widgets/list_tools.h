#pragma once
// Name suggestions for search and entry fields, and the pager under long tables.

#include <QFrame>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;

// Suggestions from the stored names, matched anywhere in a name, ignoring case.
void enable_name_autocomplete(QLineEdit* editor, const QStringList& values);
void enable_name_autocomplete(QLineEdit* editor, const QVariantList& values);

class PaginationBar : public QFrame {
    Q_OBJECT
public:
    explicit PaginationBar(int page_size = 20);

    int page_size() const { return m_page_size; }
    int current_page() const { return m_current_page; }
    qsizetype total_items() const { return m_total_items; }
    int page_count() const;

    QPushButton* previous() const { return m_previous; }
    QLabel* label() const { return m_label; }
    QPushButton* next() const { return m_next; }

    // The rows of the current page out of the whole filtered and sorted list.
    template <typename Row>
    QList<Row> paginate(const QList<Row>& rows)
    {
        const qsizetype first = begin_page(rows.size());
        return rows.mid(first, m_page_size);
    }

    template <typename Row>
    std::vector<Row> paginate(const std::vector<Row>& rows)
    {
        const auto first = static_cast<std::size_t>(begin_page(static_cast<qsizetype>(rows.size())));
        const auto last = std::min(rows.size(), first + static_cast<std::size_t>(m_page_size));
        return std::vector<Row>(rows.begin() + first, rows.begin() + last);
    }

    // For a list paged by the store: records its row count, clamps the page
    // and gives the current page's first index.
    qsizetype page_for_total(qsizetype total) { return begin_page(total); }
    void reset();
    // For a list the store reads one page at a time: records the whole row
    // count and gives the first row of the current page.
    qsizetype page_start(qsizetype total) { return begin_page(total); }

Q_SIGNALS:
    void pageChanged();

private:
    // Records the row count, clamps the page, synchronises; gives the page's first index.
    qsizetype begin_page(qsizetype total);
    void go_previous();
    void go_next();
    void synchronise();

    int m_page_size;
    int m_current_page = 1;
    qsizetype m_total_items = 0;
    QPushButton* m_previous;
    QLabel* m_label;
    QPushButton* m_next;
};
