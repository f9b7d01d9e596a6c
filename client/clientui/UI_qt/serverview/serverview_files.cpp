// Channel file lists and file browsers: listings requested with the
// channel's remembered password, their entries routed to the browser, a
// recursive download, other listeners and the plug-ins; dropped uploads that
// wait for their browser; the file-exists question of an upload.

#include "serverview.h"

#include <QApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QWidget>

#include "bridge/errorcallbacklist.h"
#include "bridge/vmxbindings.h"
#include "foundation/channelpasswordcache.h"
#include "foundation/uilog.h"
#include "pendinglistreturncodes.h"
#include "pluginforward.h"
#include "pluginsupport.h"
#include "seams/serverviewseams.h"
#include "serverviewsupport.h"
#include "tree/treeitem.h"
#include "tree/treemodel.h"
#include "tree/treeview.h"

namespace {
constexpr unsigned int kErrorInvalidChannelPassword = 0x030d;
constexpr unsigned int kErrorEmptyResult = 0x0501;

// Return codes of the second answer list: the browser's and the peek's own listings.
bool isSecondListCode(const QString& returnCode) { return returnCode.startsWith(QLatin1String("2:")); }

SvFileBrowser& browsers() { return *ServerViewSeams::current().fileBrowser; }
SvFileTransfer& transfers() { return *ServerViewSeams::current().fileTransfer; }
}  // namespace

QObject* ServerView::browserOf(uint64 channelID) const {
    const auto it = m_fileBrowsers.constFind(channelID);
    return it == m_fileBrowsers.cend() ? nullptr : it.value().data();
}

void ServerView::onFileList(uint64 channelID, const QString& path, const QString& name, uint64 size, uint64 datetime,
                            int type, uint64 incompletesize, const QString& returnCode) {
    m_lastFileListReturnCode = returnCode;
    if (PendingListReturnCodes::belongsToInterface(m_scHandlerID, returnCode)) {
        if (isSecondListCode(returnCode)) {
            emit filebrowserListEntry(m_scHandlerID, channelID, path, name, size, datetime, type, incompletesize);
            return;
        }
        if (channelID != 0 && transfers().recursiveDownloadChannel(m_scHandlerID) == channelID) {
            transfers().onRecursiveFileListEntry(m_scHandlerID, channelID, path, name, type, size, incompletesize, datetime);
            return;
        }
        if (channelID != 0) {
            getFileBrowser(channelID, path, true);
            if (QObject* browser = browserOf(channelID))
                browsers().addFileEntry(browser, name, path, size, datetime, type == 0, incompletesize);
        } else {
            emit fileListEntry(m_scHandlerID, 0, path, name);
        }
        emit filebrowserListEntry(m_scHandlerID, channelID, path, name, size, datetime, type, incompletesize);
    }
    forwardToPlugins<PluginExport_onFileListEvent>(m_scHandlerID, channelID, path, name, size, datetime, type,
                                                   incompletesize, returnCode);
}

void ServerView::onFileListFinished(uint64 channelID, const QString& path) {
    const QString returnCode = m_lastFileListReturnCode;
    m_lastFileListReturnCode.clear();
    if (PendingListReturnCodes::belongsToInterface(m_scHandlerID, returnCode)) {
        if (isSecondListCode(returnCode)) {
            emit filebrowserListFinished(m_scHandlerID, channelID, path);
            return;
        }
        if (channelID != 0 && transfers().recursiveDownloadChannel(m_scHandlerID) == channelID) {
            QObject* browser = browserOf(channelID);
            QWidget* window = qobject_cast<QWidget*>(browser);
            transfers().onRecursiveFileListFinished(m_scHandlerID, channelID, path,
                                                    window && window->isVisible() ? window : this);
            return;
        }
        if (channelID != 0) {
            getFileBrowser(channelID, path, true);
            if (QObject* browser = browserOf(channelID))
                browsers().onListFinished(browser, path);
            else
                svlog::error(m_scHandlerID, "FileBrowser for channel not available (list finished)");
        } else {
            emit fileListFinished(m_scHandlerID, 0, path);
        }
        emit filebrowserListFinished(m_scHandlerID, channelID, path);
    }
    forwardToPlugins<PluginExport_onFileListFinishedEvent>(m_scHandlerID, channelID, path);
}

