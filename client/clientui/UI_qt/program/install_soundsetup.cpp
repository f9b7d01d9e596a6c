// The sound setup: the stored profiles behind the main window's profile
// seam (start-up creates each kind's default profile) and behind the server
// view's sound seam (every tab opens its devices from the real profile
// records), the Playback and Capture pages of the options window with
// their signals wired to the server tabs, the master volume and the
// notifications, and the create-profile dialog of the profile list.
#include "program/install.h"

#include <QDialog>
#include <QPointer>

#include "bookmarks/createprofiledialog.h"
#include "hotkeys/hotkeyprofilenames.h"
#include "options/optionssoundpages.h"
#include "serverview/seams/serverviewseams.h"
#include "serverview/seams/svsoundsetup.h"
#include "servertabs/serverviewmanager.h"
#include "shell/mainwindow.h"
#include "shell/messagedialog.h"
#include "shell/seams/mainwindowseams.h"
#include "soundsetup/capturesoundsetup.h"
#include "soundsetup/playbacksoundsetup.h"
#include "ui_capturesoundsetup.h"
#include "soundsetup/setupwizard.h"
#include "soundsetup/soundtesthotkeys.h"
#include "widgets/dialogprompts.h"
#include "widgets/profilemanager.h"

namespace program {

namespace {

// The kind names that callers pass in and that ProfileManager is asked with. They are compared
// exactly, including upper and lower case.
const QString kCapture = QStringLiteral("Capture");
const QString kPlayback = QStringLiteral("Playback");
const QString kHotkeys = QStringLiteral("Hotkeys");

// Creates a kind's profile with its built-in settings.
void createProfile(const QString& kind, const QString& name) {
    // A kind that matches none of the three creates nothing: "capture" in lower case, for example,
    // passes through all the tests.
    if (kind == kCapture)
        CaptureSoundSetupDialog::onCreateProfileWithDefaultSettings(name);
    else if (kind == kPlayback)
        PlaybackSoundSetupDialog::onCreateProfileWithDefaultSettings(name);
    else if (kind == kHotkeys)
        HotkeyProfileNames::createEmptyProfile(name);
}

// The main window's profile seam. It stores nothing itself, so the answers follow what
// ProfileManager reports at the time of the call.
class SoundSetupProfiles : public ProfileSeam {
public:
    QString getDefaultProfile(const QString& kind) const override { return ProfileManager::getDefaultProfile(kind); }
    bool hasDefaultProfile(const QString& kind) const override { return ProfileManager::readDefaultProfile(kind); }
    QStringList getProfileNames(const QString& kind) const override { return ProfileManager::getProfileNames(kind); }
    // With profiles stored but no default recorded the unique name is one
    // of them: its creation is refused (logged) and that stored profile
    // becomes the default.
    void createDefaultProfile(const QString& kind, const QString& name) override {
        // Both later steps use the name returned here and not the one asked for, so the recorded
        // default is the very name that createProfile was given.
        const QString unique = ProfileManager::getUniqueProfileName(kind, name);
        createProfile(kind, unique);
        ProfileManager::setDefaultProfile(kind, unique);
    }
};

// Copies a stored capture record into the server view's own type, field by field. A setting added
// to both types has to be added here too, or the tabs will see just its initial value. The
// push-to-talk fields have different names on the two sides, such as delayPtt and delayPushToTalk.
SvCaptureProfile toSeam(const CaptureProfileSettings& record) {
    SvCaptureProfile p;
    p.name = record.name;
    p.vad = record.vad;
    p.continuousTransmission = record.continuousTransmission;
    p.echoReduction = record.echoReduction;
    p.echoReductionDb = record.echoReductionDb;
    p.mode = record.mode;
    p.device = record.device;
    p.deviceDisplayName = record.deviceDisplayName;
    p.denoise = record.denoise;
    p.voiceActivationLevel = record.voiceActivationLevel;
    p.agc = record.agc;
    p.echoCancellation = record.echoCancellation;
    p.delayPushToTalk = record.delayPtt;
    p.delayPushToTalkMs = record.delayPttMsecs;
    p.vadOverPushToTalk = record.vadOverPtt;
    return p;
}

// The server view's sound seam. Each read builds a fresh record, fills in the profile's name, lets
// the setup dialog's static reader complete it and copies it out; nothing is cached between calls.
class SoundSetupRecords : public SvSoundSetup {
public:
    // The transmission switches only: no device is checked.
    SvCaptureProfile loadCaptureProfile(const QString& name) const override {
        CaptureProfileSettings record;
        // An empty name stands for the default profile in this method only; the other readers use
        // the name as given. The name is copied out with the rest, so the caller can see which
        // profile was loaded.
        record.name = name.isEmpty() ? ProfileManager::getDefaultProfile(kCapture) : name;
        CaptureSoundSetupDialog::readCaptureProfile(record, true);
        return toSeam(record);
    }
    bool readCaptureProfile(SvCaptureProfile& profile) const override {
        CaptureProfileSettings record;
        record.name = profile.name;
        // Here the device is checked, unlike in loadCaptureProfile. The caller's profile is
        // overwritten whatever the outcome, so only the return value tells whether it is usable.
        const bool usable = CaptureSoundSetupDialog::readCaptureProfile(record, false);
        profile = toSeam(record);
        return usable;
    }
    QStringList getProfileNames(const QString& kind) const override { return ProfileManager::getProfileNames(kind); }
    QString getDefaultProfile(const QString& kind) const override { return ProfileManager::getDefaultProfile(kind); }
    bool readPlaybackProfile(SvPlaybackProfile& profile) const override { return readPlayback(profile, false); }
    bool readPlaybackProfileUnvalidated(SvPlaybackProfile& profile) const override {
        return readPlayback(profile, true);
    }
    // Shared by the two playback readers, which differ only in whether the device is validated.
    // Unlike the capture side it writes single fields into the caller's profile, so the name stays
    // as passed in. The fields are written even when the result is false.
    static bool readPlayback(SvPlaybackProfile& profile, bool noValidation) {
        PlaybackProfileSettings record;
        record.name = profile.name;
        const bool usable = PlaybackSoundSetupDialog::readPlaybackProfile(record, noValidation);
        profile.mode = record.mode;
        profile.device = record.device;
        profile.deviceDisplayName = record.deviceDisplayName;
        profile.volumeModifier = record.volumeModifier;
        profile.volumeFactorWaveDb = record.volumeFactorWaveDb;
        profile.playMicClicksOnOwn = record.playMicClicksOnOwn;
        profile.playMicClicksOnOthers = record.playMicClicksOnOthers;
        profile.monoSpeakerDestination = record.monoSoundExpansion;
        return usable;
    }
};

// Builds the two sound pages for the options window and connects them to the rest of the program.
// The window later hands the pages back as plain AbstractOptionsPage pointers, so the other
// methods first find out by a cast which page they got.
class SoundSetupPages : public OptionsSoundPages {
public:
    AbstractOptionsPage* createPlaybackPage(QWidget* dialog, MainWindow* window) override {
        auto* page = new PlaybackSoundSetupDialog(dialog, window);
        MainWindowSeams& seams = MainWindowSeams::current();
        // The slots belong to the concrete tab manager, so the window's manager is cast to that
        // class. With no window, or another kind of manager, the page is still made but no tab
        // hears of its changes.
        if (auto* tabs = window ? qobject_cast<servertabs::ServerViewManager*>(window->serverViewManager()) : nullptr) {
            QObject::connect(page, &PlaybackSoundSetupDialog::playbackProfileChanged, tabs,
                             &servertabs::ServerViewManager::onPlaybackProfileChanged);
            // A rename is reported by the profile list inside the page, not by the page itself,
            // and so needs a connection of its own.
            QObject::connect(page->getProfileManager(), &ProfileManager::itemRenamed, tabs,
                             &servertabs::ServerViewManager::onPlaybackProfileRenamed);
        }
        // The seam is looked up once, when the page is made, so a seam set later does not reach
        // this page. The lambda's shared pointer keeps the seam alive for as long as the
        // connection lasts, which is until the page is destroyed.
        if (std::shared_ptr<MasterVolumeSeam> volume = seams.masterVolume) {
            QObject::connect(page, &PlaybackSoundSetupDialog::playbackSliderValueChanged, page,
                             [volume](float decibel, const QString& profile) {
                                 volume->onPlaybackSliderValueChanged(decibel, profile);
                             });
            // This is the opposite direction, from the main volume slider to the page. The
            // listener is held by the volume seam and might be called after the options window has
            // deleted the page, so it checks a guarded pointer.
            QPointer<PlaybackSoundSetupDialog> shown(page);
            volume->addMainSliderListener(page, [shown](float decibel, const QString& profile) {
                if (shown) shown->onMainSliderValueChanged(decibel, profile);
            });
        }
        if (std::shared_ptr<NotificationsSeam> notifications = seams.notifications) {
            QObject::connect(page, &PlaybackSoundSetupDialog::playbackSoundpackVolumeChanged, page,
                             [notifications](float decibel) { notifications->onPlaybackSoundpackVolumeChanged(decibel); });
        }
        return page;
    }

