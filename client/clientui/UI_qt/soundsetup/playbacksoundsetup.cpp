/*
 * Runs an options page that edits one playback profile at a time and can loop a test sound.
 * restore() reads the profile through readPlaybackProfile(), keeps its mode and device in the
 * m_loaded fields and fills the widgets. Widget signals then lead to onCheckChanges(), which
 * compares the form with those fields and the stored record. apply() stores the form, informs
 * listeners and calls restore() again, so the m_loaded fields follow the database. The test sound
 * opens the loaded mode and device, while its volume and mono spread come straight from the form.
 */
#include "soundsetup/playbacksoundsetup.h"

#include <QComboBox>
#include <QFont>
#include <QMessageBox>
#include <QTimer>

#include "foundation/iconmanager.h"
#include "foundation/settings/settingsdatabase.h"
#include "foundation/settings/settingsdatabasehelper.h"
#include "foundation/uilog.h"
#include "hotkeys/hotkeyset.h"
#include "hotkeys/setup/hotkeyenvironment.h"
#include "serverview/seams/serverviewseams.h"
#include "serverview/seams/svnotifications.h"
#include "shell/mainwindow.h"
#include "shell/seams/mainwindowseams.h"
#include "shell/seams/serverviewmanager.h"
#include "soundsetup/soundsetupseams.h"
#include "widgets/dialogprompts.h"
#include "widgets/profilemanager.h"

#include <vmxclient/vmxclient.h>
#include <vmxclient/vmxclient_sound.h>

namespace {

const QString kChannel = QStringLiteral("PlaySoundSet");
const QString kProfiles = QStringLiteral("Profiles");
// Serves both as the kind given to the profile manager and as the first part of the database key,
// so it must stay equal to the text before the slash in the reader's "Playback/" prefix.
const QString kKind = QStringLiteral("Playback");
const QString kApplication = QStringLiteral("Application");
// This switch is kept per application, not per profile, so apply() and restore() do not touch it.
const QString k3DSound = QStringLiteral("3DSoundEnabled");
// The notification the test sound plays from the current sound pack.
constexpr int kSpecialSoundTest = 0xB007;
constexpr int kLoopSoundIntervalMs = 4000;
// The hotkey action group that switches playback profiles.
constexpr int kPlaybackProfileActionGroup = 288;
// Slider positions within a hundredth of a dB of the stored value count as
// unchanged (the slider cannot show every stored value exactly).
constexpr float kDecibelTolerance = 0.01f;
constexpr int kSliderPageStep = 5;
// Width of the mode and device boxes in characters; longer names are cut
// in the closed box and shown whole in its list.
constexpr int kComboMinimumCharacters = 24;

void log(int level, const QString& text) { uilog::write(level, text, kChannel); }

// Takes over a string the library allocated: it is copied first and then freed, so the caller's
// pointer is dead afterwards. Both callers rule out null before the call.
QString takeText(char* text) {
    const QString out = QString::fromUtf8(text);
    vmxclient_freeMemory(text);
    return out;
}

// The library's text for an error, empty when it has none.
QString errorText(unsigned int error) {
    char* text = nullptr;
    if (vmxclient_getErrorMessage(error, &text) != ERROR_ok || !text) return {};
    return takeText(text);
}

// A missing key, an empty text, "0" and "false" in any case read as false, and other text reads as
// true. It has to agree with boolOf() in the profile reader, or an untouched check box would count
// as a change.
bool storedBool(const SettingsHash& map, const QString& key) {
    const QString text = map.value(key).toString();
    return !(text.isEmpty() || text == QLatin1String("0") || text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0);
}

// The fallback covers a missing key; text that does not parse gives 0, as toFloat() does.
float storedFloat(const SettingsHash& map, const QString& key, float fallback) {
    return map.contains(key) ? map.value(key).toString().toFloat() : fallback;
}

// QString gets the two words here because the record is kept as key=value text, and storedBool()
// reads both back.
QString boolText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

}  // namespace

