// The hotkeys behind the server view's seam, on a real settings file: each
// tab's set loads its stored profile (the default for an empty name), the
// bindings are every tab's pairs in tab order, a fired action is
// recognised by its record and serial only while the set holds it; and the
// old-hotkeys check for the foundation's notice.

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include "hotkeys/oldhotkeyscheck.h"
#include "hotkeys/serverviewhotkeys.h"
#include "hotkeysetupfixture.h"

using namespace hktest;

class ServerViewHotkeysTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(m_config.isValid());
        useOwnSettings(m_config);
        QVERIFY(SettingsDatabase::instance()->database().isOpen());
    }
    void cleanupTestCase() { SettingsDatabase::destroy(); }

    void bindingsOfEveryTab();
    void holdsOnlyItsOwnRecords();
    void oldHotkeys_data();
    void oldHotkeys();

private:
    QTemporaryDir m_config;
};

void ServerViewHotkeysTest::bindingsOfEveryTab() {
    resetHotkeyProfiles({"Default", "Gaming"});
    storeProfile("Default", pttPair());
    auto gaming = pttPair({"Keyboard113"}, {"F2"}, "Default");
    delete gaming.last().first;
    delete gaming.last().second;
    storeProfile("Gaming", {gaming.first()});
    QList<ServerViewHotkeys::Bindings> handed;
    ServerViewHotkeys hotkeys([&handed](const ServerViewHotkeys::Bindings& pairs) { handed.append(pairs); });
    std::unique_ptr<SvHotkeySet> first(hotkeys.makeHotkeySet());
    std::unique_ptr<SvHotkeySet> second(hotkeys.makeHotkeySet());
    first->loadProfile(QString());
    second->loadProfile("Gaming");
    // A stand-in set of another kind contributes nothing.
    SvHotkeySet foreign;
    hotkeys.setKeyBindings({first.get(), &foreign, second.get()});
    QCOMPARE(handed.size(), 1);
    QStringList keys;
    for (const auto& pair : handed.first()) keys.append(pair.first->getKeyList().join('+'));
    QCOMPARE(keys, (QStringList{"F1", "F1", "F2"}));

    second->clear();
    hotkeys.setKeyBindings({first.get(), second.get()});
    QCOMPARE(handed.last().size(), 2);
}

void ServerViewHotkeysTest::holdsOnlyItsOwnRecords() {
    resetHotkeyProfiles({"Default"});
    storeProfile("Default", pttPair());
    ServerViewHotkeys hotkeys({});
    std::unique_ptr<SvHotkeySet> set(hotkeys.makeHotkeySet());
    set->loadProfile("Default");
    const auto pairs = ServerViewHotkeys::gather({set.get()});
    QCOMPARE(pairs.size(), 2);
    Action* action = pairs.first().second;
    const quint64 serial = action->serial();
    QVERIFY(set->holdsAction(action, serial));
    QVERIFY2(!set->holdsAction(action, serial + 1), "a reused address is another record");
    Action copy(*action);
    QVERIFY(!set->holdsAction(&copy, copy.serial()));
    // The view's reload: cleared, then loaded again. Nothing changed: the
    // records stay, so an action already on its way still counts.
    set->clear();
    set->loadProfile("Default");
    QVERIFY2(set->holdsAction(action, serial), "an unchanged reload kept the records");
    QCOMPARE(ServerViewHotkeys::gather({set.get()}), pairs);
    // Cleared and left so: nothing is held.
    set->clear();
    QVERIFY(!set->holdsAction(action, serial));
    QVERIFY(ServerViewHotkeys::gather({set.get()}).isEmpty());
    set->loadProfile("Default");
    QVERIFY(set->holdsAction(action, serial));
    // The stored text changed: new records.
    storeProfile("Default", pttPair({"Keyboard113"}, {"F2"}));
    set->clear();
    set->loadProfile("Default");
    QVERIFY2(!set->holdsAction(action, serial), "a changed profile replaced the records");
    QCOMPARE(ServerViewHotkeys::gather({set.get()}).first().first->getValue("Key1").toString(), QString("F2"));
    // Another profile of the same text is another set of records.
    const Action* f2 = ServerViewHotkeys::gather({set.get()}).first().second;
    const quint64 f2Serial = f2->serial();
    const QString text = SettingsDatabase::instance()->getValue("Hotkeys", HotkeySet::profileKey("Default")).toString();
    SettingsDatabase::instance()->setValue("Hotkeys", HotkeySet::profileKey("Other"), text);
    set->clear();
    set->loadProfile("Other");
    QVERIFY(!set->holdsAction(f2, f2Serial));
    QCOMPARE(ServerViewHotkeys::gather({set.get()}).size(), 2);
}

void ServerViewHotkeysTest::oldHotkeys_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("deviceName");
    QTest::addColumn<QStringList>("groups");
    QTest::addColumn<bool>("old");
    QTest::newRow("old joystick button") << "JOYSTICK BUTTON 3" << QString() << QStringList() << true;
    QTest::newRow("old gamepad button, group asked") << "GAMEPAD BUTTON 1" << QString() << QStringList{"320"} << true;
    QTest::newRow("other group asked") << "GAMEPAD BUTTON 1" << QString() << QStringList{"48"} << false;
    QTest::newRow("bound to a device") << "JOYSTICK BUTTON 3" << "(Pad #0)" << QStringList() << false;
    QTest::newRow("keyboard") << "F1" << QString() << QStringList() << false;
}

void ServerViewHotkeysTest::oldHotkeys() {
    QFETCH(QString, key);
    QFETCH(QString, deviceName);
    QFETCH(QStringList, groups);
    QFETCH(bool, old);
    resetHotkeyProfiles({"Default"});
    auto pairs = pttPair({"Button1"}, {key});
    if (!deviceName.isEmpty())
        for (auto& p : pairs) p.second->setValue("DeviceName", deviceName);
    storeProfile("Default", pairs);
    const OldHotkeysCheck check;
    QCOMPARE(check.containsOldJoystickHotkeys(QString(), groups), old);
    QCOMPARE(check.containsOldJoystickHotkeys("Default", groups), old);
}

QTEST_MAIN(ServerViewHotkeysTest)
#include "tst_serverviewhotkeys.moc"
