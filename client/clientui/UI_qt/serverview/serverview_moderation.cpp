// Requests about other clients: kick, poke, ban, complaint and granting the
// next requested talk power. Every reason is asked through the prompt seam;
// once a question returns, the client is known by its id only, because the
// server may have removed its item while the question was open.

#include "serverview.h"

#include <map>

#include "errorcallbacklist.h"
#include "foundation/bbcodetext.h"
#include "foundation/textformat.h"
#include "foundation/uilog.h"
#include "serverviewsupport.h"
#include "serverviewtreesupport.h"
#include "treeitem.h"
#include "treemodel.h"

namespace {
// From this server build on a ban goes by unique identifier; below it by
// client id, and a client out of view gets a ban rule.
constexpr quint64 kFirstBuildBanningByUid = 1323420821;

bool banByUid(uint64 scHandlerID)
{
    // An unknown build (-1) counts as the largest.
    return static_cast<quint64>(getServerBuildNumber(scHandlerID)) >= kFirstBuildBanningByUid;
}

// A poke of the user was delivered.
constexpr int kNotifyOtherSentPoke = 0xA007;

QByteArray utf8(const QString& text) { return text.toUtf8(); }
}  // namespace

// ---- target and reasons

TreeItem* ServerView::moderationTarget(TreeItem* item, anyID clientID) const
{
    TreeItem* target = item;
    if (target == nullptr && clientID != 0 && m_pTreeModel != nullptr) target = m_pTreeModel->getClientItem(clientID);
    if (target == nullptr && clientID == 0) target = getSelectedTreeItem();
    if (target == nullptr || target->getType() != Client) return nullptr;
    return target;
}

// The question runs the event loop: the client may leave meanwhile and the
// server may give its id to someone who joins. A request by id would then
// kick or poke that newcomer; it goes only while the same identity holds it
// (a client whose identity was not known before, one out of view, is asked
// for by id as before).
QString ServerView::uniqueIdOfClient(anyID clientID) const
{
    const TreeItem* item = m_pTreeModel != nullptr ? m_pTreeModel->getClientItem(clientID) : nullptr;
    return item != nullptr ? item->getUniqueIdentifier() : QString();
}

bool ServerView::clientStillHeldBy(anyID clientID, const QString& uniqueID) const
{
    const TreeItem* item = m_pTreeModel != nullptr ? m_pTreeModel->getClientItem(clientID) : nullptr;
    return item != nullptr && item->getUniqueIdentifier() == uniqueID;
}

bool ServerView::askReason(const QString& key, const QString& title, const QString& label, int maxLength,
                           const QString& icon, bool allowEmpty, QString* reason, const QString& initial)
{
    SvPromptRequest request;
    request.key = key;
    request.kind = SvPromptRequest::TextInput;
    request.title = title;
    request.text = label;
    request.maxLength = maxLength;
    request.icon = icon;
    request.allowEmpty = allowEmpty;
    request.initialText = initial;
    const SvPromptAnswer answer = svSeams().prompts->ask(this, request);
    if (!answer.accepted()) return false;
    *reason = answer.text.trimmed();
    return true;
}

// ---- kick

void ServerView::onKickClientFromChannelRequest() { onKickClientFromChannelRequest(nullptr, false); }
void ServerView::onKickClientFromChannelRequest(TreeItem* item) { onKickClientFromChannelRequest(item, false); }

void ServerView::onKickClientFromChannelRequest(TreeItem* item, bool noMessage)
{
    const TreeItem* target = moderationTarget(item);
    if (target == nullptr) return;
    const anyID clientID = static_cast<anyID>(target->getID() & 0xFFFF);
    const QString uid = target->getUniqueIdentifier();
    QString message;
    if (!noMessage && !askReason(QStringLiteral("kickFromChannelReason"), tr("Kick from Channel"),
                                 tr("Kick Message:"), 80, QStringLiteral("16x16_kick_from_channel.png"), true,
                                 &message))
        return;
    if (!uid.isEmpty() && !clientStillHeldBy(clientID, uid)) return;
    if (vmxclient_requestClientKickFromChannel(m_scHandlerID, clientID, utf8(message).constData(), nullptr) != 0)
        svlog::warning(m_scHandlerID, "Error kicking client from channel");
}

void ServerView::onKickClientFromServerRequest() { onKickClientFromServerRequest(nullptr, false); }
void ServerView::onKickClientFromServerRequest(TreeItem* item) { onKickClientFromServerRequest(item, false); }

void ServerView::onKickClientFromServerRequest(TreeItem* item, bool noMessage)
{
    const TreeItem* target = moderationTarget(item);
    if (target == nullptr) return;
    kickFromServer(static_cast<anyID>(target->getID() & 0xFFFF), noMessage);
}

