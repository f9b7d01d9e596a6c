#pragma once
// The one owner of the transfer batches: makes a batch (or one per file)
// for every list of files the interface starts, announces and starts them,
// removes them once they are ready, stops the batches of a connection that
// goes away, answers the counting and speed questions of the views and the
// batches, and keeps the slots and speed limits of both directions, which
// it hands to the library as the limits of the whole program.
//
// Threads: the table is read and changed only under m_mutex (a batch's
// thread counts running transfers and runs the start rule under it); it is
// taken before any batch's own lock, never after.

#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QRecursiveMutex>
#include <QString>

#include <functional>
#include <memory>

#include <vmxclient/vmxclient_types.h>

#include "foundation/singleton.h"
#include "transferitem.h"
#include "unfinishedtransfer.h"

class TaskbarProgress;
class TransferThread;

class TransferThreadManager : public QObject, public Singleton<TransferThreadManager> {
    Q_OBJECT
    friend class Singleton<TransferThreadManager>;

public:
    ~TransferThreadManager() override;

    int getSimultaneousUploads() const { return m_simultaneousUploads; }
    int getSimultaneousDownloads() const { return m_simultaneousDownloads; }
    void setSimultaneousUploads(int value);
    void setSimultaneousDownloads(int value);
    quint64 getUploadSpeedLimit() const;
    quint64 getDownloadSpeedLimit() const;
    void setUploadSpeedLimit(quint64 value);
    void setDownloadSpeedLimit(quint64 value);

    TransferThread* addTransferThread(uint64 scHandlerID, uint64 channelID, QList<TransferItem*> entries,
                                      const QString& uuid);
    void removeTransferThread(const QString& uuid);
    QList<TransferThread*> getTransferThreads() const;
    QList<TransferThread*> getServerTransferThreads(uint64 scHandlerID) const;
    TransferThread* getTransferThread(const QString& uuid) const;
    void setThreadError(TransferThread* batch, const QString& text);
    bool isTransferActive(uint64 scHandlerID, uint64 channelID, const QString& path, const QString& targetFolder,
                          bool isUpload) const;

    int getRunningTransferCount(int direction) const;
    int getQueuedTransferCount(int direction) const;
    int getActiveTransferCount(int direction) const;
    quint64 getTotalSpeed(int direction) const;

    // The start rule; callers hold startMutex() (TransferThread::requestStart).
    void startTransferThread(TransferThread* batch, int mode);
    QRecursiveMutex& startMutex() { return m_mutex; }

    void stopServerTransfers(uint64 scHandlerID);
    bool isServerTransferInterrupted(uint64 scHandlerID) const;

    // Unfinished transfers kept across a quit (transferthreadmanager_unfinished.cpp).
    void saveUnfinishedTransfers(uint64 scHandlerID);
    int countUnfinishedTransfers(uint64 scHandlerID);
    void restoreTransfers(uint64 scHandlerID, UnfinishedTransferTable& table);
    // False when a file is there that could not be read in full (damaged,
    // unreadable, or no regular file); a missing file reads in full.
    bool readTransfersFile(uint64 scHandlerID, UnfinishedTransferTable& table, const QString& serverKey);
    // With fileReadInFull false the file there is first kept under a name
    // of its own (nothing is written when it cannot be).
    void writeTransfersFile(const UnfinishedTransferTable& table, bool fileReadInFull = true);
    static QString serverKeyOf(uint64 scHandlerID);
    // True while listings asked for a restore are awaited.
    bool m_waitingForListings = false;

    int getTaskbarState() const;
    int updateTaskbarProgress(int direction);
    TaskbarProgress* taskbarProgress() const { return m_taskbarProgress.get(); }

    // The balloon of the tray icon; without one nothing is shown.
    using TrayMessage = std::function<void(const QString& title, const QString& text)>;
    static void setTrayMessage(TrayMessage show);
    void showTrayMessage(const QString& title, const QString& text) const;

public slots:
    void showTransferViewOnStart();
    void onThreadReadyToRemove(TransferThread* batch);
    void onServerViewAboutToDisconnect();
    void onFilebrowserListEntry(uint64 scHandlerID, uint64 channelID, const QString& path, const QString& name,
                                uint64 size, uint64 datetime, int type, uint64 incompleteSize);
    void onFilebrowserListEntryFinished(uint64 scHandlerID, uint64 channelID, const QString& path);

signals:
    void transferThreadCreated(TransferThread* batch);
    void transferThreadReleased(TransferThread* batch);
    void showFileTransferView();
    void transferSlotsChanged(int direction);
    void transferSpeedLimitChanged(int direction);

protected:
    TransferThreadManager();

private:
    TransferThread* makeBatch(uint64 scHandlerID, uint64 channelID, const QList<TransferItem*>& entries);

    mutable QRecursiveMutex m_mutex;
    // In the order they were made. Not a hash by batch ID: a hash's order
    // changes at every start, and "the first batch" of the start rule, of
    // a connection's interruption and of the list's rows would be another
    // one each time; the lookups by ID walk this short list.
    QList<TransferThread*> m_transferThreads;
    int m_simultaneousUploads = 2;
    int m_simultaneousDownloads = 2;
    quint64 m_uploadSpeedLimit = 0;
    quint64 m_downloadSpeedLimit = 0;
    std::unique_ptr<TaskbarProgress> m_taskbarProgress;

    // One file of a folder listed for a restore.
    struct FilebrowserListEntry {
        QString path;
        QString name;
        uint64 size = 0;
    };
    void requestListings(uint64 scHandlerID, const UnfinishedTransferTable& table, const QString& serverKey);
    void runRestore(uint64 scHandlerID, UnfinishedTransferTable table);
    QHash<uint64, QHash<uint64, QList<FilebrowserListEntry>>> m_listedFiles;
    QHash<uint64, QHash<uint64, QStringList>> m_pendingListings;
    // Folders whose listing finished since the last restore of a connection:
    // a stored download is dropped only when its folder was listed without it.
    QHash<uint64, QHash<uint64, QStringList>> m_finishedListings;
    // Restores held back until their connection's listings are in.
    QHash<uint64, UnfinishedTransferTable> m_restoresWaiting;
};
