#include "app/domain/expense_types.h"

#include "app/core/errors.h"

const QString UNCLASSIFIED_EXPENSE_TYPE = QStringLiteral("unclassified");

const std::vector<ExpenseTypeLabel>& EXPENSE_ACCOUNTING_TYPES()
{
    static const std::vector<ExpenseTypeLabel> types = {
        {QStringLiteral("operating"), QStringLiteral("هزینه عملیاتی")},
        {QStringLiteral("asset_purchase"), QStringLiteral("خرید دارایی")},
        {QStringLiteral("owner_withdrawal"), QStringLiteral("برداشت مالک یا شریک")},
        {QStringLiteral("tax_expense"), QStringLiteral("هزینه مالیاتی")},
        {QStringLiteral("tax_settlement"), QStringLiteral("تسویه بدهی مالیاتی")},
        {QStringLiteral("loan_principal"), QStringLiteral("بازپرداخت اصل وام")},
        {QStringLiteral("loan_interest"), QStringLiteral("سود و کارمزد وام")},
        {QStringLiteral("penalty_damage"), QStringLiteral("جریمه یا خسارت")},
    };
    return types;
}

const QStringList& EXPENSE_FORM_TYPES()
{
    static const QStringList types = {
        QStringLiteral("operating"), QStringLiteral("asset_purchase"), QStringLiteral("tax_expense"),
        QStringLiteral("tax_settlement"), QStringLiteral("penalty_damage"),
    };
    return types;
}

const std::vector<ExpenseTypeLabel>& EXPENSE_TYPE_LABELS()
{
    static const std::vector<ExpenseTypeLabel> labels = [] {
        std::vector<ExpenseTypeLabel> all = {{UNCLASSIFIED_EXPENSE_TYPE, QStringLiteral("نیازمند تعیین نوع")}};
        all.insert(all.end(), EXPENSE_ACCOUNTING_TYPES().begin(), EXPENSE_ACCOUNTING_TYPES().end());
        return all;
    }();
    return labels;
}

const QStringList& PROFIT_LOSS_EXPENSE_TYPES()
{
    static const QStringList types = {
        QStringLiteral("operating"), QStringLiteral("tax_expense"), QStringLiteral("loan_interest"),
        QStringLiteral("penalty_damage"),
    };
    return types;
}

const QHash<QString, QString>& EXPENSE_DETAIL_HINTS()
{
    static const QHash<QString, QString> hints = {
        {QStringLiteral("asset_purchase"), QStringLiteral("نام دارایی، مارک یا مشخصات")},
        {QStringLiteral("owner_withdrawal"), QStringLiteral("نام مالک یا شریک")},
        {QStringLiteral("tax_expense"), QStringLiteral("نوع و دوره مالیات")},
        {QStringLiteral("tax_settlement"), QStringLiteral("شناسه قبض یا دوره بدهی مالیاتی")},
        {QStringLiteral("loan_principal"), QStringLiteral("نام وام یا شماره قرارداد")},
        {QStringLiteral("loan_interest"), QStringLiteral("نام وام یا شماره قسط")},
        {QStringLiteral("penalty_damage"), QStringLiteral("علت و مرجع جریمه یا خسارت")},
    };
    return hints;
}

QString expense_type_label(const QString& key)
{
    for (const auto& [type, label] : EXPENSE_TYPE_LABELS())
        if (type == key) return label;
    return key;
}

QString validate_expense_type(const QString& value)
{
    for (const auto& entry : EXPENSE_TYPE_LABELS())
        if (entry.first == value) return value;
    throw UserError(QStringLiteral("نوع گردش حسابداری معتبر نیست."));
}
