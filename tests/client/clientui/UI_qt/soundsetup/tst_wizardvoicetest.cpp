// The setup wizard on a private X server: the microphone test of page 3 on
// the library's file backend (capture from a WAV of silence and loud
// bursts, local playback into a WAV) in the real main window with the real
// hotkey thread. Voice activation at -50 lets the bursts through, at +50
// nothing; push-to-talk without its key passes nothing, and the key of the
// default hotkey profile, pressed through XTest, opens the gate. Then every
// page drawn as a picture (build/screenshots/wizard_0.png to wizard_6.png)
// with the pixels its texts fix: white headers on the banner, the red
// "[too short]", the transparent tip box.

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

#include "foundation/settings/settingsdatabase.h"
#include "foundation/uilog.h"
#include "hotkeys/hotkeyset.h"
#include "hotkeys/hotkeysprogram.h"
#include "hotkeys/keybindingsmanager.h"
#include "hotkeys/keybindingsservice.h"
#include "hotkeys/serverviewhotkeys.h"
#include "soundsetup/pttorvadtestmodepage.h"
#include "soundsetup/vadcontrol.h"
#include "wizardfixture.h"

// X11 last: its macros clash with Qt's headers.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

const QString kProfiles = QStringLiteral("Profiles");
// Output of one test: three seconds of 48 kHz stereo.
constexpr int kOutputFrames = 48000 * 3;

// The loudest sample of a finished 16-bit WAV; -1 while it is not complete.
int peakOf(const QString& path, qint64 frames) {
    QFile file(path);
    // A file that is not there yet counts as unfinished, not as an error, because runTest polls
    // this function while the device is still writing.
    if (!file.open(QIODevice::ReadOnly)) return -1;
    const QByteArray data = file.readAll();
    if (data.size() < 44 || data.mid(0, 4) != "RIFF") return -1;
    // WAV numbers are little-endian. Each byte goes through quint8 first, since a plain char may
    // be signed and would spill its sign bits into the upper byte.
    const quint16 channels = quint16(quint8(data[22]) | (quint8(data[23]) << 8));
    const quint32 declared =
        quint32(quint8(data[40])) | quint32(quint8(data[41])) << 8 | quint32(quint8(data[42])) << 16 |
        quint32(quint8(data[43])) << 24;
    // Two conditions make the file complete: the header announces enough sound, and that many
    // bytes are really there. For 144000 stereo frames the header must say at least 144000 * 2 * 2
    // = 576000 bytes, and the file must hold 576044. Data that is still growing, or a header whose
    // size is not filled in yet, gives -1.
    if (declared < quint32(frames * channels * 2) || data.size() < 44 + qint64(declared)) return -1;
    int peak = 0;
    for (qint64 i = 44; i + 1 < 44 + qint64(declared); i += 2) {
        // The bytes E0 2E become 0x2EE0, which is 12000. The absolute value is taken as an int
        // because 32768, the magnitude of the lowest sample, does not fit into qint16.
        const qint16 s = qint16(quint8(data[i]) | (quint8(data[i + 1]) << 8));
        peak = qMax(peak, qAbs(int(s)));
    }
    return peak;
}

bool isWhite(QRgb p) { return qRed(p) > 220 && qGreen(p) > 220 && qBlue(p) > 220; }
// The lead over red keeps white out: for 255, 255, 255 the second test asks 255 > 295 and fails,
// while 20, 60, 120 passes with 120 > 60.
bool isBannerBlue(QRgb p) { return qBlue(p) > 80 && qBlue(p) > qRed(p) + 40; }
bool isRed(QRgb p) { return qRed(p) > 150 && qGreen(p) < 90 && qBlue(p) < 90; }

int countPixels(const QImage& image, const QRect& area, bool (*test)(QRgb)) {
    int n = 0;
    // Clipping keeps image.pixel() within the picture. An area wholly outside gives an empty
    // rectangle, the loops do not run and the count is 0.
    const QRect r = area.intersected(image.rect());
    // The comparisons include the end because QRect::bottom() and right() name the last row and
    // column inside the rectangle, not the one after it.
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (test(image.pixel(x, y))) ++n;
    return n;
}

}  // namespace

