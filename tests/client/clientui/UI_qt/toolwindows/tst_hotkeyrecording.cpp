// The storing of the hotkey push button's recordings on a real settings
// file, in the real main window with a tab manager that records what the
// stored profile holds when the tabs are told to reload: the push-to-talk
// pairs and toggle pairs as written, replacing instead of adding, ESC
// removing only the automatic pairs, the profile question answered through
// the prompt seam, the wizard's default profile, and unequal key lists.

#include <QComboBox>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
#include <memory>

#include "foundation/uilog.h"
#include "hotkeys/event.h"
#include "hotkeys/hotkeyset.h"
#include "hotkeys/setup/hotkeyenvironment.h"
#include "hotkeys/setup/hotkeypushbutton.h"
#include "mainwindowdoubles.h"
#include "shell/action.h"
#include "shell/mainwindow.h"
#include "toolwindows/hotkeyrecording.h"
#include "toolwindowstestsupport.h"

namespace {

// What a button shows when updateText() finds no binding for its action, and again after ESC has
// removed the binding it showed.
const QString kNone = QStringLiteral("No Hotkey Assigned");

// One line per stored pair, sorted: event mode and keys, then the action's
// type, mode, "Auto" and "Profile".
QStringList describe(const QString& profile) {
    // A new set is loaded from the settings on each call, so the result shows what has really been
    // written and not what a button still holds in memory.
    HotkeySet set;
    set.loadProfile(profile);
    QStringList lines;
    for (const HotkeySet::Pair& p : set.allPairs()) {
        const Action* a = p.second;
        // A value that is not set comes out empty. An automatic press of Ctrl and F5 gives "Down
        // Ctrl+F5 -> 320 Activate auto=true profile=Default", while a pair without "Auto" reads
        // "auto= profile=Default".
        lines << QStringLiteral("%1 %2 -> %3 %4 auto=%5 profile=%6")
                     .arg(p.first->getValue("Mode").toString(), p.first->getKeyList().join('+'),
                          QString::number(a->getType()), a->getValue("Mode").toString(),
                          a->getValue("Auto").toString(), a->getValue("Profile").toString());
    }
    // Sorting makes the comparison independent of the order in which the set returns its pairs;
    // "Down" lines come before "Up" lines, then the key names decide.
    lines.sort();
    return lines;
}

// Builds a one-key pair without saving it; store() does that. The mode, type and "Auto" flag are
// free to choose, so a test can set up both automatic bindings and ones made by hand.
QPair<Event*, Action*> stored(const QString& eventMode, const QString& key, int type, const QString& actionMode,
                              bool automatic, const QString& capture = QStringLiteral("Default")) {
    auto* event = new Event(1);
    event->setValue("Mode", eventMode);
    // For "F5" this gives "KeyboardF5", unlike the numbered identifiers the recordings pass. The
    // stored pairs are told apart by key name, so the difference does not show in describe().
    event->setValue("KeyIdentifier1", "Keyboard" + key);
    event->setValue("Key1", key);
    auto* action = new Action(type);
    action->setValue("Mode", actionMode);
    // For a pair made by hand the value is left out altogether instead of being set to "false".
    if (automatic) action->setValue("Auto", "true");
    // The mute types 64 and 48 take no capture profile, so for them the capture argument is
    // ignored.
    if (type == 320) action->setValue("Profile", capture);
    return qMakePair(event, action);
}

// The set starts empty and is not loaded first, so the profile is meant to hold just these pairs
// afterwards. An empty list is how init() clears a profile.
void store(const QString& profile, const QList<QPair<Event*, Action*>>& pairs) {
    HotkeySet set;
    for (const auto& p : pairs) set.add(p.first, p.second);
    set.saveProfile(profile);
}

// Replaces the list of profiles of one kind. The first name becomes the default, so the order of
// names matters: {"Gaming", "Default"} makes "Gaming" the default profile. An empty list would
// store an empty default.
void setProfiles(const QString& kind, const QString& table, const QStringList& names) {
    SettingsDatabase* db = SettingsDatabase::instance();
    // The slash in the prefix keeps other entries of the table: with kind "Capture",
    // "Capture/Headset" is removed but "DefaultCaptureProfile" is not.
    for (const QString& key : db->getKeys(table))
        if (key.startsWith(kind + '/')) db->remove(table, key);
    for (const QString& name : names) db->setValue(table, kind + '/' + name, QString());
    db->setValue(table, "Default" + kind + "Profile", names.value(0));
}

// The tab manager of the window: each reload request keeps a picture of the
// stored "Default" and "Gaming" profiles at that moment.
class ReloadingTabs : public StandInServerViewManager {
    Q_OBJECT

public:
    using StandInServerViewManager::StandInServerViewManager;
    // The profiles are read at the moment of the call, so a reload requested before the write
    // would keep the old pairs and be noticed. The "|" entry marks where the lines of "Default"
    // end and those of "Gaming" begin.
    void refreshHotkeys() override { reloads << describe("Default") + QStringList{"|"} + describe("Gaming"); }
    QList<QStringList> reloads;
};

// Answers with whatever name the test puts in the public field, so a test can pick the capture
// profile without opening the capture page.
class CaptureList : public HotkeyPushButton::CaptureProfiles {
public:
    QString currentProfile() const override { return profile; }
    QString profile;
};

}  // namespace

