// Downloads from the loopback server through the real library, printed as
// "ratio <name> <value>":
// - 1,000 files of 4 KiB in one batch (queue, slots, records) against the
//   same 1,000 files requested with vmxclient_requestFile directly, all at
//   once, until the library reports each complete (time / baseline);
// - 200 uploads of 10 bytes in one batch with two upload slots against a
//   bare loop that keeps two vmxclient_sendFile uploads running, starting
//   the next as soon as the library reports one complete (files per second
//   of the loop / files per second of the batch);
// - a 200 MB file in one batch against the same file requested directly
//   (time / baseline);
// - a 200 MB download and a 200 MB upload, each in one batch through the
//   manager and the library, against the bare TCP copy of the same bytes
//   into a file that the engine's own benchmark measures against
//   (time / baseline);
// - a 3 MiB download in a batch under a 1 MiB/s download limit: its average
//   rate against the limit (rate / limit; at most a little above 1).
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>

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
#include "../plaintcpcopy.h"

using namespace liveview;
using vmx::loopback::ChannelFileStore;

namespace {

constexpr int kSmallFiles = 1000;
constexpr size_t kSmallSize = 4096;
constexpr int kTinyUploads = 200;
constexpr size_t kTinySize = 10;
constexpr int kUploadSlots = 2;
constexpr size_t kBigSize = size_t(200) * 1000 * 1000;
constexpr size_t kLimitedSize = size_t(3) << 20;
constexpr quint64 kLimitKiB = 1024;
constexpr int kWaitMs = 600000;

std::atomic<int> g_directDone{0};
std::atomic<bool> g_direct{false};
std::mutex g_directMutex;
std::condition_variable g_directDoneChanged;

// What the main window does with the library's status of a transfer, for
// the records of the batches; the direct requests are only counted.
class StatusRelay {
public:
    explicit StatusRelay(std::shared_ptr<TransfersSeam> transfers) : m_transfers(std::move(transfers)) {
        bridgetest::setTransferStatusDetailHook([this](anyID id, unsigned int status, const QString& msg, uint64, uint64 sc) {
            if (g_direct) {
                if (status != 0x810) {
                    std::lock_guard<std::mutex> lock(g_directMutex);
                    g_directDone.fetch_add(1);
                    g_directDoneChanged.notify_all();
                }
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

LiveView* g_lv = nullptr;

void clearFolder(const QString& path) {
    QDir(path).removeRecursively();
    QDir().mkpath(path);
}

// One batch of `names`, until it is done; its seconds, -1 when it failed.
double batchRound(const QStringList& names, qint64 size, const QString& folder, bool upload = false) {
    QList<TransferItem*> items;
    for (const QString& n : names) {
        auto* item = new TransferItem;
        item->source = n;
        item->targetFolder = folder;
        item->size = size;
        item->upload = upload;
        items << item;
    }
    QElapsedTimer t;
    t.start();
    TransferThread* batch = TransferThreadManager::instance()->addTransferThread(g_lv->handler(), kParent, items, QString());
    if (batch == nullptr) return -1;
    const bool done = QTest::qWaitFor([batch] { return batch->isReadyToRemove() && batch->isFinished(); }, kWaitMs);
    const double s = t.nsecsElapsed() / 1e9;
    if (!done || !batch->hasStatus(TransferThread::Finished)) {
        std::fprintf(stderr, "batch of %lld file(s) ended %s: %s (status 0x%x, %d queued, %d started, ready %d, thread done %d)\n",
                     static_cast<long long>(names.size()), done ? "unfinished" : "by the time limit",
                     qPrintable(batch->getErrorMessage()), batch->status(), batch->queuedItemCount(),
                     batch->startedItemCount(), int(batch->isReadyToRemove()), int(batch->isFinished()));
        for (UIFileTransfer* r : UIFileTransferManager::instance()->getTransfers())
            std::fprintf(stderr, "  record %s id %u status 0x%x finished %d\n", qPrintable(r->m_fileName), unsigned(r->m_transferID), r->m_status, int(r->m_finished));
        return -1;
    }
    TransferThreadManager::instance()->removeTransferThread(batch->getUuid());
    (void)QTest::qWaitFor([] { return TransferThreadManager::instance()->getTransferThreads().isEmpty(); }, kWaitMs);
    return s;
}

double directRound(const QStringList& names, const QString& folder) {
    g_direct = true;
    g_directDone = 0;
    QElapsedTimer t;
    t.start();
    const QByteArray dir = folder.toUtf8();
    for (const QString& n : names) {
        anyID id = 0;
        if (vmxclient_requestFile(g_lv->handler(), kParent, "", n.toUtf8().constData(), 1, 0, dir.constData(), &id,
                                  "") != 0)
            return -1;
    }
    const int want = int(names.size());
    const bool done = QTest::qWaitFor([want] { return g_directDone.load() >= want; }, kWaitMs);
    const double s = t.nsecsElapsed() / 1e9;
    g_direct = false;
    return done ? s : -1;
}

// The bare library's loop: `inFlight` uploads of the files running at a time
// through vmxclient_sendFile, the next started as soon as one is reported
// complete; its seconds, -1 when one could not be started or the time
// limit passed.
double directUploadLoop(const QStringList& localFiles, int inFlight) {
    g_directDone = 0;
    g_direct = true;
    QElapsedTimer t;
    t.start();
    const int want = int(localFiles.size());
    int started = 0;
    bool ok = true;
    while (ok && g_directDone.load() < want) {
        while (started < want && started - g_directDone.load() < inFlight) {
            const QFileInfo local(localFiles.at(started));
            const QByteArray remote = (QStringLiteral("/") + local.fileName()).toUtf8();
            const QByteArray folder = local.path().toUtf8();
            anyID id = 0;
            if (vmxclient_sendFile(g_lv->handler(), kParent, "", remote.constData(), 0, 0, folder.constData(), &id, "") !=
                0) {
                ok = false;
                break;
            }
            ++started;
        }
        QCoreApplication::processEvents();
        std::unique_lock<std::mutex> lock(g_directMutex);
        const int done = g_directDone.load();
        g_directDoneChanged.wait_for(lock, std::chrono::milliseconds(1), [done] { return g_directDone.load() != done; });
        if (t.elapsed() > kWaitMs) ok = false;
    }
    const double s = t.nsecsElapsed() / 1e9;
    g_direct = false;
    return ok ? s : -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Process::get();
    TempSettings settings;
    QTemporaryDir downloads;
    SettingsDatabase::instance()->setValue(QStringLiteral("FileTransfer"), QStringLiteral("ShowFileTransfersOnStart"), false);
    auto store = std::make_shared<ChannelFileStore>();
    QStringList small;
    const std::string smallContent(kSmallSize, 'x');
    for (int i = 0; i < kSmallFiles; ++i) {
        const std::string name = "/s" + std::to_string(i) + ".bin";
        store->put(kParent, name, smallContent, 1700000000);
        small << QString::fromStdString(name);
    }
    store->put(kParent, "/big.bin", std::string(kBigSize, 'b'), 1700000000);
    store->put(kParent, "/limited.bin", std::string(kLimitedSize, 'l'), 1700000000);
    auto lv = std::make_unique<LiveView>();
    lv->config.fileStore = store;
    // Every round together runs longer than the fixture's server would
    // stay up under the sanitizers.
    lv->config.runTimeMs = 3600000;
    ServerViewSeams::current().fileBrowser = std::make_shared<FileBrowserSeam>();
    TransferManagerSeam::install(std::make_shared<TransferManagerService>());
    auto windowTransfers = std::make_shared<MainWindowTransfers>();
    auto relay = std::make_unique<StatusRelay>(windowTransfers);
    if (!lv->connect()) {
        std::fprintf(stderr, "could not connect to the loopback server\n");
        return 1;
    }
    g_lv = lv.get();
    // No question is expected; one that comes is told and answered so that
    // the round goes on.
    TransferResumeDialog::setRunner([](TransferResumeDialog* d) {
        std::fprintf(stderr, "asked: %s\n", qPrintable(d->message()));
        return int(TransferResumeDialog::OVERWRITE);
    });
    TransferThreadManager* manager = TransferThreadManager::instance();
    manager->setSimultaneousDownloads(10);
    manager->setDownloadSpeedLimit(0);
    manager->setUploadSpeedLimit(0);
    const QString batchDir = downloads.path() + QStringLiteral("/batch");
    const QString directDir = downloads.path() + QStringLiteral("/direct");
    int rc = 0;

    clearFolder(batchDir);
    clearFolder(directDir);
    const double smallBatch = batchRound(small, qint64(kSmallSize), batchDir);
    const double smallDirect = directRound(small, directDir);
    std::printf("1000 x 4 KiB: batch %.3f s, direct %.3f s\n", smallBatch, smallDirect);
    if (smallBatch > 0 && smallDirect > 0)
        std::printf("ratio transfers_1000_files_4k_batch_vs_direct_requests %.2f\n", smallBatch / smallDirect);
    else
        rc = 1;

    // Many tiny uploads: each finished file has to free its slot for the next.
    manager->setSimultaneousUploads(kUploadSlots);
    {
        const QString tinyBatchDir = downloads.path() + QStringLiteral("/tinybatch");
        const QString tinyDirectDir = downloads.path() + QStringLiteral("/tinydirect");
        clearFolder(tinyBatchDir);
        clearFolder(tinyDirectDir);
        QStringList batchFiles, directFiles;
        const QByteArray tiny(int(kTinySize), 't');
        for (int i = 0; i < kTinyUploads; ++i) {
            const QString b = tinyBatchDir + QStringLiteral("/ub%1.bin").arg(i);
            const QString d = tinyDirectDir + QStringLiteral("/ud%1.bin").arg(i);
            for (const QString& f : {b, d}) {
                QFile out(f);
                if (out.open(QIODevice::WriteOnly)) out.write(tiny);
            }
            batchFiles << b;
            directFiles << d;
        }
        const double tinyBatch = batchRound(batchFiles, qint64(kTinySize), QStringLiteral("/"), true);
        const double tinyDirect = directUploadLoop(directFiles, kUploadSlots);
        std::printf("%d x %zu bytes up, %d slots: batch %.3f s (%.1f files/s), loop %.3f s (%.1f files/s)\n",
                    kTinyUploads, kTinySize, kUploadSlots, tinyBatch, tinyBatch > 0 ? kTinyUploads / tinyBatch : 0.0,
                    tinyDirect, tinyDirect > 0 ? kTinyUploads / tinyDirect : 0.0);
        if (tinyBatch > 0 && tinyDirect > 0)
            std::printf("ratio transfers_200_tiny_uploads_loop_vs_batch_files_per_second %.2f\n", tinyBatch / tinyDirect);
        else
            rc = 1;
    }

    clearFolder(batchDir);
    clearFolder(directDir);
    const double bigBatch = batchRound({QStringLiteral("/big.bin")}, qint64(kBigSize), batchDir);
    QFile::remove(batchDir + QStringLiteral("/big.bin"));
    const double bigDirect = directRound({QStringLiteral("/big.bin")}, directDir);
    QFile::remove(directDir + QStringLiteral("/big.bin"));
    std::printf("200 MB: batch %.3f s, direct %.3f s\n", bigBatch, bigDirect);
    if (bigBatch > 0 && bigDirect > 0)
        std::printf("ratio transfers_200mb_download_batch_vs_direct_request %.2f\n", bigBatch / bigDirect);
    else
        rc = 1;

    // The bare copy, then the same size down and up through batches. Ten
    // download slots leave none for uploads.
    manager->setSimultaneousDownloads(5);
    manager->setSimultaneousUploads(5);
    clearFolder(batchDir);
    double plain = 0;
    {
        const std::string bytes(kBigSize, 'b');
        plain = plaintcp::copy(batchDir.toStdString(), bytes).wall;
        QFile::remove(batchDir + QStringLiteral("/plain.bin"));
    }
    const double bigDown = batchRound({QStringLiteral("/big.bin")}, qint64(kBigSize), batchDir);
    const QString upSource = batchDir + QStringLiteral("/big.bin");
    store->remove(kParent, "/big.bin");
    const bool haveSource = QFileInfo(upSource).size() == qint64(kBigSize);
    if (!haveSource) std::fprintf(stderr, "the downloaded 200 MB file is not there to upload\n");
    const double bigUp = haveSource ? batchRound({upSource}, qint64(kBigSize), QStringLiteral("/"), true) : -1;
    // The server keeps the bytes once their connection has ended.
    const bool stored = bigUp > 0 &&
                        QTest::qWaitFor(
                            [&] {
                                const auto ups = store->uploads();
                                return !ups.empty() && ups.back().name == "/big.bin" && ups.back().stored;
                            },
                            60000) &&
                        store->hasFile(kParent, "/big.bin");
    if (bigUp > 0 && !stored) std::fprintf(stderr, "the uploaded 200 MB file did not reach the server's store\n");
    QFile::remove(upSource);
    std::printf("200 MB: plain TCP copy %.3f s, batch download %.3f s, batch upload %.3f s\n", plain, bigDown, bigUp);
    if (plain > 0 && bigDown > 0)
        std::printf("ratio transfers_200mb_download_batch_vs_plain_tcp %.2f\n", bigDown / plain);
    else
        rc = 1;
    if (plain > 0 && stored)
        std::printf("ratio transfers_200mb_upload_batch_vs_plain_tcp %.2f\n", bigUp / plain);
    else
        rc = 1;

    clearFolder(batchDir);
    manager->setDownloadSpeedLimit(kLimitKiB);
    const double limited = batchRound({QStringLiteral("/limited.bin")}, qint64(kLimitedSize), batchDir);
    manager->setDownloadSpeedLimit(0);
    if (limited > 0) {
        const double rate = double(kLimitedSize) / limited;
        std::printf("3 MiB under 1 MiB/s: %.3f s, %.0f bytes/s\n", limited, rate);
        std::printf("ratio transfers_download_rate_vs_1mib_limit %.2f\n", rate / double(kLimitKiB * 1024));
    } else {
        rc = 1;
    }
    if (rc != 0) std::fprintf(stderr, "a transfer did not finish\n");

    TransferResumeDialog::setRunner({});
    relay.reset();
    lv.reset();
    delete TransferThreadManager::instance();
    UIFileTransferManager::destroyInstance();
    TransferManagerSeam::install(nullptr);
    SingletonBase::destroyAll();
    return rc;
}