// One window, one hotkey service and one X connection serve all tests; each test opens its own
// wizard, and cleanup() closes it again.
class TstWizardVoiceTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    // Qt Test calls this after every test function and after every data row, also when the test
    // failed halfway with the wizard still open.
    void cleanup();

    void voiceActivation_data();
    void voiceActivation();
    void pushToTalkWithoutTheKeyIsSilent();
    void pushToTalkKeyOpensTheGate();
    void pagesAsPictures();

private:
    // Opens the wizard from the menu and goes to the test page with the
    // given choice; null when that failed.
    PttOrVadTestModePage* openTestPage(bool voiceActivation);
    // Runs the test into a fresh output file until it is complete; its peak.
    int runTest(PttOrVadTestModePage* page, const QString& name, const std::function<void()>& whileRunning = {},
                const std::function<void()>& beforeStop = {});
    void key(KeySym sym, bool down) {
        XTestFakeKeyEvent(m_dpy, XKeysymToKeycode(m_dpy, sym), down ? True : False, 0);
        // XTest requests wait in the connection's buffer; without this round trip the key event
        // might not reach the server before the test goes on.
        XSync(m_dpy, False);
    }

    QTemporaryDir m_config;
    // Declared before the window and kept for the whole run, since the fixture's lambdas and the
    // prompts point into it.
    wizardfixture::Doubles m_doubles;
    std::shared_ptr<KeyBindingsService> m_hotkeys;
    QPointer<MainWindow> m_window;
    Display* m_dpy = nullptr;
};

