// Transfers that really run: batches started from a channel's file browser
// on a real server view, logged in to the loopback server through the real
// library, with the File Transfers window following them. The library's
// transfer ends reach the records as the main window's status handler
// hands them on (the same status rules, the same seam).
#include <QPointer>
#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QUuid>
#include <QStandardItemModel>
#include <QLabel>
#include <QtTest>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vmxclient/vmxclient_filetransfer.h>

#include "bridgetestserver.h"
#include "channelfilestore.h"
#include "filebrowsertestsupport.h"
#include "files/filebrowser.h"
#include "files/filebrowserproxymodel.h"
#include "files/filebrowserseam.h"
#include "files/filelinks.h"
#include "files/filebrowserprompts.h"
#include "bridge/ecbdata.h"
#include "foundation/uilog.h"
#include "foundation/channelpasswordcache.h"
#include "files/filetransferservices.h"
#include "files/filetransfertreeview.h"
#include "files/filetransferview.h"
#include "ui_filetransferview.h"
#include "files/transferresumedialog.h"
#include "files/transferthread.h"
#include "files/transferthreadmanager.h"
#include "files/uifiletransfer.h"
#include "files/uifiletransferrecord.h"
#include "files/unfinishedtransfer.h"
#include "liveviewfixture.h"
#include "shell/statusevents.h"
#include "tree/treemodel.h"

using namespace liveview;
using vmx::loopback::ChannelFileStore;
using vmx::loopback::FileTransferKnobs;

namespace {

constexpr uint64 kLocked = kOther;
const std::string kLockedPassword = "open sesame";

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

// The server answered the halt of the transfer of that file: its record
// waits to be resumed.
bool haltAnswered(const QString& fileName) {
    for (UIFileTransfer* r : UIFileTransferManager::instance()->getTransfers())
        if (r->m_fileName == fileName && r->m_halted) return true;
    return false;
}

// What the main window does with the library's status of a transfer.
class StatusRelay {
public:
    StatusRelay(std::shared_ptr<TransfersSeam> transfers, std::function<ServerView*()> view)
        : m_transfers(std::move(transfers)), m_view(std::move(view)) {
        bridgetest::setTransferStatusDetailHook(
            [this](anyID id, unsigned int status, const QString& msg, uint64 size, uint64 sc) {
                QMetaObject::invokeMethod(qApp, [this, id, status, msg, size, sc] { handle(id, status, msg, size, sc); },
                                          Qt::QueuedConnection);
            });
    }
    ~StatusRelay() { bridgetest::setTransferStatusDetailHook({}); }
    QList<unsigned int> statuses;
    QList<anyID> completed;

private:
    void handle(anyID id, unsigned int status, const QString& msg, uint64 size, uint64 sc) {
        statuses << status;
        if (status == kTransferComplete) completed << id;
        FileTransferStatusEvent ev;
        int sender = 0;
        if (vmxclient_isTransferSender(id, &sender) != 0) return;
        char* name = nullptr;
        if (vmxclient_getTransferFileName(id, &name) != 0) return;
        ev.fileName = QString::fromUtf8(name ? name : "");
        vmxclient_freeMemory(name);
        ev.status = status;
        ev.statusMessage = msg;
        ev.handlerID = sc;
        ev.sender = sender != 0;
        TransfersSeam::Record record;
        ev.hasRecord = m_transfers->findTransfer(id, &record);
        ev.recordQueued = record.queued;
        if (ev.hasRecord) m_transfers->storeStatus(id, status);
        ServerView* view = m_view();
        ev.hasTab = view != nullptr;
        const FileTransferStatusOutcome out = StatusEvents::fileTransferStatus(ev, [] { return false; });
        if (out.clearStoppedAndQueued) m_transfers->clearStoppedAndQueued(id);
        if (out.setDone) m_transfers->setDone(id, out.errorText);
        if (out.setStopped) m_transfers->setStopped(id);
        if (out.uploadFinished && view)
            view->onUploadFinished(record.serverConnectionHandlerID, record.channelID, id, ev.fileName, record.path);
        if (out.fileExists && view) {
            if (beforeFileExists) beforeFileExists();
            view->onFileTransferFileExists(id, size, sc);
        }
    }

public:
    // Runs when an upload is refused because the server holds the file,
    // before the tab hands the refusal on.
    std::function<void()> beforeFileExists;

private:
    std::shared_ptr<TransfersSeam> m_transfers;
    std::function<ServerView*()> m_view;
};

// Opens the FIFO for writing once `ms` have passed without release(): a
// reader blocked in its open then gets its end of file, so a row that would
// hang fails instead. Without a reader the open fails at once and nothing
// happens.
class FifoWatchdog {
public:
    FifoWatchdog(const QString& fifo, int ms) : m_path(fifo.toLocal8Bit()) {
        m_thread = std::thread([this, ms] {
            std::unique_lock lock(m_mutex);
            if (m_changed.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_released; })) return;
            m_fired = true;
            lock.unlock();
            const int fd = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
        });
    }
    ~FifoWatchdog() {
        release();
        m_thread.join();
    }
    void release() {
        std::lock_guard lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }
    bool fired() {
        std::lock_guard lock(m_mutex);
        return m_fired;
    }

private:
    QByteArray m_path;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_released = false;
    bool m_fired = false;
    std::thread m_thread;
};

// The batches' pauses: the first one (the pause at the start of a run,
// before the run has looked at any flag) holds its thread until release();
// every later one (a round that starts nothing) is short and counted.
class RunStartGate {
public:
    void pause() {
        {
            std::unique_lock lock(m_mutex);
            if (!m_passed) {
                m_holding = true;
                m_changed.wait(lock, [this] { return m_released; });
                m_passed = true;
                return;
            }
        }
        ++m_laterPauses;
        QThread::msleep(5);
    }
    bool holding() {
        std::lock_guard lock(m_mutex);
        return m_holding;
    }
    void release() {
        std::lock_guard lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }
    int laterPauses() const { return m_laterPauses; }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_holding = false;
    bool m_released = false;
    bool m_passed = false;
    std::atomic<int> m_laterPauses{0};
};

// The first run of a batch held at its start pause (the run's sleep hook)
// for as long as the test needs. At the end the run is let go and ended,
// and the hook goes only once no run can call it.
class HeldRunStart {
public:
    HeldRunStart() { TransferThread::setSleep([gate = m_gate](int) { gate->pause(); }); }
    ~HeldRunStart() {
        m_gate->release();
        if (batch) {
            batch->setAborted();
            (void)QTest::qWaitFor([&] { return batch.isNull() || batch->isFinished(); }, kLiveWaitMs);
            if (stopAtEnd && batch) batch->stopTransfers(true);
        }
        TransferThread::setSleep({});
    }
    RunStartGate& gate() { return *m_gate; }

    QPointer<TransferThread> batch;
    // Stopped at the end, so that the window's clean-up takes a batch the
    // test left with files queued.
    bool stopAtEnd = false;

private:
    std::shared_ptr<RunStartGate> m_gate = std::make_shared<RunStartGate>();
};

// The server view's transfer calls with a hook at the end of each listing
// of a folder walk, before the walk asks for the next folder.
class HookedTransfers : public ServerViewTransfers {
public:
    std::function<void(const QString& path)> listFinished;
    void onRecursiveFileListFinished(uint64 h, uint64 channelID, const QString& path, QWidget* parent) override {
        if (listFinished) listFinished(path);
        ServerViewTransfers::onRecursiveFileListFinished(h, channelID, path, parent);
    }
};

}  // namespace

class TestFileTransferLive : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void downloadFromTheBrowserShowsInTheWindow();
    void downloadNotSizedYetShowsRunning();
    void existingLocalFileAsks_data();
    void existingLocalFileAsks();
    void haltResumeAndCancel();
    void speedLineEmptyWhileOnlyHaltedRemain();
    void haltOrCancelBeforeTheRunBeganStays_data();
    void haltOrCancelBeforeTheRunBeganStays();
    void abortBeforeTheRunBeganStartsNothing();
    void uploadAndRefusedUploadAnswered();
    void refusedUploadsWithoutTheirBrowserEndTheBatch_data();
    void refusedUploadsWithoutTheirBrowserEndTheBatch();
    void folderUploadCreatesFoldersFirst();
    void passwordAskedAndRetried();
    void passwordRetryKeepsOverwrite();
    void passwordRetryLeavesOtherTransfersAlone();
    void twoSlotsNeverMoreThanTwoConnections();
    void smallFilesNeedNoTick_data();
    void smallFilesNeedNoTick();
    void speedLimitSetInTheWindow();
    void disconnectStopsTheBatches();
    void restoredDownloadResumesThePartialFile();
    void restoredOverwriteNeverAppendsToTheOldFile_data();
    void restoredOverwriteNeverAppendsToTheOldFile();
    void haltedOverwriteResumesItsOwnBytes();
    void overwriteSavedBeforeTheFirstByte();
    void folderDownloadWithAFolderRemovedBetweenListings();
    void fileLinkDownloadsIntoTheDownloadFolder();
    void fileLinksThatAreRefused_data();
    void fileLinksThatAreRefused();
    void fileLinkEdgeCases();
    void fileLinkWhoseTabGoesWhileAskedStartsNothing();
    void fifoSourcesAreNeverOpened_data();
    void fifoSourcesAreNeverOpened();
    void dataConnectionCutEndsWithAnError_data();
    void dataConnectionCutEndsWithAnError();
    // Last: the server leaves a request of this connection unanswered.
    void folderCreationNeverAnswered();

private:
    FileBrowser* open(uint64 channelID);
    void select(FileBrowser* b, const QStringList& names);
    int rowOf(const QString& uuid) const;
    QString stateOf(const QString& uuid) const;
    int progressOf(const QString& uuid) const;
    // The only batch made since the last call.
    TransferThread* newBatch();
    bool waitDone(TransferThread* batch, int ms = 60000);
    // A slow download of `name` over an older local file of `oldSize`
    // bytes, Overwrite answered, running with some bytes in; the local
    // path in `local`.
    TransferThread* startOverwriteDownload(const char* name, const std::string& content, int oldSize, int oldSeed,
                                           QString* local);

    std::unique_ptr<TempSettings> m_settings;
    std::unique_ptr<QTemporaryDir> m_downloads;
    std::unique_ptr<QTemporaryDir> m_uploads;
    std::unique_ptr<LiveView> m_lv;
    std::shared_ptr<ChannelFileStore> m_store;
    std::shared_ptr<MainWindowTransfers> m_windowTransfers;
    std::shared_ptr<HookedTransfers> m_hooked;
    std::unique_ptr<StatusRelay> m_relay;
    std::unique_ptr<FileTransferView> m_window;
    // Guarded: a batch made later can get the address of one deleted
    // before, and must not pass for the old one.
    QList<QPointer<TransferThread>> m_seen;
    // Answers of the existing-file question, in order.
    QList<int> m_answers;
    int m_passwordResult = 1;
    // Runs while the existing-file question is open.
    std::function<void()> m_duringQuestion;
    int m_passwordAsked = 0;
    QStringList m_questions;
};

void TestFileTransferLive::initTestCase() {
    Process::get();
    m_settings = std::make_unique<TempSettings>();
    m_downloads = std::make_unique<QTemporaryDir>();
    m_uploads = std::make_unique<QTemporaryDir>();
    SettingsDatabase* db = SettingsDatabase::instance();
    db->setValue(QStringLiteral("FileTransfer"), QStringLiteral("DownloadDir"), m_downloads->path());
    // The window is made by the test; no tray in this process.
    db->setValue(QStringLiteral("FileTransfer"), QStringLiteral("ShowFileTransfersOnStart"), false);
    m_store = std::make_shared<ChannelFileStore>();
    m_lv = std::make_unique<LiveView>();
    m_lv->config.fileStore = m_store;
    m_lv->config.channels[3].password = kLockedPassword;
    ServerViewSeams::current().fileBrowser = std::make_shared<FileBrowserSeam>();
    m_hooked = std::make_shared<HookedTransfers>();
    ServerViewSeams::current().fileTransfer = m_hooked;
    TransferManagerSeam::install(std::make_shared<TransferManagerService>());
    m_windowTransfers = std::make_shared<MainWindowTransfers>();
    m_relay = std::make_unique<StatusRelay>(m_windowTransfers, [this] { return m_lv ? m_lv->view : nullptr; });
    TransferResumeDialog::setRunner([this](TransferResumeDialog* d) {
        m_questions << d->message();
        if (m_duringQuestion) std::exchange(m_duringQuestion, {})();
        return m_answers.isEmpty() ? 0 : m_answers.takeFirst();
    });
    UIFileTransferManager::setPasswordPrompt([this](uint64, uint64, const QString&, QString* password) {
        ++m_passwordAsked;
        *password = QString::fromStdString(kLockedPassword);
        return m_passwordResult;
    });
    FileTransferTreeView::setAskRemove([](QWidget*, const QString&, const QString&) { return true; });
    QVERIFY(m_lv->connect());
    m_window = std::make_unique<FileTransferView>();
}

