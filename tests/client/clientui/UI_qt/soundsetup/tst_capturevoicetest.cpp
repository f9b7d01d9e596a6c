// The Capture page's voice test on the library's file backend: the test
// handler's gate for each transmission mode, the captured bursts played
// back into a WAV through the local test mode (or kept back by the gate),
// the hotkey text on the message line as text, and the test ended by
// apply and by the page going away.
// The captured file and the played-back one run at their own pace: the
// voice passes the gate and reaches the playback while both run.
#define CAPTURETEST_REAL_TIME
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QRadioButton>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vmxclient/vmxclient.h>
#include <vmxclient/vmxclient_sound.h>

#include "bridge/evtconverter.h"
#include "capturetestsupport.h"
#include "servertabs/serverviewmanager.h"
#include "soundsetup/capturesoundsetup.h"
#include "soundsetup/soundtesthotkeys.h"
#include "soundsetup/vadcontrol.h"
#include "ui_capturesoundsetup.h"
#include "widgets/profilemanager.h"

using namespace capturetest;

namespace {
const QString kProfiles = QStringLiteral("Profiles");
constexpr uint64 kInputDeactivated = 10;
// Frames the playback writes before the file backend ends it: 4 s, which
// hold two of the captured file's bursts.
constexpr int kOutFrames = kRate * 4;

SettingsDatabase* db() { return SettingsDatabase::instance(); }

// The error text equals none of the expected values, so a failed query shows up as a failed
// comparison.
QString configValue(uint64 handler, const char* key) {
    char* text = nullptr;
    if (vmxclient_getPreProcessorConfigValue(handler, key, &text) != 0 || text == nullptr) return QStringLiteral("<error>");
    const QString value = QString::fromUtf8(text);
    vmxclient_freeMemory(text);
    return value;
}

// The value stays -1 if the library does not write it, which matches neither 0 (input open) nor 1
// (input closed).
int inputDeactivated(uint64 handler) {
    int value = -1;
    vmxclient_getClientSelfVariableAsInt(handler, kInputDeactivated, &value);
    return value;
}

// The default capture profile capturing the bursts through the file
// backend, the default playback profile writing `out`.
void storeProfiles(const QString& pre, const QString& out) {
    // The hotkeys are emptied as well. One left by hotkeyTextIsText() would change the
    // push-to-talk message that messages() expects.
    for (const QString& table : {kProfiles, QStringLiteral("Hotkeys")})
        for (const QString& key : db()->getKeys(table)) db()->remove(table, key);
    db()->setValue(kProfiles, QStringLiteral("Capture/Default"),
                   QStringLiteral("Mode=file\nDevice=") + Process::get().captureId +
                       QStringLiteral("\nDeviceDisplayName=File capture"));
    db()->setValue(kProfiles, QStringLiteral("Capture/Default/PreProcessing"), pre);
    db()->setValue(kProfiles, QStringLiteral("DefaultCaptureProfile"), QStringLiteral("Default"));
    // The playback device's id carries its settings: one channel, the number of frames to write
    // and the target file. The path is filled in last, so a percent sign in it is not taken for a
    // placeholder.
    db()->setValue(kProfiles, QStringLiteral("Playback/Default"),
                   QStringLiteral("Mode=file\nDevice=play;channels=1;frames=%1;file=%2\nDeviceDisplayName=x")
                       .arg(kOutFrames)
                       .arg(out));
    db()->setValue(kProfiles, QStringLiteral("DefaultPlaybackProfile"), QStringLiteral("Default"));
}

// The loudest sample the playback wrote, once it has written all its frames.
int playedPeak(const QString& out) {
    // The file is read anew at each poll until it holds all frames. After 30 s without them the
    // result is -1, which cannot be mistaken for silence, whose peak is 0.
    if (!QTest::qWaitFor([&] { return readWavSamples(out).size() >= kOutFrames; }, 30000)) return -1;
    return peak(readWavSamples(out), 0, kOutFrames);
}
}  // namespace

