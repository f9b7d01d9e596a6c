// Hotkey records, sets and stored profiles on a real settings file, and the
// action catalogue's lookups.

#include <QTemporaryDir>
#include <QtTest>

#include "hotkeys/event.h"
#include "hotkeys/hotkeycatalogue.h"
#include "hotkeys/hotkeyset.h"
#include "logcapture.h"
#include "foundation/settings/settingsdatabase.h"

// Drives Event, Action, HotkeySet and HotkeyCatalogue directly, without any window. The set tests
// share one SettingsDatabase, which initTestCase opens inside a temporary directory and
// cleanupTestCase destroys. The helpers stored and store read and write the raw profile text under
// the same table and key that HotkeySet uses, so saving can be checked without loading and loading
// without saving. The _data methods fill the rows that Qt Test feeds one by one to the method of
// the same name. Set tests write profiles under their own names, so they do not depend on each
// other's order.
class HotkeyRecordsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    // Runs after the last test, while m_config still exists; the directory is removed only when
    // the test object itself is destroyed.
    void cleanupTestCase() { SettingsDatabase::destroy(); }

    void keyList_data();
    void keyList();
    void direction_data();
    void direction();
    void actionTypeRange_data();
    void actionTypeRange();
    void resetAndClear();

    void emptySet();
    void addRules();
    void refusedEventType();
    void exampleRoundTrip();
    void storedTextParsing_data();
    void storedTextParsing();
    void saveDropsNoneAndSkipsType();
    void loadAppends();
    void findEventForAction();

    void displayNames_data();
    void displayNames();
    void advancedFlags_data();
    void advancedFlags();
    void groupNames();
    void shortAndOpposite();

private:
    static QString stored(const QString& profile) {
        return SettingsDatabase::instance()->getValue(HotkeySet::kTable, HotkeySet::profileKey(profile)).toString();
    }
    static void store(const QString& profile, const QString& text) {
        SettingsDatabase::instance()->setValue(HotkeySet::kTable, HotkeySet::profileKey(profile), text);
    }
    // The blocks of a stored text, each as a set of lines: the order of the
    // parameter lines inside a record is not fixed.
    static QList<QSet<QString>> blocks(const QString& text) {
        // Lines collect in a set until the end marker closes the block. Equal lines within one
        // block collapse into one, so this helper cannot show a duplicated line.
        QList<QSet<QString>> out;
        QSet<QString> current;
        for (const QString& line : text.split(QLatin1Char('\n'))) {
            current.insert(line);
            if (line == QLatin1String("ZZZ=---ENDMARKER---")) {
                // The marker stays in its block, so comparing blocks also checks that each record
                // was closed.
                out.append(current);
                current.clear();
            }
        }
        // Lines after the last marker form a block of their own. Even a lone newline after it
        // leaves an empty line here and so one more block, which makes a comparison fail.
        if (!current.isEmpty()) out.append(current);
        return out;
    }

    QTemporaryDir m_config;
};

void HotkeyRecordsTest::initTestCase() {
    QVERIFY(m_config.isValid());
    // Has to come before the first call of SettingsDatabase::instance() on the next line, so that
    // the variable is in place when the settings are opened.
    qputenv("VMX_CONFIG_DIR", QFile::encodeName(m_config.path() + QLatin1Char('/')));
    QVERIFY(SettingsDatabase::instance()->database().isOpen());
}

void HotkeyRecordsTest::keyList_data() {
    QTest::addColumn<QVariantMap>("params");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("joined");
    // Key2 is missing, so reading stops after Key1 and "End" is not reached.
    QTest::newRow("gap ends the list") << QVariantMap{{"Key1", "Home"}, {"Key3", "End"}} << QStringList{"Home"}
                                       << "Home";
    // A key that is present but empty still counts: the list has one entry, while the joined text
    // is empty just as in the row without keys. Only the list tells the two apart.
    QTest::newRow("empty first key") << QVariantMap{{"Key1", ""}} << QStringList{""} << "";
    QTest::newRow("two keys") << QVariantMap{{"Key1", "Ctrl"}, {"Key2", "F1"}} << QStringList{"Ctrl", "F1"}
                              << "Ctrl + F1";
    QTest::newRow("none") << QVariantMap{} << QStringList{} << "";
    QTest::newRow("number converts") << QVariantMap{{"Key1", 5}} << QStringList{"5"} << "5";
}

