// The hotkeys of the whisper lists and of the whisper reply: shown on the
// two buttons, recorded, written straight into the hotkey profiles,
// renamed with their list and removed with it.
#include <QPointer>

#include "foundation/filehelpers.h"
#include "foundation/uilog.h"
#include "hotkeys/hotkeymsgdialog.h"
#include "hotkeys/hotkeyprofilenames.h"
#include "hotkeys/hotkeyset.h"
#include "hotkeys/setup/hotkeyenvironment.h"
#include "hotkeys/setup/recorderlabel.h"
#include "hotkeys/keybindingsmanager.h"
#include "input/inputdevicemanager.h"
#include "whisper/whisperdialog.h"
#include "widgets/dialogprompts.h"

// Broken invariants name this file as the program's layout places it,
// whatever folder the source sits in here.
namespace {
constexpr char kAssertionSource[] = "client/clientui/UI_qt/tools/whisperdialog";
}  // namespace

namespace {

// Shared by the list hotkeys and the reply hotkeys, which differ in their Mode value. That is why
// pressTexts checks the type itself but leaves the test of the mode to its caller.
constexpr int kWhisperActionType = 384;
constexpr int kKeyEventType = 1;

// Reads Key1, Key2 and so on up to the first number without a value, so the numbering has to start
// at 1 and have no gaps. Key1 "CTRL" with Key2 "F5" gives "CTRL + F5". An event without Key1 gives
// an empty text, and both recording slots then write a new pair instead of changing that event.
QString keyText(const Event* event) {
    QStringList names;
    for (int i = 1;; ++i) {
        const QVariant key = event->getValue(QStringLiteral("Key%1").arg(i));
        if (!key.isValid()) break;
        names.append(key.toString());
    }
    return names.join(QStringLiteral(" + "));
}

// The mark is stored as text and compared exactly, so a missing value counts as not automatic. The
// recording slots set it on the actions they create; pressTexts and writeWhisperListHotkeys pass
// over actions that lack it.
bool isAuto(const Action* action) { return action->getValue(QStringLiteral("Auto")).toString() == QLatin1String("true"); }

// The key texts of the press pairs of one kind in the merged profiles.
QStringList pressTexts(const std::function<bool(const Action*)>& matches) {
    // One set takes in the profiles one after another, so a single pass sees the pairs of them
    // all. The matcher should accept pressing modes alone: a hotkey is stored as a press pair and
    // a release pair with the same keys, and accepting both would count it twice.
    HotkeySet set;
    for (const QString& profile : HotkeyProfileNames::names()) set.loadProfile(profile);
    QStringList texts;
    for (const HotkeySet::Pair& pair : set.allPairs())
        if (pair.second->getType() == kWhisperActionType && isAuto(pair.second) && matches(pair.second))
            texts.append(keyText(pair.first));
    return texts;
}

// Turns an event into a key event for the given keys. Numbers in the stored names start at 1, as
// keyText expects: two keys fill KeyIdentifier1, KeyIdentifier2, Key1 and Key2. The reset comes
// first because the values set after it are the ones that must remain. Each list is walked by its
// own size, so lists of unequal length are not read past their end.
void setKeys(Event* event, const QString& mode, const QStringList& keys, const QStringList& keyNames) {
    event->reset(kKeyEventType);
    event->setValue(QStringLiteral("Mode"), mode);
    for (int i = 0; i < keys.size(); ++i) event->setValue(QStringLiteral("KeyIdentifier%1").arg(i + 1), keys[i]);
    for (int i = 0; i < keyNames.size(); ++i) event->setValue(QStringLiteral("Key%1").arg(i + 1), keyNames[i]);
}

}  // namespace

