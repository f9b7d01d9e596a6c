// The Playback page on real devices: a PulseAudio server of the test's own
// (its null sinks listed, one with a hostile description), the library's
// file backend (a busy device). The test sound opens the stored device on a
// handler of its own and follows an applied device; a missing device stays
// chosen and marked; after a failed mode list the form still shows the
// profile. Runs under a private X server for the page's picture.

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

#include "playbacktestsupport.h"
#include "soundsetup/playbacksoundsetup.h"
#include "tests/soundbackends/privatepulseserver.h"
#include "widgets/dbslider.h"
#include "widgets/dialogprompts.h"
#include "widgets/profilemanager.h"

using namespace playbacktest;

namespace {

// Stands in for the real message boxes, so no modal dialog can block a test, and records each call
// as "title|text" for comparison. The lists are mutable because the overridden methods are const.
class Prompts : public DialogPrompts {
public:
    void warning(QWidget*, const QString& title, const QString& text) const override {
        warnings.append(title + QLatin1Char('|') + text);
    }
    QMessageBox::StandardButton question(QWidget*, const QString& title, const QString& text,
                                         QMessageBox::StandardButtons, QMessageBox::StandardButton) const override {
        asked.append(title + QLatin1Char('|') + text);
        // Questions are answered with No, so an action that asked for consent would be declined;
        // the record in asked shows that it did ask.
        return QMessageBox::No;
    }
    mutable QStringList warnings;
    mutable QStringList asked;
};

// Sink names double as the device ids, in the stored profiles and in the item data of the device
// box, so rows are looked up by them and not by the description shown.
const QString kSecondSink = QStringLiteral("vmxtest_second");
const QString kHostileSink = QStringLiteral("vmxtest_hostile");

QString currentDevice(uint64 handler) {
    char* text = nullptr;
    int isDefault = 0;
    if (vmxclient_getCurrentPlaybackDeviceName(handler, &text, &isDefault) != ERROR_ok) return QStringLiteral("<none>");
    const QString out = QString::fromUtf8(text);
    vmxclient_freeMemory(text);
    return out;
}

// Whether the library lists the device for the mode now.
bool listedByLibrary(const QByteArray& mode, const QString& id) {
    char*** list = nullptr;
    // An error and a null list both count as "not listed", so a caller can simply poll until this
    // turns true.
    if (vmxclient_getPlaybackDeviceList(mode.constData(), &list) != ERROR_ok || !list) return false;
    bool found = false;
    // The list and its entries end and nest by pointer: a null entry closes the list, and each
    // entry holds two strings, of which the second is compared with the id. The loop does not stop
    // at a match, since the remaining strings and entries still have to be freed.
    for (char*** entry = list; *entry; ++entry) {
        found = found || QString::fromUtf8((*entry)[1]) == id;
        vmxclient_freeMemory((*entry)[0]);
        vmxclient_freeMemory((*entry)[1]);
        vmxclient_freeMemory(*entry);
    }
    vmxclient_freeMemory(list);
    return found;
}

// Gives the first row whose data equals the text, or -1. Tests ask for a result above 0, which
// rules out both a missing row and row 0, the "Default" entry.
int rowOfData(QComboBox* box, const QString& data) {
    for (int i = 0; i < box->count(); ++i)
        if (box->itemData(i).toString() == data) return i;
    return -1;
}

}  // namespace

// One sound server and one library instance serve all tests, while init() clears the profiles and
// recorded prompts before each. The usual pattern is storeDefault(), then makePage(), then checks
// on the page's widgets and on the lines apply() stores.
class PlaybackPageTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void pulseDevicesListed();
    void hostileDescriptionsAreText_data();
    void hostileDescriptionsAreText();
    void missingDeviceKeptAndMarked();
    void modeChangeRefillsDevices();
    void rechoosingTheModeSignalsTheDefault();
    void volumesAndChangeCheck();
    void testSoundOnOwnHandlerFollowsApply();
    void busyDeviceWarnsWithLibraryText();
    void createAndDeleteProfile();
    void deviceListChangeRefillsAutomaticMode();
    void toggle3DStoresAtOnce();
    void screenshot();

