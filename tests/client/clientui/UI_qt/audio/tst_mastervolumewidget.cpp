// The tool bar's voice volume on a settings file of its own: positions and
// decibels, the value table, a stored modifier shown and written back, the
// hotkey steps at the ends, a tab without playback profile, and a change
// applied to the tabs of the profile and announced.
#include <QDir>
#include <QSlider>
#include <QtTest>

#include "audio/mastervolumewidget.h"
#include "foundation/settings/settingsdatabase.h"
#include "foundation/settings/settingstestsupport.h"

namespace {

// Replaces the whole record of the profile, so keys left there by an earlier test are gone. The
// value is written as given, which lets a test store something the slider has no position for,
// such as "3.25".
void storeModifier(const QString& profile, const QString& value) {
    SettingsDatabase::instance()->setValue(QStringLiteral("Profiles"), QStringLiteral("Playback/") + profile,
                                           QStringLiteral("PlaybackMode=file\nVolumeModifier=") + value);
}

QString storedModifier(const QString& profile) {
    const QString text = SettingsDatabase::instance()
                             ->getValue(QStringLiteral("Profiles"), QStringLiteral("Playback/") + profile)
                             .toString();
    // The prefix is 15 characters long with its equals sign, so mid(15) leaves the bare value:
    // "VolumeModifier=-10" gives "-10". The number has to follow any change of the key.
    for (const QString& line : text.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("VolumeModifier="))) return line.mid(15);
    return QStringLiteral("<none>");
}

}  // namespace

class TstMasterVolumeWidget : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void positions_data();
    void positions();
    void storedValueShownAndWrittenBack_data();
    void storedValueShownAndWrittenBack();
    void hotkeySteps();
    void tabWithoutProfile();
    void changeAppliedAndAnnounced();
    void setupPageValue();
    void screenshot();

private:
    // What the widget's host callbacks read and record. A test changes currentProfile to imitate a
    // switch of tabs, and looks in applied for the changes handed to the tabs.
    struct Calls {
        QString currentProfile = QStringLiteral("Default");
        QList<QPair<QString, float>> applied;
    };
    // The lambdas keep the bare pointer, so the Calls object must outlive the widget. The tests
    // declare it before the widget, which is therefore destroyed first.
    MasterVolumeWidget::Host host(Calls* calls) {
        MasterVolumeWidget::Host h;
        h.currentProfile = [calls] { return calls->currentProfile; };
        h.applyToTabs = [calls](const QString& p, float v) { calls->applied.append({p, v}); };
        return h;
    }
    QTemporaryDir m_config;
};

void TstMasterVolumeWidget::initTestCase() {
    QVERIFY(m_config.isValid());
    // The folder is named before instance() is first called here, so that the database is opened
    // in the temporary folder.
    useConfigFolder(m_config.path());
    QVERIFY(SettingsDatabase::instance()->database().isOpen());
}

// Qt Test runs this before each test function and each data row. The two profiles start at
// different values, so the slider's position shows which one was loaded.
void TstMasterVolumeWidget::init() {
    storeModifier(QStringLiteral("Default"), QStringLiteral("0"));
    storeModifier(QStringLiteral("Other"), QStringLiteral("-10"));
}

// The scale has two step sizes: one decibel per position below zero and half a decibel above it.
// Position -40 is therefore -40 dB, but 40 is only +20 dB.
void TstMasterVolumeWidget::positions_data() {
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("colour");
    QTest::addColumn<QString>("hint");
    QTest::newRow("-40") << -40 << "-40.0 dB" << "green" << "";
    QTest::newRow("0") << 0 << "0.0 dB" << "green" << "";
    QTest::newRow("1") << 1 << "+0.5 dB" << "#db6b00" << "moderate clipping";
    // This row and the next lie on either side of the limit: 12 * 0.5 is exactly +6.0 dB and still
    // moderate, while 13 gives +6.5 dB and turns red.
    QTest::newRow("12") << 12 << "+6.0 dB" << "#db6b00" << "moderate clipping";
    QTest::newRow("13") << 13 << "+6.5 dB" << "red" << "greater than +6 dB";
    QTest::newRow("40") << 40 << "+20.0 dB" << "red" << "greater than +6 dB";
}