void WhisperDialog::setHotkeyButtonText(const QUuid& uuid) {
    const WhisperList* list = m_whisperList.value(uuid);
    // An unknown uuid gives a null record here, which is treated like a list without a name.
    if (!list || list->name.isEmpty()) {
        hotkeyPushButton->setText(tr("No Hotkey Assigned"));
        return;
    }
    const QString uuidText = uuid.toString();
    const QStringList texts = pressTexts([&](const Action* action) {
        const QString mode = action->getValue(QStringLiteral("Mode")).toString();
        return (mode == QLatin1String("Activate") || mode == QLatin1String("ActivatePushToWhisper")) &&
               action->getValue(QStringLiteral("Uuid")).toString() == uuidText;
    });
    // The button has room for one hotkey, so the first text found is shown and the label tells
    // that there are more. With texts "F5" and "F6" the button reads "F5" and the label is
    // visible.
    moreWhisperHotkeysLabel->setVisible(texts.size() >= 2);
    hotkeyPushButton->setText(texts.isEmpty() ? tr("No Hotkey Assigned") : texts.first());
}

// Goes back to the profiles through pressTexts instead of taking a text from the caller, so after
// a change it must be called once the profile has been saved. Replies belong to no list, hence the
// mode alone selects them.
void WhisperDialog::setHistoryButtonText() {
    const QStringList texts = pressTexts([](const Action* action) {
        const QString mode = action->getValue(QStringLiteral("Mode")).toString();
        return mode == QLatin1String("ActivateReply") || mode == QLatin1String("ActivateReplyPushToWhisper");
    });
    moreWhisperReplyHotkeysLabel->setVisible(texts.size() >= 2);
    historyButton->setText(texts.isEmpty() ? tr("No Hotkey Assigned") : texts.first());
}

// Starts a recording for the list that is current now. The uuid is used here just to find its
// present events; it is not handed to the recorder, and onDoneRecording reads the current list
// again when the keys arrive.
void WhisperDialog::onHotkeyPushButtonClicked() {
    const QModelIndex current = whisperListView->currentIndex();
    if (!current.isValid()) return;
    const QUuid uuid(current.data(UuidRole).toString());
    HotkeySet set;
    for (const QString& profile : HotkeyProfileNames::names()) set.loadProfile(profile);
    QStringList excluded;
    // The identifiers are copied out as strings, so the recorder depends on nothing inside the
    // local set, which ends with this method.
    if (const Event* down = set.findHotkeysByUuid(uuid, QString(), QStringLiteral("Down"), true))
        excluded.append(down->getValue(QStringLiteral("EventIdentifier")).toString());
    if (const Event* up = set.findHotkeysByUuid(uuid, QString(), QStringLiteral("Up"), true))
        excluded.append(up->getValue(QStringLiteral("EventIdentifier")).toString());
    if (!hotkeyenv::mainWindow()) return;
    auto* recorder = new RecorderLabel(this, hotkeyenv::keyBindingsManager(), excluded, QString());
    recorder->setText(tr("Press hotkey combination.\n(ESC to cancel or to clear the hotkey)"));
    recorder->setGeometry(RecorderLabel::geometryAround(RecorderLabel::centreOf(this)));
    // Queued, so onDoneRecording runs from the event loop after the recorder's signal has
    // returned. That slot may open a question to the user, which would otherwise run in the middle
    // of the recorder's own code.
    connect(recorder, &RecorderLabel::doneRecording, this, &WhisperDialog::onDoneRecording, Qt::QueuedConnection);
    recorder->show();
    if (KeyBindingsManager* manager = hotkeyenv::keyBindingsManager()) manager->startCapturing();
}

// Same recording as for an existing list, but with nothing to exclude, since the list doesn't
// exist yet. It is created in onDoneRecordingWhisperlistHotkey, and so a cancelled recording
// leaves no list behind.
void WhisperDialog::onAddWhisperlistHotkey() {
    if (!hotkeyenv::mainWindow()) return;
    auto* recorder = new RecorderLabel(this, hotkeyenv::keyBindingsManager(), {}, QString());
    recorder->setText(tr("Press hotkey combination.\n(ESC to cancel or to clear the hotkey)"));
    recorder->setGeometry(RecorderLabel::geometryAround(RecorderLabel::centreOf(this)));
    connect(recorder, &RecorderLabel::doneRecording, this, &WhisperDialog::onDoneRecordingWhisperlistHotkey,
            Qt::QueuedConnection);
    recorder->show();
    if (KeyBindingsManager* manager = hotkeyenv::keyBindingsManager()) manager->startCapturing();
}

