// Groups and their members in the permissions window of the real main
// window: two stored identities (Alice, the server's first client and so its
// administrator, and Bob, a normal user) in two tabs on one loopback server
// with groups, the program's install functions (templates included) and the
// real library. Alice works through the window's own dialogs and buttons:
// groups added by template and by type, copied as new groups and over
// existing ones; members added by database ID, unique ID and drag, unknown
// IDs, duplicates and removals; the clients of a channel group. Refused
// edits show the server's reason and its state; flooding disables a tab
// until Reload; and an old server (build 13000) gets a change in slices.
// Bob's own view follows what Alice does to him.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include "admin/dragdroplistwidget.h"
#include "admin/invitationdialog.h"
#include "bridge/ecbdata.h"
#include "bridge/errorcallbacklist.h"
#include "foundation/clienthelpers.h"
#include "mainwindowsession.h"
#include "permissions/channelselectiondialog.h"
#include "permissions/easypermissionswidget.h"
#include "permissions/groupadddialog.h"
#include "permissions/permaddclientdialog.h"
#include "permissions/permchunks.h"
#include "permissions/permconfirmdeletegroupdialog.h"
#include "permissions/permgroupcopydialog.h"
#include "permissions/permgroupwidgets.h"
#include "permissions/permissionnametable.h"
#include "permissions/permissionsmanager.h"
#include "permissions/permissionstree.h"
#include "permissions/permissionswidget.h"
#include "permissions/permseams.h"
#include "permmainwindowsupport.h"
#include "program/install.h"

using namespace mainwindowsession;
using namespace permmainwindow;
using vmx::loopback::GroupKind;
using vmx::loopback::PermTarget;
using vmx::loopback::PermTargetKind;

namespace {

constexpr uint64 kNormal = 7;
constexpr uint64 kGuest = 8;
constexpr uint64 kChannelOperator = 6;

std::vector<std::string> catalogue() {
    std::vector<std::string> names;
    for (const char* name : permissionnametable::kNames) names.emplace_back(name);
    return names;
}

QList<int> groupsOf(const QString& list) {
    QList<int> ids;
    for (const QString& part : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) ids << part.trimmed().toInt();
    return ids;
}

InvitationDialog* shownInvitation() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<InvitationDialog*>(w); dialog != nullptr && dialog->isVisible()) return dialog;
    return nullptr;
}

}  // namespace

class TestPermGroupsMainWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void groupAdded_data();
    void groupAdded();
    void groupCopied_data();
    void groupCopied();
    void deletedThroughTheConfirmation_data();
    void deletedThroughTheConfirmation();
    void memberAddedByUniqueID();
    void memberAddedByDrag();
    void unknownIDAsksForInvitation_data();
    void unknownIDAsksForInvitation();
    void duplicateMemberSilent();
    void removalAsked_data();
    void removalAsked();
    void channelGroupClientsAddedAndRemoved();
    void refusedEditShowsTheServersState_data();
    void refusedEditShowsTheServersState();
    void floodingDisablesUntilReload_data();
    void floodingDisablesUntilReload();
    void reopenedWindowReadsTheGroupsAgain();
    void slicesOnAnOldServer();
    void cleanupTestCase();

private:
    PermissionsWidget* openWindow(ServerView* view, const QString& entry);
    PermServerGroupWidget* aliceServerTab();
    // Every answer the view's connection owes has arrived: answers come in
    // the order of the requests, so one more request's answer is the sign.
    bool answered(ServerView* view);
    // A regular server group of that name made by Alice, selected in her
    // window; 0 when it could not be made.
    uint64 makeGroup(const QString& name, int type = 1);
    size_t session(ServerView* view) const { return m_session.sessionOf(view).value_or(size_t(-1)); }
    uint64 dbidOf(ServerView* view) const { return m_session.server->databaseIdOf(session(view)); }
    QString uidOf(ServerView* view) const {
        return QString::fromStdString(m_session.server->uniqueIdOf(session(view)));
    }
    // Bob's own view of his server groups and channel group.
    QList<int> bobsServerGroups() const {
        return groupsOf(getClientVariableAsQString(m_bob->getServerConnectionHandlerID(), m_bob->getClientID(),
                                                   client_servergroups));
    }
    int bobsChannelGroup() const {
        return getClientVariableAsQString(m_bob->getServerConnectionHandlerID(), m_bob->getClientID(),
                                          client_channel_group_id)
            .toInt();
    }
    PermissionsManager* rights(ServerView* view) const {
        return qobject_cast<PermissionsManager*>(view->permissionsManager());
    }
    unsigned int idOf(const char* name) const { return rights(m_alice)->getPermissionIDByName(QLatin1String(name)); }

    Session m_session;
    Questions m_questions;
    QStringList m_identities;
    QPointer<ServerView> m_alice;
    QPointer<ServerView> m_bob;
    std::unique_ptr<vmx::loopback::LoopbackServer> m_oldServer;
    QPointer<ServerView> m_aliceOld;
};