void TestFileTransferLive::cleanupTestCase() {
    m_window.reset();
    for (uint64 id : {kDefault, kParent, kChild, kLocked})
        if (QObject* b = m_lv->view->browserOf(id)) delete b;
    m_lv.reset();
    m_relay.reset();
    delete TransferThreadManager::instance();
    UIFileTransferManager::destroyInstance();
    TransferManagerSeam::install(nullptr);
    TransferResumeDialog::setRunner({});
    UIFileTransferManager::setPasswordPrompt({});
    FileTransferTreeView::setAskRemove({});
}

void TestFileTransferLive::init() {
    m_answers.clear();
    m_questions.clear();
    m_store->setKnobs({});
    TransferThreadManager::instance()->setSimultaneousDownloads(2);
    TransferThreadManager::instance()->setSimultaneousUploads(2);
    TransferThreadManager::instance()->setDownloadSpeedLimit(0);
    TransferThreadManager::instance()->setUploadSpeedLimit(0);
}

void TestFileTransferLive::cleanup() {
    // Every test leaves its batches done; the window's clean-up takes them.
    m_window->treeView()->onCleanup();
    QTRY_VERIFY_WITH_TIMEOUT(TransferThreadManager::instance()->getTransferThreads().isEmpty(), kLiveWaitMs);
}

FileBrowser* TestFileTransferLive::open(uint64 channelID) {
    if (auto* existing = qobject_cast<FileBrowser*>(m_lv->view->browserOf(channelID))) {
        // Listed again so that files put since show.
        existing->refresh(true);
        (void)QTest::qWaitFor([&] { return !existing->isRefreshing(); }, kLiveWaitMs);
        return existing;
    }
    QSignalSpy finished(m_lv->view, &ServerView::filebrowserListFinished);
    m_lv->view->onFileBrowserRequest(m_lv->view->treeModel()->getChannelItem(channelID));
    const bool ended = QTest::qWaitFor(
        [&] {
            for (const QList<QVariant>& args : finished)
                if (args.at(1).toULongLong() == channelID) return true;
            return false;
        }, kLiveWaitMs);
    if (!ended) return nullptr;
    return qobject_cast<FileBrowser*>(m_lv->view->browserOf(channelID));
}

