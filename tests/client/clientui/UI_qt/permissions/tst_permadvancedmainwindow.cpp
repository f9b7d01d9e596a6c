// The permissions window's advanced switch and what it keeps, through the
// real main window: the program's install functions (the basic template
// page included) and the real library, Alice (the server's first client and
// so its administrator) on a loopback server with groups. The switch the
// options page sets shows two or five tabs and the Permissions menu's
// entries with them; each group tab keeps the view last used for it across
// windows, and every tab its splitter; the window refuses to close while a
// template is being applied and closes when the connection goes even then;
// back on the server the stored permission list answers.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

#include "foundation/settings/settingsdatabase.h"
#include "foundation/settings/settingsdatabasehelper.h"
#include "bridge/ecbdata.h"
#include "bridge/errorcallbacklist.h"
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

// The Permissions menu as the user sees it when it opens.
QMenu* permissionsMenu(QWidget* window) {
    QAction* entry = actionNamed(window, QStringLiteral("&Server Groups"));
    if (entry == nullptr) return nullptr;
    for (QObject* o : entry->associatedObjects())
        if (auto* menu = qobject_cast<QMenu*>(o)) {
            emit menu->aboutToShow();
            return menu;
        }
    return nullptr;
}

QStringList entriesOf(QMenu* menu) {
    QStringList out;
    for (QAction* a : menu->actions())
        if (!a->isSeparator()) out << a->text();
    return out;
}

// The tab's map under "Permissions" (key=value lines).
SettingsHash storedMap(const QString& tab) {
    return mapFromSetting(SettingsDatabase::instance()->getValue(QStringLiteral("Permissions"), tab));
}

// The stacked widget's current page is `widget` or holds it.
bool shows(QStackedWidget* stack, QWidget* widget) {
    QWidget* current = stack->currentWidget();
    return widget != nullptr && current != nullptr && (current == widget || current->isAncestorOf(widget));
}
bool showsTree(PermGroupTab* tab) { return shows(tab->stackedWidget(), tab->tree()); }
bool showsPage(PermGroupTab* tab) { return shows(tab->stackedWidget(), tab->templatePage()); }

// The basic page's questions answered without a dialog: keep what no
// control stands for.
class KeepExtras : public EasyPermissionsPrompts {
public:
    bool removeExtraPermissions(PermissionsManager*, const QList<uint>&, QWidget*) override { return false; }
    void forbidden(QWidget*, const QString&, const QString&) override {}
};

}  // namespace

class TestPermAdvancedMainWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void splitterDefaultThenRestored();
    void switchShowsTabsAndEntries();
    void treeFilterKeys();
    void groupTabsKeepTheirView();
    void serverGroupTabPages();
    void closeRefusedWhileApplying();
    void connectionLossClosesWhileApplying();
    void cleanupTestCase();

private:
    PermissionsWidget* openWindow();
    // A new empty server group, selected in the server group tab on the
    // basic page, its (empty) list received; 0 when that fails.
    uint64 emptyGroupOnPage(PermissionsWidget* window, const QString& name);
    // Guest chosen and applied with the server's answer to the first
    // change held back; true once the page is applying and the answer is held.
    bool applyHeld(PermissionsWidget* window);

    Session m_session;
    QStringList m_identities;
    QPointer<ServerView> m_alice;
    std::shared_ptr<KeepExtras> m_answers = std::make_shared<KeepExtras>();
};

