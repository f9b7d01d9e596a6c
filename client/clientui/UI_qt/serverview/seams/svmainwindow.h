#pragma once
// What the view asks of the main window beyond its signals: action and
// icon refreshes, the set of resolved addresses, the stored subscription
// modes, the identity and privilege-key windows and a few process-wide
// flags. Absent: nothing to refresh, no stored modes, no windows.

#include <QString>

#include <vmxclient/vmxclient_types.h>

class QWidget;

class SvMainWindow {
public:
    virtual ~SvMainWindow() = default;
    virtual void updateDisconnectActions() {}
    virtual void updateHosterButton() {}
    // The own-status icons (tab, tray) of the view with this handler.
    virtual void updateSelfActionIcons(uint64 /*scHandlerID*/) {}
    // The window's actions that follow the own client of the view with this
    // handler (away, mute, their icons) read its state again.
    virtual void activeServerChanged(uint64 /*scHandlerID*/) {}
    virtual void updateTrayToolTip() {}
    // An open options dialog reads its pages again (after a profile rename).
    virtual void reloadOptionsDialog() {}
    virtual void updateAllActions() {}
    // The set of resolved addresses ("resolved.dat").
    virtual bool isResolvedAddress(const QString& /*address*/) const { return false; }
    virtual void setResolvedAddress(const QString& /*address*/, bool /*resolved*/) {}
    // 0 subscribe all, 1 subscribe selected; -1 when the server has none.
    virtual int storedSubscribeMode(const QString& /*serverUID*/) const { return -1; }
    // A server's mode as the user toggled it, and the toggle action refreshed.
    virtual void storeSubscribeMode(const QString& /*serverUID*/, const QString& /*serverName*/, int /*mode*/) {}
    virtual void updateSubscribeModeAction() {}
    virtual void openIdentityManager() {}
    // While a connect dialog or a blocking prompt is open the window's
    // connect hotkeys do nothing.
    virtual void setConnectDialogOpen(bool /*open*/) {}
    virtual void setModalPromptActive(bool /*active*/) {}
    virtual bool isForegroundWindowFullscreen() const { return false; }
    // The privilege-key prompt; firstTime for the server's first-use ask.
    virtual void useToken(QWidget* /*view*/, bool /*firstTime*/) {}
    virtual void checkForUpdates() {}
    virtual bool updateCheckRunning() const { return false; }
    virtual void showServerVersionNotice(uint64 /*scHandlerID*/) {}
    virtual void openRenameDialog(uint64 /*scHandlerID*/) {}
    // A balloon of the tray icon (information icon, ten seconds); nothing
    // where there is no tray or the program runs in in-game mode.
    virtual void showTrayMessage(const QString& /*title*/, const QString& /*text*/) {}
    // The unread-offline-messages indicator of the status bar.
    virtual void setUnreadOfflineMessages(int /*count*/) {}
    // The contact manager, opened on one identity.
    virtual void openContactManager(const QString& /*uid*/) {}
};
