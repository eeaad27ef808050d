/*
 * Holds the fixed lists that classify an expense and the lookups over them. The lists are function
 * statics, built on first call and shared by reference afterwards. EXPENSE_TYPE_LABELS is derived
 * from EXPENSE_ACCOUNTING_TYPES and is what both labelling and validation search, while the form,
 * profit-and-loss and hint lists are written out separately and must be kept in step by hand.
 */
#include "app/domain/expense_types.h"
#include "app/domain/stored_words.h"

#include "app/core/errors.h"

const QString UNCLASSIFIED_EXPENSE_TYPE = expense_type::UNCLASSIFIED;

const std::vector<ExpenseTypeLabel>& EXPENSE_ACCOUNTING_TYPES()
{
    static const std::vector<ExpenseTypeLabel> types = {
        {expense_type::OPERATING, QStringLiteral("هزینه عملیاتی")},
        {expense_type::ASSET_PURCHASE, QStringLiteral("خرید دارایی")},
        {expense_type::OWNER_WITHDRAWAL, QStringLiteral("برداشت مالک یا شریک")},
        {expense_type::TAX_EXPENSE, QStringLiteral("هزینه مالیاتی")},
        {expense_type::TAX_SETTLEMENT, QStringLiteral("تسویه بدهی مالیاتی")},
        {expense_type::LOAN_PRINCIPAL, QStringLiteral("بازپرداخت اصل وام")},
        {expense_type::LOAN_INTEREST, QStringLiteral("سود و کارمزد وام")},
        {expense_type::PENALTY_DAMAGE, QStringLiteral("جریمه یا خسارت")},
    };
    return types;
}

const QStringList& EXPENSE_FORM_TYPES()
{
    // Owner withdrawals and the two loan types are not offered here, yet validate_expense_type
    // accepts them.
    static const QStringList types = {
        expense_type::OPERATING, expense_type::ASSET_PURCHASE, expense_type::TAX_EXPENSE,
        expense_type::TAX_SETTLEMENT, expense_type::PENALTY_DAMAGE,
    };
    return types;
}

const std::vector<ExpenseTypeLabel>& EXPENSE_TYPE_LABELS()
{
    static const std::vector<ExpenseTypeLabel> labels = [] {
        // Copying the eight types behind the unclassified entry means a type added to the
        // accounting list becomes valid and labelled without a change here.
        std::vector<ExpenseTypeLabel> all = {{UNCLASSIFIED_EXPENSE_TYPE, QStringLiteral("نیازمند تعیین نوع")}};
        all.insert(all.end(), EXPENSE_ACCOUNTING_TYPES().begin(), EXPENSE_ACCOUNTING_TYPES().end());
        return all;
    }();
    return labels;
}

const QStringList& PROFIT_LOSS_EXPENSE_TYPES()
{
    // Tax expense counts but settling a tax debt does not, and loan interest counts but principal
    // does not. Unclassified expenses stay out too.
    static const QStringList types = {
        expense_type::OPERATING, expense_type::TAX_EXPENSE, expense_type::LOAN_INTEREST,
        expense_type::PENALTY_DAMAGE,
    };
    return types;
}

const QHash<QString, QString>& EXPENSE_DETAIL_HINTS()
{
    static const QHash<QString, QString> hints = {
        {expense_type::ASSET_PURCHASE, QStringLiteral("نام دارایی، مارک یا مشخصات")},
        {expense_type::OWNER_WITHDRAWAL, QStringLiteral("نام مالک یا شریک")},
        {expense_type::TAX_EXPENSE, QStringLiteral("نوع و دوره مالیات")},
        {expense_type::TAX_SETTLEMENT, QStringLiteral("شناسه قبض یا دوره بدهی مالیاتی")},
        {expense_type::LOAN_PRINCIPAL, QStringLiteral("نام وام یا شماره قرارداد")},
        {expense_type::LOAN_INTEREST, QStringLiteral("نام وام یا شماره قسط")},
        {expense_type::PENALTY_DAMAGE, QStringLiteral("علت و مرجع جریمه یا خسارت")},
    };
    return hints;
}

QString expense_type_label(const QString& key)
{
    for (const auto& [type, label] : EXPENSE_TYPE_LABELS())
        if (type == key) return label;
    // Showing the raw key keeps a row with an unknown type displayable, where
    // validate_expense_type would throw.
    return key;
}

QString validate_expense_type(const QString& value)
{
    // The comparison is exact: a key with other letter case or a stray blank is refused.
    for (const auto& entry : EXPENSE_TYPE_LABELS())
        if (entry.first == value) return value;
    throw UserError(QStringLiteral("نوع گردش حسابداری معتبر نیست."));
}
