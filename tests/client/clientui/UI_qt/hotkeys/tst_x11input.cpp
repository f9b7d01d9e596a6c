// The X11 input backend on a private X server: keys and buttons sent with
// XTest while another client's window has the focus, the key table, lock
// keys, the monitoring mode setting and the start without a display.

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <vector>

#include "hotkeys/keybindingsmanager.h"
#include "evdevpipe.h"
#include "input/evdevbuttonreader.h"
#include "input/inputdevicemanager.h"
#include "input/inputmanager.h"
#include "input/pressedkey.h"
#include "input/x11keytable.h"
#include "logcapture.h"
#include "foundation/settings/settingsdatabase.h"

// X11 last: its macros clash with Qt's headers.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

// Turns one answer of the backend into "identifier|name" strings. The records returned by
// getPressedKeys() belong to the caller, so each is deleted once its text is taken. Asking is not
// a pure read: a pending quick tap is used up answer by answer, as quickTapSeenOnce shows, so an
// extra call can change what the next one returns.
QStringList held(InputManager* input) {
    QStringList out;
    for (PressedKey* p : input->getPressedKeys()) {
        out.append(p->identifier() + QLatin1Char('|') + p->keyName);
        delete p;
    }
    return out;
}

}  // namespace

// One X connection and one window serve the whole run, while init() makes a new InputManager for
// each test and cleanup() drops it. A test injects input through m_dpy, the server passes it on,
// and held() polls the manager until it shows up. Locks, keymap and pointer map live in the server
// and outlast a test, so whatever changes them has to put them back.
class X11InputTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void keys_data();
    void keys();
    void keypadIgnoresNumLock_data();
    void keypadIgnoresNumLock();
    void unlistedKey_data();
    void unlistedKey();
    void oneRecordPerKeyCode();
    void remappedKeyActsAsItsTarget();
    void mouseButtons_data();
    void mouseButtons();
    void wheelIsNoButton();
    void ctrlTabNotHeld();
    void capsLockRestored();
    void modeSetting_data();
    void modeSetting();
    void padsHoldPerDevice();
    void listingNamesOnlyPresentPads();
    void deviceChangeRestartsTheDefaultMode_data();
    void deviceChangeRestartsTheDefaultMode();
    void quickTapSeenOnce_data();
    void quickTapSeenOnce();
    void managerFiresFromDesktop();
    void noDisplay();

private:
    // XSync returns once the server has processed the fake event, which fixes the order of
    // injected events. The backend may still not have read it, so callers follow up with a QTRY
    // wait and not a plain compare.
    void key(KeyCode code, bool down) {
        XTestFakeKeyEvent(m_dpy, code, down ? True : False, 0);
        XSync(m_dpy, False);
    }
    void button(unsigned int b, bool down) {
        XTestFakeButtonEvent(m_dpy, b, down ? True : False, 0);
        XSync(m_dpy, False);
    }
    // Reads only the locked modifiers. A modifier that is merely held down does not show here, so
    // a lock can be told from a pressed key.
    unsigned int lockedMods() {
        XkbStateRec state{};
        XkbGetState(m_dpy, XkbUseCoreKbd, &state);
        return state.locked_mods;
    }
    // Only the bits in mask are touched: the value is mask to lock them and 0 to unlock them, and
    // other locks keep their state. Waits until the server reports the new state, so a key sent
    // next meets the lock as asked.
    void setLock(unsigned int mask, bool on) {
        XkbLockModifiers(m_dpy, XkbUseCoreKbd, mask, on ? mask : 0);
        XSync(m_dpy, False);
        QTRY_COMPARE_WITH_TIMEOUT(lockedMods() & mask, on ? mask : 0u, 10000);
    }

    QTemporaryDir m_config;
    Display* m_dpy = nullptr;  // the "other client" that owns the focus
    Window m_window = 0;
    // Empty before init(), and after any test step that resets it to start a backend under other
    // conditions.
    std::unique_ptr<InputManager> m_input;
};

void X11InputTest::initTestCase() {
    // Set ahead of the first SettingsDatabase::instance() call in this class, since a database
    // that is already open would not notice a directory named later.
    qputenv("VMX_CONFIG_DIR", QFile::encodeName(m_config.path() + QLatin1Char('/')));
    QVERIFY(SettingsDatabase::instance()->database().isOpen());
    m_dpy = XOpenDisplay(nullptr);
    QVERIFY2(m_dpy, "the test runs under its own X server");
    int ev = 0, err = 0, major = 0, minor = 0;
    QVERIFY(XTestQueryExtension(m_dpy, &ev, &err, &major, &minor));
    m_window = XCreateSimpleWindow(m_dpy, DefaultRootWindow(m_dpy), 0, 0, 200, 200, 0, 0, 0);
    XSelectInput(m_dpy, m_window, KeyPressMask | KeyReleaseMask | ButtonPressMask);
    // XSetInputFocus in init() fails with BadMatch on a window that is not viewable, so the window
    // has to be mapped first.
    XMapWindow(m_dpy, m_window);
    XSync(m_dpy, False);
}

