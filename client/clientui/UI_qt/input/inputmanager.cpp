#include "input/inputmanager.h"

#include <QDir>
#include <QMetaObject>
#include <QTimer>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "foundation/uilog.h"
#include "input/evdevbuttonreader.h"
#include "input/inputdevicemanager.h"
#include "input/pressedkey.h"
#include "input/x11keytable.h"
#include "foundation/settings/settingsdatabase.h"

// X11 last: its macros (Bool, Status) clash with Qt headers.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/keysym.h>

namespace {

// A toggled lock key is locked back this long after its release, so the
// release has reached every client before the state changes again.
constexpr int kLockRestoreDelayMs = 20;

// What a byte on the wake pipe asks of the input thread.
constexpr char kWakeStop = 1;
constexpr char kWakeRescan = 2;
constexpr char kWakeReaders = 3;
// Open the joystick nodes that appeared, without listing the devices.
constexpr char kWakeOpen = 4;

constexpr std::uint32_t kCapsLock = 20;
constexpr std::uint32_t kNumLock = 144;
constexpr std::uint32_t kScrollLock = 145;

const QString kInput = QStringLiteral("Input");

void logInput(const QString& text) { uilog::write(4, text, kInput); }

QMutex& lockedStatesMutex() {
    static QMutex m;
    return m;
}

QHash<std::uint32_t, std::uint16_t>& lockedStates() {
    static QHash<std::uint32_t, std::uint16_t> h;
    return h;
}

// The current backend, for the static lock-key helpers.
std::atomic<InputManager*> g_current{nullptr};

// Raw button numbers as the X server numbers the physical buttons (the
// pointer mapping is not applied to raw events): left, right, middle and
// the two side buttons. The wheel (4-7) is no button here.
int mouseButton(int raw) {
    switch (raw) {
    case 1: return 1;
    case 3: return 2;
    case 2: return 3;
    case 8: return 4;
    case 9: return 5;
    default: return 0;
    }
}

}  // namespace

std::unique_ptr<InputManager> InputManager::create(QString* reason) {
    std::unique_ptr<InputManager> m(new InputManager());
    if (!m->open(reason)) return nullptr;
    g_current = m.get();
    // In every mode: the hotkey editors name a stored device hotkey from
    // the registry, whichever mode reads the keys.
    InputDeviceManager::instance()->enumerateDevices();
    m->startMode();
    return m;
}

bool InputManager::open(QString* reason) {
    auto fail = [reason](const QString& why) {
        if (reason) *reason = why;
        return false;
    };
    m_display = XOpenDisplay(nullptr);
    if (!m_display) return fail(QStringLiteral("no X display"));
    int event = 0;
    int error = 0;
    if (!XQueryExtension(m_display, "XInputExtension", &m_xiOpcode, &event, &error)) {
        return fail(QStringLiteral("the X server has no XInput extension"));
    }
    int major = 2;
    int minor = 2;
    if (XIQueryVersion(m_display, &major, &minor) != Success || major < 2 || (major == 2 && minor < 2)) {
        return fail(QStringLiteral("the X server has no XInput 2.2"));
    }
    int xkbOpcode = 0;
    int xkbMajor = XkbMajorVersion;
    int xkbMinor = XkbMinorVersion;
    if (!XkbQueryExtension(m_display, &xkbOpcode, &event, &error, &xkbMajor, &xkbMinor)) {
        return fail(QStringLiteral("the X server has no keyboard extension"));
    }
    m_controlDisplay = XOpenDisplay(nullptr);
    if (!m_controlDisplay) return fail(QStringLiteral("no second X connection"));
    if (pipe2(m_stopPipe, O_CLOEXEC | O_NONBLOCK) != 0) return fail(QStringLiteral("no stop pipe"));

    const Window root = DefaultRootWindow(m_display);
    unsigned char rawBits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(rawBits, XI_RawKeyPress);
    XISetMask(rawBits, XI_RawKeyRelease);
    XISetMask(rawBits, XI_RawButtonPress);
    XISetMask(rawBits, XI_RawButtonRelease);
    unsigned char hierarchyBits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(hierarchyBits, XI_HierarchyChanged);
    XIEventMask masks[2];
    masks[0].deviceid = XIAllMasterDevices;
    masks[0].mask_len = sizeof(rawBits);
    masks[0].mask = rawBits;
    masks[1].deviceid = XIAllDevices;
    masks[1].mask_len = sizeof(hierarchyBits);
    masks[1].mask = hierarchyBits;
    XISelectEvents(m_display, root, masks, 2);
    XSync(m_display, False);
    m_thread = std::thread([this] { threadMain(); });
    return true;
}

