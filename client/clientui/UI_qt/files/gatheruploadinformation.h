#pragma once
// The upload gatherer: walks the chosen local files and folders on a
// worker thread, turns each into one upload record with its remote folder,
// shows running counters and hands all records in one batch to the
// transfer manager.
//
// Each chosen path is placed relative to its own parent folder, so paths
// from different folders all land below the remote target. Only a chosen
// folder is checked against the folders already listed: a folder and one
// of its own subfolders chosen together list the folders below that
// subfolder twice, and their files get two records each.

#include <QAtomicInt>
#include <QBasicTimer>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QThread>
#include <QWidget>

#include <vmxclient/vmxclient_types.h>

#include "transferitem.h"
#include "ui_gatheruploadinformation.h"

class GatherInfoThread : public QThread {
    Q_OBJECT
public:
    explicit GatherInfoThread(const QStringList& paths, QObject* parent = nullptr);
    void stop() { m_stop.storeRelease(1); }
    bool stopped() const { return m_stop.loadAcquire() != 0; }

signals:
    void informationGatheringBegin();
    void informationGatheringEnd();
    void informationProcessCurrentFilePath(const QString& path, const QString& base);
    void informationDirsCountUpdate(int count);
    void informationDirsCountComplete(int count);
    void informationDirAdded();
    void informationFileAdded(qint64 size);
    void informationShowWidget();
    void informationServerMessage(const QString& text);

protected:
    void run() override;

private:
    bool nameOk(const QString& name);

    QStringList m_paths;
    QAtomicInt m_stop{0};
};

class ServerView;
class ServerViewManager;

class GatherUploadInformation : public QWidget, public Ui::GatherUploadInformationClass {
    Q_OBJECT
public:
    enum State { None = 0, Gathering = 1, Ready = 2 };

    GatherUploadInformation(uint64 scHandlerID, uint64 channelID, QObject* ownerBrowser);
    ~GatherUploadInformation() override;

    void start(const QStringList& localPaths, const QString& remoteFolder);

    State state() const { return m_state; }
    const QList<TransferItem*>& records() const { return m_records; }
    int countdown() const { return m_countdown; }

    // Tests: ticks of the countdown are driven by hand.
    static void setTimersForTesting(bool run);
    void tickForTesting() {
        if (m_countdownRunning) countdownTick();
    }
    bool countdownRunning() const { return m_countdownRunning; }

    // The remote folder of a reported path below its own chosen parent.
    static QString remoteFolderFor(const QString& path, const QString& base, const QString& target);

signals:
    void cancelSignal(GatherUploadInformation* self);
    void startSignal(GatherUploadInformation* self);

public slots:
    void onInformationGatheringBegin();
    void onInformationGatheringEnd();
    void onInformationDirsCountUpdate(int count);
    void onInformationDirsCountComplete(int count);
    void onInformationProcessCurrentFilePath(const QString& path, const QString& base);
    void onInformationDirAdded();
    void onInformationFileAdded(qint64 size);
    void onCancel();
    void onStart();
    void onAutostartChanged(int state);
    void onShowWidget();
    void onInformationServerMessage(const QString& text);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void startCountdown(int counter, int intervalMs);
    void countdownTick();
    void hintCheck();
    void stopWalker();

    uint64 m_scHandlerID = 0;
    uint64 m_channelID = 0;
    QList<TransferItem*> m_records;
    GatherInfoThread* m_walker = nullptr;
    quint32 m_dirsDone = 0;
    quint32 m_files = 0;
    quint32 m_dirsToGo = 0;
    qint64 m_totalSize = 0;
    QBasicTimer m_timer;
    int m_countdown = 0;
    QString m_remoteTarget;
    State m_state = None;
    bool m_started = false;
    bool m_countdownRunning = false;
    QPointer<QObject> m_ownerBrowser;
    // The main window's tabs: the connection's tab is found there, so that
    // a browser closed meanwhile neither loses the notices nor the hidden
    // browser the records' folders need.
    QPointer<ServerViewManager> m_serverViewManager;
    // The connection's tab when the gathering began: once it is closed the
    // records have no connection to go to (its handler may even serve a
    // newer tab by then).
    QPointer<QObject> m_tabAtStart;
    bool m_hadTab = false;
    ServerView* serverView() const;
};
