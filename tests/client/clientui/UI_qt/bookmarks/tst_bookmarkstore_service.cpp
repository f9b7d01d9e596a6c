// The Bookmarks service on a real settings.db and secrets file: the menu
// built from stored rows (default entry once), clicks on its entries, the
// connection request with substituted identities and profiles and its
// notice, the single-key updates and statistics, and the plug-in list.

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>
#include <QWidget>

#include <cstdlib>

#include "bookmarks.h"
#include "bookmarkshost.h"
#include "bookmarksinfodialog.h"
#include "bookmarksmenu.h"
#include "dialogtestsupport.h"
#include "foundation/scramble.h"
#include "tst_bookmarkstore_support.h"

#include <vmxplugin/vmxplugin_definitions.h>

namespace {

// Bookmarks use small numbers and folders mostly 101 and up, which keeps their row keys apart:
// uuidText(101) ends in 000000000101.
QString uuidText(int n) { return QStringLiteral("{00000000-0000-0000-0000-%1}").arg(n, 12, 10, QLatin1Char('0')); }

// Answers the service's questions about the main window from plain fields and records the calls it
// gets, so a test can set up a tab or check that a request arrived.
class TestHost : public BookmarksHost {
public:
    QWidget* mainWindow() const override { return window; }
    // contains() is asked first because value() would return a default ConnectInfo for an unknown
    // id, which could pass for a real tab. An empty optional means there is no such tab.
    std::optional<ConnectInfo> serverTabConnectInfo(uint64 id) const override {
        if (!tabs.contains(id)) return std::nullopt;
        return tabs.value(id);
    }
    // Recorded as "old->new", so one string comparison checks both arguments and their order.
    void renameIdentityInTabs(const QString& o, const QString& n) override { renamedIdentities << o + "->" + n; }
    void createDefaultIdentity(const QString& nick) override { createdIdentities << nick; }
    void addCurrentServerAsBookmark() override { ++addRequests; }

    // The notices turn up as children of this widget, which is how the tests find them.
    QWidget* window = nullptr;
    QHash<uint64, ConnectInfo> tabs;
    QStringList renamedIdentities;
    QStringList createdIdentities;
    int addRequests = 0;
};

// Builds a complete bookmark row. The address is the name in lower case without spaces and
// ampersands: "Rock & Roll" gives rockroll.example. The call to arg() with several strings
// replaces all markers in one pass, so a percent sign in a name is not taken for a marker.
QString row(const QString& name, const QString& order, int uuid, const QString& extra = QString()) {
    QString text = QStringLiteral("Name=%1\nAddress=%2.example\nPort=9987\nUuid=%3\nOrder=%4")
                       .arg(name, name.toLower().remove(' ').remove('&'), uuidText(uuid), order);
    // extra comes last, each key on a line of its own. A key that row() has already written can't
    // be overridden this way, since the first line with a key wins.
    if (!extra.isEmpty()) text += QLatin1Char('\n') + extra;
    return text;
}
// A folder row carries neither address nor Uuid line. Its Order has to end in "/folder/", the
// prefix its children's Order values start with.
QString folder(const QString& name, const QString& order) {
    return QStringLiteral("Name=%1\nisFolder=true\nOrder=%2").arg(name, order);
}

// Flattens a menu into one string per entry, so that a whole tree can be compared at once. A
// folder gives its title in brackets, followed by the lines of its submenu, two spaces deeper for
// each level: an entry in a folder within a folder starts with four spaces.
QStringList menuShape(QMenu* menu, const QString& indent = QString()) {
    QStringList out;
    for (QAction* a : menu->actions()) {
        // Separators are tested first; they are actions too and would otherwise fall through to
        // the text branch.
        if (a->isSeparator())
            out << indent + "---";
        else if (a->menu())
            out << indent + "[" + a->menu()->title() + "]" << menuShape(a->menu(), indent + "  ");
        else
            out << indent + a->text();
    }
    return out;
}

// Searches depth first in menu order and returns the first hit, or null. The text has to include
// the mnemonic ampersand, as in "&Top". A folder's own entry is compared before its submenu is
// searched.
QAction* actionNamed(QMenu* menu, const QString& text) {
    for (QAction* a : menu->actions()) {
        if (a->text() == text) return a;
        if (a->menu())
            if (QAction* inner = actionNamed(a->menu(), text)) return inner;
    }
    return nullptr;
}

}  // namespace

// Each test writes rows, lets the service load them with buildMenu(), calls the service or clicks
// its menu, and then compares up to four things: emitted signals, stored rows, the service's
// records in memory and the calls TestHost has noted. Rows and records are checked separately
// because some updates change one and not the other. The fixture objects live as long as the test
// object, while the service and the window are made anew for each test.
class BookmarkStoreServiceTest : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls these three by name: initTestCase once, init and cleanup around each test and
    // each data row. A slot ending in _data supplies the rows for the test of the same name and is
    // not run as a test itself.
    void initTestCase();
    void init();
    void cleanup();

    void defaultEntryOnlyWithoutTable();
    void menuFromRows();
    void menuClicks_data();
    void menuClicks();
    void contextMenuOnlyForBookmarks();
    void clickWhoseNoticeRebuildsTheMenu();
    void substitution_data();
    void substitution();
    void noticeEscapesNamesInOnePass();
    void doNotShowAgainOnlyByOk_data();
    void doNotShowAgainOnlyByOk();
    void invalidPortDoesNotConnect();
    void connectToBookmarkErrors();
    void serverUidByRequestedPort();
    void serverUidWithLineFeedKeepsAddress();
    void statistics();
    void nicknamesAndToken();
    void identityAndProfileUpdates();
    void pluginList();
    void completeFromBookmark();
    void serverIconOnlyFromTheCache();
    void updatesKeepAnotherCopysKeys();
    void serverIconAndDefaultChannel();

private:
    // Rows have to be written before buildMenu(), which reads them into the service's records. A
    // failing QVERIFY returns from store() alone: the test is marked as failed, but its body goes
    // on.
    void store(const QList<QPair<QString, QString>>& rows) {
        QVERIFY(BookmarkStoreFolder::writeRows(m_dir, rows));
        service()->buildMenu();
    }
    // Asks for the instance on each call, since cleanup() deletes the service and a kept pointer
    // would not survive into the next test.
    Bookmarks* service() { return Bookmarks::instance(); }

    QTemporaryDir m_dir;
    TestHost m_host;
    TestSources m_sources;
    // Parent of the notices, so deleting it removes those a test has left open.
    QWidget* m_window = nullptr;
};

void BookmarkStoreServiceTest::initTestCase() {
    QVERIFY(m_dir.isValid());
    BookmarkStoreFolder::install(m_dir);
    // Host and sources are registered once by address. init() later assigns new values to the same
    // objects, so the addresses stay valid.
    BookmarksHost::setCurrent(&m_host);
    ConnectDialogSources::setCurrent(&m_sources);
}

