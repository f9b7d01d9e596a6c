/*
 * Lists remote folders over a server connection and, for dropped file links, moves the linked
 * files into the folder that was listed. A run begins in start(), sends one listing request at a
 * time and gathers names by signal until the list finishes, an answer stops it or the timer fires.
 * All of these meet in end(), which reports once per run. In the drop helper, peek() copies the
 * data, the listing comes back through peekReady() or peekTimeout(), and moveLinks() checks the
 * links against the names still held by the peek. That is why a second drop waits until the first
 * is handled: a new start() clears those names.
 */
#include "peekfilesthread.h"

#include <QMetaObject>
#include <QMimeData>
#include <QTimerEvent>

#include <vmxclient/vmxclient.h>

#include "bridge/errorcallbacklist.h"
#include "bridge/vmxbindings.h"
#include "filebrowser.h"
#include "filebrowserlog.h"
#include "filebrowserprompts.h"
#include "filebrowsersupport.h"
#include "foundation/channelpasswordcache.h"
#include "foundation/uilog.h"
#include "serverview/pendinglistreturncodes.h"
#include "serverview/serverview.h"

// Broken invariants name this file as the program's layout places it,
// whatever folder the source sits in here.
namespace {
constexpr char kAssertionSource[] = "client/clientui/UI_qt/tools/filebrowsersupport";
}  // namespace

namespace {
// The answers onFileListAnswer() treats apart. Any other code leaves the run open, to be closed by
// the finish signal or the timer.
constexpr unsigned int kErrorInvalidChannelPassword = 0x030d;
constexpr unsigned int kErrorEmptyResult = 0x0501;
constexpr unsigned int kErrorInsufficientPermissions = 0x0a08;
}  // namespace

// The handler ID is copied because the view is held by a weak pointer and may go before the peek
// does. With a null view the ID stays 0 and nothing is connected, so a run with channels to list
// can end through the timer alone.
PeekFilesThread::PeekFilesThread(ServerView* view, QObject* receiver, QObject* parent)
    : SvFilePeek(parent), m_view(view), m_receiver(receiver) {
    m_scHandlerID = view ? view->getServerConnectionHandlerID() : 0;
    // A queued invokeMethod() copies its arguments by type name, so the pointer type has to be
    // registered before end() posts peekReady().
    qRegisterMetaType<const QMimeData*>("const QMimeData*");
    if (view) {
        connect(view, &ServerView::filebrowserListEntry, this, &PeekFilesThread::onFilebrowserListEntry);
        connect(view, &ServerView::filebrowserListFinished, this, &PeekFilesThread::onFilebrowserListEntryFinished);
    }
}

// Gives back a return code still registered for an open listing and frees data that was not handed
// on. After a hand-over m_mimeData is null, so nothing is deleted twice.
PeekFilesThread::~PeekFilesThread() {
    if (!m_listReturnCode.isEmpty()) PendingListReturnCodes::remove(m_listReturnCode);
    delete m_mimeData;
}

void PeekFilesThread::start(uint64 channelID, const QString& path, const QMimeData* data) {
    start(QList<uint64>{channelID}, path, data);
}

// The flags are ignored. Passing null data also releases whatever an earlier run still held.
void PeekFilesThread::start(const QList<uint64>& channelIDs, const QString& path, int /*flags*/) {
    start(channelIDs, path, static_cast<const QMimeData*>(nullptr));
}

// Takes ownership of data. Starting during a run replaces that run: its names are dropped here,
// and requestFileList() gives back its return code and raises the generation, so its late answer
// no longer matches.
void PeekFilesThread::start(const QList<uint64>& channelIDs, const QString& path, const QMimeData* data) {
    // A peek started anew lets the data of the one it replaces go.
    if (m_mimeData != data) delete m_mimeData;
    m_mimeData = data;
    m_severalChannels = channelIDs.size() > 1;
    m_pending = channelIDs;
    m_startPath = path;
    m_entries.clear();
    m_error = 0;
    m_running = true;
    m_timer.start(kTimeoutMs, this);
    if (m_pending.isEmpty()) {
        // Queued so that the result comes after start() has returned, as it does for a real
        // listing, and the caller can still connect to it. With no names gathered, entryCount() is
        // 0.
        QMetaObject::invokeMethod(this, [this] { end(false); }, Qt::QueuedConnection);
        return;
    }
    m_currentChannelID = m_pending.takeFirst();
    requestFileList(m_currentChannelID, m_startPath);
}

