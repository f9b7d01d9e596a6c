// The window itself: form, actions, views, settings, menus, connection
// state and the download folder row.
#include "filebrowser.h"

#include <QAction>
#include <QButtonGroup>
#include <QDateTime>
#include <QDir>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QStandardItem>
#include <QTimer>
#include <QUrl>

#include <vmxclient/vmxclient.h>

#include "filebrowsericoncache.h"
#include "filebrowserlog.h"
#include "filebrowserprompts.h"
#include "filebrowserproxymodel.h"
#include "filebrowserroles.h"
#include "filebrowsersupport.h"
#include "filebrowserviews.h"
#include "filetransferseams.h"
#include "foundation/channelpasswordcache.h"
#include "foundation/clienthelpers.h"
#include "foundation/filehelpers.h"
#include "foundation/iconmanager.h"
#include "foundation/settings/settingsdatabase.h"
#include "foundation/uilog.h"
#include "icondelegate.h"
#include "peekfilesthread.h"
#include "serverview/pendinglistreturncodes.h"
#include "serverview/serverview.h"
#include "widgets/windowcloseshortcut.h"

namespace {

const QString kGroup = QStringLiteral("FileTransfer");

FileBrowser::ClockFn& clockOverride() {
    static FileBrowser::ClockFn clock;
    return clock;
}

bool& runMenus() {
    static bool run = true;
    return run;
}

QVariant setting(const QString& key, const QVariant& fallback) {
    SettingsDatabase* db = SettingsDatabase::instance();
    return db ? db->getValue(kGroup, key, fallback) : fallback;
}

void storeSetting(const QString& key, const QVariant& value) {
    if (SettingsDatabase* db = SettingsDatabase::instance()) db->setValue(kGroup, key, value);
}

qint64 steadyNow() {
    if (clockOverride()) return clockOverride()();
    static QElapsedTimer timer;
    if (!timer.isValid()) timer.start();
    return timer.elapsed();
}

}  // namespace

void FileBrowser::setClockForTesting(ClockFn clock) { clockOverride() = std::move(clock); }
void FileBrowser::setRunMenusForTesting(bool run) { runMenus() = run; }

void FileBrowser::restartRefreshClock() { m_lastRefreshTime = steadyNow(); }

qint64 FileBrowser::msSinceRefresh() const {
    return m_lastRefreshTime < 0 ? std::numeric_limits<qint64>::max() : steadyNow() - m_lastRefreshTime;
}