// Brings rows, settings, host and sources back to one known state. The tests rely on these names:
// identities Work and Home with Home as the default, and the profiles listed per kind.
void BookmarkStoreServiceTest::init() {
    BookmarkStoreFolder::clear();
    // The answer to "do not show again" is stored under Ask. Left over from one test, it would
    // keep the notices of later tests from appearing.
    SettingsDatabase::instance()->remove("Ask", QString());
    m_window = new QWidget;
    m_host = TestHost();
    // Set after the assignment above, which resets the window pointer to null along with the
    // recorded calls.
    m_host.window = m_window;
    m_sources = TestSources();
    m_sources.identityOrder = {"Work", "Home"};
    // Each identity has its nickname first and its phonetic nickname second.
    m_sources.identities.insert("Work", {"Worker", "wur-ker"});
    m_sources.identities.insert("Home", {"Homer", "ho-mer"});
    m_sources.defaultIdentity = "Home";
    // Capture is the one kind that has a profile called "Default". Playback and Hotkeys don't, so
    // a missing name there has to fall back to "Speakers" and "Keys".
    m_sources.profiles.insert("Capture", {"Default", "Headset"});
    m_sources.profiles.insert("Playback", {"Speakers"});
    m_sources.profiles.insert("Hotkeys", {"Keys"});
    m_sources.packs = {{"male", "Male Voice"}};
    m_sources.currentPack = "current_pack";
}

// Runs after a failed test too. The service goes before the window, so the window its host hands
// out is still there while the service is being destroyed.
void BookmarkStoreServiceTest::cleanup() {
    delete Bookmarks::instance();
    delete m_window;
    m_window = nullptr;
}

// Checks the one-time default entry. With no table, buildMenu() stores one row filled from the
// default identity and the profiles; once a table exists, even an empty one, nothing is added.
void BookmarkStoreServiceTest::defaultEntryOnlyWithoutTable() {
    service()->buildMenu();
    auto rows = BookmarkStoreFolder::readRows(m_dir);
    QCOMPARE(rows.size(), 1);
    const QHash<QString, QString> stored = BookmarksStorage::readRow(rows[0].first);
    QCOMPARE(stored.value("Name"), QString("Vocamesh Public"));
    QCOMPARE(stored.value("Address"), QString("localhost"));
    QCOMPARE(stored.value("Port"), QString("9987"));
    QCOMPARE(stored.value("Nick"), QString("Homer"));
    // The default identity, with its phonetic nickname, as a new bookmark.
    QCOMPARE(stored.value("Identity"), QString("Home"));
    QCOMPARE(stored.value("PhoneticsNickname"), QString("ho-mer"));
    QCOMPARE(stored.value("CaptureProfile"), QString("Default"));
    QCOMPARE(stored.value("Order"), QString("001"));
    // The menu puts an ampersand in front of the stored name to make its first letter the
    // mnemonic.
    QCOMPARE(menuShape(service()->getMenu()),
             (QStringList{"&Add to Bookmarks", "&Manage Bookmarks", "---", "&Vocamesh Public"}));
    // The second build finds the table made by the first, so the entry isn't stored twice.
    service()->buildMenu();
    QCOMPARE(BookmarkStoreFolder::readRows(m_dir).size(), 1);

    // An existing, empty table stays empty.
    BookmarkStoreFolder::clear();
    // Saving an empty list creates the table without rows, the state of someone who has deleted
    // all bookmarks. It has to be told apart from a first start, or the default entry would come
    // back.
    QVERIFY(BookmarksStorage::save({}));
    service()->buildMenu();
    QVERIFY(BookmarkStoreFolder::readRows(m_dir).isEmpty());
    QCOMPARE(menuShape(service()->getMenu()), (QStringList{"&Add to Bookmarks", "&Manage Bookmarks", "---"}));
}

// Covers nesting and placement. Deep has Order 002/folder/002/folder/, which makes it the second
// entry inside the folder in second place. Orphan names a parent 009 that has no row, and it
// appears at the top level instead of getting lost.
void BookmarkStoreServiceTest::menuFromRows() {
    store({{uuidText(1), row("Rock & Roll", "001", 1)},
           {uuidText(101), folder("Rock & Roll", "002/folder/")},
           {uuidText(2), row("Inner", "002/folder/001", 2)},
           {uuidText(102), folder("Deep", "002/folder/002/folder/")},
           {uuidText(3), row("Deepest", "002/folder/002/folder/001", 3)},
           {uuidText(4), row("Orphan", "009/folder/001", 4)}});
    // In a bookmark's entry the name's own ampersand is doubled, so that Qt shows it, and a single
    // one in front marks the mnemonic: "Rock & Roll" becomes "&Rock && Roll".
    QCOMPARE(menuShape(service()->getMenu()),
             (QStringList{"&Add to Bookmarks", "&Manage Bookmarks", "---", "&Rock && Roll", "[Rock & Roll]",
                          "  &Inner", "  [Deep]", "    &Deepest", "&Orphan"}));
    // Nested folders count as well: the outer one and Deep.
    QCOMPARE(service()->folderMenus().size(), 2);
    // The list is flat and leaves folders out. Inner is second because it follows the top-level
    // "Rock & Roll" in record order.
    QCOMPARE(service()->getBookmarkList().size(), 4);
    QCOMPARE(service()->getBookmarkList().at(1), qMakePair(QString("Inner"), QUuid::fromString(uuidText(2))));
}

// The last column is the expected second argument of the request: a middle click or Ctrl with the
// left button asks for a new tab, a plain left click doesn't. The same holds inside a folder.
void BookmarkStoreServiceTest::menuClicks_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("newTab");
    QTest::newRow("left") << "&Top" << int(Qt::LeftButton) << 0 << false;
    QTest::newRow("middle") << "&Top" << int(Qt::MiddleButton) << 0 << true;
    QTest::newRow("ctrl left") << "&Top" << int(Qt::LeftButton) << int(Qt::ControlModifier) << true;
    QTest::newRow("left in folder") << "&Inner" << int(Qt::LeftButton) << 0 << false;
    QTest::newRow("ctrl left in folder") << "&Inner" << int(Qt::LeftButton) << int(Qt::ControlModifier) << true;
}

