// The Capture page offscreen on a real settings file and the real library
// with its file sound backend: loading a profile into the form, the device
// box (the stored device selected, an unlisted one kept and marked), the
// mode choice, apply's records, the change check, and the deletion
// question.
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFont>
#include <QRadioButton>
#include <QSpinBox>
#include <QtTest>

#include "capturetestsupport.h"
#include "foundation/settings/settingsdatabasehelper.h"
#include "hotkeys/hotkeyset.h"
#include "hotkeys/keybindingsmanager.h"
#include "hotkeys/setup/hotkeypushbutton.h"
#include "soundsetup/capturesoundsetup.h"
#include "soundsetup/vadcontrol.h"
#include "ui_capturesoundsetup.h"
#include "widgets/profilemanager.h"

using namespace capturetest;

namespace {
// Settings table that these tests write before a page is built and read back after an apply. A
// profile is two records in it, "Capture/<name>" and "Capture/<name>/PreProcessing", and
// "DefaultCaptureProfile" names the one to open with.
const QString kProfiles = QStringLiteral("Profiles");
SettingsDatabase* db() { return SettingsDatabase::instance(); }
// A missing key reads as an empty string, so a comparison with QString() holds for an absent
// record as well as for an empty value.
QString stored(const QString& key) { return db()->getValue(kProfiles, key, QString()).toString(); }
SettingsHash storedMap(const QString& key) { return mapFromSetting(stored(key)); }

// Profiles "Default" (the default) with the given records.
void storeDefault(const QString& main, const QString& pre) {
    // All tests share one database. Emptying both tables keeps a profile or hotkey set stored by
    // one test, such as "Renamed" or "Keys", out of the next. This has to run before the page is
    // built, because the page loads its profile while it is constructed.
    for (const QString& table : {kProfiles, QStringLiteral("Hotkeys")})
        for (const QString& key : db()->getKeys(table)) db()->remove(table, key);
    db()->setValue(kProfiles, QStringLiteral("Capture/Default"), main);
    db()->setValue(kProfiles, QStringLiteral("Capture/Default/PreProcessing"), pre);
    db()->setValue(kProfiles, QStringLiteral("DefaultCaptureProfile"), QStringLiteral("Default"));
}

// A function and not a constant, because the device id comes from Process at run time. "File
// capture" is also the name under which the device box lists that id.
QString fileMain() {
    return QStringLiteral("Mode=file\nDevice=") + Process::get().captureId + QStringLiteral("\nDeviceDisplayName=File capture");
}
}  // namespace

// Qt Test runs the slots in the order they are declared, with initTestCase first. Each test stores
// its own records and builds its own page, so none relies on what an earlier one left behind.
class TestCapturePage : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { Process::get(); }

    void listsModesAndSelectsStoredDevice();
    void defaultDeviceBold();
    void unlistedDeviceKeptMarked();
    void pickingAnotherMode();
    void applyTransmission_data();
    void applyTransmission();
    void continuousKeepsStoredLevel();
    void renamedProfileKeepsItsLevel();
    void levelAloneChangesForm();
    void delaySeconds();
    void deviceListEventRefills();
    void deleteQuestionEscapesName();
    void deletedHotkeyLeavesTheButton();
    void hotkeysSwitchedOff();
    void hostileRecord();
};