void ServerView::refreshFileList(uint64 channelID, const QString& path) {
    const QString returnCode = m_pErrorCallbackList->add(
        VMXBindings::bind(this, &ServerView::fileListAnswer, channelID, path), true, this);
    const QString password = ChannelPasswordCache::forServer(m_scHandlerID)->password(channelID);
    const unsigned int error = vmxclient_requestFileList(m_scHandlerID, channelID, password.toUtf8().constData(),
                                                        path.toUtf8().constData(), returnCode.toUtf8().constData());
    if (error == ERROR_ok) {
        PendingListReturnCodes::add(returnCode);
        if (QObject* browser = browserOf(channelID)) browsers().changeDirectory(browser, path);
        return;
    }
    char* text = nullptr;
    if (vmxclient_getErrorMessage(error, &text) == ERROR_ok) {
        const QString message = QString::fromUtf8(text ? text : "");
        svlog::error(m_scHandlerID, QStringLiteral("Error refreshing channel file list: ") + message);
        printMessage(tr("Error refreshing file list: %1").arg(message.toHtmlEscaped()), TextMessageType_ServerError);
    }
    if (text) vmxclient_freeMemory(text);
}

void ServerView::fileListAnswer(const ECBData& data, uint64 channelID, const QString& path) {
    if (!PendingListReturnCodes::belongsToInterface(m_scHandlerID, data.returnCode)) return;
    if (data.error == kErrorInvalidChannelPassword) {
        TreeItem* channel = m_pTreeModel ? m_pTreeModel->getChannelItem(channelID) : nullptr;
        if (!channel) {
            svlog::error(m_scHandlerID, "Failed to find channel item when requesting file list");
            return;
        }
        SvPromptRequest request;
        request.key = QStringLiteral("channelPassword");
        request.kind = SvPromptRequest::TextInput;
        request.title = tr("Enter Channel Password");
        request.text = tr("Enter password for channel \"%1\"").arg(channel->getName().toHtmlEscaped());
        request.echoMode = QLineEdit::Password;
        data.errorMessage.clear();
        PendingListReturnCodes::remove(data.returnCode);
        // Not modal: one question per channel, an open one is only raised.
        const QPointer<ServerView> self(this);
        ServerViewSeams::current().prompts->askChannelPassword(
            this, request, channelID, channel->getName(), QVariant(path),
            [self](const QString& password, quint64 channelId, const QVariant& passed) {
                // Events ran while the question was open.
                if (self.isNull() || self->m_connectStatus == STATUS_DISCONNECTED || !self->m_pTreeModel ||
                    !self->m_pTreeModel->getChannelItem(channelId))
                    return;
                self->requestFileListPasswordEntered(password, channelId, passed);
            });
        return;
    }
    if (data.error == kErrorEmptyResult) {
        m_lastFileListReturnCode = data.returnCode;
        data.errorMessage.clear();
        const QString returnCode = data.returnCode;
        onFileListFinished(channelID, path);
        PendingListReturnCodes::remove(returnCode);
        return;
    }
    PendingListReturnCodes::remove(data.returnCode);
}

void ServerView::requestFileListPasswordEntered(const QString& password, uint64 channelID, const QVariant& data) {
    if (!data.canConvert<QString>()) uilog::assertion(QStringLiteral("path.canConvert<QString>()"));
    ChannelPasswordCache::forServer(m_scHandlerID)->setPassword(channelID, password);
    refreshFileList(channelID, data.toString());
}

void ServerView::onFileBrowserRequest() { onFileBrowserRequest(nullptr); }

void ServerView::onFileBrowserRequest(TreeItem* item) {
    if (!item) item = m_pContextItem ? m_pContextItem : getSelectedTreeItem();
    if (!item || item->getType() != Channel) return;
    QObject* browser = browserOf(item->getID());
    refreshFileList(item->getID(), browser ? browsers().currentPath(browser) : QStringLiteral("/"));
}

bool ServerView::showChannelFileBrowser(const QString& channelPath) {
    if (!m_pTreeModel) return false;
    QList<uint64> channels;
    m_pTreeModel->collectSubChannels(m_pTreeModel->rootItem(), channels);
    for (uint64 id : channels) {
        if (id == 0 || m_pTreeModel->getChannelPath(id) != channelPath) continue;
        if (QObject* browser = browserOf(id)) {
            browsers().raise(browser);
        } else {
            getFileBrowser(id, QStringLiteral("/"), true);
            onFileBrowserRequest(m_pTreeModel->getChannelItem(id));
        }
        return true;
    }
    return false;
}

void ServerView::fileBrowser(uint64 channelID, const QString& path) { getFileBrowser(channelID, path, false); }