// Also runs when initTestCase() failed, hence the check for a display that was never opened. The
// backend goes before the settings database it reads its mode from.
void X11InputTest::cleanupTestCase() {
    m_input.reset();
    if (m_dpy) XCloseDisplay(m_dpy);
    SettingsDatabase::destroy();
}

void X11InputTest::init() {
    // Another client's window has the focus: raw events still arrive.
    XSetInputFocus(m_dpy, m_window, RevertToParent, CurrentTime);
    XSync(m_dpy, False);
    // Creating a backend writes the mode back to the settings, and modeSetting leaves values such
    // as 1 or 7 behind. Without the removal the next test would start in that mode and not in the
    // default one.
    SettingsDatabase::instance()->remove("Application", "HotkeyMode");
    QString reason;
    m_input = InputManager::create(&reason);
    QVERIFY2(m_input, qPrintable(reason));
    QCOMPARE(m_input->activeMode(), int(InputManager::ModeDefault));
}

// Runs after failed tests too, so a map swapped by mouseButtons cannot leak into the next one.
// Physical button i + 1 gets logical number i + 1 again: index 0 holds 1, index 2 holds 3. The
// server answers MappingBusy while a button to be remapped is down, so the request is repeated
// until it is taken.
void X11InputTest::cleanup() {
    m_input.reset();
    unsigned char map[32];
    const int n = XGetPointerMapping(m_dpy, map, sizeof(map));
    for (int i = 0; i < n; ++i) map[i] = static_cast<unsigned char>(i + 1);
    while (XSetPointerMapping(m_dpy, map, n) == MappingBusy) XSync(m_dpy, False);
    XSync(m_dpy, False);
}

void X11InputTest::keys_data() {
    // The keysym macros are plain integer constants. Qt Test requires the streamed type to match
    // the column's type exactly, so each row casts to unsigned long.
    QTest::addColumn<unsigned long>("keysym");
    QTest::addColumn<QString>("expected");
    QTest::newRow("A") << (unsigned long)XK_a << "Keyboard65|A";
    QTest::newRow("left Ctrl") << (unsigned long)XK_Control_L << "Keyboard162|Ctrl";
    QTest::newRow("right Ctrl") << (unsigned long)XK_Control_R << "Keyboard163|Right Ctrl";
    QTest::newRow("left Shift") << (unsigned long)XK_Shift_L << "Keyboard160|Shift";
    QTest::newRow("Page Up") << (unsigned long)XK_Prior << "Keyboard33|Page Up";
    QTest::newRow("Esc") << (unsigned long)XK_Escape << "Keyboard27|Esc";
    QTest::newRow("F1") << (unsigned long)XK_F1 << "Keyboard112|F1";
    QTest::newRow("digit 1") << (unsigned long)XK_1 << "Keyboard49|1";
    QTest::newRow("comma") << (unsigned long)XK_comma << "Keyboard188|,";
}

void X11InputTest::keys() {
    QFETCH(unsigned long, keysym);
    QFETCH(QString, expected);
    const KeyCode code = XKeysymToKeycode(m_dpy, keysym);
    // XKeysymToKeycode returns 0 when no key of the keymap carries the keysym; sending that code
    // would test nothing.
    QVERIFY(code != 0);
    // Nothing may be left over from the test before, or the exact list compared below would hold a
    // second entry.
    QVERIFY(held(m_input.get()).isEmpty());
    key(code, true);
    QTRY_COMPARE_WITH_TIMEOUT(held(m_input.get()), QStringList{expected}, 10000);
    key(code, false);
    QTRY_VERIFY_WITH_TIMEOUT(held(m_input.get()).isEmpty(), 10000);
}

void X11InputTest::keypadIgnoresNumLock_data() {
    QTest::addColumn<bool>("numLock");
    QTest::newRow("Num Lock off") << false;
    QTest::newRow("Num Lock on") << true;
}

void X11InputTest::keypadIgnoresNumLock() {
    QFETCH(bool, numLock);
    // Num Lock has no fixed modifier bit, unlike Caps Lock with its LockMask, so the keymap is
    // asked. A mask of 0 would turn setLock() into a no-op and both rows into the same test.
    const unsigned int numMask = XkbKeysymToModifiers(m_dpy, XK_Num_Lock);
    QVERIFY(numMask != 0);
    setLock(numMask, numLock);
    // The key is looked up by its Page Up meaning first and by its digit second, as a keymap need
    // not list both. Either way the same identifier is expected with the lock on or off.
    KeyCode code = XKeysymToKeycode(m_dpy, XK_KP_Prior);
    if (!code) code = XKeysymToKeycode(m_dpy, XK_KP_9);
    QVERIFY(code != 0);
    key(code, true);
    QTRY_COMPARE_WITH_TIMEOUT(held(m_input.get()), QStringList{"Keyboard105|Num 9"}, 10000);
    key(code, false);
    QTRY_VERIFY_WITH_TIMEOUT(held(m_input.get()).isEmpty(), 10000);
    // The lock belongs to the server and not to m_input, so the next test would inherit it.
    setLock(numMask, false);
}

