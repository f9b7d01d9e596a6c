// The bridge's own life: before creation, creation with and without the
// user-logging callback, a refused spawn, a second creation.

#include "bridgeevtconverterseam.h"
#include "evtconverter.h"
#include "foundation/uilog.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <mutex>

namespace {

// Guards g_userLines: userLogging appends from whatever thread the library calls it on, while the
// test thread clears and polls the list.
std::mutex g_userLinesLock;
QStringList g_userLines;

// Joins channel and message with a bar, so channel "Bridge" and text "a line for the window" are
// stored as "Bridge|a line for the window", the form the test searches for.
void userLogging(const char* message, int, const char* channel, uint64, const char*, const char*)
{
    std::lock_guard<std::mutex> g(g_userLinesLock);
    g_userLines.append(QString::fromUtf8(channel) + QLatin1Char('|') + QString::fromUtf8(message));
}

// Returns a copy taken under the lock, so a caller can search it while further lines are appended.
QStringList userLines()
{
    std::lock_guard<std::mutex> g(g_userLinesLock);
    return g_userLines;
}

struct Line {
    int level;
    QString text;
    QString channel;
};

// Collects log lines from construction to destruction. The observer holds this object's address,
// and the destructor installs an empty observer instead of the previous one, so keep one capture
// alive at a time and do not move it.
class LogCapture {
public:
    LogCapture()
    {
        uilog::setObserverForTesting(
            [this](int level, const QString& text, const QString& channel) { lines.push_back({level, text, channel}); });
    }
    ~LogCapture() { uilog::setObserverForTesting({}); }
    std::vector<Line> lines;
};

}  // namespace

// The bridge is process-wide and Qt Test runs the slots in declaration order, so beforeCreation
// has to stay ahead of the tests that create one. Each later test destroys its bridge, because a
// create on top of a running one is refused with an assertion line.
class TestBridgeLifecycle : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qRegisterMetaType<uint64>("uint64");
        qRegisterMetaType<anyID>("anyID");
    }

    void beforeCreation()
    {
        LogCapture log;
        QVERIFY(getEvtConverter() == nullptr);
        // The getter itself logs the failed expression. The count is taken before the two calls
        // below, so what they log does not matter here.
        QCOMPARE(int(log.lines.size()), 1);
        QVERIFY2(uilog::isAssertionLineOf(log.lines[0].text, QStringLiteral("m_pEvtConverter != 0"),
                                          QStringLiteral("client/clientui/UI_qt/bridge/evtconverter")),
                 qPrintable(log.lines[0].text));
        QCOMPARE(EvtConverter::spawnServerConnectionHandler(), uint64(0));
        QVERIFY(EvtConverter::getJumpPad(1) == nullptr);
    }

    void userLoggingOnlyWithItsCallback_data()
    {
        QTest::addColumn<bool>("withCallback");
        QTest::newRow("callback given: types 5") << true;
        QTest::newRow("no callback: types 1") << false;
    }

    void userLoggingOnlyWithItsCallback()
    {
        QFETCH(bool, withCallback);
        QTemporaryDir logs;
        QVERIFY(logs.isValid());
        {
            // The rows share the global list. Without this, the line recorded by the first row
            // would fail the emptiness check of the second.
            std::lock_guard<std::mutex> g(g_userLinesLock);
            g_userLines.clear();
        }
        MainWindowLibraryCallbacks callbacks;
        if (withCallback) callbacks.onUserLoggingMessageEvent = userLogging;
        BridgeEvtConverterSeam seam;
        seam.create(callbacks, logs.path());
        QVERIFY(getEvtConverter() != nullptr);
        QCOMPARE(vmxclient_logMessage("a line for the window", LogLevel_INFO, "Bridge", 0), 0u);
        if (withCallback)
            QTRY_VERIFY_WITH_TIMEOUT(userLines().contains(QStringLiteral("Bridge|a line for the window")), 20000);
        // The library's own log file is written into the folder either way.
        QTRY_VERIFY_WITH_TIMEOUT(!QDir(logs.path()).entryList(QDir::Files).isEmpty(), 20000);
        seam.destroy();
        // Checked after destroy(), so a line delivered during the shutdown would be noticed too.
        if (!withCallback) QVERIFY(userLines().isEmpty());
    }

    void refusedSpawnLeavesNoJumpPad()
    {
        QTemporaryDir logs;
        EvtConverter::create(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                             logs.path());
        // The library gone under the bridge: it refuses every spawn.
        vmxclient_destroyClientLib();
        // Starts after the library is gone, so the single expected line can come from the spawn
        // alone.
        LogCapture log;
        QCOMPARE(EvtConverter::spawnServerConnectionHandler(), uint64(0));
        QCOMPARE(int(log.lines.size()), 1);
        QCOMPARE(log.lines[0].text, QStringLiteral("Error spawning server connecting handler"));
        QCOMPARE(log.lines[0].channel, QStringLiteral("EvtConverter"));
        QCOMPARE(log.lines[0].level, int(LogLevel_ERROR));
        EvtConverter::destroy();
    }

    void secondCreationKeepsTheRunningHandlers()
    {
        QTemporaryDir logs;
        EvtConverter::create(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                             logs.path());
        const uint64 id = EvtConverter::spawnServerConnectionHandler();
        QVERIFY(id != 0);
        {
            // The inner scope limits the capture to the second create(); lines from the calls
            // after it are not counted.
            LogCapture log;
            EvtConverter::create(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 logs.path());
            QCOMPARE(int(log.lines.size()), 1);
            QVERIFY2(uilog::isAssertionLineOf(log.lines[0].text, QStringLiteral("m_pEvtConverter == 0"),
                                              QStringLiteral("client/clientui/UI_qt/bridge/evtconverter")),
                     qPrintable(log.lines[0].text));
        }
        // The id was handed out by the first creation. That it still finds its JumpPad shows the
        // refused create() did not replace the handlers.
        QVERIFY(EvtConverter::getJumpPad(id) != nullptr);
        EvtConverter::destroyServerConnectionHandler(id);
        EvtConverter::destroy();
    }
};

QTEST_MAIN(TestBridgeLifecycle)
#include "tst_bridgelifecycle.moc"
