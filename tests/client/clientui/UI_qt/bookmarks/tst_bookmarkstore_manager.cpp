// The bookmark manager window on a real settings.db and secrets file: the
// form's address parsing and limits, adding, duplicating, deleting and
// sorting rows, the tree's drop rules, the unsaved-changes detection and the
// closing question, offered bookmarks, the reactions to the service's
// signals and the channel lookups on server tabs.

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <cstdlib>
#include <unistd.h>
#include <algorithm>
#include <functional>

#include "bookmarks.h"
#include "bookmarkshost.h"
#include "bookmarksmanager.h"
#include "bookmarksmanagerproxymodel.h"
#include "bookmarksroles.h"
#include "bookmarkstreeview.h"
#include "dialogtestsupport.h"
#include "../foundation/serveraddresstable.h"
#include "tst_bookmarkstore_support.h"

#include <vmxplugin/vmxplugin_definitions.h>

namespace {

// Pads n to twelve decimal digits, so uuidText(7) is {00000000-0000-0000-0000-000000000007}. The
// braces match what QUuid::toString() returns, which lets tests compare the texts directly. Pass 1
// or more: 0 would spell the null uuid, which the tests treat as no uuid.
QString uuidText(int n) { return QStringLiteral("{00000000-0000-0000-0000-%1}").arg(n, 12, 10, QLatin1Char('0')); }

// A stored bookmark row; lines of `extra` replace the defaults of the
// same key.
QString row(const QString& name, const QString& order, int uuid, const QString& extra = QString()) {
    // The four-argument arg() fills its places in one pass, so a "%2" inside a name stays as it
    // is. The address follows from the name, lower case and without blanks: "Alpha" gives
    // alpha.example.
    QStringList lines = QStringLiteral("Name=%1\nAddress=%2.example\nPort=9987\nNick=Nicky\nIdentity=Home\nUuid=%3\nOrder=%4")
                            .arg(name, name.toLower().remove(' '), uuidText(uuid), order)
                            .split('\n');
    // SkipEmptyParts makes the default empty `extra` change nothing.
    for (const QString& line : extra.split('\n', Qt::SkipEmptyParts)) {
        // The "=" belongs to the key, so that "Nick=" cannot also match a longer key that merely
        // begins with the same letters.
        const QString key = line.section('=', 0, 0) + '=';
        // The default line goes before the new one is appended, so a key appears once:
        // "Identity=Work" takes out "Identity=Home" and ends up last. A key without a default,
        // such as CaptureProfile, is simply added.
        lines.erase(std::remove_if(lines.begin(), lines.end(), [&](const QString& l) { return l.startsWith(key); }),
                    lines.end());
        lines << line;
    }
    return lines.join('\n');
}
// A folder's Order ends in "/folder/" and the rows inside it continue that text: a folder at
// "002/folder/" holds "002/folder/001". A folder row has no Uuid line, so the tests pass it under
// a free key such as "f1".
QString folder(const QString& name, const QString& order) {
    return QStringLiteral("Name=%1\nisFolder=true\nOrder=%2").arg(name, order);
}

// Answers the bookmark code with whatever a test put into its fields. One object serves the whole
// run, because its address is registered once; init() resets it by assigning a fresh value over
// it.
class TestHost : public BookmarksHost {
public:
    QWidget* mainWindow() const override { return window; }
    QList<ServerTab> serverTabs() const override { return tabs; }
    // Records each call as "uuid=label" in calling order, so a test can check both what was
    // renamed and how often.
    void renameBookmarkInHotkeys(const QString& uuid, const QString& label) override {
        renamedInHotkeys << uuid + "=" + label;
    }
    // Not owned here: init() creates the window and cleanup() deletes it.
    QWidget* window = nullptr;
    QList<ServerTab> tabs;
    QStringList renamedInHotkeys;
};

// The tree as "name" lines, indented by depth, in view order.
QStringList shape(const QAbstractItemModel* model, const QModelIndex& parent = {}, const QString& indent = {}) {
    // Works on the source model and on the proxy alike, as it asks for nothing but rows, column 0
    // and NameRole. Tests pass the proxy to check what the view shows and the source model to
    // check how the rows are held.
    QStringList out;
    for (int r = 0; r < model->rowCount(parent); ++r) {
        const QModelIndex index = model->index(r, 0, parent);
        out << indent + index.data(NameRole).toString();
        // Children follow their parent directly, with two more blanks for each level, so Core
        // inside Deep inside Work comes out as "    Core". Expected lists in the tests must use
        // the same indent.
        out << shape(model, index, indent + "  ");
    }
    return out;
}

// The settings folder: on the small tmpfs a child run of the full-disk case
// was given, else in the temporary folder.
QString settingsFolderTemplate() {
    // Read once, when the test object is constructed, so the variable has to be in the environment
    // before the process starts. That is why the full-disk case needs a child process to switch
    // folders. QTemporaryDir replaces the XXXXXX.
    const QString tmpfs = qEnvironmentVariable("VMX_BM_TMPFS_DIR");
    return (tmpfs.isEmpty() ? QDir::tempPath() : tmpfs) + QStringLiteral("/tst_bm_manager-XXXXXX");
}

}  // namespace

// Lets the pointer be registered as a meta type without the class being defined here;
// initTestCase() does the registration.
Q_DECLARE_OPAQUE_POINTER(ServerViewBase*)

class BookmarkStoreManagerTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the first case. What it installs stays in place for all of them, so the
    // objects it registers are members of the test class and not locals of a case.
    void initTestCase();
    // Qt Test calls init() before and cleanup() after every test function and every data row of
    // it, so no row sees the bookmarks, window or answers of the row before.
    void init();
    void cleanup();

    void loadsTreeAndFillsForm();
    void folderShowsItsOwnChoices();
    void noTableGivesTheDefaultBookmark();
    void addressField_data();
    void addressField();
    void ipv6AddressField_data();
    void ipv6AddressField();
    void invalidPortFromStorage();
    void olderRowsWithoutPortOrUuid();
    void repeatedUuidsGetNewOnesQuietly();
    void limitsKeepWholeCharacters();
    void newNames();
    void insertPlacement_data();
    void insertPlacement();
    void duplicate();
    void deleteRows();
    void sortByName_data();
    void sortByName();
    void dropRules_data();
    void dropRules();
    void dragOffersOnlyAMove();
    void contextMenu();
    void menuGoesWithTheWindow();
    void unsavedChanges_data();
    void unsavedChanges();
    void closeAnswers_data();
    void closeAnswers();
    void invalidNicknameBlocksApplyAndOk();
    void saveAfterSortStoresTheView();
    void editsAfterSortStayWhereTheUserPutThem_data();
    void editsAfterSortStayWhereTheUserPutThem();
    void offeredBookmark_data();
    void offeredBookmark();
    void offeredUuidTwiceAsksOnce();
    void closingDuringOfferedQuestionAddsNothing();
    void offeredChannelId_data();
    void offeredChannelId();
    void identityChangedFollowsOnlyItsBookmarks();
    void makeCurrentChannelDefault();
    void makeCurrentChannelDefaultNeedsAConnectedTab_data();
    void makeCurrentChannelDefaultNeedsAConnectedTab();
    void typedDefaultChannelLooksUpId();
    void pluginList();
    // The name is repeated as text inside the function, once to tell the child process what to run
    // and once to find its PASS line. Rename all of them together.
    void fullDiskSaveKeepsEverything();
    void labelRenameReachesHotkeys();

private:
    // Each pair is a row key and the row's text. Call this before open(), since a manager reads
    // the table when it is built.
    void store(const QList<QPair<QString, QString>>& rows) {
        QVERIFY(BookmarkStoreFolder::writeRows(m_dir, rows));
        // The service holds records of its own, so it has to read the rows again; without this,
        // Bookmarks::instance() would still answer from the state before the write.
        Bookmarks::instance()->buildMenu();
    }
    // A manager over the stored rows, its models under the tester.
    BookmarksManager* open() {
        // m_manager follows the newest window. Cases that open a second one close or delete the
        // first beforehand, so that two managers do not react to the same signals.
        m_manager = new BookmarksManager;
        // The testers watch every change the case makes to either model and turn a broken index,
        // parent or row count into a failure of that case. The manager is their parent, so they go
        // with it.
        m_testers << new QAbstractItemModelTester(m_manager->model(), QAbstractItemModelTester::FailureReportingMode::QtTest, m_manager)
                  << new QAbstractItemModelTester(m_manager->proxyModel(),
                                                  QAbstractItemModelTester::FailureReportingMode::QtTest, m_manager);
        return m_manager;
    }
    template <typename T>
    T* field(const char* name) {
        // Finds a widget by its object name and gives null if name and type do not both match. The
        // callers use the result at once, so the object names in the form are part of what these
        // tests depend on.
        return m_manager->findChild<T*>(QLatin1String(name));
    }
    QStandardItem* item(const QString& name) const {
        // The search matches the beginning of a name, so asking for "New Server" also finds "New
        // Server 2". The loop below keeps the exact match and returns the first one when two rows
        // share a name.
        QList<QStandardItem*> found = m_manager->treeView()->findItemsStartingWith(
            name, m_manager->model()->invisibleRootItem());
        for (QStandardItem* i : found)
            if (i->data(NameRole).toString() == name) return i;
        return nullptr;
    }
    void select(const QString& name) {
        // Fails the case with the missing name in the message; an index taken from a null item
        // would crash instead.
        QStandardItem* i = item(name);
        QVERIFY2(i, qPrintable(name));
        // The view shows the proxy, so the source index has to be mapped first. An index of the
        // wrong model would not be a valid current index for the view.
        m_manager->treeView()->setCurrentIndex(m_manager->proxyModel()->mapFromSource(i->index()));
    }
    QString current() const {
        // No current row gives an empty string, which differs from every name the tests use.
        QStandardItem* i = m_manager->treeView()->currentItem();
        return i ? i->data(NameRole).toString() : QString();
    }
    // The three-level tree most cases start from.
    void storeTree() {
        // Four bookmarks and two folders, six rows in all. The Order texts build the tree:
        // "002/folder/001" puts Build first inside Work, and "002/folder/002/folder/001" puts Core
        // inside Deep, which is the second row of Work.
        store({{uuidText(1), row("Alpha", "001", 1)},
               {"f1", folder("Work", "002/folder/")},
               {uuidText(2), row("Build", "002/folder/001", 2)},
               {"f2", folder("Deep", "002/folder/002/folder/")},
               {uuidText(3), row("Core", "002/folder/002/folder/001", 3)},
               {uuidText(4), row("Zulu", "003", 4)}});
    }
    // Gives one "Order Name" line per stored row, read back from the settings and not from the
    // manager, so it shows what a save really wrote.
    QStringList storedNames() {
        QStringList names;
        for (const auto& [key, value] : BookmarkStoreFolder::readRows(m_dir)) {
            Q_UNUSED(key);
            names << BookmarksStorage::readRow(key).value("Order") + " " + BookmarksStorage::readRow(key).value("Name");
        }
        // The padded numbers make text order the same as tree order. A folder also comes before
        // its contents: in "001/folder/ Box" and "001/folder/001 in" the first difference is a
        // blank against "0", and the blank sorts first.
        names.sort();
        return names;
    }

    // Holds the settings and secrets of the whole run. It is made before initTestCase() installs
    // it and removed with the test object.
    QTemporaryDir m_dir{settingsFolderTemplate()};
    TestHost m_host;
    // Registered by address, like m_host and m_prompts. Tests may change the contents at any time
    // but must not replace the object.
    TestSources m_sources;
    // Holds the answers a case queues beforehand and records the questions asked. An answer has to
    // be queued before the call that asks, because the question is answered within that call.
    TablePrompts m_prompts;
    QWidget* m_window = nullptr;
    // Becomes null by itself when the window deletes itself after closing. Several tests wait for
    // that to see that a close was carried through.
    QPointer<BookmarksManager> m_manager;
    QList<QAbstractItemModelTester*> m_testers;
};

