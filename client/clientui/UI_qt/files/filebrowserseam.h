/*
 * Adapters without state of their own: the browser to act on comes in with each call, and links
 * are parsed anew each time. One object can therefore serve all windows.
 */
#pragma once
// The file browser behind the server view's seam, and the file-link
// readers behind the seams of the chat, the rich-text views and the
// image-link edit.

#include "bookmarks/filelinksource.h"
#include "foundation/seams.h"
#include "serverview/seams/svfilebrowser.h"

// Callers see a browser only as a QObject. A pointer of another class is ignored by the calls that
// act on it.
class FileBrowserSeam : public SvFileBrowser {
public:
    QObject* openBrowser(QWidget* view, uint64 scHandlerID, uint64 channelID, const QString& path,
                         bool show) override;
    void addFileEntry(QObject* browser, const QString& name, const QString& path, uint64 size, uint64 datetime,
                      bool isFolder, uint64 incomplete) override;
    void showUploadedFile(QObject* browser, const QString& name, const QString& path, uint64 size,
                          uint64 datetime) override;
    void onListFinished(QObject* browser, const QString& path) override;
    void changeDirectory(QObject* browser, const QString& path) override;
    // Gives "/" when the object is no file browser.
    QString currentPath(QObject* browser) const override;
    void raise(QObject* browser) override;
    void connectBrowser(QObject* browser, QWidget* view, QWidget* mainWindow) override;
    void doUpload(QObject* browser, const QStringList& localFiles) override;
    SvFilePeek* makeFilePeek(QObject* owner, uint64 scHandlerID) override;
};

// Reads links for code that must not know the item model. A port outside 0 to 65535 fails the
// parse.
class FileBrowserLinkSource : public FileLinkSource {
public:
    QStringList fileLinksFromMimeData(const QMimeData* data) const override;
    bool parseFileLink(const QString& link, FileLink& out) const override;
    bool hasTabOfServer(const FileLink& link) const override;
    // The tab's ID, or 0 if no tab has the link's server identity.
    quint64 serverTabOf(const FileLink& link) const override;
};

// Turns dragged links into one line of chat text, joined by blanks; data of another format gives
// an empty text.
class FileBrowserChatMime : public ChatMimeSeam {
public:
    // Links of other servers are refused.
    QString chatTextFromMimeData(const QMimeData* data) const override;
};
