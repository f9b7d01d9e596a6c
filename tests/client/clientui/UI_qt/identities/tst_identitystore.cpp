// The identity store in the real secrets file: layout on disk, name
// encoding, the lookup rule, whole reads and writes, the first-start record,
// taking over the older per-name keys, and the export file's reader and
// writer.
#include <QtTest>

#include <sys/stat.h>

#include "foundation/singleton.h"
#include "foundation/uilog.h"
#include "identities/identitymanager.h"
#include "identities/identitymanager_exportfile.h"
#include "identities/identitymanager_seams.h"
#include "bookmarks/connectdialogsources.h"
#include "identitytestsupport.h"

using Record = IdentityManager::Record;
using identityexport::ReadResult;

// The store tests put records in place with writeStore() or, where writeStore() would alter the
// input, with raw QSettings calls, and then compare the getters or the raw text of the section.
// The export tests work on byte arrays and on files in m_dir and do not touch the store. Tests
// share one configuration file, so they rely on init() to start without records.
class IdentityStoreTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void namesRoundTrip_data();
    void namesRoundTrip();
    void goldenLayout();
    void byteArrayIdReadsBackAsText();
    void lookupRule();
    void noDefaultRecord();
    void bbcodeStrippedOnlyOnWholeReads();
    void emptySaveLeavesNothing();
    void unknownDefaultBecomesFirstEntry();
    void firstStartRecord_data();
    void firstStartRecord();
    void firstStartRecordNeverOverwritesRecords();
    void recordsOfACutFileKept();
    void unsavedStoreIsReported();
    void standInKeysAdopted();
    void seamsReadTheStore();
    void uniqueName_data();
    void uniqueName();

    void exportBytes();
    void exportRoundTripKeepsPercentNames();
    void exportFileIsOwnerOnly();
    void importHostile_data();
    void importHostile();
    void importFileLimits();
    void importFieldRules_data();
    void importFieldRules();

private:
    // Holds the configuration and the export files of the tests; QTemporaryDir removes the folder
    // when the test object is destroyed.
    QTemporaryDir m_dir;
};

void IdentityStoreTest::initTestCase() {
    QVERIFY(m_dir.isValid());
    identitytest::useFreshConfiguration(m_dir);
    QVERIFY(identitytest::initLibrary());
}

// Qt Test calls this before each test function and again before each data row, so records of one
// row cannot satisfy the checks of the next.
void IdentityStoreTest::init() { identitytest::clearIdentities(); }

void IdentityStoreTest::namesRoundTrip_data() {
    QTest::addColumn<QStringList>("names");
    QTest::newRow("blanks") << QStringList{QStringLiteral("My Work"), QStringLiteral(" lead")};
    // A literal "%41" is the hard case: if the percent sign were stored as it stands, decoding
    // would turn the name into "A".
    QTest::newRow("percent and slash") << QStringList{QStringLiteral("100%"), QStringLiteral("a/b"), QStringLiteral("%41")};
    QTest::newRow("non-ASCII") << QStringList{QStringLiteral("Zuhause ä"), QStringLiteral("Работа"), QStringLiteral("家")};
    // Names that differ in case alone are two records. A lookup that ignored case could answer
    // "0Videntity" for "home", where "1Videntity" is expected.
    QTest::newRow("case twins") << QStringList{QStringLiteral("Home"), QStringLiteral("home")};
}

void IdentityStoreTest::namesRoundTrip() {
    QFETCH(QStringList, names);
    QList<Record> records;
    // The index goes into the identity and the nickname, so a value taken from the wrong record
    // shows up in the comparison.
    for (int i = 0; i < names.size(); ++i)
        records.append({names[i], QStringLiteral("%1Videntity").arg(i), QStringLiteral("nick%1").arg(i), QString()});
    // The last name is the default because a missed lookup falls back to the default: with two
    // names, a miss on names[0] would return "1Videntity" instead of "0Videntity" and fail below.
    QString def = names.last();
    IdentityManager::writeStore(records, &def);
    QCOMPARE(IdentityManager::getIdentityList(), names);
    for (int i = 0; i < names.size(); ++i) {
        QCOMPARE(IdentityManager::getIdentity(names[i]), QStringLiteral("%1Videntity").arg(i));
        QCOMPARE(IdentityManager::getNickname(names[i]), QStringLiteral("nick%1").arg(i));
    }
    QCOMPARE(IdentityManager::getDefaultIdentityName(), names.last());
}

