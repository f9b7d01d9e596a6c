// The stored profiles and the profile list, on a real settings file: how the
// names are listed, unique names, the list's rows, copying (hotkey events get
// identifiers of their own, a capture profile keeps its speech record),
// renaming (the default follows; names the list cannot give back are
// refused), deleting (a question only with unapplied edits) and the
// question about unapplied edits when another profile is chosen.

#include <QAbstractItemModelTester>
#include <QListWidget>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include "foundation/settings/settingsdatabase.h"
#include "foundation/uilog.h"
#include "hotkeys/hotkeyprofilenames.h"
#include "widgets/dialogprompts.h"
#include "widgets/profilemanager.h"

namespace {

// Replaces the message boxes while it is installed through DialogPrompts::setCurrent, so the tests
// run without anyone clicking. Questions take their answers from a queue the test fills
// beforehand. What was asked or warned is kept as "title|text", which lets one comparison check
// both parts.
class Prompts : public DialogPrompts {
public:
    QMessageBox::StandardButton question(QWidget*, const QString& title, const QString& text,
                                         QMessageBox::StandardButtons, QMessageBox::StandardButton defaultButton)
        const override {
        asked.append(title + QLatin1Char('|') + text);
        defaults.append(defaultButton);
        // Answers are used up front to back, one per question. An empty queue gives NoButton
        // instead of failing inside takeFirst, so an unexpected question shows up later in the
        // size of asked.
        return answers.isEmpty() ? QMessageBox::NoButton : answers.takeFirst();
    }
    void warning(QWidget*, const QString& title, const QString& text) const override {
        warnings.append(title + QLatin1Char('|') + text);
    }
    // Mutable because both overrides are const yet have to consume answers and record calls.
    mutable QList<QMessageBox::StandardButton> answers;
    mutable QStringList asked;
    mutable QList<QMessageBox::StandardButton> defaults;
    mutable QStringList warnings;
};

SettingsDatabase* db() { return SettingsDatabase::instance(); }

// The key naming a default profile lives in the same table as the profiles, so this removes it too
// and the next test starts without a default.
void clearTable(const QString& table) {
    for (const QString& key : db()->getKeys(table)) db()->remove(table, key);
}

// kind + "/" + name for every name, and the default.
void storeProfiles(const QString& kind, const QStringList& names, const QString& defaultName) {
    // Hotkey profiles have a table of their own; the other kinds used here share "Profiles" and
    // are told apart by the key's prefix. For example Capture with "beta" becomes the key
    // "Capture/beta" in "Profiles".
    const QString table = kind == QLatin1String("Hotkeys") ? kind : QStringLiteral("Profiles");
    for (const QString& name : names) db()->setValue(table, kind + QLatin1Char('/') + name, QStringLiteral("x=1"));
    // Tests for null, not for empty: QString() leaves the default key out altogether, while ""
    // would store a default with an empty name. For Capture the key is "DefaultCaptureProfile".
    if (!defaultName.isNull()) db()->setValue(table, QStringLiteral("Default") + kind + QStringLiteral("Profile"), defaultName);
}

// A page's part: writes and loads under the list's current profile.
struct PageDouble : QObject {
    // Connects to the list with this object as the context, so the connections end with it. The
    // tests declare it after the list; it is therefore destroyed first and m_list stays valid for
    // as long as the handlers can run.
    explicit PageDouble(ProfileManager* list) : m_list(list) {
        // The signal carries no name, so the list's current profile is read at the moment of the
        // signal. That makes the order testable: an apply raised after the switch would record the
        // new profile instead of the one being left.
        connect(list, &ProfileManager::applyForm, this, [this] { applied.append(m_list->currentProfile()); });
        connect(list, &ProfileManager::restoreForm, this, [this] { restored.append(m_list->currentProfile()); });
        // The list only asks for a profile with default settings; the record itself is written
        // here. The value "new=1" differs from the "x=1" of storeProfiles, so a test can tell who
        // wrote it.
        connect(list, &ProfileManager::createProfileWithDefaultSettings, this,
                [](const QString& name) { db()->setAll("Profiles", "Capture/" + name, QStringLiteral("new=1")); });
        // Each entry joins the deleted name, "+" if its key is still stored or "-" if not, and the
        // profile loaded last. "Old+Default" thus means that Old's key was still there and Default
        // had already been loaded.
        connect(list, &ProfileManager::deleteProfile, this, [this](const QString& name) {
            // The neighbour is loaded first, the keys still there.
            deletedWhileStored.append(name + (db()->exists("Profiles", "Capture/" + name) ? "+" : "-") +
                                      (restored.isEmpty() ? QString() : restored.last()));
        });
    }
    ProfileManager* m_list;
    QStringList applied, restored, deletedWhileStored;
};

}  // namespace

