// Status and event slots: file-transfer status events from the library
// thread, the hoster button, update checks and the log indicators. The
// windows these slots open belong to later subsystems; until they run in
// this process the requests do nothing.

#include "shell/mainwindow.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QPixmap>
#include <QPixmapCache>
#include <QPointer>
#include <QStatusBar>
#include <QTimer>
#include <QWizard>

#include "foundation/clienthelpers.h"
#include "foundation/iconmanager.h"
#include "foundation/uilog.h"
#include "pluginsupport.h"
#include "shell/seams/serverviewmanager.h"
#include "shell/statusdisplay.h"
#include "shell/statusevents.h"
#include "shell/linkopener.h"
#include "shell/newswidget.h"
#include "shell/weblinks.h"
#include "shell/trayicon.h"
#include "foundation/settings/settingsdatabase.h"

#include <vmxclient/vmxclient_filetransfer.h>
#include <vmxclient/vmxclient_properties.h>

// Receives status callbacks, menu and timer requests and turns them into work on the main window,
// most of it handed to the subsystems behind m_seams. A transfer status is first re-emitted as a
// signal with its own text copy; the handling slot then gathers the facts into one event, lets
// StatusEvents decide and carries out the outcome. The automatic update check leads into
// onUpdateDone, which shows either the pending first-start wizard or the news. Tool windows are
// kept in member pointers while they exist, so a second request brings up the same window, and
// their destroyed signal is connected once per window.
void MainWindow::onFileTransferStatusEvent(anyID transferID, unsigned int status, const char* statusMessage,
                                           uint64 remotefileSize, uint64 serverConnectionHandlerID) {
    // Library texts are UTF-8.
    if (MainWindow* window = MainWindow::running()) {
        // The signal carries a QString made here, so a receiver that runs later or in another
        // thread does not depend on the library's buffer. A null message becomes an empty string.
        emit window->callHandleFileTransferStatusEvent(transferID, status,
                                                       QString::fromUtf8(statusMessage != nullptr ? statusMessage : ""),
                                                       remotefileSize, serverConnectionHandlerID);
    } else {
        // Reachable before the window exists: not an invariant of ours.
        uilog::error(QStringLiteral("Filetransfer status event, no main window!"));
    }
    // This stands outside the branch above: plug-ins get the event with or without a main window.
    // They receive the raw statusMessage pointer, so unlike the window they can see null.
    PluginSupport::sharedWalk<PluginExport_onFileTransferStatusEvent>([&](auto call) {
        call(transferID, status, statusMessage, remotefileSize, serverConnectionHandlerID);
    });
}

namespace {
// The notification whose text settings say where transfer reports go.
constexpr int kFileTransferCompleteNotification = 0xA002;
// How often a first-start wizard kept back by an open question looks again:
// soon enough to follow the answer without a visible pause.
constexpr int kFirstStartWizardRetryMs = 200;
}  // namespace