// Fixes the section byte for byte, so a change in key names, order or encoding fails here even if
// reader and writer still agree with each other.
void IdentityStoreTest::goldenLayout() {
    QString def = QStringLiteral("Büro 100%");
    IdentityManager::writeStore({{QStringLiteral("a/b c"), QStringLiteral("7Vone"), QStringLiteral("[b]Al[/b]"), QString()},
                                 {QStringLiteral("Büro 100%"), QStringLiteral("8Vtwo"), QStringLiteral("Bo"),
                                  QStringLiteral("bo-oh")}},
                                &def);
    // Array entries count from 1. The id is percent-encoded UTF-8 (ü becomes %C3%BC, a blank %20,
    // a slash %2F, a percent sign %25), while SelectedIdentity holds the plain name in raw UTF-8.
    // The nickname went in as "[b]Al[/b]" and is stored as "Al", so writeStore() strips the tags,
    // and an empty phonetic nickname still gets its line.
    const QByteArray expected =
        "[Identities]\n"
        "1/id=a%2Fb%20c\n"
        "1/identity=7Vone\n"
        "1/nickname=Al\n"
        "1/phoneticNickname=\n"
        "2/id=B%C3%BCro%20100%25\n"
        "2/identity=8Vtwo\n"
        "2/nickname=Bo\n"
        "2/phoneticNickname=bo-oh\n"
        "SelectedIdentity=B\xc3\xbcro 100%\n"
        "size=2\n";
    QCOMPARE(identitytest::identitiesSection(), expected);
}

void IdentityStoreTest::byteArrayIdReadsBackAsText() {
    // Left null on purpose: writeStore() replaces a default that matches no record by the first
    // entry's name, which the last check of this test reads back from def.
    QString def;
    IdentityManager::writeStore({{QStringLiteral("Ünï code"), QStringLiteral("1Vx"), QStringLiteral("nick"), QString()}}, &def);
    // A second reader of the file, as the next start would open it.
    QSettings other(PasswordConfigFile::filePath(), PasswordConfigFile::instance()->format());
    const QVariant id = other.value(QStringLiteral("Identities/1/id"));
    // The id read from the file is still the encoded form; decodeName() is the separate step that
    // turns it into the name.
    QCOMPARE(id.toString(), QStringLiteral("%C3%9Cn%C3%AF%20code"));
    QCOMPARE(IdentityManager::decodeName(id.toString()), QStringLiteral("Ünï code"));
    QCOMPARE(def, QStringLiteral("Ünï code"));
}

// A name must match exactly, case included. An empty or unmatched name lands on the default
// record, here Home, and the setters follow the same rule as the getters.
void IdentityStoreTest::lookupRule() {
    QString def = QStringLiteral("Home");
    IdentityManager::writeStore({{QStringLiteral("Work"), QStringLiteral("1Vwork"), QStringLiteral("worker"), QStringLiteral("wur")},
                                 {QStringLiteral("Home"), QStringLiteral("2Vhome"), QStringLiteral("homer"), QString()}},
                                &def);
    QCOMPARE(IdentityManager::getIdentity(QString()), QStringLiteral("2Vhome"));
    QCOMPARE(IdentityManager::getIdentity(QStringLiteral("work")), QStringLiteral("2Vhome"));  // case differs
    QCOMPARE(IdentityManager::getIdentity(QStringLiteral("Nobody")), QStringLiteral("2Vhome"));
    QCOMPARE(IdentityManager::getPhoneticNickname(QStringLiteral("Work")), QStringLiteral("wur"));
    const QString missing = IdentityManager::getPhoneticNickname(QStringLiteral("Home"));
    // A record without a phonetic nickname answers with an empty string that is not null, so a
    // caller that tells the two apart sees a value that is present but blank.
    QVERIFY(missing.isEmpty() && !missing.isNull());

    // "WORK" matches no record, so the write goes to the default, Home, and Work keeps its
    // nickname. The tags survive because setNickname() and getNickname() pass the text through
    // unchanged, unlike writeStore() and readStore().
    IdentityManager::setNickname(QStringLiteral("[i]new[/i]"), QStringLiteral("WORK"));
    QCOMPARE(IdentityManager::getNickname(QStringLiteral("Home")), QStringLiteral("[i]new[/i]"));
    QCOMPARE(IdentityManager::getNickname(QStringLiteral("Work")), QStringLiteral("worker"));
    IdentityManager::setIdentity(QStringLiteral("Work"), QStringLiteral("3Vwork"));
    QCOMPARE(IdentityManager::getIdentity(QStringLiteral("Work")), QStringLiteral("3Vwork"));
}

