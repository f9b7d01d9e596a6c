// The program's hotkey thread end to end on a private X server: the real
// main window with the real key bindings manager and X11 backend, keys sent
// through XTest while another client's window has the focus. The server tab
// is a stand-in that holds a hotkey set and notes every action the window's
// dispatch asks it about. Also the start-up step before the window.

#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

#include "hotkeys/hotkeyset.h"
#include "hotkeys/keybindingsmanager.h"
#include "hotkeys/keybindingsservice.h"
#include "hotkeysetupfixture.h"
#include "input/devicechangesource.h"
#include "input/inputmanager.h"
#include "pluginsupport.h"
#include "shell/mainwindow.h"
#include "shell/seams/evtconverterseam.h"
#include "shell/seams/mainwindowseams.h"
#include "shell/seams/serverviewmanager.h"
#include "shell/vmxapplication.h"
#include "foundation/settings/settingsdatabase.h"

// X11 last: its macros clash with Qt's headers.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

using hktest::NoLibrary;
using hktest::NoPlugins;

// A device list the test changes by hand; `alive` says whether the
// service still holds it.
class FakeDevices : public DeviceChangeSource {
public:
    FakeDevices(std::shared_ptr<bool> alive, std::function<void()>* fire) : m_alive(std::move(alive)), m_fire(fire) {
        *m_alive = true;
    }
    ~FakeDevices() override { *m_alive = false; }
    bool start(std::function<void()> changed, QString*) override {
        *m_fire = std::move(changed);
        return true;
    }

private:
    std::shared_ptr<bool> m_alive;
    std::function<void()>* m_fire;
};

// The current tab: its hotkey set, and the (action, serial) pairs the
// dispatch asked it to hold, in order.
class HotkeyView : public StandInServerView {
    Q_OBJECT

public:
    using StandInServerView::StandInServerView;
    bool holdsHotkeyAction(const Action* action, quint64 serial) const override {
        asked.append(qMakePair(action, serial));
        return hotkeys.containsAction(action) && action->serial() == serial;
    }
    HotkeySet hotkeys;
    mutable QList<QPair<const Action*, quint64>> asked;
};

class HotkeyViewManager : public StandInServerViewManager {
    Q_OBJECT

public:
    explicit HotkeyViewManager(QWidget* parent) : StandInServerViewManager(parent) {
        StandInServerViewManager::removeAllServerViews();
        addTab(new HotkeyView(this), QStringLiteral("tab"));
    }
    HotkeyView* view() const { return static_cast<HotkeyView*>(widget(0)); }
};

// One hotkey: key "F1" pressed ("Down") or released ("Up") runs push-to-talk.
QPair<Event*, Action*> pushToTalk(const QString& eventMode, const QString& actionMode) {
    auto* event = new Event(1);
    event->setValue(QStringLiteral("Mode"), eventMode);
    event->setValue(QStringLiteral("KeyIdentifier1"), QStringLiteral("Keyboard112"));
    event->setValue(QStringLiteral("Key1"), QStringLiteral("F1"));
    auto* action = new Action(320);
    action->setValue(QStringLiteral("Mode"), actionMode);
    return qMakePair(event, action);
}

}  // namespace

class HotkeyServiceTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void pushToTalkPairReachesTheWindow();
    void noHotkeysFiresNothing();
    void teardownStopsTheThread();
    void startUpRepairsAndSwitch();

private:
    MainWindow* makeWindow();
    void key(KeySym sym, bool down) {
        XTestFakeKeyEvent(m_dpy, XKeysymToKeycode(m_dpy, sym), down ? True : False, 0);
        XSync(m_dpy, False);
    }
    static QList<const Action*> actionsOf(const HotkeyView* view) {
        QList<const Action*> out;
        for (const auto& asked : view->asked) out.append(asked.first);
        return out;
    }

    QTemporaryDir m_config;
    Display* m_dpy = nullptr;  // the other client, which owns the focus
    Window m_focusWindow = 0;
    std::shared_ptr<KeyBindingsService> m_service;
    std::shared_ptr<bool> m_devicesAlive;
    std::function<void()> m_fireDeviceChange;
    HotkeyViewManager* m_tabs = nullptr;
    QPointer<MainWindow> m_window;
};

