// The secrets file on real files in a temporary folder: the exact bytes of
// plain and encrypted files, the master-password flow, backups and modes.

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

#include "foundation/passwordconfigfile.h"
#include "foundation/singleton.h"
#include "secretstestsupport.h"

namespace {

// The file's fixed warning header.
const QByteArray kHeader =
    ";WARNING!!\n"
    ";THIS FILE CONTAINS ALL SAVED PASSWORDS AND IDENTITIES FOR VOCAMESH 3\n"
    ";DO NOT SHARE THIS FILE WITH ANYONE, NOT EVEN WITH THE HOSTER OF YOUR SERVERS OR WITH THE MAKERS OF VOCAMESH 3!!\n"
    ";DOING SO, CAN RESULT IN UNAUTHORIZED PERSONS GAINING ACCESS TO YOUR SERVERS,\n"
    ";AND EVEN WORSE, THEY CAN IMPERSONATE YOU AND THE SERVERS WILL NOT BE ABLE\n"
    ";TO TELL THE DIFFERENCE BETWEEN THEM AND YOU!! YOU HAVE BEEN WARNED!!\n";

// An encrypted file made outside the program: key and counter from
// "openssl dgst -sha512" of salt + password, the block XOR "openssl enc
// -aes-256-ecb -nopad" of the little-endian counter blocks, the hash by
// "openssl dgst -sha512" of the block.
const char kFixturePassword[] = "p\xc3\xa4ssw\xc3\xb6rd";
// This is built from kHeader at start-up, so it has to stay below it: objects in one source file
// are initialised in the order of their definitions.
const QByteArray kFixtureFile =
    kHeader +
    "\n[General]\n"
    "content=EUkyrWtQOcKAWt/nOCuUhUrMrYZdisl1Qc+lSXcxbxP+fuTBSsKx7dsDm8OsLC4btucL3xDkNcHy5oe2vqi9JHosFXixHIo=\n"
    "encrypted=1\n"
    "hash=qvgBV7FxI4ipxzcR23KhzzpeacNU61xqhDKAeH4NDYa4fjLiIr+4XLbBJrRPVy+L4/tC3+7UeJ+0JHEKXTC89Q==\n"
    "salt=AAECAwQFBgcICQoLDA0ODw==\n";
// Its plaintext block:
// "\n[Bookmarks]\nb1%2Fpassword=se=cret\n\n[Identities]\nid_1=V2kqIGlkZW50aXR5\n"

QByteArray readAll(const QString& path) {
    // A file that can't be opened gives a marker text instead of an empty array, so a comparison
    // can tell a missing file from an empty one.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The check macros return from this helper alone, so after a failed write the calling test still
// runs on. The file is closed when the function ends, so the bytes are on disk before the test
// goes on.
void writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// This shows the outer text of the file without decrypting it: an encrypted file gives its
// content, encrypted, hash and salt entries. Keys come back as group/name, those of [General]
// without a prefix. A file that can't be opened gives an empty map.
QMap<QString, QString> parseFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QTextStream s(&f);
    return parseIniText(s);
}

// What the format reads from the file now (QSettings itself keeps a
// process-wide cache of files it wrote and would not read them again).
QSettings::SettingsMap readBack(const QString& path) {
    // The result of readSecretsFile is not looked at, so callers have to check the values they
    // expect in the map. If the file can't be opened, the map stays empty.
    QSettings::SettingsMap map;
    QFile f(path);
    if (f.open(QIODevice::ReadOnly)) readSecretsFile(f, map);
    return map;
}

// The mask strips the file type, so a regular file with st_mode 0100600 gives 0600. A failed stat
// gives 07777, which can't pass a comparison with 0600.
mode_t fileMode(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return 07777;
    return st.st_mode & 07777;
}

}  // namespace

