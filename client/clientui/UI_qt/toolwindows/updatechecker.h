#pragma once
// One exchange with the update service over UDP: the version list ("3") and,
// on a second request over the same socket, the news text ("*"). The
// checker is process-wide and short-lived: it deletes itself on every
// failure, and the updater deletes it after a good answer.

#include <QAbstractSocket>
#include <QBasicTimer>
#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QStringList>

class QUdpSocket;

class UpdateChecker : public QObject {
    Q_OBJECT

public:
    // The service's fixed port; the port an address lookup reports is not used.
    static constexpr quint16 kServicePort = 17384;
    // One answer is awaited this long after each request.
    static constexpr int kAnswerTimeoutMs = 5000;

    // Creates the checker unless one exists. An empty host means the
    // setting "General"/"UpdateServer"; port 0 means kServicePort (tests
    // hand their fixture's address and port here).
    static void create(const QString& host = QString(), quint16 port = 0);
    static UpdateChecker* instance() { return s_instance; }
    ~UpdateChecker() override;

    void start();
    void sendRequest(const QByteArray& request);

    // The host the setting names, else this project's own update host.
    static QString configuredHost();

    // Tests: the answer time-out in milliseconds for checkers made from now
    // on (0 restores kAnswerTimeoutMs).
    static void setAnswerTimeoutForTesting(int ms);

signals:
    void updateCheckAvailable(QStringList answer);
    void updateCheckFailed();

public slots:
    void onLookupFinished(QString address, int port, QString name, bool viaVmdns, uint status);
    void onReadyRead();
    void onError(QAbstractSocket::SocketError error);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    UpdateChecker(const QString& host, quint16 port);
    void fail(int level, const QString& text);

    static UpdateChecker* s_instance;
    QUdpSocket* m_socket = nullptr;
    QBasicTimer m_timer;
    QString m_host;
    quint16 m_port = kServicePort;
    QHostAddress m_address;
    bool m_news = false;
    bool m_failed = false;
    int m_timeoutMs = kAnswerTimeoutMs;
};
