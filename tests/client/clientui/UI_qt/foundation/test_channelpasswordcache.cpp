// Saved channel passwords: remembered per connection, stored scrambled in the
// secrets file only when the user allows it.

#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include "foundation/channelpasswordcache.h"
#include "foundation/passwordconfigfile.h"
#include "foundation/scramble.h"
#include "foundation/singleton.h"

namespace {

// Drives the password tables of several connections against a secrets file in a temporary
// directory, and reads the raw bytes back to see what reached the disk. init points the file path
// and the save switch at the test's own, and cleanup puts both back and destroys the caches of
// connections 1 to 3. A typical test sets passwords, saves them under a server key, syncs the
// settings so that the bytes are written, and then loads or reads the file. A file that cannot be
// opened reads as a marker text, so it differs from an empty one.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

}  // namespace

class TestChannelPasswordCache : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void perConnectionTable();
    void nothingStoredWhileSavingIsOffOrTheServerUnknown_data();
    void nothingStoredWhileSavingIsOffOrTheServerUnknown();
    void savedTableComesBackScrambledOnDisk();
    void serverKeyNeverOpensASubgroup();
    void equalSaveLeavesTheEncryptedFileUntouched();
    void shorterListHidesTheOlderElements();
    void damagedStoredListReadsOnlyItsElements_data();
    void damagedStoredListReadsOnlyItsElements();
    void removeAllForgetsEverythingAndTellsTheViews();
    void cacheNobodyDestroysGoesWithTheProcess();

private:
    // Needs the directory made by init. The next init replaces m_dir, and the old directory is
    // deleted with its file.
    QString path() const { return m_dir->filePath(QStringLiteral("secrets.conf")); }
    std::unique_ptr<QTemporaryDir> m_dir;
    // The hook set in init reads this whenever it is called, so a test can switch saving off
    // between two saves.
    bool m_saving = true;
};

void TestChannelPasswordCache::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    PasswordConfigFile::setFilePathForTesting(path());
    m_saving = true;
    ChannelPasswordCache::setSaveSettingForTesting([this] { return m_saving; });
}

void TestChannelPasswordCache::cleanup() {
    // The caches go while the hooks and the file path are still the test's own. An id without a
    // cache does no harm, as the double destroy in perConnectionTable shows.
    for (quint64 id : {1, 2, 3}) ChannelPasswordCache::destroyForServer(id);
    // The hook may hold a reference to a local list of the test that has just ended, so it must
    // not outlive it.
    ChannelPasswordCache::setRemoveAllHook({});
    ChannelPasswordCache::setSaveSettingForTesting({});
    SingletonBase::destroyAll();
    PasswordConfigFile::setFilePathForTesting({});
}

void TestChannelPasswordCache::perConnectionTable() {
    ChannelPasswordCache* a = ChannelPasswordCache::forServer(1);
    QCOMPARE(ChannelPasswordCache::forServer(1), a);
    ChannelPasswordCache* b = ChannelPasswordCache::forServer(2);
    QVERIFY(a != b);
    a->setPassword(5, QStringLiteral("five"));
    QVERIFY(a->contains(5));
    QVERIFY(!b->contains(5));
    QCOMPARE(a->password(5), QStringLiteral("five"));
    QCOMPARE(a->password(6), QString());
    a->setPassword(5, QStringLiteral("changed"));
    QCOMPARE(a->password(5), QStringLiteral("changed"));
    a->removePassword(5);
    QVERIFY(!a->contains(5));
    a->setPassword(7, QStringLiteral("x"));
    // From here on the pointer a is dangling, so the last check asks for the cache again. It gets
    // a new table without channel 7, which was never saved.
    ChannelPasswordCache::destroyForServer(1);
    ChannelPasswordCache::destroyForServer(1);  // twice: nothing
    QVERIFY(!ChannelPasswordCache::forServer(1)->contains(7));
}

