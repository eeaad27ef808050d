#include "ui/reports/report_table.h"
#include "ui/reports/report_widgets.h"
#include "ui/shell/app_startup.h"
#include "ui/widgets/dialog_parts.h"

#include <QApplication>
#include <QLabel>
#include <QHeaderView>
#include <QStandardItemModel>

#include <gtest/gtest.h>

namespace {

TEST(ReportTable, SortsByValueStablyAndMixedKindsByTheirTexts)
{
    ReportTable table({QStringLiteral("a"), QStringLiteral("b")}, 100);
    std::vector<ReportRow> rows;
    const ReportSortValue values[] = {qint64(10), qint64(9), std::monostate{}, 2.5, qint64(9)};
    qint64 key = 0;
    for (const ReportSortValue& v : values) rows.push_back({{{QStringLiteral("x"), v}, {QString(), {}}}, key++});
    table.set_rows(std::move(rows));
    table.sortByColumn(0, Qt::AscendingOrder);
    std::vector<qint64> order;
    for (int r = 0; r < table.row_count(); ++r) order.push_back(table.key_at(r));
    // Numbers by value, equal ones in their earlier order; the cell without a
    // value sorts by its text "x", which follows the numbers' texts.
    EXPECT_EQ(order, (std::vector<qint64>{3, 1, 4, 0, 2}));

    EXPECT_TRUE(report_value_less(LocalDateKey{1402, 12, 29}, LocalDateKey{1403, 1, 1}));
    EXPECT_TRUE(report_value_less(QStringLiteral("B"), QStringLiteral("a")));  // by code point
    EXPECT_FALSE(report_value_less(qint64(3), 3.0));
    EXPECT_EQ(table.key_at(99), -1);
}

// Rows kept as cells, read one cell at a time as a report's source is.
class CellSource : public ReportRowSource {
public:
    explicit CellSource(std::vector<ReportRow> rows) : m_rows(std::move(rows)) {}
    std::size_t size() const override { return m_rows.size(); }
    ReportCell cell(std::size_t row, int column) const override { return m_rows[row].cells[std::size_t(column)]; }
    qint64 key(std::size_t row) const override { return m_rows[row].key; }

private:
    std::vector<ReportRow> m_rows;
};

// A table over a source shows, sorts and keys its rows exactly as one holding
// the same rows, sort after sort, whatever the kinds of the values.
TEST(ReportTable, AViewOverASourceSortsAsTheRowsDo)
{
    std::vector<ReportRow> rows;
    const ReportSortValue firsts[] = {qint64(3), 2.5, std::monostate{}, qint64(3), LocalDateKey{1403, 1, 2}, qint64(-1)};
    const char* texts[] = {"c", "a", "b", "a", "d", "b"};
    for (qint64 i = 0; i < 6; ++i)
        rows.push_back({{{QString::fromLatin1(texts[i]), firsts[i]},
                         {QStringLiteral("t%1").arg(i % 3), {}},
                         {QString::number(i), qint64(i % 2)}},
                        100 + i});
    ReportTable held({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, 100);
    ReportTable viewed({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, 100);
    held.set_default_sort(1, Qt::DescendingOrder);
    viewed.set_default_sort(1, Qt::DescendingOrder);
    held.set_rows(rows);
    viewed.set_view(report_view(std::make_shared<CellSource>(rows)));
    const auto shown = [](const ReportTable& t) {
        std::vector<std::pair<qint64, QString>> out;
        for (int r = 0; r < t.row_count(); ++r) out.emplace_back(t.key_at(r), t.text_at(r, 0) + t.text_at(r, 1) + t.text_at(r, 2));
        return out;
    };
    EXPECT_EQ(shown(viewed), shown(held));
    const std::pair<int, Qt::SortOrder> sorts[] = {{0, Qt::AscendingOrder}, {2, Qt::DescendingOrder},
                                                   {1, Qt::AscendingOrder}, {0, Qt::DescendingOrder},
                                                   {2, Qt::AscendingOrder}};
    for (const auto& [column, order] : sorts) {
        held.sortByColumn(column, order);
        viewed.sortByColumn(column, order);
        EXPECT_EQ(shown(viewed), shown(held)) << column << " " << int(order);
    }
    EXPECT_EQ(viewed.report_model()->row_at(0).cells[2].text, held.report_model()->row_at(0).cells[2].text);
    EXPECT_EQ(viewed.key_at(6), -1);
    // A view handed in replaces it whole and is handed back.
    const ReportRowView previous = viewed.set_view({});
    EXPECT_EQ(previous.order.size(), 6u);
    EXPECT_EQ(viewed.row_count(), 0);
}

TEST(ReportTable, HandsBackTheRowsItHeldAndKeepsItsHeaderMeasure)
{
    const QStringList titles{QStringLiteral("شماره چک"), QStringLiteral("مبلغ")};
    ReportTable table(titles, 100);
    std::vector<ReportRow> first;
    first.push_back({{{QStringLiteral("۱"), qint64(1)}, {QStringLiteral("۲"), qint64(2)}}, 7});
    EXPECT_TRUE(table.set_rows(std::move(first)).empty());
    const std::vector<ReportRow> held = table.set_rows({});
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0].key, 7);
    EXPECT_EQ(table.row_count(), 0);

    // The kept measure is the one a plain header gives, before and after a
    // reset of the rows and after a change of font.
    QStandardItemModel same(0, 2);
    same.setHorizontalHeaderLabels(titles);
    QHeaderView plain(Qt::Horizontal);
    plain.setModel(&same);
    QHeaderView* header = table.horizontalHeader();
    EXPECT_EQ(header->sizeHint().height(), plain.sizeHint().height());
    table.set_plain_rows({{QStringLiteral("۳"), QStringLiteral("۴")}});
    EXPECT_EQ(header->sizeHint().height(), plain.sizeHint().height());
    QFont large = header->font();
    large.setPointSize(large.pointSize() * 3);
    header->setFont(large);
    plain.setFont(large);
    EXPECT_GT(header->sizeHint().height(), QHeaderView(Qt::Horizontal).sizeHint().height());
    EXPECT_EQ(header->sizeHint().height(), plain.sizeHint().height());
}

// A note polished before its state is set ends as one polished after it.
TEST(ReportWidgets, AStateSetAfterPolishTakesItsBorder)
{
    apply_application_look(*qApp);
    QWidget parent;
    const QString text = QStringLiteral("در این بازه فاکتور عقبافتادهای وجود ندارد.");
    QLabel* first_state = make_label(text, "purchaseOverdueNote", &parent, true);
    set_style_state(first_state, "state", QStringLiteral("ok"));
    first_state->ensurePolished();
    QLabel* first_polish = make_label(text, "purchaseOverdueNote", &parent, true);
    first_polish->ensurePolished();
    const QMargins bare = first_polish->contentsMargins();
    set_style_state(first_polish, "state", QStringLiteral("ok"));
    EXPECT_NE(first_state->contentsMargins(), bare);  // the state's border
    EXPECT_EQ(first_polish->contentsMargins(), first_state->contentsMargins());
    EXPECT_EQ(first_polish->sizeHint(), first_state->sizeHint());
}

TEST(ReportWidgets, PercentAndChangeForms)
{
    EXPECT_EQ(percent_text(50000.0), QStringLiteral("۵۰۰۰۰.۰٪"));
    EXPECT_EQ(change_text(12.345), QStringLiteral("▲ ۱۲.۳٪"));
    EXPECT_EQ(change_text(-20.0), QStringLiteral("▼ ۲۰.۰٪"));
    EXPECT_EQ(change_text(0.0), QStringLiteral("● ۰.۰٪"));
}

}  // namespace
