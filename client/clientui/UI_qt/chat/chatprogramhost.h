#pragma once
// The chat tab widget's host in the program: the views come from the main
// window's server tabs, the notices go to the library, and the main
// window's chat input is reached through the hooks it sets.

#include <QPointer>

#include <functional>

#include "chatwidgethost.h"

class ServerViewManager;

class ChatProgramHost : public ChatWidgetHost {
public:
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

    // Set by the main window's chat wiring.
    std::function<void(bool)> ignoreChatTyping;
    std::function<void()> resetCharFormat;
    std::function<QString()> helpText;

private:
    QPointer<ServerViewManager> m_views;
};