void TstMasterVolumeWidget::positions() {
    QFETCH(int, position);
    QFETCH(QString, shown);
    QFETCH(QString, colour);
    QFETCH(QString, hint);
    const float v = MasterVolumeWidget::positionToDecibel(position);
    // Going to decibels and back must return the same position. Halves are exact in a float, so no
    // rounding error blurs the comparison.
    QCOMPARE(MasterVolumeWidget::decibelToPosition(v), position);
    const QString table = MasterVolumeWidget::valueTable(QStringLiteral("Default"), v);
    // The whole span is searched for, because "0.0 dB" alone would also be found at the end of
    // "+20.0 dB".
    QVERIFY2(table.contains(QStringLiteral("<span style='color:%1'>%2</span>").arg(colour, shown)), qPrintable(table));
    QVERIFY(table.contains(QStringLiteral("Playback Profile: <strong>Default</strong> ")));
    QCOMPARE(table.contains(QStringLiteral("Hint: ")), !hint.isEmpty());
    if (!hint.isEmpty()) QVERIFY(table.contains(hint));
}

// An empty "stored" means a record without the key, and an empty "written" means that nothing may
// be written. 3.25 lies midway between positions 6 and 7 and goes up; -3.7 goes to -3 although -4
// is nearer, which pins the rounding below zero.
void TstMasterVolumeWidget::storedValueShownAndWrittenBack_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("written");
    QTest::newRow("3.25 -> 3.5") << "3.25" << 7 << "3.5";
    QTest::newRow("-3.7 -> -3") << "-3.7" << -3 << "-3";
    QTest::newRow("absent -> 0") << "" << 0 << "";
    QTest::newRow("exact -10") << "-10" << -10 << "-10";
    QTest::newRow("beyond range") << "50" << 40 << "20";
}

void TstMasterVolumeWidget::storedValueShownAndWrittenBack() {
    QFETCH(QString, stored);
    QFETCH(int, position);
    QFETCH(QString, written);
    if (stored.isEmpty())
        SettingsDatabase::instance()->setValue(QStringLiteral("Profiles"), QStringLiteral("Playback/Default"),
                                               QStringLiteral("PlaybackMode=file"));
    else
        storeModifier(QStringLiteral("Default"), stored);
    Calls calls;
    MasterVolumeWidget w;
    w.connectToMainWindow(host(&calls));
    QVERIFY(w.isEnabled());
    QCOMPARE(w.slider()->value(), position);
    // A write that must not happen cannot be polled for, so the test waits three apply delays and
    // then looks. The other branch expects the adjusted value to be written back without any user
    // action, and polls for it.
    if (written.isEmpty() || written == stored) {
        QTest::qWait(3 * MasterVolumeWidget::kApplyDelayMs);
        QCOMPARE(storedModifier(QStringLiteral("Default")), stored.isEmpty() ? QStringLiteral("<none>") : stored);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(storedModifier(QStringLiteral("Default")), written, 10000);
    }
}

// A hotkey step is two positions, as 0 to 2 shows. From 39 or -39 a full step would pass the end,
// so the slider has to stop at 40 or -40.
void TstMasterVolumeWidget::hotkeySteps() {
    Calls calls;
    MasterVolumeWidget w;
    w.connectToMainWindow(host(&calls));
    w.slider()->setValue(39);
    w.increaseVolume();
    QCOMPARE(w.slider()->value(), 40);
    w.slider()->setValue(-39);
    w.decreaseVolume();
    QCOMPARE(w.slider()->value(), -40);
    w.slider()->setValue(0);
    w.increaseVolume();
    QCOMPARE(w.slider()->value(), 2);
    QTRY_COMPARE_WITH_TIMEOUT(storedModifier(QStringLiteral("Default")), QStringLiteral("1"), 10000);
}

