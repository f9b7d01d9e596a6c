#pragma once
// Watches the kernel's device events (a netlink uevent socket) for input
// and hidraw devices that come or go, and lets the input manager enumerate
// its devices again, at most once per two seconds.

#include "shell/platform/devicerescanthrottle.h"

#include <QByteArrayView>
#include <QObject>

class PlatformEventTarget;
class QSocketNotifier;

class InputDeviceMonitor : public QObject {
    Q_OBJECT

public:
    InputDeviceMonitor(PlatformEventTarget* target, DeviceRescanThrottle::Clock clock = {}, QObject* parent = nullptr);
    ~InputDeviceMonitor() override;

    // Opens the event socket (true when it could); stop() closes it.
    bool start();
    void stop();
    bool isRunning() const { return m_socket >= 0; }

    // True for a kernel event datagram ("action@devpath", then KEY=value
    // fields, all NUL-separated) that adds or removes an input or hidraw
    // device.
    static bool isInputDeviceEvent(QByteArrayView datagram);

    // One device event: rescans unless one ran less than two seconds ago.
    void onDeviceEvent();
    void handleDatagram(QByteArrayView datagram);

private:
    void readEvents();

    PlatformEventTarget* m_target = nullptr;
    DeviceRescanThrottle m_throttle;
    int m_socket = -1;
    QSocketNotifier* m_notifier = nullptr;
};