void TestChannelPasswordCache::nothingStoredWhileSavingIsOffOrTheServerUnknown_data() {
    QTest::addColumn<bool>("saving");
    QTest::addColumn<QString>("serverKey");
    // Each row breaks one of the two conditions for storing. This one uses the same key as the
    // earlier save, so a save that slipped through would add channel 10 to the file.
    QTest::newRow("saving off") << false << "server-uid=";
    QTest::newRow("no server key yet") << true << "";
}

void TestChannelPasswordCache::nothingStoredWhileSavingIsOffOrTheServerUnknown() {
    QFETCH(bool, saving);
    QFETCH(QString, serverKey);
    // Something stored earlier, with saving on.
    ChannelPasswordCache* c = ChannelPasswordCache::forServer(1);
    c->setPassword(9, QStringLiteral("stored"));
    c->save(QStringLiteral("server-uid="));
    PasswordConfigFile::settings()->sync();
    const QByteArray before = readAll(path());

    m_saving = saving;
    c->setPassword(10, QStringLiteral("new"));
    c->save(serverKey);
    PasswordConfigFile::settings()->sync();
    QCOMPARE(readAll(path()), before);
    // load only empties the table.
    c->load(serverKey);
    // Channel 9 is still in the file and channel 10 was in memory, yet neither is found: load
    // clears the table first and then reads nothing in.
    QVERIFY(!c->contains(9));
    QVERIFY(!c->contains(10));
}

void TestChannelPasswordCache::savedTableComesBackScrambledOnDisk() {
    // This is 2^32 + 5, so an id cut to 32 bits would come back as channel 5.
    const quint64 big = 4294967301ULL;  // above 2147483647 and 32 bits
    ChannelPasswordCache* c = ChannelPasswordCache::forServer(1);
    c->setPassword(big, QStringLiteral("clear-text-password"));
    // Letters outside ASCII, and = and [ which have a meaning in INI files, must survive
    // scrambling and storing.
    c->setPassword(3, QString::fromLatin1("\xe4\xf6\xfc=["));
    c->save(QStringLiteral("uid1"));
    PasswordConfigFile::settings()->sync();
    const QByteArray bytes = readAll(path());
    QVERIFY(!bytes.contains("clear-text-password"));
    // The missing clear text alone would also be true of a save that wrote nothing, so the
    // scrambled form has to be there.
    QVERIFY(bytes.contains(scrambleText(QStringLiteral("clear-text-password")).toLatin1()));
    QVERIFY(bytes.contains("4294967301"));

    // Added after the save, so it shows that load replaces the table and does not merge into it.
    c->setPassword(99, QStringLiteral("not saved"));
    c->load(QStringLiteral("uid1"));
    QVERIFY(!c->contains(99));
    QCOMPARE(c->password(big), QStringLiteral("clear-text-password"));
    QCOMPARE(c->password(3), QString::fromLatin1("\xe4\xf6\xfc=["));
    // Another server's key sees nothing.
    ChannelPasswordCache* other = ChannelPasswordCache::forServer(2);
    other->load(QStringLiteral("uid2"));
    QVERIFY(!other->contains(big));
}

void TestChannelPasswordCache::serverKeyNeverOpensASubgroup() {
    // QSettings takes / as a group separator, so it is encoded. % is encoded too, otherwise the
    // keys ab/c and ab%2Fc would share one name.
    QCOMPARE(ChannelPasswordCache::arrayName(QStringLiteral("ab/c%d")), QStringLiteral("ChannelPasswords/ab%2Fc%25d"));
    ChannelPasswordCache* c = ChannelPasswordCache::forServer(1);
    c->setPassword(1, QStringLiteral("p"));
    c->save(QStringLiteral("ab/c%d"));
    QSettings* s = PasswordConfigFile::settings();
    s->beginGroup(QStringLiteral("ChannelPasswords"));
    // With a bare slash the child group would be ab, with the rest of the key nested inside it.
    QCOMPARE(s->childGroups(), QStringList{QStringLiteral("ab%2Fc%25d")});
    s->endGroup();
    // The layout is that of a QSettings array: a size entry, and elements numbered from 1.
    QCOMPARE(s->value(QStringLiteral("ChannelPasswords/ab%2Fc%25d/size")).toInt(), 1);
    QCOMPARE(s->value(QStringLiteral("ChannelPasswords/ab%2Fc%25d/1/Channel")).toULongLong(), 1ULL);
    c->load(QStringLiteral("ab/c%d"));
    QCOMPARE(c->password(1), QStringLiteral("p"));
}

