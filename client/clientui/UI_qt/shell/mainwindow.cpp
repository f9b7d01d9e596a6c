// Construction, placement and teardown of the main window.

#include "mainwindow.h"

#include "foundation/configlocation.h"
#include "foundation/iconmanager.h"
#include "foundation/remoteimagefetcher.h"
#include "emoticondefinitions.h"
#include "foundation/scopedtimer.h"
#include "platform/sessionwatcher.h"
#include "quitsequence.h"
#include "searchframe.h"
#include "seams/connectionhooks.h"
#include "seams/evtconverterseam.h"
#include "seams/serverviewmanager.h"
#include "seams/serverviewstatussource.h"
#include "serverstatuswidget.h"
#include "statuscharcountdisplay.h"
#include "statusdisplay.h"
#include "statusofflinemessagesdisplay.h"
#include "statustransferdisplay.h"
#include "statuswhisperdisplay.h"
#include "foundation/settings/settingsdatabase.h"
#include "trayicon.h"
#include "vmxapplication.h"
#include "widgets/improvedmenubar.h"
#include "widgets/improvedtabbar.h"
#include "widgets/improvedtabwidget.h"
#include "widgets/improvedtoolbar.h"
#include "widgets/improvedwidget.h"

#include <QLabel>
#include <QTextEdit>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QSettings>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

bool s_noGeometry = false;

// First-start size: room for the whole tool bar, the tree beside the info
// pane and a few chat lines, but never more than two thirds of the screen.
constexpr int kFirstStartWidth = 1024;
constexpr int kFirstStartHeight = 720;

// Periods of the window's own housekeeping timers.
constexpr int kLookupHousekeepingMs = 10000;
constexpr int kMemoryLogMs = 900000;

SettingsDatabase* settings() {
    return SettingsDatabase::instance();
}

}  // namespace

void MainWindow::setNoGeometry(bool noGeometry) {
    s_noGeometry = noGeometry;
}

bool MainWindow::noGeometry() {
    // "-nogeometry" on the command line, or a caller's own switch.
    return s_noGeometry || startupflags::noGeometry;
}