// The pages share one tab manager but live only inside their test, so each page and its test
// handler are gone before cleanupTestCase() deletes the manager. The voice test is started and
// stopped through the page's vadControl, and testHandlerId() is 0 whenever no test runs.
class TestCaptureVoiceTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        Process::get();
        m_tabs = std::make_unique<servertabs::ServerViewManager>(nullptr, nullptr);
        // Registers the voice test's own hotkeys with the tab manager. The registration is static
        // and not bound to m_tabs.
        servertabs::ServerViewManager::setExtraHotkeySets(&soundtesthotkeys::active);
    }
    void cleanupTestCase() {
        // Being static, the registration would outlast the manager, so it is withdrawn before the
        // manager is deleted.
        servertabs::ServerViewManager::setExtraHotkeySets({});
        m_tabs.reset();
    }

    void gate_data();
    void gate();
    void playedBack_data();
    void playedBack();
    void liveEditsReachTheTest();
    void hotkeyTextIsText();
    void endedByApplyAndDestruction();
    void switchingProfileAsks();
    void renamedProfileIsFoundAgain();
    void messages_data();
    void messages();
    void leavingThePageAsks();
    void anotherTabsDeviceEndsTheTest();
    void closedTabCannotTakeItBack();

private:
    std::unique_ptr<servertabs::ServerViewManager> m_tabs;
    QTemporaryDir m_files;
};

// Two settings decide each mode: whether the library detects voice, and whether the input is
// closed until a key is held. In the second row the stored vad is false, yet vad_over_ptt switches
// the detection on while the input still waits for the key.
void TestCaptureVoiceTest::gate_data() {
    QTest::addColumn<QString>("pre");
    QTest::addColumn<QString>("vad");
    QTest::addColumn<int>("deactivated");
    QTest::newRow("voice activation") << "vad=true" << "true" << 0;
    QTest::newRow("push-to-talk with voice activation") << "vad=false\nvad_over_ptt=true" << "true" << 1;
    QTest::newRow("push-to-talk") << "vad=false\nvad_over_ptt=false" << "false" << 1;
    QTest::newRow("continuous") << "vad=false\ncontinous_transmission=true" << "false" << 0;
}

void TestCaptureVoiceTest::gate() {
    QFETCH(QString, pre);
    QFETCH(QString, vad);
    QFETCH(int, deactivated);
    // denoise and agc are on by default, so storing false shows that the handler received the
    // profile's values. The added lines follow the row's own, each on its own line.
    storeProfiles(pre + QStringLiteral("\ndenoise=false\nagc=false\nvoiceactivation_level=-12"),
                  m_files.filePath(QStringLiteral("gate.wav")));
    CaptureSoundSetupDialog page(nullptr, m_tabs.get(), nullptr);
    // Goes through the control the user would click; the page answers by creating the test handler
    // and opening the devices.
    page.form()->vadControl->setTestActive(true);
    const uint64 h = page.testHandlerId();
    QVERIFY(h != 0);
    QVERIFY(!page.captureDeviceFailed());
    QCOMPARE(configValue(h, "vad"), vad);
    QCOMPARE(inputDeactivated(h), deactivated);
    QCOMPARE(configValue(h, "denoise"), QStringLiteral("false"));
    QCOMPARE(configValue(h, "agc"), QStringLiteral("false"));
    char* mode = nullptr;
    // Asks the library which mode was really opened, rather than trusting the page's form.
    QCOMPARE(vmxclient_getCurrentCaptureMode(h, &mode), 0u);
    QCOMPARE(QByteArray(mode), QByteArrayLiteral("file"));
    vmxclient_freeMemory(mode);
    page.form()->vadControl->setTestActive(false);
    // An id of 0 is the page's sign that the handler is gone.
    QCOMPARE(page.testHandlerId(), 0u);
}

