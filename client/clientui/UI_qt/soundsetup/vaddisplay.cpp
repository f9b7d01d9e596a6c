/*
 * Turns loudness readings into a bar with peak markers while its timer runs, and lets the user set
 * the activation level with the mouse. Each tick takes one reading, makes it a whole-number sample
 * and feeds two buffers in turn: samples make bar values, and bar values make peaks. The talk
 * status arrives separately, queued from the connection's JumpPad, and changes how the bar falls.
 * Painting stores the widths of its coordinate mapping, which the mouse handling uses to turn
 * positions back into levels.
 */
#include "soundsetup/vaddisplay.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>
#include <QStyleOptionProgressBar>
#include <QTimerEvent>

#include <vmxclient/vmxclient_sound.h>

#include "bridge/evtconverter.h"
#include "bridge/jumppad.h"
#include "foundation/uilog.h"
#include "soundsetup/vadcontrol.h"

namespace {
// Logical drawing space: the scale runs from x = 10 (-50 dB) to x = 110
// (+50 dB) of 120; the bar and the markers sit between y = 20 and 100 of 110.
constexpr int kLogicalWidth = 120;
constexpr int kLogicalHeight = 110;
constexpr int kScaleOffset = 60;
// Averages below this while voice is sent make the bar sink step by step
// (the voice is still being sent through its hang-over).
constexpr int kTalkingFloor = -40;
}  // namespace

VADDisplay::VADDisplay(QWidget* parent) : QWidget(parent) {
    m_vadControl = qobject_cast<VADControl*>(parent);
    if (!m_vadControl) uilog::assertion(QStringLiteral("m_vadControl"));
}

void VADDisplay::startMeter() {
    // A second start keeps the running timer; overwriting its id would leave a timer that could no
    // longer be killed.
    if (m_meterTimer == 0) m_meterTimer = startTimer(kTickMs);
}

void VADDisplay::stopMeter() {
    if (m_meterTimer != 0) {
        m_sampleCount = 0;
        m_windowCount = 0;
        m_smoothedLevel = kLevelMin;
        m_peakMin = kLevelMin;
        m_peakMax = kLevelMin;
        m_talking = false;
        killTimer(m_meterTimer);
        m_meterTimer = 0;
        update();
    }
    // Sent even when no meter was running, so that listeners end up in the silent state either
    // way.
    emit vadToggle(false);
}

void VADDisplay::setVadLevel(float level) {
    m_vadLevel = qBound(float(kLevelMin), level, float(kLevelMax));
    update();
}

void VADDisplay::setPushToTalk(bool on) {
    m_pushToTalk = on;
    update();
}

void VADDisplay::setPttActive(bool on) {
    m_pttActive = on;
    update();
}

void VADDisplay::setContinuousTransmission(bool on) {
    m_continuous = on;
    update();
}

void VADDisplay::setVadEnabled(bool on) {
    m_vadEnabled = on;
    update();
}

