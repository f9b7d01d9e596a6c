// The basic permission page in the permissions window of a real server
// view, logged in to the loopback server (with its groups) through the
// real library, advanced switch off: a group shown as its template, another
// template applied leaving the server holding exactly what the page
// collected, and the keep-or-remove question answered both ways at the
// server.
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include "liveviewfixture.h"
#include "permissions/easypermissionsprompts.h"
#include "permissions/easypermissionswidget.h"
#include "permissions/permchunks.h"
#include "permissions/permgroupwidgets.h"
#include "permissions/permissionnametable.h"
#include "permissions/permissionsmanager.h"
#include "permissions/permissionswidget.h"
#include "permissions/permseams.h"

using namespace liveview;
using vmx::loopback::PermTarget;
using vmx::loopback::PermTargetKind;

namespace {

class RealPermissions : public SvPermissions {
public:
    SvPermissionsManager* makeManager(uint64 scHandlerID, QObject* parent) override {
        return new PermissionsManager(scHandlerID, parent);
    }
};

class TemplateSeams : public PermSeams {
public:
    PermTemplatePage* makeTemplatePage(QWidget* parent) override { return new EasyPermissionsWidget(parent); }
};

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

std::vector<std::string> catalogue() {
    std::vector<std::string> names;
    for (const char* n : permissionnametable::kNames) names.emplace_back(n);
    return names;
}

bool selectGroup(PermChunkGroups* block, uint64 groupID) {
    for (int row = 0; row < block->model()->rowCount(); ++row)
        if (block->model()->item(row)->data(PermChunkGroups::RoleID).toULongLong() == groupID) {
            block->groupsListView()->setCurrentIndex(block->model()->index(row, 0));
            return block->currentGroupID() == groupID;
        }
    return false;
}

}  // namespace

class TestPermTemplatesLive : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void templateAppliedReachesTheServer_data();
    void templateAppliedReachesTheServer();
    void newGroupFilledFromItsTemplate();

private:
    bool open();
    PermServerGroupWidget* serverTab() const { return m_window->serverGroupWidget(); }
    EasyPermissionsWidget* page() const { return qobject_cast<EasyPermissionsWidget*>(serverTab()->templatePage()); }

    std::unique_ptr<LiveView> m_lv;
    PermissionsManager* m_manager = nullptr;
    QPointer<PermissionsWidget> m_window;
    std::shared_ptr<Answers> m_answers;
};

void TestPermTemplatesLive::init() {
    m_lv = std::make_unique<LiveView>();
    ServerViewSeams::current().permissions = std::make_shared<RealPermissions>();
    m_lv->config.permissionNames = catalogue();
    m_lv->config.groups = true;
    m_lv->config.adminFirstClient = true;
    PermSeams::install(std::make_shared<TemplateSeams>());
    m_answers = std::make_shared<Answers>();
    EasyPermissionsPrompts::setCurrent(m_answers);
    PermissionsManager::setAdvancedPermissions(false);
}

void TestPermTemplatesLive::cleanup() {
    delete m_window.data();
    m_lv.reset();
    PermSeams::install(nullptr);
    EasyPermissionsPrompts::setCurrent(nullptr);
}

bool TestPermTemplatesLive::open() {
    if (!m_lv->connect()) return false;
    m_manager = qobject_cast<PermissionsManager*>(m_lv->view->permissionsManager());
    if (m_manager == nullptr) return false;
    if (!QTest::qWaitFor([this] { return m_manager->getNeededPermission(QStringLiteral("i_group_modify_power")) > 0; },
                         30000))
        return false;
    m_window = PermissionsWidget::showPermissionsWidget(m_lv->view, 0, 0, QString(), 0);
    if (!m_window) return false;
    return QTest::qWaitFor([this] { return serverTab()->groupsBlock()->model()->rowCount() >= 3; }, 30000);
}

void TestPermTemplatesLive::templateAppliedReachesTheServer_data() {
    QTest::addColumn<bool>("remove");
    QTest::newRow("keep") << false;
    QTest::newRow("remove") << true;
}

