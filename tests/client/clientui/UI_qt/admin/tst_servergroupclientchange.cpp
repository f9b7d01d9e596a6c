// The "Server Groups" dialog of a client on a real server view logged in
// to the loopback server (with its server groups) through the real
// library: only regular groups listed in sort order, the powers that grey
// a group out, ticking and clearing sent and confirmed by the server's
// change, harmless refusals kept quiet, the own client's warning, and a
// client ID another client takes over.

#include <QAbstractItemModelTester>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QStandardItemModel>
#include <QtTest>

#include "admin/servergroupclientchange.h"
#include "banfixture.h"
#include "foundation/clienthelpers.h"
#include "liveviewfixture.h"

namespace {

// The loopback server's server groups as its list gives them.
class GroupRights : public SvPermissionsManager {
public:
    using SvPermissionsManager::SvPermissionsManager;
    // A name missing from the hash reads as power 0 with `known` set to false, so a test can tell
    // an unset right from one set to 0. Callers may pass no `known` pointer at all.
    int getNeededPermission(const QString& name, bool* known = nullptr) const override
    {
        if (known != nullptr) *known = rights.contains(name);
        return rights.value(name, 0);
    }
    // Answers true from the start, so code that asks need not wait for the server to send its
    // permissions.
    bool hasNeededPermissions() const override { return true; }
    QList<SvGroup> getServerGroups() const override { return groups; }
    // Must stay the ID of "Guest" in init(): the greyed-out check relies on group 8 being the
    // default one.
    uint64 defaultServerGroup() const override { return 8; }
    // Tests write this and `groups` directly, and writing them emits nothing. A dialog that is
    // already open hears of new powers through the signal setPowers() sends.
    QHash<QString, int> rights;
    QList<SvGroup> groups;
};

// Makes each manager a GroupRights owned by the given parent. The unchecked cast in rights() holds
// only because of this factory.
class GroupRightsSeam : public SvPermissions {
public:
    SvPermissionsManager* makeManager(uint64, QObject* parent) override { return new GroupRights(parent); }
};

// Builds one list entry. Only type 1 entries are expected in the dialog; types 0 and 2 in init()
// are there to be left out. Both powers default to 75, the threshold the power tests step around.
SvGroup group(uint64 id, const QString& name, int type, int sortID, int addPower = 75, int removePower = 75)
{
    SvGroup g;
    g.id = id;
    g.name = name;
    g.type = type;
    g.sortID = sortID;
    g.neededMemberAddPower = addPower;
    g.neededMemberRemovePower = removePower;
    return g;
}

}  // namespace

// One connection serves all tests, and QtTest runs the slots in the order they are declared. What
// a test changes on the server therefore stays for the next one unless it is put back; the group
// list and the powers are renewed by init(), and the dialog is closed by cleanup().
class TestServerGroupClientChange : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<liveview::LiveView> m_live;
    std::shared_ptr<GroupRightsSeam> m_seam = std::make_shared<GroupRightsSeam>();
    std::unique_ptr<QTemporaryDir> m_config;
    BanMessages m_messages;
    // Turns null by itself once the dialog is deleted, which is what cleanup() and the reopening
    // tests wait for.
    QPointer<ServerGroupClientChange> m_dialog;

    ServerView* view() const { return m_live->view; }
    GroupRights* rights() const { return static_cast<GroupRights*>(view()->permissionsManager()); }
    // Replaces the whole hash, so any other right becomes unknown, then emits the view's signal by
    // hand. Tests check the rows straight after this call, so the dialog has to react within the
    // emit.
    void setPowers(int add, int remove)
    {
        rights()->rights = {{QStringLiteral("i_group_member_add_power"), add},
                            {QStringLiteral("i_group_member_remove_power"), remove}};
        emit view()->clientNeededPermissionsChanged();
    }
    // Finds an item by its full text, name and ID, as in "Normal (7)"; null if there is none. The
    // model owns the item and a rebuild may replace it, so look it up again after each change
    // instead of keeping the pointer.
    QStandardItem* row(const QString& text) const
    {
        for (int r = 0; r < m_dialog->model()->rowCount(); ++r)
            if (m_dialog->model()->item(r)->text() == text) return m_dialog->model()->item(r);
        return nullptr;
    }
    QStringList rows() const
    {
        QStringList out;
        for (int r = 0; r < m_dialog->model()->rowCount(); ++r) out << m_dialog->model()->item(r)->text();
        return out;
    }
    // Case-sensitive substring search through the chat lines of this connection only.
    bool chatMentions(const QString& text) const
    {
        for (const SvChat::Line& line : m_live->seams.chat->linesOf(m_live->handler()))
            if (line.text.contains(text)) return true;
        return false;
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    // Drops the live view while the temporary config folder still exists. Left to the destructor,
    // members go in reverse order and the folder would be removed first.
    void cleanupTestCase() { m_live.reset(); }

    void listsRegularGroupsInOrder();
    void negativeSortIDsComeFirst();
    void powersDecide_data();
    void powersDecide();
    void tickAndClearReachTheServer();
    void duplicateIsQuiet();
    void showTwiceAndPerConnection();
    void ownClientIsWarned();
    void hostileGroupText();
    void hugeAndUndecodableGroupNames();
    // Last: the stranger's client ID goes to a newcomer.
    void reusedClientIDIsNotFollowed();
};

