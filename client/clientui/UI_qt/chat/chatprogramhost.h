#pragma once
// The chat tab widget's host in the program: the views come from the main
// window's server tabs, the notices go to the library, and the main
// window's chat input is reached through the hooks it sets.

#include <QPointer>

#include <functional>
#include <memory>

#include "chatwidgethost.h"

class ServerViewManager;

// The contact list's half of the host. The contact list comes later in the
// program's build order and installs it; until it does, the chat knows no
// contacts.
class ChatContacts {
public:
    virtual ~ChatContacts() = default;
    virtual FriendFoeListItem* contactOf(const QString& uniqueID) const = 0;
    virtual ChatWidgetHost::Contact contact(const FriendFoeListItem* contact) const = 0;
    virtual QString displayName(const FriendFoeListItem* contact, const QString& nickname) const = 0;
    // Connects the list's added, removed, renamed, changed and ids-added
    // signals to the widget's contact slots.
    virtual void watch(ChatTabWidget* widget) const = 0;
};

class ChatProgramHost : public ChatWidgetHost {
public:
    static void setContacts(std::shared_ptr<const ChatContacts> contacts);

    void setServerViews(ServerViewManager* views);

    ServerView* serverView(uint64 scHandlerID) const override;
    uint64 currentServerConnectionHandlerID() const override;
    QList<Client> knownClients(uint64 scHandlerID) const override;
    anyID ownClientID(uint64 scHandlerID) const override;
    QString ownUniqueID(uint64 scHandlerID) const override;
    QString registerAnswer(uint64 scHandlerID, QObject* owner, std::function<void(const ECBData&)> callback) override;
    void setIgnoreChatTyping(bool ignore) override;
    void resetInputCharFormat() override;
    QString inputHelpText() const override;
    FriendFoeListItem* contactOf(const QString& uniqueID) const override;
    Contact contact(const FriendFoeListItem* contact) const override;
    QString contactDisplayName(const FriendFoeListItem* contact, const QString& nickname) const override;
    void watchContacts(ChatTabWidget* widget) override;

    // Set by the main window's chat wiring.
    std::function<void(bool)> ignoreChatTyping;
    std::function<void()> resetCharFormat;
    std::function<QString()> helpText;

private:
    QPointer<ServerViewManager> m_views;
};