// Works in three stages: collect everything the decision needs, ask
// StatusEvents::fileTransferStatus, then apply its outcome. The decision itself stays out of the
// window, so a new rule belongs there and only its effect belongs here.
void MainWindow::onHandleFileTransferStatusEvent(anyID transferID, uint status, const QString& statusMessage,
                                                 uint64 remotefileSize, uint64 serverConnectionHandlerID) {
    int sender = 0;
    // If either this or the file name lookup fails, the status is dropped with one error line,
    // before any record is looked up or changed.
    if (vmxclient_isTransferSender(transferID, &sender) != 0) {
        uilog::error(QStringLiteral("Error getting transfer sender state"));
        return;
    }
    char* name = nullptr;
    if (vmxclient_getTransferFileName(transferID, &name) != 0) {
        uilog::error(QStringLiteral("Error getting transfer filename"));
        return;
    }
    FileTransferStatusEvent event;
    event.status = status;
    event.statusMessage = statusMessage;
    event.handlerID = serverConnectionHandlerID;
    event.fileName = QString::fromUtf8(name != nullptr ? name : "");
    // The name is allocated by the library and has to go back through its own free function.
    // fromUtf8 has already copied the text, so from here on only event.fileName may be used.
    vmxclient_freeMemory(name);
    event.sender = sender != 0;
    TransfersSeam::Record record;
    // The record is a local that is filled before storeStatus runs, so the decision sees the
    // queued flag as it was before this status. Without a record its fields must not be relied on;
    // hasRecord tells the two cases apart.
    event.hasRecord = m_seams.transfers->findTransfer(transferID, &record);
    event.recordQueued = record.queued;
    if (event.hasRecord) m_seams.transfers->storeStatus(transferID, status);
    // A failed download without a record may be an avatar's: its manager
    // handles it (a reset is fetched again) before transferFailed goes out.
    event.avatarTransfer = !event.hasRecord && !event.sender && status != kTransferComplete &&
                           m_seams.avatars->downloadFailed(serverConnectionHandlerID, transferID, status);
    // The tab can be gone by the time the status is handled. A null view is a normal case here and
    // is passed on as hasTab being false.
    ServerViewBase* view =
        m_pServerViewManager != nullptr ? m_pServerViewManager->getServerView(serverConnectionHandlerID) : nullptr;
    event.hasTab = view != nullptr;
    // The text setting is looked up by the view's sound pack, hence the null test first. A
    // location of 0 means no report in the chat.
    event.notifyInChat = view != nullptr &&
                         m_seams.notifications->getTextLocation(view->getSoundPackName(), kFileTransferCompleteNotification) != 0;

    // The decision calls this lambda only if it wants to know whether somebody takes care of the
    // failure. The listener answers through handled, which is read right after the emit, so it has
    // to be connected directly; a queued listener would answer too late.
    const FileTransferStatusOutcome out = StatusEvents::fileTransferStatus(event, [&] {
        bool handled = false;
        emit transferFailed(transferID, handled);
        return handled;
    });
    // The outcome's flags are tested one by one and not as alternatives, so one status can have
    // several effects. The calls that change the transfer list come before the signals, so a
    // listener that looks at the list finds it already told about this status.
    if (out.clearStoppedAndQueued) m_seams.transfers->clearStoppedAndQueued(transferID);
    if (out.setDone) m_seams.transfers->setDone(transferID, out.errorText);
    if (out.setStopped) m_seams.transfers->setStopped(transferID);
    if (out.uploadFinished)
        emit uploadFinished(record.serverConnectionHandlerID, record.channelID, transferID, event.fileName, record.path);
    if (out.transferCompleted) emit transferCompleted(transferID);
    if (out.logNoHandler)
        uilog::info(QStringLiteral("Got filetransfer status, but no serverConnectionHandler: %1 %2 %3")
                        .arg(transferID)
                        .arg(status)
                        .arg(statusMessage));
    if (out.fileExists) emit fileTransferFileExists(transferID, remotefileSize, serverConnectionHandlerID);
    if (!out.serverMessage.isEmpty()) emit printServerMessage(out.serverMessage, serverConnectionHandlerID, 18);
}

// Brings the button in line with the server's three host button properties. Icon work is done only
// when the image address changed; text and visibility are set on each call.
void MainWindow::updateHosterButton(uint64 serverConnectionHandlerID) {
    // All tabs share one button, so an update from a tab in the background must not replace what
    // the current tab shows.
    if (m_pActionHosterButton == nullptr || m_pServerViewManager == nullptr ||
        serverConnectionHandlerID != m_pServerViewManager->getCurrentServerConnectionHandlerID())
        return;
    const QString gfxUrl = getServerVariableAsQString(serverConnectionHandlerID, virtualserver_hostbutton_gfx_url);
    const QString toolTip = getServerVariableAsQString(serverConnectionHandlerID, virtualserver_hostbutton_tooltip);
    const QString url = getServerVariableAsQString(serverConnectionHandlerID, virtualserver_hostbutton_url);
    // The address last dealt with is kept in the action's own data. Changing between two tabs with
    // the same address therefore keeps the icon and requests nothing.
    if (gfxUrl != actionDataValue(m_pActionHosterButton, QStringLiteral("gfxUrl"), QString()).toString()) {
        bool applied = false;
        if (!gfxUrl.isEmpty()) {
            const QString file = m_seams.remoteImages->requestHosterImage(serverConnectionHandlerID, gfxUrl);
            if (!file.isEmpty()) {
                QPixmap pixmap;
                // The cache key is the file path, so a picture is not decoded again as long as its
                // entry stays in the cache.
                if (!QPixmapCache::find(file, &pixmap)) {
                    pixmap.load(file);
                    QPixmapCache::insert(file, pixmap);
                }
                if (!pixmap.isNull()) {
                    m_pActionHosterButton->setIcon(QIcon(pixmap));
                    applied = true;
                }
            }
        }
        // Stored even if no picture could be shown yet. Later updates with the same address then
        // leave the icon alone, and a picture that arrives afterwards is set by
        // onHosterButtonGfxAvailable.
        setActionDataValue(m_pActionHosterButton, QStringLiteral("gfxUrl"), gfxUrl);
        // Also reached when the new address is empty; without it the previous server's picture
        // would stay on the button.
        if (!applied) m_pActionHosterButton->setIcon(IconManager::getIcon(QStringLiteral("24x24_hoster_button.png")));
    }
    m_pActionHosterButton->setText(toolTip);
    m_pActionHosterButton->setStatusTip(toolTip);
    // Without a link a click would have nothing to open, so the button is hidden, even if a
    // picture or tooltip is set.
    m_pActionHosterButton->setVisible(!url.isEmpty());
}

