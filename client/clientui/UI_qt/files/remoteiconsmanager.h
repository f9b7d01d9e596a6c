#pragma once
// Server icons by id: ids 1-999 are images of the active icon pack, every
// other id names a file of the server's icon store (channel 0, "/icon_<id>")
// that is downloaded into the server's cache folder "icons" and handed out
// from there. Painting code asks on every paint, so the answer never waits:
// a missing icon starts (or queues) its download and is announced later by
// iconAvailable. A failed download is remembered so that a missing file is
// not asked for again until the connection ends.
//
// Every file the server sent is judged by its header first whenever it is
// handed out: too large a file or image counts as a failed download, an
// image smaller than 16x16 is padded.

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <memory>

#include <vmxclient/vmxclient_types.h>

#include "foundation/singleton.h"

// What the manager needs of the library and the server tabs. The default
// makes the real calls; tests install their own.
class RemoteIconsServices {
public:
    virtual ~RemoteIconsServices() = default;
    // Server variable 0 of the connection; empty when unreadable.
    virtual QString serverUniqueIdentifier(uint64 scHandlerID) const;
    // The connection's icon cache folder (created); empty when the server's
    // folder cannot be determined.
    virtual QString cacheFolder(uint64 scHandlerID) const;
    // vmxclient_requestFile of channel 0 without password, overwrite on.
    virtual unsigned int requestFile(uint64 scHandlerID, const QByteArray& remoteName, const QByteArray& folder,
                                     anyID* transferID);
    // The handler id of the open server tab of that server, 0 when none.
    virtual uint64 serverTab(const QString& serverUniqueIdentifier) const;
    // An error line (message type 18) in that tab's server chat.
    virtual void printServerMessage(uint64 scHandlerID, const QString& html);
    virtual QString groupName(uint64 scHandlerID, uint64 groupID, bool serverGroup) const;
    virtual QString channelName(uint64 scHandlerID, uint64 channelID) const;
    virtual QString clientNickname(uint64 scHandlerID, anyID clientID) const;
    // Unsigned 32 bits on the server, so read whole: as an int, an id from
    // 2^31 on was named negative in the not-found message.
    virtual uint64 clientDatabaseID(uint64 scHandlerID, anyID clientID) const;
};

class RemoteIconsManager : public QObject, public Singleton<RemoteIconsManager> {
    Q_OBJECT
    friend class Singleton<RemoteIconsManager>;

public:
    // What an icon is asked for; decides the failure message and tells a
    // receiver of iconAvailable which row it is.
    enum IconOwnerType {
        OwnerIconViewer = -10,
        OwnerChannelGroup = -2,
        OwnerServerGroup = -1,
        OwnerServer = 0,
        OwnerChannel = 1,
        OwnerClient = 2,
    };
    // Downloads in flight at most (the icon viewer's uploads share it).
    static constexpr int MaxParallelTransfers = 5;
    // The largest icon file and image (by its header) that is handed out: a
    // tree row shows 16 pixels, and a server could send a picture that
    // takes hundreds of megabytes decoded.
    static constexpr qint64 kMaximumIconBytes = 1024 * 1024;
    static constexpr int kMaximumIconPixels = 256;
    // The cache sub-folder of a server, shared with the icon viewer.
    static QString iconFolderName();

    QString getIconPath(uint64 scHandlerID, quint32 iconID, uint64 ownerID, int ownerType, uint64 groupID);
    void clearFailedDownloads(const QString& serverUniqueIdentifier);

    // Null puts the real services back; the manager keeps the pointer.
    void setServices(std::shared_ptr<RemoteIconsServices> services);
    int queuedCountForTesting() const { return static_cast<int>(m_queue.size()); }
    int pendingCountForTesting() const { return static_cast<int>(m_pendingPaths.size()); }

signals:
    void iconAvailable(const QString& serverUniqueIdentifier, quint32 iconID, uint64 ownerID, int ownerType,
                       const QString& localPath);

public slots:
    void onTransferCompleted(anyID transferID);
    void onTransferFailed(anyID transferID, bool& handled);

private:
    struct PendingIconDownload {
        QString serverUniqueIdentifier;
        quint32 iconID = 0;
        QString localPath;
        uint64 ownerID = 0;
        int ownerType = 0;
        uint64 groupID = 0;
        uint64 scHandlerID = 0;
    };
    struct QueuedIconRequest {
        uint64 scHandlerID = 0;
        quint32 iconID = 0;
        uint64 ownerID = 0;
        int ownerType = 0;
        uint64 groupID = 0;
    };

    RemoteIconsManager();
    ~RemoteIconsManager() override;

    // False when the request started nothing (cached, pending, failed,
    // refused), so the queue can move on at once.
    bool startRequest(const QueuedIconRequest& request, const QString& localPath, QString* answer);
    void processNextQueued();
    // Judges and pads the file; an unusable one is removed and remembered as
    // failed. True when the file may be handed out.
    bool judgeFile(const QString& localPath);
    void reportFailure(const PendingIconDownload& record, bool& handled);
    QString cachePath(uint64 scHandlerID, quint32 iconID) const;

    std::shared_ptr<RemoteIconsServices> m_services;
    QHash<anyID, PendingIconDownload> m_pendingDownloads;
    QSet<QString> m_pendingPaths;
    QList<QueuedIconRequest> m_queue;
    QSet<QString> m_queuedPaths;
    QSet<QString> m_failedPaths;
};