void BookmarkStoreManagerTest::initTestCase() {
    // Everything after this writes into the folder, so the run stops here if it could not be
    // created.
    QVERIFY(m_dir.isValid());
    // Signal arguments of this type can be recorded or passed on by name only once the type is
    // registered.
    qRegisterMetaType<ServerViewBase*>("ServerViewBase*");
    BookmarkStoreFolder::install(m_dir);
    BookmarksHost::setCurrent(&m_host);
    ConnectDialogSources::setCurrent(&m_sources);
    DialogPrompts::setCurrent(&m_prompts);
}

void BookmarkStoreManagerTest::init() {
    // The settings go first, so that nothing created during the case can read rows left by the one
    // before.
    BookmarkStoreFolder::clear();
    m_window = new QWidget;
    // Assigned and not newly allocated: the bookmark code keeps the pointer it got in
    // initTestCase(). The same holds for m_prompts and m_sources below.
    m_host = TestHost();
    m_host.window = m_window;
    m_prompts = TablePrompts();
    m_sources = TestSources();
    // The order counts, as it is the order of the identity box: Work is entry 0 and Home entry 1.
    // identityChangedFollowsOnlyItsBookmarks() checks positions that rest on this.
    m_sources.identityOrder = {"Work", "Home"};
    m_sources.identities.insert("Work", {"Worker", "wur-ker"});
    m_sources.identities.insert("Home", {"Homer", "ho-mer"});
    // The empty name gives the same pair as Home, so a lookup without an identity and one with the
    // default identity agree on "Homer".
    m_sources.identities.insert("", {"Homer", "ho-mer"});
    m_sources.defaultIdentity = "Home";
    // "Default" has to be among the capture profiles: a bookmark naming a profile that does not
    // exist is expected to fall back to it.
    m_sources.profiles.insert("Capture", {"Default", "Headset"});
    m_sources.profiles.insert("Playback", {"Speakers", "Phones"});
    m_sources.profiles.insert("Hotkeys", {"Keys"});
    m_sources.packs = {{"male", "Male Voice"}};
    m_testers.clear();
}

void BookmarkStoreManagerTest::cleanup() {
    // The manager goes before the service it works with, and both go before the window the host
    // hands out. If the manager has already deleted itself the pointer is null and the delete does
    // nothing.
    delete m_manager.data();
    // Ends the service with its records, so the next case starts from what it stores itself.
    delete Bookmarks::instance();
    delete m_window;
    m_window = nullptr;
}

void BookmarkStoreManagerTest::loadsTreeAndFillsForm() {
    storeTree();
    open();
    // The proxy is checked here because it is what the user sees; the rows are expected in the
    // sequence of their Order texts.
    QCOMPARE(shape(m_manager->proxyModel()),
             (QStringList{"Alpha", "Work", "  Build", "  Deep", "    Core", "Zulu"}));
    // Folders count too: four bookmarks and two folders.
    QCOMPARE(m_manager->savedItemCount(), 6u);
    QVERIFY(!m_manager->hasUnsavedChanges());
    // The last top-level row is current and shown.
    QCOMPARE(current(), QString("Zulu"));
    QCOMPARE(field<QLineEdit>("labelEdit")->text(), QString("Zulu"));
    QCOMPARE(field<QLineEdit>("addressEdit")->text(), QString("zulu.example"));
    QCOMPARE(field<QLineEdit>("nicknameEdit")->text(), QString("Nicky"));
    QCOMPARE(field<QComboBox>("identityComboBox")->currentText(), QString("Home"));
    QVERIFY(field<QLineEdit>("nicknameEdit")->isEnabled());

    // A folder leaves only the label enabled.
    select("Work");
    QVERIFY(field<QLineEdit>("labelEdit")->isEnabled());
    QVERIFY(!field<QLineEdit>("addressEdit")->isEnabled());
    QVERIFY(!field<QComboBox>("identityComboBox")->isEnabled());
    QVERIFY(!field<QCheckBox>("autoconnectCheckBox")->isEnabled());

    // Missing profiles and sound pack fall back without counting as a change.
    BookmarkStoreFolder::clear();
    // The old window has to go before the new rows are stored, or it would stay alive with a tree
    // that no longer matches the table.
    delete m_manager.data();
    // All three named things are unknown to m_sources, so each has to fall back: the capture
    // profile to "Default", the sound pack to none and the identity to the default one.
    store({{uuidText(1), row("Gone", "001", 1, "CaptureProfile=Lost\nSoundPack=nopack\nIdentity=Nobody")}});
    open();
    QStandardItem* gone = item("Gone");
    QCOMPARE(gone->data(CaptureProfileRole).toString(), QString("Default"));
    QCOMPARE(gone->data(SoundPackRole).toString(), QString());
    QCOMPARE(gone->data(IdentityRole).toString(), QString("Home"));
    // The nickname stored with the bookmark stays. Taking over the fallback identity would have
    // made it "Homer".
    QCOMPARE(gone->data(NicknameRole).toString(), QString("Nicky"));
    QVERIFY(!m_manager->hasUnsavedChanges());
}

// A folder's disabled boxes show a folder's own empty choices, not those of
// the bookmark current before it; nothing of that is stored or counted.
void BookmarkStoreManagerTest::folderShowsItsOwnChoices() {
    // Alpha picks something other than the first entry wherever it can, so that a box left
    // unchanged after the switch to the folder would show.
    store({{uuidText(1), row("Alpha", "001", 1,
                             "CaptureProfile=Headset\nPlaybackProfile=Phones\nHotkeyProfile=Keys\n"
                             "SoundPack=male\nIdentity=Work")},
           {"f1", folder("Work", "002/folder/")}});
    open();
    select("Alpha");
    QCOMPARE(field<QComboBox>("captureComboBox")->currentText(), QString("Headset"));
    QCOMPARE(field<QComboBox>("soundPackComboBox")->currentText(), QString("Male Voice"));
    select("Work");
    QCOMPARE(field<QComboBox>("captureComboBox")->currentIndex(), 0);
    QCOMPARE(field<QComboBox>("playbackComboBox")->currentIndex(), 0);
    QCOMPARE(field<QComboBox>("hotkeyComboBox")->currentIndex(), 0);
    QCOMPARE(field<QComboBox>("soundPackComboBox")->currentIndex(), 0);
    // The identity box has no empty entry to show, so a folder displays the default identity.
    QCOMPARE(field<QComboBox>("identityComboBox")->currentText(), QString("Home"));
    QVERIFY(!m_manager->hasUnsavedChanges());
    // Going back proves that filling the boxes for the folder did not write their values into the
    // bookmark that was current before.
    select("Alpha");
    QStandardItem* alpha = item("Alpha");
    QCOMPARE(alpha->data(CaptureProfileRole).toString(), QString("Headset"));
    QCOMPARE(alpha->data(IdentityRole).toString(), QString("Work"));
    QCOMPARE(alpha->data(NicknameRole).toString(), QString("Nicky"));
    QVERIFY(!m_manager->hasUnsavedChanges());
    QVERIFY(m_manager->saveBookmarks());
    QStringList folderKeys;
    // The folder is searched by name, since the key a save gives to a folder's row is not
    // something this test can know.
    for (const auto& [key, value] : BookmarkStoreFolder::readRows(m_dir)) {
        Q_UNUSED(value);
        const QHash<QString, QString> stored = BookmarksStorage::readRow(key);
        if (stored.value("Name") == "Work") folderKeys = stored.keys();
    }
    folderKeys.sort();
    // Exactly these three keys: a profile, sound pack or identity key here would mean that the
    // disabled boxes had been stored with the folder.
    QCOMPARE(folderKeys, (QStringList{"Name", "Order", "isFolder"}));
}

void BookmarkStoreManagerTest::noTableGivesTheDefaultBookmark() {
    // No store() before this, so there is no table at all. That differs from a table without rows,
    // which is the second half of the test: the first gives a default bookmark, the second an
    // empty tree.
    open();
    QCOMPARE(shape(m_manager->model()), QStringList{"Vocamesh Public"});
    QStandardItem* entry = item("Vocamesh Public");
    QCOMPARE(entry->data(AddressRole).toString(), QString("localhost"));
    QCOMPARE(entry->data(PortRole).toUInt(), 9987u);
    QCOMPARE(entry->data(NicknameRole).toString(), QString("Homer"));
    QVERIFY(!m_manager->hasUnsavedChanges());
    // The default bookmark does not count as an edit: closing asks nothing and leaves the settings
    // without rows, so the next start offers it again.
    QVERIFY(m_manager->close());
    QVERIFY(m_prompts.questions.isEmpty());
    QVERIFY(BookmarkStoreFolder::readRows(m_dir).isEmpty());

    // An existing empty table: empty tree, disabled form.
    QVERIFY(BookmarksStorage::save({}));
    open();
    QCOMPARE(m_manager->model()->rowCount(), 0);
    QVERIFY(!field<QLineEdit>("labelEdit")->isEnabled());
}

void BookmarkStoreManagerTest::addressField_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("address");
    QTest::addColumn<uint>("port");
    QTest::addColumn<bool>("invalid");
    // The scheme of a server link is cut off and the port after the host is taken over.
    QTest::newRow("link") << "vmxserver://example:1234" << "example" << 1234u << false;
    // With more than one colon and no brackets the text cannot be split into host and port, so all
    // of it is the address and the port is the default.
    QTest::newRow("two colons") << "a:b:c" << "a:b:c" << 9987u << false;
    QTest::newRow("empty port") << "example:" << "example" << 9987u << false;
    // 70000 is above 65535, the largest port. The number is kept as typed so that the form can
    // show and mark it, instead of being cut or replaced.
    QTest::newRow("port too large") << "host:70000" << "host" << 70000u << true;
    QTest::newRow("blanks") << "  my   host  " << "my host" << 9987u << false;
}

void BookmarkStoreManagerTest::addressField() {
    QFETCH(QString, typed);
    QFETCH(QString, address);
    QFETCH(uint, port);
    QFETCH(bool, invalid);
    store({{uuidText(1), row("Alpha", "001", 1)}});
    open();
    QLineEdit* edit = field<QLineEdit>("addressEdit");
    edit->clear();
    // Typed one character at a time, so the parser runs on each unfinished text on the way, for
    // example "host:7", "host:70" and so on. The checks below look at the final state only.
    QTest::keyClicks(edit, typed);
    QStandardItem* alpha = item("Alpha");
    QCOMPARE(alpha->data(AddressRole).toString(), address);
    // The model holds the port as a wider number than a connection uses. In 16 bits 70000 would
    // turn into 70000 - 65536 = 4464 and look valid.
    QCOMPARE(alpha->data(PortRole).toUInt(), port);
    // The second column shows the typed text with its blanks tidied, not host and port joined
    // again: "example:" keeps its colon there while the address is "example".
    QCOMPARE(m_manager->model()->item(0, 1)->text(), typed.simplified());
    // The red background is the form's mark for an invalid entry. Comparing the two truth values
    // checks both directions at once.
    QCOMPARE(edit->palette().color(edit->backgroundRole()) == QColor(Qt::red), invalid);

    // An invalid port never reaches a connection request.
    QSignalSpy requests(Bookmarks::instance(), &Bookmarks::connectToBookmarkRequest);
    QMenu menu;
    // Builds the menu's entries without opening it. The position decides which row they are for,
    // hence the centre of the current row.
    m_manager->buildTreeContextMenu(&menu, m_manager->treeView()->visualRect(m_manager->treeView()->currentIndex()).center());
    QAction* connect = nullptr;
    for (QAction* a : menu.actions())
        if (a->text() == "Connect") connect = a;
    QVERIFY(connect);
    QCOMPARE(connect->isEnabled(), !invalid);
    // Triggered in both cases on purpose: a disabled action ignores trigger(), so an invalid port
    // must leave the spy empty.
    connect->trigger();
    QCOMPARE(requests.size(), invalid ? 0 : 1);
    if (!invalid) QCOMPARE(requests.at(0).at(0).value<ConnectInfo>().port, quint16(port));

    // Stored as typed and read back the same.
    QVERIFY(m_manager->saveBookmarks());
    const QHash<QString, QString> stored = BookmarksStorage::readRow(uuidText(1));
    QCOMPARE(stored.value("Address"), address);
    QCOMPARE(stored.value("Port"), QString::number(port));
}