void HotkeyServiceTest::initTestCase() {
    QVERIFY(m_config.isValid());
    qputenv("VMX_CONFIG_DIR", QFile::encodeName(m_config.path() + QLatin1Char('/')));
    QVERIFY(SettingsDatabase::instance()->database().isOpen());
    m_dpy = XOpenDisplay(nullptr);
    QVERIFY2(m_dpy, "the test runs under its own X server");
    int ev = 0, err = 0, major = 0, minor = 0;
    QVERIFY(XTestQueryExtension(m_dpy, &ev, &err, &major, &minor));
    m_focusWindow = XCreateSimpleWindow(m_dpy, DefaultRootWindow(m_dpy), 0, 0, 100, 100, 0, 0, 0);
    XMapWindow(m_dpy, m_focusWindow);
    XSync(m_dpy, False);
}

void HotkeyServiceTest::cleanupTestCase() {
    if (m_dpy) XCloseDisplay(m_dpy);
    MainWindowSeams::current() = MainWindowSeams();
    SettingsDatabase::destroy();
}

void HotkeyServiceTest::init() {
    KeyBindingsManager::setHotkeysDisabled(false);
    MainWindowSeams& seams = MainWindowSeams::current();
    seams = MainWindowSeams();
    seams.evtConverter = std::make_shared<NoLibrary>();
    seams.plugins = std::make_shared<NoPlugins>();
    seams.warningBox = [](QWidget*, const QString&) {};
    seams.makeServerViewManager = [this](QWidget* window) -> ServerViewManager* {
        m_tabs = new HotkeyViewManager(window);
        return m_tabs;
    };
    m_devicesAlive = std::make_shared<bool>(false);
    m_fireDeviceChange = nullptr;
    m_service = std::make_shared<KeyBindingsService>(
        [this] { return std::make_unique<FakeDevices>(m_devicesAlive, &m_fireDeviceChange); });
    seams.keyBindings = m_service;
}

void HotkeyServiceTest::cleanup() {
    delete m_window.data();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    MainWindowSeams::current().keyBindings.reset();
    m_service.reset();
    KeyBindingsManager::setHotkeysDisabled(false);
}

MainWindow* HotkeyServiceTest::makeWindow() {
    m_window = new MainWindow;
    m_service->attachWindow(m_window);
    // Keys arrive whatever window has the focus: give it to another client.
    XSetInputFocus(m_dpy, m_focusWindow, RevertToParent, CurrentTime);
    XSync(m_dpy, False);
    return m_window;
}

void HotkeyServiceTest::pushToTalkPairReachesTheWindow() {
    makeWindow();
    KeyBindingsManager* manager = m_service->manager();
    QVERIFY(manager);
    QCOMPARE(manager->parent(), m_window.data());
    QVERIFY(manager->isRunning());
    QVERIFY(manager->inputManager());
    QVERIFY(m_service->deviceNotifier());

    HotkeyView* view = m_tabs->view();
    const auto press = pushToTalk(QStringLiteral("Down"), QStringLiteral("Activate"));
    const auto release = pushToTalk(QStringLiteral("Up"), QStringLiteral("Deactivate"));
    view->hotkeys.add(press.first, press.second);
    view->hotkeys.add(release.first, release.second);
    m_service->setKeyBindings(view->hotkeys.allPairs());

    key(XK_F1, true);
    QTRY_VERIFY_WITH_TIMEOUT(!view->asked.isEmpty(), 10000);
    QCOMPARE(actionsOf(view), QList<const Action*>{press.second});
    QCOMPARE(view->asked.first().second, press.second->serial());

    key(XK_F1, false);
    QTRY_COMPARE_WITH_TIMEOUT(view->asked.size(), 2, 10000);
    QCOMPARE(actionsOf(view), (QList<const Action*>{press.second, release.second}));
    QCOMPARE(view->asked.last().second, release.second->serial());

    // A key no hotkey uses reaches nothing; the next F1 fires again.
    key(XK_a, true);
    key(XK_a, false);
    key(XK_F1, true);
    QTRY_COMPARE_WITH_TIMEOUT(view->asked.size(), 3, 10000);
    QCOMPARE(view->asked.last().first, press.second);
    key(XK_F1, false);
    QTRY_COMPARE_WITH_TIMEOUT(view->asked.size(), 4, 10000);
}