QSize MainWindow::firstStartSize(const QRect& available) {
    return {qMin(kFirstStartWidth, available.width() * 2 / 3), qMin(kFirstStartHeight, available.height() * 2 / 3)};
}

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    MainWindowSeams::current().fillStandIns();
    m_seams = MainWindowSeams::current();
    m_multipleConnectionOnlyActions = new QList<QAction*>();

    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QApplication::applicationName());
    // Drags reach the window only when it takes drops: a client dragged over
    // it raises it (dragEnterEvent), the drop itself goes to the widgets.
    setAcceptDrops(true);

    // Log entries arrive from any thread; the indicators change on ours.
    {
        m_seams.clientLog->begin();
        QPointer<MainWindow> self(this);
        m_seams.clientLog->setNewMessageListener([self](int level) {
            if (self) QMetaObject::invokeMethod(self, [self, level] { if (self) self->onNewLogMessage(level); }, Qt::QueuedConnection);
        });
        UserLoggingRelay::setClientLog(m_seams.clientLog);
    }

    QString iconPack = settings()->getValue(QStringLiteral("Application"), QStringLiteral("IconPack")).toString();
    if (iconPack.isEmpty()) {
        iconPack = QStringLiteral("default");
        settings()->setValue(QStringLiteral("Application"), QStringLiteral("IconPack"), iconPack);
    }
    IconManager::instance();
    IconManager::setIconPack(iconPack);

    const QString configPath = ConfigLocation::configPath();
    m_firstStart = !QFileInfo::exists(configPath + QStringLiteral("vmxclientui_qt.secrets.conf"));

    if (!QFileInfo(IconManager::iconPackPath).isDir()) {
        m_seams.warningBox(this, tr("<p>Your icon path: <strong>\"%1\"</strong> does not exist...</p>").arg(iconPack) +
                                     tr("Please consider to reinstall Vocamesh 3 or choose another icon pack."));
    }

    QString logFolder = configPath + QStringLiteral("logs");
    if (!QDir(logFolder).exists() && !QDir().mkpath(logFolder)) logFolder = QStringLiteral("logs");

    {
        ScopedTimer stage(QStringLiteral("SPAWN_EVENTCONVERTER"));
        MainWindowLibraryCallbacks callbacks;
        callbacks.onUserLoggingMessageEvent = &MainWindow::onUserLoggingMessageEvent;
        callbacks.onFileTransferStatusEvent = &MainWindow::onFileTransferStatusEvent;
        callbacks.onSoundDeviceListChangedEvent = &MainWindow::onSoundDeviceListChangedEvent;
        callbacks.onEditPlaybackVoiceDataEvent = &MainWindow::onEditPlaybackVoiceDataEvent;
        callbacks.onEditPostProcessVoiceDataEvent = &MainWindow::onEditPostProcessVoiceDataEvent;
        callbacks.onEditMixedPlaybackVoiceDataEvent = &MainWindow::onEditMixedPlaybackVoiceDataEvent;
        callbacks.onCustom3dRolloffCalculationClientEvent = &MainWindow::onCustom3dRolloffCalculationClientEvent;
        callbacks.onCustom3dRolloffCalculationWaveEvent = &MainWindow::onCustom3dRolloffCalculationWaveEvent;
        callbacks.onEditCapturedVoiceDataEvent = &MainWindow::onEditCapturedVoiceDataEvent;
        m_seams.evtConverter->start(callbacks, logFolder);
    }
    {
        ScopedTimer stage(QStringLiteral("PLUGINS"));
        m_seams.plugins->loadAllPlugins();
    }

    if (!QFileInfo::exists(settings()->database().databaseName())) {
        settings()->setValue(QStringLiteral("Application"), QStringLiteral("DisplayNicknameNeutral"),
                             QStringLiteral("OnlyConnected"));
    }
    m_seams.toolWindows->createOverlayMonitor();

    bool showMaximized = false;
    placeWindow(&showMaximized);

    int toolBarLocation =
        settings()->getValue(QStringLiteral("Global"), QStringLiteral("ToolBarLocation"), 4).toInt();
    // Only the four edges are places for the tool bar. Qt refuses any other
    // value (a damaged or hand-edited setting) without placing the bar: it
    // then stood unmanaged over the menu bar, and the refused area read back
    // at exit kept it so at every later start.
    if (toolBarLocation != Qt::LeftToolBarArea && toolBarLocation != Qt::RightToolBarArea &&
        toolBarLocation != Qt::TopToolBarArea && toolBarLocation != Qt::BottomToolBarArea)
        toolBarLocation = Qt::TopToolBarArea;
    const QByteArray chatAreaState = QByteArray::fromHex(
        settings()->getValue(QStringLiteral("Global"), QStringLiteral("ChatAreaHeight")).toString().toLatin1());

    setWindowIcon(IconManager::getInstanceData());

    m_hideOnClose = settings()->getValue(QStringLiteral("Application"), QStringLiteral("HideOnClose"), false).toBool();
    m_activateMicOnTabChange =
        settings()->getValue(QStringLiteral("Application"), QStringLiteral("ActivateMicCheckBox"), false).toBool();
    m_defaultSubscribeMode =
        settings()->getValue(QStringLiteral("Application"), QStringLiteral("AutosubscribeAll"), true).toBool() ? 0 : 1;
    m_warnTalkMuted = settings()->getValue(QStringLiteral("Application"), QStringLiteral("WarnTalkMuted"), true).toBool();

    statusBar();
    m_pToolBar = new ImprovedToolBar(tr("Toolbar"), this);
    m_pToolBar->setObjectName(QStringLiteral("MainToolBar"));
    addToolBar(static_cast<Qt::ToolBarArea>(toolBarLocation), m_pToolBar);

    QWidget* chatArea = buildChatArea();

    {
        ScopedTimer stage(QStringLiteral("WHISPER"));
        m_seams.whispers->createManagers(this);
        m_previousAllowedWhisperMode =
            settings()->getValue(QStringLiteral("WhisperReceive"), QStringLiteral("PreviousAllowedWhisperMode"), -1)
                .toInt();
    }
    {
        ScopedTimer stage(QStringLiteral("MAINWINDOW_ACTIONS"));
        createActions();
    }
    {
        QPointer<MainWindow> self(this);
        m_seams.whispers->setModeChangedListener([self](int newMode, int oldMode) {
            if (self) self->onAllowWhisperModeChanged(newMode, oldMode);
        });
    }

    m_pTrayIcon = new TrayIcon(this, m_pActionMuteInput, m_pActionMuteOutput, m_pActionConnect,
                               m_pActionDisconnectCurrent, m_pActionDisconnectAll);
    m_pTrayIcon->setVisible(true);
    m_trayToolTip = TrayIcon::trayTitle();

    { ScopedTimer stage(QStringLiteral("CONTACTS")); }
    {
        ScopedTimer stage(QStringLiteral("REMOTEIMAGEFETCHER"));
        // Banners, channel-description pictures and the hoster graphic of
        // every tab come through the one fetcher, which follows this
        // window's transfer ends.
        RemoteImageFetcher::createInstance(this);
        QPointer<MainWindow> self(this);
        m_seams.remoteImages->setHosterGfxListener([self](uint64 handler, const QString& path) {
            if (self) self->onHosterButtonGfxAvailable(handler, path);
        });
    }
    {
        ScopedTimer stage(QStringLiteral("SERVERVIEWMANAGER"));
        m_pServerViewManager = m_seams.makeServerViewManager(this);
        m_seams.chatTabs->setServerViews(m_pServerViewManager);
        if (m_pChatInput != nullptr)
            QObject::connect(m_pServerViewManager, SIGNAL(serverStatusChanged(uint64,int)), m_pChatInput,
                             SLOT(onServerStatusChanged(uint64,int)));
        QObject::connect(m_pServerViewManager, &ServerViewManager::autoActivateMicro, this,
                         qOverload<int>(&MainWindow::onAutoActivateMicro));
        QObject::connect(m_pServerViewManager, &ServerViewManager::tabsModified, this,
                         qOverload<int>(&MainWindow::onActiveServerChanged));
        QObject::connect(m_pServerViewManager, &ServerViewManager::tabsModifiedShiftPressed, this,
                         [this](int) { onActivateCurrentInputRequest(); });
        QObject::connect(m_pServerViewManager, &ServerViewManager::singleOrMultipleServersChanged, this,
                         &MainWindow::onSingleOrMultipleServersChanged);
    }

    auto* serverArea = new QWidget;
    serverArea->setObjectName(QStringLiteral("MainWindowServerTabsWidget"));
    auto* serverLayout = new QHBoxLayout(serverArea);
    serverLayout->setContentsMargins(5, 5, 5, 0);
    serverLayout->addWidget(m_pServerViewManager);

    m_pSplitter = new QSplitter(Qt::Vertical);
    m_pSplitter->setObjectName(QStringLiteral("MainWindowSplitter"));
    m_pSplitter->addWidget(serverArea);
    m_pSplitter->addWidget(chatArea);
    if (chatAreaState.isEmpty()) {
        const int h = height();
        m_pSplitter->setSizes({2 * h / 3, h / 3});
    } else {
        m_pSplitter->restoreState(chatAreaState);
    }
    setCentralWidget(m_pSplitter);

    for (const QString& kind : {QStringLiteral("Capture"), QStringLiteral("Playback"), QStringLiteral("Hotkeys")}) {
        if (!m_seams.profiles->hasDefaultProfile(kind)) m_seams.profiles->createDefaultProfile(kind, tr("Default"));
    }

    if (!m_firstStart) m_seams.bookmarks->rebuildMenu();
    // No connection exists yet. The tab changes that set it later do not
    // run for the first tab, which is made before they are connected.
    m_seams.bookmarks->setAddToBookmarksEnabled(false);

    {
        ScopedTimer stage(QStringLiteral("MAINWINDOW_MENU_AND_TOOLBAR"));
        createMenus();
        m_seams.plugins->rebuildPluginMenus();
        onCreatePluginMenu();
        if (m_pServerViewManager->count() >= 2) onSingleOrMultipleServersChanged(true);
        createToolBars();
        m_pActionHosterButton->setVisible(false);
        onUpdateConnectionsMenu();
        onUpdatePermissionMenu();
        onUpdateToolsMenu();
        onUpdateSettingsMenu();
    }

    createStatusBarWidgets();
    // The stored state is applied to the bar itself, not only to the menu's
    // check mark: with the check mark alone a bar the user hid came back at
    // every start while "Status Bar" stayed unchecked.
    statusBar()->setVisible(m_pActionStatusBar->isChecked());

    {
        ScopedTimer stage(QStringLiteral("HOTKEYS"));
        m_seams.keyBindings->start();
    }
    if (ServerViewBase* view = m_pServerViewManager->getCurrentServerView())
        view->setHotkeyProfile(m_seams.profiles->getDefaultProfile(QStringLiteral("Hotkeys")));

    QObject::connect(this, &MainWindow::captureDeviceActivated, m_pServerViewManager,
                     &ServerViewManager::onCaptureDeviceActivated);

    loadEmoticons();

    // A stored value below 20 % (or no number) would leave the window
    // unseen: the value is kept within what the Design page offers.
    bool isNumber = false;
    const int storedOpacity = settings()->getValue(QStringLiteral("Application"), QStringLiteral("WindowOpacity"), 100)
                                  .toString()
                                  .toInt(&isNumber);
    const int opacity = isNumber ? qBound(20, storedOpacity, 100) : 100;
    setWindowOpacity(opacity / 100.0);

    if (VMXApplication* app = VMXApplication::instance()) app->announceMainWindow(this);
    if (showMaximized)
        this->showMaximized();
    else
        show();

    m_pSessionWatcher = new SessionWatcher(this, this);
    m_pSessionWatcher->start();

    {
        QPointer<ServerViewManager> tabs(m_pServerViewManager);
        m_seams.masterVolume->connectToMainWindow(this, [tabs](float value, const QString& soundPack) {
            if (tabs) tabs->onMasterVolumeChanged(value, soundPack);
        });
    }

    QObject::connect(this, &MainWindow::callHandleFileTransferStatusEvent, this,
                     &MainWindow::onHandleFileTransferStatusEvent, Qt::QueuedConnection);
    m_seams.transfers->attachMainWindow(this);
    QObject::connect(this, &MainWindow::callPrintConsoleMessage, this, &MainWindow::onPrintConsoleMessage,
                     Qt::QueuedConnection);
    QObject::connect(this, &MainWindow::callPrintConsoleMessageToCurrentTab, this,
                     &MainWindow::onPrintConsoleMessageToCurrentTab, Qt::QueuedConnection);

    auto* chatFocus = new QShortcut(QKeySequence(QStringLiteral("Shift+Return")), chatInputWidget());
    chatFocus->setContext(Qt::WindowShortcut);
    QObject::connect(chatFocus, &QShortcut::activated, chatInputWidget(), [this] { chatInputWidget()->setFocus(); });
    auto* viewFocus = new QShortcut(QKeySequence(QStringLiteral("Alt+Return")), this);
    QObject::connect(viewFocus, &QShortcut::activated, this, &MainWindow::onFocusCurrentServerView);
    chatInputWidget()->setFocus(Qt::OtherFocusReason);

    loadSubscribeModes();
    loadResolvedAddresses();

    setPluginUiServices(this);

    QTimer::singleShot(200, this, &MainWindow::onRestoreAlwaysOnTop);
    QTimer::singleShot(500, this, &MainWindow::onAutoconnectServers);
    QTimer::singleShot(500, this, &MainWindow::onAutoCheckUpdate);
    QTimer::singleShot(600, this, &MainWindow::onCheckNews);
    m_lookupHousekeepingTimer.start(kLookupHousekeepingMs, this);
    m_memoryLogTimer.start(kMemoryLogMs, this);
}