void BookmarkStoreManagerTest::ipv6AddressField_data() {
    // Columns and rows come from a table shared with other tests. A new address form added there
    // is tested here without a change to this file.
    serveraddresstable::addColumns();
    serveraddresstable::addRows();
}

// The table the connect dialog and server links answer the same way: the
// bookmark keeps the host without brackets and its port, the connection
// request names them, and the reopened manager shows the joined text.
void BookmarkStoreManagerTest::ipv6AddressField() {
    QFETCH(QString, typed);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, shown);
    store({{uuidText(1), row("Alpha", "001", 1)}});
    open();
    QLineEdit* edit = field<QLineEdit>("addressEdit");
    edit->clear();
    QTest::keyClicks(edit, typed);
    QStandardItem* alpha = item("Alpha");
    QCOMPARE(alpha->data(AddressRole).toString(), host);
    // The table holds the port as int and the model as an unsigned number; the cast keeps QCOMPARE
    // to one type.
    QCOMPARE(int(alpha->data(PortRole).toUInt()), port);

    QSignalSpy requests(Bookmarks::instance(), &Bookmarks::connectToBookmarkRequest);
    QMenu menu;
    m_manager->buildTreeContextMenu(&menu, m_manager->treeView()->visualRect(m_manager->treeView()->currentIndex()).center());
    for (QAction* a : menu.actions())
        if (a->text() == "Connect") a->trigger();
    // Exactly one request, which also proves that the menu offered Connect for this address.
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.at(0).at(0).value<ConnectInfo>().address, host);
    QCOMPARE(int(requests.at(0).at(0).value<ConnectInfo>().port), port);

    QVERIFY(m_manager->saveBookmarks());
    const QHash<QString, QString> stored = BookmarksStorage::readRow(uuidText(1));
    QCOMPARE(stored.value("Address"), host);
    QCOMPARE(stored.value("Port"), QString::number(port));

    // Nothing is unsaved after the save above, so the window closes without a question and no
    // answer is queued.
    QVERIFY(m_manager->close());
    open();
    // The reopened form has just the stored host and port, so this text is put together anew. It
    // may therefore differ from what was typed.
    QCOMPARE(field<QLineEdit>("addressEdit")->text(), shown);
    QCOMPARE(m_manager->model()->item(0, 1)->text(), shown);
}

void BookmarkStoreManagerTest::invalidPortFromStorage() {
    // Written out in full because the row has no identity, which row() would add.
    store({{uuidText(1), "Name=Big\nAddress=host\nPort=70000\nNick=Nicky\nUuid=" + uuidText(1) + "\nOrder=001"}});
    open();
    m_manager->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_manager));
    QLineEdit* edit = field<QLineEdit>("addressEdit");
    // The port is shown because it is not the default one, and the field is marked at once,
    // without the user touching it.
    QCOMPARE(edit->text(), QString("host:70000"));
    QCOMPARE(edit->palette().color(edit->backgroundRole()), QColor(Qt::red));
    QSignalSpy requests(Bookmarks::instance(), &Bookmarks::connectToBookmarkRequest);
    // A double click takes another way to a connection than the menu, so the port check has to
    // hold there too.
    QTest::mouseDClick(m_manager->treeView()->viewport(), Qt::LeftButton, {},
                       m_manager->treeView()->visualRect(m_manager->treeView()->currentIndex()).center());
    QCOMPARE(requests.size(), 0);
    // A save keeps the number, so the bookmark stays marked after a reload.
    QVERIFY(m_manager->saveBookmarks());
    QCOMPARE(BookmarksStorage::readRow(uuidText(1)).value("Port"), QString("70000"));
    // Corrected, it connects.
    edit->clear();
    QTest::keyClicks(edit, "host:7000");
    QTest::mouseDClick(m_manager->treeView()->viewport(), Qt::LeftButton, {},
                       m_manager->treeView()->visualRect(m_manager->treeView()->currentIndex()).center());
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.at(0).at(0).value<ConnectInfo>().port, quint16(7000));
}

// Rows of an older shape, without "Port" and without "Uuid": the service
// reads them as stored (port 0, the first null uuid kept); the manager shows
// and saves the default port and gives each row a uuid of its own.
// The service tells of a repeated uuid when it builds its menu; the manager
// gives the second bookmark its own uuid without a line of its own.
void BookmarkStoreManagerTest::repeatedUuidsGetNewOnesQuietly() {
    // The rows have different keys but both name uuid 7, so they are separate rows in the table
    // and clash only when read.
    store({{uuidText(1), row("First", "001", 7)}, {uuidText(2), row("Second", "002", 7)}});
    // Starts after store(), whose menu build already let the service report the clash. The
    // recorder therefore sees just what opening the manager logs.
    LogRecorder log;
    open();
    QStandardItem* first = item("First");
    QStandardItem* second = item("Second");
    QVERIFY(first && second);
    // The first row keeps the stored uuid; it is the later one that changes, so anything that
    // refers to uuid 7 still finds First.
    QCOMPARE(first->data(UuidRole).toString(), uuidText(7));
    QVERIFY(!QUuid::fromString(second->data(UuidRole).toString()).isNull());
    QVERIFY(second->data(UuidRole) != first->data(UuidRole));
    for (const LogLine& line : std::as_const(log.lines))
        QVERIFY2(!line.text.contains(QStringLiteral("already existing uniqueID")), qPrintable(line.text));
    // The new uuid belongs to the loaded state and not to the user's edits, so opening and closing
    // such a table does not lead to a question.
    QVERIFY(!m_manager->hasUnsavedChanges());
}

void BookmarkStoreManagerTest::olderRowsWithoutPortOrUuid() {
    store({{"k1", "Name=Old\nAddress=old.example\nNick=Nicky\nOrder=001"},
           {"k2", "Name=Older\nAddress=older.example\nNick=Nicky\nOrder=002"}});
    // A reference to the service's own list. The checks after the save look through it again and
    // see the new records without asking for the list a second time.
    const QList<Bookmark*>& records = Bookmarks::instance()->bookmarks();
    QCOMPARE(records.size(), 2);
    QCOMPARE(records.at(0)->port, quint16(0));
    QVERIFY(records.at(0)->uuid.isNull());

    open();
    QStandardItem* old = item("Old");
    QStandardItem* older = item("Older");
    QVERIFY(old && older);
    for (QStandardItem* i : {old, older}) {
        QCOMPARE(i->data(PortRole).toUInt(), 9987u);
        // The default port is left out of the address column, so the row shows "old.example" and
        // not "old.example:9987".
        QCOMPARE(m_manager->model()->item(i->row(), 1)->text(), i->data(AddressRole).toString());
        QVERIFY(!QUuid::fromString(i->data(UuidRole).toString()).isNull());
    }
    QVERIFY(old->data(UuidRole) != older->data(UuidRole));
    select("Old");
    QCOMPARE(field<QLineEdit>("addressEdit")->text(), QString("old.example"));
    QVERIFY(!m_manager->hasUnsavedChanges());

    QVERIFY(m_manager->saveBookmarks());
    for (QStandardItem* i : {old, older}) {
        // The row is now found under the uuid the manager gave it; "k1" and "k2" were the keys
        // before.
        const QHash<QString, QString> stored = BookmarksStorage::readRow(i->data(UuidRole).toString());
        QCOMPARE(stored.value("Port"), QString("9987"));
        QCOMPARE(stored.value("Uuid"), i->data(UuidRole).toString());
    }
    // The service reads the saved rows back with their port and keys.
    QCOMPARE(records.size(), 2);
    // The save also refreshed the service, since the port was 0 here before and no buildMenu() is
    // called in between.
    QCOMPARE(records.at(0)->port, quint16(9987));
    QCOMPARE(records.at(0)->uuid.toString(), old->data(UuidRole).toString());
}

void BookmarkStoreManagerTest::limitsKeepWholeCharacters() {
    // One character outside the basic plane is a pair of surrogates. A limit counted in units can
    // fall between the two and leave half a character.
    const QString face = QString::fromUtf8("\xF0\x9F\x98\x80");  // two UTF-16 units
    // 29 letters and the pair make 31 units. The pair has to go as a whole, so 29 letters remain
    // and not 30 units with half a face at the end.
    store({{uuidText(1), row("Alpha", "001", 1, "Nick=" + QString(29, 'n') + face)}});
    open();
    // The stored nickname is 31 units: the form shows 29 whole characters.
    QCOMPARE(field<QLineEdit>("nicknameEdit")->text(), QString(29, 'n'));
    QLineEdit* label = field<QLineEdit>("labelEdit");
    label->clear();
    QApplication::clipboard();
    // insert() puts the text in at one go, as a paste does: 93 + 2 = 95 units. keyClicks() would
    // test the limit one key at a time.
    label->insert(QString(93, 'a') + face);
    QCOMPARE(label->text(), QString(93, 'a'));
    for (const QChar c : label->text()) QVERIFY(!c.isSurrogate());
}

void BookmarkStoreManagerTest::newNames() {
    store({{uuidText(1), row("Alpha", "001", 1)}});
    open();
    select("Alpha");
    // The first name has no number and the next free one starts at 2. Each new row becomes
    // current, so the next click adds below it and the names stand in rising order.
    for (int i = 0; i < 3; ++i) field<QToolButton>("newBookmarkButton")->click();
    // Each goes right after the current one and becomes current.
    QCOMPARE(shape(m_manager->model()), (QStringList{"Alpha", "New Server", "New Server 2", "New Server 3"}));
    QCOMPARE(current(), QString("New Server 3"));
    QStandardItem* added = item("New Server");
    // The nickname comes from the default identity, Home.
    QCOMPARE(added->data(NicknameRole).toString(), QString("Homer"));
    QCOMPARE(added->data(CaptureProfileRole).toString(), QString("Default"));
    QCOMPARE(added->data(PortRole).toUInt(), 9987u);
    // A bookmark takes no drop onto itself as a container; a folder does, as checked further down.
    QVERIFY(!added->isDropEnabled());

    // Without a current row the new folder goes to the top level. Otherwise the second one would
    // land inside the first, which is current after it was added.
    m_manager->treeView()->setCurrentIndex({});
    field<QToolButton>("newBookmarkFolderButton")->click();
    QCOMPARE(current(), QString("New Folder"));
    m_manager->treeView()->setCurrentIndex({});
    field<QToolButton>("newBookmarkFolderButton")->click();
    QCOMPARE(current(), QString("New Folder 2"));
    // A name the user typed counts too.
    QTest::keyClicks(field<QLineEdit>("labelEdit"), " X");
    QCOMPARE(item("New Folder 2 X")->text(), QString("New Folder 2 X"));
    m_manager->treeView()->setCurrentIndex({});
    field<QToolButton>("newBookmarkFolderButton")->click();
    // "New Folder 2" is gone from the tree but "New Folder 2 X" took its place, and the count
    // still moves on to 3.
    QCOMPARE(current(), QString("New Folder 3"));
    QVERIFY(item("New Folder 3")->isDropEnabled());
    QCOMPARE(item("New Folder 3")->data(IsFolderRole).toInt(), 1);
    // The cell in the second column must refuse drops even for a folder; rows dropped there would
    // hang below a column the tree does not show children of.
    QVERIFY(!m_manager->model()->item(m_manager->model()->rowCount() - 1, 1)->isDropEnabled());
}

