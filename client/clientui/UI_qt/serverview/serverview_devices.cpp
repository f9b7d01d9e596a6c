// Capture and playback devices of the view, chosen by its sound profiles,
// the values handed to the library, the replaced-device notice and the
// end of a graceful playback shutdown.

#include "serverview.h"

#include <QApplication>

#include "foundation/bbcodetext.h"
#include "foundation/uilog.h"
#include "pluginforward.h"
#include "pluginsupport.h"
#include "seams/serverviewseams.h"
#include "serverviewsupport.h"
#include "tree/treemodel.h"

namespace {
constexpr unsigned int kErrorCouldNotOpenCapture = 0x0906;
constexpr unsigned int kErrorCouldNotOpenPlayback = 0x0907;
constexpr unsigned int kErrorNoPlaybackDevice = 0x0905;
constexpr unsigned int kErrorDeviceUnknown = 0x0911;

// Shared by every view: the last capture profile applied anywhere decides.
bool g_delayPushToTalkRelease = false;
int g_pushToTalkReleaseDelayMs = 0;

// soundSetup is used without a test, so it must be in place before a view touches its devices.
SvSoundSetup& soundSetup() { return *ServerViewSeams::current().soundSetup; }

// Takes over a text from the library: copies it and frees the original, so the caller must not use
// the pointer afterwards. Null gives an empty string and is not freed.
QString takeText(char* text) {
    const QString s = QString::fromUtf8(text ? text : "");
    if (text) vmxclient_freeMemory(text);
    return s;
}

const char* boolText(bool on) { return on ? "true" : "false"; }

// The project's sound backend without hardware (WAV files for the tests):
// a device of it plays nothing and records silence unless told a file.
const QString kFileSoundMode = QStringLiteral("file");

// The list ends with a null pointer. The loop does not stop at the first mode found, because each
// entry has to be freed, and then the list itself.
bool anySoundMode() {
    char** modes = nullptr;
    if (vmxclient_getPlaybackModeList(&modes) != ERROR_ok || modes == nullptr) return false;
    bool any = false;
    for (char** m = modes; *m != nullptr; ++m) {
        any = true;
        vmxclient_freeMemory(*m);
    }
    vmxclient_freeMemory(modes);
    return any;
}

// Falls back to the bare error number, so a message built from it is never left without a reason.
QString errorText(unsigned int error) {
    char* text = nullptr;
    if (vmxclient_getErrorMessage(error, &text) != ERROR_ok || text == nullptr) return QString::number(error);
    return takeText(text);
}

// What the library has open for a connection.
struct OpenDevice {
    // The two known flags separate an answer from a failed query: an empty text alone could mean
    // either.
    bool modeKnown = false;
    QString mode;
    QString defaultMode;
    bool deviceKnown = false;
    QString device;
    bool isDefault = false;
};

// Same mode and device as the profile names: the open device can stay.
bool matches(const OpenDevice& open, const QByteArray& mode, const QString& device) {
    // What could not be read counts as different, which leads the callers to close and open again
    // rather than trust a device they know nothing about.
    if (!open.modeKnown || !open.deviceKnown) return false;
    // An empty name in the profile means the default. An open default device matches only an empty
    // device name: if the profile names that very device, it is reopened, because the profile then
    // asks for the device itself and not for whatever is default.
    const bool modeMatches = mode.isEmpty() ? open.mode == open.defaultMode : open.mode == QString::fromUtf8(mode);
    const bool deviceMatches = open.isDefault ? device.isEmpty() : open.device == device;
    return modeMatches && deviceMatches;
}
}  // namespace

// updateCaptureDevice sets this and the delay together from the profile it applies, so the two
// values belong to the same profile.
bool ServerView::pushToTalkReleaseDelayed() { return g_delayPushToTalkRelease; }
int ServerView::pushToTalkReleaseDelayMs() { return g_pushToTalkReleaseDelayMs; }

// ---- capture

