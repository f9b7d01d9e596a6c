// The channel tree's costs against bare baselines, printed as
// "ratio <name> <value>" (time / baseline):
// - 2,000 channels and 5,000 clients added through the model with a view
//   attached, against the same items linked into the same shape by hand;
// - one full repaint of a populated viewport with the tree's delegate,
//   against the same view with the default delegate.

#include <benchmark/benchmark.h>

#include "../benchratio.h"

#include <QApplication>
#include <QPixmap>
#include <QStyledItemDelegate>

#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include "foundation/singleton.h"
#include "foundation/settings/settingsdatabase.h"
#include "treedelegate.h"
#include "treeitem.h"
#include "treemodel.h"
#include "treeseams.h"
#include "treeview.h"

namespace {

// Top channels and their sub-channels together give the 2,000 named in the printed ratio, so that
// name has to follow these constants.
constexpr int kTopChannels = 200;
constexpr int kSubChannels = 9;  // 200 * (1 + 9) = 2,000 channels
constexpr int kClients = 5000;

// Every variable reads as 0, as for a connected server with plain clients.
class ZeroLibrary : public TreeLibrary {
public:
    // The assignment comes first and the value after the comma is returned, so the call stores 0
    // and reports error code 0. The methods below work the same way, the string ones by clearing
    // the text.
    unsigned int clientInt(uint64, anyID, int, int* out) const override { return *out = 0, 0; }
    unsigned int clientUInt64(uint64, anyID, int, uint64* out) const override { return *out = 0, 0; }
    unsigned int clientString(uint64, anyID, int, QString* out) const override { return out->clear(), 0; }
    unsigned int channelInt(uint64, uint64, int, int* out) const override { return *out = 0, 0; }
    unsigned int channelUInt64(uint64, uint64, int, uint64* out) const override { return *out = 0, 0; }
    unsigned int serverInt(uint64, int, int* out) const override { return *out = 0, 0; }
    unsigned int serverString(uint64, int, QString* out) const override { return out->clear(), 0; }
    // The own client is 1, while the clients added here have ids from 2 up, so none of them is
    // taken for the own one.
    unsigned int ownClientId(uint64, anyID* out) const override { return *out = 1, 0; }
};

// The data both build benchmarks work from, so they create the same channels and clients. The seed
// is fixed, which keeps the shape the same from one run to the next.
struct Shape {
    std::vector<std::pair<uint64, uint64>> channels;  // id, parent
    struct C {
        anyID id;
        uint64 channel;
        int talkPower;
        QString name;
    };
    std::vector<C> clients;
    // Ids run without gaps from 1 to 2000: channel 1 has the sub-channels 2 to 10, channel 11 has
    // 12 to 20, and so on. A parent is listed before its children, which both builders rely on.
    Shape() {
        uint64 id = 1;
        for (int t = 0; t < kTopChannels; ++t) {
            const uint64 top = id++;
            channels.push_back({top, 0});
            for (int s = 0; s < kSubChannels; ++s) channels.push_back({id++, top});
        }
        quint32 seed = 12345;
        for (int i = 0; i < kClients; ++i) {
            // The unsigned product wraps modulo 2^32, which is well defined. A signed seed would
            // overflow here.
            seed = seed * 1103515245u + 12345u;
            // Clients get the ids 2 to 5001, a channel from 1 to 2000 and a talk power of 0, 25,
            // 50 or 75. The channel list must be complete by now, since its size bounds the
            // channel. Names may repeat.
            clients.push_back({static_cast<anyID>(i + 2), 1 + (seed >> 8) % channels.size(),
                               static_cast<int>((seed >> 4) % 4) * 25, QStringLiteral("client%1").arg(seed % 100000)});
        }
    }
};

// Built once, on the first call, and shared from then on.
const Shape& shape() {
    static const Shape s;
    return s;
}

ServerViewSeam& serverView() {
    static ServerViewSeam view;
    return view;
}

// The view is attached before the first item, so it follows the model through each addition. It is
// declared after the model and so destroyed before it.
void BM_TreeBuildThroughModel(benchmark::State& state) {
    for (auto _ : state) {
        auto model = std::make_unique<TreeModel>(&serverView());
        TreeView view(model.get(), &serverView());
        model->addServer(QStringLiteral("Server"));
        for (const auto& [id, parent] : shape().channels)
            model->addItem(parent, new TreeItem(id, Channel, QStringLiteral("channel %1").arg(id), QString(), false));
        for (const auto& c : shape().clients) {
            auto* item = new TreeItem(c.id, Client, c.name, QStringLiteral("uid"), false);
            item->setTalkPower(c.talkPower);
            model->addItem(c.channel, item);
        }
        benchmark::DoNotOptimize(model->rowCount());
        state.PauseTiming();
        // Items are cleared with the timer paused, so freeing them is not counted as building.
        model->clear(true);
        state.ResumeTiming();
    }
}

void BM_TreeLinkBare(benchmark::State& state) {
    for (auto _ : state) {
        TreeItem root(0, Server, QStringLiteral("root"), QString(), false);
        auto* server = new TreeItem(0, Server, QStringLiteral("Server"), QString(), false);
        root.appendChild(server, 0);
        server->setParent(&root);
        // Key 0 stands for the server, because top channels carry parent 0 in Shape.
        std::map<uint64, TreeItem*> channels{{0, server}};
        for (const auto& [id, parent] : shape().channels) {
            auto* item = new TreeItem(id, Channel, QStringLiteral("channel %1").arg(id), QString(), false);
            // Relies on parents coming first: operator[] would insert a null pointer for an
            // unknown id, and the next line would follow it.
            TreeItem* p = channels[parent];
            p->appendChild(item, p->getChildCount());
            // The link is made in both directions, the parent's child list above and the child's
            // parent here.
            item->setParent(p);
            channels[id] = item;
        }
        for (const auto& c : shape().clients) {
            auto* item = new TreeItem(c.id, Client, c.name, QStringLiteral("uid"), false);
            item->setTalkPower(c.talkPower);
            TreeItem* p = channels[c.channel];
            p->appendChild(item, 0);
            item->setParent(p);
        }
        benchmark::DoNotOptimize(server->getChildCount());
        state.PauseTiming();
        // Collects the 5,000 clients and 2,000 channels while the links are still in place, since
        // the clients can be reached through their channels alone.
        std::vector<TreeItem*> all;
        for (auto& [id, item] : channels)
            for (TreeItem* child : item->children())
                if (child->getType() == Client) all.push_back(child);
        for (auto& [id, item] : channels)
            if (id != 0) all.push_back(item);
        // Child lists are emptied before anything is deleted, so no item still refers to children
        // that are freed separately by qDeleteAll().
        for (TreeItem* item : all) item->setChildren({});
        server->setChildren({});
        qDeleteAll(all);
        // The server was left out of the collected items, as its key is 0, and is taken off the
        // root here.
        root.removeChildren(0, 1);
        state.ResumeTiming();
    }
}

// Member order matters: the model is built first because the view is given its pointer, and it is
// destroyed last.
struct PaintedTree {
    std::unique_ptr<TreeModel> model;
    std::unique_ptr<TreeView> view;
    PaintedTree() : model(std::make_unique<TreeModel>(&serverView())), view(std::make_unique<TreeView>(model.get(), &serverView())) {
        model->addServer(QStringLiteral("Server"));
        for (uint64 c = 1; c <= 20; ++c) {
            model->addItem(0, new TreeItem(c, Channel, QStringLiteral("channel %1").arg(c), QString(), false));
            // Channel 1 gets the clients 10 to 14 and channel 20 gets 200 to 204, so ids never
            // overlap. With 20 channels, 100 clients and the server, the tree has 121 items.
            for (anyID i = 0; i < 5; ++i) {
                auto* item = new TreeItem(static_cast<anyID>(c * 10 + i), Client, QStringLiteral("client %1").arg(i), QString(), false);
                model->addItem(c, item);
            }
        }
        view->resize(600, 800);
        view->expandAll();
        view->show();
        // Lets the events from showing and resizing run now, so they do not fall into the first
        // measured paint.
        QCoreApplication::processEvents();
    }
};

// Both benchmarks paint an identical tree and differ in the delegate alone.
void repaint(benchmark::State& state, bool defaultDelegate) {
    PaintedTree tree;
    QStyledItemDelegate plain;
    if (defaultDelegate) tree.view->setItemDelegate(&plain);
    QPixmap target(tree.view->viewport()->size());
    for (auto _ : state) {
        // Paints the whole viewport into the pixmap at once, without waiting for a paint event, so
        // repaints cannot be merged or skipped.
        tree.view->viewport()->render(&target);
        benchmark::DoNotOptimize(target.cacheKey());
    }
    // The view does not own a delegate it is given. The tree's own one is put back because plain
    // is declared after tree and so destroyed before it.
    tree.view->setItemDelegate(tree.view->treeDelegate());
}

void BM_RepaintTreeDelegate(benchmark::State& state) { repaint(state, false); }
void BM_RepaintDefaultDelegate(benchmark::State& state) { repaint(state, true); }

BENCHMARK(BM_TreeBuildThroughModel)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_TreeLinkBare)->Unit(benchmark::kMillisecond)->Iterations(5);
// With no fixed count the library chooses how many repaints to run, and the name gets no
// "/iterations" suffix. The lookups in main() depend on that.
BENCHMARK(BM_RepaintTreeDelegate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepaintDefaultDelegate)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // A platform chosen by the caller is kept, so the bench can also run on a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ZeroLibrary library;
    // Installed before a benchmark creates a model, so the tree's reads are answered by the stub
    // and no server connection is needed.
    treeseams::setLibrary(&library);
    benchmark::Initialize(&argc, argv);
    SecondsRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Looks names up with find(), so a benchmark left out by a filter prints no ratio, and a zero
    // baseline is never divided by.
    const auto ratio = [&](const char* name, const char* measured, const char* baseline) {
        const auto m = reporter.times.find(measured), b = reporter.times.find(baseline);
        if (m == reporter.times.end() || b == reporter.times.end() || b->second <= 0) return;
        std::printf("ratio %s %.2f\n", name, m->second / b->second);
    };
    ratio("tree_2000_channels_5000_clients_model_with_view_vs_bare_links", "BM_TreeBuildThroughModel/iterations:5",
          "BM_TreeLinkBare/iterations:5");
    ratio("tree_full_viewport_repaint_vs_default_delegate", "BM_RepaintTreeDelegate", "BM_RepaintDefaultDelegate");
    benchmark::Shutdown();
    // The library object is a local of main(), so the pointer to it is withdrawn before it goes
    // out of scope.
    treeseams::setLibrary(nullptr);
    // Singletons are destroyed while the QApplication still exists, and the settings database
    // after them.
    SingletonBase::destroyAll();
    SettingsDatabase::destroy();
    return 0;
}
