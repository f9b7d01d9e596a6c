// Tray, window state, close and quit: the window's trips to the tray (a
// plain minimise where the desktop has no tray, so it can always be
// reached), the quit sequence with its bounded waits, the window's timers
// and the library's user-logging callback.

#include "shell/mainwindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QMessageBox>
#include <QMimeData>
#include <QStatusBar>
#include <QTimer>

#include "foundation/mimeclientitem.h"
#include "foundation/uilog.h"
#include "shell/platform/platformhelpers.h"
#include "shell/quitsequence.h"
#include "shell/seams/connectionhooks.h"
#include "shell/seams/serverviewmanager.h"
#include "shell/trayicon.h"
#include "shell/vmxapplication.h"
#include "foundation/settings/settingsdatabase.h"
#include "widgets/improvedtoolbar.h"
#include "widgets/mainwindowtrayrelay.h"

namespace {

bool s_mainWindowClosing = false;
bool s_quitAsksNothing = false;

// After standby the network needs a moment before reconnecting.
constexpr int kReconnectAfterStandbyMs = 8000;
constexpr int kRestoreOnTopDelayMs = 200;
constexpr int kMinimizeToTrayDelayMs = 100;

bool trayUsable(TrayIcon* tray) { return tray != nullptr && TrayIcon::canHideToTray(); }

}  // namespace

bool MainWindow::isClosing() { return s_mainWindowClosing; }

bool MainWindow::quitAsksNothing() { return s_quitAsksNothing; }

void MainWindow::setClosingForTesting(bool closing) {
    s_mainWindowClosing = closing;
    if (!closing) s_quitAsksNothing = false;
}

MainWindow* MainWindow::running() {
    VMXApplication* app = VMXApplication::instance();
    MainWindowHost* host = app != nullptr ? app->mainWindow() : nullptr;
    return host != nullptr ? qobject_cast<MainWindow*>(host->widget()) : nullptr;
}

void MainWindow::hideToTray(bool keepMark) {
    // Without a tray a hidden window could not be brought back.
    if (!trayUsable(m_pTrayIcon)) {
        showMinimized();
        return;
    }
    hide();
    QObject::connect(m_pTrayIcon, &QSystemTrayIcon::messageClicked, this, qOverload<>(&MainWindow::bringToTop),
                     Qt::UniqueConnection);
    m_pTrayIcon->updateMenu();
    if (m_pToolBar != nullptr && m_pToolBar->isFloating()) m_pToolBar->hide();
    emit toTray();
    emit MainWindowTrayRelay::instance()->toTray();
    if (!keepMark) m_sentToTray = true;
    for (QDialog* dialog : findChildren<QDialog*>()) dialog->hide();
}

void MainWindow::bringToTop(bool keepMark) {
    if (!isVisible()) {
        setWindowState(windowState() & ~Qt::WindowMinimized);
        show();
        if (m_pTrayIcon != nullptr) m_pTrayIcon->updateMenu();
    } else if (isMinimized()) {
        // A visible but minimised window stays an icon when it is only
        // activated: "bring to front" (a hotkey, a second start, a tray
        // click) then showed nothing at all.
        showNormal();
    }
    if (m_pTrayIcon != nullptr) QObject::disconnect(m_pTrayIcon, &QSystemTrayIcon::messageClicked, nullptr, nullptr);
    activateWindow();
    // X11 window managers may activate without stacking: the window could
    // take the keyboard while it stayed behind another one.
    raise();
    if (m_pToolBar != nullptr && m_pToolBar->isFloating() && m_pToolBar->toggleAction() != nullptr &&
        m_pToolBar->toggleAction()->isChecked())
        m_pToolBar->show();
    emit fromTray();
    emit MainWindowTrayRelay::instance()->fromTray();
    if (!keepMark) m_sentToTray = false;
    for (QDialog* dialog : findChildren<QDialog*>()) dialog->showNormal();
    QTimer::singleShot(kRestoreOnTopDelayMs, this, &MainWindow::onRestoreAlwaysOnTop);
}

void MainWindow::onRestoreAlwaysOnTop() {
    if (!SettingsDatabase::instance()->getValue(QStringLiteral("Application"), QStringLiteral("AlwaysStayOnTop"), false)
             .toBool())
        return;
    platform::setStaysOnTop(this, true);
    raise();
    activateWindow();
}

void MainWindow::onShowHideStatusBar(bool visible) {
    statusBar()->setVisible(visible);
    SettingsDatabase::instance()->setValue(QStringLiteral("Application"), QStringLiteral("StatusBarVisible"), visible);
}

