#pragma once
// The accounting classification of an expense.

#include <QHash>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

using ExpenseTypeLabel = std::pair<QString, QString>;  // key, label

extern const QString UNCLASSIFIED_EXPENSE_TYPE;  // "unclassified"

// The eight accounting types in order, with their labels.
const std::vector<ExpenseTypeLabel>& EXPENSE_ACCOUNTING_TYPES();
// The five types offered by the expense forms.
const QStringList& EXPENSE_FORM_TYPES();
// The nine valid keys: "unclassified" first, then the eight types.
const std::vector<ExpenseTypeLabel>& EXPENSE_TYPE_LABELS();
// The four types that count in profit and loss.
const QStringList& PROFIT_LOSS_EXPENSE_TYPES();
// The hint of the details field, by type; "operating" has none.
const QHash<QString, QString>& EXPENSE_DETAIL_HINTS();

QString expense_type_label(const QString& key);  // the key itself when unknown
// The key unchanged when valid; throws UserError otherwise.
QString validate_expense_type(const QString& value);