FileBrowser::FileBrowser(uint64 scHandlerID, uint64 channelID, const QString& path, ServerView* serverView)
    : ImprovedWidget(programWindow(), kProgramWindowFlags),
      m_scHandlerID(scHandlerID),
      m_channelID(channelID),
      m_serverView(serverView),
      m_hadServerView(serverView != nullptr) {
    m_serverUniqueID = getServerVariableAsQString(m_scHandlerID, kServerVariableUniqueIdentifier);
    // Closing the tab deletes the view and leaves this window open: from
    // then on it is disabled and refuses everything without a log line.
    if (serverView) connect(serverView, &QObject::destroyed, this, &FileBrowser::onServerViewDestroyed);
    setupUi(this);
    fbFilterButton->setShortcut(QKeySequence::Find);
    fbRootButton->setShortcut(QKeySequence(QStringLiteral("Home")));
    fbDirUpButton->setShortcut(QKeySequence(QStringLiteral("Alt+Up")));
    new WindowCloseShortcut(this);
    setAttribute(Qt::WA_DeleteOnClose);
    searchFrame->hide();
    m_detailsFitTimer = new QTimer(this);
    m_detailsFitTimer->setSingleShot(true);
    m_detailsFitTimer->setInterval(kDetailsFitIntervalMs);
    connect(m_detailsFitTimer, &QTimer::timeout, this, &FileBrowser::fitDetailsColumns);

    auto* group = new QButtonGroup(this);
    group->addButton(fbViewIconsButton, 0);
    group->addButton(fbViewListButton, 1);
    connect(group, &QButtonGroup::idClicked, this, &FileBrowser::onViewChange);

    setWindowIcon(IconManager::getIcon(QStringLiteral("16x16_filetransfer.png")));
    fbFilterButton->setIcon(IconManager::getIcon(QStringLiteral("16x16_find.png")));
    searchCloseButton->setIcon(IconManager::getIcon(QStringLiteral("16x16_error.png")));
    fbDirUpButton->setIcon(IconManager::getIcon(QStringLiteral("32x32_file_up.png")));
    fbRootButton->setIcon(IconManager::getIcon(QStringLiteral("32x32_file_home.png")));
    fbViewIconsButton->setIcon(IconManager::getIcon(QStringLiteral("24x24_iconsview.png")));
    fbViewListButton->setIcon(IconManager::getIcon(QStringLiteral("24x24_listview.png")));

    m_downloadDirectory =
        QDir::toNativeSeparators(setting(QStringLiteral("DownloadDir"), defaultDownloadPath()).toString());
    updateDownloadFolderLabel();
    directoryLabel->setContextMenuPolicy(Qt::ActionsContextMenu);
    directoryLabel->installEventFilter(this);
    auto* openFolder = new QAction(IconManager::getIcon(QStringLiteral("32x32_file_up.png")),
                                   tr("Open download folder"), directoryLabel);
    setActionFontStyle(openFolder, true, false);
    connect(openFolder, &QAction::triggered, this, &FileBrowser::onOpenDownloadFolder);
    auto* changeFolder = new QAction(FileBrowserIconCache::instance()->typeIcon(QFileIconProvider::Folder),
                                     tr("Change download folder"), directoryLabel);
    connect(changeFolder, &QAction::triggered, this, &FileBrowser::onChangeDownloadFolder);
    directoryLabel->addAction(openFolder);
    directoryLabel->addAction(changeFolder);

    m_model = new FileBrowserModel(0, 4, this);
    if (!m_serverView) uilog::assertion(QStringLiteral("m_serverView"));
    m_model->setServerView(m_serverView);
    m_model->setChannelID(m_channelID);

    m_proxyModel = new FileBrowserProxyModel(this);
    // Sorted and filtered when a listing ends, as the proxies of the Qt
    // version the window was made for did by default, not at every change
    // of a row: Qt 6 sorts dynamically, so a renamed entry jumped to its
    // sorted place (often out of sight) when the server confirmed the new
    // name, and with a filter typed an entry renamed to a name the filter
    // does not match vanished as the editor committed. It stays where it
    // is until the next listing.
    m_proxyModel->setDynamicSortFilter(false);
    m_proxyModel->setSortCaseSensitivity(Qt::CaseInsensitive);
    m_proxyModel->setFilterCaseSensitivity(Qt::CaseInsensitive);
    m_proxyModel->setFilterKeyColumn(0);
    m_proxyModel->setSourceModel(m_model);
    m_proxyModel->setSortRole(fbrole::SortKey);
    const QStringList headers{tr("Name"), tr("Size"), tr("Type"), tr("Last Changed")};
    m_model->setHorizontalHeaderLabels(headers);
    int minSection = 0;
    for (const QString& h : headers) minSection = qMax(minSection, QFontMetrics(font()).horizontalAdvance(h));

    fileListView->setModel(m_proxyModel);
    fileListView->setContextMenuPolicy(Qt::CustomContextMenu);
    fileListView->setEditTriggers(QAbstractItemView::EditKeyPressed);
    fileListView->installEventFilter(this);
    fileListView->setItemDelegate(new IconDelegate(fileListView));

    fileTableView->setModel(m_proxyModel);
    int sortColumn = setting(QStringLiteral("SortColumn"), 0).toInt();
    if (sortColumn < 0 || sortColumn > 3) sortColumn = 0;
    const Qt::SortOrder sortOrder =
        setting(QStringLiteral("SortOrder"), 0).toInt() == 1 ? Qt::DescendingOrder : Qt::AscendingOrder;
    fileTableView->sortByColumn(sortColumn, sortOrder);
    fileTableView->setSelectionModel(fileListView->selectionModel());
    fileTableView->setContextMenuPolicy(Qt::CustomContextMenu);
    fileTableView->setEditTriggers(QAbstractItemView::EditKeyPressed);
    fileTableView->installEventFilter(this);
    fileTableView->horizontalHeader()->setMinimumSectionSize(minSection);

    connect(m_model, &QStandardItemModel::itemChanged, this, &FileBrowser::onItemChanged);
    connect(m_model, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this](const QModelIndex&, int first, int last) {
        for (int row = first; row <= last; ++row)
            if (const QStandardItem* item = m_model->item(row, 0)) m_listedNames.remove(item->data(fbrole::Name).toString());
    });
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, [this] { m_listedNames.clear(); });
    // The filter matches anywhere in the name ("*" and "?" as wildcards).
    connect(searchLineEdit, &QLineEdit::textChanged, m_proxyModel,
            [this](const QString& text) { m_proxyModel->setFilterWildcard(text); });
    connect(searchLineEdit, &EscLineEdit::escapePressed, searchCloseButton, &QToolButton::click);

    int mode = setting(QStringLiteral("ViewMode"), 0).toInt();
    if (mode < 0 || mode > 1) mode = 0;
    onViewChange(mode);
    fbViewListButton->setChecked(mode == 1);
    fbViewIconsButton->setChecked(mode == 0);

    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(fileListView),
                                    static_cast<QAbstractItemView*>(fileTableView)}) {
        connect(view, &QAbstractItemView::activated, this, &FileBrowser::onActivated);
        connect(view, &QWidget::customContextMenuRequested, this, &FileBrowser::onContextMenu);
    }

    addressLineEdit->setFocus();
    m_currentPath = path.isEmpty() ? QStringLiteral("/") : path;
    m_model->setCurrentPath(m_currentPath);
    updateTitle();
    restoreGeometry();

    auto makeAction = [this](const QString& icon, const QString& text, void (FileBrowser::*slot)()) {
        auto* action = new QAction(icon.isEmpty() ? QIcon() : IconManager::getIcon(icon), text, this);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    m_actionDownload = makeAction(QStringLiteral("16x16_down.png"), tr("Download"), &FileBrowser::onDownload);
    m_actionDownload->setToolTip(tr("Download selected files"));
    setActionFontStyle(m_actionDownload, true, false);
    m_actionDownloadAll = makeAction(QStringLiteral("16x16_down.png"), tr("Download All"), &FileBrowser::onDownload);
    m_actionDelete = makeAction(QStringLiteral("16x16_delete.png"), tr("Delete"), &FileBrowser::onDelete);
    m_actionDelete->setToolTip(tr("Delete selected files (Del)"));
    m_actionCreateFolder = makeAction(QString(), tr("Create Folder"), &FileBrowser::onCreateDirectory);
    m_actionCreateFolder->setIcon(FileBrowserIconCache::instance()->typeIcon(QFileIconProvider::Folder));
    m_actionUpload = makeAction(QStringLiteral("16x16_up.png"), tr("Upload Files"), &FileBrowser::onUpload);
    m_actionUpload->setToolTip(tr("Upload files"));
    m_actionOpen = makeAction(QStringLiteral("32x32_file_up.png"), tr("Open"), &FileBrowser::onContextChangeDir);
    setActionFontStyle(m_actionOpen, true, false);
    m_actionRename = makeAction(QStringLiteral("16x16_settings.png"), tr("Rename"), &FileBrowser::onContextRename);
    // The refresh icon exists only as a PNG of that name.
    m_actionRefresh = makeAction(QStringLiteral("32x32_file_refresh.png"), tr("Refresh"), &FileBrowser::onRefresh);
    m_actionRefresh->setToolTip(tr("Refresh current directory"));
    m_actionRefresh->setShortcut(QKeySequence::Refresh);
    addAction(m_actionRefresh);
    m_actionCopyURL = makeAction(QString(), tr("Copy URL"), &FileBrowser::onContextCopyURL);
    fbDownloadButton->setDefaultAction(m_actionDownload);
    fbDeleteButton->setDefaultAction(m_actionDelete);
    fbCreateDirectoryButton->setDefaultAction(m_actionCreateFolder);
    fbUploadButton->setDefaultAction(m_actionUpload);
    fbRefreshButton->setDefaultAction(m_actionRefresh);

    QHeaderView* header = fileTableView->horizontalHeader();
    header->setStretchLastSection(false);
    for (int c = 1; c <= 3; ++c) fileTableView->resizeColumnToContents(c);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int c = 1; c <= 3; ++c) header->setSectionResizeMode(c, QHeaderView::Fixed);
    connect(header, &QHeaderView::sortIndicatorChanged, this, &FileBrowser::onSortIndicatorChanged);

    restartRefreshClock();
}

