#pragma once
// The item model of a file browser window and the file links every drag of
// remote files carries: the link text, the "vmx/files" byte stream (one
// QDataStream QString record per link, Qt 4.8 stream version), the URL form
// and the chat form. Links come from other programs and other servers, so
// the readers take any bytes and never trust a field.

#include <QPointer>
#include <QStandardItemModel>
#include <QString>
#include <QStringList>

#include <functional>

#include <vmxclient/vmxclient_types.h>

#include "filelinks.h"

class QMimeData;
class ServerView;

// The one name of the drag format.
extern const QString vmxFileMimeType;

class FileBrowserModel : public QStandardItemModel {
public:
    FileBrowserModel(int rows, int columns, QObject* parent);

    void setServerView(ServerView* view);
    // Null once the window's tab has gone.
    ServerView* serverView() const;
    void setChannelID(uint64 channelID) { m_channelID = channelID; }
    uint64 channelID() const { return m_channelID; }
    void setCurrentPath(const QString& path) { m_currentPath = path; }
    QString currentPath() const { return m_currentPath; }
    // While the right button is held a drag also carries plain URLs.
    void setDragWithUrls(bool withUrls) { m_dragWithUrls = withUrls; }
    bool dragWithUrls() const { return m_dragWithUrls; }

    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    // The views take drops themselves.
    bool dropMimeData(const QMimeData*, Qt::DropAction, int, int, const QModelIndex&) override { return true; }

    // The link text of one entry; path and name are HTML-escaped.
    static QString makeFileLink(const QString& host, int port, const QString& serverUID, uint64 channelID,
                                const QString& path, const QString& name, bool isDir, uint64 size,
                                uint64 fileDateTime);
    // "file:///vmxfile/" + link, percent-encoded as a whole.
    static QString fileLinkUrl(const QString& link);
    // "[URL=vmxfile://link]name[/URL]" with "]" of the link and "[" / "]" of
    // the name backslash-escaped, so a listed name cannot end the element.
    static QString chatLink(const QString& link, const QString& fileName);

    static QStringList fileLinksFromMimeData(const QMimeData* data);
    // False when the link has no parameter part or a number does not
    // convert; fields read before the failure keep their values.
    static bool parseFileLink(const QString& link, FileLinkFields& out);
    static bool parseFileLink(const QString& link, QString& host, int& port, QString& serverUID, uint64& channelID,
                              bool& isDir, uint64& size, uint64& fileDateTime, QString& path, QString& fileName,
                              QString& serverPassword);
    // One chat text per link. Without allowOtherServers a link of another
    // address or port than the current server tab's empties the result.
    static QStringList mimeDataToChatLinks(const QMimeData* data, bool allowOtherServers);
    static QStringList mimeDataToChatLinks(const QMimeData* data, bool allowOtherServers, const QString& currentHost,
                                           quint16 currentPort);

    // The current server tab's address, or empty and 0 (tests replace it).
    using CurrentServerFn = std::function<void(QString& host, quint16& port)>;
    static void setCurrentServerForTesting(CurrentServerFn fn);

private:
    // Watched: the window, and with it this model, outlives a closed tab.
    QPointer<ServerView> m_serverView;
    bool m_hadServerView = false;
    uint64 m_channelID = 0;
    QString m_currentPath;
    bool m_dragWithUrls = false;
};
