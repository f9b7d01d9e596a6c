/*
 * Shows one row per transfer batch and turns clicks, keys and menu choices into calls on that
 * batch. Rows live in a source model seen through a sorting proxy: indexes from the view must be
 * mapped to the source before a row is read. A row stores the batch's uuid, not its pointer, and
 * each action looks the batch up again, since it may have gone meanwhile. The thread manager's
 * signals add rows and the batch's own signal refreshes them. Rows outlast a released batch until
 * the user removes or cleans them up.
 */
#include "filetransfertreeview.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QStandardItemModel>
#include <QUrl>

#include "filebrowsericoncache.h"
#include "filetransferdelegate.h"
#include "filetransferproxymodel.h"
#include "foundation/filehelpers.h"
#include "foundation/guardedmodal.h"
#include "foundation/settings/settingsdatabase.h"
#include "foundation/textformat.h"
#include "foundation/uilog.h"
#include "serverview/seams/serverviewseams.h"
#include "serverview/serverview.h"
#include "transferthread.h"
#include "transferthreadmanager.h"
#include "uifiletransfer.h"

// Broken invariants name this file as the program's layout places it,
// whatever folder the source sits in here.
namespace {
constexpr char kAssertionSource[] = "client/clientui/UI_qt/tools/filetransfertreeview";
}  // namespace

namespace {

constexpr int kTransferFailedNotification = 0xA006;
// This table and key pair is written by the destructor and read at the first show; both must use
// the same one or the column layout is lost.
const QString kTables = QStringLiteral("Tables");
const QString kHeaderKey = QStringLiteral("FileTransferTreeViewHeader");

void plainLog(int level, const QString& text) { uilog::write(level, text, QString()); }

// Holds the replaceable question asked before a running batch is removed. It is empty at the
// start, and removeTransferRow() then shows its own message box.
FileTransferTreeView::AskRemove& askRemove() {
    static FileTransferTreeView::AskRemove f;
    return f;
}
FileTransferTreeView::OpenUrl& openUrl() {
    static FileTransferTreeView::OpenUrl f;
    return f;
}

// Single way out for files and folders: a function set through setOpenUrl() gets the URL instead
// of the desktop.
bool open(const QUrl& url) { return openUrl() ? openUrl()(url) : QDesktopServices::openUrl(url); }

}  // namespace

// The replacement is static and so applies to every view. Passing an empty function brings the
// message box back.
void FileTransferTreeView::setAskRemove(AskRemove ask) { askRemove() = std::move(ask); }
void FileTransferTreeView::setOpenUrl(OpenUrl f) { openUrl() = std::move(f); }

FileTransferTreeView::FileTransferTreeView(QWidget* parent) : QTreeView(parent) {
    setObjectName(QStringLiteral("FileTransferTreeView"));
    m_model = new QStandardItemModel(this);
    m_model->setHorizontalHeaderLabels({tr("Progress"), tr("Description")});
    // Sorting happens only in the proxy, so a row number in the view and one in m_model can
    // differ. The row methods below all take source rows.
    m_proxy = new FiletransferProxyModel(this);
    m_proxy->setSourceModel(m_model);
    setModel(m_proxy);
    setItemDelegate(new FiletransferDelegate(this));

    m_openAction = new QAction(tr("Open"), this);
    m_openFolderAction = new QAction(tr("Open Folder"), this);
    m_removeAction = new QAction(tr("Remove"), this);
    m_cancelAction = new QAction(tr("Cancel"), this);
    m_haltAction = new QAction(tr("Halt"), this);
    m_retryAction = new QAction(tr("Retry"), this);
    m_resumeAction = new QAction(tr("Resume"), this);
    setActionFontStyle(m_openAction, true, false);
    setActionFontStyle(m_retryAction, true, false);
    setActionFontStyle(m_resumeAction, true, false);
    connect(m_haltAction, &QAction::triggered, this, &FileTransferTreeView::onContextPause);
    connect(m_resumeAction, &QAction::triggered, this, &FileTransferTreeView::onContextResume);
    connect(m_cancelAction, &QAction::triggered, this, &FileTransferTreeView::onContextCancel);
    connect(m_removeAction, &QAction::triggered, this, &FileTransferTreeView::onContextRemove);
    connect(m_retryAction, &QAction::triggered, this, &FileTransferTreeView::onContextRetry);
    connect(m_openAction, &QAction::triggered, this, &FileTransferTreeView::onContextOpenFile);
    connect(m_openFolderAction, &QAction::triggered, this, &FileTransferTreeView::onContextOpenFolder);

    TransferThreadManager* manager = TransferThreadManager::instance();
    // Connected before the loop below, so no batch falls between the two. One that arrives both
    // ways keeps a single connection, as that is made unique.
    connect(manager, &TransferThreadManager::transferThreadCreated, this, &FileTransferTreeView::onTransferThreadCreated);
    connect(manager, &TransferThreadManager::transferThreadReleased, this,
            &FileTransferTreeView::onTransferThreadReleased);
    // Batches made before this view get their rows here. The update with a null transfer then
    // replaces the initial waiting text by the batch's present state.
    for (TransferThread* batch : manager->getTransferThreads()) {
        onTransferThreadCreated(batch);
        onTransferThreadUpdated(batch, nullptr);
    }
}

