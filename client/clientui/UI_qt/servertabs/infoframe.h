#pragma once
// The read-only page beside a tab's channel tree: the selected server,
// channel or client as HTML, from the style's template or a built-in
// layout, with the images of channel descriptions cached per server.
//
// One class split by role: infoframe.cpp (object, timers, links, style,
// shared helpers), infoframe_server.cpp, infoframe_channel.cpp,
// infoframe_client.cpp (the three pages) and infoframe_images.cpp (images
// of channel descriptions and their cache).

#include <QBasicTimer>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <vmxclient/vmxclient.h>

#include "infotemplate.h"
#include "textbrowser.h"

class QFile;
class ServerView;
class TreeItem;
struct ECBData;
struct ImageLink;

// Last scaled size of a description image and of an avatar, read by the
// rich-text document when it animates one; (0, 0) = its own size.
extern QPair<int, int> lastInfoImageSize;
extern QPair<int, int> lastInfoAvatarSize;

class InfoFrame : public TextBrowser {
    Q_OBJECT

public:
    InfoFrame(uint64 scHandlerID, ServerView* view, QWidget* parent);
    ~InfoFrame() override;

    // Connects the view's signals; for a frame built before its view was
    // known. Does nothing when a view is already set.
    void attachView(ServerView* view);
    ServerView* serverView() const { return m_serverView; }

    // 0 server, 1 channel, 2 client.
    int itemType() const { return m_itemType; }
    uint64 itemID() const { return m_itemID; }

    void showServerInfo(uint64 scHandlerID, int refreshDelay);
    void showChannelInfo(uint64 scHandlerID, TreeItem* item);
    void showClientInfo(uint64 scHandlerID, TreeItem* item);
    void setChannelDescriptionPreview(TreeItem* item, const QString& description);
    void checkImageFileInfo(uint64 channelID, const QString& serverPath, uint64 size, uint64 timestamp);
    void loadStyle(const QString& styleName);
    // Connects the transfer ends of `source` (the main window, or a test's
    // stand-in with the same two signals: transferCompleted(anyID) and
    // transferFailed(anyID,bool&)); false when it has neither.
    bool followTransfers(QObject* source);

    static QString getCodecName(int codec);
    static QString getLicenseName(uint64 scHandlerID);
    // Bit/s of one channel's voice with packet overhead, after the range
    // rules for codec and quality.
    static int estimatedBitrate(int codec, int quality);
    static void clampCodec(int& codec, int& quality);

    QString getTemplatePath(const QString& fileName) const;
    // Opens a template that exists at `path` for reading; logs and answers
    // false when it cannot be opened.
    bool openTemplate(const QString& path, QFile& file) const;
    QString buildPluginInfoRows(int itemType, uint64 itemID) const;
    void restoreScrollPosition();
    QString getItemIconPath(int itemType, uint64 itemID) const;
    QString getIconPathForId(quint64 iconID) const;

    // Description steps of the channel page.
    static void preserveDescriptionSpacing(QString& description);
    void resolveChannelImages(QString& description);
    // Reads one image link's text into `link`; a text that is no link or
    // holds a number that does not convert is logged and gives false.
    bool parseImageLink(const QString& linkText, ImageLink* link) const;
    QStringList collectDescriptionImages(QString& description);
    void expireBrokenImageMarks();

