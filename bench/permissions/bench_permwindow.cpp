// The permissions window: the server group tab stepping through 30 groups
// whose 500-permission lists are cached, against a bare QStandardItemModel
// refilled with the same rows; the overview of a client with 30 server
// groups of 500 entries and 500 of each other source, its "All" lists
// included, against a bare QTreeWidget filled with the same rows; and its
// export against a bare QTextStream writing the same lines.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QHash>
#include <QListView>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTreeWidget>

#include <cstdio>
#include <memory>

#include "../benchratio.h"
#include "foundation/configlocation.h"
#include "permissions/permchunks.h"
#include "permissions/permgroupwidgets.h"
#include "permissions/permissionsmanager.h"
#include "permissions/permissionstree.h"
#include "permissions/permoverviewdialog.h"

namespace {

constexpr int kPermissions = 500;
constexpr int kGroups = 30;
constexpr int kCategories = 26;
// Used by the bare model and the bare tree widget alike: name, value, two flags and a last column
// that stays empty.
constexpr int kColumns = 5;

// The connection handed to the manager; its answers are fixed and do not depend on the arguments.
class BuildConnection : public PermissionsManager::Connection {
public:
    quint64 serverBuild(uint64) const override { return 1500000000; }
    QString cacheFolder(const QString&) const override { return {}; }
};

QString nameOf(int id) {
    return (id % 3 == 0 ? QStringLiteral("b_permission_%1") : QStringLiteral("i_permission_%1")).arg(id);
}

// One formula serves the cached lists, the bare side and the check of the shown tree, so they
// agree without storing the values. Group 30 and permission 7 give (49 + 30) % 100 = 79.
int valueOf(int group, int id) { return (id * 7 + group) % 100; }

// One manager for the run, on connection 0 (the window of no view): the
// catalogue, 30 regular server groups and each group's list cached.
struct Fixture {
    QObject owner;
    PermissionsManager manager{0, &owner, std::make_shared<BuildConnection>()};
    Fixture() {
        manager.onConnected();
        // ID 1 gets this name instead of a generated one, and the loop for the others therefore
        // starts at 2. The needed permission reported further down refers to this ID.
        manager.onPermissionList(1, QStringLiteral("b_virtualserver_servergroup_permission_list"));
        for (int id = 2; id <= kPermissions; ++id) manager.onPermissionList(uint(id), nameOf(id));
        // The ends fall at 19, 38 and so on up to 500, so the last category closes at the last
        // permission.
        for (int c = 1; c <= kCategories; ++c) manager.onPermissionListGroupEndID(uint(c * kPermissions / kCategories));
        manager.onClientNeededPermission(1, 1);
        listGroups();
        // Group IDs run from 101 to 130. Each list is 500 entries followed by its own finishing
        // call, 15,000 entries in all, and the tab benchmark checks that the last group counts as
        // received.
        for (int g = 1; g <= kGroups; ++g) {
            for (int id = 1; id <= kPermissions; ++id)
                manager.onServerGroupPermList(uint64(100 + g), uint(id), valueOf(g, id), 0, id % 13 == 0 ? 1 : 0);
            manager.onServerGroupPermListFinished(uint64(100 + g));
        }
    }
    // The group list as the server sends it (a tab lists what arrives).
    void listGroups() {
        for (int g = 1; g <= kGroups; ++g)
            manager.onServerGroupList(uint64(100 + g), QStringLiteral("Group %1").arg(g), 1, 0, 1, g, 0, 0, 0, 0);
        manager.onServerGroupListFinished();
    }
};

Fixture* g_fixture = nullptr;

void BM_TabStepping(benchmark::State& state) {
    PermServerGroupWidget tab(nullptr, nullptr);
    // The fixture sent the groups before this tab existed, so they are sent once more for the tab
    // to pick up.
    g_fixture->listGroups();
    PermChunkGroups* block = tab.groupsBlock();
    QList<QModelIndex> rows;
    // Plain model indexes stay valid only while the rows of the model do, so they are gathered
    // after the list has arrived and nothing resends it later.
    for (int row = 0; row < block->model()->rowCount(); ++row) rows << block->model()->index(row, 0);
    // Stops before timing if the tab lacks its 30 rows or group 130 has no cached list. Otherwise
    // the loop would measure a tab with little to show.
    if (rows.size() != kGroups || !g_fixture->manager.m_serverGroupPermsReceived.contains(uint64(100 + kGroups))) {
        state.SkipWithError("the tab does not list the 30 cached groups");
        return;
    }
    // The last group's values are what the tree shows after a round.
    for (const QModelIndex& index : std::as_const(rows)) block->groupsListView()->setCurrentIndex(index);
    QStandardItem* shown = tab.tree()->permissionItem(7);
    // Permission 7 of the last group must read 79 in the value column. This shows that selecting a
    // row really fills the tree, and fills it from the group selected.
    if (shown == nullptr || tab.tree()->columnItem(shown, 1)->text() != QString::number(valueOf(kGroups, 7))) {
        state.SkipWithError("the tree does not show the cached values");
        return;
    }
    for (auto _ : state) {
        // Each step selects another row than the one before. A row that is already current would
        // cause no change and cost next to nothing.
        for (const QModelIndex& index : std::as_const(rows)) block->groupsListView()->setCurrentIndex(index);
        // Ends on the last group, so the next round starts with a change.
        benchmark::DoNotOptimize(tab.tree()->model()->rowCount());
    }
}

// The bare side: the same category and permission rows, every value cell
// refilled from a cached hash for each group.
void BM_BareTabStepping(benchmark::State& state) {
    QStandardItemModel model;
    model.setColumnCount(kColumns);
    QList<QStandardItem*> categories;
    for (int c = 0; c < kCategories; ++c) {
        auto* item = new QStandardItem(QStringLiteral("Category %1").arg(c));
        model.appendRow(item);
        categories << item;
    }
    // Keeps all five items of a row under the permission ID, so a refill needs no walk through the
    // model. The model owns the items.
    QHash<uint, QList<QStandardItem*>> cells;
    for (int id = 1; id <= kPermissions; ++id) {
        QList<QStandardItem*> row{new QStandardItem(nameOf(id))};
        for (int col = 1; col < kColumns; ++col) row << new QStandardItem;
        // Spreads IDs 1 to 500 over categories 0 to 25: ID 20 gives 0, ID 21 gives 1 and ID 500
        // gives 25.
        categories.at(((id - 1) * kCategories) / kPermissions)->appendRow(row);
        cells.insert(uint(id), row);
    }
    // The 30 lists are made before the timing starts, because the window's lists are cached by
    // then as well.
    QList<QHash<uint, int>> cache;
    for (int g = 1; g <= kGroups; ++g) {
        QHash<uint, int> list;
        for (int id = 1; id <= kPermissions; ++id) list.insert(uint(id), valueOf(g, id));
        cache << list;
    }
    for (auto _ : state) {
        for (const QHash<uint, int>& list : std::as_const(cache)) {
            // Blanks the four value columns before each refill, as one group's values must not
            // show through in the next.
            for (const auto& row : std::as_const(cells))
                for (int col = 1; col < kColumns; ++col) row.at(col)->setText(QString());
            for (auto it = list.cbegin(); it != list.cend(); ++it) {
                // Every key from 1 to 500 is already in cells, so the lookup with operator[]
                // inserts nothing and the reference stays good.
                const QList<QStandardItem*>& row = cells[it.key()];
                row.at(1)->setText(QString::number(it.value()));
                row.at(2)->setCheckState(it.key() % 13 == 0 ? Qt::Checked : Qt::Unchecked);
                row.at(3)->setCheckState(Qt::Unchecked);
            }
        }
        benchmark::DoNotOptimize(model.rowCount());
    }
}

// A client's overview: 30 server groups, then the client, the channel, its
// channel group there and the client in the channel, 500 entries each.
template <typename Feed>
void overviewEntries(Feed&& feed) {
    // Sends 30 x 500 entries of type 0, then 500 for each of the types 1 to 4, 17,000 in all. The
    // order matters to the bare overview, where a later source replaces an earlier one.
    for (int g = 1; g <= kGroups; ++g)
        for (int id = 1; id <= kPermissions; ++id) feed(0, uint64(100 + g), 0, quint32(id), valueOf(g, id), 0, 0);
    for (int type = 1; type <= 4; ++type)
        for (int id = 1; id <= kPermissions; ++id)
            feed(type, type == 1 ? 0 : 3, type == 3 ? 7 : 0, quint32(id), valueOf(type, id), 0, 0);
}

void BM_Overview(benchmark::State& state) {
    quint64 client = 1;
    for (auto _ : state) {
        // A new client ID each time, so that no iteration asks for the dialog of the one before.
        PermOverviewDialog* dialog = PermOverviewDialog::getDialog(nullptr, client++, 0, 0);
        overviewEntries([&](int type, uint64 id1, uint64 id2, quint32 perm, int value, int negated, int skip) {
            dialog->onPermissionOverview(type, id1, id2, perm, value, negated, skip);
        });
        dialog->onPermissionOverviewFinished();
        benchmark::DoNotOptimize(dialog->allItem()->childCount());
        // The clock stands still while the dialog is deleted, so only creating and filling it are
        // measured.
        state.PauseTiming();
        delete dialog;
        state.ResumeTiming();
    }
}

// The bare side: a section per source with its rows, and the two "All"
// lists (server groups merged, every source) filled through hashes.
void BM_BareOverview(benchmark::State& state) {
    for (auto _ : state) {
        QTreeWidget tree;
        tree.setColumnCount(kColumns);
        auto* groups = new QTreeWidgetItem(&tree, {QStringLiteral("Server Groups")});
        QHash<uint64, QTreeWidgetItem*> sections;
        QHash<quint32, QTreeWidgetItem*> groupsAll, all;
        // Both lists start without a parent, so the tree does not own them while their rows are
        // added. They are attached after the last entry, which makes the tree responsible for
        // deleting them.
        auto* groupsAllItem = new QTreeWidgetItem(QStringList{QStringLiteral("All")});
        auto* allItem = new QTreeWidgetItem(QStringList{QStringLiteral("All")});
        auto row = [](QTreeWidgetItem* parent, quint32 perm, int value) {
            return new QTreeWidgetItem(parent, {QString::number(perm), QString::number(value), QStringLiteral("0"),
                                                QStringLiteral("0"), QString()});
        };
        overviewEntries([&](int type, uint64 id1, uint64, quint32 perm, int value, int, int) {
            // Server groups use their own IDs, 101 to 130, and the other sources 1001 to 1004, so
            // no two sections share a key.
            const uint64 key = type == 0 ? id1 : uint64(1000 + type);
            // The first lookup of a key inserts a null pointer. Holding a reference to it lets the
            // new section be stored without a second lookup.
            QTreeWidgetItem*& section = sections[key];
            if (section == nullptr)
                section = new QTreeWidgetItem(type == 0 ? groups : tree.invisibleRootItem(),
                                              {QStringLiteral("Source %1").arg(key)});
            row(section, perm, value);
            if (type == 0) {
                // Across the server groups the highest value wins. Permission 10 climbs from 71 to
                // 99 at group 29 and stays there, although group 30 sends 0.
                QTreeWidgetItem*& merged = groupsAll[perm];
                if (merged == nullptr)
                    merged = row(groupsAllItem, perm, value);
                else if (merged->text(1).toInt() < value)
                    merged->setText(1, QString::number(value));
            }
            // Across all sources the last one wins, whether higher or lower. Permission 7 has
            // reached 79 after the groups and ends at 53, the value of type 4.
            QTreeWidgetItem*& effective = all[perm];
            if (effective == nullptr)
                effective = row(allItem, perm, value);
            else
                effective->setText(1, QString::number(value));
        });
        groups->addChild(groupsAllItem);
        tree.addTopLevelItem(allItem);
        benchmark::DoNotOptimize(allItem->childCount());
    }
}

// Fills a dialog with the same 17,000 entries for both export benchmarks, under a client ID of its
// own. The caller has to delete it.
PermOverviewDialog* filledOverview() {
    PermOverviewDialog* dialog = PermOverviewDialog::getDialog(nullptr, 999999, 0, 0);
    overviewEntries([&](int type, uint64 id1, uint64 id2, quint32 perm, int value, int negated, int skip) {
        dialog->onPermissionOverview(type, id1, id2, perm, value, negated, skip);
    });
    dialog->onPermissionOverviewFinished();
    return dialog;
}

QTemporaryDir* g_out = nullptr;

void BM_Export(benchmark::State& state) {
    PermOverviewDialog* dialog = filledOverview();
    const QString file = g_out->filePath(QStringLiteral("overview.txt"));
    // Filling and deleting the dialog stay outside the loop. Each pass writes to the same file
    // name in the temporary folder.
    for (auto _ : state) benchmark::DoNotOptimize(dialog->writeExport(file));
    delete dialog;
}

void BM_BareExport(benchmark::State& state) {
    PermOverviewDialog* dialog = filledOverview();
    // Splitting the dialog's own export gives both sides the same text. The lines are independent
    // strings, so the dialog can go before the timing starts.
    const QStringList lines = dialog->exportText().split(QLatin1Char('\n'));
    delete dialog;
    const QString file = g_out->filePath(QStringLiteral("bare.txt"));
    for (auto _ : state) {
        QFile out(file);
        // Truncating keeps the file from growing: each pass starts from an empty one.
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            state.SkipWithError("cannot write");
            return;
        }
        QTextStream stream(&out);
        for (const QString& line : lines) stream << line << '\n';
        // Pushes the buffered text to the file within the timed part. The file itself is closed
        // when out leaves the scope at the end of the pass.
        stream.flush();
    }
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir config;
    ConfigLocation::Inputs in;
    const QString path = config.path() + QLatin1Char('/');
    in.environmentValue = [path] { return path; };
    ConfigLocation::setInputsForTesting(in);
    // Declared before the run and destroyed at the end of main, so the folder exists for as long
    // as the export benchmarks write to it.
    QTemporaryDir out;
    g_out = &out;
    // Comes before the fixture and the windows, so that they are all created with the advanced
    // setting on.
    PermissionsManager::setAdvancedPermissions(true);
    Fixture fixture;
    g_fixture = &fixture;
    benchmark::RegisterBenchmark("permwindow_tab_30_cached_groups", BM_TabStepping)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("bare_model_30_refills", BM_BareTabStepping)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("permoverview_30x500_and_sources", BM_Overview)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("bare_treewidget_same_rows", BM_BareOverview)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("permoverview_export", BM_Export)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("bare_textstream_same_lines", BM_BareExport)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    SecondsRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto ratio = [&](const char* name, const char* a, const char* b) {
        const double base = reporter.times[b];
        // The first time is checked as well as the base, so a benchmark that ended without a
        // positive time prints no ratio of 0.00.
        if (base > 0 && reporter.times[a] > 0) std::printf("ratio %s %.2f\n", name, reporter.times[a] / base);
    };
    ratio("permwindow_tab_cached_groups_vs_bare_model", "permwindow_tab_30_cached_groups", "bare_model_30_refills");
    ratio("permoverview_fill_vs_bare_treewidget", "permoverview_30x500_and_sources", "bare_treewidget_same_rows");
    ratio("permoverview_export_vs_bare_textstream", "permoverview_export", "bare_textstream_same_lines");
    return 0;
}
