// Editing the shown folder: new folders, renaming in place, deleting the
// selection and copying the selection's links. Nothing in the listing
// changes before the server has answered, except the text typed while
// renaming.
#include "filebrowser.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QPointer>
#include <QStandardItem>

#include <vmxclient/vmxclient.h>

#include <memory>
#include <vector>

#include "bridge/errorcallbacklist.h"
#include "bridge/vmxbindings.h"
#include "filebrowserlog.h"
#include "filebrowserprompts.h"
#include "filebrowserproxymodel.h"
#include "filebrowserroles.h"
#include "filebrowsersupport.h"
#include "foundation/uilog.h"
#include "serverview/serverview.h"

void FileBrowser::onCreateDirectory() {
    if (m_refreshing) {
        fblog::write(LogLevel_INFO, QStringLiteral("createDirectory aborting, currently refreshing"), m_scHandlerID);
        return;
    }
    if (!connectionUsable()) return;
    // The question runs the event loop: the window (its channel deleted),
    // its tab or the connection may go while it is open.
    const QPointer<FileBrowser> self(this);
    bool ok = false;
    const QString name =
        FileBrowserPrompts::current().getText(this, tr("Create Folder"), tr("Folder name:"), QString(), &ok);
    if (!self || !ok || !connectionUsable()) return;
    // An empty name is refused as well, though the name check lets it pass:
    // it sent the shown folder itself as the new folder's path ("." and ".."
    // the folder or its parent), and a server that answered it with success
    // had the answer add a folder row with an empty name to the listing
    // (onCreateDirectoryFinished takes the name after the path's last "/").
    if (!isValidFileName(name) || !isUsableNewName(name)) {
        fblog::write(LogLevel_WARNING, QStringLiteral("Folder name contains invalid characters"), m_scHandlerID);
        FileBrowserPrompts::current().beep();
        return;
    }
    const QString path = remoteParent() + name;
    if (!m_serverView || !m_serverView->errorCallbackList()) {
        uilog::assertion(QStringLiteral("m_serverView && m_serverView->getErrorCallbackList()"));
        return;
    }
    const QString returnCode = m_serverView->errorCallbackList()->add(
        VMXBindings::bind(this, &FileBrowser::onCreateDirectoryFinished, path), true, this);
    const unsigned int error =
        vmxclient_requestCreateDirectory(m_scHandlerID, m_channelID, channelPassword(m_channelID).toUtf8().constData(),
                                         path.toUtf8().constData(), returnCode.toUtf8().constData());
    if (error != ERROR_ok)
        fblog::write(LogLevel_WARNING, QStringLiteral("Failed to create directory"), m_scHandlerID);
}

void FileBrowser::onContextRename() {
    QStandardItem* item = popupItem();
    if (!item) {
        if (m_popupItem.model() == nullptr) uilog::assertion(QStringLiteral("m_popupItem"));
        return;  // the row went while the menu was open
    }
    const QModelIndex mapped = m_proxyModel->mapFromSource(item->index());
    if (!mapped.isValid()) {
        FileBrowserPrompts::current().beep();
        return;
    }
    if (fileListView->isVisible()) {
        fileListView->setCurrentIndex(mapped);
        fileListView->edit(mapped);
        return;
    }
    const QModelIndex nameIndex = m_proxyModel->mapFromSource(m_model->index(item->row(), 0));
    if (!nameIndex.isValid()) return;
    fileTableView->setCurrentIndex(nameIndex);
    fileTableView->edit(nameIndex);
}

void FileBrowser::onItemChanged(QStandardItem* item) {
    if (!item || item->column() != 0) return;
    const QString oldName = item->data(fbrole::Name).toString();
    const QString newName = item->text();
    // A name cleared in the editor asks nothing of the server: the entry
    // keeps its empty text until the next listing (no beep, no message).
    if (newName.isEmpty() || newName == oldName) return;
    // "." or ".." would rename the entry onto its folder or the folder's
    // parent: refused like a forbidden character.
    if (!isValidFileName(newName) || !isUsableNewName(newName)) {
        FileBrowserPrompts::current().beep();
        item->setText(oldName);
        fblog::write(LogLevel_WARNING, QStringLiteral("New name contains an invalid character."), m_scHandlerID);
        return;
    }
    if (m_model->findItems(newName, Qt::MatchFixedString | Qt::MatchCaseSensitive, 0).size() > 1) {
        FileBrowserPrompts::current().beep();
        item->setText(oldName);
        return;
    }
    // An editor committed after the connection or the tab went: no request
    // can go, and the entry shows its name again.
    if (!connectionUsable()) {
        item->setText(oldName);
        return;
    }
    const QString oldPath = remoteParent() + oldName;
    const QString newPath = remoteParent() + newName;
    if (!m_serverView || !m_serverView->errorCallbackList()) {
        uilog::assertion(QStringLiteral("m_serverView && m_serverView->getErrorCallbackList()"));
        return;
    }
    const QString returnCode = m_serverView->errorCallbackList()->add(
        VMXBindings::bind(this, &FileBrowser::onRenameFileFinished, oldName, newName), true, this);
    const QByteArray password = channelPassword(m_channelID).toUtf8();
    const unsigned int error = vmxclient_requestRenameFile(m_scHandlerID, m_channelID, password.constData(),
                                                          m_channelID, password.constData(),
                                                          oldPath.toUtf8().constData(), newPath.toUtf8().constData(),
                                                          returnCode.toUtf8().constData());
    if (error != ERROR_ok) fblog::write(LogLevel_ERROR, QStringLiteral("Error requesting file rename"), m_scHandlerID);
}