void BookmarkStoreManagerTest::insertPlacement_data() {
    QTest::addColumn<QString>("currentName");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("nothing current") << QString()
                                     << QStringList{"Alpha", "Work", "  Build", "  Deep", "    Core", "Zulu", "New Server"};
    QTest::newRow("bookmark current") << "Alpha"
                                      << QStringList{"Alpha", "New Server", "Work", "  Build", "  Deep", "    Core", "Zulu"};
    // A folder takes the new row as its last child, so it stands after Deep and what Deep
    // contains, yet one level higher than Core.
    QTest::newRow("folder current") << "Work"
                                    << QStringList{"Alpha", "Work", "  Build", "  Deep", "    Core", "  New Server", "Zulu"};
    // Beside the current bookmark means inside the same folder, directly below it, not at the end
    // of the folder.
    QTest::newRow("bookmark in folder") << "Build"
                                        << QStringList{"Alpha", "Work", "  Build", "  New Server", "  Deep", "    Core", "Zulu"};
}

void BookmarkStoreManagerTest::insertPlacement() {
    QFETCH(QString, currentName);
    QFETCH(QStringList, expected);
    storeTree();
    open();
    if (currentName.isEmpty())
        m_manager->treeView()->setCurrentIndex({});
    else
        select(currentName);
    field<QToolButton>("newBookmarkButton")->click();
    // The source model is compared, so the row has really been put there and is not merely shown
    // there.
    QCOMPARE(shape(m_manager->model()), expected);
    QCOMPARE(current(), QString("New Server"));
    QVERIFY(m_manager->hasUnsavedChanges());
}

void BookmarkStoreManagerTest::duplicate() {
    storeTree();
    {
        // Statistics to be dropped by the copy.
        QVERIFY(BookmarksStorage::updateRow(uuidText(2), [](QHash<QString, QString>& r) {
            // The source needs statistics first, or their absence in the copy would prove nothing.
            // They go into the stored row before open(), so the manager loads them.
            r.insert("Count", "5");
            r.insert("Total", "60");
            r.insert("Last", "2026-01-02T03:04:05");
        }));
    }
    open();
    select("Build");
    QMenu menu;
    m_manager->buildTreeContextMenu(&menu, m_manager->treeView()->visualRect(m_manager->treeView()->currentIndex()).center());
    QAction* dup = nullptr;
    for (QAction* a : menu.actions())
        if (a->text() == "Duplicate") dup = a;
    QVERIFY(dup);
    dup->trigger();
    QCOMPARE(shape(m_manager->model()), (QStringList{"Alpha", "Work", "  Build", "  Build", "  Deep", "    Core", "Zulu"}));
    // Two rows are named Build now, and item() would find the first for both. They are therefore
    // taken by position: the source is row 0, the copy row 1.
    QStandardItem* work = item("Work");
    QStandardItem* source = work->child(0, 0);
    QStandardItem* copy = work->child(1, 0);
    QVERIFY(copy->data(UuidRole).toString() != source->data(UuidRole).toString());
    QVERIFY(!QUuid::fromString(copy->data(UuidRole).toString()).isNull());
    QCOMPARE(source->data(ConnectionCountRole).toUInt(), 5u);
    // The copy has no value at all, which is not the same as a count of 0. It looks like a
    // bookmark that was never used.
    QVERIFY(!copy->data(ConnectionCountRole).isValid());
    QVERIFY(!copy->data(LastConnectedRole).isValid());
    QVERIFY(!copy->data(TotalTimeRole).isValid());
    QCOMPARE(copy->data(AddressRole), source->data(AddressRole));
    QCOMPARE(work->child(1, 1)->text(), QString("build.example"));
    QCOMPARE(current(), QString("Build"));
    // The names are the same, so only the pointers tell whether the copy or its source is current.
    QVERIFY(m_manager->treeView()->currentItem() == copy);
    QVERIFY(m_manager->hasUnsavedChanges());
    // Offered for bookmarks only.
    select("Work");
    QMenu folderMenu;
    m_manager->buildTreeContextMenu(&folderMenu,
                                    m_manager->treeView()->visualRect(m_manager->treeView()->currentIndex()).center());
    for (QAction* a : folderMenu.actions()) QVERIFY(a->text() != "Duplicate" && a->text() != "Connect");
}

void BookmarkStoreManagerTest::deleteRows() {
    storeTree();
    open();
    // With nothing current the Delete key has no row to work on and the three top-level rows must
    // stay.
    m_manager->treeView()->setCurrentIndex({});
    QTest::keyClick(m_manager->treeView(), Qt::Key_Delete);
    QCOMPARE(m_manager->model()->rowCount(), 3);
    select("Work");
    QTest::keyClick(m_manager->treeView(), Qt::Key_Delete);
    // Deleting a folder takes everything inside it along: Build, Deep and Core are gone with Work.
    QCOMPARE(shape(m_manager->model()), (QStringList{"Alpha", "Zulu"}));
    select("Zulu");
    field<QToolButton>("removeBookmarkButton")->click();
    QCOMPARE(shape(m_manager->model()), QStringList{"Alpha"});
    // Nothing is stored until a save; Discard keeps the rows.
    QCOMPARE(BookmarkStoreFolder::readRows(m_dir).size(), 6);
    // Queued before close(), which asks its question and reads the answer before it returns.
    m_prompts.questionAnswers << QMessageBox::Discard;
    QVERIFY(m_manager->close());
    QCOMPARE(m_prompts.questions.size(), 1);
    QCOMPARE(BookmarkStoreFolder::readRows(m_dir).size(), 6);
}

void BookmarkStoreManagerTest::sortByName_data() {
    // The names tell the two kinds of comparison apart. By character code "C" (67) comes before
    // "b" (98), so "C-folder" would precede "b-folder" and "Beta" would precede "alpha"; the first
    // row expects the opposite.
    QTest::addColumn<QString>("currentName");
    QTest::addColumn<QStringList>("expected");
    // Top level: folders first, each group regardless of case; inside
    // folders the order stays.
    QTest::newRow("bookmark current") << "zed"
                                      << QStringList{"b-folder", "  zz", "  aa", "C-folder", "alpha", "Beta", "zed"};
    // Only that folder, by text, case-sensitive.
    QTest::newRow("folder current") << "b-folder"
                                    << QStringList{"zed", "C-folder", "alpha", "b-folder", "  aa", "  zz", "Beta"};
}

void BookmarkStoreManagerTest::sortByName() {
    QFETCH(QString, currentName);
    QFETCH(QStringList, expected);
    store({{uuidText(1), row("zed", "001", 1)},
           {"f1", folder("C-folder", "002/folder/")},
           {uuidText(2), row("alpha", "003", 2)},
           {"f2", folder("b-folder", "004/folder/")},
           {uuidText(3), row("zz", "004/folder/001", 3)},
           {uuidText(4), row("aa", "004/folder/002", 4)},
           {uuidText(5), row("Beta", "005", 5)}});
    open();
    select(currentName);
    QMenu menu;
    // This point hits no row, and the entry is offered all the same. What gets sorted is decided
    // by the current row, not by where the menu was opened.
    m_manager->buildTreeContextMenu(&menu, QPoint(-5, -5));
    QAction* sort = nullptr;
    for (QAction* a : menu.actions())
        if (a->text() == "Sort by Name") sort = a;
    QVERIFY(sort);
    sort->trigger();
    // The inner rows of b-folder show the difference: "zz" stays before "aa" in a top-level sort
    // and comes after it when the folder itself is sorted.
    QCOMPARE(shape(m_manager->proxyModel()), expected);
}

void BookmarkStoreManagerTest::dropRules_data() {
    QTest::addColumn<QString>("dragged");
    QTest::addColumn<QString>("target");  // empty: below the rows
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("accepted");
    // A row cannot be dropped onto itself, in either column; the refusal of column 1 holds for
    // other rows as well.
    QTest::newRow("own cell") << "Alpha" << "Alpha" << 0 << false;
    QTest::newRow("column 1") << "Alpha" << "Zulu" << 1 << false;
    QTest::newRow("own column 1") << "Alpha" << "Alpha" << 1 << false;
    QTest::newRow("below rows") << "Alpha" << QString() << 0 << false;
    QTest::newRow("folder") << "Alpha" << "Work" << 0 << true;
    // Accepted, but not as a container: the row goes beside the bookmark.
    QTest::newRow("bookmark") << "Alpha" << "Zulu" << 0 << true;
}

void BookmarkStoreManagerTest::dropRules() {
    QFETCH(QString, dragged);
    QFETCH(QString, target);
    QFETCH(int, column);
    QFETCH(bool, accepted);
    storeTree();
    open();
    // The events carry positions, so the rows need their real places on the screen first.
    m_manager->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_manager));
    BookmarksTreeView* view = m_manager->treeView();
    select(dragged);
    QPoint at;
    if (target.isEmpty()) {
        at = QPoint(10, view->viewport()->height() - 2);
        // Makes sure that the point is below the last row; in a lower window it might hit Zulu and
        // test another rule.
        QVERIFY(!view->indexAt(at).isValid());
    } else {
        const QModelIndex index = m_manager->proxyModel()->mapFromSource(item(target)->index()).siblingAtColumn(column);
        at = view->visualRect(index).center();
    }
    // A synthetic event has no drag source, which internal-move mode refuses
    // outright; the view's own rules are what is tested here.
    view->setDragDropMode(QAbstractItemView::DragDrop);
    // The events do not own the data, so it has to live until the last of them has been sent.
    std::unique_ptr<QMimeData> data(m_manager->proxyModel()->mimeData({view->currentIndex()}));
    // Moves and drops reach the widget that took the drag's entry.
    QDragEnterEvent enter(at, Qt::MoveAction, data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(view->viewport(), &enter);
    // Entering is accepted whatever the target is, since the pointer may still move on to a valid
    // one. The rules apply to the move and the drop.
    QVERIFY(enter.isAccepted());
    QDragMoveEvent move(at, Qt::MoveAction, data.get(), Qt::LeftButton, {});
    move.setDropAction(Qt::MoveAction);
    QApplication::sendEvent(view->viewport(), &move);
    QCOMPARE(move.isAccepted(), accepted);
    // A drop sent like this inserts a row and removes none, as removing the dragged row is the
    // task of whoever started the drag, and nobody did here. Work thus grows from 2 to 3 rows, or
    // the top level from 3 to 4.
    const int before = m_manager->model()->rowCount();
    QDropEvent drop(QPointF(at), Qt::MoveAction, data.get(), Qt::LeftButton, {});
    drop.setDropAction(Qt::MoveAction);
    QApplication::sendEvent(view->viewport(), &drop);
    // The drop is judged on its own and has to agree with the move before it, or the pointer would
    // promise something that the drop refuses.
    QCOMPARE(drop.isAccepted(), accepted);
    if (!accepted) {
        QCOMPARE(m_manager->model()->rowCount(), before);
        QCOMPARE(item("Work")->rowCount(), 2);
    } else if (target == "Work") {
        // Into the folder.
        QCOMPARE(item("Work")->rowCount(), 3);
    } else {
        // Beside the bookmark, in its parent.
        QCOMPARE(m_manager->model()->rowCount(), before + 1);
    }
}

// What the view offers to a drag it starts: a copy (Ctrl held) would put a
// second row with the dragged bookmark's uuid into the tree.
void BookmarkStoreManagerTest::dragOffersOnlyAMove() {
    storeTree();
    open();
    // Asked of the view's own model, the proxy, because that is where an item view gets the
    // actions for a drag it starts.
    QCOMPARE(m_manager->treeView()->model()->supportedDragActions(), Qt::DropActions(Qt::MoveAction));
}

