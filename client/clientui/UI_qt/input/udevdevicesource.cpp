#include "input/udevdevicesource.h"

#include <QSocketNotifier>

#include <cstring>

#include <libudev.h>

UdevDeviceSource::UdevDeviceSource() = default;

UdevDeviceSource::~UdevDeviceSource() {
    m_notifier.reset();
    if (m_monitor) udev_monitor_unref(m_monitor);
    if (m_udev) udev_unref(m_udev);
}

bool UdevDeviceSource::start(std::function<void()> changed, QString* reason) {
    auto fail = [reason](const char* why) {
        if (reason) *reason = QString::fromLatin1(why);
        return false;
    };
    if (m_monitor) return fail("already watching");
    m_udev = udev_new();
    if (!m_udev) return fail("udev_new failed");
    // "udev": events after the rules ran, so a new node is ready to open.
    m_monitor = udev_monitor_new_from_netlink(m_udev, "udev");
    if (!m_monitor) return fail("no udev monitor (netlink unavailable)");
    if (udev_monitor_filter_add_match_subsystem_devtype(m_monitor, "input", nullptr) < 0 ||
        udev_monitor_filter_add_match_subsystem_devtype(m_monitor, "hidraw", nullptr) < 0 ||
        udev_monitor_enable_receiving(m_monitor) < 0) {
        return fail("udev monitor could not start");
    }
    const int fd = udev_monitor_get_fd(m_monitor);
    if (fd < 0) return fail("udev monitor has no descriptor");
    m_changed = std::move(changed);
    m_notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [this] { readEvents(); });
    return true;
}

void UdevDeviceSource::readEvents() {
    // The descriptor is non-blocking: read until it is empty.
    bool any = false;
    while (udev_device* device = udev_monitor_receive_device(m_monitor)) {
        const char* action = udev_device_get_action(device);
        if (action && (std::strcmp(action, "add") == 0 || std::strcmp(action, "remove") == 0)) any = true;
        udev_device_unref(device);
    }
    if (any && m_changed) m_changed();
}
