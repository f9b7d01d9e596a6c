// The Capture page's voice test: a connection handler of its own, never
// connected, captures with the form's choices and plays the voice back in
// the library's local test mode on the default playback profile's device.
#include "soundsetup/capturesoundsetup.h"

#include <QComboBox>

#include <vmxclient/vmxclient.h>
#include <vmxclient/vmxclient_errors.h>
#include <vmxclient/vmxclient_sound.h>

#include "bridge/evtconverter.h"
#include "hotkeys/serverviewhotkeys.h"
#include "servertabs/serverviewmanager.h"
#include "serverview/seams/serverviewseams.h"
#include "serverview/seams/svsoundsetup.h"
#include "soundsetup/soundsetuplog.h"
#include "soundsetup/soundtesthotkeys.h"
#include "soundsetup/vadcontrol.h"
#include "ui_capturesoundsetup.h"
#include "widgets/profilemanager.h"

namespace {
// Own-client property: 1 = the microphone input is off.
constexpr uint64 kClientInputDeactivated = 10;
// The library's "already active" answer counts as success as well.
constexpr unsigned int kAlreadyActive = 3;

QByteArray boolValue(bool on) { return on ? QByteArrayLiteral("true") : QByteArrayLiteral("false"); }

// Sets the values in order; the first refusal's code, else 0.
unsigned int setValues(uint64 handler, const QList<QPair<const char*, QByteArray>>& values) {
    for (const auto& [key, value] : values) {
        const unsigned int error = vmxclient_setPreProcessorConfigValue(handler, key, value.constData());
        if (error != ERROR_ok) return error;
    }
    return ERROR_ok;
}
}  // namespace

unsigned int CaptureSoundSetupDialog::setGate(uint64 handler) {
    const bool vad = m_ui->radioButtonVAD->isChecked() ||
                     (m_ui->radioButtonPTT->isChecked() && m_ui->checkBoxVadOverPtt->isChecked());
    const bool inputOff = m_ui->radioButtonPTT->isChecked();
    unsigned int error = vmxclient_setPreProcessorConfigValue(handler, "vad", boolValue(vad).constData());
    if (error != ERROR_ok) return error;
    return vmxclient_setClientSelfVariableAsInt(handler, kClientInputDeactivated, inputOff ? 1 : 0);
}

void CaptureSoundSetupDialog::onEnableVADTest(bool enable) {
    if (enable) {
        if (!m_serverViewManager || m_testHandlerId != 0) return;
        m_previousCaptureHandlerId = m_serverViewManager->activeCaptureHandlerID();
        m_testHandlerId = EvtConverter::spawnServerConnectionHandler();
        if (m_testHandlerId == 0) {
            // No handler, no test (the refusal is logged where the handler
            // was spawned): the button must not stay at "Stop Test" for a
            // test that is not running.
            m_ui->vadControl->setTestActive(false);
            return;
        }
        m_ui->vadControl->setServerConnectionHandlerID(m_testHandlerId, false);
        m_ui->vadControl->setPttDelay(m_savedProfile.delayPtt, m_savedProfile.delayPttMsecs);
        updateCaptureSystem(true);

        QString hotkeyProfile;
        if (ProfileManager::readDefaultProfile(QStringLiteral("Hotkeys"), &hotkeyProfile)) {
            m_testHotkeySet = std::make_unique<ServerViewHotkeySet>();
            m_testHotkeySet->loadProfile(hotkeyProfile);
            soundtesthotkeys::setVoiceTestSet(m_testHotkeySet.get());
            m_serverViewManager->updateHotkeys();
        }

        ServerViewSeams& seams = ServerViewSeams::current();
        seams.fillStandIns();
        SvPlaybackProfile playback;
        playback.name = ProfileManager::getDefaultProfile(QStringLiteral("Playback"));
        // The mode and device as stored, without checking them.
        seams.soundSetup->readPlaybackProfileUnvalidated(playback);
        if (vmxclient_openPlaybackDevice(m_testHandlerId, playback.mode.constData(), playback.device.toUtf8().constData()) !=
            ERROR_ok) {
            soundsetuplog::capture(LogLevel_ERROR,
                                   QStringLiteral("Failed to opeen playback device when activating local test mode"));
            return;
        }
        if (vmxclient_setLocalTestMode(m_testHandlerId, 1) != ERROR_ok)
            soundsetuplog::capture(LogLevel_ERROR, QStringLiteral("Error enabling local test mode"));
        setTestVoiceText();
        unsigned int error = vmxclient_setPreProcessorConfigValue(
            m_testHandlerId, "voiceactivation_level", levelText(m_ui->vadControl->vadLevel()).constData());
        if (error == ERROR_ok) error = setGate(m_testHandlerId);
        if (error != ERROR_ok)
            soundsetuplog::capture(LogLevel_ERROR, QStringLiteral("Error setting PreProcessorConfigValues onPTTActivated: ") +
                                                       QString::number(error));
        return;
    }

    if (m_testHandlerId == 0) return;
    m_ui->vadControl->setServerConnectionHandlerID(m_testHandlerId, true);
    if (vmxclient_closeCaptureDevice(m_testHandlerId) != ERROR_ok)
        soundsetuplog::capture(LogLevel_ERROR, QStringLiteral("Error closing capture device when finishing VAD test"));
    if (vmxclient_setLocalTestMode(m_testHandlerId, 0) != ERROR_ok)
        soundsetuplog::capture(LogLevel_ERROR, QStringLiteral("Error disabling local test mode"));
    EvtConverter::destroyServerConnectionHandler(m_testHandlerId);
    m_testHandlerId = 0;
    // The device error stays shown until a later update opens the device.

    if (soundtesthotkeys::voiceTestSet() == m_testHotkeySet.get()) soundtesthotkeys::setVoiceTestSet(nullptr);
    m_testHotkeySet.reset();
    if (m_serverViewManager) m_serverViewManager->updateHotkeys();

    if (m_previousCaptureHandlerId != 0) {
        const unsigned int error = vmxclient_activateCaptureDevice(m_previousCaptureHandlerId);
        if (error != ERROR_ok && error != kAlreadyActive)
            soundsetuplog::capture(LogLevel_INFO, QStringLiteral("Could not reactivate capture device after VAD voice test: ") +
                                                      QString::number(error));
        m_previousCaptureHandlerId = 0;
    }
}