void HotkeyRecordsTest::keyList() {
    QFETCH(QVariantMap, params);
    QFETCH(QStringList, keys);
    QFETCH(QString, joined);
    Event e(1);
    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        e.setValue(it.key(), it.value());
        // Stores each value a second time under the identifier name, Key1 as KeyIdentifier1, so
        // one expected list serves both readers. The key is copied first because replace() changes
        // the string it is called on.
        e.setValue(QString(it.key()).replace("Key", "KeyIdentifier"), it.value());
    }
    QCOMPARE(e.getKeyList(), keys);
    QCOMPARE(Event::getKeys(e), keys);
    QCOMPARE(Event::getKeyIdentifiers(e), keys);
    QString text;
    // Starts with a wrong value to prove that getKeysAndDirection overwrites it even though the
    // event has no Mode.
    QString direction = "stale";
    e.getKeysAndDirection(text, direction);
    QCOMPARE(text, joined);
    QCOMPARE(direction, QString());
}

void HotkeyRecordsTest::direction_data() {
    QTest::addColumn<QVariant>("mode");
    QTest::addColumn<QString>("direction");
    QTest::newRow("Down") << QVariant("Down") << "down";
    QTest::newRow("Up") << QVariant("Up") << "up";
    // The mode is compared with its exact case. A mode that is present but spelled differently,
    // like this one, falls to "up"; just a missing mode leaves the direction empty.
    QTest::newRow("lower-case down reads as up") << QVariant("down") << "up";
    QTest::newRow("absent") << QVariant() << "";
}

void HotkeyRecordsTest::direction() {
    QFETCH(QVariant, mode);
    QFETCH(QString, direction);
    Event e(1);
    // An invalid variant stands for "no parameter": setValue is skipped, so the row tests an
    // absent Mode and not a stored invalid one.
    if (mode.isValid()) e.setValue("Mode", mode);
    QString keys;
    QString dir;
    e.getKeysAndDirection(keys, dir);
    QCOMPARE(dir, direction);
}

void HotkeyRecordsTest::actionTypeRange_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("readable");
    QTest::newRow("0") << 0 << true;
    // 607 is the last type whose parameters can be used and 608 the first refused; with 0 and -1
    // the rows cover both edges of the range.
    QTest::newRow("607") << 607 << true;
    QTest::newRow("608") << 608 << false;
    QTest::newRow("-1") << -1 << false;
}

void HotkeyRecordsTest::actionTypeRange() {
    QFETCH(int, type);
    QFETCH(bool, readable);
    // Created before the action so that it catches whatever the parameter calls log. A refusal
    // must leave a line, an accepted type none.
    LogCapture log;
    Action a(type);
    a.setValue("Mode", "Activate");
    QCOMPARE(a.getValue("Mode").isValid(), readable);
    // Only parameter access is refused; the action still reports the type it was built with, such
    // as 608.
    QCOMPARE(a.getType(), type);
    QCOMPARE(log.lines().isEmpty(), readable);
    // The event has no such check.
    Event e(type);
    e.setValue("Mode", "Down");
    QCOMPARE(e.getValue("Mode").toString(), QString("Down"));
    QVERIFY(!e.getValue("Missing").isValid());
}

void HotkeyRecordsTest::resetAndClear() {
    Action a(48);
    a.setValue("Mode", "Toggle");
    // A parameter named "Type" is separate from the record's own type, so getType() stays 48.
    a.setValue("Type", 5);
    QCOMPARE(a.getType(), 48);
    // reset() takes a new type and drops the parameters, including the "Type" stored above.
    // clear() further down drops the parameters but keeps the type.
    a.reset(320);
    QCOMPARE(a.getType(), 320);
    QVERIFY(a.getParameterNames().isEmpty());
    a.setValue("Mode", "Activate");
    a.clear();
    QCOMPARE(a.getType(), 320);
    QVERIFY(a.getParameterNames().isEmpty());
    // A copy is independent and is another action.
    a.setValue("Mode", "Activate");
    Action b(a);
    b.setValue("Mode", "Deactivate");
    QCOMPARE(a.getValue("Mode").toString(), QString("Activate"));
    // HotkeyView in the service test matches an action by address and serial together, so a copy
    // must not share the serial of its source.
    QVERIFY(b.serial() != a.serial());
    Event e(1);
    e.setValue("Key1", "A");
    Event f(e);
    // Would empty the key list of e as well if the two events shared their parameters.
    f.reset(0);
    QCOMPARE(e.getKeyList(), QStringList{"A"});
}

