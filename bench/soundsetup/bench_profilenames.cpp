// Listing the stored profiles of a kind (what every server tab and profile
// menu asks) over 10,000 stored playback profiles on a real settings file,
// against the bare work under it: the table's keys and a case-insensitive
// sort of them. Printed as "ratio <name> <value>" (time / baseline).

#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

#include "../benchratio.h"
#include "foundation/settings/settingsdatabase.h"
#include "widgets/profilemanager.h"

namespace {

constexpr int kProfiles = 10000;

void fill() {
    SettingsDatabase* db = SettingsDatabase::instance();
    db->beginTransaction();
    for (int i = 0; i < kProfiles; ++i)
        db->setValue(QStringLiteral("Profiles"), QStringLiteral("Playback/Profile %1").arg(i), QStringLiteral("Mode="));
    db->setValue(QStringLiteral("Profiles"), QStringLiteral("DefaultPlaybackProfile"), QStringLiteral("Profile 5000"));
    db->commitTransaction();
}

void BM_GetProfileNames(benchmark::State& state) {
    for (auto _ : state) {
        const QStringList names = ProfileManager::getProfileNames(QStringLiteral("Playback"));
        benchmark::DoNotOptimize(names.size());
    }
}
BENCHMARK(BM_GetProfileNames)->Unit(benchmark::kMillisecond);

void BM_BareKeysAndSort(benchmark::State& state) {
    for (auto _ : state) {
        QStringList keys = SettingsDatabase::instance()->getKeys(QStringLiteral("Profiles"));
        std::sort(keys.begin(), keys.end(),
                  [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
        benchmark::DoNotOptimize(keys.size());
    }
}
BENCHMARK(BM_BareKeysAndSort)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir config;
    qputenv("VMX_CONFIG_DIR", QFile::encodeName(config.path() + QLatin1Char('/')));
    QCoreApplication app(argc, argv);
    fill();
    benchmark::Initialize(&argc, argv);
    SecondsRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto m = reporter.times.find("BM_GetProfileNames"), b = reporter.times.find("BM_BareKeysAndSort");
    if (m != reporter.times.end() && b != reporter.times.end() && b->second > 0)
        std::printf("ratio soundsetup_profile_names_10000_vs_keys_and_sort %.2f\n", m->second / b->second);
    SettingsDatabase::destroy();
    benchmark::Shutdown();
    return 0;
}
