// The contact list on the real settings database of a configuration folder
// of its own: the defaults a new contact gets, the property rules, last-seen
// counting and texts, the stored record byte for byte, hostile records, and
// the seams through which the tree, the tabs, the info frame and the
// rich-text views read contacts.
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "foundation/settings/settingstestsupport.h"
#include "foundation/uilog.h"
#include "identities/friendfoelist.h"
#include "identities/friendfoelist_seams.h"
#include "serverview/seams/serverviewseams.h"

namespace {
// Contact records sit in this table under the keys "0", "1" and so on, one record of Key=value
// lines for each contact. The tests write to it directly to plant records and read it back to
// check what a list has saved.
const QString kContacts = QStringLiteral("Contacts");
// Two kinds of entry are planted here: flag records under "friend", "foe" and "other" (the neutral
// status), and display modes under keys such as DisplayNicknameFriend.
const QString kDefaults = QStringLiteral("FriendFoeDefaults");
SettingsDatabase* db() { return SettingsDatabase::instance(); }
}  // namespace

// Most tests build a FriendFoeListData of their own on the stack, while seams() and whisperSeam()
// work on the singleton list that the installed seams reach. All of them share one settings
// database, so a test relies on cleanup() having emptied both tables before it starts.
class TstFriendFoeList : public QObject {
    Q_OBJECT
    QTemporaryDir m_config;

    // Opens the database file by its path instead of asking SettingsDatabase, so a check sees what
    // has reached the file. The file name is appended directly, which requires configPath() to end
    // with a separator.
    QString rawRecord(const QString& key) const {
        RawDatabase raw(ConfigLocation::configPath() + QStringLiteral("settings.db"));
        return raw.text(kContacts, key);
    }

private slots:
    void initTestCase() {
        QVERIFY(m_config.isValid());
        // The folder has to be in place before the first db() call below, because rawRecord()
        // later looks for settings.db under the configured path.
        useConfigFolder(m_config.path());
        QVERIFY(db() != nullptr);
        // QSignalSpy keeps signal arguments as QVariants, so the types carried by the contact
        // signals must be known to the meta-type system before a spy records them.
        qRegisterMetaType<FriendFoeListItem*>();
        qRegisterMetaType<FriendFoeListItem::Property>();
    }
    // Runs while m_config still exists. The temporary folder is deleted with the test object, so
    // the singletons have to let go of their files before that.
    void cleanupTestCase() { SingletonBase::destroyAll(); }
    // Qt Test calls this after each test function and after each data row, so a row cannot see the
    // defaults or contacts stored by the row before it. Contacts held by the singleton list are a
    // separate matter, and whisperSeam() clears those itself.
    void cleanup() {
        for (const QString& t : {kContacts, kDefaults})
            if (db()->exists(t, QString())) db()->remove(t, QString());
        // An empty function takes the fixed clock away again, so the time set by one test does not
        // reach the next.
        FriendFoeListItem::setClockForTesting({});
    }

    // The holder's base hands out the data object: callers that name the
    // singleton base reach the same contacts as those that name the holder.
    void singletonGivesTheDataObject() {
        static_assert(std::is_base_of_v<Singleton<FriendFoeList>, FriendFoeList>);
        FriendFoeListData* data = Singleton<FriendFoeList>::instance();
        QVERIFY(data != nullptr);
        // Comparing the pointers shows that both spellings lead to one object and not to two lists
        // with separate contacts.
        QCOMPARE(FriendFoeList::instance(), data);
        QVERIFY(Singleton<FriendFoeList>::hasInstance());
        QVERIFY(SingletonBase::registered().size() >= 1);
    }

    // ---- new contacts and their defaults

