#include "foundation/remoteimagefetcher.h"

#include "foundation/channelpasswordcache.h"
#include "foundation/uilog.h"

#include "common/filetransfer/pathconfinement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <vmxclient/vmxclient.h>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

// Broken invariants name this file as the program's layout places it,
// whatever folder the source sits in here.
namespace {
constexpr char kAssertionSource[] = "client/clientui/UI_qt/tools/remoteimagefetcher";
}  // namespace

RemoteImageFetcher* RemoteImageFetcher::m_instance = nullptr;

namespace {
const char* const kUserAgent = "Vocamesh3-ImageFetcher-1.0";
const QString kTemporaryFolder = QStringLiteral("temp/");
// Item kind of the info frame's channel page.
constexpr short kChannelItemKind = 1;

// The fetcher's lines carry no channel word: they are the image cache's,
// not the interface's in general.
void fetcherLog(int level, const QString& text) { uilog::write(level, text, QString()); }

bool isConfinedRelative(const QString& relative) {
    return checkConfinedFolderPart(relative.toUtf8().toStdString()) == 0;
}
}  // namespace

void RemoteImageFetcher::createInstance(QObject* transferEvents) {
    if (m_instance)
        uilog::assertionAt(QStringLiteral("!m_instance"), kAssertionSource, __LINE__);
    m_instance = new RemoteImageFetcher(transferEvents);
}

void RemoteImageFetcher::destroyInstance() {
    if (!m_instance)
        uilog::assertionAt(QStringLiteral("m_instance"), kAssertionSource, __LINE__);
    delete m_instance;
    m_instance = nullptr;
}

RemoteImageFetcher::RemoteImageFetcher(QObject* transferEvents) : QObject(nullptr) {
    // Banners stored on a server arrive as the main window's transfer ends.
    if (transferEvents) {
        connect(transferEvents, SIGNAL(transferCompleted(anyID)), this, SLOT(onBannerTransferCompleted(anyID)));
        connect(transferEvents, SIGNAL(transferFailed(anyID, bool&)), this, SLOT(onBannerTransferFailed(anyID)));
    }
    // Banners the web server asked not to cache last one program run.
    const QString temporary = cacheRoot() + kTemporaryFolder;
    if (QFileInfo(temporary).isDir()) {
        cleanupDirectory(temporary);
        QDir().rmdir(temporary);
    }
}

void RemoteImageFetcher::cleanupDirectory(const QString& path) {
    if (!path.contains(QLatin1String("cache")) || !path.contains(QLatin1String("remote"))) {
        // Only the image cache is ever emptied here: going on after the
        // line would delete every file below a folder that is not the cache.
        uilog::assertionAt(QStringLiteral("path.contains(\"cache\") && path.contains(\"remote\")"), kAssertionSource, __LINE__);
        return;
    }
    QDir folder(path);
    for (const QString& name : folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Unsorted)) {
        cleanupDirectory(folder.filePath(name));
        folder.rmdir(name);
    }
    // Links are removed as files, never followed.
    for (const QString& name : folder.entryList(QDir::Files | QDir::System, QDir::Unsorted)) folder.remove(name);
}

RemoteImageFetcher::~RemoteImageFetcher() {
    for (RequestedImage* request : std::as_const(m_requests)) {
        if (request->file)
            request->file->close();
        delete request->file;
        delete request;
    }
}

QString RemoteImageFetcher::localPathForUrl(const QUrl& url) {
    const QString hostAndPath = url.host() + url.path();
    const int slash = hostAndPath.lastIndexOf(QLatin1Char('/'));
    QString folder = slash < 0 ? QStringLiteral(".") : hostAndPath.left(slash);
    folder.replace(QLatin1Char(':'), QLatin1Char('_'));
    QString name = slash < 0 ? hostAndPath : hostAndPath.mid(slash + 1);
    if (url.hasQuery()) {
        const QByteArray query = "?" + url.query(QUrl::FullyEncoded).toUtf8();
        name += QString::fromLatin1(query.toPercentEncoding());
    }
    // The address is the server's text: its folders and name must stay
    // below the cache folder.
    const QString relative = folder + QLatin1Char('/') + name;
    if (name.isEmpty() || name == QLatin1String("..") || !isConfinedRelative(relative))
        return QString();
    return QDir::fromNativeSeparators(cacheRoot() + relative);
}

