#pragma once
// One per lookup, living on the thread that asked. The lookup's thread
// stores the result under the connector's lock and queues a call to
// emitResult(), which reads it back under the same lock and emits
// lookupFinished on the asking thread. Handing the strings over under a lock
// of our own (rather than as arguments of a queued signal) orders them for
// every reader, including the thread sanitizer, which cannot see the locks
// inside Qt's event queue.

#include <QObject>
#include <QString>

#include <mutex>

class VMDNSConnector : public QObject {
    Q_OBJECT
public:
    VMDNSConnector();
    ~VMDNSConnector() override;
    static int liveCount();

    // Any thread: stores the result and queues its emission. Called once.
    void deliver(const QString& address, int port, const QString& name, bool viaVmdns, unsigned status);

signals:
    void lookupFinished(QString address, int port, QString name, bool viaVmdns, uint status);

private slots:
    void emitResult();

private:
    struct Result {
        QString address;
        int port = 0;
        QString name;
        bool viaVmdns = false;
        unsigned status = 0;
    };
    std::mutex m_mutex;
    Result m_result;  // under m_mutex
};