void ServerView::updateCaptureDevice() {
    // Both describe the latest attempt alone. They are cleared first, since
    // showDeviceReplacedNotice takes a nonempty name as a replaced device and
    // printSoundDeviceState reports a remaining error.
    m_captureDeviceName.clear();
    m_captureOpenError = ERROR_ok;
    if (m_connectInfo.captureProfile.isEmpty()) {
        if (vmxclient_closeCaptureDevice(m_scHandlerID) != ERROR_ok) svlog::error(m_scHandlerID, "Error closing capture device");
        m_captureDeviceOpen = false;
        m_inputMode = 1;
        emit soundDevicesChanged(m_scHandlerID);
        return;
    }
    SvCaptureProfile profile;
    profile.name = m_connectInfo.captureProfile;
    // Reads by the name set above and fills in the rest. The result is used at the very end: the
    // device can open and still be a replacement for the configured one.
    const bool deviceValid = soundSetup().readCaptureProfile(profile);
    m_echoReduction = profile.echoReduction;
    m_echoReductionDb = profile.echoReductionDb;
    g_delayPushToTalkRelease = profile.delayPushToTalk;
    g_pushToTalkReleaseDelayMs = profile.delayPushToTalkMs;

    OpenDevice open;
    char* text = nullptr;
    if (vmxclient_getCurrentCaptureMode(m_scHandlerID, &text) == ERROR_ok) {
        open.modeKnown = true;
        open.mode = takeText(text);
    }
    text = nullptr;
    if (vmxclient_getDefaultCaptureMode(&text) == ERROR_ok)
        open.defaultMode = takeText(text);
    else
        svlog::error(m_scHandlerID, "Failed to query default capture mode");
    text = nullptr;
    int isDefault = 0;
    if (open.modeKnown && vmxclient_getCurrentCaptureDeviceName(m_scHandlerID, &text, &isDefault) == ERROR_ok) {
        open.deviceKnown = true;
        open.device = takeText(text);
        open.isDefault = isDefault != 0;
    }

    // If the right device is already open it stays open, and a change of the other settings takes
    // effect without interrupting the sound.
    if (!matches(open, profile.mode, profile.device)) {
        if (vmxclient_closeCaptureDevice(m_scHandlerID) != ERROR_ok)
            svlog::error(m_scHandlerID, "Failed to close capture device when updating");
        const unsigned int error =
            vmxclient_openCaptureDevice(m_scHandlerID, profile.mode.constData(), profile.device.toUtf8().constData());
        if (error != ERROR_ok) {
            // Kept for printSoundDeviceState to explain. The two codes tested next also record the
            // device name, which makes the replacement notice appear; other errors are just
            // logged.
            m_captureOpenError = error;
            if (error == kErrorCouldNotOpenCapture || error == kErrorDeviceUnknown)
                m_captureDeviceName = profile.deviceDisplayName;
            else
                svlog::warning(m_scHandlerID, QStringLiteral("Failed to open capture device: %1").arg(error));
            m_captureDeviceOpen = false;
            return;
        }
    }

    bool voiceActivation = profile.vad;
    bool continuous = profile.continuousTransmission;
    if (m_pPermissionsManager) {
        bool known = false;
        // Enforced only if the permission is known and nonzero. It overrides the local variables,
        // not the profile, so the user's choice returns where the server does not demand it.
        if (m_pPermissionsManager->getNeededPermission(QStringLiteral("b_client_force_push_to_talk"), &known) != 0 && known) {
            svlog::info(m_scHandlerID, "Enforcing push-to-talk");
            voiceActivation = false;
            continuous = false;
        }
    }
    // 0 is continuous transmission, 1 voice activation and 2 push-to-talk. Continuous wins if the
    // profile sets both.
    m_inputMode = continuous ? 0 : (voiceActivation ? 1 : 2);

    // Off for continuous transmission, on for voice activation, and for push-to-talk only if the
    // profile wants detection on top of the key. With continuous, voiceActivation and
    // vadOverPushToTalk all false, the inner bracket is true and the result is false.
    const bool vadOn = !(continuous || (!voiceActivation && !profile.vadOverPushToTalk));
    const QList<QPair<const char*, QByteArray>> values{
        {"denoise", boolText(profile.denoise)},
        {"voiceactivation_level", QByteArray::number(profile.voiceActivationLevel, 'g', 6)},
        {"vad_extrabuffersize", "1"},
        {"agc", boolText(profile.agc)},
        {"agc_level", "16000"},
        {"agc_max_gain", "30"},
        {"echo_canceling", boolText(profile.echoCancellation)},
        {"vad", boolText(vadOn)},
    };
    // Stops at the first value refused, so the later ones keep what they had. The device still
    // counts as open.
    for (const auto& [key, value] : values) {
        const unsigned int error = soundSetup().setPreProcessorConfigValue(m_scHandlerID, key, value);
        if (error != ERROR_ok) {
            svlog::error(m_scHandlerID, QStringLiteral("Error setting PreProcessorConfigValues: %1").arg(error));
            break;
        }
    }
    m_captureDeviceOpen = true;
    // True exactly in push-to-talk mode, where m_inputMode is 2: the input then starts out
    // deactivated.
    setInputDeactivated(!continuous && !voiceActivation);
    emit soundDevicesChanged(m_scHandlerID);
    if (!deviceValid) m_captureDeviceName = profile.deviceDisplayName;
}