// The levels are the two ends of the range, so the bursts are clearly above or below the
// threshold. The last two rows show that the level does not matter there: at -50 push-to-talk
// stays silent as no key is held, and at +50 continuous transmission is heard as detection is off.
void TestCaptureVoiceTest::playedBack_data() {
    QTest::addColumn<QString>("pre");
    QTest::addColumn<float>("level");
    QTest::addColumn<bool>("heard");
    QTest::newRow("voice activation at -50") << "vad=true" << -50.0f << true;
    QTest::newRow("voice activation at +50") << "vad=true" << 50.0f << false;
    QTest::newRow("push-to-talk, key not held") << "vad=false" << -50.0f << false;
    QTest::newRow("continuous") << "vad=false\ncontinous_transmission=true" << 50.0f << true;
}

void TestCaptureVoiceTest::playedBack() {
    QFETCH(QString, pre);
    QFETCH(float, level);
    QFETCH(bool, heard);
    // Each row writes a file of its own, for example "out_push-to-talk,_key_not_held.wav". With a
    // shared name playedPeak() could find the complete file of the previous row and return at
    // once.
    const QString out = m_files.filePath(QStringLiteral("out_%1.wav").arg(QTest::currentDataTag()).replace(' ', '_'));
    // Noise reduction and gain control are off, so neither changes the loudness of the bursts and
    // only the gate decides what is heard.
    storeProfiles(pre + QStringLiteral("\ndenoise=false\nagc=false\nvoiceactivation_level=") +
                      QString::number(double(level)),
                  out);
    CaptureSoundSetupDialog page(nullptr, m_tabs.get(), nullptr);
    page.form()->vadControl->setTestActive(true);
    QVERIFY(page.testHandlerId() != 0);
    // Measured while the test is still running, because the playback needs both devices open until
    // its last frame is written.
    const int loudest = playedPeak(out);
    page.form()->vadControl->setTestActive(false);
    // Has to come before the loudness checks: the -1 of a timeout is below 100 and would pass as
    // silence.
    QVERIFY2(loudest >= 0, "the playback did not write its frames");
    // -20 dBFS bursts are 3277 at their peak; the codec keeps them well
    // above a few hundred, and a closed gate writes silence.
    if (heard) QVERIFY2(loudest > 800, qPrintable(QString::number(loudest)));
    else QVERIFY2(loudest < 100, qPrintable(QString::number(loudest)));
}

void TestCaptureVoiceTest::liveEditsReachTheTest() {
    storeProfiles(QStringLiteral("vad=true\ndenoise=false\nagc=false\nvoiceactivation_level=-12"),
                  m_files.filePath(QStringLiteral("live.wav")));
    CaptureSoundSetupDialog page(nullptr, m_tabs.get(), nullptr);
    Ui::captureSoundSetupDialog* ui = page.form();
    ui->vadControl->setTestActive(true);
    // Kept to show at the end that the edits reached this same handler and did not start a new
    // test.
    const uint64 h = page.testHandlerId();
    ui->denoisecheckBox->setChecked(true);
    QCOMPARE(configValue(h, "denoise"), QStringLiteral("true"));
    ui->vadControl->setVadLevel(-31.5f);
    // The page passes the level on when it gets this signal, so the test emits it in place of the
    // user moving the slider.
    emit ui->vadControl->vadChanged();
    QCOMPARE(configValue(h, "voiceactivation_level").toDouble(), -31.5);
    // Switching to push-to-talk closes the gate at once.
    ui->radioButtonPTT->setChecked(true);
    QCOMPARE(configValue(h, "vad"), QStringLiteral("false"));
    QCOMPARE(inputDeactivated(h), 1);
    // Another mode: the test reopens in that mode with its default device.
    QComboBox* modes = ui->captureModeComboBox;
    modes->setCurrentIndex(0);
    // QComboBox emits activated only for a choice made by the user, not for setCurrentIndex(), so
    // the signal is sent by hand.
    emit modes->activated(0);
    QVERIFY(!page.captureDeviceFailed());
    // Changing the mode reopens the capture device on the existing handler, so the id stays the
    // same.
    QCOMPARE(page.testHandlerId(), h);
    ui->vadControl->setTestActive(false);
}

