#pragma once
// One server connection through the real library, seen as the status bar
// sees the current tab: initialises the library, connects, and follows the
// connection status by looking at it (there is no event bridge here).
#include <QTimer>

#include "pluginsupport_connectinfo.h"
#include "shell/serverstatussource.h"

class LibraryConnection : public ServerStatusSource {
public:
    explicit LibraryConnection(const QString& logFolder);
    ~LibraryConnection() override;

    bool connectTo(const ConnectInfo& info);
    // Ends the visit and connects again on the same handler, as a tab does.
    bool reconnect();

    bool hasCurrentTab() const override { return m_handler != 0; }
    uint64 currentHandlerId() const override { return m_handler; }
    int currentStatus() const override { return m_status; }
    anyID ownClientId() const override { return m_clientId; }
    QString ownNickname() const override { return m_nickname; }
    QString identityName() const override { return {}; }

private:
    void poll();
    // Until the library has ended the visit (false after a bounded wait).
    bool waitDisconnected() const;

    bool m_library = false;
    uint64 m_handler = 0;
    int m_status = 0;
    anyID m_clientId = 0;
    QString m_nickname;
    ConnectInfo m_info;
    QTimer m_poll;
};
