// The file browser end to end in the real main window under a private X
// server, with the program's install functions, the real library and the
// loopback server: local files dropped on a channel of the tree and into a
// browser window go through the upload gatherer to the transfer manager
// and into the server's store; navigation, the address field and the
// listing answers (empty, refused, password); create, rename and delete
// against the server's store, refused too; files moved by a drop from one
// channel's window into another's, with the clash answered (the existing-
// file question in its form with Rename); drags of links weighed while they
// move, from the same view, other windows, another connection and another
// program; file links taken from the X clipboard by another program and pasted, or dragged,
// into the chat input, reaching a second client as links; client-ID
// lookups of the tab; and a tree drop right after a refused download.
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QDrag>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QtTest>

#include <cstdio>

#include "channelfilestore.h"
#include "chat/chatlineedit.h"
#include "filebrowsertestsupport.h"
#include "files/filebrowser.h"
#include "files/filebrowserproxymodel.h"
#include "files/filebrowserroles.h"
#include "files/filebrowsersupport.h"
#include "files/filetransferservices.h"
#include "files/gatheruploadinformation.h"
#include "files/transferresumedialog.h"
#include "mainwindowsession.h"
#include "program/install.h"
#include "serverview/clientidcallbacks.h"
#include "tree/treemodel.h"
#include "tree/treeview.h"

using namespace mainwindowsession;
using namespace fbtest;
using vmx::loopback::ChannelFileStore;

namespace {

// The channel ids the rows use for the store, the tree and the commands. Only kLocked is added to
// the server's channel list in this file, so 2 and 3 have to be channels that the session's
// serverConfig() already brings.
constexpr uint64 kParent = 2;
constexpr uint64 kOther = 3;
constexpr uint64 kLocked = 4;  // has a channel password
const std::string kLockedPassword = "open sesame";
// The rows hand this code to failNext() together with a message text. The window's tab is then
// searched for the text and not for the number, so a row must script the same words it later looks
// for.
constexpr unsigned int kInsufficientPermissions = 0x0a08;
// Both ends of the clipboard check use this word: the test starts its own executable with it as
// the argument, and main() compares argv[1] with it before it sets up any test.
const char* const kReadClipboard = "--read-clipboard";

// The tabs' questions answered from a table by key (unlisted ones are
// cancelled, as the session's prompts do).
class AnsweringPrompts : public RecordingPrompts {
public:
    // The key is noted before the table is looked up, so an unlisted question is recorded too.
    // value() gives a default-made answer for a key that is missing, and that stands for
    // cancelling.
    SvPromptAnswer ask(QWidget*, const SvPromptRequest& request) override {
        keys << request.key;
        return answers.value(request.key);
    }
    // An entry is not used up when it answers: the same question asked twice gets the same answer
    // twice. A row that adds one has to clear it again, or later rows are answered instead of
    // cancelled.
    QHash<QString, SvPromptAnswer> answers;
};

// The program's transfer manager, with every record it is handed kept.
class RecordingTransferService : public TransferManagerService {
public:
    // The records are copied by value before the call goes on, because the base class gets the
    // caller's list by reference and its pointers with it. The rows can thus read a batch at any
    // later time. The batch is noted before the real manager is called, so a grown list says that
    // a batch was handed over, not that its files have reached the server.
    QObject* addTransferThread(uint64 scHandlerID, uint64 channelID, QList<TransferItem*>& records,
                               const QString& text) override {
        RecordingTransfers::Batch batch{scHandlerID, channelID, {}};
        for (const TransferItem* r : records) batch.records << *r;
        batches << batch;
        return TransferManagerService::addTransferThread(scHandlerID, channelID, records, text);
    }
    // This list only grows during the run. A row remembers the size before its drop and then reads
    // the entry at that index: with 2 batches noted before, the new one is at(2).
    QList<RecordingTransfers::Batch> batches;
};

// Record fields as the tables of the gatherer give them.
struct Record {
    // The source path of the record. A folder's record has a path ending in a slash, as in
    // ".../dropped/", while a file's path ends in the file's name.
    QString local;
    // The folder on the server, whose form depends on the entry. Dropping "dropped" with d.txt in
    // it on /gamma gives "/gamma/dropped/" for the folder's own record and "/gamma/dropped" for
    // d.txt, and a file dropped directly on /gamma gets "/gamma/". The comparisons are exact,
    // slash included.
    QString remoteFolder;
    uint64 size;
};

QList<Record> recordsOf(const RecordingTransfers::Batch& batch) {
    QList<Record> out;
    for (const TransferItem& r : batch.records) out.append({r.source, r.targetFolder, r.size});
    return out;
}

// Used in failure messages when the number of records is not the expected one. A batch with one 11
// byte file for the root reads "(<local path>, /, 11)", and several records are joined by a space.
QString describe(const QList<Record>& records) {
    QStringList lines;
    for (const Record& r : records)
        lines << QStringLiteral("(%1, %2, %3)").arg(r.local, r.remoteFolder).arg(r.size);
    return lines.join(QLatin1Char(' '));
}

// True only if the file opened and took all the bytes. The file object goes out of scope on
// return, which flushes and closes it, so the content is on disk before a drop makes the gatherer
// look at it.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The mime data a drag of local files carries.
std::unique_ptr<QMimeData> localFiles(const QStringList& paths) {
    // The caller owns the data and has to keep it alive until the drop has been delivered, which
    // is why the callers hold it in a local variable and pass the bare pointer.
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const QString& p : paths) urls << QUrl::fromLocalFile(p);
    data->setUrls(urls);
    return data;
}

// A point of the view's viewport under no entry.
QPoint emptySpot(QAbstractItemView* view) {
    // Three corners are tried, each 4 pixels inside. In a viewport of 600 x 300 they are (595,
    // 295), (4, 295) and (595, 4). If entries cover all three, the last corner is returned without
    // a check. The result depends on the layout of the moment, so the callers resize the window
    // and let events run before they ask.
    const QRect r = view->viewport()->rect();
    for (const QPoint& p : {r.bottomRight() - QPoint(4, 4), r.bottomLeft() + QPoint(4, -4), r.topRight() + QPoint(-4, 4)})
        if (!view->indexAt(p).isValid()) return p;
    return r.bottomRight() - QPoint(1, 1);
}

// A drag of links entering `target` and moving to `pos`, while a real drag
// from `source` is under way (null: a drag from another program, which has
// no source here); whether the move was taken, as the window system asks
// before it lets the drop happen. Nothing is dropped; the drag is then
// cancelled.
bool moveTaken(QWidget* source, QWidget* target, const QPoint& pos, const QMimeData* links) {
    // Written by the probe, which runs either directly or from inside the drag's own event loop,
    // and read after that. It stays false if the probe never ran.
    bool taken = false;
    auto probe = [&](const QMimeData* data) {
        // Copy and move are both offered, so that the view has a choice. The result counts as
        // taken only if the view accepted the enter and the move event and also settled on the
        // move action; accepting with a copy gives false.
        const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
        QDragEnterEvent enter(pos, actions, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QDragMoveEvent move(pos, actions, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &move);
        taken = enter.isAccepted() && move.isAccepted() && move.dropAction() == Qt::MoveAction;
    };
    // With no QDrag running in this program, the source() of a drop event is null. That is how a
    // view sees a drag that comes from elsewhere, so the events can be sent directly with the
    // caller's own data.
    if (source == nullptr) {
        probe(links);
        return taken;
    }
    // A QDrag takes ownership of its mime data, while `links` belongs to the caller. So the link
    // format is copied into a new object that may be deleted along with the drag.
    auto* carried = new QMimeData;
    carried->setData(vmxFileMimeType, links->data(vmxFileMimeType));
    // Qt deletes the drag and its data once it has ended.
    auto* drag = new QDrag(source);
    drag->setMimeData(carried);
    // The timer has to be set before exec(), which does not return while the drag is running. It
    // fires inside the drag's event loop, where the drop events report `source` as the origin. The
    // cancel at its end lets exec() return; without it the drag would wait for a mouse button that
    // nobody releases.
    QTimer::singleShot(0, source, [&] {
        probe(carried);
        QDrag::cancel();
    });
    // The action exec() returns is of no interest, since the drag is cancelled in any case. The
    // answer was stored by the probe while the drag was still running.
    drag->exec(Qt::CopyAction | Qt::MoveAction);
    return taken;
}

// What the store's commands say, for failure messages.
std::string commandLog(const Session& session, size_t s, const std::vector<std::string>& names) {
    // Lists the commands of one visit whose names are in `names`, in the order the server holds
    // them. Each shows its "name" parameter, or "path" if it has none, or nothing: a command
    // ftinitupload with the name x gives "ftinitupload x; ".
    std::string out;
    for (const auto& c : session.server->commands(s))
        for (const std::string& n : names)
            if (c.name == n) out += c.name + " " + c.get("name").value_or(c.get("path").value_or("")) + "; ";
    return out;
}

// The other program of the clipboard rows: prints the X clipboard's text.
int readClipboard(int argc, char** argv) {
    // Clipboard access needs an application object of its own, as this runs in a second process.
    // The text goes out as UTF-8, which the parent decodes the same way, and exit code 3 tells an
    // empty clipboard from a text that was read.
    QApplication app(argc, argv);
    const QString text = QApplication::clipboard()->text();
    std::fputs(text.toUtf8().constData(), stdout);
    std::fflush(stdout);
    return text.isEmpty() ? 3 : 0;
}

}  // namespace

