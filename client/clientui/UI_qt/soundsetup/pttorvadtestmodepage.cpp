/*
 * Runs a local microphone test inside the setup wizard and keeps the voice-activation level it
 * finds. initializePage() loads the hotkey, the chosen mode and the stored level; the VADControl's
 * signals then start, stop and tune the test. A running test is a connection handler of its own,
 * and m_testHandlerId is the shared state: nonzero means a test is running, and the methods that
 * touch the library check it first. onEnableTestVoice() spawns the handler and opens its devices,
 * endTest() undoes this and hands the capture device back, and leavePage() ends the test before it
 * writes the level to the capture profile.
 */
#include "soundsetup/pttorvadtestmodepage.h"

#include <QCoreApplication>
#include <QVBoxLayout>

#include <vmxclient/vmxclient.h>
#include <vmxclient/vmxclient_errors.h>
#include <vmxclient/vmxclient_sound.h>

#include "bridge/evtconverter.h"
#include "foundation/settings/settingsdatabase.h"
#include "foundation/settings/settingsdatabasehelper.h"
#include "foundation/uilog.h"
#include "servertabs/serverviewmanager.h"
#include "shell/mainwindow.h"
#include "soundsetup/setupwizard.h"
#include "soundsetup/vadcontrol.h"
#include "widgets/profilemanager.h"

namespace {

// The own-client property "the microphone input is off".
constexpr uint64 kClientInputDeactivated = 10;
// The library's answer when a handler has no capture device open.
constexpr unsigned int kNoCaptureDevice = 0x0904;
// The control's message lines (its modes).
constexpr int kMessageDeviceError = 1;
constexpr int kMessageAdjustLevel = 2;
constexpr int kMessagePressToTalk = 3;
constexpr int kMessageDefineHotkey = 4;

// Returns null after the assertion is logged when no wizard exists, so callers have to check the
// result and leave early.
SetupWizard* wizardOrAssert() {
    SetupWizard* wizard = SetupWizard::getSetupWizard();
    if (wizard == nullptr) uilog::assertion(QStringLiteral("SetupWizard::getSetupWizard()"));
    return wizard;
}

// Null covers two cases: there is no main window, or its view manager is missing or of another
// type, since qobject_cast passes null through.
servertabs::ServerViewManager* serverTabs() {
    MainWindow* window = SetupWizard::mainWindow();
    return window != nullptr ? qobject_cast<servertabs::ServerViewManager*>(window->serverViewManager()) : nullptr;
}

void logError(const QString& text) {
    uilog::write(LogLevel_ERROR, text, QString());
}

// Formats a level for the library with six significant digits and a point as decimal sign in any
// locale. The six digits also hide the float's rounding: 0.1f is sent as "0.1", not as
// 0.100000001.
QByteArray levelText(float level) {
    return QByteArray::number(level, 'g', 6);
}

// setTestVoiceText() compares the wizard's hotkey text with this string to detect that no key is
// set. Context and source text therefore have to stay the same as where that text is made, or the
// comparison fails in every language that translates it.
QString noHotkeyText() {
    return QCoreApplication::translate("HotkeyPushButton", "No Hotkey Assigned");
}

}  // namespace

// The widgets and connections are made once here. What depends on the user's choices is filled in
// by initializePage(), because the choice on the page before is not yet made when the wizard
// builds its pages.
PttOrVadTestModePage::PttOrVadTestModePage(QWidget* parent) : QWizardPage(parent) {
    setPixmap(QWizard::LogoPixmap, QPixmap(QStringLiteral(":/application/vmx-64x64-logo.png")));
    setTitle(SetupWizard::onBanner(tr("Test Your Microphone")));
    auto* layout = new QVBoxLayout(this);
    m_vadControl = new VADControl(this);
    m_vadControl->setObjectName(QStringLiteral("vadControl"));
    m_tipBox = new DisplayTextEdit(this);
    m_tipBox->setObjectName(QStringLiteral("tipBox"));
    layout->addWidget(m_vadControl);
    layout->addWidget(m_tipBox);
    connect(m_vadControl, &VADControl::vadActivated, this, &PttOrVadTestModePage::onEnableTestVoice);
    connect(m_vadControl, &VADControl::vadChanged, this, &PttOrVadTestModePage::onVADSliderChanged);
    m_noSoundHelpText = tr(
        "<p><strong>If nothing happens when you speak</strong>, check your physical microphone connection. Standard, "
        "non-USB microphones should be connected to your primary sound card, where typically the microphone input "
        "jack is denoted with a red or orange input jack, while the headset/speaker output is typically denoted with "
        "a green input jack. Refer to your computer or sound card's user manual for further info. Some microphones "
        "are equipped with a mute switch, which you should physically slide to the \"off\" position. You may also "
        "need to verify your computer's mixer settings (eg - in Windows this is done by right-clicking on the speaker "
        "icon on the lower right corner of your systray, and left-clicking on \"recording devices\"). If "
        "your microphone is connected to an alternate sound card, you can change the device used by Vocamesh to "
        "capture audio later via Settings > Options. In this case simply skip this step to continue.</p>");
}

