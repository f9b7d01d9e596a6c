// The unfinished transfers of a quit with Save, kept in "transfers.dat" by
// server, and their restore after the next login to that server.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QTimer>

#include <string>

#include "common/filetransfer/pathconfinement.h"
#include "foundation/clienthelpers.h"
#include "foundation/filehelpers.h"
#include "foundation/uilog.h"
#include "serverview/serverview.h"
#include "transferinvariants.h"
#include "transferthread.h"
#include "transferthreadmanager.h"
#include "uifiletransfer.h"
#include "widgets/widgetseams.h"

// Broken invariants name this file as the program's layout places it,
// whatever folder the source sits in here.
namespace {
constexpr char kAssertionSource[] = "client/clientui/UI_qt/transferthreadmanager";
}  // namespace

namespace {

// How long a restore waits for the listings it asked for. A server that
// never answers one must not hold the restore back for ever; downloads
// whose folder was not listed by then stay in the file for the next login.
constexpr int kListingWaitMs = 15000;

// A file that could not be read in full is moved to this name (with ".2",
// ".3", ... when it is taken) before the file is written again.
const QLatin1String kUnreadFileSuffix(".unread");

void processEvents() {
    if (QCoreApplication::instance() != nullptr) QCoreApplication::processEvents();
}

// The folder of a remote file: the source without its last "/" and name.
QString remoteFolderOf(const QString& source) {
    const int slash = int(source.lastIndexOf(QLatin1Char('/')));
    if (slash <= 0) return QStringLiteral("/");
    return source.left(slash);
}

QString remoteNameOf(const QString& source) { return source.mid(source.lastIndexOf(QLatin1Char('/')) + 1); }

// A download's local folder comes from the file: it must be an absolute
// folder without "..", and the file name from the remote path must be one
// plain name, so an entry cannot write anywhere else.
bool confinedLocalFile(const QString& targetFolder, const QString& source, QString* localFile) {
    if (!targetFolder.startsWith(QLatin1Char('/'))) return false;
    // Joined below the root, so the folder stays absolute: a relative one
    // would be taken from the working folder, where neither the partial
    // file is found (the download would start again from its first byte)
    // nor the user would look for the file.
    std::string folder;
    if (joinConfinedFolder("/", targetFolder.mid(1).toStdString(), folder) != 0) return false;
    const QString name = remoteNameOf(source);
    if (checkConfinedName(name.toStdString()) != 0) return false;
    QString joined = QString::fromStdString(folder);
    if (!joined.endsWith(QLatin1Char('/'))) joined += QLatin1Char('/');
    *localFile = joined + name;
    return true;
}

// Moves a file that could not be read in full to a name of its own, so that
// what is written next does not replace it; false when it could not be.
bool setUnreadFileAside(const QString& path, QString* keptAs) {
    QString target = path + kUnreadFileSuffix;
    for (int n = 2; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++n)
        target = path + kUnreadFileSuffix + QLatin1Char('.') + QString::number(n);
    *keptAs = target;
    return QFile::rename(path, target);
}

}  // namespace

QString TransferThreadManager::serverKeyOf(uint64 scHandlerID) {
    return fileNameToBase64(getServerVariableAsQString(scHandlerID, 0));
}

void TransferThreadManager::writeTransfersFile(const UnfinishedTransferTable& table, bool fileReadInFull) {
    const QString path = unfinishedTransfersFilePath();
    // The table holds only what could be read of the file: written over it,
    // a damaged or unreadable file lost every entry that could not be read,
    // other servers' stored transfers among them. Such a file is kept
    // beside the new one, and where it cannot be, nothing is written.
    if (!fileReadInFull && QFileInfo(path).isFile()) {
        QString keptAs;
        if (!setUnreadFileAside(path, &keptAs)) {
            uilog::write(LogLevel_ERROR,
                         QStringLiteral("The unfinished transfers file could not be read in full nor be moved to %1; "
                                        "it is left as it was and not written")
                             .arg(keptAs),
                         QString());
            return;
        }
        uilog::write(LogLevel_WARNING,
                     QStringLiteral("The unfinished transfers file could not be read in full; it is kept as %1")
                         .arg(keptAs),
                     QString());
    }
    if (!table.writeFile(path, processEvents))
        uilog::write(LogLevel_ERROR, QStringLiteral("Could not write the unfinished transfers file"), QString());
}

bool TransferThreadManager::readTransfersFile(uint64 scHandlerID, UnfinishedTransferTable& table,
                                              const QString& serverKey) {
    // The file is read and restored for the tabs of the one main window.
    transferinvariants::checkApplicationAndMainWindowAt(kAssertionSource, __LINE__);
    const QString path = unfinishedTransfersFilePath();
    if (!QFileInfo(path).isFile()) return true;
    // A file that is there but cannot be read (another user's, or made
    // unreadable) holds nothing for this run: the table stays as it was.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        uilog::write(LogLevel_WARNING, QStringLiteral("Could not open the unfinished transfers file: ") + file.errorString(),
                     QString());
        return false;
    }
    UnfinishedTransferTable read;
    const bool inFull = read.decode(file.readAll(), processEvents);
    if (!inFull)
        uilog::write(LogLevel_WARNING, QStringLiteral("The unfinished transfers file is damaged; kept what could be read"),
                     QString());
    file.close();
    table = std::move(read);
    if (!serverKey.isEmpty()) requestListings(scHandlerID, table, serverKey);
    return inFull;
}