void WhisperDialog::onHistoryHotkeyPushButtonClicked() {
    HotkeySet set;
    for (const QString& profile : HotkeyProfileNames::names()) set.loadProfile(profile);
    QStringList excluded;
    // A reply hotkey can be stored in a plain or a push-to-whisper form. The plain mode is asked
    // for first and the other one is the fallback, for press and release separately;
    // onDoneHistoryButtonRecording searches in the same order.
    const Event* down = set.findHotkeysForAction(QStringLiteral("ActivateReply"), QString(), QStringLiteral("Down"), false);
    if (!down) down = set.findHotkeysForAction(QStringLiteral("ActivateReplyPushToWhisper"), QString(), QStringLiteral("Down"), false);
    const Event* up = set.findHotkeysForAction(QStringLiteral("DeactivateReply"), QString(), QStringLiteral("Up"), false);
    if (!up) up = set.findHotkeysForAction(QStringLiteral("DeactivateReplyPushToWhisper"), QString(), QStringLiteral("Up"), false);
    if (down) excluded.append(down->getValue(QStringLiteral("EventIdentifier")).toString());
    if (up) excluded.append(up->getValue(QStringLiteral("EventIdentifier")).toString());
    if (!hotkeyenv::mainWindow()) return;
    auto* recorder = new RecorderLabel(this, hotkeyenv::keyBindingsManager(), excluded, QString());
    recorder->setText(tr("Press hotkey combination.\n(ESC to cancel or to clear the hotkey)"));
    recorder->setGeometry(RecorderLabel::geometryAround(RecorderLabel::centreOf(this)));
    connect(recorder, &RecorderLabel::doneRecording, this, &WhisperDialog::onDoneHistoryButtonRecording,
            Qt::QueuedConnection);
    recorder->show();
    if (KeyBindingsManager* manager = hotkeyenv::keyBindingsManager()) manager->startCapturing();
}

// Narrows the candidates to the profiles a change applies to. With none or one there is nothing to
// choose, and the list comes back without a question. A cancelled question gives an empty list,
// which the callers take as the sign to stop.
QStringList WhisperDialog::chooseProfiles(const QStringList& candidates, bool deleting) {
    if (candidates.size() < 2) return candidates;
    QPointer<WhisperDialog> self(this);
    auto* question = new HotkeyMsgDialog(this, deleting, QString());
    const int result = DialogPrompts::current().exec(question);
    QString chosen;
    // The dialog may have been destroyed while the question was open. The guard is therefore
    // tested before the question is read or deleted, and callers keep a guard of their own because
    // an empty result alone doesn't tell them whether they still exist.
    if (!self) return {};
    if (result == QDialog::Accepted) chosen = question->selectedProfile();
    delete question;
    if (result != QDialog::Accepted) return {};
    // Accepting without a particular profile means all candidates: with "Default" and "Game"
    // offered, an empty choice returns both and "Game" returns just that one.
    return chosen.isEmpty() ? candidates : QStringList{chosen};
}

// Ties an action to the device its keys were recorded on. An empty device leaves the action
// without DeviceUID and DeviceName.
void WhisperDialog::setHotkeyDevice(Action* action, const QString& device) {
    if (!action || device.isEmpty()) return;
    action->setValue(QStringLiteral("DeviceUID"), InputDeviceManager::deviceUidFromPath(device));
    const InputDeviceInfo info = InputDeviceManager::instance()->getDeviceInfo(device);
    const QString product = info.productName.isEmpty() ? QStringLiteral("Compatible HID Device") : info.productName;
    // Both values are filled in by one arg call, so a "%2" inside a product name is not taken for
    // a placeholder. Without a product name and with collection 2 the result is "(Compatible HID
    // Device #2)".
    action->setValue(QStringLiteral("DeviceName"), QStringLiteral("(%1 #%2)").arg(product, QString::number(info.collection)));
}

