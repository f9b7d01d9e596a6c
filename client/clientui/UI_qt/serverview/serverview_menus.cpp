// The context menus of the tree and of names in chat: which of the view's
// actions each shows, in which order, and the group and plug-in sub-menus.
// Builders only fill the menu they are given; the two entry points run it.

#include "serverview.h"
#include "contextactionindex.h"

#include <QPointer>
#include <QAction>
#include <QCursor>
#include <QMenu>

#include <algorithm>
#include <memory>

#include "channelgroupactiondata.h"
#include "clientidcallbacks.h"
#include "foundation/bbcodetext.h"
#include "foundation/filehelpers.h"
#include "foundation/iconmanager.h"
#include "pluginsupport.h"
#include "seams/serverviewseams.h"
#include "serverviewsupport.h"
#include "serverviewtreesupport.h"
#include "treeitem.h"
#include "treemodel.h"
#include "treeview.h"

using namespace contextaction;

namespace {


// Plug-in menu types.
constexpr int kPluginChannelMenu = 1;
constexpr int kPluginClientMenu = 2;

// "&" marks a shortcut in an action text: a server's name shows as written
// only with each one doubled.
QString actionText(const QString& serverText) { return QString(serverText).replace(QLatin1Char('&'), QStringLiteral("&&")); }

// A group's entry text: the name as the server wrote it, then its kind.
QString groupEntryText(const SvGroup& group)
{
    // Unescaping comes before the doubling. A group called R&D becomes R&&D, which the menu draws
    // as R&D. In the other order, doubling would also hit the ampersand of an escaped character
    // and leave a stray shortcut mark behind.
    return actionText(unescapeHtml(group.name)) + QStringLiteral(" [") +
           (group.permanent ? QStringLiteral("perm") : QStringLiteral("temp")) + QStringLiteral("]");
}

// The groups of type 1 by sort id (the group id for sort id 0), then id.
QList<SvGroup> sortedRegularGroups(const QList<SvGroup>& all)
{
    QList<SvGroup> groups;
    for (const SvGroup& g : all)
        if (g.type == 1) groups.append(g);
    sortGroups(groups);
    return groups;
}

bool readClientInt(uint64 h, anyID client, int property, int* out)
{
    // The value counts only when true is returned; callers test both in one condition so that a
    // failed read acts like an unset flag.
    return vmxclient_getClientVariableAsInt(h, client, property, out) == 0;
}

bool readClientString(uint64 h, anyID client, int property, QString* out)
{
    char* value = nullptr;
    // On failure the caller's string is left as it was. On success the text is copied into the
    // QString first, and then the library's buffer is handed back with the library's own free
    // function, since the library allocated it.
    if (vmxclient_getClientVariableAsString(h, client, property, &value) != 0) return false;
    *out = QString::fromUtf8(value != nullptr ? value : "");
    if (value != nullptr) vmxclient_freeMemory(value);
    return true;
}

bool readClientUInt64(uint64 h, anyID client, int property, uint64* out)
{
    return vmxclient_getClientVariableAsUInt64(h, client, property, out) == 0;
}

}  // namespace

// ---- running a menu

void ServerView::runContextMenu(QMenu* menu)
{
    // Takes over the menu: callers create and fill it, and it is deleted here after it has closed.
    // exec blocks in its own event loop, so slots, server answers and even the end of this view
    // can run before the next line does.
    connect(menu, &QMenu::aboutToHide, this, &ServerView::onContextMenuHide);
    // Lets the view close the menu from elsewhere while exec is still waiting.
    connect(this, &ServerView::closeContextMenu, menu, &QMenu::close);
    m_pOpenContextMenu = menu;
    // The menu has a parent widget that may delete it while it runs. The guard then reads null,
    // and deleting null does nothing, so the menu is never deleted twice.
    QPointer<QMenu> guard(menu);
    // The view may go while the menu runs (its tab closed, the program
    // quitting); then nothing of it is left to reset.
    QPointer<ServerView> self(this);
    menu->exec(QCursor::pos());
    if (self.isNull()) {
        delete guard.data();
        return;
    }
    // Cleared only after exec has returned, so the context item stays set for as long as the menu
    // runs. It must not outlast this call: for a chat name it can point at a temporary item that
    // showChatContextMenu destroys right afterwards.
    m_pContextItem = nullptr;
    m_pOpenContextMenu = nullptr;
    delete guard.data();
}

