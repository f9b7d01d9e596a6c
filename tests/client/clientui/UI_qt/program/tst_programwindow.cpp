// The main window as main() composes it (the install functions, the real
// window) with one server tab logged in to a loopback server through the
// real library, under a private X server: the toolbar and its editor hold
// the server tab's channel, client and server actions and the bookmarks'
// "Manage Bookmarks"; a click on a chat tab's title gives the chat input the
// focus; the unsent text of a chat tab keeps its formatting as BBCode; the
// emoticon popup opens above and left of the pointer; the File Transfers
// window closes when all transfers are done if the user asked for it; the
// window holds the one identities window it opened until that one closes;
// "Clear Channel Passwords" takes the marks off the open tab's tree; the
// virtual server editor has the improved password and banner image fields;
// the banner field takes images of the open tab's server only, however the
// link writes its host; the tree's column narrows again when a channel's
// long name goes; the tab is the splitter of tree and info panel and stays
// so while its windows, menus and dialogs open and a new tab is added, and a
// new tab takes up the splitter layout of the one before.

#include <QCursor>
#include <QDir>
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSplitter>
#include <QSet>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QCheckBox>
#include <QtTest>

#include <functional>
#include <utility>
#include <memory>

#include <vmxclient/vmxclient.h>

#include "bookmarks/customizetoolbar.h"
#include "bookmarks/filelinksource.h"
#include "bookmarks/improvedlineeditdrop.h"
#include "chat/chatlineedit.h"
#include "chat/chattabwidget.h"
#include "chat/chatwindowadapter.h"
#include "chat/emoticonsdisplay.h"
#include "files/uifiletransfer.h"
#include "foundation/channelpasswordcache.h"
#include "foundation/clienthelpers.h"
#include "foundation/settings/settingsdatabase.h"
#include "hotkeys/keybindingsservice.h"
#include "identities/identitymanager.h"
#include "loopbackserver.h"
#include "servercommand.h"
#include "composedprogram.h"
#include "programsession.h"
#include "program/install.h"
#include "serverview/seams/svservertabs.h"
#include "serverview/serverview.h"
#include "servertabs/serverviewmanager.h"
#include "servertabs/virtualservereditdialog.h"
#include "shell/mainwindow.h"
#include "shell/searchframe.h"
#include "shell/seams/mainwindowseams.h"
#include "shell/vmxapplication.h"
#include "tree/treeitem.h"
#include "tree/treemodel.h"
#include "tree/treeview.h"
#include "ui_virtualservereditdialog.h"
#include "widgets/improvedtabbar.h"
#include "widgets/improvedtoolbar.h"

namespace {

constexpr uint64 kLobby = 1;
constexpr uint64 kOther = 2;
// Toolbar item ids: "S&ubscribe to Channel" of the server tab and the
// bookmarks' "&Manage Bookmarks".
constexpr quint32 kSubscribeChannel = 0x3060024;
constexpr quint32 kManageBookmarks = 0x3020019;

QSet<quint32> idsIn(const QStandardItemModel* model) {
    QSet<quint32> ids;
    std::function<void(const QStandardItem*)> walk = [&](const QStandardItem* item) {
        for (int row = 0; row < item->rowCount(); ++row) {
            const QStandardItem* child = item->child(row);
            if (!child->data(CustomizeToolbar::CategoryRole).toBool())
                ids.insert(child->data(CustomizeToolbar::IdRole).toUInt());
            walk(child);
        }
    };
    walk(model->invisibleRootItem());
    return ids;
}

// Every widget that becomes a child of a server tab while it is not a
// window: the splitter makes each of them a pane, if only for as long as it
// stays.
class TabChildWatch : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ChildAdded && qobject_cast<ServerView*>(watched) != nullptr) {
            QObject* child = static_cast<QChildEvent*>(event)->child();
            if (child->isWidgetType() && !static_cast<QWidget*>(child)->isWindow())
                m_children.append({watched, QPointer<QObject>(child)});
        }
        return false;
    }
    // Those of the tab that are neither one of its panes nor a handle
    // between them: still a pane of their own, or built with the tab as
    // parent and placed elsewhere after.
    QStringList strays(const ServerView* tab) const {
        QStringList names;
        for (const auto& [parent, child] : m_children) {
            if (parent != tab || child.isNull()) continue;  // null: the handle of a pane that went
            auto* widget = static_cast<QWidget*>(child.data());
            const bool placed = widget->parentWidget() == tab;
            const bool pane = widget == static_cast<QWidget*>(tab->treeView()) ||
                              (tab->infoFrame() != nullptr && widget == tab->infoFrame()->parentWidget());
            if (placed && (pane || qobject_cast<QSplitterHandle*>(widget) != nullptr)) continue;
            names << QString::fromLatin1(widget->metaObject()->className()) +
                         (placed ? QString() : QStringLiteral(" (placed elsewhere)"));
        }
        return names;
    }