void MainWindow::loadEmoticons() {
    // "emoticons/emoticons.txt" of the active icon pack: image file name =
    // code. Keys in the settings reader's order (sorted), which decides the
    // popup and the order the chat tries codes in. A pack without the file takes the default
    // pack's, as its icons do: otherwise choosing such a pack would leave
    // the popup empty and no code in chat would become an emoticon.
    const EmoticonDefinitions file =
        EmoticonDefinitions::read(IconManager::emoticonFolder() + QStringLiteral("emoticons.txt"));
    const QStringList& codes = file.codes;
    const QStringList& images = file.imageFiles;
    m_seams.chatTabs->setEmoticons(codes, images);
    m_pEmoticonsPopup = m_seams.chatTabs->createEmoticonsPopup(this, images, codes);
    if (m_pEmoticonsPopup != nullptr)
        QObject::connect(m_pEmoticonsPopup, SIGNAL(emoticonClicked(QString)), this, SLOT(onEmoticonClicked(QString)));
}

void MainWindow::createStatusBarWidgets() {
    QStatusBar* bar = statusBar();
    const int size = bar->height();

    m_pStatusErrorDisplay = new StatusErrorDisplay(bar, size);
    m_pStatusWarningDisplay = new StatusWarningDisplay(bar, size);
    m_pStatusOfflineMessagesDisplay = new StatusOfflineMessagesDisplay(bar, size);
    QObject::connect(m_pStatusErrorDisplay, &StatusDisplay::showLogDisplay, this, &MainWindow::onClientLogRequest);
    QObject::connect(m_pStatusWarningDisplay, &StatusDisplay::showLogDisplay, this, &MainWindow::onClientLogRequest);
    QObject::connect(m_pStatusOfflineMessagesDisplay, &StatusOfflineMessagesDisplay::showLogDisplay, this,
                     qOverload<>(&MainWindow::onOpenOfflineMessageDialog));
    QObject::connect(m_pStatusErrorDisplay, &StatusDisplay::clearOtherStatusDisplay, m_pStatusWarningDisplay,
                     &StatusDisplay::onClear);
    QObject::connect(m_pStatusWarningDisplay, &StatusDisplay::clearOtherStatusDisplay, m_pStatusErrorDisplay,
                     &StatusDisplay::onClear);

    // The transfer lines go below the connection's tip ("nick on server"),
    // which stays remembered as it is. Built on the bare title and stored
    // as the remembered tip, as at first, the transfer poll's report of no
    // transfers (once a second) replaced "nick on server" with the title
    // alone for the rest of the connection.
    StatusTransferDisplay::Tray tray;
    tray.title = [this] { return m_trayToolTip; };
    tray.setToolTip = [this](const QString& toolTip) {
        if (m_pTrayIcon != nullptr) m_pTrayIcon->setToolTip(toolTip);
    };
    m_pStatusTransferDisplay = new StatusTransferDisplay(bar, std::move(tray));
    QObject::connect(this, &MainWindow::updateTransferCount, m_pStatusTransferDisplay,
                     &StatusTransferDisplay::onUpdateTransferCount);
    QObject::connect(m_pStatusTransferDisplay, &StatusTransferDisplay::showFileTransferView, this,
                     &MainWindow::onFileTransferRequest);

    m_pStatusWhisperDisplay = new StatusWhisperDisplay(bar, size);
    {
        QPointer<StatusWhisperDisplay> display(m_pStatusWhisperDisplay);
        m_seams.whispers->setWhisperReceivedListener([display](uint64 handler) {
            if (display) display->onWhisperReceived(handler);
        });
        std::shared_ptr<WhisperSeam> whispers = m_seams.whispers;
        QObject::connect(m_pStatusWhisperDisplay, &StatusWhisperDisplay::showWhisperHistory, this,
                         [whispers](uint64 handler) { whispers->showWhisperHistory(handler); });
    }
    m_pStatusCharCountDisplay = new StatusCharCountDisplay(bar);

    bar->addWidget(m_pStatusCharCountDisplay);
    bar->addPermanentWidget(m_pStatusWhisperDisplay);
    bar->addPermanentWidget(m_pStatusErrorDisplay);
    bar->addPermanentWidget(m_pStatusWarningDisplay);
    bar->addPermanentWidget(m_pStatusOfflineMessagesDisplay);
    bar->addPermanentWidget(m_pStatusTransferDisplay);
    for (QWidget* display :
         std::initializer_list<QWidget*>{m_pStatusCharCountDisplay, m_pStatusWhisperDisplay, m_pStatusErrorDisplay,
                                         m_pStatusWarningDisplay, m_pStatusOfflineMessagesDisplay,
                                         m_pStatusTransferDisplay}) {
        display->hide();
    }

    m_pServerStatusWidget = new ServerStatusWidget(
        new ServerViewStatusSource(m_pServerViewManager, [this] { return defaultIdentityName(); }), this);
    bar->addPermanentWidget(m_pServerStatusWidget);
    // Each change of the current tab's status shows or hides the unread
    // offline messages of that tab.
    m_pServerStatusWidget->setOfflineMessagesDisplay(m_pStatusOfflineMessagesDisplay);
}

