/*
 * A button that shows the key combination bound to its action and records a new one on a click.
 * updateText() reads the text from the stored hotkey profile; onClicked() opens a RecorderLabel,
 * whose queued signal brings the keys to onDoneRecording(). They wait in the result fields until
 * keepResult() copies them to the recorded fields, either at once or when the handler shared by
 * all buttons asks for it. removeToggleHotkey() deletes a binding, saves the profile and then
 * refreshes what shows it.
 */
#include "hotkeys/setup/hotkeypushbutton.h"

#include <QCoreApplication>
#include <QShowEvent>

#include "foundation/uilog.h"
#include "hotkeys/hotkeyprofilenames.h"
#include "hotkeys/hotkeyset.h"
#include "hotkeys/keybindingsmanager.h"
#include "input/inputdevicemanager.h"
#include "hotkeys/setup/hotkeyenvironment.h"
#include "hotkeys/setup/recorderlabel.h"
#include "shell/seams/serverviewmanager.h"
#include "shell/mainwindow.h"
#include "foundation/settings/settingsdatabase.h"

namespace {

HotkeyPushButton::RecordingHandler& recordingHandler() {
    static HotkeyPushButton::RecordingHandler handler;
    return handler;
}

// The capture profile list records its default here.
QString defaultCaptureProfile() {
    return SettingsDatabase::instance()
        ->getValue(QStringLiteral("Profiles"), QStringLiteral("DefaultCaptureProfile"))
        .toString()
        .remove(QLatin1Char('\n'));
}
// At ERROR: a button can be made, or its hotkey removed, while no main
// window exists; it then works on the default hotkey profile.
void assertionFailed(const char* what, const std::source_location& where = std::source_location::current()) {
    uilog::assertionAt(QLatin1String(what), "client/clientui/UI_qt/tools/hotkeypushbutton", where.line());
}
}  // namespace

HotkeyPushButton::HotkeyPushButton(QWidget* parent) : QPushButton(parent) {
    m_pMainWindow = hotkeyenv::mainWindow();
    if (!m_pMainWindow) {
        assertionFailed("m_pMainWindow");
    } else {
        QString ignored;
        // Settled once, here; it also decides whether removeToggleHotkey() refreshes the options
        // page.
        m_hasHotkeysSetup = hotkeyenv::hotkeysPageProfile(&ignored);
    }
    connect(this, &QPushButton::clicked, this, &HotkeyPushButton::onClicked);
    m_parentPage = parent;
}

// Maps the untranslated action name to its action type; for 0 updateText() looks nothing up and
// says that no hotkey is assigned.
int HotkeyPushButton::actionGroup(const QString& actionName) {
    if (actionName == QLatin1String("Push-To-Talk")) return 320;
    if (actionName == QLatin1String("Speaker")) return 64;
    if (actionName == QLatin1String("Microphone")) return 48;
    return 0;
}

void HotkeyPushButton::setParentPage(QWidget* page) {
    m_parentPage = page;
    m_isSetupWizard = page && page->objectName() == QLatin1String("SetupWizard");
}

void HotkeyPushButton::setCaptureProfileManager(CaptureProfiles* manager) {
    m_captureProfileManager = manager;
    updateText(QStringLiteral("Push-To-Talk"));
}

void HotkeyPushButton::updateText(const QString& actionName) {
    m_actionName = actionName;
    const int group = actionGroup(actionName);
    const QStringList texts = group != 0 ? hotkeyTexts(shownProfile(), group) : QStringList();
    // Only the first binding is shown, even when the profile has several.
    m_text = texts.isEmpty() ? tr("No Hotkey Assigned") : texts.first();
    setText(m_text);
}

// Collects the key texts of the bindings that have the group's type and mode. Microphone and
// speaker want "Toggle"; push-to-talk wants "Activate" and the "Auto" mark, so a binding without
// the mark is passed over. Keys {"Ctrl", "M"} become "Ctrl + M".
QStringList HotkeyPushButton::hotkeyTexts(const QString& hotkeyProfile, int group) const {
    QString mode;
    bool autoOnly = false;
    if (group == 48 || group == 64) {
        mode = QStringLiteral("Toggle");
    } else if (group == 320) {
        mode = QStringLiteral("Activate");
        autoOnly = true;
    } else {
        return {};
    }
    HotkeySet set;
    set.clear();
    set.loadProfile(hotkeyProfile);
    QStringList texts;
    for (const HotkeySet::Group& g : set.groups()) {
        for (const HotkeySet::Pair& pair : g) {
            const Action* action = pair.second;
            if (action->getType() != group) continue;
            if (action->getValue(QStringLiteral("Mode")).toString() != mode) continue;
            if (autoOnly && !action->getValue(QStringLiteral("Auto")).toBool()) continue;
            texts.append(pair.first->getKeyList().join(QStringLiteral(" + ")));
        }
    }
    return texts;
}

QString HotkeyPushButton::shownProfile() const {
    QString profile;
    // A page that came after the button is not followed: the button keeps
    // the default profile until it is built again.
    if (!m_hasHotkeysSetup || !hotkeyenv::hotkeysPageProfile(&profile)) profile = HotkeyProfileNames::defaultProfile();
    return profile;
}

QString HotkeyPushButton::captureProfile() const {
    return m_captureProfileManager ? m_captureProfileManager->currentProfile() : defaultCaptureProfile();
}

void HotkeyPushButton::onProfileChanged() {
    updateText(m_actionName);
}

