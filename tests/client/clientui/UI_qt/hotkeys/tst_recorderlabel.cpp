// The key recorder on a private X server: the real key bindings manager and
// X11 backend, keys sent through XTest and held until the recorder shows
// them. Also its placement, the overlap check against stored profiles with
// the warning answered per row, and the hotkey push button that opens it.

#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include "widgets/dialogprompts.h"
#include "hotkeys/hotkeyset.h"
#include "hotkeys/keybindingsmanager.h"
#include "input/inputmanager.h"
#include "hotkeys/setup/hotkeyenvironment.h"
#include "hotkeys/setup/recorderlabel.h"
#include "hotkeys/setup/hotkeypushbutton.h"
#include "foundation/settings/settingsdatabase.h"

// X11 last: its macros clash with Qt's headers.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

// Answers the overlap question and keeps what it was asked.
class AnsweringPrompts : public DialogPrompts {
public:
    // Answers at once without opening a box, so the code that asks runs on synchronously. Title
    // and text are joined by a bar so that one prefix check covers both. The method is const,
    // which is why the fields it fills are mutable.
    QMessageBox::StandardButton question(QWidget*, const QString& title, const QString& text,
                                         QMessageBox::StandardButtons buttons,
                                         QMessageBox::StandardButton defaultButton) const override {
        asked.append(title + QLatin1Char('|') + text);
        askedButtons = buttons;
        askedDefault = defaultButton;
        return answer;
    }
    // Notes the icon and then goes through question, so a prompt made this way adds one entry to
    // both lists. A direct call to question leaves icons unchanged, which lets a test tell the two
    // apart.
    QMessageBox::StandardButton ask(QWidget* parent, const QString& title, const QString& text,
                                    QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton,
                                    const QuestionStyle& style) const override {
        icons.append(style.icon);
        return question(parent, title, text, buttons, defaultButton);
    }
    QMessageBox::StandardButton answer = QMessageBox::Ok;
    mutable QStringList asked;
    mutable QList<QMessageBox::Icon> icons;
    mutable QMessageBox::StandardButtons askedButtons;
    // Starts at a value that the overlap warning is not expected to pass, so finding NoButton
    // there shows that it was really written.
    mutable QMessageBox::StandardButton askedDefault = QMessageBox::Yes;
};

// Builds an unsaved pair on the heap. ids and names run in parallel, so names needs at least as
// many entries as ids. The defaults describe an automatic push-to-talk press: type 320 with mode
// Activate.
QPair<Event*, Action*> hotkey(const QString& eventMode, const QStringList& ids, const QStringList& names,
                              const QString& eventId, int type = 320, const QString& actionMode = "Activate",
                              bool automatic = true) {
    auto* event = new Event(1);
    event->setValue("Mode", eventMode);
    event->setValue("EventIdentifier", eventId);
    for (int i = 0; i < ids.size(); ++i) {
        // Keys are numbered from 1: ids {"Keyboard162", "Keyboard65"} become KeyIdentifier1 and
        // KeyIdentifier2, with their names in Key1 and Key2.
        event->setValue(QStringLiteral("KeyIdentifier%1").arg(i + 1), ids.at(i));
        event->setValue(QStringLiteral("Key%1").arg(i + 1), names.at(i));
    }
    auto* action = new Action(type);
    action->setValue("Mode", actionMode);
    // Stored as the words "true" and "false", not as a boolean.
    action->setValue("Auto", automatic ? "true" : "false");
    action->setValue("Profile", "Default");
    return qMakePair(event, action);
}

// Hands the pairs to a set that ends with this function, so callers must not use the pointers
// afterwards. An empty list is valid and stores a profile without hotkeys, as init does.
void storeProfile(const QString& name, const QList<QPair<Event*, Action*>>& pairs) {
    HotkeySet set;
    for (const auto& p : pairs) set.add(p.first, p.second);
    set.saveProfile(name);
}

}  // namespace

// Some tests send real keys through the X server and wait for the manager's thread to notice them.
// Others call the recorder's capture slots directly, which takes the keyboard and the timing out
// of the check. All share one manager, one main window and one settings database.
class RecorderLabelTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void placement_data();
    void placement();
    void noMainWindowOpensNothing();
    void overlap_data();
    void overlap();
    void batchesAccumulate();

    void ctrlThenA();
    void briefEscapeRecordsEsc();
    void heldEscapeEmitsNothing();
    void capsLockComesBack();
    void lockStatesEndWithTheRecorder_data();
    void lockStatesEndWithTheRecorder();
    void pushButtonHoldsItsRecording();
    void pushButtonTexts_data();
    void pushButtonTexts();
    void pushButtonPlacesItsRecorder();
    void pushButtonExcludesItsOwnHotkeys();
    void pushButtonRemovesToggle();
    void pushButtonDeviceParameters();
    void withoutBackendWaitsForEscape();