void HotkeyServiceTest::noHotkeysFiresNothing() {
    KeyBindingsManager::setHotkeysDisabled(true);
    makeWindow();
    KeyBindingsManager* manager = m_service->manager();
    QVERIFY(manager);
    QVERIFY(!manager->inputManager());
    // Without a backend the thread ends at once: nothing can ever fire.
    QTRY_VERIFY_WITH_TIMEOUT(manager->isFinished(), 10000);
    QVERIFY(!m_service->deviceNotifier());
    QVERIFY(!*m_devicesAlive);

    HotkeyView* view = m_tabs->view();
    const auto press = pushToTalk(QStringLiteral("Down"), QStringLiteral("Activate"));
    view->hotkeys.add(press.first, press.second);
    m_service->setKeyBindings(view->hotkeys.allPairs());
    key(XK_F1, true);
    key(XK_F1, false);
    QCoreApplication::processEvents();
    QVERIFY(view->asked.isEmpty());
}

void HotkeyServiceTest::teardownStopsTheThread() {
    makeWindow();
    QPointer<KeyBindingsManager> manager = m_service->manager();
    QVERIFY(manager && manager->isRunning());
    // A device change reaches the running backend (a rescan on its thread).
    QVERIFY(*m_devicesAlive);
    QVERIFY(m_fireDeviceChange);
    m_fireDeviceChange();
    QSignalSpy finished(manager.data(), &QThread::finished);
    // The window's destructor stops the thread before its tabs go; the
    // manager goes with the window.
    delete m_window.data();
    QCOMPARE(finished.count(), 1);
    QVERIFY(manager.isNull());
    // The device watch went first: no rescan can reach the freed backend.
    QVERIFY(!*m_devicesAlive);
    QVERIFY(!m_service->manager());
    // Stopping again (the service's own end) is harmless.
    m_service->stopAndWait();
}

void HotkeyServiceTest::startUpRepairsAndSwitch() {
    SettingsDatabase* db = SettingsDatabase::instance();
    db->setValue("Hotkeys", "DefaultHotkeysProfile", "A");
    const QString old = "Event_Type=1\nEvent_KeyIdentifier1=Keyboard65\nEvent_EventIdentifier={same}\n"
                        "Action_Type=8\nAction_Flag=All Servers\nZZZ=---ENDMARKER---";
    db->setValue("Hotkeys", "Hotkeys/A", old);
    db->setValue("Hotkeys", "Hotkeys/B", old);

    startupflags::noHotkeys = true;
    KeyBindingsService::prepareStoredHotkeys();
    startupflags::noHotkeys = false;
    QVERIFY(KeyBindingsManager::hotkeysDisabled());

    HotkeySet a, b;
    a.loadProfile("A");
    b.loadProfile("B");
    QCOMPARE(a.allPairs().size(), 1);
    QCOMPARE(b.allPairs().size(), 1);
    const QString idA = a.allPairs().first().first->getValue("EventIdentifier").toString();
    const QString idB = b.allPairs().first().first->getValue("EventIdentifier").toString();
    QVERIFY(!idA.isEmpty());
    QVERIFY(idA != idB);
    // The old numbered kind became its catalogue group.
    QCOMPARE(a.allPairs().first().second->getType(), 32);
    QCOMPARE(a.allPairs().first().second->getValue("Mode").toString(), QString("All Servers"));
    QCOMPARE(b.allPairs().first().second->getType(), 32);

    db->remove("Hotkeys", "Hotkeys/A");
    db->remove("Hotkeys", "Hotkeys/B");
    db->remove("Hotkeys", "DefaultHotkeysProfile");
}

QTEST_MAIN(HotkeyServiceTest)
#include "tst_hotkeyservice.moc"
