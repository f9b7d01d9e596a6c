/*
 * Fetches, caches, uploads and deletes the avatars of one server tab's clients. A request looks
 * for a file with the announced MD5 and otherwise starts a download, whose completion checks the
 * digest and announces the result. An upload sends a private temporary copy, and its completion
 * fills the cache and sets the own avatar flag. Transfer ids tie the library's later events to the
 * download and upload tables. A static table of managers lets one tab see another's downloads and
 * warn all of them before a file is replaced. Connection wraps the tab and the library.
 */
#include "toolwindows/avatarmanager.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <vmxclient/vmxclient.h>
#include <vmxclient/vmxclient_errors.h>
#include <vmxclient/vmxclient_filetransfer.h>
#include <vmxclient/vmxclient_properties.h>

#include "bridge/errorcallbacklist.h"
#include "foundation/filehelpers.h"
#include "foundation/iconmanager.h"
#include "foundation/seams.h"
#include "foundation/settings/settingsdatabase.h"
#include "foundation/uilog.h"
#include "pluginsupport.h"
#include "pluginsupport_lock.h"
#include "serverview/serverview.h"
#include "tree/treeitem.h"
#include "tree/treemodel.h"

namespace {

// Status codes of the library's transfer events and answers.
constexpr unsigned int kOk = 0x0000;
constexpr unsigned int kOkNothingSent = 0x0003;
constexpr unsigned int kFileIoError = 0x0804;
constexpr unsigned int kInvalidFilePath = 0x0806;
constexpr unsigned int kInvalidFileSize = 0x0809;
constexpr unsigned int kTransferReset = 0x0816;
constexpr unsigned int kDatabaseEmptyResult = 0x0501;
constexpr unsigned int kConvertError = 0x0604;

// A halt of a transfer the server had not started yet is done at once and
// answered 3, one of the library's "ok" codes.
bool haltSucceeded(unsigned int error) { return error == kOk || error == kOkNothingSent; }
// The channel-tree item type of a client.
constexpr short kClientItemType = 2;
// Names on the server (channel 0, no password).
const char kUploadName[] = "/avatar";
// The leading slash serves twice: it makes the name on the server and also joins the name to the
// cache folder, which is why no separator is added there.
const QString kAvatarPrefix = QStringLiteral("/avatar_");
const QString kTempCopyName = QStringLiteral("avatar");
const QString kScaledPrefix = QStringLiteral("scaled_");
// Bytes hashed per read: large files are not held in memory at once.
constexpr qint64 kHashChunk = 1 << 20;

// Takes over a string the library allocated: copies it, then frees it, so the pointer must not be
// used afterwards. Null gives an empty text.
QString takeText(char* text) {
    const QString out = QString::fromUtf8(text != nullptr ? text : "");
    if (text != nullptr) vmxclient_freeMemory(text);
    return out;
}

}  // namespace

// Keyed by the handler id a manager had when it registered. The pointers are not owned; the
// destructor takes them out.
QHash<uint64, AvatarManager*> AvatarManager::s_instances;
const QString AvatarManager::s_avatarFolder = QStringLiteral("clients");

// ---------------------------------------------------------------- Connection

uint64 AvatarManager::Connection::handlerID() const { return m_view != nullptr ? m_view->getServerConnectionHandlerID() : 0; }

anyID AvatarManager::Connection::ownClientID() const { return m_view != nullptr ? m_view->getClientID() : 0; }

QString AvatarManager::Connection::serverUniqueIdentifier() const {
    return m_view != nullptr ? m_view->getServerUniqueIdentifier() : QString();
}

ErrorCallbackList* AvatarManager::Connection::callbacks() const {
    return m_view != nullptr ? m_view->errorCallbackList() : nullptr;
}

// 0 stands for a client that is not in the tree, or for no tree at all. removeAvatarFromServer
// then skips the search for a running upload and goes straight to the deletion.
anyID AvatarManager::Connection::clientIDByUniqueIdentifier(const QString& uid) const {
    if (m_view == nullptr || m_view->treeModel() == nullptr) return 0;
    const TreeItem* item = m_view->treeModel()->getClientItemByUniqueID(uid);
    return item != nullptr ? static_cast<anyID>(item->getID()) : 0;
}

QWidget* AvatarManager::Connection::dialogParent() const { return m_view != nullptr ? m_view->window() : nullptr; }

// On failure the value is left as it was. Callers that ignore the error start with an empty text
// and so read a failed query as an empty flag.
unsigned int AvatarManager::Connection::clientString(anyID clientID, int property, QString* value) const {
    char* text = nullptr;
    const unsigned int error = vmxclient_getClientVariableAsString(handlerID(), clientID, property, &text);
    if (error != ERROR_ok) return error;
    *value = takeText(text);
    return ERROR_ok;
}

unsigned int AvatarManager::Connection::avatarFileNameFromUid(const QByteArray& uid, QString* name) const {
    char* text = nullptr;
    const unsigned int error = vmxclient_uniqueIdentifierToFileName(uid.constData(), &text);
    if (error != ERROR_ok) return error;
    *name = takeText(text);
    return ERROR_ok;
}