private:
    QList<std::pair<const QObject*, QPointer<QObject>>> m_children;
};

// The tab holds exactly its two panes: the tree, then the panel with the
// info frame.
bool holdsTreeAndPanel(ServerView* tab) {
    auto* splitter = qobject_cast<QSplitter*>(tab);
    return splitter != nullptr && splitter->count() == 2 &&
           splitter->widget(0) == static_cast<QWidget*>(tab->treeView()) && tab->infoFrame() != nullptr &&
           splitter->widget(1) == tab->infoFrame()->parentWidget();
}

}  // namespace

class TstProgramWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void toolbarHoldsTheServerTabsActions();
    void chatTabClickFocusesTheInput();
    void searchAllTabsFollowsOpenedAndClosedChatTabs();
    void unsentTextKeepsItsFormatting();
    void emoticonPopupAboveLeftOfThePointer();
    void transferWindowClosesWhenAllAreDone();
    void transferManagerRelaysThroughTheWindow();
    void identitiesWindowIsTheOneItOpened();
    void clearChannelPasswordsClearsTheTreeMarks();
    // Before the server editor: its request of the server's variables
    // makes the library hold the loopback server's own identity text in
    // place of the key's hash that the tab read at login.
    void imageLinksOfThisServerOnly_data();
    void imageLinksOfThisServerOnly();
    void virtualServerEditorFields();
    void treeColumnNarrowsWhenALongNameGoes();
    void tabStaysTheSplitterOfTreeAndPanel();

private:
    ServerView* view() const {
        auto* tabs = qobject_cast<servertabs::ServerViewManager*>(m_window->serverViewManager());
        return tabs != nullptr ? tabs->getCurrentServerView() : nullptr;
    }
    ChatWindowAdapter* chat() const { return dynamic_cast<ChatWindowAdapter*>(MainWindowSeams::current().chatTabs.get()); }

    std::unique_ptr<vmx::loopback::LoopbackServer> m_server;
    QPointer<MainWindow> m_window;
};

void TstProgramWindow::initTestCase() {
    qRegisterMetaType<uint64>("uint64");
    qRegisterMetaType<anyID>("anyID");

    m_window = composedprogram::current()->window();
    QVERIFY(m_window != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(m_window));

    m_server = std::make_unique<vmx::loopback::LoopbackServer>(
        programsession::lobbyServer(kLobby, {vmx::loopback::ChannelSpec{kOther, 0, "Other"}}));
    m_server->start();

    ConnectInfo info;
    info.address = QStringLiteral("127.0.0.1");
    info.port = m_server->port();
    info.nickname = QStringLiteral("Window Tester");
    m_window->connectWithConnectInfo(info, true);
    QPointer<ServerView> tab = view();
    QVERIFY(tab);
    QVERIFY(QTest::qWaitFor([&] { return tab->getConnectStatus() == STATUS_CONNECTION_ESTABLISHED; }, 60000));
    QVERIFY(QTest::qWaitFor([&] { return tab->treeModel()->getChannelItem(kLobby) != nullptr; }, 20000));
    QVERIFY(chat() != nullptr);
    const uint64 handler = tab->getServerConnectionHandlerID();
    QVERIFY(QTest::qWaitFor([&] { return chat()->widget()->getChannelTab(handler) != nullptr; }, 20000));
}