void IdentityStoreTest::noDefaultRecord() {
    // No "SelectedIdentity": the default is the translated word, which no
    // record bears here, so every getter answers empty and setters write
    // nothing.
    QSettings* s = PasswordConfigFile::settings();
    // Written through QSettings directly, since writeStore() would make the first entry the
    // default and this state could not arise. setArrayIndex(0) produces the keys under "1/".
    s->beginWriteArray(QStringLiteral("Identities"), 1);
    s->setArrayIndex(0);
    // A plain ASCII name without special characters is its own percent-encoded form, so it can be
    // stored without an encoding step.
    s->setValue(QStringLiteral("id"), QByteArray("Work"));
    s->setValue(QStringLiteral("identity"), QStringLiteral("1Vwork"));
    s->setValue(QStringLiteral("nickname"), QStringLiteral("worker"));
    s->endArray();
    s->sync();
    QCOMPARE(IdentityManager::getDefaultIdentityName(), IdentityManager::defaultWord());
    const QString none = IdentityManager::getIdentity(QStringLiteral("Nobody"));
    QVERIFY(none.isEmpty() && !none.isNull());
    // The empty name stands for the default, which has no record here. Falling back to the first
    // entry instead would turn Work's identity into "9Vother".
    IdentityManager::setIdentity(QString(), QStringLiteral("9Vother"));
    QCOMPARE(IdentityManager::getIdentity(QStringLiteral("Work")), QStringLiteral("1Vwork"));
}

void IdentityStoreTest::bbcodeStrippedOnlyOnWholeReads() {
    QSettings* s = PasswordConfigFile::settings();
    // The tags have to be put in with QSettings, because writeStore() strips them and readStore()
    // would then have nothing to remove. Neither record has an identity key, and reading goes on
    // without one.
    s->beginWriteArray(QStringLiteral("Identities"), 2);
    s->setArrayIndex(0);
    s->setValue(QStringLiteral("id"), QByteArray("A"));
    s->setValue(QStringLiteral("nickname"), QStringLiteral("[b]x[/b]"));
    s->setValue(QStringLiteral("phoneticNickname"), QStringLiteral("[u]ex[/u]"));
    s->setArrayIndex(1);
    s->setValue(QStringLiteral("id"), QByteArray("B"));
    s->setValue(QStringLiteral("nickname"), QString());
    s->endArray();
    s->sync();
    const IdentityManager::Store store = IdentityManager::readStore();
    QCOMPARE(store.records.size(), 2);
    QCOMPARE(store.records[0].nickname, QStringLiteral("x"));
    QCOMPARE(store.records[0].phoneticNickname, QStringLiteral("ex"));
    // A blank nickname is replaced on a whole read, so users of readStore() find a nickname in
    // this record although the file holds none.
    QCOMPARE(store.records[1].nickname, IdentityManager::fallbackNickname());
    // readStore() reports the missing default as an empty name, while getDefaultIdentityName()
    // answers with the translated word in the same state.
    QVERIFY(store.defaultName.isEmpty());
    // The single getter still returns the stored text with its tags, which also shows that
    // readStore() did not write its stripped values back.
    QCOMPARE(IdentityManager::getNickname(QStringLiteral("A")), QStringLiteral("[b]x[/b]"));
}

void IdentityStoreTest::emptySaveLeavesNothing() {
    QString def = QStringLiteral("A");
    IdentityManager::writeStore({{QStringLiteral("A"), QStringLiteral("1Va"), QStringLiteral("aaa"), QString()}}, &def);
    QVERIFY(!identitytest::identitiesSection().isEmpty());
    // The default still names the record that is about to go. With no entry left to take its
    // place, the name must not stay behind as a SelectedIdentity line.
    def = QStringLiteral("A");
    IdentityManager::writeStore({}, &def);
    QVERIFY(identitytest::identitiesSection().isEmpty());
    // Two outcomes pass: a file that cannot be opened, as when none exists, or a section without
    // the key. The second half is evaluated just when the file opens.
    QVERIFY(!QFile(PasswordConfigFile::filePath()).open(QIODevice::ReadOnly) ||
            !identitytest::identitiesSection().contains("SelectedIdentity"));
    QCOMPARE(IdentityManager::getDefaultIdentityName(), IdentityManager::defaultWord());
    QVERIFY(IdentityManager::getIdentityList().isEmpty());
}

