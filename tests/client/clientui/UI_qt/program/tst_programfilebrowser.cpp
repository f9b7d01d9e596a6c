// The file browser in the program as main() composes it, under a private X
// server, against a loopback server with a file store:
// - a browser whose tab is closed (while one of its questions is open, or
//   before its action) stays open and disabled, and everything it is then
//   asked to do is refused: the program lives on and no ERROR line comes;
// - after a reconnect, whether the connection was lost, the server went
//   down, a listing was on its way at the drop or a listing had been
//   refused before, every control of the open browser works as in a
//   freshly opened one;
// - after a reconnect to another server at the same address (a server made
//   anew, with a key and so an identity of its own) the old window stays
//   disabled, and the channel's "Open File Browser" opens a working one.

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QMimeData>
#include <QMutex>
#include <QPointer>
#include <QScopeGuard>
#include <QStandardItem>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <memory>

#include <vmxclient/vmxclient.h>

#include "../files/filebrowsertestsupport.h"
#include "channelfilestore.h"
#include "composedprogram.h"
#include "files/filebrowser.h"
#include "files/filebrowserprompts.h"
#include "files/filebrowsersupport.h"
#include "files/gatheruploadinformation.h"
#include "foundation/configlocation.h"
#include "loopbackserver.h"
#include "serverview/serverview.h"
#include "servertabs/serverviewmanager.h"
#include "shell/mainwindow.h"
#include "shell/quitsequence.h"
#include "tree/treemodel.h"

namespace {

constexpr uint64 kLobby = 1;
constexpr uint64 kFiles = 2;
constexpr uint64 kOther = 3;
constexpr int kWaitMs = 60000;

// The ERROR and CRITICAL lines of every thread that logs.
class ErrorLines {
public:
    void add(const QString& line) {
        QMutexLocker locker(&m_lock);
        m_lines.append(line);
    }
    QStringList since(qsizetype from) const {
        QMutexLocker locker(&m_lock);
        return m_lines.mid(from);
    }
    qsizetype count() const {
        QMutexLocker locker(&m_lock);
        return m_lines.size();
    }

private:
    mutable QMutex m_lock;
    QStringList m_lines;
};

ErrorLines* g_errors = nullptr;

// The clock of the browsers' refresh guard, which a test moves on by a
// second (Refresh within a second of a listing's end does nothing).
qint64 g_clockAhead = 0;

// The browser's questions, answered as a user would; `during` runs while
// the next one is open (the world changes under it) and is then dropped.
class AnsweringPrompts : public FileBrowserPrompts {
public:
    mutable std::function<void()> during;
    mutable QStringList asked;
    mutable int answered = 0;
    QMessageBox::StandardButton questionAnswer = QMessageBox::No;
    bool textOk = false;
    QString text;
    QStringList files;
    Clash clash = Clash::SkipAll;

    QString getText(QWidget*, const QString& title, const QString&, const QString&, bool* ok) const override {
        open(title);
        *ok = textOk;
        return text;
    }
    QMessageBox::StandardButton question(QWidget*, const QString& title, const QString&) const override {
        open(title);
        return questionAnswer;
    }
    void information(QWidget*, const QString& title, const QString&) const override { open(title); }
    bool askChangeFolder(QWidget*, const QString&) const override { return false; }
    QString getExistingDirectory(QWidget*, const QString& caption, const QString&) const override {
        open(caption);
        return {};
    }
    QStringList getOpenFileNames(QWidget*, const QString& caption, const QString&) const override {
        open(caption);
        return files;
    }
    bool openUrl(const QUrl&) const override { return true; }
    void beep() const override {}
    Clash askClash(QWidget*, const ClashFacts&, bool* applyToAll) const override {
        open(QStringLiteral("clash"));
        *applyToAll = false;
        return clash;
    }

private:
    void open(const QString& what) const {
        asked << what;
        if (const std::function<void()> now = std::exchange(during, {})) now();
        ++answered;
    }
};

QString joined(const QStringList& lines) { return lines.join(QLatin1Char('\n')); }

}  // namespace

