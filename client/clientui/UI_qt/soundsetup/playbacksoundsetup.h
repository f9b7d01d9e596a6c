#pragma once
// The Playback page of the options window and the playback profiles it
// edits. A playback profile is one record of key=value lines under
// "Playback/" + name in table "Profiles": sound mode, device, voice volume
// adjustment, sound pack volume, microphone clicks and how mono sound is
// spread. The static reader is the one every server tab, the voice test and
// the notifications page use; the page edits the records, holds the 3D
// switch and plays a looping test sound on a connection handler of its own
// that never connects. UI thread.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QStringList>
#include <QPointer>
#include <QSignalBlocker>
#include <QString>

#include <vmxclient/vmxclient_types.h>

#include "ui_playbacksoundsetup.h"
#include "widgets/abstractoptionspage.h"

class MainWindow;
class ProfileManager;
class QTimer;

struct PlaybackProfileSettings {
    QString name;
    // Empty: the library's best mode.
    QByteArray mode;
    // Empty: the mode's default device.
    QString device;
    QString deviceDisplayName;
    float volumeModifier = 0.0f;
    float volumeFactorWaveDb = 0.0f;
    bool playMicClicksOnOwn = false;
    bool playMicClicksOnOthers = false;
    // 0 mono to surround, 1 to the center speaker, 2 to stereo.
    int monoSoundExpansion = 2;
};

class PlaybackSoundSetupDialog : public AbstractOptionsPage, public Ui::playbackSoundSetupDialog {
    Q_OBJECT

public:
    PlaybackSoundSetupDialog(QWidget* parent, MainWindow* mainWindow);
    ~PlaybackSoundSetupDialog() override;

    // ---- the profile record
    // Fills the record from the stored profile `profile.name`, converting
    // older forms and writing the converted record back (a profile that is
    // not stored reads as defaults and is stored by it, so it is listed).
    // Unless `noValidation`, mode and device are checked against the
    // library: false when the profile cannot be played as stored (the
    // record then names the default device).
    static bool readPlaybackProfile(PlaybackProfileSettings& profile, bool noValidation);
    static bool validatePlaybackMode(QByteArray& mode);
    static bool validatePlaybackDevice(const QByteArray& mode, QString& device, QString& displayName);
    static QString deviceIdForName(const QByteArray& mode, const QString& name);
    // The seven lines of a new profile, in their order.
    static QStringList newProfileLines();
    // What a server connection sends for the record, in its order: key and
    // exact text.
    static QList<QPair<QByteArray, QByteArray>> playbackConfigValues(const PlaybackProfileSettings& profile);

    ProfileManager* getProfileManager() const { return profileManager; }
    void stopTestSound();
    bool isTestSoundPlaying() const { return m_testPlaying; }
    uint64 testHandlerID() const { return m_testHandlerID; }
    QByteArray loadedMode() const { return m_loadedMode; }
    QString loadedDevice() const { return m_loadedDevice; }

signals:
    void playbackProfileChanged(const QString& profile);
    void playbackSliderValueChanged(float decibel, const QString& profile);
    void playbackSoundpackVolumeChanged(float decibel);

public slots:
    void apply() override;
    void restore() override;
    void onMainSliderValueChanged(float decibel, const QString& profile);
    void onPlaybackSoundpackVolumeChanged(float decibel);
    static void onCreateProfileWithDefaultSettings(const QString& name);
    void on_playbackModeComboBox_activated(int index);
    void onCheckChanges();
    void on_playTestSoundButton_clicked(bool checked);
    void onLoopSoundTimer();
    void onToggle3DSound(int state);
    void onConfigUpdated();
    void onSoundDeviceListChangedEvent(const QString& mode, int playOrCapture);
    void onDeleteProfile(const QString& name);

private:
    void fillPlaybackDeviceComboBox(const QByteArray& mode, bool selectFirst);
    // Makes "Default" the device, signalled; lifts the device box's block.
    void selectFirstSignalled(QSignalBlocker& blockDevice);
    void startTestSound();
    void setTestVolumeFactorWave();
    void setTestMonoSpeakerDestination();
    int monoValue() const;

    QPointer<MainWindow> m_mainWindow;
    QByteArray m_loadedMode;
    QString m_loadedDevice;
    QString m_loadedDeviceDisplayName;
    uint64 m_testHandlerID = 0;
    QTimer* m_loopTimer = nullptr;
    bool m_testPlaying = false;
};
