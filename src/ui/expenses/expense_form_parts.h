#pragma once
// Pieces the expense screens share: the accounting-type choice and its hint,
// the text prompt behind a seam (so offscreen tests answer it), and the row
// buttons of their tables.

#include <QString>

#include <functional>
#include <optional>

class QComboBox;
class QPushButton;
class QWidget;
struct Account;

// A single-line text question; none when it is cancelled.
using TextPrompt = std::function<std::optional<QString>(QWidget* parent, const QString& title, const QString& label,
                                                        const QString& text)>;
TextPrompt& expense_text_prompt();
void reset_expense_text_prompt();

// The five form types with their labels, and a record's own other type marked as old.
void fill_accounting_types(QComboBox* combo, const QString& own_type = QString());
// The details field's placeholder for a type: its hint, or "اختیاری".
QString accounting_details_hint(const QString& type);
// A type's label, "—" for a key without one.
QString accounting_type_text(const QString& type);
// An active bank or cash account, the kinds an expense is paid from.
bool pays_expenses(const Account& a);
