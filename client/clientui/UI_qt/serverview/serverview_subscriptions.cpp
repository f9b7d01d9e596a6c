// Channel subscriptions: the subscribe mode and its toggle, single, family
// and bulk requests, the remembered set and its cache file, plug-in
// subscribe and mute requests, and the subscribe events of the connection.

#include "serverview.h"

#include <QModelIndex>
#include <QTreeView>

#include <limits>
#include <vector>

#include "bridge/errorcallbacklist.h"
#include "bridge/vmxbindings.h"
#include "foundation/filehelpers.h"
#include "foundation/textformat.h"
#include "foundation/uilog.h"
#include "pluginforward.h"
#include "pluginsupport.h"
#include "seams/serverviewseams.h"
#include "serverviewsupport.h"
#include "subscriptioncache.h"
#include "tree/treeitem.h"
#include "tree/treemodel.h"
#include "tree/treeview.h"

namespace {
// Two library errors that get special treatment: the first is not logged when subscribing to all
// channels, the second has its message emptied in subscriptionAnswer().
constexpr unsigned int kErrorNotConnected = 0x0702;
constexpr unsigned int kErrorInvalidChannelID = 0x0300;
// Servers up to this build take one channel per subscribe request.
constexpr quint64 kLastSingleChannelSubscribeBuild = 14604;

// A 0-terminated id array as the library's subscribe requests take it.
std::vector<uint64> terminated(const QList<uint64>& ids) {
    // The ids 5 and 9 become 5, 9, 0, and an empty list becomes a lone 0. Callers keep the result
    // in a local variable, because the pointer from data() is valid only as long as the vector
    // lives.
    std::vector<uint64> out(ids.cbegin(), ids.cend());
    out.push_back(0);
    return out;
}

// The build compared unsigned, an unknown build (-1) counting as the largest.
quint64 serverBuild(uint64 scHandlerID) { return static_cast<quint64>(getServerBuildNumber(scHandlerID)); }
}  // namespace

// Built anew at each call from the current identifiers, so it must be called while m_serverUID
// still names the server, that is before the reset after a disconnect empties it.
SubscriptionCache ServerView::subscriptionCache() const {
    // A server that names no identifier shares the folder of all such servers.
    return SubscriptionCache(cacheFilePath(m_serverUID, QString()), m_ownUID);
}

// Registers subscriptionAnswer() as the receiver of one request's result and returns the code to
// send along with it. Requests sent one by one each register their own.
QString ServerView::registerSubscriptionAnswer() {
    return m_pErrorCallbackList->add(VMXBindings::bind(this, &ServerView::subscriptionAnswer), false, this);
}

// The item of an open context menu goes before the selection. Anything other than a channel gives
// null, which the request methods take as nothing to do.
TreeItem* ServerView::contextChannelItem() const {
    TreeItem* item = m_pContextItem ? m_pContextItem : getSelectedTreeItem();
    return item && item->getType() == Channel ? item : nullptr;
}

// Does nothing if the own client is not in the tree. EnsureVisible scrolls only as far as needed,
// so the view stays put if the client can already be seen.
void ServerView::scrollToOwnClient() {
    if (!m_pTreeModel || !m_pTreeView) return;
    TreeItem* own = m_pTreeModel->getClientItem(m_clientID);
    if (!own) return;
    const QModelIndex index = m_pTreeModel->indexOf(own);
    if (index.isValid()) m_pTreeView->scrollTo(index, QAbstractItemView::EnsureVisible);
}

// ---- the mode

void ServerView::toggleSubscribeMode() {
    // Mode 0 subscribes to all channels, mode 1 to the remembered set. The old value is kept for a
    // switch that has to wait, which needs to know what the tab was last asked for.
    const quint32 previous = m_subscribeMode;
    m_subscribeMode = m_subscribeMode == 0 ? 1 : 0;
    // Stored whatever the connection status. While disconnected this is all that happens, and no
    // request is sent.
    ServerViewSeams::current().mainWindow->storeSubscribeMode(m_serverUID, getServerName(), static_cast<int>(m_subscribeMode));
    if (m_connectStatus != STATUS_DISCONNECTED) {
        if (m_subscribeOperation != 0) {
            // Refused here with the mode unchanged, the switch was lost while
            // its callers went on: the subscriptions window stores a chosen
            // mode before it asks the tab and drops a removed server's entry
            // after it, and a "Current" server removed while connected sends
            // its unsubscribe-all first, so its tab was refused every time
            // and stayed unsubscribed from everything, its mode apart from
            // the stored one. The switch waits for the running request's
            // answer instead.
            if (!m_subscribeSwitchWaiting) m_subscribeModeRequested = previous;
            // Only the first waiting toggle records the old mode. Going from 0 to 1 during a
            // request records 0; toggling back to 0 leaves that record alone, so
            // runWaitingSubscribeSwitch() finds both equal and sends nothing.
            m_subscribeSwitchWaiting = true;
            svlog::info(m_scHandlerID, "Subscription still in progress, switching when it is done");
        } else {
            m_subscribeSwitchWaiting = false;
            sendSubscribeModeRequests();
        }
    }
    ServerViewSeams::current().mainWindow->updateSubscribeModeAction();
}

