// Bookmark rows and secrets on a real settings.db and secrets file: the
// loading pass over rows written through the sqlite3 C API, the value
// forms, the full save's exact rows and secrets keys, load after save, and
// the single-key update.

#include <QTest>
#include <QUuid>

#include "foundation/scramble.h"
#include "tst_bookmarkstore_support.h"

using Rows = QList<QPair<QString, QString>>;
// Test data columns need registered metatypes. The Rows alias also keeps the comma of
// QPair<QString, QString> out of this macro and out of QFETCH, where the preprocessor would read
// it as an argument separator.
Q_DECLARE_METATYPE(Rows)
Q_DECLARE_METATYPE(QList<BookmarksStorage::Node>)

namespace {

// The number is padded to twelve decimal digits, so uuidText(5) ends in 000000000005. The result
// parses as a QUuid and sorts as text in number order.
QString uuidText(int n) { return QStringLiteral("{00000000-0000-0000-0000-%1}").arg(n, 12, 10, QLatin1Char('0')); }

// Entries of the loading pass as "F:name<parent" / "B:name<parent".
QStringList shape(const std::vector<BookmarksStorage::Entry>& entries) {
    // The parent field is an index into the same vector, negative at top level. Only the direct
    // parent's name is printed, so C inside G inside F reads "B:C<G". Entry order is kept, which
    // lets a comparison check sorting as well as nesting.
    QStringList out;
    for (const auto& e : entries)
        out << (e.isFolder ? QStringLiteral("F:") : QStringLiteral("B:")) +
                   (e.isFolder ? e.name : e.bookmark->name) + QLatin1Char('<') +
                   (e.parent < 0 ? QString() : entries.at(static_cast<size_t>(e.parent)).name);
    return out;
}

// The defaults set here are spelled out again in fullRow(), which the exact-row test compares
// against. A changed port, nick, address or identity has to change there too.
BookmarksStorage::Node bookmarkNode(const QString& name, int uuid) {
    BookmarksStorage::Node n;
    n.bookmark.uuid = QUuid::fromString(uuidText(uuid));
    n.bookmark.name = name;
    n.bookmark.address = name.toLower() + QStringLiteral(".example");
    n.bookmark.port = 9987;
    n.bookmark.nick = QStringLiteral("Nick") + name;
    n.bookmark.identity = QStringLiteral("Default");
    return n;
}
// A folder node is given no uuid. The save has to produce a row key for it, so tests can check
// that key only for being a valid uuid.
BookmarksStorage::Node folderNode(const QString& name, const QList<BookmarksStorage::Node>& children) {
    BookmarksStorage::Node n;
    n.isFolder = true;
    n.name = name;
    n.children = children;
    return n;
}

// The tree that `entries` describes, rebuilt as nodes.
QList<BookmarksStorage::Node> treeOf(const std::vector<BookmarksStorage::Entry>& entries) {
    struct Builder {
        const std::vector<BookmarksStorage::Entry>& e;
        // Collects the entries whose parent index matches and recurses with each folder's own
        // index. Siblings keep their vector order, so a wrong order from the loading pass stays
        // visible in the rebuilt tree.
        QList<BookmarksStorage::Node> children(int parent) const {
            QList<BookmarksStorage::Node> out;
            for (size_t i = 0; i < e.size(); ++i) {
                if (e[i].parent != parent) continue;
                if (e[i].isFolder)
                    out << folderNode(e[i].name, children(static_cast<int>(i)));
                else {
                    BookmarksStorage::Node n;
                    n.bookmark = *e[i].bookmark;
                    out << n;
                }
            }
            return out;
        }
    };
    // Top-level entries carry parent -1, so the walk starts there. Builder only refers to the
    // vector, which outlives this expression.
    return Builder{entries}.children(-1);
}

// Turns a tree into text lines, two spaces deeper per folder level, so trees compare as string
// lists and a mismatch names the differing line. A bookmark that lands in the wrong folder shows
// up through its indent or its position.
QStringList flatten(const QList<BookmarksStorage::Node>& nodes, const QString& indent = QString()) {
    QStringList out;
    for (const auto& n : nodes) {
        if (n.isFolder) {
            out << indent + QStringLiteral("folder ") + n.name;
            out << flatten(n.children, indent + QStringLiteral("  "));
        } else {
            out << indent + describe(n.bookmark).join(QLatin1Char('|'));
        }
    }
    return out;
}

// The complete text of a saved bookmark row, in the exact line order the save must produce. It has
// no password or token line, so matching it also proves that those values stayed out of the
// database. The multi-argument arg() replaces all markers in one pass; a percent sign inside a
// name is not expanded again.
QString fullRow(const QString& name, int uuid, const QString& order) {
    return QStringLiteral(
               "Name=%1\nAddress=%2.example\nPort=9987\nCaptureProfile=\nPlaybackProfile=\nIdentity=Default\n"
               "Nick=Nick%1\nPhoneticsNickname=\nDefaultChannel=\nAutoconnect=false\nShowServerQueryClients=false\n"
               "Uuid=%3\nServerUID=\nHotkeyProfile=\nCount=0\nLast=\nTotal=0\nSoundPack=\nChannelID=0\nOrder=%4")
        .arg(name, name.toLower(), uuidText(uuid), order);
}

}  // namespace