void X11InputTest::unlistedKey_data() {
    QTest::addColumn<int>("mode");
    QTest::newRow("default") << int(InputManager::ModeDefault);
    QTest::newRow("keyboard and mouse") << int(InputManager::ModeKeyboardMouse);
}

void X11InputTest::unlistedKey() {
    // The same code in both systems: one code for every key without an
    // entry would make them all one hotkey.
    QFETCH(int, mode);
    // init() has already put the backend in default mode, so only the other row needs a switch.
    if (mode == InputManager::ModeKeyboardMouse) m_input->setKeyboardMouseMonitoring(true);
    QCOMPARE(m_input->activeMode(), mode);
    // Any key of the server's keymap whose level-0 keysym the table lacks.
    KeyCode found = 0;
    KeySym sym = NoSymbol;
    // X key codes run from 8 to 255. The scan goes downwards and stops at the first key that has a
    // keysym but no table entry, recognised by lookup() answering with the code reserved for that
    // key.
    for (int kc = 255; kc >= 8 && !found; --kc) {
        const KeySym s = XkbKeycodeToKeysym(m_dpy, static_cast<KeyCode>(kc), 0, 0);
        if (s == NoSymbol) continue;
        if (X11KeyTable::lookup(s, static_cast<unsigned int>(kc)).code == X11KeyTable::unlistedCode(kc)) {
            found = static_cast<KeyCode>(kc);
            sym = s;
        }
    }
    QVERIFY2(found, "the keymap has a key outside the table");
    // The key code is counted from 8 and placed above a low byte of 255, which gives each key a
    // number of its own. Key code 200 becomes 192 * 256 + 255 = 49407, and 201 becomes 49663.
    const QString expected = QStringLiteral("Keyboard%1|").arg((found - 8) * 256 + 255) +
                             X11KeyTable::lookup(sym, found).name;
    QVERIFY(!X11KeyTable::lookup(sym, found).name.isEmpty());
    key(found, true);
    QTRY_COMPARE_WITH_TIMEOUT(held(m_input.get()), QStringList{expected}, 10000);
    key(found, false);
    QTRY_VERIFY_WITH_TIMEOUT(held(m_input.get()).isEmpty(), 10000);
}

// Return and the keypad's Enter are two physical keys with the same identifier. They must show as
// one record, and that record must last until both are up.
void X11InputTest::oneRecordPerKeyCode() {
    const KeyCode enter = XKeysymToKeycode(m_dpy, XK_Return);
    const KeyCode keypadEnter = XKeysymToKeycode(m_dpy, XK_KP_Enter);
    QVERIFY(enter != 0 && keypadEnter != 0 && enter != keypadEnter);
    key(enter, true);
    key(keypadEnter, true);
    // Both presses are in: a third key pressed after them is reported.
    const KeyCode a = XKeysymToKeycode(m_dpy, XK_a);
    key(a, true);
    QTRY_VERIFY_WITH_TIMEOUT(held(m_input.get()).contains("Keyboard65|A"), 10000);
    const QStringList ids = held(m_input.get());
    // The bar closes the number: without it "Keyboard131|" would match as well.
    QCOMPARE(ids.filter(QStringLiteral("Keyboard13|")).size(), 1);
    key(enter, false);
    // The other Enter is still down once the release is in.
    const KeyCode b = XKeysymToKeycode(m_dpy, XK_b);
    key(b, true);
    QTRY_VERIFY_WITH_TIMEOUT(held(m_input.get()).contains("Keyboard66|B"), 10000);
    QCOMPARE(held(m_input.get()).filter(QStringLiteral("Keyboard13|")).size(), 1);
    key(keypadEnter, false);
    key(a, false);
    key(b, false);
    QTRY_VERIFY_WITH_TIMEOUT(held(m_input.get()).isEmpty(), 10000);
}