QString AvatarManager::Connection::cacheFolder() const { return serverCachePath(handlerID(), s_avatarFolder); }

unsigned int AvatarManager::Connection::requestFile(const QByteArray& name, const QByteArray& folder,
                                                    anyID* transferID) {
    return vmxclient_requestFile(handlerID(), 0, "", name.constData(), 1, 0, folder.constData(), transferID, nullptr);
}

unsigned int AvatarManager::Connection::sendFile(const QByteArray& name, const QByteArray& folder,
                                                 anyID* transferID) {
    return vmxclient_sendFile(handlerID(), 0, "", name.constData(), 1, 0, folder.constData(), transferID, nullptr);
}

unsigned int AvatarManager::Connection::haltTransfer(anyID transferID, bool deleteUnfinished,
                                                     const QByteArray& returnCode) {
    // Without a callback list the code is empty, and the library is then given null instead of an
    // empty string.
    return vmxclient_haltTransfer(handlerID(), transferID, deleteUnfinished ? 1 : 0,
                                  returnCode.isEmpty() ? nullptr : returnCode.constData());
}

unsigned int AvatarManager::Connection::requestDeleteFile(const QByteArray& name, const QByteArray& returnCode) {
    // The library takes a list of names that ends with a null pointer.
    const char* names[] = {name.constData(), nullptr};
    return vmxclient_requestDeleteFile(handlerID(), 0, "", names,
                                       returnCode.isEmpty() ? nullptr : returnCode.constData());
}

unsigned int AvatarManager::Connection::transferFileSize(anyID transferID, quint64* size) const {
    uint64 value = 0;
    const unsigned int error = vmxclient_getTransferFileSize(transferID, &value);
    *size = value;
    return error;
}

unsigned int AvatarManager::Connection::transferFilePath(anyID transferID, QString* path) const {
    char* text = nullptr;
    const unsigned int error = vmxclient_getTransferFilePath(transferID, &text);
    if (error != ERROR_ok) return error;
    *path = takeText(text);
    return ERROR_ok;
}

unsigned int AvatarManager::Connection::transferFileName(anyID transferID, QString* name) const {
    char* text = nullptr;
    const unsigned int error = vmxclient_getTransferFileName(transferID, &text);
    if (error != ERROR_ok) return error;
    *name = takeText(text);
    return ERROR_ok;
}

unsigned int AvatarManager::Connection::setSelfString(int property, const QByteArray& value) {
    return vmxclient_setClientSelfVariableAsString(handlerID(), property, value.constData());
}

unsigned int AvatarManager::Connection::flushSelfUpdates() { return vmxclient_flushClientSelfUpdates(handlerID(), nullptr); }

QString AvatarManager::Connection::errorMessage(unsigned int error) const {
    char* text = nullptr;
    // Falls back to the bare number, so that a log line built from this still says which error it
    // was.
    if (vmxclient_getErrorMessage(error, &text) != ERROR_ok) return QString::number(error);
    return takeText(text);
}

// The path may be null: deleteAvatar passes null for an avatar that is gone, while
// completeDownload passes a pointer to the entry's path, valid only during the call.
void AvatarManager::Connection::avatarUpdated(anyID clientID, const QString* path) {
    if (g_pluginSupport != nullptr) g_pluginSupport->avatarUpdated(handlerID(), clientID, path);
}

void AvatarManager::Connection::singleShot(int ms, QObject* context, std::function<void()> shot) {
    // Qt drops the shot when the context object is destroyed first, so a callback that captured
    // the manager does not run after its end.
    QTimer::singleShot(ms, context, std::move(shot));
}

// ---------------------------------------------------------------- manager

AvatarManager::AvatarManager(ServerView* view, std::shared_ptr<Connection> connection)
    : QObject(view), m_connection(connection ? std::move(connection) : std::make_shared<Connection>(view)) {
    init();
}

// Takes any parent instead of a view. A null connection is replaced by a default one, so the
// manager can use m_connection without a check.
AvatarManager::AvatarManager(QObject* parent, std::shared_ptr<Connection> connection)
    : QObject(parent), m_connection(connection ? std::move(connection) : std::make_shared<Connection>()) {
    init();
}

void AvatarManager::init() {
    m_registeredID = m_connection->handlerID();
    // A later manager with the same id takes over the entry.
    s_instances.insert(m_registeredID, this);
}

AvatarManager::~AvatarManager() {
    // The tab's handler id may have been replaced meanwhile: drop whatever
    // entry points at this manager.
    for (auto it = s_instances.begin(); it != s_instances.end();) {
        // Compared by value, not by key: if another manager has taken over the entry, it stays in
        // place.
        if (it.value() == this)
            it = s_instances.erase(it);
        else
            ++it;
    }
}

AvatarManager* AvatarManager::instance(uint64 scHandlerID) { return s_instances.value(scHandlerID, nullptr); }

QString AvatarManager::defaultImage(const char* name) const {
    return IconManager::defaultIconFolder() + QString::fromLatin1(name);
}

