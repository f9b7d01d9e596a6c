// The questions other windows ask hotkey sets, on a real settings file.

#include <QTemporaryDir>
#include <QtTest>

#include "hotkeys/hotkeyprofilenames.h"
#include "hotkeys/hotkeyset.h"
#include "tools/settingsdatabase.h"

namespace {

Event* makeEvent(const QStringList& ids, const QString& mode = "Down", const QString& eventId = QString()) {
    auto* e = new Event(1);
    for (int i = 0; i < ids.size(); ++i) e->setValue(QString("KeyIdentifier%1").arg(i + 1), ids.at(i));
    e->setValue("Mode", mode);
    if (!eventId.isEmpty()) e->setValue("EventIdentifier", eventId);
    return e;
}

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

private:
    QTemporaryDir m_config;
};

void HotkeyQueriesTest::initTestCase() {
    qputenv("VMX_CONFIG_DIR", QFile::encodeName(m_config.path() + QLatin1Char('/')));
    QVERIFY(SettingsDatabase::instance()->database().isOpen());
}

void HotkeyQueriesTest::overlap_data() {
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("existingMode");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<QStringList>("leaveOut");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("answer");
    const QString ctrl = "Keyboard162", f1 = "Keyboard112", a = "Keyboard65", b = "Keyboard66";
    QTest::newRow("one key inside new") << QStringList{f1} << "Down" << QStringList{"Ctrl", "F1"} << QStringList{ctrl, f1}
                                        << QStringList() << "" << "Ctrl";
    QTest::newRow("new key inside existing") << QStringList{ctrl, f1} << "Down" << QStringList{"F1"} << QStringList{f1}
                                             << QStringList() << "" << "F1";
    QTest::newRow("same combination") << QStringList{ctrl, f1} << "Down" << QStringList{"Ctrl", "F1"}
                                      << QStringList{ctrl, f1} << QStringList() << "" << "Ctrl + F1";
    QTest::newRow("other order") << QStringList{ctrl, f1} << "Down" << QStringList{"F1", "Ctrl"} << QStringList{f1, ctrl}
                                 << QStringList() << "" << "";
    QTest::newRow("other key") << QStringList{ctrl, a} << "Down" << QStringList{"Ctrl", "B"} << QStringList{ctrl, b}
                               << QStringList() << "" << "";
    QTest::newRow("left out") << QStringList{f1} << "Down" << QStringList{"F1"} << QStringList{f1}
                              << QStringList{"{edited}"} << "" << "";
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

void HotkeyQueriesTest::quickSetupFinds() {
    HotkeySet set;
    Event* manual = makeEvent({"Keyboard65"});
    set.add(manual, makeAction(320, "Activate", {{"Profile", "Default"}}));
    Event* autoPtt = makeEvent({"Keyboard66"});
    Action* autoPttAction = makeAction(320, "Activate", {{"Profile", "Default"}, {"Auto", "true"}});
    set.add(autoPtt, autoPttAction);
    Event* speaker = makeEvent({"Keyboard67"}, "Up");
    Action* speakerAction = makeAction(64, "Toggle", {{"Auto", true}, {"Profile", "Other"}});
    set.add(speaker, speakerAction);
    Action* whisper = makeAction(384, "ActivatePushToWhisper", {{"Auto", true}});
    Event* whisperEvent = makeEvent({"Keyboard68"});
    set.add(whisperEvent, whisper);

    QCOMPARE(set.findHotkeysForAction("Push-To-Talk", "Default", "Down", false), autoPtt);
    QCOMPARE(set.findHotkeysForAction("Push-To-Talk", "Default", "Down", true), manual);
    QCOMPARE(set.findHotkeysForAction("Push-To-Talk", "Elsewhere", "Down", true), static_cast<Event*>(nullptr));
    QCOMPARE(set.findHotkeysForAction("Speaker", "Any", "Up", false), speaker);
    QCOMPARE(set.findHotkeysForAction("Speaker", "Any", "Down", false), static_cast<Event*>(nullptr));
    QCOMPARE(set.findHotkeysForAction("ActivatePushToWhisper", "", "", false), whisperEvent);
    QCOMPARE(set.findHotkeysForActionOrWhisper("Push-To-Talk", "Default", "Activate", false), autoPttAction);
    QCOMPARE(set.findHotkeysForActionOrWhisper("Whisper", "", "ActivatePushToWhisper", false), whisper);
    QCOMPARE(set.findHotkeysForActionOrWhisper("Speaker", "", "Toggle", false), speakerAction);
    QCOMPARE(set.findHotkeysForActionOrWhisper("Microphone", "", "Toggle", true), static_cast<Action*>(nullptr));
}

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
    QCOMPARE(set.findHotkeysByUuid(QUuid(), "", "", false), noUuid);
    QCOMPARE(set.findActionByUuid(QUuid::createUuid(), "", "", true), static_cast<Action*>(nullptr));
}

void HotkeyQueriesTest::profileNames() {
    SettingsDatabase* db = SettingsDatabase::instance();
    QCOMPARE(HotkeyProfileNames::names(), QStringList{QString()});
    db->setValue("Hotkeys", "Hotkeys/beta", "");
    db->setValue("Hotkeys", "Hotkeys/Alpha", "");
    db->setValue("Hotkeys", "Hotkeys/Zed", "");
    db->setValue("Hotkeys", "Hotkeys/XPreProcessing", "");
    QCOMPARE(HotkeyProfileNames::names(), QStringList());  // no default among them
    db->setValue("Hotkeys", "DefaultHotkeysProfile", "Zed");
    QCOMPARE(HotkeyProfileNames::names(), QStringList({"Zed", "Alpha", "beta"}));
    QCOMPARE(HotkeyProfileNames::defaultProfile(), QString("Zed"));
}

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

QTEST_GUILESS_MAIN(HotkeyQueriesTest)
#include "tst_hotkeyqueries.moc"
