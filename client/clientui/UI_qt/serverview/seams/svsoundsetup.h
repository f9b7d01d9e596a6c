#pragma once
// Capture and playback profiles. The stand-in reads them from the settings
// table "Profiles" ("Capture/<name>", "Playback/<name>") with the documented
// defaults; the default profile is the first stored name, else "Default".

#include <QString>
#include <QStringList>

struct SvCaptureProfile {
    QString name;
    bool vad = true;
    bool continuousTransmission = false;
    bool echoReduction = false;
    int echoReductionDb = 10;
};

struct SvPlaybackProfile {
    QString name;
    QByteArray mode;
    QString device;
    QString deviceDisplayName;
    float volumeModifier = 0.0f;
    float volumeFactorWaveDb = 0.0f;
    bool playMicClicksOnOwn = false;
    bool playMicClicksOnOthers = false;
    int monoSpeakerDestination = 0;
};

class SvSoundSetup {
public:
    virtual ~SvSoundSetup() = default;
    // kind: "Capture", "Playback" or "Hotkeys"; the default profile first.
    virtual QStringList getProfileNames(const QString& kind) const;
    virtual QString getDefaultProfile(const QString& kind) const;
    virtual SvCaptureProfile loadCaptureProfile(const QString& name) const;
    // False when the profile's mode and device are not available.
    virtual bool readPlaybackProfile(SvPlaybackProfile& profile) const;
};
