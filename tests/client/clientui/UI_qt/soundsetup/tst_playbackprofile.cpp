// The playback profile record against the real library and its file
// backend: reading with the older forms converted and written back, mode
// and device checks, the record of a new profile, and the texts a server
// connection sends for a record.

#include <QtTest>

#include <cmath>

#include "soundsetup/playbacksoundsetup.h"
#include "playbacktestsupport.h"
#include "widgets/profilemanager.h"

using namespace playbacktest;

// Drives the dialog's static profile functions without opening a window: a test writes a hand-made
// record as "Playback/<name>" in the "Profiles" group, has readPlaybackProfile fill a
// PlaybackProfileSettings from it, then compares both the filled fields and the text left in the
// database. The second look matters because a read may also write, adding converted keys to the
// record. The library and the database are started once for the whole run, and the profiles are
// cleared before each test function and data row, so the rows do not depend on each other.
Q_DECLARE_METATYPE(QSet<QString>)

class PlaybackProfileTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before the data functions as well, so read_data can already ask the dialog for the
    // lines of a new profile.
    void initTestCase() { startLibrary(m_config, m_program); }
    void cleanupTestCase() {
        SettingsDatabase::destroy();
        vmxclient_destroyClientLib();
    }
    // Qt Test calls this before each row of a data-driven test too, so a key that one row's read
    // added to "Playback/P" is gone when the next row starts.
    void init() { clearProfiles(); }
    void read_data();
    void read();
    void waveConversion_data();
    void waveConversion();
    void headsetRuleOncePerProfile();
    void missingProfileIsStoredByReading();
    void deviceIdForName();
    void newProfileLines();
    void newProfileOverExisting();
    void textsSentToConnection_data();
    void textsSentToConnection();
    void hostileValues_data();
    void hostileValues();

private:
    // Both directories are deleted with the test object, which happens after cleanupTestCase has
    // shut down the database and the library.
    QTemporaryDir m_config;
    QTemporaryDir m_program;
};