// One main window serves all tests, while init() restores the profiles and counters before each. A
// test feeds a button through record() and then judges the result mainly by loading the profiles
// again.
class HotkeyRecordingTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void pushToTalkWritesBothAutoPairs();
    void recordingAgainReplacesOnlyAutoPairs();
    void escapeRemovesAutoPairs();
    void escapeWithoutHotkeyChangesNothing();
    void profileQuestion_data();
    void profileQuestion();
    void wizardChangesOnlyDefaultProfile();
    void toggle_data();
    void toggle();
    void deviceParametersOnBothActions();
    void unequalKeyListsWriteOnlyWholeKeys();

private:
    // A recording as the recorder reports it, through the installed handler.
    void record(HotkeyPushButton& button, const QStringList& ids, const QStringList& names,
                const QString& device = QString()) {
        // Enters where a finished recording arrives, so no key events are needed. The two lists
        // run in parallel: ids[0] and names[0] describe the same key. An empty device means the
        // keyboard.
        button.onDoneRecording(ids, names, QString(), device);
    }

    // Created before the window and released after it, so the window does not outlive the folders.
    std::unique_ptr<ToolWindowsFolders> m_folders;
    // Renewed for each test, so execCount starts at zero and no onExec answer is carried over from
    // the test before.
    std::unique_ptr<RecordingPrompts> m_prompts;
    Journal m_journal;
    // Becomes null by itself when the window is destroyed, so the locator then returns null
    // instead of a dangling pointer.
    QPointer<MainWindow> m_window;
    // Set by the factory in initTestCase() while the window is being constructed.
    ReloadingTabs* m_tabs = nullptr;
    int m_pageReloads = 0;
};

void HotkeyRecordingTest::initTestCase() {
    m_folders = std::make_unique<ToolWindowsFolders>();
    MainWindowSeams& seams = MainWindowSeams::current();
    // The reference leads to the program-wide seams, so this assignment clears them before they
    // are filled. All of them have to be in place before the MainWindow below is constructed.
    seams = MainWindowSeams();
    seams.evtConverter = std::make_shared<TestEvtConverter>(&m_journal);
    seams.keyBindings = std::make_shared<TestKeyBindings>(&m_journal);
    seams.plugins = std::make_shared<TestPlugins>(&m_journal);
    seams.bookmarks = std::make_shared<TestBookmarks>();
    seams.identities = std::make_shared<TestIdentities>();
    seams.profiles = std::make_shared<TestProfiles>();
    // Swallows warnings, as a modal box would stop the run waiting for a click.
    seams.warningBox = [](QWidget*, const QString&) {};
    seams.makeServerViewManager = [this](QWidget* window) -> ServerViewManager* {
        m_tabs = new ReloadingTabs(window);
        return m_tabs;
    };
    MainWindow::setNoGeometry(true);
    m_window = new MainWindow;
    // Shows that the constructor has called the factory. init() and the tests use m_tabs without
    // checking it again.
    QVERIFY(m_tabs);
    hotkeyenv::setMainWindowLocator([this]() -> QWidget* { return m_window.data(); });
    // Ties the buttons to the code under test: recordings passed to record() reach HotkeyRecording
    // through this handler.
    HotkeyPushButton::setRecordingHandler(&HotkeyRecording::onDoneRecording);
}

