#include "transferthread.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QPointer>
#include <QTimer>
#include <QUuid>
#include <QWaitCondition>

#include <vmxclient/vmxclient.h>
#include <vmxclient/vmxclient_filetransfer.h>

#include "bridge/ecbdata.h"
#include "bridge/errorcallbacklist.h"
#include "foundation/channelpasswordcache.h"
#include "foundation/clienthelpers.h"
#include "foundation/settings/settingsdatabase.h"
#include "foundation/uilog.h"
#include "serverview/seams/serverviewseams.h"
#include "serverview/serverview.h"
#include "transferinvariants.h"
#include "transferthreadmanager.h"
#include "uifiletransfer.h"

// Broken invariants name this file as the program's layout places it,
// whatever folder the source sits in here.
namespace {
constexpr char kAssertionSource[] = "client/clientui/UI_qt/transferthread";
}  // namespace

namespace {

constexpr unsigned int kFileExists = 0x0802;
constexpr unsigned int kComplete = 0x0811;
constexpr unsigned int kInvalidTransferID = 0x0805;
constexpr int kErrorMessageKind = 18;
constexpr int kTransferCompleteNotification = 0xA002;
// The pause of a round that cannot start a file.
constexpr int kRoundPauseMs = 100;
// At most this many transfers run in all batches together.
constexpr int kMaxRunningTransfers = 10;

TransferThread::Sleep& sleeper() {
    static TransferThread::Sleep s;
    return s;
}

void plainLog(int level, const QString& text) { uilog::write(level, text, QString()); }

uint64 nowSeconds() { return static_cast<uint64>(QDateTime::currentSecsSinceEpoch()); }

QString withSlash(const QString& folder) {
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

QString collapseSlashes(QString text) {
    while (text.contains(QStringLiteral("//"))) text.replace(QStringLiteral("//"), QStringLiteral("/"));
    return text;
}

}  // namespace

void TransferThread::setSleep(Sleep sleep) { sleeper() = std::move(sleep); }

namespace {
// Counts the files of all batches that ended (their slots freed).
struct SlotEvents {
    QMutex mutex;
    QWaitCondition freed;
    quint64 generation = 0;
};
SlotEvents& slotEvents() {
    static SlotEvents e;
    return e;
}
}  // namespace

quint64 TransferThread::slotGeneration() {
    SlotEvents& e = slotEvents();
    QMutexLocker lock(&e.mutex);
    return e.generation;
}

void TransferThread::slotFreed() {
    SlotEvents& e = slotEvents();
    QMutexLocker lock(&e.mutex);
    ++e.generation;
    e.freed.wakeAll();
}

// A round whose slots were all taken slept its full pause (100 ms) before
// it looked again, however soon a file ended: with two upload slots many
// small files went at about ten per second. It waits for the end of a file
// instead, woken at once; the pause stays as the bound of the wait, for what
// frees a slot without a file ending (a changed slot count, a halt). The
// tests' pause (setSleep) is not used here: this wait ends on its event.
void TransferThread::waitForSlot(quint64 seen) {
    SlotEvents& e = slotEvents();
    QMutexLocker lock(&e.mutex);
    if (e.generation == seen) e.freed.wait(&e.mutex, QDeadlineTimer(kRoundPauseMs));
}

void TransferThread::sleepMs(int ms) {
    if (sleeper())
        sleeper()(ms);
    else
        QThread::msleep(static_cast<unsigned long>(ms));
}

TransferThread::TransferThread(const QList<TransferItem*>& files, uint64 scHandlerID, uint64 channelID)
    : QThread(nullptr), m_scHandlerID(scHandlerID), m_channelID(channelID) {
    transferinvariants::checkApplicationAndMainWindowAt(kAssertionSource, __LINE__);
    m_pServerView = UIFileTransferManager::serverView(scHandlerID);
    if (m_pServerView.isNull()) uilog::assertionAt(QStringLiteral("m_pServerView"), kAssertionSource, __LINE__);
    m_uuid = QUuid::createUuid().toString();
    m_serverUID = getServerVariableAsQString(scHandlerID, 0);
    char* name = nullptr;
    if (vmxclient_getChannelVariableAsString(scHandlerID, channelID, 0, &name) == ERROR_ok) {
        m_channelName = QString::fromUtf8(name ? name : "");
        vmxclient_freeMemory(name);
    } else {
        plainLog(LogLevel_ERROR, QStringLiteral("Error querying channel name"));
        m_channelName = tr("Invalid channel");
    }
    m_queuedItems = files;
    for (TransferItem* f : files) setProgress(f->source, f->size, 0);
    m_fileCount = static_cast<int>(files.size());
    if (!files.isEmpty()) m_upload = files.first()->upload;

    UIFileTransferManager* manager = UIFileTransferManager::instance();
    if (manager != nullptr) {
        connect(manager, &UIFileTransferManager::transferAdded, this, &TransferThread::onTransferAdded);
        connect(manager, &UIFileTransferManager::transferUpdate, this, &TransferThread::onTransferUpdate);
        connect(manager, &UIFileTransferManager::resetTotalSpeed, this, &TransferThread::onResetTotalSpeed);
        connect(manager, &UIFileTransferManager::transferRemoved, this, &TransferThread::onTransferRemoved);
        connect(manager, &UIFileTransferManager::transferSkipped, this, &TransferThread::onTransferSkipped);
    }
}

TransferThread::~TransferThread() {
    // The manager deletes a batch only once its thread has ended.
    if (isRunning()) {
        m_aborted = true;
        wait();
    }
    QMutexLocker lock(&m_itemsMutex);
    qDeleteAll(m_queuedItems);
    qDeleteAll(m_startedItems);
    qDeleteAll(m_failedItems);
}

// ---------------------------------------------------------------- queries

QString TransferThread::getPath() const {
    QMutexLocker lock(&m_itemsMutex);
    return m_path;
}
void TransferThread::setPath(const QString& path) {
    QMutexLocker lock(&m_itemsMutex);
    m_path = path;
}
QString TransferThread::getTooltip() const {
    QMutexLocker lock(&m_itemsMutex);
    return m_tooltip;
}
QString TransferThread::getErrorMessage() const {
    QMutexLocker lock(&m_itemsMutex);
    return m_errorMessage;
}
void TransferThread::setThreadError(const QString& text) {
    QMutexLocker lock(&m_itemsMutex);
    m_failed = true;
    m_errorMessage = text;
}

void TransferThread::setErrorAfterLastFile(const QString& text) {
    QMutexLocker lock(&m_itemsMutex);
    m_errorAfterLastFile = text;
}

bool TransferThread::hasStatus(unsigned int mask) const {
    QMutexLocker lock(&m_mutex);
    return (m_status & mask) == mask;
}
unsigned int TransferThread::status() const {
    QMutexLocker lock(&m_mutex);
    return m_status;
}
void TransferThread::setStatus(unsigned int bits) {
    QMutexLocker lock(&m_mutex);
    m_status |= bits;
}
void TransferThread::clearStatus(unsigned int bits) {
    QMutexLocker lock(&m_mutex);
    m_status &= ~bits;
}

void TransferThread::setProgress(const QString& key, uint64 total, uint64 done) {
    QMutexLocker lock(&m_itemsMutex);
    const auto old = m_progress.constFind(key);
    if (old != m_progress.constEnd()) {
        m_progressTotal -= old->first;
        m_progressDone -= old->second;
    }
    m_progress.insert(key, {total, done});
    m_progressTotal += total;
    m_progressDone += done;
}

uint64 TransferThread::getTransferredBytes() const {
    QMutexLocker lock(&m_itemsMutex);
    return m_progressDone;
}
uint64 TransferThread::getTotalBytes() const {
    QMutexLocker lock(&m_itemsMutex);
    return m_progressTotal;
}
int TransferThread::getProgressPercent() const {
    const uint64 transferred = getTransferredBytes();
    const uint64 total = getTotalBytes();
    if (transferred == 0 || total == 0) return -1;
    return static_cast<int>(static_cast<double>(transferred) / static_cast<double>(total) * 100.0);
}

bool TransferThread::isDone() const {
    if (m_cancelled) return true;
    if (m_halted || !isFinished()) return false;
    QMutexLocker lock(&m_itemsMutex);
    return m_startedItems.isEmpty();
}

bool TransferThread::containsTransfer(uint64 scHandlerID, uint64 channelID, const QString& source,
                                      const QString& targetFolder) const {
    if (scHandlerID != m_scHandlerID || channelID != m_channelID) return false;
    QString t = targetFolder;
    if (source.endsWith(QLatin1Char('/'))) t = collapseSlashes(targetFolder + source);
    QMutexLocker lock(&m_itemsMutex);
    for (const QList<TransferItem*>* list : {&m_queuedItems, &m_startedItems})
        for (const TransferItem* f : *list)
            if (f->source == source && withSlash(f->targetFolder) == t) return true;
    return false;
}

int TransferThread::startedItemCount() const {
    QMutexLocker lock(&m_itemsMutex);
    return static_cast<int>(m_startedItems.size());
}
int TransferThread::queuedItemCount() const {
    QMutexLocker lock(&m_itemsMutex);
    return static_cast<int>(m_queuedItems.size());
}
int TransferThread::fileCount() const {
    QMutexLocker lock(&m_itemsMutex);
    return m_fileCount;
}
int TransferThread::startedCount() const {
    QMutexLocker lock(&m_itemsMutex);
    return m_startedCount;
}
uint64 TransferThread::totalSpeed() const {
    QMutexLocker lock(&m_itemsMutex);
    return m_totalSpeed;
}
uint64 TransferThread::timeLeft() const {
    QMutexLocker lock(&m_itemsMutex);
    return m_timeLeft;
}
uint64 TransferThread::elapsed() const {
    QMutexLocker lock(&m_itemsMutex);
    return m_elapsed;
}
uint64 TransferThread::averageSpeed() const {
    QMutexLocker lock(&m_itemsMutex);
    return m_averageSpeed;
}

namespace {
QList<TransferItem> copies(const QList<TransferItem*>& list) {
    QList<TransferItem> out;
    out.reserve(list.size());
    for (const TransferItem* f : list) out.append(*f);
    return out;
}
}  // namespace

QList<TransferItem> TransferThread::queuedItems() const {
    QMutexLocker lock(&m_itemsMutex);
    return copies(m_queuedItems);
}
QList<TransferItem> TransferThread::startedItems() const {
    QMutexLocker lock(&m_itemsMutex);
    return copies(m_startedItems);
}
QList<TransferItem> TransferThread::failedItems() const {
    QMutexLocker lock(&m_itemsMutex);
    return copies(m_failedItems);
}

void TransferThread::setWaitingForUser() {
    m_waiting = true;
    setStatus(WaitingForUser);
    emit transferUpdated(this, nullptr);
}

void TransferThread::clearWaitingForUser() {
    m_waiting = false;
    clearStatus(WaitingForUser);
    emit transferUpdated(this, nullptr);
}

void TransferThread::startRun() {
    if (isRunning()) return;
    m_aborted = false;
    start();
}

void TransferThread::requestStart(TransferThread* batch, int mode) {
    TransferThreadManager* manager = TransferThreadManager::instance();
    QMutexLocker lock(&manager->startMutex());
    manager->startTransferThread(batch, mode);
}

// ---------------------------------------------------------------- dispatch

void TransferThread::run() {
    m_readyToRemove = false;
    // Asked of the interface's thread: the call reads the settings database,
    // whose connection may be used only by the thread that opened it.
    if (!m_continuation)
        QMetaObject::invokeMethod(TransferThreadManager::instance(), "showTransferViewOnStart", Qt::QueuedConnection);
    // A halt or a stop given to the batch before its run began stays: its
    // flag (m_halted, m_cancelled) and its bit of the status word. Cleared
    // here, as at first, a batch halted or stopped at 0 bytes (before or
    // during the pause below, or a stopped batch to which a folder's
    // listing adds files) went on and transferred everything while its row
    // still showed it halted. The construction, a restart and a resume
    // clear them where that is meant.
    {
        QMutexLocker lock(&m_mutex);
        if ((m_status & ResumedWaiting) == 0) m_status &= Halted | (m_cancelled ? Cancelled : 0u);
    }
    sleepMs(kRoundPauseMs);
    {
        // An error given to the batch before its run began (a folder
        // download whose only folder was gone) stays; a restart clears it.
        QMutexLocker lock(&m_itemsMutex);
        m_failed = !m_errorMessage.isEmpty();
    }
    // The abort flag was cleared when this run was asked for (startRun).
    // Cleared here, after the pause, an abort in the run's first 100 ms
    // (Save at the quit, the program's end) was forgotten: the batch started
    // the download just stored for the next login, and the end of the
    // program waited for its run.
    TransferThreadManager* manager = TransferThreadManager::instance();
    if (queuedItemCount() != 0) {
        for (;;) {
            // Taken before the counts are read, so that a file ending
            // meanwhile is not missed by the wait.
            const quint64 seen = slotGeneration();
            if (m_cancelled || m_aborted) {
                clearStatus(Dispatching);
                break;
            }
            if (m_waiting || m_halted) {
                clearStatus(Dispatching);
                sleepMs(kRoundPauseMs);
            } else if (manager->getRunningTransferCount(UIFileTransfer::BOTH) >= kMaxRunningTransfers) {
                waitForSlot(seen);
            } else if (queuedItemCount() != 0) {
                m_continuation = false;
                bool upload = false;
                {
                    QMutexLocker lock(&m_itemsMutex);
                    upload = !m_queuedItems.isEmpty() && m_queuedItems.first()->upload;
                }
                const int running =
                    manager->getRunningTransferCount(upload ? UIFileTransfer::UPLOAD : UIFileTransfer::DOWNLOAD);
                int limit = upload ? manager->getSimultaneousUploads() : manager->getSimultaneousDownloads();
                if (limit < 0 || limit > 10) limit = 2;
                if (running < limit && queuedItemCount() != 0)
                    startFile();
                else
                    waitForSlot(seen);
            }
            if (queuedItemCount() == 0) break;
        }
    }
    // A run that began on a stopped batch (files added to it after the
    // stop took back its ready-to-remove flag) is over as the stop left it.
    if (m_cancelled) m_readyToRemove = true;
    if (!m_continuation) requestStart(this, RunEnded);
}

void TransferThread::startFile() {
    setStatus(Dispatching);
    clearStatus(ResumedWaiting);
    TransferItem copy;
    {
        QMutexLocker lock(&m_itemsMutex);
        if (m_queuedItems.isEmpty()) return;
        TransferItem* f = m_queuedItems.takeFirst();
        if (!f->overwrite) ++m_startedCount;
        const QString where = f->upload ? QFileInfo(f->targetFolder).path() : QFileInfo(f->source).path();
        // The channel name and the folder come from the server and are put
        // into rich text: unescaped, a name holding "<" or "&" would be
        // read as markup and the tool tip would show something else.
        m_tooltip = QStringLiteral("<p style='white-space:nowrap'>") +
                    (f->upload ? tr("upload to: ") : tr("download from: ")) +
                    (f->upload ? QStringLiteral("<span style='color:black' style='white-space:nowrap;'>")
                               : QStringLiteral("<span style='color:black; white-space:nowrap;'>")) +
                    m_channelName.toHtmlEscaped() + where.toHtmlEscaped() + QStringLiteral("</span></p>");
        f->state = TransferItem::Started;
        m_startedItems.append(f);
        copy = *f;
    }
    const bool folder = copy.source.endsWith(QLatin1Char('/'));
    if (copy.upload && folder) {
        m_waiting = true;
        const QString path = copy.targetFolder.left(copy.targetFolder.size() - 1);
        if (m_aborted) return;
        // Sent from the interface's thread, where the server tab lives: used
        // from this thread, the tab could be deleted there (a closed tab, a
        // lost connection) between the check and the use of its answer list.
        QMetaObject::invokeMethod(this, [this, path] { createRemoteDirectory(path); }, Qt::BlockingQueuedConnection);
        return;
    }
    if (!copy.upload && folder) m_continuation = true;
    FileInfoList list;
    FileInfo info(QFileInfo(copy.source), m_scHandlerID, m_channelID, m_uuid,
                          folder || copy.upload ? 0 : copy.size,
                          folder || copy.upload ? 0 : copy.dateTime, !folder && !copy.upload && copy.resume);
    info.path = copy.targetFolder;
    list.append(info);
    // Once the batch is being removed or the program quits nothing waits
    // for the UI thread any more.
    if (m_aborted) return;
    const bool overwrite = copy.overwrite;
    const bool resume = copy.resume;
    if (copy.upload) {
        QMetaObject::invokeMethod(
            this,
            [list, overwrite, resume] {
                if (UIFileTransferManager* m = UIFileTransferManager::instance()) m->uploadFiles(list, overwrite, resume);
            },
            Qt::BlockingQueuedConnection);
    } else {
        QMetaObject::invokeMethod(
            this,
            [list] {
                if (UIFileTransferManager* m = UIFileTransferManager::instance()) m->downloadFiles(list);
            },
            Qt::BlockingQueuedConnection);
    }
}

// ---------------------------------------------------------------- control

void TransferThread::addFiles(const QList<TransferItem*>& files) {
    QPointer<TransferThread> self(this);
    for (TransferItem* g : files) {
        bool putBack = false;
        {
            QMutexLocker lock(&m_itemsMutex);
            TransferItem* started = nullptr;
            for (TransferItem* s : m_startedItems)
                if (s->source == g->source) {
                    started = s;
                    break;
                }
            if (started != nullptr) {
                m_startedItems.removeOne(started);
                if (started != g) delete started;
                m_queuedItems.prepend(g);
                putBack = true;
            } else {
                if (!g->resume) ++m_fileCount;
                m_queuedItems.append(g);
            }
        }
        // A long list put back keeps the window answering: the pending
        // events run between two files, with the lists unlocked (a query of
        // the transfer list takes the lock).
        QCoreApplication* app = QCoreApplication::instance();
        if (putBack && app != nullptr && QThread::currentThread() == app->thread()) {
            QCoreApplication::processEvents();
            if (self.isNull()) return;
        }
    }
    if (!isRunning()) {
        {
            QMutexLocker lock(&m_itemsMutex);
            if (m_startedItems.isEmpty()) {
                for (TransferItem* q : m_queuedItems)
                    if (!files.contains(q)) delete q;
                m_queuedItems = files;
            }
        }
        m_readyToRemove = false;
        m_continuation = true;
        requestStart(this, RestartAfterAdd);
    }
    QMutexLocker lock(&m_itemsMutex);
    for (TransferItem* q : m_queuedItems)
        if (!m_progress.contains(q->source)) setProgress(q->source, q->size, 0);
}

void TransferThread::restart(bool resume) {
    QList<TransferItem*> taken;
    {
        QMutexLocker lock(&m_itemsMutex);
        taken = m_failedItems;
        m_failedItems.clear();
        qDeleteAll(m_queuedItems);
        m_queuedItems.clear();
        m_fileCount = 0;
        m_errorMessage.clear();
        m_errorAfterLastFile.clear();
        m_totalSpeed = m_timeLeft = m_startTime = m_elapsed = m_averageSpeed = 0;
        m_startedCount = 0;
    }
    m_halted = m_failed = m_cancelled = m_upload = m_waiting = false;
    {
        QMutexLocker lock(&m_mutex);
        m_status = 0;
    }
    m_readyToRemove = false;
    m_resumeChoice = resume ? UIFileTransferManager::RESUME : UIFileTransferManager::OVERWRITE;
    for (TransferItem* f : taken) {
        f->resume = resume;
        f->overwrite = !resume;
        f->state = TransferItem::Waiting;
    }
    if (!taken.isEmpty()) m_upload = taken.first()->upload;
    addFiles(taken);
    QMutexLocker lock(&m_itemsMutex);
    for (TransferItem* s : m_startedItems)
        if (!taken.contains(s)) delete s;
    m_startedItems.clear();
}

bool TransferThread::knows(UIFileTransfer* transfer) const {
    UIFileTransferManager* manager = UIFileTransferManager::instance();
    return manager != nullptr && manager->getTransfers().contains(transfer);
}

void TransferThread::sendHalt(UIFileTransfer* r, bool deleteFile, std::function<void(const ECBData&)> answer) {
    QByteArray code;
    if (!m_serverDisconnect && !m_pServerView.isNull() && answer)
        code = m_pServerView->errorCallbackList()->add(answer, true, this).toUtf8();
    const unsigned int error =
        vmxclient_haltTransfer(r->m_scHandlerID, r->m_transferID, deleteFile ? 1 : 0, code.isEmpty() ? nullptr : code.constData());
    if (error == kInvalidTransferID)
        plainLog(LogLevel_INFO, QStringLiteral("Trying to halt transfer, invalid transferID"));
    else if (error != ERROR_ok)
        plainLog(LogLevel_INFO, QStringLiteral("Trying to halt transfer, error %1").arg(error));
}

void TransferThread::toggleHalt() {
    if (m_halted) {
        clearStatus(Halted);
        resumeHaltedTransfers();
        m_halted = false;
        return;
    }
    m_halted = true;
    clearStatus(Dispatching);
    setStatus(Halted);
    if (UIFileTransferManager* manager = UIFileTransferManager::instance()) {
        for (UIFileTransfer* r : manager->getTransfers()) {
            if (r->getUuid() != m_uuid || r->m_finished || r->m_transferID == 0) continue;
            sendHalt(r, false, [this, r](const ECBData&) {
                if (knows(r)) onHaltAnswer(r);
            });
        }
    }
    emit transferUpdated(this, nullptr);
}

void TransferThread::onHaltAnswer(UIFileTransfer* r) {
    if (!r->m_finished) {
        r->m_halted = true;
        r->m_cancelled = false;
        {
            QMutexLocker lock(&m_itemsMutex);
            --m_startedCount;
        }
        m_haltedTransfers.append(r);
        // Resumed before the server answered the stop: nothing was there to
        // resume then, so the record goes on now instead of staying stopped
        // in a batch that no longer shows as halted.
        if (!m_halted && !m_cancelled) {
            resumeHaltedTransfers();
            return;
        }
    }
    emit transferUpdated(this, r);
}

void TransferThread::resumeHaltedTransfers() {
    if (m_haltedTransfers.isEmpty()) {
        emit transferUpdated(this, nullptr);
        return;
    }
    while (!m_haltedTransfers.isEmpty()) {
        m_readyToRemove = false;
        UIFileTransfer* r = m_haltedTransfers.takeFirst();
        if (!knows(r)) continue;
        const QString name = r->recordName();
        TransferItem* f = nullptr;
        {
            QMutexLocker lock(&m_itemsMutex);
            for (TransferItem* s : m_startedItems)
                if (s->source == name) {
                    f = s;
                    break;
                }
            if (f == nullptr) continue;
            m_startedItems.removeOne(f);
        }
        f->overwrite = false;
        f->resume = true;
        addFiles({f});
        r->m_halted = false;
        r->m_status = 0;
        setStatus(ResumedWaiting);
        emit transferUpdated(this, r);
    }
    emit transferUpdated(this, nullptr);
}

void TransferThread::stopTransfers(bool deleteFiles) {
    m_cancelled = true;
    clearStatus(ResumedWaiting | Halted | Dispatching);
    setStatus(Cancelled);
    if (m_halted) {
        while (!m_haltedTransfers.isEmpty()) {
            UIFileTransfer* r = m_haltedTransfers.takeFirst();
            if (!knows(r) || r->getUuid() != m_uuid || r->m_finished || r->m_halted || r->m_transferID == 0) continue;
            sendHalt(r, deleteFiles, [this, r](const ECBData&) {
                if (knows(r)) onStopAnswer(r);
            });
            emit transferUpdated(this, r);
        }
    }
    m_halted = false;
    m_readyToRemove = true;
    cancelTransfers(deleteFiles);
    emit transferUpdated(this, nullptr);
}

void TransferThread::cancelTransfers(bool deleteFiles) {
    m_halted = false;
    clearStatus(Halted);
    if (UIFileTransferManager* manager = UIFileTransferManager::instance()) {
        for (UIFileTransfer* r : manager->getTransfers()) {
            if (!knows(r)) continue;
            if (r->getUuid() != m_uuid || r->m_finished || r->m_halted || r->m_transferID == 0) continue;
            stopTransfer(r, deleteFiles);
        }
    }
    if (status() == 0 || m_serverDisconnect) {
        clearStatus(Dispatching | Halted);
        setStatus(Cancelled);
    }
}

void TransferThread::stopTransfer(UIFileTransfer* r, bool deleteFile) {
    if (r == nullptr || r->m_scHandlerID != m_scHandlerID || r->m_channelID != m_channelID || r->m_transferID == 0)
        return;
    if (r->m_finished) {
        emit transferUpdated(this, r);
        return;
    }
    sendHalt(r, deleteFile, [this, r](const ECBData&) {
        if (knows(r)) onStopAnswer(r);
    });
    while (!m_haltedTransfers.isEmpty()) {
        UIFileTransfer* h = m_haltedTransfers.takeFirst();
        if (!knows(h) || h->m_transferID == 0 || h->m_finished) continue;
        sendHalt(h, deleteFile, [](const ECBData&) {});
        h->m_sizeDone = 0;
        h->m_lastSizeDone = 0;
        h->m_cancelled = true;
    }
    emit transferUpdated(this, r);
}

void TransferThread::onStopAnswer(UIFileTransfer* r) {
    r->m_cancelled = true;
    r->m_sizeDone = 0;
    r->m_lastSizeDone = 0;
    r->m_halted = false;
    emit transferUpdated(this, r);
}

void TransferThread::createRemoteDirectory(const QString& path) {
    QByteArray code;
    if (!m_serverDisconnect && !m_pServerView.isNull())
        code = m_pServerView->errorCallbackList()
                   ->add([this, path](const ECBData& answer) { onCreateDirectoryAnswer(answer, path); }, true, this)
                   .toUtf8();
    ChannelPasswordCache* cache = ChannelPasswordCache::forServer(m_scHandlerID);
    const QByteArray pw = cache ? cache->password(m_channelID).toUtf8() : QByteArray();
    const QByteArray folder = path.toUtf8();
    const unsigned int error = vmxclient_requestCreateDirectory(m_scHandlerID, m_channelID, pw.constData(),
                                                                folder.constData(),
                                                                code.isEmpty() ? nullptr : code.constData());
    if (error == ERROR_ok) return;
    plainLog(LogLevel_WARNING, QStringLiteral("Failed to create directory"));
    // Nothing was sent, so no answer will ever end the wait: the batch
    // fails with the library's text instead of idling for good.
    QString text = UIFileTransferManager::libraryErrorText(error);
    if (text.isEmpty()) text = tr("Failed to create directory");
    {
        QMutexLocker lock(&m_itemsMutex);
        m_errorMessage = text;
    }
    m_failed = true;
    m_aborted = true;
    // Kept for a restart, as after any failure.
    moveToFailedItems();
    m_readyToRemove = true;
    m_waiting = false;
    setStatus(Error);
    emit transferUpdated(this, nullptr);
}

void TransferThread::onCreateDirectoryAnswer(const ECBData& answer, const QString& path) {
    if (path.isEmpty()) uilog::assertionAt(QStringLiteral("!path.isEmpty()"), kAssertionSource, __LINE__);
    if (answer.error == ERROR_ok) {
        if (UIFileTransferManager* manager = UIFileTransferManager::instance())
            emit manager->directoryCreated(path, m_scHandlerID, m_channelID);
    } else if (answer.error == kFileExists) {
        answer.errorMessage.clear();
    } else {
        const QString text = UIFileTransferManager::libraryErrorText(answer.error);
        if (!text.isEmpty()) {
            // The chat line is rich text; the folder and the server's text
            // are escaped so that neither can put markup into it.
            if (!m_serverDisconnect && !m_pServerView.isNull())
                m_pServerView->printMessageIfThisServer(
                    tr("Error creating directory \"%1\": %2").arg((m_channelName + path).toHtmlEscaped(), text.toHtmlEscaped()),
                    m_scHandlerID, kErrorMessageKind);
            m_failed = true;
            QMutexLocker lock(&m_itemsMutex);
            m_errorMessage = text;
        }
        m_aborted = true;
        answer.errorMessage.clear();
    }
    {
        QMutexLocker lock(&m_itemsMutex);
        for (TransferItem* s : m_startedItems) {
            if (s->targetFolder == path + QLatin1Char('/')) {
                m_startedItems.removeOne(s);
                delete s;
                break;
            }
        }
    }
    m_waiting = false;
    emit transferUpdated(this, nullptr);
}

void TransferThread::moveToFailedItems() {
    QMutexLocker lock(&m_itemsMutex);
    m_failedItems.append(m_startedItems);
    m_failedItems.append(m_queuedItems);
    m_startedItems.clear();
    m_queuedItems.clear();
}

// ---------------------------------------------------------------- tracking

bool TransferThread::isOwn(const UIFileTransfer* r) const {
    if (r == nullptr) return false;
    if (r->getUuid().isEmpty()) uilog::assertionAt(QStringLiteral("!ft->getUuid().isEmpty()"), kAssertionSource, __LINE__);
    return r->getUuid() == m_uuid && r->m_scHandlerID == m_scHandlerID && r->m_channelID == m_channelID;
}

void TransferThread::libraryError(const QString& prefix, unsigned int error) {
    const QString text = UIFileTransferManager::libraryErrorText(error);
    if (!text.isEmpty()) plainLog(LogLevel_ERROR, prefix + text);
}

void TransferThread::onResetTotalSpeed() {
    // A halted batch moves nothing: its last speed is no speed of now (the
    // speed lines would go on showing it for as long as it is halted).
    QMutexLocker lock(&m_itemsMutex);
    m_totalSpeed = 0;
}

void TransferThread::onTransferAdded(UIFileTransfer* r) {
    {
        QMutexLocker lock(&m_itemsMutex);
        if (m_startTime == 0) m_startTime = nowSeconds();
    }
    if (!isOwn(r)) return;
    if (!r->m_fileName.isEmpty()) {
        const QString name = r->recordName();
        QMutexLocker lock(&m_itemsMutex);
        for (TransferItem* s : m_startedItems) {
            if (s->source != name) continue;
            if (r->m_status == 0 || r->m_status == kComplete) {
                s->state = TransferItem::Accepted;
                if (!r->m_dirOnly) {
                    r->m_status = 0;
                    r->m_errorMessage.clear();
                }
                break;
            }
            s->state = TransferItem::Failed;
        }
    }
    if (!r->m_dirOnly) {
        uint64 size = 0;
        uint64 done = 0;
        unsigned int error = vmxclient_getTransferFileSize(r->m_transferID, &size);
        if (error == ERROR_ok) error = vmxclient_getTransferFileSizeDone(r->m_transferID, &done);
        if (error != ERROR_ok) {
            libraryError(QStringLiteral("Error in filetransfer add: "), error);
            return;
        }
        r->m_size = size;
        r->m_sizeDone = done;
    }
    if (!m_isQueue) emit transferAdded(this, r);
}

void TransferThread::onTransferUpdate(UIFileTransfer* r) {
    if (!isOwn(r)) return;
    const QString name = r->recordName();
    if (!r->m_errorMessage.isEmpty() && r->m_status != kFileExists) {
        {
            QMutexLocker lock(&m_itemsMutex);
            for (TransferItem* s : m_startedItems) {
                if (s->source == name) {
                    s->state = TransferItem::Failed;
                    break;
                }
            }
        }
        m_aborted = true;
        moveToFailedItems();
        m_failed = true;
        m_readyToRemove = true;
        setStatus(Error);
        {
            QMutexLocker lock(&m_itemsMutex);
            m_errorMessage = r->m_errorMessage;
            if (m_isQueue) m_errorMessage += QLatin1Char(' ') + r->m_fileName;
        }
        stopTransfers(true);
    }
    if (r->m_finished && !r->m_dirOnly && r->m_transferID != 0) {
        float average = 0;
        uint64 runTime = 0;
        unsigned int error = vmxclient_getAverageTransferSpeed(r->m_transferID, &average);
        if (error == ERROR_ok) error = vmxclient_getTransferRunTime(r->m_transferID, &runTime);
        if (error != ERROR_ok) {
            libraryError(QStringLiteral("Error in filetransfer update: "), error);
            return;
        }
        const uint64 avg = average > 0 ? static_cast<uint64>(average) : 0;
        r->m_currentSpeed = 0;
        r->m_averageSpeed = avg;
        r->m_timeLeft = runTime / 1000;
        QMutexLocker lock(&m_itemsMutex);
        m_elapsed = nowSeconds() - m_startTime;
        m_averageSpeed = m_averageSpeed == 0 ? avg : (avg + m_averageSpeed) / 2;
    }
    if (!r->m_dirOnly && r->m_transferID != 0) {
        uint64 size = 0;
        uint64 done = 0;
        int state = 0;
        float speedF = 0;
        unsigned int error = vmxclient_getTransferFileSize(r->m_transferID, &size);
        if (error == ERROR_ok) error = vmxclient_getTransferFileSizeDone(r->m_transferID, &done);
        if (error == ERROR_ok) error = vmxclient_getTransferStatus(r->m_transferID, &state);
        if (error == ERROR_ok) error = vmxclient_getCurrentTransferSpeed(r->m_transferID, &speedF);
        if (error != ERROR_ok) {
            libraryError(QStringLiteral("Error in filetransfer update: "), error);
            return;
        }
        if (size != 0 && size != r->m_size) r->m_size = size;
        r->m_sizeDone = done;
        r->m_lastSizeDone = done;
        // A size that reads 0 gives no share to divide by.
        if (size != 0)
            r->m_percent = static_cast<int>(static_cast<double>(done) / static_cast<double>(size) * 100.0);
        else
            r->m_percent = r->m_finished ? 100 : 0;
        const uint64 speed = speedF > 0 ? static_cast<uint64>(speedF) : 0;
        r->m_currentSpeed = speed;
        r->m_averageSpeed = 0;
        // Unsigned: more bytes done than the size says (a file grown while
        // sent, a size read 0) would wrap to a time of many centuries.
        r->m_timeLeft = speed != 0 && r->m_size > r->m_sizeDone ? (r->m_size - r->m_sizeDone) / speed : 0;
        QMutexLocker lock(&m_itemsMutex);
        // A download's size reads 0 until the server's answer names it. Stored
        // as 0 it made the batch's total equal to its 0 bytes done, and the
        // transfers window showed a download that had just begun as finished
        // until the next tick; the size the batch already knows stands until
        // the library has one.
        const uint64 known = size != 0 ? size : m_progress.value(name, {r->m_size, 0}).first;
        setProgress(name, known, done);
        m_totalSpeed += speed;
        const uint64 transferred = m_progressDone;
        const uint64 total = m_progressTotal;
        m_timeLeft = m_totalSpeed != 0 && total > transferred ? (total - transferred) / m_totalSpeed : 0;
    }
    emit transferUpdated(this, r);
}

void TransferThread::onTransferRemoved(UIFileTransfer* r) {
    if (!isOwn(r)) return;
    if (!r->m_fileName.isEmpty()) {
        if (r->m_status == kFileExists) return;
        const QString name = r->recordName();
        QMutexLocker lock(&m_itemsMutex);
        for (TransferItem* s : m_startedItems) {
            if (s->source == name) {
                m_startedItems.removeOne(s);
                delete s;
                break;
            }
        }
        // Also when its file is no longer among the started ones: the
        // manager deletes the record after this signal, and a resume or a
        // stop would then reach it through the halted list.
        m_haltedTransfers.removeAll(r);
    }
    slotFreed();
    const int active = TransferThreadManager::instance()->getActiveTransferCount(r->m_upload ? UIFileTransfer::UPLOAD
                                                                                               : UIFileTransfer::DOWNLOAD);
    int pending = 0;
    bool queuedEmpty = false;
    QString error;
    {
        QMutexLocker lock(&m_itemsMutex);
        pending = static_cast<int>(m_startedItems.size() + m_queuedItems.size());
        queuedEmpty = m_queuedItems.isEmpty();
        if (queuedEmpty && pending == 0 && !m_errorAfterLastFile.isEmpty()) {
            m_errorMessage = m_errorAfterLastFile;
            m_errorAfterLastFile.clear();
        }
        error = m_errorMessage;
    }
    if (queuedEmpty && pending == 0) {
        clearStatus(Dispatching);
        setStatus(Finished);
        m_readyToRemove = true;
    }
    if (!error.isEmpty()) {
        setStatus(Error);
        m_failed = true;
        m_readyToRemove = true;
        m_aborted = true;
        r->m_errorMessage = error;
    } else if (hasStatus(Finished)) {
        if (r->m_status == kComplete && (active == 0 || pending == 0) && !m_pServerView.isNull()) {
            // Played with the tab's sound pack: the tab's label names no
            // pack, so the sound looked up under it would never be found
            // and the completion would stay silent.
            auto notifications = ServerViewSeams::current().notifications;
            if (notifications)
                notifications->playNotification(m_scHandlerID, m_pServerView->getSoundPackName(),
                                                kTransferCompleteNotification);
        }
        SettingsDatabase* db = SettingsDatabase::instance();
        const bool tray = db == nullptr || db->getValue(QStringLiteral("FileTransfer"),
                                                        QStringLiteral("ShowTrayIconMessage"), true)
                                               .toBool();
        if (hasStatus(Cancelled) || !tray) {
            m_readyToRemove = true;
        } else {
            const QString text = m_isQueue ? tr("Queue %1").arg(m_channelName)
                                 : m_upload ? tr("Upload finished: %1").arg(QDir::toNativeSeparators(getPath()))
                                            : tr("Download finished: %1").arg(QDir::toNativeSeparators(getPath()));
            TransferThreadManager::instance()->showTrayMessage(tr("Transfer Completed"), text);
        }
    }
    if (m_halted)
        setStatus(Halted);
    else if (m_cancelled) {
        setStatus(Cancelled);
        m_readyToRemove = true;
    }
    emit transferUpdated(this, r);
}

void TransferThread::onTransferSkipped(const QString& uuid, const QString& path, uint64) {
    if (uuid.isEmpty()) uilog::assertionAt(QStringLiteral("!Uuid.isEmpty()"), kAssertionSource, __LINE__);
    if (uuid != m_uuid) return;
    const QString key = collapseSlashes(path);
    {
        QMutexLocker lock(&m_itemsMutex);
        for (TransferItem* s : m_startedItems) {
            if (s->source != key) continue;
            m_startedItems.removeOne(s);
            setProgress(key, s->size, s->size);
            delete s;
            if (!m_isQueue) {
                setStatus(Skipped);
                m_readyToRemove = true;
            }
            break;
        }
    }
    slotFreed();
    if (UIFileTransferManager* manager = UIFileTransferManager::instance()) {
        for (UIFileTransfer* r : manager->getTransfers()) {
            if (r->getUuid() == uuid && r->m_fileName == path) {
                manager->removeTransfer(r);
                break;
            }
        }
    }
    if (m_resumeChoice == UIFileTransferManager::ABORT) {
        setStatus(Aborted | Finished);
        m_readyToRemove = true;
    } else if (m_resumeChoice == UIFileTransferManager::SKIP_ALL) {
        setStatus(SkippedAll);
        m_readyToRemove = true;
    }
    if (queuedItemCount() == 0) {
        clearStatus(Dispatching);
        setStatus(Finished);
        m_readyToRemove = true;
    }
    emit transferUpdated(this, nullptr);
}

void TransferThread::onAboutToBeRemoved() {
    // A batch can end its work (a file's record ends it) while its run is
    // still in its last round; deleted then, its destructor would block the
    // UI thread until the run is over. It is handed on once the run ended.
    if (m_readyToRemove && !isRunning()) {
        emit threadReadyToRemove(this);
        return;
    }
    QTimer::singleShot(kRoundPauseMs, this, &TransferThread::onAboutToBeRemoved);
}
