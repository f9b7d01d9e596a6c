/*
 * Holds the list of transfer batches, shares at most ten slots between downloads and uploads, and
 * passes the speed limits to the client library. addTransferThread turns file records into batches
 * or adds them to a named one, announces each new batch and then asks for its start;
 * startTransferThread also lets waiting uploads go on in turn. A batch leaves the list through
 * onThreadReadyToRemove, or in the destructor, which first ends all threads. The list is guarded
 * by m_mutex, and longer work runs on a copy of it. Slots and limits adjust each other, so their
 * setters call one another.
 */
#include "transferthreadmanager.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMutexLocker>
#include <QWidget>

#include <limits>

#include <vmxclient/vmxclient.h>
#include <vmxclient/vmxclient_filetransfer.h>

#include "foundation/settings/settingsdatabase.h"
#include "foundation/uilog.h"
#include "serverview/serverview.h"
#include "taskbarprogress.h"
#include "transferinvariants.h"
#include "transferthread.h"
#include "uifiletransfer.h"

namespace {

const QString kGroup = QStringLiteral("FileTransfer");
// Each slot is given at least this many KiB/s.
constexpr quint64 kKiBPerSlot = 5;
// The limit for both directions together: the constructor and both slot setters keep downloads
// plus uploads at ten or less.
constexpr int kMaxSlots = 10;
// The value handed to the library when the limit is 0. The getters report it as 0 again.
constexpr quint64 kNoLimit = std::numeric_limits<quint64>::max();

void plainLog(int level, const QString& text) { uilog::write(level, text, QString()); }

// Without a settings database the fallback is used, so the manager can also be built with its
// defaults.
QVariant setting(const QString& key, const QVariant& fallback) {
    SettingsDatabase* db = SettingsDatabase::instance();
    return db ? db->getValue(kGroup, key, fallback) : fallback;
}

// Brings a stored slot count into 0 to 10: 14 gives 10, -3 gives 0. Zero is a valid count.
int clampSlots(int value) {
    if (value >= kMaxSlots) return kMaxSlots;
    if (value < 1) return 0;
    return value;
}

// getType() is true for uploads, so a direction other than BOTH and UPLOAD selects the download
// batches.
bool counts(const TransferThread* batch, int direction) {
    if (direction == UIFileTransfer::BOTH) return true;
    return batch->getType() == (direction == UIFileTransfer::UPLOAD);
}

// The path the manager's failed checks name.
constexpr char kAssertionSource[] = "client/clientui/UI_qt/transferthreadmanager";

// The function lives in a local static, built at first use. It is therefore one for the whole
// program rather than one per manager, and it can be set before a manager exists.
TransferThreadManager::TrayMessage& trayMessage() {
    static TransferThreadManager::TrayMessage f;
    return f;
}

}  // namespace

void TransferThreadManager::setTrayMessage(TrayMessage show) { trayMessage() = std::move(show); }

// Does nothing as long as no function, or an empty one, has been set.
void TransferThreadManager::showTrayMessage(const QString& title, const QString& text) const {
    if (trayMessage()) trayMessage()(title, text);
}

TransferThreadManager::TransferThreadManager() : QObject(nullptr) {
    // Qt needs the type registered under this name to carry it as an argument through queued
    // connections.
    qRegisterMetaType<FileInfoList>("FileInfoList");
    // The program makes the manager when its main window attaches to the
    // transfers, after the window has announced itself, so both exist here.
    transferinvariants::checkApplicationAndMainWindowAt(kAssertionSource, __LINE__);
    // The slot is looked up by name, so this code needs no knowledge of the window's class. A
    // window without the slot is left unconnected, since a connect by name to a missing slot would
    // only fail at run time.
    QWidget* mw = widgetseams::shell().mainWindow();
    if (mw != nullptr && mw->metaObject()->indexOfSlot("onShowFileTransferView()") >= 0)
        connect(this, SIGNAL(showFileTransferView()), mw, SLOT(onShowFileTransferView()));
    int downloads = clampSlots(setting(QStringLiteral("SimultaneousDownloads"), 2).toInt());
    int uploads = clampSlots(setting(QStringLiteral("SimultaneousUploads"), 2).toInt());
    // Downloads take precedence when the stored counts do not fit together: 7 downloads and 6
    // uploads become 7 and 3.
    if (downloads + uploads >= kMaxSlots) uploads = kMaxSlots - downloads;
    // The counts are set directly, without the signals of the setters. They must be in place
    // before the limits below, because a low limit can still reduce them.
    m_simultaneousDownloads = downloads;
    m_simultaneousUploads = uploads;
    setUploadSpeedLimit(static_cast<quint64>(static_cast<qint64>(setting(QStringLiteral("UploadBandwidth"), 0).toLongLong())));
    setDownloadSpeedLimit(
        static_cast<quint64>(static_cast<qint64>(setting(QStringLiteral("DownloadBandwidth"), 0).toLongLong())));
    m_taskbarProgress = std::make_unique<TaskbarProgress>();
}

