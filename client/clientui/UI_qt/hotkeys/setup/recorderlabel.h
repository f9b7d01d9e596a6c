#pragma once
// The small window that records one key combination. It puts the key
// bindings manager into capture mode, shows the keys as the manager reports
// them, checks the finished combination against the stored hotkeys and
// hands the result to its opener through `doneRecording`. Which keys count
// as one combination is the manager's business; what the result is for is
// the receiver's. Key names "ESC" alone mean cancel or clear. The window is
// application-modal and deletes itself when closed. UI thread.

#include <QLabel>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class KeyBindingsManager;

class RecorderLabel : public QLabel {
    Q_OBJECT

public:
    // An Escape held this long closes the window before the manager can
    // report it, so a held Escape cancels and a brief one records "ESC".
    static constexpr int kEscapeCloseMs = 500;

    RecorderLabel(QWidget* parent, KeyBindingsManager* keyBindingsManager, const QStringList& excludedEventIds,
                  const QString& mode);
    ~RecorderLabel() override;

    // Creates, places and shows a recorder over `parent` (or the primary
    // screen) and starts capturing; null when there is no main window.
    static RecorderLabel* showRecorder(QWidget* parent, const QStringList& excludedEventIds, bool keyDown);

    // The 300 x 150 rectangle centred on `centre`.
    static QRect geometryAround(const QPoint& centre);
    // The centre of `parent`'s frame, or of the primary screen's available
    // area without one.
    static QPoint centreOf(const QWidget* parent);

    // Tests: what a pressed Escape starts instead of the 500 ms close; an
    // empty function puts the timer back.
    using EscapeTimerStarter = std::function<void(RecorderLabel* recorder)>;
    static void setEscapeTimerStarter(EscapeTimerStarter starter);

signals:
    void doneRecording(QStringList keys, QStringList keyNames, QString text, QString devicePath);

public slots:
    void onNewKeysForComboCaptured(const QStringList& keys, const QStringList& keyNames,
                                   const QStringList& deviceNames, const QString& devicePath);
    void onDoneCapturingCombo();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Drops the lock states saved when the recorder opened (once).
    void releaseLockStates();

    QPointer<KeyBindingsManager> m_keyBindingsManager;
    QString m_comboText;
    QStringList m_keys;
    QStringList m_keyNames;
    QStringList m_excludedEventIds;
    QString m_mode;
    QString m_devicePath;
    bool m_finished = false;
    bool m_lockStatesReleased = false;
};