// writeStore() takes the default by pointer and corrects it: "gone" matches neither record, so
// "First" is both stored and handed back. The caller's variable then agrees with the file.
void IdentityStoreTest::unknownDefaultBecomesFirstEntry() {
    QString def = QStringLiteral("gone");
    IdentityManager::writeStore({{QStringLiteral("First"), QStringLiteral("1Va"), QStringLiteral("aaa"), QString()},
                                 {QStringLiteral("Second"), QStringLiteral("2Vb"), QStringLiteral("bbb"), QString()}},
                                &def);
    QCOMPARE(def, QStringLiteral("First"));
    QCOMPARE(IdentityManager::getDefaultIdentityName(), QStringLiteral("First"));
}

void IdentityStoreTest::firstStartRecord_data() {
    QTest::addColumn<QString>("nickname");
    QTest::addColumn<QString>("stored");
    // A null nickname gets the built-in one, and tags are stripped before the record is stored.
    QTest::newRow("none") << QString() << QStringLiteral("VocameshUser");
    QTest::newRow("plain") << QStringLiteral("Alice") << QStringLiteral("Alice");
    QTest::newRow("bbcode") << QStringLiteral("[b]Alice[/b]") << QStringLiteral("Alice");
}

void IdentityStoreTest::firstStartRecord() {
    QFETCH(QString, nickname);
    QFETCH(QString, stored);
    IdentityManager::createDefaultIdentity(nickname);
    // The record is named by the translated default word and is the default as well, so the
    // lookups with an empty name below reach it.
    QCOMPARE(IdentityManager::getIdentityList(), QStringList{IdentityManager::defaultWord()});
    QCOMPARE(IdentityManager::getDefaultIdentityName(), IdentityManager::defaultWord());
    QCOMPARE(IdentityManager::getNickname(QString()), stored);
    // A readable uid shows that a real identity was created and stored, not just any non-empty
    // text.
    QVERIFY(!identitytest::uidOf(IdentityManager::getIdentity(QString())).isEmpty());
}

