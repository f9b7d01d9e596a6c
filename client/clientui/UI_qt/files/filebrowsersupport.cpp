/*
 * Makes file links from the rows of a browser's item model when a drag starts, and turns dragged
 * links back into fields or chat text. mimeData() joins the server's address and identity with the
 * channel, the current path and the row's own data, so setServerView(), setChannelID() and
 * setCurrentPath() must have been called before a drag. The text format itself lives in filelinks;
 * the code here adds the log lines, the assertions and the lookup of the current server. The chat
 * direction goes from the byte stream through a list of links to one text per link.
 */
#include "filebrowsersupport.h"

#include <QApplication>
#include <QDataStream>
#include <QIODevice>
#include <QHash>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include "filebrowserlog.h"
#include "foundation/bbcodetext.h"
#include "foundation/clienthelpers.h"
#include "foundation/uilog.h"
#include "serverview/serverview.h"
#include "shell/mainwindow.h"
#include "shell/seams/serverviewmanager.h"

// Broken invariants name this file as the program's layout places it,
// whatever folder the source sits in here.
namespace {
constexpr char kAssertionSource[] = "client/clientui/UI_qt/tools/filebrowsersupport";
}  // namespace

// Set while the program's static objects are built. The order between source files is not fixed,
// so no static initializer elsewhere may read it.
const QString vmxFileMimeType = filelinks::mimeType();

namespace {

// An empty function means that the real server tabs are asked.
FileBrowserModel::CurrentServerFn& currentServerOverride() {
    static FileBrowserModel::CurrentServerFn fn;
    return fn;
}

// Both outputs are cleared first, so each early way out leaves an empty host and port 0, which
// stand for no current server.
void currentServerAddress(QString& host, quint16& port) {
    host.clear();
    port = 0;
    if (currentServerOverride()) {
        currentServerOverride()(host, port);
        return;
    }
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* window = qobject_cast<MainWindow*>(widget);
        ServerViewManager* tabs = window ? window->serverViewManager() : nullptr;
        if (!tabs) continue;
        auto* view = qobject_cast<ServerView*>(tabs->getCurrentServerView());
        // A disconnected tab keeps the cleared values, as its old address must not count as the
        // current server.
        if (view && view->getConnectStatus() != STATUS_DISCONNECTED) view->getServerAddress(host, port);
        return;
    }
}

}  // namespace

FileBrowserModel::FileBrowserModel(int rows, int columns, QObject* parent)
    : QStandardItemModel(rows, columns, parent) {}

void FileBrowserModel::setServerView(ServerView* view) {
    m_serverView = view;
    // Once true it stays true, also after setServerView(nullptr). mimeData() uses it to tell a
    // view that has gone from one that was never set.
    m_hadServerView = m_hadServerView || view != nullptr;
}

ServerView* FileBrowserModel::serverView() const { return m_serverView.data(); }

// An empty function brings back the lookup through the server tabs. The override is shared by all
// models.
void FileBrowserModel::setCurrentServerForTesting(CurrentServerFn fn) { currentServerOverride() = std::move(fn); }

QStringList FileBrowserModel::mimeTypes() const { return {vmxFileMimeType}; }

QString FileBrowserModel::makeFileLink(const QString& host, int port, const QString& serverUID, uint64 channelID,
                                       const QString& path, const QString& name, bool isDir, uint64 size,
                                       uint64 fileDateTime) {
    return filelinks::makeLink(host, port, serverUID, channelID, path, name, isDir, size, fileDateTime);
}

QString FileBrowserModel::fileLinkUrl(const QString& link) { return filelinks::urlOf(link); }

QString FileBrowserModel::chatLink(const QString& link, const QString& fileName) {
    return filelinks::chatForm(link, fileName);
}

QMimeData* FileBrowserModel::mimeData(const QModelIndexList& indexes) const {
    // Null tells Qt's views that there is nothing to drag.
    if (indexes.isEmpty()) return nullptr;
    QString host;
    quint16 port = 0;
    QString uid;
    if (m_serverView) {
        m_serverView->getServerAddress(host, port);
        if (m_serverView->getConnectStatus() == STATUS_DISCONNECTED) {
            // Clearing the address makes the common test below refuse the drag, with the same
            // warning as for a missing view.
            host.clear();
            port = 0;
        }
        uid = getServerVariableAsQString(m_serverView->getServerConnectionHandlerID(), kServerVariableUniqueIdentifier);
    } else if (!m_hadServerView) {
        // A model never given its view; one whose tab has gone makes no
        // links (the warning below), no broken invariant.
        uilog::assertionAt(QStringLiteral("m_serverView"), kAssertionSource, __LINE__);
    }
    // A link needs all three to be found again by its reader, so one missing part ends the whole
    // drag and not just one link.
    if (host.isEmpty() || port == 0 || uid.isEmpty()) {
        fblog::plain(LogLevel_WARNING, QStringLiteral("Missing server host, port or unique ID, aborting mime data creation"));
        return nullptr;
    }
    auto* data = new QMimeData;
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_4_8);
    QList<QUrl> urls;
    const QString folder = m_currentPath.isEmpty() ? QStringLiteral("/") : m_currentPath;
    for (const QModelIndex& index : indexes) {
        // A selected row may bring one index per column; taking column 0 alone gives one link per
        // row. The model test matters because item() below goes by row number, and a row of a
        // sorted proxy would pick another file here.
        if (!index.isValid() || index.column() != 0 || index.model() != this) continue;
        const QStandardItem* it = item(index.row(), 0);
        if (!it) continue;
        // The numbers are the roles of filebrowserroles.h: +6 is Incomplete, plain UserRole is
        // Size, +1 is IsDir and +2 is DateTime. A change there has to be made here too.
        const uint64 incomplete = it->data(Qt::UserRole + 6).toULongLong();
        // For an unfinished upload the link carries the bytes present: Size 1000 with Incomplete
        // 300 gives 300, while Incomplete 0 gives 1000.
        const uint64 size = incomplete != 0 ? incomplete : it->data(Qt::UserRole).toULongLong();
        const QString link = makeFileLink(host, port, uid, m_channelID, folder, index.data(Qt::DisplayRole).toString(),
                                          it->data(Qt::UserRole + 1).toBool(), size,
                                          it->data(Qt::UserRole + 2).toULongLong());
        out << link;
        urls.append(QUrl(fileLinkUrl(link)));
    }
    data->setData(vmxFileMimeType, bytes);
    // These are file URLs, so a receiver that looks for URLs first would take the drag for local
    // files. Readers have to test for vmxFileMimeType before that.
    if (m_dragWithUrls) data->setUrls(urls);
    return data;
}