// Qt Test runs the private slots in declaration order and feeds each slot from the one with the
// same name plus _data, if there is one. Both names must change together.
class BookmarkStoreStorageTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void loadingPlacesEntries_data();
    void loadingPlacesEntries();
    void valueForms_data();
    void valueForms();
    void duplicateUuidsGetNewOnesWithWarning();
    void secretsByOrderPath();
    void missingOrEmptyTable();

    void saveWritesExactRowsAndSecrets();
    void loadAfterSaveEqualsTree_data();
    void loadAfterSaveEqualsTree();
    void failedSaveKeepsRowsAndSecrets();

    void singleKeyUpdate_data();
    void singleKeyUpdate();
    void singleKeyUpdateWithoutRowWritesNothing();

private:
    // Shared by the whole run and removed with its contents when the test object is destroyed.
    QTemporaryDir m_dir;
};

// A failed check here makes Qt Test skip all the test functions, so none of them runs without a
// valid directory.
void BookmarkStoreStorageTest::initTestCase() {
    QVERIFY(m_dir.isValid());
    BookmarkStoreFolder::install(m_dir);
}

// Runs before each test function and again before each of its data rows, which is why the rows can
// reuse uuidText(1) and the same order paths.
void BookmarkStoreStorageTest::init() { BookmarkStoreFolder::clear(); }

void BookmarkStoreStorageTest::loadingPlacesEntries_data() {
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<QStringList>("expected");
    // The row key and the Uuid line are the same uuid here, so loading has no reason to replace
    // it.
    auto b = [](const QString& name, const QString& order, int uuid) {
        return qMakePair(uuidText(uuid), QStringLiteral("Name=%1\nUuid=%2\nOrder=%3").arg(name, uuidText(uuid), order));
    };
    // Keys start at 1000 so that folder 1 and bookmark 1 can sit in one table without sharing a
    // key. Folder rows have no Uuid line.
    auto f = [](const QString& name, const QString& order, int key) {
        return qMakePair(uuidText(1000 + key), QStringLiteral("Name=%1\nisFolder=true\nOrder=%2").arg(name, order));
    };
    // Stored out of order on purpose: the pass sorts by order path.
    QTest::newRow("nested folders") << Rows{b("C", "002/folder/002/folder/001", 3), f("G", "002/folder/002/folder/", 2),
                                            b("A", "001", 1), f("F", "002/folder/", 1), b("B", "002/folder/001", 2)}
                                    << QStringList{"B:A<", "F:F<", "B:B<F", "F:G<F", "B:C<G"};
    // No row exists for "005/folder/", so X cannot be attached and moves to top level. It keeps
    // its full path for sorting: "003" comes before "005/folder/001", hence Y first.
    QTest::newRow("folder missing: top level, sorted") << Rows{b("X", "005/folder/001", 1), b("Y", "003", 2)}
                                                       << QStringList{"B:Y<", "B:X<"};
    // Paths compare as text, not as numbers. "1000" and "101" first differ at the third character,
    // where 0 is less than 1, so position 1000 comes before 101.
    QTest::newRow("four digits sort by text") << Rows{b("Late", "101", 1), b("Thousand", "1000", 2)}
                                              << QStringList{"B:Thousand<", "B:Late<"};
    // Inner is expected at top level although the row for "001/folder/" exists, while Deep still
    // finds Inner as its parent. This pins how a four-digit position inside a folder is treated.
    QTest::newRow("nested folder 1000 lands at top")
        << Rows{f("Outer", "001/folder/", 1), f("Inner", "001/folder/1000/folder/", 2),
                b("Deep", "001/folder/1000/folder/001", 3)}
        << QStringList{"F:Outer<", "F:Inner<", "B:Deep<Inner"};
    // Two rows with one order path yield a single entry. The list order and the key order agree
    // here, so the case does not show which of them decides what counts as later.
    QTest::newRow("same order: the later row") << Rows{b("First", "001", 1), b("Second", "001", 2)}
                                               << QStringList{"B:Second<"};
    // The Loose row has no Order line at all. Its empty path sorts before "001", and the bookmark
    // is still loaded.
    QTest::newRow("no order sorts first") << Rows{b("Ordered", "001", 1),
                                                  qMakePair(uuidText(9), QStringLiteral("Name=Loose\nUuid=") + uuidText(9))}
                                          << QStringList{"B:Loose<", "B:Ordered<"};
    QTest::newRow("folder Rock & Roll") << Rows{f("Rock & Roll", "001/folder/", 1), b("In", "001/folder/001", 1)}
                                        << QStringList{"F:Rock & Roll<", "B:In<Rock & Roll"};
}

