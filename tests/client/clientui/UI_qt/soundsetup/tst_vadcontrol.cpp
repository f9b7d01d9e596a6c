// The voice activation control and its level meter offscreen: the sampling
// and smoothing, talk status, the mouse, the message line, the push-to-talk
// hotkey with its release delay on a real handler of the library, the
// painting into an image, and the meter on real audio from the file sound
// backend.
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include <vmxclient/vmxclient.h>
#include <vmxclient/vmxclient_sound.h>

#include "bridge/evtconverter.h"
#include "foundation/uilog.h"
#include "capturetestsupport.h"
#include "hotkeys/serverviewhotkeys.h"
#include "soundsetup/soundtesthotkeys.h"
#include "soundsetup/vadcontrol.h"
#include "soundsetup/vaddisplay.h"

using namespace capturetest;

namespace {
// Property index passed to the library's self-variable calls: 1 means the microphone input is
// switched off, 0 that it is open.
constexpr uint64 kInputDeactivated = 10;

// The value starts at -1, which is neither state, so a read that leaves it unset fails a
// comparison with 0 as well as with 1.
int inputDeactivated(uint64 handler) {
    int value = -1;
    vmxclient_getClientSelfVariableAsInt(handler, kInputDeactivated, &value);
    return value;
}

// A handler of the library with its JumpPad, never connected.
struct TestHandler {
    // An id of 0 means no handler was spawned, and the destructor then has nothing to destroy.
    // Declare this before the control that uses it, so that the control is destroyed first.
    uint64 id = EvtConverter::spawnServerConnectionHandler();
    ~TestHandler() {
        if (id != 0) EvtConverter::destroyServerConnectionHandler(id);
    }
};

// The three push-to-talk actions of a stored hotkey profile, held by the
// voice test's set.
struct PttActions {
    // The four pointers below point into this set and are never deleted here. They stay null if
    // the loaded profile has no matching record.
    ServerViewHotkeySet set;
    Action* activate = nullptr;
    Action* deactivate = nullptr;
    Action* toggle = nullptr;
    Action* other = nullptr;
    PttActions() {
        QString text;
        int n = 0;
        // Builds one record per mode, each closed by its end marker. The second pass, n = 2, gives
        // identifier {2}, key Keyboard66 and mode Deactivate.
        for (const char* mode : {"Activate", "Deactivate", "Toggle"}) {
            ++n;
            text += QStringLiteral("Event_Type=0\nEvent_EventIdentifier={%1}\nEvent_Key1=Keyboard%2\nAction_Type=320\n"
                                   "Action_Mode=%3\nZZZ=---ENDMARKER---\n")
                        .arg(n)
                        .arg(64 + n)
                        .arg(QLatin1String(mode));
        }
        // The fourth record also has the mode Toggle but another action type, 48, so it shows
        // whether the control looks at the type and not just at the mode.
        text += QStringLiteral("Event_Type=0\nEvent_EventIdentifier={9}\nEvent_Key1=Keyboard90\nAction_Type=48\n"
                               "Action_Mode=Toggle\nZZZ=---ENDMARKER---");
        // The profile has to be stored before loadProfile can read it by name. Each new instance
        // overwrites the same entry.
        SettingsDatabase::instance()->setValue(QStringLiteral("Hotkeys"), QStringLiteral("Hotkeys/Ptt"), text);
        set.loadProfile(QStringLiteral("Ptt"));
        // Actions are recognised by type and mode, not by position, so the order in which the set
        // returns its pairs does not matter. The type is checked first because two records share
        // the mode Toggle.
        for (const auto& pair : set.set().allPairs()) {
            const QString mode = pair.second->getValue(QStringLiteral("Mode")).toString();
            if (pair.second->getType() != 320) other = pair.second;
            else if (mode == QLatin1String("Activate")) activate = pair.second;
            else if (mode == QLatin1String("Deactivate")) deactivate = pair.second;
            else if (mode == QLatin1String("Toggle")) toggle = pair.second;
        }
        // Registers the set with the sound test hotkeys. Without this the control would ignore the
        // actions, as it reads only records that a registered set holds.
        soundtesthotkeys::setVoiceTestSet(&set);
    }
    // The destructor body runs before the members are destroyed, so the registration is gone
    // before the set it points to.
    ~PttActions() { soundtesthotkeys::setVoiceTestSet(nullptr); }
};

// Hands samples straight to the display. With the meter not started, the tests decide exactly how
// many samples arrive.
void feed(VADDisplay& d, std::initializer_list<int> samples) {
    for (int s : samples) d.addSample(s);
}

QColor pixelAt(const QImage& image, int x, int y) { return image.pixelColor(x, y); }
}  // namespace

