/*
 * Shows a volume slider for the playback profile of the current server tab and keeps it in step
 * with the stored modifier. Slider changes, from the user or from code, meet in
 * onSliderValueChanged, which holds the value and starts a short timer; when that fires,
 * applyVolume stores the value, hands it to the host and emits mainSliderValueChanged.
 * connectToMainWindow must come first, because until then the widget follows no tab. m_profileName
 * names the profile that a waiting value belongs to, so a pending change is applied before the
 * name is replaced.
 */
#include "audio/mastervolumewidget.h"

#include <QBoxLayout>
#include <QCursor>
#include <QLabel>
#include <QSlider>
#include <QTimerEvent>
#include <QToolBar>
#include <QToolTip>

#include "foundation/iconmanager.h"
#include "foundation/settings/settingsdatabase.h"
#include "foundation/settings/settingsdatabasehelper.h"
#include "foundation/uilog.h"
#include "widgets/profilemanager.h"

namespace {

// Broken invariants are reported under the widget's own source name, the one
// every copy of the program writes.
constexpr const char* kAssertionSource = "client/clientui/UI_qt/tools/mastervolumewidget";

const QString kProfiles = QStringLiteral("Profiles");
const QString kModifier = QStringLiteral("VolumeModifier");

QString recordKey(const QString& profile) { return QStringLiteral("Playback/") + profile; }

// QString::number ignores the user's locale, so the decimal sign is a point everywhere: 3.5 and
// not 3,5.
QString number(float v) { return QString::number(double(v), 'f', 1); }

}  // namespace

MasterVolumeWidget::MasterVolumeWidget(QWidget* toolBar) : QWidget(nullptr) {
    setObjectName(QStringLiteral("MasterVolumeWidget"));
    m_iconLabel = new QLabel(this);
    m_iconLabel->setPixmap(IconManager::getIcon(QStringLiteral("24x24_playback.png")).pixmap(24, 24));
    m_iconLabel->setAlignment(Qt::AlignCenter);
    m_slider = new QSlider(this);
    m_slider->setTickPosition(QSlider::NoTicks);
    m_slider->setStatusTip(tr("Voice Volume Adjustment"));
    // Positions, not decibels: -40 to 40 stands for -40 to +20 dB, see positionToDecibel.
    m_slider->setMinimum(-40);
    m_slider->setMaximum(40);
    m_slider->setTracking(true);
    m_toolBar = qobject_cast<QToolBar*>(toolBar);
    if (m_toolBar) {
        connect(m_toolBar, &QToolBar::orientationChanged, this, &MasterVolumeWidget::onOrientationChanged);
        onOrientationChanged(m_toolBar->orientation());
    } else {
        onOrientationChanged(Qt::Horizontal);
    }
    // Connected last, so setting up the slider cannot start the apply timer.
    connect(m_slider, &QSlider::valueChanged, this, &MasterVolumeWidget::onSliderValueChanged);
    connect(m_slider, &QSlider::sliderPressed, this, &MasterVolumeWidget::onSliderPressed);
    connect(m_slider, &QSlider::sliderReleased, this, &MasterVolumeWidget::onSliderReleased);
}

MasterVolumeWidget::~MasterVolumeWidget() = default;

// One position is 1 dB up to zero and half a dB above it: -7 gives -7 dB, 7 gives +3.5 dB and 40
// gives +20 dB.
float MasterVolumeWidget::positionToDecibel(int position) {
    return position <= 0 ? float(position) : float(position) * 0.5f;
}

// Above zero the value is rounded to the nearest half dB: 3.3 gives int(7.1) = 7, shown as 3.5.
// Below zero the fraction is cut off, so -3.7 becomes -3. Values made by positionToDecibel come
// back to the same position.
int MasterVolumeWidget::decibelToPosition(float decibel) {
    return decibel > 0.0f ? int(decibel * 2.0f + 0.5f) : int(decibel);
}

