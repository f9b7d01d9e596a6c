// The file browser end to end in the real main window, with the program's
// install functions, the real library and the loopback server: the channel
// menu's entry opens the window on the channel's folders and files, a real
// disconnect disables it and the tab's reconnect to the same server enables
// it again, a reconnect of the tab to another server leaves it disabled,
// a channel the server deletes closes its window, and a link copied from
// the window and pasted into the chat input reaches another client as a
// link, a download the server refuses sounds the failure once, and local
// files dropped on a channel of the tree after all that are uploaded into
// it.
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QClipboard>
#include <QtTest>

#include "chat/chatlineedit.h"
#include "files/filetransfertreeview.h"
#include "files/transferthread.h"
#include "files/transferthreadmanager.h"

#include "channelfilestore.h"
#include "filebrowsertestsupport.h"
#include "files/filebrowser.h"
#include "files/filebrowserproxymodel.h"
#include "files/filebrowsersupport.h"
#include "files/gatheruploadinformation.h"
#include "mainwindowsession.h"
#include "program/install.h"
#include "tree/treemodel.h"
#include "tree/treeview.h"

using namespace mainwindowsession;
using vmx::loopback::ChannelFileStore;

namespace {

constexpr uint64 kParent = 2;
constexpr uint64 kOther = 3;

QStringList shownNames(QAbstractItemModel* model) {
    QStringList names;
    for (int r = 0; r < model->rowCount(); ++r) names << model->index(r, 0).data().toString();
    return names;
}

bool controlsEnabled(FileBrowser* b) {
    return b->fileListView->isEnabled() && b->fbRefreshButton->isEnabled() && b->fbUploadButton->isEnabled();
}

bool controlsDisabled(FileBrowser* b) {
    return !b->fileListView->isEnabled() && !b->fbRefreshButton->isEnabled() && !b->fbUploadButton->isEnabled();
}

}  // namespace

class TestFileBrowserMainWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void channelMenuOpensTheBrowser();
    void reconnectToTheSameServerEnablesIt();
    void deletedChannelClosesItsWindow();
    void copiedLinkReachesAnotherClientInChat();
    void refusedDownloadSoundsOnEveryUpdate();
    void treeChannelDropAfterTheOthersUploads();
    void gathererFindsTheTabWithoutItsBrowser();
    // Last: the tab leaves for another server.
    void anotherServerLeavesItDisabled();
    void cleanupTestCase();

private:
    FileBrowser* open(uint64 channelID);
    bool reconnect();

    Session m_session;
    std::shared_ptr<ChannelFileStore> m_store = std::make_shared<ChannelFileStore>();
    QTemporaryDir m_downloads;
    QPointer<ServerView> m_view;
};

void TestFileBrowserMainWindow::initTestCase() {
    QVERIFY(m_session.install());
    program::installFiles();
    program::installFileTransfers();
    QVERIFY(m_session.makeWindow());
    SettingsDatabase::instance()->setValue(QStringLiteral("FileTransfer"), QStringLiteral("DownloadDir"),
                                           m_downloads.path());
    QStringList identities;
    storeIdentities({{QStringLiteral("Fay"), QStringLiteral("Fay")}, {QStringLiteral("Gus"), QStringLiteral("Gus")}},
                    &identities);

    vmx::loopback::ServerConfig config = m_session.serverConfig();
    grantChat(config);
    config.fileStore = m_store;
    // A reconnecting tab is a new visit at once.
    config.newSessionOnNewHandshake = true;
    for (const char* folder : {"/gamma", "/alpha", "/beta"}) m_store->makeFolder(kParent, folder, 100);
    m_store->put(kParent, "/zeta.txt", "zz", 1700000000);
    m_store->put(kParent, "/a-file.bin", "1234", 1700000001);
    m_store->put(kOther, "/other.txt", "o", 1700000002);
    m_session.startServer(config);
    m_view = m_session.connectTab(QStringLiteral("Fay"), QStringLiteral("Fay"));
    QVERIFY(m_view);
}

FileBrowser* TestFileBrowserMainWindow::open(uint64 channelID) {
    // What the channel menu's "Open File Browser" calls; made once the
    // server's listing has come.
    return fbtest::openBrowserOf(m_view.data(), channelID, kWaitMs);
}