// Qt Test runs the private slots in the order they are declared, with init and cleanup around each
// test function and each data row. PasswordConfigFile keeps its path, master password and file
// operations in static state, so a test relies on those two slots to start on an empty folder and
// leave no settings object behind.
class TestPasswordConfigFile : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void plainFileHasTheFormatsBytes();
    void smallPlainFileAndItsReadBack();
    void fileMadeOutsideDecrypts();
    void wrongPasswordKeepsTheBytes();
    void twoWritesGiveNewSaltAndContentButTheSameHash();
    void passwordChangesAndRemoval();
    void secretsAreTheOwnersAloneAfterEachWrite();
    void lineBreakValuesAreLeftOut();
    void backupNames();
    void startWithoutDecrypting_data();
    void startWithoutDecrypting();
    void parseIniTextRules();
    void keyEscaping_data();
    void keyEscaping();

private:
    // This reads m_dir, so it can be called only once init has made the folder.
    QString path() const { return m_dir->filePath(QStringLiteral("vmxclientui_qt.secrets.conf")); }
    // The folder and its files are removed when init puts a new one in place, and for the last
    // test when the object goes.
    std::unique_ptr<QTemporaryDir> m_dir;
    mode_t m_umask = 0;
};

// The mask belongs to the whole process, so it also covers writeAll: fixtures are created with
// mode 0666. A 0600 seen later must therefore have been set by the code under test.
void TestPasswordConfigFile::initTestCase() {
    // With no umask the default would be world-readable: the file must not be.
    m_umask = ::umask(0);
}

void TestPasswordConfigFile::init() {
    // The folder has to exist before the path is handed over, because path() asks it for the file
    // name.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    PasswordConfigFile::setFilePathForTesting(path());
    PasswordConfigFile::setFileOperationsForTesting({});
}

// The settings object syncs once more in its destructor, so it is destroyed while the path still
// points into the temporary folder. With the path cleared first, that last write could go to
// another file. Qt Test calls this after a failed test too.
void TestPasswordConfigFile::cleanup() {
    SingletonBase::destroyAll();
    PasswordConfigFile::setFilePathForTesting({});
    PasswordConfigFile::setFileOperationsForTesting({});
}

// The keys are set out of order to show that the writer sorts them. [General] comes first, then
// the groups by name. Within [Alpha], B stands before a because upper-case letters have lower
// character codes.
void TestPasswordConfigFile::plainFileHasTheFormatsBytes() {
    QSettings* s = PasswordConfigFile::settings();
    s->setValue(QStringLiteral("Zeta/a"), 1);
    s->setValue(QStringLiteral("Identities/id_1"), QStringLiteral("abc"));
    s->setValue(QStringLiteral("Bookmarks/b 1/Password"), QStringLiteral("x=y"));
    s->setValue(QStringLiteral("Alpha/a"), QStringLiteral("3"));
    s->setValue(QStringLiteral("Alpha/B"), QStringLiteral("2"));
    // The literal is split because a hex escape takes in all hex digits that follow: "\x9fe" would
    // be read as one escape, not as the byte 9f and the letter e.
    s->setValue(QString::fromUtf8("Gr\xc3\xbc\xc3\x9f" "e/k"), QStringLiteral("v"));
    s->setValue(QStringLiteral("topkey"), QStringLiteral("t"));
    s->sync();
    QCOMPARE(s->status(), QSettings::NoError);
    // A key is cut at its first slash: "Bookmarks/b 1/Password" becomes the group Bookmarks and
    // the key "b 1/Password". In that key the blank is escaped and the slash stays, while the
    // value x=y is written as it is, since a line is split at its first equals sign.
    const QByteArray expected = kHeader +
                                "\n[General]\ntopkey=t\n"
                                "\n[Alpha]\nB=2\na=3\n"
                                "\n[Bookmarks]\nb%201/Password=x=y\n"
                                "\n[Gr%C3%BC%C3%9Fe]\nk=v\n"
                                "\n[Identities]\nid_1=abc\n"
                                "\n[Zeta]\na=1\n";
    QCOMPARE(readAll(path()), expected);
    QVERIFY(!PasswordConfigFile::isEncrypted());

    // Seven values were set and seven must come back, topkey without a General prefix. Values come
    // back as text, so the number set for Zeta/a is compared as "1".
    const QSettings::SettingsMap again = readBack(path());
    QCOMPARE(again.size(), 7);
    QCOMPARE(again.value(QStringLiteral("Bookmarks/b 1/Password")).toString(), QStringLiteral("x=y"));
    QCOMPARE(again.value(QString::fromUtf8("Gr\xc3\xbc\xc3\x9f" "e/k")).toString(), QStringLiteral("v"));
    QCOMPARE(again.value(QStringLiteral("topkey")).toString(), QStringLiteral("t"));
    QCOMPARE(again.value(QStringLiteral("Zeta/a")).toString(), QStringLiteral("1"));
}

