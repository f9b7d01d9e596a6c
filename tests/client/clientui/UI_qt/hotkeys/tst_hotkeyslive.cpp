// Hotkeys end to end on a private X server: the real main window with its
// key bindings thread and X11 backend, the real server tabs holding a real
// server view logged in to the loopback server through the real library
// (file capture backend, a push-to-talk capture profile). Keys are sent
// through XTest while another client's window has the focus; what counts
// is what the server receives. Every binding set here also holds a no-op
// hotkey on F12: once it has come through, every action of the polls before
// it has too, so "fired once" is checked without waiting for a time.

#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QRadioButton>
#include <QtTest>

#include <memory>
#include <optional>
#include <string>

#include <dlfcn.h>

#include "hotkeys/hotkeyset.h"
#include "hotkeys/keybindingsmanager.h"
#include "hotkeys/keybindingsservice.h"
#include "hotkeys/hotkeysprogram.h"
#include "hotkeys/pluginhotkeyrecorder.h"
#include "hotkeys/pluginhotkeywrapper.h"
#include "hotkeys/serverviewhotkeys.h"
#include "hotkeysetupfixture.h"
#include "input/devicechangesource.h"
#include "input/inputmanager.h"
#include "liveviewfixture.h"
#include "pluginsupport.h"
#include "pluginsupport_hostfunctions.h"
#include "hotkeys/setup/hotkeyenvironment.h"
#include "hotkeys/setup/hotkeypushbutton.h"
#include "hotkeys/setup/recorderlabel.h"
#ifdef VMX_HOTKEY_RECORDING_STORED
#include "toolwindows/hotkeyrecording.h"
#endif
#ifdef VMX_HOTKEY_CAPTURE_PAGE
#include "soundsetup/capturesoundsetup.h"
#include "soundsetup/setupwizard.h"
#endif
#include "servertabs/serverviewmanager.h"
#include "shell/mainwindow.h"
#include "shell/seams/evtconverterseam.h"
#include "shell/seams/mainwindowseams.h"
#include "foundation/settings/settingsdatabase.h"

// X11 last: its macros clash with Qt's headers.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

constexpr int kWaitMs = 30000;

const QString kPluginFile = QStringLiteral(VMX_HOTKEY_TEST_PLUGIN);

// What the test plug-in was told, from its journal.
QString journal() { return hktest::pluginJournal(kPluginFile); }

void clearJournal() { hktest::clearPluginJournal(kPluginFile); }

RecorderLabel* openRecorder() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* r = qobject_cast<RecorderLabel*>(w); r && r->isVisible()) return r;
    return nullptr;
}

// The library is brought up by the bridge of the live view fixture.
using hktest::NoLibrary;
using hktest::NoPlugins;

// Hotkeys stored before the program starts, in the old numbered kinds: what
// the start-up conversion must turn into the catalogue's actions.
const char* const kOldKindsProfile =
    // kind 1 "Microphone Mute" on F6 (on) and F7 (off)
    "Event_Type=1\nEvent_Mode=Down\nEvent_KeyIdentifier1=Keyboard117\nEvent_Key1=F6\n"
    "Event_EventIdentifier={0a000000-0000-0000-0000-000000000006}\n"
    "Action_Type=1\nAction_Flag=Microphone Mute\nAction_Mode=Activate\n"
    "ZZZ=---ENDMARKER---\n"
    "Event_Type=1\nEvent_Mode=Down\nEvent_KeyIdentifier1=Keyboard118\nEvent_Key1=F7\n"
    "Event_EventIdentifier={0a000000-0000-0000-0000-000000000007}\n"
    "Action_Type=1\nAction_Flag=Microphone Mute\nAction_Mode=Deactivate\n"
    "ZZZ=---ENDMARKER---\n"
    // kind 1 "Push-To-Talk" for all capture profiles, held on F9
    "Event_Type=1\nEvent_Mode=Down\nEvent_KeyIdentifier1=Keyboard120\nEvent_Key1=F9\n"
    "Event_EventIdentifier={0a000000-0000-0000-0000-000000000009}\n"
    "Action_Type=1\nAction_Flag=Push-To-Talk\nAction_Mode=Activate\nAction_Profile=All\n"
    "ZZZ=---ENDMARKER---\n"
    "Event_Type=1\nEvent_Mode=Up\nEvent_KeyIdentifier1=Keyboard120\nEvent_Key1=F9\n"
    "Event_EventIdentifier={0a000000-0000-0000-0000-000000000019}\n"
    "Action_Type=1\nAction_Flag=Push-To-Talk\nAction_Mode=Deactivate\nAction_Profile=All\n"
    "ZZZ=---ENDMARKER---\n"
    // kind 7 "Hotkey Profile" off on F8: the tab goes back to the default
    "Event_Type=1\nEvent_Mode=Down\nEvent_KeyIdentifier1=Keyboard119\nEvent_Key1=F8\n"
    "Event_EventIdentifier={0a000000-0000-0000-0000-000000000008}\n"
    "Action_Type=7\nAction_Flag=Hotkey Profile\nAction_Mode=Deactivate\nAction_Profile=Talk\n"
    "ZZZ=---ENDMARKER---\n"
    // kind 0 on F12: does nothing, the no-op every binding set holds
    "Event_Type=1\nEvent_Mode=Down\nEvent_KeyIdentifier1=Keyboard123\nEvent_Key1=F12\n"
    "Event_EventIdentifier={0a000000-0000-0000-0000-000000000012}\n"
    "Action_Type=0\nAction_Mode=None\n"
    "ZZZ=---ENDMARKER---";

