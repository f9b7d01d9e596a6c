// The key bindings manager under concurrent use: its thread polls while the
// UI thread replaces the bindings and a third thread asks whether to
// discard, as an input hook would. Run under the thread sanitizer.

#include <QtTest>

#include <atomic>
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
};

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