void TstProgramWindow::cleanupTestCase() {
    if (ServerView* tab = view()) {
        tab->onDisconnectRequest(false);
        QVERIFY(QTest::qWaitFor([&] { return tab->getConnectStatus() == STATUS_DISCONNECTED; }, 30000));
    }
    if (m_window) {
        m_window->quit();
        QVERIFY(QTest::qWaitFor([&] { return m_window.isNull() || m_window->hasClosed(); }, 30000));
        delete m_window.data();
    }
    m_server->stop();
}

// The stored ids of the server tab and the bookmarks are placed, and the
// editor offers all 44 of the tab's actions under their categories.
void TstProgramWindow::toolbarHoldsTheServerTabsActions() {
    ServerView* tab = view();
    QVERIFY(tab != nullptr);
    const QHash<int, QAction*> tabActions = tab->getCustomizableActions();
    QCOMPARE(tabActions.size(), 44);
    QAction* subscribe = tabActions.value(static_cast<int>(kSubscribeChannel));
    QVERIFY(subscribe != nullptr);
    auto* manage = qobject_cast<QAction*>(m_window->toolbarActions().value(kManageBookmarks));
    QVERIFY(manage != nullptr);
    QCOMPARE(manage->text(), QStringLiteral("&Manage Bookmarks"));
    QToolBar* toolBar = m_window->toolBar();
    QTRY_VERIFY_WITH_TIMEOUT(toolBar->actions().contains(subscribe), 20000);
    QVERIFY(toolBar->actions().contains(manage));

    CustomizeToolbar::showCustomizeToolbar(m_window);
    QPointer<CustomizeToolbar> editor = CustomizeToolbar::instance();
    QVERIFY(editor);
    QStringList categories;
    for (int row = 0; row < editor->availableModel()->rowCount(); ++row)
        categories << editor->availableModel()->item(row)->text();
    for (const char* name : {"Channel", "Client", "Server", "Dialogs"})
        QVERIFY2(categories.contains(QLatin1String(name)), qPrintable(categories.join(u',')));
    const QSet<quint32> offered = idsIn(editor->availableModel()) + idsIn(editor->selectedModel());
    for (auto it = tabActions.constBegin(); it != tabActions.constEnd(); ++it)
        QVERIFY2(offered.contains(static_cast<quint32>(it.key())), qPrintable(QString::number(it.key(), 16)));
    QVERIFY(idsIn(editor->selectedModel()).contains(kSubscribeChannel));
    // For review, not an assertion: the editor as the user sees it.
    QVERIFY(QTest::qWaitForWindowExposed(editor));
    const QString folder = qEnvironmentVariable("VMX_BINARY_DIR", QDir::tempPath()) + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    editor->grab().save(folder + QStringLiteral("/customize_toolbar_server_tab.png"));
    delete editor.data();
    // Closing the editor stores the list again: the tab's id is kept.
    const QStringList stored =
        SettingsDatabase::instance()->getValue("CustomizedToolbar", "Selected").toString().split(u'\n');
    QVERIFY2(stored.contains(QString::number(kSubscribeChannel)), qPrintable(stored.join(u',')));
    QVERIFY(stored.contains(QString::number(kManageBookmarks)));
}

void TstProgramWindow::chatTabClickFocusesTheInput() {
    ChatTabWidget* tabs = chat()->widget();
    ImprovedTabBar* bar = tabs->improvedTabBar();
    QVERIFY(bar != nullptr);
    QVERIFY(tabs->count() >= 2);
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    view()->treeView()->setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(view()->treeView()->hasFocus(), 20000);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tabs->currentIndex()).center());
    QTRY_VERIFY_WITH_TIMEOUT(chat()->input()->hasFocus(), 20000);
}

