/*
 * Forwards calls from the file browser, the server view and the main window to the transfer
 * managers, turning their records into plain values on the way. Batch-wide work goes to
 * TransferThreadManager, single transfers to UIFileTransferManager, whose instance may be null and
 * is tested before most calls. State kept here is small: the transfer window, the batch IDs of
 * taken transfers and the listener connections. A taken transfer has lost its record, so its later
 * skip or file-exists question finds the batch through the remembered ID. The main window attaches
 * before the managers can show tray messages, and detaching ends the questions before the manager.
 */
#include "filetransferservices.h"

#include <QFileInfo>

#include "filetransferview.h"
#include "foundation/uilog.h"
#include "shell/platform/platformhelpers.h"
#include "transferresumedialog.h"
#include "transferthread.h"
#include "transferthreadmanager.h"
#include "uifiletransfer.h"
#include "unfinishedbox.h"

namespace {
// Shared by the static setter and transferViewWindow(). The QPointer turns null by itself when the
// window is deleted, so a closed transfer window is never handed out as a dangling pointer.
QPointer<QWidget>& transferView() {
    static QPointer<QWidget> view;
    return view;
}
}  // namespace

// ---------------------------------------------------------------- browser

// The transfer manager is made when the main window attaches (it connects
// to the window as it is made), after this service is installed; the relay
// of its created folders is connected then.
TransferManagerService::TransferManagerService() = default;

bool TransferManagerService::isTransferActive(uint64 scHandlerID, uint64 channelID, const QString& path,
                                              const QString& folder, bool upload) const {
    return TransferThreadManager::instance()->isTransferActive(scHandlerID, channelID, path, folder, upload);
}

QObject* TransferManagerService::addTransferThread(uint64 scHandlerID, uint64 channelID, QList<TransferItem*>& records,
                                                   const QString& text) {
    // The swap leaves the caller's list empty, so after the call the items are listed only in what
    // the manager was given and the caller cannot queue them a second time.
    QList<TransferItem*> taken;
    taken.swap(records);
    return TransferThreadManager::instance()->addTransferThread(scHandlerID, channelID, taken, text);
}

uint64 TransferManagerService::getRecursiveDownloadChannel(uint64 scHandlerID) const {
    UIFileTransferManager* manager = UIFileTransferManager::instance();
    // 0 stands for no manager here, so a caller cannot tell that case from a manager that itself
    // answers 0.
    return manager ? manager->getRecursiveDownloadChannel(scHandlerID) : 0;
}

void TransferManagerService::startRecursiveDownload(uint64 scHandlerID, uint64 channelID, const QStringList& folders,
                                                    const QString& localFolder, const QString& browserPath,
                                                    QObject* batch) {
    // Without a manager the request is dropped silently. A batch object that is not a
    // TransferThread, or a null one, reaches the manager as null because of the qobject_cast.
    if (UIFileTransferManager* manager = UIFileTransferManager::instance())
        manager->startRecursiveDownload(scHandlerID, channelID, folders, localFolder, browserPath,
                                        qobject_cast<TransferThread*>(batch));
}

// ---------------------------------------------------------------- server view

void ServerViewTransfers::setTransferView(QWidget* view) { transferView() = view; }

void ServerViewTransfers::stopTransfers(uint64 scHandlerID) {
    TransferThreadManager::instance()->stopServerTransfers(scHandlerID);
}

bool ServerViewTransfers::isStoppingTransfers(uint64 scHandlerID) const {
    return TransferThreadManager::instance()->isServerTransferInterrupted(scHandlerID);
}

int ServerViewTransfers::countUnfinishedTransfers(uint64 scHandlerID) const {
    return TransferThreadManager::instance()->countUnfinishedTransfers(scHandlerID);
}

void ServerViewTransfers::restoreTransfers(uint64 scHandlerID) {
    // The table starts empty and ends with this call, so nothing the manager may put into it gets
    // back to the server view.
    UnfinishedTransferTable table;
    TransferThreadManager::instance()->restoreTransfers(scHandlerID, table);
}

QMessageBox* ServerViewTransfers::makeUnfinishedBox(uint64 scHandlerID, QMessageBox::Icon icon, const QString& title,
                                                    const QString& text, QMessageBox::StandardButtons buttons,
                                                    QWidget* parent, Qt::WindowFlags flags) {
    return new UnfinishedBox(scHandlerID, icon, title, text, buttons, parent, flags);
}