InputManager::~InputManager() {
    setKeyboardMouseMonitoring(false);
    setDefaultMonitoring(false);
    if (g_current == this) g_current = nullptr;
    if (m_thread.joinable()) {
        wake(kWakeStop);
        m_thread.join();
    }
    qDeleteAll(m_incomingReaders);
    for (int& fd : m_stopPipe) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
    if (m_display) XCloseDisplay(m_display);
    if (m_controlDisplay) XCloseDisplay(m_controlDisplay);
    m_joysticks.clear();
    if (g_current == nullptr) InputDeviceManager::destroy();
}

void InputManager::startMode() {
    SettingsDatabase* db = SettingsDatabase::instance();
    const QString app = QStringLiteral("Application");
    db->remove(app, QStringLiteral("HotkeyModeForced"));
    const int mode = db->getValue(app, QStringLiteral("HotkeyMode"), 0).toInt();
    switch (mode) {
    case 0:
        db->setValue(app, QStringLiteral("HotkeyMode"), 2);
        setDefaultMonitoring(true);
        break;
    case ModeKeyboardMouse:
        setKeyboardMouseMonitoring(true);
        break;
    case ModeDefault:
        setDefaultMonitoring(true);
        break;
    default:
        break;
    }
}

void InputManager::switchMode(int mode, bool on) {
    static const QString names[] = {QString(), QStringLiteral("Keyboard & mouse monitoring"),
                                    QStringLiteral("Default monitoring")};
    const int was = m_mode;
    if (on) {
        if (was == mode) return;
        if (was != ModeNone) logInput(names[was] + QStringLiteral(" disabled"));
        m_mode = mode;
        logInput(names[mode] + QStringLiteral(" enabled"));
        // Device buttons are read in the default mode only: look for the
        // joystick nodes now.
        if (mode == ModeDefault && m_stopPipe[1] >= 0) wake(kWakeOpen);
    } else if (was == mode) {
        m_mode = ModeNone;
        logInput(names[mode] + QStringLiteral(" disabled"));
    }
    // What a poll hands out depends on the mode: the next one runs now.
    interruptWait();
}

void InputManager::setKeyboardMouseMonitoring(bool on) { switchMode(ModeKeyboardMouse, on); }

void InputManager::setDefaultMonitoring(bool on) { switchMode(ModeDefault, on); }

void InputManager::wake(char why) {
    while (write(m_stopPipe[1], &why, 1) < 0 && errno == EINTR) {
    }
}

void InputManager::onDeviceChange() {
    // Keyboards and mice come and go through hierarchy events; a restart
    // takes in the joystick nodes that appeared.
    if (m_mode != ModeDefault) return;
    // The mode restarts without passing through "off": stopped in between,
    // a poll could come while no mode runs and be told that nothing is
    // held, so a push-to-talk held across a pad being plugged in would be
    // released and pressed again.
    logInput(QStringLiteral("Default monitoring disabled"));
    logInput(QStringLiteral("Default monitoring enabled"));
    wake(kWakeOpen);
    QTimer::singleShot(kDelayedEnumerationMs, this, &InputManager::onDelayedEnumeration);
}

void InputManager::onDelayedEnumeration() {
    // The default mode lists on its input thread, which also opens the
    // nodes set up since the change and keeps the records of those it has
    // open; the other modes have no readers to keep.
    if (m_mode == ModeDefault && m_stopPipe[1] >= 0) {
        wake(kWakeRescan);
        return;
    }
    InputDeviceManager::instance()->enumerateDevices();
}

