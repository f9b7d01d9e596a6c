/*
 * Lists the icons of the local pack and of one server, lets the user choose one, and uploads or
 * deletes the server's icons. A remote listing collects names through the view's signals, turns
 * them into ids and asks RemoteIconsManager for a local path; icons without one are added once it
 * announces them. An upload moves from m_uploadQueue into two maps keyed by transfer id, and the
 * main window's transfer signals take it out and start the next. A choice leaves through
 * iconDoubleClicked; a viewer destroyed without one emits cancelled.
 */
#include "iconviewer.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QKeyEvent>
#include <QPointer>
#include <QStandardPaths>
#include <QStyledItemDelegate>
#include <QTemporaryDir>

#include <zlib.h>

#include <vmxclient/vmxclient.h>

#include "bridge/ecbdata.h"
#include "bridge/errorcallbacklist.h"
#include "bridge/vmxbindings.h"
#include "foundation/clienthelpers.h"
#include "foundation/filehelpers.h"
#include "foundation/guardedmodal.h"
#include "foundation/iconmanager.h"
#include "foundation/settings/settingsdatabase.h"
#include "foundation/uilog.h"
#include "iconid.h"
#include "remoteiconsmanager.h"
#include "serverview/pendinglistreturncodes.h"
#include "serverview/seams/svpermissions.h"
#include "serverview/serverview.h"
#include "shell/mainwindow.h"
#include "widgets/dialogprompts.h"

// At most one viewer per connection handler: the constructor enters it, the destructor takes it
// out, and open looks here before it makes another.
QHash<uint64, IconViewer*> IconViewer::m_viewers;

namespace {

// Icons are drawn in 16-pixel rows.
constexpr int kMaxIconWidth = 16;
constexpr int kMaxIconHeight = 16;
constexpr unsigned int kEmptyResult = 0x0501;
// Null means the real prompts. The pointer is not owned, so a replacement must outlive its use or
// be reset with setCurrent(nullptr).
const IconViewerPrompts* g_prompts = nullptr;

void log(int level, const QString& text) { uilog::write(level, text, QString()); }

// The lists show icons without captions; the style would frame the current
// item's empty caption as a stray mark under its icon. Selection still shows
// which icon is chosen.
class IconOnlyDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        option->state &= ~QStyle::State_HasFocus;
    }
};

// Null when no main window is among the top-level widgets; the constructor then skips the transfer
// connections.
QObject* mainWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<MainWindow*>(widget)) return window;
    return nullptr;
}

}  // namespace

// ---- prompts ----

QStringList IconViewerPrompts::getOpenFileNames(QWidget* parent, const QString& caption, const QString& start,
                                                const QString& filter) const {
    // On the heap, watched: the viewer may be deleted while the dialog runs
    // (its connection lost, the program quitting), which is a cancel.
    GuardedModal<QFileDialog> dialog(parent, caption, start, filter);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    const std::optional<int> result = dialog.exec();
    // No result and a rejected dialog both give an empty list, which the upload button's slot
    // takes as a cancel.
    if (!result || *result != QDialog::Accepted) return {};
    return dialog->selectedFiles();
}

void IconViewerPrompts::warning(QWidget* parent, const QString& title, const QString& text) const {
    DialogPrompts::current().warning(parent, title, text);
}

void IconViewerPrompts::beep() const { QApplication::beep(); }

const IconViewerPrompts& IconViewerPrompts::current() {
    static const IconViewerPrompts real;
    return g_prompts ? *g_prompts : real;
}

void IconViewerPrompts::setCurrent(const IconViewerPrompts* prompts) { g_prompts = prompts; }

// ---- the window ----

IconViewer* IconViewer::viewerOf(uint64 scHandlerID) { return m_viewers.value(scHandlerID, nullptr); }

