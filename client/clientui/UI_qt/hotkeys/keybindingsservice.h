#pragma once
// The main window's hotkey thread: makes the one key bindings manager,
// runs it at time-critical priority, hands every fired action queued to the
// window's dispatch slot and stops the thread before the window tears down
// the hotkey sets it reads. Also watches the device list so joystick nodes
// that come and go are looked for again. UI thread.

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

#include "hotkeys/keybindingsmanager.h"
#include "shell/seams/mainwindowseams.h"

class DeviceChangeNotifier;
class DeviceChangeSource;
class MainWindow;

class KeyBindingsService : public QObject, public KeyBindingsSeam {
    Q_OBJECT

public:
    // Makes the device-list watcher when the backend can use one; null:
    // no watcher (tests, or a platform without one).
    using SourceFactory = std::function<std::unique_ptr<DeviceChangeSource>()>;

    explicit KeyBindingsService(SourceFactory sources = defaultSourceFactory());
    ~KeyBindingsService() override;

    // The window the fired actions go to. It becomes the manager's parent,
    // so the manager goes with it after `stopAndWait`. The window calls
    // `start` from its constructor, before it can be handed over here;
    // nothing fires before then because no hotkey is bound yet.
    void attachWindow(MainWindow* window);

    void start() override;
    void stopAndWait() override;

    // Null before `start` and after the window took the manager with it.
    KeyBindingsManager* manager() const { return m_manager; }
    DeviceChangeNotifier* deviceNotifier() const { return m_notifier.get(); }
    // The hotkeys in force (what the tab manager hands over); the pairs
    // stay owned by the caller's hotkey sets.
    void setKeyBindings(const QList<KeyBindingsManager::Pair>& pairs);

    static SourceFactory defaultSourceFactory();

    // Start-up, with the conversions of old settings (before the master
    // password): the repairs of the stored hotkey profiles (unique event
    // identifiers, then the old numbered kinds).
    static void convertStoredHotkeys();
    // The "-nohotkeys" switch handed to the manager; once the application
    // object's init has read it, before the main window.
    static void applyHotkeysSwitch();
    // Both, for a window built without the start-up.
    static void prepareStoredHotkeys();

private:
    void connectWindow();

    SourceFactory m_sources;
    QPointer<KeyBindingsManager> m_manager;
    QPointer<MainWindow> m_window;
    std::unique_ptr<DeviceChangeNotifier> m_notifier;
    bool m_connected = false;
};