// Mode 0 must save the remembered set before it subscribes to all, since the events that follow
// add each channel to m_subscribedChannels. The save is forced because the mode is already 0 here
// and an unforced one writes only in mode 1. Mode 1 unsubscribes from everything and then restores
// the set from the file.
void ServerView::sendSubscribeModeRequests() {
    m_subscribeModeRequested = m_subscribeMode;
    if (m_subscribeMode == 0) {
        saveSubscriptions(true);
        onSubscribeAllChannelRequest();
    } else {
        onUnsubscribeAllChannelRequest(true);
    }
}

// Called wherever a request may have ended: from subscriptionAnswer() and from both finished
// handlers. If another operation is still running the switch goes on waiting for the next call.
void ServerView::runWaitingSubscribeSwitch() {
    if (!m_subscribeSwitchWaiting || m_subscribeOperation != 0 || m_connectStatus == STATUS_DISCONNECTED) return;
    m_subscribeSwitchWaiting = false;
    // Switched there and back meanwhile: the tab is as its last requests left it.
    if (m_subscribeMode != m_subscribeModeRequested) sendSubscribeModeRequests();
}

// ---- the remembered set

bool ServerView::restoreSubscribedChannels() {
    // Returns true if requests were made, so that their finish event will apply the expand states;
    // after false the caller has to do that itself. A restore runs only in mode 1 and with no
    // other operation under way.
    if (m_subscribeOperation != 0 || m_subscribeMode != 1) {
        svlog::info(m_scHandlerID, "Failed to autosubscribe, invalid state");
        return false;
    }
    QSet<quint64> stored;
    switch (subscriptionCache().read(stored)) {
    case SubscriptionCache::ReadResult::Missing:
        // Nothing was stored yet for this server and identity, which is ordinary and not logged,
        // unlike a file that cannot be opened.
        return false;
    case SubscriptionCache::ReadResult::OpenFailed:
        svlog::warning(m_scHandlerID, "Failed to open subscribed cache file for reading");
        return false;
    case SubscriptionCache::ReadResult::Ok:
        break;
    }
    QSet<uint64> cached;
    for (quint64 id : stored) cached.insert(static_cast<uint64>(id));
    // The own channel is subscribed anyway.
    if (cached.remove(m_currentChannelID)) m_subscribedChannels.insert(m_currentChannelID);
    // If the file held only the own channel there is nothing left to ask for.
    if (cached.isEmpty()) return false;

    QList<uint64> ids(cached.cbegin(), cached.cend());
    // A QSet has no defined order; sorting makes the requests go out by ascending id.
    std::sort(ids.begin(), ids.end());
    QList<QList<uint64>> requests;
    // For the ids 3, 7 and 9 a server of build 14604 gets three requests, one of build 14605 a
    // single one with all three. An unknown build counts as new.
    if (serverBuild(m_scHandlerID) <= kLastSingleChannelSubscribeBuild) {
        for (uint64 id : ids) requests.append(QList<uint64>{id});
    } else {
        requests.append(ids);
    }
    // One request that goes out is enough to set the operation to 2, the mark of a restore. Under
    // it onChannelSubscribe() expands the channels one by one, and the finish handler does not
    // expand the whole tree as it does after operation 1.
    for (const QList<uint64>& request : requests) {
        const QString returnCode = registerSubscriptionAnswer();
        const std::vector<uint64> array = terminated(request);
        if (vmxclient_requestChannelSubscribe(m_scHandlerID, array.data(), returnCode.toUtf8().constData()) != ERROR_ok)
            svlog::warning(m_scHandlerID, "Error autosubscribing channels");
        else
            m_subscribeOperation = 2;
    }
    return true;
}