FileTransferTreeView::~FileTransferTreeView() {
    // Stored as hex because the header state is binary and the setting is text. The header is
    // still alive here: child widgets are deleted later, by the base class.
    if (SettingsDatabase* db = SettingsDatabase::instance())
        db->setValue(kTables, kHeaderKey, QString::fromLatin1(header()->saveState().toHex()));
}

void FileTransferTreeView::showEvent(QShowEvent* event) {
    // The layout is restored at the first show rather than in the constructor, because the
    // fallback below needs the view's real width. Later shows keep what the user has arranged.
    if (m_firstShow) {
        m_firstShow = false;
        bool restored = false;
        if (SettingsDatabase* db = SettingsDatabase::instance()) {
            const QVariant stored = db->getValue(kTables, kHeaderKey);
            // restoreState() returns false for data it does not accept, so a damaged setting ends
            // in the default layout just as a missing one does.
            if (stored.isValid() && !stored.toString().isEmpty())
                restored = header()->restoreState(QByteArray::fromHex(stored.toString().toLatin1()));
        }
        if (!restored) {
            // Default layout: Progress is 150 wide and moves behind Description. Only the visual
            // order changes; the model columns stay 0 and 1. At a width of 600 Description gets
            // 600 - 158 = 442, at 200 it gets 100 instead of 42.
            header()->resizeSection(0, 150);
            header()->moveSection(0, 1);
            header()->resizeSection(1, qMax(100, width() - 158));
        }
        // Set after the restore, because a saved header state carries these settings too and would
        // overwrite them.
        header()->setSectionResizeMode(QHeaderView::Interactive);
        header()->setSectionsMovable(true);
        header()->setStretchLastSection(true);
    }
    QTreeView::showEvent(event);
}

// Null is an ordinary result: the row can still be there when its batch has gone. Callers have to
// test for it.
TransferThread* FileTransferTreeView::findTransferThread(const QString& uuid) const {
    for (TransferThread* batch : TransferThreadManager::instance()->getTransferThreads())
        if (batch->getUuid() == uuid) return batch;
    return nullptr;
}

// Takes a source row. A row that does not exist, such as the -1 of an index that has become
// invalid, is logged and gives null.
QStandardItem* FileTransferTreeView::progressItem(int row) const {
    QStandardItem* item = m_model->item(row, 0);
    if (item == nullptr) uilog::assertionAt(QStringLiteral("item"), kAssertionSource, __LINE__);
    return item;
}

// ---------------------------------------------------------------- rows

