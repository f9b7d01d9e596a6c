#include "libraryconnection.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

#include <vmxclient/vmxclient.h>
#include <vmxclient/vmxclient_callbacks.h>

LibraryConnection::LibraryConnection(const QString& logFolder) {
    EventCallbackTable events = {};
    ExtraEventCallbackTable extra = {};
    QDir().mkpath(logFolder);
    const QByteArray folder = QFile::encodeName(logFolder);
    m_library = vmxclient_initClientLib(&events, &extra, LogType_FILE, folder.constData(), "") == 0;
    m_poll.setInterval(100);
    QObject::connect(&m_poll, &QTimer::timeout, this, &LibraryConnection::poll);
}

LibraryConnection::~LibraryConnection() {
    m_poll.stop();
    if (m_handler) {
        vmxclient_stopConnection(m_handler, "");
        vmxclient_destroyServerConnectionHandler(m_handler);
    }
    if (m_library) vmxclient_destroyClientLib();
}

bool LibraryConnection::connectTo(const ConnectInfo& info) {
    if (!m_library || vmxclient_spawnNewServerConnectionHandler(0, &m_handler) != 0) return false;
    m_info = info;
    return reconnect();
}

bool LibraryConnection::reconnect() {
    if (m_handler == 0) return false;
    const ConnectInfo info = m_info;
    char* identity = nullptr;
    if (vmxclient_createIdentity(&identity) != 0) return false;
    if (m_status != STATUS_DISCONNECTED) {
        vmxclient_stopConnection(m_handler, "");
        // The library ends a visit once the server has taken the
        // disconnect, and until then refuses to start the next one on this
        // handler. Before, only the time it took to make the identity stood
        // between the two, which a loaded machine could outlast.
        if (!waitDisconnected()) {
            vmxclient_freeMemory(identity);
            return false;
        }
        m_status = STATUS_DISCONNECTED;
        emit serverStatusChanged(m_handler, m_status);
    }
    m_nickname = info.nickname;
    const QByteArray address = info.address.toUtf8();
    const QByteArray nickname = info.nickname.toUtf8();
    const unsigned int error =
        vmxclient_startConnection(m_handler, identity, address.constData(), info.port, nickname.constData(), nullptr, 0,
                                  "", "", "");
    vmxclient_freeMemory(identity);
    if (error != 0) return false;
    m_status = STATUS_CONNECTING;
    emit serverStatusChanged(m_handler, m_status);
    m_poll.start();
    return true;
}

bool LibraryConnection::waitDisconnected() const {
    // Generous: the library gives up on a disconnect the server never
    // answers after 5 s.
    QDeadlineTimer deadline(30000);
    for (;;) {
        int status = STATUS_DISCONNECTED;
        if (vmxclient_getConnectionStatus(m_handler, &status) != 0 || status == STATUS_DISCONNECTED) return true;
        if (deadline.hasExpired()) return false;
        QThread::msleep(5);
    }
}

void LibraryConnection::poll() {
    int status = STATUS_DISCONNECTED;
    if (vmxclient_getConnectionStatus(m_handler, &status) != 0) status = STATUS_DISCONNECTED;
    anyID clientId = 0;
    if (status >= STATUS_CONNECTED && vmxclient_getClientID(m_handler, &clientId) == 0) m_clientId = clientId;
    if (status == m_status) return;
    m_status = status;
    emit serverStatusChanged(m_handler, status);
}