void TestPermGroupsMainWindow::initTestCase() {
    QVERIFY(m_session.install());
    // The questions come here, not to the recording seam of the session.
    DialogPrompts::setCurrent(&m_questions);
    program::installPermissionTemplates();
    QVERIFY(m_session.makeWindow());
    storeIdentities({{QStringLiteral("Alice"), QStringLiteral("Alice")}, {QStringLiteral("Bob"), QStringLiteral("Bob")}},
                    &m_identities);
    vmx::loopback::ServerConfig config = m_session.serverConfig();
    config.groups = true;
    config.adminFirstClient = true;
    config.neededPermissions.clear();
    // The whole catalogue: the groups' values and the editor need its names.
    config.permissionNames = catalogue();
    m_session.startServer(config);
    m_alice = m_session.connectTab(QStringLiteral("Alice"), QStringLiteral("Alice"));
    QVERIFY(m_alice);
    m_bob = m_session.connectTab(QStringLiteral("Bob"), QStringLiteral("Bob"));
    QVERIFY(m_bob);
    PermissionsManager::setAdvancedPermissions(true);
    QVERIFY(rights(m_alice) != nullptr && rights(m_bob) != nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(rights(m_alice)->getNeededPermission(QStringLiteral("i_group_modify_power")) > 0, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(rights(m_bob)->hasNeededPermissions(), kWaitMs);
}

PermissionsWidget* TestPermGroupsMainWindow::openWindow(ServerView* view, const QString& entry) {
    m_session.tabs()->setCurrentWidget(view);
    QAction* action = actionNamed(m_session.window, entry);
    if (action == nullptr) return nullptr;
    aboutToShow(action);
    if (!QTest::qWaitFor([action] { return action->isEnabled(); }, kWaitMs)) return nullptr;
    action->trigger();
    return PermissionsWidget::windowOf(view->getServerConnectionHandlerID());
}

PermServerGroupWidget* TestPermGroupsMainWindow::aliceServerTab() {
    PermissionsWidget* window = openWindow(m_alice, QStringLiteral("&Server Groups"));
    if (window == nullptr) return nullptr;
    PermServerGroupWidget* tab = window->serverGroupWidget();
    if (!QTest::qWaitFor([tab] { return tab->groupsBlock()->model()->rowCount() >= 3; }, kWaitMs)) return nullptr;
    return tab;
}

bool TestPermGroupsMainWindow::answered(ServerView* view) {
    bool arrived = false;
    const QString rc = view->errorCallbackList()->add(
        [&arrived](const ECBData& d) { arrived = true, d.errorMessage.clear(); }, true, this);
    if (vmxclient_requestServerGroupList(view->getServerConnectionHandlerID(), rc.toUtf8().constData()) != 0)
        return false;
    return QTest::qWaitFor([&arrived] { return arrived; }, kWaitMs);
}

uint64 TestPermGroupsMainWindow::makeGroup(const QString& name, int type) {
    PermServerGroupWidget* tab = aliceServerTab();
    if (tab == nullptr) return 0;
    if (groupID(*m_session.server, GroupKind::Server, name) == 0) tab->groupsBlock()->onGroupAddDialogAccepted(name, type, -1);
    uint64 id = 0;
    if (!QTest::qWaitFor([&] { return (id = groupID(*m_session.server, GroupKind::Server, name)) != 0; }, kWaitMs))
        return 0;
    if (!QTest::qWaitFor([&] { return selectGroup(tab->groupsBlock(), id); }, kWaitMs)) return 0;
    return id;
}

// The add dialog of the Add button: in the basic view a template makes a
// regular group that the template page fills at once; in the advanced view
// the chosen type is the group's type.
void TestPermGroupsMainWindow::groupAdded_data() {
    QTest::addColumn<bool>("advanced");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("type");
    QTest::newRow("basic: the Normal template") << false << "Normal" << "From Normal" << 1;
    QTest::newRow("advanced: regular") << true << "Regular group" << "Plain Regular" << 1;
    QTest::newRow("advanced: template") << true << "Template group" << "New Template" << 0;
    QTest::newRow("advanced: server query") << true << "ServerQuery group" << "New Query" << 2;
}

void TestPermGroupsMainWindow::groupAdded() {
    QFETCH(bool, advanced);
    QFETCH(QString, choice);
    QFETCH(QString, name);
    QFETCH(int, type);
    PermServerGroupWidget* tab = aliceServerTab();
    QVERIFY(tab != nullptr);
    PermissionsManager::setAdvancedPermissions(advanced);
    const auto restore = qScopeGuard([] { PermissionsManager::setAdvancedPermissions(true); });
    PermChunkGroups* block = tab->groupsBlock();
    const size_t adds = m_session.commands(session(m_alice), "servergroupadd").size();

    block->addGroupButton()->click();
    QPointer<GroupAddDialog> dialog = GroupAddDialog::dialogOf(block);
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    const int index = dialog->comboBox()->findText(choice);
    QVERIFY2(index >= 0, qPrintable(choice));
    dialog->comboBox()->setCurrentIndex(index);
    QTest::keyClicks(dialog->nameLineEdit(), name);
    QVERIFY(pressOk(dialog));
    QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), kWaitMs);

    QTRY_VERIFY_WITH_TIMEOUT(groupID(*m_session.server, GroupKind::Server, name) != 0, kWaitMs);
    const uint64 id = groupID(*m_session.server, GroupKind::Server, name);
    const auto sent = m_session.commands(session(m_alice), "servergroupadd");
    QCOMPARE(sent.size(), adds + 1);
    QCOMPARE(sent.back().get("type").value_or(""), std::to_string(type));
    QCOMPARE(groupType(*m_session.server, GroupKind::Server, id), type);
    // Alice's list selects the new group; Bob's connection knows it by name.
    QTRY_COMPARE_WITH_TIMEOUT(block->currentGroupID(), id, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(rights(m_bob)->getServerGroupName(id), name, kWaitMs);

    if (!advanced) {
        // The template's values are on the server without Apply, and the
        // page shows the template it was made from, unmodified.
        auto* page = qobject_cast<EasyPermissionsWidget*>(tab->templatePage());
        QVERIFY(page != nullptr);
        QCOMPARE(tab->stackedWidget()->currentIndex(), 0);
        auto* templates = page->findChild<QComboBox*>(QStringLiteral("templateComboBox"));
        QVERIFY(templates != nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(!page->isApplying() && templates->currentText() == choice &&
                                     rights(m_alice)->m_serverGroupPermsReceived.contains(id),
                                 kWaitMs);
        QVERIFY(!page->isModified());
        const auto definitions = page->collectedDefinitions();
        QVERIFY(!definitions.isEmpty());
        for (const auto& [permission, value] : definitions) {
            const auto stored = m_session.server->permission(PermTarget{PermTargetKind::ServerGroup, id, 0},
                                                             rights(m_alice)->getPermissionIDByName(permission));
            QVERIFY2(stored.has_value(), qPrintable(permission));
            QCOMPARE(stored->value, value);
        }
    }
}

// The copy dialog of the Copy button, from a group with a value of its own:
// into a new group; over a regular group, which keeps its name while its
// values, the cached list in Alice's window and Bob's own values (he is a
// member) follow, also when the target's list Alice asked for before the
// copy is still on its way (it shows the values before the copy and must
// not be kept as the target's list); over a template group only after the
// overwrite question.
void TestPermGroupsMainWindow::groupCopied_data() {
    QTest::addColumn<QString>("target");  // empty: a new group
    QTest::addColumn<int>("targetType");
    QTest::addColumn<int>("confirm");     // -1: no question expected
    QTest::addColumn<bool>("copied");
    QTest::addColumn<bool>("listOnItsWay");
    QTest::newRow("new group") << QString() << 1 << -1 << true << false;
    QTest::newRow("over a regular group") << "Copy Target" << 1 << -1 << true << false;
    QTest::newRow("over a regular group, its list on its way") << "Copy Target" << 1 << -1 << true << true;
    QTest::newRow("over a template group, declined") << "Copy Template" << 0 << 0 << false << false;
    QTest::newRow("over a template group, confirmed") << "Copy Template" << 0 << 1 << true << false;
}

void TestPermGroupsMainWindow::groupCopied() {
    QFETCH(QString, target);
    QFETCH(int, targetType);
    QFETCH(int, confirm);
    QFETCH(bool, copied);
    QFETCH(bool, listOnItsWay);
    const unsigned int talk = idOf("i_client_talk_power");
    QVERIFY(talk != 0);
    uint64 to = 0;
    if (!target.isEmpty()) {
        to = makeGroup(target, targetType);
        QVERIFY(to != 0);
        QVERIFY(m_session.server->setPermission(PermTarget{PermTargetKind::ServerGroup, to, 0}, talk, 5));
        if (targetType == 1) m_session.server->addServerGroupMember(to, dbidOf(m_bob));
    }
    const QString sourceName = QStringLiteral("Copy Source");
    const uint64 from = makeGroup(sourceName);
    QVERIFY(from != 0);
    static int rows = 0;
    const int value = 41 + rows++;  // a value of this row
    QVERIFY(m_session.server->setPermission(PermTarget{PermTargetKind::ServerGroup, from, 0}, talk, value));
    PermServerGroupWidget* tab = aliceServerTab();
    QVERIFY(tab != nullptr);
    PermChunkGroups* block = tab->groupsBlock();
    PermissionsManager* alice = rights(m_alice);
    PermissionsWidget* window = PermissionsWidget::windowOf(m_alice->getServerConnectionHandlerID());
    QVERIFY(window != nullptr);
    // Reload, then every answer: the window has read the groups again and
    // asks for each group's list anew.
    auto reloaded = [&] {
        window->reloadButton()->click();
        return answered(m_alice) && rowOf(block, to) >= 0 && rowOf(block, from) >= 0;
    };
    if (to != 0) {
        // Alice has the target's list in her window, read after the values
        // above were set (the list that making the group asked for may
        // have been read before).
        QVERIFY(reloaded());
        QVERIFY(selectGroup(block, kNormal));
        QVERIFY(selectGroup(block, to));
        QTRY_VERIFY_WITH_TIMEOUT(alice->m_serverGroupPermsReceived.contains(to), kWaitMs);
        QCOMPARE(alice->m_serverGroupPermissions.value(to).value(talk).value, 5);
    }
    QVERIFY(selectGroup(block, from));
    if (listOnItsWay) {
        // Alice shows the target once more and goes back to the source: the
        // target's list is asked for and cannot have arrived when the copy
        // goes out, as no event is handled in between.
        QVERIFY(reloaded());
        QVERIFY(selectGroup(block, to));
        QVERIFY(!alice->m_serverGroupPermsReceived.contains(to));
        QVERIFY(selectGroup(block, from));
    }
    const size_t copies = m_session.commands(session(m_alice), "servergroupcopy").size();
    // The target's lists Alice asked for after her last copy (the server
    // reads commands in the order they were sent).
    auto listsAfterCopy = [this](uint64 group) {
        size_t n = 0;
        for (const auto& c : m_session.server->commands(session(m_alice))) {
            if (c.name == "servergroupcopy")
                n = 0;
            else if (c.name == "servergrouppermlist" && c.get("sgid").value_or("") == std::to_string(group))
                ++n;
        }
        return n;
    };

    block->copyGroupButton()->click();
    QPointer<PermGroupCopyDialog> dialog = block->findChild<PermGroupCopyDialog*>();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QVERIFY(dialog->copyFromLabel()->text().contains(sourceName));
    if (to != 0) {
        const int index = dialog->targetGroupComboBox()->findData(QVariant::fromValue<quint64>(to));
        QVERIFY(index > 0);
        dialog->targetGroupComboBox()->setCurrentIndex(index);
        QCOMPARE(dialog->groupNameLineEdit()->text(), target);
        QVERIFY(!dialog->groupNameLineEdit()->isEnabled());
    }
    const QString newName = dialog->groupNameLineEdit()->text();
    const qsizetype asked = m_questions.asked.size();
    if (confirm >= 0) m_questions.answers << (confirm == 1);
    QVERIFY(pressOk(dialog));
    QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), kWaitMs);
    if (confirm >= 0) {
        QCOMPARE(m_questions.asked.size(), asked + 1);
        QCOMPARE(m_questions.asked.last(),
                 QStringLiteral("question|Confirmation|You are about to overwrite a template group.\n"
                                "Do you want to continue?"));
    } else {
        QCOMPARE(m_questions.asked.size(), asked);
    }
    QVERIFY(answered(m_alice));
    const auto sent = m_session.commands(session(m_alice), "servergroupcopy");
    if (!copied) {
        QCOMPARE(sent.size(), copies);
        QCOMPARE(m_session.server->permission(PermTarget{PermTargetKind::ServerGroup, to, 0}, talk)->value, 5);
        return;
    }
    QCOMPARE(sent.size(), copies + 1);
    QCOMPARE(sent.back().get("ssgid").value_or(""), std::to_string(from));
    QCOMPARE(sent.back().get("tsgid").value_or(""), std::to_string(to));
    if (to == 0) {
        QCOMPARE(newName, QStringLiteral("Copy Source (Copy)"));
        QTRY_VERIFY_WITH_TIMEOUT(groupID(*m_session.server, GroupKind::Server, newName) != 0, kWaitMs);
        to = groupID(*m_session.server, GroupKind::Server, newName);
        // The copy is selected when the new list arrives.
        QTRY_COMPARE_WITH_TIMEOUT(block->currentGroupID(), to, kWaitMs);
    } else {
        QCOMPARE(groupID(*m_session.server, GroupKind::Server, target), to);
        // The cached list of the target went: showing it asked the server.
        QTRY_VERIFY_WITH_TIMEOUT(listsAfterCopy(to) > 0, kWaitMs);
        if (targetType == 1)
            QTRY_COMPARE_WITH_TIMEOUT(rights(m_bob)->getNeededPermission(QStringLiteral("i_client_talk_power")), value,
                                  kWaitMs);
    }
    QCOMPARE(m_session.server->permission(PermTarget{PermTargetKind::ServerGroup, to, 0}, talk)->value, value);
    QVERIFY(selectGroup(block, to) || block->currentGroupID() == to);
    PermissionsTree* tree = tab->tree();
    QTRY_VERIFY_WITH_TIMEOUT(alice->m_serverGroupPermsReceived.contains(to) && tree->permissionItem(talk) != nullptr &&
                                 tree->columnItem(tree->permissionItem(talk), PermissionsTree::ColValue)->text() ==
                                     QString::number(value),
                             kWaitMs);
    if (targetType == 1 && !target.isEmpty()) {
        // Bob leaves the target again for the rows that follow.
        QVERIFY(vmxclient_requestServerGroupDelClient(m_alice->getServerConnectionHandlerID(), to, dbidOf(m_bob),
                                                      nullptr) == 0);
        QTRY_VERIFY_WITH_TIMEOUT(!bobsServerGroups().contains(int(to)), kWaitMs);
    }
}