void BookmarkStoreManagerTest::contextMenu() {
    storeTree();
    open();
    // Writes a menu as a list of texts, with "---" for a separator and "(off)" behind a disabled
    // entry, so one comparison checks entries, order and state.
    auto texts = [this](const QPoint& at) {
        QMenu menu;
        m_manager->buildTreeContextMenu(&menu, at);
        QStringList out;
        for (QAction* a : menu.actions()) out << (a->isSeparator() ? "---" : a->text() + (a->isEnabled() ? "" : "(off)"));
        return out;
    };
    auto centre = [this](const QString& name) {
        return m_manager->treeView()->visualRect(m_manager->proxyModel()->mapFromSource(item(name)->index())).center();
    };
    const QStringList common{"Add Bookmark", "Add Folder", "---", "Sort by Name", "---"};
    // Far below the last row, so nothing but the entries that need no row are expected.
    QCOMPARE(texts(QPoint(5, 2000)), common);
    QCOMPARE(texts(centre("Work")), common + QStringList{"Delete"});
    QCOMPARE(texts(centre("Alpha")), (common + QStringList{"Duplicate", "Delete", "---", "Connect", "Connect in New Tab"}));
    // Two characters are not enough for a nickname. The value goes directly into the item, past
    // the form, so the menu has to check the data of the tree itself.
    item("Alpha")->setData("ab", NicknameRole);
    QCOMPARE(texts(centre("Alpha")),
             (common + QStringList{"Duplicate", "Delete", "---", "Connect(off)", "Connect in New Tab(off)"}));

    // Middle double click connects in a new tab with the tree's values.
    item("Alpha")->setData("Nicky", NicknameRole);
    QSignalSpy requests(Bookmarks::instance(), &Bookmarks::connectToBookmarkRequest);
    QTest::mouseDClick(m_manager->treeView()->viewport(), Qt::MiddleButton, {}, centre("Alpha"));
    QCOMPARE(requests.size(), 1);
    // The second argument asks for a new tab.
    QCOMPARE(requests.at(0).at(1).toBool(), true);
    QCOMPARE(requests.at(0).at(0).value<ConnectInfo>().address, QString("alpha.example"));
    // Ctrl+left on a folder neither connects nor collapses it.
    QVERIFY(m_manager->treeView()->isExpanded(m_manager->proxyModel()->mapFromSource(item("Work")->index())));
    QTest::mouseDClick(m_manager->treeView()->viewport(), Qt::LeftButton, Qt::ControlModifier, centre("Work"));
    QVERIFY(m_manager->treeView()->isExpanded(m_manager->proxyModel()->mapFromSource(item("Work")->index())));
    // The count is still the one from the middle click, so the folder sent no request.
    QCOMPARE(requests.size(), 1);
}

namespace {
// Gives a value that surely differs and keeps its type: false becomes true, 5 becomes 6, a text
// gets an "x". A role that was never set is an invalid variant, has an empty text and becomes "x".
QVariant changed(const QVariant& value) {
    if (value.typeId() == QMetaType::Bool) return !value.toBool();
    if (value.typeId() == QMetaType::UInt) return value.toUInt() + 1;
    return value.toString() + "x";
}
}  // namespace

// The tree's menu opens without a loop of its own: the quit closes and
// deletes the window while the menu is open, and the menu goes with it.
void BookmarkStoreManagerTest::menuGoesWithTheWindow() {
    store({{uuidText(1), row("Alpha", "001", 1)}});
    open();
    m_manager->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_manager));
    select("Alpha");
    const QPoint at = m_manager->treeView()->visualRect(m_manager->treeView()->currentIndex()).center();
    bool returned = false;
    bool closedInsideTheCall = false;
    // Should the menu run its own loop, this ends it from inside.
    QTimer::singleShot(300, m_manager, [&] {
        if (returned) return;
        closedInsideTheCall = true;
        if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    });
    // Called by name and directly. If the slot waited inside a loop of its own, the timer above
    // would fire before this call returns and set closedInsideTheCall.
    QVERIFY(QMetaObject::invokeMethod(m_manager, "onTreeContextMenu", Q_ARG(QPoint, at)));
    // Tells the timer that the call is over, so that it leaves the open menu alone.
    returned = true;
    QVERIFY(!closedInsideTheCall);
    QPointer<QWidget> menu = QApplication::activePopupWidget();
    QVERIFY(menu);
    // 400 ms is longer than the timer's 300, so the timer has fired by now, while the locals it
    // refers to still exist, and the menu must have outlived it.
    QTest::qWait(400);
    QVERIFY(menu);
    // A second guarded pointer, as m_manager is set to null by hand below and could no longer
    // prove that the window is gone.
    QPointer<BookmarksManager> window = m_manager;
    delete m_manager;
    m_manager = nullptr;
    QVERIFY(!window);
    QVERIFY(!menu);
}

void BookmarkStoreManagerTest::unsavedChanges_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("asks");
    // Covers each role from the first to the last of this range, so a role added in between gets
    // its own row and is expected to count as a change.
    for (int role = AddressRole; role <= SoundPackRole; ++role)
        QTest::addRow("role %d", role) << QString("role:%1").arg(role) << true;
    QTest::newRow("nothing") << "nothing" << false;
    QTest::newRow("edit and back") << "edit and back" << false;
    QTest::newRow("name") << "name" << true;
    QTest::newRow("move bookmark") << "move bookmark" << true;
    QTest::newRow("folder rename") << "folder rename" << true;
    QTest::newRow("folder move") << "folder move" << true;
    QTest::newRow("nested edit") << "nested edit" << true;
    QTest::newRow("new folder") << "new folder" << true;
    // These four go by number and lie outside the range of the loop above. They are values the
    // program keeps up to date by itself, and a difference in them is no reason to ask the user.
    QTest::newRow("connection count") << "role:51" << false;
    QTest::newRow("server uid") << "role:36" << false;
    QTest::newRow("token") << "role:57" << false;
    QTest::newRow("channel id") << "role:60" << false;
    QTest::newRow("statisticsChanged") << "statisticsChanged" << false;
    QTest::newRow("serverIconChanged") << "serverIconChanged" << false;
    QTest::newRow("serverUIDChanged") << "serverUIDChanged" << false;
    // The two nickname signals do count as changes, unlike the signals around them.
    // identityChanged also alters nicknames and is nevertheless expected to leave nothing unsaved.
    QTest::newRow("phoneticsNicknameChanged") << "phoneticsNicknameChanged" << true;
    QTest::newRow("nicknameChanged") << "nicknameChanged" << true;
    QTest::newRow("tokenRemoved") << "tokenRemoved" << false;
    QTest::newRow("profileRenamed") << "profileRenamed" << false;
    QTest::newRow("identityChanged") << "identityChanged" << false;
    QTest::newRow("identityDeleted") << "identityDeleted" << false;
}

void BookmarkStoreManagerTest::unsavedChanges() {
    QFETCH(QString, change);
    QFETCH(bool, asks);
    // Alpha and Build share a server and a capture profile, at different depths. A signal for that
    // server or profile has to reach both, not just the first match or the top level.
    store({{uuidText(1), row("Alpha", "001", 1, "CaptureProfile=Headset\nServerUID=uid-a")},
           {"f1", folder("Work", "002/folder/")},
           {uuidText(2), row("Build", "002/folder/001", 2, "CaptureProfile=Headset\nServerUID=uid-a")},
           {"f2", folder("Deep", "002/folder/002/folder/")},
           {uuidText(3), row("Core", "002/folder/002/folder/001", 3)},
           {uuidText(4), row("Zulu", "003", 4)}});
    open();
    Bookmarks* service = Bookmarks::instance();
    QStandardItemModel* model = m_manager->model();
    QStandardItem* alpha = item("Alpha");
    if (change.startsWith("role:")) {
        const int role = change.mid(5).toInt();
        // The current value is read first, so the new one differs whatever the row holds.
        alpha->setData(changed(alpha->data(role)), role);
    } else if (change == "edit and back") {
        QTest::keyClicks(field<QLineEdit>("labelEdit"), "x");
        QTest::keyClick(field<QLineEdit>("labelEdit"), Qt::Key_Backspace);
    } else if (change == "name") {
        select("Alpha");
        QTest::keyClicks(field<QLineEdit>("labelEdit"), "x");
    } else if (change == "move bookmark") {
        // takeRow() runs first and leaves Work and Zulu, so position 1 puts Alpha between them.
        // Only the sequence changes, no value does.
        model->insertRow(1, model->takeRow(0));
    } else if (change == "folder rename") {
        select("Deep");
        QTest::keyClicks(field<QLineEdit>("labelEdit"), "er");
        QCOMPARE(item("Deeper")->text(), QString("Deeper"));
    } else if (change == "folder move") {
        QStandardItem* work = item("Work");
        // The taken row brings its children along, so Core moves with Deep and the folder's
        // content stays the same. The new place alone has to count.
        QList<QStandardItem*> deep = work->takeRow(1);
        model->appendRow(deep);
    } else if (change == "nested edit") {
        select("Core");
        QTest::keyClicks(field<QLineEdit>("serverPasswordEdit"), "secret");
        QCOMPARE(item("Core")->data(ServerPasswordRole).toString(), QString("secret"));
    } else if (change == "new folder") {
        field<QToolButton>("newBookmarkFolderButton")->click();
    } else if (change == "statisticsChanged") {
        // Signals are emitted directly, so the case tests the manager's reaction and not the work
        // that normally leads to them.
        emit service->statisticsChanged(uuidText(1), 3, QDateTime::currentDateTime(), 99);
        QCOMPARE(alpha->data(ConnectionCountRole).toUInt(), 3u);
    } else if (change == "serverIconChanged") {
        emit service->serverIconChanged("uid-a", "/nowhere/icon.png");
        QCOMPARE(item("Build")->data(ServerIconPathRole).toString(), QString("/nowhere/icon.png"));
    } else if (change == "serverUIDChanged") {
        emit service->serverUIDChanged({uuidText(3)}, "uid-c");
        QCOMPARE(item("Core")->data(ServerUidRole).toString(), QString("uid-c"));
    } else if (change == "phoneticsNicknameChanged") {
        emit service->phoneticsNicknameChanged(uuidText(3), "fo-net");
        QCOMPARE(item("Core")->data(PhoneticNicknameRole).toString(), QString("fo-net"));
    } else if (change == "nicknameChanged") {
        // Not the current bookmark: data changes, the form does not.
        emit service->nicknameChanged(uuidText(1), "Renamed");
        QCOMPARE(alpha->data(NicknameRole).toString(), QString("Renamed"));
        // Zulu is current after opening, so the form goes on showing Zulu's nickname.
        QCOMPARE(field<QLineEdit>("nicknameEdit")->text(), QString("Nicky"));
    } else if (change == "tokenRemoved") {
        // There has to be a token before it can be removed. Setting it does not disturb the
        // result, as tokens are not compared.
        alpha->setData("key", TokenRole);
        emit service->tokenRemoved(uuidText(1));
        QCOMPARE(alpha->data(TokenRole).toString(), QString());
    } else if (change == "profileRenamed") {
        emit service->profileRenamed("Capture", "Headset", "Mic");
        QCOMPARE(alpha->data(CaptureProfileRole).toString(), QString("Mic"));
        QCOMPARE(item("Build")->data(CaptureProfileRole).toString(), QString("Mic"));
        QVERIFY(field<QComboBox>("captureComboBox")->findText("Mic") >= 0);
    } else if (change == "identityChanged") {
        // Added before the signal: the manager looks up the new identity's nickname while it
        // handles the signal and would find nothing otherwise.
        m_sources.identities.insert("House", {"Housey", "hau-see"});
        emit service->identityChanged("Home", "House");
        QCOMPARE(item("Core")->data(IdentityRole).toString(), QString("House"));
        QCOMPARE(item("Core")->data(NicknameRole).toString(), QString("Housey"));
    } else if (change == "identityDeleted") {
        emit service->identityDeleted("Work");
        // No stored bookmark uses Work, so the entry disappears from the box and no row changes.
        QCOMPARE(field<QComboBox>("identityComboBox")->findText("Work"), -1);
    }
    // Checked twice, by asking the manager and by closing it, because both must come to the same
    // result.
    QCOMPARE(m_manager->hasUnsavedChanges(), asks);
    // Queued for every row, but used up only where the close really asks.
    m_prompts.questionAnswers << QMessageBox::Discard;
    QVERIFY(m_manager->close());
    QCOMPARE(m_prompts.questions.size(), asks ? 1 : 0);
}

