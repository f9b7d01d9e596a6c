#pragma once
// The window with the files a server keeps for one channel: a listing of
// one remote folder in icons or details, navigation, folder creation,
// rename, delete, link copying, downloads and uploads. One window per
// connection and channel; the server view creates it, feeds it the entries
// of the listings it receives and closes it when the channel goes.
//
// Every name in a listing is the server's: it is shown as plain text and
// becomes a local path only through the path confinement checks.

#include <QElapsedTimer>
#include <QHash>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

#include <vmxclient/vmxclient_types.h>

#include "bridge/ecbdata.h"
#include "ui_filebrowser.h"
#include "widgets/improvedwidget.h"

class FileBrowserModel;
class FileBrowserProxyModel;
class GatherUploadInformation;
class PeekFilesThread;
class PeekFilesHelper;
class QAction;
class QDropEvent;
class QMimeData;
class QStandardItem;
class QTimer;
class ServerView;

class FileBrowser : public ImprovedWidget, public Ui::FileBrowser {
    Q_OBJECT

public:
    FileBrowser(uint64 scHandlerID, uint64 channelID, const QString& path, ServerView* serverView);
    ~FileBrowser() override;

    uint64 scHandlerID() const { return m_scHandlerID; }
    uint64 channelID() const { return m_channelID; }
    // Null once the tab that made the window has gone, or is connected to
    // another server (the window stays until the user closes it, with
    // every control disabled).
    ServerView* serverView() const;
    QString currentPath() const { return m_currentPath; }
    QString downloadDirectory() const { return m_downloadDirectory; }
    FileBrowserModel* model() const { return m_model; }
    FileBrowserProxyModel* proxyModel() const { return m_proxyModel; }

    // ---- listing and navigation
    void addFileEntry(const QString& name, const QString& path, uint64 size, uint64 datetime, bool isDir,
                      uint64 incompleteSize);
    // A finished upload: a listed file of that name (one the upload
    // replaced or continued) takes the new size and time; otherwise the
    // file is added as a listing entry is.
    void showUploadedFile(const QString& name, const QString& path, uint64 size, uint64 datetime);
    void onListFinished(const QString& path);
    // While a listing arrives its details columns are fitted at most this
    // often. Measuring a column walks the rows in view and on up to the
    // header's measuring precision (a thousand rows), so a fit per entry
    // made a long listing cost entries x rows: a folder of ten thousand
    // entries kept the window busy more than a hundred times as long (well
    // over a minute where it now takes under a second), the interface
    // thread taken up by it all along. The screen is only painted between
    // turns of the event loop, and a few fits a second look the same.
    static constexpr int kDetailsFitIntervalMs = 150;
    // A fit is pending while entries arrive (tests).
    bool detailsFitPending() const;
    void removeFileEntry(const QString& name, const QString& path);
    void updateCounterLabel();
    void refresh(bool force);
    void changeDirectory(const QString& path);
    void setDirectory(const QString& path);
    void updateTitle();
    bool isRefreshing() const { return m_refreshing; }

    // Answers of the requests.
    void onFileListRequestFinished(const ECBData& data, const QString& path);
    void onMoveFileFinished(const ECBData& data, const QString& oldName, const QString& newName,
                            const QString& oldPath, const QString& newPath, uint64 oldChannelID, uint64 size,
                            bool isDir, uint64 incompleteSize);
    void onDeleteFilesFinished(const ECBData& data, const QString& folder, const QStringList& names);
    void onCreateDirectoryFinished(const ECBData& data, const QString& fullPath);
    void onRenameFileFinished(const ECBData& data, const QString& oldName, const QString& newName);

    // ---- editing
    void deleteFiles(bool skipQuestion);

    // ---- transfers
    void doUpload(QDropEvent* event);
    void doUpload(const QStringList& localPaths);
    // False, with the broken invariant and its ERROR line, without a channel.
    bool uploadChannelValid() const;
    uint64 getFileSize(const QString& name) const;
    uint64 getFileDateTime(const QString& name) const;
    QStringList getFileNamesInPath(const QString& pathPrefix) const;
    // Links dropped on a view or a path button, to be moved into the folder;
    // each of those widgets peeks with a helper of its own. Without a
    // widget: as dropped on the list view.
    void dropFileLinks(QWidget* dropWidget, const QMimeData* data, const QString& targetFolder);
    void dropFileLinks(const QMimeData* data, const QString& targetFolder);

    void setRightButtonPressed(bool pressed);
    void setControlsEnabled(bool on);
    // Requests may go: the tab exists and is connected to the server the
    // window was made for.
    bool connectionUsable() const { return m_controlsEnabled && !serverViewGone(); }
    void updateDownloadFolderLabel();

    // Refused for an upload, a new folder and a rename: the eleven
    // characters that no server file name may hold.
    static bool isValidFileName(const QString& name);
    // What create and rename refuse on top of that: no name, "." and "..",
    // which would name the folder itself or its parent.
    static bool isUsableNewName(const QString& name);
    // The remote path of an entry of the folder.
    static QString childPath(const QString& folder, const QString& name);