// Tells a refused listing from an empty one: after three names and then a permission error the
// result is -1, not 3, while an empty folder gives 0.
int PeekFilesThread::entryCount() const {
    return m_error == kErrorInsufficientPermissions ? -1 : static_cast<int>(m_entries.size());
}

// False for a folder and also for a name that was not listed, so a false here does not mean
// isFolder() is true.
bool PeekFilesThread::isFile(const QString& name) const {
    const auto it = m_entries.constFind(name);
    return it != m_entries.cend() && it->type == 1;
}

bool PeekFilesThread::isFolder(const QString& name) const {
    const auto it = m_entries.constFind(name);
    return it != m_entries.cend() && it->type == 0;
}

// Makes one listing the awaited one. Channel, path and generation are set before the request
// because the slots compare against them, and the generation is raised before bind() stores it. If
// a first listing is bound with 1 and the next with 2, an answer carrying 1 is turned away.
void PeekFilesThread::requestFileList(uint64 channelID, const QString& path) {
    if (!m_listReturnCode.isEmpty()) PendingListReturnCodes::remove(m_listReturnCode);
    m_listReturnCode.clear();
    m_listChannel = channelID;
    m_listPath = path;
    ++m_generation;
    if (!m_view || !m_view->errorCallbackList2()) {
        uilog::assertion(QStringLiteral("m_view && m_view->errorCallbackList2()"));
        return;  // ends by the timeout
    }
    const QString returnCode = m_view->errorCallbackList2()->add(
        VMXBindings::bind(this, &PeekFilesThread::onFileListAnswer, channelID, path, m_generation), true, this);
    m_listReturnCode = returnCode;
    PendingListReturnCodes::add(returnCode);
    const QString password = ChannelPasswordCache::forServer(m_scHandlerID)->password(channelID);
    const unsigned int error = vmxclient_requestFileList(m_scHandlerID, channelID, password.toUtf8().constData(),
                                                        path.toUtf8().constData(), returnCode.toUtf8().constData());
    // A request that fails at once is logged and does not end the run; the timer still does,
    // unless a matching signal or answer comes first.
    if (error != ERROR_ok) {
        char* text = nullptr;
        QString message;
        if (vmxclient_getErrorMessage(error, &text) == ERROR_ok && text) message = QString::fromUtf8(text);
        if (text) vmxclient_freeMemory(text);
        fblog::write(LogLevel_ERROR, QStringLiteral("Error refreshing peek channel file list: ") + message,
                     m_scHandlerID);
    }
}

// The view's signal also carries entries of other listings, hence the filter. An accepted entry
// restarts the 2000 ms wait: with entries at 1.5 s and 3 s the timeout moves to 5 s, so a long
// listing is not cut off while it is still arriving. A repeated name replaces its earlier entry.
void PeekFilesThread::onFilebrowserListEntry(uint64 scHandlerID, uint64 channelID, const QString& path,
                                             const QString& name, uint64 size, uint64 date, int type,
                                             uint64 incompleteSize) {
    if (!m_running || scHandlerID != m_scHandlerID || channelID != m_listChannel || path != m_listPath) return;
    m_timer.start(kTimeoutMs, this);
    m_entries.insert(name, PeekEntry{path, name, size, date, type, incompleteSize});
}

void PeekFilesThread::onFilebrowserListEntryFinished(uint64 scHandlerID, uint64 channelID, const QString& path) {
    if (!m_running || scHandlerID != m_scHandlerID || channelID != m_listChannel || path != m_listPath) return;
    nextChannel();
}

void PeekFilesThread::nextChannel() {
    if (m_pending.isEmpty()) {
        end(false);
        return;
    }
    // The caller's path applies to the first channel; the following ones are listed from their
    // root.
    requestFileList(m_pending.takeFirst(), QStringLiteral("/"));
}