// Applies a finished recording to the current list in each chosen profile: ESC removes the hotkey,
// an existing pair gets the new keys, and otherwise a new press and release pair is written.
// Profiles are loaded, changed and saved one at a time, and the running hotkeys are reloaded once
// at the end.
void WhisperDialog::onDoneRecording(const QStringList& keys, const QStringList& keyNames, const QString& text,
                                    const QString& device) {
    // The line is named by the place the layout gives it, as its file is.
    if (keys.size() != keyNames.size()) uilog::assertionAt(QStringLiteral("keys.size() == keyNames.size()"), kAssertionSource, 1456);
    // Only ESC on its own clears. A combination such as "CTRL" and "ESC" has two names, fails this
    // comparison and is recorded like other keys.
    const bool clearing = keyNames == QStringList{QStringLiteral("ESC")};
    if (clearing && hotkeyPushButton->text() == tr("No Hotkey Assigned")) return;
    const QModelIndex current = whisperListView->currentIndex();
    if (!current.isValid() || keys.isEmpty()) return;
    // Uuid and name are copied before the question is asked. A model index is not meant to be kept
    // while events run, since the list may change in the meantime.
    const QUuid uuid(current.data(UuidRole).toString());
    const QString uuidText = uuid.toString();
    const QString listName = current.data(Qt::DisplayRole).toString();
    QPointer<WhisperDialog> self(this);
    // Clearing offers just the profiles that hold a hotkey of this list, while assigning offers
    // them all.
    const QStringList profiles =
        chooseProfiles(clearing ? HotkeySet::findProfilesByUuid(uuid) : HotkeyProfileNames::names(), clearing);
    if (!self || profiles.isEmpty()) return;
    for (const QString& profile : profiles) {
        HotkeySet set;
        set.loadProfile(profile);
        Event* down = set.findHotkeysByUuid(uuid, profile, QStringLiteral("Down"), false);
        Event* up = set.findHotkeysByUuid(uuid, profile, QStringLiteral("Up"), false);
        Action* action = set.findActionByUuid(uuid, profile, QString(), false);
        Action* partner = nullptr;
        // The release action has to be of the same form as the press action: Activate goes with
        // Deactivate, and other modes are paired with DeactivatePushToWhisper.
        if (action) {
            const bool plain = action->getValue(QStringLiteral("Mode")).toString() == QLatin1String("Activate");
            partner = set.findActionByUuid(uuid, profile,
                                           plain ? QStringLiteral("Deactivate") : QStringLiteral("DeactivatePushToWhisper"),
                                           false);
        }
        if (down) {
            const QString currentKeys = keyText(down);
            if (clearing) {
                if (action) set.remove(down, action);
                if (up && partner) set.remove(up, partner);
                hotkeyPushButton->setText(tr("No Hotkey Assigned"));
                set.saveProfile(profile);
                continue;
            }
            if (!currentKeys.isEmpty() && up) {
                // Only the events are rewritten. The actions stay as they are, so a list whose
                // hotkey uses plain Activate keeps that mode with its new keys.
                setKeys(down, QStringLiteral("Down"), keys, keyNames);
                setKeys(up, QStringLiteral("Up"), keys, keyNames);
                hotkeyPushButton->setText(text);
                set.saveProfile(profile);
                continue;
            }
        }
        if (clearing) continue;
        // Notes the list only when a new pair is about to be added, not when keys are replaced.
        // Its uuid can appear more than once, as this runs per profile.
        m_hotkeyCleanupLists.append(uuidText);
        const struct {
            const char* eventMode;
            const char* actionMode;
        } halves[] = {{"Down", "ActivatePushToWhisper"}, {"Up", "DeactivatePushToWhisper"}};
        // Press and release are separate pairs with the same keys. Target names the profile being
        // written, while Uuid ties both to the list, and this is what later lookups and
        // removeWhisperListHotkeys go by. Flag carries the list's name and must follow a rename.
        for (const auto& half : halves) {
            auto* event = new Event(kKeyEventType);
            setKeys(event, QString::fromLatin1(half.eventMode), keys, keyNames);
            auto* newAction = new Action(kWhisperActionType);
            newAction->setValue(QStringLiteral("Mode"), QString::fromLatin1(half.actionMode));
            newAction->setValue(QStringLiteral("Flag"), listName);
            newAction->setValue(QStringLiteral("Auto"), QStringLiteral("true"));
            newAction->setValue(QStringLiteral("Profile"), QStringLiteral("All"));
            newAction->setValue(QStringLiteral("Target"), profile);
            newAction->setValue(QStringLiteral("Uuid"), uuidText);
            newAction->setValue(QStringLiteral("Description"),
                                QString::fromLatin1(half.actionMode) == QLatin1String("ActivatePushToWhisper")
                                    ? QStringLiteral("Activate Push-To-Whisper")
                                    : QStringLiteral("Deactivate Push-To-Whisper"));
            setHotkeyDevice(newAction, device);
            set.add(event, newAction);
        }
        set.saveProfile(profile);
        hotkeyPushButton->setText(text);
    }
    reloadHotkeysEverywhere();
    onChangedWhisperList(whisperListView->currentIndex());
    setModified();
}