    AbstractOptionsPage* createCapturePage(QWidget* dialog, MainWindow* window) override {
        // The capture page takes the tab manager in its constructor, so it is looked up before the
        // page is made. It may be null, and then the page is left unconnected.
        auto* tabs = window ? qobject_cast<servertabs::ServerViewManager*>(window->serverViewManager()) : nullptr;
        auto* page = new CaptureSoundSetupDialog(dialog, tabs, window);
        if (tabs) {
            QObject::connect(page, &CaptureSoundSetupDialog::captureProfileChanged, tabs,
                             &servertabs::ServerViewManager::onCaptureProfileChanged);
            QObject::connect(page->form()->profileManager, &ProfileManager::itemRenamed, tabs,
                             &servertabs::ServerViewManager::onCaptureProfileRenamed);
        }
        return page;
    }

    bool confirmStopVoiceTest(AbstractOptionsPage* page, bool force) override {
        auto* capture = qobject_cast<CaptureSoundSetupDialog*>(page);
        // True means that the caller may go on. A page that is not the capture page, or a null
        // one, has no voice test to ask about: for the playback page the cast gives null and the
        // answer is true.
        return !capture || capture->confirmStopVoiceTest(force);
    }

    void stopTestSound(AbstractOptionsPage* page) override {
        if (auto* playback = qobject_cast<PlaybackSoundSetupDialog*>(page)) playback->stopTestSound();
    }

