// The Capture page under a private X server: the voice test in push-to-talk
// follows the default hotkey profile's key sent through XTest (the key down
// opens the gate and the bursts reach the played-back WAV, the key up
// closes it), and the page and the level meter drawn as pictures
// (build/screenshots/capture_page.png, vad_meter.png) with the pixels that
// matter checked.
#define CAPTURETEST_REAL_TIME
#include <QDir>
#include <QImage>
#include <QRadioButton>
#include <QtTest>

#include "capturetestsupport.h"
#include "hotkeys/keybindingsmanager.h"
#include "hotkeys/serverviewhotkeys.h"
#include "hotkeys/setup/hotkeyenvironment.h"
#include "serverview/seams/serverviewseams.h"
#include "servertabs/serverviewmanager.h"
#include "soundsetup/capturesoundsetup.h"
#include "soundsetup/soundtesthotkeys.h"
#include "soundsetup/vadcontrol.h"
#include "soundsetup/vaddisplay.h"
#include "ui_capturesoundsetup.h"

// Last: the X11 headers define names Qt's headers use.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

using namespace capturetest;

namespace {
const QString kProfiles = QStringLiteral("Profiles");
// Index of the self variable behind inputDeactivated(). The tests read 1 from it while the gate is
// shut and 0 while it is open.
constexpr uint64 kInputDeactivated = 10;
// Four times kRate. The same count is the length given to the file playback device, the amount
// keyOpensTheGate() waits for and the range it searches for a peak, so the three must stay equal.
constexpr int kOutFrames = kRate * 4;
SettingsDatabase* db() { return SettingsDatabase::instance(); }

// The result code is ignored: if the query writes nothing, -1 comes back, which equals neither
// state, so a comparison with 0 or 1 fails instead of passing by chance.
int inputDeactivated(uint64 handler) {
    int value = -1;
    vmxclient_getClientSelfVariableAsInt(handler, kInputDeactivated, &value);
    return value;
}

// Falls back to the working directory when VMX_BINARY_DIR is unset. mkpath() also creates missing
// parents and accepts a folder that is already there, so both picture tests can call this.
QString shotFolder() {
    const QString folder = qEnvironmentVariable("VMX_BINARY_DIR", QDir::currentPath()) + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    return folder;
}

// F1 down activates push-to-talk, F1 up deactivates it.
QString f1Hotkeys() {
    QString text;
    // Builds one record per key direction. The first pass gives Event_Mode=Down,
    // Action_Mode=Activate and the identifier {d}, the second gives Up, Deactivate and {u}. The
    // placeholders are filled by number, not by place in the text: %3 stands before %2 but still
    // takes the third argument.
    for (const auto& [event, action, id] : {std::tuple{"Down", "Activate", "{d}"}, std::tuple{"Up", "Deactivate", "{u}"}})
        text += QStringLiteral("Event_Type=1\nEvent_Mode=%1\nEvent_KeyIdentifier1=Keyboard112\nEvent_Key1=F1\n"
                               "Event_EventIdentifier=%3\nAction_Type=320\nAction_Mode=%2\nAction_Auto=true\n"
                               "Action_Profile=Default\nZZZ=---ENDMARKER---\n")
                    .arg(QLatin1String(event), QLatin1String(action), QLatin1String(id));
    return text;
}
}  // namespace

// The window, the key manager and the tabs are built once and shared. Each page test stores its
// profiles first and constructs its page afterwards, because the page shows what it finds in the
// settings at that moment.
class TestCaptureXvfb : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void keyOpensTheGate();
    void pagePicture();
    void meterPicture();

