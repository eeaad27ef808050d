#pragma once
// The computer's identifier sent with cloud requests.

#include <QString>
#include <QtGlobal>

// SHA-256 of "host|hardware address|machine|system" as 64 lower-case hex digits.
QString device_fingerprint();
QString fingerprint_of(const QString& host_name, quint64 hardware_address, const QString& machine,
                       const QString& system);
// The first adapter's 48-bit address; a stable stand-in when none can be read.
quint64 hardware_address();