void TestCapturePage::hostileRecord() {
    // An old record naming a 1 MiB device, levels and delays no page
    // writes: the form holds values within its ranges, the name as text.
    const QString big = QStringLiteral("<img src=FIFO>") + QString(1 << 20, QLatin1Char('x'));
    // "Mode=9" matches no listed mode, and the device name is 14 characters of markup followed by
    // 1048576 times "x". The second record ends in a line without "=", which must not disturb the
    // values before it.
    storeDefault(QStringLiteral("Mode=9\nDevice=") + big,
                 QStringLiteral("vad=true\nvoiceactivation_level=1e40\ndelay_ptt=true\ndelay_ptt_msecs=-5\n"
                                "echo_reduction_db=1000\ngarbage"));
    CaptureSoundSetupDialog page(nullptr, nullptr, nullptr);
    Ui::captureSoundSetupDialog* ui = page.form();
    // Each value ends at the nearest limit of its control: 1e40, too large for a float, becomes
    // 50; -5 ms becomes 0.1 s; 1000 dB becomes 100.
    QCOMPARE(ui->vadControl->vadLevel(), 50.0f);
    QCOMPARE(ui->delayPTTSpinBox->value(), 0.1);
    QCOMPARE(ui->echoReductionSpinBox->value(), 100);
    // No library here knows the old mode or lists the named device: the
    // form shows the automatic mode and the default device, and an apply
    // stores the record in the current form.
    QCOMPARE(ui->captureModeComboBox->currentIndex(), 0);
    QCOMPARE(page.captureDeviceComboBox()->currentIndex(), 0);
    page.apply();
    const SettingsHash main = storedMap(QStringLiteral("Capture/Default"));
    QCOMPARE(main.value(QStringLiteral("Mode")).toString(), QString());
    QCOMPARE(main.value(QStringLiteral("Device")).toString(), QString());
    const SettingsHash pre = storedMap(QStringLiteral("Capture/Default/PreProcessing"));
    // The apply writes what the form shows and not what was loaded, so the limited values replace
    // the old ones; the delay goes from 0.1 s back to 100 ms.
    QCOMPARE(pre.value(QStringLiteral("voiceactivation_level")).toString(), QStringLiteral("50"));
    QCOMPARE(pre.value(QStringLiteral("delay_ptt_msecs")).toString(), QStringLiteral("100"));
    QCOMPARE(pre.value(QStringLiteral("echo_reduction_db")).toString(), QStringLiteral("100"));
}

void TestCapturePage::hotkeysSwitchedOff() {
    storeDefault(fileMain(), QStringLiteral("vad=true"));
    // The switch is set before each page is built. Nothing is applied in the loop, so both pages
    // start from the stored voice activation, where the hotkey button is disabled in either case.
    for (bool off : {false, true}) {
        KeyBindingsManager::setHotkeysDisabled(off);
        CaptureSoundSetupDialog page(nullptr, nullptr, nullptr);
        QVERIFY(!page.form()->hotkeyPushButton->isEnabled());  // voice activation
        page.form()->radioButtonPTT->setChecked(true);
        // Push-to-talk is the one choice here that needs a key, so the button becomes enabled with
        // it, but only while hotkeys are not switched off.
        QCOMPARE(page.form()->hotkeyPushButton->isEnabled(), !off);
        page.form()->radioButtonVAD->setChecked(true);
        QVERIFY(!page.form()->hotkeyPushButton->isEnabled());
    }
    // The switch is static and outlives the page, so it is put back for the tests that follow.
    KeyBindingsManager::setHotkeysDisabled(false);
}

void TestCapturePage::listsModesAndSelectsStoredDevice() {
    storeDefault(fileMain(), QStringLiteral("vad=true\nvoiceactivation_level=-12.5"));
    CaptureSoundSetupDialog page(nullptr, nullptr, nullptr);
    Ui::captureSoundSetupDialog* ui = page.form();
    QCOMPARE(page.objectName(), QStringLiteral("captureSoundSetupDialog"));
    QCOMPARE(page.name(), QStringLiteral("Capture"));
    QCOMPARE(ui->captureModeComboBox->itemText(0), QStringLiteral("Automatically use best mode"));
    // The automatic mode has an empty id, which is also how it is stored: "Mode=" with nothing
    // after it.
    QCOMPARE(ui->captureModeComboBox->itemData(0).toString(), QString());
    // findData returns -1 for a missing entry, so "> 0" checks that the file mode is listed and
    // that it is not the automatic entry at 0.
    QVERIFY(ui->captureModeComboBox->findData(QStringLiteral("file")) > 0);
    QCOMPARE(ui->captureModeComboBox->currentData().toString(), QStringLiteral("file"));
    QComboBox* devices = page.captureDeviceComboBox();
    QCOMPARE(devices->itemText(0), QStringLiteral("Default"));
    QCOMPARE(devices->currentText(), QStringLiteral("File capture"));
    QCOMPARE(devices->currentData().toString(), Process::get().captureId);
    // Bold marks the item of the stored device, so the user can still find it after selecting
    // another one.
    QVERIFY(devices->itemData(devices->currentIndex(), Qt::FontRole).value<QFont>().bold());
    QVERIFY(ui->radioButtonVAD->isChecked());
    QCOMPARE(ui->vadControl->vadLevel(), -12.5f);
    // Loading a profile fills many controls, and none of that may count as a change by the user.
    QVERIFY(!page.hasChanged());
    // The page is never shown, so isVisible() would be false for every child. isHidden() tells
    // whether the widget itself was hidden.
    QVERIFY(ui->customCaptureDeviceLineEdit->isHidden());
}

