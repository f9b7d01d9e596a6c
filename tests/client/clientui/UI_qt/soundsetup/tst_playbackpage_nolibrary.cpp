// The Playback page when the library answers nothing (it is never started
// here, so the mode and device lists fail): the form still shows the stored
// profile, its mode and device kept as choices, so applying it writes the
// profile back as it was instead of the automatic mode and the default
// device.

#include <QComboBox>
#include <QTemporaryDir>
#include <QtTest>

#include "playbacktestsupport.h"
#include "soundsetup/playbacksoundsetup.h"
#include "widgets/dbslider.h"

using namespace playbacktest;

class PlaybackPageNoLibraryTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        qputenv("VMX_CONFIG_DIR", QFile::encodeName(m_config.path() + QLatin1Char('/')));
        QVERIFY(SettingsDatabase::instance()->database().isOpen());
    }
    void cleanupTestCase() { SettingsDatabase::destroy(); }

    void failedModeListKeepsTheProfile() {
        Log log;
        SettingsDatabase* db = SettingsDatabase::instance();
        db->setValue("Profiles", "DefaultPlaybackProfile", "Default");
        db->setValue("Profiles", "Playback/Default",
                     "Mode=pulse\nDevice=alsa_output.usb\nDeviceDisplayName=USB Speakers\nVolumeModifier=-6\n"
                     "VolumeFactorWaveDb=-20\nMonoSoundExpansion=1\nPlayMicClicksOnOwn=true");
        PlaybackSoundSetupDialog page(nullptr, nullptr);
        QCOMPARE(log.count("Failed to get playback mode list", LogLevel_ERROR), 1);
        QCOMPARE(log.count("Error getting playback device list", LogLevel_ERROR), 1);
        QCOMPARE(page.playbackModeComboBox->currentData().toString(), QStringLiteral("pulse"));
        QCOMPARE(page.playbackDeviceComboBox->currentData().toString(), QStringLiteral("alsa_output.usb"));
        QCOMPARE(page.playbackDeviceComboBox->currentText(), QStringLiteral("USB Speakers"));
        QCOMPARE(page.playbackVolumeFactorSlider->decibel(), -6.0f);
        QCOMPARE(page.playbackVolumeFactorDbWaveSlider->decibel(), -20.0f);
        QVERIFY(page.monoToCenterRadioButton->isChecked());
        QVERIFY(page.playbackMicOwnCheckBox->isChecked());
        QVERIFY(!page.hasChanged());
        page.apply();
        const QSet<QString> stored = storedLines("Default");
        for (const QString line : {"Mode=pulse", "Device=alsa_output.usb", "DeviceDisplayName=USB Speakers",
                                    "VolumeModifier=-6", "VolumeFactorWaveDb=-20", "MonoSoundExpansion=1"})
            QVERIFY2(stored.contains(line), qPrintable(line));
    }

    // The stored mode picked again while the device list fails: the box is
    // left with "Default" alone, and the page sees that change (it stayed
    // unchanged, and OK kept the device the box no longer showed).
    void rechoosingTheModeWhenTheListFails() {
        Log log;
        SettingsDatabase* db = SettingsDatabase::instance();
        db->setValue("Profiles", "DefaultPlaybackProfile", "Default");
        db->setValue("Profiles", "Playback/Default", "Mode=pulse\nDevice=alsa_output.usb\nDeviceDisplayName=USB Speakers");
        PlaybackSoundSetupDialog page(nullptr, nullptr);
        QVERIFY(!page.hasChanged());
        const int pulse = page.playbackModeComboBox->currentIndex();
        QCOMPARE(page.playbackModeComboBox->itemData(pulse).toString(), QStringLiteral("pulse"));
        page.on_playbackModeComboBox_activated(pulse);
        QCOMPARE(log.count("Error getting playback device list", LogLevel_ERROR), 2);
        QCOMPARE(page.playbackDeviceComboBox->count(), 1);
        QCOMPARE(page.playbackDeviceComboBox->currentIndex(), 0);
        QVERIFY(page.hasChanged());
        page.apply();
        QVERIFY(storedLines("Default").contains("Device="));
    }

private:
    QTemporaryDir m_config;
};

QTEST_MAIN(PlaybackPageNoLibraryTest)
#include "tst_playbackpage_nolibrary.moc"
