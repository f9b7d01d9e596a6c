// A connection's JumpPad across library threads: events of each thread
// arrive in order on the UI thread, and a JumpPad destroyed while threads are
// still emitting on it stays alive for them and is gone afterwards.

#include "evtconverter.h"

#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <QThread>

#include <array>
#include <atomic>
#include <thread>
#include <vector>

// Plain std::thread workers call the bridge's callback tables as library threads would, with the
// connection's id as the first argument. The bridge finds the JumpPad for that id and emits on it.
// One bridge serves both tests, and each test spawns a connection of its own.
class TestJumpPadThreads : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_logs.isValid());
        qRegisterMetaType<uint64>("uint64");
        qRegisterMetaType<anyID>("anyID");
        EvtConverter::create(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                             m_logs.path());
    }
    void cleanupTestCase()
    {
        EvtConverter::destroy();
        // Objects handed to deleteLater() are deleted by a posted event. Sending those events here
        // frees them while the application object still exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void fourThreadsArriveInOrderPerThread()
    {
        constexpr int kThreads = 4;
        constexpr int kEach = 2000;
        const EvtConverter::CallbackTables tables = EvtConverter::buildCallbackTables({});
        const uint64 id = EvtConverter::spawnServerConnectionHandler();
        QObject receiver;
        // One list per emitting thread, indexed by the client id the thread passes. No lock is
        // needed as long as the lambda runs on the receiver's thread, which wrongThread checks.
        std::array<QList<int>, kThreads> arrived;
        bool wrongThread = false;
        connect(EvtConverter::getJumpPad(id), &JumpPad::onClientPoke, &receiver,
                [&](anyID from, const QString&, const QString&, const QString& message) {
                    if (QThread::currentThread() != receiver.thread()) wrongThread = true;
                    if (from < kThreads) arrived[from].append(message.toInt());
                },
                Qt::QueuedConnection);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            // t is captured by value, because the loop variable moves on while the thread is still
            // running.
            threads.emplace_back([&, t] {
                for (int i = 0; i < kEach; ++i) {
                    const QByteArray n = QByteArray::number(i);
                    // The byte array dies at the end of each round, long before the queued slot
                    // runs, so the text has to be converted into a QString during this call.
                    tables.extra.onClientPokeEvent(id, anyID(t), "poker", "uid", n.constData());
                }
            });
        }
        for (auto& th : threads) th.join();
        // The queued calls are delivered while this macro spins the event loop; joining the
        // threads beforehand delivers none of them.
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(arrived.begin(), arrived.end(),
                                             [&](const QList<int>& l) { return l.size() == kEach; }),
                                 60000);
        QVERIFY(!wrongThread);
        for (int t = 0; t < kThreads; ++t) {
            // Thread t sent 0 to 1999, so position i must hold i. The order between different
            // threads is left open.
            for (int i = 0; i < kEach; ++i) QCOMPARE(arrived[t][i], i);
        }
        EvtConverter::destroyServerConnectionHandler(id);
    }

    void destroyedWhileFourThreadsEmit_data()
    {
        QTest::addColumn<int>("round");
        // The rows are identical runs that repeat the race five times.
        for (int i = 0; i < 5; ++i) QTest::newRow(QByteArray::number(i).constData()) << i;
    }

    void destroyedWhileFourThreadsEmit()
    {
        const EvtConverter::CallbackTables tables = EvtConverter::buildCallbackTables({});
        const uint64 id = EvtConverter::spawnServerConnectionHandler();
        QVERIFY(id != 0);
        // Becomes null when the JumpPad is deleted, which lets the test watch its lifetime without
        // owning it.
        QPointer<JumpPad> pad = EvtConverter::getJumpPad(id);
        QObject receiver;
        std::atomic<int> received{0};
        // Queued for the texts and values, direct for one signal, so some
        // emissions also run receiver code on the emitting thread.
        connect(pad, &JumpPad::onClientPoke, &receiver,
                [&](anyID, const QString&, const QString&, const QString&) { ++received; }, Qt::QueuedConnection);
        connect(pad, &JumpPad::onTalkStatusChange, &receiver, [&](int, int, anyID) { ++received; },
                Qt::QueuedConnection);
        std::atomic<int> emitted{0};
        // A direct connection runs on the emitting thread, so this lambda runs on four threads at
        // once and its counter has to be atomic.
        connect(pad, &JumpPad::onServerLog, pad, [&](const QString&) { ++emitted; }, Qt::DirectConnection);

        std::atomic<bool> stop{false};
        std::atomic<int> afterDestroy{0};
        std::atomic<bool> destroyed{false};
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&, t] {
                while (!stop.load()) {
                    tables.extra.onClientPokeEvent(id, anyID(t), "poker \xc3\xa4", "uid", "message");
                    tables.events.onTalkStatusChangeEvent(id, 1, 0, anyID(t));
                    tables.extra.onServerLogEvent(id, "line");
                    if (destroyed.load()) ++afterDestroy;
                }
            });
        }
        // Destruction must hit threads that are already busy on both paths, so wait until queued
        // and direct deliveries have each passed 200.
        QTRY_VERIFY_WITH_TIMEOUT(received.load() > 200 && emitted.load() > 200, 60000);
        EvtConverter::destroyServerConnectionHandler(id);
        // Set after the destroy call has returned, so a round counted in afterDestroy reached its
        // end once the connection was gone.
        destroyed = true;
        // Every thread keeps calling for a while after the destruction.
        QTRY_VERIFY_WITH_TIMEOUT(afterDestroy.load() > 400, 60000);
        stop = true;
        for (auto& th : threads) th.join();
        // With the threads joined, no emitter can still hold the JumpPad. Its pending deletion is
        // carried out here, and the QPointer must then be null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(pad.isNull());
        QVERIFY(EvtConverter::getJumpPad(id) == nullptr);
        // Posted events for the receiver may still arrive; they are values.
        QCoreApplication::processEvents();
    }

private:
    QTemporaryDir m_logs;
};

QTEST_MAIN(TestJumpPadThreads)
#include "tst_jumppadthreads.moc"
