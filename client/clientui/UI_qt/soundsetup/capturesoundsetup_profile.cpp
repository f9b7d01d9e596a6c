// The capture profile records: reading them (older forms converted, mode and
// device checked against the library), the records of a new profile, and
// the device lookups by name and id.
#include "soundsetup/capturesoundsetup.h"

#include <QList>
#include <QStringList>

#include <cmath>

#include <vmxclient/vmxclient.h>
#include <vmxclient/vmxclient_errors.h>
#include <vmxclient/vmxclient_sound.h>

#include "foundation/settings/settingsdatabase.h"
#include "foundation/settings/settingsdatabasehelper.h"
#include "foundation/uilog.h"
#include "soundsetup/soundsetuplog.h"

namespace {

const QString kProfiles = QStringLiteral("Profiles");
const QString kPreProcessing = QStringLiteral("/PreProcessing");

// What a stored value may hold, whatever the file says: the ranges the page
// offers (echo reduction 0 to 100 dB, release delay 0.1 to 3 s) and the
// control's level scale. A damaged or foreign record then still gives
// values every consumer can use as they are.
constexpr float kLevelMin = -50.0f;
constexpr float kLevelMax = 50.0f;
constexpr int kEchoReductionDbMin = 0;
constexpr int kEchoReductionDbMax = 100;
constexpr int kDelayPttMsecsMin = 100;
constexpr int kDelayPttMsecsMax = 3000;

// The older mode numbers that named a Windows sound system; their "Device"
// holds a device name.
constexpr int kOldModeWasapi = 9;
constexpr int kOldModeDirectSound = 6;

// A profile name as keys hold it: without line feeds.
QString saveFormat(QString name) { return name.remove(QLatin1Char('\n')); }

QString mainKey(const QString& name) { return QStringLiteral("Capture/") + name; }
QString preKey(const QString& name) { return mainKey(name) + kPreProcessing; }

bool readBool(const SettingsHash& map, const QString& key, bool fallback) {
    const auto it = map.constFind(key);
    if (it == map.cend()) return fallback;
    const QString v = it.value().toString();
    return !(v.isEmpty() || v == QLatin1String("0") || v.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0);
}

int readInt(const SettingsHash& map, const QString& key, int fallback, int low, int high) {
    const auto it = map.constFind(key);
    if (it == map.cend()) return fallback;
    bool ok = false;
    const int v = it.value().toString().toInt(&ok);
    return qBound(low, ok ? v : 0, high);
}

float readLevel(const SettingsHash& map, const QString& key) {
    const auto it = map.constFind(key);
    if (it == map.cend()) return 0.0f;
    bool ok = false;
    const double v = it.value().toString().toDouble(&ok);
    if (!ok || std::isnan(v)) return 0.0f;
    return qBound(kLevelMin, static_cast<float>(qBound(-1e6, v, 1e6)), kLevelMax);
}

struct DeviceEntry {
    QString name;
    QString id;
};

// The capture devices of a mode; the library's error code.
unsigned int captureDevices(const QByteArray& mode, QList<DeviceEntry>& out) {
    char*** list = nullptr;
    const unsigned int error = vmxclient_getCaptureDeviceList(mode.constData(), &list);
    if (error != ERROR_ok) return error;
    if (list == nullptr) return ERROR_ok;
    for (char*** entry = list; *entry != nullptr; ++entry) {
        char** pair = *entry;
        out.append({QString::fromUtf8(pair[0] ? pair[0] : ""), QString::fromUtf8(pair[1] ? pair[1] : "")});
        vmxclient_freeMemory(pair[0]);
        vmxclient_freeMemory(pair[1]);
        vmxclient_freeMemory(pair);
    }
    vmxclient_freeMemory(list);
    return ERROR_ok;
}

// Writes a record back as it was read, also when it was not stored: the
// profile then exists with its keys and is listed.
void writeBack(const QString& key, const SettingsHash& map) {
    SettingsDatabase::instance()->setValue(kProfiles, key, stringListFromSetting(map, QLatin1Char('\n')));
}

}  // namespace

