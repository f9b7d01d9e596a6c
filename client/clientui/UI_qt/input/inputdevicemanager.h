#pragma once
// The registry of joysticks and game pads: their records by device path,
// and the vendor and product names of "usb.ids" beside the program. One
// per process, made on first use. Its own lock: the input thread registers
// the nodes it opens while hotkey editors read names on the UI thread.

#include <QHash>
#include <QMutex>
#include <QString>

#include <cstdint>

#include "input/inputdeviceinfo.h"

class InputDeviceManager {
public:
    static InputDeviceManager* instance();
    static void destroy();

    // Reads vendor and product names from a file in the "usb.ids" format.
    void loadVendorNames(const QString& file);

    // The stored record of a path; a path not stored yet is parsed and
    // stored when it is a HID path. `systemName` is the name the system
    // gives the device (the evdev name), used when "usb.ids" has none.
    InputDeviceInfo getDeviceInfo(const QString& path, const QString& systemName = QString());
    void storeDevice(const InputDeviceInfo& device);
    void clearDevices();
    QHash<QString, InputDeviceInfo> devices() const;
    QString vendorName(std::uint16_t vendor) const;
    QString productName(std::uint16_t vendor, std::uint16_t product) const;
    // A device without any known name was seen (never cleared).
    bool unnamedDeviceSeen() const;
    // Logs one line per registered device.
    void logDevices() const;
    // Lists the devices present now afresh: the registry then holds the
    // record of every joystick and game pad node that can be opened, and
    // one line per device is logged.
    void enumerateDevices();

    // The text between the first and the last "#" (all after a single
    // "#"); the path itself without "#" or when it begins with one.
    static QString deviceUidFromPath(const QString& path);

private:
    InputDeviceManager() = default;
    bool parse(const QString& path, const QString& systemName, InputDeviceInfo* out);

    mutable QMutex m_mutex;
    QHash<std::uint16_t, QString> m_vendors;
    QHash<std::uint16_t, QHash<std::uint16_t, QString>> m_products;
    QHash<QString, InputDeviceInfo> m_devices;
    bool m_unnamedDeviceSeen = false;
};
