// The tab menu with its profile and sound-pack submenus, the reactions to
// profile changes, and the operations on all tabs: away, output mute,
// microphone hand-over, master volume, hotkeys, tree rebuilds and the quit
// sequence's disconnect and playback drain.

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QMenu>
#include <QStyle>

#include "foundation/iconmanager.h"
#include "seams/serverviewseams.h"
#include "serverviewmanager.h"
#include "serverviewsupport.h"
#include "shell/mainwindow.h"
#include "treemodel.h"
#include "tree/treeview.h"

namespace servertabs {

namespace {

// These three are lookup keys that fillProfileMenu passes to soundSetup->getProfileNames. They
// stay untranslated, unlike the submenu titles in createTabMenu.
const QString kCapture = QStringLiteral("Capture");
const QString kPlayback = QStringLiteral("Playback");
const QString kHotkeys = QStringLiteral("Hotkeys");

MainWindow* asMainWindow(QWidget* window) { return qobject_cast<MainWindow*>(window); }

// An own-client flag of the connection; `fallback` when it cannot be read.
int ownFlag(uint64 scHandlerID, size_t flag, int fallback) {
    int value = 0;
    return vmxclient_getClientSelfVariableAsInt(scHandlerID, flag, &value) == ERROR_ok ? value : fallback;
}

QMenu* makeSubmenu(QWidget* parent, const QString& title, const char* icon, const QString& tip) {
    auto* menu = new QMenu(title, parent);
    menu->setIcon(IconManager::getIcon(QString::fromLatin1(icon)));
    menu->menuAction()->setStatusTip(tip);
    return menu;
}

QAction* makeAction(QObject* parent, const QString& text, const char* icon, const QString& tip = QString()) {
    auto* action = new QAction(text, parent);
    if (icon != nullptr) action->setIcon(IconManager::getIcon(QString::fromLatin1(icon)));
    if (!tip.isEmpty()) action->setStatusTip(tip);
    return action;
}
}  // namespace

// Has to run before onTabRightMousePressed or buildProfileMenus, which use the menus and actions
// without testing the pointers. The submenus stay empty here and are filled by buildProfileMenus
// each time they are needed.
void ServerViewManager::createTabMenu() {
    m_tabMenu = new QMenu(tabsText("Current server"), this);
    m_captureProfileMenu =
        makeSubmenu(this, tabsText("Capture Profile"), "16x16_capture.png",
                    tabsText("Select capture profile for this server"));
    m_playbackProfileMenu =
        makeSubmenu(this, tabsText("Playback Profile"), "16x16_playback.png",
                    tabsText("Select playback profile for this server"));
    m_hotkeyProfileMenu =
        makeSubmenu(this, tabsText("Hotkey Profile"), "16x16_hotkeys.png",
                    tabsText("Select hotkey profile for this server"));
    m_soundPackMenu =
        makeSubmenu(this, tabsText("Sound Pack"), "16x16_notifications.png",
                    tabsText("Select sound pack for this server"));
    m_disconnectAction = makeAction(this, tabsText("Disconnect"), "16x16_disconnect.png");
    m_closeAction = makeAction(this, tabsText("Close"), nullptr);
    m_closeAction->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    m_closeAllButThisAction = makeAction(this, tabsText("Close All Tabs but This"), nullptr);
    m_addBookmarkAction = makeAction(this, tabsText("Add to Bookmarks"), "16x16_bookmark_add.png");
    m_addBookmarkAction->setEnabled(false);
    m_muteInputAction = makeAction(this, tabsText("Mute M&icrophone"), "24x24_input_muted.png",
                                   tabsText("(Un)Mute the Microphone on the current server"));
    // Checkable, so triggered carries the state after the click, which onMuteInputClickedTab uses
    // as the new mute state. On an unmuted connection the entry starts unchecked, the click turns
    // it to true and setInputMuted(true) follows.
    m_muteInputAction->setCheckable(true);
    m_muteOutputAction = makeAction(this, tabsText("Mute S&peakers/Headphones"), "24x24_output_muted.png",
                                    tabsText("(Un)Mute the Speakers/Headphones on the current server"));
    m_muteOutputAction->setCheckable(true);
    m_activateInputAction =
        makeAction(this, tabsText("&Activate Microphone"), "24x24_activate_microphone.png",
                   tabsText("Activate the Microphone"));

    m_tabMenu->addAction(m_activateInputAction);
    m_tabMenu->addAction(m_muteInputAction);
    m_tabMenu->addAction(m_muteOutputAction);
    m_tabMenu->addSeparator();
    m_tabMenu->addAction(m_addBookmarkAction);
    m_tabMenu->addSeparator();
    m_tabMenu->addMenu(m_captureProfileMenu);
    m_tabMenu->addMenu(m_playbackProfileMenu);
    m_tabMenu->addMenu(m_hotkeyProfileMenu);
    m_tabMenu->addMenu(m_soundPackMenu);
    m_tabMenu->addAction(m_disconnectAction);
    m_tabMenu->addSeparator();
    m_tabMenu->addAction(m_closeAction);
    m_tabMenu->addAction(m_closeAllButThisAction);

    // Connected on the menus and not on their entries: the entries are replaced at each rebuild,
    // while these connections last and pass the chosen entry to the slot.
    connect(m_captureProfileMenu, &QMenu::triggered, this, &ServerViewManager::onCaptureProfileAction);
    connect(m_playbackProfileMenu, &QMenu::triggered, this, &ServerViewManager::onPlaybackProfileAction);
    connect(m_hotkeyProfileMenu, &QMenu::triggered, this, &ServerViewManager::onHotkeyProfileAction);
    connect(m_soundPackMenu, &QMenu::triggered, this, &ServerViewManager::onSoundPackAction);
    connect(m_disconnectAction, &QAction::triggered, this, &ServerViewManager::onDisconnectClickedTab);
    connect(m_closeAction, &QAction::triggered, this, &ServerViewManager::onCloseClickedTab);
    connect(m_closeAllButThisAction, &QAction::triggered, this, &ServerViewManager::onCloseAllButThisClickedTab);
    connect(m_muteInputAction, &QAction::triggered, this, &ServerViewManager::onMuteInputClickedTab);
    connect(m_muteOutputAction, &QAction::triggered, this, &ServerViewManager::onMuteOutputClickedTab);
    connect(m_activateInputAction, &QAction::triggered, this, &ServerViewManager::onActivateInputRequest);
    connect(m_addBookmarkAction, &QAction::triggered, this, &ServerViewManager::onBookmarkAction);
}

// Looks the view up by connection each time instead of keeping a pointer, so a view removed while
// the menu is open is not reached through a stale one.
ServerView* ServerViewManager::contextView() const { return getServerView(m_contextHandlerID); }

// The same submenus serve the tab menu and the callers of profileMenus, so the target depends on
// who shows them. With tab 0 current and tab 2 right-clicked, a choice goes to tab 2 while the tab
// menu runs; outside it, a choice goes to tab 0.
ServerView* ServerViewManager::profileMenuView() const {
    return m_tabMenuActive ? contextView() : getCurrentServerView();
}

void ServerViewManager::updateSelfActionIcons(ServerView* view) {
    if (MainWindow* window = asMainWindow(m_mainWindow)) window->updateSelfActionIcons(view, -1, -1, -1, -1);
}

void ServerViewManager::activeServerChanged(ServerView* view) {
    if (MainWindow* window = asMainWindow(m_mainWindow)) window->activeServerChanged(view);
}

// ---- the tab menu

void ServerViewManager::onTabRightMousePressed(int index, const QPoint& globalPos) {
    m_contextTabIndex = index;
    auto* view = qobject_cast<ServerView*>(widget(index));
    if (view == nullptr) return;
    // The menu acts on this connection whatever happens to the tab
    // indexes while it runs.
    m_contextHandlerID = view->getServerConnectionHandlerID();
    const uint64 id = m_contextHandlerID;
    buildProfileMenus(view);

    const bool inputMuted = view->isInputMuted();
    const bool outputMuted = view->isOutputMuted();
    // setChecked emits toggled but not triggered, so bringing the entries in line with the view
    // does not run the mute slots.
    m_muteInputAction->setChecked(inputMuted);
    m_muteInputAction->setText(inputMuted ? tabsText("Unmute M&icrophone") : tabsText("Mute M&icrophone"));
    m_muteOutputAction->setChecked(outputMuted);
    m_muteOutputAction->setText(outputMuted ? tabsText("Unmute S&peakers/Headphones")
                                            : tabsText("Mute S&peakers/Headphones"));

    // A failed read counts as the active microphone.
    const int inputHardware = ownFlag(id, client_input_hardware, 1);
    m_activateInputAction->setEnabled(view->isCaptureActivated() && inputHardware == 0);

    // Any status other than STATUS_DISCONNECTED counts, so a connection still being set up can be
    // ended from the menu as well.
    const bool connected = view->getConnectStatus() != STATUS_DISCONNECTED;
    m_disconnectAction->setEnabled(connected);
    m_addBookmarkAction->setEnabled(connected);
    // The last tab cannot be closed from this menu: with one tab both close entries are grey, with
    // two or more both are enabled.
    m_closeAction->setEnabled(count() > 1);
    m_closeAllButThisAction->setEnabled(count() > 1);

    // exec() runs its own event loop and returns after the chosen entry's slot has run, so the
    // flag is still true when profileMenuView reads it. Clearing it earlier would send a profile
    // choice to the current tab instead of the clicked one.
    m_tabMenuActive = true;
    m_tabMenu->exec(globalPos);
    m_tabMenuActive = false;
}

void ServerViewManager::fillProfileMenu(QMenu* menu, const QString& kind, const QString& current) {
    ServerViewSeams& seams = ServerViewSeams::current();
    // Deletes the entries of the last build, so pointers to them must not be kept across a
    // rebuild.
    menu->clear();
    bool checked = false;
    for (const QString& name : seams.soundSetup->getProfileNames(kind)) {
        QAction* entry = menu->addAction(name);
        entry->setCheckable(true);
        if (name == current) {
            entry->setChecked(true);
            checked = true;
        }
    }
    // An empty name means no profile is set, and then nothing is checked. With the names A and B
    // and the current name C, the menu ends as A, B and a checked, grey C, so the user still sees
    // what the connection is set to.
    if (!checked && !current.isEmpty()) {
        // A profile that no longer exists.
        QAction* entry = menu->addAction(current);
        entry->setCheckable(true);
        entry->setChecked(true);
        entry->setEnabled(false);
    }
}

void ServerViewManager::buildProfileMenus(ServerView* view) {
    if (view == nullptr) return;
    ServerViewSeams& seams = ServerViewSeams::current();
    // fillProfileMenu reads the sound setup without calling fillStandIns itself, so this call has
    // to come first.
    seams.fillStandIns();
    const bool disconnected = view->getConnectStatus() == STATUS_DISCONNECTED;
    fillProfileMenu(m_captureProfileMenu, kCapture, view->getCaptureProfileName());
    // Capture and playback profiles can be chosen only while the connection is not disconnected;
    // the hotkey profile and the sound pack below stay selectable either way.
    m_captureProfileMenu->setEnabled(!disconnected);
    fillProfileMenu(m_playbackProfileMenu, kPlayback, view->getPlaybackProfileName());
    m_playbackProfileMenu->setEnabled(!disconnected);
    fillProfileMenu(m_hotkeyProfileMenu, kHotkeys, view->getHotkeyProfileName());
    m_hotkeyProfileMenu->setEnabled(true);

    m_soundPackMenu->clear();
    for (const QString& folder : seams.notifications->getSoundPacks()) {
        QAction* entry = m_soundPackMenu->addAction(seams.notifications->getSoundPackName(folder));
        // The entry shows the pack's name but is identified by its folder, which onSoundPackAction
        // reads back from the data. Two packs with the same shown name thus stay distinct.
        entry->setData(folder);
        entry->setCheckable(true);
        entry->setChecked(folder == view->getSoundPackName());
    }
    m_soundPackMenu->setEnabled(true);
}

QList<QMenu*> ServerViewManager::getProfileMenus() const {
    return {m_captureProfileMenu, m_playbackProfileMenu, m_hotkeyProfileMenu, m_soundPackMenu};
}

// Refills the four shared menus for the view and returns them. They still belong to the manager,
// and the next call or right-click refills the same objects. A pointer that is no ServerView
// leaves them as last built.
QList<QMenu*> ServerViewManager::profileMenus(ServerViewBase* view) {
    buildProfileMenus(qobject_cast<ServerView*>(view));
    return getProfileMenus();
}

void ServerViewManager::onCaptureProfileAction(QAction* entry) {
    ServerView* view = profileMenuView();
    if (view == nullptr || entry == nullptr) return;
    // Choosing the profile already in use switches it off: with Headset set, picking Headset
    // passes an empty name, while picking Desk sets that profile and makes this connection the
    // active capture one.
    if (entry->text() == view->getCaptureProfileName()) {
        view->setCaptureProfile(QString());
    } else {
        view->setCaptureProfile(entry->text());
        m_activeCaptureHandlerID = view->getServerConnectionHandlerID();
    }
    for (ServerView* each : getServerViews()) activeServerChanged(each);
}

void ServerViewManager::onPlaybackProfileAction(QAction* entry) {
    ServerView* view = profileMenuView();
    if (view == nullptr || entry == nullptr) return;
    view->setPlaybackProfile(entry->text() == view->getPlaybackProfileName() ? QString() : entry->text());
    updateSelfActionIcons(view);
}

void ServerViewManager::onHotkeyProfileAction(QAction* entry) {
    ServerView* view = profileMenuView();
    if (view == nullptr || entry == nullptr) return;
    view->setHotkeyProfile(entry->text() == view->getHotkeyProfileName() ? QString() : entry->text());
    updateSelfActionIcons(view);
    // The bindings in force are gathered from all views, so one view's change means handing over
    // the whole list again.
    updateHotkeys();
}

void ServerViewManager::onSoundPackAction(QAction* entry) {
    ServerView* view = profileMenuView();
    if (view == nullptr || entry == nullptr) return;
    const QString pack = entry->data().toString();
    // Unlike the profiles, choosing the current pack again changes nothing; a pack cannot be
    // switched off this way.
    if (pack != view->getSoundPackName()) view->setSoundPackName(pack);
}

void ServerViewManager::onDisconnectClickedTab() {
    // False asks for no reconnect; disconnectAll fills the same argument from its reconnect
    // parameter.
    if (ServerView* view = contextView()) view->onDisconnectRequest(false);
}

void ServerViewManager::onMuteInputClickedTab(bool checked) {
    ServerView* view = contextView();
    if (view == nullptr) return;
    view->setInputMuted(checked);
    activeServerChanged(view);
}

void ServerViewManager::onMuteOutputClickedTab(bool checked) {
    ServerView* view = contextView();
    if (view == nullptr) return;
    view->setOutputMuted(checked);
    activeServerChanged(view);
}

void ServerViewManager::onBookmarkAction() {
    ServerViewSeams& seams = ServerViewSeams::current();
    seams.fillStandIns();
    seams.bookmarks->addBookmark(contextView());
}

void ServerViewManager::onActivateInputRequest() {
    ServerView* view = contextView();
    if (view == nullptr) return;
    const uint64 id = view->getServerConnectionHandlerID();
    const unsigned int error = vmxclient_activateCaptureDevice(id);
    onCaptureDeviceActivated(id);
    activeServerChanged(view);
    // The signal goes out only on success. Result 3 and an invalid connection id are passed over
    // in silence, and any other failure is logged with its number.
    if (error == ERROR_ok)
        emit captureDeviceActivated(view);
    else if (error != 3 && error != ERROR_invalid_server_connection_handler_id)
        svlog::error(0, QStringLiteral("Error activating microphone: %1").arg(error));
}

void ServerViewManager::onCaptureDeviceActivated(uint64 scHandlerID) {
    if (scHandlerID == 0) return;
    m_activeCaptureHandlerID = scHandlerID;
    // The connection itself is left out; onActivateInputRequest refreshes it afterwards through
    // activeServerChanged.
    for (ServerView* view : getServerViews())
        if (view->getServerConnectionHandlerID() != scHandlerID) updateSelfActionIcons(view);
}

void ServerViewManager::onCaptureDeviceActivated(const ServerViewBase* view) {
    if (view != nullptr) onCaptureDeviceActivated(view->getServerConnectionHandlerID());
}

// ---- profile changes from the options dialog

void ServerViewManager::onCaptureProfileChanged(const QString& name) {
    for (ServerView* view : getServerViews())
        if (view->getCaptureProfileName() == name) view->updateCaptureDevice();
    // Comes after the loop, so the views' devices are already updated when the window is asked to
    // activate the input again. The null test covers a remembered connection that no longer has a
    // view.
    ServerView* active = getServerView(m_activeCaptureHandlerID);
    if (active != nullptr && active->getCaptureProfileName() == name) {
        if (MainWindow* window = asMainWindow(m_mainWindow)) window->onActivateCurrentInputRequest(m_activeCaptureHandlerID);
    }
}

void ServerViewManager::onPlaybackProfileChanged(const QString& name) {
    for (ServerView* view : getServerViews())
        if (view->getPlaybackProfileName() == name) view->updatePlaybackDevice();
}

void ServerViewManager::onHotkeyProfileChanged(const QString& name) {
    for (ServerView* view : getServerViews())
        if (view->getHotkeyProfileName() == name) view->loadHotkeyProfile(name);
}

// No filter on the name here, unlike the change handlers above: each view gets both names, and any
// comparison with its own profile is left to the view.
void ServerViewManager::onCaptureProfileRenamed(const QString& oldName, const QString& newName) {
    for (ServerView* view : getServerViews()) view->renameCaptureProfile(oldName, newName);
}

void ServerViewManager::onPlaybackProfileRenamed(const QString& oldName, const QString& newName) {
    for (ServerView* view : getServerViews()) view->renamePlaybackProfile(oldName, newName);
}

void ServerViewManager::onHotkeyProfileRenamed(const QString& oldName, const QString& newName) {
    for (ServerView* view : getServerViews()) view->renameHotkeyProfile(oldName, newName);
}

// ---- all connections

void ServerViewManager::setAwayForAll(bool away, const QString& message) {
    // Kept besides the views' own status because areAllViewsAway starts from it: tabs set away one
    // by one do not count as all away while this is 0.
    m_awayStatus = away ? 1 : 0;
    m_awayMessage = message;
    for (ServerView* view : getServerViews()) {
        view->setAway(away, message);
        updateSelfActionIcons(view);
    }
}

// Lets one connection be left out of the count. After an away for all, with tab 1 away and tab 2
// back, leaving out 2 gives true and leaving out 1 gives false. With no other tab left to check,
// the answer is true.
bool ServerViewManager::areAllViewsAway(uint64 exceptHandlerID) const {
    if (m_awayStatus == 0) return false;
    for (ServerView* view : m_TabList) {
        if (view->getServerConnectionHandlerID() == exceptHandlerID) continue;
        if (view->getAwayStatus() == 0) return false;
    }
    return true;
}

void ServerViewManager::setOutputMutedForAll(bool muted) {
    m_outputMutedForAll = muted;
    for (ServerView* view : getServerViews()) {
        view->setOutputMuted(muted);
        updateSelfActionIcons(view);
    }
}

// Works the common flag out again from the views, so it also follows tabs muted one at a time. One
// unmuted tab makes it false; with no tabs it is true.
bool ServerViewManager::refreshOutputMuted() {
    m_outputMutedForAll = true;
    for (ServerView* view : m_TabList) {
        if (!view->isOutputMuted()) {
            m_outputMutedForAll = false;
            break;
        }
    }
    return m_outputMutedForAll;
}

void ServerViewManager::blockAutoReconnectForAll() {
    for (ServerView* view : m_TabList) view->blockAutoReconnect();
}

void ServerViewManager::disconnectAll(bool reconnect) {
    // A disconnect may end in a removal: walk a copy.
    for (ServerView* view : getServerViews())
        if (view->getConnectStatus() != STATUS_DISCONNECTED) view->onDisconnectRequest(reconnect);
}

// True means no playback device was open and there is nothing to wait for. With two of three
// devices open, two ids join m_pendingPlaybackShutdown and the result is false.
bool ServerViewManager::shutdownAllPlaybackDevices() {
    bool none = true;
    for (ServerView* view : getServerViews()) {
        if (!view->isPlaybackDeviceOpen()) continue;
        const uint64 id = view->getServerConnectionHandlerID();
        m_pendingPlaybackShutdown.append(id);
        if (vmxclient_initiateGracefulPlaybackShutdown(id) != ERROR_ok)
            svlog::error(0, "Error initiating graceful playback device shutdown");
        none = false;
    }
    return none;
}

void ServerViewManager::refreshHotkeys() {
    // While the flag is set updateHotkeys returns at once, so reloading ten tabs ends in one
    // hand-over of the bindings. It must be cleared before the last call, which would otherwise do
    // nothing.
    m_reloadingHotkeys = true;
    for (ServerView* view : getServerViews()) view->loadHotkeyProfile(view->getHotkeyProfileName());
    m_reloadingHotkeys = false;
    updateHotkeys();
}

namespace {
// A function-local static is built at first use, so setting it does not depend on static
// initialization order. It is shared by all managers in the process.
ServerViewManager::ExtraHotkeySets& extraHotkeySets() {
    static ServerViewManager::ExtraHotkeySets source;
    return source;
}
}  // namespace

// Only stores the source; its sets are picked up by the next updateHotkeys that runs through. An
// empty function turns the extra sets off.
void ServerViewManager::setExtraHotkeySets(ExtraHotkeySets source) {
    extraHotkeySets() = std::move(source);
}

void ServerViewManager::updateHotkeys() {
    if (m_reloadingHotkeys) return;
    QList<const SvHotkeySet*> sets;
    for (ServerView* view : std::as_const(m_TabList))
        if (const SvHotkeySet* set = view->hotkeySet()) sets.append(set);
    // Tested first because calling an empty std::function throws.
    if (extraHotkeySets()) sets += extraHotkeySets()();
    ServerViewSeams& seams = ServerViewSeams::current();
    seams.fillStandIns();
    seams.hotkeys->setKeyBindings(sets);
}

// The volume belongs to a playback profile, so it reaches the tabs that use that profile and have
// a tree model. With two tabs on A and one on B, a change for A touches two models.
void ServerViewManager::onMasterVolumeChanged(float volume, const QString& playbackProfile) {
    for (ServerView* view : std::as_const(m_TabList)) {
        if (view->getPlaybackProfileName() != playbackProfile || view->treeModel() == nullptr) continue;
        view->treeModel()->setClientVolumeModifier(volume);
    }
}

void ServerViewManager::resetTreeModels(bool flag) {
    setCursor(Qt::BusyCursor);
    for (ServerView* view : std::as_const(m_TabList)) {
        if (view->treeModel() == nullptr) continue;
        // Painting is held back while the model is rebuilt, so the tree is not drawn half-filled.
        // The view is tested apart from the model, since a tab may have a model and no tree view.
        if (view->treeView() != nullptr) view->treeView()->setUpdatesEnabled(false);
        view->treeModel()->resetModel(flag);
        if (view->treeView() != nullptr) view->treeView()->setUpdatesEnabled(true);
    }
    setCursor(Qt::ArrowCursor);
}

}  // namespace servertabs
