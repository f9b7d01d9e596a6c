#include "hotkeys/keybindingsservice.h"

#include "foundation/uilog.h"
#include "hotkeys/hotkeyset.h"
#include "input/devicechangenotifier.h"
#include "input/inputmanager.h"
#include "input/udevdevicesource.h"
#include "shell/mainwindow.h"
#include "shell/vmxapplication.h"

KeyBindingsService::KeyBindingsService(SourceFactory sources) : m_sources(std::move(sources)) {}

KeyBindingsService::~KeyBindingsService() {
    stopAndWait();
    // Never attached: the manager is still ours.
    delete m_manager.data();
}

KeyBindingsService::SourceFactory KeyBindingsService::defaultSourceFactory() {
    return [] { return std::unique_ptr<DeviceChangeSource>(new UdevDeviceSource); };
}

void KeyBindingsService::convertStoredHotkeys() {
    HotkeySet::repairEventIdentifiers();
    HotkeySet::convertOldHotkeys();
}

void KeyBindingsService::applyHotkeysSwitch() { KeyBindingsManager::setHotkeysDisabled(startupflags::noHotkeys); }

void KeyBindingsService::prepareStoredHotkeys() {
    applyHotkeysSwitch();
    convertStoredHotkeys();
}

void KeyBindingsService::attachWindow(MainWindow* window) {
    m_window = window;
    if (m_manager && window) m_manager->setParent(window);
    connectWindow();
}

void KeyBindingsService::connectWindow() {
    if (m_connected || !m_manager || !m_window) return;
    // Queued: the manager emits on its own thread while it holds its lock.
    connect(m_manager.data(), &KeyBindingsManager::doProcessAction, m_window.data(), &MainWindow::processAction,
            Qt::QueuedConnection);
    m_connected = true;
}

void KeyBindingsService::start() {
    if (m_manager) return;
    m_manager = new KeyBindingsManager(m_window.data());
    connectWindow();
    m_manager->start(QThread::TimeCriticalPriority);

    auto* input = dynamic_cast<InputManager*>(m_manager->inputManager());
    if (!input || !m_sources) return;
    QPointer<KeyBindingsManager> manager = m_manager;
    m_notifier = std::make_unique<DeviceChangeNotifier>(m_sources(), [manager] {
        if (!manager) return;
        if (auto* backend = dynamic_cast<InputManager*>(manager->inputManager())) backend->onDeviceChange();
    });
    QString reason;
    if (!m_notifier->start(&reason)) {
        uilog::write(4, QStringLiteral("Input devices are not watched: ") + reason, QStringLiteral("InputDevices"));
        m_notifier.reset();
    }
}

void KeyBindingsService::stopAndWait() {
    // No rescan may reach a backend that is about to go.
    m_notifier.reset();
    if (!m_manager) return;
    m_manager->requestStop();
    m_manager->wait();
}

void KeyBindingsService::setKeyBindings(const QList<KeyBindingsManager::Pair>& pairs) {
    if (m_manager) m_manager->setKeyBindings(pairs);
}