// An unforced save writes only if the set is known to be complete: in mode 1, after the
// post-connect work, and with no restore pending. Otherwise a partly filled set would replace the
// stored one. Force skips these checks.
void ServerView::saveSubscriptions(bool force) {
    if (!force && !(m_subscribeMode == 1 && m_postConnectDone && !m_postConnectRestorePending)) return;
    const SubscriptionCache cache = subscriptionCache();
    // Only a warning: the set is still written, under the name used without the own identifier.
    if (cache.usesOldName())
        svlog::warning(m_scHandlerID, "Own client UID unknown when saving subscribed channels");
    QSet<quint64> ids;
    for (uint64 id : m_subscribedChannels) ids.insert(id);
    if (cache.write(ids) != SubscriptionCache::WriteResult::Ok)
        svlog::warning(m_scHandlerID, "Failed to open subscribed cache file for writing");
    // A forced save comes before subscribing to all channels, whose finish expands the whole tree,
    // so the user's expand states have to be kept now.
    if (force && m_pTreeModel) m_pTreeModel->saveExpandStates();
}

// ---- requests of the user

void ServerView::requestOneChannel(bool subscribe) {
    TreeItem* channel = contextChannelItem();
    if (!channel) return;
    // Operation 0 makes the event handlers treat each channel singly: a subscribed one is
    // expanded, an unsubscribed one leaves the remembered set at once.
    m_subscribeOperation = 0;
    const QString returnCode = registerSubscriptionAnswer();
    const std::vector<uint64> array = terminated(QList<uint64>{channel->getID()});
    const unsigned int error =
        subscribe ? vmxclient_requestChannelSubscribe(m_scHandlerID, array.data(), returnCode.toUtf8().constData())
                  : vmxclient_requestChannelUnsubscribe(m_scHandlerID, array.data(), returnCode.toUtf8().constData());
    if (error != ERROR_ok)
        svlog::error(m_scHandlerID, subscribe ? "Error requesting channel subscribe" : "Error requesting channel unsubscribe");
}

void ServerView::onSubscribeChannelRequest() { requestOneChannel(true); }
void ServerView::onUnsubscribeChannelRequest() { requestOneChannel(false); }

void ServerView::onSubscribeAllChannelRequest() {
    if (!m_pTreeModel) return;
    // The own channel is left out of the comparison, hence the minus one: with 10 channels, a
    // count of 9 means all are subscribed. The view is then just expanded and the operation left
    // alone, since no answer would come to reset it.
    const int subscribed = m_pTreeModel->countChannelsWithFlag(m_currentChannelID);
    if (subscribed == m_pTreeModel->getChannelCount() - 1) {
        if (m_pTreeView) m_pTreeView->expandAll();
        return;
    }
    // Set ahead of the request, so that its events are handled as one bulk change and the tree is
    // expanded once at the end.
    m_subscribeOperation = 1;
    const QString returnCode = registerSubscriptionAnswer();
    const unsigned int error = vmxclient_requestChannelSubscribeAll(m_scHandlerID, returnCode.toUtf8().constData());
    // Losing the connection between the click and the request is no error worth a log line.
    if (error != ERROR_ok && error != kErrorNotConnected)
        svlog::error(m_scHandlerID, "Error requesting subscribe all channels");
}

void ServerView::onUnsubscribeAllChannelRequest() { onUnsubscribeAllChannelRequest(false); }

// With restoreAfterwards set, the remembered channels are subscribed again once everything else is
// gone; this is how the switch to mode 1 works. Without it the tab stays unsubscribed.
void ServerView::onUnsubscribeAllChannelRequest(bool restoreAfterwards) {
    m_subscribedChannels.remove(m_currentChannelID);
    if (m_pTreeModel && m_pTreeModel->countChannelsWithFlag(m_currentChannelID) > 0) {
        m_subscribeOperation = 1;
        const QString returnCode = registerSubscriptionAnswer();
        if (vmxclient_requestChannelUnsubscribeAll(m_scHandlerID, returnCode.toUtf8().constData()) != ERROR_ok)
            svlog::error(m_scHandlerID, "Error requesting channel all unsubscribe");
        // Read by onChannelUnsubscribeFinished(), which starts the restore. It is assigned in both
        // cases, so a plain unsubscribe-all also drops a mark left from before.
        m_refreshExpandOnSubscribeFinish = restoreAfterwards;
        return;
    }
    // With no other channel subscribed no request goes out and no finish event follows, so the
    // restore starts right here. If it has nothing to ask for either, the expand states are
    // applied at once.
    if (restoreAfterwards && !restoreSubscribedChannels() && m_pTreeModel) {
        m_pTreeModel->applyPendingExpandStates();
        m_pTreeModel->refreshExpandState();
    }
}