// Handles the answer to a listing request, while the names themselves come by signal. The return
// code is given back before the check for a stale answer, since it is used up either way.
void PeekFilesThread::onFileListAnswer(const ECBData& data, uint64 channelID, const QString& path,
                                       quint64 generation) {
    // Only while the code is still this peek's: a peek that ended gave its
    // code back already, and another tab may await the same code.
    if (!m_listReturnCode.isEmpty() && data.returnCode == m_listReturnCode) {
        PendingListReturnCodes::remove(data.returnCode);
        m_listReturnCode.clear();
    }
    if (!m_running || generation != m_generation || channelID != m_listChannel || path != m_listPath) {
        // An answer of a listing this peek no longer waits for.
        if (data.error == kErrorEmptyResult || data.error == kErrorInvalidChannelPassword) data.errorMessage.clear();
        return;
    }
    switch (data.error) {
    // A wrong password ends the whole run, even with channels left. m_error stays 0, so
    // entryCount() gives the names found so far rather than -1.
    case kErrorInvalidChannelPassword:
        data.errorMessage.clear();
        end(false);
        break;
    // An empty folder counts as a finished listing with no names, so the run goes on to the next
    // channel or ends normally.
    case kErrorEmptyResult:
        data.errorMessage.clear();
        nextChannel();
        break;
    case kErrorInsufficientPermissions:
        m_error = data.error;
        end(false);
        break;
    default:
        break;
    }
}

void PeekFilesThread::timerEvent(QTimerEvent* event) {
    if (event->timerId() != m_timer.timerId()) {
        SvFilePeek::timerEvent(event);
        return;
    }
    end(true);
}

// The single exit of a run. Clearing m_running first makes a second call do nothing, for instance
// when the finish signal and an answer both arrive.
void PeekFilesThread::end(bool timedOut) {
    if (!m_running) return;
    m_running = false;
    m_timer.stop();
    ++m_generation;  // later entries and answers are not this run's
    if (!m_listReturnCode.isEmpty()) {
        PendingListReturnCodes::remove(m_listReturnCode);
        m_listReturnCode.clear();
    }
    // The pointer is also null when a receiver has been destroyed, so that case takes this way
    // too. A timeout is not told apart here: the names gathered until then are counted.
    if (!m_receiver) {
        finish(entryCount());
        return;
    }
    if (timedOut) {
        // The drop is given up: its data goes with it.
        delete m_mimeData;
        m_mimeData = nullptr;
        QMetaObject::invokeMethod(m_receiver, "peekTimeout", Qt::QueuedConnection);
    } else {
        // The data passes to the receiver's slot.
        const QMimeData* data = m_mimeData;
        m_mimeData = nullptr;
        QMetaObject::invokeMethod(m_receiver, "peekReady", Qt::QueuedConnection, Q_ARG(const QMimeData*, data),
                                  Q_ARG(QString, m_startPath));
    }
}

// ---- the drop helper

PeekFilesHelper::PeekFilesHelper(FileBrowser* browser) : m_fileBrowser(browser) {
    // Made without a parent, so the helper's destructor has to release it.
    m_peekThread = new PeekFilesThread(browser ? browser->serverView() : nullptr, this);
}

PeekFilesHelper::~PeekFilesHelper() {
    // Waiting drops still own their copies. Data held by the peek is freed by the peek's own
    // destructor.
    for (const Drop& d : m_waiting) delete d.data;
    m_peekThread->deleteLater();
}

// The data of a drop event does not outlive the event, while the listing takes longer, so the link
// format is copied. The copy belongs to the queue or to the peek from here on.
void PeekFilesHelper::peek(uint64 channelID, const QString& targetFolder, const QMimeData* data) {
    auto* copy = new QMimeData;
    if (data) copy->setData(vmxFileMimeType, data->data(vmxFileMimeType));
    // The thread's listing is the running drop's until its move is done.
    if (m_busy) {
        m_waiting.append(Drop{channelID, targetFolder, copy});
        return;
    }
    m_busy = true;
    m_peekThread->start(channelID, targetFolder, copy);
}

