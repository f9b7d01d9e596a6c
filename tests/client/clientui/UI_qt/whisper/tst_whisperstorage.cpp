// The whisper lists in the real settings file: rows written byte for byte,
// read back with the loader's rules, and rows the program did not write
// (old types, broken lines, huge values) loaded without harm.
#include <QtTest>

#include "foundation/settings/settingstestsupport.h"
#include "foundation/uilog.h"
#include "whisper/whispermanager.h"
#include "whisper/whisperreceivemanager.h"

namespace {

// The manager and the helpers below meet in this table: store() plants rows for the loader, and
// raw() shows what a save left.
const QString kTable = QStringLiteral("WhisperLists");
// Fixed ids let a test plant or read a row by its exact key and tell two lists apart.
const QUuid kFirst(QStringLiteral("{00000000-0000-0000-0000-000000000001}"));
const QUuid kSecond(QStringLiteral("{00000000-0000-0000-0000-000000000002}"));

// Copies each target to the heap and hands the whole list to the caller. The tests put it in a
// WhisperLists, pass that to setWhisperLists and then free it with deleteWhisperLists, so they
// count on the manager holding its own copies.
WhisperList* clientsList(const QString& name, int index, QList<WhisperTarget> entries) {
    auto* list = new WhisperList(name, WhisperList::ClientsAndChannels, index);
    for (const WhisperTarget& e : entries) list->entries.append(new WhisperTarget(e));
    return list;
}

}  // namespace

class TstWhisperStorage : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void rowsByteExact();
    void roundTrip();
    void entryOrder_data();
    void entryOrder();
    void longListKeepsItsOrder();
    void invalidListTypes();
    void allTemporaryDropsTable();
    void hostileRows_data();
    void hostileRows();
    void names();
    void secondInstanceIsAnAssertion();
    void receiveSettings_data();
    void receiveSettings();

private:
    // Acts as a program restart. Destroying the old manager saves its lists and the new one reads
    // the table again. Rows planted with store() have to go in while no manager lives, or the
    // outgoing save can rewrite the table over them. Pointers taken from the earlier manager or
    // its lists are dead afterwards.
    WhisperManager* load() {
        WhisperManager::destroyInstance();
        WhisperManager::createInstance(nullptr, {});
        return WhisperManager::m_instance;
    }
    // Opens settings.db by itself instead of asking SettingsDatabase, so the comparison is with
    // the text in the file. configPath() has to end in a slash, as the file name is appended
    // directly.
    QString raw(const QUuid& key) {
        RawDatabase db(ConfigLocation::configPath() + QStringLiteral("settings.db"));
        return db.text(kTable, key.toString());
    }
    // Plants a whole row past the manager, which is how the tests get text that its own save would
    // not produce.
    void store(const QString& key, const QString& value) { SettingsDatabase::instance()->setAll(kTable, key, value); }

    QTemporaryDir m_config;
    // Counted by the callback set in initTestCase and zeroed in init(), so each test sees just its
    // own notices.
    int m_notices = 0;
};

// The configuration folder is switched first, because the database must open inside the temporary
// folder and not in the user's own settings.
void TstWhisperStorage::initTestCase() {
    QVERIFY(m_config.isValid());
    useConfigFolder(m_config.path());
    QVERIFY(SettingsDatabase::instance() != nullptr);
    WhisperManager::setOldListsNoticeForTesting([this] { ++m_notices; });
}

void TstWhisperStorage::init() {
    SettingsDatabase::instance()->remove(kTable, QString());
    m_notices = 0;
}

// The manager goes first: its destruction saves, and a table cleared before that would be filled
// again for the next test.
void TstWhisperStorage::cleanup() {
    WhisperManager::destroyInstance();
    SettingsDatabase::instance()->remove(kTable, QString());
}