// Bold text typed into one tab is kept as BBCode: it comes back with the
// tab and with the history entry the sent line becomes.
// The search bar's "Search all tabs" box is there only while the chat area
// holds two tabs or more: a tab closed or opened beside the current one
// hides or shows it, with no switch of the current tab.
void TstProgramWindow::searchAllTabsFollowsOpenedAndClosedChatTabs() {
    ChatTabWidget* tabs = chat()->widget();
    auto* frame = m_window->findChild<SearchFrame*>();
    QVERIFY(frame != nullptr);
    QVERIFY(frame->mode() != SearchFrame::TreeMode);
    auto* box = frame->findChild<QCheckBox*>(QStringLiteral("SearchFrameSearchAllCheckBox"));
    QVERIFY(box != nullptr);
    QVERIFY(tabs->count() >= 2);
    tabs->setCurrentIndex(0);
    QVERIFY(!box->isHidden());

    struct Taken {
        QWidget* page;
        QString text;
        QIcon icon;
    };
    QList<Taken> taken;
    while (tabs->count() > 1) {
        const int last = tabs->count() - 1;
        taken.append({tabs->widget(last), tabs->tabText(last), tabs->tabIcon(last)});
        tabs->removeTab(last);
    }
    QCOMPARE(tabs->currentIndex(), 0);
    const bool hiddenWithOne = box->isHidden();

    while (!taken.isEmpty()) {
        const Taken t = taken.takeLast();
        tabs->insertTab(tabs->count(), t.page, t.icon, t.text);
    }
    QCOMPARE(tabs->currentIndex(), 0);
    QVERIFY(hiddenWithOne);
    QVERIFY(!box->isHidden());
}

void TstProgramWindow::unsentTextKeepsItsFormatting() {
    ChatTabWidget* tabs = chat()->widget();
    QVERIFY(tabs->count() >= 2);
    const int first = tabs->currentIndex();
    const int second = first == 0 ? 1 : 0;
    QTextEdit* input = chat()->input();
    input->clear();
    input->setHtml(QStringLiteral("<b>bold</b> plain"));
    QVERIFY(chat()->currentInputText().contains(QLatin1String("[b]bold[/b]"), Qt::CaseInsensitive));
    tabs->setCurrentIndex(second);
    QTRY_VERIFY_WITH_TIMEOUT(input->toPlainText().isEmpty(), 20000);
    tabs->setCurrentIndex(first);
    QTRY_VERIFY_WITH_TIMEOUT(input->toPlainText().contains(QLatin1String("[b]bold[/b]"), Qt::CaseInsensitive), 20000);
    QVERIFY(input->toPlainText().contains(QLatin1String("plain")));
    // Up brings back what the tab kept.
    chat()->addCurrentInputToHistory();
    input->clear();
    m_window->onChatHistory(0);
    QVERIFY2(input->toPlainText().contains(QLatin1String("[b]bold[/b]"), Qt::CaseInsensitive),
             qPrintable(input->toPlainText()));
    input->clear();
}

void TstProgramWindow::emoticonPopupAboveLeftOfThePointer() {
    auto* popup = m_window->findChild<EmoticonsDisplay*>();
    QVERIFY(popup != nullptr);
    QCursor::setPos(m_window->geometry().center());
    const QPoint pointer = QCursor::pos();
    m_window->onEmoticonsButtonClicked();
    QTRY_VERIFY_WITH_TIMEOUT(popup->isVisible(), 20000);
    QCOMPARE(popup->pos(), pointer - QPoint(popup->width(), popup->height()));
    popup->hide();
}

void TstProgramWindow::transferWindowClosesWhenAllAreDone() {
    UIFileTransferManager* manager = UIFileTransferManager::instance();
    QVERIFY(manager != nullptr);
    m_window->onShowFileTransferView();
    QWidget* transfers = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->inherits("FileTransferView") && top->isVisible()) transfers = top;
    QVERIFY(transfers != nullptr);
    QVERIFY(QMetaObject::invokeMethod(manager, "allTransfersFinished"));
    QTRY_VERIFY_WITH_TIMEOUT(!transfers->isVisible(), 20000);
    // Switched off, the window stays.
    SettingsDatabase::instance()->setValue("FileTransfer", "CloseFileTransfersOnFinished", false);
    m_window->onShowFileTransferView();
    QVERIFY(transfers->isVisible());
    QVERIFY(QMetaObject::invokeMethod(manager, "allTransfersFinished"));
    QCoreApplication::processEvents();
    QVERIFY(transfers->isVisible());
    transfers->close();
}

