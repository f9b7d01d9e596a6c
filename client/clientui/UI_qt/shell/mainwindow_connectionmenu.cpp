// Menus that follow the current server tab, the ways a connection starts
// from the window, and the slots that open per-tab windows.

#include "mainwindow.h"

#include "seams/connectionhooks.h"
#include "seams/serverviewmanager.h"

#include <QAction>
#include <QDialog>
#include <QMenu>
#include <QTimer>
#include <QVariantMap>

namespace {

// Autoconnect bookmarks connect one after another at this interval.
constexpr int kAutoconnectIntervalMs = 500;

// The nickname used when neither the request nor the default identity has one.
const char* const kFallbackNickname = "VocameshUser";

// Progress of the autoconnect run, kept between the timer steps of onAutoconnectServers. filled
// stays true once the bookmarks have been fetched, so an emptied queue is not filled again;
// firstDone is false only until the first bookmark has been handed over.
struct AutoconnectState {
    bool filled = false;
    bool firstDone = false;
    QList<BookmarksSeam::Bookmark> pending;
};

// Built on the first call and then shared by the whole process, not held per window: whichever
// window runs a step continues the same queue.
AutoconnectState& autoconnect() {
    static AutoconnectState state;
    return state;
}

// Null counts as not established, so the result of getCurrentServerView() can be passed in
// unchecked. The test is narrower than "not Disconnected": any status between the two fails it.
bool isEstablished(const ServerViewBase* view) {
    return view != nullptr && view->getConnectStatus() == ServerViewBase::Established;
}

}  // namespace

// Puts back the state of a fresh start, so the next step fetches the bookmarks again. It touches
// neither m_autoconnectCancelled nor a step the timer has already scheduled.
void MainWindow::resetAutoconnectForTesting() {
    autoconnect() = AutoconnectState();
}

// ---- action data

bool MainWindow::hasActionDataValue(const QAction* action, const QString& key) {
    // An action has a single data slot, so the window keeps a map in it and looks values up by
    // key. Data of another type, or none, counts as holding no key.
    const QVariant data = action->data();
    return data.isValid() && data.typeId() == QMetaType::QVariantMap && data.toMap().contains(key);
}

// The default comes back in both cases, when the action carries no map and when the map lacks the
// key, so a caller that must tell absence from a value needs a default that is never stored.
QVariant MainWindow::actionDataValue(const QAction* action, const QString& key, const QVariant& defaultValue) {
    const QVariant data = action->data();
    if (data.typeId() != QMetaType::QVariantMap) return defaultValue;
    return data.toMap().value(key, defaultValue);
}

// data() returns a copy, so the map is read, changed and written back; keys set earlier survive.
// Data that is not a map is replaced by a new one.
void MainWindow::setActionDataValue(QAction* action, const QString& key, const QVariant& value) {
    QVariantMap map = action->data().typeId() == QMetaType::QVariantMap ? action->data().toMap() : QVariantMap();
    map.insert(key, value);
    action->setData(map);
}

// setChecked can emit toggled but not triggered, so slots that hang on triggered do not run when
// the state is only being shown.
void MainWindow::setToggleActionState(QAction* action, bool on, const QString& textOff, const QString& textOn) {
    action->setChecked(on);
    action->setText(on ? textOn : textOff);
}

// ---- menu refreshes

void MainWindow::updateAllActions() {
    // These four read m_pServerViewManager without a check, so it must exist by now. With no
    // current tab each of them returns early and leaves its actions as they were.
    onUpdateConnectionsMenu();
    onUpdatePermissionMenu();
    onUpdateToolsMenu();
    onUpdateSettingsMenu();
}

bool MainWindow::isCurrentServerConnected() const {
    return m_pServerViewManager != nullptr && isEstablished(m_pServerViewManager->getCurrentServerView());
}