// Lets the server view ask about a box without knowing its class. A null pointer or another kind
// of box fails the cast and gives 0.
uint64 ServerViewTransfers::unfinishedBoxConnection(const QWidget* box) const {
    const auto* asked = qobject_cast<const UnfinishedBox*>(box);
    return asked != nullptr ? asked->getServerConnectionHandlerID() : 0;
}

bool ServerViewTransfers::restoredTransfersWaiting() const {
    return TransferThreadManager::instance()->m_waitingForListings;
}

uint64 ServerViewTransfers::recursiveDownloadChannel(uint64 scHandlerID) const {
    UIFileTransferManager* manager = UIFileTransferManager::instance();
    return manager ? manager->getRecursiveDownloadChannel(scHandlerID) : 0;
}

void ServerViewTransfers::onRecursiveFileListEntry(uint64 scHandlerID, uint64 channelID, const QString& path,
                                                   const QString& name, int type, uint64 size, uint64 incompleteSize,
                                                   uint64 datetime) {
    if (UIFileTransferManager* manager = UIFileTransferManager::instance())
        manager->onRecursiveFileListEntry(scHandlerID, channelID, path, name, type, size, incompleteSize, datetime);
}

void ServerViewTransfers::onRecursiveFileListFinished(uint64 scHandlerID, uint64 channelID, const QString& path,
                                                      QWidget*) {
    if (UIFileTransferManager* manager = UIFileTransferManager::instance())
        manager->onRecursiveFileListFinished(scHandlerID, channelID, path);
}

// Hands a transfer's paths to the caller and removes its record. False means that the ID is
// unknown and nothing was changed; info may be null when only the removal is wanted.
bool ServerViewTransfers::takeTransfer(anyID transferID, TransferInfo* info) {
    UIFileTransferManager* manager = UIFileTransferManager::instance();
    UIFileTransfer* r = manager ? manager->getTransferByID(transferID) : nullptr;
    if (r == nullptr) return false;
    if (info != nullptr) {
        info->channelID = r->m_channelID;
        // For an upload with m_sourceDir "/home/a/" and m_fileName "sub/x.txt" this gives
        // "/home/a/x.txt": only the last part of the name is used. No separator is added, so
        // m_sourceDir must end with its own.
        info->localPath = r->m_upload ? r->m_sourceDir + QFileInfo(r->m_fileName).fileName() : r->m_downloadDir;
        // The folder the upload went to.
        info->remotePath = r->m_upload ? r->m_downloadDir : r->m_sourceDir;
    }
    // Has to come before the removal, which ends the use of r. The batch ID is what
    // skipTakenTransfer() and onFileExists() need later; taking the same transfer ID again
    // replaces the entry.
    m_takenBatches.insert(transferID, r->getUuid());
    manager->removeTransfer(r);
    return true;
}

void ServerViewTransfers::skipTakenTransfer(anyID transferID, const QString& localPath) {
    // take() also deletes the entry, so each taken transfer is answered once: a second skip finds
    // an empty ID and returns. The entry goes even when there is no manager left.
    const QString uuid = m_takenBatches.take(transferID);
    UIFileTransferManager* manager = UIFileTransferManager::instance();
    if (manager == nullptr || uuid.isEmpty()) return;
    manager->skipTransfer(uuid, localPath);
}

// A hidden window counts as none, so a question is not given a parent the user cannot see.
QWidget* ServerViewTransfers::transferViewWindow() const {
    QWidget* view = transferView().data();
    return view != nullptr && view->isVisible() ? view : nullptr;
}

void ServerViewTransfers::onFileExists(anyID transferID, uint64 channelID, const QString& remotePath, quint64 size,
                                       uint64 scHandlerID, const QString&, QWidget*) {
    UIFileTransferManager* manager = UIFileTransferManager::instance();
    // Uses up the entry takeTransfer() made. For a transfer that was not taken the ID is empty,
    // and the manager is still called with it, unlike in skipTakenTransfer().
    const QString uuid = m_takenBatches.take(transferID);
    if (manager == nullptr) return;
    manager->onFileExists(transferID, channelID, uuid, size, scHandlerID, remotePath);
}