// Undoes initTestCase() in reverse: the handler and the locator go first, so nothing can ask for
// the window while it is being destroyed.
void HotkeyRecordingTest::cleanupTestCase() {
    HotkeyPushButton::setRecordingHandler({});
    hotkeyenv::setMainWindowLocator({});
    // If initTestCase() stopped before creating the window, this deletes a null pointer, which
    // does nothing.
    delete m_window.data();
    // Objects released with deleteLater() would otherwise wait for an event loop that no longer
    // runs. They are destroyed here, while the seams and the folders still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    MainWindowSeams::current() = MainWindowSeams();
    m_folders.reset();
}

void HotkeyRecordingTest::init() {
    m_prompts = std::make_unique<RecordingPrompts>();
    // With a single hotkey profile there is nothing to ask. Tests that need the profile question,
    // or want to show it is skipped, add "Gaming" themselves.
    setProfiles("Hotkeys", HotkeySet::kTable, {"Default"});
    setProfiles("Capture", "Profiles", {"Default", "Headset"});
    // Only "Default" is emptied here; a test that checks "Gaming" has to fill or empty that
    // profile itself.
    store("Default", {});
    m_tabs->reloads.clear();
    m_pageReloads = 0;
    // The Hotkeys page exists: it is told to re-read after every write.
    hotkeyenv::setHotkeysPage({[](QString* p) {
                                   *p = "Default";
                                   return true;
                               },
                               [this] { ++m_pageReloads; }});
}

// The page's callbacks capture this test object and count into it, so they are taken away before
// the next test installs its own.
void HotkeyRecordingTest::cleanup() {
    hotkeyenv::setHotkeysPage({});
    m_prompts.reset();
}

