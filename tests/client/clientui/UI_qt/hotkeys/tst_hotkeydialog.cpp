// The hotkey dialog offscreen on a real settings file: the action tree's
// rows for the stored profiles, the current server's channels, the whisper
// lists and the sound packs (the server view's services answering from
// tables), when OK
// can be pressed, what OK makes of each kind of row (pairs partner first,
// the duplicate refusal), and which row stands for an edited hotkey.

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QtTest>

#include "hotkeys/keybindingsmanager.h"
#include "hotkeysetupfixture.h"
#include "hotkeys/setup/hotkeydialog.h"
#include "hotkeys/setup/hotkeyenvironment.h"
#include "hotkeys/setup/hotkeystreeproxymodel.h"
#include "hotkeys/setup/hotkeytreeroles.h"

using namespace hktest;

namespace {

// The recording button's text while no keys are held. The tests compare against it to see that a
// recording was really dropped.
const QString kNoHotkey = QStringLiteral("No Hotkey Assigned");

// Three lists, two of them named alike (a rename may do that), and two
// packs whose display names are not their folders.
const QUuid kTeam = QUuid::fromString(QStringLiteral("{0b7a1c7e-0000-4000-8000-00000000000a}"));
const QUuid kNight = QUuid::fromString(QStringLiteral("{0b7a1c7e-0000-4000-8000-00000000000b}"));
// Has the same name as kTeam and differs only in the identifier, so a lookup by name would find
// the wrong list for one of the two.
const QUuid kTeamAgain = QUuid::fromString(QStringLiteral("{0b7a1c7e-0000-4000-8000-00000000000c}"));

// A stored hotkey's event on F1, for the dialog to edit.
Event storedF1() {
    // The identifier and the readable name belong together: "Keyboard112" with "F1" is also what
    // the tests pass to onDoneRecording(), so a stored F1 and a recorded F1 describe the same key.
    Event event(1);
    event.setValue("Mode", "Down");
    event.setValue("Key1", "F1");
    event.setValue("KeyIdentifier1", "Keyboard112");
    return event;
}

// Sound packs as (folder, display name).
using Packs = QList<QPair<QString, QString>>;

// Values copied out of an event and its action while addHotkey is being delivered. The receiving
// slot deletes both objects, so the checks afterwards can work only on these copies.
struct Made {
    QString eventMode;
    QString actionMode;
    QString profile;
    QString id;
    QVariant automatic;
    QString description;
    QStringList keys;
};

}  // namespace

// A test sets up profiles, channels, lists or packs first and builds the dialog after that, since
// the checks look at the tree as it was constructed. It then drives the dialog through its own
// slots: onDoneRecording() stands for the key recorder, choose() for a mouse click and accept()
// for OK. What OK produces arrives through the addHotkey signal, or in the caller's event and
// action when a hotkey is edited. init() restores the shared tables before each function and data
// row.
class HotkeyDialogTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void captureProfileRows_data();
    void captureProfileRows();
    void whisperListRows_data();
    void whisperListRows();
    void soundPackRows_data();
    void soundPackRows();
    void channelRows();
    void fileBrowserKeepsStoredPath();
    void awayMessageRow_data();
    void awayMessageRow();
    void filterLength();
    void modelUnderTester();
    void okEnableSequence();
    void hintOnDeactivateHotkeyProfile();
    void keepOpen();
    void escapeClearsRecording();
    void acceptPushToTalkPair();
    void acceptForAllCaptureProfiles();
    void acceptPushToWhisperForAll();
    void acceptFamilies_data();
    void acceptFamilies();
    void acceptRefusesDuplicate();
    void matchItem_data();
    void matchItem();
    void matchItemTellsListsOfOneNameApart_data();
    void matchItemTellsListsOfOneNameApart();
    void editStoredTextRow_data();
    void editStoredTextRow();
    void advancedEditShowsAdvanced();
    void noHotkeysDisablesRecording();
    void contextMenu();

private:
    // Selects the source row under `path` as a click would.
    QModelIndex choose(HotkeyDialog& dialog, const QStringList& path);
    // `closed` is written only if the row was found. Callers therefore start it with the value
    // they do not expect, so that an early return makes their check fail.
    QList<Made> acceptWith(HotkeyDialog& dialog, const QStringList& path, bool* closed = nullptr);
    // F1 recorded, the row under `path` chosen, OK: the actions handed over.
    QList<Action> acceptedActions(HotkeyDialog& dialog, const QStringList& path);

    Doubles m_doubles;
    ListsAndPacks m_listsAndPacks;
    // An alias for the feedback object inside m_doubles, so the beeps and tips read by a test are
    // the ones counted there. It is declared after m_doubles, which is thus constructed when the
    // reference is bound.
    Feedback& m_feedback = m_doubles.feedback;
    // Read through the function installed in initTestCase(), so assigning to it is enough to
    // change the current server's channels. Assign before the dialog is constructed.
    QStringList m_channelPaths;
};

void HotkeyDialogTest::initTestCase() {
    QVERIFY(m_doubles.install());
    // The function captures this object and looks at the list whenever it is called.
    // cleanupTestCase() replaces it with an empty one, so it does not outlive the test object.
    hotkeyenv::setChannelPathSource([this] { return m_channelPaths; });
    m_listsAndPacks.install();
}

// Takes things down in the reverse order of initTestCase().
void HotkeyDialogTest::cleanupTestCase() {
    m_listsAndPacks.uninstall();
    hotkeyenv::setChannelPathSource({});
    m_doubles.uninstall();
}

void HotkeyDialogTest::init() {
    resetHotkeyProfiles({"Default"});
    setCaptureProfiles({"Default"});
    m_channelPaths.clear();
    // The order matters: whisperListRows() compares the tree's rows and their identifiers with
    // Team, Night, Team by position.
    m_listsAndPacks.whisper->lists = {{kTeam, "Team"}, {kNight, "Night"}, {kTeamAgain, "Team"}};
    m_listsAndPacks.sounds->packs = {{"female", "Female voice"}, {"male", "Male voice"}};
    m_doubles.reset();
    KeyBindingsManager::setHotkeysDisabled(false);
}

