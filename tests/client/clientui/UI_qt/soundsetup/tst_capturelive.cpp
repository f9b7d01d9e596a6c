// The Capture page as the program wires it, end to end: the real main
// window with the program's sound setup installed, a server tab on the
// loopback server through the real library, capturing a loud WAV through
// the file backend. Applying voice activation at -50 on the Capture page
// sends the voice to the server (the stored level 50 kept it back); a voice
// test started and ended on the page gives the tab its capture device back,
// so its voice goes on; applying push-to-talk switches the tab's input off.
// Renaming the profile on the page carries the name into the stored
// hotkeys, the bookmarks and the tab.
#include <QDialog>
#include <QListWidget>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <vmxclient/vmxclient.h>
#include <vmxclient/vmxclient_sound.h>

#include <memory>

#include "bookmarks/bookmarks.h"
#include "bookmarks/bookmarksserverviewseam.h"
#include "capturetestsupport.h"
#include "hotkeys/hotkeyset.h"
#include "hotkeys/serverviewhotkeys.h"
#include "foundation/settings/settingsdatabase.h"
#include "loopbackserver.h"
#include "options/optionsdialogbuilder.h"
#include "program/install.h"
#include "serverview.h"
#include "serverwire.h"
#include "soundsetup/capturesoundsetup.h"
#include "soundsetup/vadcontrol.h"
#include "ui_capturesoundsetup.h"
#include "widgets/profilemanager.h"
#include "wizardfixture.h"

namespace {

using wizardfixture::FixedIdentities;
using wizardfixture::newIdentity;

}  // namespace

class TstCaptureLive : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void voiceActivationApplySendsVoice();
    void voiceTestGivesTheDeviceBack();
    void voiceTestPlaysOnTheStoredDevice();
    void pushToTalkApplyDeactivatesInput();
    void renamedProfileFollowsEverywhere();

private:
    CaptureSoundSetupDialog* capturePage();
    int inputDeactivated(uint64 handler) const;

    QTemporaryDir m_config;
    QTemporaryDir m_files;
    wizardfixture::Doubles m_doubles;
    MainWindow* m_window = nullptr;
    servertabs::ServerViewManager* m_tabs = nullptr;
    std::unique_ptr<vmx::loopback::LoopbackServer> m_server;
    std::shared_ptr<FixedIdentities> m_identities = std::make_shared<FixedIdentities>();
    ServerView* m_view = nullptr;
};

