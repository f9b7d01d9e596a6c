#pragma once
// What the file browser needs of the transfer machinery that the transfer
// subsystem provides: the running batches, new batches, recursive folder
// downloads and the folders uploads create. The stand-in knows no
// transfers and creates no batch (it frees the records it is given).

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

#include "transferitem.h"

class TransferManagerSeam : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~TransferManagerSeam() override = default;

    // An unfinished batch of that connection and channel holds the path
    // with that folder.
    virtual bool isTransferActive(uint64 /*scHandlerID*/, uint64 /*channelID*/, const QString& /*path*/,
                                  const QString& /*folder*/, bool /*upload*/) const {
        return false;
    }
    // Takes the records (the list is left empty); the new batch, or null
    // when none was made.
    virtual QObject* addTransferThread(uint64 scHandlerID, uint64 channelID, QList<TransferItem*>& records,
                                       const QString& text);
    // The channel of a recursive download still listing folders; 0 when none.
    virtual uint64 getRecursiveDownloadChannel(uint64 /*scHandlerID*/) const { return 0; }
    virtual void startRecursiveDownload(uint64 /*scHandlerID*/, uint64 /*channelID*/, const QStringList& /*folders*/,
                                        const QString& /*localFolder*/, const QString& /*browserPath*/,
                                        QObject* /*batch*/) {}

    // The installed manager (the stand-in until one is installed); null
    // installs the stand-in again.
    static TransferManagerSeam& current();
    static void install(std::shared_ptr<TransferManagerSeam> manager);

signals:
    // An upload batch created a remote folder (full path).
    void directoryCreated(const QString& path, uint64 scHandlerID, uint64 channelID);
};
