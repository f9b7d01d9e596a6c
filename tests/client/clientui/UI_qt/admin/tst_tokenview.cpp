// The privilege key windows on a real server view logged in to the loopback
// server through the real library: listing (empty, without the right, one
// request at a time), creating keys of both types with the values Create
// was clicked with, deleting (a refused delete keeps its row), the
// invitation mode's description and hostile list records.

#include <QAbstractItemModelTester>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStandardItemModel>
#include <QtTest>

#include "admin/tokenview.h"
#include "banfixture.h"
#include "liveviewfixture.h"
#include "ui_tokenadd.h"
#include "ui_tokenview.h"
#include "widgets/improvedtreeview.h"

namespace {

// Answers permission queries from its public fields, which the tests fill directly. Writing a
// field notifies nobody; setRights() replaces the rights and then emits the view's signal.
class KeyRights : public SvPermissionsManager {
public:
    using SvPermissionsManager::SvPermissionsManager;
    // A name missing from the map gives 0 and sets known to false. With the list right removed in
    // withoutListRight(), a query for it takes this path, while the add and delete rights still
    // give 1.
    int getNeededPermission(const QString& name, bool* known = nullptr) const override
    {
        if (known != nullptr) *known = rights.contains(name);
        return rights.value(name, 0);
    }
    // True even when the map is empty, so a missing entry reads as a right not held and not as
    // permissions still on their way.
    bool hasNeededPermissions() const override { return true; }
    QList<SvGroup> getServerGroups() const override { return server; }
    QList<SvGroup> getChannelGroups() const override { return channel; }
    uint64 defaultServerGroup() const override { return defaultServer; }
    uint64 defaultChannelGroup() const override { return defaultChannel; }
    // The fallback text carries the id: 12345 gives "Unknown (12345)", which hostileRecords()
    // expects in the group column.
    QString getServerGroupName(uint64 id) const override
    {
        for (const SvGroup& g : server)
            if (g.id == id) return g.name;
        return QStringLiteral("Unknown (%1)").arg(id);
    }
    // Searches the channel list only, as ids are looked up per kind: 7 is "Normal" among the
    // server groups but "Unknown (7)" here.
    QString getChannelGroupName(uint64 id) const override
    {
        for (const SvGroup& g : channel)
            if (g.id == id) return g.name;
        return QStringLiteral("Unknown (%1)").arg(id);
    }
    QHash<QString, int> rights;
    QList<SvGroup> server, channel;
    uint64 defaultServer = 0, defaultChannel = 0;
};

// Makes every permissions manager a KeyRights owned by the given parent. The cast in rights()
// depends on this.
class KeyRightsSeam : public SvPermissions {
public:
    SvPermissionsManager* makeManager(uint64, QObject* parent) override { return new KeyRights(parent); }
};

// With sortID left at 0 groups tie on the sort key and the id decides, so in init() Normal (7)
// comes before Guest (8), and Server Admin with 10 comes last despite its id 6.
SvGroup group(uint64 id, const QString& name, int type, int sortID = 0)
{
    SvGroup g;
    g.id = id;
    g.name = name;
    g.type = type;
    g.sortID = sortID;
    return g;
}

// Returns a new map on each call, so a test can remove a right from its copy without touching the
// others.
QHash<QString, int> allKeyRights()
{
    return {{QStringLiteral("b_virtualserver_token_list"), 1},
            {QStringLiteral("b_virtualserver_token_add"), 1},
            {QStringLiteral("b_virtualserver_token_delete"), 1}};
}

// The fixed time that TokenAdd::now returns, so the created column of a new key can be compared
// exactly.
constexpr qint64 kNow = 1700000000;

}  // namespace

