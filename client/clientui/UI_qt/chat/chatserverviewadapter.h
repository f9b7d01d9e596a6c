#pragma once
// The server view's chat seam over the real chat tab widget: the lines,
// tabs and private partners of every view go to the main window's chat
// area; the offline inbox requests go to the offline-message windows.
// Until the main window has built its chat area there are no tabs.

#include <QHash>
#include <QPointer>

#include "serverview/seams/svchat.h"

class ChatTab;
class ChatTabWidget;
class ServerView;

class ChatServerViewAdapter : public SvChat {
public:
    void setChatTabWidget(ChatTabWidget* widget);
    ChatTabWidget* chatTabWidget() const;

    void viewCreated(ServerView* view) override;
    bool addNewTab(const QString& title, const ChatTabSpecifier& specifier) override;
    bool hasTab(const ChatTabSpecifier& specifier) const override;
    ChatTabSpecifier currentTab() const override;
    void setCurrentTab(const ChatTabSpecifier& specifier) override;
    void printMessage(const QString& title, const QString& text, const ChatTabSpecifier& specifier, int kind,
                      const QString& senderDisplayName, const QString& senderNickname) override;
    void removeServerTabs(uint64 scHandlerID) override;
    void setCurrentServer(uint64 scHandlerID) override;
    void setConnectionState(uint64 scHandlerID, bool disconnected) override;
    void renameTab(const QString& title, const ChatTabSpecifier& specifier) override;
    int unreadCount(const ChatTabSpecifier& specifier) const override;
    void markRead(const ChatTabSpecifier& specifier) override;
    QList<ChatTabSpecifier> getTabsOfServer(uint64 scHandlerID, const QString& uniqueID) const override;
    bool chatPartnerLeftView(const ChatTabSpecifier& specifier) override;
    bool chatPartnerBack(const ChatTabSpecifier& specifier) override;
    bool isInactive(const ChatTabSpecifier& specifier) const override;
    void clientRejoinedChat(const ChatTabSpecifier& tab, uint64 scHandlerID, anyID clientID,
                            const QString& nickname) override;
    void appendMessage(const ChatTabSpecifier& specifier, const QString& text, int kind) override;
    QString uniqueIDOfTab(const ChatTabSpecifier& specifier) const override;
    void clientUniqueIDKnown(uint64 scHandlerID, anyID clientID, const QString& uniqueID) override;
    QObject* tabOwner(const ChatTabSpecifier& specifier) const override;
    void closeTab(const ChatTabSpecifier& specifier) override;
    void setComposing(const ChatTabSpecifier& specifier) override;
    bool hasOfflineInbox(uint64 scHandlerID) const override;
    void refreshOfflineInbox(uint64 scHandlerID) override;
    QList<PrivateTab> privateTabs(uint64 scHandlerID) const override;
    void setPartnerLeft(const ChatTabSpecifier& specifier, bool left) override;
    void openOfflineCompose(uint64 scHandlerID, const QString& nickname, const QString& uid) override;
    void setServerTabIcon(uint64 scHandlerID, const QString& iconPath) override;

    // The view's private specifiers carry the partner in `uniqueID`; the
    // widget keys private tabs by `name`.
    static ChatTabSpecifier normalized(const ChatTabSpecifier& specifier);
    static ChatTabSpecifier forView(const ChatTabSpecifier& specifier);

private:
    ChatTab* findTab(const ChatTabSpecifier& specifier) const;
    ServerView* viewOf(uint64 scHandlerID) const;

    QPointer<ChatTabWidget> m_widget;
    QHash<uint64, QPointer<ServerView>> m_views;
};