void X11InputTest::remappedKeyActsAsItsTarget() {
    // Caps Lock remapped to left Ctrl in the keymap: code and name of Ctrl.
    const KeyCode caps = XKeysymToKeycode(m_dpy, XK_Caps_Lock);
    QVERIFY(caps != 0);
    int perCode = 0;
    // The old keysyms of this one key, perCode of them, in memory that Xlib allocates and XFree
    // releases. They are kept until the mapping is restored at the end.
    KeySym* saved = XGetKeyboardMapping(m_dpy, caps, 1, &perCode);
    QVERIFY(saved && perCode > 0);
    // Every column of the key gets the new keysym, so no shift level or group still yields Caps
    // Lock.
    std::vector<KeySym> remapped(static_cast<std::size_t>(perCode), XK_Control_L);
    XChangeKeyboardMapping(m_dpy, caps, perCode, remapped.data(), 1);
    XSync(m_dpy, False);
    // Xlib answers from its own copy of the keymap, which is refreshed after the server announces
    // the change, so the lookup is retried until it shows the new keysym.
    QTRY_COMPARE_WITH_TIMEOUT(XkbKeycodeToKeysym(m_dpy, caps, 0, 0), KeySym(XK_Control_L), 10000);
    key(caps, true);
    QTRY_COMPARE_WITH_TIMEOUT(held(m_input.get()), QStringList{"Keyboard162|Ctrl"}, 10000);
    key(caps, false);
    QTRY_VERIFY_WITH_TIMEOUT(held(m_input.get()).isEmpty(), 10000);
    // capsLockRestored finds its key through the Caps Lock keysym, so the old row has to be back,
    // in this connection's copy too, before the test ends.
    XChangeKeyboardMapping(m_dpy, caps, perCode, saved, 1);
    XFree(saved);
    XSync(m_dpy, False);
    QTRY_COMPARE_WITH_TIMEOUT(XkbKeycodeToKeysym(m_dpy, caps, 0, 0), KeySym(XK_Caps_Lock), 10000);
}

void X11InputTest::mouseButtons_data() {
    QTest::addColumn<bool>("swapped");
    QTest::newRow("plain map") << false;
    QTest::newRow("swapped map") << true;
}

// Buttons are reported by physical position, whatever the pointer map says. With the swapped map
// physical button 1 acts as logical 3 for ordinary clients, yet Mouse1 is still expected.
void X11InputTest::mouseButtons() {
    QFETCH(bool, swapped);
    if (swapped) {
        unsigned char map[32];
        const int n = XGetPointerMapping(m_dpy, map, sizeof(map));
        QVERIFY(n >= 3);
        std::swap(map[0], map[2]);
        while (XSetPointerMapping(m_dpy, map, n) == MappingBusy) XSync(m_dpy, False);
        XSync(m_dpy, False);
    }
    // Physical X buttons in the order of the reported numbers: 3 (right) is Mouse2, 2 (middle) is
    // Mouse3, and 8 and 9 are Mouse4 and Mouse5. The numbers 4 to 7 are left out because X uses
    // them for scrolling.
    const unsigned int raw[] = {1, 3, 2, 8, 9};
    for (int i = 0; i < 5; ++i) {
        const QString expected = QStringLiteral("Mouse%1|Mouse Button %1").arg(i + 1);
        button(raw[i], true);
        QTRY_COMPARE_WITH_TIMEOUT(held(m_input.get()), QStringList{expected}, 10000);
        button(raw[i], false);
        QTRY_VERIFY_WITH_TIMEOUT(held(m_input.get()).isEmpty(), 10000);
    }
}

void X11InputTest::wheelIsNoButton() {
    // A wheel step, then a real key as a fence: once the key is seen, the
    // wheel's events have been handled too.
    button(4, true);
    button(4, false);
    // Button 7 stays down while the list is compared, so a scroll button that is held must be
    // missing too, not just one already released.
    button(7, true);
    const KeyCode a = XKeysymToKeycode(m_dpy, XK_a);
    key(a, true);
    QTRY_COMPARE_WITH_TIMEOUT(held(m_input.get()), QStringList{"Keyboard65|A"}, 10000);
    key(a, false);
    button(7, false);
    QTRY_VERIFY_WITH_TIMEOUT(held(m_input.get()).isEmpty(), 10000);
}

// While Ctrl is down, Tab is left out of the answer. A is pressed after Tab, so a list of two,
// Right Ctrl and A, proves that Tab had been read by then and was dropped.
void X11InputTest::ctrlTabNotHeld() {
    const KeyCode ctrl = XKeysymToKeycode(m_dpy, XK_Control_R);
    const KeyCode tab = XKeysymToKeycode(m_dpy, XK_Tab);
    const KeyCode a = XKeysymToKeycode(m_dpy, XK_a);
    key(ctrl, true);
    QTRY_COMPARE_WITH_TIMEOUT(held(m_input.get()), QStringList{"Keyboard163|Right Ctrl"}, 10000);
    key(tab, true);
    key(a, true);
    QTRY_COMPARE_WITH_TIMEOUT(held(m_input.get()).size(), 2, 10000);
    QVERIFY(!held(m_input.get()).join(' ').contains("Keyboard9|"));
    key(tab, false);
    key(a, false);
    key(ctrl, false);
    QTRY_VERIFY_WITH_TIMEOUT(held(m_input.get()).isEmpty(), 10000);
    // Tab alone is a key like any other.
    key(tab, true);
    QTRY_COMPARE_WITH_TIMEOUT(held(m_input.get()), QStringList{"Keyboard9|Tab"}, 10000);
    key(tab, false);
    QTRY_VERIFY_WITH_TIMEOUT(held(m_input.get()).isEmpty(), 10000);
}