    void defaults_data() {
        // A flat list that defaults() reads in pairs. With two entries its loop runs once, for i =
        // 0, and an empty list stores nothing.
        QTest::addColumn<QStringList>("stored");  // key, value, key, value ...
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("flags");  // the six ignore flags
        QTest::addColumn<bool>("whisper");
        // 0 shows the custom name in brackets before the given name, 1 shows the custom name alone
        // and 2 the given name alone, as displayName() checks.
        QTest::addColumn<int>("mode");
        QTest::newRow("friend, nothing stored") << QStringList() << 0 << false << true << 0;
        QTest::newRow("foe, nothing stored") << QStringList() << 1 << true << false << 0;
        QTest::newRow("neutral, nothing stored") << QStringList() << 2 << false << true << 2;
        // An unknown status takes the neutral defaults, yet the contact keeps the number it was
        // given: defaults() compares status() with 7. Both setProperty() and loading turn such a
        // number into 2 instead.
        QTest::newRow("status 7 is neutral") << QStringList() << 7 << false << true << 2;
        QTest::newRow("OnlyCustom") << QStringList{"DisplayNicknameFriend", "OnlyCustom"} << 0 << false << true << 1;
        // The stored value may repeat its own key. "DisplayNicknameFoe=OnlyCustom" has to give
        // mode 1, the same as the bare "OnlyCustom" in the row above.
        QTest::newRow("whole line stored") << QStringList{"DisplayNicknameFoe", "DisplayNicknameFoe=OnlyCustom"} << 1
                                           << true << false << 1;
        // An empty value differs from a missing one: a friend with no stored mode gets 0, but a
        // friend with an empty stored mode gets 2.
        QTest::newRow("empty mode") << QStringList{"DisplayNicknameFriend", ""} << 0 << false << true << 2;
        // The flags accept more than "true": 1, TRUE, x and yes all have to switch their flag on.
        // IgnoreWhisper is the inverse of whisperAllow(), so true here means the contact may not
        // whisper.
        QTest::newRow("flag record")
            << QStringList{"friend", "AutoMute=true\nIgnorePublicMessages=1\nIgnorePrivateMessages=TRUE\nIgnorePokes=x\n"
                                     "IgnoreAvatar=yes\nIgnoreAwayMessage=true\nIgnoreWhisper=true"}
            << 0 << true << false << 0;
        // Keys missing from a record fall back to the defaults of that status, not to false. The
        // six flags stay true for the foe, and just the whisper permission changes, through
        // IgnoreWhisper=false.
        QTest::newRow("foe record with keys missing") << QStringList{"foe", "IgnoreWhisper=false"} << 1 << true << true << 0;
    }
    void defaults() {
        QFETCH(QStringList, stored);
        QFETCH(int, status);
        // The defaults must be stored before addFriendFoe() runs, since the new contact takes its
        // flags and display mode at that moment.
        for (int i = 0; i + 1 < stored.size(); i += 2) db()->setValue(kDefaults, stored[i], stored[i + 1]);
        FriendFoeListData list;
        // The identity ends in "=", the character that also separates key and value in the
        // records, and it has to come back whole from ids().
        list.addFriendFoe(QStringLiteral("Bob"), QStringLiteral("uid="), status);
        FriendFoeListItem* c = list.getFriendFoe(QStringLiteral("uid="));
        QVERIFY(c);
        QFETCH(bool, flags);
        for (bool f : {c->autoMute(), c->ignorePublicMessages(), c->ignorePrivateMessages(), c->ignorePokes(),
                       c->ignoreAvatar(), c->ignoreAwayMessage()})
            QCOMPARE(f, flags);
        QTEST(c->whisperAllow(), "whisper");
        QTEST(c->nickShowType(), "mode");
        QCOMPARE(c->status(), status);
        QCOMPARE(c->ids(), QStringList{QStringLiteral("uid=")});
        QVERIFY(!c->haveVolumeModifier());
        QCOMPARE(c->getLastSeenText(), QStringLiteral("Never"));
    }

    void addAndRemove() {
        FriendFoeListData list;
        // Of the four additions below one succeeds. The second repeats the identity "a" and leaves
        // Bob's name and status alone, the third has no nickname and the fourth has no identity.
        QSignalSpy added(&list, &FriendFoeListData::friendFoeAdded);
        QSignalSpy removed(&list, &FriendFoeListData::friendFoeRemoved);
        list.addFriendFoe(QStringLiteral("Bob"), QStringLiteral("a"), 0);
        list.addFriendFoe(QStringLiteral("Other"), QStringLiteral("a"), 1);
        list.addFriendFoe(QString(), QStringLiteral("b"), 0);
        list.addFriendFoe(QStringLiteral("Nobody"), QString(), 0);
        QCOMPARE(added.count(), 1);
        QCOMPARE(list.getFriendFoe(QStringLiteral("a"))->nickname(), QStringLiteral("Bob"));
        QCOMPARE(list.getFriendFoe(QStringLiteral("a"))->status(), 0);
        // Every addition is stored at once.
        QVERIFY(rawRecord(QStringLiteral("0")).startsWith(QStringLiteral("Nickname=Bob\nFriend=0\n")));
        list.removeFriendFoe(QStringLiteral("missing"));
        // The cast selects the overload that takes a contact pointer, since there is also one that
        // takes an identity string. A null contact is ignored without a signal, like an unknown
        // identity.
        list.removeFriendFoe(static_cast<FriendFoeListItem*>(nullptr));
        QCOMPARE(removed.count(), 0);
        list.removeFriendFoe(QStringLiteral("a"));
        QCOMPARE(removed.count(), 1);
        QVERIFY(!list.getFriendFoe(QStringLiteral("a")));
        // Removing the last contact takes the whole table away and does not leave an empty one or
        // a stale record "0".
        QVERIFY(!db()->exists(kContacts, QString()));
    }