// Qt Test runs the slots in the order they are declared, and runs a _data slot before the slot it
// belongs to. The slots share one server, one store and Fay's tab, so files, windows and folders
// left by one row are still there in the next. Moving a slot can therefore break others:
// navigation compares the root's exact listing, and edits and moveByDrop add entries to that root.
class TestFileBrowserMainWindow2 : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    // First: no transfer of the session ran before it.
    void treeChannelDropUploads();
    void browserWindowDropUploads();
    void navigation_data();
    void navigation();
    void listingAnswers_data();
    void listingAnswers();
    void passwordAskedThenListed();
    void edits_data();
    void edits();
    void moveByDrop_data();
    void moveByDrop();
    void clashAskedWithTheRenameForm();
    void linksThroughClipboardAndDropReachChat();
    // After the one above: Gus's tab is open.
    void dragsOfLinks_data();
    void dragsOfLinks();
    void clientIdLookups();
    void treeDropRightAfterARefusedDownload();
    void cleanupTestCase();

private:
    // Returns null if no listing came in time, so callers check the result before using it. A
    // window that exists already may stand in any folder, so callers that need the root have to go
    // there themselves.
    FileBrowser* open(ServerView* view, uint64 channelID);
    // The index of Fay's visit on the server, looked up anew at each call. The optional is
    // dereferenced without a check, so this may only be called while the server has a visit for
    // the tab.
    size_t session() const { return *m_session.sessionOf(m_view); }
    // Counts the message in the whole text of the tab, earlier rows included. Only the difference
    // from a count taken before the action says anything about the action.
    int refusalsShown(const QString& message) const { return m_session.serverTabText(m_view).count(message); }

    Session m_session;
    // The same object is given to the session, so that rows can add answers and read the asked
    // keys while the window is running.
    std::shared_ptr<AnsweringPrompts> m_prompts = std::make_shared<AnsweringPrompts>();
    std::shared_ptr<ChannelFileStore> m_store = std::make_shared<ChannelFileStore>();
    std::shared_ptr<RecordingTransferService> m_transfers;
    // Answers the questions of the browser windows, while m_prompts answers those of the tabs. It
    // is made before the main window and released in cleanupTestCase, after the window has quit.
    std::unique_ptr<ScopedPrompts> m_browserPrompts;
    QTemporaryDir m_downloads;
    // Holds the local files that are uploaded. It lives as long as the test object, because the
    // transfers read the files after the drop has returned.
    QTemporaryDir m_local;
    QStringList m_identities;
    QPointer<ServerView> m_view;
};

void TestFileBrowserMainWindow2::initTestCase() {
    QVERIFY(m_local.isValid());
    // The session has to have these prompts before install() is called, since its questions are
    // answered by whatever object it holds.
    m_session.prompts = m_prompts;
    QVERIFY(m_session.install());
    program::installFiles();
    program::installFileTransfers();
    // Put in place after the program's own install functions, so the recording service is the one
    // that was set last. It still hands each batch on to the real manager code, so files really
    // are transferred.
    m_transfers = std::make_shared<RecordingTransferService>();
    TransferManagerSeam::install(m_transfers);
    m_browserPrompts = std::make_unique<ScopedPrompts>();
    QVERIFY(m_session.makeWindow());
    SettingsDatabase::instance()->setValue(QStringLiteral("FileTransfer"), QStringLiteral("DownloadDir"),
                                           m_downloads.path());
    storeIdentities({{QStringLiteral("Fay"), QStringLiteral("Fay")}, {QStringLiteral("Gus"), QStringLiteral("Gus")}},
                    &m_identities);

    vmx::loopback::ServerConfig config = m_session.serverConfig();
    grantChat(config);
    // The store is shared and not copied: what a row puts or removes through m_store later is what
    // the server then finds. Rows use this to change files without the windows being told.
    config.fileStore = m_store;
    vmx::loopback::ChannelSpec locked{kLocked, 0, "Locked"};
    locked.order = 3;
    locked.password = kLockedPassword;
    config.channels.push_back(locked);
    // A folder comes after the one that contains it: "/alpha" is made before "/alpha/inner". The
    // names and files set up here are the exact listings that the rows of navigation expect.
    for (const char* folder : {"/alpha", "/beta", "/gamma", "/alpha/inner", "/empty"})
        m_store->makeFolder(kParent, folder, 100);
    m_store->put(kParent, "/one.txt", "11", 1700000000);
    m_store->put(kParent, "/two.bin", "2222", 1700000001);
    m_store->put(kParent, "/alpha/x.txt", "x", 1700000002);
    m_store->put(kOther, "/other.txt", "o", 1700000003);
    m_store->put(kLocked, "/secret.txt", "s", 1700000004);
    m_session.startServer(config);
    m_view = m_session.connectTab(QStringLiteral("Fay"), QStringLiteral("Fay"));
    QVERIFY(m_view);
}

// What the channel menu's "Open File Browser" calls; done once the
// window has its listing. A window the channel has already is shown as it
// is, at its folder (one made hidden for an upload has no listing yet).
FileBrowser* TestFileBrowserMainWindow2::open(ServerView* view, uint64 channelID) {
    // A guarded pointer, because the wait runs the event loop and the window may be destroyed
    // meanwhile. In that case, as on a timeout, the result is null and not a dangling pointer.
    if (QPointer<FileBrowser> open = qobject_cast<FileBrowser*>(view->browserOf(channelID))) {
        open->show();
        return QTest::qWaitFor([&] { return open && !open->isRefreshing(); }, kWaitMs) ? open.data() : nullptr;
    }
    return fbtest::openBrowserOf(view, channelID, kWaitMs);
}

void TestFileBrowserMainWindow2::treeChannelDropUploads() {
    const QString a = m_local.filePath(QStringLiteral("tree-a.txt"));
    const QString b = m_local.filePath(QStringLiteral("tree-b.txt"));
    QVERIFY(writeFile(a, "tree drop a"));
    QVERIFY(writeFile(b, "bee"));
    TreeView* tree = m_view->treeView();
    QVERIFY(tree);
    TreeItem* channel = m_view->treeModel()->getChannelItem(kOther);
    QVERIFY(channel);
    // The row is about a channel that has no window yet, so the upload has to make one. A slot
    // that opens this channel's window must not be moved before this one.
    QVERIFY(!m_view->browserOf(kOther));
    const QModelIndex index = m_view->treeModel()->indexOf(channel);
    // Scrolling first brings the row into the viewport, and running the events lets the view lay
    // itself out. Only then does visualRect() give a place where a drop can hit the channel.
    tree->scrollTo(index);
    QApplication::processEvents();
    const QRect row = tree->visualRect(index);
    QVERIFY2(row.isValid() && !row.isEmpty(), "the channel's row is not shown");
    const int batches = static_cast<int>(m_transfers->batches.size());
    auto files = localFiles({a, b});
    QVERIFY(dropOn(tree->viewport(), row.center(), files.get(), Qt::CopyAction));

    // Files only: the gatherer stays hidden and hands its records on by
    // itself, to the channel's window made hidden for the upload.
    QTRY_VERIFY_WITH_TIMEOUT(m_transfers->batches.size() > batches, kWaitMs);
    // The first batch after those counted before the drop. It is copied, so that the checks below
    // do not depend on the list, which may grow while events run.
    const RecordingTransfers::Batch batch = m_transfers->batches.at(batches);
    QCOMPARE(batch.scHandlerID, m_view->getServerConnectionHandlerID());
    QCOMPARE(batch.channelID, kOther);
    const QList<Record> records = recordsOf(batch);
    QVERIFY2(records.size() == 2, qPrintable(describe(records)));
    // The records keep the order in which the files were dropped, and the sizes are the byte
    // counts of what was written: "tree drop a" has 11 characters and "bee" has 3.
    QCOMPARE(records.at(0).local, QFileInfo(a).absoluteFilePath());
    QCOMPARE(records.at(0).remoteFolder, QStringLiteral("/"));
    QCOMPARE(records.at(0).size, uint64(11));
    QCOMPARE(records.at(1).local, QFileInfo(b).absoluteFilePath());
    QCOMPARE(records.at(1).remoteFolder, QStringLiteral("/"));
    QCOMPARE(records.at(1).size, uint64(3));
    for (const TransferItem& r : batch.records) QVERIFY(r.upload);
    QVERIFY(m_view->browserOf(kOther));

    // The batch uploads them into the channel's root.
    const bool stored = QTest::qWaitFor(
        [&] {
            return m_store->content(kOther, "/tree-a.txt") == std::optional<std::string>("tree drop a") &&
                   m_store->content(kOther, "/tree-b.txt") == std::optional<std::string>("bee");
        },
        kWaitMs);
    // The result is kept in a variable and not checked inside the wait, so that the message can
    // list the transfer commands the server had received by the end of the wait.
    QVERIFY2(stored, commandLog(m_session, session(), {"ftinitupload", "ftinitdownload"}).c_str());
    // The finished uploads show in the channel's window.
    FileBrowser* window = qobject_cast<FileBrowser*>(m_view->browserOf(kOther));
    QVERIFY(window);
    QTRY_VERIFY_WITH_TIMEOUT(window->model()->findItems(QStringLiteral("tree-a.txt")).size() == 1 &&
                                 window->model()->findItems(QStringLiteral("tree-b.txt")).size() == 1,
                             kWaitMs);
}