// Sends real mouse events to the open popups rather than triggering the action, because the button
// and the modifier decide about the new tab.
void BookmarkStoreServiceTest::menuClicks() {
    QFETCH(QString, entry);
    QFETCH(int, button);
    QFETCH(int, modifiers);
    QFETCH(bool, newTab);
    store({{uuidText(1), row("Top", "001", 1)},
           {uuidText(101), folder("F", "002/folder/")},
           {uuidText(2), row("Inner", "002/folder/001", 2)}});
    // The spy is created before the click, as it records only what is emitted after it is
    // connected.
    QSignalSpy requests(service(), &Bookmarks::connectToBookmarkRequest);
    QAction* action = actionNamed(service()->getMenu(), entry);
    QVERIFY(action);
    // An entry's parent is the menu that holds it: the root for "&Top" and the folder's submenu
    // for "&Inner".
    auto* menu = qobject_cast<BookmarksMenu*>(action->parent());
    QVERIFY(menu);
    BookmarksMenu* root = service()->getMenu();
    root->popup(QPoint(10, 10));
    QVERIFY(QTest::qWaitForWindowExposed(root));
    if (menu != root) {
        // Opened the way a user does, so Qt knows it came from the root.
        QAction* folderEntry = menu->menuAction();
        QTest::mouseMove(root, root->actionGeometry(folderEntry).center());
        QTest::mouseClick(root, Qt::LeftButton, {}, root->actionGeometry(folderEntry).center());
        QTRY_VERIFY_WITH_TIMEOUT(menu->isVisible(), 5000);
        QVERIFY(QTest::qWaitForWindowExposed(menu));
    }
    // actionGeometry() is relative to the menu that holds the action, so the click goes to that
    // menu and not to the root.
    QTest::mouseClick(menu, Qt::MouseButton(button), Qt::KeyboardModifiers(modifiers),
                      menu->actionGeometry(action).center());
    // The request may arrive through the event loop after the click has returned, hence the
    // polling.
    QTRY_COMPARE_WITH_TIMEOUT(requests.size(), 1, 5000);
    const ConnectInfo request = requests.at(0).at(0).value<ConnectInfo>();
    // mid(1) drops the mnemonic ampersand: "&Inner" is compared as "Inner".
    QCOMPARE(request.label, entry.mid(1));
    QCOMPARE(requests.at(0).at(1).toBool(), newTab);
    // A click has to close the whole chain, the submenu and the root.
    QTRY_VERIFY_WITH_TIMEOUT(!service()->getMenu()->isVisible() && !menu->isVisible(), 5000);
}

// buildContextMenu() returns false and leaves the menu empty for a fixed entry such as Manage
// Bookmarks. For a bookmark it adds three actions, which the test triggers by position: connect,
// connect in a new tab, edit.
void BookmarkStoreServiceTest::contextMenuOnlyForBookmarks() {
    store({{uuidText(1), row("Top", "001", 1)}});
    BookmarksMenu* root = service()->getMenu();
    QMenu context;
    QVERIFY(!root->buildContextMenu(&context, service()->getManageBookmarksAction()));
    QVERIFY(context.actions().isEmpty());

    QAction* top = actionNamed(root, "&Top");
    QVERIFY(root->buildContextMenu(&context, top));
    QStringList texts;
    for (QAction* a : context.actions()) texts << a->text();
    QCOMPARE(texts, (QStringList{"&Connect", "Connect in new &tab", "&Edit Bookmark"}));

    QSignalSpy requests(service(), &Bookmarks::connectToBookmarkRequest);
    // The signal is overloaded, so the variant carrying the bookmark's uuid has to be picked
    // explicitly.
    QSignalSpy manager(service(), qOverload<const QString&>(&Bookmarks::bookmarksManagerRequest));
    context.actions().at(0)->trigger();
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.at(0).at(1).toBool(), false);
    context.actions().at(0)->trigger();  // used once
    QCOMPARE(requests.size(), 1);

    // The actions work once, so each further step builds a new context menu.
    QMenu again;
    QVERIFY(root->buildContextMenu(&again, actionNamed(root, "&Top")));
    again.actions().at(1)->trigger();
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests.at(1).at(1).toBool(), true);

    QMenu edit;
    QVERIFY(root->buildContextMenu(&edit, actionNamed(root, "&Top")));
    edit.actions().at(2)->trigger();
    QCOMPARE(manager.size(), 1);
    // Edit asks for the manager with the uuid as text, so that it can open on this bookmark.
    QCOMPARE(manager.at(0).at(0).toString(), uuidText(1));
}

// Guards the click handling against a menu that changes under it. The actions of the old menu have
// to outlive the click that is being delivered, which is why they are retired and deleted later
// instead of at once.
void BookmarkStoreServiceTest::clickWhoseNoticeRebuildsTheMenu() {
    // The capture profile is gone: the notice renames it in every row and
    // rebuilds the menu while the click is still being delivered.
    store({{uuidText(1), row("Gone", "001", 1, "CaptureProfile=Vanished\nNick=n")}});
    QSignalSpy requests(service(), &Bookmarks::connectToBookmarkRequest);
    QSignalSpy renamed(service(), &Bookmarks::profileRenamed);
    BookmarksMenu* root = service()->getMenu();
    QAction* action = actionNamed(root, "&Gone");
    QVERIFY(action);
    root->popup(QPoint(10, 10));
    QVERIFY(QTest::qWaitForWindowExposed(root));
    QTest::mouseClick(root, Qt::LeftButton, {}, root->actionGeometry(action).center());
    QTRY_COMPARE_WITH_TIMEOUT(requests.size(), 1, 5000);
    // The request already carries the replacement, so the connection doesn't start with a profile
    // that no longer exists.
    QCOMPARE(requests.at(0).at(0).value<ConnectInfo>().captureProfile, QString("Default"));
    QCOMPARE(requests.at(0).at(0).value<ConnectInfo>().label, QString("Gone"));
    // One signal for the rename, and both the stored row and the record in memory follow it.
    QCOMPARE(renamed.size(), 1);
    QCOMPARE(BookmarksStorage::readRow(uuidText(1)).value("CaptureProfile"), QString("Default"));
    QCOMPARE(service()->bookmarks().size(), 1);
    QCOMPARE(service()->bookmarks().at(0)->captureProfile, QString("Default"));
    // Let the retired entries go.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The retired actions have just been deleted, so the one found here belongs to the rebuilt
    // menu. The root menu itself is the same object as before the click.
    QVERIFY(actionNamed(root, "&Gone"));
}

