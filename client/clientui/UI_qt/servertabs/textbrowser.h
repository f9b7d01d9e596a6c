#pragma once
// The read-only rich-text view of the chat tabs, the info frame and the
// offline-message reader. It never navigates: a click on a link is read by
// the program's own link schemes (clients, channels, the server, offline
// messages, server files, server links) and any other link goes through the
// program's one link opener. It adds a link context menu, drags client
// links out as client references, shows contacts as tool tips and other
// link targets in the main window's status bar.
//
// Text shown here comes from servers, so every image is answered by the
// view itself (loadResource): regular files below the program's icon and
// cache folders, web images through the image fetcher, and a placeholder
// for anything else. A null answer would let the document open the path on
// its own, and a FIFO or device there blocks the UI thread.

#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QStatusBar>
#include <QString>
#include <QTextBrowser>
#include <QUrl>

#include <functional>

#include <vmxclient/vmxclient_types.h>

class QAction;
class QMenu;
class QMimeData;
class QStatusBar;
class TextDocument;

class TextBrowser : public QTextBrowser {
    Q_OBJECT

public:
    // Why handleLink runs.
    enum LinkReason { LinkClicked = 1, LinkContextMenu = 2 };

    explicit TextBrowser(QWidget* parent = nullptr, uint64 scHandlerID = 0);
    ~TextBrowser() override;

    uint64 serverConnectionHandlerID() const { return m_serverConnectionHandlerID; }
    TextDocument* textDocument() const { return m_document; }

    void setAnimateAvatars(bool animate);
    void setAnimateImages(bool animate);
    bool animateAvatars() const;
    bool animateImages() const;

    // Carries out a link; false only for a link that is none of the
    // program's own when the context menu asks (reason 2).
    bool handleLink(const QUrl& url, int reason) { return handleLink(url.toString(), reason); }
    // The same on the link as written in the text: QUrl rewrites the ids of
    // the program's links as hosts ("client://5/.." as "0.0.0.5") and
    // cannot read file links at all.
    bool handleLink(const QString& link, int reason);
    // BBCode text (line breaks kept) as the view's HTML.
    void setBBCodeText(const QString& text);
    // A web link by the one link opener; a one-letter scheme (a drive
    // letter) is ignored, a link without scheme gets "http://".
    static void openUrl(const QUrl& url);
    // Only "vmxfile://" links: downloads the file or shows it in the
    // server's file browser.
    static void downloadFileLink(const QString& link, bool showInFileBrowser);

    // Drag data of one client: "vmx/clientUIDList", records in Qt 4.8
    // stream form.
    static QMimeData* createClientMimeData(qint64 id, const QString& nickname, const QString& uniqueID);
    QPixmap createDragPixmap(const QString& text) const;

    // The image a source may show: the allowed file, the cached web image,
    // or the placeholder; never null.
    QImage resourceImage(const QUrl& name) const;
    static QImage placeholderImage();

    // Tests: the anchor the menu was opened on (empty once it closed).
    const QString& contextLink() const { return m_contextLink; }
    const QString& dragLink() const { return m_dragLink; }
    QAction* downloadAction() const { return m_downloadAction; }
    QAction* showInFileBrowserAction() const { return m_showInFileBrowserAction; }
    QAction* copyLinkAction() const { return m_copyLinkAction; }
    QAction* openAction() const { return m_openAction; }
    // The menu contextMenuEvent would show for a point and its anchor, or
    // null when the link was carried out instead; the caller deletes it.
    QMenu* buildContextMenu(const QPoint& pos);
    // The drag a move would start, for tests that cannot run a real drag.
    using DragStarter = std::function<void(QMimeData* data, const QPixmap& pixmap)>;
    static void setDragStarterForTesting(DragStarter starter);

signals:
    // A client link (isClient) or a channel or server link was activated.
    void fireContextMenu(uint64 id, QWidget* source, bool isClient, const QString& nickname, const QString& uniqueID);
    // A "channel://" link (channel path). Connect with qOverload.
    void fireContextMenu(const QString& channelPath, QWidget* source);
    void fireOfflineMessages(uint64 id);

public slots:
    // Links never replace the document: nothing is loaded from a source.
    void setSource(const QUrl&) {}
    virtual void onLinkClicked(const QUrl& url);
    virtual void onAnchorHighlighted(const QString& link);
    void leaveEvent(QEvent* event) override;
    void onContextDownload();
    void onContextOpenFilebrowser();
    void onContextCopyUrlToClipboard();
    void onContextOpenLink();

protected:
    // Every way Qt loads a source (its own setSource, anchor activation,
    // history) ends here: the text stays as it is.
    void doSetSource(const QUrl&, QTextDocument::ResourceType) override {}
    virtual QMenu* createContextMenu(const QPoint& pos);

    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    QVariant loadResource(int type, const QUrl& name) override;

private:
    QStatusBar* statusBar();
    void showStatusMessage(const QString& text);

    QString m_contextLink;
    QString m_dragLink;
    QAction* m_downloadAction = nullptr;
    QAction* m_showInFileBrowserAction = nullptr;
    QAction* m_copyLinkAction = nullptr;
    QAction* m_openAction = nullptr;
    QPointer<QStatusBar> m_statusBar;
    TextDocument* m_document = nullptr;
    uint64 m_serverConnectionHandlerID = 0;
    QPoint m_pressPos;
    // The anchor under the release that is being handled: the click's own
    // link even when the pointer is elsewhere by now.
    QString m_releaseAnchor;
};