// Finds the connection's viewer or makes one, and frees its two answer signals for a new caller.
// existed tells present whether the lists may show an older selection; a new viewer has loaded its
// own in the constructor.
IconViewer* IconViewer::open(ServerView* serverView, QWidget* parent, quint32 currentIconID, bool forReceiver,
                             bool* existed) {
    IconViewer* viewer = m_viewers.value(serverView->getServerConnectionHandlerID(), nullptr);
    *existed = viewer != nullptr;
    if (!*existed) viewer = new IconViewer(serverView, parent, currentIconID);
    if (forReceiver) {
        // The latest caller gets the answer. The caller it replaces is told
        // that its choice ended: without the cancel, a permission tree kept
        // its choice open for good (its icon cells never opened the viewer
        // again, and an added icon permission left the tree ignoring every
        // later edit).
        if (*existed) emit viewer->cancelled();
        // Must follow the cancel above, or the replaced caller would not hear it. Every receiver
        // of the two signals is dropped, so one double-click answers one caller.
        disconnect(viewer, &IconViewer::iconDoubleClicked, nullptr, nullptr);
        disconnect(viewer, &IconViewer::cancelled, nullptr, nullptr);
        delete viewer->m_pickReceiver;
        // setParent without flags would turn the dialog into an embedded child, so the window flag
        // is passed along. It also hides the widget; present shows it again.
        if (*existed) viewer->setParent(parent, viewer->windowFlags() | Qt::Window);
    }
    return viewer;
}

void IconViewer::showIconViewer(ServerView* serverView, QWidget* parent, quint32 currentIconID, QObject* receiver,
                                const char* doubleClickedSlot, const char* cancelledSlot) {
    if (serverView == nullptr) return;
    // Both slot strings and the receiver are needed. If one is null or empty the viewer opens for
    // browsing, and an earlier caller's connections stay in place.
    const bool forReceiver = receiver != nullptr && doubleClickedSlot != nullptr && *doubleClickedSlot != 0 &&
                             cancelledSlot != nullptr && *cancelledSlot != 0;
    bool existed = false;
    IconViewer* viewer = open(serverView, parent, currentIconID, forReceiver, &existed);
    if (forReceiver) {
        // Connected after open has dropped the earlier caller, otherwise open would cut these
        // connections too.
        connect(viewer, SIGNAL(iconDoubleClicked(quint32)), receiver, doubleClickedSlot);
        connect(viewer, SIGNAL(cancelled()), receiver, cancelledSlot);
    }
    present(viewer, existed, currentIconID);
}

// Does the work of showIconViewer with functions in place of slot names. Either function may be
// empty, and the viewer closes itself after a choice.
void IconViewer::pickIcon(ServerView* serverView, QWidget* parent, quint32 currentIconID,
                          std::function<void(quint32)> chosen, std::function<void()> cancelled) {
    if (serverView == nullptr) return;
    bool existed = false;
    IconViewer* viewer = open(serverView, parent, currentIconID, true, &existed);
    // The context of both lambdas: deleting it ends their connections. As a child of the viewer it
    // is freed with it at the latest.
    auto* receiver = new QObject(viewer);
    viewer->m_pickReceiver = receiver;
    // chosen runs foreign code that may delete the viewer; the guard is then null and close is
    // skipped.
    QPointer<IconViewer> guard(viewer);
    connect(viewer, &IconViewer::iconDoubleClicked, receiver, [guard, chosen](quint32 iconID) {
        if (chosen) chosen(iconID);
        // The caller has its icon: the viewer's work for it is done.
        if (guard) guard->close();
    });
    connect(viewer, &IconViewer::cancelled, receiver, [cancelled] {
        if (cancelled) cancelled();
    });
    present(viewer, existed, currentIconID);
}

void IconViewer::present(IconViewer* viewer, bool existed, quint32 currentIconID) {
    // The current id decides which item is preselected while the lists fill, so a changed id needs
    // both lists loaded again. Open with 100 and called with 300, the viewer reloads; called with
    // 300 once more, it is just raised.
    if (existed && viewer->m_currentIconId != currentIconID) {
        viewer->m_currentIconId = currentIconID;
        viewer->loadLocalIcons();
        viewer->requestRemoteIcons();
    }
    viewer->show();
    viewer->raise();
    // show and raise leave a minimized window minimized, so that state is cleared first.
    viewer->setWindowState(viewer->windowState() & ~Qt::WindowMinimized);
    viewer->activateWindow();
}

