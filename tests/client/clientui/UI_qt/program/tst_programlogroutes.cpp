// What the program's composition routes: the server-list code that the
// program links keeps a copy of the log code without any sink, so its lines
// reach the user's log only through the client library, which the install
// functions set up.

#include <QtTest>

#include <mutex>
#include <string>
#include <vector>

#include <vmxclient/vmxclient.h>

#include "program/install.h"
#include "tools/webserverlist/clientcache.h"

namespace {

struct Line {
    std::string message;
    int level;
};
std::mutex g_lock;
std::vector<Line> g_lines;

void onUserLog(const char* message, int level, const char*, uint64, const char*, const char*) {
    std::lock_guard<std::mutex> guard(g_lock);
    g_lines.push_back({message != nullptr ? message : "", level});
}

}  // namespace

class tst_ProgramLogRoutes : public QObject {
    Q_OBJECT
private slots:
    void serverListLinesReachTheClientLog();
};

void tst_ProgramLogRoutes::serverListLinesReachTheClientLog()
{
    program::installToolWindows();
    EventCallbackTable events{};
    events.onUserLoggingMessageEvent = &onUserLog;
    QCOMPARE(vmxclient_initClientLib(&events, nullptr, LogType_USERLOGGING, nullptr, "./"), 0u);
    {
        // A second time stamp over one not cleared: the cache's invariant
        // check, which the server list's answers can reach.
        Vocamesh3WebList::ClientCache cache;
        cache.setDBTimeStamp(5);
        cache.setDBTimeStamp(6);
        QCOMPARE(cache.getDBTimeStamp(), 6u);
    }
    std::vector<Line> lines;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        lines = g_lines;
    }
    int found = 0;
    for (const Line& line : lines) {
        if (line.message.rfind("Assertion \"m_DBTimeStamp==0\" failed at tools/webserverlist/vmxwlClientCache:", 0) != 0)
            continue;
        ++found;
        QCOMPARE(line.level, int(LogLevel_ERROR));
    }
    QCOMPARE(found, 1);
    QCOMPARE(vmxclient_destroyClientLib(), 0u);
}

QTEST_GUILESS_MAIN(tst_ProgramLogRoutes)
#include "tst_programlogroutes.moc"
