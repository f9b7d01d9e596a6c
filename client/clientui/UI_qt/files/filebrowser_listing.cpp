// Navigation and the rows of the listing: the list request with its guard,
// entries the server view hands in, the end of a listing, the counter, the
// title and address field, and the rows that follow answers.
#include "filebrowser.h"

#include <QAction>
#include <QDateTime>
#include <QHeaderView>
#include <QLocale>
#include <QStandardItem>
#include <QTimer>

#include <vmxclient/vmxclient.h>

#include <string>

#include "bridge/errorcallbacklist.h"
#include "bridge/vmxbindings.h"
#include "common/filetransfer/pathconfinement.h"
#include "filebrowsericoncache.h"
#include "filebrowserlog.h"
#include "filebrowserprompts.h"
#include "filebrowserproxymodel.h"
#include "filebrowserroles.h"
#include "filebrowsersupport.h"
#include "foundation/textformat.h"
#include "foundation/uilog.h"
#include "peekfilesthread.h"
#include "serverview/pendinglistreturncodes.h"
#include "serverview/serverview.h"

namespace {
constexpr unsigned int kErrorEmptyResult = 0x0501;

QString dateText(uint64 datetime) {
    // The server's time is a 32-bit count of seconds in a 64-bit field.
    const QDateTime when = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(datetime & 0xFFFFFFFFu), Qt::UTC);
    return QLocale::system().toString(when.toLocalTime(), QLocale::ShortFormat);
}

uint64 nowSecs() { return static_cast<uint64>(QDateTime::currentSecsSinceEpoch()); }
}  // namespace

void FileBrowser::addFileEntry(const QString& name, const QString& path, uint64 size, uint64 datetime, bool isDir,
                               uint64 incompleteSize) {
    if (path != m_currentPath) return;
    // A name that cannot be one component of a path (empty, ".", "..", a
    // "/" or broken text) would name another place than an entry of this
    // folder in every later request and local path.
    if (checkConfinedName(name.toUtf8().toStdString()) != 0 || name.contains(QChar::ReplacementCharacter)) {
        fblog::write(LogLevel_WARNING, QStringLiteral("Listed name refused: ") + name.left(200).toHtmlEscaped(),
                     m_scHandlerID);
        return;
    }
    if (m_listedNames.contains(name)) return;

    QIcon icon;
    if (isDir) {
        icon = FileBrowserIconCache::instance()->typeIcon(QFileIconProvider::Folder);
    } else {
        const int dot = name.indexOf(QLatin1Char('.'));
        icon = dot >= 0 ? FileBrowserIconCache::instance()->fileIcon(name.mid(dot))
                        : FileBrowserIconCache::instance()->typeIcon(QFileIconProvider::File);
    }
    auto* nameItem = new QStandardItem(icon, name);
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsDragEnabled | Qt::ItemIsEnabled;
    if (isDir) flags |= Qt::ItemIsDropEnabled;
    nameItem->setFlags(flags);
    nameItem->setData(QVariant::fromValue<quint64>(size), fbrole::Size);
    nameItem->setData(QVariant::fromValue<quint64>(datetime), fbrole::DateTime);
    nameItem->setData(isDir, fbrole::IsDir);
    nameItem->setData(name, fbrole::Name);
    nameItem->setData(name, fbrole::SortKey);
    nameItem->setData(path, fbrole::Folder);
    nameItem->setData(QVariant::fromValue<quint64>(incompleteSize), fbrole::Incomplete);

    const QString sizeText = formatByteSize(size, true);
    const QString date = dateText(datetime);
    nameItem->setToolTip((isDir ? date : sizeText + QLatin1String(" - ") + date).toHtmlEscaped());

    auto* sizeItem = new QStandardItem(isDir ? QString() : sizeText);
    sizeItem->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    sizeItem->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    sizeItem->setData(QVariant::fromValue<quint64>(size), fbrole::SortKey);

    const QString typeText = isDir ? tr("Directory") : tr("File");
    auto* typeItem = new QStandardItem(typeText);
    typeItem->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    typeItem->setTextAlignment(Qt::AlignCenter);
    typeItem->setData(typeText, fbrole::SortKey);

    auto* dateItem = new QStandardItem(date);
    dateItem->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    dateItem->setData(QVariant::fromValue<quint64>(datetime), fbrole::SortKey);

    m_listedNames.insert(name);
    m_model->appendRow({nameItem, sizeItem, typeItem, dateItem});
    // The details follow the entries as they come: the columns with the
    // next pending fit (not one measure of every column per entry, see
    // kDetailsFitIntervalMs), the new row at once (it measures its own four
    // cells only).
    if (!m_detailsFitTimer->isActive()) m_detailsFitTimer->start();
    const QModelIndex shown = m_proxyModel->mapFromSource(nameItem->index());
    if (shown.isValid()) fitNewRow(shown.row(), icon, {name, sizeItem->text(), typeText, date});
}