void InputManager::addJoystickReader(std::unique_ptr<EvdevButtonReader> reader) {
    {
        QMutexLocker locker(&m_lock);
        m_incomingReaders.append(reader.release());
    }
    wake(kWakeReaders);
}

void InputManager::rescanJoysticks(bool list) {
    if (m_mode != ModeDefault) return;
    // Every listing starts afresh: the registry then holds the devices
    // present now, those still open and those found below, and the device
    // lines name no pad that has gone.
    InputDeviceManager* registry = InputDeviceManager::instance();
    registry->clearDevices();
    for (const auto& reader : m_joysticks) registry->storeDevice(reader->device());
    const QDir dir(QStringLiteral("/dev/input"));
    for (const QString& name : dir.entryList({QStringLiteral("event*")}, QDir::System)) {
        const QString node = dir.filePath(name);
        if (m_joystickNodes.contains(node)) continue;
        bool known = false;
        const bool joystick = EvdevButtonReader::udevSaysJoystick(node, &known);
        if (known && !joystick) continue;
        QString error;
        std::unique_ptr<EvdevButtonReader> reader = EvdevButtonReader::openNode(node, &error);
        if (!reader) {
            if (joystick) {
                uilog::write(4, QStringLiteral("Joystick node %1 could not be opened: %2").arg(node, error),
                             QStringLiteral("InputDevices"));
                m_joystickNodes.insert(node);  // one line per node
            }
            continue;
        }
        m_joystickNodes.insert(node);
        m_joysticks.push_back(std::move(reader));
    }
    // Listed at construction and a while after a device change only, not
    // each time the mode starts.
    if (list) registry->logDevices();
}

void InputManager::readJoystick(std::size_t index) {
    EvdevButtonReader* reader = m_joysticks[index].get();
    const InputDeviceInfo& device = reader->device();
    const EvdevButtonReader::Result result = reader->readAvailable([&](int button, bool pressed) {
        QMutexLocker locker(&m_lock);
        const QPair<QString, int> key(device.devicePath, button);
        if (!pressed) {
            release(m_heldDeviceButtons, key);
            return;
        }
        HeldDeviceButton held;
        PressedKey& p = held.key;
        p.deviceType = reader->deviceType();
        p.deviceName = device.productName + QStringLiteral(" #") + QString::number(device.collection);
        p.keyCode = QString::number(button);
        p.keyName = QStringLiteral("Button ") + p.keyCode;
        p.device = device;
        press(m_heldDeviceButtons, key, held);
    });
    if (result == EvdevButtonReader::Result::Gone) {
        // A vanished node releases what it held.
        const QString path = device.devicePath;
        {
            QMutexLocker locker(&m_lock);
            for (auto it = m_heldDeviceButtons.begin(); it != m_heldDeviceButtons.end();) {
                it = it.key().first == path ? m_heldDeviceButtons.erase(it) : std::next(it);
            }
        }
        // Looked for again at the next device change, should it come back.
        m_joystickNodes.remove(reader->node());
        m_joysticks.erase(m_joysticks.begin() + static_cast<std::ptrdiff_t>(index));
    }
}

namespace {

// Changes kept for the polls to come, per key: more than a few taps between
// two polls are not told apart (a tap pair at a time is dropped).
constexpr int kMaxPendingFlips = 4;

template <typename Entry>
void flip(Entry& entry) {
    if (++entry.pendingFlips > kMaxPendingFlips) entry.pendingFlips -= 2;
}

}  // namespace

template <typename Map, typename Key>
void InputManager::press(Map& held, const Key& key, const typename Map::mapped_type& fresh) {
    auto it = held.find(key);
    if (it == held.end()) {
        it = held.insert(key, fresh);
        it->reportedDown = false;
        it->pendingFlips = 1;
        return;
    }
    if (!it->physicallyDown()) flip(*it);
}

