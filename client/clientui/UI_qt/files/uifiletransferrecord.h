#pragma once
// The interface's record of one file (or folder) being transferred, and the
// description of one file a batch hands to the transfer manager. The
// manager creates, owns and deletes every record; everyone else reads and
// updates them on the UI thread through the pointers its signals carry.

#include <QFileInfo>
#include <QList>
#include <QMetaType>
#include <QString>

#include <vmxclient/vmxclient_types.h>

class UIFileTransfer {
public:
    // Directions of the counting and progress queries.
    enum Direction { UPLOAD = 0, DOWNLOAD = 1, BOTH = 2 };

    UIFileTransfer(anyID transferID, uint64 channelID, uint64 scHandlerID, bool upload, const QString& fileName,
                   const QString& downloadDir, const QString& sourceDir, bool isQueue, bool dirOnly);

    QString getUuid() const { return m_uuid; }
    QString getDownloadDir() const { return m_downloadDir; }

    // The file's key in its batch: the source folder and the file's name.
    QString recordName() const;

    anyID m_transferID = 0;
    uint64 m_channelID = 0;
    uint64 m_scHandlerID = 0;
    QString m_fileName;
    QString m_downloadDir;
    QString m_sourceDir;
    QString m_errorMessage;
    bool m_finished = false;
    bool m_cancelled = false;
    bool m_halted = false;
    bool m_upload = false;
    int m_percent = 0;
    bool m_isQueue = false;
    bool m_dirOnly = false;
    uint64 m_size = 0;
    uint64 m_sizeDone = 0;
    uint64 m_lastSizeDone = 0;
    uint64 m_currentSpeed = 0;
    uint64 m_averageSpeed = 0;
    uint64 m_timeLeft = 0;
    QString m_uuid;
    unsigned int m_status = 0;
    // The last request of a download was to replace an existing file: a
    // retry of it must not resume (append to) that file.
    bool m_overwrite = false;
};

// One file a batch wants transferred: for a download the remote file (its
// path() the remote folder), for an upload the local file; `path` is the
// target folder.
struct FileInfo {
    FileInfo() = default;
    FileInfo(const QFileInfo& info, uint64 handler, uint64 channel, const QString& batch, uint64 bytes,
                     uint64 date, bool resumeFile)
        : fileInfo(info), scHandlerID(handler), channelID(channel), size(bytes), dateTime(date), resume(resumeFile),
          uuid(batch) {}

    QFileInfo fileInfo;
    uint64 scHandlerID = 0;
    uint64 channelID = 0;
    uint64 size = 0;
    uint64 dateTime = 0;
    bool resume = false;
    QString uuid;
    QString path;
};
using FileInfoList = QList<FileInfo>;
Q_DECLARE_METATYPE(FileInfoList)