// The rule behind the rows: an empty name stays empty and gives no notice, a name that exists is
// kept, and a name that can't be found is replaced, reported and corrected in storage.
void BookmarkStoreServiceTest::substitution_data() {
    QTest::addColumn<QString>("extra");
    QTest::addColumn<QStringList>("expectedRequest");  // identity, nick, capture, playback, hotkeys
    QTest::addColumn<QStringList>("noticeLines");
    QTest::addColumn<QStringList>("storedAfter");  // Identity, CaptureProfile, PlaybackProfile, HotkeyProfile
    QTest::newRow("all present") << "Identity=Work\nCaptureProfile=Headset\nPlaybackProfile=Speakers\nHotkeyProfile=Keys"
                                 << QStringList{"Work", "nick", "Headset", "Speakers", "Keys"} << QStringList{}
                                 << QStringList{"Work", "Headset", "Speakers", "Keys"};
    QTest::newRow("all empty") << "Identity=\nCaptureProfile=\nPlaybackProfile=\nHotkeyProfile="
                               << QStringList{"", "nick", "", "", ""} << QStringList{} << QStringList{"", "", "", ""};
    // Gone becomes the default identity Home and OldMic becomes Default. OldOut and OldKeys become
    // Speakers and Keys, because those kinds have no profile called Default.
    QTest::newRow("all missing")
        << "Identity=Gone\nCaptureProfile=OldMic\nPlaybackProfile=OldOut\nHotkeyProfile=OldKeys"
        << QStringList{"Home", "nick", "Default", "Speakers", "Keys"}
        << QStringList{"<li>The identity \"Gone\" could not be found. Using \"Home\".</li>",
                       "<li>The capture profile \"OldMic\" could not be found. Using \"Default\".</li>",
                       "<li>The playback profile \"OldOut\" could not be found. Using \"Speakers\".</li>",
                       "<li>The hotkey profile \"OldKeys\" could not be found. Using \"Keys\".</li>"}
        << QStringList{"Home", "Default", "Speakers", "Keys"};
    QTest::newRow("capture missing, playback empty")
        << "Identity=Work\nCaptureProfile=OldMic\nPlaybackProfile=\nHotkeyProfile=Keys"
        << QStringList{"Work", "nick", "Default", "", "Keys"}
        << QStringList{"<li>The capture profile \"OldMic\" could not be found. Using \"Default\".</li>"}
        << QStringList{"Work", "Default", "", "Keys"};
    // With no nickname in the row, the request takes the one of the replacement identity, Homer.
    // The three profiles aren't in the row and stay empty.
    QTest::newRow("identity missing, nick from it") << "Identity=Gone\nNick="
                                                    << QStringList{"Home", "Homer", "", "", ""}
                                                    << QStringList{"<li>The identity \"Gone\" could not be found. Using \"Home\".</li>"}
                                                    << QStringList{"Home", "", "", ""};
}

// Connects one bookmark and checks the request, the notice and the stored rows against the same
// data row.
void BookmarkStoreServiceTest::substitution() {
    QFETCH(QString, extra);
    QFETCH(QStringList, expectedRequest);
    QFETCH(QStringList, noticeLines);
    QFETCH(QStringList, storedAfter);
    QString text = row("B", "001", 1, extra);
    // A default nickname is added unless the data row sets its own, which the case with an empty
    // Nick needs.
    if (!extra.contains("Nick=")) text += "\nNick=nick";
    // The second bookmark has the same missing names but isn't connected. It shows that names are
    // corrected in all rows that use them.
    store({{uuidText(1), text}, {uuidText(2), row("Other", "002", 2, extra + "\nNick=x")}});
    QSignalSpy requests(service(), &Bookmarks::connectToBookmarkRequest);
    // Returns 0 on success, even when names had to be replaced.
    QCOMPARE(service()->connectToBookmark(QUuid::fromString(uuidText(1)), false, nullptr), 0u);
    QCOMPARE(requests.size(), 1);
    const ConnectInfo r = requests.at(0).at(0).value<ConnectInfo>();
    QCOMPARE((QStringList{r.identity, r.nickname, r.captureProfile, r.playbackProfile, r.hotkeyProfile}),
             expectedRequest);
    QCOMPARE(r.port, quint16(9987));
    // At this stage requestedPort is still 0; the bookmark's port travels in port.
    QCOMPARE(r.requestedPort, quint16(0));
    // The row names no sound pack, so the request gets the current one from the sources.
    QCOMPARE(r.soundPack, QString("current_pack"));

    const QList<BookmarkInfoDialog*> notices = m_window->findChildren<BookmarkInfoDialog*>();
    // All replacements of one request share a single notice, and without replacements there is
    // none.
    QCOMPARE(notices.size(), noticeLines.isEmpty() ? 0 : 1);
    if (!noticeLines.isEmpty()) {
        const QString notice = notices.at(0)->textLabel()->text();
        qsizetype at = 0;
        for (const QString& line : noticeLines) {
            // Each search starts at the previous hit, so the lines have to come in the order
            // identity, capture, playback, hotkeys.
            const qsizetype found = notice.indexOf(line, at);
            QVERIFY2(found >= 0, qPrintable(line + " in " + notice));
            at = found;
        }
        QVERIFY(notice.startsWith("<p>The bookmark <strong>B</strong> has (an) unresolved property(s).</p>"));
        QVERIFY(notice.endsWith("</ul><p>Your bookmark has been automatically adjusted.</p>"));
    }
    // Every stored bookmark with the missing names is adjusted.
    for (int uuid : {1, 2}) {
        // Read back from storage, not from the service's records. In the "all missing" case both
        // rows now hold Home, Default, Speakers and Keys.
        const auto stored = BookmarksStorage::readRow(uuidText(uuid));
        QCOMPARE((QStringList{stored.value("Identity"), stored.value("CaptureProfile"), stored.value("PlaybackProfile"),
                              stored.value("HotkeyProfile")}),
                 storedAfter);
    }
}

// The names contain "%1" and "%2" on purpose. Chained arg() calls would replace those markers
// inside text that was inserted earlier; here they have to come out unchanged, with markup
// characters turned into entities.
void BookmarkStoreServiceTest::noticeEscapesNamesInOnePass() {
    Bookmarks::UnresolvedProperties p;
    p.insert(Bookmarks::Identity, qMakePair(QString("<b>%2</b>"), QString("A&B")));
    const QString text = Bookmarks::unresolvedPropertiesText(p, "<i>x</i> %1");
    QVERIFY(text.startsWith("<p>The bookmark <strong>&lt;i&gt;x&lt;/i&gt; %1</strong>"));
    QVERIFY(text.contains("<li>The identity \"&lt;b&gt;%2&lt;/b&gt;\" could not be found. Using \"A&amp;B\".</li>"));
    // Without a bookmark name the sentence leaves out the emphasized part instead of showing an
    // empty one.
    QVERIFY(Bookmarks::unresolvedPropertiesText(p, QString()).startsWith("<p>The bookmark has (an) unresolved"));
}

// The stored column is what Ask/BookmarkPropertyInfo holds afterwards: "false" after a tick
// confirmed with OK, and no value in the other two cases, where notices go on appearing.
void BookmarkStoreServiceTest::doNotShowAgainOnlyByOk_data() {
    QTest::addColumn<bool>("checked");
    QTest::addColumn<bool>("byOk");
    QTest::addColumn<QString>("stored");
    QTest::newRow("checked, OK") << true << true << "false";
    QTest::newRow("unchecked, OK") << false << true << QString();
    QTest::newRow("checked, closed") << true << false << QString();
}