void TstWizardVoiceTest::initTestCase() {
    QVERIFY(m_config.isValid());
    qputenv("VMX_CONFIG_DIR", QFile::encodeName(m_config.path() + QLatin1Char('/')));
    // A null name makes Xlib use DISPLAY. This connection belongs to the test and is separate from
    // the one Qt opens.
    m_dpy = XOpenDisplay(nullptr);
    QVERIFY2(m_dpy, "the test runs under its own X server");
    KeyBindingsManager::setHotkeysDisabled(false);
    // The interface's log lines help when a device does not open.
    uilog::setObserverForTesting([](int level, const QString& text, const QString&) {
        if (level <= LogLevel_WARNING) qInfo("log %d: %s", level, qPrintable(text));
    });
    SettingsDatabase* settings = SettingsDatabase::instance();
    // Not a first start: the test waits for its button.
    QFile secrets(m_config.filePath(QStringLiteral("vmxclientui_qt.secrets.conf")));
    QVERIFY(secrets.open(QIODevice::WriteOnly));
    secrets.close();
    const QString in = m_config.filePath(QStringLiteral("in.wav"));
    // Eight rounds of 400 ms silence and 400 ms tone plus a closing gap make 6.8 seconds, more
    // than the three seconds recorded, so the input does not run out first. The tone reaches
    // 12000, far above the 2000 the tests ask for.
    QVERIFY(wizardfixture::writeBurstWav(in, 8, 400, 400));
    settings->setValue(kProfiles, QStringLiteral("DefaultCaptureProfile"), QStringLiteral("Default"));
    settings->setValue(kProfiles, QStringLiteral("Capture/Default"),
                       QStringLiteral("Mode=file\nDevice=cap;period=480;file=") + in);
    settings->setValue(kProfiles, QStringLiteral("Capture/Default/PreProcessing"), QStringLiteral("vad=true"));
    settings->setValue(kProfiles, QStringLiteral("DefaultPlaybackProfile"), QStringLiteral("Default"));
    // Push-to-talk on F1 in the default hotkey profile.
    settings->setValue(QStringLiteral("Hotkeys"), QStringLiteral("DefaultHotkeysProfile"), QStringLiteral("Default"));
    HotkeySet set;
    // Push-to-talk needs a pair of bindings: pressing the key activates, releasing it deactivates.
    // With the first alone the gate would have nothing to close it.
    for (const auto& [eventMode, actionMode] :
         {std::pair{QStringLiteral("Down"), QStringLiteral("Activate")}, {QStringLiteral("Up"), QStringLiteral("Deactivate")}}) {
        auto* event = new Event(1);
        event->setValue(QStringLiteral("Mode"), eventMode);
        event->setValue(QStringLiteral("KeyIdentifier1"), QStringLiteral("Keyboard112"));
        event->setValue(QStringLiteral("Key1"), QStringLiteral("F1"));
        // Both events describe the same key, so each gets an identifier of its own.
        event->setValue(QStringLiteral("EventIdentifier"), QUuid::createUuid().toString());
        auto* action = new Action(320);
        action->setValue(QStringLiteral("Mode"), actionMode);
        action->setValue(QStringLiteral("Auto"), QStringLiteral("true"));
        action->setValue(QStringLiteral("Profile"), QStringLiteral("Default"));
        set.add(event, action);
    }
    // The profile has to be stored before the fixture runs, because the window factory below loads
    // the stored hotkeys.
    set.saveProfile(QStringLiteral("Default"));

    // The hotkey thread as the program installs it.
    m_hotkeys = std::make_shared<KeyBindingsService>();
    // The lambdas capture this shared pointer by value, so the service stays alive as long as any
    // of them is kept, independent of the test object.
    std::shared_ptr<KeyBindingsService> hotkeys = m_hotkeys;
    hotkeysprogram::install();
    m_window = wizardfixture::start(
        m_doubles,
        [hotkeys](MainWindowSeams& seams) {
            // The window and the server view must feed the same service; otherwise bindings set by
            // the server view would miss the hotkey thread that the key press is meant to reach.
            seams.keyBindings = hotkeys;
            ServerViewSeams::current().hotkeys = std::make_shared<ServerViewHotkeys>(
                [hotkeys](const ServerViewHotkeys::Bindings& pairs) { hotkeys->setKeyBindings(pairs); });
        },
        [hotkeys](QWidget* parent) -> MainWindowHost* {
            // Called from app->init(), after the seams are set. The stored hotkeys are prepared
            // before the window exists, and the service is attached before the window is handed
            // back.
            KeyBindingsService::prepareStoredHotkeys();
            auto* window = new MainWindow(parent);
            hotkeys->attachWindow(window);
            return window;
        });
    QVERIFY(m_window != nullptr);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
}

void TstWizardVoiceTest::cleanupTestCase() {
    // The window goes first, while the hotkey service and the doubles it uses still exist. If
    // startup failed the pointer is null and the delete does nothing.
    delete m_window.data();
    uilog::setObserverForTesting({});
    if (m_dpy) XCloseDisplay(m_dpy);
    DialogPrompts::setCurrent(nullptr);
    LinkOpener::resetToDefaults();
}

void TstWizardVoiceTest::cleanup() {
    QPointer<SetupWizard> open = SetupWizard::getSetupWizard();
    if (!open) return;
    open->reject();
    // Waiting for the object to vanish matters because getSetupWizard() finds the open wizard: the
    // next test could otherwise pick up the old one and start on the wrong page.
    QVERIFY(QTest::qWaitFor([&] { return open.isNull(); }, 10000));
}

PttOrVadTestModePage* TstWizardVoiceTest::openTestPage(bool voiceActivation) {
    m_window->onSetupWizard();
    SetupWizard* wizard = SetupWizard::getSetupWizard();
    if (wizard == nullptr) return nullptr;
    wizard->next();
    wizard->next();
    // Two steps lead from the start page past the nickname page. A wizard held up on the way is
    // reported as null here, before the radio button is looked for on the wrong page.
    if (wizard->currentId() != SetupWizard::PttOrVad) return nullptr;
    auto* radio = wizard->currentPage()->findChild<QRadioButton*>(voiceActivation ? QStringLiteral("vadRadioButton")
                                                                                    : QStringLiteral("pttRadioButton"));
    if (radio == nullptr) return nullptr;
    // A click goes through the same signals as a user's choice, which setChecked() would not fully
    // do.
    radio->click();
    wizard->next();
    return qobject_cast<PttOrVadTestModePage*>(wizard->currentPage());
}

