/*
 * Holds the base class behaviour that needs more than an "absent" answer: passing notifications to
 * the client library, choosing a partner's shown name and reading the clock.
 */
#include "chatwidgethost.h"

#include <QElapsedTimer>

#include <vmxclient/vmxclient.h>

unsigned int ChatWidgetHost::sendChatClosed(uint64 scHandlerID, const QString& uniqueID, anyID clientID,
                                            const QString& returnCode) {
    // The byte arrays are named locals because the library gets pointers into them, valid only
    // while they live.
    const QByteArray uid = uniqueID.toUtf8();
    const QByteArray code = returnCode.toUtf8();
    return vmxclient_clientChatClosed(scHandlerID, uid.constData(), clientID,
                                      returnCode.isEmpty() ? nullptr : code.constData());
}

unsigned int ChatWidgetHost::sendChatComposing(uint64 scHandlerID, anyID clientID, const QString& returnCode) {
    const QByteArray code = returnCode.toUtf8();
    return vmxclient_clientChatComposing(scHandlerID, clientID, returnCode.isEmpty() ? nullptr : code.constData());
}

// An empty identifier skips the contact lookup and yields the nickname.
QString ChatWidgetHost::displayName(const QString& uniqueID, const QString& nickname) const {
    const FriendFoeListItem* c = uniqueID.isEmpty() ? nullptr : contactOf(uniqueID);
    return c ? contactDisplayName(c, nickname) : nickname;
}

qint64 ChatWidgetHost::monotonicMs() const {
    // Started by the first call and shared by all hosts, so only differences between readings mean
    // anything.
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}
