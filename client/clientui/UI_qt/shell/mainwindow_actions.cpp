// The window's actions: every command of menus, tool bar, tray and hotkeys.

#include "mainwindow.h"

#include "foundation/filehelpers.h"
#include "foundation/iconmanager.h"
#include "foundation/settings/settingsdatabase.h"
#include "shell/weblinks.h"

#include <QAction>
#include <QKeySequence>

namespace {

using weblinks::kSupportForumHost;
using weblinks::kWebsiteHost;

// Tool-bar item ids: top byte 1 tool button, 3 action; second byte the
// group; low 16 bits the item.
enum ToolbarItemId : quint32 {
    // Reading an id by its bytes: 0x3050008 for IdMuteInput has top byte 0x03, so an action,
    // second byte 0x05, so group 5, and item 0x0008. The item numbers in this list are all
    // different, even between groups. Keep both parts stable when you add a command, because the
    // whole value is the key under which createActions files the action.
    IdConnect = 0x3010001,
    IdDisconnectCurrent = 0x3010002,
    IdDisconnectAll = 0x3010003,
    IdServerList = 0x3020048,
    IdMuteInput = 0x3050008,
    IdActivateInput = 0x3050009,
    IdOptions = 0x3020047,
    IdUrlCatcher = 0x302000E,
    IdFileTransfer = 0x302000F,
    IdContacts = 0x3020007,
    IdClientLog = 0x302000C,
    IdServerLog = 0x302000D,
    IdPermServerGroups = 0x303001A,
    IdPermClient = 0x303001B,
    IdPermChannel = 0x303001C,
    IdPermChannelGroups = 0x303001D,
    IdPermChannelClient = 0x303001E,
    IdIdentities = 0x3020010,
    IdServerQueryLogin = 0x3030011,
    IdUseToken = 0x3030012,
    IdPlugins = 0x3020013,
    IdStartRecording = 0x304001F,
    IdStopRecording = 0x3040020,
    IdOfflineMessages = 0x3020015,
    IdSubscribeMode = 0x3050004,
    IdBanList = 0x3020016,
    IdComplaints = 0x3020017,
    // Zero does not follow the byte layout above: it has no kind, group or item. It is still a
    // real key in m_toolbarItems, so code that reads that map cannot take 0 to mean "no item".
    IdSeparator = 0,
    IdTokenView = 0x3030018,
    IdWhisperLists = 0x3020044,
    IdInviteBuddy = 0x3090046,
    IdToggleServerQueryClients = 0x309004E,
    IdToggleBlockWhisper = 0x3090052,
    IdOverwolf = 0x3090054,
};

// Chooses the icon source from the form of the name. "16x16_about.png" carries its size and goes
// unchanged to getIcon, while "connect.png" has no size prefix and goes to getSizedIcon. The test
// looks at the start of the name only, so a file with another size prefix, such as "32x32_", would
// take the second path.
QIcon actionIcon(const QString& name) {
    // An empty name yields a null QIcon, which Qt accepts as "no icon", so the action then shows
    // its text alone.
    if (name.isEmpty()) return {};
    // "program" is a keyword, not a file name. It has to be caught before the last return, which
    // would otherwise hand it to getSizedIcon as if it were an image.
    if (name == QLatin1String("program")) return IconManager::getInstanceData();
    if (name.startsWith(QLatin1String("16x16_")) || name.startsWith(QLatin1String("24x24_")))
        return IconManager::getIcon(name);
    return IconManager::getSizedIcon(name);
}

}  // namespace

// Builds an action from an icon name, a text and an optional status tip. It neither connects nor
// registers it; the caller does both. Actions that need a ready-made icon, or none, are built with
// new QAction instead, and then have to set their own status tip.
QAction* MainWindow::makeAction(const QString& icon, const QString& text, const QString& statusTip) {
    // With the window as parent, Qt deletes the action together with the window, so the member
    // pointers and the maps that hold it must not delete it. The parent alone does not put the
    // action on screen or make its shortcut work: it must also be added to a widget such as a
    // menu, a tool bar or the window.
    auto* action = new QAction(actionIcon(icon), text, this);
    if (!statusTip.isEmpty()) action->setStatusTip(statusTip);
    return action;
}