void X11InputTest::capsLockRestored() {
    setLock(LockMask, false);
    // Remembers Caps Lock as off, under 20, the same number its key is reported with. These
    // functions are static, so what they store is not tied to m_input.
    InputManager::saveLockedKeyStates();
    QCOMPARE(InputManager::lockedKeyStates().value(20), std::uint16_t(0));
    const KeyCode caps = XKeysymToKeycode(m_dpy, XK_Caps_Lock);
    key(caps, true);
    QTRY_COMPARE_WITH_TIMEOUT(held(m_input.get()), QStringList{"Keyboard20|Caps Lock"}, 10000);
    key(caps, false);
    // The lock comes back off shortly after the release, once.
    QTRY_VERIFY_WITH_TIMEOUT(!InputManager::lockedKeyStates().contains(20), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(lockedMods() & LockMask, 0u, 10000);
    // The entry was used up by the first press. With nothing remembered, this second press toggles
    // the lock as usual and the lock has to stay on.
    key(caps, true);
    key(caps, false);
    QTRY_COMPARE_WITH_TIMEOUT(lockedMods() & LockMask, unsigned(LockMask), 10000);
    QTest::qWait(200);  // nothing pending may flip it back
    QCOMPARE(lockedMods() & LockMask, unsigned(LockMask));
    // Clears the static store and then the server's lock, as neither goes away with the backend.
    InputManager::clearLockedKeyStates();
    setLock(LockMask, false);
}

// Absent and 0 both select mode 2, which is written back. 1 and 2 are kept as they are. An unknown
// value such as 7 switches monitoring off (mode 0) but stays stored unchanged.
void X11InputTest::modeSetting_data() {
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("after");
    QTest::newRow("absent") << QVariant() << 2 << "2";
    QTest::newRow("0") << QVariant(0) << 2 << "2";
    QTest::newRow("1") << QVariant(1) << 1 << "1";
    QTest::newRow("2") << QVariant(2) << 2 << "2";
    QTest::newRow("7") << QVariant(7) << 0 << "7";
}

void X11InputTest::modeSetting() {
    QFETCH(QVariant, stored);
    QFETCH(int, mode);
    QFETCH(QString, after);
    // The mode is read when a backend is created, so the one from init() goes first and a new one
    // is made after the settings are written.
    m_input.reset();
    SettingsDatabase* db = SettingsDatabase::instance();
    // Creating the backend is expected to remove this key in every row, whatever mode results.
    db->setValue("Application", "HotkeyModeForced", 1);
    if (stored.isValid()) db->setValue("Application", "HotkeyMode", stored);
    else db->remove("Application", "HotkeyMode");
    // Starts after the old backend is gone and before the new one is made, so the "disabled" line
    // of the old one is not counted.
    LogCapture log;
    m_input = InputManager::create();
    QVERIFY(m_input);
    QCOMPARE(m_input->activeMode(), mode);
    QCOMPARE(db->getValue("Application", "HotkeyMode").toString(), after);
    QVERIFY(!db->exists("Application", "HotkeyModeForced"));
    QList<LogLine> input;
    for (const LogLine& l : log.lines()) {
        if (l.channel == "Input") input.append(l);
    }
    if (mode == 0) {
        QVERIFY(input.isEmpty());
        // No monitoring: a held key is not reported.
        const KeyCode a = XKeysymToKeycode(m_dpy, XK_a);
        key(a, true);
        // An absence cannot be waited for, so the key gets a fixed time to arrive before the list
        // is checked.
        QTest::qWait(100);
        QVERIFY(held(m_input.get()).isEmpty());
        key(a, false);
    } else {
        QCOMPARE(input.size(), 1);
        QCOMPARE(input.first().text,
                 QString(mode == 1 ? "Keyboard & mouse monitoring enabled" : "Default monitoring enabled"));
        QCOMPARE(input.first().level, 4);
    }
    // The backend going stops its mode.
    m_input.reset();
    QStringList ended;
    for (const LogLine& l : log.lines()) {
        if (l.channel == "Input" && l.level == 4 && l.text.endsWith(" disabled")) ended.append(l.text);
    }
    if (mode == 0) QVERIFY(ended.isEmpty());
    else QCOMPARE(ended, QStringList{mode == 1 ? "Keyboard & mouse monitoring disabled" : "Default monitoring disabled"});
}

void X11InputTest::padsHoldPerDevice() {
    EvdevPipe one;
    EvdevPipe two;
    // A reported button number is the 1-based place in the code list and not the evdev code:
    // BTN_SOUTH is 1, BTN_EAST 2 and BTN_NORTH 3. The instance text becomes part of the identifier
    // and keeps two pads of the same model apart.
    auto pad = [](EvdevPipe& pipe, const QString& instance) {
        InputDeviceInfo info;
        info.productName = "Pad";
        info.instanceText = instance;
        info.devicePath = "\\\\?\\HID#VID_0001&PID_0002#8&" + instance + "&0&0000#{EVDEV}";
        return std::make_unique<EvdevButtonReader>(pipe.takeReader(), info,
                                                   QList<std::uint16_t>{BTN_SOUTH, BTN_EAST, BTN_NORTH}, "Gamepad");
    };
    m_input->addJoystickReader(pad(one, "0000000A"));
    m_input->addJoystickReader(pad(two, "0000000B"));
    one.frame({{BTN_NORTH, 1}});
    two.frame({{BTN_NORTH, 1}, {BTN_SOUTH, 1}});
    QTRY_COMPARE_WITH_TIMEOUT(held(m_input.get()).size(), 3, 10000);
    QStringList keys = held(m_input.get());
    // The order of the answer is not part of what is tested, so the list is sorted before the
    // compare.
    keys.sort();
    QCOMPARE(keys, QStringList({"GAMEPAD#1#0000000B#0|Button 1", "GAMEPAD#3#0000000A#0|Button 3",
                                "GAMEPAD#3#0000000B#0|Button 3"}));
    // Releasing button 3 on one pad leaves it held on the other.
    one.frame({{BTN_NORTH, 0}});
    QTRY_COMPARE_WITH_TIMEOUT(held(m_input.get()).size(), 2, 10000);
    QVERIFY(!held(m_input.get()).join(' ').contains("0000000A"));
    // The second pad's node goes away: what it held is released.
    two.closeWriter();
    QTRY_VERIFY_WITH_TIMEOUT(held(m_input.get()).isEmpty(), 10000);
    // The first pad still reports.
    one.frame({{BTN_EAST, 1}});
    QTRY_COMPARE_WITH_TIMEOUT(held(m_input.get()), QStringList{"GAMEPAD#2#0000000A#0|Button 2"}, 10000);
    // Keyboard and mouse mode leaves device buttons out.
    m_input->setKeyboardMouseMonitoring(true);
    QVERIFY(held(m_input.get()).isEmpty());
    // BTN_EAST was not released in between. Back in default mode it is reported again, so the
    // other mode hides device buttons without forgetting them.
    m_input->setDefaultMonitoring(true);
    QCOMPARE(held(m_input.get()).size(), 1);
}

void X11InputTest::listingNamesOnlyPresentPads() {
    EvdevPipe kept;
    EvdevPipe gone;
    auto pad = [](EvdevPipe& pipe, const QString& vendor, const QString& instance) {
        InputDeviceInfo info;
        info.vendorName = vendor;
        info.productName = "Pad";
        info.nameKnown = true;
        info.instanceText = instance;
        info.devicePath = "\\\\?\\HID#VID_0001&PID_0002#8&" + instance + "&0&0000#{EVDEV}";
        // Enters the pad in the shared device registry, which outlives m_input. Each test
        // therefore uses instance texts of its own, here D and E.
        InputDeviceManager::instance()->storeDevice(info);
        return std::make_unique<EvdevButtonReader>(pipe.takeReader(), info, QList<std::uint16_t>{BTN_SOUTH}, "Gamepad");
    };
    m_input->addJoystickReader(pad(kept, "KeptVendor", "0000000D"));
    m_input->addJoystickReader(pad(gone, "GoneVendor", "0000000E"));
    kept.frame({{BTN_SOUTH, 1}});
    gone.frame({{BTN_SOUTH, 1}});
    QTRY_COMPARE_WITH_TIMEOUT(held(m_input.get()).size(), 2, 10000);
    gone.closeWriter();
    // Waits until the closed pad's button is gone, so its loss has been noticed before the listing
    // is asked for. Otherwise the pad might still count as present.
    QTRY_COMPARE_WITH_TIMEOUT(held(m_input.get()).size(), 1, 10000);
    LogCapture log;
    m_input->onDeviceChange();
    QTRY_VERIFY_WITH_TIMEOUT(log.count("Input device name: KeptVendor Pad") == 1, 10000);
    // The registry is complete once the lines are written.
    const QHash<QString, InputDeviceInfo> devices = InputDeviceManager::instance()->devices();
    QVERIFY(devices.contains("\\\\?\\HID#VID_0001&PID_0002#8&0000000D&0&0000#{EVDEV}"));
    QVERIFY(!devices.contains("\\\\?\\HID#VID_0001&PID_0002#8&0000000E&0&0000#{EVDEV}"));
    QCOMPARE(log.count("GoneVendor"), 0);
}

void X11InputTest::deviceChangeRestartsTheDefaultMode_data() {
    QTest::addColumn<int>("mode");
    QTest::newRow("default") << int(InputManager::ModeDefault);
    QTest::newRow("keyboard and mouse") << int(InputManager::ModeKeyboardMouse);
}

// The default mode restarts on a device change and lists the devices again
// a second later; a key held across the restart stays held. The keyboard
// and mouse mode reads no device buttons and is left alone.
void X11InputTest::deviceChangeRestartsTheDefaultMode() {
    QFETCH(int, mode);
    EvdevPipe pipe;
    InputDeviceInfo info;
    info.vendorName = "PadVendor";
    info.productName = "Pad";
    info.nameKnown = true;
    info.instanceText = "0000000F";
    info.devicePath = "\\\\?\\HID#VID_0001&PID_0002#8&0000000F&0&0000#{EVDEV}";
    InputDeviceManager::instance()->storeDevice(info);
    m_input->addJoystickReader(
        std::make_unique<EvdevButtonReader>(pipe.takeReader(), info, QList<std::uint16_t>{BTN_SOUTH}, "Gamepad"));
    if (mode == InputManager::ModeKeyboardMouse) m_input->setKeyboardMouseMonitoring(true);
    const KeyCode a = XKeysymToKeycode(m_dpy, XK_a);
    key(a, true);
    QTRY_COMPARE_WITH_TIMEOUT(held(m_input.get()), QStringList{"Keyboard65|A"}, 10000);
    // Capturing begins after the mode switch and the key press, so the only "Input" lines counted
    // are those the device change causes.
    LogCapture log;
    m_input->onDeviceChange();
    // A plain compare on purpose: the key must be held right after the call, and a retry would
    // hide a gap during the restart.
    QCOMPARE(held(m_input.get()), QStringList{"Keyboard65|A"});
    QStringList lines;
    for (const LogLine& l : log.lines()) {
        if (l.channel == "Input") lines.append(l.text);
    }
    if (mode == InputManager::ModeDefault) {
        QCOMPARE(lines, QStringList({"Default monitoring disabled", "Default monitoring enabled"}));
    } else {
        QVERIFY(lines.isEmpty());
    }
    QCOMPARE(m_input->activeMode(), mode);
    key(a, false);
    // The release is read after the restart the change asked for.
    QTRY_VERIFY_WITH_TIMEOUT(held(m_input.get()).isEmpty(), 10000);
    if (mode == InputManager::ModeDefault) {
        // The restart lists nothing; the delayed listing lists once.
        QCOMPARE(log.count("Input device name: PadVendor Pad"), 0);
        QTRY_COMPARE_WITH_TIMEOUT(log.count("Input device name: PadVendor Pad"), 1, 20000);
    }
}

// Down and up before anyone asked, once or twice: the questions that follow
// see each tap as one answer with the input down and a later one with it
// up. Left Shift held afterwards (for the pad a second button) marks the
// point by which the taps have been read.
void X11InputTest::quickTapSeenOnce_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("taps");
    QTest::addColumn<QString>("tapped");
    // Two taps show that repeated presses are neither merged into one nor lost.
    for (int taps : {1, 2}) {
        const QByteArray n = QByteArray::number(taps);
        QTest::newRow("key " + n) << "key" << taps << "Keyboard112|F1";
        QTest::newRow("mouse button " + n) << "mouse" << taps << "Mouse1|Mouse Button 1";
        QTest::newRow("pad button " + n) << "pad" << taps << "GAMEPAD#1#0000000C#0|Button 1";
    }
}

