/*
 * Loads vendor and product names from a text file and turns HID-style device paths into records,
 * cached by path. instance() loads the names before it hands the object out, so parse() finds them
 * when getDeviceInfo() meets a new path. enumerateDevices() empties the cache and fills it again
 * by opening the event nodes, which leads back into getDeviceInfo(). The tables, the cache and the
 * unnamed-device flag share m_mutex.
 */
#include "input/inputdevicemanager.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTextStream>

#include "foundation/configlocation.h"
#include "foundation/scopedtimer.h"
#include "foundation/uilog.h"
#include "input/evdevbuttonreader.h"

namespace {

InputDeviceManager*& theInstance() {
    static InputDeviceManager* p = nullptr;
    return p;
}

void logDevicesLine(const QString& text) { uilog::write(4, text, QStringLiteral("InputDevices")); }

// Leaves `out` untouched on failure. A value above FFFF is refused, not cut to 16 bits.
bool hexId(const QString& text, std::uint16_t* out) {
    bool ok = false;
    const uint v = text.trimmed().toUInt(&ok, 16);
    if (!ok || v > 0xFFFF) return false;
    *out = static_cast<std::uint16_t>(v);
    return true;
}

}  // namespace

InputDeviceManager* InputDeviceManager::instance() {
    // Held until the names are loaded, so a second thread asking meanwhile waits and does not get
    // a registry without names.
    static QMutex creation;
    QMutexLocker locker(&creation);
    if (!theInstance()) {
        theInstance() = new InputDeviceManager;
        ScopedTimer timer("LOAD_usb_ids");
        theInstance()->loadVendorNames(ConfigLocation::applicationPath() + QStringLiteral("usb.ids"));
    }
    return theInstance();
}

void InputDeviceManager::destroy() {
    delete theInstance();
    // Cleared so that a later instance() builds a new registry and reads the names again; pointers
    // handed out before are dead.
    theInstance() = nullptr;
}

void InputDeviceManager::loadVendorNames(const QString& path) {
    QFile file(path);
    if (!file.exists()) {
        logDevicesLine(QStringLiteral("File \"usb.ids\" does not exist."));
        return;
    }
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        uilog::write(2, QStringLiteral("Failed to open \"usb.ids\" for reading"), QStringLiteral("InputDevices"));
        return;
    }
    QTextStream in(&file);
    in.setEncoding(QStringConverter::Utf8);
    QMutexLocker locker(&m_mutex);
    std::uint16_t current = 0;
    bool anyVendor = false;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (line.isEmpty()) {
            // Blank lines before the first vendor are skipped. The first one after it ends the
            // reading, so later sections of the file are not taken for vendors.
            if (anyVendor) break;
            continue;
        }
        if (line.startsWith(QLatin1Char('#'))) continue;
        if (line.startsWith(QLatin1Char('\t'))) {
            // Interface lines (two tabs) belong to no product.
            if (line.startsWith(QLatin1String("\t\t"))) continue;
            std::uint16_t product = 0;
            // In a tab, four digits, two spaces and the name, the digits stand at 1 to 4 and the
            // name begins at 7. The fifth character taken is a space, which hexId() trims.
            if (hexId(line.mid(1, 5), &product)) m_products[current].insert(product, line.mid(7));
            continue;
        }
        if (line.contains(QLatin1Char('\t'))) continue;
        std::uint16_t vendor = 0;
        anyVendor = true;
        if (hexId(line.left(4), &vendor)) {
            current = vendor;
            m_vendors.insert(vendor, line.mid(6));
        } else {
            // Products below a vendor line with an unreadable id are filed under 0, not under the
            // vendor before it.
            current = 0;
        }
    }
}