bool RemoteImageFetcher::removeCachedFile(const QString& path) {
    const QString root = QDir::cleanPath(cacheRoot());
    const QString file = QDir::fromNativeSeparators(path);
    if (!file.startsWith(root + QLatin1Char('/')))
        return false;
    const QString relative = file.mid(root.size() + 1);
    if (relative.isEmpty() || !isConfinedRelative(relative))
        return false;
    QFile::remove(file);
    // Empty folders go, up to the cache folder but not the cache folder.
    QString folder = QFileInfo(file).path();
    while (folder.startsWith(root + QLatin1Char('/')) && folder != root) {
        if (!QDir().rmdir(folder))
            break;
        folder = QFileInfo(folder).path();
    }
    return true;
}

bool RemoteImageFetcher::loadsAsImage(const QString& path) { return !QImage(path).isNull(); }

void RemoteImageFetcher::createPlaceholder(const QString& path) {
    QFile placeholder(path);
    if (placeholder.open(QIODevice::WriteOnly | QIODevice::Truncate))
        placeholder.close();
}

QString RemoteImageFetcher::requestImage(const QUrl& url, quint64 handlerId, quint64 channelId, int type) {
    if (url.isEmpty())
        return QString();
    if (!url.isValid()) {
        fetcherLog(LogLevel_INFO, QStringLiteral("Invalid URL: ") + url.toString());
        return QString();
    }
    // Only web addresses: the network access would also read local files
    // and other schemes a server could name.
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        fetcherLog(LogLevel_INFO, QStringLiteral("Refused remote image of scheme \"%1\"").arg(url.scheme()));
        return QString();
    }
    const QString localPath = localPathForUrl(url);
    if (localPath.isEmpty()) {
        fetcherLog(LogLevel_INFO, QStringLiteral("Refused remote image address outside the cache: ") + url.toString());
        return QString();
    }
    if (auto it = m_pending.find(localPath); it != m_pending.end()) {
        it->insert({handlerId, channelId});
        return QString();
    }
    if (QFileInfo::exists(localPath)) {
        if (loadsAsImage(localPath))
            return localPath;
        if (type != BANNER && type != HOSTER_BUTTON)
            return QString();
        QFile::remove(localPath);
    }
    const QString targetDir = QFileInfo(localPath).path();
    if (!QDir().mkpath(targetDir)) {
        fetcherLog(LogLevel_INFO, QStringLiteral("Failed to create remote image targetDir: ") + targetDir);
        return QString();
    }
    auto* file = new QFile(localPath);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        delete file;
        return QString();
    }
    m_pending.insert(localPath, QSet<Waiter>());

    auto* manager = new QNetworkAccessManager(this);
    connect(manager, &QNetworkAccessManager::finished, this, &RemoteImageFetcher::onDownloadFinished);
    QNetworkRequest request(url);
    request.setRawHeader("User-Agent", kUserAgent);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // A redirect is answered like any other reply: its body is checked.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(m_transferTimeoutMs);
    QNetworkReply* reply = manager->get(request);

    auto* record = new RequestedImage;
    record->serverConnectionHandlerID = handlerId;
    record->channelID = channelId;
    record->file = file;
    record->type = type;
    record->manager = manager;
    m_requests.insert(reply, record);
    connect(reply, &QNetworkReply::readyRead, this, &RemoteImageFetcher::onDownloadReadyRead);
    return QString();
}

