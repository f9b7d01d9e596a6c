// The tool bar's voice volume end to end in the real main window: Alice and
// Bob in two tabs on one loopback server, both playing through one stored
// playback profile. Moving the slider, or the master volume hotkeys pressed
// through XTest on a private X server (the window's X11 key bindings), writes
// the profile's volume modifier and sets it on the playback of both tabs.
// Every hotkey set also holds a no-op on F12: once it came through twice,
// every action of the keys before it has too, so "one step per key" is
// checked without waiting for a time.
// The sound pack hotkey names the tabs' pack: a name that is not one plain
// pack folder ("", "..", "a/b", "../default") leaves every announcement of
// the tab silent, while "default" plays.
#include <QAction>
#include <QSlider>
#include <QtTest>

#include <vmxclient/vmxclient.h>
#include <vmxclient/vmxclient_sound.h>

#include "audio/mastervolumewidget.h"
#include "audiomainwindowfixture.h"
#include "audiotestsupport.h"
#include "foundation/settings/settingsdatabase.h"
#include "hotkeys/event.h"
#include "hotkeys/hotkeyset.h"
#include "hotkeys/keybindingsmanager.h"
#include "hotkeys/keybindingsservice.h"
#include "shell/action.h"
#include "tree/treeitem.h"
#include "tree/treemodel.h"

// X11 last: its macros clash with Qt's headers.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

using namespace audiomainwindow;

namespace {

const QString kProfile = QStringLiteral("Shared");

// The profile's stored modifier; NaN when the record has none.
float storedModifier()
{
    const QString record =
        SettingsDatabase::instance()->getValue(QStringLiteral("Profiles"), QStringLiteral("Playback/") + kProfile).toString();
    for (const QString& line : record.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("VolumeModifier="))) return line.mid(15).toFloat();
    return std::nanf("");
}

// The modifier a connection's playback applies (dB).
float playedModifier(uint64 scHandlerID)
{
    float value = std::nanf("");
    vmxclient_getPlaybackConfigValueAsFloat(scHandlerID, "volume_modifier", &value);
    return value;
}

// One hotkey of the default profile: a key going down fires the action.
QPair<Event*, Action*> keyDown(const QString& id, const QString& name, int type, const QString& mode)
{
    auto* event = new Event(1);
    event->setValue("Type", 1);
    event->setValue("Mode", QStringLiteral("Down"));
    event->setValue("KeyIdentifier1", id);
    event->setValue("Key1", name);
    auto* action = new Action(type);
    action->setValue("Mode", mode);
    action->setValue("Auto", false);
    action->setValue("Profile", QStringLiteral("Default"));
    return {event, action};
}

}  // namespace

class TestMasterVolumeMainWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void sliderWritesTheProfileAndReachesBothTabs();
    void hotkeysStepTheVolume();
    void packHotkeyWithHostileNames_data();
    void packHotkeyWithHostileNames();
    void cleanupTestCase();

private:
    MasterVolumeWidget* widget() const;
    // Both tabs play at `decibel` and the profile holds it.
    void expectEverywhere(float decibel);
    void tap(KeySym sym);
    // Binds the default hotkey profile anew: `pairs` and the no-op on F12.
    void bind(QList<QPair<Event*, Action*>> pairs);
    // Every action of the keys tapped so far has been handled.
    bool settle();

    TwoTabs m_tabs;
    std::shared_ptr<KeyBindingsService> m_hotkeys;
    Display* m_dpy = nullptr;
    QTemporaryDir m_files;
    int m_noOps = 0;
    QList<float> m_announced;
};

