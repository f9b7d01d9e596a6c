// The Capture page while the library answers no list at all (it is not
// initialised in this process): the form still shows the stored profile,
// its mode and device kept as items, so an apply writes that profile back
// as it was and not another profile's form or an empty mode.
#include <QComboBox>
#include <QFont>
#include <QTemporaryDir>
#include <QtTest>

#include "foundation/configlocation.h"
#include "foundation/settings/settingsdatabase.h"
#include "foundation/settings/settingsdatabasehelper.h"
#include "foundation/uilog.h"
#include "servertabs/serverviewmanager.h"
#include "soundsetup/capturesoundsetup.h"
#include "soundsetup/vadcontrol.h"
#include "ui_capturesoundsetup.h"

namespace {
const QString kProfiles = QStringLiteral("Profiles");
SettingsDatabase* db() { return SettingsDatabase::instance(); }
SettingsHash storedMap(const QString& key) { return mapFromSetting(db()->getValue(kProfiles, key, QString())); }
}  // namespace

class TestCapturePageNoLibrary : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(m_config.isValid());
        ConfigLocation::Inputs in;
        const QString path = m_config.path() + QLatin1Char('/');
        in.environmentValue = [path] { return path; };
        ConfigLocation::setInputsForTesting(in);
        QVERIFY(db() != nullptr);
    }
    void failedListsKeepTheRecord();
    void voiceTestWithoutAHandlerLeavesTheButtonOff();

private:
    QTemporaryDir m_config;
};

void TestCapturePageNoLibrary::failedListsKeepTheRecord() {
    const QString main = QStringLiteral("Mode=pulse\nDevice=alsa_input.usb\nDeviceDisplayName=USB Mic");
    db()->setValue(kProfiles, QStringLiteral("Capture/Other"), QStringLiteral("Mode=\nDevice=\nDeviceDisplayName="));
    db()->setValue(kProfiles, QStringLiteral("Capture/Other/PreProcessing"), QStringLiteral("vad=true"));
    db()->setValue(kProfiles, QStringLiteral("Capture/Mine"), main);
    db()->setValue(kProfiles, QStringLiteral("Capture/Mine/PreProcessing"),
                   QStringLiteral("vad=false\ncontinous_transmission=false\necho_reduction=true\necho_reduction_db=20\n"
                                  "delay_ptt=true\ndelay_ptt_msecs=500\nvoiceactivation_level=-7"));
    db()->setValue(kProfiles, QStringLiteral("DefaultCaptureProfile"), QStringLiteral("Mine"));

    QList<QString> lines;
    uilog::setObserverForTesting([&](int, const QString& text, const QString&) { lines.append(text); });
    CaptureSoundSetupDialog page(nullptr, nullptr, nullptr);
    uilog::setObserverForTesting({});
    QVERIFY(lines.contains(QStringLiteral("Failed to get capture mode list")));
    QVERIFY(lines.contains(QStringLiteral("Error getting capture device list")));

    Ui::captureSoundSetupDialog* ui = page.form();
    QCOMPARE(page.currentProfileName(), QStringLiteral("Mine"));
    QVERIFY(ui->radioButtonPTT->isChecked());
    QVERIFY(ui->echoReductionCheckBox->isChecked());
    QCOMPARE(ui->echoReductionSpinBox->value(), 20);
    QCOMPARE(ui->delayPTTSpinBox->value(), 0.5);
    QCOMPARE(ui->captureModeComboBox->currentData().toString(), QStringLiteral("pulse"));
    QComboBox* devices = page.captureDeviceComboBox();
    QCOMPARE(devices->currentData().toString(), QStringLiteral("alsa_input.usb"));
    QCOMPARE(devices->currentText(), QStringLiteral("USB Mic"));
    QVERIFY(devices->itemData(devices->currentIndex(), Qt::FontRole).value<QFont>().strikeOut());
    QVERIFY(!page.hasChanged());

    page.apply();
    const SettingsHash stored = storedMap(QStringLiteral("Capture/Mine"));
    QCOMPARE(stored.value(QStringLiteral("Mode")).toString(), QStringLiteral("pulse"));
    QCOMPARE(stored.value(QStringLiteral("Device")).toString(), QStringLiteral("alsa_input.usb"));
    QCOMPARE(stored.value(QStringLiteral("DeviceDisplayName")).toString(), QStringLiteral("USB Mic"));
    const SettingsHash pre = storedMap(QStringLiteral("Capture/Mine/PreProcessing"));
    QCOMPARE(pre.value(QStringLiteral("vad")).toString(), QStringLiteral("false"));
    QCOMPARE(pre.value(QStringLiteral("echo_reduction_db")).toString(), QStringLiteral("20"));
    QCOMPARE(pre.value(QStringLiteral("delay_ptt_msecs")).toString(), QStringLiteral("500"));
    QCOMPARE(pre.value(QStringLiteral("voiceactivation_level")).toString(), QStringLiteral("-7"));
    // The other profile was not touched.
    QCOMPARE(storedMap(QStringLiteral("Capture/Other")).value(QStringLiteral("Mode")).toString(), QString());
}

// Without a library no handler can be spawned for the voice test: the test
// does not run, and its button must not stay at "Stop Test" for it.
void TestCapturePageNoLibrary::voiceTestWithoutAHandlerLeavesTheButtonOff() {
    servertabs::ServerViewManager tabs(nullptr, nullptr);
    CaptureSoundSetupDialog page(nullptr, &tabs, nullptr);
    VADControl* control = page.form()->vadControl;
    QSignalSpy activated(control, &VADControl::vadActivated);
    control->setTestActive(true);
    QCOMPARE(page.testHandlerId(), uint64(0));
    QVERIFY(!control->isTestActive());
    // Switched on, then off again from inside the switching on.
    QCOMPARE(activated.size(), 2);
    QVERIFY(activated.contains(QVariantList{false}));
    // Pressed again, the same: nothing runs, the button is off.
    control->setTestActive(true);
    QVERIFY(!control->isTestActive());
}

QTEST_MAIN(TestCapturePageNoLibrary)
#include "tst_capturepage_nolibrary.moc"
