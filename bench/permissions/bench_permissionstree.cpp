// The permission tree with a server of 500 permissions: building the tree,
// then the lists of 30 targets of 500 entries each one after another, against
// a bare QStandardItemModel with the same category and permission rows
// filled through a hash; and one filter character over the loaded tree
// against a bare QSortFilterProxyModel filtering the same rows recursively.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHash>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

#include "../benchratio.h"
#include "foundation/configlocation.h"
#include "permissions/permissionsmanager.h"
#include "permissions/permissionstree.h"
#include "permissions/permissionstreeview.h"

namespace {

constexpr int kPermissions = 500;
constexpr int kTargets = 30;
constexpr int kCategories = 26;

// The connection handed to the manager; it reports one fixed build number whatever the argument.
class BuildConnection : public PermissionsManager::Connection {
public:
    quint64 serverBuild(uint64) const override { return 1500000000; }
};

// Every third ID gets the b_ prefix and the others i_: 3 becomes b_permission_3, 4 becomes
// i_permission_4.
QString nameOf(int id)
{
    return (id % 3 == 0 ? QStringLiteral("b_permission_%1") : QStringLiteral("i_permission_%1")).arg(id);
}

// One target's list: every permission set, every fifth with a grant.
template <typename Feed>
void feedTarget(int target, Feed&& feed)
{
    for (int id = 1; id <= kPermissions; ++id) {
        // The target shifts each value, so a list differs from the one before it: permission 7 is
        // 50 for target 1 and 51 for target 2. Multiples of 11 are negated, multiples of 13 carry
        // the skip flag.
        feed(uint(id), (id * 7 + target) % 100, id % 11 == 0, id % 13 == 0);
        // A grant travels as an entry of its own, under the same ID with the grant flag set, so
        // one target sends 500 + 100 = 600 entries.
        if (id % 5 == 0) feed(uint(id) | PermissionsManager::kGrantFlag, 75, false, false);
    }
}

// tab comes before manager because the initializer of manager takes its address. The trees are set
// up with the address of current, and load() changes it in place, so a fixture has to outlive the
// tree it feeds.
struct TreeFixture {
    QObject tab;
    PermissionsManager manager{71, &tab, std::make_shared<BuildConnection>()};
    uint64 current = 1;
    TreeFixture()
    {
        manager.onConnected();
        for (int id = 1; id <= kPermissions; ++id) manager.onPermissionList(uint(id), nameOf(id));
        // Integer division places the ends at 19, 38 and so on up to 500, so the last category
        // closes at the last permission.
        for (int c = 1; c <= kCategories; ++c) manager.onPermissionListGroupEndID(uint(c * kPermissions / kCategories));
    }
    void load(PermissionsTree& tree)
    {
        for (int t = 1; t <= kTargets; ++t) {
            // The target is switched before the reset, and the same ID then goes with each entry
            // and with the finishing call.
            current = uint64(t);
            tree.reset(true);
            tree.beginUpdate();
            feedTarget(t, [&](uint id, int value, bool negated, bool skip) {
                tree.onReceiveGroupPermList(current, id, value, negated ? 1 : 0, skip ? 1 : 0);
            });
            tree.onReceiveGroupPermListFinished(current);
        }
    }
};

// The bare model: the same rows, filled through a hash of ID to row.
struct BareModel {
    QStandardItemModel model;
    // Points at the first-column item of each permission row. The model owns the items, so these
    // pointers hold only as long as the model does.
    QHash<uint, QStandardItem*> rows;
    void build()
    {
        model.setColumnCount(5);
        QList<QStandardItem*> categories;
        for (int c = 0; c < kCategories; ++c) {
            auto* item = new QStandardItem(QStringLiteral("Category %1").arg(c));
            model.appendRow(item);
            categories.append(item);
        }
        for (int id = 1; id <= kPermissions; ++id) {
            QList<QStandardItem*> row{new QStandardItem(nameOf(id))};
            for (int col = 1; col < 5; ++col) row << new QStandardItem;
            // Maps IDs 1 to 500 onto categories 0 to 25: ID 20 gives 494 / 500 = 0, ID 21 gives
            // 520 / 500 = 1 and ID 500 gives 25.
            categories.at(((id - 1) * kCategories) / kPermissions)->appendRow(row);
            rows.insert(uint(id), row.first());
        }
    }
    // Reaches the other columns through the parent, so it works only for rows that already hang
    // under a category.
    QStandardItem* cell(QStandardItem* row, int col) { return row->parent()->child(row->row(), col); }
    void load()
    {
        for (int t = 1; t <= kTargets; ++t) {
            // Empties the four value columns of every row first, the counterpart of the tree's
            // reset. Without it a grant from the previous target would stay wherever the new list
            // has none.
            for (QStandardItem* row : std::as_const(rows))
                for (int col = 1; col < 5; ++col) cell(row, col)->setText(QString());
            feedTarget(t, [&](uint id, int value, bool negated, bool skip) {
                // A grant entry fills column 4 only. The flag has to come off first, since rows is
                // keyed by the plain ID and an unknown ID would yield a null item.
                if (id & PermissionsManager::kGrantFlag) {
                    cell(rows.value(id & ~PermissionsManager::kGrantFlag), 4)->setText(QString::number(value));
                    return;
                }
                QStandardItem* row = rows.value(id);
                cell(row, 1)->setText(QString::number(value));
                cell(row, 2)->setCheckState(skip ? Qt::Checked : Qt::Unchecked);
                cell(row, 3)->setCheckState(negated ? Qt::Checked : Qt::Unchecked);
            });
        }
    }
};

void BM_TreeBuildAndLoad(benchmark::State& state)
{
    for (auto _ : state) {
        // Built inside the loop, so filling the catalogue counts towards the time. The fixture is
        // declared before the tree and therefore destroyed after it, which keeps the manager and
        // current alive while the tree has their addresses.
        TreeFixture f;
        PermissionsTree tree;
        tree.setup(-1, &f.manager, nullptr, false, false, &f.current, QString(), {}, true);
        f.load(tree);
        benchmark::DoNotOptimize(tree.model()->rowCount());
    }
}

void BM_BareBuildAndLoad(benchmark::State& state)
{
    for (auto _ : state) {
        BareModel bare;
        bare.build();
        bare.load();
        benchmark::DoNotOptimize(bare.model.rowCount());
    }
}

void BM_TreeFilter(benchmark::State& state)
{
    // Building and loading happen once, ahead of the loop, so only the filtering is timed.
    TreeFixture f;
    PermissionsTree tree;
    tree.setup(-1, &f.manager, nullptr, false, false, &f.current, QString(), {}, true);
    f.load(tree);
    PermissionsTreeProxyModel* proxy = tree.proxyModel();
    for (auto _ : state) {
        proxy->setSearchText(QStringLiteral("7"));
        benchmark::DoNotOptimize(proxy->rowCount());
        // Clearing the text brings all rows back, so the next round filters the full tree again;
        // this second pass is timed too, here and on the bare side.
        proxy->setSearchText(QString());
    }
}

void BM_BareFilter(benchmark::State& state)
{
    BareModel bare;
    bare.build();
    bare.load();
    QSortFilterProxyModel proxy;
    // Keeps a category in view when a row under it matches. Otherwise Category 3, which has no 7
    // in its own text, would hide its matching permissions.
    proxy.setRecursiveFilteringEnabled(true);
    proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
    proxy.setSourceModel(&bare.model);
    for (auto _ : state) {
        proxy.setFilterFixedString(QStringLiteral("7"));
        benchmark::DoNotOptimize(proxy.rowCount());
        proxy.setFilterFixedString(QString());
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // Has to be set before the QApplication is constructed, which is when Qt picks its platform
    // plugin. The run then needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The trees read and keep their view settings: in a folder of their own.
    QTemporaryDir config;
    ConfigLocation::Inputs in;
    const QString path = config.path() + QLatin1Char('/');
    in.environmentValue = [path] { return path; };
    ConfigLocation::setInputsForTesting(in);
    benchmark::RegisterBenchmark("permissions_tree_build_load_500x30", BM_TreeBuildAndLoad)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("bare_model_build_load_500x30", BM_BareBuildAndLoad)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("permissions_tree_filter_500", BM_TreeFilter)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("bare_proxy_filter_500", BM_BareFilter)->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    SecondsRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Divides the time of a by that of b, so a figure above 1 means the first is slower. Nothing
    // is printed when b has no positive time.
    auto ratio = [&](const char* name, const char* a, const char* b) {
        const double base = reporter.times[b];
        if (base > 0) std::printf("ratio %s %.2f\n", name, reporter.times[a] / base);
    };
    ratio("permissions_tree_build_load_vs_bare_model", "permissions_tree_build_load_500x30",
          "bare_model_build_load_500x30");
    ratio("permissions_tree_filter_vs_bare_proxy", "permissions_tree_filter_500", "bare_proxy_filter_500");
    return 0;
}