void TestServerGroupClientChange::initTestCase()
{
    m_config = std::make_unique<QTemporaryDir>();
    // The settings singleton is dropped before the folder changes, so that the instance() call
    // below opens it in the temporary folder.
    SettingsDatabase::destroy();
    useConfigFolder(m_config->path());
    QVERIFY(SettingsDatabase::instance() != nullptr);
    liveview::Process::get();
    m_live = std::make_unique<liveview::LiveView>();
    // Both switches and the permissions seam have to be in place before connect().
    // ownClientIsWarned() counts on the first client being an administrator.
    m_live->config.groups = true;
    m_live->config.adminFirstClient = true;
    ServerViewSeams::current().permissions = m_seam;
    // If this fails, QtTest runs none of the tests, so they may take a connected view for granted.
    QVERIFY(m_live->connect());
}

void TestServerGroupClientChange::init()
{
    // Written afresh for each test because tests append to the list and edit it. Two groups are
    // named "Server Admin" with the same sort ID; only the type keeps group 3 out and only the ID
    // in the row text tells them apart.
    rights()->groups = {group(1, QStringLiteral("Guest Server Query"), 2, 0),
                        group(2, QStringLiteral("Admin Server Query"), 2, 0),
                        group(3, QStringLiteral("Server Admin"), 0, 100),
                        group(6, QStringLiteral("Server Admin"), 1, 100),
                        group(7, QStringLiteral("Normal"), 1, 200),
                        group(8, QStringLiteral("Guest"), 1, 300)};
    setPowers(75, 75);
}

void TestServerGroupClientChange::cleanup()
{
    // Also runs after a failed test. Closing deletes the dialog only once events are processed,
    // hence the wait; without it the next test could be handed the old dialog.
    if (m_dialog) {
        m_dialog->close();
        QTRY_VERIFY(m_dialog.isNull());
    }
}

