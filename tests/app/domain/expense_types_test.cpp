/*
 * Checks the expense type tables and the validation of type keys. One local table holds each type
 * with its label, flags and hint, and the test derives from it the lists that the five table
 * functions must return. The comparison includes order, so the rows of type_table have to stand in
 * the same sequence as the tables under test.
 */
#include "app/domain/expense_types.h"

#include "app/core/errors.h"
#include "support/refusal.h"

#include <gtest/gtest.h>

namespace {
// An empty hint means the type has no entry in the hint table, not an entry with empty text.
struct TypeRow {
    QString key, label;
    bool in_forms, profit_loss;
    QString hint;
};

// The rows are static, so the returned reference stays valid after the call.
const std::vector<TypeRow>& type_table()
{
    static const std::vector<TypeRow> rows = {
        {QStringLiteral("operating"), QStringLiteral("هزینه عملیاتی"), true, true, QString()},
        {QStringLiteral("asset_purchase"), QStringLiteral("خرید دارایی"), true, false,
         QStringLiteral("نام دارایی، مارک یا مشخصات")},
        {QStringLiteral("owner_withdrawal"), QStringLiteral("برداشت مالک یا شریک"), false, false,
         QStringLiteral("نام مالک یا شریک")},
        {QStringLiteral("tax_expense"), QStringLiteral("هزینه مالیاتی"), true, true, QStringLiteral("نوع و دوره مالیات")},
        {QStringLiteral("tax_settlement"), QStringLiteral("تسویه بدهی مالیاتی"), true, false,
         QStringLiteral("شناسه قبض یا دوره بدهی مالیاتی")},
        {QStringLiteral("loan_principal"), QStringLiteral("بازپرداخت اصل وام"), false, false,
         QStringLiteral("نام وام یا شماره قرارداد")},
        {QStringLiteral("loan_interest"), QStringLiteral("سود و کارمزد وام"), false, true,
         QStringLiteral("نام وام یا شماره قسط")},
        {QStringLiteral("penalty_damage"), QStringLiteral("جریمه یا خسارت"), true, true,
         QStringLiteral("علت و مرجع جریمه یا خسارت")},
    };
    return rows;
}
}  // namespace

TEST(ExpenseTypes, TablesFollowTheClassification)
{
    std::vector<ExpenseTypeLabel> accounting;
    // unclassified has a label but is not an accounting type, so this list starts with it and ends
    // up with nine entries against eight in accounting.
    std::vector<ExpenseTypeLabel> labels = {{QStringLiteral("unclassified"), QStringLiteral("نیازمند تعیین نوع")}};
    QStringList forms, profit_loss;
    QHash<QString, QString> hints;
    for (const TypeRow& row : type_table()) {
        accounting.emplace_back(row.key, row.label);
        labels.emplace_back(row.key, row.label);
        if (row.in_forms) forms << row.key;
        if (row.profit_loss) profit_loss << row.key;
        if (!row.hint.isEmpty()) hints.insert(row.key, row.hint);
    }
    EXPECT_EQ(EXPENSE_ACCOUNTING_TYPES(), accounting);
    EXPECT_EQ(EXPENSE_TYPE_LABELS(), labels);
    EXPECT_EQ(EXPENSE_FORM_TYPES(), forms);
    EXPECT_EQ(PROFIT_LOSS_EXPENSE_TYPES(), profit_loss);
    EXPECT_EQ(EXPENSE_DETAIL_HINTS(), hints);
    // The fixed counts guard the table itself: a flag changed both here and in the tested code
    // would pass the comparisons above but fail here.
    EXPECT_EQ(forms.size(), 5);
    EXPECT_EQ(profit_loss.size(), 4);
    EXPECT_EQ(hints.size(), 7);
}

TEST(ExpenseTypes, ValidateAcceptsOnlyTheNineKeys)
{
    EXPECT_EQ(validate_expense_type(QStringLiteral("unclassified")), QStringLiteral("unclassified"));
    EXPECT_EQ(validate_expense_type(QStringLiteral("loan_interest")), QStringLiteral("loan_interest"));
    // Matching is exact: a capital letter or an empty key is refused just like an unknown word.
    for (const QString& bad : {QStringLiteral("other"), QString(), QStringLiteral("Operating")}) {
        EXPECT_EQ(refusal_of([&] { validate_expense_type(bad); }), QStringLiteral("نوع گردش حسابداری معتبر نیست.")) << bad.toStdString();
    }
    EXPECT_EQ(expense_type_label(QStringLiteral("tax_expense")), QStringLiteral("هزینه مالیاتی"));
}