void ServerView::getFileBrowser(uint64 channelID, const QString& path, bool show) {
    if (QObject* browser = browserOf(channelID)) {
        if (show && !transfers().restoredTransfersWaiting()) browsers().raise(browser);
        return;
    }
    QObject* browser = browsers().openBrowser(this, m_scHandlerID, channelID, path, show);
    if (!browser) return;
    m_fileBrowsers.insert(channelID, browser);
    connect(browser, &QObject::destroyed, this, [this, channelID]() { m_fileBrowsers.remove(channelID); });
    browsers().connectBrowser(browser, this, m_pMainWindow);
    if (m_uploadPending) performPendingUpload();
}

void ServerView::onFileBrowserClosed(uint64 channelID)
{
    if (channelID != 0) m_fileBrowsers.remove(channelID);
}

void ServerView::onUploadFinished(uint64 scHandlerID, uint64 channelID, anyID transferID, const QString& fileName,
                                  const QString& remotePath) {
    if (scHandlerID != m_scHandlerID) return;
    QObject* browser = browserOf(channelID);
    if (!browser) return;
    // Every trailing slash goes, not only the last: the browser lists its
    // folders without one, and an upload filed under "/a/" (from "/a//")
    // would sit under a folder no listing ever shows.
    QString folder = remotePath;
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/'))) folder.chop(1);
    if (folder.isEmpty()) folder = QStringLiteral("/");
    uint64 size = 0;
    if (vmxclient_getTransferFileSize(transferID, &size) != ERROR_ok) size = 0;
    const uint64 now = static_cast<uint64>(QDateTime::currentSecsSinceEpoch());
    // An upload that replaced or continued a listed file gives that row its
    // new size and time, so the window does not go on showing the old file.
    browsers().showUploadedFile(browser, fileName, folder, size, now);
    browsers().onListFinished(browser, folder);
}

void ServerView::uploadToChannel(const QStringList& files, TreeItem* channel) {
    if (!channel || channel->getType() != Channel) return;
    if (QObject* browser = browserOf(channel->getID())) {
        browsers().doUpload(browser, files);
        return;
    }
    m_uploadPending = true;
    m_pendingUploadFiles = files;
    m_pendingUploadTarget = channel->getID();
    getFileBrowser(channel->getID(), QStringLiteral("/"), false);
    // Consumed before returning whatever happened.
    m_uploadPending = false;
    m_pendingUploadFiles.clear();
    m_pendingUploadTarget = 0;
}

void ServerView::performPendingUpload() {
    if (!m_uploadPending) return;
    if (QObject* browser = browserOf(m_pendingUploadTarget)) {
        browsers().doUpload(browser, m_pendingUploadFiles);
    } else {
        TreeItem* channel = m_pTreeModel ? m_pTreeModel->getChannelItem(m_pendingUploadTarget) : nullptr;
        const QString name = channel ? channel->getName() : QString();
        svlog::error(m_scHandlerID, QStringLiteral("Error retrieving filebrowser: ") + name);
        // The chat line is HTML and the name is the server's text: unescaped,
        // a name holding markup would be rendered as markup.
        printMessage(tr("Error retrieving filebrowser: %1").arg(name.toHtmlEscaped()), TextMessageType_ServerError);
    }
    m_uploadPending = false;
    m_pendingUploadFiles.clear();
    m_pendingUploadTarget = 0;
}

void ServerView::onFileTransferFileExists(anyID transferID, quint64 size, uint64 scHandlerID) {
    if (scHandlerID != 0 && scHandlerID != m_scHandlerID) return;
    SvFileTransfer::TransferInfo info;
    if (!transfers().takeTransfer(transferID, &info)) return;
    // The record is gone from the manager now. Dropped here without a word
    // to its batch, as at first, the file stayed "started" in the batch for
    // good: it held an upload slot, its row never ended, and every quit
    // asked about a transfer in progress. The batch skips it instead.
    if (info.channelID == 0) {
        svlog::error(m_scHandlerID, "Failed to determine channel ID for resume/overwrite upload");
        transfers().skipTakenTransfer(transferID, info.localPath);
        return;
    }
    QObject* browser = browserOf(info.channelID);
    if (!browser) {
        QApplication::beep();
        svlog::warning(m_scHandlerID, "Could not determine remote path for resume/overwrite upload");
        transfers().skipTakenTransfer(transferID, info.localPath);
        return;
    }
    QWidget* parent = transfers().transferViewWindow();
    if (!parent) {
        QWidget* window = qobject_cast<QWidget*>(browser);
        parent = window && window->isVisible() ? window : this;
    }
    transfers().onFileExists(transferID, info.channelID, info.remotePath, size, m_scHandlerID,
                             QFileInfo(info.localPath).absolutePath(), parent);
}