// Works in two halves: the first answers a notice in one of three ways, the second connects
// another bookmark and sees whether that answer holds.
void BookmarkStoreServiceTest::doNotShowAgainOnlyByOk() {
    QFETCH(bool, checked);
    QFETCH(bool, byOk);
    QFETCH(QString, stored);
    store({{uuidText(1), row("B", "001", 1, "Identity=Gone")}});
    service()->connectToBookmark(QUuid::fromString(uuidText(1)), false, nullptr);
    // The dialog deletes itself when it closes. QPointer then turns null, where a plain pointer
    // would dangle.
    QPointer<BookmarkInfoDialog> notice = m_window->findChild<BookmarkInfoDialog*>();
    QVERIFY(notice);
    // The notice must not block: the connection request goes on while it is open.
    QVERIFY(!notice->isModal());
    notice->doNotShowAgainCheckBox()->setChecked(checked);
    if (byOk)
        notice->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    else
        notice->close();
    // The deletion may wait for the event loop, so the test polls for it.
    QTRY_VERIFY(notice.isNull());
    QCOMPARE(SettingsDatabase::instance()->getValue("Ask", "BookmarkPropertyInfo").toString(), stored);

    // Turned off: the request is still corrected, nothing shown or adjusted.
    QVERIFY(BookmarkStoreFolder::writeRows(m_dir, {{uuidText(2), row("C", "002", 2, "Identity=AlsoGone")}}));
    service()->buildMenu();
    QSignalSpy requests(service(), &Bookmarks::connectToBookmarkRequest);
    service()->connectToBookmark(QUuid::fromString(uuidText(2)), false, nullptr);
    QCOMPARE(requests.at(0).at(0).value<ConnectInfo>().identity, QString("Home"));
    // The first notice is gone by now, so the count is about the second connection alone.
    QCOMPARE(m_window->findChildren<BookmarkInfoDialog*>().size(), stored == "false" ? 0 : 1);
    // The rows are corrected together with the notice. With notices turned off the row keeps
    // AlsoGone, although the request was sent with Home.
    QCOMPARE(BookmarksStorage::readRow(uuidText(2)).value("Identity"), stored == "false" ? QString("AlsoGone") : QString("Home"));
}

// A port has 16 bits, so 70000 doesn't fit; cut to size it would be 4464, a valid but wrong port.
// The record holds 0 and a flag instead, and connecting emits no request.
void BookmarkStoreServiceTest::invalidPortDoesNotConnect() {
    store({{uuidText(1), "Name=Big\nAddress=host\nPort=70000\nUuid=" + uuidText(1) + "\nOrder=001"}});
    QSignalSpy requests(service(), &Bookmarks::connectToBookmarkRequest);
    QCOMPARE(service()->bookmarks().at(0)->port, quint16(0));
    QVERIFY(service()->bookmarks().at(0)->invalidPort);
    service()->connectToBookmark(QUuid::fromString(uuidText(1)), false, nullptr);
    QCOMPARE(requests.size(), 0);
}

// A null uuid and an unknown one return the same code and are told apart by their log lines. Of
// the two, the null uuid is the one whose message speaks of hotkeys.
void BookmarkStoreServiceTest::connectToBookmarkErrors() {
    store({{uuidText(1), row("B", "001", 1)}, {uuidText(2), "Name=NoAddress\nUuid=" + uuidText(2) + "\nOrder=002"}});
    // Created before the calls, so that it catches the lines they log.
    LogRecorder log;
    QSignalSpy requests(service(), &Bookmarks::connectToBookmarkRequest);
    QCOMPARE(service()->connectToBookmark(QUuid(), false, nullptr), 0x602u);
    QCOMPARE(service()->connectToBookmark(QUuid::fromString(uuidText(9)), false, nullptr), 0x602u);
    QCOMPARE(log.texts(2), (QStringList{"Bookmarks:Failed to connect to server, missing bookmark uuid. Please adjust your hotkeys!",
                                        "Bookmarks:Failed to find bookmark for " + uuidText(9)}));
    // A bookmark without an address returns 0 as well but emits nothing, so the return value alone
    // doesn't tell that a request went out.
    QCOMPARE(service()->connectToBookmark(QUuid::fromString(uuidText(2)), false, nullptr), 0u);
    QCOMPARE(requests.size(), 0);
}

// One connection teaches its server's identity to all bookmarks with the same address and port,
// not just to the one it was opened from.
void BookmarkStoreServiceTest::serverUidByRequestedPort() {
    store({{uuidText(1), row("One", "001", 1, "Address=srv")},
           {uuidText(2), row("Two", "002", 2, "Address=srv")},
           {uuidText(3), "Name=Other port\nAddress=srv\nPort=9988\nUuid=" + uuidText(3) + "\nOrder=003"}});
    // mapFromSetting: the first "Address" line wins, so override by order.
    QVERIFY(BookmarkStoreFolder::sql(m_dir, "DELETE FROM Bookmarks WHERE key IN (?, ?)", {uuidText(1), uuidText(2)}));
    QVERIFY(BookmarkStoreFolder::writeRows(m_dir, {{uuidText(1), "Name=One\nAddress=srv\nPort=9987\nUuid=" + uuidText(1) + "\nOrder=001"},
                                                   {uuidText(2), "Name=Two\nAddress=srv\nPort=9987\nUuid=" + uuidText(2) + "\nOrder=002"}}));
    service()->buildMenu();
    QSignalSpy changed(service(), &Bookmarks::serverUIDChanged);

    // Tab 7 isn't in the host yet, so there is no address to compare and nothing is stored or
    // emitted.
    service()->setServerUID(7, "uid", QUuid::fromString(uuidText(1)));  // no such tab
    QCOMPARE(changed.size(), 0);

    ConnectInfo tab;
    tab.address = "srv";
    tab.port = 10000;  // the lookup answered another port
    // Bookmarks are compared with the port that was asked for. 9987 finds bookmarks 1 and 2; the
    // port 10000 that the tab ended up with would find none.
    tab.requestedPort = 9987;
    m_host.tabs.insert(7, tab);
    service()->setServerUID(7, "uid", QUuid::fromString(uuidText(1)));
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.at(0).at(0).value<QSet<QString>>(), (QSet<QString>{uuidText(1), uuidText(2)}));
    QCOMPARE(BookmarksStorage::readRow(uuidText(1)).value("ServerUID"), QString("uid"));
    QCOMPARE(BookmarksStorage::readRow(uuidText(2)).value("ServerUID"), QString("uid"));
    // Bookmark 3 has the same address but port 9988, so it isn't touched.
    QCOMPARE(BookmarksStorage::readRow(uuidText(3)).value("ServerUID"), QString());
    QCOMPARE(service()->getServerUID(uuidText(2)), QString("uid"));

    // Nothing new: still emitted, with the given bookmark only.
    service()->setServerUID(7, "uid", QUuid::fromString(uuidText(1)));
    QCOMPARE(changed.at(1).at(0).value<QSet<QString>>(), (QSet<QString>{uuidText(1)}));
}

