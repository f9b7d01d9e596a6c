#pragma once
// File transfers and remote icons. Absent: no transfers, no icons.

#include <QMessageBox>
#include <QString>

#include <functional>

class QObject;
class QWidget;

#include <vmxclient/vmxclient_types.h>

class SvFileTransfer {
public:
    virtual ~SvFileTransfer() = default;
    virtual void stopTransfers(uint64 /*scHandlerID*/) {}
    virtual bool isStoppingTransfers(uint64 /*scHandlerID*/) const { return false; }
    virtual int countUnfinishedTransfers(uint64 /*scHandlerID*/) const { return 0; }
    virtual void restoreTransfers(uint64 /*scHandlerID*/) {}
    // The box asking whether to resume a server's stored transfers, made
    // hidden on the heap and deleting itself when closed; it keeps the
    // connection it asks about. Absent: null (the prompts make a plain box).
    virtual QMessageBox* makeUnfinishedBox(uint64 /*scHandlerID*/, QMessageBox::Icon /*icon*/,
                                           const QString& /*title*/, const QString& /*text*/,
                                           QMessageBox::StandardButtons /*buttons*/, QWidget* /*parent*/,
                                           Qt::WindowFlags /*flags*/) {
        return nullptr;
    }
    // The connection a box of makeUnfinishedBox asks about; 0 for any other.
    virtual uint64 unfinishedBoxConnection(const QWidget* /*box*/) const { return 0; }
    // The local file of a server's icon; empty for icon 0 and while the
    // file is missing (its download then starts). The three tags travel with
    // the download and come back with iconAvailable, so a receiver knows its
    // own request.
    virtual QString getIconPath(uint64 /*scHandlerID*/, quint32 /*iconID*/, uint64 /*tag1*/, int /*tag2*/,
                                uint64 /*tag3*/) const {
        return {};
    }
    // Calls `available` (server unique identifier, icon id, tag 1, tag 2,
    // local path) for every downloaded icon until `owner` is destroyed.
    // Absent: never called.
    using IconAvailable = std::function<void(const QString&, quint32, uint64, int, const QString&)>;
    virtual void onIconAvailable(QObject* /*owner*/, IconAvailable /*available*/) {}
    // Each tab hands its main window here: the ends of downloads no
    // transfer record owns (server icons) reach the icon cache through the
    // window's transferCompleted and transferFailed.
    virtual void connectTransferEnds(QObject* /*mainWindow*/) {}
    // The tab's connection ended: icons that failed to download for that
    // server are asked for again.
    virtual void clearFailedIcons(const QString& /*serverUniqueIdentifier*/) {}
    // Recursive downloads that list folders through the view.
    virtual uint64 recursiveDownloadChannel(uint64 /*scHandlerID*/) const { return 0; }
    virtual void onRecursiveFileListEntry(uint64 /*scHandlerID*/, uint64 /*channelID*/, const QString& /*path*/,
                                          const QString& /*name*/, int /*type*/, uint64 /*size*/,
                                          uint64 /*incompleteSize*/, uint64 /*datetime*/) {}
    virtual void onRecursiveFileListFinished(uint64 /*scHandlerID*/, uint64 /*channelID*/, const QString& /*path*/,
                                             QWidget* /*parent*/) {}
    // Saved transfers still wait to be queued again.
    virtual bool restoredTransfersWaiting() const { return false; }
    // A transfer the manager knows, taken out of it; false when unknown.
    struct TransferInfo {
        QString localPath;
        QString remotePath;
        uint64 channelID = 0;
    };
    virtual bool takeTransfer(anyID /*transferID*/, TransferInfo* /*info*/) { return false; }
    // A transfer taken out whose question cannot be asked: its batch skips
    // the file (`localPath` as takeTransfer gave it) instead of waiting for
    // it.
    virtual void skipTakenTransfer(anyID /*transferID*/, const QString& /*localPath*/) {}
    // The window of the main window's transfer view, null when none.
    virtual QWidget* transferViewWindow() const { return nullptr; }
    // Queues the resume-or-overwrite question of an upload.
    virtual void onFileExists(anyID /*transferID*/, uint64 /*channelID*/, const QString& /*remotePath*/,
                              quint64 /*size*/, uint64 /*scHandlerID*/, const QString& /*localFolder*/,
                              QWidget* /*parent*/) {}
    // The connection's icon browser, opened or raised.
    virtual void showIconViewer(QWidget* /*view*/, QWidget* /*mainWindow*/) {}
    // Whether pickIcon opens a picker at all. Without one, callers that
    // would wait for its answer (the permission tree's icon cells) keep a
    // plain line edit for the icon ID instead.
    virtual bool hasIconPicker() const { return false; }
    // The icon browser asked for one icon: `chosen` gets the icon the user
    // double-clicks, `cancelled` runs when the user gives up. Absent:
    // nothing opens.
    virtual void pickIcon(QWidget* /*view*/, QWidget* /*parent*/, quint32 /*currentIcon*/,
                          std::function<void(quint32)> /*chosen*/, std::function<void()> /*cancelled*/) {}
};
