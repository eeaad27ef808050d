#pragma once
// Byte keys the cheque list sorts its text columns by: bytes compare as the
// texts' natural sort keys or case-folded texts compare.

#include <QByteArray>
#include <QString>

namespace checks {

QByteArray folded_key(const QString& text);
QByteArray natural_key(const QString& text);
// The same key as natural_key, read straight from UTF-8 for the usual numbers.
QByteArray natural_key_utf8(const char* bytes, qsizetype size);

}  // namespace checks