// Failures come back as negative numbers: -1 when the file was not complete within 30 seconds, -2
// when no handler was started, -3 when the handler was still there after stopping. A caller that
// checks for silence must therefore also ask for peak >= 0.
int TstWizardVoiceTest::runTest(PttOrVadTestModePage* page, const QString& name,
                                const std::function<void()>& whileRunning, const std::function<void()>& beforeStop) {
    const QString out = m_config.filePath(name);
    // Written before the test is switched on, so the device opens with this run's file. Each run
    // needs a new name, because a finished file from an earlier run would satisfy the wait at
    // once.
    SettingsDatabase::instance()->setValue(
        kProfiles, QStringLiteral("Playback/Default"),
        QStringLiteral("Mode=file\nDeviceDisplayName=Test output\nDevice=play;frames=%1;file=%2")
            .arg(kOutputFrames)
            .arg(out));
    page->vadControl()->setTestActive(true);
    if (page->testHandlerId() == 0) return -2;
    if (whileRunning) whileRunning();
    // The condition stores its last reading here, so the value that ended the wait is the one
    // returned. Waiting this way also keeps the event loop running.
    int peak = -1;
    (void)QTest::qWaitFor([&] { return (peak = peakOf(out, kOutputFrames)) >= 0; }, 30000);
    if (peak < 0) qInfo("%s: %lld bytes", qPrintable(out), QFileInfo(out).size());
    // Runs even when the wait timed out, so a key pressed in whileRunning is released in that case
    // too. On the early return above, no key has been pressed yet.
    if (beforeStop) beforeStop();
    page->vadControl()->setTestActive(false);
    return page->testHandlerId() == 0 ? peak : -3;
}

void TstWizardVoiceTest::voiceActivation_data() {
    QTest::addColumn<float>("level");
    QTest::addColumn<bool>("heard");
    // The values carry the f suffix because the column is declared as float, and Qt Test insists
    // that the data and QFETCH use the declared type.
    QTest::newRow("-50: the bursts pass") << -50.0f << true;
    QTest::newRow("+50: nothing passes") << 50.0f << false;
}

void TstWizardVoiceTest::voiceActivation() {
    QFETCH(float, level);
    QFETCH(bool, heard);
    PttOrVadTestModePage* page = openTestPage(true);
    QVERIFY(page != nullptr);
    QVERIFY(page->testHandlerId() == 0);
    page->vadControl()->setVadLevel(level);
    // Adding 100 keeps the minus sign out of the name and the rows apart: -50 writes vad50.wav and
    // +50 writes vad150.wav.
    const int peak = runTest(page, QStringLiteral("vad%1.wav").arg(int(level) + 100));
    // Checked on its own first, since a failure code such as -2 would pass the "below 200" test as
    // if it were silence.
    QVERIFY2(peak >= 0, qPrintable(QString::number(peak)));
    if (heard)
        QVERIFY2(peak > 2000, qPrintable(QString::number(peak)));
    else
        QVERIFY2(peak < 200, qPrintable(QString::number(peak)));
}

void TstWizardVoiceTest::pushToTalkWithoutTheKeyIsSilent() {
    PttOrVadTestModePage* page = openTestPage(false);
    QVERIFY(page != nullptr);
    // The text comes from the Key1 value stored in initTestCase, so this also shows that the saved
    // profile was read back.
    QCOMPARE(SetupWizard::getSetupWizard()->pttHotkeyText(), QStringLiteral("F1"));
    QVERIFY(page->tipBox()->toPlainText().contains(QStringLiteral("press F1 to talk")));
    const int peak = runTest(page, QStringLiteral("ptt_silent.wav"));
    QVERIFY2(peak >= 0 && peak < 200, qPrintable(QString::number(peak)));
}

