/*
 * Builds and runs the permission editor window of one connection. showPermissionsWidget is the way
 * in: it looks the connection up in m_widgets, builds a window if there is none, preselects a
 * client or channel and brings the window to the front. The constructor creates the tabs and wires
 * them to each other, to the information line and to the PermissionsManager.
 * onAdvancedPermissionsChanged then adds or removes three of them as the advanced setting changes.
 * Closing deletes the window, and the destructor unregisters it and stores its view settings.
 */
#include "permissionswidget.h"

#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QSpacerItem>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

#include "foundation/clienthelpers.h"
#include "foundation/iconmanager.h"
#include "foundation/settings/settingsdatabase.h"
#include "foundation/settings/settingsdatabasehelper.h"
#include "permgroupwidgets.h"
#include "permissionsmanager.h"
#include "serverview/serverview.h"

namespace {

const QString kPermissionsGroup = QStringLiteral("Permissions");
const QString kAdvancedViewKey = QStringLiteral("AdvancedView");
constexpr int kVirtualServerName = 1;

// Reads the stored settings of one tab, with the tab's objectName as key. The destructor writes
// the same entry back, so renaming a tab object loses its stored view.
SettingsHash readMap(const QString& key) {
    return mapFromSetting(SettingsDatabase::instance()->getValue(kPermissionsGroup, key));
}

}  // namespace

QHash<uint64, PermissionsWidget*> PermissionsWidget::m_widgets;

PermissionsWidget::PermissionsWidget(ServerView* serverView, bool channelPreselected)
    : ImprovedWidget(nullptr), m_serverView(serverView),
      m_scHandlerID(serverView != nullptr ? serverView->getServerConnectionHandlerID() : 0) {
    // The form connects on_reloadButton_clicked by name and the button
    // box's rejected() to close().
    setupUi(this);
    // The form's empty placeholder page goes; the tabs are added below.
    delete widget;
    permTabWidget->clear();
    setWindowIcon(IconManager::getIcon(QStringLiteral("16x16_permissions_server_groups.png")));
    // An accepted close destroys the window, and the destructor is where the settings are written
    // and the m_widgets entry is removed.
    setAttribute(Qt::WA_DeleteOnClose);
    // A drag over the window raises it (dragEnterEvent); the drag manager
    // hands drag events only to widgets that accept drops, so without this
    // the window never got one. Drops on the window itself stay refused.
    setAcceptDrops(true);
    QString title = windowTitle();
    const QString serverName = getServerVariableAsQString(m_scHandlerID, kVirtualServerName);
    if (!serverName.isEmpty()) title += QStringLiteral(" - ") + serverName;
    setWindowTitle(title);
    if (serverView != nullptr)
        connect(serverView, &ServerView::connectionLost, this, &PermissionsWidget::onCloseOnDisconnect);

    // Without a view or a manager the window stays empty and unregistered: the tab pointers are
    // null and m_tabs has no entries, which is why other methods test for null.
    if (serverView == nullptr || !PermissionsManager::hasInstance(m_scHandlerID)) return;
    PermissionsManager* manager = PermissionsManager::instance(m_scHandlerID);

    m_serverGroupWidget = new PermServerGroupWidget(serverView, this);
    m_clientWidget = new PermClientWidget(serverView, this);
    m_channelWidget = new PermChannelsWidget(serverView, channelPreselected, this);
    m_channelGroupWidget = new PermChannelGroupWidget(serverView, this);
    m_channelClientWidget = new PermChannelClientWidget(serverView, this);
    // The order must match enum Tab, since showPermissionsWidget uses its tab argument as an index
    // here: ChannelTab, 2, picks m_channelWidget. Tabs taken out of permTabWidget stay in this
    // list.
    m_tabs = {m_serverGroupWidget, m_clientWidget, m_channelWidget, m_channelGroupWidget, m_channelClientWidget};
    for (PermWidget* tab : std::as_const(m_tabs)) {
        connect(tab, &PermWidget::enableTab, this, &PermissionsWidget::onEnableTab);
        const int index = permTabWidget->addTab(tab, tabIcon(tab), tabText(tab));
        permTabWidget->setTabEnabled(index, tabEnabledByPermission(tab));
    }

    // Run once by hand so that the tab set fits the current setting. The tabs are not yet
    // connected to the signal this emits; they get their first state in the loop below.
    onAdvancedPermissionsChanged();
    connect(manager, &PermissionsManager::advancedPermissionsChanged, this,
            &PermissionsWidget::onAdvancedPermissionsChanged);

    const bool advanced = PermissionsManager::advancedPermissions();
    for (PermWidget* tab : std::as_const(m_tabs)) {
        connect(this, &PermissionsWidget::advancedPermissionsChanged, tab, &PermWidget::onAdvancedPermissionsChanged);
        const SettingsHash map = readMap(tab->objectName());
        // With the setting on, a tab with no stored value starts advanced and one with "false"
        // starts simple. With the setting off, each tab starts simple whatever is stored.
        const bool startAdvanced =
            advanced && (!map.contains(kAdvancedViewKey) || map.value(kAdvancedViewKey).toString() == QLatin1String("true"));
        tab->onAdvancedPermissionsChanged(startAdvanced);
        // Connects each pair of tabs in both directions, so a name/description switch in one
        // reaches the other four. Leaving out the tab itself keeps its signal from coming back to
        // it.
        for (PermWidget* other : std::as_const(m_tabs))
            if (other != tab) connect(tab, &PermWidget::thisSwitchedNameDesc, other, &PermWidget::otherSwitchedNameDesc);
        connect(tab, &PermWidget::updateInfo, permissionInfoLabel, &QLabel::setText);
    }

    // From here on windowOf finds this window. m_registered lets the destructor tell a complete
    // window from one that returned early above.
    m_widgets.insert(m_scHandlerID, this);
    m_registered = true;

    if (!restoreGeometry()) {
        QScreen* screen = this->screen();
        if (screen != nullptr && screen->availableGeometry().height() < kSmallScreenLimit)
            resize(width(), kSmallScreenHeight);
    }
}

