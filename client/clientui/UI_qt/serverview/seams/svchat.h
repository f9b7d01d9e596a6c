#pragma once
// The main window's chat tabs as the view uses them. The stand-in keeps
// every line by its tab's specifier and kind and renders it through the
// BBCode converter, so the lines a connection produced can be read back.

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>

#include <vmxclient/vmxclient_types.h>

#include "../serverviewtypes.h"

class ServerView;

class SvChat {
public:
    struct Line {
        ChatTabSpecifier specifier;
        int kind = 0;
        // The text as given (BBCode or escaped HTML) and as rendered.
        QString text;
        QString html;
        QString senderDisplayName;
        QString senderNickname;
    };

    virtual ~SvChat() = default;
    // Creates the tab unless it exists; false for an empty title.
    virtual bool addNewTab(const QString& title, const ChatTabSpecifier& specifier);
    virtual bool hasTab(const ChatTabSpecifier& specifier) const;
    // The tab shown; mode 4 (none) when there is none.
    virtual ChatTabSpecifier currentTab() const { return m_current; }
    virtual void setCurrentTab(const ChatTabSpecifier& specifier) { m_current = specifier; }
    virtual void printMessage(const QString& title, const QString& text, const ChatTabSpecifier& specifier, int kind,
                              const QString& senderDisplayName, const QString& senderNickname);
    virtual void removeServerTabs(uint64 scHandlerID);
    // Shows the chat tabs of that connection and hides the others (0: none).
    virtual void setCurrentServer(uint64 /*scHandlerID*/) {}
    virtual void setConnectionState(uint64 scHandlerID, bool disconnected);
    virtual void renameTab(const QString& title, const ChatTabSpecifier& specifier);
    // Tabs with a line not yet seen; the stand-in counts lines per tab.
    virtual int unreadCount(const ChatTabSpecifier& specifier) const;
    virtual void markRead(const ChatTabSpecifier& specifier);

    // ---- private tabs that follow their partner (the stand-in keeps them
    // in its tab list; a tab's owner object goes with the tab)
    // This connection's private tabs of that unique identifier, in tab order.
    virtual QList<ChatTabSpecifier> getTabsOfServer(uint64 scHandlerID, const QString& uniqueID) const;
    // The partner left the view: prints "Chat partner disconnected out of
    // view." (kind 4) and marks the tab inactive; false without such a tab.
    virtual bool chatPartnerLeftView(const ChatTabSpecifier& specifier);
    // Marks the tab active again; false without such a tab.
    virtual bool chatPartnerBack(const ChatTabSpecifier& specifier);
    virtual bool isInactive(const ChatTabSpecifier& specifier) const;
    // Points the tab at the partner's new client id, marks it active and
    // prints "%1 rejoined chat.".
    virtual void clientRejoinedChat(const ChatTabSpecifier& tab, uint64 scHandlerID, anyID clientID,
                                    const QString& nickname);
    // One line into an existing tab.
    virtual void appendMessage(const ChatTabSpecifier& specifier, const QString& text, int kind);
    // The partner's unique identifier of a private tab found by client id.
    virtual QString uniqueIDOfTab(const ChatTabSpecifier& specifier) const;
    // The client's unique identifier became known.
    virtual void clientUniqueIDKnown(uint64 /*scHandlerID*/, anyID /*clientID*/, const QString& /*uniqueID*/) {}
    // An object that lives as long as the tab: answers bound to a tab have
    // it as owner, so they are dropped when the tab closes. Null without a tab.
    virtual QObject* tabOwner(const ChatTabSpecifier& specifier) const;
    virtual void closeTab(const ChatTabSpecifier& specifier);

    // A view was built (before its server tab): its tabs print through it.
    virtual void viewCreated(ServerView* /*view*/) {}
    // The partner of a private tab is typing (the stand-in shows nothing).
    virtual void setComposing(const ChatTabSpecifier& /*specifier*/) {}

    // The offline-messages inbox of a connection (none in the stand-in).
    virtual bool hasOfflineInbox(uint64 /*scHandlerID*/) const { return false; }
    virtual void refreshOfflineInbox(uint64 /*scHandlerID*/) {}
    // The private tabs of a connection; `partnerLeft` while the partner is
    // out of view or gone.
    struct PrivateTab {
        ChatTabSpecifier specifier;
        bool partnerLeft = false;
    };
    virtual QList<PrivateTab> privateTabs(uint64 scHandlerID) const;
    virtual void setPartnerLeft(const ChatTabSpecifier& specifier, bool left);
    // The offline-message editor of the connection, addressed to a client.
    virtual void openOfflineCompose(uint64 /*scHandlerID*/, const QString& /*nickname*/, const QString& /*uid*/) {}
    // The server's icon (a file path; empty: none) on the connection's server chat tab.
    virtual void setServerTabIcon(uint64 /*scHandlerID*/, const QString& /*iconPath*/) {}

    // What was printed, oldest first.
    QList<Line> lines() const { return m_lines; }
    QList<Line> linesOf(uint64 scHandlerID) const;
    bool isDisconnected(uint64 scHandlerID) const { return m_disconnected.value(scHandlerID, false); }

protected:
    struct Tab {
        ChatTabSpecifier specifier;
        QString title;
        int unread = 0;
        bool partnerLeft = false;
        std::shared_ptr<QObject> owner = std::make_shared<QObject>();
    };
    QList<Tab> m_tabs;
    QList<Line> m_lines;
    QHash<uint64, bool> m_disconnected;
    ChatTabSpecifier m_current;
    int findTab(const ChatTabSpecifier& specifier) const;
};