// serverView must not be null: the initializers already read its handler. The public entry points
// check this before they call open.
IconViewer::IconViewer(ServerView* serverView, QWidget* parent, quint32 currentIconID)
    : QDialog(parent), m_serverConnectionHandlerID(serverView->getServerConnectionHandlerID()),
      m_serverView(serverView), m_currentIconId(currentIconID) {
    setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    remoteIconsListWidget->setItemDelegate(new IconOnlyDelegate(remoteIconsListWidget));
    localIconsListWidget->setItemDelegate(new IconOnlyDelegate(localIconsListWidget));
    setWindowIcon(IconManager::getIcon(QStringLiteral("group_300.png")));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    const QString pack =
        SettingsDatabase::instance()
            ->getValue(QStringLiteral("Application"), QStringLiteral("IconPack"), QStringLiteral("default"))
            .toString();
    currentIconPackLabel->setText(pack == QLatin1String("default") ? tr("default") : pack);

    // Connected before requestRemoteIcons at the end, so that no entry of the first listing is
    // missed.
    connect(serverView, &ServerView::fileListEntry, this, &IconViewer::onFileListEntry);
    connect(serverView, &ServerView::fileListFinished, this, &IconViewer::onFileListFinished);
    // The viewer does not outlive its view for long: it is deleted from the event loop once the
    // view is destroyed.
    connect(serverView, &QObject::destroyed, this, &QObject::deleteLater);
    if (QObject* window = mainWindow()) {
        // Connected by name because the window is held as a plain QObject. The failure slot takes
        // just the transfer id and leaves the signal's bool reference alone.
        connect(window, SIGNAL(transferCompleted(anyID)), this, SLOT(onTransferCompleted(anyID)));
        connect(window, SIGNAL(transferFailed(anyID, bool&)), this, SLOT(onTransferFailed(anyID)));
    }
    connect(RemoteIconsManager::instance(), &RemoteIconsManager::iconAvailable, this, &IconViewer::onIconAvailable);
    int width = 0, height = 0;
    if (restoreGlobalSize(QStringLiteral("IconViewer"), width, height)) resize(width, height);

    m_viewers.insert(m_serverConnectionHandlerID, this);
    remoteIconsListWidget->installEventFilter(this);
    loadLocalIcons();
    requestRemoteIcons();
}

IconViewer::~IconViewer() {
    saveGlobalSize(QStringLiteral("IconViewer"), width(), height());
    // Compared with this, so that the entry of another viewer under the same handler would stay.
    if (m_viewers.value(m_serverConnectionHandlerID) == this) m_viewers.remove(m_serverConnectionHandlerID);
    // WA_DeleteOnClose brings each accepted close here, so one emit covers the close button,
    // Escape and a lost view. Child objects die after this body, so pickIcon's receiver can still
    // pass the cancel on.
    if (!m_iconChosen) emit cancelled();
}

// Starts from an empty list, so it can be called again at will; without the pack's folder the list
// stays empty.
void IconViewer::loadLocalIcons() {
    localIconsListWidget->clear();
    const QDir folder(IconManager::iconPackPath);
    if (!folder.exists()) {
        log(LogLevel_ERROR, QStringLiteral("Failed to find gfx directory"));
        return;
    }
    for (const QString& name : folder.entryList({QStringLiteral("group_*.png")}, QDir::Files, QDir::NoSort))
        addLocalIcon(folder.filePath(name));
}

void IconViewer::addLocalIcon(const QString& path) {
    QString idText;
    quint32 id = 0;
    // A name matching group_*.png can still lack a number: group_300.png gives 300, group_abc.png
    // is left out.
    if (!iconid::parseIconId(QFileInfo(path).fileName(), &idText, &id)) return;
    auto* item = new QListWidgetItem(QIcon(path), QString(), localIconsListWidget);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    item->setData(IconPathRole, path);
    item->setData(IconIdRole, uint(id));
    item->setToolTip(idText);
    if (id == m_currentIconId) localIconsListWidget->setCurrentItem(item);
}

