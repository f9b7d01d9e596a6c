// The first start end to end: the real main window with the program's sound
// setup installed (its install file puts the wizard behind the window's
// seam), one tab logged in to the loopback server with a capture profile in
// voice activation and the tabs' real hotkey sets. The wizard opens once the
// update check is done; Next on the nickname page stores it at the identity
// seam; choosing push-to-talk stores "vad", the tab switches its microphone
// input off and the first push-to-talk toggle opens it; Cancel asks; Finish
// with only the public server list ticked opens that and nothing else.
//
// The slots walk one wizard and run in their declared order.

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

#include "foundation/settings/settingsdatabase.h"
#include "foundation/settings/settingsdatabasehelper.h"
#include "hotkeys/hotkeyset.h"
#include "hotkeys/serverviewhotkeys.h"
#include "hotkeys/setup/hotkeypushbutton.h"
#include "loopbackserver.h"
#include "program/install.h"
#include "serverview/seams/serverviewseams.h"
#include "serverview/serverview.h"
#include "wizardfixture.h"

namespace {

using wizardfixture::FixedIdentities;
using wizardfixture::newIdentity;

}  // namespace

class TstWizardLive : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void wizardOpensOnceTheUpdateCheckIsDone();
    void nicknameReachesTheIdentitySeam();
    void pushToTalkReconfiguresTheTab();
    void cancelAsksAndNoKeepsThePage();
    void finishOpensOnlyTheServerList();
    void firstPushToTalkToggleOpensTheMicrophone();

private:
    QTemporaryDir m_config;
    wizardfixture::Doubles m_doubles;
    QPointer<MainWindow> m_window;
    ServerViewHotkeys::Bindings m_bindings;  // the tabs' hotkeys as last bound
    servertabs::ServerViewManager* m_tabs = nullptr;
    ServerView* m_view = nullptr;
    std::unique_ptr<vmx::loopback::LoopbackServer> m_server;
    std::shared_ptr<FixedIdentities> m_identities = std::make_shared<FixedIdentities>();
};

void TstWizardLive::initTestCase() {
    QVERIFY(m_config.isValid());
    qputenv("VMX_CONFIG_DIR", QFile::encodeName(m_config.path()));
    SettingsDatabase* settings = SettingsDatabase::instance();
    QVERIFY(settings != nullptr);
    const QString in = m_config.filePath(QStringLiteral("in.wav"));
    QVERIFY(wizardfixture::writeBurstWav(in, 4, 300, 300));
    QVERIFY(settings->setValue("Profiles", "DefaultCaptureProfile", "Default"));
    QVERIFY(settings->setValue("Profiles", "Capture/Default",
                               QStringLiteral("Mode=file\nDevice=cap;period=480;file=") + in));
    QVERIFY(settings->setValue("Profiles", "Capture/Default/PreProcessing", "vad=true\nvoiceactivation_level=-30"));
    QVERIFY(settings->setValue("Profiles", "DefaultPlaybackProfile", "Default"));
    QVERIFY(settings->setValue("Profiles", "Playback/Default",
                               "Mode=file\nDevice=play;pace=fast\nDeviceDisplayName=File playback"));
    // Push-to-talk on F1, so the wizard's push-to-talk choice is complete.
    QVERIFY(settings->setValue("Hotkeys", "DefaultHotkeysProfile", "Default"));
    HotkeySet set;
    auto* event = new Event(1);
    event->setValue(QStringLiteral("Mode"), QStringLiteral("Down"));
    event->setValue(QStringLiteral("KeyIdentifier1"), QStringLiteral("Keyboard112"));
    event->setValue(QStringLiteral("Key1"), QStringLiteral("F1"));
    event->setValue(QStringLiteral("EventIdentifier"), QUuid::createUuid().toString());
    auto* action = new Action(320);
    action->setValue(QStringLiteral("Mode"), QStringLiteral("Activate"));
    action->setValue(QStringLiteral("Auto"), QStringLiteral("true"));
    action->setValue(QStringLiteral("Profile"), QStringLiteral("Default"));
    set.add(event, action);
    // F2 toggles push-to-talk.
    auto* toggleEvent = new Event(1);
    toggleEvent->setValue(QStringLiteral("Mode"), QStringLiteral("Down"));
    toggleEvent->setValue(QStringLiteral("KeyIdentifier1"), QStringLiteral("Keyboard113"));
    toggleEvent->setValue(QStringLiteral("Key1"), QStringLiteral("F2"));
    toggleEvent->setValue(QStringLiteral("EventIdentifier"), QUuid::createUuid().toString());
    auto* toggle = new Action(320);
    toggle->setValue(QStringLiteral("Mode"), QStringLiteral("Toggle"));
    toggle->setValue(QStringLiteral("Auto"), QStringLiteral("false"));
    toggle->setValue(QStringLiteral("Profile"), QStringLiteral("Default"));
    set.add(toggleEvent, toggle);
    set.saveProfile(QStringLiteral("Default"));

    m_window = wizardfixture::start(m_doubles, [this](MainWindowSeams&) {
        program::installSoundSetup();
        // The tabs' hotkey sets are real, their bindings kept here.
        ServerViewSeams::current().hotkeys =
            std::make_shared<ServerViewHotkeys>([this](const ServerViewHotkeys::Bindings& pairs) { m_bindings = pairs; });
    });
    QVERIFY(m_window != nullptr);
    m_identities->identity = newIdentity();
    QVERIFY(!m_identities->identity.isEmpty());
    ServerViewSeams::current().identities = m_identities;
    m_window->show();
    m_tabs = qobject_cast<servertabs::ServerViewManager*>(m_window->serverViewManager());
    QVERIFY(m_tabs != nullptr);

    vmx::loopback::ServerConfig config;
    config.puzzleLevel = 20;
    config.runTimeMs = 600000;
    m_server = std::make_unique<vmx::loopback::LoopbackServer>(config);
    m_server->start();
    ConnectInfo info;
    info.address = QStringLiteral("127.0.0.1");
    info.port = m_server->port();
    info.nickname = QStringLiteral("Tester");
    info.captureProfile = QStringLiteral("Default");
    info.playbackProfile = QStringLiteral("Default");
    m_tabs->connectInView(info, m_tabs->getCurrentServerView());
    m_view = m_tabs->getCurrentServerView();
    QVERIFY(m_view != nullptr);
    QVERIFY(QTest::qWaitFor([this] { return m_view->getConnectStatus() == STATUS_CONNECTION_ESTABLISHED; }, 60000));
    QVERIFY(QTest::qWaitFor([this] { return m_view->isCaptureActivated(); }, 20000));
}