void FileTransferTreeView::onTransferThreadCreated(TransferThread* batch) {
    if (batch == nullptr) return;
    // Made before the check for an existing row, so a batch announced again is still connected.
    // The unique connection keeps it from being updated twice per signal.
    connect(batch, &TransferThread::transferUpdated, this, &FileTransferTreeView::onTransferThreadUpdated,
            Qt::UniqueConnection);
    auto* progress = new QStandardItem;
    auto* description = new QStandardItem;
    // Without the editable flag the texts cannot be changed in place. The drag flag has no effect,
    // as startDrag() is empty.
    const Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsEnabled;
    progress->setFlags(flags);
    description->setFlags(flags);
    description->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The uuid is the row's only tie to its batch; updates, actions and removal all find each
    // other through it.
    progress->setData(batch->getUuid(), BatchUuidRole);
    progress->setData(tr("waiting"), StatusTextRole);
    progress->setData(0, UpdateCounterRole);
    if (!batch->isQueue()) {
        for (int row = 0; row < m_model->rowCount(); ++row) {
            // The batch already has a row. The two new items belong to no model yet, so they are
            // deleted by hand before leaving.
            if (m_model->item(row, 0)->data(BatchUuidRole).toString() == batch->getUuid()) {
                delete progress;
                delete description;
                return;
            }
        }
        QString path = batch->getPath();
        // With no path the channel name stands in, except one ending in a slash, which is dropped
        // again in favour of the path.
        if (path.isEmpty()) {
            path = batch->getChannelName();
            if (path.endsWith(QLatin1Char('/'))) path = batch->getPath();
        }
        path = QDir::toNativeSeparators(path);
        // This is the path that Open and Open Folder later use, not just a label, so changing its
        // form changes what they look for.
        progress->setData(path, BatchPathRole);
        description->setText(tr("\"%1\" - waiting").arg(path));
        // The icon is chosen by the last suffix alone: "a.tar.gz" asks for ".gz". The file need
        // not exist for this.
        description->setIcon(
            FileBrowserIconCache::instance()->fileIcon(QStringLiteral(".") + QFileInfo(batch->getPath()).suffix()));
    } else {
        progress->setData(batch->getPath(), BatchPathRole);
        description->setText(tr("Queue \"%1\" %2").arg(batch->getChannelName(), tr("- waiting")));
        description->setIcon(FileBrowserIconCache::instance()->fileIcon(QStringLiteral(".txt")));
    }
    // From here on the model owns both items.
    m_model->appendRow({progress, description});
}

// The row stays on purpose of reading it later: removeTransferRow() and onCleanup() are what take
// rows out.
void FileTransferTreeView::onTransferThreadReleased(TransferThread*) {}

void FileTransferTreeView::setStateText(const QString& text, const QModelIndex& index) {
    // The index must belong to the source model; one from the proxy finds no item and the call
    // does nothing.
    QStandardItem* item = m_model->itemFromIndex(index);
    if (item == nullptr) return;
    // Updates come often and mostly repeat the same text. Leaving early spares the proxy a full
    // re-sort each time.
    if (QString::localeAwareCompare(item->data(StatusTextRole).toString(), text) == 0) return;
    item->setData(text, StatusTextRole);
    m_proxy->invalidate();
}

void FileTransferTreeView::setProgress(int progress, const QModelIndex& index) {
    // Callers pass -1 for a state without a percentage and 0 to 100 otherwise. As with the state
    // text, only a changed value makes the proxy sort again.
    QStandardItem* item = m_model->itemFromIndex(index);
    if (item == nullptr) return;
    // An unset value reads 0, so storing 0 into a new row changes nothing.
    if (item->data(ProgressRole).toInt() == progress) return;
    item->setData(progress, ProgressRole);
    m_proxy->invalidate();
}

void FileTransferTreeView::setDescription(const QModelIndex& descriptionIndex, TransferThread* batch,
                                          const QString& name, const QString& suffix) {
    QStandardItem* item = m_model->itemFromIndex(descriptionIndex);
    if (item == nullptr) return;
    // A queue is labelled by its channel name and ignores the name passed in; a single batch shows
    // that name in quotes.
    item->setText(batch->isQueue() ? tr("Queue \"%1\" %2").arg(batch->getChannelName(), suffix)
                                   : tr("\"%1\" %2").arg(name, suffix));
}