// The tab's connection goes (the user's disconnect) and comes back to the
// address it had.
bool TestFileBrowserMainWindow::reconnect() {
    m_view->onDisconnectRequest(true);
    if (!QTest::qWaitFor([&] { return m_view->getConnectStatus() == int(ServerViewBase::Disconnected); }, kWaitMs))
        return false;
    m_view->reconnectAfterStandby();
    return QTest::qWaitFor(
        [&] {
            return m_view->getConnectStatus() == int(ServerViewBase::Established) &&
                   m_view->treeModel()->getClientItem(m_view->getClientID()) != nullptr;
        },
        kWaitMs);
}

void TestFileBrowserMainWindow::channelMenuOpensTheBrowser() {
    FileBrowser* b = open(kParent);
    QVERIFY(b);
    QVERIFY(b->isVisible());
    QAbstractItemModelTester tester(b->proxyModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Folders first, each group by name.
    QCOMPARE(shownNames(b->proxyModel()),
             QStringList({"alpha", "beta", "gamma", "a-file.bin", "zeta.txt"}));
    QCOMPARE(b->counterLabel->text(), QStringLiteral("3 directory(s) and 2 file(s)"));
    QVERIFY(b->windowTitle().contains(QStringLiteral("Parent")));
    QVERIFY(controlsEnabled(b));
    const auto session = m_session.sessionOf(m_view);
    QVERIFY(session);
    bool listed = false;
    for (const auto& c : m_session.commands(*session, "ftgetfilelist"))
        if (c.get("cid") == "2" && c.get("path") == "/") listed = true;
    QVERIFY(listed);
    // The same channel again: the one window.
    QCOMPARE(open(kParent), b);
}

void TestFileBrowserMainWindow::reconnectToTheSameServerEnablesIt() {
    FileBrowser* b = open(kParent);
    QVERIFY(b);
    QPointer<FileBrowser> watch(b);
    m_view->onDisconnectRequest(true);
    QTRY_VERIFY_WITH_TIMEOUT(m_view->getConnectStatus() == int(ServerViewBase::Disconnected), kWaitMs);
    // Disabled, the listing still shown.
    QVERIFY(watch);
    QVERIFY(controlsDisabled(b));
    QCOMPARE(b->model()->rowCount(), 5);
    m_view->reconnectAfterStandby();
    QVERIFY(QTest::qWaitFor(
        [&] {
            return m_view->getConnectStatus() == int(ServerViewBase::Established) &&
                   m_view->treeModel()->getClientItem(m_view->getClientID()) != nullptr;
        },
        kWaitMs));
    QVERIFY(watch);
    QTRY_VERIFY_WITH_TIMEOUT(controlsEnabled(b), kWaitMs);
    // The window lists again on the new connection.
    m_store->put(kParent, "/after.txt", "new", 1700000003);
    b->refresh(true);
    QTRY_VERIFY_WITH_TIMEOUT(shownNames(b->proxyModel()).contains(QStringLiteral("after.txt")), kWaitMs);
}

void TestFileBrowserMainWindow::deletedChannelClosesItsWindow() {
    FileBrowser* b = open(kOther);
    QVERIFY(b);
    QPointer<FileBrowser> watch(b);
    QVERIFY(vmxclient_requestChannelDelete(m_view->getServerConnectionHandlerID(), kOther, 1, nullptr) == ERROR_ok);
    QTRY_VERIFY_WITH_TIMEOUT(watch.isNull(), kWaitMs);
    QVERIFY(!m_view->browserOf(kOther));
    // The other channel's window stays.
    QVERIFY(m_view->browserOf(kParent));
}

void TestFileBrowserMainWindow::copiedLinkReachesAnotherClientInChat() {
    // Gus's tab, the current one, copies a file's link; Fay reads it.
    QPointer<ServerView> gus = m_session.connectTab(QStringLiteral("Gus"), QStringLiteral("Gus"));
    QVERIFY(gus);
    QCOMPARE(m_session.tabs()->getCurrentServerView(), gus.data());
    std::swap(m_view, gus);
    FileBrowser* b = open(kParent);
    std::swap(m_view, gus);
    QVERIFY(b);
    QModelIndex file;
    for (int r = 0; r < b->proxyModel()->rowCount(); ++r)
        if (b->proxyModel()->index(r, 0).data().toString() == QLatin1String("zeta.txt"))
            file = b->proxyModel()->index(r, 0);
    QVERIFY(file.isValid());
    // The row's context menu, its "Copy URL" chosen.
    FileBrowser::setRunMenusForTesting(false);
    b->resize(600, 400);
    QApplication::processEvents();
    b->onContextMenu(b->fileListView->visualRect(file).center());
    b->fileListView->selectionModel()->select(file, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    b->onContextCopyURL();
    FileBrowser::setRunMenusForTesting(true);
    const QString copied = QApplication::clipboard()->text();
    QVERIFY2(copied.startsWith(QStringLiteral("[URL=vmxfile://")) && copied.endsWith(QStringLiteral("]zeta.txt[/URL]")),
             qPrintable(copied));

    auto* input = m_session.window->findChild<ChatLineEdit*>();
    QVERIFY(input);
    m_session.window->activateWindow();
    input->setFocus(Qt::OtherFocusReason);
    QVERIFY(QTest::qWaitFor([&] { return input->hasFocus(); }, kWaitMs));
    input->clear();
    QTest::keyClick(input, Qt::Key_V, Qt::ControlModifier);
    QVERIFY(!input->toPlainText().isEmpty());
    QTest::keyClick(input, Qt::Key_Return);
    // Gus's visit is the newest of his client id (ids of visits that
    // ended may come again).
    const std::optional<size_t> sender = m_session.sessionOf(gus);
    QVERIFY(sender);
    QTRY_VERIFY_WITH_TIMEOUT(!m_session.commands(*sender, "sendtextmessage").empty(), kWaitMs);
    const std::string sent = m_session.commands(*sender, "sendtextmessage").back().get("msg").value_or("");
    QVERIFY2(sent.find("[URL=vmxfile://") != std::string::npos && sent.find("filename=zeta.txt") != std::string::npos,
             sent.c_str());
    // Fay's chat shows it as a link with the file's name as its text.
    QTRY_VERIFY_WITH_TIMEOUT(m_session.serverTabHtml(m_view).contains(QStringLiteral("vmxfile://")) &&
                                 m_session.serverTabText(m_view).contains(QStringLiteral("zeta.txt")),
        kWaitMs);
    gus->onDisconnectRequest(false);
    QTRY_VERIFY_WITH_TIMEOUT(gus->getConnectStatus() == int(ServerViewBase::Disconnected), kWaitMs);
}

// A download the server refuses fails its batch: the failure sound plays
// once the batch has nothing left to do, and again on every later update of
// the batch in that state.
void TestFileBrowserMainWindow::refusedDownloadSoundsOnEveryUpdate() {
    // The "File Transfers" window shows the batches (Ctrl+T).
    QMetaObject::invokeMethod(m_session.window, "onShowFileTransferView");
    FileTransferTreeView* list = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* found = w->findChild<FileTransferTreeView*>()) list = found;
            return list != nullptr;
        }(),
        kWaitMs);
    FileBrowser* b = open(kParent);
    QVERIFY(b);
    // Listed, then gone from the server before the download asks.
    m_store->remove(kParent, "/a-file.bin");
    QModelIndex file;
    for (int r = 0; r < b->proxyModel()->rowCount(); ++r)
        if (b->proxyModel()->index(r, 0).data().toString() == QLatin1String("a-file.bin"))
            file = b->proxyModel()->index(r, 0);
    QVERIFY(file.isValid());
    b->fileListView->selectionModel()->select(file, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    const uint64 handler = m_view->getServerConnectionHandlerID();
    constexpr int kTransferFailed = 0xA006;
    auto failures = [&] { return m_session.notifications->played.count(std::make_pair(handler, kTransferFailed)); };
    const qsizetype before = failures();
    b->onDownload();
    // The server refuses the download; the library ends it at its answer
    // and the batch fails.
    TransferThread* batch = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (TransferThread* t : TransferThreadManager::instance()->getTransferThreads())
                if (t->hasFailed() && t->isReadyToRemove()) batch = t;
            return batch != nullptr;
        }(),
        kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(failures() > before, kWaitMs);
    // Every later update in its failed state sounds again.
    const qsizetype sounded = failures();
    for (int i = 0; i < 5; ++i) list->onTransferThreadUpdated(batch, nullptr);
    QCOMPARE(failures(), sounded + 5);
    // The server has the file again; that batch is not tried again here.
    m_store->put(kParent, "/a-file.bin", "1234", 1700000001);
}