void TstWizardLive::cleanupTestCase() {
    if (QPointer<SetupWizard> open = SetupWizard::getSetupWizard()) {
        m_doubles.prompts.answers = {QMessageBox::Yes};
        open->reject();
        (void)QTest::qWaitFor([&] { return open.isNull(); }, 10000);
    }
    livetabs::disconnectAll(m_tabs);
    delete m_window.data();
    if (m_server) m_server->stop();
    DialogPrompts::setCurrent(nullptr);
    LinkOpener::resetToDefaults();
}

void TstWizardLive::wizardOpensOnceTheUpdateCheckIsDone() {
    QVERIFY(QTest::qWaitFor([this] { return m_doubles.updater->checks == 1; }, 10000));
    QVERIFY(SetupWizard::getSetupWizard() == nullptr);
    QVERIFY(!m_window->readyForRequests());
    m_doubles.updater->pending();
    SetupWizard* wizard = SetupWizard::getSetupWizard();
    QVERIFY(wizard != nullptr);
    QVERIFY(wizard->isVisible());
    QVERIFY(wizard->isFirstStart());
    QCOMPARE(wizard->parentWidget(), static_cast<QWidget*>(m_window.data()));
    wizard->next();
    QCOMPARE(wizard->currentId(), int(SetupWizard::Nickname));
}

void TstWizardLive::nicknameReachesTheIdentitySeam() {
    SetupWizard* wizard = SetupWizard::getSetupWizard();
    QVERIFY(wizard != nullptr);
    auto* edit = wizard->currentPage()->findChild<QLineEdit*>(QStringLiteral("nicknameLineEdit"));
    QVERIFY(edit != nullptr);
    QCOMPARE(edit->text(), QStringLiteral("Stored Nick"));
    edit->setText(QStringLiteral("Wizardly"));
    wizard->next();
    QCOMPARE(wizard->currentId(), int(SetupWizard::PttOrVad));
    QCOMPARE(m_doubles.identities->created, QStringList{QStringLiteral("Wizardly")});
    QCOMPARE(m_doubles.identities->nicknamesSet.size(), 1);
    QCOMPARE(m_doubles.identities->nicknamesSet.first().first, QStringLiteral("Wizardly"));
}

void TstWizardLive::pushToTalkReconfiguresTheTab() {
    SetupWizard* wizard = SetupWizard::getSetupWizard();
    QVERIFY(wizard != nullptr);
    auto* ptt = wizard->currentPage()->findChild<QRadioButton*>(QStringLiteral("pttRadioButton"));
    QVERIFY(ptt != nullptr);
    QVERIFY(!ptt->isChecked());
    ptt->click();
    QCOMPARE(wizard->pttHotkeyText(), QStringLiteral("F1"));
    QVERIFY(wizard->button(QWizard::NextButton)->isEnabled());
    // Voice activation: the microphone input is on at the server.
    int deactivated = -1;
    QCOMPARE(vmxclient_getClientSelfVariableAsInt(m_view->getServerConnectionHandlerID(), 10, &deactivated), 0u);
    QCOMPARE(deactivated, 0);
    wizard->next();
    QCOMPARE(wizard->currentId(), int(SetupWizard::TestMode));
    const SettingsHash record =
        mapFromSetting(SettingsDatabase::instance()->getValue("Profiles", "Capture/Default/PreProcessing", QString()));
    QCOMPARE(record.value(QStringLiteral("vad")).toString(), QStringLiteral("false"));
    QVERIFY(!record.contains(QStringLiteral("continous_transmission")));
    QCOMPARE(record.value(QStringLiteral("voiceactivation_level")).toString(), QStringLiteral("-30"));
    // The tab now waits for the key: its microphone input is off and its
    // speech preprocessor no longer gates by voice.
    const uint64 handler = m_view->getServerConnectionHandlerID();
    QVERIFY(QTest::qWaitFor(
        [handler] {
            int value = -1;
            return vmxclient_getClientSelfVariableAsInt(handler, 10, &value) == 0 && value == 1;
        },
        20000));
    char* vad = nullptr;
    QCOMPARE(vmxclient_getPreProcessorConfigValue(handler, "vad", &vad), 0u);
    QCOMPARE(QByteArray(vad), QByteArray("false"));
    vmxclient_freeMemory(vad);
    // Choosing push-to-talk holds no key down (see the last slot).
    QVERIFY(!m_view->isPushToTalkHeld());
}

