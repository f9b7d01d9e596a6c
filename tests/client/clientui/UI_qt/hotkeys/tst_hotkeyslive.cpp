// Hotkeys end to end on a private X server: the real main window with its
// key bindings thread and X11 backend, the real server tabs holding a real
// server view logged in to the loopback server through the real library
// (file capture backend, a push-to-talk capture profile). Keys are sent
// through XTest while another client's window has the focus; what counts
// is what the server receives.

#include <QApplication>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <optional>
#include <string>

#include <dlfcn.h>

#include "hotkeys/hotkeyset.h"
#include "hotkeys/keybindingsmanager.h"
#include "hotkeys/keybindingsservice.h"
#include "hotkeys/pluginhotkeyrecorder.h"
#include "hotkeys/serverviewhotkeys.h"
#include "hotkeysetupfixture.h"
#include "input/devicechangesource.h"
#include "input/inputmanager.h"
#include "liveviewfixture.h"
#include "pluginsupport.h"
#include "pluginsupport_hostfunctions.h"
#include "setup/hotkeyenvironment.h"
#include "setup/recorderlabel.h"
#include "servertabs/serverviewmanager.h"
#include "shell/mainwindow.h"
#include "shell/seams/evtconverterseam.h"
#include "shell/seams/mainwindowseams.h"
#include "tools/settingsdatabase.h"

// X11 last: its macros clash with Qt's headers.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

constexpr int kWaitMs = 30000;

const QString kPluginFile = QStringLiteral(VMX_HOTKEY_TEST_PLUGIN);

// What the test plug-in was told, from its journal.
QString journal() {
    void* lib = dlopen(QFile::encodeName(kPluginFile).constData(), RTLD_NOW | RTLD_NOLOAD);
    if (!lib) return QStringLiteral("<not loaded>");
    auto read = reinterpret_cast<const char* (*)()>(dlsym(lib, "hotkeytest_journal"));
    const QString text = read ? QString::fromUtf8(read()) : QStringLiteral("<no journal>");
    dlclose(lib);
    return text;
}

void clearJournal() {
    void* lib = dlopen(QFile::encodeName(kPluginFile).constData(), RTLD_NOW | RTLD_NOLOAD);
    if (!lib) return;
    if (auto clear = reinterpret_cast<void (*)()>(dlsym(lib, "hotkeytest_clearJournal"))) clear();
    dlclose(lib);
}

RecorderLabel* openRecorder() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* r = qobject_cast<RecorderLabel*>(w); r && r->isVisible()) return r;
    return nullptr;
}

// The library is brought up by the bridge of the live view fixture.
class NoLibrary : public EvtConverterSeam {
public:
    void create(const MainWindowLibraryCallbacks&, const QString&) override {}
    void destroy() override {}
};

class NoPlugins : public PluginMenuSource {
public:
    bool hasHost() const override { return false; }
    QHash<QString, PluginMenuSet> menuRegistry() const override { return {}; }
    bool findPlugin(const QString&, QString*) const override { return false; }
    bool isMenuItemEnabled(const QString&, int) const override { return false; }
    void loadAllPlugins() override {}
    void unloadAllPlugins() override {}
    void rebuildPluginMenus() override {}
};

}  // namespace

class HotkeysLiveTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void pushToTalkReachesTheServer();
    void toggleMicrophoneMuteReachesTheServer();
    void pluginRecordsAndFiresItsHotkey();

private:
    void key(KeySym sym, bool down) {
        XTestFakeKeyEvent(m_dpy, XKeysymToKeycode(m_dpy, sym), down ? True : False, 0);
        XSync(m_dpy, False);
    }
    // The values of `key` in the clientupdate commands the server got from
    // the view so far, in order.
    QStringList clientUpdates(const std::string& key) const {
        QStringList values;
        for (const auto& c : m_server->commands(0))
            if (c.name == "clientupdate" && c.has(key)) values.append(QString::fromStdString(*c.get(key)));
        return values;
    }
    // Waits until a clientupdate after the first `seen` ones sets `key` to
    // `value`.
    bool waitUpdate(const std::string& key, const QString& value, int seen) const {
        return QTest::qWaitFor([&] { return clientUpdates(key).mid(seen).contains(value); }, kWaitMs);
    }
    // The library's push-to-talk gate of the own client.
    int inputDeactivated() const { return ownFlag(client_input_deactivated); }
    int ownFlag(size_t property) const {
        int value = -1;
        vmxclient_getClientSelfVariableAsInt(m_view->getServerConnectionHandlerID(), property, &value);
        return value;
    }
    // Binds the hotkeys through the default hotkey profile, the way a saved
    // page leaves them, and has the tabs reload it.
    void bind(const QList<QPair<Event*, Action*>>& pairs) {
        hktest::storeProfile(QStringLiteral("Default"), pairs);
        m_window->serverViewManager()->refreshHotkeys();
    }

    QTemporaryDir m_config;
    QTemporaryDir m_files;
    Display* m_dpy = nullptr;  // the other client, which owns the focus
    Window m_focusWindow = 0;
    std::unique_ptr<RecordingSeams> m_seams;
    std::shared_ptr<liveview::RecordingSoundSetup> m_sound;
    std::shared_ptr<KeyBindingsService> m_service;
    std::unique_ptr<liveview::LoopbackServer> m_server;
    QPointer<MainWindow> m_window;
    ServerView* m_view = nullptr;
    QString m_registeredId;
};