// The tests build their own display or control, so no meter state carries over from one to the
// next. The library, the settings database and the registered hotkey set are shared by the whole
// process.
class TestVadControl : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { Process::get(); }

    void readings_data();
    void readings();
    void average();
    void fallWhileTalking();
    void peaksAfterFullWindow();
    void talkStatus_data();
    void talkStatus();
    void missingJumpPadLine();
    void mouse_data();
    void mouse();
    void messageModes();
    void pushToTalkActions();
    void releaseDelay_data();
    void releaseDelay();
    void modeSwitchReleasesAtOnce();
    void stopTurnsIconOff();
    void paintedBar();
    void meterOnRealAudio();
};

// A reading loses its fraction toward zero and is limited to -50..50. Rounding down instead would
// turn -37.9 into -38 and -0.5 into -1.
void TestVadControl::readings_data() {
    QTest::addColumn<float>("value");
    QTest::addColumn<int>("sample");
    QTest::newRow("-37.9") << -37.9f << -37;
    QTest::newRow("-60") << -60.0f << -50;
    QTest::newRow("75.2") << 75.2f << 50;
    QTest::newRow("-0.5") << -0.5f << 0;
    // NaN and infinity have no int value, and converting them directly is undefined in C++, so
    // both must be dealt with before the conversion.
    QTest::newRow("nan") << std::numeric_limits<float>::quiet_NaN() << 0;
    QTest::newRow("-inf") << -std::numeric_limits<float>::infinity() << -50;
}

void TestVadControl::readings() {
    // QFETCH needs exactly the column's type, which is why the rows above use float literals and
    // not doubles.
    QFETCH(float, value);
    QFETCH(int, sample);
    QCOMPARE(VADDisplay::sampleFromReading(value), sample);
}

void TestVadControl::average() {
    VADDisplay d;
    feed(d, {-20, -21});
    QCOMPARE(d.smoothedLevel(), -50);  // moves only every third sample
    feed(d, {-23});
    QCOMPARE(d.smoothedLevel(), -21);  // -64 / 3 truncated toward zero
    // The average of 80 lies above the scale, so the level stops at its upper end, 50.
    feed(d, {80, 80, 80});
    QCOMPARE(d.smoothedLevel(), 50);
}

// While someone talks, an average below -40 lowers the bar by a single unit per three samples
// instead of dropping it at once.
void TestVadControl::fallWhileTalking() {
    VADDisplay d;
    feed(d, {-10, -10, -10});
    QCOMPARE(d.smoothedLevel(), -10);
    d.onTalkStatusChange(1, 0, 0);
    QVERIFY(d.isTalking());
    // The average is -45, but the bar only goes from -10 to -11. The next quiet group takes it to
    // -12.
    feed(d, {-45, -45, -45});
    QCOMPARE(d.smoothedLevel(), -11);
    feed(d, {-50, -50, -50});
    QCOMPARE(d.smoothedLevel(), -12);
    feed(d, {-30, -30, -30});  // not below -40: taken as it is
    QCOMPARE(d.smoothedLevel(), -30);
    // With talking over, the same -45 that was held back before is taken at once.
    d.onTalkStatusChange(0, 0, 0);
    feed(d, {-45, -45, -45});
    QCOMPARE(d.smoothedLevel(), -45);
}

