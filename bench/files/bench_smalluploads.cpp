// Many small uploads through one batch, the manager and the real library to
// the loopback server, against the floor of this machine: a bare loop that
// opens the same number of connections at a time to the server's file port
// and sends each the same key and bytes. Prints the absolute rates and
// "ratio smalluploads_batch_vs_bare_files_per_second <value>" (batch files
// per second / bare files per second; 1 would be the bare loop's pace),
// and, for comparison, the rate of the library's own loop of the same uploads.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include <vmxclient/vmxclient_filetransfer.h>

#include "bridgetestserver.h"
#include "channelfilestore.h"
#include "files/filebrowserseam.h"
#include "files/filetransferservices.h"
#include "files/transferitem.h"
#include "files/transferresumedialog.h"
#include "files/transferthread.h"
#include "files/transferthreadmanager.h"
#include "files/uifiletransfer.h"
#include "foundation/singleton.h"
#include "liveviewfixture.h"
#include "filebrowsertestsupport.h"
#include "shell/statusevents.h"

using namespace liveview;
using vmx::loopback::ChannelFileStore;
using vmx::loopback::FileTransferEndpoint;

namespace {

constexpr int kDefaultFiles = 2000;
constexpr size_t kFileSize = 10;
constexpr int kUploadSlots = 2;
constexpr int kWaitMs = 900000;

std::atomic<bool> g_libraryLoop{false};
std::atomic<int> g_libraryDone{0};

// What the main window does with the library's status of a transfer; the
// library loop's ends are only counted.
class StatusRelay {
public:
    explicit StatusRelay(std::shared_ptr<TransfersSeam> transfers) : m_transfers(std::move(transfers)) {
        bridgetest::setTransferStatusDetailHook([this](anyID id, unsigned int status, const QString& msg, uint64, uint64 sc) {
            if (g_libraryLoop) {
                if (status != 0x810) g_libraryDone.fetch_add(1);
                return;
            }
            QMetaObject::invokeMethod(qApp, [this, id, status, msg, sc] { handle(id, status, msg, sc); },
                                      Qt::QueuedConnection);
        });
    }
    ~StatusRelay() { bridgetest::setTransferStatusDetailHook({}); }

private:
    void handle(anyID id, unsigned int status, const QString& msg, uint64 sc) {
        FileTransferStatusEvent ev;
        int sender = 0;
        if (vmxclient_isTransferSender(id, &sender) != 0) return;
        ev.status = status;
        ev.statusMessage = msg;
        ev.handlerID = sc;
        ev.sender = sender != 0;
        TransfersSeam::Record record;
        ev.hasRecord = m_transfers->findTransfer(id, &record);
        ev.recordQueued = record.queued;
        if (ev.hasRecord) m_transfers->storeStatus(id, status);
        ev.hasTab = true;
        const FileTransferStatusOutcome out = StatusEvents::fileTransferStatus(ev, [] { return false; });
        if (out.clearStoppedAndQueued) m_transfers->clearStoppedAndQueued(id);
        if (out.setDone) m_transfers->setDone(id, out.errorText);
        if (out.setStopped) m_transfers->setStopped(id);
    }
    std::shared_ptr<TransfersSeam> m_transfers;
};

// Runs the event loop until `done` holds or `ms` pass. The UI thread waits
// in its event loop as the program's does: QTest::qWaitFor sleeps 10 ms
// between its looks, and every event of the UI thread (each start and each
// end of a file) would wait for that sleep.
template <class Pred>
bool runUntil(Pred done, int ms) {
    if (done()) return true;
    QEventLoop loop;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (done()) loop.quit();
    });
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    look.start(5);
    limit.start(ms);
    loop.exec();
    return done();
}

// The batch of all files; its seconds, -1 when it did not finish.
double batchRound(LiveView& lv, const QStringList& files) {
    QList<TransferItem*> items;
    for (const QString& f : files) {
        auto* item = new TransferItem;
        item->source = f;
        item->targetFolder = QStringLiteral("/");
        item->size = qint64(kFileSize);
        item->upload = true;
        items << item;
    }
    QElapsedTimer t;
    t.start();
    TransferThread* batch = TransferThreadManager::instance()->addTransferThread(lv.handler(), kParent, items, QString());
    if (batch == nullptr) return -1;
    const bool done = runUntil([batch] { return batch->isReadyToRemove() && batch->isFinished(); }, kWaitMs);
    const double s = t.nsecsElapsed() / 1e9;
    if (!done || !batch->hasStatus(TransferThread::Finished)) {
        std::fprintf(stderr, "the batch ended %s: %s (status 0x%x, %d queued, %d started)\n",
                     done ? "unfinished" : "by the time limit", qPrintable(batch->getErrorMessage()), batch->status(),
                     batch->queuedItemCount(), batch->startedItemCount());
        return -1;
    }
    TransferThreadManager::instance()->removeTransferThread(batch->getUuid());
    (void)runUntil([] { return TransferThreadManager::instance()->getTransferThreads().isEmpty(); }, kWaitMs);
    return s;
}

