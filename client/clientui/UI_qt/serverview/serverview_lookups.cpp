// Tree lookups: links and names for chat lines, the plug-in host's questions
// about the tree, the own channel, the channel "full" markers and the
// recording announcement.

#include "serverview.h"

#include "foundation/bbcodetext.h"
#include "foundation/clienthelpers.h"
#include "serverviewsupport.h"
#include "serverviewtreesupport.h"
#include "foundation/textformat.h"
#include "treeitem.h"
#include "treemodel.h"
#include "treeseams.h"

QString ServerView::getClientLink(anyID clientID, const QString& uniqueID, const QString& nickname) const
{
    // Client id 0 stands for the server itself. Its link is built as a channel link with id 0, and
    // if the server's name is not readable, plain translated text takes its place.
    if (clientID == 0) {
        const QString server = getServerVariableAsQString(m_scHandlerID, virtualserver_name);
        if (!server.isEmpty()) return channelLinkBBCode(0, server, true, false);
        return tr("the Server");
    }
    TreeItem* item = m_pTreeModel != nullptr ? m_pTreeModel->getClientItem(clientID) : nullptr;
    // A client no longer in the tree still gets a link, made from the nickname the caller knew.
    // For one in the tree the item's present name is used instead, while the unique identifier
    // comes from the caller in both cases.
    if (item == nullptr) return clientLinkBBCode(clientID, nickname, uniqueID, true, false);
    QString name = markTextDirection(item->getName(), 0);
    if (FriendFoeListItem* contact = treeseams::contacts().contactOf(item->getContactEntry())) {
        const TreeContactInfo info = treeseams::contacts().info(contact);
        // For a contact saved as Bob whose client is called alice42, type 0 gives "Bob alice42",
        // type 1 gives "Bob", and any other type leaves "alice42".
        if (info.nicknameShowType == 0)
            name = markTextDirection(info.nickname, 2) + QLatin1Char(' ') + name;
        else if (info.nicknameShowType == 1)
            name = markTextDirection(info.nickname, 0);
    }
    return clientLinkBBCode(clientID, name, uniqueID, true, false);
}

QString ServerView::channelLinkById(uint64 channelID) const
{
    TreeItem* item = m_pTreeModel != nullptr ? m_pTreeModel->getChannelItem(channelID) : nullptr;
    if (item == nullptr) return {};
    return channelLinkBBCode(channelID, item->getName(), true, false);
}

bool ServerView::isServerQueryClientVisible(anyID clientID)
{
    // The cache lives as long as the connection (its end empties it): the
    // next connection may give a cached client id to another client.
    int needed = 0;
    // The live value is preferred and remembered at each successful read. The remembered one
    // serves when the library can no longer tell, and a client never read successfully counts as
    // not visible.
    if (vmxclient_getClientVariableAsInt(m_scHandlerID, clientID, client_needed_serverquery_view_power, &needed) ==
        ERROR_ok) {
        m_queryClientPowers.insert(clientID, needed);
    } else {
        auto it = m_queryClientPowers.constFind(clientID);
        if (it == m_queryClientPowers.constEnd()) return false;
        needed = it.value();
    }
    // Equal power is enough: with a needed power of 75, a view power of 75 shows the client and 74
    // hides it.
    return m_queryClientViewPower >= needed;
}

bool ServerView::announceRecordingClients(uint64 channelID)
{
    if (channelID == 0 || m_pTreeModel == nullptr) return false;
    TreeItem* channel = m_pTreeModel->getChannelItem(channelID);
    if (channel == nullptr) return false;
    bool found = false;
    for (TreeItem* child : channel->children()) {
        // Only clients directly in the channel count, not those in its sub-channels, and the own
        // client's recording is not announced to its user.
        if (child->getType() != Client || child->getID() == m_clientID) continue;
        int recording = 0;
        if (vmxclient_getClientVariableAsInt(m_scHandlerID, static_cast<anyID>(child->getID()), client_is_recording,
                                             &recording) == ERROR_ok &&
            recording != 0) {
            child->setRecordingAnnounced(true);
            found = true;
        }
    }
    // One sound stands for them all: with three clients recording, three items are marked but the
    // notification plays once.
    if (found)
        svSeams().notifications->playNotification(m_scHandlerID, getSoundPackName(), CLIENT_RECORDING_IN_CHANNEL);
    return found;
}