void VADDisplay::setServerConnectionHandlerID(uint64 scHandlerID, bool stop) {
    // An id of 0 changes nothing, not even the stored id; to let go of a connection, pass its id
    // with stop set.
    if (scHandlerID == 0) return;
    m_handlerId = stop ? 0 : scHandlerID;
    JumpPad* pad = EvtConverter::getJumpPad(scHandlerID);
    if (pad == nullptr) {
        // CRITICAL would end the process in the library; uilog writes it at ERROR.
        uilog::write(LogLevel_CRITICAL, QStringLiteral("VADDisplay: Failed to get pointer to JumpPad"), QString());
        return;
    }
    if (stop) {
        stopMeter();
        disconnect(pad, &JumpPad::onTalkStatusChange, this, &VADDisplay::onTalkStatusChange);
    } else {
        // The unique flag keeps a repeated call for the same connection from delivering each
        // status twice.
        connect(pad, &JumpPad::onTalkStatusChange, this, &VADDisplay::onTalkStatusChange,
                Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
    }
}

void VADDisplay::timerEvent(QTimerEvent* event) {
    if (event->timerId() != m_meterTimer || m_meterTimer == 0) {
        QWidget::timerEvent(event);
        return;
    }
    tick();
}

void VADDisplay::tick() {
    float value = 0.0f;
    // Without a connection, or after a failed read, the sample is 0, the middle of the scale.
    if (m_handlerId != 0) {
        const unsigned int error = vmxclient_getPreProcessorInfoValueFloat(m_handlerId, "decibel_last_period", &value);
        if (error != 0) {
            uilog::write(LogLevel_ERROR, QStringLiteral("VADDisplay timer: Error reading voice power: ") +
                                              QString::number(error), QString());
            value = 0.0f;
        }
    }
    addSample(sampleFromReading(value));
    update();
}

int VADDisplay::sampleFromReading(float value) {
    // The range checks come first because converting a float outside the range of int is
    // undefined. A NaN fails both comparisons and is caught by being unequal to itself. Examples:
    // 63.0 gives 50 and -12.7 gives -12.
    if (value >= float(kLevelMax)) return kLevelMax;
    if (value <= float(kLevelMin)) return kLevelMin;
    if (value != value) return 0;
    return static_cast<int>(value);
}

void VADDisplay::addSample(int sample) {
    m_samples[m_sampleCount++] = qBound(kLevelMin, sample, kLevelMax);
    // Three ticks of 20 ms make one bar value, so the bar moves about every 60 ms. Samples of -20,
    // -22 and -27 give -23.
    if (m_sampleCount < 3) return;
    m_sampleCount = 0;
    const int average = (m_samples[0] + m_samples[1] + m_samples[2]) / 3;
    // While talking, a quiet average lowers the bar by one instead of making it jump: from -23, an
    // average of -45 gives -24. An average of exactly -40 is still taken as it is.
    if (m_talking && average < kTalkingFloor) m_smoothedLevel = m_smoothedLevel - 1;
    else m_smoothedLevel = average;
    m_smoothedLevel = qBound(kLevelMin, m_smoothedLevel, kLevelMax);
    m_window[m_windowCount++] = m_smoothedLevel;
    // The windows do not overlap: the peaks change once per 16 bar values, about every 960 ms, and
    // keep their old values in between.
    if (m_windowCount < 16) return;
    m_windowCount = 0;
    m_peakMin = m_peakMax = m_window[0];
    for (int v : m_window) {
        m_peakMin = qMin(m_peakMin, v);
        m_peakMax = qMax(m_peakMax, v);
    }
}

void VADDisplay::onTalkStatusChange(int status, int, anyID) {
    // During push-to-talk, status 2 counts as not talking, just like 0.
    m_talking = status != 0 && !(status == 2 && m_pushToTalk);
    if (m_meterTimer != 0) emit vadToggle(m_talking);
}

// Used only for the marker's pen colour; whether a click counts is decided in
// setLevelFromPosition, which also looks at the enabled state.
bool VADDisplay::markerMovable() const {
    return (!m_pushToTalk && !m_continuous) || (m_pushToTalk && m_vadEnabled && !m_pttActive);
}

void VADDisplay::mousePressEvent(QMouseEvent* event) {
    setLevelFromPosition(event->position().x());
    event->accept();
}

void VADDisplay::mouseMoveEvent(QMouseEvent* event) {
    setLevelFromPosition(event->position().x());
    event->accept();
}

void VADDisplay::setLevelFromPosition(qreal x) {
    const bool allowed = (isEnabled() && !m_pushToTalk && !m_continuous) ||
                         (m_pushToTalk && m_vadEnabled && !m_pttActive);
    if (!allowed) return;
    // Before the first paint the mapping is the one the paint will set up.
    const float windowWidth = m_windowWidth > 0 ? float(m_windowWidth) : float(kLogicalWidth);
    const float viewportWidth = m_viewportWidth > 0 ? float(m_viewportWidth) : float(qMax(1, width()));
    // The reverse of the paint mapping. At a width of 300, x = 150 is logical 60 and gives 0 dB; x
    // = 0 gives -60, which is then held to -50.
    const float level = windowWidth * float(x) / viewportWidth - 10.0f - 50.0f;
    m_vadLevel = qBound(float(kLevelMin), level, float(kLevelMax));
    update();
    emit vadChanged();
}

void VADDisplay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int w = width();
    const int h = height();

    QStyleOptionProgressBar groove;
    groove.initFrom(this);
    style()->drawControl(QStyle::CE_ProgressBarGroove, &groove, &painter, this);

    QColor labelColour = Qt::gray;
    if (isEnabled()) labelColour = m_meterTimer != 0 ? QColor(Qt::black) : QColor(Qt::darkGray);
    painter.setPen(labelColour);
    painter.setFont(QFont(QStringLiteral("Times"), 7));
    const QFontMetrics metrics = fontMetrics();
    const double baseline = double(h) / 120.0 * 10.0 * 3.6;
    for (int v = kLevelMin; v <= kLevelMax; v += 10) {
        const QString text = QString::number(v);
        // The labels are placed in widget pixels before the logical window is set, so the text is
        // not stretched. At a width of 300 the label 0 is centred on x = 150.
        const double left = double(v + kScaleOffset) * w / 120.0 - metrics.horizontalAdvance(text) / 2.0;
        painter.drawText(QPointF(left, baseline), text);
    }

    painter.setWindow(0, 0, kLogicalWidth, kLogicalHeight);
    m_viewportWidth = painter.viewport().width();
    m_windowWidth = painter.window().width();

    // Shown when the two flags agree: outside push-to-talk, or in push-to-talk while the key is
    // active.
    const bool barShown = m_meterTimer != 0 && m_pushToTalk == m_pttActive;
    if (barShown) {
        QLinearGradient gradient(0, 0, 100, 0);
        gradient.setColorAt(0, Qt::red);
        // The colour turns fully green at the marker: level 0 gives 0.6, which is x = 60. Levels
        // above 40 would exceed 1 and are held there.
        gradient.setColorAt(qBound(0.0, (double(m_vadLevel) + kScaleOffset) / 100.0, 1.0), Qt::green);
        painter.setPen(Qt::NoPen);
        painter.setBrush(gradient);
        // The bar starts at x = 10, where -50 lies. At -20 it is 30 wide and ends at x = 40, that
        // level's place on the scale.
        painter.drawRect(QRectF(10, 48.5, m_smoothedLevel + 50, 41.666664));
    }

    painter.setPen(Qt::black);
    painter.setBrush(Qt::NoBrush);
    for (int j = 0; j <= 50; ++j) {
        // One line per 2 dB; every fifth is longer and marks a step of 10 dB.
        const int x = 2 * j + 10;
        if (j % 5 == 0) painter.drawLine(x, 50, x, 90);
        else painter.drawLine(x, 60, x, 80);
    }

    if (barShown) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QBrush(Qt::darkGray, Qt::SolidPattern));
        for (int m : {m_peakMin, m_peakMax}) {
            if (m == 0) continue;
            painter.drawPolygon(QPolygonF({QPointF(m + 57, 100), QPointF(m + 63, 100), QPointF(m + 60, 90)}));
        }
    }

    painter.setPen(markerMovable() ? QColor(Qt::black) : QColor(Qt::darkGray));
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(isEnabled() ? QBrush(QColor(230, 232, 250)) : QBrush(Qt::lightGray));
    const double x = double(m_vadLevel) + kScaleOffset;
    painter.drawLine(QPointF(x, 30), QPointF(x, 90));
    painter.drawPolygon(QPolygonF({QPointF(x - 3, 20), QPointF(x + 3, 20), QPointF(x, 30)}));
    painter.drawPolygon(QPolygonF({QPointF(x - 3, 100), QPointF(x + 3, 100), QPointF(x, 90)}));
}