private:
    std::unique_ptr<PlaybackSoundSetupDialog> makePage();
    // Writes one profile named Default and makes it the chosen one. It has to run before
    // makePage(), because the page is expected to show the record as soon as it is built.
    void storeDefault(const QString& record) {
        SettingsDatabase::instance()->setValue("Profiles", "DefaultPlaybackProfile", "Default");
        SettingsDatabase::instance()->setValue("Profiles", "Playback/Default", record);
    }

    // Held by pointer so that cleanupTestCase() can end the server at a chosen point, after the
    // library is gone.
    std::unique_ptr<PrivatePulseServer> m_pulse;
    QTemporaryDir m_config;
    QTemporaryDir m_program;
    // Installed by address for the whole run, so it must live as long as the test object;
    // cleanupTestCase() uninstalls it.
    Prompts m_prompts;
    QStringList m_descriptions;
};

// The two extra sinks are loaded before the library starts, so they are there when it first looks
// for devices. A negative module number means that the server refused the sink.
void PlaybackPageTest::initTestCase() {
    m_pulse = std::make_unique<PrivatePulseServer>();
    if (!m_pulse->running()) VMX_SERVICE_MISSING_QT(m_pulse->why().c_str());
    QVERIFY(m_pulse->loadNullSink(kSecondSink.toStdString(), "Second sink") >= 0);
    // HTML, a right-to-left override and a very long name in one.
    const QString hostile = QStringLiteral("<b>bold</b><img src=x> \u202Eevil") + QString(1000, QLatin1Char('w'));
    // Keeps the full description for comparison; the data column "which" is an index into this
    // list.
    m_descriptions = {hostile};
    QVERIFY(m_pulse->loadNullSink(kHostileSink.toStdString(), hostile.toStdString()) >= 0);
    // The backends named here are the ones the tests expect in the mode box, next to the automatic
    // entry.
    startLibrary(m_config, m_program, {"file", "pulse"});
    DialogPrompts::setCurrent(&m_prompts);
}

// The library is shut down while the sound server still runs, so it never loses the server under
// it. The prompts are uninstalled first.
void PlaybackPageTest::cleanupTestCase() {
    DialogPrompts::setCurrent(nullptr);
    SettingsDatabase::destroy();
    vmxclient_destroyClientLib();
    m_pulse.reset();
}

// Runs before each test, so counts of warnings and questions start at zero and no profile carries
// over.
void PlaybackPageTest::init() {
    clearProfiles();
    m_prompts.warnings.clear();
    m_prompts.asked.clear();
}

void PlaybackPageTest::cleanup() {}

// Built with two null arguments, so there is no main window behind the page. The caller owns it
// and the page goes away at the end of the test. The fixed start size gives the screenshot a known
// width to be compared with.
std::unique_ptr<PlaybackSoundSetupDialog> PlaybackPageTest::makePage() {
    auto page = std::make_unique<PlaybackSoundSetupDialog>(nullptr, nullptr);
    page->resize(560, 480);
    return page;
}