void ServerView::onSubscribeChannelFamilyRequest() {
    TreeItem* channel = contextChannelItem();
    if (!channel) return;
    // A family request is handled channel by channel, like a single one, and not as a bulk
    // operation.
    m_subscribeOperation = 0;
    subscribeToSubchannels(channel, true);
}

void ServerView::onUnsubscribeChannelFamilyRequest() {
    TreeItem* channel = contextChannelItem();
    if (!channel) return;
    m_subscribeOperation = 0;
    subscribeToSubchannels(channel, false);
}

// Asks only for the channels whose state differs from the wanted one. If 3 is subscribed and 4 and
// 5 are not, subscribing requests 4 and 5, unsubscribing only 3.
void ServerView::subscribeToSubchannels(TreeItem* channel, bool subscribe) {
    if (!channel || channel->getType() != Channel) {
        uilog::assertion(QStringLiteral("channel && channel->getType() == Channel"));
        return;
    }
    QList<uint64> family;
    m_pTreeModel->collectSubChannels(channel, family);
    QList<uint64> change;
    for (uint64 id : family) {
        int flag = 0;
        if (vmxclient_getChannelVariableAsInt(m_scHandlerID, id, channel_flag_are_subscribed, &flag) != ERROR_ok) {
            // Its state is unknown: asking for it could only earn an error line.
            svlog::error(m_scHandlerID, "Error getting channel subscribe state in subscribeToSubchannels");
            continue;
        }
        if ((flag != 0) != subscribe) change.append(id);
    }
    const char* failure = subscribe ? "Error requesting channel family subscribe" : "Error requesting channel family unsubscribe";
    // Registers a new answer at each call, because an older server gets one call per channel and
    // each of those has its own result.
    auto send = [&](const QList<uint64>& ids) {
        const QString returnCode = registerSubscriptionAnswer();
        const std::vector<uint64> array = terminated(ids);
        const unsigned int error =
            subscribe ? vmxclient_requestChannelSubscribe(m_scHandlerID, array.data(), returnCode.toUtf8().constData())
                      : vmxclient_requestChannelUnsubscribe(m_scHandlerID, array.data(), returnCode.toUtf8().constData());
        if (error != ERROR_ok) svlog::error(m_scHandlerID, failure);
    };
    if (serverBuild(m_scHandlerID) <= kLastSingleChannelSubscribeBuild) {
        for (uint64 id : change) send(QList<uint64>{id});
    } else {
        send(change);
    }
}

void ServerView::subscriptionAnswer(const ECBData& data) {
    // Must be 0 before the last line: runWaitingSubscribeSwitch() does nothing while an operation
    // is running.
    m_subscribeOperation = 0;
    // A remembered channel that no longer exists is not worth a message.
    if (data.error == kErrorInvalidChannelID) data.errorMessage.clear();
    // A restore that failed may bring no finish event, which would otherwise do the scrolling, so
    // the own client is brought into view here.
    if (m_postConnectRestorePending && data.error != ERROR_ok) scrollToOwnClient();
    // From here on saveSubscriptions() may write without force again, provided the post-connect
    // work is done.
    m_postConnectRestorePending = false;
    runWaitingSubscribeSwitch();
}

// ---- plug-in requests, possibly from other threads

void ServerView::requestSubscribeChannels(bool all, bool subscribe, const QList<quint64>& channelIDs,
                                          const QString& returnCode) {
    // Only copies and a queued signal: the work happens on the UI thread.
    emit pluginSubscribeChannelRequestSignal(all, subscribe, ChannelsList(channelIDs.cbegin(), channelIDs.cend()),
                                             QString(returnCode));
}

void ServerView::requestMuteClients(bool mute, const QList<anyID>& clientIDs) {
    emit pluginRequestMuteClientsSignal(mute, ClientsList(clientIDs));
}