void FileBrowser::onRenameFileFinished(const ECBData& data, const QString& oldName, const QString& newName) {
    const QList<QStandardItem*> items =
        m_model->findItems(newName, Qt::MatchFixedString | Qt::MatchCaseSensitive, 0);
    if (items.isEmpty()) {
        fblog::write(LogLevel_WARNING, QStringLiteral("Failed to find item after requesting rename file"),
                     m_scHandlerID);
        return;
    }
    if (data.error == 0) {
        if (items.size() != 1) uilog::assertion(QStringLiteral("items.size() == 1"));
        m_listedNames.remove(oldName);
        m_listedNames.insert(newName);
        items.first()->setData(newName, fbrole::Name);
        items.first()->setData(newName, fbrole::SortKey);
    } else {
        for (QStandardItem* item : items) {
            if (item->data(fbrole::Name).toString() == oldName) {
                item->setText(oldName);
                break;
            }
        }
    }
    if (fileListView->isVisible()) refresh(true);
}

void FileBrowser::onContextCopyURL() {
    if (!popupItem() && m_popupItem.model() == nullptr) {
        uilog::assertion(QStringLiteral("m_popupItem"));
        return;
    }
    QModelIndexList indexes;
    for (QStandardItem* item : selectedNameItems()) {
        const QModelIndex index = item->index();
        if (!index.isValid()) {
            uilog::assertion(QStringLiteral("ind.isValid()"));
            continue;
        }
        indexes.append(index);
    }
    if (indexes.isEmpty()) return;
    std::unique_ptr<QMimeData> data(m_model->mimeData(indexes));
    if (!data) return;
    const QStringList links = FileBrowserModel::mimeDataToChatLinks(data.get(), true);
    QApplication::clipboard()->setText(links.join(QLatin1Char('\n')), QClipboard::Clipboard);
}

void FileBrowser::onDelete() { deleteFiles(false); }

void FileBrowser::deleteFiles(bool skipQuestion) {
    if (!connectionUsable()) return;
    if (m_scHandlerID == 0 || m_channelID == 0)
        uilog::assertion(QStringLiteral("m_scHandlerID > 0 && m_channelID > 0"));
    QStringList names;
    bool anyFolder = false;
    for (QStandardItem* item : selectedNameItems()) {
        names.append(item->text());
        anyFolder = anyFolder || item->data(fbrole::IsDir).toBool();
    }
    if (names.isEmpty()) {
        FileBrowserPrompts::current().beep();
        return;
    }
    // What the question is about; the answer may come after a new listing.
    const QString folder = m_currentPath;
    if (!skipQuestion) {
        const int n = static_cast<int>(names.size());
        const QString text =
            anyFolder ? tr("Do you really want to delete the folder(s)?\nAll files inside the deleted folder(s) will "
                           "be lost.",
                           nullptr, n)
                      : tr("Do you really want to delete this file(s)?", nullptr, n);
        // The question runs the event loop: the window (its channel
        // deleted), its tab or the connection may go while it is open.
        const QPointer<FileBrowser> self(this);
        const QMessageBox::StandardButton answer = FileBrowserPrompts::current().question(this, tr("Question"), text);
        if (!self || answer != QMessageBox::Yes || !connectionUsable()) return;
        if (folder != m_currentPath) return;  // the window moved on while asking
    }
    std::vector<QByteArray> paths;
    std::vector<const char*> pointers;
    for (const QString& name : names) paths.push_back((remoteParent() + name).toUtf8());
    for (const QByteArray& p : paths) pointers.push_back(p.constData());
    pointers.push_back(nullptr);
    if (!m_serverView || !m_serverView->errorCallbackList()) {
        uilog::assertion(QStringLiteral("m_serverView && m_serverView->getErrorCallbackList()"));
        return;
    }
    const QString returnCode = m_serverView->errorCallbackList()->add(
        VMXBindings::bind(this, &FileBrowser::onDeleteFilesFinished, folder, names), true, this);
    const unsigned int error =
        vmxclient_requestDeleteFile(m_scHandlerID, m_channelID, channelPassword(m_channelID).toUtf8().constData(),
                                    pointers.data(), returnCode.toUtf8().constData());
    if (error != ERROR_ok) fblog::write(LogLevel_ERROR, QStringLiteral("Error requesting delete files"), m_scHandlerID);
}