QString MasterVolumeWidget::valueTable(const QString& profile, float v) {
    QString coloured;
    QString hint;
    if (v <= 0.0f) {
        coloured = QStringLiteral("<span style='color:green'>%1 dB</span>").arg(number(v));
    } else if (v <= 6.0f) {
        // Exactly +6 dB still belongs to this middle band.
        coloured = QStringLiteral("<span style='color:#db6b00'>+%1 dB</span>").arg(number(v));
        hint = tr("<strong><br>Hint: </strong>") +
               tr("Values greater than zero and less than +6 dB might cause moderate clipping and distortion, but "
                  "should still be within acceptable bounds.");
    } else {
        coloured = QStringLiteral("<span style='color:red'>+%1 dB</span>").arg(number(v));
        hint = tr("<strong><br>Hint: </strong>") +
               tr("Values greater than +6 dB will cause clipping and distortion that will negatively affect your "
                  "audio quality. It is advised to chose lower values.");
    }
    // The profile name is the user's text inside rich text: unescaped, a
    // name holding "<" would cut the table off.
    QString table = QStringLiteral("<table><tr><td valign='middle' style='white-space:nowrap'>") +
                    tr("Playback Profile: <strong>%1</strong> ").arg(profile.toHtmlEscaped()) + coloured +
                    QStringLiteral("</td></tr>");
    if (!hint.isEmpty()) table += QStringLiteral("<tr><td valign='middle'>") + hint + QStringLiteral("</td></tr>");
    return table + QStringLiteral("</table>");
}

void MasterVolumeWidget::onOrientationChanged(Qt::Orientation orientation) {
    // A widget holds one layout, and setLayout refuses a second while the first exists. Deleting
    // the layout leaves label and slider alive, as they are children of this widget.
    delete layout();
    QBoxLayout* box = nullptr;
    if (orientation == Qt::Horizontal) {
        box = new QHBoxLayout;
        box->setContentsMargins(0, 0, 8, 0);
        box->addStretch();
        box->addWidget(m_iconLabel);
        box->addWidget(m_slider, 0, Qt::AlignCenter);
        m_slider->setOrientation(Qt::Horizontal);
    } else {
        m_slider->hide();
        box = new QVBoxLayout;
        box->setContentsMargins(0, 0, 0, 8);
        box->addStretch();
        box->addWidget(m_iconLabel, 0, Qt::AlignCenter);
        box->addWidget(m_slider, 0, Qt::AlignCenter);
        m_slider->setOrientation(Qt::Vertical);
        m_slider->show();
    }
    setLayout(box);
}

void MasterVolumeWidget::connectToMainWindow(Host host) {
    // The first host stays; a second call is ignored, along with its callbacks.
    if (m_connected) return;
    m_connected = true;
    m_host = std::move(host);
    // Read from the current tab's profile at once, not only at the next tab
    // or device change: a slider left at 0 over a profile that holds another
    // modifier would write its own value back at the first step.
    updateFromCurrentServer();
}

void MasterVolumeWidget::updateFromCurrentServer() {
    if (!m_connected) return;
    // A host without this callback counts as a tab without a profile, which disables the slider.
    updateFromProfile(m_host.currentProfile ? m_host.currentProfile() : QString());
}

void MasterVolumeWidget::onServerViewChanged(int) {
    if (!m_connected) {
        uilog::assertionAt(QStringLiteral("m_mainWindow"), kAssertionSource, __LINE__);
        return;
    }
    updateFromCurrentServer();
}

void MasterVolumeWidget::onSoundDevicesChanged(uint64) { updateFromCurrentServer(); }

void MasterVolumeWidget::updateFromProfile(const QString& profile) {
    // A change still waiting for its apply delay goes into the profile it
    // was made for first. Refreshed straight from the stored record (a tab
    // change within the delay), the slider would take the old value back and
    // the step or drag would be lost.
    if (m_applyTimer != 0) {
        killTimer(m_applyTimer);
        m_applyTimer = 0;
        // Uses the old m_profileName, so this has to happen before the name changes below.
        applyVolume();
    }
    m_profileName = ProfileManager::profileNameToSaveFormat(profile);
    if (m_profileName.isEmpty()) {
        setEnabled(false);
        setToolTip(tr("The current server tab has no active playback profile!"));
        m_slider->setStatusTip(tr("Voice Volume Adjustment"));
        return;
    }
    setEnabled(true);
    const SettingsHash record =
        mapFromSetting(SettingsDatabase::instance()->getValue(kProfiles, recordKey(m_profileName)));
    // A record without a modifier counts as 0 dB.
    const float stored = record.value(kModifier, 0).toFloat();
    // If this moves the slider, the apply timer starts and the shown value is written to the
    // profile as well. The name must therefore be set by now.
    setSliderFromDecibel(stored);
    // Tip and status text show what the slider can express, which may differ from the record: a
    // stored 25 dB is shown as 20.
    const float shown = positionToDecibel(m_slider->value());
    setToolTip(valueTable(m_profileName, shown));
    m_slider->setStatusTip(tr("Voice Volume Adjustment [%1]")
                               .arg(shown <= 0.0f ? QStringLiteral("%1 dB").arg(number(shown))
                                                  : QStringLiteral("+%1 dB").arg(number(shown))));
}

