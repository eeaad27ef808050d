#pragma once
// A rich-text page printed to a PDF file that appears whole or not at all.

#include <QString>

// Prints the HTML (laid out by QTextDocument on a high-resolution PDF
// printer) to a temporary file beside `path`, checks that a PDF came out and
// moves it into place; returns the reason of a failure, empty on success.
QString print_html_to_pdf(const QString& html, const QString& path);