QString RemoteImageFetcher::requestVmxImage(const QString& link, quint64 handlerId, int type) {
    if (link.isEmpty()) return QString();
    VmxImageLink parsed;
    switch (parseVmxImageLink(link, &parsed)) {
    case LinkOk:
        break;
    case LinkNoMatch:
        fetcherLog(LogLevel_WARNING, QStringLiteral("Regexp failed to match trying to extract vmximage data"));
        return QString();
    case LinkBadPart:
        fetcherLog(LogLevel_WARNING, QStringLiteral("requestVmxImage failed to extract argumens"));
        return QString();
    default:
        return QString();
    }
    if (parsed.password.isEmpty())
        parsed.password = ChannelPasswordCache::forServer(handlerId)->password(parsed.channelID);
    const QString localPath = localPathForVmxImage(parsed);
    if (localPath.isEmpty()) {
        fetcherLog(LogLevel_INFO, QStringLiteral("Refused server image link outside the cache: ") + link);
        return QString();
    }
    if (auto it = m_pending.find(localPath); it != m_pending.end()) {
        it->insert({handlerId, 0});
        return QString();
    }
    if (QFileInfo::exists(localPath)) {
        if (loadsAsImage(localPath)) return localPath;
        if (type != BANNER && type != HOSTER_BUTTON) return QString();
        QFile::remove(localPath);
    }
    const QString targetDir = QFileInfo(localPath).path();
    if (!QDir().mkpath(targetDir)) {
        fetcherLog(LogLevel_INFO, QStringLiteral("Failed to create remote image targetDir: ") + targetDir);
        return QString();
    }
    m_pending.insert(localPath, QSet<Waiter>());
    anyID transferID = 0;
    const unsigned int error = vmxclient_requestFile(
        handlerId, parsed.channelID, parsed.password.toUtf8().constData(), remoteFileOf(parsed).toUtf8().constData(),
        1, 0, targetDir.toUtf8().constData(), &transferID, nullptr);
    if (error != 0 || transferID == 0) {
        fetcherLog(LogLevel_ERROR, QStringLiteral("Error requesting vmximage banner file: %1").arg(error));
        m_pending.remove(localPath);
        return QString();
    }
    m_bannerTransfers.insert(transferID, handlerId);
    return QString();
}

QString RemoteImageFetcher::transferKey(anyID transferID) {
    char* name = nullptr;
    if (vmxclient_getTransferFileName(transferID, &name) != 0) {
        if (name) vmxclient_freeMemory(name);
        fetcherLog(LogLevel_WARNING, QStringLiteral("Error getting transfer filename"));
        return QString();
    }
    const QString fileName = QString::fromUtf8(name ? name : "");
    vmxclient_freeMemory(name);
    char* path = nullptr;
    if (vmxclient_getTransferFilePath(transferID, &path) != 0) {
        if (path) vmxclient_freeMemory(path);
        fetcherLog(LogLevel_WARNING, QStringLiteral("Error getting transfer filenpath"));
        return QString();
    }
    const QString folder = QString::fromUtf8(path ? path : "");
    vmxclient_freeMemory(path);
    // The same spelling as the pending key.
    return QDir::cleanPath(QDir::fromNativeSeparators(folder + QLatin1Char('/') + fileName));
}

void RemoteImageFetcher::onBannerTransferCompleted(anyID transferID) {
    const auto it = m_bannerTransfers.find(transferID);
    if (it == m_bannerTransfers.end()) return;
    const QString key = transferKey(transferID);
    if (key.isEmpty()) return;
    QSet<quint64> connections{it.value()};
    for (const Waiter& waiter : m_pending.take(key)) connections.insert(waiter.first);
    // A file that is no image is announced to nobody; the next request
    // deletes it and asks again. Its transfer id is forgotten all the same:
    // the library hands the id out again, and kept here it would take a
    // later transfer of another kind (an icon, a file) for this banner.
    m_bannerTransfers.erase(it);
    if (!loadsAsImage(key)) return;
    for (quint64 handlerId : std::as_const(connections)) emit bannerAvailable(handlerId, key, false);
}

void RemoteImageFetcher::onBannerTransferFailed(anyID transferID) {
    if (!m_bannerTransfers.contains(transferID)) return;
    m_bannerTransfers.remove(transferID);
    const QString key = transferKey(transferID);
    if (key.isEmpty()) return;
    m_pending.remove(key);
    fetcherLog(LogLevel_INFO, QStringLiteral("Failed to download image: ") + key);
}

void RemoteImageFetcher::onDownloadReadyRead() {
    auto* reply = qobject_cast<QNetworkReply*>(sender());
    if (!reply) {
        uilog::assertionAt(QStringLiteral("reply"), kAssertionSource, __LINE__);
        return;
    }
    RequestedImage* record = m_requests.value(reply, nullptr);
    if (record)
        storeReceived(reply, record);
}

void RemoteImageFetcher::storeReceived(QNetworkReply* reply, RequestedImage* record) {
    if (record->tooLarge)
        return;
    const QByteArray data = reply->readAll();
    if (record->received + data.size() > kMaximumDownloadBytes) {
        record->tooLarge = true;
        reply->abort();
        return;
    }
    record->received += data.size();
    record->file->write(data);
}