// A row is text with one Key=value per line, so a line feed inside a value would start a new key.
// Values from the server have their line feeds removed before they are stored, which keeps Address
// and Order as they were.
void BookmarkStoreServiceTest::serverUidWithLineFeedKeepsAddress() {
    store({{uuidText(1), "Name=One\nAddress=srv\nPort=9987\nUuid=" + uuidText(1) + "\nOrder=001"}});
    ConnectInfo tab;
    tab.address = "srv";
    tab.requestedPort = 9987;
    m_host.tabs.insert(1, tab);
    service()->setServerUID(1, "x\nAddress=evil\nOrder=000", QUuid::fromString(uuidText(1)));
    const auto stored = BookmarksStorage::readRow(uuidText(1));
    QCOMPARE(stored.value("Address"), QString("srv"));
    QCOMPARE(stored.value("Order"), QString("001"));
    // The two line feeds are gone and the rest is joined: x, Address=evil and Order=000 become one
    // harmless-looking value of ServerUID.
    QCOMPARE(stored.value("ServerUID"), QString("xAddress=evilOrder=000"));

    service()->updateDefaultChannelId("xAddress=evilOrder=000", QString(), 0);
    // Changes the row behind the service's back, so buildMenu() has to follow for the records to
    // know server u and channel id 5.
    QVERIFY(BookmarkStoreFolder::sql(m_dir, "UPDATE Bookmarks SET value = ? WHERE key = ?",
                                     {"Name=One\nAddress=srv\nPort=9987\nServerUID=u\nChannelID=5\nUuid=" + uuidText(1) + "\nOrder=001", uuidText(1)}));
    service()->buildMenu();
    // The bookmark is found by server and id 5, and its new path goes through the same removal of
    // line feeds.
    service()->updateDefaultChannelPath("u", "Lobby\nAddress=evil", 5);
    QCOMPARE(BookmarksStorage::readRow(uuidText(1)).value("Address"), QString("srv"));
    QCOMPARE(BookmarksStorage::readRow(uuidText(1)).value("DefaultChannel"), QString("LobbyAddress=evil"));
}

// Follows the counters through one disconnect and one new connection, with the clock fixed so that
// Last can be compared.
void BookmarkStoreServiceTest::statistics() {
    store({{uuidText(1), row("B", "001", 1, "Total=10\nCount=0")}});
    const QDateTime fixed(QDate(2020, 1, 2), QTime(3, 4, 5));
    Bookmarks::setClockForTesting([fixed] { return fixed; });
    QSignalSpy stats(service(), &Bookmarks::statisticsChanged);
    LogRecorder log;
    // A connection that lasted no time leaves no trace: no signal and no log line.
    service()->addConnectedTime(QUuid::fromString(uuidText(1)), 0);
    QCOMPARE(stats.size(), 0);
    QVERIFY(log.texts(4).isEmpty());

    service()->addConnectedTime(QUuid::fromString(uuidText(1)), 90);
    // The first number is the time of this connection, the second the new total: 10 stored plus 90
    // gives 100.
    QCOMPARE(log.texts(4), QStringList{"Bookmarks:Disconnect, total time: 90 - 100"});
    QCOMPARE(stats.size(), 1);
    // Argument 1 of the signal is the count and argument 3 the total.
    QCOMPARE(stats.at(0).at(1).toUInt(), 1u);  // never counted: becomes 1
    QCOMPARE(stats.at(0).at(3).toULongLong(), 100ull);
    auto stored = BookmarksStorage::readRow(uuidText(1));
    QCOMPARE((QStringList{stored.value("Count"), stored.value("Last"), stored.value("Total")}),
             (QStringList{"1", "2020-01-02T03:04:05", "100"}));

    ConnectInfo request;
    request.bookmarkUuid = QUuid::fromString(uuidText(1));
    // Here the bookmark is found through the request's bookmarkUuid, and the count goes from 1 to
    // 2.
    service()->onConnectionEstablished(3, request);
    QCOMPARE(BookmarksStorage::readRow(uuidText(1)).value("Count"), QString("2"));
    // Ends the override, so that later tests don't run on the fixed clock.
    Bookmarks::setClockForTesting({});
}

// Covers three single-key updates that differ in when they write and signal: an unchanged phonetic
// nickname does neither, an unchanged nickname still signals, and an unknown uuid does nothing.
void BookmarkStoreServiceTest::nicknamesAndToken() {
    // Written before store(), because the token is read when the records are loaded. The one in
    // the secrets file wins over the row's own Token line.
    PasswordConfigFile::settings()->setValue("Bookmarks/1/Token", scrambleText("key", false));
    store({{uuidText(1), row("B", "001", 1, "PhoneticsNickname=pho\nNick=nick\nToken=rowkey")}});
    QCOMPARE(service()->bookmarks().at(0)->token, QString("key"));
    QSignalSpy phonetic(service(), &Bookmarks::phoneticsNicknameChanged);
    QSignalSpy nick(service(), &Bookmarks::nicknameChanged);
    QSignalSpy token(service(), &Bookmarks::tokenRemoved);
    // The same phonetic nickname again writes nothing to the settings file.
    const auto changesSoFar = [] {
        // total_changes() counts the rows changed through one connection, so it has to be asked on
        // the service's own. An equal count before and after means that nothing was written, even
        // if the same text would have been stored.
        QSqlQuery query(SettingsDatabase::instance()->database());
        // Yields -1 when the query fails, which the check on before catches; otherwise two
        // failures would compare as equal.
        return query.exec(QStringLiteral("SELECT total_changes()")) && query.next() ? query.value(0).toLongLong()
                                                                                   : -1;
    };
    const qlonglong before = changesSoFar();
    QVERIFY(before >= 0);
    service()->setPhoneticsNickname(uuidText(1), "pho");
    QCOMPARE(phonetic.size(), 0);
    QCOMPARE(changesSoFar(), before);
    service()->setPhoneticsNickname(uuidText(1), "new");
    QCOMPARE(phonetic.size(), 1);
    service()->setNickname(uuidText(1), "nick");
    QCOMPARE(nick.size(), 1);
    service()->setNickname(uuidText(9), "nobody");  // no record: nothing at all
    QCOMPARE(nick.size(), 1);

    // The token has to go from three places: the secrets file, the row and the record in memory.
    // One left behind would bring it back.
    service()->removeToken(uuidText(1));
    QCOMPARE(token.size(), 1);
    QVERIFY(!PasswordConfigFile::settings()->contains("Bookmarks/1/Token"));
    QVERIFY(!BookmarksStorage::readRow(uuidText(1)).contains("Token"));
    QCOMPARE(service()->bookmarks().at(0)->token, QString());
}

