#pragma once
// What the rich-text views (chat tabs, the info frame, the offline-message
// reader) use of parts built elsewhere: the main window's status bar and
// visibility, the contact list, the file browser and file transfers, the
// avatar manager. Each answer below is the absent one; the program installs
// the real set, tests a double.

#include <QString>
#include <QStringList>

#include <memory>

#include <vmxclient/vmxclient_types.h>

class QMimeData;
class QObject;
class QStatusBar;

class RichTextServices {
public:
    virtual ~RichTextServices() = default;

    // The main window's status bar; null without a main window.
    virtual QStatusBar* statusBar() const { return nullptr; }
    // True when the main window is hidden or minimized and no full-screen
    // window has the foreground: animations pause then.
    virtual bool animationsPaused() const { return false; }
    // The contact entry of a unique identifier: its status name ("Friend",
    // "Foe", "Neutral") and custom name; false without an entry.
    virtual bool contact(const QString& /*uniqueID*/, QString* /*statusName*/, QString* /*customName*/) const {
        return false;
    }
    // Downloads a server file (the link without "vmxfile://"), or shows it
    // in the server's file browser.
    virtual void downloadUrl(const QString& /*linkWithoutScheme*/, bool /*showInFileBrowser*/) {}
    // The chat links ("[URL=vmxfile://..]name[/URL]") of dragged server
    // files ("vmx/files"), in order; empty for other data.
    virtual QStringList fileChatLinks(const QMimeData* /*data*/) const { return {}; }
    // The avatar manager of a connection (it signals
    // avatarAboutToBeDeleted(const QString&)); null without one.
    virtual QObject* avatarManager(uint64 /*scHandlerID*/) const { return nullptr; }

    static RichTextServices& current();
    // Null puts the absent set back.
    static void install(std::shared_ptr<RichTextServices> services);
    // The installed set itself, so a later set can add to it.
    static std::shared_ptr<RichTextServices> installedServices();
};

// A set that adds to the one installed before it: every answer goes to that
// set unless a subclass answers it itself.
class ForwardingRichTextServices : public RichTextServices {
public:
    explicit ForwardingRichTextServices(std::shared_ptr<RichTextServices> next) : m_next(std::move(next)) {}
    QStatusBar* statusBar() const override { return m_next->statusBar(); }
    bool animationsPaused() const override { return m_next->animationsPaused(); }
    bool contact(const QString& uniqueID, QString* statusName, QString* customName) const override {
        return m_next->contact(uniqueID, statusName, customName);
    }
    void downloadUrl(const QString& link, bool show) override { m_next->downloadUrl(link, show); }
    QStringList fileChatLinks(const QMimeData* data) const override { return m_next->fileChatLinks(data); }
    QObject* avatarManager(uint64 h) const override { return m_next->avatarManager(h); }

private:
    std::shared_ptr<RichTextServices> m_next;
};
