// The playback profile record: reading it with its older forms converted,
// checking mode and device against the library, and the record of a new
// profile.
#include <QtMath>

#include <cmath>

#include "foundation/settings/settingsdatabase.h"
#include "foundation/settings/settingsdatabasehelper.h"
#include "foundation/uilog.h"
#include "soundsetup/playbacksoundsetup.h"
#include "soundsetup/soundsetuplog.h"
#include "widgets/profilemanager.h"

#include <vmxclient/vmxclient.h>
#include <vmxclient/vmxclient_sound.h>

namespace {

const QString kChannel = QStringLiteral("PlaySoundSet");
const QString kProfiles = QStringLiteral("Profiles");
// Joined with the profile name it gives the record's key: "Playback/" and "Foo" make
// "Playback/Foo".
const QString kPrefix = QStringLiteral("Playback/");

// The wave volume older records kept as a percentage (100 = the default
// -17 dB, 0 and below = silent at -40 dB).
constexpr float kDefaultWaveDb = -17.0f;
constexpr float kSilentWaveDb = -40.0f;
// What the page's sliders can set; a stored value outside (a hand-edited
// or damaged file) is brought into range so the library never gets it.
constexpr float kVoiceMinDb = -40.0f;
constexpr float kVoiceMaxDb = 20.0f;
constexpr float kWaveMaxDb = 0.0f;

void log(int level, const QString& text) { uilog::write(level, text, kChannel); }

// Missing, empty, "0" and "false" in any case are false; other text is true, even "no".
bool boolOf(const SettingsHash& map, const QString& key) {
    const QString text = map.value(key).toString();
    return !(text.isEmpty() || text == QLatin1String("0") || text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0);
}

// A float that is no number, or not finite, is the default; then the range.
float decibelOf(const SettingsHash& map, const QString& key, float fallback, float low, float high) {
    if (!map.contains(key)) return fallback;
    bool ok = false;
    const float value = map.value(key).toString().toFloat(&ok);
    // Text that does not parse gives 0 within the range, not the fallback, which is for a missing
    // key.
    if (!ok) return qBound(low, 0.0f, high);
    if (!std::isfinite(value)) return fallback;
    // With the voice range a stored 25 becomes 20 and a stored -60 becomes -40.
    return qBound(low, value, high);
}

// The same six-digit form apply() uses for the record.
QString floatText(float value) { return QString::number(double(value), 'g', 6); }

// Frees a null-ended array of null-ended string pairs.
void freePairs(char*** list) {
    // Walks the whole list itself, so a caller may leave its own search loop early and still free
    // everything here.
    if (!list) return;
    for (char*** entry = list; *entry; ++entry) {
        vmxclient_freeMemory((*entry)[0]);
        vmxclient_freeMemory((*entry)[1]);
        vmxclient_freeMemory(*entry);
    }
    vmxclient_freeMemory(list);
}

}  // namespace

// Sound pack volume and MonoSoundExpansion have no line here. The reader fills them in: -17 dB for
// the first, and 2 from PlaybackMonoOverCenterSpeaker=false for the second.
QStringList PlaybackSoundSetupDialog::newProfileLines() {
    return {QStringLiteral("Mode="),
            QStringLiteral("Device="),
            QStringLiteral("DeviceDisplayName="),
            QStringLiteral("VolumeModifier=0"),
            QStringLiteral("PlayMicClicksOnOwn=false"),
            QStringLiteral("PlayMicClicksOnOthers=false"),
            QStringLiteral("PlaybackMonoOverCenterSpeaker=false")};
}