// This body runs before the QWidget base deletes the child widgets, so endTest() can still use
// m_vadControl.
PttOrVadTestModePage::~PttOrVadTestModePage() {
    // A wizard closed during the test gives the capture device back.
    if (m_testHandlerId != 0) endTest();
}

// QWizard calls this whenever the page is entered with Next, so a hotkey, mode or profile level
// changed since the last visit is picked up again.
void PttOrVadTestModePage::initializePage() {
    SetupWizard* wizard = wizardOrAssert();
    if (wizard == nullptr) return;
    // Before a first start's test begins below: it must hear the key just
    // recorded on the page before.
    wizard->reloadHotkeySet();
    if (wizard->isFirstStart()) {
        // At a first start the test runs for as long as the page is shown.
        m_vadControl->setTestControlsVisible(false);
        m_vadControl->setTestActive(true);
    }
    // Stays empty when neither choice is set; the tip box is then cleared instead of showing the
    // tip of an earlier visit.
    QString tip;
    if (field(QStringLiteral("ptt")).toBool()) {
        m_vadControl->setPushToTalk(true);
        setSubTitle(SetupWizard::onBanner(tr("Test your Push-To-Talk hotkey")));
        // The keys are named by the input device (any text): escaped.
        tip = tr("<p><strong>TIP:</strong> You have chosen <strong>Push-To-Talk</strong>. You can test your "
                 "Push-To-Talk hotkey by clicking <strong>Begin Test</strong>,then press <strong>%1</strong> to "
                 "talk. The red/green indicator shows how loud the captured signal is.</p>")
                  .arg(wizard->pttHotkeyText().toHtmlEscaped()) +
              m_noSoundHelpText;
    } else if (field(QStringLiteral("vad")).toBool()) {
        m_vadControl->setPushToTalk(false);
        setSubTitle(SetupWizard::onBanner(tr("Configure your microphone sensitivity for Voice Activation Detection.")));
        tip = tr("<p><strong>TIP:</strong> You have chosen <strong>Voice Activation Detection</strong>, therefore you "
                 "must configure your voice activation sensitivity level. This determines how loudly you need to "
                 "speak in order to activate your microphone.</p><p>Click the <strong>Begin Test</strong> button to "
                 "begin testing and follow the instructions. A red/green indicator bar will show the intensity of the "
                 "captured signal from your microphone. Speak the words \"testing 1, 2, 3\" continuously, slowly and "
                 "clearly into your microphone while moving the slider left or right as instructed. When the "
                 "indicator bar passes the slider position, your microphone will activate and you should hear your "
                 "voice through your speakers or headset. Set the slider so the blue button lights up when you are "
                 "speaking and turns off when you are not speaking. The slider should be placed in a position which "
                 "does not trigger voice activation when you are not speaking even when soft, background noises "
                 "exist. You should also avoid placing your microphone too closely to your mouth as this may cause "
                 "other users to hear you breathing.</p>") +
              m_noSoundHelpText;
    }
    m_tipBox->setHtml(tip);
    // For a capture profile named "Default" the key is "Capture/Default/PreProcessing".
    // leavePage() writes under the same key, so the level stored there comes back here.
    const SettingsHash record = mapFromSetting(SettingsDatabase::instance()->getValue(
        QStringLiteral("Profiles"), SetupWizard::preProcessingKey(wizard->captureProfileName()), QString()));
    // A record without a level gives "0", and text that is not a number also converts to 0.
    m_vadLevel = record.value(QStringLiteral("voiceactivation_level"), QStringLiteral("0")).toFloat();
    m_vadControl->setVadLevel(m_vadLevel);
    // A first start's test began above, with the level the control held
    // before this one was loaded; setting the marker tells the test
    // nothing, so the gate would open at another level than the one shown
    // (and stored on leaving) until the marker was moved.
    onVADSliderChanged();
}