// Starts a listing and returns at once. Names arrive in onFileListEntry, onFileListFinished turns
// them into icons, and onFileListAnswer handles the reply to the return code.
void IconViewer::requestRemoteIcons() {
    remoteIconsListWidget->clear();
    m_listedNames.clear();
    if (!m_serverView || !m_serverView->errorCallbackList()) return;
    // Registered before the request, since the request carries the return code by which the answer
    // finds its callback.
    const QString returnCode = m_serverView->errorCallbackList()->add(
        VMXBindings::bind(this, &IconViewer::onFileListAnswer, m_serverConnectionHandlerID), true, this);
    const unsigned int error = vmxclient_requestFileList(m_serverConnectionHandlerID, 0, "", "/icons",
                                                         returnCode.toUtf8().constData());
    if (error != 0) {
        log(LogLevel_ERROR, QStringLiteral("Error requesting file list: %1").arg(error));
        return;
    }
    // Noted only for a request that was sent; onFileListAnswer removes the code again.
    PendingListReturnCodes::add(returnCode);
}

// Collects names of the one folder asked for: this connection, channel 0 and /icons. Other
// listings reported by the view are ignored.
void IconViewer::onFileListEntry(uint64 scHandlerID, uint64 channelID, const QString& path, const QString& name) {
    if (scHandlerID == m_serverConnectionHandlerID && channelID == 0 && path == QLatin1String("/icons"))
        m_listedNames.append(name);
}

void IconViewer::onFileListFinished(uint64 scHandlerID, uint64 channelID, const QString& path) {
    if (scHandlerID == m_serverConnectionHandlerID && channelID == 0 && path == QLatin1String("/icons"))
        processFileList();
}

void IconViewer::onFileListAnswer(const ECBData& answer, uint64 scHandlerID) {
    if (scHandlerID != m_serverConnectionHandlerID) return;
    PendingListReturnCodes::remove(answer.returnCode);
    if (answer.error == kEmptyResult) {
        // No icons on the server: an empty list, no report.
        processFileList();
        answer.errorMessage.clear();
    }
}

// Turns the collected names into icons. A name must have exactly one underscore and a bare decimal
// number after it: icon_123 gives 123, icon_1_2 is logged and skipped, and icon_12.png is skipped
// because "12.png" is no number.
void IconViewer::processFileList() {
    for (const QString& name : std::as_const(m_listedNames)) {
        const QStringList parts = name.split(QLatin1Char('_'));
        if (parts.size() != 2) {
            log(LogLevel_WARNING, QStringLiteral("Failed to parse icon filename for icon id"));
            continue;
        }
        bool ok = false;
        const quint32 id = parts.at(1).toUInt(&ok, 10);
        if (!ok) continue;
        const QString path = RemoteIconsManager::instance()->getIconPath(m_serverConnectionHandlerID, id, 0,
                                                                        RemoteIconsManager::OwnerIconViewer, 0);
        // With an empty path nothing is added now; onIconAvailable adds the icon when the manager
        // reports its file.
        if (!path.isEmpty()) addRemoteIcon(path);
    }
    m_listedNames.clear();
}

// Takes icons fetched for viewers and for this server. The server's identifier is compared, not
// the connection, so viewers on two connections to the same server both add the icon.
void IconViewer::onIconAvailable(const QString& serverUniqueIdentifier, quint32, uint64, int ownerType,
                                 const QString& localPath) {
    if (ownerType != RemoteIconsManager::OwnerIconViewer) return;
    if (serverUniqueIdentifier != getServerVariableAsQString(m_serverConnectionHandlerID, 0)) return;
    addRemoteIcon(localPath);
}

void IconViewer::addRemoteIcon(const QString& path) {
    QString idText;
    quint32 id = 0;
    if (!iconid::parseIconId(QFileInfo(path).fileName(), &idText, &id)) return;
    // The key is the icon's name on the server, rebuilt from the id, so a file group_300.png gets
    // icon_300. Deleting sends this key, not the local file name.
    const QString key = QStringLiteral("icon_") + idText;
    // The same icon can come from a listing, from the manager's signal and from a finished upload,
    // but is listed once.
    if (findRemoteItem(key) != nullptr) return;
    auto* item = new QListWidgetItem(QIcon(path), QString(), remoteIconsListWidget);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    item->setData(IconPathRole, path);
    item->setData(IconKeyRole, key);
    item->setData(IconIdRole, uint(id));
    item->setToolTip(idText);
    if (id == m_currentIconId) remoteIconsListWidget->setCurrentItem(item);
}

