// The options window as the main window opens it, and the live switches its
// pages set on the window and on every server tab.

#include "shell/mainwindow.h"

#include <QDialog>

#include "shell/platform/platformhelpers.h"
#include "shell/seams/serverviewmanager.h"

void MainWindow::onOptionsRequest() {
    if (m_pOptionsDialog == nullptr) {
        QWidget* hotkeysPage = nullptr;
        QDialog* dialog = m_seams.options->createOptionsDialog(this, &hotkeysPage);
        if (dialog == nullptr) return;
        m_pOptionsDialog = dialog;
        m_pOptionsPage = hotkeysPage;
        QObject::connect(dialog, &QObject::destroyed, this, &MainWindow::onOptionsDestroyed);
    }
    m_pOptionsDialog->showNormal();
    m_pOptionsDialog->raise();
    m_pOptionsDialog->activateWindow();
}

QDialog* MainWindow::optionsDialog() {
    if (m_pOptionsDialog == nullptr) onOptionsRequest();
    return qobject_cast<QDialog*>(m_pOptionsDialog);
}

void MainWindow::showHotkeySetup() {
    if (QDialog* dialog = optionsDialog()) m_seams.options->showPage(dialog, QStringLiteral("HotkeysSetup"));
}

void MainWindow::setAnimateAvatars(bool animate) {
    if (m_pServerViewManager == nullptr) return;
    for (ServerViewBase* view : m_pServerViewManager->serverViews()) view->setAnimateAvatars(animate);
}

void MainWindow::setAnimateImages(bool animate) {
    if (m_pServerViewManager == nullptr) return;
    for (ServerViewBase* view : m_pServerViewManager->serverViews()) view->setAnimateImages(animate);
}

void MainWindow::setAwayMessageBesideNickname(bool on) {
    if (m_pServerViewManager == nullptr) return;
    for (ServerViewBase* view : m_pServerViewManager->serverViews()) view->setAwayMessageBesideNickName(on);
}

void MainWindow::setWindowAlwaysOnTop(bool on) {
    // A window in the tray comes back; the stored switch is applied again
    // once it is shown (onRestoreAlwaysOnTop).
    if (!isVisible()) {
        bringToTop(false);
        return;
    }
    // On the window as it is: the windows open over it stay its own.
    platform::setStaysOnTop(this, on);
    raise();
    activateWindow();
}

void MainWindow::reloadChatStyles(const QString& styleSheet) {
    m_seams.chatTabs->reloadChatStyles(styleSheet);
}