void TestPasswordConfigFile::smallPlainFileAndItsReadBack() {
    QSettings* s = PasswordConfigFile::settings();
    s->setValue(QStringLiteral("Identities/1/name"), QStringLiteral("x"));
    s->setValue(QStringLiteral("encrypted"), QStringLiteral("0"));
    s->sync();
    QCOMPARE(readAll(path()), kHeader + "\n[General]\nencrypted=0\n\n[Identities]\n1/name=x\n");

    // Blanks in a group name survive as %20, but blanks around a value are written raw and are
    // lost on the next read. The check goes through readBack because the QSettings object still
    // holds the untrimmed value.
    s->setValue(QStringLiteral("a b/c"), QStringLiteral("  blanks around  "));
    s->sync();
    QVERIFY(readAll(path()).contains("\n[a%20b]\nc=  blanks around  \n"));
    // The format trims values when reading.
    QCOMPARE(readBack(path()).value(QStringLiteral("a b/c")).toString(), QStringLiteral("blanks around"));
}

void TestPasswordConfigFile::fileMadeOutsideDecrypts() {
    writeAll(path(), kFixtureFile);
    QVERIFY(PasswordConfigFile::isEncrypted());
    // isEncrypted works without a password, but the check must fail until one is set. The password
    // also has to be in place before settings() loads the file; wrongPasswordKeepsTheBytes shows
    // what a load with a bad one gives.
    QVERIFY(!PasswordConfigFile::checkMasterPassword());  // no password yet
    PasswordConfigFile::setMasterPassword(QString::fromUtf8(kFixturePassword));
    QVERIFY(PasswordConfigFile::checkMasterPassword());
    QSettings* s = PasswordConfigFile::settings();
    QCOMPARE(s->status(), QSettings::NoError);
    QCOMPARE(s->value(QStringLiteral("Identities/id_1")).toString(), QStringLiteral("V2kqIGlkZW50aXR5"));
    // The plaintext block has this key as b1%2Fpassword, while the writer in this program leaves
    // the slash as it is. Both spellings have to load as the same key. The value keeps its own
    // equals sign.
    QCOMPARE(s->value(QStringLiteral("Bookmarks/b1/password")).toString(), QStringLiteral("se=cret"));
    QCOMPARE(s->value(QStringLiteral("encrypted")).toString(), QStringLiteral("1"));
    // The three keys are the two from the decrypted block and the outer encrypted entry. Salt,
    // hash and content belong to the storage format and must not show up as settings.
    const QStringList keys = s->allKeys();
    QVERIFY(!keys.contains(QStringLiteral("salt")));
    QVERIFY(!keys.contains(QStringLiteral("hash")));
    QVERIFY(!keys.contains(QStringLiteral("content")));
    QCOMPARE(keys.size(), 3);
    // Reading changes nothing on disk.
    QCOMPARE(readAll(path()), kFixtureFile);
}

