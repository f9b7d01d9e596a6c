// 10,000 3D positions (100 channels of 100 entries on one server) saved to
// and loaded from the real settings file, against bare setValue/getValue
// of the same row text.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdio>

#include "../benchratio.h"
#include "audio/sound3dmanager.h"
#include "foundation/configlocation.h"
#include "foundation/settings/settingsdatabase.h"

namespace {

// Channels times entries gives the 10,000 positions named in the registered benchmark; change
// either factor and that name no longer fits.
constexpr int kChannels = 100;
constexpr int kEntries = 100;
const QString kServer = QStringLiteral("benchServerUid/+=");

// Appends to the store shared through Sound3DManager and does not empty it first, so callers run
// clearStore before it; a second call on a full store would give 200 entries per channel. The
// store holds raw pointers, which clearStore deletes.
void fillStore() {
    auto& channels = Sound3DManager::positions()[kServer];
    for (int c = 1; c <= kChannels; ++c) {
        auto& list = channels[uint64(c)];
        for (int e = 0; e < kEntries; ++e) {
            // Entry 0 of a channel is the commander, entries 10, 20 up to 90 are server groups and
            // the other 90 are clients, the only ones with a uid. Channel 3, entry 27 becomes a
            // client with uid3/27= at (-3, 1, -7).
            const int type = e == 0 ? Sound3DEntry::ChannelCommander : e % 10 == 0 ? Sound3DEntry::ServerGroup
                                                                                    : Sound3DEntry::Client;
            list.append(new Sound3DEntry(uint64(e), type, QStringLiteral("Client %1").arg(e),
                                         type == Sound3DEntry::Client ? QStringLiteral("uid%1/%2=").arg(c).arg(e)
                                                                      : QString(),
                                         Vector3D{float(e % 20) - 10.0f, 1.0f, float(c % 20) - 10.0f},
                                         type == Sound3DEntry::ChannelCommander));
        }
    }
}

// Covers all servers in the store, not just kServer. The entries are deleted first because
// clearing the containers would drop only the pointers.
void clearStore() {
    for (auto& channels : Sound3DManager::positions())
        for (auto& list : channels) qDeleteAll(list);
    Sound3DManager::positions().clear();
}

void BM_SaveLoad(benchmark::State& state) {
    for (auto _ : state) {
        // Refilling is kept out of the measurement, so each iteration saves a full store but is
        // not charged for building it.
        state.PauseTiming();
        clearStore();
        fillStore();
        state.ResumeTiming();
        Sound3DManager::savePositions(kServer);
        // Emptying the store between the two calls makes the load start from nothing, so what is
        // counted afterwards came from the settings. This clearing is part of the timed section.
        clearStore();
        Sound3DManager::loadPositions(kServer);
        benchmark::DoNotOptimize(Sound3DManager::positions().value(kServer).size());
    }
    clearStore();
}

void BM_BareSetGet(benchmark::State& state) {
    SettingsDatabase* db = SettingsDatabase::instance();
    const QString table = QStringLiteral("Positions3D");
    const QString key = Sound3DManager::positionsKey(kServer);
    clearStore();
    fillStore();
    // One real save produces the row text, which is then read back so that the baseline writes and
    // reads exactly what savePositions stored under this key.
    Sound3DManager::savePositions(kServer);
    clearStore();
    const QString row = db->getValue(table, key).toString();
    for (auto _ : state) {
        db->setValue(table, key, row);
        benchmark::DoNotOptimize(db->getValue(table, key).toString().size());
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir config;
    ConfigLocation::Inputs in;
    const QString path = config.path() + QLatin1Char('/');
    in.environmentValue = [path] { return path; };
    // The inputs have to be in place before the first SettingsDatabase::instance() call below, so
    // that the database is opened with the temporary directory as its configured location. Opening
    // it here also keeps that cost out of the benchmarks.
    ConfigLocation::setInputsForTesting(in);
    if (!SettingsDatabase::instance()) return 1;
    benchmark::RegisterBenchmark("positions3d_save_load_10000", BM_SaveLoad)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("bare_setvalue_getvalue_positions3d_row", BM_BareSetGet)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    SecondsRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double base = reporter.times["bare_setvalue_getvalue_positions3d_row"];
    if (base > 0)
        std::printf("ratio positions3d_save_load_vs_bare_setvalue %.2f\n",
                    reporter.times["positions3d_save_load_10000"] / base);
    // Both singletons are torn down before config goes out of scope and removes its directory.
    Sound3DManager::destroyInstance();
    SettingsDatabase::destroy();
    return 0;
}