QByteArray CaptureSoundSetupDialog::levelText(double value) { return QByteArray::number(value, 'g', 6); }

bool CaptureSoundSetupDialog::readCaptureProfile(CaptureProfileSettings& p, bool noValidation) {
    SettingsDatabase* db = SettingsDatabase::instance();
    const SettingsHash map = mapFromSetting(db->getValue(kProfiles, mainKey(p.name), QString()));
    bool oldUnsupportedMode = false;

    bool isNumber = true;
    int number = 0;
    if (map.contains(QStringLiteral("Mode"))) number = map.value(QStringLiteral("Mode")).toString().toInt(&isNumber);
    bool readDevice = false;
    if (!isNumber) {
        p.mode = map.value(QStringLiteral("Mode")).toString().toUtf8();
        p.deviceDisplayName = map.value(QStringLiteral("DeviceDisplayName")).toString();
        readDevice = !p.deviceDisplayName.isEmpty();
    } else if (number == kOldModeWasapi || number == kOldModeDirectSound) {
        // Kept as the names they had: no library here lists them, so the
        // check below falls back to the automatic mode.
        p.mode = number == kOldModeWasapi ? QByteArrayLiteral("Windows Audio Session") : QByteArrayLiteral("Direct Sound");
        readDevice = true;
    } else {
        p.mode.clear();
        oldUnsupportedMode = number != 0;
    }
    if (readDevice) p.device = map.value(QStringLiteral("Device")).toString();
    if (!p.device.isEmpty() && p.deviceDisplayName.isEmpty()) {
        p.deviceDisplayName = p.device;
        p.device = deviceIdForName(p.mode, p.deviceDisplayName);
    }

    bool modeOk = true;
    bool deviceOk = true;
    if (!noValidation) {
        modeOk = validateCaptureMode(p.mode);
        deviceOk = validateCaptureDevice(p.mode, p.device, p.deviceDisplayName);
    }
    writeBack(mainKey(p.name), map);

    const SettingsHash pre = mapFromSetting(db->getValue(kProfiles, preKey(p.name), QString()));
    p.denoise = readBool(pre, QStringLiteral("denoise"), true);
    p.continuousTransmission = readBool(pre, QStringLiteral("continous_transmission"), false);
    p.vad = readBool(pre, QStringLiteral("vad"), true);
    p.voiceActivationLevel = readLevel(pre, QStringLiteral("voiceactivation_level"));
    p.agc = readBool(pre, QStringLiteral("agc"), true);
    p.echoReduction = readBool(pre, QStringLiteral("echo_reduction"), false);
    p.echoCancellation = readBool(pre, QStringLiteral("echo_cancellation"), false);
    p.echoReductionDb = readInt(pre, QStringLiteral("echo_reduction_db"), 10, kEchoReductionDbMin, kEchoReductionDbMax);
    p.delayPtt = readBool(pre, QStringLiteral("delay_ptt"), true);
    p.delayPttMsecs = readInt(pre, QStringLiteral("delay_ptt_msecs"), 300, kDelayPttMsecsMin, kDelayPttMsecsMax);
    p.vadOverPtt = readBool(pre, QStringLiteral("vad_over_ptt"), false);
    writeBack(preKey(p.name), pre);

    if (noValidation) return true;
    return modeOk && deviceOk && !oldUnsupportedMode;
}

bool CaptureSoundSetupDialog::validateCaptureMode(QByteArray& mode) {
    if (mode.isEmpty()) return true;
    char** list = nullptr;
    if (vmxclient_getCaptureModeList(&list) != ERROR_ok) {
        soundsetuplog::capture(LogLevel_ERROR, QStringLiteral("Failed to get capture mode list"));
        return false;
    }
    bool found = false;
    if (list != nullptr) {
        for (char** entry = list; *entry != nullptr; ++entry) {
            if (!found && mode == QByteArray(*entry)) found = true;
            vmxclient_freeMemory(*entry);
        }
        vmxclient_freeMemory(list);
    }
    if (!found) mode.clear();
    return found;
}

