#pragma once
// Field and date helpers the daily-sales dialogs and page share, and the seam
// through which they run the dialogs they open, so offscreen tests can answer them.

#include "app/core/local_dates.h"
#include "ui/widgets/ui_seams.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class QComboBox;
class QDateEdit;
class QDialog;
class QVBoxLayout;
class QWidget;
struct Account;

// A caption ("fieldLabel", right-aligned) above its editor, spacing 5.
QVBoxLayout* field(const QString& caption, QWidget* editor);
// An editable combo of the distinct trimmed non-blank values, nothing chosen,
// completing anywhere in an item regardless of case.
QComboBox* history_combo(const QStringList& values, const QString& placeholder, QWidget* parent = nullptr);
// A Jalali date edit on today plus that many months.
QDateEdit* date_editor(int months = 0, QWidget* parent = nullptr);
QString jalali_text(const QDateEdit* editor);
// Sets the date a text names on the Jalali calendar; an unreadable or impossible date changes nothing.
void set_jalali_date(QDateEdit* editor, const QString& text);
LocalDateKey date_key(const QString& text);
LocalDateKey today_jalali_key();

// An account choice: a placeholder without an account, then the accounts by
// name; a single account is chosen from the start.
QComboBox* account_combo(const QString& placeholder, const std::vector<Account>& accounts, QWidget* parent);
std::optional<qint64> chosen_account(const QComboBox* combo);
// Chooses the account, or the placeholder when it is not listed.
void choose_account(QComboBox* combo, std::optional<qint64> account_id);

// Gives a widget another look of the style sheet.
void set_look(QWidget* widget, const char* object_name);

// An amount with its currency, as the sales tables show it.
QString money_cell(qint64 value);