void BookmarkStoreStorageTest::loadingPlacesEntries() {
    QFETCH(Rows, rows);
    QFETCH(QStringList, expected);
    QVERIFY(BookmarkStoreFolder::writeRows(m_dir, rows));
    // Comparing the whole list also pins the number of entries, so a lost or doubled row fails as
    // well.
    QCOMPARE(shape(BookmarksStorage::load()), expected);
}

void BookmarkStoreStorageTest::valueForms_data() {
    QTest::addColumn<QString>("lines");
    QTest::addColumn<int>("field");  // index into describe()
    QTest::addColumn<QString>("expected");
    // These positions must follow the list that describe() returns. A field inserted there shifts
    // the later ones, and the cases would then check the wrong value.
    constexpr int kName = 1, kPort = 3, kNick = 4, kChannelId = 10, kAutoconnect = 14, kSoundPack = 18, kSq = 19,
                  kCount = 20, kLast = 21, kTotal = 22;
    // Letter case does not matter, and "yes" and "1" count as true like "true" does. "False", "0",
    // an empty value and a missing line give false.
    QTest::newRow("autoconnect TRUE") << "Autoconnect=TRUE" << kAutoconnect << "true";
    QTest::newRow("autoconnect yes") << "Autoconnect=yes" << kAutoconnect << "true";
    QTest::newRow("autoconnect 1") << "Autoconnect=1" << kAutoconnect << "true";
    QTest::newRow("autoconnect False") << "Autoconnect=False" << kAutoconnect << "false";
    QTest::newRow("autoconnect 0") << "Autoconnect=0" << kAutoconnect << "false";
    QTest::newRow("autoconnect empty") << "Autoconnect=" << kAutoconnect << "false";
    QTest::newRow("query clients missing") << "Name=x" << kSq << "false";
    // Only the first equals sign separates key from value; later ones belong to the value.
    QTest::newRow("name keeps =") << "Name=a=b" << kName << "a=b";
    QTest::newRow("first line of a key wins") << "Name=one\nName=two" << kName << "one";
    QTest::newRow("port missing") << "Name=x" << kPort << "0";
    // Out of range gives 0 instead of wrapping: cut to 16 bits, 70000 would become 4464. The next
    // case pins 65535 as still valid.
    QTest::newRow("port 70000 is no port") << "Port=70000" << kPort << "0";
    QTest::newRow("port 65535") << "Port=65535" << kPort << "65535";
    QTest::newRow("port text") << "Port=abc" << kPort << "0";
    QTest::newRow("count text") << "Count=many" << kCount << "0";
    // This is 2 to the power of 33, which a 32-bit counter could not hold.
    QTest::newRow("total 64-bit") << "Total=8589934592" << kTotal << "8589934592";
    // The largest unsigned 64-bit number. Reading it as a signed value would overflow.
    QTest::newRow("channel id 64-bit") << "ChannelID=18446744073709551615" << kChannelId << "18446744073709551615";
    QTest::newRow("last") << "Last=2013-05-06T17:03:21" << kLast << "2013-05-06T17:03:21";
    QTest::newRow("last unparsable") << "Last=yesterday" << kLast << "";
    // Only the plain form with whole seconds is read. A zone, an offset, milliseconds or missing
    // seconds make the value as invalid as free text, and it comes out empty.
    QTest::newRow("last with a zone") << "Last=2013-05-06T17:03:21Z" << kLast << "";
    QTest::newRow("last with an offset") << "Last=2013-05-06T17:03:21+02:00" << kLast << "";
    QTest::newRow("last with milliseconds") << "Last=2013-05-06T17:03:21.250" << kLast << "";
    QTest::newRow("last without seconds") << "Last=2013-05-06T17:03" << kLast << "";
    // The stored word "Default" is read as no sound pack; other names, like "male" below, pass
    // through.
    QTest::newRow("sound pack Default") << "SoundPack=Default" << kSoundPack << "";
    QTest::newRow("sound pack") << "SoundPack=male" << kSoundPack << "male";
    QTest::newRow("nick without BBCode") << "Nick=[b]Bob[/b]" << kNick << "Bob";
}