void TestMasterVolumeMainWindow::initTestCase()
{
    m_tabs.sharedPlayback = kProfile;
    m_tabs.start([this] { m_hotkeys = program::installHotkeys(); });
    if (QTest::currentTestFailed()) return;
    MainWindow* window = m_tabs.session.window;

    m_dpy = XOpenDisplay(nullptr);
    QVERIFY2(m_dpy, "the test runs under its own X server");
    int ev = 0, err = 0, major = 0, minor = 0;
    QVERIFY(XTestQueryExtension(m_dpy, &ev, &err, &major, &minor));
    // Keys arrive whatever window has the focus: another client's has it.
    const Window focus = XCreateSimpleWindow(m_dpy, DefaultRootWindow(m_dpy), 0, 0, 100, 100, 0, 0, 0);
    XMapWindow(m_dpy, focus);
    XSync(m_dpy, False);
    KeyBindingsManager::setHotkeysDisabled(false);
    m_hotkeys->attachWindow(window);
    QVERIFY(m_hotkeys->manager());
    QVERIFY2(m_hotkeys->manager()->inputManager(), "the X11 backend starts on the private server");
    connect(m_hotkeys->manager(), &KeyBindingsManager::doProcessAction, this,
            [this](Action* action, quint64 serial, bool) {
                // Queued: a rebinding in between frees the actions of the
                // set before, so only an action a tab still holds is read.
                for (ServerView* view : {m_tabs.alice.data(), m_tabs.bob.data()}) {
                    if (!view || !view->holdsHotkeyAction(action, serial)) continue;
                    if (action->getType() == 9) ++m_noOps;
                    return;
                }
            },
            Qt::QueuedConnection);
    XSetInputFocus(m_dpy, focus, RevertToParent, CurrentTime);
    XSync(m_dpy, False);

    // The user shows the slider in the tool bar.
    QAction* show = nullptr;
    for (QAction* a : window->findChildren<QAction*>())
        if (a->text() == QLatin1String("Master Volume")) show = a;
    QVERIFY(show);
    if (!show->isChecked()) show->trigger();
    QVERIFY(widget());
    QTRY_VERIFY(widget()->isVisible());
    // The tool bar was rebuilt with each new tab while the slider was
    // hidden; shown now, it follows the current tab's profile.
    QTRY_VERIFY(widget()->isEnabled());
    QCOMPARE(widget()->profileName(), kProfile);
    QCOMPARE(widget()->value(), 0.0f);
    connect(widget(), &MasterVolumeWidget::mainSliderValueChanged, this,
            [this](float decibel, const QString& profile) {
                if (profile == kProfile) m_announced << decibel;
            });
}

MasterVolumeWidget* TestMasterVolumeMainWindow::widget() const
{
    // The tool bar makes a new one whenever it is rebuilt: the shown one.
    MasterVolumeWidget* found = nullptr;
    for (MasterVolumeWidget* w : m_tabs.session.window->findChildren<MasterVolumeWidget*>())
        if (found == nullptr || w->isVisible()) found = w;
    return found;
}

void TestMasterVolumeMainWindow::expectEverywhere(float decibel)
{
    QTRY_COMPARE_WITH_TIMEOUT(storedModifier(), decibel, kWaitMs);
    for (ServerView* view : {m_tabs.alice.data(), m_tabs.bob.data()})
        QTRY_COMPARE_WITH_TIMEOUT(qRound(playedModifier(view->getServerConnectionHandlerID()) * 10), qRound(decibel * 10),
                                  kWaitMs);
}

void TestMasterVolumeMainWindow::tap(KeySym sym)
{
    const KeyCode code = XKeysymToKeycode(m_dpy, sym);
    XTestFakeKeyEvent(m_dpy, code, True, 0);
    XTestFakeKeyEvent(m_dpy, code, False, 0);
    XSync(m_dpy, False);
}

void TestMasterVolumeMainWindow::bind(QList<QPair<Event*, Action*>> pairs)
{
    SettingsDatabase::instance()->setValue(QStringLiteral("Hotkeys"), QStringLiteral("DefaultHotkeysProfile"),
                                           QStringLiteral("Default"));
    pairs << keyDown(QStringLiteral("Keyboard123"), QStringLiteral("F12"), 9, QStringLiteral("None"));
    HotkeySet set;
    for (const auto& [event, action] : pairs) set.add(event, action);
    set.saveProfile(QStringLiteral("Default"));
    m_tabs.session.window->serverViewManager()->refreshHotkeys();
}

bool TestMasterVolumeMainWindow::settle()
{
    for (int round = 0; round < 2; ++round) {
        const int before = m_noOps;
        tap(XK_F12);
        if (!QTest::qWaitFor([&] { return m_noOps > before; }, kWaitMs)) return false;
    }
    return true;
}

// Six steps down with the keyboard on the slider: -6 dB in the profile and
// on both tabs' playback, announced once the slider rests.
void TestMasterVolumeMainWindow::sliderWritesTheProfileAndReachesBothTabs()
{
    MasterVolumeWidget* w = widget();
    QSlider* slider = w->slider();
    QCOMPARE(slider->value(), 0);
    for (int i = 0; i < 6; ++i) QTest::keyClick(slider, Qt::Key_Down);
    QCOMPARE(slider->value(), -6);
    expectEverywhere(-6.0f);
    QTRY_VERIFY(!m_announced.isEmpty());
    QCOMPARE(m_announced.last(), -6.0f);
    QCOMPARE(w->value(), -6.0f);
}

