// Folder downloads (a walk over the server's folders, one listing at a
// time) and downloads from file links.
#include "uifiletransfer.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include <limits>

#include <vmxclient/vmxclient.h>
#include <vmxclient/vmxclient_errors.h>
#include <vmxclient/vmxclient_filetransfer.h>

#include "bridge/ecbdata.h"
#include "bridge/errorcallbacklist.h"
#include "common/filetransfer/pathconfinement.h"
#include "filebrowserprompts.h"
#include "filebrowsersupport.h"
#include "filelinks.h"
#include "foundation/channelpasswordcache.h"
#include "foundation/filehelpers.h"
#include "foundation/settings/settingsdatabase.h"
#include "foundation/uilog.h"
#include "serverview/pendinglistreturncodes.h"
#include "serverview/serverview.h"
#include "shell/seams/serverviewmanager.h"
#include "transferthread.h"
#include "transferthreadmanager.h"

// Broken invariants name this file as the program's layout places it,
// whatever folder the source sits in here.
namespace {
constexpr char kAssertionSource[] = "client/clientui/UI_qt/tools/uifiletransfer";
}  // namespace

namespace {

const QString kChannel = QStringLiteral("UIFiletransfer");
constexpr int kErrorMessageKind = 18;

void log(int level, const QString& text) { uilog::write(level, text, kChannel); }

UIFileTransferManager::FileListRequester& requester() {
    static UIFileTransferManager::FileListRequester f;
    return f;
}
UIFileTransferManager::CurrentViewLookup& currentLookup() {
    static UIFileTransferManager::CurrentViewLookup f;
    return f;
}

// The connection's tab registers the answer and the library sends the
// request with the channel's remembered password.
unsigned int requestThroughTab(uint64 scHandlerID, uint64 channelID, const QString& folder,
                               std::function<void(const ECBData&)> answer, QObject* owner) {
    ServerView* view = UIFileTransferManager::serverView(scHandlerID);
    if (view == nullptr || view->errorCallbackList() == nullptr) return ERROR_not_connected;
    const QString code = view->errorCallbackList()->add(std::move(answer), true, owner);
    ChannelPasswordCache* cache = ChannelPasswordCache::forServer(scHandlerID);
    const QByteArray pw = cache ? cache->password(channelID).toUtf8() : QByteArray();
    const unsigned int error = vmxclient_requestFileList(scHandlerID, channelID, pw.constData(),
                                                         folder.toUtf8().constData(), code.toUtf8().constData());
    if (error == ERROR_ok) PendingListReturnCodes::add(code);
    return error;
}

QVariant setting(const QString& key, const QVariant& fallback) {
    SettingsDatabase* db = SettingsDatabase::instance();
    return db ? db->getValue(QStringLiteral("FileTransfer"), key, fallback) : fallback;
}

// The part of a remote folder below the walk's base, without a leading
// "/"; a base of "/" keeps the whole path.
QString relativePart(const QString& folder, const QString& remoteDir) {
    QString rel = folder;
    if (remoteDir != QLatin1String("/")) {
        const qsizetype at = rel.indexOf(remoteDir);
        if (at >= 0) rel.remove(at, remoteDir.size());
    }
    while (rel.startsWith(QLatin1Char('/'))) rel.remove(0, 1);
    return rel;
}

// The local folder of a remote folder, below the walk's local folder only;
// empty when the server's names would leave it.
QString localFolderOf(const QString& localDir, const QString& remoteFolder, const QString& remoteDir) {
    const QString rel = relativePart(remoteFolder, remoteDir);
    if (rel.isEmpty()) return localDir;
    std::string joined;
    if (joinConfinedFolder(localDir.toStdString(), rel.toUtf8().toStdString(), joined) != 0) return {};
    return QString::fromStdString(joined);
}

}  // namespace

// ---------------------------------------------------------------- folder walk

void UIFileTransferManager::setFileListRequester(FileListRequester f) { requester() = std::move(f); }

uint64 UIFileTransferManager::getRecursiveDownloadChannel(uint64 scHandlerID) const {
    const auto it = m_requestedRecursiveDownloads.constFind(scHandlerID);
    return it == m_requestedRecursiveDownloads.cend() ? 0 : it->channelID;
}

