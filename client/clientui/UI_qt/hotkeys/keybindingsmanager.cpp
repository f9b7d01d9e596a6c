/*
 * Polls the input backend on a thread of its own, works out which keys went down or came up since
 * the last poll, and either reports them to a running capture or matches them against the hotkeys
 * and emits their actions. The bindings live in an immutable snapshot that setKeyBindings builds
 * whole and publish swaps in. The mutex covers the polling state, the capture state and the swap.
 * Callers of shouldDiscard don't take it; they announce the snapshot they read in a slot, and
 * publish frees a retired snapshot only when no slot names it.
 */
#include "hotkeys/keybindingsmanager.h"

#include <QSet>

#include "foundation/uilog.h"
#include "hotkeys/event.h"
#include "input/inputbase.h"
#include "input/inputmanager.h"
#include "input/pressedkey.h"
#include "shell/action.h"

namespace {

std::atomic<bool> g_hotkeysDisabled{false};

// Both checks guard the manager's own wiring: the thread never polls without
// a backend, and every stored hotkey is read with an action, so no profile,
// server or user reaches them.
void brokenInvariant(const char* expression, const std::source_location& where = std::source_location::current()) {
    uilog::criticalAssertionAt(QLatin1String(expression), where.file_name(), static_cast<unsigned>(where.line()));
}

// "Discard" as stored: a text from a profile, or a bool set by a dialog.
bool discardValue(const QVariant& v) {
    // A missing value, "", "0" and "False" all mean no; any other text, such as "1", means yes.
    if (!v.isValid()) return false;
    if (v.typeId() == QMetaType::Bool) return v.toBool();
    const QString text = v.toString();
    return !(text.isEmpty() || text == QLatin1String("0") || text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0);
}

}  // namespace

void KeyBindingsManager::setHotkeysDisabled(bool disabled) { g_hotkeysDisabled = disabled; }

bool KeyBindingsManager::hotkeysDisabled() { return g_hotkeysDisabled; }

// Delegates first, so the object is complete even if hotkeys are disabled or no backend loads;
// run() then returns at once. The disabled flag is read only here, so setting it later doesn't
// stop a manager that already has a backend.
KeyBindingsManager::KeyBindingsManager(QObject* parent) : KeyBindingsManager(nullptr, parent) {
    if (hotkeysDisabled()) return;
    m_inputManager = InputManager::create();
    if (!m_inputManager)
        uilog::write(2, QStringLiteral("InputManager failed to load, hotkeys will be disabled"), QStringLiteral("KeyBindings"));
}

// Starts with an empty snapshot so that readers never meet a null one. Registering the type lets
// Action pointers travel through queued signals between threads.
KeyBindingsManager::KeyBindingsManager(InputBase* backend, QObject* parent)
    : QThread(parent), m_inputManager(backend), m_snapshot(new Snapshot) {
    qRegisterMetaType<Action*>("Action*");
}

// The thread has to finish before the snapshots it reads are deleted. No shouldDiscard call may
// still be running at this point, because the slots aren't checked here.
KeyBindingsManager::~KeyBindingsManager() {
    requestStop();
    wait();
    delete m_snapshot.load();
    for (const Snapshot* s : m_retired) delete s;
}

// Call with the mutex held, which protects m_retired. A snapshot still named in a slot stays
// retired until a later publish or the destructor frees it.
void KeyBindingsManager::publish(const Snapshot* next) {
    m_retired.push_back(m_snapshot.exchange(next));
    // Free what no reader announced; a reader that announces a snapshot
    // after the exchange sees it is no longer current and takes the new one.
    for (auto it = m_retired.begin(); it != m_retired.end();) {
        bool inUse = false;
        for (const auto& slot : m_readerSnapshot) inUse = inUse || slot.load() == *it;
        if (inUse) {
            ++it;
        } else {
            delete *it;
            it = m_retired.erase(it);
        }
    }
}

void KeyBindingsManager::setKeyBindings(const QList<Pair>& pairs) {
    QMutexLocker locker(&m_mutex);
    auto next = std::make_unique<Snapshot>();
    for (int i = 0; i < pairs.size(); ++i) {
        Event* event = pairs.at(i).first;
        Action* action = pairs.at(i).second;
        BoundAction bound;
        if (action) {
            bound.action = action;
            bound.serial = action->serial();
            bound.discard = discardValue(action->getValue(QStringLiteral("Discard")));
        }
        // Appended even when the action or the event is null, because a binding's number is its
        // position in pairs and is used to index this list.
        next->actions.append(bound);
        if (!event) continue;
        // The binding adds its keys to the index of the new snapshot, which nobody else can see
        // yet.
        const KeyBinding binding(i, event, action, next->keyIndex);
        const bool onRelease = event->getValue(QStringLiteral("Mode")).toString() == QLatin1String("Up");
        auto& table = onRelease ? next->releaseBindings : next->pressBindings;
        // The binding is filed under each of its keys, since any of them may be the last to go
        // down: Ctrl+A is found through Ctrl as well as through A.
        for (const QString& key : Event::getKeyIdentifiers(*event)) table[key].append(binding);
    }
    publish(next.release());
}

