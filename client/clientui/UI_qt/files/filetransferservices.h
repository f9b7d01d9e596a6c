#pragma once
// The transfer machinery behind the seams the layers below it call: the
// file browser's transfer manager, the server view's transfer calls and
// the main window's record lookups, status handler and transfer window.

#include <QHash>
#include <QPointer>

#include "filetransferseams.h"
#include "serverview/seams/svfiletransfer.h"
#include "shell/seams/mainwindowseams.h"

class FileTransferView;

// The file browser's and the gatherer's manager calls.
class TransferManagerService : public TransferManagerSeam {
    Q_OBJECT
public:
    TransferManagerService();
    bool isTransferActive(uint64 scHandlerID, uint64 channelID, const QString& path, const QString& folder,
                          bool upload) const override;
    QObject* addTransferThread(uint64 scHandlerID, uint64 channelID, QList<TransferItem*>& records,
                               const QString& text) override;
    uint64 getRecursiveDownloadChannel(uint64 scHandlerID) const override;
    void startRecursiveDownload(uint64 scHandlerID, uint64 channelID, const QStringList& folders,
                                const QString& localFolder, const QString& browserPath, QObject* batch) override;
};

// The server view's calls into the transfers (the icon half is added on
// top by the icon cache).
class ServerViewTransfers : public SvFileTransfer {
public:
    void stopTransfers(uint64 scHandlerID) override;
    bool isStoppingTransfers(uint64 scHandlerID) const override;
    int countUnfinishedTransfers(uint64 scHandlerID) const override;
    void restoreTransfers(uint64 scHandlerID) override;
    QMessageBox* makeUnfinishedBox(uint64 scHandlerID, QMessageBox::Icon icon, const QString& title,
                                   const QString& text, QMessageBox::StandardButtons buttons, QWidget* parent,
                                   Qt::WindowFlags flags) override;
    uint64 unfinishedBoxConnection(const QWidget* box) const override;
    bool restoredTransfersWaiting() const override;
    bool takeTransfer(anyID transferID, TransferInfo* info) override;
    void skipTakenTransfer(anyID transferID, const QString& localPath) override;
    QWidget* transferViewWindow() const override;
    void onFileExists(anyID transferID, uint64 channelID, const QString& remotePath, quint64 size,
                      uint64 scHandlerID, const QString& localFolder, QWidget* parent) override;
    uint64 recursiveDownloadChannel(uint64 scHandlerID) const override;
    void onRecursiveFileListEntry(uint64 scHandlerID, uint64 channelID, const QString& path, const QString& name,
                                  int type, uint64 size, uint64 incompleteSize, uint64 datetime) override;
    void onRecursiveFileListFinished(uint64 scHandlerID, uint64 channelID, const QString& path,
                                     QWidget* parent) override;

    // The window the main window made, for questions about uploads.
    static void setTransferView(QWidget* view);

private:
    QHash<anyID, QString> m_takenBatches;  // transfer ID -> batch ID, until its question
};

// The main window's status handler and windows.
class MainWindowTransfers : public TransfersSeam {
public:
    bool findTransfer(anyID transferID, Record* record) const override;
    void storeStatus(anyID transferID, unsigned int status) override;
    void setDone(anyID transferID, const QString& errorText) override;
    void setStopped(anyID transferID) override;
    void clearStoppedAndQueued(anyID transferID) override;
    int simultaneousDownloads() const override;
    int simultaneousUploads() const override;
    qint64 downloadSpeedLimit() const override;
    qint64 uploadSpeedLimit() const override;
    void setSimultaneousDownloads(int count) override;
    void setSimultaneousUploads(int count) override;
    void setDownloadSpeedLimit(qint64 kibPerSecond) override;
    void setUploadSpeedLimit(qint64 kibPerSecond) override;
    int addChangeListener(ChangeListener listener) override;
    void removeChangeListener(int id) override;
    void start() override;
    void attachMainWindow(QObject* window) override;
    void detachMainWindow() override;
    QWidget* makeTransferView() override;
    int activeTransferCount() const override;
    void closeOpenQuestions() override;
    void quitRefused() override;
    void markWaitingForUser() override;
    void saveForResume() override;
    void stopAll() override;

private:
    QHash<int, QMetaObject::Connection> m_slotListeners;
    QHash<int, QMetaObject::Connection> m_limitListeners;
    int m_nextListener = 1;
};
