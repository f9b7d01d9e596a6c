// Capture profile records on a real settings file, read against the real
// library with its file sound backend: the conversion of older records, the
// check of mode and device, the records of a new profile, the texts handed
// to the library, and stored values no page would write.
#include <QtTest>

#include <vmxclient/vmxclient.h>

#include "capturetestsupport.h"
#include "foundation/settings/settingsdatabase.h"
#include "foundation/settings/settingsdatabasehelper.h"
#include "soundsetup/capturesoundsetup.h"

using namespace capturetest;

namespace {
const QString kProfiles = QStringLiteral("Profiles");

SettingsDatabase* db() { return SettingsDatabase::instance(); }

// The write-back may reorder the lines, so records are compared as sets. Order, blank lines and
// repeated lines make no difference: "b\n\na\na" equals "a\nb".
QSet<QString> lineSet(const QString& value) {
    const QStringList lines = value.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return QSet<QString>(lines.cbegin(), lines.cend());
}

// A missing key and an empty record both give an empty string. Where the difference matters, a
// test has to ask exists().
QString stored(const QString& key) { return db()->getValue(kProfiles, key, QString()).toString(); }

void clearProfiles() {
    for (const QString& key : db()->getKeys(kProfiles)) db()->remove(kProfiles, key);
}
}  // namespace

// The settings file and the library are shared by all tests, while the profile table is emptied
// before each one. A test therefore stores the records it needs itself and can run alone or in any
// order.
class TestCaptureProfile : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // Called for its effect: the settings database has to exist once it returns, and the data
        // functions take the capture device's id from the same object.
        Process::get();
        QVERIFY(db() != nullptr);
    }
    // Qt Test calls this before each data row too, so no row sees a record written back by the row
    // before it.
    void init() { clearProfiles(); }

    void newProfileLines();
    void newProfileRead_data();
    void newProfileRead();
    void conversion_data();
    void conversion();
    void deviceLookups_data();
    void deviceLookups();
    void notStoredIsStoredByReading();
    void writeBackKeepsUnknownKeys();
    void existingNameKeepsRecords();
    void levelTexts_data();
    void levelTexts();
    void hostileRecords_data();
    void hostileRecords();
};

// The texts are compared as they stand, line order included, unlike the set comparisons used after
// a read. The keys are part of the stored format and have to keep exactly this spelling.
void TestCaptureProfile::newProfileLines() {
    CaptureSoundSetupDialog::onCreateProfileWithDefaultSettings(QStringLiteral("Fresh"));
    // An empty Mode stands for the automatic mode and an empty Device for its default device.
    QCOMPARE(stored(QStringLiteral("Capture/Fresh")), QStringLiteral("Mode=\nDevice=\nDeviceDisplayName="));
    QCOMPARE(stored(QStringLiteral("Capture/Fresh/PreProcessing")),
             QStringLiteral("denoise=true\ncontinous_transmission=false\nvad=true\nvoiceactivation_level=0\nagc=true\n"
                            "vad_over_ptt=false"));
}

// Both rows read the same fresh record. The flag decides only whether mode and device are checked
// against the library.
void TestCaptureProfile::newProfileRead_data() {
    QTest::addColumn<bool>("validate");
    QTest::newRow("no validation") << false;
    QTest::newRow("validation") << true;
}

