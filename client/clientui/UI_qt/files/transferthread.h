#pragma once
// One upload or download job of one connection and channel: a single file
// or a queue of files and folders. The object lives on the UI thread, where
// all its slots and control operations run; only run() runs on the batch's
// own thread, which hands the waiting files one by one to the transfer
// manager within the slots of their direction.
//
// Threads: the item lists, the progress table and the counters are read
// and changed only under m_itemsMutex; the flags both threads test are
// atomic; the status word has its own lock. The dispatch thread never waits
// for the UI thread once m_aborted is set, and the UI thread never waits
// for the dispatch thread.

#include <QHash>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QPointer>
#include <QRecursiveMutex>
#include <QString>
#include <QThread>

#include <atomic>
#include <functional>

#include <vmxclient/vmxclient_types.h>

#include "transferitem.h"

struct ECBData;
class ServerView;
class UIFileTransfer;

class TransferThread : public QThread {
    Q_OBJECT

public:
    // Status word bits.
    enum Status : unsigned int {
        WaitingForUser = 0x1,
        Dispatching = 0x2,
        Error = 0x4,
        Finished = 0x8,
        Halted = 0x20,
        Cancelled = 0x80,
        Skipped = 0x100,
        SkippedAll = 0x200,
        Aborted = 0x400,
        ResumedWaiting = 0x800,
    };
    // Start requests of the manager's start rule.
    enum StartMode { FirstStart = 1, RestartAfterAdd = 2, RunEnded = 4 };
    // The pause at the start of a run and of the rounds of a halted or
    // waiting batch; tests put in their own so that rounds do not wait on
    // the wall clock. A round that waits for a free slot ends when a file
    // ends, without it.
    using Sleep = std::function<void(int ms)>;
    static void setSleep(Sleep sleep);

    TransferThread(const QList<TransferItem*>& files, uint64 scHandlerID, uint64 channelID);
    ~TransferThread() override;

    QString getUuid() const { return m_uuid; }
    QString getChannelName() const { return m_channelName; }
    QString getServerUID() const { return m_serverUID; }
    QString getPath() const;
    QString getTooltip() const;
    QString getErrorMessage() const;
    bool getType() const { return m_upload; }
    bool isQueue() const { return m_isQueue; }
    bool isHalted() const { return m_halted; }
    bool isCancelled() const { return m_cancelled; }
    bool hasFailed() const { return m_failed; }
    bool isReadyToRemove() const { return m_readyToRemove; }
    bool hasStatus(unsigned int mask) const;
    unsigned int status() const;
    int getResumeChoice() const { return m_resumeChoice; }
    uint64 getTransferredBytes() const;
    uint64 getTotalBytes() const;
    int getProgressPercent() const;
    bool isDone() const;
    bool containsTransfer(uint64 scHandlerID, uint64 channelID, const QString& source,
                          const QString& targetFolder) const;
    uint64 scHandlerID() const { return m_scHandlerID; }
    uint64 channelID() const { return m_channelID; }
    int startedItemCount() const;
    int queuedItemCount() const;
    int fileCount() const;
    int startedCount() const;
    uint64 totalSpeed() const;
    uint64 timeLeft() const;
    uint64 elapsed() const;
    uint64 averageSpeed() const;
    // Copies of the lists (the unfinished-transfers file, tests).
    QList<TransferItem> queuedItems() const;
    QList<TransferItem> startedItems() const;
    QList<TransferItem> failedItems() const;

    void setResumeChoice(int choice) { m_resumeChoice = choice; }
    void setAborted() { m_aborted = true; }
    // Starts a run unless one is running. An abort given to an earlier run
    // is over for it; one given from here on ends it, also during the
    // pause at its start.
    void startRun();
    void setWaitingForUser();
    void clearWaitingForUser();
    void setStatus(unsigned int bits);
    void clearStatus(unsigned int bits);
    // Set by the manager.
    void setQueue(bool queue) { m_isQueue = queue; }
    void setPath(const QString& path);
    void setThreadError(const QString& text);
    // The batch fails with this text once its last file has ended, so the
    // files it still holds are transferred first (a folder download in
    // which one folder was gone).
    void setErrorAfterLastFile(const QString& text);
    void setServerDisconnect() { m_serverDisconnect = true; }
    bool serverDisconnect() const { return m_serverDisconnect; }
    bool isWaiting() const { return m_waiting; }
    void clearWaiting() { m_waiting = false; }