void FileTransferTreeView::onTransferThreadUpdated(TransferThread* batch, UIFileTransfer* transfer) {
    if (batch == nullptr) return;
    QModelIndex progressIndex;
    QModelIndex descriptionIndex;
    // Walks the rows in the order shown and stops at the match, so the counter rises for the
    // batch's row and those above it. With the batch in the second of three rows, the first two
    // gain 1 and the third nothing.
    for (int row = 0; row < m_proxy->rowCount(); ++row) {
        const QModelIndex p = m_proxy->mapToSource(m_proxy->index(row, 0));
        QStandardItem* item = m_model->itemFromIndex(p);
        if (item == nullptr) continue;
        item->setData(item->data(UpdateCounterRole).toInt() + 1, UpdateCounterRole);
        if (item->data(BatchUuidRole).toString() == batch->getUuid()) {
            progressIndex = p;
            descriptionIndex = p.sibling(p.row(), 1);
            break;
        }
    }
    // A batch without a row in the proxy is ignored; updates never create rows.
    if (!progressIndex.isValid()) return;
    // The indexes stay valid while the proxy re-sorts: they are the source
    // model's.
    const QString name = m_model->itemFromIndex(progressIndex)->data(BatchPathRole).toString();
    const QString error = batch->getErrorMessage();
    struct Case {
        bool when;
        bool percent;
        QString state;
        QString suffix;
    };
    // The first matching entry wins, so the order is the priority: a batch with both an error and
    // the cancelled status reads as failed. An error message counts as failure even without the
    // Error status.
    const Case cases[] = {
        {batch->hasStatus(TransferThread::Error) || !error.isEmpty(), false, tr("error"),
         tr(" - failed: %1").arg(error)},
        {batch->hasStatus(TransferThread::Aborted), false, tr("aborted"), tr(" - aborted")},
        {batch->hasStatus(TransferThread::SkippedAll | TransferThread::Finished), false, tr("skipped"),
         tr(" - completely skipped")},
        {batch->hasStatus(TransferThread::WaitingForUser), false, tr("blocked"), tr(" - blocked")},
        {batch->hasStatus(TransferThread::Halted), true, tr("halted"), tr(" - halted")},
        {batch->hasStatus(TransferThread::ResumedWaiting), true, tr("waiting"), tr(" - waiting")},
        {batch->hasStatus(TransferThread::Cancelled), false, tr("cancelled"), tr(" - cancelled")},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        if (!c.when) continue;
        // A halted batch at 40 percent keeps 40, as it can go on from there; an aborted one gets
        // -1.
        setProgress(c.percent ? batch->getProgressPercent() : -1, progressIndex);
        setStateText(c.state, progressIndex);
        setDescription(descriptionIndex, batch, name, c.suffix);
        // Index 0 is the error entry, so that entry has to stay first in the table for the sound
        // to belong to failures.
        if (i == 0 && batch->isReadyToRemove()) {
            // Each update of a failed batch that has nothing left to do
            // sounds (updates of such a batch come only from the user's
            // actions and from the window showing the list again). With the
            // tab's sound pack, not its label: the label names no pack, so
            // the sound looked up under it was never found and the failure
            // stayed silent.
            ServerView* view = UIFileTransferManager::serverView(batch->scHandlerID());
            auto notifications = ServerViewSeams::current().notifications;
            if (view != nullptr && notifications)
                notifications->playNotification(batch->scHandlerID(), view->getSoundPackName(),
                                                kTransferFailedNotification);
        }
        return;
    }
    QStandardItem* description = m_model->itemFromIndex(descriptionIndex);
    // With a transfer the batch is moving data, so the row shows counts, speed and time. A null
    // transfer, as the constructor passes, reaches the plain status texts further down.
    if (transfer != nullptr) {
        const QString state = batch->getType() ? tr("uploading") : tr("downloading");
        QString progressText;
        const uint64 total = batch->getTotalBytes();
        const uint64 transferred = batch->getTransferredBytes();
        int p = -1;
        // When all bytes are through, for example 1000 of 1000, progressText stays empty, and that
        // emptiness is what marks the batch as finished below.
        if (total != transferred) {
            p = batch->getProgressPercent();
            setProgress(p, progressIndex);
            progressText = tr(" %1/%2  %3")
                               .arg(batch->startedCount())
                               .arg(batch->fileCount())
                               .arg(formatByteSize(transferred, true));
            // Above 100 percent a total and a remaining time would make no sense, so only the
            // counts and the bytes so far are shown.
            if (p <= 100) {
                progressText += tr("/%1 %2 remaining").arg(formatByteSize(total, true), formatTimeSpan(batch->timeLeft()));
                progressText += QStringLiteral(" - ") + QStringLiteral("%1/s").arg(formatByteSize(batch->totalSpeed(), true));
                progressText = QStringLiteral("[ %1 ]").arg(progressText);
            }
        }
        setStateText(state, progressIndex);
        QString suffix = progressText.isEmpty() ? QString() : progressText + QLatin1Char(' ');
        // The Finished status also counts when the byte totals still differ. This overwrites the
        // percentage and state set just above, so it must come after them.
        if (suffix.trimmed().isEmpty() || batch->hasStatus(TransferThread::Finished)) {
            setProgress(100, progressIndex);
            setStateText(tr("finished"), progressIndex);
            suffix = tr(" - finished in %1 (average %2/s)")
                         .arg(formatTimeSpan(batch->elapsed(), true, true), formatByteSize(batch->averageSpeed(), true));
        }
        setDescription(descriptionIndex, batch, name, suffix);
        if (description) description->setToolTip(batch->getTooltip());
        return;
    }
    QString state;
    if (batch->hasStatus(TransferThread::Skipped)) {
        state = tr("skipped");
        setProgress(-1, progressIndex);
        setStateText(state, progressIndex);
    } else if (batch->isQueue() &&
               (QFileInfo(batch->getPath()).isDir() || batch->getPath().endsWith(QLatin1Char('/')))) {
        // A queue on a folder changes its text only once it is done; until then the row keeps what
        // it shows, which is why this branch returns in either case.
        if (batch->isDone()) {
            state = tr("finished");
            setProgress(100, progressIndex);
            setStateText(state, progressIndex);
            if (description) description->setText(QStringLiteral("\"%1\" - %2").arg(batch->getPath(), state));
        }
        return;
    } else if (batch->hasStatus(TransferThread::Dispatching)) {
        state = tr("loading");
        setStateText(state, progressIndex);
    } else if (batch->hasStatus(TransferThread::Finished)) {
        state = tr("finished");
        setProgress(-1, progressIndex);
        setStateText(state, progressIndex);
    }
    if (description)
        description->setText(batch->isQueue() ? QStringLiteral("%1 - %2").arg(name, state)
                                              : QStringLiteral("\"%1\" - %2").arg(name, state));
}