TransferThreadManager::~TransferThreadManager() {
    // The limits are stored as held, in KiB/s, and not as the getters report them. If the settings
    // database is already gone, nothing is stored.
    if (SettingsDatabase* db = SettingsDatabase::instance()) {
        db->setValue(kGroup, QStringLiteral("SimultaneousDownloads"), m_simultaneousDownloads);
        db->setValue(kGroup, QStringLiteral("SimultaneousUploads"), m_simultaneousUploads);
        db->setValue(kGroup, QStringLiteral("UploadBandwidth"), QVariant::fromValue<qulonglong>(m_uploadSpeedLimit));
        db->setValue(kGroup, QStringLiteral("DownloadBandwidth"), QVariant::fromValue<qulonglong>(m_downloadSpeedLimit));
    }
    QList<TransferThread*> batches;
    {
        // Only the copy is made under the lock. Calls served during the wait below may need the
        // list themselves, so the lock must not be held there.
        QMutexLocker lock(&m_mutex);
        batches = m_transferThreads;
    }
    // Every batch is told to abort before the first one is waited for, so the threads wind down
    // side by side and not one after the other.
    for (TransferThread* batch : batches) batch->setAborted();
    // A dispatch thread may be waiting in a call it handed to this thread:
    // the calls are served while the threads end, so neither waits for the
    // other. Aborted threads start nothing more and end within a round.
    for (TransferThread* batch : batches) {
        while (batch->isRunning()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            batch->wait(10);
        }
    }
    {
        QMutexLocker lock(&m_mutex);
        m_transferThreads.clear();
    }
    qDeleteAll(batches);
    m_taskbarProgress.reset();
}

// ---------------------------------------------------------------- slots and limits

void TransferThreadManager::setSimultaneousDownloads(int value) {
    if (value > kMaxSlots) uilog::assertionAt(QStringLiteral("value <= 10"), kAssertionSource, __LINE__);
    // Out of range values are taken at the nearest end.
    value = qBound(0, value, kMaxSlots);
    // The direction being set wins and the other gives way: 8 downloads with 4 uploads leave 2
    // uploads. A value of 0 takes nothing from the other side. The signal argument names the
    // direction that changed, 0 for uploads and 1 for downloads.
    if (value != 0 && value + m_simultaneousUploads >= kMaxSlots) {
        m_simultaneousUploads = kMaxSlots - value;
        emit transferSlotsChanged(0);
    }
    if (value != m_simultaneousDownloads) {
        m_simultaneousDownloads = value;
        emit transferSlotsChanged(1);
        // More slots can raise a limit that is set: 4 slots need 20 KiB/s, so a limit of 12
        // becomes 20. The nested call then works out a cap of 4, which is not below the new count,
        // so the two setters do not go on calling each other.
        if (m_downloadSpeedLimit != 0 && static_cast<quint64>(value) * kKiBPerSlot > m_downloadSpeedLimit)
            setDownloadSpeedLimit(static_cast<quint64>(value) * kKiBPerSlot);
    }
}

// Mirrors setSimultaneousDownloads: here the downloads give way, and the upload limit is raised if
// it is too low for the new count.
void TransferThreadManager::setSimultaneousUploads(int value) {
    if (value > kMaxSlots) uilog::assertionAt(QStringLiteral("value <= 10"), kAssertionSource, __LINE__);
    value = qBound(0, value, kMaxSlots);
    if (value != 0 && value + m_simultaneousDownloads >= kMaxSlots) {
        m_simultaneousDownloads = kMaxSlots - value;
        emit transferSlotsChanged(1);
    }
    if (value != m_simultaneousUploads) {
        m_simultaneousUploads = value;
        emit transferSlotsChanged(0);
        if (m_uploadSpeedLimit != 0 && static_cast<quint64>(value) * kKiBPerSlot > m_uploadSpeedLimit)
            setUploadSpeedLimit(static_cast<quint64>(value) * kKiBPerSlot);
    }
}