QWidget* MainWindow::buildChatArea() {
    // The chat tabs come from the chat subsystem through its seam; without
    // it the area holds a plain tab widget in their place.
    {
        ScopedTimer stage(QStringLiteral("CHAT_WIDGETS"));
        m_pChatTabs = m_seams.chatTabs->createTabWidget(this);
        if (m_pChatTabs != nullptr) {
            // A tab opened or closed changes what the chat line and the
            // search bar show as much as a switch does ("Search all tabs"
            // needs two tabs): the chat tabs report all three as one signal.
            if (auto* improved = qobject_cast<ImprovedTabWidget*>(m_pChatTabs))
                QObject::connect(improved, &ImprovedTabWidget::tabsModified, this, &MainWindow::onChatTabChanged);
            else
                QObject::connect(m_pChatTabs, &QTabWidget::currentChanged, this, &MainWindow::onChatTabChanged);
            m_seams.chatTabs->setIgnoreTypingHook([this](bool ignore) { m_ignoreChatTextChanges = ignore; });
            // The offline-messages link of a server chat tab opens that
            // connection's inbox.
            if (m_pChatTabs->metaObject()->indexOfSignal("offlineMessagesRequested(uint64)") >= 0)
                QObject::connect(m_pChatTabs, SIGNAL(offlineMessagesRequested(uint64)), this,
                                 SLOT(onOpenOfflineMessageDialog(uint64)));
        } else {
            m_pChatTabs = new QTabWidget;
            m_pChatTabs->setObjectName(QStringLiteral("ChatTabWidget"));
        }
        ChatTabsSeam::InputWindow services;
        services.statusBar = [this] { return statusBar(); };
        services.charCountDisplay = [this]() -> QWidget* { return m_pStatusCharCountDisplay; };
        services.charCountLabel = [this]() -> QLabel* {
            return m_pStatusCharCountDisplay != nullptr ? m_pStatusCharCountDisplay->label() : nullptr;
        };
        services.setIgnoreTyping = [this](bool ignore) { m_ignoreChatTextChanges = ignore; };
        services.currentServerView = [this](uint64* handlerID, int* status) {
            ServerViewBase* view = m_pServerViewManager != nullptr ? m_pServerViewManager->getCurrentServerView()
                                                                   : nullptr;
            if (view == nullptr) return false;
            *handlerID = view->getServerConnectionHandlerID();
            *status = view->getConnectStatus();
            return true;
        };
        m_pChatInput = m_seams.chatTabs->createChatInput(this, std::move(services));
        if (m_pChatInput != nullptr) {
            QObject::connect(m_pChatInput, SIGNAL(returnPressed()), this, SLOT(onChatTextEntered()));
            QObject::connect(m_pChatInput, &QTextEdit::textChanged, this, &MainWindow::onChatTextTyping);
            QObject::connect(m_pChatInput, SIGNAL(cursorPressed(int)), this, SLOT(onChatHistory(int)));
            m_pTextFormatBar = m_seams.chatTabs->createTextFormatBar(this);
            // A click on a chat tab's title goes on typing into that tab.
            if (auto* tabs = qobject_cast<ImprovedTabWidget*>(m_pChatTabs)) {
                if (ImprovedTabBar* bar = tabs->improvedTabBar())
                    QObject::connect(bar, &ImprovedTabBar::leftMousePressed, m_pChatInput,
                                     qOverload<>(&QWidget::setFocus));
            }
        } else {
            m_pChatLine = new QLineEdit;
            m_pChatLine->setObjectName(QStringLiteral("ChatLineEdit"));
            QObject::connect(m_pChatLine, &QLineEdit::returnPressed, this, &MainWindow::onChatTextEntered);
            QObject::connect(m_pChatLine, &QLineEdit::textChanged, this, &MainWindow::onChatTextTyping);
        }
    }

    m_pSearchFrame = new SearchFrame(SearchFrame::ChatMode);
    m_pSearchFrame->setSearchAllVisible(false);
    auto* find = new QShortcut(QKeySequence::Find, this);
    find->setContext(Qt::WindowShortcut);
    QObject::connect(find, &QShortcut::activated, this, &MainWindow::onSearchFrameActivated);
    QObject::connect(m_pSearchFrame, &SearchFrame::frameHidden, this, &MainWindow::onSearchFrameDeactivated);

    m_pEmoticonButton = new QToolButton(this);
    m_pEmoticonButton->setIconSize(QSize(16, 16));
    m_pEmoticonButton->setIcon(IconManager::getIcon(QStringLiteral("16x16_emoticon.png")));
    m_pEmoticonButton->setAutoRaise(true);
    m_pEmoticonButton->setObjectName(QStringLiteral("EmoticonButton"));
    m_pEmoticonButton->setFocusPolicy(Qt::ClickFocus);
    QObject::connect(m_pEmoticonButton, &QToolButton::clicked, this, &MainWindow::onEmoticonsButtonClicked);

    m_pTextFormatButton = new QToolButton(this);
    m_pTextFormatButton->setIconSize(QSize(16, 16));
    m_pTextFormatButton->setIcon(IconManager::getIcon(QStringLiteral("16x16_textformat.png")));
    m_pTextFormatButton->setAutoRaise(true);
    m_pTextFormatButton->setObjectName(QStringLiteral("TextFormatButton"));
    m_pTextFormatButton->setFocusPolicy(Qt::ClickFocus);
    m_pTextFormatButton->setStatusTip(tr("Toggle text format options"));
    QObject::connect(m_pTextFormatButton, &QToolButton::clicked, this, &MainWindow::onTextFormatButtonClicked);

    auto* chatArea = new QWidget;
    chatArea->setObjectName(QStringLiteral("MainWindowChatWidget"));
    auto* layout = new QVBoxLayout(chatArea);
    layout->setSpacing(1);
    layout->setContentsMargins(5, 0, 5, 5);
    layout->addWidget(m_pSearchFrame, 0);
    layout->addWidget(m_pChatTabs, 1);
    layout->addSpacing(11);
    auto* inputRow = new QHBoxLayout;
    inputRow->addWidget(m_pTextFormatButton);
    inputRow->addWidget(chatInputWidget());
    inputRow->addWidget(m_pEmoticonButton);
    layout->addLayout(inputRow);
    m_pSearchFrame->hideFrame();
    return chatArea;
}