void TestCapturePage::defaultDeviceBold() {
    // An empty device id stands for the default device, which is item 0 and gets the bold mark
    // like any other stored device.
    storeDefault(QStringLiteral("Mode=file\nDevice=\nDeviceDisplayName="), QString());
    CaptureSoundSetupDialog page(nullptr, nullptr, nullptr);
    QComboBox* devices = page.captureDeviceComboBox();
    QCOMPARE(devices->currentIndex(), 0);
    QVERIFY(devices->itemData(0, Qt::FontRole).value<QFont>().bold());
    QVERIFY(!page.hasChanged());
}

void TestCapturePage::unlistedDeviceKeptMarked() {
    // The mode is known here and only the device is missing, so the device is kept. In
    // hostileRecord the mode is unknown too, and the form falls back to the default device.
    storeDefault(QStringLiteral("Mode=file\nDevice=cap;unplugged\nDeviceDisplayName=USB <Headset>"),
                 QStringLiteral("vad=false"));
    // Has to exist before the page, because the message is logged while the page loads the
    // profile.
    LogRecorder log;
    CaptureSoundSetupDialog page(nullptr, nullptr, nullptr);
    QComboBox* devices = page.captureDeviceComboBox();
    // The unlisted device is added after the listed ones, so it is the last item and "File
    // capture" keeps its place at 1.
    const int last = devices->count() - 1;
    QCOMPARE(devices->currentIndex(), last);
    QCOMPARE(devices->itemText(last), QStringLiteral("USB <Headset>"));
    QCOMPARE(devices->itemData(last).toString(), QStringLiteral("cap;unplugged"));
    QVERIFY(devices->itemData(last, Qt::FontRole).value<QFont>().strikeOut());
    QCOMPARE(devices->itemData(last, Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::red));
    QCOMPARE(devices->itemText(1), QStringLiteral("File capture"));
    QVERIFY(log.has(QStringLiteral("Invalid captureDevice in Config File, (profile, captureDevice) = (Default, USB <Headset>)"),
                    LogLevel_INFO));
    QVERIFY(!page.hasChanged());
    // An apply with the device unplugged must write its id and name back, otherwise the user would
    // lose the choice by pressing OK.
    page.apply();
    QCOMPARE(storedMap(QStringLiteral("Capture/Default")).value(QStringLiteral("Device")).toString(),
             QStringLiteral("cap;unplugged"));
    QCOMPARE(storedMap(QStringLiteral("Capture/Default")).value(QStringLiteral("DeviceDisplayName")).toString(),
             QStringLiteral("USB <Headset>"));
}

void TestCapturePage::pickingAnotherMode() {
    storeDefault(fileMain(), QStringLiteral("vad=true"));
    CaptureSoundSetupDialog page(nullptr, nullptr, nullptr);
    QComboBox* modes = page.form()->captureModeComboBox;
    QVERIFY(!page.hasChanged());
    // The user picks the automatic mode: the box is refilled and "Default"
    // is chosen.
    modes->setCurrentIndex(0);
    // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the test
    // emits it itself.
    emit modes->activated(0);
    QComboBox* devices = page.captureDeviceComboBox();
    QCOMPARE(devices->currentIndex(), 0);
    QCOMPARE(devices->currentText(), QStringLiteral("Default"));
    QVERIFY(page.hasChanged());
    page.apply();
    QCOMPARE(storedMap(QStringLiteral("Capture/Default")).value(QStringLiteral("Mode")).toString(), QString());
    // The device id belonged to the file mode, so it must not be stored together with the new
    // mode.
    QCOMPARE(storedMap(QStringLiteral("Capture/Default")).value(QStringLiteral("Device")).toString(), QString());
    QVERIFY(!page.hasChanged());
}