void BookmarkStoreStorageTest::valueForms() {
    QFETCH(QString, lines);
    QFETCH(int, field);
    QFETCH(QString, expected);
    // The Order line is added last and gives each case the same valid top-level position.
    QVERIFY(BookmarkStoreFolder::writeRows(m_dir, {{uuidText(1), lines + QStringLiteral("\nOrder=001")}}));
    const auto entries = BookmarksStorage::load();
    // QCOMPARE leaves the function on failure, so front() below is never called on an empty
    // vector.
    QCOMPARE(entries.size(), size_t(1));
    QCOMPARE(describe(*entries.front().bookmark).at(field), expected);
}

// Uuids are checked in order-path sequence, so the first holder keeps its uuid and later ones get
// a new one. "xyz" parses to the null uuid, which NoUuid at 003 already holds, so Unreadable at
// 004 counts as a duplicate too.
void BookmarkStoreStorageTest::duplicateUuidsGetNewOnesWithWarning() {
    const QString u = uuidText(5);
    QVERIFY(BookmarkStoreFolder::writeRows(
        m_dir, {{uuidText(1), "Name=One\nUuid=" + u + "\nOrder=001"}, {uuidText(2), "Name=Two\nUuid=" + u + "\nOrder=002"},
                {uuidText(3), "Name=NoUuid\nOrder=003"}, {uuidText(4), "Name=Unreadable\nUuid=xyz\nOrder=004"}}));
    // The recorder has to exist before load(), since the messages are produced during that call.
    LogRecorder log;
    const auto entries = BookmarksStorage::load();
    QCOMPARE(entries.size(), size_t(4));
    QCOMPARE(entries[0].bookmark->uuid, QUuid::fromString(u));
    QVERIFY(!entries[1].bookmark->uuid.isNull());
    QVERIFY(entries[1].bookmark->uuid != QUuid::fromString(u));
    QVERIFY(entries[2].bookmark->uuid.isNull());  // the first without one keeps the null uuid
    QVERIFY(!entries[3].bookmark->uuid.isNull());
    const QString prefix =
        QStringLiteral("Bookmarks:Found bookmark entry with already existing uniqueID. Assigning new uniqueID to bookmark: ");
    // Exactly two messages, in load order. One and NoUuid, the first holders of their uuids, must
    // not be reported.
    QCOMPARE(log.texts(2), (QStringList{prefix + "Two", prefix + "Unreadable"}));
    // The stored rows keep their old values.
    QCOMPARE(BookmarksStorage::readRow(uuidText(2)).value("Uuid"), u);
}

