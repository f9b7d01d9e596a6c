// A client's server and channel group membership, toggled from its context
// menu, and the permission views of a client: the overview listing and the
// channel-client page of the permissions window.

#include "serverview.h"

#include <QAction>
#include <QPointer>

#include "channelgroupactiondata.h"
#include "errorcallbacklist.h"
#include "foundation/bbcodetext.h"
#include "pendinglistreturncodes.h"
#include "serverviewsupport.h"
#include "serverviewtreesupport.h"
#include "treeitem.h"
#include "treemodel.h"

namespace {
// The permissions window's page of one client in one channel.
constexpr int kChannelClientPermissionsPage = 4;

// Reports by return value whether the read succeeded. The optional error pointer hands out the
// library's code as well, which onPermissionOverviewRequest puts in its log line while the other
// callers need only the yes or no.
bool readDatabaseID(uint64 scHandlerID, anyID clientID, uint64* databaseID, unsigned int* error = nullptr)
{
    const unsigned int e = vmxclient_getClientVariableAsUInt64(scHandlerID, clientID, client_database_id, databaseID);
    if (error != nullptr) *error = e;
    return e == ERROR_ok;
}
}  // namespace

// ---- server groups

void ServerView::onClientSetServerGroup(QAction* action)
{
    // The group menu's triggered signal ends here. A click runs through the checks, then the
    // question if the user is leaving a group, then the database id lookup, and ends in one add or
    // delete request. Each failing step returns before anything is sent.
    const TreeItem* target = moderationTarget(nullptr);
    if (target == nullptr || action == nullptr) return;
    // "Server Groups Dialog" shares the menu and opens its own window; it is
    // no group entry.
    if (action == m_pServerGroupsDialogAction) return;
    // Only the low 16 bits of the item's id are kept as the client id.
    const anyID clientID = static_cast<anyID>(target->getID() & 0xFFFF);
    bool numeric = false;
    // buildServerGroupMenu stored the group id in the action as a 64-bit number. The flag tells a
    // real id from data that does not convert, which would otherwise also read as 0.
    const uint64 groupID = action->data().toULongLong(&numeric);
    if (!numeric) {
        svlog::error(m_scHandlerID, "Invalid action data for server group");
        return;
    }
    if (groupID == 0) return;
    // Qt flips a checkable action before it emits triggered, so this is the state the user wants,
    // not the one before the click. If the client is in group 7, its entry was checked; the click
    // unchecks it, add is false and the delete request is sent.
    const bool add = action->isChecked();
    // The menu may be gone by the time a question returns or the answer comes.
    const QPointer<QAction> guard(action);

    // The question is put only when users take themselves out of a group. Removing somebody else,
    // or adding anyone, goes ahead without it, and a refusal returns before any request is sent.
    if (!add && clientID == m_clientID) {
        SvGroup group;
        // The question's text is HTML, so the group's name is escaped before it goes between the
        // tags; a less-than sign in it would otherwise be read as markup. A group the permissions
        // manager does not know is called unknown.
        const QString name = m_pPermissionsManager != nullptr && m_pPermissionsManager->findServerGroup(groupID, &group)
                                 ? escapeHtml(group.name)
                                 : tr("unknown");
        SvPromptRequest question;
        question.key = QStringLiteral("LeaveServerGroup");
        question.kind = SvPromptRequest::Question;
        question.title = tr("Leaving a group");
        question.text = tr("<p>You are about to leave servergroup <strong>\"%1\"</strong>.</p><p>You might not be able "
                           "to rejoin this group on your own!</p><p>Do you really want to proceed?</p>")
                            .arg(name);
        if (!askUnlessTurnedOff(question)) return;
    }

    // Both membership requests name the client by database id, not by the client id of the
    // connection, so without this id neither can be sent.
    uint64 databaseID = 0;
    if (!readDatabaseID(m_scHandlerID, clientID, &databaseID)) {
        svlog::error(m_scHandlerID, "Failed to get client database ID when setting clients server group");
        return;
    }
    if (!add) {
        // The callback is registered first because the request must carry its code; that code is
        // how the server's answer finds its way back to this lambda. Group id and guard are
        // captured by value, as this call has long returned by then.
        const QString code = m_pErrorCallbackList->add(
            [this, groupID, guard](const ECBData& data) { onRemoveFromServerGroupAnswer(data, groupID, guard); }, false,
            this);
        if (vmxclient_requestServerGroupDelClient(m_scHandlerID, groupID, databaseID, code.toUtf8().constData()) != 0)
            svlog::error(m_scHandlerID, "Error requesting deleting client from server group");
        return;
    }
    const QString code = m_pErrorCallbackList->add(
        [this, groupID, guard](const ECBData& data) { onAddToServerGroupAnswer(data, groupID, guard); }, false, this);
    if (vmxclient_requestServerGroupAddClient(m_scHandlerID, groupID, databaseID, code.toUtf8().constData()) != 0)
        svlog::error(m_scHandlerID, "Error requesting adding client to server group");
}

