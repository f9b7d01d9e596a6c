#include "input/evdevbuttonreader.h"
#include "input/inputdevicemanager.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/input.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// Button code ranges of joysticks and game pads: the misc and joystick
// blocks (BTN_GAMEPAD lies inside), the D-pad buttons and the trigger-happy
// block of pads with many buttons.
bool isControllerButton(unsigned int code) {
    return (code >= BTN_MISC && code < BTN_MOUSE) || (code >= BTN_JOYSTICK && code < BTN_DIGI) ||
           (code >= BTN_DPAD_UP && code <= BTN_DPAD_RIGHT) || (code >= BTN_TRIGGER_HAPPY && code <= BTN_TRIGGER_HAPPY40);
}

std::uint32_t fnv1a(const QByteArray& bytes) {
    std::uint32_t h = 2166136261u;
    for (const char c : bytes) {
        h ^= static_cast<std::uint8_t>(c);
        h *= 16777619u;
    }
    return h;
}

// udev's property store says whether a node is a joystick; without it the
// node's own button codes decide.
}  // namespace

bool EvdevButtonReader::udevSaysJoystick(const QString& node, bool* known) {
    *known = false;
    struct stat st {};
    if (stat(QFile::encodeName(node).constData(), &st) != 0 || !S_ISCHR(st.st_mode)) return false;
    QFile data(QStringLiteral("/run/udev/data/c%1:%2").arg(major(st.st_rdev)).arg(minor(st.st_rdev)));
    if (!data.open(QIODevice::ReadOnly)) return false;
    *known = true;
    return data.readAll().contains("E:ID_INPUT_JOYSTICK=1");
}

EvdevButtonReader::EvdevButtonReader(int fd, const InputDeviceInfo& device, QList<std::uint16_t> codes,
                                     const QString& deviceType)
    : m_fd(fd), m_device(device), m_deviceType(deviceType) {
    std::sort(codes.begin(), codes.end());
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
    if (codes.size() > InputDeviceInfo::kMaxButtons) codes.resize(InputDeviceInfo::kMaxButtons);
    m_codes = codes;
}

EvdevButtonReader::~EvdevButtonReader() {
    if (m_fd >= 0) close(m_fd);
}

QList<std::uint16_t> EvdevButtonReader::buttonCodes(int fd) {
    QList<std::uint16_t> out;
    unsigned char bits[(KEY_MAX + 8) / 8] = {};
    if (ioctl(fd, EVIOCGBIT(EV_KEY, sizeof(bits)), bits) < 0) return out;
    for (unsigned int code = 0; code <= KEY_MAX; ++code) {
        if ((bits[code / 8] & (1u << (code % 8))) && isControllerButton(code)) {
            out.append(static_cast<std::uint16_t>(code));
        }
    }
    return out;
}

QString EvdevButtonReader::devicePath(std::uint16_t vendor, std::uint16_t product, const QString& location) {
    return QStringLiteral("\\\\?\\HID#VID_%1&PID_%2#8&%3&0&0000#{EVDEV}")
        .arg(vendor, 4, 16, QLatin1Char('0'))
        .arg(product, 4, 16, QLatin1Char('0'))
        .arg(fnv1a(location.toUtf8()), 8, 16, QLatin1Char('0'))
        .toUpper();
}

std::unique_ptr<EvdevButtonReader> EvdevButtonReader::openNode(const QString& node, QString* error) {
    const int fd = open(QFile::encodeName(node).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (error) *error = QString::fromLocal8Bit(std::strerror(errno));
        return nullptr;
    }
    const QList<std::uint16_t> codes = buttonCodes(fd);
    if (codes.isEmpty()) {
        close(fd);
        return nullptr;
    }
    input_id id {};
    ioctl(fd, EVIOCGID, &id);
    char name[256] = {};
    ioctl(fd, EVIOCGNAME(sizeof(name) - 1), name);
    char phys[256] = {};
    if (ioctl(fd, EVIOCGPHYS(sizeof(phys) - 1), phys) < 0 || phys[0] == 0) {
        std::strncpy(phys, QFile::encodeName(node).constData(), sizeof(phys) - 1);
    }
    // The path's form keeps the stored identifiers and the device's names
    // in the same shape on every system.
    const QString path = devicePath(id.vendor, id.product, QString::fromUtf8(phys));
    InputDeviceInfo device = InputDeviceManager::instance()->getDeviceInfo(path, QString::fromUtf8(name));
    device.devicePath = path;
    const bool gamepad = std::find(codes.begin(), codes.end(), std::uint16_t(BTN_GAMEPAD)) != codes.end();
    auto reader = std::make_unique<EvdevButtonReader>(fd, device, codes,
                                                      gamepad ? QStringLiteral("Gamepad") : QStringLiteral("Joystick"));
    reader->m_node = node;
    return reader;
}

EvdevButtonReader::Result EvdevButtonReader::readAvailable(const std::function<void(int, bool)>& onChange) {
    for (;;) {
        char buffer[64 * sizeof(input_event)];
        const ssize_t n = read(m_fd, buffer, sizeof(buffer));
        if (n == 0) return Result::Gone;
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) return Result::Ok;
            return Result::Gone;
        }
        m_partial.append(buffer, static_cast<qsizetype>(n));
        qsizetype used = 0;
        while (m_partial.size() - used >= static_cast<qsizetype>(sizeof(input_event))) {
            input_event ev;
            std::memcpy(&ev, m_partial.constData() + used, sizeof(ev));
            used += sizeof(ev);
            if (ev.type == EV_SYN && ev.code == SYN_DROPPED) {
                // Records were lost: drop the rest of this frame and read
                // the true state at its end.
                m_dropping = true;
            } else if (ev.type == EV_SYN && ev.code == SYN_REPORT) {
                if (m_dropping) {
                    m_dropping = false;
                    unsigned char bits[(KEY_MAX + 8) / 8] = {};
                    if (ioctl(m_fd, EVIOCGKEY(sizeof(bits)), bits) >= 0) {
                        for (int i = 0; i < m_codes.size(); ++i) {
                            m_pending[i] = (bits[m_codes[i] / 8] >> (m_codes[i] % 8)) & 1;
                        }
                    }
                }
                endFrame(onChange);
            } else if (ev.type == EV_KEY && !m_dropping && ev.value != 2) {
                const auto it = std::lower_bound(m_codes.cbegin(), m_codes.cend(), ev.code);
                if (it != m_codes.cend() && *it == ev.code) m_pending[it - m_codes.cbegin()] = ev.value ? 1 : 0;
            }
        }
        m_partial.remove(0, used);
    }
}

void EvdevButtonReader::endFrame(const std::function<void(int, bool)>& onChange) {
    // Every button that changed in the frame counts, not only the first.
    // Reporting only the lowest one would lose the others for good: their
    // new state is stored all the same, so a button pressed in the same
    // frame as another is never reported held, and a hotkey on it does not
    // fire while the user holds it.
    for (int i = 0; i < m_codes.size(); ++i) {
        m_device.previousButtons[i] = m_device.buttons[i];
        m_device.buttons[i] = m_pending[i];
        if (m_device.buttons[i] != m_device.previousButtons[i]) onChange(i + 1, m_device.buttons[i] != 0);
    }
}