// The key name is an image tag whose source is a named pipe. If the label took it for markup,
// painting it would try to open the pipe.
void TestCaptureVoiceTest::hotkeyTextIsText() {
    // An input device names its own keys: a name that is markup stays text
    // on the message line, and nothing it names is read.
    storeProfiles(QStringLiteral("vad=false"), m_files.filePath(QStringLiteral("keys.wav")));
    db()->setValue(QStringLiteral("Hotkeys"), QStringLiteral("DefaultHotkeysProfile"), QStringLiteral("Keys"));
    // Action_Profile names the capture profile under test, so the hotkey counts as its
    // push-to-talk key and its name appears in the message.
    db()->setValue(QStringLiteral("Hotkeys"), QStringLiteral("Hotkeys/Keys"),
                   QStringLiteral("Event_Type=0\nEvent_EventIdentifier={k}\nEvent_Key1=<img src=FIFO>\nAction_Type=320\n"
                                  "Action_Mode=Activate\nAction_Auto=true\nAction_Profile=Default\nZZZ=---ENDMARKER---"));
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("FIFO"));
    QCOMPARE(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    const QString before = QDir::currentPath();
    // The image source is a relative name, so the current directory has to be the one that holds
    // the pipe.
    QVERIFY(QDir::setCurrent(dir.path()));
    {
        CaptureSoundSetupDialog page(nullptr, m_tabs.get(), nullptr);
        page.resize(500, 500);
        page.form()->vadControl->setTestActive(true);
        QLabel* line = page.form()->vadControl->messageLabel();
        // Only the strong tags around the key are markup. The key's own angle brackets arrive
        // escaped.
        QCOMPARE(line->text(), QStringLiteral("Press <strong>&lt;img src=FIFO&gt;</strong> to talk."));
        // Renders the page without showing it. Text has to be laid out and painted before an image
        // in it would be loaded.
        page.grab();
        page.form()->vadControl->setTestActive(false);
    }
    // No one opened the FIFO to read it: a writer finds no reader.
    const int fd = ::open(fifo.toLocal8Bit().constData(), O_WRONLY | O_NONBLOCK);
    // Saved at once, because closing the descriptor or changing the directory below may overwrite
    // errno.
    const int err = errno;
    if (fd >= 0) ::close(fd);
    // The directory is restored before the comparisons, since a failing one leaves the function
    // immediately.
    QDir::setCurrent(before);
    QCOMPARE(fd, -1);
    // POSIX gives ENXIO when a pipe without a reader is opened for writing only and without
    // blocking. O_NONBLOCK also keeps the call from waiting for a reader.
    QCOMPARE(err, ENXIO);
}

void TestCaptureVoiceTest::endedByApplyAndDestruction() {
    storeProfiles(QStringLiteral("vad=true"), m_files.filePath(QStringLiteral("end.wav")));
    // Created outside the page's block, so it also records what is logged while the page is
    // destroyed.
    LogRecorder log;
    uint64 h = 0;
    {
        CaptureSoundSetupDialog page(nullptr, m_tabs.get(), nullptr);
        page.form()->vadControl->setTestActive(true);
        QVERIFY(page.testHandlerId() != 0);
        // Nothing was edited, yet applying ends the test: the handler goes and the control
        // switches back.
        page.apply();
        QCOMPARE(page.testHandlerId(), 0u);
        QVERIFY(!page.form()->vadControl->isTestActive());
        // Started a second time so that the page is destroyed with a test running, the other way
        // for a test to end.
        page.form()->vadControl->setTestActive(true);
        h = page.testHandlerId();
        QVERIFY(h != 0);
    }
    // The page's end destroyed the test handler.
    char* mode = nullptr;
    // The library refusing the id proves that the handler itself is gone, not just the page's note
    // of it.
    QVERIFY(vmxclient_getCurrentCaptureMode(h, &mode) != 0u);
    // Only errors on the page's own log channel count; errors from other channels are let through.
    for (const LogLine& l : log.lines) QVERIFY2(l.level != LogLevel_ERROR || l.channel != QLatin1String("CapSoundSet"), qPrintable(l.text));
}