// One recorded combination has to give two pairs: "Down" with "Activate" and "Up" with
// "Deactivate", both with the same keys.
void HotkeyRecordingTest::pushToTalkWritesBothAutoPairs() {
    HotkeyPushButton button;
    button.updateText("Push-To-Talk");
    QSignalSpy changed(&button, &HotkeyPushButton::buttonTextChanged);
    record(button, {"Keyboard37", "Keyboard71"}, {"Ctrl", "F5"});

    HotkeySet set;
    set.loadProfile("Default");
    const QList<HotkeySet::Pair> pairs = set.allPairs();
    QCOMPARE(pairs.size(), 2);
    QSet<QString> identifiers;
    for (const HotkeySet::Pair& p : pairs) {
        // The order of the two pairs is not assumed; the event mode decides which action is
        // expected.
        const bool press = p.first->getValue("Mode").toString() == "Down";
        QCOMPARE(p.first->getType(), 1);
        QCOMPARE(p.first->getValue("KeyIdentifier1").toString(), QString("Keyboard37"));
        QCOMPARE(p.first->getValue("Key1").toString(), QString("Ctrl"));
        QCOMPARE(p.first->getValue("KeyIdentifier2").toString(), QString("Keyboard71"));
        QCOMPARE(p.first->getValue("Key2").toString(), QString("F5"));
        QVERIFY(!p.first->getValue("Key3").isValid());
        // Without this check, any mode other than "Down" would pass as the release.
        QVERIFY(press || p.first->getValue("Mode").toString() == "Up");
        identifiers << p.first->getValue("EventIdentifier").toString();
        const Action* a = p.second;
        QCOMPARE(a->getType(), 320);
        QCOMPARE(a->getValue("Mode").toString(), QString(press ? "Activate" : "Deactivate"));
        QCOMPARE(a->getValue("Profile").toString(), QString("Default"));
        QCOMPARE(a->getValue("Auto").toString(), QString("true"));
        QCOMPARE(a->getValue("Description").toString(),
                 QString(press ? "Activate Push-to-Talk" : "Deactivate Push-to-Talk"));
        // Recorded from the keyboard: no device.
        QVERIFY(!a->getValue("DeviceUID").isValid());
        QVERIFY(!a->getValue("DeviceName").isValid());
    }
    // Each event has an identifier of its own.
    QCOMPARE(identifiers.size(), 2);
    // The size alone is not enough: one empty and one real identifier would also make two entries.
    QVERIFY(!identifiers.contains(QString()));

    QCOMPARE(button.text(), QString("Ctrl + F5"));
    QCOMPARE(changed.size(), 1);
    // One profile: nothing asked. The tabs were told after the write.
    QCOMPARE(m_prompts->execCount, 0);
    // Two pairs are written, but the tabs are told once, and the snapshot compared next already
    // holds both.
    QCOMPARE(m_tabs->reloads.size(), 1);
    QCOMPARE(m_tabs->reloads.first().mid(0, 2),
             (QStringList{"Down Ctrl+F5 -> 320 Activate auto=true profile=Default",
                          "Up Ctrl+F5 -> 320 Deactivate auto=true profile=Default"}));
    QCOMPARE(m_pageReloads, 1);
}

void HotkeyRecordingTest::recordingAgainReplacesOnlyAutoPairs() {
    // A push-to-talk hotkey made on the Hotkeys page, and the automatic one
    // of another capture profile.
    store("Default", {stored("Down", "F9", 320, "Activate", false), stored("Up", "F9", 320, "Deactivate", false),
                      stored("Down", "F8", 320, "Activate", true, "Headset"),
                      stored("Up", "F8", 320, "Deactivate", true, "Headset")});
    HotkeyPushButton button;
    button.updateText("Push-To-Talk");
    record(button, {"Keyboard71"}, {"F5"});
    record(button, {"Keyboard72"}, {"F6"});
    // F5 is gone because F6 took its place. F9 stays because it has no "Auto", and F8 because it
    // belongs to "Headset".
    QCOMPARE(describe("Default"), (QStringList{"Down F6 -> 320 Activate auto=true profile=Default",
                                               "Down F8 -> 320 Activate auto=true profile=Headset",
                                               "Down F9 -> 320 Activate auto= profile=Default",
                                               "Up F6 -> 320 Deactivate auto=true profile=Default",
                                               "Up F8 -> 320 Deactivate auto=true profile=Headset",
                                               "Up F9 -> 320 Deactivate auto= profile=Default"}));

    // The capture page's list decides which capture profile is bound.
    CaptureList headset;
    headset.profile = "Headset";
    button.setCaptureProfileManager(&headset);
    button.updateText("Push-To-Talk");
    record(button, {"Keyboard73"}, {"F7"});
    const QStringList after = describe("Default");
    QVERIFY(after.contains("Down F7 -> 320 Activate auto=true profile=Headset"));
    QVERIFY(!after.contains("Down F8 -> 320 Activate auto=true profile=Headset"));
    QVERIFY(after.contains("Down F6 -> 320 Activate auto=true profile=Default"));
    // Still six: the two F7 pairs took the place of the F8 pairs, and F6 and F9 kept two each.
    QCOMPARE(after.size(), 6);
    // The list is declared after the button and so is destroyed first; the button must not be left
    // with a pointer to it.
    button.setCaptureProfileManager(nullptr);
}