// QtTest calls this after a failed test too. A failing check in noHotkeysDisablesRecording()
// returns at once, and without this the static switch would stay on until the next init().
void HotkeyDialogTest::cleanup() {
    KeyBindingsManager::setHotkeysDisabled(false);
}

// Looks the row up in the source model, translates it to the proxy and then does what a click
// does. An invalid index comes back if there is no such row, and nothing in the dialog has changed
// in that case.
QModelIndex HotkeyDialogTest::choose(HotkeyDialog& dialog, const QStringList& path) {
    QStandardItem* row = findRow(dialog.model(), path);
    if (!row) return {};
    // mapFromSource() returns an invalid index for a row the proxy filters out, so advanced rows
    // have to be shown before the mapping. This leaves the proxy in advanced mode for the rest of
    // the test.
    dialog.proxy()->setShowAdvanced(true);
    const QModelIndex index = dialog.proxy()->mapFromSource(row->index());
    dialog.actionTreeView->setCurrentIndex(index);
    // Setting the current index does not emit the view's clicked signal, so the slot is called
    // directly.
    dialog.onClicked(index);
    return index;
}

// Records F1, chooses the row and presses OK, collecting each pair the dialog hands over in the
// order it is emitted. The connection refers to the local list and lasts as long as the dialog, so
// use this once per dialog and let nothing emit addHotkey after it has returned.
QList<Made> HotkeyDialogTest::acceptWith(HotkeyDialog& dialog, const QStringList& path, bool* closed) {
    QList<Made> made;
    connect(&dialog, &HotkeyDialog::addHotkey, this, [&made](Event* e, Action* a) {
        made.append({e->getValue("Mode").toString(), a->getValue("Mode").toString(), a->getValue("Profile").toString(),
                     e->getValue("EventIdentifier").toString(), a->getValue("Auto"),
                     a->getValue("Description").toString(), e->getKeyList()});
        // The receiver of addHotkey owns both objects. The values have been copied into `made` by
        // now.
        delete e;
        delete a;
    });
    dialog.onDoneRecording({"Keyboard112"}, {"F1"}, "F1", QString());
    if (!choose(dialog, path).isValid()) return made;
    // accept() emits finished only when the dialog really closes. With "keep open" checked the spy
    // stays empty and `closed` becomes false.
    QSignalSpy finished(&dialog, &QDialog::finished);
    dialog.accept();
    if (closed) *closed = !finished.isEmpty();
    return made;
}

// Works like acceptWith() but copies the whole action, so a test can ask for parameters that Made
// does not carry, such as Uuid or Target. Its connection follows the same rule of one call per
// dialog.
QList<Action> HotkeyDialogTest::acceptedActions(HotkeyDialog& dialog, const QStringList& path) {
    QList<Action> actions;
    connect(&dialog, &HotkeyDialog::addHotkey, this, [&actions](Event* e, Action* a) {
        actions.append(*a);
        delete e;
        delete a;
    });
    dialog.onDoneRecording({"Keyboard112"}, {"F1"}, "F1", QString());
    if (!choose(dialog, path).isValid()) return actions;
    dialog.accept();
    return actions;
}

void HotkeyDialogTest::captureProfileRows_data() {
    QTest::addColumn<QStringList>("profiles");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("one profile: no row for all") << QStringList{"Default"} << QStringList{"Default"};
    QTest::newRow("three profiles: the row for all last")
        << QStringList{"Default", "Loud", "Quiet"}
        << QStringList{"Default", "Loud", "Quiet", "for all Capture Profiles"};
}

void HotkeyDialogTest::captureProfileRows() {
    QFETCH(QStringList, profiles);
    QFETCH(QStringList, rows);
    setCaptureProfiles(profiles);
    Event event;
    Action action;
    HotkeyDialog dialog(nullptr, &event, &action, false);
    // The two parents stand in different groups, one directly at the top and one a level deeper,
    // and must offer the same profile rows.
    for (const QStringList& parent : {QStringList{"Push-to-Talk"}, QStringList{"Microphone", "Disable Local Mic Mute"}}) {
        QStandardItem* row = findRow(dialog.model(), parent);
        QVERIFY(row);
        QCOMPARE(childTexts(row), rows);
        QStandardItem* last = row->child(row->rowCount() - 1);
        // With one profile the last row is that profile in upright type. With three profiles there
        // are four rows, and the italic one is the row for all of them.
        QCOMPARE(last->font().italic(), rows.size() > 1);
        // Below these actions the row for all carries the profile names themselves as a list. The
        // whisper rows carry the word "All" instead, as whisperListRows() checks.
        if (rows.size() > 1) QCOMPARE(last->data(hotkeytree::ProfileRole).toStringList(), profiles);
    }
    // The press half is the only push-to-talk row: always on key down.
    QCOMPARE(findRow(dialog.model(), {"Push-to-Talk", "Default"})->data(hotkeytree::FixedDirectionRole).toBool(), true);
    // Not being advanced, push-to-talk is offered without the advanced actions switched on.
    QCOMPARE(findRow(dialog.model(), {"Push-to-Talk"})->data(hotkeytree::AdvancedRole).toBool(), false);
}

void HotkeyDialogTest::whisperListRows_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("mode");
    // Whether the event direction is fixed. Push-to-whisper needs a press and a release, so the
    // user has no choice of direction there, while switching a list on or off may happen on
    // either.
    QTest::addColumn<bool>("held");
    QTest::addColumn<QStringList>("profiles");
    QTest::newRow("push-to-whisper, one profile") << "Activate Push-To-Whisper" << "ActivatePushToWhisper" << true
                                                   << QStringList{"Default"};
    QTest::newRow("push-to-whisper, two profiles") << "Activate Push-To-Whisper" << "ActivatePushToWhisper" << true
                                                    << QStringList{"Default", "Loud"};
    QTest::newRow("activate list") << "Activate Whisperlist" << "Activate" << false
                                   << QStringList{"Default", "Loud"};
    QTest::newRow("deactivate list") << "Deactivate Whisperlist" << "Deactivate" << false
                                     << QStringList{"Default"};
}

