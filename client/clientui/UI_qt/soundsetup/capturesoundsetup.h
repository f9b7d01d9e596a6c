#pragma once
// The Capture page of the options dialog: the capture profiles on the left,
// the shown profile's sound mode and device, transmission mode with its
// push-to-talk hotkey, voice activation level with the voice test, echo
// handling and the advanced speech processing on the right. Apply writes
// the two records of the profile and tells the running connections through
// `captureProfileChanged`.
//
// The static members are the capture profile records every server tab
// reads: `readCaptureProfile` (with the conversion of older records and the
// check against the library's modes and devices) and the records of a new
// profile. They need no page.
//
// The voice test runs on a connection handler of its own that never
// connects: its captured voice, gated and cleaned as the form says, is
// played back in the library's local test mode on the default playback
// profile's device; the tab whose capture device was active gets it back
// afterwards. UI thread.

#include <QByteArray>
#include <QPointer>
#include <QString>

#include <memory>

#include <vmxclient/vmxclient_types.h>

#include "soundsetup/captureprofilesettings.h"
#include "widgets/abstractoptionspage.h"

namespace Ui {
class captureSoundSetupDialog;
}
namespace servertabs {
class ServerViewManager;
}
class QComboBox;
class QShowEvent;
class ServerViewBase;
class ServerViewHotkeySet;

class CaptureSoundSetupDialog : public AbstractOptionsPage {
    Q_OBJECT

public:
    // Message modes of the voice activation control chosen by the page.
    enum MessageMode { DeviceError = 1, VoiceActivation = 2, PushToTalk = 3, NoHotkey = 4, Continuous = 5 };

    // `serverViewManager` and `mainWindow` may be null (tests, the wizard's
    // absence of a window): what needs them is skipped.
    CaptureSoundSetupDialog(QWidget* parent, servertabs::ServerViewManager* serverViewManager, QWidget* mainWindow);
    ~CaptureSoundSetupDialog() override;

    // ---- records (no page needed)
    // Fills the record of `profile.name`. Without `noValidation` the mode
    // and device are checked against the library, and an unlisted device is
    // replaced by the default one; the result tells whether the profile is
    // usable as stored. Both records are written back as read, also when
    // they were not stored: the profile then exists and is listed.
    static bool readCaptureProfile(CaptureProfileSettings& profile, bool noValidation);
    // Stores the records of a new profile; keys already stored stay as
    // they are. Also connected to the profile list's request.
    static void onCreateProfileWithDefaultSettings(const QString& name);
    static bool validateCaptureMode(QByteArray& mode);
    static bool validateCaptureDevice(const QByteArray& mode, QString& device, QString& displayName);
    static QString deviceIdForName(const QByteArray& mode, const QString& name);
    static QString deviceNameForId(const QByteArray& mode, const QString& id);
    // The line of the voice-activation level (and every other decibel value
    // handed to the library): general format, six significant digits.
    static QByteArray levelText(double value);

    // ---- page
    void setCurrentProfile(const QString& name);
    // Whether the page may be left; ends a running voice test, after asking
    // unless `silent`.
    bool confirmStopVoiceTest(bool silent);
    void fillCaptureDevices(const QByteArray& mode, bool selectDefault);
    void updateCaptureSystem(bool reopen);

    // What tests and the wizard read.
    QString currentProfileName() const { return m_currentProfileName; }
    const CaptureProfileSettings& savedProfile() const { return m_savedProfile; }
    uint64 testHandlerId() const { return m_testHandlerId; }
    bool captureDeviceFailed() const { return m_captureDeviceFailed; }
    Ui::captureSoundSetupDialog* form() const { return m_ui.get(); }
    QComboBox* captureDeviceComboBox() const { return m_deviceBox; }

signals:
    void captureProfileChanged(const QString& name);

public slots:
    void apply() override;
    void restore() override;
    void setTestVoiceText();
    void on_captureModeComboBox_activated(int index);
    void on_captureDeviceComboBox_currentIndexChanged(int index);
    void on_customCaptureDeviceLineEdit_textEdited(const QString& text);
    void onCheckChanges();
    void onEnableVADTest(bool enable);
    void onPTTActivated(bool on);
    void onVADActivated(bool on);
    void onContinousTransmissionActivated(bool on);
    void changedPreProcessorConfigValues();
    void onDeleteProfile(const QString& name);
    void onLinkActivated(const QString& link);
    void onSoundDeviceListChangedEvent(const QString& modeID, int playOrCap);
    void onDelayedSetCurrentProfile();
    void onCaptureDeviceActivated(const ServerViewBase* view);
    void onShowFoundOldDeviceButtons();

protected:
    void showEvent(QShowEvent* event) override;

private:
    class ProfileListAccess;

    // The gate of the test as the radio buttons say: "vad" and the
    // input-deactivated flag. False (logged) when the library refused one.
    unsigned int setGate(uint64 handler);
    bool isVadUsed() const;
    QByteArray chosenMode() const;
    QString chosenDevice() const;
    void blockFormSignals(bool block);
    // The profile list renamed a profile: the page keeps naming the one it shows.
    void followRename(const QString& oldName, const QString& newName);

    std::unique_ptr<Ui::captureSoundSetupDialog> m_ui;
    std::unique_ptr<ProfileListAccess> m_profileAccess;
    // The default hotkey profile while a test runs that found one.
    std::unique_ptr<ServerViewHotkeySet> m_testHotkeySet;
    QComboBox* m_deviceBox = nullptr;
    QPointer<servertabs::ServerViewManager> m_serverViewManager;
    QPointer<QWidget> m_mainWindow;
    QString m_currentProfileName;
    CaptureProfileSettings m_savedProfile;
    uint64 m_testHandlerId = 0;
    uint64 m_previousCaptureHandlerId = 0;
    bool m_captureDeviceFailed = false;
    bool m_oldHotkeysMessageShown = false;
};