void KeyBindingsManager::startCapturing() {
    QMutexLocker locker(&m_mutex);
    // The states are 0 for idle, 1 for waiting to arm and 2 for armed. Starting again during a
    // capture doesn't set it back.
    if (m_captureState == 0) m_captureState = 1;
    // The capture arms at the next poll that finds no key down; with none
    // held the thread may be asleep, so it polls now.
    if (m_inputManager) m_inputManager->interruptWait();
}

void KeyBindingsManager::stopCapturing() {
    QMutexLocker locker(&m_mutex);
    m_captureState = 0;
}

bool KeyBindingsManager::isCaptureArmed() const {
    QMutexLocker locker(&m_mutex);
    return m_captureState == 2;
}

// Reflects the last completed poll, not the keyboard at this moment.
bool KeyBindingsManager::isAnyKeyHeld() const {
    QMutexLocker locker(&m_mutex);
    return !m_previouslyPressed.isEmpty();
}

// The flag alone wouldn't end a sleep in waitForInput, so the backend is woken as well.
void KeyBindingsManager::requestStop() {
    QMutexLocker locker(&m_mutex);
    m_stopRequested = true;
    if (m_inputManager) m_inputManager->interruptWait();
}

void KeyBindingsManager::run() {
    {
        QMutexLocker locker(&m_mutex);
        if (!m_inputManager) {
            m_stopRequested = true;
            return;
        }
        m_stopRequested = false;
    }
    for (;;) {
        poll();
        bool keyHeld = false;
        {
            QMutexLocker locker(&m_mutex);
            if (m_stopRequested) break;
            keyHeld = !m_previouslyPressed.isEmpty();
        }
        // While a key is down its hold count grows and its release is due:
        // poll every period. With none down nothing can happen before the
        // backend sees input, so sleep on its events (a backend without an
        // event source is polled).
        if (keyHeld || !m_inputManager->waitForInput()) QThread::msleep(kPollIntervalMs);
        // The wait above runs without the lock, so other threads can rebind or stop meanwhile.
        // Checking again here ends the loop without another poll.
        QMutexLocker locker(&m_mutex);
        if (m_stopRequested) break;
    }
}

// Runs one step with the mutex held throughout, including while the signals are emitted.
void KeyBindingsManager::poll() {
    QMutexLocker locker(&m_mutex);
    if (!m_inputManager) {
        brokenInvariant("m_inputManager");
        return;
    }
    // Only setKeyBindings replaces the snapshot, under the same lock.
    const Snapshot* snapshot = m_snapshot.load();
    // The records belong to this function, which deletes each one after reading it.
    const QList<PressedKey*> records = m_inputManager->getPressedKeys();

    QStringList keysDown;
    QStringList newIds;
    QStringList newNames;
    QStringList newDevices;
    QString captureDevicePath;
    int heldLong = 0;
    for (PressedKey* record : records) {
        const QString id = record->identifier();
        auto count = m_holdCounts.find(id);
        if (count != m_holdCounts.end()) {
            // Counting starts at 0 on the first poll that sees the key. Once the count passes the
            // cap it is set back to the cap, so each later poll exceeds it again and the key keeps
            // counting as held long.
            if (++count.value() > kHoldCountCap) {
                count.value() = kHoldCountCap;
                ++heldLong;
            }
        } else {
            m_holdCounts.insert(id, 0);
        }
        keysDown.append(id);
        // Removing the key tells whether it was already down and leaves only released keys in the
        // set. With A and B down before and A and C now, A is removed, C is new and B remains as
        // released.
        if (!m_previouslyPressed.remove(id)) {
            newIds.append(id);
            newNames.append(record->keyName);
            newDevices.append(record->deviceName);
            captureDevicePath = record->device.devicePath;
        }
        delete record;
    }
    const QStringList released(m_previouslyPressed.cbegin(), m_previouslyPressed.cend());
    if (!m_holdCounts.isEmpty()) {
        // Forgetting the count makes the next press start from 0 again.
        for (const QString& id : released) m_holdCounts.remove(id);
    }

    switch (m_captureState) {
    case 1:
        // Keys held past the cap don't block arming, so a key that stays down can't hold up the
        // capture forever.
        if (keysDown.isEmpty() || keysDown.size() == heldLong) m_captureState = 2;
        break;
    case 2:
        if (!newIds.isEmpty()) emit newKeysForComboCaptured(newIds, newNames, newDevices, captureDevicePath);
        // The first release ends the capture. Until then, keys added to the combination are
        // reported as they go down.
        if (!released.isEmpty()) {
            m_captureState = 0;
            emit doneCapturingCombo();
        }
        break;
    default:
        // Hotkeys are matched only while no capture is in progress. Released keys are added to the
        // keys down because a release combination contains them: when A of Ctrl+A comes up, only
        // Ctrl is still down.
        matchKeyBindings(*snapshot, keysDown + released, newIds, released);
        break;
    }
    m_previouslyPressed = QSet<QString>(keysDown.cbegin(), keysDown.cend());
}

