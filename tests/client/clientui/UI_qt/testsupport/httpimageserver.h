/*
 * Listens on a loopback port and answers requests from the test's own event loop, so a test that
 * blocks without running events gets no reply. A new socket's data gathers in a buffer per socket
 * until the blank line that ends the headers; the request is then counted, its path looked up and
 * the answer shaped by the route's kind. Routes are read when the request arrives, so a route must
 * be added before its request, and replacing one changes the later answers.
 */
#pragma once
// A small HTTP server for the tests that fetch from the web (banners, info
// frame images, change logs): serves generated images and texts by path,
// counts requests, and can answer without end, not at all, slowly, with a
// redirect, with only its headers, or break the connection mid-body.

#include <QBuffer>
#include <QHash>
#include <QImage>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

class HttpImageServer : public QObject {
    Q_OBJECT

public:
    // Slow: the body one byte every 100 ms. Held: the headers, then
    // nothing. ResetMidBody: half the body, then the connection is reset.
    // Redirect: "302 Found" to `location`.
    enum Kind { Normal, Endless, Silent, Slow, Held, ResetMidBody, Redirect };
    // The defaults describe a plain PNG answer, so for an ordinary image just the body has to be
    // set. The length header is computed from the body when the answer is sent.
    struct Route {
        QByteArray body;
        QByteArray contentType = "image/png";
        bool noCache = false;
        Kind kind = Normal;
        QByteArray location{};
    };

    static Route text(const QByteArray& body, Kind kind = Normal) {
        Route r;
        r.body = body;
        r.contentType = "text/plain; charset=utf-8";
        r.kind = kind;
        return r;
    }
    static Route redirect(const QByteArray& location) {
        Route r = text("<html><body>The document has moved <a href=\"" + location + "\">here</a>.</body></html>",
                       Redirect);
        r.contentType = "text/html";
        r.location = location;
        return r;
    }

    HttpImageServer() {
        connect(&m_server, &QTcpServer::newConnection, this, &HttpImageServer::onNewConnection);
        // Port 0 lets the system pick a free port, so test programs running side by side do not
        // collide. The number is known once listening has begun; url() reads it from there.
        m_server.listen(QHostAddress::LocalHost, 0);
    }

    QString url(const QString& path) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
    }
    void addRoute(const QString& path, const Route& route) { m_routes.insert(path, route); }
    int requests(const QString& path) const { return m_requests.value(path); }
    QByteArray lastUserAgent() const { return m_userAgent; }
    // The User-Agent of the latest request of one path ("" before any).
    QByteArray userAgentOf(const QString& path) const { return m_userAgents.value(path); }
    // Counts body bytes handed to the sockets over all endless answers, headers left out; the
    // client may have received fewer.
    qint64 endlessBytesSent() const { return m_endlessSent; }
    int openConnections() const { return m_open; }

    static QByteArray png(int width, int height, QColor colour = Qt::blue) {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(colour);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }

    // Two frames of one pixel each (colour 0, then colour 1), looping.
    static QByteArray animatedGif() {
        QByteArray gif("GIF89a");
        gif += QByteArray::fromHex("0100" "0100" "80" "00" "00");  // 1x1, 2-colour global table
        gif += QByteArray::fromHex("ff0000" "0000ff");
        gif += QByteArray::fromHex("21ff0b") + "NETSCAPE2.0" + QByteArray::fromHex("030100" "0000");
        for (const char* data : {"0244" "0100", "024c" "0100"}) {
            gif += QByteArray::fromHex("21f904" "000a00" "00" "00");    // 100 ms
            gif += QByteArray::fromHex("2c" "00000000" "0100" "0100" "00");
            gif += QByteArray::fromHex("02") + QByteArray::fromHex(data);  // LZW: clear, pixel, end
        }
        gif += QByteArray::fromHex("3b");
        return gif;
    }

private slots:
    void onNewConnection() {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            ++m_open;
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
            // Runs whichever side ends the connection. The socket is still emitting this signal,
            // so it is deleted later and not on the spot.
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                --m_open;
                socket->deleteLater();
            });
        }
    }