// The order matters: setupUi() creates the widgets, the device box is swapped before anything
// connects to it, the profile manager gets its list, and restore() comes last because it needs all
// of these.
PlaybackSoundSetupDialog::PlaybackSoundSetupDialog(QWidget* parent, MainWindow* mainWindow)
    : AbstractOptionsPage(tr("Playback"), IconManager::getIcon(QStringLiteral("32x32_playback.png")), parent),
      m_mainWindow(mainWindow) {
    // The generated setupUi() also connects the on_..._activated and on_..._clicked slots by name,
    // so renaming those slots or their widgets cuts the connection without a compile error.
    setupUi(this);
    setObjectName(QStringLiteral("playbackSoundSetupDialog"));
    setDescription(tr("Configure the Playback Sound System"));

    // The device box that marks a missing device comes from a later
    // subsystem; the form's plain box stands in until one is installed.
    if (QComboBox* box = soundsetupseams::makeDeviceComboBox(this); box) {
        box->setObjectName(QStringLiteral("playbackDeviceComboBox"));
        // replaceWidget() hands back the old layout item, which the caller owns, and leaves the
        // old widget alive. Both therefore need a delete of their own.
        delete deviceGrid->replaceWidget(playbackDeviceComboBox, box);
        delete playbackDeviceComboBox;
        // From here on the form's pointer means the new box, so the connects and fills below need
        // no second case.
        playbackDeviceComboBox = box;
        // The label's shortcut pointed at the deleted box and has to be tied to the new one.
        label->setBuddy(box);
        // A widget created late sits at the end of the tab chain; these two calls put it back
        // between the mode box and the test button.
        setTabOrder(playbackModeComboBox, box);
        setTabOrder(box, playTestSoundButton);
    }

    // A device may name itself at any length: the boxes do not widen the
    // window for it.
    for (QComboBox* box : {playbackModeComboBox, playbackDeviceComboBox}) {
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->setMinimumContentsLength(kComboMinimumCharacters);
    }

    playTestSoundButton->setText(tr("Play &Test Sound"));
    playTestSoundButton->setIcon(IconManager::getIcon(QStringLiteral("16x16_play.png")));

    playbackVolumeFactorSlider->setPageStep(kSliderPageStep);
    playbackVolumeFactorSlider->setLabels(tr("Quiet"), tr("Loud"), tr("Voice Volume Adjustment"));
    // The upper limit matches the 0 dB at which the profile reader caps the sound pack volume.
    playbackVolumeFactorDbWaveSlider->setMaximum(0);
    playbackVolumeFactorDbWaveSlider->setPageStep(kSliderPageStep);
    playbackVolumeFactorDbWaveSlider->setDecibel(0.0f);
    playbackVolumeFactorDbWaveSlider->setLabels(tr("Quiet"), tr("Loud"), tr("Sound Pack Volume"));

    profileManager->setProfiles(kKind);

    connect(profileManager, &ProfileManager::applyForm, this, &PlaybackSoundSetupDialog::apply);
    connect(profileManager, &ProfileManager::restoreForm, this, &PlaybackSoundSetupDialog::restore);
    connect(profileManager, &ProfileManager::deleteProfile, this, &PlaybackSoundSetupDialog::onDeleteProfile);
    connect(profileManager, &ProfileManager::createProfileWithDefaultSettings, this,
            &PlaybackSoundSetupDialog::onCreateProfileWithDefaultSettings);
    connect(playbackDeviceComboBox, &QComboBox::currentIndexChanged, this, &PlaybackSoundSetupDialog::onCheckChanges);
    connect(playbackModeComboBox, &QComboBox::currentIndexChanged, this, &PlaybackSoundSetupDialog::onCheckChanges);
    connect(playbackVolumeFactorSlider, &DBSlider::valueChanged, this, &PlaybackSoundSetupDialog::onCheckChanges);
    connect(playbackVolumeFactorDbWaveSlider, &DBSlider::valueChanged, this,
            &PlaybackSoundSetupDialog::onCheckChanges);
    connect(playbackVolumeFactorDbWaveSlider, &DBSlider::valueChanged, this,
            &PlaybackSoundSetupDialog::onPlaybackSoundpackVolumeChanged);
    connect(playbackMicOwnCheckBox, &QCheckBox::stateChanged, this, &PlaybackSoundSetupDialog::onCheckChanges);
    connect(playbackMicOthersCheckBox, &QCheckBox::stateChanged, this, &PlaybackSoundSetupDialog::onCheckChanges);
    // clicked is emitted for user action but not by setChecked(), so restore() can set these
    // buttons without starting a check for each one.
    for (QRadioButton* button : {monoToStereoRadioButton, monoToCenterRadioButton, monoToSurroundRadioButton})
        connect(button, &QRadioButton::clicked, this, &PlaybackSoundSetupDialog::onCheckChanges);

    SettingsDatabase* db = SettingsDatabase::instance();
    // The box is set before its signal is connected; otherwise opening the page would write the
    // setting back and announce a change.
    sound3DCheckBox->setChecked(db && db->getValue(kApplication, k3DSound, false).toBool());
    connect(sound3DCheckBox, &QCheckBox::stateChanged, this, &PlaybackSoundSetupDialog::onToggle3DSound);

    if (db) connect(db, &SettingsDatabase::configUpdated, this, &PlaybackSoundSetupDialog::onConfigUpdated);
    // The queued connection lets the refill run from the event loop instead of inside the code
    // that emits the event.
    if (m_mainWindow)
        connect(m_mainWindow, &MainWindow::soundDeviceListChangedEvent, this,
                &PlaybackSoundSetupDialog::onSoundDeviceListChangedEvent, Qt::QueuedConnection);

    restore();
}