void HotkeyRecordsTest::emptySet() {
    HotkeySet set;
    // The two groups exist from the start and survive clear(). They are indexed by event type, 0
    // and 1, so callers can use at(0) and at(1) on an empty set.
    QCOMPARE(set.groups().size(), 2);
    QVERIFY(set.groups().at(0).isEmpty() && set.groups().at(1).isEmpty());
    set.add(new Event(1), new Action(320));
    set.clear();
    QCOMPARE(set.groups().size(), 2);
    QVERIFY(set.groups().at(1).isEmpty());
    set.saveProfile("Empty");
    // Checked separately because stored() alone proves nothing here: a null and an empty QString
    // compare equal. Saving an empty set must still create the entry.
    QVERIFY(SettingsDatabase::instance()->exists(HotkeySet::kTable, HotkeySet::profileKey("Empty")));
    QCOMPARE(stored("Empty"), QString());
    // Loading an empty text and loading a profile that was not saved both end the same way, with
    // nothing added.
    set.loadProfile("Empty");
    set.loadProfile("Not stored");
    QVERIFY(set.allPairs().isEmpty());
}

void HotkeyRecordsTest::addRules() {
    HotkeySet set;
    auto* e = new Event(1);
    auto* a = new Action(320);
    set.add(e, a);
    QVERIFY(set.containsAction(a));
    const QString id = e->getValue("EventIdentifier").toString();
    QVERIFY(QUuid::fromString(id).isNull() == false);
    // QUuid::fromString also accepts text without braces, so the braces need their own check.
    QVERIFY(id.startsWith('{') && id.endsWith('}'));
    // An identifier already present is kept.
    auto* e2 = new Event(0);
    // Not a valid UUID on purpose: add() keeps whatever identifier is there and does not judge its
    // form.
    e2->setValue("EventIdentifier", "{keep}");
    auto* a2 = new Action(48);
    set.add(e2, a2);
    QCOMPARE(e2->getValue("EventIdentifier").toString(), QString("{keep}"));
    // The event type picks the group: e2 has type 0 and lands in group 0, e has type 1 and lands
    // in group 1. The action type plays no part.
    QCOMPARE(set.groups().at(0).size(), 1);
    QCOMPARE(set.groups().at(1).size(), 1);

    // Both types 0 and not held: nothing happens, the caller keeps them.
    Event none;
    Action noAction;
    // Both records live on the stack, so the set must neither keep nor delete them. Compare
    // refusedEventType, where a refused pair is not handed back to the caller.
    set.add(&none, &noAction);
    QVERIFY(!set.containsAction(&noAction));
    QVERIFY(!none.getValue("EventIdentifier").isValid());

    // Removing a pair the set does not hold (event with another action).
    Action other(16);
    // The event is held, but with another partner. Removal needs both pointers to match one pair,
    // so nothing goes.
    set.remove(e, &other);
    QVERIFY(set.containsAction(a));
    set.remove(e, a);
    // From the removal on, the pointer serves only as an address to look up; nothing here reads
    // through it.
    QVERIFY(!set.containsAction(a));
}

