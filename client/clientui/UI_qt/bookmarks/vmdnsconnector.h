#pragma once
// One per lookup, living on the thread that asked. The lookup's thread
// stores the result (plain std::strings) under the connector's own lock and
// wakes the connector through an eventfd; the asking thread's event loop
// sees the descriptor readable, reads the result back under the same lock,
// turns it into QStrings and emits lookupFinished there.
//
// The lookup thread calls nothing of Qt: posting an event (or a queued call)
// from it would write into the asking thread's event queue, whose memory Qt
// orders with futex locks that ThreadSanitizer cannot see, so every such
// hand-over reads as a race. An eventfd wake-up and a std::mutex are both
// visible to it, and they are all that crosses the threads here.

#include <QObject>
#include <QString>

#include <mutex>
#include <string>

class QSocketNotifier;

class VMDNSConnector : public QObject {
    Q_OBJECT
public:
    VMDNSConnector();
    ~VMDNSConnector() override;
    static int liveCount();

    // Any thread: stores the result and wakes the asking thread. Called
    // once. The connector deletes itself (deleteLater) after it emitted.
    void deliver(const std::string& address, int port, const std::string& name, bool viaVmdns,
                 unsigned status);

signals:
    void lookupFinished(QString address, int port, QString name, bool viaVmdns, uint status);

private slots:
    void emitResult();

private:
    struct Result {
        std::string address;
        int port = 0;
        std::string name;
        bool viaVmdns = false;
        unsigned status = 0;
    };
    int m_wakeFd = -1;                      // eventfd; -1 when none could be made
    QSocketNotifier* m_notifier = nullptr;  // child, on the asking thread
    std::mutex m_mutex;
    Result m_result;       // under m_mutex
    bool m_emitted = false;  // asking thread only
};