void ServerView::onPluginSubscribeChannelRequest(bool all, bool subscribe, const ChannelsList& channels,
                                                 const QString& pluginReturnCode) {
    m_subscribeOperation = 0;
    // The library is given a return code of the client's own, with the plug-in's code bound to the
    // callback. onPluginRequestAnswer() thus sees the result first and can pass it on under the
    // code the plug-in knows.
    const QString returnCode = m_pErrorCallbackList->add(
        VMXBindings::bind(this, &ServerView::onPluginRequestAnswer, pluginReturnCode), true, this);
    const QByteArray rc = returnCode.toUtf8();
    // The plug-in hears of failures through the answer; the call's own result is not its business.
    if (!all) {
        const std::vector<uint64> array = terminated(channels);
        if (subscribe)
            vmxclient_requestChannelSubscribe(m_scHandlerID, array.data(), rc.constData());
        else
            vmxclient_requestChannelUnsubscribe(m_scHandlerID, array.data(), rc.constData());
    } else if (subscribe) {
        vmxclient_requestChannelSubscribeAll(m_scHandlerID, rc.constData());
    } else {
        m_subscribedChannels.remove(m_currentChannelID);
        vmxclient_requestChannelUnsubscribeAll(m_scHandlerID, rc.constData());
    }
}

// Passes the result of a plug-in's request back to that plug-in, if its return code names one that
// is loaded and exports the error event.
void ServerView::onPluginRequestAnswer(const ECBData& data, const QString& pluginReturnCode) {
    m_subscribeOperation = 0;
    // The code must begin with the plug-in prefix and have exactly three parts between colons; the
    // middle one is the registered id. From a:b:c that is b. An empty or foreign code ends here
    // with the message left as it is.
    const QStringList parts = pluginReturnCode.split(QLatin1Char(':'));
    if (!pluginReturnCode.startsWith(pluginReturnCodePrefix()) || parts.size() != 3 || !g_pluginSupport) return;
    PluginInfo* plugin = g_pluginSupport->findPluginByRegisteredID(parts.at(1));
    if (!plugin || !plugin->isCallable(PluginExport_onServerErrorEvent)) return;
    // Both arrays are named so that the pointers given to the plug-in stay valid during the call.
    const QByteArray message = data.errorMessage.toUtf8();
    const QByteArray code = pluginReturnCode.toUtf8();
    // A nonzero return says the plug-in has dealt with the error, so the message is emptied, as
    // subscriptionAnswer() does for a channel that is gone.
    if (plugin->exportAt<PluginExport_onServerErrorEvent>()(m_scHandlerID, message.constData(), data.error,
                                                             code.constData(), "") != 0)
        data.errorMessage.clear();
}

// Client ids hold only for one connection, so the mute is stored by nickname and unique
// identifier. A client for which either is missing or empty is skipped, and the rest of the list
// still goes through.
void ServerView::onPluginRequestMuteClients(bool mute, const ClientsList& clients) {
    for (anyID clientID : clients) {
        char* nickname = nullptr;
        char* uid = nullptr;
        QString name, unique;
        // The string belongs to the caller only if the call succeeds, so it is copied and freed
        // inside this branch.
        if (vmxclient_getClientVariableAsString(m_scHandlerID, clientID, client_nickname, &nickname) == ERROR_ok) {
            name = QString::fromUtf8(nickname);
            vmxclient_freeMemory(nickname);
        }
        if (vmxclient_getClientVariableAsString(m_scHandlerID, clientID, client_unique_identifier, &uid) == ERROR_ok) {
            unique = QString::fromUtf8(uid);
            vmxclient_freeMemory(uid);
        }
        if (!name.isEmpty() && !unique.isEmpty()) ServerViewSeams::current().identities->setAutomute(name, unique, mute);
    }
}

// ---- events of the connection

void ServerView::onChannelSubscribe(uint64 channelID) {
    // During subscribe-all, operation 1, this is skipped for each channel, as the finish handler
    // expands everything in one go. The channel's info is requested again only if it is the one in
    // the context menu or selected.
    if ((m_subscribeOperation == 0 || m_subscribeOperation == 2) && m_pTreeModel && m_pTreeView) {
        m_pTreeView->expand(m_pTreeModel->getIndex(channelID));
        TreeItem* item = m_pContextItem ? m_pContextItem : getSelectedTreeItem();
        if (item && item->getType() == Channel && item->getID() == channelID) onChannelInfoUpdateRequest(channelID);
    }
    m_subscribedChannels.insert(channelID);
    // Collected here and refreshed by the finished handler after the whole burst, not at each
    // event.
    m_subscribeEventChannels.append(channelID);
    forwardToPlugins<PluginExport_onChannelSubscribeEvent>(m_scHandlerID, channelID);
}

