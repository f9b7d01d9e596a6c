/*
 * Carries the server views' chat requests to the one ChatTabWidget and hands tab data back in the
 * form the views expect. Specifiers are translated by normalized on the way in and by forView on
 * the way out. Methods that act on a single tab locate it with findTab, which returns null while
 * no widget is set, so code that holds a found tab uses m_widget without a second test. Views are
 * registered by viewCreated and looked up by handler id until removeServerTabs drops them.
 */
#include "chatserverviewadapter.h"

#include "foundation/bbcodetext.h"

#include "chattab.h"
#include "chattabwidget.h"
#include "chat/offlinemessages/offlinemessagesdialogmanager.h"
#include "serverview/serverview.h"

#include <QFileInfo>

// Null detaches the chat area. The host is reset only if it is still this widget, so a host set
// elsewhere stays in place. That test compares with the old m_widget and therefore has to come
// before the assignment.
void ChatServerViewAdapter::setChatTabWidget(ChatTabWidget* widget) {
    // The program's one chat area is also what its tabs report to: renaming
    // and re-keying on a channel change, the two shared check states and the
    // server tab's icon.
    if (!widget && m_widget && ChatTab::host() == m_widget.data()) ChatTab::setHost(nullptr);
    m_widget = widget;
    if (widget) ChatTab::setHost(widget);
}

void ChatServerViewAdapter::setServerTabIcon(uint64 scHandlerID, const QString& iconPath) {
    // Only a regular file is read: a FIFO at the path would block the UI
    // thread in the image reader. Anything else counts as no icon.
    const bool isFile = !iconPath.isEmpty() && QFileInfo(iconPath).isFile();
    // A null QIcon is not ignored: ChatTab::setTabIcon replaces it with the IconManager's icon, so
    // a missing file also removes an earlier server icon.
    if (ChatTab* tab = m_widget ? m_widget->getServerTab(scHandlerID) : nullptr)
        tab->setTabIcon(isFile ? QIcon(iconPath) : QIcon());
}

ChatTabWidget* ChatServerViewAdapter::chatTabWidget() const { return m_widget; }

// Fills the widget's key from the view's form: a private specifier with uniqueID "abc" and an
// empty name comes out with name "abc". A name that is already set wins, so a second pass changes
// nothing, and addNewTab may hand its normalized copy to findTab.
ChatTabSpecifier ChatServerViewAdapter::normalized(const ChatTabSpecifier& specifier) {
    ChatTabSpecifier s = specifier;
    if (s.mode == TextMessageTarget_CLIENT && s.name.isEmpty()) s.name = s.uniqueID;
    return s;
}

// The way back for private chats: name "abc" is copied over uniqueID, whatever that held before.
// Channel and server specifiers pass through unchanged.
ChatTabSpecifier ChatServerViewAdapter::forView(const ChatTabSpecifier& specifier) {
    ChatTabSpecifier s = specifier;
    if (s.mode == TextMessageTarget_CLIENT) s.uniqueID = s.name;
    return s;
}

// Null for an id that was not registered, and also for a view destroyed since, as the hash holds
// QPointers.
ServerView* ChatServerViewAdapter::viewOf(uint64 scHandlerID) const { return m_views.value(scHandlerID); }

// The exact key is tried first. The second search applies to private chats with a known
// identifier; other modes match exactly or not at all.
ChatTab* ChatServerViewAdapter::findTab(const ChatTabSpecifier& specifier) const {
    if (!m_widget) return nullptr;
    const ChatTabSpecifier s = normalized(specifier);
    if (ChatTab* exact = m_widget->getTab(s)) return exact;
    // The view names a private chat by client id or by identifier alone.
    if (s.mode == TextMessageTarget_CLIENT) {
        if (s.name.isEmpty()) return nullptr;
        return m_widget->getPrivateTab(s.scHandlerID, static_cast<anyID>(s.targetID), s.name);
    }
    return nullptr;
}

void ChatServerViewAdapter::viewCreated(ServerView* view) {
    if (!view) return;
    m_views.insert(view->getServerConnectionHandlerID(), view);
    QPointer<ServerView> watched(view);
    // The view is sender and context at once, so the connection ends with it. m_widget is read
    // when the signal arrives, not when connecting, so a view created before the chat area still
    // reports to it later.
    QObject::connect(view, &ServerView::clientDisconnected, view, [this, watched](uint64 h, anyID clientID) {
        if (m_widget && watched) m_widget->onClientDisconnected(h, clientID);
    });
}