void TestCapturePage::applyTransmission_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("vadOverPtt");
    QTest::addColumn<QString>("vad");
    QTest::addColumn<QString>("continuous");
    // The level expected in the record after the apply: 7 is the one stored before, -20 the one
    // set in the form. The new level is stored only where voice activation takes part, alone or on
    // top of push-to-talk.
    QTest::addColumn<QString>("level");
    QTest::newRow("voice activation") << "radioButtonVAD" << false << "true" << "false" << "-20";
    QTest::newRow("push-to-talk") << "radioButtonPTT" << false << "false" << "false" << "7";
    QTest::newRow("push-to-talk with voice activation") << "radioButtonPTT" << true << "false" << "false" << "-20";
    QTest::newRow("continuous") << "radioButtonContinous" << false << "false" << "true" << "7";
}

void TestCapturePage::applyTransmission() {
    QFETCH(QString, button);
    QFETCH(bool, vadOverPtt);
    QFETCH(QString, vad);
    QFETCH(QString, continuous);
    QFETCH(QString, level);
    storeDefault(fileMain(), QStringLiteral("vad=true\nvoiceactivation_level=7\nunknown=kept"));
    CaptureSoundSetupDialog page(nullptr, nullptr, nullptr);
    QSignalSpy applied(&page, &CaptureSoundSetupDialog::captureProfileChanged);
    Ui::captureSoundSetupDialog* ui = page.form();
    // Finds the button by its object name, so the names in the data rows must match those in the
    // form.
    page.findChild<QRadioButton*>(button)->setChecked(true);
    ui->checkBoxVadOverPtt->setChecked(vadOverPtt);
    ui->vadControl->setVadLevel(-20.0f);
    emit ui->vadControl->vadChanged();
    // Holds for each row: the first keeps the stored transmission choice and differs only in the
    // level, -20 against 7; the others also pick another button.
    QVERIFY(page.hasChanged());
    page.apply();
    QCOMPARE(applied.count(), 1);
    QCOMPARE(applied.first().first().toString(), QStringLiteral("Default"));
    const SettingsHash pre = storedMap(QStringLiteral("Capture/Default/PreProcessing"));
    QCOMPARE(pre.value(QStringLiteral("vad")).toString(), vad);
    QCOMPARE(pre.value(QStringLiteral("continous_transmission")).toString(), continuous);
    QCOMPARE(pre.value(QStringLiteral("voiceactivation_level")).toString(), level);
    QCOMPARE(pre.value(QStringLiteral("vad_over_ptt")).toString(), vadOverPtt ? QStringLiteral("true") : QStringLiteral("false"));
    // The apply merges into the stored record, so a key the page does not know survives.
    QCOMPARE(pre.value(QStringLiteral("unknown")).toString(), QStringLiteral("kept"));
    // None of these keys was in the record at the start, so the apply has to add them even though
    // their controls were not touched.
    for (const char* key : {"denoise", "agc", "echo_reduction", "echo_cancellation", "echo_reduction_db", "delay_ptt",
                            "delay_ptt_msecs"})
        QVERIFY2(pre.contains(QLatin1String(key)), key);
    QVERIFY(!page.hasChanged());
    QCOMPARE(page.findChild<QRadioButton*>(button)->isChecked(), true);
}

void TestCapturePage::continuousKeepsStoredLevel() {
    storeDefault(fileMain(), QStringLiteral("vad=false\ncontinous_transmission=true\nvoiceactivation_level=-10"));
    CaptureSoundSetupDialog page(nullptr, nullptr, nullptr);
    Ui::captureSoundSetupDialog* ui = page.form();
    QVERIFY(ui->radioButtonContinous->isChecked());
    ui->vadControl->setVadLevel(30.0f);
    page.apply();
    QCOMPARE(storedMap(QStringLiteral("Capture/Default/PreProcessing")).value(QStringLiteral("voiceactivation_level")).toString(),
             QStringLiteral("-10"));
    // Set once more after the apply, so that the -10 below can only come from the switch to voice
    // activation, which reads the stored level again.
    ui->vadControl->setVadLevel(30.0f);
    ui->radioButtonVAD->setChecked(true);
    QCOMPARE(ui->vadControl->vadLevel(), -10.0f);
}