void HotkeyRecordingTest::escapeRemovesAutoPairs() {
    store("Default", {stored("Down", "F9", 320, "Activate", false), stored("Up", "F9", 320, "Deactivate", false),
                      stored("Down", "F5", 320, "Activate", true), stored("Up", "F5", 320, "Deactivate", true)});
    HotkeyPushButton button;
    button.updateText("Push-To-Talk");
    // Both F9 and F5 activate push-to-talk, but the button shows the automatic one.
    QCOMPARE(button.text(), QString("F5"));
    QSignalSpy changed(&button, &HotkeyPushButton::buttonTextChanged);
    record(button, {"Keyboard9"}, {"ESC"});
    QCOMPARE(describe("Default"), (QStringList{"Down F9 -> 320 Activate auto= profile=Default",
                                               "Up F9 -> 320 Deactivate auto= profile=Default"}));
    // The page's own hotkey is no automatic binding: nothing is shown.
    QCOMPARE(button.text(), kNone);
    // The text went from F5 to the empty state without the signal, unlike a recording of new keys.
    QCOMPARE(changed.size(), 0);
    QCOMPARE(m_tabs->reloads.size(), 1);
    QCOMPARE(m_pageReloads, 1);
}

void HotkeyRecordingTest::escapeWithoutHotkeyChangesNothing() {
    setProfiles("Hotkeys", HotkeySet::kTable, {"Default", "Gaming"});
    // Type 64 is also the speaker toggle's type, but the mode here is "Mute", so neither action
    // finds a hotkey of its own.
    store("Default", {stored("Down", "F9", 64, "Mute", false)});
    const QStringList before = describe("Default");
    for (const QString& action : {QStringLiteral("Push-To-Talk"), QStringLiteral("Speaker")}) {
        HotkeyPushButton button;
        button.updateText(action);
        QCOMPARE(button.text(), kNone);
        record(button, {"Keyboard9"}, {"ESC"});
        // Not kept as the button's recording either.
        QVERIFY(button.recordedKeys().isEmpty());
        QVERIFY(button.recordedKeyNames().isEmpty());
        // Nor does an empty recording change anything.
        record(button, {}, {});
    }
    // Two profiles exist, so a question would be possible; with nothing to remove, it must not
    // appear.
    QCOMPARE(m_prompts->execCount, 0);
    QCOMPARE(describe("Default"), before);
    QVERIFY(m_tabs->reloads.isEmpty());
    QCOMPARE(m_pageReloads, 0);
}

void HotkeyRecordingTest::profileQuestion_data() {
    QTest::addColumn<bool>("clearing");
    QTest::addColumn<QString>("answer");  // profile to choose; "reject" rejects
    QTest::addColumn<QStringList>("defaultAfter");
    QTest::addColumn<QStringList>("gamingAfter");
    // The profile at the end of these lines is the capture profile, so it reads "Default" for
    // pairs stored in "Gaming" too.
    const QStringList old{"Down F5 -> 320 Activate auto=true profile=Default",
                          "Up F5 -> 320 Deactivate auto=true profile=Default"};
    const QStringList fresh{"Down F6 -> 320 Activate auto=true profile=Default",
                            "Up F6 -> 320 Deactivate auto=true profile=Default"};
    QTest::newRow("rejected") << false << "reject" << old << old;
    QTest::newRow("one profile") << false << "Gaming" << old << fresh;
    QTest::newRow("all") << false << "All" << fresh << fresh;
    QTest::newRow("clear one") << true << "Gaming" << old << QStringList();
    QTest::newRow("clear all") << true << "All" << QStringList() << QStringList();
    QTest::newRow("clear rejected") << true << "reject" << old << old;
}