void MainWindow::onMasterVolumeVisible(bool visible) {
    if (m_pActionMasterVolumeWidget != nullptr) m_pActionMasterVolumeWidget->setVisible(visible);
    // Showing or hiding the action set the slider's enabled state to the
    // action's; the current tab's profile decides it.
    m_seams.masterVolume->updateFromCurrentServer();
    SettingsDatabase::instance()->setValue(QStringLiteral("Application"), QStringLiteral("voiceVolumeInMainToolbar"),
                                           visible);
}

void MainWindow::changeEvent(QEvent* event) {
    if (m_pServerViewManager != nullptr && event->type() == QEvent::WindowStateChange && event->spontaneous()) {
        if (isMinimized()) {
            // Without a tray "minimize to tray" counts as off.
            if (trayUsable(m_pTrayIcon) && m_pTrayIcon->minimizeToTray())
                QTimer::singleShot(kMinimizeToTrayDelayMs, this, qOverload<>(&MainWindow::hideToTray));
        } else {
            emit unMinimized();
        }
    }
    QMainWindow::changeEvent(event);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData() != nullptr && isClientMimeData(event->mimeData())) raise();
    // Drops belong to the widgets inside the window.
    event->ignore();
}

void MainWindow::closeWithoutHiding() {
    m_hideOnClose = false;
    close();
}

void MainWindow::quitWithoutAsking() {
    m_quitWithoutAsking = true;
    s_quitAsksNothing = true;
    // The menu's quit is asking about the running transfers: the signal
    // answers it Save, and the quit that asked goes on from there.
    if (m_pQuitQuestion) {
        if (QAbstractButton* save = m_pQuitQuestion->button(QMessageBox::Save)) save->click();
        return;
    }
    onQuit();
}

QuitConfirmation::Answer MainWindow::askQuitWithTransfers(int activeTransfers) {
    // Quit by SIGTERM or SIGINT: the question would hold the quit until the
    // desktop kills the program, and then nothing is stored. Save keeps the
    // unfinished transfers for the next start; nothing is lost.
    if (m_quitWithoutAsking) return QuitConfirmation::Answer::Save;
    int answer = 1;
    if (m_seams.askQuitWithTransfers) {
        answer = m_seams.askQuitWithTransfers(this, activeTransfers);
    } else {
        QMessageBox box(QMessageBox::Warning, tr("Filetransfer in progress"),
                        tr("There are %n filetransfer(s) in progress.", nullptr, activeTransfers) +
                            QStringLiteral("<p>") + tr("If you quit now, any transfer will be aborted.") +
                            QStringLiteral("<br>") + tr("Do you really want to quit?") + QStringLiteral("</p>"),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Save, this);
        box.setDefaultButton(QMessageBox::No);
        m_pQuitQuestion = &box;
        const int button = box.exec();
        m_pQuitQuestion = nullptr;
        answer = button == QMessageBox::Yes ? 0 : button == QMessageBox::Save ? 2 : 1;
    }
    if (answer == 0) return QuitConfirmation::Answer::Yes;
    if (answer == 2) return QuitConfirmation::Answer::Save;
    // Closing the box counts as No: the quit is not confirmed.
    return QuitConfirmation::Answer::No;
}