void MainWindow::onHosterButtonTriggered() {
    const uint64 handler =
        m_pServerViewManager != nullptr ? m_pServerViewManager->getCurrentServerConnectionHandlerID() : 0;
    const QUrl url = StatusEvents::hosterButtonUrl(getServerVariableAsQString(handler, virtualserver_hostbutton_url));
    // The link is text set by the server. Whatever hosterButtonUrl does not turn into a valid URL
    // opens nothing, and no message is shown.
    if (url.isValid()) QDesktopServices::openUrl(url);
}

void MainWindow::onHosterButtonGfxAvailable(uint64 serverConnectionHandlerID, const QString& path) {
    // The user may have changed tabs while the picture was on its way; it is then ignored instead
    // of being shown for the wrong server.
    if (m_pActionHosterButton == nullptr || path.isEmpty() || m_pServerViewManager == nullptr ||
        serverConnectionHandlerID != m_pServerViewManager->getCurrentServerConnectionHandlerID())
        return;
    m_pActionHosterButton->setIcon(QIcon(path));
}

void MainWindow::onAutoCheckUpdate() {
    // "-ingame" does not hold the check back until an overlay reports itself:
    // no overlay runs on this platform, so that report never comes and the
    // program would never look for updates again.
    // A check already running is left alone, without a line about the last one.
    if (m_seams.updater->exists()) return;
    // On the first run nothing is stored, so last is an invalid date and the log line ends after
    // the colon.
    SettingsDatabase* settings = SettingsDatabase::instance();
    const QDateTime last =
        settings->getValue(QStringLiteral("General"), QStringLiteral("LastUpdateCheck")).toDateTime();
    uilog::info(QStringLiteral("Last update check was: ") + last.toString());
    const QDateTime now = QDateTime::currentDateTime();
    if (StatusEvents::updateCheckDue(last, now)) {
        // The time is stored before the check starts, so a check that fails or never answers
        // counts as well and the next one waits until it is due again.
        settings->setValue(QStringLiteral("General"), QStringLiteral("LastUpdateCheck"), now);
        // The updater may call back after the window is gone. The QPointer is null by then and the
        // callback does nothing.
        QPointer<MainWindow> self(this);
        m_seams.updater->checkForUpdate(this, true, false, [self] {
            if (self) self->onUpdateDone();
        });
        return;
    }
    // With no check due there is no callback to wait for, so the wizard or the news get their turn
    // at once.
    onUpdateDone();
}

// Level 1 counts on the error display and level 2 on the warning display; other levels leave the
// status bar alone.
void MainWindow::onNewLogMessage(int level) {
    StatusDisplay* display = level == 1 ? static_cast<StatusDisplay*>(m_pStatusErrorDisplay)
                             : level == 2 ? static_cast<StatusDisplay*>(m_pStatusWarningDisplay)
                                          : nullptr;
    if (display == nullptr) return;
    display->show();
    display->increment();
}

