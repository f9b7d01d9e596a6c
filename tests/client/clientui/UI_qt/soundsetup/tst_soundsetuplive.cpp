// The sound setup as the program wires it, end to end: the real main window
// with the program's sound setup installed (profiles behind the window's and
// the tabs' seams, the options window's Playback row), two server tabs on a
// loopback server through the real library and its file backend. Applying
// the Playback page reaches the tabs' connections (read back from the
// library); deleting a profile both tabs use moves them to the default,
// removes it from the hotkeys and the Hotkeys page shows that; start-up
// makes the default profiles.

#include <QComboBox>
#include <QDialog>
#include <QTemporaryDir>
#include <QTableWidget>
#include <QtTest>

#include <memory>

#include "foundation/settings/settingsdatabase.h"
#include "foundation/uilog.h"
#include "loopbackserver.h"
#include "bookmarks/bookmarksmanager.h"
#include "options/optionsdialogbuilder.h"
#include "soundsetup/capturesoundsetup.h"
#include "program/install.h"
#include "serverview.h"
#include "soundsetup/playbacksoundsetup.h"
#include "hotkeys/setup/hotkeyssetup.h"
#include "widgets/dbslider.h"
#include "widgets/profilemanager.h"
#include "wizardfixture.h"

namespace {

using wizardfixture::FixedIdentities;
using wizardfixture::newIdentity;

float playbackValue(uint64 handler, const char* key) {
    float value = -1000.0f;
    if (vmxclient_getPlaybackConfigValueAsFloat(handler, key, &value) != 0) return -2000.0f;
    return value;
}

// The library keeps a volume as a factor and gives its decibels back
// computed from that factor, so a set -3 dB can read back a rounding step
// off. A wait compares the way QCOMPARE does (fuzzily): with == it would
// never hold and run out its bound before the QCOMPARE after it passed.
bool playbackValueIs(uint64 handler, const char* key, float expected) {
    const float value = playbackValue(handler, key);
    return value == expected || qFuzzyCompare(value, expected);
}

const QString kMusicHotkey =
    QStringLiteral("Event_Type=1\nEvent_KeyIdentifier1=Keyboard71\nEvent_Mode=Down\n"
                   "Event_EventIdentifier={3a7e8c1e-0000-4000-8000-000000000001}\nAction_Type=288\n"
                   "Action_Mode=Set\nAction_Profile=Music\nZZZ=---ENDMARKER---");

}  // namespace

class TstSoundSetupLive : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void startUpMadeTheDefaults();
    void tabsOpenTheirProfiles();
    void playbackApplyReachesTheTab();
    void bookmarkOffersEveryProfile();
    void deleteProfileTwoTabsUse();
    void startUpWithProfilesButNoDefault();

private:
    ServerView* connectTab(const QString& nickname, const QString& playbackProfile);
    PlaybackSoundSetupDialog* playbackPage();

    QTemporaryDir m_config;
    wizardfixture::Doubles m_doubles;
    MainWindow* m_window = nullptr;
    servertabs::ServerViewManager* m_tabs = nullptr;
    std::unique_ptr<vmx::loopback::LoopbackServer> m_server;
    std::shared_ptr<FixedIdentities> m_identities = std::make_shared<FixedIdentities>();
    ServerView* m_first = nullptr;
    ServerView* m_second = nullptr;
};

void TstSoundSetupLive::initTestCase() {
    QVERIFY(m_config.isValid());
    qputenv("VMX_CONFIG_DIR", QFile::encodeName(m_config.path()));
    qputenv("VMX_SOUND_FILE_PLAYBACK", "play;pace=fast");
    SettingsDatabase* settings = SettingsDatabase::instance();
    QVERIFY(settings != nullptr);
    // Playback profiles only; capture and hotkey defaults come from the
    // start-up. The hotkey profile switches to "Music".
    QVERIFY(settings->setValue("Profiles", "DefaultPlaybackProfile", "Default"));
    QVERIFY(settings->setValue("Profiles", "Playback/Default", "Mode=file\nDevice=play;pace=fast\nDeviceDisplayName=File playback"));
    QVERIFY(settings->setValue("Profiles", "Playback/Music",
                               "Mode=file\nDevice=play;pace=fast\nDeviceDisplayName=File playback\nVolumeModifier=-3"));
    QVERIFY(settings->setValue("Hotkeys", "Hotkeys/Keys", kMusicHotkey));

    m_window = wizardfixture::start(m_doubles, [](MainWindowSeams& seams) {
        program::installSoundSetup();
        seams.options = std::make_shared<OptionsDialogBuilder>();
    });
    QVERIFY(m_window != nullptr);
    // The stand-in identities of the tabs get a real identity once the
    // window has started the library.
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
    m_first = connectTab("First", "Music");
    QVERIFY(m_first != nullptr);
    m_second = connectTab("Second", "Music");
    QVERIFY(m_second != nullptr);
}