// Serves waiting drops in the order they came. m_busy is false afterwards only if none was
// waiting.
void PeekFilesHelper::startNext() {
    m_busy = false;
    if (m_waiting.isEmpty()) return;
    const Drop next = m_waiting.takeFirst();
    m_busy = true;
    m_peekThread->start(next.channelID, next.targetFolder, next.data);
}

// The timed-out drop moves nothing, and its data is already freed by end(). The queue still has to
// go on, or later drops would wait forever.
void PeekFilesHelper::peekTimeout() {
    m_peekThread->stopTimer();
    startNext();
}

// startNext() is called here and not in moveLinks() because that method returns early in many
// places, and each of them must still let the next drop run.
void PeekFilesHelper::peekReady(const QMimeData* data, const QString& targetFolder) {
    m_peekThread->stopTimer();
    // The questions below run the event loop, in which the drop widget
    // (and with it this helper) may go.
    QPointer<PeekFilesHelper> self(this);
    moveLinks(data, targetFolder);
    if (self) startNext();
}

// Owns data and frees it as soon as the links are read, so the later returns need no cleanup. In
// the loop, continue passes over one link while return gives up the rest of the drop; moves
// requested before that stay requested.
void PeekFilesHelper::moveLinks(const QMimeData* data, const QString& targetFolder) {
    QPointer<PeekFilesHelper> self(this);
    if (!data) {
        uilog::assertionAt(QStringLiteral("mimeData"), kAssertionSource, __LINE__);
        return;
    }
    const QStringList links = FileBrowserModel::fileLinksFromMimeData(data);
    delete data;
    if (links.isEmpty()) return;
    FileBrowser* target = m_fileBrowser;
    if (!target) {
        uilog::assertionAt(QStringLiteral("m_fileBrowser"), kAssertionSource, __LINE__);
        return;
    }
    // A window whose tab has gone, or whose connection is down, moves
    // nothing (and says nothing: the window shows it disabled).
    if (!target->connectionUsable()) return;
    // Watched: the questions below run the event loop, and closing the tab
    // meanwhile deletes the view.
    const QPointer<ServerView> view = target->serverView();
    if (!view) {
        uilog::assertionAt(QStringLiteral("serverView"), kAssertionSource, __LINE__);
        return;
    }
    const uint64 scHandlerID = target->scHandlerID();
    const uint64 targetChannel = target->channelID();
    QString host;
    quint16 port = 0;
    view->getServerAddress(host, port);
    const FileBrowserPrompts& prompts = FileBrowserPrompts::current();
    bool skip = false;
    bool applyToAll = false;
    for (const QString& link : links) {
        FileLinkFields f;
        if (!FileBrowserModel::parseFileLink(link, f)) {
            fblog::plain(LogLevel_WARNING, QStringLiteral("Failed to extract mime file data"));
            continue;
        }
        // Carries an answer given for all links. After Overwrite for all on the first of three
        // clashing links, applyToAll is true and skip is false, so the other two go to the request
        // without a question.
        bool skipThis = applyToAll ? skip : false;
        QString newName = f.fileName;
        // A link from another host or port stops the whole drop, since the rename request below
        // works within one connection.
        if (f.host != host || f.port != port) {
            prompts.beep();
            fblog::plain(LogLevel_WARNING, QStringLiteral("Cannot move files between different servers or accounts."));
            return;
        }
        // Source and target are the same folder, so there is nothing to move.
        if (f.channelID == targetChannel && f.path == targetFolder) return;
        // The link's name is outside input: "." or ".." would move the folder
        // itself or its parent, and a "/" an entry of another folder, none of
        // them the file that was dragged.
        if (!FileBrowser::isUsableNewName(f.fileName) || f.fileName.contains(QLatin1Char('/'))) {
            fblog::plain(LogLevel_WARNING, QStringLiteral("Failed to extract mime file data"));
            continue;
        }
        // The question shows size and time of both files, and those of the dragged one come from
        // the browser of its channel. Without such a browser no question is asked. isFile() reads
        // the listing of this drop's target folder, which m_busy keeps in place until the drop is
        // done.
        auto* source = qobject_cast<FileBrowser*>(view->browserOf(f.channelID));
        if (source && m_peekThread->isFile(f.fileName) && !applyToAll) {
            FileBrowserPrompts::ClashFacts facts;
            facts.fileName = f.fileName;
            facts.existingSize = target->getFileSize(f.fileName);
            facts.existingTime = target->getFileDateTime(f.fileName);
            facts.newSize = source->getFileSize(f.fileName);
            facts.newTime = source->getFileDateTime(f.fileName);
            facts.offerApplyToAll = links.size() > 1;
            bool all = false;
            const FileBrowserPrompts::Clash answer = prompts.askClash(target, facts, &all);
            // The window, its tab or the connection went while asking.
            if (!self || !m_fileBrowser || !view || !target->connectionUsable()) return;
            applyToAll = all;
            switch (answer) {
            case FileBrowserPrompts::Clash::Overwrite:
                break;
            case FileBrowserPrompts::Clash::Skip:
                skipThis = true;
                break;
            case FileBrowserPrompts::Clash::Rename: {
                bool ok = false;
                const QString text = prompts.getText(target, QObject::tr("New Filename"), QObject::tr("New name:"),
                                                     f.fileName, &ok);
                // The name dialog ran the event loop again, so the earlier check no longer holds
                // and is repeated before target or view is used.
                if (!self || !m_fileBrowser || !view || !target->connectionUsable()) return;
                if (!ok || text.isEmpty()) {
                    skipThis = true;
                } else if (text == f.fileName) {
                    fblog::plain(LogLevel_WARNING,
                                 QStringLiteral("Chosen rename but no new filename given. Move file between "
                                                "filebrowsers skipped. ") + f.fileName);
                    skipThis = true;
                } else if (!FileBrowser::isValidFileName(text) || !FileBrowser::isUsableNewName(text)) {
                    // Taken as it stands, a typed "..", "." or a name with a
                    // path character moved the file into another folder (up
                    // to the channel's root or over the folder's own entry)
                    // instead of renaming it; refused as the browser's own
                    // rename refuses it.
                    prompts.beep();
                    fblog::plain(LogLevel_WARNING, QStringLiteral("New name contains an invalid character."));
                    skipThis = true;
                } else {
                    newName = text;
                }
                break;
            }
            case FileBrowserPrompts::Clash::SkipAll:
                return;
            }
        }
        // Kept for the next link, which reads it only if applyToAll is set.
        skip = skipThis;
        if (skipThis) continue;
        if (!view->errorCallbackList()) {
            uilog::assertionAt(QStringLiteral("serverView->errorCallbackList()"), kAssertionSource, __LINE__);
            return;
        }
        const QString oldFile = FileBrowser::childPath(f.path, f.fileName);
        const QString newFile = FileBrowser::childPath(targetFolder, newName);
        // The names, folders and source channel are bound now because the answer arrives after
        // this loop has moved on. The target browser receives it in onMoveFileFinished().
        const QString returnCode = view->errorCallbackList()->add(
            VMXBindings::bind(target, &FileBrowser::onMoveFileFinished, f.fileName, newName, f.path, targetFolder,
                              f.channelID, f.size, f.isDir, uint64(0)),
            true, target);
        ChannelPasswordCache* passwords = ChannelPasswordCache::forServer(scHandlerID);
        // A move is a rename whose new path lies in the target channel, so the passwords of both
        // channels are sent.
        const unsigned int error = vmxclient_requestRenameFile(
            scHandlerID, f.channelID, passwords->password(f.channelID).toUtf8().constData(), targetChannel,
            passwords->password(targetChannel).toUtf8().constData(), oldFile.toUtf8().constData(),
            newFile.toUtf8().constData(), returnCode.toUtf8().constData());
        if (error != ERROR_ok) {
            fblog::plain(LogLevel_ERROR, QStringLiteral("Error moving file into directory"));
            return;
        }
    }
}