void MainWindow::onShowFileTransferView() {
    // Created on the first request and reused after that. The seam may return null, in which case
    // the next request tries again.
    if (m_pFileTransferView == nullptr) m_pFileTransferView = m_seams.transfers->makeTransferView();
    if (m_pFileTransferView == nullptr) return;
    m_pFileTransferView->show();
    // Clears only the minimised bit, so a window that was maximised before comes back maximised.
    m_pFileTransferView->setWindowState(m_pFileTransferView->windowState() & ~Qt::WindowMinimized);
    m_pFileTransferView->raise();
    m_pFileTransferView->activateWindow();
}
void MainWindow::onFriendFoeManagerRequest(const QString& uid) {
    QWidget* window = m_seams.contacts->showContactManager(m_pFriendFoeManager, uid);
    // The seam gets the known window and may hand the same one back. Only a window not seen before
    // is connected; otherwise each request would add another call of the destroyed slot.
    if (window == nullptr || window == m_pFriendFoeManager) return;
    m_pFriendFoeManager = window;
    connect(window, &QObject::destroyed, this, &MainWindow::onFriendFoeManagerDestroyed);
}
void MainWindow::onFriendFoeManagerRequest() { onFriendFoeManagerRequest(QString()); }
// Unlike the automatic check, this neither reads nor writes LastUpdateCheck here, and its empty
// callback keeps a manual check from leading into the wizard or the news.
void MainWindow::onCheckUpdate() {
    if (!m_seams.updater->exists()) m_seams.updater->checkForUpdate(this, false, false, {});
}

