/*
 * Lets a second start of the program hand its message to the client already running, over a local
 * socket in a folder private to the user. The sender connects, checks who owns the other end,
 * writes UTF-8 and closes; the closing marks the end of the message. The receiver collects the
 * bytes of each connection in m_pending until the peer closes, then emits otherInstanceActivate(),
 * and drops what is late or too long. Call sendToRunningInstance() before constructing a checker,
 * since the checker's own listening socket would otherwise take the message.
 */
#include "shell/singleinstancechecker.h"

#include "foundation/uilog.h"

#include <QByteArrayView>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <cerrno>
#include <optional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Where the socket folder goes when the session has no runtime folder.
constexpr char kTempRoot[] = "/tmp";

// The user id of the process at the other end of a connected local socket.
std::optional<uint> peerUid(qintptr descriptor) {
    if (descriptor < 0)
        return std::nullopt;
    struct ucred credentials {};
    socklen_t length = sizeof credentials;
    // The kernel supplies these credentials; the peer does not send them as data.
    if (::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return std::nullopt;
    return credentials.uid;
}

// A folder that only `uid` can enter. A folder we just made gets mode 0700
// whatever the umask; an existing one must be a real directory (not a
// link) of that user. `repairMode` allows tightening the mode of such a
// folder, which is only safe where the parent is private already.
bool ensurePrivateFolder(const QString& path, uint uid, bool repairMode) {
    const QByteArray native = QFile::encodeName(path);
    bool created = false;
    // Creates first and examines afterwards, so an existing folder and a new one pass through the
    // same checks below.
    if (::mkdir(native.constData(), 0700) == 0)
        created = true;
    else if (errno != EEXIST)
        return false;
    struct stat info {};
    // lstat() does not follow a link, so a link to a directory fails the S_ISDIR test.
    if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != uid)
        return false;
    // The mask includes the set-id and sticky bits, so 02700 does not count as private. An
    // existing folder with 0755 is tightened when `repairMode` is set and refused otherwise.
    if ((info.st_mode & 07777) == 0700)
        return true;
    if (!created && !repairMode)
        return false;
    return ::chmod(native.constData(), 0700) == 0;
}

bool connectionIsFromUser(QLocalSocket* socket, uint uid) {
    const std::optional<uint> peer = peerUid(socket->socketDescriptor());
    // A peer whose id cannot be read counts as a stranger.
    return peer && *peer == uid;
}

// True when something accepts connections on the socket: a client that is
// still running, as opposed to a socket file left behind by a crash.
bool instanceAnswers(const QString& path) {
    QLocalSocket probe;
    probe.connectToServer(path);
    const bool answered = probe.waitForConnected(SingleInstanceChecker::kConnectTimeoutMs);
    // To the running client this probe is a connection closed without data, for which
    // finishConnection() emits nothing.
    probe.abort();
    return answered;
}

}  // namespace

SingleInstanceChecker::SingleInstanceChecker(QObject* parent) : SingleInstanceChecker(socketPath(), parent) {}

SingleInstanceChecker::SingleInstanceChecker(const QString& path, QObject* parent)
    : QObject(parent), m_server(new QLocalServer(this)), m_acceptedUid(::geteuid()) {
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstanceChecker::onNewConnection);
    listenOn(path);
}

SingleInstanceChecker::~SingleInstanceChecker() {
    // Removes the socket file, so the next start need not probe a stale one.
    m_server->close();
    const QList<QLocalSocket*> sockets = m_pending.keys();
    // Emptied before the sockets are aborted: abort() can emit disconnected(), and
    // finishConnection() must not run on a half-destroyed object.
    m_pending.clear();
    for (QLocalSocket* socket : sockets) {
        socket->disconnect(this);
        socket->abort();
    }
}

QString SingleInstanceChecker::localServerName() { return localServerName(QDir::homePath()); }

