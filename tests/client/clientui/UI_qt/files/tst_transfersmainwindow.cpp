// Unfinished transfers kept over a quit, end to end in the real main window
// with the program's install functions, the real library and the loopback
// server: a login to a server with stored transfers offers them, Yes
// resumes a stored download at the end of its partial file once its
// folder's listing is in; and quitting while a download runs asks, No
// keeps everything running; a quit while an existing-file question is
// open closes the question without deleting anything, and Save stores
// both downloads in "transfers.dat", stops them at the server and keeps
// the partial files for the next login. Downloads in the same window show
// in the status bar and play the completion sound, a download onto an
// existing file asks (Resume, Overwrite, Skip, Abort), and a download
// halted goes on at the end of its partial file, one cancelled in the File
// Transfers window (opened from the status bar) loses its partial file.
#include <QApplication>
#include <QDir>
#include <QStandardItemModel>
#include <QFile>
#include <QTextBlock>
#include <QTimer>
#include <QtTest>

#include "channelfilestore.h"
#include "files/filelinks.h"
#include "files/filetransfertreeview.h"
#include "files/filetransferview.h"
#include "files/transferresumedialog.h"
#include "files/transferthread.h"
#include "files/transferthreadmanager.h"
#include "files/uifiletransfer.h"
#include "files/unfinishedtransfer.h"
#include "foundation/filehelpers.h"
#include "mainwindowsession.h"
#include "program/install.h"
#include "shell/statustransferdisplay.h"

using namespace mainwindowsession;
using vmx::loopback::ChannelFileStore;
using vmx::loopback::FileTransferKnobs;

namespace {

constexpr uint64 kParent = 2;

std::string pattern(size_t size, int seed) {
    std::string s(size, '\0');
    for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 131 + seed * 7 + i / 977) & 0xFF);
    return s;
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The question about stored transfers is answered Yes; every other one is
// cancelled as the session's prompts do.
class AnsweringPrompts : public RecordingPrompts {
public:
    void showQuestion(QWidget* parent, const SvPromptRequest& request, std::function<void(int)> answered) override {
        if (request.key != QStringLiteral("unfinishedTransfers")) {
            RecordingPrompts::showQuestion(parent, request, std::move(answered));
            return;
        }
        keys << request.key;
        titles << request.title;
        if (answered) answered(0);
    }
    QStringList titles;
};

}  // namespace

class TestTransfersMainWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void loginOffersStoredTransfersAndResumes();
    void fileLinkClickedInTheChatTabDownloads();
    void downloadShowsInTheStatusBarAndPlaysTheSound();
    void existingLocalFileAsks_data();
    void existingLocalFileAsks();
    void haltResumeAndCancelFromTheTransfersWindow();
    void quitAsksAndSaveKeepsTheRunningDownload();
    void cleanupTestCase();

private:
    QList<vmx::loopback::ServerCommand> commands(const std::string& name) const {
        QList<vmx::loopback::ServerCommand> out;
        for (const auto& c : m_session.commands(m_sessionIndex, name)) out << c;
        return out;
    }
    bool waitCommand(const std::string& name, int n) const {
        return QTest::qWaitFor([&] { return commands(name).size() >= n; }, kWaitMs);
    }
    QString serverKey() const { return m_serverKey; }
    // A download of `name` from the channel into `folder`, queued as the
    // browser does.
    TransferThread* download(const QString& name, qint64 size, const QString& folder) {
        auto* item = new TransferItem;
        item->source = name;
        item->targetFolder = folder;
        item->size = size;
        return TransferThreadManager::instance()->addTransferThread(m_view->getServerConnectionHandlerID(), kParent,
                                                                    {item}, QString());
    }

    Session m_session;
    std::shared_ptr<AnsweringPrompts> m_prompts = std::make_shared<AnsweringPrompts>();
    std::shared_ptr<ChannelFileStore> m_store = std::make_shared<ChannelFileStore>();
    QTemporaryDir m_downloads;
    QPointer<ServerView> m_view;
    QString m_serverKey;
    size_t m_sessionIndex = 0;
    QList<int> m_quitAsked;
    int m_quitAnswer = 1;
    // The stored download of the first test.
    std::string m_storedContent = pattern(400000, 3);
    QString m_storedLocal;
    qsizetype m_storedPartial = 98765;
};

