#pragma once
// A look for files stored in channels before they are deleted. The view
// starts one, waits for ready() and reads the count; the peek deletes itself
// after reporting. The file browser's peek lists the channels on the server;
// this base is the stand-in: it looks at nothing and reports that the
// channels could contain files (-1).

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <vmxclient/vmxclient_types.h>

class SvFilePeek : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The channels to look into (the deleted one first), the folder path and
    // flags passed through to the listing.
    virtual void start(const QList<uint64>& channelIDs, const QString& path, int flags)
    {
        Q_UNUSED(channelIDs);
        Q_UNUSED(path);
        Q_UNUSED(flags);
        QMetaObject::invokeMethod(this, [this] { finish(-1); }, Qt::QueuedConnection);
    }
    // Files found; -1 when a listing was refused or nothing was looked at.
    int fileCount() const { return m_fileCount; }
    // Reports the count once and lets the peek go.
    void finish(int fileCount)
    {
        if (m_finished) return;
        m_finished = true;
        m_fileCount = fileCount;
        // The view asks its question from ready(): its loop lets the tab
        // close, which takes the peek (its child) along.
        const QPointer<SvFilePeek> self(this);
        emit ready();
        if (self) deleteLater();
    }

    // What the deletion that started the peek carries through it.
    bool force = false;
    bool hasClients = false;
    bool hasSubChannels = false;
    uint64 channelID = 0;

signals:
    void ready();

private:
    int m_fileCount = -1;
    bool m_finished = false;
};
