#pragma once
// One file or folder of a transfer batch as the file browser, the upload
// gatherer and the transfer machinery hand it on. `source` is the remote
// path of a download or the local path of an upload (a folder with a
// trailing "/"); `targetFolder` the local folder a download goes to or the
// remote folder an upload goes to. The batch that receives a list owns its
// records.

#include <QList>
#include <QString>

#include <vmxclient/vmxclient_types.h>

struct TransferItem {
    // Where the record is in its batch.
    enum State { Waiting = 0, Started = 1, Accepted = 2, Failed = 3 };

    QString source;
    QString targetFolder;
    uint64 size = 0;  // bytes; 0 for a folder or when unknown
    uint64 dateTime = 0;  // seconds since 1970, downloads only
    bool upload = false;
    bool resume = false;
    bool overwrite = false;
    quint32 transferID = 0;
    int state = Waiting;
};

