// The permissions window in a real server view, logged in to the loopback
// server (with its groups) through the real library: the server group tab
// lists the server's groups and edits a group's values, in slices of 16 on
// an old server and in one request otherwise; a refused slice, a refused
// value and flooding end the change as the server left it; groups are
// added, renamed, copied and deleted with the server's refusals; members
// are listed, added and removed; the channel group, channel, client and
// channel client tabs write their values; the window follows the advanced
// switch, switches tabs by key and closes when the connection goes.
#include <QComboBox>
#include <QDragEnterEvent>
#include <QLabel>
#include <QLayout>
#include <QListView>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include "admin/dragdroplistwidget.h"
#include "foundation/uilog.h"
#include "liveviewfixture.h"
#include "permissions/permchunks.h"
#include "permissions/permgroupcopydialog.h"
#include "permissions/permgroupwidgets.h"
#include "permissions/permissionnametable.h"
#include "permissions/permissionsmanager.h"
#include "permissions/permissionstree.h"
#include "permissions/permissionswidget.h"
#include "permissions/permseams.h"

using namespace liveview;
using vmx::loopback::GroupKind;
using vmx::loopback::PermTarget;
using vmx::loopback::PermTargetKind;

namespace {

class RealPermissions : public SvPermissions {
public:
    SvPermissionsManager* makeManager(uint64 scHandlerID, QObject* parent) override {
        return new PermissionsManager(scHandlerID, parent);
    }
};

// Questions answered from the test.
class Answers : public PermSeams {
public:
    int ask(const QString& title, const QString& text, const QString& key, QWidget*, bool) override {
        asked << (title + QLatin1Char('|') + text + QLatin1Char('|') + key);
        return answer;
    }
    void showInvitation(QObject*) override { ++invitations; }
    QStringList asked;
    int answer = 1;
    int invitations = 0;
};

std::vector<std::string> catalogue() {
    std::vector<std::string> names;
    for (const char* n : permissionnametable::kNames) names.emplace_back(n);
    return names;
}

// The server's ID of a name for the view's build.
unsigned int idOf(PermissionsManager* m, const char* name) {
    return m->getPermissionIDByName(QLatin1String(name));
}

int rowOf(PermChunkGroups* block, uint64 groupID) {
    for (int row = 0; row < block->model()->rowCount(); ++row)
        if (block->model()->item(row)->data(PermChunkGroups::RoleID).toULongLong() == groupID) return row;
    return -1;
}

bool selectGroup(PermChunkGroups* block, uint64 groupID) {
    const int row = rowOf(block, groupID);
    if (row < 0) return false;
    block->groupsListView()->setCurrentIndex(block->model()->index(row, 0));
    return block->currentGroupID() == groupID;
}

QStringList groupNames(const LoopbackServer& server, GroupKind kind) {
    QStringList names;
    for (const auto& [id, name, type] : server.groupList(kind)) names << QString::fromStdString(name);
    return names;
}

uint64 groupID(const LoopbackServer& server, GroupKind kind, const QString& name) {
    for (const auto& [id, n, type] : server.groupList(kind))
        if (QString::fromStdString(n) == name) return id;
    return 0;
}

}  // namespace

class TestPermWindowLive : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { Process::get(); }
    void init();
    void cleanup();
    void serverGroupsListedAndEdited();
    void batches_data();
    void batches();
    void refusedSliceEndsTheChange();
    void refusedValueReloads();
    void floodingDisablesUntilReload();
    void groupActions();
    void members();
    void channelGroupTab();
    void singleTargetTabs();
    void windowTabsAndClosing();
    void dragOverTheWindowReachesIt();
    void channelRenameRefillsTheLists_data();
    void channelRenameRefillsTheLists();

private:
    bool open(const char* version = nullptr);
    PermServerGroupWidget* serverTab() const { return m_window->serverGroupWidget(); }

    std::unique_ptr<LiveView> m_lv;
    PermissionsManager* m_manager = nullptr;
    QPointer<PermissionsWidget> m_window;
    std::shared_ptr<Answers> m_answers;
};

void TestPermWindowLive::init() {
    m_lv = std::make_unique<LiveView>();
    ServerViewSeams::current().permissions = std::make_shared<RealPermissions>();
    m_lv->config.permissionNames = catalogue();
    m_lv->config.groups = true;
    m_lv->config.adminFirstClient = true;
    m_answers = std::make_shared<Answers>();
    PermSeams::install(m_answers);
    PermissionsManager::setAdvancedPermissions(true);
}