void IdentityStoreTest::firstStartRecordNeverOverwritesRecords() {
    QString def = QStringLiteral("A");
    const QList<Record> records{{QStringLiteral("A"), QStringLiteral("1Va"), QStringLiteral("aaa"), QString()},
                                {QStringLiteral("B"), QStringLiteral("2Vb"), QStringLiteral("bbb"), QString()}};
    IdentityManager::writeStore(records, &def);
    // The raw section is kept for comparison because equal names alone would not reveal a changed
    // identity, nickname or default.
    const QByteArray before = identitytest::identitiesSection();
    QList<std::pair<int, QString>> lines;
    uilog::setObserverForTesting([&](int level, const QString& text, const QString&) { lines.append({level, text}); });
    IdentityManager::createDefaultIdentity(QStringLiteral("x"));
    // The observer holds a reference to lines, so it is taken off before the checks, which leave
    // the function on failure.
    uilog::setObserverForTesting({});
    QCOMPARE(identitytest::identitiesSection(), before);
    QCOMPARE(IdentityManager::getIdentityList(), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    QCOMPARE(lines.size(), 1);
    QCOMPARE(lines[0].first, 1);  // ERROR: the program goes on
    // The one line logged must be the failed precondition that the list is empty. Creating a
    // default identity with records present is treated as a caller's mistake: it is reported and
    // nothing is written.
    QVERIFY2(uilog::isAssertionLineOf(lines[0].second, QStringLiteral("getIdentityList().isEmpty()"),
                                      QStringLiteral("client/clientui/UI_qt/identities/identitymanager")),
             qPrintable(lines[0].second));
}

void IdentityStoreTest::recordsOfACutFileKept() {
    QString def = QStringLiteral("Work");
    IdentityManager::writeStore({{QStringLiteral("Work"), QStringLiteral("1Vwork"), QStringLiteral("worker"), QString()},
                                 {QStringLiteral("Home"), QStringLiteral("2Vhome"), QStringLiteral("homer"), QString()}},
                                &def);
    // The file broken off after the records, as a crash or a full disk
    // leaves it: the default's name and the count behind them are gone.
    QFile file(PasswordConfigFile::filePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    file.close();
    // The search includes the line break before the key, so cut is the position of that break, and
    // -1 if the key is missing.
    const qsizetype cut = bytes.indexOf("\nSelectedIdentity=");
    QVERIFY(cut > 0);
    // Keeps the line break and the five letters "Selec", which leaves a broken key without an
    // equals sign as the last line. The size line follows SelectedIdentity in the file, so it is
    // cut off too.
    bytes.truncate(cut + 6);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
    file.close();
    PasswordConfigFile::settings()->sync();  // read again, as by the next start

    QList<std::pair<int, QString>> lines;
    uilog::setObserverForTesting([&](int level, const QString& text, const QString&) { lines.append({level, text}); });
    // With no size line, the list has to be recovered from the numbered keys. The lookup after it
    // runs on the recovered state.
    const QStringList names = IdentityManager::getIdentityList();
    QCOMPARE(IdentityManager::getIdentity(QStringLiteral("Home")), QStringLiteral("2Vhome"));
    uilog::setObserverForTesting({});
    // An empty list would have the next connection make a new default
    // identity over the first record.
    QCOMPARE(names, (QStringList{QStringLiteral("Work"), QStringLiteral("Home")}));
    QCOMPARE(IdentityManager::getNickname(QStringLiteral("Work")), QStringLiteral("worker"));
    // The count is back in the section, so the recovery is kept and not worked out anew on later
    // reads.
    QVERIFY(identitytest::identitiesSection().endsWith("\nsize=2\n"));
    // Several reads took place while the observer was on, but the first one mended the store, so a
    // single warning is expected.
    QCOMPARE(lines.size(), 1);
    QCOMPARE(lines[0].first, 2);  // WARNING
}

void IdentityStoreTest::unsavedStoreIsReported() {
    // A folder where the secrets file should be: nothing can be written.
    const QString path = PasswordConfigFile::filePath();
    QTemporaryDir other;
    const QString blocked = other.filePath(QStringLiteral("secrets.conf"));
    QVERIFY(QDir().mkdir(blocked));
    // The singletons go first so that the next use of the configuration opens the blocked path
    // rather than an object made for the old one. The same two calls in the same order restore the
    // old path for the tests that follow.
    SingletonBase::destroyAll();
    PasswordConfigFile::setFilePathForTesting(blocked);
    QList<std::pair<int, QString>> lines;
    uilog::setObserverForTesting([&](int level, const QString& text, const QString&) { lines.append({level, text}); });
    IdentityManager::createDefaultIdentity(QStringLiteral("Alice"));  // as the first connection does
    uilog::setObserverForTesting({});
    SingletonBase::destroyAll();
    PasswordConfigFile::setFilePathForTesting(path);
    QCOMPARE(lines.size(), 1);
    QCOMPARE(lines[0].first, 1);  // ERROR
    // The message has to name the file, so that a user can tell which path could not be written.
    QVERIFY2(lines[0].second.contains(blocked), qPrintable(lines[0].second));
}

// In the older layout a key directly under Identities is the name and its value the identity, with
// no array, nickname or default. The first read turns such keys into numbered records.
void IdentityStoreTest::standInKeysAdopted() {
    const QString identity = identitytest::newIdentity();
    const QString uid = identitytest::uidOf(identity);
    QVERIFY(!uid.isEmpty());
    QSettings* s = PasswordConfigFile::settings();
    s->setValue(QStringLiteral("Identities/Default"), identity);
    s->setValue(QStringLiteral("Identities/Other"), QStringLiteral("5Vother"));
    s->sync();

    QCOMPARE(IdentityManager::getIdentityList(), (QStringList{QStringLiteral("Default"), QStringLiteral("Other")}));
    QCOMPARE(IdentityManager::getDefaultIdentityName(), QStringLiteral("Default"));
    // The empty name goes through the default, so this checks both that Default was chosen and
    // that its identity came across intact.
    QCOMPARE(identitytest::uidOf(IdentityManager::getIdentity(QString())), uid);
    // The older keys carry no nickname, so the adopted record gets the built-in one.
    QCOMPARE(IdentityManager::getNickname(QStringLiteral("Other")), QStringLiteral("VocameshUser"));
    const QByteArray section = identitytest::identitiesSection();
    // The leading line break ties the match to the start of a line, so a key is found but the same
    // word inside a value is not.
    QVERIFY2(!section.contains("\nDefault=") && !section.contains("\nOther="), section.constData());
    // Old keys left in place could be adopted again on this second read and give more than two
    // entries.
    QCOMPARE(IdentityManager::getIdentityList().size(), 2);  // taken over once
}

void IdentityStoreTest::seamsReadTheStore() {
    QString def = QStringLiteral("Home");
    IdentityManager::writeStore({{QStringLiteral("Work"), QStringLiteral("1Vwork"), QStringLiteral("worker"), QStringLiteral("wur")},
                                 {QStringLiteral("Home"), QStringLiteral("2Vhome"), QStringLiteral("homer"), QStringLiteral("ho")}},
                                &def);
    // Installed before the dialog sources are asked. The checks below expect the same answers from
    // them as from IdentityManager itself.
    MainWindowSeams::current().identities = std::make_shared<StoreIdentitySeam>();
    const ConnectDialogSources& sources = ConnectDialogSources::current();
    QCOMPARE(sources.identityList(), (QStringList{QStringLiteral("Work"), QStringLiteral("Home")}));
    QCOMPARE(sources.defaultIdentityName(), QStringLiteral("Home"));
    QCOMPARE(sources.phoneticNickname(QStringLiteral("Work")), QStringLiteral("wur"));
    // A null name here and the empty but non-null names further down must both reach the default
    // record.
    QCOMPARE(sources.nickname(QString()), QStringLiteral("homer"));
    // The wizard's nickname with an empty name lands on the default.
    MainWindowSeams::current().identities->setNickname(QStringLiteral("wizard"), QString(""));
    QCOMPARE(IdentityManager::getNickname(QStringLiteral("Home")), QStringLiteral("wizard"));
    // The seam is shared by the whole process, so it is taken out again before other tests run.
    MainWindowSeams::current().identities.reset();

    // The second adapter is used directly, without being installed: its reads follow the default
    // rule and its writes reach the same store.
    StoreSvIdentities tab;
    QCOMPARE(tab.getIdentity(QString("")), QStringLiteral("2Vhome"));
    tab.setIdentity(QStringLiteral("Work"), QStringLiteral("3Vwork"));
    QCOMPARE(IdentityManager::getIdentity(QStringLiteral("Work")), QStringLiteral("3Vwork"));
}

void IdentityStoreTest::uniqueName_data() {
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("expected");
    const QString base = QStringLiteral("New identity");
    QTest::newRow("free") << QStringList{QStringLiteral("Other")} << base;
    QTest::newRow("taken") << QStringList{base} << base + QStringLiteral("_1");
    QTest::newRow("two taken") << QStringList{base, base + QStringLiteral("_1")} << base + QStringLiteral("_2");
    // Counting entries that begin with the base would give _1 again here.
    QTest::newRow("only suffix") << QStringList{base, base + QStringLiteral("_1"), QStringLiteral("New identity x")}
                                 << base + QStringLiteral("_2");
    // The suffix is tried only when the base itself is taken; here the base is free, so "_1" being
    // in use does not matter.
    QTest::newRow("suffix alone") << QStringList{base + QStringLiteral("_1")} << base;
    // Unlike the lookup, this comparison ignores case: "NEW IDENTITY" takes the base and "new
    // identity_1" takes the first suffix, which leaves "_2".
    QTest::newRow("case") << QStringList{QStringLiteral("NEW IDENTITY"), QStringLiteral("new identity_1")}
                          << base + QStringLiteral("_2");
}

void IdentityStoreTest::uniqueName() {
    QFETCH(QStringList, names);
    QFETCH(QString, expected);
    QCOMPARE(IdentityManager::uniqueName(QStringLiteral("New identity"), names), expected);
}

void IdentityStoreTest::exportBytes() {
    const identityexport::Contents c{QStringLiteral("Mé 100%"), QStringLiteral("12Vabc+/="),
                                     QStringLiteral("@nick, \"q\"")};
    // The id is percent-encoded (é is %C3%A9). The other two values are quoted, since one holds an
    // equals sign and the other a comma, and quotes inside are escaped. A leading at sign is
    // doubled because in the QSettings INI form a single one introduces a typed value such as
    // @ByteArray(...).
    QCOMPARE(identityexport::format(c), QByteArray("[Identity]\n"
                                                   "id=M%C3%A9%20100%25\n"
                                                   "identity=\"12Vabc+/=\"\n"
                                                   "nickname=\"@@nick, \\\"q\\\"\"\n"));
}

void IdentityStoreTest::exportRoundTripKeepsPercentNames() {
    // A control character followed by digits must not merge with them.
    const QString controls = QStringLiteral("a") + QChar(0) + QStringLiteral("101") + QChar(0x0e) + QStringLiteral("e");
    for (const identityexport::Contents& c :
         {identityexport::Contents{QStringLiteral("%41 b\\c"), QStringLiteral("12Vabc"), QStringLiteral(" x; y ")},
          identityexport::Contents{controls, QStringLiteral("12Vabc"), controls}}) {
        identityexport::Contents back;
        QCOMPARE(identityexport::parse(identityexport::format(c), &back), ReadResult::Ok);
        QCOMPARE(back.name, c.name);
        QCOMPARE(back.identity, c.identity);
        QCOMPARE(back.nickname, c.nickname);
    }
    identityexport::Contents back;
    // What QSettings' own INI writer makes reads back alike.
    const QString path = m_dir.filePath(QStringLiteral("qsettings.ini"));
    {
        // The inner block matters: QSettings writes its pending values when it is destroyed, so
        // the file is complete before readFile() opens it.
        QSettings w(path, QSettings::IniFormat);
        w.setValue(QStringLiteral("Identity/id"), QStringLiteral("plain"));
        w.setValue(QStringLiteral("Identity/identity"), QStringLiteral("1Vx=y"));
        w.setValue(QStringLiteral("Identity/nickname"), QStringLiteral("@a, \"b\"\tc"));
    }
    QCOMPARE(identityexport::readFile(path, &back), ReadResult::Ok);
    QCOMPARE(back.name, QStringLiteral("plain"));
    QCOMPARE(back.identity, QStringLiteral("1Vx=y"));
    QCOMPARE(back.nickname, QStringLiteral("@a, \"b\"\tc"));
}

void IdentityStoreTest::exportFileIsOwnerOnly() {
    const QString path = m_dir.filePath(QStringLiteral("export.ini"));
    // With this mask a newly created file would normally be readable by group and others (0644),
    // so mode 0600 at the end has to come from writeFile() itself and not from the tester's
    // environment.
    const mode_t old = umask(022);
    QFile::remove(path);
    QVERIFY(identityexport::writeFile(path, {QStringLiteral("n"), QStringLiteral("1Vx"), QStringLiteral("nick")}));
    // Written again over an existing file of another mode.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    QVERIFY(identityexport::writeFile(path, {QStringLiteral("n"), QStringLiteral("2Vx"), QStringLiteral("nick")}));
    umask(old);
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
    // The mask drops the file type bits, which st_mode holds besides the permissions.
    QCOMPARE(int(st.st_mode & 0777), 0600);
    // Looks for temporary files beside the target that were not renamed or removed. QDir::Hidden
    // is needed because names with a leading dot are otherwise left out of the listing.
    const QStringList left = QDir(m_dir.path()).entryList({QStringLiteral(".export.ini*")}, QDir::Hidden | QDir::Files);
    QVERIFY2(left.isEmpty(), qPrintable(left.join(QLatin1Char(' '))));
}

// The name and nickname columns count only for rows whose result is Ok. The first three rows lack
// an [Identity] group, and keys outside that group are not picked up.
void IdentityStoreTest::importHostile_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("nickname");
    const int ok = int(ReadResult::Ok);
    QTest::newRow("empty") << QByteArray() << int(ReadResult::NoIdentity) << QString() << QString();
    QTest::newRow("no group") << QByteArray("id=a\nidentity=1Vx\n") << int(ReadResult::NoIdentity) << QString() << QString();
    QTest::newRow("other group") << QByteArray("[Other]\nid=a\nidentity=1Vx\n") << int(ReadResult::NoIdentity)
                                 << QString() << QString();
    // A typed value is refused outright instead of being decoded: the text of an import file must
    // not make the reader build an image or another object.
    QTest::newRow("variant image") << QByteArray("[Identity]\nid=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\x6QImage)\nidentity=1Vx\n")
                                   << int(ReadResult::RefusedValue) << QString() << QString();
    QTest::newRow("byte array") << QByteArray("[Identity]\nid=a\nidentity=@ByteArray(1Vx)\n")
                                << int(ReadResult::RefusedValue) << QString() << QString();
    QTest::newRow("doubled at") << QByteArray("[Identity]\nid=a\nidentity=1Vx\nnickname=@@n\n") << ok
                                << QStringLiteral("a") << QStringLiteral("@n");
    // Percent signs that do not start a valid two-digit code stay as they are, so a damaged name
    // is kept and not rejected.
    QTest::newRow("bad percent") << QByteArray("[Identity]\nid=%zz%4\nidentity=1Vx\n") << ok << QStringLiteral("%zz%4")
                                 << QString();
    // The decoded name has three characters with a null in the middle, so it must not be cut to
    // "a" as a C string would be.
    QTest::newRow("percent nul") << QByteArray("[Identity]\nid=a%00b\nidentity=1Vx\n") << ok
                                 << QStringLiteral("a") + QChar(0) + QStringLiteral("b") << QString();
    // The bytes FF and FE do not occur in UTF-8, so the input is reported as not being text.
    QTest::newRow("invalid UTF-8") << QByteArray("[Identity]\nid=\xff\xfe\nidentity=1Vx\n") << int(ReadResult::NotText)
                                   << QString() << QString();
    // parse() decodes line breaks and keeps them; removing them is left to applyFieldRules(),
    // which importFieldRules() covers.
    QTest::newRow("escaped line break") << QByteArray("[Identity]\nid=a\\nb\nidentity=1Vx\nnickname=\"x\\r\\ny\"\n")
                                        << ok << QStringLiteral("a\nb") << QStringLiteral("x\r\ny");
    // The later of two equal keys wins.
    QTest::newRow("repeated key") << QByteArray("[Identity]\nid=a\nid=b\nidentity=1Vx\n") << ok << QStringLiteral("b")
                                  << QString();
    // A backslash at the end of a line stays part of the value and does not join the next line, so
    // the identity key is still found. A \x without digits does not fail the parse either.
    QTest::newRow("unterminated escape") << QByteArray("[Identity]\nid=a\\\nidentity=1Vx\\x\n") << ok
                                         << QStringLiteral("a\\") << QString();
}

void IdentityStoreTest::importHostile() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, result);
    QFETCH(QString, name);
    QFETCH(QString, nickname);
    identityexport::Contents c;
    QCOMPARE(int(identityexport::parse(bytes, &c)), result);
    // For a refused input the result code is the whole contract; the contents are not looked at.
    if (result != int(ReadResult::Ok)) return;
    QCOMPARE(c.name, name);
    QCOMPARE(c.nickname, nickname);
}

