#pragma once
// The server view's window seam served by the real main window. The view
// only names "the current tab" implicitly (tool bar, tray and own-status
// icons belong to whichever tab is shown), so each refresh asks the window
// for its current view. A window that is gone makes every call a no-op.

#include <QPointer>

#include "svmainwindow.h"

class MainWindow;

class MainWindowServerViewAdapter : public SvMainWindow {
public:
    explicit MainWindowServerViewAdapter(MainWindow* window);

    void updateDisconnectActions() override;
    void updateHosterButton() override;
    void updateSelfActionIcons() override;
    void updateTrayToolTip() override;
    void updateAllActions() override;
    bool isResolvedAddress(const QString& address) const override;
    void setResolvedAddress(const QString& address, bool resolved) override;
    int storedSubscribeMode(const QString& serverUID) const override;
    void storeSubscribeMode(const QString& serverUID, const QString& serverName, int mode) override;
    void updateSubscribeModeAction() override;
    void openIdentityManager() override;
    bool isForegroundWindowFullscreen() const override;
    void useToken(QWidget* view, bool firstTime) override;
    void checkForUpdates() override;
    void setUnreadOfflineMessages(int count) override;
    void openContactManager(const QString& uid) override;

private:
    QPointer<MainWindow> m_window;
};
