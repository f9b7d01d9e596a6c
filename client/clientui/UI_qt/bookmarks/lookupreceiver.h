#pragma once
// A lookup answered into a function instead of a slot, for callers that
// hold their answer as a callable (the server view). The receiver object
// lives as a child of the caller's object, so a caller that is gone first
// gets nothing, and it deletes itself after the one answer.

#include <QObject>
#include <QString>

#include <functional>

class LookupReceiver : public QObject {
    Q_OBJECT

public:
    // (address, port, queried name, known via VMDNS, status 0 found /
    // 1 not known to a VMDNS server / 2 nothing found)
    using Done = std::function<void(const QString&, int, const QString&, bool, uint)>;

    // Starts a full lookup through VMDNSWrapper; `done` runs on `owner`'s
    // thread, through its event loop, also for an address that passes
    // through unchanged.
    static void lookup(const QString& host, int port, bool shortWait, QObject* owner, Done done);

public slots:
    void onLookupFinished(const QString& address, int port, const QString& name, bool viaVmdns, uint status);

private:
    LookupReceiver(QObject* owner, Done done);

    Done m_done;
};
