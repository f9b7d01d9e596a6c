// Administration windows on a view logged in to the loopback server, whose
// tree holds 10,000 channels, each against a bare Qt model given the same
// texts: 10,000 complaints over 1,000 targets (grouped, counted, sized and
// sorted once) against a bare two-level QStandardItemModel; a 10,000-entry
// client database page and a 10,000-entry temporary password list against
// bare QStandardItemModel appends; the channel groups of one client over
// the 10,000 channels (rows built from the tree, then 10,000 answers)
// against a bare tree model built from the same channels. Printed as
// "ratio <name> <value>" (time / baseline).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QStandardItemModel>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <memory>

#include "../benchratio.h"
#include "admin/channelgroupsofclientdialog.h"
#include "admin/clientdatabaselistviewer.h"
#include "admin/complainview.h"
#include "admin/temppasswordwidget.h"
#include "foundation/settings/settingstestsupport.h"
#include "liveviewfixture.h"
#include "tree/treeitem.h"

namespace {

constexpr int kEntries = 10000;
constexpr int kTargets = 1000;
constexpr int kChannels = 10000;
constexpr int kChannelParents = 1000;  // each with nine sub-channels

// Benchmark functions receive only their State, so the connected view reaches them through this
// pointer. main owns the object, sets the pointer before any benchmark runs and clears it before
// the object is destroyed.
liveview::LiveView* g_live = nullptr;

// The connection's groups as the permission manager gives them: four
// regular channel groups, 8 the default.
class ChannelGroupRights : public SvPermissionsManager {
public:
    using SvPermissionsManager::SvPermissionsManager;
    // The same value for every permission name, reported as known; callers may leave out the flag,
    // hence the null test.
    int getNeededPermission(const QString&, bool* known = nullptr) const override
    {
        if (known != nullptr) *known = true;
        return 75;
    }
    bool hasNeededPermissions() const override { return true; }
    QList<SvGroup> getChannelGroups() const override
    {
        QList<SvGroup> groups;
        // Must include the groups 5 to 7 that the benchmark hands out and the default group 8.
        for (uint64 id : {5, 6, 7, 8}) {
            SvGroup g;
            g.id = id;
            g.type = 1;
            g.name = getChannelGroupName(id);
            groups << g;
        }
        return groups;
    }
    uint64 defaultChannelGroup() const override { return 8; }
    // The check in main compares a cell with this text for group 5, so the two must change
    // together.
    QString getChannelGroupName(uint64 id) const override { return QStringLiteral("Channel Group %1").arg(id); }
};

class ChannelGroupSeam : public SvPermissions {
public:
    // The first argument is ignored: every manager made here offers the same groups.
    SvPermissionsManager* makeManager(uint64, QObject* parent) override { return new ChannelGroupRights(parent); }
};

// Used by the bare models, so that the baselines pay for locale date formatting as well. The cast
// keeps 32 bits, which is enough for the times used here, the latest being 1700013599.
QString shortTime(uint64 t)
{
    return QLocale().toString(QDateTime::fromSecsSinceEpoch(static_cast<quint32>(t)), QLocale::ShortFormat);
}

// ---- complaints ----

void BM_Complaints(benchmark::State& state)
{
    for (auto _ : state) {
        // Building and deleting the window both fall inside the timed loop, so each iteration
        // starts from an empty window and its cost includes set-up and teardown.
        auto* window = new ComplainView(g_live->view);
        // Targets repeat every 1,000 entries, so entries 0, 1000, 2000 and so on all go to id 1,
        // and each target ends with ten complaints. Author ids start at 5000, clear of the target
        // ids 1 to 1000.
        for (int i = 0; i < kEntries; ++i)
            window->onComplainList(uint64(i % kTargets + 1), QStringLiteral("target %1").arg(i % kTargets),
                                   uint64(i + 5000), QStringLiteral("author %1").arg(i),
                                   QStringLiteral("reason %1").arg(i), 1700000000 + uint64(i));
        // The columns are sized and the rows sorted once, on the next turn.
        QCoreApplication::processEvents();
        // Using the row count keeps the compiler from dropping the work as unused.
        benchmark::DoNotOptimize(window->model()->rowCount());
        delete window;
    }
}

void BM_BareComplaintTree(benchmark::State& state)
{
    for (auto _ : state) {
        QStandardItemModel model(0, 3);
        // Index from target id to its top-level item, so that grouping costs one hash lookup per
        // complaint and no search through the rows.
        QHash<uint64, QStandardItem*> targets;
        for (int i = 0; i < kEntries; ++i) {
            const uint64 id = uint64(i % kTargets + 1);
            // A missing key gives a null pointer, which marks the first complaint about a target.
            QStandardItem* target = targets.value(id);
            if (target == nullptr) {
                target = new QStandardItem(QStringLiteral("target %1").arg(i % kTargets));
                // The model takes ownership of appended items and frees them when it goes out of
                // scope at the end of the iteration.
                model.appendRow({target, new QStandardItem(), new QStandardItem()});
                targets.insert(id, target);
            }
            target->appendRow({new QStandardItem(shortTime(1700000000 + uint64(i))),
                               new QStandardItem(QStringLiteral("author %1").arg(i)),
                               new QStandardItem(QStringLiteral("reason %1").arg(i))});
            // The count is rewritten after every complaint, 10,000 times in all, and ends at 10
            // for each target.
            model.item(target->row(), 2)->setText(QString::number(target->rowCount()));
        }
        // Sorted once after the last row; the sort goes down into the complaints under each target
        // too.
        model.sort(0);
        benchmark::DoNotOptimize(model.rowCount());
    }
}

// ---- client database page ----

void BM_ClientDatabasePage(benchmark::State& state)
{
    for (auto _ : state) {
        auto* window = new ClientDatabaseListViewer(g_live->view);
        for (int i = 0; i < kEntries; ++i)
            window->onClientDatabaseList(uint64(i + 1), QStringLiteral("uid%1=").arg(i),
                                         QStringLiteral("client %1").arg(i), 1600000000 + uint64(i),
                                         1700000000 + uint64(i), uint64(i % 100), QStringLiteral("description %1").arg(i),
                                         QStringLiteral("10.0.%1.%2").arg(i / 256 % 256).arg(i % 256));
        window->onClientDatabaseListFinished();
        // Runs work that the window has queued for the event loop, so that it is measured with the
        // rest.
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(window->model()->rowCount());
        delete window;
    }
}

void BM_BareDatabaseRows(benchmark::State& state)
{
    // Eight text cells per row from the same values as the window's page, with no view, no sorting
    // and no signal from a server: the floor that the window is compared with.
    for (auto _ : state) {
        QStandardItemModel model;
        for (int i = 0; i < kEntries; ++i) {
            QList<QStandardItem*> row;
            // Numbers and dates are turned into text here, inside the timing, so the baseline is
            // not spared the conversion.
            for (const QString& text :
                 {QString::number(i + 1), QStringLiteral("uid%1=").arg(i), QStringLiteral("client %1").arg(i),
                  shortTime(1600000000 + uint64(i)), shortTime(1700000000 + uint64(i)), QString::number(i % 100),
                  QStringLiteral("description %1").arg(i), QStringLiteral("10.0.%1.%2").arg(i / 256 % 256).arg(i % 256)})
                row.append(new QStandardItem(text));
            model.appendRow(row);
        }
        benchmark::DoNotOptimize(model.rowCount());
    }
}

// ---- temporary passwords ----

void BM_TempPasswords(benchmark::State& state)
{
    for (auto _ : state) {
        auto* window = new TempPasswordWidget(g_live->view);
        // Every third entry, 3,334 of the 10,000, carries a channel and a second password; the
        // others pass 0 and an empty string, so both kinds of row are measured. Creators repeat
        // every 50 entries, and each entry ends 3,600 seconds after it starts.
        for (int i = 0; i < kEntries; ++i)
            window->onServerTemporaryPasswordList(
                QStringLiteral("creator %1").arg(i % 50), QStringLiteral("cuid%1=").arg(i % 50),
                QStringLiteral("description %1").arg(i), QStringLiteral("password%1").arg(i), 1700000000 + uint64(i),
                1700003600 + uint64(i), uint64(i % 3 == 0 ? liveview::kParent : 0),
                i % 3 == 0 ? QStringLiteral("secret") : QString());
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(window->model()->rowCount());
        delete window;
    }
}

void BM_BarePasswordRows(benchmark::State& state)
{
    for (auto _ : state) {
        QStandardItemModel model;
        for (int i = 0; i < kEntries; ++i) {
            QList<QStandardItem*> row;
            // Seven cells per row. The channel name is a fixed text here, so the baseline does no
            // lookup by channel id.
            for (const QString& text :
                 {QStringLiteral("password%1").arg(i), QStringLiteral("creator %1").arg(i % 50),
                  i % 3 == 0 ? QStringLiteral("Parent") : QString(), i % 3 == 0 ? QStringLiteral("secret") : QString(),
                  shortTime(1700000000 + uint64(i)), shortTime(1700003600 + uint64(i)),
                  QStringLiteral("description %1").arg(i)})
                row.append(new QStandardItem(text));
            model.appendRow(row);
        }
        benchmark::DoNotOptimize(model.rowCount());
    }
}

// ---- channel groups of a client ----

constexpr uint64 kClientDatabaseID = 4242;

void BM_ChannelGroups(benchmark::State& state)
{
    for (auto _ : state) {
        auto* dialog = new ChannelGroupsOfClientDialog(g_live->view, kClientDatabaseID);
        // The client picker names the client: the rows are built and asked for.
        dialog->onClientChanged(kClientDatabaseID);
        // The ids 100 to 10099 are the ones main gives to its channels; with another range the
        // answers would not match the rows. Groups cycle through 5, 6 and 7, all of them listed by
        // ChannelGroupRights.
        for (int i = 0; i < kChannels; ++i)
            dialog->onChannelGroupClientList(uint64(100 + i), kClientDatabaseID, uint64(5 + i % 3));
        benchmark::DoNotOptimize(dialog->model()->rowCount());
        delete dialog;
    }
}

void BM_BareChannelTree(benchmark::State& state)
{
    // Fetched outside the loop, as the tree does not change between iterations. The baseline reads
    // the same items the view holds, so both sides cover the same channels.
    const TreeItem* server = g_live->view->getServerItem();
    for (auto _ : state) {
        QStandardItemModel model(0, 2);
        // Maps a channel id to its group cell, so that each answer is one lookup and no walk
        // through the tree.
        QHash<uint64, QStandardItem*> cells;
        // A std::function because the lambda has to call itself for the sub-channels, which a
        // plain auto lambda cannot do by its own name.
        std::function<void(const TreeItem*, QStandardItem*)> add = [&](const TreeItem* parent, QStandardItem* row) {
            for (const TreeItem* child : parent->children()) {
                // A server's children need not all be channels; other kinds are left out together
                // with whatever is below them.
                if (child == nullptr || child->getType() != Channel) continue;
                auto* name = new QStandardItem(child->getName());
                auto* group = new QStandardItem(QStringLiteral("Guest"));
                row->appendRow({name, group});
                cells.insert(child->getID(), group);
                // Sub-channels hang under the first-column item, where Qt's tree views look for
                // children.
                add(child, name);
            }
        };
        add(server, model.invisibleRootItem());
        // An id without a row gives a null cell and is passed over.
        for (int i = 0; i < kChannels; ++i)
            if (QStandardItem* cell = cells.value(uint64(100 + i))) cell->setText(QString::number(5 + i % 3));
        benchmark::DoNotOptimize(model.rowCount());
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // Must come before the QApplication, which picks its platform plugin on construction;
    // "offscreen" lets the run work without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir config;
    // The temporary folder is named before the settings database is first asked for, and it is
    // removed when config goes out of scope.
    useConfigFolder(config.path());
    if (SettingsDatabase::instance() == nullptr) {
        std::fprintf(stderr, "no settings database\n");
        return 1;
    }
    liveview::Process::get();
    auto live = std::make_unique<liveview::LiveView>();
    ServerViewSeams::current().permissions = std::make_shared<ChannelGroupSeam>();
    // Spread over commands as a server sends a long channel list.
    live->config.channelListPackets = 50;
    // 1,000 top-level channels with nine sub-channels each, ids from 100.
    uint64 id = 100;
    // Each round uses up ten ids, one parent and nine sub-channels, which makes 10,000 channels
    // with ids 100 to 10099. For p = 1 the parent is 110 and its sub-channels are 111 to 119.
    for (int p = 0; p < kChannelParents; ++p) {
        vmx::loopback::ChannelSpec parent{id, 0, "Room " + std::to_string(p)};
        // The order names the channel that comes directly before: parent 110 follows 100, ten ids
        // back, and the first parent follows a channel the fixture already has.
        parent.order = p == 0 ? liveview::kOther : id - 10;
        live->config.channels.push_back(parent);
        const uint64 parentID = id++;
        for (int c = 0; c < kChannels / kChannelParents - 1; ++c) {
            vmx::loopback::ChannelSpec sub{id, parentID, "Table " + std::to_string(c)};
            // 0 puts the first sub-channel at the top of its parent; each later one follows the id
            // just before it.
            sub.order = c == 0 ? 0 : id - 1;
            live->config.channels.push_back(sub);
            ++id;
        }
    }
    if (!live->connect()) {
        std::fprintf(stderr, "no connection to the loopback server\n");
        return 1;
    }
    g_live = live.get();
    // Each window takes the rows the benchmark feeds it.
    {
        // Checked once before any timing: a dialog with missing rows, or one that ignores the
        // answers, would give a fast but meaningless ratio.
        auto* dialog = new ChannelGroupsOfClientDialog(g_live->view, kClientDatabaseID);
        // The client picker names the client: the rows are built and asked for.
        dialog->onClientChanged(kClientDatabaseID);
        int channels = 0;
        // Counts rows at every depth through the first-column items, since only those have
        // children here.
        std::function<void(const QStandardItem*)> count = [&](const QStandardItem* row) {
            for (int r = 0; r < row->rowCount(); ++r) {
                ++channels;
                count(row->child(r));
            }
        };
        count(dialog->model()->invisibleRootItem());
        dialog->onChannelGroupClientList(100, kClientDatabaseID, 5);
        // The null test comes first because the later parts use the cell. Text, group id and
        // channel id must all match for one answer, channel 100 with group 5.
        const bool groupSet = dialog->groupCell(100) != nullptr &&
                              dialog->groupCell(100)->text() == QStringLiteral("Channel Group 5") &&
                              dialog->groupCell(100)->data(ChannelGroupsOfClientDialog::GroupRole).toULongLong() == 5 &&
                              dialog->groupCell(100)->data(ChannelGroupsOfClientDialog::ChannelIDRole).toULongLong() == 100;
        delete dialog;
        // More rows than kChannels are accepted, as the server's tree can hold channels besides
        // those added above.
        if (channels < kChannels || !groupSet) {
            std::fprintf(stderr, "channel groups dialog lists %d channels\n", channels);
            return 1;
        }
    }

    // These names are the keys under which the times are looked up below, so a renamed benchmark
    // must be renamed in the ratios table too.
    benchmark::RegisterBenchmark("complaints_10000_over_1000", BM_Complaints)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("bare_complaint_tree", BM_BareComplaintTree)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("client_database_page_10000", BM_ClientDatabasePage)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("bare_database_rows", BM_BareDatabaseRows)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("temp_passwords_10000", BM_TempPasswords)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("bare_password_rows", BM_BarePasswordRows)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("channel_groups_10000_channels", BM_ChannelGroups)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("bare_channel_tree", BM_BareChannelTree)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    SecondsRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Each entry holds the printed name, then the measured benchmark and its baseline, in that
    // order; swapping the last two would invert the ratio.
    const std::pair<const char*, std::pair<const char*, const char*>> ratios[] = {
        {"complaints_10000_over_1000_targets_vs_bare_tree", {"complaints_10000_over_1000", "bare_complaint_tree"}},
        {"client_database_page_10000_vs_bare_standarditemmodel", {"client_database_page_10000", "bare_database_rows"}},
        {"temp_passwords_10000_vs_bare_standarditemmodel", {"temp_passwords_10000", "bare_password_rows"}},
        {"channel_groups_of_client_10000_channels_vs_bare_tree", {"channel_groups_10000_channels", "bare_channel_tree"}},
    };
    for (const auto& [name, pair] : ratios) {
        const double base = reporter.times[pair.second];
        // A baseline without a time, for example one left out by a command-line filter, prints no
        // line and avoids a division by zero. A window at 30 against a baseline at 20 prints 1.50.
        if (base > 0) std::printf("ratio %s %.2f\n", name, reporter.times[pair.first] / base);
    }
    // The shared pointer is cleared first, so it never points to a destroyed view, and the view
    // goes while the QApplication still exists, as Qt widgets require.
    g_live = nullptr;
    live.reset();
    return 0;
}