    // Tests replace the clock of the refresh guard.
    using ClockFn = std::function<qint64()>;
    static void setClockForTesting(ClockFn clock);

signals:
    void fileBrowserClosed(uint64 channelID);
    void downloadFolderChanged_FB(const QString& folder);

public slots:
    void onDownloadFolderChanged(const QString& folder);
    void onConnected(uint64 scHandlerID);
    void onDisconnected(uint64 scHandlerID);
    void onPeekFileListReady();
    void onGatherUploadInformationCancel(GatherUploadInformation* gatherer);
    void onGatherUploadInformationStart(GatherUploadInformation* gatherer);
    void onActivated(const QModelIndex& index);
    void onDownload();
    void onDelete();
    void onCreateDirectory();
    void onRefresh();
    void on_fbDirUpButton_clicked();
    void on_fbRootButton_clicked();
    void onUpload();
    void on_addressLineEdit_returnPressed();
    void onViewChange(int mode);
    void onContextMenu(const QPoint& pos);
    void onContextChangeDir();
    void onContextRename();
    void onContextCopyURL();
    void onItemChanged(QStandardItem* item);
    void onOpenDownloadFolder();
    void onChangeDownloadFolder();
    void onDirectoryCreated(const QString& path, uint64 scHandlerID, uint64 channelID);
    void onSortIndicatorChanged(int column, Qt::SortOrder order);

public:
    // The actions, for the menus and tests.
    QAction* m_actionDownload = nullptr;
    QAction* m_actionDownloadAll = nullptr;
    QAction* m_actionDelete = nullptr;
    QAction* m_actionCreateFolder = nullptr;
    QAction* m_actionUpload = nullptr;
    QAction* m_actionOpen = nullptr;
    QAction* m_actionRename = nullptr;
    QAction* m_actionRefresh = nullptr;
    QAction* m_actionCopyURL = nullptr;
    // The menu built by the last onContextMenu, while it runs (tests).
    QPointer<QMenu> m_lastMenu;
    // Tests: the context menu is built but not run.
    static void setRunMenusForTesting(bool run);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The tab that made the window is gone, or has left this window for
    // another server: nothing may reach a server any more (the handler may
    // serve another tab or server by now).
    bool serverViewGone() const { return m_hadServerView && m_serverView.isNull(); }
    void onServerViewDestroyed();
    // Out of the tab's registry and signals, for good.
    void leaveServerView();
    // Forgets the listing on its way (its answer cannot come any more).
    void endOutstandingListing();
    QString remoteParent() const;
    QString remoteTargetFolder() const;
    QString channelPassword(uint64 channelID) const;
    QStandardItem* popupItem() const;
    // The name items of the selected rows, in model row order.
    QList<QStandardItem*> selectedNameItems() const;
    void setListingControlsEnabled(bool on);
    // The size, type and date columns take their contents' width, the
    // name column the rest.
    void fitDetailsColumns();
    // Fits a new row of the details view to its contents (see
    // m_plainRowHeights).
    void fitNewRow(int row, const QIcon& icon, std::initializer_list<QStringView> texts);
    void restartRefreshClock();
    qint64 msSinceRefresh() const;

    uint64 m_scHandlerID = 0;
    uint64 m_channelID = 0;
    // Watched: closing the tab deletes the view while the window lives on.
    QPointer<ServerView> m_serverView;
    bool m_hadServerView = false;
    // The last setControlsEnabled: false from a lost connection (or a
    // connection to another server, or the view's end) until the next
    // connection to this server.
    bool m_controlsEnabled = true;
    QString m_currentPath;
    QString m_downloadDirectory;
    QString m_serverUniqueID;
    FileBrowserModel* m_model = nullptr;
    FileBrowserProxyModel* m_proxyModel = nullptr;
    // The row under the last context menu; a persistent index, so rows that
    // go while the menu is open leave it invalid instead of dangling.
    QPersistentModelIndex m_popupItem;
    // Milliseconds of a steady clock, not a time of day: a time of day
    // started before midnight gives a negative age after it, and the
    // refresh asked for then was refused as too soon.
    qint64 m_lastRefreshTime = -1;
    bool m_refreshing = false;
    // The return code of the outstanding listing of the shown folder.
    QString m_listReturnCode;
    QPointer<PeekFilesThread> m_peekFilesThread;
    // The listed names of the rows, so a listing of many entries finds its
    // duplicates by hash and not by a search of the model per entry; and by
    // the listed name, not the shown text: a row whose rename is on its way
    // (or whose text was cleared in the editor) still stands for that entry,
    // and compared by its text the same entry listed again became a second
    // row.
    QSet<QString> m_listedNames;
    // The pending fit of the details columns; a child of the window, so a
    // fit still pending when the window goes never runs.
    QTimer* m_detailsFitTimer = nullptr;
    // Row heights of the details view by icon, for rows whose texts are all
    // Latin-1. Every row is one line of text in the view's font beside an
    // icon of the view's icon size, and such texts are drawn from the font
    // itself (no fallback font of another height), so those rows are as
    // high as the first one measured: measuring each row shaped its four
    // texts, most of a long listing's time. Forgotten when font or style
    // change.
    QHash<qint64, int> m_plainRowHeights;
};
