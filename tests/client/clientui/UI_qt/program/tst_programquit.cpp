// Quitting the program as main() composes it (program/composition.h: every
// subsystem installed first, then the start-up makes the application object
// and the main window), with one tab logged in to a loopback server:
// - a link in a message box outside the server tabs' own boxes (a warning of
//   the connection dialogs' prompts) goes to the link opener, which refuses
//   a file: link; nothing reaches the desktop;
// - a quit declined at the running-download question leaves nothing marked
//   as quitting: the Bookmarks Manager still asks about its unsaved new
//   bookmark, the 3D editor still asks to apply a moved client, and a lost
//   connection is reconnected;
// - the quit with an offline message composer open (a recipient typed)
//   closes the composer without its "Please Confirm" question and the
//   program ends; a download runs and a refused upload's question is open,
//   which the quit closes without sending the upload again. The same source
//   runs twice: once quitting through the menu's Quit (its question about
//   the running download is answered Yes), once through SIGTERM, as a
//   desktop session ends its programs at logout (VMX_QUIT_BY_SIGTERM):
//   nothing is asked then, and the download is stored for the next start;
//   a new bookmark unsaved in the Bookmarks Manager is saved by either
//   quit, as Save would (nobody can answer its question then);
// - the application's quit ends the notifications service before the
//   process-wide singletons.

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMessageBox>
#include <QMutex>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <csignal>
#include <memory>

#include <vmxclient/vmxclient.h>

#include "audio/customgraphicsitem.h"
#include "audio/notifications.h"
#include "audio/sound3Dwidget.h"
#include "bookmarks/bookmarksmanager.h"
#include "bookmarks/bookmarksstorage.h"
#include "channelfilestore.h"
#include "chat/offlinemessages/offlinemessagesnew.h"
#include "composedprogram.h"
#include "files/transferitem.h"
#include "files/transferresumedialog.h"
#include "files/transferthread.h"
#include "files/transferthreadmanager.h"
#include "files/uifiletransfer.h"
#include "files/unfinishedtransfer.h"
#include "foundation/configlocation.h"
#include "foundation/singleton.h"
#include "loopbackserver.h"
#include "serverview/serverview.h"
#include "servertabs/serverviewmanager.h"
#include "shell/linkopener.h"
#include "shell/mainwindow.h"
#include "shell/quitsequence.h"
#include "shell/vmxapplication.h"
#include "tree/treemodel.h"
#include "tree/treeview.h"
#include "widgets/dialogprompts.h"

namespace {

constexpr uint64 kLobby = 1;
constexpr anyID kFriend = 40;
constexpr int kWaitMs = 60000;

// Log lines from every thread that logs.
class Lines {
public:
    void add(const QString& line) {
        QMutexLocker locker(&m_lock);
        m_lines.append(line);
    }
    bool contains(const QString& text) const {
        QMutexLocker locker(&m_lock);
        for (const QString& line : m_lines)
            if (line.contains(text)) return true;
        return false;
    }

private:
    mutable QMutex m_lock;
    QStringList m_lines;
};

Lines* g_lines = nullptr;

// Every message box that comes up, modal or not, by its title; a box whose
// title has an answer gets that button clicked, as a user would.
class BoxWatcher : public QObject {
public:
    BoxWatcher() {
        m_timer.setInterval(20);
        connect(&m_timer, &QTimer::timeout, this, &BoxWatcher::poll);
        m_timer.start();
    }
    void answer(const QString& title, QMessageBox::StandardButton button) { m_answers.insert(title, button); }
    bool seen(const QString& title) const { return m_seen.contains(title); }
    void forget() { m_seen.clear(); }

private:
    void poll() {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(window);
            if (box == nullptr || !box->isVisible() || m_handled.contains(box)) continue;
            m_handled.append(box);
            m_seen.append(box->windowTitle());
            if (!m_answers.contains(box->windowTitle())) continue;
            if (QAbstractButton* button = box->button(m_answers.value(box->windowTitle()))) button->click();
        }
        m_handled.removeAll(nullptr);
    }