class TstProgramFileBrowser : public QObject {
    Q_OBJECT

public:
    enum class Action { Refresh, Delete, CreateFolder, Upload, GatheredUpload, Move, Address };
    Q_ENUM(Action)
    enum class Drop { ConnectionLost, ServerStopping, ListingOnItsWay, RefusedListing };
    Q_ENUM(Drop)

private slots:
    void initTestCase();
    void closedTabLeavesItsBrowserInert_data();
    void closedTabLeavesItsBrowserInert();
    void reconnectLeavesEveryControlWorking_data();
    void reconnectLeavesEveryControlWorking();
    // Last: the server is replaced.
    void anotherServerAtTheAddressGetsAFreshWindow();
    void cleanupTestCase();

private:
    servertabs::ServerViewManager* tabs() const {
        return qobject_cast<servertabs::ServerViewManager*>(m_window->serverViewManager());
    }
    ServerView* connectTab(const QString& nickname);
    // The tab closed as its close button does; true once its view is gone.
    bool closeTab(QPointer<ServerView>& view);
    std::optional<size_t> sessionOf(ServerView* view) const;
    size_t countOf(size_t session, const std::string& command) const {
        size_t n = 0;
        for (const auto& c : m_server->commands(session)) n += c.name == command ? 1 : 0;
        return n;
    }

    std::shared_ptr<vmx::loopback::ChannelFileStore> m_store = std::make_shared<vmx::loopback::ChannelFileStore>();
    vmx::loopback::ServerConfig m_config;
    std::unique_ptr<vmx::loopback::LoopbackServer> m_server;
    QPointer<MainWindow> m_window;
    QPointer<ServerView> m_stays;
    QTemporaryDir m_local;
    AnsweringPrompts m_prompts;
};