void X11InputTest::quickTapSeenOnce() {
    QFETCH(QString, kind);
    QFETCH(int, taps);
    QFETCH(QString, tapped);
    EvdevPipe pipe;
    if (kind == "pad") {
        InputDeviceInfo info;
        info.productName = "Pad";
        info.instanceText = "0000000C";
        info.devicePath = "\\\\?\\HID#VID_0001&PID_0002#8&0000000C&0&0000#{EVDEV}";
        m_input->addJoystickReader(std::make_unique<EvdevButtonReader>(
            pipe.takeReader(), info, QList<std::uint16_t>{BTN_SOUTH, BTN_EAST}, "Gamepad"));
    }
    const KeyCode f1 = XKeysymToKeycode(m_dpy, XK_F1);
    // Nothing asks the backend during this loop, so every tap is over before the first answer. The
    // key and mouse events are not synced one by one; the XSync after the loop sends them off.
    for (int i = 0; i < taps; ++i) {
        if (kind == "key") {
            XTestFakeKeyEvent(m_dpy, f1, True, 0);
            XTestFakeKeyEvent(m_dpy, f1, False, 0);
        } else if (kind == "mouse") {
            XTestFakeButtonEvent(m_dpy, 1, True, 0);
            XTestFakeButtonEvent(m_dpy, 1, False, 0);
        } else {
            pipe.frame({{BTN_SOUTH, 1}});
            pipe.frame({{BTN_SOUTH, 0}});
        }
    }
    XSync(m_dpy, False);
    const KeyCode shift = XKeysymToKeycode(m_dpy, XK_Shift_L);
    // The mark has to travel the same way as the taps. X events and the pad's pipe have no common
    // order, so a Shift press would not prove that the pad's frames had been read.
    const QString mark = kind == "pad" ? QStringLiteral("GAMEPAD#2#0000000C#0|Button 2") : "Keyboard160|Shift";
    if (kind == "pad") pipe.frame({{BTN_EAST, 1}});
    else key(shift, true);
    QList<bool> down;  // the tapped input, per answer
    QVERIFY(QTest::qWaitFor(
        [&] {
            const QStringList now = held(m_input.get());
            down.append(now.contains(tapped));
            return now.contains(mark);
        },
        10000));
    // Each change is told once: a few more answers tell what is left.
    for (int i = 0; i < 2 * taps + 1; ++i) down.append(held(m_input.get()).contains(tapped));
    int presses = 0;
    // Counts the changes from up to down; a list that starts with down counts as a press too. The
    // answers up, down, up, down, up give 2.
    for (int i = 0; i < down.size(); ++i) presses += down.at(i) && (i == 0 || !down.at(i - 1));
    QCOMPARE(presses, taps);
    QVERIFY(!down.last());
    if (kind == "pad") pipe.frame({{BTN_EAST, 0}});
    else key(shift, false);
    QTRY_VERIFY_WITH_TIMEOUT(held(m_input.get()).isEmpty(), 10000);
}