void UIFileTransferManager::startRecursiveDownload(uint64 scHandlerID, uint64 channelID, const QStringList& paths,
                                                   const QString& localDir, const QString& remoteDir,
                                                   TransferThread* batch) {
    if (m_requestedRecursiveDownloads.contains(scHandlerID))
        uilog::assertionAt(QStringLiteral("!m_requestedRecursiveDownloads.contains(scHandlerID)"), kAssertionSource, __LINE__);
    if (paths.isEmpty()) {
        uilog::assertionAt(QStringLiteral("!paths.isEmpty()"), kAssertionSource, __LINE__);
        // Nothing to list: going on would list the first of no folders,
        // and a walk without a request would hold the connection for good.
        return;
    }
    RequestedDownload walk;
    walk.channelID = channelID;
    walk.localDir = localDir;
    walk.remoteDir = remoteDir;
    walk.transferThread = batch;
    walk.serial = m_nextWalkSerial++;
    for (qsizetype i = 1; i < paths.size(); ++i) walk.dirs.append({paths.at(i), 1});
    m_requestedRecursiveDownloads.insert(scHandlerID, walk);
    requestRecursiveFileList(scHandlerID, paths.first());
}

void UIFileTransferManager::requestRecursiveFileList(uint64 scHandlerID, const QString& folder) {
    auto it = m_requestedRecursiveDownloads.find(scHandlerID);
    if (it == m_requestedRecursiveDownloads.end()) return;
    const quint64 serial = it->serial;
    QPointer<UIFileTransferManager> self(this);
    auto answer = [self, scHandlerID, serial](const ECBData& data) {
        if (self) self->onRecursiveFileListAnswer(data, scHandlerID, serial);
    };
    const unsigned int error = requester() ? requester()(scHandlerID, it->channelID, folder, std::move(answer))
                                           : requestThroughTab(scHandlerID, it->channelID, folder, std::move(answer), this);
    if (error == ERROR_ok) return;
    log(LogLevel_ERROR, QStringLiteral("Error requesting recursive file list"));
    // No answer can come for a request that was not sent: the walk ends
    // here instead of blocking every later folder download of the connection.
    QString text = libraryErrorText(error);
    if (text.isEmpty()) text = QStringLiteral("error %1").arg(error);
    failRecursiveDownload(scHandlerID, text);
}

void UIFileTransferManager::failRecursiveDownload(uint64 scHandlerID, const QString& text) {
    const auto it = m_requestedRecursiveDownloads.find(scHandlerID);
    if (it == m_requestedRecursiveDownloads.end()) return;
    log(LogLevel_ERROR, QStringLiteral("Folder download failed: ") + text);
    if (TransferThread* batch = it->transferThread.data()) TransferThreadManager::instance()->setThreadError(batch, text);
    m_requestedRecursiveDownloads.erase(it);
}

void UIFileTransferManager::onRecursiveFileListEntry(uint64 scHandlerID, uint64 channelID, const QString& path,
                                                     const QString& name, int type, uint64 size, uint64,
                                                     uint64 datetime) {
    const auto it = m_requestedRecursiveDownloads.find(scHandlerID);
    if (it == m_requestedRecursiveDownloads.end()) {
        uilog::assertionAt(QStringLiteral("m_requestedRecursiveDownloads.contains(scHandlerID)"), kAssertionSource, __LINE__);
        return;
    }
    if (it->channelID != channelID) {
        uilog::assertionAt(QStringLiteral("rd && rd->channelID == channelID"), kAssertionSource, __LINE__);
        return;
    }
    if (++it->entryCount > kMaxWalkEntries) {
        failRecursiveDownload(scHandlerID, tr("The folder holds too many files to download"));
        return;
    }
    // Each name becomes one component of a local path.
    if (checkConfinedName(name.toUtf8().toStdString()) != 0) {
        log(LogLevel_WARNING, QStringLiteral("Skipping a listed entry with an unusable name in ") + path);
        return;
    }
    QString full = path + QLatin1Char('/') + name;
    full.replace(QStringLiteral("//"), QStringLiteral("/"));
    if (type == 0) {
        const int depth = it->listedDepth + 1;
        if (depth > kMaxWalkDepth) {
            failRecursiveDownload(scHandlerID, tr("The folder is nested too deeply to download"));
            return;
        }
        it->dirs.append({full, depth});
        return;
    }
    if (type != 1) uilog::assertionAt(QStringLiteral("type == 1"), kAssertionSource, __LINE__);
    it->files.insert(full, qMakePair(size, datetime));
}