void HotkeyRecordsTest::refusedEventType() {
    // A damaged profile with event type 5: refused, nothing filed, no leak
    // (the sanitizer build checks the records are destroyed).
    store("Damaged", "Event_Type=5\nEvent_KeyIdentifier1=Keyboard65\nAction_Type=320\nZZZ=---ENDMARKER---\n"
                     "Event_Type=1\nAction_Type=48\nZZZ=---ENDMARKER---");
    HotkeySet set;
    set.loadProfile("Damaged");
    QCOMPARE(set.groups().size(), 2);
    QCOMPARE(set.groups().at(0).size(), 0);
    // The refused record does not stop the parsing: the second one is still filed under its event
    // type 1.
    QCOMPARE(set.groups().at(1).size(), 1);
    QCOMPARE(set.groups().at(1).at(0).second->getType(), 48);
    // A type below the range is refused like the 5 above it, so the count stays 1. No pointer to
    // the two new records is kept here, which leaves their disposal to add().
    set.add(new Event(-1), new Action(320));
    QCOMPARE(set.allPairs().size(), 1);
}

void HotkeyRecordsTest::exampleRoundTrip() {
    // The quick-setup push-to-talk pair on F1.
    HotkeySet set;
    const struct {
        const char* eventMode;
        const char* actionMode;
        const char* description;
    } halves[] = {{"Down", "Activate", "Activate Push-to-Talk"}, {"Up", "Deactivate", "Deactivate Push-to-Talk"}};
    for (const auto& h : halves) {
        auto* e = new Event(1);
        e->setValue("Mode", h.eventMode);
        e->setValue("Key1", "F1");
        e->setValue("KeyIdentifier1", "Keyboard112");
        auto* a = new Action(320);
        a->setValue("Mode", h.actionMode);
        a->setValue("Profile", "Default");
        a->setValue("Auto", true);
        a->setValue("Description", h.description);
        set.add(e, a);
    }
    set.saveProfile("Default");
    const QString text = stored("Default");
    // Each block has five event lines (type, mode, key, key identifier, event identifier), five
    // action lines (type, mode, profile, auto, description) and the marker, so 2 x 11 = 22. A
    // trailing newline would make it 23.
    QCOMPARE(text.split('\n').size(), 22);
    QVERIFY(!text.contains('\r'));
    QVERIFY(!text.endsWith('\n'));
    // add() generated the identifiers, so they have to be read back from the set before the
    // expected text can be built.
    const QString id1 = set.groups().at(1).at(0).first->getValue("EventIdentifier").toString();
    const QString id2 = set.groups().at(1).at(1).first->getValue("EventIdentifier").toString();
    QVERIFY(id1 != id2);
    const QList<QSet<QString>> expected = {
        {"Event_Type=1", "Event_Mode=Down", "Event_Key1=F1", "Event_KeyIdentifier1=Keyboard112",
         "Event_EventIdentifier=" + id1, "Action_Type=320", "Action_Mode=Activate", "Action_Profile=Default",
         "Action_Auto=true", "Action_Description=Activate Push-to-Talk", "ZZZ=---ENDMARKER---"},
        {"Event_Type=1", "Event_Mode=Up", "Event_Key1=F1", "Event_KeyIdentifier1=Keyboard112",
         "Event_EventIdentifier=" + id2, "Action_Type=320", "Action_Mode=Deactivate", "Action_Profile=Default",
         "Action_Auto=true", "Action_Description=Deactivate Push-to-Talk", "ZZZ=---ENDMARKER---"}};
    // The order of the blocks counts, since they are compared as a list; the order of the lines
    // within a block does not.
    QCOMPARE(blocks(text), expected);
    // The first line of each block is the event type, the action type
    // comes after every event line.
    const QStringList lines = text.split('\n');
    QCOMPARE(lines.at(0), QString("Event_Type=1"));
    QCOMPARE(lines.at(11), QString("Event_Type=1"));
    // The five event lines take positions 0 to 4, so the first action line must be at 5.
    QCOMPARE(lines.indexOf("Action_Type=320"), 5);

    HotkeySet loaded;
    loaded.loadProfile("Default");
    QCOMPARE(loaded.groups().at(1).size(), 2);
    for (int i = 0; i < 2; ++i) {
        const Event* e = loaded.groups().at(1).at(i).first;
        const Action* a = loaded.groups().at(1).at(i).second;
        QCOMPARE(e->getValue("EventIdentifier").toString(), i == 0 ? id1 : id2);
        QCOMPARE(e->getValue("Mode").toString(), QString(halves[i].eventMode));
        QCOMPARE(a->getValue("Mode").toString(), QString(halves[i].actionMode));
        // Everything is text after a load, and the types are parameters.
        QCOMPARE(a->getValue("Auto").typeId(), int(QMetaType::QString));
        // The boolean true was written as the word "true" and comes back as that text, not as a
        // bool.
        QCOMPARE(a->getValue("Auto").toString(), QString("true"));
        QCOMPARE(a->getValue("Type").toString(), QString("320"));
        QCOMPARE(e->getValue("Type").toString(), QString("1"));
    }
    // Saving the loaded set again gives the same blocks.
    loaded.saveProfile("Default");
    // The expected blocks contain id1 and id2, so this also shows that loading keeps stored
    // identifiers instead of making new ones.
    QCOMPARE(blocks(stored("Default")), expected);
}

