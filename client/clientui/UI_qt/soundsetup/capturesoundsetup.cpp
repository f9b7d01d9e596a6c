// The Capture page: building the form, loading a profile into it, writing
// it back, the change check and the page's reactions to devices, hotkeys,
// profile deletion and links. The voice test is in
// capturesoundsetup_voicetest.cpp, the records in capturesoundsetup_profile.cpp.
#include "soundsetup/capturesoundsetup.h"

#include <QComboBox>
#include <QFont>
#include <QPointer>
#include <QShowEvent>
#include <QTimer>

#include <vmxclient/vmxclient.h>
#include <vmxclient/vmxclient_errors.h>
#include <vmxclient/vmxclient_sound.h>

#include "foundation/filehelpers.h"
#include "foundation/iconmanager.h"
#include "foundation/settings/settingsdatabase.h"
#include "foundation/settings/settingsdatabasehelper.h"
#include "hotkeys/hotkeyset.h"
#include "hotkeys/keybindingsmanager.h"
#include "hotkeys/serverviewhotkeys.h"
#include "hotkeys/setup/hotkeyenvironment.h"
#include "hotkeys/setup/hotkeypushbutton.h"
#include "servertabs/serverviewmanager.h"
#include "shell/mainwindow.h"
#include "shell/seams/mainwindowseams.h"
#include "soundsetup/soundsetuplog.h"
#include "soundsetup/soundsetupseams.h"
#include "soundsetup/vadcontrol.h"
#include "ui_capturesoundsetup.h"
#include "widgets/dialogprompts.h"
#include "widgets/profilemanager.h"

namespace {
// Section of the settings database that holds the profile records. A profile's main record has the
// key `Capture/` plus its name, and the speech processing record adds `/PreProcessing` to that.
const QString kProfiles = QStringLiteral("Profiles");
const QString kKind = QStringLiteral("Capture");
// Old hotkeys are looked for this long after the page is shown or
// push-to-talk is chosen, so the page is on screen first.
constexpr int kOldHotkeysDelayMs = 500;
// A refused change of the shown profile is undone after the list's own
// change of current item has ended.
constexpr int kProfileResetDelayMs = 10;

QString boolText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }
// The added half makes the cast round to the nearest millisecond for values from zero up: a
// product of 299.9999 becomes 300.4999 and is cut to 300, not 299. The change check compares this
// result with the stored whole number, so a lost millisecond would mark an untouched page as
// changed.
int milliseconds(double seconds) { return static_cast<int>(seconds * 1000.0 + 0.5); }
}  // namespace

// The profile list as the hotkey button reads it.
class CaptureSoundSetupDialog::ProfileListAccess : public HotkeyPushButton::CaptureProfiles {
public:
    explicit ProfileListAccess(ProfileManager* list) : m_list(list) {}
    QString currentProfile() const override { return m_list ? m_list->currentProfile() : QString(); }

private:
    // Turns null by itself when the list widget is destroyed, after which `currentProfile` answers
    // an empty name and does not follow a dangling pointer.
    QPointer<ProfileManager> m_list;
};