void UIFileTransferManager::onRecursiveFileListFinished(uint64 scHandlerID, uint64 channelID, const QString&) {
    auto it = m_requestedRecursiveDownloads.find(scHandlerID);
    if (it == m_requestedRecursiveDownloads.end()) {
        uilog::assertionAt(QStringLiteral("m_requestedRecursiveDownloads.contains(scHandlerID)"), kAssertionSource, __LINE__);
        return;
    }
    if (it->channelID != channelID) {
        uilog::assertionAt(QStringLiteral("rd && rd->channelID == channelID"), kAssertionSource, __LINE__);
        return;
    }
    while (!it->dirs.isEmpty()) {
        const RequestedDownload::Folder next = it->dirs.takeFirst();
        const QString local = localFolderOf(it->localDir, next.path, it->remoteDir);
        if (local.isEmpty()) {
            log(LogLevel_WARNING, QStringLiteral("Skipping a folder outside the download folder: ") + next.path);
            continue;
        }
        if (!QDir(local).exists()) QDir().mkpath(local);
        it->listedDepth = next.depth;
        requestRecursiveFileList(scHandlerID, next.path);
        return;
    }
    // Every folder is listed: the files go to the batch at once.
    QList<TransferItem*> items;
    for (auto f = it->files.cbegin(); f != it->files.cend(); ++f) {
        const QString folder = QFileInfo(f.key()).path();
        const QString local = localFolderOf(it->localDir, folder, it->remoteDir);
        if (local.isEmpty()) {
            log(LogLevel_WARNING, QStringLiteral("Skipping a file outside the download folder: ") + f.key());
            continue;
        }
        auto* item = new TransferItem;
        item->source = f.key();
        item->targetFolder = local;
        item->size = f.value().first;
        item->dateTime = f.value().second;
        item->upload = false;
        items.append(item);
    }
    TransferThread* batch = it->transferThread.data();
    const QString uuid = batch ? batch->getUuid() : QString();
    const bool wasDirsEmpty = it->dirs.isEmpty();
    const QString failure = it->failure;
    m_requestedRecursiveDownloads.erase(it);
    if (!wasDirsEmpty) uilog::assertionAt(QStringLiteral("rd->dirs.isEmpty() && rd->files.isEmpty()"), kAssertionSource, __LINE__);
    if (batch == nullptr) {
        qDeleteAll(items);
        return;
    }
    if (items.isEmpty()) {
        if (!failure.isEmpty()) TransferThreadManager::instance()->setThreadError(batch, failure);
        return;
    }
    // A folder that was gone fails the batch, but only after the files of
    // the other folders have arrived. Marked failed at once, the batch took
    // the error text as its failure when its first file ended and started
    // no more of them, so the folders that were there were not downloaded
    // either.
    if (!failure.isEmpty()) batch->setErrorAfterLastFile(failure);
    TransferThreadManager::instance()->addTransferThread(scHandlerID, channelID, items, uuid);
}

void UIFileTransferManager::onRecursiveFileListAnswer(const ECBData& answer, uint64 scHandlerID, quint64 serial) {
    PendingListReturnCodes::remove(answer.returnCode);
    if (answer.error == ERROR_ok) return;
    const auto it = m_requestedRecursiveDownloads.find(scHandlerID);
    // The answer of a walk that has ended already (failed, or replaced).
    if (it == m_requestedRecursiveDownloads.end() || it->serial != serial) return;
    if (answer.error == ERROR_database_empty_result_set) {
        answer.errorMessage.clear();
    } else if (answer.error == ERROR_file_not_found) {
        // A folder removed on the server meanwhile: the batch reports it,
        // the other folders are still walked.
        if (it->failure.isEmpty()) it->failure = libraryErrorText(answer.error);
    }
    onRecursiveFileListFinished(scHandlerID, it->channelID, QString());
}

// ---------------------------------------------------------------- file links

void UIFileTransferManager::setCurrentViewLookup(CurrentViewLookup f) { currentLookup() = std::move(f); }

ServerView* UIFileTransferManager::currentServerView() {
    if (currentLookup()) return currentLookup()();
    for (QWidget* top : QApplication::topLevelWidgets()) {
        const QList<::ServerViewManager*> tabs = top->findChildren<::ServerViewManager*>();
        for (::ServerViewManager* manager : tabs)
            if (auto* view = qobject_cast<ServerView*>(manager->getCurrentServerView())) return view;
    }
    return nullptr;
}

