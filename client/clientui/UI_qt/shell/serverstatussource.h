#pragma once
// What the status bar needs of the server tabs: the current tab's handler,
// status and own client, and the two signals that say when they change. The
// server tabs implement it; until they exist the program's stand-in window
// does, and tests put a double here.
#include <QObject>
#include <QString>

#include <vmxclient/vmxclient_types.h>

class ServerStatusSource : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    // False when there is no tab at all.
    virtual bool hasCurrentTab() const = 0;
    // The current tab's server connection handler, 0 without a tab.
    virtual uint64 currentHandlerId() const = 0;
    // The current tab's connection status (ConnectStatus), 0 without a tab.
    virtual int currentStatus() const = 0;
    virtual anyID ownClientId() const = 0;
    virtual QString ownNickname() const = 0;
    // The identity name of the tab's connection data; may be empty.
    virtual QString identityName() const = 0;
    // Shown when the tab's identity name is empty.
    virtual QString defaultIdentityName() const { return {}; }

signals:
    void serverStatusChanged(uint64 serverConnectionHandlerID, int status);
    void tabsModified(int index);
};