    // The frame's built page as set (before the document parsed it).
    const QString& lastHtml() const { return m_lastHtml; }
    // Tests and the view: timers and image state.
    bool isRefreshTimerActive() const { return m_refreshTimer.isActive(); }
    int refreshIntervalMs() const { return m_refreshIntervalMs; }
    bool isCountdownTimerActive() const { return m_countdownTimer.isActive(); }
    bool isBrokenImageTimerActive() const { return m_brokenImageTimer.isActive(); }
    void fireRefreshTimerForTesting() { onRefreshTimer(); }
    void fireCountdownTimerForTesting() { onCountdownTimer(); }
    void fireBrokenImageTimerForTesting() { onBrokenImageTimer(); }
    // Lets a test see whether the next step builds a page at all.
    void forgetLastHtmlForTesting() { m_lastHtml.clear(); }
    bool isTransferWatchActive() const { return m_transferWatchTimer.isActive(); }
    const QMap<QString, qint64>& imageCache() const { return m_imageCache; }
    QString imageCacheFilePath() const { return m_imageCacheFilePath; }
    bool isImageBroken(const QString& localFile) const { return m_brokenImages.contains(localFile); }
    int runningImageDownloads() const { return static_cast<int>(m_runningImageDownloads.size()); }
    bool previewActive() const { return m_previewActive; }
    int savedScrollValue() const { return m_savedScrollValue; }

signals:
    void channelImageAvailable(uint64 scHandlerID, uint64 itemID, short itemType);

public slots:
    void onTransferCompleted(anyID transferID);
    void onTransferFailed(anyID transferID);
    void onTreeItemDeleted(TreeItem* item);
    void onLinkClicked(const QUrl& url) override;
    void onAnchorHighlighted(const QString& link) override;
    void onServerViewConnected(uint64 scHandlerID);
    void onServerViewDisconnected();
    void onIconAvailable(const QString& serverUID, quint32 iconID, uint64 itemID, int itemType, const QString& path);

protected:
    void timerEvent(QTimerEvent* event) override;
    QVariant loadResource(int type, const QUrl& name) override;

private:
    using FileKey = QPair<uint64, QString>;

    void onRefreshTimer();
    void onCountdownTimer();
    void onBrokenImageTimer();
    void setPageHtml(const QString& html);
    // No page: what a disconnected tab shows; the next page shown replaces it.
    void clearPage();
    void keepLabelsWhole();
    int connectStatus() const;

    // Server page (infoframe_server.cpp).
    bool showServerInfoFromTemplate(uint64 scHandlerID, QString& out, int delay);
    // Channel page (infoframe_channel.cpp).
    bool showChannelInfoFromTemplate(uint64 scHandlerID, uint64 channelID, TreeItem* item, QString& out);
    void buildChannelPage(uint64 channelID, TreeItem* item);
    QString processDescription(uint64 channelID, QStringList* images);
    // Client page (infoframe_client.cpp).
    bool showClientInfoFromTemplate(uint64 scHandlerID, TreeItem* item, QString& out);
    bool buildClientPage(TreeItem* item, QString& out);

    // Images (infoframe_images.cpp).
    void onImageFileInfoError(const ECBData& data, const FileKey& key, const QString& localFile);
    QString channelsCacheRoot() const;
    QString imageTag(const QString& source, const ImageLink& link) const;
    void markBroken(const QString& localFile, bool startTimer);
    void finishImageTransfer(anyID transferID, bool failed);
    // Halts the image downloads that pass the size limit while they run.
    void watchImageTransfers();

    uint64 m_scHandlerID;
    QPointer<ServerView> m_serverView;
    int m_itemType = 0;
    uint64 m_itemID = 0;
    uint64 m_countdownChannelID = 0;
    QMap<anyID, uint64> m_imageTransfers;
    QMap<FileKey, QString> m_pendingFileInfo;
    QMap<FileKey, qint64> m_lastFileInfoRequest;
    QString m_imageCacheFilePath;
    QMap<QString, qint64> m_imageCache;
    QMap<anyID, QString> m_avatarMarkers;
    QMap<QString, QString> m_runningImageDownloads;
    QMap<QString, qint64> m_brokenImages;
    quint16 m_pendingFileInfoCount = 0;
    int m_savedScrollValue = 0;
    QBasicTimer m_refreshTimer;
    int m_refreshIntervalMs = 0;
    QBasicTimer m_countdownTimer;
    QBasicTimer m_brokenImageTimer;
    QBasicTimer m_transferWatchTimer;
    QSet<anyID> m_haltedImageTransfers;
    bool m_previewActive = false;
    QString m_previewDescription;
    TreeItem* m_previewItem = nullptr;
    QString m_lastHtml;
};
