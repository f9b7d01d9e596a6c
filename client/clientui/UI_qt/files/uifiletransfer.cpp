#include "uifiletransfer.h"

#include "filetransferseams.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTimerEvent>

#include <cstdio>
#include <utility>

#include <vmxclient/vmxclient.h>
#include <vmxclient/vmxclient_filetransfer.h>

#include "bridge/ecbdata.h"
#include "bookmarks/passworddialog.h"
#include "bridge/errorcallbacklist.h"
#include "foundation/channelpasswordcache.h"
#include "filebrowser.h"
#include "foundation/uilog.h"
#include "serverview/serverview.h"
#include "shell/mainwindow.h"
#include "shell/seams/serverviewmanager.h"
#include "widgets/widgetseams.h"
#include "transferresumedialog.h"
#include "transferthread.h"
#include "transferthreadmanager.h"

// Broken invariants name this file as the program's layout places it,
// whatever folder the source sits in here.
namespace {
constexpr char kAssertionSource[] = "client/clientui/UI_qt/tools/uifiletransfer";
}  // namespace

namespace {

constexpr unsigned int kFileExists = 0x0802;
constexpr unsigned int kFileNotFound = 0x0803;
constexpr unsigned int kInvalidTransferID = 0x0805;
constexpr unsigned int kComplete = 0x0811;
constexpr unsigned int kFlooding = 0x020C;
constexpr unsigned int kInvalidChannelPassword = 0x030D;
// Chat lines of transfer errors.
constexpr int kErrorMessageKind = 18;
// The status poll's period.
constexpr int kPollIntervalMs = 1000;
// The name the library gives the bytes of a download that may not replace
// an existing file yet: "<final name>.vmxpart", beside it. The public
// interface does not name it; the live tests check the two agree.
constexpr char kLibraryPartialSuffix[] = ".vmxpart";

UIFileTransferManager* s_instance = nullptr;
bool s_destroyed = false;

const QString kChannel = QStringLiteral("UIFiletransfer");

void log(int level, const QString& text) { uilog::write(level, text, kChannel); }

QString withSlash(const QString& folder) {
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

UIFileTransferManager::TransferStatusQuery& statusQuery() {
    static UIFileTransferManager::TransferStatusQuery f;
    return f;
}

UIFileTransferManager::ServerViewLookup& lookup() {
    static UIFileTransferManager::ServerViewLookup f;
    return f;
}
UIFileTransferManager::PasswordPrompt& passwordPrompt() {
    static UIFileTransferManager::PasswordPrompt f;
    return f;
}

ServerView* findOpenView(uint64 scHandlerID) {
    if (scHandlerID == 0) return nullptr;
    // The tabs are widgets of the program's windows (top-level ones in
    // tests); a walk over the windows finds the connection's. It never
    // needs the main window (nor its tab manager), so there is no check
    // that one exists: without it, the tab is found or not all the same.
    const QWidgetList tops = QApplication::topLevelWidgets();
    for (QWidget* top : tops) {
        if (auto* view = qobject_cast<ServerView*>(top); view && view->getServerConnectionHandlerID() == scHandlerID)
            return view;
        const QList<ServerView*> views = top->findChildren<ServerView*>();
        for (ServerView* view : views)
            if (view->getServerConnectionHandlerID() == scHandlerID) return view;
    }
    return nullptr;
}

QByteArray channelPassword(uint64 scHandlerID, uint64 channelID) {
    ChannelPasswordCache* cache = ChannelPasswordCache::forServer(scHandlerID);
    return cache ? cache->password(channelID).toUtf8() : QByteArray();
}

int defaultPasswordPrompt(uint64 scHandlerID, uint64 channelID, const QString& channelName, QString* password);

}  // namespace

// ---------------------------------------------------------------- record

UIFileTransfer::UIFileTransfer(anyID transferID, uint64 channelID, uint64 scHandlerID, bool upload,
                               const QString& fileName, const QString& downloadDir, const QString& sourceDir,
                               bool isQueue, bool dirOnly)
    : m_transferID(transferID), m_channelID(channelID), m_scHandlerID(scHandlerID), m_fileName(fileName),
      m_downloadDir(downloadDir), m_sourceDir(sourceDir), m_upload(upload), m_isQueue(isQueue), m_dirOnly(dirOnly) {
    if (transferID != 0 && !isQueue && !dirOnly) uilog::assertionAt(QStringLiteral("m_transferID == 0 || isQueue || dirOnly"), kAssertionSource, __LINE__);
    if (channelID == 0 || scHandlerID == 0) m_cancelled = true;
}

QString UIFileTransfer::recordName() const { return m_sourceDir + QFileInfo(m_fileName).fileName(); }

// ---------------------------------------------------------------- manager

UIFileTransferManager* UIFileTransferManager::instance() {
    if (s_instance == nullptr && !s_destroyed) {
        s_instance = new UIFileTransferManager();
        qRegisterMetaType<FileInfoList>("FileInfoList");
        s_instance->connectToMainWindow();
    }
    // Made without an event loop (a test's), the poll starts at the first
    // use that has one.
    if (s_instance != nullptr) s_instance->startPollingWhenPossible();
    return s_instance;
}

void UIFileTransferManager::connectToMainWindow() {
    // The program makes the manager at the start's step after the
    // notifications service, once the application and its main window
    // exist. At ERROR, not CRITICAL: a program put together without
    // the window (a test's) gets an unconnected manager and goes on.
    if (QCoreApplication::instance() == nullptr) {
        uilog::assertionAt(QStringLiteral("vmxApp"), kAssertionSource, __LINE__);
        return;
    }
    auto* mw = qobject_cast<MainWindow*>(widgetseams::shell().mainWindow());
    if (mw == nullptr) {
        uilog::assertionAt(QStringLiteral("mw"), kAssertionSource, __LINE__);
        return;
    }
    QObject::connect(this, SIGNAL(printMessage(QString, uint64, int)), mw,
                     SIGNAL(printServerMessage(QString, uint64, int)));
    QObject::connect(this, SIGNAL(updateTransferCount(ushort, ushort, ushort, QString, QString, int, int)), mw,
                     SIGNAL(updateTransferCount(ushort, ushort, ushort, QString, QString, int, int)));
    QObject::connect(this, SIGNAL(allTransfersFinished()), mw, SLOT(onAllTransfersFinished()));
    m_serverViewManager = mw->serverViewManager();
    // The file browsers hear of the folders a download made through the
    // transfer seam.
    QObject::connect(this, &UIFileTransferManager::directoryCreated, &TransferManagerSeam::current(),
                     &TransferManagerSeam::directoryCreated, Qt::UniqueConnection);
}

void UIFileTransferManager::destroyInstance() {
    s_destroyed = true;
    delete s_instance;
    s_instance = nullptr;
}

void UIFileTransferManager::setServerViewLookup(ServerViewLookup f) { lookup() = std::move(f); }
void UIFileTransferManager::setPasswordPrompt(PasswordPrompt f) { passwordPrompt() = std::move(f); }

ServerView* UIFileTransferManager::serverView(uint64 scHandlerID) {
    if (lookup()) return lookup()(scHandlerID);
    // The main window's tab manager knows the connection's tab; a manager
    // made without a window (tests) looks among the widgets.
    if (s_instance != nullptr && !s_instance->m_serverViewManager.isNull())
        return qobject_cast<ServerView*>(s_instance->m_serverViewManager->getServerView(scHandlerID));
    return findOpenView(scHandlerID);
}

UIFileTransferManager::UIFileTransferManager() { startPollingWhenPossible(); }

void UIFileTransferManager::startPollingWhenPossible() {
    if (m_pollingWanted && !m_pollTimer.isActive() && QAbstractEventDispatcher::instance() != nullptr)
        m_pollTimer.start(kPollIntervalMs, this);
}

UIFileTransferManager::~UIFileTransferManager() {
    m_pollTimer.stop();
    m_fileExistsTimer.stop();
    qDeleteAll(m_transfers);
    m_transfers.clear();
}

void UIFileTransferManager::setPolling(bool on) {
    m_pollingWanted = on;
    if (on) startPollingWhenPossible();
    if (!on) m_pollTimer.stop();
}

bool UIFileTransferManager::isPolling() const { return m_pollTimer.isActive(); }

QString UIFileTransferManager::libraryErrorText(unsigned int error) {
    char* text = nullptr;
    if (vmxclient_getErrorMessage(error, &text) != ERROR_ok || text == nullptr) return {};
    const QString result = QString::fromUtf8(text);
    vmxclient_freeMemory(text);
    return result;
}

UIFileTransfer* UIFileTransferManager::getTransferByID(anyID transferID) const {
    for (UIFileTransfer* t : m_transfers)
        if (t->m_transferID == transferID) return t;
    return nullptr;
}

UIFileTransfer* UIFileTransferManager::findTransfer(const QString& uuid, const QString& fileName) const {
    for (UIFileTransfer* t : m_transfers)
        if (t->getUuid() == uuid && t->m_fileName == fileName) return t;
    return nullptr;
}

void UIFileTransferManager::removeTransfer(UIFileTransfer* transfer) {
    if (transfer == nullptr) return;
    const qsizetype n = m_transfers.removeAll(transfer);
    if (n != 1) uilog::assertionAt(QStringLiteral("n == 1"), kAssertionSource, __LINE__);
    // A pointer that was not ours is not deleted: it is either gone already
    // or belongs to someone else.
    if (n >= 1) delete transfer;
}

void UIFileTransferManager::timerEvent(QTimerEvent* event) {
    if (event->timerId() == m_pollTimer.timerId()) {
        pollTransfers();
        return;
    }
    if (event->timerId() == m_fileExistsTimer.timerId()) {
        m_fileExistsTimer.stop();
        resendTransfers();
        return;
    }
    QObject::timerEvent(event);
}

// ---------------------------------------------------------------- poll

void UIFileTransferManager::setTransferStatusQuery(TransferStatusQuery query) { statusQuery() = std::move(query); }

// A finished record waited for the next tick (up to 1000 ms) before it was
// retired, and only its retirement frees the batch's slot: many small files
// ran at about one file per second per slot. It is retired once the status
// handler that finished it has returned. An upload the server refused as
// existing stays for the tick, as before: its question and resend follow.
void UIFileTransferManager::retireFinishedSoon(anyID transferID) {
    QMetaObject::invokeMethod(this, [this, transferID] { retireFinished(transferID); }, Qt::QueuedConnection);
}

void UIFileTransferManager::retireFinished(anyID transferID) {
    UIFileTransfer* r = transferID != 0 ? getTransferByID(transferID) : nullptr;
    if (r == nullptr || !r->m_finished || r->m_status == kFileExists) return;
    // The tick emits allTransfersFinished when transfers were active before
    // it and none are after; retired here, the last one is no longer active
    // at the tick, which is told so.
    TransferThreadManager* batches = TransferThreadManager::instance();
    if (batches->getActiveTransferCount(UIFileTransfer::BOTH) != 0) m_activeBeforeRetiring = true;
    m_lastRetiredFailed = r->m_status != 0 && r->m_status != kComplete;
    retire(r);
}

void UIFileTransferManager::retire(UIFileTransfer* r) {
    emit transferUpdate(r);
    emit transferRemoved(r);
    // A receiver may have removed it meanwhile.
    const qsizetype at = m_transfers.indexOf(r);
    if (at >= 0) {
        m_transfers.removeAt(at);
        delete r;
    }
}

void UIFileTransferManager::pollTransfers() {
    TransferThreadManager* batches = TransferThreadManager::instance();
    const int countBefore = batches->getActiveTransferCount(UIFileTransfer::BOTH);
    const bool activeBeforeRetiring = std::exchange(m_activeBeforeRetiring, false);
    emit resetTotalSpeed();
    bool lastError = std::exchange(m_lastRetiredFailed, false);
    for (qsizetype i = 0; i < m_transfers.size();) {
        UIFileTransfer* r = m_transfers.at(i);
        lastError = r->m_status != 0 && r->m_status != kComplete;
        if (r->m_cancelled) r->m_finished = true;
        if (r->m_halted && !r->m_finished) {
            ++i;
            continue;
        }
        if (r->m_transferID == 0 && !r->m_dirOnly) {
            ++i;
            continue;
        }
        if (r->m_finished) {
            retire(r);
            continue;
        }
        if (r->m_dirOnly) {
            ++i;
            continue;
        }
        int state = 0;
        const unsigned int error = statusQuery() ? statusQuery()(r->m_transferID, &state)
                                                 : vmxclient_getTransferStatus(r->m_transferID, &state);
        if (error == kInvalidTransferID) {
            log(LogLevel_INFO, QStringLiteral("Poll: Invalid filetransfer ID %1").arg(r->m_transferID));
            emit transferRemoved(r);
            const qsizetype at = m_transfers.indexOf(r);
            if (at >= 0) {
                m_transfers.removeAt(at);
                delete r;
            }
            continue;
        }
        if (error != ERROR_ok) {
            // A library that cannot report one transfer is no reason to end
            // the program.
            log(LogLevel_ERROR, QStringLiteral("Error getting transfer status when polling: %1").arg(error));
            ++i;
            continue;
        }
        if (state == 2 && r->m_status != kInvalidChannelPassword) {
            r->m_finished = true;
            if (r->m_status == kFileNotFound) return;
        }
        emit transferUpdate(r);
        ++i;
    }
    QString down;
    QString up;
    emit displayTotalSpeed(down, up);
    if (!lastError && (countBefore != 0 || activeBeforeRetiring) &&
        batches->getActiveTransferCount(UIFileTransfer::BOTH) == 0)
        emit allTransfersFinished();
    const int downloads = batches->getQueuedTransferCount(UIFileTransfer::DOWNLOAD) +
                          batches->getRunningTransferCount(UIFileTransfer::DOWNLOAD);
    const int uploads = batches->getQueuedTransferCount(UIFileTransfer::UPLOAD) +
                        batches->getRunningTransferCount(UIFileTransfer::UPLOAD);
    const int queued = batches->getQueuedTransferCount(UIFileTransfer::BOTH);
    const int downPercent = batches->updateTaskbarProgress(UIFileTransfer::DOWNLOAD);
    const int upPercent = batches->updateTaskbarProgress(UIFileTransfer::UPLOAD);
    emit updateTransferCount(static_cast<ushort>(downloads), static_cast<ushort>(uploads),
                             static_cast<ushort>(queued), down, up, downPercent, upPercent);
}

// ---------------------------------------------------------------- starting

UIFileTransfer* UIFileTransferManager::addTransfer(anyID transferID, uint64 channelID, uint64 scHandlerID, bool upload,
                                                   const QString& fileName, const QString& uuid,
                                                   const QString& downloadDir, const QString& sourceDir) {
    if (uuid.isEmpty()) uilog::assertionAt(QStringLiteral("!Uuid.isEmpty()"), kAssertionSource, __LINE__);
    if (upload) ++m_uploadCount;
    const bool isFile = !fileName.isEmpty() && !sourceDir.isEmpty() && !fileName.endsWith(QLatin1Char('/'));
    if (UIFileTransfer* existing = findTransfer(uuid, fileName)) {
        emit transferUpdate(existing);
        return existing;
    }
    auto* r = new UIFileTransfer(transferID, channelID, scHandlerID, upload, fileName, downloadDir, sourceDir, false,
                                 !isFile);
    r->m_sizeDone = 0;
    if (isFile) {
        r->m_size = upload ? static_cast<uint64>(QFileInfo(sourceDir + QFileInfo(fileName).fileName()).size()) : 0;
    } else {
        r->m_size = 0;
        if (!upload) {
            if (!QDir(downloadDir).exists()) QDir().mkpath(downloadDir);
            r->m_status = kComplete;
            r->m_finished = true;
        }
    }
    r->m_uuid = uuid;
    m_transfers.append(r);
    if (!isFile && upload) createRemoteDirectory(r);
    if (!isFile) emit transferAdded(r);
    return r;
}

void UIFileTransferManager::createRemoteDirectory(UIFileTransfer* r) {
    ServerView* view = serverView(r->m_scHandlerID);
    if (view == nullptr) {
        // Without the tab no answer can come: the folder fails at once
        // instead of waiting for ever.
        log(LogLevel_WARNING, QStringLiteral("Failed to create directory"));
        r->m_finished = true;
        return;
    }
    const QString uuid = r->getUuid();
    const QString folder = r->m_downloadDir;
    const QString code = view->errorCallbackList()->add(
        [this, uuid, folder](const ECBData& answer) { ecbCreateDirectory(answer, uuid, folder); }, true, this);
    const QByteArray pw = channelPassword(r->m_scHandlerID, r->m_channelID);
    const QByteArray path = folder.toUtf8();
    const QByteArray rc = code.toUtf8();
    if (vmxclient_requestCreateDirectory(r->m_scHandlerID, r->m_channelID, pw.constData(), path.constData(),
                                         rc.constData()) != ERROR_ok)
        log(LogLevel_WARNING, QStringLiteral("Failed to create directory"));
}

// The answer is bound to the folder's batch and path, not to its record: the
// record can be gone before the server answers (its batch removed or
// cancelled, the records cleaned up), and an answer bound to the record
// would then write into freed memory. It is found again here, or the answer
// is dropped.
void UIFileTransferManager::ecbCreateDirectory(const ECBData& answer, const QString& uuid, const QString& folder) {
    if (folder.isEmpty()) uilog::assertionAt(QStringLiteral("!ft->getDownloadDir().isEmpty()"), kAssertionSource, __LINE__);
    UIFileTransfer* r = nullptr;
    for (UIFileTransfer* t : m_transfers)
        if (t->m_dirOnly && t->getUuid() == uuid && t->m_downloadDir == folder) r = t;
    if (r == nullptr) return;
    if (answer.error == ERROR_ok) {
        emit directoryCreated(r->m_downloadDir, r->m_scHandlerID, r->m_channelID);
        r->m_finished = true;
    } else if (answer.error == kFileExists) {
        r->m_finished = true;
        answer.errorMessage.clear();
    } else {
        const QString text = libraryErrorText(answer.error);
        if (!text.isEmpty())
            emit printMessage(tr("Error creating directory: %1 %2").arg(text.toHtmlEscaped(), folder.toHtmlEscaped()),
                              r->m_scHandlerID, kErrorMessageKind);
        answer.errorMessage.clear();
    }
}

QWidget* UIFileTransferManager::questionParent(ServerView* view, uint64 channelID) const {
    if (view != nullptr) {
        if (QObject* browser = view->browserOf(channelID)) {
            auto* widget = qobject_cast<QWidget*>(browser);
            if (widget != nullptr && widget->isVisible()) return widget;
        }
        return view->window();
    }
    return nullptr;
}

unsigned int UIFileTransferManager::requestFile(ServerView* view, UIFileTransfer* r, bool overwrite, bool resume) {
    const uint64 sc = r->m_scHandlerID;
    const uint64 cid = r->m_channelID;
    const QString uuid = r->getUuid();
    const QString file = r->m_fileName;
    const QString code = view->errorCallbackList()->add(
        [this, sc, cid, uuid, file](const ECBData& answer) { ecbRequestFile(answer, sc, cid, uuid, file); }, true,
        this);
    const QByteArray pw = channelPassword(sc, cid);
    const QByteArray remote = file.toUtf8();
    const QByteArray local = r->m_downloadDir.toUtf8();
    const QByteArray rc = code.toUtf8();
    anyID id = 0;
    const unsigned int error = vmxclient_requestFile(sc, cid, pw.constData(), remote.constData(), overwrite ? 1 : 0,
                                                     resume ? 1 : 0, local.constData(), &id, rc.constData());
    if (error == ERROR_ok) {
        r->m_overwrite = overwrite;
        r->m_transferID = id;
        uint64 size = 0;
        if (id != 0 && vmxclient_getTransferFileSize(id, &size) == ERROR_ok) r->m_size = size;
    }
    return error;
}

void UIFileTransferManager::failStart(UIFileTransfer* r, unsigned int error, int logLevel, const QString& logText,
                                      const QString& chatText) {
    r->m_status = error;
    r->m_errorMessage = libraryErrorText(error);
    if (r->m_errorMessage.isEmpty()) r->m_errorMessage = QStringLiteral("error %1").arg(error);
    r->m_finished = true;
    log(logLevel, logText + r->m_errorMessage);
    emit printMessage(chatText.arg(r->m_errorMessage.toHtmlEscaped()), r->m_scHandlerID, kErrorMessageKind);
    emit transferUpdate(r);
}

QString UIFileTransferManager::partialFileOf(const QString& localFile) {
    return localFile + QString::fromLatin1(kLibraryPartialSuffix);
}

bool UIFileTransferManager::hasPartialData(const QString& localFile) {
    const QFileInfo partial(partialFileOf(localFile));
    return !partial.isSymLink() && partial.isFile() && partial.size() > 0;
}

bool UIFileTransferManager::isOverwriteMark(const QString& localFile) {
    const QFileInfo whole(localFile);
    const QFileInfo partial(partialFileOf(localFile));
    return whole.isFile() && !partial.isSymLink() && partial.isFile() && partial.size() == 0;
}

bool UIFileTransferManager::prepareResume(const QString& localFile) {
    const QFileInfo partial(partialFileOf(localFile));
    if (partial.exists() || partial.isSymLink()) {
        // The library continues the partial file and gives it the final
        // name once complete; a file of the final name beside it is the one
        // the user chose to replace. An empty one (the overwrite mark) has
        // nothing to continue.
        return hasPartialData(localFile);
    }
    // Halted before unfinished downloads kept the partial name: the file of
    // the final name holds the download's own bytes.
    return QFileInfo(localFile).isFile();
}

void UIFileTransferManager::downloadFiles(const FileInfoList& files) {
    for (const FileInfo& e : files) {
        QCoreApplication::processEvents();
        // The quit closed a question and went on: it stops the batches.
        if (m_quitting) return;
        const QString remoteDir = withSlash(e.fileInfo.path());
        const QString remoteFile = remoteDir + e.fileInfo.fileName();
        QString localDir = withSlash(e.path);
        if (!QDir(localDir).exists() && !QDir().mkpath(localDir)) {
            localDir = QDir::homePath();
            log(LogLevel_WARNING, QStringLiteral("Failed to create download dir and saving to ") + localDir);
        }
        const QString localFile = withSlash(localDir) + e.fileInfo.fileName();
        // An empty partial file beside the user's file: Overwrite was
        // answered and no byte had arrived yet. It goes on as Overwrite;
        // resuming would append the server's file to the user's.
        const bool overwriteMarked = e.resume && isOverwriteMark(localFile);
        // Nothing kept (a connection that ended before the first byte)
        // leaves nothing to continue; the library refuses to resume a file
        // that is not there ("file not found"), so it is asked for anew.
        const bool resume = e.resume && !overwriteMarked && prepareResume(localFile);
        const QFileInfo local(localFile);
        const bool resumable = local.exists() && static_cast<uint64>(local.size()) < e.size;
        UIFileTransfer* r = addTransfer(0, e.channelID, e.scHandlerID, false, remoteFile, e.uuid, localDir, remoteDir);
        ServerView* view = serverView(e.scHandlerID);
        if (view == nullptr) {
            log(LogLevel_WARNING,
                QStringLiteral("Failed to get serverView while downloading, scHandlerID is: %1").arg(e.scHandlerID));
            if (TransferThread* batch = TransferThreadManager::instance()->getTransferThread(r->getUuid()))
                batch->stopTransfers(false);
            continue;
        }
        if (r->m_dirOnly) continue;
        unsigned int error = requestFile(view, r, overwriteMarked, resume);
        if (error == kFileExists) {
            QDateTime born = local.birthTime();
            if (!born.isValid()) born = local.lastModified();
            const QDateTime remoteDate =
                e.dateTime != 0 ? QDateTime::fromSecsSinceEpoch(static_cast<qint64>(e.dateTime)) : QDateTime();
            const int choice = handleExistingFile(e.fileInfo.fileName(), born, static_cast<quint64>(local.size()),
                                                  remoteDate, e.size, resumable, false, e.uuid,
                                                  questionParent(view, e.channelID));
            if (choice == NO_CHOICE) {
                // The batch is gone, or the quit closed the question: the
                // record stays for the batch (or the quit) to settle.
                continue;
            }
            if (choice == ABORT || choice == SKIP || choice == SKIP_ALL) {
                if (TransferThreadManager::instance()->getTransferThread(e.uuid) != nullptr) {
                    emit transferSkipped(e.uuid, remoteFile, e.size);
                    removeTransfer(findTransfer(e.uuid, remoteFile));
                }
                continue;
            }
            // The question ran the event loop: the record may be gone.
            r = findTransfer(e.uuid, remoteFile);
            view = serverView(e.scHandlerID);
            if (r == nullptr || view == nullptr) continue;
            error = requestFile(view, r, choice == OVERWRITE, choice == RESUME);
            if (error != ERROR_ok || r->m_transferID == 0) {
                failStart(r, error, LogLevel_ERROR,
                          QStringLiteral("Error redownloading file: newTransferID = %1, errormsg = ").arg(r->m_transferID),
                          tr("Error redownloading file: <strong>%1</strong>"));
            }
            continue;
        }
        if (error != ERROR_ok || r->m_transferID == 0) {
            failStart(r, error, LogLevel_INFO,
                      QStringLiteral("Failed to start download for file %1, transferID = %2, errormsg = ")
                          .arg(remoteFile, QString::number(r->m_transferID)),
                      tr("Error downloading file: <strong>%1</strong>"));
        }
    }
}

void UIFileTransferManager::ecbRequestFile(const ECBData& answer, uint64 scHandlerID, uint64 channelID,
                                           const QString& uuid, const QString& fileName) {
    UIFileTransfer* found = findTransfer(uuid, fileName);
    if (answer.error == kFlooding) {
        log(LogLevel_ERROR, QStringLiteral("RequestFile error: %1 status=%2").arg(answer.errorMessage, QString::number(answer.error)));
        if (found) {
            found->m_status = answer.error;
            found->m_errorMessage = answer.errorMessage;
        }
        return;
    }
    unsigned int status = answer.error;
    if (answer.error == ERROR_ok) {
        if (found == nullptr) return;
        if (found->m_status == 0) {
            emit transferAdded(found);
            return;
        }
        status = found->m_status;
    }
    if (status != kInvalidChannelPassword) return;
    if (found) found->m_status = kInvalidChannelPassword;

    char* name = nullptr;
    const unsigned int nameError = vmxclient_getChannelVariableAsString(scHandlerID, channelID, 0, &name);
    if (nameError != ERROR_ok) {
        log(LogLevel_ERROR, QStringLiteral("Error getting channel name for requestFile: %1 (%2)")
                                .arg(libraryErrorText(nameError))
                                .arg(nameError));
        return;
    }
    const QString channelName = QString::fromUtf8(name ? name : "");
    vmxclient_freeMemory(name);
    answer.errorMessage.clear();

    QString password;
    const int result = passwordPrompt() ? passwordPrompt()(scHandlerID, channelID, channelName, &password)
                                        : defaultPasswordPrompt(scHandlerID, channelID, channelName, &password);
    if (result == 1) onRequestFilePasswordEntered(password, channelID, QVariant::fromValue<qulonglong>(scHandlerID));
    if (result == -1) return;  // the open question will retry when answered
    ChannelPasswordCache* cache = ChannelPasswordCache::forServer(scHandlerID);
    const bool remembered = cache != nullptr && cache->contains(channelID);
    ServerView* view = serverView(scHandlerID);
    // Only the refused downloads of this connection and channel are asked
    // again, each for its own file. Clearing the state of every record, and
    // skipping or asking again every record of a channel with that number,
    // would report the failed transfers of other channels and connections
    // as fine (their error gone), skip or restart a running transfer of the
    // channel, and fetch the refused file in place of each other one.
    const QList<UIFileTransfer*> records = m_transfers;
    for (UIFileTransfer* r : records) {
        if (!m_transfers.contains(r)) continue;
        if (r->m_scHandlerID != scHandlerID || r->m_channelID != channelID || r->m_upload ||
            r->m_status != kInvalidChannelPassword)
            continue;
        r->m_status = 0;
        r->m_errorMessage.clear();
        if (!remembered || result == 0 || view == nullptr) {
            r->m_finished = true;
            emit transferSkipped(r->getUuid(), r->m_fileName, r->m_size);
            continue;
        }
        // The refused request still holds its local file in the library:
        // it is let go before the file is asked for again.
        if (r->m_transferID != 0) vmxclient_haltTransfer(scHandlerID, r->m_transferID, 1, nullptr);
        r->m_transferID = 0;
        TransferThread* batch = TransferThreadManager::instance()->getTransferThread(r->getUuid());
        const bool overwrite = r->m_overwrite || (batch != nullptr && batch->getResumeChoice() == OVERWRITE);
        // Resuming needs a local file to continue: without one the file is
        // asked for from its start.
        const bool local = QFileInfo::exists(withSlash(r->m_downloadDir) + QFileInfo(r->m_fileName).fileName());
        const unsigned int error = requestFile(view, r, overwrite, !overwrite && local);
        if (error != ERROR_ok) log(LogLevel_INFO, QStringLiteral("Error requesting file in ecbRequestFile: %1").arg(error));
    }
}

void UIFileTransferManager::onRequestFilePasswordEntered(const QString& password, uint64 channelID,
                                                         const QVariant& data) {
    if (ChannelPasswordCache* cache = ChannelPasswordCache::forServer(data.toULongLong()))
        cache->setPassword(channelID, password);
}

QString UIFileTransferManager::uploadFiles(const FileInfoList& files, bool overwrite, bool resume) {
    for (const FileInfo& e : files) {
        QCoreApplication::processEvents();
        // The quit closed a question and went on: it stops the batches.
        if (m_quitting) return {};
        const QString localDir = withSlash(e.fileInfo.absolutePath());
        const QString remoteDir = withSlash(e.path);
        const QString remoteFile = remoteDir + e.fileInfo.fileName();
        if (e.fileInfo.fileName().isEmpty() && e.path != QStringLiteral("/")) {
            addTransfer(0, e.channelID, e.scHandlerID, true, QString(), e.uuid, e.path, QString());
            continue;
        }
        UIFileTransfer* r = addTransfer(0, e.channelID, e.scHandlerID, true, remoteFile, e.uuid, remoteDir, localDir);
        ServerView* view = serverView(e.scHandlerID);
        if (view == nullptr) {
            log(LogLevel_WARNING,
                QStringLiteral("Failed to get serverView while uploading, scHandlerID is: %1").arg(e.scHandlerID));
            if (TransferThread* batch = TransferThreadManager::instance()->getTransferThread(r->getUuid()))
                batch->stopTransfers(false);
            continue;
        }
        unsigned int error = ERROR_ok;
        // A pipe or device would block the library's open (and the UI
        // thread with it): only regular files are sent.
        const QFileInfo local(localDir + e.fileInfo.fileName());
        if (!local.isFile()) {
            error = ERROR_file_input_output_error;
        } else {
            const QString uuid = e.uuid;
            const QString code = view->errorCallbackList()->add(
                [this, uuid, remoteFile](const ECBData& answer) { ecbSendFile(answer, uuid, remoteFile); }, true, this);
            const QByteArray pw = channelPassword(e.scHandlerID, e.channelID);
            const QByteArray remote = remoteFile.toUtf8();
            const QByteArray source = localDir.toUtf8();
            const QByteArray rc = code.toUtf8();
            anyID id = 0;
            error = vmxclient_sendFile(e.scHandlerID, e.channelID, pw.constData(), remote.constData(),
                                       overwrite ? 1 : 0, resume ? 1 : 0, source.constData(), &id, rc.constData());
            if (error == ERROR_ok) {
                r->m_transferID = id;
                uint64 size = 0;
                if (id != 0 && vmxclient_getTransferFileSize(id, &size) == ERROR_ok) r->m_size = size;
            }
        }
        if (error != ERROR_ok) {
            QString text = libraryErrorText(error);
            if (!text.isEmpty())
                log(LogLevel_ERROR, QStringLiteral("Error sending file: error = %1, transferId = 0: %2").arg(error).arg(text));
            if (text.isEmpty()) text = QStringLiteral("error %1").arg(error);
            r->m_status = error;
            r->m_errorMessage = text;
            // A start that failed ends its record: nothing will report it.
            r->m_finished = true;
            emit transferUpdate(r);
            return text;
        }
    }
    return {};
}

void UIFileTransferManager::ecbSendFile(const ECBData& answer, const QString& uuid, const QString& fileName) {
    if (answer.error != ERROR_ok) return;
    if (UIFileTransfer* r = findTransfer(uuid, fileName)) emit transferAdded(r);
}

namespace {
int defaultPasswordPrompt(uint64 scHandlerID, uint64 channelID, const QString& channelName, QString* password) {
    ServerView* view = UIFileTransferManager::serverView(scHandlerID);
    PasswordDialog* dialog = PasswordDialog::showDialog(view, channelID, channelName,
                                                        QVariant::fromValue<qulonglong>(scHandlerID));
    if (dialog == nullptr) return -1;
    QString typed;
    QObject::connect(dialog, &PasswordDialog::passwordDataEntered,
                     [&typed](const QString& text, quint64, const QVariant&) { typed = text; });
    const int result = dialog->exec();
    if (result != 0) *password = typed;
    return result != 0 ? 1 : 0;
}
}  // namespace

// ---------------------------------------------------------------- existing files

int UIFileTransferManager::handleExistingFile(const QString& fileName, const QDateTime& dateA, quint64 sizeA,
                                              const QDateTime& dateB, quint64 sizeB, bool resumeOffered,
                                              bool orderSwapped, const QString& uuid, QWidget* parent) {
    TransferThread* batch = TransferThreadManager::instance()->getTransferThread(uuid);
    if (batch == nullptr) {
        log(LogLevel_INFO, QStringLiteral("Error thread not listed ") + uuid);
        return NO_CHOICE;
    }
    const int stored = batch->getResumeChoice();
    if (stored != NO_CHOICE) {
        batch->clearWaitingForUser();
        return stored;
    }
    // A quit that closed a question and went on leaves every batch to the
    // quit (stopped, and stored by Save): nothing more is asked.
    if (m_quitting) return NO_CHOICE;
    QPointer<QWidget> owner(parent);
    QPointer<TransferThread> alive(batch);
    // The question runs the event loop, in which the program may end.
    QPointer<UIFileTransferManager> self(this);
    for (;;) {
        batch->setWaitingForUser();
        // Not a child of `owner`: the file browser (or tab) it is shown over
        // can be closed while the question is open, and a child went with
        // it, so that reading the answer afterwards read a freed dialog. It
        // is placed over the owner's window instead, and stays modal.
        auto* dialog = new TransferResumeDialog(fileName, sizeA, dateA, sizeB, dateB, resumeOffered, orderSwapped,
                                                batch->isQueue(), nullptr);
        if (owner) {
            owner->raise();
            dialog->adjustSize();
            dialog->move(owner->window()->frameGeometry().center() - dialog->rect().center());
        }
        dialog->setWindowModality(Qt::ApplicationModal);
        // The owner may be deleted while the question runs (its window
        // closed), taking the question along: that counts as the question
        // closed without an answer.
        QPointer<TransferResumeDialog> asked(dialog);
        const int ran = dialog->run();
        const bool answered = !asked.isNull();
        const int result = answered ? ran : 0;
        const bool byQuit = answered && dialog->closedByQuit();
        const bool quitRefused = answered && dialog->quitRefusedSinceClosed();
        const bool applyToAll = answered && dialog->isApplyToAll();
        if (answered) delete dialog;
        if (alive.isNull() || self.isNull()) return NO_CHOICE;
        if (result == 0 && byQuit) {
            // Closed by the quit, not answered: neither an Overwrite nor an
            // abort (an abort deletes the unfinished files that Save is
            // about to keep). After No the question still stands.
            if (quitRefused) continue;
            m_quitting = true;
            return NO_CHOICE;
        }
        if (result == 0) {
            batch->setResumeChoice(ABORT);
            batch->setAborted();
            batch->cancelTransfers(true);
            batch->clearWaitingForUser();
            return ABORT;
        }
        if (applyToAll || result == SKIP_ALL) batch->setResumeChoice(result);
        batch->clearWaitingForUser();
        return result;
    }
}

void UIFileTransferManager::onFileExists(anyID transferID, uint64 channelID, const QString& uuid,
                                         quint64 existingSize, uint64 scHandlerID, const QString& remoteFolder) {
    m_fileExistsQueue.append(FileExists{transferID, channelID, scHandlerID, uuid, existingSize, remoteFolder});
    m_fileExistsTimer.stop();
    if (m_fileExistsQueue.size() >= m_uploadCount)
        resendTransfers();
    else
        m_fileExistsTimer.start(1000, this);
}

void UIFileTransferManager::skipTransfer(const QString& uuid, const QString& localFile) {
    if (uuid.isEmpty() || TransferThreadManager::instance()->getTransferThread(uuid) == nullptr) return;
    emit transferSkipped(uuid, localFile, 0);
}

void UIFileTransferManager::resendTransfers() {
    while (!m_fileExistsQueue.isEmpty() && !m_quitting) {
        const FileExists entry = m_fileExistsQueue.takeFirst();
        char* text = nullptr;
        if (vmxclient_getTransferFileName(entry.transferID, &text) != ERROR_ok) {
            log(LogLevel_ERROR, QStringLiteral("onFileTransferStatus resending: Error getting filename"));
            continue;
        }
        const QString name = QString::fromUtf8(text ? text : "");
        vmxclient_freeMemory(text);
        text = nullptr;
        if (vmxclient_getTransferFilePath(entry.transferID, &text) != ERROR_ok) {
            log(LogLevel_ERROR, QStringLiteral("onFileTransferStatus resending: Error getting filepath"));
            continue;
        }
        const QString folder = QString::fromUtf8(text ? text : "");
        vmxclient_freeMemory(text);
        const QString localFile = QDir::fromNativeSeparators(folder + QDir::separator() + name);
        const QFileInfo local(localFile);
        // Only a regular file is sent again: a pipe would block the library.
        if (!local.isFile()) {
            log(LogLevel_WARNING, QStringLiteral("Trying to resend, file does not exist: ") + localFile);
            // The batch still waits for this upload. Handed back unasked,
            // its start fails the record (nothing but a regular file is
            // opened), so the batch ends with an error instead of waiting
            // for it for ever.
            auto* item = new TransferItem;
            item->source = localFile;
            item->targetFolder = entry.remoteFolder;
            item->upload = true;
            TransferThreadManager::instance()->addTransferThread(entry.scHandlerID, entry.channelID, {item},
                                                                 entry.uuid);
            continue;
        }
        const quint64 localSize = static_cast<quint64>(local.size());
        const bool resume = entry.existingSize < localSize;
        // Without its tab or its browser nobody can be asked: the batch
        // skips the file, and the pass goes on with the rest of the queue.
        // Ended with a return, as at first, this file stayed "started" in
        // its batch for good, and the files behind it in the queue waited
        // for the next refused upload (of any batch) to be asked about.
        ServerView* view = serverView(entry.scHandlerID);
        if (view == nullptr) {
            log(LogLevel_WARNING, QStringLiteral("Trying to resend but scHandler does not exist: %1").arg(entry.scHandlerID));
            skipTransfer(entry.uuid, localFile);
            continue;
        }
        auto* browser = qobject_cast<QWidget*>(view->browserOf(entry.channelID));
        if (browser == nullptr) {
            log(LogLevel_WARNING,
                QStringLiteral("Didn't find filebrowser on serverView with scHandlerID: %1").arg(entry.scHandlerID));
            skipTransfer(entry.uuid, localFile);
            continue;
        }
        QDateTime remoteDate;
        if (auto* fb = qobject_cast<FileBrowser*>(browser))
            if (const uint64 t = fb->getFileDateTime(name); t != 0)
                remoteDate = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(t));
        // Many Linux file systems (and older kernels) keep no creation
        // time: the question would call the date of a file on this disk
        // unknown. Its last change stands in for it there.
        QDateTime born = local.birthTime();
        if (!born.isValid()) born = local.lastModified();
        const int choice =
            handleExistingFile(name, born, localSize, remoteDate, entry.existingSize, resume, true, entry.uuid,
                               browser->isVisible() ? browser : view->window());
        if (choice == ABORT || choice == SKIP || choice == SKIP_ALL) {
            if (TransferThreadManager::instance()->getTransferThread(entry.uuid) != nullptr) {
                emit transferSkipped(entry.uuid, localFile, entry.existingSize);
                removeTransfer(getTransferByID(entry.transferID));
            }
            continue;
        }
        // Only an answer sends the file again. No answer (the batch is gone,
        // or the quit closed the question) sends nothing: sent with
        // overwrite it would replace the server's file, which nobody chose.
        if (choice != RESUME && choice != OVERWRITE) continue;
        auto* item = new TransferItem;
        item->source = localFile;
        item->targetFolder = entry.remoteFolder;
        item->size = static_cast<uint64>(localSize);
        item->upload = true;
        item->resume = choice == RESUME;
        item->overwrite = choice != RESUME;
        TransferThreadManager::instance()->addTransferThread(entry.scHandlerID, entry.channelID, {item}, entry.uuid);
    }
}