void TestFileBrowserMainWindow2::browserWindowDropUploads() {
    FileBrowser* b = open(m_view, kParent);
    QVERIFY(b);
    // A folder of its own: the rows after this one list the others.
    b->changeDirectory(QStringLiteral("/gamma"));
    QVERIFY(listed(b, QStringLiteral("/gamma"), kWaitMs));
    const QString file = m_local.filePath(QStringLiteral("window-c.txt"));
    QVERIFY(writeFile(file, "see"));
    QVERIFY(QDir(m_local.path()).mkpath(QStringLiteral("dropped")));
    const QString folder = m_local.filePath(QStringLiteral("dropped"));
    const QString inner = folder + QStringLiteral("/d.txt");
    QVERIFY(writeFile(inner, "d"));
    const int batches = static_cast<int>(m_transfers->batches.size());
    b->resize(640, 420);
    QApplication::processEvents();
    auto files = localFiles({file, folder});
    // Dropped under no entry, the files belong to the folder the window shows, /gamma. On an entry
    // that is a folder, the drop could mean that folder instead.
    QVERIFY(dropOn(b->fileListView->viewport(), emptySpot(b->fileListView), files.get(), Qt::CopyAction));

    // A folder among them: the gatherer's window shows, counts and waits
    // for Start.
    QPointer<GatherUploadInformation> gatherer;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            // Searched again at each poll, since the gatherer may not exist at the first one.
            // Hidden gatherers are passed over, and an enabled Start button is required, as a
            // click on a disabled button would do nothing.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* g = qobject_cast<GatherUploadInformation*>(w); g && g->isVisible()) gatherer = g;
            return gatherer && gatherer->pushButtonStart->isEnabled();
        }(),
        kWaitMs);
    QTest::mouseClick(gatherer->pushButtonStart, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(m_transfers->batches.size() > batches, kWaitMs);
    const QList<Record> records = recordsOf(m_transfers->batches.at(batches));
    // Two dropped entries make three records: the file, the folder itself and the file inside it.
    // The folder's record comes before d.txt, and its size is 0.
    QVERIFY2(records.size() == 3, qPrintable(describe(records)));
    const QString local = QFileInfo(m_local.path()).absoluteFilePath();
    QCOMPARE(records.at(0).local, local + QStringLiteral("/window-c.txt"));
    QCOMPARE(records.at(0).remoteFolder, QStringLiteral("/gamma/"));
    QCOMPARE(records.at(0).size, uint64(3));
    QCOMPARE(records.at(1).local, local + QStringLiteral("/dropped/"));
    QCOMPARE(records.at(1).remoteFolder, QStringLiteral("/gamma/dropped/"));
    QCOMPARE(records.at(1).size, uint64(0));
    QCOMPARE(records.at(2).local, local + QStringLiteral("/dropped/d.txt"));
    QCOMPARE(records.at(2).remoteFolder, QStringLiteral("/gamma/dropped"));
    QCOMPARE(records.at(2).size, uint64(1));

    const bool stored = QTest::qWaitFor(
        [&] {
            // Polled as one condition: both files must have their full content and the folder must
            // exist. A batch that stopped halfway, for example after making the folder, runs into
            // the timeout.
            return m_store->content(kParent, "/gamma/window-c.txt") == std::optional<std::string>("see") &&
                   m_store->hasFolder(kParent, "/gamma/dropped") &&
                   m_store->content(kParent, "/gamma/dropped/d.txt") == std::optional<std::string>("d");
        },
        kWaitMs);
    QVERIFY2(stored, commandLog(m_session, session(), {"ftinitupload", "ftcreatedir"}).c_str());
    // The window shows the new file and the folder the batch made.
    const bool shown = QTest::qWaitFor(
        [&] {
            return b->model()->findItems(QStringLiteral("window-c.txt")).size() == 1 &&
                   b->model()->findItems(QStringLiteral("dropped")).size() == 1;
        },
        kWaitMs);
    QVERIFY2(shown, qPrintable(b->currentPath() + QLatin1String(": ") + shownNames(b->model()).join(QLatin1Char(','))));
    // The window is left at the root, because open() shows an existing window at whatever folder
    // it was in.
    b->on_fbRootButton_clicked();
    QVERIFY(listed(b, QStringLiteral("/"), kWaitMs));
}

void TestFileBrowserMainWindow2::navigation_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("action");  // "open", "up", "root", "address"
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("names");

    // Folders by name, then files by name, as the proxy model orders them. The uploads of the
    // earlier slots went to another channel and into /gamma, so they do not appear in this list.
    const QStringList root{"alpha", "beta", "empty", "gamma", "one.txt", "two.bin"};
    const QStringList alpha{"inner", "x.txt"};
    QTest::newRow("into a folder") << "/" << "open" << "alpha" << "/alpha" << alpha;
    QTest::newRow("into a subfolder") << "/alpha" << "open" << "inner" << "/alpha/inner" << QStringList();
    QTest::newRow("up") << "/alpha/inner" << "up" << "" << "/alpha" << alpha;
    QTest::newRow("up to the root") << "/alpha" << "up" << "" << "/" << root;
    QTest::newRow("root") << "/alpha/inner" << "root" << "" << "/" << root;
    // An address is accepted without its leading slash and with a slash at its end: "alpha/inner/"
    // leads to /alpha/inner, and the address field then shows that form.
    QTest::newRow("address of a folder") << "/" << "address" << "alpha/inner/" << "/alpha/inner" << QStringList();
    // The next two rows type an address that is no folder. The window has to end where it started,
    // with /alpha in the address field and its two entries in the list.
    QTest::newRow("address of a file") << "/alpha" << "address" << "/one.txt" << "/alpha" << alpha;
    QTest::newRow("address of a missing folder") << "/alpha" << "address" << "/nowhere" << "/alpha" << alpha;
    QTest::newRow("address of slashes") << "/alpha" << "address" << "///" << "/" << root;
}