// ---- channel groups

void ServerView::onClientSetChannelGroup(QAction* action)
{
    // Setting a channel group replaces the current one, so there is a single request for both
    // directions: checking an entry sends that entry's group, unchecking it sends the default
    // group.
    const TreeItem* target = moderationTarget(nullptr);
    if (target == nullptr || action == nullptr) return;
    const anyID clientID = static_cast<anyID>(target->getID() & 0xFFFF);
    const QVariant data = action->data();
    // The type is compared before the value is taken, since value() on a variant of a foreign type
    // would quietly yield a default-built entry with no sign of the mistake.
    if (data.metaType() != QMetaType::fromType<ChannelGroupActionData>()) {
        svlog::error(m_scHandlerID, "Invalid action data for channel group");
        return;
    }
    const ChannelGroupActionData entry = data.value<ChannelGroupActionData>();
    uint64 groupID = entry.channelGroupID;
    uint64 channelID = entry.channelID;
    // Channel 0 in the entry stands for the channel the client is in now, looked up at the click
    // and not when the menu was built. Entries of the inherited sub-menu carry a real channel id
    // and skip the lookup.
    if (channelID == 0 && vmxclient_getChannelOfClient(m_scHandlerID, clientID, &channelID) != ERROR_ok) {
        svlog::error(m_scHandlerID, "Failed to get channel of client in setChannelGroup");
        return;
    }
    // With default group 5, unchecking group 8 sends group 5, and unchecking group 5 itself sends
    // nothing.
    if (!action->isChecked()) {
        // Leaving a channel group means falling back to the default one;
        // the default group itself cannot be left.
        const uint64 defaultGroup = m_pPermissionsManager != nullptr ? m_pPermissionsManager->defaultChannelGroup() : 0;
        if (groupID == defaultGroup) return;
        groupID = defaultGroup;
    }
    uint64 databaseID = 0;
    if (!readDatabaseID(m_scHandlerID, clientID, &databaseID)) {
        svlog::error(m_scHandlerID, "Failed to get client database ID when setting clients channel group");
        return;
    }
    // The call takes arrays of groups, channels and clients; the addresses of three single values
    // with a count of 1 make it a list of one. No return code goes along, so no callback of the
    // view is tied to this request.
    if (vmxclient_requestSetClientChannelGroup(m_scHandlerID, &groupID, &channelID, &databaseID, 1, nullptr) != 0)
        svlog::error(m_scHandlerID, "Error setting clients channel group");
}

// ---- permission views

void ServerView::onPermissionOverviewRequest()
{
    // Gathers what the request needs in order: database id, channel, then the group names. The
    // listing itself comes back entry by entry through showPermissionOverviewEntry, while
    // onPermissionOverviewAnswer marks the end of the request.
    const TreeItem* target = moderationTarget(nullptr);
    if (target == nullptr) return;
    const anyID clientID = static_cast<anyID>(target->getID() & 0xFFFF);
    uint64 databaseID = 0;
    unsigned int error = 0;
    if (!readDatabaseID(m_scHandlerID, clientID, &databaseID, &error)) {
        svlog::error(m_scHandlerID, QStringLiteral("Failed to query client database id: %1").arg(error));
        return;
    }
    uint64 channelID = 0;
    error = vmxclient_getChannelOfClient(m_scHandlerID, clientID, &channelID);
    if (error != ERROR_ok) {
        svlog::error(m_scHandlerID, QStringLiteral("Failed to query channel of client: %1").arg(error));
        return;
    }
    // The window names the groups of the listing.
    error = vmxclient_requestChannelGroupList(m_scHandlerID, nullptr);
    if (error != ERROR_ok) {
        svlog::error(m_scHandlerID, QStringLiteral("Error requesting channel group list: %1").arg(error));
        return;
    }
    // Success must be answered as well here, hence the true: the pending code has to be taken off
    // the list however the request ends, not just after an error.
    const QString code =
        m_pErrorCallbackList->add([this](const ECBData& data) { onPermissionOverviewAnswer(data); }, true, this);
    error = vmxclient_requestPermissionOverview(m_scHandlerID, databaseID, channelID, code.toUtf8().constData());
    if (error != ERROR_ok) {
        svlog::error(m_scHandlerID, QStringLiteral("Failed to request permissions overview: %1").arg(error));
        return;
    }
    // Recorded only when the request went out, because showPermissionOverviewEntry uses this list
    // to tell the interface's own entries from others. A request that failed at once leaves no
    // code behind.
    PendingListReturnCodes::add(code);
}