// QtTest calls init() before every test function and again before every data row, so each row
// starts with empty tables and cleared records. The settings database, the prompts and the log
// observer are set up once and shared by the whole run.
class ProfileManagerTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void names_data();
    void names();
    void uniqueName_data();
    void uniqueName();
    void defaultAndSaveForm();
    void listRows();
    void addWithDefaults();
    void addRefusesUnlistableNames_data();
    void addRefusesUnlistableNames();
    void copyHotkeyProfile();
    void copyCaptureProfile();
    void renameMovesDefaultAndKeys();
    void renameRefused_data();
    void renameRefused();
    void deleteAsksOnlyWithEdits_data();
    void deleteAsksOnlyWithEdits();
    void switchWithEdits_data();
    void switchWithEdits();
    void tenThousandProfiles();

private:
    // Holds the settings file and is deleted with the test object, which happens after
    // cleanupTestCase() has destroyed the database.
    QTemporaryDir m_config;
    Prompts m_prompts;
    // One entry per logged message, the level as a number, a blank and then the text, so a pattern
    // can ask for both at once.
    QStringList m_log;
};

void ProfileManagerTest::initTestCase() {
    // Has to come before the first db() call, on the next line, so that the database is opened in
    // the temporary directory and not on the user's own settings.
    qputenv("VMX_CONFIG_DIR", QFile::encodeName(m_config.path() + QLatin1Char('/')));
    // A failure in initTestCase makes QtTest skip the test functions, so nothing runs against a
    // database that did not open.
    QVERIFY(db()->database().isOpen());
    DialogPrompts::setCurrent(&m_prompts);
    // The observer captures this object, and the prompts are registered by address just above;
    // cleanupTestCase() takes both back before the object goes away.
    uilog::setObserverForTesting([this](int level, const QString& text, const QString&) {
        m_log.append(QString::number(level) + QLatin1Char(' ') + text);
    });
    HotkeyProfileNames::installProfileHooks();
}

// Undoes what a test may leave behind: stored profiles, unused answers, recorded prompts and log
// lines.
void ProfileManagerTest::init() {
    clearTable("Profiles");
    clearTable("Hotkeys");
    m_prompts.answers.clear();
    m_prompts.asked.clear();
    m_prompts.defaults.clear();
    m_prompts.warnings.clear();
    // Cleared after the tables, so a message logged while keys are being removed is not counted
    // for the coming test.
    m_log.clear();
    // An empty function drops the prompt the previous test installed; otherwise its lambda would
    // go on answering for later tests.
    ProfileManager::setCreateProfilePrompt({});
}

// The observer and the prompts go first, so nothing logged or asked while the database closes
// reaches this object.
void ProfileManagerTest::cleanupTestCase() {
    uilog::setObserverForTesting({});
    DialogPrompts::setCurrent(nullptr);
    SettingsDatabase::destroy();
}