void MainWindow::onUpdateConnectionsMenu() {
    ServerViewBase* view = m_pServerViewManager->getCurrentServerView();
    if (view == nullptr) return;
    // An attempt can be under way while the status still reads Disconnected, hence the second
    // test: the action stays enabled for such a tab.
    m_pActionDisconnectCurrent->setEnabled(view->getConnectStatus() != ServerViewBase::Disconnected ||
                                           view->isConnecting());
    // "Disconnect all" is offered only where it differs from disconnecting one tab: with one
    // active tab out of three the count is 1 and the action is off, with two it is on.
    int active = 0;
    for (ServerViewBase* other : m_pServerViewManager->serverViews()) {
        if (other->getConnectStatus() != ServerViewBase::Disconnected) ++active;
    }
    m_pActionDisconnectAll->setEnabled(active >= 2);
}

void MainWindow::onUpdateToolsMenu() {
    ServerViewBase* view = m_pServerViewManager->getCurrentServerView();
    if (view == nullptr) return;
    const bool established = isEstablished(view);
    auto has = [view](const char* name) { return view->hasPermission(QLatin1String(name)); };
    m_pActionBanList->setEnabled(established && (has("b_client_ban_list") || has("b_client_ban_create")));
    m_pActionComplaints->setEnabled(established && has("b_client_complain_list"));
    m_pActionOfflineMessages->setEnabled(established);
    m_pActionServerLog->setEnabled(established && has("b_virtualserver_log_view"));
    // Recording is asked for by the tab's own handler ID, so a recording on another tab does not
    // count here. Of the start and stop actions at most one is enabled, and neither without an
    // established connection.
    const bool recording = m_seams.recorder->isRecording(view->getServerConnectionHandlerID());
    m_pActionStartRecording->setEnabled(established && !recording);
    m_pActionStopRecording->setEnabled(established && recording);
    m_pActionInviteBuddy->setEnabled(established);
    m_pActionToggleServerQueryClients->setEnabled(established);
    onUpdateOverwolfMenu();
}

void MainWindow::onUpdateOverwolfMenu() {
    // The overlay program is never installed on this platform.
    const QString installText = tr("Install &Overwolf");
    // The comparison is with the translated text, so the action is set again after a change of
    // language and left alone otherwise. Text and status tip are set together, so one check covers
    // both.
    if (m_pActionOverwolf->text() == installText) return;
    m_pActionOverwolf->setText(installText);
    m_pActionOverwolf->setStatusTip(tr("Install Overwolf Overlay"));
}