QString SingleInstanceChecker::localServerName(const QString& homePath) {
    QString normalised = homePath.toLower();
    normalised.remove(QLatin1Char('/'));
    normalised.remove(QLatin1Char(':'));
    const QByteArray bytes = normalised.toUtf8();
    // "/home/ann" becomes "homeann", and its 16-bit checksum is appended in hex without padding.
    // Paths that differ only in case, slashes or colons share a name, and both sides must compute
    // it alike to meet.
    return QStringLiteral("VMXClient") + QString::number(qChecksum(QByteArrayView(bytes)), 16);
}

QString SingleInstanceChecker::socketFolder() {
    return socketFolder(qEnvironmentVariable("XDG_RUNTIME_DIR"), QString::fromLatin1(kTempRoot), ::geteuid());
}

QString SingleInstanceChecker::socketFolder(const QString& runtimeDir, const QString& tempRoot, uint uid) {
    if (!runtimeDir.isEmpty()) {
        const QString folder = runtimeDir + QStringLiteral("/vmxclient");
        if (ensurePrivateFolder(folder, uid, true))
            return folder;
        uilog::warning(QStringLiteral("Single instance: cannot use the folder %1").arg(folder));
    }
    // Used when the runtime folder is unset or unusable: user id 1000 gets "/tmp/vmxclient-1000".
    // An empty result means that no hand-over is possible.
    const QString folder = tempRoot + QStringLiteral("/vmxclient-") + QString::number(uid);
    if (ensurePrivateFolder(folder, uid, false))
        return folder;
    uilog::warning(QStringLiteral("Single instance: %1 is not a private folder of this user").arg(folder));
    return QString();
}

QString SingleInstanceChecker::socketPath() {
    const QString folder = socketFolder();
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + localServerName();
}

bool SingleInstanceChecker::sendToRunningInstance(const QString& message) {
    return sendToRunningInstance(socketPath(), message);
}

bool SingleInstanceChecker::sendToRunningInstance(const QString& path, const QString& message) {
    if (path.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(path, QIODevice::ReadWrite);
    if (!socket.waitForConnected(kConnectTimeoutMs))
        return false;
    // Checked before anything is written, so the message does not reach a process of another user.
    if (!connectionIsFromUser(&socket, ::geteuid())) {
        uilog::warning(QStringLiteral("Single instance: the socket belongs to another user, not handing over"));
        return false;
    }
    const QByteArray bytes = message.toUtf8();
    // The receiver drops anything longer; it would be lost while this side
    // reported success.
    if (bytes.size() > kMaxMessageBytes) {
        uilog::warning(QStringLiteral("Single instance: the hand-over is too long, starting a client of our own"));
        return false;
    }
    // An empty message writes 0 bytes and therefore counts as not handed over.
    if (socket.write(bytes) <= 0)
        return false;
    // One time limit covers all the writes and the closing together, not each step anew.
    const QDeadlineTimer deadline(kWriteTimeoutMs);
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(int(deadline.remainingTime())))
            return false;
    }
    // Closing tells the receiver that the message is complete.
    socket.disconnectFromServer();
    // The socket may have closed at once, and waiting is only valid while it is not yet
    // unconnected. The result is ignored because all bytes have left the write buffer by now; true
    // does not mean that the receiver has acted on them.
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(int(deadline.remainingTime()));
    return true;
}

bool SingleInstanceChecker::isListening() const { return m_server->isListening(); }

QString SingleInstanceChecker::serverPath() const { return m_server->fullServerName(); }

void SingleInstanceChecker::listenOn(const QString& path) {
    if (path.isEmpty()) {
        uilog::warning(QStringLiteral("Single instance: no private socket folder, later starts cannot hand over"));
        return;
    }
    // No socket options: those make Qt bind elsewhere and rename the socket
    // into place, which would replace the socket of a running client. The
    // folder already keeps other users out.
    m_server->setSocketOptions(QLocalServer::NoOptions);
    if (!m_server->listen(path) && m_server->serverError() == QAbstractSocket::AddressInUseError) {
        // The address is in use either by a live client or by a leftover file, and only the probe
        // tells them apart. If a client answers, its socket stays untouched and this object simply
        // does not listen.
        if (instanceAnswers(path)) {
            uilog::info(QStringLiteral("Single instance: another client is listening already"));
            return;
        }
        QLocalServer::removeServer(path);
        if (m_server->listen(path))
            uilog::info(QStringLiteral("Single instance: removed a socket left behind by an ended client"));
    }
    if (!m_server->isListening()) {
        uilog::warning(QStringLiteral("Single instance: cannot listen on %1: %2").arg(path, m_server->errorString()));
        return;
    }
    ::chmod(QFile::encodeName(path).constData(), 0600);
}

