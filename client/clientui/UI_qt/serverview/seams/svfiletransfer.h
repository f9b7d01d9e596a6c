#pragma once
// File transfers and remote icons. Absent: no transfers, no icons.

#include <QString>

class QWidget;

#include <vmxclient/vmxclient_types.h>

class SvFileTransfer {
public:
    virtual ~SvFileTransfer() = default;
    virtual void stopTransfers(uint64 /*scHandlerID*/) {}
    virtual bool isStoppingTransfers(uint64 /*scHandlerID*/) const { return false; }
    virtual int countUnfinishedTransfers(uint64 /*scHandlerID*/) const { return 0; }
    virtual void restoreTransfers(uint64 /*scHandlerID*/) {}
    virtual QString getIconPath(uint64 /*scHandlerID*/, quint32 /*iconID*/) const { return {}; }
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
    // The window of the main window's transfer view, null when none.
    virtual QWidget* transferViewWindow() const { return nullptr; }
    // Queues the resume-or-overwrite question of an upload.
    virtual void onFileExists(anyID /*transferID*/, uint64 /*channelID*/, const QString& /*remotePath*/,
                              quint64 /*size*/, uint64 /*scHandlerID*/, const QString& /*localFolder*/,
                              QWidget* /*parent*/) {}
    // The connection's icon browser, opened or raised.
    virtual void showIconViewer(QWidget* /*view*/, QWidget* /*mainWindow*/) {}
};