void PlaybackProfileTest::read_data() {
    QTest::addColumn<QString>("record");
    // The opposite of the second argument of readPlaybackProfile, which switches the mode and
    // device checks off when it is true.
    QTest::addColumn<bool>("validate");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("displayName");
    QTest::addColumn<int>("mono");
    // The expected return value. It is false when the stored mode or device had to be replaced by
    // a fallback; the fields are filled in either case.
    QTest::addColumn<bool>("usable");
    QTest::addColumn<QStringList>("storedAfter");  // lines the stored record holds afterwards
    QTest::addColumn<QString>("logged");           // a line the read logs
    // These lines carry PlaybackMonoOverCenterSpeaker=false and no MonoSoundExpansion, so reading
    // them converts the flag to 2 and adds that key, which the first two rows look for in the
    // record.
    const QString fresh = PlaybackSoundSetupDialog::newProfileLines().join('\n');
    QTest::newRow("new profile, no validation")
        << fresh << false << "" << "" << "" << 2 << true << QStringList{"MonoSoundExpansion=2"} << "";
    // Only the display name is filled in by the check. The device id stays empty, which stands for
    // the default device, so the profile is not tied to the device that is the default today.
    QTest::newRow("new profile, validated: the default device's name")
        << fresh << true << "" << "" << "File playback" << 2 << true << QStringList{"MonoSoundExpansion=2"} << "";
    QTest::newRow("mode missing: automatic")
        << "Device=play;pace=fast\nDeviceDisplayName=File playback" << true << "" << kFilePlaybackId
        << "File playback" << 2 << true << QStringList{} << "";
    QTest::newRow("mode 0: automatic, device not read")
        << "Mode=0\nDevice=elsewhere" << true << "" << "" << "File playback" << 2 << true << QStringList{} << "";
    // The resulting fields are the same as for mode 0, but the read reports the profile as not
    // usable, and the stored "Mode=3" is not overwritten by the fallback.
    QTest::newRow("mode 3: automatic and not usable")
        << "Mode=3\nDevice=elsewhere" << true << "" << "" << "File playback" << 2 << false << QStringList{"Mode=3"}
        << "";
    // An older record named its device: the name is looked up in the mode,
    // which this library does not have.
    QTest::newRow("mode 9 with a device name")
        << "Mode=9\nDevice=Speakers (USB)" << false << "Windows Audio Session" << "" << "Speakers (USB)" << 2 << true
        << QStringList{"Mode=9", "Device=Speakers (USB)"} << "";
    QTest::newRow("mode 6, validated: the mode is unknown")
        << "Mode=6" << true << "" << "" << "File playback" << 2 << false << QStringList{} << "";
    QTest::newRow("mode 'file' with the listed device")
        << "Mode=file\nDevice=play;pace=fast\nDeviceDisplayName=Files" << true << "file" << kFilePlaybackId << "Files"
        << 2 << true << QStringList{} << "";
    // The device id is the same as in the "mode missing" row, but there a DeviceDisplayName stands
    // beside it. Without that key the Device text is not taken as an id.
    QTest::newRow("empty mode, a device but no display name: device not read")
        << "Mode=\nDevice=play;pace=fast" << false << "" << "" << "" << 2 << true << QStringList{} << "";
    // The log line names the id of the default device, while p.device is left empty. The record
    // keeps "Device=gone", so falling back for one read does not lose the stored choice.
    QTest::newRow("device no longer listed: the default, not usable")
        << "Mode=file\nDevice=gone\nDeviceDisplayName=Gone" << true << "file" << "" << "File playback" << 2 << false
        << QStringList{"Device=gone"} << "Found invalid playback device 'gone', using default device 'play;pace=fast";
    QTest::newRow("an unknown mode named: automatic, not usable")
        << "Mode=Direct Sound\nDeviceDisplayName=X\nDevice=y" << true << "" << "" << "File playback" << 2 << false
        << QStringList{"Mode=Direct Sound"} << "";
    QTest::newRow("center speaker from the older flag")
        << "PlaybackMonoOverCenterSpeaker=true" << false << "" << "" << "" << 1 << true
        << QStringList{"MonoSoundExpansion=1"} << "";
    // The accepted range is 0 to 2. A 7 gives 2 in the struct only; the record is not corrected.
    QTest::newRow("mono 7: stereo, the text kept")
        << "MonoSoundExpansion=7" << false << "" << "" << "" << 2 << true << QStringList{"MonoSoundExpansion=7"} << "";
    QTest::newRow("mono 0 kept") << "MonoSoundExpansion=0" << false << "" << "" << "" << 0 << true
                                 << QStringList{"MonoSoundExpansion=0"} << "";
    // The stored 0 is replaced by 2 and G35MonoFixApplied2 is added in the same read. That key is
    // what stops the rule from being applied a second time.
    QTest::newRow("headset G35: stereo once")
        << "Mode=file\nDeviceDisplayName=USB G35 Headset\nMonoSoundExpansion=0" << false << "file" << ""
        << "USB G35 Headset" << 2 << true << QStringList{"MonoSoundExpansion=2", "G35MonoFixApplied2=true"}
        << "G35 mono fix applied";
    // The rule looks for "G35" with a blank in front, so a name that begins with it does not match
    // and the 0 is kept.
    QTest::newRow("G35 without the blank before: untouched")
        << "Mode=file\nDeviceDisplayName=G35 Headset\nMonoSoundExpansion=0" << false << "file" << ""
        << "G35 Headset" << 0 << true << QStringList{"MonoSoundExpansion=0"} << "";
}

void PlaybackProfileTest::read() {
    QFETCH(QString, record);
    QFETCH(bool, validate);
    QFETCH(QString, mode);
    QFETCH(QString, device);
    QFETCH(QString, displayName);
    QFETCH(int, mono);
    QFETCH(bool, usable);
    QFETCH(QStringList, storedAfter);
    QFETCH(QString, logged);
    Log log;
    SettingsDatabase::instance()->setValue("Profiles", "Playback/P", record);
    PlaybackProfileSettings p;
    p.name = "P";
    // The flag is negated because the parameter means "skip the checks", while the column says
    // whether to check.
    QCOMPARE(PlaybackSoundSetupDialog::readPlaybackProfile(p, !validate), usable);
    QCOMPARE(QString::fromUtf8(p.mode), mode);
    QCOMPARE(p.device, device);
    QCOMPARE(p.deviceDisplayName, displayName);
    QCOMPARE(p.monoSoundExpansion, mono);
    // Fetched after the read, so keys the read has added are included. As a set it ignores the
    // order of lines, and lines the row does not list are allowed.
    const QSet<QString> stored = storedLines("P");
    for (const QString& line : storedAfter) QVERIFY2(stored.contains(line), qPrintable(line));
    // A row with an empty text makes no claim about the log; it does not demand that nothing was
    // logged.
    if (!logged.isEmpty()) {
        bool seen = false;
        for (const LogLine& l : log.lines) seen = seen || (l.text == logged && l.channel == "PlaySoundSet");
        QVERIFY2(seen, qPrintable(logged));
    }
}