void TestTransfersMainWindow::initTestCase() {
    m_session.prompts = m_prompts;
    QVERIFY(m_session.install());
    program::installFiles();
    program::installFileTransfers();
    MainWindowSeams::current().askQuitWithTransfers = [this](QWidget*, int active) {
        m_quitAsked << active;
        return m_quitAnswer;
    };
    QVERIFY(m_downloads.isValid());

    QVERIFY(m_session.makeWindow());
    QStringList identities;
    storeIdentities({{QStringLiteral("Carol"), QStringLiteral("Carol")}, {QStringLiteral("Dave"), QStringLiteral("Dave")}},
                    &identities);
    vmx::loopback::ServerConfig config = m_session.serverConfig();
    config.fileStore = m_store;
    m_store->makeFolder(kParent, "/docs");
    m_store->put(kParent, "/docs/report.bin", m_storedContent, 1700000000);
    m_session.startServer(config);
}

void TestTransfersMainWindow::loginOffersStoredTransfersAndResumes() {
    // The first login finds nothing stored and is not asked.
    QPointer<ServerView> first = m_session.connectTab(QStringLiteral("Carol"), QStringLiteral("Carol"));
    QVERIFY(first);
    m_serverKey = TransferThreadManager::serverKeyOf(first->getServerConnectionHandlerID());
    QVERIFY(!m_serverKey.isEmpty());
    QVERIFY(m_prompts->keys.isEmpty());

    // Stored at an earlier quit: one download with its partial file on disk.
    QVERIFY(QDir(m_downloads.path()).mkpath(QStringLiteral("kept")));
    m_storedLocal = m_downloads.path() + QStringLiteral("/kept/report.bin");
    QVERIFY(writeFile(m_storedLocal, QByteArray::fromStdString(m_storedContent).left(m_storedPartial)));
    UnfinishedTransfer stored;
    stored.channelID = kParent;
    stored.targetFolder = m_downloads.path() + QStringLiteral("/kept/");
    stored.source = QStringLiteral("/docs/report.bin");
    stored.state = 1;
    UnfinishedTransferTable table;
    table.add(m_serverKey, {stored});
    // Another server's entries stay in the file.
    UnfinishedTransfer other = stored;
    other.source = QStringLiteral("/elsewhere.bin");
    table.add(fileNameToBase64(QStringLiteral("someOtherServer=")), {other});
    QVERIFY(unfinishedTransfersFilePath().startsWith(m_session.config.path()));
    QVERIFY(table.writeFile(unfinishedTransfersFilePath()));

    // The next login to the server is asked.
    m_view = m_session.connectTab(QStringLiteral("Dave"), QStringLiteral("Dave"));
    QVERIFY(m_view);
    QCOMPARE(TransferThreadManager::serverKeyOf(m_view->getServerConnectionHandlerID()), m_serverKey);
    const auto session = m_session.sessionOf(m_view);
    QVERIFY(session);
    m_sessionIndex = *session;
    QTRY_VERIFY_WITH_TIMEOUT(m_prompts->keys.contains(QStringLiteral("unfinishedTransfers")), kWaitMs);
    QCOMPARE(m_prompts->titles, QStringList{QStringLiteral("Found 1 unfinished filetransfer(s)")});
    QVERIFY(waitCommand("ftinitdownload", 1));
    const vmx::loopback::ServerCommand init = commands("ftinitdownload").first();
    QCOMPARE(init.get("name").value_or(""), std::string("/docs/report.bin"));
    QCOMPARE(init.get("cid").value_or(""), std::to_string(kParent));
    QCOMPARE(init.get("seekpos").value_or(""), std::to_string(m_storedPartial));
    QTRY_COMPARE_WITH_TIMEOUT(readAll(m_storedLocal), QByteArray::fromStdString(m_storedContent), kWaitMs);
    // This server's entries left the file; the other server's stayed.
    UnfinishedTransferTable left;
    QVERIFY(left.readFile(unfinishedTransfersFilePath()));
    QCOMPARE(left.countEntries(serverKey()), 0);
    QCOMPARE(left.lists.size(), 1);
    QCOMPARE(left.lists.first().entries.first().source, QStringLiteral("/elsewhere.bin"));
    TransferThreadManager* manager = TransferThreadManager::instance();
    QTRY_COMPARE_WITH_TIMEOUT(manager->getActiveTransferCount(2), 0, kWaitMs);
    for (TransferThread* batch : manager->getTransferThreads()) QVERIFY(!batch->hasFailed());
}