void ServerView::updateChannelFullState(uint64 channelID, TreeItem* item)
{
    if (channelID == 0 || m_pTreeModel == nullptr) return;
    // A channel that is not subscribed, or whose flag cannot be read, keeps the marker it had;
    // nothing below is reached.
    int subscribed = 0;
    if (vmxclient_getChannelVariableAsInt(m_scHandlerID, channelID, channel_flag_are_subscribed, &subscribed) !=
            ERROR_ok ||
        subscribed == 0)
        return;
    if (item == nullptr) item = m_pTreeModel->getChannelItem(channelID);
    if (item == nullptr) return;
    // Starts from not full and lets two limits set the marker: first that of the family, then the
    // channel's own.
    item->setFull(false);
    TreeItem* family = nullptr;
    // family receives the channel whose family limit applies, which may be the item itself or one
    // above it, and stays null if there is none.
    const int familyLimit = m_pTreeModel->getInheritedChannelValue(item, &family);
    if (family != nullptr) {
        int count = 0;
        for (TreeItem* child : family->children()) {
            if (child->getType() == Client)
                ++count;
            else if (child->getType() == Channel)
                count += m_pTreeModel->countFamilyClients(child);
        }
        // Direct clients and those of all sub-channels are added up. With a limit of 10, 4 in the
        // channel and 6 below it make it full; 9 in total do not. A limit of 0 leaves it not full.
        const bool full = familyLimit != 0 && count >= familyLimit;
        family->setFull(full);
        m_pTreeModel->refreshChannel(family);
        for (TreeItem* child : family->children())
            if (child->getType() == Channel) m_pTreeModel->refreshChannelTree(child, full);
    }
    // When the item is itself the family and was just marked full, its own limit has nothing to
    // add.
    if (!item->isFull()) {
        int unlimited = 1;
        if (vmxclient_getChannelVariableAsInt(m_scHandlerID, channelID, channel_flag_maxclients_unlimited,
                                              &unlimited) == ERROR_ok &&
            unlimited == 0) {
            int maxClients = 0;
            if (vmxclient_getChannelVariableAsInt(m_scHandlerID, channelID, channel_maxclients, &maxClients) !=
                ERROR_ok)
                maxClients = 0;
            // With a maximum of 5, the fifth client sets the marker. A failed read left the
            // maximum at 0, which sets none.
            if (maxClients != 0 && item->getClientCount() >= maxClients) item->setFull(true);
        }
    }
    m_pTreeModel->refreshChannel(item);
}

void ServerView::setOwnChannel(anyID clientID, uint64 channelID)
{
    // Moves of other clients are ignored, and channel 0 leaves the last known channel and its path
    // in place.
    if (clientID != m_clientID || channelID == 0) return;
    m_currentChannelID = channelID;
    m_currentChannelPath = m_pTreeModel != nullptr ? m_pTreeModel->getChannelPath(channelID) : QString();
}

QStringList ServerView::getChannelPaths(bool skipSpacers) const
{
    if (m_pTreeModel == nullptr) return {};
    return m_pTreeModel->collectChannelNames(nullptr, QString(), skipSpacers);
}

// ---- PluginServerTab, the tree part

QString ServerView::channelPath(quint64 channelID) const
{
    // Checks that the channel exists first, so an unknown id gives an empty string and the model
    // is not asked for its path.
    if (m_pTreeModel == nullptr || m_pTreeModel->getChannelItem(channelID) == nullptr) return {};
    return m_pTreeModel->getChannelPath(channelID);
}

bool ServerView::isChannelPasswordProtected(quint64 channelID) const
{
    TreeItem* item = m_pTreeModel != nullptr ? m_pTreeModel->getChannelItem(channelID) : nullptr;
    // False is also the answer for a channel the tree does not hold.
    return item != nullptr && item->isPassword();
}

bool ServerView::findClientWhisperFlags(anyID clientID, bool* receivingWhisper, bool* onWhisperList) const
{
    TreeItem* item = m_pTreeModel != nullptr ? m_pTreeModel->getClientItem(clientID) : nullptr;
    // False means the client is not in the tree, and then neither output is written. Either
    // pointer may be null if the caller does not want that flag.
    if (item == nullptr) return false;
    if (receivingWhisper != nullptr) *receivingWhisper = item->isWhispering();
    if (onWhisperList != nullptr) *onWhisperList = item->isOnWhisperList();
    return true;
}

QString ServerView::clientDisplayName(anyID clientID) const
{
    if (m_pTreeModel == nullptr || m_pTreeModel->getClientItem(clientID) == nullptr) return {};
    return m_pTreeModel->getClientDisplayName(clientID);
}