void X11InputTest::managerFiresFromDesktop() {
    // The manager makes an input backend of its own, so the one from init() is dropped first.
    m_input.reset();
    LogCapture log;
    KeyBindingsManager manager;
    QVERIFY(manager.inputManager());
    Event press(1);
    press.setValue("KeyIdentifier1", "Keyboard112");
    press.setValue("Mode", "Down");
    Action on(320);
    Event release(1);
    release.setValue("KeyIdentifier1", "Keyboard112");
    release.setValue("Mode", "Up");
    Action off(320);
    // The manager is handed pointers to these local records, and the signal checks below compare
    // those same addresses.
    manager.setKeyBindings({{&press, &on}, {&release, &off}});
    // The spy is attached before the start, so the first signal cannot be missed.
    QSignalSpy fired(&manager, &KeyBindingsManager::doProcessAction);
    manager.start();
    const KeyCode f1 = XKeysymToKeycode(m_dpy, XK_F1);
    key(f1, true);
    QTRY_COMPARE_WITH_TIMEOUT(fired.size(), 1, 10000);
    QCOMPARE(fired.at(0).at(0).value<Action*>(), &on);
    // The signal carries the serial beside the pointer, because an address alone may be reused by
    // a later record.
    QCOMPARE(fired.at(0).at(1).value<quint64>(), on.serial());
    QVERIFY(fired.at(0).at(2).toBool());
    key(f1, false);
    QTRY_COMPARE_WITH_TIMEOUT(fired.size(), 2, 10000);
    QCOMPARE(fired.at(1).at(0).value<Action*>(), &off);
    // A tap quicker than a poll fires both, press first.
    XTestFakeKeyEvent(m_dpy, f1, True, 0);
    XTestFakeKeyEvent(m_dpy, f1, False, 0);
    XSync(m_dpy, False);
    QTRY_COMPARE_WITH_TIMEOUT(fired.size(), 4, 10000);
    QCOMPARE(fired.at(2).at(0).value<Action*>(), &on);
    QCOMPARE(fired.at(3).at(0).value<Action*>(), &off);
    // The events and actions were declared after the manager and are destroyed before it, so its
    // loop must have ended while they still exist.
    manager.requestStop();
    QVERIFY(manager.wait(10000));
    // No log line names a key.
    for (const LogLine& l : log.lines()) QVERIFY2(!l.text.contains("F1") && !l.text.contains("112"), qPrintable(l.text));
}