    QTimer m_timer;
    QHash<QString, QMessageBox::StandardButton> m_answers;
    QList<QPointer<QMessageBox>> m_handled;
    QStringList m_seen;
};

// Whatever Qt hands to the desktop's URL handlers for a scheme.
class DesktopCatcher : public QObject {
    Q_OBJECT

public:
    QStringList opened;

public slots:
    void open(const QUrl& url) { opened.append(url.toString()); }
};

// A process-wide singleton that notes, as the quit destroys it, whether the
// notifications service was gone already.
class SingletonProbe : public SingletonBase {
public:
    SingletonProbe() { registerSingleton(this); }
    ~SingletonProbe() override {
        unregisterSingleton(this);
        destroyed = true;
        notificationsGoneBefore = Notifications::existingInstance() == nullptr;
    }
    static inline bool destroyed = false;
    static inline bool notificationsGoneBefore = false;
};

std::string pattern(size_t size) {
    std::string s(size, '\0');
    for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 131 + i / 977) & 0xFF);
    return s;
}

}  // namespace

class TstProgramQuit : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void messageBoxLinkGoesToTheOpener();
    void declinedQuitLeavesNothingMarked();
    void quitClosesTheComposerWithoutAsking();
    void quitEndsNotificationsBeforeTheSingletons();

private:
    ServerView* view() const {
        auto* tabs = qobject_cast<servertabs::ServerViewManager*>(m_window->serverViewManager());
        return tabs != nullptr ? tabs->getCurrentServerView() : nullptr;
    }
    void startServer(quint16 port);

    std::shared_ptr<vmx::loopback::ChannelFileStore> m_store = std::make_shared<vmx::loopback::ChannelFileStore>();
    std::unique_ptr<vmx::loopback::LoopbackServer> m_server;
    QPointer<MainWindow> m_window;
    QTemporaryDir m_downloads;
    BoxWatcher m_boxes;
};

void TstProgramQuit::startServer(quint16 port) {
    vmx::loopback::ServerConfig config;
    config.port = port;
    config.puzzleLevel = 20;
    config.runTimeMs = 600000;
    config.newSessionOnNewHandshake = true;
    vmx::loopback::ChannelSpec lobby{kLobby, 0, "Lobby"};
    lobby.isDefault = true;
    config.channels = {lobby};
    config.otherClients = {{kFriend, kLobby, "Friend"}};
    config.fileStore = m_store;
    m_server = std::make_unique<vmx::loopback::LoopbackServer>(config);
    m_server->start();
}

void TstProgramQuit::initTestCase() {
    qRegisterMetaType<uint64>("uint64");
    qRegisterMetaType<anyID>("anyID");
    QVERIFY(m_downloads.isValid());
    m_window = composedprogram::current()->window();
    QVERIFY(m_window != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(m_window));

    // A download that takes long enough to be running at the quit.
    m_store->put(kLobby, "/big.bin", pattern(4 * 1024 * 1024), 1700000000);
    vmx::loopback::FileTransferKnobs knobs;
    knobs.throttleBytesPerSecond = 128 * 1024;
    m_store->setKnobs(knobs);
    startServer(0);

    ConnectInfo info;
    info.address = QStringLiteral("127.0.0.1");
    info.port = m_server->port();
    info.nickname = QStringLiteral("Quit Tester");
    m_window->connectWithConnectInfo(info, true);
    QPointer<ServerView> tab = view();
    QVERIFY(tab);
    QVERIFY(QTest::qWaitFor([&] { return tab->getConnectStatus() == STATUS_CONNECTION_ESTABLISHED; }, kWaitMs));
    QVERIFY(QTest::qWaitFor([&] { return tab->treeModel()->getClientItem(kFriend) != nullptr; }, kWaitMs));
}