// A file link in the channel's chat tab, clicked with the mouse, downloads
// the file into "DownloadDir" through the program's own composition.
void TestTransfersMainWindow::fileLinkClickedInTheChatTabDownloads() {
    QVERIFY(m_view);
    const std::string content = pattern(250000, 9);
    m_store->put(kParent, "/docs/linked.bin", content, 1700000000);
    const QString downloads = m_downloads.path() + QStringLiteral("/links");
    QVERIFY(QDir().mkpath(downloads));
    SettingsDatabase::instance()->setValue(QStringLiteral("FileTransfer"), QStringLiteral("DownloadDir"), downloads);
    m_session.tabs()->setCurrentWidget(m_view);
    auto* chat = dynamic_cast<ChatWindowAdapter*>(MainWindowSeams::current().chatTabs.get());
    QVERIFY(chat);
    ChatTab* tab = chat->widget()->getChannelTab(m_view->getServerConnectionHandlerID());
    QVERIFY(tab);
    chat->widget()->setCurrentWidget(tab);
    const QString link = filelinks::makeLink(m_view->host(), m_view->port(), m_view->getServerUniqueIdentifier(), kParent,
                                             QStringLiteral("/docs"), QStringLiteral("linked.bin"), false,
                                             content.size(), 1700000000);
    tab->appendHtml(QStringLiteral("<a href=\"%1\">linked.bin</a>").arg((QStringLiteral("vmxfile://") + link).toHtmlEscaped()));
    QTRY_VERIFY_WITH_TIMEOUT(tab->isVisible(), kWaitMs);
    // Where the link's text is drawn, once the tab has shown its new line.
    QRect where;
    const auto findLink = [&] {
        for (QTextBlock b = tab->document()->begin(); b.isValid(); b = b.next())
            for (auto it = b.begin(); !it.atEnd(); ++it)
                if (it.fragment().charFormat().anchorHref().startsWith(QLatin1String("vmxfile://"))) {
                    QTextCursor c(tab->document());
                    c.setPosition(it.fragment().position() + 1);
                    tab->setTextCursor(c);
                    tab->ensureCursorVisible();
                    where = tab->cursorRect(c);
                    return true;
                }
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(findLink(), kWaitMs);
    QVERIFY(!where.isNull());
    QTest::mouseClick(tab->viewport(), Qt::LeftButton, {}, where.center() + QPoint(2, 0));
    const QString local = downloads + QStringLiteral("/linked.bin");
    QTRY_COMPARE_WITH_TIMEOUT(readAll(local), QByteArray::fromStdString(content), kWaitMs);
    TransferThreadManager* manager = TransferThreadManager::instance();
    QTRY_COMPARE_WITH_TIMEOUT(manager->getActiveTransferCount(2), 0, kWaitMs);
}

// A 5 MiB download: the status bar shows it while it runs and goes away
// when it ends, the completion sound is played once, the bytes match.
void TestTransfersMainWindow::downloadShowsInTheStatusBarAndPlaysTheSound() {
    QVERIFY(m_view);
    const std::string content = pattern(5 * 1024 * 1024, 6);
    m_store->put(kParent, "/five.bin", content, 1700000000);
    FileTransferKnobs knobs;
    knobs.throttleBytesPerSecond = 2 * 1024 * 1024;
    m_store->setKnobs(knobs);
    const QString folder = m_downloads.path() + QStringLiteral("/five");
    QVERIFY(QDir().mkpath(folder));
    auto* display = m_session.window->findChild<StatusTransferDisplay*>();
    QVERIFY(display);
    const uint64 handler = m_view->getServerConnectionHandlerID();
    const qsizetype playedBefore = m_session.notifications->played.count(std::make_pair(handler, 0xA002));
    TransferThread* batch = download(QStringLiteral("/five.bin"), qint64(content.size()), folder);
    QVERIFY(batch);
    bool shownRunning = false;
    QVERIFY(QTest::qWaitFor(
        [&] {
            if (!display->isHidden() && display->text().contains(QLatin1String("download"))) shownRunning = true;
            return batch->isReadyToRemove() && batch->isFinished();
        },
        kWaitMs));
    m_store->setKnobs({});
    QVERIFY2(shownRunning, qPrintable(display->text()));
    QVERIFY(batch->hasStatus(TransferThread::Finished));
    QCOMPARE(readAll(folder + QStringLiteral("/five.bin")), QByteArray::fromStdString(content));
    QTRY_VERIFY_WITH_TIMEOUT(display->isHidden(), kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(m_session.notifications->played.count(std::make_pair(handler, 0xA002)), playedBefore + 1,
                              kWaitMs);
}

void TestTransfersMainWindow::existingLocalFileAsks_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("requested");
    QTest::addColumn<QByteArray>("expected");  // the local file afterwards; empty when deleted
    const QByteArray full = QByteArray::fromStdString(pattern(300000, 7));
    QTest::newRow("resume") << int(TransferResumeDialog::RESUME) << true << full;
    QTest::newRow("overwrite") << int(TransferResumeDialog::OVERWRITE) << true << full;
    QTest::newRow("skip") << int(TransferResumeDialog::SKIP) << false << full.left(1000);
    QTest::newRow("abort") << 0 << false << full.left(1000);
}

// A download onto a file that is there asks; each answer does what it says
// at the server and on disk.
void TestTransfersMainWindow::existingLocalFileAsks() {
    QFETCH(int, answer);
    QFETCH(bool, requested);
    QFETCH(QByteArray, expected);
    QVERIFY(m_view);
    const std::string content = pattern(300000, 7);
    m_store->put(kParent, "/asked.bin", content, 1700000000);
    const QString folder = m_downloads.path() + QStringLiteral("/asked");
    QVERIFY(QDir().mkpath(folder));
    const QString local = folder + QStringLiteral("/asked.bin");
    QFile::remove(local);
    QVERIFY(writeFile(local, QByteArray::fromStdString(content).left(1000)));
    QStringList questions;
    TransferResumeDialog::setRunner([&](TransferResumeDialog* d) {
        questions << d->message();
        return answer;
    });
    const int before = int(commands("ftinitdownload").size());
    TransferThread* batch = download(QStringLiteral("/asked.bin"), qint64(content.size()), folder);
    QVERIFY(batch);
    const bool done = QTest::qWaitFor([batch] { return batch->isReadyToRemove() && batch->isFinished(); }, kWaitMs);
    TransferResumeDialog::setRunner({});
    QVERIFY(done);
    QCOMPARE(questions.size(), 1);
    QVERIFY(questions.first().contains(QStringLiteral("<strong>asked.bin</strong>")));
    const QList<vmx::loopback::ServerCommand> inits = commands("ftinitdownload");
    QCOMPARE(inits.size() > before, requested);
    if (answer == TransferResumeDialog::RESUME) QCOMPARE(inits.last().get("seekpos").value_or(""), std::string("1000"));
    if (answer == TransferResumeDialog::OVERWRITE) QCOMPARE(inits.last().get("seekpos").value_or(""), std::string("0"));
    QCOMPARE(readAll(local), expected);
    if (answer == 0) QVERIFY(batch->hasStatus(TransferThread::Aborted));
    if (answer == TransferResumeDialog::SKIP) QVERIFY(batch->hasStatus(TransferThread::Skipped));
    if (requested) QVERIFY(batch->hasStatus(TransferThread::Finished));
}

// Halt stops the download at the server and keeps its partial file; going
// on asks the server for the rest from the partial file's end. Cancel in
// the File Transfers window, opened by a click on the status bar, deletes
// the partial file.
void TestTransfersMainWindow::haltResumeAndCancelFromTheTransfersWindow() {
    QVERIFY(m_view);
    const std::string content = pattern(3 * 1024 * 1024, 8);
    m_store->put(kParent, "/halted.bin", content, 1700000000);
    m_store->put(kParent, "/cancelled.bin", content, 1700000000);
    FileTransferKnobs knobs;
    knobs.throttleBytesPerSecond = 512 * 1024;
    m_store->setKnobs(knobs);
    const QString folder = m_downloads.path() + QStringLiteral("/halt");
    QVERIFY(QDir().mkpath(folder));
    const QString local = folder + QStringLiteral("/halted.bin");
    const auto partialSize = [](const QString& path) {
        for (const QString& p : {path + QStringLiteral(".vmxpart"), path})
            if (QFileInfo::exists(p)) return QFileInfo(p).size();
        return qint64(-1);
    };

    TransferThread* batch = download(QStringLiteral("/halted.bin"), qint64(content.size()), folder);
    QVERIFY(batch);
    QTRY_VERIFY_WITH_TIMEOUT(batch->getTransferredBytes() > 100000, kWaitMs);
    const int stops = int(commands("ftstop").size());
    batch->toggleHalt();
    QVERIFY(waitCommand("ftstop", stops + 1));
    QTRY_VERIFY_WITH_TIMEOUT(batch->hasStatus(TransferThread::Halted), kWaitMs);
    // Going on needs the server's answer to the stop.
    const auto haltAnswered = [batch] {
        for (UIFileTransfer* r : UIFileTransferManager::instance()->getTransfers())
            if (r->getUuid() == batch->getUuid() && r->m_halted) return true;
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(haltAnswered(), kWaitMs);
    const qint64 partial = partialSize(local);
    QVERIFY2(partial > 0 && partial < qint64(content.size()), qPrintable(QString::number(partial)));
    const int inits = int(commands("ftinitdownload").size());
    m_store->setKnobs({});
    batch->toggleHalt();
    QVERIFY(waitCommand("ftinitdownload", inits + 1));
    QCOMPARE(commands("ftinitdownload").last().get("seekpos").value_or(""), std::to_string(partial));
    QVERIFY(QTest::qWaitFor([batch] { return batch->isReadyToRemove() && batch->isFinished(); }, kWaitMs));
    QVERIFY(batch->hasStatus(TransferThread::Finished));
    QCOMPARE(readAll(local), QByteArray::fromStdString(content));

    // Halt and at once go on, before the server has answered the stop: the
    // download still goes on from its partial file's end.
    m_store->setKnobs(knobs);
    const QString quick = folder + QStringLiteral("/quick.bin");
    m_store->put(kParent, "/quick.bin", content, 1700000000);
    TransferThread* third = download(QStringLiteral("/quick.bin"), qint64(content.size()), folder);
    QVERIFY(third);
    QTRY_VERIFY_WITH_TIMEOUT(third->getTransferredBytes() > 100000, kWaitMs);
    const int quickInits = int(commands("ftinitdownload").size());
    third->toggleHalt();
    third->toggleHalt();
    QVERIFY(!third->isHalted());
    m_store->setKnobs({});
    QVERIFY(waitCommand("ftinitdownload", quickInits + 1));
    QVERIFY(commands("ftinitdownload").last().get("seekpos").value_or("0") != "0");
    QVERIFY(QTest::qWaitFor([third] { return third->isReadyToRemove() && third->isFinished(); }, kWaitMs));
    QVERIFY(third->hasStatus(TransferThread::Finished));
    QCOMPARE(readAll(quick), QByteArray::fromStdString(content));

    m_store->setKnobs(knobs);
    const QString cancelled = folder + QStringLiteral("/cancelled.bin");
    TransferThread* second = download(QStringLiteral("/cancelled.bin"), qint64(content.size()), folder);
    QVERIFY(second);
    QTRY_VERIFY_WITH_TIMEOUT(second->getTransferredBytes() > 50000, kWaitMs);
    auto* display = m_session.window->findChild<StatusTransferDisplay*>();
    QVERIFY(display);
    QTRY_VERIFY_WITH_TIMEOUT(!display->isHidden(), kWaitMs);
    QTest::mouseClick(display, Qt::LeftButton);
    FileTransferView* window = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* v = qobject_cast<FileTransferView*>(w); v && v->isVisible()) window = v;
            return window != nullptr;
        }(),
        kWaitMs);
    QStandardItemModel* model = window->treeView()->itemModel();
    int row = -1;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (int r = 0; r < model->rowCount(); ++r)
                if (model->item(r, 0)->data(FileTransferTreeView::BatchUuidRole).toString() == second->getUuid()) row = r;
            return row >= 0;
        }(),
        kWaitMs);
    window->treeView()->stopTransferRow(row, true);
    QVERIFY(QTest::qWaitFor([second] { return second->isReadyToRemove() && second->isFinished(); }, kWaitMs));
    m_store->setKnobs({});
    QVERIFY(second->hasStatus(TransferThread::Cancelled));
    QTRY_COMPARE_WITH_TIMEOUT(partialSize(cancelled), qint64(-1), kWaitMs);
    window->close();
}