void TestChannelPasswordCache::equalSaveLeavesTheEncryptedFileUntouched() {
    // With a write key the file is stored encrypted under a salt, so a needless rewrite shows in
    // the bytes even when the passwords are equal.
    QVERIFY(PasswordConfigFile::forceWriteKey(QStringLiteral("master")));
    ChannelPasswordCache* c = ChannelPasswordCache::forServer(1);
    for (quint64 id = 1; id <= 5; ++id) c->setPassword(id, QStringLiteral("pw%1").arg(id));
    c->save(QStringLiteral("uid"));
    PasswordConfigFile::settings()->sync();
    const QByteArray before = readAll(path());
    QVERIFY(before.contains("salt="));

    c->save(QStringLiteral("uid"));
    PasswordConfigFile::settings()->sync();
    QCOMPARE(readAll(path()), before);  // same bytes, so the same salt

    // Counterpart to the check above: one changed password among five is enough for a new write.
    c->setPassword(2, QStringLiteral("changed"));
    c->save(QStringLiteral("uid"));
    PasswordConfigFile::settings()->sync();
    QVERIFY(readAll(path()) != before);
}

void TestChannelPasswordCache::shorterListHidesTheOlderElements() {
    ChannelPasswordCache* c = ChannelPasswordCache::forServer(1);
    for (quint64 id = 1; id <= 4; ++id) c->setPassword(id, QStringLiteral("pw"));
    c->save(QStringLiteral("uid"));
    c->load(QStringLiteral("uid"));
    for (quint64 id = 2; id <= 4; ++id) c->removePassword(id);
    c->save(QStringLiteral("uid"));
    // Asks the stored array, not the table in memory. The count is now 1, so whatever the first
    // save left as elements 2 to 4 must not come back.
    const ChannelPasswordCache::PasswordTable stored = c->readStored(QStringLiteral("uid"));
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored.value(1), QStringLiteral("pw"));
}

// The secrets file is a plain file of the user's: a damaged array reads as
// the elements that are there, at once.
void TestChannelPasswordCache::damagedStoredListReadsOnlyItsElements_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<QStringList>("elements");  // "element number|Channel|password"
    QTest::addColumn<QString>("expected");      // "channel=password" sorted, ";"
    // Counting up to this size would take very long; the two elements that exist are all that may
    // be read.
    QTest::newRow("damaged count") << 2000000000 << QStringList{"1|5|five", "2|6|six"} << "5=five;6=six";
    QTest::newRow("gap in the elements") << 3 << QStringList{"1|5|five", "3|7|seven"} << "5=five;7=seven";
    QTest::newRow("element beyond the count") << 1 << QStringList{"1|5|five", "2|6|six"} << "5=five";
    // The element is dropped. Reading abc as the number 0 would create a channel 0, which the slot
    // rules out with contains(0).
    QTest::newRow("channel not a number") << 2 << QStringList{"1|abc|bad", "2|6|six"} << "6=six";
    // The element number decides, not the order of writing: element 2 is written first here and
    // still wins over element 1.
    QTest::newRow("repeated channel keeps the last") << 2 << QStringList{"2|5|second", "1|5|first"} << "5=second";
}