void MainWindow::onUpdatePermissionMenu() {
    ServerViewBase* view = m_pServerViewManager->getCurrentServerView();
    if (view == nullptr) return;
    const bool established = isEstablished(view);
    auto has = [view](const char* name) { return view->hasPermission(QLatin1String(name)); };
    // The two group entries need only an established connection; the entries below also ask for a
    // permission.
    m_pActionPermServerGroups->setEnabled(established);
    m_pActionPermChannelGroups->setEnabled(established);
    m_pActionPermClient->setEnabled(established && has("b_virtualserver_client_permission_list"));
    m_pActionPermChannel->setEnabled(established && has("b_virtualserver_channel_permission_list"));
    m_pActionPermChannelClient->setEnabled(established && has("b_virtualserver_channelclient_permission_list"));
    m_pActionUseToken->setEnabled(established && has("b_virtualserver_token_use"));
    m_pActionTokenView->setEnabled(established &&
                                   (has("b_virtualserver_token_list") || has("b_virtualserver_token_add")));
    m_pActionChannelGroupsOfClient->setEnabled(established && has("b_virtualserver_channelgroup_client_list"));
    m_pActionListAllClients->setEnabled(established && has("b_virtualserver_client_dblist"));

    QMenu* menu = m_pPermissionsMenu;
    if (m_seams.permissions->advancedPermissions()) {
        // Advanced entries are put into the menu or taken out, not shown and hidden. This refresh
        // runs repeatedly, and inserting an action that is already there would move it, so each is
        // inserted only when missing. Client goes in first and Channel second, both ahead of the
        // channel groups, which gives the order client, channel, channel groups.
        const QList<QAction*> actions = menu->actions();
        if (!actions.contains(m_pActionPermClient)) menu->insertAction(m_pActionPermChannelGroups, m_pActionPermClient);
        if (!menu->actions().contains(m_pActionPermChannel))
            menu->insertAction(m_pActionPermChannelGroups, m_pActionPermChannel);
        if (!menu->actions().contains(m_pActionPermChannelClient)) {
            // The list is read anew because the insertions above may have shifted the positions.
            const QList<QAction*> now = menu->actions();
            const int at = now.indexOf(m_pActionChannelGroupsOfClient);
            // The entry goes in front of the neighbour that precedes
            // m_pActionChannelGroupsOfClient: with that action at 6, it is inserted before the
            // item at 5 and takes position 5 itself. At position 0 there is no such neighbour, so
            // it goes directly before the action; if the action is not in the menu (-1), Qt
            // appends the entry at the end.
            QAction* before = at > 0 ? now.at(at - 1) : m_pActionChannelGroupsOfClient;
            menu->insertAction(before, m_pActionPermChannelClient);
        }
    } else {
        // removeAction does not delete the action, so the same three can be inserted again later,
        // and it does nothing for one that is not in the menu.
        menu->removeAction(m_pActionPermClient);
        menu->removeAction(m_pActionPermChannel);
        menu->removeAction(m_pActionPermChannelClient);
    }
}

void MainWindow::onUpdateSettingsMenu() {
    ServerViewBase* view = m_pServerViewManager->getCurrentServerView();
    if (view == nullptr) return;
    m_pActionServerQueryLogin->setEnabled(isEstablished(view) &&
                                          view->hasPermission(QStringLiteral("b_client_create_modify_serverquery_login")));
}

void MainWindow::updateAwayMenu() {
    const QStringList presets = m_seams.statusModel->awayPresets();
    m_pAwayOnActiveServerMenu->setTitle(tr("Away on this server"));
    // clear() deletes the preset actions made by the last call, since the menu owns them; keep no
    // pointer to one across a refresh. The member actions added back below must for the same
    // reason not be owned by this menu.
    m_pAwayMenu->clear();
    m_pAwayMenu->addAction(m_pActionSetAwayGlobally);
    m_pAwayMenu->addAction(m_pActionSetAwayRequestGlobally);
    // The submenu for the current server is only worth having with more than one tab. With one tab
    // it is not added and its old contents are left until the next refresh that needs it.
    const bool multiple = m_pServerViewManager->count() > 1;
    if (multiple) {
        m_pAwayOnActiveServerMenu->clear();
        m_pAwayOnActiveServerMenu->addAction(m_pActionSetAway);
        m_pAwayOnActiveServerMenu->addAction(m_pActionSetAwayRequest);
        m_pAwayMenu->addMenu(m_pAwayOnActiveServerMenu);
        if (!presets.isEmpty()) m_pAwayOnActiveServerMenu->addSeparator();
    }
    m_pAwayMenu->addAction(m_pActionTakeAway);
    m_pAwayMenu->addAction(m_pActionTakeAwayGlobally);
    if (!presets.isEmpty()) m_pAwayMenu->addSeparator();
    for (const QString& preset : presets) {
        QAction* all = m_pAwayMenu->addAction(preset);
        // Both entries of a preset carry the same text, so "exec" is what tells them apart: 1 in
        // the main away menu, 2 in the submenu of this server. With two tabs and three presets,
        // each menu gets three entries.
        setActionDataValue(all, QStringLiteral("exec"), 1);
        if (multiple) {
            QAction* current = m_pAwayOnActiveServerMenu->addAction(preset);
            setActionDataValue(current, QStringLiteral("exec"), 2);
        }
    }
}

