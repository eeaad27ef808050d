#pragma once
// The one application style sheet, kept as three resource files joined in order.

#include <QString>

extern const QString APP_FONT_PLACEHOLDER;        // "__APP_FONT__"
extern const QString DROPDOWN_ARROW_PLACEHOLDER;  // "__DROPDOWN_ARROW__"
extern const QString DROPDOWN_ARROW_RESOURCE;     // the chevron image inside the program

// The joined sheet with the arrow already in place; the font placeholder is still open.
const QString& APP_STYLE();

// The sheet ready to set on the application, naming the family the font loader chose.
QString app_style_sheet(const QString& font_family);