// Each row gives the profiles to store, the default to name and the exact list expected back,
// order included.
void ProfileManagerTest::names_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QString>("defaultName");  // null: no default key
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("warned");
    QTest::newRow("default first, the rest without regard to case")
        << "Capture" << QStringList{"beta", "Alpha", "Default"} << "Default" << QStringList{"Default", "Alpha", "beta"}
        << false;
    QTest::newRow("hotkey profiles in their own table")
        << "Hotkeys" << QStringList{"Zed", "alpha"} << "Zed" << QStringList{"Zed", "alpha"} << false;
    // Only one of two names differing in case is listed; the default's own
    // is the one kept, whichever comes first.
    QTest::newRow("Music and music, default Music") << "Playback" << QStringList{"Music", "music"} << "Music"
                                                    << QStringList{"Music"} << false;
    QTest::newRow("Music and music, default music") << "Playback" << QStringList{"Music", "music"} << "music"
                                                    << QStringList{"music"} << false;
    QTest::newRow("music and Music, default Music") << "Playback" << QStringList{"music", "Music"} << "Music"
                                                    << QStringList{"Music"} << false;
    // Speech records are stored beside the profiles as "Capture/<name>/PreProcessing", so names
    // are filtered by that ending. The filter looks at the ending alone, without the slash, which
    // is why "VoicePreProcessing" disappears too.
    QTest::newRow("a name ending PreProcessing is never listed")
        << "Capture" << QStringList{"Default", "VoicePreProcessing", "Default/PreProcessing"} << "Default"
        << QStringList{"Default"} << false;
    // The result is a list holding one empty string, not an empty list; a caller that takes the
    // first name still finds an entry.
    QTest::newRow("nothing stored, no default: one empty name")
        << "Capture" << QStringList{} << QString() << QStringList{QString()} << false;
    // A default without a stored record is still listed when there is nothing else to show. In the
    // "Gone" row other profiles exist, and there the missing default is left out.
    QTest::newRow("nothing stored: the default alone") << "Capture" << QStringList{} << "Default"
                                                       << QStringList{"Default"} << false;
    // A default naming a profile that is gone must not hide the others.
    QTest::newRow("default not stored: the names and a warning")
        << "Playback" << QStringList{"b", "A"} << "Gone" << QStringList{"A", "b"} << true;
    // Differs from the row with nothing stored and no default: here profiles exist, yet the list
    // comes back with no entries at all.
    QTest::newRow("profiles without a default key: none until start-up sets one")
        << "Playback" << QStringList{"b", "A"} << QString() << QStringList{} << false;
}

void ProfileManagerTest::names() {
    QFETCH(QString, kind);
    QFETCH(QStringList, stored);
    QFETCH(QString, defaultName);
    QFETCH(QStringList, expected);
    QFETCH(bool, warned);
    storeProfiles(kind, stored, defaultName);
    QCOMPARE(ProfileManager::getProfileNames(kind), expected);
    // The pattern is anchored at both ends of an entry, so the leading "2 " checks the level and
    // the rest the complete text, with the default named "Gone".
    const bool sawWarning = !m_log.filter(QRegularExpression("^2 Default .* profile \"Gone\" is not stored$")).isEmpty();
    QCOMPARE(sawWarning, warned);
}

void ProfileManagerTest::uniqueName_data() {
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    // A number is appended to the wanted name and counted up from 1 until it is free: Default is
    // taken, Default1 is taken, Default2 is the result.
    QTest::newRow("Default and Default1 stored") << QStringList{"Default", "Default1"} << "Default" << "Default2";
    QTest::newRow("nothing stored") << QStringList{} << "Default" << "Default";
    // The line feed goes before the comparison. "Def\nault" becomes "Default", which is stored, so
    // the answer is "Default1"; compared as given, it would have looked free.
    QTest::newRow("line feeds removed") << QStringList{"Default"} << "Def\nault" << "Default1";
}

void ProfileManagerTest::uniqueName() {
    QFETCH(QStringList, stored);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    // Stored profiles without a default key are listed as none, so the first stored name is made
    // the default. With nothing stored the null string leaves the key out.
    storeProfiles("Capture", stored, stored.isEmpty() ? QString() : stored.first());
    QCOMPARE(ProfileManager::getUniqueProfileName("Capture", name), expected);
}

void ProfileManagerTest::defaultAndSaveForm() {
    // A value set beforehand shows that readDefaultProfile clears the string when there is no
    // default key, instead of leaving the caller's old text beside the false result.
    QString name = "untouched";
    QVERIFY(!ProfileManager::readDefaultProfile("Capture", &name));
    QCOMPARE(name, QString());
    QCOMPARE(ProfileManager::getDefaultProfile("Capture"), QString());
    // The name is cleaned on the way into the store, so "My\nMic" is written and read back as
    // "MyMic".
    ProfileManager::setDefaultProfile("Capture", "My\nMic");
    QCOMPARE(db()->getValue("Profiles", "DefaultCaptureProfile").toString(), QStringLiteral("MyMic"));
    QVERIFY(ProfileManager::readDefaultProfile("Capture", &name));
    QCOMPARE(name, QStringLiteral("MyMic"));
    // The default key follows the kind's table: for Hotkeys it is written to "Hotkeys", not to
    // "Profiles".
    ProfileManager::setDefaultProfile("Hotkeys", "Keys");
    QCOMPARE(db()->getValue("Hotkeys", "DefaultHotkeysProfile").toString(), QStringLiteral("Keys"));
    // Sorting also merges names that differ only in case. "b" and "B" count as one and a single
    // entry remains, here "B", so three names become two.
    QStringList list{"b", "B", "a"};
    ProfileManager::sortCaseInsensitive(list);
    QCOMPARE(list, (QStringList{"a", "B"}));
}

