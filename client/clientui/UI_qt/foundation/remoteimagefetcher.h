#pragma once
// Brings images for display into the cache folder "cache/remote/" of the
// configuration folder: web addresses over the network, server image links
// ("vmximage://") through the library's file transfer. A request answers at
// once with the cached file, or starts the download and the image is
// announced later, once per connection that asked for it meanwhile (a
// channel image once per connection and channel page that asked), and only
// once the whole file is stored.

#include <QHash>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QString>
#include <QUrl>

#include <vmxclient/vmxclient_types.h>

#include "foundation/vmximagelinks.h"

class QFile;
class QNetworkAccessManager;
class QNetworkReply;

// The link readers and the cache folder come from VmxImageLinks.
class RemoteImageFetcher : public QObject, public VmxImageLinks {
    Q_OBJECT

public:
    enum RequestType { BANNER = 0, CHANNEL_IMAGE = 1, HOSTER_BUTTON = 2 };

    // Web downloads stop at this size: an image is never larger, and a
    // server that sends without end must not fill the disk.
    static constexpr qint64 kMaximumDownloadBytes = 10 * 1024 * 1024;
    // A download that stalls this long is given up. Without it a web server
    // that stops sending keeps the file pending for the whole run: every
    // later request for the image only joins the stalled fetch, so the
    // banner or picture is never shown until the program restarts.
    static constexpr int kDefaultTransferTimeoutMs = 30000;

    static RemoteImageFetcher* m_instance;
    // `transferEvents` is the main window, the source of transfer events.
    static void createInstance(QObject* transferEvents);
    static void destroyInstance();

    QString requestImage(const QUrl& url, quint64 handlerId, quint64 channelId, int type);
    // A server image link "vmximage://<file>?channel=<id>&path=<folder>"
    // (and "password=..."), downloaded from that channel through the
    // library's file transfer.
    QString requestVmxImage(const QString& link, quint64 handlerId, int type);

    // Empties a folder of the image cache (sub-folders included, the folder
    // itself stays); refuses a path that is not one.
    static void cleanupDirectory(const QString& path);

    // The cached file of a web address, or empty when the address cannot be
    // kept inside the cache folder.
    static QString localPathForUrl(const QUrl& url);
    // Deletes a cached file and the folders it leaves empty, never anything
    // outside the cache folder nor the cache folder itself. False when the
    // path lies outside it.
    static bool removeCachedFile(const QString& path);

    void setTransferTimeoutForTesting(int milliseconds) { m_transferTimeoutMs = milliseconds; }

signals:
    void imageAvailable(quint64 handlerId, quint64 channelId, short itemKind);
    void bannerAvailable(quint64 handlerId, const QString& file, bool temporary);
    void hosterButtonGfxAvailable(quint64 handlerId, const QString& file);

private slots:
    void onDownloadFinished(QNetworkReply* reply);
    void onDownloadReadyRead();
    void onBannerTransferCompleted(anyID transferID);
    void onBannerTransferFailed(anyID transferID);

private:
    // Who asked for a file while its fetch ran: connection and channel.
    using Waiter = QPair<quint64, quint64>;

    struct RequestedImage {
        quint64 serverConnectionHandlerID = 0;
        quint64 channelID = 0;
        QFile* file = nullptr;
        int type = BANNER;
        QNetworkAccessManager* manager = nullptr;
        qint64 received = 0;
        bool tooLarge = false;
    };

    explicit RemoteImageFetcher(QObject* transferEvents);
    ~RemoteImageFetcher() override;

    static bool loadsAsImage(const QString& path);
    // Appends what the reply holds to the record's file, up to the size
    // limit.
    static void storeReceived(QNetworkReply* reply, RequestedImage* record);
    static void createPlaceholder(const QString& path);
    QString moveToTemporary(const QString& path);
    void announceChannelImage(const RequestedImage* record, const QSet<Waiter>& waiters);

    // The local file of a finished transfer, "/"-separated and cleaned;
    // empty when the library cannot tell.
    static QString transferKey(anyID transferID);

    QHash<QNetworkReply*, RequestedImage*> m_requests;
    QHash<anyID, quint64> m_bannerTransfers;
    QHash<QString, QSet<Waiter>> m_pending;
    int m_transferTimeoutMs = kDefaultTransferTimeoutMs;
};
