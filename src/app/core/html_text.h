#pragma once
// Stored text placed into an HTML page is printed as typed, never read as markup.

#include <QString>

// "&", "<", ">", the double and the single quote as entities.
QString html_escaped(const QString& text);