ServerView* TstSoundSetupLive::connectTab(const QString& nickname, const QString& playbackProfile) {
    ConnectInfo info;
    info.address = QStringLiteral("127.0.0.1");
    info.port = m_server->port();
    info.nickname = nickname;
    info.playbackProfile = playbackProfile;
    info.captureProfile = ProfileManager::getDefaultProfile("Capture");
    info.hotkeyProfile = QStringLiteral("Keys");
    ServerView* view = nullptr;
    uint64 handler = 0;
    return livetabs::connectTab(m_tabs, info, view, handler) ? view : nullptr;
}

void TstSoundSetupLive::cleanupTestCase() {
    livetabs::disconnectAll(m_tabs);
    delete m_window;
    if (m_server) m_server->stop();
}

PlaybackSoundSetupDialog* TstSoundSetupLive::playbackPage() {
    QDialog* options = m_window->optionsDialog();
    return options ? options->findChild<PlaybackSoundSetupDialog*>() : nullptr;
}

// The window's start-up found no capture and no hotkey default and made
// them; the stored playback default stayed.
void TstSoundSetupLive::startUpMadeTheDefaults() {
    QCOMPARE(ProfileManager::getDefaultProfile("Capture"), QStringLiteral("Default"));
    QVERIFY(SettingsDatabase::instance()->exists("Profiles", "Capture/Default"));
    QCOMPARE(ProfileManager::getDefaultProfile("Hotkeys"), QStringLiteral("Default"));
    QVERIFY(SettingsDatabase::instance()->exists("Hotkeys", "Hotkeys/Default"));
    QCOMPARE(ProfileManager::getDefaultProfile("Playback"), QStringLiteral("Default"));
    QCOMPARE(ProfileManager::getProfileNames("Playback"), (QStringList{"Default", "Music"}));
}

// Every tab opened its devices from the real record: the file device, and
// the profile's voice volume at the library.
void TstSoundSetupLive::tabsOpenTheirProfiles() {
    for (ServerView* view : {m_first, m_second}) {
        const uint64 handler = view->getServerConnectionHandlerID();
        QCOMPARE(view->getPlaybackProfileName(), QStringLiteral("Music"));
        QTRY_VERIFY_WITH_TIMEOUT(playbackValueIs(handler, "volume_modifier", -3.0f), 10000);
        QCOMPARE(playbackValue(handler, "volume_modifier"), -3.0f);
        char* device = nullptr;
        int isDefault = 0;
        QCOMPARE(vmxclient_getCurrentPlaybackDeviceName(handler, &device, &isDefault), 0u);
        QCOMPARE(QString::fromUtf8(device), QStringLiteral("play;pace=fast"));
        vmxclient_freeMemory(device);
    }
}

void TstSoundSetupLive::playbackApplyReachesTheTab() {
    PlaybackSoundSetupDialog* page = playbackPage();
    QVERIFY(page != nullptr);
    QVERIFY(page->getProfileManager()->setCurrentProfile("Music"));
    QCOMPARE(page->playbackVolumeFactorSlider->decibel(), -3.0f);
    page->playbackVolumeFactorSlider->setDecibel(4.5f);
    page->playbackVolumeFactorDbWaveSlider->setDecibel(-12.0f);
    QVERIFY(page->hasChanged());
    page->apply();
    for (ServerView* view : {m_first, m_second}) {
        const uint64 handler = view->getServerConnectionHandlerID();
        QTRY_VERIFY_WITH_TIMEOUT(playbackValueIs(handler, "volume_modifier", 4.5f), 10000);
        QCOMPARE(playbackValue(handler, "volume_modifier"), 4.5f);
    }
    QVERIFY(playbackValue(m_first->getServerConnectionHandlerID(), "volume_factor_wave") > -2000.0f);
}

// A bookmark can name any stored capture, playback and hotkey profile: the
// manager's boxes list every one of them after "None", the default first,
// not only the default profile.
void TstSoundSetupLive::bookmarkOffersEveryProfile() {
    CaptureSoundSetupDialog::onCreateProfileWithDefaultSettings(QStringLiteral("Talk"));
    {
        BookmarksManager manager;
        const struct {
            const char* box;
            const char* kind;
            const char* other;
        } rows[] = {{"captureComboBox", "Capture", "Talk"},
                    {"playbackComboBox", "Playback", "Music"},
                    {"hotkeyComboBox", "Hotkeys", "Keys"}};
        for (const auto& row : rows) {
            QComboBox* box = manager.findChild<QComboBox*>(QLatin1String(row.box));
            QVERIFY2(box, row.box);
            const QStringList names = ProfileManager::getProfileNames(QLatin1String(row.kind));
            QVERIFY2(names.size() >= 2 && names.contains(QLatin1String(row.other)), qPrintable(names.join(',')));
            QStringList shown;
            for (int i = 1; i < box->count(); ++i) shown << box->itemText(i);
            QCOMPARE(shown, names);
        }
    }
    SettingsDatabase::instance()->remove("Profiles", "Capture/Talk");
    SettingsDatabase::instance()->remove("Profiles", "Capture/Talk/PreProcessing");
}