FileBrowser::~FileBrowser() {
    if (m_channelID == 0)
        fblog::write(LogLevel_INFO, QStringLiteral("~FileBrowser(): m_channelID == 0 !"), m_scHandlerID);
    emit fileBrowserClosed(m_channelID);
    saveGeometry();
}

void FileBrowser::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) m_plainRowHeights.clear();
    ImprovedWidget::changeEvent(event);
}

bool FileBrowser::isValidFileName(const QString& name) {
    static const QString forbidden = QStringLiteral("><\"/\\*:?|\n") + QChar(0x00A0);
    for (const QChar c : name)
        if (forbidden.contains(c)) return false;
    return true;
}

bool FileBrowser::isUsableNewName(const QString& name) {
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..");
}

QString FileBrowser::childPath(const QString& folder, const QString& name) {
    if (folder.isEmpty() || folder == QLatin1String("/")) return QLatin1Char('/') + name;
    return folder + QLatin1Char('/') + name;
}

QString FileBrowser::remoteParent() const {
    return m_currentPath == QLatin1String("/") ? m_currentPath : m_currentPath + QLatin1Char('/');
}

QString FileBrowser::remoteTargetFolder() const {
    return m_currentPath.endsWith(QLatin1Char('/')) ? m_currentPath : m_currentPath + QLatin1Char('/');
}