PermissionsWidget::~PermissionsWidget() {
    // The comparison keeps a window from removing an entry that by now belongs to another window
    // of the same connection.
    if (m_registered && m_widgets.value(m_scHandlerID) == this) m_widgets.remove(m_scHandlerID);
    if (m_registered && PermissionsManager::advancedPermissions()) {
        // The tabs are children of the window and still exist here, as Qt deletes children after
        // this body has run. With the advanced setting off nothing is written, so the stored
        // choice survives.
        for (PermGroupTab* tab : {static_cast<PermGroupTab*>(m_serverGroupWidget),
                                  static_cast<PermGroupTab*>(m_channelGroupWidget)}) {
            if (tab == nullptr) continue;
            // The whole map is read first and one key replaced, so other settings stored for the
            // tab are kept.
            SettingsHash map = readMap(tab->objectName());
            map.insert(kAdvancedViewKey, tab->isAdvancedView() ? QStringLiteral("true") : QStringLiteral("false"));
            SettingsDatabase::instance()->setValue(kPermissionsGroup, tab->objectName(),
                                                   stringListFromSetting(map, QLatin1Char('\n')));
        }
    }
    saveGeometry();
}

// The last return takes whatever matched no test, so a new tab needs its own test here and in
// tabIcon.
QString PermissionsWidget::tabText(PermWidget* tab) const {
    if (tab == m_serverGroupWidget) return tr("Server Groups");
    if (tab == m_clientWidget) return tr("Client Permissions");
    if (tab == m_channelWidget) return tr("Channel Permissions");
    if (tab == m_channelGroupWidget) return tr("Channel Groups");
    return tr("Channel Client Permissions");
}

QIcon PermissionsWidget::tabIcon(PermWidget* tab) const {
    if (tab == m_serverGroupWidget) return IconManager::getIcon(QStringLiteral("16x16_permissions_server_groups.png"));
    if (tab == m_clientWidget) return IconManager::getIcon(QStringLiteral("16x16_permissions_clients.png"));
    if (tab == m_channelWidget) return IconManager::getIcon(QStringLiteral("16x16_permissions_channels.png"));
    if (tab == m_channelGroupWidget)
        return IconManager::getIcon(QStringLiteral("16x16_permissions_channel_groups.png"));
    return IconManager::getIcon(QStringLiteral("16x16_permissions_channel_client.png"));
}

// The two group tabs have no permission name and are enabled whenever a manager exists. The other
// three need a non-zero value for theirs.
bool PermissionsWidget::tabEnabledByPermission(PermWidget* tab) const {
    if (!PermissionsManager::hasInstance(m_scHandlerID)) return false;
    PermissionsManager* manager = PermissionsManager::instance(m_scHandlerID);
    const char* name = nullptr;
    if (tab == m_clientWidget) name = "b_virtualserver_client_permission_list";
    else if (tab == m_channelWidget) name = "b_virtualserver_channel_permission_list";
    else if (tab == m_channelClientWidget) name = "b_virtualserver_channelclient_permission_list";
    return name == nullptr || manager->getNeededPermission(QLatin1String(name)) != 0;
}

// Does nothing for a tab already shown, so repeated change signals add no duplicates. The enabled
// state is worked out anew, because onEnableTab skips tabs that are not shown.
void PermissionsWidget::insertTab(PermWidget* tab, int position) {
    if (tab == nullptr || permTabWidget->indexOf(tab) >= 0) return;
    const int index = permTabWidget->insertTab(position, tab, tabIcon(tab), tabText(tab));
    permTabWidget->setTabEnabled(index, tabEnabledByPermission(tab));
}