bool ChatServerViewAdapter::addNewTab(const QString& title, const ChatTabSpecifier& specifier) {
    if (title.isEmpty() || !m_widget) return false;
    const ChatTabSpecifier s = normalized(specifier);
    // True means that the tab exists afterwards, not that it was created: if the widget adds none,
    // an existing tab found by findTab also counts.
    if (m_widget->addNewTab(title, s, viewOf(s.scHandlerID), false)) return true;
    return findTab(s) != nullptr;
}

bool ChatServerViewAdapter::hasTab(const ChatTabSpecifier& specifier) const {
    // Stricter than findTab: it asks for the exact key and makes no second search for private
    // chats.
    return m_widget && m_widget->hasTab(normalized(specifier));
}

ChatTabSpecifier ChatServerViewAdapter::currentTab() const {
    return m_widget ? forView(m_widget->currentTabSpecifier()) : ChatTabSpecifier{};
}

void ChatServerViewAdapter::setCurrentTab(const ChatTabSpecifier& specifier) {
    ChatTab* tab = findTab(specifier);
    // indexOf gives -1 for a tab that is not among the widget's pages at the moment; the current
    // tab then stays as it is.
    const int index = tab ? m_widget->indexOf(tab) : -1;
    if (index >= 0) m_widget->setCurrentIndex(index);
}

void ChatServerViewAdapter::printMessage(const QString& title, const QString& text, const ChatTabSpecifier& specifier,
                                         int kind, const QString& senderDisplayName, const QString& senderNickname) {
    if (!m_widget) return;
    ServerView* view = viewOf(specifier.scHandlerID);
    // Lines for a server whose view is unregistered or already destroyed are dropped.
    if (!view) return;
    // The view names the sender by a BBCode client link; the tab takes HTML.
    const QString senderLink = senderDisplayName.isEmpty() ? QString() : bbcodeToHtml(senderDisplayName);
    m_widget->printMessage(view, title, text, normalized(specifier), kind, senderLink, senderNickname);
}

void ChatServerViewAdapter::removeServerTabs(uint64 scHandlerID) {
    // Both the view and the server tabs ask; the tabs go once.
    if (m_widget && m_widget->getServerTab(scHandlerID)) m_widget->removeServerTabs(scHandlerID);
    // The view's entry goes even if there were no tabs to remove; printMessage then ignores this
    // server until viewCreated registers it again.
    m_views.remove(scHandlerID);
}

void ChatServerViewAdapter::setCurrentServer(uint64 scHandlerID) {
    if (m_widget) m_widget->setCurrentServer(scHandlerID);
}

void ChatServerViewAdapter::setConnectionState(uint64 scHandlerID, bool disconnected) {
    if (m_widget) m_widget->setConnectionState(scHandlerID, disconnected);
}

void ChatServerViewAdapter::renameTab(const QString& title, const ChatTabSpecifier& specifier) {
    if (!m_widget) return;
    ChatTab* tab = findTab(specifier);
    // The found tab's own specifier is passed on, not the caller's, since findTab may have matched
    // on less than the full key.
    if (tab) m_widget->renameTab(title, tab->getSpecifier());
}

int ChatServerViewAdapter::unreadCount(const ChatTabSpecifier& specifier) const {
    ChatTab* tab = findTab(specifier);
    // The flag records that something is unread, not how much, so the count is 1 at most.
    return tab && (tab->flags() & ChatTab::ChatTabFlag_Unread) ? 1 : 0;
}

void ChatServerViewAdapter::markRead(const ChatTabSpecifier& specifier) {
    if (ChatTab* tab = findTab(specifier)) tab->clearUnreadFlag();
}

QList<ChatTabSpecifier> ChatServerViewAdapter::getTabsOfServer(uint64 scHandlerID, const QString& uniqueID) const {
    QList<ChatTabSpecifier> out;
    if (!m_widget || uniqueID.isEmpty()) return out;
    for (ChatTab* tab : m_widget->getPrivateTabsByUid(scHandlerID, uniqueID)) out.append(forView(tab->getSpecifier()));
    return out;
}