// A warning of the connection dialogs' prompts shows a file: link (a
// server's words often end up in such boxes). Activated from the keyboard,
// as a click would, it goes to the link opener, which refuses it and says
// so in the log; nothing is handed to the desktop.
void TstProgramQuit::messageBoxLinkGoesToTheOpener() {
    DesktopCatcher desktop;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &desktop, "open");
    QStringList openerDesktop;
    LinkOpener::setDesktopOpener([&](const QUrl& url) {
        openerDesktop << url.toString();
        return true;
    });
    // Put back as main() set it (the defaults have no server-link handler).
    auto restore = qScopeGuard([programLinks = LinkOpener::current()] {
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        LinkOpener::restore(programLinks);
    });

    bool externalLinks = true;
    bool boxShown = false;
    QTimer::singleShot(0, this, [&] {
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr, 20000);
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        boxShown = true;
        auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        QVERIFY(label != nullptr);
        externalLinks = label->openExternalLinks();
        // The link is reached as a keyboard user reaches it: Tab selects it,
        // Return activates it.
        label->setTextInteractionFlags(label->textInteractionFlags() | Qt::LinksAccessibleByKeyboard);
        label->setFocus();
        QTest::keyClick(label, Qt::Key_Tab);
        QTest::keyClick(label, Qt::Key_Return);
        box->button(QMessageBox::Ok)->click();
    });
    DialogPrompts::current().warning(m_window, QStringLiteral("Warning"),
                                     QStringLiteral("The server says: <a href=\"file:///etc/passwd\">details</a>"));
    QVERIFY(boxShown);
    QVERIFY(!externalLinks);
    QTRY_VERIFY_WITH_TIMEOUT(g_lines->contains(QStringLiteral("Link refused, scheme \"file\" is never opened")),
                             20000);
    QCOMPARE(desktop.opened, QStringList());
    QCOMPARE(openerDesktop, QStringList());
}