void TestPermWindowLive::cleanup() {
    delete m_window.data();
    m_lv.reset();
    PermSeams::install(nullptr);
}

bool TestPermWindowLive::open(const char* version) {
    if (version != nullptr) m_lv->config.serverVersion = version;
    if (!m_lv->connect()) return false;
    m_manager = qobject_cast<PermissionsManager*>(m_lv->view->permissionsManager());
    if (m_manager == nullptr) return false;
    // The own values of the administrator arrive after the catalogue.
    if (!QTest::qWaitFor([this] { return m_manager->getNeededPermission(QStringLiteral("i_group_modify_power")) > 0; },
                         30000))
        return false;
    m_window = PermissionsWidget::showPermissionsWidget(m_lv->view, 0, 0, QString(), 0);
    if (!m_window) return false;
    return QTest::qWaitFor([this] { return serverTab()->groupsBlock()->model()->rowCount() >= 3; }, 30000);
}

void TestPermWindowLive::serverGroupsListedAndEdited() {
    QVERIFY(open());
    PermChunkGroups* block = serverTab()->groupsBlock();
    // The administrator sees template and query groups too.
    QTRY_COMPARE_WITH_TIMEOUT(block->model()->rowCount(), int(m_lv->server->groupList(GroupKind::Server).size()),
                              20000);
    QVERIFY(rowOf(block, 6) >= 0);
    QCOMPARE(block->model()->item(rowOf(block, 8))->data(PermChunkGroups::RoleDefault).toBool(), true);
    // The first listed group is current and its values are shown.
    QVERIFY(block->currentGroupID() != 0);
    QVERIFY(selectGroup(block, 7));
    PermissionsTree* tree = serverTab()->tree();
    const unsigned int talk = idOf(m_manager, "i_client_talk_power");
    QTRY_VERIFY_WITH_TIMEOUT(m_manager->m_serverGroupPermsReceived.contains(7), 20000);

    QSignalSpy done(serverTab(), &PermWidget::permEditDone);
    unsigned int ids[] = {talk};
    int values[] = {55}, negated[] = {0}, skip[] = {0};
    emit tree->permissionAdded(7, ids, values, negated, skip, 1);
    QVERIFY(done.wait(20000));
    QCOMPARE(done.at(0).at(0).toULongLong(), uint64(7));
    QCOMPARE(done.at(0).at(1).toBool(), false);
    const auto stored = m_lv->server->permission(PermTarget{PermTargetKind::ServerGroup, 7, 0}, talk);
    QVERIFY(stored.has_value());
    QCOMPARE(stored->value, 55);
    // The change dropped the cached list: showing the group asks again.
    QVERIFY(!m_manager->m_serverGroupPermsReceived.contains(7));
    emit tree->permissionRemoved(7, ids, 1);
    QTRY_VERIFY_WITH_TIMEOUT(!m_lv->server->permission(PermTarget{PermTargetKind::ServerGroup, 7, 0}, talk), 20000);
}

void TestPermWindowLive::batches_data() {
    QTest::addColumn<QString>("version");
    QTest::addColumn<QList<int>>("slices");
    QTest::newRow("build 13000") << "3.0.0 [Build: 13000]" << QList<int>{16, 16, 8};
    QTest::newRow("build 13420") << "3.0.0 [Build: 13420]" << QList<int>{40};
    QTest::newRow("no build") << "3.0.0" << QList<int>{40};
}

void TestPermWindowLive::batches() {
    QFETCH(QString, version);
    QFETCH(QList<int>, slices);
    const QByteArray v = version.toUtf8();
    QVERIFY(open(v.constData()));
    QVERIFY(selectGroup(serverTab()->groupsBlock(), 7));
    const int before = m_lv->commands("servergroupaddperm").size();
    QList<unsigned int> ids;
    QList<int> values, flags;
    for (int i = 0; i < 40; ++i) {
        ids << idOf(m_manager, permissionnametable::kNames[60 + i]);
        values << i + 1;
        flags << 0;
    }
    QSignalSpy done(serverTab(), &PermWidget::permEditDone);
    emit serverTab()->tree()->permissionAdded(7, ids.data(), values.data(), flags.data(), flags.data(), 40);
    QVERIFY(done.wait(30000));
    QTest::qWait(300);
    QCOMPARE(done.size(), 1);
    QCOMPARE(done.at(0).at(1).toBool(), false);
    const auto sent = m_lv->commands("servergroupaddperm").mid(before);
    QList<int> sizes;
    for (const auto& c : sent) sizes << int(c.records.size());
    QCOMPARE(sizes, slices);
    for (int i = 0; i < 40; ++i) {
        const auto stored = m_lv->server->permission(PermTarget{PermTargetKind::ServerGroup, 7, 0}, ids[i]);
        QVERIFY(stored.has_value());
        QCOMPARE(stored->value, i + 1);
    }
}

