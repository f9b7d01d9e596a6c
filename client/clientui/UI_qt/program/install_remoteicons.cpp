// Server icons and remote images: the icon cache behind the server view's
// file-transfer seam (on top of the transfers installed before it), the
// tree's and the info frame's icon look-ups, and the image fetcher behind
// the main window's hoster graphic.
#include "program/install.h"

#include <QObject>

#include "files/iconviewer.h"
#include "files/remoteiconsmanager.h"
#include "foundation/remoteimagefetcher.h"
#include "serverview/seams/serverviewseams.h"
#include "serverview/seams/svfiletransfer.h"
#include "serverview/serverview.h"
#include "servertabs/infoframeservices.h"
#include "shell/seams/mainwindowseams.h"
#include "tree/treeseams.h"

namespace program {

namespace {

// The instance is asked for at each use and not stored, so no seam object here holds a pointer to
// the manager.
RemoteIconsManager* icons() { return RemoteIconsManager::instance(); }

// The transfers seam with the icon half added; the transfer half goes to
// the set installed before.
class IconFileTransfer : public SvFileTransfer {
public:
    // The wrapper shares ownership of the set below it, which stays alive once its place in the
    // seams is taken. It must not be null, as the forwarding methods use it without a test.
    explicit IconFileTransfer(std::shared_ptr<SvFileTransfer> next) : m_next(std::move(next)) {}

    // The methods from here to onFileExists pass their arguments on unchanged. A virtual function
    // that gains a default body in SvFileTransfer needs a forwarder here as well, or the base
    // class would answer in place of m_next.
    void stopTransfers(uint64 h) override { m_next->stopTransfers(h); }
    bool isStoppingTransfers(uint64 h) const override { return m_next->isStoppingTransfers(h); }
    int countUnfinishedTransfers(uint64 h) const override { return m_next->countUnfinishedTransfers(h); }
    void restoreTransfers(uint64 h) override { m_next->restoreTransfers(h); }
    QMessageBox* makeUnfinishedBox(uint64 h, QMessageBox::Icon icon, const QString& title, const QString& text,
                                   QMessageBox::StandardButtons buttons, QWidget* parent,
                                   Qt::WindowFlags flags) override {
        return m_next->makeUnfinishedBox(h, icon, title, text, buttons, parent, flags);
    }
    uint64 unfinishedBoxConnection(const QWidget* box) const override { return m_next->unfinishedBoxConnection(box); }
    uint64 recursiveDownloadChannel(uint64 h) const override { return m_next->recursiveDownloadChannel(h); }
    void onRecursiveFileListEntry(uint64 h, uint64 channelID, const QString& path, const QString& name, int type,
                                  uint64 size, uint64 incompleteSize, uint64 datetime) override {
        m_next->onRecursiveFileListEntry(h, channelID, path, name, type, size, incompleteSize, datetime);
    }
    void onRecursiveFileListFinished(uint64 h, uint64 channelID, const QString& path, QWidget* parent) override {
        m_next->onRecursiveFileListFinished(h, channelID, path, parent);
    }
    bool restoredTransfersWaiting() const override { return m_next->restoredTransfersWaiting(); }
    bool takeTransfer(anyID transferID, TransferInfo* info) override { return m_next->takeTransfer(transferID, info); }
    void skipTakenTransfer(anyID transferID, const QString& localPath) override {
        m_next->skipTakenTransfer(transferID, localPath);
    }
    QWidget* transferViewWindow() const override { return m_next->transferViewWindow(); }
    void onFileExists(anyID transferID, uint64 channelID, const QString& remotePath, quint64 size, uint64 h,
                      const QString& localFolder, QWidget* parent) override {
        m_next->onFileExists(transferID, channelID, remotePath, size, h, localFolder, parent);
    }