void ServerView::kickFromServer(anyID clientID, bool noMessage)
{
    if (clientID == 0) return;
    const QString uid = uniqueIdOfClient(clientID);
    QString message;
    if (!noMessage && !askReason(QStringLiteral("kickFromServerReason"), tr("Kick from Server"), tr("Kick Message:"),
                                 80, QStringLiteral("16x16_kick_from_server.png"), true, &message))
        return;
    if (!noMessage && !uid.isEmpty() && !clientStillHeldBy(clientID, uid)) return;
    if (vmxclient_requestClientKickFromServer(m_scHandlerID, clientID, utf8(message).constData(), nullptr) != 0)
        svlog::warning(m_scHandlerID, "Error kicking client from server");
}

// ---- poke

void ServerView::onClientPokeRequest() { onClientPokeRequest(0); }

void ServerView::onClientPokeRequest(anyID clientID)
{
    const TreeItem* target = moderationTarget(nullptr, clientID);
    if (target == nullptr) return;
    const anyID id = static_cast<anyID>(target->getID() & 0xFFFF);
    const QString uid = target->getUniqueIdentifier();
    const QString name = target->getName();
    QString text;
    if (!askReason(QStringLiteral("pokeReason"), tr("Poke"), tr("Poke Reason:"), 100, QStringLiteral("16x16_poke.png"),
                   true, &text))
        return;
    if (!uid.isEmpty() && !clientStillHeldBy(id, uid)) return;
    const QString code = m_pErrorCallbackList->add(
        [this, id, uid, name, text](const ECBData& data) { onPokeAnswer(data, id, uid, name, text); }, true, nullptr);
    if (vmxclient_requestClientPoke(m_scHandlerID, id, utf8(text).constData(), utf8(code).constData()) != 0)
        svlog::warning(m_scHandlerID, "Error poking client");
}

void ServerView::onPokeAnswer(const ECBData& data, anyID clientID, const QString& uniqueID, const QString& nickname,
                              const QString& text)
{
    if (data.error != ERROR_ok || clientID == 0) return;
    const QString name = svSeams().identities->getDisplayNameWithId(clientID, nickname, uniqueID);
    const QString line =
        text.isEmpty() ? tr("You poked %1.").arg(name)
                       : tr("You poked %1 with message: %2")
                             .arg(name, bbcodeToHtml(escapeHtml(markTextDirection(autoLinkUrls(text), 0))));
    svSeams().notifications->playNotification(m_scHandlerID, getSoundPackName(), kNotifyOtherSentPoke, 0, QString(),
                                            clientID, nickname, SvNotifications::NoContact, false);
    printNotificationMessage(line, kNotifyOtherSentPoke, TextMessageType_Normal, clientID, uniqueID);
}

// ---- ban

void ServerView::showBanDialog(const QString& nickname, const QString& uniqueID, QWidget* parent)
{
    if (uniqueID.isEmpty()) {
        svlog::warning(m_scHandlerID, "Error getting uniqueID for client ban");
        return;
    }
    SvAdminDialogs& dialogs = *svSeams().adminDialogs;
    if (!banByUid(m_scHandlerID)) {
        QObject* dialog = dialogs.showBanAddDialog(m_scHandlerID, uniqueID, parent != nullptr ? parent : m_pMainWindow);
        if (dialog != nullptr)
            connect(dialog, SIGNAL(banAdded(uint64,QString,QString,QString,uint64,QString)), this,
                    SLOT(onBanAdded(uint64,QString,QString,QString,uint64,QString)));
        return;
    }
    QObject* dialog = dialogs.showBanClientDialog(this, 0, nickname, uniqueID, parent);
    if (dialog != nullptr)
        connect(dialog, SIGNAL(banClient(anyID,QString,QString,uint64,QString)), this,
                SLOT(onBanClient(anyID,QString,QString,uint64,QString)));
}

void ServerView::onBanAdded(uint64, const QString& ip, const QString& name, const QString& uniqueID, uint64 seconds,
                            const QString& reason)
{
    if (vmxclient_banAdd(m_scHandlerID, utf8(ip).constData(), utf8(name).constData(), utf8(uniqueID).constData(),
                         seconds, utf8(reason).constData(), nullptr) != 0)
        svlog::warning(m_scHandlerID, "Error adding a client ban");
}

void ServerView::onClientBanRequest() { onClientBanRequest(0, QString(), QString()); }

void ServerView::onClientBanRequest(anyID clientID, const QString& nickname, const QString& uniqueID)
{
    const bool named = !nickname.isEmpty() && !uniqueID.isEmpty();
    if (clientID == 0 && named) {
        // A client out of view, known by its identity only.
        showBanDialog(nickname, uniqueID, this);
        return;
    }
    anyID id = clientID;
    QString name = nickname;
    QString uid = uniqueID;
    if (clientID == 0 || !named) {
        const TreeItem* item = getSelectedTreeItem();
        if (item == nullptr || item->getType() != Client) return;
        id = static_cast<anyID>(item->getID() & 0xFFFF);
        name = item->getName();
        uid = item->getUniqueIdentifier();
        if (id == 0) {
            // Only a detached item of a chat link has no id.
            if (item->isInView()) uilog::assertion(QStringLiteral("!currentItem->isValid()"));
            showBanDialog(name, uid, nullptr);
            return;
        }
    }
    QObject* dialog = svSeams().adminDialogs->showBanClientDialog(this, id, name, uid, m_pMainWindow);
    if (dialog != nullptr)
        connect(dialog, SIGNAL(banClient(anyID,QString,QString,uint64,QString)), this,
                SLOT(onBanClient(anyID,QString,QString,uint64,QString)));
}

