#pragma once
// The process-wide buffer of the client log: the last records of every
// thread that logged, numbered in arrival order. Logging threads fill it
// under its own mutex; the window and the main window's marks hear of each
// record through queued signals.

#include "shell/seams/mainwindowseams.h"
#include "toolwindows/clientlogrecord.h"

#include <QCache>
#include <QMutex>
#include <QObject>

#include <functional>
#include <memory>

class ClientLogData : public QObject, public ClientLogSeam {
    Q_OBJECT
public:
    // Enough history to see what led up to a problem, small enough that a
    // chatty component cannot grow the program's memory.
    static constexpr int kMaxRecords = 500;

    ~ClientLogData() override;

    // The one instance; the main window's seams hold it.
    static std::shared_ptr<ClientLogData> createInstance();
    // Records handed over afterwards are dropped.
    static void destroyInstance();
    static ClientLogData* instance();
    // Takes ownership; dropped when there is no instance.
    static void append(ClientLogRecord* record);

    void addRecord(ClientLogRecord* record);

    // ClientLogSeam
    void append(const ClientLogEntry& entry) override;
    void setNewMessageListener(std::function<void(int level)> listener) override;
    // The main window's start makes this the instance again (a window
    // before it may have ended it); its teardown's last step ends it.
    void begin() override;
    void end() override { destroyInstance(); }

    // A copy of a record still held; false when it was dropped. Counts as a
    // use, so a record the window reads is kept over older unread ones.
    bool lookup(quint32 number, ClientLogRecord* out);
    // Every held record in ascending number order, under the mutex.
    void forEachRecord(const std::function<void(quint32 number, const ClientLogRecord& record)>& visit);
    quint32 lastNumber();

signals:
    void newLogMessage(int level);
    void appendLogMessage(uint number);

private:
    ClientLogData();

    QMutex m_mutex;
    quint32 m_number = 0;
    QCache<quint32, ClientLogRecord> m_records{kMaxRecords};
    std::function<void(int)> m_listener;
};