// Remove on a group Bob is a member of opens the confirmation, which names
// the group literally: without its check box the server refuses ("group is
// not empty", shown in Alice's server tab) and the group stays in every
// list; with it the group goes, from Alice's list and from Bob's groups.
void TestPermGroupsMainWindow::deletedThroughTheConfirmation_data() {
    QTest::addColumn<bool>("force");
    QTest::newRow("without force") << false;
    QTest::newRow("with force") << true;
}

void TestPermGroupsMainWindow::deletedThroughTheConfirmation() {
    QFETCH(bool, force);
    const QString name = QStringLiteral("Doomed & <i>Co</i>");
    const uint64 group = makeGroup(name);
    QVERIFY(group != 0);
    m_session.server->addServerGroupMember(group, dbidOf(m_bob));
    QTRY_VERIFY_WITH_TIMEOUT(bobsServerGroups().contains(int(group)), kWaitMs);
    PermServerGroupWidget* tab = aliceServerTab();
    QVERIFY(tab != nullptr);
    PermChunkGroups* block = tab->groupsBlock();
    QVERIFY(selectGroup(block, group));
    QVERIFY(block->removeGroupButton()->isEnabled());
    const int reported = m_session.serverTabText(m_alice).count(QStringLiteral("group is not empty"));
    block->removeGroupButton()->click();
    QPointer<PermConfirmDeleteGroupDialog> dialog = PermConfirmDeleteGroupDialog::dialogOf(tab, group);
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->label()->text(),
             QStringLiteral("<p>Please confirm deleting group <strong>Doomed &amp; &lt;i&gt;Co&lt;/i&gt;</strong>.</p>"));
    QVERIFY(dialog->forceCheckBox() != nullptr && !dialog->forceCheckBox()->isChecked());
    dialog->forceCheckBox()->setChecked(force);
    QPushButton* deleteButton = nullptr;
    for (QPushButton* b : dialog->findChildren<QPushButton*>())
        if (b->text() == QLatin1String("Delete Group")) deleteButton = b;
    QVERIFY(deleteButton != nullptr);
    const size_t deletes = m_session.commands(session(m_alice), "servergroupdel").size();
    deleteButton->click();
    QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), kWaitMs);
    QVERIFY(answered(m_alice));
    const auto sent = m_session.commands(session(m_alice), "servergroupdel");
    QCOMPARE(sent.size(), deletes + 1);
    QCOMPARE(sent.back().has("force") && sent.back().get("force").value_or("0") != "0", force);
    if (!force) {
        QCOMPARE(groupID(*m_session.server, GroupKind::Server, name), group);
        QVERIFY(rowOf(block, group) >= 0);
        QTRY_COMPARE_WITH_TIMEOUT(m_session.serverTabText(m_alice).count(QStringLiteral("group is not empty")),
                                  reported + 1, kWaitMs);
        QCOMPARE(rights(m_bob)->getServerGroupName(group), name);
        QVERIFY(bobsServerGroups().contains(int(group)));
        return;
    }
    QCOMPARE(groupID(*m_session.server, GroupKind::Server, name), uint64(0));
    QTRY_VERIFY_WITH_TIMEOUT(rowOf(block, group) < 0, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(rights(m_bob)->getServerGroup(group) == nullptr, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!bobsServerGroups().contains(int(group)), kWaitMs);
    // The list goes on with a group selected.
    QTRY_VERIFY_WITH_TIMEOUT(block->currentGroupID() != 0 && block->currentGroupID() != group, kWaitMs);
}