// The library's own loop, for comparison: `inFlight` uploads through
// vmxclient_sendFile at a time, the next started as soon as one ends;
// seconds, -1 when one could not be started or the time limit passed.
double libraryRound(LiveView& lv, const QStringList& files, int inFlight) {
    g_libraryDone = 0;
    g_libraryLoop = true;
    QElapsedTimer t;
    t.start();
    const int want = int(files.size());
    int started = 0;
    bool ok = true;
    while (ok && g_libraryDone.load() < want) {
        while (started < want && started - g_libraryDone.load() < inFlight) {
            const QFileInfo local(files.at(started));
            const QByteArray remote = (QStringLiteral("/") + local.fileName()).toUtf8();
            const QByteArray folder = local.path().toUtf8();
            anyID id = 0;
            if (vmxclient_sendFile(lv.handler(), kParent, "", remote.constData(), 0, 0, folder.constData(), &id, "") != 0) {
                ok = false;
                break;
            }
            ++started;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        if (t.elapsed() > kWaitMs) ok = false;
    }
    const double s = t.nsecsElapsed() / 1e9;
    g_libraryLoop = false;
    return ok ? s : -1;
}

// One upload without any engine: connect, the key, the bytes, the end of
// sending, and the server's close. False when a step failed.
bool bareUpload(FileTransferEndpoint& ep, const std::string& bytes) {
    const std::string key = ep.makeKey();
    ep.addUpload(key);
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0) return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(ep.port());
    bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    const std::string message = key + bytes;
    size_t off = 0;
    while (ok && off < message.size()) {
        const ssize_t n = ::send(s, message.data() + off, message.size() - off, MSG_NOSIGNAL);
        if (n <= 0) ok = false;
        else off += size_t(n);
    }
    if (ok) ::shutdown(s, SHUT_WR);
    char c;
    while (ok && ::recv(s, &c, 1, 0) > 0) {
    }
    ::close(s);
    return ok && ep.waitFinished(key, 60000) && ep.record(key).received == bytes;
}

// `inFlight` connections at a time, each thread taking the next file; seconds,
// -1 when one failed.
double bareRound(FileTransferEndpoint& ep, int files, int inFlight) {
    const std::string bytes(kFileSize, 't');
    std::atomic<int> next{0};
    std::atomic<bool> failed{false};
    QElapsedTimer t;
    t.start();
    std::vector<std::thread> threads;
    for (int i = 0; i < inFlight; ++i)
        threads.emplace_back([&] {
            while (!failed && next.fetch_add(1) < files)
                if (!bareUpload(ep, bytes)) failed = true;
        });
    for (auto& th : threads) th.join();
    const double s = t.nsecsElapsed() / 1e9;
    return failed ? -1 : s;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int files = qEnvironmentVariableIsSet("VMX_BENCH_SMALL_UPLOADS")
                          ? std::max(1, qEnvironmentVariableIntValue("VMX_BENCH_SMALL_UPLOADS"))
                          : kDefaultFiles;
    Process::get();
    TempSettings settings;
    QTemporaryDir sources;
    SettingsDatabase::instance()->setValue(QStringLiteral("FileTransfer"), QStringLiteral("ShowFileTransfersOnStart"), false);
    auto store = std::make_shared<ChannelFileStore>();
    auto lv = std::make_unique<LiveView>();
    lv->config.fileStore = store;
    ServerViewSeams::current().fileBrowser = std::make_shared<FileBrowserSeam>();
    TransferManagerSeam::install(std::make_shared<TransferManagerService>());
    auto windowTransfers = std::make_shared<MainWindowTransfers>();
    auto relay = std::make_unique<StatusRelay>(windowTransfers);
    if (!lv->connect()) {
        std::fprintf(stderr, "could not connect to the loopback server\n");
        return 1;
    }
    TransferResumeDialog::setRunner([](TransferResumeDialog* d) {
        std::fprintf(stderr, "asked: %s\n", qPrintable(d->message()));
        return int(TransferResumeDialog::OVERWRITE);
    });
    TransferThreadManager* manager = TransferThreadManager::instance();
    manager->setSimultaneousUploads(kUploadSlots);
    manager->setDownloadSpeedLimit(0);
    manager->setUploadSpeedLimit(0);

    QStringList paths;
    const QByteArray content(int(kFileSize), 't');
    for (int i = 0; i < files; ++i) {
        const QString p = sources.path() + QStringLiteral("/u%1.bin").arg(i);
        QFile out(p);
        if (out.open(QIODevice::WriteOnly)) out.write(content);
        paths << p;
    }
    int rc = 0;
    const double bare = bareRound(store->endpoint(), files, kUploadSlots);
    const double batch = batchRound(*lv, paths);
    // The batch's files leave the server first, so that no upload of the
    // loop meets an existing file.
    for (const QString& p : paths) store->remove(kParent, ("/" + QFileInfo(p).fileName()).toStdString());
    const double library = libraryRound(*lv, paths, kUploadSlots);
    const double bareRate = bare > 0 ? files / bare : 0.0;
    const double batchRate = batch > 0 ? files / batch : 0.0;
    std::printf("%d uploads of %zu bytes, %d at a time: batch %.3f s (%.1f files/s), bare loop %.3f s (%.1f files/s)\n",
                files, kFileSize, kUploadSlots, batch, batchRate, bare, bareRate);
    std::printf("the library's own loop, %d at a time: %.3f s (%.1f files/s)\n", kUploadSlots, library,
                library > 0 ? files / library : 0.0);
    if (bare > 0 && batch > 0) {
        std::printf("ratio smalluploads_batch_vs_bare_files_per_second %.3f\n", batchRate / bareRate);
    } else {
        std::fprintf(stderr, "a round did not finish\n");
        rc = 1;
    }

    TransferResumeDialog::setRunner({});
    relay.reset();
    lv.reset();
    delete TransferThreadManager::instance();
    UIFileTransferManager::destroyInstance();
    TransferManagerSeam::install(nullptr);
    SingletonBase::destroyAll();
    return rc;
}