void TestVadControl::peaksAfterFullWindow() {
    VADDisplay d;
    // Each group of 20, -30, -30 averages to -13. 47 samples make 15 full groups and two samples
    // left over, one average short of a window, so both peaks keep their starting value.
    for (int i = 0; i < 47; ++i) d.addSample(i % 3 == 0 ? 20 : -30);
    QCOMPARE(d.peakMinimum(), -50);
    QCOMPARE(d.peakMaximum(), -50);
    d.addSample(-30);  // the 48th sample: 16 averages
    QCOMPARE(d.peakMinimum(), -13);  // (20 - 30 - 30) / 3 truncated
    QCOMPARE(d.peakMaximum(), -13);
    // Another 15 averages, the first 40 and the rest -40. The maximum stays at -13 because the
    // peaks change only when a window of 16 is complete, not with each average.
    for (int i = 0; i < 45; ++i) d.addSample(i < 3 ? 40 : -40);
    QCOMPARE(d.peakMaximum(), -13);
    // This group completes the second window, and both peaks are now taken from its averages
    // alone.
    for (int i = 0; i < 3; ++i) d.addSample(-40);
    QCOMPARE(d.peakMinimum(), -40);
    QCOMPARE(d.peakMaximum(), 40);
}

// Status 2 counts as talking under voice activation but not under push-to-talk, while status 1
// counts under push-to-talk too.
void TestVadControl::talkStatus_data() {
    QTest::addColumn<bool>("pushToTalk");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("talking");
    QTest::newRow("status 2, push-to-talk") << true << 2 << false;
    QTest::newRow("status 2, voice activation") << false << 2 << true;
    QTest::newRow("status 1, push-to-talk") << true << 1 << true;
    QTest::newRow("status 0") << false << 0 << false;
}

void TestVadControl::talkStatus() {
    QFETCH(bool, pushToTalk);
    QFETCH(int, status);
    QFETCH(bool, talking);
    VADDisplay d;
    d.setPushToTalk(pushToTalk);
    QSignalSpy toggles(&d, &VADDisplay::vadToggle);
    d.onTalkStatusChange(status, 0, 0);
    QCOMPARE(toggles.count(), 0);  // the meter is stopped: nothing to show
    d.startMeter();
    // The same status is sent again, now with the meter running. One signal is expected for status
    // 0 as well, so "not talking" is also reported.
    d.onTalkStatusChange(status, 0, 0);
    QCOMPARE(toggles.count(), 1);
    QCOMPARE(toggles.first().first().toBool(), talking);
    d.stopMeter();
}

// A connection without a JumpPad: the line is the plain text, on the
// empty channel, not wrapped as an assertion.
void TestVadControl::missingJumpPadLine() {
    QList<QPair<int, QPair<QString, QString>>> lines;
    // The observer writes into the local list by reference, so it must be removed before that list
    // goes out of scope.
    uilog::setObserverForTesting([&lines](int level, const QString& text, const QString& channel) {
        lines.append({level, {text, channel}});
    });
    uint64 bare = 0;  // a handler of the library alone: no JumpPad
    QCOMPARE(vmxclient_spawnNewServerConnectionHandler(0, &bare), 0u);
    VADDisplay d;
    // Attaching the handler is what makes the display look for its JumpPad and log the failure.
    d.setServerConnectionHandlerID(bare, false);
    // Removed before the handler is destroyed, so that whatever the library logs then is not
    // collected.
    uilog::setObserverForTesting({});
    vmxclient_destroyServerConnectionHandler(bare);
    int found = 0;
    for (const auto& line : lines) {
        // Any line that mentions the JumpPad must be exactly the plain text, so a wrapped form
        // fails here. Unrelated lines are skipped, and the plain one must appear exactly once.
        QVERIFY2(!line.second.first.contains(QLatin1String("JumpPad")) ||
                     line.second.first == QLatin1String("VADDisplay: Failed to get pointer to JumpPad"),
                 qPrintable(line.second.first));
        if (line.second.first != QLatin1String("VADDisplay: Failed to get pointer to JumpPad")) continue;
        ++found;
        QCOMPARE(line.first, int(LogLevel_ERROR));
        QCOMPARE(line.second.second, QString());
    }
    QCOMPARE(found, 1);
}