// The transfer manager is made when the window attaches to the transfers and
// connects to the window then: its server lines reach the window's relay.
void TstProgramWindow::transferManagerRelaysThroughTheWindow() {
    UIFileTransferManager* manager = UIFileTransferManager::instance();
    QVERIFY(manager != nullptr);
    QSignalSpy printed(m_window.data(), SIGNAL(printServerMessage(QString, uint64, int)));
    QVERIFY(QMetaObject::invokeMethod(manager, "printMessage", Qt::DirectConnection,
                                      Q_ARG(QString, QStringLiteral("relayed")), Q_ARG(uint64, 0), Q_ARG(int, 0)));
    QCOMPARE(printed.count(), 1);
    QCOMPARE(printed.first().first().toString(), QStringLiteral("relayed"));
}

// "Identities" opens the identities window, which the main window holds: a
// second request brings that same window up again; once it is closed (and
// so deleted) the main window lets go of it and the next request makes a
// new one.
void TstProgramWindow::identitiesWindowIsTheOneItOpened() {
    QVERIFY(IdentityManager::instance() == nullptr);
    QVERIFY(m_window->identitiesWindow() == nullptr);
    m_window->onIdentityManager();
    QPointer<QWidget> first = m_window->identitiesWindow();
    QVERIFY(first);
    QCOMPARE(first.data(), static_cast<QWidget*>(IdentityManager::instance()));
    QVERIFY(first->isVisible());
    // Put away, then asked for again.
    first->hide();
    m_window->onIdentityManager();
    QCOMPARE(m_window->identitiesWindow(), first.data());
    QVERIFY(first->isVisible());

    first->close();
    QTRY_VERIFY_WITH_TIMEOUT(first.isNull(), 20000);
    QVERIFY(m_window->identitiesWindow() == nullptr);
    m_window->onIdentityManager();
    QPointer<QWidget> second = m_window->identitiesWindow();
    QVERIFY(second);
    QCOMPARE(second.data(), static_cast<QWidget*>(IdentityManager::instance()));
    QVERIFY(second->isVisible());
    second->close();
    QTRY_VERIFY_WITH_TIMEOUT(second.isNull(), 20000);
    QVERIFY(m_window->identitiesWindow() == nullptr);
}

void TstProgramWindow::clearChannelPasswordsClearsTheTreeMarks() {
    ServerView* tab = view();
    QVERIFY(tab != nullptr);
    const uint64 handler = tab->getServerConnectionHandlerID();
    ChannelPasswordCache* cache = ChannelPasswordCache::forServer(handler);
    cache->setPassword(kOther, QStringLiteral("secret"));
    TreeItem* other = tab->treeModel()->getChannelItem(kOther);
    QVERIFY(other != nullptr);
    other->setPasswordRemembered(true);
    ChannelPasswordCache::removeAll();
    QVERIFY(!cache->contains(kOther));
    QVERIFY(!other->isPasswordRemembered());
}

void TstProgramWindow::virtualServerEditorFields() {
    ServerView* tab = view();
    QVERIFY(tab != nullptr);
    QAction* edit = tab->getCustomizableActions().value(0x3080040);
    QVERIFY(edit != nullptr);
    edit->trigger();
    QPointer<VirtualServerEditDialog> dialog = VirtualServerEditDialog::instance(tab->getServerConnectionHandlerID());
    QVERIFY(dialog);
    QLineEdit* password = dialog->form().vsPasswordLineEdit;
    QLineEdit* banner = dialog->form().hostbannerGfxUrlLineEdit;
    QCOMPARE(password->metaObject()->className(), "ImprovedLineEdit");
    QCOMPARE(banner->metaObject()->className(), "ImprovedLineEditDrop");
    // The field takes images of this tab's server only.
    QCOMPARE(static_cast<ImprovedLineEditDrop*>(banner)->serverConnectionHandlerID(), tab->getServerConnectionHandlerID());
    QCOMPARE(password->echoMode(), QLineEdit::Password);
    QCOMPARE(dialog->findChildren<QLineEdit*>(QStringLiteral("vsPasswordLineEdit")).size(), 1);
    const QString link = QStringLiteral("vmximage://banner.png?channel=2&path=/");
    QVERIFY(QMetaObject::invokeMethod(banner, "imageDropped", Q_ARG(QString, link)));
    QCOMPARE(banner->text(), link);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    delete dialog.data();
}