void ServerView::onTreeContextMenuRequest(const QPoint& pos)
{
    if (m_connectStatus == STATUS_DISCONNECTED) return;
    const QModelIndex index = m_pTreeView->indexAt(pos);
    auto* menu = new QMenu(m_pTreeView);
    if (index.isValid()) {
        // The menu opens only if the click landed on the current row. Both indexes are brought to
        // column 0 first, so a click on another column of that row still counts as the same row.
        const QModelIndex current = m_pTreeView->currentIndex();
        auto* item = static_cast<TreeItem*>(index.internalPointer());
        if (index.siblingAtColumn(0) != current.siblingAtColumn(0) || item == nullptr) {
            delete menu;
            return;
        }
        // Set before the builders run, because the channel and client builders take no item as
        // argument and ask getSelectedTreeItem for it.
        m_pContextItem = item;
        switch (item->getType()) {
        case Server: buildServerContextMenu(menu); break;
        case Channel: buildChannelContextMenu(menu); break;
        case Client: buildClientContextMenu(menu); break;
        }
    } else {
        buildEmptyAreaMenu(menu);
    }
    runContextMenu(menu);
}

void ServerView::buildEmptyAreaMenu(QMenu* menu)
{
    // The actions belong to the view and are shared by its menus, so each still has the state its
    // last menu gave it. They are refreshed first, and the create permission is applied on top
    // afterwards.
    updateContextActions();
    const bool mayCreate = hasCreatePermissions();
    m_contextActions[A_CreateChannel]->setEnabled(mayCreate);
    m_pCreateSpacerAction->setEnabled(mayCreate);
    menu->addAction(m_contextActions[A_CreateChannel]);
    menu->addSeparator();
    menu->addAction(m_contextActions[A_ExpandAll]);
    menu->addAction(m_contextActions[A_CollapseAll]);
}

// ---- server

void ServerView::fillServerMenu(QMenu* menu)
{
    // Refreshes the shared actions before the first is added. The order of the calls below is the
    // order on screen.
    updateContextActions();
    menu->addAction(m_contextActions[A_CreateChannel]);
    menu->addAction(m_pCreateSpacerAction);
    menu->addSeparator();
    menu->addAction(m_contextActions[A_EditVirtualServer]);
    menu->addAction(m_contextActions[A_AddTempPassword]);
    menu->addAction(m_contextActions[A_TempPasswords]);
    menu->addAction(m_contextActions[A_ViewIcons]);
    menu->addSeparator();
    // The two entries for the whole server appear in subscribe mode 1 only, together with their
    // separator.
    if (m_subscribeMode == 1) {
        menu->addAction(m_contextActions[A_SubscribeAll]);
        menu->addAction(m_contextActions[A_UnsubscribeAll]);
        menu->addSeparator();
    }
    menu->addAction(m_contextActions[A_ExpandAll]);
    menu->addAction(m_contextActions[A_CollapseAll]);
    menu->addSeparator();
    menu->addAction(m_contextActions[A_ServerInfo]);
}

// ---- channel