// All tests share one login and one server. init() sets groups and local rights again before each
// test, and cleanup() closes the windows and empties the server's key list after it, so row counts
// start at zero. Command counts keep growing over the run and are compared with a count taken
// beforehand.
class TestTokenView : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<liveview::LiveView> m_live;
    // Exists before the live view, because it has to be installed before the login creates a
    // permissions manager.
    std::shared_ptr<KeyRightsSeam> m_rights = std::make_shared<KeyRightsSeam>();
    // The folder is deleted with this object, after cleanupTestCase() has already dropped the live
    // view.
    std::unique_ptr<QTemporaryDir> m_config;
    // Becomes null by itself when the window is deleted, which lets tests wait for the deletion
    // and cleanup() skip a window that is gone.
    QPointer<TokenView> m_window;

    ServerView* view() const { return m_live->view; }
    // An unchecked cast, valid only because initTestCase() installs KeyRightsSeam before
    // connecting.
    KeyRights* rights() const { return static_cast<KeyRights*>(view()->permissionsManager()); }
    // The values are stored before the signal goes out, since slots connected to it read them
    // during the emit.
    void setRights(const QHash<QString, int>& values)
    {
        rights()->rights = values;
        emit view()->clientNeededPermissionsChanged();
    }
    int listRequests() const { return m_live->commands("tokenlist").size(); }
    // Shows the key window and returns it once its first listing has ended, or null on a timeout,
    // so callers must check the result. The count is taken before showing because showing sends
    // the request. It waits for a request even without the list right, as withoutListRight() comes
    // through here too.
    TokenView* open()
    {
        const int before = listRequests();
        TokenView::showTokenView(view(), nullptr);
        m_window = TokenView::instance(m_live->handler());
        if (m_window.isNull() || !QTest::qWaitFor([&] { return listRequests() > before; }, 20000)) return nullptr;
        // Waiting runs the event loop, in which the window may be deleted, so the pointer is
        // tested before each use.
        if (!QTest::qWaitFor([&] { return m_window && !m_window->listPending(); }, 20000)) return nullptr;
        return m_window;
    }
    // A case-sensitive substring search: "empty" would not match a line that only has "Empty".
    bool chatMentions(const QString& text) const
    {
        for (const SvChat::Line& line : m_live->seams.chat->linesOf(m_live->handler()))
            if (line.text.contains(text)) return true;
        return false;
    }
    // An invalid index also gives an empty string, so a blank cell proves something only once the
    // row count is known.
    QString cell(int row, int column) const { return m_window->model()->index(row, column).data().toString(); }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase() { m_live.reset(); }

    void emptyListIsSilent();
    void reloadSendsOneRequestAtATime();
    void withoutListRight();
    void groupListsAndSetGroup();
    void createKeysOfBothTypes();
    void keyListedForTheValuesCreateSent();
    void deleteRemovesOnlyOnSuccess();
    void invitationModeDescription();
    void hostileRecords();
    void connectionLossClosesTheWindowOnly();
    void firstShowKeepsThePlace();
};

// The order matters: the settings database is dropped and the folder switched before instance()
// opens it again, so the run works in the temporary folder.
void TestTokenView::initTestCase()
{
    m_config = std::make_unique<QTemporaryDir>();
    SettingsDatabase::destroy();
    useConfigFolder(m_config->path());
    QVERIFY(SettingsDatabase::instance() != nullptr);
    liveview::Process::get();
    m_live = std::make_unique<liveview::LiveView>();
    // Set after the LiveView is built and before connect(), so that the manager made for the login
    // is a KeyRights.
    ServerViewSeams::current().permissions = m_rights;
    QVERIFY(m_live->connect());
    // Stays in place for the whole run, so each key created through the dialog gets the time kNow.
    TokenAdd::now = [] { return kNow; };
}

// The groups are out of order and include types 0 and 2, so sorting and filtering both show: the
// server box should hold 7, 8 and 6 only. The defaults are set again because
// groupListsAndSetGroup() changes one.
void TestTokenView::init()
{
    KeyRights* r = rights();
    r->server = {group(6, QStringLiteral("Server Admin"), 1, 10), group(1, QStringLiteral("Template"), 0),
                 group(2, QStringLiteral("Query"), 2), group(8, QStringLiteral("Guest"), 1),
                 group(7, QStringLiteral("Normal"), 1)};
    r->channel = {group(5, QStringLiteral("Channel Admin"), 1), group(9, QStringLiteral("Guest"), 1),
                  group(3, QStringLiteral("Channel Template"), 0)};
    r->defaultServer = 8;
    r->defaultChannel = 9;
    // Comes last so that whatever reacts to the signal already sees the new groups and defaults.
    setRights(allKeyRights());
}

