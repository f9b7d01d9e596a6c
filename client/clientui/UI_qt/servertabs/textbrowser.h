#pragma once
// Read-only rich text of one connection (the info frame's base; the chat
// browsers build on it later). Links never load a document here: a web link
// (http, https) or a server link (vmxserver) is handed on to be opened,
// every other scheme is ignored.

#include <QTextBrowser>
#include <QUrl>

#include <vmxclient/vmxclient_types.h>

class TextBrowser : public QTextBrowser {
    Q_OBJECT

public:
    TextBrowser(QWidget* parent, uint64 scHandlerID);
    ~TextBrowser() override;

    uint64 serverConnectionHandlerID() const { return m_scHandlerID; }

    void setAnimateAvatars(bool animate) { m_animateAvatars = animate; }
    void setAnimateImages(bool animate) { m_animateImages = animate; }
    bool animateAvatars() const { return m_animateAvatars; }
    bool animateImages() const { return m_animateImages; }

    // True for the links this browser hands on: http and https with a host,
    // and server links.
    static bool isOpenableLink(const QUrl& url);

signals:
    // Right click on a client (isClient) or channel/server link.
    void fireContextMenu(uint64 scHandlerID, QWidget* parent, bool isClient, const QString& name,
                         const QString& uniqueID);

public slots:
    // Links never replace the document.
    void setSource(const QUrl&) {}
    virtual void onLinkClicked(const QUrl& url);
    virtual void onAnchorHighlighted(const QString& link);

private:
    uint64 m_scHandlerID;
    bool m_animateAvatars = false;
    bool m_animateImages = false;
};