void MainWindow::placeWindow(bool* showMaximized) {
    *showMaximized = false;
    SettingsDatabase* db = settings();
    const QString global = QStringLiteral("Global");
    if (noGeometry() || !db->exists(global, QStringLiteral("MainWindowGeometry"))) {
        QScreen* screen = this->screen() != nullptr ? this->screen() : QGuiApplication::primaryScreen();
        const QRect a = screen->availableGeometry();
        const QSize size = firstStartSize(a);
        setGeometry(a.left() + a.width() / 2 - size.width() / 2, a.top() + a.height() / 2 - size.height() / 2,
                    size.width(), size.height());
        return;
    }
    if (db->getValue(global, QStringLiteral("MainWindowMaximized"), false).toBool()) {
        const QList<QScreen*> screens = QGuiApplication::screens();
        const int number = db->getValue(global, QStringLiteral("MainWindowMaximizedScreen"), 0).toInt();
        QScreen* screen = number >= 0 && number < screens.size() ? screens.at(number) : QGuiApplication::primaryScreen();
        const QRect a = screen->availableGeometry();
        // The geometry behind the maximised window gets the same usable
        // size: at a quarter of the width it came back, once un-maximised,
        // with half the tool bar and the chat cut off.
        const QSize size = firstStartSize(a);
        setGeometry(a.left() + a.width() / 2 - size.width() / 2, a.top() + a.height() / 2 - size.height() / 2,
                    size.width(), size.height());
        *showMaximized = true;
        return;
    }
    restoreGeometry(QByteArray::fromHex(db->getValue(global, QStringLiteral("MainWindowGeometry")).toString().toLatin1()));
    ImprovedWidget::ensureOnScreen(this);
}