void TstCaptureLive::initTestCase() {
    QVERIFY(m_config.isValid());
    const QString wav = m_files.filePath(QStringLiteral("loud.wav"));
    QVERIFY(capturetest::writeWav(wav, QList<double>(90, 0.4)));
    const QString capture = QStringLiteral("cap;period=480;file=") + wav;
    qputenv("VMX_CONFIG_DIR", QFile::encodeName(m_config.path()));
    qputenv("VMX_SOUND_FILE_PLAYBACK", "play;pace=fast");
    qputenv("VMX_SOUND_FILE_CAPTURE", capture.toUtf8());
    SettingsDatabase* settings = SettingsDatabase::instance();
    QVERIFY(settings != nullptr);
    QVERIFY(settings->setValue("Profiles", "DefaultCaptureProfile", "Default"));
    QVERIFY(settings->setValue("Profiles", "Capture/Default",
                               QStringLiteral("Mode=file\nDevice=") + capture + QStringLiteral("\nDeviceDisplayName=File capture")));
    QVERIFY(settings->setValue("Profiles", "Capture/Default/PreProcessing",
                               "vad=true\ncontinous_transmission=false\nvoiceactivation_level=50\ndenoise=false\nagc=false"));
    QVERIFY(settings->setValue("Profiles", "DefaultPlaybackProfile", "Default"));
    QVERIFY(settings->setValue("Profiles", "Playback/Default", "Mode=file\nDevice=play;pace=fast\nDeviceDisplayName=File playback"));

    m_window = wizardfixture::start(m_doubles, [](MainWindowSeams& seams) {
        program::installSoundSetup();
        seams.options = std::make_shared<OptionsDialogBuilder>();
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
    info.nickname = QStringLiteral("Talker");
    info.captureProfile = QStringLiteral("Default");
    info.playbackProfile = QStringLiteral("Default");
    uint64 handler = 0;
    QVERIFY(livetabs::connectTab(m_tabs, info, m_view, handler));
}

void TstCaptureLive::cleanupTestCase() {
    livetabs::disconnectAll(m_tabs);
    delete m_window;
    if (m_server) m_server->stop();
}

CaptureSoundSetupDialog* TstCaptureLive::capturePage() {
    QDialog* options = m_window->optionsDialog();
    return options ? options->findChild<CaptureSoundSetupDialog*>() : nullptr;
}

int TstCaptureLive::inputDeactivated(uint64 handler) const {
    int value = -1;
    vmxclient_getClientSelfVariableAsInt(handler, 10, &value);
    return value;
}

void TstCaptureLive::pushToTalkApplyDeactivatesInput() {
    CaptureSoundSetupDialog* page = capturePage();
    QVERIFY(page != nullptr);
    const uint64 h = m_view->getServerConnectionHandlerID();
    QCOMPARE(inputDeactivated(h), 0);
    page->form()->radioButtonPTT->setChecked(true);
    QVERIFY(page->hasChanged());
    QSignalSpy applied(page, &CaptureSoundSetupDialog::captureProfileChanged);
    page->apply();
    QCOMPARE(applied.count(), 1);
    // The tab applied the profile to its connection: the input is off until
    // the push-to-talk key is held. (The library keeps this property to
    // itself: it is not one of those its clientupdate sends.)
    QTRY_COMPARE_WITH_TIMEOUT(inputDeactivated(h), 1, 20000);
    char* vad = nullptr;
    QCOMPARE(vmxclient_getPreProcessorConfigValue(h, "vad", &vad), 0u);
    QCOMPARE(QByteArray(vad), QByteArrayLiteral("false"));
    vmxclient_freeMemory(vad);
}

void TstCaptureLive::voiceActivationApplySendsVoice() {
    CaptureSoundSetupDialog* page = capturePage();
    QVERIFY(page != nullptr);
    page->form()->radioButtonVAD->setChecked(true);
    page->form()->vadControl->setVadLevel(-50.0f);
    emit page->form()->vadControl->vadChanged();
    page->apply();
    const size_t before = m_server->countReceived(vmx::loopback::wire::kVoice, 0);

    QTRY_VERIFY_WITH_TIMEOUT(m_server->countReceived(vmx::loopback::wire::kVoice, 0) > before + 10, 30000);
}

void TstCaptureLive::voiceTestGivesTheDeviceBack() {
    CaptureSoundSetupDialog* page = capturePage();
    QVERIFY(page != nullptr);
    const uint64 tab = m_view->getServerConnectionHandlerID();
    QCOMPARE(m_tabs->activeCaptureHandlerID(), tab);
    page->form()->vadControl->setTestActive(true);
    const uint64 test = page->testHandlerId();
    QVERIFY(test != 0 && test != tab);
    page->form()->vadControl->setTestActive(false);
    QCOMPARE(page->testHandlerId(), 0u);
    // The tab's capture device is the active one again: its voice goes on.
    const size_t after = m_server->countReceived(vmx::loopback::wire::kVoice, 0);
    QTRY_VERIFY_WITH_TIMEOUT(m_server->countReceived(vmx::loopback::wire::kVoice, 0) > after + 10, 30000);
}

// The voice test plays on the default playback profile's device as it is
// stored, even one the library does not list: the program's checked read
// would have put the default device in its place (and written nothing
// different, so the user's choice would seem ignored).
void TstCaptureLive::voiceTestPlaysOnTheStoredDevice() {
    CaptureSoundSetupDialog* page = capturePage();
    QVERIFY(page != nullptr);
    SettingsDatabase* db = SettingsDatabase::instance();
    const QString before = db->getValue(QStringLiteral("Profiles"), QStringLiteral("Playback/Default")).toString();
    auto restore = qScopeGuard([db, before] {
        db->setValue(QStringLiteral("Profiles"), QStringLiteral("Playback/Default"), before);
    });
    const QString unlisted = QStringLiteral("play;pace=fast;frames=960");
    QVERIFY(db->setValue(QStringLiteral("Profiles"), QStringLiteral("Playback/Default"),
                         QStringLiteral("Mode=file\nDevice=") + unlisted +
                             QStringLiteral("\nDeviceDisplayName=File playback")));
    page->form()->vadControl->setTestActive(true);
    const uint64 test = page->testHandlerId();
    QVERIFY(test != 0);
    char* name = nullptr;
    int isDefault = 0;
    QCOMPARE(vmxclient_getCurrentPlaybackDeviceName(test, &name, &isDefault), 0u);
    const QString opened = QString::fromUtf8(name);
    vmxclient_freeMemory(name);
    page->form()->vadControl->setTestActive(false);
    QCOMPARE(opened, unlisted);
}

// Before, only the tab took the new name: the push-to-talk key still named
// "Default" and switched nothing, and the bookmarks opened a profile that no
// longer existed.
void TstCaptureLive::renamedProfileFollowsEverywhere() {
    SettingsDatabase* db = SettingsDatabase::instance();
    QVERIFY(db->setValue(QStringLiteral("Hotkeys"), QStringLiteral("Hotkeys/Keys"),
                         QStringLiteral("Event_Type=0\nEvent_EventIdentifier={a}\nEvent_Key1=F7\nAction_Type=320\n"
                                        "Action_Mode=Activate\nAction_Auto=true\nAction_Profile=Default\n"
                                        "ZZZ=---ENDMARKER---")));
    ServerViewSeams::current().bookmarks = std::make_shared<BookmarksServerViewSeam>();
    ServerViewSeams::current().hotkeys = std::make_shared<ServerViewHotkeys>(nullptr);
    QSignalSpy bookmarks(Bookmarks::instance(), &Bookmarks::profileRenamed);

    CaptureSoundSetupDialog* page = capturePage();
    QVERIFY(page != nullptr);
    QListWidget* list = page->form()->profileManager->findChild<QListWidget*>();
    QVERIFY(list != nullptr);
    const QList<QListWidgetItem*> items = list->findItems(QStringLiteral("Default"), Qt::MatchExactly);
    QCOMPARE(items.size(), 1);
    items.first()->setText(QStringLiteral("Mic"));

    QCOMPARE(m_view->getCaptureProfileName(), QStringLiteral("Mic"));
    HotkeySet keys;
    keys.loadProfile(QStringLiteral("Keys"));
    QCOMPARE(keys.allPairs().size(), 1);
    QCOMPARE(keys.allPairs().first().second->getValue(QStringLiteral("Profile")).toString(), QStringLiteral("Mic"));
    QVERIFY(!bookmarks.isEmpty());
    QCOMPARE(bookmarks.first(), QVariantList({QStringLiteral("Capture"), QStringLiteral("Default"), QStringLiteral("Mic")}));
}

int main(int argc, char** argv) {
    VMXApplication app(argc, argv);
    TstCaptureLive test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_capturelive.moc"