    void autoMute_data() {
        QTest::addColumn<bool>("neutralMutes");
        QTest::addColumn<bool>("mute");
        QTest::addColumn<bool>("result");
        QTest::addColumn<int>("contacts");
        QTest::addColumn<int>("propertySignals");
        // The stranger is first added as neutral with muting off, then muted. That second step is
        // the one property signal, and the result is true.
        QTest::newRow("mute a stranger") << false << true << true << 1 << 1;
        // The new contact already starts muted through the "other" defaults, so nothing is left to
        // change. It is added, but there is no property signal and the result is false: the result
        // tells of a change of the flag, not of an addition.
        QTest::newRow("mute a stranger, neutral defaults mute") << true << true << false << 1 << 0;
        // Somebody who is not in the list counts as unmuted, so no contact is created just to
        // record that.
        QTest::newRow("unmute a stranger") << false << false << false << 0 << 0;
    }
    void autoMute() {
        QFETCH(bool, neutralMutes);
        if (neutralMutes) db()->setValue(kDefaults, QStringLiteral("other"), QStringLiteral("AutoMute=true"));
        FriendFoeListData list;
        QSignalSpy props(&list, &FriendFoeListData::friendFoePropertyChanged);
        QFETCH(bool, mute);
        QTEST(list.setAutoMute(QStringLiteral("Bob"), QStringLiteral("u"), mute), "result");
        QTEST(int(list.getFriendFoes().size()), "contacts");
        QTEST(int(props.count()), "propertySignals");
        // A contact created by muting must come in as neutral and not as friend or foe. The row
        // that creates nothing has no first item to look at.
        if (!list.getFriendFoes().isEmpty()) QCOMPARE(list.getFriendFoes().first()->status(), 2);
    }

    void setProperty_data() {
        QTest::addColumn<int>("property");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("emitted");
        QTest::addColumn<QVariant>("stored");
        // The starting point for all rows is a new friend: status 0, display mode 0, flags off,
        // whispering allowed and volume 0. A status above the range becomes neutral, so 7 is
        // stored as 2 and reported.
        QTest::newRow("status 7") << int(FriendFoeListItem::Status) << QVariant(7) << true << QVariant(2);
        // The value is corrected before it is compared: -1 becomes 0, which the friend already
        // has, so no signal follows.
        QTest::newRow("status -1") << int(FriendFoeListItem::Status) << QVariant(-1) << false << QVariant(0);
        QTest::newRow("show type 9") << int(FriendFoeListItem::NickShowType) << QVariant(9) << true << QVariant(2);
        QTest::newRow("same flag") << int(FriendFoeListItem::IgnorePokes) << QVariant(false) << false << QVariant(false);
        QTest::newRow("new flag") << int(FriendFoeListItem::IgnorePokes) << QVariant(true) << true << QVariant(true);
        // Volume, whisper permission and phonetic nickname are reported even when the value stays
        // the same, unlike the status and the flags. The whisper receiver depends on this for the
        // permission, as whisperSeam() shows.
        QTest::newRow("same volume") << int(FriendFoeListItem::VolumeModifier) << QVariant(0.0) << true << QVariant(0.0);
        QTest::newRow("same whisper") << int(FriendFoeListItem::WhisperAllow) << QVariant(true) << true << QVariant(true);
        QTest::newRow("same phonetic") << int(FriendFoeListItem::PhoneticNickname) << QVariant(QString()) << true
                                       << QVariant(QString());
    }
    void setProperty() {
        FriendFoeListData list;
        list.addFriendFoe(QStringLiteral("Bob"), QStringLiteral("u"), 0);
        FriendFoeListItem* c = list.getFriendFoe(QStringLiteral("u"));
        // Both spies start after the contact has been added, so they count just the one
        // setProperty() call.
        QSignalSpy spy(c, &FriendFoeListItem::propertyChanged);
        QSignalSpy relayed(&list, &FriendFoeListData::friendFoePropertyChanged);
        QFETCH(int, property);
        QFETCH(QVariant, value);
        c->setProperty(FriendFoeListItem::Property(property), value);
        QFETCH(bool, emitted);
        QCOMPARE(spy.count(), emitted ? 1 : 0);
        // The list has to pass on each property signal of its contact exactly once, and stay
        // silent when the contact does.
        QCOMPARE(relayed.count(), spy.count());
        QFETCH(QVariant, stored);
        QVariant actual;
        switch (property) {
        case FriendFoeListItem::Status: actual = c->status(); break;
        case FriendFoeListItem::NickShowType: actual = c->nickShowType(); break;
        case FriendFoeListItem::IgnorePokes: actual = c->ignorePokes(); break;
        // Widened to double so that the variant holds the same type as the expected QVariant(0.0).
        case FriendFoeListItem::VolumeModifier: actual = double(c->volumeModifier()); break;
        case FriendFoeListItem::WhisperAllow: actual = c->whisperAllow(); break;
        default: actual = c->phoneticNickname(); break;
        }
        QCOMPARE(actual, stored);
    }

    void displayName() {
        FriendFoeListData list;
        list.addFriendFoe(QStringLiteral("Bob"), QStringLiteral("u"), 0);
        FriendFoeListItem* c = list.getFriendFoe(QStringLiteral("u"));
        QCOMPARE(FriendFoeListItem::getDisplayName(c, QStringLiteral("Robert")), QStringLiteral("[Bob] Robert"));
        // Somebody without a contact entry is passed as null and simply keeps the given name, so
        // callers need no check of their own.
        QCOMPARE(FriendFoeListItem::getDisplayName(nullptr, QStringLiteral("Robert")), QStringLiteral("Robert"));
        c->setProperty(FriendFoeListItem::NickShowType, 1);
        QCOMPARE(FriendFoeListItem::getDisplayName(c, QStringLiteral("Robert")), QStringLiteral("Bob"));
        c->setProperty(FriendFoeListItem::NickShowType, 2);
        QCOMPARE(FriendFoeListItem::getDisplayName(c, QStringLiteral("Robert")), QStringLiteral("Robert"));
    }