bool CaptureSoundSetupDialog::validateCaptureDevice(const QByteArray& mode, QString& device, QString& displayName) {
    QList<DeviceEntry> devices;
    if (captureDevices(mode, devices) != ERROR_ok) {
        soundsetuplog::capture(LogLevel_ERROR, QStringLiteral("Failed to get capture device list"));
        return false;
    }
    for (const DeviceEntry& d : devices)
        if (d.id.toUtf8() == device.toUtf8()) return true;
    char** pair = nullptr;
    if (vmxclient_getDefaultCaptureDevice(mode.constData(), &pair) != ERROR_ok) {
        soundsetuplog::capture(LogLevel_ERROR, QStringLiteral("Error getting default capture device"));
        return false;
    }
    if (pair == nullptr || pair[0] == nullptr || pair[1] == nullptr) {
        if (pair != nullptr) {
            vmxclient_freeMemory(pair[0]);
            vmxclient_freeMemory(pair[1]);
            vmxclient_freeMemory(pair);
        }
        soundsetuplog::capture(LogLevel_ERROR, QStringLiteral("Invalid return value getting default capture device"));
        return false;
    }
    const QString defaultName = QString::fromUtf8(pair[0]);
    const QString defaultId = QString::fromUtf8(pair[1]);
    vmxclient_freeMemory(pair[0]);
    vmxclient_freeMemory(pair[1]);
    vmxclient_freeMemory(pair);
    if (!device.isEmpty())
        soundsetuplog::capture(LogLevel_INFO, QStringLiteral("Found invalid capture device '") + device +
                                                  QStringLiteral("', using default device '") + defaultId);
    displayName = defaultName;
    if (defaultName.isEmpty()) return false;
    const bool wasDefault = device.isEmpty();
    device.clear();
    return wasDefault;
}

QString CaptureSoundSetupDialog::deviceIdForName(const QByteArray& mode, const QString& name) {
    if (name.isEmpty()) return {};
    QList<DeviceEntry> devices;
    if (captureDevices(mode, devices) != ERROR_ok) {
        soundsetuplog::capture(LogLevel_ERROR, QStringLiteral("Failed to get capture device list"));
        return {};
    }
    for (const DeviceEntry& d : devices)
        if (d.name == name) return d.id;
    return {};
}

QString CaptureSoundSetupDialog::deviceNameForId(const QByteArray& mode, const QString& id) {
    if (id.isEmpty()) return {};
    QList<DeviceEntry> devices;
    if (captureDevices(mode, devices) != ERROR_ok) {
        soundsetuplog::capture(LogLevel_ERROR, QStringLiteral("Failed to get capture device list"));
        return {};
    }
    for (const DeviceEntry& d : devices)
        if (d.id == id) return d.name;
    return {};
}

void CaptureSoundSetupDialog::onCreateProfileWithDefaultSettings(const QString& name) {
    SettingsDatabase* db = SettingsDatabase::instance();
    QStringList profiles;
    for (QString key : db->getKeys(kProfiles)) {
        if (!key.startsWith(QLatin1String("Capture")) || key.endsWith(QLatin1String("PreProcessing"))) continue;
        profiles.append(key.remove(QStringLiteral("Capture/")));
    }
    // Reachable from stored data (profiles kept without a default key make
    // start-up pick the name "Default" again), so no process-ending line:
    // the stored records stay and the caller makes that profile the default.
    if (profiles.indexOf(saveFormat(name)) != -1)
        soundsetuplog::profileExistsAssertion();
    db->setAll(kProfiles, mainKey(name),
               QStringList{QStringLiteral("Mode="), QStringLiteral("Device="), QStringLiteral("DeviceDisplayName=")});
    db->setAll(kProfiles, preKey(name),
               QStringList{QStringLiteral("denoise=true"), QStringLiteral("continous_transmission=false"),
                           QStringLiteral("vad=true"), QStringLiteral("voiceactivation_level=0"),
                           QStringLiteral("agc=true"), QStringLiteral("vad_over_ptt=false")});
}
