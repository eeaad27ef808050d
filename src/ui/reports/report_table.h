#pragma once
// The tables of the reports page: a model over the report's rows (a year of
// cheques is thousands of them), each cell a shown text and a hidden value it
// sorts by. Sorting is stable; values of different kinds, or a missing one,
// compare by their text forms. Each row carries the key that finds its report
// row again, so a double click opens the right row however the table is sorted.

#include "app/core/local_dates.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QStringList>
#include <QTableView>
#include <QtGlobal>

#include <memory>
#include <variant>
#include <vector>

using ReportSortValue = std::variant<std::monostate, qint64, double, QString, LocalDateKey>;

struct ReportCell {
    QString text;
    ReportSortValue sort_value;  // none: the text itself
};

struct ReportRow {
    std::vector<ReportCell> cells;
    qint64 key = -1;
};

// Rows a table reads cell by cell when it paints or sorts them, from the
// report they belong to, instead of a decade of texts made ahead beside it.
class ReportRowSource {
public:
    virtual ~ReportRowSource() = default;
    virtual std::size_t size() const = 0;
    virtual ReportCell cell(std::size_t row, int column) const = 0;
    virtual qint64 key(std::size_t row) const = 0;
    // What a sort compares: the cell's sort value, or its text when it has none.
    virtual ReportSortValue sort_value(std::size_t row, int column) const;
};

// A source and the order a table shows its rows in.
struct ReportRowView {
    std::shared_ptr<const ReportRowSource> source;
    std::vector<int> order;
};

// The order of two sort values; false when they are equal.
bool report_value_less(const ReportSortValue& a, const ReportSortValue& b);
// Stable: rows of equal values keep their order.
void sort_report_rows(std::vector<ReportRow>& rows, int column, Qt::SortOrder order);
// The view's order sorted by a column, as sort_report_rows would the rows.
void sort_report_view(ReportRowView& view, int column, Qt::SortOrder order);
// Every row of the source in its own order, then sorted by the column when given.
ReportRowView report_view(std::shared_ptr<const ReportRowSource> source, int column = -1,
                          Qt::SortOrder order = Qt::AscendingOrder);

class ReportTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ReportTableModel(QStringList headers, QObject* parent = nullptr);

    // Each returns what the model held, for the caller to free where it suits.
    std::vector<ReportRow> set_rows(std::vector<ReportRow> rows);
    ReportRowView set_view(ReportRowView view);
    qint64 key_at(int row) const;  // -1 outside the rows
    ReportRow row_at(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void sort(int column, Qt::SortOrder order) override;

private:
    QStringList m_headers;
    std::vector<ReportRow> m_rows;
    ReportRowView m_view;  // in place of the rows when it has a source
};

// The column header of a report table. Its texts never change, so its size
// is measured once (each measure lays out every title) instead of after every
// reset of the rows.
class ReportHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit ReportHeader(QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;

private:
    mutable QSize m_size_hint;
};

// Rows of plain texts, each cell sorting by its own text.
std::vector<ReportRow> plain_report_rows(const std::vector<QStringList>& rows);

class ReportTable : public QTableView {
    Q_OBJECT
public:
    ReportTable(const QStringList& headers, int minimum_height, QWidget* parent = nullptr);

    ReportTableModel* report_model() const { return m_model; }
    // Rows of plain texts, each sorting by its own text.
    void set_plain_rows(const std::vector<QStringList>& rows);
    // Rows in the order given, or sorted once by the default column when the
    // table sorts and they are not already in that order. Returns the rows it
    // held: a decade of them takes a while to free.
    std::vector<ReportRow> set_rows(std::vector<ReportRow> rows, bool in_default_order = false);
    ReportRowView set_view(ReportRowView view, bool in_default_order = false);
    void set_default_sort(int column, Qt::SortOrder order);
    qint64 key_at(int row) const { return m_model->key_at(row); }
    int row_count() const { return m_model->rowCount(); }
    QString text_at(int row, int column) const;
    // Measures the header ahead of the first showing (after polishing).
    void prepare_header() { (void)horizontalHeader()->sizeHint(); }

Q_SIGNALS:
    // The key of the double-clicked row.
    void rowActivated(qint64 key);

private:
    void show_sort_indicator();
    ReportTableModel* m_model;
    int m_sort_column = -1;
    Qt::SortOrder m_sort_order = Qt::AscendingOrder;
};