// In these rows the marker moves exactly where voice activation is enabled. Push-to-talk by itself
// does not decide it, as the second and third rows show.
void TestVadControl::mouse_data() {
    QTest::addColumn<bool>("pushToTalk");
    QTest::addColumn<bool>("continuous");
    QTest::addColumn<bool>("vadEnabled");
    QTest::addColumn<bool>("moves");
    QTest::newRow("voice activation") << false << false << true << true;
    QTest::newRow("push-to-talk with voice activation") << true << false << true << true;
    QTest::newRow("push-to-talk alone") << true << false << false << false;
    QTest::newRow("continuous") << false << true << false << false;
}

void TestVadControl::mouse() {
    QFETCH(bool, pushToTalk);
    QFETCH(bool, continuous);
    QFETCH(bool, vadEnabled);
    QFETCH(bool, moves);
    VADDisplay d;
    d.resize(240, 36);
    d.setPushToTalk(pushToTalk);
    d.setContinuousTransmission(continuous);
    d.setVadEnabled(vadEnabled);
    QSignalSpy changed(&d, &VADDisplay::vadChanged);
    // The left edge maps to 120 * 0 / 240 - 60 = -60, which is limited to -50. The right edge maps
    // to 60 and is limited to 50.
    QTest::mousePress(&d, Qt::LeftButton, {}, QPoint(0, 10));
    QCOMPARE(d.vadLevel(), moves ? -50.0f : 0.0f);
    QTest::mouseRelease(&d, Qt::LeftButton, {}, QPoint(0, 10));
    QTest::mousePress(&d, Qt::LeftButton, {}, QPoint(d.width(), 10));
    QCOMPARE(d.vadLevel(), moves ? 50.0f : 0.0f);
    QTest::mouseRelease(&d, Qt::LeftButton, {}, QPoint(d.width(), 10));
    QTest::mousePress(&d, Qt::LeftButton, {}, QPoint(150, 10));  // 120 * 150 / 240 - 60
    QCOMPARE(d.vadLevel(), moves ? 15.0f : 0.0f);
    // Three presses set three different levels, so a count of exactly three also shows that the
    // releases emit nothing.
    QCOMPARE(changed.count(), moves ? 3 : 0);
    // The marker's pen: black where it can be moved, else dark gray.
    QImage image(240, 110, QImage::Format_ARGB32);
    image.fill(Qt::white);
    d.resize(240, 110);
    d.render(&image);
    // At 240 pixels one unit is two pixels wide: level 15 puts the stem at x = 150, the untouched
    // level 0 at x = 120.
    const QColor stem = pixelAt(image, int((d.vadLevel() + 60) * 2), 60);
    // Black has lightness 0 and Qt's dark gray 128. The white background, at 255, fits neither
    // range, so a missing stem fails in every row.
    QVERIFY2(moves ? stem.lightness() < 40 : (stem.lightness() > 100 && stem.lightness() < 200),
             qPrintable(stem.name()));
}