// A limit whose low 32 bits are all set counts as no limit and is reported as 0. That covers
// kNoLimit as well as a 32-bit value with all bits set.
quint64 TransferThreadManager::getUploadSpeedLimit() const {
    return (m_uploadSpeedLimit & 0xFFFFFFFFull) == 0xFFFFFFFFull ? 0 : m_uploadSpeedLimit;
}
quint64 TransferThreadManager::getDownloadSpeedLimit() const {
    return (m_downloadSpeedLimit & 0xFFFFFFFFull) == 0xFFFFFFFFull ? 0 : m_downloadSpeedLimit;
}

// Takes KiB/s, with 0 for no limit. A limit too small for the current slots reduces them: 12 KiB/s
// carries 12 / 5 = 2 slots. Below 5 KiB/s the cap comes out as 0, and the slots then stay as they
// are.
void TransferThreadManager::setDownloadSpeedLimit(quint64 value) {
    const int cap = value == kNoLimit ? 0 : static_cast<int>(qMin<quint64>(value / kKiBPerSlot, kMaxSlots));
    if (value == m_downloadSpeedLimit) return;
    // Stored before the slots are reduced, because setSimultaneousDownloads compares with the held
    // limit. Going from 8 to 12 KiB/s with 3 slots, it would otherwise see 2 * 5 > 8 and set a
    // limit of 10 in between.
    m_downloadSpeedLimit = value;
    if (cap != 0 && cap < m_simultaneousDownloads) setSimultaneousDownloads(cap);
    // The library takes bytes per second: 50 KiB/s is passed on as 51200.
    const quint64 bytes = value == 0 ? kNoLimit : value * 1024;
    if (vmxclient_setInstanceSpeedLimitDown(bytes) != ERROR_ok) {
        plainLog(LogLevel_WARNING,
                 QStringLiteral("Error setting InstanceSpeedLimitDown %1").arg(static_cast<qint64>(bytes)));
        // The new value stays held when the library refuses it; only the change signal is left
        // out.
        return;
    }
    emit transferSpeedLimitChanged(1);
}

// Works as setDownloadSpeedLimit does, with the upload slots and signal argument 0. Here too the
// value must be stored before the slots are reduced.
void TransferThreadManager::setUploadSpeedLimit(quint64 value) {
    const int cap = value == kNoLimit ? 0 : static_cast<int>(qMin<quint64>(value / kKiBPerSlot, kMaxSlots));
    if (value == m_uploadSpeedLimit) return;
    m_uploadSpeedLimit = value;
    if (cap != 0 && cap < m_simultaneousUploads) setSimultaneousUploads(cap);
    const quint64 bytes = value == 0 ? kNoLimit : value * 1024;
    if (vmxclient_setInstanceSpeedLimitUp(bytes) != ERROR_ok) {
        plainLog(LogLevel_WARNING, QStringLiteral("Error setting InstanceSpeedLimitUp %1").arg(static_cast<qint64>(bytes)));
        return;
    }
    emit transferSpeedLimitChanged(0);
}

// ---------------------------------------------------------------- batches

TransferThread* TransferThreadManager::makeBatch(uint64 scHandlerID, uint64 channelID,
                                                 const QList<TransferItem*>& entries) {
    // The batch is connected and listed but not started, so the caller can still set its path and
    // queue flag and announce it first.
    auto* batch = new TransferThread(entries, scHandlerID, channelID);
    connect(batch, &TransferThread::threadReadyToRemove, this, &TransferThreadManager::onThreadReadyToRemove,
            Qt::UniqueConnection);
    QMutexLocker lock(&m_mutex);
    m_transferThreads.append(batch);
    return batch;
}