void CaptureSoundSetupDialog::updateCaptureSystem(bool reopen) {
    if (m_testHandlerId == 0) return;
    if (reopen) {
        const QByteArray mode = chosenMode();
        QString device = chosenDevice();
        // A device the mode does not list (a stored one shown struck out),
        // or a new mode just picked: the mode's default device.
        if (deviceNameForId(mode, device).isEmpty() || sender() == m_ui->captureModeComboBox) device.clear();

        char* text = nullptr;
        unsigned int error = vmxclient_getCurrentCaptureMode(m_testHandlerId, &text);
        if (error == ERROR_ok) vmxclient_freeMemory(text);
        else if (error != ERROR_no_capture_device_available)
            soundsetuplog::capture(LogLevel_ERROR, QStringLiteral("Failed to query current capture mode"));
        text = nullptr;
        int isDefault = 0;
        error = vmxclient_getCurrentCaptureDeviceName(m_testHandlerId, &text, &isDefault);
        if (error == ERROR_ok) {
            vmxclient_freeMemory(text);
        } else if (error != ERROR_no_capture_device_available) {
            soundsetuplog::capture(LogLevel_ERROR,
                                   QStringLiteral("Failed to get current capture device when updating capture system: ") +
                                       QString::number(error));
            return;
        }
        error = vmxclient_closeCaptureDevice(m_testHandlerId);
        if (error != ERROR_ok) {
            soundsetuplog::capture(LogLevel_ERROR,
                                   QStringLiteral("Failed to close capture device when updating capture system: ") +
                                       QString::number(error));
            return;
        }
        error = vmxclient_openCaptureDevice(m_testHandlerId, mode.constData(), device.toUtf8().constData());
        if (error != ERROR_ok) {
            soundsetuplog::capture(LogLevel_ERROR,
                                   QStringLiteral("Failed to open capture device when updating capture system: ") +
                                       QString::number(error));
            m_captureDeviceFailed = true;
            return;
        }
    }
    m_captureDeviceFailed = false;
    unsigned int error = setGate(m_testHandlerId);
    if (error == ERROR_ok)
        error = setValues(m_testHandlerId, {{"denoise", boolValue(m_savedProfile.denoise)},
                                            {"voiceactivation_level", levelText(m_savedProfile.voiceActivationLevel)},
                                            {"vad_extrabuffersize", QByteArrayLiteral("1")},
                                            {"agc", boolValue(m_savedProfile.agc)},
                                            {"agc_level", QByteArrayLiteral("16000")},
                                            {"agc_max_gain", QByteArrayLiteral("30")},
                                            {"echo_canceling", boolValue(m_savedProfile.echoCancellation)}});
    if (error != ERROR_ok)
        soundsetuplog::capture(LogLevel_ERROR,
                               QStringLiteral("Error setting PreProcessorConfigValues when updating capture system: ") +
                                   QString::number(error));
}

void CaptureSoundSetupDialog::changedPreProcessorConfigValues() {
    if (m_testHandlerId == 0) return;
    const unsigned int error =
        setValues(m_testHandlerId, {{"denoise", boolValue(m_ui->denoisecheckBox->isChecked())},
                                    {"voiceactivation_level", levelText(m_ui->vadControl->vadLevel())},
                                    {"vad_extrabuffersize", QByteArrayLiteral("1")},
                                    {"agc", boolValue(m_ui->agccheckBox->isChecked())},
                                    {"agc_level", QByteArrayLiteral("16000")},
                                    {"agc_max_gain", QByteArrayLiteral("30")}});
    if (error != ERROR_ok)
        soundsetuplog::capture(LogLevel_ERROR,
                               QStringLiteral("Error setting PreProcessorConfigValues when live-updating capture system: ") +
                                   QString::number(error));
}