void SingleInstanceChecker::onNewConnection() {
    // One signal may stand for several waiting connections, so the queue is emptied.
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        if (!connectionIsFromUser(socket, m_acceptedUid)) {
            const std::optional<uint> peer = peerUid(socket->socketDescriptor());
            uilog::warning(QStringLiteral("Single instance: refused a connection from user id %1")
                               .arg(peer ? QString::number(*peer) : QStringLiteral("unknown")));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // A child of the socket, so it is deleted with it.
        auto* deadline = new QTimer(socket);
        deadline->setSingleShot(true);
        connect(deadline, &QTimer::timeout, this, [this, socket] { finishConnection(socket, false); });
        // Entered before any handler can run: readFrom() and finishConnection() ignore sockets
        // that are not in the map.
        m_pending.insert(socket, PendingMessage{QByteArray(), deadline});
        connect(socket, &QLocalSocket::readyRead, this, &SingleInstanceChecker::onReadyRead);
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] { finishConnection(socket, true); });
        deadline->start(kReadTimeoutMs);
        // Bytes that came before readyRead was connected may bring no further signal, so a read is
        // queued for them. By then the connection may be finished, hence the lookup in the map.
        if (socket->bytesAvailable() > 0)
            QMetaObject::invokeMethod(this, [this, socket] {
                if (m_pending.contains(socket))
                    readFrom(socket);
            }, Qt::QueuedConnection);
        // A peer that wrote and closed before the connects above sends no more disconnected();
        // finishing here still picks up its data.
        if (socket->state() == QLocalSocket::UnconnectedState)
            finishConnection(socket, true);
    }
}

void SingleInstanceChecker::onReadyRead() {
    if (auto* socket = qobject_cast<QLocalSocket*>(sender()))
        readFrom(socket);
}

void SingleInstanceChecker::readFrom(QLocalSocket* socket) {
    const auto it = m_pending.find(socket);
    if (it == m_pending.end())
        return;
    // A message may arrive in several pieces. Testing the size after each one bounds what a
    // connection can pile up.
    it->data += socket->readAll();
    if (it->data.size() > kMaxMessageBytes) {
        uilog::warning(QStringLiteral("Single instance: dropped a hand-over of more than %1 bytes").arg(kMaxMessageBytes));
        // This erases the entry, so `it` must not be used afterwards.
        finishConnection(socket, false);
    }
}

void SingleInstanceChecker::finishConnection(QLocalSocket* socket, bool closedByPeer) {
    const auto it = m_pending.find(socket);
    if (it == m_pending.end())
        return;
    QByteArray data = std::move(it->data);
    // Removing the entry first makes any later call for this socket return at once, whether from
    // the timer, a queued read or the disconnected() that abort() may emit.
    m_pending.erase(it);
    socket->disconnect(this);
    if (closedByPeer)
        data += socket->readAll();
    socket->abort();
    // Deferred because this often runs inside a signal of the socket or of its timer.
    socket->deleteLater();
    if (!closedByPeer) {
        // Longer data means that readFrom() ended the connection and has logged it already.
        if (data.size() <= kMaxMessageBytes)
            uilog::warning(QStringLiteral("Single instance: dropped a hand-over that was not finished in time"));
        return;
    }
    // Needed again, as the final read above can pass the limit; a message of exactly the limit is
    // accepted.
    if (data.size() > kMaxMessageBytes) {
        uilog::warning(QStringLiteral("Single instance: dropped a hand-over of more than %1 bytes").arg(kMaxMessageBytes));
        return;
    }
    if (data.isEmpty())
        return;
    // Decoded only as a whole, since a piece could end inside a multi-byte character. Emitted
    // last, when the connection's entry is already gone.
    emit otherInstanceActivate(QString::fromUtf8(data));
}