void MainWindow::onSingleOrMultipleServersChanged(bool multiple) {
    for (QAction* action : *m_multipleConnectionOnlyActions) {
        // The default of -1 leaves alone any listed action that has no such key; only a stored 1
        // ties visibility to the number of servers.
        if (actionDataValue(action, QStringLiteral("multiple_connection_only"), -1).toInt() == 1)
            action->setVisible(multiple);
    }
}

// ---- connecting

void MainWindow::onConnectRequest() {
    // Done before the dialog is made or shown, so that it opens with an identity to choose.
    if (m_seams.identities->getIdentityList().isEmpty()) m_seams.identities->createDefaultIdentity(QString());
    // The dialog is made on the first request and reused after that. Without a factory the pointer
    // stays null and the request ends without a window.
    if (m_pConnectDialog == nullptr && connectionhooks::connectDialogFactory()) {
        m_pConnectDialog = connectionhooks::connectDialogFactory()(this);
        // The dialog is a child of the window, so it can also go while the
        // window is being destroyed: the hook touches only the pointer then.
        if (m_pConnectDialog != nullptr) {
            QWidget** open = &m_pConnectDialog;
            // Clearing the pointer lets the next request make a new dialog instead of showing a
            // deleted one.
            connect(m_pConnectDialog, &QObject::destroyed, m_pConnectDialog, [open] { *open = nullptr; });
        }
    }
    if (m_pConnectDialog != nullptr) {
        m_pConnectDialog->show();
        m_pConnectDialog->raise();
        m_pConnectDialog->activateWindow();
    }
}

namespace {
// A tab that can take a link or a bookmark of the command line: not
// connected, and no attempt under way or about to start. A tab still
// resolving a host name would refuse the request, and one whose first
// attempt is still scheduled would start that attempt over the request, so
// one of the two would be lost; such a tab leaves it to a new one.
bool isFreeTab(const ServerViewBase* view) {
    return view != nullptr && view->getConnectStatus() == ServerViewBase::Disconnected && !view->isConnecting();
}
}  // namespace

void MainWindow::connectWithConnectInfo(ConnectInfo info, bool fillProfiles) {
    if (m_pServerViewManager == nullptr) return;
    ServerViewBase* view = m_pServerViewManager->getCurrentServerView();
    if (view == nullptr) return;
    // A connection asked for by hand ends the autoconnect run: its next step sees the flag and
    // drops the bookmarks still waiting. Those already handed over are not affected.
    m_autoconnectCancelled = true;

    IdentitySeam& identities = *m_seams.identities;
    // The identity must exist before the lines below look one up. With an empty list it is created
    // under the requested nickname.
    if (identities.getIdentityList().isEmpty()) identities.createDefaultIdentity(info.nickname);
    // A name that is not in the list is treated like a missing one: a request for "Work" where
    // only "Home" exists gets the default identity.
    if (info.identity.isEmpty() || !identities.getIdentityList().contains(info.identity))
        info.identity = identities.getDefaultIdentityName();
    if (info.nickname.isEmpty()) info.nickname = identities.getNickname(QString());
    if (info.nickname.isEmpty()) info.nickname = QLatin1String(kFallbackNickname);

    if (fillProfiles) {
        // Overwrites whatever profiles and sound pack the request carried; a caller with choices
        // of its own passes false. An empty sound pack is filled in either way, just below.
        info.captureProfile = m_seams.profiles->getDefaultProfile(QStringLiteral("Capture"));
        info.playbackProfile = m_seams.profiles->getDefaultProfile(QStringLiteral("Playback"));
        info.hotkeyProfile = m_seams.profiles->getDefaultProfile(QStringLiteral("Hotkeys"));
        info.soundPack = m_seams.notifications->currentSoundPack();
    }
    if (info.soundPack.isEmpty()) info.soundPack = m_seams.notifications->currentSoundPack();

    if (isFreeTab(view))
        m_pServerViewManager->connectInView(info, nullptr);
    else
        m_pServerViewManager->addServerView(info);
}

