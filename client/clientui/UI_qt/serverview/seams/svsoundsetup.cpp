/*
 * Reads sound and hotkey profiles from the settings database and passes sound values on to the
 * client library. A profile name selects a text record of "key=value" lines, which is parsed into
 * a map and copied field by field, with a default for what is missing. An empty name stands for
 * the default profile of its kind. Two sets of parsing helpers exist, and they differ in trimming
 * and in how they treat letter case, so the capture readers can see the same text differently.
 */
#include "svsoundsetup.h"

#include <QHash>
#include <QMap>

#include "foundation/settings/settingsdatabase.h"

#include <vmxclient/vmxclient.h>
#include "../serverviewsupport.h"

namespace {
// Sound profiles live in the table "Profiles" as "<kind>/<name>" with a
// record of "key=value" lines, the capture's processing values under
// "<kind>/<name>/PreProcessing"; hotkey profiles in the table "Hotkeys".
// The default is "Default<kind>Profile" of the same table.
QString tableOf(const QString& kind) { return kind == QLatin1String("Hotkeys") ? kind : QStringLiteral("Profiles"); }
// "Capture" gives "DefaultCaptureProfile". The name has no slash, so the "<kind>/" prefix test in
// getProfileNames() does not take it for a profile.
QString defaultKeyOf(const QString& kind) { return QStringLiteral("Default") + kind + QStringLiteral("Profile"); }
const QString kPreProcessing = QStringLiteral("/PreProcessing");

// A missing database or record gives an empty map, which makes callers fall back to their
// defaults.
QMap<QString, QString> readRecord(const QString& table, const QString& key)
{
    QMap<QString, QString> record;
    SettingsDatabase* db = SettingsDatabase::instance();
    if (db == nullptr) return record;
    const QStringList lines = db->getValue(table, key).toString().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Splits at the first '=', so "Device=a=b" stores "a=b" under "Device". Lines without '='
        // or starting with it are dropped, a repeated key keeps its last value, and spaces are
        // preserved.
        if (eq > 0) record.insert(line.left(eq), line.mid(eq + 1));
    }
    return record;
}

// The fallback applies only when the key is absent. " TRUE " and "1" are true; any other stored
// text, even an empty one, is false.
bool boolOf(const QMap<QString, QString>& r, const QString& key, bool fallback)
{
    if (!r.contains(key)) return fallback;
    const QString v = r.value(key).trimmed().toLower();
    return v == QLatin1String("true") || v == QLatin1String("1");
}
}  // namespace

QStringList SvSoundSetup::getProfileNames(const QString& kind) const
{
    SettingsDatabase* db = SettingsDatabase::instance();
    const QString def = getDefaultProfile(kind);
    if (db == nullptr) return {def};
    // Keyed by the lower-case name to sort without regard to case. Names that differ only in case
    // share one entry, and the last one read is kept.
    QMap<QString, QString> sorted;
    const QString prefix = kind + QLatin1Char('/');
    for (const QString& key : db->getKeys(tableOf(kind))) {
        // A capture profile also owns a "/PreProcessing" record under the same prefix, which must
        // not be listed as a profile of its own.
        if (!key.startsWith(prefix) || key.endsWith(kPreProcessing)) continue;
        const QString name = key.mid(prefix.size());
        sorted.insert(name.toLower(), name);
    }
    QStringList names = sorted.values();
    // Moves the default to the front without duplicating it: alpha, Mic, Zed with default Mic
    // becomes Mic, alpha, Zed. A default that has no record is still listed, and with none stored
    // the first entry is an empty string.
    names.removeAll(def);
    names.prepend(def);
    return names;
}

// Gives an empty string when there is no database or no stored default.
QString SvSoundSetup::getDefaultProfile(const QString& kind) const
{
    SettingsDatabase* db = SettingsDatabase::instance();
    return db != nullptr ? db->getValue(tableOf(kind), defaultKeyOf(kind)).toString() : QString();
}

// Reads only the processing record and four of its values. Mode, device and the remaining fields
// keep the struct's initial values; readCaptureProfile() is the one that fills them.
SvCaptureProfile SvSoundSetup::loadCaptureProfile(const QString& name) const
{
    SvCaptureProfile p;
    p.name = name.isEmpty() ? getDefaultProfile(QStringLiteral("Capture")) : name;
    const QMap<QString, QString> r = readRecord(QStringLiteral("Profiles"), QStringLiteral("Capture/") + p.name + kPreProcessing);
    p.vad = boolOf(r, QStringLiteral("vad"), true);
    // Both capture readers look up this exact spelling; changing it in one place would make them
    // disagree about the same record.
    p.continuousTransmission = boolOf(r, QStringLiteral("continous_transmission"), false);
    p.echoReduction = boolOf(r, QStringLiteral("echo_reduction"), false);
    bool ok = false;
    const int db = r.value(QStringLiteral("echo_reduction_db")).toInt(&ok);
    // Missing text and text that is not a number both give 10.
    p.echoReductionDb = ok ? db : 10;
    return p;
}