void MainWindow::onUseToken(ServerViewBase* view, bool newServer) {
    if (view == nullptr && m_pServerViewManager != nullptr) view = m_pServerViewManager->getCurrentServerView();
    if (view == nullptr) return;
    // The connection's ID is kept because the view pointer may dangle once the question below
    // returns: the tab can be closed while it is open.
    const uint64 handler = view->getServerConnectionHandlerID();
    const QString prompt =
        newServer ? tr("<p>This is a newly configured server for which administrator privileges have not yet been "
                       "claimed.<br>Please enter the Privilege Key that was automatically generated when this server "
                       "was created<br>to gain administrator privileges.</p><p>Enter Privilege Key:</p>")
                  : tr("Enter Privilege Key:");
    QString text;
    // Cancelling and confirming an empty field end the same way, without a message.
    if (!m_seams.askText(this, tr("Use Privilege Key"), prompt, &text) || text.isEmpty()) return;
    // The question was modal: find the tab again.
    view = m_pServerViewManager->getServerView(handler);
    if (view == nullptr || view->getConnectStatus() == ServerViewBase::Disconnected) return;
    const QByteArray key = extractTokenFromLog(text).toUtf8();
    // The callback is registered before the request is sent, so an answer cannot arrive ahead of
    // it. The byte array must live until the call below returns, as only a pointer into it is
    // passed; an empty code is passed as null.
    const QByteArray returnCode = view->registerAnswerCallback().toUtf8();
    // The key itself never reaches a log line.
    if (vmxclient_privilegeKeyUse(handler, key.constData(), returnCode.isEmpty() ? nullptr : returnCode.constData()) !=
        ERROR_ok)
        uilog::error(QStringLiteral("Error using Privilege Key"));
}
void MainWindow::onUseToken(ServerViewBase* view) { onUseToken(view, false); }
void MainWindow::onUseToken() { onUseToken(nullptr, false); }
void MainWindow::onBookmarksManagerRequest(const QString& text) {
    if (m_pBookmarksManager == nullptr) {
        m_pBookmarksManager = m_seams.bookmarks->createBookmarksManager();
        if (m_pBookmarksManager == nullptr) return;
        QObject::connect(m_pBookmarksManager, &QObject::destroyed, this, &MainWindow::onBookmarksManagerDestroyed);
    }
    // Brought up as the other tool windows are: a minimised manager
    // stayed minimised when asked for again, so the request showed nothing.
    m_pBookmarksManager->show();
    m_pBookmarksManager->setWindowState(m_pBookmarksManager->windowState() & ~Qt::WindowMinimized);
    m_pBookmarksManager->raise();
    m_pBookmarksManager->activateWindow();
    // Selecting comes after the window is up. An empty text, as from the overload without
    // arguments, only brings the manager to the front.
    if (!text.isEmpty()) m_seams.bookmarks->selectBookmark(m_pBookmarksManager, text);
}
void MainWindow::onBookmarksManagerRequest() { onBookmarksManagerRequest(QString()); }
void MainWindow::onUrlCatcherRequest() {
    QWidget* window = m_seams.toolWindows->showUrlCatcher(m_pUrlCatcher);
    if (window == nullptr || window == m_pUrlCatcher) return;
    m_pUrlCatcher = window;
    QObject::connect(window, &QObject::destroyed, this, &MainWindow::onUrlCatcherDestroyed);
}
void MainWindow::onFileTransferRequest() { onShowFileTransferView(); }
void MainWindow::onAllTransfersFinished() {
    if (m_pTrayIcon != nullptr) m_pTrayIcon->setToolTip(m_trayToolTip);
    // Only a visible transfer window is closed; the tooltip above is reset in either case.
    if (m_pFileTransferView == nullptr || !m_pFileTransferView->isVisible()) return;
    if (SettingsDatabase::instance()
            ->getValue(QStringLiteral("FileTransfer"), QStringLiteral("CloseFileTransfersOnFinished"), false)
            .toBool())
        m_pFileTransferView->close();
}
void MainWindow::onAutoActivateMicro(int) { onAutoActivateMicro(); }
void MainWindow::onVisitWebpageRequest() { LinkOpener::open(QString::fromLatin1(weblinks::kWebsite)); }
void MainWindow::onVisitSupportForum() { LinkOpener::open(QString::fromLatin1(weblinks::kSupportForum)); }
void MainWindow::onVisitTutorials() { LinkOpener::open(QString::fromLatin1(weblinks::kTutorials)); }
void MainWindow::onVisitRentAServer() { LinkOpener::open(QString::fromLatin1(weblinks::kRentAServer)); }
void MainWindow::onServerLogRequest() {
    ServerViewBase* view = m_pServerViewManager != nullptr ? m_pServerViewManager->getCurrentServerView() : nullptr;
    if (view == nullptr) return;
    // Only a new window is connected: these signals carry every tab's events
    // and each window picks its own connection's.
    QWidget* window = m_seams.toolWindows->showServerLog(view);
    if (window == nullptr) return;
    // The window is known here only as a QWidget, so signals and slots are matched by their text
    // at run time. Renaming a slot or changing its arguments still compiles, and the connection
    // then fails with no more than a warning.
    connect(this, SIGNAL(serverLogMessage(uint64,QString)), window, SLOT(onServerLogMessage(uint64,QString)));
    connect(this, SIGNAL(serverLogMessageFinished(uint64,uint64)), window,
            SLOT(onServerLogMessageFinished(uint64,uint64)));
    connect(this, SIGNAL(serverNameChanged(uint64,QString)), window, SLOT(onServerNameChanged(uint64,QString)));
}
void MainWindow::onUpdateDone() {
    // A pending first-start wizard comes first; the news pages wait for
    // the next start.
    if (m_firstStart) {
        // A question the start left open (the plug-in file type) would end
        // up under the modal wizard, unanswerable until the wizard closes:
        // the wizard waits for it. Queued links keep waiting meanwhile.
        if (QWidget* modal = QApplication::activeModalWidget(); modal != nullptr && modal != m_pSetupWizard) {
            // The line is logged once per wait. At 200 ms a question left open for five seconds
            // would otherwise write about 25 of them.
            if (!m_firstStartWizardHeld)
                uilog::info(QStringLiteral("First start: the setup wizard waits for an open question"));
            m_firstStartWizardHeld = true;
            // Naming this as the context drops the pending call if the window is destroyed first.
            QTimer::singleShot(kFirstStartWizardRetryMs, this, &MainWindow::onUpdateDone);
            return;
        }
        // Cleared before the wizard is made, so a failed creation is not tried again in this run
        // and control falls through to the news.
        m_firstStart = false;
        if (m_pSetupWizard != nullptr || createSetupWizard(true)) {
            uilog::info(QStringLiteral("First start: showing the setup wizard"));
            m_pSetupWizard->show();
            return;
        }
    }
    // Reached when no first start is pending, or when one was but no wizard could be made.
    if (m_seams.toolWindows->isNewNewsVersion()) m_seams.toolWindows->showNewsBrowser();
}
void MainWindow::onCheckNews() {
    // Only the line the updater stored last; fetching news is the updater's.
    SettingsDatabase* db = SettingsDatabase::instance();
    if (db == nullptr || !db->exists(QStringLiteral("News"), QStringLiteral("NewsText"))) return;
    // While NewsClosed is stored as true, the line stays away even though its text is still in the
    // database.
    if (db->getValue(QStringLiteral("News"), QStringLiteral("NewsClosed"), false).toBool()) return;
    showNews(db->getValue(QStringLiteral("News"), QStringLiteral("NewsText")).toString());
}
void MainWindow::showNews(const QString& text) {
    if (m_pNewsWidget == nullptr) {
        m_pNewsWidget = new NewsWidget(this);
        QObject::connect(m_pNewsWidget, &NewsWidget::newsWidgetClosed, this, &MainWindow::onNewsWidgetClosed);
        // Index 1 asks for the second place among the permanent widgets, and the stretch of 1 lets
        // the line take up spare width. Later texts reuse this widget.
        statusBar()->insertPermanentWidget(1, m_pNewsWidget, 1);
    }
    m_pNewsWidget->setNews(text);
}
void MainWindow::onShowNewsTicker() {
    if (!m_seams.updater->exists()) m_seams.updater->checkForUpdate(this, false, true, {});
}
void MainWindow::onShowPluginDialog() {
    QDialog* dialog = m_seams.toolWindows->showPluginDialog(this);
    // The dialog stays the same while open: one connection, however often it is shown.
    if (dialog != nullptr) {
        // Qt can recognise a duplicate here because both ends are named members; it could not do
        // so for a lambda.
        QObject::connect(dialog, SIGNAL(pluginChanged()), this, SLOT(onCreatePluginMenu()), Qt::UniqueConnection);
    }
}
void MainWindow::onOpenOfflineMessageDialog(uint64 serverConnectionHandlerID) {
    if (m_seams.offlineMessages) m_seams.offlineMessages->showOfflineMessages(m_pServerViewManager, serverConnectionHandlerID);
}
void MainWindow::onOpenOfflineMessageDialog() { onOpenOfflineMessageDialog(0); }
// Returns true only with m_pSetupWizard set, so callers may show it without another test. The
// factory itself may be empty, which counts as having no wizard.
bool MainWindow::createSetupWizard(bool firstStart) {
    QDialog* wizard = m_seams.makeSetupWizard ? m_seams.makeSetupWizard(this, firstStart) : nullptr;
    if (wizard == nullptr) return false;
    m_pSetupWizard = wizard;
    QObject::connect(wizard, &QDialog::accepted, this, &MainWindow::onSetupWizardAccepted);
    QObject::connect(wizard, &QObject::destroyed, this, &MainWindow::onSetupWizardClosed);
    return true;
}

