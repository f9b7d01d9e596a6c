#include "shell/platform/inputdevicemonitor.h"

#include "foundation/uilog.h"
#include "shell/platform/platformeventtarget.h"

#include <QByteArray>
#include <QList>
#include <QSocketNotifier>

#include <linux/netlink.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The kernel's own multicast group of device events.
constexpr unsigned kKernelEventGroup = 1;

}  // namespace

InputDeviceMonitor::InputDeviceMonitor(PlatformEventTarget* target, DeviceRescanThrottle::Clock clock, QObject* parent)
    : QObject(parent), m_target(target), m_throttle(std::move(clock)) {}

InputDeviceMonitor::~InputDeviceMonitor() { stop(); }

bool InputDeviceMonitor::start() {
    if (m_socket >= 0)
        return true;
    const int fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_KOBJECT_UEVENT);
    if (fd < 0) {
        uilog::warning(QStringLiteral("Device changes are not watched: no device event socket"));
        return false;
    }
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = kKernelEventGroup;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        uilog::warning(QStringLiteral("Device changes are not watched: the device event socket is refused"));
        return false;
    }
    m_socket = fd;
    m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &InputDeviceMonitor::readEvents);
    return true;
}

void InputDeviceMonitor::stop() {
    delete m_notifier;
    m_notifier = nullptr;
    if (m_socket >= 0)
        ::close(m_socket);
    m_socket = -1;
}

bool InputDeviceMonitor::isInputDeviceEvent(QByteArrayView datagram) {
    const QList<QByteArray> fields = QByteArray(datagram.data(), datagram.size()).split('\0');
    if (fields.isEmpty() || !fields.first().contains('@'))
        return false;  // not a kernel event (udev's own messages start otherwise)
    QByteArray action;
    QByteArray subsystem;
    for (const QByteArray& field : fields) {
        if (field.startsWith("ACTION="))
            action = field.mid(7);
        else if (field.startsWith("SUBSYSTEM="))
            subsystem = field.mid(10);
    }
    if (subsystem != "input" && subsystem != "hidraw")
        return false;
    return action == "add" || action == "remove";
}

void InputDeviceMonitor::handleDatagram(QByteArrayView datagram) {
    if (isInputDeviceEvent(datagram))
        onDeviceEvent();
}

void InputDeviceMonitor::onDeviceEvent() {
    if (!m_target || !m_target->hasInputManager())
        return;
    if (m_throttle.allowRescan())
        m_target->rescanInputDevices();
}

void InputDeviceMonitor::readEvents() {
    char buffer[8192];
    for (;;) {
        sockaddr_nl sender{};
        socklen_t length = sizeof sender;
        const ssize_t size =
            ::recvfrom(m_socket, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&sender), &length);
        if (size <= 0)
            return;
        // Only the kernel (port 0) sends these; anything else is ignored.
        if (sender.nl_pid != 0)
            continue;
        handleDatagram(QByteArrayView(buffer, size));
    }
}