void MasterVolumeWidget::setSliderFromDecibel(float decibel) {
    // Limited after the conversion: 30 dB gives position 60, cut to 40, which is +20 dB.
    const int position = qBound(-40, decibelToPosition(decibel), 40);
    if (m_slider->value() != position) {
        m_slider->setValue(position);
    } else if (positionToDecibel(position) != decibel) {
        // The slider cannot show the stored value: write back what it shows.
        onSliderValueChanged(position);
    }
}

void MasterVolumeWidget::onSliderValueChanged(int position) {
    const float v = positionToDecibel(position);
    if (m_pressed) QToolTip::showText(QCursor::pos(), valueTable(m_profileName, v), this);
    m_value = v;
    // A running timer is not restarted, so during a long drag the latest value is applied at
    // regular intervals instead of just at the end.
    if (m_applyTimer == 0) m_applyTimer = startTimer(kApplyDelayMs);
}

void MasterVolumeWidget::onSliderPressed() {
    m_pressed = true;
    // Shows the value tip at once, before the slider has moved.
    onSliderValueChanged(m_slider->value());
}

void MasterVolumeWidget::onSliderReleased() { m_pressed = false; }

void MasterVolumeWidget::increaseVolume() {
    // Two positions are 2 dB below zero but 1 dB above it. The slider is disabled while there is
    // no profile, and then this does nothing.
    if (isEnabled()) m_slider->setValue(qMin(m_slider->value() + 2, 40));
}

void MasterVolumeWidget::decreaseVolume() {
    if (isEnabled()) m_slider->setValue(qMax(m_slider->value() - 2, -40));
}

void MasterVolumeWidget::onPlaybackSliderValueChanged(float decibel, const QString& profile) {
    // The name is compared as it comes, so it must already be in the saved format. A value equal
    // to the shown one changes nothing, which ends any echo of mainSliderValueChanged.
    if (!m_profileName.isEmpty() && profile == m_profileName) setSliderFromDecibel(decibel);
}

void MasterVolumeWidget::timerEvent(QTimerEvent* event) {
    if (event->timerId() != m_applyTimer || m_applyTimer == 0) {
        QWidget::timerEvent(event);
        return;
    }
    // Stopped and cleared before applying, so the timer fires once and a change made during
    // applyVolume can start a new one.
    killTimer(m_applyTimer);
    m_applyTimer = 0;
    applyVolume();
}

void MasterVolumeWidget::applyVolume() {
    if (m_profileName.isEmpty()) return;
    SettingsDatabase* db = SettingsDatabase::instance();
    // Read afresh and written back whole, so the other settings in the profile's record are kept.
    SettingsHash record = mapFromSetting(db->getValue(kProfiles, recordKey(m_profileName)));
    record.insert(kModifier, QString::number(double(m_value)));
    db->setValue(kProfiles, recordKey(m_profileName), stringListFromSetting(record, QLatin1Char('\n')));
    // Checked after storing: without a host the value is still saved, but no tab or listener hears
    // of it.
    if (!m_connected) {
        uilog::assertionAt(QStringLiteral("m_mainWindow"), kAssertionSource, __LINE__);
        return;
    }
    if (m_host.applyToTabs) m_host.applyToTabs(m_profileName, m_value);
    setToolTip(valueTable(m_profileName, m_value));
    m_slider->setStatusTip(tr("Voice Volume Adjustment [%1]")
                               .arg(m_value <= 0.0f ? QStringLiteral("%1 dB").arg(number(m_value))
                                                    : QStringLiteral("+%1 dB").arg(number(m_value))));
    emit mainSliderValueChanged(m_value, m_profileName);
}