QString FileBrowser::channelPassword(uint64 channelID) const {
    return ChannelPasswordCache::forServer(m_scHandlerID)->password(channelID);
}

QStandardItem* FileBrowser::popupItem() const {
    if (!m_popupItem.isValid()) return nullptr;
    return m_model->itemFromIndex(m_popupItem);
}

QList<QStandardItem*> FileBrowser::selectedNameItems() const {
    QList<QStandardItem*> items;
    QItemSelectionModel* selection = fileListView->selectionModel();
    if (!selection) return items;
    const QItemSelection mapped = m_proxyModel->mapSelectionToSource(selection->selection());
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const QModelIndex index = m_model->index(row, 0);
        if (!mapped.contains(index)) continue;
        QStandardItem* item = m_model->itemFromIndex(index);
        if (!item) {
            uilog::assertion(QStringLiteral("item"));
            continue;
        }
        items.append(item);
    }
    return items;
}

void FileBrowser::setRightButtonPressed(bool pressed) { m_model->setDragWithUrls(pressed); }

void FileBrowser::updateDownloadFolderLabel() {
    directoryLabel->setText(m_downloadDirectory);
    directoryLabel->setUrl(QUrl::fromLocalFile(QDir::fromNativeSeparators(m_downloadDirectory)));
}

void FileBrowser::onViewChange(int mode) {
    if (fileListView->selectionModel()) fileListView->selectionModel()->clearSelection();
    if (mode == 0) {
        fileTableView->hide();
        fileListView->show();
    } else {
        fileListView->hide();
        fileTableView->show();
    }
    storeSetting(QStringLiteral("ViewMode"), mode == 0 ? 0 : 1);
}

void FileBrowser::onSortIndicatorChanged(int column, Qt::SortOrder order) {
    storeSetting(QStringLiteral("SortColumn"), column);
    storeSetting(QStringLiteral("SortOrder"), order == Qt::DescendingOrder ? 1 : 0);
}

void FileBrowser::onContextMenu(const QPoint& pos) {
    QAbstractItemView* view = fileListView->isVisible() ? static_cast<QAbstractItemView*>(fileListView)
                                                        : static_cast<QAbstractItemView*>(fileTableView);
    const QModelIndex index = view->indexAt(pos);
    QStandardItem* item = nullptr;
    if (index.isValid()) {
        const QModelIndex source = m_proxyModel->mapToSource(index);
        item = m_model->item(source.row(), 0);
    }
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (item) {
        m_popupItem = QPersistentModelIndex(item->index());
        if (item->data(fbrole::IsDir).toBool()) {
            menu->addAction(m_actionOpen);
            menu->addAction(m_actionDownloadAll);
        } else {
            menu->addAction(m_actionDownload);
        }
        menu->addAction(m_actionRename);
        menu->addAction(m_actionCopyURL);
        menu->addAction(m_actionDelete);
    } else {
        m_popupItem = QPersistentModelIndex();
        menu->addAction(m_actionUpload);
        menu->addAction(m_actionCreateFolder);
        menu->addAction(m_actionRefresh);
    }
    m_lastMenu = menu;
    // Shown without a loop of its own: the window goes while its menu is
    // open when the channel is deleted, the connection's tab is closed or
    // the program quits, and a menu running its own loop under it was
    // deleted inside that loop and returned into the view's freed event
    // handling. The actions read the row from the persistent index.
    if (runMenus()) menu->popup(QCursor::pos());
}

void FileBrowser::onOpenDownloadFolder() {
    // The folder is a local one; the desktop opens it, whatever the label
    // widget would allow.
    const QUrl url = QUrl::fromLocalFile(QDir::fromNativeSeparators(m_downloadDirectory));
    if (FileBrowserPrompts::current().openUrl(url)) return;
    // The question runs the event loop, in which the window may go.
    const QPointer<FileBrowser> self(this);
    const bool change = FileBrowserPrompts::current().askChangeFolder(this, m_downloadDirectory);
    if (self && change) onChangeDownloadFolder();
}