// Choosing a profile works as a switch. With "A" active, choosing "A" empties the profile and
// closes the device; choosing it again finds an empty previous profile and opens it. An empty name
// is accepted, an unknown one leaves everything as it is.
void ServerView::setCaptureProfile(const QString& name) {
    if (!name.isEmpty() && !soundSetup().getProfileNames(QStringLiteral("Capture")).contains(name)) {
        svlog::warning(m_scHandlerID, QStringLiteral("Capture profiles do not contain profile \"") + name + QStringLiteral("\"."));
        return;
    }
    m_previousCaptureProfile = m_connectInfo.captureProfile;
    // Choosing the active profile again turns the capture device off.
    m_connectInfo.captureProfile = name == m_previousCaptureProfile ? QString() : name;
    updateCaptureDevice();
    showDeviceReplacedNotice();
}

void ServerView::setVolumeModifier(float modifier) {
    // The value is stored and announced only once the library has taken it. Having no playback
    // device is an ordinary state and not logged as an error.
    const unsigned int error =
        soundSetup().setPlaybackConfigValue(m_scHandlerID, "volume_modifier", QByteArray::number(modifier, 'g', 6));
    if (error == ERROR_ok) {
        m_volumeModifier = modifier;
        emit volumeModifierOfProfileChanged(m_scHandlerID, modifier);
        // An info frame showing a client is redrawn at once, so it does not keep the figures from
        // before the change.
        if (m_pInfoFrame && m_pInfoFrame->itemType() == 3 && m_pTreeModel)
            m_pInfoFrame->showClientInfo(m_scHandlerID, m_pTreeModel->getClientItem(static_cast<anyID>(m_pInfoFrame->itemID())));
    } else if (error != kErrorNoPlaybackDevice) {
        svlog::error(m_scHandlerID, QStringLiteral("Failed setting volume modifier: %1").arg(error));
    }
}

bool ServerView::isPlaybackDeviceOpen() const {
    char* name = nullptr;
    int isDefault = 0;
    const unsigned int error = vmxclient_getCurrentPlaybackDeviceName(m_scHandlerID, &name, &isDefault);
    if (error == ERROR_ok) {
        // Decided before takeText frees the name. That call is there for the release alone; its
        // text is dropped.
        const bool open = name != nullptr;
        takeText(name);
        return open;
    }
    if (error != kErrorNoPlaybackDevice) svlog::error(m_scHandlerID, "Error getting current playback device");
    return false;
}