    static void requestStart(TransferThread* batch, int mode);

    // Control (UI thread).
    void addFiles(const QList<TransferItem*>& files);
    void restart(bool resume);
    void toggleHalt();
    void stopTransfers(bool deleteFiles);
    void cancelTransfers(bool deleteFiles);
    void moveToFailedItems();

signals:
    void transferUpdated(TransferThread* batch, UIFileTransfer* transfer);
    void transferAdded(TransferThread* batch, UIFileTransfer* transfer);
    void threadReadyToRemove(TransferThread* batch);

public slots:
    void onResetTotalSpeed();
    void onTransferAdded(UIFileTransfer* transfer);
    void onTransferUpdate(UIFileTransfer* transfer);
    void onTransferRemoved(UIFileTransfer* transfer);
    void onTransferSkipped(const QString& uuid, const QString& path, uint64 size);
    void onAboutToBeRemoved();

protected:
    void run() override;

private:
    bool isOwn(const UIFileTransfer* transfer) const;
    void startFile();
    void resumeHaltedTransfers();
    void stopTransfer(UIFileTransfer* transfer, bool deleteFile);
    void sendHalt(UIFileTransfer* transfer, bool deleteFile, std::function<void(const ECBData&)> answer);
    void createRemoteDirectory(const QString& path);
    void onHaltAnswer(UIFileTransfer* transfer);
    void onStopAnswer(UIFileTransfer* transfer);
    void onCreateDirectoryAnswer(const ECBData& answer, const QString& path);
    void libraryError(const QString& prefix, unsigned int error);
    void sleepMs(int ms);
    // A round that cannot start a file waits for a slot: until any batch's
    // file ends after `seen` (slotGeneration) or the round pause passes.
    static quint64 slotGeneration();
    static void slotFreed();
    void waitForSlot(quint64 seen);
    // Whether the manager still holds the record: an answer or a halted
    // list can outlive a record the poll retired and deleted, and must not
    // touch it then.
    bool knows(UIFileTransfer* transfer) const;

    mutable QRecursiveMutex m_itemsMutex;  // the lists, progress, counters, texts
    QList<TransferItem*> m_queuedItems;
    QList<TransferItem*> m_failedItems;
    QList<TransferItem*> m_startedItems;
    // Per file: its size and the bytes done. Changed only through
    // setProgress, which keeps the sums: summed anew at every update of a
    // file, a batch of many small files walked every file per update.
    QHash<QString, QPair<uint64, uint64>> m_progress;
    uint64 m_progressTotal = 0;
    uint64 m_progressDone = 0;
    void setProgress(const QString& key, uint64 total, uint64 done);
    QString m_tooltip;
    QString m_errorMessage;
    QString m_errorAfterLastFile;
    QString m_path;
    int m_fileCount = 0;
    int m_startedCount = 0;
    uint64 m_totalSpeed = 0;
    uint64 m_timeLeft = 0;
    uint64 m_startTime = 0;
    uint64 m_elapsed = 0;
    uint64 m_averageSpeed = 0;

    const uint64 m_scHandlerID;
    const uint64 m_channelID;
    std::atomic<bool> m_halted{false};
    std::atomic<bool> m_cancelled{false};
    std::atomic<bool> m_failed{false};
    std::atomic<bool> m_aborted{false};
    std::atomic<bool> m_isQueue{false};
    std::atomic<bool> m_upload{false};
    std::atomic<bool> m_waiting{false};
    std::atomic<bool> m_readyToRemove{false};
    std::atomic<bool> m_serverDisconnect{false};
    std::atomic<bool> m_continuation{false};
    std::atomic<int> m_resumeChoice{-1};
    QString m_uuid;
    QString m_channelName;
    QString m_serverUID;
    QList<UIFileTransfer*> m_haltedTransfers;  // UI thread only
    QPointer<ServerView> m_pServerView;

    mutable QMutex m_mutex;  // the status word
    unsigned int m_status = 0;
};