void BookmarkStoreStorageTest::secretsByOrderPath() {
    // Keys in the secrets file use the order path without zero padding: the row at
    // "002/folder/001" owns "Bookmarks/2/folder/1/". Secrets therefore belong to a position in the
    // tree, not to a uuid.
    QSettings* s = PasswordConfigFile::settings();
    s->setValue("Bookmarks/2/folder/1/ServerPassword", scrambleText("server secret", false));
    s->setValue("Bookmarks/2/folder/1/DefaultChannelPassword", scrambleText("channel secret", false));
    s->setValue("Bookmarks/1/Token", scrambleText("secret key", false));
    // Top has a token in both places and Inner only in its row, which separates precedence from
    // fallback. The row tokens are plain text, unlike the scrambled values in the secrets file.
    QVERIFY(BookmarkStoreFolder::writeRows(
        m_dir, {{uuidText(1), "Name=Top\nToken=row key\nOrder=001"},
                {uuidText(2), "Name=F\nisFolder=true\nOrder=002/folder/"},
                {uuidText(3), "Name=Inner\nToken=old row key\nOrder=002/folder/001"}}));
    const auto entries = BookmarksStorage::load();
    QCOMPARE(entries.size(), size_t(3));
    QCOMPARE(entries[0].bookmark->token, QString("secret key"));  // the secrets file wins
    QCOMPARE(entries[2].bookmark->serverPassword, QString("server secret"));
    QCOMPARE(entries[2].bookmark->defaultChannelPassword, QString("channel secret"));
    QCOMPARE(entries[2].bookmark->token, QString("old row key"));  // an older store's row line
    // Top has no password key, and Inner's password must not leak to it.
    QCOMPARE(entries[0].bookmark->serverPassword, QString());
    // Each number loses its leading zeros only, so "010" becomes "10" and not "1", and a slash is
    // appended so that a key name can follow directly.
    QCOMPARE(BookmarksStorage::orderToSettingsPath("002/folder/001"), QString("2/folder/1/"));
    QCOMPARE(BookmarksStorage::orderToSettingsPath("1000/folder/010"), QString("1000/folder/10/"));
}

// Covers two different states: no table at all after init(), and a table without rows. Both load
// as an empty list, and neither is an error.
void BookmarkStoreStorageTest::missingOrEmptyTable() {
    QVERIFY(BookmarksStorage::load().empty());
    QVERIFY(BookmarkStoreFolder::writeRows(m_dir, {}));
    QVERIFY(SettingsDatabase::instance()->exists(BookmarksStorage::table(), QString()));
    QVERIFY(BookmarksStorage::load().empty());
}

void BookmarkStoreStorageTest::saveWritesExactRowsAndSecrets() {
    // Each secret is set on one bookmark and left empty on the others, so the key list below shows
    // which keys are written even without a value.
    BookmarksStorage::Node a = bookmarkNode("A", 1);
    a.bookmark.serverPassword = "pa";
    BookmarksStorage::Node c = bookmarkNode("C", 3);
    c.bookmark.token = "key-c";
    c.bookmark.defaultChannelPassword = "cc";
    const QList<BookmarksStorage::Node> tree{
        a, folderNode("F", {bookmarkNode("B", 2), folderNode("G", {c})})};
    QVERIFY(BookmarksStorage::save(tree));

    const auto rows = BookmarkStoreFolder::readRows(m_dir);
    // Three bookmarks and two folders, expected depth first: A, F, B, G, C.
    QCOMPARE(rows.size(), 5);
    QCOMPARE(rows[0], qMakePair(uuidText(1), fullRow("A", 1, "001")));
    // Only the text of a folder row is compared, because its key is made up during the save. The
    // loop below checks that both folder keys are real uuids.
    QCOMPARE(rows[1].second, QString("Name=F\nisFolder=true\nOrder=002/folder/"));
    QCOMPARE(rows[2], qMakePair(uuidText(2), fullRow("B", 2, "002/folder/001")));
    QCOMPARE(rows[3].second, QString("Name=G\nisFolder=true\nOrder=002/folder/002/folder/"));
    QCOMPARE(rows[4], qMakePair(uuidText(3), fullRow("C", 3, "002/folder/002/folder/001")));
    for (int folder : {1, 3}) QVERIFY(!QUuid::fromString(rows[folder].first).isNull());

    // Both password keys are expected for each bookmark, even when empty, but Token only where one
    // is set, here for C. Each level of the tree also gets a size key.
    QCOMPARE(BookmarkStoreFolder::secretKeys(),
             (QStringList{"Bookmarks/1/DefaultChannelPassword", "Bookmarks/1/ServerPassword",
                          "Bookmarks/2/folder/1/DefaultChannelPassword", "Bookmarks/2/folder/1/ServerPassword",
                          "Bookmarks/2/folder/2/folder/1/DefaultChannelPassword",
                          "Bookmarks/2/folder/2/folder/1/ServerPassword", "Bookmarks/2/folder/2/folder/1/Token",
                          "Bookmarks/2/folder/2/folder/size", "Bookmarks/2/folder/size", "Bookmarks/size"}));
    QSettings* s = PasswordConfigFile::settings();
    // Key names alone do not prove content, so the stored values are compared with the scrambled
    // form that loading expects.
    QCOMPARE(s->value("Bookmarks/1/ServerPassword").toString(), scrambleText("pa", false));
    QCOMPARE(s->value("Bookmarks/1/DefaultChannelPassword").toString(), QString());
    QCOMPARE(s->value("Bookmarks/2/folder/2/folder/1/Token").toString(), scrambleText("key-c", false));
}

