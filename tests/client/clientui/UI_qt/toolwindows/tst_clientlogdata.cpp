// The client log buffer on its own: numbering, the 500-record bound with its
// least-recently-used order, and several plain threads logging at once
// through the program's user-logging relay while the listener is replaced.

#include "shell/quitsequence.h"
#include "toolwindows/clientlogdata.h"

#include <QTest>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

// Returns a bare heap pointer that the tests hand straight to ClientLogData::append and never
// delete themselves. The time text is the same for all of them, so records differ only in level
// and message.
ClientLogRecord* makeRecord(quint32 level, const QString& message) {
    auto* record = new ClientLogRecord;
    record->level = level;
    record->message = message;
    record->timeText = QStringLiteral("2026-12-29 23:50:00.000000");
    return record;
}

// Collects numbers in the order forEachRecord visits them. Callers compare the list with an
// ascending one or read its first and last entries, so the visiting order is checked along with
// the contents.
QList<quint32> heldNumbers(ClientLogData* data) {
    QList<quint32> numbers;
    data->forEachRecord([&](quint32 number, const ClientLogRecord&) { numbers << number; });
    return numbers;
}

}  // namespace

class ClientLogDataTest : public QObject {
    Q_OBJECT

private slots:
    // A new buffer before each test makes numbering start at 1 again, which the fixed numbers in
    // the tests rely on.
    void init() { ClientLogData::createInstance(); }
    void cleanup() { ClientLogData::destroyInstance(); }

    void numbersStartAtOneAndTheOldestGo() {
        ClientLogData* data = ClientLogData::instance();
        QVERIFY(data != nullptr);
        ClientLogData::append(makeRecord(4, QStringLiteral("first")));
        QCOMPARE(data->lastNumber(), 1u);
        ClientLogRecord copy;
        QVERIFY(data->lookup(1, &copy));
        QCOMPARE(copy.message, QStringLiteral("first"));

        // With "first" this makes 501 records, one over the bound of 500. Number 1 was looked up
        // before the others came, so it is the least recently used and goes, leaving 2 to 501.
        for (int i = 2; i <= 501; ++i) ClientLogData::append(makeRecord(4, QString::number(i)));
        QList<quint32> expected;
        for (quint32 n = 2; n <= 501; ++n) expected << n;
        QCOMPARE(heldNumbers(data), expected);
        QVERIFY(!data->lookup(1, &copy));
        QVERIFY(data->lookup(2, &copy));
        QCOMPARE(copy.message, QStringLiteral("2"));
    }

    // A record the window looked up counts as used: it outlives older
    // records nobody read.
    void aLookedUpRecordIsKeptOverUnreadOnes() {
        ClientLogData* data = ClientLogData::instance();
        // Fills the buffer exactly, so nothing has been dropped yet. The lookup of 1 then makes 2
        // the least recently used, and record 501 pushes out 2 instead of 1.
        for (int i = 1; i <= 500; ++i) ClientLogData::append(makeRecord(4, QString::number(i)));
        ClientLogRecord copy;
        QVERIFY(data->lookup(1, &copy));
        ClientLogData::append(makeRecord(4, QStringLiteral("501")));
        QVERIFY(data->lookup(1, &copy));
        QVERIFY(!data->lookup(2, &copy));
    }

    void signalsCarryLevelThenNumber() {
        ClientLogData* data = ClientLogData::instance();
        QStringList order;
        // Both handlers write to one list, so their relative order can be compared. They have run
        // by the time append returns on this thread; no event loop turn is needed.
        connect(data, &ClientLogData::newLogMessage, this, [&](int level) { order << QStringLiteral("level %1").arg(level); });
        connect(data, &ClientLogData::appendLogMessage, this, [&](uint number) { order << QStringLiteral("number %1").arg(number); });
        int heard = -1;
        data->setNewMessageListener([&](int level) { heard = level; });
        ClientLogData::append(makeRecord(2, QStringLiteral("w")));
        QCOMPARE(order, (QStringList{QStringLiteral("level 2"), QStringLiteral("number 1")}));
        QCOMPARE(heard, 2);
        // The listener holds a reference to the local "heard", so it is removed before that
        // variable goes out of scope.
        data->setNewMessageListener({});
    }