void TstProgramFileBrowser::initTestCase() {
    qRegisterMetaType<uint64>("uint64");
    qRegisterMetaType<anyID>("anyID");
    QVERIFY(m_local.isValid());
    m_window = composedprogram::current()->window();
    QVERIFY(m_window != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    FileBrowserPrompts::setCurrent(&m_prompts);
    FileBrowser::setClockForTesting([] { return QDateTime::currentMSecsSinceEpoch() + g_clockAhead; });

    m_store->makeFolder(kFiles, "/docs", 1700000000);
    m_store->put(kFiles, "/a.txt", "aa", 1700000001);
    m_store->put(kFiles, "/same.txt", "two", 1700000002);
    m_store->put(kOther, "/same.txt", "three", 1700000003);
    vmx::loopback::ServerConfig config;
    config.puzzleLevel = 20;
    config.runTimeMs = 900000;
    // A reconnecting tab is a new visit at once.
    config.newSessionOnNewHandshake = true;
    vmx::loopback::ChannelSpec lobby{kLobby, 0, "Lobby"};
    lobby.isDefault = true;
    vmx::loopback::ChannelSpec files{kFiles, 0, "Files"};
    files.order = 1;
    vmx::loopback::ChannelSpec other{kOther, 0, "Other"};
    other.order = 2;
    config.channels = {lobby, files, other};
    config.fileStore = m_store;
    m_config = config;
    m_server = std::make_unique<vmx::loopback::LoopbackServer>(config);
    m_server->start();
    // The first tab stays for the whole run: a tab can only be closed
    // while another one is left.
    m_stays = connectTab(QStringLiteral("Stays"));
    QVERIFY(m_stays);
}

void TstProgramFileBrowser::cleanupTestCase() {
    FileBrowserPrompts::setCurrent(nullptr);
    FileBrowser::setClockForTesting({});
    if (m_server) m_server->stop();
}

ServerView* TstProgramFileBrowser::connectTab(const QString& nickname) {
    ConnectInfo info;
    info.address = QStringLiteral("127.0.0.1");
    info.port = m_server->port();
    info.nickname = nickname;
    m_window->connectWithConnectInfo(info, true);
    QPointer<ServerView> view = tabs()->getCurrentServerView();
    if (!view) return nullptr;
    if (!QTest::qWaitFor(
            [&] {
                return view && view->getConnectStatus() == STATUS_CONNECTION_ESTABLISHED &&
                       view->treeModel()->getClientItem(view->getClientID()) != nullptr;
            },
            kWaitMs))
        return nullptr;
    return view;
}

bool TstProgramFileBrowser::closeTab(QPointer<ServerView>& view) {
    if (!view) return false;
    tabs()->onCloseServerView(view->getServerConnectionHandlerID());
    return QTest::qWaitFor([&] { return view.isNull(); }, kWaitMs);
}

std::optional<size_t> TstProgramFileBrowser::sessionOf(ServerView* view) const {
    for (size_t s = m_server->sessionCount(); s-- > 0;)
        if (!m_server->sessionForgotten(s) && m_server->clientId(s) == view->getClientID()) return s;
    return std::nullopt;
}

void TstProgramFileBrowser::closedTabLeavesItsBrowserInert_data() {
    QTest::addColumn<Action>("action");
    QTest::newRow("refresh") << Action::Refresh;
    QTest::newRow("delete, answered Yes after the tab closed") << Action::Delete;
    QTest::newRow("create folder, named after the tab closed") << Action::CreateFolder;
    QTest::newRow("upload, files chosen after the tab closed") << Action::Upload;
    QTest::newRow("upload, gathered and counted down as the tab closed") << Action::GatheredUpload;
    QTest::newRow("move, clash answered after the tab closed") << Action::Move;
    QTest::newRow("address typed") << Action::Address;
}

void TstProgramFileBrowser::closedTabLeavesItsBrowserInert() {
    QFETCH(Action, action);
    QPointer<ServerView> view = connectTab(QStringLiteral("Closer"));
    QVERIFY(view);
    QPointer<FileBrowser> b = fbtest::openBrowserOf(view.data(), kFiles, kWaitMs);
    QVERIFY(b);
    QPointer<FileBrowser> other;
    if (action == Action::Move) {
        other = fbtest::openBrowserOf(view.data(), kOther, kWaitMs);
        QVERIFY(other);
    }
    const QString uploaded = m_local.filePath(QStringLiteral("late-upload.txt"));
    {
        QFile f(uploaded);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write("late") == 4);
    }
    m_prompts.asked.clear();
    m_prompts.answered = 0;
    m_prompts.questionAnswer = QMessageBox::Yes;
    m_prompts.textOk = true;
    m_prompts.text = QStringLiteral("late-folder");
    m_prompts.files = {uploaded};
    m_prompts.clash = FileBrowserPrompts::Clash::Overwrite;
    // The lines the browser writes once its tab is gone: counted from the
    // view's end, so a line of the tab's own closing does not count.
    qsizetype errorsFrom = -1;
    m_prompts.during = [&] {
        QVERIFY(closeTab(view));
        errorsFrom = g_errors->count();
    };

    switch (action) {
    case Action::Refresh:
        m_prompts.during();
        m_prompts.during = {};
        b->m_actionRefresh->trigger();
        b->refresh(true);
        break;
    case Action::Delete:
        fbtest::select(b, {"a.txt"});
        b->onDelete();
        break;
    case Action::CreateFolder:
        b->onCreateDirectory();
        break;
    case Action::Upload:
        b->onUpload();
        break;
    case Action::GatheredUpload: {
        // Dropped local files: gathered, then started after a short count,
        // whose ticks come from here (the tab closes in between).
        GatherUploadInformation::setTimersForTesting(false);
        auto timers = qScopeGuard([] { GatherUploadInformation::setTimersForTesting(true); });
        b->doUpload(QStringList{uploaded});
        QPointer<GatherUploadInformation> gatherer;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* g = qobject_cast<GatherUploadInformation*>(w)) gatherer = g;
        QVERIFY(gatherer);
        QTRY_VERIFY_WITH_TIMEOUT(gatherer->state() == GatherUploadInformation::Ready && gatherer->countdownRunning(),
                                 kWaitMs);
        m_prompts.during();
        m_prompts.during = {};
        for (int tick = 0; tick < 5 && gatherer; ++tick) gatherer->tickForTesting();
        QTRY_VERIFY_WITH_TIMEOUT(gatherer.isNull(), kWaitMs);
        break;
    }
    case Action::Move: {
        // same.txt of the other channel's window dropped into this one,
        // which holds a file of that name: the clash question.
        QStandardItem* item = other->model()->findItems(QStringLiteral("same.txt")).value(0);
        QVERIFY(item);
        std::unique_ptr<QMimeData> data(other->model()->mimeData({item->index()}));
        QVERIFY(data);
        b->dropFileLinks(data.get(), QStringLiteral("/"));
        QTRY_VERIFY_WITH_TIMEOUT(m_prompts.answered == 1, kWaitMs);
        break;
    }
    case Action::Address:
        m_prompts.during();
        m_prompts.during = {};
        b->addressLineEdit->setText(QStringLiteral("/docs"));
        b->on_addressLineEdit_returnPressed();
        break;
    }
    QVERIFY2(view.isNull(), qPrintable(m_prompts.asked.join(QLatin1Char(','))));
    QVERIFY(errorsFrom >= 0);
    // Whatever the browser might still have started has had its turn.
    QApplication::processEvents();
    QVERIFY2(g_errors->since(errorsFrom).isEmpty(), qPrintable(joined(g_errors->since(errorsFrom))));
    // The window stays, disabled, until the user closes it; the rest of the
    // program goes on.
    QVERIFY(b);
    QVERIFY(!b->fileListView->isEnabled() && !b->fbRefreshButton->isEnabled() && !b->m_actionRefresh->isEnabled());
    QVERIFY(!b->m_actionUpload->isEnabled() && !b->m_actionDelete->isEnabled());
    QVERIFY(b->model()->rowCount() > 0);
    QVERIFY(!m_store->hasFolder(kFiles, "/late-folder"));
    QVERIFY(m_store->hasFile(kFiles, "/a.txt"));
    QCOMPARE(m_stays->getConnectStatus(), int(STATUS_CONNECTION_ESTABLISHED));
    b->close();
    if (other) other->close();
    QTRY_VERIFY_WITH_TIMEOUT(b.isNull() && other.isNull(), kWaitMs);
    QVERIFY2(g_errors->since(errorsFrom).isEmpty(), qPrintable(joined(g_errors->since(errorsFrom))));
}

