#pragma once
// The status bar's view of the server tabs, read from the server tab widget:
// the current tab's handler and status from its server view, the own
// client from the library while that handler is connected. With the
// stand-in tabs it answers "not connected".

#include <functional>

#include "shell/serverstatussource.h"

class ServerViewManager;

// Adds no signals of its own, so it needs no meta object of its own.
class ServerViewStatusSource : public ServerStatusSource {
public:
    // Follows the tab widget's status and tab signals; a child of it.
    // `defaultIdentity` names the default identity, shown for a tab that
    // names none.
    explicit ServerViewStatusSource(ServerViewManager* tabs, std::function<QString()> defaultIdentity = {});

    bool hasCurrentTab() const override;
    uint64 currentHandlerId() const override;
    int currentStatus() const override;
    anyID ownClientId() const override;
    QString ownNickname() const override;
    // The identity the current tab logs in with.
    QString identityName() const override;
    QString defaultIdentityName() const override;

private:
    ServerViewManager* m_tabs;
    std::function<QString()> m_defaultIdentity;
};