void BookmarkStoreManagerTest::closeAnswers_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<bool>("stored");
    QTest::newRow("Save") << int(QMessageBox::Save) << true << true;
    QTest::newRow("Discard") << int(QMessageBox::Discard) << true << false;
    QTest::newRow("Abort") << int(QMessageBox::Abort) << false << false;
    // Closing the box by other means gives no button and is treated like Abort: the manager stays
    // open and the edit is kept.
    QTest::newRow("box closed") << int(QMessageBox::NoButton) << false << false;
}

void BookmarkStoreManagerTest::closeAnswers() {
    QFETCH(int, answer);
    QFETCH(bool, closes);
    QFETCH(bool, stored);
    store({{uuidText(1), row("Alpha", "001", 1)}});
    open();
    QTest::keyClicks(field<QLineEdit>("serverPasswordEdit"), "pw");
    m_prompts.questionAnswers << QMessageBox::StandardButton(answer);
    QCOMPARE(m_manager->close(), closes);
    QCOMPARE(m_prompts.questions.size(), 1);
    QCOMPARE(m_prompts.questions.at(0).at(0), QString("Confirmation"));
    QVERIFY(m_prompts.questions.at(0).at(1).contains("<strong>Save</strong>"));
    // The question blocks the manager only, not the server windows behind it.
    QCOMPARE(m_prompts.styles.size(), 1);
    QCOMPARE(m_prompts.styles.at(0).modality, Qt::WindowModal);
    QCOMPARE(m_prompts.styles.at(0).icon, QMessageBox::Question);
    // Passwords go to the secrets file under the place of the bookmark in the tree, counted from
    // 1, not under its uuid. The key exists only if the answer led to a save.
    QCOMPARE(BookmarkStoreFolder::secretKeys().contains("Bookmarks/1/ServerPassword"), stored);
    if (closes) {
        // The close returns before the window is deleted; the deletion needs the event loop, which
        // QTRY_VERIFY keeps running meanwhile.
        QTRY_VERIFY_WITH_TIMEOUT(m_manager.isNull(), 5000);
        return;
    }
    QVERIFY(m_manager->isVisible() || !m_manager.isNull());
    QVERIFY(m_manager->hasUnsavedChanges());
}

void BookmarkStoreManagerTest::invalidNicknameBlocksApplyAndOk() {
    store({{uuidText(1), row("Alpha", "001", 1)}, {uuidText(2), row("Beta", "002", 2)}});
    open();
    const auto before = BookmarkStoreFolder::readRows(m_dir);
    select("Alpha");
    QLineEdit* nick = field<QLineEdit>("nicknameEdit");
    nick->clear();
    // Four characters, but the blanks at the ends do not count, so this is as short as "ab".
    QTest::keyClicks(nick, " ab ");
    // The field has no keyboard focus to lose here, so the end of the edit is signalled by hand.
    QMetaObject::invokeMethod(nick, "editingFinished");
    QCOMPARE(nick->palette().color(nick->backgroundRole()), QColor(Qt::red));
    select("Beta");
    // The field is shared by all bookmarks. Its mark has to follow the one being shown, and Beta's
    // nickname is valid.
    QCOMPARE(nick->palette().color(nick->backgroundRole()) == QColor(Qt::red), false);
    field<QPushButton>("applyButton")->click();
    QCOMPARE(BookmarkStoreFolder::readRows(m_dir), before);
    // The refused Apply marks the row in the tree, since the bookmark at fault need not be the
    // current one; Beta is current here.
    QCOMPARE(item("Alpha")->background().color(), QColor(Qt::red));
    field<QPushButton>("okButton")->click();
    // OK is held back by the same check as Apply, so the window has to remain open.
    QVERIFY(!m_manager.isNull());
    QCOMPARE(BookmarkStoreFolder::readRows(m_dir), before);
    // Closing offers only Discard and Abort.
    m_prompts.questionAnswers << QMessageBox::Abort;
    QVERIFY(!m_manager->close());
    QVERIFY(m_prompts.questions.at(0).at(1).contains("invalid nickname"));
    QVERIFY(!m_prompts.questions.at(0).at(1).contains("<strong>Save</strong>"));
    // Typing a valid one clears the mark at once; OK stores and closes.
    select("Alpha");
    // Selecting Alpha fills the field with " ab " again and the typed letter is added at the end,
    // which makes " ab c".
    QTest::keyClicks(nick, "c");
    QCOMPARE(nick->palette().color(nick->backgroundRole()) == QColor(Qt::red), false);
    field<QPushButton>("okButton")->click();
    QTRY_VERIFY_WITH_TIMEOUT(m_manager.isNull(), 5000);
    // Stored with its leading blank: the blanks are ignored when the length is checked but are not
    // cut from the value.
    QCOMPARE(BookmarksStorage::readRow(uuidText(1)).value("Nick"), QString(" ab c"));
    // The one question is that of the refused close above, so OK stored without asking.
    QCOMPARE(m_prompts.questions.size(), 1);
}

void BookmarkStoreManagerTest::saveAfterSortStoresTheView() {
    store({{uuidText(1), row("zed", "001", 1)}, {uuidText(2), row("Alpha", "002", 2)},
           {"f", folder("Box", "003/folder/")}, {uuidText(3), row("in", "003/folder/001", 3)}});
    open();
    select("zed");
    // Called by name, since the slot belongs to the window's own menu. A bookmark on the top level
    // is current, so the top level is sorted.
    QMetaObject::invokeMethod(m_manager, "onSortByName");
    // The view order is what a save stores, so sorting is a change.
    QVERIFY(m_manager->hasUnsavedChanges());
    field<QPushButton>("applyButton")->click();
    // The rows are numbered anew from the sorted view. Box moves from 003 to 001 and its child's
    // Order changes with it, while "zed" goes from 001 to 003.
    QCOMPARE(storedNames(), (QStringList{"001/folder/ Box", "001/folder/001 in", "002 Alpha", "003 zed"}));
    QVERIFY(!m_manager->hasUnsavedChanges());
    // The menu follows the save.
    QStringList menu;
    for (const Bookmark* b : Bookmarks::instance()->bookmarks()) menu << b->name;
    // The service's list has no folders and runs through the tree from the top, so "in" comes
    // first because Box does.
    QCOMPARE(menu, (QStringList{"in", "Alpha", "zed"}));
}

// After "Sort by Name" the user goes on arranging: each row stays where it
// was put, in the view and in what Apply stores, instead of jumping to its
// sorted place.
void BookmarkStoreManagerTest::editsAfterSortStayWhereTheUserPutThem_data() {
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QStringList>("expected");
    // Each expected order differs from a sorted one, where "New Server" and "Alpha" would come
    // before "zed" and "Zulu" after it. A sort that stayed active would therefore be noticed.
    QTest::newRow("add after the last") << "add" << QStringList{"Box", "  in", "Alpha", "zed", "New Server"};
    QTest::newRow("drop before Alpha") << "drop" << QStringList{"Box", "  in", "zed", "Alpha"};
    QTest::newRow("rename Alpha") << "rename" << QStringList{"Box", "  in", "Zulu", "zed"};
}

void BookmarkStoreManagerTest::editsAfterSortStayWhereTheUserPutThem() {
    QFETCH(QString, edit);
    QFETCH(QStringList, expected);
    store({{uuidText(1), row("zed", "001", 1)}, {uuidText(2), row("Alpha", "002", 2)},
           {"f", folder("Box", "003/folder/")}, {uuidText(3), row("in", "003/folder/001", 3)}});
    open();
    select("zed");
    QMetaObject::invokeMethod(m_manager, "onSortByName");
    // The starting point for the edits; without a sort that worked, the rest would say nothing
    // about keeping its order.
    QCOMPARE(shape(m_manager->proxyModel()), (QStringList{"Box", "  in", "Alpha", "zed"}));
    QAbstractItemModel* view = m_manager->proxyModel();
    if (edit == "add") {
        select("zed");
        field<QToolButton>("newBookmarkButton")->click();
    } else if (edit == "drop") {
        // zed dragged onto the row where Alpha stands: the view drops the
        // copy there, then removes the row it was dragged from.
        const QPersistentModelIndex zed = m_manager->proxyModel()->mapFromSource(item("zed")->index());
        // A plain index will do for Alpha, as it is used before anything moves. The index of zed
        // is persistent because the drop at row 1 pushes that row from 2 to 3, and the removal
        // needs the new place.
        const QModelIndex alpha = m_manager->proxyModel()->mapFromSource(item("Alpha")->index());
        std::unique_ptr<QMimeData> data(view->mimeData({zed}));
        QVERIFY(view->dropMimeData(data.get(), Qt::MoveAction, alpha.row(), 0, QModelIndex()));
        QVERIFY(zed.isValid());
        QVERIFY(view->removeRow(zed.row(), zed.parent()));
    } else {
        select("Alpha");
        auto* label = field<QLineEdit>("labelEdit");
        // Selected first, so that typing replaces the name instead of adding to it.
        label->selectAll();
        QTest::keyClicks(label, "Zulu");
    }
    QCOMPARE(shape(view), expected);
    field<QPushButton>("applyButton")->click();
    QVERIFY(!m_manager->hasUnsavedChanges());
    QStringList stored;
    // Cuts the Order off at the first blank and keeps the rest, so a name with a blank survives:
    // "004 New Server" gives "New Server".
    for (const QString& line : storedNames()) stored << line.section(' ', 1);
    QStringList shown;
    // The stored lines carry no indent, so the one in the expected list is removed before
    // comparing.
    for (const QString& line : expected) shown << line.trimmed();
    QCOMPARE(stored, shown);
    // The next window shows what was stored.
    delete m_manager.data();
    open();
    QCOMPARE(shape(m_manager->proxyModel()), expected);
}

void BookmarkStoreManagerTest::offeredBookmark_data() {
    QTest::addColumn<int>("source");
    QTest::addColumn<QString>("button");
    // `result` is what the call returns, namely whether to connect, and `added` is whether the
    // bookmark was taken. They are separate because "Bookmark only" adds one and returns false.
    QTest::addColumn<bool>("result");
    QTest::addColumn<bool>("added");
    QTest::newRow("link, nothing") << int(BookmarkSourceLink) << "Do nothing" << false << false;
    QTest::newRow("link, only") << int(BookmarkSourceLink) << "Bookmark only" << false << true;
    QTest::newRow("link, connect") << int(BookmarkSourceLink) << "Bookmark and Connect" << true << true;
    QTest::newRow("plug-in, only") << int(BookmarkSourcePlugin) << "Bookmark only" << false << true;
    // An empty label matches no button, so nothing is clicked and the question ends as if it had
    // been closed.
    QTest::newRow("plug-in, closed") << int(BookmarkSourcePlugin) << QString() << false << false;
}