QStringList FileBrowserModel::fileLinksFromMimeData(const QMimeData* data) {
    return filelinks::linksFromMimeData(data);
}

bool FileBrowserModel::parseFileLink(const QString& link, FileLinkFields& out) {
    switch (filelinks::parse(link, out)) {
    case filelinks::Parsed::Ok:
        return true;
    case filelinks::Parsed::NoMatch:
        fblog::plain(LogLevel_WARNING, QStringLiteral("Regexp failed to match trying to extract mime data"));
        return false;
    // Not logged here, unlike a link without a match; a caller that wants a line for it writes its
    // own.
    case filelinks::Parsed::BadNumber:
        break;
    }
    return false;
}

bool FileBrowserModel::parseFileLink(const QString& link, QString& host, int& port, QString& serverUID,
                                     uint64& channelID, bool& isDir, uint64& size, uint64& fileDateTime,
                                     QString& path, QString& fileName, QString& serverPassword) {
    // The fields are filled by position, so this list must follow the order of FileLinkFields.
    // Starting from the caller's values, and copying back also after a failure, keeps what the
    // parser did not reach unchanged.
    FileLinkFields f{host, port, serverUID, channelID, isDir, size, fileDateTime, path, fileName, serverPassword};
    const bool ok = parseFileLink(link, f);
    host = f.host;
    port = f.port;
    serverUID = f.serverUID;
    channelID = f.channelID;
    isDir = f.isDir;
    size = f.size;
    fileDateTime = f.fileDateTime;
    path = f.path;
    fileName = f.fileName;
    serverPassword = f.serverPassword;
    return ok;
}

QStringList FileBrowserModel::mimeDataToChatLinks(const QMimeData* data, bool allowOtherServers) {
    QString host;
    quint16 port = 0;
    // No current server gives an empty host and port 0, and these go into the comparison as they
    // are.
    currentServerAddress(host, port);
    return mimeDataToChatLinks(data, allowOtherServers, host, port);
}

QStringList FileBrowserModel::mimeDataToChatLinks(const QMimeData* data, bool allowOtherServers,
                                                  const QString& currentHost, quint16 currentPort) {
    QStringList result;
    // The caller has to check the data beforehand: null, a missing format and an empty list of
    // links are each reported as a broken invariant and give an empty result.
    if (!data) {
        uilog::assertionAt(QStringLiteral("mimeData"), kAssertionSource, __LINE__);
        return result;
    }
    if (!data->hasFormat(vmxFileMimeType)) {
        uilog::assertionAt(QStringLiteral("mimeData->hasFormat(vmxFileMimeType)"), kAssertionSource, __LINE__);
        return result;
    }
    const QStringList links = fileLinksFromMimeData(data);
    if (links.isEmpty()) {
        uilog::assertionAt(QStringLiteral("!links.isEmpty()"), kAssertionSource, __LINE__);
        return result;
    }
    // Each link that does not split is told as it is met, as the split
    // itself tells a link without parameters: also those before a link of
    // another server, which ends the conversion.
    const auto tellBroken = [](filelinks::Parsed why) {
        // A link without a match gets two lines, this one and the general one below; a bad number
        // gets only the general one.
        if (why == filelinks::Parsed::NoMatch)
            fblog::plain(LogLevel_WARNING, QStringLiteral("Regexp failed to match trying to extract mime data"));
        fblog::plain(LogLevel_WARNING, QStringLiteral("Failed to extract mime file data"));
    };
    int broken = 0;
    if (filelinks::chatLinks(links, allowOtherServers, currentHost, currentPort, result, broken, tellBroken) ==
        filelinks::Chat::OtherServer) {
        QApplication::beep();
        fblog::plain(LogLevel_WARNING, QStringLiteral("Cannot move files between different servers or accounts."));
        // Returns a fresh list because result may already hold texts of links that came before the
        // foreign one.
        return {};
    }
    return result;
}