// Renaming the shown profile: switching to Continuous and back reads the
// level from the renamed record (it read the old name's missing record, 0),
// and OK stores the level the profile had.
void TestCapturePage::renamedProfileKeepsItsLevel() {
    storeDefault(fileMain(), QStringLiteral("vad=true\nvoiceactivation_level=-12"));
    CaptureSoundSetupDialog page(nullptr, nullptr, nullptr);
    Ui::captureSoundSetupDialog* ui = page.form();
    // Only one profile is stored, so item 0 is the one shown. Changing its text is the rename.
    ui->profileManager->item(0)->setText(QStringLiteral("Renamed"));
    QCOMPARE(ui->profileManager->currentProfile(), QStringLiteral("Renamed"));
    ui->radioButtonContinous->setChecked(true);
    ui->radioButtonVAD->setChecked(true);
    QCOMPARE(ui->vadControl->vadLevel(), -12.0f);
    QCOMPARE(page.currentProfileName(), QStringLiteral("Renamed"));
    QVERIFY(!page.hasChanged());
    page.apply();
    QCOMPARE(storedMap(QStringLiteral("Capture/Renamed/PreProcessing")).value(QStringLiteral("voiceactivation_level")).toString(),
             QStringLiteral("-12"));
}

void TestCapturePage::levelAloneChangesForm() {
    for (bool continuous : {false, true}) {
        storeDefault(fileMain(), continuous ? QStringLiteral("continous_transmission=true\nvad=false")
                                            : QStringLiteral("vad=true"));
        CaptureSoundSetupDialog page(nullptr, nullptr, nullptr);
        page.form()->vadControl->setVadLevel(-33.0f);
        emit page.form()->vadControl->vadChanged();
        // With voice activation the new level is a change. With continuous transmission an apply
        // would not store it, so it must not be reported as one.
        QCOMPARE(page.hasChanged(), !continuous);
    }
}

void TestCapturePage::delaySeconds() {
    storeDefault(fileMain(), QStringLiteral("delay_ptt=true\ndelay_ptt_msecs=1000"));
    CaptureSoundSetupDialog page(nullptr, nullptr, nullptr);
    QDoubleSpinBox* delay = page.form()->delayPTTSpinBox;
    // The record holds milliseconds and the box seconds: 1000 becomes 1.0.
    QCOMPARE(delay->value(), 1.0);
    // Enabled by its check box (the advanced group may be folded away).
    QVERIFY(delay->isEnabledTo(page.form()->advancedWidget));
    // 0.3 has no exact binary form, so this value checks that the conversion gives exactly 300 and
    // that reading it back does not look like a change.
    delay->setValue(0.3);
    QVERIFY(page.hasChanged());
    page.apply();
    QCOMPARE(storedMap(QStringLiteral("Capture/Default/PreProcessing")).value(QStringLiteral("delay_ptt_msecs")).toString(),
             QStringLiteral("300"));
    QCOMPARE(delay->value(), 0.3);
    QVERIFY(!page.hasChanged());
}

void TestCapturePage::deviceListEventRefills() {
    storeDefault(fileMain(), QString());
    CaptureSoundSetupDialog page(nullptr, nullptr, nullptr);
    QComboBox* devices = page.captureDeviceComboBox();
    // An unapplied choice is replaced by the stored device again.
    devices->setCurrentIndex(0);
    QVERIFY(page.hasChanged());
    // An event refills the box only if both the mode and the direction match, with 0 for playback
    // and 1 for capture. The two events that do not match must leave the unapplied choice at 0.
    page.onSoundDeviceListChangedEvent(QStringLiteral("file"), 0);  // playback: nothing
    QCOMPARE(devices->currentIndex(), 0);
    page.onSoundDeviceListChangedEvent(QStringLiteral("other"), 1);  // another mode: nothing
    QCOMPARE(devices->currentIndex(), 0);
    page.onSoundDeviceListChangedEvent(QStringLiteral("file"), 1);
    QCOMPARE(devices->currentData().toString(), Process::get().captureId);
    QVERIFY(!page.hasChanged());
}

