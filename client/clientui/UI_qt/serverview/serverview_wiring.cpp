// The view's subscription to its connection's events: the 93 JumpPad
// signals connected, queued, to the slots of the same names, in the order of
// the bridge's table; and the slots that only pass an event on.

#include "serverview.h"

#include <QMainWindow>
#include <QStatusBar>

#include "evtconverter.h"
#include "jumppad.h"
#include "seams/serverviewseams.h"

void ServerView::connectEventConverter()
{
    JumpPad* pad = EvtConverter::getJumpPad(m_scHandlerID);
    if (pad == nullptr) return;
    // Library threads emit; every slot runs on the UI thread after the
    // callback returned, with its arguments copied into the event.
#define VMX_SERVERVIEW_CONNECT(index, Name, table, slot, work, params) \
    connect(pad, &JumpPad::on##Name, this, &ServerView::on##Name, Qt::QueuedConnection);
    VMX_JUMPPAD_SIGNALS(VMX_SERVERVIEW_CONNECT)
#undef VMX_SERVERVIEW_CONNECT
}

// ---- pass-through

void ServerView::onChannelGroupClientList(uint64 channelID, uint64 clientDatabaseID, uint64 channelGroupID)
{
    emit channelGroupClientList(channelID, clientDatabaseID, channelGroupID);
}

void ServerView::onChannelGroupClientListFinished() {}

void ServerView::onPrivilegeKeyAdd(const QString& privilegeKey) { emit tokenAdd(privilegeKey); }

void ServerView::onPrivilegeKeyList(const QString& privilegeKey, int privilegeKeyType, uint64 privilegeKeyID,
                                    uint64 privilegeKeyID2, uint64 privilegeKeyCreated,
                                    const QString& privilegeKeyDescription)
{
    emit tokenList(privilegeKey, privilegeKeyType, privilegeKeyID, privilegeKeyID2, privilegeKeyCreated,
                   privilegeKeyDescription);
}

void ServerView::onPrivilegeKeyListFinished() { emit tokenListFinished(); }

void ServerView::onClientDatabaseList(uint64 clientDatabaseID, const QString& clientUniqueID,
                                      const QString& clientNickName, uint64 clientCreated, uint64 clientLastConnected,
                                      uint64 clientTotalConnections, const QString& clientDescription,
                                      const QString& clientLastIP)
{
    emit clientDatabaseList(clientDatabaseID, clientUniqueID, clientNickName, clientCreated, clientLastConnected,
                            clientTotalConnections, clientDescription, clientLastIP);
}

void ServerView::onClientDatabaseListFinished() { emit clientDatabaseListFinished(); }

void ServerView::onClientFindDB(uint64 clientDatabaseID, const QString& clientUniqueID, const QString& clientNickName,
                                uint64 clientLastConnected, uint64 clientTotalConnections, const QString& clientLastIP)
{
    emit clientFindDB(clientDatabaseID, clientUniqueID, clientNickName, clientLastConnected, clientTotalConnections,
                      clientLastIP);
}

void ServerView::onClientFindDBFinished() { emit clientFindDBFinished(); }

void ServerView::onClientDebugPacket(int, const QString&) {}

// ---- single calls

void ServerView::onIgnoredWhisper(anyID clientID)
{
    ServerViewSeams::current().fillStandIns();
    ServerViewSeams::current().whisper->onWhisperReceived(m_scHandlerID, clientID);
}

void ServerView::onTempPasswords()
{
    ServerViewSeams::current().fillStandIns();
    ServerViewSeams::current().adminDialogs->showTempPasswords(this);
}

void ServerView::onDeleteAvatar()
{
    ServerViewSeams::current().fillStandIns();
    // Removes the own avatar on the server; the local copy goes when the
    // server reports the emptied announcement.
    ServerViewSeams::current().toolWindows->haltAvatarTransfer(m_scHandlerID, m_clientID);
}

void ServerView::onSound3DWidgetClose() { m_pSound3DWidget = nullptr; }

void ServerView::onContextMenuHide()
{
    // The menu's entries show their status tips in the main window's status
    // bar; what they left there goes with the menu. A window without a
    // status bar gets none made for it.
    auto* window = qobject_cast<QMainWindow*>(m_pMainWindow);
    if (window == nullptr) return;
    if (auto* bar = window->findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly)) bar->clearMessage();
}

void ServerView::onOverwolfStartStop()
{
    ServerViewSeams::current().fillStandIns();
    ServerViewSeams::current().toolWindows->updateOwnBadges(m_scHandlerID, m_clientID);
}