void TestChannelPasswordCache::damagedStoredListReadsOnlyItsElements() {
    QFETCH(int, size);
    QFETCH(QStringList, elements);
    QFETCH(QString, expected);
    QSettings* s = PasswordConfigFile::settings();
    const QString array = ChannelPasswordCache::arrayName(QStringLiteral("uid"));
    // Writes the array by hand, since save would not produce a wrong count or a gap. The passwords
    // are scrambled because reading unscrambles them.
    s->setValue(array + QStringLiteral("/size"), size);
    for (const QString& element : std::as_const(elements)) {
        const QStringList parts = element.split(QLatin1Char('|'));
        s->setValue(array + QLatin1Char('/') + parts[0] + QStringLiteral("/Channel"), parts[1]);
        s->setValue(array + QLatin1Char('/') + parts[0] + QStringLiteral("/Password"), scrambleText(parts[2]));
    }
    s->sync();

    ChannelPasswordCache* c = ChannelPasswordCache::forServer(1);
    c->load(QStringLiteral("uid"));
    QStringList got;
    const ChannelPasswordCache::PasswordTable stored = c->readStored(QStringLiteral("uid"));
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        got << QStringLiteral("%1=%2").arg(QString::number(it.key()), it.value());
    // The expected texts are sorted, so the result does not depend on the order in which the table
    // is walked.
    got.sort();
    QCOMPARE(got.join(QLatin1Char(';')), expected);
    QCOMPARE(c->contains(0), false);
    // The table filled by load must agree with readStored, also in the row without channel 5,
    // where both give an empty text.
    QCOMPARE(c->password(5), stored.value(5));
}

void TestChannelPasswordCache::removeAllForgetsEverythingAndTellsTheViews() {
    ChannelPasswordCache* a = ChannelPasswordCache::forServer(1);
    ChannelPasswordCache* b = ChannelPasswordCache::forServer(2);
    a->setPassword(1, QStringLiteral("a1"));
    b->setPassword(2, QStringLiteral("b2"));
    a->save(QStringLiteral("uidA"));
    b->save(QStringLiteral("uidB"));
    QList<quint64> told;
    ChannelPasswordCache::setRemoveAllHook([&told](quint64 id) { told.append(id); });

    ChannelPasswordCache::removeAll();
    QVERIFY(!a->contains(1));
    QVERIFY(!b->contains(2));
    // The caches may be told in either order, hence the sets. A set would swallow a connection
    // told twice, which the size check catches.
    QCOMPARE(QSet<quint64>(told.cbegin(), told.cend()), (QSet<quint64>{1, 2}));
    QCOMPARE(told.size(), 2);
    QSettings* s = PasswordConfigFile::settings();
    s->sync();
    QVERIFY(!s->childGroups().contains(QStringLiteral("ChannelPasswords")));
    QVERIFY(!readAll(path()).contains("ChannelPasswords"));
    // The tables in memory are already empty, so loading again shows that the stored passwords are
    // gone too.
    a->load(QStringLiteral("uidA"));
    QVERIFY(!a->contains(1));
}

// A connection no view holds (a tab double, a handler a hotkey names) gets a
// cache nobody destroys. The registry owns it: under the leak checker this
// process ends clean although the cache below is never destroyed.
void TestChannelPasswordCache::cacheNobodyDestroysGoesWithTheProcess() {
    // Lies outside the ids 1 to 3 that cleanup destroys, so this cache really outlives the test.
    constexpr quint64 kNoView = 77;
    ChannelPasswordCache* left = ChannelPasswordCache::forServer(kNoView);
    left->setPassword(4, QStringLiteral("kept until the end"));
    QCOMPARE(ChannelPasswordCache::forServer(kNoView), left);
    QCOMPARE(left->password(4), QStringLiteral("kept until the end"));
}

QTEST_GUILESS_MAIN(TestChannelPasswordCache)
#include "test_channelpasswordcache.moc"
