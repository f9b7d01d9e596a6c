#pragma once
// The setup wizard: seven pages in a fixed order that walk a new user
// through the nickname, how the microphone is switched on, a microphone
// test, two mute hotkeys, the voice of the notification sounds and where to
// go next. It works on the default capture profile as it was when the
// wizard opened, the default hotkey profile, the default identity's
// nickname and the current sound pack. Each page stores its values when it
// is left with Next (the hotkey buttons and the sound pack store at once);
// Finish stores nothing and Cancel undoes nothing.
//
// The frame, the pages 0, 1, 2, 4 and 6 and the borderless tip box live
// here; the microphone test is PttOrVadTestModePage, the sound pack choice
// SoundPackPage. UI thread.

#include <QPointer>
#include <QString>
#include <QTextEdit>
#include <QWizard>
#include <QWizardPage>

#include <memory>

class HotkeyPushButton;
class MainWindow;
class QCheckBox;
class QLabel;
class QRadioButton;
class ServerView;
class ServerViewHotkeySet;
class SetupWizard;

// A tip box: no frame, transparent, read-only, no selection and no links.
class DisplayTextEdit : public QTextEdit {
    Q_OBJECT

public:
    explicit DisplayTextEdit(QWidget* parent = nullptr);
};

class SetupWizard : public QWizard {
    Q_OBJECT

public:
    enum PageId { Welcome = 0, Nickname, PttOrVad, TestMode, Optional, SoundPack, Ready };

    SetupWizard(QWidget* parent, bool firstStart);
    ~SetupWizard() override;

    // The open wizard; null while there is none.
    static SetupWizard* getSetupWizard();

    // The capture profile every page reads and writes.
    QString captureProfileName() const { return m_captureProfileName; }
    // The push-to-talk button's text on page 2, shown by the test page.
    QString pttHotkeyText() const { return m_pttHotkeyText; }
    void setPttHotkeyText(const QString& text) { m_pttHotkeyText = text; }
    bool isFirstStart() const { return m_firstStart; }
    // The default hotkey profile, active while the wizard is open; null
    // without a stored default hotkey profile or without a main window.
    const ServerViewHotkeySet* hotkeySet() const { return m_hotkeySet.get(); }
    // Binds the default hotkey profile as it is stored now: a push-to-talk
    // key recorded on page 2 must work in the microphone test of the same
    // run, and the set read when the wizard opened does not hold it.
    void reloadHotkeySet();

    // Texts of the pages' headers: white on the banner.
    static QString onBanner(const QString& text);
    // The program's main window, when it runs.
    static MainWindow* mainWindow();
    // The key bindings rebuilt with the tabs' sets and ours (the main
    // window's server tabs do it); nothing without them.
    static void updateKeyBindings();
    // The speech-processing record of a capture profile and its key.
    static QString preProcessingKey(const QString& captureProfile);
    // The default playback profile's device as the test connections open
    // it (read without checking it against the library) and its wave volume.
    struct PlaybackDevice {
        QByteArray mode;
        QByteArray device;
        float volumeFactorWaveDb = 0;
    };
    static PlaybackDevice defaultPlaybackDevice();

public slots:
    // Cancel, the close button and Escape: at a first start it asks first.
    void reject() override;

private:
    QString m_captureProfileName;
    QString m_pttHotkeyText;
    bool m_firstStart = false;
    std::unique_ptr<ServerViewHotkeySet> m_hotkeySet;
};

class WelcomePage : public QWizardPage {
    Q_OBJECT

public:
    explicit WelcomePage(QWidget* parent = nullptr);
};

class NicknamePage : public QWizardPage {
    Q_OBJECT

public:
    // A nickname shorter than this keeps Next disabled.
    static constexpr int kMinimumLength = 3;
    static constexpr int kMaximumLength = 30;

    explicit NicknamePage(QWidget* parent = nullptr);

    bool isComplete() const override;
    bool validatePage() override;

private:
    QLabel* m_tooShortLabel = nullptr;
};

class PttOrVadPage : public QWizardPage {
    Q_OBJECT

public:
    explicit PttOrVadPage(QWidget* parent = nullptr);

    void initializePage() override;
    void cleanupPage() override;
    bool validatePage() override;
    bool isComplete() const override;

    // Stores the choice in the capture profile and hands it to the tab.
    void applyVoiceActivationChoice(ServerView* view);
    HotkeyPushButton* hotkeyButton() const { return m_hotkeyButton; }

public slots:
    void onPTTActivated(bool on);
    void onVADActivated(bool on);
    void onHotKeyChanged();
    void onShowFoundOldDeviceButtons();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QRadioButton* m_vadRadioButton = nullptr;
    QRadioButton* m_pttRadioButton = nullptr;
    HotkeyPushButton* m_hotkeyButton = nullptr;
    QString m_hotkeyText;
    bool m_oldHotkeysMessageShown = false;
    QList<QMetaObject::Connection> m_connections;
};

class OptionalPage : public QWizardPage {
    Q_OBJECT

public:
    explicit OptionalPage(QWidget* parent = nullptr);

    void initializePage() override;
    HotkeyPushButton* microphoneButton() const { return m_microphoneButton; }
    HotkeyPushButton* speakerButton() const { return m_speakerButton; }
    QLabel* microphoneLabel() const { return m_microphoneLabel; }

public slots:
    void onShowFoundOldDeviceButtons();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLabel* m_microphoneLabel = nullptr;
    QLabel* m_speakerLabel = nullptr;
    HotkeyPushButton* m_microphoneButton = nullptr;
    HotkeyPushButton* m_speakerButton = nullptr;
    bool m_oldHotkeysMessageShown = false;
};

class ReadyPage : public QWizardPage {
    Q_OBJECT

public:
    // The product's web site named on the page.
    static QString websiteUrl();

    explicit ReadyPage(QWidget* parent = nullptr);
};