TransferThread* TransferThreadManager::addTransferThread(uint64 scHandlerID, uint64 channelID,
                                                         QList<TransferItem*> entries, const QString& uuid) {
    // Returns the batch that took the records, or the last one made when each file got its own.
    // The result is null for an empty list or an unknown uuid. The records must come from new,
    // since they are deleted here when no batch takes them.
    if (entries.isEmpty()) return nullptr;
    transferinvariants::checkApplicationAndMainWindowAt(kAssertionSource, __LINE__);
    ServerView* view = UIFileTransferManager::serverView(scHandlerID);
    if (view == nullptr) uilog::assertionAt(QStringLiteral("serverView"), kAssertionSource, __LINE__);
    if (view != nullptr) {
        // Disconnecting first leaves one connection per view, however many batches are added for
        // it; otherwise the slot would run once for each of them.
        disconnect(view, &ServerView::aboutToDisconnect, this, &TransferThreadManager::onServerViewAboutToDisconnect);
        connect(view, &ServerView::aboutToDisconnect, this, &TransferThreadManager::onServerViewAboutToDisconnect);
    }
    const TransferItem* first = entries.first();
    bool hasFolder = false;
    for (const TransferItem* e : entries)
        if (e->source.endsWith(QLatin1Char('/'))) hasFolder = true;
    // A queue is one batch for all entries, used when they outnumber the slots of their direction.
    // With 2 download slots, 3 files become one queue, while 2 files become two batches. An upload
    // that contains a folder is a queue whatever the count. The first entry decides the direction
    // for the whole list.
    const bool queue = first->upload
                           ? (m_simultaneousUploads < entries.size() || hasFolder)
                           : (m_simultaneousDownloads < entries.size());
    TransferThread* last = nullptr;
    TransferThread* named = uuid.isEmpty() ? nullptr : getTransferThread(uuid);
    if (!uuid.isEmpty() && named == nullptr) {
        uilog::assertionAt(QStringLiteral("tth"), kAssertionSource, __LINE__);
        // The records are ours: nobody else will free them.
        qDeleteAll(entries);
    } else if (named != nullptr && !named->isQueue()) {
        // The flag is only changed on a batch that is not yet a queue, so adding a few files later
        // does not turn a queue back into a single transfer.
        named->setQueue(queue);
    }
    // Not entered for an unknown uuid: the records, and with them first, have been deleted above
    // and must not be read again.
    if (uuid.isEmpty() || named != nullptr) {
        if (!queue) {
            for (TransferItem* e : entries) {
                if (named == nullptr) {
                    TransferThread* batch = makeBatch(scHandlerID, channelID, {e});
                    // A target folder may already end in a slash: "/dl/" and "a.txt" give
                    // "/dl//a.txt", which becomes "/dl/a.txt". The replacement repeats until no
                    // double slash is left.
                    QString path = e->upload ? e->source : e->targetFolder + QLatin1Char('/') + QFileInfo(e->source).fileName();
                    while (path.contains(QStringLiteral("//"))) path.replace(QStringLiteral("//"), QStringLiteral("/"));
                    batch->setPath(path);
                    batch->setQueue(false);
                    emit transferThreadCreated(batch);
                    TransferThread::requestStart(batch, TransferThread::FirstStart);
                    last = batch;
                } else {
                    named->addFiles({e});
                    last = named;
                }
            }
        } else if (named == nullptr) {
            TransferThread* batch = makeBatch(scHandlerID, channelID, entries);
            batch->setQueue(true);
            batch->setPath(first->upload ? first->source : first->targetFolder);
            // Announced before the start is requested, so directly connected listeners know the
            // batch before its run begins.
            emit transferThreadCreated(batch);
            TransferThread::requestStart(batch, TransferThread::FirstStart);
            last = batch;
        } else {
            named->addFiles(entries);
            last = named;
        }
    }
    if (setting(QStringLiteral("ShowFileTransfersOnStart"), true).toBool()) emit showFileTransferView();
    return last;
}

void TransferThreadManager::startTransferThread(TransferThread* batch, int mode) {
    QMutexLocker lock(&m_mutex);
    switch (mode) {
    case TransferThread::FirstStart: {
        if (batch == nullptr) return;
        if (batch->getType()) {
            // An upload may go ahead at once if no listed batch, upload or download, is running.
            // Otherwise its waiting flag stays as it is, and a later RunEnded request can clear
            // it.
            bool anyRunning = false;
            for (TransferThread* t : m_transferThreads)
                if (t->isRunning()) anyRunning = true;
            if (!anyRunning) batch->clearWaiting();
        }
        batch->startRun();
        break;
    }
    case TransferThread::RestartAfterAdd:
        if (batch != nullptr) batch->startRun();
        break;
    case TransferThread::RunEnded:
        // Lets one upload go on per ended run: the first in list order whose thread runs and still
        // waits. Batches waiting for an answer from the user are passed over, so they do not use
        // up the turn. The batch argument is not read in this mode.
        for (TransferThread* t : m_transferThreads) {
            if (t->getType() && t->isWaiting() && t->isRunning() && !t->hasStatus(TransferThread::WaitingForUser)) {
                t->clearWaiting();
                break;
            }
        }
        break;
    default:
        break;
    }
}

