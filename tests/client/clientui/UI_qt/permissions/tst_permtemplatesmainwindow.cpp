// The basic permission page through the real main window, advanced switch
// off: two stored identities (Alice, the server's first client and so its
// administrator, and Bob, a normal user) in two tabs on one loopback server
// with groups, the program's install functions (templates included) and the
// real library. A server group "Test" Alice adds with the Guest template in
// her window is filled at once, shown as Guest and not modified, and Bob,
// made a member, gets its values as his own. Controls changed and applied
// leave the server holding exactly what the page collected, and a
// permission no control stands for, set in the tree, brings the
// keep-or-remove question (answered from a table), both answers checked at
// the server. Stripping grants from Alice's own Server Admin group is
// refused with "Forbidden" and sends nothing (the server's command log).
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QtTest>

#include <vmxclient/vmxclient_properties.h>

#include "groupstore.h"
#include "mainwindowsession.h"
#include "permissions/easypermissionsprompts.h"
#include "permissions/easypermissionswidget.h"
#include "permissions/permchunks.h"
#include "permissions/permgroupwidgets.h"
#include "permissions/permissionnametable.h"
#include "permissions/permissionsmanager.h"
#include "permissions/permissionstree.h"
#include "permissions/permissionswidget.h"
#include "program/install.h"

using namespace mainwindowsession;

namespace {

QAction* actionNamed(QWidget* window, const QString& text) {
    for (QAction* a : window->findChildren<QAction*>())
        if (a->text() == text) return a;
    return nullptr;
}

class Answers : public EasyPermissionsPrompts {
public:
    bool removeExtraPermissions(PermissionsManager*, const QList<uint>& ids, QWidget*) override {
        asked.append(ids);
        return remove;
    }
    void forbidden(QWidget*, const QString& title, const QString&) override { forbiddenTitles << title; }
    bool remove = false;
    QList<QList<uint>> asked;
    QStringList forbiddenTitles;
};

}  // namespace

class TestPermTemplatesMainWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void groupAddedFromTemplate();
    void controlsAppliedLeaveExactlyCollected();
    void treePermissionBringsQuestion_data();
    void treePermissionBringsQuestion();
    void forbiddenOnOwnAdminGroup();
    void cleanupTestCase();

private:
    PermServerGroupWidget* aliceTab();
    uint64 addGuestGroup(PermServerGroupWidget* tab, const QString& name);
    bool applyAndWait(EasyPermissionsWidget* page);
    QString heldBy(uint64 group, const QList<QPair<QString, int>>& expected) const;

    std::shared_ptr<Answers> m_answers = std::make_shared<Answers>();
    Session m_session;
    QStringList m_identities;
    QPointer<ServerView> m_alice;
    QPointer<ServerView> m_bob;
};

