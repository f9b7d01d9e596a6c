#pragma once
// The X11 input backend: watches keyboard and mouse desktop-wide, whichever
// window has the focus, and keeps the keys and buttons held now.
//
// An input thread with a Display of its own selects XInput 2.2 raw key and
// button events and hierarchy changes on the root window; raw events reach
// every client that asks, so keys arrive whatever window has the focus (on
// a Wayland desktop only while an X11 window has it). Raw events cannot be
// withheld from other applications, so hotkeys never swallow a key.
//
// The key bindings manager polls `getPressedKeys` from its thread; it holds
// its own lock when it does, so this backend never calls into the manager.

#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "input/inputbase.h"
#include "input/pressedkey.h"

class EvdevButtonReader;

typedef struct _XDisplay Display;

class InputManager : public QObject, public InputBase {
    Q_OBJECT

public:
    // "HotkeyMode" in settings group "Application".
    enum Mode { ModeNone = 0, ModeKeyboardMouse = 1, ModeDefault = 2 };

    // The backend, or null with the reason when X or XInput 2.2 is missing.
    static std::unique_ptr<InputManager> create(QString* reason = nullptr);
    ~InputManager() override;

    QList<PressedKey*> getPressedKeys() override;
    // Sleeps until the input thread saw key, button or device events since
    // the last poll, or a change is still to be handed out.
    bool waitForInput() override;
    void interruptWait() override;

    void setKeyboardMouseMonitoring(bool on);
    void setDefaultMonitoring(bool on);
    int activeMode() const { return m_mode; }
    // Raw events cannot be withheld: the "Discard" option is never offered.
    static constexpr bool canDiscard() { return false; }

    // The device notifier's hook: the device list changed. The default mode
    // restarts (joystick nodes are looked for again on the input thread) and
    // the devices are listed afresh a second later. Nothing in the other
    // modes: device buttons are read in the default mode only.
    void onDeviceChange();
    // Reads device buttons from `reader` as from a found node (tests feed
    // a pipe this way).
    void addJoystickReader(std::unique_ptr<EvdevButtonReader> reader);

    // Lock-key states saved by the key recorder before it opens, keyed by
    // the stored key code (20 Caps Lock, 144 Num Lock, 145 Scroll Lock),
    // value bit 0 = locked. A lock key toggled by its release while saved
    // is locked back 20 ms later, once. Kana/Hangul (21) has no entry: X
    // keeps no lock state for it (Hangul switches the input method, and the
    // standard keymaps bind no lock modifier to Kana_Lock), so there is
    // nothing to save or put back.
    static void saveLockedKeyStates();
    static void clearLockedKeyStates();
    // The recorder closed: the saved states go, except those of lock keys
    // still held, whose release has yet to put their lock back.
    static void releaseLockedKeyStates();
    static QHash<std::uint32_t, std::uint16_t> lockedKeyStates();
    // The current lock bits as XkbGetState gives them (0 without a display).
    std::uint16_t currentLockState(std::uint32_t keyCode);

    // How long after a device change the devices are listed again: a node
    // that was still being set up at the change is found then.
    static constexpr int kDelayedEnumerationMs = 1000;

public slots:
    void onDelayedEnumeration();
    void onReleaseLockedKey();

private:
    // What the polls see of a key or button. Input can go down and up (or up
    // and down again) between two polls of the key bindings manager (a quick
    // tap, or XTest): each change is handed out at a poll of its own, in
    // order, so the manager sees every press and every release.
    struct Latch {
        bool reportedDown = false;  // what the last poll was told
        int pendingFlips = 0;       // changes since, not yet told
        bool physicallyDown() const { return reportedDown != (pendingFlips % 2 == 1); }
    };
    struct HeldKey : Latch {
        std::uint32_t code = 0;
        QString name;
        int source = 0;
    };
    struct HeldButton : Latch {
        int source = 0;
    };
    struct HeldDeviceButton : Latch {
        PressedKey key;
    };
    // Shared by the three kinds of held input, under m_lock. `press` enters
    // `fresh` for input not known yet.
    template <typename Map, typename Key>
    static void press(Map& held, const Key& key, const typename Map::mapped_type& fresh);
    template <typename Map, typename Key>
    static void release(Map& held, const Key& key);
    // Hands each entry's next change to the poll and calls `emitKey` for
    // what is down at that poll; forgets what is up with nothing pending.
    template <typename Map, typename Emit>
    static void collect(Map& held, Emit emitKey);

    InputManager() = default;
    bool open(QString* reason);
    void startMode();
    void switchMode(int mode, bool on);
    void threadMain();
    void handleEvent(void* cookie);
    void releaseSource(int source);
    void checkLockKey(std::uint32_t code);
    // Under m_lock, with the control display open: switches the lock of
    // one saved lock key back (keys without a lock are left alone).
    void sendLockKeyToggle(std::uint32_t code);
    void wake(char why);
    // The input thread handled events: a waiting poller is woken.
    void inputArrived();
    // Under m_lock: a change the next poll will hand out.
    bool changePending() const;
    // On the input thread, in the default mode: opens the joystick nodes
    // that appeared; `list` logs the devices afterwards.
    void rescanJoysticks(bool list);
    void readJoystick(std::size_t index);
    unsigned int lockMask(std::uint32_t code, Display* display) const;

    Display* m_display = nullptr;         // the input thread's
    Display* m_controlDisplay = nullptr;  // the UI thread's, under m_lock
    int m_xiOpcode = 0;
    int m_stopPipe[2] = {-1, -1};
    std::thread m_thread;
    std::atomic<int> m_mode{ModeNone};

    QMutex m_lock;
    QHash<unsigned int, HeldKey> m_heldKeys;  // by X key code: a release removes what its press stored
    QHash<int, HeldButton> m_heldMouseButtons;
    QSet<std::uint32_t> m_pendingLockKeys;
    // Device buttons held, per device and button: the same button number
    // on two pads is two keys. Keyed by the number alone, releasing it on
    // one pad would drop the other pad's button while it is still held,
    // ending a push-to-talk the user is still holding.
    QHash<QPair<QString, int>, HeldDeviceButton> m_heldDeviceButtons;
    QList<EvdevButtonReader*> m_incomingReaders;  // handed to the input thread
    // Events handled by the input thread, and the count the last poll saw;
    // the poller sleeps on m_inputChanged while they are equal. (A condition
    // that unlocks m_lock through its own lock() and unlock(), so a thread
    // checker sees every hand-over of the lock.)
    std::uint64_t m_inputEvents = 0;
    std::uint64_t m_inputEventsPolled = 0;
    bool m_waitInterrupted = false;
    std::condition_variable_any m_inputChanged;

    // Input thread only.
    std::vector<std::unique_ptr<EvdevButtonReader>> m_joysticks;
    QSet<QString> m_joystickNodes;
};
