// The machine parts of the hardware identifier on Linux: the first real
// Ethernet adapter's address and a hash of the machine id.
#include "clienthelpers.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

namespace {

QByteArray readTrimmed(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QByteArray();
    return file.readAll().trimmed();
}

// Virtual and container adapters change with the software installed, not
// with the machine.
bool isVirtualAdapter(const QString& name) {
    static const char* const prefixes[] = {"veth", "docker", "virbr", "vbox", "tap"};
    if (name == QLatin1String("lo")) return true;
    for (const char* prefix : prefixes) {
        if (name.startsWith(QLatin1String(prefix))) return true;
    }
    return false;
}

QByteArray firstEthernetAddress() {
    const QString root = QStringLiteral("/sys/class/net");
    QStringList names = QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    for (const QString& name : names) {
        if (isVirtualAdapter(name)) continue;
        // ARPHRD_ETHER
        if (readTrimmed(root + QLatin1Char('/') + name + QStringLiteral("/type")) != "1") continue;
        const QByteArray address = readTrimmed(root + QLatin1Char('/') + name + QStringLiteral("/address"));
        QByteArray hex = address;
        hex.replace(':', "");
        if (hex.size() != 12) continue;
        if (hex == "000000000000") continue;
        return hex.toUpper();
    }
    return QByteArray();
}

QByteArray machineIdPart() {
    const QByteArray id = readTrimmed(QStringLiteral("/etc/machine-id"));
    if (id.isEmpty()) return QByteArray();
    return hardwareIdMachinePart(id);
}

}  // namespace

QByteArray hardwareIdMachinePart(const QByteArray& machineId) {
    return QCryptographicHash::hash("VMXClient hardware id\n" + machineId, QCryptographicHash::Sha256).toHex();
}

void getHardwareIdParts(QByteArray& first, QByteArray& second) {
    const QByteArray adapter = firstEthernetAddress();
    if (!adapter.isEmpty()) first = adapter;
    const QByteArray machine = machineIdPart();
    if (!machine.isEmpty()) second = machine;
}