private:
    RecorderLabel* waitForRecorder();
    // The event goes to the X server and not to a particular window, so both the manager's backend
    // and the focused widget can see it. XSync waits until the server has handled it. Each press
    // needs its release: a key left down would keep the next capture from arming.
    void key(KeySym sym, bool down) {
        XTestFakeKeyEvent(m_dpy, XKeysymToKeycode(m_dpy, sym), down ? True : False, 0);
        XSync(m_dpy, False);
    }
    // Asks the server for the locked modifiers only; a key that is merely held does not show here.
    // Callers mask the result with LockMask to look at Caps Lock alone.
    unsigned int lockedMods() {
        XkbStateRec state{};
        XkbGetState(m_dpy, XkbUseCoreKbd, &state);
        return state.locked_mods;
    }

    QTemporaryDir m_config;
    // The test's own connection, used to send keys and read lock states. It stays null when no
    // server could be reached, which cleanupTestCase allows for.
    Display* m_dpy = nullptr;
    std::unique_ptr<QWidget> m_mainWindow;
    KeyBindingsManager* m_manager = nullptr;  // owned by m_mainWindow
    // Registered by address as the current prompts, so it has to be unregistered before this
    // object ends.
    AnsweringPrompts m_prompts;
    // Recorders that asked for their Escape timer, in order. The pointers are guarded because a
    // recorder deletes itself on closing.
    QList<QPointer<RecorderLabel>> m_escapeStarted;
};

void RecorderLabelTest::initTestCase() {
    QVERIFY(m_config.isValid());
    // Comes before the first use of the settings database, so the profiles stored below go to the
    // temporary directory and not to the user's own settings.
    qputenv("VMX_CONFIG_DIR", QFile::encodeName(m_config.path() + QLatin1Char('/')));
    QVERIFY(SettingsDatabase::instance()->database().isOpen());
    m_dpy = XOpenDisplay(nullptr);
    QVERIFY2(m_dpy, "the test runs under its own X server");

    KeyBindingsManager::setHotkeysDisabled(false);
    m_mainWindow = std::make_unique<QWidget>();
    m_manager = new KeyBindingsManager(m_mainWindow.get());
    // A null input manager means the backend did not start; the tests that send keys would then
    // only run into their timeouts.
    QVERIFY2(m_manager->inputManager(), "the X11 backend starts on the private server");
    m_manager->start();
    hotkeyenv::setMainWindowLocator([this] { return m_mainWindow.get(); });
    DialogPrompts::setCurrent(&m_prompts);
    // Replaces the start of the real close timer, so no recorder closes by itself during a test. A
    // test that needs the timer to run out calls close() instead.
    RecorderLabel::setEscapeTimerStarter([this](RecorderLabel* r) { m_escapeStarted.append(r); });
}

void RecorderLabelTest::cleanupTestCase() {
    RecorderLabel::setEscapeTimerStarter({});
    DialogPrompts::setCurrent(nullptr);
    hotkeyenv::setMainWindowLocator({});
    // initTestCase may have stopped at a failed check before the manager was made, and cleanup
    // runs even then.
    if (m_manager) {
        m_manager->requestStop();
        // The polling thread has to be finished before the reset below deletes the manager
        // together with its parent window.
        m_manager->wait();
    }
    m_mainWindow.reset();
    if (m_dpy) XCloseDisplay(m_dpy);
    SettingsDatabase::destroy();
}

void RecorderLabelTest::init() {
    m_prompts.asked.clear();
    m_prompts.icons.clear();
    m_prompts.answer = QMessageBox::Ok;
    m_escapeStarted.clear();
    SettingsDatabase* db = SettingsDatabase::instance();
    db->setValue("Hotkeys", "DefaultHotkeysProfile", "Default");
    db->setValue("Profiles", "DefaultCaptureProfile", "Default");
    // Starts each test with an empty profile, so an overlap warning can only come from hotkeys
    // that the test stored itself.
    storeProfile("Default", {});
}

void RecorderLabelTest::cleanup() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<RecorderLabel*>(w)) w->close();
    // Closing only posts the deletion of a recorder; it is carried out here, so that the
    // recorder's end does not fall into the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SettingsDatabase* db = SettingsDatabase::instance();
    db->remove("Hotkeys", HotkeySet::profileKey("Default"));
    // "Gaming" must not outlive its test: without a hotkeys page the overlap check looks at every
    // stored profile, and this one would cause warnings elsewhere.
    db->remove("Hotkeys", HotkeySet::profileKey("Gaming"));
}

RecorderLabel* RecorderLabelTest::waitForRecorder() {
    // Polled like QTRY_VERIFY, which cannot return a value.
    QDeadlineTimer deadline(10000);
    // Looks first and waits afterwards, so a recorder that is already open is returned at once.
    // qWait keeps the event loop running, so one opened from a queued call can appear. After ten
    // seconds the result is null, which callers must check.
    while (!deadline.hasExpired()) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* r = qobject_cast<RecorderLabel*>(w); r && r->isVisible()) return r;
        QTest::qWait(10);
    }
    return nullptr;
}