QListWidgetItem* IconViewer::findRemoteItem(const QString& key) const {
    for (int i = 0; i < remoteIconsListWidget->count(); ++i)
        if (remoteIconsListWidget->item(i)->data(IconKeyRole).toString() == key) return remoteIconsListWidget->item(i);
    return nullptr;
}

void IconViewer::on_reloadButton_clicked() {
    loadLocalIcons();
    requestRemoteIcons();
}

void IconViewer::on_remoteIconsListWidget_itemDoubleClicked(QListWidgetItem* item) {
    bool ok = false;
    // Without an item ok stays false, so a missing item and missing data end in the same log line
    // and no choice.
    const uint id = item ? item->data(IconIdRole).toUInt(&ok) : 0;
    if (!ok) {
        log(LogLevel_ERROR, QStringLiteral("Invalid CRC in item data"));
        return;
    }
    // Set before the signal, because a receiver may close or delete the viewer and the destructor
    // would then report a cancel. Nothing of the viewer is touched after the emit.
    m_iconChosen = true;
    emit iconDoubleClicked(id);
}

void IconViewer::on_localIconsListWidget_itemDoubleClicked(QListWidgetItem* item) {
    bool ok = false;
    const uint id = item ? item->data(IconIdRole).toUInt(&ok) : 0;
    if (!ok) {
        log(LogLevel_ERROR, QStringLiteral("Invalid ID in item data"));
        return;
    }
    // The order matters here as in the remote list's slot: first the flag, then the signal.
    m_iconChosen = true;
    emit iconDoubleClicked(id);
}

void IconViewer::on_iconDeleteButton_clicked() {
    QListWidgetItem* item = remoteIconsListWidget->currentItem();
    if (item == nullptr || !m_serverView || !m_serverView->errorCallbackList()) {
        IconViewerPrompts::current().beep();
        return;
    }
    const QString key = item->data(IconKeyRole).toString();
    const QByteArray file = (QStringLiteral("/") + key).toUtf8();
    // The key is bound to the callback, so the answer removes the icon that was asked for even if
    // the selection has changed since. The item stays listed until then.
    const QString returnCode = m_serverView->errorCallbackList()->add(
        VMXBindings::bind(this, &IconViewer::onDeleteAnswer, m_serverConnectionHandlerID, key), true, this);
    // The list of names ends with a null pointer, and file must stay alive until the call returns
    // because the array points into it.
    const char* files[] = {file.constData(), nullptr};
    const unsigned int error =
        vmxclient_requestDeleteFile(m_serverConnectionHandlerID, 0, "", files, returnCode.toUtf8().constData());
    if (error != 0) log(LogLevel_ERROR, QStringLiteral("Failed to delete remote icon file: %1").arg(error));
}

void IconViewer::onDeleteAnswer(const ECBData& answer, uint64 scHandlerID, const QString& key) {
    if (scHandlerID != m_serverConnectionHandlerID || answer.error != 0) return;
    // Searched anew by key: a reload since the request has deleted the old items, so a kept
    // pointer could dangle. If the icon is not listed now, the list is fetched again.
    QListWidgetItem* item = findRemoteItem(key);
    if (item == nullptr) {
        log(LogLevel_WARNING, QStringLiteral("Failed to find item after deleting icon"));
        requestRemoteIcons();
        return;
    }
    // Read before the next line deletes the item. takeItem hands the item over to the caller,
    // hence the delete.
    const QString path = item->data(IconPathRole).toString();
    delete remoteIconsListWidget->takeItem(remoteIconsListWidget->row(item));
    // Only the server's own cached icons: ids 1-999 name the icon pack.
    const QString cache = serverCachePath(m_serverConnectionHandlerID, RemoteIconsManager::iconFolderName());
    if (!cache.isEmpty() && QFileInfo(path).path() == QFileInfo(cache).filePath() && !QFile::remove(path))
        log(LogLevel_WARNING, QStringLiteral("Failed to remove local icon from cache"));
}