// Follows the control's button. Repeated signals do no harm: "on" during a running test and "off"
// without one both return without touching the library.
void PttOrVadTestModePage::onEnableTestVoice(bool on) {
    servertabs::ServerViewManager* tabs = serverTabs();
    if (tabs == nullptr) return;
    if (!on) {
        if (m_testHandlerId != 0) endTest();
        return;
    }
    if (m_testHandlerId != 0) return;
    // Has to be read before the test opens its own capture device, because endTest() gives the
    // device back to this handler. With 0 there is nothing to give back and endTest() skips that
    // step.
    m_previousCaptureHandlerId = tabs->activeCaptureHandlerID();
    m_testHandlerId = EvtConverter::spawnServerConnectionHandler();
    if (m_testHandlerId == 0) {
        // No handler, no test (the refusal is logged where the handler was
        // spawned): nothing may be opened on handler 0, and the button must
        // not stay at "Stop Test" for a test that is not running.
        m_previousCaptureHandlerId = 0;
        // Should this come back as vadActivated(false), the "off" branch finds m_testHandlerId at
        // 0 and does nothing.
        m_vadControl->setTestActive(false);
        return;
    }
    // Ties the control to the test's handler; endTest() makes the matching call with true before
    // the handler is destroyed.
    m_vadControl->setServerConnectionHandlerID(m_testHandlerId, false);
    // Opens the capture device and sets m_captureDeviceFailed, which setTestVoiceText() reads
    // further down to choose the message. The call therefore has to come before it.
    updateCaptureSystem();

    const SetupWizard::PlaybackDevice playback = SetupWizard::defaultPlaybackDevice();
    unsigned int error =
        vmxclient_openPlaybackDevice(m_testHandlerId, playback.mode.constData(), playback.device.constData());
    if (error != 0) {
        logError(QStringLiteral("Error opening playback device when activating local test mode ") +
                 QString::number(error));
        return;
    }
    // A failure here is only logged; the message and the voice settings below are still applied.
    if (vmxclient_setLocalTestMode(m_testHandlerId, 1) != 0) logError(QStringLiteral("Error enabling local test mode"));
    setTestVoiceText();

    // updateCaptureSystem() sets these values too, but returns before doing so when the capture
    // device does not open. Setting them here covers that case. The calls form a chain: the first
    // one that fails skips the rest, and its code is the one logged.
    const bool vad = field(QStringLiteral("vad")).toBool();
    error = vmxclient_setPreProcessorConfigValue(m_testHandlerId, "vad", vad ? "true" : "false");
    if (error == 0)
        error = vmxclient_setPreProcessorConfigValue(m_testHandlerId, "voiceactivation_level",
                                                     levelText(m_vadControl->vadLevel()).constData());
    // With voice activation the input is on (0) and the level gates the voice. With push-to-talk
    // it starts switched off (1), so nothing is heard until the hotkey turns it on.
    if (error == 0) error = vmxclient_setClientSelfVariableAsInt(m_testHandlerId, kClientInputDeactivated, vad ? 0 : 1);
    if (error != 0)
        logError(QStringLiteral("Error setting PreProcessorConfigValues onPTTActivated: ") + QString::number(error));
}