void HotkeyRecordsTest::storedTextParsing_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("hotkeys");
    QTest::addColumn<QString>("param");  // "Event:Name" or "Action:Name"
    QTest::addColumn<QString>("value");
    // The end of the text closes a record just as a marker does.
    QTest::newRow("no end marker") << "Event_Type=1\nEvent_Mode=Down\nAction_Type=320" << 1 << "Event:Mode" << "Down";
    // Only the first equals sign separates name from value: "Event_Note=a=b" gives Note with the
    // value "a=b".
    QTest::newRow("equals inside a value") << "Event_Type=1\nEvent_Note=a=b\nAction_Type=320" << 1 << "Event:Note"
                                           << "a=b";
    // Without an equals sign the whole line serves as both name and value. The prefix is removed
    // from the name only, so Note holds "Event_Note".
    QTest::newRow("line without equals") << "Event_Type=1\nEvent_Note\nAction_Type=320" << 1 << "Event:Note"
                                         << "Event_Note";
    QTest::newRow("empty name only") << "=x\nZZZ=---ENDMARKER---" << 0 << "" << "";
    QTest::newRow("later value wins") << "Event_Type=1\nAction_Type=48\nAction_Mode=Activate\nAction_Mode=Toggle" << 1
                                      << "Action:Mode" << "Toggle";
    // Both types become 0, and such a pair is not filed, even though the event has a Mode.
    QTest::newRow("non-numeric types give 0") << "Event_Type=x\nAction_Type=y\nEvent_Mode=Down" << 0 << "" << "";
    // The second marker directly follows the first and closes a block without content, which
    // yields no pair: two hotkeys, not three. The first pair is the one checked, hence 64.
    QTest::newRow("two markers, empty lines") << "\n\nEvent_Type=1\nAction_Type=64\nZZZ=---ENDMARKER---\n"
                                                 "ZZZ=---ENDMARKER---\n\nEvent_Type=1\nAction_Type=48"
                                              << 2 << "Action:Type" << "64";
    // Both occurrences of "Event_" go, so "Event_My_Event_X" becomes "My_X" and not "My_Event_X".
    QTest::newRow("prefix removed everywhere") << "Event_Type=1\nEvent_My_Event_X=1\nAction_Type=48" << 1
                                               << "Event:My_X" << "1";
    QTest::newRow("other names ignored") << "Event_Type=1\nOther=1\nAction_Type=48" << 1 << "Event:Other" << "";
}

void HotkeyRecordsTest::storedTextParsing() {
    QFETCH(QString, text);
    QFETCH(int, hotkeys);
    QFETCH(QString, param);
    QFETCH(QString, value);
    store("Parsed", text);
    HotkeySet set;
    set.loadProfile("Parsed");
    const auto pairs = set.allPairs();
    QCOMPARE(pairs.size(), hotkeys);
    // Rows without a parameter expect no pairs, and calling first() on an empty list is not
    // allowed.
    if (param.isEmpty()) return;
    const QStringList p = param.split(':');
    const QVariant v = p.at(0) == "Event" ? pairs.first().first->getValue(p.at(1))
                                          : pairs.first().second->getValue(p.at(1));
    QCOMPARE(v.toString(), value);
    // None of the texts carries an identifier, so loading must have supplied one, as add() does
    // for a new pair.
    QVERIFY(!pairs.first().first->getValue("EventIdentifier").toString().isEmpty());
}

