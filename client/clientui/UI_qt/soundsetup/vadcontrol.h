#pragma once
// The voice activation control: the level meter with the draggable voice
// activation level, a test button, a talk icon that lights while the tested
// connection sends voice, and a message line. It knows which transmission
// mode is tested; during a push-to-talk test it follows the push-to-talk
// hotkey by itself and switches the tested connection's input. Opening the
// test is the owner's work: it hears of the button through `vadActivated`
// and of the level through `vadChanged`. UI thread.

#include <QBasicTimer>
#include <QPixmap>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <vmxclient/vmxclient_types.h>

class Action;
class KeyBindingsManager;
class QLabel;
class QPushButton;
class VADDisplay;

class VADControl : public QWidget {
    Q_OBJECT

public:
    explicit VADControl(QWidget* parent = nullptr);
    ~VADControl() override;

    void setServerConnectionHandlerID(uint64 scHandlerID, bool stop);
    uint64 serverConnectionHandlerID() const { return m_handlerId; }
    float vadLevel() const;
    void setVadLevel(float level);
    // 1 device error, 2 voice activation, 3 push-to-talk with the hotkey
    // text (markup: the owner escapes what it puts in), 4 no hotkey, 5
    // continuous transmission.
    void setMessageMode(int mode, const QString& hotkeyText = QString());
    void setPushToTalk(bool on);
    void setContinuousTransmission(bool on);
    void setVadEnabled(bool on);
    void setPttDelay(bool enabled, int msecs);
    bool pttDelayEnabled() const { return m_releaseDelayEnabled; }
    int pttDelay() const { return m_releaseDelay; }
    void resetTest();
    void setTestActive(bool on);
    void setTestControlsVisible(bool visible);

    bool isPttActive() const { return m_pttActive; }
    // The release delay runs: the input goes off when it ends.
    bool isReleasePending() const { return m_releaseTimer.isActive(); }
    bool isTestActive() const;
    VADDisplay* display() const { return m_display; }
    QLabel* messageLabel() const { return m_message; }
    QLabel* talkIcon() const { return m_talkIcon; }
    QPushButton* testButton() const { return m_button; }

signals:
    void vadActivated(bool on);
    void vadChanged();

public slots:
    void onVADToggle(bool on);
    void onActivateButtonToggled(bool on);
    // From the key bindings thread, queued. The action belongs to a hotkey
    // set and is read only while the sound tests' set holds it with that
    // serial.
    void processAction(Action* action, quint64 serial, bool firstOfPass);

protected:
    void changeEvent(QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void showMessage(const QString& text, bool error);
    void setInputDeactivated(bool deactivated);
    void deactivateDelayed();

    VADDisplay* m_display = nullptr;
    QPushButton* m_button = nullptr;
    QLabel* m_talkIcon = nullptr;
    QLabel* m_message = nullptr;
    QPixmap m_talkPixmaps[2];
    bool m_continuous = false;
    bool m_pushToTalk = false;
    bool m_pttActive = false;
    QPointer<QWidget> m_pMainWindow;
    QPointer<KeyBindingsManager> m_pKeyBindingsManager;
    uint64 m_handlerId = 0;
    int m_messageMode = 0;
    QString m_hotkeyText;
    QStringList m_messages;
    QBasicTimer m_releaseTimer;
    bool m_releaseDelayEnabled = false;
    int m_releaseDelay = 0;
};
