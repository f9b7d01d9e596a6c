#include "svsoundsetup.h"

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