void KeyBindingsManager::matchKeyBindings(const Snapshot& snapshot, const QStringList& keysDown,
                                          const QStringList& newKeys, const QStringList& releasedKeys) {
    // Filled by the first isSubsetOf call and shared by both passes, so polls that touch no bound
    // key never build it.
    KeyBinding down(&keysDown, &snapshot.keyIndex);
    const QPair<const QStringList*, const QHash<QString, QList<KeyBinding>>*> passes[] = {
        {&newKeys, &snapshot.pressBindings}, {&releasedKeys, &snapshot.releaseBindings}};
    for (const auto& pass : passes) {
        // Bindings compare by number, so a combination whose keys all went down in the same poll
        // is found under each key but fires once.
        QSet<KeyBinding> matches;
        for (const QString& key : *pass.first) {
            auto it = pass.second->constFind(key);
            if (it == pass.second->constEnd()) continue;
            for (const KeyBinding& binding : it.value()) {
                if (binding.isSubsetOf(down)) matches.insert(binding);
            }
        }
        // The flag is true for the first action of each pass, so presses and releases in one poll
        // each have a first action.
        bool first = true;
        for (const KeyBinding& match : matches) {
            const int number = match.getKeyBindingNumber();
            const BoundAction bound = number >= 0 && number < snapshot.actions.size() ? snapshot.actions.at(number)
                                                                                      : BoundAction();
            if (!bound.action) {
                // Never emitted without an action.
                brokenInvariant("iter->getAction()");
                continue;
            }
            emit doProcessAction(bound.action, bound.serial, first);
            first = false;
        }
    }
}

// Answers without the mutex, so a caller never waits for a poll or a rebinding.
bool KeyBindingsManager::shouldDiscard(const QStringList& held, const QStringList& pressed,
                                       const QStringList& released) const {
    int slot = 0;
    for (; slot < kReaderSlots; ++slot) {
        bool expected = false;
        // The exchange claims a free slot atomically, so two callers can't share one. If all are
        // taken the answer is false, and the input is not discarded.
        if (m_readerSlotBusy[slot].compare_exchange_strong(expected, true)) break;
    }
    if (slot == kReaderSlots) return false;
    const Snapshot* snapshot = m_snapshot.load();
    for (;;) {
        // The announcement must come before the second read. If publish swapped the snapshot in
        // between, it may have missed the slot and freed the old one, so the loop announces the
        // new one and checks again before anything is dereferenced.
        m_readerSnapshot[slot].store(snapshot);
        const Snapshot* again = m_snapshot.load();
        if (again == snapshot) break;
        snapshot = again;
    }
    const bool answer = discardFrom(*snapshot, held, pressed, released);
    // The announcement is cleared before the slot is given up; the other way round it could wipe
    // out that of the next caller.
    m_readerSnapshot[slot].store(nullptr);
    m_readerSlotBusy[slot].store(false);
    return answer;
}

// Mirrors matchKeyBindings but takes the keys down as given, so held has to include the released
// keys for a release combination to match.
bool KeyBindingsManager::discardFrom(const Snapshot& snapshot, const QStringList& held, const QStringList& pressed,
                                     const QStringList& released) {
    const Snapshot* s = &snapshot;
    KeyBinding down(&held, &s->keyIndex);
    const QPair<const QStringList*, const QHash<QString, QList<KeyBinding>>*> passes[] = {
        {&pressed, &s->pressBindings}, {&released, &s->releaseBindings}};
    for (const auto& pass : passes) {
        for (const QString& key : *pass.first) {
            auto it = pass.second->constFind(key);
            if (it == pass.second->constEnd()) continue;
            for (const KeyBinding& binding : it.value()) {
                const int number = binding.getKeyBindingNumber();
                if (number < 0 || number >= s->actions.size()) continue;
                const BoundAction& bound = s->actions.at(number);
                // The first matching binding decides, even if its answer is no, and presses are
                // looked at before releases.
                if (bound.action && binding.isSubsetOf(down)) return bound.discard;
            }
        }
    }
    return false;
}