// The message depends on the transmission mode, and only push-to-talk without a key is an error.
// That row relies on storeProfiles() having emptied the hotkey table.
void TestCaptureVoiceTest::messages_data() {
    QTest::addColumn<QString>("pre");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("error");
    QTest::newRow("voice activation") << "vad=true" << "Speak clearly and adjust the voice level." << false;
    QTest::newRow("continuous") << "vad=false\ncontinous_transmission=true" << "Continuous transmission - just talk."
                                << false;
    QTest::newRow("push-to-talk without a hotkey") << "vad=false" << "Please define a Hotkey." << true;
}

void TestCaptureVoiceTest::messages() {
    QFETCH(QString, pre);
    QFETCH(QString, text);
    QFETCH(bool, error);
    storeProfiles(pre, m_files.filePath(QStringLiteral("messages.wav")));
    CaptureSoundSetupDialog page(nullptr, m_tabs.get(), nullptr);
    QLabel* line = page.form()->vadControl->messageLabel();
    QCOMPARE(line->text(), QString());  // no test: nothing to say
    page.form()->vadControl->setTestActive(true);
    QCOMPARE(line->text(), text);
    // An error is told apart by colour alone: red text for it, black for a plain hint.
    QCOMPARE(line->palette().color(QPalette::WindowText), error ? QColor(Qt::red) : QColor(Qt::black));
    page.form()->vadControl->setTestActive(false);
    QCOMPARE(line->text(), QString());
}

void TestCaptureVoiceTest::switchingProfileAsks() {
    storeProfiles(QStringLiteral("vad=true"), m_files.filePath(QStringLiteral("switch.wav")));
    db()->setValue(kProfiles, QStringLiteral("Capture/Other"), QStringLiteral("Mode=\nDevice=\nDeviceDisplayName="));
    // Other is stored as push-to-talk while Default uses voice activation, so the radio button
    // checked at the end shows which profile the form holds.
    db()->setValue(kProfiles, QStringLiteral("Capture/Other/PreProcessing"), QStringLiteral("vad=false"));
    CaptureSoundSetupDialog page(nullptr, m_tabs.get(), nullptr);
    Ui::captureSoundSetupDialog* ui = page.form();
    ProfileManager* list = ui->profileManager;
    QCOMPARE(list->currentProfile(), QStringLiteral("Default"));
    ui->vadControl->setTestActive(true);
    const uint64 h = page.testHandlerId();
    QVERIFY(h != 0);
    // The edit makes the switch raise a question of its own besides the one about the running
    // test.
    ui->denoisecheckBox->setChecked(!ui->denoisecheckBox->isChecked());  // an unapplied edit
    {
        // No: 10 ms later the list shows the tested profile again, the test
        // and the edit are kept.
        QueuedPrompts prompts;
        // The answers are used in order: Discard for the unapplied edit, then No for the running
        // test.
        prompts.answers = {QMessageBox::Discard, QMessageBox::No};
        list->setCurrentRow(1);
        // Only the last question is checked in detail, so the test does not depend on how many
        // come before it.
        QVERIFY(prompts.asked.size() >= 1);
        QCOMPARE(prompts.asked.last().first, QStringLiteral("Voice Test is still active..."));
        QCOMPARE(prompts.icons.size(), prompts.asked.size());
        QCOMPARE(prompts.icons.last(), QMessageBox::Warning);
        // The list jumps back with a delay, after the selection change has finished, so the check
        // has to keep trying.
        QTRY_COMPARE_WITH_TIMEOUT(list->currentProfile(), QStringLiteral("Default"), 5000);
        QCOMPARE(page.currentProfileName(), QStringLiteral("Default"));
        QCOMPARE(page.testHandlerId(), h);
        // The No outweighs the earlier Discard: the edit is still in the form.
        QVERIFY(page.hasChanged());
        // Repainting is held back while the list returns to its row. Left off, the list would stay
        // frozen on screen.
        QVERIFY(list->listWidget()->updatesEnabled());
    }
    {
        // Yes: the test ends and the other profile is shown.
        QueuedPrompts prompts;
        prompts.answers = {QMessageBox::Discard, QMessageBox::Yes};
        list->setCurrentRow(1);
        QCOMPARE(prompts.asked.last().first, QStringLiteral("Voice Test is still active..."));
        QCOMPARE(prompts.icons.size(), prompts.asked.size());
        QCOMPARE(prompts.icons.last(), QMessageBox::Warning);
        // The test has ended by the time setCurrentRow() returns; unlike the refusal, this path
        // needs no wait.
        QCOMPARE(page.testHandlerId(), 0u);
        QCOMPARE(page.currentProfileName(), QStringLiteral("Other"));
        QVERIFY(ui->radioButtonPTT->isChecked());
    }
}

