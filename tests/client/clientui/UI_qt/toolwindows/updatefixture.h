#pragma once
// A stand-in for the update service: a UDP socket on 127.0.0.1 that records
// every request and answers each from a script. An answer may first come
// from a second socket (another port), as a spoofed datagram would.

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QNetworkDatagram>
#include <QObject>
#include <QUdpSocket>

class UpdateServiceFixture : public QObject {
public:
    struct Answer {
        Answer(const QByteArray& b = QByteArray(), bool s = false, const QByteArray& stray = QByteArray())
            : bytes(b), silent(s), strayFirst(stray) {}
        QByteArray bytes;
        bool silent = false;    // no answer at all
        QByteArray strayFirst;  // sent first from another port
    };

    explicit UpdateServiceFixture(quint16 port = 0) {
        m_ok = m_socket.bind(QHostAddress::LocalHost, port);
        m_stray.bind(QHostAddress::LocalHost, 0);
        connect(&m_socket, &QUdpSocket::readyRead, this, [this] { onReadyRead(); });
    }

    bool isListening() const { return m_ok; }
    quint16 port() const { return m_socket.localPort(); }
    quint16 strayPort() const { return m_stray.localPort(); }
    void script(const QList<Answer>& answers) { m_answers = answers; }
    // Sends the last answer once more, as a network that delivers a
    // datagram twice would.
    void repeatLastAnswer() { m_socket.writeDatagram(m_lastAnswer, m_lastSender, m_lastSenderPort); }
    QList<QByteArray> requests;

private:
    void onReadyRead() {
        while (m_socket.hasPendingDatagrams()) {
            const QNetworkDatagram d = m_socket.receiveDatagram();
            requests << d.data();
            if (m_answers.isEmpty()) continue;
            const Answer a = m_answers.takeFirst();
            if (a.silent) continue;
            if (!a.strayFirst.isNull()) m_stray.writeDatagram(a.strayFirst, d.senderAddress(), d.senderPort());
            m_socket.writeDatagram(a.bytes, d.senderAddress(), d.senderPort());
            m_lastAnswer = a.bytes;
            m_lastSender = d.senderAddress();
            m_lastSenderPort = quint16(d.senderPort());
        }
    }

    QUdpSocket m_socket;
    QUdpSocket m_stray;
    QList<Answer> m_answers;
    QByteArray m_lastAnswer;
    QHostAddress m_lastSender;
    quint16 m_lastSenderPort = 0;
    bool m_ok = false;
};