void ServerView::showDeviceReplacedNotice() {
    // Set by onConnectToServer for a reconnect.
    if (m_deviceNoticeSuppressed) return;
    QString html;
    QString plain;
    // Device names come from the sound system and go into HTML escaped: a
    // name with "<" or "&" would otherwise break the notice's markup.
    if (!m_playbackDeviceName.isEmpty()) {
        html += tr("<p>The configured playback device was not found.<br>Instead using: <strong>%1</strong></p>").arg(m_playbackDeviceName.toHtmlEscaped());
        plain += tr("The configured playback device was not found. Instead using: %1").arg(m_playbackDeviceName) + QLatin1Char('\n');
    }
    if (!m_captureDeviceName.isEmpty()) {
        html += tr("<p>The configured capture device was not found.<br>Instead using: <strong>%1</strong></p>").arg(m_captureDeviceName.toHtmlEscaped());
        plain += tr("The configured capture device was not found. Instead using: %1").arg(m_captureDeviceName);
    }
    if (html.isEmpty()) return;
    html += tr("<p>Press <strong>OK</strong> to apply the changes or press <strong>Setup</strong> to change the configuration manually.</p>");
    plain += tr("Press OK to apply the changes or press Setup to change the configuration manually.");
    // The message dialog's sound-device variant: OK resets the profiles
    // whose device was replaced, Setup opens the options at them. One such
    // notice at a time: none while any message dialog is open.
    SvPromptRequest notice;
    notice.key = QStringLiteral("deviceReplaced");
    notice.kind = SvPromptRequest::Warning;
    notice.text = html;
    notice.buttons = QStringList{tr("OK"), tr("Setup")};
    notice.look = SvPromptRequest::MessageDialog;
    notice.withSoundSetup = true;
    // A profile is named only for the direction whose device was replaced, because OK resets the
    // profiles given here. The other one stays empty and is left alone.
    notice.playbackProfile = m_playbackDeviceName.isEmpty() ? QString() : m_connectInfo.playbackProfile;
    notice.captureProfile = m_captureDeviceName.isEmpty() ? QString() : m_connectInfo.captureProfile;
    notice.accessibleText = plain;
    notice.onlyWhenNoMessageOpen = true;
    ServerViewSeams::current().prompts->show(m_pMainWindow, notice);
}

// ---- what the tab tells about its devices

void ServerView::printSoundDeviceState() {
    QString playbackMode;
    QString captureMode;
    char* text = nullptr;
    if (vmxclient_getCurrentPlayBackMode(m_scHandlerID, &text) == ERROR_ok) playbackMode = takeText(text);
    text = nullptr;
    if (vmxclient_getCurrentCaptureMode(m_scHandlerID, &text) == ERROR_ok) captureMode = takeText(text);
    const bool playbackOpen = isPlaybackDeviceOpen();
    const bool captureOpen = m_captureDeviceOpen;
    // Asked once for both directions, since without a backend neither can have a device and this
    // reason comes before the others.
    const bool noBackend = !anySoundMode();

    // One reason per direction without a device, in the order a user
    // would mend them: a backend, a profile, the device itself.
    const auto reason = [noBackend](const QString& profile, unsigned int openError, bool playback) {
        if (noBackend) return tr("no sound backend was found in the program's folder \"soundbackends\"");
        if (profile.isEmpty())
            return playback ? tr("no playback profile is chosen") : tr("no capture profile is chosen");
        if (openError != ERROR_ok)
            return (playback ? tr("the playback device could not be opened (%1)")
                             : tr("the capture device could not be opened (%1)"))
                .arg(errorText(openError));
        return playback ? tr("no playback device is open") : tr("no capture device is open");
    };
    QStringList lines;
    if (!playbackOpen)
        lines << tr("This tab plays nothing: %1.").arg(reason(m_connectInfo.playbackProfile, m_playbackOpenError, true));
    if (!captureOpen)
        lines << tr("This tab sends no voice: %1.").arg(reason(m_connectInfo.captureProfile, m_captureOpenError, false));
    // The mode counts only for a direction whose device is open; a closed one has already been
    // given its own line above.
    if ((playbackOpen && playbackMode == kFileSoundMode) || (captureOpen && captureMode == kFileSoundMode))
        lines << tr("No sound server (PulseAudio or PipeWire) was found, so this tab uses the file sound backend: "
                    "it plays nothing and records silence.");
    // Joined into one message and escaped as a whole, because the error texts inserted come from
    // the library.
    if (!lines.isEmpty()) printMessage(escapeHtml(lines.join(QLatin1Char(' '))), TextMessageType_ServerError);
}

// ---- playback