void RecorderLabelTest::placement_data() {
    QTest::addColumn<QRect>("parentFrame");
    QTest::addColumn<QRect>("expected");
    // The recorder is 300 by 150 and is centred on the parent: 100 + (800 - 300) / 2 = 350 and 50
    // + (600 - 150) / 2 = 275. The second corner is inclusive, so it lies 299 and 149 further on,
    // at 649,424.
    QTest::newRow("100,50 800x600") << QRect(100, 50, 800, 600) << QRect(QPoint(350, 275), QPoint(649, 424));
    QTest::newRow("0,0 400x300") << QRect(0, 0, 400, 300) << QRect(QPoint(50, 75), QPoint(349, 224));
    // Odd sizes: integer halves.
    QTest::newRow("odd 301x151") << QRect(10, 10, 301, 151) << QRect(QPoint(10, 10), QPoint(309, 159));
}

void RecorderLabelTest::placement() {
    QFETCH(QRect, parentFrame);
    QFETCH(QRect, expected);
    // Without a frame, and with the window manager bypassed, the window stays exactly where it is
    // put. The expected rectangles depend on that, as the frameGeometry check below confirms.
    QWidget parent(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    parent.setGeometry(parentFrame);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    QCOMPARE(parent.frameGeometry(), parentFrame);
    RecorderLabel* r = RecorderLabel::showRecorder(&parent, {}, true);
    QVERIFY(r);
    QCOMPARE(r->geometry(), expected);
    QCOMPARE(r->text(), QString("Press hotkey combination.\n(ESC to cancel)"));
    QCOMPARE(r->objectName(), QString("RecorderLabel"));
    QCOMPARE(r->windowModality(), Qt::ApplicationModal);
    QVERIFY(r->testAttribute(Qt::WA_DeleteOnClose));
    // Becomes null when the recorder is deleted, which shows that close() alone is enough to free
    // it.
    QPointer<RecorderLabel> guard(r);
    r->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(guard.isNull());

    // Without a parent: the primary screen's available area.
    RecorderLabel* centred = RecorderLabel::showRecorder(nullptr, {}, false);
    QVERIFY(centred);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // QRect::center() rounds down for an even width: a recorder from 362 to 661 has its centre at
    // 511, while the middle of an area 1024 wide is 512. Adding 1 makes the two comparable.
    QCOMPARE(centred->geometry().center().x() + 1, area.left() + (area.right() - area.left() + 1) / 2);
    QCOMPARE(centred->size(), QSize(300, 150));
    centred->close();
}

void RecorderLabelTest::noMainWindowOpensNothing() {
    hotkeyenv::setMainWindowLocator([] { return nullptr; });
    RecorderLabel* r = RecorderLabel::showRecorder(nullptr, {}, true);
    // Restored before the checks, because a failing QVERIFY returns at once and would leave the
    // later tests without a main window.
    hotkeyenv::setMainWindowLocator([this] { return m_mainWindow.get(); });
    QVERIFY(!r);
    QVERIFY(!QApplication::activeModalWidget());
}

// Each row stores one hotkey in "Default" (and, for "other profile", one
// in "Gaming"), records keys and answers the warning.
void RecorderLabelTest::overlap_data() {
    QTest::addColumn<QString>("storedMode");
    QTest::addColumn<QStringList>("storedIds");
    QTest::addColumn<QStringList>("storedNames");
    QTest::addColumn<QStringList>("excluded");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QStringList>("recordIds");
    QTest::addColumn<QStringList>("recordNames");
    // Rows that expect no warning set this to true. Should a warning appear all the same, it is
    // cancelled and the missing signal fails the row as well.
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QString>("warning");  // the combination shown, empty: no warning
    QTest::addColumn<bool>("emitted");

    const QStringList ctrlA{"Keyboard162", "Keyboard65"};
    const QStringList ctrlANames{"CTRL", "A"};
    // The recorded name is "Ctrl" and the warning shows "CTRL", so this row also covers the change
    // to upper case.
    QTest::newRow("same keys, OK") << "Down" << ctrlA << ctrlANames << QStringList() << "Down" << ctrlA
                                   << QStringList{"Ctrl", "A"} << false << "CTRL + A" << true;
    QTest::newRow("same keys, Cancel") << "Down" << ctrlA << ctrlANames << QStringList() << "Down" << ctrlA
                                       << QStringList{"Ctrl", "A"} << true << "CTRL + A" << false;
    // A single stored key overlaps a longer combination that contains it. The expected text is
    // compared as a prefix, so "CTRL" also matches a warning that goes on with further keys.
    QTest::newRow("one key already single") << "Down" << QStringList{"Keyboard65"} << QStringList{"A"}
                                            << QStringList() << "Down" << ctrlA << QStringList{"Ctrl", "A"}
                                            << false << "CTRL" << true;
    // Same keys as above, but {ev-1} is the identifier under which overlap() stores its hotkey, so
    // the match is left out.
    QTest::newRow("excluded event") << "Down" << ctrlA << ctrlANames << QStringList{"{ev-1}"} << "Down" << ctrlA
                                    << QStringList{"Ctrl", "A"} << true << "" << true;
    // With a mode given, only hotkeys of that mode count: the same keys on "Up" do not disturb a
    // "Down" recording.
    QTest::newRow("down ignores up") << "Up" << ctrlA << ctrlANames << QStringList() << "Down" << ctrlA
                                     << QStringList{"Ctrl", "A"} << true << "" << true;
    // An empty mode switches the filter off, so the "Up" hotkey is found and, with Cancel as the
    // answer, nothing is emitted.
    QTest::newRow("empty mode sees up") << "Up" << ctrlA << ctrlANames << QStringList() << "" << ctrlA
                                        << QStringList{"Ctrl", "A"} << true << "CTRL + A" << false;
    QTest::newRow("other keys") << "Down" << ctrlA << ctrlANames << QStringList() << "Down"
                                << QStringList{"Keyboard112"} << QStringList{"F1"} << true << "" << true;
    // Key names from the hardware are escaped into the warning's rich text.
    QTest::newRow("name with <") << "Down" << QStringList{"Keyboard226"} << QStringList{"<"} << QStringList()
                                 << "Down" << QStringList{"Keyboard226"} << QStringList{"<"} << false << "&lt;"
                                 << true;
}

void RecorderLabelTest::overlap() {
    QFETCH(QString, storedMode);
    QFETCH(QStringList, storedIds);
    QFETCH(QStringList, storedNames);
    QFETCH(QStringList, excluded);
    QFETCH(QString, mode);
    QFETCH(QStringList, recordIds);
    QFETCH(QStringList, recordNames);
    QFETCH(bool, cancel);
    QFETCH(QString, warning);
    QFETCH(bool, emitted);

    // Overwrites the empty profile from init, so this is the only hotkey the check can meet.
    storeProfile("Default", {hotkey(storedMode, storedIds, storedNames, "{ev-1}")});
    m_prompts.answer = cancel ? QMessageBox::Cancel : QMessageBox::Ok;

    // Built directly instead of through showRecorder, so that the manager, the excluded
    // identifiers and the mode can be chosen freely. The two slots are then called by hand in the
    // order the manager would report: keys first, then the end of the capture.
    auto* r = new RecorderLabel(nullptr, m_manager, excluded, mode);
    QSignalSpy done(r, &RecorderLabel::doneRecording);
    QStringList devices;
    // One device name for each key, since the recorder shows every key together with its device.
    for (int i = 0; i < recordIds.size(); ++i) devices.append("Keyboard");
    r->show();
    r->onNewKeysForComboCaptured(recordIds, recordNames, devices, QString());
    r->onDoneCapturingCombo();

    if (warning.isEmpty()) {
        QVERIFY(m_prompts.asked.isEmpty());
    } else {
        QCOMPARE(m_prompts.asked.size(), 1);
        QVERIFY2(m_prompts.asked.first().startsWith("Overlapping detected|Warning, your key combination "
                                                    "<strong>\"" +
                                                    warning),
                 qPrintable(m_prompts.asked.first()));
        QVERIFY(m_prompts.asked.first().endsWith("Do you want to proceed?"));
        // Exactly one icon also shows that the warning went through ask() with a style and not
        // straight to question().
        QCOMPARE(m_prompts.icons, QList<QMessageBox::Icon>{QMessageBox::Warning});
        QCOMPARE(m_prompts.askedButtons, QMessageBox::Ok | QMessageBox::Cancel);
        QCOMPARE(m_prompts.askedDefault, QMessageBox::NoButton);
    }
    // The prompts answer synchronously, so the signal has either been sent by now or will not
    // come.
    QCOMPARE(done.size(), emitted ? 1 : 0);
    if (emitted) {
        QStringList upper;
        // Identifiers come back as recorded, while names are expected in upper case: "Ctrl"
        // becomes "CTRL".
        for (const QString& n : recordNames) upper.append(n.toUpper());
        QCOMPARE(done.first().at(0).toStringList(), recordIds);
        QCOMPARE(done.first().at(1).toStringList(), upper);
    }
}

void RecorderLabelTest::batchesAccumulate() {
    // Only the page's profile is checked once the page exists.
    storeProfile("Default", {});
    storeProfile("Gaming", {hotkey("Down", {"Keyboard65"}, {"A"}, "{g}")});
    auto* r = new RecorderLabel(nullptr, m_manager, {}, "Down");
    QSignalSpy done(r, &RecorderLabel::doneRecording);
    r->show();
    r->onNewKeysForComboCaptured({"Keyboard1"}, {"n1"}, {"D1"}, "/dev/a");
    QCOMPARE(r->text(), QString("n1 (D1)"));
    r->onNewKeysForComboCaptured({"Keyboard65"}, {"a"}, {"D2"}, "/dev/b");
    QCOMPARE(r->text(), QString("n1 (D1) + a (D2)"));
    // Simulates an open hotkeys page that shows "Default". The callback writes the profile name
    // through its pointer and returns true to say that there is one. "Gaming" binds A on its own
    // and would raise a warning if it were checked too.
    hotkeyenv::setHotkeysPage({[](QString* p) {
                                   *p = "Default";
                                   return true;
                               },
                               {}});
    r->onDoneCapturingCombo();
    // Removed before the checks, so a failure does not leave the page in place for other tests.
    // The second half of this test needs it gone as well.
    hotkeyenv::setHotkeysPage({});
    QVERIFY(m_prompts.asked.isEmpty());
    QCOMPARE(done.size(), 1);
    QCOMPARE(done.first().at(0).toStringList(), (QStringList{"Keyboard1", "Keyboard65"}));
    QCOMPARE(done.first().at(1).toStringList(), (QStringList{"N1", "A"}));
    // The display text keeps the names as captured and adds the devices, unlike the upper-case
    // name list above.
    QCOMPARE(done.first().at(2).toString(), QString("n1 (D1) + a (D2)"));
    // The batches came from /dev/a and /dev/b: keys add up over the batches, but the device path
    // is that of the last one.
    QCOMPARE(done.first().at(3).toString(), QString("/dev/b"));

    // Without the page every profile counts: "Gaming" has A.
    auto* again = new RecorderLabel(nullptr, m_manager, {}, "Down");
    QSignalSpy doneAgain(again, &RecorderLabel::doneRecording);
    again->show();
    again->onNewKeysForComboCaptured({"Keyboard65"}, {"a"}, {"D2"}, QString());
    m_prompts.answer = QMessageBox::Cancel;
    again->onDoneCapturingCombo();
    QCOMPARE(m_prompts.asked.size(), 1);
    QCOMPARE(doneAgain.size(), 0);
}

void RecorderLabelTest::ctrlThenA() {
    RecorderLabel* r = RecorderLabel::showRecorder(nullptr, {}, true);
    QVERIFY(r);
    QSignalSpy done(r, &RecorderLabel::doneRecording);
    // Keys pressed before the manager saw none held would not count.
    QTRY_VERIFY_WITH_TIMEOUT(m_manager->isCaptureArmed(), 10000);
    key(XK_Control_L, true);
    // Waiting for each key to show before sending the next fixes their order and makes sure that a
    // poll has seen the key while it was down. Sent in one go, the two could arrive in a single
    // batch or be missed.
    QTRY_COMPARE_WITH_TIMEOUT(r->text(), QString("Ctrl (Keyboard)"), 10000);
    key(XK_a, true);
    QTRY_COMPARE_WITH_TIMEOUT(r->text(), QString("Ctrl (Keyboard) + A (Keyboard)"), 10000);
    key(XK_a, false);
    key(XK_Control_L, false);
    QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, 10000);
    QCOMPARE(done.first().at(0).toStringList(), (QStringList{"Keyboard162", "Keyboard65"}));
    QCOMPARE(done.first().at(1).toStringList(), (QStringList{"CTRL", "A"}));
    QCOMPARE(done.first().at(2).toString(), QString("Ctrl (Keyboard) + A (Keyboard)"));
    // An ordinary keyboard reports no device path, so the last argument is empty.
    QCOMPARE(done.first().at(3).toString(), QString());
}

