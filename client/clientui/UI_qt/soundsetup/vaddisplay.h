#pragma once
// The level meter of the voice activation control: while the test runs it
// reads the tested connection's loudness of the last period every 20 ms,
// smooths it into a bar (the average of three readings) with the least and
// greatest bar of the last 16 as peak markers, and draws the voice
// activation level over it as a marker the user drags. It also turns the
// tested connection's talk status into `vadToggle` for the control's talk
// icon.
//
// Levels are decibels from -50 to +50; in the logical drawing space of width
// 120 a level v sits at x = v + 60. UI thread.

#include <QPointer>
#include <QWidget>

#include <vmxclient/vmxclient_types.h>

class VADControl;

class VADDisplay : public QWidget {
    Q_OBJECT

public:
    static constexpr int kTickMs = 20;
    static constexpr int kLevelMin = -50;
    static constexpr int kLevelMax = 50;

    explicit VADDisplay(QWidget* parent = nullptr);

    void startMeter();
    void stopMeter();
    bool isMeterRunning() const { return m_meterTimer != 0; }
    float vadLevel() const { return m_vadLevel; }
    void setVadLevel(float level);
    void setPushToTalk(bool on);
    void setPttActive(bool on);
    void setContinuousTransmission(bool on);
    void setVadEnabled(bool on);
    void setServerConnectionHandlerID(uint64 scHandlerID, bool stop);
    uint64 serverConnectionHandlerID() const { return m_handlerId; }

    // What each timer event of the running meter does: one reading of the
    // tested connection's loudness, added as a sample, and a repaint.
    void tick();
    // A reading of the loudness as a sample: truncated toward zero, held to
    // the scale (a reading that is no number counts as 0).
    static int sampleFromReading(float value);
    // One reading of the loudness, as the tick hands it over.
    void addSample(int sample);
    int smoothedLevel() const { return m_smoothedLevel; }
    int peakMinimum() const { return m_peakMin; }
    int peakMaximum() const { return m_peakMax; }
    bool isTalking() const { return m_talking; }

    QSize sizeHint() const override { return {300, 36}; }
    QSize minimumSizeHint() const override { return {200, 36}; }

signals:
    void vadToggle(bool talking);
    void vadChanged();

public slots:
    void onTalkStatusChange(int status, int isReceiveWhisper, anyID clientID);

protected:
    void timerEvent(QTimerEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void setLevelFromPosition(qreal x);
    // The marker follows the mouse only where the level gates the test.
    bool markerMovable() const;

    int m_meterTimer = 0;
    int m_smoothedLevel = kLevelMin;
    int m_sampleCount = 0;
    int m_windowCount = 0;
    int m_viewportWidth = 0;
    int m_windowWidth = 0;
    int m_peakMin = kLevelMin;
    int m_peakMax = kLevelMin;
    int m_samples[3] = {0, 0, 0};
    int m_window[16] = {};
    bool m_talking = false;
    float m_vadLevel = 0.0f;
    uint64 m_handlerId = 0;
    bool m_pushToTalk = false;
    bool m_pttActive = false;
    bool m_continuous = false;
    QPointer<VADControl> m_vadControl;
    bool m_vadEnabled = false;
};