void HotkeysLiveTest::initTestCase() {
    QVERIFY(m_config.isValid());
    QVERIFY(m_files.isValid());
    qputenv("VMX_CONFIG_DIR", QFile::encodeName(m_config.path() + QLatin1Char('/')));
    QVERIFY(SettingsDatabase::instance()->database().isOpen());
    liveview::Process::get();

    m_dpy = XOpenDisplay(nullptr);
    QVERIFY2(m_dpy, "the test runs under its own X server");
    int ev = 0, err = 0, major = 0, minor = 0;
    QVERIFY(XTestQueryExtension(m_dpy, &ev, &err, &major, &minor));
    m_focusWindow = XCreateSimpleWindow(m_dpy, DefaultRootWindow(m_dpy), 0, 0, 100, 100, 0, 0, 0);
    XMapWindow(m_dpy, m_focusWindow);
    XSync(m_dpy, False);

    hktest::resetHotkeyProfiles({"Default"});

    // The server view's seams: recording doubles, a real hotkey set per
    // view whose bindings go to the window's key bindings thread, and a
    // push-to-talk capture profile on the file backend.
    m_seams = std::make_unique<RecordingSeams>();
    ServerViewSeams& sv = ServerViewSeams::current();
    sv.identities = std::make_shared<liveview::FixedIdentity>(liveview::Process::get().identity);
    m_seams->lookup->resolves(QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.1"));
    const QString wav = m_files.filePath(QStringLiteral("tone.wav"));
    QVERIFY(liveview::writeToneWav(wav, 48000, 48000 * 3));
    m_sound = std::make_shared<liveview::RecordingSoundSetup>();
    m_sound->capture.vad = false;
    m_sound->capture.continuousTransmission = false;
    m_sound->capture.mode = "file";
    m_sound->capture.device = QStringLiteral("cap;period=480;pace=fast;file=") + wav;
    m_sound->playback.mode = "file";
    sv.soundSetup = m_sound;
    m_service = std::make_shared<KeyBindingsService>([] { return std::unique_ptr<DeviceChangeSource>(); });
    std::weak_ptr<KeyBindingsService> service = m_service;
    sv.hotkeys = std::make_shared<ServerViewHotkeys>([service](const ServerViewHotkeys::Bindings& pairs) {
        if (auto s = service.lock()) s->setKeyBindings(pairs);
    });

    KeyBindingsManager::setHotkeysDisabled(false);
    MainWindowSeams& seams = MainWindowSeams::current();
    seams = MainWindowSeams();
    seams.evtConverter = std::make_shared<NoLibrary>();
    seams.plugins = std::make_shared<NoPlugins>();
    seams.warningBox = [](QWidget*, const QString&) {};
    seams.makeServerViewManager = [](QWidget* window) -> ServerViewManager* {
        return new servertabs::ServerViewManager(window, nullptr);
    };
    seams.keyBindings = m_service;
    m_window = new MainWindow;
    m_service->attachWindow(m_window);
    hotkeyenv::setMainWindowLocator([this] { return m_window.data(); });
    QVERIFY(m_service->manager());
    QVERIFY2(m_service->manager()->inputManager(), "the X11 backend starts on the private server");

    // A real test plug-in in the real host. A recording it asks for is
    // stored, then every tab reloads, as the program wires it.
    QVERIFY2(QFile::exists(kPluginFile), qPrintable(kPluginFile));
    auto* host = new PluginSupport;
    {
        QWriteLocker locker(&g_pluginLock);
        g_pluginSupport = host;
    }
    host->loadPlugin(QFileInfo(kPluginFile).fileName(), kPluginFile, Activate);
    QCOMPARE(host->plugins().size(), 1);
    QVERIFY(host->plugins().first()->m_activated);
    m_registeredId = host->plugins().first()->m_registeredID;
    QPointer<MainWindow> window = m_window;
    PluginHotkeyRecorder::install([window](const QString&) {
        if (window && window->serverViewManager()) window->serverViewManager()->refreshHotkeys();
    });

    liveview::ServerConfig config;
    config.puzzleLevel = 20;
    config.runTimeMs = 240000;
    m_server = std::make_unique<liveview::LoopbackServer>(config);
    m_server->start();
    ConnectInfo info;
    info.address = QStringLiteral("127.0.0.1");
    info.port = m_server->port();
    info.nickname = QStringLiteral("Hotkey Tester");
    info.captureProfile = QStringLiteral("Default");
    m_window->serverViewManager()->addServerView(info);
    m_view = qobject_cast<ServerView*>(m_window->serverViewManager()->getCurrentServerView());
    QVERIFY(m_view);
    QVERIFY(QTest::qWaitFor([this] { return m_view->getConnectStatus() == STATUS_CONNECTION_ESTABLISHED; }, 60000));
    QVERIFY(QTest::qWaitFor([this] { return m_view->subscribeOperation() == 0; }, kWaitMs));
    QCOMPARE(m_view->getTransmitMode(), 2);

    // Keys arrive whatever window has the focus: give it to another client.
    XSetInputFocus(m_dpy, m_focusWindow, RevertToParent, CurrentTime);
    XSync(m_dpy, False);
}

void HotkeysLiveTest::cleanupTestCase() {
    if (m_window) {
        if (auto* tabs = qobject_cast<servertabs::ServerViewManager*>(m_window->serverViewManager())) {
            tabs->blockAutoReconnectForAll();
            tabs->disconnectAll(false);
            QTest::qWaitFor([tabs] { return tabs->isAllDisconnected(); }, kWaitMs);
        }
        delete m_window.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    if (m_server) m_server->stop();
    PluginHotkeyRecorder::install({});
    hotkeyenv::setMainWindowLocator({});
    PluginSupport::unloadAllPlugins();
    MainWindowSeams::current() = MainWindowSeams();
    m_service.reset();
    ServerViewSeams::resetToStandIns();
    m_seams.reset();
    if (m_dpy) XCloseDisplay(m_dpy);
    SettingsDatabase::destroy();
}

void HotkeysLiveTest::pushToTalkReachesTheServer() {
    bind(hktest::pttPair());
    QCOMPARE(inputDeactivated(), 1);

    key(XK_F1, true);
    QTRY_COMPARE_WITH_TIMEOUT(inputDeactivated(), 0, kWaitMs);
    QVERIFY(m_view->isLocalMicrophone());

    key(XK_F1, false);
    QTRY_COMPARE_WITH_TIMEOUT(inputDeactivated(), 1, kWaitMs);
    QVERIFY(!m_view->isLocalMicrophone());
    // The gate stays local: the server is never told of it.
    QVERIFY(clientUpdates("client_input_deactivated").isEmpty());
}

// Keys are held until the window has acted on them, as a user's are.
void HotkeysLiveTest::toggleMicrophoneMuteReachesTheServer() {
    bind({hktest::hotkey("Down", {"Keyboard113"}, {"F2"}, 48, "Toggle", false, QString())});
    const int before = clientUpdates("client_input_muted").size();
    key(XK_F2, true);
    QVERIFY2(waitUpdate("client_input_muted", "1", before), qPrintable(clientUpdates("client_input_muted").join(',')));
    key(XK_F2, false);
    QCOMPARE(ownFlag(client_input_muted), 1);
}

// The host's recording request opens the recorder over the real manager;
// Ctrl+F5 held on the desktop is stored in the default hotkey profile and
// told to the plug-in; pressing it then fires the plug-in's hotkey.
void HotkeysLiveTest::pluginRecordsAndFiresItsHotkey() {
    bind({});
    clearJournal();
    pluginhost::requestHotkeyInputDialog(m_registeredId.toUtf8().constData(), "talk", nullptr);
    QPointer<RecorderLabel> recorder = openRecorder();
    QVERIFY(recorder);
    // Keys pressed before the manager saw none held would not count.
    QTRY_VERIFY_WITH_TIMEOUT(m_service->manager()->isCaptureArmed(), kWaitMs);
    key(XK_Control_L, true);
    QTRY_COMPARE_WITH_TIMEOUT(recorder->text(), QStringLiteral("Ctrl (Keyboard)"), kWaitMs);
    key(XK_F5, true);
    QTRY_COMPARE_WITH_TIMEOUT(recorder->text(), QStringLiteral("Ctrl (Keyboard) + F5 (Keyboard)"), kWaitMs);
    key(XK_F5, false);
    key(XK_Control_L, false);
    QTRY_COMPARE_WITH_TIMEOUT(journal(), QStringLiteral("recorded:talk=CTRL + F5\n"), kWaitMs);

    HotkeySet stored;
    stored.loadProfile(QStringLiteral("Default"));
    QCOMPARE(stored.allPairs().size(), 1);
    const Event* event = stored.allPairs().first().first;
    const Action* action = stored.allPairs().first().second;
    QCOMPARE(event->getValue("KeyIdentifier1").toString(), QStringLiteral("Keyboard162"));
    QCOMPARE(event->getValue("KeyIdentifier2").toString(), QStringLiteral("Keyboard116"));
    QCOMPARE(action->getType(), 496);
    QCOMPARE(action->getValue("Mode").toString(), QStringLiteral("Hotkey"));
    QCOMPARE(action->getValue("PluginCommand").toString(), QStringLiteral("talk"));

    QTRY_VERIFY_WITH_TIMEOUT(recorder.isNull() || !recorder->isVisible(), kWaitMs);
    clearJournal();
    key(XK_Control_L, true);
    key(XK_F5, true);
    QTRY_COMPARE_WITH_TIMEOUT(journal(), QStringLiteral("event:talk\n"), kWaitMs);
    key(XK_F5, false);
    key(XK_Control_L, false);
}

QTEST_MAIN(HotkeysLiveTest)
#include "tst_hotkeyslive.moc"