// Quit with a download running, answer No, go on working: everything
// behaves as it does without the declined quit.
void TstProgramQuit::declinedQuitLeavesNothingMarked() {
    // The link opener as main() left it: server links go to the queue.
    QVERIFY(LinkOpener::current().serverLinks);
    QPointer<ServerView> tab = view();
    QVERIFY(tab);
    auto* item = new TransferItem;
    item->source = QStringLiteral("/big.bin");
    item->targetFolder = m_downloads.path();
    item->size = 4 * 1024 * 1024;
    QPointer<TransferThread> batch = TransferThreadManager::instance()->addTransferThread(
        tab->getServerConnectionHandlerID(), kLobby, {item}, QString());
    QVERIFY(batch);
    QTRY_VERIFY_WITH_TIMEOUT(batch->getTransferredBytes() > 50000, kWaitMs);

    m_boxes.answer(QStringLiteral("Filetransfer in progress"), QMessageBox::No);
    m_window->quit();
    QVERIFY(m_boxes.seen(QStringLiteral("Filetransfer in progress")));
    QVERIFY(!m_window->hasClosed());
    QVERIFY(!MainWindow::isClosing());
    QCOMPARE(tab->getConnectStatus(), int(STATUS_CONNECTION_ESTABLISHED));
    // The download is not the subject here: it ends, so that the quit below
    // has nothing to ask about.
    batch->stopTransfers(true);
    QTRY_VERIFY_WITH_TIMEOUT(TransferThreadManager::instance()->getActiveTransferCount(UIFileTransfer::BOTH) == 0,
                             kWaitMs);

    // (a) A new bookmark in the Bookmarks Manager, then the window closed:
    // it asks Save/Discard/Abort, and Save keeps the bookmark.
    m_window->onBookmarksManagerRequest();
    QPointer<BookmarksManager> manager;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<BookmarksManager*>(window); found != nullptr && found->isVisible()) manager = found;
    QVERIFY(manager);
    const quint32 savedBefore = manager->savedItemCount();
    auto* add = manager->findChild<QAbstractButton*>(QStringLiteral("newBookmarkButton"));
    QVERIFY(add != nullptr);
    add->click();
    QVERIFY(manager->hasUnsavedChanges());
    m_boxes.answer(QStringLiteral("Confirmation"), QMessageBox::Save);
    manager->close();
    QVERIFY(m_boxes.seen(QStringLiteral("Confirmation")));
    QTRY_VERIFY_WITH_TIMEOUT(manager.isNull() || !manager->isVisible(), 20000);
    m_window->onBookmarksManagerRequest();
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<BookmarksManager*>(window); found != nullptr && found->isVisible()) manager = found;
    QVERIFY(manager);
    QCOMPARE(manager->savedItemCount(), savedBefore + 1);
    manager->close();
    QTRY_VERIFY_WITH_TIMEOUT(manager.isNull() || !manager->isVisible(), 20000);

    // (c) The 3D editor of the channel, the friend dragged to the right,
    // then the editor closed: it asks whether to apply.
    tab->treeView()->setCurrentIndex(tab->treeModel()->indexOf(tab->treeModel()->getChannelItem(kLobby)));
    tab->onSetup3DSound();
    QPointer<Sound3DWidget> editor;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (QWidget* window : QApplication::topLevelWidgets())
                if (auto* found = qobject_cast<Sound3DWidget*>(window)) editor = found;
            return !editor.isNull();
        }(),
        20000);
    QVERIFY(QTest::qWaitForWindowExposed(editor));
    CustomGraphicsItem* friendItem = nullptr;
    for (CustomGraphicsItem* candidate : editor->items())
        if (candidate->m_name == QLatin1String("Friend")) friendItem = candidate;
    QVERIFY(friendItem != nullptr);
    {
        QGraphicsView* scene = editor->m_pGraphicsView;
        const int x = editor->sceneSize().width() - 20;
        const QPoint from = scene->mapFromScene(friendItem->scenePos() + QPointF(8, 8));
        const QPoint to = scene->mapFromScene(QPointF(x + 8, friendItem->scenePos().y() + 8));
        QTest::mousePress(scene->viewport(), Qt::LeftButton, {}, from);
        for (int step = 1; step <= 8; ++step) QTest::mouseMove(scene->viewport(), from + (to - from) * step / 8);
        QTest::mouseRelease(scene->viewport(), Qt::LeftButton, {}, to);
    }
    QVERIFY(editor->isModified());
    m_boxes.answer(QStringLiteral("Unsaved Changes"), QMessageBox::Discard);
    editor->close();
    QVERIFY(m_boxes.seen(QStringLiteral("Unsaved Changes")));
    QTRY_VERIFY_WITH_TIMEOUT(editor.isNull() || !editor->isVisible(), 20000);

    // (b) The connection is lost (the server timed the client out and came
    // back, as after a restart): the tab reconnects by itself.
    const quint16 port = m_server->port();
    QVERIFY(m_server->removeClient(0, 3, "gone"));
    QTRY_VERIFY_WITH_TIMEOUT(tab->getConnectStatus() == STATUS_DISCONNECTED, kWaitMs);
    m_server->stop();
    startServer(port);
    QVERIFY(m_server->port() == port);
    QTRY_VERIFY_WITH_TIMEOUT(tab->getConnectStatus() == STATUS_CONNECTION_ESTABLISHED, kWaitMs);
    QVERIFY(!MainWindow::isClosing());
}