// Callers check that m_testHandlerId is not 0. Failures are logged without returning, so the
// handler is destroyed and the id cleared in any case. The device and the test mode are released
// first, because both calls need the handler to exist.
void PttOrVadTestModePage::endTest() {
    m_vadControl->setServerConnectionHandlerID(m_testHandlerId, true);
    if (vmxclient_closeCaptureDevice(m_testHandlerId) != 0)
        logError(QStringLiteral("Error closing capture device when finishing VAD test"));
    if (vmxclient_setLocalTestMode(m_testHandlerId, 0) != 0) logError(QStringLiteral("Error disabling local test mode"));
    EvtConverter::destroyServerConnectionHandler(m_testHandlerId);
    // From here on the page counts as having no test, which turns a second stop, a slider change
    // or the destructor into a no-op.
    m_testHandlerId = 0;
    if (m_previousCaptureHandlerId != 0) {
        // Comes last, after the test has let go of its own device. A refusal is logged as
        // information only and not tried again, since the id is cleared either way.
        const unsigned int error = vmxclient_activateCaptureDevice(m_previousCaptureHandlerId);
        if (error != 0)
            uilog::write(LogLevel_INFO,
                         QStringLiteral("Could not reactivate capture device after VAD voice test: ") +
                             QString::number(error),
                         QString());
        m_previousCaptureHandlerId = 0;
    }
}

// Brings the running test in line with the capture profile: it reopens the device only if needed,
// then sets the voice processing. It can be called again during a test and does nothing without
// one.
void PttOrVadTestModePage::updateCaptureSystem() {
    if (m_testHandlerId == 0) return;
    SetupWizard* wizard = wizardOrAssert();
    if (wizard == nullptr) return;
    // This record, "Capture/" plus the profile name, holds mode and device; the level lives in the
    // separate record below it that ends in "/PreProcessing".
    const SettingsHash profile = mapFromSetting(SettingsDatabase::instance()->getValue(
        QStringLiteral("Profiles"), QStringLiteral("Capture/") + wizard->captureProfileName(), QString()));
    const QByteArray mode = profile.value(QStringLiteral("Mode")).toString().toUtf8();
    const QByteArray device = profile.value(QStringLiteral("Device")).toString().toUtf8();

    char* openName = nullptr;
    int isDefault = 0;
    unsigned int error = vmxclient_getCurrentCaptureDeviceName(m_testHandlerId, &openName, &isDefault);
    // kNoCaptureDevice is the normal answer for a freshly spawned handler and leads to a plain
    // open. Other errors leave the state of the device unknown, so nothing is changed.
    if (error != 0 && error != kNoCaptureDevice) {
        logError(QStringLiteral("Failed to get current capture device when updating capture system: ") +
                 QString::number(error));
        return;
    }
    const bool open = error == 0;
    const QByteArray current = open && openName != nullptr ? QByteArray(openName) : QByteArray();
    // The library allocated the name, so it has to be freed through the library, and only after
    // the copy into current has been made.
    if (openName != nullptr) vmxclient_freeMemory(openName);
    // With "mic-a" open and "mic-a" in the profile the device is kept; with "mic-b" in the profile
    // it is closed and the other opened. A device that was opened as the default is also replaced
    // once the profile names one, even if both names are equal.
    const bool reopen = !open || (isDefault != 0 && !device.isEmpty()) || current != device;
    if (reopen) {
        if (open) {
            error = vmxclient_closeCaptureDevice(m_testHandlerId);
            if (error != 0) {
                logError(QStringLiteral("Failed to close capture device when updating capture system: ") +
                         QString::number(error));
                return;
            }
        }
        error = vmxclient_openCaptureDevice(m_testHandlerId, mode.constData(), device.constData());
        if (error != 0) {
            logError(QStringLiteral("Failed to open capture device when updating capture system: ") +
                     QString::number(error));
            // Remembered so that setTestVoiceText() shows the device error instead of asking the
            // user to speak or press a key.
            m_captureDeviceFailed = true;
            return;
        }
    }
    // Reached when the device was kept as well as when it was opened anew, so an earlier failure
    // no longer shows.
    m_captureDeviceFailed = false;

    // The test always cleans and levels the voice, whatever the profile says.
    const bool vad = field(QStringLiteral("vad")).toBool();
    error = vmxclient_setPreProcessorConfigValue(m_testHandlerId, "vad", vad ? "true" : "false");
    if (error == 0) error = vmxclient_setClientSelfVariableAsInt(m_testHandlerId, kClientInputDeactivated, vad ? 0 : 1);
    // Taken from the control and not from the stored record, so a slider position that is not
    // saved yet also applies after the device is reopened.
    const QByteArray level = levelText(m_vadControl->vadLevel());
    const QList<QPair<const char*, QByteArray>> values{{"denoise", "true"},
                                                       {"voiceactivation_level", level},
                                                       {"agc", "true"},
                                                       {"agc_level", "16000"},
                                                       {"agc_max_gain", "30"},
                                                       {"vad_extrabuffersize", "1"}};
    for (const auto& value : values) {
        // Also skips the whole list when one of the two calls above failed, so the log names the
        // first error and not a later one.
        if (error != 0) break;
        error = vmxclient_setPreProcessorConfigValue(m_testHandlerId, value.first, value.second.constData());
    }
    if (error != 0)
        logError(QStringLiteral("Error setting PreProcessorConfigValues when updating capture system: ") +
                 QString::number(error));
}