// Works like onDoneRecording, but finds its hotkeys by mode because a reply has no uuid. The
// profile question is asked over all profiles, even when clearing.
void WhisperDialog::onDoneHistoryButtonRecording(const QStringList& keys, const QStringList& keyNames,
                                                 const QString& /*text*/, const QString& device) {
    // The line is named by the place the layout gives it, as its file is.
    if (keys.size() != keyNames.size()) uilog::assertionAt(QStringLiteral("keys.size() == keyNames.size()"), kAssertionSource, 2150);
    if (keys.isEmpty()) return;
    const bool clearing = keyNames == QStringList{QStringLiteral("ESC")};
    QPointer<WhisperDialog> self(this);
    const QStringList profiles = chooseProfiles(HotkeyProfileNames::names(), clearing);
    if (!self || profiles.isEmpty()) return;
    for (const QString& profile : profiles) {
        HotkeySet set;
        set.loadProfile(profile);
        auto first = [&](const char* mode, const char* alternative, const char* eventMode) {
            Event* e = set.findHotkeysForAction(QString::fromLatin1(mode), profile, QString::fromLatin1(eventMode), false);
            return e ? e : set.findHotkeysForAction(QString::fromLatin1(alternative), profile, QString::fromLatin1(eventMode), false);
        };
        auto firstAction = [&](const char* mode, const char* alternative) {
            Action* a = set.findHotkeysForActionOrWhisper(QStringLiteral("Whisper"), profile, QString::fromLatin1(mode), false);
            return a ? a : set.findHotkeysForActionOrWhisper(QStringLiteral("Whisper"), profile, QString::fromLatin1(alternative), false);
        };
        Event* down = first("ActivateReply", "ActivateReplyPushToWhisper", "Down");
        Event* up = first("DeactivateReply", "DeactivateReplyPushToWhisper", "Up");
        Action* press = firstAction("ActivateReply", "ActivateReplyPushToWhisper");
        Action* release = firstAction("DeactivateReply", "DeactivateReplyPushToWhisper");
        if (clearing) {
            // An event is removed together with its action, and press and release are handled
            // independently, so a profile that holds just one of the two pairs is still cleared.
            if (down && press) set.remove(down, press);
            if (up && release) set.remove(up, release);
            set.saveProfile(profile);
        } else if (down && up && !keyText(down).isEmpty()) {
            setKeys(down, QStringLiteral("Down"), keys, keyNames);
            setKeys(up, QStringLiteral("Up"), keys, keyNames);
            set.saveProfile(profile);
        } else {
            // New reply hotkeys use the plain modes, unlike those of a list, which start as
            // push-to-whisper. No Uuid is set, so removeWhisperListHotkeys, which refuses a null
            // uuid, cannot match them.
            const struct {
                const char* eventMode;
                const char* actionMode;
                const char* description;
            } halves[] = {{"Down", "ActivateReply", "Activate Reply to a Whisper"},
                          {"Up", "DeactivateReply", "Deactivate Reply to a Whisper"}};
            for (const auto& half : halves) {
                auto* event = new Event(kKeyEventType);
                setKeys(event, QString::fromLatin1(half.eventMode), keys, keyNames);
                auto* action = new Action(kWhisperActionType);
                action->setValue(QStringLiteral("Mode"), QString::fromLatin1(half.actionMode));
                action->setValue(QStringLiteral("Auto"), QStringLiteral("true"));
                action->setValue(QStringLiteral("Profile"), QStringLiteral("All"));
                action->setValue(QStringLiteral("Target"), profile);
                action->setValue(QStringLiteral("Description"), QString::fromLatin1(half.description));
                setHotkeyDevice(action, device);
                set.add(event, action);
            }
            set.saveProfile(profile);
        }
        // Has to follow the save, because the button text is read back from the profiles.
        setHistoryButtonText();
    }
    reloadHotkeysEverywhere();
}

