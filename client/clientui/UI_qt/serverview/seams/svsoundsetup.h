#pragma once
// Capture, playback and hotkey profiles. The stand-in reads the settings
// tables "Profiles" and "Hotkeys" the sound setup writes: names, default
// profile and each profile's record with the documented defaults.

#include <QString>
#include <QStringList>

#include <vmxclient/vmxclient_types.h>

struct SvCaptureProfile {
    QString name;
    bool vad = true;
    bool continuousTransmission = false;
    bool echoReduction = false;
    int echoReductionDb = 10;
    // The rest of the record the capture device is opened with.
    QByteArray mode;
    QString device;
    QString deviceDisplayName;
    bool denoise = true;
    float voiceActivationLevel = 0.0f;
    bool agc = true;
    bool echoCancellation = false;
    bool delayPushToTalk = false;
    int delayPushToTalkMs = 300;
    bool vadOverPushToTalk = false;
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
    // The same record with mode and device as stored, not checked against
    // the library (the sound tests open what the profile names); true.
    virtual bool readPlaybackProfileUnvalidated(SvPlaybackProfile& profile) const;
    // Fills the record of profile.name from "Capture/<name>" ("Mode=",
    // "Device=", "DeviceDisplayName=" lines) and "Capture/<name>/PreProcessing";
    // false when the configured mode or device is not available.
    virtual bool readCaptureProfile(SvCaptureProfile& profile) const;
    // The library's sound values pass here as the exact texts sent.
    virtual unsigned int setPreProcessorConfigValue(uint64 scHandlerID, const char* key, const QByteArray& value);
    virtual unsigned int setPlaybackConfigValue(uint64 scHandlerID, const char* key, const QByteArray& value);
};
