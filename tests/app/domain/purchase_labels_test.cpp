/*
 * Checks the sort key that puts numbered texts in natural order, and the label and tooltip tables
 * for invoice and cheque statuses. The key splits a text into runs of digits and of other
 * characters and compares them run by run.
 */
#include "app/domain/purchase_labels.h"

#include <QStringList>

#include <gtest/gtest.h>

TEST(NaturalSortKey, NumbersCompareByValueAndBeforeText)
{
    // In 9a and 10 the first runs decide, 9 before 10, and 12 precedes 12a because it ends first.
    // The last pair exceeds 64 bits, so digit runs cannot be compared as plain 64-bit integers.
    const std::pair<const char*, const char*> ordered[] = {
        {"INV-2", "INV-10"}, {"INV-9", "INV-10"}, {"9a", "10"}, {"12", "12a"}, {"1", "x"},
        {"۱۴۰۳/۰۱/۰۹", "1403/01/10"}, {"a", "b"}, {"007", "8"}, {"99999999999999999999", "100000000000000000000"},
    };
    for (const auto& [a, b] : ordered) {
        // Both directions are checked because a sort needs a strict order: if a comes before b, b
        // must not come before a.
        EXPECT_LT(natural_sort_key(QString::fromUtf8(a)), natural_sort_key(QString::fromUtf8(b))) << a << " < " << b;
        EXPECT_FALSE(natural_sort_key(QString::fromUtf8(b)) < natural_sort_key(QString::fromUtf8(a))) << a << " " << b;
    }
}

TEST(NaturalSortKey, CaseAndDigitScriptDoNotMatter)
{
    EXPECT_EQ(natural_sort_key("A10"), natural_sort_key("a10"));
    EXPECT_EQ(natural_sort_key(QStringLiteral("فاکتور ۱۲")), natural_sort_key(QStringLiteral("فاکتور 12")));
    EXPECT_EQ(natural_sort_key(QStringLiteral("٤٥")), natural_sort_key("45"));
    EXPECT_TRUE(natural_sort_key("").empty());
    EXPECT_EQ(natural_sort_key("ab12cd").size(), 3u);
}

TEST(PurchaseLabels, EveryStatusHasItsLabel)
{
    const std::pair<const char*, const char*> invoice[] = {
        {"unpaid", "تسویهنشده"}, {"partial", "پرداخت جزئی"}, {"consignment", "امانی"},
        {"check", "چک ثبتشده"}, {"settled", "تسویهشده"}};
    // The sizes are pinned so that a status added to a table without a case here fails the test.
    ASSERT_EQ(STATUS_LABELS().size(), 5u);
    ASSERT_EQ(STATUS_TOOLTIPS().size(), 5u);
    for (const auto& [status, label] : invoice) {
        EXPECT_EQ(label_of(STATUS_LABELS(), status), QString::fromUtf8(label));
        EXPECT_NE(label_of(STATUS_TOOLTIPS(), status), QString::fromUtf8(status));
    }
    EXPECT_EQ(label_of(STATUS_TOOLTIPS(), "check"),
              QStringLiteral("برای این فاکتور چک در انتظار تحویل یا وصول ثبت شده است."));
    const QStringList order = {"waiting", "delivered", "cleared", "returned"};
    const QStringList labels = {QStringLiteral("در انتظار تحویل"), QStringLiteral("تحویلشده / در انتظار وصول"),
                                QStringLiteral("وصولشده"), QStringLiteral("برگشتی")};
    ASSERT_EQ(CHECK_STATUS_LABELS().size(), 4u);
    // Cheque labels are compared by position, so their order is part of what is tested.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(CHECK_STATUS_LABELS()[i].first, order[i]);
        EXPECT_EQ(CHECK_STATUS_LABELS()[i].second, labels[i]);
    }
}