// The values fit 20*log10(percent/100) - 8, rounded to whole decibels and held at -40 or above: 50
// gives -6.02 - 8 = -14, 5 gives -26.02 - 8 = -34, and 1 would give -48 and becomes -40. 100 is an
// exception: it gives -17, the same as a profile without any stored value, and not the -8 that its
// neighbour 99 gets.
void PlaybackProfileTest::waveConversion_data() {
    QTest::addColumn<QString>("percent");
    QTest::addColumn<float>("decibel");
    QTest::newRow("100") << "100" << -17.0f;
    QTest::newRow("50") << "50" << -14.0f;
    QTest::newRow("5") << "5" << -34.0f;
    QTest::newRow("99") << "99" << -8.0f;
    QTest::newRow("1") << "1" << -40.0f;
    QTest::newRow("0") << "0" << -40.0f;
    QTest::newRow("no number") << "loud" << -40.0f;
}

void PlaybackProfileTest::waveConversion() {
    QFETCH(QString, percent);
    QFETCH(float, decibel);
    SettingsDatabase::instance()->setValue("Profiles", "Playback/W", "VolumeFactorWave=" + percent);
    PlaybackProfileSettings p;
    p.name = "W";
    PlaybackSoundSetupDialog::readPlaybackProfile(p, true);
    QCOMPARE(p.volumeFactorWaveDb, decibel);
    // QString::number writes a whole float without decimals, so for 100 percent the line looked
    // for is "VolumeFactorWaveDb=-17".
    QVERIFY(storedLines("W").contains("VolumeFactorWaveDb=" + QString::number(decibel)));
    // From then on the converted value is read.
    SettingsDatabase::instance()->setValue("Profiles", "Playback/W",
                                           "VolumeFactorWave=" + percent + "\nVolumeFactorWaveDb=-3");
    // Both keys are present now and the decibel one wins: with 100 percent the result is -3, where
    // converting again would give -17.
    PlaybackSoundSetupDialog::readPlaybackProfile(p, true);
    QCOMPARE(p.volumeFactorWaveDb, -3.0f);
}

void PlaybackProfileTest::headsetRuleOncePerProfile() {
    SettingsDatabase::instance()->setValue("Profiles", "Playback/H", "DeviceDisplayName=USB G35 Headset\nMode=file");
    PlaybackProfileSettings p;
    p.name = "H";
    PlaybackSoundSetupDialog::readPlaybackProfile(p, true);
    QCOMPARE(p.monoSoundExpansion, 2);
    // The user stores 0 again: it stays.
    QSet<QString> lines = storedLines("H");
    // Only the mono line is exchanged. The marker the first read stored stays among the lines, and
    // because of it the second read leaves the 0 alone although the device name still matches.
    lines.remove("MonoSoundExpansion=2");
    lines.insert("MonoSoundExpansion=0");
    // A QSet has no fixed order, so the record's lines may come back shuffled; the keys must be
    // found wherever they stand.
    SettingsDatabase::instance()->setValue("Profiles", "Playback/H", QStringList(lines.cbegin(), lines.cend()).join('\n'));
    PlaybackSoundSetupDialog::readPlaybackProfile(p, true);
    QCOMPARE(p.monoSoundExpansion, 0);
}