void UIFileTransferManager::downloadUrl(const QString& link, bool openFileBrowser) {
    FileLinkFields f;
    if (!FileBrowserModel::parseFileLink(link, f)) {
        log(LogLevel_WARNING, QStringLiteral("Failed to extract mime file data"));
        return;
    }
    ServerView* view = currentServerView();
    const uint64 sc = view ? view->getServerConnectionHandlerID() : 0;
    // A link names its server: only the current tab's own links are
    // downloaded, as another server's channel and path mean nothing here.
    bool sameServer = false;
    if (view != nullptr) {
        if (!f.serverUID.isEmpty())
            sameServer = f.serverUID == view->getServerUniqueIdentifier();
        else
            sameServer = f.host.compare(view->host(), Qt::CaseInsensitive) == 0 && f.port == view->port();
    }
    if (view == nullptr || view->getConnectStatus() == 0 || sc == 0 || !sameServer) {
        emit printMessage(tr("Downloads from other servers are deactivated for now!"), sc, kErrorMessageKind);
        return;
    }
    const uint64 channelID = f.channelID;
    const QString remoteItem = f.path == QLatin1String("/") ? f.path + f.fileName : f.path + QLatin1Char('/') + f.fileName;
    // The name is the server's: it becomes one local component or nothing.
    if (checkConfinedName(f.fileName.toUtf8().toStdString()) != 0) {
        log(LogLevel_WARNING, QStringLiteral("Skipping a file link with an unusable name"));
        return;
    }
    QWidget* parent = view->window();
    // The folder questions below run the event loop, during which the tab
    // may be closed or its connection end: a download then started on the
    // connection that is gone (a batch for a dead handler, or a freed view).
    const QPointer<ServerView> asked(view);
    QString folder;
    if (!setting(QStringLiteral("AskBeforeSave"), false).toBool()) {
        folder = setting(QStringLiteral("DownloadDir"), QString()).toString();
        if (!checkDirectory(folder, true, true)) log(LogLevel_WARNING, QStringLiteral("Failed to find last download dir"));
        if (!checkDownloadDirWritable(folder, true)) return;
    } else {
        QString start = setting(QStringLiteral("LastManualDownloadDir"), QString()).toString();
        if (!checkDirectory(start, true, true))
            log(LogLevel_WARNING, QStringLiteral("Failed to find last manual download dir"));
        folder = FileBrowserPrompts::current().getExistingDirectory(parent, tr("Select download folder"), start);
        if (folder.isEmpty() || !checkDownloadDirWritable(folder, true)) return;
        if (SettingsDatabase* db = SettingsDatabase::instance())
            db->setValue(QStringLiteral("FileTransfer"), QStringLiteral("LastManualDownloadDir"), folder);
    }
    if (asked.isNull() || asked->getServerConnectionHandlerID() != sc || asked->getConnectStatus() == 0) return;
    view = asked.data();
    parent = view->window();
    const QString localFile = folder.endsWith(QLatin1Char('/')) ? folder + f.fileName : folder + QLatin1Char('/') + f.fileName;
    const QString localFolder = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    TransferThreadManager* batches = TransferThreadManager::instance();
    if (batches->isTransferActive(sc, channelID, remoteItem, localFolder, false)) {
        log(LogLevel_INFO, QStringLiteral("(downloadUrl) Skipping download, already exists: ") + localFile);
        return;
    }
    if (openFileBrowser) {
        view->refreshFileList(channelID, f.isDir ? remoteItem : f.path);
        return;
    }
    if (!f.isDir) {
        auto* item = new TransferItem;
        item->source = remoteItem;
        item->targetFolder = folder;
        item->size = f.size;
        item->dateTime = f.fileDateTime;
        if (batches->addTransferThread(sc, channelID, {item}, QString()) == nullptr)
            log(LogLevel_INFO, QStringLiteral("(downloadUrl) Skipping download, already exists"));
        return;
    }
    auto* item = new TransferItem;
    item->source = remoteItem.endsWith(QLatin1Char('/')) ? remoteItem : remoteItem + QLatin1Char('/');
    item->targetFolder = localFolder;
    TransferThread* batch = batches->addTransferThread(sc, channelID, {item}, QString());
    if (batch == nullptr) {
        log(LogLevel_INFO, QStringLiteral("(downloadUrl) Error TransferThread was not created! scHandlerID: %1 "
                                          "channelID:%2 filesCount:1")
                               .arg(sc)
                               .arg(channelID));
        return;
    }
    if (getRecursiveDownloadChannel(sc) != 0) {
        FileBrowserPrompts::current().information(parent, tr("Information"),
                                                  tr("A download with files from a folder is already running."));
        return;
    }
    startRecursiveDownload(sc, channelID, {remoteItem}, folder, QFileInfo(remoteItem).path(), batch);
}
