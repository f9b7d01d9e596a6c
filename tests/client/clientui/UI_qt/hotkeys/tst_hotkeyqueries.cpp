// The questions other windows ask hotkey sets and the upkeep across stored
// hotkey profiles, on a real settings file.

#include <QTemporaryDir>
#include <QtTest>

#include "hotkeys/hotkeyprofilenames.h"
#include "hotkeys/hotkeyset.h"
#include "hotkeys/pluginhotkeys.h"
#include "foundation/settings/settingsdatabase.h"

namespace {

// Checks lookups, renames, removals and duplicate tests on hotkey sets, partly in memory and
// partly through profiles saved to a temporary settings database. makeEvent and makeAction build
// the two halves of a hotkey, a HotkeySet joins them with add(), and saveProfile() writes them
// under a profile name for the static queries to read. Nothing clears the database between tests,
// so their order counts: profileNames expects no stored profiles, and later tests overwrite Alpha
// and compare against the Zed profile saved before them.
Event* makeEvent(const QStringList& ids, const QString& mode = "Down", const QString& eventId = QString()) {
    auto* e = new Event(1);
    // The value names count from 1, so {"Keyboard162", "Keyboard112"} becomes KeyIdentifier1 and
    // KeyIdentifier2 in that order. The order matters, as the "other order" row of overlap_data
    // shows.
    for (int i = 0; i < ids.size(); ++i) e->setValue(QString("KeyIdentifier%1").arg(i + 1), ids.at(i));
    e->setValue("Mode", mode);
    // Without an id the value is left out altogether instead of being stored empty. Tests that
    // leave out or exclude a hotkey by its id pass one.
    if (!eventId.isEmpty()) e->setValue("EventIdentifier", eventId);
    return e;
}

// The extra values are written after the mode. The tests hand the result to HotkeySet::add() and
// do not delete it themselves.
Action* makeAction(int type, const QString& mode, const QVariantMap& more = {}) {
    auto* a = new Action(type);
    a->setValue("Mode", mode);
    for (auto it = more.cbegin(); it != more.cend(); ++it) a->setValue(it.key(), it.value());
    return a;
}

}  // namespace

class HotkeyQueriesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase() { SettingsDatabase::destroy(); }
    void overlap_data();
    void overlap();
    void quickSetupFinds();
    void uuidFinds();
    void profileNames();
    void profilesByUuidAndBookmarkRename();
    void removeCaptureProfile();
    void renameProfiles();
    void duplicates_data();
    void duplicates();
    void oldDeviceHotkeys();
    void pluginHotkeys();

private:
    // Lives as long as the test object, so the directory is still there when cleanupTestCase()
    // gives up the database.
    QTemporaryDir m_config;
};

void HotkeyQueriesTest::initTestCase() {
    // Has to precede the first instance() call on the next line, so that the database opens with
    // the temporary directory in place.
    qputenv("VMX_CONFIG_DIR", QFile::encodeName(m_config.path() + QLatin1Char('/')));
    QVERIFY(SettingsDatabase::instance()->database().isOpen());
}

void HotkeyQueriesTest::overlap_data() {
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("existingMode");
    // names and ids run in parallel: entry i of both describes the same key of the new
    // combination, once as shown text and once as the identifier that is compared.
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<QStringList>("leaveOut");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("answer");
    const QString ctrl = "Keyboard162", f1 = "Keyboard112", a = "Keyboard65", b = "Keyboard66";
    // The stored F1 is contained in the new Ctrl + F1, which counts as an overlap. The expected
    // text is the first name of the new combination.
    QTest::newRow("one key inside new") << QStringList{f1} << "Down" << QStringList{"Ctrl", "F1"} << QStringList{ctrl, f1}
                                        << QStringList() << "" << "Ctrl";
    QTest::newRow("new key inside existing") << QStringList{ctrl, f1} << "Down" << QStringList{"F1"} << QStringList{f1}
                                             << QStringList() << "" << "F1";
    QTest::newRow("same combination") << QStringList{ctrl, f1} << "Down" << QStringList{"Ctrl", "F1"}
                                      << QStringList{ctrl, f1} << QStringList() << "" << "Ctrl + F1";
    // The same two keys pressed in another order are a different combination, so the answer is
    // empty.
    QTest::newRow("other order") << QStringList{ctrl, f1} << "Down" << QStringList{"F1", "Ctrl"} << QStringList{f1, ctrl}
                                 << QStringList() << "" << "";
    // Sharing Ctrl is not enough: neither combination contains the other.
    QTest::newRow("other key") << QStringList{ctrl, a} << "Down" << QStringList{"Ctrl", "B"} << QStringList{ctrl, b}
                               << QStringList() << "" << "";
    // overlap() gives the stored event the id "{edited}", so this row skips the one hotkey that
    // would match. This is how a hotkey being edited avoids clashing with itself.
    QTest::newRow("left out") << QStringList{f1} << "Down" << QStringList{"F1"} << QStringList{f1}
                              << QStringList{"{edited}"} << "" << "";
    // The stored event fires on Up and the question is about Down. The other rows pass an empty
    // mode, which accepts either direction.
    QTest::newRow("other direction") << QStringList{f1} << "Up" << QStringList{"F1"} << QStringList{f1} << QStringList()
                                     << "Down" << "";
}