// Gives an empty path when the client has no usable file name or there is no cache folder. Callers
// must test for that before they touch the disk, as deleteAvatar and completeUpload do.
QString AvatarManager::cachedFile(anyID clientID) const {
    const QString name = avatarFileName(clientID);
    if (name.isEmpty()) return {};
    const QString folder = m_connection->cacheFolder();
    if (folder.isEmpty()) return {};
    return folder + kAvatarPrefix + name;
}

// Always answers at once with what can be shown now: the cached file, a broken or loading picture,
// or nothing for a client without an avatar. The announced value is the client's avatar flag,
// which is compared with the MD5 of the file. When a download started here ends, avatarAvailable
// tells the views to ask again.
QString AvatarManager::getAvatar(anyID clientID, const QByteArray& announced) {
    if (clientID == 0 || announced.isEmpty()) return {};
    const auto it = m_cache.constFind(clientID);
    if (it != m_cache.constEnd()) {
        if (it->broken()) {
            // A failure is remembered together with the digest it was for, so repainting does not
            // download the same bad file over and over. Once the client announces another digest,
            // the entry is dropped and a new attempt starts.
            if (it->failedFor == announced) return defaultImage("100x100_broken_image.png");
            m_cache.remove(clientID);
        } else if (it->md5 == announced) {
            // The file may have vanished from the disk since it was cached; the entry is then
            // dropped and the avatar fetched again.
            if (QFileInfo::exists(it->path)) return it->path;
            m_cache.remove(clientID);
        }
    }
    switch (startRequest(clientID, QString::fromUtf8(announced))) {
    case Request::Cached:
        return m_cache.value(clientID).path;
    case Request::NoName:
        return {};
    case Request::Pending:
        break;
    }
    return defaultImage("200x200_loading_image.png");
}

// Follows the cache rules of getAvatar but answers with an error code. ERROR_ok with an empty path
// means that no file is ready yet: a first call typically gives that, and a call after
// avatarAvailable gives the path. A client without an avatar gives kDatabaseEmptyResult, a
// download known to be broken gives kFileIoError.
unsigned int AvatarManager::getAvatarPath(anyID clientID, QString& path) {
    path.clear();
    QString value;
    const unsigned int error = m_connection->clientString(clientID, client_flag_avatar, &value);
    if (error != ERROR_ok) return error;
    if (value.isEmpty()) return kDatabaseEmptyResult;
    const auto it = m_cache.constFind(clientID);
    if (it != m_cache.constEnd()) {
        if (it->broken()) {
            if (it->failedFor == value.toUtf8()) return kFileIoError;
            m_cache.remove(clientID);
        } else if (it->md5 == value.toUtf8() && QFileInfo::exists(it->path)) {
            path = it->path;
            return ERROR_ok;
        } else if (!QFileInfo::exists(it->path)) {
            // Only a vanished file drops the entry here. One that merely has an older digest stays
            // until the new file replaces it.
            m_cache.remove(clientID);
        }
    }
    switch (startRequest(clientID, value)) {
    case Request::Cached:
        path = m_cache.value(clientID).path;
        break;
    case Request::NoName:
        return kConvertError;
    case Request::Pending:
        break;
    }
    return ERROR_ok;
}

// True only when the file is already on the disk; false covers both a pending download and a
// client without a usable name.
bool AvatarManager::requestAvatar(anyID clientID, const QString& announced) {
    return startRequest(clientID, announced) == Request::Cached;
}

AvatarManager::Request AvatarManager::startRequest(anyID clientID, const QString& announced) {
    const QString serverUID = m_connection->serverUniqueIdentifier();
    for (AvatarManager* other : std::as_const(s_instances)) {
        // Other tabs on the same server are searched as well, so that one avatar is not downloaded
        // twice at the same time. A client id means something only within its server, hence the
        // comparison of the server identifiers before the ids are compared.
        if (other != this && other->m_connection->serverUniqueIdentifier() != serverUID) continue;
        for (const anyID running : std::as_const(other->m_downloads)) {
            if (running == clientID) {
                uilog::info(QStringLiteral("Request already running, aborting avatar request"));
                return Request::Pending;
            }
        }
    }
    const QString name = avatarFileName(clientID);
    if (name.isEmpty()) {
        // Without its 40 letters the name would be the own avatar's
        // "/avatar_", one file every such client would share.
        uilog::error(QStringLiteral("No avatar file name for client %1, not showing its avatar").arg(clientID));
        return Request::NoName;
    }
    const QString folder = m_connection->cacheFolder();
    if (folder.isEmpty()) {
        uilog::error(QStringLiteral("No avatar cache folder, not showing avatars"));
        return Request::NoName;
    }
    const QString remote = kAvatarPrefix + name;
    const QString file = folder + remote;
    // Listeners have to let go of the old picture before a download writes over it. The broadcast
    // comes before the check below, so it also goes out when the file turns out to be current.
    broadcastAvatarAboutToBeDeleted(file);
    // A file left from an earlier download is used again if its digest is the announced one. The
    // digest is lower-case hex text, and the comparison is exact.
    if (QFileInfo::exists(file) && QString::fromLatin1(fileMd5(file)) == announced) {
        m_cache.insert(clientID, CachedAvatar{file, announced.toUtf8(), {}});
        return Request::Cached;
    }
    // Stored before the request, because completeDownload compares the received file with this
    // value and, if they differ, remembers it as the digest that failed.
    m_expectedMd5.insert(clientID, announced.toLatin1());
    anyID transferID = 0;
    const unsigned int error = m_connection->requestFile(remote.toUtf8(), folder.toUtf8(), &transferID);
    // Only a request with a transfer id enters the table. After an error nothing marks the client
    // as loading, so the next call for its avatar tries again.
    if (error != ERROR_ok || transferID == 0)
        uilog::error(QStringLiteral("Error requesting avatar: %1").arg(error));
    else
        m_downloads.insert(transferID, clientID);
    return Request::Pending;
}

