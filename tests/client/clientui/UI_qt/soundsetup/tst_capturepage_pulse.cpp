// The Capture page on a PulseAudio server of the test's own: its capture
// devices listed, a null sink loaded while the automatic mode is shown (the
// library's device-list event refills the box, the stored device chosen
// again), and the stored device unloaded (kept, marked, applied unchanged).
#include <QComboBox>
#include <QFont>
#include <QMutex>
#include <QtTest>

#include "foundation/settings/settingsdatabasehelper.h"
#include "playbacktestsupport.h"
#include "soundsetup/capturesoundsetup.h"
#include "tests/soundbackends/privatepulseserver.h"
#include "ui_capturesoundsetup.h"

namespace {
const QString kProfiles = QStringLiteral("Profiles");
SettingsDatabase* db() { return SettingsDatabase::instance(); }

// The device-list events as the library sends them (on its own thread).
QMutex g_lock;
// Holds pairs of mode id and direction. The library's thread appends and the test's thread drains,
// so each access takes g_lock.
QList<QPair<QString, int>> g_events;
// Runs on the library's thread, so it only records the event and leaves the page's widgets to the
// GUI thread. A null mode id is stored as an empty string.
void onDeviceListChanged(const char* modeID, int playOrCap) {
    QMutexLocker hold(&g_lock);
    g_events.append({QString::fromUtf8(modeID ? modeID : ""), playOrCap});
}
// Waits for a capture-list event of the mode and hands it to the page.
bool deliverCaptureEvent(CaptureSoundSetupDialog& page, const QString& mode) {
    // The lock is taken anew for each poll and released between polls, so the library's thread can
    // append while the event loop runs. A direction of 1 is what counts as a capture event here.
    const bool arrived = QTest::qWaitFor([&] {
        QMutexLocker hold(&g_lock);
        return g_events.contains({mode, 1});
    }, 20000);
    if (!arrived) return false;
    QList<QPair<QString, int>> events;
    {
        // Swapping empties the shared list in one step. The page then handles the events without
        // the lock held, so the library's thread never waits for the page.
        QMutexLocker hold(&g_lock);
        events.swap(g_events);
    }
    // Events of other modes or directions that arrived meanwhile are handed over too, in their
    // order of arrival; telling them apart is left to the page.
    for (const auto& e : events) page.onSoundDeviceListChangedEvent(e.first, e.second);
    return true;
}
// Call this just before changing the server's devices. An event left from an earlier change would
// otherwise end the next wait at once.
void clearEvents() {
    QMutexLocker hold(&g_lock);
    g_events.clear();
}

// Empties the whole table first, so nothing a previous test stored or applied is left. The tests
// call it before building a page, as the page takes its form from these records.
void storeDefault(const QString& main) {
    for (const QString& key : db()->getKeys(kProfiles)) db()->remove(kProfiles, key);
    db()->setValue(kProfiles, QStringLiteral("Capture/Default"), main);
    db()->setValue(kProfiles, QStringLiteral("Capture/Default/PreProcessing"), QStringLiteral("vad=true"));
    db()->setValue(kProfiles, QStringLiteral("DefaultCaptureProfile"), QStringLiteral("Default"));
}

// findData gives -1 for an id that is not listed. The tests ask for a row above 0, which also
// rules out the first row.
int rowOf(QComboBox* box, const QString& id) { return box->findData(id); }
}  // namespace

// The tests share one server and one library instance, but each builds its own page on freshly
// stored records. A test that loads a sink also unloads it, so the device list is the same for the
// next one.
class TestCapturePagePulse : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void devicesListed();
    void sinkLoadedUnderAutomaticMode();
    void storedDeviceUnloaded();

private:
    // Has to outlive the client library, which talks to this server; cleanupTestCase() therefore
    // resets it last.
    std::unique_ptr<PrivatePulseServer> m_pulse;
    QTemporaryDir m_config;
    QTemporaryDir m_program;
};

void TestCapturePagePulse::initTestCase() {
    m_pulse = std::make_unique<PrivatePulseServer>();
    if (!m_pulse->running()) VMX_SERVICE_MISSING_QT(m_pulse->why().c_str());
    // The braces clear the table, so the callbacks not set here are null rather than garbage.
    EventCallbackTable events{};
    events.onSoundDeviceListChangedEvent = &onDeviceListChanged;
    playbacktest::startLibrary(m_config, m_program, {"file", "pulse"}, events);
}

void TestCapturePagePulse::cleanupTestCase() {
    SettingsDatabase::destroy();
    vmxclient_destroyClientLib();
    m_pulse.reset();
}