void PermissionsWidget::onAdvancedPermissionsChanged() {
    const bool on = PermissionsManager::advancedPermissions();
    if (on) {
        if (!PermissionsManager::hasInstance(m_scHandlerID)) return;
        // Anchored to the tabs' current positions, which the user may have
        // moved.
        insertTab(m_clientWidget, permTabWidget->indexOf(m_serverGroupWidget) + 1);
        // The client tab must be in place first, as this position comes from it. From server
        // groups 0 and channel groups 1, client goes to 1, channel to 2, channel groups moves to 3
        // and channel client lands at 4.
        insertTab(m_channelWidget, permTabWidget->indexOf(m_clientWidget) + 1);
        insertTab(m_channelClientWidget, permTabWidget->indexOf(m_channelGroupWidget) + 1);
    } else {
        for (PermWidget* tab : {static_cast<PermWidget*>(m_clientWidget), static_cast<PermWidget*>(m_channelWidget),
                                static_cast<PermWidget*>(m_channelClientWidget)}) {
            const int index = tab != nullptr ? permTabWidget->indexOf(tab) : -1;
            // removeTab does not delete the page, so the tab keeps its state and insertTab can put
            // the same object back.
            if (index >= 0) permTabWidget->removeTab(index);
        }
    }
    emit advancedPermissionsChanged(on);
}

PermissionsWidget* PermissionsWidget::showPermissionsWidget(ServerView* serverView, int tab, uint64 clientDatabaseID,
                                                            const QString& uid, uint64 channelID) {
    if (serverView == nullptr) return nullptr;
    PermissionsWidget* window = windowOf(serverView->getServerConnectionHandlerID());
    if (window == nullptr) window = new PermissionsWidget(serverView, tab == ChannelTab && channelID != 0);
    // IDs that are zero or empty skip the preselection, but the window still opens on the
    // requested tab.
    if (tab == ClientTab && clientDatabaseID != 0 && !uid.isEmpty() && window->m_clientWidget != nullptr)
        window->m_clientWidget->setClient(clientDatabaseID, uid);
    if (tab == ChannelTab && channelID != 0 && window->m_channelWidget != nullptr)
        window->m_channelWidget->setChannel(channelID);
    if (tab == ChannelClientTab && clientDatabaseID != 0 && channelID != 0 && window->m_channelClientWidget != nullptr)
        window->m_channelClientWidget->setClientAndChannel(clientDatabaseID, uid, channelID);
    if (tab >= 0 && tab < window->m_tabs.size()) {
        const int index = window->permTabWidget->indexOf(window->m_tabs.at(tab));
        // A tab hidden by the advanced setting has index -1, and the current tab then stays.
        if (index >= 0) window->permTabWidget->setCurrentIndex(index);
    }
    window->show();
    // Clears just the minimized bit, so a maximized window comes back maximized.
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->raise();
    window->activateWindow();
    return window;
}

void PermissionsWidget::on_reloadButton_clicked() {
    if (auto* tab = qobject_cast<PermWidget*>(permTabWidget->currentWidget())) tab->refresh();
}

void PermissionsWidget::onEnableTab(QWidget* tab, bool enabled) {
    const int index = permTabWidget->indexOf(tab);
    if (index >= 0) permTabWidget->setTabEnabled(index, enabled);
}

void PermissionsWidget::onCloseOnDisconnect() {
    // Must be set before close(), which runs closeEvent at once; otherwise a running template
    // could keep the window open.
    m_forceClose = true;
    close();
}

void PermissionsWidget::keyPressEvent(QKeyEvent* event) {
    // Some desktops take Ctrl+F1..F4 for themselves; when the keys do
    // arrive, they switch tabs here.
    if (event->modifiers() == Qt::ControlModifier && event->key() >= Qt::Key_F1 && event->key() <= Qt::Key_F5) {
        // Counts the tabs as shown, not enum Tab. With two tabs left, Ctrl+F2 gives position 1 and
        // selects the second, while Ctrl+F3 is accepted without effect.
        const int position = event->key() - Qt::Key_F1;
        if (position < permTabWidget->count()) permTabWidget->setCurrentIndex(position);
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Escape ||
        (event->key() == Qt::Key_W && event->modifiers() == Qt::ControlModifier)) {
        close();
        event->accept();
        return;
    }
    ImprovedWidget::keyPressEvent(event);
}

void PermissionsWidget::closeEvent(QCloseEvent* event) {
    const QList<QDialog*> dialogs = findChildren<QDialog*>();
    // Closing one dialog may delete it or another in the list; QPointer turns null then, and the
    // test skips it.
    for (const QPointer<QDialog>& dialog : QList<QPointer<QDialog>>(dialogs.cbegin(), dialogs.cend()))
        if (dialog) dialog->close();
    // While a group tab applies a template the close is refused, unless the connection was lost.
    // The dialogs above have been closed by then either way.
    if (!m_forceClose && ((m_serverGroupWidget != nullptr && m_serverGroupWidget->isApplyingTemplate()) ||
                          (m_channelGroupWidget != nullptr && m_channelGroupWidget->isApplyingTemplate()))) {
        event->ignore();
        return;
    }
    event->accept();
}

void PermissionsWidget::dragEnterEvent(QDragEnterEvent* event) {
    raise();
    ImprovedWidget::dragEnterEvent(event);
}