void RecorderLabelTest::briefEscapeRecordsEsc() {
    RecorderLabel* r = RecorderLabel::showRecorder(nullptr, {}, true);
    QVERIFY(r);
    QSignalSpy done(r, &RecorderLabel::doneRecording);
    QTRY_VERIFY_WITH_TIMEOUT(m_manager->isCaptureArmed(), 10000);
    key(XK_Escape, true);
    QTRY_VERIFY_WITH_TIMEOUT(r->text().startsWith("Esc"), 10000);
    // Released as soon as it shows. The replaced timer never closes the recorder, so Escape ends
    // as an ordinary one-key recording.
    key(XK_Escape, false);
    QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, 10000);
    QCOMPARE(done.first().at(1).toStringList(), QStringList{"ESC"});
}

void RecorderLabelTest::heldEscapeEmitsNothing() {
    RecorderLabel* r = RecorderLabel::showRecorder(nullptr, {}, true);
    QVERIFY(r);
    QPointer<RecorderLabel> guard(r);
    QSignalSpy done(r, &RecorderLabel::doneRecording);
    QTRY_VERIFY_WITH_TIMEOUT(m_manager->isCaptureArmed(), 10000);
    key(XK_Escape, true);
    QTRY_VERIFY_WITH_TIMEOUT(r->text().startsWith("Esc"), 10000);
    // The window's own key event starts the close timer; it runs out while
    // Escape is still down.
    QTRY_COMPARE_WITH_TIMEOUT(m_escapeStarted.size(), 1, 10000);
    QCOMPARE(m_escapeStarted.first().data(), r);
    // Plays the timer running out. Escape is released only afterwards, so the end of the key press
    // meets a recorder that is already closed.
    r->close();
    key(XK_Escape, false);
    QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), 10000);
    // Give the manager time to report anything it would: one more complete
    // key press goes by unrecorded.
    QSignalSpy fresh(m_manager, &KeyBindingsManager::doneCapturingCombo);
    key(XK_b, true);
    key(XK_b, false);
    QTest::qWait(100);
    QCOMPARE(done.size(), 0);
    QCOMPARE(fresh.size(), 0);
}

