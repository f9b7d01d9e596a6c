// The icon cache's answer for icons it holds, as painting code asks for it
// on every row, against the bare file test, printed as "ratio <name>
// <value>" (time / baseline):
// - 10,000 getIconPath calls over 100 cached icons (each judged and padded
//   at every call, as the painting asks) against
//   10,000 QFileInfo::exists calls on the same files;
// - painting 1,000 client rows of the channel tree, each with a cached
//   client icon, into an image against the same rows without icons.
#include "../benchratio.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

#include <vmxclient/vmxclient_properties.h>

#include "files/remoteiconsmanager.h"
#include "foundation/settings/settingsdatabase.h"
#include "foundation/singleton.h"
#include "tree/treeitem.h"
#include "tree/treemodel.h"
#include "tree/treeseams.h"
#include "tree/treeview.h"

namespace {

// With 100 icons, each one is asked for 100 times per iteration.
constexpr int kCalls = 10000;
constexpr int kIcons = 100;
// The ids in use run from 1000 to 1099; the files on disk, the look-ups and the rows' icon values
// are all derived from this start.
constexpr quint32 kFirstIcon = 1000;

// Points the icon manager at a local folder for every connection. A file request starts no
// transfer: it returns 1 and leaves its out parameter untouched, so icons can come only from files
// already in the folder.
class CacheOnly : public RemoteIconsServices {
public:
    QString folder;
    QString serverUniqueIdentifier(uint64) const override { return QStringLiteral("bench"); }
    QString cacheFolder(uint64) const override { return folder; }
    unsigned int requestFile(uint64, const QByteArray&, const QByteArray&, anyID*) override { return 1; }
};

// Borrowed from main and set before the first pathOf call, which dereferences it unchecked.
QTemporaryDir* g_folder = nullptr;

// Used both to write the icon files and to test for them, so the baseline looks at exactly the
// files main created, such as "icon_1000".
QString pathOf(quint32 id) { return g_folder->path() + QStringLiteral("/icon_") + QString::number(id); }

// The ids wrap around with the modulo: i = 250 asks for 1000 + 50 = 1050. The other arguments
// match the warm-up calls in main, so the same look-ups are repeated here.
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
        // The path text is built anew for each call, so the baseline's time includes that string
        // work as well as the file test.
        for (int i = 0; i < kCalls; ++i) found += QFileInfo::exists(pathOf(kFirstIcon + i % kIcons));
        benchmark::DoNotOptimize(found);
    }
}

// Spread over 10 channels, this makes 100 clients per channel, as many as there are icons.
constexpr int kRows = 1000;
constexpr int kChannels = 10;

// Every variable reads as 0 but the client icon, when the rows have one.
class RowLibrary : public TreeLibrary {
public:
    // Set by paintRows before it builds its model, so one library object serves both variants.
    bool withIcons = true;
    unsigned int clientInt(uint64, anyID id, int flag, int* out) const override {
        *out = flag == client_icon_id && withIcons ? static_cast<int>(kFirstIcon + id % kIcons) : 0;
        return 0;
    }
    // The comma expression writes the out value first and then returns 0, the same code that
    // clientInt returns.
    unsigned int clientUInt64(uint64, anyID, int, uint64* out) const override { return *out = 0, 0; }
    unsigned int clientString(uint64, anyID, int, QString* out) const override { return out->clear(), 0; }
    unsigned int channelInt(uint64, uint64, int, int* out) const override { return *out = 0, 0; }
    unsigned int channelUInt64(uint64, uint64, int, uint64* out) const override { return *out = 0, 0; }
    unsigned int serverInt(uint64, int, int* out) const override { return *out = 0, 0; }
    unsigned int serverString(uint64, int, QString* out) const override { return out->clear(), 0; }
    // Client rows start at id 1100, so none of them is the own client.
    unsigned int ownClientId(uint64, anyID* out) const override { return *out = 1, 0; }
};

// The tree's icon look-up answered by the icon cache, as the program wires it.
class CacheIcons : public TreeRemoteIcons {
public:
    QString getIconPath(uint64 h, quint32 iconId, uint64 ownerId, int ownerKind, uint64 extra) const override {
        return RemoteIconsManager::instance()->getIconPath(h, iconId, ownerId, ownerKind, extra);
    }
};

// The tree code is handed a pointer to this object, and main takes it back before shutting down.
RowLibrary g_library;