void TstWhisperStorage::rowsByteExact() {
    WhisperLists lists;
    // The three entries cover a line feed in the list name, slashes and a backslash that must come
    // out unescaped, and an empty name that must still give a "Name=" line. Entry type 1 is
    // written as Client and 2 as Channel.
    lists.insert(kFirst, clientsList(QStringLiteral("Team\nA"), 3,
                                     {{1, QStringLiteral("Bob"), QStringLiteral("uidB=")},
                                      {2, QStringLiteral("Lobby/Sub\\/x"), QStringLiteral("srv=")},
                                      {1, QString(), QStringLiteral("uidE=")}}));
    auto* group = new WhisperList(QStringLiteral("Admins"), WhisperList::Group, 0);
    group->groupType = 0;
    group->groupTargetMode = 5;
    // The largest unsigned 64-bit value. Passed through a signed type it would be written as -1.
    group->targetGroupId = 18446744073709551615ULL;
    group->targetGroupName = QStringLiteral("Server Admin");
    group->targetServerUid = QStringLiteral("srv=");
    group->targetServerName = QStringLiteral("Home");
    lists.insert(kSecond, group);
    // setWhisperLists writes at once: the rows are read below while this manager is still alive.
    load()->setWhisperLists(lists);
    WhisperManager::deleteWhisperLists(lists);
    // A line feed in a value is dropped; "Order" has three digits at least.
    QCOMPARE(raw(kFirst), QStringLiteral("Name=TeamA\nIndex=3\nType=1\n"
                                         "Type=Client\nName=Bob\nUid=uidB=\nOrder=001\n"
                                         "Type=Channel\nName=Lobby/Sub\\/x\nUid=srv=\nOrder=002\n"
                                         "Type=Client\nName=\nUid=uidE=\nOrder=003"));
    // A group list has its target fields where the other type has entry blocks. Neither kind of
    // row ends in a line feed.
    QCOMPARE(raw(kSecond), QStringLiteral("Name=Admins\nIndex=0\nType=2\nGroupType=0\nGroupTargetMode=5\n"
                                          "TargetGroupID=18446744073709551615\nTargetGroupName=Server Admin\n"
                                          "TargetServerUid=srv=\nTargetServerName=Home"));
}

// The lists compared here come from parsing, as the second load() drops the manager that was given
// them. One has an empty name and two entries, the other a name and no entries.
void TstWhisperStorage::roundTrip() {
    WhisperLists lists;
    lists.insert(kFirst, clientsList(QString(), 1,
                                     {{1, QString(), QStringLiteral("u1")}, {2, QStringLiteral("A/B"), QStringLiteral("s")}}));
    lists.insert(kSecond, new WhisperList(QStringLiteral("Empty"), WhisperList::ClientsAndChannels, 2));
    load()->setWhisperLists(lists);
    WhisperManager::deleteWhisperLists(lists);
    WhisperManager* m = load();
    QCOMPARE(m->whisperLists().size(), 2);
    const WhisperList* a = m->whisperLists().value(kFirst);
    QVERIFY(a);
    QCOMPARE(a->name, QString());
    QCOMPARE(a->index, 1);
    QCOMPARE(a->entries.size(), 2);
    QCOMPARE(a->entries.at(0)->type, 1);
    QCOMPARE(a->entries.at(0)->name, QString());
    QCOMPARE(a->entries.at(0)->uid, QStringLiteral("u1"));
    QCOMPARE(a->entries.at(1)->name, QStringLiteral("A/B"));
    const WhisperList* b = m->whisperLists().value(kSecond);
    QVERIFY(b);
    QCOMPARE(b->type, int(WhisperList::ClientsAndChannels));
    QVERIFY(b->entries.isEmpty());
    // A list without entries is the three head lines alone, and it has to load as an empty list
    // and not be dropped.
    QCOMPARE(raw(kSecond), QStringLiteral("Name=Empty\nIndex=2\nType=1"));
}