void TestPermTemplatesMainWindow::initTestCase() {
    QVERIFY(m_session.install());
    program::installPermissionTemplates();
    QVERIFY(m_session.makeWindow());
    storeIdentities({{QStringLiteral("Alice"), QStringLiteral("Alice")}, {QStringLiteral("Bob"), QStringLiteral("Bob")}},
                    &m_identities);
    vmx::loopback::ServerConfig config = m_session.serverConfig();
    config.groups = true;
    config.adminFirstClient = true;
    config.neededPermissions.clear();
    config.permissionNames.clear();
    for (const char* name : permissionnametable::kNames) config.permissionNames.emplace_back(name);
    m_session.startServer(config);
    m_alice = m_session.connectTab(QStringLiteral("Alice"), QStringLiteral("Alice"));
    QVERIFY(m_alice);
    m_bob = m_session.connectTab(QStringLiteral("Bob"), QStringLiteral("Bob"));
    QVERIFY(m_bob);
    PermissionsManager::setAdvancedPermissions(false);
    EasyPermissionsPrompts::setCurrent(m_answers);
    auto* alice = qobject_cast<PermissionsManager*>(m_alice->permissionsManager());
    QVERIFY(alice != nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(alice->getNeededPermission(QStringLiteral("i_group_modify_power")) > 0, kWaitMs);
}

void TestPermTemplatesMainWindow::groupAddedFromTemplate() {
    auto* alice = qobject_cast<PermissionsManager*>(m_alice->permissionsManager());
    auto* bob = qobject_cast<PermissionsManager*>(m_bob->permissionsManager());
    QVERIFY(alice != nullptr && bob != nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(bob->hasNeededPermissions(), kWaitMs);
    m_session.tabs()->setCurrentWidget(m_alice);
    QAction* serverGroups = actionNamed(m_session.window, QStringLiteral("&Server Groups"));
    QVERIFY(serverGroups != nullptr);
    serverGroups->trigger();
    PermissionsWidget* window = PermissionsWidget::windowOf(m_alice->getServerConnectionHandlerID());
    QVERIFY(window != nullptr);
    PermServerGroupWidget* tab = window->serverGroupWidget();
    QTRY_VERIFY_WITH_TIMEOUT(tab->groupsBlock()->model()->rowCount() >= 3, kWaitMs);
    auto* page = qobject_cast<EasyPermissionsWidget*>(tab->templatePage());
    QVERIFY(page != nullptr);
    // The basic page is what the tab shows.
    QVERIFY(page->isVisibleTo(window));
    auto* templates = page->findChild<QComboBox*>(QStringLiteral("templateComboBox"));
    const int guest = templates->findText(QStringLiteral("Guest"));
    QVERIFY(guest >= 0);

    // The add dialog accepted in the basic view: a regular group from Guest.
    const size_t adds = m_session.commands(0, "servergroupadd").size();
    tab->groupsBlock()->onGroupAddDialogAccepted(QStringLiteral("Test"), 1, guest);
    uint64 test = 0;
    QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                 for (const auto& [id, name, type] :
                                      m_session.server->groupList(vmx::loopback::GroupKind::Server))
                                     if (name == "Test") test = id;
                                 return test != 0;
                             }()),
                             kWaitMs);
    const auto add = m_session.commands(0, "servergroupadd");
    QCOMPARE(add.size(), adds + 1);
    QCOMPARE(add.back().get("type").value_or(""), std::string("1"));
    QTRY_COMPARE_WITH_TIMEOUT(tab->groupsBlock()->currentGroupID(), uint64(test), kWaitMs);
    // Filled without Apply, then shown as Guest and not modified.
    const vmx::loopback::PermTarget target{vmx::loopback::PermTargetKind::ServerGroup, test, 0};
    QTRY_VERIFY_WITH_TIMEOUT(!page->isApplying() && templates->currentText() == QLatin1String("Guest") &&
                                 alice->m_serverGroupPermsReceived.contains(test) &&
                                 !alice->m_serverGroupPermissions.value(test).isEmpty(),
                             kWaitMs);
    QVERIFY(!page->isModified());
    const auto collected = page->collectedDefinitions();
    QVERIFY(!collected.isEmpty());
    QString raised;
    int raisedTo = 0;
    for (const auto& [name, value] : collected) {
        const unsigned int id = alice->getPermissionIDByName(name);
        QVERIFY2(id != 0, qPrintable(name));
        const auto stored = m_session.server->permission(target, id);
        QVERIFY2(stored.has_value(), qPrintable(name));
        QCOMPARE(stored->value, value);
        // The group kind is set by Bob's channel group too, whose value
        // decides over his server groups': membership cannot raise it.
        if (name == QLatin1String("i_group_auto_update_type")) continue;
        if (raised.isEmpty() && value > 0 && bob->getNeededPermission(name) < value) {
            raised = name;
            raisedTo = value;
        }
    }
    QVERIFY2(!raised.isEmpty(), "Guest gives Bob nothing his own group does not");

    // Bob made a member: his own values follow the group's.
    const std::optional<size_t> bobSession = m_session.sessionOf(m_bob);
    QVERIFY(bobSession.has_value());
    QVERIFY(m_session.server->addServerGroupMember(test, m_session.server->databaseIdOf(*bobSession)));
    QTRY_COMPARE_WITH_TIMEOUT(bob->getNeededPermission(raised), raisedTo, kWaitMs);
}