void RecorderLabelTest::capsLockComesBack() {
    // Caps Lock may be on or off when the test starts, so the end is compared with this value and
    // not with a fixed one.
    const unsigned int before = lockedMods() & LockMask;
    RecorderLabel* r = RecorderLabel::showRecorder(nullptr, {}, true);
    QVERIFY(r);
    QSignalSpy done(r, &RecorderLabel::doneRecording);
    QTRY_VERIFY_WITH_TIMEOUT(m_manager->isCaptureArmed(), 10000);
    key(XK_Caps_Lock, true);
    QTRY_VERIFY_WITH_TIMEOUT(r->text().startsWith("Caps Lock"), 10000);
    key(XK_Caps_Lock, false);
    QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, 10000);
    QCOMPARE(done.first().at(0).toStringList(), QStringList{"Keyboard20"});
    // Pressing the key really switches the lock on the server, and it is switched back afterwards.
    // That need not have happened when doneRecording arrives, so the state is polled.
    QTRY_COMPARE_WITH_TIMEOUT(lockedMods() & LockMask, before, 10000);
}

// Whatever was recorded, the lock states saved for the recording go when
// the recorder closes: a later Caps Lock press anywhere is not undone. A
// lock key still held as the recorder closes (Caps + A, A released first)
// keeps its state until its own release puts the lock back.
void RecorderLabelTest::lockStatesEndWithTheRecorder_data() {
    QTest::addColumn<bool>("capsHeld");
    QTest::newRow("F5 recorded") << false;
    QTest::newRow("Caps Lock still held at the end") << true;
}