PlaybackSoundSetupDialog::~PlaybackSoundSetupDialog() {
    // The handler is spawned at the first test and kept across stops, so this is where it is given
    // back. Its device is closed before the handler itself goes.
    if (m_testHandlerID) {
        if (vmxclient_closePlaybackDevice(m_testHandlerID) != ERROR_ok)
            log(LogLevel_ERROR, QStringLiteral("Error closing playback test device"));
        if (vmxclient_destroyServerConnectionHandler(m_testHandlerID) != ERROR_ok)
            log(LogLevel_ERROR, QStringLiteral("Error destroying playback test scHandler"));
        m_testHandlerID = 0;
    }
    delete m_loopTimer;
    m_loopTimer = nullptr;
}

// ---- form

void PlaybackSoundSetupDialog::restore() {
    PlaybackProfileSettings record;
    record.name = profileManager->currentProfile();
    // Validation is skipped so that a mode or device which is absent at the moment stays in the
    // record and can be shown, rather than being replaced by the default.
    readPlaybackProfile(record, true);
    // These fields are the reference for the device fill and for onCheckChanges(), so they are set
    // before either runs.
    m_loadedMode = record.mode;
    m_loadedDevice = record.device;
    m_loadedDeviceDisplayName = record.deviceDisplayName;

    {
        // Blocked to the end of this scope, so clearing and refilling the box does not run the
        // change check on a half-filled form.
        const QSignalBlocker block(playbackModeComboBox);
        playbackModeComboBox->clear();
        // Entry 0 carries empty data, which is how the record spells the automatic choice.
        playbackModeComboBox->addItem(tr("Automatically use best mode"), QString());
        char** modes = nullptr;
        int index = 0;
        if (vmxclient_getPlaybackModeList(&modes) != ERROR_ok || !modes) {
            log(LogLevel_ERROR, QStringLiteral("Failed to get playback mode list"));
            // The form still shows the profile: its mode stays a choice, so
            // an apply writes back what the profile holds.
            if (!m_loadedMode.isEmpty()) {
                playbackModeComboBox->addItem(QString::fromUtf8(m_loadedMode), QString::fromUtf8(m_loadedMode));
                index = 1;
            }
        } else {
            for (char** entry = modes; *entry; ++entry) {
                const QString mode = QString::fromUtf8(*entry);
                playbackModeComboBox->addItem(mode, mode);
                // The first match wins, and an unlisted mode leaves index at 0. With a stored
                // "Foo" that the library does not list, the box shows the automatic entry, its
                // data "" differs from "Foo", and the check at the end reports a change.
                if (index == 0 && QByteArray(*entry) == m_loadedMode) index = playbackModeComboBox->count() - 1;
                // Each string is freed once copied, and the array itself only after the loop,
                // since the loop still reads it.
                vmxclient_freeMemory(*entry);
            }
            vmxclient_freeMemory(modes);
        }
        playbackModeComboBox->setCurrentIndex(index);
        // Uses the stored mode and not the shown entry, so the device list fits the stored device
        // even when the mode was not found.
        fillPlaybackDeviceComboBox(m_loadedMode, false);

        playbackVolumeFactorSlider->setDecibel(record.volumeModifier);
        playbackVolumeFactorDbWaveSlider->setDecibel(record.volumeFactorWaveDb);
        playbackMicOwnCheckBox->setChecked(record.playMicClicksOnOwn);
        playbackMicOthersCheckBox->setChecked(record.playMicClicksOnOthers);
        // The inverse of monoValue(). The reader delivers 0, 1 or 2, so the last branch means 2.
        if (record.monoSoundExpansion == 1)
            monoToCenterRadioButton->setChecked(true);
        else if (record.monoSoundExpansion == 0)
            monoToSurroundRadioButton->setChecked(true);
        else
            monoToStereoRadioButton->setChecked(true);
        // Called by hand because the mode and device boxes were filled with their signals blocked;
        // this brings the changed state in line with the finished form.
        onCheckChanges();
    }
}

