#include "remoteiconsmanager.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QMetaObject>
#include <QPointer>

#include <vmxclient/vmxclient.h>

#include "foundation/clienthelpers.h"
#include "foundation/filehelpers.h"
#include "foundation/iconmanager.h"
#include "foundation/bbcodetext.h"
#include "foundation/uilog.h"
#include "serverview/seams/svpermissions.h"
#include "serverview/serverview.h"
#include "shell/mainwindow.h"
#include "shell/seams/serverviewmanager.h"

namespace {

// Server variable 0, channel property 0, client properties 1 and 32.
constexpr int kServerUniqueIdentifier = 0;
constexpr int kChannelName = 0;
constexpr int kClientNickname = 1;
constexpr int kClientDatabaseID = 32;
// The chat line kind of transfer errors.
constexpr int kErrorMessageType = 18;

void logError(const QString& text) { uilog::write(LogLevel_ERROR, text, QString()); }

ServerView* tabOf(const QString& uid) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* window = qobject_cast<MainWindow*>(widget);
        ServerViewManager* tabs = window ? window->serverViewManager() : nullptr;
        if (!tabs) continue;
        for (ServerViewBase* base : tabs->serverViews()) {
            auto* view = qobject_cast<ServerView*>(base);
            if (view && view->getServerUniqueIdentifier() == uid) return view;
        }
    }
    return nullptr;
}

ServerView* tabOf(uint64 scHandlerID) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* window = qobject_cast<MainWindow*>(widget);
        ServerViewManager* tabs = window ? window->serverViewManager() : nullptr;
        if (tabs) return qobject_cast<ServerView*>(tabs->getServerView(scHandlerID));
    }
    return nullptr;
}

// The server's file is judged by its header before
// anything decodes it (its size and pixel count bound what decoding costs),
// then padSmallIcon draws an image below 16x16 centred on a transparent
// 16x16 canvas and saves it over the file (a GIF as PNG).
bool checkAndPad(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > RemoteIconsManager::kMaximumIconBytes) return false;
    QImageReader reader(path);
    const QSize size = reader.size();
    if (!reader.canRead() || !size.isValid() || size.width() > RemoteIconsManager::kMaximumIconPixels ||
        size.height() > RemoteIconsManager::kMaximumIconPixels)
        return false;
    if (reader.read().isNull()) return false;
    padSmallIcon(path);
    return true;
}

}  // namespace

// ---- the real services ----

QString RemoteIconsServices::serverUniqueIdentifier(uint64 scHandlerID) const {
    return getServerVariableAsQString(scHandlerID, kServerUniqueIdentifier);
}

QString RemoteIconsServices::cacheFolder(uint64 scHandlerID) const {
    return serverCachePath(scHandlerID, RemoteIconsManager::iconFolderName());
}

unsigned int RemoteIconsServices::requestFile(uint64 scHandlerID, const QByteArray& remoteName,
                                              const QByteArray& folder, anyID* transferID) {
    return vmxclient_requestFile(scHandlerID, 0, "", remoteName.constData(), 1, 0, folder.constData(), transferID,
                                 nullptr);
}

uint64 RemoteIconsServices::serverTab(const QString& serverUniqueIdentifier) const {
    ServerView* view = tabOf(serverUniqueIdentifier);
    return view ? view->getServerConnectionHandlerID() : 0;
}

void RemoteIconsServices::printServerMessage(uint64 scHandlerID, const QString& html) {
    if (ServerView* view = tabOf(scHandlerID)) view->printMessageIfThisServer(html, scHandlerID, kErrorMessageType);
}

QString RemoteIconsServices::groupName(uint64 scHandlerID, uint64 groupID, bool serverGroup) const {
    ServerView* view = tabOf(scHandlerID);
    SvPermissionsManager* permissions = view ? view->permissionsManager() : nullptr;
    if (!permissions) return RemoteIconsManager::tr("Unknown");
    return serverGroup ? permissions->getServerGroupName(groupID) : permissions->getChannelGroupName(groupID);
}

