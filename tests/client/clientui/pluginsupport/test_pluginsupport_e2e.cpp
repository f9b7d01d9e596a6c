// Plug-ins driving the real library against the loopback server: a login
// through slot 46, plug-in commands and their target mode, return codes
// that route a refusal back to the plug-in that asked, and a plug-in
// command arriving from the server. The test's callbacks stand in for the
// server view: they hand every event to the UI thread, as it does.

#include <QCoreApplication>
#include <QMutex>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <memory>

#include "loopbackserver.h"
#include "pluginsupport.h"
#include "pluginsupport_hostfunctions.h"
#include "pluginsupporttesting.h"
#include "foundation/settings/settingsdatabase.h"

using pstest::journalOf;

namespace {

// Set by the library's callback and polled by connect(). It holds the last status of whichever
// connection reported one, so only one login may be under way at a time.
std::atomic<int> s_status{0};

// Guards s_lines, which the logging callback appends to while takeLines() may be emptying it.
QMutex s_linesLock;
QStringList s_lines;

// Joins the bare message and the formatted line into one entry, so a search of the captured lines
// covers both forms.
void onUserLogging(const char* message, int, const char*, uint64, const char*, const char* line) {
    QMutexLocker locker(&s_linesLock);
    s_lines.append(QString::fromUtf8(message) + QStringLiteral(" || ") + QString::fromUtf8(line));
}

// Swapping under the lock empties the store in the same step, so each call returns just the lines
// logged since the one before.
QStringList takeLines() {
    QMutexLocker locker(&s_linesLock);
    QStringList lines;
    lines.swap(s_lines);
    return lines;
}

void onConnectStatusChange(uint64, int status, unsigned int) { s_status = status; }

// The lambda runs after this callback has returned, so it captures QString copies and not the char
// pointers, which need not live that long.
void onServerError(uint64 handlerID, const char* message, unsigned int error, const char* returnCode,
                   const char* extra) {
    const QString m = QString::fromUtf8(message), r = QString::fromUtf8(returnCode), x = QString::fromUtf8(extra);
    QMetaObject::invokeMethod(QCoreApplication::instance(), [=] {
        // Tested when the queued call runs, not when it is posted, because the plug-ins may have
        // been unloaded in between.
        if (g_pluginSupport != nullptr) g_pluginSupport->serverErrorEvent(handlerID, m, error, r, x, false);
    }, Qt::QueuedConnection);
}

// Copies and queues as onServerError does. Since delivery needs a turn of the event loop, a test
// must wait for the journal line and can't read it straight after the server has sent.
void onPluginCommand(uint64 handlerID, const char* name, const char* command) {
    const QString n = QString::fromUtf8(name), c = QString::fromUtf8(command);
    QMetaObject::invokeMethod(QCoreApplication::instance(), [=] {
        if (g_pluginSupport != nullptr) g_pluginSupport->pluginCommandEvent(handlerID, n, c);
    }, Qt::QueuedConnection);
}

// Matches the default name testplugin.cpp builds from its ID: tag "e" finds "Test plugin e". It
// needs a loaded host, and returns null when no plug-in has that name.
PluginInfo* byTag(const char* tag) {
    for (PluginInfo* plugin : g_pluginSupport->plugins()) {
        if (plugin->m_name == QStringLiteral("Test plugin ") + QLatin1String(tag)) return plugin;
    }
    return nullptr;
}

}  // namespace

class PluginSupportEndToEndTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_config;
    pstest::RecordingUiServices m_services;
    // Allocated by the library in initTestCase, used for every login, and given back through
    // vmxclient_freeMemory.
    char* m_identity = nullptr;

    // Logs in through the plug-in's slot 46; the handler id, or 0.
    uint64 connect(const PluginFunctionTable* table, uint16_t port) {
        uint64 handler = 0;
        if (table->spawnNewServerConnectionHandler(0, &handler) != 0) return 0;
        // Cleared before the connection starts: a 4 left over from an earlier test would end the
        // wait below at once, and a reset after startConnection could wipe out a status that had
        // already arrived.
        s_status = 0;
        if (table->startConnection(handler, m_identity, "127.0.0.1", port, "plugged", nullptr, "", "") != 0) return 0;
        // The login puzzle is slow under the sanitizers on a loaded machine.
        if (!QTest::qWaitFor([] { return s_status.load() == 4; }, 120000)) return 0;
        return handler;
    }

    // The plug-in must be loaded, as the result of byTag is used unchecked; initTestCase verifies
    // this for "e" and "f".
    QString registeredID(const char* tag) { return byTag(tag)->m_registeredID; }