void HotkeyRecordingTest::profileQuestion() {
    QFETCH(bool, clearing);
    QFETCH(QString, answer);
    QFETCH(QStringList, defaultAfter);
    QFETCH(QStringList, gamingAfter);
    setProfiles("Hotkeys", HotkeySet::kTable, {"Default", "Gaming"});
    for (const QString& profile : {QStringLiteral("Default"), QStringLiteral("Gaming")})
        store(profile, {stored("Down", "F5", 320, "Activate", true), stored("Up", "F5", 320, "Deactivate", true)});

    QString title;
    // Runs in place of the dialog's exec() and returns its result. It refers to locals of this
    // function, which is fine because cleanup() drops the prompts before the next test.
    m_prompts->onExec = [&](QDialog* dialog) {
        // Taken before the answer is given, so the title is checked for the rejected rows as well.
        title = dialog->windowTitle();
        if (answer == "reject") return int(QDialog::Rejected);
        auto* box = dialog->findChild<QComboBox*>("hotkeyComboBox");
        // A missing box counts as a rejection; a row that expects a change then fails on the
        // profile comparison instead of crashing.
        if (!box) return int(QDialog::Rejected);
        box->setCurrentIndex(box->findText(answer));
        return int(QDialog::Accepted);
    };
    HotkeyPushButton button;
    button.updateText("Push-To-Talk");
    if (clearing)
        record(button, {"Keyboard9"}, {"ESC"});
    else
        record(button, {"Keyboard72"}, {"F6"});
    // Asked once, even when the answer "All" changes two profiles.
    QCOMPARE(m_prompts->execCount, 1);
    QCOMPARE(title, QString(clearing ? "Deleting Hotkey..." : "Inserting Hotkey..."));
    QCOMPARE(describe("Default"), defaultAfter);
    QCOMPARE(describe("Gaming"), gamingAfter);
    // A rejected question keeps the recording but changes no profile.
    QCOMPARE(button.recordedKeyNames(), QStringList{clearing ? "ESC" : "F6"});
    if (answer == "reject") QVERIFY(m_tabs->reloads.isEmpty());
    else QCOMPARE(button.chosenProfile(), answer == "All" ? QString() : answer);
}

void HotkeyRecordingTest::wizardChangesOnlyDefaultProfile() {
    // The default profile is deliberately not the one called "Default", so a write to that fixed
    // name would be caught at the end.
    setProfiles("Hotkeys", HotkeySet::kTable, {"Gaming", "Default"});
    store("Gaming", {});
    QWidget wizard;
    // A plain widget with this object name is enough to stand for the wizard. It is declared
    // before the button and so outlives it.
    wizard.setObjectName("SetupWizard");
    HotkeyPushButton button;
    button.setParentPage(&wizard);
    button.updateText("Push-To-Talk");
    record(button, {"Keyboard71"}, {"F5"});
    QCOMPARE(m_prompts->execCount, 0);
    QCOMPARE(describe("Gaming").size(), 2);
    QVERIFY(describe("Default").isEmpty());
}

void HotkeyRecordingTest::toggle_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("description");
    QTest::newRow("speaker") << "Speaker" << 64 << "Toggle Speaker Mute";
    QTest::newRow("microphone") << "Microphone" << 48 << "Toggle Microphone Mute";
}

