// The hotkey dialog's action tree, as the dialog builds it for 2,000 channel
// paths of the current tab and 50 bookmarks, filtered by a 3-character text
// through the dialog's own proxy (path to every hit and everything below it
// kept) against the same model under a plain QSortFilterProxyModel with
// recursive filtering. Printed as "ratio <name> <value>" (time / baseline).

#include "../benchratio.h"

#include <QApplication>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

#include "hotkeys/event.h"
#include "hotkeys/setup/hotkeydialog.h"
#include "hotkeys/setup/hotkeyenvironment.h"
#include "hotkeys/setup/hotkeystreeproxymodel.h"
#include "shell/action.h"

namespace {

constexpr int kChannels = 2000;
constexpr int kBookmarks = 50;

struct Tree {
    Event event;
    Action action;
    std::unique_ptr<HotkeyDialog> dialog;
    QStandardItemModel* model() const { return dialog->model(); }
};

std::unique_ptr<Tree> buildTree() {
    static QWidget mainWindow;
    hotkeyenv::setMainWindowLocator([] { return &mainWindow; });
    hotkeyenv::setChannelPathSource([] {
        QStringList paths;
        // Paths like "Lobby/Room 17/Sub 3"; every 100th holds "xqz".
        for (int c = 0; c < kChannels; ++c)
            paths.append(QStringLiteral("Lobby/Room %1/%2 %3")
                             .arg(c / 20)
                             .arg(c % 100 == 0 ? QStringLiteral("xqz") : QStringLiteral("Sub"))
                             .arg(c % 20));
        return paths;
    });
    hotkeyenv::setBookmarkSource([] {
        hotkeyenv::BookmarkList list;
        for (int b = 0; b < kBookmarks; ++b)
            list.append({QStringLiteral("Bookmark %1").arg(b), QUuid::createUuid()});
        return list;
    });
    auto tree = std::make_unique<Tree>();
    tree->dialog = std::make_unique<HotkeyDialog>(nullptr, &tree->event, &tree->action, false);
    return tree;
}

// Counts what a view that opens every row would ask for.
int countRows(const QAbstractItemModel& model, const QModelIndex& parent = {}) {
    int n = 0;
    for (int r = 0; r < model.rowCount(parent); ++r) n += 1 + countRows(model, model.index(r, 0, parent));
    return n;
}

void BM_TreeProxyFilter3(benchmark::State& state) {
    auto tree = buildTree();
    HotkeysTreeProxyModel proxy;
    proxy.setShowAdvanced(true);
    proxy.setSourceModel(tree->model());
    int rows = 0;
    for (auto _ : state) {
        proxy.setFilterFixedString(QString());
        proxy.setFilterFixedString(QStringLiteral("xqz"));
        rows = countRows(proxy);
    }
    state.counters["rows"] = rows;
}

void BM_PlainRecursiveFilter3(benchmark::State& state) {
    auto tree = buildTree();
    QSortFilterProxyModel proxy;
    proxy.setRecursiveFilteringEnabled(true);
    proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
    proxy.setSourceModel(tree->model());
    int rows = 0;
    for (auto _ : state) {
        proxy.setFilterFixedString(QString());
        proxy.setFilterFixedString(QStringLiteral("xqz"));
        rows = countRows(proxy);
    }
    state.counters["rows"] = rows;
}

BENCHMARK(BM_TreeProxyFilter3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainRecursiveFilter3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The dialog reads and stores its size in a settings file of its own.
    QTemporaryDir config;
    qputenv("VMX_CONFIG_DIR", QFile::encodeName(config.path() + QLatin1Char('/')));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    SecondsRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto m = reporter.times.find("BM_TreeProxyFilter3"), b = reporter.times.find("BM_PlainRecursiveFilter3");
    if (m != reporter.times.end() && b != reporter.times.end() && b->second > 0)
        std::printf("ratio hotkeys_action_tree_filter_3chars_vs_recursive_proxy %.2f\n", m->second / b->second);
    benchmark::Shutdown();
    return 0;
}
