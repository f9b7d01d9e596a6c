#pragma once
// The one object through which the interface drives the library's file
// transfers: it owns every transfer record, starts downloads and uploads for
// the batches, polls the library once a second, retires finished records and
// publishes the totals the status bar, the taskbar button and the transfer
// window show. Everything here runs on the UI thread; a batch's own thread
// reaches downloadFiles and uploadFiles only through blocking queued calls.

#include <QBasicTimer>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

#include <vmxclient/vmxclient_types.h>

#include "uifiletransferrecord.h"

struct ECBData;
class ServerView;
class ServerViewManager;
class TransferThread;
class QWidget;

class UIFileTransferManager : public QObject {
    Q_OBJECT

public:
    // The answers of the existing-file question (stored per batch too).
    enum Choice { NO_CHOICE = -1, ABORT = 2, RESUME = 3, OVERWRITE = 4, SKIP = 5, SKIP_ALL = 6, RENAME = 7 };

    // Made on the first call; null for ever once destroyInstance has run.
    static UIFileTransferManager* instance();
    static void destroyInstance();

    // Seams: the server tab of a connection (default: the open tab of that
    // handler among the application's windows), the channel password
    // question (1 entered, 0 cancelled, -1 a question for that channel is
    // already open).
    using ServerViewLookup = std::function<ServerView*(uint64 scHandlerID)>;
    using PasswordPrompt =
        std::function<int(uint64 scHandlerID, uint64 channelID, const QString& channelName, QString* password)>;
    static void setServerViewLookup(ServerViewLookup lookup);
    static void setPasswordPrompt(PasswordPrompt prompt);
    static ServerView* serverView(uint64 scHandlerID);

    // Record lookups (first in creation order) and removal.
    UIFileTransfer* getTransferByID(anyID transferID) const;
    UIFileTransfer* findTransfer(const QString& uuid, const QString& fileName) const;
    // Nothing for null or for a pointer not in the list (logged).
    void removeTransfer(UIFileTransfer* transfer);
    QList<UIFileTransfer*> getTransfers() const { return m_transfers; }
    int uploadCount() const { return m_uploadCount; }

    // ---- folder downloads. The server lists one folder per request, so
    // the manager walks the tree itself, one listing at a time through the
    // connection's tab, and hands every file found to the batch at the end.
    struct RequestedDownload {
        struct Folder {
            QString path;
            int depth = 1;  // 1 for a chosen folder
        };
        uint64 channelID = 0;
        QString localDir;
        QString remoteDir;
        QList<Folder> dirs;                               // still to be listed, in order
        QHash<QString, QPair<uint64, uint64>> files;      // full remote path -> (size, date)
        QPointer<TransferThread> transferThread;          // may be null or go away meanwhile
        int listedDepth = 1;                              // depth of the folder being listed
        qint64 entryCount = 0;                            // entries of every listing so far
        quint64 serial = 0;                               // tells a late answer of an ended walk
        QString failure;                                  // a folder that was gone, for the batch
    };
    // The channel of the connection's pending walk; 0 when none.
    uint64 getRecursiveDownloadChannel(uint64 scHandlerID) const;
    void startRecursiveDownload(uint64 scHandlerID, uint64 channelID, const QStringList& paths,
                                const QString& localDir, const QString& remoteDir, TransferThread* batch);
    void onRecursiveFileListEntry(uint64 scHandlerID, uint64 channelID, const QString& path, const QString& name,
                                  int type, uint64 size, uint64 incompleteSize, uint64 datetime);
    void onRecursiveFileListFinished(uint64 scHandlerID, uint64 channelID, const QString& path);
    bool hasRecursiveDownload(uint64 scHandlerID) const { return m_requestedRecursiveDownloads.contains(scHandlerID); }
    // Sends the listing request of one folder; `answer` is to get the
    // request's answer once. The library's error of sending (0 sent).
    // Default: the connection's tab and the library.
    using FileListRequester = std::function<unsigned int(uint64 scHandlerID, uint64 channelID, const QString& folder,
                                                         std::function<void(const ECBData&)> answer)>;
    static void setFileListRequester(FileListRequester requester);
    // Deepest folder level and most listing entries one walk takes; a
    // server that lists a folder inside every folder (or endless entries)
    // would otherwise keep the walk going for ever.
    static constexpr int kMaxWalkDepth = 100;
    static constexpr qint64 kMaxWalkEntries = 1000000;

    // ---- file links: a server file or folder named by a chat link
    // (without "vmxfile://") downloaded into the download folder, or shown
    // in the file browser.
    void downloadUrl(const QString& link, bool openFileBrowser);
    // The current server tab; default: the tab widget's current tab among
    // the application's windows.
    using CurrentViewLookup = std::function<ServerView*()>;
    static void setCurrentViewLookup(CurrentViewLookup lookup);
    static ServerView* currentServerView();

    UIFileTransfer* addTransfer(anyID transferID, uint64 channelID, uint64 scHandlerID, bool upload,
                                const QString& fileName, const QString& uuid, const QString& downloadDir,
                                const QString& sourceDir);
    void createRemoteDirectory(UIFileTransfer* transfer);
    // The library's text for the first upload that could not be started
    // (later ones are not started), or empty.
    QString uploadFiles(const FileInfoList& files, bool overwrite, bool resume);

    // One status tick; tests stop the timer and call it themselves.
    void pollTransfers();
    // The library's state of one transfer as the tick asks for it (an
    // error code; 2 in `state` once it has ended). Default: the library.
    using TransferStatusQuery = std::function<unsigned int(anyID transferID, int* state)>;
    static void setTransferStatusQuery(TransferStatusQuery query);
    void setPolling(bool on);
    bool isPolling() const;
    // The library reported the end of this transfer: its record is retired
    // (transferUpdate, transferRemoved) as soon as the status handler has
    // returned, not at the next tick.
    void retireFinishedSoon(anyID transferID);