void TransferThreadManager::requestListings(uint64 scHandlerID, const UnfinishedTransferTable& table,
                                            const QString& serverKey) {
    ServerView* view = UIFileTransferManager::serverView(scHandlerID);
    if (view == nullptr) {
        uilog::assertionAt(QStringLiteral("serverView"), kAssertionSource, __LINE__);
        return;
    }
    QHash<uint64, QStringList> requested;
    for (const UnfinishedTransferList& list : table.lists) {
        if (list.serverKey != serverKey) continue;
        for (const UnfinishedTransfer& e : list.entries) {
            if (e.upload) continue;
            const QString folder = remoteFolderOf(e.source);
            if (requested.value(e.channelID).contains(folder)) continue;
            m_waitingForListings = true;
            if (!requested.contains(e.channelID)) {
                view->fileBrowser(e.channelID, QStringLiteral("/"));
                connect(view, &ServerView::filebrowserListEntry, this, &TransferThreadManager::onFilebrowserListEntry,
                        Qt::UniqueConnection);
                connect(view, &ServerView::filebrowserListFinished, this,
                        &TransferThreadManager::onFilebrowserListEntryFinished, Qt::UniqueConnection);
            }
            requested[e.channelID].append(folder);
            m_pendingListings[scHandlerID][e.channelID].append(folder);
            view->refreshFileList(e.channelID, folder);
        }
    }
}

void TransferThreadManager::onFilebrowserListEntry(uint64 scHandlerID, uint64 channelID, const QString& path,
                                                   const QString& name, uint64 size, uint64 /*datetime*/,
                                                   int /*type*/, uint64 /*incompleteSize*/) {
    if (!m_pendingListings.value(scHandlerID).value(channelID).contains(path)) return;
    m_listedFiles[scHandlerID][channelID].append(FilebrowserListEntry{path, name, size});
}

void TransferThreadManager::onFilebrowserListEntryFinished(uint64 scHandlerID, uint64 channelID,
                                                           const QString& path) {
    auto server = m_pendingListings.find(scHandlerID);
    if (server == m_pendingListings.end()) return;
    auto channel = server->find(channelID);
    if (channel == server->end() || !channel->contains(path)) return;
    channel->removeAll(path);
    m_finishedListings[scHandlerID][channelID].append(path);
    if (channel->isEmpty()) {
        server->erase(channel);
        m_waitingForListings = false;
    }
    if (server->isEmpty()) {
        m_pendingListings.erase(server);
        // A restore answered before its listings were in runs now.
        if (m_restoresWaiting.contains(scHandlerID)) runRestore(scHandlerID, m_restoresWaiting.take(scHandlerID));
    }
}

void TransferThreadManager::saveUnfinishedTransfers(uint64 scHandlerID) {
    UnfinishedTransferTable table;
    const bool fileReadInFull = readTransfersFile(scHandlerID, table, QString());
    QList<TransferThread*> batches;
    {
        QMutexLocker lock(&m_mutex);
        batches = m_transferThreads;
    }
    for (TransferThread* batch : batches) {
        if (batch->isDone()) continue;
        if (scHandlerID != 0 && batch->scHandlerID() != scHandlerID) continue;
        batch->setAborted();
        QList<UnfinishedTransfer> entries;
        QList<TransferItem> items = batch->startedItems();
        items += batch->queuedItems();
        for (qsizetype i = 0; i < items.size(); ++i) {
            const TransferItem& item = items.at(i);
            UnfinishedTransfer e;
            e.channelID = batch->channelID();
            e.targetFolder = item.targetFolder;
            if (!e.targetFolder.endsWith(QLatin1Char('/'))) e.targetFolder += QLatin1Char('/');
            e.source = item.source;
            e.upload = item.upload;
            e.state = item.state;
            entries.append(std::move(e));
            if (i % 5000 == 0) processEvents();
        }
        table.add(fileNameToBase64(batch->getServerUID()), std::move(entries));
    }
    writeTransfersFile(table, fileReadInFull);
}

int TransferThreadManager::countUnfinishedTransfers(uint64 scHandlerID) {
    const QString key = serverKeyOf(scHandlerID);
    UnfinishedTransferTable table;
    readTransfersFile(scHandlerID, table, key);
    return table.countEntries(key);
}