// Refills the device box for a mode. With selectFirst the user has just picked a mode, so
// "Default" becomes the choice and is signalled; without it the stored device is chosen again
// silently.
void PlaybackSoundSetupDialog::fillPlaybackDeviceComboBox(const QByteArray& mode, bool selectFirst) {
    // Not const like the others, because selectFirstSignalled() has to lift this block early.
    QSignalBlocker blockDevice(playbackDeviceComboBox);
    const QSignalBlocker blockMode(playbackModeComboBox);
    const QSignalBlocker blockVoice(playbackVolumeFactorSlider);
    const QSignalBlocker blockWave(playbackVolumeFactorDbWaveSlider);
    // -1 means the stored device has not been found yet.
    int index = -1;
    playbackDeviceComboBox->clear();
    // Row 0 has empty data, the record's form for the mode's default device.
    playbackDeviceComboBox->addItem(tr("Default"), QString());

    char*** list = nullptr;
    if (vmxclient_getPlaybackDeviceList(mode.constData(), &list) != ERROR_ok || !list) {
        log(LogLevel_ERROR, QStringLiteral("Error getting playback device list"));
        // Without a list the stored device stays the choice, so an apply
        // does not replace it by the default.
        if (!selectFirst && !m_loadedDevice.isEmpty()) {
            playbackDeviceComboBox->addItem(m_loadedDeviceDisplayName, m_loadedDevice);
            playbackDeviceComboBox->setCurrentIndex(1);
        }
        // A picked mode leaves "Default" alone in the box: a change the page
        // must see as well.
        if (selectFirst) selectFirstSignalled(blockDevice);
        return;
    }
    // An empty id means the default device, so row 0 counts as found and the loop below looks no
    // further.
    if (m_loadedDevice.isEmpty()) {
        m_loadedDeviceDisplayName = tr("Default");
        index = 0;
    }
    for (char*** entry = list; *entry; ++entry) {
        const QString name = QString::fromUtf8((*entry)[0]);
        const QString id = QString::fromUtf8((*entry)[1]);
        playbackDeviceComboBox->addItem(name, id);
        // Matching goes by id, not by name, and the first hit is kept. Row 0 is "Default", so a
        // device listed first gets index 1.
        if (index < 0 && id == m_loadedDevice) index = playbackDeviceComboBox->count() - 1;
        // Both strings are copied above, so they are freed here, then the pair that holds them,
        // and after the loop the list.
        vmxclient_freeMemory((*entry)[0]);
        vmxclient_freeMemory((*entry)[1]);
        vmxclient_freeMemory(*entry);
    }
    vmxclient_freeMemory(list);

    // Bold marks the stored device, which need not be the chosen row: after a mode was picked,
    // "Default" is current while the stored one stays bold.
    if (index >= 0) {
        QFont bold = playbackDeviceComboBox->font();
        bold.setWeight(QFont::Bold);
        playbackDeviceComboBox->setItemData(index, bold, Qt::FontRole);
    } else {
        log(LogLevel_INFO, QStringLiteral("Invalid playbackDevice in Config File, (profile, playbackDevice) = (") +
                               profileManager->currentProfile() + QStringLiteral(", ") + m_loadedDeviceDisplayName +
                               QStringLiteral(")"));
        // The missing device stays visible and chosen, marked for the
        // device box to draw struck out and red.
        playbackDeviceComboBox->addItem(m_loadedDeviceDisplayName, m_loadedDevice);
        index = playbackDeviceComboBox->count() - 1;
        QFont struck = playbackDeviceComboBox->font();
        struck.setStrikeOut(true);
        playbackDeviceComboBox->setItemData(index, struck, Qt::FontRole);
        playbackDeviceComboBox->setItemData(index, QColor(Qt::red), Qt::ForegroundRole);
    }
    if (selectFirst) {
        selectFirstSignalled(blockDevice);
    } else {
        playbackDeviceComboBox->setCurrentIndex(index);
    }
}