void HotkeyQueriesTest::overlap() {
    QFETCH(QStringList, existing);
    QFETCH(QString, existingMode);
    QFETCH(QStringList, names);
    QFETCH(QStringList, ids);
    QFETCH(QStringList, leaveOut);
    QFETCH(QString, mode);
    QFETCH(QString, answer);
    HotkeySet set;
    set.add(makeEvent(existing, existingMode, "{edited}"), makeAction(320, "Activate"));
    QCOMPARE(HotkeySet::findOverlap(&set, names, ids, leaveOut, mode), answer);
}

// Mixes one hotkey without the Auto value with three that have it, and asks for them by action
// name, profile and direction. The manual hotkey is added first on purpose: a lookup that ignored
// Auto would return it for the first question.
void HotkeyQueriesTest::quickSetupFinds() {
    HotkeySet set;
    Event* manual = makeEvent({"Keyboard65"});
    set.add(manual, makeAction(320, "Activate", {{"Profile", "Default"}}));
    Event* autoPtt = makeEvent({"Keyboard66"});
    // Auto is given as text here and as a bool below; both forms have to count as set.
    Action* autoPttAction = makeAction(320, "Activate", {{"Profile", "Default"}, {"Auto", "true"}});
    set.add(autoPtt, autoPttAction);
    Event* speaker = makeEvent({"Keyboard67"}, "Up");
    Action* speakerAction = makeAction(64, "Toggle", {{"Auto", true}, {"Profile", "Other"}});
    set.add(speaker, speakerAction);
    Action* whisper = makeAction(384, "ActivatePushToWhisper", {{"Auto", true}});
    Event* whisperEvent = makeEvent({"Keyboard68"});
    set.add(whisperEvent, whisper);

    // With false as the last argument the manual hotkey is passed over although it matches
    // otherwise; with true it is returned.
    QCOMPARE(set.findHotkeysForAction("Push-To-Talk", "Default", "Down", false), autoPtt);
    QCOMPARE(set.findHotkeysForAction("Push-To-Talk", "Default", "Down", true), manual);
    // For Push-To-Talk the profile has to match, so an unknown one finds nothing. The cast gives
    // QCOMPARE two arguments of the same pointer type.
    QCOMPARE(set.findHotkeysForAction("Push-To-Talk", "Elsewhere", "Down", true), static_cast<Event*>(nullptr));
    // The Speaker action carries the profile "Other" yet is found when asking for "Any", so the
    // profile plays no part for this action. The direction still does, as the next check shows.
    QCOMPARE(set.findHotkeysForAction("Speaker", "Any", "Up", false), speaker);
    QCOMPARE(set.findHotkeysForAction("Speaker", "Any", "Down", false), static_cast<Event*>(nullptr));
    QCOMPARE(set.findHotkeysForAction("ActivatePushToWhisper", "", "", false), whisperEvent);
    // This variant returns the action half of the pair, and its third argument is the action's own
    // mode, such as Activate, not the key direction.
    QCOMPARE(set.findHotkeysForActionOrWhisper("Push-To-Talk", "Default", "Activate", false), autoPttAction);
    QCOMPARE(set.findHotkeysForActionOrWhisper("Whisper", "", "ActivatePushToWhisper", false), whisper);
    QCOMPARE(set.findHotkeysForActionOrWhisper("Speaker", "", "Toggle", false), speakerAction);
    QCOMPARE(set.findHotkeysForActionOrWhisper("Microphone", "", "Toggle", true), static_cast<Action*>(nullptr));
}