    void setCurrentProfile(AbstractOptionsPage* page, const QString& profile) override {
        // The playback page is switched through its profile list, the capture page through its own
        // method. A page of another kind is left alone.
        if (auto* playback = qobject_cast<PlaybackSoundSetupDialog*>(page))
            playback->getProfileManager()->setCurrentProfile(profile);
        else if (auto* capture = qobject_cast<CaptureSoundSetupDialog*>(page))
            capture->setCurrentProfile(profile);
    }
};

// The bookmarks subsystem's dialog asks for the name of a new profile.
bool askNewProfile(QWidget* parent, const QStringList& names, QString* name, bool* copy, int* copyRow) {
    // The dialog runs its own event loop, in which the parent may be destroyed and take the dialog
    // with it. The guarded pointer shows this afterwards, and the question then counts as
    // cancelled.
    QPointer<CreateProfileDialog> dialog = new CreateProfileDialog(parent, names);
    const int result = DialogPrompts::current().exec(dialog);
    if (!dialog) return false;
    const bool accepted = result == QDialog::Accepted;
    // The values are read before the dialog is deleted. On a cancelled dialog the three targets
    // keep what they had; on an accepted one they are written through, so they must not be null.
    if (accepted) dialog->getValues(*name, *copy, *copyRow);
    // Closing the dialog does not delete it, and otherwise it would stay with its parent until
    // that is destroyed.
    delete dialog;
    return accepted;
}

// After the device notice reset profiles to the default device, the sound
// pages of an open options window show the reset records: each reloads
// its settings and selects the profile.
void reloadResetProfiles(const QString& playback, const QString& capture) {
    MainWindow* window = MainWindow::running();
    // Without a visible options window there is no page to bring up to date.
    if (window == nullptr || !window->isOptionsDialogVisible()) return;
    QDialog* options = window->optionsDialog();
    if (options == nullptr) return;
    // An empty name means there is nothing to reload for that kind. With playback "A" and an empty
    // capture name, only the playback page is restored and set to "A".
    if (!playback.isEmpty()) {
        // The pages are found by class and object name. If a page's object name changes, the
        // search comes back empty and the page silently keeps its old display.
        for (auto* page : options->findChildren<PlaybackSoundSetupDialog*>(QStringLiteral("playbackSoundSetupDialog"))) {
            // The settings are reloaded before the profile is selected, so that the reload cannot
            // replace the selection.
            page->restore();
            page->getProfileManager()->setCurrentProfile(playback);
        }
    }
    if (!capture.isEmpty()) {
        for (auto* page : options->findChildren<CaptureSoundSetupDialog*>(QStringLiteral("captureSoundSetupDialog"))) {
            page->restore();
            page->setCurrentProfile(capture);
        }
    }
}

}  // namespace

// Puts the stored sound profiles behind the seams of the window and the tabs, and hooks in the
// pages and dialogs above. The two hooks set on ProfileManager and MsgDialog are plain functions
// without state, so nothing has to be kept alive for them.
void installSoundSetup() {
    MainWindowSeams::current().profiles = std::make_shared<SoundSetupProfiles>();
    ServerViewSeams::current().soundSetup = std::make_shared<SoundSetupRecords>();
    OptionsSoundPages::setCurrent(std::make_shared<SoundSetupPages>());
    ProfileManager::setCreateProfilePrompt(&askNewProfile);
    MsgDialog::setProfilesResetHandler(&reloadResetProfiles);
    // The setup wizard behind the window's seam; while it or a voice test
    // runs, its hotkey set is bound beside the tabs' own.
    MainWindowSeams::current().makeSetupWizard = [](QWidget* window, bool firstStart) -> QDialog* {
        // The wizard is returned as a bare pointer and not shown here; running it is up to the
        // caller.
        return new SetupWizard(window, firstStart);
    };
    // The function itself is passed, not its result, so the tab manager can ask for the sets that
    // are active at the moment it needs them.
    servertabs::ServerViewManager::setExtraHotkeySets(&soundtesthotkeys::active);
}

}  // namespace program