template <typename Map, typename Key>
void InputManager::release(Map& held, const Key& key) {
    auto it = held.find(key);
    if (it != held.end() && it->physicallyDown()) flip(*it);
}

template <typename Map, typename Emit>
void InputManager::collect(Map& held, Emit emitKey) {
    for (auto it = held.begin(); it != held.end();) {
        if (it->pendingFlips > 0) {
            it->reportedDown = !it->reportedDown;
            --it->pendingFlips;
        }
        if (it->reportedDown) emitKey(it.key(), it.value());
        if (!it->reportedDown && it->pendingFlips == 0) it = held.erase(it);
        else ++it;
    }
}

bool InputManager::changePending() const {
    if (m_mode != ModeKeyboardMouse && m_mode != ModeDefault) return false;
    // Collected entries are forgotten once up with nothing pending, so what
    // remains is down or has a change to hand out.
    return !m_heldKeys.isEmpty() || !m_heldMouseButtons.isEmpty() ||
           (m_mode == ModeDefault && !m_heldDeviceButtons.isEmpty());
}

bool InputManager::waitForInput() {
    QMutexLocker locker(&m_lock);
    m_inputChanged.wait(m_lock, [this] {
        return m_waitInterrupted || m_inputEvents != m_inputEventsPolled || changePending();
    });
    m_waitInterrupted = false;
    return true;
}

void InputManager::interruptWait() {
    QMutexLocker locker(&m_lock);
    m_waitInterrupted = true;
    m_inputChanged.notify_all();
}

void InputManager::inputArrived() {
    QMutexLocker locker(&m_lock);
    ++m_inputEvents;
    m_inputChanged.notify_all();
}

QList<PressedKey*> InputManager::getPressedKeys() {
    QList<PressedKey*> out;
    QMutexLocker locker(&m_lock);
    m_inputEventsPolled = m_inputEvents;
    if (m_mode != ModeKeyboardMouse && m_mode != ModeDefault) return out;
    // One record per key code: two keys of one code held together (Enter
    // and keypad Enter are both 13) would otherwise reach the key bindings
    // manager as two keys of one identifier, and a recorded combination
    // would hold that identifier twice.
    QSet<std::uint32_t> codes;
    collect(m_heldKeys, [&out, &codes](unsigned int, const HeldKey& key) {
        if (codes.contains(key.code)) return;
        codes.insert(key.code);
        auto* p = new PressedKey;
        p->deviceType = p->deviceName = QStringLiteral("Keyboard");
        p->keyCode = QString::number(key.code);
        p->keyName = key.name;
        out.append(p);
    });
    collect(m_heldMouseButtons, [&out](int button, const HeldButton&) {
        auto* p = new PressedKey;
        p->deviceType = p->deviceName = QStringLiteral("Mouse");
        p->keyCode = QString::number(button);
        p->keyName = QStringLiteral("Mouse Button ") + p->keyCode;
        out.append(p);
    });
    if (m_mode == ModeDefault) {
        collect(m_heldDeviceButtons, [&out](const QPair<QString, int>&, const HeldDeviceButton& held) {
            out.append(new PressedKey(held.key));
        });
    }
    return out;
}

