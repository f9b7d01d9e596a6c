#pragma once
// Turns the keys that are down into hotkey actions. A thread of its own asks
// the input backend which keys are down, every 10 ms while one is held and
// otherwise as soon as the backend reports input (it sleeps meanwhile),
// works out the keys pressed and released since the previous poll and emits
// every hotkey whose combination is complete when one of its keys changes. Also serves key
// recording (capture) and the backend's question whether a key event is to
// be withheld (`shouldDiscard`).
//
// The hotkeys in force are published as one immutable snapshot through an
// atomic pointer: the poll and `shouldDiscard` read whatever snapshot is
// current and never see one being built, and `shouldDiscard` takes no lock
// and never waits (the backend calls it under its own lock, which the poll
// takes after the manager's). A replaced snapshot is freed once no
// `shouldDiscard` announces it in a reader slot (hazard pointers); the
// standard library's atomic shared pointer would spin on a hidden lock
// instead. The snapshot copies from each action what is read off the UI
// thread (its serial and "Discard"), so no other thread reads an `Action`.

#include <QHash>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThread>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "hotkeys/event.h"
#include "hotkeys/keybinding.h"
#include "shell/action.h"

class InputBase;

class KeyBindingsManager : public QThread {
    Q_OBJECT

public:
    using Pair = QPair<Event*, Action*>;

    // Polls between two polls, and the count from which a key is held long
    // (a stuck key or a button a device always reports): 0, 1, ..., 300.
    static constexpr int kPollIntervalMs = 10;
    static constexpr int kHoldCountCap = 300;

    // The process-wide "-nohotkeys" switch, read once per manager.
    static void setHotkeysDisabled(bool disabled);
    static bool hotkeysDisabled();

    // Creates the platform backend unless hotkeys are switched off; a
    // backend that cannot start leaves the manager inert.
    explicit KeyBindingsManager(QObject* parent = nullptr);
    // Tests and other platforms: the given backend (owned; may be null).
    KeyBindingsManager(InputBase* backend, QObject* parent);
    ~KeyBindingsManager() override;
    KeyBindingsManager(const KeyBindingsManager&) = delete;
    KeyBindingsManager& operator=(const KeyBindingsManager&) = delete;

    InputBase* inputManager() const { return m_inputManager.get(); }

    void setKeyBindings(const QList<Pair>& pairs);
    void startCapturing();
    void stopCapturing();
    // Capturing and past the wait for the keys held at its start: the next
    // key pressed is recorded.
    bool isCaptureArmed() const;
    // The last poll saw a key down. A release and a new press of the same
    // key between two polls count as a tap, so whoever presses a key again
    // right after letting it go waits for this to turn false first.
    bool isAnyKeyHeld() const;
    void requestStop();
    bool shouldDiscard(const QStringList& held, const QStringList& pressed, const QStringList& released) const;

    // One cycle of the loop; public so tests drive it step by step.
    void poll();

signals:
    void newKeysForComboCaptured(QStringList identifiers, QStringList names, QStringList devices, QString devicePath);
    void doneCapturingCombo();
    // The action stays owned by its hotkey set and may be gone when this
    // arrives: the receiver checks that a live set holds the pointer with
    // this serial before reading it. The bool starts a new batch.
    void doProcessAction(Action* action, quint64 serial, bool firstOfPass);

protected:
    void run() override;

private:
    struct BoundAction {
        Action* action = nullptr;
        std::uint64_t serial = 0;
        bool discard = false;
    };
    struct Snapshot {
        QHash<QString, QList<KeyBinding>> pressBindings;
        QHash<QString, QList<KeyBinding>> releaseBindings;
        KeyBinding::KeyIndex keyIndex;
        QList<BoundAction> actions;  // by binding number
    };

    void matchKeyBindings(const Snapshot& snapshot, const QStringList& keysDown, const QStringList& newKeys,
                          const QStringList& releasedKeys);

    int m_captureState = 0;
    std::unique_ptr<InputBase> m_inputManager;
    QSet<QString> m_previouslyPressed;
    QMap<QString, int> m_holdCounts;
    void publish(const Snapshot* next);
    static bool discardFrom(const Snapshot& snapshot, const QStringList& held, const QStringList& pressed,
                            const QStringList& released);

    // Concurrent `shouldDiscard` callers that can hold a snapshot at once
    // (the input hook is one); a further caller answers false.
    static constexpr int kReaderSlots = 8;
    std::atomic<const Snapshot*> m_snapshot{nullptr};
    mutable std::array<std::atomic<const Snapshot*>, kReaderSlots> m_readerSnapshot{};
    mutable std::array<std::atomic<bool>, kReaderSlots> m_readerSlotBusy{};
    std::vector<const Snapshot*> m_retired;  // under m_mutex
    bool m_stopRequested = false;
    mutable QMutex m_mutex;
};

Q_DECLARE_METATYPE(Action*)
