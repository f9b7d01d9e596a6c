/*
 * Answers the chat widget's questions about servers, clients and contacts by forwarding them to
 * whatever has been plugged in. Server questions go through the manager given to setServerViews,
 * contact questions through one shared ChatContacts, and requests about the input line through the
 * std::function hooks. Each of these may be absent, and the methods then return null, zero, an
 * empty value or the nickname they were given.
 */
#include "chatprogramhost.h"

#include "bridge/errorcallbacklist.h"
#include "serverview/serverview.h"
#include "shell/seams/serverviewmanager.h"
#include "tree/treeitem.h"
#include "tree/treemodel.h"

namespace {
// A function-local static is built on first use, so setContacts may run before a host exists;
// every host reads the same pointer.
std::shared_ptr<const ChatContacts>& installedContacts() {
    static std::shared_ptr<const ChatContacts> contacts;
    return contacts;
}
}  // namespace

void ChatProgramHost::setContacts(std::shared_ptr<const ChatContacts> contacts) {
    installedContacts() = std::move(contacts);
}

FriendFoeListItem* ChatProgramHost::contactOf(const QString& uniqueID) const {
    const auto& contacts = installedContacts();
    return contacts ? contacts->contactOf(uniqueID) : nullptr;
}

ChatWidgetHost::Contact ChatProgramHost::contact(const FriendFoeListItem* c) const {
    const auto& contacts = installedContacts();
    return contacts && c ? contacts->contact(c) : Contact{};
}

QString ChatProgramHost::contactDisplayName(const FriendFoeListItem* c, const QString& nickname) const {
    const auto& contacts = installedContacts();
    return contacts && c ? contacts->displayName(c, nickname) : nickname;
}

void ChatProgramHost::watchContacts(ChatTabWidget* widget) {
    if (const auto& contacts = installedContacts(); contacts && widget) contacts->watch(widget);
}

// The manager is not owned: m_views is a QPointer and turns null by itself when the manager is
// destroyed.
void ChatProgramHost::setServerViews(ServerViewManager* views) { m_views = views; }

ServerView* ChatProgramHost::serverView(uint64 scHandlerID) const {
    // 0 is what currentServerConnectionHandlerID reports without views, so it is answered with
    // null before the manager is asked.
    if (!m_views || scHandlerID == 0) return nullptr;
    return qobject_cast<ServerView*>(m_views->getServerView(scHandlerID));
}

uint64 ChatProgramHost::currentServerConnectionHandlerID() const {
    return m_views ? m_views->getCurrentServerConnectionHandlerID() : 0;
}

QList<ChatWidgetHost::Client> ChatProgramHost::knownClients(uint64 scHandlerID) const {
    QList<Client> out;
    ServerView* view = serverView(scHandlerID);
    TreeModel* model = view ? view->treeModel() : nullptr;
    if (!model) return out;
    for (anyID id : model->getClientIDs()) {
        // An id for which the model has no item is skipped, so the result may be shorter than the
        // id list.
        if (const TreeItem* item = model->getClientItem(id)) out.append({id, item->getName(), item->getUniqueIdentifier()});
    }
    return out;
}

anyID ChatProgramHost::ownClientID(uint64 scHandlerID) const {
    ServerView* view = serverView(scHandlerID);
    return view ? view->getClientID() : 0;
}

QString ChatProgramHost::ownUniqueID(uint64 scHandlerID) const {
    ServerView* view = serverView(scHandlerID);
    return view ? view->getOwnUniqueIdentifier() : QString();
}

QString ChatProgramHost::registerAnswer(uint64 scHandlerID, QObject* owner,
                                        std::function<void(const ECBData&)> callback) {
    ServerView* view = serverView(scHandlerID);
    ErrorCallbackList* answers = view ? view->errorCallbackList() : nullptr;
    // An empty string tells the caller that nothing was registered and that the callback will not
    // run.
    if (!answers) return {};
    return answers->add(std::move(callback), false, owner);
}

void ChatProgramHost::setIgnoreChatTyping(bool ignore) {
    // Calling an empty std::function throws, so each hook is tested before use.
    if (ignoreChatTyping) ignoreChatTyping(ignore);
}

void ChatProgramHost::resetInputCharFormat() {
    if (resetCharFormat) resetCharFormat();
}

QString ChatProgramHost::inputHelpText() const { return helpText ? helpText() : QString(); }