void PlaybackPageTest::pulseDevicesListed() {
    storeDefault("Mode=pulse\nDevice=vmxtest_sink\nDeviceDisplayName=Null");
    auto page = makePage();
    QCOMPARE(page->objectName(), QStringLiteral("playbackSoundSetupDialog"));
    QCOMPARE(page->name(), QStringLiteral("Playback"));
    QComboBox* modes = page->playbackModeComboBox;
    QCOMPARE(modes->itemText(0), QStringLiteral("Automatically use best mode"));
    // Row 0 is the automatic entry and findData() gives -1 for a missing one, so "above 0" means a
    // real mode.
    QVERIFY(modes->findData("pulse") > 0);
    QVERIFY(modes->findData("file") > 0);
    QCOMPARE(modes->currentData().toString(), QStringLiteral("pulse"));
    // Each mode shows the library's name for it.
    QCOMPARE(modes->itemText(modes->findData("pulse")), QStringLiteral("pulse"));
    QCOMPARE(modes->itemText(modes->findData("file")), QStringLiteral("file"));
    QComboBox* devices = page->playbackDeviceComboBox;
    QCOMPARE(devices->itemText(0), QStringLiteral("Default"));
    for (const QString& sink : {QStringLiteral("vmxtest_sink"), kSecondSink, kHostileSink})
        QVERIFY2(rowOfData(devices, sink) > 0, qPrintable(sink));
    QCOMPARE(devices->currentData().toString(), QStringLiteral("vmxtest_sink"));
    // The chosen device is marked through its font in the item data, the same role that carries
    // the strike-out of a missing device.
    QVERIFY(devices->itemData(devices->currentIndex(), Qt::FontRole).value<QFont>().bold());
    // Filling the form from the profile must not count as an edit.
    QVERIFY(!page->hasChanged());
}

void PlaybackPageTest::hostileDescriptionsAreText_data() {
    QTest::addColumn<int>("which");
    // The value 0 picks the one description stored by initTestCase(), which combines all three
    // properties.
    QTest::newRow("html, right-to-left override, 1000 characters") << 0;
}

void PlaybackPageTest::hostileDescriptionsAreText() {
    QFETCH(int, which);
    // The stored display name is deliberately different from the server's description. After
    // apply() the record must hold the name shown in the box, which proves that it was taken from
    // the list and not carried over from the profile.
    storeDefault("Mode=pulse\nDevice=" + kHostileSink + "\nDeviceDisplayName=x");
    auto page = makePage();
    QComboBox* devices = page->playbackDeviceComboBox;
    const int row = rowOfData(devices, kHostileSink);
    QVERIFY(row > 0);
    // The box shows the name as the server gave it (the sound system may
    // shorten a very long one); nothing is interpreted.
    const QString shown = devices->itemText(row);
    // The lower limit gives the next check its force: startsWith() is true for an empty string, so
    // without it a lost name would pass.
    QVERIFY2(shown.size() >= 200, qPrintable(QString::number(shown.size())));
    QVERIFY(m_descriptions.at(which).startsWith(shown));
    QCOMPARE(devices->currentIndex(), row);
    page->apply();
    const QSet<QString> stored = storedLines("Default");
    QVERIFY(stored.contains("DeviceDisplayName=" + shown));
    QVERIFY(stored.contains("Device=" + kHostileSink));
}