void FileBrowser::fitNewRow(int row, const QIcon& icon, std::initializer_list<QStringView> texts) {
    // Only one line of Latin-1 text has the height measured once per icon.
    // A line feed (or any other control character) is Latin-1 as well, but
    // the cell breaks the line there: taken for plain text, such a name was
    // cut to one line, or, measured first, made every later row as high.
    bool plain = true;
    for (QStringView text : texts)
        for (QChar c : text)
            if (c.unicode() > 0xFF || c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F)) plain = false;
    QHeaderView* rows = fileTableView->verticalHeader();
    int height = -1;
    if (plain) {
        const auto known = m_plainRowHeights.constFind(icon.cacheKey());
        if (known != m_plainRowHeights.constEnd()) height = *known;
    }
    if (height < 0) {
        fileTableView->resizeRowToContents(row);
        if (!plain) return;
        height = fileTableView->rowHeight(row);
        m_plainRowHeights.insert(icon.cacheKey(), height);
    }
    // Resizing one row makes the header walk all rows before it, so the
    // first row of a listing makes that height the rows' default: later
    // rows of that height are born fitted.
    if (m_model->rowCount() == 1) rows->setDefaultSectionSize(height);
    if (rows->sectionSize(row) != height) rows->resizeSection(row, height);
}

bool FileBrowser::detailsFitPending() const { return m_detailsFitTimer->isActive(); }

void FileBrowser::fitDetailsColumns() {
    m_detailsFitTimer->stop();
    QHeaderView* header = fileTableView->horizontalHeader();
    header->setStretchLastSection(false);
    for (int c = 1; c <= 3; ++c) {
        header->setSectionResizeMode(c, QHeaderView::Interactive);
        fileTableView->resizeColumnToContents(c);
        header->setSectionResizeMode(c, QHeaderView::Fixed);
    }
    header->setSectionResizeMode(0, QHeaderView::Stretch);
}

void FileBrowser::showUploadedFile(const QString& name, const QString& path, uint64 size, uint64 datetime) {
    if (path == m_currentPath && m_listedNames.contains(name)) {
        for (int row = 0; row < m_model->rowCount(); ++row) {
            QStandardItem* nameItem = m_model->item(row, 0);
            if (nameItem == nullptr || nameItem->data(fbrole::Name).toString() != name) continue;
            // A folder of that name is no file the upload wrote.
            if (nameItem->data(fbrole::IsDir).toBool()) return;
            const QString sizeText = formatByteSize(size, true);
            const QString date = dateText(datetime);
            nameItem->setData(QVariant::fromValue<quint64>(size), fbrole::Size);
            nameItem->setData(QVariant::fromValue<quint64>(datetime), fbrole::DateTime);
            nameItem->setData(QVariant::fromValue<quint64>(0), fbrole::Incomplete);
            nameItem->setToolTip((sizeText + QLatin1String(" - ") + date).toHtmlEscaped());
            if (QStandardItem* sizeItem = m_model->item(row, 1)) {
                sizeItem->setText(sizeText);
                sizeItem->setData(QVariant::fromValue<quint64>(size), fbrole::SortKey);
            }
            if (QStandardItem* dateItem = m_model->item(row, 3)) {
                dateItem->setText(date);
                dateItem->setData(QVariant::fromValue<quint64>(datetime), fbrole::SortKey);
            }
            return;
        }
    }
    addFileEntry(name, path, size, datetime, false, 0);
}

