#pragma once
// The tool bar's voice volume: a slider over the volume modifier (dB) of
// the current tab's playback profile. A change is written into the profile
// record, applied to every tab of that profile and announced, so that the
// playback setup page and the tabs follow. Positions -40..0 are 1 dB steps,
// 1..40 half-dB steps (up to +20 dB).

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

#include <vmxclient/vmxclient_types.h>

class QLabel;
class QSlider;
class QToolBar;

class MasterVolumeWidget : public QWidget {
    Q_OBJECT

public:
    // What the widget needs of the main window's tabs.
    struct Host {
        // The current tab's playback profile name; empty: no tab or none.
        std::function<QString()> currentProfile;
        // Every tab using that profile gets the modifier (dB).
        std::function<void(const QString& profile, float decibel)> applyToTabs;
    };

    // The slider applies a change this long after it moved (several moves
    // in that time are written once).
    static constexpr int kApplyDelayMs = 20;

    explicit MasterVolumeWidget(QWidget* toolBar = nullptr);
    ~MasterVolumeWidget() override;

    void connectToMainWindow(Host host);
    void updateFromCurrentServer();
    void increaseVolume();
    void decreaseVolume();

    static float positionToDecibel(int position);
    static int decibelToPosition(float decibel);
    // The value table shown as tooltip.
    static QString valueTable(const QString& profile, float decibel);

    QSlider* slider() const { return m_slider; }
    QString profileName() const { return m_profileName; }
    float value() const { return m_value; }

signals:
    void mainSliderValueChanged(float decibel, const QString& profile);

public slots:
    void onPlaybackSliderValueChanged(float decibel, const QString& profile);
    void onOrientationChanged(Qt::Orientation orientation);
    void onSliderValueChanged(int position);
    void onSliderPressed();
    void onSliderReleased();
    void onServerViewChanged(int index);
    void onSoundDevicesChanged(uint64 scHandlerID);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void updateFromProfile(const QString& profile);
    void applyVolume();
    void setSliderFromDecibel(float decibel);

    bool m_connected = false;
    Host m_host;
    bool m_pressed = false;
    int m_applyTimer = 0;
    QString m_profileName;
    float m_value = 0.0f;
    QPointer<QToolBar> m_toolBar;
    QLabel* m_iconLabel = nullptr;
    QSlider* m_slider = nullptr;
};