// A profile that is not stored reads as defaults and is stored by the read
// with the mono expansion as its one key, so it is listed from then on.
void PlaybackProfileTest::missingProfileIsStoredByReading() {
    SettingsDatabase::instance()->setValue("Profiles", "DefaultPlaybackProfile", "Default");
    SettingsDatabase::instance()->setValue("Profiles", "Playback/Default", "Mode=");
    PlaybackProfileSettings p;
    p.name = "Deleted";
    // A missing record counts as usable, even with the checks on: nothing stored had to be
    // replaced.
    QVERIFY(PlaybackSoundSetupDialog::readPlaybackProfile(p, false));
    QCOMPARE(p.deviceDisplayName, QStringLiteral("File playback"));
    QCOMPARE(p.volumeModifier, 0.0f);
    QCOMPARE(p.volumeFactorWaveDb, -17.0f);
    QCOMPARE(p.monoSoundExpansion, 2);
    QVERIFY(!p.playMicClicksOnOwn);
    // The whole text is compared, so this also shows that the defaults checked above, such as the
    // -17 dB, are not written to the record.
    QCOMPARE(SettingsDatabase::instance()->getValue("Profiles", "Playback/Deleted").toString(),
             QStringLiteral("MonoSoundExpansion=2"));
    QCOMPARE(ProfileManager::getProfileNames("Playback"), (QStringList{"Default", "Deleted"}));
    SettingsDatabase::instance()->remove("Profiles", "Playback/Deleted");
}

// An empty mode finds the same device here as "file" does. A name that is not listed and an empty
// name both give an empty id, so the caller cannot tell the two apart by the result.
void PlaybackProfileTest::deviceIdForName() {
    QCOMPARE(PlaybackSoundSetupDialog::deviceIdForName("file", "File playback"), QString(kFilePlaybackId));
    QCOMPARE(PlaybackSoundSetupDialog::deviceIdForName("", "File playback"), QString(kFilePlaybackId));
    QCOMPARE(PlaybackSoundSetupDialog::deviceIdForName("file", "Unknown"), QString());
    QCOMPARE(PlaybackSoundSetupDialog::deviceIdForName("file", ""), QString());
}

void PlaybackProfileTest::newProfileLines() {
    PlaybackSoundSetupDialog::onCreateProfileWithDefaultSettings("Fresh");
    // The exact text is compared, including the order of the keys and the lack of a newline at the
    // end. MonoSoundExpansion is not among them; the first read adds it.
    QCOMPARE(SettingsDatabase::instance()->getValue("Profiles", "Playback/Fresh").toString(),
             QStringLiteral("Mode=\nDevice=\nDeviceDisplayName=\nVolumeModifier=0\nPlayMicClicksOnOwn=false\n"
                            "PlayMicClicksOnOthers=false\nPlaybackMonoOverCenterSpeaker=false"));
}

// Start-up with profiles stored but no default: the unique name is one of
// them; the stored record is kept and the line is an error, not the end of
// the process.
void PlaybackProfileTest::newProfileOverExisting() {
    Log log;
    SettingsDatabase::instance()->setValue("Profiles", "Playback/Default", "VolumeModifier=3");
    QCOMPARE(ProfileManager::getUniqueProfileName("Playback", "Default"), QStringLiteral("Default"));
    PlaybackSoundSetupDialog::onCreateProfileWithDefaultSettings("Default");
    QCOMPARE(SettingsDatabase::instance()->getValue("Profiles", "Playback/Default").toString(),
             QStringLiteral("VolumeModifier=3"));
    // The expected text stops at the colon in front of the line number, so the test does not
    // depend on where the assertion stands in its source.
    QCOMPARE(log.count("Assertion \"profiles.indexOf(ProfileManager::profileNameToSaveFormat(profileName)) == -1\" "
                       "failed at client/clientui/UI_qt/soundsetup/playbacksoundsetup_profile:",
                       LogLevel_ERROR, QString()),
             1);
    // The line number is followed by "; " (an empty note).
    bool noted = false;
    for (const LogLine& l : log.lines)
        noted = noted || (l.text.startsWith(QStringLiteral("Assertion \"profiles.indexOf(")) &&
                          l.text.endsWith(QStringLiteral("; ")));
    QVERIFY(noted);
}

