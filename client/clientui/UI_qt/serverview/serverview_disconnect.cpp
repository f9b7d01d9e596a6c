// The disconnect request.

#include "serverview.h"

#include "seams/serverviewseams.h"
#include "serverviewsupport.h"

// Carries out a disconnect for this tab: it notes the request and whether to reconnect, stops the
// tab's file transfers, then has the client library close the connection with a quit message cut
// to the length limit.
void ServerView::onDisconnectRequest(bool reconnect)
{
    ServerViewSeams& seams = ServerViewSeams::current();
    seams.fillStandIns();
    m_reconnectAfterDisconnect = reconnect;
    m_disconnectRequested = true;
    seams.fileTransfer->stopTransfers(m_scHandlerID);
    const QString message = cutAtCharacterBoundary(
        svsettings::stringValue(QStringLiteral("Messages"), QStringLiteral("Disconnect"), tr("leaving")),
        kMaxQuitMessageLength);
    const unsigned int error = vmxclient_stopConnection(m_scHandlerID, message.toUtf8().constData());
    // With no connection left to stop, the goal is already reached, so ERROR_not_connected is not
    // logged.
    if (error != 0 && error != ERROR_not_connected)
        svlog::error(m_scHandlerID, QStringLiteral("Failed to shutdown server connection: %1").arg(error));
}

void ServerView::onEmitDisconnectedSucessfully() { emit disconnectedSucessfully(m_scHandlerID); }
