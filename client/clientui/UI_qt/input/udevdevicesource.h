#pragma once
// Input devices added and removed, from a udev monitor on the "input" and
// "hidraw" subsystems, read on the owning thread's event loop.

#include <memory>

#include "input/devicechangesource.h"

struct udev;
struct udev_monitor;
class QSocketNotifier;

class UdevDeviceSource : public DeviceChangeSource {
public:
    UdevDeviceSource();
    ~UdevDeviceSource() override;
    UdevDeviceSource(const UdevDeviceSource&) = delete;
    UdevDeviceSource& operator=(const UdevDeviceSource&) = delete;

    bool start(std::function<void()> changed, QString* reason) override;

private:
    void readEvents();

    udev* m_udev = nullptr;
    udev_monitor* m_monitor = nullptr;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::function<void()> m_changed;
};
