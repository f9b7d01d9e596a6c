// The cache clearing's cost against a bare walk, printed as
// "ratio <name> <value>" (time / baseline): 10,000 files of 64 bytes in 100
// folders below "cache". The clearer counts them when its dialog is made and
// removes them on OK (with the table of files this process holds open and
// the emptied folders removed); the baseline walks the tree once with
// QDirIterator adding up the sizes, once more removing every file with
// QFile::remove, and removes the 100 folders. The tree is made anew, outside
// the timing, before every run.

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

#include <cstdio>

#include "../benchratio.h"
#include "foundation/configlocation.h"
#include "options/cacheclearer.h"
#include "widgets/dialogprompts.h"

namespace {

constexpr int kFolders = 100;
constexpr int kFilesPerFolder = 100;

QString g_config;

// The final notice is not shown.
class SilentPrompts : public DialogPrompts {
public:
    void information(QWidget*, const QString&, const QString&) const override {}
};

void makeTree(const QString& root) {
    const QByteArray bytes(64, 'x');
    for (int f = 0; f < kFolders; ++f) {
        const QString folder = root + QStringLiteral("/server%1/icons").arg(f);
        QDir().mkpath(folder);
        for (int i = 0; i < kFilesPerFolder; ++i) {
            QFile file(folder + QStringLiteral("/icon_%1.png").arg(i));
            if (file.open(QIODevice::WriteOnly)) file.write(bytes);
        }
    }
}

void BM_CacheClearer(benchmark::State& state) {
    const QString cache = g_config + QStringLiteral("cache");
    for (auto _ : state) {
        state.PauseTiming();
        QDir(cache).removeRecursively();
        makeTree(cache);
        state.ResumeTiming();
        CacheClearer dialog;
        dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok)->click();
        if (dialog.fileCount() != kFolders * kFilesPerFolder) {
            std::fprintf(stderr, "removed %d files\n", dialog.fileCount());
            state.SkipWithError("not every file was removed");
            break;
        }
    }
}

void BM_BareWalk(benchmark::State& state) {
    const QString root = g_config + QStringLiteral("bare");
    for (auto _ : state) {
        state.PauseTiming();
        QDir(root).removeRecursively();
        makeTree(root);
        state.ResumeTiming();
        qint64 bytes = 0;
        int files = 0;
        QDirIterator count(root, QDir::Files, QDirIterator::Subdirectories);
        while (count.hasNext()) {
            count.next();
            bytes += count.fileInfo().size();
            ++files;
        }
        int removed = 0;
        QDirIterator remove(root, QDir::Files, QDirIterator::Subdirectories);
        while (remove.hasNext())
            if (QFile::remove(remove.next())) ++removed;
        for (int f = 0; f < kFolders; ++f) {
            QDir().rmdir(root + QStringLiteral("/server%1/icons").arg(f));
            QDir().rmdir(root + QStringLiteral("/server%1").arg(f));
        }
        benchmark::DoNotOptimize(bytes);
        if (files != removed || removed != kFolders * kFilesPerFolder) {
            state.SkipWithError("bare walk missed files");
            break;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir config;
    if (!config.isValid()) return 1;
    qputenv("VMX_CONFIG_DIR", QFile::encodeName(config.path()));
    QApplication app(argc, argv);
    g_config = ConfigLocation::configPath();
    SilentPrompts prompts;
    DialogPrompts::setCurrent(&prompts);
    CacheClearer::setOpenServersSource([] { return QStringList(); });

    benchmark::RegisterBenchmark("cacheclearer_10000_files", BM_CacheClearer)->Unit(benchmark::kMillisecond)->Iterations(5);
    benchmark::RegisterBenchmark("bare_qdiriterator_10000_files", BM_BareWalk)->Unit(benchmark::kMillisecond)->Iterations(5);
    benchmark::Initialize(&argc, argv);
    SecondsRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double base = reporter.times["bare_qdiriterator_10000_files/iterations:5"];
    if (base > 0)
        std::printf("ratio cacheclearer_count_and_remove_10000_files_vs_bare_qdiriterator %.2f\n",
                    reporter.times["cacheclearer_10000_files/iterations:5"] / base);
    DialogPrompts::setCurrent(nullptr);
    return 0;
}
