/*
 * Builds the accounting-type list, its hints and labels from shared tables, picks the accounts an
 * expense can be paid from, and holds one process-wide text prompt. That prompt is handed out by
 * mutable reference, so a replacement stays in force for later callers until the reset puts the
 * default back.
 */
#include "ui/expenses/expense_form_parts.h"

#include "app/domain/expense_types.h"
#include "app/domain/stored_words.h"
#include "app/domain/records/account_records.h"
#include "ui/widgets/ui_seams.h"

#include <QComboBox>
#include <QPushButton>

namespace {
TextPrompt default_prompt()
{
    return [](QWidget* parent, const QString& title, const QString& label, const QString& text) -> std::optional<QString> {
        return ui_seams().text_input(parent, {.title = title, .label = label, .initial = text});
    };
}
}  // namespace

TextPrompt& expense_text_prompt()
{
    static TextPrompt prompt = default_prompt();
    return prompt;
}

void reset_expense_text_prompt() { expense_text_prompt() = default_prompt(); }

void fill_accounting_types(QComboBox* combo, const QString& own_type)
{
    combo->clear();
    for (const QString& key : EXPENSE_FORM_TYPES()) combo->addItem(expense_type_label(key), key);
    // A record may carry a type the form list lacks; it is appended with its own key as data,
    // otherwise the combo would have no entry for it.
    if (!own_type.isEmpty() && !EXPENSE_FORM_TYPES().contains(own_type))
        combo->addItem(expense_type_label(own_type) + QStringLiteral(" (رکورد قدیمی)"), own_type);
}

QString accounting_details_hint(const QString& type)
{
    return EXPENSE_DETAIL_HINTS().value(type, QStringLiteral("اختیاری"));
}

QString accounting_type_text(const QString& type)
{
    for (const ExpenseTypeLabel& label : EXPENSE_TYPE_LABELS())
        if (label.first == type) return label.second;
    return QStringLiteral("—");
}

bool pays_expenses(const Account& a)
{
    return a.is_active && (a.account_type == account_kind::BANK || a.account_type == account_kind::CASH);
}