void TestPermAdvancedMainWindow::initTestCase() {
    QVERIFY(m_session.install());
    program::installPermissionTemplates();
    QVERIFY(m_session.makeWindow());
    storeIdentities({{QStringLiteral("Alice"), QStringLiteral("Alice")}}, &m_identities);
    vmx::loopback::ServerConfig config = m_session.serverConfig();
    config.groups = true;
    config.adminFirstClient = true;
    config.neededPermissions.clear();
    config.permissionNames.clear();
    for (const char* name : permissionnametable::kNames) config.permissionNames.emplace_back(name);
    m_session.startServer(config);
    m_alice = m_session.connectTab(QStringLiteral("Alice"), QStringLiteral("Alice"));
    QVERIFY(m_alice);
    EasyPermissionsPrompts::setCurrent(m_answers);
    // The options page's switch.
    MainWindowSeams::current().permissions->setAdvancedPermissions(true);
    QVERIFY(PermissionsManager::advancedPermissions());
    auto* alice = qobject_cast<PermissionsManager*>(m_alice->permissionsManager());
    QVERIFY(alice != nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(alice->getNeededPermission(QStringLiteral("i_group_modify_power")) > 0, kWaitMs);
}

PermissionsWidget* TestPermAdvancedMainWindow::openWindow() {
    m_session.tabs()->setCurrentWidget(m_alice);
    QAction* entry = actionNamed(m_session.window, QStringLiteral("&Server Groups"));
    if (entry == nullptr) return nullptr;
    // The entry is brought up to date when its menu opens.
    if (!QTest::qWaitFor([this, entry] { return permissionsMenu(m_session.window) && entry->isEnabled(); }, kWaitMs))
        return nullptr;
    entry->trigger();
    PermissionsWidget* window = PermissionsWidget::windowOf(m_alice->getServerConnectionHandlerID());
    if (window == nullptr || !QTest::qWaitForWindowExposed(window)) return nullptr;
    if (!QTest::qWaitFor([window] { return window->serverGroupWidget()->groupsBlock()->model()->rowCount() >= 3; },
                         kWaitMs))
        return nullptr;
    return window;
}

// Never stored: the tabs start from their own default sizes (the tree the
// widest pane). Moved and closed: the next window restores the same layout
// from "Permissions" / the tab's name / "Splitter", beside the map's other
// keys.
void TestPermAdvancedMainWindow::splitterDefaultThenRestored() {
    for (const char* tab : {"PermServerGroupWidget", "PermChannelWidget", "PermChannelClientWidget"})
        QVERIFY2(!storedMap(QString::fromLatin1(tab)).contains(QStringLiteral("Splitter")), tab);
    PermissionsWidget* window = openWindow();
    QVERIFY(window != nullptr);
    auto* groups = window->serverGroupWidget()->splitter();
    auto* channels = window->channelWidget()->findChild<QSplitter*>(QStringLiteral("splitter"));
    QVERIFY(groups != nullptr && channels != nullptr);
    // A page is laid out once it shows.
    window->tabWidget()->setCurrentWidget(window->channelWidget());
    QTRY_VERIFY_WITH_TIMEOUT(channels->sizes().value(0) > 0, kWaitMs);
    window->tabWidget()->setCurrentWidget(window->serverGroupWidget());
    QTRY_VERIFY_WITH_TIMEOUT(groups->sizes().value(0) > 0, kWaitMs);
    QCOMPARE(groups->count(), 3);
    QCOMPARE(channels->count(), 2);
    // 180, 400, 160 and 180, 400: the tree wider than either side.
    const QList<int> g = groups->sizes();
    QVERIFY2(g[1] > g[0] && g[1] > g[2], qPrintable(QStringLiteral("%1 %2 %3").arg(g[0]).arg(g[1]).arg(g[2])));
    QVERIFY(channels->sizes()[1] > channels->sizes()[0]);

    window->tabWidget()->setCurrentWidget(window->channelWidget());
    const int total = channels->sizes()[0] + channels->sizes()[1];
    channels->setSizes({total - 60, 60});
    const QList<int> moved = channels->sizes();
    QVERIFY(moved[0] > moved[1]);
    const QByteArray state = channels->saveState();
    delete window;
    const SettingsHash map = storedMap(QStringLiteral("PermChannelWidget"));
    QCOMPARE(map.value(QStringLiteral("Splitter")).toString(), QString::fromLatin1(state.toHex()));
    // The group tabs' maps hold both keys.
    QVERIFY(storedMap(QStringLiteral("PermServerGroupWidget")).contains(QStringLiteral("Splitter")));
    QVERIFY(storedMap(QStringLiteral("PermServerGroupWidget")).contains(QStringLiteral("AdvancedView")));

    window = openWindow();
    QVERIFY(window != nullptr);
    window->tabWidget()->setCurrentWidget(window->channelWidget());
    channels = window->channelWidget()->findChild<QSplitter*>(QStringLiteral("splitter"));
    QTRY_COMPARE_WITH_TIMEOUT(channels->sizes(), moved, kWaitMs);
    delete window;
}

// Off: two tabs, both group tabs on the basic page, Ctrl+F2 the second tab,
// and the menu without the three single-target entries. On again: five
// tabs, the trees back, the entries back.
void TestPermAdvancedMainWindow::switchShowsTabsAndEntries() {
    PermissionsWidget* window = openWindow();
    QVERIFY(window != nullptr);
    const QStringList single = {QStringLiteral("&Client Permissions"), QStringLiteral("&Channel Permissions"),
                                QStringLiteral("&Channel Client Permissions")};
    QCOMPARE(window->tabWidget()->count(), 5);
    // Five tabs need no scrolling; the user may reorder them.
    QVERIFY(!window->tabWidget()->usesScrollButtons());
    QVERIFY(window->tabWidget()->isMovable());
    QMenu* menu = permissionsMenu(m_session.window);
    QVERIFY(menu != nullptr);
    for (const QString& e : single) QVERIFY2(entriesOf(menu).contains(e), qPrintable(e));
    QVERIFY(showsTree(window->serverGroupWidget()) && showsTree(window->channelGroupWidget()));

    MainWindowSeams::current().permissions->setAdvancedPermissions(false);
    QCOMPARE(window->tabWidget()->count(), 2);
    QCOMPARE(window->tabWidget()->widget(0), window->serverGroupWidget());
    QCOMPARE(window->tabWidget()->widget(1), window->channelGroupWidget());
    QVERIFY(showsPage(window->serverGroupWidget()));
    QVERIFY(showsPage(window->channelGroupWidget()));
    window->tabWidget()->setCurrentIndex(0);
    QTest::keyClick(window, Qt::Key_F2, Qt::ControlModifier);
    QCOMPARE(window->tabWidget()->currentWidget(), window->channelGroupWidget());
    menu = permissionsMenu(m_session.window);
    for (const QString& e : single) QVERIFY2(!entriesOf(menu).contains(e), qPrintable(e));
    QVERIFY(entriesOf(menu).contains(QStringLiteral("&Server Groups")));
    QVERIFY(entriesOf(menu).contains(QStringLiteral("&Channel Groups")));

    MainWindowSeams::current().permissions->setAdvancedPermissions(true);
    QCOMPARE(window->tabWidget()->count(), 5);
    QCOMPARE(window->tabWidget()->widget(1), window->clientWidget());
    QCOMPARE(window->tabWidget()->widget(2), window->channelWidget());
    QCOMPARE(window->tabWidget()->widget(4), window->channelClientWidget());
    QVERIFY(showsTree(window->serverGroupWidget()) && showsTree(window->channelGroupWidget()));
    menu = permissionsMenu(m_session.window);
    for (const QString& e : single) QVERIFY2(entriesOf(menu).contains(e), qPrintable(e));
    delete window;
}

// In the trees of both group tabs: Escape in the filter empties it and
// leaves the window open (the window itself closes on Escape); Ctrl+F
// brings the focus back to the filter of the tree in view, though each
// tab's tree has the same shortcut.
void TestPermAdvancedMainWindow::treeFilterKeys() {
    QPointer<PermissionsWidget> window = openWindow();
    QVERIFY(window);
    window->activateWindow();
    QTRY_VERIFY_WITH_TIMEOUT(window->isActiveWindow(), kWaitMs);
    QTabWidget* tabs = window->tabWidget();
    for (PermGroupTab* tab : {static_cast<PermGroupTab*>(window->serverGroupWidget()),
                              static_cast<PermGroupTab*>(window->channelGroupWidget())}) {
        tabs->setCurrentWidget(tab);
        const QString name = tab->objectName();
        QVERIFY2(showsTree(tab), qPrintable(name));
        auto* filter = tab->tree()->findChild<QLineEdit*>(QStringLiteral("filterLineEdit"));
        auto* view = tab->tree()->findChild<QWidget*>(QStringLiteral("permissionsTreeView"));
        QVERIFY(filter != nullptr && view != nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(filter->isVisible() && view->isEnabled(), kWaitMs);

        view->setFocus();
        QTRY_VERIFY2_WITH_TIMEOUT(QApplication::focusWidget() == view, qPrintable(name), kWaitMs);
        QTest::keyClick(view, Qt::Key_F, Qt::ControlModifier);
        QVERIFY2(QApplication::focusWidget() == filter, qPrintable(name));

        QTest::keyClicks(filter, QStringLiteral("talk"));
        QCOMPARE(filter->text(), QStringLiteral("talk"));
        QTest::keyClick(filter, Qt::Key_Escape);
        QVERIFY2(filter->text().isEmpty(), qPrintable(name));
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QCOMPARE(tabs->currentWidget(), tab);
    }
    // Escape anywhere else still closes the window.
    QTest::keyClick(tabs->currentWidget(), Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(window.isNull() || !window->isVisible(), kWaitMs);
    delete window;
}

// The server group tab switched to the basic page by the tree's own button
// stays there in the next window; the channel group tab, left on its tree,
// stays on it. The page's button brings the tree back for the window after.
void TestPermAdvancedMainWindow::groupTabsKeepTheirView() {
    PermissionsWidget* window = openWindow();
    QVERIFY(window != nullptr);
    PermServerGroupWidget* servers = window->serverGroupWidget();
    QVERIFY(showsTree(servers));
    auto* toEasy = servers->tree()->findChild<QToolButton*>(QStringLiteral("switchToEasyButton"));
    QVERIFY(toEasy != nullptr);
    toEasy->click();
    QVERIFY(showsPage(servers));
    QVERIFY(!servers->isAdvancedView());
    QVERIFY(showsTree(window->channelGroupWidget()));
    delete window;
    QCOMPARE(storedMap(QStringLiteral("PermServerGroupWidget")).value(QStringLiteral("AdvancedView")).toString(),
             QStringLiteral("false"));
    QCOMPARE(storedMap(QStringLiteral("PermChannelGroupWidget")).value(QStringLiteral("AdvancedView")).toString(),
             QStringLiteral("true"));

    window = openWindow();
    QVERIFY(window != nullptr);
    QVERIFY(showsPage(window->serverGroupWidget()));
    QVERIFY(showsTree(window->channelGroupWidget()));
    auto* toAdvanced =
        window->serverGroupWidget()->templatePage()->findChild<QToolButton*>(QStringLiteral("switchToAdvancedButton"));
    QVERIFY(toAdvanced != nullptr);
    toAdvanced->click();
    QVERIFY(showsTree(window->serverGroupWidget()));
    delete window;
    QCOMPARE(storedMap(QStringLiteral("PermServerGroupWidget")).value(QStringLiteral("AdvancedView")).toString(),
             QStringLiteral("true"));
    window = openWindow();
    QVERIFY(window != nullptr);
    QVERIFY(showsTree(window->serverGroupWidget()));
    delete window;
}

// The server group tab's stacked widget holds the template page and the
// tree each in a page of its own, with margins 0; the template page is
// current once the tab is built, and the advanced switch shows the tree's
// page.
void TestPermAdvancedMainWindow::serverGroupTabPages() {
    PermServerGroupWidget tab(m_alice, nullptr);
    auto* stack = tab.findChild<QStackedWidget*>(QStringLiteral("stackedWidget"));
    QVERIFY(stack != nullptr);
    QCOMPARE(stack->count(), 2);
    QVERIFY(tab.templatePage() != nullptr);
    const struct {
        const char* page;
        const char* layout;
        const char* content;
        QWidget* widget;
    } pages[] = {{"page1", "verticalLayout_4", "easyPermissionsWidget", tab.templatePage()},
                 {"page2", "verticalLayout_2", "permissionsWidget", tab.tree()}};
    for (int i = 0; i < 2; ++i) {
        QWidget* page = stack->widget(i);
        QCOMPARE(page->objectName(), QString::fromLatin1(pages[i].page));
        auto* layout = qobject_cast<QVBoxLayout*>(page->layout());
        QVERIFY(layout != nullptr);
        QCOMPARE(layout->objectName(), QString::fromLatin1(pages[i].layout));
        QCOMPARE(layout->contentsMargins(), QMargins());
        QCOMPARE(layout->count(), 1);
        QCOMPARE(layout->itemAt(0)->widget(), pages[i].widget);
        QCOMPARE(pages[i].widget->objectName(), QString::fromLatin1(pages[i].content));
        QCOMPARE(pages[i].widget->parentWidget(), page);
    }
    QCOMPARE(stack->currentIndex(), 0);
    QVERIFY(!tab.isAdvancedView());
    tab.resize(700, 400);
    tab.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tab));
    QVERIFY(tab.templatePage()->isVisible());
    QVERIFY(!tab.tree()->isVisible());

    emit tab.switchBasicAdvanced(1);
    QCOMPARE(stack->currentIndex(), 1);
    QVERIFY(tab.isAdvancedView());
    QVERIFY(tab.tree()->isVisible());
    QVERIFY(!tab.templatePage()->isVisible());
    emit tab.switchBasicAdvanced(0);
    QCOMPARE(stack->currentIndex(), 0);
    QVERIFY(!tab.isAdvancedView());
}

uint64 TestPermAdvancedMainWindow::emptyGroupOnPage(PermissionsWidget* window, const QString& name) {
    const uint64 h = m_alice->getServerConnectionHandlerID();
    if (vmxclient_requestServerGroupAdd(h, name.toUtf8().constData(), 1, nullptr) != 0) return 0;
    uint64 group = 0;
    auto* manager = qobject_cast<PermissionsManager*>(m_alice->permissionsManager());
    PermServerGroupWidget* tab = window->serverGroupWidget();
    PermChunkGroups* block = tab->groupsBlock();
    const bool listed = QTest::qWaitFor(
        [&] {
            for (const auto& [id, n, type] : m_session.server->groupList(vmx::loopback::GroupKind::Server))
                if (QString::fromStdString(n) == name) group = id;
            if (group == 0 || manager->getServerGroup(group) == nullptr) return false;
            for (int row = 0; row < block->model()->rowCount(); ++row)
                if (block->model()->item(row)->data(PermChunkGroups::RoleID).toULongLong() == group) {
                    block->groupsListView()->setCurrentIndex(block->model()->index(row, 0));
                    return block->currentGroupID() == group;
                }
            return false;
        },
        kWaitMs);
    if (!listed) return 0;
    if (!showsPage(tab)) {
        auto* toEasy = tab->tree()->findChild<QToolButton*>(QStringLiteral("switchToEasyButton"));
        if (toEasy == nullptr) return 0;
        toEasy->click();
    }
    auto* page = qobject_cast<EasyPermissionsWidget*>(tab->templatePage());
    if (page == nullptr || !showsPage(tab)) return 0;
    // The group's list was asked for when it was chosen; the answer to a
    // later request comes after it.
    bool arrived = false;
    const QString rc = m_alice->errorCallbackList()->add(
        [&arrived](const ECBData& d) { arrived = true, d.errorMessage.clear(); }, true, this);
    if (vmxclient_requestServerGroupList(m_alice->getServerConnectionHandlerID(), rc.toUtf8().constData()) != 0)
        return 0;
    if (!QTest::qWaitFor([&] { return arrived && !page->isApplying(); }, kWaitMs)) return 0;
    return group;
}

bool TestPermAdvancedMainWindow::applyHeld(PermissionsWidget* window) {
    auto* page = qobject_cast<EasyPermissionsWidget*>(window->serverGroupWidget()->templatePage());
    auto* templates = page != nullptr ? page->findChild<QComboBox*>(QStringLiteral("templateComboBox")) : nullptr;
    if (templates == nullptr) return false;
    const int guest = templates->findText(QStringLiteral("Guest"));
    if (guest < 0) return false;
    m_session.server->holdGroupPermissionAnswer(1);
    templates->setCurrentIndex(guest);
    emit templates->activated(guest);
    page->on_applyButton_clicked();
    return QTest::qWaitFor([&] { return page->isApplying() && m_session.server->answerHeld(); }, kWaitMs);
}

// While the basic page applies a template the window stays open; once the
// server's answer came it closes.
void TestPermAdvancedMainWindow::closeRefusedWhileApplying() {
    QPointer<PermissionsWidget> window = openWindow();
    QVERIFY(window);
    QVERIFY(emptyGroupOnPage(window, QStringLiteral("Being applied")) != 0);
    QVERIFY(applyHeld(window));
    QVERIFY(window->serverGroupWidget()->isApplyingTemplate());
    QVERIFY(!window->close());
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QCOMPARE(PermissionsWidget::windowOf(m_alice->getServerConnectionHandlerID()), window.data());

    QVERIFY(m_session.server->releaseHeldAnswer());
    QTRY_VERIFY_WITH_TIMEOUT(!window->serverGroupWidget()->isApplyingTemplate(), kWaitMs);
    QVERIFY(window->close());
    QTRY_VERIFY_WITH_TIMEOUT(window.isNull(), kWaitMs);
    QVERIFY(PermissionsWidget::windowOf(m_alice->getServerConnectionHandlerID()) == nullptr);
}

// The connection goes while a template is applied: the window closes all
// the same.
void TestPermAdvancedMainWindow::connectionLossClosesWhileApplying() {
    QPointer<PermissionsWidget> window = openWindow();
    QVERIFY(window);
    QVERIFY(emptyGroupOnPage(window, QStringLiteral("Applied at the end")) != 0);
    QVERIFY(applyHeld(window));
    QVERIFY(window->serverGroupWidget()->isApplyingTemplate());
    m_alice->onDisconnectRequest(false);
    QTRY_VERIFY_WITH_TIMEOUT(window.isNull(), kWaitMs);

    // Back on the same server: the stored list answers, nothing is asked.
    QTRY_VERIFY_WITH_TIMEOUT(m_alice->getConnectStatus() == ServerViewBase::Disconnected, kWaitMs);
    m_alice = m_session.connectTab(QStringLiteral("Alice"), QStringLiteral("Alice"));
    QVERIFY(m_alice);
    auto* manager = qobject_cast<PermissionsManager*>(m_alice->permissionsManager());
    QVERIFY(manager != nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(manager->hasNeededPermissions(), kWaitMs);
    QCOMPARE(manager->getPermissionIDByName(QStringLiteral("i_ft_quota_mb_upload_per_client")), 245u);
    // The new login is the server's newest session (client IDs come again).
    const size_t session = m_session.server->sessionCount() - 1;
    QCOMPARE(m_session.server->clientId(session), m_alice->getClientID());
    QVERIFY(!m_session.commands(session, "clientinit").empty());
    QVERIFY(m_session.commands(session, "permissionlist").empty());
    QCOMPARE(m_session.commands(0, "permissionlist").size(), size_t(1));
}

void TestPermAdvancedMainWindow::cleanupTestCase() {
    if (m_alice) delete PermissionsWidget::windowOf(m_alice->getServerConnectionHandlerID());
    EasyPermissionsPrompts::setCurrent(nullptr);
    m_session.quit();
}

int main(int argc, char** argv) {
    VMXApplication app(argc, argv);
    TestPermAdvancedMainWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_permadvancedmainwindow.moc"