void MainWindow::connectToBookmarkId(const QString& uuid) {
    ServerViewBase* view = m_pServerViewManager->getCurrentServerView();
    // Without a current tab this is true as well, since isFreeTab is false for null.
    const bool newTab = !isFreeTab(view);
    m_seams.bookmarks->connectToBookmark(QUuid::fromString(uuid), newTab);
}

void MainWindow::onPluginConnectRequest(const ConnectInfo& info, PluginConnectTab tab,
                                        uint64* serverConnectionHandlerID) {
    ServerViewBase* view = m_pServerViewManager->getCurrentServerView();
    // Unlike isFreeTab, this asks only whether the current tab is established. With
    // PLUGIN_CONNECT_TAB_NEW_IF_CURRENT_CONNECTED, a tab still connecting gives false, so the
    // request goes to that same tab.
    const bool newTab = tab == PLUGIN_CONNECT_TAB_NEW || (tab == PLUGIN_CONNECT_TAB_NEW_IF_CURRENT_CONNECTED &&
                                                          isEstablished(view));
    if (newTab)
        m_pServerViewManager->addServerView(info);
    else
        m_pServerViewManager->connectInView(info, nullptr);
    // Read after the request, so the plug-in gets the ID of whichever tab is current by then. The
    // pointer is optional.
    if (serverConnectionHandlerID != nullptr)
        *serverConnectionHandlerID = m_pServerViewManager->getCurrentServerConnectionHandlerID();
}

void MainWindow::onPluginConnectToBookmarkRequest(const QUuid& bookmark, PluginConnectTab tab,
                                                  uint64* serverConnectionHandlerID) {
    ServerViewBase* view = m_pServerViewManager->getCurrentServerView();
    // The same tab rule as in onPluginConnectRequest; keep the two in step.
    const bool newTab = tab == PLUGIN_CONNECT_TAB_NEW || (tab == PLUGIN_CONNECT_TAB_NEW_IF_CURRENT_CONNECTED &&
                                                          isEstablished(view));
    m_seams.bookmarks->connectToBookmark(bookmark, newTab);
    if (serverConnectionHandlerID != nullptr)
        *serverConnectionHandlerID = m_pServerViewManager->getCurrentServerConnectionHandlerID();
}

void MainWindow::onGetBookmarksList(PluginBookmarkList** list) {
    // With nowhere to put the list, no manager is made either. Past this check the result is null
    // first, so a plug-in sees null when the manager cannot be created.
    if (list == nullptr) return;
    *list = nullptr;
    // A manager made for a plug-in stays hidden until it is asked for.
    if (m_pBookmarksManager == nullptr) {
        m_pBookmarksManager = m_seams.bookmarks->createBookmarksManager();
        if (m_pBookmarksManager == nullptr) return;
        // Connected only where a manager is made, so a reused one does not collect a second
        // connection.
        QObject::connect(m_pBookmarksManager, &QObject::destroyed, this, &MainWindow::onBookmarksManagerDestroyed);
    }
    *list = m_seams.bookmarks->getPluginBookmarkList(m_pBookmarksManager);
}

void MainWindow::onPluginAddBookmark(const QUuid& parentFolder, const QString&, const ConnectInfo& info) {
    // Offered in a manager that is made hidden when there is none.
    if (m_pBookmarksManager == nullptr) {
        m_pBookmarksManager = m_seams.bookmarks->createBookmarksManager();
        if (m_pBookmarksManager == nullptr) return;
        QObject::connect(m_pBookmarksManager, &QObject::destroyed, this, &MainWindow::onBookmarksManagerDestroyed);
    }
    // The plug-in's uuid names the folder the bookmark goes into; the
    // bookmark itself always gets a uuid of its own.
    ConnectInfo offered = info;
    // Cleared on a copy, since the plug-in's own info is const.
    offered.bookmarkUuid = QUuid();
    // The answer is dropped here, whereas addBookmarkFromConnectInfo passes it on to its caller as
    // the wish to connect.
    m_seams.bookmarks->offerBookmark(m_pBookmarksManager, offered, 2, parentFolder);
}