void TstWizardVoiceTest::pushToTalkKeyOpensTheGate() {
    PttOrVadTestModePage* page = openTestPage(false);
    QVERIFY(page != nullptr);
    // The wizard's set is the one the key bindings use meanwhile.
    QVERIFY(soundtesthotkeys::wizardSet() != nullptr);
    // The key goes down once the handler exists and comes up after the output is complete, so the
    // gate can be open while the bursts at 0.4, 1.2 and 2.0 seconds pass.
    const int peak = runTest(
        page, QStringLiteral("ptt_key.wav"), [this] { key(XK_F1, true); }, [this] { key(XK_F1, false); });
    QVERIFY2(peak > 2000, qPrintable(QString::number(peak)));
}

void TstWizardVoiceTest::pagesAsPictures() {
    const QString folder = qEnvironmentVariable("VMX_BINARY_DIR", QDir::currentPath()) + QStringLiteral("/screenshots");
    QVERIFY(QDir().mkpath(folder));
    m_window->onSetupWizard();
    SetupWizard* wizard = SetupWizard::getSetupWizard();
    QVERIFY(wizard != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(wizard));
    // Relies on the page ids running from 0 without gaps in the order next() visits them; the
    // comparison at the top of each round stops the test at the first page that differs.
    for (int id = 0; id <= SetupWizard::Ready; ++id) {
        QCOMPARE(wizard->currentId(), id);
        if (id == SetupWizard::Nickname) {
            auto* edit = wizard->currentPage()->findChild<QLineEdit*>(QStringLiteral("nicknameLineEdit"));
            // Two characters are few enough to bring up the "[too short]" label whose red is
            // counted below. A valid name replaces them before the wizard moves on.
            edit->setText(QStringLiteral("ab"));
        }
        // Lets pending layout and visibility changes take effect, so that the picture shows the
        // page as it now stands.
        QCoreApplication::processEvents();
        const QImage image = wizard->grab().toImage();
        QVERIFY(image.save(folder + QStringLiteral("/wizard_%1.png").arg(id)));
        const QRect header(0, 0, image.width(), 60);
        if (id >= SetupWizard::Nickname && id <= SetupWizard::SoundPack) {
            // White header text on the blue banner.
            QVERIFY2(countPixels(image, header, isBannerBlue) > 1000, qPrintable(QString::number(id)));
            QVERIFY2(countPixels(image, header, isWhite) > 20, qPrintable(QString::number(id)));
        }
        if (id == SetupWizard::Nickname) {
            auto* tooShort = wizard->currentPage()->findChild<QLabel*>(QStringLiteral("tooShortLabel"));
            QVERIFY(tooShort->isVisible());
            // The picture covers the whole wizard, so the label's position is converted from its
            // own coordinates to the wizard's.
            const QRect at(tooShort->mapTo(wizard, QPoint(0, 0)), tooShort->size());
            QVERIFY(countPixels(image, at, isRed) > 5);
            // The tip box lets the page show through: no white box.
            auto* tip = wizard->currentPage()->findChild<DisplayTextEdit*>();
            QVERIFY(tip != nullptr);
            // A spot near the lower left corner, meant to miss the text: with a viewport 100
            // pixels high it is x 2, y 97. It must match a bare pixel of the page exactly.
            const QPoint corner = tip->viewport()->mapTo(wizard, QPoint(2, tip->viewport()->height() - 3));
            QCOMPARE(image.pixel(corner), image.pixel(wizard->currentPage()->mapTo(wizard, QPoint(1, 1))));
            wizard->currentPage()->findChild<QLineEdit*>(QStringLiteral("nicknameLineEdit"))->setText(
                QStringLiteral("Marvin"));
        }
        if (id == SetupWizard::TestMode) {
            // Nothing runs before "Begin Test" when opened from the menu.
            QCOMPARE(qobject_cast<PttOrVadTestModePage*>(wizard->currentPage())->testHandlerId(), uint64(0));
        }
        if (id < SetupWizard::Ready) wizard->next();
    }
}

int main(int argc, char** argv) {
    VMXApplication app(argc, argv);
    TstWizardVoiceTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_wizardvoicetest.moc"
