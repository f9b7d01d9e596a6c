#pragma once
// One per lookup: its signal carries the lookup's result to the receiver's
// thread (connected queued by VMDNSWrapper).

#include <QObject>
#include <QString>

class VMDNSConnector : public QObject {
    Q_OBJECT
public:
    VMDNSConnector();
    ~VMDNSConnector() override;
    static int liveCount();

    QString m_address;
    QString m_name;

signals:
    void lookupFinished(QString address, int port, QString name, bool viaVmdns, uint status);
};