void PlaybackSoundSetupDialog::selectFirstSignalled(QSignalBlocker& blockDevice) {
    // The refill above made "Default" current while the box was blocked, so
    // choosing it once unblocked changed nothing and said nothing: after a
    // mode was picked again the box showed "Default", but the change check
    // never ran, Apply stayed disabled and OK kept the stored device. The
    // box goes through "no item" first, so choosing "Default" is signalled.
    playbackDeviceComboBox->setCurrentIndex(-1);
    blockDevice.unblock();
    playbackDeviceComboBox->setCurrentIndex(0);
}

// activated is emitted for a choice by the user and not for setCurrentIndex(), so restore() does
// not end up here and lose the stored device.
void PlaybackSoundSetupDialog::on_playbackModeComboBox_activated(int index) {
    fillPlaybackDeviceComboBox(playbackModeComboBox->itemData(index).toString().toUtf8(), true);
}

// Refills the device box when the changed list belongs to the mode shown. With the automatic entry
// shown, the library's default mode decides: if that is "Direct Sound", an event for another mode
// is dropped.
void PlaybackSoundSetupDialog::onSoundDeviceListChangedEvent(const QString& mode, int playOrCapture) {
    if (playOrCapture != 0) return;
    const QString current = playbackModeComboBox->currentData().toString();
    if (current.isEmpty()) {
        char* text = nullptr;
        if (vmxclient_getDefaultPlayBackMode(&text) != ERROR_ok || !text) {
            log(LogLevel_ERROR, QStringLiteral("Error getting default playback mode"));
            return;
        }
        if (takeText(text) != mode) return;
    } else if (current != mode) {
        return;
    }
    // Passing false makes the refill choose the stored device again instead of "Default".
    fillPlaybackDeviceComboBox(mode.toUtf8(), false);
}

// Gives the record's number for the checked button. Stereo is also the answer when no button is
// checked.
int PlaybackSoundSetupDialog::monoValue() const {
    if (monoToCenterRadioButton->isChecked()) return 1;
    if (monoToSurroundRadioButton->isChecked()) return 0;
    return 2;
}