void HotkeyPushButton::onClicked(bool) {
    HotkeySet set;
    for (const QString& name : HotkeyProfileNames::names()) set.loadProfile(name);
    const QString capture = captureProfile();
    QStringList excluded;
    // Press and release are looked up as separate events. Together with the toggle below, at most
    // three identifiers go to the recorder as excluded.
    for (const QString& eventMode : {QStringLiteral("Down"), QStringLiteral("Up")}) {
        if (const Event* event = set.findHotkeysForAction(m_actionName, capture, eventMode, false))
            excluded.append(event->getValue(QStringLiteral("EventIdentifier")).toString());
    }
    // A mute button's own binding is the toggle pair it shows, which a
    // recording replaces. It is not marked automatic, so the search above
    // passes it over, and recording the button's own key again would warn
    // of an overlap with itself.
    if (actionGroup(m_actionName) == 48 || actionGroup(m_actionName) == 64) {
        HotkeySet own;
        own.loadProfile(shownProfile());
        if (const Action* toggle =
                own.findHotkeysForActionOrWhisper(m_actionName, capture, QStringLiteral("Toggle"), true)) {
            if (const Event* event = HotkeySet::findEventForAction(&own, toggle))
                excluded.append(event->getValue(QStringLiteral("EventIdentifier")).toString());
        }
    }
    // The old keys go before the recorder opens, so the recorded lists stay empty until
    // keepResult() runs.
    m_recordedKeys.clear();
    m_recordedKeyNames.clear();

    auto* recorder = new RecorderLabel(m_parentPage, hotkeyenv::keyBindingsManager(), excluded, QString());
    recorder->setText(tr("Press hotkey combination.\n(ESC to cancel or to clear the hotkey)"));
    recorder->setGeometry(RecorderLabel::geometryAround(RecorderLabel::centreOf(m_parentPage)));
    // Queued, so the slot runs from the event loop after the recorder's emitting code has
    // returned, and a handler that opens a dialog does not block inside it.
    connect(recorder, &RecorderLabel::doneRecording, this, &HotkeyPushButton::onDoneRecording, Qt::QueuedConnection);
    recorder->show();
    // Capturing starts once the label is up; without a main window or manager the label is shown
    // but no capture is started here.
    if (KeyBindingsManager* manager = hotkeyenv::keyBindingsManager()) manager->startCapturing();
}

void HotkeyPushButton::onDoneRecording(const QStringList& keys, const QStringList& keyNames, const QString&,
                                       const QString& devicePath) {
    m_resultKeys = keys;
    m_resultKeyNames = keyNames;
    m_resultDevicePath = devicePath;
    // Without a storing step the result is the recording at once.
    if (!recordingHandler()) {
        keepResult();
        return;
    }
    // The handler gets the button, and keepResult() has to be called on it for the keys to become
    // the recorded ones.
    recordingHandler()(this);
}

void HotkeyPushButton::keepResult() {
    m_recordedKeys = m_resultKeys;
    m_recordedKeyNames = m_resultKeyNames;
    m_devicePath = m_resultDevicePath;
}

void HotkeyPushButton::setRecordingHandler(RecordingHandler handler) {
    recordingHandler() = std::move(handler);
}

// Expects the path that keepResult() stored; with none the action is left as it is.
void HotkeyPushButton::setDeviceParameters(Action* action) const {
    if (m_devicePath.isEmpty() || !action) return;
    action->setValue(QStringLiteral("DeviceUID"), InputDeviceManager::deviceUidFromPath(m_devicePath));
    const InputDeviceInfo info = InputDeviceManager::instance()->getDeviceInfo(m_devicePath);
    const QString product = info.productName.isEmpty() ? QStringLiteral("Compatible HID Device") : info.productName;
    // Product "Pad" in collection 2 gives "(Pad #2)". Both values go in with one arg() call, so a
    // "%2" inside a product name is not replaced.
    action->setValue(QStringLiteral("DeviceName"),
                     QStringLiteral("(%1 #%2)").arg(product, QString::number(info.collection)));
}

// Removes at most one toggle binding of this action. Saving comes before updateText(), which reads
// the stored profile again and would otherwise still show the old keys. The profile is saved and
// true returned even when nothing matched.
bool HotkeyPushButton::removeToggleHotkey(const QString& hotkeyProfile, const QString& captureProfile) {
    HotkeySet set;
    set.clear();
    set.loadProfile(hotkeyProfile);
    if (Action* action = set.findHotkeysForActionOrWhisper(m_actionName, captureProfile, QStringLiteral("Toggle"), true)) {
        if (Event* event = HotkeySet::findEventForAction(&set, action)) set.remove(event, action);
    }
    set.saveProfile(hotkeyProfile);
    updateText(m_actionName);

    // The profile is already saved at this point; without a window only the refresh of tabs and
    // options page is left out.
    QWidget* window = hotkeyenv::mainWindow();
    if (!window) {
        assertionFailed("m_pMainWindow");
        return true;
    }
    if (auto* mainWindow = qobject_cast<MainWindow*>(window)) {
        // Every tab reloads its own profile and the bindings are rebuilt.
        if (ServerViewManager* tabs = mainWindow->serverViewManager()) tabs->refreshHotkeys();
    }
    if (m_hasHotkeysSetup) hotkeyenv::restoreHotkeysPage();
    return true;
}

void HotkeyPushButton::showEvent(QShowEvent* event) {
    QPushButton::showEvent(event);
    // Bindings may have changed while the button was hidden, so the text is read again each time
    // it is shown.
    updateText(m_actionName);
}