QString RemoteIconsServices::channelName(uint64 scHandlerID, uint64 channelID) const {
    return getChannelVariableAsQString(scHandlerID, channelID, kChannelName);
}

QString RemoteIconsServices::clientNickname(uint64 scHandlerID, anyID clientID) const {
    return getClientVariableAsQString(scHandlerID, clientID, kClientNickname);
}

uint64 RemoteIconsServices::clientDatabaseID(uint64 scHandlerID, anyID clientID) const {
    return getClientVariableAsUInt64(scHandlerID, clientID, kClientDatabaseID);
}

// ---- the manager ----

QString RemoteIconsManager::iconFolderName() { return QStringLiteral("icons"); }

RemoteIconsManager::RemoteIconsManager() : m_services(std::make_shared<RemoteIconsServices>()) {}

RemoteIconsManager::~RemoteIconsManager() = default;

void RemoteIconsManager::setServices(std::shared_ptr<RemoteIconsServices> services) {
    m_services = services ? std::move(services) : std::make_shared<RemoteIconsServices>();
}

QString RemoteIconsManager::cachePath(uint64 scHandlerID, quint32 iconID) const {
    // Without the server's folder the path would lie at the file-system
    // root: such requests start nothing.
    if (m_services->serverUniqueIdentifier(scHandlerID).isEmpty()) return QString();
    const QString folder = m_services->cacheFolder(scHandlerID);
    if (folder.isEmpty()) return QString();
    return folder + QStringLiteral("/icon_") + QString::number(iconID);
}

QString RemoteIconsManager::getIconPath(uint64 scHandlerID, quint32 iconID, uint64 ownerID, int ownerType,
                                        uint64 groupID) {
    if (iconID == 0) return QString();
    if (iconID <= 999) return IconManager::iconPackPath + QStringLiteral("group_%1.png").arg(iconID);
    const QString path = cachePath(scHandlerID, iconID);
    if (path.isEmpty()) return QString();
    QString answer;
    startRequest({scHandlerID, iconID, ownerID, ownerType, groupID}, path, &answer);
    return answer;
}

bool RemoteIconsManager::startRequest(const QueuedIconRequest& request, const QString& path, QString* answer) {
    // A partly written file is never handed out.
    if (m_pendingPaths.contains(path)) return false;
    if (QFileInfo::exists(path)) {
        // A cached file is judged and padded at every ask and handed out at
        // once: the icon viewer may have put a new upload in its place.
        if (judgeFile(path)) *answer = path;
        return false;
    }
    PendingIconDownload record{QString(), request.iconID, path, request.ownerID, request.ownerType,
                               request.groupID, request.scHandlerID};
    if (m_pendingPaths.size() >= MaxParallelTransfers) {
        // One waiting request per icon: every paint of a missing icon asks.
        if (!m_queuedPaths.contains(path)) {
            m_queue.append(request);
            m_queuedPaths.insert(path);
        }
        return false;
    }
    // The icon viewer (an owner type with owner 0) always asks again.
    if (m_failedPaths.contains(path) && (request.ownerType == OwnerServer || request.ownerID != 0)) return false;

    const QString folder = QFileInfo(path).path();
    anyID transferID = 0;
    const unsigned int error = m_services->requestFile(
        request.scHandlerID, (QStringLiteral("/icon_") + QString::number(request.iconID)).toUtf8(), folder.toUtf8(),
        &transferID);
    if (error != 0) {
        logError(QStringLiteral("Error downloading icon: %1").arg(error));
        return false;
    }
    record.serverUniqueIdentifier = m_services->serverUniqueIdentifier(request.scHandlerID);
    m_pendingDownloads.insert(transferID, record);
    m_pendingPaths.insert(path);
    return true;
}