private:
    void onReadyRead(QTcpSocket* socket) {
        // A request may arrive in several pieces; they are joined here until the header end shows
        // up.
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        const int end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        buffer.clear();
        // "GET /a.png HTTP/1.1" splits into three parts and the second is the path, with any query
        // still attached. A malformed line gives an empty path instead of an index out of range.
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        const QString path = QString::fromLatin1(requestLine.value(1));
        QByteArray userAgent;
        for (const QByteArray& line : lines) {
            // Header names ignore case, hence the lowered copy for the comparison. The value
            // starts after the 11 characters of the name and colon.
            if (line.toLower().startsWith("user-agent:"))
                m_userAgent = userAgent = line.mid(11).trimmed();
        }
        // Counted before the route is looked up, so unknown paths and silent routes show up in
        // requests() too.
        ++m_requests[path];
        m_userAgents.insert(path, userAgent);
        if (!m_routes.contains(path)) {
            socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            socket->disconnectFromHost();
            return;
        }
        const Route route = m_routes.value(path);
        // The socket stays open without a byte sent, until the client gives up.
        if (route.kind == Silent)
            return;
        QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: " + route.contentType + "\r\nConnection: close\r\n";
        if (route.noCache)
            head += "Cache-Control: no-cache\r\n";
        // No Content-Length goes out, so the client cannot tell how much will come. Each
        // bytesWritten signal tops the queue up again.
        if (route.kind == Endless) {
            socket->write(head + "\r\n");
            connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] { feed(socket); });
            feed(socket);
            return;
        }
        if (route.kind == Redirect) {
            socket->write("HTTP/1.1 302 Found\r\nLocation: " + route.location + "\r\nContent-Type: " +
                          route.contentType + "\r\nConnection: close\r\nContent-Length: " +
                          QByteArray::number(route.body.size()) + "\r\n\r\n" + route.body);
            socket->disconnectFromHost();
            return;
        }
        head += "Content-Length: " + QByteArray::number(route.body.size()) + "\r\n\r\n";
        if (route.kind == Held) {
            socket->write(head);
            return;
        }
        // The full length is announced but half is sent: of 101 bytes, 50. The 50 ms pause gives
        // that half time to leave, since abort() drops whatever is still queued.
        if (route.kind == ResetMidBody) {
            socket->write(head + route.body.left(route.body.size() / 2));
            socket->flush();
            QTimer::singleShot(50, socket, [socket] { socket->abort(); });
            return;
        }
        if (route.kind == Slow) {
            socket->write(head);
            auto* timer = new QTimer(socket);
            // The position is shared with the timer's function and outlives this call. A 5-byte
            // body takes five ticks, and the sixth closes the connection, about 600 ms after the
            // request.
            auto sent = std::make_shared<qsizetype>(0);
            connect(timer, &QTimer::timeout, socket, [socket, timer, sent, body = route.body] {
                if (*sent >= body.size()) {
                    timer->stop();
                    socket->disconnectFromHost();
                    return;
                }
                socket->write(body.mid((*sent)++, 1));
            });
            timer->start(100);
            return;
        }
        socket->write(head + route.body);
        // Closes once the queued bytes have been written, so the body is not cut short.
        socket->disconnectFromHost();
    }

    void feed(QTcpSocket* socket) {
        static const QByteArray chunk(64 * 1024, 'x');
        // Queues 64 KiB blocks until at least 256 KiB wait to be sent. The limit keeps memory
        // bounded when the client reads slowly, and the state check ends the loop once the
        // connection is closing.
        while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < 4 * chunk.size()) {
            socket->write(chunk);
            m_endlessSent += chunk.size();
        }
    }

    QTcpServer m_server;
    QHash<QString, Route> m_routes;
    QHash<QString, int> m_requests;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    QByteArray m_userAgent;
    QHash<QString, QByteArray> m_userAgents;
    qint64 m_endlessSent = 0;
    int m_open = 0;
};