void MainWindow::closeEvent(QCloseEvent* event) {
    event->ignore();
    if (m_hideOnClose) {
        hideToTray();
        return;
    }
    // The closing marks (the flag other windows read, every server tab's
    // closing mark, the 3D sound manager's) are set only once the quit is
    // confirmed below. Set before the question, as the quit sequence was
    // first described, they stayed set when the user answered No and went
    // on working: the Bookmarks Manager then closed without its Save
    // question and lost the edits, a lost connection was never reconnected
    // (the tabs' mark is the same one a user's own disconnect sets, so it
    // cannot be cleared again on No), and the 3D editor closed without
    // asking to apply.

    // An open existing-file question is closed, not answered: its batch
    // waits, and the answer to the quit decides what becomes of it (asked
    // again after No, kept as it is by Yes and Save).
    std::shared_ptr<TransfersSeam> seam = m_seams.transfers;
    QuitConfirmation::Transfers transfers;
    transfers.closeOpenQuestions = [seam] { seam->closeOpenQuestions(); };
    transfers.quitRefused = [seam] { seam->quitRefused(); };
    transfers.activeCount = [seam] { return seam->activeTransferCount(); };
    transfers.markWaitingForUser = [seam] { seam->markWaitingForUser(); };
    transfers.saveForResume = [seam] { seam->saveForResume(); };
    transfers.stopAll = [seam] { seam->stopAll(); };
    if (!QuitConfirmation::confirmQuit(transfers, [this](int active) { return askQuitWithTransfers(active); }))
        return;
    // Confirmed: from here on the program quits.
    s_mainWindowClosing = true;
    if (m_pServerViewManager != nullptr) m_pServerViewManager->markAllClosing();
    // The whisper lists dialog closes with the application without asking.
    // Its mark comes after the question, like the others: set before it, it
    // would stay set after a No, and the dialog would later close without
    // asking about its changes.
    m_seams.whispers->setApplicationClosing();
    m_seams.sound3D->setQuitting();

    if (!m_disconnectWaitOver && m_pServerViewManager != nullptr) {
        bool allDisconnected = true;
        for (ServerViewBase* view : m_pServerViewManager->serverViews())
            if (view->getConnectStatus() != ServerViewBase::Disconnected) allDisconnected = false;
        if (!allDisconnected) {
            if (m_pCloseWait != nullptr) return;  // already waiting
            if (m_pActionConnect != nullptr) m_pActionConnect->setEnabled(false);
            // A server that never answers must not keep the program open.
            m_pCloseWait = new BoundedCloseWait(
                [this] {
                    m_disconnectWaitOver = true;
                    QTimer::singleShot(0, this, &QWidget::close);
                },
                BoundedCloseWait::kDefaultBoundMs, this);
            QObject::connect(m_pServerViewManager, &ServerViewManager::allConnectionsTerminated, m_pCloseWait,
                             &BoundedCloseWait::signalled);
            m_pServerViewManager->disconnectAll(false);
            return;
        }
    }

    if (!m_playbackWaitOver && m_pServerViewManager != nullptr) {
        if (m_pPlaybackWait != nullptr) return;  // already waiting
        // A device that never reports its close must not keep the program open.
        m_pPlaybackWait = new BoundedCloseWait(
            [this] {
                m_playbackWaitOver = true;
                QTimer::singleShot(0, this, &QWidget::close);
            },
            BoundedCloseWait::kDefaultBoundMs, this);
        QObject::disconnect(m_pServerViewManager, &ServerViewManager::allPlaybackDevicesClosed, nullptr, nullptr);
        QObject::connect(m_pServerViewManager, &ServerViewManager::allPlaybackDevicesClosed, m_pPlaybackWait,
                         &BoundedCloseWait::signalled);
        if (!m_pServerViewManager->shutdownAllPlaybackDevices()) return;
        // Nothing to close: go on at once.
        delete m_pPlaybackWait;
        m_pPlaybackWait = nullptr;
        m_playbackWaitOver = true;
    }

    event->accept();
    m_closeAccepted = true;
    QApplication::setQuitOnLastWindowClosed(true);
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        // Only the windows that stand: a hidden one has nothing to close,
        // and a hidden dialog ended below would report a cancel that nobody
        // gave (the options dialog's pages would drop their state).
        if (widget == this || !widget->isVisible()) continue;
        // A dialog ends as if cancelled, without its own questions: the setup
        // wizard asks whether to abort the setup when it is closed, and that
        // question held a quit (a SIGTERM at the first start) for good.
        if (auto* dialog = qobject_cast<QDialog*>(widget)) dialog->done(QDialog::Rejected);
        widget->close();
    }
}

void MainWindow::timerEvent(QTimerEvent* event) {
    if (event->timerId() == m_reconnectTimer.timerId()) {
        m_reconnectTimer.stop();
        onReconnectAfterStandby();
    } else if (event->timerId() == m_memoryLogTimer.timerId()) {
        platform::logMemoryUsage();
    } else if (event->timerId() == m_lookupHousekeepingTimer.timerId()) {
        if (connectionhooks::lookupHousekeeping()) connectionhooks::lookupHousekeeping()();
    } else {
        QMainWindow::timerEvent(event);
    }
}

void MainWindow::disconnectAllForStandby() {
    if (m_pServerViewManager != nullptr) m_pServerViewManager->disconnectAll(true);
}

void MainWindow::startReconnectTimer() { m_reconnectTimer.start(kReconnectAfterStandbyMs, this); }

void MainWindow::onReconnectAfterStandby() {
    if (!SettingsDatabase::instance()
             ->getValue(QStringLiteral("Application"), QStringLiteral("ReconnectAfterStandby"), true)
             .toBool())
        return;
    if (m_pServerViewManager == nullptr) return;
    // Each tab knows whether the standby disconnected it.
    for (ServerViewBase* view : m_pServerViewManager->serverViews())
        if (view->getConnectStatus() == ServerViewBase::Disconnected) view->reconnectAfterStandby();
}

void MainWindow::onUserLoggingMessageEvent(const char* logMessage, int logLevel, const char* logChannel, uint64 logID,
                                           const char* logTime, const char* completeLogString) {
    UserLoggingRelay::onUserLoggingMessageEvent(logMessage, logLevel, logChannel, logID, logTime, completeLogString);
}
