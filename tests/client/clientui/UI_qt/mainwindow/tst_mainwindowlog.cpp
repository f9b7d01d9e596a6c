// Library log lines on their way into the program: the window hands the
// real library its user-logging callback (brought up by the bridge's
// stand-in), so the lines the library writes while it connects to the
// loopback server, and its own UTF-8 texts, reach the window's log path
// unchanged, are appended to the client log first, and land in the log
// folder the window chose.

#include "loopbackconnection.h"
#include "shell/quitsequence.h"
#include "foundation/settings/settingsdatabase.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct LoggedLine {
    QString message;
    int level = -1;
    QString channel;
    quint64 logID = 0;
    QString complete;
};

// What reached the window's log path, from whichever thread logged.
class LogLines {
public:
    void add(const LoggedLine& line) {
        QMutexLocker locker(&m_lock);
        m_lines.append(line);
    }
    QList<LoggedLine> lines() const {
        QMutexLocker locker(&m_lock);
        return m_lines;
    }

private:
    mutable QMutex m_lock;
    QList<LoggedLine> m_lines;
};

LogLines* g_lines = nullptr;

// The client log the window hands the relay, recording from any thread.
class RecordingClientLog : public ClientLogSeam {
public:
    void append(const ClientLogEntry& entry) override {
        QMutexLocker locker(&m_lock);
        m_entries.append(entry);
    }
    QList<ClientLogEntry> entries() const {
        QMutexLocker locker(&m_lock);
        return m_entries;
    }

private:
    mutable QMutex m_lock;
    QList<ClientLogEntry> m_entries;
};

}  // namespace

class MainWindowLogTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(m_config.isValid());
        qputenv("VMX_CONFIG_DIR", QFile::encodeName(m_config.path()));
        QVERIFY(SettingsDatabase::instance() != nullptr);
        g_lines = &m_lines;
        UserLoggingRelay::setLogSink([](const char* message, int level, const char* channel, std::uint64_t logID,
                                        const char*, const char* complete) {
            if (g_lines == nullptr) return;
            g_lines->add({QString::fromUtf8(message), level, QString::fromUtf8(channel), logID,
                          QString::fromUtf8(complete)});
        });
        // A critical line must not start anything from a test.
        UserLoggingRelay::setStarter([this](const QString&, const QStringList& arguments) {
            m_reporterStarts << arguments;
            return true;
        });
    }

    void cleanupTestCase() {
        UserLoggingRelay::setLogSink({});
        UserLoggingRelay::setStarter({});
        g_lines = nullptr;
    }

    void libraryLinesReachTheWindowsLog() {
        Journal journal;
        auto converter = std::make_shared<StandInEvtConverter>();
        loopbackconnection::useWindowSeams(converter, &journal);
        auto clientLog = std::make_shared<RecordingClientLog>();
        MainWindowSeams::current().clientLog = clientLog;
        QPointer<MainWindow> w = new MainWindow;
        QCOMPARE(converter->lastInitResult(), 0u);

        vmx::loopback::LoopbackServer server(loopbackconnection::serverConfig());
        server.start();
        const int before = int(m_lines.lines().size());
        const uint64 handler = loopbackconnection::connect(server.port(), "Logger");
        QVERIFY(handler != 0);

        // The library wrote about this connection on its own: lines tagged
        // with the handler arrived, each with its level and complete text.
        QVERIFY(QTest::qWaitFor(
            [&] {
                const auto lines = m_lines.lines();
                for (int i = before; i < lines.size(); ++i)
                    if (lines[i].logID == handler) return true;
                return false;
            },
            60000));
        for (const LoggedLine& line : m_lines.lines()) {
            QVERIFY2(line.level >= 1 && line.level <= 5, qPrintable(line.message));
            QVERIFY2(line.complete.contains(line.message), qPrintable(line.complete));
        }

        // A line with text beyond ASCII keeps every character, and its
        // channel and id.
        const QString text = QStringLiteral("Stra\u00dfe \u96ea \U0001F600 ende");
        QCOMPARE(vmxclient_logMessage(text.toUtf8().constData(), LogLevel_WARNING, "Tr\u00e4ger", handler), 0u);
        QVERIFY(QTest::qWaitFor(
            [&] {
                for (const LoggedLine& line : m_lines.lines())
                    if (line.message == text) return true;
                return false;
            },
            60000));
        for (const LoggedLine& line : m_lines.lines()) {
            if (line.message != text) continue;
            QCOMPARE(line.level, int(LogLevel_WARNING));
            QCOMPARE(line.channel, QStringLiteral("Tr\u00e4ger"));
            QCOMPARE(line.logID, handler);
        }
        QVERIFY(m_reporterStarts.isEmpty());

        // Every line reached the client log before the log path, with its
        // texts, level and id.
        bool inClientLog = false;
        for (const ClientLogEntry& entry : clientLog->entries()) {
            if (entry.message != text) continue;
            inClientLog = true;
            QCOMPARE(entry.level, int(LogLevel_WARNING));
            QCOMPARE(entry.channel, QStringLiteral("Tr\u00e4ger"));
            QCOMPARE(entry.logID, quint64(handler));
            QVERIFY(!entry.completeText.isEmpty());
            QVERIFY(!entry.time.isEmpty());
        }
        QVERIFY(inClientLog);
        QVERIFY(clientLog->entries().size() >= m_lines.lines().size() - before);

        loopbackconnection::disconnect(handler);
        server.stop();
        delete w.data();
        // Gone with the window: later lines reach no client log.
        const int kept = int(clientLog->entries().size());
        QCOMPARE(vmxclient_logMessage("after the window", LogLevel_WARNING, "Test", 0), 0u);
        QTest::qWait(100);
        QCOMPARE(int(clientLog->entries().size()), kept);

        // The connection's own lines went to a file in the window's log
        // folder as well.
        QString connectionLine;
        for (const LoggedLine& line : m_lines.lines())
            if (line.logID == handler && line.message != text) connectionLine = line.message;
        QVERIFY(!connectionLine.isEmpty());
        QDir logs(m_config.path() + QStringLiteral("/logs"));
        const QStringList files = logs.entryList({QStringLiteral("*.log")}, QDir::Files);
        QVERIFY2(!files.isEmpty(), qPrintable(logs.path()));
        bool found = false;
        for (const QString& name : files) {
            QFile file(logs.filePath(name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            if (QString::fromUtf8(file.readAll()).contains(connectionLine)) found = true;
        }
        QVERIFY2(found, qPrintable(connectionLine));
    }

private:
    QTemporaryDir m_config;
    LogLines m_lines;
    QList<QStringList> m_reporterStarts;
};

QTEST_MAIN(MainWindowLogTest)
#include "tst_mainwindowlog.moc"
