#pragma once
// One client per user account: the running client listens on a local socket
// and a second start hands its server links and bookmark connects over and
// exits. The socket lives in a folder only the user can enter, every
// connection's peer must be the same user, and a socket file left behind by
// a crashed client is removed once no client answers on it.
//
// Message: "#", then each forwarded argument followed by "#", as UTF-8. The
// sender closes the connection when done; the receiver reads each
// connection until then. Sent as Latin-1, a link's other characters (a
// nickname, a channel name) arrived replaced, and taken at the first piece
// that came in, a longer hand-over arrived cut: the second start's links
// were then opened wrong or not at all.

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;
class QTimer;

class SingleInstanceChecker : public QObject {
    Q_OBJECT

public:
    // Bounds of the hand-over: a sender that takes longer, or sends more,
    // is dropped. Links are short; 64 KiB leaves room for many of them.
    static constexpr int kConnectTimeoutMs = 1000;
    static constexpr int kWriteTimeoutMs = 1000;
    static constexpr int kReadTimeoutMs = 1000;
    static constexpr qsizetype kMaxMessageBytes = 64 * 1024;

    // Listens on socketPath(); a failure leaves the checker deaf (later
    // starts then run clients of their own) and is logged.
    explicit SingleInstanceChecker(QObject* parent = nullptr);
    // Listens on the given socket path.
    SingleInstanceChecker(const QString& socketPath, QObject* parent);
    ~SingleInstanceChecker() override;

    // "VMXClient" and the CRC-16 (X.25) of the home path in lower case
    // without "/" and ":", in lower-case hex.
    static QString localServerName();
    static QString localServerName(const QString& homePath);

    // The private folder of the socket: "$XDG_RUNTIME_DIR/vmxclient", else
    // "<tempRoot>/vmxclient-<uid>" when that is a directory of `uid` with
    // mode 0700 (created when missing). Empty when neither can be used.
    static QString socketFolder();
    static QString socketFolder(const QString& runtimeDir, const QString& tempRoot, uint uid);
    // The folder and the local server name; empty without a folder.
    static QString socketPath();

    // The sending side: true when the message reached a running client of
    // the same user.
    static bool sendToRunningInstance(const QString& message);
    static bool sendToRunningInstance(const QString& socketPath, const QString& message);

    bool isListening() const;
    QString serverPath() const;

    // Connections are taken only from this user id (default: our own).
    void setAcceptedUidForTesting(uint uid) { m_acceptedUid = uid; }

signals:
    // Once per connection that delivered a non-empty message.
    void otherInstanceActivate(const QString& message);

private slots:
    void onNewConnection();
    void onReadyRead();

private:
    struct PendingMessage {
        QByteArray data;
        QTimer* deadline = nullptr;
    };

    void listenOn(const QString& path);
    void readFrom(QLocalSocket* socket);
    void finishConnection(QLocalSocket* socket, bool closedByPeer);

    QLocalServer* m_server = nullptr;
    // Every connection is read to its end, each on its own: with one held
    // connection that a newer one replaces, two starts at the same moment
    // lost the first one's links.
    QHash<QLocalSocket*, PendingMessage> m_pending;
    uint m_acceptedUid = 0;
};