void TestVadControl::messageModes() {
    VADControl control;
    QLabel* line = control.messageLabel();
    QCOMPARE(line->objectName(), QStringLiteral("VoiceTestLabel"));
    control.setMessageMode(4);
    QCOMPARE(line->text(), QString());  // no tested connection: always empty
    TestHandler handler;
    QVERIFY(handler.id != 0);
    control.setServerConnectionHandlerID(handler.id, false);
    // Mode 5 brings back a stored mode. The mode 4 requested before a connection was set left
    // nothing to bring back.
    control.setMessageMode(5);  // not continuous, nothing stored yet
    QCOMPARE(line->text(), QString());
    control.setMessageMode(2);
    QCOMPARE(line->text(), QStringLiteral("Speak clearly and adjust the voice level."));
    QCOMPARE(line->palette().color(QPalette::WindowText), QColor(Qt::black));
    // Mode 4 shows its error without replacing the stored mode 2, which is why mode 5 can return
    // to it below.
    control.setMessageMode(4);
    QCOMPARE(line->text(), QStringLiteral("Please define a Hotkey."));
    QCOMPARE(line->palette().color(QPalette::WindowText), QColor(Qt::red));
    control.setMessageMode(5);  // the stored mode comes back in black
    QCOMPARE(line->text(), QStringLiteral("Speak clearly and adjust the voice level."));
    QCOMPARE(line->palette().color(QPalette::WindowText), QColor(Qt::black));
    // The hotkey text goes into the sentence with its markup unchanged.
    control.setMessageMode(3, QStringLiteral("<strong>F1</strong>"));
    QCOMPARE(line->text(), QStringLiteral("Press <strong>F1</strong> to talk."));
    control.setMessageMode(1);
    QCOMPARE(line->text(), QStringLiteral("Error, could not open Capture Device."));
    QCOMPARE(line->palette().color(QPalette::WindowText), QColor(Qt::red));
    control.setContinuousTransmission(true);
    control.setMessageMode(2);
    QCOMPARE(line->text(), QStringLiteral("Continuous transmission - just talk."));
    // With true as second argument the control counts as having no tested connection, although the
    // handler id is the same. Mode 2, which gave a text a moment ago, now leaves the line empty.
    control.setServerConnectionHandlerID(handler.id, true);
    control.setMessageMode(2);
    QCOMPARE(line->text(), QString());
}

void TestVadControl::pushToTalkActions() {
    TestHandler handler;
    PttActions actions;
    // Checked first because everything below dereferences these pointers.
    QVERIFY(actions.activate && actions.deactivate && actions.toggle && actions.other);
    VADControl control;
    control.setServerConnectionHandlerID(handler.id, false);
    // The input is set to off explicitly, so that an action which wrongly took effect would show
    // as 0.
    vmxclient_setClientSelfVariableAsInt(handler.id, kInputDeactivated, 1);

    // Outside push-to-talk nothing acts.
    control.processAction(actions.activate, actions.activate->serial(), true);
    QCOMPARE(inputDeactivated(handler.id), 1);
    control.setPushToTalk(true);
    // A record no sound-test set holds (or with another serial) is not read.
    Action copy(*actions.activate);
    // The copy has the same contents and serial but another address. The next call has the right
    // address and a wrong serial. Both must match.
    control.processAction(&copy, copy.serial(), true);
    control.processAction(actions.activate, actions.activate->serial() + 1, true);
    QCOMPARE(inputDeactivated(handler.id), 1);
    control.processAction(actions.other, actions.other->serial(), true);
    QCOMPARE(inputDeactivated(handler.id), 1);

    control.processAction(actions.activate, actions.activate->serial(), true);
    QVERIFY(control.isPttActive());
    QCOMPARE(inputDeactivated(handler.id), 0);
    control.processAction(actions.deactivate, actions.deactivate->serial(), true);
    QVERIFY(!control.isPttActive());
    QCOMPARE(inputDeactivated(handler.id), 1);
    // Two toggles: on, then off again.
    control.processAction(actions.toggle, actions.toggle->serial(), true);
    QCOMPARE(inputDeactivated(handler.id), 0);
    control.processAction(actions.toggle, actions.toggle->serial(), true);
    QCOMPARE(inputDeactivated(handler.id), 1);
    // Without a tested connection the control does nothing.
    control.setServerConnectionHandlerID(handler.id, true);
    control.processAction(actions.activate, actions.activate->serial(), true);
    QCOMPARE(inputDeactivated(handler.id), 1);
}

// A release is delayed only if the option is on and the time is above zero. In the other rows the
// input goes off within the call.
void TestVadControl::releaseDelay_data() {
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("msecs");
    QTest::addColumn<bool>("delayed");
    QTest::newRow("off") << false << 500 << false;
    QTest::newRow("0 ms") << true << 0 << false;
    QTest::newRow("500 ms") << true << 500 << true;
}