void TestFileBrowserMainWindow2::navigation() {
    QFETCH(QString, start);
    QFETCH(QString, action);
    QFETCH(QString, argument);
    QFETCH(QString, path);
    QFETCH(QStringList, names);
    FileBrowser* b = open(m_view, kParent);
    QVERIFY(b);
    // Checks the proxy model's signals and indexes on each change while the row navigates, and
    // reports an inconsistency as a failure of this row. It is destroyed when the row ends.
    QAbstractItemModelTester tester(b->proxyModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    if (b->currentPath() != start) b->changeDirectory(start);
    QVERIFY(listed(b, start, kWaitMs));
    // Counted before the action, for the address rows. With "/one.txt" typed in /alpha the window
    // ends where it began, so the path alone could not show that the address was handled; one more
    // listing request does. The row with only slashes may do without such a request, as its result
    // is the root.
    const int listings = static_cast<int>(m_session.commands(session(), "ftgetfilelist").size());
    if (action == QLatin1String("open")) {
        const QModelIndex folder = proxyIndexOf(b, argument);
        QVERIFY(folder.isValid());
        // The view shows the proxy model, so the slot is given a proxy index. One of the source
        // model would point to a different row, or to none, once sorting changes the order.
        b->onActivated(folder);
    } else if (action == QLatin1String("up")) {
        b->on_fbDirUpButton_clicked();
    } else if (action == QLatin1String("root")) {
        b->on_fbRootButton_clicked();
    } else {
        b->addressLineEdit->setText(argument);
        b->on_addressLineEdit_returnPressed();
        // The peek lists the typed path's parent folder first.
        QVERIFY(QTest::qWaitFor(
            [&] { return static_cast<int>(m_session.commands(session(), "ftgetfilelist").size()) > listings; },
            kWaitMs) ||
                path == QLatin1String("/"));
    }
    QVERIFY(listed(b, path, kWaitMs));
    QTRY_COMPARE_WITH_TIMEOUT(b->addressLineEdit->text(), path, kWaitMs);
    // Compared in order and with nothing extra allowed, so a leftover row of the previous folder
    // fails the row as much as a missing one.
    QTRY_COMPARE_WITH_TIMEOUT(shownNames(b->proxyModel()), names, kWaitMs);
    QCOMPARE(b->fbDirUpButton->isEnabled(), path != QLatin1String("/"));
    QCOMPARE(b->fbRootButton->isEnabled(), path != QLatin1String("/"));
    QVERIFY(b->windowTitle().endsWith(QStringLiteral(" - ") + path));
}

void TestFileBrowserMainWindow2::listingAnswers_data() {
    QTest::addColumn<QString>("folder");
    QTest::addColumn<uint>("refusal");
    QTest::addColumn<QString>("message");

    // A refusal of 0 means that nothing is scripted and the server answers by itself. The message
    // is then the one that must not show up in the tab.
    QTest::newRow("empty folder (0x0501)") << "/empty" << 0u << "database empty result set";
    QTest::newRow("refused (0xA08)") << "/alpha" << kInsufficientPermissions << "insufficient client permissions";
}

void TestFileBrowserMainWindow2::listingAnswers() {
    QFETCH(QString, folder);
    QFETCH(uint, refusal);
    QFETCH(QString, message);
    FileBrowser* b = open(m_view, kParent);
    QVERIFY(b);
    if (b->currentPath() != QLatin1String("/")) b->on_fbRootButton_clicked();
    QVERIFY(listed(b, QStringLiteral("/"), kWaitMs));
    b->changeDirectory(folder);
    QVERIFY(listed(b, folder, kWaitMs));
    // Counted after the folder was listed, so that whatever the navigation itself put into the tab
    // is not taken for the answer under test.
    const int shownBefore = refusalsShown(message);
    if (refusal != 0) {
        // Scripted only now, when the folder is already listed: the refusal is meant for the next
        // listing, and set any earlier it would hit the one made by changeDirectory(). The refresh
        // below sends the request that meets it.
        m_session.server->failNext("ftgetfilelist", refusal, message.toStdString());
        b->refresh(true);
    }
    QTRY_VERIFY_WITH_TIMEOUT(!b->isRefreshing(), kWaitMs);
    if (refusal == 0) {
        // An empty folder: no rows, no counter, nothing reported.
        QCOMPARE(b->model()->rowCount(), 0);
        // Asks whether the label would show inside this window. Plain isVisible() would also be
        // false if the window itself were hidden, and would prove nothing about the counter.
        QVERIFY(!b->counterLabel->isVisibleTo(b));
        QVERIFY(b->fbRefreshButton->isEnabled() && b->fbUploadButton->isEnabled() && b->addressLineEdit->isEnabled());
        // A request after it is answered after it: its answer has come
        // and was not shown.
        b->on_fbRootButton_clicked();
        QVERIFY(listed(b, QStringLiteral("/"), kWaitMs));
        QCOMPARE(refusalsShown(message), shownBefore);
        return;
    }
    // Refused: the message in the tab, the controls off but the way out.
    QTRY_COMPARE_WITH_TIMEOUT(refusalsShown(message), shownBefore + 1, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!b->fbUploadButton->isEnabled(), kWaitMs);
    QVERIFY(!b->fbDownloadButton->isEnabled() && !b->fbDeleteButton->isEnabled() && !b->fbFilterButton->isEnabled());
    QVERIFY(!b->addressLineEdit->isEnabled() && !b->fbRefreshButton->isEnabled() &&
            !b->fbCreateDirectoryButton->isEnabled());
    QVERIFY(b->fbDirUpButton->isEnabled() && b->fbRootButton->isEnabled());
    // The refusal left the controls off, and later rows use this same window. They are switched on
    // here by hand before the window goes back to the root.
    b->setControlsEnabled(true);
    b->on_fbRootButton_clicked();
    QVERIFY(listed(b, QStringLiteral("/"), kWaitMs));
}

void TestFileBrowserMainWindow2::passwordAskedThenListed() {
    SvPromptAnswer answer;
    answer.button = 0;
    answer.text = QString::fromStdString(kLockedPassword);
    // Listed before the window opens, because the question comes while the first listing is under
    // way. The keys are cleared after it, so the comparison below sees this row's questions only.
    m_prompts->answers.insert(QStringLiteral("channelPassword"), answer);
    m_prompts->keys.clear();
    FileBrowser* b = open(m_view, kLocked);
    QVERIFY(b);
    QTRY_COMPARE_WITH_TIMEOUT(shownNames(b->model()), QStringList({"secret.txt"}), kWaitMs);
    QCOMPARE(m_prompts->keys, QStringList({"channelPassword"}));
    // The first listing went without it and was refused; the next carried it.
    QStringList passwords;
    // The visit's listings of all channels are in one list, so they are filtered by channel id. A
    // request without the password parameter counts as an empty password, which is what the first
    // entry must be.
    for (const auto& c : m_session.commands(session(), "ftgetfilelist"))
        if (c.get("cid") == std::to_string(kLocked)) passwords << QString::fromStdString(c.get("cpw").value_or(""));
    QVERIFY2(passwords.size() >= 2 && passwords.first().isEmpty() && !passwords.last().isEmpty(),
             qPrintable(passwords.join(QLatin1Char(','))));
    // The window's own requests take the remembered password.
    b->refresh(true);
    QVERIFY(listed(b, QStringLiteral("/"), kWaitMs));
    QTRY_COMPARE_WITH_TIMEOUT(b->model()->rowCount(), 1, kWaitMs);
    // Still one question after the refresh: had the window asked again, the list of keys would
    // have grown to 2.
    QCOMPARE(m_prompts->keys.size(), 1);
    // The answer would otherwise stay in the table and be given to a later password question as
    // well.
    m_prompts->answers.clear();
    b->close();
}

void TestFileBrowserMainWindow2::edits_data() {
    QTest::addColumn<QString>("operation");  // "create", "rename", "delete"
    QTest::addColumn<QStringList>("names");  // the new folder; old and new name; the selection
    QTest::addColumn<uint>("refusal");       // scripted; 0: the server's own answer
    QTest::addColumn<QString>("message");    // of a refusal, shown in the tab
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QStringList>("gone");

    QTest::newRow("create") << "create" << QStringList{"made"} << 0u << "" << QStringList{"/made"} << QStringList();
    // No refusal is scripted here, yet a message is expected: the store already has /beta, so the
    // server refuses by itself. The folder has to be there afterwards all the same.
    QTest::newRow("create existing (0x0802)")
        << "create" << QStringList{"beta"} << 0u << "file already exists" << QStringList{"/beta"} << QStringList();
    QTest::newRow("rename") << "rename" << QStringList{"edit-a.txt", "edit-renamed.txt"} << 0u << ""
                            << QStringList{"/edit-renamed.txt"} << QStringList{"/edit-a.txt"};
    // This row needs edit-b.txt under its old name and the delete row after it removes the file.
    // That works in any order, because edits() puts the entries back at the start of each row.
    QTest::newRow("rename refused (0xA08)")
        << "rename" << QStringList{"edit-b.txt", "edit-nope.txt"} << kInsufficientPermissions
        << "insufficient client permissions" << QStringList{"/edit-b.txt"} << QStringList{"/edit-nope.txt"};
    QTest::newRow("delete") << "delete" << QStringList{"edit-b.txt", "edit-folder"} << 0u << "" << QStringList()
                            << QStringList{"/edit-b.txt", "/edit-folder"};
    QTest::newRow("delete refused (0xA08)")
        << "delete" << QStringList{"edit-a.txt"} << kInsufficientPermissions << "insufficient client permissions"
        << QStringList{"/edit-a.txt"} << QStringList();
}

void TestFileBrowserMainWindow2::edits() {
    QFETCH(QString, operation);
    QFETCH(QStringList, names);
    QFETCH(uint, refusal);
    QFETCH(QString, message);
    QFETCH(QStringList, stored);
    QFETCH(QStringList, gone);
    auto exists = [&](const QString& path) {
        // Files and folders are looked up separately in the store. The rows give plain paths such
        // as "/made" or "/edit-a.txt", so a path counts as present if it is either of them.
        return m_store->hasFile(kParent, path.toStdString()) || m_store->hasFolder(kParent, path.toStdString());
    };
    // Each row's entries, as the server has them.
    m_store->put(kParent, "/edit-a.txt", "a", 1700000010);
    m_store->put(kParent, "/edit-b.txt", "b", 1700000011);
    // The delete row removes this folder and the others leave it, so it is made only when it is
    // missing. A renamed file left over from the rename row is removed next, so that the new name
    // is free.
    if (!m_store->hasFolder(kParent, "/edit-folder")) m_store->makeFolder(kParent, "/edit-folder", 1700000012);
    m_store->remove(kParent, "/edit-renamed.txt");
    FileBrowser* b = open(m_view, kParent);
    QVERIFY(b);
    if (b->currentPath() != QLatin1String("/")) b->on_fbRootButton_clicked();
    QVERIFY(listed(b, QStringLiteral("/"), kWaitMs));
    // The store was changed directly, which tells the window nothing. A listing that is already
    // shown may be older than those changes, so a new one is asked for.
    b->refresh(true);
    QVERIFY(listed(b, QStringLiteral("/"), kWaitMs));
    QTRY_VERIFY_WITH_TIMEOUT(b->model()->findItems(QStringLiteral("edit-b.txt")).size() == 1, kWaitMs);
    // Sorted here and again below, because a refused operation has to keep the same entries but
    // the source model may hold them in another order.
    QStringList rowsBefore = shownNames(b->model());
    rowsBefore.sort();
    const int shownBefore = message.isEmpty() ? 0 : refusalsShown(message);
    const char* command = operation == QLatin1String("create")   ? "ftcreatedir"
                          : operation == QLatin1String("rename") ? "ftrenamefile"
                                                                 : "ftdeletefile";
    const int sent = static_cast<int>(m_session.commands(session(), command).size());
    // Scripted after the refresh and just before the operation, under the name of the command this
    // operation sends, so the refusal meets that command and nothing else.
    if (refusal != 0) m_session.server->failNext(command, refusal, message.toStdString());

    QStringList paths;  // of a deletion, in row order
    if (operation == QLatin1String("create")) {
        // The answer is queued first, because onCreateDirectory() asks for the name within the
        // call. The deletion below queues its Yes before onDelete() for the same reason.
        m_browserPrompts->answers.texts.enqueue({true, names.at(0)});
        b->onCreateDirectory();
    } else if (operation == QLatin1String("rename")) {
        QStandardItem* item = b->model()->findItems(names.at(0)).value(0);
        QVERIFY(item);
        // Changing the item's text is what the edit field in the list does when the user finishes
        // typing. The model takes it as a wish to rename, and the stored name stays the old one
        // until the server has answered.
        item->setText(names.at(1));
    } else {
        select(b, names);
        // The expected paths are gathered by walking the model and not from the order of the
        // selection, since the request must name the entries in row order, each as a path from the
        // root.
        for (int r = 0; r < b->model()->rowCount(); ++r)
            if (names.contains(b->model()->item(r, 0)->text())) paths << QLatin1Char('/') + b->model()->item(r, 0)->text();
        m_browserPrompts->answers.questions.enqueue(QMessageBox::Yes);
        b->onDelete();
    }
    QTRY_VERIFY_WITH_TIMEOUT(static_cast<int>(m_session.commands(session(), command).size()) > sent, kWaitMs);
    const auto request = m_session.commands(session(), command).back();
    if (!paths.isEmpty()) {
        QStringList requested;
        // A deletion sends one command with several entries, so "name" occurs more than once. The
        // loop reads the first, second and so on until an index has no value.
        for (int i = 0; request.get("name", i); ++i) requested << QString::fromStdString(*request.get("name", i));
        QCOMPARE(requested, paths);
    }
    if (!message.isEmpty()) {
        // Refused: reported once, the rows as they were.
        QTRY_COMPARE_WITH_TIMEOUT(refusalsShown(message), shownBefore + 1, kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                QStringList rows = shownNames(b->model());
                rows.sort();
                return rows == rowsBefore;
            }(),
            kWaitMs);
        if (operation == QLatin1String("rename")) {
            QStandardItem* item = b->model()->findItems(names.at(0)).value(0);
            QVERIFY(item);
            // The item was found by its old text, so the text has been set back. Its stored name
            // is checked too, as the two are kept separately and either could have changed alone.
            QCOMPARE(item->data(fbrole::Name).toString(), names.at(0));
        }
    } else if (operation == QLatin1String("create")) {
        QTRY_COMPARE_WITH_TIMEOUT(b->model()->findItems(names.at(0)).size(), 1, kWaitMs);
        QVERIFY(b->model()->findItems(names.at(0)).at(0)->data(fbrole::IsDir).toBool());
    } else if (operation == QLatin1String("rename")) {
        // The typed text shows at once; the name follows the answer.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                const QList<QStandardItem*> items = b->model()->findItems(names.at(1));
                // The new text is there from the moment it was typed and proves nothing alone. The
                // name role must have followed and the listing must be finished, with one row of
                // the new name and none of the old.
                return !b->isRefreshing() && items.size() == 1 &&
                       items.at(0)->data(fbrole::Name).toString() == names.at(1) &&
                       b->model()->findItems(names.at(0)).isEmpty();
            }(),
            kWaitMs);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (const QString& n : names)
                    if (!b->model()->findItems(n).isEmpty()) return false;
                return true;
            }(),
            kWaitMs);
    }
    // What the windows show was checked above; this asks the server's store. It comes last, when
    // the answer has arrived, so no waiting is needed.
    for (const QString& p : stored) QVERIFY2(exists(p), qPrintable(p));
    for (const QString& p : gone) QVERIFY2(!exists(p), qPrintable(p));
}

