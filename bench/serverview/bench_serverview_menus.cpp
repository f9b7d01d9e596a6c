// Filling another client's context menu on a view logged in to the loopback
// server, with 300 server groups and 300 channel groups listed, against a
// bare QMenu given the same entries (texts, checks, data and the two group
// sub-menus). Printed as "ratio <name> <value>" (time / baseline).

#include <QApplication>
#include <QMenu>

#include <cstdio>

#include "actionsfixture.h"
#include "../benchratio.h"
#include "treeitem.h"
#include "treemodel.h"
#include "treeview.h"

namespace {

// Compares building a client's context menu through the view with putting the same entries into a
// QMenu by hand. main fills the group lists, connects a live view and makes the friend's row
// current, then hands the view to both benchmarks through g_live. The bare benchmark takes its
// entries from a menu the view built once, outside the timed loop.
constexpr int kGroups = 300;

liveview::LiveView* g_live = nullptr;

void BM_ClientContextMenu(benchmark::State& state)
{
    ServerView* view = g_live->view;
    for (auto _ : state) {
        // A new menu in each pass means that its destruction is timed along with the filling, as
        // in the baseline.
        QMenu menu;
        view->buildClientContextMenu(&menu);
        benchmark::DoNotOptimize(menu.actions().size());
    }
}

// The same entries put into a menu by hand.
void BM_BareMenu(benchmark::State& state)
{
    ServerView* view = g_live->view;
    QMenu reference;
    view->buildClientContextMenu(&reference);
    QList<QAction*> top = reference.actions();
    for (auto _ : state) {
        QMenu menu;
        for (QAction* a : top) {
            if (a->isSeparator()) {
                // Separators and sub-menus are made anew, down to the entries of the first
                // sub-menu level.
                menu.addSeparator();
            } else if (QMenu* sub = a->menu()) {
                QMenu* copy = menu.addMenu(sub->title());
                for (QAction* entry : sub->actions()) {
                    QAction* c = copy->addAction(entry->text());
                    // Checkable is set before checked, since a check mark shows only on a
                    // checkable action.
                    c->setCheckable(entry->isCheckable());
                    c->setChecked(entry->isChecked());
                    c->setData(entry->data());
                }
            } else {
                // This adds the reference menu's own action, not a copy. The menu does not take
                // ownership, so reference has to outlive the loop.
                menu.addAction(a);
            }
        }
        benchmark::DoNotOptimize(menu.actions().size());
    }
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    liveview::Process::get();
    auto live = std::make_unique<liveview::LiveView>();
    actionstest::Windows windows;
    windows.install(*live);
    for (int i = 1; i <= kGroups; ++i) {
        SvGroup g;
        g.id = uint64(i);
        g.type = 1;
        // Since 7 and 50 share no factor, the 300 groups spread evenly over the sort ids 0 to 49,
        // six to each; groups 1 and 51 both get 7. Sorting thus has to deal with ties and with ids
        // out of order.
        g.sortID = (i * 7) % 50;
        g.name = QStringLiteral("Group &amp; %1").arg(i);
        g.permanent = i % 2 == 0;
        windows.permissions->servers.append(g);
        windows.permissions->channels.append(g);
    }
    windows.permissions->defaultServer = 1;
    windows.permissions->defaultChannel = 1;
    if (!live->connect()) {
        std::fprintf(stderr, "no connection to the loopback server\n");
        return 1;
    }
    // buildClientContextMenu is given no client, so the row is made current before the first call.
    live->view->treeView()->setCurrentIndex(
        live->view->treeModel()->indexOf(live->view->treeModel()->getClientItem(liveview::kFriend)));
    g_live = live.get();

    benchmark::RegisterBenchmark("client_context_menu", BM_ClientContextMenu)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("bare_menu", BM_BareMenu)->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    SecondsRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double menu = reporter.times["client_context_menu"];
    const double bare = reporter.times["bare_menu"];
    if (bare > 0) std::printf("ratio serverview_client_menu_600_groups_vs_bare_qmenu %.2f\n", menu / bare);
    g_live = nullptr;
    // Locals are destroyed in reverse order, so without this reset windows would go before the
    // live view it was installed on.
    live.reset();
    return 0;
}