void TestFileBrowserMainWindow::treeChannelDropAfterTheOthersUploads() {
    // After a reconnect, a deleted channel, a second tab and a refused
    // download: the drop on the channel's tree row still reaches the server.
    FileBrowser* b = open(kParent);
    QVERIFY(b);
    QTemporaryDir local;
    const QString path = local.filePath(QStringLiteral("dropped-on-tree.txt"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write("tree") == 4);
    }
    TreeView* tree = m_view->treeView();
    const QModelIndex index = m_view->treeModel()->indexOf(m_view->treeModel()->getChannelItem(kParent));
    QVERIFY(index.isValid());
    tree->scrollTo(index);
    QApplication::processEvents();
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(path)});
    QVERIFY(fbtest::dropOn(tree->viewport(), tree->visualRect(index).center(), &files, Qt::CopyAction));
    const auto session = m_session.sessionOf(m_view);
    QVERIFY(session);
    const bool stored = QTest::qWaitFor(
        [&] { return m_store->content(kParent, "/dropped-on-tree.txt") == std::optional<std::string>("tree"); },
        kWaitMs);
    std::string seen;
    for (const auto& c : m_session.server->commands(*session))
        if (c.name.rfind("ft", 0) == 0) seen += c.name + " " + c.get("name").value_or("") + "; ";
    QVERIFY2(stored, seen.c_str());
    QTRY_VERIFY_WITH_TIMEOUT(b->model()->findItems(QStringLiteral("dropped-on-tree.txt")).size() == 1, kWaitMs);
}