void X11InputTest::noDisplay() {
    m_input.reset();
    const QByteArray display = qgetenv("DISPLAY");
    // XOpenDisplay with a null name takes the display from this variable. The connection already
    // open in m_dpy is not affected.
    qunsetenv("DISPLAY");
    LogCapture log;
    QString reason;
    QVERIFY(!InputManager::create(&reason));
    QVERIFY(!reason.isEmpty());
    {
        KeyBindingsManager manager;
        QVERIFY(!manager.inputManager());
        manager.start();
        // No stop is requested here: without a backend the manager has to finish by itself.
        QVERIFY(manager.wait(10000));
    }
    qputenv("DISPLAY", display);
    QCOMPARE(log.count("InputManager failed to load, hotkeys will be disabled"), 1);
    // The message is the first line captured, so the direct create() above reported its failure
    // through reason alone and logged nothing.
    const LogLine line = log.lines().first();
    QCOMPARE(line.level, 2);
    QCOMPARE(line.channel, QString("KeyBindings"));
    QCOMPARE(line.text, QString("InputManager failed to load, hotkeys will be disabled"));
}

// The guiless main gives the tests an event loop without a Qt platform plugin, so Qt opens no X
// connection of its own beside the test's and the backend's.
QTEST_GUILESS_MAIN(X11InputTest)
#include "tst_x11input.moc"
