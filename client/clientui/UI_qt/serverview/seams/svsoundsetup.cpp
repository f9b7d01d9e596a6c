#include "svsoundsetup.h"

#include <QHash>

#include <vmxclient/vmxclient.h>

#include "../serverviewsupport.h"
#include "tools/settingsdatabase.h"

namespace {
const QString kProfiles = QStringLiteral("Profiles");
// The name used when no profile of a kind is stored yet.
const QString kFallbackProfile = QStringLiteral("Default");

QString key(const QString& kind, const QString& name) { return kind + QLatin1Char('/') + name; }
}  // namespace

QStringList SvSoundSetup::getProfileNames(const QString& kind) const
{
    // "<kind>/DefaultProfile" names the default; the names are listed
    // under "<kind>/Profiles", separated by line feeds.
    const QString def = getDefaultProfile(kind);
    QStringList names{def};
    const QStringList stored =
        svsettings::stringValue(kProfiles, key(kind, QStringLiteral("Profiles"))).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& n : stored) {
        if (!names.contains(n)) names.append(n);
    }
    return names;
}

QString SvSoundSetup::getDefaultProfile(const QString& kind) const
{
    const QString def = svsettings::stringValue(kProfiles, key(kind, QStringLiteral("DefaultProfile")));
    return def.isEmpty() ? kFallbackProfile : def;
}

SvCaptureProfile SvSoundSetup::loadCaptureProfile(const QString& name) const
{
    SvCaptureProfile p;
    p.name = name.isEmpty() ? getDefaultProfile(QStringLiteral("Capture")) : name;
    const QString base = key(QStringLiteral("Capture"), p.name) + QLatin1Char('/');
    p.vad = svsettings::boolValue(kProfiles, base + QStringLiteral("vad"), true);
    p.continuousTransmission = svsettings::boolValue(kProfiles, base + QStringLiteral("continous_transmission"), false);
    p.echoReduction = svsettings::boolValue(kProfiles, base + QStringLiteral("echo_reduction"), false);
    p.echoReductionDb = svsettings::value(kProfiles, base + QStringLiteral("echo_reduction_db"), 10).toInt();
    return p;
}

bool SvSoundSetup::readPlaybackProfile(SvPlaybackProfile& p) const
{
    if (p.name.isEmpty()) p.name = getDefaultProfile(QStringLiteral("Playback"));
    const QString base = key(QStringLiteral("Playback"), p.name) + QLatin1Char('/');
    p.mode = svsettings::stringValue(kProfiles, base + QStringLiteral("Mode")).toUtf8();
    p.device = svsettings::stringValue(kProfiles, base + QStringLiteral("Device"));
    p.deviceDisplayName = svsettings::stringValue(kProfiles, base + QStringLiteral("DeviceDisplayName"));
    p.volumeModifier = svsettings::value(kProfiles, base + QStringLiteral("VolumeModifier"), 0.0f).toFloat();
    p.volumeFactorWaveDb = svsettings::value(kProfiles, base + QStringLiteral("VolumeFactorWaveDb"), 0.0f).toFloat();
    p.playMicClicksOnOwn = svsettings::boolValue(kProfiles, base + QStringLiteral("PlayMicClicksOnOwn"), false);
    p.playMicClicksOnOthers = svsettings::boolValue(kProfiles, base + QStringLiteral("PlayMicClicksOnOthers"), false);
    return true;
}

namespace {
// "key=value" lines of one settings value.
QHash<QString, QString> lines(const QString& text)
{
    QHash<QString, QString> out;
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq > 0) out.insert(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    }
    return out;
}
bool flag(const QHash<QString, QString>& values, const QString& key, bool def)
{
    const auto it = values.constFind(key);
    return it == values.cend() ? def : (it.value() == QLatin1String("true") || it.value() == QLatin1String("1"));
}
}  // namespace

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
    p.echoReductionDb = pre.value(QStringLiteral("echo_reduction_db"), QStringLiteral("10")).toInt();
    p.delayPushToTalk = flag(pre, QStringLiteral("delay_ptt"), false);
    p.delayPushToTalkMs = pre.value(QStringLiteral("delay_ptt_msecs"), QStringLiteral("300")).toInt();
    p.vadOverPushToTalk = flag(pre, QStringLiteral("vad_over_ptt"), false);
    // The stand-in knows no device lists: what is configured counts as there.
    return true;
}

unsigned int SvSoundSetup::setPreProcessorConfigValue(uint64 scHandlerID, const char* key, const QByteArray& value)
{
    return vmxclient_setPreProcessorConfigValue(scHandlerID, key, value.constData());
}

unsigned int SvSoundSetup::setPlaybackConfigValue(uint64 scHandlerID, const char* key, const QByteArray& value)
{
    return vmxclient_setPlaybackConfigValue(scHandlerID, key, value.constData());
}