// Two hotkeys share one uuid and differ in direction and action mode, and a third has no uuid. The
// Up half is added first, so it is the expected answer whenever no mode narrows the search.
void HotkeyQueriesTest::uuidFinds() {
    const QUuid list = QUuid::createUuid();
    HotkeySet set;
    Event* up = makeEvent({"Keyboard65"}, "Up");
    Action* deactivate = makeAction(384, "Deactivate", {{"Uuid", list.toString()}, {"Auto", true}});
    set.add(up, deactivate);
    Event* down = makeEvent({"Keyboard65"}, "Down");
    Action* activate = makeAction(384, "Activate", {{"Uuid", list.toString()}, {"Auto", true}});
    set.add(down, activate);
    Event* noUuid = makeEvent({"Keyboard66"});
    Action* noUuidAction = makeAction(48, "Toggle", {{"Auto", true}});
    set.add(noUuid, noUuidAction);
    QCOMPARE(set.findHotkeysByUuid(list, "ignored", "", false), up);
    QCOMPARE(set.findHotkeysByUuid(list, "ignored", "Down", false), down);
    QCOMPARE(set.findActionByUuid(list, "", "Activate", false), activate);
    QCOMPARE(set.findActionByUuid(list, "", "", false), deactivate);
    // A null uuid finds the hotkey whose action has no Uuid value, while an unknown uuid, as
    // below, finds nothing.
    QCOMPARE(set.findHotkeysByUuid(QUuid(), "", "", false), noUuid);
    QCOMPARE(set.findActionByUuid(QUuid::createUuid(), "", "", true), static_cast<Action*>(nullptr));
}

void HotkeyQueriesTest::profileNames() {
    SettingsDatabase* db = SettingsDatabase::instance();
    // With nothing stored the result is a list holding one empty name, not an empty list. This
    // check has to run before any test saves a profile.
    QCOMPARE(HotkeyProfileNames::names(), QStringList{QString()});
    db->setValue("Hotkeys", "Hotkeys/beta", "");
    db->setValue("Hotkeys", "Hotkeys/Alpha", "");
    db->setValue("Hotkeys", "Hotkeys/Zed", "");
    db->setValue("Hotkeys", "Hotkeys/XPreProcessing", "");
    QCOMPARE(HotkeyProfileNames::names(), QStringList());  // no default among them
    db->setValue("Hotkeys", "DefaultHotkeysProfile", "Zed");
    // The default leads, and the rest are sorted, so Alpha precedes beta although beta was stored
    // first. The XPreProcessing entry is not listed as a profile.
    QCOMPARE(HotkeyProfileNames::names(), QStringList({"Zed", "Alpha", "beta"}));
    QCOMPARE(HotkeyProfileNames::defaultProfile(), QString("Zed"));
}

// Sets up three cases: Alpha uses the uuid in two server actions with a Flag label, beta uses it
// in a type 384 action, and Zed does not use it. The search has to report the first two, while the
// rename may change Alpha alone.
void HotkeyQueriesTest::profilesByUuidAndBookmarkRename() {
    const QUuid bookmark = QUuid::createUuid();
    const QString uuidText = bookmark.toString();
    {
        HotkeySet a;
        a.add(makeEvent({"Keyboard65"}), makeAction(16, "Server (new tab)", {{"Uuid", uuidText}, {"Flag", "Old"}}));
        a.add(makeEvent({"Keyboard66"}), makeAction(16, "Server (current tab)", {{"Uuid", uuidText}, {"Flag", "Old"}}));
        a.saveProfile("Alpha");
        HotkeySet b;
        b.add(makeEvent({"Keyboard65"}), makeAction(384, "Activate", {{"Uuid", uuidText}}));
        b.saveProfile("beta");
        HotkeySet z;
        z.add(makeEvent({"Keyboard65"}), makeAction(48, "Toggle"));
        z.saveProfile("Zed");
    }
    QCOMPARE(HotkeySet::findProfilesByUuid(bookmark), QStringList({"Alpha", "beta"}));
    SettingsDatabase* db = SettingsDatabase::instance();
    // The raw stored text is kept so that the comparisons at the end notice any rewriting of these
    // two profiles, not just a changed label.
    const QString betaBefore = db->getValue("Hotkeys", "Hotkeys/beta").toString();
    const QString zedBefore = db->getValue("Hotkeys", "Hotkeys/Zed").toString();
    // The uuid must be spelled as stored.
    HotkeySet::renameBookmarkInHotkeys(uuidText.toUpper() == uuidText ? uuidText.toLower() : uuidText.toUpper(), "X");
    HotkeySet::renameBookmarkInHotkeys(uuidText, "New Label");
    HotkeySet alpha;
    alpha.loadProfile("Alpha");
    QCOMPARE(alpha.allPairs().size(), 2);
    for (const auto& p : alpha.allPairs()) QCOMPARE(p.second->getValue("Flag").toString(), QString("New Label"));
    QCOMPARE(db->getValue("Hotkeys", "Hotkeys/beta").toString(), betaBefore);
    QCOMPARE(db->getValue("Hotkeys", "Hotkeys/Zed").toString(), zedBefore);
}

