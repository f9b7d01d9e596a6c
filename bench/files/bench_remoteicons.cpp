// The icon cache's answer for icons it holds, as painting code asks for it
// on every row, against the bare file test, printed as "ratio <name>
// <value>" (time / baseline):
// - 10,000 getIconPath calls over 100 cached, already judged icons against
//   10,000 QFileInfo::exists calls on the same files.
#include "../benchratio.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

#include "files/remoteiconsmanager.h"
#include "foundation/singleton.h"

namespace {

constexpr int kCalls = 10000;
constexpr int kIcons = 100;
constexpr quint32 kFirstIcon = 1000;

class CacheOnly : public RemoteIconsServices {
public:
    QString folder;
    QString serverUniqueIdentifier(uint64) const override { return QStringLiteral("bench"); }
    QString cacheFolder(uint64) const override { return folder; }
    unsigned int requestFile(uint64, const QByteArray&, const QByteArray&, anyID*) override { return 1; }
};

QTemporaryDir* g_folder = nullptr;

QString pathOf(quint32 id) { return g_folder->path() + QStringLiteral("/icon_") + QString::number(id); }

void BM_GetIconPathCached(benchmark::State& state) {
    RemoteIconsManager* icons = RemoteIconsManager::instance();
    for (auto _ : state) {
        int found = 0;
        for (int i = 0; i < kCalls; ++i)
            found += !icons->getIconPath(1, kFirstIcon + i % kIcons, 7, RemoteIconsManager::OwnerClient, 0).isEmpty();
        benchmark::DoNotOptimize(found);
    }
}

void BM_BareExists(benchmark::State& state) {
    for (auto _ : state) {
        int found = 0;
        for (int i = 0; i < kCalls; ++i) found += QFileInfo::exists(pathOf(kFirstIcon + i % kIcons));
        benchmark::DoNotOptimize(found);
    }
}

BENCHMARK(BM_GetIconPathCached)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_BareExists)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir folder;
    g_folder = &folder;
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::red);
    for (int i = 0; i < kIcons; ++i) image.save(pathOf(kFirstIcon + i), "PNG");
    auto services = std::make_shared<CacheOnly>();
    services->folder = folder.path();
    RemoteIconsManager* icons = RemoteIconsManager::instance();
    icons->setServices(services);
    // Judged once, as on the first paint of a run.
    for (int i = 0; i < kIcons; ++i) icons->getIconPath(1, kFirstIcon + i, 7, RemoteIconsManager::OwnerClient, 0);
    icons->waitForChecksForTesting();
    benchmark::Initialize(&argc, argv);
    SecondsRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto m = reporter.times.find("BM_GetIconPathCached/iterations:10");
    const auto b = reporter.times.find("BM_BareExists/iterations:10");
    if (m != reporter.times.end() && b != reporter.times.end() && b->second > 0)
        std::printf("ratio icon_path_10000_cached_vs_bare_exists %.2f\n", m->second / b->second);
    benchmark::Shutdown();
    SingletonBase::destroyAll();
    return 0;
}