void ServerView::onChannelUnsubscribe(uint64 channelID) {
    // During unsubscribe-all the id stays in the remembered set, which
    // onChannelUnsubscribeFinished() then clears as a whole.
    if (m_subscribeOperation == 0) {
        TreeItem* item = m_pContextItem ? m_pContextItem : getSelectedTreeItem();
        if (item && item->getType() == Channel && item->getID() == channelID) onChannelInfoUpdateRequest(channelID);
        m_subscribedChannels.remove(channelID);
    }
    if (m_pTreeModel) {
        // Clients in a channel no longer subscribed are out of sight. Each is reported as moved to
        // channel 0 with LEAVE_VISIBILITY, and its info request is forgotten so that it can be
        // made again if the client reappears.
        const QList<anyID> removed = m_pTreeModel->removeClientsOfChannel(channelID);
        for (auto it = removed.crbegin(); it != removed.crend(); ++it) {
            m_requestedClientInfos.remove(*it);
            emit clientMoved(m_scHandlerID, *it, 0, LEAVE_VISIBILITY, QString());
            ServerViewSeams::current().notifications->removeClientSpeechName(m_scHandlerID, *it);
        }
        if (TreeItem* channel = m_pTreeModel->getChannelItem(channelID)) channel->setFull(false);
    }
    m_subscribeEventChannels.append(channelID);
    forwardToPlugins<PluginExport_onChannelUnsubscribeEvent>(m_scHandlerID, channelID);
}

void ServerView::onChannelSubscribeFinished() {
    // The end of subscribe-all. The own channel is added by hand, as it is subscribed anyway and
    // need not have had an event in this burst.
    if (m_subscribeOperation == 1) {
        if (m_pTreeModel) m_pTreeModel->setAllChannelsExpanded(true);
        if (m_pTreeView) m_pTreeView->expandAll();
        m_subscribeOperation = 0;
        m_subscribedChannels.insert(m_currentChannelID);
    }
    // Taking the ids out as they are refreshed leaves the list empty for the next burst.
    while (!m_subscribeEventChannels.isEmpty()) {
        const uint64 id = m_subscribeEventChannels.takeFirst();
        if (m_pTreeModel) m_pTreeModel->refreshChannelByID(id);
    }
    forwardToPlugins<PluginExport_onChannelSubscribeFinishedEvent>(m_scHandlerID);
    // Still set if an unsubscribe-all was followed by a restore: the channels are back only now,
    // so the saved expand states can be applied.
    if (m_refreshExpandOnSubscribeFinish) {
        if (m_pTreeModel) {
            m_pTreeModel->applyPendingExpandStates();
            m_pTreeModel->refreshExpandState();
        }
        m_refreshExpandOnSubscribeFinish = false;
    }
    // A restore keeps its mark through the steps above and gives it up here, as the waiting switch
    // below needs an idle state.
    if (m_subscribeOperation == 2) m_subscribeOperation = 0;
    if (m_postConnectRestorePending) {
        scrollToOwnClient();
        m_postConnectRestorePending = false;
    }
    // Comes last because it may start a new operation and set the very flags this method has just
    // cleared.
    runWaitingSubscribeSwitch();
}

void ServerView::onChannelUnsubscribeFinished() {
    // The operation has to be 0 before the restore below, which refuses to run during another one.
    // Clearing the set loses nothing for it, since it reads the ids from the cache file.
    if (m_subscribeOperation == 1) {
        m_subscribeOperation = 0;
        m_subscribedChannels.clear();
    }
    while (!m_subscribeEventChannels.isEmpty()) {
        const uint64 id = m_subscribeEventChannels.takeFirst();
        if (m_pTreeModel) m_pTreeModel->refreshChannelByID(id);
    }
    forwardToPlugins<PluginExport_onChannelUnsubscribeFinishedEvent>(m_scHandlerID);
    if (m_refreshExpandOnSubscribeFinish) {
        // The subscribe burst of the restore applies the expand states.
        if (restoreSubscribedChannels()) return;
        // No restore was started, so no subscribe burst will follow: the expand states are applied
        // here and the mark is dropped.
        if (m_pTreeModel) {
            m_pTreeModel->applyPendingExpandStates();
            m_pTreeModel->refreshExpandState();
        }
        m_refreshExpandOnSubscribeFinish = false;
    }
    // Not reached after a restore has begun: a waiting switch is then taken up when the restore's
    // own answer or finish event arrives.
    runWaitingSubscribeSwitch();
}