// One voice packet of the own client as the server opened it: its data
// length (0 is the end of a transmission).
std::optional<size_t> voiceDataLength(const vmx::loopback::DatagramRecord& r) {
    if (r.dir != vmx::loopback::Direction::FromClient || r.type != vmx::loopback::wire::kVoice || !r.opened)
        return std::nullopt;
    // voice id (2), codec (1), the count byte and the trailing byte when
    // their flags say so
    const size_t overhead = 3 + ((r.flags & 0x10) ? 1 : 0) + ((r.flags & 0x40) ? 1 : 0);
    return r.plain.size() >= overhead ? r.plain.size() - overhead : 0;
}

}  // namespace

class HotkeysLiveTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void pushToTalkReachesTheServer();
    void quickTapFiresPressAndRelease();
    void toggleMicrophoneMuteReachesTheServer();
    void ctrlXFiresOnceInEitherOrder();
    void upFiresOnRelease();
    void oldKindsConvertedAtStart();
    void activateHotkeyProfileSwitchesTheTabsBindings();
    void pluginRecordsAndFiresItsHotkey();
    void pluginRecordingKeepsEachTabsOwnProfile();
    void pushButtonRecordingDrivesPushToTalk_data();
    void pushButtonRecordingDrivesPushToTalk();
    void wizardButtonTakesAShortTap_data();
    void wizardButtonTakesAShortTap();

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
    void tap(KeySym sym) {
        // Both in one request batch: the pair reaches the backend between
        // two polls of the manager.
        const KeyCode code = XKeysymToKeycode(m_dpy, sym);
        XTestFakeKeyEvent(m_dpy, code, True, 0);
        XTestFakeKeyEvent(m_dpy, code, False, 0);
        XSync(m_dpy, False);
    }
    // Binds the hotkeys through the default hotkey profile, the way a saved
    // page leaves them, with the no-op on F12, and has the tabs reload it.
    void bind(QList<QPair<Event*, Action*>> pairs) {
        pairs.append(hktest::hotkey("Down", {"Keyboard123"}, {"F12"}, 9, "None", false, QString()));
        hktest::storeProfile(QStringLiteral("Default"), pairs);
        m_window->serverViewManager()->refreshHotkeys();
    }
    // One action the manager emitted, as the window's thread saw it. The
    // window keeps a first, unconnected tab: it holds the default profile
    // too, so every key fires once for it as well.
    struct Fired {
        const ServerViewBase* view = nullptr;  // none: no tab holds it (any more)
        int type = -1;
        QString mode;
    };
    // Every action emitted up to now has arrived: the no-op came through
    // twice. The first may share a poll with keys sent before it, whose
    // actions can still be on their way; the second comes from a later poll.
    bool settle() {
        for (int round = 0; round < 2; ++round) {
            const int before = firedOfType(9);
            tap(XK_F12);
            if (!QTest::qWaitFor([&] { return firedOfType(9) > before; }, kWaitMs)) return false;
        }
        return true;
    }
    // The recording ends at the first key let go; the manager may not have
    // polled the others' release yet. Pressed again before it has, a key
    // reads as tapped (up in one poll, down in the next) and a combination
    // on it fires twice.
    bool waitAllReleased() const {
        return QTest::qWaitFor([this] { return !m_service->manager()->isAnyKeyHeld(); }, kWaitMs);
    }
    // Of the connected tab, unless another is named.
    int firedOfType(int type, const QString& mode = QString(), const ServerViewBase* view = nullptr) const {
        int n = 0;
        for (const Fired& f : m_fired)
            n += f.view == (view ? view : m_view) && f.type == type && (mode.isEmpty() || f.mode == mode);
        return n;
    }
    // "type:mode" of each action of the tab, the no-op left out.
    QString firedTexts(const ServerViewBase* view = nullptr) const {
        QStringList out;
        for (const Fired& f : m_fired)
            if (f.view == (view ? view : m_view) && f.type != 9)
                out.append(QString::number(f.type) + QLatin1Char(':') + f.mode);
        return out.join(QLatin1Char(' '));
    }
    int firedUnheld() const {
        int n = 0;
        for (const Fired& f : m_fired) n += f.view == nullptr;
        return n;
    }
    const ServerViewBase* otherTab() const {
        for (ServerViewBase* v : m_window->serverViewManager()->serverViews())
            if (v != m_view) return v;
        return nullptr;
    }

    // The data lengths of the own client's voice packets so far, in order.
    std::vector<size_t> voicePackets() const {
        std::vector<size_t> out;
        for (const auto& r : m_server->records())
            if (const auto length = voiceDataLength(r)) out.push_back(*length);
        return out;
    }
    static int ends(const std::vector<size_t>& packets, size_t from) {
        int n = 0;
        for (size_t i = from; i < packets.size(); ++i) n += packets[i] == 0;
        return n;
    }
    static int voiced(const std::vector<size_t>& packets, size_t from) {
        int n = 0;
        for (size_t i = from; i < packets.size(); ++i) n += packets[i] > 0;
        return n;
    }
    QString hotkeyProfileOfTab() const { return m_view->getHotkeyProfileName(); }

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
    QList<Fired> m_fired;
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

    hktest::resetHotkeyProfiles({"Default", "Talk"});
    hktest::setCaptureProfiles({"Default", "Talk"});
    // The program's start, before the main window: the stored profiles are
    // repaired and converted.
    SettingsDatabase::instance()->setValue("Hotkeys", HotkeySet::profileKey("Talk"), QString(kOldKindsProfile));
    KeyBindingsService::prepareStoredHotkeys();

    // The server view's seams: recording doubles, a real hotkey set per
    // view whose bindings go to the window's key bindings thread, and a
    // push-to-talk capture profile on the file backend.
    m_seams = std::make_unique<RecordingSeams>();
    ServerViewSeams& sv = ServerViewSeams::current();
    sv.identities = std::make_shared<liveview::FixedIdentity>(liveview::Process::get().identity);
    m_seams->lookup->resolves(QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.1"));
    const QString wav = m_files.filePath(QStringLiteral("tone.wav"));
    // Read at the device's own pace and long enough for the whole run: the
    // device opens when the tab connects, long before a key is pressed, and
    // a file read at once would be used up by then.
    QVERIFY(liveview::writeToneWav(wav, 48000, 48000 * 200));
    m_sound = std::make_shared<liveview::RecordingSoundSetup>();
    m_sound->capture.vad = false;
    m_sound->capture.continuousTransmission = false;
    m_sound->capture.mode = "file";
    m_sound->capture.device = QStringLiteral("cap;period=480;file=") + wav;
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
    connect(m_service->manager(), &KeyBindingsManager::doProcessAction, this,
            [this](Action* action, quint64 serial, bool) {
                Fired f;
                const QList<ServerViewBase*> views = m_window->serverViewManager()->serverViews();
                for (int i = 0; i < views.size(); ++i) {
                    if (!views.at(i)->holdsHotkeyAction(action, serial)) continue;
                    f.view = views.at(i);
                    f.type = action->getType();
                    f.mode = action->getValue("Mode").toString();
                }
                m_fired.append(f);
            },
            Qt::QueuedConnection);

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
    // The program's own step after a stored recording.
    PluginHotkeyRecorder::install([](const QString&) { hotkeysprogram::reloadAfterPluginRecording(); });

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
    // The hotkey actions' own client is the library's.
    QVERIFY(m_view->getOwnClientID() != 0);
    QCOMPARE(m_view->getOwnClientID(), anyID(m_server->clientId(0)));

    // Keys arrive whatever window has the focus: give it to another client.
    XSetInputFocus(m_dpy, m_focusWindow, RevertToParent, CurrentTime);
    XSync(m_dpy, False);
}