// Renames reach bookmarks by name. The signal and the call to the host come even when no bookmark
// uses the old name, since open tabs may.
void BookmarkStoreServiceTest::identityAndProfileUpdates() {
    store({{uuidText(1), row("B", "001", 1, "Identity=Work\nNick=old\nHotkeyProfile=K1")},
           {uuidText(101), folder("F", "002/folder/")}});
    QSignalSpy identity(service(), &Bookmarks::identityChanged);
    service()->changeIdentity("Unused", "Other");
    QCOMPARE(identity.size(), 1);
    QCOMPARE(m_host.renamedIdentities, QStringList{"Unused->Other"});

    // The row takes the new identity's nickname and phonetic nickname along with its name.
    service()->changeIdentity("Work", "Home");
    auto stored = BookmarksStorage::readRow(uuidText(1));
    QCOMPARE((QStringList{stored.value("Identity"), stored.value("Nick"), stored.value("PhoneticsNickname")}),
             (QStringList{"Home", "Homer", "ho-mer"}));
    QCOMPARE(service()->bookmarks().at(0)->nick, QString("old"));  // records keep their nick

    QSignalSpy deleted(service(), &Bookmarks::identityDeleted);
    service()->deleteIdentity("Home");
    QCOMPARE(deleted.size(), 1);

    // The kind is one of the names the sources use: Capture, Playback or Hotkeys. For profiles the
    // record follows the row.
    service()->renameProfile("Hotkeys", "K1", "K2");
    QCOMPARE(BookmarksStorage::readRow(uuidText(1)).value("HotkeyProfile"), QString("K2"));
    QCOMPARE(service()->bookmarks().at(0)->hotkeyProfile, QString("K2"));

    service()->setSoundPackForAll(QString());
    // "For all" includes folders: the folder's row gets the key too.
    QVERIFY(BookmarksStorage::readRow(uuidText(101)).contains("SoundPack"));
}

// Checks the C structure handed to plug-ins against the tree A, F with B and G inside, and Ç
// inside G.
void BookmarkStoreServiceTest::pluginList() {
    QVERIFY(BookmarksStorage::save({}));
    // No bookmarks gives a list with zero items, not null, so null is left to mean failure.
    PluginBookmarkList* empty = Bookmarks::buildPluginBookmarkList();
    QVERIFY(empty);
    QCOMPARE(empty->itemcount, 0);
    free(empty);

    store({{uuidText(1), row("A", "001", 1)},
           {uuidText(101), folder("F", "002/folder/")},
           {uuidText(2), row("B", "002/folder/001", 2)},
           {uuidText(102), folder("G", "002/folder/002/folder/")},
           {uuidText(3), row("Ç", "002/folder/002/folder/001", 3)}});
    PluginBookmarkList* list = Bookmarks::buildPluginBookmarkList();
    QVERIFY(list);
    QCOMPARE(list->itemcount, 2);
    QCOMPARE(QString::fromUtf8(list->items[0].name), QString("A"));
    QCOMPARE(list->items[0].isFolder, (unsigned char)0);
    // isFolder tells which part of target to read: uuid for a bookmark, folder for a nested list.
    QCOMPARE(QString::fromUtf8(list->items[0].target.uuid), uuidText(1));
    QCOMPARE(list->items[1].isFolder, (unsigned char)1);
    PluginBookmarkList* f = list->items[1].target.folder;
    QCOMPARE(f->itemcount, 2);
    QCOMPARE(QString::fromUtf8(f->items[0].name), QString("B"));
    PluginBookmarkList* g = f->items[1].target.folder;
    QCOMPARE(g->itemcount, 1);
    // Names are passed as UTF-8, which the letter outside ASCII makes visible.
    QCOMPARE(QString::fromUtf8(g->items[0].name), QString("Ç"));
    // A list with folders holds further lists, so it is released with the matching function rather
    // than with one free() call.
    freePluginBookmarkList(list);
}

// A request is completed from a stored bookmark in its empty fields only: the nickname "link"
// stays, while password, identity and capture profile come from the bookmark.
void BookmarkStoreServiceTest::completeFromBookmark() {
    store({{uuidText(1), "Name=B\nAddress=srv\nPort=9987\nNick=bm\nIdentity=Work\nServerUID=u\nCaptureProfile=Headset\nUuid=" +
                              uuidText(1) + "\nOrder=001"}});
    PasswordConfigFile::settings()->setValue("Bookmarks/1/ServerPassword", scrambleText("pw", false));
    // The password was put into the secrets file after store(), so the records are loaded once
    // more.
    service()->buildMenu();
    ConnectInfo r;
    r.address = "srv";
    r.port = 9987;
    r.nickname = "link";
    QVERIFY(service()->completeFromBookmark(r, QString()));
    QCOMPARE((QStringList{r.nickname, r.serverPassword, r.identity, r.captureProfile}),
             (QStringList{"link", "pw", "Work", "Headset"}));
    ConnectInfo named = r;
    // Address and port still match, but a name was given and no bookmark has it, so there is no
    // match.
    QVERIFY(!service()->completeFromBookmark(named, "Other"));
    ConnectInfo noPort;
    noPort.address = "srv";
    QVERIFY(!service()->completeFromBookmark(noPort, QString()));
    ConnectInfo byUid;
    byUid.address = "anything";
    byUid.port = 1;
    // The server's identity alone decides here: address and port are both wrong, and the empty
    // nickname is filled with "bm".
    QVERIFY(service()->completeFromBookmarkByServerUID(byUid, "u"));
    QCOMPARE(byUid.nickname, QString("bm"));
    // Either the name or the pair of address and port is enough. B matches by name, srv with 9987
    // by address, and srv with 9988 by neither.
    QVERIFY(service()->hasBookmark("B", "x", 1));
    QVERIFY(service()->hasBookmark("Z", "srv", 9987));
    QVERIFY(!service()->hasBookmark("Z", "srv", 9988));
}

// An icon path is accepted when the file it finally leads to lies inside the cache folder,
// whatever the path looks like.
void BookmarkStoreServiceTest::serverIconOnlyFromTheCache() {
    QDir(m_dir.path()).mkpath("cache/server");
    auto touch = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write("x") == 1;
    };
    const QString inside = m_dir.filePath("cache/server/icon");
    const QString outside = m_dir.filePath("elsewhere");
    QVERIFY(touch(inside));
    QVERIFY(touch(outside));
    // The link sits in the cache but points outside. Comparing path prefixes would accept it, so
    // the target has to be resolved.
    QVERIFY(QFile::link(outside, m_dir.filePath("cache/server/link")));
    QVERIFY(Bookmarks::isCachedIconFile(inside));
    QVERIFY(!Bookmarks::isCachedIconFile(outside));
    QVERIFY(!Bookmarks::isCachedIconFile(m_dir.filePath("cache/server/link")));
    // Starts with the cache folder as text and leaves it through the parent steps.
    QVERIFY(!Bookmarks::isCachedIconFile(m_dir.filePath("cache/server/../../elsewhere")));
    // A folder is refused as well, even inside the cache.
    QVERIFY(!Bookmarks::isCachedIconFile(m_dir.filePath("cache/server")));
    QVERIFY(!Bookmarks::isCachedIconFile(QString()));
}

