/*
 * Joins the level display, the test button, the talk icon and the message line into one test
 * panel. The button's checked state is the test state: the control's own ways to start or stop a
 * test set it, and its toggled signal runs the meter and then tells the owner. The mode setters
 * pass the push-to-talk flags on to the display so that both agree. Hotkey actions arrive queued
 * and open the input at once, but may close it only after a release delay.
 */
#include "soundsetup/vadcontrol.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QTimerEvent>
#include <QVBoxLayout>

#include <vmxclient/vmxclient.h>

#include "foundation/iconmanager.h"
#include "foundation/uilog.h"
#include "hotkeys/keybindingsmanager.h"
#include "hotkeys/setup/hotkeyenvironment.h"
#include "shell/action.h"
#include "soundsetup/soundtesthotkeys.h"
#include "soundsetup/vaddisplay.h"

namespace {
// Own-client property: 1 = the microphone input is off.
constexpr uint64 kClientInputDeactivated = 10;
// The push-to-talk group of the hotkey action table.
constexpr int kPushToTalkActions = 320;
}  // namespace

VADControl::VADControl(QWidget* parent) : QWidget(parent) {
    // The index is the mode number of setMessageMode. Entry 0 is empty, so the line stays blank
    // until a mode has been set.
    m_messages = {QString(),
                  tr("Error, could not open Capture Device."),
                  tr("Speak clearly and adjust the voice level."),
                  tr("Press %1 to talk."),
                  tr("Please define a Hotkey."),
                  tr("Continuous transmission - just talk."),
                  QString()};
    m_display = new VADDisplay(this);
    m_talkIcon = new QLabel(this);
    m_button = new QPushButton(tr("Begin Test"), this);
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("VoiceTestLabel"));
    // The hotkey text comes escaped from the owner, in bold.
    m_message->setTextFormat(Qt::RichText);

    m_display->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_button->setCheckable(true);
    // Index 0 is the talking picture and 1 the silent one; onVADToggle relies on this order.
    m_talkPixmaps[0] = IconManager::getIcon(QStringLiteral("16x16_player_on")).pixmap(16, 16, QIcon::Normal, QIcon::Off);
    m_talkPixmaps[1] = IconManager::getIcon(QStringLiteral("16x16_player_off")).pixmap(16, 16, QIcon::Normal, QIcon::Off);
    m_talkIcon->setPixmap(m_talkPixmaps[1]);
    m_talkIcon->setAlignment(Qt::AlignCenter);
    m_talkIcon->setEnabled(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_display);
    auto* row = new QHBoxLayout;
    row->addWidget(m_button);
    row->addWidget(m_talkIcon);
    row->addWidget(m_message);
    row->addStretch();
    layout->addLayout(row);

    connect(m_button, &QPushButton::toggled, m_talkIcon, &QLabel::setEnabled);
    connect(m_button, &QPushButton::toggled, this, &VADControl::onActivateButtonToggled);
    connect(m_display, &VADDisplay::vadToggle, this, &VADControl::onVADToggle);
    connect(m_display, &VADDisplay::vadChanged, this, &VADControl::vadChanged);

    m_pMainWindow = hotkeyenv::mainWindow();
    // An early return here or below leaves the meter and the button working; only the hotkey
    // connection at the end is not made.
    if (!m_pMainWindow) {
        uilog::assertion(QStringLiteral("m_pMainWindow"));
        return;
    }
    m_pKeyBindingsManager = hotkeyenv::keyBindingsManager();
    if (!m_pKeyBindingsManager) {
        uilog::assertion(QStringLiteral("m_pKeyBindingsManager"));
        return;
    }
    connect(m_pKeyBindingsManager.data(), &KeyBindingsManager::doProcessAction, this, &VADControl::processAction,
            Qt::QueuedConnection);
}

VADControl::~VADControl() { m_releaseTimer.stop(); }

// The display gets the real id even on a stop, because it needs it to find the JumpPad to
// disconnect from.
void VADControl::setServerConnectionHandlerID(uint64 scHandlerID, bool stop) {
    m_handlerId = stop ? 0 : scHandlerID;
    m_display->setServerConnectionHandlerID(scHandlerID, stop);
}

float VADControl::vadLevel() const { return m_display->vadLevel(); }

// Setting the level from code emits no vadChanged; only the user's mouse does.
void VADControl::setVadLevel(float level) { m_display->setVadLevel(level); }

void VADControl::onVADToggle(bool on) { m_talkIcon->setPixmap(m_talkPixmaps[on ? 0 : 1]); }

void VADControl::onActivateButtonToggled(bool on) {
    if (on) {
        m_display->startMeter();
        m_button->setText(tr("Stop Test"));
    } else {
        // This also emits vadToggle(false), which puts the talk icon back to its silent picture.
        m_display->stopMeter();
        m_message->clear();
        m_releaseTimer.stop();
        m_button->setText(tr("Begin Test"));
    }
    emit vadActivated(on);
}