// The profile is input and output: an empty name is replaced by the default's, then the fields
// below are overwritten. monoSpeakerDestination is left as the caller set it. A missing record
// yields an empty device and zero volumes, and the result is still true.
bool SvSoundSetup::readPlaybackProfile(SvPlaybackProfile& p) const
{
    if (p.name.isEmpty()) p.name = getDefaultProfile(QStringLiteral("Playback"));
    const QMap<QString, QString> r = readRecord(QStringLiteral("Profiles"), QStringLiteral("Playback/") + p.name);
    p.mode = r.value(QStringLiteral("Mode")).toUtf8();
    p.device = r.value(QStringLiteral("Device"));
    p.deviceDisplayName = r.value(QStringLiteral("DeviceDisplayName"));
    // QString::toFloat() expects a decimal point whatever the locale, so "1.5" is read as 1.5
    // while "1,5" gives 0.
    p.volumeModifier = r.value(QStringLiteral("VolumeModifier"), QStringLiteral("0")).toFloat();
    p.volumeFactorWaveDb = r.value(QStringLiteral("VolumeFactorWaveDb"), QStringLiteral("0")).toFloat();
    p.playMicClicksOnOwn = boolOf(r, QStringLiteral("PlayMicClicksOnOwn"), false);
    p.playMicClicksOnOthers = boolOf(r, QStringLiteral("PlayMicClicksOnOthers"), false);
    return true;
}

// The call inside is virtual, so an override of readPlaybackProfile() also takes effect here, with
// its return value ignored.
bool SvSoundSetup::readPlaybackProfileUnvalidated(SvPlaybackProfile& p) const {
    // Where a reader checks nothing anyway, both reads are one.
    readPlaybackProfile(p);
    return true;
}

namespace {
const QString kProfiles = QStringLiteral("Profiles");
QString key(const QString& kind, const QString& name) { return kind + QLatin1Char('/') + name; }
// "key=value" lines of one settings value.
QHash<QString, QString> lines(const QString& text)
{
    QHash<QString, QString> out;
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const int eq = line.indexOf(QLatin1Char('='));
        // Unlike readRecord(), this trims both sides, so "Mode = x" is found under "Mode" with the
        // value "x".
        if (eq > 0) out.insert(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    }
    return out;
}
// The comparison is case-sensitive: "True" reads as false here, while boolOf() accepts it. The
// default is used only for an absent key.
bool flag(const QHash<QString, QString>& values, const QString& key, bool def)
{
    const auto it = values.constFind(key);
    return it == values.cend() ? def : (it.value() == QLatin1String("true") || it.value() == QLatin1String("1"));
}
}  // namespace

// Combines two records, the device from "Capture/<name>" and the processing values from its
// "/PreProcessing" companion. Either may be missing without affecting the other. An empty name is
// replaced in the caller's struct, which then shows the profile actually read.
bool SvSoundSetup::readCaptureProfile(SvCaptureProfile& p) const
{
    if (p.name.isEmpty()) p.name = getDefaultProfile(QStringLiteral("Capture"));
    const QString base = key(QStringLiteral("Capture"), p.name);
    const QHash<QString, QString> device = lines(svsettings::stringValue(kProfiles, base));
    p.mode = device.value(QStringLiteral("Mode")).toUtf8();
    p.device = device.value(QStringLiteral("Device"));
    p.deviceDisplayName = device.value(QStringLiteral("DeviceDisplayName"));
    const QHash<QString, QString> pre = lines(svsettings::stringValue(kProfiles, base + QStringLiteral("/PreProcessing")));
    p.denoise = flag(pre, QStringLiteral("denoise"), true);
    p.vad = flag(pre, QStringLiteral("vad"), true);
    p.voiceActivationLevel = pre.value(QStringLiteral("voiceactivation_level"), QStringLiteral("0")).toFloat();
    p.agc = flag(pre, QStringLiteral("agc"), true);
    p.continuousTransmission = flag(pre, QStringLiteral("continous_transmission"), false);
    p.echoReduction = flag(pre, QStringLiteral("echo_reduction"), false);
    p.echoCancellation = flag(pre, QStringLiteral("echo_cancellation"), false);
    // The 10 covers a missing key only; stored text that is not a number converts to 0, where
    // loadCaptureProfile() would give 10.
    p.echoReductionDb = pre.value(QStringLiteral("echo_reduction_db"), QStringLiteral("10")).toInt();
    // A record without this key turns the delay on, although the struct itself starts with it off.
    p.delayPushToTalk = flag(pre, QStringLiteral("delay_ptt"), true);
    p.delayPushToTalkMs = pre.value(QStringLiteral("delay_ptt_msecs"), QStringLiteral("300")).toInt();
    p.vadOverPushToTalk = flag(pre, QStringLiteral("vad_over_ptt"), false);
    // The stand-in knows no device lists: what is configured counts as there.
    return true;
}

// The library receives a zero-terminated text, so the value ends at its first zero byte. Its
// return code goes back to the caller unchanged.
unsigned int SvSoundSetup::setPreProcessorConfigValue(uint64 scHandlerID, const char* key, const QByteArray& value)
{
    return vmxclient_setPreProcessorConfigValue(scHandlerID, key, value.constData());
}

// Playback counterpart of the method above, with the same handling of the text and the return
// code.
unsigned int SvSoundSetup::setPlaybackConfigValue(uint64 scHandlerID, const char* key, const QByteArray& value)
{
    return vmxclient_setPlaybackConfigValue(scHandlerID, key, value.constData());
}