// An empty result means there is no usable name: startRequest then refuses the request and
// cachedFile gives no path. Both steps have to work, reading the client's unique identifier and
// turning it into a file name.
QString AvatarManager::avatarFileName(anyID clientID) const {
    QString uid;
    if (m_connection->clientString(clientID, client_unique_identifier, &uid) != ERROR_ok) {
        uilog::error(QStringLiteral("Error querying client uid"));
        return {};
    }
    QString name;
    if (m_connection->avatarFileNameFromUid(uid.toUtf8(), &name) != ERROR_ok) {
        uilog::error(QStringLiteral("Error getting filename from uid"));
        return {};
    }
    // Only the library's 40 letters may become part of a path.
    if (name.size() != 40) return {};
    // The letters a to p exclude slashes and dots, so the name cannot lead out of the cache
    // folder.
    for (const QChar c : name)
        if (c < QLatin1Char('a') || c > QLatin1Char('p')) return {};
    return name;
}

// Returns the digest as 32 lower-case hex digits, or nothing when the file does not exist or
// cannot be opened. An existing file of zero bytes still has a digest, so an empty result always
// means there was no file to read.
QByteArray AvatarManager::fileMd5(const QString& path) {
    QFile file(path);
    if (!file.exists()) return {};
    if (!file.open(QIODevice::ReadOnly)) {
        uilog::error(QStringLiteral("Failed to open avatar image"));
        return {};
    }
    QCryptographicHash hash(QCryptographicHash::Md5);
    while (!file.atEnd()) {
        const QByteArray chunk = file.read(kHashChunk);
        // A read error also gives an empty chunk, possibly without reaching the end of the file;
        // without the break the loop could run forever.
        if (chunk.isEmpty()) break;
        hash.addData(chunk);
    }
    file.close();
    return hash.result().toHex();
}

void AvatarManager::emitAvatarAvailable(anyID clientID) {
    emit avatarAvailable(m_connection->handlerID(), clientID, kClientItemType);
}

bool AvatarManager::isDownloading(anyID clientID) const {
    for (const anyID c : m_downloads)
        if (c == clientID) return true;
    return false;
}

bool AvatarManager::isBroken(anyID clientID) const {
    // A client without an entry is not broken, merely not loaded yet.
    const auto it = m_cache.constFind(clientID);
    return it != m_cache.constEnd() && it->broken();
}

QString AvatarManager::uploadFolder(anyID transferID) const {
    // Empty when the id is no running upload; the path is good only as long as the upload's entry
    // exists.
    const auto it = m_uploads.constFind(transferID);
    if (it == m_uploads.constEnd() || !it->folder) return {};
    return it->folder->path();
}

// The path is worked out first, since it needs the client's identifier. Plugins, chats and views
// are told before the file goes, so nothing is asked to show a picture that has just been removed.
// For the own client the avatar flag is emptied too, which tells the server that there is no
// avatar any more.
void AvatarManager::deleteAvatar(anyID clientID) {
    m_connection->avatarUpdated(clientID, nullptr);
    const QString file = cachedFile(clientID);
    if (!file.isEmpty()) broadcastAvatarAboutToBeDeleted(file);
    m_cache.remove(clientID);
    emitAvatarAvailable(clientID);
    if (clientID == m_connection->ownClientID()) setOwnAvatarFlag(QByteArray());
    if (!file.isEmpty()) QFile::remove(file);
}

// Transfers in progress are not halted here, but their ids are forgotten, so onTransferCompleted
// ignores their later events. Clearing the uploads drops their hold on the temporary folders. A
// re-request shot that is still due finds an empty queue and returns.
void AvatarManager::clear() {
    m_cache.clear();
    m_uploads.clear();
    m_downloads.clear();
    m_expectedMd5.clear();
    m_reRequestQueue.clear();
}