    void recordsAfterTheInstanceAreDropped() {
        // The shared pointer keeps the object alive past destroyInstance, so both ways in can be
        // tried: the static append with no instance left, and the member append on the retired
        // object. Neither may hand out a number.
        std::shared_ptr<ClientLogData> kept = ClientLogData::createInstance();
        ClientLogData::destroyInstance();
        QVERIFY(ClientLogData::instance() == nullptr);
        ClientLogData::append(makeRecord(1, QStringLiteral("late")));
        ClientLogEntry entry;
        entry.message = QStringLiteral("late too");
        kept->append(entry);
        QCOMPARE(kept->lastNumber(), 0u);
    }

    // Four threads log through the relay the main window installs; every
    // line but CRITICAL gets its own number, and replacing the listener
    // mid-stream never leaves a call of the old one running afterwards.
    void manyThreadsThroughTheRelay() {
        std::shared_ptr<ClientLogData> data = ClientLogData::createInstance();
        // The relay's hooks are set through static functions and would outlast this test, so the
        // last lines put them back to empty.
        UserLoggingRelay::setStarter([](const QString&, const QStringList&) { return true; });
        UserLoggingRelay::setLogSink([](const char*, int, const char*, std::uint64_t, const char*, const char*) {});
        UserLoggingRelay::setClientLog(data);

        std::atomic<int> firstCalls{0};
        std::atomic<bool> firstRetired{false};
        std::atomic<int> lateCalls{0};
        // The counters are atomic because records are logged on four threads at once. A call that
        // finds firstRetired set was still running after its replacement had been installed.
        data->setNewMessageListener([&](int) {
            ++firstCalls;
            if (firstRetired) ++lateCalls;
        });

        constexpr int kThreads = 4;
        constexpr int kPerThread = 2000;
        std::vector<std::thread> writers;
        for (int t = 0; t < kThreads; ++t) {
            writers.emplace_back([t] {
                for (int i = 0; i < kPerThread; ++i) {
                    const QByteArray text = QByteArray::number(t) + ':' + QByteArray::number(i);
                    // Every tenth line CRITICAL: the relay keeps those out.
                    const int level = i % 10 == 0 ? 0 : 1 + i % 5;
                    // Levels passed are 0 for i = 0, 10, 20 and so on, otherwise 1 to 5: i = 7
                    // gives 1 + 2 = 3.
                    UserLoggingRelay::onUserLoggingMessageEvent(text.constData(), level, "Thread", quint64(t),
                                                                "2026-12-29 23:50:00.000000", text.constData());
                }
            });
        }
        // Makes sure the first listener has been in real use before it is replaced.
        QTRY_VERIFY(firstCalls.load() > 100);
        int secondCalls = 0;
        std::mutex secondLock;
        data->setNewMessageListener([&](int) {
            std::lock_guard<std::mutex> lock(secondLock);
            ++secondCalls;
        });
        // Set only after setNewMessageListener has returned. Set any earlier, a legitimate last
        // call of the first listener would be counted as late.
        firstRetired = true;
        for (std::thread& writer : writers) writer.join();

        // 4 * 2000 * 9 / 10 = 7200 records, as one line in ten is CRITICAL. Multiplying first
        // keeps the integer division exact.
        const quint32 expected = kThreads * kPerThread * 9 / 10;
        QCOMPARE(data->lastNumber(), expected);
        // The two counts must add up to 7200, so the swap neither loses a record nor reports one
        // twice. Reading secondCalls without its lock is fine here because the writers have been
        // joined.
        QCOMPARE(quint32(firstCalls.load() + secondCalls), expected);
        QCOMPARE(lateCalls.load(), 0);
        const QList<quint32> held = heldNumbers(data.get());
        QCOMPARE(held.size(), ClientLogData::kMaxRecords);
        // With 500 records kept, 7200 - 500 + 1 = 6701 is the oldest number left.
        QCOMPARE(held.first(), expected - ClientLogData::kMaxRecords + 1);
        QCOMPARE(held.last(), expected);
        data->forEachRecord([](quint32, const ClientLogRecord& record) { QVERIFY(record.level != 0); });

        // The second listener refers to locals of this function, so it has to go before they do.
        data->setNewMessageListener({});
        UserLoggingRelay::setClientLog(nullptr);
        UserLoggingRelay::setLogSink({});
        UserLoggingRelay::setStarter({});
    }
};

QTEST_GUILESS_MAIN(ClientLogDataTest)
#include "tst_clientlogdata.moc"