namespace {

// Empties the set before loading, so a reused set holds just the pairs of this profile. The list
// contains pointers, and the callers keep the set alive while they read through them.
QList<HotkeySet::Pair> stored(HotkeySet& set, const QString& profile) {
    set.clear();
    set.loadProfile(profile);
    return set.allPairs();
}

}  // namespace

// The Profile value of these actions can list several names joined by a backslash and a comma.
// Removing B turns the first list into "A", while the second and fourth hotkeys, left with no
// name, are dropped whole. Four stored pairs therefore become two.
void HotkeyQueriesTest::removeCaptureProfile() {
    {
        HotkeySet s;
        s.add(makeEvent({"Keyboard65"}), makeAction(320, "Activate", {{"Profile", "A\\,B"}}));
        s.add(makeEvent({"Keyboard66"}), makeAction(320, "Activate", {{"Profile", "B"}}));
        s.add(makeEvent({"Keyboard67"}), makeAction(320, "Activate", {{"Profile", "D"}}));
        s.add(makeEvent({"Keyboard68"}), makeAction(272, "Activate", {{"Profile", "B"}}));
        s.saveProfile("Alpha");
    }
    const QString zedBefore = SettingsDatabase::instance()->getValue("Hotkeys", "Hotkeys/Zed").toString();
    HotkeySet::removeProfileFromHotkeys(320, "B");
    HotkeySet::removeProfileFromHotkeys(272, "B");
    HotkeySet s;
    const auto pairs = stored(s, "Alpha");
    QCOMPARE(pairs.size(), 2);
    QCOMPARE(pairs.at(0).second->getValue("Profile").toString(), QString("A"));
    QCOMPARE(pairs.at(1).second->getValue("Profile").toString(), QString("D"));
    // Checks the keys too: Keyboard67 in second place shows that it was the hotkeys on 66 and 68
    // that went.
    QCOMPARE(Event::getKeyIdentifiers(*pairs.at(1).first), QStringList{"Keyboard67"});
    QCOMPARE(SettingsDatabase::instance()->getValue("Hotkeys", "Hotkeys/Zed").toString(), zedBefore);
}

// For type 320 every matching name in the list is replaced, so A, B, A becomes Z, B, Z. For type
// 48 the value is compared as a whole: "A" becomes "Z", but a value made of A and B stays as it
// is.
void HotkeyQueriesTest::renameProfiles() {
    {
        HotkeySet s;
        s.add(makeEvent({"Keyboard65"}), makeAction(320, "Activate", {{"Profile", "A\\,B\\,A"}}));
        s.add(makeEvent({"Keyboard66"}), makeAction(48, "Toggle", {{"Profile", "A\\,B"}}));
        s.add(makeEvent({"Keyboard67"}), makeAction(48, "Toggle", {{"Profile", "A"}}));
        s.add(makeEvent({"Keyboard68"}), makeAction(320, "Activate", {{"Profile", "P"}}));
        s.add(makeEvent({"Keyboard69"}), makeAction(288, "Activate", {{"Profile", "P"}}));
        s.saveProfile("Alpha");
    }
    for (int type : {320, 272, 48, 384}) HotkeySet::renameProfileInHotkeys(type, "A", "Z");
    // Two hotkeys carry the profile P, one of type 320 and one of type 288. Renaming for 288 must
    // leave the other at P.
    HotkeySet::renameProfileInHotkeys(288, "P", "Q");
    HotkeySet s;
    const auto pairs = stored(s, "Alpha");
    QCOMPARE(pairs.size(), 5);
    QCOMPARE(pairs.at(0).second->getValue("Profile").toString(), QString("Z\\,B\\,Z"));
    QCOMPARE(pairs.at(1).second->getValue("Profile").toString(), QString("A\\,B"));
    QCOMPARE(pairs.at(2).second->getValue("Profile").toString(), QString("Z"));
    QCOMPARE(pairs.at(3).second->getValue("Profile").toString(), QString("P"));
    QCOMPARE(pairs.at(4).second->getValue("Profile").toString(), QString("Q"));
}

