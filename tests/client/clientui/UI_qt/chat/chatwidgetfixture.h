#pragma once
// A chat tab widget under test: the chat tab environment (own config
// folder, icons, clock, log lines) and a host that records the chat-closed
// and typing notices, answers with scripted library codes, knows a table of
// clients and runs a hand-driven monotonic clock.

#include <QHash>
#include <QList>
#include <QString>
#include <QTextBlock>

#include <memory>

#include "chattabfixture.h"
#include "chattabwidget.h"
#include "chatwidgethost.h"

namespace chattest {

class RecordingHost : public ChatWidgetHost {
public:
    struct Notice {
        uint64 connection;
        QString uniqueID;
        anyID clientID;
        QString returnCode;
    };
    bool view = true;
    uint64 current = 1;
    QList<Client> clients;
    anyID own = 7;
    QString ownUid = QStringLiteral("ownUID=");
    unsigned int closedResult = 0;
    unsigned int composingResult = 0;
    qint64 clock = 100000;
    QString helpText;
    QList<Notice> closed;
    QList<Notice> composing;
    int answersRegistered = 0;

    bool hasView(uint64) const override { return view; }
    uint64 currentServerConnectionHandlerID() const override { return current; }
    QList<Client> knownClients(uint64) const override { return clients; }
    anyID ownClientID(uint64) const override { return own; }
    QString ownUniqueID(uint64) const override { return ownUid; }
    QString registerAnswer(uint64, QObject*, std::function<void(const ECBData&)>) override {
        return QStringLiteral("rc%1").arg(++answersRegistered);
    }
    unsigned int sendChatClosed(uint64 h, const QString& uid, anyID clid, const QString& rc) override {
        closed.append({h, uid, clid, rc});
        return closedResult;
    }
    unsigned int sendChatComposing(uint64 h, anyID clid, const QString& rc) override {
        composing.append({h, {}, clid, rc});
        return composingResult;
    }
    QString inputHelpText() const override { return helpText; }
    qint64 monotonicMs() const override { return clock; }

    // Contacts by their list item (never dereferenced); the widgets that
    // asked for the contact list's signals.
    QHash<const FriendFoeListItem*, Contact> contactTable;
    QList<ChatTabWidget*> watching;
    Contact contact(const FriendFoeListItem* c) const override { return contactTable.value(c); }
    FriendFoeListItem* contactOf(const QString& uid) const override {
        for (auto it = contactTable.cbegin(); it != contactTable.cend(); ++it)
            if (it.value().uniqueIDs.contains(uid)) return const_cast<FriendFoeListItem*>(it.key());
        return nullptr;
    }
    // A display name that shows both parts, whatever the list's own rule.
    QString contactDisplayName(const FriendFoeListItem* c, const QString& nickname) const override {
        return contactTable.value(c).customName + QStringLiteral(" aka ") + nickname;
    }
    void watchContacts(ChatTabWidget* w) override { watching.append(w); }
};

// The chat tab fixture's specifier, of any connection.
inline ChatTabSpecifier spec(uint64 h, int mode, uint64 target = 0, const QString& uid = {}) {
    ChatTabSpecifier s = specifier(mode, target, uid);
    s.scHandlerID = h;
    return s;
}

// The widget showing connection 1 with its server and channel tab.
struct WidgetUnderTest {
    RecordingHost host;
    std::unique_ptr<ChatTabWidget> widget;

    WidgetUnderTest() {
        widget = std::make_unique<ChatTabWidget>(nullptr, &host);
        widget->resize(600, 300);
        // No logs: every connection of the fixture shares one server identifier.
        ChatSettings* s = widget->settings();
        s->m_logChannelChats = s->m_logClientChats = s->m_logServerChats = false;
        s->m_reloadChannelChats = s->m_reloadClientChats = false;
        widget->setCurrentServer(1);
    }
    ChatTab* server(uint64 h = 1) {
        return widget->addNewTab(QStringLiteral("Server %1").arg(h), spec(h, TextMessageTarget_SERVER), nullptr, false);
    }
    ChatTab* channel(uint64 h = 1, uint64 cid = 3) {
        return widget->addNewTab(QStringLiteral("Lobby"), spec(h, TextMessageTarget_CHANNEL, cid), nullptr, false);
    }
    ChatTab* privateTab(anyID clid, const QString& uid, uint64 h = 1) {
        return widget->addNewTab(QStringLiteral("Nick%1").arg(clid), spec(h, TextMessageTarget_CLIENT, clid, uid),
                                 nullptr, false);
    }
    void print(const ChatTabSpecifier& s, const QString& text, const QString& name = QStringLiteral("Partner")) {
        widget->printMessageFor(s.scHandlerID, nullptr, name, text, s, TextMessageType_Message, QString(), name);
    }
};

inline bool sameIcon(const QIcon& a, const QString& name) {
    return a.cacheKey() == IconManager::getIcon(name).cacheKey();
}

}  // namespace chattest