void TestPermTemplatesLive::templateAppliedReachesTheServer() {
    QFETCH(bool, remove);
    QVERIFY(open());
    QVERIFY(page() != nullptr);
    m_answers->remove = remove;
    const PermTarget target{PermTargetKind::ServerGroup, 7, 0};
    // A permission no control stands for, set on the server beforehand.
    const unsigned int extra = m_manager->getPermissionIDByName(QStringLiteral("b_virtualserver_stop"));
    QVERIFY(extra != 0);
    m_lv->server->setPermission(target, extra, 1);
    QVERIFY(selectGroup(serverTab()->groupsBlock(), 7));
    auto* templates = page()->findChild<QComboBox*>(QStringLiteral("templateComboBox"));
    QTRY_VERIFY_WITH_TIMEOUT(m_manager->m_serverGroupPermsReceived.contains(7), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(!page()->isApplying(), 30000);

    // Guest, chosen as the user does, then applied.
    templates->setCurrentIndex(2);
    emit templates->activated(2);
    const auto collected = page()->collectedDefinitions();
    page()->on_applyButton_clicked();
    auto* info = page()->findChild<QLabel*>(QStringLiteral("easyPermInfoLabel"));
    QTRY_VERIFY_WITH_TIMEOUT(info->text().contains(QStringLiteral("Permissions applied")), 60000);
    QCOMPARE(m_answers->asked.size(), 1);
    QVERIFY(m_answers->asked[0].contains(extra));
    QCOMPARE(m_lv->server->permission(target, extra).has_value(), !remove);
    for (const auto& [name, value] : collected) {
        const unsigned int pid = m_manager->getPermissionIDByName(name);
        if (pid == 0) continue;
        const auto stored = m_lv->server->permission(target, pid);
        QVERIFY2(stored.has_value(), qPrintable(name));
        QCOMPARE(stored->value, value);
    }
    // The reloaded list is shown as Guest, unchanged.
    QTRY_VERIFY_WITH_TIMEOUT(!page()->isApplying(), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(templates->currentText(), QStringLiteral("Guest"), 30000);
    if (remove) QVERIFY(!page()->isModified());
}

void TestPermTemplatesLive::newGroupFilledFromItsTemplate() {
    QVERIFY(open());
    QVERIFY(page() != nullptr);
    auto* templates = page()->findChild<QComboBox*>(QStringLiteral("templateComboBox"));
    QVERIFY(templates != nullptr);
    const int guest = templates->findText(QStringLiteral("Guest"));
    QVERIFY(guest >= 0);
    // Accepted in the add dialog in the basic view: a regular group made
    // from the Guest template. Its list on the server is empty, so the list
    // ends with the empty-result answer alone.
    serverTab()->groupsBlock()->onGroupAddDialogAccepted(QStringLiteral("Fresh"), 1, guest);
    uint64_t fresh = 0;
    QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                 for (const auto& [id, name, type] : m_lv->server->groupList(vmx::loopback::GroupKind::Server))
                                     if (name == "Fresh") fresh = id;
                                 return fresh != 0;
                             }()),
                             30000);
    // The new group is the one shown once the list holds it.
    QTRY_COMPARE_WITH_TIMEOUT(serverTab()->groupsBlock()->currentGroupID(), uint64(fresh), 30000);
    const PermTarget target{PermTargetKind::ServerGroup, fresh, 0};
    // The template's values reach the server without any further step.
    auto storedValues = [&] {
        int n = 0;
        for (const auto& name : catalogue())
            if (const unsigned int id = m_manager->getPermissionIDByName(QString::fromStdString(name)))
                n += m_lv->server->permission(target, id).has_value() ? 1 : 0;
        return n;
    };
    QTRY_VERIFY_WITH_TIMEOUT(storedValues() > 0, 60000);
    QTRY_VERIFY_WITH_TIMEOUT(!page()->isApplying(), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(templates->currentText(), QStringLiteral("Guest"), 30000);
}

QTEST_MAIN(TestPermTemplatesLive)
#include "tst_permtemplateslive.moc"
