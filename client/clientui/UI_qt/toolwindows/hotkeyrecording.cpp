/*
 * Turns a finished key recording into stored hotkeys. Control enters at onDoneRecording, which
 * keeps the recorded keys on the button, settles which hotkey profiles are meant and calls one set
 * or remove routine for each. Such a routine works on storage, not on shared objects: it loads the
 * profile into its own HotkeySet, changes and saves it, and only then updates the button and the
 * window. The button carries the keys, action name and device parameters between the steps.
 */
#include "toolwindows/hotkeyrecording.h"

#include <QPointer>

#include <algorithm>

#include "foundation/uilog.h"
#include "hotkeys/event.h"
#include "hotkeys/hotkeymsgdialog.h"
#include "hotkeys/hotkeyset.h"
#include "hotkeys/setup/hotkeyenvironment.h"
#include "hotkeys/setup/hotkeypushbutton.h"
#include "shell/action.h"
#include "shell/mainwindow.h"
#include "shell/seams/serverviewmanager.h"
#include "widgets/dialogprompts.h"
#include "widgets/profilemanager.h"

namespace {

// Literal, untranslated strings: the action names are compared with the button's actionName and
// the other two are written into the stored records, so a changed spelling would no longer match.
const QString kPushToTalk = QStringLiteral("Push-To-Talk");
const QString kSpeaker = QStringLiteral("Speaker");
const QString kMode = QStringLiteral("Mode");
const QString kTrue = QStringLiteral("true");
// The recording belongs to the hotkey push button: its broken invariants
// are reported under the button's source name, as the button's own are.
constexpr const char* kAssertionSource = "client/clientui/UI_qt/tools/hotkeypushbutton";

// The whole list is compared, so ESC alone clears the hotkey, while a combination that merely
// contains ESC is recorded like any other.
bool isClearing(const HotkeyPushButton* button) {
    return button->recordedKeyNames() == QStringList{QStringLiteral("ESC")};
}

// A null event and an event without keys both give an empty string, so callers need one test for
// "no keys bound here".
QString keysText(const Event* event) {
    return event ? event->getKeyList().join(QStringLiteral(" + ")) : QString();
}

// The recorded keys as one event's parameters. With the two lists of
// different lengths (logged by the caller) only the keys that have both an
// identifier and a name are written: a half-described key cannot fire.
Event* recordedEvent(const HotkeyPushButton* button, const QString& mode) {
    auto* event = new Event(1);
    event->setValue(kMode, mode);
    const QStringList& keys = button->recordedKeys();
    const QStringList& names = button->recordedKeyNames();
    // With three identifiers and two names, for example, count is 2 and the third identifier is
    // dropped.
    const qsizetype count = std::min(keys.size(), names.size());
    for (qsizetype i = 0; i < count; ++i) {
        // The numbering starts at 1: two keys are written as KeyIdentifier1, Key1, KeyIdentifier2
        // and Key2.
        const QString number = QString::number(i + 1);
        event->setValue(QStringLiteral("KeyIdentifier") + number, keys.at(i));
        event->setValue(QStringLiteral("Key") + number, names.at(i));
    }
    return event;
}

Action* pushToTalkAction(const HotkeyPushButton* button, const QString& mode, const QString& captureProfile,
                         const QString& description) {
    auto* action = new Action(320);
    action->setValue(kMode, mode);
    action->setValue(QStringLiteral("Profile"), captureProfile);
    action->setValue(QStringLiteral("Auto"), kTrue);
    action->setValue(QStringLiteral("Description"), description);
    button->setDeviceParameters(action);
    return action;
}

// Emptying the set first lets a caller load twice into the same set without mixing old and new
// records. Pointers found in the set before this call must not be used after it.
void loadInto(HotkeySet& set, const QString& profile) {
    set.clear();
    set.loadProfile(profile);
}

}  // namespace

