#pragma once
// Turns the keys that are down into hotkey actions. A thread of its own asks
// the input backend every 10 ms which keys are down, works out the keys
// pressed and released since the previous poll and emits every hotkey whose
// combination is complete when one of its keys changes. Also serves key
// recording (capture) and the backend's question whether a key event is to
// be withheld (`shouldDiscard`).
//
// The hotkeys in force are published as one immutable snapshot through an
// atomic shared pointer: the poll and `shouldDiscard` read whatever snapshot
// is current and never see one being built, and `shouldDiscard` takes no
// lock at all (the backend calls it under its own lock, which the poll takes
// after the manager's). The snapshot copies from each action what is read
// off the UI thread (its serial and "Discard"), so no other thread ever
// reads an `Action`.

#include <QHash>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <cstdint>
#include <memory>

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

    InputBase* inputManager() const { return m_inputManager.get(); }

    void setKeyBindings(const QList<Pair>& pairs);
    void startCapturing();
    void stopCapturing();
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
    std::atomic<std::shared_ptr<const Snapshot>> m_snapshot;
    bool m_stopRequested = false;
    mutable QMutex m_mutex;
};

Q_DECLARE_METATYPE(Action*)