// The add dialog goes before the key window because it may be that window's child. Closing deletes
// each of them later, from the event loop, hence the waits on guarded pointers.
void TestTokenView::cleanup()
{
    if (TokenAdd* add = TokenAdd::instance(m_live->handler())) {
        QPointer<TokenAdd> guard(add);
        add->close();
        QTRY_VERIFY(guard.isNull());
    }
    if (m_window) {
        m_window->close();
        QTRY_VERIFY(m_window.isNull());
    }
    // Keys are deleted through the library and not through the window, then the server is polled
    // until none is left; a leftover key would show up as an extra row in the next test.
    for (const auto& key : m_live->server->privilegeKeys())
        vmxclient_requestPrivilegeKeyDelete(m_live->handler(), key.token.c_str(), nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(m_live->server->privilegeKeys().empty(), 20000);
}

void TestTokenView::emptyListIsSilent()
{
    TokenView* window = open();
    QVERIFY(window != nullptr);
    // Stays attached for the rest of the test, so the model's signals and indexes are also checked
    // during the reload below.
    QAbstractItemModelTester tester(window->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(window->windowTitle(), QStringLiteral("Privilege Keys"));
    QCOMPARE(window->model()->rowCount(), 0);
    QCOMPARE(window->model()->columnCount(), 6);
    QCOMPARE(window->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Privilege Key"));
    QCOMPARE(window->model()->headerData(5, Qt::Horizontal).toString(), QStringLiteral("Description"));
    // An empty list leaves the placeholder blank; text appears there only when the list right is
    // missing.
    QVERIFY(window->form()->tokenTreeView->emptyText().isEmpty());
    // 0x0501 cleared the pending request: Reload asks again.
    const int before = listRequests();
    window->onReloadList();
    QVERIFY(QTest::qWaitFor([&] { return listRequests() == before + 1; }, 20000));
    QTRY_VERIFY_WITH_TIMEOUT(!window->listPending(), 20000);
    // Gives a late chat line time to arrive, as the next check is that there is none.
    QTest::qWait(200);
    QVERIFY(!chatMentions(QStringLiteral("empty")));
}

// Both clicks happen before control returns to the event loop, so the first request is still
// pending at the second click, which must send nothing. The final count is therefore one higher,
// not two.
void TestTokenView::reloadSendsOneRequestAtATime()
{
    TokenView* window = open();
    QVERIFY(window != nullptr);
    const int before = listRequests();
    window->form()->tokenReloadButton->click();
    window->form()->tokenReloadButton->click();
    QVERIFY(window->listPending());
    QTRY_VERIFY_WITH_TIMEOUT(!window->listPending(), 20000);
    QCOMPARE(listRequests(), before + 1);
}

// The server's rights and the local ones are separate and both have to change: the server's decide
// whether the request is refused, the local ones what the window shows. Only listing is taken
// away, so Add stays enabled while Reload does not.
void TestTokenView::withoutListRight()
{
    QHash<QString, int> noList = allKeyRights();
    noList.remove(QStringLiteral("b_virtualserver_token_list"));
    // The server refuses as well.
    QVERIFY(m_live->server->setRights(0, {{"b_virtualserver_token_add", 1}, {"b_virtualserver_token_delete", 1}}));
    setRights(noList);
    TokenView* window = open();
    QVERIFY(window != nullptr);
    QVERIFY(!window->canList());
    QCOMPARE(window->form()->tokenTreeView->emptyText(),
             QStringLiteral("You have insufficient client permissions to view the privilege key list."));
    QVERIFY(!window->form()->tokenReloadButton->isEnabled());
    QVERIFY(window->form()->tokenAddButton->isEnabled());
    QTest::qWait(300);
    QVERIFY(!chatMentions(QStringLiteral("insufficient")));
    // Gaining it clears the text and loads the list.
    QVERIFY(m_live->server->setRights(0, {{"b_virtualserver_token_list", 1},
                                           {"b_virtualserver_token_add", 1},
                                           {"b_virtualserver_token_delete", 1}}));
    // Counted before the rights change, because the signal itself makes the window send the
    // request. The checks right after it need no wait, since the window updates during the emit.
    const int before = listRequests();
    setRights(allKeyRights());
    QVERIFY(window->canList());
    QVERIFY(window->form()->tokenTreeView->emptyText().isEmpty());
    QVERIFY(window->form()->tokenReloadButton->isEnabled());
    QVERIFY(QTest::qWaitFor([&] { return listRequests() == before + 1; }, 20000));
}

// Runs on the dialog alone, without showing the key window, and follows how the type switch, the
// default group and setGroup() decide the current entry.
void TestTokenView::groupListsAndSetGroup()
{
    TokenAdd* add = TokenAdd::showTokenAdd(view(), nullptr, false);
    QVERIFY(add != nullptr);
    m_window = TokenView::instance(m_live->handler());
    QVERIFY(m_window != nullptr);
    QVERIFY(!m_window->isVisible());  // made for the dialog, not shown
    QCOMPARE(TokenAdd::showTokenAdd(view(), nullptr, true), add);  // the same dialog, its mode kept
    QVERIFY(!add->invitationMode());
    Ui::TokenAdd* f = add->form();
    // Regular server groups by sort key then id: Normal 7, Guest 8, Server Admin (sort 10).
    QCOMPARE(f->comboBoxId1->count(), 3);
    QCOMPARE(f->comboBoxId1->itemText(0), QStringLiteral("Normal"));
    QCOMPARE(f->comboBoxId1->itemText(1), QStringLiteral("Guest"));
    QCOMPARE(f->comboBoxId1->itemText(2), QStringLiteral("Server Admin"));
    QCOMPARE(f->comboBoxId1->currentText(), QStringLiteral("Guest"));  // the default group
    // A server group key has no channel, so the second box is empty and disabled.
    QVERIFY(!f->comboBoxId2->isEnabled() && f->comboBoxId2->count() == 0);
    // Channel groups: the channels in tree order with their paths.
    add->setGroup(false, 5);
    QCOMPARE(f->comboBoxType->currentIndex(), 1);
    QCOMPARE(f->comboBoxId1->currentText(), QStringLiteral("Channel Admin"));
    QVERIFY(f->comboBoxId2->isEnabled());
    QStringList paths;
    for (int i = 0; i < f->comboBoxId2->count(); ++i) paths << f->comboBoxId2->itemText(i);
    QCOMPARE(paths, (QStringList{"Default Channel", "Parent", "Parent/Child", "Other"}));
    // An unknown id after a type switch leaves the default group; without
    // a switch the selection stays.
    add->setGroup(false, 77);
    QCOMPARE(f->comboBoxId1->currentText(), QStringLiteral("Channel Admin"));
    add->setGroup(true, 77);
    QCOMPARE(f->comboBoxId1->currentText(), QStringLiteral("Guest"));
    // This Guest is channel group 9, not server group 8 from the check before. Each of these two
    // calls switches the type, and as 77 is unknown the default of the new type is selected.
    add->setGroup(false, 77);
    QCOMPARE(f->comboBoxId1->currentText(), QStringLiteral("Guest"));
    // A template default group: none current, Create sends group 0.
    rights()->defaultServer = 1;
    // Moves to the channel type first, so that the next call is a real switch and looks up the
    // default again. Group 1 has type 0 and is not in the box, which leaves index -1.
    add->setGroup(false, 5);
    add->setGroup(true, 77);
    QCOMPARE(f->comboBoxId1->currentIndex(), -1);
    const int adds = m_live->commands("tokenadd").size();
    f->tokenCreateButton->click();
    const auto sent = m_live->waitCommand("tokenadd", adds + 1);
    QVERIFY(sent.has_value());
    // A missing parameter would give an empty string and fail, so this proves that "0" was really
    // sent.
    QCOMPARE(sent->get("tokenid1").value_or(""), std::string("0"));
    QCOMPARE(sent->get("tokenid2").value_or(""), std::string("0"));
}

// Follows each key from the dialog to the server's stored record and back into the window's row,
// first without a reload and then with one.
void TestTokenView::createKeysOfBothTypes()
{
    TokenView* window = open();
    QVERIFY(window != nullptr);
    window->show();
    window->form()->tokenAddButton->click();
    TokenAdd* add = TokenAdd::instance(m_live->handler());
    QVERIFY(add != nullptr);
    Ui::TokenAdd* f = add->form();
    QVERIFY(!f->tokenCopyButton->isEnabled());
    // A server group key.
    f->comboBoxId1->setCurrentIndex(2);  // Server Admin
    f->tokenDescriptionLineEdit->setText(QStringLiteral("for Bob"));
    f->tokenCreateButton->click();
    // The row appears from the answer to the add alone; no reload is asked for.
    QTRY_VERIFY_WITH_TIMEOUT(window->model()->rowCount() == 1, 20000);
    QCOMPARE(m_live->server->privilegeKeys().size(), size_t(1));
    const auto stored = m_live->server->privilegeKeys().at(0);
    QCOMPARE(f->tokenLineEdit->text(), QString::fromStdString(stored.token));
    QVERIFY(f->tokenCopyButton->isEnabled());
    QCOMPARE(stored.type, 0);
    QCOMPARE(stored.id1, uint64(6));
    QCOMPARE(stored.description, std::string("for Bob"));
    QCOMPARE(cell(0, 0), QString::fromStdString(stored.token));
    QCOMPARE(cell(0, 1), QStringLiteral("server"));
    QCOMPARE(cell(0, 2), QStringLiteral("Server Admin"));
    QCOMPARE(cell(0, 3), QString());
    // Equal to the second because the dialog stamped the row with TokenAdd::now.
    QCOMPARE(cell(0, 4), TokenView::createdText(kNow));
    QCOMPARE(cell(0, 5), QStringLiteral("for Bob"));
    f->tokenCopyButton->click();
    QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromStdString(stored.token));
    // A channel group key in Parent/Child.
    f->comboBoxType->setCurrentIndex(1);
    f->comboBoxId1->setCurrentIndex(0);  // Channel Admin
    f->comboBoxId2->setCurrentIndex(2);  // Parent/Child
    f->tokenCreateButton->click();
    QTRY_VERIFY_WITH_TIMEOUT(window->model()->rowCount() == 2, 20000);
    QCOMPARE(cell(1, 1), QStringLiteral("channel"));
    QCOMPARE(cell(1, 2), QStringLiteral("Channel Admin"));
    QCOMPARE(cell(1, 3), QStringLiteral("Parent/Child"));
    // The path chosen in the box must reach the server as the id of the child channel.
    QCOMPARE(m_live->server->privilegeKeys().at(1).id2, uint64(liveview::kChild));
    // The server lists both the same way.
    window->onReloadList();
    // The count is already 2 before the reload, so the pending flag has to be checked with it.
    // Still 2 afterwards means the listing replaced the rows; appending would give 4.
    QTRY_VERIFY_WITH_TIMEOUT(!window->listPending() && window->model()->rowCount() == 2, 20000);
    QCOMPARE(cell(1, 3), QStringLiteral("Parent/Child"));
    // After a reload the time comes with the server's list and not from TokenAdd::now, so only a
    // value above zero is required.
    QCOMPARE(window->model()->index(1, 0).data(TokenView::CreatedRole).toULongLong() > 0, true);
}

// The dialog must remember the values of each request until its answer arrives, because the boxes
// can change in between.
void TestTokenView::keyListedForTheValuesCreateSent()
{
    TokenView* window = open();
    QVERIFY(window != nullptr);
    TokenAdd* add = TokenAdd::showTokenAdd(view(), nullptr, false);
    Ui::TokenAdd* f = add->form();
    f->comboBoxId1->setCurrentIndex(0);  // Normal
    f->tokenCreateButton->click();
    // Changed before the key arrives: the row still names what was asked for.
    f->comboBoxType->setCurrentIndex(1);
    QTRY_VERIFY_WITH_TIMEOUT(window->model()->rowCount() == 1, 20000);
    QCOMPARE(cell(0, 1), QStringLiteral("server"));
    QCOMPARE(cell(0, 2), QStringLiteral("Normal"));
    // A key this dialog did not ask for is not listed.
    emit view()->tokenAdd(QStringLiteral("stray"));
    QCOMPARE(window->model()->rowCount(), 1);
    QVERIFY(f->tokenLineEdit->text() != QStringLiteral("stray"));
    // A refused add lists nothing, and the next key belongs to the next request.
    m_live->server->failNext("tokenadd", 0x0a08, "insufficient client permissions");
    f->tokenCreateButton->click();
    f->comboBoxId1->setCurrentIndex(1);  // Guest
    f->tokenCreateButton->click();
    QTRY_VERIFY_WITH_TIMEOUT(window->model()->rowCount() == 2, 20000);
    // Leaves time for a wrong third row to turn up before counting again.
    QTest::qWait(300);
    QCOMPARE(window->model()->rowCount(), 2);
    QCOMPARE(cell(1, 1), QStringLiteral("channel"));
    QCOMPARE(cell(1, 2), QStringLiteral("Guest"));
}

// The keys are added straight through the library for server group 7 before the window opens, so
// the three rows can only come from the listing.
void TestTokenView::deleteRemovesOnlyOnSuccess()
{
    for (int i = 0; i < 3; ++i)
        QVERIFY(vmxclient_requestPrivilegeKeyAdd(m_live->handler(), 0, 7, 0, "k", nullptr) == 0);
    QTRY_VERIFY_WITH_TIMEOUT(m_live->server->privilegeKeys().size() == 3, 20000);
    TokenView* window = open();
    QVERIFY(window != nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(window->model()->rowCount() == 3, 20000);
    // Refused: the key still works, so its row stays.
    const int dels = m_live->commands("tokendelete").size();
    m_live->server->failNext("tokendelete", 0x0a08, "insufficient client permissions");
    window->form()->tokenTreeView->setCurrentIndex(window->model()->index(0, 0));
    window->onDelToken();
    QVERIFY(m_live->waitCommand("tokendelete", dels + 1).has_value());
    // Keeps the event loop running so that a row removed wrongly after the refusal would be
    // noticed.
    QTest::qWait(500);
    QCOMPARE(window->model()->rowCount(), 3);
    QCOMPARE(m_live->server->privilegeKeys().size(), size_t(3));
    // Three selected, Delete key: three requests, no question, rows go.
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    window->form()->tokenTreeView->selectAll();
    QTest::keyClick(window, Qt::Key_Delete);
    QTRY_VERIFY_WITH_TIMEOUT(window->model()->rowCount() == 0, 20000);
    // One refused request plus three from the selection makes four since dels was taken.
    QCOMPARE(m_live->commands("tokendelete").size(), dels + 4);
    QVERIFY(m_live->server->privilegeKeys().empty());
}

// The description follows the boxes: each selection change rebuilds it from the group name and the
// kind of group, with the channel path added for channel groups.
void TestTokenView::invitationModeDescription()
{
    TokenAdd* add = TokenAdd::showTokenAdd(view(), nullptr, true);
    QVERIFY(add != nullptr);
    QPointer<TokenAdd> guard(add);
    Ui::TokenAdd* f = add->form();
    f->comboBoxId1->setCurrentIndex(2);
    QCOMPARE(f->tokenDescriptionLineEdit->text(), QStringLiteral("Invitation: Server Admin [Server Group]"));
    f->comboBoxType->setCurrentIndex(1);
    f->comboBoxId1->setCurrentIndex(1);  // Guest
    f->comboBoxId2->setCurrentIndex(0);
    QCOMPARE(f->tokenDescriptionLineEdit->text(), QStringLiteral("Invitation: Guest [Channel Group] Default Channel"));
    // A successful add closes the dialog with the key in it.
    QSignalSpy finished(add, &QDialog::finished);
    f->tokenCreateButton->click();
    QVERIFY(finished.wait(20000));
    QCOMPARE(finished.at(0).at(0).toInt(), int(QDialog::Accepted));
    // The dialog deletes itself after closing, so add must not be used from here on.
    QTRY_VERIFY(guard.isNull());
}

// Calls the window's list slots directly with values a server could send: unknown types, groups
// and channels, the largest time and a very long description. Each record must still give one row.
void TestTokenView::hostileRecords()
{
    TokenView* window = open();
    QVERIFY(window != nullptr);
    // 1 << 20 is 1,048,576 characters.
    const QString huge(1 << 20, QLatin1Char('x'));
    window->onTokenList(QStringLiteral("k1"), 7, 6, 2, 5, QStringLiteral("<img src=/etc/passwd>\u202e"));
    window->onTokenList(QStringLiteral("k2"), 1, 12345, 999, UINT64_MAX, huge);
    window->onTokenList(QStringLiteral("k3"), 0, 4242, 0, 0, QString());
    window->onTokenListFinished();
    QCOMPARE(window->model()->rowCount(), 3);
    QCOMPARE(cell(0, 1), QString());  // an unknown type: no type, group or channel
    QCOMPARE(cell(0, 2), QString());
    QCOMPARE(cell(0, 3), QString());
    QCOMPARE(cell(0, 5), QStringLiteral("<img src=/etc/passwd>\u202e"));  // as text
    QCOMPARE(cell(1, 2), QStringLiteral("Unknown (12345)"));
    QCOMPARE(cell(1, 3), QStringLiteral("unknown"));
    // UINT64_MAX cut to 32 bits is 4294967295, the same value as 0xffffffff.
    QCOMPARE(cell(1, 4), TokenView::createdText(0xffffffffULL));  // low 32 bits
    QCOMPARE(cell(2, 2), QStringLiteral("Unknown (4242)"));
}

// A lost connection closes the key window; the add dialog stays open when
// it is a window of its own (opened from the permissions or the
// invitation, not from the key window, whose child it then is).
void TestTokenView::connectionLossClosesTheWindowOnly()
{
    TokenView* window = open();
    QVERIFY(window != nullptr);
    QPointer<TokenAdd> add = TokenAdd::showTokenAdd(view(), nullptr, false);
    QVERIFY(add);
    // Only the signal is emitted; the real connection stays up, so the following tests can go on
    // using it.
    emit view()->connectionLost(m_live->handler());
    QTRY_VERIFY(m_window.isNull());
    // Carries out deletions that are already queued, so a dialog about to be deleted along with
    // the window would be gone before the next check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(add);
    QVERIFY(add->isVisible());
    add->close();
    QTRY_VERIFY(add.isNull());
}

// The first show loads the list without QDialog's own show handling, which
// would centre the window over its parent: it stays where it was put.
void TestTokenView::firstShowKeepsThePlace()
{
    QWidget owner;
    owner.setGeometry(300, 200, 900, 700);
    owner.show();
    // Creates the window without showing it, so the show below is its first.
    TokenView* window = TokenView::getTokenView(view(), &owner);
    QVERIFY(window != nullptr);
    m_window = window;
    // Any listing started by the creation has to end first, or it could be taken for the one the
    // show sends.
    QTRY_VERIFY(!window->listPending());
    window->move(10, 10);
    // move() sets this attribute, and QDialog centres only windows without it. Clearing it makes
    // the window a candidate for centring again; otherwise it would stay at (10, 10) whatever the
    // show handling did. Centred, it would lie around the owner's middle, near (750, 550).
    window->setAttribute(Qt::WA_Moved, false);
    const int requests = listRequests();
    window->show();
    QCOMPARE(window->pos(), QPoint(10, 10));
    // The first show asks for the list again.
    QTRY_VERIFY(listRequests() > requests);
    // Closed and deleted here, while the owner on the stack still exists.
    window->close();
    QTRY_VERIFY(m_window.isNull());
}

// Provides the main function with a QApplication, which the widgets need.
QTEST_MAIN(TestTokenView)
#include "tst_tokenview.moc"