void FileBrowser::onDownloadFolderChanged(const QString& folder) {
    m_downloadDirectory = folder;
    updateDownloadFolderLabel();
}

ServerView* FileBrowser::serverView() const { return m_serverView.data(); }

void FileBrowser::onConnected(uint64 scHandlerID) {
    const bool sameServer =
        getServerVariableAsQString(scHandlerID, kServerVariableUniqueIdentifier) == m_serverUniqueID;
    setControlsEnabled(sameServer);
    if (!sameServer) leaveServerView();
}

void FileBrowser::leaveServerView() {
    // The tab is connected to another server now (another identity at the
    // address, as a server made anew has): the window stays, disabled, but
    // is no longer the channel's window of the tab. Left registered, the
    // channel's "Open File Browser" raised this disabled window and filled
    // it with the other server's entries, so that channel had no usable
    // browser until this one was closed.
    ServerView* view = m_serverView;
    if (!view) return;
    if (view->browserOf(m_channelID) == this) view->onFileBrowserClosed(m_channelID);
    disconnect(view, nullptr, this, nullptr);
    disconnect(this, nullptr, view, nullptr);
    m_serverView = nullptr;
    m_model->setServerView(nullptr);
}

void FileBrowser::onDisconnected(uint64) {
    endOutstandingListing();
    setControlsEnabled(false);
}

void FileBrowser::onServerViewDestroyed() {
    endOutstandingListing();
    setControlsEnabled(false);
}

void FileBrowser::endOutstandingListing() {
    // The answer to a listing on its way when the connection ends never
    // comes (the view's answer list keeps its entry unanswered): left set,
    // the flag refused Refresh, F5, navigation and new folders for the
    // window's life, through every reconnect.
    if (!m_listReturnCode.isEmpty()) PendingListReturnCodes::remove(m_listReturnCode);
    m_listReturnCode.clear();
    m_refreshing = false;
}

void FileBrowser::setControlsEnabled(bool on) {
    // Nothing brings back a window whose tab has gone.
    if (serverViewGone()) on = false;
    m_controlsEnabled = on;
    // The actions as well as the buttons. A refused listing disables the
    // upload, new-folder and refresh actions, and the buttons alone made
    // enabled again showed Upload, Create Folder and Refresh usable after
    // the next connection while a click did nothing, for the window's life;
    // and F5, the refresh action's shortcut, stayed live while the
    // connection was gone.
    for (QAction* action : {m_actionDownload, m_actionDownloadAll, m_actionDelete, m_actionCreateFolder, m_actionUpload,
                            m_actionOpen, m_actionRename, m_actionRefresh, m_actionCopyURL})
        if (action) action->setEnabled(on);
    for (QToolButton* button : findChildren<QToolButton*>()) button->setEnabled(on);
    // Up and root as the end of a listing leaves them: not at the root.
    if (on) {
        const bool below = m_currentPath != QLatin1String("/");
        fbDirUpButton->setEnabled(below);
        fbRootButton->setEnabled(below);
    }
    fileListView->setEnabled(on);
    fileTableView->setEnabled(on);
    searchLineEdit->setEnabled(on);
    addressLineEdit->setEnabled(on);
}

void FileBrowser::onGatherUploadInformationCancel(GatherUploadInformation*) {}

void FileBrowser::onGatherUploadInformationStart(GatherUploadInformation* gatherer) {
    if (!gatherer) return;
    TransferManagerSeam& manager = TransferManagerSeam::current();
    disconnect(&manager, &TransferManagerSeam::directoryCreated, nullptr, nullptr);
    connect(&manager, &TransferManagerSeam::directoryCreated, this, &FileBrowser::onDirectoryCreated);
}

bool FileBrowser::eventFilter(QObject* watched, QEvent* event) {
    // The label opens only web and server links itself, as its links
    // otherwise come from servers: left to it, a click on the local folder
    // was refused and did nothing. The window opens the folder, and asks
    // to change it when that fails.
    if (watched == directoryLabel && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        onOpenDownloadFolder();
        return true;
    }
    if (watched != fileListView && watched != fileTableView) return ImprovedWidget::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Delete) {
            deleteFiles(key->modifiers() == Qt::ShiftModifier);
            return true;
        }
    } else if (event->type() == QEvent::FocusOut) {
        m_model->setDragWithUrls(false);
    }
    return ImprovedWidget::eventFilter(watched, event);
}
