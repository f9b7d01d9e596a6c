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
    QList<TransferThread*> m_transferThreads;  // in the order they were made
    int m_simultaneousUploads = 2;
    int m_simultaneousDownloads = 2;
    quint64 m_uploadSpeedLimit = 0;
    quint64 m_downloadSpeedLimit = 0;
    std::unique_ptr<TaskbarProgress> m_taskbarProgress;
};