void PlaybackProfileTest::textsSentToConnection_data() {
    QTest::addColumn<QString>("record");
    QTest::addColumn<QStringList>("texts");
    // The wave factor is sent with two decimals (-17.00), the modifier without padding (0). The
    // order of the texts is part of the expectation.
    QTest::newRow("new profile") << PlaybackSoundSetupDialog::newProfileLines().join('\n')
                                 << QStringList{"volume_factor_wave=-17.00", "volume_modifier=0",
                                                "mono_speaker_destination=2"};
    QTest::newRow("half dB and center")
        << "VolumeModifier=2.5\nVolumeFactorWaveDb=-3.25\nMonoSoundExpansion=1"
        << QStringList{"volume_factor_wave=-3.25", "volume_modifier=2.5", "mono_speaker_destination=1"};
    // The modifier is cut to six significant digits: -12.345678 becomes -12.3457.
    QTest::newRow("six digits") << "VolumeModifier=-12.345678\nVolumeFactorWaveDb=-40\nMonoSoundExpansion=0"
                                << QStringList{"volume_factor_wave=-40.00", "volume_modifier=-12.3457",
                                               "mono_speaker_destination=0"};
}

void PlaybackProfileTest::textsSentToConnection() {
    QFETCH(QString, record);
    QFETCH(QStringList, texts);
    SettingsDatabase::instance()->setValue("Profiles", "Playback/T", record);
    PlaybackProfileSettings p;
    p.name = "T";
    // The checks are skipped, since only the two volumes and the mono value go into the texts.
    PlaybackSoundSetupDialog::readPlaybackProfile(p, true);
    QStringList sent;
    for (const auto& [key, value] : PlaybackSoundSetupDialog::playbackConfigValues(p))
        sent.append(QString::fromLatin1(key + '=' + value));
    // Comparing lists checks the number and the order of the texts as well as their content.
    QCOMPARE(sent, texts);
}

void PlaybackProfileTest::hostileValues_data() {
    QTest::addColumn<QString>("record");
    QTest::newRow("mono -1") << "MonoSoundExpansion=-1";
    // Too large for a 32-bit int, so the conversion to a number fails or overflows unless the read
    // handles it.
    QTest::newRow("mono huge") << "MonoSoundExpansion=99999999999";
    QTest::newRow("nan") << "VolumeModifier=nan\nVolumeFactorWaveDb=nan";
    // The text is a valid number as a double but lies above the float maximum of about 3.4e38, so
    // it becomes infinite when narrowed.
    QTest::newRow("1e40") << "VolumeModifier=1e40\nVolumeFactorWaveDb=1e40";
    QTest::newRow("-inf") << "VolumeModifier=-inf\nVolumeFactorWaveDb=-inf";
    // Takes the path through the percent conversion, which the rows above do not use.
    QTest::newRow("percent 1e40") << "VolumeFactorWave=1e40";
    QTest::newRow("garbage lines") << "no equals sign\n===\nMode";
    // 1 << 20 is 1048576 characters. With a numeric mode the text is treated as a device name to
    // look up.
    QTest::newRow("1 MiB device") << "Mode=9\nDevice=" + QString(1 << 20, 'x');
}

void PlaybackProfileTest::hostileValues() {
    QFETCH(QString, record);
    SettingsDatabase::instance()->setValue("Profiles", "Playback/X", record);
    PlaybackProfileSettings p;
    p.name = "X";
    // The return value is ignored on purpose: a row may be usable or not, as long as the fields
    // end up within their ranges.
    PlaybackSoundSetupDialog::readPlaybackProfile(p, false);
    QVERIFY(std::isfinite(p.volumeModifier));
    QVERIFY(p.volumeModifier >= -40.0f && p.volumeModifier <= 20.0f);
    QVERIFY(std::isfinite(p.volumeFactorWaveDb));
    QVERIFY(p.volumeFactorWaveDb >= -40.0f && p.volumeFactorWaveDb <= 0.0f);
    QVERIFY(p.monoSoundExpansion >= 0 && p.monoSoundExpansion <= 2);
    for (const auto& [key, value] : PlaybackSoundSetupDialog::playbackConfigValues(p)) {
        // The 'e' rules out exponent notation, which output with six significant digits uses for
        // very small or large numbers (0.00001 is written as 1e-05).
        QVERIFY(!value.contains("nan") && !value.contains("inf") && !value.contains('e'));
    }
}

QTEST_MAIN(PlaybackProfileTest)
#include "tst_playbackprofile.moc"
