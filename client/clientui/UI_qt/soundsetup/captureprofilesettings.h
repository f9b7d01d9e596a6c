#pragma once
// One capture profile as read from its two stored records: the sound mode
// and device, the transmission mode and the speech processing. The caller
// sets the name (the rest keeps these start values) and hands it to
// `CaptureSoundSetupDialog::readCaptureProfile`.

#include <QByteArray>
#include <QString>

struct CaptureProfileSettings {
    QString name;
    // As the library lists it; empty: the library's automatic choice.
    QByteArray mode;
    // Empty: the mode's default device.
    QString device;
    QString deviceDisplayName;
    bool denoise = false;
    bool vad = false;
    // Decibels on the voice activation control's scale, -50 to 50.
    float voiceActivationLevel = 0.0f;
    bool agc = false;
    // Wins over `vad`: continuous, else voice activation, else push-to-talk.
    bool continuousTransmission = false;
    bool echoReduction = false;
    bool echoCancellation = false;
    int echoReductionDb = 0;
    bool delayPtt = false;
    int delayPttMsecs = 0;
    bool vadOverPtt = false;
};