// ---------------------------------------------------------------- main window

bool MainWindowTransfers::findTransfer(anyID transferID, Record* record) const {
    // The record is written only when the transfer is found, so on false the caller's values are
    // untouched. A null record makes this a plain test for existence.
    UIFileTransferManager* manager = UIFileTransferManager::instance();
    UIFileTransfer* r = manager ? manager->getTransferByID(transferID) : nullptr;
    if (r == nullptr) return false;
    if (record != nullptr) {
        record->serverConnectionHandlerID = r->m_scHandlerID;
        record->channelID = r->m_channelID;
        // The path is the server's side in both directions: an upload's target is in
        // m_downloadDir, a download's origin in m_sourceDir.
        record->path = r->m_upload ? r->m_downloadDir : r->m_sourceDir;
        record->queued = r->m_isQueue;
    }
    return true;
}

namespace {
// Lookup shared by the status setters below. Null covers both a missing manager and an unknown ID,
// and the setters then do nothing, so a late status for a removed transfer is harmless.
UIFileTransfer* record(anyID transferID) {
    UIFileTransferManager* manager = UIFileTransferManager::instance();
    return manager ? manager->getTransferByID(transferID) : nullptr;
}
}  // namespace

void MainWindowTransfers::storeStatus(anyID transferID, unsigned int status) {
    if (UIFileTransfer* r = record(transferID)) r->m_status = status;
}

void MainWindowTransfers::setDone(anyID transferID, const QString& errorText) {
    UIFileTransfer* r = record(transferID);
    if (r == nullptr) return;
    r->m_finished = true;
    // An empty text keeps an error stored earlier, so a closing status without a message does not
    // wipe the reason of a failure.
    if (!errorText.isEmpty()) r->m_errorMessage = errorText;
    // The instance needs no null test here: record() has just found r through it. The flags are
    // set first, so they are in place when the manager retires the transfer.
    UIFileTransferManager::instance()->retireFinishedSoon(transferID);
}

void MainWindowTransfers::setStopped(anyID transferID) {
    UIFileTransfer* r = record(transferID);
    // A halt wins over a stop: stopping is also how a halted transfer ends, and marking it
    // cancelled as well would mix up the two states.
    if (r != nullptr && !r->m_halted) r->m_cancelled = true;
}

void MainWindowTransfers::clearStoppedAndQueued(anyID transferID) {
    UIFileTransfer* r = record(transferID);
    if (r == nullptr) return;
    // Resets both marks that setStopped() works with, so a later stop can be recorded again.
    // m_isQueue is left as it is.
    r->m_halted = false;
    r->m_cancelled = false;
}

int MainWindowTransfers::simultaneousDownloads() const {
    return TransferThreadManager::instance()->getSimultaneousDownloads();
}
int MainWindowTransfers::simultaneousUploads() const {
    return TransferThreadManager::instance()->getSimultaneousUploads();
}
qint64 MainWindowTransfers::downloadSpeedLimit() const {
    return static_cast<qint64>(TransferThreadManager::instance()->getDownloadSpeedLimit());
}
qint64 MainWindowTransfers::uploadSpeedLimit() const {
    return static_cast<qint64>(TransferThreadManager::instance()->getUploadSpeedLimit());
}
void MainWindowTransfers::setSimultaneousDownloads(int count) {
    TransferThreadManager::instance()->setSimultaneousDownloads(count);
}
void MainWindowTransfers::setSimultaneousUploads(int count) {
    TransferThreadManager::instance()->setSimultaneousUploads(count);
}
void MainWindowTransfers::setDownloadSpeedLimit(qint64 kib) {
    // Clamped before the cast: -1 would otherwise turn into 18446744073709551615 as an unsigned
    // value. Any negative limit is stored as 0.
    TransferThreadManager::instance()->setDownloadSpeedLimit(static_cast<quint64>(qMax<qint64>(0, kib)));
}
void MainWindowTransfers::setUploadSpeedLimit(qint64 kib) {
    TransferThreadManager::instance()->setUploadSpeedLimit(static_cast<quint64>(qMax<qint64>(0, kib)));
}

