// The sound devices a connected tab opens in the program's own window, with
// the sound backends the program's build puts beside it. Which sound server
// the library finds is decided once, when the window starts the library, so
// the case comes from the environment (two ctest entries):
//
//   VMX_SOUND_CASE=pulse     a private PulseAudio server with a null sink:
//                            the default profiles open its default sink and
//                            source, and the tab has nothing to explain;
//   VMX_SOUND_CASE=noserver  no sound server: the same profiles open the file
//                            backend and the tab says so; a tab without
//                            profiles says that it has none.

#include <QtTest>

#include <memory>

#include "chattab.h"
#include "chattabwidget.h"
#include "chatwindowsetup.h"
#include "foundation/settings/settingsdatabase.h"
#include "loopbackserver.h"
#include "privatepulseserver.h"
#include "recordingseams.h"
#include "serverview.h"
#include "servertabs/serverviewmanager.h"
#include "shell/mainwindow.h"
#include "shell/vmxapplication.h"

#include <vmxclient/vmxclient_sound.h>

namespace {

// Opens tabs in the real main window against a loopback server and compares the devices they get
// with the text in their server tab. The set-up fixes the sound environment, the settings folder
// and the stored profiles first, because the window reads them when it starts; the identity seam
// and the server follow, before a tab connects. Each test gets its view from connectTab, which
// also records it for the clean-up. Device modes are read straight from the client library, and
// the printed lines from the chat widget.
class OneIdentity : public SvIdentities {
public:
    QString identity;
    QString getIdentity(const QString&) override { return identity; }
    void setIdentity(const QString&, const QString&) override {}
};

using chatwindowsetup::newIdentity;

// Copies a string the library allocated and frees the original, so the caller's pointer must not
// be used afterwards. Null gives an empty string.
QString take(char* text) {
    const QString out = QString::fromUtf8(text != nullptr ? text : "");
    if (text != nullptr) vmxclient_freeMemory(text);
    return out;
}

// The text is taken over only when the call returns 0; on an error the result is an empty string,
// which fails the comparison with a mode name.
QString playbackMode(uint64 handler) {
    char* text = nullptr;
    return vmxclient_getCurrentPlayBackMode(handler, &text) == 0 ? take(text) : QString();
}

QString captureMode(uint64 handler) {
    char* text = nullptr;
    return vmxclient_getCurrentCaptureMode(handler, &text) == 0 ? take(text) : QString();
}

const QString kDefault = QStringLiteral("Default");
const QString kNoServerLine = QStringLiteral("No sound server (PulseAudio or PipeWire) was found");

}  // namespace

class TstServerViewSoundDevices : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void defaultProfilesOpenTheDefaultDevices();
    void tabWithoutProfilesSaysSo();

private:
    ServerView* connectTab(const QString& nickname, const QString& profile);
    QString serverTabText(ServerView* view) const;

    QString m_case;
    std::unique_ptr<PrivatePulseServer> m_pulse;
    QTemporaryDir m_config;
    std::unique_ptr<vmx::loopback::LoopbackServer> m_server;
    // Becomes null by itself if the window is deleted elsewhere, so the delete in the clean-up
    // cannot hit it twice.
    QPointer<MainWindow> m_window;
    servertabs::ServerViewManager* m_tabs = nullptr;
    ChatWindowAdapter* m_chat = nullptr;
    // Every view connectTab obtained, including one whose connection timed out, so that the
    // clean-up can disconnect it.
    QList<ServerView*> m_views;
};

void TstServerViewSoundDevices::initTestCase() {
    m_case = qEnvironmentVariable("VMX_SOUND_CASE");
    QVERIFY2(m_case == QLatin1String("pulse") || m_case == QLatin1String("noserver"), qPrintable(m_case));
    if (m_case == QLatin1String("pulse")) {
        m_pulse = std::make_unique<PrivatePulseServer>();
        if (!m_pulse->running()) VMX_SERVICE_MISSING_QT(m_pulse->why().c_str());
    } else {
        // Nothing answers here, and the fresh runtime folder holds no socket.
        qputenv("PULSE_SERVER", "unix:/nonexistent/vmx-no-sound-server");
    }
    QVERIFY(m_config.isValid());
    // Must come before the first use of the settings database and before the window starts, or the
    // profiles below would be stored in another folder.
    qputenv("VMX_CONFIG_DIR", QFile::encodeName(m_config.path()));
    SettingsDatabase* db = SettingsDatabase::instance();
    QVERIFY(db != nullptr);
    // The default profiles as the sound setup stores them at the first
    // start: the default mode's default device, the built-in values.
    const QString device = QStringLiteral("Mode=\nDevice=\nDeviceDisplayName=Default");
    // The value is a profile name: "Default" here leads to the entry Capture/Default below, just
    // as the playback line leads to Playback/Default.
    QVERIFY(db->setValue(QStringLiteral("Profiles"), QStringLiteral("DefaultCaptureProfile"), kDefault));
    QVERIFY(db->setValue(QStringLiteral("Profiles"), QStringLiteral("DefaultPlaybackProfile"), kDefault));
    QVERIFY(db->setValue(QStringLiteral("Profiles"), QStringLiteral("Capture/Default"), device));
    QVERIFY(db->setValue(QStringLiteral("Profiles"), QStringLiteral("Capture/Default/PreProcessing"),
                         QStringLiteral("vad=true\ncontinous_transmission=false")));
    QVERIFY(db->setValue(QStringLiteral("Profiles"), QStringLiteral("Playback/Default"), device));
    // Qt can pass these types through queued signals by name only after they are registered.
    qRegisterMetaType<uint64>("uint64");
    qRegisterMetaType<anyID>("anyID");

    const chatwindowsetup::ChatWindow started = chatwindowsetup::start();
    m_chat = started.chat;
    m_window = started.window;
    QVERIFY(m_chat != nullptr && m_window != nullptr);
    m_tabs = qobject_cast<servertabs::ServerViewManager*>(m_window->serverViewManager());
    QVERIFY(m_tabs != nullptr);
    auto identity = std::make_shared<OneIdentity>();
    identity->identity = newIdentity();
    QVERIFY(!identity->identity.isEmpty());
    // Replaced before the first tab is made, so that every connection of this test uses the one
    // identity created above.
    ServerViewSeams::current().identities = identity;
    ServerViewSeams::current().prompts = std::make_shared<PromptTable>();

    vmx::loopback::ServerConfig config;
    config.puzzleLevel = 20;
    config.runTimeMs = 300000;
    config.newSessionOnNewHandshake = true;
    m_server = std::make_unique<vmx::loopback::LoopbackServer>(config);
    m_server->start();
    m_window->show();
}