void TstWhisperStorage::entryOrder_data() {
    QTest::addColumn<QString>("row");
    QTest::addColumn<QStringList>("names");
    // Each block ends in a line feed, so blocks can be joined in any number. entry("a", "101")
    // gives Type=Client, Name=a, Uid=u and Order=101 on four lines.
    auto entry = [](const char* name, const char* order) {
        return QStringLiteral("Type=Client\nName=%1\nUid=u\nOrder=%2\n").arg(QLatin1String(name), QLatin1String(order));
    };
    const QString head = QStringLiteral("Name=L\nIndex=0\nType=1\n");
    // By number: "1000" comes after "101", as the list was written.
    QTest::newRow("order above 999") << head + entry("a", "101") + entry("b", "1000") + entry("c", "002")
                                     << QStringList{"c", "a", "b"};
    // The values are 101, 99, 10000 and 1000, so the order is b, a, d, c. Compared as text, "0101"
    // would lead and "99" would come last.
    QTest::newRow("digits of any width") << head + entry("a", "0101") + entry("b", "99") + entry("c", "10000") +
                                                entry("d", "1000")
                                         << QStringList{"b", "a", "d", "c"};
    // "x1" does not drop the entry; it goes ahead of 2, as a value of 0 would.
    QTest::newRow("not a number sorts first") << head + entry("a", "002") + entry("b", "x1") + entry("c", "1000")
                                              << QStringList{"b", "a", "c"};
    // One place in the order holds one entry, so the second block with 001 replaces the first.
    QTest::newRow("equal order, later wins") << head + entry("a", "001") + entry("b", "001")
                                             << QStringList{"b"};
    QTest::newRow("no order sorts first") << head + entry("a", "001") + QStringLiteral("Type=Client\nName=n\nUid=u\n")
                                          << QStringList{"n", "a"};
    // Type names must match in exact case. The lines under a refused type must not spill into the
    // entry before it either, so "a" keeps its name.
    QTest::newRow("case variant dropped") << head + entry("a", "001") +
                                                 QStringLiteral("Type=client\nName=b\nUid=u\nOrder=002\n") +
                                                 QStringLiteral("Type=CHANNEL\nName=c\nUid=u\nOrder=003\n")
                                          << QStringList{"a"};
    // 26 digits fit no 64-bit number, yet the entry must sort after 1 and not wrap or fall back to
    // the front like "x1".
    QTest::newRow("huge order") << head + entry("a", "99999999999999999999999999") + entry("b", "001")
                                << QStringList{"b", "a"};
}

void TstWhisperStorage::entryOrder() {
    QFETCH(QString, row);
    QFETCH(QStringList, names);
    store(kFirst.toString(), row);
    const WhisperList* list = load()->whisperLists().value(kFirst);
    QVERIFY(list);
    QStringList got;
    // Comparing the full list of names checks the order and also that nothing was lost or added.
    for (const WhisperTarget* e : list->entries) got << e->name;
    QCOMPARE(got, names);
}

// Saved and loaded again (a restart), a list of more than a thousand
// entries keeps the user's order.
void TstWhisperStorage::longListKeepsItsOrder() {
    QList<WhisperTarget> entries;
    // 1205 entries pass the point where "Order" grows from three digits to four. Sorted as text,
    // 1000 would land before 101.
    for (int i = 0; i < 1205; ++i) entries.append({1, QStringLiteral("n%1").arg(i), QStringLiteral("u%1").arg(i)});
    WhisperLists lists;
    lists.insert(kFirst, clientsList(QStringLiteral("Long"), 0, entries));
    load()->setWhisperLists(lists);
    WhisperManager::deleteWhisperLists(lists);
    // Numbering starts at 1, so the entry with i = 1204 carries Order=1205.
    QVERIFY(raw(kFirst).contains(QStringLiteral("\nOrder=1205")));
    const WhisperList* list = load()->whisperLists().value(kFirst);
    QVERIFY(list);
    QCOMPARE(list->entries.size(), 1205);
    for (int i = 0; i < 1205; ++i) QCOMPARE(list->entries.at(i)->name, QStringLiteral("n%1").arg(i));
}

// Types 3 and 0 lie on both sides of the valid 1 and 2. The good row beside them must survive.
void TstWhisperStorage::invalidListTypes() {
    store(kFirst.toString(), QStringLiteral("Name=Old\nIndex=0\nType=3"));
    store(kSecond.toString(), QStringLiteral("Name=Older\nIndex=1\nType=0"));
    store(QUuid::createUuid().toString(), QStringLiteral("Name=Good\nIndex=2\nType=2"));
    WhisperManager* m = load();
    QCOMPARE(m->whisperLists().size(), 1);
    // Two bad rows give one notice: it is raised per load, not per row.
    QCOMPARE(m_notices, 1);
    // Loading never writes: the old rows stay until the next save.
    QCOMPARE(raw(kFirst), QStringLiteral("Name=Old\nIndex=0\nType=3"));
    // The save at the end rewrites the table without them.
    WhisperManager::destroyInstance();
    QCOMPARE(SettingsDatabase::instance()->getKeys(kTable).size(), 1);
    load();
    // The table now holds just the good row, so another load has nothing to report and the count
    // stays at 1.
    QCOMPARE(m_notices, 1);
}