// Decides whether the form differs from the stored profile. Mode and device are compared with the
// m_loaded fields, the rest with the record read afresh from the database. Without a database the
// map is empty and the fallbacks are compared.
void PlaybackSoundSetupDialog::onCheckChanges() {
    SettingsDatabase* db = SettingsDatabase::instance();
    const SettingsHash map = mapFromSetting(
        db ? db->getValue(kProfiles, kKind + QLatin1Char('/') + profileManager->currentProfile()) : QVariant());
    // The -17 fallback has to equal the reader's default. A new profile has no VolumeFactorWaveDb
    // line, the slider is then set to -17, and another fallback would show a change at once. With
    // -17 stored, a slider at -16.995 is unchanged and one at -16.9 is changed.
    const bool unchanged =
        playbackDeviceComboBox->currentData().toString() == m_loadedDevice &&
        playbackModeComboBox->currentData().toString().toUtf8() == m_loadedMode &&
        qAbs(playbackVolumeFactorSlider->decibel() - storedFloat(map, QStringLiteral("VolumeModifier"), 0.0f)) <=
            kDecibelTolerance &&
        qAbs(playbackVolumeFactorDbWaveSlider->decibel() -
             storedFloat(map, QStringLiteral("VolumeFactorWaveDb"), -17.0f)) <= kDecibelTolerance &&
        playbackMicOwnCheckBox->isChecked() == storedBool(map, QStringLiteral("PlayMicClicksOnOwn")) &&
        playbackMicOthersCheckBox->isChecked() == storedBool(map, QStringLiteral("PlayMicClicksOnOthers")) &&
        monoValue() == map.value(QStringLiteral("MonoSoundExpansion"), 0).toString().toInt();
    // The page and the profile manager each keep their own changed state, so both are told.
    setChanged(!unchanged);
    profileManager->setFormChanged(!unchanged);
    // A running test follows volume and mono changes at once; a new mode or device has to wait for
    // apply().
    if (m_testPlaying) {
        setTestVolumeFactorWave();
        setTestMonoSpeakerDestination();
    }
}

// Does nothing without a current profile or a database, since there is no record to write to.
void PlaybackSoundSetupDialog::apply() {
    const QString name = profileManager->currentProfile();
    SettingsDatabase* db = SettingsDatabase::instance();
    if (name.isEmpty() || !db) return;
    const QString key = kKind + QLatin1Char('/') + name;
    // Starts from the stored record, so keys the page does not show, such as the reader's one-time
    // headset mark, survive the save.
    SettingsHash map = mapFromSetting(db->getValue(kProfiles, key));
    map.insert(QStringLiteral("Mode"), playbackModeComboBox->currentData().toString());
    map.insert(QStringLiteral("Device"), playbackDeviceComboBox->currentData().toString());
    // Must be stored together with the id: for a mode given as text, the reader ignores Device
    // when DeviceDisplayName is empty.
    map.insert(QStringLiteral("DeviceDisplayName"), playbackDeviceComboBox->currentText());
    // Six significant digits are kept, so -12.34567 is stored as -12.3457, well within the
    // tolerance of the change check.
    map.insert(QStringLiteral("VolumeModifier"), QString::number(double(playbackVolumeFactorSlider->decibel()), 'g', 6));
    map.insert(QStringLiteral("VolumeFactorWaveDb"),
               QString::number(double(playbackVolumeFactorDbWaveSlider->decibel()), 'g', 6));
    map.insert(QStringLiteral("PlayMicClicksOnOwn"), boolText(playbackMicOwnCheckBox->isChecked()));
    map.insert(QStringLiteral("PlayMicClicksOnOthers"), boolText(playbackMicOthersCheckBox->isChecked()));
    map.insert(QStringLiteral("MonoSoundExpansion"), QString::number(monoValue()));
    db->setValue(kProfiles, key, stringListFromSetting(map, QLatin1Char('\n')));

    // Emitted after the record is stored, so a listener that reads the profile again finds the new
    // values.
    emit playbackSliderValueChanged(playbackVolumeFactorSlider->decibel(), profileManager->currentProfile());
    emit playbackProfileChanged(profileManager->currentProfile());
    // Comes before the test restarts, because startTestSound() opens the mode and device that
    // restore() loads.
    restore();
    if (m_testPlaying) {
        stopTestSound();
        startTestSound();
    }
}

// ---- test sound

void PlaybackSoundSetupDialog::on_playTestSoundButton_clicked(bool checked) {
    // checked is the state after the click. In other combinations stopping is the answer, which
    // also brings button and playback back in step.
    if (checked && !m_testPlaying)
        startTestSound();
    else
        stopTestSound();
}