// One row per list below each list action, its id on it but nothing to
// choose; the capture profiles below it carry the list and the direction
// rule, "for all" stands for "All".
void HotkeyDialogTest::whisperListRows() {
    QFETCH(QString, action);
    QFETCH(QString, mode);
    QFETCH(bool, held);
    QFETCH(QStringList, profiles);
    setCaptureProfiles(profiles);
    Event event;
    Action none;
    HotkeyDialog dialog(nullptr, &event, &none, false);
    QStandardItem* actionRow = findRow(dialog.model(), {"Whisper", action});
    QVERIFY(actionRow);
    // The extra parentheses are needed because the preprocessor does not treat braces as grouping:
    // the commas in the list would otherwise split the macro's arguments.
    QCOMPARE(childTexts(actionRow), (QStringList{"Team", "Night", "Team"}));
    QStringList leaves = profiles;
    if (profiles.size() > 1) leaves << "for all Capture Profiles";
    const QList<QUuid> ids = {kTeam, kNight, kTeamAgain};
    for (int r = 0; r < actionRow->rowCount(); ++r) {
        QStandardItem* list = actionRow->child(r);
        QCOMPARE(QUuid::fromString(list->data(hotkeytree::UuidRole).toString()), ids.at(r));
        QCOMPARE(list->data(hotkeytree::ActionCodeRole).toInt(), 0);
        QCOMPARE(childTexts(list), leaves);
        for (int l = 0; l < list->rowCount(); ++l) {
            QStandardItem* leaf = list->child(l);
            QCOMPARE(leaf->data(hotkeytree::ActionCodeRole).toInt(), 384);
            QCOMPARE(leaf->data(hotkeytree::ModeRole).toString(), mode);
            QCOMPARE(leaf->data(hotkeytree::FlagRole).toString(), list->text());
            QCOMPARE(QUuid::fromString(leaf->data(hotkeytree::UuidRole).toString()), ids.at(r));
            QCOMPARE(leaf->data(hotkeytree::FixedDirectionRole).toBool(), held);
            // With two profiles the leaves are 0, 1 and the extra row 2, and only 2 equals the
            // size. With one profile there is no leaf 1, so this stays false. The conditional
            // below also keeps profiles.at() from running past the end.
            const bool forAll = l == profiles.size();
            QCOMPARE(leaf->data(hotkeytree::ProfileRole).toString(), forAll ? QStringLiteral("All") : profiles.at(l));
            QCOMPARE(leaf->font().italic(), forAll);
        }
    }
    // The reply and block actions stay leaves of their own.
    QCOMPARE(findRow(dialog.model(), {"Whisper", "Activate Reply to a Whisper"})->rowCount(), 0);
}

void HotkeyDialogTest::soundPackRows_data() {
    QTest::addColumn<Packs>("packs");
    QTest::newRow("two packs") << Packs{{"female", "Female voice"}, {"male", "Male voice"}};
    QTest::newRow("none installed") << Packs{};
}

// One leaf per pack, shown by its display name, carrying its folder; with
// no pack the action row stays and cannot be chosen.
void HotkeyDialogTest::soundPackRows() {
    // The alias Packs is what makes this work: written out, the comma inside QPair<QString,
    // QString> would be taken as a separator between macro arguments.
    QFETCH(Packs, packs);
    m_listsAndPacks.sounds->packs = packs;
    Event event;
    Action none;
    HotkeyDialog dialog(nullptr, &event, &none, false);
    QStandardItem* activate = findRow(dialog.model(), {"Sounds", "Activate Soundpack"});
    QVERIFY(activate);
    QCOMPARE(activate->data(hotkeytree::ActionCodeRole).toInt(), 0);
    // With no pack installed this expects zero children and the loop below does not run, which
    // leaves the code 0 checked above as the proof that the row cannot be chosen.
    QCOMPARE(activate->rowCount(), packs.size());
    for (int r = 0; r < packs.size(); ++r) {
        QStandardItem* leaf = activate->child(r);
        QCOMPARE(leaf->text(), packs.at(r).second);
        QCOMPARE(leaf->data(hotkeytree::SoundPackRole).toString(), packs.at(r).first);
        QCOMPARE(leaf->data(hotkeytree::ActionCodeRole).toInt(), 368);
        QCOMPARE(leaf->data(hotkeytree::ModeRole).toString(), QStringLiteral("Activate"));
    }
    // The sibling action carries the code 368 on its own row, because it needs no pack below it.
    QCOMPARE(findRow(dialog.model(), {"Sounds", "Mute Sounds"})->data(hotkeytree::ActionCodeRole).toInt(), 368);
}

void HotkeyDialogTest::channelRows() {
    // The second path is a\/b, one channel whose name contains a slash. The backslash keeps it
    // from being read as channel b below channel a.
    m_channelPaths = {"Lobby", "a\\/b"};
    Event event;
    Action action;
    HotkeyDialog dialog(nullptr, &event, &action, false);
    QStandardItem* strict = findRow(dialog.model(), {"Switch to Channel", "Switch to Channel"});
    QVERIFY(strict);
    // The display text drops the backslash, and the channel stays a single row instead of a parent
    // with a child.
    QCOMPARE(childTexts(strict), (QStringList{"Lobby", "a/b"}));
    QStandardItem* current = findRow(dialog.model(), {"Switch to Channel", "Switch to Channel", "a/b", "on Current Server"});
    QVERIFY(current);
    // The row keeps the escaped path for storing. Taking the displayed "a/b" instead would lose
    // the difference between a slash in a name and a separator.
    QCOMPARE(current->data(hotkeytree::FlagRole).toString(), QStringLiteral("a\\/b"));
    QCOMPARE(current->data(hotkeytree::TargetRole).toString(), QStringLiteral("Current Server"));
}

// The stored channel "Gone" does not exist on the current server, which has only "Lobby". It must
// still be offered, ahead of the existing channels, or editing the hotkey would lose its target.
void HotkeyDialogTest::fileBrowserKeepsStoredPath() {
    m_channelPaths = {"Lobby"};
    Event event(1);
    Action action(464);
    action.setValue("Mode", "Open Filebrowser on Channel");
    action.setValue("Target", "Gone");
    QString group;
    // The group's caption is fetched from the dialog and not spelled out, so the lookup follows
    // whatever name the dialog gives to code 464.
    HotkeyDialog::groupDisplayName(464, group);
    HotkeyDialog dialog(nullptr, &event, &action, true);
    QCOMPARE(childTexts(findRow(dialog.model(), {group})), (QStringList{"Gone", "Lobby"}));
}