void HotkeyRecordingTest::toggle() {
    QFETCH(QString, action);
    QFETCH(int, type);
    QFETCH(QString, description);
    // A toggle made on the Hotkeys page (no "Auto") is replaced too; the
    // other mute action's toggle and a plain mute stay.
    const int other = type == 64 ? 48 : 64;
    // Three pairs that differ in just one respect each from what is to be replaced: F9 is the
    // action's own toggle, F8 has the other type, and F7 has another mode.
    store("Default", {stored("Down", "F9", type, "Toggle", false), stored("Down", "F8", other, "Toggle", false),
                      stored("Down", "F7", type, "Mute", false)});
    HotkeyPushButton button;
    button.updateText(action);
    // Unlike push-to-talk, a toggle is shown even when it has no "Auto" value.
    QCOMPARE(button.text(), QString("F9"));
    QSignalSpy changed(&button, &HotkeyPushButton::buttonTextChanged);
    record(button, {"Keyboard37", "Keyboard71"}, {"Ctrl", "F5"});

    HotkeySet set;
    set.loadProfile("Default");
    QList<HotkeySet::Pair> mine;
    for (const HotkeySet::Pair& p : set.allPairs())
        if (p.second->getType() == type && p.second->getValue("Mode").toString() == "Toggle") mine << p;
    QCOMPARE(mine.size(), 1);
    // A toggle needs the key press alone, so there is one pair and none for "Up".
    QCOMPARE(mine.first().first->getValue("Mode").toString(), QString("Down"));
    QCOMPARE(mine.first().first->getKeyList(), (QStringList{"Ctrl", "F5"}));
    QCOMPARE(mine.first().first->getValue("KeyIdentifier2").toString(), QString("Keyboard71"));
    QCOMPARE(mine.first().second->getValue("Description").toString(), description);
    // F9 was replaced by Ctrl + F5, so the count stays at three; after ESC below, F8 and F7 are
    // left.
    QCOMPARE(set.allPairs().size(), 3);
    QCOMPARE(button.text(), QString("Ctrl + F5"));
    QCOMPARE(changed.size(), 1);
    QVERIFY(!m_tabs->reloads.isEmpty());

    // ESC clears it again.
    record(button, {"Keyboard9"}, {"ESC"});
    QCOMPARE(button.text(), kNone);
    QCOMPARE(describe("Default").size(), 2);
}

void HotkeyRecordingTest::deviceParametersOnBothActions() {
    HotkeyPushButton button;
    button.updateText("Push-To-Talk");
    // The fourth argument is the device path; with a keyboard recording it is empty and neither
    // device value is stored.
    record(button, {"Joystick1"}, {"BUTTON 1"}, "/dev/input/by-id/pad-event-joystick");
    HotkeySet set;
    set.loadProfile("Default");
    QCOMPARE(set.allPairs().size(), 2);
    for (const HotkeySet::Pair& p : set.allPairs()) {
        QVERIFY(!p.second->getValue("DeviceUID").toString().isEmpty());
        // The stored name is this general label, not the path that was passed in.
        QCOMPARE(p.second->getValue("DeviceName").toString(), QString("(Compatible HID Device #0)"));
    }
}

void HotkeyRecordingTest::unequalKeyListsWriteOnlyWholeKeys() {
    QStringList lines;
    // The observer writes to a local list, so it is removed again right after the recording and
    // before any check can leave the function.
    uilog::setObserverForTesting([&](int, const QString& text, const QString&) { lines << text; });
    HotkeyPushButton button;
    button.updateText("Push-To-Talk");
    // Two identifiers but one name: only the first position is complete, so "Ctrl" is kept and
    // "Keyboard71" is dropped.
    record(button, {"Keyboard37", "Keyboard71"}, {"Ctrl"});
    uilog::setObserverForTesting({});
    // The mismatch must also be logged as a failed assertion carrying this condition and source
    // path; other lines in the log do no harm.
    QVERIFY2(std::any_of(lines.cbegin(), lines.cend(),
                         [](const QString& l) {
                             return uilog::isAssertionLineOf(l, "keys.size() == keyNames.size()",
                                                             "client/clientui/UI_qt/tools/hotkeypushbutton");
                         }),
             qPrintable(lines.join('\n')));
    HotkeySet set;
    set.loadProfile("Default");
    QCOMPARE(set.allPairs().size(), 2);
    for (const HotkeySet::Pair& p : set.allPairs()) {
        QCOMPARE(p.first->getKeyList(), QStringList{"Ctrl"});
        // The surplus identifier must not be stored as a second key without a name.
        QVERIFY(!p.first->getValue("KeyIdentifier2").isValid());
    }
}

// Supplies main() with a QApplication, which the widgets need. The moc file is included below
// because classes with Q_OBJECT are defined in this source file.
QTEST_MAIN(HotkeyRecordingTest)
#include "tst_hotkeyrecording.moc"