PermServerGroupWidget* TestPermTemplatesMainWindow::aliceTab() {
    m_session.tabs()->setCurrentWidget(m_alice);
    QAction* serverGroups = actionNamed(m_session.window, QStringLiteral("&Server Groups"));
    if (serverGroups == nullptr) return nullptr;
    serverGroups->trigger();
    PermissionsWidget* window = PermissionsWidget::windowOf(m_alice->getServerConnectionHandlerID());
    return window != nullptr ? window->serverGroupWidget() : nullptr;
}

// A regular group made from Guest in the add dialog of the basic view,
// shown and filled; 0 when it does not get there.
uint64 TestPermTemplatesMainWindow::addGuestGroup(PermServerGroupWidget* tab, const QString& name) {
    auto* alice = qobject_cast<PermissionsManager*>(m_alice->permissionsManager());
    auto* page = qobject_cast<EasyPermissionsWidget*>(tab->templatePage());
    if (alice == nullptr || page == nullptr) return 0;
    auto* templates = page->findChild<QComboBox*>(QStringLiteral("templateComboBox"));
    tab->groupsBlock()->onGroupAddDialogAccepted(name, 1, templates->findText(QStringLiteral("Guest")));
    uint64 group = 0;
    const std::string wanted = name.toStdString();
    const bool ok = QTest::qWaitFor(
        [&] {
            if (group == 0)
                for (const auto& [id, groupName, type] : m_session.server->groupList(vmx::loopback::GroupKind::Server))
                    if (groupName == wanted) group = id;
            return group != 0 && tab->groupsBlock()->currentGroupID() == group && !page->isApplying() &&
                   templates->currentText() == QLatin1String("Guest") &&
                   alice->m_serverGroupPermsReceived.contains(group) &&
                   !alice->m_serverGroupPermissions.value(group).isEmpty() && !page->isModified();
        },
        kWaitMs);
    return ok ? group : 0;
}

// Apply as pressed; true once the page has ended it and shows the
// reloaded list.
bool TestPermTemplatesMainWindow::applyAndWait(EasyPermissionsWidget* page) {
    auto* apply = page->findChild<QPushButton*>(QStringLiteral("applyButton"));
    auto* info = page->findChild<QLabel*>(QStringLiteral("easyPermInfoLabel"));
    if (!apply->isEnabled()) return false;
    info->clear();
    apply->click();
    return QTest::qWaitFor(
        [&] { return !page->isApplying() && info->text().contains(QStringLiteral("Permissions applied")); }, kWaitMs);
}

// Empty when the server holds exactly these values for the group, among
// every permission of the catalogue and every grant of one; else what
// differs.
QString TestPermTemplatesMainWindow::heldBy(uint64 group, const QList<QPair<QString, int>>& expected) const {
    auto* alice = qobject_cast<PermissionsManager*>(m_alice->permissionsManager());
    QMap<unsigned int, int> wanted;
    for (const auto& [name, value] : expected) wanted.insert(alice->getPermissionIDByName(name), value);
    if (wanted.contains(0)) return QStringLiteral("an unknown name");
    const vmx::loopback::PermTarget target{vmx::loopback::PermTargetKind::ServerGroup, group, 0};
    QStringList differs;
    for (const char* name : permissionnametable::kNames) {
        const unsigned int id = alice->getPermissionIDByName(QLatin1String(name));
        if (id == 0) continue;
        for (unsigned int pid : {id, id | alice->m_grantPermissionFlag}) {
            const auto stored = m_session.server->permission(target, pid);
            if (stored.has_value() != wanted.contains(pid) || (stored && stored->value != wanted.value(pid)))
                differs << QStringLiteral("%1%2").arg(QLatin1String(name), pid == id ? QString() : QStringLiteral(" grant"));
        }
    }
    return differs.join(QLatin1Char(','));
}