// Registers one listener for both slot and speed limit changes and returns the ID that removes
// both. IDs count up from 1, so 0 is free to mean that an empty listener was refused.
int MainWindowTransfers::addChangeListener(ChangeListener listener) {
    if (!listener) return 0;
    const int id = m_nextListener++;
    TransferThreadManager* manager = TransferThreadManager::instance();
    // The manager is also the context object, so Qt drops the connection with it. The listener is
    // copied into the lambda and need not outlive this call. The signal's direction becomes a
    // bool: 0 is false, any other value true.
    m_slotListeners.insert(id, QObject::connect(manager, &TransferThreadManager::transferSlotsChanged, manager,
                                                [listener](int direction) {
                                                    listener(TransferValue::Slots, direction != 0);
                                                }));
    m_limitListeners.insert(id, QObject::connect(manager, &TransferThreadManager::transferSpeedLimitChanged, manager,
                                                 [listener](int direction) {
                                                     listener(TransferValue::SpeedLimit, direction != 0);
                                                 }));
    return id;
}

void MainWindowTransfers::removeChangeListener(int id) {
    // An unknown ID, 0 included, takes a default connection out of the hash, and disconnecting
    // that only returns false. Removing twice is therefore harmless.
    QObject::disconnect(m_slotListeners.take(id));
    QObject::disconnect(m_limitListeners.take(id));
}

void MainWindowTransfers::start() { UIFileTransferManager::instance(); }

void MainWindowTransfers::attachMainWindow(QObject* window) {
    // The window has announced itself: the batches' manager is made here
    // and connects to it itself.
    if (window == nullptr) return;
    TransferThreadManager::instance();
    // The handler set below is static and can outlive the window. Capturing a QPointer lets it
    // notice the deletion, where a plain pointer would dangle.
    QPointer<QObject> target(window);
    TransferThreadManager::setTrayMessage([target](const QString& title, const QString& text) {
        // The main window's tray shows the message; gone, there is none.
        if (target.isNull()) {
            // The batch's completion message is what looks for the window:
            // the line names the batch's file.
            uilog::assertionAt(QStringLiteral("mainWindow"), "client/clientui/UI_qt/transferthread", __LINE__);
            return;
        }
        // No balloon over a full-screen program (a game, a presentation).
        if (platform::helpers().isForegroundWindowFullscreen()) return;
        // The window is known only as a QObject, so the call goes by name: it needs an invokable
        // showTrayMessage taking two QStrings, and a renamed method would fail at run time, not
        // when compiling.
        QMetaObject::invokeMethod(target.data(), "showTrayMessage", Q_ARG(QString, title), Q_ARG(QString, text));
    });
}

void MainWindowTransfers::detachMainWindow() {
    // Cleared first, so batches that end during the rest of the teardown send no message to the
    // departing window.
    TransferThreadManager::setTrayMessage({});
    // Open questions go first: their answers would reach batches that are
    // about to be stopped.
    TransferResumeDialog::closeAll();
    UIFileTransferManager::destroyInstance();
}

QWidget* MainWindowTransfers::makeTransferView() {
    auto* view = new FileTransferView(ImprovedWidget::programWindow());
    // Registered so that transferViewWindow() can offer it to the server view. Making another view
    // replaces the earlier one there.
    ServerViewTransfers::setTransferView(view);
    return view;
}

int MainWindowTransfers::activeTransferCount() const {
    return TransferThreadManager::instance()->getActiveTransferCount(UIFileTransfer::BOTH);
}

void MainWindowTransfers::closeOpenQuestions() { TransferResumeDialog::closeAll(); }

void MainWindowTransfers::quitRefused() { TransferResumeDialog::quitRefused(); }

void MainWindowTransfers::markWaitingForUser() {
    for (TransferThread* batch : TransferThreadManager::instance()->getTransferThreads()) batch->setWaitingForUser();
}

void MainWindowTransfers::saveForResume() { TransferThreadManager::instance()->saveUnfinishedTransfers(0); }

void MainWindowTransfers::stopAll() {
    // Stopped without deleting: the partial files are what a restore after
    // the next login continues.
    for (TransferThread* batch : TransferThreadManager::instance()->getTransferThreads()) {
        // The same call with true is the tree view's Cancel.
        batch->stopTransfers(false);
        // Takes back the mark markWaitingForUser() set on every batch before the quit question.
        batch->clearWaitingForUser();
    }
}
