#pragma once
// The layout of one bank's cheque leaf: its size, a general offset, a font and
// the place of each printable field, in millimetres from the leaf's left and
// top edges. Stored per bank account as JSON in the pharmacy's settings.

#include <QString>
#include <QStringList>

#include <array>

struct CheckPrintField {
    double x = 0;      // left edge of the field's widest box
    double y = 0;      // vertical centre of the field's box
    double width = 0;  // maximum width
    double font = 0;   // points on paper
    bool auto_width = false;  // the box shrinks to its text, keeping its right edge

    bool operator==(const CheckPrintField&) const = default;
};

inline constexpr int kCheckPrintFieldCount = 7;

struct CheckPrintFieldInfo {
    const char* key;
    QString label;
    bool left_to_right;
    bool bold;
};

// The printable fields in drawing order.
const std::array<CheckPrintFieldInfo, kCheckPrintFieldCount>& FIELD_LABELS();
int check_print_field_index(const QString& key);  // -1 for an unknown key

struct CheckPrintTemplate {
    double width_mm = 170.0;
    double height_mm = 85.0;
    double offset_x = 0.0;
    double offset_y = 0.0;
    QString font_family;  // empty: the interface font
    // File names inside the leaf-image folder, never paths.
    QString image_path;
    QStringList images;
    std::array<CheckPrintField, kCheckPrintFieldCount> fields;  // in FIELD_LABELS order

    bool operator==(const CheckPrintTemplate&) const = default;
};

const CheckPrintTemplate& DEFAULT_TEMPLATE();

// "check_print_template_account_" followed by the account id.
QString check_print_template_key(qint64 account_id);

// A text that does not parse or lacks the template's form gives the default;
// a field or key missing from the text keeps its default.
CheckPrintTemplate check_print_template_from_json(const QString& text);
QString check_print_template_to_json(const CheckPrintTemplate& value);