void HotkeyRecordsTest::saveDropsNoneAndSkipsType() {
    HotkeySet set;
    auto* e = new Event(1);
    // The stored type line must come from getType(), which is 1, and not from this parameter.
    e->setValue("Type", 7);
    // A line feed separates the stored lines, so one inside a value would cut the record apart.
    // Saving drops it, and the value becomes "linefeed".
    e->setValue("Text", "line\nfeed");
    e->setValue("Invalid", QVariant());
    auto* a = new Action(320);
    set.add(e, a);
    // A pair that reached the set with both types 0 (a record changed after
    // it was added) is dropped on save.
    auto* e0 = new Event(0);
    auto* a0 = new Action(48);
    set.add(e0, a0);
    // The pair had to be added with action type 48, because add() does not take one whose types
    // are both 0. Resetting the action afterwards creates that state inside the set.
    a0->reset(0);
    set.saveProfile("Dropped");
    // Saving changes the set itself: the pair is gone from it, not merely left out of the text.
    QVERIFY(!set.containsAction(a0));
    const QString text = stored("Dropped");
    QVERIFY(!text.contains("Event_Type=0"));
    QVERIFY(text.contains("Event_Type=1"));
    QVERIFY(!text.contains("Event_Type=7"));
    QVERIFY(!text.contains("Invalid"));
    QVERIFY(text.contains("Event_Text=linefeed"));
    HotkeySet loaded;
    loaded.loadProfile("Dropped");
    QCOMPARE(loaded.allPairs().size(), 1);
    QCOMPARE(loaded.allPairs().first().first->getValue("Type").toString(), QString("1"));

    // An action outside the catalogue's range keeps only its type line.
    LogCapture log;
    HotkeySet bad;
    auto* ba = new Action(700);
    ba->setValue("Mode", "Activate");
    // add() files the pair although 700 is above the action limit of 607; of the two types, only
    // the event's is checked against a range.
    bad.add(new Event(1), ba);
    bad.saveProfile("Bad");
    QVERIFY(!stored("Bad").contains("Action_Mode"));
    QVERIFY(stored("Bad").contains("Action_Type=700"));
    QVERIFY(!log.lines().isEmpty());
}

void HotkeyRecordsTest::loadAppends() {
    store("Append", "Event_Type=1\nAction_Type=64\nZZZ=---ENDMARKER---");
    HotkeySet set;
    auto* first = new Action(48);
    set.add(new Event(1), first);
    set.loadProfile("Append");
    QCOMPARE(set.groups().at(1).size(), 2);
    // Comparing the pointer shows that loading neither clears the set nor replaces what it held;
    // the loaded pair goes behind it.
    QCOMPARE(set.groups().at(1).at(0).second, first);
    QCOMPARE(set.groups().at(1).at(1).second->getType(), 64);
}

void HotkeyRecordsTest::findEventForAction() {
    HotkeySet set;
    auto* e = new Event(0);
    auto* a = new Action(48);
    set.add(e, a);
    QCOMPARE(HotkeySet::findEventForAction(&set, a), e);
    QCOMPARE(HotkeySet::findEventForAction(nullptr, a), static_cast<Event*>(nullptr));
    QCOMPARE(HotkeySet::findEventForAction(&set, nullptr), static_cast<Event*>(nullptr));
    // Same type and no parameters, but another object: the lookup goes by address, not by content.
    Action other(48);
    QCOMPARE(HotkeySet::findEventForAction(&set, &other), static_cast<Event*>(nullptr));
}

void HotkeyRecordsTest::displayNames_data() {
    QTest::addColumn<int>("group");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("name");
    QTest::newRow("no entry gives the mode") << 16 << "Server(current tab)" << "Server(current tab)";
    QTest::newRow("shared name") << 576 << "Deactivate" << "Stylesheet Helper";
    QTest::newRow("mic toggle") << 48 << "Toggle" << "Toggle Microphone Mute";
    QTest::newRow("speaker toggle") << 64 << "Toggle" << "Toggle Speaker Mute";
    QTest::newRow("local mute reads reversed") << 48 << "ActivateLocalMute" << "Disable Local Mic Mute";
    QTest::newRow("last row") << 560 << "Send2Back" << "Send Client to Background";
    // groupNames shows that group 9 has no display name; here its mode text is returned unchanged,
    // the same fallback as for an unknown mode.
    QTest::newRow("group 9") << 9 << "Activate" << "Activate";
}