void TstMasterVolumeWidget::tabWithoutProfile() {
    Calls calls;
    MasterVolumeWidget w;
    w.connectToMainWindow(host(&calls));
    // The name is cleared before the view change is reported, because the widget asks the host for
    // the current profile in response to it.
    calls.currentProfile.clear();
    w.onServerViewChanged(1);
    QVERIFY(!w.isEnabled());
    QCOMPARE(w.toolTip(), QStringLiteral("The current server tab has no active playback profile!"));
    // A hotkey pressed while no profile is active must not leave a pending change behind, which
    // would otherwise land in the profile of the next tab.
    w.increaseVolume();
    calls.currentProfile = QStringLiteral("Other");
    w.onServerViewChanged(0);
    QVERIFY(w.isEnabled());
    QCOMPARE(w.slider()->value(), -10);
    QCOMPARE(w.slider()->statusTip(), QStringLiteral("Voice Volume Adjustment [-10.0 dB]"));
    // Waits past the apply delay, so a change still pending from the disabled state would have
    // reached the record of "Other" by now.
    QTest::qWait(3 * MasterVolumeWidget::kApplyDelayMs);
    QCOMPARE(storedModifier(QStringLiteral("Other")), QStringLiteral("-10"));
}

void TstMasterVolumeWidget::changeAppliedAndAnnounced() {
    Calls calls;
    MasterVolumeWidget w;
    w.connectToMainWindow(host(&calls));
    // The spy is attached after the widget has loaded the profile, so it counts just what the
    // slider moves below cause.
    QSignalSpy announced(&w, &MasterVolumeWidget::mainSliderValueChanged);
    // Several moves within the delay are applied once, with the last value.
    w.slider()->setValue(-5);
    w.slider()->setValue(-6);
    // No event loop runs between the two setValue() calls, so a delayed apply can first happen
    // inside this wait.
    QVERIFY(announced.wait(10000));
    QCOMPARE(announced.size(), 1);
    QCOMPARE(announced.at(0).at(0).toFloat(), -6.0f);
    QCOMPARE(announced.at(0).at(1).toString(), QStringLiteral("Default"));
    QCOMPARE(calls.applied.size(), 1);
    QCOMPARE(calls.applied.at(0).first, QStringLiteral("Default"));
    QCOMPARE(calls.applied.at(0).second, -6.0f);
    QCOMPARE(storedModifier(QStringLiteral("Default")), QStringLiteral("-6"));
    // The record's other keys stay.
    QVERIFY(SettingsDatabase::instance()
                ->getValue(QStringLiteral("Profiles"), QStringLiteral("Playback/Default"))
                .toString()
                .contains(QStringLiteral("PlaybackMode=file")));
}

void TstMasterVolumeWidget::setupPageValue() {
    Calls calls;
    MasterVolumeWidget w;
    w.connectToMainWindow(host(&calls));
    w.onPlaybackSliderValueChanged(4.0f, QStringLiteral("Other"));
    // A value reported for a profile other than the current one must leave the slider alone.
    QCOMPARE(w.slider()->value(), 0);
    w.onPlaybackSliderValueChanged(4.0f, QStringLiteral("Default"));
    QCOMPARE(w.slider()->value(), 8);
    // The value from the setup page is stored in decibels, "4", and not as the slider's position
    // 8.
    QTRY_COMPARE_WITH_TIMEOUT(storedModifier(QStringLiteral("Default")), QStringLiteral("4"), 10000);
}

void TstMasterVolumeWidget::screenshot() {
    storeModifier(QStringLiteral("Default"), QStringLiteral("3"));
    Calls calls;
    MasterVolumeWidget w;
    w.connectToMainWindow(host(&calls));
    w.resize(220, 32);
    const QImage image = w.grab().toImage();
    QVERIFY(!image.isNull());
    const QString folder = QString::fromLocal8Bit(qgetenv("VMX_BINARY_DIR")) + QStringLiteral("/screenshots");
    // The picture is not compared with anything. If the folder cannot be made, no picture is saved
    // and the test still passes.
    if (QDir().mkpath(folder)) image.save(folder + QStringLiteral("/mastervolume.png"));
}

QTEST_MAIN(TstMasterVolumeWidget)
#include "tst_mastervolumewidget.moc"