CaptureSoundSetupDialog::CaptureSoundSetupDialog(QWidget* parent, servertabs::ServerViewManager* serverViewManager,
                                                 QWidget* mainWindow)
    : AbstractOptionsPage(tr("Capture"), IconManager::getIcon(QStringLiteral("32x32_capture.png")), parent),
      m_ui(std::make_unique<Ui::captureSoundSetupDialog>()),
      m_serverViewManager(serverViewManager),
      m_mainWindow(mainWindow) {
    // Also connects slots named after a form object and its signal, such as
    // `on_captureModeComboBox_activated`, which has no explicit connection below. Renaming the
    // object or the slot breaks that link without a compile error.
    m_ui->setupUi(this);
    setDescription(tr("Configure the Capture Sound System"));
    m_ui->radioButtonPTT->setToolTip(
        tr("<p><strong>Push-To-Talk</strong> will only enable your microphone when your assigned hotkey is pressed "
           "and deactivate the microphone when your assigned hotkey is released. Click on the &quot;No Hotkey "
           "Assigned&quot; button if you are configuring Push-To-Talk for the first time.</p>"));
    m_ui->radioButtonContinous->setToolTip(
        tr("<p>With <strong>Continuous Transmission</strong> voice data is constantly transmitted. It is "
           "recommended to use Push-To-Talk or Voice Activation Detection instead to lower bandwidth usage.</p>"));
    m_ui->radioButtonVAD->setToolTip(
        tr("<p><strong>Voice Activation Detection</strong> automatically detects your voice the moment you begin "
           "speaking (as well as when you stop speaking) and will enable or disable your microphone accordingly. "
           "This facilitates hands-free communication through Vocamesh.</p><p>This method is not recommended in "
           "noisy environments since background noise may mistakenly be detected and transmitted to other "
           "users.</p>"));

    // The device box of the tool windows draws its current item with the
    // item's own font and colour; the form holds a plain box in its place.
    m_deviceBox = soundsetupseams::makeDeviceComboBox(this);
    m_deviceBox->setObjectName(QStringLiteral("captureDeviceComboBox"));
    // `replaceWidget` returns the layout item of the old box, which now belongs to the caller,
    // hence the delete. The old box itself is not deleted with it and goes separately below, once
    // the tab order has been set.
    delete m_ui->captureDeviceHLayout->replaceWidget(m_ui->captureDeviceComboBox, m_deviceBox);
    QWidget::setTabOrder(m_ui->captureModeComboBox, m_deviceBox);
    QWidget::setTabOrder(m_deviceBox, m_ui->customCaptureDeviceLineEdit);
    delete m_ui->captureDeviceComboBox;
    // The form's own member must follow, or code that reaches the box through `m_ui` would use the
    // deleted widget.
    m_ui->captureDeviceComboBox = m_deviceBox;
    // The connection by name was made in `setupUi` for the box just deleted, so the new one has to
    // be connected by hand.
    connect(m_deviceBox, &QComboBox::currentIndexChanged, this,
            &CaptureSoundSetupDialog::on_captureDeviceComboBox_currentIndexChanged);

    ProfileManager* list = m_ui->profileManager;
    // Filled before the list's signals are connected, so filling it cannot start a `restore` while
    // the rest of the form is still unwired. The explicit `restore` at the end of the constructor
    // does the first load.
    list->setProfiles(kKind);

    connect(list, &ProfileManager::applyForm, this, &CaptureSoundSetupDialog::apply);
    connect(list, &ProfileManager::restoreForm, this, &CaptureSoundSetupDialog::restore);
    connect(list, &ProfileManager::createProfileWithDefaultSettings, this,
            &CaptureSoundSetupDialog::onCreateProfileWithDefaultSettings);
    connect(m_ui->vadControl, &VADControl::vadActivated, this, &CaptureSoundSetupDialog::onEnableVADTest);
    connect(m_deviceBox, &QComboBox::currentIndexChanged, this, &CaptureSoundSetupDialog::onCheckChanges);
    connect(m_ui->captureModeComboBox, &QComboBox::currentIndexChanged, this, &CaptureSoundSetupDialog::onCheckChanges);
    connect(m_ui->denoisecheckBox, &QCheckBox::stateChanged, this, &CaptureSoundSetupDialog::onCheckChanges);
    // A switch between two of these buttons emits `toggled` twice, once for the button going off
    // and once for the one coming on. From push-to-talk to voice activation, both
    // `onPTTActivated(false)` and `onVADActivated(true)` run, so each handler must cope with the
    // half-finished state in between.
    connect(m_ui->radioButtonVAD, &QRadioButton::toggled, this, &CaptureSoundSetupDialog::onVADActivated);
    connect(m_ui->radioButtonPTT, &QRadioButton::toggled, this, &CaptureSoundSetupDialog::onPTTActivated);
    connect(m_ui->radioButtonContinous, &QRadioButton::toggled, this,
            &CaptureSoundSetupDialog::onContinousTransmissionActivated);
    connect(m_ui->vadControl, &VADControl::vadChanged, this, &CaptureSoundSetupDialog::onCheckChanges);
    for (QCheckBox* box : {m_ui->agccheckBox, m_ui->echoReductionCheckBox, m_ui->echoCancellationCheckBox,
                           m_ui->delayPTTCheckBox, m_ui->checkBoxVadOverPtt})
        connect(box, &QCheckBox::stateChanged, this, &CaptureSoundSetupDialog::onCheckChanges);
    connect(m_ui->echoReductionSpinBox, &QSpinBox::valueChanged, this, &CaptureSoundSetupDialog::onCheckChanges);
    connect(m_ui->delayPTTSpinBox, &QDoubleSpinBox::valueChanged, this, &CaptureSoundSetupDialog::onCheckChanges);

    m_ui->customCaptureDeviceLineEdit->hide();

    // The page owns this adapter and the button only gets a plain pointer to it, so it is kept in
    // a member and not in a local.
    m_profileAccess = std::make_unique<ProfileListAccess>(list);
    m_ui->hotkeyPushButton->updateText(QStringLiteral("Push-To-Talk"));
    m_ui->hotkeyPushButton->setCaptureProfileManager(m_profileAccess.get());
    m_ui->hotkeyPushButton->setParentPage(parent);
    if (KeyBindingsManager::hotkeysDisabled()) m_ui->hotkeyPushButton->setEnabled(false);

    connect(m_ui->hotkeyPushButton, &HotkeyPushButton::buttonTextChanged, this,
            &CaptureSoundSetupDialog::setTestVoiceText);
    // Qt calls direct connections in the order they were made, so the page's own `restore` runs
    // before the button looks at the profile.
    connect(list, &ProfileManager::restoreForm, m_ui->hotkeyPushButton, &HotkeyPushButton::onProfileChanged);
    connect(list, &ProfileManager::deleteProfile, this, &CaptureSoundSetupDialog::onDeleteProfile);
    connect(list, &ProfileManager::itemRenamed, this, &CaptureSoundSetupDialog::followRename);
    connect(m_ui->moreHotkeysLabel, &QLabel::linkActivated, this, &CaptureSoundSetupDialog::onLinkActivated);
    if (auto* window = qobject_cast<MainWindow*>(mainWindow)) {
        // The event starts on a library thread. Queued delivery moves the slot to the page's
        // thread, where widgets may be touched.
        connect(window, &MainWindow::soundDeviceListChangedEvent, this,
                &CaptureSoundSetupDialog::onSoundDeviceListChangedEvent, Qt::QueuedConnection);
        connect(window, &MainWindow::captureDeviceActivated, this, &CaptureSoundSetupDialog::onCaptureDeviceActivated);
    }
    if (serverViewManager != nullptr)
        connect(serverViewManager, &servertabs::ServerViewManager::captureDeviceActivated, this,
                &CaptureSoundSetupDialog::onCaptureDeviceActivated);

    m_ui->advancedGroupBox->setChecked(
        SettingsDatabase::instance()->getValue(QStringLiteral("Capture"), QStringLiteral("ShowAdvanced"), false).toBool());
    restore();
}

