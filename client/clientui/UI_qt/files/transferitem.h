#pragma once
// One transfer as the file browser and the upload gatherer hand it to the
// transfer manager. An upload names the local path (a folder with a
// trailing "/") and the remote folder; a download the remote path (a
// folder with a trailing "/"), the local folder and the entry's time. The
// batch that receives a list owns its records.

#include <QList>
#include <QString>

#include <vmxclient/vmxclient_types.h>

struct TransferItem {
    QString firstPath;
    QString secondPath;
    qint64 size = 0;
    uint64 dateTime = 0;  // seconds since 1970, downloads only
    bool upload = false;
    bool resume = false;
    bool overwrite = false;
    quint32 transferID = 0;
};

// The browser's name for the same record.
using FileInfo = TransferItem;
using FileInfoList = QList<TransferItem*>;