void TestCaptureProfile::newProfileRead() {
    QFETCH(bool, validate);
    CaptureSoundSetupDialog::onCreateProfileWithDefaultSettings(QStringLiteral("Fresh"));
    const QString main = stored(QStringLiteral("Capture/Fresh"));
    const QString pre = stored(QStringLiteral("Capture/Fresh/PreProcessing"));
    CaptureProfileSettings p;
    // The name is the input that selects the two records; the other fields are filled in by the
    // read.
    p.name = QStringLiteral("Fresh");
    // The second argument switches the check off, hence the negation: validate=true passes false.
    QVERIFY(CaptureSoundSetupDialog::readCaptureProfile(p, !validate));
    QCOMPARE(p.mode, QByteArray());
    QCOMPARE(p.device, QString());
    if (validate) {
        // The automatic mode's default device gives its name.
        char** pair = nullptr;
        // An empty mode asks for the default device of the automatic mode. The result is an array
        // of two strings, and the caller frees both strings before the array that points to them.
        QCOMPARE(vmxclient_getDefaultCaptureDevice("", &pair), 0u);
        QCOMPARE(p.deviceDisplayName, QString::fromUtf8(pair[0]));
        vmxclient_freeMemory(pair[0]);
        vmxclient_freeMemory(pair[1]);
        vmxclient_freeMemory(pair);
        // Without this check, an empty name from the library would equal an unfilled field and the
        // comparison above would still pass.
        QVERIFY(!p.deviceDisplayName.isEmpty());
    } else {
        QCOMPARE(p.deviceDisplayName, QString());
    }
    QVERIFY(p.denoise);
    QVERIFY(p.vad);
    QCOMPARE(p.voiceActivationLevel, 0.0f);
    QVERIFY(p.agc);
    QVERIFY(!p.continuousTransmission);
    QVERIFY(!p.echoReduction);
    QVERIFY(!p.echoCancellation);
    // The new record has no line for echo reduction or the push-to-talk delay. The 10 dB and 300
    // ms come from the reader's own defaults, not from the file.
    QCOMPARE(p.echoReductionDb, 10);
    QVERIFY(p.delayPtt);
    QCOMPARE(p.delayPttMsecs, 300);
    QVERIFY(!p.vadOverPtt);
    // Written back in the order of the map: the same lines.
    QCOMPARE(lineSet(stored(QStringLiteral("Capture/Fresh"))), lineSet(main));
    // Defaults used for absent keys are not added to the record: the delay was read as 300, yet no
    // delay_ptt_msecs line appears.
    QCOMPARE(lineSet(stored(QStringLiteral("Capture/Fresh/PreProcessing"))), lineSet(pre));
}

// Older records hold a number in Mode, current ones the library's id for the mode. Each row gives
// the stored text, whether it is checked against the library, the fields expected from the read
// and, last, the value the read returns.
void TestCaptureProfile::conversion_data() {
    QTest::addColumn<QString>("main");
    QTest::addColumn<bool>("validate");
    QTest::addColumn<QByteArray>("mode");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("displayName");
    QTest::addColumn<bool>("usable");
    const QString id = Process::get().captureId;
    const QString file = QStringLiteral("File capture");

    QTest::newRow("no Mode line: automatic, Device not read")
        << QStringLiteral("Device=") + id + QStringLiteral("\nDeviceDisplayName=") + file << false << QByteArray()
        << QString() << QString() << true;
    QTest::newRow("mode 0: automatic, Device not read")
        << QStringLiteral("Mode=0\nDevice=") + id << false << QByteArray() << QString() << QString() << true;
    // This row and the next store the same text. The mode is automatic in both, and only the check
    // turns the unknown number into a failed read.
    QTest::newRow("mode 3: automatic, not usable")
        << QStringLiteral("Mode=3\nDevice=") + id << true << QByteArray() << QString() << QString() << false;
    QTest::newRow("mode 3 without validation: usable")
        << QStringLiteral("Mode=3\nDevice=") + id << false << QByteArray() << QString() << QString() << true;
    // The old Windows systems keep their names and a device name; no
    // library here lists either.
    QTest::newRow("mode 6: Direct Sound, Device a name")
        << QStringLiteral("Mode=6\nDevice=") + file << false << QByteArrayLiteral("Direct Sound") << QString() << file
        << true;
    QTest::newRow("mode 9: Windows Audio Session, Device a name")
        << QStringLiteral("Mode=9\nDevice=") + file << false << QByteArrayLiteral("Windows Audio Session") << QString()
        << file << true;
    // The same record as in the row above, now checked: the library does not list the converted
    // mode, so mode, device and name are all dropped.
    QTest::newRow("mode 9 with validation: automatic, not usable")
        << QStringLiteral("Mode=9\nDevice=") + file << true << QByteArray() << QString() << QString() << false;
    QTest::newRow("current form, listed device")
        << QStringLiteral("Mode=file\nDevice=") + id + QStringLiteral("\nDeviceDisplayName=") + file << true
        << QByteArrayLiteral("file") << id << file << true;
    // Only the device is given up here. The mode stays "file", the id becomes empty, the display
    // name is that of the mode's default device, and the read still returns false to report the
    // change.
    QTest::newRow("current form, device no longer listed: the default")
        << QStringLiteral("Mode=file\nDevice=cap;gone\nDeviceDisplayName=Gone") << true << QByteArrayLiteral("file")
        << QString() << file << false;
    QTest::newRow("current form, mode no longer listed")
        << QStringLiteral("Mode=nosuchmode\nDevice=\nDeviceDisplayName=") << true << QByteArray() << QString()
        << QString() << false;
    // Nothing in the record is invalid, so the read succeeds although the Device line is ignored.
    QTest::newRow("empty Mode, Device without a display name: not read")
        << QStringLiteral("Mode=\nDevice=") + id + QStringLiteral("\nDeviceDisplayName=") << false << QByteArray()
        << QString() << QString() << true;
}