void BookmarkStoreStorageTest::loadAfterSaveEqualsTree_data() {
    QTest::addColumn<QList<BookmarksStorage::Node>>("tree");
    // Sets fields away from their defaults, with characters that could upset the row format: an
    // ampersand, a space, and equals signs in "c=p" and "uid=".
    BookmarksStorage::Node full = bookmarkNode("Full & Co", 7);
    Bookmark& b = full.bookmark;
    b.port = 1;
    b.phoneticsNickname = "fuhl";
    b.serverPassword = "s p";
    b.defaultChannel = "Lobby/Sub";
    b.defaultChannelPassword = "c=p";
    b.channelId = 42;
    b.captureProfile = "Headset";
    b.playbackProfile = "Speakers";
    b.hotkeyProfile = "Keys";
    b.autoconnect = true;
    b.serverUid = "uid=";
    b.token = "tok";
    b.serverIconPath = "/cache/icon";
    b.soundPack = "male";
    b.showServerQueryClients = true;
    b.count = 3;
    // Whole seconds only, since the stored form has no place for milliseconds and the comparison
    // after loading would otherwise differ.
    b.last = QDateTime(QDate(2013, 5, 6), QTime(17, 3, 21));
    b.total = 1234567890123ULL;
    QTest::newRow("empty") << QList<BookmarksStorage::Node>{};
    QTest::newRow("every field") << QList<BookmarksStorage::Node>{full};
    QTest::newRow("A, F(B, G(C))") << QList<BookmarksStorage::Node>{
        bookmarkNode("A", 1), folderNode("F", {bookmarkNode("B", 2), folderNode("G", {bookmarkNode("C", 3)})})};
    // An empty folder has no child paths that could hint at it, so its own row alone must bring it
    // back.
    QTest::newRow("empty folders, folder last")
        << QList<BookmarksStorage::Node>{folderNode("E", {}), bookmarkNode("A", 1), folderNode("L", {folderNode("M", {})})};
    QList<BookmarksStorage::Node> many;
    // Twelve entries cross from one digit to two. In text order an unpadded "10" would come before
    // "2"; the padded "002" and "010" keep the sequence.
    for (int i = 0; i < 12; ++i) many << bookmarkNode(QStringLiteral("N%1").arg(i), 100 + i);
    QTest::newRow("twelve in a folder") << QList<BookmarksStorage::Node>{folderNode("Many", many)};
}

void BookmarkStoreStorageTest::loadAfterSaveEqualsTree() {
    QFETCH(QList<BookmarksStorage::Node>, tree);
    QVERIFY(BookmarksStorage::save(tree));
    // Matters most for the empty tree: the save must leave a table behind even when there is no
    // row to put in it.
    QVERIFY(SettingsDatabase::instance()->exists(BookmarksStorage::table(), QString()));
    QCOMPARE(flatten(treeOf(BookmarksStorage::load())), flatten(tree));
}

