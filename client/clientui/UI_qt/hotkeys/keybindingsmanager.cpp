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

void brokenInvariant(const char* expression) {
    uilog::assertion(QStringLiteral("ASSERT: \"%1\" in file client/clientui/UI_qt/hotkeys/keybindingsmanager")
                         .arg(QLatin1String(expression)));
}

// "Discard" as stored: a text from a profile, or a bool set by a dialog.
bool discardValue(const QVariant& v) {
    if (!v.isValid()) return false;
    if (v.typeId() == QMetaType::Bool) return v.toBool();
    const QString text = v.toString();
    return !(text.isEmpty() || text == QLatin1String("0") || text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0);
}

}  // namespace

void KeyBindingsManager::setHotkeysDisabled(bool disabled) { g_hotkeysDisabled = disabled; }

bool KeyBindingsManager::hotkeysDisabled() { return g_hotkeysDisabled; }

KeyBindingsManager::KeyBindingsManager(QObject* parent) : KeyBindingsManager(nullptr, parent) {
    if (hotkeysDisabled()) return;
    QString reason;
    m_inputManager = InputManager::create(&reason);
    if (!m_inputManager) {
        uilog::write(2, QStringLiteral("InputManager failed to load, hotkeys will be disabled") +
                            (reason.isEmpty() ? QString() : QStringLiteral(": ") + reason),
                     QStringLiteral("KeyBindings"));
    }
}

KeyBindingsManager::KeyBindingsManager(InputBase* backend, QObject* parent)
    : QThread(parent), m_inputManager(backend), m_snapshot(std::make_shared<const Snapshot>()) {
    qRegisterMetaType<Action*>("Action*");
}

KeyBindingsManager::~KeyBindingsManager() {
    requestStop();
    wait();
}

void KeyBindingsManager::setKeyBindings(const QList<Pair>& pairs) {
    QMutexLocker locker(&m_mutex);
    auto next = std::make_shared<Snapshot>();
    for (int i = 0; i < pairs.size(); ++i) {
        Event* event = pairs.at(i).first;
        Action* action = pairs.at(i).second;
        BoundAction bound;
        if (action) {
            bound.action = action;
            bound.serial = action->serial();
            bound.discard = discardValue(action->getValue(QStringLiteral("Discard")));
        }
        next->actions.append(bound);
        if (!event) continue;
        const KeyBinding binding(i, event, action, next->keyIndex);
        const bool onRelease = event->getValue(QStringLiteral("Mode")).toString() == QLatin1String("Up");
        auto& table = onRelease ? next->releaseBindings : next->pressBindings;
        for (const QString& key : Event::getKeyIdentifiers(*event)) table[key].append(binding);
    }
    m_snapshot.store(std::move(next));
}

void KeyBindingsManager::startCapturing() {
    QMutexLocker locker(&m_mutex);
    if (m_captureState == 0) m_captureState = 1;
}

void KeyBindingsManager::stopCapturing() {
    QMutexLocker locker(&m_mutex);
    m_captureState = 0;
}

void KeyBindingsManager::requestStop() {
    QMutexLocker locker(&m_mutex);
    m_stopRequested = true;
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
        QThread::msleep(kPollIntervalMs);
        QMutexLocker locker(&m_mutex);
        if (m_stopRequested) break;
    }
}

void KeyBindingsManager::poll() {
    QMutexLocker locker(&m_mutex);
    if (!m_inputManager) {
        brokenInvariant("m_inputManager");
        return;
    }
    const std::shared_ptr<const Snapshot> snapshot = m_snapshot.load();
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
            if (++count.value() > kHoldCountCap) {
                count.value() = kHoldCountCap;
                ++heldLong;
            }
        } else {
            m_holdCounts.insert(id, 0);
        }
        keysDown.append(id);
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
        for (const QString& id : released) m_holdCounts.remove(id);
    }

    switch (m_captureState) {
    case 1:
        if (keysDown.isEmpty() || keysDown.size() == heldLong) m_captureState = 2;
        break;
    case 2:
        if (!newIds.isEmpty()) emit newKeysForComboCaptured(newIds, newNames, newDevices, captureDevicePath);
        if (!released.isEmpty()) {
            m_captureState = 0;
            emit doneCapturingCombo();
        }
        break;
    default:
        matchKeyBindings(*snapshot, keysDown + released, newIds, released);
        break;
    }
    m_previouslyPressed = QSet<QString>(keysDown.cbegin(), keysDown.cend());
}

void KeyBindingsManager::matchKeyBindings(const Snapshot& snapshot, const QStringList& keysDown,
                                          const QStringList& newKeys, const QStringList& releasedKeys) {
    KeyBinding down(&keysDown, &snapshot.keyIndex);
    const QPair<const QStringList*, const QHash<QString, QList<KeyBinding>>*> passes[] = {
        {&newKeys, &snapshot.pressBindings}, {&releasedKeys, &snapshot.releaseBindings}};
    for (const auto& pass : passes) {
        QSet<KeyBinding> matches;
        for (const QString& key : *pass.first) {
            auto it = pass.second->constFind(key);
            if (it == pass.second->constEnd()) continue;
            for (const KeyBinding& binding : it.value()) {
                if (binding.isSubsetOf(down)) matches.insert(binding);
            }
        }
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

bool KeyBindingsManager::shouldDiscard(const QStringList& held, const QStringList& pressed,
                                       const QStringList& released) const {
    const std::shared_ptr<const Snapshot> snapshot = m_snapshot.load();
    KeyBinding down(&held, &snapshot->keyIndex);
    const QPair<const QStringList*, const QHash<QString, QList<KeyBinding>>*> passes[] = {
        {&pressed, &snapshot->pressBindings}, {&released, &snapshot->releaseBindings}};
    for (const auto& pass : passes) {
        for (const QString& key : *pass.first) {
            auto it = pass.second->constFind(key);
            if (it == pass.second->constEnd()) continue;
            for (const KeyBinding& binding : it.value()) {
                const int number = binding.getKeyBindingNumber();
                if (number < 0 || number >= snapshot->actions.size()) continue;
                const BoundAction& bound = snapshot->actions.at(number);
                if (bound.action && binding.isSubsetOf(down)) return bound.discard;
            }
        }
    }
    return false;
}