int MainWindow::screenNumberOf(const QWidget* widget) {
    const QList<QScreen*> screens = QGuiApplication::screens();
    const int index = screens.indexOf(widget->screen());
    return index >= 0 ? index : qMax(0, screens.indexOf(QGuiApplication::primaryScreen()));
}

MainWindow::~MainWindow() {
    SettingsDatabase* db = settings();
    const QString global = QStringLiteral("Global");
    if (!noGeometry()) {
        db->setValue(global, QStringLiteral("MainWindowGeometry"), QString::fromLatin1(saveGeometry().toHex()));
        db->setValue(global, QStringLiteral("MainWindowMaximized"), isMaximized());
        const QList<QScreen*> screens = QGuiApplication::screens();
        db->setValue(global, QStringLiteral("MainWindowMaximizedScreen"),
                     isMaximized() ? screenNumberOf(this)
                                   : qMax(0, screens.indexOf(QGuiApplication::primaryScreen())));
    }
    db->setValue(global, QStringLiteral("ToolBarLocation"), static_cast<uint>(toolBarArea(m_pToolBar)));
    db->setValue(global, QStringLiteral("ChatAreaHeight"), QString::fromLatin1(m_pSplitter->saveState().toHex()));
    if (ServerViewBase* view = m_pServerViewManager->getCurrentServerView())
        db->setValue(global, QStringLiteral("InfoAreaWidth"), QString::fromLatin1(view->splitterState().toHex()));

    saveSubscribeModes();
    saveResolvedAddresses();

    m_seams.toolWindows->destroyOverlayMonitor();
    m_reconnectTimer.stop();
    m_lookupHousekeepingTimer.stop();
    m_memoryLogTimer.stop();
    m_destroying = true;
    // Out of sight while the window is still whole: the focus leaves the
    // chat input now, and its help text asks the window for the server tab.
    hide();
    m_seams.whispers->setModeChangedListener({});
    m_seams.whispers->setWhisperReceivedListener({});
    UserLoggingRelay::setClientLog(nullptr);
    m_seams.clientLog->setNewMessageListener({});
    m_seams.remoteImages->setHosterGfxListener({});

    delete m_pOptionsDialog;
    m_pOptionsDialog = nullptr;
    // The setup wizard reports its end to this window: it goes while the
    // window is still whole (a wizard left open at a quit was destroyed
    // with the window's children and called into the half-destroyed window).
    if (QWidget* wizard = m_pSetupWizard) {
        QObject::disconnect(wizard, nullptr, this, nullptr);
        m_pSetupWizard = nullptr;
        delete wizard;
    }

    // The hotkey thread reads the tabs' hotkey sets: it ends before they go.
    m_seams.keyBindings->stopAndWait();
    m_pServerViewManager->removeAllServerViews();
    // The chat tabs report every tab they lose, also the ones taken with
    // them when the window's children go, after this window's members.
    if (m_pChatTabs != nullptr) QObject::disconnect(m_pChatTabs, nullptr, this, nullptr);

    // The library (and its bridge) goes with the tabs, before the plug-ins
    // are unloaded: nothing of it calls into a plug-in that is gone. A later
    // window of the process starts it again.
    m_seams.evtConverter->shutDown();
    // With the tabs and the library gone no transfer has a place to report
    // to, and no status of the library reaches the transfer manager.
    m_seams.transfers->detachMainWindow();
    if (pluginUiServices() == this) setPluginUiServices(nullptr);
    m_seams.plugins->unloadAllPlugins();
    m_seams.permissions->releaseNames();

    delete m_pFileTransferView;
    delete m_pBookmarksManager;
    // A tool button the stored layout leaves out has no toolbar to take it.
    for (QToolButton* button : {m_pAwayButton, m_pSpeakerMuteButton})
        if (button != nullptr && button->parent() == nullptr) delete button;
    // The URL window asks the catcher for every deletion: it goes first.
    delete m_pUrlCatcher;
    m_seams.toolWindows->destroyUrlCatcher();

    // The whisper managers, the 3D sound manager and the remote image
    // fetcher, after the tabs, whose whispers, 3D placements, banners and
    // info frames used them: nothing asks for them any more.
    m_seams.whispers->destroyManagers();
    m_seams.sound3D->destroy();
    RemoteImageFetcher::destroyInstance();

    // The desktop session's notifications end once the singletons above are
    // gone.
    delete m_pSessionWatcher;
    m_pSessionWatcher = nullptr;

    delete m_multipleConnectionOnlyActions;
    m_multipleConnectionOnlyActions = nullptr;
    // Last, after the library that logged and looked up addresses.
    if (connectionhooks::endLookups()) connectionhooks::endLookups()();
    m_seams.clientLog->end();
}