// The order of the checks sets the priority: a failed device comes before the instructions for
// either mode, as these could not work without captured sound.
void PttOrVadTestModePage::setTestVoiceText() {
    if (m_captureDeviceFailed) {
        m_vadControl->setMessageMode(kMessageDeviceError, QString());
        return;
    }
    if (field(QStringLiteral("vad")).toBool()) {
        m_vadControl->setMessageMode(kMessageAdjustLevel, QString());
        return;
    }
    SetupWizard* wizard = wizardOrAssert();
    if (wizard == nullptr) return;
    const QString keys = wizard->pttHotkeyText();
    // An empty text leaves the control's current message in place.
    if (keys.isEmpty()) return;
    if (keys == noHotkeyText()) {
        m_vadControl->setMessageMode(kMessageDefineHotkey, QString());
        return;
    }
    // The keys are named by the input device (any text): escaped.
    m_vadControl->setMessageMode(kMessagePressToTalk,
                                 QStringLiteral("<strong>") + keys.toHtmlEscaped() + QStringLiteral("</strong>"));
}

// Without a test there is nothing to update: onEnableTestVoice() reads the level from the control
// when the next test starts. m_vadLevel is not touched here; leavePage() takes it over.
void PttOrVadTestModePage::onVADSliderChanged() {
    if (m_testHandlerId == 0) return;
    const unsigned int error = vmxclient_setPreProcessorConfigValue(m_testHandlerId, "voiceactivation_level",
                                                                    levelText(m_vadControl->vadLevel()).constData());
    if (error != 0)
        logError(QStringLiteral("Error setting PreProcessorConfigValues when vad slider changed: ") +
                 QString::number(error));
}

// Switching the control off normally ends the test through onEnableTestVoice(false). Calling this
// twice is harmless: the second run finds no test and stores the same level again.
void PttOrVadTestModePage::leavePage() {
    m_vadControl->setTestActive(false);
    m_vadControl->setPushToTalk(false);
    // A test that could not start through the control ends here too.
    if (m_testHandlerId != 0) endTest();
    // Taken before the wizard is checked, so vadLevel() is current even if nothing can be stored.
    m_vadLevel = m_vadControl->vadLevel();
    SetupWizard* wizard = wizardOrAssert();
    if (wizard == nullptr) return;
    const QString key = SetupWizard::preProcessingKey(wizard->captureProfileName());
    SettingsDatabase* settings = SettingsDatabase::instance();
    // The record is read again and only the level replaced, so the profile's other processing
    // values survive the write.
    SettingsHash record = mapFromSetting(settings->getValue(QStringLiteral("Profiles"), key, QString()));
    record.insert(QStringLiteral("voiceactivation_level"), QString::number(m_vadLevel, 'g', 6));
    settings->setValue(QStringLiteral("Profiles"), key, stringListFromSetting(record, QLatin1Char('\n')));
}

// Called by QWizard for Back. The base version, which resets the page's fields to their initial
// values, is not called; this page registers no fields.
void PttOrVadTestModePage::cleanupPage() {
    leavePage();
}

// Called by QWizard for Next. It returns true even if the test had errors, so a broken microphone
// does not hold up the wizard.
bool PttOrVadTestModePage::validatePage() {
    leavePage();
    return true;
}