// Expects a record with just the name set: on some paths device is not assigned, so an old value
// would remain. A profile that is not stored gives an empty map, and the same code then yields the
// defaults.
bool PlaybackSoundSetupDialog::readPlaybackProfile(PlaybackProfileSettings& p, bool noValidation) {
    SettingsDatabase* db = SettingsDatabase::instance();
    const QString key = kPrefix + p.name;
    const QVariant value = db ? db->getValue(kProfiles, key) : QVariant();
    SettingsHash map = mapFromSetting(value);
    bool oldModeUnsupported = false;

    bool readDevice = true;
    bool isNumber = false;
    // Older records hold the mode as a number, newer ones as its name. An empty text is not a
    // number and so passes as the automatic mode.
    const int modeNumber = map.value(QStringLiteral("Mode")).toString().toInt(&isNumber);
    if (!isNumber) {
        p.mode = map.value(QStringLiteral("Mode")).toString().toUtf8();
        p.deviceDisplayName = map.value(QStringLiteral("DeviceDisplayName")).toString();
        // Without a display name the device of a text mode is not read, which leaves the default
        // device.
        if (p.deviceDisplayName.isEmpty()) readDevice = false;
    } else if (modeNumber == 9) {
        p.mode = QByteArrayLiteral("Windows Audio Session");
    } else if (modeNumber == 6) {
        p.mode = QByteArrayLiteral("Direct Sound");
    } else {
        p.mode.clear();
        // Number 0 is accepted as the automatic mode; other numbers also become automatic but are
        // remembered as unsupported.
        oldModeUnsupported = modeNumber != 0;
        readDevice = false;
    }
    if (readDevice) p.device = map.value(QStringLiteral("Device")).toString();

    // Older records named the device instead of giving its id.
    if (!p.device.isEmpty() && p.deviceDisplayName.isEmpty()) {
        // Reached with the numeric modes 9 and 6, which leave the display name empty. The stored
        // text moves to the name and the id is looked up; if no device has that name, the id is
        // empty and means the default.
        p.deviceDisplayName = p.device;
        p.device = deviceIdForName(p.mode, p.deviceDisplayName);
    }

    bool modeOk = true;
    bool deviceOk = true;
    if (!noValidation) {
        // The mode goes first because an unlisted one is cleared, and the device is then checked
        // against the mode that remains. Both checks run even if the first fails.
        modeOk = validatePlaybackMode(p.mode);
        deviceOk = validatePlaybackDevice(p.mode, p.device, p.deviceDisplayName);
    }

    p.volumeModifier = decibelOf(map, QStringLiteral("VolumeModifier"), 0.0f, kVoiceMinDb, kVoiceMaxDb);

    const bool hasDb = map.contains(QStringLiteral("VolumeFactorWaveDb"));
    const bool hasPercent = map.contains(QStringLiteral("VolumeFactorWave"));
    // The decibel key wins when both are present. The conversion below adds it, so a percentage is
    // converted once.
    if (hasDb || !hasPercent) {
        p.volumeFactorWaveDb =
            decibelOf(map, QStringLiteral("VolumeFactorWaveDb"), kDefaultWaveDb, kSilentWaveDb, kWaveMaxDb);
    } else {
        // Text that is no number reads as 0 and so becomes silent.
        const int percent = map.value(QStringLiteral("VolumeFactorWave")).toString().toInt();
        float db = kDefaultWaveDb;
        if (percent == 100) {
            db = kDefaultWaveDb;
        } else if (percent <= 0) {
            db = kSilentWaveDb;
        } else {
            // The factor turns the natural logarithm into 20 times the decimal one. 50 gives 33.98
            // - 48 = -14.02, cut to -14; 1 gives 0 - 48 = -48, raised to -40. Zero, which has no
            // logarithm, is handled above.
            const float ln = std::log(float(qMin(percent, 100)));
            const double x = double(ln) * 8.68588963807 - 40.0 - 8.0;
            db = qMax(kSilentWaveDb, float(std::trunc(x)));
        }
        p.volumeFactorWaveDb = db;
        map.insert(QStringLiteral("VolumeFactorWaveDb"), floatText(db));
    }

    p.playMicClicksOnOwn = boolOf(map, QStringLiteral("PlayMicClicksOnOwn"));
    p.playMicClicksOnOthers = boolOf(map, QStringLiteral("PlayMicClicksOnOthers"));

    int mono = map.contains(QStringLiteral("MonoSoundExpansion"))
                   ? map.value(QStringLiteral("MonoSoundExpansion")).toString().toInt()
                   : -1;
    // -1 stands for a missing key. The older center speaker switch then decides, on giving 1 and
    // off giving 2, and the result is stored so later reads skip this.
    if (mono == -1) {
        mono = boolOf(map, QStringLiteral("PlaybackMonoOverCenterSpeaker")) ? 1 : 2;
        map.insert(QStringLiteral("MonoSoundExpansion"), QString::number(mono));
    }
    if (mono < 0 || mono > 2) mono = 2;
    p.monoSoundExpansion = mono;

    // This headset reports mono as one side only: stereo once per profile.
    if (p.deviceDisplayName.contains(QLatin1String(" G35 ")) && !boolOf(map, QStringLiteral("G35MonoFixApplied2"))) {
        // Runs after the normal reading so that it overrides it. The stored mark keeps it from
        // running again, so another choice made later on the page lasts.
        p.monoSoundExpansion = 2;
        map.insert(QStringLiteral("MonoSoundExpansion"), QStringLiteral("2"));
        map.insert(QStringLiteral("G35MonoFixApplied2"), QStringLiteral("true"));
        log(LogLevel_INFO, QStringLiteral("G35 mono fix applied"));
    }

    // Written back on every read; a profile that was not stored is stored
    // by it (with the mono expansion as its one key) and so listed.
    if (db) db->setValue(kProfiles, key, stringListFromSetting(map, QLatin1Char('\n')));
    if (noValidation) return true;
    // The unsupported flag counts on its own, because an old number such as 3 was already replaced
    // by the automatic mode, which passes the mode check.
    return modeOk && deviceOk && !oldModeUnsupported;
}