void TestCapturePagePulse::devicesListed() {
    // PulseAudio gives every sink a monitor source named after it with ".monitor" added. That
    // makes a capture device available without any sound hardware.
    const QString monitor = QString::fromStdString(m_pulse->sink()) + QStringLiteral(".monitor");
    storeDefault(QStringLiteral("Mode=pulse\nDevice=") + monitor + QStringLiteral("\nDeviceDisplayName=Monitor"));
    CaptureSoundSetupDialog page(nullptr, nullptr, nullptr);
    QComboBox* modes = page.form()->captureModeComboBox;
    QVERIFY(modes->findData(QStringLiteral("pulse")) > 0);
    QVERIFY(modes->findData(QStringLiteral("file")) > 0);
    QCOMPARE(modes->currentData().toString(), QStringLiteral("pulse"));
    // Each mode shows the library's name for it.
    QCOMPARE(modes->itemText(modes->findData(QStringLiteral("pulse"))), QStringLiteral("pulse"));
    QCOMPARE(modes->itemText(modes->findData(QStringLiteral("file"))), QStringLiteral("file"));
    QComboBox* devices = page.captureDeviceComboBox();
    QVERIFY(rowOf(devices, monitor) > 0);
    QCOMPARE(devices->currentData().toString(), monitor);
    // The stored device is marked by a bold font in the item's own data, which is why the font
    // role is read and not the box's font.
    QVERIFY(devices->itemData(devices->currentIndex(), Qt::FontRole).value<QFont>().bold());
    // Filling the form from the record must not count as an edit.
    QVERIFY(!page.hasChanged());
}

void TestCapturePagePulse::sinkLoadedUnderAutomaticMode() {
    char* mode = nullptr;
    QCOMPARE(vmxclient_getDefaultCaptureMode(&mode), 0u);
    const QString defaultMode = QString::fromUtf8(mode);
    // The library allocated the string, so it goes back through the library's own free function,
    // after the copy above.
    vmxclient_freeMemory(mode);
    // With an empty mode the box lists the devices of whatever mode the library picks. If that is
    // not PulseAudio, a "pulse" event does not concern the list shown and the test would prove
    // nothing.
    if (defaultMode != QLatin1String("pulse")) QSKIP("the automatic capture mode is not the PulseAudio one here");
    const QString monitor = QString::fromStdString(m_pulse->sink()) + QStringLiteral(".monitor");
    // The display name matters here: with an empty mode, a Device line whose display name is empty
    // is not read.
    storeDefault(QStringLiteral("Mode=\nDevice=") + monitor + QStringLiteral("\nDeviceDisplayName=Monitor"));
    CaptureSoundSetupDialog page(nullptr, nullptr, nullptr);
    QComboBox* devices = page.captureDeviceComboBox();
    QCOMPARE(devices->currentData().toString(), monitor);
    devices->setCurrentIndex(0);  // an unapplied choice
    clearEvents();
    const int module = m_pulse->loadNullSink("vmxcap_plugged", "Plugged in");
    QVERIFY(module >= 0);
    QVERIFY(deliverCaptureEvent(page, QStringLiteral("pulse")));
    QVERIFY(rowOf(devices, QStringLiteral("vmxcap_plugged.monitor")) > 0);
    // The refill drops the unapplied choice of row 0 and goes back to the stored device, so the
    // form equals the record again.
    QCOMPARE(devices->currentData().toString(), monitor);
    QVERIFY(!page.hasChanged());
    m_pulse->unloadModule(module);
}

void TestCapturePagePulse::storedDeviceUnloaded() {
    const int module = m_pulse->loadNullSink("vmxcap_gone", "Going away");
    QVERIFY(module >= 0);
    const QString id = QStringLiteral("vmxcap_gone.monitor");
    // The new sink reaches the library's list with a delay, and the name stays empty until then.
    // Building the page earlier could show the device as missing from the start.
    QVERIFY(QTest::qWaitFor([&] { return !CaptureSoundSetupDialog::deviceNameForId("pulse", id).isEmpty(); }, 20000));
    const QString name = CaptureSoundSetupDialog::deviceNameForId("pulse", id);
    storeDefault(QStringLiteral("Mode=pulse\nDevice=") + id + QStringLiteral("\nDeviceDisplayName=") + name);
    CaptureSoundSetupDialog page(nullptr, nullptr, nullptr);
    QComboBox* devices = page.captureDeviceComboBox();
    QCOMPARE(devices->currentData().toString(), id);
    QVERIFY(!devices->itemData(devices->currentIndex(), Qt::FontRole).value<QFont>().strikeOut());
    // Loading the sink raised an event as well. Left in the list, it would satisfy the wait below
    // before the unloading had reached the library.
    clearEvents();
    m_pulse->unloadModule(module);
    QVERIFY(deliverCaptureEvent(page, QStringLiteral("pulse")));
    QCOMPARE(devices->currentData().toString(), id);
    // The vanished device is kept as an extra entry at the end of the list, under the display name
    // from the record.
    QCOMPARE(devices->currentIndex(), devices->count() - 1);
    QCOMPARE(devices->currentText(), name);
    QVERIFY(devices->itemData(devices->currentIndex(), Qt::FontRole).value<QFont>().strikeOut());
    QCOMPARE(devices->itemData(devices->currentIndex(), Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::red));
    QVERIFY(!page.hasChanged());
    // Applying while the device is missing must write its id back and not replace it with the
    // default device.
    page.apply();
    const SettingsHash stored = mapFromSetting(db()->getValue(kProfiles, QStringLiteral("Capture/Default"), QString()));
    QCOMPARE(stored.value(QStringLiteral("Device")).toString(), id);
    QCOMPARE(stored.value(QStringLiteral("Mode")).toString(), QStringLiteral("pulse"));
}

QTEST_MAIN(TestCapturePagePulse)
#include "tst_capturepage_pulse.moc"
