// Downloads and uploads: the selection turned into transfer records for the
// transfer manager, chosen and dropped local files, the download folder and
// the lookups into the listing the transfer machinery asks.
#include "filebrowser.h"

#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QPointer>
#include <QStandardItem>
#include <QUrl>

#include <string>

#include "common/filetransfer/pathconfinement.h"
#include "filebrowserlog.h"
#include "filebrowserprompts.h"
#include "filebrowserroles.h"
#include "filebrowserviews.h"
#include "filebrowsersupport.h"
#include "filetransferseams.h"
#include "foundation/filehelpers.h"
#include "foundation/settings/settingsdatabase.h"
#include "foundation/uilog.h"
#include "gatheruploadinformation.h"
#include "peekfilesthread.h"
#include "serverview/serverview.h"

namespace {
const QString kGroup = QStringLiteral("FileTransfer");

QVariant setting(const QString& key, const QVariant& fallback) {
    SettingsDatabase* db = SettingsDatabase::instance();
    return db ? db->getValue(kGroup, key, fallback) : fallback;
}

void storeSetting(const QString& key, const QVariant& value) {
    if (SettingsDatabase* db = SettingsDatabase::instance()) db->setValue(kGroup, key, value);
}

QString withSlash(const QString& folder) {
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}
}  // namespace

void FileBrowser::onDownload() {
    if (!connectionUsable()) return;
    QString folder;
    // A download folder that cannot be written makes the check ask for
    // another one: the window, its tab or the connection may go while the
    // folder dialog is open, and the folder chosen then belongs to no one.
    const QPointer<FileBrowser> self(this);
    if (!setting(QStringLiteral("AskBeforeSave"), false).toBool()) {
        folder = QDir::fromNativeSeparators(m_downloadDirectory);
        if (!checkDownloadDirWritable(folder, true) || !self || !connectionUsable()) return;
        m_downloadDirectory = QDir::toNativeSeparators(folder);
    } else {
        QString last = setting(QStringLiteral("LastManualDownloadDir"), QString()).toString();
        checkDirectory(last, true, true);
        if (last.isEmpty())
            fblog::write(LogLevel_WARNING, QStringLiteral("Failed to find last download path"), m_scHandlerID);
        // The dialog runs the event loop: the window, its tab or the
        // connection may go while it is open.
        QString chosen = FileBrowserPrompts::current().getExistingDirectory(this, tr("Select download folder"), last);
        if (!self || chosen.isEmpty() || !connectionUsable()) return;
        if (!checkDownloadDirWritable(chosen, true) || !self || !connectionUsable()) return;
        folder = QDir::fromNativeSeparators(chosen);
        storeSetting(QStringLiteral("LastManualDownloadDir"), folder);
    }
    updateDownloadFolderLabel();
    if (m_scHandlerID == 0 || m_channelID == 0)
        uilog::assertion(QStringLiteral("m_scHandlerID > 0 && m_channelID > 0"));

    TransferManagerSeam& manager = TransferManagerSeam::current();
    QList<TransferItem*> downloads;
    QStringList folders;
    const std::string base = folder.toStdString();
    for (QStandardItem* item : selectedNameItems()) {
        const QString name = item->text();
        const bool isDir = item->data(fbrole::IsDir).toBool();
        const QString local = withSlash(folder) + name;
        const QString remote = remoteParent() + name + (isDir ? QStringLiteral("/") : QString());
        if (manager.isTransferActive(m_scHandlerID, m_channelID, remote, withSlash(folder), false)) {
            fblog::write(LogLevel_INFO, QStringLiteral("Skipping download, already exists: ") + local, m_scHandlerID);
            continue;
        }
        auto* record = new TransferItem;
        record->source = remote;
        record->dateTime = item->data(fbrole::DateTime).toULongLong();
        record->upload = false;
        if (!isDir) {
            const uint64 incomplete = item->data(fbrole::Incomplete).toULongLong();
            record->targetFolder = folder;
            record->size = static_cast<uint64>(incomplete != 0 ? incomplete : item->data(fbrole::Size).toULongLong());
        } else {
            // The server's name becomes a local folder only as one checked
            // component below the download folder.
            std::string joined;
            const QByteArray utf8 = name.toUtf8();
            if (checkConfinedName(utf8.toStdString()) != 0 ||
                joinConfinedFolder(base, utf8.toStdString(), joined) != 0) {
                fblog::write(LogLevel_WARNING, QStringLiteral("Skipping download of a folder with an unusable name"),
                             m_scHandlerID);
                delete record;
                continue;
            }
            record->targetFolder = QString::fromStdString(joined) + QLatin1Char('/');
            record->size = 0;
            folders.append(remoteParent() + name);
        }
        downloads.append(record);
    }
    if (downloads.isEmpty() && folders.isEmpty()) return;
    const qsizetype count = downloads.size();
    QObject* batch = manager.addTransferThread(m_scHandlerID, m_channelID, downloads, QString());
    if (!batch) {
        fblog::write(LogLevel_INFO,
                     QStringLiteral("(onDownload) Error TransferThread was not created! scHandlerID: %1 channelID:%2 "
                                    "filesCount:%3")
                         .arg(m_scHandlerID)
                         .arg(m_channelID)
                         .arg(count),
                     m_scHandlerID);
        return;
    }
    if (folders.isEmpty()) return;
    if (manager.getRecursiveDownloadChannel(m_scHandlerID) != 0) {
        FileBrowserPrompts::current().information(this, tr("Information"),
                                                  tr("A download with files from a folder is already running."));
        return;
    }
    manager.startRecursiveDownload(m_scHandlerID, m_channelID, folders, folder, m_currentPath, batch);
}

