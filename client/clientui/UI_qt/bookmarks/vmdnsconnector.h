#pragma once
// One per lookup. The lookup's final callback fills it and emits
// lookupFinished on the lookup's own thread; the connection to the receiver
// is queued, so the receiver's event loop delivers the result later, never
// during the call. The bridge frees the connector on its next cleanup.

#include <QObject>
#include <QString>

class VMDNSConnector : public QObject {
    Q_OBJECT
public:
    VMDNSConnector();
    ~VMDNSConnector() override;
    static int liveCount();

    // Written only by the connector's own final callback, before it emits.
    QString m_address;
    QString m_name;

signals:
    void lookupFinished(QString address, int port, QString name, bool viaVmdns, uint status);
};
