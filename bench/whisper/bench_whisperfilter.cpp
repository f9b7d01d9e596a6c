// The whisper dialog's quick-access filter: "ch" over a tree of 100 servers
// with 100 clients each (10,000 leaves) through ViewFilterProxy, against a
// bare QSortFilterProxyModel with recursive filtering over the same tree.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <cstdio>

#include "../benchratio.h"
#include "whisper/viewfilterproxy.h"

namespace {

// One template, filterCh, runs the same steps on both proxy types, each over its own model from
// fill. main registers the two under fixed names and reads the times back by those names, so the
// strings must stay equal in both places.
constexpr int kServers = 100;
constexpr int kClients = 100;

void fill(QStandardItemModel& model) {
    for (int s = 0; s < kServers; ++s) {
        auto* server = new QStandardItem(QStringLiteral("Server %1").arg(s));
        auto* clients = new QStandardItem(QStringLiteral("Clients"));
        // Clients 0, 10, 20 and so on are called Richard, so 10 per server and 1,000 in all
        // contain "ch". "Server", "Clients" and "Player" do not, so a parent row can stay visible
        // only because of a match below it.
        for (int c = 0; c < kClients; ++c)
            clients->appendRow(new QStandardItem(c % 10 == 0 ? QStringLiteral("Richard %1").arg(c)
                                                             : QStringLiteral("Player %1").arg(c)));
        server->appendRow(clients);
        model.appendRow(server);
    }
}

template <typename Proxy>
void filterCh(benchmark::State& state) {
    QStandardItemModel model;
    fill(model);
    Proxy proxy;
    proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
    // Without this the plain proxy would reject the server rows and never show the matches beneath
    // them.
    if constexpr (std::is_same_v<Proxy, QSortFilterProxyModel>) proxy.setRecursiveFilteringEnabled(true);
    proxy.setSourceModel(&model);
    for (auto _ : state) {
        proxy.setFilterFixedString(QStringLiteral("ch"));
        // The proxy builds its row mapping on demand, so asking for the count makes it do the
        // work.
        benchmark::DoNotOptimize(proxy.rowCount());
        // Clearing the filter makes the next "ch" a real change; its cost is timed for both
        // proxies.
        proxy.setFilterFixedString(QString());
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::RegisterBenchmark("quick_access_filter_ch_10000", filterCh<ViewFilterProxy>)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("bare_recursive_proxy_filter_ch_10000", filterCh<QSortFilterProxyModel>)
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    SecondsRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double base = reporter.times["bare_recursive_proxy_filter_ch_10000"];
    if (base > 0)
        std::printf("ratio whisper_quick_access_filter_vs_bare_proxy %.2f\n",
                    reporter.times["quick_access_filter_ch_10000"] / base);
    return 0;
}