void TestPermTemplatesMainWindow::controlsAppliedLeaveExactlyCollected() {
    PermServerGroupWidget* tab = aliceTab();
    QVERIFY(tab != nullptr);
    auto* page = qobject_cast<EasyPermissionsWidget*>(tab->templatePage());
    QVERIFY(page != nullptr);
    const uint64 group = addGuestGroup(tab, QStringLiteral("Controls"));
    QVERIFY(group != 0);
    QCOMPARE(heldBy(group, page->collectedDefinitions()), QString());

    // As the user does: a section opened and one of its boxes ticked, a
    // section's option chosen.
    auto* files = page->findChild<QGroupBox*>(QStringLiteral("filetransferGroupBox"));
    files->setChecked(true);
    auto* upload = page->findChild<QCheckBox*>(QStringLiteral("canUploadFilesCheckBox"));
    upload->click();
    auto* clients = page->findChild<QGroupBox*>(QStringLiteral("adminClientsGroupBox"));
    clients->setChecked(true);
    auto* move = page->findChild<QComboBox*>(QStringLiteral("canMoveClientComboBox"));
    const int normal = move->findText(QStringLiteral("Normal"));
    move->setCurrentIndex(normal);
    emit move->activated(normal);
    const auto collected = page->collectedDefinitions();
    QVERIFY(page->isModified());
    m_answers->asked.clear();
    QVERIFY(applyAndWait(page));
    QVERIFY(m_answers->asked.isEmpty());
    QCOMPARE(heldBy(group, collected), QString());
    // The reloaded list is shown with those controls, unchanged.
    QTRY_VERIFY_WITH_TIMEOUT(move->currentText() == QLatin1String("Normal") && clients->isChecked(), kWaitMs);
    QVERIFY(!page->isModified());
}

void TestPermTemplatesMainWindow::treePermissionBringsQuestion_data() {
    QTest::addColumn<bool>("remove");
    QTest::newRow("keep") << false;
    QTest::newRow("remove") << true;
}

void TestPermTemplatesMainWindow::treePermissionBringsQuestion() {
    QFETCH(bool, remove);
    PermServerGroupWidget* tab = aliceTab();
    QVERIFY(tab != nullptr);
    auto* page = qobject_cast<EasyPermissionsWidget*>(tab->templatePage());
    QVERIFY(page != nullptr);
    const uint64 group = addGuestGroup(tab, remove ? QStringLiteral("Tree remove") : QStringLiteral("Tree keep"));
    QVERIFY(group != 0);
    auto* alice = qobject_cast<PermissionsManager*>(m_alice->permissionsManager());
    const unsigned int extra = alice->getPermissionIDByName(QStringLiteral("b_virtualserver_stop"));
    QVERIFY(extra != 0);
    const vmx::loopback::PermTarget target{vmx::loopback::PermTargetKind::ServerGroup, group, 0};

    // Set in the tree: the tab sends it, the page learns of it.
    QSignalSpy done(tab, &PermWidget::permEditDone);
    unsigned int ids[] = {extra};
    int values[] = {1}, negated[] = {0}, skip[] = {0};
    emit tab->tree()->permissionAdded(group, ids, values, negated, skip, 1);
    QVERIFY(done.wait(kWaitMs));
    QCOMPARE(done.at(0).at(1).toBool(), false);
    QVERIFY(m_session.server->permission(target, extra).has_value());
    QTRY_VERIFY_WITH_TIMEOUT(page->isModified() && !page->isApplying(), kWaitMs);

    m_answers->remove = remove;
    m_answers->asked.clear();
    QVERIFY(applyAndWait(page));
    QCOMPARE(m_answers->asked, QList<QList<uint>>({{extra}}));
    QCOMPARE(m_session.server->permission(target, extra).has_value(), !remove);
    // Everything else is the template's.
    QList<QPair<QString, int>> expected = page->collectedDefinitions();
    if (!remove) expected.append({QStringLiteral("b_virtualserver_stop"), 1});
    QCOMPARE(heldBy(group, expected), QString());
}

