// Switching through ten server tabs (real views, each with its tree, info
// pane and hotkey set; every switch re-shows the connection's chat tabs,
// tells the plug-ins and marks the tab) against a bare QTabWidget of ten
// tree-view pages. Printed as "ratio <name> <value>" (time / baseline).

#include <QApplication>
#include <QTabWidget>
#include <QTreeView>

#include <cstdio>
#include <memory>

#include "../benchratio.h"
#include "liveviewfixture.h"
#include "servertabs/serverviewmanager.h"

namespace {

constexpr int kTabs = 10;

servertabs::ServerViewManager* g_tabs = nullptr;
QTabWidget* g_bare = nullptr;

void BM_ServerTabsSwitch(benchmark::State& state) {
    int i = 0;
    for (auto _ : state) {
        i = (i + 1) % kTabs;
        g_tabs->setCurrentIndex(i);
        benchmark::DoNotOptimize(g_tabs->getCurrentServerConnectionHandlerID());
    }
}

void BM_BareTabWidgetSwitch(benchmark::State& state) {
    int i = 0;
    for (auto _ : state) {
        i = (i + 1) % kTabs;
        g_bare->setCurrentIndex(i);
        benchmark::DoNotOptimize(g_bare->currentWidget());
    }
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    liveview::Process::get();
    RecordingSeams seams;
    auto tabs = std::make_unique<servertabs::ServerViewManager>(nullptr, nullptr);
    for (int i = 1; i < kTabs; ++i) tabs->addServerView(ConnectInfo());
    tabs->resize(800, 500);
    tabs->show();
    auto bare = std::make_unique<QTabWidget>();
    for (int i = 0; i < kTabs; ++i) bare->addTab(new QTreeView, QStringLiteral("Tab %1").arg(i));
    bare->resize(800, 500);
    bare->show();
    QApplication::processEvents();
    g_tabs = tabs.get();
    g_bare = bare.get();

    benchmark::RegisterBenchmark("servertabs_switch", BM_ServerTabsSwitch)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("bare_tabwidget_switch", BM_BareTabWidgetSwitch)->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    SecondsRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double mine = reporter.times["servertabs_switch"];
    const double base = reporter.times["bare_tabwidget_switch"];
    if (base > 0) std::printf("ratio servertabs_switch_10_tabs_vs_bare_qtabwidget %.2f\n", mine / base);
    g_tabs = nullptr;
    g_bare = nullptr;
    tabs->removeAllServerViews();
    tabs.reset();
    return 0;
}