void TransferThreadManager::restoreTransfers(uint64 scHandlerID, UnfinishedTransferTable& table) {
    transferinvariants::checkApplicationAndMainWindowAt(kAssertionSource, __LINE__);
    const QString key = serverKeyOf(scHandlerID);
    // The listings asked for with the count may still be on their way: a
    // restore now would drop every download whose listing is not in yet.
    // Listings are asked for only when there are none outstanding already.
    if (table.isEmpty()) {
        if (m_pendingListings.value(scHandlerID).isEmpty()) {
            readTransfersFile(scHandlerID, table, key);
        } else {
            readTransfersFile(scHandlerID, table, QString());
        }
    }
    if (table.countEntries(key) == 0 && table.listsOf(key).isEmpty()) return;
    if (!m_pendingListings.value(scHandlerID).isEmpty()) {
        m_restoresWaiting.insert(scHandlerID, table);
        QTimer::singleShot(kListingWaitMs, this, [this, scHandlerID] {
            if (!m_restoresWaiting.contains(scHandlerID)) return;
            m_pendingListings.remove(scHandlerID);
            m_waitingForListings = false;
            runRestore(scHandlerID, m_restoresWaiting.take(scHandlerID));
        });
        return;
    }
    runRestore(scHandlerID, table);
}

void TransferThreadManager::runRestore(uint64 scHandlerID, UnfinishedTransferTable table) {
    const QString key = serverKeyOf(scHandlerID);
    // Read the file again: another restore or a save may have changed it
    // while this one waited; only this server's lists are taken out.
    UnfinishedTransferTable current;
    const bool fileReadInFull = readTransfersFile(scHandlerID, current, QString());
    if (!current.listsOf(key).isEmpty()) table = current;
    const QList<UnfinishedTransferList> lists = table.takeLists(key);
    if (lists.isEmpty()) return;

    ServerView* view = UIFileTransferManager::serverView(scHandlerID);
    const QHash<uint64, QList<FilebrowserListEntry>> listed = m_listedFiles.value(scHandlerID);
    const QHash<uint64, QStringList> finished = m_finishedListings.value(scHandlerID);
    QList<uint64> downloadOrder, uploadOrder;
    QHash<uint64, QList<TransferItem*>> downloads, uploads;
    QList<UnfinishedTransfer> keep;  // downloads whose folder listing never came

    for (const UnfinishedTransferList& list : lists) {
        for (const UnfinishedTransfer& stored : list.entries) {
            QString folder = stored.targetFolder;
            if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
            const int state = qBound(0, int(stored.state), 2);
            auto* item = new TransferItem;
            item->source = stored.source;
            item->targetFolder = folder;
            item->upload = stored.upload;
            item->state = state;
            if (stored.upload) {
                const QFileInfo local(stored.source);
                // Only regular files are sent: anything else (a FIFO above
                // all) would block the library's open.
                if (!stored.source.endsWith(QLatin1Char('/')) && !local.isFile()) {
                    uilog::write(LogLevel_WARNING,
                                 QStringLiteral("Unfinished upload dropped, no regular file: %1").arg(stored.source),
                                 QString());
                    delete item;
                    continue;
                }
                item->resume = stored.state >= 2;
                item->size = stored.source.endsWith(QLatin1Char('/')) ? 0 : local.size();
                if (!uploads.contains(stored.channelID)) uploadOrder.append(stored.channelID);
                if (state > 0)
                    uploads[stored.channelID].prepend(item);
                else
                    uploads[stored.channelID].append(item);
                continue;
            }
            QString localFile;
            if (!stored.source.startsWith(QLatin1Char('/')) ||
                !confinedLocalFile(folder, stored.source, &localFile)) {
                uilog::write(LogLevel_WARNING,
                             QStringLiteral("Unfinished download dropped, invalid path: %1").arg(stored.source),
                             QString());
                delete item;
                continue;
            }
            const QString remoteFolder = remoteFolderOf(stored.source);
            const QList<FilebrowserListEntry> channelListed = listed.value(stored.channelID);
            const FilebrowserListEntry* match = nullptr;
            for (const FilebrowserListEntry& l : channelListed) {
                QString joined = l.path + QLatin1Char('/') + l.name;
                joined.replace(QStringLiteral("//"), QStringLiteral("/"));
                if (joined == stored.source) {
                    match = &l;
                    break;
                }
            }
            if (match == nullptr) {
                // Listed without the file: gone from the server. Not listed
                // at all: kept for the next login.
                if (!finished.value(stored.channelID).contains(remoteFolder)) keep.append(stored);
                delete item;
                continue;
            }
            item->targetFolder = QFileInfo(localFile).path() + QLatin1Char('/');
            // The library resumes the file under its final name; a download
            // that was to replace a file of that name left its bytes under
            // the partial name instead (the batch moves them when it starts).
            const QFileInfo whole(localFile);
            item->resume = (whole.isFile() && whole.size() > 0) || UIFileTransferManager::hasPartialData(localFile);
            if (view != nullptr && view->browserOf(stored.channelID) != nullptr) item->size = match->size;
            if (!downloads.contains(stored.channelID)) downloadOrder.append(stored.channelID);
            downloads[stored.channelID].append(item);
        }
    }
    if (!keep.isEmpty()) table.add(key, keep);
    writeTransfersFile(table, fileReadInFull);
    for (uint64 channel : downloadOrder) addTransferThread(scHandlerID, channel, downloads.value(channel), QString());
    for (uint64 channel : uploadOrder) addTransferThread(scHandlerID, channel, uploads.value(channel), QString());
    m_listedFiles.clear();
    m_finishedListings.remove(scHandlerID);
}