// Starts the looping test. On failure the button is released and m_testPlaying stays false.
void PlaybackSoundSetupDialog::startTestSound() {
    if (!m_testHandlerID) {
        uint64 id = 0;
        if (vmxclient_spawnNewServerConnectionHandler(0, &id) != ERROR_ok) {
            log(LogLevel_ERROR, QStringLiteral("Error spawning new server connection handler to play test sound"));
            m_testHandlerID = 0;
            playTestSoundButton->setChecked(false);
            return;
        }
        m_testHandlerID = id;
    }
    // The temporary UTF-8 copy of the device lives until the end of this statement, long enough
    // for the call.
    const unsigned int error =
        vmxclient_openPlaybackDevice(m_testHandlerID, m_loadedMode.constData(), m_loadedDevice.toUtf8().constData());
    if (error == ERROR_ok) {
        // Both values are set before the first sound, so it already plays with the volume and
        // spread the form shows.
        setTestVolumeFactorWave();
        setTestMonoSpeakerDestination();
        playTestSoundButton->setText(tr("Stop &Test Sound"));
        playTestSoundButton->setIcon(IconManager::getIcon(QStringLiteral("16x16_stop.png")));
        // The timer is created once and reused, so the timeout is not connected a second time on
        // the next start.
        if (!m_loopTimer) {
            m_loopTimer = new QTimer(this);
            connect(m_loopTimer, &QTimer::timeout, this, &PlaybackSoundSetupDialog::onLoopSoundTimer);
        }
        // Plays at once; the timer's first timeout comes only after a full interval.
        onLoopSoundTimer();
        m_loopTimer->start(kLoopSoundIntervalMs);
        m_testPlaying = true;
        return;
    }
    log(LogLevel_ERROR, QStringLiteral("Error opening playback device to play test sound"));
    const QString text = errorText(error);
    if (!text.isEmpty()) {
        // The page may be destroyed while the prompt is open, so the buttons are touched only if
        // it still exists.
        const QPointer<PlaybackSoundSetupDialog> self(this);
        DialogPrompts::current().warning(this, tr("Error"), tr("Error opening playback device:\n%1").arg(text));
        if (!self) return;
    }
    playTestSoundButton->setText(tr("Play &Test Sound"));
    playTestSoundButton->setIcon(IconManager::getIcon(QStringLiteral("16x16_play.png")));
    // setChecked() does not emit clicked, so the click slot is not entered again.
    playTestSoundButton->setChecked(false);
}

void PlaybackSoundSetupDialog::onLoopSoundTimer() {
    // Looked up at each tick, so a sound pack chosen during the test is used from the next repeat
    // on. A missing seam counts as a failed play and the timer keeps running.
    NotificationsSeam* notifications = MainWindowSeams::current().notifications.get();
    const bool played = notifications && notifications->playNotification(
                                             m_testHandlerID, notifications->currentSoundPack(), kSpecialSoundTest, QString(), QString(), true);
    if (!played) log(LogLevel_ERROR, QStringLiteral("Error playing test sound"));
}

void PlaybackSoundSetupDialog::setTestVolumeFactorWave() {
    // Two fixed decimals, as in playbackConfigValues(): -17 is sent as "-17.00".
    const QByteArray value = QByteArray::number(double(playbackVolumeFactorDbWaveSlider->decibel()), 'f', 2);
    const unsigned int error = vmxclient_setPlaybackConfigValue(m_testHandlerID, "volume_factor_wave", value.constData());
    if (error != ERROR_ok) {
        const QString text = errorText(error);
        if (!text.isEmpty()) log(LogLevel_ERROR, QStringLiteral("Error setting playback test volume wave factor: ") + text);
    }
}

void PlaybackSoundSetupDialog::setTestMonoSpeakerDestination() {
    // Sends 0, 1 or 2, the same numbers the record holds.
    const QByteArray value = QByteArray::number(monoValue());
    const unsigned int error =
        vmxclient_setPlaybackConfigValue(m_testHandlerID, "mono_speaker_destination", value.constData());
    if (error != ERROR_ok) {
        const QString text = errorText(error);
        if (!text.isEmpty())
            log(LogLevel_ERROR, QStringLiteral("Error setting playback test mono speaker distination: ") + text);
    }
}