void TstProgramFileBrowser::reconnectLeavesEveryControlWorking_data() {
    QTest::addColumn<Drop>("drop");
    QTest::newRow("connection lost") << Drop::ConnectionLost;
    QTest::newRow("server stopping") << Drop::ServerStopping;
    QTest::newRow("listing on its way at the drop") << Drop::ListingOnItsWay;
    QTest::newRow("listing refused before the drop") << Drop::RefusedListing;
}

void TstProgramFileBrowser::reconnectLeavesEveryControlWorking() {
    QFETCH(Drop, drop);
    QPointer<ServerView> view = m_stays;
    QVERIFY(view);
    QPointer<FileBrowser> b = fbtest::openBrowserOf(view.data(), kFiles, kWaitMs);
    QVERIFY(b);
    std::optional<size_t> session = sessionOf(view);
    QVERIFY(session);
    if (drop == Drop::ListingOnItsWay) {
        const size_t listings = countOf(*session, "ftgetfilelist");
        m_server->leaveUnanswered("ftgetfilelist");
        b->refresh(true);
        QVERIFY(b->isRefreshing());
        QVERIFY(m_server->awaitCommand("ftgetfilelist", *session, listings + 1, kWaitMs));
    } else if (drop == Drop::RefusedListing) {
        m_server->failNext("ftgetfilelist", 0x0a08, "insufficient client permissions");
        b->refresh(true);
        QTRY_VERIFY_WITH_TIMEOUT(!b->isRefreshing() && !b->fbUploadButton->isEnabled(), kWaitMs);
    }
    QVERIFY(m_server->removeClient(*session, drop == Drop::ServerStopping ? 11 : 3, "for a test"));
    QTRY_VERIFY_WITH_TIMEOUT(view->getConnectStatus() == STATUS_DISCONNECTED, kWaitMs);
    QVERIFY(b);
    QVERIFY(!b->fileListView->isEnabled());
    // The tab reconnects by itself.
    QVERIFY(QTest::qWaitFor(
        [&] {
            return view && view->getConnectStatus() == STATUS_CONNECTION_ESTABLISHED &&
                   view->treeModel()->getClientItem(view->getClientID()) != nullptr;
        },
        kWaitMs));
    QVERIFY(b);

    // Every control as in a window just opened at the root: all enabled but
    // up and root.
    QTRY_VERIFY_WITH_TIMEOUT(b->fileListView->isEnabled(), kWaitMs);
    QVERIFY(!b->isRefreshing());
    QStringList disabled;
    for (QToolButton* button : b->findChildren<QToolButton*>())
        if (!button->isEnabled() && button != b->fbDirUpButton && button != b->fbRootButton)
            disabled << button->objectName();
    for (QAction* a : {b->m_actionDownload, b->m_actionDownloadAll, b->m_actionDelete, b->m_actionCreateFolder,
                       b->m_actionUpload, b->m_actionOpen, b->m_actionRename, b->m_actionRefresh, b->m_actionCopyURL})
        if (!a->isEnabled()) disabled << a->text();
    for (QWidget* w : std::initializer_list<QWidget*>{b->fileListView, b->fileTableView, b->searchLineEdit,
                                                      b->addressLineEdit})
        if (!w->isEnabled()) disabled << w->objectName();
    QVERIFY2(disabled.isEmpty(), qPrintable(disabled.join(QLatin1Char(','))));

    // And they work. Refresh lists the folder on the new connection.
    session = sessionOf(view);
    QVERIFY(session);
    const size_t listings = countOf(*session, "ftgetfilelist");
    g_clockAhead += 1000;
    b->fbRefreshButton->click();
    QVERIFY(m_server->awaitCommand("ftgetfilelist", *session, listings + 1, kWaitMs));
    QTRY_VERIFY_WITH_TIMEOUT(!b->isRefreshing() && fbtest::proxyIndexOf(b, QStringLiteral("a.txt")).isValid(),
                             kWaitMs);
    // Upload, Create Folder and Delete ask their questions (each answered
    // by going no further).
    m_prompts.asked.clear();
    m_prompts.files.clear();
    m_prompts.textOk = false;
    m_prompts.questionAnswer = QMessageBox::No;
    b->fbUploadButton->click();
    b->fbCreateDirectoryButton->click();
    fbtest::select(b, {"a.txt"});
    b->fbDeleteButton->click();
    QCOMPARE(m_prompts.asked, QStringList({"Upload Files", "Create Folder", "Question"}));
    b->fbFilterButton->click();
    QVERIFY(b->searchFrame->isVisible());
    b->searchCloseButton->click();
    b->close();
    QTRY_VERIFY_WITH_TIMEOUT(b.isNull(), kWaitMs);
}

