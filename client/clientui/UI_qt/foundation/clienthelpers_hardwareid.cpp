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

}  // namespace

QByteArray hardwareIdMachinePart(const QByteArray& machineId) {
    return QCryptographicHash::hash("VMXClient hardware id\n" + machineId, QCryptographicHash::Sha256).toHex();
}

std::optional<QByteArray> ethernetAdapterAddress(const QString& networkClassFolder) {
    const QDir folder(networkClassFolder);
    if (!folder.exists()) return std::nullopt;
    const QStringList names = folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    for (const QString& name : names) {
        if (isVirtualAdapter(name)) continue;
        const QString adapter = folder.filePath(name);
        // Type 1 is Ethernet (ARPHRD_ETHER).
        if (readTrimmed(adapter + QStringLiteral("/type")) != "1") continue;
        QByteArray hex = readTrimmed(adapter + QStringLiteral("/address"));
        hex.replace(':', "");
        if (hex.size() != 12 || hex == "000000000000") continue;
        return hex.toUpper();
    }
    return QByteArray();
}

std::optional<QByteArray> machineIdPart(const QString& machineIdFile) {
    const QByteArray id = readTrimmed(machineIdFile);
    if (id.isEmpty()) return std::nullopt;
    return hardwareIdMachinePart(id);
}

void getHardwareIdParts(QByteArray& first, QByteArray& second) {
    const std::optional<QByteArray> adapter = ethernetAdapterAddress(QStringLiteral("/sys/class/net"));
    if (adapter && !adapter->isEmpty()) first = *adapter;
    if (const std::optional<QByteArray> machine = machineIdPart(QStringLiteral("/etc/machine-id"))) second = *machine;
}