// The tested profile renamed, then a switch to another profile refused: the
// list goes back to the renamed profile (it stayed on the other one, and
// Apply then wrote the tested form into it).
void TestCaptureVoiceTest::renamedProfileIsFoundAgain() {
    storeProfiles(QStringLiteral("vad=true"), m_files.filePath(QStringLiteral("rename.wav")));
    db()->setValue(kProfiles, QStringLiteral("Capture/Other"), QStringLiteral("Mode=\nDevice=\nDeviceDisplayName="));
    db()->setValue(kProfiles, QStringLiteral("Capture/Other/PreProcessing"), QStringLiteral("vad=false"));
    CaptureSoundSetupDialog page(nullptr, m_tabs.get(), nullptr);
    Ui::captureSoundSetupDialog* ui = page.form();
    ProfileManager* list = ui->profileManager;
    QCOMPARE(list->currentProfile(), QStringLiteral("Default"));
    ui->vadControl->setTestActive(true);
    const uint64 h = page.testHandlerId();
    QVERIFY(h != 0);
    // Renames the tested profile in the list only, so the new name is not in the settings until
    // apply(). Finding the way back by the old name would fail.
    list->item(0)->setText(QStringLiteral("Renamed"));
    QueuedPrompts prompts;
    // One answer is enough here: the form has no unapplied edit, so only the question about the
    // test is asked.
    prompts.answers = {QMessageBox::No};
    list->setCurrentRow(1);
    QCOMPARE(prompts.asked.size(), 1);
    QCOMPARE(prompts.asked.first().first, QStringLiteral("Voice Test is still active..."));
    // Updates being enabled again is the sign that the delayed return to the tested profile is
    // over.
    QTRY_COMPARE_WITH_TIMEOUT(list->listWidget()->updatesEnabled(), true, 5000);
    QCOMPARE(list->currentProfile(), QStringLiteral("Renamed"));
    QCOMPARE(page.testHandlerId(), h);
    // Writes the form into the profile the list shows. Other must keep its vad=false, and the
    // tested vad=true must land under the new name.
    page.apply();
    QCOMPARE(db()->getValue(kProfiles, QStringLiteral("Capture/Other/PreProcessing")).toString(), QStringLiteral("vad=false"));
    QVERIFY(db()->getValue(kProfiles, QStringLiteral("Capture/Renamed/PreProcessing")).toString().contains(
        QStringLiteral("vad=true")));
}