// ---------------------------------------------------------------- actions

QList<QPersistentModelIndex> FileTransferTreeView::selectedRows() const {
    // The selection is in proxy indexes and is mapped first. Only column 0 is tested, so each row
    // appears once, in source order. The indexes are persistent because removing one row shifts
    // those after it.
    const QItemSelection selection = m_proxy->mapSelectionToSource(selectionModel()->selection());
    QList<QPersistentModelIndex> rows;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const QModelIndex index = m_model->index(row, 0);
        if (selection.contains(index)) rows.append(QPersistentModelIndex(index));
    }
    return rows;
}

// Builds the menu for the selection and sets which actions are enabled. A null entry stands for a
// separator, and an empty list means that no menu is shown.
QList<QAction*> FileTransferTreeView::contextActions() {
    const QModelIndex current = m_proxy->mapToSource(currentIndex());
    if (!current.isValid() || m_model->item(current.row(), 0) == nullptr) return {};
    const QList<QPersistentModelIndex> rows = selectedRows();
    if (rows.isEmpty()) return {};
    bool anyEnded = false, anyHalted = false, anyCancelled = false, anyFailed = false;
    bool lastSkipped = false, offerOpen = false;
    for (const QPersistentModelIndex& row : rows) {
        TransferThread* batch = findTransferThread(row.data(BatchUuidRole).toString());
        if (batch == nullptr) continue;
        const bool blocked = batch->hasStatus(TransferThread::WaitingForUser);
        const bool loading = batch->hasStatus(TransferThread::Dispatching);
        const bool halted = batch->hasStatus(TransferThread::Halted);
        const bool idle = batch->status() == 0;
        // The enabled states are set anew for each row, so the last selected row with a batch
        // decides them, while the any flags gather over the whole selection.
        m_openAction->setEnabled(!blocked);
        m_cancelAction->setEnabled(!blocked);
        m_removeAction->setEnabled(!blocked && !loading && !halted);
        m_haltAction->setEnabled(!blocked && !idle);
        m_retryAction->setEnabled(!blocked && !idle);
        m_resumeAction->setEnabled(!blocked && !idle);
        anyEnded = anyEnded || batch->isReadyToRemove();
        anyHalted = anyHalted || batch->isHalted();
        anyCancelled = anyCancelled || batch->isCancelled();
        anyFailed = anyFailed || batch->hasFailed();
        lastSkipped = batch->hasStatus(TransferThread::Skipped);
        // A cancelled single-file batch offers it too; opening a file that
        // is gone logs that and opens nothing.
        // Once offered it stays: a queue selected after it does not take the
        // open of the single file away.
        if (anyEnded && !batch->isQueue() && !batch->getPath().endsWith(QLatin1Char('/'))) offerOpen = true;
    }
    QList<QAction*> menu;
    if (offerOpen) menu << m_openAction;
    menu << m_openFolderAction << nullptr;
    // A single running batch gets Open Folder, Halt, Cancel and Remove. Once halted, it has Resume
    // in Halt's place; once cancelled, Retry replaces both Halt and Cancel.
    if (!anyEnded && !lastSkipped) {
        if (!anyCancelled) menu << (anyHalted ? m_resumeAction : m_haltAction) << nullptr << m_cancelAction << nullptr;
        if (anyCancelled) menu << m_retryAction << nullptr;
    } else if (anyFailed) {
        menu << m_resumeAction << m_retryAction;
    }
    menu << m_removeAction;
    return menu;
}

