// The file browser's listing and the upload gatherer against bare
// baselines, printed as "ratio <name> <value>" (time / baseline):
// - 10,000 entries through addFileEntry and onListFinished into a window
//   against the same rows into a bare QStandardItemModel under a default
//   proxy;
// - the gatherer walking a 10,000-file tree until its records are handed
//   over, against a bare QDirIterator walk of the same tree.
#include "../benchratio.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QPointer>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

#include "files/filebrowser.h"
#include "files/filebrowserproxymodel.h"
#include "files/filetransferseams.h"
#include "files/gatheruploadinformation.h"
#include "foundation/configlocation.h"
#include "foundation/settings/settingsdatabase.h"
#include "foundation/singleton.h"

namespace {

constexpr int kEntries = 10000;

QString entryName(int i) { return QStringLiteral("file %1.txt").arg(i); }

void BM_BrowserListing(benchmark::State& state) {
    for (auto _ : state) {
        FileBrowser browser(1, 2, QStringLiteral("/"), nullptr);
        for (int i = 0; i < kEntries; ++i)
            browser.addFileEntry(entryName(i), QStringLiteral("/"), static_cast<uint64>(i), 1700000000u + i,
                                 i % 10 == 0, 0);
        browser.onListFinished(QStringLiteral("/"));
        benchmark::DoNotOptimize(browser.proxyModel()->rowCount());
    }
}

void BM_BareListing(benchmark::State& state) {
    for (auto _ : state) {
        QStandardItemModel model(0, 4);
        QSortFilterProxyModel proxy;
        proxy.setSourceModel(&model);
        for (int i = 0; i < kEntries; ++i)
            model.appendRow({new QStandardItem(entryName(i)), new QStandardItem(QString::number(i)),
                             new QStandardItem(QStringLiteral("File")), new QStandardItem(QString::number(i))});
        proxy.sort(0);
        benchmark::DoNotOptimize(proxy.rowCount());
    }
}

struct Tree {
    QTemporaryDir dir;
    Tree() {
        for (int d = 0; d < 100; ++d) {
            const QString folder = dir.path() + QStringLiteral("/tree/d%1").arg(d);
            QDir().mkpath(folder);
            for (int f = 0; f < kEntries / 100; ++f) {
                QFile file(folder + QStringLiteral("/f%1").arg(f));
                if (file.open(QIODevice::WriteOnly)) file.write("x");
            }
        }
    }
    QString root() const { return dir.path() + QStringLiteral("/tree"); }
};

Tree& tree() {
    static Tree t;
    return t;
}

void BM_GatherTree(benchmark::State& state) {
    GatherUploadInformation::setTimersForTesting(false);
    for (auto _ : state) {
        QPointer<GatherUploadInformation> g = new GatherUploadInformation(1, 2, nullptr);
        g->start({tree().root()}, QStringLiteral("/"));
        while (g && g->state() != GatherUploadInformation::Ready) QCoreApplication::processEvents();
        benchmark::DoNotOptimize(g->records().size());
        delete g;
    }
}

void BM_BareWalk(benchmark::State& state) {
    for (auto _ : state) {
        int files = 0;
        QDirIterator it(tree().root(), QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            files += it.fileInfo().isFile() ? 1 : 0;
        }
        benchmark::DoNotOptimize(files);
    }
}

BENCHMARK(BM_BrowserListing)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BareListing)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GatherTree)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BareWalk)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir config;
    ConfigLocation::Inputs in;
    const QString path = config.path() + QLatin1Char('/');
    in.environmentValue = [path] { return path; };
    ConfigLocation::setInputsForTesting(in);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    SecondsRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto ratio = [&](const char* name, const char* measured, const char* baseline) {
        const auto m = reporter.times.find(measured), b = reporter.times.find(baseline);
        if (m == reporter.times.end() || b == reporter.times.end() || b->second <= 0) return;
        std::printf("ratio %s %.2f\n", name, m->second / b->second);
    };
    ratio("filebrowser_10000_entries_vs_bare_model_and_proxy", "BM_BrowserListing/iterations:3",
          "BM_BareListing/iterations:3");
    ratio("gatherer_10000_file_tree_vs_bare_dir_walk", "BM_GatherTree/iterations:3", "BM_BareWalk/iterations:3");
    benchmark::Shutdown();
    SingletonBase::destroyAll();
    SettingsDatabase::destroy();
    return 0;
}