void FileBrowser::onUpload() {
    if (!connectionUsable()) return;
    if (m_channelID == 0) {
        uilog::assertion(QStringLiteral("m_channelID > 0"));
        fblog::write(LogLevel_ERROR, QStringLiteral("Send file: Invalid channel ID: 0"), m_scHandlerID);
        return;
    }
    QString start = setting(QStringLiteral("UploadDir"), QString()).toString();
    checkDirectory(start, true, true);
    if (start.isEmpty())
        fblog::write(LogLevel_WARNING, QStringLiteral("Failed to find last upload path"), m_scHandlerID);
    // The dialog takes a path that is not a folder as a file to select and
    // puts its name into the name field (a fresh account's "Documents" that
    // does not exist yet): it opens in the nearest folder that exists.
    while (!start.isEmpty() && !QFileInfo(start).isDir()) {
        const QString parent = QFileInfo(start).absolutePath();
        start = parent == QFileInfo(start).absoluteFilePath() ? QString() : parent;
    }
    if (start.isEmpty()) start = QDir::homePath();
    // The dialog runs the event loop: the window, its tab or the
    // connection may go while it is open.
    const QPointer<FileBrowser> self(this);
    const QStringList chosen = FileBrowserPrompts::current().getOpenFileNames(this, tr("Upload Files"), start);
    if (!self || chosen.isEmpty() || !connectionUsable()) return;
    TransferManagerSeam& manager = TransferManagerSeam::current();
    QList<TransferItem*> records;
    QString lastFolder;
    for (const QString& path : chosen) {
        const QFileInfo info(path);
        const QString name = info.fileName();
        if (!isValidFileName(name)) {
            fblog::write(LogLevel_INFO, QStringLiteral("Upload file contains an invalid character - skipping upload"),
                         m_scHandlerID);
            if (m_serverView)
                m_serverView->printMessageIfThisServer(
                    tr("Upload file contains bad character, skipping upload \"%1\"").arg(name.toHtmlEscaped()),
                    m_scHandlerID, 18);
            continue;
        }
        // A typed path may name a pipe, a device or a socket: it is skipped
        // although its name is fine, since reading a pipe can block the
        // transfer for ever and such a file has no size to send. The notice
        // says so, rather than blaming the name.
        if (!info.isFile()) {
            fblog::write(LogLevel_INFO, QStringLiteral("Upload skipped, not a regular file: ") + path, m_scHandlerID);
            if (m_serverView)
                m_serverView->printMessageIfThisServer(
                    tr("Skipping upload \"%1\": not a regular file").arg(name.toHtmlEscaped()), m_scHandlerID, 18);
            continue;
        }
        lastFolder = info.absolutePath();
        if (manager.isTransferActive(m_scHandlerID, m_channelID, info.absoluteFilePath(), remoteTargetFolder(), true)) {
            fblog::write(LogLevel_INFO, QStringLiteral("Skipping upload, already exists: ") + remoteTargetFolder() + name,
                         m_scHandlerID);
            continue;
        }
        auto* record = new TransferItem;
        record->source = info.absoluteFilePath();
        record->targetFolder = remoteTargetFolder();
        record->size = info.size();
        record->upload = true;
        records.append(record);
    }
    if (records.isEmpty()) {
        FileBrowserPrompts::current().beep();
        return;
    }
    manager.addTransferThread(m_scHandlerID, m_channelID, records, QString());
    storeSetting(QStringLiteral("UploadDir"), QDir::fromNativeSeparators(lastFolder));
}

