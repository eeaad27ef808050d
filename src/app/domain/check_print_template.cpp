/*
 * Turns a cheque-leaf layout into compact JSON text and back, and supplies the built-in layout
 * that fills any gap. Reading starts from a copy of the default and overwrites only what the text
 * holds in the right type, passing numbers through bounded and picture names through image_name.
 * Writing puts out the values as they stand, with no clamping. Both directions pair slot i of a
 * template's fields with entry i of FIELD_LABELS, so that table and the default layout must keep
 * the same order.
 */
#include "app/domain/check_print_template.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace {
// Part of the key that layouts are saved under; with another prefix, those already stored would no
// longer be found.
const QString KEY_PREFIX = QStringLiteral("check_print_template_account_");

// A stored value is brought into the range its box allows, so no later
// division or layout meets a zero or absurd size.
double bounded(const QJsonValue& value, double fallback, double low, double high)
{
    // A number stored as text, such as "12", is not a double either and gives the fallback.
    if (!value.isDouble()) return fallback;
    const double v = value.toDouble();
    // Clamping cannot catch a NaN: both of its comparisons are false, so the NaN would come back
    // unchanged.
    if (!std::isfinite(v)) return fallback;
    return std::clamp(v, low, high);
}

// Older files kept whole paths; only the file name is ever used.
QString image_name(const QString& stored)
{
    // Cuts at both kinds of separator, so "scans/old\leaf.png" becomes "leaf.png". A text ending
    // in a separator leaves an empty name.
    const QString name = stored.section(QLatin1Char('/'), -1).section(QLatin1Char('\\'), -1).trimmed();
    // These two name folders, not files, and can remain after the cut, as in "scans/..".
    if (name == QLatin1String(".") || name == QLatin1String("..")) return {};
    return name;
}

// The field comes in by value holding its defaults, and each of them serves as the fallback for
// its own key.
CheckPrintField field_from(const QJsonObject& stored, CheckPrintField field)
{
    // Read before x, because the lower bound of x depends on it.
    if (stored.value(QLatin1String("auto_width")).isBool()) field.auto_width = stored.value(QLatin1String("auto_width")).toBool();
    // A box that shrinks towards its right edge may begin left of the leaf and still print on it:
    // a stored x of -50 stays with auto_width, but becomes 0 without it.
    field.x = bounded(stored.value(QLatin1String("x")), field.x, field.auto_width ? -220.0 : 0.0, 250.0);
    field.y = bounded(stored.value(QLatin1String("y")), field.y, 0.0, 130.0);
    field.width = bounded(stored.value(QLatin1String("width")), field.width, 10.0, 220.0);
    field.font = bounded(stored.value(QLatin1String("font")), field.font, 6.0, 22.0);
    return field;
}
}  // namespace

const std::array<CheckPrintFieldInfo, kCheckPrintFieldCount>& FIELD_LABELS()
{
    // The two flags are left_to_right and bold. The keys are also the names inside the stored
    // "fields" object, so renaming one would cut saved layouts off from that field.
    static const std::array<CheckPrintFieldInfo, kCheckPrintFieldCount> labels{{
        {"date", QStringLiteral("تاریخ"), true, false},
        {"date_words", QStringLiteral("تاریخ به حروف"), false, false},
        {"payee", QStringLiteral("در وجه"), false, false},
        {"amount_words", QStringLiteral("مبلغ به حروف"), false, true},
        {"amount_numeric", QStringLiteral("مبلغ عددی"), true, true},
        {"reason", QStringLiteral("بابت"), false, false},
        {"national_id", QStringLiteral("شناسه ملی"), true, false},
    }};
    return labels;
}

int check_print_field_index(const QString& key)
{
    // The index found here also addresses CheckPrintTemplate::fields.
    const auto& labels = FIELD_LABELS();
    for (int i = 0; i < kCheckPrintFieldCount; ++i)
        if (key == QLatin1String(labels[i].key)) return i;
    return -1;
}