void TestFileBrowserMainWindow2::moveByDrop_data() {
    QTest::addColumn<bool>("clash");
    QTest::addColumn<int>("answer");  // FileBrowserPrompts::Clash, when asked
    QTest::addColumn<QString>("newName");
    QTest::addColumn<bool>("moved");

    using Clash = FileBrowserPrompts::Clash;
    // Without a clash nothing is asked, and the answer in this row is never queued. The file keeps
    // its name, so newName is the old one.
    QTest::newRow("no clash") << false << int(Clash::SkipAll) << "mv.txt" << true;
    QTest::newRow("clash, Skip") << true << int(Clash::Skip) << "" << false;
    QTest::newRow("clash, Rename") << true << int(Clash::Rename) << "mv-renamed.txt" << true;
    QTest::newRow("clash, Overwrite") << true << int(Clash::Overwrite) << "mv.txt" << true;
}

void TestFileBrowserMainWindow2::moveByDrop() {
    QFETCH(bool, clash);
    QFETCH(int, answer);
    QFETCH(QString, newName);
    QFETCH(bool, moved);
    m_store->put(kParent, "/mv.txt", "mover", 1700000020);
    m_store->remove(kOther, "/mv.txt");
    m_store->remove(kOther, "/mv-renamed.txt");
    if (clash) m_store->put(kOther, "/mv.txt", "old", 1700000021);
    FileBrowser* source = open(m_view, kParent);
    QVERIFY(source);
    if (source->currentPath() != QLatin1String("/")) source->on_fbRootButton_clicked();
    QVERIFY(listed(source, QStringLiteral("/"), kWaitMs));
    // The window may have listed the root before mv.txt was put into the store, so it lists again.
    // The drag below is made from the item in its model and needs that row.
    source->refresh(true);
    QVERIFY(listed(source, QStringLiteral("/"), kWaitMs));
    FileBrowser* target = open(m_view, kOther);
    QVERIFY(target);
    target->refresh(true);
    QVERIFY(listed(target, QStringLiteral("/"), kWaitMs));
    QTRY_VERIFY_WITH_TIMEOUT(source->model()->findItems(QStringLiteral("mv.txt")).size() == 1, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(target->model()->findItems(QStringLiteral("mv.txt")).size(), clash ? 1 : 0, kWaitMs);

    const int asked = static_cast<int>(m_browserPrompts->answers.clashFacts.size());
    if (clash) m_browserPrompts->answers.clashes.enqueue({FileBrowserPrompts::Clash(answer), false});
    // Rename leads to a second question, for the name, and its answer has to be waiting before the
    // drop starts the whole exchange.
    if (answer == int(FileBrowserPrompts::Clash::Rename)) m_browserPrompts->answers.texts.enqueue({true, newName});
    // The server lets an overwriting move through once the old file went
    // (here while the user is asked).
    if (answer == int(FileBrowserPrompts::Clash::Overwrite))
        m_browserPrompts->answers.whileAsked = [this](const FileBrowserPrompts::ClashFacts&) {
            m_store->remove(kOther, "/mv.txt");
        };
    // Takes the hook away however the slot ends: at its last line, at the early return of the Skip
    // row or at a failed check. Left in place, it would remove files during a later row's
    // question.
    auto forget = qScopeGuard([this] { m_browserPrompts->answers.whileAsked = nullptr; });
    const int moves = static_cast<int>(m_session.commands(session(), "ftrenamefile").size());
    // The data is made by the source window's own model, as in a real drag, so it carries what the
    // target needs to know about the channel and the file.
    std::unique_ptr<QMimeData> drag(
        source->model()->mimeData({source->model()->findItems(QStringLiteral("mv.txt")).at(0)->index()}));
    QVERIFY(drag);
    target->resize(640, 420);
    QApplication::processEvents();
    QVERIFY(dropOn(target->fileListView->viewport(), emptySpot(target->fileListView), drag.get(), Qt::MoveAction));

    if (clash) {
        QTRY_COMPARE_WITH_TIMEOUT(static_cast<int>(m_browserPrompts->answers.clashFacts.size()), asked + 1, kWaitMs);
        const auto& facts = m_browserPrompts->answers.clashFacts.last();
        QCOMPARE(facts.fileName, QStringLiteral("mv.txt"));
        // The sizes show which file is which: the one already there holds "old", 3 bytes, and the
        // one being moved holds "mover", 5 bytes. With a single file there is nothing to apply an
        // answer to, so no such offer is made.
        QCOMPARE(facts.existingSize, 3u);
        QCOMPARE(facts.newSize, 5u);
        QVERIFY(!facts.offerApplyToAll);
    }
    if (!moved) {
        // Asked and skipped: a listing asked after the answer reaches the
        // server with no move before it.
        target->refresh(true);
        QVERIFY(listed(target, QStringLiteral("/"), kWaitMs));
        QCOMPARE(static_cast<int>(m_session.commands(session(), "ftrenamefile").size()), moves);
        QVERIFY(m_store->hasFile(kParent, "/mv.txt"));
        QCOMPARE(m_store->content(kOther, "/mv.txt"), std::optional<std::string>("old"));
        QCOMPARE(source->model()->findItems(QStringLiteral("mv.txt")).size(), 1);
        return;
    }
    // The content decides, not the mere presence of the name: in the Overwrite row a file mv.txt
    // was there before, and only "mover" proves that it was replaced.
    QTRY_VERIFY_WITH_TIMEOUT(m_store->content(kOther, ("/" + newName).toStdString()) == std::optional<std::string>("mover"),
                             kWaitMs);
    QVERIFY(!m_store->hasFile(kParent, "/mv.txt"));
    const auto move = m_session.commands(session(), "ftrenamefile").back();
    // One move for one dropped file. The command must name both channels and both paths: in the
    // Rename row, oldname is "/mv.txt" and newname is "/mv-renamed.txt".
    QCOMPARE(static_cast<int>(m_session.commands(session(), "ftrenamefile").size()), moves + 1);
    QCOMPARE(move.get("cid").value_or(""), std::to_string(kParent));
    QCOMPARE(move.get("tcid").value_or(""), std::to_string(kOther));
    QCOMPARE(move.get("oldname").value_or(""), std::string("/mv.txt"));
    QCOMPARE(move.get("newname").value_or(""), "/" + newName.toStdString());
    if (!clash) QCOMPARE(static_cast<int>(m_browserPrompts->answers.clashFacts.size()), asked);
    // The answer moves the row from one window into the other.
    QTRY_COMPARE_WITH_TIMEOUT(target->model()->findItems(newName).size(), 1, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(source->model()->findItems(QStringLiteral("mv.txt")).size(), 0, kWaitMs);
}

// Two moved files that both clash, asked with the real question in its
// form with Rename: ticking "Apply to all files" disables Rename (it would
// name every later file the same), unticking enables it again; Overwrite
// for all moves both with one question.
void TestFileBrowserMainWindow2::clashAskedWithTheRenameForm() {
    for (const char* name : {"/mv1.txt", "/mv2.txt"}) {
        m_store->put(kParent, name, "mover", 1700000040);
        m_store->put(kOther, name, "old", 1700000041);
    }
    FileBrowser* source = open(m_view, kParent);
    QVERIFY(source);
    if (source->currentPath() != QLatin1String("/")) source->on_fbRootButton_clicked();
    source->refresh(true);
    QVERIFY(listed(source, QStringLiteral("/"), kWaitMs));
    FileBrowser* target = open(m_view, kOther);
    QVERIFY(target);
    if (target->currentPath() != QLatin1String("/")) target->on_fbRootButton_clicked();
    target->refresh(true);
    QVERIFY(listed(target, QStringLiteral("/"), kWaitMs));
    QTRY_COMPARE_WITH_TIMEOUT(target->model()->findItems(QStringLiteral("mv2.txt")).size(), 1, kWaitMs);

    // The defaults are the opposite of what the checks at the end expect, so a value the runner
    // did not set fails its check and cannot pass by chance.
    struct Seen {
        QString message;
        bool renameShown = false, renameEnabled = false, allShown = false, skipAllShown = false, resumeShown = true;
        bool renameWhenTicked = true, renameWhenUnticked = false;
    };
    QList<Seen> seen;
    // Runs in place of the dialog's own waiting loop: it looks at the dialog, works its buttons
    // and returns the result the dialog would have given. It writes to the local list `seen`, so
    // it must be removed before this slot ends.
    TransferResumeDialog::setRunner([&seen](TransferResumeDialog* d) {
        Seen s;
        s.message = d->message();
        auto* rename = d->findChild<QPushButton*>(QStringLiteral("renameButton"));
        auto* all = d->findChild<QCheckBox*>(QStringLiteral("applyToAllCheckbox"));
        auto* skipAll = d->findChild<QPushButton*>(QStringLiteral("skipAllButton"));
        auto* resume = d->findChild<QPushButton*>(QStringLiteral("resumeButton"));
        auto* overwrite = d->findChild<QPushButton*>(QStringLiteral("overwriteButton"));
        // With a button missing, the runner gives up before it notes anything. `seen` then stays
        // empty, and the check for exactly one question fails.
        if (!rename || !all || !skipAll || !resume || !overwrite) return 0;
        // The dialog is never shown here, so isVisible() would be false for all its buttons.
        // isVisibleTo() tells what the user would see if it were open.
        s.renameShown = rename->isVisibleTo(d);
        s.renameEnabled = rename->isEnabled();
        s.allShown = all->isVisibleTo(d);
        s.skipAllShown = skipAll->isVisibleTo(d);
        s.resumeShown = resume->isVisibleTo(d);
        // Ticked, unticked and ticked again: the first two steps record how Rename follows the
        // box. The third leaves it ticked, so that Overwrite, clicked next, holds for both files.
        all->setChecked(true);
        s.renameWhenTicked = rename->isEnabled();
        all->setChecked(false);
        s.renameWhenUnticked = rename->isEnabled();
        all->setChecked(true);
        seen << s;
        overwrite->click();
        return d->result();
    });
    m_browserPrompts->answers.realClashQuestion = true;
    // The server lets an overwriting move through once the old file went.
    m_browserPrompts->answers.whileAsked = [this](const FileBrowserPrompts::ClashFacts&) {
        // Both old files go during the one question. The second file brings no question of its
        // own, so there would be no later moment to remove it.
        m_store->remove(kOther, "/mv1.txt");
        m_store->remove(kOther, "/mv2.txt");
    };
    auto forget = qScopeGuard([this] {
        TransferResumeDialog::setRunner({});
        m_browserPrompts->answers.realClashQuestion = false;
        m_browserPrompts->answers.whileAsked = nullptr;
    });
    const int moves = static_cast<int>(m_session.commands(session(), "ftrenamefile").size());
    std::unique_ptr<QMimeData> drag(source->model()->mimeData(
        {source->model()->findItems(QStringLiteral("mv1.txt")).at(0)->index(),
         source->model()->findItems(QStringLiteral("mv2.txt")).at(0)->index()}));
    QVERIFY(drag);
    target->resize(640, 420);
    QApplication::processEvents();
    QVERIFY(dropOn(target->fileListView->viewport(), emptySpot(target->fileListView), drag.get(), Qt::MoveAction));

    // Two moves but a single question, as the check after it shows. The message of that question
    // names mv1.txt, the file that was dragged first.
    QTRY_COMPARE_WITH_TIMEOUT(static_cast<int>(m_session.commands(session(), "ftrenamefile").size()), moves + 2,
                              kWaitMs);
    QCOMPARE(seen.size(), 1);
    const Seen& s = seen.first();
    QVERIFY2(s.message.contains(QStringLiteral("<strong>mv1.txt</strong>")), qPrintable(s.message));
    QVERIFY(s.renameShown);
    QVERIFY(s.renameEnabled);
    QVERIFY(s.allShown);
    QVERIFY(s.skipAllShown);
    QVERIFY(!s.resumeShown);
    QVERIFY(!s.renameWhenTicked);
    QVERIFY(s.renameWhenUnticked);
    QTRY_VERIFY_WITH_TIMEOUT(m_store->content(kOther, "/mv2.txt") == std::optional<std::string>("mover"), kWaitMs);
    QCOMPARE(m_store->content(kOther, "/mv1.txt"), std::optional<std::string>("mover"));
}

void TestFileBrowserMainWindow2::linksThroughClipboardAndDropReachChat() {
    // Gus's tab, the current one, copies and drags; Fay reads.
    QPointer<ServerView> gus = m_session.connectTab(QStringLiteral("Gus"), QStringLiteral("Gus"));
    QVERIFY(gus);
    // The chat input found below works for the tab in front, so the messages are Gus's only if
    // connectTab() made his tab the current one.
    QCOMPARE(m_session.tabs()->getCurrentServerView(), gus.data());
    FileBrowser* b = open(gus, kParent);
    QVERIFY(b);
    if (b->currentPath() != QLatin1String("/")) b->on_fbRootButton_clicked();
    QVERIFY(listed(b, QStringLiteral("/"), kWaitMs));
    QTRY_VERIFY_WITH_TIMEOUT(proxyIndexOf(b, QStringLiteral("one.txt")).isValid(), kWaitMs);
    // The row's context menu, its "Copy URL" chosen.
    FileBrowser::setRunMenusForTesting(false);
    b->resize(640, 420);
    QApplication::processEvents();
    const QModelIndex one = proxyIndexOf(b, QStringLiteral("one.txt"));
    // Menus are switched off for the moment, so this call prepares the menu without waiting for a
    // choice. The entry is selected afterwards, and the slot of the menu's item is called
    // directly.
    b->onContextMenu(b->fileListView->visualRect(one).center());
    select(b, {"one.txt"});
    b->onContextCopyURL();
    FileBrowser::setRunMenusForTesting(true);
    // The other program asks whoever owns the clipboard. It is started only when this program is
    // the owner, or it could read an older text or none.
    QTRY_VERIFY_WITH_TIMEOUT(QApplication::clipboard()->ownsClipboard(), kWaitMs);

    // Another program reads the X clipboard while this one serves it.
    QProcess reader;
    reader.setProgram(QCoreApplication::applicationFilePath());
    reader.setArguments({QString::fromLatin1(kReadClipboard)});
    reader.start();
    QVERIFY(reader.waitForStarted(kWaitMs));
    // Waited for with the event loop running, because under X the text is delivered by this
    // program when the reader asks for it. A blocking wait such as waitForFinished() would leave
    // that request unanswered, and both would wait for each other.
    QTRY_VERIFY_WITH_TIMEOUT(reader.state() == QProcess::NotRunning, kWaitMs);
    const QString copied = QString::fromUtf8(reader.readAllStandardOutput());
    QVERIFY2(reader.exitCode() == 0, qPrintable(QString::fromUtf8(reader.readAllStandardError())));
    QVERIFY2(copied.startsWith(QStringLiteral("[URL=vmxfile://127.0.0.1?port=")) &&
                 copied.endsWith(QStringLiteral("]one.txt[/URL]")) && !copied.contains(QLatin1Char('\n')),
             qPrintable(copied));

    auto* input = m_session.window->findChild<ChatLineEdit*>();
    QVERIFY(input);
    m_session.window->activateWindow();
    input->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY_WITH_TIMEOUT(input->hasFocus(), kWaitMs);
    input->clear();
    QTest::keyClick(input, Qt::Key_V, Qt::ControlModifier);
    // The pasted text has to be exactly what the other program read, so the same link serves both
    // ways of taking it from the clipboard.
    QCOMPARE(input->toPlainText(), copied);
    QTest::keyClick(input, Qt::Key_Return);

    // The other entry dragged from the window into the input.
    std::unique_ptr<QMimeData> drag(
        b->model()->mimeData({b->model()->findItems(QStringLiteral("two.bin")).at(0)->index()}));
    QVERIFY(drag);
    input->clear();
    QVERIFY(dropOn(input->viewport(), input->viewport()->rect().center(), drag.get(), Qt::CopyAction));
    QVERIFY2(input->toPlainText().startsWith(QStringLiteral("[URL=vmxfile://")) &&
                 input->toPlainText().endsWith(QStringLiteral("]two.bin[/URL]")),
             qPrintable(input->toPlainText()));
    input->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(input, Qt::Key_Return);

    const std::optional<size_t> sender = m_session.sessionOf(gus);
    QVERIFY(sender);
    QTRY_VERIFY_WITH_TIMEOUT(m_session.commands(*sender, "sendtextmessage").size() >= 2, kWaitMs);
    const auto messages = m_session.commands(*sender, "sendtextmessage");
    // The pasted link was sent before the dropped one, so the last two messages of the visit are
    // those two in that order. Counting from the end leaves room for earlier messages.
    const std::string first = messages.at(messages.size() - 2).get("msg").value_or("");
    const std::string second = messages.back().get("msg").value_or("");
    QVERIFY2(first.find("[URL=vmxfile://") != std::string::npos && first.find("filename=one.txt") != std::string::npos,
             first.c_str());
    QVERIFY2(second.find("[URL=vmxfile://") != std::string::npos && second.find("filename=two.bin") != std::string::npos,
             second.c_str());
    // Fay's chat shows both as links with the files' names as their text.
    QTRY_VERIFY_WITH_TIMEOUT(m_session.serverTabHtml(m_view).count(QStringLiteral("vmxfile://")) >= 2 &&
                                 m_session.serverTabText(m_view).contains(QStringLiteral("one.txt")) &&
                                 m_session.serverTabText(m_view).contains(QStringLiteral("two.bin")),
        kWaitMs);
}

void TestFileBrowserMainWindow2::dragsOfLinks_data() {
    QTest::addColumn<QString>("from");   // where the drag started
    QTest::addColumn<QString>("over");   // what the pointer is over in Fay's window of the parent channel
    QTest::addColumn<bool>("taken");
    QTest::newRow("this view, empty space") << "this view" << "empty" << false;
    QTest::newRow("this view, onto a file") << "this view" << "one.txt" << false;
    // The row is refused because dragsOfLinks() makes alpha the current entry before the drag.
    // beta, in the next row, is a folder as well but not the current one, and is accepted.
    QTest::newRow("this view, onto its current folder") << "this view" << "alpha" << false;
    QTest::newRow("this view, onto another folder") << "this view" << "beta" << true;
    QTest::newRow("window of another channel") << "other channel" << "empty" << true;
    QTest::newRow("window of another channel, onto a folder") << "other channel" << "alpha" << true;
    // Links of another connection are refused even though it leads to the same server, and in the
    // next row even from the same channel. Links from another program are taken, as they have no
    // source window in this one.
    QTest::newRow("another connection's window") << "other connection" << "empty" << false;
    QTest::newRow("another connection, the same channel") << "other connection, same channel" << "beta" << false;
    QTest::newRow("another program") << "another program" << "empty" << true;
}

// Links dragged over a file browser window are weighed as the drag moves:
// where they are refused no drop comes, so nothing reaches the server.
void TestFileBrowserMainWindow2::dragsOfLinks() {
    QFETCH(QString, from);
    QFETCH(QString, over);
    QFETCH(bool, taken);
    // Another connection to the server: Gus's tab, logged in again when
    // it is no longer (a loaded machine may have timed it out).
    QPointer<ServerView> gus;
    // Any other tab that is connected will do. The loop keeps the last one it finds, and a tab
    // that has lost its connection is passed over.
    for (ServerViewBase* base : m_session.tabs()->serverViews())
        if (auto* v = qobject_cast<ServerView*>(base);
            v != nullptr && v != m_view && v->getConnectStatus() == STATUS_CONNECTION_ESTABLISHED)
            gus = v;
    // Static, so it counts across the rows of this slot: each new login gets a name of its own,
    // "Gus 1", then "Gus 2".
    static int logins = 0;
    if (!gus) gus = m_session.connectTab(QStringLiteral("Gus"), QStringLiteral("Gus %1").arg(++logins));
    QVERIFY(gus);
    QVERIFY(gus->treeModel()->getChannelItem(kOther) != nullptr);
    FileBrowser* target = open(m_view, kParent);
    QVERIFY(target);
    if (target->currentPath() != QLatin1String("/")) target->on_fbRootButton_clicked();
    QVERIFY(listed(target, QStringLiteral("/"), kWaitMs));
    target->onViewChange(0);
    target->resize(640, 420);
    target->show();
    QApplication::processEvents();
    QAbstractItemView* view = target->fileListView;
    // Gives the view a known current folder, on which the third row depends. It is set anew for
    // each row, since the refresh at the end of a refused row lists the entries again.
    target->fileListView->setCurrentIndex(proxyIndexOf(target, QStringLiteral("alpha")));

    // For "another program" the links still have to come from somewhere, so this window makes
    // them. What sets that row apart is the null source below.
    FileBrowser* origin = from == QLatin1String("this view")                        ? target
                          : from == QLatin1String("other channel")                  ? open(m_view, kOther)
                          : from == QLatin1String("other connection")               ? open(gus, kOther)
                          : from == QLatin1String("other connection, same channel") ? open(gus, kParent)
                                                                                     : target;
    QVERIFY(origin);
    // Each channel has its own file to drag: other.txt exists in kOther and two.bin in kParent.
    // The entry must be listed in the window the drag starts from before its data can be made.
    const QString name = origin->channelID() == kOther ? QStringLiteral("other.txt") : QStringLiteral("two.bin");
    QTRY_VERIFY_WITH_TIMEOUT(!origin->model()->findItems(name).isEmpty(), kWaitMs);
    std::unique_ptr<QMimeData> links(origin->model()->mimeData({origin->model()->findItems(name).at(0)->index()}));
    QVERIFY(links);
    QWidget* source = from == QLatin1String("another program") ? nullptr : origin->fileListView;

    QPoint pos = emptySpot(view);
    if (over != QLatin1String("empty")) {
        const QModelIndex index = proxyIndexOf(target, over);
        QVERIFY2(index.isValid(), qPrintable(over));
        pos = view->visualRect(index).center();
        // Makes sure that the point really lies on the wanted entry. Without it, a point that hits
        // a neighbour could give the expected answer for the wrong reason.
        QCOMPARE(view->indexAt(pos).row(), index.row());
    }
    // Counts the two commands a wrongly accepted drag could cause here, moves and listings
    // together. After a refused drag the total may grow by exactly 1, for the listing the row asks
    // for itself.
    const auto sent = [this] {
        return m_session.commands(session(), "ftrenamefile").size() + m_session.commands(session(), "ftgetfilelist").size();
    };
    const size_t before = sent();
    QCOMPARE(moveTaken(source, view->viewport(), pos, links.get()), taken);
    if (taken) return;
    // A listing asked now reaches the server with nothing of the drag
    // before it.
    target->refresh(true);
    QVERIFY(listed(target, QStringLiteral("/"), kWaitMs));
    QCOMPARE(sent(), before + 1);
}

void TestFileBrowserMainWindow2::clientIdLookups() {
    // Fay's tab asks for the ids under her own identifier.
    ClientIDCallbacks* lookups = m_view->clientIDCallbacks();
    QVERIFY(lookups);
    QObject owner;
    QList<QList<anyID>> calls;
    QList<unsigned int> errors;
    // Notes the ids and the error of each answer in the same step, so calls.at(i) and errors.at(i)
    // belong together. An answer without clients adds an empty list and still counts as a call.
    auto task = [&](const ClientIDCallbackData& data) {
        QList<anyID> ids;
        for (const ClientIDCallbacks::ClientIDEntry& e : data.clients) ids << e.clientID;
        calls << ids;
        errors << data.answer.error;
    };
    const uint64 handler = m_view->getServerConnectionHandlerID();
    const int sent = static_cast<int>(m_session.commands(session(), "clientgetids").size());
    lookups->request(handler, uidOf(m_identities.at(0)), task, true, &owner);
    QTRY_COMPARE_WITH_TIMEOUT(calls.size(), 1, kWaitMs);
    QCOMPARE(calls.at(0), QList<anyID>{m_view->getClientID()});
    QCOMPARE(errors.at(0), 0u);
    // The lookup has reached the server as one single command; the tab did not answer it from
    // something it already knew, nor did it ask twice.
    QCOMPARE(static_cast<int>(m_session.commands(session(), "clientgetids").size()), sent + 1);
    // Nobody under that identifier: "empty result", the task runs without ids.
    lookups->request(handler, QStringLiteral("nobody="), task, true, &owner);
    QTRY_COMPARE_WITH_TIMEOUT(calls.size(), 2, kWaitMs);
    QVERIFY(calls.at(1).isEmpty());
    QCOMPARE(errors.at(1), 0x0501u);
}

void TestFileBrowserMainWindow2::treeDropRightAfterARefusedDownload() {
    FileBrowser* b = open(m_view, kParent);
    QVERIFY(b);
    if (b->currentPath() != QLatin1String("/")) b->on_fbRootButton_clicked();
    QVERIFY(listed(b, QStringLiteral("/"), kWaitMs));
    // Put into the store and listed by a refresh, so that the window has a row to select. The file
    // is then removed without the window being told, and the download asks for something the
    // server no longer has.
    m_store->put(kParent, "/gone.bin", "gone", 1700000030);
    b->refresh(true);
    QVERIFY(listed(b, QStringLiteral("/"), kWaitMs));
    QTRY_VERIFY_WITH_TIMEOUT(proxyIndexOf(b, QStringLiteral("gone.bin")).isValid(), kWaitMs);
    // Listed, then gone from the server before the download asks.
    m_store->remove(kParent, "/gone.bin");
    select(b, {"gone.bin"});
    const int downloads = static_cast<int>(m_session.commands(session(), "ftinitdownload").size());
    b->onDownload();
    // Waits only until the request has reached the server, not until the failed batch is finished.
    // Waiting longer would lose the situation this slot is about.
    QTRY_VERIFY_WITH_TIMEOUT(static_cast<int>(m_session.commands(session(), "ftinitdownload").size()) > downloads,
                             kWaitMs);
    // At once after the refusal: the upload does not wait for the
    // refused download to be given up.
    const QString late = m_local.filePath(QStringLiteral("late.txt"));
    QVERIFY(writeFile(late, "late"));
    TreeView* tree = m_view->treeView();
    const QModelIndex index = m_view->treeModel()->indexOf(m_view->treeModel()->getChannelItem(kParent));
    tree->scrollTo(index);
    QApplication::processEvents();
    auto files = localFiles({late});
    QVERIFY(dropOn(tree->viewport(), tree->visualRect(index).center(), files.get(), Qt::CopyAction));
    // The content arriving within the normal time is the proof. If the upload were held up behind
    // the refused download until the time ran out, the message would list both kinds of transfer
    // command.
    const bool stored =
        QTest::qWaitFor([&] { return m_store->content(kParent, "/late.txt") == std::optional<std::string>("late"); },
                        kWaitMs);
    QVERIFY2(stored, commandLog(m_session, session(), {"ftinitupload", "ftinitdownload"}).c_str());
    QTRY_VERIFY_WITH_TIMEOUT(b->model()->findItems(QStringLiteral("late.txt")).size() == 1, kWaitMs);
}

// The window quits while the server still runs, then the server stops, and the answers and the
// transfer service go last, so closing windows still find them. The two checks are needed because
// initTestCase may have failed before the window or the server was made.
void TestFileBrowserMainWindow2::cleanupTestCase() {
    if (m_session.window) m_session.quit();
    if (m_session.server) m_session.server->stop();
    m_browserPrompts.reset();
    TransferManagerSeam::install(nullptr);
}

int main(int argc, char** argv) {
    // Tested before the application object is made: the second process must only print the
    // clipboard and end. Without this line it would run the whole test again, which would start
    // another reader in turn.
    if (argc > 1 && qstrcmp(argv[1], kReadClipboard) == 0) return readClipboard(argc, argv);
    VMXApplication app(argc, argv);
    TestFileBrowserMainWindow2 test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_filebrowsermainwindow2.moc"