void RecorderLabelTest::lockStatesEndWithTheRecorder() {
    QFETCH(bool, capsHeld);
    // The mask selects Caps Lock and the value 0 turns it off, leaving other locks alone. The
    // checks below need this known start.
    XkbLockModifiers(m_dpy, XkbUseCoreKbd, LockMask, 0);
    XSync(m_dpy, False);
    QTRY_COMPARE_WITH_TIMEOUT(lockedMods() & LockMask, 0u, 10000);
    RecorderLabel* r = RecorderLabel::showRecorder(nullptr, {}, true);
    QVERIFY(r);
    QSignalSpy done(r, &RecorderLabel::doneRecording);
    // Opening the recorder already saves the lock states. The entry 20 is Caps Lock, the same
    // number as in the identifier "Keyboard20".
    QVERIFY(InputManager::lockedKeyStates().contains(20));
    QTRY_VERIFY_WITH_TIMEOUT(m_manager->isCaptureArmed(), 10000);
    if (capsHeld) {
        key(XK_Caps_Lock, true);
        QTRY_VERIFY_WITH_TIMEOUT(r->text().startsWith("Caps Lock"), 10000);
        key(XK_a, true);
        QTRY_VERIFY_WITH_TIMEOUT(r->text().contains("A (Keyboard)"), 10000);
        // Releasing A ends the recording although Caps Lock is still down, which creates the state
        // this row is about.
        key(XK_a, false);
    } else {
        key(XK_F5, true);
        QTRY_COMPARE_WITH_TIMEOUT(r->text(), QString("F5 (Keyboard)"), 10000);
        key(XK_F5, false);
    }
    QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, 10000);
    if (capsHeld) {
        // Of the saved states, only that of the lock key still held may remain. Dropping it now
        // would leave nothing to restore from at its release.
        QCOMPARE(InputManager::lockedKeyStates().keys(), QList<std::uint32_t>{20});
        key(XK_Caps_Lock, false);
        // The recording's Caps Lock comes back off.
        QTRY_VERIFY_WITH_TIMEOUT(!InputManager::lockedKeyStates().contains(20), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(lockedMods() & LockMask, 0u, 10000);
    }
    // In the F5 row this is checked directly after doneRecording, so the saved states must already
    // be gone by then.
    QVERIFY(InputManager::lockedKeyStates().isEmpty());
    // A Caps Lock press after the recording is the user's own.
    key(XK_Caps_Lock, true);
    key(XK_Caps_Lock, false);
    // The lock must stay on. If a saved state were still around, this press would be taken back
    // like one made while recording. LockMask is cast because QCOMPARE wants both sides to have
    // the same type.
    QTRY_COMPARE_WITH_TIMEOUT(lockedMods() & LockMask, unsigned(LockMask), 10000);
    QVERIFY(InputManager::lockedKeyStates().isEmpty());
    // Switches the lock off again, because it belongs to the server and would carry over into the
    // following tests.
    XkbLockModifiers(m_dpy, XkbUseCoreKbd, LockMask, 0);
    XSync(m_dpy, False);
}