void TstWizardLive::cancelAsksAndNoKeepsThePage() {
    QPointer<SetupWizard> wizard = SetupWizard::getSetupWizard();
    QVERIFY(wizard);
    m_doubles.prompts.asked.clear();
    m_doubles.prompts.answers = {QMessageBox::No};
    wizard->reject();
    QCOMPARE(m_doubles.prompts.asked.size(), 1);
    QCOMPARE(m_doubles.prompts.asked.first().title, QStringLiteral("Confirmation"));
    QCoreApplication::processEvents();
    QVERIFY(wizard);
    QCOMPARE(wizard->currentId(), int(SetupWizard::TestMode));
}

void TstWizardLive::finishOpensOnlyTheServerList() {
    QPointer<SetupWizard> wizard = SetupWizard::getSetupWizard();
    QVERIFY(wizard);
    while (wizard->currentId() != SetupWizard::Ready) {
        const int before = wizard->currentId();
        wizard->next();
        QVERIFY(wizard->currentId() > before);
        // With push-to-talk only the speaker mute is offered.
        if (auto* keys = qobject_cast<OptionalPage*>(wizard->currentPage())) {
            QVERIFY(!keys->microphoneButton()->isVisibleTo(keys));
            QVERIFY(!keys->microphoneLabel()->isVisibleTo(keys));
            QVERIFY(keys->speakerButton()->isVisibleTo(keys));
        }
    }
    wizard->currentPage()->findChild<QCheckBox*>(QStringLiteral("rentAServerCheckBox"))->setChecked(false);
    m_doubles.opened.clear();
    wizard->button(QWizard::FinishButton)->click();
    QTimer after;
    after.setSingleShot(true);
    QSignalSpy afterSpy(&after, &QTimer::timeout);
    after.start(400);
    QVERIFY(QTest::qWaitFor([this] { return m_doubles.serverListOpened == 1; }, 10000));
    // Under load the 400 ms can be over before the wait above ends.
    QTRY_COMPARE_WITH_TIMEOUT(afterSpy.count(), 1, 10000);
    QCOMPARE(m_doubles.serverListOpened, 1);
    QCOMPARE(m_doubles.bookmarks->managerRequests, 0);
    QVERIFY(m_doubles.opened.isEmpty());
    QVERIFY(QTest::qWaitFor([&] { return wizard.isNull(); }, 10000));
    QVERIFY(m_window->readyForRequests());
}

// Once the wizard is closed the tab has its capture device back. Marked as
// held by the push-to-talk choice, the first toggle of push-to-talk would
// be taken as a release and leave the microphone off (and the end of a
// whisper would leave it on).
void TstWizardLive::firstPushToTalkToggleOpensTheMicrophone() {
    QVERIFY(SetupWizard::getSetupWizard() == nullptr);
    const uint64 handler = m_view->getServerConnectionHandlerID();
    const auto flag = [handler](int property) {
        int value = -1;
        return vmxclient_getClientSelfVariableAsInt(handler, property, &value) == 0 ? value : -1;
    };
    // 8: the input hardware is there; 10: the input is off.
    QTRY_COMPARE_WITH_TIMEOUT(flag(8), 1, 20000);
    QCOMPARE(flag(10), 1);
    QVERIFY(!m_view->isPushToTalkHeld());
    Action* toggle = nullptr;
    for (const auto& [event, action] : std::as_const(m_bindings))
        if (action != nullptr && action->getType() == 320 &&
            action->getValue(QStringLiteral("Mode")).toString() == QLatin1String("Toggle"))
            toggle = action;
    QVERIFY(toggle != nullptr);
    m_window->queueHotkeyAction(toggle, true);
    QTRY_COMPARE_WITH_TIMEOUT(flag(10), 0, 20000);
    QVERIFY(m_view->isPushToTalkHeld());
    m_window->queueHotkeyAction(toggle, true);
    QTRY_COMPARE_WITH_TIMEOUT(flag(10), 1, 20000);
    QVERIFY(!m_view->isPushToTalkHeld());
}

int main(int argc, char** argv) {
    VMXApplication app(argc, argv);
    TstWizardLive test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_wizardlive.moc"