// "Increase Master Volume" on F10 and "Decrease Master Volume" on F11 in
// the default hotkey profile: each key moves the slider two positions once,
// however many tabs hold the hotkey, and the value goes where the slider's
// does.
void TestMasterVolumeMainWindow::hotkeysStepTheVolume()
{
    bind({keyDown(QStringLiteral("Keyboard121"), QStringLiteral("F10"), 480, QStringLiteral("Increase")),
          keyDown(QStringLiteral("Keyboard122"), QStringLiteral("F11"), 480, QStringLiteral("Decrease"))});
    // The bindings are in force once the no-op comes through.
    QVERIFY(settle());

    QSlider* slider = widget()->slider();
    const int start = slider->value();
    QCOMPARE(start, -6);
    tap(XK_F10);
    QVERIFY(settle());
    QCOMPARE(slider->value(), start + 2);
    expectEverywhere(-4.0f);

    // Each press its own (two taps of one key between two polls of the
    // key state are one press).
    tap(XK_F11);
    QVERIFY(settle());
    tap(XK_F11);
    QVERIFY(settle());
    QCOMPARE(slider->value(), start - 2);
    expectEverywhere(-8.0f);
}

void TestMasterVolumeMainWindow::packHotkeyWithHostileNames_data()
{
    QTest::addColumn<QString>("pack");
    QTest::addColumn<bool>("sounds");
    QTest::newRow("default plays") << "default" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("dot dot") << ".." << false;
    QTest::newRow("two levels") << "a/b" << false;
    QTest::newRow("up and back") << "../default" << false;
}

// "Activate Soundpack" on F9 names the pack; then Bob leaves Alice's
// channel and comes back while Alice's playback is written to a file.
void TestMasterVolumeMainWindow::packHotkeyWithHostileNames()
{
    QFETCH(QString, pack);
    QFETCH(bool, sounds);
    ServerView* alice = m_tabs.alice;
    const uint64 a = alice->getServerConnectionHandlerID();
    const uint64 b = m_tabs.bob->getServerConnectionHandlerID();
    const anyID bobId = m_tabs.bob->getClientID();
    const uint64 home = alice->getCurrentChannelID();
    const uint64 other = 3;
    QVERIFY(home != other);

    QPair<Event*, Action*> choose = keyDown(QStringLiteral("Keyboard120"), QStringLiteral("F9"), 368, QStringLiteral("Activate"));
    choose.second->setValue("Soundpack", pack);
    bind({choose});
    QVERIFY(settle());
    // Every tab holding the hotkey takes the name.
    alice->setSoundPackName(QStringLiteral("unset"));
    tap(XK_F9);
    QVERIFY(settle());
    QCOMPARE(alice->getSoundPackName(), pack);

    auto bobIn = [&](uint64 channel) {
        TreeItem* item = alice->treeModel()->getClientItem(bobId);
        return item && item->getParent() == alice->treeModel()->getChannelItem(channel);
    };
    QCOMPARE(vmxclient_requestClientMove(b, bobId, other, "", nullptr), 0u);
    QTRY_VERIFY_WITH_TIMEOUT(bobIn(other), kWaitMs);
    // Room for the round trip of the move and the whole sound after it.
    const int frames = 48000 * 5;
    const QString out = m_files.filePath(QStringLiteral("pack-%1.wav").arg(QTest::currentDataTag()));
    vmxclient_closePlaybackDevice(a);
    const QByteArray id = "play;rate=48000;frames=" + QByteArray::number(frames) + ";file=" + QFile::encodeName(out);
    QCOMPARE(vmxclient_openPlaybackDevice(a, "file", id.constData()), 0u);
    QCOMPARE(vmxclient_requestClientMove(b, bobId, home, "", nullptr), 0u);
    // The tab announces the move while it puts Bob back into its tree.
    QTRY_VERIFY_WITH_TIMEOUT(bobIn(home), kWaitMs);
    const bool complete = audiotest::waitForStereoWav(out, frames, kWaitMs);
    // The tab's own playback again (the shared profile's device).
    alice->setPlaybackProfile(kProfile);
    QVERIFY(complete);
    QFile f(out);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray pcm = f.readAll().mid(44);
    const bool silent = pcm.count('\0') == pcm.size();
    QCOMPARE(!silent, sounds);
}

void TestMasterVolumeMainWindow::cleanupTestCase()
{
    if (m_dpy) {
        for (const KeySym sym : {XK_F9, XK_F10, XK_F11, XK_F12}) XTestFakeKeyEvent(m_dpy, XKeysymToKeycode(m_dpy, sym), False, 0);
        XSync(m_dpy, False);
    }
    m_tabs.session.quit();
    if (m_dpy) XCloseDisplay(m_dpy);
}

int main(int argc, char** argv)
{
    VMXApplication app(argc, argv);
    TestMasterVolumeMainWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mastervolumemainwindow.moc"
