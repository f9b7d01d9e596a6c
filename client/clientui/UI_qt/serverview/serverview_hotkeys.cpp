// The tab's part in the hotkey dispatch.

#include "serverview.h"

#include <QPointer>
#include <QTimer>

#include <functional>

#include "bridge/errorcallbacklist.h"
#include "seams/svhotkeys.h"
#include "seams/svpermissions.h"
#include "seams/svservertabs.h"
#include "serverviewsupport.h"
#include "treeitem.h"
#include "treemodel.h"
#include "treeview.h"

bool ServerView::holdsHotkeyAction(const Action* action, quint64 serial) const {
    return m_pHotkeySet != nullptr && m_pHotkeySet->holdsAction(action, serial);
}

void ServerView::deactivateInputDelayed() {
    if (!pushToTalkReleaseDelayed()) {
        setInputDeactivated(true);
        return;
    }
    // One timer, started again at each release: the input closes one delay
    // after the last release, never in the middle of a later burst. A press
    // again within the delay keeps the microphone open, and so does a
    // whisper started within it: the whisper switched the input on and
    // switches it off itself when it ends.
    m_pushToTalkReleaseTimer.start(pushToTalkReleaseDelayMs(), this);
}

// The library holds the own client's state; the view keeps no copy that
// could lag behind a change made elsewhere (the tray, a plug-in).
anyID ServerView::getOwnClientID() const {
    anyID own = 0;
    if (vmxclient_getClientID(m_scHandlerID, &own) != ERROR_ok) return 0;
    return own;
}

// True only when the variable reads 1. A disconnected tab keeps its own
// flags in the library (muting all tabs mutes it too, and the mute buttons
// read it back), so it is asked like any other.
bool ServerView::ownFlag(int variable, const QString& failure, bool withCode) const {
    int value = 0;
    if (const unsigned int e =
            vmxclient_getClientSelfVariableAsInt(m_scHandlerID, static_cast<uint64>(variable), &value);
        e != ERROR_ok) {
        svlog::error(m_scHandlerID, withCode ? failure + QString::number(e) : failure);
        return false;
    }
    return value == 1;
}

bool ServerView::isInputMuted() const {
    return ownFlag(client_input_muted, QStringLiteral("Error querying input muted status"), false);
}

bool ServerView::isOutputMuted() const {
    return ownFlag(client_output_muted, QStringLiteral("Error querying output muted status: "), true);
}

// ---- what the window's dispatch, privilege-key prompt and search bar ask

void ServerView::renameOwnClient(const QString& nickname) {
    if (m_pTreeModel != nullptr) m_pTreeModel->renameOwnClient(nickname);
}

void ServerView::refreshOwnClient() {
    if (m_pTreeModel != nullptr && m_clientID != 0) m_pTreeModel->refreshClientByID(m_clientID);
}

QString ServerView::registerAnswerCallback() {
    if (m_pErrorCallbackList == nullptr) return {};
    // Success is answered too: the user learns that the key was accepted.
    return m_pErrorCallbackList->add([this](const ECBData& data) { handlePrivilegeKeyResult(data); }, true, this);
}

void ServerView::loadInfoFrameStyle(const QString& name) {
    if (m_pInfoFrame != nullptr) m_pInfoFrame->loadStyle(name);
}

QList<ServerViewBase::ChannelEntry> ServerView::channelsInTreeOrder() const {
    QList<ChannelEntry> channels;
    const TreeItem* server = getServerItem();
    if (server == nullptr) return channels;
    // Pre-order: each channel followed by its sub-channels, siblings in
    // the tree's order.
    std::function<void(const TreeItem*)> walk = [&](const TreeItem* parent) {
        for (const TreeItem* child : parent->children()) {
            if (child == nullptr || child->getType() != Channel) continue;
            ChannelEntry entry;
            entry.id = child->getID();
            entry.parentID = parent->getType() == Channel ? parent->getID() : 0;
            entry.passwordProtected = child->isPassword();
            entry.full = child->isFull();
            channels.append(entry);
            walk(child);
        }
    };
    walk(server);
    return channels;
}

int ServerView::getNeededPermission(const QString& name) const {
    return m_pPermissionsManager != nullptr ? m_pPermissionsManager->getNeededPermission(name) : 0;
}

void ServerView::setTreeSearchActive(bool active) {
    if (m_pTreeView != nullptr) m_pTreeView->m_searchBarActive = active;
}

void ServerView::searchItemByName(const QString& text, QTextDocument::FindFlags flags, bool sameText, bool allTabs,
                                  bool& found) {
    found = false;
    if (m_pTreeView != nullptr) m_pTreeView->onSearchItemByName(text, flags, sameText, allTabs, found);
}

bool ServerView::isOwnClientWhispering() const {
    const TreeItem* own = m_pTreeModel != nullptr && m_clientID != 0 ? m_pTreeModel->getClientItem(m_clientID) : nullptr;
    return own != nullptr && own->isWhispering();
}
