// The client database window on a real server view logged in to the
// loopback server through the real library: pages of ten up to the end,
// the search (length rule, pattern, by dropped identifier, no match, back
// to the list), deleting offline and online entries, the context menu by
// rights, sorting and its settings, the model and its drag records,
// hostile rows from the server, and the connection lost under the open
// delete question.

#include <QAbstractItemModelTester>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QToolButton>
#include <QtTest>

#include "admin/adminhost.h"
#include "admin/clientdatabaselistviewer.h"
#include "../foundation/modalwatch.h"
#include "banfixture.h"
#include "foundation/uilog.h"
#include "serverview/seams/svtoolwindows.h"
#include "liveviewfixture.h"
#include "ui_clientdatabaselistviewer.h"

namespace {

// Permission manager whose answers come from a map that the cases fill, so a local right can
// change between two menus without a round trip to the server.
class DatabaseRights : public SvPermissionsManager {
public:
    using SvPermissionsManager::SvPermissionsManager;
    // A name missing from the map gives 0 and sets known to false, while a name stored with value
    // 0 also gives 0 but counts as known. The null check is needed because known defaults to null.
    int getNeededPermission(const QString& name, bool* known = nullptr) const override
    {
        if (known != nullptr) *known = rights.contains(name);
        return rights.value(name, 0);
    }
    // Reports the permissions as present from the start, whatever the map holds, so nothing has to
    // arrive from the server first.
    bool hasNeededPermissions() const override { return true; }
    QHash<QString, int> rights;
};

// Supplies DatabaseRights managers. It has to be installed before the view connects, because
// rights() casts the view's manager to that type without a check.
class DatabaseRightsSeam : public SvPermissions {
public:
    SvPermissionsManager* makeManager(uint64, QObject* parent) override { return new DatabaseRights(parent); }
};

// Counts the beeps instead of sounding them, so that a case can tell how many inputs were refused.
class CountingHost : public AdminHost {
public:
    void beep() override { ++beeps; }
    int beeps = 0;
};

// Stands in for the tool windows and records which avatar removals were asked for, as text that is
// easy to compare.
class AvatarRecorder : public SvToolWindows {
public:
    bool hasAvatarManager(uint64) const override { return true; }
    // One entry per call, the handler and then the identifier: handler 1 and "offline2uid=" give
    // "1 offline2uid=". The identifier is filled in last, so a percent sign in it is not taken for
    // a place marker.
    void haltAvatarTransferByUid(uint64 handler, const QString& uid) override { halted << QStringLiteral("%1 %2").arg(handler).arg(uid); }
    QStringList halted;
};

// The fake clients and the own client are on the server; these 22 are not,
// so the database holds 25 entries.
constexpr int kOffline = 22;
// Gives pages of 10, 10 and 5. The difference kTotal - kOffline, here 3, is used as the number of
// entries left once the scripted ones are gone, so both constants must change together.
constexpr int kTotal = 25;

// For example offlineUid(3) gives "offline3uid=", the form that the cases search for and compare
// with.
std::string offlineUid(int i) { return "offline" + std::to_string(i) + "uid="; }

}  // namespace

// The cases share one connection, one server and one settings store. init() puts rights, entries
// and recorders back to a known state before a case, and cleanup() closes the window after it. The
// server's command log is not reset, so cases compare its counts with a value taken beforehand.
class TestClientDatabaseListViewer : public QObject {
    Q_OBJECT

private:
    // Made once in initTestCase() and dropped in cleanupTestCase(). A case that ends the
    // connection leaves none for the cases after it.
    std::unique_ptr<liveview::LiveView> m_live;
    std::shared_ptr<DatabaseRightsSeam> m_rights = std::make_shared<DatabaseRightsSeam>();
    std::shared_ptr<AvatarRecorder> m_avatars = std::make_shared<AvatarRecorder>();
    // Must live as long as the settings are in use, because QTemporaryDir removes its folder when
    // it is destroyed.
    std::unique_ptr<QTemporaryDir> m_config;
    // Answers the confirmation questions from a prepared list and keeps the text of each question
    // asked.
    std::unique_ptr<BanQuestions> m_questions;
    // Registered with AdminHost by address, so the registration is taken back in cleanupTestCase()
    // before this object goes away.
    CountingHost m_host;
    // Becomes null when the window is deleted. That is how the cases and cleanup() notice that a
    // closed window is really gone.
    QPointer<ClientDatabaseListViewer> m_window;
    // Database identifiers returned by addDatabaseEntry(). removeScripted() uses them to leave the
    // entries of the connected clients alone.
    std::vector<uint64_t> m_scripted;