// A tab whose slice requests go through a hook, so that the library's
// refusal of one slice can be made.
class HookedServerTab : public PermServerGroupWidget {
public:
    using PermServerGroupWidget::PermServerGroupWidget;
    void sendThrough(uint64 groupID, int count, int refuseSlice, const QList<unsigned int>& ids,
                     const QList<int>& values) {
        int slice = 0;
        const uint64 handler = m_scHandlerID;
        sendBatches(groupID, count,
                    [&](int offset, int n, const char* code) -> unsigned int {
                        if (slice++ == refuseSlice) return 0x0001;
                        QList<int> zero(n, 0);
                        return vmxclient_requestServerGroupAddPerm(handler, groupID, 0, ids.data() + offset,
                                                                   values.data() + offset, zero.data(), zero.data(), n,
                                                                   code);
                    },
                    QStringLiteral("Error requesting adding server group permission"));
    }
};

void TestPermWindowLive::refusedSliceEndsTheChange() {
    QVERIFY(open("3.0.0 [Build: 13000]"));
    HookedServerTab tab(m_lv->view, nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(tab.groupsBlock()->model()->rowCount() > 3, 20000);
    QVERIFY(selectGroup(tab.groupsBlock(), 7));
    QTRY_VERIFY_WITH_TIMEOUT(m_manager->m_serverGroupPermsReceived.contains(7), 20000);
    QList<unsigned int> ids;
    QList<int> values;
    for (int i = 0; i < 40; ++i) {
        ids << idOf(m_manager, permissionnametable::kNames[60 + i]);
        values << 3;
    }
    QList<QPair<int, QString>> lines;
    uilog::setObserverForTesting([&lines](int level, const QString& text, const QString&) { lines.append({level, text}); });
    const int before = m_lv->commands("servergroupaddperm").size();
    QSignalSpy done(&tab, &PermWidget::permEditDone);
    const int listsBefore = m_lv->commands("servergrouppermlist").size();
    tab.sendThrough(7, 40, 1, ids, values);
    uilog::setObserverForTesting({});
    // The first slice went out; the change ends, failed, with its answer.
    QVERIFY(done.wait(20000));
    QCOMPARE(done.size(), 1);
    QCOMPARE(done.at(0).at(1).toBool(), true);
    QCOMPARE(m_lv->commands("servergroupaddperm").size() - before, 1);
    QVERIFY(!m_manager->m_serverGroupPermsReceived.contains(7) ||
            m_lv->commands("servergrouppermlist").size() > listsBefore);
    // The group is read again, so the tree shows what the server kept.
    QTRY_VERIFY_WITH_TIMEOUT(m_lv->commands("servergrouppermlist").size() > listsBefore, 20000);
    bool logged = false;
    for (const auto& l : lines) logged |= l.first == LogLevel_ERROR && l.second.contains("adding server group permission");
    QVERIFY(logged);

    // Refused at once: ended at once.
    QSignalSpy again(&tab, &PermWidget::permEditDone);
    tab.sendThrough(7, 4, 0, ids, values);
    QCOMPARE(again.size(), 1);
    QCOMPARE(again.at(0).at(1).toBool(), true);
}

void TestPermWindowLive::refusedValueReloads() {
    QVERIFY(open("3.0.0 [Build: 13000]"));
    QVERIFY(selectGroup(serverTab()->groupsBlock(), 7));
    QTRY_VERIFY_WITH_TIMEOUT(m_manager->m_serverGroupPermsReceived.contains(7), 20000);
    QList<unsigned int> ids;
    QList<int> values, flags;
    for (int i = 0; i < 20; ++i) {
        ids << idOf(m_manager, permissionnametable::kNames[60 + i]);
        values << 9;
        flags << 0;
    }
    m_lv->server->failNext("servergroupaddperm", 0x0a0a, "insufficient permission modify power", {},
                           idOf(m_manager, permissionnametable::kNames[60]));
    const int lists = m_lv->commands("servergrouppermlist").size();
    QSignalSpy done(serverTab(), &PermWidget::permEditDone);
    emit serverTab()->tree()->permissionAdded(7, ids.data(), values.data(), flags.data(), flags.data(), 20);
    QVERIFY(done.wait(20000));
    QCOMPARE(done.at(0).at(1).toBool(), true);
    // The first slice changed nothing, the second did; the list is read again.
    QVERIFY(!m_lv->server->permission(PermTarget{PermTargetKind::ServerGroup, 7, 0}, ids[0]).has_value() ||
            m_lv->server->permission(PermTarget{PermTargetKind::ServerGroup, 7, 0}, ids[0])->value != 9);
    QCOMPARE(m_lv->server->permission(PermTarget{PermTargetKind::ServerGroup, 7, 0}, ids[19])->value, 9);
    QTRY_VERIFY_WITH_TIMEOUT(m_lv->commands("servergrouppermlist").size() > lists, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(m_manager->m_serverGroupPermsReceived.contains(7), 20000);
    QCOMPARE(m_manager->m_serverGroupPermissions.value(7).value(ids[19]).value, 9);
}

void TestPermWindowLive::floodingDisablesUntilReload() {
    QVERIFY(open());
    QVERIFY(selectGroup(serverTab()->groupsBlock(), 7));
    unsigned int ids[] = {idOf(m_manager, "i_client_talk_power")};
    int values[] = {20}, flags[] = {0};
    m_lv->server->failNext("servergroupaddperm", 0x020c, "client is flooding");
    QSignalSpy done(serverTab(), &PermWidget::permEditDone);
    emit serverTab()->tree()->permissionAdded(7, ids, values, flags, flags, 1);
    QVERIFY(done.wait(20000));
    QVERIFY(!serverTab()->groupsBlock()->isEnabled());
    QVERIFY(!serverTab()->tree()->isEnabled());
    QVERIFY(!serverTab()->serverGroupClientsWidget()->isEnabled());
    QVERIFY(m_window->infoLabel()->text().contains(QStringLiteral("spam protection")));
    m_window->tabWidget()->setCurrentWidget(serverTab());
    m_window->reloadButton()->click();
    QVERIFY(serverTab()->groupsBlock()->isEnabled());
    QVERIFY(serverTab()->tree()->isEnabled());
    QVERIFY(m_window->infoLabel()->text().isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(serverTab()->groupsBlock()->model()->rowCount() > 3, 20000);
}

void TestPermWindowLive::groupActions() {
    QVERIFY(open());
    PermChunkGroups* block = serverTab()->groupsBlock();
    // Added by type: the next list selects it.
    block->onGroupAddDialogAccepted(QStringLiteral("Testers"), 1, -1);
    QTRY_VERIFY_WITH_TIMEOUT(groupID(*m_lv->server, GroupKind::Server, "Testers") != 0, 20000);
    const uint64 testers = groupID(*m_lv->server, GroupKind::Server, "Testers");
    QTRY_COMPARE_WITH_TIMEOUT(block->currentGroupID(), testers, 20000);
    const auto add = m_lv->commands("servergroupadd").last();
    QCOMPARE(add.get("type").value_or(""), std::string("1"));

    // A rename to a taken name is refused and the old name shows again.
    QVERIFY(selectGroup(block, testers));
    block->model()->item(rowOf(block, testers))->setText(QStringLiteral("Normal"));
    QTRY_COMPARE_WITH_TIMEOUT(block->model()->item(rowOf(block, testers))->text(),
                              QStringLiteral("Testers (%1)").arg(testers), 20000);
    QCOMPARE(groupNames(*m_lv->server, GroupKind::Server).count(QStringLiteral("Normal")), 2);  // template + regular
    block->model()->item(rowOf(block, testers))->setText(QStringLiteral("Reviewers"));
    QTRY_VERIFY_WITH_TIMEOUT(groupNames(*m_lv->server, GroupKind::Server).contains(QStringLiteral("Reviewers")), 20000);

    // Copied new, and over a group.
    PermGroupCopyDialogResult result{QStringLiteral("Reviewers (Copy)"), testers, 0, 1};
    block->onPermGroupCopyDialogAccepted(&result);
    QTRY_VERIFY_WITH_TIMEOUT(groupID(*m_lv->server, GroupKind::Server, "Reviewers (Copy)") != 0, 20000);
    const unsigned int talk = idOf(m_manager, "i_client_talk_power");
    QVERIFY(m_lv->server->setPermission(PermTarget{PermTargetKind::ServerGroup, testers, 0}, talk, 44));
    m_manager->m_serverGroupPermsReceived.insert(7);  // a cached list of the target goes
    PermGroupCopyDialogResult over{QStringLiteral("Normal"), testers, 7, 1};
    block->onPermGroupCopyDialogAccepted(&over);
    QVERIFY(!m_manager->m_serverGroupPermsReceived.contains(7));
    QTRY_COMPARE_WITH_TIMEOUT(
        m_lv->server->permission(PermTarget{PermTargetKind::ServerGroup, 7, 0}, talk).value_or(vmx::loopback::PermValue{}).value,
        44, 20000);

    // Deleted: the default group is refused, a group with members needs force.
    const uint64 copy = groupID(*m_lv->server, GroupKind::Server, "Reviewers (Copy)");
    serverTab()->onPermConfirmDeleteGroupAccepeted(8, true);
    QVERIFY(m_lv->waitCommand("servergroupdel").has_value());
    QTest::qWait(500);
    QVERIFY(groupID(*m_lv->server, GroupKind::Server, "Guest") != 0);
    QVERIFY(m_lv->server->addServerGroupMember(copy, m_lv->server->databaseIdOf(0) + 100) ||
            m_lv->server->addServerGroupMember(copy, m_lv->server->databaseIdOf(0)));
    const int dels = m_lv->commands("servergroupdel").size();
    serverTab()->onPermConfirmDeleteGroupAccepeted(copy, false);
    QVERIFY(m_lv->waitCommand("servergroupdel", dels + 1).has_value());
    QTest::qWait(500);
    QVERIFY(groupID(*m_lv->server, GroupKind::Server, "Reviewers (Copy)") != 0);
    serverTab()->onPermConfirmDeleteGroupAccepeted(copy, true);
    QTRY_COMPARE_WITH_TIMEOUT(groupID(*m_lv->server, GroupKind::Server, "Reviewers (Copy)"), uint64(0), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(rowOf(block, copy) < 0, 20000);
}

void TestPermWindowLive::members() {
    QVERIFY(open());
    PermChunkGroups* block = serverTab()->groupsBlock();
    // The own client is the administrator.
    QVERIFY(selectGroup(block, 6));
    PermClientsList* list = serverTab()->clientsList();
    QTRY_COMPARE_WITH_TIMEOUT(list->model()->rowCount(), 1, 20000);
    QCOMPARE(list->model()->item(0)->text(), QStringLiteral("Chat Tester"));
    QCOMPARE(list->model()->item(0)->data(Qt::UserRole + 1).toString(), Process::get().ownUid);
    QVERIFY(serverTab()->addClientButton()->isEnabled());
    // The default group lists nobody.
    QVERIFY(selectGroup(block, 8));
    QCOMPARE(list->infoText(),
             QStringLiteral("Clients which are not in any other group are automatically inside this group."));
    QVERIFY(!serverTab()->addClientButton()->isEnabled());

    // Added by database ID, by unique ID; an unknown ID offers an invitation.
    QVERIFY(selectGroup(block, 7));
    const uint64 own = m_lv->server->databaseIdOf(0);
    serverTab()->onClientEntered(QString::number(own));
    QTRY_COMPARE_WITH_TIMEOUT(list->model()->rowCount(), 1, 20000);
    // Again: the server's 0x0a01 is not reported and nothing is asked.
    serverTab()->onClientEntered(Process::get().ownUid);
    QTest::qWait(800);
    QCOMPARE(list->model()->rowCount(), 1);
    QVERIFY(m_answers->asked.isEmpty());
    serverTab()->onClientEntered(QStringLiteral("999999"));
    QTRY_COMPARE_WITH_TIMEOUT(m_answers->invitations, 1, 20000);
    QVERIFY(m_answers->asked.last().endsWith(QStringLiteral("|IniviteForServerGroup")));

    // Removed after the question, which names the member and the group.
    // (The member list may be refilling after the look-ups above: the row is
    // chosen once it is back.)
    QTRY_COMPARE_WITH_TIMEOUT(list->model()->rowCount(), 1, 20000);
    list->view()->selectionModel()->setCurrentIndex(list->proxy()->index(0, 0), QItemSelectionModel::ClearAndSelect);
    QVERIFY(list->view()->selectionModel()->hasSelection());
    serverTab()->on_removeClientButton_clicked();
    QVERIFY(m_answers->asked.last().contains(QStringLiteral("\"Chat Tester\"\nfrom server group \"Normal\"")));
    auto inNormal = [this, own] {
        const std::vector<uint64_t> groups = m_lv->server->serverGroupsOf(own);
        return std::find(groups.begin(), groups.end(), uint64_t(7)) != groups.end();
    };
    QTRY_VERIFY_WITH_TIMEOUT(!inNormal(), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(list->model()->rowCount(), 0, 20000);

    // Clients dropped on another group's row go to that group; the list of
    // the current group is not asked again.
    QVERIFY(selectGroup(block, 6));
    // Its member list (the own client) is shown once it came: only then has
    // the server seen every list request the selection made.
    QTRY_COMPARE_WITH_TIMEOUT(list->model()->rowCount(), 1, 20000);
    auto* groupsView = qobject_cast<PermGroupsListView*>(block->groupsListView());
    QVERIFY(groupsView != nullptr);
    QCOMPARE(groupsView->clientsListView(), qobject_cast<PermClientsDragDropListView*>(list->view()));
    const int lists = m_lv->commands("servergroupclientlist").size();
    emit groupsView->addDroppedClients(7, {Process::get().ownUid});
    QTRY_VERIFY_WITH_TIMEOUT(inNormal(), 20000);
    QCOMPARE(m_lv->commands("servergroupclientlist").size(), lists);
}

void TestPermWindowLive::channelGroupTab() {
    QVERIFY(open());
    PermChannelGroupWidget* tab = m_window->channelGroupWidget();
    PermChunkGroups* block = tab->groupsBlock();
    QTRY_VERIFY_WITH_TIMEOUT(rowOf(block, 6) >= 0, 20000);
    QVERIFY(selectGroup(block, 6));
    const unsigned int talk = idOf(m_manager, "i_client_talk_power");
    unsigned int ids[] = {talk};
    int values[] = {33}, flags[] = {1};
    QSignalSpy done(tab, &PermWidget::permEditDone);
    emit tab->tree()->permissionAdded(6, ids, values, flags, flags, 1);
    QVERIFY(done.wait(20000));
    QCOMPARE(m_lv->server->permission(PermTarget{PermTargetKind::ChannelGroup, 6, 0}, talk)->value, 33);
    // Channel groups carry values only.
    const auto sent = m_lv->commands("channelgroupaddperm").last();
    QVERIFY(!sent.has("permnegated"));
    block->onGroupAddDialogAccepted(QStringLiteral("Moderators"), 1, -1);
    QTRY_VERIFY_WITH_TIMEOUT(groupID(*m_lv->server, GroupKind::Channel, "Moderators") != 0, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(block->currentGroupID(), groupID(*m_lv->server, GroupKind::Channel, "Moderators"),
                              20000);
}

void TestPermWindowLive::singleTargetTabs() {
    QVERIFY(open());
    const unsigned int talk = idOf(m_manager, "i_client_talk_power");
    unsigned int ids[] = {talk};
    int values[] = {12}, zero[] = {0}, skip[] = {1};

    PermChannelsWidget* channels = m_window->channelWidget();
    channels->setChannel(kOther);
    QCOMPARE(channels->channelsBlock()->currentChannelID(), uint64(kOther));
    emit channels->tree()->permissionAdded(kOther, ids, values, zero, zero, 1);
    QTRY_COMPARE_WITH_TIMEOUT(
        m_lv->server->permission(PermTarget{PermTargetKind::Channel, kOther, 0}, talk).value_or(vmx::loopback::PermValue{}).value,
        12, 20000);

    const uint64 own = m_lv->server->databaseIdOf(0);
    PermClientWidget* client = m_window->clientWidget();
    client->setClient(own, Process::get().ownUid);
    QCOMPARE(client->clientBlock()->clientDatabaseID(), own);
    QCOMPARE(client->clientBlock()->clientNameLineEdit()->text(), QStringLiteral("Chat Tester"));
    QVERIFY(client->tree()->isEnabled());
    emit client->tree()->permissionAdded(own, ids, values, zero, skip, 1);
    QTRY_VERIFY_WITH_TIMEOUT(m_lv->server->permission(PermTarget{PermTargetKind::Client, own, 0}, talk).has_value(),
                             20000);
    QCOMPARE(m_lv->server->permission(PermTarget{PermTargetKind::Client, own, 0}, talk)->skip, true);

    PermChannelClientWidget* cc = m_window->channelClientWidget();
    cc->setClientAndChannel(own, Process::get().ownUid, kParent);
    QCOMPARE(cc->channelsBlock()->currentChannelID(), uint64(kParent));
    emit cc->tree()->permissionAdded(kParent, own, ids, values, zero, zero, 1);
    QTRY_VERIFY_WITH_TIMEOUT(
        m_lv->server->permission(PermTarget{PermTargetKind::ChannelClient, kParent, own}, talk).has_value(), 20000);

    // An unknown client by database ID: both fields say so.
    m_lv->server->failNext("clientgetnamefromdbid", 0x0200, "invalid clientID");
    client->clientBlock()->setClient(0, QStringLiteral("987654"));
    QTRY_COMPARE_WITH_TIMEOUT(client->clientBlock()->clientNameLineEdit()->text(), QStringLiteral("Unknown"), 20000);
    QCOMPARE(client->clientBlock()->clientDatabaseID(), uint64(0));
    QCOMPARE(client->clientBlock()->clientUniqueIdLineEdit()->text(), QStringLiteral("Unknown"));
    // By an identifier nobody has: the server's empty answer says so too.
    client->setClient(own, Process::get().ownUid);
    QTRY_COMPARE_WITH_TIMEOUT(client->clientBlock()->clientNameLineEdit()->text(), QStringLiteral("Chat Tester"), 20000);
    client->clientBlock()->clientLineEdit()->setText(QStringLiteral("nobody<b>=</b>"));
    client->clientBlock()->onClientChanged();
    QTRY_COMPARE_WITH_TIMEOUT(client->clientBlock()->clientNameLineEdit()->text(), QStringLiteral("Unknown"), 20000);
    QVERIFY(!client->tree()->isEnabled());
}

void TestPermWindowLive::channelRenameRefillsTheLists_data() {
    QTest::addColumn<int>("actor");
    QTest::newRow("by the server") << 0;
    QTest::newRow("by another client") << int(kFriend);
}

// A channel renamed on the server while both channel tabs show it: their
// lists show the new name at once, and the same channel stays current
// without a new request for its values.
void TestPermWindowLive::channelRenameRefillsTheLists() {
    QFETCH(int, actor);
    QVERIFY(open());
    PermChannelsWidget* channels = m_window->channelWidget();
    channels->setChannel(kOther);
    PermChannelClientWidget* cc = m_window->channelClientWidget();
    const uint64 own = m_lv->server->databaseIdOf(0);
    cc->setClientAndChannel(own, Process::get().ownUid, kOther);
    const auto nameIn = [](PermChunkChannels* block, uint64 id) {
        for (QTreeWidgetItemIterator it(block->channelsTreeWidget()); *it; ++it)
            if ((*it)->data(0, Qt::UserRole).toULongLong() == id) return (*it)->text(0);
        return QStringLiteral("<no row>");
    };
    QVERIFY(nameIn(channels->channelsBlock(), kOther).contains(QStringLiteral("Other")));
    // Requests of one kind for one channel the server got.
    const auto asked = [this](const std::string& name, uint64 cid) {
        int n = 0;
        for (const auto& c : m_lv->commands(name))
            if (c.getUnsigned("cid") == cid) ++n;
        return n;
    };
    // Every request sent so far has reached the server once one sent
    // after them has (commands arrive in order).
    const auto barrier = [this] {
        const qsizetype before = m_lv->commands("serverrequestconnectioninfo").size();
        return vmxclient_requestServerConnectionInfo(m_lv->handler(), nullptr) == 0 &&
               m_lv->waitCommand("serverrequestconnectioninfo", static_cast<int>(before) + 1).has_value();
    };
    QVERIFY(barrier());
    QVERIFY(asked("channelpermlist", kOther) > 0 && asked("channelclientpermlist", kOther) > 0);
    const int channelLists = asked("channelpermlist", kOther);
    const int channelClientLists = asked("channelclientpermlist", kOther);

    QVERIFY(m_lv->server->scriptAs(static_cast<uint16_t>(actor), "channeledit cid=4 channel_name=Renamed"));
    for (PermChunkChannels* block : {channels->channelsBlock(), cc->channelsBlock()}) {
        QTRY_VERIFY_WITH_TIMEOUT(nameIn(block, kOther).contains(QStringLiteral("Renamed")), 20000);
        QVERIFY(!nameIn(block, kOther).contains(QStringLiteral("Other")));
        QCOMPARE(block->currentChannelID(), uint64(kOther));
    }
    QVERIFY(barrier());
    QCOMPARE(asked("channelpermlist", kOther), channelLists);
    QCOMPARE(asked("channelclientpermlist", kOther), channelClientLists);
}

void TestPermWindowLive::dragOverTheWindowReachesIt() {
    QVERIFY(open());
    // The drag manager hands a drag to the widget under the pointer or to
    // its nearest parent that accepts drops. The window raises itself when
    // a drag enters, so a drag over its own parts (here the info line) must
    // reach it; before, it reached nothing and the window stayed behind.
    QWidget* target = m_window->findChild<QLabel*>(QStringLiteral("permissionInfoLabel"));
    QVERIFY(target);
    while (target && !target->acceptDrops()) target = target->parentWidget();
    QCOMPARE(target, m_window.data());
    // The window itself takes no drop.
    QMimeData mime;
    mime.setText(QStringLiteral("x"));
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_window.data(), &enter);
    QVERIFY(!enter.isAccepted());
}

void TestPermWindowLive::windowTabsAndClosing() {
    QVERIFY(open());
    QCOMPARE(m_window->tabWidget()->count(), 5);
    // The forms' object names, which layouts and style sheets find them by.
    // Names that several forms of the window use are looked up directly
    // below their own form.
    QWidget* membersPane =
        m_window->serverGroupWidget()->findChild<QWidget*>(QStringLiteral("serverGroupClientsWidget"));
    QVERIFY(membersPane != nullptr);
    struct FormName {
        QObject* root;
        const char* name;
        const char* className;
    };
    const FormName names[] = {{m_window.data(), "verticalLayout", "QVBoxLayout"},
                              {m_window.data(), "buttonBox", "QDialogButtonBox"},
                              {m_window->serverGroupWidget(), "verticalLayout_3", "QVBoxLayout"},
                              {membersPane->layout(), "horizontalLayout_2", "QHBoxLayout"},
                              {membersPane->layout(), "horizontalLayout", "QHBoxLayout"},
                              {membersPane, "label", "QLabel"}};
    for (const FormName& n : names) {
        QObject* found = n.root->findChild<QObject*>(QLatin1String(n.name), Qt::FindDirectChildrenOnly);
        QVERIFY2(found != nullptr, n.name);
        QCOMPARE(QString::fromLatin1(found->metaObject()->className()), QString::fromLatin1(n.className));
    }
    // A second call raises the same window on the asked tab.
    QCOMPARE(PermissionsWidget::showPermissionsWidget(m_lv->view, 3, 0, QString(), 0), m_window.data());
    QCOMPARE(m_window->tabWidget()->currentWidget(), m_window->channelGroupWidget());
    // The program's seam opens it too.
    QVERIFY(serverTab()->isAdvancedView());

    PermissionsManager::setAdvancedPermissions(false);
    QCOMPARE(m_window->tabWidget()->count(), 2);
    QCOMPARE(m_window->tabWidget()->tabText(1), QStringLiteral("Channel Groups"));
    PermissionsWidget::showPermissionsWidget(m_lv->view, 1, 0, QString(), 0);
    QCOMPARE(m_window->tabWidget()->currentWidget(), m_window->channelGroupWidget());
    m_window->tabWidget()->setCurrentIndex(0);
    QTest::keyClick(m_window.data(), Qt::Key_F2, Qt::ControlModifier);
    QCOMPARE(m_window->tabWidget()->currentIndex(), 1);
    QTest::keyClick(m_window.data(), Qt::Key_F3, Qt::ControlModifier);
    QCOMPARE(m_window->tabWidget()->currentIndex(), 1);
    PermissionsManager::setAdvancedPermissions(true);
    QCOMPARE(m_window->tabWidget()->count(), 5);
    QCOMPARE(m_window->tabWidget()->widget(1), m_window->clientWidget());
    QCOMPARE(m_window->tabWidget()->widget(2), m_window->channelWidget());
    QCOMPARE(m_window->tabWidget()->widget(4), m_window->channelClientWidget());

    // Losing the connection closes the window. The server says the client
    // timed out (the loss a silent server ends in too, but without waiting
    // out the library's own time-out of a silent server).
    QVERIFY(m_lv->server->removeClient(0, 3, "connection lost"));
    QTRY_VERIFY_WITH_TIMEOUT(m_window.isNull(), 90000);
}

QTEST_MAIN(TestPermWindowLive)
#include "tst_permwindowlive.moc"