void TestPasswordConfigFile::wrongPasswordKeepsTheBytes() {
    writeAll(path(), kFixtureFile);
    PasswordConfigFile::setMasterPassword(QStringLiteral("wrong"));
    QVERIFY(PasswordConfigFile::isEncrypted());
    QVERIFY(!PasswordConfigFile::checkMasterPassword());
    // Even a caller that opens the file anyway cannot replace it.
    secretstest::LogCatcher log;
    // With the wrong password nothing loads, and the format error marks the file as unread. A
    // write from this state would replace the stored secrets with a nearly empty set, so sync and
    // forceWriteKey must both leave the file alone.
    QSettings* s = PasswordConfigFile::settings();
    QVERIFY(s->allKeys().isEmpty());
    QCOMPARE(s->status(), QSettings::FormatError);
    s->setValue(QStringLiteral("Identities/new"), QStringLiteral("x"));
    s->sync();
    QVERIFY(!PasswordConfigFile::forceWriteKey(QStringLiteral("other")));
    QCOMPARE(readAll(path()), kFixtureFile);
    QVERIFY2(log.contains(QStringLiteral("not replaced")), qPrintable(log.all()));
    SingletonBase::destroyAll();  // the destructor's final sync must not write either
    QCOMPARE(readAll(path()), kFixtureFile);
}

void TestPasswordConfigFile::twoWritesGiveNewSaltAndContentButTheSameHash() {
    PasswordConfigFile::setMasterPassword(QStringLiteral("pw"));
    QSettings* s = PasswordConfigFile::settings();
    // The value 1 here, together with the master password set above, makes sync write the
    // encrypted form.
    s->setValue(QStringLiteral("encrypted"), 1);
    s->setValue(QStringLiteral("Identities/id_1"), QStringLiteral("secret identity"));
    s->sync();
    const QMap<QString, QString> first = parseFile(path());
    // Setting the same value again gives sync a change to write. Without it there would be no
    // second write to compare with the first.
    s->setValue(QStringLiteral("Identities/id_1"), QStringLiteral("secret identity"));
    s->sync();
    const QMap<QString, QString> second = parseFile(path());

    for (const auto& f : {first, second}) {
        QCOMPARE(f.value(QStringLiteral("encrypted")), QStringLiteral("1"));
        // These are base64 lengths: 16 bytes of salt take 24 characters, and the 64 bytes of a
        // SHA-512 hash take 88.
        QCOMPARE(f.value(QStringLiteral("salt")).size(), 24);
        QCOMPARE(f.value(QStringLiteral("hash")).size(), 88);
        QVERIFY(!f.contains(QStringLiteral("Identities/id_1")));
        QCOMPARE(f.size(), 4);
    }
    // A new salt gives a new key and counter, so the same secrets encrypt to different content.
    // The hash is taken of the plaintext block, which did not change, and so stays equal.
    QVERIFY(first.value(QStringLiteral("salt")) != second.value(QStringLiteral("salt")));
    QVERIFY(first.value(QStringLiteral("content")) != second.value(QStringLiteral("content")));
    QCOMPARE(first.value(QStringLiteral("hash")), second.value(QStringLiteral("hash")));
    QVERIFY(!readAll(path()).contains("secret identity"));
    QVERIFY(PasswordConfigFile::checkMasterPassword());
}

void TestPasswordConfigFile::passwordChangesAndRemoval() {
    QSettings* s = PasswordConfigFile::settings();
    s->setValue(QStringLiteral("Identities/id_1"), QStringLiteral("abc"));
    // forceWriteKey writes the file itself: the identity set just above reaches the disk without a
    // call to sync. It also makes the new password the current master password.
    QVERIFY(PasswordConfigFile::forceWriteKey(QStringLiteral("first")));
    QVERIFY(PasswordConfigFile::isEncrypted());
    QCOMPARE(PasswordConfigFile::masterPassword(), QStringLiteral("first"));
    QVERIFY(parseFile(path()).contains(QStringLiteral("Global/forcewritekey")) == false);

    QVERIFY(PasswordConfigFile::forceWriteKey(QStringLiteral("second")));
    // Destroying the settings object means that what follows depends on the file and not on values
    // in memory. From here on the pointer s must not be used. The first password must now fail,
    // which shows that the second call encrypted the file anew.
    SingletonBase::destroyAll();
    PasswordConfigFile::setMasterPassword(QStringLiteral("first"));
    QVERIFY(!PasswordConfigFile::checkMasterPassword());
    PasswordConfigFile::setMasterPassword(QStringLiteral("second"));
    QVERIFY(PasswordConfigFile::checkMasterPassword());
    QCOMPARE(readBack(path()).value(QStringLiteral("Identities/id_1")).toString(), QStringLiteral("abc"));

    // An empty password removes the encryption.
    QVERIFY(PasswordConfigFile::forceWriteKey(QString()));
    QVERIFY(!PasswordConfigFile::isEncrypted());
    const QMap<QString, QString> plain = parseFile(path());
    // The plain file keeps an explicit encrypted=0, and Global/forcewritekey is now visible as an
    // ordinary entry. The salt and content entries must be gone, since the secrets stand in the
    // file as text.
    QCOMPARE(plain.value(QStringLiteral("encrypted")), QStringLiteral("0"));
    QCOMPARE(plain.value(QStringLiteral("Identities/id_1")), QStringLiteral("abc"));
    QVERIFY(plain.contains(QStringLiteral("Global/forcewritekey")));
    QVERIFY(!plain.contains(QStringLiteral("salt")));
    QVERIFY(!plain.contains(QStringLiteral("content")));
}