void TestTransfersMainWindow::quitAsksAndSaveKeepsTheRunningDownload() {
    QVERIFY(m_view);
    const std::string content = pattern(3 * 1024 * 1024, 4);
    m_store->put(kParent, "/big.bin", content, 1700000000);
    FileTransferKnobs knobs;
    knobs.throttleBytesPerSecond = 256 * 1024;
    m_store->setKnobs(knobs);
    const QString local = m_downloads.path() + QStringLiteral("/big.bin");
    auto* item = new TransferItem;
    item->source = QStringLiteral("/big.bin");
    item->targetFolder = m_downloads.path();
    item->size = static_cast<qint64>(content.size());
    TransferThread* batch = TransferThreadManager::instance()->addTransferThread(
        m_view->getServerConnectionHandlerID(), kParent, {item}, QString());
    QVERIFY(batch);
    QTRY_VERIFY_WITH_TIMEOUT(batch->getTransferredBytes() > 50000, kWaitMs);

    // No: the window stays, the download goes on, nothing is stored.
    m_quitAnswer = 1;
    const int stops = int(commands("ftstop").size());
    m_session.window->quit();
    QCOMPARE(m_quitAsked, QList<int>{1});
    QVERIFY(!m_session.window->hasClosed());
    QVERIFY(m_view->getConnectStatus() == STATUS_CONNECTION_ESTABLISHED);
    QVERIFY(!batch->isCancelled());
    const quint64 before = batch->getTransferredBytes();
    QTRY_VERIFY_WITH_TIMEOUT(batch->getTransferredBytes() > before, kWaitMs);

    // A second download finds its file on disk and asks; the user quits
    // while that question is open. The quit closes the question without
    // an answer, so its batch waits (its partial file stays) for Save.
    const QByteArray clashStart = QByteArray::fromStdString(pattern(300000, 5)).left(1000);
    m_store->put(kParent, "/clash.bin", pattern(300000, 5), 1700000000);
    const QString clash = m_downloads.path() + QStringLiteral("/clash.bin");
    QVERIFY(writeFile(clash, clashStart));
    bool questionClosedByQuit = false;
    QPointer<MainWindow> window = m_session.window;
    TransferResumeDialog::setRunner([&, window](TransferResumeDialog* d) {
        QTimer::singleShot(0, window, [window] { window->quit(); });
        const int result = d->exec();
        questionClosedByQuit = d->closedByQuit();
        return result;
    });
    m_quitAnswer = 2;
    auto* clashItem = new TransferItem;
    clashItem->source = QStringLiteral("/clash.bin");
    clashItem->targetFolder = m_downloads.path();
    clashItem->size = 300000;
    TransferThread* clashBatch = TransferThreadManager::instance()->addTransferThread(
        m_view->getServerConnectionHandlerID(), kParent, {clashItem}, QString());
    QVERIFY(clashBatch);
    QTRY_COMPARE_WITH_TIMEOUT(m_quitAsked.size(), 2, kWaitMs);
    TransferResumeDialog::setRunner({});
    QCOMPARE(m_quitAsked, (QList<int>{1, 2}));
    QTRY_VERIFY_WITH_TIMEOUT(questionClosedByQuit, kWaitMs);

    // Save stored both under this server, in the order they were made.
    UnfinishedTransferTable saved;
    QVERIFY(saved.readFile(unfinishedTransfersFilePath()));
    const QList<UnfinishedTransferList> lists = saved.listsOf(serverKey());
    QCOMPARE(lists.size(), 2);
    QCOMPARE(lists.at(0).entries.size(), 1);
    const UnfinishedTransfer& entry = lists.at(0).entries.first();
    QCOMPARE(entry.channelID, kParent);
    QCOMPARE(entry.source, QStringLiteral("/big.bin"));
    QCOMPARE(entry.targetFolder, m_downloads.path() + QStringLiteral("/"));
    QVERIFY(!entry.upload);
    // Accepted by the server: the restore resumes it.
    QCOMPARE(entry.state, qint32(TransferItem::Accepted));
    QCOMPARE(lists.at(1).entries.size(), 1);
    QCOMPARE(lists.at(1).entries.first().source, QStringLiteral("/clash.bin"));
    // The other server's entries are still there.
    QCOMPARE(saved.lists.size(), 3);
    QVERIFY(clashBatch->isCancelled());
    QVERIFY(batch->isCancelled());
    QVERIFY(waitCommand("ftstop", stops + 1));
    QTRY_VERIFY_WITH_TIMEOUT(m_session.window.isNull() || m_session.window->hasClosed(), kWaitMs);
    // Where a resumed download finds it: under the file's own name.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(local), kWaitMs);
    const qint64 partial = QFileInfo(local).size();
    QVERIFY2(partial > 0 && partial < qint64(content.size()), qPrintable(QString::number(partial)));
    QCOMPARE(readAll(local), QByteArray::fromStdString(content).left(partial));
    // The question closed by the quit deleted nothing.
    QCOMPARE(readAll(clash), clashStart);
    // The disconnects of the quit asked nothing more.
    QCOMPARE(m_quitAsked.size(), 2);
}

void TestTransfersMainWindow::cleanupTestCase() {
    MainWindowSeams::current().askQuitWithTransfers = {};
    delete m_session.window.data();
    if (m_session.server) m_session.server->stop();
}

int main(int argc, char** argv) {
    VMXApplication app(argc, argv);
    TestTransfersMainWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_transfersmainwindow.moc"
