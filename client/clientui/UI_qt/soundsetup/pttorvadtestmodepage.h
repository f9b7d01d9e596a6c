#pragma once
// Page 3 of the setup wizard: the microphone test. The user hears the own
// voice gated by the choice of page 2 (voice activation at the level set
// here, or push-to-talk with the hotkey) on a connection of its own that
// never connects: it captures from the wizard's capture profile's device
// and plays back in the library's local test mode on the default playback
// profile's device. The connection that had the active capture device gets
// it back when the test ends. Leaving the page with Next or Back stores the
// voice-activation level in the capture profile. UI thread.

#include <QString>
#include <QWizardPage>

#include <vmxclient/vmxclient_types.h>

class DisplayTextEdit;
class VADControl;

class PttOrVadTestModePage : public QWizardPage {
    Q_OBJECT

public:
    explicit PttOrVadTestModePage(QWidget* parent = nullptr);
    ~PttOrVadTestModePage() override;

    void initializePage() override;
    void cleanupPage() override;
    bool validatePage() override;
    bool isComplete() const override { return true; }

    void updateCaptureSystem();
    void setTestVoiceText();

    // What tests look at.
    VADControl* vadControl() const { return m_vadControl; }
    DisplayTextEdit* tipBox() const { return m_tipBox; }
    uint64 testHandlerId() const { return m_testHandlerId; }
    float vadLevel() const { return m_vadLevel; }

public slots:
    void onEnableTestVoice(bool on);
    void onVADSliderChanged();

private:
    // Ends the test and stores the control's level (Next and Back).
    void leavePage();
    void endTest();

    QString m_noSoundHelpText;
    DisplayTextEdit* m_tipBox = nullptr;
    VADControl* m_vadControl = nullptr;
    float m_vadLevel = 0;
    uint64 m_previousCaptureHandlerId = 0;
    uint64 m_testHandlerId = 0;
    bool m_captureDeviceFailed = false;
};