void BookmarkStoreManagerTest::offeredBookmark() {
    QFETCH(int, source);
    QFETCH(QString, button);
    QFETCH(bool, result);
    QFETCH(bool, added);
    store({{uuidText(1), row("Alpha", "001", 1)}, {"f", folder("Box", "002/folder/")}});
    open();
    select("Box");
    // An unsaved edit is stored along with the offered bookmark.
    select("Alpha");
    QTest::keyClicks(field<QLineEdit>("serverPasswordEdit"), "pw");
    QString shownText;
    // Runs in place of the box and clicks the button with the wanted label. It returns 0 in every
    // case, so the manager has to go by the clicked button and not by the return value.
    m_prompts.execAnswers << [&](QDialog* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        if (!box) return 0;
        shownText = box->text();
        for (QAbstractButton* b : box->buttons())
            if (b->text() == button) b->click();
        return 0;
    };
    const bool connect = m_manager->confirmAddBookmark(
        "<b>Rock</b> & %2", "host<i>", 1234, "", "", "Work", "", "", "", 0, "", "", "", true, false, "", "", 0,
        BookmarkSource(source), QUuid());
    QCOMPARE(connect, result);
    // Name and address come from outside and are shown as rich text, so their markup has to be
    // escaped. The "%2" in the name tests that it is not taken for a place to fill in.
    QVERIFY(shownText.contains("&lt;b&gt;Rock&lt;/b&gt; &amp; %2<br>host&lt;i&gt;:1234"));
    QVERIFY(shownText.contains(source == BookmarkSourceLink ? "server link" : "plugin"));
    QCOMPARE(shape(m_manager->model()).contains("<b>Rock</b> & %2"), added);
    if (!added) {
        // If the offer is declined the password typed above stays an unsaved edit; the store must
        // not have run at all.
        QVERIFY(BookmarkStoreFolder::secretKeys().filter("ServerPassword").isEmpty());
        return;
    }
    // At the end of the top level, current, and everything stored.
    QCOMPARE(shape(m_manager->model()).last(), QString("<b>Rock</b> & %2"));
    QCOMPARE(current(), QString("<b>Rock</b> & %2"));
    // The offer came without a nickname and names the identity Work, so that identity's nickname
    // is filled in.
    QCOMPARE(item("<b>Rock</b> & %2")->data(NicknameRole).toString(), QString("Worker"));
    QVERIFY(!m_manager->hasUnsavedChanges());
    // Alpha was current, and the new row still goes to the end of the top level. A row added with
    // the button would have gone right below Alpha.
    QCOMPARE(storedNames(), (QStringList{"001 Alpha", "002/folder/ Box", "003 <b>Rock</b> & %2"}));
    QVERIFY(BookmarkStoreFolder::secretKeys().contains("Bookmarks/1/ServerPassword"));
}

void BookmarkStoreManagerTest::offeredUuidTwiceAsksOnce() {
    store({{uuidText(1), row("Alpha", "001", 1)}});
    open();
    const QUuid uuid = QUuid::fromString(uuidText(7));
    m_prompts.execAnswers << [](QDialog* dialog) {
        for (QAbstractButton* b : qobject_cast<QMessageBox*>(dialog)->buttons())
            if (b->text() == "Bookmark only") b->click();
        return 0;
    };
    QVERIFY(!m_manager->confirmAddBookmark("P", "h", 1, "Nick", "", "", "", "", "", 0, "", "", "", true, false, "", "",
                                           0, BookmarkSourcePlugin, uuid));
    // The first offer asked once and added the bookmark under the given uuid. The second finds
    // that uuid in the tree, so the count below is still 1.
    QCOMPARE(m_prompts.execCount, 1);
    QVERIFY(!m_manager->confirmAddBookmark("P", "h", 1, "Nick", "", "", "", "", "", 0, "", "", "", true, false, "", "",
                                           0, BookmarkSourcePlugin, uuid));
    QCOMPARE(m_prompts.execCount, 1);
    QCOMPARE(shape(m_manager->model()), (QStringList{"Alpha", "P"}));
    // The uuid given by the caller is kept, which is what makes the second offer recognisable.
    QCOMPARE(item("P")->data(UuidRole).toString(), uuidText(7));
}

void BookmarkStoreManagerTest::closingDuringOfferedQuestionAddsNothing() {
    store({{uuidText(1), row("Alpha", "001", 1)}});
    open();
    const auto before = BookmarkStoreFolder::readRows(m_dir);
    QPointer<QDialog> asked;
    // The close happens while confirmAddBookmark() is still waiting for its answer. When the box
    // returns, the call must notice this and neither add a row nor store anything.
    m_prompts.execAnswers << [&](QDialog* dialog) {
        asked = dialog;
        // The user closes the manager while the question is open.
        m_manager->close();
        return 0;
    };
    QVERIFY(!m_manager->confirmAddBookmark("Link", "h", 1, "Nick", "", "", "", "", "", 0, "", "", "", true, false, "",
                                           "", 0, BookmarkSourceLink, QUuid()));
    // The closed manager can still be read here, as its deletion waits for the event loop; the
    // last line of the case waits for that.
    QCOMPARE(shape(m_manager->model()), QStringList{"Alpha"});
    QCOMPARE(BookmarkStoreFolder::readRows(m_dir), before);
    QTRY_VERIFY_WITH_TIMEOUT(m_manager.isNull(), 5000);
}

void BookmarkStoreManagerTest::offeredChannelId_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<qulonglong>("givenId");
    QTest::addColumn<bool>("established");
    QTest::addColumn<QString>("serverUid");
    QTest::addColumn<qulonglong>("stored");
    // An id that comes with its path is taken as it is. The tab knows this path under 12, so a
    // lookup would have replaced 77.
    QTest::newRow("id with its path") << "Lobby/Music" << 77ull << true << "uid" << 77ull;
    QTest::newRow("path looked up") << "Lobby/Music" << 0ull << true << "uid" << 12ull;
    // A lookup needs an established tab of the same server that knows the path. The rows from here
    // on take away one of these conditions each and expect 0, which means no id.
    QTest::newRow("tab still connecting") << "Lobby/Music" << 0ull << false << "uid" << 0ull;
    QTest::newRow("other server") << "Lobby/Music" << 0ull << true << "other" << 0ull;
    QTest::newRow("unknown path") << "Nowhere" << 0ull << true << "uid" << 0ull;
    QTest::newRow("no path") << "" << 0ull << true << "uid" << 0ull;
}

void BookmarkStoreManagerTest::offeredChannelId() {
    QFETCH(QString, path);
    QFETCH(qulonglong, givenId);
    QFETCH(bool, established);
    QFETCH(QString, serverUid);
    QFETCH(qulonglong, stored);
    BookmarksHost::ServerTab tab;
    tab.handlerId = 5;
    tab.serverUid = "uid";
    tab.established = established;
    tab.channels = {{10, "Lobby"}, {12, "Lobby/Music"}};
    m_host.tabs = {tab};
    // An empty table, so the tree starts without the default bookmark and the offered one is its
    // only row.
    QVERIFY(BookmarksStorage::save({}));
    open();
    // The 5 near the end is the handler id of the tab above. BookmarkSourceNone adds the bookmark
    // without a question, so no answer is queued.
    m_manager->confirmAddBookmark("Here", "h", 1, "Nick", "", "", "", path, "", givenId, "", "", "", true, false,
                                  serverUid, "", 5, BookmarkSourceNone, QUuid());
    QCOMPARE(item("Here")->data(ChannelIdRole).toULongLong(), stored);
    QCOMPARE(item("Here")->data(DefaultChannelRole).toString(), path);
    QCOMPARE(item("Here")->data(ServerUidRole).toString(), serverUid);
    // Source 0 stores nothing until the user saves.
    QVERIFY(BookmarkStoreFolder::readRows(m_dir).isEmpty());
}

void BookmarkStoreManagerTest::identityChangedFollowsOnlyItsBookmarks() {
    store({{uuidText(1), row("Alpha", "001", 1, "Identity=Work")}, {uuidText(2), row("Beta", "002", 2)}});
    open();
    // Known before the signal is sent, because the manager fetches the new nickname while it
    // handles it.
    m_sources.identities.insert("Job", {"Jobber", "jo-ber"});
    select("Beta");  // identity Home
    emit Bookmarks::instance()->identityChanged("Work", "Job");
    // Beta is shown and belongs to Home, so the form must not take over the nickname of another
    // identity.
    QCOMPARE(field<QLineEdit>("nicknameEdit")->text(), QString("Nicky"));
    QCOMPARE(item("Alpha")->data(NicknameRole).toString(), QString("Jobber"));
    QCOMPARE(item("Beta")->data(NicknameRole).toString(), QString("Nicky"));
    // Renamed in its place: Work was entry 0 and Job now is.
    QCOMPARE(field<QComboBox>("identityComboBox")->findText("Job"), 0);
    select("Alpha");
    QCOMPARE(field<QLineEdit>("nicknameEdit")->text(), QString("Jobber"));
    m_sources.identities.insert("Boss", {"Bossy", "bo-see"});
    emit Bookmarks::instance()->identityChanged("Job", "Boss");
    // Alpha is shown and uses the identity, so this time the form has to follow at once and not
    // just the row.
    QCOMPARE(field<QLineEdit>("nicknameEdit")->text(), QString("Bossy"));
    QCOMPARE(field<QLineEdit>("phoneticNicknameLineEdit")->text(), QString("bo-see"));
    QVERIFY(!m_manager->hasUnsavedChanges());
    // An identity the combo did not list is appended.
    emit Bookmarks::instance()->identityChanged("Ghost", "Spirit");
    // The box held Boss and Home by then, so an appended entry is number 2.
    QCOMPARE(field<QComboBox>("identityComboBox")->findText("Spirit"), 2);
}

void BookmarkStoreManagerTest::makeCurrentChannelDefault() {
    store({{uuidText(1), row("Alpha", "001", 1, "ServerUID=uid\nDefaultChannel=Old")}});
    open();
    m_manager->show();
    QToolButton* button = field<QToolButton>("makeCurrentChannelDefaultToolButton");
    QLineEdit* channel = field<QLineEdit>("defaultChannelEdit");
    // No tab on that server: the field keeps its text.
    button->click();
    QCOMPARE(channel->text(), QString("Old"));
    QCOMPARE(item("Alpha")->data(DefaultChannelRole).toString(), QString("Old"));

    BookmarksHost::ServerTab first, second;
    first.handlerId = 1;
    first.serverUid = second.serverUid = "uid";
    first.ownChannelId = 10;
    first.buildNumber = 1321515271;
    first.channels = second.channels = {{10, "Lobby"}, {12, "Lobby/Music"}};
    first.established = second.established = true;
    second.handlerId = 2;
    // Both tabs are on the bookmark's server, and the current one is preferred although it is
    // second in the list. Its own channel is 12, so the path is "Lobby/Music" and not "Lobby".
    second.current = true;
    second.ownChannelId = 12;
    second.buildNumber = 1000;  // too old to take an id
    m_host.tabs = {first, second};
    button->click();
    QCOMPARE(channel->text(), QString("Lobby/Music"));
    // The path is taken over without its id because of the old build; 0 means that no id is
    // stored.
    QCOMPARE(item("Alpha")->data(ChannelIdRole).toULongLong(), 0ull);
    // The remaining tab is not the current one and is used all the same. Its build is new enough,
    // so path and id are both set.
    m_host.tabs = {first};
    button->click();
    QCOMPARE(channel->text(), QString("Lobby"));
    QCOMPARE(item("Alpha")->data(ChannelIdRole).toULongLong(), 10ull);
    QVERIFY(m_manager->hasUnsavedChanges());
}

// A tab without an established connection knows no server identity, nor
// does a bookmark never connected: two empty identities are no match, so
// the field keeps its text and the button says "not connected".
void BookmarkStoreManagerTest::makeCurrentChannelDefaultNeedsAConnectedTab_data() {
    QTest::addColumn<QString>("bookmarkUid");
    QTest::addColumn<QString>("tabUid");
    QTest::addColumn<bool>("established");
    QTest::addColumn<QString>("expected");
    QTest::newRow("unconnected tab, bookmark without identity") << "" << "" << false << "Old";
    QTest::newRow("established tab without identity") << "" << "" << true << "Old";
    QTest::newRow("connecting tab of that server") << "uid" << "uid" << false << "Old";
    QTest::newRow("connected tab of that server") << "uid" << "uid" << true << "Lobby";
}