void TestVadControl::releaseDelay() {
    QFETCH(bool, enabled);
    QFETCH(int, msecs);
    QFETCH(bool, delayed);
    TestHandler handler;
    PttActions actions;
    VADControl control;
    control.setServerConnectionHandlerID(handler.id, false);
    control.setPushToTalk(true);
    control.setPttDelay(enabled, msecs);
    control.processAction(actions.activate, actions.activate->serial(), true);
    control.processAction(actions.deactivate, actions.deactivate->serial(), true);
    QCOMPARE(control.isReleasePending(), delayed);
    // While the release is pending the input is still open, although the key is already up.
    QCOMPARE(inputDeactivated(handler.id), delayed ? 0 : 1);
    if (!delayed) return;
    // The delay's timer event switches the input off.
    QTRY_VERIFY_WITH_TIMEOUT(!control.isReleasePending(), 10000);
    QCOMPARE(inputDeactivated(handler.id), 1);
    // Pressed again within the delay: the input stays on when it ends.
    control.processAction(actions.activate, actions.activate->serial(), true);
    control.processAction(actions.deactivate, actions.deactivate->serial(), true);
    control.processAction(actions.activate, actions.activate->serial(), true);
    // The check has to wait until nothing is pending, because before that the input would be open
    // in any case.
    QTRY_VERIFY_WITH_TIMEOUT(!control.isReleasePending(), 10000);
    QCOMPARE(inputDeactivated(handler.id), 0);
}

void TestVadControl::modeSwitchReleasesAtOnce() {
    // Both ways out of push-to-talk are tried, each with a new handler and control, so the second
    // pass inherits nothing.
    for (bool toContinuous : {false, true}) {
        TestHandler handler;
        PttActions actions;
        VADControl control;
        control.setServerConnectionHandlerID(handler.id, false);
        control.setPushToTalk(true);
        // The delay is long and no events are processed before the checks, so a release that went
        // through the delay would still be pending and the input still open.
        control.setPttDelay(true, 3000);
        control.processAction(actions.activate, actions.activate->serial(), true);
        QCOMPARE(inputDeactivated(handler.id), 0);
        // No deactivate action is sent: leaving the mode must itself end the active push-to-talk.
        if (toContinuous) control.setContinuousTransmission(true);
        else control.setPushToTalk(false);
        QVERIFY(!control.isPttActive());
        QVERIFY(!control.isReleasePending());
        QCOMPARE(inputDeactivated(handler.id), 1);
    }
}

void TestVadControl::stopTurnsIconOff() {
    VADControl control;
    QSignalSpy activated(&control, &VADControl::vadActivated);
    QSignalSpy toggles(control.display(), &VADDisplay::vadToggle);
    control.setTestActive(true);
    QCOMPARE(control.testButton()->text(), QStringLiteral("Stop Test"));
    QVERIFY(control.talkIcon()->isEnabled());
    QVERIFY(control.display()->isMeterRunning());
    // Puts the display into talking, so that the last signal being false has to come from stopping
    // the test.
    control.display()->onTalkStatusChange(1, 0, 0);
    control.resetTest();
    QCOMPARE(control.testButton()->text(), QStringLiteral("Begin Test"));
    QVERIFY(!control.talkIcon()->isEnabled());
    QVERIFY(!control.display()->isMeterRunning());
    QCOMPARE(toggles.last().first().toBool(), false);
    // One signal for the start and one for the stop.
    QCOMPARE(activated.count(), 2);
    QCOMPARE(activated.last().first().toBool(), false);
    // A stopped meter stopped again still says "not talking".
    toggles.clear();
    control.display()->stopMeter();
    QCOMPARE(toggles.count(), 1);
    // Disabling the control ends its test.
    control.setTestActive(true);
    control.setEnabled(false);
    QVERIFY(!control.isTestActive());
}

