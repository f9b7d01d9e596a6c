#pragma once
// What the chat tab widget needs of the rest of the program: the server
// views of the connections, the library's chat notifications, the main
// window's chat input and a monotonic clock. The defaults answer "absent"
// (no view, nothing sent); the program installs the real one, tests doubles.

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

#include <vmxclient/vmxclient_types.h>

class ChatTabWidget;
class FriendFoeListItem;
class ServerView;
struct ECBData;

class ChatWidgetHost {
public:
    struct Client {
        anyID clientID = 0;
        QString nickname;
        QString uniqueID;
    };

    virtual ~ChatWidgetHost() = default;

    // The view of that connection; null when no server tab has that id.
    virtual ServerView* serverView(uint64 /*scHandlerID*/) const { return nullptr; }
    virtual bool hasView(uint64 scHandlerID) const { return serverView(scHandlerID) != nullptr; }
    virtual uint64 currentServerConnectionHandlerID() const { return 0; }
    // The clients the view knows, its own client id and unique identifier.
    virtual QList<Client> knownClients(uint64 /*scHandlerID*/) const { return {}; }
    virtual anyID ownClientID(uint64 /*scHandlerID*/) const { return 0; }
    virtual QString ownUniqueID(uint64 /*scHandlerID*/) const { return {}; }
    // Registers a one-shot answer callback in the view's pending answers,
    // dropped when the owner goes; returns the return code ("" without view).
    virtual QString registerAnswer(uint64 /*scHandlerID*/, QObject* /*owner*/,
                                   std::function<void(const ECBData&)> /*callback*/) {
        return {};
    }
    // The library's chat-closed and typing notifications; library error codes.
    virtual unsigned int sendChatClosed(uint64 scHandlerID, const QString& uniqueID, anyID clientID,
                                        const QString& returnCode);
    virtual unsigned int sendChatComposing(uint64 scHandlerID, anyID clientID, const QString& returnCode);

    // The main window's chat input: ignore its changes while the widget
    // resets its format; the input's help text.
    virtual void setIgnoreChatTyping(bool /*ignore*/) {}
    virtual void resetInputCharFormat() {}
    virtual QString inputHelpText() const { return {}; }
    // ---- the contact list (absent: no contacts)
    // The contact list's property numbers (its FriendFoeListItem::Property,
    // which reaches the chat as an int, as it reaches the channel tree) that
    // change a tab text.
    enum ContactProperty : int { ContactProperty_Status = 0, ContactProperty_NickShowType = 1 };
    // A contact as the chat reads it.
    struct Contact {
        QStringList uniqueIDs;
        int status = 2;  // 0 friend, 1 blocked, 2 neutral
        QString customName;
        int nickShowType = 2;  // 0 custom name and nickname, 1 only the custom name, 2 only the nickname
    };
    // The contact holding that identity; null when none does.
    virtual FriendFoeListItem* contactOf(const QString& /*uniqueID*/) const { return nullptr; }
    virtual Contact contact(const FriendFoeListItem* /*contact*/) const { return {}; }
    // The name the contact shows for a nickname by its display mode.
    virtual QString contactDisplayName(const FriendFoeListItem* /*contact*/, const QString& nickname) const {
        return nickname;
    }
    // The contact list's added, removed, renamed, changed and ids-added
    // signals go to the widget's contact slots (onFriendFoeChanged). The
    // widget calls this once when it is built; absent: nothing connects.
    virtual void watchContacts(ChatTabWidget* /*widget*/) {}
    // The name shown for a partner: a contact's display name, else the nickname.
    virtual QString displayName(const QString& uniqueID, const QString& nickname) const;
    // The unique identifiers of a contact (empty without the contact list).
    virtual QStringList contactUniqueIDs(const FriendFoeListItem* c) const {
        return c ? contact(c).uniqueIDs : QStringList();
    }
    // Milliseconds of a clock that never goes back (the typing throttle).
    virtual qint64 monotonicMs() const;
};