void TestCapturePage::deleteQuestionEscapesName() {
    storeDefault(fileMain(), QString());
    const QString name = QStringLiteral("<b>Gone</b>");
    db()->setValue(QStringLiteral("Hotkeys"), QStringLiteral("DefaultHotkeysProfile"), QStringLiteral("Keys"));
    // One hotkey bound to two profiles. The stored text has a backslash before the comma between
    // their names, and the first name contains markup.
    db()->setValue(QStringLiteral("Hotkeys"), QStringLiteral("Hotkeys/Keys"),
                   QStringLiteral("Event_Type=0\nEvent_EventIdentifier={a}\nEvent_Key1=Keyboard65\nAction_Type=320\n"
                                  "Action_Mode=Activate\nAction_Profile=") +
                       name + QStringLiteral("\\,Default\nZZZ=---ENDMARKER---"));
    CaptureSoundSetupDialog page(nullptr, nullptr, nullptr);
    // The order matters: after No the hotkey still names the profile, so Yes has something left to
    // remove.
    for (QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
        QueuedPrompts prompts;
        prompts.answers = {answer};
        page.onDeleteProfile(name);
        QCOMPARE(prompts.asked.size(), 1);
        QCOMPARE(prompts.asked.first().first, QStringLiteral("Delete Hotkeys..."));
        // The profile name is escaped, so its tags appear as text inside the question's own
        // markup.
        QVERIFY(prompts.asked.first().second.contains(QStringLiteral("<strong>\"&lt;b&gt;Gone&lt;/b&gt;\"</strong>")));
        QCOMPARE(prompts.parents.first(), nullptr);
        // Loaded afresh from the database in each round, so the checks see what was stored. The
        // hotkey itself stays after Yes, because "Default" still uses it.
        HotkeySet set;
        set.loadProfile(QStringLiteral("Keys"));
        QCOMPARE(set.allPairs().size(), 1);
        const QString profiles = set.allPairs().first().second->getValue(QStringLiteral("Profile")).toString();
        QCOMPARE(profiles.contains(name), answer == QMessageBox::No);
        QVERIFY(profiles.contains(QStringLiteral("Default")));
    }
}

// Yes to the hotkey question removes the deleted profile's push-to-talk
// hotkey; the page's hotkey button no longer shows its keys (it kept
// showing them until the options window was opened again).
void TestCapturePage::deletedHotkeyLeavesTheButton() {
    storeDefault(fileMain(), QString());
    db()->setValue(QStringLiteral("Hotkeys"), QStringLiteral("DefaultHotkeysProfile"), QStringLiteral("Keys"));
    // "Gone" is the only profile of this hotkey, so removing the profile leaves the hotkey without
    // a use, unlike in deleteQuestionEscapesName.
    db()->setValue(QStringLiteral("Hotkeys"), QStringLiteral("Hotkeys/Keys"),
                   QStringLiteral("Event_Type=0\nEvent_EventIdentifier={a}\nEvent_Key1=F7\nAction_Type=320\n"
                                  "Action_Mode=Activate\nAction_Auto=true\nAction_Profile=Gone\nZZZ=---ENDMARKER---"));
    CaptureSoundSetupDialog page(nullptr, nullptr, nullptr);
    // Checked first, since the text after the deletion proves something only if the button showed
    // the key before.
    QCOMPARE(page.form()->hotkeyPushButton->text(), QStringLiteral("F7"));
    QueuedPrompts prompts;
    prompts.answers = {QMessageBox::Yes};
    page.onDeleteProfile(QStringLiteral("Gone"));
    QCOMPARE(prompts.asked.size(), 1);
    QCOMPARE(page.form()->hotkeyPushButton->text(), QStringLiteral("No Hotkey Assigned"));
}

// Creates the QApplication that the widgets need. The moc include is required because the Q_OBJECT
// class is defined in a source file.
QTEST_MAIN(TestCapturePage)
#include "tst_capturepage.moc"