void ServerView::buildChannelContextMenu(QMenu* menu)
{
    TreeItem* item = getSelectedTreeItem();
    // Leaves the menu unfilled when the selected item is not a channel of the visible tree.
    if (item == nullptr || item->getType() != Channel || !item->isInView()) return;
    const uint64 channelID = item->getID();
    // The user's own channel gets a different menu: no entries to switch to it or to change its
    // subscription, but the 3D setup and, further down, the talk-power queue.
    const bool own = channelID == m_currentChannelID;
    updateContextActions();

    if (!own) menu->addAction(m_contextActions[A_Switch]);
    menu->addAction(m_contextActions[A_FileBrowser]);
    if (own) {
        menu->addSeparator();
        menu->addAction(m_contextActions[A_Setup3D]);
    }
    menu->addSeparator();

    if (!own) {
        // If the flag cannot be read, the channel is treated as not subscribed and Subscribe is
        // offered.
        int subscribed = 0;
        if (vmxclient_getChannelVariableAsInt(m_scHandlerID, channelID, channel_flag_are_subscribed, &subscribed) != 0)
            subscribed = 0;
        menu->addAction(m_contextActions[subscribed != 0 ? A_Unsubscribe : A_Subscribe]);
    }
    const bool hasSub = item->hasSubChannels();
    if (hasSub) {
        // The two tests are independent, so a family that is only partly subscribed can get both
        // entries: one to complete it, one to undo it.
        if (!m_pTreeModel->checkAllSubchannelsSubscribed(item)) menu->addAction(m_contextActions[A_SubscribeFamily]);
        if (m_pTreeModel->checkPartiallySubchannelsSubscribed(item))
            menu->addAction(m_contextActions[A_UnsubscribeFamily]);
    }
    // The own channel without sub-channels added nothing since the last separator, so it needs no
    // second one.
    if (hasSub || !own) menu->addSeparator();

    menu->addAction(m_contextActions[A_EditChannel]);
    if (svSeams().permissions->advancedPermissions()) menu->addAction(m_contextActions[A_ChannelPermissions]);
    menu->addAction(m_contextActions[A_DeleteChannel]);
    menu->addSeparator();
    if (hasSub) {
        menu->addAction(m_contextActions[A_ExpandSub]);
        menu->addAction(m_contextActions[A_CollapseSub]);
        menu->addSeparator();
    }
    menu->addAction(m_contextActions[A_CreateSubChannel]);
    menu->addAction(m_contextActions[A_CreateChannel]);
    menu->addSeparator();

    if (own) {
        // Looks through the clients directly in the own channel for open talk requests and for
        // clients already granted talk power. A client whose value cannot be read counts as having
        // neither.
        bool requests = false;
        bool talkers = false;
        for (TreeItem* child : item->children()) {
            if (child->getType() != Client) continue;
            const anyID id = static_cast<anyID>(child->getID());
            // The request is 64 bits wide: read as an int, one of a multiple
            // of 2^32 offered no grant.
            uint64 request = 0;
            if (readClientUInt64(m_scHandlerID, id, client_talk_request, &request) && request != 0) requests = true;
            int value = 0;
            if (readClientInt(m_scHandlerID, id, client_is_talker, &value) && value != 0) talkers = true;
        }
        // Granting the next needs somebody waiting. Revoking all and granting the next also needs
        // a talker to revoke: with one request and no talker, only the first entry shows; with
        // talkers but no request, neither does.
        if (requests) {
            menu->addSeparator();
            menu->addAction(m_contextActions[A_GrantNext]);
            if (talkers) menu->addAction(m_contextActions[A_RevokeAllGrantNext]);
        }
    }
    // Plug-ins receive the channel's id as the selected id of their entries.
    addPluginMenuItems(kPluginChannelMenu, menu, channelID);
}

// ---- client

