/*
 * Decides which ledger code stands opposite an account movement, and holds the chart those codes
 * come from. One rule list is keyed by movement kind and one by expense type; each feeds both a
 * lookup in C++ and a generated SQL CASE, so a changed rule reaches both forms at once. An expense
 * movement goes through the expense-type list and falls back to 5100, while another kind goes
 * through the kind list and falls back to the suspense code.
 */
#include "app/infrastructure/ledger/ledger_chart.h"
#include "app/domain/stored_words.h"
#include "app/domain/stored_words_ledger.h"

#include <utility>

namespace ledger {

namespace {

using CodeRule = std::pair<const char*, const char*>;  // key, ledger code

// EXPENSE has no row here, because both forms of the rule branch on it before they read this list.
// The keys are kept as bare pointers and later read as C strings, so they must point at
// null-terminated text that outlives the list.
const std::vector<CodeRule>& COUNTER_CODE_BY_KIND()
{
    static const std::vector<CodeRule> rules = {
        {movement_kind::OPENING.data(), "3100"},
        {movement_kind::SALE.data(), "4100"},
        {movement_kind::SALE_RETURN.data(), "5500"},
        {movement_kind::INSURANCE_RECEIPT.data(), "1200"},
        {movement_kind::LOAN_RECEIVED.data(), "2200"},
        {movement_kind::INVOICE_PAYMENT.data(), "2100"},
        {movement_kind::CHECK_CLEARANCE.data(), "2100"},
        {movement_kind::OWNER_WITHDRAWAL.data(), "3200"},
        {movement_kind::LOAN_INSTALLMENT.data(), "2200"},
        {movement_kind::TRANSFER_FEE.data(), "5200"},
    };
    return rules;
}

// Not every type lands on an expense account: TAX_EXPENSE goes against 5600, but TAX_SETTLEMENT
// goes against 2300, a liability. Each code named here and in the kind list is a row of
// DEFAULT_CHART and has to stay one.
const std::vector<CodeRule>& COUNTER_CODE_BY_EXPENSE_TYPE()
{
    static const std::vector<CodeRule> rules = {
        {expense_type::ASSET_PURCHASE.data(), "1300"}, {expense_type::OWNER_WITHDRAWAL.data(), "3200"},
        {expense_type::TAX_EXPENSE.data(), "5600"},    {expense_type::TAX_SETTLEMENT.data(), "2300"},
        {expense_type::LOAN_PRINCIPAL.data(), "2200"}, {expense_type::LOAN_INTEREST.data(), "5400"},
        {expense_type::PENALTY_DAMAGE.data(), "5300"},
    };
    return rules;
}

const char* const EXPENSE_KIND = movement_kind::EXPENSE.data();
const char* const DEFAULT_EXPENSE_CODE = "5100";

// Exact, case-sensitive match, the first rule winning, as in the SQL CASE built by case_sql.
QString lookup(const std::vector<CodeRule>& rules, const QString& key, const QString& fallback)
{
    for (const auto& [k, code] : rules)
        if (key == QLatin1String(k)) return QString::fromLatin1(code);
    return fallback;
}

// The subject and the fallback are pasted in as SQL, so a literal fallback must arrive with its
// quotes, as '5100' does. A NULL subject matches no WHEN and ends in the ELSE.
QString case_sql(const QString& subject, const std::vector<CodeRule>& rules, const QString& fallback)
{
    // Keys and codes are constants of this file, plain ASCII without quotes.
    QString out = QStringLiteral("CASE ") + subject;
    for (const auto& [key, code] : rules)
        out += QStringLiteral(" WHEN '%1' THEN '%2'").arg(QLatin1String(key), QLatin1String(code));
    return out + QStringLiteral(" ELSE ") + fallback + QStringLiteral(" END");
}

}  // namespace

// 9999 is a root of its own, typed as an asset although it stands outside the 1000 group.
const std::vector<ChartAccount>& DEFAULT_CHART()
{
    static const std::vector<ChartAccount> chart = {
        {QStringLiteral("1000"), QStringLiteral("داراییها"), ledger_account_type::ASSET, QString()},
        {QStringLiteral("1100"), QStringLiteral("وجوه نقد، بانک و کارتخوان"), ledger_account_type::ASSET, QStringLiteral("1000")},
        {QStringLiteral("1200"), QStringLiteral("مطالبات بیمهها"), ledger_account_type::ASSET, QStringLiteral("1000")},
        {QStringLiteral("1300"), QStringLiteral("داراییهای ثابت"), ledger_account_type::ASSET, QStringLiteral("1000")},
        {QStringLiteral("2000"), QStringLiteral("بدهیها"), ledger_account_type::LIABILITY, QString()},
        {QStringLiteral("2100"), QStringLiteral("حسابهای پرداختنی شرکتهای پخش"), ledger_account_type::LIABILITY, QStringLiteral("2000")},
        {QStringLiteral("2200"), QStringLiteral("اصل وامهای پرداختنی"), ledger_account_type::LIABILITY, QStringLiteral("2000")},
        {QStringLiteral("2300"), QStringLiteral("مالیات پرداختنی"), ledger_account_type::LIABILITY, QStringLiteral("2000")},
        {QStringLiteral("3000"), QStringLiteral("حقوق مالکانه"), ledger_account_type::EQUITY, QString()},
        {QStringLiteral("3100"), QStringLiteral("سرمایه و مانده افتتاحیه"), ledger_account_type::EQUITY, QStringLiteral("3000")},
        {QStringLiteral("3200"), QStringLiteral("برداشت مالک و شرکا"), ledger_account_type::EQUITY, QStringLiteral("3000")},
        {QStringLiteral("4000"), QStringLiteral("درآمدها"), ledger_account_type::REVENUE, QString()},
        {QStringLiteral("4100"), QStringLiteral("فروش داروخانه"), ledger_account_type::REVENUE, QStringLiteral("4000")},
        {QStringLiteral("4200"), QStringLiteral("سایر درآمدها"), ledger_account_type::REVENUE, QStringLiteral("4000")},
        {QStringLiteral("4300"), QStringLiteral("تخفیف نقدی خرید"), ledger_account_type::REVENUE, QStringLiteral("4000")},
        {QStringLiteral("5000"), QStringLiteral("هزینهها"), ledger_account_type::EXPENSE, QString()},
        {QStringLiteral("5100"), QStringLiteral("هزینههای عملیاتی"), ledger_account_type::EXPENSE, QStringLiteral("5000")},
        {QStringLiteral("5200"), QStringLiteral("کارمزد بانکی و انتقال"), ledger_account_type::EXPENSE, QStringLiteral("5000")},
        {QStringLiteral("5300"), QStringLiteral("جریمه و خسارت"), ledger_account_type::EXPENSE, QStringLiteral("5000")},
        {QStringLiteral("5400"), QStringLiteral("سود و کارمزد وام"), ledger_account_type::EXPENSE, QStringLiteral("5000")},
        {QStringLiteral("5500"), QStringLiteral("برگشت از فروش"), ledger_account_type::EXPENSE, QStringLiteral("5000")},
        {QStringLiteral("5600"), QStringLiteral("هزینه مالیات"), ledger_account_type::EXPENSE, QStringLiteral("5000")},
        {QStringLiteral("5700"), QStringLiteral("خرید دوره از شرکتهای پخش"), ledger_account_type::EXPENSE, QStringLiteral("5000")},
        {QStringLiteral("9999"), QStringLiteral("حساب واسط کنترل انتقال"), ledger_account_type::ASSET, QString()},
    };
    return chart;
}

// The argument is SQL text, such as a column, not a value. Id 42 gives 11000042; the padding is a
// minimum width, so id 1234567 is not cut and gives 111234567.
QString operational_code_sql(const QString& account_id)
{
    return QStringLiteral("'11' || printf('%06d', ") + account_id + QStringLiteral(")");
}

// An expense type that is absent becomes an empty key, which matches no rule and so yields 5100.
// An unknown kind yields the suspense code instead.
QString counter_account_code(const QString& entry_kind, const std::optional<QString>& expense_accounting_type)
{
    if (entry_kind == QLatin1String(EXPENSE_KIND))
        return lookup(COUNTER_CODE_BY_EXPENSE_TYPE(), expense_accounting_type.value_or(QString()),
                      QLatin1String(DEFAULT_EXPENSE_CODE));
    return lookup(COUNTER_CODE_BY_KIND(), entry_kind, SUSPENSE_CODE);
}

QString counter_code_sql(const QString& row)
{
    // The subquery gives NULL when the row refers to no existing expense, and COALESCE turns that
    // into 5100, matching the C++ lookup. Testing reference_type keeps an id of some other table
    // from hitting an expense of the same number. The arg call belongs to the last literal alone,
    // so the CASE text before it is not searched for place markers.
    const QString expense_code =
        QStringLiteral("COALESCE((SELECT ") +
        case_sql(QStringLiteral("e.accounting_type"), COUNTER_CODE_BY_EXPENSE_TYPE(),
                 QStringLiteral("'%1'").arg(QLatin1String(DEFAULT_EXPENSE_CODE))) +
        QStringLiteral(" FROM expenses e WHERE %1.reference_type = 'expense' AND e.id = %1.reference_id), '%2')")
            .arg(row, QLatin1String(DEFAULT_EXPENSE_CODE));
    QString out = QStringLiteral("CASE WHEN %1.entry_kind = '%2' THEN ").arg(row, QLatin1String(EXPENSE_KIND)) + expense_code;
    out += QStringLiteral(" ELSE ") +
           case_sql(row + QStringLiteral(".entry_kind"), COUNTER_CODE_BY_KIND(), QStringLiteral("'%1'").arg(SUSPENSE_CODE)) +
           QStringLiteral(" END");
    return out;
}

}  // namespace ledger