void ServerView::onBanClient(anyID clientID, const QString& nickname, const QString& uniqueID, uint64 seconds,
                             const QString& reason)
{
    const QByteArray reasonText = utf8(reason);
    auto answer = [this, nickname, uniqueID](const ECBData& data) { banAnswer(data, nickname, uniqueID); };
    if (!banByUid(m_scHandlerID)) {
        if (m_pTreeModel->getClientItem(clientID) == nullptr) {
            const unsigned int error = vmxclient_banAdd(m_scHandlerID, "", "", utf8(uniqueID).constData(), seconds,
                                                        reasonText.constData(), nullptr);
            if (error != 0)
                svlog::warning(m_scHandlerID, QStringLiteral("Error adding ban to invisible client: %1").arg(error));
            return;
        }
        const QString code = m_pErrorCallbackList->add(answer, false, nullptr);
        const unsigned int error =
            vmxclient_banClient(m_scHandlerID, clientID, seconds, reasonText.constData(), utf8(code).constData());
        if (error != 0) svlog::warning(m_scHandlerID, QStringLiteral("Error banning client: %1").arg(error));
        return;
    }
    const QString code = m_pErrorCallbackList->add(answer, true, nullptr);
    const unsigned int error = vmxclient_banClientUID(m_scHandlerID, utf8(uniqueID).constData(), seconds,
                                                      reasonText.constData(), utf8(code).constData());
    if (error != 0) svlog::warning(m_scHandlerID, QStringLiteral("Error banning invisible client by UID: %1").arg(error));
}

void ServerView::banAnswer(const ECBData& data, const QString& nickname, const QString& uniqueID)
{
    if (data.error == ERROR_ok) {
        // The nickname is the server's text: shown, never interpreted.
        printMessage(tr("Client banned: %1").arg(escapeHtml(nickname)), TextMessageType_ServerEdited);
        return;
    }
    if (data.error == ERROR_invalid_clientid) {
        // The client left meanwhile: its identity can still be banned.
        data.errorMessage.clear();
        showBanDialog(nickname, uniqueID, nullptr);
    }
}

// ---- complaint

void ServerView::onRequestComplain()
{
    const TreeItem* target = moderationTarget(nullptr);
    if (target == nullptr) return;
    sendComplaint(static_cast<anyID>(target->getID() & 0xFFFF));
}

void ServerView::sendComplaint(anyID clientID)
{
    if (clientID == 0) return;
    uint64 databaseID = 0;
    if (vmxclient_getClientVariableAsUInt64(m_scHandlerID, clientID, client_database_id, &databaseID) != 0) {
        svlog::error(m_scHandlerID, "Failed to query client database id");
        return;
    }
    QString reason;
    if (!askReason(QStringLiteral("complaintReason"), tr("Complaint"), tr("Enter the reason for your complaint"), 200,
                   QStringLiteral("16x16_send_complain.png"), false, &reason))
        return;
    reason.remove(QLatin1Char('\n'));
    if (reason.isEmpty()) return;
    const QString code =
        m_pErrorCallbackList->add([this](const ECBData& data) { onComplaintAnswer(data); }, true, nullptr);
    if (vmxclient_requestComplainAdd(m_scHandlerID, databaseID, utf8(reason).constData(), utf8(code).constData()) != 0)
        svlog::error(m_scHandlerID, "Failed to send complaint");
}

// ---- talk power of the own channel

void ServerView::onGrantNextTalkPower()
{
    TreeItem* channel = m_pTreeModel->getChannelItem(m_currentChannelID);
    if (channel == nullptr) return;
    // Request value to client; of equal values the later client wins. The
    // value is 64 bits wide: read as an int, a request from 2^31 on sorted
    // before every earlier one and one of a multiple of 2^32 read as none.
    std::map<uint64, anyID> requests;
    const QList<TreeItem*> children = channel->children();
    for (const TreeItem* child : children) {
        if (child->getType() != Client) continue;
        const anyID id = static_cast<anyID>(child->getID() & 0xFFFF);
        uint64 request = 0;
        if (vmxclient_getClientVariableAsUInt64(m_scHandlerID, id, client_talk_request, &request) != 0) {
            svlog::error(m_scHandlerID, "Failed to get talk request in grant next talk power");
            continue;
        }
        if (request != 0) requests[request] = id;
    }
    if (!requests.empty()) onGrantTalkPower(requests.begin()->second);
}

void ServerView::onRequestClientTalkPower()
{
    // sender() still names the action inside the call below.
    onRequestClientTalkPower(false);
}

void ServerView::onRevokeAllAndGrantNextTalkPower()
{
    // Both go out at once; the grant does not wait for the revocations.
    revokeAllTalkPower();
    onGrantNextTalkPower();
}