// Uses one profile name for both capture and playback; an empty name means the tab has neither.
// Returns null if no view became current or the connection is not established within 60 seconds,
// so callers must check the result.
ServerView* TstServerViewSoundDevices::connectTab(const QString& nickname, const QString& profile) {
    ConnectInfo info;
    info.address = QStringLiteral("127.0.0.1");
    info.port = m_server->port();
    info.nickname = nickname;
    info.captureProfile = profile;
    info.playbackProfile = profile;
    // A sound pack prints the connection's notices to the server tab.
    info.soundPack = QStringLiteral("speech");
    m_tabs->addServerView(info);
    ServerView* view = m_tabs->getCurrentServerView();
    if (view == nullptr) return nullptr;
    // Recorded before the wait, so a view that never connects is still cleaned up.
    m_views << view;
    if (!QTest::qWaitFor([view] { return view->getConnectStatus() == STATUS_CONNECTION_ESTABLISHED; }, 60000))
        return nullptr;
    return view;
}

// Gives an empty string while the tab does not exist, which lets callers poll it with contains()
// from the start.
QString TstServerViewSoundDevices::serverTabText(ServerView* view) const {
    ChatTab* tab = m_chat->widget()->getServerTab(view->getServerConnectionHandlerID());
    return tab != nullptr ? tab->toPlainText() : QString();
}

// The order matters: the tabs disconnect while both window and server are alive, then the window
// goes, and the server stops last. The server pointer is still null if the set-up ended early.
void TstServerViewSoundDevices::cleanupTestCase() {
    for (ServerView* view : std::as_const(m_views)) (void)chatwindowsetup::disconnectTab(view);
    delete m_window.data();
    if (m_server) m_server->stop();
}

void TstServerViewSoundDevices::defaultProfilesOpenTheDefaultDevices() {
    ServerView* view = connectTab(QStringLiteral("Sounding"), kDefault);
    QVERIFY(view != nullptr);
    const uint64 handler = view->getServerConnectionHandlerID();
    QVERIFY(view->isPlaybackDeviceOpen());
    QVERIFY(view->isCaptureActivated());
    // The welcome line comes with the connection; a device line after it.
    QVERIFY(QTest::qWaitFor([&] { return serverTabText(view).contains(QStringLiteral("Connected to Server")); }, 20000));
    // Handles events already queued behind the welcome line, so that a device line would be
    // printed before the checks below look for it or for its absence.
    QCoreApplication::processEvents();
    if (m_case == QLatin1String("pulse")) {
        QCOMPARE(playbackMode(handler), QStringLiteral("pulse"));
        QCOMPARE(captureMode(handler), QStringLiteral("pulse"));
        char* name = nullptr;
        int isDefault = 0;
        QCOMPARE(vmxclient_getCurrentPlaybackDeviceName(handler, &name, &isDefault), 0u);
        // Called only to free the name; the test needs just the default flag, as the name depends
        // on the machine.
        take(name);
        QVERIFY(isDefault != 0);
        // The explanations for a missing device begin with these words, so their absence shows
        // that the tab had nothing to explain.
        QVERIFY2(!serverTabText(view).contains(QStringLiteral("This tab")), qPrintable(serverTabText(view)));
        QVERIFY(!serverTabText(view).contains(kNoServerLine));
    } else {
        // The stored profile has an empty mode, so the file backend here is the result of the
        // fallback and not of a setting.
        QCOMPARE(playbackMode(handler), QStringLiteral("file"));
        QCOMPARE(captureMode(handler), QStringLiteral("file"));
        QVERIFY2(serverTabText(view).contains(kNoServerLine), qPrintable(serverTabText(view)));
        QVERIFY(serverTabText(view).contains(QStringLiteral("it plays nothing and records silence")));
    }
}

void TstServerViewSoundDevices::tabWithoutProfilesSaysSo() {
    ServerView* view = connectTab(QStringLiteral("Silent"), QString());
    QVERIFY(view != nullptr);
    QVERIFY(!view->isPlaybackDeviceOpen());
    QVERIFY(!view->isCaptureActivated());
    QVERIFY(QTest::qWaitFor([&] { return serverTabText(view).contains(QStringLiteral("Connected to Server")); }, 20000));
    const QString text = serverTabText(view);
    QVERIFY2(text.contains(QStringLiteral("This tab plays nothing: no playback profile is chosen.")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("This tab sends no voice: no capture profile is chosen.")));
    // Holds in both cases: even without a sound server, a tab with no profiles names the missing
    // profiles as the reason, not the server.
    QVERIFY(!text.contains(kNoServerLine));
}

int main(int argc, char** argv) {
    // Built before the test object and destroyed after it, so the window and the other members
    // never outlive the application object.
    VMXApplication app(argc, argv);
    TstServerViewSoundDevices test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_serverview_sounddevices.moc"