void InputManager::threadMain() {
    const int xfd = ConnectionNumber(m_display);
    rescanJoysticks(false);
    for (;;) {
        bool handled = false;
        while (XPending(m_display) > 0) {
            XEvent ev;
            XNextEvent(m_display, &ev);
            XGenericEventCookie* cookie = &ev.xcookie;
            if (cookie->type == GenericEvent && cookie->extension == m_xiOpcode && XGetEventData(m_display, cookie)) {
                handleEvent(cookie);
                XFreeEventData(m_display, cookie);
                handled = true;
            }
        }
        if (handled) inputArrived();
        std::vector<pollfd> fds = {{xfd, POLLIN, 0}, {m_stopPipe[0], POLLIN, 0}};
        for (const auto& j : m_joysticks) fds.push_back({j->fd(), POLLIN, 0});
        const int n = ::poll(fds.data(), static_cast<nfds_t>(fds.size()), -1);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 || (fds[0].revents & (POLLERR | POLLHUP))) break;
        if (fds[1].revents & POLLIN) {
            char why[16];
            const ssize_t got = read(m_stopPipe[0], why, sizeof(why));
            bool stop = false;
            for (ssize_t i = 0; i < got; ++i) {
                if (why[i] == kWakeStop) stop = true;
                if (why[i] == kWakeRescan || why[i] == kWakeOpen) rescanJoysticks(why[i] == kWakeRescan);
            }
            if (stop) break;
            QList<EvdevButtonReader*> incoming;
            {
                QMutexLocker locker(&m_lock);
                incoming.swap(m_incomingReaders);
            }
            for (EvdevButtonReader* r : incoming) m_joysticks.emplace_back(r);
        }
        // Back to front: a vanished node is dropped from the list.
        bool read = false;
        for (std::size_t i = fds.size(); i-- > 2;) {
            if (fds[i].revents & (POLLIN | POLLERR | POLLHUP | POLLNVAL)) {
                readJoystick(i - 2);
                read = true;
            }
        }
        if (read) inputArrived();
    }
}

void InputManager::handleEvent(void* data) {
    auto* cookie = static_cast<XGenericEventCookie*>(data);
    switch (cookie->evtype) {
    case XI_RawKeyPress:
    case XI_RawKeyRelease: {
        const auto* raw = static_cast<XIRawEvent*>(cookie->data);
        const unsigned int keycode = static_cast<unsigned int>(raw->detail);
        if (cookie->evtype == XI_RawKeyRelease) {
            std::uint32_t code = 0;
            {
                QMutexLocker locker(&m_lock);
                auto it = m_heldKeys.find(keycode);
                if (it == m_heldKeys.end()) return;
                code = it->code;
            }
            // The lock is looked at before the poll can see the release: the
            // recorder closes on it and drops the saved states of the keys
            // no longer held.
            checkLockKey(code);
            QMutexLocker locker(&m_lock);
            release(m_heldKeys, keycode);
            return;
        }
        const KeySym keysym = XkbKeycodeToKeysym(m_display, static_cast<KeyCode>(keycode), 0, 0);
        const X11Key key = X11KeyTable::lookup(keysym, keycode);
        QMutexLocker locker(&m_lock);
        if (key.code == 9) {
            // Ctrl+Tab switches windows; it never becomes part of a hotkey.
            for (const HeldKey& held : m_heldKeys) {
                if (held.physicallyDown() && (held.code == 162 || held.code == 163)) return;
            }
        }
        HeldKey held;
        held.code = key.code;
        held.name = key.name;
        held.source = raw->sourceid;
        press(m_heldKeys, keycode, held);
        return;
    }
    case XI_RawButtonPress:
    case XI_RawButtonRelease: {
        const auto* raw = static_cast<XIRawEvent*>(cookie->data);
        const int button = mouseButton(raw->detail);
        if (button == 0) return;
        QMutexLocker locker(&m_lock);
        if (cookie->evtype == XI_RawButtonPress) {
            HeldButton held;
            held.source = raw->sourceid;
            press(m_heldMouseButtons, button, held);
        } else {
            release(m_heldMouseButtons, button);
        }
        return;
    }
    case XI_HierarchyChanged: {
        const auto* h = static_cast<XIHierarchyEvent*>(cookie->data);
        for (int i = 0; i < h->num_info; ++i) {
            if (h->info[i].flags & (XISlaveRemoved | XIDeviceDisabled | XIMasterRemoved)) {
                releaseSource(h->info[i].deviceid);
            }
        }
        return;
    }
    default:
        return;
    }
}

void InputManager::releaseSource(int source) {
    QMutexLocker locker(&m_lock);
    for (auto it = m_heldKeys.begin(); it != m_heldKeys.end();) {
        it = it->source == source ? m_heldKeys.erase(it) : std::next(it);
    }
    for (auto it = m_heldMouseButtons.begin(); it != m_heldMouseButtons.end();) {
        it = it->source == source ? m_heldMouseButtons.erase(it) : std::next(it);
    }
}