void TestVadControl::paintedBar() {
    // Running without a tested connection: a steady 0 dB bar, red at its
    // left end, green up to the marker at x = (level + 60) * w / 120.
    VADDisplay d;
    d.resize(240, 110);
    // The marker is at (-10 + 60) * 240 / 120 = pixel 100, while the 0 dB bar ends at (0 + 60) * 2
    // = pixel 120.
    d.setVadLevel(-10.0f);
    d.startMeter();
    // The smoothed level starts at -50, so the running meter needs some time to reach 0 before the
    // painting is read.
    QTRY_COMPARE_WITH_TIMEOUT(d.smoothedLevel(), 0, 5000);
    QImage image(240, 110, QImage::Format_ARGB32);
    image.fill(Qt::white);
    d.render(&image);
    // At this size tick lines cross the row every 20 pixels. The columns read below avoid
    // multiples of 20, where a tick would hide the bar.
    const int y = 55;
    const QColor left = pixelAt(image, 30, y);   // logical 15
    const QColor marker = pixelAt(image, 96, y); // logical 48, just left of the marker at 50
    const QColor past = pixelAt(image, 110, y);  // logical 55: green beyond the marker
    const QColor outside = pixelAt(image, 130, y);  // logical 65: past the bar's end at 60
    QVERIFY2(left.red() > 150 && left.green() < 110, qPrintable(left.name()));
    QVERIFY2(marker.green() > 200 && marker.red() < 60, qPrintable(marker.name()));
    QVERIFY2(past.green() > 200 && past.red() < 40, qPrintable(past.name()));
    QVERIFY2(!(outside.green() > 150 && outside.red() < 100), qPrintable(outside.name()));
    d.stopMeter();
    // Painted into a new image, so nothing of the earlier bar can be left in the pixels.
    QImage stopped(240, 110, QImage::Format_ARGB32);
    stopped.fill(Qt::white);
    d.render(&stopped);
    QVERIFY2(pixelAt(stopped, 30, y).red() < 250 || pixelAt(stopped, 30, y).green() > 100, "no bar when stopped");
    // The condition that identified the red left end of the running bar must no longer hold.
    QVERIFY(!(pixelAt(stopped, 30, y).red() > 150 && pixelAt(stopped, 30, y).green() < 110));
}

void TestVadControl::meterOnRealAudio() {
    // The file backend paces this capture in real time: silence and bursts
    // of -20 dBFS a second each. The bar follows the loudness the same
    // handler reports.
    TestHandler handler;
    // The path is the last field of the device string. The string is kept in a named variable so
    // that constData stays valid during the call.
    const QByteArray device = "cap;period=480;file=" + Process::inWav().toUtf8();
    QCOMPARE(vmxclient_openCaptureDevice(handler.id, "file", device.constData()), 0u);
    VADControl control;
    control.setServerConnectionHandlerID(handler.id, false);
    control.setTestActive(true);
    VADDisplay* d = control.display();
    const auto reported = [&] {
        float v = 0;
        vmxclient_getPreProcessorInfoValueFloat(handler.id, "decibel_last_period", &v);
        return v;
    };
    // Two rounds make the bar rise and fall twice, so a level that moves once and then sticks does
    // not pass.
    for (int round = 0; round < 2; ++round) {
        // The bar must get above -35 for a burst and below -45 for silence. This leaves a gap
        // around -40, the value the handler's own reading is compared with.
        QTRY_VERIFY_WITH_TIMEOUT(d->smoothedLevel() > -35, 15000);
        QVERIFY2(reported() > -40, qPrintable(QString::number(reported())));
        QTRY_VERIFY_WITH_TIMEOUT(d->smoothedLevel() < -45, 15000);
        QVERIFY2(reported() < -40, qPrintable(QString::number(reported())));
    }
    // The test is stopped before the device is closed, and the control is detached while the
    // handler still exists.
    control.resetTest();
    vmxclient_closeCaptureDevice(handler.id);
    control.setServerConnectionHandlerID(handler.id, true);
}

// The macro supplies main with the application object that the widgets need. The test class is
// defined in this source file, so its moc output has to be included after it.
QTEST_MAIN(TestVadControl)
#include "tst_vadcontrol.moc"
