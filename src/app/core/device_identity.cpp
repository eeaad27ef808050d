/*
 * Builds the device fingerprint by hashing host name, hardware address, CPU architecture and
 * system name together. The same four inputs give the same result, and a change in one of them,
 * such as a renamed host, gives a different one.
 */
#include "app/core/device_identity.h"

#include <QCryptographicHash>
#include <QNetworkInterface>
#include <QSysInfo>

#include <algorithm>

namespace {
// Part of the hashed text, so altering a spelling here changes the fingerprint on that system.
QString system_name()
{
    const QString kernel = QSysInfo::kernelType();
    if (kernel == QStringLiteral("linux")) return QStringLiteral("Linux");
    if (kernel == QStringLiteral("darwin")) return QStringLiteral("Darwin");
    if (kernel == QStringLiteral("winnt")) return QStringLiteral("Windows");
    return kernel;
}

// Packs six hex octets, first one highest: "00:1A:2B:3C:4D:5E" becomes 0x001A2B3C4D5E. Zero means
// unusable, so an all-zero address counts as none.
quint64 parse_address(const QString& text)
{
    const QStringList octets = text.split(QLatin1Char(':'));
    if (octets.size() != 6) return 0;
    quint64 value = 0;
    for (const QString& octet : octets) {
        bool ok = false;
        const uint byte = octet.toUInt(&ok, 16);
        if (!ok || byte > 0xFF) return 0;
        value = (value << 8) | byte;
    }
    return value;
}
}  // namespace

quint64 hardware_address()
{
    QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    // Sorting by name makes the choice independent of the order the system lists adapters in.
    std::sort(interfaces.begin(), interfaces.end(),
              [](const QNetworkInterface& a, const QNetworkInterface& b) { return a.name() < b.name(); });
    for (const QNetworkInterface& iface : interfaces) {
        if (iface.flags().testFlag(QNetworkInterface::IsLoopBack)) continue;
        const quint64 address = parse_address(iface.hardwareAddress());
        if (address != 0) return address;
    }
    // No adapter: derive a stable 48-bit value from the machine's own id.
    const QByteArray machine_id = QSysInfo::machineUniqueId();
    // With neither an adapter nor a machine id the address is 0, and the fingerprint rests on the
    // other three parts.
    if (machine_id.isEmpty()) return 0;
    const QByteArray digest = QCryptographicHash::hash(machine_id, QCryptographicHash::Sha256);
    quint64 value = 0;
    // Takes the first six digest bytes. The cast to quint8 stops a byte of 0x80 or more from being
    // sign-extended over the bits already gathered.
    for (int i = 0; i < 6; ++i) value = (value << 8) | quint8(digest[i]);
    return value;
}

QString fingerprint_of(const QString& host_name, quint64 hardware_address, const QString& machine,
                       const QString& system)
{
    // The address is written in decimal, so 0x1A enters as 26. Order, separator and number base
    // all shape the hash.
    const QString joined = QStringList{host_name, QString::number(hardware_address), machine, system}.join(QLatin1Char('|'));
    return QString::fromLatin1(QCryptographicHash::hash(joined.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString device_fingerprint()
{
    return fingerprint_of(QSysInfo::machineHostName(), hardware_address(), QSysInfo::currentCpuArchitecture(),
                          system_name());
}