// Bob's unique ID typed into the add dialog: Alice's connection asks for his
// database ID, then adds him; her list shows him and his own view learns
// his new group.
void TestPermGroupsMainWindow::memberAddedByUniqueID() {
    const uint64 group = makeGroup(QStringLiteral("By Identity"));
    QVERIFY(group != 0);
    PermServerGroupWidget* tab = aliceServerTab();
    QVERIFY(tab != nullptr);
    QVERIFY(tab->addClientButton()->isEnabled());
    const size_t lookups = m_session.commands(session(m_alice), "clientgetdbidfromuid").size();
    tab->addClientButton()->click();
    PermAddClientDialog* dialog = tab->addClientDialog();
    QVERIFY(dialog != nullptr && dialog->isVisible());
    QTest::keyClicks(dialog->lineEdit(), uidOf(m_bob));
    QVERIFY(pressOk(dialog));
    QVERIFY(!dialog->isVisible());

    QTRY_VERIFY_WITH_TIMEOUT(tab->clientsList()->containsUniqueID(uidOf(m_bob)), kWaitMs);
    QCOMPARE(m_session.commands(session(m_alice), "clientgetdbidfromuid").size(), lookups + 1);
    QVERIFY(tab->pendingUniqueIDs().isEmpty());
    QCOMPARE(tab->clientsList()->model()->rowCount(), 1);
    QCOMPARE(tab->clientsList()->model()->item(0)->text(), QStringLiteral("Bob"));
    QCOMPARE(tab->clientsList()->model()->item(0)->data(Qt::UserRole).toULongLong(), dbidOf(m_bob));
    const std::vector<uint64_t> groups = m_session.server->serverGroupsOf(dbidOf(m_bob));
    QVERIFY(std::find(groups.begin(), groups.end(), group) != groups.end());
    QTRY_VERIFY_WITH_TIMEOUT(bobsServerGroups().contains(int(group)), kWaitMs);
}

