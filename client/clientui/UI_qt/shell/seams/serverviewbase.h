#pragma once
// What the main window needs of one server tab. The server view subsystem
// implements it; until then the stand-in tab of StandInServerViewManager
// answers as a tab that never connected.

#include <vmxclient/vmxclient.h>

#include <QIcon>
#include <QList>
#include <QString>
#include <QWidget>

#include "pluginsupport_uiservices.h"

class Action;
class QAction;

class ServerViewBase : public QWidget {
    Q_OBJECT

public:
    // 0 disconnected, 1 connecting, 2 connected, 3 establishing, 4 established.
    enum ConnectStatus { Disconnected = 0, Connecting = 1, Connected = 2, Establishing = 3, Established = 4 };

    explicit ServerViewBase(QWidget* parent = nullptr) : QWidget(parent) {}
    ~ServerViewBase() override = default;

    virtual uint64 getServerConnectionHandlerID() const = 0;
    virtual int getConnectStatus() const = 0;
    // Connection attempt under way.
    virtual bool isConnecting() const = 0;
    virtual QString getServerNameCached() const = 0;
    virtual QIcon tabIcon() const = 0;
    // The capture device is open for this tab.
    virtual bool isCaptureActivated() const = 0;
    virtual int getSubscribeMode() const = 0;
    virtual QString getServerUniqueIdentifier() const = 0;
    // Own-client permission to use the given feature (menus follow it).
    virtual bool hasPermission(const QString& name) const = 0;
    // The plug-in functions' view of this tab.
    virtual PluginServerTab* pluginServerTab() = 0;

    virtual void updateContextActions() = 0;
    virtual void applySubscribeMode() = 0;
    virtual void refreshOwnConnectionInfo() = 0;
    virtual void setHotkeyProfile(const QString& name) = 0;
    virtual void toggleShowServerQueryClients() = 0;
    virtual bool isShowingServerQueryClients() const = 0;
    virtual QList<QAction*> getSelfActions() const = 0;
    virtual int getAwayStatus() const = 0;
    virtual void setAway(bool away, const QString& message) = 0;
    virtual void onSetPhoneticsNickname(const QString& name) = 0;
    // The splitter state between tree and info frame ("InfoAreaWidth").
    virtual QByteArray splitterState() const = 0;

    // ---- for the hotkey dispatch (defaults: a tab without hotkeys)
    // The tab's hotkey set holds this very action: the same record at the
    // same address with the same serial.
    virtual bool holdsHotkeyAction(const Action* /*action*/, quint64 /*serial*/) const { return false; }
    virtual QString getCaptureProfileName() const { return {}; }
    // 0 continuous transmission, 1 voice activation, 2 push-to-talk.
    virtual int getTransmitMode() const { return 2; }
    virtual QString getBookmarkUuid() const { return {}; }
    virtual void setCloseAfterDisconnect(bool /*close*/) {}

public slots:
    virtual void onDisconnectRequest(bool standby) = 0;
    virtual void onPluginMenuItemTriggered(QAction* action) = 0;
};