void WhisperDialog::onDoneRecordingWhisperlistHotkey(const QStringList& keys, const QStringList& keyNames,
                                                     const QString& text, const QString& device) {
    if (keyNames == QStringList{QStringLiteral("ESC")}) return;
    // The list must be added first: onDoneRecording assigns the keys to whatever list is current
    // in the view.
    onAddWhisperList(text);
    onDoneRecording(keys, keyNames, text, device);
}

// Carries pending renames into the profiles. Actions are matched by the list's old name, which is
// still asked of WhisperManager, so this must run before the manager takes over the new names. The
// pending names are dropped at the end, and a second call then does nothing.
void WhisperDialog::writeWhisperListHotkeys() {
    if (m_newListNames.isEmpty()) return;
    for (auto it = m_newListNames.cbegin(); it != m_newListNames.cend(); ++it) {
        const QString oldName =
            WhisperManager::m_instance ? WhisperManager::m_instance->getWhisperListName(it.key()) : QString();
        for (const QString& profile : HotkeyProfileNames::names()) {
            HotkeySet set;
            set.loadProfile(profile);
            bool changed = false;
            for (const HotkeySet::Pair& pair : set.allPairs()) {
                Action* action = pair.second;
                if (action->getValue(QStringLiteral("Flag")).toString() == oldName && isAuto(action) &&
                    action->getValue(QStringLiteral("Type")).toInt() == kWhisperActionType) {
                    action->setValue(QStringLiteral("Flag"), it.value());
                    changed = true;
                }
            }
            if (changed) set.saveProfile(profile);
        }
    }
    m_newListNames.clear();
}

void WhisperDialog::removeWhisperListHotkeys(const QString& uuidText) {
    const QUuid uuid(uuidText);
    // A text that is no valid uuid parses to the null uuid, and so do actions without one. Going
    // on would match hotkeys that belong to no list.
    if (uuid.isNull()) return;
    for (const QString& profile : HotkeyProfileNames::names()) {
        HotkeySet set;
        set.loadProfile(profile);
        bool changed = false;
        // The search starts again after each removal, so no pair obtained before the set changed
        // is used afterwards. The loop ends on the first pass without a match, and a profile that
        // had none isn't saved.
        for (;;) {
            Event* event = nullptr;
            Action* action = nullptr;
            for (const HotkeySet::Pair& pair : set.allPairs())
                if (QUuid(pair.second->getValue(QStringLiteral("Uuid")).toString()) == uuid) {
                    event = pair.first;
                    action = pair.second;
                    break;
                }
            if (!event) break;
            set.remove(event, action);
            changed = true;
        }
        if (changed) set.saveProfile(profile);
    }
}

void WhisperDialog::onShowFoundOldDeviceButtons() {
    // The message waits until the dialog is visible, and is skipped once the flag says it has been
    // shown.
    if (!isVisible() || m_oldHotkeysMessageShown) return;
    showOldHotkeysMessage(m_oldHotkeysMessageShown, this, QString(), {QString::number(kWhisperActionType)});
}