void FileBrowser::onListFinished(const QString& path) {
    updateCounterLabel();
    // The listing's last entries are fitted now, not a moment later.
    if (detailsFitPending()) fitDetailsColumns();
    if (path != m_currentPath) return;
    restartRefreshClock();
    m_refreshing = false;
    // A window without a usable connection stays disabled: an answer of
    // its own (a folder an upload made) ends a listing here too.
    if (m_controlsEnabled) {
        const bool below = m_currentPath != QLatin1String("/");
        fbDirUpButton->setEnabled(below);
        fbRootButton->setEnabled(below);
        setListingControlsEnabled(true);
        // What a refused listing disabled besides: a folder the server
        // lists again shows the refusal is over. Kept disabled until the
        // next connection, a window whose first listing was refused (a
        // folder without the right, a channel password asked afterwards)
        // listed its files later with upload, download, delete and the
        // filter dead for the whole connection.
        for (QWidget* w : std::initializer_list<QWidget*>{fbUploadButton, fbDownloadButton, fbDeleteButton,
                                                          fbFilterButton})
            w->setEnabled(true);
        m_actionUpload->setEnabled(true);
    }
    m_proxyModel->invalidate();
    m_proxyModel->sort(fileTableView->horizontalHeader()->sortIndicatorSection(),
                       fileTableView->horizontalHeader()->sortIndicatorOrder());
}

void FileBrowser::setListingControlsEnabled(bool on) {
    fbRefreshButton->setEnabled(on);
    addressLineEdit->setEnabled(on);
    fbCreateDirectoryButton->setEnabled(on);
    m_actionCreateFolder->setEnabled(on);
    m_actionRefresh->setEnabled(on);
}

void FileBrowser::updateCounterLabel() {
    int dirs = 0;
    int files = 0;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const QStandardItem* item = m_model->item(row, 0);
        if (item && item->data(fbrole::IsDir).toBool())
            ++dirs;
        else
            ++files;
    }
    const QString d = tr("%n directory(s)", nullptr, dirs);
    const QString f = tr("%n file(s)", nullptr, files);
    QString text;
    if (dirs > 0 && files > 0)
        text = d + tr(" and ") + f;
    else if (dirs > 0)
        text = d;
    else if (files > 0)
        text = f;
    counterLabel->setVisible(!text.isEmpty());
    counterLabel->setText(text);
    counterLabel->repaint();
}

void FileBrowser::refresh(bool force) {
    if (m_refreshing) return;
    if (!force && msSinceRefresh() < 1000) return;
    // The tab has gone (closing it deletes the view, and the window lives
    // until the user closes it): no broken invariant, so no line, where the
    // missing view is otherwise one.
    if (serverViewGone()) return;
    if (!m_serverView || !m_serverView->errorCallbackList()) {
        uilog::assertion(QStringLiteral("m_serverView && m_serverView->getErrorCallbackList()"));
        return;
    }
    const QString returnCode = m_serverView->errorCallbackList()->add(
        VMXBindings::bind(this, &FileBrowser::onFileListRequestFinished, m_currentPath), true, this);
    const unsigned int error = vmxclient_requestFileList(
        m_scHandlerID, m_channelID, channelPassword(m_channelID).toUtf8().constData(),
        m_currentPath.toUtf8().constData(), returnCode.toUtf8().constData());
    if (error != ERROR_ok) {
        fblog::write(LogLevel_ERROR, QStringLiteral("Error refreshing channel file list: ") + QString::number(error),
                     m_scHandlerID);
        return;
    }
    PendingListReturnCodes::add(returnCode);
    m_listReturnCode = returnCode;
    m_refreshing = true;
    fbDirUpButton->setEnabled(false);
    fbRootButton->setEnabled(false);
    setListingControlsEnabled(false);
    m_model->removeRows(0, m_model->rowCount());
}

void FileBrowser::onRefresh() { refresh(false); }

void FileBrowser::onFileListRequestFinished(const ECBData& data, const QString& path) {
    PendingListReturnCodes::remove(data.returnCode);
    if (data.returnCode == m_listReturnCode) m_listReturnCode.clear();
    if (data.error == 0) {
        onListFinished(path);
        return;
    }
    if (data.error == kErrorEmptyResult) {
        onListFinished(path);
        data.errorMessage.clear();
        return;
    }
    onListFinished(path);
    for (QWidget* w : std::initializer_list<QWidget*>{addressLineEdit, fbRefreshButton, fbCreateDirectoryButton,
                                                      fbUploadButton, fbDownloadButton, fbDeleteButton,
                                                      fbFilterButton})
        w->setEnabled(false);
    m_actionCreateFolder->setEnabled(false);
    m_actionRefresh->setEnabled(false);
    m_actionUpload->setEnabled(false);
}