void FileTransferTreeView::contextMenuEvent(QContextMenuEvent* event) {
    const QList<QAction*> actions = contextActions();
    if (actions.isEmpty()) return;
    // On the heap, watched: the window may be deleted while the menu runs
    // (a lost connection, a closed tab or the quit closing it), taking the
    // menu along.
    GuardedModal<QMenu> menu(this);
    // The actions belong to the view, so they survive the menu and can be used again for the next
    // one.
    for (QAction* a : actions) {
        if (a == nullptr)
            menu->addSeparator();
        else
            menu->addAction(a);
    }
    menu.exec(event->globalPos());
}

QString FileTransferTreeView::getFilePath(int row) const {
    QStandardItem* item = progressItem(row);
    if (item == nullptr) return {};
    const QString path = item->data(BatchPathRole).toString();
    // Checked at the moment of opening, since the file may have been moved or deleted after the
    // transfer. A missing file and a missing row both give an empty path, and openFile() then
    // stops.
    if (!QFileInfo::exists(path)) {
        plainLog(LogLevel_INFO, QStringLiteral("Getting file path: File does not exist: ") + path);
        return {};
    }
    return path;
}

void FileTransferTreeView::openFile(int row) {
    const QString path = getFilePath(row);
    if (path.isEmpty()) return;
    const QUrl url = QUrl::fromLocalFile(path);
    if (!url.isValid()) {
        plainLog(LogLevel_ERROR, QStringLiteral("Open file: Invalid URL: ") + path);
        return;
    }
    plainLog(LogLevel_INFO, QStringLiteral("Trying to open file: ") + url.toString());
    open(url);
}

void FileTransferTreeView::onContextOpenFile() {
    for (const QPersistentModelIndex& row : selectedRows()) openFile(row.row());
}

void FileTransferTreeView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // Opens every selected file, not only the one under the pointer. The base class is not
        // called, so its own double-click handling does not run.
        onContextOpenFile();
        return;
    }
    QTreeView::mouseDoubleClickEvent(event);
}