QString HotkeyRecording::captureProfile(const HotkeyPushButton* button) {
    if (HotkeyPushButton::CaptureProfiles* profiles = button->captureProfileManager())
        return profiles->currentProfile();
    return ProfileManager::getDefaultProfile(QStringLiteral("Capture"));
}

void HotkeyRecording::onDoneRecording(HotkeyPushButton* button) {
    if (!button) return;
    // A mismatch is only reported; the recording still goes ahead, and recordedEvent later cuts
    // both lists to the shorter length.
    if (button->resultKeys().size() != button->resultKeyNames().size())
        uilog::assertionAt(QStringLiteral("keys.size() == keyNames.size()"), kAssertionSource, __LINE__);
    // ESC on a button without a hotkey: there is nothing to clear.
    if (button->resultKeyNames() == QStringList{QStringLiteral("ESC")} &&
        button->text() == HotkeyPushButton::tr("No Hotkey Assigned"))
        return;
    if (button->resultKeys().isEmpty()) return;
    // isClearing and recordedEvent read the recorded lists, not the result lists checked above, so
    // this call has to come before them.
    button->keepResult();
    const bool clearing = isClearing(button);

    const QString capture = captureProfile(button);
    const QString hotkeysKind = QStringLiteral("Hotkeys");
    // The setup wizard works on the default profile alone, so its list has one entry and the
    // question below is never asked there.
    QStringList profiles = button->isSetupWizard() ? QStringList{ProfileManager::getDefaultProfile(hotkeysKind)}
                                                   : ProfileManager::getProfileNames(hotkeysKind);
    if (profiles.size() > 1) {
        QPointer<HotkeyPushButton> alive(button);
        QPointer<HotkeyMsgDialog> question = new HotkeyMsgDialog(button, clearing, QString());
        const int result = DialogPrompts::current().exec(question);
        // The page may have gone away with the button while the question
        // was open; then there is no button left to store for.
        if (!alive) return;
        // The choice is read before the dialog is deleted; the guarded pointer covers a dialog
        // that has already gone, which counts as an empty choice.
        const QString chosen = question ? question->selectedProfile() : QString();
        delete question.data();
        if (result != QDialog::Accepted) return;
        button->setChosenProfile(chosen);
        // An empty choice stands for all profiles: with profiles A and B, choosing B leaves only
        // B, while an empty choice stores to both.
        profiles = chosen.isEmpty() ? ProfileManager::getProfileNames(hotkeysKind) : QStringList{chosen};
    }

    const QString action = button->actionName();
    for (const QString& profile : std::as_const(profiles)) {
        if (clearing) {
            if (action == kPushToTalk)
                removePushToTalkHotkey(button, profile, capture);
            else
                button->removeToggleHotkey(profile, capture);
        } else {
            // Every action other than Push-To-Talk takes the toggle route.
            if (action == kPushToTalk)
                setPushToTalkHotkey(button, profile, capture);
            else
                setToggleHotkey(button, action, profile, capture);
        }
    }
}

void HotkeyRecording::setPushToTalkHotkey(HotkeyPushButton* button, const QString& hotkeyProfile,
                                          const QString& captureProfile) {
    HotkeySet set;
    loadInto(set, hotkeyProfile);
    const Event* existing =
        set.findHotkeysForAction(button->actionName(), captureProfile, QStringLiteral("Down"), false);
    // The removal loads, changes and saves the profile through a set of its own, so the local set
    // is out of date afterwards. Without the reload that follows, saving the local set would bring
    // the removed pairs back.
    if (!keysText(existing).isEmpty()) removePushToTalkHotkey(button, hotkeyProfile, captureProfile);
    loadInto(set, hotkeyProfile);

    set.add(recordedEvent(button, QStringLiteral("Down")),
            pushToTalkAction(button, QStringLiteral("Activate"), captureProfile,
                             QStringLiteral("Activate Push-to-Talk")));
    set.add(recordedEvent(button, QStringLiteral("Up")),
            pushToTalkAction(button, QStringLiteral("Deactivate"), captureProfile,
                             QStringLiteral("Deactivate Push-to-Talk")));
    // Saving comes before refresh, because the tabs reload their profiles there and would
    // otherwise miss the new pairs.
    set.saveProfile(hotkeyProfile);

    button->updateText(kPushToTalk);
    emit button->buttonTextChanged();
    refresh(button);
}