void HotkeyDialogTest::awayMessageRow_data() {
    QTest::addColumn<bool>("editing");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("italic");
    QTest::newRow("adding") << false << QString() << "<Message>" << true;
    QTest::newRow("editing") << true << "Lunch" << "Lunch" << false;
    // A stored hotkey without a message falls back to the placeholder text. The row is upright all
    // the same: italic marks the untouched row of a new hotkey.
    QTest::newRow("editing without message") << true << QString() << "<Message>" << false;
}

void HotkeyDialogTest::awayMessageRow() {
    QFETCH(bool, editing);
    QFETCH(QString, stored);
    QFETCH(QString, text);
    QFETCH(bool, italic);
    Event event(editing ? 1 : 0);
    Action action(editing ? 80 : 0);
    if (editing) {
        action.setValue("Mode", "Toggle With Message");
        action.setValue("AwayMessage", stored);
    }
    HotkeyDialog dialog(nullptr, &event, &action, editing);
    QStandardItem* row = findRow(dialog.model(), {"Away Status", "Toggle Away Status with Message"})->child(0);
    QCOMPARE(row->text(), text);
    QCOMPARE(row->font().italic(), italic);
    // Holds for the placeholder and for a stored message alike, since the user types the message
    // into the row itself.
    QVERIFY(row->isEditable());
}

void HotkeyDialogTest::filterLength() {
    Event event;
    Action action;
    HotkeyDialog dialog(nullptr, &event, &action, false);
    // Counts top-level groups only, because rowCount() without a parent asks for the root.
    const int all = dialog.proxy()->rowCount();
    dialog.onFiltering("Pu");
    // Two characters are too few to filter by, so the tree stays complete.
    QCOMPARE(dialog.proxy()->rowCount(), all);
    dialog.onFiltering("Push");
    // Whisper has rows such as "Activate Push-To-Whisper" that contain the same text, yet
    // push-to-talk must be the only group left. It also has to be expanded, so that its matches
    // can be seen.
    QCOMPARE(dialog.proxy()->rowCount(), 1);
    QCOMPARE(dialog.proxy()->index(0, 0).data().toString(), QStringLiteral("Push-to-Talk"));
    QVERIFY(dialog.actionTreeView->isExpanded(dialog.proxy()->index(0, 0)));
    dialog.onFiltering(QString());
    QCOMPARE(dialog.proxy()->rowCount(), all);
}