private:
    // A key symbol has to be turned into the server's own keycode first, as XTest takes keycodes.
    // XSync then flushes the request and waits until the server has handled it; without it the
    // event could stay in this connection's output buffer.
    void key(KeySym sym, bool down) {
        XTestFakeKeyEvent(m_dpy, XKeysymToKeycode(m_dpy, sym), down ? True : False, 0);
        XSync(m_dpy, False);
    }
    // Empties both tables before writing, so nothing an earlier test stored or overrode stays
    // behind. Call it before a page is constructed.
    void storeProfiles(const QString& out) {
        for (const QString& table : {kProfiles, QStringLiteral("Hotkeys")})
            for (const QString& k : db()->getKeys(table)) db()->remove(table, k);
        db()->setValue(kProfiles, QStringLiteral("Capture/Default"),
                       QStringLiteral("Mode=file\nDevice=") + Process::get().captureId +
                           QStringLiteral("\nDeviceDisplayName=File capture"));
        // With vad and continous_transmission both false the page comes up in push-to-talk, which
        // keyOpensTheGate() checks before anything else.
        db()->setValue(kProfiles, QStringLiteral("Capture/Default/PreProcessing"),
                       QStringLiteral("vad=false\ncontinous_transmission=false\ndelay_ptt=false\ndenoise=false\nagc=false"));
        db()->setValue(kProfiles, QStringLiteral("DefaultCaptureProfile"), QStringLiteral("Default"));
        // The device string carries the target file and its length, so what the voice test plays
        // ends up as samples the test can read back.
        db()->setValue(kProfiles, QStringLiteral("Playback/Default"),
                       QStringLiteral("Mode=file\nDevice=play;channels=1;frames=%1;file=%2").arg(kOutFrames).arg(out));
        db()->setValue(kProfiles, QStringLiteral("DefaultPlaybackProfile"), QStringLiteral("Default"));
        db()->setValue(QStringLiteral("Hotkeys"), QStringLiteral("DefaultHotkeysProfile"), QStringLiteral("Keys"));
        db()->setValue(QStringLiteral("Hotkeys"), QStringLiteral("Hotkeys/Keys"), f1Hotkeys());
    }

    // The test's own connection, used for sending keys. It stays null if the display can't be
    // opened, hence the check before closing it.
    Display* m_dpy = nullptr;
    std::unique_ptr<QWidget> m_window;
    KeyBindingsManager* m_manager = nullptr;  // owned by m_window
    std::unique_ptr<servertabs::ServerViewManager> m_tabs;
    QTemporaryDir m_files;
};

void TestCaptureXvfb::initTestCase() {
    Process::get();
    m_dpy = XOpenDisplay(nullptr);
    QVERIFY2(m_dpy, "the test runs under its own X server");
    KeyBindingsManager::setHotkeysDisabled(false);
    m_window = std::make_unique<QWidget>();
    // The window is the parent and deletes the manager, so nothing else may delete it.
    m_manager = new KeyBindingsManager(m_window.get());
    QVERIFY2(m_manager->inputManager(), "the X11 backend starts on the private server");
    m_manager->start();
    // The lambda looks the window up at each call, and cleanupTestCase() takes the locator away
    // before the window goes.
    hotkeyenv::setMainWindowLocator([this] { return m_window.get(); });
    // The tabs' rebuild of the bindings reaches this manager.
    KeyBindingsManager* manager = m_manager;
    // The callback holds a plain pointer, so bindings may be pushed through it only while
    // m_window, the manager's owner, is alive.
    ServerViewSeams::current().hotkeys =
        std::make_shared<ServerViewHotkeys>([manager](const ServerViewHotkeys::Bindings& pairs) { manager->setKeyBindings(pairs); });
    m_tabs = std::make_unique<servertabs::ServerViewManager>(nullptr, nullptr);
    // Joins the voice test's key set to the tabs' hotkeys; this is how the F1 binding of a running
    // test gets to the manager.
    servertabs::ServerViewManager::setExtraHotkeySets(&soundtesthotkeys::active);
}

// Undone in dependency order: the tabs go first, since their rebuilds call into the manager, then
// the manager is stopped and waited for, and only then is the window that owns it destroyed. The
// null checks cover an initTestCase() that returned early at the display check.
void TestCaptureXvfb::cleanupTestCase() {
    servertabs::ServerViewManager::setExtraHotkeySets({});
    m_tabs.reset();
    if (m_manager) {
        m_manager->setKeyBindings({});
        m_manager->requestStop();
        m_manager->wait();
    }
    hotkeyenv::setMainWindowLocator({});
    m_window.reset();
    if (m_dpy) XCloseDisplay(m_dpy);
}

void TestCaptureXvfb::keyOpensTheGate() {
    const QString out = m_files.filePath(QStringLiteral("key.wav"));
    storeProfiles(out);
    CaptureSoundSetupDialog page(nullptr, m_tabs.get(), nullptr);
    QVERIFY(page.form()->radioButtonPTT->isChecked());
    QCOMPARE(page.form()->hotkeyPushButton->text(), QStringLiteral("F1"));
    page.form()->vadControl->setTestActive(true);
    // Read after the test was switched on, and kept in a local because all later gate checks query
    // this handler.
    const uint64 h = page.testHandlerId();
    QVERIFY(h != 0);
    QVERIFY(soundtesthotkeys::voiceTestSet() != nullptr);
    QCOMPARE(inputDeactivated(h), 1);
    QCOMPARE(page.form()->vadControl->messageLabel()->text(), QStringLiteral("Press <strong>F1</strong> to talk."));

    key(XK_F1, true);
    // The key press arrives asynchronously, so the state is polled with the event loop running,
    // for up to 10 seconds, rather than compared once.
    QTRY_COMPARE_WITH_TIMEOUT(inputDeactivated(h), 0, 10000);
    QVERIFY(page.form()->vadControl->isPttActive());
    // While the key is held the captured bursts are played back.
    QVERIFY(QTest::qWaitFor([&] { return readWavSamples(out).size() >= kOutFrames; }, 30000));
    key(XK_F1, false);
    QTRY_COMPARE_WITH_TIMEOUT(inputDeactivated(h), 1, 10000);
    QVERIFY(!page.form()->vadControl->isPttActive());
    // The wait above made sure that at least kOutFrames samples exist, so the whole range can be
    // searched. A silent file would have a peak of 0 and fail the limit of 800.
    const int loudest = peak(readWavSamples(out), 0, kOutFrames);
    QVERIFY2(loudest > 800, qPrintable(QString::number(loudest)));

    // Stopping the test has to withdraw its key set as well; the second key press below relies on
    // that.
    page.form()->vadControl->setTestActive(false);
    QCOMPARE(soundtesthotkeys::voiceTestSet(), nullptr);
    // Without the test's set the key reaches no control.
    key(XK_F1, true);
    key(XK_F1, false);
    QCoreApplication::processEvents();
    QVERIFY(!page.form()->vadControl->isPttActive());
}

