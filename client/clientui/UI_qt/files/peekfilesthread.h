#pragma once
// A look into remote folders without a browser window: lists one folder of
// a channel, or the roots of several channels in turn, through the server
// view, and reports the names found, or a timeout after 2 seconds without
// a sign of life.
//
// All of it runs on the UI thread: the requests, answers and entries are
// the server view's, and a timer stands for the waiting. A thread of its
// own whose event loop only waits would gain nothing and break things: the
// server view and its answer lists may be used on the UI thread only, the
// slots of a thread object run on the thread that made it anyway, and the
// entries and flags would then be written by one thread while run() reads
// them on another, a data race. Each peek's
// listings use the view's second answer list, whose entries the view hands
// to every listener, and a peek takes only the entries of the channel and
// folder it asked for, so two peeks never collect each other's entries.

#include <QBasicTimer>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QVariant>

#include "bridge/ecbdata.h"
#include "serverview/seams/svfilepeek.h"

class QMimeData;
class ServerView;

struct PeekEntry {
    QString path;
    QString name;
    uint64 size = 0;
    uint64 date = 0;
    int type = 0;  // 0 folder, 1 file
    uint64 incompleteSize = 0;
};

class PeekFilesThread : public SvFilePeek {
    Q_OBJECT
public:
    // With a receiver the end goes to its slots peekReady(const QMimeData*,
    // QString) or peekTimeout() and the receiver keeps the peek; without
    // one ready() is emitted and the peek deletes itself.
    PeekFilesThread(ServerView* view, QObject* receiver, QObject* parent = nullptr);
    ~PeekFilesThread() override;

    void start(const QList<uint64>& channelIDs, const QString& path, const QMimeData* data);
    void start(uint64 channelID, const QString& path, const QMimeData* data);
    // The channel-deletion form of the view's seam.
    void start(const QList<uint64>& channelIDs, const QString& path, int flags) override;

    void setData(const QVariant& data) { m_userData = data; }
    QVariant data() const { return m_userData; }
    // -1 when the server refused the listing for lack of rights.
    int entryCount() const;
    bool isFile(const QString& name) const;
    bool isFolder(const QString& name) const;
    uint64 currentChannelID() const { return m_currentChannelID; }
    bool severalChannels() const { return m_severalChannels; }
    bool isRunning() const { return m_running; }
    // The dropped data the peek holds until it hands it on (or lets it go).
    const QMimeData* heldData() const { return m_mimeData; }
    void stopTimer() { m_timer.stop(); }

    static constexpr int kTimeoutMs = 2000;

    void onFilebrowserListEntry(uint64 scHandlerID, uint64 channelID, const QString& path, const QString& name,
                                uint64 size, uint64 date, int type, uint64 incompleteSize);
    void onFilebrowserListEntryFinished(uint64 scHandlerID, uint64 channelID, const QString& path);
    void onFileListAnswer(const ECBData& data, uint64 channelID, const QString& path, quint64 generation);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void requestFileList(uint64 channelID, const QString& path);
    void nextChannel();
    void end(bool timedOut);

    QPointer<ServerView> m_view;
    uint64 m_scHandlerID = 0;
    QPointer<QObject> m_receiver;
    const QMimeData* m_mimeData = nullptr;
    QVariant m_userData;
    QBasicTimer m_timer;
    QList<uint64> m_pending;
    QString m_startPath;
    QHash<QString, PeekEntry> m_entries;
    unsigned int m_error = 0;
    uint64 m_currentChannelID = 0;
    bool m_severalChannels = false;
    bool m_running = false;
    // The listing being waited for; answers and entries of any other are
    // not this peek's.
    uint64 m_listChannel = 0;
    QString m_listPath;
    QString m_listReturnCode;
    quint64 m_generation = 0;
};

class FileBrowser;

// The peek of one drop widget: lists the drop's target folder, then moves
// the dropped links there, asking about name clashes.
class PeekFilesHelper : public QObject {
    Q_OBJECT
public:
    explicit PeekFilesHelper(FileBrowser* browser);
    ~PeekFilesHelper() override;
    // Takes a copy of the links. The peek serves one drop at a time: a drop
    // while another is still peeked or moved waits for it, and is peeked
    // after it, with the listing of its own folder.
    void peek(uint64 channelID, const QString& targetFolder, const QMimeData* data);
    // Drops that wait for the one being peeked or moved.
    int waitingDrops() const { return int(m_waiting.size()); }
    bool isBusy() const { return m_busy; }
    PeekFilesThread* peekThread() const { return m_peekThread; }

public slots:
    void peekReady(const QMimeData* data, const QString& targetFolder);
    void peekTimeout();

private:
    struct Drop {
        uint64 channelID = 0;
        QString targetFolder;
        const QMimeData* data = nullptr;
    };
    // The next waiting drop, once the last one is done.
    void startNext();
    void moveLinks(const QMimeData* data, const QString& targetFolder);

    QPointer<FileBrowser> m_fileBrowser;
    PeekFilesThread* m_peekThread = nullptr;
    QList<Drop> m_waiting;
    // From a peek's start until its result has been handled.
    bool m_busy = false;
};