void ProfileManagerTest::listRows() {
    storeProfiles("Capture", {"beta", "Alpha", "Default"}, "Default");
    ProfileManager list;
    // Watches the list's model for as long as it lives and fails the test if rows are inserted,
    // removed or changed inconsistently.
    QAbstractItemModelTester tester(list.listWidget()->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Connected before setProfiles(), because filling the list already selects the default and
    // asks the page to load it; a later connection would miss that first load.
    PageDouble page(&list);
    QCOMPARE(list.currentProfile(), QString());  // no kind yet
    list.setProfiles("Capture");
    QCOMPARE(list.count(), 3);
    QCOMPARE(list.item(0)->text(), QStringLiteral("Default"));
    QCOMPARE(list.item(1)->text(), QStringLiteral("Alpha"));
    QCOMPARE(list.item(2)->text(), QStringLiteral("beta"));
    // Bold type marks the default profile in the list.
    QVERIFY(list.item(0)->font().bold());
    QCOMPARE(list.item(0)->font().weight(), QFont::Bold);
    QVERIFY(!list.item(1)->font().bold());
    QCOMPARE(list.item(1)->data(Qt::AccessibleTextRole).toString(), QStringLiteral("Capture profile Alpha"));
    QVERIFY(list.item(2)->flags() & Qt::ItemIsEditable);
    QCOMPARE(list.currentProfile(), QStringLiteral("Default"));
    // The whole list equals one entry, so filling three rows loads the form once and not once per
    // row.
    QCOMPARE(page.restored, QStringList{"Default"});
    // The default is current after filling, and the default cannot be deleted; the button is
    // enabled again below when "beta" is chosen.
    QVERIFY(!list.deleteButton()->isEnabled());
    QCOMPARE(list.deleteButton()->toolTip(), QStringLiteral("Remove profile"));
    QCOMPARE(list.addButton()->toolTip(), QStringLiteral("Add profile"));
    QCOMPARE(list.listWidget()->selectionMode(), QAbstractItemView::SingleSelection);

    list.setCurrentRow(2);
    QCOMPARE(page.restored.last(), QStringLiteral("beta"));
    QVERIFY(list.deleteButton()->isEnabled());
    QVERIFY(list.setCurrentProfile("Alpha"));
    QCOMPARE(page.restored.last(), QStringLiteral("Alpha"));
    // Choosing by name is exact, although names differing only in case count as the same when
    // profiles are listed or added.
    QVERIFY(!list.setCurrentProfile("alpha"));
    QCOMPARE(list.profileNameAt(1), QStringLiteral("Alpha"));
    // A row beyond the end gives an empty name; there are only rows 0 to 2 here.
    QCOMPARE(list.profileNameAt(7), QString());
}

void ProfileManagerTest::addWithDefaults() {
    storeProfiles("Capture", {"Default"}, "Default");
    ProfileManager list;
    QAbstractItemModelTester tester(list.listWidget()->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    PageDouble page(&list);
    list.setProfiles("Capture");
    // The prompt is handed the names on show and fills in the new name, whether to copy, and the
    // row to copy from. Row -1 goes with copy off, as no source is needed.
    ProfileManager::setCreateProfilePrompt([](QWidget*, const QStringList& names, QString* name, bool* copy, int* row) {
        // QCOMPARE cannot be used in this lambda, as it expands to a return without a value.
        // Returning false instead creates nothing, and the signal count below then fails.
        if (names != QStringList{"Default"}) return false;
        *name = "Gaming";
        *copy = false;
        *row = -1;
        return true;
    });
    QSignalSpy created(&list, &ProfileManager::createProfileWithDefaultSettings);
    list.addButton()->click();
    QCOMPARE(created.size(), 1);
    QCOMPARE(created.first().first().toString(), QStringLiteral("Gaming"));
    // The value is the one PageDouble writes, so a profile with default settings comes from the
    // page's handler and not from the list.
    QCOMPARE(db()->getValue("Profiles", "Capture/Gaming").toString(), QStringLiteral("new=1"));
    QCOMPARE(list.count(), 2);
    // The new profile becomes the current one and is loaded at once.
    QCOMPARE(list.currentProfile(), QStringLiteral("Gaming"));
    QCOMPARE(page.restored.last(), QStringLiteral("Gaming"));
}

void ProfileManagerTest::addRefusesUnlistableNames_data() {
    QTest::addColumn<QString>("name");
    // Stored as "Capture/X/PreProcessing" it would be the key of the speech record of a profile X.
    QTest::newRow("speech record key") << "X/PreProcessing";
    QTest::newRow("ends PreProcessing") << "VoicePreProcessing";
    QTest::newRow("holds the kind and a slash") << "a/Capture/b";
    // "Default" is stored, and only one of two names differing in case is ever listed, so one of
    // the pair would vanish from the list.
    QTest::newRow("another one ignoring case") << "default";
    QTest::newRow("All") << "All";
}

void ProfileManagerTest::addRefusesUnlistableNames() {
    QFETCH(QString, name);
    storeProfiles("Capture", {"Default"}, "Default");
    ProfileManager list;
    list.setProfiles("Capture");
    ProfileManager::setCreateProfilePrompt([name](QWidget*, const QStringList&, QString* out, bool* copy, int* row) {
        *out = name;
        *copy = false;
        *row = -1;
        return true;
    });
    QSignalSpy created(&list, &ProfileManager::createProfileWithDefaultSettings);
    list.onAddProfile();
    // The name is checked before the page is asked to create anything: no signal, one warning, and
    // rows and store unchanged.
    QCOMPARE(created.size(), 0);
    QCOMPARE(m_prompts.warnings.size(), 1);
    QCOMPARE(list.count(), 1);
    QCOMPARE(ProfileManager::getProfileNames("Capture"), QStringList{"Default"});
}

void ProfileManagerTest::copyHotkeyProfile() {
    const QString a = "{11111111-1111-1111-1111-111111111111}";
    const QString b = "{22222222-2222-2222-2222-222222222222}";
    // Two events, each closed by the ZZZ line. The first identifier occurs twice, the second time
    // inside another value with an "x" behind it, to show that replacing is not limited to the
    // Event_EventIdentifier lines.
    const QString record = QStringList{"Event_Type=1", "Event_EventIdentifier=" + a, "Action_Type=2",
                                       "Action_Profile=" + a + "x", "ZZZ=---ENDMARKER---", "Event_Type=1",
                                       "Event_EventIdentifier=" + b, "Action_Type=3", "ZZZ=---ENDMARKER---"}
                               .join('\n');
    db()->setValue("Hotkeys", "Hotkeys/Default", record);
    db()->setValue("Hotkeys", "DefaultHotkeysProfile", "Default");
    ProfileManager list;
    list.setProfiles("Hotkeys");
    // Copy is on and row 0 is the source, the only profile stored.
    ProfileManager::setCreateProfilePrompt([](QWidget*, const QStringList&, QString* name, bool* copy, int* row) {
        *name = "Copy";
        *copy = true;
        *row = 0;
        return true;
    });
    list.onAddProfile();
    const QString copied = db()->getValue("Hotkeys", "Hotkeys/Copy").toString();
    QVERIFY(!copied.contains(a));
    QVERIFY(!copied.contains(b));
    // Accepts only the braced lower-case form of 36 hex digits and dashes, so the new identifiers
    // must keep the shape of the old ones.
    const QRegularExpression braced("Event_EventIdentifier=(\\{[0-9a-f-]{36}\\})");
    QStringList ids;
    for (auto it = braced.globalMatch(copied); it.hasNext();) ids.append(it.next().captured(1));
    QCOMPARE(ids.size(), 2);
    QVERIFY(ids.at(0) != ids.at(1));
    // Every occurrence of an identifier follows it, the rest is kept.
    QVERIFY(copied.contains("Action_Profile=" + ids.at(0) + "x"));
    // Putting the old identifiers back must give the source record exactly, which proves that
    // nothing but the identifiers changed, line order and end markers included.
    QCOMPARE(QString(copied).replace(ids.at(0), a).replace(ids.at(1), b), record);
    // The source keeps its own identifiers; only the copy is rewritten.
    QCOMPARE(db()->getValue("Hotkeys", "Hotkeys/Default").toString(), record);
    QCOMPARE(list.currentProfile(), QStringLiteral("Copy"));
}

void ProfileManagerTest::copyCaptureProfile() {
    storeProfiles("Capture", {"Default"}, "Default");
    // Replaces the "x=1" that storeProfiles wrote, so the copy is compared with a record of more
    // than one line.
    db()->setValue("Profiles", "Capture/Default", "Mode=pulse\nDevice=x");
    db()->setValue("Profiles", "Capture/Default/PreProcessing", "vad=true\nvoiceactivation_level=-12");
    ProfileManager list;
    QAbstractItemModelTester tester(list.listWidget()->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    list.setProfiles("Capture");
    ProfileManager::setCreateProfilePrompt([](QWidget*, const QStringList&, QString* name, bool* copy, int* row) {
        *name = "Stream";
        *copy = true;
        *row = 0;
        return true;
    });
    list.onAddProfile();
    QCOMPARE(db()->getValue("Profiles", "Capture/Stream").toString(), QStringLiteral("Mode=pulse\nDevice=x"));
    // The speech record has a key of its own, so copying the profile's key alone would lose it.
    QCOMPARE(db()->getValue("Profiles", "Capture/Stream/PreProcessing").toString(),
             QStringLiteral("vad=true\nvoiceactivation_level=-12"));
    // The copied speech record is in the table as well but does not turn up as a third profile.
    QCOMPARE(ProfileManager::getProfileNames("Capture"), (QStringList{"Default", "Stream"}));
}

void ProfileManagerTest::renameMovesDefaultAndKeys() {
    storeProfiles("Capture", {"Default", "Other"}, "Default");
    db()->setValue("Profiles", "Capture/Default/PreProcessing", "vad=true");
    ProfileManager list;
    QAbstractItemModelTester tester(list.listWidget()->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    list.setProfiles("Capture");
    QSignalSpy renamed(&list, &ProfileManager::itemRenamed);
    // Changing the item's text is what finishing an edit in the row does, so this takes the same
    // path as a rename by the user.
    list.item(0)->setText("Main");
    // Changing an item's font or accessible text raises itemChanged in Qt just as its text does. A
    // count of one shows that such updates are not taken for further renames.
    QCOMPARE(renamed.size(), 1);
    QCOMPARE(renamed.first().at(0).toString(), QStringLiteral("Default"));
    QCOMPARE(renamed.first().at(1).toString(), QStringLiteral("Main"));
    QVERIFY(!db()->exists("Profiles", "Capture/Default"));
    QVERIFY(db()->exists("Profiles", "Capture/Main"));
    QCOMPARE(db()->getValue("Profiles", "Capture/Main/PreProcessing").toString(), QStringLiteral("vad=true"));
    // The default key holds a name, not a reference. Left at "Default" it would point to a profile
    // that no longer exists.
    QCOMPARE(ProfileManager::getDefaultProfile("Capture"), QStringLiteral("Main"));
    QVERIFY(list.item(0)->font().bold());
    QVERIFY(!list.deleteButton()->isEnabled());
    QCOMPARE(list.item(0)->data(Qt::AccessibleTextRole).toString(), QStringLiteral("Capture profile Main"));
    // Only the exact "All" is refused: its lower-case form is a name.
    list.item(1)->setText("all");
    QCOMPARE(renamed.size(), 2);
    QCOMPARE(ProfileManager::getProfileNames("Capture"), (QStringList{"Main", "all"}));
    // A line feed is dropped from the name.
    list.item(1)->setText("al\nways");
    // The row itself shows the cleaned name, so the text on show and the stored key stay the same.
    QCOMPARE(list.item(1)->text(), QStringLiteral("always"));
    QVERIFY(db()->exists("Profiles", "Capture/always"));
}

void ProfileManagerTest::renameRefused_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("empty") << "";
    QTest::newRow("All") << "All";
    QTest::newRow("another profile exactly") << "Default";
    // The list folds case: renaming to "default" would hide one of the two.
    QTest::newRow("another profile ignoring case") << "default";
    // "Other/PreProcessing" is the key of Other's speech record.
    QTest::newRow("another profile's speech record") << "Default/PreProcessing";
    QTest::newRow("ends PreProcessing") << "VoicePreProcessing";
    QTest::newRow("holds the kind and a slash") << "x/Capture/y";
    // Not empty as typed, but empty once the line feed is dropped, so the check has to come after
    // the cleaning.
    QTest::newRow("only a line feed") << "\n";
}

void ProfileManagerTest::renameRefused() {
    QFETCH(QString, name);
    storeProfiles("Capture", {"Default", "Other"}, "Default");
    // The two speech records differ in value, so a refused rename that had moved or overwritten
    // either of them would be seen below.
    db()->setValue("Profiles", "Capture/Default/PreProcessing", "vad=true");
    db()->setValue("Profiles", "Capture/Other/PreProcessing", "vad=false");
    ProfileManager list;
    list.setProfiles("Capture");
    QSignalSpy renamed(&list, &ProfileManager::itemRenamed);
    list.item(1)->setText(name);
    QCOMPARE(renamed.size(), 0);
    // The refused text is taken out of the row again; otherwise the list would show a name that is
    // not stored.
    QCOMPARE(list.item(1)->text(), QStringLiteral("Other"));
    QCOMPARE(ProfileManager::getProfileNames("Capture"), (QStringList{"Default", "Other"}));
    QCOMPARE(db()->getValue("Profiles", "Capture/Default/PreProcessing").toString(), QStringLiteral("vad=true"));
    QCOMPARE(db()->getValue("Profiles", "Capture/Other/PreProcessing").toString(), QStringLiteral("vad=false"));
}

void ProfileManagerTest::deleteAsksOnlyWithEdits_data() {
    QTest::addColumn<bool>("edited");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("deleted");
    // No question is asked in this row, so the queued NoButton is never taken.
    QTest::newRow("unchanged: no question") << false << int(QMessageBox::NoButton) << true;
    QTest::newRow("edited, Yes") << true << int(QMessageBox::Yes) << true;
    QTest::newRow("edited, No") << true << int(QMessageBox::No) << false;
}

void ProfileManagerTest::deleteAsksOnlyWithEdits() {
    QFETCH(bool, edited);
    QFETCH(int, answer);
    QFETCH(bool, deleted);
    storeProfiles("Capture", {"Default", "Old"}, "Default");
    db()->setValue("Profiles", "Capture/Old/PreProcessing", "vad=true");
    ProfileManager list;
    QAbstractItemModelTester tester(list.listWidget()->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    PageDouble page(&list);
    list.setProfiles("Capture");
    list.setCurrentRow(1);
    // Set after the row is chosen: with edits already pending, choosing the row would itself raise
    // the question about applying them.
    list.setFormChanged(edited);
    m_prompts.answers = {QMessageBox::StandardButton(answer)};
    list.deleteButton()->click();
    QCOMPARE(m_prompts.asked.size(), edited ? 1 : 0);
    if (edited) {
        QCOMPARE(m_prompts.asked.first(),
                 QStringLiteral("Unsaved Changes|You have unsaved changes to profile \"<strong>Old</strong>\".<BR>Do "
                                "you really want to delete the profile?"));
        // No is the preselected button, so pressing Enter without reading does not delete the
        // profile.
        QCOMPARE(m_prompts.defaults.first(), QMessageBox::No);
    }
    QCOMPARE(!db()->exists("Profiles", "Capture/Old"), deleted);
    // The speech record shares the profile's fate. Left behind, it would be picked up by a later
    // profile of the same name.
    QCOMPARE(!db()->exists("Profiles", "Capture/Old/PreProcessing"), deleted);
    QCOMPARE(list.count(), deleted ? 1 : 2);
    if (deleted) {
        // The neighbour is loaded while Old's keys still exist, and only then is the page told to
        // delete.
        QCOMPARE(page.deletedWhileStored, QStringList{"Old+Default"});
        QCOMPARE(list.currentProfile(), QStringLiteral("Default"));
        QVERIFY(!list.deleteButton()->isEnabled());
    }
    // The default is never deleted, even when asked directly.
    list.setCurrentRow(0);
    // Without edits a deletion asks nothing, so it is not a question that keeps the default here.
    // The slot is called directly because the button is disabled for the default.
    list.setFormChanged(false);
    list.onDeleteProfile();
    QVERIFY(db()->exists("Profiles", "Capture/Default"));
}

// The columns give the button pressed, the profiles written under their names, and the profile
// that is current in the end.
void ProfileManagerTest::switchWithEdits_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("applied");
    QTest::addColumn<QString>("after");
    QTest::newRow("Apply: the left profile written, the new one loaded")
        << int(QMessageBox::Apply) << QStringList{"Default"} << "Other";
    QTest::newRow("Discard: the new one loaded") << int(QMessageBox::Discard) << QStringList{} << "Other";
    QTest::newRow("Cancel: back to the left one shortly") << int(QMessageBox::Cancel) << QStringList{} << "Default";
}

void ProfileManagerTest::switchWithEdits() {
    QFETCH(int, answer);
    QFETCH(QStringList, applied);
    QFETCH(QString, after);
    storeProfiles("Capture", {"Default", "Other"}, "Default");
    ProfileManager list;
    PageDouble page(&list);
    list.setProfiles("Capture");
    // Set after setProfiles(), which loads the default into the form; the edits therefore belong
    // to "Default".
    list.setFormChanged(true);
    m_prompts.answers = {QMessageBox::StandardButton(answer)};
    // As a click does: straight on the list, not through the page's call.
    list.listWidget()->setCurrentRow(1);
    QCOMPARE(m_prompts.asked.size(), 1);
    QCOMPARE(m_prompts.asked.first(),
             QStringLiteral("Unsaved Changes|You have unsaved changes to profile \"<strong>Default</strong>\".<BR>Do "
                            "you wish to apply them?"));
    // For Apply this holds "Default", recorded from the current profile at the time of the signal,
    // so the edits are written before the list moves on to "Other".
    QCOMPARE(page.applied, applied);
    if (answer == QMessageBox::Cancel) {
        // The selection is not put back inside the change itself but shortly afterwards. Until
        // then the list does not repaint, so the wrong row is not seen as selected.
        QVERIFY(!list.listWidget()->updatesEnabled());
        // The way back needs the event loop, which this macro keeps running while it waits, for at
        // most five seconds.
        QTRY_COMPARE_WITH_TIMEOUT(list.currentRow(), 0, 5000);
        QVERIFY(list.listWidget()->updatesEnabled());
        QVERIFY(list.isFormChanged());
        // The only load is the one from setProfiles(). Loading "Default" again on the way back
        // would overwrite the very edits that Cancel is meant to keep.
        QCOMPARE(page.restored, QStringList{"Default"});
    } else {
        QCOMPARE(page.restored.last(), after);
    }
    QCOMPARE(list.currentProfile(), after);
}

void ProfileManagerTest::tenThousandProfiles() {
    SettingsDatabase* d = db();
    // One transaction for all the writes, since committing each of some ten thousand separately
    // would make the test very slow.
    d->beginTransaction();
    // The numbers are padded to five digits, p00000 to p09999, so that sorting them as text gives
    // the order of the numbers.
    for (int i = 0; i < 10000; ++i) d->setValue("Profiles", QStringLiteral("Playback/p%1").arg(i, 5, 10, QChar('0')), "x=1");
    // Written straight to the store: adding or renaming refuses "All", but a profile already
    // stored under that name is still listed.
    d->setValue("Profiles", "Playback/All", "x=1");
    d->setValue("Profiles", "DefaultPlaybackProfile", "p05000");
    d->commitTransaction();
    const QStringList names = ProfileManager::getProfileNames("Playback");
    QCOMPARE(names.size(), 10001);
    QCOMPARE(names.first(), QStringLiteral("p05000"));
    // The default is taken out of its sorted place and put first; after it the order is
    // alphabetical, and "All" comes before the names starting with p.
    QCOMPARE(names.at(1), QStringLiteral("All"));
    // The digit is appended, not added: p00001 is taken, and "p00001" followed by "1" is p000011,
    // which no five-digit name equals.
    QCOMPARE(ProfileManager::getUniqueProfileName("Playback", "p00001"), QStringLiteral("p000011"));
    ProfileManager list;
    list.setProfiles("Playback");
    QCOMPARE(list.count(), 10001);
    QCOMPARE(list.currentProfile(), QStringLiteral("p05000"));
}

// Creates the application object the widgets need and runs the slots. The moc output is included
// below because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(ProfileManagerTest)
#include "tst_profilemanager.moc"