void ServerView::updatePlaybackDevice() {
    // Follows the same course as updateCaptureDevice: clear the last result, close if no profile
    // is chosen, reopen only on a mismatch, then apply the values. A failed open returns before
    // those values are set.
    m_playbackDeviceName.clear();
    m_playbackOpenError = ERROR_ok;
    if (m_connectInfo.playbackProfile.isEmpty()) {
        if (vmxclient_closePlaybackDevice(m_scHandlerID) != ERROR_ok) svlog::error(m_scHandlerID, "Failed to close playback device");
        emit soundDevicesChanged(m_scHandlerID);
        return;
    }
    SvPlaybackProfile profile;
    profile.name = m_connectInfo.playbackProfile;
    // A starting value, given before the read so that it stands if the profile does not replace
    // it.
    profile.monoSpeakerDestination = 2;
    const bool available = soundSetup().readPlaybackProfile(profile);
    // Set ahead of the device, so the sound pack's volume follows the profile even if the open
    // below fails.
    ServerViewSeams::current().notifications->setSoundPackVolume(profile.volumeFactorWaveDb);
    m_micClicksOnOwn = profile.playMicClicksOnOwn;
    m_micClicksOnOthers = profile.playMicClicksOnOthers;

    OpenDevice open;
    char* text = nullptr;
    if (vmxclient_getCurrentPlayBackMode(m_scHandlerID, &text) == ERROR_ok) {
        open.modeKnown = true;
        open.mode = takeText(text);
    }
    text = nullptr;
    if (vmxclient_getDefaultPlayBackMode(&text) == ERROR_ok)
        open.defaultMode = takeText(text);
    else
        svlog::error(m_scHandlerID, "Failed to query default playback mode");
    text = nullptr;
    int isDefault = 0;
    if (vmxclient_getCurrentPlaybackDeviceName(m_scHandlerID, &text, &isDefault) == ERROR_ok) {
        open.deviceKnown = true;
        open.device = takeText(text);
        open.isDefault = isDefault != 0;
    }
    if (!matches(open, profile.mode, profile.device)) {
        if (vmxclient_closePlaybackDevice(m_scHandlerID) != ERROR_ok) svlog::error(m_scHandlerID, "Failed to close playback device");
        const unsigned int error =
            vmxclient_openPlaybackDevice(m_scHandlerID, profile.mode.constData(), profile.device.toUtf8().constData());
        if (error != ERROR_ok) {
            m_playbackOpenError = error;
            if (error == kErrorCouldNotOpenPlayback || error == kErrorDeviceUnknown)
                m_playbackDeviceName = profile.deviceDisplayName;
            else
                svlog::warning(m_scHandlerID, QStringLiteral("Failed to open playback device: %1").arg(error));
            return;
        }
    }
    // Written with two decimals, so -3.456 is handed over as "-3.46".
    unsigned int error = soundSetup().setPlaybackConfigValue(m_scHandlerID, "volume_factor_wave",
                                                             QByteArray::number(profile.volumeFactorWaveDb, 'f', 2));
    if (error != ERROR_ok)
        svlog::warning(m_scHandlerID, QStringLiteral("Error setting playback volume factor wave: %1").arg(error));
    // Goes through the method and not directly to the library, so that m_volumeModifier, the
    // signal and the info frame follow as well.
    setVolumeModifier(profile.volumeModifier);
    error = soundSetup().setPlaybackConfigValue(m_scHandlerID, "mono_speaker_destination",
                                                QByteArray::number(profile.monoSpeakerDestination));
    if (error != ERROR_ok)
        svlog::error(m_scHandlerID, QStringLiteral("Failed to set mono_speaker_destination %1").arg(error));
    emit soundDevicesChanged(m_scHandlerID);
    if (!available) m_playbackDeviceName = profile.deviceDisplayName;
}

// Unlike setCaptureProfile, choosing the active profile again does not turn the device off: the
// profile is applied anew, and a matching open device stays open.
void ServerView::setPlaybackProfile(const QString& name) {
    if (!name.isEmpty() && !soundSetup().getProfileNames(QStringLiteral("Playback")).contains(name)) {
        svlog::warning(m_scHandlerID, QStringLiteral("Playback profiles do not contain profile \"") + name + QStringLiteral("\"."));
        return;
    }
    m_previousPlaybackProfile = m_connectInfo.playbackProfile;
    m_connectInfo.playbackProfile = name;
    updatePlaybackDevice();
    showDeviceReplacedNotice();
}

void ServerView::onPlaybackShutdownComplete() {
    // The device is closed before the plugins and then the view's own listeners are told, so they
    // hear of it after the attempt to close. A failure is logged, and both are still told.
    if (vmxclient_closePlaybackDevice(m_scHandlerID) != ERROR_ok) svlog::error(m_scHandlerID, "Error closing playback device");
    forwardToPlugins<PluginExport_onPlaybackShutdownCompleteEvent>(m_scHandlerID);
    emit playbackDeviceClosed(m_scHandlerID);
}