void TestFileTransferLive::select(FileBrowser* b, const QStringList& names) {
    // The listing that shows them may still be on its way.
    (void)QTest::qWaitFor(
        [&] {
            int found = 0;
            for (int r = 0; r < b->proxyModel()->rowCount(); ++r)
                if (names.contains(b->proxyModel()->index(r, 0).data().toString())) ++found;
            return found == names.size();
        }, kLiveWaitMs);
    QItemSelectionModel* s = b->fileListView->selectionModel();
    s->clearSelection();
    for (int r = 0; r < b->proxyModel()->rowCount(); ++r) {
        const QModelIndex index = b->proxyModel()->index(r, 0);
        if (names.contains(index.data().toString())) s->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

int TestFileTransferLive::rowOf(const QString& uuid) const {
    QStandardItemModel* model = m_window->treeView()->itemModel();
    for (int r = 0; r < model->rowCount(); ++r)
        if (model->item(r, 0)->data(FileTransferTreeView::BatchUuidRole).toString() == uuid) return r;
    return -1;
}

QString TestFileTransferLive::stateOf(const QString& uuid) const {
    const int r = rowOf(uuid);
    return r < 0 ? QString()
                 : m_window->treeView()->itemModel()->item(r, 0)->data(FileTransferTreeView::StatusTextRole).toString();
}

int TestFileTransferLive::progressOf(const QString& uuid) const {
    const int r = rowOf(uuid);
    return r < 0 ? -2 : m_window->treeView()->itemModel()->item(r, 0)->data(FileTransferTreeView::ProgressRole).toInt();
}

TransferThread* TestFileTransferLive::newBatch() {
    TransferThread* found = nullptr;
    for (TransferThread* t : TransferThreadManager::instance()->getTransferThreads()) {
        if (m_seen.contains(t)) continue;
        m_seen << t;
        found = t;
    }
    return found;
}

bool TestFileTransferLive::waitDone(TransferThread* batch, int ms) {
    return QTest::qWaitFor([batch] { return batch->isReadyToRemove() && batch->isFinished(); }, ms);
}

TransferThread* TestFileTransferLive::startOverwriteDownload(const char* name, const std::string& content, int oldSize,
                                                             int oldSeed, QString* local) {
    m_store->put(kParent, name, content, 1700000000);
    *local = m_downloads->path() + QString::fromLatin1(name);
    QFile::remove(*local);
    QFile::remove(*local + QStringLiteral(".vmxpart"));
    if (!writeFile(*local, QByteArray::fromStdString(pattern(oldSize, oldSeed)))) return nullptr;
    FileTransferKnobs knobs;
    knobs.throttleBytesPerSecond = 256 * 1024;
    m_store->setKnobs(knobs);
    m_answers << int(TransferResumeDialog::OVERWRITE);
    // Queued as the browser does, without depending on the folder an
    // earlier test left the browser in.
    auto* item = new TransferItem;
    item->source = QString::fromLatin1(name);
    item->targetFolder = m_downloads->path();
    item->size = static_cast<qint64>(content.size());
    TransferThread* batch =
        TransferThreadManager::instance()->addTransferThread(m_lv->handler(), kParent, {item}, QString());
    if (batch == nullptr) return nullptr;
    m_seen << batch;
    if (!QTest::qWaitFor([&] { return m_questions.size() == 1; }, kLiveWaitMs)) return nullptr;
    if (!QTest::qWaitFor([&] { return batch->getTransferredBytes() > 100000; }, kLiveWaitMs)) return nullptr;
    return batch;
}

void TestFileTransferLive::downloadFromTheBrowserShowsInTheWindow() {
    const std::string content = pattern(5 * 1024 * 1024, 1);
    m_store->put(kParent, "/big.bin", content, 1700000000);
    // Slow enough for the window to see it running.
    FileTransferKnobs knobs;
    knobs.throttleBytesPerSecond = 2 * 1024 * 1024;
    m_store->setKnobs(knobs);
    m_lv->seams.notifications->clear();
    FileBrowser* b = open(kParent);
    QVERIFY(b);
    select(b, {QStringLiteral("big.bin")});
    b->onDownload();
    TransferThread* batch = newBatch();
    QVERIFY(batch);
    QVERIFY(rowOf(batch->getUuid()) >= 0);
    QCOMPARE(batch->getPath(), m_downloads->path() + QStringLiteral("/big.bin"));
    bool sawRunning = false;
    QVERIFY(QTest::qWaitFor(
        [&] {
            const int p = progressOf(batch->getUuid());
            if (stateOf(batch->getUuid()) == QStringLiteral("downloading") && p >= 0 && p < 100) sawRunning = true;
            return stateOf(batch->getUuid()) == QStringLiteral("finished");
        },
        90000));
    QVERIFY(sawRunning);
    QVERIFY(waitDone(batch));
    QCOMPARE(readAll(m_downloads->path() + QStringLiteral("/big.bin")), QByteArray::fromStdString(content));
    QVERIFY(batch->hasStatus(TransferThread::Finished));
    QTRY_VERIFY_WITH_TIMEOUT(m_lv->seams.notifications->playedIds(m_lv->handler()).contains(0xA002), kLiveWaitMs);
    QCOMPARE(m_lv->seams.notifications->playedIds(m_lv->handler()).count(0xA002), 1);
    // The status counts went back to nothing.
    QCOMPARE(TransferThreadManager::instance()->getActiveTransferCount(UIFileTransfer::BOTH), 0);
}

void TestFileTransferLive::downloadNotSizedYetShowsRunning() {
    // The library learns a download's size from the server's answer. A tick
    // between the request and that answer reads the size as 0; the row must
    // still show the download running, not finished.
    const std::string content = pattern(300000, 5);
    m_store->put(kParent, "/late.bin", content, 1700000000);
    FileBrowser* b = open(kParent);
    QVERIFY(b);
    select(b, {QStringLiteral("late.bin")});
    UIFileTransferManager* manager = UIFileTransferManager::instance();
    manager->setPolling(false);
    vmx::loopback::Faults late;
    late.toClient[vmx::loopback::wire::kCommand].delayMs = 4000;
    m_lv->server->setFaults(late);
    b->onDownload();
    TransferThread* batch = newBatch();
    QVERIFY(batch);
    UIFileTransfer* record = nullptr;
    QVERIFY(QTest::qWaitFor(
        [&] {
            for (UIFileTransfer* r : manager->getTransfers())
                if (r->getUuid() == batch->getUuid() && r->m_transferID != 0) record = r;
            return record != nullptr;
        },
        kLiveWaitMs));
    manager->pollTransfers();
    m_lv->server->setFaults(vmx::loopback::Faults{});
    manager->setPolling(true);
    // The tick's own read of the size: a record keeps the size it had while
    // the library's reads 0.
    QCOMPARE(record->m_size, uint64(0));
    QCOMPARE(stateOf(batch->getUuid()), QStringLiteral("downloading"));
    QVERIFY(progressOf(batch->getUuid()) < 100);
    QVERIFY(waitDone(batch));
    QTRY_COMPARE_WITH_TIMEOUT(stateOf(batch->getUuid()), QStringLiteral("finished"), kLiveWaitMs);
    QCOMPARE(readAll(m_downloads->path() + QStringLiteral("/late.bin")), QByteArray::fromStdString(content));
}

void TestFileTransferLive::existingLocalFileAsks_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("requested");
    QTest::addColumn<QByteArray>("expected");  // local file afterwards; "gone" when deleted
    const QByteArray full = QByteArray::fromStdString(pattern(300000, 2));
    QTest::newRow("resume") << int(TransferResumeDialog::RESUME) << true << full;
    QTest::newRow("overwrite") << int(TransferResumeDialog::OVERWRITE) << true << full;
    QTest::newRow("skip") << int(TransferResumeDialog::SKIP) << false << full.left(1000);
    QTest::newRow("abort") << 0 << false << full.left(1000);
}

void TestFileTransferLive::existingLocalFileAsks() {
    QFETCH(int, answer);
    QFETCH(bool, requested);
    QFETCH(QByteArray, expected);
    const std::string content = pattern(300000, 2);
    m_store->put(kParent, "/clash.bin", content, 1700000000);
    const QString local = m_downloads->path() + QStringLiteral("/clash.bin");
    QFile::remove(local);
    QVERIFY(writeFile(local, QByteArray::fromStdString(content).left(1000)));
    const int before = m_lv->commands("ftinitdownload").size();
    m_answers << answer;
    FileBrowser* b = open(kParent);
    QVERIFY(b);
    select(b, {QStringLiteral("clash.bin")});
    b->onDownload();
    TransferThread* batch = newBatch();
    QVERIFY(batch);
    QTRY_COMPARE_WITH_TIMEOUT(m_questions.size(), 1, kLiveWaitMs);
    QVERIFY(m_questions.first().contains(QStringLiteral("<strong>clash.bin</strong>")));
    QVERIFY(m_questions.first().contains(QStringLiteral("resume or overwrite")));
    QVERIFY(waitDone(batch));
    QTest::qWait(300);
    const QList<vmx::loopback::ServerCommand> inits = m_lv->commands("ftinitdownload");
    QCOMPARE(inits.size() > before, requested);
    if (answer == TransferResumeDialog::RESUME) QCOMPARE(inits.last().get("seekpos").value_or(""), std::string("1000"));
    if (answer == TransferResumeDialog::OVERWRITE) QCOMPARE(inits.last().get("seekpos").value_or(""), std::string("0"));
    QCOMPARE(readAll(local), expected);
    if (answer == 0) QVERIFY(batch->hasStatus(TransferThread::Aborted));
    if (answer == TransferResumeDialog::SKIP) QVERIFY(batch->hasStatus(TransferThread::Skipped));
}

void TestFileTransferLive::haltResumeAndCancel() {
    const std::string content = pattern(3 * 1024 * 1024, 3);
    m_store->put(kParent, "/slow.bin", content, 1700000000);
    FileTransferKnobs knobs;
    knobs.throttleBytesPerSecond = 512 * 1024;
    m_store->setKnobs(knobs);
    const QString local = m_downloads->path() + QStringLiteral("/slow.bin");
    QFile::remove(local);
    FileBrowser* b = open(kParent);
    QVERIFY(b);
    select(b, {QStringLiteral("slow.bin")});
    b->onDownload();
    TransferThread* batch = newBatch();
    QVERIFY(batch);
    QTRY_VERIFY_WITH_TIMEOUT(batch->getTransferredBytes() > 100000, kLiveWaitMs);
    const int stops = m_lv->commands("ftstop").size();
    const qsizetype statuses = m_relay->statuses.size();
    batch->toggleHalt();
    QVERIFY(m_lv->waitCommand("ftstop", stops + 1));
    QTRY_VERIFY_WITH_TIMEOUT(batch->hasStatus(TransferThread::Halted), kLiveWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(stateOf(batch->getUuid()), QStringLiteral("halted"), kLiveWaitMs);
    // The partial file stays while halted; resuming continues at its end.
    // The batch shows halted at once, but the library's transfer writes on
    // until the server's stop reaches it: its size is read once the library
    // reported the stop (the file is closed then) and the server answered
    // the halt (the record waits to be resumed).
    QTRY_VERIFY_WITH_TIMEOUT(m_relay->statuses.size() > statuses, kLiveWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(haltAnswered(QStringLiteral("/slow.bin")), kLiveWaitMs);
    // Halted, the part keeps its partial name: under the final one it would
    // pass for the whole file.
    QVERIFY(!QFileInfo::exists(local));
    const qint64 partial = QFileInfo(local + QStringLiteral(".vmxpart")).size();
    QVERIFY(partial > 0 && partial < static_cast<qint64>(content.size()));
    const int inits = m_lv->commands("ftinitdownload").size();
    m_store->setKnobs({});
    batch->toggleHalt();
    const auto resumed = m_lv->waitCommand("ftinitdownload", inits + 1);
    QVERIFY(resumed);
    QCOMPARE(resumed->get("seekpos").value_or(""), std::to_string(partial));
    QVERIFY(waitDone(batch));
    QCOMPARE(readAll(local), QByteArray::fromStdString(content));
    QVERIFY(!QFileInfo::exists(local + QStringLiteral(".vmxpart")));

    // Cancel deletes the partial file.
    m_store->put(kParent, "/cancel.bin", content, 1700000000);
    m_store->setKnobs(knobs);
    const QString cancelled = m_downloads->path() + QStringLiteral("/cancel.bin");
    QFile::remove(cancelled);
    open(kParent);
    select(b, {QStringLiteral("cancel.bin")});
    b->onDownload();
    TransferThread* second = newBatch();
    QVERIFY(second);
    QTRY_VERIFY_WITH_TIMEOUT(second->getTransferredBytes() > 50000, kLiveWaitMs);
    m_window->treeView()->stopTransferRow(rowOf(second->getUuid()), true);
    QVERIFY(second->isReadyToRemove());
    QTRY_COMPARE_WITH_TIMEOUT(stateOf(second->getUuid()), QStringLiteral("cancelled"), kLiveWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(cancelled) && !QFileInfo::exists(cancelled + ".vmxpart"), kLiveWaitMs);
    QVERIFY(waitDone(second));
}

// The File Transfers window's speed line shows the running download. A
// halted batch whose second file still waits is unfinished but moves
// nothing: the line goes while only it remains.
void TestFileTransferLive::speedLineEmptyWhileOnlyHaltedRemain() {
    const std::string first = pattern(3 * 1024 * 1024, 12);
    const std::string second = pattern(200000, 13);
    m_store->put(kParent, "/halted1.bin", first, 1700000000);
    m_store->put(kParent, "/halted2.bin", second, 1700000000);
    FileTransferKnobs knobs;
    knobs.throttleBytesPerSecond = 256 * 1024;
    m_store->setKnobs(knobs);
    const auto unthrottle = qScopeGuard([this] { m_store->setKnobs({}); });
    for (const char* name : {"/halted1.bin", "/halted2.bin"}) QFile::remove(m_downloads->path() + QLatin1String(name));
    // One download at a time: the second file waits in the batch.
    TransferThreadManager* manager = TransferThreadManager::instance();
    const int downloadSlots = manager->getSimultaneousDownloads();
    manager->setSimultaneousDownloads(1);
    const auto restoreSlots = qScopeGuard([manager, downloadSlots] { manager->setSimultaneousDownloads(downloadSlots); });
    m_window->show();
    const auto hide = qScopeGuard([this] { m_window->hide(); });
    QLabel* speed = m_window->ui()->speedLabel;
    QList<TransferItem*> items;
    for (const auto& [name, content] : {std::pair{"/halted1.bin", &first}, std::pair{"/halted2.bin", &second}}) {
        auto* item = new TransferItem;
        item->source = QLatin1String(name);
        item->targetFolder = m_downloads->path();
        item->size = static_cast<qint64>(content->size());
        items << item;
    }
    TransferThread* batch =
        TransferThreadManager::instance()->addTransferThread(m_lv->handler(), kParent, items, QString());
    QVERIFY(batch);
    m_seen << batch;
    // Running, and shown in the line.
    QTRY_VERIFY_WITH_TIMEOUT(batch->getTransferredBytes() > 100000, kLiveWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(speed->isVisible() && speed->text().startsWith(QStringLiteral("Down: ")), kLiveWaitMs);

    batch->toggleHalt();
    QTRY_VERIFY_WITH_TIMEOUT(batch->hasStatus(TransferThread::Halted), kLiveWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!speed->isVisible(), kLiveWaitMs);
    QVERIFY(batch->isHalted());
    QVERIFY(manager->getActiveTransferCount(UIFileTransfer::BOTH) > 0);

    m_store->setKnobs({});
    batch->toggleHalt();
    QVERIFY(waitDone(batch));
    QCOMPARE(readAll(m_downloads->path() + QStringLiteral("/halted1.bin")), QByteArray::fromStdString(first));
    QCOMPARE(readAll(m_downloads->path() + QStringLiteral("/halted2.bin")), QByteArray::fromStdString(second));
}

// A batch halted or cancelled in the window before its run began (at 0
// bytes): the run keeps the halt or the stop. Nothing is asked of the
// server; the halted batch goes on when resumed, the cancelled one is over.
// Save at the quit aborts every unfinished batch and stores what it holds
// for the next login; so does the program's end (without storing). A batch
// whose run still pauses at its start then starts nothing: its run ends
// with the file still queued. Forgotten at the end of the pause, the abort
// let the batch start the very download just stored for the next login,
// and the end of the program waited for the run.
void TestFileTransferLive::abortBeforeTheRunBeganStartsNothing() {
    m_store->put(kParent, "/aborted.bin", pattern(400000, 15), 1700000000);
    const QString local = m_downloads->path() + QStringLiteral("/aborted.bin");
    QFile::remove(local);
    const int inits = m_lv->commands("ftinitdownload").size();
    const QString stored = unfinishedTransfersFilePath();
    const bool hadStored = QFileInfo::exists(stored);
    const QByteArray storedBefore = hadStored ? readAll(stored) : QByteArray();
    const auto restoreStored = qScopeGuard([&] {
        // What this test stored is for no later login.
        QFile::remove(stored);
        if (hadStored) {
            QFile f(stored);
            if (f.open(QIODevice::WriteOnly)) f.write(storedBefore);
        }
    });
    // As the quit after Save does, the batch is stopped at the end.
    HeldRunStart held;
    held.stopAtEnd = true;
    QPointer<TransferThread>& batch = held.batch;
    auto* item = new TransferItem;
    item->source = QStringLiteral("/aborted.bin");
    item->targetFolder = m_downloads->path();
    item->size = 400000;
    batch = TransferThreadManager::instance()->addTransferThread(m_lv->handler(), kParent, {item}, QString());
    QVERIFY(batch);
    m_seen << batch.data();
    QTRY_VERIFY_WITH_TIMEOUT(held.gate().holding(), kLiveWaitMs);
    TransferThreadManager::instance()->saveUnfinishedTransfers(m_lv->handler());
    held.gate().release();
    QTRY_VERIFY_WITH_TIMEOUT(batch->isFinished(), kLiveWaitMs);
    QCOMPARE(batch->queuedItemCount(), 1);
    QCOMPARE(batch->startedItemCount(), 0);
    QCOMPARE(m_lv->commands("ftinitdownload").size(), inits);
    QVERIFY(!QFileInfo::exists(local) && !QFileInfo::exists(local + QStringLiteral(".vmxpart")));
    UnfinishedTransferTable table;
    QVERIFY(table.readFile(stored));
    bool storedForNextLogin = false;
    for (const UnfinishedTransferList& list : table.listsOf(TransferThreadManager::serverKeyOf(m_lv->handler())))
        for (const UnfinishedTransfer& e : list.entries)
            if (e.source == QStringLiteral("/aborted.bin")) storedForNextLogin = true;
    QVERIFY(storedForNextLogin);
}

void TestFileTransferLive::haltOrCancelBeforeTheRunBeganStays_data() {
    QTest::addColumn<bool>("cancel");
    QTest::newRow("halt") << false;
    QTest::newRow("cancel") << true;
}

void TestFileTransferLive::haltOrCancelBeforeTheRunBeganStays() {
    QFETCH(bool, cancel);
    const std::string content = pattern(400000, 14);
    m_store->put(kParent, "/early.bin", content, 1700000000);
    const QString local = m_downloads->path() + QStringLiteral("/early.bin");
    QFile::remove(local);
    QFile::remove(local + QStringLiteral(".vmxpart"));
    const int inits = m_lv->commands("ftinitdownload").size();
    HeldRunStart held;
    RunStartGate* gate = &held.gate();
    QPointer<TransferThread>& batch = held.batch;
    auto early = [&] {
        auto* item = new TransferItem;
        item->source = QStringLiteral("/early.bin");
        item->targetFolder = m_downloads->path();
        item->size = static_cast<qint64>(content.size());
        return item;
    };
    batch = TransferThreadManager::instance()->addTransferThread(m_lv->handler(), kParent, {early()}, QString());
    QVERIFY(batch);
    m_seen << batch.data();
    QTRY_VERIFY_WITH_TIMEOUT(gate->holding(), kLiveWaitMs);
    QVERIFY(rowOf(batch->getUuid()) >= 0);
    m_window->treeView()->stopTransferRow(rowOf(batch->getUuid()), cancel);
    const QString shown = cancel ? QStringLiteral("cancelled") : QStringLiteral("halted");
    QTRY_COMPARE_WITH_TIMEOUT(stateOf(batch->getUuid()), shown, kLiveWaitMs);
    gate->release();

    // Past its start the run idles while halted (a round that starts
    // nothing pauses) and ends at once when stopped. Had it forgotten the
    // halt or the stop, its first round would have started the file and
    // ended the run.
    QVERIFY(QTest::qWaitFor([&] { return batch->isFinished() || gate->laterPauses() >= 3; }, kLiveWaitMs));
    QCOMPARE(batch->queuedItemCount(), 1);
    QCOMPARE(batch->startedItemCount(), 0);
    QCOMPARE(stateOf(batch->getUuid()), shown);
    QCOMPARE(m_lv->commands("ftinitdownload").size(), inits);
    for (UIFileTransfer* r : UIFileTransferManager::instance()->getTransfers()) QVERIFY(r->getUuid() != batch->getUuid());
    if (cancel) {
        QVERIFY(batch->isFinished());
        QVERIFY(batch->isCancelled());
        QVERIFY(batch->hasStatus(TransferThread::Cancelled));
        QVERIFY(batch->isReadyToRemove());
        QVERIFY(!QFileInfo::exists(local) && !QFileInfo::exists(local + QStringLiteral(".vmxpart")));
        // Files given to the stopped batch afterwards (as a folder's listing
        // is handed to its batch) start a new run, which keeps the stop too.
        QCOMPARE(TransferThreadManager::instance()->addTransferThread(m_lv->handler(), kParent, {early()},
                                                                      batch->getUuid()),
                 batch.data());
        QTRY_VERIFY_WITH_TIMEOUT(batch->isFinished(), kLiveWaitMs);
        QCOMPARE(batch->queuedItemCount(), 1);
        QCOMPARE(batch->startedItemCount(), 0);
        QVERIFY(batch->isCancelled());
        QVERIFY(batch->hasStatus(TransferThread::Cancelled));
        QVERIFY(batch->isReadyToRemove());
        QCOMPARE(stateOf(batch->getUuid()), shown);
        QCOMPARE(m_lv->commands("ftinitdownload").size(), inits);
        QVERIFY(!QFileInfo::exists(local) && !QFileInfo::exists(local + QStringLiteral(".vmxpart")));
        return;
    }
    QVERIFY(batch->isRunning());
    QVERIFY(batch->isHalted());
    QVERIFY(batch->hasStatus(TransferThread::Halted));
    QVERIFY(!batch->isReadyToRemove());

    // Resumed as the window's Resume does: the file is fetched whole.
    m_window->treeView()->retryTransferRow(rowOf(batch->getUuid()), true);
    QVERIFY(!batch->isHalted());
    QVERIFY(waitDone(batch));
    QTRY_COMPARE_WITH_TIMEOUT(stateOf(batch->getUuid()), QStringLiteral("finished"), kLiveWaitMs);
    QCOMPARE(readAll(local), QByteArray::fromStdString(content));
    QCOMPARE(m_lv->commands("ftinitdownload").size(), inits + 1);
}

void TestFileTransferLive::uploadAndRefusedUploadAnswered() {
    const QByteArray first = QByteArray::fromStdString(pattern(200000, 4));
    const QString local = m_uploads->path() + QStringLiteral("/up.bin");
    QVERIFY(writeFile(local, first));
    FileBrowser* b = open(kParent);
    QVERIFY(b);
    auto upload = [&] {
        auto* item = new TransferItem;
        item->source = local;
        item->targetFolder = QStringLiteral("/");
        item->size = QFileInfo(local).size();
        item->upload = true;
        return TransferThreadManager::instance()->addTransferThread(m_lv->handler(), kParent, {item}, QString());
    };
    TransferThread* batch = upload();
    QVERIFY(batch);
    m_seen << batch;
    QVERIFY(waitDone(batch));
    QTRY_VERIFY_WITH_TIMEOUT(m_store->content(kParent, "/up.bin") == first.toStdString(), kLiveWaitMs);
    QVERIFY(batch->hasStatus(TransferThread::Finished));
    QVERIFY(!batch->hasFailed());

    // The server holds it now: the second upload is refused and asked about.
    const QByteArray second = QByteArray::fromStdString(pattern(250000, 5));
    QVERIFY(writeFile(local, second));
    m_answers << int(TransferResumeDialog::OVERWRITE);
    TransferThread* again = upload();
    QVERIFY(again);
    m_seen << again;
    QTRY_COMPARE_WITH_TIMEOUT(m_questions.size(), 1, kLiveWaitMs);
    QVERIFY(m_questions.first().contains(QStringLiteral("<strong>up.bin</strong>")));
    QTRY_VERIFY_WITH_TIMEOUT(m_store->content(kParent, "/up.bin") == second.toStdString(), kLiveWaitMs);
    QVERIFY(waitDone(again));
    QVERIFY(!again->hasFailed());
    const auto inits = m_lv->commands("ftinitupload");
    QCOMPARE(inits.last().get("overwrite").value_or(""), std::string("1"));
}

// Uploads refused because the server holds the files, while the channel's
// browser is gone: before the refusals reach the tab (no question can be
// asked for either), or while the first one's question is open (the second
// one's pass finds no browser). Each file is skipped and the batch ends;
// none waits in it for good, holding its slot, and the server's files stay.
void TestFileTransferLive::refusedUploadsWithoutTheirBrowserEndTheBatch_data() {
    QTest::addColumn<bool>("closedDuringQuestion");
    QTest::newRow("browser closed before the refusals") << false;
    QTest::newRow("browser closed during the first question") << true;
}

void TestFileTransferLive::refusedUploadsWithoutTheirBrowserEndTheBatch() {
    QFETCH(bool, closedDuringQuestion);
    const QStringList names{QStringLiteral("held1.bin"), QStringLiteral("held2.bin")};
    QList<TransferItem*> items;
    for (int i = 0; i < names.size(); ++i) {
        const std::string remote = "/" + names.at(i).toStdString();
        m_store->put(kParent, remote, pattern(1000, 40 + i), 1700000000);
        const QString local = m_uploads->path() + QLatin1Char('/') + names.at(i);
        QVERIFY(writeFile(local, QByteArray::fromStdString(pattern(3000, 50 + i))));
        auto* item = new TransferItem;
        item->source = local;
        item->targetFolder = QStringLiteral("/");
        item->size = QFileInfo(local).size();
        item->upload = true;
        items << item;
    }
    QVERIFY(open(kParent) != nullptr);
    auto closeBrowser = [this] {
        if (QObject* b = m_lv->view->browserOf(kParent)) delete b;
    };
    if (closedDuringQuestion) {
        m_duringQuestion = closeBrowser;
        m_answers << int(TransferResumeDialog::SKIP);
    } else {
        m_relay->beforeFileExists = closeBrowser;
    }
    TransferThread* batch = TransferThreadManager::instance()->addTransferThread(m_lv->handler(), kParent, items, QString());
    QVERIFY(batch);
    m_seen << batch;
    // Ready to remove comes with the first skipped file already; done is
    // when neither file is waiting any more.
    const bool done = QTest::qWaitFor(
        [batch] {
            return batch->isReadyToRemove() && batch->isFinished() && batch->startedItemCount() == 0 &&
                   batch->queuedItemCount() == 0;
        },
        kLiveWaitMs);
    m_relay->beforeFileExists = {};
    m_duringQuestion = {};
    QVERIFY2(done, qPrintable(QStringLiteral("%1 started, %2 queued").arg(batch->startedItemCount()).arg(batch->queuedItemCount())));
    QVERIFY(batch->hasStatus(TransferThread::Skipped));
    QCOMPARE(TransferThreadManager::instance()->getRunningTransferCount(UIFileTransfer::BOTH), 0);
    QCOMPARE(m_questions.size(), closedDuringQuestion ? 1 : 0);
    for (int i = 0; i < names.size(); ++i)
        QVERIFY(m_store->content(kParent, "/" + names.at(i).toStdString()) == pattern(1000, 40 + i));
}

void TestFileTransferLive::folderUploadCreatesFoldersFirst() {
    QDir(m_uploads->path()).mkpath(QStringLiteral("tree/sub"));
    QVERIFY(writeFile(m_uploads->path() + QStringLiteral("/tree/a.txt"), "aaa"));
    QVERIFY(writeFile(m_uploads->path() + QStringLiteral("/tree/sub/b.txt"), "bbbb"));
    FileBrowser* b = open(kParent);
    QVERIFY(b);
    QList<TransferItem*> items;
    auto add = [&](const QString& source, const QString& target, qint64 size) {
        auto* item = new TransferItem;
        item->source = source;
        item->targetFolder = target;
        item->size = size;
        item->upload = true;
        items << item;
    };
    const QString base = m_uploads->path() + QStringLiteral("/tree/");
    add(base, QStringLiteral("/tree/"), 0);
    add(base + QStringLiteral("sub/"), QStringLiteral("/tree/sub/"), 0);
    add(base + QStringLiteral("a.txt"), QStringLiteral("/tree"), 3);
    add(base + QStringLiteral("sub/b.txt"), QStringLiteral("/tree/sub"), 4);
    TransferThread* batch = TransferThreadManager::instance()->addTransferThread(m_lv->handler(), kParent, items, QString());
    QVERIFY(batch);
    m_seen << batch;
    QVERIFY(batch->isQueue());
    QVERIFY(waitDone(batch));
    QTRY_VERIFY_WITH_TIMEOUT(m_store->content(kParent, "/tree/sub/b.txt") == std::string("bbbb"), kLiveWaitMs);
    QCOMPARE(m_store->content(kParent, "/tree/a.txt").value_or(""), std::string("aaa"));
    QVERIFY(m_store->hasFolder(kParent, "/tree"));
    QVERIFY(m_store->hasFolder(kParent, "/tree/sub"));
    // Folders before the files that go into them.
    std::vector<std::string> order;
    for (const auto& c : m_lv->server->commands(0))
        if (c.name == "ftcreatedir" || c.name == "ftinitupload")
            order.push_back(c.name + ":" + c.get("dirname").value_or(c.get("name").value_or("")));
    const auto pos = [&](const std::string& s) { return std::find(order.begin(), order.end(), s) - order.begin(); };
    QVERIFY(pos("ftcreatedir:/tree") < pos("ftinitupload:/tree/a.txt"));
    QVERIFY(pos("ftcreatedir:/tree/sub") < pos("ftinitupload:/tree/sub/b.txt"));
}

void TestFileTransferLive::passwordAskedAndRetried() {
    m_store->put(kLocked, "/secret.txt", "secret bytes", 1700000003);
    // No password is remembered: the download is refused first, the
    // password asked, and the same file requested again with it.
    if (ChannelPasswordCache* cache = ChannelPasswordCache::forServer(m_lv->handler())) cache->removePassword(kLocked);
    const QString local = m_downloads->path() + QStringLiteral("/secret.txt");
    QFile::remove(local);
    m_passwordAsked = 0;
    m_passwordResult = 1;
    const int inits = m_lv->commands("ftinitdownload").size();
    auto* item = new TransferItem;
    item->source = QStringLiteral("/secret.txt");
    item->targetFolder = m_downloads->path();
    item->size = 12;
    TransferThread* batch =
        TransferThreadManager::instance()->addTransferThread(m_lv->handler(), kLocked, {item}, QString());
    QVERIFY(batch);
    m_seen << batch;
    QTRY_COMPARE_WITH_TIMEOUT(m_passwordAsked, 1, kLiveWaitMs);
    const auto retry = m_lv->waitCommand("ftinitdownload", inits + 2);
    QVERIFY(retry);
    QVERIFY(!retry->get("cpw").value_or("").empty());
    QTRY_COMPARE_WITH_TIMEOUT(readAll(local), QByteArray("secret bytes"), kLiveWaitMs);
    QVERIFY(waitDone(batch));
    QVERIFY(!batch->hasFailed());
}

// A download answered with Overwrite and then refused for the channel
// password is asked for again as an Overwrite: resuming would append the
// server's file to the old one.
void TestFileTransferLive::passwordRetryKeepsOverwrite() {
    m_store->put(kLocked, "/replace.txt", "secret bytes", 1700000003);
    if (ChannelPasswordCache* cache = ChannelPasswordCache::forServer(m_lv->handler())) cache->removePassword(kLocked);
    const QString local = m_downloads->path() + QStringLiteral("/replace.txt");
    QFile::remove(local);
    QVERIFY(writeFile(local, "old"));
    m_passwordAsked = 0;
    m_passwordResult = 1;
    m_answers << int(TransferResumeDialog::OVERWRITE);
    const int inits = m_lv->commands("ftinitdownload").size();
    auto* item = new TransferItem;
    item->source = QStringLiteral("/replace.txt");
    item->targetFolder = m_downloads->path();
    item->size = 12;
    TransferThread* batch =
        TransferThreadManager::instance()->addTransferThread(m_lv->handler(), kLocked, {item}, QString());
    QVERIFY(batch);
    m_seen << batch;
    QTRY_COMPARE_WITH_TIMEOUT(m_questions.size(), 1, kLiveWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(m_passwordAsked, 1, kLiveWaitMs);
    const auto retry = m_lv->waitCommand("ftinitdownload", inits + 2);
    QVERIFY(retry);
    QVERIFY(!retry->get("cpw").value_or("").empty());
    QCOMPARE(retry->get("seekpos").value_or(""), std::string("0"));
    QVERIFY(waitDone(batch));
    QVERIFY(!batch->hasFailed());
    QCOMPARE(readAll(local), QByteArray("secret bytes"));
}

// The password retry touches only the refused downloads of its connection
// and channel: a failed transfer elsewhere keeps its error, and a transfer
// of the same channel that was not refused is neither skipped nor asked
// for again.
void TestFileTransferLive::passwordRetryLeavesOtherTransfersAlone() {
    m_store->put(kLocked, "/other-secret.txt", "secret bytes", 1700000003);
    if (ChannelPasswordCache* cache = ChannelPasswordCache::forServer(m_lv->handler())) cache->removePassword(kLocked);
    const QString local = m_downloads->path() + QStringLiteral("/other-secret.txt");
    QFile::remove(local);
    m_passwordAsked = 0;
    m_passwordResult = 1;
    UIFileTransferManager* records = UIFileTransferManager::instance();
    // Without a transfer ID the status poll leaves both as they are.
    UIFileTransfer* failed = records->addTransfer(0, kParent, m_lv->handler(), true, QStringLiteral("/f.bin"),
                                                  QUuid::createUuid().toString(), QStringLiteral("/"),
                                                  m_downloads->path());
    failed->m_status = 0x0803;
    failed->m_errorMessage = QStringLiteral("file not found");
    failed->m_finished = true;
    UIFileTransfer* running = records->addTransfer(0, kLocked, m_lv->handler(), true, QStringLiteral("/up.bin"),
                                                   QUuid::createUuid().toString(), QStringLiteral("/"),
                                                   m_downloads->path());
    QSignalSpy skipped(records, &UIFileTransferManager::transferSkipped);
    const int inits = m_lv->commands("ftinitdownload").size();
    const int uploads = m_lv->commands("ftinitupload").size();
    auto* item = new TransferItem;
    item->source = QStringLiteral("/other-secret.txt");
    item->targetFolder = m_downloads->path();
    item->size = 12;
    TransferThread* batch =
        TransferThreadManager::instance()->addTransferThread(m_lv->handler(), kLocked, {item}, QString());
    QVERIFY(batch);
    m_seen << batch;
    QTRY_COMPARE_WITH_TIMEOUT(m_passwordAsked, 1, kLiveWaitMs);
    QVERIFY(m_lv->waitCommand("ftinitdownload", inits + 2));
    QTRY_COMPARE_WITH_TIMEOUT(readAll(local), QByteArray("secret bytes"), kLiveWaitMs);
    QVERIFY(waitDone(batch));
    QVERIFY(records->getTransfers().contains(failed));
    QCOMPARE(failed->m_status, 0x0803u);
    QCOMPARE(failed->m_errorMessage, QStringLiteral("file not found"));
    QVERIFY(records->getTransfers().contains(running));
    QVERIFY(!running->m_finished);
    for (const QList<QVariant>& s : skipped) QVERIFY(s.at(1).toString() != QStringLiteral("/up.bin"));
    QCOMPARE(int(m_lv->commands("ftinitdownload").size()), inits + 2);
    QCOMPARE(int(m_lv->commands("ftinitupload").size()), uploads);
    records->removeTransfer(failed);
    records->removeTransfer(running);
}

void TestFileTransferLive::twoSlotsNeverMoreThanTwoConnections() {
    FileTransferKnobs knobs;
    knobs.throttleBytesPerSecond = 400 * 1024;
    m_store->setKnobs(knobs);
    const size_t peakBefore = m_store->endpoint().peakOpenConnections();
    QList<TransferItem*> items;
    for (int i = 0; i < 5; ++i) {
        const std::string name = "/slot" + std::to_string(i) + ".bin";
        m_store->put(kParent, name, pattern(200000, 10 + i), 1700000000);
        QFile::remove(m_downloads->path() + QString::fromStdString(name));
        auto* item = new TransferItem;
        item->source = QString::fromStdString(name);
        item->targetFolder = m_downloads->path();
        item->size = 200000;
        items << item;
    }
    // The peak so far may come from earlier rows with their own slots.
    QVERIFY(peakBefore <= 2);
    TransferThread* batch = TransferThreadManager::instance()->addTransferThread(m_lv->handler(), kParent, items, QString());
    QVERIFY(batch);
    m_seen << batch;
    QVERIFY(batch->isQueue());
    QVERIFY(waitDone(batch, 120000));
    for (int i = 0; i < 5; ++i)
        QCOMPARE(readAll(m_downloads->path() + QStringLiteral("/slot%1.bin").arg(i)),
                 QByteArray::fromStdString(pattern(200000, 10 + i)));
    QCOMPARE(m_store->endpoint().peakOpenConnections(), size_t(2));
}

// A finished file frees its slot when the library reports its end, not at
// the next 1000 ms tick: with the tick off, a batch of more small files
// than it has slots runs to its end (it waited for ticks that never came,
// and at one file per slot and tick many small files crawled). Only the
// tick tells that all transfers have finished, once.
namespace {

// The run's pause at its start passes; every later pause of the batch's
// rounds lasts until the end of the test.
class EndlessRoundPause {
public:
    EndlessRoundPause() { TransferThread::setSleep([gate = m_gate](int) { gate->pause(); }); }
    ~EndlessRoundPause() {
        m_gate->releaseAll();
        if (batch) (void)QTest::qWaitFor([&] { return batch.isNull() || batch->isFinished(); }, kLiveWaitMs);
        TransferThread::setSleep({});
    }
    QPointer<TransferThread> batch;

private:
    struct Gate {
        std::mutex mutex;
        std::condition_variable changed;
        bool firstPassed = false;
        bool all = false;
        void pause() {
            std::unique_lock lock(mutex);
            if (!firstPassed) {
                firstPassed = true;
                return;
            }
            changed.wait(lock, [this] { return all; });
        }
        void releaseAll() {
            std::lock_guard lock(mutex);
            all = true;
            changed.notify_all();
        }
    };
    std::shared_ptr<Gate> m_gate = std::make_shared<Gate>();
};

}  // namespace

void TestFileTransferLive::smallFilesNeedNoTick_data() {
    QTest::addColumn<bool>("upload");
    // A round whose slots are taken waits for a file to end, not for its
    // pause: with the pause endless the batch still gets through.
    QTest::addColumn<bool>("endlessPause");
    QTest::newRow("uploads") << true << false;
    QTest::newRow("downloads") << false << false;
    QTest::newRow("uploads, endless round pause") << true << true;
    QTest::newRow("downloads, endless round pause") << false << true;
}

void TestFileTransferLive::smallFilesNeedNoTick() {
    QFETCH(bool, upload);
    QFETCH(bool, endlessPause);
    std::optional<EndlessRoundPause> pause;
    if (endlessPause) pause.emplace();
    constexpr int kFiles = 7;  // more than twice the two slots
    const std::string prefix = std::string(upload ? "/smallup" : "/smalldown") + (endlessPause ? "e" : "");
    QList<TransferItem*> items;
    for (int i = 0; i < kFiles; ++i) {
        const std::string name = prefix + std::to_string(i) + ".bin";
        auto* item = new TransferItem;
        item->size = 10;
        item->upload = upload;
        if (upload) {
            item->source = m_uploads->path() + QString::fromStdString(name);
            QVERIFY(writeFile(item->source, QByteArray::fromStdString(pattern(10, 30 + i))));
            item->targetFolder = QStringLiteral("/");
        } else {
            m_store->put(kParent, name, pattern(10, 30 + i), 1700000000);
            QFile::remove(m_downloads->path() + QString::fromStdString(name));
            item->source = QString::fromStdString(name);
            item->targetFolder = m_downloads->path();
        }
        items << item;
    }
    UIFileTransferManager* manager = UIFileTransferManager::instance();
    manager->setPolling(false);
    const auto polling = qScopeGuard([manager] { manager->setPolling(true); });
    QSignalSpy allFinished(manager, &UIFileTransferManager::allTransfersFinished);
    TransferThread* batch = TransferThreadManager::instance()->addTransferThread(m_lv->handler(), kParent, items, QString());
    QVERIFY(batch);
    m_seen << batch;
    if (pause) pause->batch = batch;
    QVERIFY(waitDone(batch));
    QVERIFY(batch->hasStatus(TransferThread::Finished));
    QVERIFY(!batch->hasFailed());
    for (int i = 0; i < kFiles; ++i) {
        const std::string name = prefix + std::to_string(i) + ".bin";
        if (upload) {
            QTRY_VERIFY_WITH_TIMEOUT(m_store->content(kParent, name) == pattern(10, 30 + i), kLiveWaitMs);
        } else {
            QCOMPARE(readAll(m_downloads->path() + QString::fromStdString(name)),
                     QByteArray::fromStdString(pattern(10, 30 + i)));
        }
    }
    QVERIFY(manager->getTransfers().isEmpty());
    QCOMPARE(allFinished.size(), 0);
    manager->pollTransfers();
    QCOMPARE(allFinished.size(), 1);
    manager->pollTransfers();
    QCOMPARE(allFinished.size(), 1);
}

void TestFileTransferLive::speedLimitSetInTheWindow() {
    const std::string content = pattern(1024 * 1024, 7);
    m_store->put(kParent, "/limited.bin", content, 1700000000);
    const QString local = m_downloads->path() + QStringLiteral("/limited.bin");
    QFile::remove(local);
    Ui::FileTransferView* ui = m_window->ui();
    ui->downloadSpeedSpinBox->setValue(256);
    ui->downloadSpeedCheckBox->setChecked(true);
    QCOMPARE(TransferThreadManager::instance()->getDownloadSpeedLimit(), quint64(256));
    auto* item = new TransferItem;
    item->source = QStringLiteral("/limited.bin");
    item->targetFolder = m_downloads->path();
    item->size = static_cast<qint64>(content.size());
    TransferThread* batch =
        TransferThreadManager::instance()->addTransferThread(m_lv->handler(), kParent, {item}, QString());
    QVERIFY(batch);
    m_seen << batch;
    QVERIFY(waitDone(batch, 120000));
    ui->downloadSpeedCheckBox->setChecked(false);
    QCOMPARE(TransferThreadManager::instance()->getDownloadSpeedLimit(), quint64(0));
    QCOMPARE(readAll(local), QByteArray::fromStdString(content));
    // Counted where the bytes leave the server, against the library's own
    // run time of the transfer: at most the limit over that time plus one
    // 200 ms grant. An upper bound only.
    const auto downloads = m_store->downloads();
    QVERIFY(!downloads.empty());
    const vmx::loopback::FileTransferRecord rec = m_store->endpoint().record(downloads.back().key);
    QCOMPARE(rec.bytesSent, uint64_t(content.size()));
    QTRY_VERIFY_WITH_TIMEOUT(!m_relay->completed.isEmpty(), kLiveWaitMs);
    uint64 runMs = 0;
    QCOMPARE(vmxclient_getTransferRunTime(m_relay->completed.last(), &runMs), 0u);
    const double allowed = 256.0 * 1024.0 * (double(runMs) / 1000.0 + 0.2);
    QVERIFY2(double(rec.bytesSent) <= allowed, qPrintable(QStringLiteral("%1 bytes in %2 ms").arg(rec.bytesSent).arg(runMs)));
}

void TestFileTransferLive::disconnectStopsTheBatches() {
    const std::string content = pattern(2 * 1024 * 1024, 6);
    m_store->put(kParent, "/last.bin", content, 1700000000);
    FileTransferKnobs knobs;
    knobs.throttleBytesPerSecond = 256 * 1024;
    m_store->setKnobs(knobs);
    auto* item = new TransferItem;
    item->source = QStringLiteral("/last.bin");
    item->targetFolder = m_downloads->path();
    item->size = static_cast<qint64>(content.size());
    TransferThread* batch =
        TransferThreadManager::instance()->addTransferThread(m_lv->handler(), kParent, {item}, QString());
    QVERIFY(batch);
    m_seen << batch;
    QTRY_VERIFY_WITH_TIMEOUT(batch->getTransferredBytes() > 10000, kLiveWaitMs);
    const int stopsBefore = m_lv->commands("ftstop").size();
    TransferThreadManager::instance()->stopServerTransfers(m_lv->handler());
    QVERIFY(batch->isCancelled());
    QVERIFY(TransferThreadManager::instance()->isServerTransferInterrupted(m_lv->handler()));
    const auto stop = m_lv->waitCommand("ftstop", stopsBefore + 1);
    QVERIFY(stop);
    // Sent without an answer to wait for.
    QVERIFY(!stop->has("return_code"));
    QVERIFY(waitDone(batch));
}

// A download kept over a quit and restored after the login continues where
// the partial file on disk ends: the server is asked from that offset, the
// bytes are appended in the chosen folder, and the entry leaves the file.
void TestFileTransferLive::restoredDownloadResumesThePartialFile() {
    const std::string content = pattern(400000, 8);
    m_store->makeFolder(kParent, "/kept");
    m_store->put(kParent, "/kept/partial.bin", content, 1700000000);
    QDir(m_downloads->path()).mkpath(QStringLiteral("restored"));
    const QString folder = m_downloads->path() + QStringLiteral("/restored/");
    const QString local = folder + QStringLiteral("partial.bin");
    const qsizetype partial = 123457;
    QVERIFY(writeFile(local, QByteArray::fromStdString(content).left(partial)));

    UnfinishedTransfer stored;
    stored.channelID = kParent;
    stored.targetFolder = folder;
    stored.source = QStringLiteral("/kept/partial.bin");
    stored.state = 1;
    UnfinishedTransferTable table;
    table.add(TransferThreadManager::serverKeyOf(m_lv->handler()), {stored});
    QVERIFY(table.writeFile(unfinishedTransfersFilePath()));

    TransferThreadManager* manager = TransferThreadManager::instance();
    const int inits = m_lv->commands("ftinitdownload").size();
    QCOMPARE(manager->countUnfinishedTransfers(m_lv->handler()), 1);
    // Answered at once, before the listing asked for with the count is in.
    UnfinishedTransferTable answered;
    manager->restoreTransfers(m_lv->handler(), answered);
    const auto init = m_lv->waitCommand("ftinitdownload", inits + 1);
    QVERIFY(init);
    QCOMPARE(init->get("name").value_or(""), std::string("/kept/partial.bin"));
    QCOMPARE(init->get("seekpos").value_or(""), std::to_string(partial));
    TransferThread* batch = newBatch();
    QVERIFY(batch);
    QVERIFY(waitDone(batch));
    QVERIFY(!batch->hasFailed());
    QCOMPARE(readAll(local), QByteArray::fromStdString(content));
    QVERIFY(!QFileInfo::exists(unfinishedTransfersFilePath()));
    // Nothing landed below the working folder under the stored path.
    QVERIFY(!QFileInfo::exists(QDir::currentPath() + local));
}

void TestFileTransferLive::restoredOverwriteNeverAppendsToTheOldFile_data() {
    QTest::addColumn<bool>("oldFileRemoved");  // the user deleted the old file before the next login
    QTest::newRow("old file still there") << false;
    QTest::newRow("old file removed") << true;
}

// An Overwrite download grows under its partial name while the user's old
// file keeps the final one. Saved at a quit and restored, it must go on
// from its own bytes, not append the rest of the server's file to the old
// file and call that finished.
void TestFileTransferLive::restoredOverwriteNeverAppendsToTheOldFile() {
    QFETCH(bool, oldFileRemoved);
    const std::string content = pattern(1536 * 1024, 10);
    QString local;
    TransferThread* batch = startOverwriteDownload("/over.bin", content, 7000, 11, &local);
    QVERIFY(batch);
    const QString partialFile = local + QStringLiteral(".vmxpart");
    const QByteArray old = QByteArray::fromStdString(pattern(7000, 11));

    // Quit with Save: the batch goes to the file, then the connection's
    // transfers stop without deleting anything.
    TransferThreadManager* manager = TransferThreadManager::instance();
    manager->saveUnfinishedTransfers(m_lv->handler());
    QVERIFY(QFileInfo::exists(unfinishedTransfersFilePath()));
    const qsizetype statuses = m_relay->statuses.size();
    manager->stopServerTransfers(m_lv->handler());
    QVERIFY(waitDone(batch));
    // The library reports the stop once the file is closed and settled.
    QTRY_VERIFY_WITH_TIMEOUT(m_relay->statuses.size() > statuses, kLiveWaitMs);
    QVERIFY(QFileInfo(partialFile).size() > 0);
    QCOMPARE(readAll(local), old);
    const qint64 partial = QFileInfo(partialFile).size();
    QVERIFY(partial < qint64(content.size()));
    if (oldFileRemoved) QVERIFY(QFile::remove(local));

    m_store->setKnobs({});
    const int inits = m_lv->commands("ftinitdownload").size();
    QCOMPARE(manager->countUnfinishedTransfers(m_lv->handler()), 1);
    UnfinishedTransferTable answered;
    manager->restoreTransfers(m_lv->handler(), answered);
    const auto init = m_lv->waitCommand("ftinitdownload", inits + 1);
    QVERIFY(init);
    QCOMPARE(init->get("name").value_or(""), std::string("/over.bin"));
    // Continued from the download's own bytes.
    QCOMPARE(init->get("seekpos").value_or(""), std::to_string(partial));
    TransferThread* restored = newBatch();
    QVERIFY(restored);
    QVERIFY(waitDone(restored));
    QVERIFY(!restored->hasFailed());
    QCOMPARE(readAll(local), QByteArray::fromStdString(content));
    QVERIFY(!QFileInfo::exists(partialFile));
    QVERIFY(!QFileInfo::exists(unfinishedTransfersFilePath()));
    // No further question: the user had answered it before the quit.
    QCOMPARE(m_questions.size(), 1);
}

// Halted, an Overwrite download keeps its bytes under the partial name
// beside the old file; Resume goes on from them.
void TestFileTransferLive::haltedOverwriteResumesItsOwnBytes() {
    const std::string content = pattern(1536 * 1024, 12);
    QString local;
    TransferThread* batch = startOverwriteDownload("/halted.bin", content, 9000, 13, &local);
    QVERIFY(batch);
    const QString partialFile = local + QStringLiteral(".vmxpart");
    const QByteArray old = QByteArray::fromStdString(pattern(9000, 13));
    const int stops = m_lv->commands("ftstop").size();
    const qsizetype statuses = m_relay->statuses.size();
    batch->toggleHalt();
    QVERIFY(m_lv->waitCommand("ftstop", stops + 1));
    QTRY_VERIFY_WITH_TIMEOUT(batch->hasStatus(TransferThread::Halted), kLiveWaitMs);
    // The library reports the stop once the file is closed and settled.
    QTRY_VERIFY_WITH_TIMEOUT(m_relay->statuses.size() > statuses, kLiveWaitMs);
    QVERIFY(QFileInfo(partialFile).size() > 0);
    // Resume continues the records whose halt the server has answered.
    QTRY_VERIFY_WITH_TIMEOUT(haltAnswered(QStringLiteral("/halted.bin")), kLiveWaitMs);
    QCOMPARE(readAll(local), old);
    const qint64 partial = QFileInfo(partialFile).size();
    const int inits = m_lv->commands("ftinitdownload").size();
    m_store->setKnobs({});
    batch->toggleHalt();
    const auto resumed = m_lv->waitCommand("ftinitdownload", inits + 1);
    QVERIFY(resumed);
    QCOMPARE(resumed->get("seekpos").value_or(""), std::to_string(partial));
    QVERIFY(waitDone(batch));
    QVERIFY(!batch->hasFailed());
    QCOMPARE(readAll(local), QByteArray::fromStdString(content));
    QVERIFY(!QFileInfo::exists(partialFile));
}

void TestFileTransferLive::folderDownloadWithAFolderRemovedBetweenListings() {
    for (const char* f : {"/walk", "/walk/a", "/walk/b", "/walk/a/x"}) m_store->makeFolder(kParent, f, 1700000000);
    const std::string a1 = pattern(70000, 11), b1 = pattern(500, 12), x1 = pattern(90000, 13);
    m_store->put(kParent, "/walk/a/a1.bin", a1, 1700000000);
    m_store->put(kParent, "/walk/b/b1.bin", b1, 1700000000);
    m_store->put(kParent, "/walk/a/x/x1.bin", x1, 1700000000);
    m_store->put(kParent, "/walk/top.txt", "top", 1700000000);
    // The folder b goes while the walk lists /walk/a.
    m_hooked->listFinished = [this](const QString& path) {
        if (path == QLatin1String("/walk/a")) m_store->remove(kParent, "/walk/b");
    };
    const QString local = m_downloads->path() + QStringLiteral("/walk");
    QDir(local).removeRecursively();
    FileBrowser* b = open(kParent);
    QVERIFY(b);
    select(b, {QStringLiteral("walk")});
    b->onDownload();
    TransferThread* batch = newBatch();
    QVERIFY(batch);
    QVERIFY(QTest::qWaitFor([&] { return !UIFileTransferManager::instance()->hasRecursiveDownload(m_lv->handler()); }, kLiveWaitMs));
    m_hooked->listFinished = {};
    QTRY_VERIFY_WITH_TIMEOUT(readAll(local + QStringLiteral("/a/x/x1.bin")) == QByteArray::fromStdString(x1), 60000);
    QVERIFY(waitDone(batch));
    QCOMPARE(readAll(local + QStringLiteral("/a/a1.bin")), QByteArray::fromStdString(a1));
    QCOMPARE(readAll(local + QStringLiteral("/top.txt")), QByteArray("top"));
    QVERIFY(!QFileInfo::exists(local + QStringLiteral("/b/b1.bin")));
    QVERIFY(batch->hasFailed());
    QCOMPARE(batch->getErrorMessage(), UIFileTransferManager::libraryErrorText(0x0803));
    // The walk listed one folder at a time, sub-folders last.
    QStringList listed;
    for (const auto& c : m_lv->server->commands(0))
        if (c.name == "ftgetfilelist") {
            const QString p = QString::fromStdString(c.get("path").value_or(""));
            if (p.startsWith(QLatin1String("/walk"))) listed << p;
        }
    QCOMPARE(listed.mid(listed.lastIndexOf(QStringLiteral("/walk"))),
             QStringList({"/walk", "/walk/a", "/walk/b", "/walk/a/x"}));
}

void TestFileTransferLive::fileLinkDownloadsIntoTheDownloadFolder() {
    const std::string content = pattern(300000, 21);
    m_store->put(kParent, "/docs/linked.bin", content, 1700000000);
    m_store->makeFolder(kParent, "/docs", 1700000000);
    const QString local = m_downloads->path() + QStringLiteral("/linked.bin");
    QFile::remove(local);
    UIFileTransferManager::setCurrentViewLookup([this] { return m_lv->view; });
    const QString link = filelinks::makeLink(QStringLiteral("elsewhere.example"), 1, m_lv->view->getServerUniqueIdentifier(),
                                             kParent, QStringLiteral("/docs"), QStringLiteral("linked.bin"), false,
                                             content.size(), 1700000000);
    UIFileTransferManager::instance()->downloadUrl(link, false);
    TransferThread* batch = newBatch();
    QVERIFY(batch);
    QVERIFY(waitDone(batch));
    QCOMPARE(readAll(local), QByteArray::fromStdString(content));
    // The folder of a link: every file below it, into a folder of its name.
    m_store->makeFolder(kParent, "/docs/sub", 1700000000);
    m_store->put(kParent, "/docs/sub/s.txt", "sub file", 1700000000);
    QDir(m_downloads->path() + QStringLiteral("/sub")).removeRecursively();
    const QString folderLink = filelinks::makeLink(QStringLiteral("elsewhere.example"), 9987, m_lv->view->getServerUniqueIdentifier(), kParent,
                                                   QStringLiteral("/docs"), QStringLiteral("sub"), true, 0, 0);
    UIFileTransferManager::instance()->downloadUrl(folderLink, false);
    TransferThread* folderBatch = newBatch();
    QVERIFY(folderBatch);
    QTRY_COMPARE_WITH_TIMEOUT(readAll(m_downloads->path() + QStringLiteral("/sub/s.txt")), QByteArray("sub file"), kLiveWaitMs);
    QVERIFY(waitDone(folderBatch));
    QVERIFY(!folderBatch->hasFailed());
    UIFileTransferManager::setCurrentViewLookup({});
}

void TestFileTransferLive::fileLinksThatAreRefused_data() {
    QTest::addColumn<QString>("serverUID");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("isDir");
    QTest::addColumn<bool>("otherServer");
    QTest::newRow("another server's identifier") << "someone else=" << "/docs" << "f.bin" << false << true;
    QTest::newRow("no identifier, another host") << "none" << "/docs" << "f.bin" << false << true;
    QTest::newRow("file name ../x") << "" << "/docs" << "../x" << false << false;
    QTest::newRow("folder ..") << "" << "/docs" << ".." << true << false;
    QTest::newRow("path /../..") << "" << "/../.." << ".." << true << false;
}

void TestFileTransferLive::fileLinksThatAreRefused() {
    QFETCH(QString, serverUID);
    QFETCH(QString, path);
    QFETCH(QString, name);
    QFETCH(bool, isDir);
    QFETCH(bool, otherServer);
    const QString uid = serverUID.isEmpty()             ? m_lv->view->getServerUniqueIdentifier()
                        : serverUID == QLatin1String("none") ? QString()
                                                             : serverUID;
    UIFileTransferManager::setCurrentViewLookup([this] { return m_lv->view; });
    QSignalSpy messages(UIFileTransferManager::instance(), &UIFileTransferManager::printMessage);
    // Nothing may appear in the download folder, nor "x" beside it.
    const QString parent = QFileInfo(m_downloads->path()).absolutePath();
    const bool xBefore = QFileInfo::exists(parent + QStringLiteral("/x"));
    const QStringList before = QDir(m_downloads->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    const QString link = filelinks::makeLink(QStringLiteral("elsewhere.example"), 9987, uid, kParent, path, name, isDir,
                                             std::numeric_limits<quint64>::max(), 0);
    UIFileTransferManager::instance()->downloadUrl(link, false);
    UIFileTransferManager::setCurrentViewLookup({});
    QVERIFY(newBatch() == nullptr);
    QVERIFY(!UIFileTransferManager::instance()->hasRecursiveDownload(m_lv->handler()));
    QCOMPARE(QDir(m_downloads->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    QCOMPARE(QFileInfo::exists(parent + QStringLiteral("/x")), xBefore);
    QCOMPARE(messages.size(), otherServer ? 1 : 0);
    if (otherServer) {
        QCOMPARE(messages.first().at(0).toString(), QStringLiteral("Downloads from other servers are deactivated for now!"));
        QCOMPARE(messages.first().at(1).toULongLong(), m_lv->handler());
        QCOMPARE(messages.first().at(2).toInt(), 18);
    }
}

// Overwrite answered, the quit's Save before any byte arrived: the restore
// replaces the user's file with the server's, without asking again and
// without appending to it.
void TestFileTransferLive::overwriteSavedBeforeTheFirstByte() {
    const std::string content = pattern(200000, 30);
    m_store->put(kParent, "/early.bin", content, 1700000000);
    m_relay->statuses.clear();
    const QString local = m_downloads->path() + QStringLiteral("/early.bin");
    const QString partialFile = local + QStringLiteral(".vmxpart");
    QFile::remove(partialFile);
    const QByteArray old = QByteArray::fromStdString(pattern(5000, 31));
    QVERIFY(writeFile(local, old));
    FileTransferKnobs knobs;
    knobs.stallAfterKey = true;
    m_store->setKnobs(knobs);
    m_answers << int(TransferResumeDialog::OVERWRITE);
    const int inits = m_lv->commands("ftinitdownload").size();
    auto* item = new TransferItem;
    item->source = QStringLiteral("/early.bin");
    item->targetFolder = m_downloads->path();
    item->size = static_cast<qint64>(content.size());
    TransferThreadManager* manager = TransferThreadManager::instance();
    TransferThread* batch = manager->addTransferThread(m_lv->handler(), kParent, {item}, QString());
    QVERIFY(batch);
    m_seen << batch;
    QTRY_COMPARE_WITH_TIMEOUT(m_questions.size(), 1, kLiveWaitMs);
    QVERIFY(m_lv->waitCommand("ftinitdownload", inits + 1));
    QCOMPARE(batch->getTransferredBytes(), uint64(0));

    manager->saveUnfinishedTransfers(m_lv->handler());
    manager->stopServerTransfers(m_lv->handler());
    QVERIFY(waitDone(batch));
    // The library reports the stop once the file is settled.
    QTRY_VERIFY_WITH_TIMEOUT(!m_relay->statuses.isEmpty(), kLiveWaitMs);
    QCOMPARE(readAll(local), old);
    QVERIFY(QFileInfo::exists(partialFile));

    m_store->setKnobs({});
    m_store->endpoint().releaseStalls();
    QCOMPARE(manager->countUnfinishedTransfers(m_lv->handler()), 1);
    UnfinishedTransferTable answered;
    manager->restoreTransfers(m_lv->handler(), answered);
    const auto init = m_lv->waitCommand("ftinitdownload", inits + 2);
    QVERIFY(init);
    QCOMPARE(QString::fromStdString(init->get("seekpos").value_or("0")), QStringLiteral("0"));
    TransferThread* restored = newBatch();
    QVERIFY(restored);
    QVERIFY(waitDone(restored));
    QVERIFY(!restored->hasFailed());
    QCOMPARE(readAll(local), QByteArray::fromStdString(content));
    QVERIFY(!QFileInfo::exists(partialFile));
    QCOMPARE(m_questions.size(), 1);
}

// A file link clicked while downloads ask for their folder: the tab it was
// clicked in (a second connection to the same server, current then) is
// closed while the folder chooser is open. Nothing starts: no batch for the
// connection that is gone, and no broken-invariant line about it.
void TestFileTransferLive::fileLinkWhoseTabGoesWhileAskedStartsNothing() {
    m_store->makeFolder(kParent, "/docs", 1700000000);
    m_store->put(kParent, "/docs/gone.bin", pattern(1000, 41), 1700000000);
    ConnectInfo info;
    info.address = QStringLiteral("127.0.0.1");
    info.port = m_lv->server->port();
    info.nickname = QStringLiteral("Second Tab");
    QPointer<ServerView> second = new ServerView(nullptr, nullptr, info);
    QTRY_VERIFY_WITH_TIMEOUT(second && second->getConnectStatus() == STATUS_CONNECTION_ESTABLISHED, kLiveWaitMs);
    QCOMPARE(second->getServerUniqueIdentifier(), m_lv->view->getServerUniqueIdentifier());
    UIFileTransferManager::setCurrentViewLookup([&second] { return second.data(); });
    struct ClosingChooser : FileBrowserPrompts {
        QPointer<ServerView>* tab = nullptr;
        QString folder;
        mutable int shown = 0;
        QString getExistingDirectory(QWidget*, const QString&, const QString&) const override {
            ++shown;
            delete tab->data();
            return folder;
        }
    } chooser;
    chooser.tab = &second;
    chooser.folder = m_downloads->path();
    FileBrowserPrompts::setCurrent(&chooser);
    SettingsDatabase* db = SettingsDatabase::instance();
    db->setValue(QStringLiteral("FileTransfer"), QStringLiteral("AskBeforeSave"), true);
    QStringList logged;
    uilog::setObserverForTesting([&](int, const QString& text, const QString&) { logged << text; });
    auto restore = qScopeGuard([&] {
        uilog::setObserverForTesting({});
        db->setValue(QStringLiteral("FileTransfer"), QStringLiteral("AskBeforeSave"), false);
        FileBrowserPrompts::setCurrent(nullptr);
        UIFileTransferManager::setCurrentViewLookup({});
        delete second.data();
    });
    const QString uid = m_lv->view->getServerUniqueIdentifier();
    const qsizetype batches = TransferThreadManager::instance()->getTransferThreads().size();
    UIFileTransferManager::instance()->downloadUrl(
        filelinks::makeLink(QStringLiteral("127.0.0.1"), 1, uid, kParent, QStringLiteral("/docs"),
                            QStringLiteral("gone.bin"), false, 1000, 0),
        false);
    QCOMPARE(chooser.shown, 1);
    QVERIFY(second.isNull());
    QCOMPARE(TransferThreadManager::instance()->getTransferThreads().size(), batches);
    QVERIFY(newBatch() == nullptr);
    const QString lines = logged.join(QLatin1Char('\n'));
    QVERIFY2(!lines.contains(QStringLiteral("Assertion \"")), qPrintable(lines));
}

// The link's other uses: shown in the browser (a file link lists its folder,
// a folder link the folder itself), the same link twice while the first
// runs, a folder link while a folder download runs, no tab at all, and a
// chosen folder given up.
void TestFileTransferLive::fileLinkEdgeCases() {
    UIFileTransferManager* m = UIFileTransferManager::instance();
    const QString uid = m_lv->view->getServerUniqueIdentifier();
    const QString host = QStringLiteral("elsewhere.example");
    m_store->makeFolder(kParent, "/docs", 1700000000);
    m_store->makeFolder(kParent, "/docs/pics", 1700000000);
    m_store->put(kParent, "/docs/slow.bin", pattern(600000, 40), 1700000000);
    UIFileTransferManager::setCurrentViewLookup([this] { return m_lv->view; });
    const auto listedPaths = [this] {
        QStringList out;
        for (const auto& c : m_lv->server->commands(0))
            if (c.name == "ftgetfilelist") out << QString::fromStdString(c.get("path").value_or(""));
        return out;
    };
    int before = listedPaths().size();
    m->downloadUrl(filelinks::makeLink(host, 1, uid, kParent, QStringLiteral("/docs"), QStringLiteral("slow.bin"), false, 1, 0),
                   true);
    QTRY_VERIFY_WITH_TIMEOUT(listedPaths().size() > before, kLiveWaitMs);
    QCOMPARE(listedPaths().mid(before).first(), QStringLiteral("/docs"));
    before = listedPaths().size();
    m->downloadUrl(filelinks::makeLink(host, 1, uid, kParent, QStringLiteral("/docs"), QStringLiteral("pics"), true, 0, 0),
                   true);
    QTRY_VERIFY_WITH_TIMEOUT(listedPaths().size() > before, kLiveWaitMs);
    QCOMPARE(listedPaths().mid(before).first(), QStringLiteral("/docs/pics"));
    QVERIFY(newBatch() == nullptr);

    // Twice while the first runs: one batch, the second logged.
    FileTransferKnobs knobs;
    knobs.throttleBytesPerSecond = 100 * 1024;
    m_store->setKnobs(knobs);
    QFile::remove(m_downloads->path() + QStringLiteral("/slow.bin"));
    const QString slow = filelinks::makeLink(host, 1, uid, kParent, QStringLiteral("/docs"), QStringLiteral("slow.bin"),
                                             false, 600000, 0);
    QStringList logged;
    uilog::setObserverForTesting([&](int, const QString& text, const QString&) { logged << text; });
    m->downloadUrl(slow, false);
    TransferThread* first = newBatch();
    QVERIFY(first);
    m->downloadUrl(slow, false);
    QVERIFY(newBatch() == nullptr);
    QVERIFY(logged.join(QLatin1Char('\n')).contains(QStringLiteral("(downloadUrl) Skipping download, already exists: ")));

    // A folder link while a folder download is listing: the notice, and
    // the new batch keeps only its folder entry.
    struct Notice : FileBrowserPrompts {
        mutable QStringList texts;
        mutable int chooserShown = 0;
        void information(QWidget*, const QString&, const QString& text) const override { texts << text; }
        // The folder chooser, cancelled.
        QString getExistingDirectory(QWidget*, const QString&, const QString&) const override {
            ++chooserShown;
            return {};
        }
    } notice;
    FileBrowserPrompts::setCurrent(&notice);
    UIFileTransferManager::setFileListRequester(
        [](uint64, uint64, const QString&, std::function<void(const ECBData&)>) { return 0u; });
    m->startRecursiveDownload(m_lv->handler(), kParent, {QStringLiteral("/docs/pics")}, m_downloads->path(),
                              QStringLiteral("/docs"), nullptr);
    m->downloadUrl(filelinks::makeLink(host, 1, uid, kParent, QStringLiteral("/docs"), QStringLiteral("pics"), true, 0, 0),
                   false);
    UIFileTransferManager::setFileListRequester({});
    QCOMPARE(notice.texts, QStringList{QStringLiteral("A download with files from a folder is already running.")});
    TransferThread* folderOnly = newBatch();
    QVERIFY(folderOnly);
    m->onRecursiveFileListFinished(m_lv->handler(), kParent, QStringLiteral("/docs/pics"));
    QVERIFY(!m->hasRecursiveDownload(m_lv->handler()));

    // Asked for a folder and given up: nothing, and the last folder kept.
    SettingsDatabase* db = SettingsDatabase::instance();
    db->setValue(QStringLiteral("FileTransfer"), QStringLiteral("AskBeforeSave"), true);
    db->setValue(QStringLiteral("FileTransfer"), QStringLiteral("LastManualDownloadDir"), m_uploads->path());
    m->downloadUrl(filelinks::makeLink(host, 1, uid, kParent, QStringLiteral("/docs"), QStringLiteral("other.bin"), false, 1, 0),
                   false);
    QVERIFY(newBatch() == nullptr);
    QCOMPARE(notice.chooserShown, 1);
    QCOMPARE(db->getValue(QStringLiteral("FileTransfer"), QStringLiteral("LastManualDownloadDir"), QString()).toString(),
             m_uploads->path());
    db->setValue(QStringLiteral("FileTransfer"), QStringLiteral("AskBeforeSave"), false);
    FileBrowserPrompts::setCurrent(nullptr);

    // No server tab: the message, handler 0, nothing else.
    UIFileTransferManager::setCurrentViewLookup([] { return nullptr; });
    QSignalSpy messages(m, &UIFileTransferManager::printMessage);
    m->downloadUrl(slow, false);
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages.first().at(1).toULongLong(), uint64(0));
    QCOMPARE(messages.first().at(2).toInt(), 18);
    UIFileTransferManager::setCurrentViewLookup({});
    uilog::setObserverForTesting({});
    m_store->setKnobs({});
    QVERIFY(waitDone(first));
    // The folder batch's entry is retired by the next tick; the clean-up
    // takes only batches that are done. (While a finished download waited
    // for that tick too, the slow one above always ended after it.)
    QVERIFY(waitDone(folderOnly));
}

QTEST_MAIN(TestFileTransferLive)
// A pipe among the uploads, typed or restored from "transfers.dat": it
// is never opened (the library's open of a FIFO would block the UI thread
// until a writer came) and never asked for at the server.
void TestFileTransferLive::fifoSourcesAreNeverOpened_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("typed upload") << "typed";
    QTest::newRow("restored upload") << "restored";
    QTest::newRow("refused upload sent again") << "resent";
}

void TestFileTransferLive::fifoSourcesAreNeverOpened() {
    QFETCH(QString, how);
    const bool restored = how == QStringLiteral("restored");
    const QString fifo = m_uploads->path() + QLatin1Char('/') + how + QStringLiteral(".pipe");
    QFile::remove(fifo);
    if (how == QStringLiteral("resent")) {
        // A regular file when it is sent; the server holds one of its name,
        // so it is refused, and by the time it is to be sent again a pipe
        // has taken its place.
        m_store->put(kParent, "/resent.pipe", "older", 1700000000);
        QVERIFY(writeFile(fifo, "newer bytes"));
        m_relay->beforeFileExists = [fifo] {
            QFile::remove(fifo);
            ::mkfifo(fifo.toLocal8Bit().constData(), 0600);
        };
    } else {
        QVERIFY(::mkfifo(fifo.toLocal8Bit().constData(), 0600) == 0);
    }
    const QString plain = m_uploads->path() + QStringLiteral("/beside.bin");
    QVERIFY(writeFile(plain, "plain bytes"));
    const std::string fifoName = "/" + QFileInfo(fifo).fileName().toStdString();
    open(kParent);
    FifoWatchdog watchdog(fifo, kLiveWaitMs);
    const int inits = m_lv->commands("ftinitupload").size();
    TransferThread* batch = nullptr;
    if (restored) {
        UnfinishedTransfer pipe;
        pipe.channelID = kParent;
        pipe.targetFolder = QStringLiteral("/");
        pipe.source = fifo;
        pipe.upload = true;
        pipe.state = 1;
        UnfinishedTransfer beside = pipe;
        beside.source = plain;
        UnfinishedTransferTable table;
        table.add(TransferThreadManager::serverKeyOf(m_lv->handler()), {pipe, beside});
        QVERIFY(table.writeFile(unfinishedTransfersFilePath()));
        TransferThreadManager* manager = TransferThreadManager::instance();
        QVERIFY(manager->countUnfinishedTransfers(m_lv->handler()) >= 1);
        UnfinishedTransferTable answered;
        manager->restoreTransfers(m_lv->handler(), answered);
        // The regular file of the same list still goes up.
        QTRY_VERIFY_WITH_TIMEOUT(m_store->content(kParent, "/beside.bin") == std::string("plain bytes"), kLiveWaitMs);
        batch = newBatch();
        QVERIFY(batch);
        QVERIFY(waitDone(batch));
    } else {
        auto* item = new TransferItem;
        item->source = fifo;
        item->targetFolder = QStringLiteral("/");
        item->size = QFileInfo(fifo).isFile() ? QFileInfo(fifo).size() : 0;
        item->upload = true;
        batch = TransferThreadManager::instance()->addTransferThread(m_lv->handler(), kParent, {item}, QString());
        QVERIFY(batch);
        m_seen << batch;
        QVERIFY(waitDone(batch, kLiveWaitMs));
        // Its record failed, so the batch did.
        QVERIFY(batch->hasFailed());
    }
    m_relay->beforeFileExists = {};
    watchdog.release();
    QVERIFY2(!watchdog.fired(), "the pipe was opened");
    QVERIFY(m_questions.isEmpty());
    const QList<vmx::loopback::ServerCommand> sent = m_lv->commands("ftinitupload");
    // Only the refused first try reached the server.
    const int tries = how == QStringLiteral("resent") ? 1 : 0;
    int named = 0;
    for (int i = inits; i < sent.size(); ++i) named += sent.at(i).get("name").value_or("") == fifoName ? 1 : 0;
    QCOMPARE(named, tries);
    QCOMPARE(m_store->content(kParent, fifoName).value_or(""), std::string(tries ? "older" : ""));
    QFile::remove(fifo);
    QFile::remove(unfinishedTransfersFilePath());
}

// The data connection of a download ends early (closed or reset after K
// bytes): the batch fails with an error instead of reporting the file
// done, the bytes kept are the file's start and no more, and a resumed
// restart completes the file from there.
void TestFileTransferLive::dataConnectionCutEndsWithAnError_data() {
    QTest::addColumn<qint64>("cutAfter");
    QTest::addColumn<bool>("reset");
    QTest::newRow("closed before the first byte") << qint64(0) << false;
    QTest::newRow("closed after 150000 bytes") << qint64(150000) << false;
    QTest::newRow("reset after 150000 bytes") << qint64(150000) << true;
}

void TestFileTransferLive::dataConnectionCutEndsWithAnError() {
    QFETCH(qint64, cutAfter);
    QFETCH(bool, reset);
    const std::string content = pattern(400000, 9);
    m_store->put(kParent, "/cut.bin", content, 1700000000);
    const QString local = m_downloads->path() + QStringLiteral("/cut.bin");
    QFile::remove(local);
    QFile::remove(local + QStringLiteral(".vmxpart"));
    FileTransferKnobs knobs;
    knobs.closeAfterBytes = cutAfter;
    knobs.resetInsteadOfClose = reset;
    m_store->setKnobs(knobs);
    auto* item = new TransferItem;
    item->source = QStringLiteral("/cut.bin");
    item->targetFolder = m_downloads->path();
    item->size = static_cast<qint64>(content.size());
    TransferThread* batch = TransferThreadManager::instance()->addTransferThread(m_lv->handler(), kParent, {item}, QString());
    QVERIFY(batch);
    m_seen << batch;
    QVERIFY(waitDone(batch));
    QVERIFY(batch->hasFailed());
    QVERIFY(!batch->getErrorMessage().isEmpty());
    // The part kept has the partial name: under the final name it would
    // pass for the whole file.
    QVERIFY(!QFileInfo::exists(local));
    const QByteArray kept = readAll(local + QStringLiteral(".vmxpart"));
    QVERIFY2(kept.size() <= cutAfter, qPrintable(QString::number(kept.size())));
    QCOMPARE(kept, QByteArray::fromStdString(content).left(kept.size()));

    m_store->setKnobs({});
    const int inits = m_lv->commands("ftinitdownload").size();
    batch->restart(true);
    const auto again = m_lv->waitCommand("ftinitdownload", inits + 1);
    QVERIFY(again);
    QCOMPARE(again->get("seekpos").value_or(""), std::to_string(kept.size()));
    QVERIFY(waitDone(batch));
    QVERIFY(!batch->hasFailed());
    QCOMPARE(readAll(local), QByteArray::fromStdString(content));
    QVERIFY(!QFileInfo::exists(local + QStringLiteral(".vmxpart")));
}

// A folder upload whose folder the server never creates nor refuses: the
// batch waits without holding the UI, starts none of the files behind the
// folder, and a cancel ends it.
void TestFileTransferLive::folderCreationNeverAnswered() {
    QDir(m_uploads->path()).mkpath(QStringLiteral("quiet"));
    QVERIFY(writeFile(m_uploads->path() + QStringLiteral("/quiet/a.txt"), "aaa"));
    open(kParent);
    m_lv->server->leaveUnanswered("ftcreatedir");
    const int creates = m_lv->commands("ftcreatedir").size();
    const int inits = m_lv->commands("ftinitupload").size();
    QList<TransferItem*> items;
    auto add = [&](const QString& source, const QString& target, qint64 size) {
        auto* item = new TransferItem;
        item->source = source;
        item->targetFolder = target;
        item->size = size;
        item->upload = true;
        items << item;
    };
    const QString base = m_uploads->path() + QStringLiteral("/quiet/");
    add(base, QStringLiteral("/quiet/"), 0);
    add(base + QStringLiteral("a.txt"), QStringLiteral("/quiet"), 3);
    TransferThread* batch = TransferThreadManager::instance()->addTransferThread(m_lv->handler(), kParent, items, QString());
    QVERIFY(batch);
    m_seen << batch;
    QVERIFY(m_lv->waitCommand("ftcreatedir", creates + 1));
    // The UI goes on serving events while the batch waits.
    bool ran = false;
    QMetaObject::invokeMethod(qApp, [&ran] { ran = true; }, Qt::QueuedConnection);
    QTRY_VERIFY_WITH_TIMEOUT(ran, kLiveWaitMs);
    QVERIFY(!batch->isReadyToRemove());
    QVERIFY(batch->getTransferredBytes() == 0);
    batch->stopTransfers(true);
    QVERIFY(waitDone(batch, kLiveWaitMs));
    const QList<vmx::loopback::ServerCommand> sent = m_lv->commands("ftinitupload");
    for (int i = inits; i < sent.size(); ++i) QVERIFY(sent.at(i).get("name").value_or("") != "/quiet/a.txt");
    QVERIFY(!m_store->hasFile(kParent, "/quiet/a.txt"));
}

#include "tst_filetransferlive.moc"