void BookmarkStoreManagerTest::makeCurrentChannelDefaultNeedsAConnectedTab() {
    QFETCH(QString, bookmarkUid);
    QFETCH(QString, tabUid);
    QFETCH(bool, established);
    QFETCH(QString, expected);
    // The stored id 4 differs from the channel's 10 and from 0, so each outcome can be told apart:
    // kept, looked up or cleared.
    store({{uuidText(1), row("Alpha", "001", 1, "ServerUID=" + bookmarkUid + "\nDefaultChannel=Old\nChannelID=4")}});
    BookmarksHost::ServerTab tab;
    tab.handlerId = 1;
    tab.serverUid = tabUid;
    tab.established = established;
    tab.current = true;
    tab.ownChannelId = 10;
    tab.buildNumber = 1321515271;
    tab.channels = {{10, "Lobby"}};
    m_host.tabs = {tab};
    open();
    m_manager->show();
    field<QToolButton>("makeCurrentChannelDefaultToolButton")->click();
    QCOMPARE(field<QLineEdit>("defaultChannelEdit")->text(), expected);
    QCOMPARE(item("Alpha")->data(DefaultChannelRole).toString(), expected);
    // If no tab matches, the button must leave the id alone together with the path.
    QCOMPARE(item("Alpha")->data(ChannelIdRole).toULongLong(), expected == "Old" ? 4ull : 10ull);
    // Typing a path finds no id on such a tab either.
    auto* channel = field<QLineEdit>("defaultChannelEdit");
    channel->clear();
    QTest::keyClicks(channel, "Lobby");
    // Typing is different from the button: the new text no longer belongs to the old id, so a
    // failed lookup sets 0 instead of keeping 4.
    QCOMPARE(item("Alpha")->data(ChannelIdRole).toULongLong(), expected == "Old" ? 0ull : 10ull);
}

void BookmarkStoreManagerTest::typedDefaultChannelLooksUpId() {
    store({{uuidText(1), row("Alpha", "001", 1, "ServerUID=uid\nChannelID=4")}});
    BookmarksHost::ServerTab tab;
    tab.serverUid = "uid";
    tab.buildNumber = quint64(-1);  // not known: passes
    tab.established = true;
    tab.channels = {{10, "Lobby"}, {12, "Lobby/Music"}};
    m_host.tabs = {tab};
    open();
    QLineEdit* channel = field<QLineEdit>("defaultChannelEdit");
    // The typed text has a backslash before the slash, the tab's path has none. The lookup must
    // treat both as the same path and find 12.
    QTest::keyClicks(channel, "Lobby\\/Music");
    QCOMPARE(item("Alpha")->data(ChannelIdRole).toULongLong(), 12ull);
    // Without its last letter the path matches no channel, and the id found before must not be
    // left behind.
    QTest::keyClick(channel, Qt::Key_Backspace);
    QCOMPARE(item("Alpha")->data(ChannelIdRole).toULongLong(), 0ull);
    // A drop sets the path and drops the id.
    QTest::keyClick(channel, Qt::Key_C);
    // Sent by name, as a real drop would need a drag. The tab knows Lobby as 10, so the 0 expected
    // below shows that a dropped path is not looked up.
    QMetaObject::invokeMethod(channel, "channelPathDropped", Q_ARG(QString, QString("Lobby")));
    QCOMPARE(channel->text(), QString("Lobby"));
    QCOMPARE(item("Alpha")->data(ChannelIdRole).toULongLong(), 0ull);
}

void BookmarkStoreManagerTest::pluginList() {
    QVERIFY(BookmarksStorage::save({}));
    open();
    PluginBookmarkList* empty = nullptr;
    QVERIFY(m_manager->getPluginBookmarkList(&empty) == empty);
    QVERIFY(empty);
    QCOMPARE(empty->itemcount, 0);
    // The empty list is a single block, so free() is enough; the filled one further down has
    // nested lists and needs freePluginBookmarkList().
    free(empty);
    delete m_manager.data();

    storeTree();
    open();
    // The model's order; a sort by name is the model's order from then on
    // (folders first), the rows inside folders as they were.
    select("Zulu");
    QMetaObject::invokeMethod(m_manager, "onSortByName");
    PluginBookmarkList* list = nullptr;
    m_manager->getPluginBookmarkList(&list);
    // Counts the top level alone: Work, Alpha and Zulu. The rows of a folder are counted in its
    // own list.
    QCOMPARE(list->itemcount, 3);
    QCOMPARE(int(list->items[0].isFolder), 1);
    QCOMPARE(QString(list->items[1].name), QString("Alpha"));
    // isFolder tells which part of the target to read: the uuid for a bookmark, the nested list
    // for a folder.
    QCOMPARE(QString(list->items[1].target.uuid), uuidText(1));
    PluginBookmarkList* work = list->items[0].target.folder;
    QCOMPARE(work->itemcount, 2);
    QCOMPARE(QString(work->items[1].name), QString("Deep"));
    QCOMPARE(QString(work->items[1].target.folder->items[0].target.uuid), uuidText(3));
    // Frees the nested lists as well, so `work` must not be used after this.
    freePluginBookmarkList(list);
}

void BookmarkStoreManagerTest::fullDiskSaveKeepsEverything() {
    // The variable tells the two runs apart. The first has no small disk and starts the child; the
    // child finds the variable set and goes on with the real test below.
    if (qEnvironmentVariableIsEmpty("VMX_BM_TMPFS_DIR")) {
        // This process runs the case again with its settings on a 1 MiB
        // tmpfs, mounted in a mount namespace of its own.
        if (geteuid() != 0) QSKIP("mounting a small tmpfs needs root; the full-disk save is not tested");
        const QString unshare = QStandardPaths::findExecutable("unshare");
        if (unshare.isEmpty()) QSKIP("unshare is not installed; the full-disk save is not tested");
        QTemporaryDir mountPoint;
        QVERIFY(mountPoint.isValid());
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VMX_BM_TMPFS_DIR", mountPoint.path());
        child.setProcessEnvironment(env);
        // The message of a failed unshare goes to the error channel, and the check below looks for
        // it in the one merged output.
        child.setProcessChannelMode(QProcess::MergedChannels);
        // The arguments after the script become $0, $1 and $2: "sh", the mount point and this
        // program. Exit code 77 is kept for a mount that failed. exec replaces the shell, so any
        // other code is that of the test program itself.
        child.start(unshare, {"--mount", "--propagation", "private", "sh", "-c",
                              "mount -t tmpfs -o size=1m tmpfs \"$1\" || exit 77; exec \"$2\" fullDiskSaveKeepsEverything",
                              "sh", mountPoint.path(), QCoreApplication::applicationFilePath()});
        QVERIFY(child.waitForFinished(300000));
        const QByteArray output = child.readAll();
        // A machine that does not allow the mount gives a skip with the reason and not a failure.
        if (child.exitCode() == 77 || output.contains("unshare failed"))
            QSKIP(qPrintable("no private tmpfs here: " + QString::fromLocal8Bit(output).trimmed()));
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
        // The exit code alone is not enough, as a skipped test also ends with 0. Only the PASS
        // line proves that the case ran in the child.
        QVERIFY2(output.contains("PASS   : BookmarkStoreManagerTest::fullDiskSaveKeepsEverything()"), output.constData());
        return;
    }

    store({{uuidText(1), row("Alpha", "001", 1)}, {"f", folder("Box", "002/folder/")},
           {uuidText(2), row("Beta", "002/folder/001", 2)}});
    open();
    select("Beta");
    QTest::keyClicks(field<QLineEdit>("serverPasswordEdit"), "beta-pw");
    QVERIFY(m_manager->saveBookmarks());
    // Rows, secrets and menu are recorded after a good save. The failed one later has to leave all
    // three exactly like this.
    const auto rows = BookmarkStoreFolder::readRows(m_dir);
    QSettings* secrets = PasswordConfigFile::settings();
    QStringList secretValues;
    for (const QString& key : BookmarkStoreFolder::secretKeys()) secretValues << key + "=" + secrets->value(key).toString();
    // The key is the path through the tree: the second row of the top level is Box, and Beta is
    // the first row inside it.
    QVERIFY(secretValues.join(' ').contains("Bookmarks/2/folder/1/ServerPassword"));
    auto menuNames = [] {
        QStringList names;
        for (const Bookmark* b : Bookmarks::instance()->bookmarks()) names << b->name;
        return names;
    };
    const QStringList menuBefore = menuNames();

    // Edits that need more room than is left, then a full disk.
    select("Alpha");
    QTest::keyClicks(field<QLineEdit>("serverPasswordEdit"), "alpha-pw");
    // Forty bookmarks with 3000 characters each add about 120000 characters, far more than any
    // spare room in files already on the disk could take up.
    for (int i = 0; i < 40; ++i)
        m_manager->confirmAddBookmark(QString("Big %1").arg(i), "host", 1, "Nick", "", "", "pw", QString(3000, 'c'), "",
                                      0, "", "", "", true, false, "", "", 0, BookmarkSourceNone, QUuid());
    QFile filler(m_dir.filePath("filler"));
    QVERIFY(filler.open(QIODevice::WriteOnly));
    const QByteArray chunk(4096, 'x');
    // Writes until a block no longer fits. flush() is part of the condition because a write may
    // only have reached the buffer, and the lack of room shows when the buffer is emptied.
    while (filler.write(chunk) == chunk.size() && filler.flush()) {
    }
    filler.close();

    LogRecorder log;
    field<QPushButton>("applyButton")->click();
    QCOMPARE(BookmarkStoreFolder::readRows(m_dir), rows);
    QStringList secretValuesAfter;
    for (const QString& key : BookmarkStoreFolder::secretKeys())
        secretValuesAfter << key + "=" + secrets->value(key).toString();
    // Keys and values are both compared, so a password that was moved to another key or emptied
    // would be found.
    QCOMPARE(secretValuesAfter, secretValues);
    QCOMPARE(menuNames(), menuBefore);
    QVERIFY(m_manager->hasUnsavedChanges());
    // The failed save has to be reported in the log and not pass in silence.
    QVERIFY(!log.texts(1).isEmpty());
    // OK does not close on a failed store: closing would drop the edits.
    field<QPushButton>("okButton")->click();
    QVERIFY(!m_manager.isNull());
    QVERIFY(m_manager->hasUnsavedChanges());

    // With room again the same tree is stored.
    QVERIFY(QFile::remove(m_dir.filePath("filler")));
    field<QPushButton>("applyButton")->click();
    QVERIFY(!m_manager->hasUnsavedChanges());
    // Alpha, Box and Beta with the forty new ones make 43 rows.
    QCOMPARE(BookmarkStoreFolder::readRows(m_dir).size(), 43);
    // One less than the rows, because the folder Box is not among the service's bookmarks.
    QCOMPARE(menuNames().size(), 42);
}

QTEST_MAIN(BookmarkStoreManagerTest)
#include "tst_bookmarkstore_manager.moc"

// A finished label edit names the bookmark anew in its hotkeys; a manager
// deleted while its label field has the focus runs no slot on the way.
void BookmarkStoreManagerTest::labelRenameReachesHotkeys() {
    storeTree();
    open();
    m_manager->show();
    // Focus changes are delivered to an active window only, and the case depends on the label
    // field gaining and losing the focus.
    QApplication::setActiveWindow(m_manager);
    QVERIFY(QTest::qWaitForWindowActive(m_manager));
    select("Zulu");
    QLineEdit* label = field<QLineEdit>("labelEdit");
    label->setFocus();
    QTRY_VERIFY(label->hasFocus());
    QTest::keyClicks(label, " Two");
    // Typing alone must not reach the hotkeys, or each letter would cause a rename of its own.
    QVERIFY(m_host.renamedInHotkeys.isEmpty());
    // Moving the focus away finishes the edit. Exactly one entry is expected, with the complete
    // name "Zulu Two".
    field<QLineEdit>("nicknameEdit")->setFocus();
    QTRY_COMPARE(m_host.renamedInHotkeys, QStringList{uuidText(4) + "=Zulu Two"});

    label->setFocus();
    QTRY_VERIFY(label->hasFocus());
    QTest::keyClicks(label, " Three");
    // Deleting the window takes the focus from the field, which would normally finish the edit.
    // The list must stay as it was, without an entry for "Zulu Two Three".
    delete m_manager.data();
    QCOMPARE(m_host.renamedInHotkeys, QStringList{uuidText(4) + "=Zulu Two"});
}