void IconViewer::on_iconUploadButton_clicked() {
    QString folder =
        SettingsDatabase::instance()->getValue(QStringLiteral("Misc"), QStringLiteral("LastIconDir"), QString()).toString();
    if (!checkDirectory(folder, true, false)) log(LogLevel_WARNING, QStringLiteral("Failed to find last icon path"));
    // The viewer can be gone when the dialog returns, so self is checked before any member is
    // used.
    QPointer<IconViewer> self(this);
    const QStringList files = IconViewerPrompts::current().getOpenFileNames(
        this, tr("Select one or more images to upload"), folder, imageFileFilter());
    if (self.isNull() || files.isEmpty()) return;
    SettingsDatabase::instance()->setValue(QStringLiteral("Misc"), QStringLiteral("LastIconDir"),
                                           QFileInfo(files.first()).absolutePath());
    // A new choice replaces names still waiting; uploads already under way are kept in
    // m_pendingUploads.
    m_uploadQueue = files;
    processUploadQueue();
}

// Checks and sends waiting files until MaxParallelTransfers are under way. uploadEnded calls it
// again when a transfer ends, so the queue is worked off in steps.
void IconViewer::processUploadQueue() {
    if (!m_serverView || m_serverView->permissionsManager() == nullptr) return;
    SvPermissionsManager* permissions = m_serverView->permissionsManager();
    while (!m_uploadQueue.isEmpty() && m_pendingUploads.size() < RemoteIconsManager::MaxParallelTransfers) {
        const QString chosen = m_uploadQueue.takeFirst();
        // Judged by its header: a large picture is never decoded here.
        QImageReader reader(chosen);
        const QSize size = reader.size();
        if (!reader.canRead() || !size.isValid()) {
            log(LogLevel_INFO, QStringLiteral("Invalid pixmap selected"));
            IconViewerPrompts::current().warning(this, tr("Error"), tr("Invalid image selected.\nFailed to upload icon."));
            return;
        }
        if (size.width() > kMaxIconWidth || size.height() > kMaxIconHeight) {
            log(LogLevel_INFO, QStringLiteral("Too large pixmap selected"));
            IconViewerPrompts::current().warning(
                this, tr("Error"),
                tr("Selected icon is too large.\nThe maximum size is %1x%2 pixels.").arg(kMaxIconWidth).arg(kMaxIconHeight));
            return;
        }
        // At most 16x16 by its header, the picture is decoded now to find a file whose header is
        // good but whose data is damaged.
        if (reader.read().isNull()) {
            log(LogLevel_INFO, QStringLiteral("Invalid pixmap selected"));
            IconViewerPrompts::current().warning(this, tr("Error"), tr("Invalid image selected.\nFailed to upload icon."));
            return;
        }
        bool known = false;
        const int limit = permissions->getNeededPermission(QStringLiteral("i_max_icon_filesize"), &known);
        log(LogLevel_INFO, QStringLiteral("Icon file size check: %1 %2").arg(known ? 1 : 0).arg(limit));
        const qint64 fileSize = QFileInfo(chosen).size();
        // The limit counts if it is known and not -1, which stands for no limit. With a limit of
        // 8192 a file of 8192 bytes passes and one of 8193 is refused; the message then says 8 kB,
        // as 8192 / 1000 is cut to a whole number.
        if (known && limit != -1 && fileSize > limit) {
            log(LogLevel_INFO, QStringLiteral("Icon file too large: %1 > %2").arg(fileSize).arg(limit));
            IconViewerPrompts::current().warning(
                this, tr("Error"),
                tr("Selected icon file is too large.\nThe maximum allowed file size is %1 kB.").arg(limit / 1000));
            return;
        }
        quint32 crc = 0;
        QFile source(chosen);
        if (source.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = source.readAll();
            // The inner call returns zlib's start value. The checksum of the file's bytes becomes
            // the icon's id, so equal files get equal names; it is cut to 32 bits because zlib's
            // type can be wider.
            crc = static_cast<quint32>(
                ::crc32(::crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.constData()), bytes.size()));
        } else {
            log(LogLevel_ERROR, QStringLiteral("Failed to open icon image"));
        }
        // The leading slash serves twice: as the root of the remote name and as the separator
        // after the temporary folder. A checksum of 1234 gives /icon_1234.
        const QString serverName = QStringLiteral("/icon_") + QString::number(crc);
        // A folder of its own, made with a unique name and only for this
        // user: a fixed file name in the shared temporary folder could be
        // made first by another local user, who would then choose (or read)
        // what is uploaded as this icon.
        auto folder = std::make_shared<QTemporaryDir>();
        if (!folder->isValid()) {
            log(LogLevel_ERROR, QStringLiteral("Failed to find system temp path when uploading icon"));
            return;
        }
        // The transfer call gets a folder and one file name, so the picture must lie in that
        // folder under the name it will have on the server.
        const QString temporary = folder->path() + serverName;
        if (!QFile::copy(chosen, temporary)) {
            log(LogLevel_WARNING, QStringLiteral("Failed to remove temp icon file"));
            continue;
        }
        anyID transferID = 0;
        const unsigned int error =
            vmxclient_sendFile(m_serverConnectionHandlerID, 0, "", serverName.toUtf8().constData(), 1, 0,
                               folder->path().toUtf8().constData(), &transferID, nullptr);
        if (error != 0) {
            log(LogLevel_ERROR, QStringLiteral("Error uploading icon: %1").arg(error));
            return;
        }
        // Keeps the folder for as long as the transfer reads from it: QTemporaryDir deletes its
        // directory when the last pointer goes. Both maps share the transfer id and must be filled
        // and emptied together.
        m_pendingUploads.insert(transferID, folder);
        m_pendingUploadFiles.insert(transferID, temporary);
    }
}