void TestCaptureProfile::conversion() {
    QFETCH(QString, main);
    QFETCH(bool, validate);
    QFETCH(QByteArray, mode);
    QFETCH(QString, device);
    QFETCH(QString, displayName);
    QFETCH(bool, usable);
    db()->setValue(kProfiles, QStringLiteral("Capture/Old"), main);
    // Has to exist before the read, because the last check looks for a line logged during it.
    LogRecorder log;
    CaptureProfileSettings p;
    p.name = QStringLiteral("Old");
    QCOMPARE(CaptureSoundSetupDialog::readCaptureProfile(p, !validate), usable);
    QCOMPARE(p.mode, mode);
    QCOMPARE(p.device, device);
    // A checked read in the automatic mode fills in the name of the library's default device,
    // which the table does not know. Rows such as "mode 3: automatic, not usable" leave the name
    // empty, and the comparison is skipped for them.
    if (!(validate && p.mode.isEmpty() && displayName.isEmpty())) QCOMPARE(p.deviceDisplayName, displayName);
    // The conversions change the record only, never what is stored.
    QCOMPARE(lineSet(stored(QStringLiteral("Capture/Old"))), lineSet(main));
    // The row is found by its tag, so renaming it in conversion_data() would silently switch this
    // check off.
    if (QByteArray(QTest::currentDataTag()).contains("no longer listed: the default")) {
        QVERIFY(log.has(QStringLiteral("Found invalid capture device 'cap;gone', using default device '") +
                            Process::get().captureId,
                        LogLevel_INFO));
    }
}

// The "listed" row is checked in both directions. For the others an empty id is expected, as a
// failed lookup is reported by an empty string.
void TestCaptureProfile::deviceLookups_data() {
    QTest::addColumn<QByteArray>("mode");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("id");
    QTest::newRow("listed") << QByteArrayLiteral("file") << QStringLiteral("File capture") << Process::get().captureId;
    QTest::newRow("unlisted name") << QByteArrayLiteral("file") << QStringLiteral("Nothing") << QString();
    QTest::newRow("empty name") << QByteArrayLiteral("file") << QString() << QString();
}

void TestCaptureProfile::deviceLookups() {
    QFETCH(QByteArray, mode);
    QFETCH(QString, name);
    QFETCH(QString, id);
    QCOMPARE(CaptureSoundSetupDialog::deviceIdForName(mode, name), id);
    // Only a name that was found can be turned back. For an empty id the next line expects an
    // empty name, not the name of a default device.
    if (!id.isEmpty()) QCOMPARE(CaptureSoundSetupDialog::deviceNameForId(mode, id), name);
    QCOMPARE(CaptureSoundSetupDialog::deviceNameForId(mode, QString()), QString());
    // A mode the library does not list gives an empty id too, even though the name exists under
    // another mode.
    QCOMPARE(CaptureSoundSetupDialog::deviceIdForName("nosuchmode", QStringLiteral("File capture")), QString());
}