// Bob dragged from the channel tree of Alice's tab onto the member list of
// the current group, with the record the tree builds; then from that member
// list onto another group's row, with the record the list builds: the
// request goes to the dropped-on group and the current list is not asked
// again. A drop of a client the current list already shows is refused.
void TestPermGroupsMainWindow::memberAddedByDrag() {
    const uint64 other = makeGroup(QStringLiteral("Dropped On Row"));
    QVERIFY(other != 0);
    const uint64 group = makeGroup(QStringLiteral("Dragged Into"));
    QVERIFY(group != 0);
    PermServerGroupWidget* tab = aliceServerTab();
    QVERIFY(tab != nullptr);
    PermClientsList* list = tab->clientsList();
    QTRY_VERIFY_WITH_TIMEOUT(list->view()->acceptDrops(), kWaitMs);

    TreeModel* tree = m_alice->treeModel();
    const QModelIndex bobInTree = tree->indexOf(tree->getClientItem(m_bob->getClientID()));
    QVERIFY(bobInTree.isValid());
    std::unique_ptr<QMimeData> fromTree(tree->mimeData({bobInTree}));
    QVERIFY(fromTree != nullptr);
    QVERIFY(dropOn(list->view()->viewport(), list->view()->viewport()->rect().center(), fromTree.get()));
    QTRY_VERIFY_WITH_TIMEOUT(list->containsUniqueID(uidOf(m_bob)), kWaitMs);
    std::vector<uint64_t> groups = m_session.server->serverGroupsOf(dbidOf(m_bob));
    QVERIFY(std::find(groups.begin(), groups.end(), group) != groups.end());
    // Listed now: the same drop is refused.
    QVERIFY(!dropOn(list->view()->viewport(), list->view()->viewport()->rect().center(), fromTree.get()));

    // From the member list onto the other group's row.
    QStandardItem* bobRow = list->model()->item(0);
    QVERIFY(bobRow != nullptr);
    std::unique_ptr<QMimeData> fromList(list->model()->mimeData({bobRow->index()}));
    QVERIFY(fromList != nullptr);
    QListView* groupsView = tab->groupsBlock()->groupsListView();
    const QModelIndex row = tab->groupsBlock()->model()->index(rowOf(tab->groupsBlock(), other), 0);
    groupsView->scrollTo(row);
    const size_t memberLists = m_session.commands(session(m_alice), "servergroupclientlist").size();
    QVERIFY(dropOn(groupsView->viewport(), groupsView->visualRect(row).center(), fromList.get()));
    QTRY_VERIFY_WITH_TIMEOUT(bobsServerGroups().contains(int(other)), kWaitMs);
    groups = m_session.server->serverGroupsOf(dbidOf(m_bob));
    QVERIFY(std::find(groups.begin(), groups.end(), other) != groups.end());
    QVERIFY(answered(m_alice));
    QCOMPARE(tab->groupsBlock()->currentGroupID(), group);
    QCOMPARE(m_session.commands(session(m_alice), "servergroupclientlist").size(), memberLists);
}

// An ID the server does not know, typed into the add dialog: the server's
// refusal is not reported, the invitation is offered instead, and the
// invitation window opens only when the user says yes.
void TestPermGroupsMainWindow::unknownIDAsksForInvitation_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("yes");
    QTest::newRow("database ID, yes") << "999999" << true;
    QTest::newRow("database ID, no") << "999998" << false;
    QTest::newRow("unique ID, yes") << "NoSuchIdentityAnywhere0000=" << true;
}

void TestPermGroupsMainWindow::unknownIDAsksForInvitation() {
    QFETCH(QString, text);
    QFETCH(bool, yes);
    delete shownInvitation();
    const uint64 group = makeGroup(QStringLiteral("Invited"));
    QVERIFY(group != 0);
    PermServerGroupWidget* tab = aliceServerTab();
    QVERIFY(tab != nullptr);
    const int reported = m_session.serverTabText(m_alice).count(QStringLiteral("invalid clientID"));
    const qsizetype asked = m_questions.asked.size();
    m_questions.answers << yes;
    tab->addClientButton()->click();
    QTest::keyClicks(tab->addClientDialog()->lineEdit(), text);
    QVERIFY(pressOk(tab->addClientDialog()));
    QTRY_COMPARE_WITH_TIMEOUT(m_questions.asked.size(), asked + 1, kWaitMs);
    QCOMPARE(m_questions.asked.last(),
             QStringLiteral("Confirmation|Your requested ID was not found on this server!\nWould you like to create "
                            "an invitation instead?|%1")
                 .arg(int(Qt::PlainText)));
    QCOMPARE(shownInvitation() != nullptr, yes);
    QVERIFY(answered(m_alice));
    QCOMPARE(m_session.serverTabText(m_alice).count(QStringLiteral("invalid clientID")), reported);
    QCOMPARE(tab->clientsList()->model()->rowCount(), 0);
    QVERIFY(tab->pendingUniqueIDs().isEmpty());
    delete shownInvitation();
}

// Bob added a second time: the server's "duplicate entry" is neither asked
// about nor reported, and he is listed once.
void TestPermGroupsMainWindow::duplicateMemberSilent() {
    const uint64 group = makeGroup(QStringLiteral("Twice"));
    QVERIFY(group != 0);
    m_session.server->addServerGroupMember(group, dbidOf(m_bob));
    PermServerGroupWidget* tab = aliceServerTab();
    QVERIFY(tab != nullptr);
    // Listed when the group is shown again.
    QVERIFY(selectGroup(tab->groupsBlock(), kNormal));
    QVERIFY(selectGroup(tab->groupsBlock(), group));
    QTRY_VERIFY_WITH_TIMEOUT(tab->clientsList()->containsUniqueID(uidOf(m_bob)), kWaitMs);
    const int reported = m_session.serverTabText(m_alice).count(QStringLiteral("duplicate entry"));
    const qsizetype asked = m_questions.asked.size();
    const size_t adds = m_session.commands(session(m_alice), "servergroupaddclient").size();
    for (const QString& text : {QString::number(dbidOf(m_bob)), uidOf(m_bob)}) {
        tab->addClientButton()->click();
        QTest::keyClicks(tab->addClientDialog()->lineEdit(), text);
        QVERIFY(pressOk(tab->addClientDialog()));
        QVERIFY(answered(m_alice));
    }
    QCOMPARE(m_session.commands(session(m_alice), "servergroupaddclient").size(), adds + 2);
    QCOMPARE(m_questions.asked.size(), asked);
    QCOMPARE(m_session.serverTabText(m_alice).count(QStringLiteral("duplicate entry")), reported);
    QCOMPARE(tab->clientsList()->model()->rowCount(), 1);
}

// Remove asks first, naming the member and the group as plain text; only a
// yes sends the removal, which Bob's own view then follows.
void TestPermGroupsMainWindow::removalAsked_data() {
    QTest::addColumn<bool>("yes");
    QTest::newRow("no") << false;
    QTest::newRow("yes") << true;
}