// The result tells whether the transfer was one of this manager's downloads, not whether a new
// attempt follows.
bool AvatarManager::onAvatarDownloadFailed(anyID transferID, unsigned int status) {
    const auto it = m_downloads.find(transferID);
    if (it == m_downloads.end()) return false;
    // Other failures leave the entry in the table; it is onTransferFailed that takes it out.
    if (status != kTransferReset && status != kInvalidFileSize) return true;
    const anyID clientID = it.value();
    // Has to go before the new request, since startRequest would otherwise find the client still
    // loading and do nothing.
    m_downloads.erase(it);
    uilog::info(QStringLiteral("Clients avatar has been changed while loading. Error %1").arg(status));
    QString value;
    m_connection->clientString(clientID, client_flag_avatar, &value);
    if (!value.isEmpty()) {
        // Each failure adds one client and one shot, and each shot takes one client from the
        // front. Two failures in a row are therefore retried in the order they came.
        m_reRequestQueue.append(clientID);
        m_connection->singleShot(kReRequestDelayMs, this, [this] { onReRequestAvatar(); });
    }
    return true;
}

void AvatarManager::onReRequestAvatar() {
    if (m_reRequestQueue.isEmpty()) return;
    const anyID clientID = m_reRequestQueue.takeFirst();
    QString value;
    // Read again after the wait, so that the request is made for the newest digest and not for the
    // one that failed.
    m_connection->clientString(clientID, client_flag_avatar, &value);
    // The avatar was removed within the wait: asked for with the empty
    // flag, the client's old avatar file was fetched again (the server no
    // longer has it, so the transfer fails and logs an error) against a
    // digest that no file matches.
    if (value.isEmpty()) return;
    // If the right file is already in the cache, no transfer will complete and announce it, so the
    // signal is sent here.
    if (requestAvatar(clientID, value)) emitAvatarAvailable(clientID);
}

void AvatarManager::broadcastAvatarAboutToBeDeleted(const QString& path) {
    // Every manager belongs to one tab, so every manager is asked. Found
    // through the tabs' current handler ids, a tab whose handler id changed
    // since its manager registered was missed, and its chat kept showing the
    // old picture of a file about to be replaced.
    const QList<AvatarManager*> managers = s_instances.values();
    // The list is a copy, so a slot that registers another manager does not disturb the loop.
    for (AvatarManager* manager : managers) emit manager->avatarAboutToBeDeleted(path);
}

void AvatarManager::onTransferCompleted(anyID transferID) {
    // Ids found in neither table belong to transfers that are not avatars of this manager, and are
    // ignored.
    if (m_downloads.contains(transferID))
        completeDownload(transferID);
    else if (m_uploads.contains(transferID))
        completeUpload(transferID);
}

void AvatarManager::onTransferFailed(anyID transferID) {
    m_uploads.remove(transferID);  // its private folder goes with it
    m_downloads.remove(transferID);
}

void AvatarManager::completeDownload(anyID transferID) {
    // The entry is taken out before anything can fail. If one of the queries below returns early,
    // no cache entry is made and the next call for the avatar starts a new download.
    const anyID clientID = m_downloads.take(transferID);
    quint64 size = 0;
    unsigned int error = m_connection->transferFileSize(transferID, &size);
    if (error != ERROR_ok) {
        uilog::error(QStringLiteral("Error querying avatar transfer file size: %1").arg(error));
        return;
    }
    CachedAvatar entry;
    // Starts out as a failed entry for the expected digest; only a file whose digest matches
    // replaces it. An empty file or a mismatch thus ends up remembered as broken without further
    // steps.
    entry.failedFor = m_expectedMd5.value(clientID);
    if (size == 0) {
        uilog::info(QStringLiteral("Received empty avatar, skipping"));
    } else {
        QString folder;
        QString name;
        error = m_connection->transferFilePath(transferID, &folder);
        if (error != ERROR_ok) {
            uilog::error(QStringLiteral("Avatar transfer complete - Error getting file path: %1").arg(error));
            return;
        }
        error = m_connection->transferFileName(transferID, &name);
        if (error != ERROR_ok) {
            uilog::error(QStringLiteral("Avatar transfer complete - Error getting file name: %1").arg(error));
            return;
        }
        const QString file = folder + QLatin1Char('/') + name;
        const QByteArray digest = fileMd5(file);
        const QByteArray expected = m_expectedMd5.value(clientID);
        // The test for an empty digest is needed as well: with no expected value stored, an
        // unreadable file would give two empty texts, which are equal.
        if (digest != expected || digest.isEmpty()) {
            uilog::warning(QStringLiteral("Error, avatar md5 does not match. Cannot display image.") +
                           QString::fromLatin1(expected) + QStringLiteral(" <-> ") + QString::fromLatin1(digest));
        } else {
            entry = CachedAvatar{file, digest, {}};
        }
    }
    m_cache.insert(clientID, entry);
    m_expectedMd5.remove(clientID);
    // Sent for broken avatars too, so that views replace the loading picture with the broken one.
    emitAvatarAvailable(clientID);
    const QString path = entry.path;
    m_connection->avatarUpdated(clientID, &path);
}

// ---------------------------------------------------------------- upload