void HotkeyDialogTest::modelUnderTester() {
    m_channelPaths = {"Lobby"};
    Event event;
    Action action;
    HotkeyDialog dialog(nullptr, &event, &action, false);
    // The testers listen to the models' signals and turn a broken promise, such as rows vanishing
    // without notice, into a test failure. They are declared after the dialog and so are destroyed
    // before its models.
    QAbstractItemModelTester sourceTester(dialog.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QAbstractItemModelTester proxyTester(dialog.proxy(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The steps change the proxy in different ways: the filter removes rows, the advanced switch
    // adds some, choosing a row changes fonts, and the empty filter brings the rest back.
    dialog.onFiltering("Channel");
    dialog.proxy()->setShowAdvanced(true);
    choose(dialog, {"Push-to-Talk", "Default"});
    dialog.onFiltering(QString());
}

void HotkeyDialogTest::okEnableSequence() {
    Event event;
    Action action;
    HotkeyDialog dialog(nullptr, &event, &action, false);
    QVERIFY(!dialog.okButton()->isEnabled());
    dialog.onDoneRecording({"Keyboard112"}, {"F1"}, "F1", QString());
    QVERIFY2(!dialog.okButton()->isEnabled(), "keys alone: no action chosen");
    choose(dialog, {"Microphone"});
    QVERIFY2(!dialog.okButton()->isEnabled(), "a group row cannot be chosen");
    // Key up is checked on purpose, so that choosing push-to-talk has something to override. The
    // dialog must switch to key down and lock both buttons.
    dialog.keyUpRadioButton->setChecked(true);
    choose(dialog, {"Push-to-Talk", "Default"});
    QVERIFY(dialog.okButton()->isEnabled());
    QVERIFY(dialog.keyDownRadioButton->isChecked());
    QVERIFY(!dialog.keyDownRadioButton->isEnabled() && !dialog.keyUpRadioButton->isEnabled());
    // boldLeaf() refers to the source model, so the expected index is not mapped through the
    // proxy. A persistent index stays correct when rows move.
    QCOMPARE(dialog.boldLeaf(), QPersistentModelIndex(findRow(dialog.model(), {"Push-to-Talk", "Default"})->index()));
    // Moving on to a row with a free direction has to unlock the buttons again. They keep key
    // down, the value forced by the row before.
    choose(dialog, {"Microphone", "Toggle Microphone Mute"});
    QVERIFY(dialog.keyDownRadioButton->isEnabled() && dialog.keyUpRadioButton->isEnabled());
    QVERIFY2(dialog.keyDownRadioButton->isChecked(), "the choice is kept");
    QVERIFY(dialog.okButton()->isEnabled());
    // Only one path is bold.
    QCOMPARE(findRow(dialog.model(), {"Push-to-Talk"})->font().weight(), QFont::Normal);
    // The group above the chosen leaf is bold as well, so the choice can be spotted in a collapsed
    // tree.
    QCOMPARE(findRow(dialog.model(), {"Microphone"})->font().weight(), QFont::Bold);
}

void HotkeyDialogTest::hintOnDeactivateHotkeyProfile() {
    Event event;
    Action action;
    HotkeyDialog dialog(nullptr, &event, &action, false);
    // isVisible() is false for a child of a window that is not shown, so without this line the
    // first check of the hint could not succeed.
    dialog.show();
    choose(dialog, {"Hotkey Profile", "Deactivate Hotkey Profile", "Default"});
    QVERIFY(dialog.hintLabel->isVisible());
    QVERIFY(dialog.hintLabel->text().contains("If you deactivate a Hotkey Profile"));
    choose(dialog, {"Hotkey Profile", "Activate Hotkey Profile", "Default"});
    QVERIFY(!dialog.hintLabel->isVisible());
}

void HotkeyDialogTest::keepOpen() {
    Event event;
    Action action;
    HotkeyDialog dialog(nullptr, &event, &action, false);
    dialog.keepOpenCheckBox->setChecked(true);
    // While the dialog stays open, OK means adding one more hotkey and Cancel means leaving, and
    // the captions say so. The "&" marks the shortcut letter.
    QCOMPARE(dialog.okButton()->text(), QStringLiteral("&Add"));
    QCOMPARE(dialog.cancelButton()->text(), QStringLiteral("&Close"));
    // Starts as true, so the check below fails if acceptWith() returns before pressing OK.
    bool closed = true;
    const QList<Made> made = acceptWith(dialog, {"Microphone", "Toggle Microphone Mute"}, &closed);
    QCOMPARE(made.size(), 1);
    QVERIFY(!closed);
    // After a hotkey has been added the recording is dropped while the row stays selected, so the
    // same hotkey cannot be added twice by pressing the button again.
    QVERIFY(!dialog.okButton()->isEnabled());
    QCOMPARE(dialog.hotkeyPushButton->text(), kNoHotkey);
    // OK needs a new recording.
    dialog.onClicked(dialog.actionTreeView->currentIndex());
    QVERIFY(!dialog.okButton()->isEnabled());
    dialog.keepOpenCheckBox->setChecked(false);
    QCOMPARE(dialog.okButton()->text(), QStringLiteral("&OK"));
}

void HotkeyDialogTest::escapeClearsRecording() {
    Event event;
    Action action;
    HotkeyDialog dialog(nullptr, &event, &action, false);
    dialog.onDoneRecording({"Keyboard112"}, {"F1"}, "F1", QString());
    choose(dialog, {"Microphone", "Toggle Microphone Mute"});
    QVERIFY(dialog.okButton()->isEnabled());
    // Escape recorded on its own means "no hotkey" and is not stored as a key. It replaces the F1
    // recorded before, and OK goes off although an action is still chosen.
    dialog.onDoneRecording({"Keyboard27"}, {"ESC"}, "Esc", QString());
    QCOMPARE(dialog.hotkeyPushButton->text(), kNoHotkey);
    QVERIFY(!dialog.okButton()->isEnabled());
}

// One chosen row gives two hotkeys on the same key: the release, which deactivates, and the press,
// which activates. The release is handed over first.
void HotkeyDialogTest::acceptPushToTalkPair() {
    Event event;
    Action action;
    HotkeyDialog dialog(nullptr, &event, &action, false);
    bool closed = false;
    const QList<Made> made = acceptWith(dialog, {"Push-to-Talk", "Default"}, &closed);
    QVERIFY(closed);
    QCOMPARE(made.size(), 2);
    QCOMPARE(made.at(0).eventMode, QStringLiteral("Up"));
    QCOMPARE(made.at(0).actionMode, QStringLiteral("Deactivate"));
    QCOMPARE(made.at(0).description, QStringLiteral("Deactivate Push-to-Talk"));
    QCOMPARE(made.at(1).eventMode, QStringLiteral("Down"));
    QCOMPARE(made.at(1).actionMode, QStringLiteral("Activate"));
    QCOMPARE(made.at(1).description, QStringLiteral("Activate Push-to-Talk"));
    for (const Made& m : made) {
        QCOMPARE(m.profile, QStringLiteral("Default"));
        QCOMPARE(m.automatic.toBool(), true);
        QCOMPARE(m.keys, QStringList{"F1"});
    }
    // The two halves are separate hotkeys and need an identifier each. Sharing one would break the
    // uniqueness that the start-up repair enforces.
    QVERIFY(made.at(0).id != made.at(1).id);
}

void HotkeyDialogTest::acceptForAllCaptureProfiles() {
    setCaptureProfiles({"A", "B"});
    Event event;
    Action action;
    HotkeyDialog dialog(nullptr, &event, &action, false);
    const QList<Made> made = acceptWith(dialog, {"Push-to-Talk", "for all Capture Profiles"});
    QCOMPARE(made.size(), 2);
    // For push-to-talk the names are written out, joined by a backslash and a comma. A capture
    // profile created later is therefore not part of this value.
    QCOMPARE(made.at(0).profile, QStringLiteral("A\\,B"));
}

// Push-to-whisper on a list for every capture profile: the pair, release
// first, both naming the list, "All" and the hotkey profile worked on.
void HotkeyDialogTest::acceptPushToWhisperForAll() {
    setCaptureProfiles({"A", "B"});
    Event event;
    Action none;
    HotkeyDialog dialog(nullptr, &event, &none, false);
    const QList<Action> actions =
        acceptedActions(dialog, {"Whisper", "Activate Push-To-Whisper", "Night", "for all Capture Profiles"});
    // The release is at 0 and the press at 1, the same order as for push-to-talk.
    QCOMPARE(actions.size(), 2);
    QCOMPARE(actions.at(0).getValue("Mode").toString(), QStringLiteral("DeactivatePushToWhisper"));
    QCOMPARE(actions.at(1).getValue("Mode").toString(), QStringLiteral("ActivatePushToWhisper"));
    for (const Action& a : actions) {
        QCOMPARE(a.getType(), 384);
        QCOMPARE(a.getValue("Profile").toString(), QStringLiteral("All"));
        QCOMPARE(QUuid::fromString(a.getValue("Uuid").toString()), kNight);
        // Target holds the hotkey profile being worked on, which is "Default" after init(). The
        // capture profiles are in Profile, so the two must not be mixed up.
        QCOMPARE(a.getValue("Target").toString(), QStringLiteral("Default"));
        QCOMPARE(a.getValue("Auto").toBool(), true);
    }
}

void HotkeyDialogTest::acceptFamilies_data() {
    QTest::addColumn<QStringList>("path");
    QTest::addColumn<QString>("edit");  // typed into the row; empty: untouched
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("parameter");
    QTest::addColumn<QString>("value");
    // The empty expected value means that no profile may be stored: a missing parameter converts
    // to an empty string.
    QTest::newRow("toggle microphone: one hotkey, no profile")
        << QStringList{"Microphone", "Toggle Microphone Mute"} << QString() << 1 << "Profile" << QString();
    // This action has no profile rows below it, yet its pair must name "All".
    QTest::newRow("reply push-to-whisper: pair for all")
        << QStringList{"Whisper", "Activate Push-To-Reply to a Whisper"} << QString() << 2 << "Profile" << "All";
    QTest::newRow("run plug-in command untouched")
        << QStringList{"Plugins", "Run Plugin Command", "<Command>"} << QString() << 1 << "PluginCommand"
        << "<Command>";
    QTest::newRow("run plug-in command typed")
        << QStringList{"Plugins", "Run Plugin Command", "<Command>"} << "hello" << 1 << "PluginCommand" << "hello";
    QTest::newRow("away message untouched")
        << QStringList{"Away Status", "Toggle Away Status with Message", "<Message>"} << QString() << 1
        << "AwayMessage" << "<Message>";
    // Text of two characters counts as no entry, so the default from the row is stored and not
    // "ab". The next row shows that five characters are accepted.
    QTest::newRow("nickname of two characters keeps the default")
        << QStringList{"Change Nickname", "<VocameshUser>"} << "ab" << 1 << "Target" << "<VocameshUser>";
    QTest::newRow("nickname typed")
        << QStringList{"Change Nickname", "<VocameshUser>"} << "Alice" << 1 << "Target" << "Alice";
    QTest::newRow("stylesheet helper: a pair")
        << QStringList{"Stylesheet Helper", "background: red;"} << QString() << 2 << "Target" << "background: red;";
    QTest::newRow("hotkey profile switch")
        << QStringList{"Hotkey Profile", "Activate Hotkey Profile", "Default"} << QString() << 1 << "Profile"
        << "Default";
    // The list is stored by its identifier, not by the name "Night" shown in the tree, which need
    // not be unique.
    QTest::newRow("activate a whisper list: one hotkey naming it")
        << QStringList{"Whisper", "Activate Whisperlist", "Night", "Default"} << QString() << 1 << "Uuid"
        << kNight.toString();
    QTest::newRow("deactivate a whisper list: its profile")
        << QStringList{"Whisper", "Deactivate Whisperlist", "Night", "Default"} << QString() << 1 << "Profile"
        << "Default";
    // The path names the row by its display text "Male voice", while the stored value has to be
    // the folder "male".
    QTest::newRow("sound pack: its folder, not its display name")
        << QStringList{"Sounds", "Activate Soundpack", "Male voice"} << QString() << 1 << "Soundpack" << "male";
}

void HotkeyDialogTest::acceptFamilies() {
    QFETCH(QStringList, path);
    QFETCH(QString, edit);
    QFETCH(int, count);
    QFETCH(QString, parameter);
    QFETCH(QString, value);
    QString nickname;
    HotkeyDialog::groupDisplayName(416, nickname);
    QString stylesheet;
    HotkeyDialog::groupDisplayName(576, stylesheet);
    // The data rows use fixed English words for these two groups. They are swapped for the
    // captions the dialog itself reports, so that findRow() can match them.
    if (path.first() == "Change Nickname") path[0] = nickname;
    if (path.first() == "Stylesheet Helper") path[0] = stylesheet;
    Event event;
    Action action;
    HotkeyDialog dialog(nullptr, &event, &action, false);
    QStandardItem* row = findRow(dialog.model(), path);
    QVERIFY(row);
    if (!edit.isEmpty()) {
        row->setText(edit);
        // The row is found by its text, so the path has to follow the edit. With the old text
        // acceptedActions() would find no row and return an empty list.
        path.last() = edit;
    }
    const QList<Action> actions = acceptedActions(dialog, path);
    QCOMPARE(actions.size(), count);
    // For a pair the last action is the activating half, because the release comes first. For a
    // single hotkey it is the only one.
    QCOMPARE(actions.last().getValue(parameter).toString(), value);
}

void HotkeyDialogTest::acceptRefusesDuplicate() {
    auto stored = hotkey("Down", {"Keyboard112"}, {"F1"}, 48, "Toggle", false, QString());
    // Description and Discard are filled in so that the stored hotkey has what the dialog would
    // create for the same row. Only then does OK see a duplicate.
    stored.second->setValue("Description", "Toggle Microphone Mute");
    stored.second->setValue("Discard", false);
    storeProfile("Default", {stored});
    Event event;
    Action action;
    HotkeyDialog dialog(nullptr, &event, &action, false);
    // Starts as true, so the refusal is proven only if accept() really ran and left the dialog
    // open.
    bool closed = true;
    const QList<Made> made = acceptWith(dialog, {"Microphone", "Toggle Microphone Mute"}, &closed);
    QVERIFY(made.isEmpty());
    QVERIFY(!closed);
    // The refusal is reported by exactly one beep and one tip, and the dialog stays open so the
    // user can choose other keys.
    QCOMPARE(m_feedback.beeps, 1);
    QCOMPARE(m_feedback.tips, QStringList{"A hotkey with this configuration already exists."});
}

void HotkeyDialogTest::matchItem_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariantMap>("values");
    QTest::addColumn<QStringList>("profiles");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("disconnect") << 32 << QVariantMap{{"Mode", "All Servers"}} << QStringList{"Default"}
                                << QStringList{"Disconnect from Server", "Disconnect from All Servers"};
    QTest::newRow("push-to-talk one profile")
        << 320 << QVariantMap{{"Mode", "Activate"}, {"Profile", "Loud"}} << QStringList{"Default", "Loud"}
        << QStringList{"Push-to-Talk", "Loud"};
    // The stored names are exactly the existing capture profiles, so the row for all is the match
    // and not the row of either single profile.
    QTest::newRow("push-to-talk for all")
        << 320 << QVariantMap{{"Mode", "Activate"}, {"Profile", "Default\\,Loud"}} << QStringList{"Default", "Loud"}
        << QStringList{"Push-to-Talk", "for all Capture Profiles"};
    QTest::newRow("local mute")
        << 48 << QVariantMap{{"Mode", "ToggleLocalMute"}, {"Profile", "Loud"}} << QStringList{"Default", "Loud"}
        << QStringList{"Microphone", "Toggle Local Mic Mute", "Loud"};
    QTest::newRow("microphone toggle") << 48 << QVariantMap{{"Mode", "Toggle"}} << QStringList{"Default"}
                                       << QStringList{"Microphone", "Toggle Microphone Mute"};
    QTest::newRow("hotkey profile")
        << 304 << QVariantMap{{"Mode", "Activate"}, {"Profile", "Default"}} << QStringList{"Default"}
        << QStringList{"Hotkey Profile", "Activate Hotkey Profile", "Default"};
    QTest::newRow("reply whisper") << 384 << QVariantMap{{"Mode", "ActivateReply"}} << QStringList{"Default"}
                                   << QStringList{"Whisper", "Activate Reply to a Whisper"};
    // The stored flag is the escaped path a\/b, while the expected row is written with the display
    // text "a/b".
    QTest::newRow("strict channel")
        << 336 << QVariantMap{{"Mode", "Strict Channel"}, {"Flag", "a\\/b"}, {"Target", "Current Server"}}
        << QStringList{"Default"} << QStringList{"Switch to Channel", "Switch to Channel", "a/b", "on Current Server"};
    // The stored command becomes the text of the row, so the path ends in "say hi" and not in the
    // "<Command>" placeholder.
    QTest::newRow("plug-in command")
        << 496 << QVariantMap{{"Mode", "Run"}, {"PluginCommand", "say hi"}} << QStringList{"Default"}
        << QStringList{"Plugins", "Run Plugin Command", "say hi"};
    QTest::newRow("away with message")
        << 80 << QVariantMap{{"Mode", "Toggle With Message"}, {"AwayMessage", "Lunch"}} << QStringList{"Default"}
        << QStringList{"Away Status", "Toggle Away Status with Message", "Lunch"};
    QTest::newRow("push-to-whisper for all")
        << 384 << QVariantMap{{"Mode", "ActivatePushToWhisper"}, {"Uuid", kNight.toString()}, {"Profile", "All"}}
        << QStringList{"Default", "Loud"}
        << QStringList{"Whisper", "Activate Push-To-Whisper", "Night", "for all Capture Profiles"};
    QTest::newRow("whisper list, one profile")
        << 384 << QVariantMap{{"Mode", "Activate"}, {"Uuid", kNight.toString()}, {"Profile", "Loud"}}
        << QStringList{"Default", "Loud"} << QStringList{"Whisper", "Activate Whisperlist", "Night", "Loud"};
    // A freshly created identifier belongs to none of the three lists. Nothing may be preselected
    // then, even though a row for the profile "Default" exists below each list.
    QTest::newRow("whisper list gone: none")
        << 384
        << QVariantMap{{"Mode", "ActivatePushToWhisper"}, {"Uuid", QUuid::createUuid().toString()}, {"Profile", "Default"}}
        << QStringList{"Default"} << QStringList{};
    QTest::newRow("sound pack") << 368 << QVariantMap{{"Mode", "Activate"}, {"Soundpack", "male"}}
                                << QStringList{"Default"} << QStringList{"Sounds", "Activate Soundpack", "Male voice"};
    QTest::newRow("sound pack not installed: none")
        << 368 << QVariantMap{{"Mode", "Activate"}, {"Soundpack", "gone"}} << QStringList{"Default"} << QStringList{};
    // The type is known but the mode is not, so the dialog must leave the tree without a match and
    // not fall back to some row of the group.
    QTest::newRow("unknown mode: none") << 32 << QVariantMap{{"Mode", "Nowhere"}} << QStringList{"Default"}
                                        << QStringList{};
}

void HotkeyDialogTest::matchItem() {
    QFETCH(int, type);
    QFETCH(QVariantMap, values);
    QFETCH(QStringList, profiles);
    QFETCH(QStringList, expected);
    // Profiles and channels are set before the dialog is constructed, because the rows to be
    // matched are made from them.
    setCaptureProfiles(profiles);
    m_channelPaths = {"Lobby", "a\\/b"};
    Event event = storedF1();
    Action action(type);
    for (auto it = values.cbegin(); it != values.cend(); ++it) action.setValue(it.key(), it.value());
    HotkeyDialog dialog(nullptr, &event, &action, true);
    QStandardItem* found = dialog.matchedItem();
    if (expected.isEmpty()) {
        QVERIFY(!found);
        return;
    }
    QCOMPARE(found, findRow(dialog.model(), expected));
    // The matched item belongs to the source model and the view shows the proxy, so the index has
    // to be mapped before the two can be compared.
    QCOMPARE(dialog.actionTreeView->currentIndex(), dialog.proxy()->mapFromSource(found->index()));
    QCOMPARE(dialog.hotkeyPushButton->text(), QStringLiteral("F1"));
    // Keys and action are both there from the stored hotkey, but OK waits for a change. This
    // differs from adding, where a recording and a chosen row are enough.
    QVERIFY2(!dialog.okButton()->isEnabled(), "nothing changed yet");
}

void HotkeyDialogTest::matchItemTellsListsOfOneNameApart_data() {
    QTest::addColumn<QUuid>("list");
    QTest::newRow("the first \"Team\"") << kTeam;
    QTest::newRow("the second \"Team\"") << kTeamAgain;
}

// Editing a hotkey of one of two lists that share a name preselects that
// list's row: OK unchanged must not move the hotkey to the other list.
void HotkeyDialogTest::matchItemTellsListsOfOneNameApart() {
    QFETCH(QUuid, list);
    Event event = storedF1();
    Action action(384);
    action.setValue("Mode", "ActivatePushToWhisper");
    action.setValue("Uuid", list.toString());
    action.setValue("Profile", "Default");
    HotkeyDialog dialog(nullptr, &event, &action, true);
    QStandardItem* found = dialog.matchedItem();
    QVERIFY(found);
    QCOMPARE(found->text(), QStringLiteral("Default"));
    QCOMPARE(found->parent()->text(), QStringLiteral("Team"));
    // This check tells the two cases apart. The texts compared around it are the same for both
    // lists, since each is called "Team" and has a "Default" row.
    QCOMPARE(QUuid::fromString(found->data(hotkeytree::UuidRole).toString()), list);
    QCOMPARE(found->parent()->parent()->text(), QStringLiteral("Activate Push-To-Whisper"));
}

void HotkeyDialogTest::editStoredTextRow_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed");  // through the tree's editor; empty: untouched
    QTest::addColumn<QString>("expected");
    QTest::newRow("nickname untouched") << 416 << "Rename" << "Alice" << QString() << "Alice";
    QTest::newRow("nickname typed") << 416 << "Rename" << "Alice" << "Bobby" << "Bobby";
    // The fallback is the stored "Alice". When adding, the same short text gives the placeholder
    // instead, as acceptFamilies() shows.
    QTest::newRow("nickname of two characters: the stored one") << 416 << "Rename" << "Alice" << "ab" << "Alice";
    QTest::newRow("stylesheet untouched") << 576 << "Activate" << "color: blue;" << QString() << "color: blue;";
    QTest::newRow("stylesheet of two characters: the stored one")
        << 576 << "Activate" << "color: blue;" << "ab" << "color: blue;";
}

// Editing a nickname or stylesheet hotkey: its row is found by the stored
// text, so new keys can be recorded and OK stores what the row holds; an
// edit too short gives back the stored text, not the default.
void HotkeyDialogTest::editStoredTextRow() {
    QFETCH(int, code);
    QFETCH(QString, mode);
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    Event event = storedF1();
    Action action(code);
    action.setValue("Mode", mode);
    action.setValue("Target", stored);
    // The stylesheet action is made as a pair when it is added, so its stored form carries Auto as
    // well.
    if (code == 576) action.setValue("Auto", true);
    HotkeyDialog dialog(nullptr, &event, &action, true);
    // Frees whatever the dialog hands over as new objects. The edited hotkey itself is written
    // back into `event` and `action`, which live on the stack here and are what the last checks
    // read.
    connect(&dialog, &HotkeyDialog::addHotkey, this, [](Event* e, Action* a) {
        delete e;
        delete a;
    });
    QStandardItem* found = dialog.matchedItem();
    QVERIFY(found);
    QCOMPARE(found->text(), stored);
    const QModelIndex index = dialog.proxy()->mapFromSource(found->index());
    QCOMPARE(dialog.actionTreeView->currentIndex(), index);
    if (!typed.isEmpty()) {
        QLineEdit editor;
        editor.setText(typed);
        // Commits the text through the view's delegate, as closing the row's editor would. Setting
        // the item's text directly would bypass that path and whatever it does with an entry that
        // is too short.
        dialog.actionTreeView->itemDelegate()->setModelData(&editor, dialog.proxy(), index);
    }
    // F2 differs from the stored F1, so there is a change and OK becomes available even in the
    // rows where the text is left alone.
    dialog.onDoneRecording({"Keyboard113"}, {"F2"}, "F2", QString());
    QVERIFY(dialog.okButton()->isEnabled());
    dialog.accept();
    QCOMPARE(action.getValue("Target").toString(), expected);
    QCOMPARE(event.getValue("Key1").toString(), QStringLiteral("F2"));
}

void HotkeyDialogTest::advancedEditShowsAdvanced() {
    Event event(1);
    Action action(256);
    action.setValue("Mode", "Toggle");
    HotkeyDialog dialog(nullptr, &event, &action, true);
    // The stored action belongs to an advanced group, so its row would be filtered out if the
    // dialog opened in the plain view.
    QVERIFY(dialog.proxy()->m_showAdvanced);
    // isHidden() tells whether the button itself was hidden and works on a dialog that is never
    // shown. isVisible() would be false here in any case.
    QVERIFY(dialog.advancedActionsButton->isHidden());
    QCOMPARE(dialog.advancedActionsButton->text(), QStringLiteral("Hide Advanced Actions"));

    Event plain;
    Action fresh;
    HotkeyDialog adding(nullptr, &plain, &fresh, false);
    QVERIFY(!adding.proxy()->m_showAdvanced);
    // The first click shows the advanced actions and the second hides them. The caption names what
    // the next click will do.
    adding.onAdvancedActionsButtonClicked();
    QVERIFY(adding.proxy()->m_showAdvanced);
    QCOMPARE(adding.advancedActionsButton->text(), QStringLiteral("Hide Advanced Actions"));
    adding.onAdvancedActionsButtonClicked();
    QCOMPARE(adding.advancedActionsButton->text(), QStringLiteral("Show Advanced Actions"));
}

void HotkeyDialogTest::noHotkeysDisablesRecording() {
    // Set before the dialog is constructed, because the check looks at the state it starts in.
    // cleanup() switches it back, even if a check fails.
    KeyBindingsManager::setHotkeysDisabled(true);
    Event event;
    Action action;
    HotkeyDialog dialog(nullptr, &event, &action, false);
    QVERIFY(!dialog.hotkeyPushButton->isEnabled());
    QVERIFY(dialog.discardCheckBox->isHidden());
}

void HotkeyDialogTest::contextMenu() {
    Event event;
    Action action;
    HotkeyDialog dialog(nullptr, &event, &action, false);
    // Takes over the menu: the texts are copied first and the menu is deleted before returning.
    // Separators are left out, so only real entries are compared.
    auto texts = [](QMenu* menu) {
        QStringList t;
        for (QAction* a : menu->actions())
            if (!a->isSeparator()) t.append(a->text());
        delete menu;
        return t;
    };
    QCOMPARE(texts(dialog.makeContextMenu()), (QStringList{"Expand All", "Collapse All", "Expand to depth"}));
    // With a group as the current row the menu gains two entries that act on that group. Before
    // this nothing was chosen, and they were absent.
    choose(dialog, {"Microphone"});
    QCOMPARE(texts(dialog.makeContextMenu()),
             (QStringList{"Expand All", "Collapse All", "Expand to depth", "Expand Group", "Collapse Group"}));
}

// Creates a QApplication, which the dialog needs as a widget; the application object of a test
// without a GUI would not do.
QTEST_MAIN(HotkeyDialogTest)
#include "tst_hotkeydialog.moc"