void TstWhisperStorage::allTemporaryDropsTable() {
    // An ordinary list that the manager loads first. setWhisperLists replaces the whole set, so
    // this row has to vanish although the new set has nothing to save.
    store(kFirst.toString(), QStringLiteral("Name=Gone\nIndex=0\nType=1"));
    WhisperLists lists;
    auto* reply = clientsList(QString(), 0, {{1, QString(), QStringLiteral("u")}});
    // The flag keeps the list in memory but out of the table.
    reply->temporary = true;
    lists.insert(kSecond, reply);
    load()->setWhisperLists(lists);
    WhisperManager::deleteWhisperLists(lists);
    // Asked without a group, getKeys gives the table names, so this checks that the table itself
    // is gone and not just its rows.
    QVERIFY(!SettingsDatabase::instance()->getKeys(QString()).contains(kTable));
    QVERIFY(SettingsDatabase::instance()->getKeys(kTable).isEmpty());
    // The reply list is still there in memory, under an empty name.
    QCOMPARE(WhisperManager::m_instance->whisperLists().size(), 1);
    // An unknown id gives an empty name too, so the size check above is what shows that the list
    // exists.
    QCOMPARE(WhisperManager::m_instance->getWhisperListName(kSecond), QString());
}

void TstWhisperStorage::hostileRows_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("row");
    QTest::addColumn<int>("lists");
    QTest::addColumn<int>("entries");
    QString many = QStringLiteral("Name=Big\nIndex=0\nType=1\n");
    // 25,000 blocks of four lines make the 100,000. Orders are padded to six digits, from 000001
    // to 025000.
    for (int i = 0; i < 25000; ++i)
        many += QStringLiteral("Type=Client\nName=n\nUid=u%1\nOrder=%2\n").arg(i).arg(i + 1, 6, 10, QLatin1Char('0'));
    QTest::newRow("100,000 lines") << kFirst.toString() << many << 1 << 25000;
    QTest::newRow("not a uuid") << QStringLiteral("whisper") << QStringLiteral("Name=x\nIndex=0\nType=1") << 0 << 0;
    // This key parses as a uuid, unlike the one above, and is still refused.
    QTest::newRow("null uuid") << QUuid().toString() << QStringLiteral("Name=x\nIndex=0\nType=1") << 0 << 0;
    // Just "Type=1" counts here. A list without a name or index line is accepted, while one
    // without a valid type is not.
    QTest::newRow("lines without =") << kFirst.toString() << QStringLiteral("garbage\n\n=\n=x\nType=1\nmore garbage")
                                     << 1 << 0;
    QTest::newRow("empty value") << kFirst.toString() << QString() << 0 << 0;
    // Neither number fits an int. The type then matches no known one, which alone drops the list.
    QTest::newRow("huge index and type") << kFirst.toString()
                                         << QStringLiteral("Name=x\nIndex=99999999999999999999\nType=99999999999999999999")
                                         << 0 << 0;
    // The id is beyond 64 bits, but the type is valid, so the list stays, with no entries.
    QTest::newRow("huge group id") << kFirst.toString()
                                   << QStringLiteral("Name=x\nIndex=0\nType=2\nTargetGroupID=999999999999999999999999")
                                   << 1 << 0;
}

void TstWhisperStorage::hostileRows() {
    QFETCH(QString, key);
    QFETCH(QString, row);
    QFETCH(int, lists);
    QFETCH(int, entries);
    store(key, row);
    WhisperManager* m = load();
    QCOMPARE(m->whisperLists().size(), lists);
    // The guard matters: with no lists, cbegin() is the end and must not be dereferenced.
    if (lists) QCOMPARE(m->whisperLists().cbegin().value()->entries.size(), entries);
}

void TstWhisperStorage::names() {
    store(kFirst.toString(), QStringLiteral("Name=<b>Team</b>\nIndex=0\nType=1"));
    WhisperManager* m = load();
    // The name comes back as stored, with its markup neither stripped nor escaped; a caller that
    // shows it as rich text has to deal with that.
    QCOMPARE(m->getWhisperListName(kFirst), QStringLiteral("<b>Team</b>"));
    QCOMPARE(m->getWhisperListName(kSecond), QString());
    // A second instance replaces the first, freshly loaded.
    WhisperManager::createInstance(nullptr, {});
    QCOMPARE(WhisperManager::m_instance->getWhisperListName(kFirst), QStringLiteral("<b>Team</b>"));
}