void ServerView::onPermissionOverviewAnswer(const ECBData& data) { PendingListReturnCodes::remove(data.returnCode); }

void ServerView::showPermissionOverviewEntry(uint64 clientDatabaseID, uint64 channelID, int overviewType,
                                             uint64 overviewID1, uint64 overviewID2, uint permissionID,
                                             int permissionValue, int permissionNegated, int permissionSkip,
                                             const QString& returnCode)
{
    // Entries answering another program's request go to the plug-ins only.
    if (!PendingListReturnCodes::belongsToInterface(m_scHandlerID, returnCode)) return;
    // The first entry opens the window and the later ones are added to it. Once that window is
    // gone the pointer reads null again, so the next entry opens a new one. If no window could be
    // made, the entry is dropped.
    SvPermissions& permissions = *svSeams().permissions;
    if (m_pPermissionOverview.isNull()) {
        // The client id is looked up from the database id and is 0 when the tree holds no such
        // client.
        QObject* window = permissions.permissionOverviewDialog(this, clientDatabaseID,
                                                               getClientIDByDatabaseID(clientDatabaseID), channelID);
        m_pPermissionOverview = window;
        // The window describes clients of this connection, so it goes when the connection ends.
        if (window != nullptr) connect(this, &ServerView::disconnectedSucessfully, window, &QObject::deleteLater);
    }
    if (!m_pPermissionOverview.isNull())
        permissions.addPermissionOverviewEntry(m_pPermissionOverview.data(), overviewType, overviewID1, overviewID2,
                                               permissionID, permissionValue, permissionNegated, permissionSkip);
}

void ServerView::onChannelClientPermissions()
{
    // The page is addressed by database id, unique identifier and channel together. If one of them
    // is missing, no window opens.
    const TreeItem* target = moderationTarget(nullptr);
    if (target == nullptr) return;
    const anyID clientID = static_cast<anyID>(target->getID() & 0xFFFF);
    const QString uid = target->getUniqueIdentifier();
    uint64 channelID = 0;
    if (vmxclient_getChannelOfClient(m_scHandlerID, clientID, &channelID) != ERROR_ok) {
        svlog::error(m_scHandlerID, "Failed to query channel of client");
        return;
    }
    uint64 databaseID = 0;
    // A failed read is set back to 0 so that the check below catches it together with the other
    // missing values.
    if (!readDatabaseID(m_scHandlerID, clientID, &databaseID)) databaseID = 0;
    if (channelID == 0 || databaseID == 0 || uid.isEmpty()) return;
    svSeams().permissions->showPermissionsWidget(m_scHandlerID, kChannelClientPermissionsPage, databaseID, uid,
                                               channelID);
}

anyID ServerView::getClientIDByDatabaseID(uint64 clientDatabaseID) const
{
    // Walks the tree's clients and asks the library about each, so the cost grows with the number
    // of clients. A client whose id cannot be read is logged and skipped, not taken as the end of
    // the search. If several share the database id, the first in the model's order wins; 0 means
    // none was found.
    const QList<anyID> clients = m_pTreeModel->getClientIDs();
    for (anyID id : clients) {
        uint64 databaseID = 0;
        if (!readDatabaseID(m_scHandlerID, id, &databaseID)) {
            svlog::error(m_scHandlerID, "Error getting client database ID");
            continue;
        }
        if (databaseID == clientDatabaseID) return id;
    }
    return 0;
}