// The caller holds m_mutex. Only a wrong prefix gives false: a path with the right prefix that
// does not fit the pattern still yields a record, with ids of 0 and empty names, and
// getDeviceInfo() stores it.
bool InputDeviceManager::parse(const QString& path, const QString& systemName, InputDeviceInfo* out) {
    if (!path.startsWith(QLatin1String("\\\\?\\HID"))) return false;
    // The inverted greediness makes the last group stop at the first "&" after it.
    // "VID_1234&PID_5678#8&1A2B3C4D&0&0000#{EVDEV}" gives the instance text "1A2B3C4D", where a
    // greedy match would give "1A2B3C4D&0". Without a COL, IG_ or MI_ part the third group is
    // empty and the collection 0.
    static const QRegularExpression pattern(
        QStringLiteral("VID_([0-9A-F]{4})&PID_([0-9A-F]{4})(?:[&#](?:COL|IG_|MI_)([0-9]{2}))*#[0-9]&(.*)&"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::InvertedGreedinessOption);
    const QRegularExpressionMatch m = pattern.match(path);
    InputDeviceInfo info;
    info.devicePath = path;
    info.vendorId = static_cast<std::uint16_t>(m.captured(1).toUInt(nullptr, 16));
    info.productId = static_cast<std::uint16_t>(m.captured(2).toUInt(nullptr, 16));
    bool ok = false;
    // "1234" and "5678" join to 0x12345678. `ok` also tells whether the pattern matched, because
    // empty text does not convert.
    info.vendorProduct = (m.captured(1) + m.captured(2)).toUInt(&ok, 16);
    info.collection = static_cast<std::int16_t>(m.captured(3).toShort());
    info.instanceText = m.captured(4);
    info.isXInput = path.contains(QLatin1String("&IG_"), Qt::CaseInsensitive);
    if (ok) {
        auto systemProductName = [&] {
            info.productName = systemName.isEmpty() ? QStringLiteral("HID Device") : systemName;
            info.nameKnown = !systemName.isEmpty();
            if (systemName.isEmpty()) m_unnamedDeviceSeen = true;
        };
        auto vendor = m_vendors.constFind(info.vendorId);
        if (vendor == m_vendors.constEnd()) {
            info.vendorName = QStringLiteral("unknown Vendor");
            systemProductName();
        } else {
            info.vendorName = vendor.value();
            const auto products = m_products.value(info.vendorId);
            auto product = products.constFind(info.productId);
            if (product != products.constEnd()) {
                info.productName = product.value();
                info.nameKnown = true;
            } else {
                systemProductName();
            }
        }
    }
    *out = info;
    return true;
}

InputDeviceInfo InputDeviceManager::getDeviceInfo(const QString& path, const QString& systemName) {
    QMutexLocker locker(&m_mutex);
    auto it = m_devices.constFind(path);
    // The first record of a path stays: a different `systemName` given later has no effect until
    // clearDevices() or storeDevice() changes the entry.
    if (it != m_devices.constEnd()) return it.value();
    InputDeviceInfo info;
    if (!parse(path, systemName, &info)) return InputDeviceInfo();
    m_devices.insert(path, info);
    return info;
}

void InputDeviceManager::storeDevice(const InputDeviceInfo& device) {
    QMutexLocker locker(&m_mutex);
    m_devices.insert(device.devicePath, device);
}

void InputDeviceManager::clearDevices() {
    QMutexLocker locker(&m_mutex);
    m_devices.clear();
}

QHash<QString, InputDeviceInfo> InputDeviceManager::devices() const {
    QMutexLocker locker(&m_mutex);
    // A copy, so the caller can walk it without the lock while the input thread changes the
    // registry.
    return m_devices;
}

QString InputDeviceManager::vendorName(std::uint16_t vendor) const {
    QMutexLocker locker(&m_mutex);
    return m_vendors.value(vendor);
}

QString InputDeviceManager::productName(std::uint16_t vendor, std::uint16_t product) const {
    QMutexLocker locker(&m_mutex);
    return m_products.value(vendor).value(product);
}

bool InputDeviceManager::unnamedDeviceSeen() const {
    QMutexLocker locker(&m_mutex);
    return m_unnamedDeviceSeen;
}

void InputDeviceManager::logDevices() const {
    QMutexLocker locker(&m_mutex);
    for (const InputDeviceInfo& d : m_devices) {
        logDevicesLine(QStringLiteral("Input device name: ") + d.vendorName + QLatin1Char(' ') + d.productName);
        if (!d.nameKnown && m_unnamedDeviceSeen) {
            logDevicesLine(QStringLiteral("UNKNOWN DEVICE: ") + deviceUidFromPath(d.devicePath));
        }
    }
}

// Must not hold m_mutex itself: the calls below each lock it, openNode() through getDeviceInfo(),
// and a QMutex is not recursive. Another thread can therefore see the list partly filled.
void InputDeviceManager::enumerateDevices() {
    clearDevices();
    const QDir dir(QStringLiteral("/dev/input"));
    // QDir lists device nodes only with the System filter.
    for (const QString& name : dir.entryList({QStringLiteral("event*")}, QDir::System)) {
        const QString node = dir.filePath(name);
        bool known = false;
        // Skipped only when udev has a record that does not say joystick. Without a record,
        // openNode() decides by the node's button codes.
        if (!EvdevButtonReader::udevSaysJoystick(node, &known) && known) continue;
        // Opened only for its record; the default mode's input thread keeps
        // its own readers. A node that cannot be opened is logged there.
        if (const std::unique_ptr<EvdevButtonReader> reader = EvdevButtonReader::openNode(node))
            storeDevice(reader->device());
    }
    logDevices();
}

// "\\?\HID#VID_1234&PID_5678#8&1A2B3C4D&0&0000#{EVDEV}" gives
// "VID_1234&PID_5678#8&1A2B3C4D&0&0000"; the inner "#" stays.
QString InputDeviceManager::deviceUidFromPath(const QString& path) {
    const qsizetype first = path.indexOf(QLatin1Char('#'));
    if (first <= 0) return path;
    const qsizetype last = path.lastIndexOf(QLatin1Char('#'));
    if (last == first) return path.mid(first + 1);
    return path.mid(first + 1, last - first - 1);
}