void TstSoundSetupLive::deleteProfileTwoTabsUse() {
    PlaybackSoundSetupDialog* page = playbackPage();
    QVERIFY(page != nullptr);
    auto* hotkeysPage = page->window()->findChild<HotkeysSetup*>();
    QVERIFY(hotkeysPage != nullptr);
    QVERIFY(hotkeysPage->getProfileManager()->setCurrentProfile("Keys"));
    QCOMPARE(hotkeysPage->hotkeyTableWidget->rowCount(), 1);

    QVERIFY(page->getProfileManager()->setCurrentProfile("Music"));
    page->getProfileManager()->setFormChanged(false);
    m_doubles.prompts.asked.clear();
    m_doubles.prompts.answers = {QMessageBox::Yes};
    page->getProfileManager()->onDeleteProfile();
    QCOMPARE(m_doubles.prompts.asked.size(), 1);
    QCOMPARE(m_doubles.prompts.asked.first().title, QStringLiteral("Delete Hotkeys..."));
    QCOMPARE(m_doubles.prompts.asked.first().text,
             QStringLiteral("Playback Profile <strong>\"Music\"</strong> has been deleted.<p>Do you want to delete "
                            "every Hotkey assigned to this profile as well?</p>"));
    QCOMPARE(m_doubles.prompts.asked.first().defaultButton, QMessageBox::Yes);

    QVERIFY(!SettingsDatabase::instance()->exists("Profiles", "Playback/Music"));
    QCOMPARE(m_first->getPlaybackProfileName(), QStringLiteral("Default"));
    QCOMPARE(m_second->getPlaybackProfileName(), QStringLiteral("Default"));
    QTRY_VERIFY_WITH_TIMEOUT(playbackValueIs(m_first->getServerConnectionHandlerID(), "volume_modifier", 0.0f), 10000);
    QCOMPARE(playbackValue(m_first->getServerConnectionHandlerID(), "volume_modifier"), 0.0f);
    QVERIFY(!SettingsDatabase::instance()->getValue("Hotkeys", "Hotkeys/Keys").toString().contains("Action_Profile=Music"));
    // The open Hotkeys page shows the profile without that hotkey.
    QCOMPARE(hotkeysPage->hotkeyTableWidget->rowCount(), 0);
    QCOMPARE(page->getProfileManager()->currentProfile(), QStringLiteral("Default"));
    QCOMPARE(ProfileManager::getProfileNames("Playback"), QStringList{"Default"});
}

// Profiles stored but no default recorded: the start-up's unique name is a
// stored one. Its creation is refused with an error line (not the end of
// the process) and that stored profile becomes the default.
void TstSoundSetupLive::startUpWithProfilesButNoDefault() {
    SettingsDatabase* settings = SettingsDatabase::instance();
    QVERIFY(settings->setValue("Profiles", "Playback/Default", "VolumeModifier=7"));
    QVERIFY(settings->remove("Profiles", "DefaultPlaybackProfile"));
    QCOMPARE(ProfileManager::getProfileNames("Playback"), QStringList{});
    QList<QPair<int, QString>> lines;
    uilog::setObserverForTesting([&lines](int level, const QString& text, const QString&) { lines.append({level, text}); });
    ProfileSeam& profiles = *MainWindowSeams::current().profiles;
    QVERIFY(!profiles.hasDefaultProfile("Playback"));
    profiles.createDefaultProfile("Playback", "Default");
    uilog::setObserverForTesting({});
    bool errorLine = false;
    for (const auto& [level, text] : lines)
        errorLine = errorLine || (level == LogLevel_ERROR && text.startsWith("Assertion \"profiles.indexOf("));
    QVERIFY(errorLine);
    QCOMPARE(settings->getValue("Profiles", "Playback/Default").toString(), QStringLiteral("VolumeModifier=7"));
    QCOMPARE(ProfileManager::getDefaultProfile("Playback"), QStringLiteral("Default"));
    QCOMPARE(ProfileManager::getProfileNames("Playback"), QStringList{"Default"});
}

int main(int argc, char** argv) {
    VMXApplication app(argc, argv);
    TstSoundSetupLive test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_soundsetuplive.moc"