// An unlisted mode is cleared to automatic and reported as false. If the list cannot be read, the
// result is also false but the mode stays as it was.
bool PlaybackSoundSetupDialog::validatePlaybackMode(QByteArray& mode) {
    if (mode.isEmpty()) return true;
    char** modes = nullptr;
    if (vmxclient_getPlaybackModeList(&modes) != ERROR_ok || !modes) {
        log(LogLevel_ERROR, QStringLiteral("Failed to get playback mode list"));
        return false;
    }
    bool found = false;
    for (char** entry = modes; *entry; ++entry) {
        // The loop goes on after a match, because the remaining strings still have to be freed.
        if (!found && mode == QByteArray(*entry)) found = true;
        vmxclient_freeMemory(*entry);
    }
    vmxclient_freeMemory(modes);
    if (!found) mode.clear();
    return found;
}

// True when the id is listed, or when it is empty and the mode has a named default device. An
// unlisted id is replaced by the default; when the library calls fail, both texts stay unchanged.
bool PlaybackSoundSetupDialog::validatePlaybackDevice(const QByteArray& mode, QString& device, QString& displayName) {
    char*** list = nullptr;
    if (vmxclient_getPlaybackDeviceList(mode.constData(), &list) != ERROR_ok || !list) {
        log(LogLevel_ERROR, QStringLiteral("Failed to get playback device list"));
        return false;
    }
    bool listed = false;
    for (char*** entry = list; *entry && !listed; ++entry) {
        if ((*entry)[1] && device == QString::fromUtf8((*entry)[1])) listed = true;
    }
    freePairs(list);
    if (listed) return true;

    char** pair = nullptr;
    if (vmxclient_getDefaultPlaybackDevice(mode.constData(), &pair) != ERROR_ok) {
        log(LogLevel_ERROR, QStringLiteral("Error getting default playback device"));
        return false;
    }
    // A successful call may still deliver no pair or an incomplete one, so the parts are checked
    // before they are read.
    if (!pair || !pair[0] || !pair[1]) {
        log(LogLevel_ERROR, QStringLiteral("Invalid return value getting default playback device"));
        if (pair) {
            vmxclient_freeMemory(pair[0]);
            vmxclient_freeMemory(pair[1]);
            vmxclient_freeMemory(pair);
        }
        return false;
    }
    const QString defaultName = QString::fromUtf8(pair[0]);
    const QString defaultId = QString::fromUtf8(pair[1]);
    vmxclient_freeMemory(pair[0]);
    vmxclient_freeMemory(pair[1]);
    vmxclient_freeMemory(pair);
    if (!device.isEmpty())
        log(LogLevel_INFO, QStringLiteral("Found invalid playback device '") + device +
                               QStringLiteral("', using default device '") + defaultId);
    displayName = defaultName;
    if (defaultName.isEmpty()) return false;
    // Taken before the id is cleared. With the default named "Speakers", an unlisted "abc" ends as
    // "" and "Speakers" with false, while an empty id ends the same way with true.
    const bool wasDefault = device.isEmpty();
    device.clear();
    return wasDefault;
}

QString PlaybackSoundSetupDialog::deviceIdForName(const QByteArray& mode, const QString& name) {
    if (name.isEmpty()) return {};
    char*** list = nullptr;
    if (vmxclient_getPlaybackDeviceList(mode.constData(), &list) != ERROR_ok || !list) {
        log(LogLevel_ERROR, QStringLiteral("Failed to get playback device list"));
        return {};
    }
    QString id;
    for (char*** entry = list; *entry; ++entry) {
        if ((*entry)[0] && name == QString::fromUtf8((*entry)[0])) {
            // The first device with this name wins. Leaving the loop early is fine because
            // freePairs() starts from the top.
            id = (*entry)[1] ? QString::fromUtf8((*entry)[1]) : QString();
            break;
        }
    }
    freePairs(list);
    return id;
}

void PlaybackSoundSetupDialog::onCreateProfileWithDefaultSettings(const QString& name) {
    SettingsDatabase* db = SettingsDatabase::instance();
    if (!db) return;
    QStringList profiles;
    for (const QString& key : db->getKeys(kProfiles)) {
        // The prefix is removed so that bare profile names are compared: "Playback/Foo" becomes
        // "Foo".
        if (key.startsWith(QLatin1String("Playback"))) profiles.append(QString(key).remove(kPrefix));
    }
    // Reachable by stored data (profiles stored without a default), so it is
    // reported and the stored record is kept.
    if (profiles.indexOf(ProfileManager::profileNameToSaveFormat(name)) != -1)
        soundsetuplog::profileExistsAssertion();
    db->setAll(kProfiles, kPrefix + name, newProfileLines());
}

QList<QPair<QByteArray, QByteArray>> PlaybackSoundSetupDialog::playbackConfigValues(const PlaybackProfileSettings& p) {
    // The formats differ: -17 goes out as "-17.00", a voice adjustment of 2.5 as "2.5". The mono
    // value is bounded again, as a record need not come from the reader.
    return {{QByteArrayLiteral("volume_factor_wave"), QByteArray::number(double(p.volumeFactorWaveDb), 'f', 2)},
            {QByteArrayLiteral("volume_modifier"), QByteArray::number(double(p.volumeModifier), 'g', 6)},
            {QByteArrayLiteral("mono_speaker_destination"), QByteArray::number(qBound(0, p.monoSoundExpansion, 2))}};
}