void TstProgramFileBrowser::anotherServerAtTheAddressGetsAFreshWindow() {
    QPointer<ServerView> view = m_stays;
    QVERIFY(view);
    QPointer<FileBrowser> old = fbtest::openBrowserOf(view.data(), kFiles, kWaitMs);
    QVERIFY(old);
    const std::optional<size_t> session = sessionOf(view);
    QVERIFY(session);
    const QString identity = view->getServerUniqueIdentifier();
    // The server says it stops and comes back on its port as a new server.
    vmx::loopback::ServerConfig config = m_config;
    config.port = m_server->port();
    QVERIFY(m_server->removeClient(*session, 11, "for a test"));
    QTRY_VERIFY_WITH_TIMEOUT(view->getConnectStatus() == STATUS_DISCONNECTED, kWaitMs);
    m_server->stop();
    m_server = std::make_unique<vmx::loopback::LoopbackServer>(config);
    m_server->start();
    QVERIFY(QTest::qWaitFor(
        [&] {
            return view && view->getConnectStatus() == STATUS_CONNECTION_ESTABLISHED &&
                   view->treeModel()->getClientItem(view->getClientID()) != nullptr;
        },
        kWaitMs));
    QVERIFY(view->getServerUniqueIdentifier() != identity);
    // The old window stays as it was, disabled: its rows are the other
    // server's.
    QVERIFY(old);
    QVERIFY(!old->fileListView->isEnabled() && !old->m_actionRefresh->isEnabled());
    QVERIFY(view->browserOf(kFiles) != old.data());
    QPointer<FileBrowser> fresh = fbtest::openBrowserOf(view.data(), kFiles, kWaitMs);
    QVERIFY(fresh);
    QVERIFY(fresh != old);
    QVERIFY(fresh->fileListView->isEnabled() && fresh->fbUploadButton->isEnabled());
    QVERIFY(fbtest::proxyIndexOf(fresh, QStringLiteral("a.txt")).isValid());
    // Closing the old one leaves the new one the channel's window.
    old->close();
    QTRY_VERIFY_WITH_TIMEOUT(old.isNull(), kWaitMs);
    QCOMPARE(view->browserOf(kFiles), fresh.data());
    fresh->close();
    QTRY_VERIFY_WITH_TIMEOUT(fresh.isNull() && view->browserOf(kFiles) == nullptr, kWaitMs);
}

int main(int argc, char** argv) {
    ErrorLines errors;
    g_errors = &errors;
    UserLoggingRelay::setLogSink(
        [](const char* message, int level, const char*, std::uint64_t, const char*, const char*) {
            if (g_errors != nullptr && level <= LogLevel_ERROR) g_errors->add(QString::fromUtf8(message));
        });
    const int code = composedprogram::run<TstProgramFileBrowser>(argc, argv, [](SettingsDatabase&) {
        // A plain secrets file: a user who has started the program before,
        // so no first-start setup wizard comes up.
        QFile secrets(ConfigLocation::configPath() + QStringLiteral("vmxclientui_qt.secrets.conf"));
        (void)secrets.open(QIODevice::WriteOnly);
    });
    UserLoggingRelay::setLogSink({});
    g_errors = nullptr;
    return code;
}

#include "tst_programfilebrowser.moc"
