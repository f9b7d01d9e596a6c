#pragma once
// The avatars of one server connection: the local copies of the avatars the
// tab has seen (checked against the digest each client announces in
// client_flag_avatar), their downloads, the upload of the own avatar and
// the removal of avatars on the server. One manager per server tab, found
// by handler id; everything runs on the UI thread.
//
// The server keeps a client's avatar in channel 0 as "/avatar_" followed by
// 40 letters made from the client's unique identifier; the cache keeps it
// under the same name in the server's "clients" cache folder.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

#include <vmxclient/vmxclient_types.h>

class ErrorCallbackList;
class QTemporaryDir;
class QWidget;
class ServerView;
struct ECBData;

class AvatarManager : public QObject {
    Q_OBJECT

public:
    // What the manager reads of its server tab and asks of the client
    // library, the plug-ins and the clock. The default serves a real
    // server tab through the library; tests put their own.
    class Connection {
    public:
        explicit Connection(ServerView* view = nullptr) : m_view(view) {}
        virtual ~Connection() = default;

        // ---- the server tab
        virtual uint64 handlerID() const;
        virtual anyID ownClientID() const;
        virtual QString serverUniqueIdentifier() const;
        // Null when there is none: halts and deletions then go unanswered.
        virtual ErrorCallbackList* callbacks() const;
        // The id of the tree's client with that unique identifier, 0 if none.
        virtual anyID clientIDByUniqueIdentifier(const QString& uid) const;
        // Parent of the warning boxes.
        virtual QWidget* dialogParent() const;

        // ---- the client library
        virtual unsigned int clientString(anyID clientID, int property, QString* value) const;
        virtual unsigned int avatarFileNameFromUid(const QByteArray& uid, QString* name) const;
        // The server's "clients" cache folder, created; "" when it cannot be.
        virtual QString cacheFolder() const;
        virtual unsigned int requestFile(const QByteArray& name, const QByteArray& folder, anyID* transferID);
        virtual unsigned int sendFile(const QByteArray& name, const QByteArray& folder, anyID* transferID);
        virtual unsigned int haltTransfer(anyID transferID, bool deleteUnfinished, const QByteArray& returnCode);
        virtual unsigned int requestDeleteFile(const QByteArray& name, const QByteArray& returnCode);
        virtual unsigned int transferFileSize(anyID transferID, quint64* size) const;
        virtual unsigned int transferFilePath(anyID transferID, QString* path) const;
        virtual unsigned int transferFileName(anyID transferID, QString* name) const;
        virtual unsigned int setSelfString(int property, const QByteArray& value);
        virtual unsigned int flushSelfUpdates();
        virtual QString errorMessage(unsigned int error) const;

        // ---- the plug-ins: path null when the avatar went, "" when broken
        virtual void avatarUpdated(anyID clientID, const QString* path);
        // ---- the clock: runs `shot` once after `ms` on the UI thread
        virtual void singleShot(int ms, QObject* context, std::function<void()> shot);

    protected:
        ServerView* m_view = nullptr;
    };

    // `view` becomes the parent; connection null: the library behind `view`.
    explicit AvatarManager(ServerView* view, std::shared_ptr<Connection> connection = nullptr);
    // For tests without a server tab.
    AvatarManager(QObject* parent, std::shared_ptr<Connection> connection);
    ~AvatarManager() override;

    static AvatarManager* instance(uint64 scHandlerID);

    // Largest avatar side the upload keeps; larger images are scaled.
    static constexpr int kMaxAvatarSide = 300;
    // Delay before a download the server reset is asked for again: a client
    // that changed its avatar meanwhile has uploaded the new one by then.
    static constexpr int kReRequestDelayMs = 500;

    // ---- avatars of other clients (and the own one)
    // The image to show: the cached file, the loading or the broken
    // picture; empty for no avatar.
    QString getAvatar(anyID clientID, const QByteArray& announced);
    // For plug-ins: 0 and the path (empty while a download runs), or an
    // error code.
    unsigned int getAvatarPath(anyID clientID, QString& path);
    bool requestAvatar(anyID clientID, const QString& announced);
    void deleteAvatar(anyID clientID);
    void clear();
    bool onAvatarDownloadFailed(anyID transferID, unsigned int status);
    static void broadcastAvatarAboutToBeDeleted(const QString& path);
    QString avatarFileName(anyID clientID) const;
    static QByteArray fileMd5(const QString& path);
    void emitAvatarAvailable(anyID clientID);

    // ---- the own avatar and removals on the server
    void uploadAvatar(anyID ownClientID, int maxFileSize, bool sizeKnown);
    // The copy to upload lives in `folder` (made when null), which goes
    // when the upload ends.
    void uploadFile(const QString& file, anyID clientID, std::shared_ptr<QTemporaryDir> folder = nullptr);
    anyID runningUploadOfClient(anyID clientID) const;
    bool setOwnAvatarFlag(const QByteArray& value);
    void deleteAvatarOnServer(anyID clientID);
    void deleteAvatarOnServerByUid(const QString& uid);
    void removeAvatarFromServer(anyID clientID, const QString& uid);
    // A halt the library answered with 3 (stopped here, nothing sent):
    // runs the halt's answer as a confirmation.
    void answerHaltAtOnce(const QByteArray& code);
    void deleteRemoteAvatarFile(anyID clientID, const QString& uid);

    // What the tables hold, for tests.
    bool isDownloading(anyID clientID) const;
    bool isBroken(anyID clientID) const;
    int uploadCount() const { return m_uploads.size(); }
    // The private folder of a running upload, "" when none runs.
    QString uploadFolder(anyID transferID) const;

signals:
    void avatarAvailable(uint64 scHandlerID, uint64 clientID, short type);
    void avatarAboutToBeDeleted(const QString& cachedAvatarName);

public slots:
    void onTransferCompleted(anyID transferID);
    void onTransferFailed(anyID transferID);
    void onReRequestAvatar();

private:
    struct CachedAvatar {
        QString path;
        QByteArray md5;
        // A broken entry: the announcement the failed file was fetched
        // for, so that a new announcement is fetched again.
        QByteArray failedFor;
        bool broken() const { return path.isEmpty() && md5.isEmpty(); }
    };
    struct AvatarUpload {
        anyID clientId = 0;
        QString tempFile;
        QByteArray md5;
        std::shared_ptr<QTemporaryDir> folder;
    };
    enum class Request { Cached, Pending, NoName };

    void init();
    Request startRequest(anyID clientID, const QString& announced);
    // "<cache folder>/avatar_<name>", "" without a folder or a name.
    QString cachedFile(anyID clientID) const;
    QString defaultImage(const char* name) const;
    void warn(const QString& text) const;
    void onHaltedBeforeReupload(const ECBData& data, const QString& file, anyID clientID, anyID transferID,
                                std::shared_ptr<QTemporaryDir> folder);
    void onHaltedBeforeDelete(const ECBData& data, anyID clientID, const QString& uid, anyID transferID);
    void onDeleteAnswer(const ECBData& data);
    void completeUpload(anyID transferID);
    void completeDownload(anyID transferID);

    static QHash<uint64, AvatarManager*> s_instances;
    static const QString s_avatarFolder;

    std::shared_ptr<Connection> m_connection;
    uint64 m_registeredID = 0;
    QHash<anyID, CachedAvatar> m_cache;
    QHash<anyID, AvatarUpload> m_uploads;
    QHash<anyID, anyID> m_downloads;
    QHash<anyID, QByteArray> m_expectedMd5;
    QList<anyID> m_reRequestQueue;
};
