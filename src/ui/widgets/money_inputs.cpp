#include "ui/widgets/money_inputs.h"

#include "app/core/formatting.h"
#include "app/core/money_limits.h"

#include <QLineEdit>
#include <QToolTip>
#include <QVariant>

#include <limits>
#include <memory>
#include <optional>

const QString MONEY_UNIT_SUFFIX = QStringLiteral(" ریال");
const char* const MONEY_FORMATTING_ENABLED_PROPERTY = "moneyFormattingEnabled";
const char* const MONEY_FORMATTING_IN_PROGRESS_PROPERTY = "moneyFormattingInProgress";

namespace {

// The digits of any script, read as one whole number; none at all is 0.
// Empty when the number is above `limit`.
std::optional<qint64> digits_value(const QString& text, qint64 limit)
{
    qint64 value = 0;
    for (const QChar ch : text) {
        if (!ch.isDigit()) continue;
        const int digit = ch.digitValue();
        if (value > (limit - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

QString canonical_money_text(qint64 value)
{
    return money(value) + MONEY_UNIT_SUFFIX;
}

void replace_text(QLineEdit* editor, const QString& text)
{
    editor->setProperty(MONEY_FORMATTING_IN_PROGRESS_PROPERTY, true);
    struct Restore {
        QLineEdit* editor;
        ~Restore() { editor->setProperty(MONEY_FORMATTING_IN_PROGRESS_PROPERTY, false); }
    } restore{editor};
    editor->setText(text);
    editor->setCursorPosition(text.size() - MONEY_UNIT_SUFFIX.size());
}

void format_money_text(QLineEdit* editor, QString* last_text, const QString& text)
{
    if (editor->property(MONEY_FORMATTING_IN_PROGRESS_PROPERTY).toBool()) return;
    // What the user types stays within one document's limit; a stored amount
    // a form fills in is shown as it is, for the store to judge.
    const bool typed = editor->isModified();
    const std::optional<qint64> value =
        digits_value(text, typed ? MAX_DOCUMENT_AMOUNT : std::numeric_limits<qint64>::max());
    // Refused: keep the amount the field had, and say why.
    if (!value && typed && editor->isVisible())
        QToolTip::showText(editor->mapToGlobal(QPoint(0, editor->height())), AMOUNT_TOO_LARGE_MESSAGE, editor);
    const QString canonical = value ? canonical_money_text(*value) : *last_text;
    *last_text = canonical;
    if (canonical == text) return;
    replace_text(editor, canonical);
}

}  // namespace

void enable_money_input(QLineEdit* editor)
{
    if (editor->property(MONEY_FORMATTING_ENABLED_PROPERTY).toBool()) return;
    editor->setProperty(MONEY_FORMATTING_ENABLED_PROPERTY, true);
    editor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The last canonical text, owned by the connection, which lives as long as the field.
    auto last_text = std::make_shared<QString>(canonical_money_text(0));
    QObject::connect(editor, &QLineEdit::textChanged, editor,
                     [editor, last_text](const QString& text) { format_money_text(editor, last_text.get(), text); });
    format_money_text(editor, last_text.get(), editor->text());
}

void enable_money_input(std::initializer_list<QLineEdit*> editors)
{
    for (QLineEdit* editor : editors) enable_money_input(editor);
}