void MainWindow::onAutoconnectServers() {
    // Each call handles one bookmark and schedules the next. With three bookmarks they go out at
    // about 0, 500 and 1000 ms, with firstDone false, true and true; the call at 1500 ms finds the
    // queue empty and sets no timer.
    AutoconnectState& state = autoconnect();
    if (!state.filled) {
        state.filled = true;
        state.pending = m_seams.bookmarks->getAutoconnectBookmarks();
    }
    if (!m_autoconnectCancelled && !state.pending.isEmpty()) {
        // Taken off the queue before connecting, so no later step can meet the same bookmark
        // again.
        const BookmarksSeam::Bookmark bookmark = state.pending.takeFirst();
        m_seams.bookmarks->connectBookmark(bookmark, state.firstDone);
        state.firstDone = true;
        // With the window as receiver, a pending step is dropped if the window is destroyed first.
        QTimer::singleShot(kAutoconnectIntervalMs, this, &MainWindow::onAutoconnectServers);
    } else {
        // Also reached on cancellation, where it discards the bookmarks that were still waiting.
        state.pending.clear();
    }
}

// ---- per-tab windows: their dialogs belong to later subsystems

void MainWindow::showPermissionsWindow(int tab) {
    if (ServerViewBase* view = m_pServerViewManager != nullptr ? m_pServerViewManager->getCurrentServerView() : nullptr)
        m_seams.permissions->showPermissionsWindow(view, tab);
}
// The numbers are handed on unchanged as the tab to open, so they must agree with what the
// permissions seam expects, not with the order of the menu.
void MainWindow::onPermServerGroups() { showPermissionsWindow(0); }
void MainWindow::onPermClient() { showPermissionsWindow(1); }
void MainWindow::onPermChannel() { showPermissionsWindow(2); }
void MainWindow::onPermChannelGroups() { showPermissionsWindow(3); }
void MainWindow::onPermChannelClient() { showPermissionsWindow(4); }
void MainWindow::onChannelGroupsOfClient() {
    if (ServerViewBase* view = m_pServerViewManager != nullptr ? m_pServerViewManager->getCurrentServerView() : nullptr)
        m_seams.adminWindows->showChannelGroupsOfClient(view);
}
void MainWindow::onSetPhoneticsNickname() {
    ServerViewBase* view = m_pServerViewManager != nullptr ? m_pServerViewManager->getCurrentServerView() : nullptr;
    if (view == nullptr) return;
    // A dialog that was open already is connected to its tab.
    QDialog* dialog = m_seams.identities->showPhoneticNicknameDialog(this, view->getPhoneticsNickname());
    // Null means there is nothing new to connect; connecting an open dialog again would deliver
    // its nickname twice.
    if (dialog == nullptr) return;
    // Connected by name because only QDialog is known here: a renamed signal or slot still
    // compiles and fails at run time with a warning. The receiver is the tab that was current on
    // opening, so switching tabs meanwhile does not redirect the nickname.
    connect(dialog, SIGNAL(phoneticNicknameChanged(QString)), view, SLOT(onSetPhoneticsNickname(QString)));
}
void MainWindow::onInviteBuddy() {
    if (ServerViewBase* view = m_pServerViewManager != nullptr ? m_pServerViewManager->getCurrentServerView() : nullptr)
        m_seams.adminWindows->showInvitation(view);
}

void MainWindow::onToggleServerQueryClients() {
    ServerViewBase* view = m_pServerViewManager->getCurrentServerView();
    if (view == nullptr) return;
    view->toggleShowServerQueryClients();
    // Called although the tab has not changed, and after the toggle, so that anything it reads
    // from the view is the new state.
    activeServerChanged(view);
}