void ServerView::buildClientContextMenu(QMenu* menu)
{
    TreeItem* item = getSelectedTreeItem();
    if (item == nullptr || item->getType() != Client) return;
    updateContextActions();
    const anyID clientID = static_cast<anyID>(item->getID());
    // Four facts decide the whole menu. An item outside the view is a stand-alone one that
    // showChatContextMenu made for a name in chat, about which little can be asked. An id of 0
    // means the user is known by unique identifier only and is not online.
    const bool real = item->isInView();
    // The test against 0 keeps an offline user's item from passing for the own client at a time
    // when m_clientID is 0 too.
    const bool own = clientID != 0 && clientID == m_clientID;
    const bool query = item->isQueryClient();
    const bool hasID = clientID != 0;
    // A detached item has no place in the tree, so its channel is null and the channel id 0. Later
    // uses of the channel must allow for that.
    TreeItem* channel = real ? item->getParent() : nullptr;
    const uint64 channelID = channel != nullptr ? channel->getID() : 0;

    // Stays false both when there is no avatar and when the flag could not be read; the entry for
    // deleting other users' avatars tells apart the cases where nothing was asked.
    bool hasAvatar = false;
    if (real) {
        QString avatar;
        if (!readClientString(m_scHandlerID, clientID, client_flag_avatar, &avatar))
            svlog::error(m_scHandlerID, "Error querying avatar flag when creating client contextmenu");
        else
            hasAvatar = !avatar.isEmpty();
    }

    bool details = true;  // the description and talk-power part
    if (!own) {
        // Chat needs an id to write to. Poking is also left out for query clients, and complaint
        // and volume need a client that is in the tree. A user without an id gets none of these.
        if (hasID) {
            menu->addAction(m_contextActions[A_OpenChat]);
            if (!query) {
                menu->addAction(m_contextActions[A_Poke]);
                if (real) {
                    menu->addAction(m_contextActions[A_Complaint]);
                    menu->addAction(m_contextActions[A_Volume]);
                } else {
                    details = false;
                }
            }
        }
    } else {
        setActionFontStyle(m_contextActions[A_ChangeNickname], true, false);
        menu->addAction(m_contextActions[A_ChangeNickname]);
        // 64 bits wide (there is no 64-bit read of the own client's table):
        // as an int, a request of a multiple of 2^32 read as none.
        uint64 request = 0;
        if (vmxclient_getClientVariableAsUInt64(m_scHandlerID, clientID, client_talk_request, &request) != 0)
            svlog::error(m_scHandlerID, "Error querying client talk request in contentmenu");
        else
            menu->addAction(m_contextActions[request == 0 ? A_RequestTalkPower : A_CancelTalkRequest]);
        bool known = false;
        const int size = m_pPermissionsManager->getNeededPermission(QStringLiteral("i_client_max_avatar_filesize"), &known);
        // The entry stays in the menu but is greyed out unless the permission is known and allows
        // a size: -1 and anything from 1 up enable it, 0 disables it.
        m_contextActions[A_SetAvatar]->setEnabled(known && (size == -1 || size >= 1));
        menu->addAction(m_contextActions[A_SetAvatar]);
        if (hasAvatar) menu->addAction(m_contextActions[A_DeleteAvatar]);
    }

    if (details && real && !query) {
        menu->addAction(m_contextActions[A_Description]);
        int value = 0;
        // The entry appears only if its state could be read, as a check mark would otherwise claim
        // something unknown. setChecked does not emit triggered, so showing the state does not act
        // like a click.
        if (readClientInt(m_scHandlerID, clientID, client_is_priority_speaker, &value)) {
            m_contextActions[A_PrioritySpeaker]->setChecked(value != 0);
            menu->addAction(m_contextActions[A_PrioritySpeaker]);
        }
        int power = 0;
        int needed = 0;
        // Talk power can be granted or revoked only where the client's own power falls short. With
        // 20 in a channel that needs 50 an entry shows; with 50 it does not. Which one depends on
        // whether the client has been made a talker already.
        if (readClientInt(m_scHandlerID, clientID, client_talk_power, &power) &&
            vmxclient_getChannelVariableAsInt(m_scHandlerID, channelID, channel_needed_talk_power, &needed) == 0 &&
            power < needed) {
            int talker = 0;
            const bool isTalker = readClientInt(m_scHandlerID, clientID, client_is_talker, &talker) && talker != 0;
            menu->addAction(m_contextActions[isTalker ? A_RevokeTalkPower : A_GrantTalkPower]);
        }
        // Only the own client can be made channel commander from here; value is reused and holds
        // the new flag once this condition has passed.
        if (own && readClientInt(m_scHandlerID, clientID, client_is_channel_commander, &value)) {
            m_contextActions[A_ChannelCommander]->setChecked(value != 0);
            menu->addAction(m_contextActions[A_ChannelCommander]);
        }
    }

    if (!own && !query) addContactEntries(menu, item, real, hasID);

    // The group menus read the client's groups from the library, which needs a client that is in
    // the tree.
    if (real) addGroupMenus(menu, item);

    menu->addSeparator();
    if (!own) {
        if (hasID) {
            // Kicking from the channel is offered only for a client in the tree and is left out
            // when that client is in the default channel.
            if (real && (channel == nullptr || !channel->isDefault())) menu->addAction(m_contextActions[A_KickChannel]);
            if (!query) menu->addAction(m_contextActions[A_KickServer]);
        }
        // Banning is offered for every other user, including one who is offline and has no client
        // id.
        menu->addAction(m_contextActions[A_Ban]);
        if (real && !query) {
            int muted = 0;
            // A failed read counts as not muted, so Mute is offered.
            const bool isMuted = readClientInt(m_scHandlerID, clientID, client_is_muted, &muted) && muted != 0;
            menu->addAction(m_contextActions[isMuted ? A_Unmute : A_Mute]);
        }
        // Offered when an avatar is known to exist, and also when this could not be found out
        // because the user is not in the tree or has no id. Only a client in the tree without a
        // known avatar is left without the entry.
        if (!query && (hasAvatar || !real || !hasID)) menu->addAction(m_contextActions[A_DeleteUsersAvatar]);
    }
    if (real && !query) {
        menu->addSeparator();
        menu->addAction(m_contextActions[A_ClientInfo]);
    }
    // Moving somebody to the own channel makes sense only for a client who is in another one.
    // showChatContextMenu applies its own rule later and puts the entry at the end.
    if (real && !own && !query && channelID != m_currentChannelID)
        menu->addAction(m_contextActions[A_MoveToOwnChannel]);
    addPluginMenuItems(kPluginClientMenu, menu, clientID);
}