void RecorderLabelTest::pushButtonHoldsItsRecording() {
    HotkeyPushButton* seen = nullptr;
    int calls = 0;
    // The handler is shared by all push buttons and captures two locals by reference, so it is
    // removed below before they go out of scope.
    HotkeyPushButton::setRecordingHandler([&](HotkeyPushButton* b) {
        seen = b;
        ++calls;
    });
    QWidget page;
    page.resize(400, 300);
    page.show();
    HotkeyPushButton button(&page);
    button.updateText("Push-To-Talk");
    QCOMPARE(button.text(), QString("No Hotkey Assigned"));
    button.click();
    RecorderLabel* r = waitForRecorder();
    QVERIFY(r);
    QCOMPARE(r->text(), QString("Press hotkey combination.\n(ESC to cancel or to clear the hotkey)"));
    // The recorder being visible is not enough; keys count only once the manager has polled with
    // none held.
    QTRY_VERIFY_WITH_TIMEOUT(m_manager->isCaptureArmed(), 10000);
    key(XK_F5, true);
    QTRY_COMPARE_WITH_TIMEOUT(r->text(), QString("F5 (Keyboard)"), 10000);
    key(XK_F5, false);
    QTRY_COMPARE_WITH_TIMEOUT(calls, 1, 10000);
    HotkeyPushButton::setRecordingHandler({});
    QCOMPARE(seen, &button);
    // The storing step is handed the result; it keeps it once it stores.
    QCOMPARE(button.resultKeys(), QStringList{"Keyboard116"});
    QCOMPARE(button.resultKeyNames(), QStringList{"F5"});
    // Moves from the offered result to the kept recording: the result getters are valid in the
    // handling step, the recorded getters after this call.
    button.keepResult();
    QCOMPARE(button.recordedKeys(), QStringList{"Keyboard116"});
    QCOMPARE(button.recordedKeyNames(), QStringList{"F5"});
    QCOMPARE(button.devicePath(), QString());
    // Nothing stored yet: the text is still the profile's.
    QCOMPARE(button.text(), QString("No Hotkey Assigned"));
}

void RecorderLabelTest::pushButtonTexts_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("actionMode");
    QTest::addColumn<bool>("automatic");
    QTest::addColumn<QString>("expected");
    // Push-to-talk shows a hotkey only if type, mode and the automatic flag all fit. The next two
    // rows change one of them each and lose the text.
    QTest::newRow("ptt auto") << "Push-To-Talk" << 320 << "Activate" << true << "F1";
    QTest::newRow("ptt manual") << "Push-To-Talk" << 320 << "Activate" << false << "No Hotkey Assigned";
    QTest::newRow("ptt release half") << "Push-To-Talk" << 320 << "Deactivate" << true << "No Hotkey Assigned";
    // For the toggles the automatic flag does not matter: it is false here and true in the
    // microphone row, and both show the key.
    QTest::newRow("speaker toggle") << "Speaker" << 64 << "Toggle" << false << "F1";
    QTest::newRow("speaker mute") << "Speaker" << 64 << "Mute" << true << "No Hotkey Assigned";
    QTest::newRow("microphone toggle") << "Microphone" << 48 << "Toggle" << true << "F1";
    // Type 48 with Toggle fits the microphone button but not the speaker button, which looks for
    // type 64.
    QTest::newRow("speaker is not microphone") << "Speaker" << 48 << "Toggle" << true << "No Hotkey Assigned";
    QTest::newRow("other action") << "Away" << 320 << "Activate" << true << "No Hotkey Assigned";
}

void RecorderLabelTest::pushButtonTexts() {
    QFETCH(QString, action);
    QFETCH(int, type);
    QFETCH(QString, actionMode);
    QFETCH(bool, automatic);
    QFETCH(QString, expected);
    // Two matching hotkeys are stored. The button itself shows only the first, "F1", while
    // hotkeyTexts lists both in stored order.
    storeProfile("Default", {hotkey("Down", {"Keyboard112"}, {"F1"}, "{a}", type, actionMode, automatic),
                             hotkey("Down", {"Keyboard162", "Keyboard113"}, {"Ctrl", "F2"}, "{b}", type, actionMode,
                                    automatic)});
    HotkeyPushButton button;
    button.updateText(action);
    QCOMPARE(button.text(), expected);
    if (expected != "No Hotkey Assigned")
        QCOMPARE(button.hotkeyTexts("Default", type), (QStringList{"F1", "Ctrl + F2"}));
}