QString RemoteImageFetcher::moveToTemporary(const QString& path) {
    const QString marker = QStringLiteral("/") + QLatin1String(kCacheFolder);
    const int at = path.indexOf(marker);
    if (at < 0)
        return QString();
    QString temporary = path;
    temporary.insert(at + marker.size(), kTemporaryFolder);
    QFile::remove(temporary);
    if (!QDir().mkpath(QFileInfo(temporary).path()) || !QFile::rename(path, temporary))
        return QString();
    // Folders the move left empty go, up to the cache folder.
    const QString root = QDir::cleanPath(cacheRoot());
    QString folder = QFileInfo(path).path();
    while (folder.startsWith(root + QLatin1Char('/')) && folder != root) {
        if (!QDir().rmdir(folder))
            break;
        folder = QFileInfo(folder).path();
    }
    return temporary;
}

void RemoteImageFetcher::onDownloadFinished(QNetworkReply* reply) {
    RequestedImage* record = m_requests.take(reply);
    if (!record) {
        reply->deleteLater();
        return;
    }
    // Bytes the reply still holds belong to the file before it is judged
    // and announced.
    storeReceived(reply, record);
    QString localPath = record->file->fileName();
    record->file->close();
    reply->close();

    const QSet<Waiter> waiters = m_pending.take(localPath);
    QSet<quint64> connections{record->serverConnectionHandlerID};
    for (const Waiter& waiter : waiters)
        connections.insert(waiter.first);

    auto release = [&]() {
        reply->deleteLater();
        record->file->deleteLater();
        record->manager->deleteLater();
        delete record;
    };

    if (record->tooLarge) {
        fetcherLog(LogLevel_INFO, QStringLiteral("Failed to download remote image: larger than %1 bytes").arg(kMaximumDownloadBytes));
        QFile::remove(localPath);
        if (record->type == CHANNEL_IMAGE)
            createPlaceholder(localPath);
        release();
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        fetcherLog(LogLevel_INFO, QStringLiteral("Failed to download remote image: %1 %2")
                        .arg(reply->errorString(), QString::number(int(reply->error()))));
        QFile::remove(localPath);
        if (record->type == CHANNEL_IMAGE)
            createPlaceholder(localPath);
        release();
        return;
    }
    if (!loadsAsImage(localPath)) {
        fetcherLog(LogLevel_INFO, QStringLiteral("No banner, refusing to display"));
        QFile::remove(localPath);
        createPlaceholder(localPath);
        release();
        return;
    }

    bool temporary = false;
    if (record->type == BANNER && reply->rawHeader("Cache-Control") == "no-cache") {
        temporary = true;
        const QString moved = moveToTemporary(localPath);
        if (moved.isEmpty()) {
            QFile::remove(localPath);
            release();
            return;
        }
        localPath = moved;
    }

    if (record->type == CHANNEL_IMAGE) {
        announceChannelImage(record, waiters);
        release();
        return;
    }
    for (quint64 handlerId : std::as_const(connections)) {
        switch (record->type) {
        case BANNER:
            if (record->channelID)
                uilog::assertionAt(QStringLiteral("!request->channelID"), kAssertionSource, __LINE__);
            emit bannerAvailable(handlerId, localPath, temporary);
            break;
        case HOSTER_BUTTON:
            emit hosterButtonGfxAvailable(handlerId, localPath);
            break;
        default:
            break;
        }
    }
    release();
}

void RemoteImageFetcher::announceChannelImage(const RequestedImage* record, const QSet<Waiter>& waiters) {
    if (!record->channelID)
        uilog::assertionAt(QStringLiteral("request->channelID"), kAssertionSource, __LINE__);
    // Each channel page that asked is told once: the same image can stand
    // in the descriptions of two channels of one server. A request without
    // a channel has no page to show it again.
    QSet<Waiter> told{{record->serverConnectionHandlerID, record->channelID}};
    told.unite(waiters);
    for (const Waiter& waiter : std::as_const(told)) {
        if (waiter.second != 0)
            emit imageAvailable(waiter.first, waiter.second, kChannelItemKind);
    }
}
