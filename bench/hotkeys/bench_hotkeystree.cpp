// The hotkey dialog's action tree filtered by a 3-character text through its
// own proxy (path to every hit and everything below it kept) against the same
// model under a plain QSortFilterProxyModel with recursive filtering. The
// tree has the dialog's shape for 2,000 channel paths and 50 bookmarks: each
// channel row holds "on Current Server" and one row per bookmark, and the
// connect and server-tab actions list the bookmarks. Printed as
// "ratio <name> <value>" (time / baseline).

#include "../benchratio.h"

#include <QApplication>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>

#include <cstdio>
#include <memory>

#include "setup/hotkeystreeproxymodel.h"
#include "setup/hotkeytreeroles.h"

namespace {

constexpr int kChannels = 2000;
constexpr int kBookmarks = 50;

std::unique_ptr<QStandardItemModel> buildTree() {
    auto model = std::make_unique<QStandardItemModel>();
    auto bookmarkRows = [](QStandardItem* parent, const QString& prefix) {
        for (int b = 0; b < kBookmarks; ++b) parent->appendRow(new QStandardItem(prefix + QStringLiteral("Bookmark %1").arg(b)));
    };
    auto* connect = new QStandardItem(QStringLiteral("Connect to Server"));
    auto* connectAction = new QStandardItem(QStringLiteral("Connect"));
    bookmarkRows(connectAction, QString());
    connect->appendRow(connectAction);
    model->appendRow(connect);

    auto* channels = new QStandardItem(QStringLiteral("Switch to Channel"));
    auto* strict = new QStandardItem(QStringLiteral("Strict Channel"));
    for (int c = 0; c < kChannels; ++c) {
        // Paths like "Lobby/Room 17/Sub 3"; every 100th holds "xqz".
        const QString path = QStringLiteral("Lobby/Room %1/%2 %3")
                                 .arg(c / 20)
                                 .arg(c % 100 == 0 ? QStringLiteral("xqz") : QStringLiteral("Sub"))
                                 .arg(c % 20);
        auto* row = new QStandardItem(path);
        row->appendRow(new QStandardItem(QStringLiteral("on Current Server")));
        bookmarkRows(row, QStringLiteral("on "));
        strict->appendRow(row);
    }
    channels->appendRow(strict);
    model->appendRow(channels);

    auto* tabs = new QStandardItem(QStringLiteral("Select Server Tab"));
    auto* strictServer = new QStandardItem(QStringLiteral("Strict Server"));
    bookmarkRows(strictServer, QString());
    tabs->appendRow(strictServer);
    model->appendRow(tabs);
    return model;
}

// Counts what a view that opens every row would ask for.
int countRows(const QAbstractItemModel& model, const QModelIndex& parent = {}) {
    int n = 0;
    for (int r = 0; r < model.rowCount(parent); ++r) n += 1 + countRows(model, model.index(r, 0, parent));
    return n;
}

void BM_TreeProxyFilter3(benchmark::State& state) {
    auto model = buildTree();
    HotkeysTreeProxyModel proxy;
    proxy.setShowAdvanced(true);
    proxy.setSourceModel(model.get());
    int rows = 0;
    for (auto _ : state) {
        proxy.setFilterFixedString(QString());
        proxy.setFilterFixedString(QStringLiteral("xqz"));
        rows = countRows(proxy);
    }
    state.counters["rows"] = rows;
}

void BM_PlainRecursiveFilter3(benchmark::State& state) {
    auto model = buildTree();
    QSortFilterProxyModel proxy;
    proxy.setRecursiveFilteringEnabled(true);
    proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
    proxy.setSourceModel(model.get());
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