void TestCaptureXvfb::pagePicture() {
    storeProfiles(m_files.filePath(QStringLiteral("pic.wav")));
    // Replaces the push-to-talk record storeProfiles() has just written, so it must come after
    // that call and before the page is built.
    db()->setValue(kProfiles, QStringLiteral("Capture/Default/PreProcessing"), QStringLiteral("vad=true\nvoiceactivation_level=-20"));
    // The reason advancedWidget is expected to be visible below.
    db()->setValue(QStringLiteral("Capture"), QStringLiteral("ShowAdvanced"), QStringLiteral("true"));
    CaptureSoundSetupDialog page(nullptr, m_tabs.get(), nullptr);
    page.resize(520, 520);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QVERIFY(page.form()->advancedWidget->isVisible());
    const QImage image = page.grab().toImage();
    QVERIFY(image.save(shotFolder() + QStringLiteral("/capture_page.png")));
    // The level marker sits at -20 dB on the meter: x = 40 of 120.
    VADDisplay* meter = page.form()->vadControl->display();
    // The picture is of the whole page, so the meter's corner is first converted to page
    // coordinates.
    const QPoint origin = meter->mapTo(&page, QPoint(0, 0));
    // The scale runs from -60 to +60 dB over 120 units. For -20 dB that is 40 / 120, a third of
    // the width: 120 pixels in on a meter 360 wide.
    const int x = origin.x() + qRound((-20.0 + 60.0) * meter->width() / 120.0);
    const int y = origin.y() + meter->height() * 60 / 110;
    bool dark = false;
    // Looks one column to either side as well, so rounding of the stem's position by a pixel does
    // not fail the test.
    for (int dx = -1; dx <= 1; ++dx) dark = dark || image.pixelColor(x + dx, y).lightness() < 60;
    QVERIFY2(dark, "the marker's stem is drawn at the stored level");
    page.hide();
}

void TestCaptureXvfb::meterPicture() {
    VADControl control;
    control.resize(360, 80);
    // Puts the marker at 10 + 60 = 70 of 120, clear of the place where the bar will end.
    control.setVadLevel(10.0f);
    control.show();
    QVERIFY(QTest::qWaitForWindowExposed(&control));
    VADDisplay* d = control.display();
    d->startMeter();
    // The picture is taken only once the smoothed level has settled at 0, because the sample
    // points below assume a bar that ends at 0 + 60 = 60 of 120.
    QTRY_COMPARE_WITH_TIMEOUT(d->smoothedLevel(), 0, 5000);
    const QImage image = d->grab().toImage();
    QVERIFY(image.save(shotFolder() + QStringLiteral("/vad_meter.png")));
    const int w = image.width();
    const int y = image.height() * 55 / 110;
    // The three points stand for -45, -3 and +5 dB (15, 57 and 65 of 120). The last lies between
    // the bar's end at 60 and the marker at 70, so it should hit neither.
    const QColor left = image.pixelColor(w * 15 / 120, y);
    const QColor nearEnd = image.pixelColor(w * 57 / 120, y);
    const QColor past = image.pixelColor(w * 65 / 120, y);
    // Red at the bar's left end, more green toward the marker at +10 dB
    // (x = 70 of 120), nothing past the bar's end at 0 dB (x = 60).
    QVERIFY2(left.red() > 150 && left.green() < 120, qPrintable(left.name()));
    QVERIFY2(nearEnd.green() > nearEnd.red(), qPrintable(nearEnd.name()));
    // Only a clear red or a clear green is refused, so the background may have any other colour.
    QVERIFY2(!(past.red() > 150 && past.green() < 120) && !(past.green() > 150 && past.red() < 100), qPrintable(past.name()));
    d->stopMeter();
}

QTEST_MAIN(TestCaptureXvfb)
#include "tst_capturexvfb.moc"