// The quit with an offline message composer open and a recipient typed:
// the composer closes without asking and the main window's close goes
// through. A download runs, so the menu's quit asks about the transfers
// (Yes); SIGTERM asks nothing (the desktop kills a program that waits at
// a logout) and stores the download for the next start, as Save does.
// An upload the server refused because it holds the file has its
// question open: the quit closes that question unanswered, and nothing is
// sent again (sent again, it would go with overwrite, onto the server's
// file).
void TstProgramQuit::quitClosesTheComposerWithoutAsking() {
    QPointer<ServerView> tab = view();
    QVERIFY(tab);
    OfflineMessagesNew::openCompose(tab->getServerConnectionHandlerID(), QStringLiteral("Friend"), QString());
    QPointer<OfflineMessagesNew> composer;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<OfflineMessagesNew*>(window); found != nullptr && found->isVisible())
            composer = found;
    QVERIFY(composer);
    QVERIFY(QTest::qWaitForWindowExposed(composer));

    // A new bookmark not saved yet in the Bookmarks Manager: neither quit can
    // ask about it, and both save it, as Save would.
    SettingsDatabase* settings = SettingsDatabase::instance();
    const int storedBookmarks = int(settings->getKeys(BookmarksStorage::table()).size());
    m_window->onBookmarksManagerRequest();
    QPointer<BookmarksManager> manager;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<BookmarksManager*>(window); found != nullptr && found->isVisible()) manager = found;
    QVERIFY(manager);
    auto* add = manager->findChild<QAbstractButton*>(QStringLiteral("newBookmarkButton"));
    QVERIFY(add != nullptr);
    add->click();
    QVERIFY(manager->hasUnsavedChanges());

    // A refused upload is asked about over the channel's file browser.
    {
        QSignalSpy listed(tab.data(), &ServerView::filebrowserListFinished);
        tab->onFileBrowserRequest(tab->treeModel()->getChannelItem(kLobby));
        QTRY_VERIFY_WITH_TIMEOUT(!listed.isEmpty(), kWaitMs);
    }
    QTemporaryDir downloads;
    QVERIFY(downloads.isValid());
    auto* item = new TransferItem;
    item->source = QStringLiteral("/big.bin");
    item->targetFolder = downloads.path();
    item->size = 4 * 1024 * 1024;
    QPointer<TransferThread> download = TransferThreadManager::instance()->addTransferThread(
        tab->getServerConnectionHandlerID(), kLobby, {item}, QString());
    QVERIFY(download);
    QTRY_VERIFY_WITH_TIMEOUT(download->getTransferredBytes() > 50000, kWaitMs);
    const QString serverKey = TransferThreadManager::serverKeyOf(tab->getServerConnectionHandlerID());
    QVERIFY(!serverKey.isEmpty());
    const std::string serverCopy = pattern(40000);
    m_store->put(kLobby, "/kept.bin", serverCopy, 1700000000);
    const QString local = downloads.path() + QStringLiteral("/kept.bin");
    {
        QFile f(local);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::fromStdString(pattern(120000)));
    }

    // Were it asked, the user in the session's end would not be there: No.
    m_boxes.forget();
    m_boxes.answer(QStringLiteral("Please Confirm"), QMessageBox::No);
    m_boxes.answer(QStringLiteral("Filetransfer in progress"), QMessageBox::Yes);
    const auto quitNow = [this] {
#ifdef VMX_QUIT_BY_SIGTERM
        QVERIFY(::raise(SIGTERM) == 0);
#else
        QAction* quit = nullptr;
        for (QAction* action : m_window->findChildren<QAction*>())
            if (action->text() == MainWindow::tr("&Quit")) quit = action;
        QVERIFY(quit != nullptr);
        quit->trigger();
#endif
    };
    // The user quits while the upload's question is open. Once the
    // question has ended, what its batch was handed is looked at as soon
    // as the program's event loop runs again.
    int questions = 0;
    bool closedByQuit = false;
    bool looked = false;
    bool uploadGone = false;
    bool resentWithOverwrite = false;
    QPointer<TransferThread> upload;
    TransferResumeDialog::setRunner([&](TransferResumeDialog* d) {
        ++questions;
        QTimer::singleShot(0, quitNow);
        const int result = d->exec();
        closedByQuit = d->closedByQuit();
        QTimer::singleShot(0, [&] {
            looked = true;
            uploadGone = upload.isNull();
            if (uploadGone) return;
            QList<TransferItem> items = upload->queuedItems();
            items << upload->startedItems();
            for (const TransferItem& i : items)
                if (i.source == local && i.overwrite) resentWithOverwrite = true;
        });
        return result;
    });
    auto restoreRunner = qScopeGuard([] { TransferResumeDialog::setRunner({}); });
    auto* up = new TransferItem;
    up->source = local;
    up->targetFolder = QStringLiteral("/");
    up->size = 120000;
    up->upload = true;
    upload = TransferThreadManager::instance()->addTransferThread(tab->getServerConnectionHandlerID(), kLobby, {up},
                                                                  QString());
    QVERIFY(upload);
    QTRY_VERIFY_WITH_TIMEOUT(m_window.isNull() || m_window->hasClosed(), kWaitMs);
    QCOMPARE(questions, 1);
    QVERIFY(closedByQuit);
    UnfinishedTransferTable stored;
    (void)stored.readFile(unfinishedTransfersFilePath());
    bool downloadStored = false;
    for (const UnfinishedTransferList& list : stored.listsOf(serverKey))
        for (const UnfinishedTransfer& entry : list.entries)
            if (entry.source == QLatin1String("/big.bin") && !entry.upload &&
                entry.targetFolder == downloads.path() + QLatin1Char('/'))
                downloadStored = true;
    const int bookmarksAfter = int(settings->getKeys(BookmarksStorage::table()).size());