void AvatarManager::warn(const QString& text) const {
    PromptSeam::Message message;
    message.icon = PromptSeam::Warning;
    message.title = tr("Error");
    message.text = text;
    foundationseams::prompts().showMessage(m_connection->dialogParent(), message);
}

// Runs in order: choose a file, shrink it if needed, check its size, halt an upload still running
// for the client, then upload. Nothing is returned: what the user can put right is shown by warn,
// other failures are only logged. The size limit applies only when sizeKnown is set and
// maxFileSize is not -1.
void AvatarManager::uploadAvatar(anyID ownClientID, int maxFileSize, bool sizeKnown) {
    SettingsDatabase* settings = SettingsDatabase::instance();
    QString folder = settings->getValue(QStringLiteral("Misc"), QStringLiteral("LastAvatarDir"), QString()).toString();
    if (!checkDirectory(folder, true, false)) uilog::warning(QStringLiteral("Failed to find last avatar path"));
    // The file dialog runs its own loop: the tab, and this manager with it,
    // may be closed meanwhile (the program quits), and the upload would
    // then start on a freed manager.
    const QPointer<AvatarManager> self(this);
    QString file = foundationseams::prompts().openFileName(nullptr, tr("Select Avatar"), folder, imageFileFilter());
    if (self.isNull() || file.isEmpty()) return;
    const QFileInfo chosen(file);
    // Remembered as soon as a file is chosen, even if the image is refused further down.
    settings->setValue(QStringLiteral("Misc"), QStringLiteral("LastAvatarDir"), chosen.absolutePath());
    if (!QDir(QDir::tempPath()).exists()) {
        uilog::error(QStringLiteral("Failed to find system temp path when uploading avatar"));
        return;
    }
    // A folder of our own (mode 0700) for the copies: names fixed in the
    // shared temporary folder could be planted by another user.
    auto privateFolder = std::make_shared<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/vmx-avatar-XXXXXX"));
    if (!privateFolder->isValid()) {
        uilog::error(QStringLiteral("Failed to create a temporary folder for the avatar upload"));
        return;
    }
    QImageReader reader(file);
    // The content decides, not the suffix: a GIF whose name ends in png is still recognised as a
    // GIF by the check below.
    reader.setDecideFormatFromContent(true);
    const QByteArray format = reader.format();
    const QImage image = reader.read();
    if (image.isNull()) {
        uilog::info(QStringLiteral("Invalid avatar image selected"));
        warn(tr("Invalid image selected.\nFailed to set avatar."));
        return;
    }
    if (image.width() > kMaxAvatarSide || image.height() > kMaxAvatarSide) {
        // A QImage holds a single frame, so a scaled copy would lose the animation. A GIF that is
        // too large is therefore refused instead of shrunk.
        if (format == "gif") {
            uilog::info(QStringLiteral("Animated avatar is too large: %1x%2 > max %3x%4")
                            .arg(image.width())
                            .arg(image.height())
                            .arg(kMaxAvatarSide)
                            .arg(kMaxAvatarSide));
            warn(tr("Selected animated avatar is too large.\nThe maximum allowed size is %1x%2.")
                     .arg(kMaxAvatarSide)
                     .arg(kMaxAvatarSide));
            return;
        }
        // The longer side is brought to the limit and the other follows. An image twice as wide as
        // the limit and exactly as high comes out at the limit in width and half of it in height.
        const QImage scaled =
            image.scaled(kMaxAvatarSide, kMaxAvatarSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        const QString scaledFile = privateFolder->path() + QLatin1Char('/') + kScaledPrefix + chosen.fileName();
        // The copy keeps the format its name's suffix names; a name without
        // a writable suffix would otherwise end the upload unseen.
        if (!scaled.save(scaledFile) && !scaled.save(scaledFile, "PNG")) {
            uilog::error(QStringLiteral("Failed to save scaled avatar copy"));
            return;
        }
        file = scaledFile;
    }
    uilog::info(QStringLiteral("Avatar file size check: %1 %2").arg(sizeKnown ? 1 : 0).arg(maxFileSize));
    // Measured after the scaling, so a large picture may pass once its smaller copy does.
    const qint64 size = QFileInfo(file).size();
    if (sizeKnown && maxFileSize != -1 && size > static_cast<qint64>(maxFileSize)) {
        uilog::info(QStringLiteral("Avatar file too large: %1 > %2").arg(size).arg(maxFileSize));
        // The division drops the remainder: a limit of 200500 bytes is shown as 200 kB.
        warn(tr("Selected avatar file is too large.\nThe maximum allowed file size is %1 kB.").arg(maxFileSize / 1000));
        return;
    }
    // Uploads all use the same name on the server, so the running one has to be stopped before the
    // next begins.
    const anyID running = runningUploadOfClient(ownClientID);
    if (running != 0) {
        ErrorCallbackList* callbacks = m_connection->callbacks();
        QByteArray code;
        if (callbacks != nullptr) {
            // The callback holds the private folder, which may contain the scaled copy, so the
            // file still exists when the answer to the halt arrives.
            const auto answer = [this, file, ownClientID, running, privateFolder](const ECBData& data) {
                onHaltedBeforeReupload(data, file, ownClientID, running, privateFolder);
            };
            code = callbacks->add(answer, true, this).toUtf8();
        }
        const unsigned int error = m_connection->haltTransfer(running, true, code);
        // Three outcomes: with 0 the server's answer starts the new upload later, with 3 that
        // answer is played back right here, and with anything else the error is logged and the new
        // upload is given up.
        if (!haltSucceeded(error)) uilog::error(QStringLiteral("Error halting avatar upload: %1").arg(error));
        else if (error == kOkNothingSent) answerHaltAtOnce(code);
        return;
    }
    uploadFile(file, ownClientID, privateFolder);
}

// Takes a share of the folder that uploadAvatar made, or creates one if given null. The digest is
// taken from the file to be sent and later becomes the avatar flag, by which other clients check
// what they download.
void AvatarManager::uploadFile(const QString& file, anyID clientID, std::shared_ptr<QTemporaryDir> folder) {
    const QByteArray digest = fileMd5(file);
    if (!folder) {
        folder = std::make_shared<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/vmx-avatar-XXXXXX"));
        if (!folder->isValid()) {
            uilog::warning(QStringLiteral("Failed to create local avatar copy"));
            return;
        }
    }
    // The library is given only the folder and the name "/avatar", so the copy has to be called
    // "avatar" whatever the chosen file was called.
    const QString tempFile = folder->path() + QLatin1Char('/') + kTempCopyName;
    // No read-only bit to lift first: here a file's removal rests on its
    // folder's rights, and the folder is our own.
    if (QFileInfo::exists(tempFile) && !QFile::remove(tempFile)) {
        uilog::warning(QStringLiteral("Failed to remove temp avatar copy"));
        return;
    }
    // QFile::copy does not overwrite, which is why an older copy is removed first.
    if (!QFile::copy(file, tempFile)) {
        uilog::warning(QStringLiteral("Failed to create local avatar copy"));
        return;
    }
    anyID transferID = 0;
    const unsigned int error = m_connection->sendFile(QByteArray(kUploadName), folder->path().toUtf8(), &transferID);
    if (error != ERROR_ok) {
        uilog::error(QStringLiteral("Error uploading avatar: ") + m_connection->errorMessage(error));
        return;
    }
    // The table now shares the folder, so the copy stays on the disk while the transfer reads it.
    // The folder is deleted when its last holder lets go.
    m_uploads.insert(transferID, AvatarUpload{clientID, tempFile, digest, std::move(folder)});
}

anyID AvatarManager::runningUploadOfClient(anyID clientID) const {
    // The table is keyed by transfer, so the client has to be searched for; 0 means that it has no
    // upload running.
    for (auto it = m_uploads.constBegin(); it != m_uploads.constEnd(); ++it)
        if (it->clientId == clientID) return it.key();
    return 0;
}

// The new picture becomes the cached file first, and only then is the flag set that announces it,
// so a view reacting to the flag finds the file in place. If the cached copy cannot be replaced,
// the flag is emptied instead. When there is no cache name at all, the flag is still set, since
// the server has the avatar.
void AvatarManager::completeUpload(anyID transferID) {
    const AvatarUpload upload = m_uploads.take(transferID);
    const QString cached = cachedFile(upload.clientId);
    if (cached.isEmpty()) {
        // The upload itself went through; there is just no cache copy.
        uilog::error(QStringLiteral("Avatar uploaded: no cache file name for the own client"));
        setOwnAvatarFlag(upload.md5);
        return;
    }
    broadcastAvatarAboutToBeDeleted(cached);
    // As for the temporary copy: a read-only cached file is removed all the
    // same, its folder being writable.
    if (QFileInfo::exists(cached) && !QFile::remove(cached)) {
        uilog::warning(QStringLiteral("Failed to remove cached avatar copy"));
        setOwnAvatarFlag(QByteArray());
        return;
    }
    if (QFile::copy(upload.tempFile, cached)) {
        // The cache entry is made only if the flag was set, so that it matches what this client
        // announces.
        if (setOwnAvatarFlag(upload.md5)) m_cache.insert(upload.clientId, CachedAvatar{cached, upload.md5, {}});
    } else {
        uilog::error(QStringLiteral("Avatar uploaded: Failed to copy temp file to cache"));
        setOwnAvatarFlag(QByteArray());
    }
    // `upload` holds the last reference to the private folder: it goes here.
}

// Works in two steps: the value is first set in the library, then flushed to the server. For the
// flush, 3 counts as success just like 0. A false result tells completeUpload not to record the
// avatar as cached.
bool AvatarManager::setOwnAvatarFlag(const QByteArray& value) {
    if (m_connection->setSelfString(client_flag_avatar, value) != ERROR_ok) {
        uilog::error(QStringLiteral("Failed to set client avatar flag"));
        return false;
    }
    const unsigned int flushed = m_connection->flushSelfUpdates();
    if (flushed != kOk && flushed != kOkNothingSent) {
        uilog::error(QStringLiteral("Failed to flush client avatar flag"));
        return false;
    }
    return true;
}

void AvatarManager::deleteAvatarOnServer(anyID clientID) {
    QString uid;
    if (m_connection->clientString(clientID, client_unique_identifier, &uid) != ERROR_ok) uid.clear();
    removeAvatarFromServer(clientID, uid);
}

void AvatarManager::deleteAvatarOnServerByUid(const QString& uid) {
    // A client that is not in the tree gives id 0 here; its file can still be deleted, because the
    // name is made from the identifier.
    removeAvatarFromServer(m_connection->clientIDByUniqueIdentifier(uid), uid);
}

void AvatarManager::removeAvatarFromServer(anyID clientID, const QString& uid) {
    // An upload still running could finish after the deletion and bring the avatar back. It is
    // therefore halted first, and the deletion waits for the answer to the halt.
    const anyID running = clientID != 0 ? runningUploadOfClient(clientID) : 0;
    if (running == 0) {
        deleteRemoteAvatarFile(clientID, uid);
        return;
    }
    ErrorCallbackList* callbacks = m_connection->callbacks();
    QByteArray code;
    if (callbacks != nullptr) {
        const auto answer = [this, clientID, uid, running](const ECBData& data) {
            onHaltedBeforeDelete(data, clientID, uid, running);
        };
        code = callbacks->add(answer, true, this).toUtf8();
    }
    const unsigned int error = m_connection->haltTransfer(running, false, code);
    if (!haltSucceeded(error)) uilog::error(QStringLiteral("Error halting avatar upload: %1").arg(error));
    else if (error == kOkNothingSent) answerHaltAtOnce(code);
}

void AvatarManager::answerHaltAtOnce(const QByteArray& code) {
    // The server had not started the upload: the library stopped it itself
    // and sent nothing, so no answer will ever come for the code. Waiting
    // for the server's confirmation (as the upload's description has it)
    // would leave the next upload or the deletion undone for good; the
    // halt is as good as confirmed, and running the entry's success path
    // now also takes it off the list, which has no other way out.
    ErrorCallbackList* callbacks = m_connection->callbacks();
    if (callbacks == nullptr || code.isEmpty()) return;
    QString message;
    // Passed on as ERROR_ok and not as the 3 that the halt returned, because both halt callbacks
    // treat any other value as a failure and would stop there.
    callbacks->handleServerError(QString::fromUtf8(code), message, ERROR_ok, nullptr);
}

void AvatarManager::deleteRemoteAvatarFile(anyID clientID, const QString& uid) {
    // The own avatar is addressed by the bare prefix "/avatar_"; for another client the identifier
    // is appended.
    const QString name = clientID == m_connection->ownClientID() ? kAvatarPrefix : kAvatarPrefix + uid;
    ErrorCallbackList* callbacks = m_connection->callbacks();
    QByteArray code;
    if (callbacks != nullptr) {
        code = callbacks->add([this](const ECBData& data) { onDeleteAnswer(data); }, false, this).toUtf8();
    }
    const unsigned int error = m_connection->requestDeleteFile(name.toUtf8(), code);
    if (error != ERROR_ok) uilog::error(QStringLiteral("Error deleting remote avatar file: %1").arg(error));
}

void AvatarManager::onDeleteAnswer(const ECBData& data) {
    // Only these two codes get the clearer text; other answers keep the message they came with.
    if (data.error == kInvalidFilePath || data.error == kFileIoError)
        data.errorMessage = tr("Failed to delete avatar on server.");
}

void AvatarManager::onHaltedBeforeDelete(const ECBData& data, anyID clientID, const QString& uid,
                                         anyID transferID) {
    // If the halt failed, the upload goes on: its entry stays in the table and nothing is deleted.
    if (data.error != ERROR_ok) {
        uilog::error(QStringLiteral("Error halt avatar before delete: ") + m_connection->errorMessage(data.error));
        return;
    }
    uilog::info(QStringLiteral("Uploading avatar halted before deletion."));
    // Taken out by the id that was halted, which also lets go of that upload's temporary folder.
    m_uploads.remove(transferID);
    data.errorMessage.clear();
    deleteRemoteAvatarFile(clientID, uid);
}

// Goes on with the upload that had to wait. The file may lie in the given folder, so the folder is
// handed on to uploadFile, which keeps it with the new transfer. After a failed halt the old
// upload stays registered and the new one is dropped.
void AvatarManager::onHaltedBeforeReupload(const ECBData& data, const QString& file, anyID clientID,
                                           anyID transferID, std::shared_ptr<QTemporaryDir> folder) {
    if (data.error != ERROR_ok) {
        uilog::error(QStringLiteral("Error halt avatar before reupload: ") + m_connection->errorMessage(data.error));
        return;
    }
    uilog::info(QStringLiteral("Uploading avatar halted before reupload. "));
    // Releases only the old upload's folder; the new one is held by the parameter.
    m_uploads.remove(transferID);
    data.errorMessage.clear();
    uploadFile(file, clientID, std::move(folder));
}