void TestPasswordConfigFile::secretsAreTheOwnersAloneAfterEachWrite() {
    QSettings* s = PasswordConfigFile::settings();
    s->setValue(QStringLiteral("Identities/id_1"), QStringLiteral("abc"));
    s->sync();
    QCOMPARE(fileMode(path()), mode_t(0600));
    // Loosened from outside: the next write brings it back.
    QVERIFY(::chmod(QFile::encodeName(path()).constData(), 0644) == 0);
    // Opening an existing file for writing leaves its mode as it is, so the write has to set 0600
    // itself. The encrypted and the plain form are both checked.
    QVERIFY(PasswordConfigFile::forceWriteKey(QStringLiteral("pw")));
    QCOMPARE(fileMode(path()), mode_t(0600));
    QVERIFY(PasswordConfigFile::forceWriteKey(QString()));
    QCOMPARE(fileMode(path()), mode_t(0600));
}

void TestPasswordConfigFile::lineBreakValuesAreLeftOut() {
    secretstest::LogCatcher log;
    QSettings* s = PasswordConfigFile::settings();
    // Values are written unescaped, so a line break in one would start new lines in the file.
    // Written as it is, this one would open a group [Injected], and the good entry, sorted after
    // it, would be read back as Injected/good. Such an entry is left out whole, and its neighbours
    // are kept.
    s->setValue(QStringLiteral("Identities/evil"), QStringLiteral("x\n[Injected]\nencrypted=1"));
    s->setValue(QStringLiteral("Identities/cr"), QStringLiteral("a\rb=c"));
    s->setValue(QStringLiteral("Identities/good"), QStringLiteral("ok"));
    s->sync();
    const QByteArray bytes = readAll(path());
    QVERIFY(!bytes.contains("Injected"));
    QVERIFY(!bytes.contains("evil"));
    QVERIFY(!bytes.contains('\r'));
    QCOMPARE(parseFile(path()).value(QStringLiteral("Identities/good")), QStringLiteral("ok"));
    QVERIFY(!PasswordConfigFile::isEncrypted());
    // The log has to name the key that was left out, so that the loss can be traced, but must not
    // show any of its value, which may be a secret.
    QVERIFY2(log.contains(QStringLiteral("Identities/evil")), qPrintable(log.all()));
    QVERIFY(log.contains(QStringLiteral("Identities/cr")));
    QVERIFY(!log.all().contains(QStringLiteral("Injected")));
    QVERIFY(!log.all().contains(QStringLiteral("b=c")));
    // The loop alone would pass with no matching line; the check above has already made sure that
    // there is one.
    for (const auto& line : log.lines)
        if (line.text.contains(QStringLiteral("Identities/evil"))) QCOMPARE(line.level, 2);  // WARNING
}