void IdentityStoreTest::importFileLimits() {
    identityexport::Contents c;
    const QString big = m_dir.filePath(QStringLiteral("big.ini"));
    {
        QFile f(big);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[Identity]\nid=a\nidentity=1V");
        // Together with the 27 bytes before it, this makes 10485787 bytes, just over 10 MiB. The
        // block closes the file, and so flushes it, before it is read.
        f.write(QByteArray(10 * 1024 * 1024, 'A'));
    }
    QCOMPARE(identityexport::readFile(big, &c), ReadResult::TooLarge);
    // A missing file gets its own result, so the user can be told something other than that the
    // file is too large.
    QCOMPARE(identityexport::readFile(m_dir.filePath(QStringLiteral("missing.ini")), &c), ReadResult::Unreadable);
}

void IdentityStoreTest::importFieldRules_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("nickname");
    // 0xDDDD is the second half of a surrogate pair; without a first half before it, it is no
    // complete character.
    const QString lone(QChar(0xDDDD));
    // %0A is a line feed and %E2%80%A8 the Unicode line separator U+2028. Both are dropped, not
    // replaced by a blank, so a, b and c close up to "abc".
    QTest::newRow("breaks and separators") << QByteArray("[Identity]\nid=a%0Ab%E2%80%A8c\nnickname=\"x\\r\\ny\"\n")
                                           << QStringLiteral("abc") << QStringLiteral("xy");
    // Found by the fuzzer: a "\\x" escape makes a lone surrogate, and the
    // line break after it survived the field rules.
    QTest::newRow("lone surrogate") << QByteArray("[Identity]\nid=n\nnickname=\\xDDDDq\rz\n") << QStringLiteral("n")
                                    << lone + QStringLiteral("qz");
    // Both values consist of one escaped line break. They become empty when it is removed, so the
    // fallbacks have to be applied after the stripping and not before.
    QTest::newRow("empty fields") << QByteArray("[Identity]\nid=\\n\nnickname=\\r\n") << QStringLiteral("New identity")
                                  << QStringLiteral("VocameshUser");
    // 40 letters are cut to 30. The nickname key is missing altogether and gets the same fallback
    // as an empty one.
    QTest::newRow("cut to 30") << QByteArray("[Identity]\nid=") + QByteArray(40, 'a') + "\n" << QString(30, QLatin1Char('a'))
                               << QStringLiteral("VocameshUser");
}

void IdentityStoreTest::importFieldRules() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);
    QFETCH(QString, nickname);
    identityexport::Contents c;
    // These inputs have no identity key and still parse as Ok, so that result alone does not
    // promise an identity.
    QCOMPARE(identityexport::parse(bytes, &c), ReadResult::Ok);
    // Changes the contents in place. The two texts are the fallbacks for an empty name and an
    // empty nickname.
    identityexport::applyFieldRules(&c, QStringLiteral("New identity"), QStringLiteral("VocameshUser"));
    QCOMPARE(c.name, name);
    QCOMPARE(c.nickname, nickname);
}

QTEST_MAIN(IdentityStoreTest)
#include "tst_identitystore.moc"