void FileBrowser::updateTitle() {
    // The handler of a closed tab is no connection to read from.
    if (serverViewGone()) return;
    char* name = nullptr;
    const unsigned int error = vmxclient_getChannelVariableAsString(m_scHandlerID, m_channelID, 0, &name);
    if (error == ERROR_ok) {
        setWindowTitle(tr("File Browser - %1 - %2").arg(QString::fromUtf8(name ? name : ""), m_currentPath));
        addressLineEdit->setText(m_currentPath);
        if (name) vmxclient_freeMemory(name);
        return;
    }
    char* message = nullptr;
    if (vmxclient_getErrorMessage(error, &message) == ERROR_ok) {
        fblog::write(LogLevel_ERROR,
                     QStringLiteral("Error getting channel name: %1 (%2)")
                         .arg(QString::fromUtf8(message ? message : ""), QString::number(error)),
                     m_scHandlerID);
        if (message) vmxclient_freeMemory(message);
    }
}

void FileBrowser::changeDirectory(const QString& path) {
    if (serverViewGone()) return;
    if (m_refreshing) {
        fblog::write(LogLevel_INFO, QStringLiteral("changeDirectory aborting, currently refreshing"), m_scHandlerID);
        return;
    }
    const bool same = path == m_currentPath;
    m_currentPath = path;
    m_model->setCurrentPath(path);
    refresh(!same);
    updateTitle();
}

void FileBrowser::setDirectory(const QString& path) {
    m_model->removeRows(0, m_model->rowCount());
    m_currentPath = path;
    m_model->setCurrentPath(path);
    updateTitle();
}

void FileBrowser::on_fbDirUpButton_clicked() {
    if (m_refreshing) {
        fblog::write(LogLevel_INFO, QStringLiteral("dirUp aborting, currently refreshing"), m_scHandlerID);
        return;
    }
    QStringList parts = m_currentPath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty()) {
        FileBrowserPrompts::current().beep();
        return;
    }
    parts.removeLast();
    changeDirectory(QLatin1Char('/') + parts.join(QLatin1Char('/')));
}

void FileBrowser::on_fbRootButton_clicked() { changeDirectory(QStringLiteral("/")); }

void FileBrowser::onActivated(const QModelIndex& index) {
    if (!index.isValid()) {
        uilog::assertion(QStringLiteral("index.isValid()"));
        return;
    }
    const QModelIndex source = m_proxyModel->mapToSource(index);
    QStandardItem* item = m_model->item(source.row(), 0);
    if (!item) {
        uilog::assertion(QStringLiteral("item"));
        return;
    }
    // The folder's listed name, not its shown text: while a rename is on
    // its way the text is the new name, which the server does not know
    // yet, and the listing asked for it failed.
    if (item->data(fbrole::IsDir).toBool())
        changeDirectory(childPath(m_currentPath, item->data(fbrole::Name).toString()));
    else
        onDownload();
}

void FileBrowser::onContextChangeDir() {
    QStandardItem* item = popupItem();
    if (!item) {
        // The row went while the menu was open, or the menu was on empty space.
        if (!m_popupItem.isValid() && m_popupItem.model() == nullptr) uilog::assertion(QStringLiteral("m_popupItem"));
        return;
    }
    // By its listed name, as a double click opens it.
    changeDirectory(childPath(m_currentPath, item->data(fbrole::Name).toString()));
}