void HotkeyQueriesTest::duplicates_data() {
    QTest::addColumn<QString>("storedTarget");
    QTest::addColumn<QString>("newTarget");
    QTest::addColumn<QString>("newMode");
    QTest::addColumn<bool>("duplicate");
    QTest::newRow("equal targets") << "me" << "me" << "Toggle" << true;
    QTest::newRow("other target") << "me" << "you" << "Toggle" << false;
    // The stored action gets an empty Target, while duplicates() sets none on the new action. Both
    // count as having no target.
    QTest::newRow("no target, same parameters") << "" << "" << "Toggle" << true;
    QTest::newRow("other action mode") << "" << "" << "Mute" << false;
}

void HotkeyQueriesTest::duplicates() {
    QFETCH(QString, storedTarget);
    QFETCH(QString, newTarget);
    QFETCH(QString, newMode);
    QFETCH(bool, duplicate);
    {
        HotkeySet s;
        Event* e = makeEvent({"Keyboard65"}, "Down", "{stored}");
        // The candidate below has this key name but no KeyIdentifier value, so a duplicate has to
        // be recognised without the identifiers.
        e->setValue("Key1", "A");
        s.add(e, makeAction(64, "Toggle", {{"Target", storedTarget}}));
        s.saveProfile("Dup");
    }
    Event candidate(1);
    candidate.setValue("Key1", "A");
    candidate.setValue("Mode", "Down");
    candidate.setValue("EventIdentifier", "{new}");
    Action action(64);
    action.setValue("Mode", newMode);
    if (!newTarget.isEmpty()) action.setValue("Target", newTarget);
    QCOMPARE(HotkeySet::hotkeyExists("Dup", candidate, action, QString()), duplicate);
    // The hotkey being edited, and its partner half, never count.
    candidate.setValue("EventIdentifier", "{stored}");
    // The same id means the candidate is the stored hotkey itself. This check and the next one
    // with the partner id carry weight in the rows where duplicate is true; in the others the
    // answer is false anyway.
    QVERIFY(!HotkeySet::hotkeyExists("Dup", candidate, action, QString()));
    candidate.setValue("EventIdentifier", "{new}");
    QVERIFY(!HotkeySet::hotkeyExists("Dup", candidate, action, "{stored}"));
    // A profile that was never stored simply holds no duplicate.
    QVERIFY(!HotkeySet::hotkeyExists("Not stored", candidate, action, QString()));
}

void HotkeyQueriesTest::oldDeviceHotkeys() {
    // Replaces the profile "Old" with a single hotkey on every call. The identifier stays the
    // same, so the cases differ just in the key name and the device values.
    auto store = [](const QString& key, const QVariantMap& device) {
        HotkeySet s;
        Event* e = makeEvent({"X"});
        e->setValue("Key1", key);
        s.add(e, makeAction(320, "Activate", device));
        s.saveProfile("Old");
    };
    store("GAMEPAD BUTTON 3", {});
    QVERIFY(HotkeySet::hasOldDeviceHotkeys("Old", {}));
    // The list restricts the search to the given action types, and an empty list accepts any. The
    // stored action has type 320, so {48} finds nothing.
    QVERIFY(HotkeySet::hasOldDeviceHotkeys("Old", {320}));
    QVERIFY(!HotkeySet::hasOldDeviceHotkeys("Old", {48}));
    store("JOYSTICK BUTTON 1", {});
    QVERIFY(HotkeySet::hasOldDeviceHotkeys("Old", {}));
    store("GAMEPAD BUTTON 3", {{"DeviceUID", "VID_0001"}});
    // The same key name with a DeviceUID no longer counts as old.
    QVERIFY(!HotkeySet::hasOldDeviceHotkeys("Old", {}));
    store("gamepad button 3", {});
    // The key name is matched with regard to case.
    QVERIFY(!HotkeySet::hasOldDeviceHotkeys("Old", {}));
}