void TestPasswordConfigFile::backupNames() {
    const QString p = path();
    QCOMPARE(PasswordConfigFile::nextBackupName(p), p + QStringLiteral(".bak"));
    writeAll(p + QStringLiteral(".bak"), "x");
    QCOMPARE(PasswordConfigFile::nextBackupName(p), p + QStringLiteral(".1.bak"));
    writeAll(p + QStringLiteral(".1.bak"), "x");
    QCOMPARE(PasswordConfigFile::nextBackupName(p), p + QStringLiteral(".2.bak"));
    // The lowest free name is taken, not the one after the highest: with .bak gone it is offered
    // again although .1.bak still exists.
    QFile::remove(p + QStringLiteral(".bak"));
    QCOMPARE(PasswordConfigFile::nextBackupName(p), p + QStringLiteral(".bak"));
}

// The rows follow the fallback: rename first, copy if that fails, and refuse if both fail. The
// last row has one earlier backup, so its expected name, .1.bak, must not come into being.
void TestPasswordConfigFile::startWithoutDecrypting_data() {
    QTest::addColumn<bool>("renameWorks");
    QTest::addColumn<bool>("copyWorks");
    QTest::addColumn<int>("earlierBackups");
    QTest::newRow("renamed") << true << true << 0;
    QTest::newRow("renamed beside two earlier backups") << true << true << 2;
    QTest::newRow("rename fails, copied") << false << true << 0;
    QTest::newRow("no backup possible") << false << false << 1;
}

void TestPasswordConfigFile::startWithoutDecrypting() {
    QFETCH(bool, renameWorks);
    QFETCH(bool, copyWorks);
    QFETCH(int, earlierBackups);
    writeAll(path(), kFixtureFile);
    if (earlierBackups > 0) writeAll(path() + QStringLiteral(".bak"), "older");
    if (earlierBackups > 1) writeAll(path() + QStringLiteral(".1.bak"), "older 1");
    // This is the first free name for the number of earlier backups, by the rule that backupNames
    // checks: none gives .bak, one gives .1.bak, two give .2.bak.
    const QString backup = path() + (earlierBackups == 0   ? QStringLiteral(".bak")
                                     : earlierBackups == 1 ? QStringLiteral(".1.bak")
                                                           : QStringLiteral(".2.bak"));
    PasswordConfigFile::setFileOperationsForTesting(
        {[renameWorks](const QString& from, const QString& to) { return renameWorks && QFile::rename(from, to); },
         [copyWorks](const QString& from, const QString& to) { return copyWorks && QFile::copy(from, to); }});

    PasswordConfigFile::setMasterPassword(QStringLiteral("forgotten"));
    QVERIFY(!PasswordConfigFile::checkMasterPassword());
    const bool started = PasswordConfigFile::startWithoutDecrypting();
    // If the old file can't be kept under another name, it must not be given up: the call reports
    // failure and the original stays byte for byte, even after the settings object has made its
    // final sync.
    if (!renameWorks && !copyWorks) {
        QVERIFY(!started);
        QCOMPARE(readAll(path()), kFixtureFile);
        QVERIFY(!QFileInfo::exists(backup));
        SingletonBase::destroyAll();
        QCOMPARE(readAll(path()), kFixtureFile);
        return;
    }
    QVERIFY(started);
    QCOMPARE(readAll(backup), kFixtureFile);
    // The fixture was created with mode 0666, and neither a rename nor a copy tightens that, so
    // the backup must have been given 0600 on purpose.
    QCOMPARE(fileMode(backup), mode_t(0600));
    if (earlierBackups > 0) QCOMPARE(readAll(path() + QStringLiteral(".bak")), QByteArray("older"));
    if (earlierBackups > 1) QCOMPARE(readAll(path() + QStringLiteral(".1.bak")), QByteArray("older 1"));
    QVERIFY(!PasswordConfigFile::isEncrypted());
    QCOMPARE(fileMode(path()), mode_t(0600));
    const QMap<QString, QString> fresh = parseFile(path());
    QCOMPARE(fresh.value(QStringLiteral("encrypted")), QStringLiteral("0"));
    QVERIFY(!fresh.contains(QStringLiteral("content")));
    // The new file is in use: later writes land in it.
    QSettings* s = PasswordConfigFile::settings();
    s->setValue(QStringLiteral("Identities/id_2"), QStringLiteral("new"));
    s->sync();
    QCOMPARE(parseFile(path()).value(QStringLiteral("Identities/id_2")), QStringLiteral("new"));
    // The later write must go to the new file and leave the backup as it was.
    QCOMPARE(readAll(backup), kFixtureFile);
}