void FileBrowser::on_addressLineEdit_returnPressed() {
    if (m_refreshing) {
        fblog::write(LogLevel_INFO, QStringLiteral("address field change aborting, currently refreshing"),
                     m_scHandlerID);
        return;
    }
    const QString text = addressLineEdit->text();
    if (text.isEmpty()) {
        FileBrowserPrompts::current().beep();
        return;
    }
    QStringList parts = text.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty()) {
        changeDirectory(QStringLiteral("/"));
        return;
    }
    // "." and ".." are no folder names of a channel: a typed "../.." stays
    // inside the channel's own tree, the server judges the rest.
    for (const QString& part : parts) {
        if (part == QLatin1String(".") || part == QLatin1String("..")) {
            FileBrowserPrompts::current().beep();
            addressLineEdit->setText(m_currentPath);
            return;
        }
    }
    const QString target = QLatin1Char('/') + parts.join(QLatin1Char('/'));
    parts.removeLast();
    QString parent = parts.isEmpty() ? QStringLiteral("/") : parts.join(QLatin1Char('/'));
    if (!parent.startsWith(QLatin1Char('/'))) parent.prepend(QLatin1Char('/'));
    if (!parent.endsWith(QLatin1Char('/'))) parent.append(QLatin1Char('/'));
    if (m_peekFilesThread || serverViewGone()) return;
    auto* peek = new PeekFilesThread(m_serverView, nullptr);
    m_peekFilesThread = peek;
    connect(peek, &SvFilePeek::ready, this, &FileBrowser::onPeekFileListReady);
    peek->setData(target);
    // A folder's path has no trailing "/" (the root alone is "/"). Asked
    // for "/a/b/", a server that keeps its folders so knows no such folder
    // and refuses the listing, and the peek takes only entries whose folder
    // is the very text it asked for: either way it found nothing, and a
    // typed folder below the root was never entered.
    QString listed = parent;
    if (listed.size() > 1) listed.chop(1);
    peek->start(m_channelID, listed, nullptr);
}

void FileBrowser::onPeekFileListReady() {
    PeekFilesThread* peek = m_peekFilesThread;
    m_peekFilesThread = nullptr;
    if (!peek) return;
    const QString target = peek->data().toString();
    const QStringList parts = target.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (!parts.isEmpty() && peek->isFolder(parts.last()))
        changeDirectory(target);
    else
        addressLineEdit->setText(m_currentPath);
}

void FileBrowser::removeFileEntry(const QString& name, const QString& path) {
    if (path != m_currentPath) return;
    const QList<QStandardItem*> items = m_model->findItems(name, Qt::MatchFixedString | Qt::MatchCaseSensitive, 0);
    for (QStandardItem* item : items) m_model->removeRow(item->row());
    updateCounterLabel();
}

void FileBrowser::onMoveFileFinished(const ECBData& data, const QString& oldName, const QString& newName,
                                     const QString& oldPath, const QString& newPath, uint64 oldChannelID,
                                     uint64 size, bool isDir, uint64 incompleteSize) {
    if (data.error != 0) return;
    if (m_serverView)
        if (auto* source = qobject_cast<FileBrowser*>(m_serverView->browserOf(oldChannelID)))
            source->removeFileEntry(oldName, oldPath);
    if (newPath == m_currentPath) {
        addFileEntry(newName, newPath, size, nowSecs(), isDir, incompleteSize);
        onListFinished(newPath);
    }
}

void FileBrowser::onDeleteFilesFinished(const ECBData& data, const QString& folder, const QStringList& names) {
    if (names.isEmpty()) uilog::assertion(QStringLiteral("!rows->isEmpty()"));
    // By name and only in the folder the question was about: the rows may
    // have been listed again while the answer was on its way.
    if (data.error == 0 && folder == m_currentPath)
        for (const QString& name : names) removeFileEntry(name, folder);
    updateCounterLabel();
}

void FileBrowser::onCreateDirectoryFinished(const ECBData& data, const QString& fullPath) {
    if (fullPath.isEmpty()) uilog::assertion(QStringLiteral("!dirName.isEmpty()"));
    if (data.error != 0) return;
    const int pos = fullPath.lastIndexOf(QLatin1Char('/'));
    QString name = fullPath;
    QString parent = QStringLiteral("/");
    if (pos == -1) {
        uilog::assertion(QStringLiteral("pos != -1"));
    } else {
        name = fullPath.mid(pos + 1);
        parent = fullPath.left(pos);
        if (parent.isEmpty()) parent = QStringLiteral("/");
    }
    addFileEntry(name, parent, 0, nowSecs(), true, 0);
    onListFinished(parent);
}

void FileBrowser::onDirectoryCreated(const QString& path, uint64 scHandlerID, uint64 channelID) {
    if (scHandlerID != m_scHandlerID || channelID != m_channelID) return;
    QString message;
    const QString noCode;
    const ECBData success{message, 0, nullptr, noCode};
    onCreateDirectoryFinished(success, path);
}