    ServerView* view() const { return m_live->view; }
    // The cast is unchecked and holds only because initTestCase() installs the rights seam before
    // it connects.
    DatabaseRights* rights() const { return static_cast<DatabaseRights*>(view()->permissionsManager()); }
    // Counts over the whole run, not over the current case, so the number means something only
    // next to an earlier one.
    int count(const std::string& name) const { return m_live->commands(name).size(); }
    // Searches the chat lines of this connection. Cases use it to show that an error the window
    // handled was not reported a second time there.
    bool chatMentions(const QString& text) const
    {
        for (const SvChat::Line& line : m_live->seams.chat->linesOf(m_live->handler()))
            if (line.text.contains(text)) return true;
        return false;
    }
    // Opens the window and waits for its first page.
    ClientDatabaseListViewer* open()
    {
        // Taken before the window is shown, since requests of earlier cases are still in the log
        // and would otherwise end the wait at once.
        const int before = count("clientdblist");
        m_window = ClientDatabaseListViewer::showClientDatabaseList(view());
        if (m_window.isNull()) return nullptr;
        // Needs both signs: the request has arrived and the busy cursor has gone. The rows may
        // reach the model later, so cases that read rows also wait for rowCount().
        if (!QTest::qWaitFor([&] { return count("clientdblist") > before && m_window->cursor().shape() != Qt::BusyCursor; }, liveview::kLiveWaitMs))
            return nullptr;
        return m_window;
    }
    // Reads through the proxy, so the row is the position on screen under the current sort order
    // and not the position in the model.
    QString cell(int row, int column) const { return m_window->proxyModel()->index(row, column).data().toString(); }
    // Returns the first match in display order, or -1 when the name is not among the loaded rows.
    // The result is out of date as soon as rows are added, removed or sorted again.
    int rowOfNickname(const QString& nick) const
    {
        for (int r = 0; r < m_window->proxyModel()->rowCount(); ++r)
            if (cell(r, 0) == nick) return r;
        return -1;
    }
    // Selects whole rows, given in display order, and makes the first one the current row. An
    // empty list only clears the selection and leaves the current index as it was.
    void selectRows(const QList<int>& rows)
    {
        QTableView* table = m_window->form()->clientsTableView;
        table->clearSelection();
        for (int r : rows)
            table->selectionModel()->select(m_window->proxyModel()->index(r, 0),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // NoUpdate moves the current index without touching the selection. A selecting flag here
        // could drop the other rows chosen just before.
        if (!rows.isEmpty())
            table->selectionModel()->setCurrentIndex(m_window->proxyModel()->index(rows.first(), 0),
                                                     QItemSelectionModel::NoUpdate);
    }
    // Turns separators into "-", so that one comparison covers the texts, their order and their
    // grouping.
    QStringList menuTexts(QMenu* menu) const
    {
        QStringList out;
        for (QAction* a : menu->actions()) out << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return out;
    }
    // Returns null when no action carries exactly this text.
    QAction* menuAction(QMenu* menu, const QString& text) const
    {
        for (QAction* a : menu->actions())
            if (a->text() == text) return a;
        return nullptr;
    }
    // Deletes the scripted entries still on the server, through the server's
    // own command so that the fixture needs no second path.
    void removeScripted()
    {
        // Walks the entries that the server still has and not the remembered identifiers, so an
        // entry that a case has already deleted is not requested again.
        for (const auto& c : m_live->server->databaseClients())
            if (std::find(m_scripted.begin(), m_scripted.end(), c.dbid) != m_scripted.end())
                vmxclient_requestClientDBDelete(m_live->handler(), c.dbid, nullptr);
        // The identifiers are forgotten at once although the deletions are still on their way.
        // Callers therefore wait until the server is down to kTotal - kOffline entries before they
        // add new ones.
        m_scripted.clear();
    }
    // Loads every page until the server has no more.
    bool loadAll()
    {
        // From a first page of ten this takes two clicks: 10 to 20, then 20 to 25. The loop ends
        // on the number of entries received, so it never asks past the end of the list.
        while (m_window->entryCount() < kTotal) {
            const int before = m_window->entryCount();
            // click() on a disabled button does nothing, so the pause after the previous page has
            // to be over first.
            if (!QTest::qWaitFor([&] { return m_window->form()->moreClientsButton->isEnabled(); }, liveview::kLiveWaitMs)) return false;
            m_window->form()->moreClientsButton->click();
            if (!QTest::qWaitFor([&] { return m_window->entryCount() > before; }, liveview::kLiveWaitMs)) return false;
        }
        // The entries received and the rows in the model are two separate counts, so the rows get
        // a wait of their own.
        return QTest::qWaitFor([&] { return m_window->model()->rowCount() == kTotal; }, liveview::kLiveWaitMs);
    }

private slots:
    // Qt Test finds these four by name: initTestCase() and cleanupTestCase() run once, init() and
    // cleanup() run around each case and around each data row of a case.
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    // Qt Test runs the cases in the order of their declaration, which is what keeps the case that
    // ends the connection at the end.
    void modelColumnsAndRoles();
    void dragRecordsAreClientRecords();
    void pagesOfTenUpToTheEnd();
    void shortSearchSendsNothing();
    void searchByNicknameAndBack();
    void droppedClientSearchesByIdentifier();
    void searchWithoutMatch();
    void contextMenuByRights();
    void copyActions();
    void deleteOfflineEntry();
    void deleteOnlineEntryKeepsRow();
    void deleteTwoAsksOnce();
    void refusedDeleteShowsServerTextPlain();
    // Qt Test takes the data rows for refusedDeleteHostileServerText() from the function with the
    // same name and the suffix _data.
    void refusedDeleteHostileServerText_data();
    void refusedDeleteHostileServerText();
    void sortingByTimeAndCaseIsKept();
    void storedSortOutOfRangeFallsBack();
    void hostileRows();
    void unreadablePageKeepsWindowUsable();
    void connectionLossCloses();
    // Ends the connection: the last case.
    void connectionLostWhileDeleteQuestionIsOpen();
};

void TestClientDatabaseListViewer::initTestCase()
{
    // Date texts depend on the time zone and the locale, so both are fixed before anything formats
    // a time.
    qputenv("TZ", "UTC");
    QLocale::setDefault(QLocale::c());
    m_config = std::make_unique<QTemporaryDir>();
    // The order matters: the old settings object goes first, then the folder is switched, and only
    // then does instance() make a new one. The sort settings written by the cases then stay out of
    // the user's own.
    SettingsDatabase::destroy();
    useConfigFolder(m_config->path());
    QVERIFY(SettingsDatabase::instance() != nullptr);
    liveview::Process::get();
    m_live = std::make_unique<liveview::LiveView>();
    // Both seams are replaced after the LiveView exists and before it connects, so the
    // connection's permission manager is the one that rights() expects.
    ServerViewSeams::current().permissions = m_rights;
    ServerViewSeams::current().toolWindows = m_avatars;
    QVERIFY(m_live->connect());
    AdminHost::setCurrent(&m_host);
    m_questions = std::make_unique<BanQuestions>();
}

void TestClientDatabaseListViewer::init()
{
    // Grants the server-side rights again for each case, since refusedDeleteShowsServerTextPlain()
    // ends with none of them. They are separate from the local map set further down, which the
    // context menu reads.
    QVERIFY(m_live->server->setRights(0, {{"b_virtualserver_client_dblist", 1},
                                           {"b_client_delete_dbproperties", 1},
                                           {"b_virtualserver_client_dbsearch", 1}}));
    // A fresh set of offline entries per case, created forty days apart (so
    // that their texts do not sort like their times).
    removeScripted();
    // The deletions travel over the network. Adding the new entries before only the three
    // connected clients are left would mix two sets and upset the counts.
    QVERIFY(QTest::qWaitFor([&] { return m_live->server->databaseClients().size() == kTotal - kOffline; }, liveview::kLiveWaitMs));
    for (int i = 0; i < kOffline; ++i) {
        vmx::loopback::DatabaseClient c;
        c.uid = offlineUid(i);
        c.nickname = "Offline " + std::to_string(i);
        // The step of 3456000 seconds is forty days of 86400, so entry 3 gets 1600000000 +
        // 10368000 = 1610368000. The cast makes the multiplication 64 bits wide.
        c.created = 1600000000 + uint64_t(i) * 3456000;
        // One second apart and rising with the number, so sorting by this column has to tell
        // single seconds apart.
        c.lastConnected = 1650000000 + i;
        // Entry 3 gets 6 connections, the value that pagesOfTenUpToTheEnd() looks for in column 4.
        c.totalConnections = 3 + i;
        c.lastIp = "10.0.0." + std::to_string(i);
        c.description = "entry " + std::to_string(i);
        m_scripted.push_back(m_live->server->addDatabaseEntry(c));
    }
    QCOMPARE(static_cast<int>(m_live->server->databaseClients().size()), kTotal);
    // The local rights start with banning and avatar removal both allowed. contextMenuByRights()
    // replaces the whole map to switch them off.
    rights()->rights = {{QStringLiteral("i_client_ban_max_bantime"), -1},
                        {QStringLiteral("b_client_avatar_delete_other"), 1}};
    // Questions and answers left over from an earlier case would otherwise be compared with, or
    // used up by, this one.
    m_questions->asked.clear();
    m_questions->questionAnswers.clear();
    m_host.beeps = 0;
    m_avatars->halted.clear();
}

void TestClientDatabaseListViewer::cleanup()
{
    if (m_window) {
        m_window->close();
        // Waits for the deletion and not just for the close. showClientDatabaseList() returns an
        // existing window of the same connection, so the next case could otherwise be given this
        // one.
        QTRY_VERIFY(m_window.isNull());
    }
}

void TestClientDatabaseListViewer::cleanupTestCase()
{
    // Takes back the registered address of m_host first, then drops the question handler and last
    // the connection.
    AdminHost::setCurrent(nullptr);
    m_questions.reset();
    m_live.reset();
}

// Checks the model alone, without a window: one entry shaped like a search result, with no
// creation time, and one shaped like a list row.
void TestClientDatabaseListViewer::modelColumnsAndRoles()
{
    // The fields run: database identifier, unique identifier, nickname, created, last connected,
    // total connections, last address, description.
    ClientDatabaseEntry found{7, QStringLiteral("u7"), QStringLiteral("Found"), 0, 100, 4, QStringLiteral("1.2.3.4"), {}};
    ClientDatabaseEntry listed{8, QStringLiteral("u8"), QStringLiteral("Listed"), 5, 0, 9, {}, QStringLiteral("d")};
    ClientDatabaseListModel model;
    // Checks the model's structure and signals whenever it changes and reports a breach as a
    // failure of this case.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The model is given pointers to entries on the stack. They are declared before the model and
    // so outlive it.
    model.setEntries({&found, &listed});
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.columnCount(), 7);
    const QStringList headers{"Last Nickname", "Unique Identifier", "Created", "Last", "Total", "Last IP", "Description"};
    for (int c = 0; c < 7; ++c) QCOMPARE(model.headerData(c, Qt::Horizontal).toString(), headers.at(c));
    // Row headers count from zero: section 1 gives 1 and not 2.
    QCOMPARE(model.headerData(1, Qt::Vertical).toInt(), 1);
    QVERIFY(!model.headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());
    // A search result has no creation time: an empty cell, not 1970.
    QCOMPARE(model.index(0, 2).data().toString(), QString());
    // The user role carries the raw number behind the date text. The sorting case reads times
    // through the same role.
    QCOMPARE(model.index(0, 2).data(Qt::UserRole).toULongLong(), 0ull);
    // "Last" is formatted even when 0.
    QVERIFY(!model.index(1, 3).data().toString().isEmpty());
    QCOMPARE(model.index(1, 3).data().toString(), ClientDatabaseListModel::timeText(0));
    QCOMPARE(model.index(0, 3).data(Qt::UserRole).toULongLong(), 100ull);
    // The server's times are 32-bit: the high bits do not move the date.
    QCOMPARE(ClientDatabaseListModel::timeText((1ull << 32) + 5), ClientDatabaseListModel::timeText(5));
    // Shows that the text goes down to the second, so the comparison before it cannot pass just
    // because neighbouring times look alike.
    QVERIFY(ClientDatabaseListModel::timeText(5) != ClientDatabaseListModel::timeText(6));
    QCOMPARE(model.index(0, 4).data().toULongLong(), 4ull);
    // Only the total is centred. The other six columns give no alignment and are left to the
    // view's default.
    QCOMPARE(model.index(0, 4).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    for (int c : {0, 1, 2, 3, 5, 6}) QVERIFY(!model.index(0, c).data(Qt::TextAlignmentRole).isValid());
    QCOMPARE(model.index(0, 5).data().toString(), QStringLiteral("1.2.3.4"));
    QCOMPARE(model.index(1, 6).data().toString(), QStringLiteral("d"));
    // Identifier, unique identifier and nickname can be read from every column of a row, so code
    // that holds any cell of a row can tell which client it belongs to.
    for (int c = 0; c < 7; ++c) {
        QCOMPARE(model.index(1, c).data(Qt::UserRole + 1).toULongLong(), 8ull);
        QCOMPARE(model.index(1, c).data(Qt::UserRole + 2).toString(), QStringLiteral("u8"));
        QCOMPARE(model.index(1, c).data(Qt::UserRole + 3).toString(), QStringLiteral("Listed"));
        QCOMPARE(model.flags(model.index(1, c)), Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsEnabled);
        QVERIFY(!model.index(1, c).data(Qt::DecorationRole).isValid());
    }
    // An invalid index gives an empty variant, and the entry list is not touched for it.
    QVERIFY(!model.data(QModelIndex()).isValid());
    model.setEntries({});
    QCOMPARE(model.rowCount(), 0);
}

void TestClientDatabaseListViewer::dragRecordsAreClientRecords()
{
    // The identifiers 7 and 8 are there to show that they do not end up in the record, which
    // carries 0 instead.
    ClientDatabaseEntry a{7, QStringLiteral("u1"), QStringLiteral("Al"), 0, 0, 0, {}, {}};
    ClientDatabaseEntry b{8, QStringLiteral("uB"), QStringLiteral("B"), 0, 0, 0, {}, {}};
    ClientDatabaseListModel model;
    model.setEntries({&a, &b});
    QCOMPARE(model.mimeTypes(), QStringList{QStringLiteral("vmx/clientUIDList")});
    // Records in the order given, each with client ID 0, invalid indexes skipped.
    std::unique_ptr<QMimeData> mime(model.mimeData({model.index(1, 3), QModelIndex(), model.index(0, 0)}));
    // The caller owns the object that mimeData() returns, which is why it is held in a unique_ptr.
    QVERIFY(mime);
    QCOMPARE(mime->formats(), QStringList{QStringLiteral("vmx/clientUIDList")});
    // Each record is eight bytes of client ID, then two strings, each a four-byte length in bytes
    // followed by big-endian UTF-16. "B" is length 2 and 0042, "uB" is length 4 and 0075 0042. Row
    // 1 comes first because it was passed first.
    const QByteArray expected = QByteArray::fromHex(
        "0000000000000000" "00000002" "0042" "00000004" "00750042"
        "0000000000000000" "00000004" "0041006c" "00000004" "00750031");
    // Compared as hex so that a failure prints readable bytes.
    QCOMPARE(mime->data(QStringLiteral("vmx/clientUIDList")).toHex(), expected.toHex());
}

void TestClientDatabaseListViewer::pagesOfTenUpToTheEnd()
{
    ClientDatabaseListViewer* window = open();
    QVERIFY(window != nullptr);
    // Attached to the live model, so it also checks the changes made as each further page arrives.
    QAbstractItemModelTester tester(window->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(window->windowTitle(), QStringLiteral("All Clients"));
    auto first = m_live->commands("clientdblist").last();
    // A missing parameter becomes an empty string and fails the comparison, instead of reading an
    // optional that holds nothing.
    QCOMPARE(first.get("start").value_or(""), std::string("0"));
    QCOMPARE(first.get("duration").value_or(""), std::string("10"));
    QTRY_COMPARE_WITH_TIMEOUT(window->model()->rowCount(), 10, liveview::kLiveWaitMs);
    QVERIFY(window->form()->infoLabel->isHidden());
    // "More" comes back a second after the page.
    QTRY_VERIFY_WITH_TIMEOUT(window->form()->moreClientsButton->isEnabled(), liveview::kLiveWaitMs);
    window->form()->moreClientsButton->click();
    QTRY_COMPARE_WITH_TIMEOUT(window->model()->rowCount(), 20, liveview::kLiveWaitMs);
    QCOMPARE(m_live->commands("clientdblist").last().get("start").value_or(""), std::string("10"));
    QTRY_VERIFY_WITH_TIMEOUT(window->form()->moreClientsButton->isEnabled(), liveview::kLiveWaitMs);
    window->form()->moreClientsButton->click();
    // The third page holds only the five entries that are left.
    QTRY_COMPARE_WITH_TIMEOUT(window->model()->rowCount(), 25, liveview::kLiveWaitMs);
    // Past the end: the notice, silently, and "More" again after a second.
    QTRY_VERIFY_WITH_TIMEOUT(window->form()->moreClientsButton->isEnabled(), liveview::kLiveWaitMs);
    // Taken before the click, so the wait that follows is for exactly the next request and not for
    // one of the three before it.
    const int lists = count("clientdblist");
    window->form()->moreClientsButton->click();
    // The request reaches the server's log through the network: wait for it.
    const auto past = m_live->waitCommand("clientdblist", lists + 1);
    QVERIFY(past.has_value());
    // The start is the number of entries received, 25, and not the next multiple of ten.
    QCOMPARE(past->get("start").value_or(""), std::string("25"));
    QTRY_VERIFY_WITH_TIMEOUT(window->form()->infoLabel->isVisible(), liveview::kLiveWaitMs);
    QCOMPARE(window->form()->infoLabel->text(), QStringLiteral("All clients already received"));
    // No style means a plain notice. Failures use "color:red;" on the same label.
    QCOMPARE(window->form()->infoLabel->styleSheet(), QString());
    QCOMPARE(window->model()->rowCount(), 25);
    QTRY_VERIFY_WITH_TIMEOUT(window->form()->moreClientsButton->isEnabled(), liveview::kLiveWaitMs);
    QVERIFY(window->cursor().shape() != Qt::BusyCursor);
    // The window deals with the server's answer to a page past the end itself, so the chat of the
    // connection must not mention it.
    QVERIFY(!chatMentions(QStringLiteral("empty")));
    // Every entry once, with the server's fields.
    const int row = rowOfNickname(QStringLiteral("Offline 3"));
    QVERIFY(row >= 0);
    QCOMPARE(cell(row, 1), QStringLiteral("offline3uid="));
    // Created with 3 + 3 connections, so the total is 6.
    QCOMPARE(cell(row, 4), QStringLiteral("6"));
    QCOMPARE(cell(row, 5), QStringLiteral("10.0.0.3"));
    QCOMPARE(cell(row, 6), QStringLiteral("entry 3"));
    QCOMPARE(cell(row, 2), ClientDatabaseListModel::timeText(1600000000 + 3 * 3456000));
    // The same window for the same connection, no new request.
    const int requests = count("clientdblist");
    // A second call for the same connection returns the open window, and the count shows that it
    // does not load the list again.
    QCOMPARE(ClientDatabaseListViewer::showClientDatabaseList(view()), window);
    QCOMPARE(count("clientdblist"), requests);
}

void TestClientDatabaseListViewer::shortSearchSendsNothing()
{
    ClientDatabaseListViewer* window = open();
    QVERIFY(window != nullptr);
    const int finds = count("clientdbfind");
    // One and two characters are both too short. The field turns red for each of them and nothing
    // is sent.
    for (const QString& text : {QStringLiteral("a"), QStringLiteral("ab")}) {
        window->form()->searchLineEdit->setText(text);
        window->form()->searchGoButton->click();
        QCOMPARE(window->form()->searchLineEdit->styleSheet(), QStringLiteral("background:red;"));
    }
    // One beep for each refused search; init() has set the counter to 0.
    QCOMPARE(m_host.beeps, 2);
    // There is no event to wait for when nothing should happen, so the case gives a wrongly sent
    // request time to reach the log.
    QTest::qWait(300);
    QCOMPARE(count("clientdbfind"), finds);
    QVERIFY(!window->isSearching());
    // An empty field in list mode does nothing either, and clears the red.
    const int lists = count("clientdblist");
    window->form()->searchLineEdit->clear();
    // Called directly with an empty field while the window shows the list. This takes away the red
    // mark without loading anything again.
    window->onSearchEntered();
    QCOMPARE(window->form()->searchLineEdit->styleSheet(), QString());
    QTest::qWait(200);
    QCOMPARE(count("clientdblist"), lists);
}

void TestClientDatabaseListViewer::searchByNicknameAndBack()
{
    ClientDatabaseListViewer* window = open();
    QVERIFY(window != nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(window->model()->rowCount(), 10, liveview::kLiveWaitMs);
    // Matches inside the nickname and not only at its start. The 11 hits are more than one page of
    // ten, so the search result is not cut to the list's page size.
    window->form()->searchLineEdit->setText(QStringLiteral("ine 1"));
    const int finds = count("clientdbfind");
    QTest::keyClick(window->form()->searchLineEdit, Qt::Key_Return);
    const auto find = m_live->waitCommand("clientdbfind", finds + 1);
    QVERIFY(find.has_value());
    QCOMPARE(find->get("pattern").value_or(""), std::string("%ine 1%"));
    // The flag for searching by identifier must be absent here;
    // droppedClientSearchesByIdentifier() checks that it is sent when the other search mode is
    // chosen.
    QVERIFY(!find->has("-uid"));
    QVERIFY(find->has("-details"));
    QVERIFY(window->isSearching());
    // Blocked for a second against repeated Enter; the columns of the list go.
    QVERIFY(!window->form()->searchLineEdit->isEnabled());
    QVERIFY(!window->form()->searchGoButton->isEnabled());
    // Columns 2 and 6 are the creation time and the description, which a search result leaves
    // empty, as the cells below show.
    QVERIFY(window->form()->clientsTableView->isColumnHidden(2));
    QVERIFY(window->form()->clientsTableView->isColumnHidden(6));
    // "Offline 1" and "Offline 10" to "Offline 19".
    QTRY_COMPARE_WITH_TIMEOUT(window->model()->rowCount(), 11, liveview::kLiveWaitMs);
    const int row = rowOfNickname(QStringLiteral("Offline 12"));
    QVERIFY(row >= 0);
    QCOMPARE(cell(row, 2), QString());  // no creation time in a search result
    QCOMPARE(cell(row, 6), QString());
    QTRY_VERIFY_WITH_TIMEOUT(window->form()->searchLineEdit->isEnabled(), liveview::kLiveWaitMs);
    QVERIFY(window->form()->searchGoButton->isEnabled());
    // Longer than the one second after which the controls come back, so a "More" button wrongly
    // enabled by that timer would show here.
    QTest::qWait(1300);
    QVERIFY(!window->form()->moreClientsButton->isEnabled());  // stays off while searching
    // Clearing goes back to the list from its first entry.
    const int lists = count("clientdblist");
    window->form()->searchClearButton->click();
    // Exactly one new request, starting again at 0 although a page had been loaded before the
    // search.
    QTRY_COMPARE_WITH_TIMEOUT(count("clientdblist"), lists + 1, liveview::kLiveWaitMs);
    QCOMPARE(m_live->commands("clientdblist").last().get("start").value_or(""), std::string("0"));
    QVERIFY(!window->isSearching());
    QVERIFY(!window->form()->clientsTableView->isColumnHidden(2));
    QVERIFY(!window->form()->clientsTableView->isColumnHidden(6));
    QTRY_COMPARE_WITH_TIMEOUT(window->model()->rowCount(), 10, liveview::kLiveWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(window->form()->moreClientsButton->isEnabled(), liveview::kLiveWaitMs);
}

void TestClientDatabaseListViewer::droppedClientSearchesByIdentifier()
{
    ClientDatabaseListViewer* window = open();
    QVERIFY(window != nullptr);
    QCOMPARE(window->form()->searchByComboBox->currentIndex(), 0);
    const int finds = count("clientdbfind");
    // Emits the line edit's signal by hand in place of a real drag, so only the window's reaction
    // is under test.
    emit window->form()->searchLineEdit->addDroppedClient(QStringLiteral("offline7uid="));
    const auto find = m_live->waitCommand("clientdbfind", finds + 1);
    QVERIFY(find.has_value());
    QCOMPARE(window->form()->searchByComboBox->currentIndex(), 1);
    // The pattern is open at both ends but still finds one entry: "offline17uid=" does not contain
    // "offline7uid=", because the 1 stands in between.
    QCOMPARE(find->get("pattern").value_or(""), std::string("%offline7uid=%"));
    QVERIFY(find->has("-uid"));
    QTRY_COMPARE_WITH_TIMEOUT(window->model()->rowCount(), 1, liveview::kLiveWaitMs);
    QCOMPARE(cell(0, 0), QStringLiteral("Offline 7"));
}

void TestClientDatabaseListViewer::searchWithoutMatch()
{
    ClientDatabaseListViewer* window = open();
    QVERIFY(window != nullptr);
    window->form()->searchLineEdit->setText(QStringLiteral("nobody here"));
    window->form()->searchGoButton->click();
    QTRY_VERIFY_WITH_TIMEOUT(window->form()->infoLabel->isVisible(), liveview::kLiveWaitMs);
    QCOMPARE(window->form()->infoLabel->text(), QStringLiteral("No clients found"));
    QCOMPARE(window->form()->infoLabel->styleSheet(), QStringLiteral("color:red;"));
    // The rows of the list shown before are gone too, so the notice does not stand beside old
    // entries.
    QCOMPARE(window->model()->rowCount(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(window->cursor().shape() != Qt::BusyCursor, liveview::kLiveWaitMs);
    QTest::qWait(200);
    QVERIFY(!chatMentions(QStringLiteral("empty")));
    // A search the server refuses is its tab's to report; the cursor comes back.
    m_live->server->setRefuseDatabaseFind(true);
    const int finds = count("clientdbfind");
    window->form()->searchLineEdit->setText(QStringLiteral("Offline"));
    // The previous search blocks the button for a second, and a click on it before then would send
    // nothing.
    QTRY_VERIFY_WITH_TIMEOUT(window->form()->searchGoButton->isEnabled(), liveview::kLiveWaitMs);
    window->form()->searchGoButton->click();
    QTRY_COMPARE_WITH_TIMEOUT(count("clientdbfind"), finds + 1, liveview::kLiveWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(window->cursor().shape() != Qt::BusyCursor, liveview::kLiveWaitMs);
    QCOMPARE(window->model()->rowCount(), 0);
    // The server is shared by the cases, so the refusal has to be switched off again before the
    // next search.
    m_live->server->setRefuseDatabaseFind(false);
}

void TestClientDatabaseListViewer::contextMenuByRights()
{
    ClientDatabaseListViewer* window = open();
    QVERIFY(window != nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(window->model()->rowCount(), 10, liveview::kLiveWaitMs);
    selectRows({0});
    // The menu is built but not opened, so no event loop runs. The caller owns it.
    std::unique_ptr<QMenu> menu(window->buildContextMenu());
    QCOMPARE(menuTexts(menu.get()),
             (QStringList{"Copy Nickname to clipboard", "Copy Unique ID to clipboard", "Copy Last IP to clipboard", "-",
                          "Ban client", "Delete avatar", "Delete client(s)"}));
    QVERIFY(menuAction(menu.get(), QStringLiteral("Ban client"))->isEnabled());
    QVERIFY(menuAction(menu.get(), QStringLiteral("Delete avatar"))->isEnabled());
    // A ban time of 0, no avatar right: both off; the delete is the server's.
    struct Row {
        int banTime;
        int avatar;
        bool ban;
        bool avatarOn;
    };
    // Together with the -1 set by init() this shows that -1 and a positive limit such as 60 allow
    // the ban, while 0 and -2 do not. The avatar right varies apart from it, so neither entry can
    // follow the other.
    for (const Row& r : {Row{0, 0, false, false}, Row{-2, 1, false, true}, Row{60, 0, true, false}}) {
        rights()->rights = {{QStringLiteral("i_client_ban_max_bantime"), r.banTime},
                            {QStringLiteral("b_client_avatar_delete_other"), r.avatar}};
        // The rights are read while the menu is built, so each change needs a new menu. reset()
        // deletes the previous one.
        menu.reset(window->buildContextMenu());
        QCOMPARE(menuAction(menu.get(), QStringLiteral("Ban client"))->isEnabled(), r.ban);
        QCOMPARE(menuAction(menu.get(), QStringLiteral("Delete avatar"))->isEnabled(), r.avatarOn);
        QVERIFY(menuAction(menu.get(), QStringLiteral("Delete client(s)"))->isEnabled());
    }
    // Two rows: only the delete.
    selectRows({0, 1});
    menu.reset(window->buildContextMenu());
    QCOMPARE(menuTexts(menu.get()), QStringList{QStringLiteral("Delete client(s)")});
    // The avatar of the current row's identity goes through the tool windows.
    selectRows({rowOfNickname(QStringLiteral("Offline 2"))});
    window->onDeleteAvatar();
    // The recorder is called directly, without a trip to the server, so there is nothing to wait
    // for.
    QCOMPARE(m_avatars->halted, QStringList{QStringLiteral("%1 offline2uid=").arg(m_live->handler())});
}

void TestClientDatabaseListViewer::copyActions()
{
    ClientDatabaseListViewer* window = open();
    QVERIFY(window != nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(window->model()->rowCount(), 10, liveview::kLiveWaitMs);
    const int row = rowOfNickname(QStringLiteral("Offline 4"));
    QVERIFY(row >= 0);
    selectRows({row});
    QClipboard* clipboard = QGuiApplication::clipboard();
    // The clipboard holds only the last text, so each copy is checked before the next one replaces
    // it.
    window->onCopyClientNameToClipboard();
    QCOMPARE(clipboard->text(), QStringLiteral("Offline 4"));
    window->onCopyUidToClipboard();
    QCOMPARE(clipboard->text(), QStringLiteral("offline4uid="));
    window->onCopyLastIPToClipboard();
    QCOMPARE(clipboard->text(), QStringLiteral("10.0.0.4"));
}

void TestClientDatabaseListViewer::deleteOfflineEntry()
{
    ClientDatabaseListViewer* window = open();
    QVERIFY(window != nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(window->model()->rowCount(), 10, liveview::kLiveWaitMs);
    const int row = rowOfNickname(QStringLiteral("Offline 5"));
    QVERIFY(row >= 0);
    // Read before the deletion, because the row is gone by the time the identifier is compared
    // with the one that was sent.
    const uint64 id = window->proxyModel()->index(row, 0).data(Qt::UserRole + 1).toULongLong();
    selectRows({row});
    const int deletesBefore = count("clientdbdelete");
    // "No" sends nothing.
    m_questions->questionAnswers = {QMessageBox::No};
    window->onDeleteClient();
    // The recorded form is the kind of box, its title and its text, joined by bars.
    QCOMPARE(m_questions->asked,
             QStringList{QStringLiteral("question|Confirmation|Permanently delete <strong>Offline 5</strong>?<br>This "
                                        "operation cannot be undone.")});
    QTest::qWait(200);
    const int deletes = count("clientdbdelete");
    QCOMPARE(deletes, deletesBefore);
    // The Delete key asks the same; "Yes" removes it on the server and here.
    m_questions->questionAnswers = {QMessageBox::Yes};
    // The key goes to the window itself and not to the table, so the shortcut must work there.
    QTest::keyClick(window, Qt::Key_Delete);
    const auto sent = m_live->waitCommand("clientdbdelete", deletes + 1);
    QVERIFY(sent.has_value());
    QCOMPARE(sent->get("cldbid").value_or(""), std::to_string(id));
    // Only the deleted row goes, 10 to 9. The window does not load another entry to fill the page.
    QTRY_COMPARE_WITH_TIMEOUT(window->model()->rowCount(), 9, liveview::kLiveWaitMs);
    QCOMPARE(rowOfNickname(QStringLiteral("Offline 5")), -1);
    QCOMPARE(window->form()->infoLabel->text(), QStringLiteral("Client deleted"));
    QCOMPARE(window->form()->infoLabel->styleSheet(), QString());
    const auto db = m_live->server->databaseClients();
    // Asks the server's own data as well, so a row that was only taken out of the view would not
    // pass.
    QVERIFY(std::none_of(db.begin(), db.end(), [&](const auto& c) { return c.dbid == id; }));
}

void TestClientDatabaseListViewer::deleteOnlineEntryKeepsRow()
{
    ClientDatabaseListViewer* window = open();
    QVERIFY(window != nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(window->model()->rowCount(), 10, liveview::kLiveWaitMs);
    // The own client is on the server.
    const int row = rowOfNickname(QStringLiteral("Chat Tester"));
    QVERIFY(row >= 0);
    selectRows({row});
    m_questions->questionAnswers = {QMessageBox::Yes};
    window->onDeleteClient();
    QTRY_COMPARE_WITH_TIMEOUT(window->form()->infoLabel->text(),
                              QStringLiteral("This client is currently online and cannot be deleted."), liveview::kLiveWaitMs);
    QCOMPARE(window->form()->infoLabel->styleSheet(), QStringLiteral("color:red;"));
    // The server refused, so the row has to stay. A window that removed rows before the answer
    // came would show nine.
    QCOMPARE(window->model()->rowCount(), 10);
    QVERIFY(rowOfNickname(QStringLiteral("Chat Tester")) >= 0);
    QTest::qWait(200);
    QVERIFY(!chatMentions(QStringLiteral("online")));  // handled here, not reported again
    QCOMPARE(static_cast<int>(m_live->server->databaseClients().size()), kTotal);
}

void TestClientDatabaseListViewer::deleteTwoAsksOnce()
{
    ClientDatabaseListViewer* window = open();
    QVERIFY(window != nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(window->model()->rowCount(), 10, liveview::kLiveWaitMs);
    const int a = rowOfNickname(QStringLiteral("Offline 0"));
    const int b = rowOfNickname(QStringLiteral("Offline 1"));
    QVERIFY(a >= 0 && b >= 0);
    // Selecting does not change the order of the rows, so both positions found before are still
    // valid here.
    selectRows({a, b});
    const int deletes = count("clientdbdelete");
    m_questions->questionAnswers = {QMessageBox::Yes};
    window->onDeleteClient();
    QCOMPARE(m_questions->asked,
             QStringList{QStringLiteral("question|Confirmation|Permanently delete <strong>all selected clients</strong>?"
                                        "<br>This operation cannot be undone.")});
    // One question but two commands, one for each selected entry.
    QVERIFY(m_live->waitCommand("clientdbdelete", deletes + 2).has_value());
    QTRY_COMPARE_WITH_TIMEOUT(window->model()->rowCount(), 8, liveview::kLiveWaitMs);
    // Two of the 25 entries are gone on the server, which agrees with the fall from ten rows to
    // eight.
    QCOMPARE(static_cast<int>(m_live->server->databaseClients().size()), kTotal - 2);
    // Nothing selected: no question.
    window->form()->clientsTableView->clearSelection();
    m_questions->asked.clear();
    window->onDeleteClient();
    QVERIFY(m_questions->asked.isEmpty());
}

// The server's error text of a refused delete is shown as plain text,
// whatever it holds: markup, a direction override, bytes that are no UTF-8,
// or nearly the 1 MiB a command can carry (cut, so that the window keeps a
// size it can be drawn at).
void TestClientDatabaseListViewer::refusedDeleteHostileServerText_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("markup") << QByteArray("<img src=/etc/passwd><b>x</b>");
    // The literal is split because a hex escape takes in every hex digit that follows. Without the
    // split, "def" would be read as part of the escape.
    QTest::newRow("direction override") << QByteArray("abc\xe2\x80\xae" "def");
    QTest::newRow("invalid UTF-8") << QByteArray("bad\xff\xfe\xc3");
    // 1048576 - 4096 = 1044480 characters, which leaves room for the rest of the command.
    QTest::newRow("near 1 MiB") << QByteArray((1 << 20) - 4096, 'm');
}

void TestClientDatabaseListViewer::refusedDeleteHostileServerText()
{
    QFETCH(QByteArray, message);
    ClientDatabaseListViewer* window = open();
    QVERIFY(window != nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(window->model()->rowCount(), 10, liveview::kLiveWaitMs);
    const int row = rowOfNickname(QStringLiteral("Offline 6"));
    QVERIFY(row >= 0);
    selectRows({row});
    // Makes the server answer the next delete with this error and text, although the rights would
    // allow it.
    m_live->server->failNext("clientdbdelete", 0x0a08, message.toStdString());
    m_questions->questionAnswers = {QMessageBox::Yes};
    window->onDeleteClient();
    QTRY_VERIFY_WITH_TIMEOUT(window->form()->infoLabel->isVisible(), liveview::kLiveWaitMs);
    QCOMPARE(window->form()->infoLabel->textFormat(), Qt::PlainText);
    // Decodes in the same way as the display is expected to, with bytes that are not valid UTF-8
    // turned into replacement characters.
    const QString full = QString::fromUtf8(message);
    // A longer text is cut to the limit and gets one ellipsis, so what is shown is one character
    // longer than the limit.
    const QString shown = full.size() <= ClientDatabaseListViewer::kInfoTextLimit
                              ? full
                              : full.left(ClientDatabaseListViewer::kInfoTextLimit) + QChar(0x2026);
    QCOMPARE(window->form()->infoLabel->text(), shown);
    QVERIFY(window->form()->infoLabel->sizeHint().width() < 4000);
    // Paints at once, so a label that cannot be drawn shows up in this case and not at some later
    // time.
    window->repaint();
    QVERIFY(rowOfNickname(QStringLiteral("Offline 6")) >= 0);
}

void TestClientDatabaseListViewer::refusedDeleteShowsServerTextPlain()
{
    // Keeps the right to list but not the right to delete, so the refusal comes from the server's
    // real permission check and not from a prepared error.
    QVERIFY(m_live->server->setRights(0, {{"b_virtualserver_client_dblist", 1}}));
    ClientDatabaseListViewer* window = open();
    QVERIFY(window != nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(window->model()->rowCount(), 10, liveview::kLiveWaitMs);
    const int row = rowOfNickname(QStringLiteral("Offline 6"));
    QVERIFY(row >= 0);
    selectRows({row});
    m_questions->questionAnswers = {QMessageBox::Yes};
    window->onDeleteClient();
    QTRY_VERIFY_WITH_TIMEOUT(window->form()->infoLabel->isVisible(), liveview::kLiveWaitMs);
    QVERIFY(window->form()->infoLabel->text().contains(QStringLiteral("insufficient")));
    QCOMPARE(window->form()->infoLabel->styleSheet(), QStringLiteral("color:red;"));
    QCOMPARE(window->form()->infoLabel->textFormat(), Qt::PlainText);
    QVERIFY(rowOfNickname(QStringLiteral("Offline 6")) >= 0);
    QTest::qWait(200);
    QVERIFY(!chatMentions(QStringLiteral("insufficient")));
    // Without the list right the first page is refused; the cursor comes back.
    window->close();
    QTRY_VERIFY(m_window.isNull());
    // With no rights left, even the first page is refused. init() grants them again before the
    // next case.
    QVERIFY(m_live->server->setRights(0, {}));
    const int lists = count("clientdblist");
    m_window = ClientDatabaseListViewer::showClientDatabaseList(view());
    QTRY_COMPARE_WITH_TIMEOUT(count("clientdblist"), lists + 1, liveview::kLiveWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(m_window->cursor().shape() != Qt::BusyCursor, liveview::kLiveWaitMs);
    QCOMPARE(m_window->model()->rowCount(), 0);
    // "More" becomes usable after a refused page too, so the list can be asked for again without
    // reopening the window.
    QTRY_VERIFY_WITH_TIMEOUT(m_window->form()->moreClientsButton->isEnabled(), liveview::kLiveWaitMs);
}

void TestClientDatabaseListViewer::sortingByTimeAndCaseIsKept()
{
    ClientDatabaseListViewer* window = open();
    QVERIFY(window != nullptr);
    // Needs all 25 entries, since the comparisons below name entries that are not on the first
    // page.
    QVERIFY(loadAll());
    QHeaderView* header = window->form()->clientsTableView->horizontalHeader();
    // By creation time, not by its text (the dates are forty days apart).
    window->form()->clientsTableView->sortByColumn(2, Qt::DescendingOrder);
    QList<quint64> created;
    for (int r = 0; r < kTotal; ++r) created << window->proxyModel()->index(r, 2).data(Qt::UserRole).toULongLong();
    // Reading backwards turns the descending order into an ascending one, which is the order
    // is_sorted() checks for.
    QVERIFY(std::is_sorted(created.rbegin(), created.rend()));
    QVERIFY(rowOfNickname(QStringLiteral("Offline 21")) < rowOfNickname(QStringLiteral("Offline 20")));
    // Entry 10 was created forty days after entry 9, so it comes first when the newest is on top.
    // An order by text would not give this reliably.
    QVERIFY(rowOfNickname(QStringLiteral("Offline 10")) < rowOfNickname(QStringLiteral("Offline 9")));
    window->form()->clientsTableView->sortByColumn(3, Qt::AscendingOrder);
    QList<quint64> last;
    for (int r = 0; r < kTotal; ++r) last << window->proxyModel()->index(r, 3).data(Qt::UserRole).toULongLong();
    QVERIFY(std::is_sorted(last.begin(), last.end()));
    // Nicknames ignore case.
    window->form()->clientsTableView->sortByColumn(0, Qt::AscendingOrder);
    QStringList names;
    for (int r = 0; r < kTotal; ++r) names << cell(r, 0);
    QStringList sorted = names;
    // Sorts a copy by the expected rule. Two names that differ only in case would leave the
    // expected order open, and the entries used here have none.
    std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    QCOMPARE(names, sorted);
    // The chosen column and order come back with the next window.
    window->form()->clientsTableView->sortByColumn(4, Qt::DescendingOrder);
    window->close();
    QTRY_VERIFY(m_window.isNull());
    // Read after the window is gone, by which time the sort settings have been written.
    QCOMPARE(SettingsDatabase::instance()->getValue(QStringLiteral("Misc"), QStringLiteral("ClientListSortCol")).toInt(), 4);
    // 1 is the value of Qt::DescendingOrder.
    QCOMPARE(SettingsDatabase::instance()->getValue(QStringLiteral("Misc"), QStringLiteral("ClientListSortOrder")).toInt(),
             1);
    window = open();
    QVERIFY(window != nullptr);
    // The earlier header was deleted together with the closed window, so the pointer has to be
    // fetched again.
    header = window->form()->clientsTableView->horizontalHeader();
    QCOMPARE(header->sortIndicatorSection(), 4);
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
    QTRY_COMPARE_WITH_TIMEOUT(window->model()->rowCount(), 10, liveview::kLiveWaitMs);
    QVERIFY(window->proxyModel()->index(0, 4).data().toULongLong() >=
            window->proxyModel()->index(9, 4).data().toULongLong());
}

void TestClientDatabaseListViewer::storedSortOutOfRangeFallsBack()
{
    // Column 99 is beyond the seven that exist, and 7 is neither of Qt's two sort orders. Both
    // fall back to the first column ascending instead of reaching the header.
    SettingsDatabase::instance()->setValue(QStringLiteral("Misc"), QStringLiteral("ClientListSortCol"), 99);
    SettingsDatabase::instance()->setValue(QStringLiteral("Misc"), QStringLiteral("ClientListSortOrder"), 7);
    ClientDatabaseListViewer* window = open();
    QVERIFY(window != nullptr);
    const QHeaderView* header = window->form()->clientsTableView->horizontalHeader();
    QCOMPARE(header->sortIndicatorSection(), 0);
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
    QTRY_COMPARE_WITH_TIMEOUT(window->model()->rowCount(), 10, liveview::kLiveWaitMs);
}

void TestClientDatabaseListViewer::hostileRows()
{
    // Only these and the clients on the server, all on the first page.
    removeScripted();
    // The new rows may only be added once the old ones are gone, otherwise they might not fit on
    // the first page with the three connected clients.
    QTRY_VERIFY_WITH_TIMEOUT(m_live->server->databaseClients().size() == kTotal - kOffline, liveview::kLiveWaitMs);
    struct Hostile {
        std::string nick, uid, ip, description;
        uint64_t created;
    };
    const std::vector<Hostile> rows{
        {"<img src=/etc/passwd>", "markupuid=", "<b>1.1.1.1</b>", "<a href=x>link</a>", 1},
        {"\xE2\x80\xAEtxet", "rtluid=", "::1", "\xE2\x80\xAE", (1ull << 32) + 7},
    };
    for (const Hostile& h : rows) {
        vmx::loopback::DatabaseClient c;
        c.nickname = h.nick;
        c.uid = h.uid;
        c.lastIp = h.ip;
        c.description = h.description;
        // For the second row this is 2^32 + 7, of which only the 7 counts for the date.
        c.created = h.created;
        m_scripted.push_back(m_live->server->addDatabaseEntry(c));
    }
    ClientDatabaseListViewer* window = open();
    QVERIFY(window != nullptr);
    // Three connected clients and the two rows added here.
    QTRY_COMPARE_WITH_TIMEOUT(window->model()->rowCount(), 5, liveview::kLiveWaitMs);
    int row = rowOfNickname(QStringLiteral("<img src=/etc/passwd>"));
    QVERIFY(row >= 0);
    QCOMPARE(cell(row, 5), QStringLiteral("<b>1.1.1.1</b>"));
    QCOMPARE(cell(row, 6), QStringLiteral("<a href=x>link</a>"));
    row = rowOfNickname(QString::fromUtf8("\xE2\x80\xAEtxet"));
    QVERIFY(row >= 0);
    // Beyond 32 bits: the low 32 bits of a date.
    QCOMPARE(cell(row, 2), ClientDatabaseListModel::timeText(7));
    // Deleting the markup entry asks with the name escaped.
    selectRows({rowOfNickname(QStringLiteral("<img src=/etc/passwd>"))});
    // "No" keeps the entry, as only the text of the question matters here.
    m_questions->questionAnswers = {QMessageBox::No};
    window->onDeleteClient();
    QCOMPARE(m_questions->asked.size(), 1);
    // The question is rich text, so the angle brackets of the name must arrive as entities. The
    // table cells above show the same name unescaped.
    QVERIFY(m_questions->asked.first().contains(QStringLiteral("<strong>&lt;img src=/etc/passwd&gt;</strong>")));
    // Drag records carry the text as it is.
    std::unique_ptr<QMimeData> mime(window->model()->mimeData({window->proxyModel()->mapToSource(
        window->proxyModel()->index(rowOfNickname(QStringLiteral("<img src=/etc/passwd>")), 0))}));
    // The record is read back from the row that the proxy index was mapped to, because the source
    // model accepts only its own indexes.
    QDataStream in(mime->data(QStringLiteral("vmx/clientUIDList")));
    in.setVersion(QDataStream::Qt_4_8);
    qint64 id = -1;
    QString name, uid;
    in >> id >> name >> uid;
    QCOMPARE(id, 0);
    QCOMPARE(name, QStringLiteral("<img src=/etc/passwd>"));
    QCOMPARE(uid, QStringLiteral("markupuid="));
}

void TestClientDatabaseListViewer::unreadablePageKeepsWindowUsable()
{
    // A record the library cannot read drops the whole page: no rows and no
    // finished notice, only the server's answer.
    removeScripted();
    QTRY_VERIFY_WITH_TIMEOUT(m_live->server->databaseClients().size() == kTotal - kOffline, liveview::kLiveWaitMs);
    vmx::loopback::DatabaseClient c;
    // The bytes FF and FE never occur in UTF-8, and the C3 used as description starts a sequence
    // that does not go on.
    c.nickname = "bad\xff\xfe";
    c.uid = "badutf8uid=";
    c.description = "\xc3";
    m_scripted.push_back(m_live->server->addDatabaseEntry(c));
    vmx::loopback::DatabaseClient huge;
    huge.nickname = "Huge";
    huge.uid = "hugeuid=";
    // A description of 1048576 characters, so that one page holds both an unreadable text and a
    // very long one.
    huge.description = std::string(1 << 20, 'x');
    m_scripted.push_back(m_live->server->addDatabaseEntry(huge));
    const int lists = count("clientdblist");
    m_window = ClientDatabaseListViewer::showClientDatabaseList(view());
    QTRY_COMPARE_WITH_TIMEOUT(count("clientdblist"), lists + 1, liveview::kLiveWaitMs);
    // No row count is expected, only that the window comes out of its waiting state and offers
    // "More" again.
    QTRY_VERIFY_WITH_TIMEOUT(m_window->cursor().shape() != Qt::BusyCursor, liveview::kLiveWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(m_window->form()->moreClientsButton->isEnabled(), liveview::kLiveWaitMs);
    // Whatever the library made of it, nothing but text is shown.
    for (int r = 0; r < m_window->proxyModel()->rowCount(); ++r) {
        QVERIFY(!cell(r, 0).isNull());
        // If the long entry does arrive, its description must be whole: the cut made for the info
        // label does not apply to cells.
        if (cell(r, 0) == QStringLiteral("Huge")) QCOMPARE(cell(r, 6).size(), qsizetype(1 << 20));
    }
}

void TestClientDatabaseListViewer::connectionLossCloses()
{
    ClientDatabaseListViewer* window = open();
    QVERIFY(window != nullptr);
    QPointer<ClientDatabaseListViewer> guard(window);
    // Emits the view's signal by hand, so the window reacts while the real connection stays up for
    // the next case.
    emit view()->connectionLost(m_live->handler());
    QTRY_VERIFY(guard.isNull());
    // The lookup by connection must forget the window too, or a later call could be handed a
    // deleted one.
    QVERIFY(ClientDatabaseListViewer::instance(m_live->handler()) == nullptr);
}

// The seen crash: the Delete key opens the real "Confirmation" box, the
// server kicks the client, and at the lost connection the window closes
// itself inside the box's loop. The program lives on, the window is gone,
// nothing is deleted, and the refusal is quiet.
void TestClientDatabaseListViewer::connectionLostWhileDeleteQuestionIsOpen()
{
    // This raw pointer is no longer valid once the window has closed itself, so the checks at the
    // end use only the guard.
    ClientDatabaseListViewer* window = open();
    QVERIFY(window != nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(window->model()->rowCount(), 10, liveview::kLiveWaitMs);
    const int row = rowOfNickname(QStringLiteral("Offline 3"));
    QVERIFY(row >= 0);
    selectRows({row});
    const int deletesBefore = count("clientdbdelete");
    QPointer<ClientDatabaseListViewer> guard(window);
    // Watches the view's own signal, to prove that the connection was really lost and the window
    // did not close for another reason.
    QSignalSpy lost(view(), &ServerView::connectionLost);
    QStringList loud;
    // Collects messages up to and including the error level. The observer refers to a local list,
    // so it has to be removed before this function returns.
    uilog::setObserverForTesting([&loud](int level, const QString& text, const QString&) {
        if (level <= LogLevel_ERROR) loud << text;
    });
    // Takes away the prepared answers, so the real message box opens and runs its own event loop.
    DialogPrompts::setCurrent(nullptr);
    // Set up before the key is pressed, because the key call does not return while the box is
    // open. The action runs inside the box's loop and removes the client from there.
    ModalWatch watch(ModalWatch::childOf(window), [this](QWidget*) {
        QVERIFY(m_live->server->removeClient(0, 5, "for a test"));
    });
    // Returns only after the box's loop has ended, by which time the window behind it may already
    // be deleted.
    QTest::keyClick(window, Qt::Key_Delete);
    // The question handler and the observer are put back before any check, since a failed QVERIFY
    // leaves the function at once.
    DialogPrompts::setCurrent(m_questions.get());
    uilog::setObserverForTesting({});
    QVERIFY(watch.fired());
    QCOMPARE(watch.shownClass(), "QMessageBox");
    QVERIFY(lost.count() >= 1);
    QVERIFY(guard.isNull());
    QVERIFY(ClientDatabaseListViewer::instance(m_live->handler()) == nullptr);
    // The lost question must count as a refusal, so the command log has not grown.
    QCOMPARE(count("clientdbdelete"), deletesBefore);
    // A failure prints the collected messages, one to a line.
    QVERIFY2(loud.isEmpty(), qPrintable(loud.join(QLatin1Char('\n'))));
}

// Supplies main() with the application object. The moc file is included after it because the class
// with Q_OBJECT is declared in a source file and not in a header.
QTEST_MAIN(TestClientDatabaseListViewer)
#include "tst_clientdatabaselistviewer.moc"