void FileBrowser::doUpload(QDropEvent* event) {
    if (!event || !event->mimeData() || !event->mimeData()->hasUrls()) return;
    // The channel is checked before the URLs are read: a drop of web links
    // alone on a browser without a channel still reports it.
    if (!connectionUsable() || !uploadChannelValid()) return;
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) paths.append(url.toLocalFile());
    doUpload(paths);
}

void FileBrowser::doUpload(const QStringList& localPaths) {
    if (localPaths.isEmpty() || !connectionUsable() || !uploadChannelValid()) return;
    TransferManagerSeam& manager = TransferManagerSeam::current();
    QStringList paths;
    for (const QString& path : localPaths) {
        if (path.isEmpty()) continue;
        if (manager.isTransferActive(m_scHandlerID, m_channelID, path, remoteTargetFolder(), true)) {
            fblog::write(LogLevel_INFO,
                         QStringLiteral("(doUpload) Skipping upload, already exists: ") + remoteTargetFolder() +
                             QFileInfo(path).fileName(),
                         m_scHandlerID);
            continue;
        }
        paths.append(path);
    }
    if (paths.isEmpty()) return;
    auto* gatherer = new GatherUploadInformation(m_scHandlerID, m_channelID, this);
    connect(gatherer, &GatherUploadInformation::cancelSignal, this, &FileBrowser::onGatherUploadInformationCancel);
    connect(gatherer, &GatherUploadInformation::startSignal, this, &FileBrowser::onGatherUploadInformationStart);
    gatherer->start(paths, m_currentPath);
}

bool FileBrowser::uploadChannelValid() const {
    if (m_channelID != 0) return true;
    uilog::assertion(QStringLiteral("m_channelID > 0"));
    fblog::write(LogLevel_ERROR, QStringLiteral("Send file: Invalid channel ID: 0"), m_scHandlerID);
    return false;
}

void FileBrowser::onChangeDownloadFolder() {
    QString start = m_downloadDirectory;
    checkDirectory(start, true, true);
    if (start.isEmpty())
        fblog::write(LogLevel_WARNING, QStringLiteral("Failed to find last download folder"), m_scHandlerID);
    const QPointer<FileBrowser> self(this);
    QString chosen = FileBrowserPrompts::current().getExistingDirectory(this, tr("Select download folder"), start);
    if (!self || chosen.isEmpty()) return;  // the window went while the dialog was open
    // Another folder may be asked for here as well.
    if (!checkDownloadDirWritable(chosen, true) || !self) return;
    m_downloadDirectory = QDir::toNativeSeparators(chosen);
    updateDownloadFolderLabel();
    storeSetting(QStringLiteral("DownloadDir"), QDir::fromNativeSeparators(chosen));
    emit downloadFolderChanged_FB(m_downloadDirectory);
}

uint64 FileBrowser::getFileSize(const QString& name) const {
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const QStandardItem* item = m_model->item(row, 0);
        if (!item || item->data(fbrole::Name).toString() != name) continue;
        const uint64 incomplete = item->data(fbrole::Incomplete).toULongLong();
        return incomplete != 0 ? incomplete : item->data(fbrole::Size).toULongLong();
    }
    return 0;
}

uint64 FileBrowser::getFileDateTime(const QString& name) const {
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const QStandardItem* item = m_model->item(row, 0);
        if (item && item->data(fbrole::Name).toString() == name) return item->data(fbrole::DateTime).toULongLong();
    }
    return 0;
}

QStringList FileBrowser::getFileNamesInPath(const QString& pathPrefix) const {
    QStringList names;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const QStandardItem* item = m_model->item(row, 0);
        if (item && item->data(fbrole::Folder).toString().startsWith(pathPrefix))
            names.append(item->data(fbrole::Name).toString());
    }
    return names;
}

void FileBrowser::dropFileLinks(const QMimeData* data, const QString& targetFolder) {
    dropFileLinks(fileListView, data, targetFolder);
}

void FileBrowser::dropFileLinks(QWidget* dropWidget, const QMimeData* data, const QString& targetFolder) {
    FileBrowserDragDropper* dropper = filebrowserdrop::dragDropperOf(dropWidget);
    if (!data || !dropper || !connectionUsable()) return;
    dropper->peekFilesHelper(this)->peek(m_channelID, targetFolder, data);
}
