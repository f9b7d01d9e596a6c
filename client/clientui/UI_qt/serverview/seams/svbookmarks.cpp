#include "svbookmarks.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QPointer>

void SvBookmarks::lookup(const QString& address, quint16 port, bool known, QObject* receiver, LookupDone done)
{
    // QHostInfo resolves on its own thread pool and answers on the
    // receiver's thread; the receiver going first cancels the answer.
    QPointer<QObject> guard(receiver);
    QHostInfo::lookupHost(address, receiver, [guard, address, port, known, done](const QHostInfo& info) {
        if (!guard) return;
        QString resolved;
        for (const QHostAddress& a : info.addresses()) {
            if (a.protocol() == QAbstractSocket::IPv4Protocol) {
                resolved = a.toString();
                break;
            }
        }
        if (resolved.isEmpty() && !info.addresses().isEmpty()) resolved = info.addresses().first().toString();
        if (info.error() != QHostInfo::NoError || resolved.isEmpty())
            done(QString(), port, address, known, 2);
        else
            done(resolved, port, address, known, 0);
    });
}