void TransferThreadManager::removeTransferThread(const QString& uuid) {
    TransferThread* batch = getTransferThread(uuid);
    if (batch == nullptr) return;
    // makeBatch has made this connection already. UniqueConnection keeps it from being doubled, so
    // the slot still runs once per signal.
    connect(batch, &TransferThread::threadReadyToRemove, this, &TransferThreadManager::onThreadReadyToRemove,
            Qt::UniqueConnection);
    batch->setAborted();
    // Nothing waits here for the batch's thread: that thread may itself be
    // waiting for a call it handed to this (the interface's) thread, so a
    // wait without a limit here would never end (see the destructor). The
    // batch announces itself once its thread has ended and its work is over
    // (it checks again every 100 ms).
    batch->onAboutToBeRemoved();
}

void TransferThreadManager::onThreadReadyToRemove(TransferThread* batch) {
    if (batch == nullptr) return;
    {
        QMutexLocker lock(&m_mutex);
        // Being in the list is what entitles a batch to be released. A repeated announcement finds
        // it gone and returns, so the signal and the deletion happen once. The lock ends before
        // the signal, whose listeners may ask for the list.
        if (!m_transferThreads.removeOne(batch)) return;
    }
    emit transferThreadReleased(batch);
    // Deleted from the event loop, not here: the batch emits this from
    // inside its own slot, and an object deleted under its own call, with
    // events posted to it still waiting, is what Qt warns can crash.
    batch->deleteLater();
}

// Returns a copy that can be walked without the lock. The batches still belong to the manager, so
// the pointers should not be kept past a return to the event loop, where released batches are
// deleted.
QList<TransferThread*> TransferThreadManager::getTransferThreads() const {
    QMutexLocker lock(&m_mutex);
    return m_transferThreads;
}

QList<TransferThread*> TransferThreadManager::getServerTransferThreads(uint64 scHandlerID) const {
    QMutexLocker lock(&m_mutex);
    QList<TransferThread*> out;
    for (TransferThread* t : m_transferThreads)
        if (t->scHandlerID() == scHandlerID) out.append(t);
    return out;
}

TransferThread* TransferThreadManager::getTransferThread(const QString& uuid) const {
    QMutexLocker lock(&m_mutex);
    for (TransferThread* t : m_transferThreads)
        if (t->getUuid() == uuid) return t;
    return nullptr;
}

void TransferThreadManager::setThreadError(TransferThread* batch, const QString& text) {
    if (batch != nullptr) batch->setThreadError(text);
}

// Only the Finished bit takes a batch out of this search, while the counts below leave out those
// for which isDone() holds.
bool TransferThreadManager::isTransferActive(uint64 scHandlerID, uint64 channelID, const QString& path,
                                             const QString& targetFolder, bool) const {
    QMutexLocker lock(&m_mutex);
    for (TransferThread* t : m_transferThreads)
        if (!t->hasStatus(TransferThread::Finished) && t->containsTransfer(scHandlerID, channelID, path, targetFolder))
            return true;
    return false;
}

// Counts files, not batches. The batch's item lists have their own lock, which is taken inside
// m_mutex here; code that needs both must keep this order.
int TransferThreadManager::getRunningTransferCount(int direction) const {
    QMutexLocker lock(&m_mutex);
    int n = 0;
    for (TransferThread* t : m_transferThreads)
        if (!t->isDone() && counts(t, direction)) n += t->startedItemCount();
    return n;
}

int TransferThreadManager::getQueuedTransferCount(int direction) const {
    QMutexLocker lock(&m_mutex);
    int n = 0;
    for (TransferThread* t : m_transferThreads)
        if (!t->isDone() && counts(t, direction)) n += t->queuedItemCount();
    return n;
}

int TransferThreadManager::getActiveTransferCount(int direction) const {
    return getRunningTransferCount(direction) + getQueuedTransferCount(direction);
}

quint64 TransferThreadManager::getTotalSpeed(int direction) const {
    QMutexLocker lock(&m_mutex);
    quint64 sum = 0;
    for (TransferThread* t : m_transferThreads)
        if (!t->isDone() && counts(t, direction)) sum += t->totalSpeed();
    return sum;
}