void IconViewer::onTransferCompleted(anyID transferID) {
    // The main window reports other transfers as well; ids not started here are ignored.
    if (!m_pendingUploads.contains(transferID)) return;
    // The local pointer keeps the temporary folder until the copy into the cache is made; it is
    // deleted when this method returns.
    const std::shared_ptr<QTemporaryDir> folder = m_pendingUploads.take(transferID);
    const QString temporary = m_pendingUploadFiles.take(transferID);
    const QString cache = serverCachePath(m_serverConnectionHandlerID, RemoteIconsManager::iconFolderName());
    if (!cache.isEmpty()) {
        const QString cacheFile = cache + QLatin1Char('/') + QFileInfo(temporary).fileName();
        // QFile::copy does not overwrite, so an older file of the same name has to go first.
        if (QFileInfo::exists(cacheFile) && !QFile::remove(cacheFile)) {
            log(LogLevel_WARNING, QStringLiteral("Failed to remove existing icon in cache"));
            return;
        }
        if (QFile::copy(temporary, cacheFile)) addRemoteIcon(cacheFile);
    }
    // Called after the entry has left the maps, so that its slot counts as free.
    uploadEnded();
}

void IconViewer::onTransferFailed(anyID transferID) {
    if (!m_pendingUploads.contains(transferID)) return;
    // Dropping the entry also deletes the temporary folder with the copy in it.
    m_pendingUploads.remove(transferID);
    m_pendingUploadFiles.remove(transferID);
    uploadEnded();
}

// Starts waiting files once a slot is free. Callers must have removed the ended transfer from
// m_pendingUploads first.
void IconViewer::uploadEnded() {
    if (!m_uploadQueue.isEmpty() && m_pendingUploads.size() < RemoteIconsManager::MaxParallelTransfers)
        processUploadQueue();
}

// Handles keys pressed in the remote list. Returning true keeps a handled key from the list
// itself; everything else goes on to QDialog.
bool IconViewer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == remoteIconsListWidget && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Delete) {
            on_iconDeleteButton_clicked();
            return true;
        }
        // The modifiers must be exactly Ctrl, so Ctrl+Shift+W does not close. Closing this way
        // counts as a cancel if no icon was chosen.
        if (key->key() == Qt::Key_Escape ||
            (key->key() == Qt::Key_W && key->modifiers() == Qt::ControlModifier)) {
            close();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