// A row that failed half-way leaves no key down, and nothing on its way,
// for the next.
void HotkeysLiveTest::cleanup() {
    for (const KeySym sym : {XK_F1, XK_F2, XK_F3, XK_F4, XK_F5, XK_F6, XK_F7, XK_F8, XK_F9, XK_F12, XK_Control_L, XK_x})
        XTestFakeKeyEvent(m_dpy, XKeysymToKeycode(m_dpy, sym), False, 0);
    XSync(m_dpy, False);
    // Every tab: a profile switch reaches the unconnected one too.
    for (ServerViewBase* view : m_window->serverViewManager()->serverViews()) view->setHotkeyProfile(QString());
    bind({});
    QVERIFY(settle());
    m_fired.clear();
}

void HotkeysLiveTest::cleanupTestCase() {
    if (m_window) {
        if (auto* tabs = qobject_cast<servertabs::ServerViewManager*>(m_window->serverViewManager())) {
            tabs->blockAutoReconnectForAll();
            tabs->disconnectAll(false);
            (void)QTest::qWaitFor([tabs] { return tabs->isAllDisconnected(); }, kWaitMs);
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

// Held F1: the gate opens, the tone goes out as voice; released: the gate
// closes and the transmission ends with one empty voice packet.
void HotkeysLiveTest::pushToTalkReachesTheServer() {
    bind(hktest::pttPair());
    QCOMPARE(inputDeactivated(), 1);
    m_fired.clear();
    const size_t before = voicePackets().size();

    key(XK_F1, true);
    QTRY_COMPARE_WITH_TIMEOUT(inputDeactivated(), 0, kWaitMs);
    QVERIFY(m_view->isLocalMicrophone());
    QVERIFY2(QTest::qWaitFor([&] { return voiced(voicePackets(), before) >= 5; }, kWaitMs),
             qPrintable(QStringLiteral("%1 voice packets, input hardware %2, muted %3")
                            .arg(voicePackets().size() - before)
                            .arg(ownFlag(client_input_hardware))
                            .arg(ownFlag(client_input_muted))));
    QCOMPARE(ends(voicePackets(), before), 0);

    key(XK_F1, false);
    QTRY_COMPARE_WITH_TIMEOUT(inputDeactivated(), 1, kWaitMs);
    QVERIFY(!m_view->isLocalMicrophone());
    QVERIFY(QTest::qWaitFor([&] { return ends(voicePackets(), before) >= 1; }, kWaitMs));
    // Nothing after the end: the gate stays shut.
    const std::vector<size_t> sent = voicePackets();
    QCOMPARE(ends(sent, before), 1);
    QCOMPARE(sent.back(), size_t(0));
    // The gate stays local: the server is never told of it.
    QVERIFY(clientUpdates("client_input_deactivated").isEmpty());

    // One press: each half fired once for each tab that holds it.
    QVERIFY(settle());
    QCOMPARE(firedTexts(), QStringLiteral("320:Activate 320:Deactivate"));
    QCOMPARE(firedTexts(otherTab()), QStringLiteral("320:Activate 320:Deactivate"));
    QCOMPARE(firedUnheld(), 0);
}

// Press and release sent at once, quicker than a poll: both halves fire,
// in order, and the gate ends closed.
void HotkeysLiveTest::quickTapFiresPressAndRelease() {
    bind(hktest::pttPair());
    m_fired.clear();
    tap(XK_F1);
    QTRY_COMPARE_WITH_TIMEOUT(firedOfType(320, "Deactivate"), 1, kWaitMs);
    QVERIFY(settle());
    QCOMPARE(firedTexts(), QStringLiteral("320:Activate 320:Deactivate"));
    QCOMPARE(inputDeactivated(), 1);
}

// Keys are held until the window has acted on them, as a user's are. A
// second toggle unmutes: the view reads the mute state back from the
// library.
void HotkeysLiveTest::toggleMicrophoneMuteReachesTheServer() {
    bind({hktest::hotkey("Down", {"Keyboard113"}, {"F2"}, 48, "Toggle", false, QString())});
    m_view->setInputMuted(false);
    QTRY_COMPARE_WITH_TIMEOUT(ownFlag(client_input_muted), 0, kWaitMs);
    const int before = clientUpdates("client_input_muted").size();
    key(XK_F2, true);
    QVERIFY2(waitUpdate("client_input_muted", "1", before), qPrintable(clientUpdates("client_input_muted").join(',')));
    key(XK_F2, false);
    QCOMPARE(ownFlag(client_input_muted), 1);
    QVERIFY(m_view->isInputMuted());
    QVERIFY(settle());  // the manager saw F2 up before it goes down again

    const int muted = clientUpdates("client_input_muted").size();
    key(XK_F2, true);
    QVERIFY2(waitUpdate("client_input_muted", "0", muted), qPrintable(clientUpdates("client_input_muted").join(',')));
    key(XK_F2, false);
    QCOMPARE(ownFlag(client_input_muted), 0);
    QVERIFY(!m_view->isInputMuted());
}

// Ctrl+X toggles the mute once whichever key goes down first; holding both
// fires nothing more.
void HotkeysLiveTest::ctrlXFiresOnceInEitherOrder() {
    bind({hktest::hotkey("Down", {"Keyboard162", "Keyboard88"}, {"Ctrl", "X"}, 48, "Toggle", false, QString())});
    m_view->setInputMuted(false);
    QTRY_COMPARE_WITH_TIMEOUT(ownFlag(client_input_muted), 0, kWaitMs);
    m_fired.clear();

    const struct {
        KeySym first, second;
        const char* muted;
    } orders[] = {{XK_Control_L, XK_x, "1"}, {XK_x, XK_Control_L, "0"}};
    int expected = 0;
    for (const auto& order : orders) {
        const int seen = clientUpdates("client_input_muted").size();
        key(order.first, true);
        QVERIFY(settle());
        QCOMPARE(firedOfType(48), expected);  // one key alone fires nothing
        key(order.second, true);
        QVERIFY2(waitUpdate("client_input_muted", order.muted, seen),
                 qPrintable(clientUpdates("client_input_muted").join(',')));
        QVERIFY(settle());
        QCOMPARE(firedOfType(48, "Toggle"), ++expected);
        key(order.second, false);
        key(order.first, false);
        QVERIFY(settle());
        QCOMPARE(firedOfType(48), expected);
        QCOMPARE(clientUpdates("client_input_muted").size(), seen + 1);
    }
}

// A release hotkey: nothing while F3 goes down and is held, the toggle when
// it comes up.
void HotkeysLiveTest::upFiresOnRelease() {
    bind({hktest::hotkey("Up", {"Keyboard114"}, {"F3"}, 48, "Toggle", false, QString())});
    m_view->setInputMuted(false);
    QTRY_COMPARE_WITH_TIMEOUT(ownFlag(client_input_muted), 0, kWaitMs);
    m_fired.clear();
    const int seen = clientUpdates("client_input_muted").size();
    key(XK_F3, true);
    QVERIFY(settle());
    QCOMPARE(firedOfType(48), 0);
    QCOMPARE(clientUpdates("client_input_muted").size(), seen);
    key(XK_F3, false);
    QVERIFY(waitUpdate("client_input_muted", "1", seen));
    QVERIFY(settle());
    QCOMPARE(firedOfType(48, "Toggle"), 1);
}

// The profile stored in the old kinds before the start was converted by the
// start-up step: a tab on it mutes, unmutes, talks on the push-to-talk of
// every capture profile and leaves the profile again by its keys.
void HotkeysLiveTest::oldKindsConvertedAtStart() {
    HotkeySet stored;
    stored.loadProfile(QStringLiteral("Talk"));
    QStringList converted;
    for (const auto& [event, action] : stored.allPairs())
        converted.append(event->getValue("Key1").toString() + QLatin1Char(' ') + QString::number(action->getType()) +
                         QLatin1Char(' ') + action->getValue("Mode").toString() + QLatin1Char('|') +
                         action->getValue("Description").toString() + QLatin1Char('|') +
                         action->getValue("Profile").toString() + QLatin1Char('|') +
                         action->getValue("Flag").toString());
    QCOMPARE(converted, QStringList({
                            "F6 48 Mute|Mute Microphone||",
                            "F7 48 Unmute|Unmute Microphone||",
                            "F9 320 Activate|Activate Push-to-Talk|Default\\,Talk|",
                            "F9 320 Deactivate|Deactivate Push-to-Talk|Default\\,Talk|",
                            "F8 304 Deactivate|Deactivate Hotkey Profile|Talk|",
                            "F12 9 None|||",
                        }));

    bind({});
    m_view->setInputMuted(false);
    QTRY_COMPARE_WITH_TIMEOUT(ownFlag(client_input_muted), 0, kWaitMs);
    m_view->setHotkeyProfile(QStringLiteral("Talk"));
    m_window->serverViewManager()->refreshHotkeys();
    QCOMPARE(hotkeyProfileOfTab(), QStringLiteral("Talk"));

    int seen = clientUpdates("client_input_muted").size();
    tap(XK_F6);
    QVERIFY(waitUpdate("client_input_muted", "1", seen));
    seen = clientUpdates("client_input_muted").size();
    tap(XK_F7);
    QVERIFY(waitUpdate("client_input_muted", "0", seen));

    key(XK_F9, true);
    QTRY_COMPARE_WITH_TIMEOUT(inputDeactivated(), 0, kWaitMs);
    key(XK_F9, false);
    QTRY_COMPARE_WITH_TIMEOUT(inputDeactivated(), 1, kWaitMs);

    tap(XK_F8);
    QTRY_COMPARE_WITH_TIMEOUT(hotkeyProfileOfTab(), QString(), kWaitMs);
    // A second start has nothing left to convert.
    const QString text = SettingsDatabase::instance()->getValue("Hotkeys", HotkeySet::profileKey("Talk")).toString();
    HotkeySet::convertOldHotkeys();
    QCOMPARE(SettingsDatabase::instance()->getValue("Hotkeys", HotkeySet::profileKey("Talk")).toString(), text);
}

// F4 in the default profile activates "Talk" on the tab: from then on the
// tab's bindings are Talk's (F6 mutes, F4 does nothing), until Talk's F8
// leaves it.
void HotkeysLiveTest::activateHotkeyProfileSwitchesTheTabsBindings() {
    auto activate = hktest::hotkey("Down", {"Keyboard115"}, {"F4"}, 304, "Activate", false, QStringLiteral("Talk"));
    bind({activate});
    m_view->setInputMuted(false);
    QTRY_COMPARE_WITH_TIMEOUT(ownFlag(client_input_muted), 0, kWaitMs);
    QCOMPARE(hotkeyProfileOfTab(), QString());
    int seen = clientUpdates("client_input_muted").size();
    tap(XK_F6);
    QVERIFY(settle());
    QCOMPARE(clientUpdates("client_input_muted").size(), seen);  // not bound in the default profile

    tap(XK_F4);
    QTRY_COMPARE_WITH_TIMEOUT(hotkeyProfileOfTab(), QStringLiteral("Talk"), kWaitMs);
    QCOMPARE(m_view->hotkeySet()->profile(), QStringLiteral("Talk"));
    tap(XK_F6);
    QVERIFY(waitUpdate("client_input_muted", "1", seen));

    // The mute reached the server; its record here may still be on its way.
    QVERIFY(settle());
    m_fired.clear();
    tap(XK_F4);
    QVERIFY(settle());
    QCOMPARE(firedTexts(), QString());
    QCOMPARE(hotkeyProfileOfTab(), QStringLiteral("Talk"));

    tap(XK_F8);
    QTRY_COMPARE_WITH_TIMEOUT(hotkeyProfileOfTab(), QString(), kWaitMs);
    seen = clientUpdates("client_input_muted").size();
    tap(XK_F7);
    QVERIFY(settle());
    QCOMPARE(clientUpdates("client_input_muted").size(), seen);
}

// The host's recording request opens the recorder over the real manager;
// Ctrl+F5 held on the desktop is stored in the default hotkey profile and
// told to the plug-in; pressing it then fires the plug-in's hotkey.
void HotkeysLiveTest::pluginRecordsAndFiresItsHotkey() {
    // Nothing bound, not even the no-op: the stored profile is checked whole.
    hktest::storeProfile(QStringLiteral("Default"), {});
    m_window->serverViewManager()->refreshHotkeys();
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
    QVERIFY(waitAllReleased());
    clearJournal();
    key(XK_Control_L, true);
    key(XK_F5, true);
    QTRY_COMPARE_WITH_TIMEOUT(journal(), QStringLiteral("event:talk\n"), kWaitMs);
    key(XK_F5, false);
    key(XK_Control_L, false);
}

// A plug-in's recording goes to the default profile; every tab reloads its
// own profile afterwards, so a tab on another profile keeps that profile's
// keys and does not take up the default profile's.
void HotkeysLiveTest::pluginRecordingKeepsEachTabsOwnProfile() {
    hktest::storeProfile(QStringLiteral("Talk"),
                         {hktest::hotkey("Down", {"Keyboard117"}, {"F6"}, 9, "None", false, QString())});
    bind({});
    m_view->setHotkeyProfile(QStringLiteral("Talk"));
    QCOMPARE(m_view->hotkeySet()->profile(), QStringLiteral("Talk"));

    auto* wrapper = new PluginHotkeyWrapper(m_registeredId, QStringLiteral("talk"), true);
    wrapper->onHotkeyDoneRecording({QStringLiteral("Keyboard116")}, {QStringLiteral("F5")}, QString(), QString());
    HotkeySet stored;
    stored.loadProfile(QStringLiteral("Default"));
    bool recorded = false;
    for (const auto& pair : stored.allPairs())
        recorded = recorded || pair.second->getValue("PluginCommand").toString() == QStringLiteral("talk");
    QVERIFY(recorded);
    QCOMPARE(m_view->getHotkeyProfileName(), QStringLiteral("Talk"));
    // The tab still runs its own profile, not the one the recording went to.
    QCOMPARE(m_view->hotkeySet()->profile(), QStringLiteral("Talk"));
}

// The push-to-talk button with the program's storing step, alone and on
// the options' capture page: Ctrl+F5 recorded on it becomes both automatic
// pairs of the chosen profile, the tabs reload, and the keys then open the
// gate of the current tab.
void HotkeysLiveTest::pushButtonRecordingDrivesPushToTalk_data() {
    QTest::addColumn<bool>("onCapturePage");
    QTest::newRow("button alone") << false;
    QTest::newRow("capture page") << true;
}

void HotkeysLiveTest::pushButtonRecordingDrivesPushToTalk() {
#ifndef VMX_HOTKEY_RECORDING_STORED
    QSKIP("the tool windows are not built");
#else
    QFETCH(bool, onCapturePage);
#ifndef VMX_HOTKEY_CAPTURE_PAGE
    if (onCapturePage) QSKIP("the sound setup is not built");
#endif
    hktest::storeProfile(QStringLiteral("Default"), {});
    m_window->serverViewManager()->refreshHotkeys();
    // Two hotkey profiles: the question is answered with "Default".
    hktest::Prompts prompts;
    prompts.runDialog = [](QDialog* dialog) {
        auto* box = dialog->findChild<QComboBox*>(QStringLiteral("hotkeyComboBox"));
        if (!box) return int(QDialog::Rejected);
        box->setCurrentIndex(box->findText(QStringLiteral("Default")));
        return int(QDialog::Accepted);
    };
    DialogPrompts::setCurrent(&prompts);
    HotkeyPushButton::setRecordingHandler(&HotkeyRecording::onDoneRecording);
    struct Restore {
        ~Restore() {
            HotkeyPushButton::setRecordingHandler({});
            DialogPrompts::setCurrent(nullptr);
        }
    } restore;

    QWidget page;
    page.resize(700, 600);
    HotkeyPushButton* button = nullptr;
    std::unique_ptr<HotkeyPushButton> alone;
    QString captureProfile = QStringLiteral("Default");
#ifdef VMX_HOTKEY_CAPTURE_PAGE
    if (onCapturePage) {
        auto* capture = new CaptureSoundSetupDialog(
            &page, qobject_cast<servertabs::ServerViewManager*>(m_window->serverViewManager()), m_window);
        capture->resize(page.size());
        button = capture->findChild<HotkeyPushButton*>(QStringLiteral("hotkeyPushButton"));
        QVERIFY(button != nullptr);
        // A profile with no stored mode reads as voice activation, which
        // leaves the push-to-talk button off: choose push-to-talk first.
        auto* ptt = capture->findChild<QRadioButton*>(QStringLiteral("radioButtonPTT"));
        QVERIFY(ptt != nullptr);
        ptt->click();
        QVERIFY(button->isEnabled());
        // The pairs name the capture profile the page shows.
        captureProfile = capture->currentProfileName();
        QCOMPARE(captureProfile, QStringLiteral("Default"));
    }
#endif
    if (!onCapturePage) {
        alone = std::make_unique<HotkeyPushButton>(&page);
        alone->updateText(QStringLiteral("Push-To-Talk"));
        button = alone.get();
    }
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QCOMPARE(button->text(), QStringLiteral("No Hotkey Assigned"));
    button->click();
    QPointer<RecorderLabel> recorder = openRecorder();
    QVERIFY(recorder);
    QTRY_VERIFY_WITH_TIMEOUT(m_service->manager()->isCaptureArmed(), kWaitMs);
    key(XK_Control_L, true);
    QTRY_COMPARE_WITH_TIMEOUT(recorder->text(), QStringLiteral("Ctrl (Keyboard)"), kWaitMs);
    key(XK_F5, true);
    QTRY_COMPARE_WITH_TIMEOUT(recorder->text(), QStringLiteral("Ctrl (Keyboard) + F5 (Keyboard)"), kWaitMs);
    key(XK_F5, false);
    key(XK_Control_L, false);
    QTRY_COMPARE_WITH_TIMEOUT(button->text(), QStringLiteral("CTRL + F5"), kWaitMs);
    QCOMPARE(prompts.runs, 1);

    HotkeySet stored;
    stored.loadProfile(QStringLiteral("Default"));
    QCOMPARE(stored.allPairs().size(), 2);
    for (const HotkeySet::Pair& p : stored.allPairs()) {
        const bool press = p.first->getValue("Mode").toString() == QLatin1String("Down");
        QCOMPARE(p.first->getValue("KeyIdentifier1").toString(), QStringLiteral("Keyboard162"));
        QCOMPARE(p.first->getValue("KeyIdentifier2").toString(), QStringLiteral("Keyboard116"));
        QCOMPARE(p.second->getType(), 320);
        QCOMPARE(p.second->getValue("Mode").toString(), QString(press ? "Activate" : "Deactivate"));
        QCOMPARE(p.second->getValue("Auto").toString(), QStringLiteral("true"));
        QCOMPARE(p.second->getValue("Profile").toString(), captureProfile);
    }
    // The other profile was not chosen.
    HotkeySet talk;
    talk.loadProfile(QStringLiteral("Talk"));
    QVERIFY(!talk.findHotkeysForAction(QStringLiteral("Push-To-Talk"), QStringLiteral("Default"),
                                       QStringLiteral("Down"), false));

    QTRY_VERIFY_WITH_TIMEOUT(recorder.isNull() || !recorder->isVisible(), kWaitMs);
    QCOMPARE(m_window->serverViewManager()->getCurrentServerView(), static_cast<ServerViewBase*>(m_view));
    QCOMPARE(inputDeactivated(), 1);
    QVERIFY(waitAllReleased());
    m_fired.clear();
    key(XK_Control_L, true);
    key(XK_F5, true);
    QTRY_COMPARE_WITH_TIMEOUT(inputDeactivated(), 0, kWaitMs);
    key(XK_F5, false);
    key(XK_Control_L, false);
    QTRY_COMPARE_WITH_TIMEOUT(inputDeactivated(), 1, kWaitMs);
    // Both tabs took the new pairs up: the unconnected one holds the
    // default profile as well. (The recording replaced the no-op of
    // `settle`; the release comes after the press on the same queue.)
    for (const ServerViewBase* tab : {static_cast<const ServerViewBase*>(m_view), otherTab()}) {
        QVERIFY(tab != nullptr);
        QTRY_COMPARE_WITH_TIMEOUT(firedOfType(320, QStringLiteral("Deactivate"), tab), 1, kWaitMs);
        QCOMPARE(firedOfType(320, QStringLiteral("Activate"), tab), 1);
    }
#endif
}

// The setup wizard's microphone-mute button on the default hotkey profile
// with the program's storing step: a key no profile binds (F10; the "Talk"
// profile holds F9) tapped as briefly as a quick finger does (the release
// follows the press after 0, 20 or 50 ms on the X server) is stored at once
// and shown on the button, and recording the same key again for that
// button is no overlap with itself.
void HotkeysLiveTest::wizardButtonTakesAShortTap_data() {
    QTest::addColumn<int>("heldMs");
    QTest::newRow("0 ms") << 0;
    QTest::newRow("20 ms") << 20;
    QTest::newRow("50 ms") << 50;
}

void HotkeysLiveTest::wizardButtonTakesAShortTap() {
#if !defined(VMX_HOTKEY_RECORDING_STORED) || !defined(VMX_HOTKEY_CAPTURE_PAGE)
    QSKIP("the tool windows or the sound setup are not built");
#else
    QFETCH(int, heldMs);
    hktest::storeProfile(QStringLiteral("Default"), {});
    m_window->serverViewManager()->refreshHotkeys();
    hktest::Prompts prompts;
    DialogPrompts::setCurrent(&prompts);
    HotkeyPushButton::setRecordingHandler(&HotkeyRecording::onDoneRecording);
    // Voice activation, so that the wizard offers the microphone's row.
    SettingsDatabase::instance()->setValue(QStringLiteral("Profiles"), QStringLiteral("Capture/Default/PreProcessing"),
                                           QStringLiteral("vad=true"));
    QPointer<SetupWizard> wizard = new SetupWizard(m_window, false);
    struct Restore {
        QPointer<SetupWizard>& wizard;
        ~Restore() {
            delete wizard.data();
            HotkeyPushButton::setRecordingHandler({});
            DialogPrompts::setCurrent(nullptr);
        }
    } restore{wizard};
    wizard->setStartId(SetupWizard::Optional);
    wizard->show();
    QVERIFY(QTest::qWaitForWindowExposed(wizard));
    QCOMPARE(wizard->currentId(), int(SetupWizard::Optional));
    auto* page = qobject_cast<OptionalPage*>(wizard->currentPage());
    QVERIFY(page != nullptr);
    HotkeyPushButton& button = *page->microphoneButton();
    QVERIFY(button.isVisible());
    QCOMPARE(button.text(), QStringLiteral("No Hotkey Assigned"));

    const KeyCode f10 = XKeysymToKeycode(m_dpy, XK_F10);
    for (int round = 0; round < 2; ++round) {
        button.click();
        QPointer<RecorderLabel> recorder = openRecorder();
        QVERIFY(recorder);
        QTRY_VERIFY_WITH_TIMEOUT(m_service->manager()->isCaptureArmed(), kWaitMs);
        XTestFakeKeyEvent(m_dpy, f10, True, 0);
        XTestFakeKeyEvent(m_dpy, f10, False, static_cast<unsigned long>(heldMs));
        XSync(m_dpy, False);
        QTRY_VERIFY_WITH_TIMEOUT(recorder.isNull() || !recorder->isVisible(), kWaitMs);
        // One toggle pair on F10 in the default profile, also after the
        // second recording, and the button shows it.
        QTRY_VERIFY_WITH_TIMEOUT(
            [] {
                HotkeySet stored;
                stored.loadProfile(QStringLiteral("Default"));
                return !stored.allPairs().isEmpty();
            }(),
            kWaitMs);
        HotkeySet stored;
        stored.loadProfile(QStringLiteral("Default"));
        QStringList pairs;
        for (const HotkeySet::Pair& p : stored.allPairs())
            pairs << QStringLiteral("%1 %2 %3").arg(p.first->getKeyList().join('+'), QString::number(p.second->getType()),
                                                   p.second->getValue("Mode").toString());
        QCOMPARE(pairs, QStringList{QStringLiteral("F10 48 Toggle")});
        QTRY_COMPARE_WITH_TIMEOUT(button.text(), QStringLiteral("F10"), kWaitMs);
    }
    QVERIFY2(prompts.asked.isEmpty(), qPrintable(prompts.asked.join(QLatin1Char('\n'))));
#endif
}

QTEST_MAIN(HotkeysLiveTest)
#include "tst_hotkeyslive.moc"