private slots:
    void initTestCase() {
        QVERIFY(m_config.isValid());
        pstest::useProgramFolder(QStringLiteral("e2e"), m_config.path());
        pstest::setPluginChoices({});
        setPluginUiServices(&m_services);
        // Value-initialised, so every callback not assigned below stays null.
        EventCallbackTable events{};
        events.onConnectStatusChangeEvent = &onConnectStatusChange;
        events.onServerErrorEvent = &onServerError;
        events.onUserLoggingMessageEvent = &onUserLogging;
        ExtraEventCallbackTable extra{};
        extra.onPluginCommandEvent = &onPluginCommand;
        QCOMPARE(vmxclient_initClientLib(&events, &extra, LogType_USERLOGGING, nullptr, "./"), 0u);
        QCOMPARE(vmxclient_createIdentity(&m_identity), 0u);
        PluginSupport::loadAllPlugins();
        QVERIFY(byTag("e") != nullptr && byTag("e")->m_activated);
        QVERIFY(byTag("f") != nullptr && byTag("f")->m_activated);
    }

    void cleanupTestCase() {
        // Tears down in reverse order: the plug-ins go while the library they call still exists,
        // and the identity is freed before the library is destroyed.
        PluginSupport::unloadAllPlugins();
        vmxclient_freeMemory(m_identity);
        vmxclient_destroyClientLib();
        setPluginUiServices(nullptr);
        SettingsDatabase::destroy();
    }

    void pluginLogsInAndItsRequestsCarryItsReturnCodes() {
        vmx::loopback::ServerConfig config;
        config.puzzleLevel = 20;
        vmx::loopback::LoopbackServer server(config);
        server.start();
        // The table plug-in "e" was handed, so the calls below take the same path as calls from
        // its own code.
        const PluginFunctionTable* table = pstest::tableOf(byTag("e"));
        QVERIFY(table != nullptr);
        const uint64 handler = connect(table, server.port());
        QVERIFY(handler != 0);
        // The config sets no version here, so this build is the loopback server's default. It lies
        // far above 12664, the limit tested in targetModeByServerBuild.
        QCOMPARE(table->getServerVersion(handler), uint64(1500000000));

        // Target mode 3 goes out unchanged to a server of a new build.
        table->sendPluginCommand(handler, registeredID("e").toUtf8().constData(), "ping", 3, nullptr, nullptr);
        auto command = server.awaitCommand("plugincmd", 0, 1, 30000);
        QVERIFY(command.has_value());
        QCOMPARE(QString::fromStdString(command->get("targetmode").value_or("")), QStringLiteral("3"));
        QCOMPARE(QString::fromStdString(command->get("name").value_or("")), QStringLiteral("e"));
        QCOMPARE(QString::fromStdString(command->get("data").value_or("")), QStringLiteral("ping"));

        // A refused request answers only the plug-in whose code it carried.
        char code[80];
        table->createReturnCode(registeredID("e").toUtf8().constData(), code, sizeof code);
        // Emptied before the request, so any error line found afterwards in either journal comes
        // from it.
        pstest::clearJournal();
        // Has to be set up before the request goes out. 0x0200 is 512 in decimal, which is how the
        // plug-in journals it: "error:512:" and then the return code.
        server.answerNextWith(0x0200, "invalid clientID");
        anyID self = 0;
        QCOMPARE(table->getClientID(handler, &self), 0u);
        QCOMPARE(table->requestClientVariables(handler, self, code), 0u);
        const QString expected = QStringLiteral("error:512:") + QString::fromUtf8(code);
        QTRY_VERIFY_WITH_TIMEOUT(journalOf("e").contains(expected), 30000);
        // Means something only once "e" has its line: before the refusal was delivered, the
        // journal of "f" would be empty in any case.
        QVERIFY(journalOf("f").filter("error:").isEmpty());

        // A plug-in command from the server reaches the plug-in of its name.
        QVERIFY(server.sendCommand("notifyplugincmd name=e data=hello\\sthere"));
        QTRY_VERIFY_WITH_TIMEOUT(journalOf("e").contains("plugincmd:e:hello there"), 30000);
        QVERIFY(journalOf("f").filter("plugincmd").isEmpty());

        table->stopConnection(handler, "bye");
        table->destroyServerConnectionHandler(handler);
        server.stop();
    }

    // Mode 3 is lowered to 0 for builds below 12664. A version without a readable build gives the
    // all-ones value, which counts as new: "12663x" keeps mode 3, while "12663:42M" still reads as
    // 12663 and gets 0.
    void targetModeByServerBuild_data() {
        QTest::addColumn<QString>("version");
        QTest::addColumn<quint64>("build");
        QTest::addColumn<QString>("targetMode");
        QTest::newRow("below 12664") << "3.0.0 [Build: 12663]" << quint64(12663) << "0";
        QTest::newRow("12664") << "3.0.0 [Build: 12664]" << quint64(12664) << "3";
        QTest::newRow("no build number") << "3.0.0" << ~quint64(0) << "3";
        // Read as the rest of the interface reads a build.
        QTest::newRow("build that does not read") << "3.0.0 [Build: 12663x]" << ~quint64(0) << "3";
        QTest::newRow("build with a time and M") << "3.0.0 [Build: 12663:42M]" << quint64(12663) << "0";
    }
    void targetModeByServerBuild() {
        QFETCH(QString, version);
        QFETCH(quint64, build);
        QFETCH(QString, targetMode);
        vmx::loopback::ServerConfig config;
        config.puzzleLevel = 20;
        config.serverVersion = version.toStdString();
        vmx::loopback::LoopbackServer server(config);
        server.start();
        const PluginFunctionTable* table = pstest::tableOf(byTag("f"));
        const uint64 handler = connect(table, server.port());
        QVERIFY(handler != 0);
        QCOMPARE(quint64(table->getServerVersion(handler)), build);
        table->sendPluginCommand(handler, registeredID("f").toUtf8().constData(), "ping", 3, nullptr, nullptr);
        auto command = server.awaitCommand("plugincmd", 0, 1, 30000);
        QVERIFY(command.has_value());
        QCOMPARE(QString::fromStdString(command->get("targetmode").value_or("")), targetMode);
        // Mode 4 and an unregistered ID send nothing: the next command that
        // arrives is the one sent after them.
        table->sendPluginCommand(handler, registeredID("f").toUtf8().constData(), "never", 4, nullptr, nullptr);
        table->sendPluginCommand(handler, "{not-registered}", "never", 1, nullptr, nullptr);
        table->sendPluginCommand(handler, registeredID("f").toUtf8().constData(), "last", 1, nullptr, nullptr);
        // Asks for the second plugincmd of this connection, "ping" being the first. Had either
        // "never" gone out, it would take that place and the data would not be "last".
        auto next = server.awaitCommand("plugincmd", 0, 2, 30000);
        QVERIFY(next.has_value());
        QCOMPARE(QString::fromStdString(next->get("data").value_or("")), QStringLiteral("last"));
        table->stopConnection(handler, "bye");
        table->destroyServerConnectionHandler(handler);
        server.stop();
    }

    void hostLogLinesAndNoSecretInThem() {
        PluginSupport::unloadAllPlugins();
        pstest::useProgramFolder(QStringLiteral("pair"), m_config.path());
        // Drops what was logged so far, so the checks below see just the lines from this load and
        // these calls.
        takeLines();
        PluginSupport::loadAllPlugins();
        pluginhost::printConsoleMessage(1, "text", PluginMessageTarget(5));
        pluginhost::sendPluginCommand(1, "{not-registered}", "x", 1, nullptr, nullptr);
        uint64 handler = 0;
        // Each of the three credentials contains the word "secret", so one search of the log
        // covers them all.
        pluginhost::pluginConnect(PLUGIN_CONNECT_TAB_NEW, "label", "h:1", "server-secret", "n", "c", "channel-secret",
                                  nullptr, nullptr, nullptr, nullptr, nullptr, "token-secret", nullptr, &handler);
        QCOMPARE(m_services.connects.size(), 1);
        // The password did reach the UI services whole, so its absence from the log can't be due
        // to its having been lost on the way.
        QCOMPARE(m_services.connects.last().serverPassword, QStringLiteral("server-secret"));
        const QString all = takeLines().join('\n');
        QVERIFY(all.contains("Plugin attempts to register duplicate keyword: Test plugin b (kw)"));
        QVERIFY(all.contains("Invalid plugin message target: 5"));
        QVERIFY(all.contains("Plugin command ID not registered"));
        QVERIFY(!all.contains("secret"));
        // Puts the "e2e" plug-ins back, since the other tests look up "e" and "f".
        PluginSupport::unloadAllPlugins();
        pstest::useProgramFolder(QStringLiteral("e2e"), m_config.path());
        PluginSupport::loadAllPlugins();
    }
};

// Supplies the QCoreApplication to which the callbacks post their events, without a GUI.
QTEST_GUILESS_MAIN(PluginSupportEndToEndTest)
#include "test_pluginsupport_e2e.moc"