// Follows one plugin hotkey through recording, recording again with other keys, and clearing, and
// checks the stored pair after each step.
void HotkeyQueriesTest::pluginHotkeys() {
    SettingsDatabase* db = SettingsDatabase::instance();
    db->setValue("Hotkeys", "DefaultHotkeysProfile", "Plugins");
    // Another profile chosen for the application does not hide the hotkey
    // just recorded: recording and lookups use the default profile.
    db->setValue("Application", "HotkeyProfile", "Zed");
    QCOMPARE(PluginHotkeys::profileName(), QString("Plugins"));
    const QByteArray word = "mute-\xc3\xbc";  // keywords are UTF-8
    QCOMPARE(PluginHotkeys::storeRecording("test_plugin", "Mute it", word, true, {"Keyboard162", "Keyboard116"},
                                           {"CTRL", "F5"}, QString()),
             QString("CTRL + F5"));
    HotkeySet s;
    auto pairs = stored(s, "Plugins");
    QCOMPARE(pairs.size(), 1);
    const Action* a = pairs.first().second;
    QCOMPARE(a->getType(), 496);
    QCOMPARE(a->getValue("PluginCommand").toString(), QString::fromUtf8(word));
    QCOMPARE(a->getValue("Description").toString(), QString("Plugin Hotkey"));
    // The empty device argument must leave the value out, not store an empty one.
    QVERIFY(!a->getValue("DeviceUID").isValid());
    const QString id = pairs.first().first->getValue("EventIdentifier").toString();
    QCOMPARE(PluginHotkeys::findPluginHotkeyEventId("test_plugin", word), id);
    // The plugin name is part of the lookup: the same keyword under another plugin is not found,
    // which gives an empty id.
    QCOMPARE(PluginHotkeys::findPluginHotkeyEventId("other_plugin", word), QString());

    // Again: the keys change, the identity stays.
    // A device the registry has no product name for.
    const QString device = QStringLiteral("\\\\?\\HID#NOIDS#8&0000000A&0&0000#{EVDEV}");
    QCOMPARE(PluginHotkeys::storeRecording("test_plugin", "Mute it", word, true, {"GAMEPAD#2#0000000A#0"},
                                           {"BUTTON 2"}, device),
             QString("BUTTON 2"));
    pairs = stored(s, "Plugins");
    QCOMPARE(pairs.size(), 1);
    // Recording again replaces the keys within the existing hotkey: still one pair, with the id
    // read after the first recording.
    QCOMPARE(pairs.first().first->getValue("EventIdentifier").toString(), id);
    QCOMPARE(pairs.first().second->getValue("DeviceName").toString(), QString("(Compatible HID Device #0)"));
    // The uid is the middle of the device path, without the leading part up to "HID#" and without
    // the final "#{EVDEV}".
    QCOMPARE(pairs.first().second->getValue("DeviceUID").toString(), QString("NOIDS#8&0000000A&0&0000"));
    // The texts come back in the order of the keywords, with an empty one for each keyword that
    // has no hotkey.
    QCOMPARE(PluginHotkeys::getPluginHotkeyTexts("test_plugin", {"none", word, "other"}),
             QStringList({"", "BUTTON 2", ""}));

    // Escape clears it.
    QCOMPARE(PluginHotkeys::storeRecording("test_plugin", "", word, true, {"Keyboard27"}, {"ESC"}, QString()),
             QString());
    QVERIFY(stored(s, "Plugins").isEmpty());
    QCOMPARE(PluginHotkeys::findPluginHotkeyEventId("test_plugin", word), QString());
    // Clearing what is not there stores nothing new.
    PluginHotkeys::storeRecording("test_plugin", "", word, true, {}, {}, QString());
    QVERIFY(stored(s, "Plugins").isEmpty());
}

// Nothing here creates a widget, so a QCoreApplication is enough and the test runs without a
// display.
QTEST_GUILESS_MAIN(HotkeyQueriesTest)
#include "tst_hotkeyqueries.moc"
