// The server tabs: registry, adding and removing views, tab texts, colours,
// icons and close buttons, and the reactions to a view's connection state.
// The tab menu, profiles and the operations on all tabs are in
// serverviewmanager_menu.cpp.

#include "serverviewmanager.h"

#include <QAction>
#include <QApplication>
#include <QColor>
#include <QIcon>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QSplitter>
#include <QStyle>

#include "foundation/iconmanager.h"
#include "foundation/scopedtimer.h"
#include "foundation/textformat.h"
#include "foundation/uilog.h"
#include "infoframe.h"
#include "pluginsupport.h"
#include "seams/serverviewseams.h"
#include "serverviewsupport.h"
#include "servertabsseam.h"
#include "unfinishedtransfersquestion.h"
#include "shell/mainwindow.h"
#include "shell/pokedialog.h"
#include "shell/seams/mainwindowseams.h"
#include "shell/trayicon.h"
#include "foundation/settings/settingsdatabase.h"
#include "widgets/improvedtabbar.h"
#include "widgets/improvedtabbarclosebutton.h"

namespace servertabs {

namespace {
// A chat message arrived while the tab was in the background.
constexpr int kTabStateNewMessage = 4;
constexpr int kTabStateNormal = 1;
const QColor kNewMessageColor(QStringLiteral("#0075C4"));

// The tabs' checks name the manager's file as the rest of the program's
// lines do, whichever folder it is built from.
constexpr char kAssertionSource[] = "client/clientui/UI_qt/serverviewmanager";

void assertion(const char* expression, int line) {
    // Logged at error level, not at the level that ends the program: a view
    // whose connection the library could not set up has handler id 0, and
    // a second such view repeats the id, so the registry's checks are
    // reachable by a library failure.
    uilog::assertionAt(QString::fromLatin1(expression), kAssertionSource, static_cast<unsigned>(line));
}

MainWindow* asMainWindow(QWidget* window) { return qobject_cast<MainWindow*>(window); }

// A question that does not block: shown, in front and active.
void bringUp(QWidget* box) {
    box->show();
    box->raise();
    box->activateWindow();
}
}  // namespace

ServerViewManager::ServerViewManager(QWidget* mainWindow, QObject* chatTabWidget)
    : ::ServerViewManager(nullptr),
      m_mainWindow(mainWindow),
      m_chatTabWidget(chatTabWidget),
      m_resolver(std::make_unique<HostResolver>()) {
    // The views ask their tabs through the seam; the info frame and the
    // per-server windows stay with whoever provided them before.
    ServerViewSeams& seams = ServerViewSeams::current();
    seams.fillStandIns();
    m_previousSeam = seams.serverTabs;
    seams.serverTabs = std::make_shared<ServerTabsSeam>(this, m_previousSeam);
    // A poke dialog names the server of its tab.
    const QPointer<ServerViewManager> tabs(this);
    PokeDialog::setServerNameLookup([tabs](uint64 scHandlerID) {
        const ServerView* view = tabs ? tabs->getServerView(scHandlerID) : nullptr;
        return view != nullptr ? view->getServerNameCached() : QString();
    });

    auto* bar = new ImprovedTabBar(this);
    setTabBar(bar);
    setMovable(true);
    setUsesScrollButtons(true);
    if (improvedTabBar() == nullptr) assertion("tb", __LINE__);
    connect(bar, &ImprovedTabBar::rightMousePressed, this, &ServerViewManager::onTabRightMousePressed);
    connect(bar, &ImprovedTabBar::middleMousePressed, this, &ServerViewManager::onMiddleMousePressed);
    bar->setupServerTabsAction();
    // Adding and closing tabs show and hide the strip by the choice as it
    // stands now: read once at start, a strip turned on went as soon as the
    // tabs were closed down to one, and one turned off stayed hidden when a
    // second connection was opened.
    connect(bar->serverTabsAction(), &QAction::toggled, this, &ServerViewManager::setAlwaysShowTabBar);

    setContextMenuPolicy(Qt::ActionsContextMenu);
    createTabMenu();
    connect(this, &ServerViewManager::closeServerView, this, &ServerViewManager::onCloseServerView);
    connect(this, &QTabWidget::currentChanged, this, &ServerViewManager::onCurrentChanged);
    m_addBookmarkAction->setEnabled(false);

    bool alwaysShow = false;
    if (SettingsDatabase* db = SettingsDatabase::instance())
        alwaysShow =
            db->getValue(QStringLiteral("Application"), QStringLiteral("AlwaysShowServersTabBar"), false).toBool();
    setAlwaysShowTabBar(alwaysShow);

    addServerView(ConnectInfo());
    if (!m_alwaysShowTabBar) tabBar()->hide();

    if (m_chatTabWidget != nullptr && m_chatTabWidget->metaObject()->indexOfSignal("closeServerView(uint64)") >= 0)
        connect(m_chatTabWidget, SIGNAL(closeServerView(uint64)), this, SLOT(onCloseServerView(uint64)));
}

ServerViewManager::~ServerViewManager() {
    if (!m_TabList.isEmpty()) assertion("m_TabList.empty()", __LINE__);
    // Views still listed go with the widget; they must not call back.
    for (ServerView* view : std::as_const(m_TabList)) view->disconnect(this);
    ServerViewSeams& seams = ServerViewSeams::current();
    if (auto* mine = dynamic_cast<ServerTabsSeam*>(seams.serverTabs.get()); mine != nullptr)
        seams.serverTabs = mine->next();
}

bool ServerViewManager::focusChatInput() {
    MainWindow* window = asMainWindow(m_mainWindow);
    if (window == nullptr) return false;
    window->focusChatInput();
    return true;
}

ImprovedTabBar* ServerViewManager::improvedTabBar() const { return qobject_cast<ImprovedTabBar*>(tabBar()); }

QAction* ServerViewManager::serverTabsAction() const {
    ImprovedTabBar* bar = improvedTabBar();
    return bar != nullptr ? bar->serverTabsAction() : nullptr;
}

void ServerViewManager::tabInserted(int /*index*/) { emit tabsModified(currentIndex()); }

void ServerViewManager::tabRemoved(int /*index*/) { emit tabsModified(currentIndex()); }

void ServerViewManager::setAlwaysShowTabBar(bool show) {
    m_alwaysShowTabBar = show;
    if (!show && tabBar()->isVisible() && count() < 2)
        tabBar()->hide();
    else if (show && tabBar()->isHidden())
        tabBar()->show();
}

// ---- the registry

ServerView* ServerViewManager::getCurrentServerView() const { return qobject_cast<ServerView*>(currentWidget()); }

ServerView* ServerViewManager::getServerView(uint64 scHandlerID) const { return m_TabList.value(scHandlerID, nullptr); }

QList<ServerViewBase*> ServerViewManager::serverViews() const {
    QList<ServerViewBase*> out;
    out.reserve(m_TabList.size());
    for (ServerView* view : m_TabList) out.append(view);
    return out;
}

ServerView* ServerViewManager::getServerViewByUID(const QString& serverUID) const {
    // An unconnected tab holds no identifier: an empty one would name
    // whichever such tab comes first, a server nobody asked for.
    if (serverUID.isEmpty()) return nullptr;
    for (ServerView* view : m_TabList)
        if (view->getServerUniqueIdentifier() == serverUID) return view;
    return nullptr;
}

QString ServerViewManager::resolveToIp(const QString& text) { return m_resolver->resolve(text); }

uint64 ServerViewManager::findServerViewByAddress(const QString& serverUID, const QString& host, int port) {
    for (ServerView* view : m_TabList) {
        const uint64 id = view->getServerConnectionHandlerID();
        char* uid = nullptr;
        QString viewUID;
        if (vmxclient_getServerVariableAsString(id, virtualserver_unique_identifier, &uid) == ERROR_ok && uid) {
            viewUID = QString::fromUtf8(uid);
        }
        if (uid) vmxclient_freeMemory(uid);
        if (!viewUID.isEmpty() && viewUID == serverUID) return id;

        QString viewHost;
        quint16 viewPort = 0;
        view->getServerAddress(viewHost, viewPort);
        const QString viewIp = resolveToIp(viewHost);
        const QString givenIp = resolveToIp(host);
        if (!viewIp.isEmpty() && !givenIp.isEmpty() && viewIp == givenIp && viewPort == port) return id;
    }
    return 0;
}

// ---- adding a view

void ServerViewManager::connectView(ServerView* view) {
    connect(view, &ServerView::statusChanged, this, &ServerViewManager::serverStatusChanged);
    connect(view, &ServerView::connected, this, qOverload<uint64>(&ServerViewManager::onCaptureDeviceActivated));
    connect(view, &ServerView::connectionFailed, this,
            qOverload<uint64>(&ServerViewManager::onCaptureDeviceActivated));
    connect(view, &ServerView::connected, this, &ServerViewManager::onServerViewConnected);
    connect(view, &ServerView::connectionLost, this, &ServerViewManager::onServerViewConnectionLost);
    connect(view, &ServerView::disconnectedSucessfully, this, &ServerViewManager::onServerViewDisconnected);
    MainWindow* window = asMainWindow(m_mainWindow);
    if (window != nullptr && window->getTrayIcon() != nullptr)
        connect(view, &ServerView::connectionLost, window->getTrayIcon(), qOverload<quint64>(&TrayIcon::onResetIcon));
    connect(view, &ServerView::connectionLost, this, &ServerViewManager::onResetTabIcon);
    // The stop action works on the current tab: only the current tab's own
    // lost connection may reach it. Another tab losing its connection must
    // not end the recording the user runs on the current one.
    if (window != nullptr)
        connect(view, &ServerView::connectionLost, window, [this, window](uint64 scHandlerID) {
            ServerView* current = getCurrentServerView();
            if (current != nullptr && current->getServerConnectionHandlerID() == scHandlerID) window->onStopRecording();
        });
    connect(view, &ServerView::serverNameChanged, this, &ServerViewManager::onServerNameChanged);
    connect(view, &ServerView::playbackDeviceClosed, this, &ServerViewManager::onPlaybackDeviceClosed);
    if (window != nullptr) {
        connect(view, &ServerView::nicknameChanged, window, [window](ServerView* v) { window->onNicknameChanged(v); });
        // The status bar may name the tab's identity.
        connect(view, &ServerView::identiyNameChanged, window,
                [window](ServerView* v) { window->updateServerStatusWidget(v); });
        connect(window, &MainWindow::printServerMessage, view, &ServerView::onPrintServerMessage);
        connect(window, &MainWindow::fileTransferFileExists, view, &ServerView::onFileTransferFileExists);
        // A finished upload shows in the channel's browser window.
        connect(window, &MainWindow::uploadFinished, view, &ServerView::onUploadFinished);
        connect(view, &ServerView::serverLogMessage, window, &MainWindow::serverLogMessage);
        connect(view, &ServerView::serverLogMessageFinished, window, &MainWindow::serverLogMessageFinished);
        // The info pane fetches the images of channel descriptions; their
        // transfers end through the window's signals.
        if (auto* frame = view->findChild<InfoFrame*>()) frame->followTransfers(window);
    }
    // Whispering on the lost connection ends, and what the receiver learnt of it goes.
    connect(view, &ServerView::connectionLost, this, [](uint64 scHandlerID) {
        ServerViewSeams& seams = ServerViewSeams::current();
        seams.fillStandIns();
        seams.whisper->onServerViewDisconnected(scHandlerID);
    });
    // Two more receivers hear of every view: the whisper receive list
    // forgets a lost connection through the whisper seam above, and the chat
    // tab widget learns of clients leaving through the chat seam, to which
    // each view hands itself when it is made.
}

void ServerViewManager::addServerView(const ConnectInfo& info) {
    if (ServerView* current = getCurrentServerView(); current != nullptr && !m_TabList.isEmpty()) {
        if (SettingsDatabase* db = SettingsDatabase::instance())
            db->setValue(QStringLiteral("Global"), QStringLiteral("InfoAreaWidth"),
                         QString::fromLatin1(current->splitterState().toHex()));
    }
    const bool hadOneTab = count() == 1;

    ServerView* view = nullptr;
    {
        ScopedTimer guard(QStringLiteral("SERVERVIEW"));
        view = new ServerView(m_mainWindow, m_chatTabWidget, info);
    }
    connectView(view);

    const uint64 id = view->getServerConnectionHandlerID();
    if (m_TabList.contains(id)) assertion("m_TabList.constFind(scHandlerID) == m_TabList.constEnd()", __LINE__);
    m_TabList.insert(id, view);

    const QString text = info.address.isEmpty() && view->getConnectStatus() == ServerViewBase::Disconnected
                             ? tabsText("No server")
                             : view->getServerNameCached();
    addTab(view, QString(text).replace(QLatin1Char('&'), QStringLiteral("&&")));
    onServerViewConnected(id);
    setCurrentWidget(view);
    if (!m_alwaysShowTabBar && count() > 1) tabBar()->show();
    if (hadOneTab) emit singleOrMultipleServersChanged(true);

    // Under the tab bar from the start: a child widget of the view would
    // become a third pane of its splitter, if only until the tab bar takes it.
    auto* button = new ImprovedTabBarCloseButton(view, tabBar());
    button->setObjectName(QStringLiteral("ServerTabCloseButton"));
    connect(button, &ImprovedTabBarCloseButton::closeRequestedTab, this, &ServerViewManager::onCloseTabButton);
    // An icon pack without the close picture left a blank square: the
    // style's own close icon stands in.
    if (button->icon().isNull()) button->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    tabBar()->setTabButton(indexOf(view), QTabBar::RightSide, button);

    updateCloseButtons();
    onResetTabIcon(id);
}

void ServerViewManager::connectInView(const ConnectInfo& info, ServerViewBase* target) {
    auto* view = qobject_cast<ServerView*>(target);
    if (view == nullptr) view = getCurrentServerView();
    if (view == nullptr) return;
    // A closed tab stays until its sound has shut down; a connection
    // started in it meanwhile would go with it: it gets a tab of its own.
    if (m_pendingRemoval.contains(view->getServerConnectionHandlerID())) {
        addServerView(info);
        return;
    }
    view->onConnectToServer(info, false);
}

// ---- current tab

void ServerViewManager::onCurrentChanged(int index) {
    m_contextTabIndex = index;
    ServerView* view = getCurrentServerView();
    m_contextHandlerID = view != nullptr ? view->getServerConnectionHandlerID() : 0;
    emit autoActivateMicro(index);
    if (QApplication::keyboardModifiers() & Qt::ShiftModifier)
        emit tabsModifiedShiftPressed(index);
    else
        emit tabsModified(index);
    const uint64 id = view != nullptr ? view->getServerConnectionHandlerID() : 0;
    ServerViewSeams& seams = ServerViewSeams::current();
    seams.fillStandIns();
    seams.chat->setCurrentServer(id);
    if (view != nullptr) view->updateTabState(kTabStateNormal, id);
    if (g_pluginSupport) g_pluginSupport->currentServerConnectionChanged(id);
}

// ---- texts, colours, icons

void ServerViewManager::onServerNameChanged(uint64 scHandlerID, const QString& name) {
    ServerView* view = getServerView(scHandlerID);
    if (view == nullptr) return;
    QString text = name;
    text.replace(QLatin1Char('&'), QStringLiteral("&&"));
    setTabText(indexOf(view), markTextDirection(text));
    const QString serverName = view->getServerName();
    ServerViewSeams& seams = ServerViewSeams::current();
    seams.fillStandIns();
    seams.chat->renameTab(serverName, ChatTabSpecifier{scHandlerID, TextMessageTarget_SERVER, 0, {}, {}});
    if (MainWindow* window = asMainWindow(m_mainWindow)) {
        window->updateTrayToolTip(view);
        window->setServerName(scHandlerID, view->getServerUniqueIdentifier(), serverName);
    }
}

void ServerViewManager::setTabTextColor(ServerView* view, const QColor& color) {
    const int index = indexOf(view);
    if (index >= 0) tabBar()->setTabTextColor(index, color);
}

void ServerViewManager::markTab(uint64 scHandlerID) {
    if (!m_TabList.contains(scHandlerID)) return;
    for (ServerView* view : std::as_const(m_TabList)) {
        if ((view->getTabState() & kTabStateNewMessage) != 0) {
            setTabTextColor(view, kNewMessageColor);
            setTabIcon(view->getServerConnectionHandlerID(), IconManager::getIcon(QStringLiteral("16x16_new_chat.png")));
        } else {
            setTabTextColor(view, Qt::black);
        }
    }
}

void ServerViewManager::setTabIcon(uint64 scHandlerID, const QIcon& icon) {
    ServerView* view = getServerView(scHandlerID);
    if (view == nullptr) return;
    QTabWidget::setTabIcon(indexOf(view), icon);
}

void ServerViewManager::onResetTabIcon(uint64 scHandlerID) {
    ServerView* view = getServerView(scHandlerID);
    if (view == nullptr) return;
    const QString path = view->getServerIconPath();
    setTabIcon(scHandlerID, path.isEmpty() ? IconManager::getInstanceData() : QIcon(path));
}

// ---- close buttons

bool ServerViewManager::isAllDisconnected() const {
    for (ServerView* view : m_TabList)
        if (view->getConnectStatus() != STATUS_DISCONNECTED) return false;
    return true;
}

void ServerViewManager::updateCloseButtons() {
    QTabBar* bar = tabBar();
    const bool hideSingle = isAllDisconnected() && bar->count() == 1;
    for (int i = 0; i < bar->count(); ++i) {
        if (QWidget* button = bar->tabButton(i, QTabBar::RightSide)) button->setVisible(!hideSingle);
    }
}

// ---- closing

bool ServerViewManager::askCloseConnected(ServerView* view, bool onlyTab) {
    SvPromptRequest question;
    question.key = QStringLiteral("CloseActiveServerTab");
    question.kind = SvPromptRequest::Question;
    question.title = onlyTab ? tabsText("Disconnect from Server") : tabsText("Close Connected Server Tab");
    const QString text = onlyTab ? tabsText("You are still connected to <strong>%1</strong>.<br>Disconnect tab?")
                                 : tabsText("You are still connected to <strong>%1</strong>.<br>Disconnect and close tab?");
    question.text = text.arg(view->getServerNameCached().toHtmlEscaped());
    question.offerDoNotShowAgain = true;
    // The key holds whether to ask (true when absent); once the user ticked
    // "Do not show again" it is false and the close goes ahead unasked.
    if (!svsettings::boolValue(QStringLiteral("Ask"), question.key, true)) return true;
    ServerViewSeams& seams = ServerViewSeams::current();
    seams.fillStandIns();
    const SvPromptAnswer answer = seams.prompts->ask(this, question);
    // Ticked, the question is off for good, whatever the answer this time.
    if (answer.doNotShowAgain) svsettings::setValue(QStringLiteral("Ask"), question.key, false);
    return answer.accepted();
}

void ServerViewManager::onMiddleMousePressed(int index) {
    if (QWidget* page = widget(index)) onCloseTabButton(page);
}

void ServerViewManager::onCloseTabButton(QWidget* page) {
    QPointer<ServerView> view = qobject_cast<ServerView*>(page);
    if (view == nullptr) return;
    const uint64 id = view->getServerConnectionHandlerID();
    if (view->getConnectStatus() == STATUS_CONNECTION_ESTABLISHED) {
        if (!askCloseConnected(view, count() < 2)) return;
        // Events ran while the question was open.
        if (getServerView(id) == nullptr) return;
    }
    onCloseServerView(id);
}

void ServerViewManager::onCloseClickedTab() {
    if (count() < 2) return;
    QPointer<ServerView> view = contextView();
    if (view == nullptr) return;
    const uint64 id = view->getServerConnectionHandlerID();
    if (view->getConnectStatus() == STATUS_CONNECTION_ESTABLISHED) {
        if (!askCloseConnected(view, false) || getServerView(id) == nullptr) return;
        view->setCloseAfterDisconnect(true);
        view->onDisconnectRequest(false);
    } else {
        removeServerView(view);
    }
}

void ServerViewManager::onCloseAllButThisClickedTab() {
    if (count() < 2) return;
    ServerView* keep = contextView();
    if (keep == nullptr) return;
    const uint64 keepID = keep->getServerConnectionHandlerID();
    // Closing may remove views: walk a copy of the IDs and find each again.
    const QList<uint64> ids = m_TabList.keys();
    for (uint64 id : ids) {
        if (id == keepID) continue;
        ServerView* view = getServerView(id);
        if (view == nullptr) continue;
        if (view->getConnectStatus() == STATUS_CONNECTION_ESTABLISHED) {
            if (!askCloseConnected(view, false) || getServerView(id) == nullptr) continue;
        }
        m_closeAllButThisIDs.insert(id);
        emit closeServerView(id);
    }
}

void ServerViewManager::onCloseServerView(uint64 scHandlerID) {
    if (m_TabList.isEmpty()) return;
    ServerView* view = getServerView(scHandlerID);
    if (view == nullptr) return;
    if (view->getConnectStatus() != STATUS_DISCONNECTED) {
        view->setCloseAfterDisconnect(true);
        view->onDisconnectRequest(false);
    } else {
        removeServerView(view);
    }
    if (ServerView* current = getCurrentServerView()) current->updateTabState(kTabStateNormal, scHandlerID);
}

void ServerViewManager::removeServerView(ServerView* view) {
    if (view == nullptr || count() < 2) return;
    const uint64 id = view->getServerConnectionHandlerID();
    if (!m_closeAllButThisIDs.isEmpty() && !m_closeAllButThisIDs.contains(id)) return;

    if (view->isPlaybackDeviceOpen()) {
        if (vmxclient_initiateGracefulPlaybackShutdown(id) != ERROR_ok)
            svlog::error(0, "Error initiating graceful playback device shutdown");
        m_pendingRemoval.append(id);
        return;
    }

    ServerViewSeams& seams = ServerViewSeams::current();
    seams.fillStandIns();
    seams.chat->removeServerTabs(id);
    removeTab(indexOf(view));
    if (m_TabList.count(id) != 1) assertion("m_TabList.count(scHandlerID) == 1", __LINE__);
    m_TabList.remove(id);
    if (!m_alwaysShowTabBar && count() < 2) tabBar()->hide();
    view->disconnect(this);
    delete view;
    m_closeAllButThisIDs.remove(id);
    m_pendingRemoval.removeAll(id);
    if (m_contextTabIndex > 0) --m_contextTabIndex;
    m_contextTabIndex = qMin(m_contextTabIndex, count() - 1);
    if (count() < 2) emit singleOrMultipleServersChanged(false);
    updateCloseButtons();
    refreshOutputMuted();
    updateHotkeys();
}

void ServerViewManager::removeAllServerViews() {
    disconnect(this, &QTabWidget::currentChanged, this, &ServerViewManager::onCurrentChanged);
    const QList<uint64> ids = m_TabList.keys();
    for (uint64 id : ids) {
        // Out of the registry first: removing the tab tells the window, which
        // walks the registry, and the view is deleted right after.
        ServerView* view = m_TabList.take(id);
        view->disconnect();
        removeTab(indexOf(view));
        delete view;
    }
    m_TabList.clear();
}

void ServerViewManager::onPlaybackDeviceClosed(uint64 scHandlerID) {
    m_pendingPlaybackShutdown.removeAll(scHandlerID);
    if (m_pendingPlaybackShutdown.isEmpty()) emit allPlaybackDevicesClosed();
    if (m_pendingRemoval.contains(scHandlerID)) {
        m_pendingRemoval.removeAll(scHandlerID);
        if (ServerView* view = getServerView(scHandlerID)) removeServerView(view);
    }
}

// ---- connection state of a view

void ServerViewManager::onServerViewConnected(uint64 scHandlerID) {
    ServerView* view = getServerView(scHandlerID);
    if (view == nullptr) return;
    if (view == getCurrentServerView()) {
        MainWindowSeams& window = MainWindowSeams::current();
        if (window.bookmarks) window.bookmarks->setAddToBookmarksEnabled(true);
    }
    setTabTextColor(view, Qt::black);
    ServerViewSeams& seams = ServerViewSeams::current();
    seams.fillStandIns();
    seams.chat->setConnectionState(scHandlerID, false);
    if (view->getConnectStatus() != STATUS_CONNECTED) {
        updateCloseButtons();
        return;
    }
    emit serverViewConnected(scHandlerID);
    updateHotkeys();
    offerUnfinishedTransfers(view);
    updateCloseButtons();
}

void ServerViewManager::offerUnfinishedTransfers(ServerView* view) {
    ServerViewSeams& seams = ServerViewSeams::current();
    const uint64 id = view->getServerConnectionHandlerID();
    const int unfinished = seams.fileTransfer->countUnfinishedTransfers(id);
    if (unfinished < 1) return;
    const QString key = view->getServerUniqueIdentifier();
    // One question per server: a new connection to it while the question is
    // open brings that question to the front instead of asking again.
    if (const auto open = m_unfinishedTransferBoxes.constFind(key); open != m_unfinishedTransferBoxes.cend()) {
        if (QWidget* box = open.value()->box()) bringUp(box);
        return;
    }
    auto* pending = new UnfinishedTransfersQuestion(id, this);
    // Kept before the box is shown: the prompts may answer at once, and the
    // answer must find its question.
    m_unfinishedTransferBoxes.insert(key, pending);
    connect(pending, &UnfinishedTransfersQuestion::finished, this,
            &ServerViewManager::onUnfinishedFiletransfersDialogFinished);
    SvPromptRequest question;
    question.key = QStringLiteral("unfinishedTransfers");
    question.kind = SvPromptRequest::Question;
    question.title = tabsText("Found %n unfinished filetransfer(s)", nullptr, unfinished);
    question.text = tabsText("Do you want to resume your unfinished transfer(s) now?", nullptr, unfinished) +
                    QStringLiteral("<p>") + tabsText("If you click \"No\", you will be asked again after the next login.") +
                    QStringLiteral("</p>");
    question.windowFlags = Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint;
    // The transfers' own box, which keeps the connection it asks about.
    const std::shared_ptr<SvFileTransfer> transfers = seams.fileTransfer;
    question.makeBox = [transfers, id, title = question.title, text = question.text,
                        flags = question.windowFlags](QWidget* parent) {
        return transfers->makeUnfinishedBox(id, QMessageBox::Question, title, text,
                                            QMessageBox::Yes | QMessageBox::No, parent, flags);
    };
    QPointer<QWidget> box;
    question.shownBox = &box;
    QPointer<UnfinishedTransfersQuestion> answering(pending);
    seams.prompts->showQuestion(this, question, [answering](int button) {
        if (answering) answering->answer(button);
    });
    // Still open (an answer given at once has taken the question away):
    // its box is kept to be brought up again, and brought up now.
    if (answering && box) {
        answering->setBox(box);
        bringUp(box);
    }
}

void ServerViewManager::onUnfinishedFiletransfersDialogFinished(int result) {
    auto* answered = qobject_cast<UnfinishedTransfersQuestion*>(sender());
    if (answered == nullptr) return;
    auto entry = m_unfinishedTransferBoxes.begin();
    while (entry != m_unfinishedTransferBoxes.end() && entry.value() != answered) ++entry;
    if (entry == m_unfinishedTransferBoxes.end()) return;
    if (result == QMessageBox::Yes) {
        ServerViewSeams& seams = ServerViewSeams::current();
        seams.fillStandIns();
        // The connection the box asked about; where the prompts answered
        // without one, the connection the question was put for.
        uint64 asked = seams.fileTransfer->unfinishedBoxConnection(answered->box());
        if (asked == 0) asked = answered->getServerConnectionHandlerID();
        seams.fileTransfer->restoreTransfers(asked);
    }
    // No keeps the transfers stored: the next login to the server asks again.
    m_unfinishedTransferBoxes.erase(entry);
    // Deleted later: it is still sending the answer.
    answered->deleteLater();
}

void ServerViewManager::onServerViewConnectionLost(uint64 scHandlerID) {
    ServerView* view = getServerView(scHandlerID);
    if (view == nullptr) return;
    if (view == getCurrentServerView()) {
        MainWindowSeams& window = MainWindowSeams::current();
        if (window.bookmarks) window.bookmarks->setAddToBookmarksEnabled(false);
    }
    if (indexOf(view) >= 0) setTabTextColor(view, Qt::lightGray);
    ServerViewSeams& seams = ServerViewSeams::current();
    seams.fillStandIns();
    seams.chat->setConnectionState(scHandlerID, true);
}

void ServerViewManager::onServerViewDisconnected(uint64 scHandlerID) {
    ServerView* view = getServerView(scHandlerID);
    if (view == nullptr) return;
    if (view == getCurrentServerView()) {
        ServerViewSeams& seams = ServerViewSeams::current();
        seams.fillStandIns();
        view->setHotkeyProfile(seams.soundSetup->getDefaultProfile(QStringLiteral("Hotkeys")));
    }
    if (view->closeWhenDisconnected()) {
        // Handled once: a tab that stays (the only one) must not be closed
        // by a later disconnect.
        view->setCloseAfterDisconnect(false);
        removeServerView(view);
    }
    if (isAllDisconnected()) emit allConnectionsTerminated();
    updateCloseButtons();
    updateHotkeys();
}

}  // namespace servertabs