void TestPermGroupsMainWindow::removalAsked() {
    QFETCH(bool, yes);
    const uint64 group = makeGroup(QStringLiteral("Leaving <b>soon</b>"));
    QVERIFY(group != 0);
    m_session.server->addServerGroupMember(group, dbidOf(m_bob));
    PermServerGroupWidget* tab = aliceServerTab();
    QVERIFY(tab != nullptr);
    QVERIFY(selectGroup(tab->groupsBlock(), kNormal));
    QVERIFY(selectGroup(tab->groupsBlock(), group));
    PermClientsList* list = tab->clientsList();
    QTRY_COMPARE_WITH_TIMEOUT(list->model()->rowCount(), 1, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(bobsServerGroups().contains(int(group)), kWaitMs);
    list->view()->selectionModel()->setCurrentIndex(list->proxy()->index(0, 0), QItemSelectionModel::ClearAndSelect);
    QVERIFY(tab->removeClientButton()->isEnabled());
    const size_t removals = m_session.commands(session(m_alice), "servergroupdelclient").size();
    m_questions.answers << yes;
    tab->removeClientButton()->click();
    QCOMPARE(m_questions.asked.last(),
             QStringLiteral("Confirmation|Do you really want to delete \"Bob\"\nfrom server group \"Leaving <b>soon</b>\"?|%1")
                 .arg(int(Qt::PlainText)));
    QVERIFY(answered(m_alice));
    const std::vector<uint64_t> groups = m_session.server->serverGroupsOf(dbidOf(m_bob));
    const bool member = std::find(groups.begin(), groups.end(), group) != groups.end();
    QCOMPARE(member, !yes);
    QCOMPARE(m_session.commands(session(m_alice), "servergroupdelclient").size(), removals + (yes ? 1 : 0));
    if (yes) {
        QTRY_COMPARE_WITH_TIMEOUT(list->model()->rowCount(), 0, kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!bobsServerGroups().contains(int(group)), kWaitMs);
    } else {
        QCOMPARE(list->model()->rowCount(), 1);
        QVERIFY(bobsServerGroups().contains(int(group)));
    }
}

// The channel group tab's clients window for Operator: Bob added by his
// database ID in the add dialog and Alice by a drag of her own tree record,
// in the channel both are in; both removed at once with the Delete key,
// which gives them the default channel group. Bob's own view follows.
void TestPermGroupsMainWindow::channelGroupClientsAddedAndRemoved() {
    PermissionsWidget* window = openWindow(m_alice, QStringLiteral("&Channel Groups"));
    QVERIFY(window != nullptr);
    PermChannelGroupWidget* tab = window->channelGroupWidget();
    QCOMPARE(window->tabWidget()->currentWidget(), tab);
    QTRY_VERIFY_WITH_TIMEOUT(rowOf(tab->groupsBlock(), kChannelOperator) >= 0, kWaitMs);
    QVERIFY(selectGroup(tab->groupsBlock(), kChannelOperator));
    QTRY_VERIFY_WITH_TIMEOUT(tab->groupsBlock()->displayClientsButton()->isEnabled(), kWaitMs);
    tab->groupsBlock()->displayClientsButton()->click();
    const uint64 handler = m_alice->getServerConnectionHandlerID();
    QPointer<ChannelSelectionDialog> dialog = ChannelSelectionDialog::dialogOf(handler, kChannelOperator);
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Channel Group: Operator"));

    const uint64 channel = m_session.server->channelOf(session(m_bob));
    QCOMPARE(m_session.server->channelOf(session(m_alice)), channel);
    const uint64 defaultGroup = rights(m_alice)->getDefaultChannelGroupID();
    QVERIFY(defaultGroup != 0 && defaultGroup != kChannelOperator);
    QList<QTreeWidgetItem*> items = dialog->channelsTree()->findItems(QStringLiteral("*"), Qt::MatchWildcard | Qt::MatchRecursive);
    for (QTreeWidgetItem* item : items)
        if (item->data(0, Qt::UserRole).toULongLong() == channel) dialog->channelsTree()->setCurrentItem(item);
    QCOMPARE(dialog->currentChannelID(), channel);
    PermClientsList* list = dialog->clientsList();

    // Bob by database ID.
    dialog->onAddClientButton();
    QVERIFY(dialog->addClientDialog() != nullptr && dialog->addClientDialog()->isVisible());
    QTest::keyClicks(dialog->addClientDialog()->lineEdit(), QString::number(dbidOf(m_bob)));
    QVERIFY(pressOk(dialog->addClientDialog()));
    QTRY_COMPARE_WITH_TIMEOUT(m_session.server->channelGroupOf(channel, dbidOf(m_bob)), kChannelOperator, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!list->model()->findItems(QStringLiteral("Bob")).isEmpty(), kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(bobsChannelGroup(), int(kChannelOperator), kWaitMs);

    // Alice by a drag of her tree record.
    TreeModel* tree = m_alice->treeModel();
    std::unique_ptr<QMimeData> own(tree->mimeData({tree->indexOf(tree->getClientItem(m_alice->getClientID()))}));
    QVERIFY(own != nullptr);
    QVERIFY(list->view()->acceptDrops());
    QVERIFY(dropOn(list->view()->viewport(), list->view()->viewport()->rect().center(), own.get()));
    QTRY_COMPARE_WITH_TIMEOUT(m_session.server->channelGroupOf(channel, dbidOf(m_alice)), kChannelOperator, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(list->model()->rowCount(), 2, kWaitMs);

    // Both selected, removed with the Delete key.
    list->view()->setFocus();
    list->view()->selectAll();
    QCOMPARE(list->view()->selectionModel()->selectedRows().size(), 2);
    const size_t sets = m_session.commands(session(m_alice), "setclientchannelgroup").size();
    QTest::keyClick(list->view(), Qt::Key_Delete);
    QTRY_COMPARE_WITH_TIMEOUT(list->model()->rowCount(), 0, kWaitMs);
    QCOMPARE(m_session.commands(session(m_alice), "setclientchannelgroup").size(), sets + 2);
    QCOMPARE(m_session.server->channelGroupOf(channel, dbidOf(m_bob)), defaultGroup);
    QCOMPARE(m_session.server->channelGroupOf(channel, dbidOf(m_alice)), defaultGroup);
    QTRY_COMPARE_WITH_TIMEOUT(bobsChannelGroup(), int(defaultGroup), kWaitMs);
    dialog->close();
    QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), kWaitMs);
}

// A value change the server refuses for the group's modify power (the
// group needs more than Alice has) or for the permission's grant (Alice's
// grant of it is raised above her permission modify power): the server
// tab names the reason and the failed permission, the change ends failed,
// and the group's list is read again, so the tree shows what the server
// kept.
void TestPermGroupsMainWindow::refusedEditShowsTheServersState_data() {
    QTest::addColumn<QString>("group");
    QTest::addColumn<bool>("groupPower");  // else the permission's grant
    QTest::addColumn<QString>("reason");
    QTest::newRow("group modify power (0x0a09)")
        << "Locked Group" << true << "insufficient group modify power (failed on i_group_modify_power)";
    QTest::newRow("permission modify power (0x0a0a)")
        << "Graded Group" << false << "insufficient permission modify power (failed on i_client_talk_power)";
}

void TestPermGroupsMainWindow::refusedEditShowsTheServersState() {
    QFETCH(QString, group);
    QFETCH(bool, groupPower);
    QFETCH(QString, reason);
    const unsigned int talk = idOf("i_client_talk_power");
    const uint64 id = makeGroup(group);
    QVERIFY(id != 0);
    const PermTarget target{PermTargetKind::ServerGroup, id, 0};
    QVERIFY(m_session.server->setPermission(target, talk, 11));
    const PermTarget aliceItself{PermTargetKind::Client, dbidOf(m_alice), 0};
    const unsigned int talkGrant = talk | vmx::loopback::kGrantFlag;
    auto restore = qScopeGuard([&] {
        if (groupPower)
            m_session.server->deletePermission(target, idOf("i_group_needed_modify_power"));
        else
            m_session.server->deletePermission(aliceItself, talkGrant);
    });
    PermServerGroupWidget* tab = aliceServerTab();
    QVERIFY(tab != nullptr);
    if (groupPower) {
        QVERIFY(m_session.server->setPermission(target, idOf("i_group_needed_modify_power"), 100));
        QTRY_COMPARE_WITH_TIMEOUT(rights(m_alice)->getServerGroup(id) != nullptr &&
                                      rights(m_alice)->getServerGroup(id)->neededModifyPower == 100,
                                  true, kWaitMs);
    } else {
        QVERIFY(m_session.server->setPermission(aliceItself, talkGrant, 100));
        QVERIFY(answered(m_alice));
    }
    // The group shown, its list in Alice's window.
    QVERIFY(selectGroup(tab->groupsBlock(), kNormal));
    QTRY_VERIFY_WITH_TIMEOUT(selectGroup(tab->groupsBlock(), id), kWaitMs);
    PermissionsTree* tree = tab->tree();
    auto shown = [tree, talk] {
        QStandardItem* row = tree->permissionItem(talk);
        return row != nullptr ? tree->columnItem(row, PermissionsTree::ColValue)->text() : QString();
    };
    QTRY_COMPARE_WITH_TIMEOUT(shown(), QStringLiteral("11"), kWaitMs);

    const size_t lists = m_session.commands(session(m_alice), "servergrouppermlist").size();
    QSignalSpy done(tab, &PermWidget::permEditDone);
    unsigned int ids[] = {talk};
    int values[] = {60}, flags[] = {0};
    emit tree->permissionAdded(id, ids, values, flags, flags, 1);
    QVERIFY(done.wait(kWaitMs));
    QCOMPARE(done.at(0).at(0).toULongLong(), id);
    QCOMPARE(done.at(0).at(1).toBool(), true);
    QCOMPARE(m_session.server->permission(target, talk)->value, 11);
    QTRY_VERIFY_WITH_TIMEOUT(m_session.commands(session(m_alice), "servergrouppermlist").size() > lists, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(rights(m_alice)->m_serverGroupPermsReceived.contains(id), kWaitMs);
    QCOMPARE(rights(m_alice)->m_serverGroupPermissions.value(id).value(talk).value, 11);
    QTRY_COMPARE_WITH_TIMEOUT(shown(), QStringLiteral("11"), kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(m_session.serverTabText(m_alice).contains(reason), kWaitMs);
}

// Flooding reported for a value change, a permission list or a member list
// disables the server group tab with the red notice; the window's Reload
// enables it again and reads the groups anew.
void TestPermGroupsMainWindow::floodingDisablesUntilReload_data() {
    QTest::addColumn<QString>("command");
    QTest::newRow("value change") << "servergroupaddperm";
    QTest::newRow("permission list") << "servergrouppermlist";
    QTest::newRow("member list") << "servergroupclientlist";
}

void TestPermGroupsMainWindow::floodingDisablesUntilReload() {
    QFETCH(QString, command);
    const uint64 id = makeGroup(QStringLiteral("Flooded"));
    QVERIFY(id != 0);
    PermServerGroupWidget* tab = aliceServerTab();
    QVERIFY(tab != nullptr);
    PermissionsWidget* window = PermissionsWidget::windowOf(m_alice->getServerConnectionHandlerID());
    QVERIFY(selectGroup(tab->groupsBlock(), kNormal));
    QTRY_VERIFY_WITH_TIMEOUT(rights(m_alice)->m_serverGroupPermsReceived.contains(kNormal), kWaitMs);
    m_session.server->failNext(command.toStdString(), 0x020c, "client is flooding");
    if (command == QLatin1String("servergroupaddperm")) {
        unsigned int ids[] = {idOf("i_client_talk_power")};
        int values[] = {21}, flags[] = {0};
        QSignalSpy done(tab, &PermWidget::permEditDone);
        emit tab->tree()->permissionAdded(kNormal, ids, values, flags, flags, 1);
        QVERIFY(done.wait(kWaitMs));
        QCOMPARE(done.at(0).at(1).toBool(), true);
    } else {
        // An empty group is never cached: showing it asks for both lists.
        QVERIFY(selectGroup(tab->groupsBlock(), id));
    }
    QTRY_VERIFY_WITH_TIMEOUT(!tab->groupsBlock()->isEnabled(), kWaitMs);
    QVERIFY(!tab->tree()->isEnabled());
    QVERIFY(!tab->templatePage()->isEnabled());
    QVERIFY(!tab->serverGroupClientsWidget()->isEnabled());
    QVERIFY(window->infoLabel()->text().contains(QStringLiteral("spam protection")));
    QVERIFY(window->infoLabel()->text().contains(QStringLiteral("color:red")));

    const size_t groupLists = m_session.commands(session(m_alice), "servergrouplist").size();
    QCOMPARE(window->tabWidget()->currentWidget(), tab);
    const size_t permLists = m_session.commands(session(m_alice), "servergrouppermlist").size();
    window->reloadButton()->click();
    QVERIFY(tab->groupsBlock()->isEnabled());
    QVERIFY(tab->tree()->isEnabled());
    QVERIFY(tab->serverGroupClientsWidget()->isEnabled());
    QVERIFY(window->infoLabel()->text().isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(m_session.commands(session(m_alice), "servergrouplist").size() > groupLists, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(rowOf(tab->groupsBlock(), id) >= 0, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(tab->groupsBlock()->currentGroupID() != 0, kWaitMs);
    // The lists seen before are read anew: Normal shows the server's value.
    QVERIFY(selectGroup(tab->groupsBlock(), kNormal) || tab->groupsBlock()->currentGroupID() == kNormal);
    QTRY_VERIFY_WITH_TIMEOUT(m_session.commands(session(m_alice), "servergrouppermlist").size() > permLists, kWaitMs);
    PermissionsTree* tree = tab->tree();
    const unsigned int talk = idOf("i_client_talk_power");
    QTRY_VERIFY_WITH_TIMEOUT(tree->permissionItem(talk) != nullptr &&
                                 tree->columnItem(tree->permissionItem(talk), PermissionsTree::ColValue)->text() ==
                                     QStringLiteral("20"),
                             kWaitMs);
}

// Alice saw Normal's values, closed the window, and the server changed
// them meanwhile: the window opened again reads them anew and shows the
// server's value, not an empty list.
void TestPermGroupsMainWindow::reopenedWindowReadsTheGroupsAgain() {
    const unsigned int talk = idOf("i_client_talk_power");
    const PermTarget normal{PermTargetKind::ServerGroup, kNormal, 0};
    const int before = m_session.server->permission(normal, talk)->value;
    const auto restore = qScopeGuard([&] { m_session.server->setPermission(normal, talk, before); });
    PermServerGroupWidget* tab = aliceServerTab();
    QVERIFY(tab != nullptr);
    QVERIFY(selectGroup(tab->groupsBlock(), kNormal) || tab->groupsBlock()->currentGroupID() == kNormal);
    QTRY_VERIFY_WITH_TIMEOUT(rights(m_alice)->m_serverGroupPermsReceived.contains(kNormal), kWaitMs);
    QPointer<PermissionsWidget> window = PermissionsWidget::windowOf(m_alice->getServerConnectionHandlerID());
    window->close();
    delete window.data();
    QVERIFY(PermissionsWidget::windowOf(m_alice->getServerConnectionHandlerID()) == nullptr);
    QVERIFY(m_session.server->setPermission(normal, talk, before + 3));

    const size_t lists = m_session.commands(session(m_alice), "servergrouppermlist").size();
    tab = aliceServerTab();
    QVERIFY(tab != nullptr);
    QVERIFY(selectGroup(tab->groupsBlock(), kNormal) || tab->groupsBlock()->currentGroupID() == kNormal);
    PermissionsTree* tree = tab->tree();
    QTRY_VERIFY_WITH_TIMEOUT(tree->permissionItem(talk) != nullptr &&
                                 tree->columnItem(tree->permissionItem(talk), PermissionsTree::ColValue)->text() ==
                                     QString::number(before + 3),
                             kWaitMs);
    QVERIFY(m_session.commands(session(m_alice), "servergrouppermlist").size() > lists);
}

// A server of build 13000 in a third tab of the same window: 40 values
// changed in its permissions window go out as 16, 16 and 8, and only the
// last answer ends the change.
void TestPermGroupsMainWindow::slicesOnAnOldServer() {
    vmx::loopback::ServerConfig config = m_session.serverConfig();
    config.groups = true;
    config.adminFirstClient = true;
    config.neededPermissions.clear();
    config.permissionNames = catalogue();
    config.serverVersion = "3.0.0 [Build: 13000]";
    m_oldServer = std::make_unique<vmx::loopback::LoopbackServer>(config);
    m_oldServer->start();
    ConnectInfo info;
    info.address = QStringLiteral("127.0.0.1");
    info.port = m_oldServer->port();
    info.nickname = QStringLiteral("Alice");
    info.identity = QStringLiteral("Alice");
    m_session.tabs()->addServerView(info);
    m_aliceOld = m_session.tabs()->getCurrentServerView();
    QVERIFY(m_aliceOld);
    QTRY_COMPARE_WITH_TIMEOUT(int(m_aliceOld->getConnectStatus()), int(STATUS_CONNECTION_ESTABLISHED), kWaitMs);
    PermissionsManager* old = rights(m_aliceOld);
    QVERIFY(old != nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(old->getNeededPermission(QStringLiteral("i_group_modify_power")) > 0, kWaitMs);

    PermissionsWidget* window = openWindow(m_aliceOld, QStringLiteral("&Server Groups"));
    QVERIFY(window != nullptr);
    QVERIFY(window != PermissionsWidget::windowOf(m_alice->getServerConnectionHandlerID()));
    PermServerGroupWidget* tab = window->serverGroupWidget();
    QTRY_VERIFY_WITH_TIMEOUT(selectGroup(tab->groupsBlock(), kNormal), kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(old->m_serverGroupPermsReceived.contains(kNormal), kWaitMs);
    QList<unsigned int> ids;
    QList<int> values, flags;
    for (int i = 0; i < 40; ++i) {
        ids << old->getPermissionIDByName(QLatin1String(permissionnametable::kNames[60 + i]));
        QVERIFY(ids.last() != 0);
        values << i + 1;
        flags << 0;
    }
    auto sentSizes = [this] {
        QList<int> sizes;
        for (const auto& c : m_oldServer->commands(0))
            if (c.name == "servergroupaddperm") sizes << int(c.records.size());
        return sizes;
    };
    QVERIFY(sentSizes().isEmpty());
    QSignalSpy done(tab, &PermWidget::permEditDone);
    emit tab->tree()->permissionAdded(kNormal, ids.data(), values.data(), flags.data(), flags.data(), 40);
    QVERIFY(done.wait(kWaitMs));
    QVERIFY(answered(m_aliceOld));
    QCOMPARE(done.size(), 1);
    QCOMPARE(done.at(0).at(0).toULongLong(), kNormal);
    QCOMPARE(done.at(0).at(1).toBool(), false);
    QCOMPARE(sentSizes(), (QList<int>{16, 16, 8}));
    for (int i = 0; i < 40; ++i) {
        const auto stored = m_oldServer->permission(PermTarget{PermTargetKind::ServerGroup, kNormal, 0}, ids[i]);
        QVERIFY(stored.has_value());
        QCOMPARE(stored->value, i + 1);
    }
}

void TestPermGroupsMainWindow::cleanupTestCase() {
    delete shownInvitation();
    for (ServerView* view : {m_alice.data(), m_bob.data(), m_aliceOld.data()})
        if (view != nullptr) delete PermissionsWidget::windowOf(view->getServerConnectionHandlerID());
    m_session.quit();
    if (m_oldServer) m_oldServer->stop();
    DialogPrompts::setCurrent(nullptr);
}

int main(int argc, char** argv) {
    VMXApplication app(argc, argv);
    TestPermGroupsMainWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_permgroupsmainwindow.moc"