void PlaybackPageTest::missingDeviceKeptAndMarked() {
    // Created before the page, because the message counted below is logged while the page is being
    // built.
    Log log;
    storeDefault("Mode=pulse\nDevice=unplugged\nDeviceDisplayName=USB Speakers");
    auto page = makePage();
    QComboBox* devices = page->playbackDeviceComboBox;
    QCOMPARE(devices->currentText(), QStringLiteral("USB Speakers"));
    QCOMPARE(devices->currentData().toString(), QStringLiteral("unplugged"));
    // A device the library does not list is appended as the last row, with the name remembered in
    // the profile, and stays selected.
    QCOMPARE(devices->currentIndex(), devices->count() - 1);
    // Strike-out and red text tell the user that the device is missing, while hasChanged() stays
    // false: its absence alone is no edit.
    QVERIFY(devices->itemData(devices->currentIndex(), Qt::FontRole).value<QFont>().strikeOut());
    QCOMPARE(devices->itemData(devices->currentIndex(), Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    QVERIFY(!page->hasChanged());
    QCOMPARE(log.count("Invalid playbackDevice in Config File, (profile, playbackDevice) = (Default, USB Speakers)",
                       LogLevel_INFO),
             1);
    // Applying with the device still missing must keep both its id and its name, so that the
    // choice survives until it is plugged in again.
    page->apply();
    QVERIFY(storedLines("Default").contains("Device=unplugged"));
    QVERIFY(storedLines("Default").contains("DeviceDisplayName=USB Speakers"));
}

void PlaybackPageTest::modeChangeRefillsDevices() {
    storeDefault("Mode=pulse\nDevice=vmxtest_sink\nDeviceDisplayName=Null");
    auto page = makePage();
    const int file = page->playbackModeComboBox->findData("file");
    page->playbackModeComboBox->setCurrentIndex(file);
    // Called by hand because a combo box emits activated() only for a choice made by the user, not
    // for setCurrentIndex(). Setting the index first puts the box in the state the slot would find
    // after a real click.
    page->on_playbackModeComboBox_activated(file);
    QComboBox* devices = page->playbackDeviceComboBox;
    // The selection falls back to "Default" instead of following the old device into a mode that
    // does not have it.
    QCOMPARE(devices->currentIndex(), 0);
    QVERIFY(rowOfData(devices, kFilePlaybackId) > 0);
    // The stored device is not one of this mode's: it stays as the marked
    // last entry, not chosen.
    QCOMPARE(rowOfData(devices, "vmxtest_sink"), devices->count() - 1);
    QVERIFY(devices->itemData(devices->count() - 1, Qt::FontRole).value<QFont>().strikeOut());
    QVERIFY(page->hasChanged());
    QVERIFY(page->getProfileManager()->isFormChanged());
}

// The mode the profile already has, picked again: the box shows "Default"
// and the page sees it (it stayed unchanged, and OK kept the stored device).
void PlaybackPageTest::rechoosingTheModeSignalsTheDefault() {
    storeDefault(QStringLiteral("Mode=file\nDevice=") + kFilePlaybackId + QStringLiteral("\nDeviceDisplayName=File"));
    auto page = makePage();
    QComboBox* devices = page->playbackDeviceComboBox;
    QCOMPARE(devices->currentData().toString(), QString::fromLatin1(kFilePlaybackId));
    QVERIFY(!page->hasChanged());
    const int file = page->playbackModeComboBox->findData("file");
    QCOMPARE(page->playbackModeComboBox->currentIndex(), file);
    // The index is already the current one, so setting it would signal nothing; the slot alone
    // stands for the repeated pick.
    page->on_playbackModeComboBox_activated(file);
    QCOMPARE(devices->currentIndex(), 0);
    QVERIFY(page->hasChanged());
    QVERIFY(page->getProfileManager()->isFormChanged());
    page->apply();
    // storedLines() gives whole lines, so this matches an empty device id and not merely a line
    // that begins with "Device=".
    QVERIFY(storedLines("Default").contains("Device="));
    QVERIFY(storedLines("Default").contains("DeviceDisplayName=Default"));
}

void PlaybackPageTest::volumesAndChangeCheck() {
    storeDefault(PlaybackSoundSetupDialog::newProfileLines().join('\n'));
    auto page = makePage();
    // The -17 dB comes from newProfileLines(), the same list a freshly created profile is written
    // from.
    QCOMPARE(page->playbackVolumeFactorDbWaveSlider->decibel(), -17.0f);
    QVERIFY(page->monoToStereoRadioButton->isChecked());
    QVERIFY(!page->hasChanged());
    // The sound pack volume is announced as soon as the slider moves, before any apply().
    QSignalSpy soundpack(page.get(), &PlaybackSoundSetupDialog::playbackSoundpackVolumeChanged);
    page->playbackVolumeFactorDbWaveSlider->setDecibel(-10.0f);
    QCOMPARE(soundpack.size(), 1);
    QCOMPARE(soundpack.first().first().toFloat(), -10.0f);
    QVERIFY(page->hasChanged());
    // These two spies start after the first slider move, so they count only what the following
    // edits and apply() cause: one signal each.
    QSignalSpy profile(page.get(), &PlaybackSoundSetupDialog::playbackProfileChanged);
    QSignalSpy voice(page.get(), &PlaybackSoundSetupDialog::playbackSliderValueChanged);
    page->playbackVolumeFactorSlider->setDecibel(2.5f);
    page->monoToCenterRadioButton->click();
    page->playbackMicOwnCheckBox->setChecked(true);
    page->apply();
    QCOMPARE(profile.size(), 1);
    QCOMPARE(voice.size(), 1);
    QCOMPARE(voice.first().at(0).toFloat(), 2.5f);
    QCOMPARE(voice.first().at(1).toString(), QStringLiteral("Default"));
    const QSet<QString> stored = storedLines("Default");
    // The expected lines show the stored format: 2.5 and -10 without padding zeros, 1 for the
    // centre button, and empty values for the mode and device that were left alone. The stereo
    // choice of a new profile is stored as 2, as createAndDeleteProfile() expects.
    for (const QString line : {"VolumeModifier=2.5", "VolumeFactorWaveDb=-10", "MonoSoundExpansion=1",
                                "PlayMicClicksOnOwn=true", "PlayMicClicksOnOthers=false", "Mode=", "Device="})
        QVERIFY2(stored.contains(line), qPrintable(line));
    QVERIFY(!page->hasChanged());
    // The master volume's slider sets the voice slider of the profile shown.
    page->onMainSliderValueChanged(-6.0f, "Other");
    QCOMPARE(page->playbackVolumeFactorSlider->decibel(), 2.5f);
    page->onMainSliderValueChanged(-6.0f, "Default");
    QCOMPARE(page->playbackVolumeFactorSlider->decibel(), -6.0f);
    QVERIFY(page->hasChanged());
}

void PlaybackPageTest::testSoundOnOwnHandlerFollowsApply() {
    Log log;
    storeDefault("Mode=pulse\nDevice=vmxtest_sink\nDeviceDisplayName=Null");
    auto page = makePage();
    page->playTestSoundButton->click();
    QVERIFY(page->isTestSoundPlaying());
    // Kept in a local, since the last check still needs the number after the page has been
    // destroyed.
    const uint64 handler = page->testHandlerID();
    QVERIFY(handler != 0);
    QCOMPARE(currentDevice(handler), QStringLiteral("vmxtest_sink"));
    QCOMPARE(page->playTestSoundButton->text(), QStringLiteral("Stop &Test Sound"));
    QVERIFY(page->playTestSoundButton->isChecked());
    // No sound pack is installed yet: the loop reports it.
    QVERIFY(log.count("Error playing test sound", LogLevel_ERROR) >= 1);
    // Only the result code matters here: 0 shows that the handler answers for this setting. The
    // value itself is not compared.
    float wave = 0;
    QCOMPARE(vmxclient_getPlaybackConfigValueAsFloat(handler, "volume_factor_wave", &wave), 0u);

    // A device picked but not applied is not heard yet.
    page->playbackDeviceComboBox->setCurrentIndex(rowOfData(page->playbackDeviceComboBox, kSecondSink));
    QCOMPARE(currentDevice(handler), QStringLiteral("vmxtest_sink"));
    page->apply();
    QVERIFY(page->isTestSoundPlaying());
    QCOMPARE(page->testHandlerID(), handler);
    QCOMPARE(currentDevice(handler), kSecondSink);
    QVERIFY(storedLines("Default").contains("Device=" + kSecondSink));

    page->playTestSoundButton->click();
    QVERIFY(!page->isTestSoundPlaying());
    // Stopping closes the device, so asking the handler for its current one now fails and gives
    // the marker.
    QCOMPARE(currentDevice(handler), QStringLiteral("<none>"));
    QCOMPARE(page->playTestSoundButton->text(), QStringLiteral("Play &Test Sound"));
    // Destroys the page on purpose before the end of the test, so that closing a device on its
    // former handler can be shown to fail.
    page.reset();
    // The page's handler went with it.
    QVERIFY(vmxclient_closePlaybackDevice(handler) != ERROR_ok);
}

void PlaybackPageTest::busyDeviceWarnsWithLibraryText() {
    Log log;
    const QString busy = QStringLiteral("play;busy=1");
    storeDefault("Mode=file\nDevice=" + busy + "\nDeviceDisplayName=Busy");
    // The library's own answer for that device.
    uint64 probe = 0;
    QCOMPARE(vmxclient_spawnNewServerConnectionHandler(0, &probe), 0u);
    const unsigned int error = vmxclient_openPlaybackDevice(probe, "file", busy.toUtf8().constData());
    QVERIFY(error != ERROR_ok);
    char* text = nullptr;
    QCOMPARE(vmxclient_getErrorMessage(error, &text), 0u);
    const QString libraryText = QString::fromUtf8(text);
    vmxclient_freeMemory(text);
    vmxclient_destroyServerConnectionHandler(probe);

    auto page = makePage();
    page->playTestSoundButton->click();
    QVERIFY(!page->isTestSoundPlaying());
    // Compares the complete list, so a second warning would fail too. The part before the bar is
    // the title recorded by Prompts.
    QCOMPARE(m_prompts.warnings, QStringList{"Error|Error opening playback device:\n" + libraryText});
    QCOMPARE(log.count("Error opening playback device to play test sound", LogLevel_ERROR), 1);
    QVERIFY(!page->playTestSoundButton->isChecked());
    QCOMPARE(page->playTestSoundButton->text(), QStringLiteral("Play &Test Sound"));
    // The handler stays for the next attempt.
    QVERIFY(page->testHandlerID() != 0);
}

void PlaybackPageTest::createAndDeleteProfile() {
    storeDefault("Mode=");
    auto page = makePage();
    // Takes the place of the name dialog: it fills in the answers through the pointers and returns
    // true as if the dialog had been accepted. It is removed right after use, so no later test
    // gets it.
    ProfileManager::setCreateProfilePrompt([](QWidget*, const QStringList&, QString* name, bool* copy, int* row) {
        *name = "Headset";
        *copy = false;
        *row = -1;
        return true;
    });
    page->getProfileManager()->onAddProfile();
    ProfileManager::setCreateProfilePrompt({});
    // The seven lines of a new profile; the first read added the mono expansion.
    QSet<QString> expected;
    for (const QString& line : PlaybackSoundSetupDialog::newProfileLines()) expected.insert(line);
    expected.insert("MonoSoundExpansion=2");
    QCOMPARE(storedLines("Headset"), expected);
    QCOMPARE(page->getProfileManager()->currentProfile(), QStringLiteral("Headset"));
    // Without a main window the page asks nothing about hotkeys.
    page->getProfileManager()->onDeleteProfile();
    QVERIFY(m_prompts.asked.isEmpty());
    QVERIFY(!SettingsDatabase::instance()->exists("Profiles", "Playback/Headset"));
    QCOMPARE(page->getProfileManager()->currentProfile(), QStringLiteral("Default"));
}

void PlaybackPageTest::deviceListChangeRefillsAutomaticMode() {
    // The empty Mode selects automatic mode, in which the device box lists the devices of the
    // library's default mode.
    storeDefault("Mode=\nDevice=vmxtest_sink\nDeviceDisplayName=Null");
    auto page = makePage();
    char* text = nullptr;
    QCOMPARE(vmxclient_getDefaultPlayBackMode(&text), 0u);
    const QString defaultMode = QString::fromUtf8(text);
    vmxclient_freeMemory(text);
    QComboBox* devices = page->playbackDeviceComboBox;
    const int before = devices->count();
    // Loaded after the page was built, so the box cannot know this sink until it is refilled.
    const int module = m_pulse->loadNullSink("vmxtest_third", "Third sink");
    QVERIFY(module >= 0);
    // The library reports the change once its own list has it.
    QTRY_VERIFY_WITH_TIMEOUT(listedByLibrary("pulse", "vmxtest_third"), 20000);
    // A capture-side change, or one of another mode, changes nothing.
    page->onSoundDeviceListChangedEvent(defaultMode, 1);
    page->onSoundDeviceListChangedEvent(QStringLiteral("no such mode"), 0);
    // The library already lists the new sink at this point, yet the box still has its old count,
    // so the growth by one below is the work of the matching event.
    QCOMPARE(devices->count(), before);
    page->onSoundDeviceListChangedEvent(defaultMode, 0);
    // The wait above asked for "pulse" by name; this confirms that it is the mode automatic
    // selection uses, without which the new row could not be expected.
    QCOMPARE(defaultMode, QStringLiteral("pulse"));  // the better of the two backends
    {
        QCOMPARE(devices->count(), before + 1);
        QVERIFY(rowOfData(devices, "vmxtest_third") > 0);
    }
    // The stored device stays chosen and the page unchanged.
    QCOMPARE(devices->currentData().toString(), QStringLiteral("vmxtest_sink"));
    QVERIFY(!page->hasChanged());
    // Takes the extra sink away again, so that tests running later see the devices initTestCase()
    // set up.
    m_pulse->unloadModule(module);
}

void PlaybackPageTest::toggle3DStoresAtOnce() {
    storeDefault("Mode=");
    auto page = makePage();
    QVERIFY(!page->sound3DCheckBox->isChecked());
    page->sound3DCheckBox->setChecked(true);
    // Read straight after the click and without apply(): the switch is a setting of the
    // application and not part of the profile, which is also why the page does not count as
    // changed.
    QCOMPARE(SettingsDatabase::instance()->getValue("Application", "3DSoundEnabled").toString(), QStringLiteral("true"));
    QVERIFY(!page->hasChanged());
    // Another page built now shows it.
    auto second = makePage();
    QVERIFY(second->sound3DCheckBox->isChecked());
    // Returns the setting to false for later tests, and at the same time serves as the change the
    // second, still open page has to follow.
    page->sound3DCheckBox->setChecked(false);
    QCOMPARE(SettingsDatabase::instance()->getValue("Application", "3DSoundEnabled").toString(), QStringLiteral("false"));
    // Every page follows through the settings' update signal.
    QVERIFY(!second->sound3DCheckBox->isChecked());
}

void PlaybackPageTest::screenshot() {
    storeDefault("Mode=pulse\nDevice=vmxtest_sink\nDeviceDisplayName=Null\nVolumeModifier=-4\nVolumeFactorWaveDb=-17");
    auto page = makePage();
    page->show();
    // The picture is taken only after the window is exposed, so that the layout has its final
    // size.
    QVERIFY(QTest::qWaitForWindowExposed(page.get()));
    const QImage shot = page->grab().toImage();
    QVERIFY(!shot.isNull());
    const QString folder = QString::fromLocal8Bit(qgetenv("VMX_BINARY_DIR")) + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    QVERIFY(shot.save(folder + QStringLiteral("/playback_page.png")));
    // A sink naming itself with 1000 characters does not widen the page.
    QVERIFY2(shot.width() < 1200, qPrintable(QString::number(shot.width())));
    // The form is drawn: the test button's area is not one flat colour.
    const QRect button = page->playTestSoundButton->geometry().translated(
        page->playTestSoundButton->parentWidget()->mapTo(page.get(), QPoint(0, 0)));
    QSet<QRgb> colours;
    // Samples every second pixel along the button's middle line. The rectangle was moved from the
    // parent's to the page's coordinates first, because the picture shows the whole page. Two
    // colours could be just a face and a border, so more than two are required.
    for (int x = button.left(); x <= button.right(); x += 2) colours.insert(shot.pixel(x, button.center().y()));
    QVERIFY(colours.size() > 2);
}

QTEST_MAIN(PlaybackPageTest)
#include "tst_playbackpage.moc"