void RecorderLabelTest::pushButtonPlacesItsRecorder() {
    QWidget page(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    // The object name is what marks a page as the setup wizard: the unnamed widget at the end of
    // this test is not taken for one.
    page.setObjectName("SetupWizard");
    page.setGeometry(0, 0, 400, 300);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    HotkeyPushButton button;
    button.updateText("Speaker");
    button.setParentPage(&page);
    QVERIFY(button.isSetupWizard());
    button.onClicked(false);
    RecorderLabel* r = waitForRecorder();
    QVERIFY(r);
    // Centred on the page set through setParentPage, as the button has no parent of its own: (400
    // - 300) / 2 = 50 and (300 - 150) / 2 = 75.
    QCOMPARE(r->geometry(), QRect(QPoint(50, 75), QPoint(349, 224)));
    r->close();
    QWidget other;
    button.setParentPage(&other);
    QVERIFY(!button.isSetupWizard());
}

// Re-recording the push-to-talk keys of the button's own pair is silent;
// the same keys bound elsewhere still warn.
void RecorderLabelTest::pushButtonExcludesItsOwnHotkeys() {
    // One push-to-talk setting is two hotkeys on the same key: going down activates and going up
    // deactivates. The button shows the key once.
    auto press = hotkey("Down", {"Keyboard116"}, {"F5"}, "{press}", 320, "Activate");
    auto release = hotkey("Up", {"Keyboard116"}, {"F5"}, "{release}", 320, "Deactivate");
    storeProfile("Default", {press, release});
    HotkeyPushButton button;
    button.updateText("Push-To-Talk");
    QCOMPARE(button.text(), QString("F5"));
    button.onClicked(false);
    RecorderLabel* r = waitForRecorder();
    QVERIFY(r);
    QSignalSpy done(r, &RecorderLabel::doneRecording);
    // The same key as stored. A warning here would mean that the button did not pass its own
    // identifiers to the recorder as excluded.
    r->onNewKeysForComboCaptured({"Keyboard116"}, {"F5"}, {"Keyboard"}, QString());
    r->onDoneCapturingCombo();
    QVERIFY(m_prompts.asked.isEmpty());
    QCOMPARE(done.size(), 1);

    HotkeyPushButton speaker;
    speaker.updateText("Speaker");
    speaker.onClicked(false);
    // waitForRecorder returns any visible recorder, so the first one has to be closed by the end
    // of its recording for this to be the speaker's.
    RecorderLabel* other = waitForRecorder();
    QVERIFY(other);
    m_prompts.answer = QMessageBox::Cancel;
    other->onNewKeysForComboCaptured({"Keyboard116"}, {"F5"}, {"Keyboard"}, QString());
    other->onDoneCapturingCombo();
    QCOMPARE(m_prompts.asked.size(), 1);
}

void RecorderLabelTest::pushButtonRemovesToggle() {
    // Both hotkeys have the speaker's type and differ only in mode, so removing by type alone
    // would take the second one too.
    storeProfile("Default", {hotkey("Down", {"Keyboard112"}, {"F1"}, "{t}", 64, "Toggle"),
                             hotkey("Down", {"Keyboard113"}, {"F2"}, "{m}", 64, "Mute")});
    int restored = 0;
    // A page that exists when the button is made is told to re-read.
    hotkeyenv::setHotkeysPage({[](QString* p) {
                                   *p = "Default";
                                   return true;
                               },
                               [&] { ++restored; }});
    HotkeyPushButton button;
    button.updateText("Speaker");
    QCOMPARE(button.text(), QString("F1"));
    QVERIFY(button.removeToggleHotkey("Default", "Default"));
    // The page's callbacks refer to the local counter, so they are removed before the checks that
    // may leave the function early.
    hotkeyenv::setHotkeysPage({});
    QCOMPARE(button.text(), QString("No Hotkey Assigned"));
    QCOMPARE(restored, 1);
    // Read back through a fresh set, so the check covers what was stored and not what the button
    // remembers.
    HotkeySet stored;
    stored.loadProfile("Default");
    QCOMPARE(stored.allPairs().size(), 1);
    QCOMPARE(stored.allPairs().first().second->getValue("Mode").toString(), QString("Mute"));
}

void RecorderLabelTest::pushButtonDeviceParameters() {
    HotkeyPushButton button;
    Action action(320);
    // The case without a device comes first because the same action is used again below: once the
    // values are set, their absence could no longer be checked.
    button.onDoneRecording({"Keyboard65"}, {"A"}, "A (Keyboard)", QString());
    button.setDeviceParameters(&action);
    QVERIFY(!action.getValue("DeviceUID").isValid());
    QVERIFY(!action.getValue("DeviceName").isValid());
    button.onDoneRecording({"Joystick1"}, {"BUTTON 1"}, "Button 1 (Pad)", "/dev/input/by-id/pad-event-joystick");
    QCOMPARE(button.devicePath(), QString("/dev/input/by-id/pad-event-joystick"));
    button.setDeviceParameters(&action);
    QVERIFY(action.getValue("DeviceUID").isValid());
    // A device the manager does not know is the generic one.
    QCOMPARE(action.getValue("DeviceName").toString(), QString("(Compatible HID Device #0)"));
    // A null action is accepted and ignored.
    button.setDeviceParameters(nullptr);
}

// "-nohotkeys": a manager without a backend never captures; the window
// stays until Escape closes it, and nothing is emitted.
void RecorderLabelTest::withoutBackendWaitsForEscape() {
    QWidget window;
    // No input and never started, so its capture cannot arm. It is a child of the window, which
    // deletes it.
    auto* inert = new KeyBindingsManager(nullptr, &window);
    // showRecorder takes no manager, so this locator is what ties the recorder to the inert one.
    // It is set back right after opening.
    hotkeyenv::setMainWindowLocator([&] { return &window; });
    RecorderLabel* r = RecorderLabel::showRecorder(nullptr, {}, true);
    hotkeyenv::setMainWindowLocator([this] { return m_mainWindow.get(); });
    QVERIFY(r);
    QVERIFY(!inert->isCaptureArmed());
    QPointer<RecorderLabel> guard(r);
    QSignalSpy done(r, &RecorderLabel::doneRecording);
    // Sent to the widget as a Qt event and not through the X server. An ordinary key must leave
    // the close timer alone.
    QTest::keyClick(r, Qt::Key_A);
    QVERIFY(m_escapeStarted.isEmpty());
    QTest::keyClick(r, Qt::Key_Escape);
    QCOMPARE(m_escapeStarted.size(), 1);
    // Stands for the timer running out, as the replaced starter only noted the request.
    r->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(guard.isNull());
    QCOMPARE(done.size(), 0);
}

QTEST_MAIN(RecorderLabelTest)
#include "tst_recorderlabel.moc"