// Modes 1 and 4 are errors: shown in red at once, without replacing the stored mode. Modes 2 and 3
// are stored; other values only redraw the line.
void VADControl::setMessageMode(int mode, const QString& hotkeyText) {
    switch (mode) {
    case 1:
    case 4:
        showMessage(m_messages.at(mode), true);
        return;
    case 2:
        m_messageMode = 2;
        break;
    case 3:
        m_hotkeyText = hotkeyText;
        m_messageMode = 3;
        break;
    default:
        break;
    }
    // Continuous transmission outranks the stored mode. Example: after mode 3 with the text F5, a
    // call with mode 5 while m_continuous is false shows "Press F5 to talk." again.
    if (m_continuous) showMessage(m_messages.at(5), false);
    else if (m_messageMode == 3) showMessage(m_messages.at(3).arg(m_hotkeyText), false);
    else showMessage(m_messages.at(m_messageMode), false);
}

// With no connection set the line is cleared instead, so the connection has to be set before the
// message mode.
void VADControl::showMessage(const QString& text, bool error) {
    if (m_handlerId == 0) {
        m_message->clear();
        return;
    }
    QPalette palette = m_message->palette();
    palette.setColor(QPalette::All, QPalette::WindowText, error ? QColor(Qt::red) : QColor(Qt::black));
    m_message->setPalette(palette);
    m_message->setText(text);
}

void VADControl::setInputDeactivated(bool deactivated) {
    const unsigned int error =
        vmxclient_setClientSelfVariableAsInt(m_handlerId, kClientInputDeactivated, deactivated ? 1 : 0);
    if (error != 0)
        uilog::write(LogLevel_ERROR,
                     QStringLiteral("Error setting PreProcessorConfigValues when updating capture system: ") +
                         QString::number(error),
                     QString());
}

// With the delay enabled at 300 the input closes 300 ms after the release; disabled or at 0 it
// closes at once. Starting a running timer restarts it, so a second release counts from the
// beginning.
void VADControl::deactivateDelayed() {
    if (m_releaseDelayEnabled && m_releaseDelay > 0) m_releaseTimer.start(m_releaseDelay, this);
    else setInputDeactivated(true);
}

void VADControl::timerEvent(QTimerEvent* event) {
    if (event->timerId() != m_releaseTimer.timerId()) {
        QWidget::timerEvent(event);
        return;
    }
    // A press during the wait does not stop the timer, so the state is checked here. Released at 0
    // ms, pressed again at 200, the timer fires at 300 and leaves the input open.
    if (!m_pttActive) setInputDeactivated(true);
    // A basic timer repeats until it is stopped.
    m_releaseTimer.stop();
}

void VADControl::processAction(Action* action, quint64 serial, bool) {
    if (!m_pushToTalk || m_handlerId == 0) return;
    // Queued from the key bindings thread: the set that held the action may
    // have been rebuilt meanwhile, and then the pointer is not to be read.
    if (!soundtesthotkeys::holdsAction(action, serial)) return;
    if (action->getType() == 0) {
        uilog::assertion(QStringLiteral("action->getType() != Action::None"));
        return;
    }
    if (action->getType() != kPushToTalkActions) return;
    const QString mode = action->getValue(QStringLiteral("Mode")).toString();
    // Toggle flips the state on each action, while Activate and Deactivate set it outright, so
    // repeating one of them does not change it. Other mode texts are ignored.
    if (mode == QLatin1String("Toggle")) {
        m_pttActive = !m_pttActive;
        m_display->setPttActive(m_pttActive);
        if (m_pttActive) setInputDeactivated(false);
        else deactivateDelayed();
    } else if (mode == QLatin1String("Activate")) {
        m_pttActive = true;
        m_display->setPttActive(true);
        setInputDeactivated(false);
    } else if (mode == QLatin1String("Deactivate")) {
        m_pttActive = false;
        m_display->setPttActive(false);
        deactivateDelayed();
    }
}

void VADControl::setPushToTalk(bool on) {
    m_pushToTalk = on;
    m_display->setPushToTalk(on);
    if (on) m_continuous = false;
    // Leaving an active push-to-talk closes the input directly, without the release delay,
    // whichever way the mode is switched.
    if (m_pttActive) {
        m_pttActive = false;
        m_display->setPttActive(false);
        setInputDeactivated(true);
    }
}

void VADControl::setContinuousTransmission(bool on) {
    m_continuous = on;
    // Push-to-talk is cleared for both values, so passing false leaves the control in plain voice
    // activation.
    m_pushToTalk = false;
    m_display->setPushToTalk(false);
    if (m_pttActive) {
        m_display->setPttActive(false);
        setInputDeactivated(true);
    }
    m_pttActive = false;
    m_display->setContinuousTransmission(on);
}

void VADControl::setVadEnabled(bool on) { m_display->setVadEnabled(on); }

// Read at the next release; a delay already running keeps its old length.
void VADControl::setPttDelay(bool enabled, int msecs) {
    m_releaseDelayEnabled = enabled;
    m_releaseDelay = msecs;
}

void VADControl::resetTest() {
    m_button->setChecked(false);
    // If no test was running, the button emits nothing and the line has to be cleared here.
    m_message->clear();
}

void VADControl::setTestActive(bool on) { m_button->setChecked(on); }

bool VADControl::isTestActive() const { return m_button->isChecked(); }

void VADControl::setTestControlsVisible(bool visible) {
    m_button->setVisible(visible);
    m_talkIcon->setVisible(visible);
}

void VADControl::changeEvent(QEvent* event) {
    // A disabled button could not be clicked to end the test, so disabling the control ends it.
    // Enabling it again does not restart the test.
    if (event->type() == QEvent::EnabledChange && !isEnabled()) m_button->setChecked(false);
    QWidget::changeEvent(event);
}