void TestPasswordConfigFile::parseIniTextRules() {
    // A semicolon starts a comment only in the first column; after a blank it is part of a key.
    // "[Broken" has no closing bracket, so the group doesn't change and stillTop stays at the top
    // level. A line without an equals sign is skipped, and [General] leads back to keys without a
    // prefix.
    QByteArray text =
        ";comment=1\n"
        " ;not a comment=2\n"
        "top = spaced value  \n"
        "[Broken\n"
        "stillTop=3\n"
        "[ Gr%2Fp ]\n"
        "k%3Dx=v=w\n"
        "no equals sign\n"
        "dup=1\n"
        "dup=2\n"
        "[General]\n"
        "back=4\n";
    QTextStream s(&text);
    const QMap<QString, QString> m = parseIniText(s);
    QMap<QString, QString> expected;
    expected.insert(QStringLiteral(";not a comment"), QStringLiteral("2"));
    expected.insert(QStringLiteral("top"), QStringLiteral("spaced value"));
    expected.insert(QStringLiteral("stillTop"), QStringLiteral("3"));
    // The line is split at its first raw equals sign and the key is unescaped afterwards:
    // k%3Dx=v=w gives the key k=x and the value v=w. The other order would cut the key at k. The
    // group name is trimmed and unescaped as well.
    expected.insert(QStringLiteral("Gr/p/k=x"), QStringLiteral("v=w"));
    // When a key is repeated in a group, the last value wins.
    expected.insert(QStringLiteral("Gr/p/dup"), QStringLiteral("2"));
    expected.insert(QStringLiteral("back"), QStringLiteral("4"));
    // Comparing whole maps also catches entries that should have been skipped.
    QCOMPARE(m, expected);

    QMap<QString, QString> entries;
    entries.insert(QStringLiteral("b"), QStringLiteral("2"));
    entries.insert(QStringLiteral("A"), QStringLiteral("1"));
    QCOMPARE(writeIniGroup(QStringLiteral("G"), entries), QStringLiteral("\n[G]\nA=1\nb=2\n"));
}

void TestPasswordConfigFile::keyEscaping_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("escapeSlash");
    QTest::addColumn<QString>("escaped");
    QTest::newRow("unreserved") << "aZ09-._~" << false << "aZ09-._~";
    QTest::newRow("slash kept") << "a/b" << false << "a/b";
    QTest::newRow("slash escaped") << "a/b" << true << "a%2Fb";
    QTest::newRow("blank, equals, brackets") << "a b=[c]" << false << "a%20b%3D%5Bc%5D";
    QTest::newRow("percent") << "100%" << false << "100%25";
    // Escaping works on the UTF-8 bytes, so this single character becomes two escapes.
    QTest::newRow("utf-8") << QString::fromUtf8("\xc3\xa4") << false << "%C3%A4";
    // A line break in a key is escaped and can't split the line, unlike one in a value, which has
    // no escaped form and makes the writer leave the entry out.
    QTest::newRow("line feed") << "a\nb" << false << "a%0Ab";
}

void TestPasswordConfigFile::keyEscaping() {
    QFETCH(QString, text);
    QFETCH(bool, escapeSlash);
    QFETCH(QString, escaped);
    QCOMPARE(escapeIniKey(text, escapeSlash), escaped);
    // Unescaping needs no slash flag, since a/b and a%2Fb both give a/b. The percent sign is
    // itself escaped, which lets a text such as 100% come back unchanged.
    QCOMPARE(unescapeIniKey(escaped), text);
}

// The tests need no window system, so this main creates a QCoreApplication. The moc file is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestPasswordConfigFile)
#include "test_passwordconfigfile.moc"
