// The key bindings manager under concurrent use: its thread polls while the
// UI thread replaces the bindings and a third thread asks whether to
// discard, as an input hook would. Run under the thread sanitizer.

#include <QMutex>
#include <QtTest>

#include <atomic>
#include <condition_variable>
#include <list>
#include <memory>
#include <thread>

#include "hotkeys/keybindingsmanager.h"
#include "scriptedinput.h"

namespace {

// Reports A and B down and up in turn, and counts its polls.
class TogglingInput : public ScriptedInput {
public:
    QList<PressedKey*> getPressedKeys() override {
        const int n = ++polls;
        setDown(n % 2 ? QStringList{"Keyboard65", "Keyboard66"} : QStringList{});
        return ScriptedInput::getPressedKeys();
    }
    std::atomic<int> polls{0};
};

// A backend with an event source: waitForInput blocks until the test
// reports input or the manager interrupts it; it counts polls and waits.
class WaitingInput : public ScriptedInput {
public:
    QList<PressedKey*> getPressedKeys() override {
        ++polls;
        return ScriptedInput::getPressedKeys();
    }
    bool waitForInput() override {
        QMutexLocker locker(&m_lock);
        ++waits;
        sleeping = true;
        m_changed.wait(m_lock, [this] { return m_woken; });
        m_woken = false;
        sleeping = false;
        return true;
    }
    void interruptWait() override { arrive(); }
    // Input came: a waiting poller wakes (a later wait returns at once).
    void arrive() {
        QMutexLocker locker(&m_lock);
        m_woken = true;
        m_changed.notify_all();
    }
    std::atomic<int> polls{0};
    std::atomic<int> waits{0};
    std::atomic<bool> sleeping{false};

private:
    QMutex m_lock;
    std::condition_variable_any m_changed;
    bool m_woken = false;
};

struct Hotkey {
    explicit Hotkey(int i) : event(1), action(320) {
        event.setValue("KeyIdentifier1", "Keyboard65");
        if (i % 3) event.setValue("KeyIdentifier2", "Keyboard66");
        event.setValue("Mode", i % 2 ? "Up" : "Down");
        action.setValue("Discard", i % 2 ? "true" : "false");
    }
    Event event;
    Action action;
};

}  // namespace

class KeyBindingsThreadsTest : public QObject {
    Q_OBJECT

private slots:
    void pollsWhileBindingsChange();
    void sleepsWhileNoKeyIsDownAndPollsWhileOneIs();
};

void KeyBindingsThreadsTest::sleepsWhileNoKeyIsDownAndPollsWhileOneIs() {
    auto* input = new WaitingInput;
    KeyBindingsManager manager(input, nullptr);
    Hotkey hotkey(0);  // Keyboard65 down
    manager.setKeyBindings({{&hotkey.event, &hotkey.action}});
    std::atomic<int> fired{0};
    connect(&manager, &KeyBindingsManager::doProcessAction, &manager,
            [&fired](Action*, quint64, bool) { ++fired; }, Qt::DirectConnection);
    manager.start();

    // Nothing down after the first poll: the thread sleeps on the backend.
    QTRY_VERIFY_WITH_TIMEOUT(input->sleeping.load(), 30000);
    QCOMPARE(input->waits.load(), 1);
    const int pollsAsleep = input->polls;
    QCOMPARE(pollsAsleep, 1);

    // A key goes down: the backend reports it, the next poll sees it.
    input->setDown({"Keyboard65"});
    input->arrive();
    QTRY_COMPARE_WITH_TIMEOUT(fired.load(), 1, 30000);
    // While it is held the thread polls on its period and never sleeps.
    QTRY_VERIFY_WITH_TIMEOUT(input->polls >= pollsAsleep + 6, 30000);
    QCOMPARE(input->waits.load(), 1);

    // Released: the poll that sees it up is the last before the next sleep.
    input->setDown({});
    QTRY_VERIFY_WITH_TIMEOUT(input->waits == 2 && input->sleeping, 30000);
    const int pollsAfterRelease = input->polls;

    // A capture arms at a poll with no key down: starting one wakes the thread.
    QVERIFY(!manager.isCaptureArmed());
    manager.startCapturing();
    QTRY_VERIFY_WITH_TIMEOUT(manager.isCaptureArmed(), 30000);
    QVERIFY(input->polls > pollsAfterRelease);
    manager.stopCapturing();

    // A stop request ends the sleep.
    QTRY_VERIFY_WITH_TIMEOUT(input->sleeping.load(), 30000);
    manager.requestStop();
    QVERIFY(manager.wait(30000));
    QCOMPARE(fired.load(), 1);
}

void KeyBindingsThreadsTest::pollsWhileBindingsChange() {
    auto* input = new TogglingInput;
    KeyBindingsManager manager(input, nullptr);
    std::atomic<int> fired{0};
    connect(&manager, &KeyBindingsManager::doProcessAction, &manager,
            [&fired](Action*, quint64, bool) { ++fired; }, Qt::DirectConnection);

    std::atomic<bool> stop{false};
    std::atomic<int> queries{0};
    std::thread hook([&] {
        const QStringList held{"Keyboard65", "Keyboard66"};
        while (!stop) {
            manager.shouldDiscard(held, {"Keyboard65"}, {});
            manager.shouldDiscard({}, {}, {"Keyboard66"});
            ++queries;
        }
    });
    manager.start();

    // No thread but this one reads the records: the manager keeps what it
    // needs of them in its snapshot, so only the latest few stay alive.
    std::list<std::unique_ptr<Hotkey>> alive;
    QElapsedTimer guard;
    guard.start();
    int replaced = 0;
    while ((input->polls < 100 || queries < 100 || replaced < 100) && guard.elapsed() < 60000) {
        QList<KeyBindingsManager::Pair> pairs;
        for (int i = 0; i < 4; ++i) {
            alive.push_back(std::make_unique<Hotkey>(replaced + i));
            pairs.append({&alive.back()->event, &alive.back()->action});
        }
        manager.setKeyBindings(pairs);
        ++replaced;
        while (alive.size() > 8) alive.pop_front();
        // Pace the changes so the poller and the queries get their turns.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    manager.requestStop();
    QVERIFY(manager.wait(30000));
    stop = true;
    hook.join();
    QVERIFY(input->polls >= 100);
    QVERIFY(queries >= 100);
    QVERIFY(fired > 0);
}

QTEST_GUILESS_MAIN(KeyBindingsThreadsTest)
#include "tst_keybindings_threads.moc"