// An update reads the row again and changes its own keys, instead of writing back the record
// loaded earlier. That way a server identity stored by another copy survives a change of nickname.
void BookmarkStoreServiceTest::updatesKeepAnotherCopysKeys() {
    store({{uuidText(1), row("B", "001", 1, "Nick=a")}});
    // Another running copy rewrites the row on its own connection after
    // this one loaded it.
    QVERIFY(BookmarkStoreFolder::sql(m_dir, "UPDATE Bookmarks SET value = ? WHERE key = ?",
                                     {row("B", "001", 1, "Nick=a\nServerUID=theirs\nCount=7"), uuidText(1)}));
    service()->setNickname(uuidText(1), "mine");
    service()->addConnectedTime(QUuid::fromString(uuidText(1)), 5);
    const auto stored = BookmarksStorage::readRow(uuidText(1));
    QCOMPARE(stored.value("ServerUID"), QString("theirs"));
    QCOMPARE(stored.value("Nick"), QString("mine"));
    // Statistics are this copy's record: its count wins.
    QCOMPARE(stored.value("Count"), QString("1"));
    // The total starts from this copy's record, which has none, so 5 seconds make 5.
    QCOMPARE(stored.value("Total"), QString("5"));
}

// Checks which bookmarks an update from one server reaches. Icons go by server identity, channel
// paths by server and id, and channel ids by server and path. The steps build on each other, so
// their order matters.
void BookmarkStoreServiceTest::serverIconAndDefaultChannel() {
    QDir(m_dir.path()).mkpath("cache/s");
    const QString icon = m_dir.filePath("cache/s/icon.png");
    // A real image is needed, because the menu entry is checked for an icon that could be loaded.
    QImage(4, 4, QImage::Format_RGB32).save(icon);
    store({{uuidText(1), row("One", "001", 1, "ServerUID=s\nDefaultChannel=Lobby\nChannelID=5")},
           {uuidText(2), row("Two", "002", 2, "ServerUID=s\nServerIconPath=/old\nDefaultChannel=Lobby")},
           {uuidText(3), row("Else", "003", 3, "ServerUID=t\nServerIconPath=/keep")},
           // Two bookmarks that have not learnt their servers' identities.
           {uuidText(4), row("New1", "004", 4, "DefaultChannel=Lobby\nChannelID=5")},
           {uuidText(5), row("New2", "005", 5, "ServerIconPath=/theirs\nDefaultChannel=Lobby\nChannelID=5")}});
    QSignalSpy icons(service(), &Bookmarks::serverIconChanged);
    // Called for bookmark 1 only. Bookmark 2 has the same server identity s and gets the icon too,
    // with one signal for both.
    service()->updateServerIcon(QUuid::fromString(uuidText(1)), icon);
    QCOMPARE(icons.size(), 1);
    QCOMPARE(BookmarksStorage::readRow(uuidText(2)).value("ServerIconPath"), icon);
    QVERIFY(!actionNamed(service()->getMenu(), "&Two")->icon().isNull());
    // An empty path removes the key from the rows of that server instead of storing an empty
    // value. Bookmark 3 belongs to server t and keeps its icon.
    service()->updateServerIcon(QUuid::fromString(uuidText(1)), QString());
    QCOMPARE(icons.size(), 2);
    QVERIFY(!BookmarksStorage::readRow(uuidText(1)).contains("ServerIconPath"));
    QVERIFY(!BookmarksStorage::readRow(uuidText(2)).contains("ServerIconPath"));
    QCOMPARE(BookmarksStorage::readRow(uuidText(3)).value("ServerIconPath"), QString("/keep"));
    service()->updateServerIcon(QUuid::fromString(uuidText(1)), QString());  // unchanged: nothing stored
    QCOMPARE(icons.size(), 2);

    // An empty identity is no server the others share: only the bookmark's
    // own row takes the icon, and no channel update reaches either.
    service()->updateServerIcon(QUuid::fromString(uuidText(4)), icon);
    QCOMPARE(BookmarksStorage::readRow(uuidText(4)).value("ServerIconPath"), icon);
    QCOMPARE(BookmarksStorage::readRow(uuidText(5)).value("ServerIconPath"), QString("/theirs"));
    service()->updateDefaultChannelPath(QString(), "Lobby/Renamed", 5);
    service()->updateDefaultChannelId(QString(), "Lobby", 9);
    QCOMPARE(BookmarksStorage::readRow(uuidText(5)).value("DefaultChannel"), QString("Lobby"));
    QCOMPARE(BookmarksStorage::readRow(uuidText(5)).value("ChannelID"), QString("5"));

    // The channel was renamed: rows with that server and id follow.
    service()->updateDefaultChannelPath("s", "Lobby/Renamed", 5);
    // Bookmark 1 has id 5 and follows the rename. Bookmark 2 has the same path but no id, so it
    // stays on Lobby.
    QCOMPARE(BookmarksStorage::readRow(uuidText(1)).value("DefaultChannel"), QString("Lobby/Renamed"));
    QCOMPARE(BookmarksStorage::readRow(uuidText(2)).value("DefaultChannel"), QString("Lobby"));
    // The id joined by path is recorded.
    service()->updateDefaultChannelId("s", "Lobby", 9);
    // Bookmark 2 is the one still on path Lobby and gets id 9. Without the rename before it,
    // bookmark 1 would have matched as well.
    QCOMPARE(BookmarksStorage::readRow(uuidText(2)).value("ChannelID"), QString("9"));
    QCOMPARE(service()->bookmarks().at(1)->channelId, quint64(9));
    // No record matches: rows stay as they are, even a matching row.
    QVERIFY(BookmarkStoreFolder::sql(m_dir, "UPDATE Bookmarks SET value = ? WHERE key = ?",
                                     {row("Else", "003", 3, "ServerUID=t\nDefaultChannel=X"), uuidText(3)}));
    // The records in memory decide what matches. Path X was written to the row alone, so the
    // record of bookmark 3 doesn't match and the row is left as it is.
    service()->updateDefaultChannelId("t", "X", 4);
    QVERIFY(!BookmarksStorage::readRow(uuidText(3)).contains("ChannelID"));
}

// All tests run in one process on the same settings folder, so what init() and cleanup() reset is
// what keeps them independent.
QTEST_MAIN(BookmarkStoreServiceTest)
#include "tst_bookmarkstore_service.moc"