const CheckPrintTemplate& DEFAULT_TEMPLATE()
{
    // Each row is x, y, width, font and auto_width. Rows carry no key, so moving one here without
    // moving its entry in FIELD_LABELS would give a field another one's place. Members not named
    // keep the struct's own defaults, such as 170 by 85 mm.
    static const CheckPrintTemplate value{.fields = {{
                                              {112, 13, 45, 11, false},
                                              {64, 20, 92, 8, true},
                                              {25, 29, 130, 11, true},
                                              {18, 43, 138, 9, true},
                                              {119, 57, 38, 11, false},
                                              {25, 68, 130, 9, true},
                                              {105, 73, 52, 8, true},
                                          }}};
    return value;
}

QString check_print_template_key(qint64 account_id) { return KEY_PREFIX + QString::number(account_id); }

CheckPrintTemplate check_print_template_from_json(const QString& text)
{
    CheckPrintTemplate result = DEFAULT_TEMPLATE();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    // A text like [1] parses without error, so the object test is needed as well.
    if (error.error != QJsonParseError::NoError || !document.isObject()) return result;
    const QJsonObject stored = document.object();

    // Out-of-range sizes are pulled to the nearest limit, not dropped: a stored width of 300
    // becomes 250.
    result.width_mm = bounded(stored.value(QLatin1String("width_mm")), result.width_mm, 100.0, 250.0);
    result.height_mm = bounded(stored.value(QLatin1String("height_mm")), result.height_mm, 50.0, 130.0);
    result.offset_x = bounded(stored.value(QLatin1String("offset_x")), result.offset_x, -20.0, 20.0);
    result.offset_y = bounded(stored.value(QLatin1String("offset_y")), result.offset_y, -20.0, 20.0);
    if (stored.value(QLatin1String("font_family")).isString())
        result.font_family = stored.value(QLatin1String("font_family")).toString();
    if (stored.value(QLatin1String("image_path")).isString())
        result.image_path = image_name(stored.value(QLatin1String("image_path")).toString());
    // A missing list gives no rounds. An entry that is not a string reads as empty and is skipped.
    // Duplicates are judged after the path is cut, so "a/x.png" and "b/x.png" leave one "x.png".
    for (const QJsonValue& entry : stored.value(QLatin1String("images")).toArray()) {
        const QString name = image_name(entry.toString());
        if (!name.isEmpty() && !result.images.contains(name)) result.images.append(name);
    }

    const QJsonObject fields = stored.value(QLatin1String("fields")).toObject();
    const auto& labels = FIELD_LABELS();
    // The loop runs over the known fields, so unknown keys in the text are ignored and vanish at
    // the next save. At this point result.fields[i] still holds the default that field_from falls
    // back on.
    for (int i = 0; i < kCheckPrintFieldCount; ++i) {
        const QJsonValue field = fields.value(QLatin1String(labels[i].key));
        if (field.isObject()) result.fields[i] = field_from(field.toObject(), result.fields[i]);
    }
    return result;
}

QString check_print_template_to_json(const CheckPrintTemplate& value)
{
    QJsonObject fields;
    const auto& labels = FIELD_LABELS();
    for (int i = 0; i < kCheckPrintFieldCount; ++i) {
        const CheckPrintField& f = value.fields[i];
        QJsonObject field{{QStringLiteral("x"), f.x},
                          {QStringLiteral("y"), f.y},
                          {QStringLiteral("width"), f.width},
                          {QStringLiteral("font"), f.font}};
        if (f.auto_width) field.insert(QStringLiteral("auto_width"), true);
        fields.insert(QLatin1String(labels[i].key), field);
    }
    const QJsonObject object{{QStringLiteral("width_mm"), value.width_mm},
                             {QStringLiteral("height_mm"), value.height_mm},
                             {QStringLiteral("offset_x"), value.offset_x},
                             {QStringLiteral("offset_y"), value.offset_y},
                             {QStringLiteral("font_family"), value.font_family},
                             {QStringLiteral("image_path"), value.image_path},
                             {QStringLiteral("images"), QJsonArray::fromStringList(value.images)},
                             {QStringLiteral("fields"), fields}};
    // A number that is not finite is written as null, which bounded later turns into the default.
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}
