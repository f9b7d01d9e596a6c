#include "toolwindows/updatechecker.h"

#include "toolwindows/updatecheckerconfig.h"

#include "foundation/settings/settingsdatabase.h"
#include "foundation/uilog.h"
#include "bookmarks/vmdnswrapper.h"

#include <QNetworkDatagram>
#include <QTimerEvent>
#include <QUdpSocket>

#include <vmxclient/vmxclient_types.h>

UpdateChecker* UpdateChecker::s_instance = nullptr;

namespace {
int g_timeoutForTesting = 0;
}

void UpdateChecker::create(const QString& host, quint16 port) {
    if (s_instance != nullptr) return;
    new UpdateChecker(host.isEmpty() ? configuredHost() : host, port == 0 ? kServicePort : port);
}

QString UpdateChecker::configuredHost() {
    SettingsDatabase* db = SettingsDatabase::instance();
    const QString host =
        db != nullptr ? db->getValue(QStringLiteral("General"), QStringLiteral("UpdateServer")).toString().trimmed()
                      : QString();
    return host.isEmpty() ? QString::fromLatin1(updateconfig::kDefaultUpdateHost) : host;
}

void UpdateChecker::setAnswerTimeoutForTesting(int ms) { g_timeoutForTesting = ms; }

UpdateChecker::UpdateChecker(const QString& host, quint16 port)
    : QObject(nullptr), m_socket(new QUdpSocket(this)), m_host(host), m_port(port) {
    s_instance = this;
    if (g_timeoutForTesting > 0) m_timeoutMs = g_timeoutForTesting;
    // Any address: a dual-stack socket, so the service may answer over
    // either protocol.
    m_socket->bind(QHostAddress::Any, 0);
    connect(m_socket, &QUdpSocket::readyRead, this, &UpdateChecker::onReadyRead);
    connect(m_socket, &QUdpSocket::errorOccurred, this, &UpdateChecker::onError);
}

UpdateChecker::~UpdateChecker() {
    m_timer.stop();
    delete m_socket;
    m_socket = nullptr;
    if (s_instance == this) s_instance = nullptr;
}

void UpdateChecker::start() {
    // The update host is a plain host name: only the system's resolver is
    // asked, no VMDNS server and no service record.
    VMDNSWrapper::lookupDnsOnly(m_host, this, SLOT(onLookupFinished(QString, int, QString, bool, uint)));
}

void UpdateChecker::fail(int level, const QString& text) {
    if (m_failed) return;
    m_failed = true;
    m_timer.stop();
    uilog::write(level, text, QString());
    deleteLater();
    emit updateCheckFailed();
}

void UpdateChecker::onLookupFinished(QString address, int, QString, bool, uint status) {
    if (m_failed) return;
    const QHostAddress parsed(address);
    // A lookup that "succeeds" without a usable address would otherwise
    // send nothing and wait for ever.
    if (status != 0 || parsed.isNull()) {
        fail(LogLevel_WARNING, QStringLiteral("Failed to resolve update server"));
        return;
    }
    m_address = parsed;
    sendRequest(QByteArrayLiteral("3"));
}

void UpdateChecker::sendRequest(const QByteArray& request) {
    if (m_failed || m_address.isNull() || m_socket == nullptr) return;
    m_news = request == QByteArrayLiteral("*");
    if (m_socket->writeDatagram(request, m_address, m_port) != request.size()) {
        fail(LogLevel_WARNING, QStringLiteral("Failed to write to update server"));
        return;
    }
    m_timer.start(m_timeoutMs, this);
}

void UpdateChecker::onReadyRead() {
    while (!m_failed && m_socket != nullptr && m_socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_socket->receiveDatagram();
        if (!datagram.isValid()) {
            fail(LogLevel_WARNING, QStringLiteral("Received no data from update server"));
            return;
        }
        // A dual-stack socket reports an IPv4 sender as "::ffff:a.b.c.d".
        if (!datagram.senderAddress().isEqual(m_address, QHostAddress::ConvertV4MappedToIPv4) ||
            datagram.senderPort() != m_port)
            continue;
        // No request waits (its answer was taken): a datagram delivered
        // twice, or a late one. Reported, it reached the updater as a second
        // version answer; while the update question of the first waits in
        // its own event loop, that opened a second question over it.
        if (!m_timer.isActive()) continue;
        m_timer.stop();
        QByteArray bytes = datagram.data();
        const qsizetype zero = bytes.indexOf('\0');
        if (zero >= 0) bytes.truncate(zero);
        const QString text = QString::fromLatin1(bytes);
        const QStringList answer = m_news ? QStringList{text} : text.split(QLatin1Char(','));
        emit updateCheckAvailable(answer);
        return;
    }
}

void UpdateChecker::onError(QAbstractSocket::SocketError) {
    fail(LogLevel_INFO, QStringLiteral("Failed to connect to update server"));
}

void UpdateChecker::timerEvent(QTimerEvent* event) {
    if (event->timerId() != m_timer.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    fail(LogLevel_INFO, QStringLiteral("Update check timeout"));
}
