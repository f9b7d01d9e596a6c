// The basic permission page in the permissions window of a real server
// view, logged in to the loopback server (with its groups) through the
// real library, advanced switch off: a group shown as its template, another
// template applied leaving the server holding exactly what the page
// collected, and the keep-or-remove question answered both ways at the
// server.
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "liveviewfixture.h"
#include "permissions/easyconfirmdialog.h"
#include "permissions/easypermissionsprompts.h"
#include "permissions/easypermissionswidget.h"
#include "foundation/uilog.h"
#include "permissions/permchunks.h"
#include "permissions/permgroupwidgets.h"
#include "permissions/permissionnametable.h"
#include "permissions/permissionsmanager.h"
#include "permissions/permissionswidget.h"
#include "permissions/permseams.h"
#include "serverview/seams/svfiletransfer.h"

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

// A stand-in icon viewer: the choice is made by the test.
class Picker : public SvFileTransfer {
public:
    bool hasIconPicker() const override { return true; }
    void pickIcon(QWidget*, QWidget*, quint32 current, std::function<void(quint32)> chosen,
                  std::function<void()>) override {
        preselected = current;
        pending = std::move(chosen);
    }
    quint32 preselected = 0;
    std::function<void(quint32)> pending;
};

// The question as the program shows it, painted and read, then answered.
class RealQuestion : public Answers {
public:
    bool removeExtraPermissions(PermissionsManager* manager, const QList<uint>& ids, QWidget* parent) override {
        asked.append(ids);
        EasyConfirmDialog dialog(manager, &ids, parent);
        dialog.show();
        for (auto* button : dialog.findChildren<QAbstractButton*>())
            if (button->isCheckable()) button->setChecked(true);  // the names unfolded
        QCoreApplication::processEvents();
        painted = !dialog.grab().isNull();
        if (auto* list = dialog.findChild<QTextEdit*>(QStringLiteral("permissionsListTextEdit"))) {
            listed = list->toPlainText();
            images = list->toHtml().contains(QStringLiteral("<img"));
        }
        return remove;
    }
    QString listed;
    bool painted = false;
    bool images = false;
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
    void defaultGroupsShownAsTheirTemplates_data();
    void defaultGroupsShownAsTheirTemplates();
    void templateAppliedReachesTheServer_data();
    void templateAppliedReachesTheServer();
    void newGroupFilledFromItsTemplate();
    void grantsOfOwnServerAdminGroupKept_data();
    void grantsOfOwnServerAdminGroupKept();
    void serverAdminAppliedInSlices_data();
    void serverAdminAppliedInSlices();
    void refusedPermissionReloads();
    void channelGroupPage();
    void hostileGroupsStayText();
    void ownModifyPowerRemovedLocksOut();
    void iconSetAndRemoved();
    void refusedRemovalReported();
    void newGroupListEndsDuringIconChange();

private:
    bool ownGroupsHold(uint64 groupID) const;
    int permissionRequests() const;
    bool applyTemplate(int index);
    bool open(const char* version = nullptr);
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
    ServerViewSeams::current().fileTransfer.reset();
    PermSeams::install(nullptr);
    EasyPermissionsPrompts::setCurrent(nullptr);
}