#ifdef VMX_QUIT_BY_SIGTERM
    QVERIFY(!m_boxes.seen(QStringLiteral("Filetransfer in progress")));
    QVERIFY(downloadStored);
#else
    QVERIFY(m_boxes.seen(QStringLiteral("Filetransfer in progress")));
    QVERIFY(!downloadStored);
#endif
    QCOMPARE(bookmarksAfter, storedBookmarks + 1);
    QVERIFY(!m_boxes.seen(QStringLiteral("Confirmation")));
    QTRY_VERIFY_WITH_TIMEOUT(looked, kWaitMs);
    QVERIFY(!uploadGone);
    QVERIFY(!resentWithOverwrite);
    QCOMPARE(m_store->content(kLobby, "/kept.bin").value_or(""), serverCopy);
    QVERIFY(!m_boxes.seen(QStringLiteral("Please Confirm")));
    QTRY_VERIFY_WITH_TIMEOUT(composer.isNull() || !composer->isVisible(), 20000);
    QVERIFY(MainWindow::isClosing());
    m_server->stop();
}

// The application's quit (what its aboutToQuit runs) ends the
// notifications service, which saves the sound pack settings, before the
// process-wide singletons, which it may still use as it goes.
void TstProgramQuit::quitEndsNotificationsBeforeTheSingletons() {
    QVERIFY(Notifications::existingInstance() != nullptr);
    new SingletonProbe;
    VMXApplication::instance()->onAboutToQuit();
    QVERIFY(SingletonProbe::destroyed);
    QVERIFY(SingletonProbe::notificationsGoneBefore);
    QVERIFY(Notifications::existingInstance() == nullptr);
}

int main(int argc, char** argv) {
    Lines lines;
    g_lines = &lines;
    UserLoggingRelay::setLogSink([](const char* message, int, const char*, std::uint64_t, const char*, const char*) {
        if (g_lines != nullptr) g_lines->add(QString::fromUtf8(message));
    });
    const int code = composedprogram::run<TstProgramQuit>(argc, argv, [](SettingsDatabase&) {
        // A plain secrets file: a user who has started the program before,
        // so no first-start setup wizard comes up.
        QFile secrets(ConfigLocation::configPath() + QStringLiteral("vmxclientui_qt.secrets.conf"));
        (void)secrets.open(QIODevice::WriteOnly);
    });
    UserLoggingRelay::setLogSink({});
    g_lines = nullptr;
    return code;
}

#include "tst_programquit.moc"