// A save is all or nothing across both the database and the secrets file. The first save sets the
// state that must survive the failing one.
void BookmarkStoreStorageTest::failedSaveKeepsRowsAndSecrets() {
    BookmarksStorage::Node a = bookmarkNode("A", 1);
    a.bookmark.serverPassword = "old";
    QVERIFY(BookmarksStorage::save({a, bookmarkNode("B", 2)}));
    const auto rowsBefore = BookmarkStoreFolder::readRows(m_dir);
    const QStringList secretsBefore = BookmarkStoreFolder::secretKeys();

    // Two bookmarks under one uuid: the second row cannot be stored.
    BookmarksStorage::Node x = bookmarkNode("X", 9);
    // X sits at position 2 and comes before the clashing Y, so its row and password are already
    // due when the error occurs. Neither may remain.
    x.bookmark.serverPassword = "must not land";
    LogRecorder log;
    QVERIFY(!BookmarksStorage::save({bookmarkNode("New", 8), x, bookmarkNode("Y", 9)}));
    QCOMPARE(log.texts(1).size(), 1);
    QCOMPARE(BookmarkStoreFolder::readRows(m_dir), rowsBefore);
    // Key names are not enough here. Position 1 has a ServerPassword key in both trees, so the
    // next check compares the value, which the bookmark New would have emptied.
    QCOMPARE(BookmarkStoreFolder::secretKeys(), secretsBefore);
    QCOMPARE(PasswordConfigFile::settings()->value("Bookmarks/1/ServerPassword").toString(), scrambleText("old", false));
    // The store still takes single writes afterwards.
    QVERIFY(BookmarksStorage::updateRow(uuidText(1), [](QHash<QString, QString>& row) { row["Name"] = "A2"; }));
    // A transaction left open or a lock still held after the failed save would show up here.
    QCOMPARE(BookmarksStorage::readRow(uuidText(1)).value("Name"), QString("A2"));
}

void BookmarkStoreStorageTest::singleKeyUpdate_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    // The update rewrites the whole row with its lines sorted by key. Zeta, a key the program does
    // not know, must survive that.
    QTest::newRow("keeps other and unknown keys, sorted")
        << "Name=N\nZeta=z\nAddress=host\nOrder=001" << "Nick" << "bob" << "Address=host\nName=N\nNick=bob\nOrder=001\nZeta=z";
    // The line feed is removed and the pieces are joined, giving "xAddress=evil" as one value.
    // Kept as it is, it would start a second Address line.
    QTest::newRow("line feed cannot add a key")
        << "Address=host\nServerUID=old" << "ServerUID" << "x\nAddress=evil" << "Address=host\nServerUID=xAddress=evil";
    // Both characters of the line break go, so the value becomes "bOrder=999" and the real Order
    // line stays at 001.
    QTest::newRow("carriage return dropped")
        << "DefaultChannel=a\nOrder=001" << "DefaultChannel" << "b\r\nOrder=999" << "DefaultChannel=bOrder=999\nOrder=001";
    // The null QString is this table's sign for removal; the test body turns it into row.remove().
    QTest::newRow("empty key value removed") << "ServerIconPath=/x\nName=N" << "ServerIconPath" << QString() << "Name=N";
}

void BookmarkStoreStorageTest::singleKeyUpdate() {
    QFETCH(QString, stored);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, expected);
    QVERIFY(BookmarkStoreFolder::writeRows(m_dir, {{uuidText(1), stored}}));
    QVERIFY(BookmarksStorage::updateRow(uuidText(1), [&](QHash<QString, QString>& row) {
        // Tests for null, not for empty, so a data row could still store an empty value by passing
        // "".
        if (value.isNull())
            row.remove(key);
        else
            row.insert(key, value);
    }));
    QCOMPARE(BookmarkStoreFolder::readRows(m_dir), (Rows{{uuidText(1), expected}}));
    // Rows without an Address line fall back to the default and pass. Where the line exists, it
    // must still read "host", so the injected "evil" would be caught here.
    QCOMPARE(BookmarksStorage::readRow(uuidText(1)).value("Address", "host"), QString("host"));
}

// An update never creates a row. For an unknown key it returns false without running the callback,
// and the row stored under the other uuid stays unchanged.
void BookmarkStoreStorageTest::singleKeyUpdateWithoutRowWritesNothing() {
    QVERIFY(BookmarkStoreFolder::writeRows(m_dir, {{uuidText(1), "Name=N"}}));
    bool called = false;
    QVERIFY(!BookmarksStorage::updateRow(uuidText(2), [&](QHash<QString, QString>&) { called = true; }));
    QVERIFY(!called);
    QCOMPARE(BookmarkStoreFolder::readRows(m_dir), (Rows{{uuidText(1), "Name=N"}}));
}

// The class with Q_OBJECT is defined in this source file, so its generated moc code has to be
// included below, after the class. The included name must follow the source file's name.
QTEST_MAIN(BookmarkStoreStorageTest)
#include "tst_bookmarkstore_storage.moc"
