// The basic permission page through the real main window, advanced switch
// off: two stored identities (Alice, the server's first client and so its
// administrator, and Bob, a normal user) in two tabs on one loopback server
// with groups, the program's install functions (templates included) and the
// real library. A server group "Test" Alice adds with the Guest template in
// her window is filled at once, shown as Guest and not modified, and Bob,
// made a member, gets its values as his own.
#include <QComboBox>
#include <QMenu>
#include <QtTest>

#include "mainwindowsession.h"
#include "permissions/easypermissionswidget.h"
#include "permissions/permchunks.h"
#include "permissions/permgroupwidgets.h"
#include "permissions/permissionnametable.h"
#include "permissions/permissionsmanager.h"
#include "permissions/permissionswidget.h"
#include "program/install.h"

using namespace mainwindowsession;

namespace {

QAction* actionNamed(QWidget* window, const QString& text) {
    for (QAction* a : window->findChildren<QAction*>())
        if (a->text() == text) return a;
    return nullptr;
}

}  // namespace

class TestPermTemplatesMainWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void groupAddedFromTemplate();
    void cleanupTestCase();

private:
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

void TestPermTemplatesMainWindow::cleanupTestCase() {
    for (ServerView* view : {m_alice.data(), m_bob.data()})
        if (view != nullptr) delete PermissionsWidget::windowOf(view->getServerConnectionHandlerID());
    m_session.quit();
}

int main(int argc, char** argv) {
    VMXApplication app(argc, argv);
    TestPermTemplatesMainWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_permtemplatesmainwindow.moc"