void HotkeyRecordsTest::displayNames() {
    QFETCH(int, group);
    QFETCH(QString, mode);
    QFETCH(QString, name);
    QCOMPARE(HotkeyCatalogue::actionDisplayName(group, mode), name);
}

void HotkeyRecordsTest::advancedFlags_data() {
    QTest::addColumn<int>("group");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("advanced");
    QTest::newRow("ptt activate") << 320 << "Activate" << false;
    // Same group as the row above but the other answer, so the flag belongs to the single action
    // and not to its group.
    QTest::newRow("ptt toggle") << 320 << "Toggle" << true;
    QTest::newRow("group 0") << 0 << "Activate" << false;
    QTest::newRow("empty mode") << 48 << "" << false;
    // A combination without an entry reads as not advanced, so false does not prove that the
    // action exists.
    QTest::newRow("unknown") << 48 << "Nope" << false;
}

void HotkeyRecordsTest::advancedFlags() {
    QFETCH(int, group);
    QFETCH(QString, mode);
    QFETCH(bool, advanced);
    QCOMPARE(HotkeyCatalogue::isAdvancedAction(group, mode), advanced);
}

void HotkeyRecordsTest::groupNames() {
    // The counts here are exact: 84 actions, of which 11 are basic and 73 advanced, and 29 groups.
    // Adding or removing a table row, or changing its flag, means adjusting them.
    QCOMPARE(HotkeyCatalogue::actionTable().size(), 84);
    QCOMPARE(HotkeyCatalogue::groupTable().size(), 29);
    int basic = 0;
    for (const HotkeyActionEntry& e : HotkeyCatalogue::actionTable()) basic += e.advanced ? 0 : 1;
    QCOMPARE(basic, 11);
    QString out = "unchanged";
    QCOMPARE(HotkeyCatalogue::groupDisplayName(464, out), QString("Open Filebrowser on Channel"));
    QCOMPARE(out, QString("Open Filebrowser on Channel"));
    QCOMPARE(HotkeyCatalogue::groupDisplayName(65521, out), QString("----- Self -----"));
    // Set again so that the next check can tell "not written" from "written with a name": a miss
    // returns a null string and leaves the out parameter alone.
    out = "unchanged";
    QVERIFY(HotkeyCatalogue::groupDisplayName(96, out).isNull());
    QCOMPARE(out, QString("unchanged"));
    QVERIFY(HotkeyCatalogue::groupDisplayName(9, out).isNull());
}

void HotkeyRecordsTest::shortAndOpposite() {
    QCOMPARE(HotkeyCatalogue::shortDescription("Activate Push-to-Talk"), QString("Push-to-Talk"));
    // "Toggle" is not a prefix that gets cut off, so the second argument is returned, or a null
    // string when there is none.
    QCOMPARE(HotkeyCatalogue::shortDescription("Toggle Push-to-Talk", "fallback"), QString("fallback"));
    QVERIFY(HotkeyCatalogue::shortDescription("Toggle Push-to-Talk").isNull());
    QCOMPARE(HotkeyCatalogue::oppositeMode("Stylesheet Helper"), QString("Stylesheet Helper"));
    // Toggle has no counterpart and gives a fixed marker text, whereas "Stylesheet Helper" above
    // is its own opposite.
    QCOMPARE(HotkeyCatalogue::oppositeMode("Toggle"), QString("<unknown>"));
    QCOMPARE(HotkeyCatalogue::oppositeMode("Down"), QString("Up"));
    // Only the leading word is exchanged; the rest, "PushToWhisper", stays as it is.
    QCOMPARE(HotkeyCatalogue::oppositeMode("DeactivatePushToWhisper"), QString("ActivatePushToWhisper"));
}

// No widgets are used, so a core application is enough and the test needs no display.
QTEST_GUILESS_MAIN(HotkeyRecordsTest)
#include "tst_hotkeyrecords.moc"