void TransferThreadManager::showTransferViewOnStart() {
    if (setting(QStringLiteral("ShowFileTransfersOnStart"), true).toBool()) emit showFileTransferView();
}

// ---------------------------------------------------------------- connections

void TransferThreadManager::onServerViewAboutToDisconnect() {
    // sender() is only set while the slot runs through a signal, so a direct call ends here
    // without effect.
    auto* view = qobject_cast<ServerView*>(sender());
    if (view == nullptr) return;
    UIFileTransferManager* manager = UIFileTransferManager::instance();
    if (manager == nullptr) return;
    bool stopped = false;
    // Goes from the file records to their batches by uuid, so it reaches batches that have a
    // record with the file transfer manager. A batch with several records can be asked to stop
    // more than once, until isDone() holds. The false leaves deletion of the files off.
    for (UIFileTransfer* r : manager->getTransfers()) {
        if (r->m_scHandlerID != view->getServerConnectionHandlerID()) continue;
        TransferThread* batch = getTransferThread(r->getUuid());
        if (batch != nullptr && !batch->isDone()) {
            batch->stopTransfers(false);
            stopped = true;
        }
    }
    if (stopped) plainLog(LogLevel_WARNING, QStringLiteral("The filetransfer was interrupted because of a server disconnect."));
}

void TransferThreadManager::stopServerTransfers(uint64 scHandlerID) {
    for (TransferThread* t : getServerTransferThreads(scHandlerID)) {
        if (t->isReadyToRemove()) continue;
        // Marked before the stop, so whoever reacts to the stop already finds
        // isServerTransferInterrupted answering for this batch.
        t->setServerDisconnect();
        t->stopTransfers(false);
    }
}

bool TransferThreadManager::isServerTransferInterrupted(uint64 scHandlerID) const {
    const QList<TransferThread*> batches = getServerTransferThreads(scHandlerID);
    // The batch listed first for the connection gives the answer; with no batch left it is false.
    return !batches.isEmpty() && batches.first()->serverDisconnect();
}

// ---------------------------------------------------------------- taskbar

int TransferThreadManager::getTaskbarState() const {
    QMutexLocker lock(&m_mutex);
    if (m_transferThreads.isEmpty()) return 0;
    // The first unfinished batch in list order that is halted or waits for the user decides. If
    // one batch is both, halted wins. When neither is found the state is 2, and 0 is kept for an
    // empty list.
    for (TransferThread* t : m_transferThreads) {
        if (t->isDone()) continue;
        if (t->hasStatus(TransferThread::Halted)) return 32;
        if (t->hasStatus(TransferThread::WaitingForUser)) return 1;
    }
    return 2;
}

// Returns the average percentage of the asked direction, but shows a value made from both on the
// taskbar. Uploads at 40 and 60 and a download at 20 return 50 for UPLOAD, while the taskbar gets
// (20 + 50) / 2 = 35. Each batch weighs the same, whatever its size.
int TransferThreadManager::updateTaskbarProgress(int direction) {
    if (direction == UIFileTransfer::BOTH)
        uilog::assertionAt(QStringLiteral("type != UIFileTransfer::BOTH"), kAssertionSource, __LINE__);
    int upSum = 0, upCount = 0, downSum = 0, downCount = 0;
    for (TransferThread* t : getTransferThreads()) {
        if (t->isDone()) continue;
        if (t->getType()) {
            upSum += t->getProgressPercent();
            ++upCount;
        } else {
            downSum += t->getProgressPercent();
            ++downCount;
        }
    }
    auto average = [](int sum, int count) { return count > 0 && sum > 0 ? sum / count : sum; };
    const int result = direction == UIFileTransfer::UPLOAD ? average(upSum, upCount) : average(downSum, downCount);
    const int upAverage = upCount > 0 ? upSum / upCount : 0;
    int value = upAverage;
    if (downCount > 0) {
        const int downAverage = downSum / downCount;
        // An upload average of 0, from no uploads or from ones that have just begun, is left out
        // so that it does not halve the download value.
        value = upAverage != 0 ? (downAverage + upAverage) / 2 : downAverage;
    }
    const int state = getTaskbarState();
    if (m_taskbarProgress) {
        m_taskbarProgress->setState(state);
        // In state 1, a batch waiting for the user, the last value is left untouched.
        if (state != 1) m_taskbarProgress->setValue(value);
    }
    return result;
}