// Built on first use, which comes after main has created the QApplication, and shared by both
// painting benchmarks.
ServerViewSeam& serverView() {
    static ServerViewSeam view;
    return view;
}

// Everything up to the loop is set-up and is not timed; an iteration is one full render of the
// viewport. The two variants differ only in the icon id that the library reports.
void paintRows(benchmark::State& state, bool withIcons) {
    g_library.withIcons = withIcons;
    TreeModel model(&serverView());
    TreeView view(&model, &serverView());
    model.addServer(QStringLiteral("Server"));
    for (uint64 c = 1; c <= kChannels; ++c) {
        model.addItem(0, new TreeItem(c, Channel, QStringLiteral("channel %1").arg(c), QString(), false));
        for (int i = 0; i < kRows / kChannels; ++i) {
            // Channel 1 holds ids 1100 to 1199 and channel 10 holds 10100 to 10199, so ranges
            // never overlap. As id % 100 equals i, each channel shows all 100 icons once: id 1137
            // gets icon 1037.
            const auto id = static_cast<anyID>(100 + c * 1000 + i);
            model.addItem(c, new TreeItem(id, Client, QStringLiteral("client %1").arg(id), QString(), false));
        }
    }
    // Client rows sit below their channels, so they are painted only once the channels are open.
    view.expandAll();
    // Tall enough to show every row at once.
    view.resize(400, (kRows + kChannels + 2) * 22);
    view.show();
    // Lets the pending show and resize events run before the viewport's size is read for the
    // image.
    QCoreApplication::processEvents();
    QImage target(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // The painter ends with each iteration, which frees the image for the next one; only one
        // painter may be active on it at a time.
        QPainter painter(&target);
        view.viewport()->render(&painter);
        benchmark::DoNotOptimize(target.constBits());
    }
}

void BM_PaintRowsWithIcons(benchmark::State& state) { paintRows(state, true); }
void BM_PaintRowsWithoutIcons(benchmark::State& state) { paintRows(state, false); }

// The fixed count adds "/iterations:10" to the reported name, which the look-ups in main must
// match.
BENCHMARK(BM_PaintRowsWithIcons)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_PaintRowsWithoutIcons)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_GetIconPathCached)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_BareExists)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    // Set before the QApplication is created, since that is when Qt picks its platform; a value
    // from the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir folder;
    g_folder = &folder;
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::red);
    // The files must be in the folder before the warm-up below asks the manager for them.
    for (int i = 0; i < kIcons; ++i) image.save(pathOf(kFirstIcon + i), "PNG");
    auto services = std::make_shared<CacheOnly>();
    services->folder = folder.path();
    RemoteIconsManager* icons = RemoteIconsManager::instance();
    icons->setServices(services);
    // As on the first paint of a run.
    for (int i = 0; i < kIcons; ++i) icons->getIconPath(1, kFirstIcon + i, 7, RemoteIconsManager::OwnerClient, 0);
    // The tree code gets plain pointers, so both objects have to live until they are unset at the
    // end of main.
    treeseams::setLibrary(&g_library);
    CacheIcons treeIcons;
    treeseams::setRemoteIcons(&treeIcons);
    benchmark::Initialize(&argc, argv);
    SecondsRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto m = reporter.times.find("BM_GetIconPathCached/iterations:10");
    const auto b = reporter.times.find("BM_BareExists/iterations:10");
    // If a filter left out either benchmark, its time is missing and the ratio is skipped without
    // an error.
    if (m != reporter.times.end() && b != reporter.times.end() && b->second > 0)
        std::printf("ratio icon_path_10000_cached_vs_bare_exists %.2f\n", m->second / b->second);
    const auto pw = reporter.times.find("BM_PaintRowsWithIcons/iterations:10");
    const auto pb = reporter.times.find("BM_PaintRowsWithoutIcons/iterations:10");
    if (pw != reporter.times.end() && pb != reporter.times.end() && pb->second > 0)
        std::printf("ratio tree_1000_client_rows_with_cached_icons_vs_without %.2f\n", pw->second / pb->second);
    benchmark::Shutdown();
    // treeIcons is a local of main and forwards to the icon manager, so it is unhooked before the
    // singletons are destroyed.
    treeseams::setRemoteIcons(nullptr);
    treeseams::setLibrary(nullptr);
    SingletonBase::destroyAll();
    SettingsDatabase::destroy();
    return 0;
}