// confirmStopVoiceTest() returns whether the page may be left. Its argument chooses the silent
// form, which ends the test without asking.
void TestCaptureVoiceTest::leavingThePageAsks() {
    storeProfiles(QStringLiteral("vad=true"), m_files.filePath(QStringLiteral("leave.wav")));
    CaptureSoundSetupDialog page(nullptr, m_tabs.get(), nullptr);
    QSignalSpy applied(&page, &CaptureSoundSetupDialog::captureProfileChanged);
    QVERIFY(page.confirmStopVoiceTest(false));  // no test: nothing asked
    page.form()->vadControl->setTestActive(true);
    QueuedPrompts prompts;
    prompts.answers = {QMessageBox::No, QMessageBox::Yes};
    // After No the caller has to stay on the page: the test runs on and no profile change is
    // announced.
    QVERIFY(!page.confirmStopVoiceTest(false));
    QVERIFY(page.testHandlerId() != 0);
    QCOMPARE(applied.count(), 0);
    QVERIFY(page.confirmStopVoiceTest(false));
    QCOMPARE(page.testHandlerId(), 0u);
    // Ending the test announces the profile once, by its name, although nothing was applied.
    QCOMPARE(applied.count(), 1);
    QCOMPARE(applied.first().first().toString(), QStringLiteral("Default"));
    QCOMPARE(prompts.asked.size(), 2);
    // The question belongs to the page itself, not to an inner widget.
    QCOMPARE(prompts.parents.first(), &page);
    QCOMPARE(prompts.icons, (QList<QMessageBox::Icon>{QMessageBox::Warning, QMessageBox::Warning}));
    // Silent: no question.
    page.form()->vadControl->setTestActive(true);
    QVERIFY(page.confirmStopVoiceTest(true));
    QCOMPARE(prompts.asked.size(), 2);
    QCOMPARE(page.testHandlerId(), 0u);
}

void TestCaptureVoiceTest::anotherTabsDeviceEndsTheTest() {
    storeProfiles(QStringLiteral("vad=true"), m_files.filePath(QStringLiteral("tab.wav")));
    CaptureSoundSetupDialog page(nullptr, m_tabs.get(), nullptr);
    QSignalSpy applied(&page, &CaptureSoundSetupDialog::captureProfileChanged);
    // Called directly while no test runs, to show that the event is then ignored and nothing is
    // announced.
    page.onCaptureDeviceActivated(nullptr);  // no test: nothing
    QCOMPARE(applied.count(), 0);
    page.form()->vadControl->setTestActive(true);
    QVERIFY(page.testHandlerId() != 0);
    // Sent by the tab manager this time, so the connection the page made to it is tested along
    // with the reaction.
    emit m_tabs->captureDeviceActivated(nullptr);
    QCOMPARE(page.testHandlerId(), 0u);
    QVERIFY(!page.form()->vadControl->isTestActive());
    // Ending the test this way announces the profile too, exactly once.
    QCOMPARE(applied.count(), 1);
}

void TestCaptureVoiceTest::closedTabCannotTakeItBack() {
    // The tab whose capture device was active closed while the test ran:
    // giving the device back fails, which is only worth an INFO line.
    storeProfiles(QStringLiteral("vad=true"), m_files.filePath(QStringLiteral("closed.wav")));
    // A bare connection handler stands in for a tab, so no server is needed.
    const uint64 gone = EvtConverter::spawnServerConnectionHandler();
    QVERIFY(gone != 0);
    // Tells the manager that this handler holds the capture device, which makes it the one to get
    // the device back after the test. It must happen before the test starts.
    m_tabs->onCaptureDeviceActivated(gone);
    CaptureSoundSetupDialog page(nullptr, m_tabs.get(), nullptr);
    page.form()->vadControl->setTestActive(true);
    QVERIFY(page.testHandlerId() != 0);
    // Destroyed while the test runs, so the remembered id is stale when the device is to be
    // returned.
    EvtConverter::destroyServerConnectionHandler(gone);
    // Created only now, so it records the lines of ending the test and not those of the setup.
    LogRecorder log;
    page.form()->vadControl->setTestActive(false);
    QVERIFY(log.has(QStringLiteral("Could not reactivate capture device after VAD voice test: "), LogLevel_INFO));
    // No channel is exempt here: a tab that has gone away must not cause an error line anywhere.
    for (const LogLine& l : log.lines) QVERIFY2(l.level != LogLevel_ERROR, qPrintable(l.text));
}

QTEST_MAIN(TestCaptureVoiceTest)
#include "tst_capturevoicetest.moc"
