/*
 * Builds the small inputs the sales forms share and turns their contents into values and back.
 * Date text passes through date_key before it reaches an editor or a comparison. The three account
 * functions share one convention: item 0 is a placeholder without data, and later items carry the
 * account id as a qint64.
 */
#include "ui/sales/sales_form_parts.h"

#include "app/core/formatting.h"
#include "app/domain/daily_sale_rules.h"
#include "app/domain/records/account_records.h"
#include "ui/widgets/date_inputs.h"
#include "ui/widgets/dialog_parts.h"
#include "ui/widgets/form_widgets.h"

#include <QComboBox>
#include <QCompleter>
#include <QDateEdit>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringListModel>
#include <QStyle>
#include <QVBoxLayout>

#include "app/core/clock.h"

QVBoxLayout* field(const QString& caption, QWidget* editor)
{
    auto* layout = new QVBoxLayout;
    layout->setSpacing(5);
    // The label and the returned layout have no parent yet; the caller must add the layout to a
    // widget's layout, which then adopts both widgets.
    auto* label = make_label(caption, "fieldLabel", nullptr);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(label);
    layout->addWidget(editor);
    return layout;
}

QComboBox* history_combo(const QStringList& values, const QString& placeholder, QWidget* parent)
{
    auto* combo = new ModernComboBox(parent);
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->lineEdit()->setPlaceholderText(placeholder);
    // Keeps the first occurrence in the given order and compares with case, so " A", "A" and "a"
    // give "A" and "a".
    QStringList distinct;
    for (const QString& value : values) {
        const QString trimmed = value.trimmed();
        if (!trimmed.isEmpty() && !distinct.contains(trimmed)) distinct.push_back(trimmed);
    }
    combo->addItems(distinct);
    // Adding items to an empty combo selects the first one, so the choice and the edit text are
    // cleared afterwards.
    combo->setCurrentIndex(-1);
    combo->setEditText(QString());
    auto* completer = new QCompleter(distinct, combo);
    completer->setFilterMode(Qt::MatchContains);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    combo->setCompleter(completer);
    return combo;
}

QDateEdit* date_editor(int months, QWidget* parent)
{
    auto* editor = new QDateEdit(local_today().addMonths(months), parent);
    return configure_date_input(editor);
}

QString jalali_text(const QDateEdit* editor) { return local_date_text(editor->date()); }

LocalDateKey date_key(const QString& text) { return daily_sale_date_key(text); }

LocalDateKey today_jalali_key() { return today_local_key(); }

void set_jalali_date(QDateEdit* editor, const QString& text)
{
    const LocalDateKey key = date_key(text);
    const QDate date = JALALI().dateFromParts(key.year, key.month, key.day);
    if (date.isValid()) editor->setDate(date);
}

QComboBox* account_combo(const QString& placeholder, const std::vector<Account>& accounts, QWidget* parent)
{
    auto* combo = new ModernComboBox(parent);
    combo->addItem(placeholder);
    for (const Account& a : accounts) combo->addItem(a.name, QVariant::fromValue<qint64>(a.id));
    // Index 1 is the first account, because the placeholder holds index 0.
    if (accounts.size() == 1) combo->setCurrentIndex(1);
    return combo;
}

std::optional<qint64> chosen_account(const QComboBox* combo)
{
    const QVariant data = combo->currentData();
    if (!data.isValid()) return std::nullopt;
    return data.toLongLong();
}

void choose_account(QComboBox* combo, std::optional<qint64> account_id)
{
    // No id and an unlisted id both give -1, which the next line turns into the placeholder at 0.
    const int index = account_id ? combo->findData(QVariant::fromValue<qint64>(*account_id)) : -1;
    combo->setCurrentIndex(index > 0 ? index : 0);
}

void set_look(QWidget* widget, const char* object_name)
{
    widget->setObjectName(QString::fromLatin1(object_name));
    // A style sheet rule matched by object name is not reapplied when the name changes, so the
    // widget is polished again after the rename.
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

QString money_cell(qint64 value) { return money(value) + QStringLiteral(" ریال"); }
