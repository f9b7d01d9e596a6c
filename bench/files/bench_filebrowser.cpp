// The file browser's listing and the upload gatherer against bare
// baselines, printed as "ratio <name> <value>" (time / baseline):
// - 10,000 entries delivered as the library delivers them (the server
//   answers a listing in parts of 500 entries, and each entry reaches the
//   window as a queued event of its own) into a shown window, through
//   addFileEntry and onListFinished, against the same entries delivered
//   the same way into a bare QStandardItemModel under a default proxy;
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

#include <algorithm>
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

// The entries of one listing as the library hands them over: in answers
// of kAnswer entries, one queued event per entry, the next answer once the
// last one has been handled, then the end of the listing.
constexpr int kAnswer = 500;

template <typename Entry, typename Finish>
void deliverListing(QObject* receiver, Entry entry, Finish finish) {
    int handled = 0;
    for (int first = 0; first < kEntries; first += kAnswer) {
        const int last = std::min(first + kAnswer, kEntries);
        for (int i = first; i < last; ++i)
            QMetaObject::invokeMethod(
                receiver,
                [&entry, &handled, i] {
                    entry(i);
                    ++handled;
                },
                Qt::QueuedConnection);
        while (handled < last) QCoreApplication::processEvents();
    }
    bool finished = false;
    QMetaObject::invokeMethod(
        receiver,
        [&finish, &finished] {
            finish();
            finished = true;
        },
        Qt::QueuedConnection);
    while (!finished) QCoreApplication::processEvents();
}

void BM_BrowserListing(benchmark::State& state) {
    for (auto _ : state) {
        FileBrowser browser(1, 2, QStringLiteral("/"), nullptr);
        browser.resize(800, 600);
        browser.show();
        QCoreApplication::processEvents();
        deliverListing(
            &browser,
            [&browser](int i) {
                browser.addFileEntry(entryName(i), QStringLiteral("/"), static_cast<uint64>(i), 1700000000u + i,
                                     i % 10 == 0, 0);
            },
            [&browser] { browser.onListFinished(QStringLiteral("/")); });
        benchmark::DoNotOptimize(browser.proxyModel()->rowCount());
    }
}

void BM_BareListing(benchmark::State& state) {
    for (auto _ : state) {
        QObject receiver;
        QStandardItemModel model(0, 4);
        QSortFilterProxyModel proxy;
        proxy.setSourceModel(&model);
        deliverListing(
            &receiver,
            [&model](int i) {
                model.appendRow({new QStandardItem(entryName(i)), new QStandardItem(QString::number(i)),
                                 new QStandardItem(QStringLiteral("File")), new QStandardItem(QString::number(i))});
            },
            [&proxy] { proxy.sort(0); });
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
    ratio("filebrowser_10000_delivered_entries_shown_vs_bare_model_and_proxy", "BM_BrowserListing/iterations:3",
          "BM_BareListing/iterations:3");
    ratio("gatherer_10000_file_tree_vs_bare_dir_walk", "BM_GatherTree/iterations:3", "BM_BareWalk/iterations:3");
    benchmark::Shutdown();
    SingletonBase::destroyAll();
    SettingsDatabase::destroy();
    return 0;
}