void TstProgramWindow::imageLinksOfThisServerOnly_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("portOffset");
    QTest::addColumn<bool>("sameServer");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("the tab's address") << "127.0.0.1" << 0 << true << true;
    QTest::newRow("the server by another name") << "localhost" << 0 << true << true;
    QTest::newRow("the server by name, another port") << "localhost" << 1 << true << true;
    QTest::newRow("the tab's address, another server") << "127.0.0.1" << 0 << false << false;
    QTest::newRow("elsewhere, another server") << "voice.invalid" << 1 << false << false;
}

// The question the banner field asks of a dragged file: does an open tab
// belong to the link's server? The tab is found by the server's identity
// first, so a link that writes the host otherwise still counts.
void TstProgramWindow::imageLinksOfThisServerOnly() {
    QFETCH(QString, host);
    QFETCH(int, portOffset);
    QFETCH(bool, sameServer);
    QFETCH(bool, accepted);
    ServerView* tab = view();
    QVERIFY(tab != nullptr);
    QVERIFY(!tab->getServerUniqueIdentifier().isEmpty());
    QCOMPARE(getServerVariableAsQString(tab->getServerConnectionHandlerID(), kServerVariableUniqueIdentifier),
             tab->getServerUniqueIdentifier());
    FileLinkSource::FileLink link;
    link.host = host;
    link.port = static_cast<quint16>(m_server->port() + portOffset);
    link.serverUniqueIdentifier = sameServer ? tab->getServerUniqueIdentifier() : QStringLiteral("another=");
    link.channelId = kLobby;
    link.path = QStringLiteral("/");
    link.fileName = QStringLiteral("banner.png");
    QCOMPARE(FileLinkSource::current().hasTabOfServer(link), accepted);
}