    QString getIconPath(uint64 h, quint32 iconID, uint64 ownerID, int ownerType, uint64 groupID) const override {
        // Icon paths come from the icon cache alone; the set below is not asked.
        return icons()->getIconPath(h, iconID, ownerID, ownerType, groupID);
    }
    void onIconAvailable(QObject* owner, IconAvailable available) override {
        if (owner == nullptr || !available) return;
        // The owner is the context object, so the callback is dropped when the owner is destroyed.
        // Each call adds another connection, so an owner that registers twice is called twice per
        // signal.
        QObject::connect(icons(), &RemoteIconsManager::iconAvailable, owner, std::move(available));
    }
    void connectTransferEnds(QObject* mainWindow) override {
        // The lower set gets the call even when the window is null; the test after it covers just
        // the icon connections.
        m_next->connectTransferEnds(mainWindow);
        if (mainWindow == nullptr) return;
        // Every tab hands the same window: one connection serves them all.
        QObject::connect(mainWindow, SIGNAL(transferCompleted(anyID)), icons(), SLOT(onTransferCompleted(anyID)),
                         Qt::UniqueConnection);
        // The failure signal carries a bool by reference, which a queued connection cannot
        // transport, so the window and the icon manager have to live in the same thread. Both
        // connections are matched by their text at run time: a renamed signal or slot still
        // compiles but no longer connects.
        QObject::connect(mainWindow, SIGNAL(transferFailed(anyID, bool&)), icons(),
                         SLOT(onTransferFailed(anyID, bool&)), Qt::UniqueConnection);
    }
    void clearFailedIcons(const QString& serverUniqueIdentifier) override {
        // Failures are recorded in both halves, so both are cleared for the server.
        m_next->clearFailedIcons(serverUniqueIdentifier);
        icons()->clearFailedDownloads(serverUniqueIdentifier);
    }
    void showIconViewer(QWidget* view, QWidget* mainWindow) override {
        if (auto* serverView = qobject_cast<ServerView*>(view))
            IconViewer::showIconViewer(serverView, mainWindow, 0, nullptr, nullptr, nullptr);
    }
    bool hasIconPicker() const override { return true; }
    void pickIcon(QWidget* view, QWidget* parent, quint32 currentIcon, std::function<void(quint32)> chosen,
                  std::function<void()> cancelled) override {
        // For a view that is not a ServerView no picker opens, and neither chosen nor cancelled is
        // called.
        if (auto* serverView = qobject_cast<ServerView*>(view))
            IconViewer::pickIcon(serverView, parent, currentIcon, std::move(chosen), std::move(cancelled));
    }

private:
    std::shared_ptr<SvFileTransfer> m_next;
};

class TreeIcons : public TreeRemoteIcons {
public:
    QString getIconPath(uint64 h, quint32 iconId, uint64 ownerId, int ownerKind, uint64 extra) const override {
        return icons()->getIconPath(h, iconId, ownerId, ownerKind, extra);
    }
};

// The info frame's services with the icon look-up added.
class IconInfoFrameServices : public ForwardingInfoFrameServices {
public:
    using ForwardingInfoFrameServices::ForwardingInfoFrameServices;
    // The item's ID is passed twice, as the owner and as the last argument, which the transfer
    // seam calls groupID. For icon 4294967301 (2^32 + 5) on item 7 the cache is asked for icon 5
    // with owner 7 and last argument 7.
    QString remoteIconPath(uint64 h, quint64 icon, uint64 item, int type) override {
        // Icon properties are 64 bits wide; the id is their low 32 bits.
        return icons()->getIconPath(h, static_cast<quint32>(icon), item, type, item);
    }
};

// The hoster button's picture through the image fetcher the main window
// made; nothing while there is none.
class FetcherRemoteImages : public RemoteImageSeam {
public:
    void setHosterGfxListener(std::function<void(uint64, const QString&)> listener) override {
        // The old connection goes first, so at most one listener is active and passing an empty
        // function just unsubscribes. On the first call the connection is still empty and
        // disconnecting it does nothing.
        QObject::disconnect(m_connection);
        RemoteImageFetcher* fetcher = RemoteImageFetcher::m_instance;
        // A listener that arrives before the fetcher exists is not remembered; it has to be set
        // again once the window has made the fetcher.
        if (!listener || fetcher == nullptr) return;
        // The lambda holds its own copy of the listener, and the connection ends with the fetcher,
        // its context object.
        m_connection = QObject::connect(fetcher, &RemoteImageFetcher::hosterButtonGfxAvailable, fetcher,
                                        [listener](quint64 h, const QString& path) { listener(h, path); });
    }
    QString requestHosterImage(uint64 h, const QString& url) override {
        RemoteImageFetcher* fetcher = RemoteImageFetcher::m_instance;
        // The empty string tells the caller that no request was made.
        if (fetcher == nullptr) return {};
        return fetcher->requestImage(QUrl(url), h, 0, RemoteImageFetcher::HOSTER_BUTTON);
    }

private:
    QMetaObject::Connection m_connection;
};

}  // namespace

void installRemoteIcons() {
    ServerViewSeams& seams = ServerViewSeams::current();
    // The wrapper built next relies on a set to forward to, so the seams' empty places are filled
    // first.
    seams.fillStandIns();
    // The current set is copied into the wrapper before the assignment replaces it.
    // installFileTransfers has to run earlier: it assigns the same member, and running later it
    // would throw the icon half away.
    seams.fileTransfer = std::make_shared<IconFileTransfer>(seams.fileTransfer);
    // The tree's seam receives a bare pointer, so the object has to outlive this function.
    static const TreeIcons treeIcons;
    treeseams::setRemoteIcons(&treeIcons);
    // The services installed so far are read before the new ones take their place. The group
    // answers of installPermissions stay reachable through this layer only if they were installed
    // by then.
    InfoFrameServices::install(std::make_shared<IconInfoFrameServices>(InfoFrameServices::installedServices()));
    MainWindowSeams::current().remoteImages = std::make_shared<FetcherRemoteImages>();
}

}  // namespace program
