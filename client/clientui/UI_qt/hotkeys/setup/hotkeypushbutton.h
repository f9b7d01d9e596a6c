#pragma once
// A push button that shows and records the hotkey of one fixed action:
// "Push-To-Talk", "Speaker" (toggle speaker mute) or "Microphone" (toggle
// microphone mute). Its text is the key combination bound in the current
// hotkey profile, or "No Hotkey Assigned"; a click opens the key recorder
// and the result is kept here and handed to the storing step. UI thread.

#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QStringList>

#include <functional>

class Action;
class ProfileManager;

class HotkeyPushButton : public QPushButton {
    Q_OBJECT

public:
    // The capture page's profile list as the button reads it: its current
    // profile. Null: the default capture profile.
    class CaptureProfiles {
    public:
        virtual ~CaptureProfiles() = default;
        virtual QString currentProfile() const = 0;
    };

    explicit HotkeyPushButton(QWidget* parent = nullptr);

    void setParentPage(QWidget* page);
    void setCaptureProfileManager(CaptureProfiles* manager);
    void updateText(const QString& actionName);
    QStringList hotkeyTexts(const QString& hotkeyProfile, int group) const;
    void setDeviceParameters(Action* action) const;
    bool removeToggleHotkey(const QString& hotkeyProfile, const QString& captureProfile);

    // The storing of a finished recording into the hotkey profiles; the
    // tool windows install it. Empty: nothing is stored.
    using RecordingHandler = std::function<void(HotkeyPushButton* button)>;
    static void setRecordingHandler(RecordingHandler handler);

    // What the storing step reads and writes.
    QString actionName() const { return m_actionName; }
    QString text() const { return m_text; }
    const QStringList& recordedKeys() const { return m_recordedKeys; }
    const QStringList& recordedKeyNames() const { return m_recordedKeyNames; }
    // The recorder's result while the storing step looks at it; the step
    // keeps it as the button's recording only once it goes on to store.
    const QStringList& resultKeys() const { return m_resultKeys; }
    const QStringList& resultKeyNames() const { return m_resultKeyNames; }
    void keepResult();
    QString devicePath() const { return m_devicePath; }
    bool isSetupWizard() const { return m_isSetupWizard; }
    QWidget* parentPage() const { return m_parentPage; }
    CaptureProfiles* captureProfileManager() const { return m_captureProfileManager; }
    QString chosenProfile() const { return m_chosenProfile; }
    void setChosenProfile(const QString& profile) { m_chosenProfile = profile; }
    // True when the button read a Hotkeys page at construction.
    bool hasHotkeysSetup() const { return m_hasHotkeysSetup; }

    // The action group of an action name; 0 for any other text.
    static int actionGroup(const QString& actionName);

signals:
    void buttonTextChanged();

public slots:
    void onProfileChanged();
    void onClicked(bool checked);
    void onDoneRecording(const QStringList& keys, const QStringList& keyNames, const QString& text,
                         const QString& devicePath);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString captureProfile() const;
    // The hotkey profile whose binding the button shows.
    QString shownProfile() const;

    QPointer<QWidget> m_pMainWindow;
    QStringList m_recordedKeys;
    QStringList m_recordedKeyNames;
    QStringList m_resultKeys;
    QStringList m_resultKeyNames;
    QString m_resultDevicePath;
    QString m_actionName;
    bool m_hasHotkeysSetup = false;
    QString m_text;
    CaptureProfiles* m_captureProfileManager = nullptr;
    QString m_chosenProfile;
    QPointer<QWidget> m_parentPage;
    bool m_isSetupWizard = false;
    QString m_devicePath;
};