// Closes the device but keeps the handler for the next start. It may be called before any test has
// run: a zero handler id and a missing timer are skipped.
void PlaybackSoundSetupDialog::stopTestSound() {
    playTestSoundButton->setText(tr("Play &Test Sound"));
    playTestSoundButton->setIcon(IconManager::getIcon(QStringLiteral("16x16_play.png")));
    if (m_testHandlerID && vmxclient_closePlaybackDevice(m_testHandlerID) != ERROR_ok)
        log(LogLevel_ERROR, QStringLiteral("Error closing playback test device"));
    if (m_loopTimer) m_loopTimer->stop();
    m_testPlaying = false;
    playTestSoundButton->setChecked(false);
}

// ---- 3D, volumes from elsewhere, deleted profiles

void PlaybackSoundSetupDialog::onToggle3DSound(int state) {
    SettingsDatabase* db = SettingsDatabase::instance();
    if (!db) return;
    db->setValue(kApplication, k3DSound, boolText(state != Qt::Unchecked));
    if (ServerViewSeams::current().notifications) ServerViewSeams::current().notifications->updateCurrentServer3D();
    // This signal comes back to onConfigUpdated(), where the box already has the value.
    // setChecked() then changes nothing, and the round ends.
    emit db->configUpdated();
}

void PlaybackSoundSetupDialog::onConfigUpdated() {
    SettingsDatabase* db = SettingsDatabase::instance();
    if (db) sound3DCheckBox->setChecked(db->getValue(kApplication, k3DSound, false).toBool());
}

void PlaybackSoundSetupDialog::onMainSliderValueChanged(float decibel, const QString& profile) {
    // The slider shows the current profile only, so a change to another profile must not move it.
    if (profile == profileManager->currentProfile()) playbackVolumeFactorSlider->setDecibel(decibel);
}

void PlaybackSoundSetupDialog::onPlaybackSoundpackVolumeChanged(float decibel) {
    // Passes slider moves on as they happen, before anything is stored.
    emit playbackSoundpackVolumeChanged(decibel);
}

// After a playback profile is deleted, offers to remove its hotkeys and moves tabs that used it to
// the default profile.
void PlaybackSoundSetupDialog::onDeleteProfile(const QString& name) {
    if (!m_mainWindow || !m_mainWindow->serverViewManager()) return;
    const QPointer<PlaybackSoundSetupDialog> self(this);
    // The name is free text inside rich text, so it is escaped: a profile called "<b>" is shown as
    // typed.
    const QMessageBox::StandardButton answer = DialogPrompts::current().question(
        nullptr, tr("Delete Hotkeys..."),
        tr("Playback Profile <strong>\"%1\"</strong> has been deleted.<p>Do you want to delete every Hotkey assigned "
           "to this profile as well?</p>")
            .arg(name.toHtmlEscaped()),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    // The window or the page may have gone while the question was up.
    if (answer != QMessageBox::Yes || !self || !m_mainWindow) return;
    // Fetched again after the prompt, as the manager checked at the top may be gone by now.
    ServerViewManager* tabs = m_mainWindow->serverViewManager();
    if (!tabs) return;
    // Has to come before the tabs refresh their hotkeys below, or they would load the removed
    // bindings again.
    HotkeySet::removeProfileFromHotkeys(kPlaybackProfileActionGroup, name);
    const QString defaultName = ProfileManager::getDefaultProfile(kKind);
    for (ServerViewBase* view : tabs->serverViews()) {
        if (view && view->getPlaybackProfileName() == name) view->setPlaybackProfile(defaultName);
    }
    // Every tab reloads its own hotkey profile and the bindings follow.
    tabs->refreshHotkeys();
    // Comes last, once the stored hotkeys and the tabs have changed.
    hotkeyenv::restoreHotkeysPage();
}
