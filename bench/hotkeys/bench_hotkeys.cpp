// The key bindings manager's hot path, per key event, against bare loops
// doing the least any poll must do with the same keys. Printed as
// "ratio <name> <value>" (time / baseline):
// - poll: a press then a release of F1 while three other keys are held,
//   with 300 hotkeys bound (F1 fires one press and one release hotkey),
//   against building the same key records, diffing them with the previous
//   poll and looking the changed key up in a hash;
// - shouldDiscard: the same press asked about, against one hash lookup.

#include "../benchratio.h"

#include <QCoreApplication>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QStringList>

#include <cstdio>
#include <memory>
#include <vector>

#include "hotkeys/event.h"
#include "hotkeys/keybindingsmanager.h"
#include "input/inputbase.h"
#include "input/pressedkey.h"
#include "shell/action.h"

namespace {

const QStringList kHeld{QStringLiteral("Keyboard160"), QStringLiteral("Keyboard65"), QStringLiteral("Mouse1")};
const QString kF1 = QStringLiteral("Keyboard112");

class BenchInput : public InputBase {
public:
    QStringList down;
    QList<PressedKey*> getPressedKeys() override {
        QList<PressedKey*> out;
        for (const QString& id : down) {
            auto* p = new PressedKey;
            const bool mouse = id.startsWith(QLatin1String("Mouse"));
            p->deviceType = p->deviceName = mouse ? QStringLiteral("Mouse") : QStringLiteral("Keyboard");
            p->keyCode = id.mid(mouse ? 5 : 8);
            p->keyName = p->keyCode;
            out.append(p);
        }
        return out;
    }
};

// 300 hotkeys: a press and a release one on F1, the rest on other keys and
// two-key combinations with Shift.
struct Bindings {
    std::vector<std::unique_ptr<Event>> events;
    std::vector<std::unique_ptr<Action>> actions;
    QList<KeyBindingsManager::Pair> pairs;

    Bindings() {
        add({kF1}, QStringLiteral("Down"), QStringLiteral("Activate"));
        add({kF1}, QStringLiteral("Up"), QStringLiteral("Deactivate"));
        for (int i = 0; i < 298; ++i) {
            const QString key = QStringLiteral("Keyboard%1").arg(1000 + i);
            if (i % 2)
                add({key}, QStringLiteral("Down"), QStringLiteral("Toggle"));
            else
                add({QStringLiteral("Keyboard160"), key}, QStringLiteral("Down"), QStringLiteral("Toggle"));
        }
    }
    void add(const QStringList& keys, const QString& eventMode, const QString& actionMode) {
        auto event = std::make_unique<Event>(1);
        event->setValue(QStringLiteral("Mode"), eventMode);
        for (int i = 0; i < keys.size(); ++i) event->setValue(QStringLiteral("KeyIdentifier%1").arg(i + 1), keys.at(i));
        auto action = std::make_unique<Action>(320);
        action->setValue(QStringLiteral("Mode"), actionMode);
        pairs.append(qMakePair(event.get(), action.get()));
        events.push_back(std::move(event));
        actions.push_back(std::move(action));
    }
};

Bindings& bindings() {
    static Bindings b;
    return b;
}

void BM_ManagerPollPressRelease(benchmark::State& state) {
    auto* input = new BenchInput;
    KeyBindingsManager manager(input, nullptr);
    manager.setKeyBindings(bindings().pairs);
    input->down = kHeld;
    manager.poll();
    QStringList withF1 = kHeld;
    withF1.append(kF1);
    for (auto _ : state) {
        input->down = withF1;
        manager.poll();
        input->down = kHeld;
        manager.poll();
    }
}

// The same key records, diffed against the previous poll, the changed key
// looked up; nothing fires.
void BM_BarePollPressRelease(benchmark::State& state) {
    BenchInput input;
    QHash<QString, int> table;
    for (int i = 0; i < bindings().pairs.size(); ++i)
        table.insert(bindings().pairs.at(i).first->getValue(QStringLiteral("KeyIdentifier1")).toString(), i);
    QSet<QString> previous;
    QStringList withF1 = kHeld;
    withF1.append(kF1);
    int found = 0;
    const auto bare = [&] {
        QSet<QString> now;
        for (PressedKey* p : input.getPressedKeys()) {
            const QString id = p->identifier();
            if (!previous.remove(id)) found += table.value(id, 0);
            now.insert(id);
            delete p;
        }
        for (const QString& gone : previous) found += table.value(gone, 0);
        previous = now;
    };
    input.down = kHeld;
    bare();
    for (auto _ : state) {
        input.down = withF1;
        bare();
        input.down = kHeld;
        bare();
    }
    benchmark::DoNotOptimize(found);
}

void BM_ManagerShouldDiscard(benchmark::State& state) {
    KeyBindingsManager manager(nullptr, nullptr);
    manager.setKeyBindings(bindings().pairs);
    QStringList withF1 = kHeld;
    withF1.append(kF1);
    const QStringList pressed{kF1};
    bool any = false;
    for (auto _ : state) any ^= manager.shouldDiscard(withF1, pressed, {});
    benchmark::DoNotOptimize(any);
}

void BM_BareDiscardLookup(benchmark::State& state) {
    QHash<QString, bool> discard;
    for (const auto& pair : bindings().pairs)
        discard.insert(pair.first->getValue(QStringLiteral("KeyIdentifier1")).toString(), false);
    const QStringList pressed{kF1};
    bool any = false;
    for (auto _ : state) any ^= discard.value(pressed.first(), false);
    benchmark::DoNotOptimize(any);
}

BENCHMARK(BM_ManagerPollPressRelease);
BENCHMARK(BM_BarePollPressRelease);
BENCHMARK(BM_ManagerShouldDiscard);
BENCHMARK(BM_BareDiscardLookup);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    SecondsRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto ratio = [&](const char* name, const char* measured, const char* baseline) {
        const auto m = reporter.times.find(measured), b = reporter.times.find(baseline);
        if (m == reporter.times.end() || b == reporter.times.end() || b->second <= 0) return;
        std::printf("ratio %s %.2f\n", name, m->second / b->second);
    };
    ratio("hotkeys_poll_press_release_300_bindings_vs_bare_diff", "BM_ManagerPollPressRelease",
          "BM_BarePollPressRelease");
    ratio("hotkeys_should_discard_vs_bare_lookup", "BM_ManagerShouldDiscard", "BM_BareDiscardLookup");
    benchmark::Shutdown();
    return 0;
}