void MainWindow::onSetupWizard() {
    if (m_pSetupWizard == nullptr) {
        // Opening the wizard by hand also settles a pending first start; otherwise onUpdateDone
        // would bring it up a second time.
        m_firstStart = false;
        if (!createSetupWizard(false)) return;
    }
    m_pSetupWizard->show();
}

void MainWindow::onSetupWizardAccepted() {
    // Only a QWizard has fields to read. With any other dialog the cast gives null and no
    // follow-up window opens. The fields must be read here, while the wizard still exists.
    auto* wizard = qobject_cast<QWizard*>(m_pSetupWizard);
    if (wizard == nullptr) return;
    // Spaced out so the windows do not open on top of each other at once.
    if (wizard->field(QStringLiteral("bookmarks")).toBool())
        QTimer::singleShot(100, this, qOverload<>(&MainWindow::onBookmarksManagerRequest));
    if (wizard->field(QStringLiteral("serverlist")).toBool())
        QTimer::singleShot(200, this, &MainWindow::onWebServerList);
    // The delays are fixed, not cumulative: with only this box ticked, the page still opens after
    // 300 ms.
    if (wizard->field(QStringLiteral("rentAServer")).toBool())
        QTimer::singleShot(300, this, &MainWindow::onVisitRentAServer);
}

void MainWindow::onSetupWizardClosed() {
    // Runs from the destroyed signal, so the dialog may no longer be used; only the pointer is
    // cleared, which lets the next request build a new wizard.
    m_pSetupWizard = nullptr;
    // A first start left the menu unbuilt; without bookmarks it still gets
    // the public-server entry.
    if (SettingsDatabase::instance()->getKeys(QStringLiteral("Bookmarks")).isEmpty())
        m_seams.bookmarks->rebuildMenu();
}