void RemoteIconsManager::processNextQueued() {
    // A request that starts nothing (its icon arrived, failed or is being
    // fetched for another row) lets the next one start at once. Taken one
    // per finished download only, such a request used up the turn of the
    // last download in flight, and the icons still queued behind it waited
    // for a download that never came.
    while (!m_queue.isEmpty() && m_pendingPaths.size() < MaxParallelTransfers) {
        const QueuedIconRequest request = m_queue.takeFirst();
        const QString path = cachePath(request.scHandlerID, request.iconID);
        m_queuedPaths.remove(path);
        if (path.isEmpty()) continue;
        QString ignored;
        if (startRequest(request, path, &ignored)) return;
    }
}

bool RemoteIconsManager::judgeFile(const QString& localPath) {
    if (!checkAndPad(localPath)) {
        // Not handed out: a file no image reader can take, or one too large
        // to decode for a 16-pixel row. It is fetched again only after the
        // failure is forgotten.
        QFile::remove(localPath);
        m_failedPaths.insert(localPath);
        uilog::write(LogLevel_WARNING, QStringLiteral("Refused server icon file: %1").arg(localPath), QString());
        return false;
    }
    m_failedPaths.remove(localPath);
    return true;
}

void RemoteIconsManager::onTransferCompleted(anyID transferID) {
    const auto it = m_pendingDownloads.find(transferID);
    if (it == m_pendingDownloads.end()) return;
    const PendingIconDownload record = it.value();
    m_pendingDownloads.erase(it);
    m_pendingPaths.remove(record.localPath);
    if (judgeFile(record.localPath))
        emit iconAvailable(record.serverUniqueIdentifier, record.iconID, record.ownerID, record.ownerType,
                           record.localPath);
    processNextQueued();
}

void RemoteIconsManager::onTransferFailed(anyID transferID, bool& handled) {
    const auto it = m_pendingDownloads.find(transferID);
    if (it == m_pendingDownloads.end()) return;
    handled = true;
    const PendingIconDownload record = it.value();
    m_pendingDownloads.erase(it);
    reportFailure(record, handled);
    m_pendingPaths.remove(record.localPath);
    m_failedPaths.insert(record.localPath);
    processNextQueued();
}

void RemoteIconsManager::reportFailure(const PendingIconDownload& record, bool& handled) {
    QString message;
    // The names are the server's and the line is rich text in the chat:
    // escaped, a group or nickname holding markup is shown as it is named.
    const uint64 tab = m_services->serverTab(record.serverUniqueIdentifier);
    switch (record.ownerType) {
    case OwnerChannelGroup:
        if (tab != 0)
            message = tr("The icon for channel group \"%1\" was not found.")
                          .arg(escapeHtml(m_services->groupName(tab, record.groupID, false), false));
        break;
    case OwnerServerGroup:
        if (tab != 0)
            message = tr("The icon for server group \"%1\" was not found.")
                          .arg(escapeHtml(m_services->groupName(tab, record.groupID, true), false));
        break;
    case OwnerServer:
        message = tr("The icon for the server was not found.");
        break;
    case OwnerChannel:
        if (tab != 0)
            message = tr("The icon for channel \"%1\" (%2) was not found.")
                          .arg(escapeHtml(m_services->channelName(tab, record.ownerID), false),
                               QString::number(record.ownerID));
        break;
    case OwnerClient: {
        const anyID client = static_cast<anyID>(record.ownerID & 0xffff);
        if (tab != 0)
            message = tr("The icon for client \"%1\" (%2) was not found.")
                          .arg(escapeHtml(m_services->clientNickname(tab, client), false),
                               QString::number(m_services->clientDatabaseID(tab, client)));
        break;
    }
    default:
        // The main window reports it in its own words, in the server's tab;
        // with the tab gone there is nowhere to report it, and it stays
        // handled as every failure of a closed tab is.
        if (tab != 0) handled = false;
        return;
    }
    if (tab != 0 && !message.isEmpty()) m_services->printServerMessage(tab, message);
}

void RemoteIconsManager::clearFailedDownloads(const QString& serverUniqueIdentifier) {
    const QString encoded = fileNameToBase64(serverUniqueIdentifier);
    for (auto it = m_failedPaths.begin(); it != m_failedPaths.end();)
        it = it->contains(encoded) ? m_failedPaths.erase(it) : std::next(it);
}