// A second instance of either manager is a broken invariant: its line names
// the manager's file as the program's layout places it.
void TstWhisperStorage::secondInstanceIsAnAssertion() {
    QStringList lines;
    uilog::setObserverForTesting([&lines](int, const QString& text, const QString&) { lines << text; });
    // The observer writes into a local list. Declared after that list, the guard runs before it is
    // destroyed, also when a check fails and returns early.
    const auto unobserve = qScopeGuard([] { uilog::setObserverForTesting({}); });
    WhisperManager::createInstance(nullptr, {});
    WhisperManager::createInstance(nullptr, {});
    WhisperReceiveManager::createInstance(nullptr, {});
    WhisperReceiveManager::createInstance(nullptr, {});
    // cleanup() destroys just the WhisperManager, so this one has to be removed here.
    WhisperReceiveManager::destroyInstance();
    const auto count = [&lines](const QString& path) {
        return std::count_if(lines.cbegin(), lines.cend(), [&path](const QString& l) {
            return uilog::isAssertionLineOf(l, QStringLiteral("!m_instance"), path);
        });
    };
    // Exactly one line: the first creation finds no instance and must stay silent, the second must
    // report.
    QCOMPARE(count(QStringLiteral("client/clientui/UI_qt/tools/whispermanager")), 1);
    QCOMPARE(count(QStringLiteral("client/clientui/UI_qt/tools/whisperreceivemanager")), 1);
    // The receive manager's line names the place the layout states for it.
    QVERIFY(std::any_of(lines.cbegin(), lines.cend(), [](const QString& l) {
        return l.endsWith(QStringLiteral("client/clientui/UI_qt/tools/whisperreceivemanager:35"));
    }));
}

void TstWhisperStorage::receiveSettings_data() {
    QTest::addColumn<QVariant>("mode");
    QTest::addColumn<QVariant>("delay");
    QTest::addColumn<int>("expectedMode");
    QTest::addColumn<int>("expectedDelay");
    // An invalid QVariant stands for a key that is not written at all, so this row shows the
    // defaults, 0 and 5.
    QTest::newRow("nothing stored") << QVariant() << QVariant() << 0 << 5;
    QTest::newRow("stored") << QVariant(1) << QVariant(30) << 1 << 30;
    // Text that is no number gives the default delay of 5, not a failed conversion's 0 raised to
    // 1.
    QTest::newRow("not numbers") << QVariant(QStringLiteral("deny")) << QVariant(QStringLiteral("x")) << 0 << 5;
    // -7 is raised to the lowest delay, 1, while mode 2 is kept as it is.
    QTest::newRow("delay below 1") << QVariant(2) << QVariant(-7) << 2 << 1;
}

void TstWhisperStorage::receiveSettings() {
    QFETCH(QVariant, mode);
    QFETCH(QVariant, delay);
    QFETCH(int, expectedMode);
    QFETCH(int, expectedDelay);
    SettingsDatabase* db = SettingsDatabase::instance();
    // Asking the manager for its group makes the test write where the manager reads. init() does
    // not clear this group, so the test empties it before and after.
    const QString group = WhisperReceiveManager::getSettingsGroup();
    db->remove(group, QString());
    if (mode.isValid()) db->setValue(group, QStringLiteral("AllowWhisperMode"), mode);
    if (delay.isValid()) db->setValue(group, QStringLiteral("RemoveHistoryClientDelay"), delay);
    WhisperReceiveManager::createInstance(nullptr, {});
    WhisperReceiveManager* r = WhisperReceiveManager::instance();
    QCOMPARE(r->m_allowWhisperMode, expectedMode);
    QCOMPARE(r->m_removeHistoryClientDelay, expectedDelay);
    // Neither switch was stored, so both must start switched on.
    QVERIFY(r->m_playNotifySound);
    QVERIFY(r->m_autoShowHistory);
    // What the options page writes comes back.
    r->m_playNotifySound = false;
    r->m_removeHistoryClientDelay = 999;
    r->saveSettings();
    // Dropping the instance after the save forces the next values to come from the database and
    // not from memory.
    WhisperReceiveManager::destroyInstance();
    WhisperReceiveManager::createInstance(nullptr, {});
    QVERIFY(!WhisperReceiveManager::instance()->m_playNotifySound);
    QCOMPARE(WhisperReceiveManager::instance()->m_removeHistoryClientDelay, 999);
    QCOMPARE(WhisperReceiveManager::instance()->m_allowWhisperMode, expectedMode);
    WhisperReceiveManager::destroyInstance();
    db->remove(group, QString());
}

QTEST_MAIN(TstWhisperStorage)
#include "tst_whisperstorage.moc"