    // ---- last seen

    void lastSeenCounting() {
        const QDateTime now(QDate(2026, 3, 4), QTime(10, 11, 12));
        // The fixed time makes both the stored last-seen time and the text built from it exact.
        FriendFoeListItem::setClockForTesting([now] { return now; });
        FriendFoeListData list;
        list.addFriendFoe(QStringLiteral("Bob"), QStringLiteral("u"), 0);
        FriendFoeListItem* c = list.getFriendFoe(QStringLiteral("u"));
        QSignalSpy added(c, &FriendFoeListItem::lastSeenItemAdded);
        QSignalSpy changed(c, &FriendFoeListItem::lastSeenItemChanged);
        QSignalSpy removed(c, &FriendFoeListItem::lastSeenItemRemoved);
        QSignalSpy seen(c, &FriendFoeListItem::lastSeenChanged);
        const QString server = QStringLiteral("srv");
        // An entry is identified by the server and client id together. Client 5 gets one entry;
        // client 6 is seen twice, which gives one entry with a count of 2. The second sighting
        // does not replace the address, so "other:2" is dropped.
        c->setSeen(server, 5, QStringLiteral("Alpha"), QStringLiteral("a.example:1"), QStringLiteral("Robert"));
        c->setSeen(server, 6, QStringLiteral("Alpha"), QStringLiteral("a.example:1"), QStringLiteral("Robert2"));
        c->setSeen(server, 6, QStringLiteral("Alpha"), QStringLiteral("other:2"), QStringLiteral("Robert2"));
        QCOMPARE(added.count(), 2);
        // lastSeenChanged comes when the contact goes from absent to present. The second client
        // appears while the contact is already present and does not repeat it.
        QCOMPARE(seen.count(), 1);
        QCOMPARE(c->getSeenItems().size(), 2);
        QCOMPARE(c->getSeenItem(server, 6)->getServerAddress(), QStringLiteral("a.example:1"));
        QCOMPARE(c->getSeenItem(server, 5)->displayText(), QStringLiteral("Robert on Alpha (a.example:1)"));

        // Counted twice: one leave keeps the entry.
        c->getSeenItem(server, 6)->decreaseTracCount();
        QCOMPARE(changed.count(), 0);
        QCOMPARE(c->getSeenItems().size(), 2);
        // The pointer is kept because the entry can no longer be looked up once it leaves the
        // list, and it is used again below. It stays valid until the deferred deletions are
        // carried out at the end of the test.
        FriendFoeListSeenItem* five = c->getSeenItem(server, 5);
        five->decreaseTracCount();
        QCOMPARE(removed.count(), 1);
        QCOMPARE(c->getSeenItems().size(), 1);
        // Client 6 is still present, so the text says "Now" even though lastSeen() already holds
        // the time of the fixed clock.
        QCOMPARE(c->getLastSeenText(), QStringLiteral("Now"));
        QCOMPARE(c->lastSeen(), now);
        // A repeated leave of an entry that is gone: logged, nothing moves.
        QStringList lines;
        // The observer writes to a local list through a reference, so it has to be taken out again
        // before this function returns. Clearing it right after the call also keeps other log
        // lines out of the check.
        uilog::setObserverForTesting([&](int, const QString& t, const QString&) { lines << t; });
        five->decreaseTracCount();
        uilog::setObserverForTesting({});
        QCOMPARE(removed.count(), 1);
        QVERIFY2(std::any_of(lines.cbegin(), lines.cend(),
                             [](const QString& l) {
                                 return uilog::isAssertionLineOf(l, QStringLiteral("m_tracCount > 0"),
                                                                 QStringLiteral("client/clientui/UI_qt/tools/friendfoelist"));
                             }),
                 qPrintable(lines.join(QLatin1Char('\n'))));
        // The call goes on after its line: the count of the entry that is
        // no longer listed goes below 0.
        QCOMPARE(five->getTracCount(), -1);
        // The surplus leave must not take the remaining client 6 with it.
        QCOMPARE(c->getSeenItems().size(), 1);
        // This is the second leave of client 6, taking its count from 1 to 0, so the last entry
        // goes and the text changes from "Now" to a time and place.
        c->getSeenItem(server, 6)->decreaseTracCount();
        QCOMPARE(removed.count(), 2);
        QVERIFY(c->getSeenItems().isEmpty());
        QCOMPARE(c->getLastSeenText(), QStringLiteral("10:11:12 on Alpha (a.example:1)"));
        // No event loop runs inside a test function, so pending deferred deletions are carried out
        // by hand, while the list and its contact still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void serverRename() {
        FriendFoeListData list;
        list.addFriendFoe(QStringLiteral("Bob"), QStringLiteral("u"), 0);
        FriendFoeListItem* c = list.getFriendFoe(QStringLiteral("u"));
        c->setSeen(QStringLiteral("s1"), 1, QStringLiteral("Old"), QString(), QStringLiteral("n"));
        c->setSeen(QStringLiteral("s2"), 1, QStringLiteral("Keep"), QString(), QStringLiteral("n"));
        QSignalSpy changed(c, &FriendFoeListItem::lastSeenItemChanged);
        // The rename goes by server id. The first call changes the entry on s1 and reports it, the
        // second finds the name already in place and stays silent, and s2 is untouched although
        // its client id is also 1.
        c->updateServerName(QStringLiteral("s1"), QStringLiteral("New"));
        c->updateServerName(QStringLiteral("s1"), QStringLiteral("New"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(c->getSeenItem(QStringLiteral("s1"), 1)->getServerName(), QStringLiteral("New"));
        QCOMPARE(c->getSeenItem(QStringLiteral("s2"), 1)->getServerName(), QStringLiteral("Keep"));
    }

    void lastSeenText_data() {
        QTest::addColumn<QDateTime>("seen");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("expected");
        // This must be the same moment as the clock set in lastSeenText(), since "yesterday" and
        // "today" are judged against that clock.
        const QDateTime now(QDate(2026, 3, 4), QTime(10, 0, 0));
        // The date is shown in the short format of the system locale, so the expected text is
        // built the same way and does not depend on the machine.
        const QString yesterday = QLocale::system().toString(QDate(2026, 3, 3), QLocale::ShortFormat);
        QTest::newRow("yesterday") << now.addDays(-1) << QStringLiteral("h:1")
                                   << yesterday + QStringLiteral(" on Alpha (h:1)");
        QTest::newRow("no address") << now.addDays(-1) << QString() << yesterday + QStringLiteral(" on Alpha");
        // On the same day the time is shown in place of the date: 3600 seconds before 10:00:00
        // gives 09:00:00.
        QTest::newRow("today") << now.addSecs(-3600) << QStringLiteral("h:1") << QStringLiteral("09:00:00 on Alpha (h:1)");
    }
    void lastSeenText() {
        FriendFoeListItem::setClockForTesting([] { return QDateTime(QDate(2026, 3, 4), QTime(10, 0, 0)); });
        QFETCH(QDateTime, seen);
        QFETCH(QString, address);
        // Filling the fields directly stands in for a loaded contact. It has no seen entries, so
        // the text has to come from the stored time, server name and address.
        FriendFoeListItem::Fields f;
        f.ids = {QStringLiteral("u")};
        f.nickname = QStringLiteral("Bob");
        f.lastSeen = seen;
        f.lastSeenServerName = QStringLiteral("Alpha");
        f.lastSeenServerAddress = address;
        FriendFoeListItem c(nullptr, f);
        QTEST(c.getLastSeenText(), "expected");
    }

    // ---- storage

    void savedRecordIsExact() {
        FriendFoeListData list;
        list.addFriendFoe(QStringLiteral("Bob"), QStringLiteral("uid/+="), 1);
        FriendFoeListItem* c = list.getFriendFoe(QStringLiteral("uid/+="));
        // 40 characters go in and 30 are kept; both the stored record and the contact read back
        // are checked for that length.
        c->setProperty(FriendFoeListItem::PhoneticNickname, QString(40, QLatin1Char('p')));
        list.setVolumeModifier(QStringLiteral("Bob"), QStringLiteral("uid/+="), -3.25f);
        FriendFoeListItem::setClockForTesting([] { return QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)); });
        // The line break in the server name has to go, because a record holds one key per line and
        // the rest of the name would start a line of its own. "Alpha" and "Beta" are therefore
        // stored joined.
        c->setSeen(QStringLiteral("s"), 2, QStringLiteral("Alpha\nBeta"), QStringLiteral("h:9"), QStringLiteral("n"));
        c->getSeenItem(QStringLiteral("s"), 2)->decreaseTracCount();
        list.save();
        // Existing settings depend on the order and spelling of these keys. Note "Automute" here
        // against "AutoMute" in the defaults records. HaveVolumeModifier is true because a volume
        // was set, and the identity keeps its trailing "=".
        QCOMPARE(rawRecord(QStringLiteral("0")),
                 QStringLiteral("Nickname=Bob\nFriend=1\nAutomute=true\nIgnorePublicMessages=true\n"
                                "IgnorePrivateMessages=true\nIgnorePokes=true\nIgnoreAvatar=true\nIgnoreAwayMessage=true\n"
                                "NickShowType=0\nHaveVolumeModifier=true\nVolumeModifier=-3.25\nWhisperAllow=false\n"
                                "PhoneticNickname=") +
                     QString(30, QLatin1Char('p')) +
                     QStringLiteral("\nLastSeen=2026-01-02T03:04:05\nLastSeenServerName=AlphaBeta\n"
                                    "LastSeenServerAddress=h:9\nIDS=uid/+="));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        // A second list that starts empty proves that the values come from the database and not
        // from the first list.
        FriendFoeListData again;
        again.load();
        FriendFoeListItem* back = again.getFriendFoe(QStringLiteral("uid/+="));
        QVERIFY(back);
        QCOMPARE(back->lastSeen(), QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
        QCOMPARE(back->lastSeenServerAddress(), QStringLiteral("h:9"));
        QCOMPARE(back->volumeModifier(), -3.25f);
        QCOMPARE(back->phoneticNickname().size(), 30);
        QVERIFY(!back->whisperAllow());
    }

    void hostileRecords_data() {
        QTest::addColumn<QString>("record");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<QString>("check");  // field=value read back
        // A line without "=" is skipped and the rest of the record still counts. The missing
        // Friend key reads as 0.
        QTest::newRow("no =") << QStringLiteral("Nickname=Bob\nIDS=u\njunk") << true << QStringLiteral("status=0");
        // The first value of a repeated key wins.
        QTest::newRow("repeated key") << QStringLiteral("Nickname=Bob\nNickname=Eve\nIDS=u") << true
                                      << QStringLiteral("nickname=Bob");
        QTest::newRow("Friend=5") << QStringLiteral("Nickname=Bob\nFriend=5\nIDS=u") << true << QStringLiteral("status=2");
        QTest::newRow("NickShowType=-1") << QStringLiteral("Nickname=Bob\nNickShowType=-1\nIDS=u") << true
                                         << QStringLiteral("show=0");
        // Out-of-range display modes are treated differently by the two paths: loading turns 5
        // into 0, while setProperty() turns 9 into 2.
        QTest::newRow("NickShowType=5") << QStringLiteral("Nickname=Bob\nNickShowType=5\nIDS=u") << true
                                        << QStringLiteral("show=0");
        QTest::newRow("volume nan") << QStringLiteral("Nickname=Bob\nVolumeModifier=nan\nIDS=u") << true
                                    << QStringLiteral("volume=0");
        // 1e40 is a valid double but lies above the largest float, about 3.4e38. It has to become
        // 0 and not infinity.
        QTest::newRow("volume 1e40") << QStringLiteral("Nickname=Bob\nVolumeModifier=1e40\nIDS=u") << true
                                     << QStringLiteral("volume=0");
        QTest::newRow("volume inf") << QStringLiteral("Nickname=Bob\nVolumeModifier=-inf\nIDS=u") << true
                                    << QStringLiteral("volume=0");
        QTest::newRow("garbage LastSeen") << QStringLiteral("Nickname=Bob\nLastSeen=yesterday\nIDS=u") << true
                                          << QStringLiteral("seen=Never");
        QTest::newRow("no WhisperAllow, no Automute") << QStringLiteral("Nickname=Bob\nIDS=u") << true
                                                      << QStringLiteral("whisper+unmuted=1");
        // The name is cut to 30 characters on loading, the same length that saving allows for the
        // phonetic nickname.
        QTest::newRow("1 MiB nickname") << QStringLiteral("Nickname=") + QString(1 << 20, QLatin1Char('n')) +
                                               QStringLiteral("\nIDS=u")
                                        << true << QStringLiteral("nickname=") + QString(30, QLatin1Char('n'));
        QTest::newRow("empty nickname") << QStringLiteral("Nickname=\nIDS=u") << false << QString();
        // A record without an identity is still loaded, although addFriendFoe() refuses to create
        // such a contact. A record without a nickname is dropped.
        QTest::newRow("empty IDS") << QStringLiteral("Nickname=Bob\nIDS=") << true << QStringLiteral("ids=");
    }
    void hostileRecords() {
        QFETCH(QString, record);
        db()->setValue(kContacts, QStringLiteral("0"), record);
        FriendFoeListData list;
        list.load();
        QFETCH(bool, loaded);
        QCOMPARE(list.getFriendFoes().size(), loaded ? 1 : 0);
        // A rejected record leaves the list empty, so there is no first contact to inspect.
        if (!loaded) return;
        // Taken by position and not by identity, because one of the rows loads a contact that has
        // none.
        const FriendFoeListItem* c = list.getFriendFoes().first();
        QFETCH(QString, check);
        const QString field = check.section(QLatin1Char('='), 0, 0);
        const QString want = check.section(QLatin1Char('='), 1);
        QString got;
        if (field == QLatin1String("status")) got = QString::number(c->status());
        else if (field == QLatin1String("nickname")) got = c->nickname();
        else if (field == QLatin1String("show")) got = QString::number(c->nickShowType());
        else if (field == QLatin1String("volume")) got = QString::number(double(c->volumeModifier()));
        else if (field == QLatin1String("seen")) got = c->getLastSeenText();
        else if (field == QLatin1String("whisper+unmuted")) got = QString::number(c->whisperAllow() && !c->autoMute());
        else if (field == QLatin1String("ids")) got = c->ids().join(QLatin1Char(','));
        QCOMPARE(got, want);
        QVERIFY(std::isfinite(c->volumeModifier()));
    }

    void duplicatesAndManyRecords() {
        // One transaction covers the 10000 writes, so they are not committed one by one.
        db()->beginTransaction();
        db()->setValue(kContacts, QStringLiteral("0"), QStringLiteral("Nickname=First\nIDS=same"));
        db()->setValue(kContacts, QStringLiteral("1"), QStringLiteral("Nickname=Second\nIDS=same"));
        // arg() replaces both places marked %1, so i = 2 stores name N2 with identity id2.
        // Together with the two records that share an identity this makes 10000 records and 9999
        // different contacts.
        for (int i = 2; i < 10000; ++i)
            db()->setValue(kContacts, QString::number(i), QStringLiteral("Nickname=N%1\nIDS=id%1").arg(i));
        db()->commitTransaction();
        FriendFoeListData list;
        list.load();
        QCOMPARE(list.getFriendFoes().size(), 9999);
        QCOMPARE(list.getFriendFoe(QStringLiteral("same"))->nickname(), QStringLiteral("First"));
        list.save();
        // Saving numbers the contacts afresh from 0 to 9998. The old record "9999" has to be
        // removed as well, or the next load would find a contact twice.
        QCOMPARE(db()->getKeys(kContacts).size(), 9999);
        QVERIFY(!db()->exists(kContacts, QStringLiteral("9999")));
    }

    // ---- seams

    void seams() {
        friendfoeseams::install();
        FriendFoeListData* list = FriendFoeList::instance();
        // The markup in the nickname is there for the link check further down.
        list->addFriendFoe(QStringLiteral("Bo<b>"), QStringLiteral("friend-uid"), 0);
        list->addFriendFoe(QStringLiteral("Eve"), QStringLiteral("foe-uid"), 1);

        const TreeContacts& tree = treeseams::contacts();
        FriendFoeListItem* f = tree.getFriendFoe(QStringLiteral("friend-uid"));
        QVERIFY(f);
        QCOMPARE(tree.info(f).status, 0);
        QCOMPARE(tree.info(tree.getFriendFoe(QStringLiteral("foe-uid"))).status, 1);
        QVERIFY(tree.info(tree.getFriendFoe(QStringLiteral("foe-uid"))).automute);
        f->setSeen(QStringLiteral("s"), 3, QStringLiteral("S"), QString(), QStringLiteral("n"));
        FriendFoeListSeenItem* entry = tree.getSeenItem(f, QStringLiteral("s"), 3);
        QCOMPARE(tree.contactOf(entry), f);
        // The entry was seen once, so this single leave removes it from the contact. The pointer
        // must not be used after the deferred deletion below.
        tree.endTransaction(entry);
        QVERIFY(f->getSeenItems().isEmpty());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        // The volume is set through another seam and read from the contact itself, which shows
        // that the seams share one object.
        foundationseams::contacts().setVolumeModifier(f, 4.5f);
        QCOMPARE(f->volumeModifier(), 4.5f);

        QString status, custom;
        QVERIFY(RichTextServices::current().contact(QStringLiteral("foe-uid"), &status, &custom));
        QCOMPARE(status, QStringLiteral("Foe"));
        QCOMPARE(custom, QStringLiteral("Eve"));
        // The return value tells whether the identity is a contact, so callers have to look at it
        // before they use the two texts.
        QVERIFY(!RichTextServices::current().contact(QStringLiteral("nobody"), &status, &custom));
        InfoContact info;
        QVERIFY(InfoFrameServices::current().contact(QStringLiteral("foe-uid"), &info));
        QVERIFY(info.ignoreAvatar);
        QCOMPARE(info.nickname, QStringLiteral("Eve"));

        SvIdentities& sv = *ServerViewSeams::current().identities;
        QCOMPARE(sv.contactStatus(QStringLiteral("foe-uid")), 1);
        // A stranger is reported as 2, the same as a neutral contact. hasContact() is the call
        // that tells the two apart.
        QCOMPARE(sv.contactStatus(QStringLiteral("nobody")), 2);
        QVERIFY(sv.ignoresPokes(QStringLiteral("foe-uid")));
        QVERIFY(!sv.ignoresPokes(QStringLiteral("friend-uid")));
        // Names from the server and the custom name cannot carry markup,
        // close the link or turn the line around.
        const QString link = sv.getDisplayNameWithId(7, QStringLiteral("R[/URL]<i>\u202Ex"), QStringLiteral("friend-uid"));
        QVERIFY2(link.startsWith(QStringLiteral("[URL=client://7/friend-uid]")), qPrintable(link));
        // The one closing tag is the link's own; the "[/URL]" inside the given name must not
        // survive as a second one.
        QCOMPARE(link.count(QStringLiteral("[/URL]")), 1);
        QVERIFY(!link.contains(QStringLiteral("<i>")) && !link.contains(QStringLiteral("<b>")));
        // U+202E turns the text direction around, and U+202C after the name ends that effect, so
        // whatever follows the name reads normally.
        QVERIFY(link.contains(QStringLiteral("\u202Ex\u202C")));
        QVERIFY(link.contains(QStringLiteral("Bo&lt;b&gt;")));
        // Counts the contacts of the singleton list, so it holds only while no earlier test leaves
        // any there.
        QCOMPARE(sv.contacts().size(), 2);
        sv.removeContact(QStringLiteral("foe-uid"));
        QVERIFY(!sv.hasContact(QStringLiteral("foe-uid")));
    }

    // The whisper side of the tab seam: a contact's whisper settings, the
    // permission set from the history window (adding a neutral contact when
    // needed), and the change listeners the whisper receiver follows.
    void whisperSeam() {
        friendfoeseams::install();
        SvIdentities& sv = *ServerViewSeams::current().identities;
        FriendFoeListData* list = FriendFoeList::instance();
        // The singleton list outlives a single test, and seams() leaves its friend behind. Such
        // contacts would upset the checks below.
        for (FriendFoeListItem* c : list->getFriendFoes()) list->removeFriendFoe(c);
        QVERIFY(!sv.whisperContact(QStringLiteral("w-uid")).found);
        QVERIFY(!sv.whisperContact(QString()).found);

        // Each report is a list of identities and a property number. -1 stands for an addition or
        // a removal; 2, 8 and 9 appear below for mute, volume and whisper permission.
        QList<QPair<QStringList, int>> heard;
        // The listener refers to the local list above, so it has to be removed before this
        // function ends. The id must not be 0, which is the answer for a listener that was
        // refused.
        const int id = sv.addContactChangeListener(
            [&heard](const QStringList& uids, int property) { heard.append({uids, property}); });
        QVERIFY(id != 0);

        // Blocking a stranger makes it a neutral contact that may not
        // whisper, reported as an addition and as the permission's change.
        QVERIFY(sv.setWhisperAllow(QStringLiteral("Wes"), QStringLiteral("w-uid"), false));
        FriendFoeListItem* c = list->getFriendFoe(QStringLiteral("w-uid"));
        QVERIFY(c);
        QCOMPARE(c->status(), int(FriendFoeListItem::Neutral));
        QCOMPARE(c->nickname(), QStringLiteral("Wes"));
        SvIdentities::WhisperContact w = sv.whisperContact(QStringLiteral("w-uid"));
        QVERIFY(w.found);
        QVERIFY(!w.whisperAllow);
        const QStringList ids{QStringLiteral("w-uid")};
        // The order matters: the addition is told first, so the contact can already be looked up
        // when the change of its permission arrives.
        QCOMPARE(heard, (QList<QPair<QStringList, int>>{{ids, -1}, {ids, 9}}));

        // The same value again is still reported (the receiver relies on
        // it to take the client off); an allowed contact keeps its status.
        heard.clear();
        QVERIFY(sv.setWhisperAllow(QStringLiteral("Other name"), QStringLiteral("w-uid"), false));
        QVERIFY(sv.setWhisperAllow(QStringLiteral("Other name"), QStringLiteral("w-uid"), true));
        QCOMPARE(heard, (QList<QPair<QStringList, int>>{{ids, 9}, {ids, 9}}));
        QVERIFY(sv.whisperContact(QStringLiteral("w-uid")).whisperAllow);
        // The name passed along is used just for creating a contact. An existing one keeps its
        // nickname.
        QCOMPARE(c->nickname(), QStringLiteral("Wes"));

        // Mute and volume read back; each change is told with its property.
        heard.clear();
        QVERIFY(sv.setAutomute(QStringLiteral("Wes"), QStringLiteral("w-uid"), true));
        list->setVolumeModifier(QStringLiteral("Wes"), QStringLiteral("w-uid"), -6.5f);
        // The settings are handed out as a copy, so they have to be fetched again after a change.
        w = sv.whisperContact(QStringLiteral("w-uid"));
        QVERIFY(w.automute && w.haveVolumeModifier);
        QCOMPARE(w.volumeModifier, -6.5f);
        QCOMPARE(heard.first(), qMakePair(ids, 2));
        QCOMPARE(heard.last(), qMakePair(ids, 8));

        // Nobody to find again: no identity, or no name for a new contact.
        QVERIFY(!sv.setWhisperAllow(QStringLiteral("Nid"), QString(), true));
        QVERIFY(!sv.setWhisperAllow(QString(), QStringLiteral("n-uid"), true));
        // A refused call must not leave a half-made contact behind.
        QVERIFY(!list->getFriendFoe(QStringLiteral("n-uid")));

        // The removal is told with the ids of the contact it removes; a
        // removed listener hears nothing more.
        heard.clear();
        sv.removeContact(QStringLiteral("w-uid"));
        // A removal carries the same -1 as an addition, so a listener has to look the identity up
        // to tell which it was.
        QCOMPARE(heard, (QList<QPair<QStringList, int>>{{ids, -1}}));
        sv.removeContactChangeListener(id);
        // Removing the same listener twice has to be harmless.
        sv.removeContactChangeListener(id);
        QVERIFY(sv.setWhisperAllow(QStringLiteral("Wes"), QStringLiteral("w-uid"), true));
        // The one report is that of the removal above. Adding the contact anew reaches nobody.
        QCOMPARE(heard.size(), 1);
        // An empty function is refused with 0.
        QCOMPARE(sv.addContactChangeListener({}), 0);
    }
};

// Supplies main() with an application object, which the posted deletions need. The moc include
// after it is required because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_MAIN(TstFriendFoeList)
#include "tst_friendfoelist.moc"