bool ChatServerViewAdapter::chatPartnerLeftView(const ChatTabSpecifier& specifier) {
    ChatTab* tab = findTab(specifier);
    return tab && m_widget->chatPartnerLeftView(tab->getSpecifier());
}

bool ChatServerViewAdapter::chatPartnerBack(const ChatTabSpecifier& specifier) {
    ChatTab* tab = findTab(specifier);
    return tab && m_widget->chatPartnerReenteredView(tab->getSpecifier());
}

bool ChatServerViewAdapter::isInactive(const ChatTabSpecifier& specifier) const {
    ChatTab* tab = findTab(specifier);
    return tab && (tab->flags() & ChatTab::ChatTabFlag_Inactive);
}

void ChatServerViewAdapter::clientRejoinedChat(const ChatTabSpecifier& tab, uint64 scHandlerID, anyID clientID,
                                               const QString& nickname) {
    if (ChatTab* found = findTab(tab)) m_widget->clientRejoinedChat(found, scHandlerID, clientID, nickname);
}

void ChatServerViewAdapter::appendMessage(const ChatTabSpecifier& specifier, const QString& text, int kind) {
    if (text.isEmpty()) return;
    if (ChatTab* tab = findTab(specifier)) tab->appendMessage(text, kind, QString(), QString());
}

QString ChatServerViewAdapter::uniqueIDOfTab(const ChatTabSpecifier& specifier) const {
    ChatTab* tab = findTab(specifier);
    // The identifier is read from name, where the widget keeps the key of a private tab.
    return tab ? tab->getSpecifier().name : QString();
}

void ChatServerViewAdapter::clientUniqueIDKnown(uint64 scHandlerID, anyID clientID, const QString& uniqueID) {
    if (m_widget) m_widget->checkClientIdReuse(scHandlerID, clientID, uniqueID);
}

QObject* ChatServerViewAdapter::tabOwner(const ChatTabSpecifier& specifier) const { return findTab(specifier); }

void ChatServerViewAdapter::closeTab(const ChatTabSpecifier& specifier) {
    ChatTab* tab = findTab(specifier);
    // Closing goes by index, so a tab that is not among the current pages is left alone.
    const int index = tab ? m_widget->indexOf(tab) : -1;
    if (index >= 0) m_widget->closeTab(index);
}

void ChatServerViewAdapter::setComposing(const ChatTabSpecifier& specifier) {
    if (ChatTab* tab = findTab(specifier)) m_widget->setComposing(tab);
}

bool ChatServerViewAdapter::hasOfflineInbox(uint64 scHandlerID) const {
    // The three offline-message methods do not touch m_widget and so work before the chat area is
    // built.
    return OfflineMessagesDialogManager::instance()->hasDialog(scHandlerID);
}

void ChatServerViewAdapter::refreshOfflineInbox(uint64 scHandlerID) {
    OfflineMessagesDialogManager::instance()->refreshList(scHandlerID);
}

void ChatServerViewAdapter::openOfflineCompose(uint64 scHandlerID, const QString& nickname, const QString& uid) {
    OfflineMessagesDialogManager::instance()->openCompose(scHandlerID, nickname, uid);
}

QList<SvChat::PrivateTab> ChatServerViewAdapter::privateTabs(uint64 scHandlerID) const {
    QList<PrivateTab> out;
    if (!m_widget) return out;
    // Tabs whose partner has left are included and marked by the second member, so the caller can
    // tell them apart.
    for (ChatTab* tab : m_widget->getTabsOfMode(scHandlerID, TextMessageTarget_CLIENT))
        out.append(PrivateTab{forView(tab->getSpecifier()), bool(tab->flags() & ChatTab::ChatTabFlag_Inactive)});
    return out;
}

void ChatServerViewAdapter::setPartnerLeft(const ChatTabSpecifier& specifier, bool left) {
    ChatTab* tab = findTab(specifier);
    if (!tab) return;
    // Changes the flag on the tab directly, where chatPartnerLeftView and chatPartnerBack go
    // through the widget.
    if (left) tab->setInactiveFlag();
    else tab->clearInactiveFlag();
}