void TestServerGroupClientChange::listsRegularGroupsInOrder()
{
    // Sort keys: 0 counts as the group ID (5 < group 7 < 10).
    rights()->groups << group(5, QStringLiteral("Five"), 1, 0) << group(9, QStringLiteral("Ten"), 1, 10);
    // Index 4 still is Normal, since the two extra groups were appended behind the six from
    // init(). The keys are then 5, 7, 10, 100 and 300, which gives the order expected below.
    rights()->groups[4].sortID = 0;  // Normal, group 7
    m_dialog = ServerGroupClientChange::showServerGroupsDialog(m_live->handler(), liveview::kFriend, view());
    // Reports any breach of the model rules as a test failure while it lives, that is until this
    // function returns.
    QAbstractItemModelTester tester(m_dialog->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(m_dialog->windowTitle(), QStringLiteral("Server Groups"));
    QCOMPARE(m_dialog->objectName(), QStringLiteral("ServerGroupsDialog"));
    QCOMPARE(rows(), (QStringList{"Five (5)", "Normal (7)", "Ten (9)", "Server Admin (6)", "Guest (8)"}));
    // The default group is greyed out, a member of it or not.
    QVERIFY(row(QStringLiteral("Guest (8)"))->checkState() == Qt::Checked);
    // Both powers are 75 here and would be enough for the group, so the grey can only come from
    // its being the default group.
    QVERIFY(!row(QStringLiteral("Guest (8)"))->isEnabled());
    QVERIFY(row(QStringLiteral("Normal (7)"))->isEnabled());
    QVERIFY(m_dialog->headingLabel()->text().contains(QStringLiteral("<b>Friend</b>")));
    // isHidden() tells whether the label itself was hidden, whatever the state of its window;
    // isVisible() would also be false for a window not yet shown.
    QVERIFY(m_dialog->warningLabel()->isHidden());
}

// The sort key is a signed number: a negative sort id comes before every
// other group, as in the server's group lists; equal keys go by group id.
void TestServerGroupClientChange::negativeSortIDsComeFirst()
{
    // The keys are -5, -1, 100, 100, 200 and 300. Read as unsigned, -5 and -1 would be huge and
    // land at the end. Groups 6 and 13 share 100, so the lower ID goes first.
    rights()->groups << group(12, QStringLiteral("Minus Five"), 1, -5) << group(11, QStringLiteral("Minus One"), 1, -1)
                     << group(13, QStringLiteral("Also Hundred"), 1, 100);
    m_dialog = ServerGroupClientChange::showServerGroupsDialog(m_live->handler(), liveview::kFriend, view());
    QCOMPARE(rows(), (QStringList{"Minus Five (12)", "Minus One (11)", "Server Admin (6)", "Also Hundred (13)",
                                  "Normal (7)", "Guest (8)"}));
}

void TestServerGroupClientChange::powersDecide_data()
{
    QTest::addColumn<int>("add");
    QTest::addColumn<int>("remove");
    QTest::addColumn<bool>("normalEnabled");  // not a member: add power decides
    // The group needs 75: 75 is enough, 74 is not, and the last row shows that a remove power of
    // 75 does not help a client who is not yet a member.
    QTest::newRow("equal add power") << 75 << 0 << true;
    QTest::newRow("one less") << 74 << 75 << false;
    QTest::newRow("remove power alone") << 0 << 75 << false;
}

void TestServerGroupClientChange::powersDecide()
{
    QFETCH(int, add);
    QFETCH(int, remove);
    QFETCH(bool, normalEnabled);
    m_dialog = ServerGroupClientChange::showServerGroupsDialog(m_live->handler(), liveview::kFriend, view());
    // The dialog was opened with 75 and 75 from init(), so Normal starts enabled and the rows
    // expecting false pass only if the open dialog takes up the new powers.
    setPowers(add, remove);  // re-evaluated on the view's signal
    QCOMPARE(row(QStringLiteral("Normal (7)"))->isEnabled(), normalEnabled);
}

void TestServerGroupClientChange::tickAndClearReachTheServer()
{
    m_dialog = ServerGroupClientChange::showServerGroupsDialog(m_live->handler(), liveview::kFriend, view());
    const uint64 dbid = m_dialog->clientDatabaseID();
    QVERIFY(dbid != 0);
    // Commands of earlier tests are still counted, so the wait below asks for one more than this
    // number. The count must be taken before the tick.
    const int adds = m_live->commands("servergroupaddclient").size();
    row(QStringLiteral("Normal (7)"))->setCheckState(Qt::Checked);
    const auto sent = m_live->waitCommand("servergroupaddclient", adds + 1);
    QVERIFY(sent.has_value());
    QCOMPARE(sent->get("sgid").value_or(""), std::string("7"));
    QCOMPARE(sent->get("cldbid").value_or(""), std::to_string(dbid));
    // The server may list the default group 8 beside the new one, so both answers are accepted.
    QTRY_VERIFY_WITH_TIMEOUT(m_live->server->serverGroupsOf(dbid) == std::vector<uint64_t>({7}) ||
                                 m_live->server->serverGroupsOf(dbid) == std::vector<uint64_t>({7, 8}),
                             20000);
    // Rebuilt from the client's groups the server told: still ticked, and
    // now the remove power decides. (The tick itself shows before the
    // server's word arrives: wait for the word.)
    QTRY_VERIFY_WITH_TIMEOUT(getClientVariableAsQString(m_live->handler(), liveview::kFriend, client_servergroups)
                                 .split(QLatin1Char(','))
                                 .contains(QStringLiteral("7")),
                             20000);
    QTRY_VERIFY_WITH_TIMEOUT(row(QStringLiteral("Normal (7)")) != nullptr &&
                                 row(QStringLiteral("Normal (7)"))->checkState() == Qt::Checked,
                             20000);
    // The client is a member now: remove power 74 is below 75 and greys the row although add power
    // 75 would do. With 0 and 75 below it is the other way round.
    setPowers(75, 74);
    QVERIFY(!row(QStringLiteral("Normal (7)"))->isEnabled());
    setPowers(0, 75);
    QVERIFY(row(QStringLiteral("Normal (7)"))->isEnabled());
    // Activation clears it again.
    const int dels = m_live->commands("servergroupdelclient").size();
    m_dialog->onItemActivated(row(QStringLiteral("Normal (7)"))->index());
    QVERIFY(m_live->waitCommand("servergroupdelclient", dels + 1).has_value());
    QTRY_VERIFY_WITH_TIMEOUT(row(QStringLiteral("Normal (7)")) != nullptr &&
                                 row(QStringLiteral("Normal (7)"))->checkState() == Qt::Unchecked,
                             20000);
}

void TestServerGroupClientChange::duplicateIsQuiet()
{
    m_dialog = ServerGroupClientChange::showServerGroupsDialog(m_live->handler(), liveview::kFriend, view());
    // Has to be armed before the tick, as it applies to the next such command.
    m_live->server->failNext("servergroupaddclient", 0x0a01, "duplicate entry");
    const int adds = m_live->commands("servergroupaddclient").size();
    row(QStringLiteral("Server Admin (6)"))->setCheckState(Qt::Checked);
    QVERIFY(m_live->waitCommand("servergroupaddclient", adds + 1).has_value());
    // The rebuild after the answer restores what the server holds.
    QTRY_VERIFY_WITH_TIMEOUT(row(QStringLiteral("Server Admin (6)")) != nullptr &&
                                 row(QStringLiteral("Server Admin (6)"))->checkState() == Qt::Unchecked,
                             20000);
    // The absence of a chat line cannot be waited for, so a late one gets 300 ms to turn up before
    // the check.
    QTest::qWait(300);
    QVERIFY(!chatMentions(QStringLiteral("duplicate")));
    // Any other refusal: the box is restored as well.
    const int before = m_live->commands("servergroupaddclient").size();
    m_live->server->failNext("servergroupaddclient", 0x0200, "invalid clientID");
    row(QStringLiteral("Server Admin (6)"))->setCheckState(Qt::Checked);
    QVERIFY(m_live->waitCommand("servergroupaddclient", before + 1).has_value());
    QTRY_VERIFY_WITH_TIMEOUT(row(QStringLiteral("Server Admin (6)"))->checkState() == Qt::Unchecked, 20000);
}

void TestServerGroupClientChange::showTwiceAndPerConnection()
{
    m_dialog = ServerGroupClientChange::showServerGroupsDialog(m_live->handler(), liveview::kFriend, view());
    // Asking again for the same client on the same connection must give back the open dialog, not
    // a second one.
    QCOMPARE(ServerGroupClientChange::showServerGroupsDialog(m_live->handler(), liveview::kFriend, view()),
             m_dialog.data());
    // The same client ID under another connection handle gets a dialog of its own. cleanup() knows
    // only m_dialog, so this one is closed here.
    QPointer<ServerGroupClientChange> other =
        ServerGroupClientChange::showServerGroupsDialog(m_live->handler() + 1000, liveview::kFriend, view());
    QVERIFY(other != m_dialog);
    QCOMPARE(other->model()->rowCount(), 0);  // nothing to read on that connection
    other->close();
    QTRY_VERIFY(other.isNull());
}

void TestServerGroupClientChange::ownClientIsWarned()
{
    m_dialog = ServerGroupClientChange::showServerGroupsDialog(m_live->handler(), view()->getOwnClientID(), view());
    QVERIFY(m_dialog->headingLabel()->text().contains(QStringLiteral("color:red")));
    QVERIFY(m_dialog->headingLabel()->text().contains(QStringLiteral("Changing own groups")));
    QVERIFY(!m_dialog->warningLabel()->isHidden());
    QVERIFY(m_dialog->warningLabel()->text().contains(QStringLiteral("you might not be able to get it back")));
    // The first client is the server's administrator.
    QTRY_VERIFY_WITH_TIMEOUT(row(QStringLiteral("Server Admin (6)")) != nullptr &&
                                 row(QStringLiteral("Server Admin (6)"))->checkState() == Qt::Checked,
                             20000);
}

void TestServerGroupClientChange::hostileGroupText()
{
    // U+202E turns the text after it right to left. The %1 name catches chained arg() calls: with
    // "%1 (%2)" the ID would replace the %1 inside the name and give "Fifty 15 %2 (%2)".
    rights()->groups << group(12, QStringLiteral("<img src=/etc/passwd>\u202e"), 1, 0)
                     << group(15, QStringLiteral("Fifty %1 %2"), 1, 0);
    m_dialog = ServerGroupClientChange::showServerGroupsDialog(m_live->handler(), liveview::kFriend, view());
    QVERIFY(row(QStringLiteral("<img src=/etc/passwd>\u202e (12)")) != nullptr);  // item text, never markup
    // Place markers in a name stay as the server wrote them.
    QVERIFY2(row(QStringLiteral("Fifty %1 %2 (15)")) != nullptr, qPrintable(rows().join(QLatin1Char('|'))));
    // A name naming markup and a direction override stays text in the heading.
    QVERIFY(m_live->server->scriptUpdateClient(liveview::kFriend, {{"client_nickname", "<b>x\u202e"}}));
    QTRY_VERIFY_WITH_TIMEOUT(getClientVariableAsQString(m_live->handler(), liveview::kFriend, client_nickname) ==
                                 QStringLiteral("<b>x\u202e"),
                             20000);
    // An open dialog would simply be handed back, so it has to be gone before the new nickname can
    // be seen in a fresh heading.
    m_dialog->close();
    QTRY_VERIFY(m_dialog.isNull());
    m_dialog = ServerGroupClientChange::showServerGroupsDialog(m_live->handler(), liveview::kFriend, view());
    // The angle brackets arrive escaped, and U+202C follows the name to end the override, so the
    // rest of the heading keeps its direction.
    QVERIFY(m_dialog->headingLabel()->text().contains(QStringLiteral("&lt;b&gt;x\u202e\u202c")));
    QVERIFY(m_live->server->scriptUpdateClient(liveview::kFriend, {{"client_nickname", "Friend"}}));

    // A group list with an empty entry, a word and a number past 64 bits:
    // only the group it names is ticked.
    const QString before = getClientVariableAsQString(m_live->handler(), liveview::kFriend, client_servergroups);
    // The last number is 2^64, one more than uint64 holds; it must be dropped as unreadable, not
    // wrapped to 0.
    const QString odd = QStringLiteral("7,,x,18446744073709551616");
    QVERIFY(m_live->server->scriptUpdateClient(liveview::kFriend, {{"client_servergroups", odd.toStdString()}}));
    QTRY_COMPARE_WITH_TIMEOUT(getClientVariableAsQString(m_live->handler(), liveview::kFriend, client_servergroups), odd,
                              20000);
    m_dialog->close();
    QTRY_VERIFY(m_dialog.isNull());
    m_dialog = ServerGroupClientChange::showServerGroupsDialog(m_live->handler(), liveview::kFriend, view());
    QVERIFY(row(QStringLiteral("Normal (7)")) != nullptr);
    QCOMPARE(row(QStringLiteral("Normal (7)"))->checkState(), Qt::Checked);
    // Guest stays unticked although it is the default group: ticks follow the client's own list,
    // and that does not name 8.
    for (const QString& other : {QStringLiteral("Server Admin (6)"), QStringLiteral("Guest (8)")}) {
        QVERIFY(row(other) != nullptr);
        QCOMPARE(row(other)->checkState(), Qt::Unchecked);
    }
    // Groups 6, 7, 8, 12 and 15.
    QCOMPARE(m_dialog->model()->rowCount(), 5);  // with the two hostile groups above
    // Later tests use the same client, so its groups are put back and the change is awaited.
    QVERIFY(m_live->server->scriptUpdateClient(liveview::kFriend, {{"client_servergroups", before.toStdString()}}));
    QTRY_COMPARE_WITH_TIMEOUT(getClientVariableAsQString(m_live->handler(), liveview::kFriend, client_servergroups),
                              before, 20000);
}

// A group name of 1 MiB and one of bytes that are no UTF-8 (as the library
// hands them over, decoded with replacement characters) are listed as text
// and drawn.
void TestServerGroupClientChange::hugeAndUndecodableGroupNames()
{
    const QString huge(1 << 20, QLatin1Char('g'));
    // 0xff and 0xfe never occur in UTF-8 and 0xc3 lacks its second byte, so fromUtf8() puts
    // replacement characters after "bad".
    const QString undecodable = QString::fromUtf8("bad\xff\xfe\xc3");
    rights()->groups << group(13, huge, 1, 400) << group(14, undecodable, 1, 500);
    m_dialog = ServerGroupClientChange::showServerGroupsDialog(m_live->handler(), liveview::kFriend, view());
    QVERIFY(m_dialog);
    QVERIFY(row(huge + QStringLiteral(" (13)")) != nullptr);
    QVERIFY(row(undecodable + QStringLiteral(" (14)")) != nullptr);
    // The window must be on screen for repaint(), which draws at once, to really paint the long
    // row.
    QVERIFY(QTest::qWaitForWindowExposed(m_dialog));
    m_dialog->repaint();
    // A row of 1048576 letters must not stretch the window to its own width.
    QVERIFY(m_dialog->width() < 4000);
}

void TestServerGroupClientChange::reusedClientIDIsNotFollowed()
{
    m_dialog = ServerGroupClientChange::showServerGroupsDialog(m_live->handler(), liveview::kStranger, view());
    const uint64 dbid = m_dialog->clientDatabaseID();
    QVERIFY(dbid != 0);
    QVERIFY(m_dialog->model()->rowCount() > 0);
    QVERIFY(m_live->server->scriptLeave(liveview::kStranger, 8, "gone"));
    // Another person: its own identity and database entry, an administrator.
    QVERIFY(m_live->server->scriptJoin({liveview::kStranger, liveview::kOther, "Newcomer"},
                                       {{"client_unique_identifier", "newcomer="},
                                        {"client_database_id", "4242"},
                                        {"client_servergroups", "6"}}));
    QTRY_VERIFY_WITH_TIMEOUT(getClientVariableAsQString(m_live->handler(), liveview::kStranger, client_nickname) ==
                                 QStringLiteral("Newcomer"),
                             20000);
    const uint64 newcomer = getClientVariableAsUInt64(m_live->handler(), liveview::kStranger, client_database_id);
    // Were the two IDs equal, the checks below would prove nothing.
    QVERIFY(newcomer != dbid);
    // Sent by hand so that the dialog has dealt with it when the emit returns. It carries the
    // dialog's client ID with the newcomer's database ID.
    emit view()->serverGroupsChanged(m_live->handler(), newcomer, liveview::kStranger);
    QCOMPARE(m_dialog->model()->rowCount(), 0);
    QVERIFY(!m_dialog->listView()->isEnabled());
    // The dialog keeps the database ID it was opened with. Group commands name their target by
    // that ID, so taking over the new one would point them at the newcomer.
    QCOMPARE(m_dialog->clientDatabaseID(), dbid);
}

QTEST_MAIN(TestServerGroupClientChange)
#include "tst_servergroupclientchange.moc"