void TestCaptureProfile::notStoredIsStoredByReading() {
    // A profile that is not stored reads as every key's default and is
    // stored by the read, both records empty, so it is listed from then on.
    CaptureProfileSettings p;
    p.name = QStringLiteral("Deleted");
    // The check is on in this read, and it still succeeds: a missing record counts as the
    // automatic mode and not as an invalid one.
    QVERIFY(CaptureSoundSetupDialog::readCaptureProfile(p, false));
    // Existence is asked separately, because stored() would return the same empty text for a
    // record that was never written.
    QVERIFY(db()->exists(kProfiles, QStringLiteral("Capture/Deleted")));
    QVERIFY(db()->exists(kProfiles, QStringLiteral("Capture/Deleted/PreProcessing")));
    QCOMPARE(stored(QStringLiteral("Capture/Deleted")), QString());
    QCOMPARE(stored(QStringLiteral("Capture/Deleted/PreProcessing")), QString());
    QVERIFY(p.denoise);
    QVERIFY(p.agc);
    QVERIFY(p.delayPtt);
    QCOMPARE(p.delayPttMsecs, 300);
    QCOMPARE(p.echoReductionDb, 10);
    QCOMPARE(p.voiceActivationLevel, 0.0f);
    // Without a stored "vad" the profile is in voice activation.
    QVERIFY(p.vad);
    QVERIFY(!p.continuousTransmission);
    QVERIFY(!p.vadOverPtt);
    db()->remove(kProfiles, QStringLiteral("Capture/Deleted"));
    db()->remove(kProfiles, QStringLiteral("Capture/Deleted/PreProcessing"));
}

void TestCaptureProfile::writeBackKeepsUnknownKeys() {
    // The reader has no field for future_key. It is there to show that writing the record back
    // keeps keys the reader does not know, next to known ones with values other than their
    // defaults (1000 ms instead of 300).
    const QString pre = QStringLiteral("vad=false\ncontinous_transmission=true\nfuture_key=42\ndelay_ptt_msecs=1000");
    db()->setValue(kProfiles, QStringLiteral("Capture/Keep"), QStringLiteral("Mode=\nDevice=\nDeviceDisplayName=\nExtra=x"));
    db()->setValue(kProfiles, QStringLiteral("Capture/Keep/PreProcessing"), pre);
    CaptureProfileSettings p;
    p.name = QStringLiteral("Keep");
    QVERIFY(CaptureSoundSetupDialog::readCaptureProfile(p, true));
    QVERIFY(p.continuousTransmission);
    QVERIFY(!p.vad);
    QCOMPARE(p.delayPttMsecs, 1000);
    QCOMPARE(lineSet(stored(QStringLiteral("Capture/Keep/PreProcessing"))), lineSet(pre));
    // The main record is written back separately from the PreProcessing one, so its unknown key
    // gets a check of its own.
    QVERIFY(stored(QStringLiteral("Capture/Keep")).contains(QStringLiteral("Extra=x")));
}

void TestCaptureProfile::existingNameKeepsRecords() {
    // Start-up with profiles stored but no default key picks "Default"
    // again: the line is an ERROR, the process goes on and the stored
    // records stay for the caller to make the default.
    db()->setValue(kProfiles, QStringLiteral("Capture/Default"), QStringLiteral("Mode=file"));
    db()->setValue(kProfiles, QStringLiteral("Capture/Default/PreProcessing"), QStringLiteral("vad=false"));
    LogRecorder log;
    CaptureSoundSetupDialog::onCreateProfileWithDefaultSettings(QStringLiteral("Default"));
    // The expected text stops at the colon before the source line number, so edits that move the
    // assertion do not break the test.
    QVERIFY(log.has(QStringLiteral("Assertion \"profiles.indexOf(ProfileManager::profileNameToSaveFormat(profileName)) == -1\" "
                                   "failed at client/clientui/UI_qt/soundsetup/capturesoundsetup_profile:"),
                    LogLevel_ERROR, QString()));
    // The failed assertion may be logged as an error but not as critical.
    for (const LogLine& l : log.lines) QVERIFY(l.level != LogLevel_CRITICAL);
    // The line number is followed by "; " (an empty note).
    bool noted = false;
    for (const LogLine& l : log.lines)
        noted = noted || (l.text.startsWith(QStringLiteral("Assertion \"profiles.indexOf(")) &&
                          l.text.endsWith(QStringLiteral("; ")));
    QVERIFY(noted);
    // A record overwritten with the defaults would hold three lines, with an empty Mode, instead
    // of this single one.
    QCOMPARE(stored(QStringLiteral("Capture/Default")), QStringLiteral("Mode=file"));
    QCOMPARE(stored(QStringLiteral("Capture/Default/PreProcessing")), QStringLiteral("vad=false"));
}