    static QString libraryErrorText(unsigned int error);

    // Where the library keeps the bytes of an unfinished download until it is
    // complete, and whether any are there.
    static QString partialFileOf(const QString& localFile);
    static bool hasPartialData(const QString& localFile);
    // Whether a download that is to be resumed has bytes of its own to go on
    // from: its partial file, which the library continues, or (for a
    // download halted before unfinished ones kept the partial name) the
    // file of the final name when no partial file lies beside it. False
    // when there is nothing to continue, so the file is asked for from its
    // start instead of having the rest appended to another file.
    static bool prepareResume(const QString& localFile);
    // An Overwrite download stopped before its first byte leaves an empty
    // partial file beside the user's file: a restore (or Resume) then
    // replaces the file instead of appending to it.
    static bool isOverwriteMark(const QString& localFile);

    // The existing-file question of a batch's file, or the batch's stored
    // answer. Pair A is (dateA, sizeA); orderSwapped shows B as the existing
    // file. NO_CHOICE when the batch is gone, or when the question was
    // closed by a quit that went on (the quit's own answer then decides
    // what becomes of the batch: nothing is sent, cancelled or deleted
    // here). A question closed by a quit answered No is asked again.
    int handleExistingFile(const QString& fileName, const QDateTime& dateA, quint64 sizeA, const QDateTime& dateB,
                           quint64 sizeB, bool resumeOffered, bool orderSwapped, const QString& uuid,
                           QWidget* parent);
    // An upload the server refused because the file exists; the refusals
    // gathered within a second are asked about and sent again in one pass.
    void onFileExists(anyID transferID, uint64 channelID, const QString& uuid, quint64 existingSize,
                      uint64 scHandlerID, const QString& remoteFolder);
    void resendTransfers();
    // The batch `uuid` skips its started upload of `localFile`, whose
    // record is gone and which nobody can be asked about.
    void skipTransfer(const QString& uuid, const QString& localFile);
    // A question was closed by a quit that went on: no further question is
    // asked and no refused upload is sent again.
    bool isQuitting() const { return m_quitting; }
    void resetQuitForTesting() { m_quitting = false; }

public slots:
    void downloadFiles(const FileInfoList& files);
    void onRequestFilePasswordEntered(const QString& password, uint64 channelID, const QVariant& data);

signals:
    void transferAdded(UIFileTransfer* transfer);
    void transferRemoved(UIFileTransfer* transfer);
    void transferUpdate(UIFileTransfer* transfer);
    void transferSkipped(const QString& uuid, const QString& file, uint64 size);
    void printMessage(const QString& text, uint64 scHandlerID, int kind);
    void updateTransferCount(ushort downloads, ushort uploads, ushort queued, const QString& downloadText,
                             const QString& uploadText, int downloadPercent, int uploadPercent);
    void allTransfersFinished();
    void resetTotalSpeed();
    void displayTotalSpeed(QString& down, QString& up);
    void directoryCreated(const QString& path, uint64 scHandlerID, uint64 channelID);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    UIFileTransferManager();
    ~UIFileTransferManager() override;
    // Creation's last steps: the main window's relays and its tab manager.
    void connectToMainWindow();

    void ecbRequestFile(const ECBData& answer, uint64 scHandlerID, uint64 channelID, const QString& uuid,
                        const QString& fileName);
    void ecbSendFile(const ECBData& answer, const QString& uuid, const QString& fileName);
    void ecbCreateDirectory(const ECBData& answer, const QString& uuid, const QString& folder);
    // Registers ecbRequestFile and asks the library; the library's result.
    unsigned int requestFile(ServerView* view, UIFileTransfer* record, bool overwrite, bool resume);
    // A download that could not start: the record is finished with the
    // library's text, logged at the given level, and told in the chat.
    void failStart(UIFileTransfer* record, unsigned int error, int logLevel, const QString& logPrefix,
                   const QString& chatText);
    QWidget* questionParent(ServerView* view, uint64 channelID) const;

    struct FileExists {
        anyID transferID = 0;
        uint64 channelID = 0;
        uint64 scHandlerID = 0;
        QString uuid;
        quint64 existingSize = 0;
        QString remoteFolder;
    };

    void requestRecursiveFileList(uint64 scHandlerID, const QString& folder);
    void onRecursiveFileListAnswer(const ECBData& answer, uint64 scHandlerID, quint64 serial);
    // Ends the connection's walk with its batch failed (logged at ERROR).
    void failRecursiveDownload(uint64 scHandlerID, const QString& text);

    QHash<uint64, RequestedDownload> m_requestedRecursiveDownloads;
    quint64 m_nextWalkSerial = 1;
    int m_uploadCount = 0;
    void startPollingWhenPossible();
    QBasicTimer m_pollTimer;
    bool m_pollingWanted = true;
    QBasicTimer m_fileExistsTimer;
    QList<FileExists> m_fileExistsQueue;
    QList<UIFileTransfer*> m_transfers;
    // The main window's server tab manager, remembered at creation; the
    // window owns it.
    QPointer<ServerViewManager> m_serverViewManager;
    bool m_quitting = false;
    void retireFinished(anyID transferID);
    // Announces the record's end and deletes it (unless a receiver already
    // removed it).
    void retire(UIFileTransfer* r);
    // What records retired between two ticks leave for the next tick's
    // allTransfersFinished: whether transfers were active before, and
    // whether the last one retired had failed.
    bool m_activeBeforeRetiring = false;
    bool m_lastRetiredFailed = false;
};