void ServerView::addContactEntries(QMenu* menu, TreeItem* item, bool isReal, bool hasID)
{
    Q_UNUSED(isReal);
    const QString uid = item->getUniqueIdentifier();
    // Contacts are kept by unique identifier, so without one there is nothing to look up, add or
    // remove.
    if (uid.isEmpty()) return;
    if (!hasID) {
        // Unlike the entries from m_contextActions, this one is created by the menu and dies with
        // it. It is for users without a client id, who cannot be reached by chat or poke.
        QAction* offline = menu->addAction(IconManager::getIcon(QStringLiteral("16x16_offline_messages.png")),
                                           tr("Send Offline Message"));
        connect(offline, &QAction::triggered, this, &ServerView::onContextSendOfflineMessage);
    }
    menu->addSeparator();
    SvIdentities* contacts = svSeams().identities.get();
    if (!contacts->hasContact(uid)) {
        menu->addAction(m_contextActions[A_AddFriend]);
        menu->addAction(m_contextActions[A_AddFoe]);
    } else {
        // One shared action serves friends and foes, so its icon is set anew each time: a non-zero
        // status gives the foe icon, 0 the friend icon.
        m_contextActions[A_RemoveContact]->setIcon(IconManager::getIcon(
            contacts->contactStatus(uid) != 0 ? QStringLiteral("16x16_remove_foe.png")
                                              : QStringLiteral("16x16_remove_friend.png")));
        menu->addAction(m_contextActions[A_RemoveContact]);
        menu->addAction(m_contextActions[A_EditContact]);
    }
    menu->addSeparator();
}

void ServerView::addGroupMenus(QMenu* menu, TreeItem* item)
{
    const anyID clientID = static_cast<anyID>(item->getID());
    menu->addSeparator();
    // These two are the user's own powers. Each group states how much is needed to add or remove a
    // member, and every entry below is enabled by comparing the two.
    const int addPower = m_pPermissionsManager->getNeededPermission(QStringLiteral("i_group_member_add_power"));
    const int removePower = m_pPermissionsManager->getNeededPermission(QStringLiteral("i_group_member_remove_power"));

    QString groupList;
    if (!readClientString(m_scHandlerID, clientID, client_servergroups, &groupList)) {
        svlog::error(m_scHandlerID, "Error getting client server groups when creating contextmenu");
    } else {
        // The library gives the memberships as one comma-separated string of group ids, such as
        // "6,12". Comparing whole list elements keeps group 1 from matching inside 12.
        const QStringList memberOf = groupList.split(QLatin1Char(','));
        QMenu* groups = buildServerGroupMenu(menu);
        QList<QAction*> entries;
        collectMenuActions(entries, groups);
        const uint64 defaultGroup = m_pPermissionsManager->defaultServerGroup();
        // The dialog entry and its separator are not groups.
        for (int i = 2; i < entries.size(); ++i) {
            QAction* entry = entries.at(i);
            const bool member = memberOf.contains(entry->data().toString());
            entry->setChecked(member);
            SvGroup group;
            const uint64 groupID = entry->data().toULongLong();
            // A group the permissions manager does not know keeps a needed power of 0.
            int needed = 0;
            if (m_pPermissionsManager->findServerGroup(groupID, &group))
                needed = member ? group.neededMemberRemovePower : group.neededMemberAddPower;
            // A member's entry is for leaving and is measured against the remove power, any other
            // against the add power. With a remove power of 50, a group that needs 75 to remove
            // stays checked but disabled; with an add power of 50, one that needs 50 to add is
            // enabled. The default server group cannot be toggled at all.
            entry->setEnabled(groupID != defaultGroup && (member ? removePower : addPower) >= needed);
        }
        menu->addMenu(groups);
    }

    uint64 channelGroup = 0;
    if (!readClientUInt64(m_scHandlerID, clientID, client_channel_group_id, &channelGroup)) {
        svlog::error(m_scHandlerID, "Error getting client channel group id when creating contextmenu");
    } else {
        SvGroup current;
        // A client has one channel group at a time, so picking another also takes away the present
        // one. That needs the remove power of the current group as well as the add power of the
        // new one, and too little of the first disables every group entry.
        const int neededRemove = m_pPermissionsManager->findChannelGroup(channelGroup, &current)
                                     ? current.neededMemberRemovePower
                                     : 0;
        const bool mayChange = removePower >= neededRemove;
        if (QMenu* groups = buildChannelGroupMenu(item, menu)) {
            QList<QAction*> entries;
            collectMenuActions(entries, groups);
            const uint64 defaultGroup = m_pPermissionsManager->defaultChannelGroup();
            for (QAction* entry : entries) {
                // Actions that carry no group, such as a separator or the one that opens the
                // inherited sub-menu, are passed over and keep their state.
                if (entry->data().metaType() != QMetaType::fromType<ChannelGroupActionData>()) continue;
                const uint64 groupID = entry->data().value<ChannelGroupActionData>().channelGroupID;
                entry->setChecked(groupID == channelGroup);
                SvGroup group;
                const int neededAdd = m_pPermissionsManager->findChannelGroup(groupID, &group)
                                          ? group.neededMemberAddPower
                                          : 0;
                entry->setEnabled(mayChange && addPower >= neededAdd);
                // Font style sets the default group apart from the rest.
                if (groupID == defaultGroup) setActionFontStyle(entry, false, true);
            }
            menu->addMenu(groups);
        }
    }

    QMenu* permissions = menu->addMenu(IconManager::getIcon(QStringLiteral("16x16_permissions_clients.png")),
                                       tr("Permissions"));
    // The overview and the list of channel groups are offered to everyone; the two pages that
    // belong to the permissions window need advanced permissions switched on.
    permissions->addAction(m_contextActions[A_PermOverview]);
    if (svSeams().permissions->advancedPermissions()) {
        permissions->addAction(m_contextActions[A_ClientPermissions]);
        permissions->addAction(m_contextActions[A_ChannelClientPermissions]);
    }
    permissions->addAction(m_contextActions[A_ChannelGroupsOfClient]);
}