void FileTransferTreeView::onContextOpenFolder() {
    // Works on the current row alone, so a selection of many rows opens one folder.
    const QModelIndex current = m_proxy->mapToSource(currentIndex());
    if (!current.isValid()) return;
    const QString path = m_model->index(current.row(), 0).data(BatchPathRole).toString();
    if (path.isEmpty()) {
        plainLog(LogLevel_WARNING, QStringLiteral("Open folder: No download directory given"));
        return;
    }
    const QFileInfo info(path);
    // The row may name a folder or a file: "/dl" opens as it is, "/dl/a.zip" opens "/dl". The file
    // itself may be gone as long as its folder exists.
    const QString folder = info.isDir() ? path : info.absolutePath();
    if (!QFileInfo(folder).isDir()) {
        plainLog(LogLevel_ERROR, QStringLiteral("Open folder: Download directory does not exist: ") + folder);
        return;
    }
    const QUrl url = QUrl::fromLocalFile(folder);
    if (!url.isValid()) {
        plainLog(LogLevel_ERROR, QStringLiteral("Open folder: Invalid URL: ") + folder);
        return;
    }
    plainLog(LogLevel_INFO, QStringLiteral("Trying to open folder: ") + url.toString());
    open(url);
}

void FileTransferTreeView::onContextPause() {
    for (const QPersistentModelIndex& row : selectedRows()) stopTransferRow(row.row(), false);
}
void FileTransferTreeView::onContextCancel() {
    for (const QPersistentModelIndex& row : selectedRows()) stopTransferRow(row.row(), true);
}
void FileTransferTreeView::onContextRetry() {
    for (const QPersistentModelIndex& row : selectedRows()) retryTransferRow(row.row(), false);
}
void FileTransferTreeView::onContextResume() {
    for (const QPersistentModelIndex& row : selectedRows()) retryTransferRow(row.row(), true);
}
void FileTransferTreeView::onContextRemove() {
    // Removing a row can ask a question that runs the event loop, so rows further on in the list
    // may have gone by their turn.
    for (const QPersistentModelIndex& row : selectedRows())
        if (row.isValid()) removeTransferRow(row.row());
}

void FileTransferTreeView::stopTransferRow(int row, bool cancel) {
    QStandardItem* item = progressItem(row);
    if (item == nullptr) return;
    TransferThread* batch = findTransferThread(item->data(BatchUuidRole).toString());
    if (batch == nullptr) return;
    // Cancel stops the batch for good; Halt goes through the same toggle that Resume uses in
    // retryTransferRow(), so which way it acts depends on the batch's state.
    if (cancel)
        batch->stopTransfers(true);
    else
        batch->toggleHalt();
}

void FileTransferTreeView::retryTransferRow(int row, bool resume) {
    QStandardItem* item = progressItem(row);
    if (item == nullptr) return;
    const QString uuid = item->data(BatchUuidRole).toString();
    for (TransferThread* batch : TransferThreadManager::instance()->getTransferThreads()) {
        if (batch->getUuid() != uuid) continue;
        // A failed batch is started again, with resume telling whether to continue. For one that
        // has not failed, Resume lifts the halt and Retry does nothing.
        if (batch->hasFailed())
            batch->restart(resume);
        else if (resume)
            batch->toggleHalt();
    }
}

