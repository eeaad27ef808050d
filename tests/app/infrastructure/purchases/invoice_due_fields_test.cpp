/*
 * Runs attach_invoice_due_fields over a batch of plain rows and checks the due date and days left
 * it writes into them. The clock is pinned to noon on 2024-03-20, so the day counts don't depend
 * on when the test runs.
 */
#include "app/infrastructure/purchases/invoice_due_fields.h"

#include "app/core/clock.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <vector>

namespace {

struct InvoiceRow {
    QString invoice_date;
    qint64 due_days = 0;
    // Both results start out wrong, so a row with no usable date or term passes only if they are
    // cleared, not left alone.
    QString due_date = QStringLiteral("stale");
    std::optional<qint64> days_until_due = 99;
};

class InvoiceDueFieldsTest : public ::testing::Test {
protected:
    // 1403/01/01
    void SetUp() override { set_clock_override([] { return QDateTime(QDate(2024, 3, 20), QTime(12, 0)); }); }
    void TearDown() override { set_clock_override({}); }
};

}  // namespace

TEST_F(InvoiceDueFieldsTest, TermsGiveDueDateAndDaysLeft)
{
    // 1402/12 has 29 days: from the 20th, 9 days reach the 29th, yesterday (-1), and 10 reach
    // 1403/01/01, today (0).
    const struct {
        const char* invoice_date;
        qint64 due_days;
        const char* due_date;
        std::optional<qint64> days_left;
    } cases[] = {
        {"۱۴۰۳/۰۱/۰۱", 10, "۱۴۰۳/۰۱/۱۱", 10},
        {"۱۴۰۲/۱۲/۲۰", 9, "۱۴۰۲/۱۲/۲۹", -1},
        {"۱۴۰۲/۱۲/۲۰", 10, "۱۴۰۳/۰۱/۰۱", 0},
        {"۱۴۰۳/۰۱/۰۱", 0, "", std::nullopt},
        {"۱۴۰۳/۰۱/۰۱", -3, "", std::nullopt},
        {"not a date", 10, "", std::nullopt},
    };
    std::vector<InvoiceRow> rows;
    for (const auto& c : cases) rows.push_back({.invoice_date = QString::fromUtf8(c.invoice_date), .due_days = c.due_days});
    attach_invoice_due_fields(rows);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(cases[i].invoice_date);
        EXPECT_EQ(rows[i].due_date, QString::fromUtf8(cases[i].due_date));
        EXPECT_EQ(rows[i].days_until_due, cases[i].days_left);
    }
}