// Ends a voice test through the same slot the voice activation control uses, while the form still
// exists, then keeps the state of the advanced box for the next time the page is built.
CaptureSoundSetupDialog::~CaptureSoundSetupDialog() {
    onEnableVADTest(false);
    SettingsDatabase::instance()->setValue(QStringLiteral("Capture"), QStringLiteral("ShowAdvanced"),
                                           boolText(m_ui->advancedGroupBox->isChecked()));
}

// Leaves out the device box, which `fillCaptureDevices` blocks on its own, and the echo and delay
// controls. Blocking is a flag and not a counter: a call with false opens the signals even where a
// caller had blocked them before, as `restore` does with the mode box.
void CaptureSoundSetupDialog::blockFormSignals(bool block) {
    for (QObject* o : std::initializer_list<QObject*>{m_ui->captureModeComboBox, m_ui->denoisecheckBox,
                                                      m_ui->radioButtonVAD, m_ui->radioButtonPTT,
                                                      m_ui->radioButtonContinous, m_ui->vadControl,
                                                      m_ui->agccheckBox})
        o->blockSignals(block);
}

// Loads the list's current profile into the widgets and into `m_savedProfile`, the copy that
// `onCheckChanges` compares the form with. It runs at construction, when the list asks for a
// reload and at the end of `apply`.
void CaptureSoundSetupDialog::restore() {
    ProfileManager* list = m_ui->profileManager;
    // A handler id other than 0 means a voice test is running. Only a move to another profile
    // asks: a reload of the same one, as after `apply`, goes straight on.
    if (m_testHandlerId != 0 && list->currentProfile() != m_currentProfileName) {
        // The question runs its own event loop, in which the page may be deleted. No member may be
        // touched before this pointer has been tested.
        QPointer<CaptureSoundSetupDialog> self(this);
        const QMessageBox::StandardButton answer = DialogPrompts::current().ask(
            this, tr("Voice Test is still active..."),
            tr("<p>Switching the profile will abort the voice test.</p><p>Do you want to continue and stop your "
               "voice test?</p>"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No, {QMessageBox::Warning});
        if (!self) return;
        if (answer != QMessageBox::Yes) {
            // Stops the list from painting the refused row in the meantime.
            // `onDelayedSetCurrentProfile` turns painting on again, so the two must stay paired.
            // `m_currentProfileName` has not been changed yet and still names the profile to go
            // back to.
            list->listWidget()->setUpdatesEnabled(false);
            QTimer::singleShot(kProfileResetDelayMs, this, &CaptureSoundSetupDialog::onDelayedSetCurrentProfile);
            return;
        }
        // The test may have ended while the question was up.
        if (m_testHandlerId != 0) m_ui->vadControl->resetTest();
    }
    m_currentProfileName = list->currentProfile();

    CaptureProfileSettings record;
    record.name = m_currentProfileName;
    readCaptureProfile(record, true);
    m_savedProfile = record;

    QComboBox* modes = m_ui->captureModeComboBox;
    // Clearing and filling the box changes its current item several times. Unblocked, each change
    // would compare a half-loaded form with the new record.
    modes->blockSignals(true);
    modes->clear();
    modes->addItem(tr("Automatically use best mode"));
    char** modeList = nullptr;
    if (vmxclient_getCaptureModeList(&modeList) != ERROR_ok) {
        soundsetuplog::capture(LogLevel_ERROR, QStringLiteral("Failed to get capture mode list"));
        // The form still shows the record, its mode kept as an item: the
        // page names this profile now, and an apply must not write another
        // profile's form or an empty mode into it.
        if (!m_savedProfile.mode.isEmpty()) {
            const QString mode = QString::fromUtf8(m_savedProfile.mode);
            modes->addItem(mode, mode);
            modes->setCurrentIndex(1);
        }
    } else {
        // Row 0 is the automatic item, which carries no data, so the library's modes start at row
        // 1. With modes A, B and C and B stored, `current` becomes 2. An empty stored mode, or one
        // the library no longer lists, leaves it at 0.
        int current = 0;
        int row = 1;
        if (modeList != nullptr) {
            for (char** entry = modeList; *entry != nullptr; ++entry, ++row) {
                const QString mode = QString::fromUtf8(*entry);
                modes->addItem(mode, mode);
                if (current == 0 && mode == QString::fromUtf8(m_savedProfile.mode)) current = row;
                // The text has been copied into a `QString` by now. The library allocated each
                // string and the array around them, so both are given back to it, the array last
                // because the loop still reads it.
                vmxclient_freeMemory(*entry);
            }
            vmxclient_freeMemory(modeList);
        }
        modes->setCurrentIndex(current);
    }

    // The devices depend on the mode, so they are asked for with the stored mode. False selects
    // the stored device and not the default one.
    fillCaptureDevices(m_savedProfile.mode, false);
    m_ui->vadControl->setVadLevel(m_savedProfile.voiceActivationLevel);

    m_ui->radioButtonVAD->setChecked(false);
    m_ui->radioButtonPTT->setChecked(false);
    m_ui->radioButtonContinous->setChecked(false);
    if (m_savedProfile.continuousTransmission) {
        m_ui->radioButtonContinous->setChecked(true);
    } else if (m_savedProfile.vad) {
        m_ui->radioButtonVAD->setChecked(true);
    } else {
        m_ui->radioButtonPTT->setChecked(true);
        // `toggled` is emitted only on a change. If push-to-talk was already checked,
        // `onPTTActivated` does not run, and the control learns of the mode only through this
        // call.
        m_ui->vadControl->setPushToTalk(true);
    }

    m_ui->agccheckBox->setChecked(m_savedProfile.agc);
    m_ui->denoisecheckBox->setChecked(m_savedProfile.denoise);
    m_ui->echoReductionCheckBox->setChecked(m_savedProfile.echoReduction);
    m_ui->echoCancellationCheckBox->setChecked(m_savedProfile.echoCancellation);
    m_ui->echoReductionSpinBox->setValue(m_savedProfile.echoReductionDb);
    m_ui->delayPTTCheckBox->setChecked(m_savedProfile.delayPtt);
    // Stored in milliseconds, shown in seconds: 300 is shown as 0.3, and `milliseconds` turns that
    // back into 300 for the comparison.
    m_ui->delayPTTSpinBox->setValue(float(m_savedProfile.delayPttMsecs) / 1000.0f);
    m_ui->checkBoxVadOverPtt->setChecked(m_savedProfile.vadOverPtt);

    // Setting the widgets above may already have run this check against a partly loaded form. This
    // last run, with the values in place, decides what the page shows as changed.
    onCheckChanges();
    modes->blockSignals(false);
}

// Writes the form into the two records of the list's current profile. The voice test is ended
// first, and the closing `restore` reads the records back, so what was stored becomes the new base
// for the change check.
void CaptureSoundSetupDialog::apply() {
    m_ui->vadControl->resetTest();
    const QString p = m_ui->profileManager->currentProfile();
    SettingsDatabase* db = SettingsDatabase::instance();

    const QString mainKey = QStringLiteral("Capture/") + p;
    // The record is read first and only this page's entries are replaced, so other entries in it
    // survive. The speech processing record below is treated in the same way.
    SettingsHash main = mapFromSetting(db->getValue(kProfiles, mainKey, QString()));
    main.insert(QStringLiteral("Mode"), m_ui->captureModeComboBox->currentData().toString());
    main.insert(QStringLiteral("Device"), m_deviceBox->currentData().toString());
    // The name is stored beside the id so that the device can still be shown by name when the
    // library does not list it. `fillCaptureDevices` then has no other source for it.
    main.insert(QStringLiteral("DeviceDisplayName"), m_deviceBox->currentText());
    db->setValue(kProfiles, mainKey, stringListFromSetting(main, QLatin1Char('\n')));

    const QString preKey = mainKey + QStringLiteral("/PreProcessing");
    SettingsHash pre = mapFromSetting(db->getValue(kProfiles, preKey, QString()));
    pre.insert(QStringLiteral("denoise"), boolText(m_ui->denoisecheckBox->isChecked()));
    pre.insert(QStringLiteral("vad"), boolText(m_ui->radioButtonVAD->isChecked()));
    pre.insert(QStringLiteral("continous_transmission"), boolText(m_ui->radioButtonContinous->isChecked()));
    // The level is written only when the chosen mode uses it. With continuous transmission, or
    // push-to-talk without the extra voice activation, the record keeps its earlier level, which
    // is there again when the user switches back.
    if (isVadUsed()) {
        const float level = m_ui->vadControl->vadLevel();
        m_savedProfile.voiceActivationLevel = level;
        pre.insert(QStringLiteral("voiceactivation_level"), QString::fromLatin1(levelText(level)));
    }
    pre.insert(QStringLiteral("agc"), boolText(m_ui->agccheckBox->isChecked()));
    pre.insert(QStringLiteral("echo_reduction"), boolText(m_ui->echoReductionCheckBox->isChecked()));
    pre.insert(QStringLiteral("echo_cancellation"), boolText(m_ui->echoCancellationCheckBox->isChecked()));
    pre.insert(QStringLiteral("echo_reduction_db"), QString::number(m_ui->echoReductionSpinBox->value()));
    pre.insert(QStringLiteral("delay_ptt"), boolText(m_ui->delayPTTCheckBox->isChecked()));
    pre.insert(QStringLiteral("delay_ptt_msecs"), QString::number(milliseconds(m_ui->delayPTTSpinBox->value())));
    pre.insert(QStringLiteral("vad_over_ptt"), boolText(m_ui->checkBoxVadOverPtt->isChecked()));
    db->setValue(kProfiles, preKey, stringListFromSetting(pre, QLatin1Char('\n')));

    // Sent after both records are stored, so a receiver that reads the profile finds the new
    // values.
    emit captureProfileChanged(p);
    restore();
}

// Voice activation is in use in its own mode, and under push-to-talk when the extra check box is
// set. Under continuous transmission the answer is false, even with that box still checked.
bool CaptureSoundSetupDialog::isVadUsed() const {
    return m_ui->radioButtonVAD->isChecked() ||
           (m_ui->radioButtonPTT->isChecked() && m_ui->checkBoxVadOverPtt->isChecked());
}

// Empty for the automatic item, which has no data. The same empty value stands for it in the
// record.
QByteArray CaptureSoundSetupDialog::chosenMode() const {
    return m_ui->captureModeComboBox->currentData().toString().toUtf8();
}

QString CaptureSoundSetupDialog::chosenDevice() const { return m_deviceBox->currentData().toString(); }

// Meeting point of the form's change signals: compares the widgets with `m_savedProfile` and
// passes the result to the control, the page and the profile list. It depends only on the current
// state, so running it more than once for one user action does no harm to the result.
void CaptureSoundSetupDialog::onCheckChanges() {
    const bool sameDevice = m_savedProfile.device == m_deviceBox->currentData().toString();
    const bool sameMode = QString::fromUtf8(m_savedProfile.mode) == m_ui->captureModeComboBox->currentData().toString();
    const int delayMs = milliseconds(m_ui->delayPTTSpinBox->value());
    // Push-to-talk needs no term of its own, because it is what remains when neither of the other
    // two buttons is checked. The level is left out for a profile stored as continuous, where
    // `apply` does not write it unless another mode is chosen. Otherwise the two floats must be
    // exactly equal, so the control has to return the level it was given.
    const bool same = sameDevice && sameMode && m_ui->denoisecheckBox->isChecked() == m_savedProfile.denoise &&
                      m_ui->radioButtonVAD->isChecked() == m_savedProfile.vad &&
                      m_ui->radioButtonContinous->isChecked() == m_savedProfile.continuousTransmission &&
                      m_ui->agccheckBox->isChecked() == m_savedProfile.agc &&
                      m_ui->echoReductionCheckBox->isChecked() == m_savedProfile.echoReduction &&
                      m_ui->echoCancellationCheckBox->isChecked() == m_savedProfile.echoCancellation &&
                      m_ui->echoReductionSpinBox->value() == m_savedProfile.echoReductionDb &&
                      m_ui->delayPTTCheckBox->isChecked() == m_savedProfile.delayPtt &&
                      delayMs == m_savedProfile.delayPttMsecs &&
                      m_ui->checkBoxVadOverPtt->isChecked() == m_savedProfile.vadOverPtt &&
                      (m_savedProfile.continuousTransmission ||
                       m_ui->vadControl->vadLevel() == m_savedProfile.voiceActivationLevel);
    const bool changed = !same;
    m_ui->vadControl->setVadEnabled(isVadUsed());
    // The control is told only when the switch or the time differs from what it already holds, as
    // this method also runs for changes that have nothing to do with the delay.
    if (m_ui->vadControl->pttDelayEnabled() != m_ui->delayPTTCheckBox->isChecked() ||
        m_ui->vadControl->pttDelay() != delayMs)
        m_ui->vadControl->setPttDelay(m_ui->delayPTTCheckBox->isChecked(), delayMs);
    setChanged(changed);
    // True as soon as the mode or the device differs from the stored one. The other settings do
    // not count here.
    updateCaptureSystem(!(sameDevice && sameMode));
    setTestVoiceText();
    // The list keeps a flag of its own, which `onDelayedSetCurrentProfile` saves and puts back
    // when a profile switch is refused.
    m_ui->profileManager->setFormChanged(changed);
    if (changed) changedPreProcessorConfigValues();
}

// Picks the control's message by rank: a failed capture device hides the transmission mode, and
// the hotkey matters only under push-to-talk.
void CaptureSoundSetupDialog::setTestVoiceText() {
    VADControl* control = m_ui->vadControl;
    if (m_captureDeviceFailed) {
        control->setMessageMode(DeviceError);
    } else if (m_ui->radioButtonVAD->isChecked()) {
        control->setMessageMode(VoiceActivation);
    } else if (m_ui->radioButtonContinous->isChecked()) {
        control->setMessageMode(Continuous);
    } else {
        // The button's caption is the only source for the key. An empty caption leaves the message
        // as it is. The caption for no hotkey is recognised by its translated text, which must
        // come from the button's own translation context: this class's `tr` would look elsewhere
        // and could miss it.
        const QString t = m_ui->hotkeyPushButton->text();
        if (t.isEmpty()) return;
        // Key names come from the input devices, which name themselves:
        // text, never markup of ours.
        if (t != HotkeyPushButton::tr("No Hotkey Assigned"))
            control->setMessageMode(PushToTalk, QStringLiteral("<strong>") + t.toHtmlEscaped() + QStringLiteral("</strong>"));
        else
            control->setMessageMode(NoHotkey);
    }
}

// Rebuilds the device box for a mode and marks the stored device. With `selectDefault` the default
// item is chosen and signalled, for a mode the user just picked. Without it the stored device is
// selected silently. Each way out leaves the form's signals and the box's unblocked.
void CaptureSoundSetupDialog::fillCaptureDevices(const QByteArray& mode, bool selectDefault) {
    blockFormSignals(true);
    m_deviceBox->blockSignals(true);
    m_deviceBox->clear();
    m_deviceBox->addItem(tr("Default"), QString());

    const auto markMissing = [this](int row) {
        QFont font = m_deviceBox->font();
        font.setStrikeOut(true);
        m_deviceBox->setItemData(row, font, Qt::FontRole);
        m_deviceBox->setItemData(row, QBrush(Qt::red), Qt::ForegroundRole);
    };
    const auto markFound = [this](int row) {
        QFont font = m_deviceBox->font();
        font.setWeight(QFont::Bold);
        m_deviceBox->setItemData(row, font, Qt::FontRole);
    };

    char*** list = nullptr;
    // `constData` of an empty byte array points to a terminated empty string and is not null, so
    // the automatic mode reaches the library as an empty name.
    if (vmxclient_getCaptureDeviceList(mode.constData(), &list) != ERROR_ok) {
        soundsetuplog::capture(LogLevel_ERROR, QStringLiteral("Error getting capture device list"));
        // The stored device stays shown, marked, so an apply keeps it.
        int row = 0;
        if (!m_savedProfile.device.isEmpty()) {
            m_deviceBox->addItem(m_savedProfile.deviceDisplayName, m_savedProfile.device);
            row = 1;
            markMissing(row);
        }
        m_deviceBox->setCurrentIndex(row);
        m_deviceBox->blockSignals(false);
        blockFormSignals(false);
        return;
    }

    int found = -1;
    // An empty id means the default item in row 0, so it counts as found before the search starts.
    // Its stored name may be in another language and is replaced by the current translation.
    if (m_savedProfile.device.isEmpty()) {
        m_savedProfile.deviceDisplayName = tr("Default");
        found = 0;
    }
    if (list != nullptr) {
        int row = 1;
        // Each entry is a pair of name and id, and a null entry ends the list. With devices X and
        // Y and the id of Y stored, X gets row 1, Y gets row 2, and `found` becomes 2.
        for (char*** entry = list; *entry != nullptr; ++entry, ++row) {
            char** pair = *entry;
            const QString name = QString::fromUtf8(pair[0] ? pair[0] : "");
            const QString id = QString::fromUtf8(pair[1] ? pair[1] : "");
            m_deviceBox->addItem(name, id);
            // The first match wins, should the library list an id twice. A default already found
            // in row 0 is not replaced either.
            if (found < 0 && id == m_savedProfile.device) found = row;
            // Everything here was allocated by the library and is released from the inside out:
            // both strings, then their pair, and the list after the loop.
            vmxclient_freeMemory(pair[0]);
            vmxclient_freeMemory(pair[1]);
            vmxclient_freeMemory(pair);
        }
        vmxclient_freeMemory(list);
    }
    if (found >= 0) {
        markFound(found);
    } else {
        soundsetuplog::capture(LogLevel_INFO, QStringLiteral("Invalid captureDevice in Config File, (profile, captureDevice) = (") +
                                                  m_ui->profileManager->currentProfile() + QStringLiteral(", ") +
                                                  m_savedProfile.deviceDisplayName + QStringLiteral(")"));
        // The absent device gets a row at the end: after the default and two listed devices it is
        // row 3, the count of 4 less one. It carries the stored id, so selecting it compares as
        // unchanged and an `apply` writes the same device again.
        m_deviceBox->addItem(m_savedProfile.deviceDisplayName, m_savedProfile.device);
        found = m_deviceBox->count() - 1;
        markMissing(found);
    }
    if (selectDefault) {
        // Item 0 is current since the box was filled: its change is to be
        // signalled all the same.
        m_deviceBox->setCurrentIndex(-1);
        m_deviceBox->blockSignals(false);
        // The box is unblocked by now, so this step runs `onCheckChanges` with the new mode and
        // the default device together.
        m_deviceBox->setCurrentIndex(0);
    } else {
        m_deviceBox->setCurrentIndex(found);
        m_deviceBox->blockSignals(false);
    }
    setTestVoiceText();
    blockFormSignals(false);
}

// `activated` comes only from a choice by the user, unlike `currentIndexChanged`. Filling the mode
// box in `restore` therefore does not reset the device to the default.
void CaptureSoundSetupDialog::on_captureModeComboBox_activated(int index) {
    fillCaptureDevices(m_ui->captureModeComboBox->itemData(index).toString().toUtf8(), true);
}

void CaptureSoundSetupDialog::on_captureDeviceComboBox_currentIndexChanged(int) { onCheckChanges(); }

void CaptureSoundSetupDialog::on_customCaptureDeviceLineEdit_textEdited(const QString&) { onCheckChanges(); }

// Refills the device box only if the change concerns the mode on show. Events whose `playOrCap` is
// not 1 are dropped.
void CaptureSoundSetupDialog::onSoundDeviceListChangedEvent(const QString& modeID, int playOrCap) {
    if (playOrCap != 1) return;
    const QString current = m_ui->captureModeComboBox->currentData().toString();
    // The automatic item has no mode name to compare, so the library is asked which mode it stands
    // for now. If that fails, the device list stays as it is.
    if (current.isEmpty()) {
        char* mode = nullptr;
        if (vmxclient_getDefaultCaptureMode(&mode) != ERROR_ok) {
            soundsetuplog::capture(LogLevel_ERROR, QStringLiteral("Error getting default capture mode"));
            return;
        }
        const QString defaultMode = QString::fromUtf8(mode ? mode : "");
        vmxclient_freeMemory(mode);
        if (defaultMode != modeID) return;
    } else if (current != modeID) {
        return;
    }
    // Under the automatic item the devices are asked for by the name of the resolved mode, while
    // the mode box stays on automatic.
    fillCaptureDevices(modeID.toUtf8(), false);
    // The stored device is chosen again without a signal: the form is
    // compared once more, so the page does not stay marked as changed.
    onCheckChanges();
}

void CaptureSoundSetupDialog::onPTTActivated(bool on) {
    // The second condition keeps the button off when hotkeys are disabled. Without it, choosing
    // push-to-talk would undo what the constructor set.
    m_ui->hotkeyPushButton->setEnabled(on && !KeyBindingsManager::hotkeysDisabled());
    m_ui->vadControl->setPushToTalk(on);
    onCheckChanges();
    // Started for both states of the button. The slot itself looks at the mode when the time is
    // up.
    QTimer::singleShot(kOldHotkeysDelayMs, this, &CaptureSoundSetupDialog::onShowFoundOldDeviceButtons);
}

void CaptureSoundSetupDialog::onVADActivated(bool on) {
    // Going off needs no call here: the button that comes on in its place has a handler that sets
    // the control.
    if (on) m_ui->vadControl->setPushToTalk(false);
    onCheckChanges();
}

void CaptureSoundSetupDialog::onContinousTransmissionActivated(bool on) {
    m_ui->vadControl->setContinuousTransmission(on);
    if (!on) {
        // The level comes from the stored record and not from the form, so a level moved but not
        // applied is lost on the way through continuous transmission. A record without the entry
        // gives an empty text, which converts to 0. The key is built from `m_currentProfileName`,
        // which must therefore name an existing profile.
        const SettingsHash pre = mapFromSetting(SettingsDatabase::instance()->getValue(
            kProfiles, QStringLiteral("Capture/") + m_currentProfileName + QStringLiteral("/PreProcessing"), QString()));
        m_ui->vadControl->setVadLevel(pre.value(QStringLiteral("voiceactivation_level")).toString().toFloat());
    }
    onCheckChanges();
}

void CaptureSoundSetupDialog::onDeleteProfile(const QString& name) {
    QPointer<CaptureSoundSetupDialog> self(this);
    const QMessageBox::StandardButton answer = DialogPrompts::current().question(
        nullptr, tr("Delete Hotkeys..."),
        tr("Capture Profile <strong>\"%1\"</strong> has been deleted.<p>Do you want to delete every Hotkey assigned "
           "to this profile as well?</p>")
            .arg(name.toHtmlEscaped()),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    if (answer != QMessageBox::Yes) return;
    // Done before the page is tested, because it uses no member: the hotkeys are removed even if
    // the page was closed during the question.
    for (int group : {320, 272, 48, 384}) HotkeySet::removeProfileFromHotkeys(group, name);
    if (!self) return;
    // The tabs as they are now: some may have closed while the question was up.
    if (m_serverViewManager) {
        // A tab still on the deleted profile would name a record that is gone, so it moves to the
        // default profile. The hotkeys are loaded into the tabs afterwards, and `updateHotkeys`
        // comes last, once all of them have been reloaded.
        const QString fallback = ProfileManager::getDefaultProfile(kKind);
        const QHash<uint64, ServerView*> tabs = m_serverViewManager->getServerViews();
        for (ServerView* view : tabs)
            if (view->getCaptureProfileName() == name) view->setCaptureProfile(fallback);
        for (ServerView* view : m_serverViewManager->getServerViews()) view->loadHotkeyProfile(QString());
        m_serverViewManager->updateHotkeys();
    }
    hotkeyenv::restoreHotkeysPage();
    // The push-to-talk button read the hotkeys when the neighbouring profile
    // was loaded, before they were removed: it shows them as they are now.
    if (!self) return;
    m_ui->hotkeyPushButton->onProfileChanged();
    setTestVoiceText();
}

void CaptureSoundSetupDialog::followRename(const QString& oldName, const QString& newName) {
    // The page names the profile it shows by its name. Kept at the old name
    // after a rename, it read the level back from a record that no longer
    // exists (Continuous and back showed 0, and OK stored 0), and a voice
    // test's refused profile switch could not find its way back, so the list
    // stayed on another profile and Apply wrote this form into that one.
    // The list announces the rename with the name it last selected, also
    // when another row was edited: only a rename of the shown row is followed.
    if (oldName != m_currentProfileName || m_ui->profileManager->currentProfile() != newName) return;
    // Only the names change. The widgets and the other stored values stay, so edits not yet
    // applied survive the rename.
    m_currentProfileName = newName;
    m_savedProfile.name = newName;
}

// Handles the one link that leads to the hotkey page. Without a main window, an open options
// dialog or an installed options seam, a click does nothing.
void CaptureSoundSetupDialog::onLinkActivated(const QString& link) {
    if (link != QLatin1String("jumpTo:Hotkeys")) return;
    auto* window = qobject_cast<MainWindow*>(hotkeyenv::mainWindow());
    if (window == nullptr) return;
    QDialog* dialog = window->optionsDialog();
    if (dialog != nullptr && MainWindowSeams::current().options)
        MainWindowSeams::current().options->showPage(dialog, QStringLiteral("HotkeysSetup"));
}

void CaptureSoundSetupDialog::showEvent(QShowEvent* event) {
    AbstractOptionsPage::showEvent(event);
    QTimer::singleShot(kOldHotkeysDelayMs, this, &CaptureSoundSetupDialog::onShowFoundOldDeviceButtons);
}

void CaptureSoundSetupDialog::onShowFoundOldDeviceButtons() {
    // Tested when the timer ends and not when it starts: within the half second the page may have
    // been hidden or another mode chosen, and a second timer may already have shown the message.
    if (!isVisible() || m_oldHotkeysMessageShown || !m_ui->radioButtonPTT->isChecked()) return;
    showOldHotkeysMessage(m_oldHotkeysMessageShown, this, QString(), {QStringLiteral("320")});
}

// Answers whether the caller may go on. Without a running test it is true at once and no signal is
// sent. `silent` leaves out the question and ends the test directly.
bool CaptureSoundSetupDialog::confirmStopVoiceTest(bool silent) {
    if (m_testHandlerId == 0) return true;
    if (!silent) {
        QPointer<CaptureSoundSetupDialog> self(this);
        const QMessageBox::StandardButton answer = DialogPrompts::current().ask(
            this, tr("Voice Test is still active..."),
            tr("<p>Switching the options page will abort the voice test.</p><p>Do you want to continue and stop "
               "your voice test?</p>"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No, {QMessageBox::Warning});
        // The page was deleted during the question, so there is no test left to end and nothing to
        // hold the caller back.
        if (!self) return true;
        if (answer != QMessageBox::Yes) return false;
    }
    // Looked at again because the test may have ended while the question was open. The signal
    // below is sent in either case.
    if (m_testHandlerId != 0) m_ui->vadControl->resetTest();
    emit captureProfileChanged(m_ui->profileManager->currentProfile());
    return true;
}

// A capture device activated elsewhere ends a running test without a question. With no test
// running the event is ignored, so ordinary activations do not send the profile signal.
void CaptureSoundSetupDialog::onCaptureDeviceActivated(const ServerViewBase*) {
    if (m_testHandlerId == 0) return;
    m_ui->vadControl->resetTest();
    emit captureProfileChanged(m_ui->profileManager->currentProfile());
}

void CaptureSoundSetupDialog::onDelayedSetCurrentProfile() {
    ProfileManager* list = m_ui->profileManager;
    // Back to the profile the form still shows, edits and test kept: no
    // question and no reload on the way.
    const bool changed = list->isFormChanged();
    list->setFormChanged(false);
    // Blocked, the list cannot send `restoreForm`, so neither `restore` nor the hotkey button runs
    // and the form keeps its edits. The flag saved above is put back only after the switch.
    list->blockSignals(true);
    list->setCurrentProfile(m_currentProfileName);
    list->blockSignals(false);
    list->setFormChanged(changed);
    // Ends the painting stop that `restore` began when the switch was refused.
    list->listWidget()->setUpdatesEnabled(true);
}

// Goes through the list, so the form is loaded by the list's own signals, and a running voice test
// raises the same question as a switch by hand.
void CaptureSoundSetupDialog::setCurrentProfile(const QString& name) { m_ui->profileManager->setCurrentProfile(name); }