// ---- group sub-menus

QMenu* ServerView::buildServerGroupMenu(QWidget* parent)
{
    auto* menu = new QMenu(tr("Set Server Group"), parent);
    menu->setIcon(IconManager::getIcon(QStringLiteral("16x16_permissions_server_groups.png")));
    // The dialog's action and the separator come first, and addGroupMenus counts on those two
    // places.
    menu->addAction(m_pServerGroupsDialogAction);
    menu->addSeparator();
    const QList<SvGroup> groups = sortedRegularGroups(m_pPermissionsManager->getServerGroups());
    for (const SvGroup& group : groups) {
        auto* entry = new QAction(groupEntryText(group), this);
        // The id is stored as a plain 64-bit number because it is read in two ways: as text to
        // compare with the membership list, and as a number for lookups and in
        // onClientSetServerGroup.
        entry->setData(QVariant::fromValue<quint64>(group.id));
        entry->setCheckable(true);
        // The entry dies with the menu; the view's own actions outlive it.
        entry->setParent(menu);
        menu->addAction(entry);
    }
    // One connection on the menu serves every entry. It also fires for the dialog's action, which
    // is why onClientSetServerGroup has to sort that one out.
    connectByName(menu, "triggered(QAction*)", "onClientSetServerGroup(QAction*)");
    return menu;
}