// Meant to run once per window: a second call would create a new set of actions and overwrite the
// members, while the old set stayed alive as children of the window. Before the call,
// m_multipleConnectionOnlyActions must point to a list and m_previousAllowedWhisperMode must hold
// its value, since both are used below. Code that touches an m_pAction member has to run after
// this method.
void MainWindow::createActions() {
    // Shortcut texts go through translation like every other text.
    auto shortcut = [](QAction* action, const QString& text) { action->setShortcut(QKeySequence(text)); };
    // The signal triggered carries the new checked state, but these slots take no argument, so Qt
    // drops it. A slot of a checkable action connected this way has to find the state itself.
    // Since triggered follows a user's choice or a call to trigger(), and not setChecked(), code
    // can correct a check mark without running the command.
    auto on = [this](QAction* action, void (MainWindow::*slot)()) {
        QObject::connect(action, &QAction::triggered, this, slot);
    };
    // For slots that want the checked state: Qt flips the mark first and then passes the new
    // value, so true means the user has just switched the item on.
    auto onBool = [this](QAction* action, void (MainWindow::*slot)(bool)) {
        QObject::connect(action, &QAction::triggered, this, slot);
    };
    // Files the action under its tool-bar id so that it can be found by number. Only actions
    // passed through here get an entry; About or Quit, for instance, have none. An id must be used
    // for one action only, or the two could not be told apart by it.
    auto reg = [this](QAction* action, quint32 id) { m_toolbarItems.insert(id, action); };

    // The ampersand marks the keyboard mnemonic in menus, here A, and is not shown as a character.
    // A translation may move it to another letter.
    m_pActionAbout = makeAction(QStringLiteral("16x16_about.png"), tr("&About Vocamesh 3"),
                                tr("Show application and copyright information"));
    on(m_pActionAbout, &MainWindow::onAboutRequest);

    m_pActionConnect = makeAction(QStringLiteral("connect.png"), tr("&Connect"), tr("Connect to a Vocamesh server"));
    // The text must stay readable to QKeySequence after translation, or the action ends up without
    // a working shortcut. The shortcuts in this method are all different in the source texts. When
    // two enabled actions in the same window share one, Qt treats the key press as ambiguous and
    // triggers neither, so check the others before adding or translating one.
    shortcut(m_pActionConnect, tr("Ctrl+S"));
    on(m_pActionConnect, &MainWindow::onConnectRequest);
    reg(m_pActionConnect, IdConnect);

    m_pActionDisconnectCurrent = makeAction(QStringLiteral("disconnect.png"), tr("&Disconnect from Current"),
                                            tr("Disconnect from the currently active server tab"));
    shortcut(m_pActionDisconnectCurrent, tr("Ctrl+D"));
    on(m_pActionDisconnectCurrent, &MainWindow::onDisconnectCurrentRequest);
    reg(m_pActionDisconnectCurrent, IdDisconnectCurrent);

    m_pActionDisconnectAll = makeAction(QStringLiteral("disconnect.png"), tr("&Disconnect from All"),
                                        tr("Disconnect from all Vocamesh Servers"));
    on(m_pActionDisconnectAll, &MainWindow::onDisconnectAllRequest);
    reg(m_pActionDisconnectAll, IdDisconnectAll);

    m_pActionServerList = makeAction(QStringLiteral("weblist.png"), tr("&Server List"),
                                     tr("Show list of known Vocamesh 3 servers"));
    shortcut(m_pActionServerList, tr("Ctrl+Shift+S"));
    on(m_pActionServerList, &MainWindow::onWebServerList);
    reg(m_pActionServerList, IdServerList);

    m_pActionQuit = makeAction(QStringLiteral("16x16_quit.png"), tr("&Quit"), tr("Exit Vocamesh"));
    shortcut(m_pActionQuit, tr("Ctrl+Q"));
    on(m_pActionQuit, &MainWindow::onQuit);

    m_pActionToggleAway =
        makeAction(QStringLiteral("24x24_away.png"), tr("&Toggle Away Status"), tr("Toggle the Away status"));
    // Checkable, so a click changes the mark before onToggleAway runs. The mark and the real away
    // status are separate: if the status changes by another route, the mark has to be set by code.
    m_pActionToggleAway->setCheckable(true);
    on(m_pActionToggleAway, &MainWindow::onToggleAway);

    // Four separate commands follow, with similar texts but different slots: with and without
    // "Request", each for one server and globally. They share one icon, so the text and the slot
    // are what tell them apart.
    m_pActionSetAway = makeAction(QStringLiteral("16x16_away.png"), tr("&Set Away"), tr("Set your status to Away"));
    on(m_pActionSetAway, &MainWindow::onSetAway);
    m_pActionSetAwayRequest =
        makeAction(QStringLiteral("16x16_away.png"), tr("&Set Away Status"), tr("Set your status to Away"));
    on(m_pActionSetAwayRequest, &MainWindow::onSetAwayRequest);
    m_pActionSetAwayGlobally =
        makeAction(QStringLiteral("16x16_away.png"), tr("&Set Globally Away"), tr("Set you status Globally Away"));
    on(m_pActionSetAwayGlobally, &MainWindow::onSetAwayGlobally);
    m_pActionSetAwayRequestGlobally = makeAction(QStringLiteral("16x16_away.png"), tr("&Set Globally Away Status"),
                                                 tr("Set you status Globally Away"));
    on(m_pActionSetAwayRequestGlobally, &MainWindow::onSetAwayRequestGlobally);

    m_pActionTakeAway = makeAction(QStringLiteral("16x16_present.png"), tr("&Online"),
                                   tr("Set status to Online on the active server"));
    // Created hidden, as is the global variant below. It takes up no place in a menu until some
    // code calls setVisible(true).
    m_pActionTakeAway->setVisible(false);
    on(m_pActionTakeAway, &MainWindow::onTakeAway);
    m_pActionTakeAwayGlobally = makeAction(QStringLiteral("16x16_present.png"), tr("&Online on all servers"),
                                           tr("Set your status to online on the all server"));
    m_pActionTakeAwayGlobally->setVisible(false);
    // Mode 2 is stored with this action, while the global output mute further down gets mode 1.
    // The two values are not interchangeable, so keep the one given here when moving the call.
    markMultipleConnectionOnly(m_pActionTakeAwayGlobally, 2);
    on(m_pActionTakeAwayGlobally, &MainWindow::onTakeAwayGlobally);

    m_pActionMuteInput = makeAction(QStringLiteral("24x24_input_muted.png"), tr("Mute M&icrophone"),
                                    tr("(Un)Mute the Microphone on the current server"));
    m_pActionMuteInput->setCheckable(true);
    on(m_pActionMuteInput, &MainWindow::onMuteCurrentInputRequest);
    reg(m_pActionMuteInput, IdMuteInput);

    m_pActionActivateInput = makeAction(QStringLiteral("24x24_activate_microphone.png"), tr("&Activate Microphone"),
                                        tr("Activate the Microphone"));
    // Starts greyed out, and a disabled action does not emit triggered, so
    // onActivateCurrentInputRequest cannot be reached through it until it is enabled.
    m_pActionActivateInput->setEnabled(false);
    // The slot is overloaded; qOverload<>() names the version without parameters, the only form
    // that the helper accepts.
    on(m_pActionActivateInput, qOverload<>(&MainWindow::onActivateCurrentInputRequest));
    reg(m_pActionActivateInput, IdActivateInput);

    // The mnemonic is on p, not on the first letter, and the microphone item above uses i. Two
    // items with the same mnemonic in one menu would make the key only move between them.
    m_pActionMuteOutput = makeAction(QStringLiteral("24x24_output_muted.png"), tr("Mute S&peakers/Headphones"),
                                     tr("(Un)Mute the Speakers/Headphones on the current server"));
    m_pActionMuteOutput->setCheckable(true);
    on(m_pActionMuteOutput, &MainWindow::onMuteCurrentOutputRequest);

    m_pActionMuteGlobalOutput =
        makeAction(QStringLiteral("16x16_output_muted.png"), tr("Mute Speakers/Headphones on all servers"),
                   tr("(Un)Mute the Speakers/Headphones on all servers"));
    m_pActionMuteGlobalOutput->setCheckable(true);
    // Unlike the global online action, this one is not hidden here; it is only tagged with its
    // mode and added to the shared list.
    markMultipleConnectionOnly(m_pActionMuteGlobalOutput, 1);
    on(m_pActionMuteGlobalOutput, &MainWindow::onMuteGlobalOutputRequest);

    m_pActionOptions = makeAction(QStringLiteral("settings.png"), tr("&Options"), tr("Open options dialog"));
    shortcut(m_pActionOptions, tr("Alt+P"));
    on(m_pActionOptions, &MainWindow::onOptionsRequest);
    reg(m_pActionOptions, IdOptions);

    m_pActionUrlCatcher = makeAction(QStringLiteral("urlcatcher.png"), tr("Collected &URLs"),
                                     tr("Display collected internet locations"));
    shortcut(m_pActionUrlCatcher, tr("Ctrl+U"));
    on(m_pActionUrlCatcher, &MainWindow::onUrlCatcherRequest);
    reg(m_pActionUrlCatcher, IdUrlCatcher);

    m_pActionFileTransfer =
        makeAction(QStringLiteral("filetransfer.png"), tr("File &Transfers"), tr("Display file transfers"));
    shortcut(m_pActionFileTransfer, tr("Ctrl+T"));
    on(m_pActionFileTransfer, &MainWindow::onFileTransferRequest);
    reg(m_pActionFileTransfer, IdFileTransfer);

    {
        // One icon is filled with two separate images, 16 and 24 pixels wide, so Qt can take the
        // fitting one for a menu or a tool bar instead of scaling. makeAction takes a single icon
        // name and cannot express this, so the action is built by hand.
        QIcon contacts;
        contacts.addPixmap(IconManager::getSizedIcon(QStringLiteral("edit_friend_foe_status.png")).pixmap(16, 16));
        contacts.addPixmap(IconManager::getIcon(QStringLiteral("24x24_edit_friend_foe_status.png")).pixmap(24, 24));
        m_pActionFriendFoe = new QAction(contacts, tr("Contacts"), this);
        m_pActionFriendFoe->setStatusTip(tr("Manage contacts"));
        shortcut(m_pActionFriendFoe, tr("Ctrl+Shift+O"));
        on(m_pActionFriendFoe, qOverload<>(&MainWindow::onFriendFoeManagerRequest));
        reg(m_pActionFriendFoe, IdContacts);
    }

    // The host is appended outside tr(), so translators never handle it and a new host needs no
    // new translation. The translated text must keep its trailing space and must make sense with
    // the host at its end.
    m_pActionVisitWebpage =
        makeAction(QStringLiteral("program"), tr("Visit Vocamesh &Webpage"),
                   tr("Visit the Vocamesh webpage at ") + QLatin1String(kWebsiteHost));
    on(m_pActionVisitWebpage, &MainWindow::onVisitWebpageRequest);

    m_pActionClientLog = makeAction(QStringLiteral("listview.png"), tr("Client &Log"), tr("Display client log"));
    shortcut(m_pActionClientLog, tr("Ctrl+L"));
    on(m_pActionClientLog, &MainWindow::onClientLogRequest);
    reg(m_pActionClientLog, IdClientLog);

    m_pActionServerLog =
        makeAction(QStringLiteral("server_log.png"), tr("&Server Log"), tr("Display server log messages"));
    shortcut(m_pActionServerLog, tr("Ctrl+Shift+L"));
    on(m_pActionServerLog, &MainWindow::onServerLogRequest);
    reg(m_pActionServerLog, IdServerLog);

    // One row describes one permission command completely. Adding a command means adding a row, a
    // member, a slot and an id; the loop below needs no change.
    struct Perm {
        // Address of the member, not its value: when the table is built the member has not been
        // given its action yet, and the loop writes the new action through this pointer.
        QAction** member;
        const char* icon;
        QString text;
        QString tip;
        QString key;
        void (MainWindow::*slot)();
        quint32 id;
    };
    // A local table, not a static one, so the tr() calls run each time the method does and use the
    // translation installed at that moment.
    const Perm perms[] = {
        {&m_pActionPermServerGroups, "permissions_server_groups.png", tr("&Server Groups"),
         tr("Manage server group permissions"), tr("Ctrl+F1"), &MainWindow::onPermServerGroups, IdPermServerGroups},
        {&m_pActionPermClient, "permissions_clients.png", tr("&Client Permissions"), tr("Manage client permissions"),
         tr("Ctrl+F2"), &MainWindow::onPermClient, IdPermClient},
        {&m_pActionPermChannel, "permissions_channels.png", tr("&Channel Permissions"),
         tr("Manage channel permissions"), tr("Ctrl+F3"), &MainWindow::onPermChannel, IdPermChannel},
        {&m_pActionPermChannelGroups, "permissions_channel_groups.png", tr("&Channel Groups"),
         tr("Manage channel group permissions"), tr("Ctrl+F4"), &MainWindow::onPermChannelGroups, IdPermChannelGroups},
        {&m_pActionPermChannelClient, "permissions_channel_client.png", tr("&Channel Client Permissions"),
         tr("Manage channel client permissions"), tr("Ctrl+F5"), &MainWindow::onPermChannelClient,
         IdPermChannelClient},
    };
    // For the second row this creates the action with permissions_clients.png, stores it in
    // m_pActionPermClient, gives it Ctrl+F2, connects onPermClient and files it under 0x303001B.
    // The assignment must come first, as the later steps read the action back through p.member.
    for (const Perm& p : perms) {
        *p.member = makeAction(QLatin1String(p.icon), p.text, p.tip);
        shortcut(*p.member, p.key);
        on(*p.member, p.slot);
        reg(*p.member, p.id);
    }

    m_pActionCheckUpdate = makeAction(QStringLiteral("16x16_check_update.png"), tr("Check for &Update"),
                                      tr("Check if a new Vocamesh 3 client version is available"));
    on(m_pActionCheckUpdate, &MainWindow::onCheckUpdate);
    m_pActionNewsTicker =
        makeAction(QStringLiteral("program"), tr("Show News &Ticker"), tr("Show latest news about Vocamesh"));
    on(m_pActionNewsTicker, &MainWindow::onShowNewsTicker);
    m_pActionNewsBrowser =
        makeAction(QStringLiteral("program"), tr("New &Features"),
                   tr("Information about new features included in the latest Vocamesh version"));
    on(m_pActionNewsBrowser, &MainWindow::onShowNewsBrowser);

    m_pActionIdentities =
        makeAction(QStringLiteral("identity_manager.png"), tr("&Identities"), tr("Manage user identities"));
    shortcut(m_pActionIdentities, tr("Ctrl+I"));
    on(m_pActionIdentities, &MainWindow::onIdentityManager);
    reg(m_pActionIdentities, IdIdentities);

    m_pActionServerQueryLogin =
        makeAction(QStringLiteral("server_query.png"), tr("&ServerQuery Login"),
                   tr("Set login name and password for your ServerQuery connection"));
    on(m_pActionServerQueryLogin, &MainWindow::onSetServerQueryLogin);
    reg(m_pActionServerQueryLogin, IdServerQueryLogin);

    m_pActionUseToken = makeAction(QStringLiteral("token.png"), tr("Use &Privilege Key"),
                                   tr("Use Privilege Key to get specific permissions"));
    on(m_pActionUseToken, qOverload<>(&MainWindow::onUseToken));
    reg(m_pActionUseToken, IdUseToken);

    m_pActionChannelGroupsOfClient =
        makeAction(QStringLiteral("16x16_permissions_channel_groups.png"), tr("Channel &Groups of Client"),
                   tr("Display channel groups of specified client"));
    on(m_pActionChannelGroupsOfClient, &MainWindow::onChannelGroupsOfClient);

    m_pActionPlugins = makeAction(QStringLiteral("plugins.png"), tr("&Plugins"), tr("Configure plugins"));
    shortcut(m_pActionPlugins, tr("Ctrl+Shift+P"));
    on(m_pActionPlugins, &MainWindow::onShowPluginDialog);
    reg(m_pActionPlugins, IdPlugins);

    m_pActionStartRecording =
        makeAction(QStringLiteral("recording_start.png"), tr("Start &Recording"), tr("Start recording"));
    shortcut(m_pActionStartRecording, tr("Ctrl+Shift+R"));
    on(m_pActionStartRecording, qOverload<>(&MainWindow::onStartRecording));
    reg(m_pActionStartRecording, IdStartRecording);

    m_pActionStopRecording =
        makeAction(QStringLiteral("recording_stop.png"), tr("Stop &Recording"), tr("Stop recording"));
    shortcut(m_pActionStopRecording, tr("Ctrl+Shift+T"));
    // Disabled at creation, which also keeps its shortcut from firing. Start and stop are two
    // actions and not one checkable item, so whatever changes the recording state has to update
    // the enabled state of both.
    m_pActionStopRecording->setEnabled(false);
    on(m_pActionStopRecording, &MainWindow::onStopRecording);
    reg(m_pActionStopRecording, IdStopRecording);

    m_pActionStatusBar = new QAction(tr("Status Bar"), this);
    // Must come before setChecked, as a check mark only has meaning on a checkable action.
    m_pActionStatusBar->setCheckable(true);
    // Takes the mark from the stored setting, or checked if nothing is stored. This only sets the
    // mark: triggered is not emitted, so onShowHideStatusBar does not run and the status bar
    // itself is neither shown nor hidden here.
    m_pActionStatusBar->setChecked(SettingsDatabase::instance()
                                       ->getValue(QStringLiteral("Application"), QStringLiteral("StatusBarVisible"), true)
                                       .toBool());
    onBool(m_pActionStatusBar, &MainWindow::onShowHideStatusBar);

    m_pActionOfflineMessages = makeAction(QStringLiteral("offline_messages.png"), tr("Offline Messages"),
                                          tr("Open Offline Message Dialog"));
    shortcut(m_pActionOfflineMessages, tr("Ctrl+O"));
    on(m_pActionOfflineMessages, qOverload<>(&MainWindow::onOpenOfflineMessageDialog));
    reg(m_pActionOfflineMessages, IdOfflineMessages);

    // Created without text or icon, unlike the other commands.
    m_pActionSubscribeMode = new QAction(this);
    m_pActionSubscribeMode->setStatusTip(tr("Toggle channel subscribe mode"));
    // Called once the member holds its action, so keep it below the creation; before that line the
    // pointer would not yet be usable.
    updateSubscribeModeAction(nullptr);
    on(m_pActionSubscribeMode, &MainWindow::onToggleSubscribeMode);
    reg(m_pActionSubscribeMode, IdSubscribeMode);

    m_pActionSetupWizard =
        makeAction(QStringLiteral("16x16_setup_wizard.png"), tr("Setup Wizard"), tr("Starts the Setup Wizard"));
    on(m_pActionSetupWizard, &MainWindow::onSetupWizard);

    m_pActionBanList = makeAction(QStringLiteral("ban_list.png"), tr("Ban List"), tr("Opens the Ban List"));
    shortcut(m_pActionBanList, tr("Ctrl+Shift+B"));
    on(m_pActionBanList, &MainWindow::onBanList);
    reg(m_pActionBanList, IdBanList);

    m_pActionComplaints =
        makeAction(QStringLiteral("send_complaint.png"), tr("Complaints List"), tr("Show list of complaints"));
    shortcut(m_pActionComplaints, tr("Ctrl+Shift+C"));
    on(m_pActionComplaints, &MainWindow::onOpenComplainView);
    reg(m_pActionComplaints, IdComplaints);

    m_pActionChangeLog = makeAction(QStringLiteral("16x16_changelog.png"), tr("View &Changelog"),
                                    tr("View the Vocamesh 3 Client Changelog"));
    on(m_pActionChangeLog, &MainWindow::onViewChangeLog);

    m_pActionPhoneticNickname =
        makeAction(QStringLiteral("16x16_phoneticsnickname.png"), tr("Set &Phonetic Nickname"),
                   tr("Set your nickname written in phonemes"));
    on(m_pActionPhoneticNickname, &MainWindow::onSetPhoneticsNickname);

    // Text and status tip are empty, so only the icon identifies the button until other code fills
    // them in. It gets no tool-bar id either.
    m_pActionHosterButton = makeAction(QStringLiteral("24x24_hoster_button.png"), QString(), QString());
    on(m_pActionHosterButton, &MainWindow::onHosterButtonTriggered);

    m_pActionSupportForum =
        makeAction(QStringLiteral("program"), tr("Visit Vocamesh &Support Forum"),
                   tr("Visit the Vocamesh support forum at ") + QLatin1String(kSupportForumHost));
    on(m_pActionSupportForum, &MainWindow::onVisitSupportForum);
    m_pActionTutorials = makeAction(QStringLiteral("program"), tr("Visit Vocamesh &Tutorials"),
                                    tr("Watch the Vocamesh video tutorials"));
    on(m_pActionTutorials, &MainWindow::onVisitTutorials);
    m_pActionRentServer = makeAction(QStringLiteral("program"), tr("&Rent own Vocamesh Server"),
                                     tr("Find out where to get your own Vocamesh Server"));
    on(m_pActionRentServer, &MainWindow::onVisitRentAServer);

    // Has the same icon as the "Use Privilege Key" action, yet is another command: that one uses a
    // key, this one manages them. Their ids, 0x3030012 and 0x3030018, keep them apart.
    m_pActionTokenView =
        makeAction(QStringLiteral("token.png"), tr("&Privilege Keys"), tr("Manage privilege keys on this server"));
    on(m_pActionTokenView, &MainWindow::onOpenTokenView);
    reg(m_pActionTokenView, IdTokenView);

    m_pActionConnectionInfo =
        makeAction(QStringLiteral("16x16_info.png"), tr("&Connection Info"), tr("Retrieve connection information"));
    on(m_pActionConnectionInfo, &MainWindow::onSelfClientConnectionInfoAction);

    m_pActionListAllClients =
        makeAction(QStringLiteral("16x16_permissions_clients.png"), tr("&List All Clients"),
                   tr("Show list of all clients on the current server"));
    on(m_pActionListAllClients, &MainWindow::onClientsDatabaseList);

    m_pActionSeparator = new QAction(this);
    m_pActionSeparator->setSeparator(true);
    // A separator is an action too, so it can be looked up by id in the same way as the commands.
    reg(m_pActionSeparator, IdSeparator);

    m_pActionCustomizeToolbar = new QAction(tr("Customize Toolbar"), this);
    on(m_pActionCustomizeToolbar, &MainWindow::onCustomizeToolbar);

    // The master volume slider belongs to the audio tools; its tool-bar slot
    // and the action that shows it are the window's.
    m_pActionMasterVolume = new QAction(tr("Master Volume"), this);
    m_pActionMasterVolume->setCheckable(true);
    // The default is false here, the opposite of the status bar: with nothing stored, the item
    // starts unchecked. As there, setting the mark does not call the slot.
    m_pActionMasterVolume->setChecked(
        SettingsDatabase::instance()
            ->getValue(QStringLiteral("Application"), QStringLiteral("voiceVolumeInMainToolbar"), false)
            .toBool());
    onBool(m_pActionMasterVolume, &MainWindow::onMasterVolumeVisible);

    m_pActionWhisperLists =
        makeAction(QStringLiteral("whisperlists.png"), tr("&Whisper Lists"), tr("Manage whisper lists"));
    shortcut(m_pActionWhisperLists, tr("Ctrl+Shift+W"));
    on(m_pActionWhisperLists, &MainWindow::onWhisperDialogVisible);
    reg(m_pActionWhisperLists, IdWhisperLists);

    // The "16x16_" form of the whisper list image goes through getIcon, whereas the action above
    // uses the bare name and the sized lookup. This command has a shortcut but no tool-bar id.
    m_pActionWhisperHistory = makeAction(QStringLiteral("16x16_whisperlists.png"), tr("&Whisper History"),
                                         tr("Show whisper history for current server"));
    shortcut(m_pActionWhisperHistory, tr("Ctrl+Shift+H"));
    on(m_pActionWhisperHistory, &MainWindow::onWhisperHistory);

    m_pActionInviteBuddy =
        makeAction(QStringLiteral("player_chat.png"), tr("&Invite Buddy"), tr("Invite a buddy to this server"));
    on(m_pActionInviteBuddy, &MainWindow::onInviteBuddy);
    reg(m_pActionInviteBuddy, IdInviteBuddy);

    // The icon comes from textIcon, with a size of 24 by 24 and the letter S, and not from an
    // image file, so makeAction does not fit. The strings passed to textIcon are not translated;
    // the action's own text is.
    m_pActionToggleServerQueryClients = new QAction(
        textIcon(QSize(24, 24), QStringLiteral("Toggle ServerQueryClients"), QStringLiteral("S")),
        tr("&Toggle ServerQueryClients"), this);
    m_pActionToggleServerQueryClients->setStatusTip(tr("Toggle ServerQueryClients on this server"));
    m_pActionToggleServerQueryClients->setCheckable(true);
    on(m_pActionToggleServerQueryClients, &MainWindow::onToggleServerQueryClients);
    reg(m_pActionToggleServerQueryClients, IdToggleServerQueryClients);

    // Built like the toggle above. The mnemonic is on o, so it does not clash with the T of that
    // toggle if both stand in one menu.
    m_pActionToggleBlockWhisper = new QAction(
        textIcon(QSize(24, 24), QStringLiteral("Toggle Block Incoming Whispers"), QStringLiteral("BW")),
        tr("T&oggle Block Incoming Whispers"), this);
    m_pActionToggleBlockWhisper->setStatusTip(tr("Toggle Block Incoming Whispers"));
    m_pActionToggleBlockWhisper->setCheckable(true);
    // A remembered allow mode means incoming whispers are blocked now.
    m_pActionToggleBlockWhisper->setChecked(m_previousAllowedWhisperMode != -1 && m_previousAllowedWhisperMode != 2);
    on(m_pActionToggleBlockWhisper, &MainWindow::onToggleBlockWhisper);
    reg(m_pActionToggleBlockWhisper, IdToggleBlockWhisper);

    // No overlay program exists on Linux: the action stays hidden.
    m_pActionOverwolf =
        makeAction(QStringLiteral("overwolf.png"), tr("Start &Overwolf"), tr("Start Overwolf Overlay"));
    // Hidden, but still connected and registered, so a lookup of IdOverwolf finds a valid action
    // and callers need no special case.
    m_pActionOverwolf->setVisible(false);
    on(m_pActionOverwolf, &MainWindow::onOverwolfAction);
    // The signal hovered is sent when the user highlights the item, before any click, so this slot
    // can run many times without the command being chosen.
    QObject::connect(m_pActionOverwolf, &QAction::hovered, this, &MainWindow::onUpdateOverwolfMenu);
    reg(m_pActionOverwolf, IdOverwolf);
}

// Tags the action with a mode and remembers it, so that code going through the list can read from
// each action which rule applies. It does not change whether the action is visible or enabled.
void MainWindow::markMultipleConnectionOnly(QAction* action, int mode) {
    // The key is the link between this method and any reader of the value, so both sides must
    // spell it the same way.
    setActionDataValue(action, QStringLiteral("multiple_connection_only"), mode);
    // The list keeps plain pointers and does not own the actions. There is no check for
    // duplicates: marking an action twice would list it twice. The list itself must exist by now,
    // as the pointer is used without a test.
    m_multipleConnectionOnlyActions->append(action);
}