// The upload gatherer finds the connection's tab through the main window,
// not through the browser it was started from: once that browser is
// closed, the gatherer's notices still reach the tab's chat, and the
// records it takes make the channel's browser again, hidden.
void TestFileBrowserMainWindow::gathererFindsTheTabWithoutItsBrowser() {
    QPointer<FileBrowser> b = open(kParent);
    QVERIFY(b);
    const uint64 handler = m_view->getServerConnectionHandlerID();
    auto gatherer = std::make_unique<GatherUploadInformation>(handler, kParent, b.data());
    delete b.data();
    QTRY_VERIFY_WITH_TIMEOUT(m_view->browserOf(kParent) == nullptr, kWaitMs);
    gatherer->onInformationServerMessage(QStringLiteral("Skipping file <a>gathered-notice</a>"));
    QTRY_VERIFY_WITH_TIMEOUT(m_session.serverTabText(m_view).contains(QStringLiteral("Skipping file <a>gathered-notice</a>")),
                             kWaitMs);
    QTemporaryDir local;
    const QString path = local.filePath(QStringLiteral("gathered.txt"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write("g") == 1);
    }
    gatherer->onInformationProcessCurrentFilePath(path, local.path());
    QCOMPARE(gatherer->records().size(), 1);
    QPointer<QWidget> made = qobject_cast<QWidget*>(m_view->browserOf(kParent));
    QVERIFY(made);
    QVERIFY(!made->isVisible());
    gatherer.reset();
    delete made.data();
    QTRY_VERIFY_WITH_TIMEOUT(m_view->browserOf(kParent) == nullptr, kWaitMs);
}

void TestFileBrowserMainWindow::anotherServerLeavesItDisabled() {
    FileBrowser* b = open(kParent);
    QVERIFY(b);
    QPointer<FileBrowser> watch(b);
    QVERIFY(controlsEnabled(b));
    // A second server with the same channel numbers but its own key.
    vmx::loopback::ServerConfig config = m_session.serverConfig();
    grantChat(config);
    config.fileStore = std::make_shared<ChannelFileStore>();
    vmx::loopback::LoopbackServer other(config);
    other.start();
    m_view->onDisconnectRequest(false);
    QTRY_VERIFY_WITH_TIMEOUT(m_view->getConnectStatus() == int(ServerViewBase::Disconnected), kWaitMs);
    ConnectInfo info;
    info.address = QStringLiteral("127.0.0.1");
    info.port = other.port();
    info.nickname = QStringLiteral("Fay");
    info.identity = QStringLiteral("Fay");
    m_view->onConnectToServer(info, false);
    QVERIFY(QTest::qWaitFor(
        [&] {
            return m_view->getConnectStatus() == int(ServerViewBase::Established) &&
                   m_view->treeModel()->getClientItem(m_view->getClientID()) != nullptr;
        },
        kWaitMs));
    QVERIFY(other.sessionCount() >= 1);
    // Connected elsewhere: the window of the first server stays disabled.
    QVERIFY(watch);
    QVERIFY(controlsDisabled(b));
    m_view->onDisconnectRequest(false);
    QTRY_VERIFY_WITH_TIMEOUT(m_view->getConnectStatus() == int(ServerViewBase::Disconnected), kWaitMs);
    other.stop();
}

void TestFileBrowserMainWindow::cleanupTestCase() {
    if (m_session.window) m_session.quit();
    if (m_session.server) m_session.server->stop();
}

int main(int argc, char** argv) {
    VMXApplication app(argc, argv);
    TestFileBrowserMainWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_filebrowsermainwindow.moc"