QMenu* ServerView::buildChannelGroupMenu(TreeItem* clientItem, QMenu* parent)
{
    // Null means there is no client to set a group for; addGroupMenus then adds no sub-menu.
    if (clientItem == nullptr || clientItem->getType() != Client) return nullptr;
    qRegisterMetaType<ChannelGroupActionData>("ChannelGroupActionData");
    uint64 inheritedFrom = 0;
    // A failed read is treated as not inherited, which costs only the extra sub-menu.
    if (!readClientUInt64(m_scHandlerID, static_cast<anyID>(clientItem->getID()),
                          client_channel_group_inherited_channel_id, &inheritedFrom)) {
        svlog::error(m_scHandlerID, "Failed to get channel group inherited ID");
        inheritedFrom = 0;
    }
    TreeItem* channel = clientItem->getParent();
    // True when the client's group comes from a channel other than the one the client is in. A
    // client in channel 12 whose group was set in channel 4 gets the extra sub-menu; one whose
    // group was set in channel 12 itself does not.
    const bool inherited = inheritedFrom != 0 && channel != nullptr && channel->getType() == Channel &&
                           channel->getID() != inheritedFrom;

    auto* menu = new QMenu(tr("Set Channel Group"), parent);
    menu->setIcon(IconManager::getIcon(QStringLiteral("16x16_permissions_channel_groups.png")));
    QMenu* inheritedMenu = nullptr;
    if (inherited) {
        inheritedMenu = menu->addMenu(tr("Set Inherited Channel Group"));
        menu->addSeparator();
    }
    const QList<SvGroup> groups = sortedRegularGroups(m_pPermissionsManager->getChannelGroups());
    for (const SvGroup& group : groups) {
        const QString text = groupEntryText(group);
        QAction* entry = menu->addAction(text);
        entry->setCheckable(true);
        // Channel 0 tells onClientSetChannelGroup to look up the client's channel at the click. In
        // the example with channels 12 and 4, these entries set the group in 12, while their twins
        // in the inherited sub-menu carry 4 and change it there.
        entry->setData(QVariant::fromValue(ChannelGroupActionData{group.id, 0}));
        if (inheritedMenu != nullptr) {
            QAction* second = inheritedMenu->addAction(text);
            second->setCheckable(true);
            second->setData(QVariant::fromValue(ChannelGroupActionData{group.id, inheritedFrom}));
        }
    }
    // QMenu passes the trigger of a sub-menu's action on to the menu above it, so this one
    // connection covers the inherited entries too.
    connectByName(menu, "triggered(QAction*)", "onClientSetChannelGroup(QAction*)");
    return menu;
}

// ---- plug-in items

void ServerView::addPluginMenuItems(int menuType, QMenu* menu, uint64 selectedID)
{
    // Builds one sub-menu for each plug-in that registered entries of the given type. The registry
    // is a hash, so the order of the plug-ins is not a fixed one.
    if (menu == nullptr || g_pluginSupport == nullptr) return;
    bool first = true;
    const QHash<QString, PluginMenuSet>& registry = g_pluginSupport->menuRegistry();
    for (auto it = registry.cbegin(); it != registry.cend(); ++it) {
        const QList<PluginMenuEntry*> entries = it.value().menus.value(menuType);
        if (entries.isEmpty()) continue;
        PluginInfo* plugin = g_pluginSupport->findPluginByRegisteredID(it.key());
        // The registry may name a plug-in that can no longer be found; its entries are skipped.
        if (plugin == nullptr) continue;
        // The separator waits for the first plug-in that really has something to show, so a menu
        // without plug-in entries does not end in one.
        if (first) {
            menu->addSeparator();
            first = false;
        }
        // The leading ampersand makes the first letter of the plug-in's name its keyboard
        // shortcut.
        QMenu* sub = menu->addMenu(QIcon(it.value().icon), QStringLiteral("&") + plugin->m_name);
        connect(sub, &QMenu::triggered, this, &ServerView::onPluginMenuItemTriggered);
        for (const PluginMenuEntry* entry : entries) {
            QAction* action = sub->addAction(QIcon(entry->icon), entry->text);
            // Works on a copy, so the id of the clicked item goes into this action only and the
            // registered entry stays unchanged for the next menu.
            QHash<QString, QVariant> data = entry->data;
            data.insert(QStringLiteral("selectedID"), QVariant::fromValue<quint64>(selectedID));
            action->setData(data);
            // Asked each time the menu is built, so a plug-in's change to an entry's state shows
            // the next time it opens.
            action->setEnabled(plugin->isMenuItemEnabled(entry->data.value(QStringLiteral("id")).toInt()));
        }
    }
}

// ---- chat links

void ServerView::onTextBrowserContextMenuRequest(uint64 id, QWidget* parent, bool isClient, const QString& name,
                                                 const QString& uniqueID)
{
    // Decides whether a name in chat still leads to the same user. Client ids are handed out per
    // connection and can be used again, so the id in an old chat line may now belong to someone
    // else; the unique identifier has to match as well.
    if (isClient) {
        TreeItem* client = m_pTreeModel->getClientItem(static_cast<anyID>(id));
        if (client == nullptr || client->getUniqueIdentifier() != uniqueID) {
            // With no identifier to ask about there is no way to find the user, so no menu opens.
            if (m_pClientIDCallbacks == nullptr || uniqueID.isEmpty()) return;
            // The menu opens later, from chatLinkClientIdsAnswer, once the server has said which
            // clients use the identifier. The parent travels as a guarded pointer for the time
            // between.
            m_pClientIDCallbacks->request(
                m_scHandlerID, uniqueID,
                VMXBindings::bind(this, &ServerView::chatLinkClientIdsAnswer, uniqueID, name, QPointer<QWidget>(parent)),
                false, this);
            return;
        }
    }
    showChatContextMenu(id, parent, isClient, name, uniqueID);
}