// A channel renamed to a long name widens the tree's column (the rows
// report what did not fit); renamed back to a short one, the server tab's
// refit reaches the tree and the column and its scroll bar shrink again.
void TstProgramWindow::treeColumnNarrowsWhenALongNameGoes() {
    ServerView* tab = view();
    QVERIFY(tab != nullptr);
    TreeView* tree = tab->treeView();
    QVERIFY(tab->treeModel()->getChannelItem(kOther) != nullptr);
    auto nameOfOther = [&] {
        TreeItem* other = tab->treeModel()->getChannelItem(kOther);
        return other != nullptr ? other->getName() : QString();
    };
    auto rename = [&](const QString& name) {
        return m_server->sendCommand("notifychanneledited cid=" + std::to_string(kOther) +
                                     " reasonid=10 invokerid=0 invokername=Server channel_name=" +
                                     vmx::loopback::escapeText(name.toStdString()));
    };
    QScrollBar* scroll = tree->horizontalScrollBar();
    QTRY_COMPARE_WITH_TIMEOUT(scroll->maximum(), 0, 20000);
    // As long as a channel name may be, and wider than the tree.
    const QString longName(40, QLatin1Char('W'));
    QVERIFY(tree->fontMetrics().horizontalAdvance(longName) > tree->viewport()->width());
    QVERIFY(rename(longName));
    QTRY_COMPARE_WITH_TIMEOUT(nameOfOther(), longName, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(tree->columnWidth(0) > tree->fontMetrics().horizontalAdvance(longName), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(scroll->maximum() > 0, 20000);
    QVERIFY(rename(QStringLiteral("Other")));
    QTRY_COMPARE_WITH_TIMEOUT(nameOfOther(), QStringLiteral("Other"), 20000);
    QTRY_VERIFY2_WITH_TIMEOUT(scroll->maximum() == 0,
                              qPrintable(QStringLiteral("column %1, viewport %2")
                                             .arg(tree->columnWidth(0))
                                             .arg(tree->viewport()->width())),
                              20000);
    QVERIFY(tree->columnWidth(0) <= tree->viewport()->width());
}

void TstProgramWindow::tabStaysTheSplitterOfTreeAndPanel() {
    QPointer<ServerView> tab = view();
    QVERIFY(tab);
    auto* splitter = qobject_cast<QSplitter*>(tab.data());
    QVERIFY(splitter != nullptr);
    QCOMPARE(splitter->orientation(), Qt::Horizontal);
    QVERIFY(holdsTreeAndPanel(tab));
    TabChildWatch watch;
    qApp->installEventFilter(&watch);
    const QWidgetList before = QApplication::topLevelWidgets();

    // The tab's windows and dialogs, each opened as the user opens them.
    TreeItem* lobby = tab->treeModel()->getChannelItem(kLobby);
    QVERIFY(lobby != nullptr);
    const QModelIndex lobbyIndex = tab->treeModel()->indexOf(lobby);
    tab->treeView()->setCurrentIndex(lobbyIndex);
    tab->onFileBrowserRequest(lobby);
    tab->onSetup3DSound();
    tab->onServerConnectionInfoRequest();
    tab->refreshOwnConnectionInfo();
    tab->onTempPasswords();
    tab->onClientPoke(tab->getClientID(), QStringLiteral("Window Tester"), tab->getOwnUniqueIdentifier(),
                      QStringLiteral("layout check"));
    QAction* edit = tab->getCustomizableActions().value(0x3080040);
    QVERIFY(edit != nullptr);
    edit->trigger();
    // The channel's context menu, closed again once it is up.
    QTimer closer;
    connect(&closer, &QTimer::timeout, [] {
        if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    });
    closer.start(50);
    tab->treeView()->setCurrentIndex(lobbyIndex);
    tab->onTreeContextMenuRequest(tab->treeView()->visualRect(lobbyIndex).center());
    closer.stop();
    QCoreApplication::processEvents();
    QVERIFY(tab);
    QVERIFY(holdsTreeAndPanel(tab));
    QStringList opened;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (!before.contains(window) && window->isVisible()) opened << QString::fromLatin1(window->metaObject()->className());
    for (const char* name : {"ConnectionInfoDialog", "PokeDialog", "ServerConnectionInfoDialog", "Sound3DWidget",
                             "TempPasswordWidget", "VirtualServerEditDialog"})
        QVERIFY2(opened.contains(QLatin1String(name)), name);

    // A new tab: the window stores the layout of the current one, the new
    // one shows it. The handle width marks that layout.
    auto* tabs = qobject_cast<servertabs::ServerViewManager*>(m_window->serverViewManager());
    QVERIFY(tabs != nullptr);
    const int handleWidth = splitter->handleWidth();
    splitter->setHandleWidth(handleWidth + 7);
    tabs->addServerView(ConnectInfo());
    QPointer<ServerView> added = tabs->getCurrentServerView();
    QVERIFY(added);
    QVERIFY(added != tab);
    auto* addedSplitter = qobject_cast<QSplitter*>(added.data());
    QVERIFY(addedSplitter != nullptr);
    QCOMPARE(addedSplitter->handleWidth(), handleWidth + 7);
    QVERIFY(holdsTreeAndPanel(added));
    QCoreApplication::processEvents();
    qApp->removeEventFilter(&watch);
    QCOMPARE(watch.strays(tab), QStringList());
    QCOMPARE(watch.strays(added), QStringList());

    splitter->setHandleWidth(handleWidth);
    tabs->removeServerView(added);
    QVERIFY(QTest::qWaitFor([&] { return added.isNull(); }, 30000));
    tabs->setCurrentWidget(tab);
    for (QWidget* window : QApplication::topLevelWidgets())
        if (!before.contains(window) && window->isVisible()) window->close();
    QVERIFY(holdsTreeAndPanel(tab));
}

int main(int argc, char** argv) {
    return composedprogram::run<TstProgramWindow>(argc, argv, [](SettingsDatabase& db) {
        // A stored toolbar with a server tab action and the bookmarks' one.
        db.setValue("CustomizedToolbar", "Selected",
                    QStringList{QString::number(0x1050006), QString::number(kSubscribeChannel),
                                QString::number(kManageBookmarks)}
                        .join(QLatin1Char('\n')));
        db.setValue("FileTransfer", "CloseFileTransfersOnFinished", true);
    });
}
#include "tst_programwindow.moc"