void TestPermTemplatesMainWindow::forbiddenOnOwnAdminGroup() {
    PermServerGroupWidget* tab = aliceTab();
    QVERIFY(tab != nullptr);
    auto* page = qobject_cast<EasyPermissionsWidget*>(tab->templatePage());
    QVERIFY(page != nullptr);
    auto* alice = qobject_cast<PermissionsManager*>(m_alice->permissionsManager());
    const uint64 handler = m_alice->getServerConnectionHandlerID();
    // The server's own administrator group, of which Alice (its first
    // client) is a member; its grants are not all the template's.
    const uint64 admin = vmx::loopback::GroupStore::kServerAdminGroup;
    auto ownGroups = [&] {
        anyID own = 0;
        char* text = nullptr;
        if (vmxclient_getClientID(handler, &own) != 0 ||
            vmxclient_getClientVariableAsString(handler, own, client_servergroups, &text) != 0 || text == nullptr)
            return QStringList();
        const QStringList groups = QString::fromUtf8(text).split(QLatin1Char(','), Qt::SkipEmptyParts);
        vmxclient_freeMemory(text);
        return groups;
    };
    QTRY_VERIFY_WITH_TIMEOUT(ownGroups().contains(QString::number(admin)), kWaitMs);
    PermChunkGroups* block = tab->groupsBlock();
    bool selected = false;
    for (int row = 0; row < block->model()->rowCount() && !selected; ++row)
        if (block->model()->item(row)->data(PermChunkGroups::RoleID).toULongLong() == admin) {
            block->groupsListView()->setCurrentIndex(block->model()->index(row, 0));
            selected = block->currentGroupID() == admin;
        }
    QVERIFY(selected);
    QTRY_VERIFY_WITH_TIMEOUT(alice->m_serverGroupPermsReceived.contains(admin) && !page->isApplying(), kWaitMs);

    auto* templates = page->findChild<QComboBox*>(QStringLiteral("templateComboBox"));
    templates->setCurrentIndex(0);
    emit templates->activated(0);
    const auto requests = [&] {
        return m_session.commands(0, "servergroupaddperm").size() + m_session.commands(0, "servergroupdelperm").size();
    };
    const size_t before = requests();
    m_answers->forbiddenTitles.clear();
    m_answers->remove = true;
    page->on_applyButton_clicked();
    QCOMPARE(m_answers->forbiddenTitles, QStringList{QStringLiteral("Forbidden")});
    auto* info = page->findChild<QLabel*>(QStringLiteral("easyPermInfoLabel"));
    QVERIFY2(info->text().contains(QStringLiteral("Aborted")) && info->text().contains(QStringLiteral("color:red")),
             qPrintable(info->text()));
    QVERIFY(!page->isApplying());
    QVERIFY(page->findChild<QPushButton*>(QStringLiteral("applyButton"))->isEnabled());
    // A request sent now reaches the server after anything the refusal could
    // have sent: no permission request came before it.
    const size_t lists = m_session.commands(0, "servergrouplist").size();
    QCOMPARE(vmxclient_requestServerGroupList(handler, nullptr), 0u);
    QTRY_VERIFY_WITH_TIMEOUT(m_session.commands(0, "servergrouplist").size() > lists, kWaitMs);
    QCOMPARE(requests(), before);
}

void TestPermTemplatesMainWindow::cleanupTestCase() {
    for (ServerView* view : {m_alice.data(), m_bob.data()})
        if (view != nullptr) delete PermissionsWidget::windowOf(view->getServerConnectionHandlerID());
    EasyPermissionsPrompts::setCurrent(nullptr);
    m_session.quit();
}

int main(int argc, char** argv) {
    VMXApplication app(argc, argv);
    TestPermTemplatesMainWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_permtemplatesmainwindow.moc"