// Asks first if the batch is still active, then either cancels it or removes row and batch. The
// uuid is read at the start because neither the row number nor the batch pointer can be relied on
// after the question.
void FileTransferTreeView::removeTransferRow(int row) {
    QStandardItem* item = progressItem(row);
    if (item == nullptr) return;
    const QString uuid = item->data(BatchUuidRole).toString();
    TransferThread* batch = findTransferThread(uuid);
    if (batch == nullptr) return;
    // Finished, halted and cancelled batches skip the question, as nothing is running that the
    // removal would abort.
    if (!batch->hasStatus(TransferThread::Finished) && !batch->hasStatus(TransferThread::Halted) &&
        !batch->hasStatus(TransferThread::Cancelled)) {
        const QString text =
            tr("Found %n filetransfer(s) in progess which will be aborted if you press Ok.", nullptr,
               batch->startedItemCount()) +
            QLatin1Char('\n') + tr("Do you want to proceed?");
        QPointer<FileTransferTreeView> self(this);
        bool go = false;
        if (askRemove()) {
            go = askRemove()(this, tr("Active filetransfer"), text);
        } else {
            // On the heap: the view may go while the box runs.
            GuardedModal<QMessageBox> box(QMessageBox::Warning, tr("Active filetransfer"), text,
                                          QMessageBox::Ok | QMessageBox::Cancel, this);
            // The result of exec() is tested before the box is touched. A run that ends without a
            // value counts as a refusal, and so does closing the box.
            go = box.exec().has_value() && box->standardButton(box->clickedButton()) == QMessageBox::Ok;
        }
        // The window may have gone while the question ran (the program
        // quitting): nothing is left to act on.
        if (self.isNull() || !go) return;
        // The question ran the event loop.
        batch = findTransferThread(uuid);
        if (batch == nullptr) return;
    }
    // A batch that still has work left is only cancelled here. Its row stays and shows the
    // outcome, and removing it again then takes it out.
    if (!batch->isReadyToRemove()) {
        batch->cancelTransfers(true);
        return;
    }
    // The row is searched again by uuid, since the number passed in may have shifted while the
    // question was open.
    for (int r = 0; r < m_model->rowCount(); ++r) {
        if (m_model->item(r, 0)->data(BatchUuidRole).toString() == uuid) {
            m_model->removeRow(r);
            break;
        }
    }
    // Last, after the row has gone, so no row is left pointing to a batch that the manager has
    // dropped.
    TransferThreadManager::instance()->removeTransferThread(uuid);
}

void FileTransferTreeView::onCleanup() {
    // Collects first and removes afterwards, so the walk over the rows is not disturbed by its own
    // removals.
    QList<QPair<QString, QPersistentModelIndex>> ended;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        QStandardItem* item = m_model->item(row, 0);
        TransferThread* batch = findTransferThread(item->data(BatchUuidRole).toString());
        if (batch != nullptr && batch->isReadyToRemove())
            ended.append({batch->getUuid(), QPersistentModelIndex(item->index())});
    }
    // Goes from the last row up: with rows 0, 2 and 3 ended, the order is 3, 2, 0. Each batch is
    // looked up again by uuid, as an earlier step may have released it.
    for (qsizetype i = ended.size() - 1; i >= 0; --i) {
        if (TransferThread* batch = findTransferThread(ended.at(i).first)) batch->cancelTransfers(true);
        TransferThreadManager::instance()->removeTransferThread(ended.at(i).first);
        // The persistent index follows its row through the removals and turns invalid if the row
        // has already gone.
        if (ended.at(i).second.isValid()) m_model->removeRow(ended.at(i).second.row());
    }
}

void FileTransferTreeView::keyPressEvent(QKeyEvent* event) {
    const QList<QPersistentModelIndex> rows = selectedRows();
    // Other keys, and the delete keys without a selection, go to the base class so that moving
    // through the list still works.
    if (rows.isEmpty() || (event->key() != Qt::Key_Delete && event->key() != Qt::Key_Backspace)) {
        event->ignore();
        QTreeView::keyPressEvent(event);
        return;
    }
    for (const QPersistentModelIndex& row : rows) {
        if (!row.isValid()) continue;
        TransferThread* batch = findTransferThread(row.data(BatchUuidRole).toString());
        if (batch == nullptr) continue;
        // A first press cancels a batch that is still busy, without asking; a second press, once
        // it is ready, removes its row.
        if (!batch->isReadyToRemove())
            stopTransferRow(row.row(), true);
        else
            removeTransferRow(row.row());
    }
    event->accept();
}

// Refuses drags at the border of the view, so nothing can be dropped on the list.
void FileTransferTreeView::dragEnterEvent(QDragEnterEvent* event) { event->ignore(); }

// Replaces the base class's drag with nothing, so rows cannot be dragged out although their items
// carry the drag flag.
void FileTransferTreeView::startDrag(Qt::DropActions) {}