unsigned int InputManager::lockMask(std::uint32_t code, Display* display) const {
    switch (code) {
    case kCapsLock: return LockMask;
    case kNumLock: return XkbKeysymToModifiers(display, XK_Num_Lock);
    case kScrollLock: return XkbKeysymToModifiers(display, XK_Scroll_Lock);
    default: return 0;
    }
}

std::uint16_t InputManager::currentLockState(std::uint32_t code) {
    QMutexLocker locker(&m_lock);
    const unsigned int mask = lockMask(code, m_controlDisplay);
    if (!mask || !m_controlDisplay) return 0;
    XkbStateRec state{};
    if (XkbGetState(m_controlDisplay, XkbUseCoreKbd, &state) != Success) return 0;
    return (state.locked_mods & mask) ? 1 : 0;
}

void InputManager::checkLockKey(std::uint32_t code) {
    {
        QMutexLocker states(&lockedStatesMutex());
        auto it = lockedStates().find(code);
        if (it == lockedStates().end()) return;
        const unsigned int mask = lockMask(code, m_display);
        if (!mask) return;
        XkbStateRec state{};
        if (XkbGetState(m_display, XkbUseCoreKbd, &state) != Success) return;
        const std::uint16_t now = (state.locked_mods & mask) ? 1 : 0;
        if ((it.value() & 1) == now) return;
        lockedStates().erase(it);
    }
    {
        QMutexLocker locker(&m_lock);
        m_pendingLockKeys.insert(code);
    }
    // The restore runs on the UI thread, where this object lives.
    QMetaObject::invokeMethod(
        this, [this] { QTimer::singleShot(kLockRestoreDelayMs, this, &InputManager::onReleaseLockedKey); },
        Qt::QueuedConnection);
}

void InputManager::onReleaseLockedKey() {
    QMutexLocker locker(&m_lock);
    if (!m_controlDisplay) return;
    for (const std::uint32_t code : std::as_const(m_pendingLockKeys)) sendLockKeyToggle(code);
    m_pendingLockKeys.clear();
    XFlush(m_controlDisplay);
}

void InputManager::sendLockKeyToggle(std::uint32_t code) {
    const unsigned int mask = lockMask(code, m_controlDisplay);
    if (!mask) return;
    XkbStateRec state{};
    if (XkbGetState(m_controlDisplay, XkbUseCoreKbd, &state) != Success) return;
    // Flip the lock back without a key event, which a hotkey could
    // otherwise take as a press.
    const unsigned int toggled = (state.locked_mods & mask) ^ mask;
    XkbLockModifiers(m_controlDisplay, XkbUseCoreKbd, mask, toggled);
}

void InputManager::saveLockedKeyStates() {
    InputManager* current = g_current;
    QHash<std::uint32_t, std::uint16_t> states;
    if (current) {
        for (const std::uint32_t code : {kScrollLock, kNumLock, kCapsLock}) states.insert(code, current->currentLockState(code));
    }
    QMutexLocker locker(&lockedStatesMutex());
    lockedStates() = states;
}

void InputManager::clearLockedKeyStates() {
    QMutexLocker locker(&lockedStatesMutex());
    lockedStates().clear();
}

void InputManager::releaseLockedKeyStates() {
    QSet<std::uint32_t> held;
    if (InputManager* current = g_current) {
        QMutexLocker locker(&current->m_lock);
        for (const HeldKey& key : std::as_const(current->m_heldKeys))
            if (key.physicallyDown()) held.insert(key.code);
    }
    QMutexLocker locker(&lockedStatesMutex());
    for (auto it = lockedStates().begin(); it != lockedStates().end();)
        it = held.contains(it.key()) ? std::next(it) : lockedStates().erase(it);
}

QHash<std::uint32_t, std::uint16_t> InputManager::lockedKeyStates() {
    QMutexLocker locker(&lockedStatesMutex());
    return lockedStates();
}
