// The server status widget against the loopback server through the real
// library: "Disconnected" and the disconnected state without a connection,
// then "Connected as" the nickname and valid ping values after the login,
// and again after connecting anew on the same handler.
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocumentFragment>

#include "shell/serverstatuswidget.h"
#include "libraryconnection.h"

class StatusLiveTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        qputenv("VMX_CONFIG_DIR", QFile::encodeName(m_config.path()));
        m_server.setProcessChannelMode(QProcess::MergedChannels);
        m_server.start(QStringLiteral(LOOPBACK_SERVER), {"--seconds", "300"});
        QVERIFY(m_server.waitForStarted(10000));
        const QRegularExpression listening(QStringLiteral("127\\.0\\.0\\.1:(\\d+)"));
        QByteArray output;
        QDeadlineTimer deadline(30000);
        while (!listening.match(QString::fromLatin1(output)).hasMatch() && !deadline.hasExpired()) {
            m_server.waitForReadyRead(200);
            output += m_server.readAll();
        }
        const auto match = listening.match(QString::fromLatin1(output));
        QVERIFY2(match.hasMatch(), output.constData());
        m_port = match.captured(1).toUShort();
    }
    void cleanupTestCase() {
        m_server.kill();
        m_server.waitForFinished(10000);
    }

    void disconnectedThenConnected() {
        LibraryConnection connection(m_config.path() + "/logs");
        auto* status = new ServerStatusWidget(&connection);
        QScopedPointer<ServerStatusWidget> owner(status);
        QCOMPARE(status->label()->text(), QStringLiteral("Disconnected"));
        QCOMPARE(status->pingWidget()->state(), int(PingWidget::Disconnected));

        ConnectInfo info;
        info.address = QStringLiteral("127.0.0.1");
        info.port = m_port;
        info.nickname = QStringLiteral("Live Tester");
        QVERIFY(connection.connectTo(info));
        auto plain = [status] {
            return QTextDocumentFragment::fromHtml(status->label()->text()).toPlainText().replace(QChar(0xA0), ' ');
        };
        QTRY_VERIFY_WITH_TIMEOUT(plain().startsWith(QStringLiteral("Connected as Live Tester")), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(status->pingWidget()->state(), int(PingWidget::Valid), 30000);

        // Connecting again from the same tab (its socket, so its address,
        // stays) is a new visit that logs in again.
        QVERIFY(connection.reconnect());
        QCOMPARE(status->label()->text(), QStringLiteral("Connecting"));
        QTRY_VERIFY_WITH_TIMEOUT(plain().startsWith(QStringLiteral("Connected as Live Tester")), 30000);
    }

private:
    QTemporaryDir m_config;
    QProcess m_server;
    quint16 m_port = 0;
};

QTEST_MAIN(StatusLiveTest)
#include "tst_statuslive.moc"
