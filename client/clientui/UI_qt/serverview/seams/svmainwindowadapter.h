#pragma once
// The server view's window seam served by the real main window. The view
// mostly names "the current tab" implicitly (tool bar and tray belong to
// whichever tab is shown), so those refreshes ask the window for its current
// view; the own-status icons name their tab. A window that is gone makes
// every call a no-op.

#include <QPointer>

#include "svmainwindow.h"

class MainWindow;

class MainWindowServerViewAdapter : public SvMainWindow {
public:
    explicit MainWindowServerViewAdapter(MainWindow* window);

    void updateDisconnectActions() override;
    void updateHosterButton() override;
    void updateSelfActionIcons(uint64 scHandlerID) override;
    void activeServerChanged(uint64 scHandlerID) override;
    void updateTrayToolTip() override;
    void reloadOptionsDialog() override;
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
    // The window's updater is checking: the outdated-client question waits.
    bool updateCheckRunning() const override;
    // Over the tab's parent widget, through the updater.
    void showServerVersionNotice(uint64 scHandlerID) override;
    void setUnreadOfflineMessages(int count) override;
    void showTrayMessage(const QString& title, const QString& text) override;
    void openContactManager(const QString& uid) override;
    // Both hold the process-wide modal-prompt flag the connect hotkeys
    // obey; prompts of several tabs may be open at once, so the flag stays
    // set until the last of them is answered.
    void setConnectDialogOpen(bool open) override;
    void setModalPromptActive(bool active) override;
    // The tab of that connection edits its own nickname in its tree.
    void openRenameDialog(uint64 scHandlerID) override;

private:
    void countPrompt(bool open);

    QPointer<MainWindow> m_window;
    int m_openPrompts = 0;
};