void ServerView::chatLinkClientIdsAnswer(const ClientIDCallbackData& data, const QString& uniqueID,
                                         const QString& name, const QPointer<QWidget>& link)
{
    // An answer about another identifier is not meant for this click.
    if (data.uniqueIdentifier != uniqueID) return;
    // The chat tab may have closed while the server answered.
    QWidget* parent = link.isNull() ? static_cast<QWidget*>(this) : link.data();
    // No client means the user is offline: the menu is built for id 0 with the name from the chat
    // line. Otherwise the first client found is used, with its current nickname instead of the old
    // one.
    if (data.clients.isEmpty())
        showChatContextMenu(0, parent, true, name, uniqueID);
    else
        showChatContextMenu(data.clients.first().clientID, parent, true, data.clients.first().nickname, uniqueID);
}

void ServerView::showChatContextMenu(uint64 id, QWidget* parent, bool isClient, const QString& name,
                                     const QString& uniqueID)
{
    // Tested here too, because this call can come from a server answer, by which time the
    // connection may have ended.
    if (m_connectStatus == STATUS_DISCONNECTED) return;
    auto* menu = new QMenu(parent);
    // Owns the stand-alone item for a user who is not in the tree. It is declared out here so that
    // it lives until the menu has closed, as m_pContextItem points at it meanwhile.
    std::unique_ptr<TreeItem> temporary;
    if (!isClient) {
        TreeItem* item = m_pTreeModel->getChannelItem(id);
        if (item == nullptr) {
            delete menu;
            return;
        }
        // A link to the server is a channel link with id 0, as getClientLink builds it, so the
        // item found for a channel link can be the server.
        if (item->getType() == Server) {
            buildServerContextMenu(menu);
        } else if (item->getType() == Channel) {
            m_pContextItem = item;
            buildChannelContextMenu(menu);
        } else {
            svlog::error(m_scHandlerID, "Invalid item type in channel/server chat context menu");
            delete menu;
            return;
        }
    } else {
        const anyID clientID = static_cast<anyID>(id);
        TreeItem* client = m_pTreeModel->getClientItem(clientID);
        // The identifier is compared again so that an id now held by somebody else does not put
        // that client's entries in the menu.
        const bool inTree = client != nullptr && client->getUniqueIdentifier() == uniqueID;
        if (inTree) {
            m_pContextItem = client;
        } else {
            // buildClientContextMenu finds this item through m_pContextItem like any other. As it
            // is not in view, only the entries that work without a place in the tree are added.
            temporary.reset(TreeItem::createDetached(id, Client, name, uniqueID));
            m_pContextItem = temporary.get();
        }
        buildClientContextMenu(menu);
        const bool inOwnChannel =
            inTree && client->getParent() != nullptr && client->getParent()->getID() == m_currentChannelID;
        // Joining needs a client whose channel is known, moving only an id. A client in another
        // channel gets both, one in the own channel neither, one with an id but not in the tree
        // only the move, and an offline user nothing.
        const bool join = inTree && !inOwnChannel;
        const bool move = id != 0 && !inOwnChannel;
        if (join || move) {
            menu->addSeparator();
            // Adding an entry the menu holds already moves it here.
            if (join) {
                menu->removeAction(m_contextActions[A_JoinChannelOfClient]);
                menu->addAction(m_contextActions[A_JoinChannelOfClient]);
            }
            if (move) {
                menu->removeAction(m_contextActions[A_MoveToOwnChannel]);
                menu->addAction(m_contextActions[A_MoveToOwnChannel]);
            }
        }
        if (inTree) {
            // Finding the client in the tree is an entry for names in chat, and it is put last.
            menu->removeAction(m_contextActions[A_FindClient]);
            menu->addAction(m_contextActions[A_FindClient]);
        }
    }
    runContextMenu(menu);
    // The temporary item goes with this scope; the context item is none.
}
