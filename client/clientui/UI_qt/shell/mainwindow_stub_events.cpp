// Placeholder bodies of the window's events area, so the window links while
// that area is written; the file goes away when mainwindow_events.cpp lands.

#include "mainwindow.h"

#include <QCloseEvent>

// Most slots here do nothing yet; the few with a body only pass a call on to another overload of
// the same name. Where an overload takes fewer arguments, it fills in a fixed default, so the
// fuller overload is the one place where behaviour has to be added.
void MainWindow::onFileTransferStatusEvent(anyID, unsigned int, const char*, uint64, uint64) {}
void MainWindow::onShowFileTransferView() {}
void MainWindow::onFriendFoeManagerRequest(const QString&) {}
void MainWindow::onFriendFoeManagerRequest() { onFriendFoeManagerRequest(QString()); }
void MainWindow::onCheckUpdate() {}
void MainWindow::onUseToken(ServerView*, bool) {}
// Without a flag the call counts as false; the view goes on as given.
void MainWindow::onUseToken(ServerView* view) { onUseToken(view, false); }
// Goes straight to the two-argument overload, with a null view, so a body written there has to
// cope with having no view.
void MainWindow::onUseToken() { onUseToken(nullptr, false); }
void MainWindow::onOptionsRequest() {}
void MainWindow::onBookmarksManagerRequest(const QString&) {}
void MainWindow::onBookmarksManagerRequest() { onBookmarksManagerRequest(QString()); }
void MainWindow::onUrlCatcherRequest() {}
void MainWindow::onFileTransferRequest() {}
void MainWindow::onAllTransfersFinished() {}
// The int is dropped: 0 and 2 lead to the same argument-less call.
void MainWindow::onAutoActivateMicro(int) { onAutoActivateMicro(); }
void MainWindow::onVisitWebpageRequest() {}
void MainWindow::onVisitSupportForum() {}
void MainWindow::onVisitTutorials() {}
void MainWindow::onVisitRentAServer() {}
void MainWindow::onServerLogRequest() {}
void MainWindow::onAutoCheckUpdate() {}
void MainWindow::onUpdateDone() {}
void MainWindow::onCheckNews() {}
void MainWindow::onShowNewsTicker() {}
void MainWindow::onShowPluginDialog() {}
void MainWindow::onNewLogMessage(int) {}
void MainWindow::onOpenOfflineMessageDialog(uint64) {}
// No ID given becomes 0, which the uint64 overload receives like any other value.
void MainWindow::onOpenOfflineMessageDialog() { onOpenOfflineMessageDialog(0); }
void MainWindow::onSetupWizard() {}
void MainWindow::onSetupWizardAccepted() {}
void MainWindow::onSetupWizardClosed() {}
void MainWindow::onHandleFileTransferStatusEvent(anyID, uint, const QString&, uint64, uint64) {}
void MainWindow::onHosterButtonTriggered() {}
void MainWindow::onHosterButtonGfxAvailable(uint64, const QString&) {}