// The expected texts have six significant digits with trailing zeros dropped, and an exponent once
// the number needs more digits. The float nearest to -37.9 is about -37.9000015 as a double, and
// six digits bring back "-37.9".
void TestCaptureProfile::levelTexts_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("zero") << 0.0 << QByteArrayLiteral("0");
    QTest::newRow("half") << -20.5 << QByteArrayLiteral("-20.5");
    QTest::newRow("float of -37.9") << double(-37.9f) << QByteArrayLiteral("-37.9");
    QTest::newRow("six digits") << 1.0 / 3.0 << QByteArrayLiteral("0.333333");
    QTest::newRow("large") << 1234567.0 << QByteArrayLiteral("1.23457e+06");
}

void TestCaptureProfile::levelTexts() {
    QFETCH(double, value);
    QFETCH(QByteArray, text);
    QCOMPARE(CaptureSoundSetupDialog::levelText(value), text);
}

// Each row gives the two stored texts and the level, delay and echo values expected after
// limiting. A null text means the record is not stored at all, so the defaults 0, 300 and 10
// apply.
void TestCaptureProfile::hostileRecords_data() {
    QTest::addColumn<QString>("main");
    QTest::addColumn<QString>("pre");
    QTest::addColumn<float>("level");
    QTest::addColumn<int>("delay");
    QTest::addColumn<int>("echoDb");
    // 1 << 20 is 1048576 characters.
    const QString big(1 << 20, QLatin1Char('x'));
    QTest::newRow("mode 9 with a 1 MiB device") << QStringLiteral("Mode=9\nDevice=") + big << QString() << 0.0f << 300
                                               << 10;
    // A NaN has no nearest limit and falls back to the default 0, while the infinite and the huge
    // value of the next two rows end at the limits -50 and 50.
    QTest::newRow("level nan") << QString() << QStringLiteral("voiceactivation_level=nan") << 0.0f << 300 << 10;
    QTest::newRow("level 1e40") << QString() << QStringLiteral("voiceactivation_level=1e40") << 50.0f << 300 << 10;
    QTest::newRow("level -inf") << QString() << QStringLiteral("voiceactivation_level=-inf") << -50.0f << 300 << 10;
    // The two limits happen to be the same number: -5 is raised to the shortest delay of 100 ms,
    // and 1000 is lowered to the strongest reduction of 100 dB.
    QTest::newRow("delay -5, echo 1000") << QString()
                                         << QStringLiteral("delay_ptt_msecs=-5\necho_reduction_db=1000") << 0.0f << 100
                                         << 100;
    // Text that is no number gives level 0. The delay "1e9" is not written as an integer and ends
    // at the lower limit of 100, not at the default 300, because the key is present.
    QTest::newRow("garbage lines") << QStringLiteral("\n\n=\n==\nno equals sign\nMode")
                                   << QStringLiteral("garbage\n=x\nvoiceactivation_level=abc\ndelay_ptt_msecs=1e9")
                                   << 0.0f << 100 << 10;
}

void TestCaptureProfile::hostileRecords() {
    QFETCH(QString, main);
    QFETCH(QString, pre);
    QFETCH(float, level);
    QFETCH(int, delay);
    QFETCH(int, echoDb);
    // isNull() and not isEmpty(): a null text leaves the record out, whereas an empty text would
    // be stored as an empty record.
    if (!main.isNull()) db()->setValue(kProfiles, QStringLiteral("Capture/H"), main);
    if (!pre.isNull()) db()->setValue(kProfiles, QStringLiteral("Capture/H/PreProcessing"), pre);
    // The unchecked read comes first, so the checked one works on the record as the first wrote it
    // back. Both must give the same numbers.
    for (bool validate : {false, true}) {
        CaptureProfileSettings p;
        p.name = QStringLiteral("H");
        // The result is ignored on purpose, since it differs between the passes: the row with mode
        // 9 is only refused when checked.
        CaptureSoundSetupDialog::readCaptureProfile(p, !validate);
        QCOMPARE(p.voiceActivationLevel, level);
        // Comparisons with NaN are false, so a NaN that slipped through would fail here as well.
        QVERIFY(p.voiceActivationLevel >= -50.0f && p.voiceActivationLevel <= 50.0f);
        QCOMPARE(p.delayPttMsecs, delay);
        QCOMPARE(p.echoReductionDb, echoDb);
        // After a check only a mode the library lists, or the automatic one, may remain.
        // Unchecked, the mode 9 row keeps its converted name.
        if (validate) QVERIFY(p.mode.isEmpty() || p.mode == "file");
    }
}

QTEST_MAIN(TestCaptureProfile)
#include "tst_captureprofile.moc"