bool TestPermTemplatesLive::open(const char* version) {
    if (version != nullptr) m_lv->config.serverVersion = version;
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

// The server's own groups as a fresh server has them: each is shown as the
// template it was made from, with the controls usable, not as "Unknown".
void TestPermTemplatesLive::defaultGroupsShownAsTheirTemplates_data() {
    QTest::addColumn<bool>("channelGroup");
    QTest::addColumn<uint64>("group");
    QTest::addColumn<QString>("shown");
    QTest::newRow("Server Admin") << false << uint64(6) << QStringLiteral("Server Admin");
    QTest::newRow("Normal") << false << uint64(7) << QStringLiteral("Normal");
    QTest::newRow("Guest") << false << uint64(8) << QStringLiteral("Guest");
    QTest::newRow("Channel Admin") << true << uint64(5) << QStringLiteral("Channel Admin");
    QTest::newRow("Operator") << true << uint64(6) << QStringLiteral("Operator");
    QTest::newRow("Voice") << true << uint64(7) << QStringLiteral("Voice");
    QTest::newRow("Channel Guest") << true << uint64(8) << QStringLiteral("Channel Guest");
}

void TestPermTemplatesLive::defaultGroupsShownAsTheirTemplates() {
    QFETCH(bool, channelGroup);
    QFETCH(uint64, group);
    QFETCH(QString, shown);
    QVERIFY(open());
    PermGroupTab* tab = channelGroup ? static_cast<PermGroupTab*>(m_window->channelGroupWidget())
                                            : static_cast<PermGroupTab*>(serverTab());
    QVERIFY(tab != nullptr);
    m_window->tabWidget()->setCurrentWidget(tab);
    auto* shownPage = qobject_cast<EasyPermissionsWidget*>(tab->templatePage());
    QVERIFY(shownPage != nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(tab->groupsBlock()->model()->rowCount() >= 3, 30000);
    QVERIFY(selectGroup(tab->groupsBlock(), group));
    const auto& received =
        channelGroup ? m_manager->m_channelGroupPermsReceived : m_manager->m_serverGroupPermsReceived;
    QTRY_VERIFY_WITH_TIMEOUT(received.contains(group), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(!shownPage->isApplying(), 30000);
    auto* templates = shownPage->findChild<QComboBox*>(QStringLiteral("templateComboBox"));
    QTRY_COMPARE_WITH_TIMEOUT(templates->currentText(), shown, 30000);
    QVERIFY(shownPage->findChild<QWidget*>(QStringLiteral("scrollArea"))->isEnabled());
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

// The own client's server groups as the library knows them.
bool TestPermTemplatesLive::ownGroupsHold(uint64 groupID) const {
    char* text = nullptr;
    if (vmxclient_getClientVariableAsString(m_lv->handler(), m_lv->ownId(), client_servergroups, &text) != 0 ||
        text == nullptr)
        return false;
    const QStringList groups = QString::fromUtf8(text).split(QLatin1Char(','), Qt::SkipEmptyParts);
    vmxclient_freeMemory(text);
    return groups.contains(QString::number(groupID));
}

int TestPermTemplatesLive::permissionRequests() const {
    return static_cast<int>(m_lv->commands("servergroupaddperm").size() + m_lv->commands("servergroupdelperm").size());
}

// Chooses a template as the user does and presses Apply; true once the
// page has ended the apply (any outcome) and shows the reloaded list.
bool TestPermTemplatesLive::applyTemplate(int index) {
    auto* templates = page()->findChild<QComboBox*>(QStringLiteral("templateComboBox"));
    if (templates->currentIndex() != index) {
        templates->setCurrentIndex(index);
        emit templates->activated(index);
    }
    page()->on_applyButton_clicked();
    auto* info = page()->findChild<QLabel*>(QStringLiteral("easyPermInfoLabel"));
    return QTest::qWaitFor(
        [&] {
            return !page()->isApplying() && (info->text().contains(QStringLiteral("applied")) ||
                                             info->text().contains(QStringLiteral("Aborted")));
        },
        60000);
}

void TestPermTemplatesLive::grantsOfOwnServerAdminGroupKept_data() {
    QTest::addColumn<uint64>("group");
    QTest::addColumn<bool>("firstServerAdmin");  // the group made a Server Admin one by the template first
    QTest::addColumn<bool>("member");
    QTest::addColumn<int>("chosen");
    QTest::addColumn<bool>("refused");
    // The server's own administrator group, of which the admin is a member:
    // its grants are not those of the template.
    QTest::newRow("own admin group, Server Admin chosen") << uint64(6) << false << true << 0 << true;
    QTest::newRow("own group detected as Server Admin, Normal chosen") << uint64(7) << true << true << 1 << true;
    QTest::newRow("not a member, Normal chosen") << uint64(7) << true << false << 1 << false;
}

void TestPermTemplatesLive::grantsOfOwnServerAdminGroupKept() {
    QFETCH(uint64, group);
    QFETCH(bool, firstServerAdmin);
    QFETCH(bool, member);
    QFETCH(int, chosen);
    QFETCH(bool, refused);
    QVERIFY(open());
    QVERIFY(page() != nullptr);
    m_answers->remove = true;
    const PermTarget target{PermTargetKind::ServerGroup, group, 0};
    QVERIFY(selectGroup(serverTab()->groupsBlock(), group));
    QTRY_VERIFY_WITH_TIMEOUT(m_manager->m_serverGroupPermsReceived.contains(group), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(!page()->isApplying(), 30000);
    auto* info = page()->findChild<QLabel*>(QStringLiteral("easyPermInfoLabel"));
    auto* templates = page()->findChild<QComboBox*>(QStringLiteral("templateComboBox"));
    if (firstServerAdmin) {
        QVERIFY(applyTemplate(0));
        QVERIFY2(info->text().contains(QStringLiteral("Permissions applied")), qPrintable(info->text()));
        QTRY_COMPARE_WITH_TIMEOUT(templates->currentText(), QStringLiteral("Server Admin"), 30000);
        QCOMPARE(page()->detectedTemplateIndex(), 0);
    }
    if (member && !ownGroupsHold(group)) {
        QVERIFY(m_lv->server->addServerGroupMember(group, m_lv->server->databaseIdOf(0)));
        // The page reads the membership from the library, as the server told it.
        QTRY_VERIFY_WITH_TIMEOUT(ownGroupsHold(group), 30000);
    }
    QCOMPARE(ownGroupsHold(group), member);
    // The grants the group holds on the server now.
    auto heldGrants = [&] {
        QList<unsigned int> held;
        for (const auto& name : catalogue()) {
            const unsigned int id = m_manager->getPermissionIDByName(QString::fromStdString(name));
            if (id != 0 && m_lv->server->permission(target, id | PermissionsManager::kGrantFlag).has_value())
                held << (id | PermissionsManager::kGrantFlag);
        }
        return held;
    };
    const QList<unsigned int> grantsBefore = heldGrants();
    QVERIFY(!grantsBefore.isEmpty());
    const int before = permissionRequests();
    m_answers->forbiddenTitles.clear();
    templates->setCurrentIndex(chosen);
    emit templates->activated(chosen);
    QSet<unsigned int> collected;
    for (const auto& [name, value] : page()->collectedDefinitions()) collected << m_manager->getPermissionIDByName(name);

    QVERIFY(applyTemplate(chosen));
    if (refused) {
        QCOMPARE(m_answers->forbiddenTitles, QStringList{QStringLiteral("Forbidden")});
        QVERIFY2(info->text().contains(QStringLiteral("Aborted")), qPrintable(info->text()));
        QVERIFY(info->text().contains(QStringLiteral("color:red")));
        QVERIFY(page()->findChild<QPushButton*>(QStringLiteral("applyButton"))->isEnabled());
        QVERIFY(page()->findChild<QPushButton*>(QStringLiteral("discardButton"))->isEnabled());
        // A request the library sends after the refusal reaches the server
        // after anything the refusal could have sent: none came before it.
        const int lists = static_cast<int>(m_lv->commands("servergrouplist").size());
        QCOMPARE(vmxclient_requestServerGroupList(m_lv->handler(), nullptr), 0u);
        QVERIFY(m_lv->waitCommand("servergrouplist", lists + 1).has_value());
        QCOMPARE(permissionRequests(), before);
        QCOMPARE(heldGrants(), grantsBefore);
    } else {
        QVERIFY(m_answers->forbiddenTitles.isEmpty());
        QVERIFY2(info->text().contains(QStringLiteral("Permissions applied")), qPrintable(info->text()));
        QVERIFY(permissionRequests() > before);
        for (unsigned int id : heldGrants()) QVERIFY2(collected.contains(id), qPrintable(QString::number(id, 16)));
        QVERIFY(heldGrants().size() < grantsBefore.size());
        QTRY_COMPARE_WITH_TIMEOUT(templates->currentText(), QStringLiteral("Normal"), 30000);
    }
}

void TestPermTemplatesLive::serverAdminAppliedInSlices_data() {
    QTest::addColumn<QString>("version");
    QTest::addColumn<int>("chosen");
    QTest::addColumn<bool>("sliced");
    // An old server numbers grants with 0xFF00, so the old build's Server
    // Admin shows the page combining IDs with the flag of the build.
    QTest::newRow("build 13000, Normal") << "3.0.0 [Build: 13000]" << 1 << true;
    QTest::newRow("current build, Server Admin") << "3.0.0 [Build: 1500000000]" << 0 << false;
    QTest::newRow("build 13000, Server Admin") << "3.0.0 [Build: 13000]" << 0 << true;
}

// A template applied to a group the user is no member of: more than 16
// definitions (with their grants for Server Admin), in slices of 16 on an
// old server and in one request otherwise, with one result text; the
// server holds what the page collected.
void TestPermTemplatesLive::serverAdminAppliedInSlices() {
    QFETCH(QString, version);
    QFETCH(int, chosen);
    QFETCH(bool, sliced);
    const QByteArray v = version.toUtf8();
    QVERIFY(open(v.constData()));
    QVERIFY(page() != nullptr);
    const quint32 grantFlag = m_manager->m_grantPermissionFlag;
    const uint64 group = 7;
    QVERIFY(selectGroup(serverTab()->groupsBlock(), group));
    QTRY_VERIFY_WITH_TIMEOUT(m_manager->m_serverGroupPermsReceived.contains(group), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(!page()->isApplying(), 30000);
    m_answers->remove = true;
    auto* templates = page()->findChild<QComboBox*>(QStringLiteral("templateComboBox"));
    templates->setCurrentIndex(chosen);
    emit templates->activated(chosen);
    const auto collected = page()->collectedDefinitions();
    QVERIFY2(collected.size() > 16, qPrintable(QString::number(collected.size())));
    const int before = static_cast<int>(m_lv->commands("servergroupaddperm").size());
    auto* info = page()->findChild<QLabel*>(QStringLiteral("easyPermInfoLabel"));
    QStringList shown;
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] {
        if (shown.isEmpty() || shown.last() != info->text()) shown << info->text();
    });
    watch.start(1);
    QVERIFY(applyTemplate(chosen));
    watch.stop();
    QVERIFY2(info->text().contains(QStringLiteral("Permissions applied")), qPrintable(info->text()));
    const auto sent = m_lv->commands("servergroupaddperm").mid(before);
    QVERIFY(!sent.isEmpty());
    for (const auto& c : sent)
        if (sliced) QVERIFY(c.records.size() <= size_t(16));
    QCOMPARE(sent.size() > 1, sliced);
    // One result for the whole apply.
    QCOMPARE(shown.filter(QStringLiteral("applied")).size(), 1);
    const PermTarget target{PermTargetKind::ServerGroup, group, 0};
    int grants = 0;
    for (const auto& [name, value] : collected) {
        unsigned int pid = m_manager->getPermissionIDByName(name);
        if (pid == 0 && name.startsWith(QLatin1String("i_needed_modify_power_"))) {
            const QString rest = name.mid(int(qstrlen("i_needed_modify_power_")));
            pid = m_manager->getPermissionIDByName(QStringLiteral("i_") + rest);
            if (pid == 0) pid = m_manager->getPermissionIDByName(QStringLiteral("b_") + rest);
            QVERIFY2(pid != 0, qPrintable(name));
            pid |= grantFlag;
        }
        QVERIFY2(pid != 0, qPrintable(name));
        if ((pid & grantFlag) == grantFlag) ++grants;
        const auto stored = m_lv->server->permission(target, pid);
        QVERIFY2(stored.has_value(), qPrintable(name + QLatin1Char(' ') + QString::number(pid, 16)));
        QCOMPARE(stored->value, value);
    }
    QCOMPARE(grants > 0, chosen == 0);
    QTRY_COMPARE_WITH_TIMEOUT(templates->currentText(), templates->itemText(chosen), 30000);
}

// One permission of the additions refused with 0x0a0a (the user's own grant
// of it is above the user's modify power): the rest is applied, the page
// says so in red and shows the group as the server then holds it.
void TestPermTemplatesLive::refusedPermissionReloads() {
    QVERIFY(open());
    QVERIFY(page() != nullptr);
    const uint64 group = 7;
    QVERIFY(selectGroup(serverTab()->groupsBlock(), group));
    QTRY_VERIFY_WITH_TIMEOUT(m_manager->m_serverGroupPermsReceived.contains(group), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(!page()->isApplying(), 30000);
    m_answers->remove = true;
    auto* templates = page()->findChild<QComboBox*>(QStringLiteral("templateComboBox"));
    templates->setCurrentIndex(2);
    emit templates->activated(2);
    const auto collected = page()->collectedDefinitions();
    QVERIFY(collected.size() > 2);
    // The first collected permission the group does not hold yet is out of
    // reach: the own admin group grants it above 75.
    const PermTarget target{PermTargetKind::ServerGroup, group, 0};
    unsigned int refused = 0;
    for (const auto& [name, value] : collected) {
        const unsigned int pid = m_manager->getPermissionIDByName(name);
        if (pid != 0 && !m_lv->server->permission(target, pid).has_value()) {
            refused = pid;
            break;
        }
    }
    QVERIFY(refused != 0);
    QVERIFY(m_lv->server->setPermission(PermTarget{PermTargetKind::ServerGroup, 6, 0}, refused | 0x8000, 100));
    const int lists = static_cast<int>(m_lv->commands("servergrouppermlist").size());
    QVERIFY(applyTemplate(2));
    auto* info = page()->findChild<QLabel*>(QStringLiteral("easyPermInfoLabel"));
    QVERIFY2(info->text().contains(QStringLiteral("Not all permissions could be applied")), qPrintable(info->text()));
    QVERIFY(info->text().contains(QStringLiteral("color:red")));
    QVERIFY(!m_lv->server->permission(target, refused).has_value());
    // The rest arrived; the list was asked for again and the page, shown
    // from it, still differs from the template by the refused permission.
    int stored = 0;
    for (const auto& [name, value] : collected)
        if (const unsigned int pid = m_manager->getPermissionIDByName(name))
            stored += m_lv->server->permission(target, pid).has_value() ? 1 : 0;
    QVERIFY(stored > 0);
    QVERIFY(static_cast<int>(m_lv->commands("servergrouppermlist").size()) > lists);
    QTRY_VERIFY_WITH_TIMEOUT(!page()->isApplying(), 30000);
    // The list the page was shown from is the server's.
    QTRY_VERIFY_WITH_TIMEOUT(m_manager->m_serverGroupPermsReceived.contains(group), 30000);
    const PermissionsManager::PermissionList reloaded = m_manager->m_serverGroupPermissions.value(group);
    QVERIFY(!reloaded.contains(refused));
    int held = 0;
    for (const auto& name : catalogue())
        if (const unsigned int pid = m_manager->getPermissionIDByName(QString::fromStdString(name))) {
            const auto onServer = m_lv->server->permission(target, pid);
            QCOMPARE(reloaded.contains(pid), onServer.has_value());
            if (onServer) {
                QCOMPARE(reloaded.value(pid).value, onServer->value);
                ++held;
            }
        }
    QVERIFY(held > 0);
}

// The channel group tab's page: its four templates, a group shown as one
// of them, another applied leaving the server holding what it collected.
void TestPermTemplatesLive::channelGroupPage() {
    QVERIFY(open());
    PermChannelGroupWidget* tab = m_window->channelGroupWidget();
    QVERIFY(tab != nullptr);
    auto* channelPage = qobject_cast<EasyPermissionsWidget*>(tab->templatePage());
    QVERIFY(channelPage != nullptr);
    auto* templates = channelPage->findChild<QComboBox*>(QStringLiteral("templateComboBox"));
    QStringList names;
    for (int i = 0; i < templates->count(); ++i) names << templates->itemText(i);
    QCOMPARE(names.mid(0, 4), (QStringList{QStringLiteral("Channel Admin"), QStringLiteral("Operator"),
                                           QStringLiteral("Voice"), QStringLiteral("Channel Guest")}));
    m_window->tabWidget()->setCurrentWidget(tab);
    QTRY_VERIFY_WITH_TIMEOUT(tab->groupsBlock()->model()->rowCount() >= 4, 30000);
    const uint64 group = 7;  // the server's "Voice"
    QVERIFY(selectGroup(tab->groupsBlock(), group));
    QTRY_VERIFY_WITH_TIMEOUT(m_manager->m_channelGroupPermsReceived.contains(group), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(!channelPage->isApplying(), 30000);
    m_answers->remove = true;
    const int operatorIndex = 1;
    templates->setCurrentIndex(operatorIndex);
    emit templates->activated(operatorIndex);
    const auto collected = channelPage->collectedDefinitions();
    QVERIFY(!collected.isEmpty());
    const int before = static_cast<int>(m_lv->commands("channelgroupaddperm").size());
    channelPage->on_applyButton_clicked();
    auto* info = channelPage->findChild<QLabel*>(QStringLiteral("easyPermInfoLabel"));
    QTRY_VERIFY_WITH_TIMEOUT(info->text().contains(QStringLiteral("Permissions applied")), 60000);
    QVERIFY(static_cast<int>(m_lv->commands("channelgroupaddperm").size()) > before);
    QVERIFY(m_lv->commands("servergroupaddperm").isEmpty());
    const PermTarget target{PermTargetKind::ChannelGroup, group, 0};
    for (const auto& [name, value] : collected) {
        const unsigned int pid = m_manager->getPermissionIDByName(name);
        QVERIFY2(pid != 0, qPrintable(name));
        const auto stored = m_lv->server->permission(target, pid);
        QVERIFY2(stored.has_value(), qPrintable(name));
        QCOMPARE(stored->value, value);
    }
    QTRY_VERIFY_WITH_TIMEOUT(!channelPage->isApplying(), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(templates->currentText(), QStringLiteral("Operator"), 30000);
    QVERIFY(!channelPage->isModified());
}

// A hostile server's groups: 500 permissions besides the template's, extra
// names with markup, an image of a FIFO and U+202E, the icon 4294967295 and
// auto-update types no template has. The page stays usable, the question
// (advanced switch on) lists the names as text, and nothing is read: a
// watchdog thread lets any reader of the FIFO go, so a stuck row fails.
void TestPermTemplatesLive::hostileGroupsStayText() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray fifo = QFile::encodeName(dir.filePath(QStringLiteral("icon.png")));
    QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
    std::atomic<bool> done{false}, opened{false};
    std::thread watchdog([&] {
        while (!done) {
            const int fd = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                opened = true;
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    struct Stop {
        std::atomic<bool>& done;
        std::thread& t;
        ~Stop() {
            done = true;
            t.join();
        }
    } stop{done, watchdog};

    const QStringList hostile = {QStringLiteral("b_<img src=\"%1\">").arg(QString::fromLocal8Bit(fifo)),
                                 QStringLiteral("i_<b>bold</b>\nline"), QStringLiteral("b_\u202Eevil")};
    for (const QString& n : hostile) m_lv->config.permissionNames.push_back(n.toStdString());
    for (int i = 0; i < 500; ++i) m_lv->config.permissionNames.push_back("i_extra_" + std::to_string(i));
    auto question = std::make_shared<RealQuestion>();
    EasyPermissionsPrompts::setCurrent(question);
    m_answers = question;
    QVERIFY(open());
    QVERIFY(page() != nullptr);
    const uint64 group = 7;
    const PermTarget target{PermTargetKind::ServerGroup, group, 0};
    for (const QString& n : hostile) QVERIFY(m_lv->server->setPermission(target, m_lv->server->permissionId(n.toStdString()), 1));
    for (int i = 0; i < 500; ++i)
        QVERIFY(m_lv->server->setPermission(target, m_lv->server->permissionId("i_extra_" + std::to_string(i)), i));
    QVERIFY(m_lv->server->setPermission(target, m_lv->server->permissionId("i_icon_id"), -1));
    // IDs no catalogue entry has, one of them with the grant flag.
    for (const uint32_t unlisted : {0x7777u, 0x7777u | 0x8000u, 0xFFFFFFFFu})
        QVERIFY(m_lv->server->setUnlistedGroupPermission(vmx::loopback::GroupKind::Server, group, unlisted, 5));
    QVERIFY(m_lv->server->setPermission(target, m_lv->server->permissionId("i_group_auto_update_type"), -30));
    QVERIFY(m_lv->server->setPermission(PermTarget{PermTargetKind::ServerGroup, 8, 0},
                                        m_lv->server->permissionId("i_group_auto_update_type"), 99));

    auto* templates = page()->findChild<QComboBox*>(QStringLiteral("templateComboBox"));
    for (uint64 g : {uint64(8), group}) {
        QVERIFY(selectGroup(serverTab()->groupsBlock(), g));
        QTRY_VERIFY_WITH_TIMEOUT(m_manager->m_serverGroupPermsReceived.contains(g), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!page()->isApplying(), 30000);
        QVERIFY(templates->currentIndex() >= 0);
        // Auto-update types no template has: no template fits.
        QCOMPARE(templates->currentText(), QStringLiteral("Unknown"));
    }
    QVERIFY(m_manager->m_serverGroupPermissions.value(group).contains(0x7777u));
    QVERIFY(m_manager->m_serverGroupPermissions.value(group).contains(0xFFFFFFFFu));
    QCOMPARE(page()->iconID(), quint32(4294967295u));
    page()->resize(800, 900);
    page()->show();
    QVERIFY(!page()->grab().isNull());

    // Guest chosen and applied with the advanced switch on: the question
    // lists every extra name as typed; Keep leaves them on the server.
    PermissionsManager::setAdvancedPermissions(true);
    question->remove = false;
    QVERIFY(applyTemplate(templates->findText(QStringLiteral("Guest"))));
    PermissionsManager::setAdvancedPermissions(false);
    QCOMPARE(question->asked.size(), 1);
    QVERIFY(question->asked[0].size() >= 500);
    QVERIFY(question->painted);
    QVERIFY(!question->images);
    for (const QString& n : hostile) QVERIFY2(question->listed.contains(n), qPrintable(n));
    for (const QString& n : hostile)
        QVERIFY(m_lv->server->permission(target, m_lv->server->permissionId(n.toStdString())).has_value());
    auto* info = page()->findChild<QLabel*>(QStringLiteral("easyPermInfoLabel"));
    QVERIFY2(info->text().contains(QStringLiteral("Permissions applied")), qPrintable(info->text()));
    QCoreApplication::processEvents();
    QVERIFY(!opened);
}

// The user's modify power comes from the group being edited: the apply
// deletes it (the template does not set it), the deletion succeeds, and the
// additions that need it then fail with 0x0a0a. The page ends in red and
// shows the group as the server then holds it.
void TestPermTemplatesLive::ownModifyPowerRemovedLocksOut() {
    QVERIFY(open());
    QVERIFY(page() != nullptr);
    const uint64 group = 7, other = 8;
    const PermTarget target{PermTargetKind::ServerGroup, group, 0};
    const PermTarget otherTarget{PermTargetKind::ServerGroup, other, 0};
    auto pid = [&](const char* name) { return m_lv->server->permissionId(name); };
    const uint64 dbid = m_lv->server->databaseIdOf(0);
    // Guest's definitions: the first the group lacks is the one whose grant
    // the user holds (from the other group) at 50.
    QVERIFY(selectGroup(serverTab()->groupsBlock(), group));
    QTRY_VERIFY_WITH_TIMEOUT(m_manager->m_serverGroupPermsReceived.contains(group), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(!page()->isApplying(), 30000);
    auto* templates = page()->findChild<QComboBox*>(QStringLiteral("templateComboBox"));
    const int guest = templates->findText(QStringLiteral("Guest"));
    templates->setCurrentIndex(guest);
    emit templates->activated(guest);
    const auto collected = page()->collectedDefinitions();
    unsigned int guarded = 0;
    for (const auto& [name, value] : collected) {
        const unsigned int id = m_manager->getPermissionIDByName(name);
        if (id != 0 && !m_lv->server->permission(target, id).has_value() && name != QLatin1String("i_permission_modify_power")) {
            guarded = id;
            break;
        }
    }
    QVERIFY(guarded != 0);
    // The user: a member of the edited group, which holds the modify power,
    // and of the other, which holds the rights to edit and the grant.
    QVERIFY(m_lv->server->setPermission(target, pid("i_permission_modify_power"), 75));
    QVERIFY(m_lv->server->setPermission(otherTarget, pid("i_group_modify_power"), 75));
    QVERIFY(m_lv->server->setPermission(otherTarget, pid("b_virtualserver_servergroup_permission_list"), 1));
    QVERIFY(m_lv->server->setPermission(otherTarget, guarded | 0x8000, 50));
    QVERIFY(m_lv->server->addServerGroupMember(group, dbid));
    m_lv->server->addServerGroupMember(other, dbid);
    QCOMPARE(vmxclient_requestServerGroupDelClient(m_lv->handler(), 6, dbid, nullptr), 0u);
    QTRY_VERIFY_WITH_TIMEOUT(!ownGroupsHold(6) && ownGroupsHold(group), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(m_manager->getNeededPermission(QStringLiteral("i_permission_modify_power")), 75, 30000);

    // The group's list again (the values were set behind the client's
    // back, so its cached list is dropped), with the power in it; then
    // Guest applied.
    QVERIFY(selectGroup(serverTab()->groupsBlock(), other));
    m_manager->m_serverGroupPermsReceived.remove(group);
    QVERIFY(selectGroup(serverTab()->groupsBlock(), group));
    QTRY_VERIFY_WITH_TIMEOUT(m_manager->m_serverGroupPermsReceived.contains(group) &&
                                 m_manager->m_serverGroupPermissions.value(group).contains(
                                     m_manager->getPermissionIDByName(QStringLiteral("i_permission_modify_power"))),
                             30000);
    QTRY_VERIFY_WITH_TIMEOUT(!page()->isApplying(), 30000);
    m_answers->remove = true;
    const int deletions = static_cast<int>(m_lv->commands("servergroupdelperm").size());
    QVERIFY(applyTemplate(guest));
    auto* info = page()->findChild<QLabel*>(QStringLiteral("easyPermInfoLabel"));
    QVERIFY2(info->text().contains(QStringLiteral("Not all permissions could be applied")), qPrintable(info->text()));
    QVERIFY(info->text().contains(QStringLiteral("color:red")));
    QCOMPARE(static_cast<int>(m_lv->commands("servergroupdelperm").size()), deletions + 1);
    QVERIFY(!m_lv->server->permission(target, pid("i_permission_modify_power")).has_value());
    QVERIFY(!m_lv->server->permission(target, guarded).has_value());
    // The reloaded list the page was shown from is the server's.
    QTRY_VERIFY_WITH_TIMEOUT(!page()->isApplying(), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(m_manager->m_serverGroupPermsReceived.contains(group), 30000);
    const PermissionsManager::PermissionList reloaded = m_manager->m_serverGroupPermissions.value(group);
    for (const auto& name : catalogue())
        if (const unsigned int id = m_manager->getPermissionIDByName(QString::fromStdString(name))) {
            const auto onServer = m_lv->server->permission(target, id);
            QCOMPARE(reloaded.contains(id), onServer.has_value());
            if (onServer) QCOMPARE(reloaded.value(id).value, onServer->value);
        }
}

// The group icon chosen in the icon viewer goes to the server as the
// group's i_icon_id and is shown from the reloaded list; removed, it goes.
void TestPermTemplatesLive::iconSetAndRemoved() {
    auto picker = std::make_shared<Picker>();
    ServerViewSeams::current().fileTransfer = picker;
    QVERIFY(open());
    QVERIFY(page() != nullptr);
    QVERIFY(!page()->findChild<QWidget*>(QStringLiteral("toolButtonIcon"))->isHidden());
    const uint64 group = 7;
    const PermTarget target{PermTargetKind::ServerGroup, group, 0};
    const unsigned int icon = m_lv->server->permissionId("i_icon_id");
    QVERIFY(m_lv->server->setPermission(target, icon, 9));
    QVERIFY(selectGroup(serverTab()->groupsBlock(), group));
    QTRY_VERIFY_WITH_TIMEOUT(m_manager->m_serverGroupPermsReceived.contains(group), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(!page()->isApplying(), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(page()->iconID(), 9u, 30000);
    auto* info = page()->findChild<QLabel*>(QStringLiteral("easyPermInfoLabel"));

    page()->onIconEdit();
    QCOMPARE(picker->preselected, 9u);
    QVERIFY(picker->pending);
    picker->pending(123);
    QTRY_VERIFY_WITH_TIMEOUT(info->text().contains(QStringLiteral("Icon applied")), 30000);
    QVERIFY(info->text().contains(QStringLiteral("color:blue")));
    QCOMPARE(m_lv->server->permission(target, icon)->value, 123);
    QTRY_VERIFY_WITH_TIMEOUT(page()->state() == EasyPermissionsWidget::STATE_NONE && page()->iconID() == 123u, 30000);
    // The page shows the chosen icon before the reloaded list is back; the
    // removal starts once that list arrived, so the list answered last is
    // the one asked after the removal (on a loaded machine the earlier one
    // came back after the removal's and showed the old icon again).
    QTRY_VERIFY_WITH_TIMEOUT(m_manager->m_serverGroupPermsReceived.contains(group), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(m_manager->m_serverGroupPermissions.value(group).value(icon).value, 123, 30000);

    page()->onIconRemove();
    QTRY_VERIFY_WITH_TIMEOUT(info->text().contains(QStringLiteral("Icon removed")), 30000);
    QVERIFY(!m_lv->server->permission(target, icon).has_value());
    QTRY_COMPARE_WITH_TIMEOUT(page()->iconID(), 0u, 30000);
}

// The server refuses the removal of a permission no control stands for:
// the additions still go, but the page says not everything was applied and
// the group keeps what it was to lose.
void TestPermTemplatesLive::refusedRemovalReported() {
    QVERIFY(open());
    QVERIFY(page() != nullptr);
    m_answers->remove = true;
    const uint64 group = 7;
    const PermTarget target{PermTargetKind::ServerGroup, group, 0};
    const unsigned int extra = m_manager->getPermissionIDByName(QStringLiteral("b_virtualserver_stop"));
    QVERIFY(extra != 0);
    QVERIFY(m_lv->server->setPermission(target, extra, 1));
    QVERIFY(selectGroup(serverTab()->groupsBlock(), group));
    QTRY_VERIFY_WITH_TIMEOUT(m_manager->m_serverGroupPermsReceived.contains(group), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(!page()->isApplying(), 30000);
    m_lv->server->setRefuseGroupPermissionRemoval(0x0a08);
    const size_t removals = m_lv->commands("servergroupdelperm").size();
    auto* templates = page()->findChild<QComboBox*>(QStringLiteral("templateComboBox"));
    templates->setCurrentIndex(2);
    emit templates->activated(2);
    const auto collected = page()->collectedDefinitions();
    QVERIFY(!collected.isEmpty());
    QVERIFY(applyTemplate(2));
    auto* info = page()->findChild<QLabel*>(QStringLiteral("easyPermInfoLabel"));
    QVERIFY2(info->text().contains(QStringLiteral("Not all permissions could be applied")), qPrintable(info->text()));
    QVERIFY(info->text().contains(QStringLiteral("color:red")));
    QVERIFY(static_cast<size_t>(m_lv->commands("servergroupdelperm").size()) > removals);
    QVERIFY(m_lv->server->permission(target, extra).has_value());
    // The additions that followed the refused removal arrived.
    int stored = 0;
    for (const auto& [name, value] : collected)
        if (const unsigned int pid = m_manager->getPermissionIDByName(name)) {
            const auto onServer = m_lv->server->permission(target, pid);
            stored += onServer && onServer->value == value ? 1 : 0;
        }
    QVERIFY(stored > 0);
}

// A new group's empty list ends while the page still waits for the answer
// to an icon change: the page logs it as an error and stays whole; once the
// answer comes it is usable again.
void TestPermTemplatesLive::newGroupListEndsDuringIconChange() {
    auto picker = std::make_shared<Picker>();
    ServerViewSeams::current().fileTransfer = picker;
    QVERIFY(open());
    QVERIFY(page() != nullptr);
    QVERIFY(selectGroup(serverTab()->groupsBlock(), 7));
    QTRY_VERIFY_WITH_TIMEOUT(m_manager->m_serverGroupPermsReceived.contains(7), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(!page()->isApplying(), 30000);

    QList<QPair<int, QString>> lines;
    uilog::setObserverForTesting([&lines](int level, const QString& text, const QString&) { lines.append({level, text}); });
    struct Unobserve {
        ~Unobserve() { uilog::setObserverForTesting({}); }
    } unobserve;

    m_lv->server->holdGroupPermissionAnswer(1);
    page()->onIconEdit();
    QVERIFY(picker->pending);
    picker->pending(77);
    QTRY_VERIFY_WITH_TIMEOUT(m_lv->server->answerHeld(), 30000);
    QCOMPARE(page()->state(), EasyPermissionsWidget::STATE_ICON_SET);

    auto* templates = page()->findChild<QComboBox*>(QStringLiteral("templateComboBox"));
    const int guest = templates->findText(QStringLiteral("Guest"));
    QVERIFY(guest >= 0);
    serverTab()->groupsBlock()->onGroupAddDialogAccepted(QStringLiteral("Fresh"), 1, guest);
    auto errorLogged = [&lines] {
        for (const auto& [level, text] : lines)
            if (level == LogLevel_ERROR && text.contains(QStringLiteral("m_state == STATE_NONE"))) return true;
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(errorLogged(), 60000);

    QVERIFY(m_lv->server->releaseHeldAnswer());
    QTRY_VERIFY_WITH_TIMEOUT(page()->state() == EasyPermissionsWidget::STATE_NONE && !page()->isApplying(), 60000);
    // Still usable: Discard answers on the idle page.
    page()->on_discardButton_clicked();
    auto* info = page()->findChild<QLabel*>(QStringLiteral("easyPermInfoLabel"));
    QVERIFY(info->text().contains(QStringLiteral("Permissions reverted")));
}

QTEST_MAIN(TestPermTemplatesLive)
#include "tst_permtemplateslive.moc"