void HotkeyRecording::setToggleHotkey(HotkeyPushButton* button, const QString& action,
                                      const QString& hotkeyProfile, const QString& captureProfile) {
    HotkeySet set;
    loadInto(set, hotkeyProfile);
    if (const Action* existing =
            set.findHotkeysForActionOrWhisper(button->actionName(), captureProfile, QStringLiteral("Toggle"), true)) {
        // The lookup yields an action, so its event has to be found through the set before its
        // keys can be tested. A toggle whose event is missing or has no keys is not removed.
        if (!keysText(HotkeySet::findEventForAction(&set, existing)).isEmpty())
            button->removeToggleHotkey(hotkeyProfile, captureProfile);
    }
    // Needed for the same reason as in setPushToTalkHotkey: the removal has changed the stored
    // profile behind this set.
    loadInto(set, hotkeyProfile);

    const bool speaker = action == kSpeaker;
    // Only the exact name "Speaker" selects the speaker action and its description; any other name
    // gets the microphone one.
    auto* toggle = new Action(speaker ? 64 : 48);
    toggle->setValue(kMode, QStringLiteral("Toggle"));
    toggle->setValue(QStringLiteral("Description"),
                     speaker ? QStringLiteral("Toggle Speaker Mute") : QStringLiteral("Toggle Microphone Mute"));
    button->setDeviceParameters(toggle);
    // One pair on key press is enough, since a toggle does nothing on release.
    set.add(recordedEvent(button, QStringLiteral("Down")), toggle);
    set.saveProfile(hotkeyProfile);

    button->updateText(action);
    emit button->buttonTextChanged();
    refresh(button);
}

void HotkeyRecording::removePushToTalkHotkey(HotkeyPushButton* button, const QString& hotkeyProfile,
                                             const QString& captureProfile) {
    HotkeySet set;
    loadInto(set, hotkeyProfile);
    const QString& name = button->actionName();
    // All four records are looked up before anything is removed. Press and release are then
    // handled independently, so a profile holding just one complete pair still loses that pair.
    Event* press = set.findHotkeysForAction(name, captureProfile, QStringLiteral("Down"), false);
    Event* release = set.findHotkeysForAction(name, captureProfile, QStringLiteral("Up"), false);
    Action* activate = set.findHotkeysForActionOrWhisper(name, captureProfile, QStringLiteral("Activate"), false);
    Action* deactivate =
        set.findHotkeysForActionOrWhisper(name, captureProfile, QStringLiteral("Deactivate"), false);
    // The set removes (and deletes) only records that form a pair; records
    // found apart are left alone.
    if (press && activate) set.remove(press, activate);
    if (release && deactivate) set.remove(release, deactivate);
    // The profile is written back even when no pair was found.
    set.saveProfile(hotkeyProfile);

    button->updateText(kPushToTalk);
    // When setPushToTalkHotkey replaces a hotkey, this refresh runs first and a second one follows
    // once the new pairs are saved.
    refresh(button);
}

void HotkeyRecording::refresh(const HotkeyPushButton* button) {
    QWidget* window = hotkeyenv::mainWindow();
    if (!window) uilog::assertionAt(QStringLiteral("m_pMainWindow"), kAssertionSource, __LINE__);
    // The cast of a null window gives null, so a missing main window is reported and the tabs are
    // skipped, but the Hotkeys page below is still handled.
    if (auto* mainWindow = qobject_cast<MainWindow*>(window)) {
        // Each tab reloads its own profile; the bindings are rebuilt once
        // from all of them.
        if (ServerViewManager* tabs = mainWindow->serverViewManager()) tabs->refreshHotkeys();
    }
    if (button->hasHotkeysSetup()) hotkeyenv::restoreHotkeysPage();
}
